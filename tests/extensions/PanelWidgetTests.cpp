/*
 * Drives the panel widgets by calling their mouse handlers and setters directly, then reads their
 * public fields, counts onChange calls or inspects pixels from paintOf. A widget gets its bounds
 * before it receives events or is painted, because positions are turned into values by its size.
 * Tests that compare colours hold a ScopedSkin and ask Theme for the accent. Some tests also write
 * PNGs, which no check here reads back.
 */
#include "gui/extensions/panels/CurveField.h"
#include "gui/extensions/panels/ExtButton.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/extensions/panels/XYPad.h"
#include "settings/SafeJson.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::var json (const char* text)
{
    juce::var v;
    // A fixture that does not parse fails the test and prints its text, but the test runs on with
    // whatever v holds.
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return v;
}
} // namespace

TEST (PillRow, APressSelectsThePillUnderItAndTheSelectedOneStaysQuiet)
{
    PillRow row;
    row.labels = {"A", "B", "C"};
    row.setBounds (0, 0, 300, 26);
    int changes = 0;
    row.onChange = [&] { ++changes; };
    // Three pills share 300 px, 100 px each: x = 199 is the last pixel of pill 1 and x = 200 the
    // first of pill 2. The press at 250 hits pill 2 again, so the count of changes stays at 2.
    row.mouseDown (test::mouseAt (row, {199.0f, 10.0f}));
    EXPECT_EQ (row.selected, 1);
    row.mouseDown (test::mouseAt (row, {200.0f, 10.0f}));
    EXPECT_EQ (row.selected, 2);
    row.mouseDown (test::mouseAt (row, {250.0f, 10.0f}));
    EXPECT_EQ (changes, 2);
    EXPECT_TRUE (pillLabelsFit ({"Off", "On"}, 268.0f));
    EXPECT_FALSE (pillLabelsFit ({"A very long option name", "Another long option"}, 100.0f));
}

TEST (PillRow, OnlyTheSelectedPillIsLit)
{
    test::ScopedSkin dark (0);
    PillRow row;
    row.labels = {"One", "Two"};
    row.setBounds (0, 0, 200, 26);
    // 5 is past the last pill: painting has to cope with such an index and light neither pill.
    for (int selected : {0, 1, 5})
    {
        row.selected = selected;
        const auto image = test::paintOf (row);
        const auto accentFill = Theme::get ().accent ().darker (0.25f);
        // With two pills of 100 px, x = 10 and x = 110 lie near the left ends of pills 0 and 1.
        // The colour must match exactly, so the sample points have to stay clear of the text and
        // the rounded corners.
        auto lit = [&] (int x) { return image.getPixelAt (x, 4).getARGB () == accentFill.getARGB (); };
        EXPECT_EQ (lit (10), selected == 0) << selected;
        EXPECT_EQ (lit (110), selected == 1) << selected;
        test::writePng (image, "pill-row-" + juce::String (selected));
    }
}

TEST (KnobField, DragsSweepTheRangeIn180PixelsOr1500WithShift)
{
    KnobField knob;
    knob.min = 0.0;
    knob.max = 10.0;
    knob.setBounds (0, 0, 72, 68);
    int changes = 0;
    knob.onChange = [&] { ++changes; };
    // This point is above the value text, which begins at y = 54, so the press takes hold of the
    // knob and not of the number.
    const juce::Point<float> down (36.0f, 18.0f);
    knob.mouseDown (test::mouseAt (knob, down));
    // Up is more: 90 of 180 px is half of the range 0 to 10, so 5. The 400 px of the next drag
    // would give about 22 and stop at the maximum.
    knob.mouseDrag (test::mouseAt (knob, down.translated (0.0f, -90.0f), down));
    EXPECT_NEAR (knob.value, 5.0, 1e-9);
    knob.mouseDrag (test::mouseAt (knob, down.translated (0.0f, -400.0f), down));
    EXPECT_NEAR (knob.value, 10.0, 1e-9);
    knob.mouseUp (test::mouseAt (knob, down));

    // A drag starts from the current value, so it is put back to 0 first. With Shift, 150 of 1500
    // px is a tenth of the range, which gives 1.0.
    knob.setValue (0.0);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    knob.mouseDown (test::mouseAt (knob, down, down, shift));
    knob.mouseDrag (test::mouseAt (knob, down.translated (0.0f, -150.0f), down, shift));
    EXPECT_NEAR (knob.value, 1.0, 1e-9);
    EXPECT_GT (changes, 0);
}

TEST (KnobField, StepsSnapAndRepeatsOfOneStepStayQuiet)
{
    KnobField knob;
    knob.step = 0.25;
    knob.setBounds (0, 0, 72, 68);
    int changes = 0;
    knob.onChange = [&] { ++changes; };
    // 0.3 and 0.26 both snap to 0.25, the nearest multiple of the step. The second call therefore
    // leaves the value as it is and onChange is not called again.
    knob.setValue (0.3);
    EXPECT_DOUBLE_EQ (knob.value, 0.25);
    knob.setValue (0.26);
    EXPECT_EQ (changes, 1);
    knob.defaultValue = 1.0;
    knob.mouseDoubleClick (test::mouseAt (knob, {36.0f, 18.0f}));
    EXPECT_DOUBLE_EQ (knob.value, 1.0);
    knob.mouseDoubleClick (test::mouseAt (knob, {36.0f, 60.0f})); // on the value text: nothing
    EXPECT_DOUBLE_EQ (knob.value, 1.0);
}

TEST (KnobField, TheWheelMovesAFiftiethOfTheRangeAndOneStepWithShift)
{
    KnobField knob;
    knob.max = 100.0;
    knob.step = 0.01;
    knob.setBounds (0, 0, 72, 68);
    // The braces matter: MouseWheelDetails has no initial values of its own, so without them
    // deltaX and the flags would be indeterminate.
    juce::MouseWheelDetails notch{};
    notch.deltaY = 1.0f;
    // A notch of 1.0 moves the value by 100 / 50 = 2. With Shift the second notch adds a single
    // step of 0.01.
    knob.mouseWheelMove (test::mouseAt (knob, {36.0f, 18.0f}), notch);
    EXPECT_NEAR (knob.value, 2.0, 1e-9);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    knob.mouseWheelMove (test::mouseAt (knob, {36.0f, 18.0f}, {36.0f, 18.0f}, shift), notch);
    EXPECT_NEAR (knob.value, 2.01, 1e-9);
}

TEST (KnobField, AClickOnTheValueOpensTypingAndAThreePixelMoveDrags)
{
    KnobField knob;
    knob.max = 100.0;
    knob.setBounds (0, 0, 72, 68);
    const auto valueSpot = knob.getValueArea ().getCentre ();
    knob.mouseDown (test::mouseAt (knob, valueSpot));
    // 2 px is still a click, so letting go opens the editor; the 3 px further down count as a
    // drag.
    knob.mouseDrag (test::mouseAt (knob, valueSpot.translated (0.0f, -2.0f), valueSpot));
    knob.mouseUp (test::mouseAt (knob, valueSpot.translated (0.0f, -2.0f), valueSpot));
    // An ASSERT, because the lines below dereference the editor.
    ASSERT_NE (knob.valueEditor, nullptr);
    knob.valueEditor->setText ("42");
    knob.finishValueEdit (true);
    EXPECT_DOUBLE_EQ (knob.value, 42.0);

    knob.mouseDown (test::mouseAt (knob, valueSpot));
    // At 180 px for the whole range, 3 px is worth about 1.7, so the value ends a little over 42.
    // The editor must be null here, which also shows that finishing the edit above took it away.
    knob.mouseDrag (test::mouseAt (knob, valueSpot.translated (0.0f, -3.0f), valueSpot));
    knob.mouseUp (test::mouseAt (knob, valueSpot.translated (0.0f, -3.0f), valueSpot));
    EXPECT_EQ (knob.valueEditor, nullptr);
    EXPECT_GT (knob.value, 42.0);
    test::pumpMessages (20);
}

TEST (KnobField, TheValueArcIsDrawnOnlyAwayFromItsOrigin)
{
    test::ScopedSkin dark (0);
    struct Case
    {
        bool bipolar;
        double value;
        bool arc;
    };
    // The arc grows from an origin, 0.0 for a plain knob and 0.5 for a bipolar one. At the origin
    // it has no length, so no accent colour may show.
    for (const auto& c :
         {Case{false, 0.0, false}, Case{false, 1.0, true}, Case{true, 0.5, false}, Case{true, 1.0, true}})
    {
        KnobField knob;
        knob.bipolar = c.bipolar;
        knob.value = c.value;
        knob.setBounds (0, 0, 72, 68);
        const auto image = test::paintOf (knob);
        const auto accent = Theme::get ().accent ();
        int accentPixels = 0;
        // Only the top 36 rows, the knob's own box, are searched.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 72; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The sum is worked out before the < is applied, so each pixel adds 1 when its
                // three channel differences total less than 30, and 0 otherwise. This lets
                // slightly blended pixels count, and the threshold of 10 below ignores a few stray
                // ones.
                accentPixels += std::abs (p.getRed () - accent.getRed ())
                                    + std::abs (p.getGreen () - accent.getGreen ())
                                    + std::abs (p.getBlue () - accent.getBlue ())
                                < 30;
            }
        EXPECT_EQ (accentPixels > 10, c.arc) << c.bipolar << " " << c.value;
    }
}

// The knob is drawn at 100 % sizes times the interface scale, as the rest of its panel is: at
// 200 % the caption and the value, whose fonts double, each keep to a line of their own.
TEST (KnobField, ItsCaptionAndValueKeepToTheirOwnLinesAtEveryScale)
{
    test::ScopedSkin dark (0);
    for (const int percent : {100, 200})
    {
        SCOPED_TRACE (percent);
        test::ScopedUiScale ui (percent);
        // An integer division, so the percentages must be whole hundreds: 150 would give 1.
        const int s = percent / 100;
        KnobField knob;
        knob.label = "Attack";
        knob.value = 0.5;
        knob.setBounds (0, 0, 72 * s, 68 * s);
        // The value has the bottom 14 of the 68 px, from 54 down, multiplied by the scale.
        EXPECT_EQ (knob.getValueArea (), juce::Rectangle<float> (0.0f, 54.0f * s, 72.0f * s, 14.0f * s));

        const auto withCaption = test::paintOf (knob);
        knob.label = {};
        const auto without = test::paintOf (knob);
        test::writePng (withCaption, "knob-field-" + juce::String (percent));
        // The caption's rows are where the two paintings differ; the value's are the inked rows
        // under the knob's box.
        juce::Range<int> caption, number;
        for (int y = 0; y < knob.getHeight (); ++y)
            for (int x = 0; x < knob.getWidth (); ++x)
            {
                // The first hit starts a range of one row. Uniting with the empty default range
                // would stretch it up to row 0.
                if (withCaption.getPixelAt (x, y) != without.getPixelAt (x, y))
                    caption = caption.isEmpty () ? juce::Range<int> (y, y + 1) : caption.getUnionWith (y);
                if (y >= 36 * s && without.getPixelAt (x, y).getAlpha () > 0)
                    number = number.isEmpty () ? juce::Range<int> (y, y + 1) : number.getUnionWith (y);
            }
        ASSERT_FALSE (caption.isEmpty ());
        ASSERT_FALSE (number.isEmpty ());
        EXPECT_GE (caption.getStart (), 40 * s);
        EXPECT_LE (caption.getEnd (), 54 * s + 1);
        EXPECT_GE (number.getStart (), 54 * s);
        EXPECT_LT (caption.getEnd (), number.getStart () + 1) << "the lines do not overlap";
        EXPECT_GT (caption.getLength (), 5 * s) << "the caption's font follows the scale";
        // The body grows too: its lower part lies 30 px (at 100 %) down the middle.
        EXPECT_GT (without.getPixelAt (36 * s, 30 * s).getAlpha (), 200);
    }
}

TEST (XYPad, EdgesGiveTheRangeEndsAndStepsCountFromZero)
{
    XYPad pad;
    pad.setBounds (0, 0, 101, 81);
    pad.xMin = 0.5;
    pad.xMax = 4.5;
    pad.xStep = 1.0;
    std::vector<double> xs;
    pad.onChange = [&] { xs.push_back (pad.getX ()); };
    // Steps are multiples of 1.0 counted from zero, not from xMin. The left edge is 0.5, which
    // rounds to 1; x = 30 is about 1.7 and gives 2; x = 55 is about 2.7 and gives 3. The right
    // edge gives xMax, 4.5, though that is no multiple of the step.
    for (float x : {0.0f, 30.0f, 55.0f, 100.5f})
        pad.mouseDown (test::mouseAt (pad, {x, 40.0f}));
    EXPECT_EQ (xs, (std::vector<double>{1.0, 2.0, 3.0, 4.5}));
    // Values grow upwards: the bottom edge gives 0 and the top edge 1.
    pad.mouseDown (test::mouseAt (pad, {0.0f, 80.5f}));
    EXPECT_DOUBLE_EQ (pad.getY (), 0.0);
    pad.mouseDown (test::mouseAt (pad, {0.0f, 0.0f}));
    EXPECT_DOUBLE_EQ (pad.getY (), 1.0);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Shift turns the steps off: the left edge now gives the true 0.5 where the plain press gave
    // 1.0.
    pad.mouseDrag (test::mouseAt (pad, {0.0f, 40.0f}, {0.0f, 40.0f}, shift));
    EXPECT_DOUBLE_EQ (pad.getX (), 0.5);
    pad.mouseDoubleClick (test::mouseAt (pad, {10.0f, 10.0f}));
    EXPECT_FLOAT_EQ (pad.nx, 0.5f);
    EXPECT_EQ (formatXYValue (3.0, 1.0), "3");
    EXPECT_EQ (formatXYValue (2.5, 0.5), "2.50");
    test::writePng (test::paintOf (pad), "xy-pad");
}

TEST (CurveField, PointsAreSortedPinnedAndClamped)
{
    // Without a "value" the curve is a straight line from min at t = 0 to max at t = 1.
    CurveField line (json (R"({"type":"curve","id":"c","min":-1,"max":1})"));
    EXPECT_EQ (juce::JSON::toString (line.getValue (), true), R"([{"t": 0.0, "v": -1.0}, {"t": 1.0, "v": 1.0}])");

    // Sorted by t, the points are 7 (read as t 0), then 0.2, then 0.8. The outer two are pinned to
    // t 0 and t 1, so 0.8 becomes 1.0, and its v of 5 is clamped to 1.
    CurveField given (json (R"({"value":[{"t":0.8,"v":5,"outX":0.1},{"t":0.2,"v":0.5},7]})"));
    const auto value = given.getValue ();
    ASSERT_EQ (value.size (), 3);
    EXPECT_DOUBLE_EQ ((double) value[0]["t"], 0.0); // the non-object reads as t 0
    EXPECT_DOUBLE_EQ ((double) value[2]["t"], 1.0);
    EXPECT_DOUBLE_EQ ((double) value[2]["v"], 1.0);
    EXPECT_DOUBLE_EQ ((double) value[2]["outX"], 0.1);
    // The point at 0.2 came without an inX, and none is made up for it.
    EXPECT_FALSE (value[1].hasProperty ("inX"));

    juce::Array<juce::var> many;
    for (int i = 0; i < 70; ++i)
    {
        auto* p = new juce::DynamicObject ();
        p->setProperty ("t", (69 - i) / 69.0);
        // The var holds a reference to the new object, so the array keeps it alive and frees it.
        // The 70 points run from t = 1 down to 0, over the limit of 64.
        many.add (juce::var (p));
    }
    given.setValue (juce::var (many));
    EXPECT_EQ (given.canvas.points.size (), 64u);

    // A step of 0.25 divides the range into 1 / 0.25 = 4 grid rows. A step of 0.01 would need 100
    // rows and gets 8 instead. A step also turns snapping on, unless "snap" is false.
    CurveField stepped (json (R"({"step":0.25})"));
    EXPECT_EQ (stepped.canvas.gridRows, 4);
    EXPECT_TRUE (stepped.canvas.snapByDefault);
    CurveField fine (json (R"({"step":0.01,"yLabel":"Amount"})"));
    EXPECT_EQ (fine.canvas.gridRows, 8);
    EXPECT_EQ (fine.canvas.topLabel, "Amount");
    CurveField unsnapped (json (R"({"step":0.25,"snap":false})"));
    EXPECT_FALSE (unsnapped.canvas.snapByDefault);
}

TEST (ExtButton, IconsAreKnownOnlyByTheirExactNamesAndQuietButtonsDrawTextAlone)
{
    EXPECT_TRUE (isKnownButtonIcon ("dice"));
    EXPECT_FALSE (isKnownButtonIcon ("Dice"));
    ExtButton plain;
    plain.setButtonText ("Go");
    EXPECT_EQ (plain.text, "Go");
    ExtButton withIcon;
    // The icon is set before the text; with an icon, text stays empty.
    withIcon.icon = "star";
    withIcon.setButtonText ("Star");
    EXPECT_TRUE (withIcon.text.isEmpty ());
    withIcon.setBounds (0, 0, 90, 28);
    test::writePng (test::paintOf (withIcon), "ext-button-star");
    ExtButton quiet;
    quiet.quiet = true;
    quiet.setButtonText ("Reset");
    quiet.setBounds (0, 0, 90, 28);
    const auto image = test::paintOf (quiet);
    // Counts the nearly opaque pixels. The button has 90 x 28 = 2520 of them, so a painted face
    // would go far beyond the 400 allowed below.
    int muted = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 90; ++x)
            muted += image.getPixelAt (x, y).getAlpha () > 200;
    EXPECT_GT (muted, 5);   // the words
    EXPECT_LT (muted, 400); // no face
}
