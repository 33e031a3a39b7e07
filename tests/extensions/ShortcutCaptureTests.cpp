/*
 * Presses keys and the mouse on a ShortcutCapture overlay and records what it reports through
 * onShortcut and onDismiss. A taken shortcut is reported at once but dismissed only later, so the
 * tests pump messages to see the second step. The last case destroys the overlay between the two.
 */
#include "gui/extensions/library/ShortcutCapture.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
const int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
}

TEST (ShortcutCapture, OnlyControlAndAltWithALetterDigitOrFunctionKeyAreTaken)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool captured;
    };
    const Case cases[] = {
        {"Ctrl+Alt+K", juce::KeyPress ('K', ctrlAlt, 0), true},
        {"Ctrl+Alt+Shift+K", juce::KeyPress ('K', ctrlAlt | juce::ModifierKeys::shiftModifier, 0), true},
        {"Ctrl+Alt+7", juce::KeyPress ('7', ctrlAlt, 0), true},
        {"Ctrl+Alt+F12", juce::KeyPress (juce::KeyPress::F12Key, ctrlAlt, 0), true},
        {"Ctrl+Alt+F13", juce::KeyPress (juce::KeyPress::F13Key, ctrlAlt, 0), false},
        {"Ctrl+K", juce::KeyPress ('K', juce::ModifierKeys::ctrlModifier, 0), false},
        {"Alt+7", juce::KeyPress ('7', juce::ModifierKeys::altModifier, 0), false},
        {"Ctrl+Alt+Space", juce::KeyPress (juce::KeyPress::spaceKey, ctrlAlt, 0), false},
        {"Ctrl+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false},
    };
    // Each case gets a fresh overlay, so no hint, report or pending dismissal carries over from
    // the one before.
    for (const auto& c : cases)
    {
        ShortcutCapture capture ("Shape", {});
        juce::StringArray reported;
        int dismissed = 0;
        capture.onShortcut = [&] (const juce::String& s) { reported.add (s); };
        capture.onDismiss = [&] { ++dismissed; };
        // Refused keys return true as well, which in JUCE marks them as consumed and keeps them
        // from other handlers.
        EXPECT_TRUE (capture.keyPressed (c.key)) << c.what;
        EXPECT_EQ (reported.size (), c.captured ? 1 : 0) << c.what;
        EXPECT_EQ (capture.getHint ().isEmpty (), c.captured) << c.what;
        if (! c.captured)
        {
            EXPECT_EQ (capture.getHint (), "Use Ctrl + Alt with a letter, digit or F-key.") << c.what;
        }
        EXPECT_EQ (dismissed, 0) << c.what;
        test::pumpMessages (c.captured ? 600 : 0);
        EXPECT_EQ (dismissed, c.captured ? 1 : 0) << c.what;
    }
}

TEST (ShortcutCapture, DeleteRemovesEscapeCancelsAndAPressOutsideDismisses)
{
    ShortcutCapture capture ("Shape", {});
    capture.setSize (800, 600);
    juce::StringArray reported;
    int dismissed = 0;
    capture.onShortcut = [&] (const juce::String& s) { reported.add (s); };
    capture.onDismiss = [&] { ++dismissed; };
    capture.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    // Delete reports a single empty string, which is how a removal differs from a cancel, where
    // nothing is reported.
    EXPECT_EQ (reported, juce::StringArray (juce::String ()));
    capture.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (reported.size (), 1);
    capture.mouseDown (test::mouseAt (capture, {400.0f, 300.0f}));
    // No messages are pumped here, so these dismissals are immediate, unlike the one after a taken
    // shortcut. The press at the centre of the 800 by 600 overlay is the third event, yet the
    // count is 2.
    EXPECT_EQ (dismissed, 2);
    capture.mouseDown (test::mouseAt (capture, {10.0f, 10.0f}));
    EXPECT_EQ (dismissed, 3);
}

TEST (ShortcutCapture, TheLateDismissalFindsTheOverlayGone)
{
    // The counter lives outside the block, so it is still valid if a late callback were to reach
    // it.
    int dismissed = 0;
    {
        auto capture = std::make_unique<ShortcutCapture> ("Shape", "ctrl + alt + J");
        capture->onDismiss = [&] { ++dismissed; };
        capture->keyPressed (juce::KeyPress ('K', ctrlAlt, 0));
        capture->setSize (800, 600);
        test::writePng (test::paintOf (*capture), "shortcut-capture");
    }
    // Pumping runs past the time of the pending dismissal, which must not touch the destroyed
    // overlay or call its callback.
    test::pumpMessages (600);
    EXPECT_EQ (dismissed, 0);
}
