#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/ConfirmDialog.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (ConfirmDialog, TheEditorsSlotAnswersOnceAndDeletesLater)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1000, 700);
    int answers = 0;
    bool last = false;
    auto& first = editor.showConfirm ("Switch synth?", "The current one is unloaded.", "Switch", false, "Cancel",
                                      [&] (bool v) { ++answers, last = v; });
    EXPECT_EQ (first.getBounds (), editor.getLocalBounds ());
    EXPECT_TRUE (editor.isModalOverlayShowing ()) << "the window knows a modal shows";

    // Opening a second one replaces the first, which is answered "cancel".
    juce::Component::SafePointer<ConfirmDialog> firstAlive (&first);
    auto& second = editor.showConfirm ("Rescan?", "", "Scan", false, "Cancel", [&] (bool v) { ++answers, last = v; });
    EXPECT_EQ (first.getParentComponent (), nullptr);
    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (last);
    second.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    second.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (answers, 2);
    EXPECT_TRUE (last);
    EXPECT_EQ (editor.getConfirmDialog (), nullptr);
    EXPECT_FALSE (editor.isModalOverlayShowing ());
    test::pumpMessages (30);
    EXPECT_EQ (firstAlive.getComponent (), nullptr) << "deleted asynchronously";
}
