#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

namespace quirkstave
{

/** The extension library's files below the current application data folder. The path functions
    build paths only. Message thread unless noted. */
juce::File libraryStatePath ();                               // Extensions/library.json
juce::File indexFilePath ();                                  // Extensions/index.json
juce::File toolUiStatePath (const juce::String& extensionId); // Extensions/<id>.ui.json, id sanitised
juce::File extensionLogPath ();                               // Logs/extensions.log

/** The id with every character outside [A-Za-z0-9_.-] dropped. Any thread. */
juce::String sanitisedExtensionId (const juce::String& extensionId);

/** library.json as an object; missing, damaged or not an object reads as a new empty object. */
juce::var loadLibraryState ();
/** Replaces library.json atomically (the old file stays when the write fails); unchanged bytes
    are not written again. False, with a line in the extension log, when it could not be written
    or when the state would not read back (over 4 MB or nested over 256 deep). */
bool saveLibraryState (const juce::var& state);
juce::StringArray starredExtensionIds (const juce::var& libraryState);
/** Empties the map and fills it from library.json's "shortcuts". */
void loadToolShortcuts (std::map<juce::String, juce::String>& shortcuts);

/** An extension's remembered tool state and presets (<id>.ui.json): loaded and saved as
    library.json is, except that a file there that can't be read is never replaced (the save is
    refused and logged): loading gave an empty object in place of its presets. */
juce::var loadToolUiState (const juce::String& extensionId);
bool saveToolUiState (const juce::String& extensionId, const juce::var& state);

/** The parent's object property of that name, made (replacing whatever was there) when it is not
    an object. The parent must be an object. Any thread. */
juce::var childObject (const juce::var& parent, const juce::Identifier& name);

/** The largest log before the next entry moves it to old.log. */
constexpr juce::int64 extensionLogRotateBytes = 1048576;
/** Appends "HH:MM:SS  text" to the extension log, CR LF ends, rotating a log over 1 MiB first.
    Control characters of the text (CR and LF included) become spaces, so one call is one line. */
void appendExtensionLog (const juce::String& text);

/** The documents Extensions folder's script and JSON files as "path:mtime:size;" records (links
    not followed): any added, removed, touched or resized one changes the text. Empty when the
    folder is missing. */
juce::String extensionFolderSignature ();

/** Reads the stream to its end within the byte and time limits; false when cancelled, too large
    or timed out (what was read stays in the destination). Any thread. */
bool readStreamLimited (juce::InputStream& stream, juce::MemoryBlock& destination, size_t byteLimit,
                        const std::atomic<bool>& cancelled, double seconds);

} // namespace quirkstave
