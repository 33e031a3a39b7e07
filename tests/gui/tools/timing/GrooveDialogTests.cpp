/*
 * Tests a groove panel with four knobs, first through its static value functions and then through
 * mouse and key events on a laid-out dialog. A drag turns vertical distance into a value, clamps
 * it, may hold it at zero, stores it in settings and reports a preview. Scope, Bake and Apply only
 * notify the owner through callbacks that the fixture counts. The rectangles stay in unscaled
 * units, so painted pixels are read by passing the scale along.
 */
#include "gui/tools/timing/GrooveDialog.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct GroovePanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    GrooveDialog dialog;
    int previews = 0, applies = 0, bakes = 0, cancels = 0;
    std::vector<bool> scopes;

    GroovePanel ()
    {
        dialog.setSize (520, 286);
        // The history asks this function about the mouse; a fixed answer keeps the real mouse
        // buttons of the machine out of the tests.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.onChange = [this] (const GrooveSettings&) { ++previews; };
        dialog.onApply = [this] { ++applies; };
        dialog.onBake = [this] { ++bakes; };
        dialog.onCancel = [this] { ++cancels; };
        dialog.onScopeChange = [this] (bool toSelection) { scopes.push_back (toSelection); };
        dialog.settings.on = true;
        dialog.layOut ();
    }
    // A double click is sent as mouseDoubleClick alone, without the mouseDown that would come
    // before it on screen.
    void press (juce::Point<float> at, int clicks = 1)
    {
        const auto e = test::pressAtLogical (dialog, at, 1.0f, clicks);
        if (clicks == 2)
            dialog.mouseDoubleClick (e);
        else
            dialog.mouseDown (e);
    }
    // Positive means up. Since y grows downwards, the distance is negated before it is added to
    // the start point.
    void dragKnob (int knob, float upwards)
    {
        const auto at = dialog.knobRects[knob].getCentre ();
        dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f));
        dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (0.0f, -upwards), 1.0f));
        dialog.mouseUp (test::pressAtLogical (dialog, at.translated (0.0f, -upwards), 1.0f));
    }
};

TEST (GrooveKnobs, DragStepsClampsAndDetents)
{
    // One unit of drag is worth 0.02 for swing, 0.016 for accent and 0.008 for tighten. The value
    // is clamped to the knob's range, so swing 0.5 + 200 * 0.02 = 4.5 ends at 1.5. Swing and
    // accent also stick to zero when the result lands close to it: 0.05 - 0.04 = 0.01 becomes 0.
    struct Case
    {
        int knob;
        float start, d, expected;
    } cases[] = {
        {GrooveDialog::swingKnob, 0.0f, 1.0f, 0.0f},     // 0.02 sits in the detent
        {GrooveDialog::swingKnob, 0.0f, 2.0f, 0.04f},    // out of it
        {GrooveDialog::swingKnob, 0.5f, 200.0f, 1.5f},   // the top of the shuffle
        {GrooveDialog::swingKnob, 0.0f, -100.0f, -1.0f}, // early offbeats at most
        {GrooveDialog::swingKnob, 0.05f, -2.0f, 0.0f},   // passing through zero sticks
        {GrooveDialog::tightenKnob, 0.0f, 1.0f, 0.008f}, // no detent
        {GrooveDialog::tightenKnob, 0.9f, 100.0f, 1.0f}, {GrooveDialog::tightenKnob, 0.1f, -100.0f, 0.0f},
        {GrooveDialog::accentKnob, 0.0f, 1.0f, 0.0f}, // 0.016 < 0.03
        {GrooveDialog::accentKnob, 0.0f, 2.0f, 0.032f},  {GrooveDialog::tailKnob, 1.0f, -200.0f, -1.0f},
        {GrooveDialog::tailKnob, 0.0f, 500.0f, 1.0f},
    };
    for (const auto& k : cases)
        EXPECT_NEAR (GrooveDialog::draggedValue (k.knob, k.start, k.d), k.expected, 1e-6)
            << k.knob << " " << k.start << " " << k.d;
}

TEST (GrooveKnobs, ReadoutsAndMpcEquivalents)
{
    EXPECT_EQ (GrooveDialog::valueText (GrooveDialog::swingKnob, 0.25f), "+25%");
    EXPECT_EQ (GrooveDialog::valueText (GrooveDialog::accentKnob, -0.4f), "-40%");
    EXPECT_EQ (GrooveDialog::valueText (GrooveDialog::tightenKnob, 0.5f), "50%") << "TIGHTEN shows no sign";
    EXPECT_EQ (GrooveDialog::valueText (GrooveDialog::tailKnob, 0.0f), "0%");
    const auto approx = juce::String::charToString ((juce::juce_wchar) 0x2248);
    // Every 100 % of swing adds a third of 50 to an even 50: 50 + 16.7 = 66.7, and 150 % gives 75.
    // Values very close to zero get a word instead of a number.
    EXPECT_EQ (GrooveDialog::mpcText (1.0f), approx + " MPC 66.7");
    EXPECT_EQ (GrooveDialog::mpcText (-1.0f), approx + " MPC 33.3");
    EXPECT_EQ (GrooveDialog::mpcText (1.5f), approx + " MPC 75.0");
    EXPECT_EQ (GrooveDialog::mpcText (0.0005f), "straight");
    // Swing runs from -1 to 1.5, so zero lies at 1 / 2.5 of the way and not in the middle.
    EXPECT_FLOAT_EQ (GrooveDialog::knobPosition (GrooveDialog::swingKnob, 0.0f), 0.4f) << "zero is the reference";
    EXPECT_FLOAT_EQ (GrooveDialog::knobPosition (GrooveDialog::tailKnob, 1.0f), 1.0f);
}

TEST_F (GroovePanel, AKnobDragPreviewsEveryStepAndDoubleClickResetsTailToZero)
{
    dragKnob (GrooveDialog::swingKnob, 50.0f);
    EXPECT_NEAR (dialog.settings.swing, 1.0f, 1e-6) << "50 units up at 0.02 each";
    // The one mouseDrag gives the one preview; the press and the release around it add none.
    EXPECT_EQ (previews, 1);

    // Asserted first, because the reset below proves nothing unless the tail starts away from
    // zero.
    ASSERT_FLOAT_EQ (dialog.settings.tail, 1.0f);
    press (dialog.knobRects[GrooveDialog::tailKnob].getCentre (), 2);
    EXPECT_EQ (dialog.settings.tail, 0.0f) << "the end stays put, not the default 1";
    EXPECT_EQ (previews, 2);
}

TEST_F (GroovePanel, PairsScopeAndTheThreeEnds)
{
    // The pill is two buttons side by side: the left half chooses 2 and the right half 4.
    press ({dialog.pairsPill.getX () + 10.0f, dialog.pairsPill.getCentreY ()});
    EXPECT_EQ (dialog.settings.division, 2);
    press ({dialog.pairsPill.getRight () - 10.0f, dialog.pairsPill.getCentreY ()});
    EXPECT_EQ (dialog.settings.division, 4);
    EXPECT_EQ (previews, 2);

    // Without a selection the scope row is text only.
    press ({dialog.scopePill.getRight () - 10.0f, dialog.scopePill.getCentreY ()});
    EXPECT_TRUE (scopes.empty ());

    dialog.hasSelection = true;
    dialog.selectionLabel = "Selection - 2 notes";
    press ({dialog.scopePill.getRight () - 10.0f, dialog.scopePill.getCentreY ()});
    press ({dialog.scopePill.getRight () - 20.0f, dialog.scopePill.getCentreY ()});
    EXPECT_EQ (scopes, std::vector<bool>{true}) << "the chosen half again does nothing";
    EXPECT_FALSE (dialog.bakeShown ());
    // The rectangle keeps its place when the button is not shown, so the handler itself has to
    // refuse the press.
    press (dialog.bakeRect.getCentre ());
    EXPECT_EQ (bakes, 0) << "Bake is gone while applying to a selection";
    press (dialog.primaryRect.getCentre ());
    EXPECT_EQ (applies, 1);

    // Back to the left half, which brings Bake back; from here only hasNotes decides whether it
    // reacts.
    press ({dialog.scopePill.getX () + 10.0f, dialog.scopePill.getCentreY ()});
    dialog.hasNotes = false;
    press (dialog.bakeRect.getCentre ());
    EXPECT_EQ (bakes, 0) << "nothing to bake";
    dialog.hasNotes = true;
    press (dialog.bakeRect.getCentre ());
    EXPECT_EQ (bakes, 1);
    press (dialog.closeRect.getCentre ());
    press (dialog.cancelRect.getCentre ());
    EXPECT_EQ (cancels, 2);
}

TEST_F (GroovePanel, ReturnKeepsEscapeCancelsModifiedKeysPass)
{
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (applies, 1);
    EXPECT_EQ (cancels, 1);
}

TEST_F (GroovePanel, UndoPutsTheValueBackSwitchedOnAndPreviewsIt)
{
    // Undo needs a state to return to, so the untouched settings are committed before the drag and
    // the moved ones after it.
    dialog.history.commit (); // the baseline
    dragKnob (GrooveDialog::accentKnob, 30.0f);
    dialog.history.commit ();
    const float moved = dialog.settings.accent;
    // 30 units at 0.016 each is 0.48, well clear of the catch at zero.
    EXPECT_GT (moved, 0.4f);
    // Switched off by hand to show that undo restores the knob value and turns the groove on,
    // since a value put back while it is off would not be heard.
    dialog.settings.on = false;
    const int before = previews;
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.settings.accent, 0.0f);
    EXPECT_TRUE (dialog.settings.on);
    EXPECT_EQ (previews, before + 1);
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_EQ (dialog.settings.accent, moved);
    // Nothing is left to redo, and the false return says so.
    EXPECT_FALSE (dialog.stepHistory (true));
}

TEST_F (GroovePanel, TooltipsByPlace)
{
    EXPECT_EQ (dialog.tooltipAt (dialog.cancelRect.getCentre ()), "Close and put everything back (Esc)");
    // 33 below the centre is outside the knob's own square, so this passes only through the margin
    // around it.
    const auto swingTip = dialog.tooltipAt (dialog.knobRects[0].getCentre ().translated (0.0f, 33.0f));
    EXPECT_TRUE (swingTip.startsWith ("How far the groove's offbeats move")) << "the square grown by 8";
    EXPECT_TRUE (swingTip.contains ("\n\nLowest:  -100% - offbeats land EARLY"));
    EXPECT_TRUE (swingTip.contains ("\nHighest:  +150% - a hard shuffle"));
    dialog.hasNotes = false;
    EXPECT_TRUE (dialog.tooltipAt (dialog.bakeRect.getCentre ()).startsWith ("Nothing to bake yet"));
    EXPECT_TRUE (dialog.tooltipAt ({dialog.pairsPill.getX () + 4.0f, dialog.pairsPill.getCentreY ()})
                     .startsWith ("Swing the 8th offbeats"));
    // A point on none of the controls gives an empty text.
    EXPECT_EQ (dialog.tooltipAt ({5.0f, 280.0f}), "");
    EXPECT_EQ (composeGrooveTooltip ("T", "lo", "hi", "x"), "T\n\nLowest:  lo\nHighest:  hi\n\nx");
}

TEST_F (GroovePanel, PaintsAtBothScales)
{
    dialog.settings.swing = 1.0f;
    // A selection exists but has not been chosen as the scope, which is why Bake can still be
    // expected below.
    dialog.hasSelection = true;
    dialog.selectionLabel = "Selection - 1 note";

    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const float s = (float) percent / 100.0f;
        dialog.setSize (520 * percent / 100, 286 * percent / 100);
        const auto image = test::paintWindow (dialog, "groove-panel-" + juce::String (percent) + ".png");
        // "1/16 pairs" is chosen: its half is lit, the "1/8 pairs" half is dark.
        const auto pairs = dialog.pairsPill;
        EXPECT_GT (test::brightnessAt (image, {pairs.getRight () - 8.0f, pairs.getY () + 4.0f}, s),
                   test::brightnessAt (image, {pairs.getX () + 8.0f, pairs.getY () + 4.0f}, s) + 0.2f)
            << percent;
        // The SWING value arc runs clockwise from the reference (up, just left of twelve) to +100 %.
        const auto knob = dialog.knobRects[0];
        const auto lit =
            knob.getCentre ().getPointOnCircumference (25.0f, 2.0f * juce::MathConstants<float>::pi + 0.6f);
        // Angles run clockwise from the top. The lit point is 0.6 radians past twelve, between the
        // reference at 0.4 of the range and the value at 2 / 2.5 = 0.8. The dark one, at 1.3 pi on
        // the lower left, comes before the reference.
        const auto dark = knob.getCentre ().getPointOnCircumference (25.0f, 1.3f * juce::MathConstants<float>::pi);
        EXPECT_GT (test::brightnessAt (image, lit, s), test::brightnessAt (image, dark, s) + 0.15f) << percent;
        // The selection half of APPLY TO is not chosen; Bake is drawn.
        EXPECT_TRUE (dialog.bakeShown ());
    }
}
} // namespace
} // namespace quirkstave
