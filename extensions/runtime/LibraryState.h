#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace quirkstave
{

/** library.json: starred ids, shortcuts, Developer Mode. Message thread. */
juce::File libraryStatePath ();
/** The parsed object; a new empty object when the file is missing, unreadable or no object. */
juce::var loadLibraryState ();
/** Writes the state (CRLF lines), creating the folder; false when it did not land. */
bool saveLibraryState (const juce::var& state);
juce::StringArray starredExtensionIds (const juce::var& state);
/** Binding key ("<extension id>/<entry id>") → key description, from library.json's shortcuts. */
void loadToolShortcuts (std::map<juce::String, juce::String>& shortcuts);

/** extensions.log in the app data folder's Logs. */
juce::File extensionLogPath ();
/** One line: the time of day, a space and the text; the file moves aside past 1 MB. */
void appendExtensionLog (const juce::String& text);

/** The Extensions folder's script files as "path:mtime:size;" (links not followed): a change of
    any shows as a different text. Empty when the folder is missing. */
juce::String extensionWatchPatterns ();

} // namespace quirkstave
