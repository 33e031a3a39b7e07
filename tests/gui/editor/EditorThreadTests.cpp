#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/EditorViewState.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quirkstave;

namespace
{
std::vector<juce::String> designNamesIn (const juce::MemoryBlock& state)
{
    QuirkstaveAudioProcessor reader;
    reader.setStateInformation (state.getData (), (int) state.getSize ());
    test::pumpMessages (20); // the designs arrive with the restore's message-thread steps
    std::vector<juce::String> names;
    for (const auto& d : reader.getParts ().getSketchLists ().savedDesigns)
        names.push_back (d.name);
    return names;
}
} // namespace

// Hosts save on their own threads. The editor hands its view state and the saved designs and
// gradients back to the processor when it closes, while such a save reads them.
TEST (EditorThreads, AHostSavesWhileTheEditorOpensAndCloses)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getSketchLists ().savedDesigns = {{"Start", 0xff102030, 0xff405060, false, {}}};
    const int breaches = threads::messageThreadBreaches ().load ();
    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, emptySaves{0};
    std::thread host (
        [&]
        {
            juce::MemoryBlock state;
            while (! done.load ())
            {
                state.reset ();
                processor.getStateInformation (state);
                emptySaves += state.getSize () == 0 ? 1 : 0;
                ++saves;
            }
        });

    const auto deadline = juce::Time::getMillisecondCounter () + 5000;
    while (saves.load () == 0 && juce::Time::getMillisecondCounter () < deadline)
        std::this_thread::yield ();
    EditorViewState::View lastView;
    for (int round = 0; round < 50; ++round)
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        // Lists of changing length, so that a save racing the hand-over reads a vector being
        // replaced.
        roll.design.savedDesigns.assign (
            (size_t) (1 + round % 7),
            {"Round " + juce::String (round), 0xff000000u + (juce::uint32) round, 0xffffffffu, round % 2 == 0, {}});
        roll.design.savedExprGradients.assign ((size_t) (round % 5),
                                               {"Glow " + juce::String (round), {{0.5f, 0xff123456}}});
        roll.setView (10.0f + (float) round, 20.0f, 2.0f, 1.5f);
        lastView = roll.getView ();
        test::pumpMessages (5);
    }
    done = true;
    host.join ();

    EXPECT_GT (saves.load (), 0);
    EXPECT_EQ (emptySaves.load (), 0);
    // The last window's hand-over is what the next save carries.
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    const auto names = designNamesIn (last);
    ASSERT_EQ (names.size (), (size_t) (1 + 49 % 7));
    EXPECT_EQ (names.front (), "Round 49");
    EXPECT_EQ (processor.copyEditorViewState ().view, lastView);
    EXPECT_EQ (threads::messageThreadBreaches ().load (), breaches) << "the window's work stayed on its thread";
}
