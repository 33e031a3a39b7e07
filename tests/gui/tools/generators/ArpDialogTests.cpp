/*
 * Drives the arpeggiator window without a user: it presses segments and turns knobs through the
 * dialog's own members, then checks the settings, the notes handed to onPreview and the undo
 * history. Most tests share a fixture whose callback keeps the latest notes and counts the calls,
 * so a test zeroes the count just before the action it measures. Undo tests commit the history
 * once for a starting point and again after the changes, since a step is the difference between
 * two commits. The last test uses a real pointer on a real screen and is skipped where there is
 * none.
 */
#include "gui/tools/generators/ArpDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
NoteData noteAt (int pitch, double start, double length)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    return n;
}

struct ArpWindow : ::testing::Test
{
    // Declared before the dialog, so the scale is already set when the dialog is built and lasts
    // until it is gone.
    test::ScopedUiScale scale{100};
    ArpDialog dialog;
    std::vector<NoteData> arpeggio;
    int previews = 0;

    ArpWindow ()
    {
        // Reports no button as held, so a commit in these tests does not depend on the state of
        // the real mouse.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.setSize (460, 420);
        dialog.sourceNotes = {noteAt (60, 0, 2), noteAt (64, 0, 2), noteAt (67, 0, 2), noteAt (71, 0, 2)};
        dialog.onPreview = [this] (std::vector<NoteData> notes)
        {
            arpeggio = std::move (notes);
            ++previews;
        };
    }
    // Goes through mouseDown at the segment's centre, so hit testing is exercised along with the
    // change of setting.
    void press (int group, int index)
    {
        dialog.mouseDown (test::pressAt (dialog, dialog.segments[(size_t) group][(size_t) index].getCentre ()));
    }
};

TEST_F (ArpWindow, OpensOnAnUpArpeggioInEighthsAndSettlesAtItsHeight)
{
    // The fixture asked for 420; the window settles on its own height instead.
    EXPECT_EQ (dialog.getHeight (), 342);
    dialog.updatePreview ();
    const auto settings = dialog.currentSettings ();
    EXPECT_EQ (settings.stepBeats, 0.5);
    EXPECT_EQ (settings.gate, 0.8);
    EXPECT_EQ (settings.exprMode, 1);
    EXPECT_EQ (settings.octaves, 1);
    EXPECT_EQ (settings.seed, 42);
    // Two beats at a step of 0.5 give four notes, at 0, 0.5, 1 and 1.5, so the second one is 64 at
    // 0.5.
    ASSERT_EQ (arpeggio.size (), 4u);
    EXPECT_EQ (arpeggio[1].nn, 64);
    EXPECT_EQ (arpeggio[1].start, 0.5);
    EXPECT_EQ (dialog.knobValues[0].getText (), "1/8");

    dialog.barBeats = 3.0;
    // The synchronous notification runs the knob's handler before the next line reads the
    // settings. The knob's lowest value means a whole bar, so the step follows barBeats.
    dialog.knobs[ArpDialog::rateKnob].setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog.currentSettings ().stepBeats, 3.0) << "one bar of 3/4";
    EXPECT_EQ (dialog.knobValues[0].getText (), "1 Bar");
}

// A window its owner has let go still answers a press, but hands its notes to no one.
TEST_F (ArpWindow, AWindowLetGoHandsItsNotesToNoOne)
{
    dialog.detachFromOwner ();
    // Zeroed after the detach, so only the press below can raise it.
    previews = 0;
    press (ArpDialog::patternGroup, 1);
    EXPECT_EQ (previews, 0);
    EXPECT_EQ (dialog.pattern, 1);
}

TEST_F (ArpWindow, SegmentsPreviewOnceEachAndRandReseedsEveryPress)
{
    previews = 0;
    press (ArpDialog::octGroup, 1);
    EXPECT_EQ (dialog.octaves, 2);
    EXPECT_EQ (previews, 1);
    press (ArpDialog::patternGroup, 5);
    const int first = dialog.seed;
    // Pressing the segment that is already selected still counts as a press: it draws a new seed
    // and previews again.
    press (ArpDialog::patternGroup, 5);
    EXPECT_NE (dialog.seed, first);
    const int last = dialog.seed;
    press (ArpDialog::patternGroup, 0);
    EXPECT_EQ (dialog.seed, last) << "Up keeps the last seed";
    // One for the octave segment, two for Rand and one for Up.
    EXPECT_EQ (previews, 4);
}

TEST_F (ArpWindow, UndoRestoresAllTenSettingsAtOnce)
{
    dialog.history.commit ();
    press (ArpDialog::typeGroup, 2);
    press (ArpDialog::velGroup, 2);
    dialog.knobs[ArpDialog::gateKnob].setValue (50.0, juce::sendNotificationSync);
    // Three changes lie between the two commits, so they form one step and a single undo takes
    // back all of them.
    dialog.history.commit ();
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.noteType, 0);
    EXPECT_EQ (dialog.velocityMode, 0);
    EXPECT_EQ (dialog.knobs[ArpDialog::gateKnob].getValue (), 80.0);
    // The restored settings match what the history last holds, so this commit finds nothing to
    // record.
    dialog.history.commit ();
    EXPECT_TRUE (dialog.history.undoStack.empty ()) << "the restore adds no step";
}

TEST_F (ArpWindow, PaintsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog.setSize (460 * percent / 100, 420 * percent / 100);
        dialog.resized ();
        EXPECT_EQ (dialog.getHeight (), 342 * percent / 100);
        const auto image = test::paintWindow (dialog, "arp-window-" + juce::String (percent) + ".png");
        const auto up = dialog.segments[ArpDialog::patternGroup][0], down = dialog.segments[ArpDialog::patternGroup][1];
        // Samples four pixels in from each left edge, clear of the centred label, to compare the
        // fills: the selected Up must be clearly brighter than Down.
        EXPECT_GT (image.getPixelAt (up.getX () + 4, up.getCentreY ()).getBrightness (),
                   image.getPixelAt (down.getX () + 4, down.getCentreY ()).getBrightness () + 0.2f);
    }
}
// The real pointer on the Arp window: each segment press previews once, and a whole knob drag,
// with the button really held, becomes one step of the window's history after the release.
TEST (ArpWindowScreen, XdotoolPressesSegmentsAndAKnobDragIsOneUndoStep)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale scale{100};
    // Unlike the fixture, this window keeps the history's own mouse check, because the test is
    // about a button that is really down.
    ArpDialog window;
    window.sourceNotes = {noteAt (60, 0, 2), noteAt (64, 0, 2), noteAt (67, 0, 2)};
    int previews = 0;
    std::vector<NoteData> arpeggio;
    window.onPreview = [&] (std::vector<NoteData> notes)
    {
        arpeggio = std::move (notes);
        ++previews;
    };
    auto shownWindow = std::make_optional (screen.show (window, {80, 80, 460, 420}));
    ASSERT_TRUE (screen.moveTo (window, {230.0f, 20.0f}));
    screen.turn (300); // the history's first tick takes the opening settings
    ASSERT_TRUE (window.history.started);

    const auto segment = [&] (int group, int index)
    { return window.segments[(size_t) group][(size_t) index].getCentre ().toFloat (); };
    previews = 0;
    ASSERT_TRUE (screen.click (window, segment (ArpDialog::patternGroup, 1)));
    EXPECT_EQ (window.pattern, 1);
    EXPECT_EQ (previews, 1) << "a press on Down previews once";
    ASSERT_FALSE (arpeggio.empty ());
    EXPECT_EQ (arpeggio.front ().nn, 67) << "Down starts at the top";
    // Lets the history record the pattern press as its own step, so the count taken next already
    // includes it.
    screen.turn (300);
    const auto before = window.history.undoStack.size ();

    const auto knob = window.knobs[ArpDialog::gateKnob].getBounds ().getCentre ().toFloat ();
    const double gate = window.knobs[ArpDialog::gateKnob].getValue ();
    // The pauses give the history time to tick while the button is down. A step recorded in
    // mid-drag would make the count below grow by more than one.
    ASSERT_TRUE (screen.at (window, knob,
                            test::Steps ()
                                .press (1)
                                .wait (150)
                                .by (0, -10)
                                .wait (250)
                                .by (0, -10)
                                .wait (250)
                                .by (0, -10)
                                .wait (250)
                                .release (1)));
    screen.turn (300);
    EXPECT_GT (window.knobs[ArpDialog::gateKnob].getValue (), gate) << "the drag turned the Gate knob";
    EXPECT_EQ (window.history.undoStack.size (), before + 1) << "the whole drag is one step";
    ASSERT_TRUE (window.stepHistory (false));
    EXPECT_EQ (window.knobs[ArpDialog::gateKnob].getValue (), gate) << "one undo puts the gate back";
    EXPECT_EQ (window.pattern, 1) << "and keeps the pattern";
    // Takes the window off the screen while the dialog and the screen are both still alive.
    shownWindow.reset ();
}

} // namespace
} // namespace quirkstave
