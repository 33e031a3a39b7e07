#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

/** Where hosted plug-ins may come from. A sketch names plug-in files, and a sketch can come from
    anyone: loading a plug-in runs its native code, so only files in the standard VST3 folders,
    the folders the user added to the plug-in scan, or plug-ins the user's scan found (matched by
    their identity, loaded from the scanned file) are ever loaded. This is the one list; every
    hosting path (effect slots, MIDI generator, hosted instrument) asks it. */
namespace pluginlocations
{
/** ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, in that order. Any thread. */
juce::Array<juce::File> standardVst3Folders ();

/** ~/.clap, /usr/lib/clap, then the absolute folders of CLAP_PATH (colon-separated). Any thread. */
juce::Array<juce::File> standardClapFolders ();

/** The standard VST3 folders followed by the user's extra scan folders from the settings record.
    Message thread (a host restoring a sketch on its own thread reads the list too; it is
    changed only on the message thread). */
juce::Array<juce::File> allowedFolders ();

/** True when path is an absolute path below one of folders, written without "." or ".."
    steps, so that no spelling of the path leaves the folder. Any thread. */
bool isInside (const juce::String& path, const juce::Array<juce::File>& folders);

/** The file to load for a sketch's plug-in: the path itself when it lies in an allowed folder
    or is a scanned plug-in's file, else the file of a scanned plug-in with the same name and
    bundle file name, else empty (do not load). Any thread. */
juce::String resolve (const juce::String& path, const juce::String& name, const juce::Array<juce::File>& folders,
                      const juce::Array<juce::PluginDescription>& scanned);
} // namespace pluginlocations

/** Instances of this program inside its own effect chain or hosted-instrument slot: one level
    deep at most, so a sketch cannot make instances host instances without end. */
namespace ownnesting
{
constexpr int maxDepth = 1;

/** True for this program's own plug-ins (instrument and MIDI-effect editions). Any thread. */
bool isOwnPlugin (const juce::PluginDescription&);

/** Marks the instances of this module constructed on this thread while it lives as nested at
    the given depth. Message thread, around a synchronous creation. */
class ScopedCreation
{
public:
    explicit ScopedCreation (int depth) noexcept;
    ~ScopedCreation () noexcept;

    /** The depth of an instance being constructed now: 0 outside any scope. */
    static int depthOfNewInstance () noexcept;

    ScopedCreation (const ScopedCreation&) = delete;
    ScopedCreation& operator= (const ScopedCreation&) = delete;

private:
    int previous;
};
} // namespace ownnesting

} // namespace quirkstave
