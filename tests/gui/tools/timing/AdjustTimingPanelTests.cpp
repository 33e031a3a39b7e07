/*
 * Exercises a timing panel that is drawn as a rectangle inside a larger component, using clicks,
 * keys, typed text and drags at that component's coordinates. The panel works on a settings object
 * owned by the fixture, so the tests change settings from outside, call refreshAdjustTimingField
 * () or layOut () to bring the panel up to date, and read the results back from the same object.
 * Previews, steps and closing are only recorded, which lets a test check exactly what the panel
 * asks its owner to do.
 */
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// settings and ctx are declared before the panel because it is constructed with both; the context
// is fetched through the lambda, so it can change later.
struct AdjustPanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    AdjustTimingSettings settings;
    AdjustTimingContext ctx;
    AdjustTimingPanel panel{settings, [this] { return ctx; }};
    int previews = 0;
    // One entry for each close request: true to apply, false to drop the changes.
    std::vector<bool> closes;
    std::vector<int> steps;

    AdjustPanel ()
    {
        panel.onPreview = [this] { ++previews; };
        panel.onClose = [this] (bool apply) { closes.push_back (apply); };
        panel.onStep = [this] (int d) { steps.push_back (d); };
        panel.count = 2;
        panel.earliestStart = 1.0;
        panel.latestEnd = 6.5;
        panel.setSize (1000, 700);
        panel.refreshAdjustTimingField ();
    }
    void click (juce::Rectangle<float> r) { panel.handleAdjustTimingClick (r.getCentre ()); }
};

TEST_F (AdjustPanel, PlacementKeepsAQuarterInsideAndTheTopReachable)
{
    // Centred across the component, (1000 - 440) / 2 = 280, with the top at 60.
    EXPECT_EQ (panel.panel, juce::Rectangle<float> (280.0f, 60.0f, 440.0f, 333.0f));
    panel.setSize (300, 500);
    EXPECT_EQ (panel.panel.getWidth (), 260.0f) << "40 narrower than a narrow roll";

    for (const auto& pull : {juce::Point<float> (-5000.0f, -5000.0f), juce::Point<float> (5000.0f, 5000.0f)})
    {
        panel.offset = pull;
        panel.layOut ();
        // With a width of 260 the left edge may go from -187 to 227, so 73 units stay in view on
        // either side. Vertically it is the top edge that must stay between 4 and 460, as the grip
        // has to remain reachable.
        EXPECT_GE (panel.panel.getX (), 8.0f - 0.75f * 260.0f);
        EXPECT_LE (panel.panel.getX (), 300.0f - 0.25f * 260.0f - 8.0f);
        EXPECT_GE (panel.panel.getY (), 4.0f);
        EXPECT_LE (panel.panel.getY (), 500.0f - 40.0f);
    }

    panel.target = AdjustTimingTarget::pitchPoints;
    panel.error = "That would make the note shorter than 1/64.";
    panel.offset = {};
    panel.layOut ();
    // The error line adds 34 to the 279 that this target needs without it.
    EXPECT_EQ (panel.panel.getHeight (), 279.0f + 34.0f);
    EXPECT_TRUE (panel.movesPills.empty ()) << "points have no What-moves row";
}

TEST_F (AdjustPanel, TheConversionLineAndTheFieldRules)
{
    // At 120 BPM a beat lasts 500 ms, so -10 ms is -0.02 beat, and at 960 ticks to the beat that
    // is -19.2 ticks.
    EXPECT_EQ (panel.conversionLine (), "= -10 ms  /  -19.2 ticks  at 120 BPM.  Negative = earlier.");
    EXPECT_EQ (panel.adjustTimingField.getText (), "-10");

    panel.adjustTimingField.setText ("", false);
    // Inserting at the caret sends the text through the editor's input filter, as typing does.
    panel.adjustTimingField.insertTextAtCaret ("-1x2");
    test::pumpMessages (30); // the editor reports changes on a posted message
    EXPECT_EQ (panel.adjustTimingField.getText (), "-12") << "letters are filtered";
    EXPECT_DOUBLE_EQ (settings.amount, -12.0);
    EXPECT_GT (previews, 0);
    panel.adjustTimingField.setText ("", false);
    panel.adjustTimingField.insertTextAtCaret (juce::String::repeatedString ("1", 30));
    EXPECT_EQ (panel.adjustTimingField.getText ().length (), 24);

    settings.mode = 1;
    // The rules for allowed characters depend on the mode, so the field is refreshed after the
    // mode is set directly.
    panel.refreshAdjustTimingField ();
    panel.adjustTimingField.setText ("", false);
    panel.adjustTimingField.insertTextAtCaret ("-3:2.240");
    test::pumpMessages (30);
    EXPECT_EQ (panel.adjustTimingField.getText (), "3:2.240") << "no minus in a position";
    EXPECT_EQ (settings.positionText, "3:2.240");
}

TEST_F (AdjustPanel, ModeAndFormatSwitchesCarryThePosition)
{
    settings.whatMoves = 2;
    click (panel.modePills[1]);
    EXPECT_EQ (settings.mode, 1);
    // In bars of four beats, 6.5 lies 2.5 beats into the second bar: its third beat plus half of
    // 960 ticks.
    EXPECT_EQ (settings.positionText, "2.3.480") << "End only fills the latest end, beat 6.5";
    EXPECT_EQ (panel.adjustTimingField.getText (), "2.3.480");
    EXPECT_TRUE (panel.minusBox.isEmpty ()) << "Move to has no steps boxes";

    settings.positionText = "3.2.240";
    // The mode click changed which controls are shown, so the rectangles are laid out anew before
    // a format pill is used.
    panel.layOut ();
    click (panel.formatPills[1]);
    EXPECT_EQ (settings.positionFormat, 1);
    // Bar 3, beat 2, tick 240 is 8 + 1 + 0.25 = 9.25 beats, which at half a second each is 4.625
    // seconds. Switching back must give the same text again.
    EXPECT_EQ (settings.positionText, "4.625");
    click (panel.formatPills[0]);
    EXPECT_EQ (settings.positionText, "3.2.240");

    settings.positionText = "3..240";
    click (panel.formatPills[1]);
    EXPECT_EQ (settings.positionText, "3..240") << "a text that does not read stays as typed";
    // Taken after the switch above, so that only the repeated click is measured.
    const int before = previews;
    click (panel.formatPills[1]);
    EXPECT_EQ (previews, before) << "the current format again does nothing";
}

TEST_F (AdjustPanel, UnitsStepsButtonsAndOutside)
{
    settings.amount = 10;
    panel.refreshAdjustTimingField ();
    click (panel.unitPills[1]);
    EXPECT_EQ (settings.unit, 1);
    EXPECT_DOUBLE_EQ (settings.amount, 10.0) << "the typed number stays";
    click (panel.minusBox);
    click (panel.plusBox);
    EXPECT_EQ (steps, (std::vector<int>{-1, 1}));
    click (panel.movesPills[1]);
    EXPECT_EQ (settings.whatMoves, 1);
    click (panel.applyButton);
    click (panel.cancelButton);
    click (panel.closeBox);
    panel.handleAdjustTimingClick ({2.0f, 2.0f});
    panel.handleAdjustTimingClick (panel.panel.getBottomLeft ().translated (6.0f, -4.0f)); // inside, on nothing
    // Four entries for five clicks: Apply, Cancel, the cross and the click outside. The click
    // inside on empty space closes nothing.
    EXPECT_EQ (closes, (std::vector<bool>{true, false, false, false}));
}

TEST_F (AdjustPanel, KeysOfTheFieldAndThePanel)
{
    // The arrows go to the text field, which has the focus while typing, and still arrive as steps
    // of the whole panel.
    EXPECT_TRUE (panel.adjustTimingField.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (panel.adjustTimingField.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress ('q'))) << "every other key is swallowed";
    EXPECT_EQ (steps, (std::vector<int>{1, -1}));
    EXPECT_EQ (closes, (std::vector<bool>{true, false}));
}

TEST_F (AdjustPanel, DraggingTheGripMovesThePanel)
{
    const auto grip = panel.dragArea.getCentre ();
    panel.mouseDown (test::pressAtLogical (panel, grip, 1.0f));
    // The component itself stays put and only the rectangle in it moves, so both points are in one
    // fixed coordinate system and the difference is the whole drag.
    panel.mouseDrag (test::pressAtLogical (panel, grip.translated (-100.0f, 50.0f), 1.0f));
    panel.mouseUp (test::pressAtLogical (panel, grip.translated (-100.0f, 50.0f), 1.0f));
    EXPECT_EQ (panel.panel.getPosition (), juce::Point<float> (180.0f, 110.0f));
    // The drag is stored as an offset from the centred place (280, 60) and not as a position, so a
    // later layOut () keeps it.
    EXPECT_EQ (panel.offset, juce::Point<float> (-100.0f, 50.0f));
}

TEST_F (AdjustPanel, PaintsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        panel.setSize (1200, 900);
        const auto image = test::paintWindow (panel, "adjust-timing-panel-" + juce::String (percent) + ".png");
        const auto lit = panel.modePills[0], dark = panel.modePills[1];
        EXPECT_GT (image.getPixelAt ((int) lit.getX () + 6, (int) lit.getY () + 6).getBrightness (),
                   image.getPixelAt ((int) dark.getX () + 6, (int) dark.getY () + 6).getBrightness () + 0.2f)
            << percent;
        // The editor is a child component with whole-pixel bounds, one unit inside the drawn box
        // so that the frame stays visible around it.
        EXPECT_EQ (panel.adjustTimingField.getBounds (), panel.fieldBox.reduced (1.0f).toNearestInt ());
    }
}
} // namespace
} // namespace quirkstave
