/*
 * Sends made-up mouse and key events to a quantize dialog and checks the settings it ends up with,
 * the callbacks it fires, its undo history and its painted pills. The fixture lays the dialog out
 * at scale 100 and counts calls of the three callbacks. A test takes a control's rectangle from
 * the dialog, presses its centre and reads the settings back. Nothing is reset within a test, so
 * later steps build on earlier ones.
 */
#include "gui/tools/timing/QuantizeDialog.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct QuantizePanel : ::testing::Test
{
    // Declared before the dialog so that it is constructed first and destroyed last, which keeps
    // the scale fixed for the dialog's whole life.
    test::ScopedUiScale scale{100};
    QuantizeDialog dialog;
    int previews = 0, applies = 0, cancels = 0;

    QuantizePanel ()
    {
        dialog.setSize (568, 300);
        // Without this a button really held on the machine could keep commit from recording, as
        // the drag test below does on purpose.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.onChange = [this] (const QuantizeSettings&) { ++previews; };
        dialog.onApply = [this] { ++applies; };
        dialog.onCancel = [this] { ++cancels; };
        dialog.layOut ();
    }
    void press (juce::Point<float> at) { dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f)); }
};

TEST_F (QuantizePanel, EveryPillSetsItsValueAndPreviewsEvenWhenAlreadyLit)
{
    struct Case
    {
        std::vector<juce::Rectangle<float>> QuantizeDialog::*row;
        int pill;
        std::function<bool (const QuantizeSettings&)> holds;
    } cases[] = {
        {&QuantizeDialog::startPills, 2, [] (auto& q) { return ! q.inferStartDivision && q.startDivision == 2; }},
        {&QuantizeDialog::startPills, 4, [] (auto& q) { return ! q.inferStartDivision && q.startDivision == 8; }},
        {&QuantizeDialog::startPills, 0, [] (auto& q) { return q.inferStartDivision && q.startDivision == 8; }},
        {&QuantizeDialog::endPills, 1, [] (auto& q) { return ! q.inferEndDivision && q.endDivision == 1; }},
        {&QuantizeDialog::endPills, 3, [] (auto& q) { return ! q.inferEndDivision && q.endDivision == 4; }},
        {&QuantizeDialog::tupletPills, 1, [] (auto& q) { return q.tupletMode == 1; }},
        {&QuantizeDialog::tupletPills, 2, [] (auto& q) { return q.tupletMode == 2; }},
        {&QuantizeDialog::anchorPills, 1, [] (auto& q) { return q.anchorMiddle && ! q.anchorEnd; }},
        {&QuantizeDialog::anchorPills, 2, [] (auto& q) { return ! q.anchorMiddle && q.anchorEnd; }},
        {&QuantizeDialog::anchorPills, 2, [] (auto& q) { return ! q.anchorMiddle && q.anchorEnd; }},
        {&QuantizeDialog::anchorPills, 0, [] (auto& q) { return ! q.anchorMiddle && ! q.anchorEnd; }},
    };
    int expected = 0;
    // The cases share one dialog and their order counts: Auto in the third case must keep the
    // division 8 set by the second. From index 1 the grid pills double, so pill 4 gives 1 * 2 * 2
    // * 2 = 8.
    for (const auto& k : cases)
    {
        press ((dialog.*k.row)[(size_t) k.pill].getCentre ());
        EXPECT_TRUE (k.holds (dialog.settings)) << k.pill;
        EXPECT_EQ (previews, ++expected);
    }
}

TEST_F (QuantizePanel, AutoLightsItselfAndRingsWhatItPicked)
{
    // Pill 0 is Auto, and -1 means that no pill is ringed. A fixed division of 16 has no pill of
    // its own and falls to the last one, index 4, which also stands for 8.
    EXPECT_EQ (QuantizeDialog::selectedGridPill (true, 8), 0);
    EXPECT_EQ (QuantizeDialog::ringedGridPill (true, 2), 2);
    EXPECT_EQ (QuantizeDialog::ringedGridPill (true, 3), 4) << "any other division rings 1/32";
    EXPECT_EQ (QuantizeDialog::ringedGridPill (false, 2), -1);
    EXPECT_EQ (QuantizeDialog::selectedGridPill (false, 1), 1);
    EXPECT_EQ (QuantizeDialog::selectedGridPill (false, 16), 4);
}

TEST_F (QuantizePanel, KnobsDragUpAndStopAtTheirEnds)
{
    const auto at = dialog.startKnob.getCentre ();
    dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f));
    dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (0.0f, -10.0f), 1.0f));
    // The strength starts at 0.8 and 10 units up add 0.08, so one unit is worth 0.008. At that
    // rate 400 units would add 3.2, which is cut to 1.0.
    EXPECT_NEAR (dialog.settings.startStrength, 0.88f, 1e-5);
    dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (0.0f, -400.0f), 1.0f));
    EXPECT_EQ (dialog.settings.startStrength, 1.0f);
    dialog.mouseUp (test::pressAtLogical (dialog, at, 1.0f));

    const auto end = dialog.endKnob.getCentre ().translated (0.0f, 30.0f); // grown by 8 below
    dialog.mouseDown (test::pressAtLogical (dialog, end, 1.0f));
    dialog.mouseDrag (test::pressAtLogical (dialog, end.translated (0.0f, 50.0f), 1.0f));
    EXPECT_EQ (dialog.settings.endStrength, 0.0f);
    // Three drag events give three previews; the presses and the release add none.
    EXPECT_EQ (previews, 3);
}

TEST_F (QuantizePanel, ButtonsKeysAndTooltips)
{
    press (dialog.applyRect.getCentre ());
    press (dialog.cancelRect.getCentre ());
    press (dialog.closeRect.getCentre ());
    EXPECT_EQ (applies, 1);
    // The cancel button and the close box end in the same callback.
    EXPECT_EQ (cancels, 2);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // With a modifier held the dialog does not take the key: it returns false and the count of
    // applies stays.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (applies, 2);

    EXPECT_EQ (dialog.tooltipAt (dialog.endPills[2].getCentre ()), "Pull note ends to 1/8 gridlines");
    EXPECT_TRUE (
        dialog.tooltipAt (dialog.startPills[0].getCentre ()).startsWith ("One division inferred for all starts"));
    EXPECT_EQ (dialog.tooltipAt (dialog.applyRect.getCentre ()), "Commit as one undo step (Enter)");
    EXPECT_TRUE (dialog.tooltipAt (dialog.anchorPills[1].getCentre ()).startsWith ("Anchor each note's midpoint"));
    EXPECT_EQ (dialog.tooltipAt ({300.0f, 270.0f}), "");
}

TEST_F (QuantizePanel, AWholeDragIsOneStepOfItsOwnHistory)
{
    // Gives the history a state to start from before the first edit.
    dialog.history.commit ();
    press (dialog.tupletPills[1].getCentre ());
    dialog.history.commit ();
    bool held = true;
    dialog.history.anyMouseButtonDown = [&held] { return held; };
    const auto at = dialog.startKnob.getCentre ();
    dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f));
    for (int y = 1; y <= 20; ++y)
    {
        // Twenty moves of one unit reach 0.8 + 0.16 = 0.96, short of the stop at 1.0.
        dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (0.0f, (float) -y), 1.0f));
        dialog.history.commit (); // ticks while held record nothing
    }
    held = false;
    dialog.history.commit ();
    // One step for the tuplet pill and one for the drag; undoing the drag must leave the tuplet at
    // 1.
    EXPECT_EQ (dialog.history.undoStack.size (), 2u);
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_FLOAT_EQ (dialog.settings.startStrength, 0.8f);
    EXPECT_EQ (dialog.settings.tupletMode, 1);
}

TEST_F (QuantizePanel, PaintsTheRingAtBothScales)
{
    dialog.shownStartDivision = 2; // Auto picked 1/8

    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const float s = (float) percent / 100.0f;
        // The size is in pixels (1136 x 600 at 200) while the pill rectangles stay logical, hence
        // the factor s below.
        dialog.setSize (568 * percent / 100, 300 * percent / 100);
        const auto image = test::paintWindow (dialog, "quantize-panel-" + juce::String (percent) + ".png");
        const auto autoPill = dialog.startPills[0], ringed = dialog.startPills[2], plain = dialog.startPills[3];
        EXPECT_GT (test::brightnessAt (image, {autoPill.getCentreX (), autoPill.getY () + 5.0f}, s),
                   test::brightnessAt (image, {plain.getCentreX (), plain.getY () + 5.0f}, s) + 0.2f)
            << "Auto is lit";
        // The ring: the ringed pill's outline and label are tinted by the accent, the plain one's
        // are grey. The strongest tint toward the accent over each pill tells them apart.
        const auto accent = Theme::get ().accent ();
        const auto tint = [&] (juce::Rectangle<float> pill)
        {
            // Each colour loses its own mean, so a grey pixel gives 0 and one leaning toward the
            // accent a positive product. Starting the best at 0 drops pixels that lean the other
            // way.
            const float am = (accent.getFloatRed () + accent.getFloatGreen () + accent.getFloatBlue ()) / 3.0f;
            float best = 0.0f;
            for (int y = (int) (pill.getY () * s); y < (int) (pill.getBottom () * s); ++y)
                for (int x = (int) (pill.getX () * s) + 1; x < (int) (pill.getRight () * s) - 1; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    const float cm = (c.getFloatRed () + c.getFloatGreen () + c.getFloatBlue ()) / 3.0f;
                    best = std::max (best, (c.getFloatRed () - cm) * (accent.getFloatRed () - am)
                                               + (c.getFloatGreen () - cm) * (accent.getFloatGreen () - am)
                                               + (c.getFloatBlue () - cm) * (accent.getFloatBlue () - am));
                }
            return best;
        };
        // The added 0.02 still asks for a visible tint when the plain pill gives 0.
        EXPECT_GT (tint (ringed), 2.0f * tint (plain) + 0.02f) << percent;
    }
}
} // namespace
} // namespace quirkstave
