/*
 * Checks what a wheel turn does with the Perform and Stamp tools, first on the free functions that
 * step a chord choice and gather small turns, then through mouseWheelMove on the roll and on the
 * palette. The tool in use, the modifiers and the kind of wheel decide whether a turn changes a
 * level, steps the chord or its family, scrolls or zooms. The Stamp tests select the tool and call
 * sync before they fetch the palette, then compare its state with a copy taken beforehand or with
 * values they set.
 */
#include "gui/roll/pointer/WheelRules.h"
#include "gui/tools/harmony/StampPalette.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (WheelRules, ChordTypesWrapInversionsStopAndFamiliesKeepTheChordInside)
{
    const std::vector<ChordType> custom;
    // No family is set here, so the wrap below relies on a fresh state starting in a family as
    // long as family 2.
    ChordPaletteState c;
    const int triads = (int) chordFamilyTable (2, custom).size ();
    ASSERT_GT (triads, 1);
    c.chordTypeIndex = triads - 1;
    EXPECT_TRUE (stepChordChoiceByWheel (c, custom, false, false, 1));
    EXPECT_EQ (c.chordTypeIndex, 0) << "the last chord of a family wraps to the first";
    EXPECT_TRUE (stepChordChoiceByWheel (c, custom, false, false, -1));
    EXPECT_EQ (c.chordTypeIndex, triads - 1);

    // Inversions run from 0 to one less than the number of intervals, so a chord of three has 0, 1
    // and 2. Unlike the chord types they do not wrap: a step past the end returns false and
    // changes nothing.
    const int last = (int) c.currentChordIntervals (custom).size () - 1;
    c.chordInversion = last;
    EXPECT_FALSE (stepChordChoiceByWheel (c, custom, true, false, 1)) << "Shift at the last inversion stays";
    EXPECT_EQ (c.chordInversion, last);
    EXPECT_TRUE (stepChordChoiceByWheel (c, custom, true, false, -1));
    EXPECT_EQ (c.chordInversion, last - 1);

    // Ctrl steps the family; an empty Custom family becomes current and the rest stays.
    c.chordFamilyIndex = 5;
    c.chordTypeIndex = 2;
    EXPECT_TRUE (stepChordChoiceByWheel (c, custom, false, true, 1));
    EXPECT_EQ (c.chordFamilyIndex, 6);
    EXPECT_EQ (c.chordTypeIndex, 2);
    EXPECT_EQ (c.currentChordName (custom), "Single");
    c.chordFamilyIndex = 1;
    // An index far out of range must be brought within the new family's table, and the inversion
    // within the chord it then names; either could otherwise point past the end of its list.
    c.chordTypeIndex = 999;
    EXPECT_TRUE (stepChordChoiceByWheel (c, custom, false, true, 1));
    EXPECT_EQ (c.chordFamilyIndex, 2);
    EXPECT_LT (c.chordTypeIndex, triads);
    EXPECT_LE (c.chordInversion, (int) c.currentChordIntervals (custom).size () - 1);
}

TEST (WheelRules, ASmoothWheelGathersItsTurnsUntilTheyCountAsAStep)
{
    float total = 0.0f;
    EXPECT_EQ (chordWheelStep (total, 0.1f, true), 0);
    // The change of direction drops the gathered 0.1, leaving -0.1; the next turn makes -0.2 and
    // counts as a step down. A plain sum would stand at only -0.1 by then and give no step.
    EXPECT_EQ (chordWheelStep (total, -0.1f, true), 0) << "a turn back starts again";
    EXPECT_EQ (chordWheelStep (total, -0.1f, true), 1 - 2);
    // Whatever exceeds the step is dropped, not carried into the next turn.
    EXPECT_EQ (total, 0.0f);
    EXPECT_EQ (chordWheelStep (total, 0.01f, false), 1) << "a stepped wheel steps at once";
}

namespace
{
struct WheelFixture : test::RollFixture
{
    test::PointerDriver pointer{roll};
    // Sends a turn without momentum at a fixed point of the roll; it counts as a stepped wheel
    // unless smooth is set.
    void wheel (float dx, float dy, juce::ModifierKeys mods = {}, bool smooth = false)
    {
        juce::MouseWheelDetails w{dx, dy, false, smooth, false};
        roll.mouseWheelMove (pointer.event ({600.0f, 400.0f}, mods, false), w);
    }
};
} // namespace

TEST_F (WheelFixture, ThePerformToolsWheelSetsItsAmountAndTheStampsPicksTheChord)
{
    roll.setTool (6, 0);
    // This is a copy, so it still holds the starting scroll position after the roll has moved.
    const auto view = roll.getView ();
    roll.keyDispatch.performWheelTarget = 2; // slide
    roll.perform.expressionValue = 0.5;
    roll.perform.strokeActive = true; // a take is painted
    wheel (0.0f, 1.0f);
    // One full turn adds 0.15. The next ones give 0.8 and 0.95, and the fourth would pass 1.0, so
    // the value is held there.
    EXPECT_DOUBLE_EQ (roll.perform.expressionValue, 0.65);
    EXPECT_EQ (roll.perform.expressionTarget, 2);
    for (int i = 0; i < 5; ++i)
        wheel (0.0f, 1.0f);
    EXPECT_DOUBLE_EQ (roll.perform.expressionValue, 1.0);
    EXPECT_EQ (roll.getView ().scrollY, view.scrollY) << "the grid does not scroll";
    roll.keyDispatch.performWheelTarget = 0;
    wheel (0.0f, 1.0f);
    const auto scrolled = roll.getView ();
    EXPECT_NE (scrolled.scrollY, view.scrollY) << "with the pitch target the grid scrolls";
    roll.keyDispatch.performWheelTarget = 2;
    // The target is slide again, so the ended take alone sends the wheel back to scrolling.
    roll.perform.strokeActive = false;
    wheel (0.0f, -1.0f);
    EXPECT_DOUBLE_EQ (roll.perform.expressionValue, 1.0) << "between takes the level stays";
    EXPECT_NE (roll.getView ().scrollY, scrolled.scrollY) << "between takes the grid scrolls";
    roll.keyDispatch.performWheelTarget = 0;

    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto choice = palette->state;
    int changes = 0;
    palette->onChordChange = [&] { ++changes; };
    wheel (0.0f, -1.0f);
    EXPECT_NE (palette->state.chordTypeIndex, choice.chordTypeIndex);
    // JUCE maps commandModifier to Command on macOS and to Ctrl elsewhere.
    wheel (0.0f, 1.0f, juce::ModifierKeys::commandModifier);
    EXPECT_NE (palette->state.chordFamilyIndex, choice.chordFamilyIndex);
    EXPECT_EQ (changes, 2);
    const auto zoomY = roll.getGeometry ().zoomY;
    wheel (0.0f, 1.0f, juce::ModifierKeys::altModifier);
    EXPECT_EQ (changes, 2);
    EXPECT_GT (roll.getGeometry ().zoomY, zoomY) << "Alt zooms instead";
}

TEST_F (WheelFixture, TheStampsWheelIgnoresMomentumAndCtrlReachesTheEmptyCustomFamily)
{
    roll.toolState.customChords.clear ();
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto before = palette->state;
    // The last flag marks momentum. A turn of -1 is far more than a smooth wheel needs for a step,
    // so that flag alone holds it back.
    juce::MouseWheelDetails momentum{0.0f, -1.0f, false, true, true};
    roll.mouseWheelMove (pointer.event ({600.0f, 400.0f}, {}, false), momentum);
    EXPECT_EQ (palette->state.chordTypeIndex, before.chordTypeIndex) << "momentum steps nothing";

    palette->state.chordFamilyIndex = 5;
    palette->state.chordTypeIndex = 1;
    wheel (0.0f, 1.0f, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (palette->state.chordFamilyIndex, 6) << "the Custom family, empty as it is";
    EXPECT_EQ (palette->state.chordTypeIndex, 1);
}

TEST_F (WheelFixture, TheStampsWheelTakesASidewaysOrTinyTurnWithoutScrollingOrZooming)
{
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto before = palette->state;
    const auto view = roll.getView ();
    const auto zoomX = roll.getGeometry ().zoomX;
    wheel (1.0f, 0.0f);
    // Even a stepped wheel needs some minimum turn: 0.0005 does nothing here, while chordWheelStep
    // takes 0.01 as a step.
    wheel (0.0f, 0.0005f);
    wheel (-1.0f, 0.0f, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (roll.getView ().scrollX, view.scrollX) << "no sideways scroll with the Stamp tool";
    EXPECT_EQ (roll.getView ().scrollY, view.scrollY);
    EXPECT_EQ (roll.getGeometry ().zoomX, zoomX) << "no zoom either";
    EXPECT_EQ (palette->state.chordTypeIndex, before.chordTypeIndex);
    EXPECT_EQ (palette->state.chordFamilyIndex, before.chordFamilyIndex);
}

TEST_F (WheelFixture, TheWheelOverThePaletteStepsAsOverTheRoll)
{
    roll.toolState.customChords.clear ();
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    int changes = 0;
    palette->onChordChange = [&changes] { ++changes; };
    const auto overPalette = [palette] (float dy, juce::ModifierKeys mods, bool smooth)
    {
        // The event goes straight to the palette, at the height of its family label, without
        // passing through the roll.
        const juce::Point<float> at (palette->getWidth () / 2.0f, palette->layOut ().familyLabelY);
        const auto now = juce::Time::getCurrentTime ();
        palette->mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f,
                                                   0.0f, 0.0f, 0.0f, 0.0f, palette, palette, now, at, now, 0, false),
                                 juce::MouseWheelDetails{0.0f, dy, false, smooth, false});
    };

    // A trackpad's small turns gather until they make one step.
    palette->state.chordTypeIndex = 0;
    overPalette (0.05f, {}, true);
    overPalette (0.05f, {}, true);
    EXPECT_EQ (palette->state.chordTypeIndex, 0) << "0.1 is no step yet";
    // The third turn brings the sum to about 0.15, which is enough for one step and one callback.
    overPalette (0.05f, {}, true);
    EXPECT_EQ (palette->state.chordTypeIndex, 1);
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (palette->state.chordPaletteChanged) << "the wheel does not mark the palette changed";

    // Ctrl reaches the empty Custom family and leaves the chord index as it was.
    palette->state.chordFamilyIndex = 5;
    palette->state.chordTypeIndex = 1;
    overPalette (1.0f, juce::ModifierKeys::commandModifier, false);
    EXPECT_EQ (palette->state.chordFamilyIndex, 6);
    EXPECT_EQ (palette->state.chordTypeIndex, 1);
}
