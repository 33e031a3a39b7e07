/*
 * Drives two panels that reduce points by calling their mouse, key and layout methods directly,
 * then reads their public state, callback counts and painted pixels. Each fixture puts one panel
 * in a parent component, points the callbacks at counters and runs layout () so that the control
 * rectangles exist before a test presses on them. PitchSimplifyDialog keeps the open state of its
 * advanced section in a static member, so that state outlives a panel and is reset around its
 * tests. The last test uses no fixture and builds both panels afresh at two interface scales.
 */
#include "gui/tools/simplify/PitchSimplifyDialog.h"
#include "gui/tools/simplify/SimplifyDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"

#include "tests/support/InkRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace quirkstave
{
namespace
{
// Member order matters: the scale is in force before the panel is built and is released last, and
// the panel is destroyed before the parent that holds it as a child.
struct CountPanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    juce::Component parent;
    SimplifyDialog panel;
    // Keeps the reported targets in order, so a test can check both how often onChange fired and
    // with which value.
    std::vector<int> changes;
    int applies = 0, cancels = 0;

    CountPanel ()
    {
        parent.setSize (800, 600);
        panel.setBounds (100, 100, 340, 196);
        parent.addAndMakeVisible (panel);
        panel.onChange = [this] (int t) { changes.push_back (t); };
        panel.onApply = [this] { ++applies; };
        panel.onCancel = [this] { ++cancels; };
        panel.layout ();
    }
    // A press is a mouseDown with no mouseUp, so a control must act on the press itself to pass
    // these tests.
    void press (juce::Point<float> at) { panel.mouseDown (test::pressAt (panel, at.roundToInt ())); }
};

TEST_F (CountPanel, TheSliderMapsAcrossTwoToMaxAndOnlyReportsMoves)
{
    panel.maxPoints = 20;
    // The track runs from x = 20 to 320 and covers targets 2 to 20, so 18 steps share 300 units.
    // The middle, 170, gives 2 + 0.5 * 18 = 11. At 28 the fraction gives 0.48 of a step and rounds
    // down to 2; at 28.7 it gives 0.52 and rounds up to 3. Positions outside the track clamp to
    // its ends.
    const struct
    {
        float x;
        int target;
    } cases[] = {{20, 2}, {0, 2}, {20 + 150, 11}, {20 + 300, 20}, {339, 20}, {20 + 8.0f, 2}, {20 + 8.7f, 3}};
    for (const auto& k : cases)
    {
        // An impossible target first, so that a case cannot pass on the value left by the one
        // before it.
        panel.targetPoints = -1;
        panel.setTargetFromX (k.x);
        EXPECT_EQ (panel.targetPoints, k.target) << k.x;
    }
    // The loop ended on 3, so this call does move the target; its report is cleared and the same
    // position is then set again.
    panel.setTargetFromX (20 + 300);
    changes.clear ();
    panel.setTargetFromX (20 + 300);
    EXPECT_TRUE (changes.empty ()) << "no move, no report";

    // With a maximum of 2 the range has no width, and the stale target 5 must still come down to
    // 2.
    panel.maxPoints = 2;
    panel.targetPoints = 5;
    panel.setTargetFromX (200);
    EXPECT_EQ (panel.targetPoints, 2);
}

TEST_F (CountPanel, TogglesReportTheSameTargetAndButtonsAndKeysDecide)
{
    panel.targetPoints = 7;
    // Neither toggle alters the target, yet each sends it again, so a listener hears of the
    // changed option through the same callback.
    press (panel.beziersRect.getCentre ());
    press (panel.semitoneRect.getCentre ());
    EXPECT_TRUE (panel.removeBeziers);
    EXPECT_TRUE (panel.roundToSemitone);
    EXPECT_EQ (changes, (std::vector<int>{7, 7}));

    press (panel.closeRect.getCentre ()); // in the title band, but the cross wins
    EXPECT_EQ (cancels, 1);
    press (panel.applyRect.getCentre ());
    press (panel.cancelRect.getCentre ());
    EXPECT_EQ (applies, 1);
    EXPECT_EQ (cancels, 2);
    // The keys share the counters with the buttons: Return takes applies from 1 to 2 and Escape
    // takes cancels from 2 to 3. A false return lets the key travel on, and Return with Shift held
    // is such a key.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (applies, 2);
    EXPECT_EQ (cancels, 3);
    // Zero takes the plural form; only the wording for exactly one note changes from "across" to
    // "on".
    EXPECT_EQ (panel.summaryText (), "0 points across 0 notes");
    panel.noteCount = 1;
    panel.totalPoints = 9;
    EXPECT_EQ (panel.summaryText (), "9 points on 1 note");
}

TEST_F (CountPanel, DraggingThePanelStopsAtTheParentsEdge)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    // Builds an event at a point local to the panel, with the press fixed at (50, 20), so that the
    // distance dragged can be read from the event.
    auto at = [&] (juce::Point<float> local)
    {
        return juce::MouseEvent (source, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &panel, &panel, now, {50.0f, 20.0f}, now, 1, false);
    };
    panel.mouseDown (at ({50.0f, 20.0f}));
    // A pull far past the corner leaves the panel flush with it, at (460, 404).
    panel.mouseDrag (at ({50.0f + 2000.0f, 20.0f + 2000.0f}));
    EXPECT_EQ (panel.getPosition (), juce::Point<int> (800 - 340, 600 - 196));
    // Local coordinates follow the panel, which has moved since the press, so this pull starts
    // from the clamped position and runs into the left edge.
    panel.mouseDrag (at ({50.0f - 4000.0f, 20.0f}));
    EXPECT_EQ (panel.getX (), 0);
    panel.mouseUp (at ({0.0f, 0.0f}));
}

TEST_F (CountPanel, PaintsTheFillUpToTheTarget)
{
    // Target 6 in the range 2 to 10 is (6 - 2) / 8, exactly half of the track, which is where the
    // 0.5 in fillEnd comes from.
    panel.maxPoints = 10;
    panel.targetPoints = 6;
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const float s = percent / 100.0f;
        panel.setSize ((int) (340 * s), (int) (196 * s));
        const auto image = test::paintWindow (panel, "simplify-points-" + juce::String (percent) + ".png");
        // At 100 % the fill ends at 170, so the samples lie at 150 and 200; at 200 % they lie at
        // 300 and 400. Both keep a distance from the end of the fill.
        const float fillEnd = 20 * s + 0.5f * (340 - 40) * s;
        const auto filled = image.getPixelAt ((int) (fillEnd - 20 * s), (int) (85 * s));
        const auto empty = image.getPixelAt ((int) (fillEnd + 30 * s), (int) (85 * s));
        EXPECT_GT (filled.getBrightness (), empty.getBrightness () + 0.15f) << percent;
        // The Apply label in green, Cancel in red.
        const auto apply = image.getPixelAt ((int) panel.applyRect.getX () + 2, (int) panel.applyRect.getCentreY ());
        EXPECT_GT (apply.getGreen (), apply.getRed ()) << percent;
    }
}

//==============================================================================
struct PitchPanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    juce::Component parent;
    PitchSimplifyDialog panel;
    int changes = 0;

    PitchPanel ()
    {
        // Must come before preferredHeight (), because the section left open by an earlier panel
        // would otherwise carry over into this one.
        PitchSimplifyDialog::advancedOpen = false;
        parent.setSize (900, 500);
        panel.setBounds (100, 100, 440, PitchSimplifyDialog::preferredHeight ());
        parent.addAndMakeVisible (panel);
        panel.onChange = [this] { ++changes; };
        panel.layout ();
    }
    // Closes the section again, so that a test that opened it does not affect whatever runs next
    // in the process.
    ~PitchPanel () override { PitchSimplifyDialog::advancedOpen = false; }
    void press (juce::Point<float> at) { panel.mouseDown (test::pressAt (panel, at.roundToInt ())); }
};

TEST_F (PitchPanel, SnapChoicesAndTheirReconstruction)
{
    // The reach is the fraction of half a grid step: index 2 gives 0.5 * 0.25 / 2 = 0.0625 and
    // index 4 gives 0.2 * 1.0 / 2 = 0.1. Index 0 gives no reach whatever the fraction is.
    struct Case
    {
        int index;
        double fraction, grid, reach;
    } cases[] = {
        {0, 0.5, 0.25, 0.0}, {1, 1.0, 0.125, 0.0625}, {2, 0.5, 0.25, 0.0625}, {4, 0.2, 1.0, 0.1}, {5, 0.0, 2.0, 0.0}};
    for (const auto& k : cases)
    {
        panel.timeSnapIndex = k.index;
        panel.reachFraction = k.fraction;
        panel.applySnapChoice ();
        EXPECT_DOUBLE_EQ (panel.settings.snapGrid, k.grid) << k.index;
        EXPECT_DOUBLE_EQ (panel.settings.snapReach, k.reach) << k.index;
        // A fresh dialog has to recover the index and fraction from the settings alone. Zero reach
        // is left out, as index 0 and a zero fraction at index 5 both produce it.
        if (k.reach > 0.0)
        {
            PitchSimplifyDialog other;
            other.settings = panel.settings;
            other.syncSnapControls ();
            EXPECT_EQ (other.timeSnapIndex, k.index);
            EXPECT_NEAR (other.reachFraction, k.fraction, 1e-12);
        }
    }
}

TEST_F (PitchPanel, QuantizePillsOnBothGrids)
{
    // The result is the position of the matching pill, and -1 when the step, such as 0.3, belongs
    // to none.
    const std::pair<double, int> twelve[] = {{0.0, 0}, {0.25, 1}, {1.0, 3}, {2.0, 4}, {0.3, -1}};
    for (const auto& [step, index] : twelve)
    {
        panel.settings.quantizeStep = step;
        EXPECT_EQ (panel.quantizeIndex (), index) << step;
    }
    // Here the pills count steps of 12 / 19, about 0.63 of a semitone, so two of them are index 2.
    // A whole semitone is about 1.58 steps and matches no pill, although it does on the other
    // grid.
    panel.edoSteps = true;
    panel.edoStepSize = 12.0 / 19.0;
    panel.settings.quantizeStep = 2 * 12.0 / 19.0;
    EXPECT_EQ (panel.quantizeIndex (), 2);
    EXPECT_EQ (panel.stepLabel (1), "1 STEP");
    EXPECT_EQ (panel.stepLabel (-3), "OFF");
    panel.settings.quantizeStep = 1.0;
    EXPECT_EQ (panel.quantizeIndex (), -1);
}

TEST_F (PitchPanel, PressesChangeTheSettingsAndEachReports)
{
    press (panel.modePills[1].getCentre ());
    EXPECT_EQ (panel.settings.mode, 1);
    EXPECT_TRUE (panel.settings.curveFit) << "Geometric leaves Curve Fit as it was";
    press (panel.presetPills[0].getCentre ());
    EXPECT_DOUBLE_EQ (panel.settings.strength, 0.85);
    // The left end of the strength track stands for 0; the press is 5 below its centre line, so
    // the area that reacts is more than the line.
    press ({panel.strengthRect.getX (), panel.strengthRect.getCentreY () + 5});
    EXPECT_DOUBLE_EQ (panel.settings.strength, 0.0);
    EXPECT_EQ (changes, 3);

    // The arrow keys step the strength; 0.55 matches no preset.
    panel.settings.strength = 0.5;
    // One key press adds 0.05 and counts as the fourth change. The tolerance is 0.8 * 10^strength,
    // here about 2.8 cents, shown with one decimal.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (panel.settings.strength, 0.55, 1e-12);
    EXPECT_EQ (panel.toleranceText (), juce::String (std::pow (10.0, 0.55) * 0.8, 1)
                                           + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")) + " tolerance");
    EXPECT_EQ (changes, 4);
}

TEST_F (PitchPanel, AdvancedOpensUpwardsNearTheBottomAndSummarises)
{
    // Opening downwards from 400 would reach 708 in a parent 500 high, so the panel moves up until
    // 10 remain below it: 500 - 308 - 10 = 182.
    panel.setTopLeftPosition (100, 400);
    EXPECT_TRUE (panel.snapPills.empty ());
    EXPECT_EQ (panel.advancedSummary (), juce::String (juce::CharPointer_UTF8 ("Quantize off\xc2\xb7 Time snap off")));
    const int before = changes;
    press (panel.advancedRect.getCentre ());
    EXPECT_TRUE (PitchSimplifyDialog::advancedOpen);
    EXPECT_EQ (panel.getHeight (), 308);
    EXPECT_EQ (panel.getY (), 500 - 308 - 10);
    EXPECT_EQ (changes, before) << "opening reports nothing";

    // snapPills was empty while the section was closed, so layout has to run with it open before a
    // pill is indexed.
    panel.layout ();
    press (panel.snapPills[2].getCentre ());
    EXPECT_EQ (panel.timeSnapIndex, 2);
    // Grid 0.25 with the reach fraction at one half, by the same rule as in the snap cases; the
    // summary below prints it with three decimals.
    EXPECT_DOUBLE_EQ (panel.settings.snapReach, 0.0625);
    press (panel.quantizePills[3].getCentre ());
    press (panel.levelsRect.getCentre ());
    EXPECT_DOUBLE_EQ (panel.settings.quantizeStep, 1.0);
    EXPECT_TRUE (panel.settings.levelsOnly);
    EXPECT_EQ (panel.advancedSummary (),
               juce::String (juce::CharPointer_UTF8 ("Quantize semi (levels)\xc2\xb7 Time snap 1/16, reach 0.062")));
}

TEST_F (PitchPanel, PaintsAtBothScalesWithTheErrorInAmberPastTwentyFiveCents)
{
    panel.noteCount = 3;
    panel.pointsBefore = 40;
    panel.pointsAfter = 9;
    panel.maxErrorCents = 30.0;
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        // Only the width is multiplied here. preferredHeight () is taken as it is, so it has to be
        // called while the wanted scale is set.
        panel.setSize (440 * percent / 100, PitchSimplifyDialog::preferredHeight ());
        panel.layout ();
        const auto image = test::paintWindow (panel, "simplify-pitch-" + juce::String (percent) + ".png");
        // The chosen MUSICAL pill is lit, GEOMETRIC is dark.
        const auto on = image.getPixelAt ((int) panel.modePills[0].getX () + 6, (int) panel.modePills[0].getY () + 5);
        const auto off = image.getPixelAt ((int) panel.modePills[1].getX () + 6, (int) panel.modePills[1].getY () + 5);
        EXPECT_GT (on.getBrightness (), off.getBrightness () + 0.2f) << percent;
        // Some amber in the error readout at the right of the counts row.
        bool amber = false;
        // Whole-number division is exact here because both percentages are multiples of 100.
        const int s = percent / 100;
        // Searches an area instead of one pixel, since the exact place of a glyph's stroke depends
        // on the font; the loops stop at the first match.
        for (int x = panel.getWidth () - 120 * s; x < panel.getWidth () - 18 * s && ! amber; ++x)
            for (int y = 38 * s; y < 50 * s && ! amber; ++y)
            {
                const auto c = image.getPixelAt (x, y);
                amber = c.getRed () > 180 && c.getGreen () > 120 && c.getBlue () < 90;
            }
        EXPECT_TRUE (amber) << percent;
    }
}

// The font functions take the interface scale themselves: at twice the scale each panel's title
// is twice as tall, not four times.
TEST (SimplifyPanels, AtTwiceTheScaleTheTitlesAreTwiceAsTall)
{
    const auto inkHeight = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return test::inkHeight (image, area, 0.6f); };
    struct Case
    {
        const char* name;
        // A factory and not a finished panel, because each one must be built and laid out while
        // its scale is in force.
        std::function<std::unique_ptr<juce::Component> (float k)> make;
        juce::Rectangle<float> title; // at 100 %
    };
    const Case cases[] = {
        {"points",
         [] (float k)
         {
             auto panel = std::make_unique<SimplifyDialog> ();
             panel->setSize ((int) (340 * k), (int) (196 * k));
             panel->layout ();
             return std::unique_ptr<juce::Component> (std::move (panel));
         },
         {20, 8, 180, 30}},
        {"pitch",
         [] (float k)
         {
             // No fixture resets the static flag for this test, so the factory does it before the
             // height is asked for.
             PitchSimplifyDialog::advancedOpen = false;
             auto panel = std::make_unique<PitchSimplifyDialog> ();
             panel->setSize ((int) (440 * k), PitchSimplifyDialog::preferredHeight ());
             panel->layout ();
             return std::unique_ptr<juce::Component> (std::move (panel));
         },
         {18, 8, 150, 27}},
    };
    for (const auto& c : cases)
    {
        int heights[2] = {};
        for (const int percent : {100, 200})
        {
            test::ScopedUiScale scaled (percent);
            const float k = (float) percent / 100.0f;
            auto panel = c.make (k);
            const auto image = test::paintWindow (*panel, "simplify-title-" + juce::String (c.name) + "-"
                                                              + juce::String (percent) + ".png");
            // The title area is given for 100 %, so it grows with k and is then rounded outwards
            // to whole pixels, which keeps edge rows of the text inside.
            heights[percent / 100 - 1] = inkHeight (image, (c.title * k).getSmallestIntegerContainer ());
        }
        EXPECT_GT (heights[0], 5) << c.name;
        // The check above does not stop the test, so the divisor is kept at 1 or more. Heights of
        // 10 and 22 give 2.2 and pass, while scaling twice would give about 4.
        EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
            << c.name << " at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
    }
}

} // namespace
} // namespace quirkstave
