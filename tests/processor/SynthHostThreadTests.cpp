/*
 * Runs processBlock on one thread without a pause while the test's own thread loads and unloads a
 * fake instrument 200 times. After each step the loading side checks that the host shows the new
 * state as a whole: loaded with the right name, or empty with no node. At the end the audio thread
 * is stopped, and the host must report that no block is inside it.
 */
#include "hosting/SynthHost.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quirkstave;
using namespace quirkstave::test;

// The audio thread asks whether an instrument is hosted every block, while the message thread
// loads and unloads one: the answer is a published snapshot, never a pointer being replaced.
TEST (SynthHostThreads, BlocksSeeLoadsAndUnloadsOnlyAsAWhole)
{
    QuirkstaveAudioProcessor p;
    p.setInstrumentMode (InstrumentMode::hostedPlugin);
    // Done before the audio thread starts, as processBlock needs the rate and block size set.
    p.prepareToPlay (48000.0, 128);
    auto& host = p.getParts ().getSynthHost ();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0}, loadedBlocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            while (! done.load ())
            {
                midi.clear ();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                p.processBlock (buffer, midi);
                loadedBlocks += host.isPluginLoaded () ? 1 : 0;
                ++blocks;
            }
        });

    const auto deadline = juce::Time::getMillisecondCounter () + 5000;
    // Waits for the first block so that the rounds overlap with running audio; the deadline of
    // five seconds keeps a stalled thread from hanging the test here.
    while (blocks.load () == 0 && juce::Time::getMillisecondCounter () < deadline)
        std::this_thread::yield ();
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_TRUE (host.adoptInstance (std::make_unique<FakePluginInstance> (4, "Fake " + juce::String (round))));
        EXPECT_TRUE (host.isPluginLoaded ());
        // The round number in the name tells this instance from the one of the round before.
        EXPECT_EQ (host.getNode ()->getProcessor ()->getName (), "Fake " + juce::String (round));
        // The refused instance must leave the first in place, which the unload below then removes.
        EXPECT_FALSE (host.adoptInstance (std::make_unique<FakePluginInstance> (4))) << "one instance at a time";
        std::this_thread::yield ();
        host.unloadPlugin ();
        EXPECT_FALSE (host.isPluginLoaded ());
        EXPECT_EQ (host.getNode (), nullptr);
    }
    done = true;
    // Joined before the idle check: with no block running any more, a wait of 0 has to succeed.
    audio.join ();
    EXPECT_GT (blocks.load (), 0);
    EXPECT_TRUE (host.waitForAudioIdle (0)) << "no block is left inside the host";
    p.releaseResources ();
}
