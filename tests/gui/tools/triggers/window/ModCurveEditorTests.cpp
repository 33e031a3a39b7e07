/*
 * Checks the curve editor for trigger routes, first alone and then as opened by the trigger
 * dialog. The standalone tests feed it a route through setRoute and read back its points, step
 * count and readout text. The dialog test follows an edit from the editor into the dialog's stored
 * route and its change callback, then undoes it through cancel. The last test compares painted
 * title pixels with a picture drawn by the test itself. Each test pins the UI scale to 100 before
 * it builds a component.
 */
#include "gui/tools/triggers/MidiTriggerDialog.h"

#include "gui/kit/UiFonts.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
TriggerRouteRecord pitchRoute (double lo, double hi)
{
    TriggerRouteRecord r;
    r.target = 1;
    r.outMin = lo;
    r.outMax = hi;
    return r;
}

// Counts the treads of a staircase curve: neighbouring points with the same value and a later
// time. The risers, two points at one time, add nothing, so (0, 0), (0.5, 0), (0.5, 1), (1, 1)
// gives 2. Values are compared exactly, so a tread must repeat its value bit for bit. Fewer than
// two points give 0.
int flatSteps (const std::vector<AutomationPoint>& points)
{
    int steps = 0;
    for (size_t i = 1; i < points.size (); ++i)
        steps += points[i].v == points[i - 1].v && points[i].t > points[i - 1].t ? 1 : 0;
    return steps;
}
} // namespace

TEST (ModCurveEditor, StepsFollowThePitchSpanAndEveryOtherTargetTakesEight)
{
    const test::ScopedUiScale scale (100);
    struct Case
    {
        int target;
        double lo, hi;
        int steps;
    };
    // For target 1 the count follows the span hi - lo: 24 gives 24, a span of 1 is raised to 2 and
    // a span of 100 is held at 48. Target 2 gets 8 although its span is 127.
    for (const auto& c :
         {Case{1, -12.0, 12.0, 24}, Case{1, 0.0, 1.0, 2}, Case{1, 0.0, 100.0, 48}, Case{2, 0.0, 127.0, 8}})
    {
        ModCurveEditor e;
        auto route = pitchRoute (c.lo, c.hi);
        route.target = c.target;
        e.setRoute (route, c.target);
        e.applyPreset (ModCurveEditor::Preset::steps);
        // One expected number has to hold in three places: the reported count, the treads in the
        // generated points and the grid rows used for snapping.
        EXPECT_EQ (e.stepCount (), c.steps);
        EXPECT_EQ (flatSteps (e.canvas.points), c.steps) << c.hi;
        EXPECT_EQ (e.canvas.gridRows, c.steps) << "Shift snaps to one step";
        // The last tread lies at full height, so the steps use the whole range from lo to hi.
        EXPECT_DOUBLE_EQ (e.canvas.points.back ().v, 1.0);
    }
    // Whole numbers lose their decimals, fractions keep them, and the sign stays.
    EXPECT_EQ (formatRangeValue (12.0), "12");
    EXPECT_EQ (formatRangeValue (0.5), "0.5");
    EXPECT_EQ (formatRangeValue (-12.0), "-12");
}

TEST (ModCurveEditor, AnEmptyCurveOpensStraightAndTheReadoutShowsOffsetsAndClampsTheInput)
{
    const test::ScopedUiScale scale (100);
    ModCurveEditor e;
    e.setRoute (pitchRoute (-12.0, 12.0), 1);
    ASSERT_EQ (e.canvas.points.size (), 2u);
    EXPECT_DOUBLE_EQ (e.canvas.points[1].v, 1.0);
    // Offsets are measured from the output at this input. On the straight curve 0.5 gives -12 + 24
    // * 0.5 = 0 and 0.25 gives -6, hence the offset of -6.0.
    e.anchorInput = 0.5;
    EXPECT_EQ (e.readoutText (0.5), "In: 0.50  Offset: +0.0 st");
    EXPECT_EQ (e.readoutText (0.25), "In: 0.25  Offset: -6.0 st");
    // Inputs past the end are clamped before they are shown, so 1.3 reads as 1.00.
    EXPECT_TRUE (e.readoutText (1.3).startsWith ("In: 1.00"));
    // With override on, the readout shows the output itself instead of the distance from the
    // anchor, and drops the plus sign.
    e.overrideOutput = true;
    EXPECT_EQ (e.readoutText (1.0), "In: 1.00  Out: 12.0 st");
    // The synchronous notification runs the field's handler before setText returns, so the range
    // can be read on the next line. The span is now 24 - (-12) = 36, which is also the new step
    // count.
    e.maxField.setText ("24", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.rangeMax, 24.0);
    EXPECT_EQ (e.stepCount (), 36) << "a new range changes the snapping at once";
    // Text that is no number counts as 0; the earlier minimum of -12 is not kept.
    e.minField.setText ("junk", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.rangeMin, 0.0);
}

TEST (ModCurveEditor, TheWindowsCurveEditorWritesEachChangeAndCancelRestoresTheRoute)
{
    const test::ScopedUiScale scale (100);
    // Declared before the dialog, so it is destroyed after it; addAndMakeVisible does not take
    // ownership.
    juce::Component parent;
    parent.setSize (1000, 700);
    MidiTriggerDialog dialog;
    parent.addAndMakeVisible (dialog);
    int changes = 0;
    dialog.onChange = [&] { ++changes; };
    auto route = pitchRoute (-12.0, 12.0);
    route.source = 5;
    route.sourceCC = 74;
    dialog.routes.push_back (route);
    dialog.openCurveEditor (0);
    // The dialog owns the editor, and this is only a borrowed pointer. It must not be used once
    // onCancel has emptied curveEditor.
    auto* editor = dialog.curveEditor.get ();
    ASSERT_NE (editor, nullptr);
    // The editor is a sibling of the dialog, not its child, so it is centred on the parent's area
    // and can extend past the dialog's edges.
    EXPECT_EQ (editor->getParentComponent (), &parent);
    EXPECT_EQ (editor->getBounds ().getCentre (), parent.getLocalBounds ().getCentre ());
    EXPECT_EQ (editor->inputCaption, "CC 74");
    EXPECT_EQ (editor->outputCaption, "Pitch (st)");
    EXPECT_EQ (dialog.routes[0].curve.size (), 2u) << "the default curve was stored first";

    // Values map to the canvas upside down with a margin of 5 % at both ends: at a height of 200,
    // value 1 lies at y = 10 and value 0 at y = 190.
    const float h = (float) editor->canvas.getHeight ();
    EXPECT_NEAR (editor->canvas.yForValue (1.0), 0.05f * h, 1.0f) << "5 % free above 1";
    EXPECT_NEAR (editor->canvas.yForValue (0.0), 0.95f * h, 1.0f);
    juce::Image image (juce::Image::ARGB, editor->getWidth (), editor->getHeight (), true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    test::writePng (image, "trigger-curve-editor");

    editor->applyPreset (ModCurveEditor::Preset::invert);
    editor->maxField.setText ("7", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (dialog.routes[0].curve[0].v, 1.0);
    EXPECT_DOUBLE_EQ (dialog.routes[0].outMax, 7.0);
    // The preset and the range edit account for both calls, which leaves none for storing the
    // default curve on opening.
    EXPECT_EQ (changes, 2);
    editor->onCancel ();
    EXPECT_EQ (dialog.curveEditor, nullptr);
    // Cancel brings back the straight curve stored on opening, not the empty one the route was
    // pushed with, so curve[0] still exists. Restoring is itself reported as a third change.
    EXPECT_DOUBLE_EQ (dialog.routes[0].curve[0].v, 0.0);
    EXPECT_DOUBLE_EQ (dialog.routes[0].outMax, 12.0);
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (parent.getNumChildComponents (), 1);
    // Lets messages still queued after the close run while the parent and the dialog exist.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

// The title names the route's input and output joined by two spaces, a rightwards arrow and two
// spaces: the painted title matches that text drawn on the panel's own background.
TEST (ModCurveEditor, TheTitleJoinsTheCaptionsWithARightwardsArrow)
{
    const test::ScopedUiScale scale (100);
    ModCurveEditor e;
    e.setRoute (pitchRoute (-12.0, 12.0), 1);
    e.inputCaption = "CC 74";
    e.outputCaption = "Pitch (st)";
    e.setBounds (0, 0, 370, 410);
    // Both pictures use the same size and the software image type, so the renderer cannot cause a
    // difference between them.
    const auto paintInto = [] (std::function<void (juce::Graphics&)> draw)
    {
        juce::Image image (juce::Image::ARGB, 370, 410, true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        draw (g);
        return image;
    };
    const auto shown = paintInto ([&e] (juce::Graphics& g) { e.paint (g); });
    const auto expected = paintInto (
        [&e] (juce::Graphics& g)
        {
            // The background has to be repeated exactly, because the smoothed edges of the letters
            // blend with the gradient beneath them.
            g.setGradientFill (
                juce::ColourGradient::vertical (juce::Colour (0xf20e1220), 0.0f, juce::Colour (0xf2060a12), 410.0f));
            g.fillRoundedRectangle (0.0f, 0.0f, 370.0f, 410.0f, 5.0f);
            g.setColour (juce::Colours::white);
            g.setFont (appBoldFont (14.0f));
            g.drawText (e.inputCaption + "  " + juce::String::charToString ((juce::juce_wchar) 0x2192) + "  "
                            + e.outputCaption,
                        juce::Rectangle<float> (14.0f, 8.0f, 342.0f, 20.0f), juce::Justification::centredLeft, true);
        });
    // Compares columns 14 to 309 and rows 8 to 25 with no tolerance. The rest of the 342 by 20
    // text box is left out, so differences there go unnoticed.
    int differing = 0;
    for (int y = 8; y < 26; ++y)
        for (int x = 14; x < 310; ++x)
            differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "title pixels that differ from the captions joined by a rightwards arrow";
}
