#include "sketch/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
TEST (Sha256, MatchesJuceForEveryTailLengthAndLargeInputs)
{
    juce::Random random (99);
    juce::MemoryBlock data (3 * 1024 * 1024 + 77);

    for (std::size_t i = 0; i < data.getSize(); ++i)
        static_cast<juce::uint8*> (data.getData())[i] = static_cast<juce::uint8> (random.nextInt (256));

    std::vector<std::size_t> sizes;

    for (std::size_t size = 0; size <= 300; ++size)
        sizes.push_back (size);

    for (std::size_t size : { 1000u, 4095u, 65536u, 1000003u })
        sizes.push_back (size);

    sizes.push_back (data.getSize());

    for (auto size : sizes)
    {
        const auto expected = juce::SHA256 (data.getData(), size).toHexString();
        EXPECT_EQ (sha256Hex (data.getData(), size), expected) << size;
        EXPECT_EQ (detail::sha256HexPortable (data.getData(), size), expected) << size;
    }

    EXPECT_EQ (sha256Hex ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
} // namespace
