#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>

namespace quirkstave
{

/** Text from bytes taken as UTF-8. A byte sequence that is not well-formed UTF-8 (a stray
    continuation byte, a lead byte without its continuation bytes, an overlong form, a NUL coded
    in two bytes) becomes U+FFFD: JUCE's string walkers trust every lead byte and would step past
    the end of a damaged text. Stops at the first NUL byte. Any thread. */
juce::String textFromUtf8 (const char* data, std::size_t size);

inline juce::String textFromUtf8 (const char* nulTerminated)
{
    return textFromUtf8 (nulTerminated, nulTerminated == nullptr ? 0 : std::strlen (nulTerminated));
}

/** An archive entry's name as text. juce::ZipFile keeps the name's bytes as the archive stores
    them, unchecked. Any thread. */
inline juce::String zipEntryName (const juce::ZipFile::ZipEntry& entry)
{
    return textFromUtf8 (entry.filename.toRawUTF8 ());
}

} // namespace quirkstave
