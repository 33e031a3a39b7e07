#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits; the same digest as juce::SHA256,
    several times faster (the processor's SHA instructions where it has them): every save hashes
    the notes, and the extraction tool every sketch and clip. Any thread. */
juce::String sha256Hex (const void* data, std::size_t size);

namespace detail
{
/** The digest with the plain C++ rounds only, whatever the processor offers. */
juce::String sha256HexPortable (const void* data, std::size_t size);
} // namespace detail

} // namespace quirkstave
