/*
 * Exercises the Expression tool window through its fields, its mouse handler and its painted
 * pixels. The ExpressionWindow fixture builds a dialog at 100 % scale, and most tests change the
 * spec or press a rectangle from the current layout, then read the spec back. Layout rectangles go
 * stale when a field is written directly, so tests call syncControls and resized before they press
 * or paint. Other tests build their own window under a ScopedUiScale, which has to exist before
 * the window does. One test clicks on a real screen and skips itself when none is ready.
 */
#include "gui/tools/expression/ExpressionChips.h"
#include "gui/tools/expression/ExpressionToolDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tools/expression/ExpressionPresets.h"

#include "gui/kit/UiFonts.h"
#include "tests/support/InkRows.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quirkstave
{
namespace test
{
namespace
{
/** The Advanced toggle's text, open or closed. */
juce::String advancedToggleText (bool open)
{
    // The arrow is given as UTF-8 bytes, hence fromUTF8. The spaces also end the hex escape: an A
    // directly after it would be read as another hex digit.
    return juce::String::fromUTF8 (open ? "\xe2\x96\xbe  Advanced" : "\xe2\x96\xb8  Advanced");
}

/** How far the picture's toggle row is from the text drawn alone over the row's own body colour
    (sampled left of the toggle: the body's gradient runs top to bottom), in the toggle's bold 11
    and colour: the largest channel difference over the text, below the row's top line. */
int toggleRowDifference (const juce::Image& picture, juce::Rectangle<float> toggle, const juce::String& text)
{
    const auto font = appBoldFont (11.0f);
    // The area starts 2 px down to leave out the row's top line and is 4 px wider than the text,
    // so ink running past the expected end counts as a difference too.
    const auto area =
        juce::Rectangle<int> ((int) toggle.getX (), (int) toggle.getY () + 2,
                              (int) std::ceil (font.getStringWidthFloat (text)) + 4, (int) toggle.getHeight () - 2);
    juce::Image reference (juce::Image::RGB, area.getWidth (), area.getHeight (), true);
    {
        juce::Graphics g (reference);
        for (int y = 0; y < area.getHeight (); ++y)
        {
            // One colour per pixel row rebuilds the vertical gradient. The sample lies 6 px left
            // of the toggle, so the toggle needs at least that much clear body beside it.
            g.setColour (picture.getPixelAt ((int) toggle.getX () - 6, area.getY () + y));
            g.fillRect (0, y, area.getWidth (), 1);
        }
        // Moving the origin lets the text be drawn with the toggle's own window coordinates,
        // fractions included, so its glyphs get the same antialiasing as in the picture.
        g.setOrigin (-area.getPosition ());
        g.setFont (font);
        g.setColour (juce::Colour (0xFFCBD5E1));
        g.drawText (text, toggle, juce::Justification::centredLeft, false);
    }
    // The worst single channel is kept, not an average, so one wrong stroke can't be hidden by
    // many matching background pixels.
    int worst = 0;
    for (int y = 0; y < area.getHeight (); ++y)
        for (int x = 0; x < area.getWidth (); ++x)
        {
            const auto a = picture.getPixelAt (area.getX () + x, area.getY () + y);
            const auto b = reference.getPixelAt (x, y);
            worst = std::max ({worst, std::abs ((int) a.getRed () - (int) b.getRed ()),
                               std::abs ((int) a.getGreen () - (int) b.getGreen ()),
                               std::abs ((int) a.getBlue () - (int) b.getBlue ())});
        }
    return worst;
}

/** The bright pixels in the toggle's first glyph cell: the arrow's ink. */
int arrowInk (const juce::Image& picture, juce::Rectangle<float> toggle)
{
    // The cell's width is that of the open arrow, whichever arrow the picture shows, so counts
    // from both states cover the same area.
    const int right =
        (int) (toggle.getX () + appBoldFont (11.0f).getStringWidthFloat (advancedToggleText (true).substring (0, 1)));
    int ink = 0;
    for (int y = (int) toggle.getY () + 2; y < (int) toggle.getBottom (); ++y)
        for (int x = (int) toggle.getX (); x <= right; ++x)
            ink += picture.getPixelAt (x, y).getBrightness () > 0.5f ? 1 : 0;
    return ink;
}
} // namespace
} // namespace test

namespace
{
struct ExpressionWindow : ::testing::Test
{
    // Declared before the dialog, so the scale is set when the dialog is built and is undone only
    // after the dialog is gone.
    test::ScopedUiScale scale{100};
    ExpressionToolDialog dialog;
    int changes = 0;

    ExpressionWindow ()
    {
        // Commits wait while a button is down, so the real mouse is kept out of the tests.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.onChange = [this] { ++changes; };
        dialog.setSize (360, 480);
        // JUCE calls resized from setSize only if the size really changes. The direct call makes
        // sure there is a layout either way.
        dialog.resized ();
    }
    // Goes straight to the mouse handler with the rectangle's centre, so the rectangle must come
    // from the layout as it stands now.
    void press (juce::Rectangle<float> r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ().roundToInt ())); }
};
} // namespace

TEST_F (ExpressionWindow, TheVelocityLaneRemembersWhatItChanged)
{
    dialog.spec.ln = 0;
    dialog.spec.sp = 0, dialog.spec.cb = 2, dialog.spec.dp = 0.8;
    // Lane 3 replaces span, combine and depth with its own 1, 0 and 0.3. Going back to lane 0
    // restores 0, 2 and 0.8, since nothing was edited in between.
    dialog.setLane (3);
    EXPECT_EQ (dialog.spec.sp, 1);
    EXPECT_EQ (dialog.spec.cb, 0);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.3);
    EXPECT_EQ (dialog.spec.dr, 0);
    dialog.setLane (0);
    EXPECT_EQ (dialog.spec.sp, 0);
    EXPECT_EQ (dialog.spec.cb, 2);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.8);

    dialog.setLane (3);
    // An edit made on lane 3 wins over the remembered values: going back keeps the depth of 0.5
    // and leaves combine at 0.
    dialog.spec.dp = 0.5;
    dialog.setLane (0);
    EXPECT_EQ (dialog.spec.cb, 0);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.5);
    EXPECT_GT (changes, 0);

    // On Velocity the span row offers two halves, the first segment gone.
    dialog.setLane (3);
    EXPECT_TRUE (dialog.layout.span[0].isEmpty ());
    EXPECT_FLOAT_EQ (dialog.layout.span[1].getWidth (), dialog.layout.span[2].getWidth ());
    // 360 less 24 leaves 336 px, so each half is 168 wide.
    EXPECT_FLOAT_EQ (dialog.layout.span[1].getWidth (), (360.0f - 24.0f) / 2.0f);
}

TEST_F (ExpressionWindow, ThePeriodFieldReadsBeatsMillisecondsSecondsAndFractions)
{
    dialog.spec.sp = 0, dialog.spec.ft = 1, dialog.tempoBpm = 120.0;
    dialog.syncControls ();
    // At 120 bpm a beat lasts half a second, so 250 ms is 0.5 beats and 2 s is 4. A bare number is
    // taken as beats, and 100 is held at the upper limit of 64.
    const std::pair<const char*, double> typed[] = {{"1/8", 0.125}, {"250ms", 0.5}, {"2s", 4.0}, {"100", 64.0}};
    for (const auto& [text, beats] : typed)
    {
        dialog.typeRepeat (text);
        EXPECT_DOUBLE_EQ (dialog.spec.lb, beats) << text;
    }
    // Zero is refused: the period stays at 64 beats and the field goes back to showing it, 64 x
    // 0.5 s = 32.0s.
    dialog.typeRepeat ("0");
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 64.0);
    EXPECT_EQ (dialog.repeatField.getText (), "32.0s");

    // Below one second the text is in milliseconds, from there on in seconds with one decimal:
    // 0.25 beats are 125ms, 3 beats 1.5s.
    const std::pair<double, const char*> shown[] = {{0.25, "125ms"}, {3.0, "1.5s"}, {4.0, "2.0s"}, {64.0, "32.0s"}};
    for (const auto& [beats, text] : shown)
    {
        dialog.spec.lb = beats;
        EXPECT_EQ (dialog.repeatFieldText (), text) << beats;
    }
}

TEST_F (ExpressionWindow, CountsAndDepthAreRoundedAndClamped)
{
    // With sp at 1 the same field writes the count cy instead of the period lb. 3.1 is rounded to
    // 3, and 0.1 is lifted to the lower limit of 0.25.
    dialog.spec.sp = 1;
    dialog.typeRepeat ("3.1");
    EXPECT_DOUBLE_EQ (dialog.spec.cy, 3.0);
    dialog.typeRepeat ("0.1");
    EXPECT_DOUBLE_EQ (dialog.spec.cy, 0.25);
    dialog.typeDepth ("150");
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 1.0);
    EXPECT_EQ (dialog.depthField.getText (), "100%");
    // Text that is no number leaves the depth as it was.
    dialog.typeDepth ("abc");
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 1.0);

    // The EVERY slider's reset step is the ladder's 0.25 beats, chosen by the user.
    dialog.everySlider.setValue (7.0, juce::sendNotificationSync);
    // Cleared so that the flag read below can only come from the next move. The slider was put at
    // 7 first because JUCE sends no notification for a value that is already set.
    dialog.periodTyped = false;
    dialog.everySlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 0.25);
    EXPECT_TRUE (dialog.periodTyped);
}

TEST_F (ExpressionWindow, EverySetTimeDerivesItsPeriodFromTheNotesOnce)
{
    dialog.spec.sp = 0, dialog.spec.cy = 2.0;
    dialog.syncControls ();
    // The spans have to be in place before the press, as the period is derived while it is
    // handled.
    dialog.noteSpans = {{0, 0.2, 1.0}, {0.2, 0.5, 2.0}, {0.5, 1.0, 4.0}};
    press (dialog.layout.repeat[1]);
    EXPECT_EQ (dialog.spec.ft, 1);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 1.0);
    EXPECT_TRUE (dialog.spec.lp);

    // After the user's own pick, leaving Set time and returning must not derive the period again:
    // 1/16 stays 0.0625 beats.
    press (dialog.layout.every[0]); // the user picks 1/16
    press (dialog.layout.repeat[0]);
    press (dialog.layout.repeat[1]);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 0.0625);
}

TEST_F (ExpressionWindow, TheSpeedSpanRowIsFixedAcrossThePhrase)
{
    dialog.spec.sp = 1;
    dialog.setCurveTab (2);
    dialog.resized ();
    // Read after the tab change, so only a notification from the press itself could make the count
    // differ.
    const int before = changes;
    press (dialog.layout.curveSpan[1]);
    EXPECT_EQ (dialog.spec.ss, 0);
    EXPECT_EQ (changes, before);
    dialog.setCurveTab (1);
    dialog.resized ();
    // The row is not dead in general: on tab 1 a press on it does write its value to ds.
    press (dialog.layout.curveSpan[2]);
    EXPECT_EQ (dialog.spec.ds, 2);
}

TEST_F (ExpressionWindow, TheHistoryKeepsTwoHundredStepsAndWaitsForTheButton)
{
    bool held = false;
    dialog.history.anyMouseButtonDown = [&held] { return held; };
    int logged = 0;
    dialog.onHistoryChanged = [&logged] { ++logged; };
    dialog.history.commit (false); // initialises
    // i % 100 stays within 0 to 99 and always differs from the value before, even from 99 to 0, so
    // every commit has something to record. The 201st step pushes out the oldest, yet it is still
    // announced, hence 200 kept and 201 logged.
    for (int i = 0; i < 201; ++i)
    {
        dialog.typeDepth (juce::String (i % 100));
        dialog.history.commit (false);
    }
    EXPECT_EQ (dialog.history.undoStack.size (), 200u);
    EXPECT_EQ (logged, 201);
    ASSERT_TRUE (dialog.history.undo ());
    EXPECT_FALSE (dialog.history.redoStack.empty ());
    dialog.typeDepth ("42");
    dialog.history.commit (false);
    EXPECT_TRUE (dialog.history.redoStack.empty ());

    held = true;
    dialog.typeDepth ("43");
    dialog.history.commit (false);
    // While the button is held the change stays pending and the baseline remains the last
    // committed state, 0.42.
    EXPECT_TRUE (dialog.history.pending);
    EXPECT_NEAR (dialog.history.baseline.spec.dp, 0.42, 1e-9);
    held = false;
    dialog.history.commit (false);
    EXPECT_FALSE (dialog.history.pending);
    // On release the old baseline moves to the undo stack and the present state becomes the new
    // baseline.
    EXPECT_NEAR (dialog.history.undoStack.back ().spec.dp, 0.42, 1e-9);
    EXPECT_NEAR (dialog.history.baseline.spec.dp, 0.43, 1e-9);
}

TEST_F (ExpressionWindow, AGrowingWindowMovesUpInsideItsParent)
{
    juce::Component parent;
    parent.setSize (800, 900);
    parent.addAndMakeVisible (dialog);
    dialog.setTopLeftPosition (100, 880 - dialog.getHeight ());
    const int closedHeight = dialog.getHeight ();
    press (dialog.layout.advancedToggle);
    EXPECT_TRUE (dialog.advancedOpen);
    EXPECT_GT (dialog.getHeight (), closedHeight);
    // The dialog's bottom was at 880 in a parent 900 high. Growing downwards would push it out, so
    // it moves up until it ends 10 px above the parent's lower edge.
    EXPECT_EQ (dialog.getBottom (), 890);
    EXPECT_TRUE (ExpressionToolDialog::lastAdvancedOpen ());
    press (dialog.layout.advancedToggle);
    // This state is static and shared by all dialogs, so it is put back for the tests that follow.
    ExpressionToolDialog::lastAdvancedOpen () = false;
    // The parent is a local and dies before the fixture's dialog, so the two are separated while
    // both still exist.
    parent.removeChildComponent (&dialog);
}

TEST_F (ExpressionWindow, TheGroupStripCountsAndTheButtonsFollowTheGroup)
{
    dialog.selectedGroupCount = 2;
    // A nonzero selectedGroupCount decides the text. It has to go back to 0 before the counts from
    // setGroupInfo show. The checks use endsWith and leave the start of the text open.
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("2 groups selected - Apply replaces them"));
    dialog.selectedGroupCount = 0;
    dialog.setGroupInfo (true, 5, 2, 0, 3, true);
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("2 of 5 selected"));
    EXPECT_TRUE (dialog.removeGroupButton.isVisible ());
    EXPECT_TRUE (dialog.unlinkButton.isVisible ());
    EXPECT_EQ (dialog.unlinkButton.text, "Unlink 2");
    EXPECT_FALSE (dialog.joinButton.isVisible ());
    dialog.setGroupInfo (false, 1, 0, 0, 0, true);
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("1 note"));
    EXPECT_FALSE (dialog.removeGroupButton.isVisible ());
    EXPECT_TRUE (dialog.joinButton.isVisible ());

    // Unlink without a question goes at once, keeping the sound.
    dialog.setGroupInfo (true, 5, 2, 0, 3, false);
    // Starting at -1 tells a callback that never ran from one that ran with keep false, which
    // gives 0.
    int unlinked = -1;
    dialog.shouldOfferUnlinkChoice = [] { return false; };
    dialog.onUnlink = [&unlinked] (bool keep) { unlinked = keep ? 1 : 0; };
    dialog.pressUnlink ();
    EXPECT_EQ (unlinked, 1);
}

TEST_F (ExpressionWindow, PresetsFlipsAndFit)
{
    dialog.pickShapePreset (1);
    EXPECT_EQ (dialog.shapePresetIndex, 1);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.front ().v, 1.0);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.back ().v, -1.0);
    // Flipping negates the values, so the curve is no longer the preset and the index drops to -1.
    dialog.flipVerticalButton.onClick ();
    EXPECT_EQ (dialog.shapePresetIndex, -1);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.front ().v, -1.0);
    // This preset changes more than the curve: it also sets lp and an, and ties the editor's end
    // points together.
    dialog.pickShapePreset (6);
    EXPECT_TRUE (dialog.spec.lp);
    EXPECT_EQ (dialog.spec.an, 1);
    EXPECT_TRUE (dialog.shapeEditor.tiedEndpoints);

    dialog.fitViews ();
    EXPECT_DOUBLE_EQ (dialog.shapeEditor.getViewX (), 0.0);
    EXPECT_DOUBLE_EQ (dialog.shapeEditor.getViewY (), 0.0);
}

TEST_F (ExpressionWindow, PaintsAtScaleOneAndTwo)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        ExpressionToolDialog window;
        window.spec.ln = 1;
        window.advancedOpen = true;
        window.setSize (360 * percent / 100, 480 * percent / 100);
        // advancedOpen and the spec were written directly, so the key is reset and the controls
        // and layout are brought up to date by hand before painting.
        window.layoutKey = -1;
        window.syncControls ();
        window.resized ();
        const auto image = test::paintWindow (window, "expression-window-" + juce::String (percent) + ".png");
        // The selected span segment (Across the phrase) is lit in the accent; the others are dark.
        const auto lit = window.layout.span[1].getCentre ().translated (0.0f, 16.0f * (float) percent / 100.0f);
        // The offset of 16 px below the centre grows with the scale, to 32 px at 200 %, so both
        // sizes are sampled at the same spot of the design.
        const auto dark = window.layout.span[0].getCentre ().translated (0.0f, 16.0f * (float) percent / 100.0f);
        EXPECT_GT (image.getPixelAt ((int) lit.x, (int) lit.y).getBrightness (),
                   image.getPixelAt ((int) dark.x, (int) dark.y).getBrightness () + 0.15f)
            << percent;
        // The lane chip wears the slide colour.
        const auto chip = window.layout.laneChip;
        const auto edge = image.getPixelAt ((int) chip.getX () + 2, (int) chip.getCentreY ());
        EXPECT_GT (edge.getBlue (), edge.getGreen ()) << percent;
        EXPECT_FALSE (window.layout.combine[2].isEmpty ());
    }
}

// Whole-pixel bounds take the scaled size cut down to its integer, never rounded up: nine SHAPE
// presets over 336 - 24 px are 34.67 px wide, the second at 12 + 37.67; five DEPTH presets over
// trunc (0.48 x 336) - 12 = 149 px are 29.8 wide, the second at 12 + 32.8.
TEST_F (ExpressionWindow, WholePixelBoundsCutTheScaledSizesDown)
{
    // The third preset shows that only the final position is cut: 12 + 2 x 37.67 = 87.33 gives 87,
    // while adding up steps already cut to 37 would give 86.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"first SHAPE preset's width", {dialog.shapePresets[0].getWidth (), 34}},
        {"second SHAPE preset's x", {dialog.shapePresets[1].getX (), 49}},
        {"third SHAPE preset's x", {dialog.shapePresets[2].getX (), 87}},
        {"first DEPTH preset's width", {dialog.curvePresets[0].getWidth (), 29}},
        {"second DEPTH preset's x", {dialog.curvePresets[1].getX (), 44}},
    };
    for (const auto& [name, values] : cases)
        EXPECT_EQ (values.first, values.second) << name;
}

// At twice the scale the body's corner is twice as round (10 px): the pixel at (1, 1) lies wholly outside
// it, where the plain 5 px corner still covers part of it.
TEST (ExpressionWindowScale, TheBodysCornerGrowsWithTheScale)
{
    test::ScopedUiScale scaled (200);
    ExpressionToolDialog window;
    window.setSize (720, 960);
    window.resized ();
    const auto image = test::paintWindow (window, "expression-window-corner-200.png");
    // The nearest point of this pixel to a 10 px corner's centre is (2, 2), 11.3 px away and so
    // outside the arc. For a 5 px corner the same point is 4.2 px from the centre and covered.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha (), 0) << "the corner is still 5 px round";
    // Proves that the body was painted at all, as an empty picture would pass the check above.
    EXPECT_GT (image.getPixelAt (20, 20).getAlpha (), 0);
}

// The fonts come scaled already, so the sizes measured from texts (the title's height, the label
// column, the lane chip) scale once: at twice the scale the whole layout is its 100 % self doubled.
TEST (ExpressionWindowScale, AtTwiceTheScaleTheLayoutIsItsDesignDoubled)
{
    // Holds copies of the rectangles, because the window and its scale are gone when lay returns.
    struct Laid
    {
        std::vector<std::pair<const char*, juce::Rectangle<float>>> rects;
        int height = 0;
    };
    const auto lay = [] (int percent)
    {
        test::ScopedUiScale scaled (percent);
        ExpressionToolDialog window;
        window.advancedOpen = true;
        window.setSize (360 * percent / 100, 480 * percent / 100);
        window.layoutKey = -1;
        window.syncControls ();
        window.resized ();
        const auto& lo = window.layout;
        return Laid{{{"title", lo.title},
                     {"lane chip", lo.laneChip},
                     {"group strip", lo.groupStrip},
                     {"TIMES label", lo.timesLabel},
                     {"first TIMES segment", lo.times[0]},
                     {"Advanced toggle", lo.advancedToggle},
                     {"Apply", window.applyButton.getBounds ().toFloat ()}},
                    window.getHeight ()};
    };
    const auto one = lay (100), two = lay (200);
    // Both lists are filled in the same order, so an index names the same part in each.
    for (size_t i = 0; i < one.rects.size (); ++i)
    {
        const auto [name, r1] = one.rects[i];
        const auto r2 = two.rects[i].second;
        // One pixel is allowed for positions and sizes cut to whole pixels at either scale.
        EXPECT_NEAR (r2.getX (), 2.0f * r1.getX (), 1.0f) << name;
        EXPECT_NEAR (r2.getY (), 2.0f * r1.getY (), 1.0f) << name;
        EXPECT_NEAR (r2.getWidth (), 2.0f * r1.getWidth (), 1.0f) << name;
        EXPECT_NEAR (r2.getHeight (), 2.0f * r1.getHeight (), 1.0f) << name;
    }
    EXPECT_NEAR (two.height, 2 * one.height, 1);
}

// The Advanced toggle reads its arrow, two spaces and "Advanced" in one text, and its summary starts
// 10 after that whole text.
TEST_F (ExpressionWindow, TheAdvancedToggleReadsItsArrowTwoSpacesAndAdvanced)
{
    for (const bool open : {false, true})
    {
        dialog.advancedOpen = open;
        dialog.resized ();
        const auto picture = test::paintWindow (dialog, open ? "expression-toggle-open.png" : "expression-toggle.png");
        const auto text = test::advancedToggleText (open);
        EXPECT_LE (test::toggleRowDifference (picture, dialog.layout.advancedToggle, text), 8) << text;
        // The same measure has to reject the other arrow by a wide margin. Otherwise a low
        // difference above would say little about which arrow was drawn.
        EXPECT_GT (test::toggleRowDifference (picture, dialog.layout.advancedToggle, test::advancedToggleText (! open)),
                   40)
            << "the other arrow reads apart";
        EXPECT_GT (test::arrowInk (picture, dialog.layout.advancedToggle), 4) << "the face draws the arrow";
        const auto toggle = dialog.layout.advancedToggle;
        const float summaryX = toggle.getX () + appBoldFont (11.0f).getStringWidthFloat (text) + 10.0f;
        // Stays at -1 if no ink is found, which is far enough from summaryX to fail the check.
        int firstInk = -1;
        // The scan starts 4 px after the toggle's text ends, clear of its last letter, and stops
        // at the first column with a bright pixel.
        for (int x = (int) summaryX - 6; x < (int) summaryX + 6 && firstInk < 0; ++x)
            for (int y = (int) toggle.getY () + 2; y < (int) toggle.getBottom (); ++y)
                if (picture.getPixelAt (x, y).getBrightness () > 0.35f)
                {
                    firstInk = x;
                    break;
                }
        EXPECT_NEAR (firstInk, summaryX, 2.0f) << "the summary starts 10 after the toggle's text";
    }
}

// A real window: xdotool clicks the Advanced toggle open and closed, and the screen shows the
// toggle's own text each time.
TEST (ExpressionWindowScreen, XdotoolOpensAndClosesAdvancedAndTheScreenReadsItsArrow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale scale{100};
    // Cleared before the window is built, so that an earlier test's open state can't carry over.
    ExpressionToolDialog::lastAdvancedOpen () = false;
    ExpressionToolDialog window;
    window.history.anyMouseButtonDown = [] { return false; };
    window.setSize (360, 480);
    window.resized ();
    const auto shown = screen.show (window, {80, 60, 360, window.getHeight ()});
    const auto onScreen = [&]
    {
        screen.turn (200);
        // The bounds are read again for every grab, as opening and closing changes the window's
        // height.
        return screen.grab (window.getLocalBounds ().withPosition (test::XScreen::screenPixel (window, {})));
    };
    // A press on the title band brings the window to the pointer and changes nothing.
    ASSERT_TRUE (screen.click (window, window.layout.title.getCentre ().translated (60.0f, 0.0f)));
    auto picture = onScreen ();
    EXPECT_LE (test::toggleRowDifference (picture, window.layout.advancedToggle, test::advancedToggleText (false)), 8);
    for (const bool open : {true, false})
    {
        ASSERT_TRUE (screen.click (window, window.layout.advancedToggle.getCentre ().translated (-120.0f, 0.0f)));
        // A real click arrives through the message loop, so the loop has to run until the state
        // flips. A grab before that would show the old arrow.
        ASSERT_TRUE (test::pumpUntil ([&] { return window.advancedOpen == open; })) << "the click toggled it";
        picture = onScreen ();
        EXPECT_LE (test::toggleRowDifference (picture, window.layout.advancedToggle, test::advancedToggleText (open)),
                   8)
            << (open ? "open" : "closed");
        EXPECT_GT (test::arrowInk (picture, window.layout.advancedToggle), 4);
    }
    ExpressionToolDialog::lastAdvancedOpen () = false;
}

TEST (ExpressionChips, TheAddChipSizesToItsLabelAndTheCutChipSplitsItsRow)
{
    test::ScopedUiScale scale (100);
    ExprAddChip chip ("Add to this shape", juce::Colour (expressionLaneColour (0)));
    EXPECT_EQ (chip.getHeight (), 22);
    EXPECT_GT (chip.getWidth (), 60);
    int clicks = 0;
    chip.onClick = [&clicks] { ++clicks; };
    chip.mouseDown (test::pressAt (chip, {5, 5}));
    EXPECT_EQ (clicks, 1);
    test::paintWindow (chip, "expression-add-chip.png");

    ExprCutChip cut (0);
    EXPECT_EQ (cut.getWidth (), 270);
    // Modes start at 0, so -1 stands for no choice made yet.
    int chosen = -1, dismissed = 0;
    cut.onModeChosen = [&chosen] (int m) { chosen = m; };
    cut.onDismiss = [&dismissed] { ++dismissed; };
    cut.mouseDown (test::pressAt (cut, cut.buttonArea (1).getCentre ().roundToInt ()));
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (cut.mode, 1);
    cut.mouseDown (test::pressAt (cut, cut.tickBox ().getCentre ().roundToInt ()));
    EXPECT_EQ (dismissed, 1);
    const auto image = test::paintWindow (cut, "expression-cut-chip.png");
    // Button 1 was chosen above, so the same offset from the centre must show a different colour
    // in it than in button 0.
    const auto split = cut.buttonArea (1).getCentre ();
    const auto whole = cut.buttonArea (0).getCentre ();
    EXPECT_NE (image.getPixelAt ((int) split.x - 20, (int) split.y + 6),
               image.getPixelAt ((int) whole.x - 20, (int) whole.y + 6));
}

// The font functions take the interface scale themselves: at twice the scale the window's title
// and a chip's label are twice as tall, not four times.
TEST (ExpressionTexts, AtTwiceTheScaleTheTextsAreTwiceAsTall)
{
    const auto inkHeight = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return test::inkHeight (image, area, 0.45f); };
    // Each case paints at scale k and gives the image and where its text lies.
    using Painted = std::pair<juce::Image, juce::Rectangle<int>>;
    // Each painter builds its own component when called, so that the component is created under
    // the scale the loop below has just set.
    const std::pair<const char*, std::function<Painted (float k)>> cases[] = {
        {"window title",
         [] (float k)
         {
             ExpressionToolDialog window;
             window.setSize ((int) (360 * k), (int) (480 * k));
             window.layoutKey = -1;
             window.syncControls ();
             window.resized ();
             auto image = test::paintWindow (window, "expression-title-" + juce::String ((int) (k * 100)) + ".png");
             return Painted{image, window.layout.title.getSmallestIntegerContainer ()};
         }},
        {"add chip",
         [] (float k)
         {
             ExprAddChip chip ("Add to this shape", juce::Colour (expressionLaneColour (0)));
             auto image = test::paintWindow (chip, "expression-chip-" + juce::String ((int) (k * 100)) + ".png");
             // The label, inside the chip's outline and right of its plus.
             const auto label = chip.getLocalBounds ().withTrimmedLeft ((int) (21 * k)).reduced ((int) (3 * k));
             return Painted{image, label};
         }},
    };
    for (const auto& [name, paint] : cases)
    {
        int heights[2] = {};
        for (const int percent : {100, 200})
        {
            test::ScopedUiScale scaled (percent);
            const auto [image, area] = paint ((float) percent / 100.0f);
            ASSERT_FALSE (area.isEmpty ()) << name;
            // 100 % goes to index 0 and 200 % to index 1.
            heights[percent / 100 - 1] = inkHeight (image, area);
        }
        // Makes sure real text was measured, since the ratio of two tiny heights would mean
        // nothing.
        EXPECT_GT (heights[0], 5) << name;
        // The lower bound of 1 avoids a division by zero, as the check above doesn't stop the
        // test. A text 10 px tall may come out from 17 to 23 px, while one scaled twice would
        // reach about 40.
        EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
            << name << " at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
    }
}

} // namespace quirkstave
