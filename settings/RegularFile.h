#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

/** True when the path names a regular file (links followed). A named pipe, a device, a socket
    or a folder is not one. Any thread. */
bool isRegularFile (const juce::File& file);

/** Opens a file for reading only when it is a regular file. The open itself never waits: a path
    that turns into a named pipe between the look and the open is refused too. Null when the file
    is missing, unreadable or not regular. Any thread. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

/** The whole of a regular file of at most maxBytes; false (and `bytes` empty) otherwise. Any
    thread. */
bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** Names one file whatever path reaches it (device and inode), empty when the file is not
    regular. Any thread. */
juce::String regularFileIdentity (const juce::File& file);

} // namespace quirkstave
