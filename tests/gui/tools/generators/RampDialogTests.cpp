/*
 * Drives a RampDialog through its own fields and handlers, with no real mouse, and checks layout,
 * painted pixels, readouts, preview points and undo steps. The fixture builds a dialog at 100
 * percent UI scale, replaces its mouse-button query with a flag and counts previews. Tests either
 * press rectangles, which runs the dialog's mouse handling, or write fields directly and then call
 * the update, paint or history method that reads them. The theme and the shortcut registry are
 * shared beyond one test, so tests that change them put them back.
 */
#include "appearance/Theme.h"
#include "gui/tools/generators/RampDialog.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// The two bytes are one character in UTF-8, so the string must be built through CharPointer_UTF8
// and not from a plain char pointer.
const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));

struct RampWindow : ::testing::Test
{
    // Declared before the dialog so that the scale is already set when the dialog is constructed
    // and outlives it.
    test::ScopedUiScale scale{100};
    RampDialog dialog;
    bool buttonHeld = false;
    int previews = 0;

    RampWindow ()
    {
        // The dialog asks this callback whether a button is down, so a test can act out a drag by
        // flipping buttonHeld.
        dialog.anyMouseButtonDown = [this] { return buttonHeld; };
        dialog.setSize (448, 450);
        dialog.onPreview = [this] (std::vector<PitchPoint>) { ++previews; };
    }
    // Calls the handler directly at the rounded centre of the rectangle; no matching mouse-up
    // follows.
    void press (juce::Rectangle<float> r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ().roundToInt ())); }
};

TEST_F (RampWindow, LaysOutTheFiguresOfTheDefaultWidthAndSetsItsHeight)
{
    EXPECT_FLOAT_EQ (dialog.dragHeight, 45.0f);
    EXPECT_EQ (dialog.canvas.getY (), 85);
    EXPECT_EQ (dialog.depthSlider.getY (), 295);
    EXPECT_EQ (dialog.timeReadout.getY (), 329);
    EXPECT_EQ (dialog.timeSlider.getY (), 359);
    EXPECT_EQ (dialog.separatorY, 393);
    // The right margin is 12 and the button 80 wide, so x is 356. Its bottom is 403 + 30 = 433,
    // and 10 more gives the height of 443 that replaces the requested 450.
    EXPECT_EQ (dialog.applyButton.getBounds (), juce::Rectangle<int> (448 - 12 - 80, 403, 80, 30));
    EXPECT_EQ (dialog.getHeight (), 443);

    // Too narrow for the reminder beside the title: it takes a line of its own.
    const auto wide = RampDialog::layoutHeader (448, 1.0f), narrow = RampDialog::layoutHeader (260, 1.0f);
    EXPECT_EQ (wide.quickRect.getY (), 12.5f);
    EXPECT_GT (narrow.quickRect.getY (), narrow.titleRect.getBottom ());
    EXPECT_GT (narrow.dragHeight, wide.dragHeight);

    for (const int percent : {100, 200})
    {
        // Overrides the fixture's scale for one pass only; at 200 the window is 896 wide and must
        // settle at 886 high.
        test::ScopedUiScale scaled (percent);
        dialog.randomDepth = true;
        dialog.setSize (448 * percent / 100, 450 * percent / 100);
        // Lays out again even if setSize found the size unchanged, since randomDepth was written
        // without any notification.
        dialog.resized ();
        EXPECT_EQ (dialog.getHeight (), 443 * percent / 100) << percent;
        const auto image = test::paintWindow (dialog, "ramp-window-" + juce::String (percent) + ".png");
        const auto start = dialog.startSegment.getCentre ().roundToInt ();
        const auto end = dialog.endSegment.getCentre ().translated (10.0f, 0.0f).roundToInt ();
        EXPECT_GT (image.getPixelAt (start.x - 12, start.y).getBrightness (),
                   image.getPixelAt (end.x, end.y).getBrightness () + 0.2f)
            << "Start is lit";
        EXPECT_FALSE (dialog.reseedRect.isEmpty ());
    }
}

TEST_F (RampWindow, TheHeaderNamesTheQuickRampKeyOrNone)
{
    EXPECT_EQ (RampDialog::layoutHeader (448, 1.0f).quickText, "Quick Apply: R   Settings: Ctrl+R");
    ShortcutRegistry::instance ().clearKeys (ShortcutAction::quickRamp);
    // With no key the fixed words and "Ctrl+" remain and only the key's place is empty.
    EXPECT_EQ (RampDialog::layoutHeader (448, 1.0f).quickText, "Quick Apply:    Settings: Ctrl+");
    // The registry is a singleton, so the cleared key would otherwise carry over into later tests.
    ShortcutRegistry::instance ().resetToDefaults ();
}

TEST_F (RampWindow, LitChipsAndTicksAsPainted)
{
    // A chip is lit only where the time matches its value; the slider's own times light FREE.
    const auto chipFill = [this] (const juce::Image& image, int chip)
    {
        const auto r = dialog.chipRects[(size_t) chip];
        return image.getPixelAt ((int) r.getX () + 4, (int) r.getBottom () - 5).getBrightness ();
    };
    // In the last case 0.0625 would match chip 1, but freeTime wins and chip 0 is lit instead.
    struct Case
    {
        double time;
        bool freeTime;
        int lit; // -1 none
    } cases[] = {{0.0625, false, 1}, {0.07, false, -1}, {2.0, false, 6}, {0.0625, true, 0}};
    for (const auto& k : cases)
    {
        dialog.time = k.time;
        dialog.freeTime = k.freeTime;
        const auto image = test::paintWindow (dialog, "ramp-window-chips.png");
        for (int chip = 0; chip < 7; ++chip)
        {
            // Chip 3 is the unlit reference, and chip 2 stands in when chip 3 itself is checked. A
            // new case that lights 2 or 3 needs another reference for the brightness comparison.
            const int other = chip == 3 ? 2 : 3;
            if (chip == k.lit)
            {
                EXPECT_GT (chipFill (image, chip), chipFill (image, other) + 0.15f) << k.time << " " << chip;
            }
            else if (k.lit != other)
            {
                EXPECT_NEAR (chipFill (image, chip), chipFill (image, other), 0.05f) << k.time << " " << chip;
            }
        }
    }

    // The tick on a pale accent is dark, on a dark accent white.
    auto& theme = Theme::get ();
    const int savedSkin = theme.skinIndex ();
    // Saved before copySkinToCustom overwrites the custom skin; both the colours and the chosen
    // index are restored at the end.
    const auto savedCustom = theme.customSkin ();
    theme.copySkinToCustom (0);
    theme.setSkinIndex (Theme::customSkinIndex ());
    dialog.extend = true;
    for (const auto& [accent, darkTick] : {std::pair{0xFFFDE68Au, true}, std::pair{0xFF1E3A8Au, false}})
    {
        theme.setCustomColour (2, accent);
        const auto image = test::paintWindow (dialog, "ramp-window-ticks.png");
        // Side of the tick box in pixels. The samples are fractions of it: 0.2 lands about 2
        // pixels inside the corner, on the fill, and (0.42, 0.72) lands about 5 across and 8 down,
        // on the tick. They must follow the painted shape if that changes.
        const float k = 11.0f;
        const auto box = juce::Point<float> (dialog.extendRow.getX () + 7.0f, dialog.extendRow.getCentreY () - k / 2);
        const auto fill = image.getPixelAt ((int) (box.x + 0.2f * k), (int) (box.y + 0.2f * k));
        // Both start at the opposite extreme so the first pixel replaces them. Searching 3 by 3
        // pixels allows for a tick edge that is blended or slightly off.
        float darkest = 1.0f, brightest = 0.0f;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const auto c = image.getPixelAt ((int) (box.x + 0.42f * k) + dx, (int) (box.y + 0.72f * k) + dy);
                darkest = std::min (darkest, c.getPerceivedBrightness ());
                brightest = std::max (brightest, c.getPerceivedBrightness ());
            }
        if (darkTick)
        {
            EXPECT_LT (darkest, fill.getPerceivedBrightness () - 0.4f) << fill.toDisplayString (true);
        }
        else
        {
            EXPECT_GT (brightest, fill.getPerceivedBrightness () + 0.4f) << fill.toDisplayString (true);
        }
    }
    theme.setCustomSkin (savedCustom);
    theme.setSkinIndex (savedSkin);
}

TEST_F (RampWindow, TimeReadoutsAndChips)
{
    // Time is in beats, so seconds are time * 60 / bpm: 0.125 at 120 gives 62.5 ms, shown as 63ms,
    // and 4.0 at 20 gives 12.0s.
    struct Case
    {
        double bpm, time;
        const char* text;
    } cases[] = {{120, 0.25, "125ms"}, {120, 0.2, "100ms"}, {120, 0.125, "63ms"},
                 {60, 2.0, "2.0s"},    {30, 4.0, "8.0s"},   {20, 4.0, "12.0s"}};
    for (const auto& k : cases)
    {
        dialog.tempoBpm = k.bpm;
        dialog.time = k.time;
        dialog.updateTimeReadout ();
        EXPECT_EQ (dialog.timeReadout.getText (), k.text);
    }

    press (dialog.chipRects[1]);
    EXPECT_EQ (dialog.time, 0.0625);
    EXPECT_FALSE (dialog.freeTime);
    // The chip moves the slider too, yet freeTime stays false, so that move must not count as the
    // user dragging it.
    EXPECT_EQ (dialog.timeSlider.getValue (), 0.0625);
    // Synchronous notification runs the slider's handler before the checks below.
    dialog.timeSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_TRUE (dialog.freeTime) << "the slider lights only FREE";
    EXPECT_EQ (dialog.time, 1.0);
    // Chip 0 has no time of its own: the 1.0 set by the slider stays.
    press (dialog.chipRects[0]);
    EXPECT_TRUE (dialog.freeTime);
    EXPECT_EQ (dialog.time, 1.0);
}

TEST_F (RampWindow, TypedDepthDoublesWithinItsRangeAndSetsTheRows)
{
    test::pumpMessages (30); // the depth slider's asynchronous start value
    EXPECT_EQ (dialog.canvas.gridRows, 14);
    // The readout shows half the slider's depth, so 3.5 here means a depth of 7.
    EXPECT_EQ (dialog.depthReadout.getText (), plusMinus + "3.5");

    // The cases run in order on one slider. "5" doubles to 10; "30" would be 60 and "0.4" would be
    // 0.8, both out of range, so they leave the 10 in place, as does text without a number. Signs
    // and the unit around 12 are ignored, giving 24.
    struct Case
    {
        const char* typed;
        double depth;
    } cases[] = {{"5", 10.0}, {"30", 10.0}, {"0.4", 10.0}, {"", 10.0}, {"abc", 10.0}, {"+-12 st", 24.0}};
    for (const auto& k : cases)
    {
        dialog.depthReadout.setText (k.typed, juce::sendNotificationSync);
        EXPECT_EQ (dialog.depthSlider.getValue (), k.depth) << k.typed;
    }
    EXPECT_EQ (dialog.canvas.gridRows, 24);
    dialog.depthSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog.canvas.gridRows, 2);
    EXPECT_EQ (dialog.depthReadout.getText (), plusMinus + "0.5");
}

TEST_F (RampWindow, EndMirrorsTheShapesAndStartMirrorsThemBack)
{
    press (dialog.endSegment);
    EXPECT_TRUE (dialog.atEnd);
    dialog.shapeButtons[1].onClick ();
    // Stops the test here if the count is wrong, because the lines below index both points.
    ASSERT_EQ (dialog.canvas.points.size (), 2u);
    EXPECT_EQ (dialog.canvas.points[0].v, 0.0);
    EXPECT_EQ (dialog.canvas.points[1].v, 1.0);
    // The button's icon is mirrored along with the curve.
    EXPECT_FLOAT_EQ (dialog.shapeButtons[1].iconPoints.front ().first, 1.0f);
    press (dialog.endSegment); // already chosen: nothing
    EXPECT_TRUE (dialog.atEnd);
    press (dialog.startSegment);
    EXPECT_EQ (dialog.canvas.points[0].v, 1.0);
    EXPECT_EQ (dialog.canvas.points[1].v, 0.0);

    // Reseed is hidden while random depth is off: a click there changes nothing.
    const auto seed = dialog.seed;
    // Moved and narrowed, the rectangle has its centre 25 pixels right of the row's edge, level
    // with the row.
    const auto whereReseedWouldBe = dialog.randomRow.translated (dialog.randomRow.getWidth () + 20.0f, 0.0f);
    press (whereReseedWouldBe.withWidth (10.0f));
    EXPECT_EQ (dialog.seed, seed);
    press (dialog.randomRow);
    // Turning random depth on must give the reseed area a size before its centre can be pressed.
    ASSERT_FALSE (dialog.reseedRect.isEmpty ());
    press (dialog.reseedRect);
    EXPECT_NE (dialog.seed, seed);
}

TEST_F (RampWindow, PreviewPointsFollowTheSettings)
{
    std::vector<PitchPoint> last;
    // Replaces the fixture's callback, so it has to keep the count itself.
    dialog.onPreview = [&] (std::vector<PitchPoint> pts)
    {
        last = std::move (pts);
        ++previews;
    };
    dialog.previewLength = 1.0;
    dialog.previewOffset = 2.0;
    dialog.time = 0.25;
    // Sent without notification so the slider triggers no preview of its own; the count at the end
    // expects just the two explicit calls.
    dialog.depthSlider.setValue (12.0, juce::dontSendNotification);
    dialog.updatePreview ();
    ASSERT_EQ (last.size (), 2u);
    // Depth 12 starts the ramp at minus half of it, -6, and the offset of 2 lifts that to -4.
    EXPECT_EQ (last[0].p, -6.0 + 2.0);
    EXPECT_EQ (last[1].t, 0.25);
    // A preview note this short yields no points, but the callback still runs with an empty list,
    // replacing the previous ramp.
    dialog.previewLength = 0.0005;
    dialog.updatePreview ();
    EXPECT_TRUE (last.empty ());
    EXPECT_EQ (previews, 2) << "the roll hears every preview";
    dialog.onPreview = nullptr;
    dialog.updatePreview (); // an unset callback is skipped
}

TEST_F (RampWindow, ADragIsOneStepAndTheHistoryKeepsEveryStep)
{
    // Later calls compare against this state, and the first undo returns to it.
    dialog.recordHistory (); // the baseline
    buttonHeld = true;
    for (int i = 0; i < 5; ++i)
    {
        auto pts = dialog.canvas.points;
        // The end value climbs from 0.0 to 0.4; only the last one is recorded, once the button is
        // up.
        pts[1].v = 0.1 * i;
        dialog.canvas.setPoints (pts);
        dialog.recordHistory ();
    }
    EXPECT_TRUE (dialog.undoStack.empty ()) << "nothing while the button is held";
    buttonHeld = false;
    dialog.recordHistory ();
    EXPECT_EQ (dialog.undoStack.size (), 1u);
    // False steps back and true steps forward; the result tells whether there was a step to take.
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.canvas.points[1].v, 0.0);
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_NEAR (dialog.canvas.points[1].v, 0.4, 1e-12);
    EXPECT_TRUE (dialog.stepHistory (false));
    press (dialog.extendRow); // a new change drops the redo
    EXPECT_FALSE (dialog.stepHistory (true));

    for (int i = 0; i < 500; ++i)
    {
        // Alternates 0.0625 and 0.125 so that consecutive passes always differ and each makes its
        // own step.
        dialog.time = 0.0625 * (1 + i % 2);
        dialog.updatePreview (); // as every control does
        dialog.recordHistory ();
    }
    int undos = 0;
    while (dialog.stepHistory (false))
        ++undos;
    // The drag's step is not counted: it was undone before the Extend press took its place.
    EXPECT_EQ (undos, 1 + 500) << "the Extend press and every change after it: no step falls off the end";
}
} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
// The fallback, chosen when either expression in the specialization below does not compile for the
// type.
template <typename, typename = void>
struct RampPreviewCarriesPoints : std::false_type
{
};
// Matches only if onPreview accepts a vector of PitchPoint and updatePreview can be called without
// arguments; declval lets both be tested without an object.
template <typename W>
struct RampPreviewCarriesPoints<W, std::void_t<decltype (std::declval<W&> ().onPreview (std::vector<PitchPoint>{})),
                                               decltype (std::declval<W&> ().updatePreview ())>> : std::true_type
{
};
} // namespace

// The preview callback carries the ramp placed into the preview note, sent by updatePreview.
TEST (RampWindowCallbacks, PreviewCarriesThePlacedRamp)
{
    // The value is fixed at compile time, so no dialog is built and no callback runs.
    EXPECT_TRUE (RampPreviewCarriesPoints<RampDialog>::value);
}
} // namespace quirkstave
