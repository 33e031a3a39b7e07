#include "processor/ScopeCapture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quirkstave
{

// The audio thread writes a ramp (the sample at position k holds k + 1) in blocks; a reader that
// reads the index first and then the ring finds, behind that index, the sample written there or a
// later one that overwrote it, never anything older.
TEST (ScopeCaptureThreads, AReaderBehindThePublishedIndexSeesOnlyWrittenSamples)
{
    ScopeCapture scope;
    constexpr int total = 8000000; // exact in float
    std::atomic<int> checked{0};
    std::atomic<bool> readerDone{false};
    std::thread writer (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            for (int start = 0; start + 256 <= total; start += 256)
            {
                for (int i = 0; i < 256; ++i)
                {
                    block.setSample (0, i, (float) (start + i + 1));
                    block.setSample (1, i, -(float) (start + i + 1));
                }
                // Every 64 blocks the reader looks at least once, however the machine schedules them.
                // The count is taken before the block is published: a reader quick enough to check it
                // before a later load would leave the writer waiting for a look that never comes.
                const int seen = checked.load ();
                scope.capture (block, 0.0, true, 120.0, 44100.0);
                while ((start / 256) % 64 == 63 && checked.load () == seen && ! readerDone.load ())
                    std::this_thread::yield ();
            }
        });

    // Each published index is looked at once: a reader spinning on one index starves the writer on
    // a busy machine (and once counted past the range of an int).
    juce::String fault;
    juce::uint32 last = 0;
    while (fault.isEmpty () && scope.writeIndex.load (std::memory_order_acquire) + 256 < (juce::uint32) total)
    {
        const auto w = scope.writeIndex.load (std::memory_order_acquire);
        if (w == 0 || w == last)
        {
            std::this_thread::yield ();
            continue;
        }
        last = w;
        for (juce::uint32 back : {1u, 100u, 4000u})
        {
            if (back > w)
                continue;
            const auto position = w - back;
            const auto value = (juce::int64) scope.left ()[position % ScopeCapture::ringSize];
            const auto written = (juce::int64) position + 1;
            if (value < written || (value - written) % ScopeCapture::ringSize != 0
                || scope.right ()[position % ScopeCapture::ringSize] > -(float) written)
                fault << "at " << (int) position << " left " << (int) value << "; ";
            ++checked;
        }
    }
    readerDone = true;
    writer.join ();
    EXPECT_TRUE (fault.isEmpty ()) << fault;
    EXPECT_GT (checked.load (), 100);
}

TEST (ScopeCaptureThreads, ABlockAllocatesNothing)
{
    ScopeCapture scope;
    juce::AudioBuffer<float> block (2, 512);
    block.clear ();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    scope.capture (block, 0.0, true, 120.0, 44100.0);

    test::AllocationScope allocations;
    for (int i = 0; i < 100; ++i)
    {
        scope.followMidi (midi, 48, 2, false, 0.0);
        scope.capture (block, i * 0.1, true, 120.0, 44100.0);
    }
    EXPECT_EQ (allocations.count (), 0u);
    EXPECT_NEAR (scope.lowestFrequency.load (), 440.0, 1e-9);
}

} // namespace quirkstave
