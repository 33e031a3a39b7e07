#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

namespace quirkstave
{

/** Why a checked open refused a file. */
enum class FileRefusal
{
    none,
    missing,
    notRegular,
    tooLarge,
    unreadable
};

/** The refusal in words for a message after the file's name ("is not a regular file"); empty for
    none. Any thread. */
juce::String describeRefusal (FileRefusal refusal);

/** True when the path names a regular file (links followed). A named pipe, a device, a socket
    or a folder is not one. Any thread. */
bool isRegularFile (const juce::File& file);

/** The one way the project opens a file for reading: only a regular file (links followed), and
    the open itself never waits, so a path that turns into a named pipe between the look and the
    open is refused too. The size is checked on the open descriptor against maxBytes. -1 when
    refused, with the reason in `refusal` when given; otherwise a blocking descriptor the caller
    closes, and its size in `size`. Any thread. */
int openRegularDescriptor (const juce::File& file, juce::int64 maxBytes, juce::int64& size,
                           FileRefusal* refusal = nullptr);

/** openRegularDescriptor as a stream. Null when refused. Any thread. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file,
                                                    juce::int64 maxBytes = std::numeric_limits<juce::int64>::max (),
                                                    FileRefusal* refusal = nullptr);

/** The whole of a regular file of at most maxBytes; false (and `bytes` empty) otherwise. Any
    thread. */
bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes,
                      FileRefusal* refusal = nullptr);

/** The whole of a regular file of at most maxBytes as text, read as File::loadFileAsString reads
    (UTF-8, or UTF-16 by its byte order mark); false (and `text` empty) otherwise. Any thread. */
bool loadRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text, FileRefusal* refusal = nullptr);

/** Names one file whatever path reaches it (device and inode), empty when the file is not
    regular. Any thread. */
juce::String regularFileIdentity (const juce::File& file);

} // namespace quirkstave
