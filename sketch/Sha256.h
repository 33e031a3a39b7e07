#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** SHA-256 over bytes that arrive in pieces (a file as it is read, a text as it is written): the
    same digest as hashing them in one go, and as juce::SHA256. Uses the processor's SHA
    instructions where it has them (checked at run time), else plain C++ rounds. One thread at a
    time per object; any thread. */
class Sha256
{
public:
    enum class Rounds
    {
        fastest, // the processor's SHA instructions when present
        portable // plain C++ whatever the processor offers
    };

    explicit Sha256 (Rounds rounds = Rounds::fastest) noexcept;

    void add (const void* data, std::size_t size) noexcept;

    /** The digest of everything added so far, as 64 lower-case hexadecimal digits. More may be
        added afterwards; the digest then covers that too. */
    juce::String toHexString () const;

private:
    using BlockFunction = void (*) (std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

    BlockFunction blocks;
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t pending[64] = {};
    std::size_t pendingBytes = 0;
    std::uint64_t total = 0;
};

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits; the same digest as juce::SHA256, and
    the program's only one: every save hashes the notes, the extraction tool every sketch and clip,
    the extensions every package. A 10 MB sketch takes 6 ms here and 56 ms through juce::SHA256
    (BM_Sha in bench/extract). Any thread. */
juce::String sha256Hex (const void* data, std::size_t size);

namespace detail
{
/** The digest with the plain C++ rounds only, whatever the processor offers. */
juce::String sha256HexPortable (const void* data, std::size_t size);
} // namespace detail

} // namespace quirkstave
