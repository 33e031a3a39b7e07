#include "processor/TransportAndPreview.h"
#include "processor/TransportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quirkstave;

namespace
{
struct StandingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition () const override
    {
        PositionInfo info;
        info.setPpqPosition (37.5);
        info.setBpm (120.0);
        return info;
    }
};
} // namespace

// The audio thread alternates blocks with and without a host position while the interface reads
// it: a reader may see either block, never one block's "valid" with the other block's beats.
TEST (TransportThreads, TheHostPositionIsNeverAMixOfTwoBlocks)
{
    TransportAndPreview transport;
    StandingHead head;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            TransportAndPreview::BlockInputs in;
            in.sampleRate = 48000.0;
            for (int i = 0; ! done.load (std::memory_order_relaxed); ++i)
            {
                in.host = (i & 1) != 0 ? &head : nullptr;
                transport.advance (in, 64);
                blocks.fetch_add (1, std::memory_order_relaxed);
            }
        });

    // Read until many blocks went by during the reads (bounded, for a busy machine).
    const auto deadline = juce::Time::getMillisecondCounter () + 5000;
    while (blocks.load () == 0 && juce::Time::getMillisecondCounter () < deadline)
        std::this_thread::yield ();
    const int firstBlock = blocks.load ();
    int mixed = 0, seen = 0;
    while ((blocks.load (std::memory_order_relaxed) - firstBlock < 1000000 || seen == 0)
           && juce::Time::getMillisecondCounter () < deadline)
    {
        for (int i = 0; i < 4096; ++i)
        {
            const auto pos = transport.getHostPosition ();
            seen += pos.valid ? 1 : 0;
            mixed += pos.beats != (pos.valid ? 37.5 : 0.0) ? 1 : 0;
        }
    }
    done = true;
    audio.join ();

    EXPECT_GT (seen, 0);
    EXPECT_EQ (mixed, 0);
}

// The message thread edits the loop while a host's thread restores a sketch's: the block reads one
// writer's range or the other's, never the start of one with the end of the other.
TEST (TransportThreads, TwoWritersOfTheLoopNeverLeaveATornRange)
{
    TransportSnapshot loop;
    loop.setLoopRange (0.0, 8.0);
    ASSERT_EQ (loop.read ().loopEnd, 8.0); // what a read falls back on while the writers keep it busy
    std::atomic<bool> done{false};
    const auto writer = [&] (double base)
    {
        for (int i = 0; ! done.load (std::memory_order_relaxed); ++i)
        {
            const double start = base + (i % 64);
            loop.setLoopRange (start, start + 8.0);
        }
    };
    std::thread editor (writer, 0.0), host (writer, 1000.0);
    int torn = 0;
    const auto deadline = juce::Time::getMillisecondCounter () + 1500;
    while (juce::Time::getMillisecondCounter () < deadline)
        for (int i = 0; i < 4096; ++i)
        {
            const auto v = loop.read ();
            torn += v.loopEnd - v.loopStart != 8.0 ? 1 : 0;
        }
    done = true;
    editor.join ();
    host.join ();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (loop.getCounter () % 2, 0) << "no write is left half done";
}
