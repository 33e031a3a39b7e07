/*
 * Drives the editor's single confirm slot through opening, replacing and answering questions. Each
 * new question takes the place of the one before, whose callback is never run. The slot also
 * decides whether the plug-in's floating window is hidden, which the test reads from the synth
 * view. Dialogs leave the editor at once but are deleted only when messages run, so the order of
 * checks and pumping matters.
 */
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
    auto& view = editor.getSynthView ();
    auto floating = std::make_unique<juce::Component> ();
    floating->setVisible (true);
    // Ownership moves to the view, so from here on the window's state is read through
    // view.floatingHidden.
    view.openFloatingWindow (std::move (floating));
    int firstAnswers = 0, answers = 0;
    bool last = false;
    auto& first = editor.showConfirm (
        "Switch synth?", "The current one is unloaded.", "Switch", false, "Cancel", [&] (bool) { ++firstAnswers; },
        true);
    EXPECT_EQ (first.getBounds (), editor.getLocalBounds ());
    EXPECT_TRUE (editor.isModalOverlayShowing ()) << "the window knows a modal shows";
    EXPECT_TRUE (view.floatingHidden);

    // Opening a second one replaces the first, which goes unanswered; the plug-in's window stays
    // out of the way until the second is answered.
    juce::Component::SafePointer<ConfirmDialog> firstAlive (&first);
    auto& second = editor.showConfirm (
        "Rescan?", "", "Scan", false, "Cancel", [&] (bool v) { ++answers, last = v; }, true);
    // The reference to the first dialog is still valid here because no messages have run since it
    // was replaced; after the pump below only the SafePointer may be used.
    EXPECT_EQ (first.getParentComponent (), nullptr);
    EXPECT_EQ (firstAnswers, 0) << "the dropped question answers nothing";
    EXPECT_TRUE (view.floatingHidden);
    second.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The second Return reaches a dialog that has already answered but is not yet deleted; the
    // count must stay at 1.
    second.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (answers, 1);
    EXPECT_TRUE (last);
    EXPECT_FALSE (view.floatingHidden) << "the plug-in's window comes back";
    EXPECT_EQ (editor.getConfirmDialog (), nullptr);
    EXPECT_FALSE (editor.isModalOverlayShowing ());
    // Runs the message loop so that the deferred deletion happens; without it the SafePointer
    // would still find the dialog.
    test::pumpMessages (30);
    EXPECT_EQ (firstAlive.getComponent (), nullptr) << "deleted asynchronously";
    EXPECT_EQ (firstAnswers, 0);

    // A question that leaves the plug-in's window alone, replacing one that hid it, brings it back.
    editor.showConfirm (
        "Switch synth?", "", "Switch", false, "Cancel", [&] (bool) { ++firstAnswers; }, true);
    EXPECT_TRUE (view.floatingHidden);
    // The last argument is left out here, and its default does not hide the floating window. The
    // callback may be null, as nobody answers this question.
    editor.showConfirm ("Rescan?", "", "Scan", false, "Cancel", nullptr);
    EXPECT_FALSE (view.floatingHidden);
    EXPECT_EQ (firstAnswers, 0);
}
