#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The files waiting to be opened, in the order they were named: filled by the standalone
    application from its own command line and from later starts, taken whole by the editor's tick.
    Plug-ins never fill it. Message thread. */
juce::Array<juce::File>& pendingOpenFiles ();

/** The existing files a command line names: split at spaces except inside double quotes, one
    leading quote (double or single) and a closing one removed, and only absolute paths of files
    (not folders) kept, in order, duplicates included. Switches and everything else are dropped.
    Any thread. */
juce::Array<juce::File> parseCommandLineFiles (const juce::String& commandLine);

/** An absolute path of an existing file (not a folder). Any thread. */
bool isOpenablePath (const juce::String& path);

/** The openable files among handed-over paths, in order. Any thread. */
juce::Array<juce::File> openableFiles (const juce::StringArray& paths);

/** The first sketch (".qv", any case) among the files, or none. Any thread. */
juce::File firstSketchFile (const juce::Array<juce::File>& files);

} // namespace quirkstave
