/*
 * Checks the SHA-256 code against JUCE's own implementation, against published digests, and
 * against itself with the message cut at each possible place. Data goes in through add, in one or
 * many calls, and comes out through toHexString, which leaves the running state as it was. The
 * portable rounds are asked for by name besides the fastest ones, so a fault in them shows also on
 * a machine that would pick others.
 */
#include "sketch/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quirkstave;

namespace
{
TEST (Sha256, MatchesJuceForEveryTailLengthAndLargeInputs)
{
    // The fixed seed makes the same bytes on each run, so a failing size can be repeated.
    juce::Random random (99);
    juce::MemoryBlock data (3 * 1024 * 1024 + 77);

    for (std::size_t i = 0; i < data.getSize (); ++i)
        static_cast<juce::uint8*> (data.getData ())[i] = static_cast<juce::uint8> (random.nextInt (256));

    std::vector<std::size_t> sizes;

    // SHA-256 works in 64-byte blocks and its padding needs at least 9 more bytes, so a tail of 55
    // still fits one block and 56 spills into a second. Sizes 0 to 300 pass through each tail
    // length at least four times.
    for (std::size_t size = 0; size <= 300; ++size)
        sizes.push_back (size);

    for (std::size_t size : {1000u, 4095u, 65536u, 1000003u})
        sizes.push_back (size);

    sizes.push_back (data.getSize ());

    for (auto size : sizes)
    {
        const auto expected = juce::SHA256 (data.getData (), size).toHexString ();
        EXPECT_EQ (sha256Hex (data.getData (), size), expected) << size;
        EXPECT_EQ (detail::sha256HexPortable (data.getData (), size), expected) << size;
    }

    EXPECT_EQ (sha256Hex ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
} // namespace

namespace
{
// Published test vectors, for both kinds of rounds.
TEST (Sha256, GivesThePublishedDigests)
{
    const std::string million (1000000, 'a');
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };

    for (const auto rounds : {Sha256::Rounds::fastest, Sha256::Rounds::portable})
    {
        for (const auto& c : cases)
        {
            Sha256 whole (rounds);
            whole.add (c.message.data (), c.message.size ());
            EXPECT_EQ (whole.toHexString (), c.digest) << c.message.size ();

            // The same bytes in uneven pieces, some shorter and some longer than a block.
            Sha256 pieces (rounds);
            // The empty message skips the loop, which tests the digest of an object that was given
            // nothing.
            std::size_t at = 0;

            // The steps run 1, 4, 13, 40, 121, 107 and stay between 1 and 257, so the loop always
            // moves on.
            for (std::size_t step = 1; at < c.message.size (); step = step * 3 % 257 + 1)
            {
                const auto take = std::min (step, c.message.size () - at);
                pieces.add (c.message.data () + at, take);
                at += take;
            }

            EXPECT_EQ (pieces.toHexString (), c.digest) << c.message.size ();
        }
    }
}

TEST (Sha256, SplitAnywhereGivesTheWholeDigest)
{
    std::vector<std::uint8_t> data (1000);

    // 131 is odd, so the pattern repeats only after 256 bytes and neighbouring 64-byte blocks
    // differ.
    for (std::size_t i = 0; i < data.size (); ++i)
        data[i] = static_cast<std::uint8_t> (i * 131 + 7);

    const auto expected = sha256Hex (data.data (), data.size ());

    // Both ends count: at 0 and at 1000 one of the two add calls gets no bytes.
    for (std::size_t split = 0; split <= data.size (); ++split)
    {
        Sha256 hash;
        hash.add (data.data (), split);
        const auto partial = hash.toHexString (); // asking midway must not disturb the rest
        hash.add (data.data () + split, data.size () - split);
        ASSERT_EQ (hash.toHexString (), expected) << split;
        EXPECT_EQ (partial, sha256Hex (data.data (), split)) << split;
    }
}
} // namespace
