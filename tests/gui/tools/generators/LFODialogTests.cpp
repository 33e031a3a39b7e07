/*
 * Drives a real LFO dialog and checks what its sliders, canvases, readouts and gallery then hold.
 * The fixture's tests set the window's fields and controls directly or hand its mouse handlers
 * made-up events, while the tests at the end and a few between them move the real pointer on an X
 * display. Changes flow from sliders and canvases to a preview callback, which the fixture counts;
 * curves also go out to preset, shape and waveform files in a temporary folder and are read back.
 * A file written behind the window's back needs a fresh preset listing before its id can be looked
 * up. The pixel figures hold at a UI scale of 100 unless a test sets another.
 */
#include "appearance/Theme.h"
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/generators/SavedShapes.h"
#include "settings/AppSettings.h"
#include "settings/SafeJson.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/XScreen.h" // lenient X errors: a chooser's window meets atoms the test display lacks
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quirkstave
{
namespace
{
// Sets just the time and the value; the other fields, such as the handle height and the broken
// flag, keep their defaults, so a test that needs them sets them afterwards.
AutomationPoint point (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

// Gives each test a window of its own with preset and shape folders under a temporary path, so no
// test sees another's files. The order of the members matters, since they are built from top to
// bottom.
struct LfoWindow : ::testing::Test
{
    // Comes before the window so that the scale is already 100 while the dialog is being built;
    // the rectangles checked in the tests are true at that scale.
    test::ScopedUiScale scale{100};
    juce::TemporaryFile folder;
    std::unique_ptr<LFODialog> owned = std::make_unique<LFODialog> ();
    // Must stay below the owner it refers to, or it would be bound to a pointer not yet set.
    LFODialog& dialog = *owned;
    std::vector<PitchPoint> preview;
    // Counts calls of the preview callback. Tests compare it before and after a change to tell one
    // refresh from several or none.
    int previews = 0;

    LfoWindow ()
    {
        // The temporary file object hands out just a path, so the folder has to be made here
        // before anything is written into it.
        folder.getFile ().createDirectory ();
        dialog.presetFolder = folder.getFile ().getChildFile ("LFO Presets");
        dialog.shapeFolder = folder.getFile ().getChildFile ("Shapes");
        // The folders were changed after the window was built, so the chooser is filled again from
        // the new one; otherwise its entries would still come from the folder set before.
        dialog.refreshPresetList ();
        // The history holds back a step while a mouse button is down. Answering no here keeps a
        // button really held on the test machine from changing the result.
        dialog.anyMouseButtonDown = [] { return false; };
        // Can be set no earlier than after construction, so a preview made inside the dialog's
        // constructor would not be counted.
        dialog.onPreview = [this] (std::vector<PitchPoint> p)
        {
            preview = std::move (p);
            ++previews;
        };
        dialog.setSize (480, 430);
        // This setting lives in a process-wide object and the history test switches it, so it is
        // put back to a known state before each test.
        AppSettings::instance ().lfoMatchSpeed = false;
    }
    // The folder holds files by now, and deleting a plain path does not remove a filled folder,
    // hence the recursive delete.
    ~LfoWindow () override { folder.getFile ().deleteRecursively (); }

    // Calls the dialog's own mouse handlers with a point in the dialog's coordinates. No hit test
    // takes place, so child components over that point do not see the click; this suits the tabs,
    // steppers and cards, which the dialog handles itself.
    void press (juce::Point<int> at, bool right = false)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        const auto p = at.toFloat ();
        // Press position and current position are the same and the drag flag is false, so the
        // handlers see one plain click with no movement.
        const juce::MouseEvent e (source, p,
                                  juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier
                                                            : juce::ModifierKeys::leftButtonModifier),
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &dialog, &dialog, now, p, now, 1, false);
        dialog.mouseDown (e);
        dialog.mouseUp (e);
    }
    // Writes a preset and lists the folder again, so that the id can be looked up right
    // afterwards. The same name used twice overwrites the earlier file.
    juce::File presetFile (const juce::String& name, const juce::String& json)
    {
        auto file = dialog.presetFolder.getChildFile (name + ".qvlfop");
        file.replaceWithText (json);
        dialog.refreshPresetList ();
        return file;
    }
    // Looks up a chooser entry by its shown name. Zero means that there is none, as a combo box
    // gives no item that id; of two entries with the same name the first wins.
    int idOf (const juce::String& name) const
    {
        for (int i = 0; i < dialog.presetChooser.getNumItems (); ++i)
            if (dialog.presetChooser.getItemText (i) == name)
                return dialog.presetChooser.getItemId (i);
        return 0;
    }
};
} // namespace

// Checks the layout in pixels at 100 and then at 200, where the checked figures double: the tab
// row goes from 74 to 148 and the separator from 378 to 756.
TEST_F (LfoWindow, LaysOutAsTheFiguresSayAtBothScales)
{
    EXPECT_EQ (lfoDialogWidth (), 480);
    EXPECT_EQ (lfoDialogHeight (), 430);
    // Tabs are 112 wide and touch each other: 10, then 10 + 112 = 122, then 122 + 112 = 234.
    EXPECT_EQ (dialog.tabRects[0], juce::Rectangle<int> (10, 74, 112, 24));
    EXPECT_EQ (dialog.tabRects[1].getX (), 122);
    EXPECT_EQ (dialog.tabRects[2].getX (), 234);
    EXPECT_EQ (dialog.rowsStepperRect.getX (), 350);
    EXPECT_EQ (dialog.columnsStepperRect.getX (), 412);
    // The canvas ends at 102 + 194 = 296, which leaves 4 pixels above the quick-shape row at 300.
    // Its width is the window's 480 less 10 on either side.
    EXPECT_EQ (dialog.shapeCanvas.getBounds (), juce::Rectangle<int> (10, 102, 460, 194));
    EXPECT_EQ (dialog.quickShapeButton (0).getBounds (), juce::Rectangle<int> (10, 300, 18, 22));
    // 10 + 18 + 4: the first button's left edge, its width and a gap.
    EXPECT_EQ (dialog.quickShapeButton (1).getX (), 32);
    EXPECT_EQ (dialog.cyclesSlider.getY (), 326);
    EXPECT_EQ (dialog.depthSlider.getY (), 352);
    EXPECT_EQ (dialog.separatorY, 378);
    // Without Delete three buttons of 96 with gaps of 6 take 300 pixels, so the centred row starts
    // at (480 - 300) / 2 = 90.
    EXPECT_EQ (dialog.applyButton.getBounds (), juce::Rectangle<int> (90, 386, 96, 34));
    EXPECT_FALSE (dialog.deleteButton.isVisible ());
    dialog.editingExisting = true;
    // Setting the flag alone moves nothing; the layout has to run again to show Delete and centre
    // the wider row.
    dialog.resized ();
    // Four buttons take 4 x 96 + 3 x 6 = 402 pixels, and (480 - 402) / 2 = 39. One button to the
    // next is 96 + 6 = 102, so Cancel, the fourth, stands three such steps further on.
    EXPECT_EQ (dialog.applyButton.getX (), 39);
    EXPECT_TRUE (dialog.deleteButton.isVisible ());
    EXPECT_EQ (dialog.cancelButton.getX (), 39 + 3 * 102);
    const auto image = test::paintWindow (dialog, "lfo-window-100.png");
    // The SHAPE tab is lit in the accent, the others are dark.
    EXPECT_GT (image.getPixelAt (60, 95).getBrightness (), image.getPixelAt (178, 95).getBrightness ());

    // The new scale needs a new window: the fixture's dialog was laid out at 100. The scale is
    // declared first, so it also outlasts the window built under it.
    test::ScopedUiScale scaled (200);
    LFODialog big;
    big.setSize (lfoDialogWidth (), lfoDialogHeight ());
    EXPECT_EQ (big.getWidth (), 960);
    EXPECT_EQ (big.tabRects[0].getY (), 148);
    EXPECT_EQ (big.separatorY, 756);
    test::paintWindow (big, "lfo-window-200.png");
}

// Pins the state a user meets on opening the window: four cycles, a depth of two semitones, the
// sine selected and a flat speed curve at full speed.
TEST_F (LfoWindow, AFreshWindowShowsTheSineAtDepthTwo)
{
    // The first preview is delivered later, through the message loop, which has not run yet at
    // this point. Without this wait the count would still be zero.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_GT (previews, 0) << "the first preview comes once the callbacks are set";
    EXPECT_EQ (dialog.cyclesSlider.getValue (), 4.0);
    EXPECT_EQ (dialog.cyclesReadout.getText (), "4.0");
    EXPECT_EQ (dialog.depthReadout.getText (), "2.0");
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 4);
    EXPECT_EQ (dialog.shapeCanvas.topLabel, "+2 st");
    EXPECT_EQ (dialog.shapeCanvas.bottomLabel, "-2 st");
    EXPECT_EQ (dialog.shapeCanvas.points.size (), sineShapePoints ().size ());
    EXPECT_TRUE (dialog.quickShapeButton (0).selected);
    EXPECT_EQ (dialog.speedCanvas.points.size (), 2u);
    EXPECT_EQ (dialog.speedCanvas.points[0].v, 1.0);
    EXPECT_FALSE (preview.empty ());
}

// Rows and labels both follow the depth at first. Once a stepper has been pressed the rows stay as
// chosen, while the labels go on following.
TEST_F (LfoWindow, DepthSetsRowsAndLabelsUntilTheRowsAreSteppedByHand)
{
    // n is the semitone count on the labels: a depth of 0 still gives 1 and 2.5 gives 3. The rows
    // are twice n, so 2.5 gives 6, but they stop at 12, as the depths of 12, 24 and 48 show.
    const struct
    {
        double depth;
        int rows, n;
    } cases[] = {{0.0, 2, 1}, {1.0, 2, 1},    {2.0, 4, 2},    {2.5, 6, 3},
                 {4.0, 8, 4}, {12.0, 12, 12}, {24.0, 12, 24}, {48.0, 12, 48}};
    for (const auto& c : cases)
    {
        // The synchronous notification runs the window's handler before this call returns, so the
        // grid can be checked on the next line without running the message loop.
        dialog.depthSlider.setValue (c.depth, juce::sendNotificationSync);
        EXPECT_EQ (dialog.shapeCanvas.gridRows, c.rows) << c.depth;
        EXPECT_EQ (dialog.shapeCanvas.topLabel, "+" + juce::String (c.n) + " st") << c.depth;
    }
    dialog.depthSlider.setValue (4.0, juce::sendNotificationSync);
    // Ten pixels left of the centre lies on the number and not on the chevrons at the right. A
    // left click there steps up, from 8 rows at a depth of 4 to the next division, 12.
    press (dialog.rowsStepperRect.getCentre ().translated (-10, 0));
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 12);
    // This flag is what separates rows picked by hand from rows derived from the depth.
    EXPECT_TRUE (dialog.shapeGridManual);
    dialog.depthSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 12) << "rows set by hand stay";
    EXPECT_EQ (dialog.shapeCanvas.topLabel, "+1 st") << "the labels still follow";
}

// Checks the division list through the plain stepping function first, then through clicks on both
// steppers, and last the switch to the DEPTH tab.
TEST_F (LfoWindow, GridSteppersWalkTheDivisions)
{
    // The ends hold: 32 does not go up and 2 does not go down. A value outside the list steps as
    // if it stood at the division below: 5 goes up to 6, but down to 3 and not to 4.
    const struct
    {
        int from;
        bool up;
        int to;
    } cases[] = {{4, true, 6},  {32, true, 32}, {2, false, 2}, {8, true, 12},
                 {8, false, 6}, {5, true, 6},   {5, false, 3}, {3, false, 2}};
    for (const auto& c : cases)
        EXPECT_EQ (LFODialog::stepGridDivision (c.from, c.up), c.to) << c.from;

    dialog.shapeCanvas.gridRows = 4;
    // A point on the number, where the mouse button decides the direction: left goes up and right
    // goes down.
    const auto number = dialog.rowsStepperRect.getCentre ().translated (-10, 0);
    press (number, true);
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 3) << "a right-click on the number decreases";
    // Eight pixels in from the right edge and three below the top lies on the upper chevron. There
    // the place decides the direction, so even a right click takes 3 back to 4.
    const auto upper = juce::Point<int> (dialog.rowsStepperRect.getRight () - 8, dialog.rowsStepperRect.getY () + 3);
    press (upper, true);
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 4) << "the upper chevron increases whatever the button";
    press (dialog.columnsStepperRect.getCentre ().translated (-10, 0));
    EXPECT_EQ (dialog.shapeCanvas.gridColumns, 12);

    press (dialog.tabRects[1].getCentre ());
    EXPECT_EQ (dialog.activeTab, 1);
    EXPECT_TRUE (dialog.depthCanvas.isVisible ());
    EXPECT_FALSE (dialog.shapeCanvas.isVisible ());
    // The icon buttons change with the tab: the flat-envelope button takes part on DEPTH, where
    // the quick shapes are hidden.
    EXPECT_TRUE (dialog.iconButtons[12].isVisible ());
    EXPECT_FALSE (dialog.quickShapeButton (0).isVisible ());
    // Buttons on this tab are 52 pixels apart, so the Saved button stands after five others.
    EXPECT_EQ (dialog.savedButton.getX (), 10 + 5 * 52);
}

// Typed text is either a number of cycles or a rate in hertz. A value out of range is refused
// rather than clamped, and the readout goes back to what the slider holds.
TEST_F (LfoWindow, TypedDepthAndCyclesAcceptOnlyTheirRanges)
{
    // Four beats at 120 bpm last 4 x 60 / 120 = 2 seconds, so a typed rate of 5 Hz means 5 x 2 =
    // 10 cycles.
    dialog.noteBeats = 4.0;
    dialog.bpm = 120.0;
    const struct
    {
        // The order of the cases counts. 12 is accepted first, and then 0.05 and 2000 must leave
        // that 12 in place. Spaces and capitals are ignored, and 5khz is read just like 5hz.
        const char* text;
        double cycles;
    } cycleCases[] = {{"5hz", 10.0}, {"  5 Hz ", 10.0}, {"5khz", 10.0}, {"12", 12.0}, {"0.05", 12.0}, {"2000", 12.0}};
    for (const auto& c : cycleCases)
    {
        dialog.cyclesReadout.setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (dialog.cyclesSlider.getValue (), c.cycles) << c.text;
        // The text is rewritten from the slider with one decimal, also after a refusal, so the
        // field does not keep showing a value that was not taken.
        EXPECT_EQ (dialog.cyclesReadout.getText (), juce::String (c.cycles, 1)) << c.text;
    }
    dialog.bpm = 0.0; // a host without a tempo
    // Turning a rate into cycles divides by the tempo, which is zero here; the slider must still
    // end up with a finite value.
    dialog.cyclesReadout.setText ("1hz", juce::sendNotificationSync);
    EXPECT_TRUE (std::isfinite (dialog.cyclesSlider.getValue ()));

    // 60 is beyond the slider's range, so the depth of 2 from the start remains; 12 is within it
    // and is taken.
    dialog.depthReadout.setText ("60", juce::sendNotificationSync);
    EXPECT_EQ (dialog.depthSlider.getValue (), 2.0);
    EXPECT_EQ (dialog.depthReadout.getText (), "2.0");
    dialog.depthReadout.setText ("12", juce::sendNotificationSync);
    EXPECT_EQ (dialog.depthSlider.getValue (), 12.0);
    EXPECT_EQ (dialog.depthReadout.getText (), "12.0");
}

// Checks the rate text for given speed-curve values, the engine cap's warning, and the cycle
// tooltip, which depends on the speed curve and its anchor.
TEST_F (LfoWindow, ReadoutsSayRatesAndTheEffectOfTheSpeedCurve)
{
    dialog.cyclesSlider.setValue (4.0, juce::sendNotificationSync);
    dialog.noteBeats = 4.0;
    // The argument is the speed curve's value at some place: 0 stands still and 1 runs at the full
    // rate.
    dialog.updateRateReadout (0.0);
    EXPECT_EQ (dialog.rateReadout.getText (), "0 Hz");
    dialog.updateRateReadout (1.0);
    // Four cycles over four beats make one per beat, and with the window's own tempo the four
    // beats last two seconds, so the rate is 4 / 2 = 2 Hz.
    EXPECT_EQ (dialog.rateReadout.getText (), "2.00 Hz  (1.00 cy/beat)");
    // The rate of 2 Hz is above 1.5, so the warning is added; the cap itself is shown without its
    // decimals, as 1.
    dialog.engineRateCapHz = 1.5;
    dialog.updateRateReadout (1.0);
    EXPECT_EQ (dialog.rateReadout.getText (), "2.00 Hz  (1.00 cy/beat)  |  over ~1 Hz engine cap");
    // Zero means that there is no cap; without that meaning a rate of 2 Hz would count as over it.
    dialog.engineRateCapHz = 0.0;
    // Taken literally, this span would squeeze four cycles into 0.0005 of two seconds, a rate of
    // 4000 Hz. The readout must show the rate over the whole note instead.
    dialog.spanEnd = 0.0005; // shorter than 0.001: the whole note
    dialog.updateRateReadout (1.0);
    EXPECT_EQ (dialog.rateReadout.getText (), "2.00 Hz  (1.00 cy/beat)");
    dialog.spanEnd = 1.0;

    dialog.updateCycleLabels ();
    EXPECT_EQ (dialog.cyclesReadout.getTooltip (), "Type a number of cycles, or a rate like 5hz.");
    // A curve at half speed throughout leaves 4 x 0.5 = 2 cycles to be heard. Setting the points
    // is enough to refresh the tooltip; no label update is called here.
    dialog.speedCanvas.setPoints ({point (0, 0.5), point (1, 0.5)});
    EXPECT_EQ (dialog.cyclesReadout.getTooltip (),
               "About 2.0 cycles after the SPEED curve. Type a number or e.g. 5hz.");
    // Anchor 2 is BOTH, which keeps the number of cycles whatever the curve, so the tooltip has no
    // second figure to tell.
    dialog.speedAnchor = 2;
    dialog.updateCycleLabels ();
    EXPECT_EQ (dialog.cyclesReadout.getTooltip (), "Type a number of cycles, or a rate like 5hz.");

    dialog.depthSlider.setValue (0.0, juce::sendNotificationSync);
    // Read after the depth change, which may send a preview of its own, so that the label update
    // alone is counted.
    const int before = previews;
    dialog.updateCycleLabels ();
    EXPECT_EQ (previews, before + 1) << "zero depth still previews";
}

// Checks the limit between previewing at once and waiting. Above it, changes made in quick
// succession end in a single preview.
TEST_F (LfoWindow, LargeCycleCountsPreviewAfterAPause)
{
    // Lets the window's opening preview arrive first; otherwise it would land in the middle of the
    // counting below.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    int before = previews;
    dialog.cyclesSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (previews, before + 1) << "below 150 every step previews";
    before = previews;
    // Two changes without the message loop between them: neither may preview at once, and the
    // second must replace the first's wait instead of adding to it.
    dialog.cyclesSlider.setValue (200.0, juce::sendNotificationSync);
    dialog.cyclesSlider.setValue (220.0, juce::sendNotificationSync);
    EXPECT_EQ (previews, before) << "above 150 the preview waits";
    // 400 ms leaves ample room after the wait of 150 ms, so a second, unwanted preview would also
    // have arrived by now.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (400);
    EXPECT_EQ (previews, before + 1) << "one preview 150 ms after the last change";
}

// Calls the buttons' click handlers directly. A quick shape stays marked as selected just as long
// as the curve is the one it put there; an edit such as a flip clears the mark.
TEST_F (LfoWindow, ShapeButtonsFlipNudgeAndEnvelopes)
{
    dialog.quickShapeButton (2).onClick ();
    EXPECT_EQ (dialog.selectedQuickShape, 2);
    EXPECT_TRUE (dialog.quickShapeButton (2).selected);
    EXPECT_FALSE (dialog.quickShapeButton (0).selected);
    EXPECT_EQ (dialog.shapeCanvas.points.size (), sawShapePoints ().size ());

    dialog.quickShapeButton (0).onClick ();
    // A second canvas works out the expected curve: it takes the same sine and shifts it by the
    // step that Shift stands for. The window's nudge must then give the same values.
    WaveformCanvas reference;
    reference.points = dialog.shapeCanvas.points;
    reference.shiftPhase (1.0 / 64.0);
    dialog.nudge (1, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
    // The sizes must agree before the loop, which indexes both curves by the reference's length.
    ASSERT_EQ (dialog.shapeCanvas.points.size (), reference.points.size ());
    for (size_t i = 0; i < reference.points.size (); ++i)
        EXPECT_NEAR (dialog.shapeCanvas.points[i].v, reference.points[i].v, 1e-12) << "Shift wins: 1/64";
    dialog.iconButtons[4].onClick (); // flip
    // -1 stands for no quick shape at all, so none of the eight buttons may remain lit.
    EXPECT_EQ (dialog.selectedQuickShape, -1);
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE (dialog.quickShapeButton (k).selected);

    dialog.iconButtons[12].onClick (); // the flat envelope on the SHAPE tab
    ASSERT_EQ (dialog.shapeCanvas.points.size (), 2u);
    EXPECT_EQ (dialog.shapeCanvas.points[0].v, 1.0);
    EXPECT_EQ (dialog.shapeCanvas.points[1].v, 1.0);
}

// Loads a record with some curves left out and checks which parts are replaced, which fall back to
// a default and which stay as they were.
TEST_F (LfoWindow, LoadingARecordFillsTheWindowWithoutPreviewsOnTheWay)
{
    // Done before loading, so that the anchor of 2 in the record has to be turned down.
    dialog.disableSpeedAnchor ();
    PitchLfo lfo;
    lfo.t0 = 0.25, lfo.t1 = 0.75, lfo.cy = 6.0, lfo.dp = 3.0, lfo.sa = 2, lfo.tied = false, lfo.perp = true;
    // The depth curve is the one curve given here. The missing shape and rate curve are what the
    // checks on the sine and on the untouched speed canvas rest on.
    lfo.DP = {point (0, 0.2), point (1, 0.8)};
    // Taken after the anchor was disabled, so a preview caused by that does not count. The load
    // moves several controls, and each could preview by itself if it were not held back.
    const int before = previews;
    dialog.loadFromLfo (lfo);
    EXPECT_EQ (previews, before + 1) << "one preview at the end";
    EXPECT_EQ (dialog.speedAnchor, 0) << "the anchor is disabled: START";
    EXPECT_EQ (dialog.shapeCanvas.points.size (), sineShapePoints ().size ()) << "no shape: the sine";
    EXPECT_EQ (dialog.depthCanvas.points[0].v, 0.2);
    EXPECT_EQ (dialog.speedCanvas.points[0].v, 1.0) << "no rate curve: the canvas stays";
    EXPECT_EQ (dialog.cyclesReadout.getText (), "6.0");
    // Two rows per semitone at a depth of 3, just as when the slider is moved.
    EXPECT_EQ (dialog.shapeCanvas.gridRows, 6);
    EXPECT_FALSE (dialog.shapeCanvas.tiedEndpoints);
    EXPECT_TRUE (dialog.perpMode);
    EXPECT_EQ (dialog.spanStart, 0.25);
}

// Saves a preset, checks the file's name, line ends and key order, and loads it back. After that
// come files with missing, oversized, mistyped or broken content, which must leave the window
// within its ranges.
TEST_F (LfoWindow, PresetsSaveInOrderAndLoadBackWithinTheSliders)
{
    dialog.cyclesSlider.setValue (6.5, juce::sendNotificationSync);
    dialog.depthSlider.setValue (3.0, juce::sendNotificationSync);
    dialog.perpMode = true;
    dialog.speedAnchor = 1;
    dialog.noteBeats = 2.0;
    // The given extension is replaced: wobble.txt is written as wobble.qvlfop.
    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("wobble.txt")).wasOk ());
    const auto file = dialog.presetFolder.getChildFile ("wobble.qvlfop");
    ASSERT_TRUE (file.existsAsFile ());
    const auto text = file.loadFileAsString ();
    // The two checks work together: the first finds CRLF at all, the second removes each pair and
    // makes sure that no lone line feed is left.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CRLF";
    // Needs the jq tool on the path. An outside reader that keeps the order of the keys shows how
    // they stand in the file itself, which a lookup by name would not.
    juce::ChildProcess jq;
    ASSERT_TRUE (jq.start (juce::StringArray{"jq", "-c", "keys_unsorted", file.getFullPathName ()}));
    EXPECT_EQ (
        jq.readAllProcessOutput ().trim (),
        R"(["version","cycles","depth","noteBeats","tiedEndpoints","perpMode","speedAnchor","shape","depthEnv","speedEnv"])");
    const int id = idOf ("wobble");
    // Chooser ids of presets read from files start at 100 or above.
    EXPECT_GE (id, 100);

    // Everything is moved away from the saved values, so that a part the load skips shows up
    // below.
    dialog.cyclesSlider.setValue (1.0, juce::sendNotificationSync);
    dialog.perpMode = false;
    dialog.speedAnchor = 0;
    dialog.noteBeats = 8.0;
    dialog.applyQuickPreset (id);
    EXPECT_EQ (dialog.cyclesSlider.getValue (), 6.5);
    EXPECT_EQ (dialog.depthSlider.getValue (), 3.0);
    EXPECT_TRUE (dialog.perpMode);
    EXPECT_EQ (dialog.speedAnchor, 1);
    EXPECT_EQ (dialog.noteBeats, 8.0) << "not part of a load";

    // Cycles are clamped to 0.1..1000 and the anchor to 0..2. Text yields its leading number, so "
    // 6.5 cycles" is 6.5 and "1.9" becomes anchor 1. A word yields 0, which the clamp lifts to 0.1
    // cycles. The huge anchor must be limited before it becomes an integer, since 1e300 fits in
    // none.
    const struct
    {
        const char* json;
        double cycles;
        int anchor;
    } hostile[] = {
        {R"({"cycles": 5000, "speedAnchor": 7})", 1000.0, 2},
        {R"({"cycles": 1e300, "speedAnchor": -3})", 1000.0, 0},
        {R"({"cycles": -1e300, "speedAnchor": 1e300})", 0.1, 2},
        // Numbers written as text, by another tool say, read as a var converts them.
        {R"({"cycles": "6", "speedAnchor": "2"})", 6.0, 2},
        {R"({"cycles": " 6.5 cycles", "speedAnchor": "1.9"})", 6.5, 1},
        {R"({"cycles": "many", "speedAnchor": true})", 0.1, 1},
    };
    for (const auto& c : hostile)
    {
        // Overwrites the same file on each round. The id is looked up afresh because the list was
        // built again.
        presetFile ("hostile", c.json);
        dialog.applyQuickPreset (idOf ("hostile"));
        EXPECT_EQ (dialog.cyclesSlider.getValue (), c.cycles) << c.json;
        EXPECT_EQ (dialog.speedAnchor, c.anchor) << c.json;
    }

    presetFile ("texty", R"({"depth": "3.5"})");
    dialog.applyQuickPreset (idOf ("texty"));
    EXPECT_EQ (dialog.depthSlider.getValue (), 3.5);

    // Set away from flat beforehand, so that the flat envelope expected below can have come only
    // from the load.
    dialog.depthCanvas.setPoints ({point (0, 0.3), point (1, 0.3)});
    const auto shapeBefore = dialog.shapeCanvas.points;
    // Three kinds of missing curve: an empty shape, an envelope whose one point is infinite, as
    // 1e999 overflows, and a point whose text time and absent value both read as 0, which gives
    // (0, 0).
    presetFile ("bare", R"({"shape": [], "depthEnv": [{"t": 0, "v": 1e999}], "speedEnv": [{"t": "x"}]})");
    dialog.applyQuickPreset (idOf ("bare"));
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, shapeBefore)) << "an empty shape keeps the shape";
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, unityShapePoints ()))
        << "an envelope of no usable point is flat";
    EXPECT_TRUE (curvePointsEqual (dialog.speedCanvas.points, {point (0, 0)})) << "one point read is kept";

    // The same rule as for records: once the anchor is disabled, a preset's anchor is ignored and
    // START remains.
    dialog.disableSpeedAnchor ();
    presetFile ("anchored", R"({"speedAnchor": 2})");
    dialog.applyQuickPreset (idOf ("anchored"));
    EXPECT_EQ (dialog.speedAnchor, 0);

    // A file that is not JSON must change nothing, so the slider is read before the attempt and
    // compared after it.
    presetFile ("broken", "{ not json");
    const double cycles = dialog.cyclesSlider.getValue ();
    dialog.applyQuickPreset (idOf ("broken"));
    EXPECT_EQ (dialog.cyclesSlider.getValue (), cycles);

    // A file named by the extension alone has an empty base name. It is still listed, but choosing
    // it must load nothing, so the 9 cycles inside do not arrive.
    dialog.presetFolder.getChildFile (".qvlfop").replaceWithText (R"({"cycles": 9})");
    dialog.refreshPresetList ();
    ASSERT_GT (idOf (".qvlfop"), 0) << "the whole name is listed";
    dialog.applyQuickPreset (idOf (".qvlfop"));
    EXPECT_EQ (dialog.cyclesSlider.getValue (), cycles) << "it names no file of its own";
}

// A save that cannot be written shows nothing and still lists the folder again.
TEST_F (LfoWindow, AFailedSaveShowsNothingAndStillListsThePresetsAgain)
{
    // Comes first, because a message box shown by the failed save would be a real window on the
    // test display.
    test::makeXErrorsLenient ();
    // Written behind the chooser's back: only a new listing shows it.
    ASSERT_TRUE (dialog.presetFolder.getChildFile ("kept.qvlfop").replaceWithText (R"({"cycles": 5})"));
    ASSERT_EQ (idOf ("kept"), 0);
    // A plain file where a folder should be: no write can succeed there, whoever runs the test.
    const auto notAFolder = dialog.presetFolder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    ASSERT_TRUE (dialog.savePresetTo (notAFolder.getChildFile ("blocked")).failed ());
    // A message box could be opened later from the message loop, so the loop gets time before the
    // desktop is searched.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    int alerts = 0;
    // Counts down because dismissing an alert can take it off the desktop and shift the entries
    // behind it. A found alert is closed, so a failure here does not leave a modal window for the
    // tests that follow.
    for (int i = juce::Desktop::getInstance ().getNumComponents (); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance ().getComponent (i)))
        {
            ++alerts;
            alert->exitModalState (0);
        }
    EXPECT_EQ (alerts, 0) << "a message box showed";
    EXPECT_EQ (juce::ModalComponentManager::getInstance ()->getNumModalComponents (), 0);
    // The file was absent from the chooser before the save, so finding it now proves that the
    // failed save listed the folder again.
    EXPECT_GT (idOf ("kept"), 0);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
}

// History is recorded by comparing states, one call after each change. The test walks undo and
// redo, a change made under a held button, the limit on steps, and a setting kept outside the
// window.
TEST_F (LfoWindow, HistoryRecordsOneStepPerChangeAndKeepsTwoHundred)
{
    // The first call merely notes the starting state, to which later changes are compared, so it
    // makes no undo step.
    dialog.recordHistory ();
    EXPECT_FALSE (dialog.stepHistory (false)) << "nothing to undo";

    for (const double cycles : {5.0, 6.0, 7.0})
    {
        dialog.cyclesSlider.setValue (cycles, juce::sendNotificationSync);
        dialog.recordHistory ();
    }
    // Undo goes back through the recorded states and ends at 4, the value before the first change.
    // Redo then climbs through the same three steps to 7.
    for (const double expected : {6.0, 5.0, 4.0})
    {
        EXPECT_TRUE (dialog.stepHistory (false));
        EXPECT_EQ (dialog.cyclesSlider.getValue (), expected);
    }
    for (const double expected : {5.0, 6.0, 7.0})
    {
        EXPECT_TRUE (dialog.stepHistory (true));
        EXPECT_EQ (dialog.cyclesSlider.getValue (), expected);
    }
    // Going back one step leaves something to redo; without it the check for an empty redo stack
    // would prove nothing.
    dialog.stepHistory (false);
    dialog.depthSlider.setValue (9.0, juce::sendNotificationSync);
    dialog.recordHistory ();
    EXPECT_TRUE (dialog.redoStack.empty ()) << "a new change clears redo";

    bool held = true;
    // The flag stands for a held mouse button. Both changes made while it is true are passed over,
    // and the first call after the release records them together.
    dialog.anyMouseButtonDown = [&held] { return held; };
    dialog.cyclesSlider.setValue (50.0, juce::sendNotificationSync);
    dialog.cyclesSlider.setValue (60.0, juce::sendNotificationSync);
    dialog.recordHistory ();
    held = false;
    // Read after the call under the held button, so the difference of one belongs to the call
    // after the release.
    const auto steps = dialog.undoStack.size ();
    dialog.recordHistory ();
    EXPECT_EQ (dialog.undoStack.size (), steps + 1) << "a drag is one step";

    // 250 distinct values, 100 to 349, are all within the slider's range, so each makes a step and
    // the total passes the limit of 200.
    for (int i = 0; i < 250; ++i)
    {
        dialog.cyclesSlider.setValue (100.0 + i, juce::sendNotificationSync);
        dialog.recordHistory ();
    }
    EXPECT_EQ (dialog.undoStack.size (), 200u);

    dialog.multiNote = true;
    // The SAME CYCLES switches belong to the state with several notes, so the layout must run
    // before their rectangles can be clicked.
    dialog.resized ();
    AppSettings::instance ().lfoMatchSpeed = false;
    // Notes the state with the setting off. Without this call the undo below would have no such
    // state to return to.
    dialog.recordHistory ();
    press (dialog.sameModeRects[1].getCentre ());
    EXPECT_TRUE (AppSettings::instance ().lfoMatchSpeed);
    EXPECT_TRUE (dialog.cyclesPerBeatLabel.isVisible ());
    EXPECT_TRUE (dialog.cyclesPerBeatLabel.getText ().endsWith (" / beat"));
    dialog.recordHistory ();
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_FALSE (AppSettings::instance ().lfoMatchSpeed) << "undo puts the switch back";
    EXPECT_FALSE (dialog.cyclesPerBeatLabel.isVisible ());
}

// Places the dialog inside a plain parent, so that a drag has something to move in without a
// window on the desktop. Then it checks the title text and the speed anchor's switches.
TEST_F (LfoWindow, TheTitleAreaMovesTheWindowAndTheSwitchesAnswer)
{
    juce::Component parent;
    parent.setSize (1000, 800);
    parent.addAndMakeVisible (dialog);
    dialog.setTopLeftPosition (100, 100);
    // The title band covers the rows above 38: a press at 38 starts no drag, one at 37 does.
    dialog.mouseDown (test::pressAt (dialog, {200, 38}));
    EXPECT_FALSE (dialog.isDraggingWindow ());
    dialog.mouseDown (test::pressAt (dialog, {200, 37}));
    EXPECT_TRUE (dialog.isDraggingWindow ());
    dialog.mouseUp (test::pressAt (dialog, {200, 37}));
    EXPECT_FALSE (dialog.isDraggingWindow ());

    dialog.noteCount = 12;
    EXPECT_EQ (dialog.titleText (), "LFO Generator - 12 notes");

    dialog.setTab (2);
    press (dialog.anchorRects[1].getCentre ());
    EXPECT_EQ (dialog.speedAnchor, 1);
    EXPECT_TRUE (dialog.rateReadout.isVisible ());
    // Disabling puts the anchor back to 0, and a click where a switch stood must not change it any
    // more.
    dialog.disableSpeedAnchor ();
    press (dialog.anchorRects[2].getCentre ());
    EXPECT_EQ (dialog.speedAnchor, 0) << "gone after it was disabled";
    test::paintWindow (dialog, "lfo-window-speed-100.png");
    // The dialog belongs to the fixture and outlives this local parent, so it is detached first.
    parent.removeChildComponent (&dialog);
}

// Finds a card by its preset's name and gives null if there is none. The pointer leads into the
// dialog's own list, so it must not be kept once the cards are built again.
const LFODialog::PresetCard* cardNamed (const LFODialog& d, const juce::String& name)
{
    for (const auto& card : d.presetCards)
        if (card.name == name)
            return &card;
    return nullptr;
}

// Compares red, green and blue one by one and leaves alpha out. The tolerance lets pixels blended
// at the edge of a line or letter still count as that colour.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

// Opening the gallery reads each preset file into a card with a name, a summary line and a small
// wave. Damaged files still get a card, and files of another type do not.
TEST_F (LfoWindow, ThePresetsButtonOpensAGalleryOfCardsReadFromTheFolder)
{
    presetFile ("plain", R"({"cycles": 2})");
    presetFile ("beats", R"({"cycles": 3.26, "depth": 0.5, "noteBeats": 4})");
    presetFile ("huge", R"({"cycles": 1e300, "depth": -7, "noteBeats": 1e999})");
    presetFile ("broken", "not json");
    dialog.presetFolder.getChildFile ("other.txt").replaceWithText ("{}");

    EXPECT_EQ (dialog.presetButtonRect, dialog.presetChooser.getBounds ());
    EXPECT_FALSE (dialog.presetChooser.isVisible ()) << "the button stands in the chooser's place";
    // Scrolled on purpose beforehand, so that the zero below shows that opening resets it.
    dialog.presetScroll = 40;
    press (dialog.presetButtonRect.getCentre ());
    ASSERT_TRUE (dialog.presetPanelOpen);
    EXPECT_EQ (dialog.presetScroll, 0);
    ASSERT_EQ (dialog.presetCards.size (), 4u);
    for (const auto& card : dialog.presetCards)
    {
        EXPECT_EQ (card.id, idOf (card.name)) << "a card's id is the chooser's";
        // 97 samples cover the note from 0 to 96, so index 24 is a quarter of the way, 48 the
        // middle and 96 the end.
        EXPECT_EQ (card.thumbnail.size (), 97u);
    }

    // Figures are limited as in a load and shown with one decimal: 3.26 becomes 3.3, 1e300 cycles
    // become 1000 and a depth of -7 becomes 0. The beats appear when the file gives a finite
    // number for them. An unreadable file shows 4 cycles and a depth of 2.
    const struct
    {
        const char* name;
        const char* summary;
    } cases[] = {{"plain", "2.0 cyc | 2.0 st"},
                 {"beats", "3.3 cyc | 0.5 st  |  4.0 beats"},
                 {"huge", "1000.0 cyc | 0.0 st"},
                 {"broken", "4.0 cyc | 2.0 st"}};
    for (const auto& c : cases)
    {
        const auto* card = cardNamed (dialog, c.name);
        ASSERT_NE (card, nullptr) << c.name;
        EXPECT_EQ (card->summary, juce::String (c.summary)) << c.name;
    }

    press (dialog.presetButtonRect.getCentre ());
    EXPECT_FALSE (dialog.presetPanelOpen) << "the button toggles";
}

// Checks single samples of the cards' waves at places where crests and troughs must fall, for two
// speed anchors, a reduced depth and values out of range.
TEST_F (LfoWindow, GalleryThumbnailsFollowTheSpeedCurveAndItsAnchor)
{
    // A half-speed curve: START keeps the cycles as base (one cycle drawn), BOTH draws all of them.
    const juce::String halfSpeed = R"("speedEnv": [{"t": 0, "v": 0.5}, {"t": 1, "v": 0.5}])";
    // The two files differ in the anchor alone: with START 2 x 0.5 = 1 cycle is drawn, with BOTH
    // the full 2.
    presetFile ("start", "{\"cycles\": 2, " + halfSpeed + "}");
    presetFile ("both", "{\"cycles\": 2, \"speedAnchor\": 2, " + halfSpeed + "}");
    presetFile ("shallow", R"({"cycles": 2, "depthEnv": [{"t": 0, "v": 0.25}, {"t": 1, "v": 0.25}]})");
    // The infinite first point is dropped, and the two values of 5 are then limited to the
    // canvas's top, 1.
    presetFile ("spiky", R"({"cycles": 1, "shape": [{"t": 0, "v": 1e999}, {"t": 0, "v": 5}, {"t": 1, "v": 5}]})");
    press (dialog.presetButtonRect.getCentre ());
    ASSERT_TRUE (dialog.presetPanelOpen);

    // These refer into the cards themselves, which stay valid here because the gallery is left
    // open and not filled again.
    const auto& start = cardNamed (dialog, "start")->thumbnail;
    const auto& both = cardNamed (dialog, "both")->thumbnail;
    const auto& shallow = cardNamed (dialog, "shallow")->thumbnail;
    const auto& spiky = cardNamed (dialog, "spiky")->thumbnail;
    // Sample 24 of 96 is a quarter through the single cycle, at the sine's crest; sample 72, three
    // quarters through, is its trough.
    EXPECT_GT (start[24], 0.95f) << "one cycle: the crest a quarter in";
    EXPECT_LT (start[72], -0.95f);
    // With two cycles the crests fall at 1/8 and 5/8 of the width, which are samples 12 and 60.
    EXPECT_GT (both[12], 0.95f) << "two cycles: the crest an eighth in";
    EXPECT_GT (both[60], 0.95f);
    EXPECT_NEAR (shallow[12], 0.25f, 0.02f) << "shape times the depth envelope";
    for (const float v : spiky)
        EXPECT_FLOAT_EQ (v, 1.0f) << "values clamped to the canvas range";
}

// Separates three kinds of click while the gallery is open: on a card, on the panel between cards,
// and outside the panel.
TEST_F (LfoWindow, PickingACardLoadsItAndClicksElsewhereCloseTheGallery)
{
    presetFile ("a", R"({"cycles": 7})");
    press (dialog.presetButtonRect.getCentre ());
    ASSERT_EQ (dialog.presetCards.size (), 1u);
    const auto card = dialog.presetCardRect (0);
    // The panel's corner is at (10, 74), so the first card stands 8 pixels inside it on both axes.
    EXPECT_EQ (card, juce::Rectangle<int> (18, 82, 142, 56));

    int changes = 0;
    // Takes the place of the chooser's change handler to count calls. Picking a card must load the
    // preset directly and mark the entry silently; a notification as well could load it twice.
    dialog.presetChooser.onChange = [&changes] { ++changes; };
    // There is just one card, but the rectangle for the next place can still be worked out. A
    // click there, or two pixels past the card's right or lower edge, must hit nothing.
    press (dialog.presetCardRect (1).getCentre ());
    press ({card.getRight () + 2, card.getCentreY ()});
    press ({card.getCentreX (), card.getBottom () + 2});
    EXPECT_TRUE (dialog.presetPanelOpen) << "inside the panel but on no card";
    EXPECT_DOUBLE_EQ (dialog.cyclesSlider.getValue (), 4.0);

    press (card.getCentre ());
    EXPECT_FALSE (dialog.presetPanelOpen);
    EXPECT_DOUBLE_EQ (dialog.cyclesSlider.getValue (), 7.0);
    EXPECT_EQ (dialog.presetChooser.getSelectedId (), idOf ("a"));
    EXPECT_EQ (changes, 0) << "selected without notification";

    press (dialog.presetButtonRect.getCentre ());
    const int tab = dialog.activeTab;
    // This point belongs to a tab when the gallery is closed. The open panel has to take the
    // click, so the active tab must not change.
    press (dialog.tabRects[2].getCentre ());
    EXPECT_TRUE (dialog.presetPanelOpen) << "the tab row lies under the panel";
    EXPECT_EQ (dialog.activeTab, tab);
    press ({240, dialog.separatorY + 20});
    EXPECT_FALSE (dialog.presetPanelOpen) << "a click outside closes it";
    EXPECT_EQ (dialog.activeTab, tab);
}

// Wheel movement is limited to what the rows need, and is ignored when the gallery is closed or
// the pointer is elsewhere.
TEST_F (LfoWindow, TheWheelScrollsTheGalleryWithinItsRows)
{
    // Ten cards at three to a row fill four rows, the last with a single card.
    for (int i = 0; i < 10; ++i)
        presetFile ("p" + juce::String (i), "{}");
    juce::MouseWheelDetails wheel{};
    const auto wheelAt = [&] (juce::Point<int> at, float deltaY)
    {
        wheel.deltaY = deltaY;
        dialog.mouseWheelMove (test::pressAt (dialog, at), wheel);
    };
    const auto inside = dialog.presetPanelRect ().getCentre ();
    // A full turn while the gallery is closed must leave no offset behind for the next opening.
    wheelAt (inside, -1.0f);
    EXPECT_EQ (dialog.presetScroll, 0) << "closed: no scrolling";

    press (dialog.presetButtonRect.getCentre ());
    ASSERT_EQ (dialog.presetPanelRect (), juce::Rectangle<int> (10, 74, 460, 222));
    // four rows of 60 px in a 222 px panel: 240 - 222 + 12
    const struct
    {
        float delta;
        int scroll;
    } steps[] = {{-0.1f, 12}, {-1.0f, 30}, {0.05f, 24}, {1.0f, 0}};
    for (const auto& step : steps)
    {
        wheelAt (inside, step.delta);
        EXPECT_EQ (dialog.presetScroll, step.scroll) << step.delta;
    }
    // The panel ends at 74 + 222 = 296, so y = 400 lies well below it.
    wheelAt ({240, 400}, -1.0f);
    EXPECT_EQ (dialog.presetScroll, 0) << "only over the panel";

    wheelAt (inside, -1.0f);
    // Row 1 now starts 30 px higher: a click at its old top lands in row 1's card 3 still.
    press ({dialog.presetCardRect (3).getX () + 4, dialog.presetCardRect (3).getY () + 2});
    EXPECT_FALSE (dialog.presetPanelOpen);
    EXPECT_EQ (dialog.presetChooser.getSelectedId (), dialog.presetCards[3].id);
}

// Looks at pixels to tell what is painted: the accent on the button and the selected card, the
// text of an empty gallery, and waves drawn over the canvas.
TEST_F (LfoWindow, TheGalleryPaintsCardsTheEmptyTextAndHidesTheSwitches)
{
    const auto accent = Theme::get ().accent ();
    // Calls the dialog's paint alone, so its child components are not in the picture. This shows
    // what the window itself draws, where the other images include the children as well.
    const auto own = [this]
    {
        juce::Image image (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
        juce::Graphics g (image);
        dialog.paint (g);
        return image;
    };

    // The window's own Presets button: its chevron in the accent.
    const auto b = dialog.presetButtonRect;
    EXPECT_TRUE (nearColour (own ().getPixelAt (b.getRight () - 12, b.getCentreY () + 1), accent, 60));

    dialog.multiNote = true;
    dialog.resized ();
    // A point left of the first switch's centre. Its colour is kept now, with the gallery closed,
    // for comparison with the open one.
    const auto same = dialog.sameModeRects[0].getCentre ().translated (-20, 0);
    const auto switchClosed = own ().getPixelAt (same.x, same.y);

    press (b.getCentre ());
    const auto empty = test::paintWindow (dialog, "lfo-window-gallery-empty-100.png");
    // Walks along one line of pixels through the panel's middle and counts those near the text's
    // grey. Letters are thin and blended at the edges, so the check asks for more than ten and not
    // for an exact number.
    int textPixels = 0;
    for (int x = 20; x < 460; ++x)
        textPixels +=
            nearColour (empty.getPixelAt (x, dialog.presetPanelRect ().getCentreY ()), juce::Colour (0xFF7A8699), 40)
                ? 1
                : 0;
    EXPECT_GT (textPixels, 10) << "the empty text";
    EXPECT_NE (own ().getPixelAt (same.x, same.y), switchClosed) << "no SAME CYCLES while open";

    // Closes the gallery before the files are written, so that the next press opens it and reads
    // them.
    press (b.getCentre ());
    presetFile ("first", R"({"cycles": 1})");
    presetFile ("second", R"({"cycles": 3})");
    // Selects the entry without loading it: the outline must follow the chooser's selection and
    // not the window's values.
    dialog.presetChooser.setSelectedId (idOf ("second"), juce::dontSendNotification);
    press (b.getCentre ());
    const auto image = test::paintWindow (dialog, "lfo-window-gallery-100.png");
    const auto* second = cardNamed (dialog, "second");
    // Works with either order of the two cards: the index is found from the card's place in the
    // list, and the other card is 1 minus it.
    size_t index = second == &dialog.presetCards[0] ? 0 : 1;
    const auto selected = dialog.presetCardRect ((int) index), other = dialog.presetCardRect ((int) (1 - index));
    EXPECT_TRUE (nearColour (image.getPixelAt (selected.getCentreX (), selected.getY ()), accent, 50))
        << "the selected card is outlined in the accent";
    EXPECT_FALSE (nearColour (image.getPixelAt (other.getCentreX (), other.getY ()), accent, 50));
    // Counts accent pixels inside the card that is not selected, so its outline cannot add any.
    // The margins keep the count off the card's edges; the rows run from y = 86 to just above the
    // canvas at 102.
    int wavePixels = 0;
    for (int y = other.getY () + 4; y < dialog.shapeCanvas.getY (); ++y)
        for (int x = other.getX () + 6; x < other.getRight () - 6; ++x)
            wavePixels += nearColour (image.getPixelAt (x, y), accent, 60) ? 1 : 0;
    EXPECT_GT (wavePixels, 20) << "the thumbnail above the canvas's top edge";
    // The same count for the part of the card below the canvas's top edge, down to the card's end
    // at 138. The canvas is a child component and would cover this part if the panel were painted
    // beneath it.
    int canvasWave = 0;
    for (int y = dialog.shapeCanvas.getY () + 2; y < other.getBottom (); ++y)
        for (int x = other.getX () + 6; x < other.getRight () - 6; ++x)
            canvasWave += nearColour (image.getPixelAt (x, y), accent, 60) ? 1 : 0;
    EXPECT_GT (canvasWave, 5) << "the card is seen over the shape canvas too";
}

// Exports are named after the active tab and a running number, and a depth curve is marked as
// using the 0..1 scale.
TEST_F (LfoWindow, SavedShapesAreNumberedListedAndConverted)
{
    // Numbers are padded to two digits and simply grow longer from 100 on.
    const struct
    {
        const char* word;
        int n;
        const char* name;
    } names[] = {{"Shape", 1, "Shape 01.qshape"}, {"Depth", 12, "Depth 12.qshape"}, {"Speed", 100, "Speed 100.qshape"}};
    for (const auto& c : names)
        EXPECT_EQ (savedShapeFileName (c.word, c.n), c.name);

    dialog.setTab (1);
    for (int i = 0; i < 3; ++i)
        dialog.exportActiveShape ();
    for (const char* name : {"Depth 01.qshape", "Depth 02.qshape", "Depth 03.qshape"})
    {
        juce::var root;
        ASSERT_TRUE (readJsonFile (dialog.shapeFolder.getChildFile (name), root).wasOk ()) << name;
        EXPECT_TRUE ((bool) root["range01"]) << name;
    }
    dialog.setTab (0);
    dialog.exportActiveShape ();
    dialog.exportActiveShape ();
    // Frees the number 2 again; the next export must take it and leave Shape 01 alone.
    dialog.shapeFolder.getChildFile ("Shape 02.qshape").deleteFile ();
    EXPECT_EQ (dialog.exportActiveShape ().getFileName (), "Shape 02.qshape");
}

// Follows saved shapes from the folder through the list and the menu onto a tab. Curves are
// converted when the scale they were saved in differs from that of the tab.
TEST_F (LfoWindow, TheSavedMenuListsUsableShapesAndAppliesThemOnAnyTab)
{
    const auto shapes = dialog.shapeFolder;
    shapes.createDirectory ();
    EXPECT_TRUE (listSavedShapes (shapes).empty ());
    {
        std::vector<juce::String> items;
        // The menu is built but not shown, so its entries can be read without a window.
        const auto menu = buildSavedShapesMenu ({}, std::make_shared<bool> (false));
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            items.push_back (it.getItem ().isSeparator ? "-" : it.getItem ().text);
        EXPECT_EQ (juce::StringArray (items.data (), (int) items.size ()).joinIntoString ("|"),
                   "No saved shapes yet|-|Import shape from file...|Export current shape...");
    }

    writeSavedShape (shapes.getChildFile ("b.qshape"), {point (0, 0), point (1, 1)}, true);
    writeSavedShape (shapes.getChildFile ("A.qshape"), {point (0, -1), point (1, 1)}, false);
    shapes.getChildFile ("c.qshape").replaceWithText (R"({"points": [{"t": 0, "v": 0.5}, {"t": 1, "v": 0.5}]})");
    // Left out of the list together with the next two: a single point, no points at all and a file
    // that is not JSON. Four usable shapes remain.
    shapes.getChildFile ("one.qshape").replaceWithText (R"({"points": [{"t": 0, "v": 0.5}]})");
    shapes.getChildFile ("none.qshape").replaceWithText (R"({"range01": true})");
    shapes.getChildFile ("text.qshape").replaceWithText ("not json");
    shapes.getChildFile ("d.qshape").replaceWithText (R"({"points": [{"t": 0.6, "v": 2}, {"t": 0.2, "v": -0.4}]})");
    const auto entries = listSavedShapes (shapes);
    ASSERT_EQ (entries.size (), 4u);
    // Sorted without regard to case, although the file b was written before A.
    EXPECT_EQ (entries[0].name, "A");
    EXPECT_EQ (entries[1].name, "b");
    EXPECT_EQ (entries[2].name, "c");
    EXPECT_FALSE (entries[2].range01) << "no range01: the -1..1 scale";
    EXPECT_TRUE (curvePointsEqual (entries[3].points, {point (0.6, 2.0), point (0.2, -0.4)}))
        << "listed as saved: not sorted, not clamped";

    // A copy with a handle height added, to show that heights are converted in another way than
    // values.
    auto depthShape = entries[1];
    depthShape.points[0].hoy = 0.25;
    dialog.setTab (0);
    // Menu results count from 1, so 2 picks the second shape. Values go from v to 2v - 1, which
    // takes 0 to -1 and 1 to 1.
    dialog.onShapesMenuResult (2, {entries[0], depthShape}, false);
    EXPECT_EQ (dialog.shapeCanvas.points[0].v, -1.0) << "0..1 onto the SHAPE tab: 0 is -1";
    EXPECT_EQ (dialog.shapeCanvas.points[1].v, 1.0);
    // A handle height is a distance and not a position, so it is doubled without the shift: 0.25
    // becomes 0.5.
    EXPECT_EQ (dialog.shapeCanvas.points[0].hoy, 0.5) << "handle heights double";
    EXPECT_EQ (dialog.selectedQuickShape, -1);
    dialog.setTab (2);
    dialog.onShapesMenuResult (2, {entries[0], depthShape}, false);
    EXPECT_EQ (dialog.speedCanvas.points[0].v, 0.0) << "0..1 onto SPEED is unchanged";
    dialog.setTab (1);
    // The way back is (v + 1) / 2, so the ramp from -1 to 1 becomes one from 0 to 1.
    dialog.onShapesMenuResult (1, entries, false);
    EXPECT_EQ (dialog.depthCanvas.points[0].v, 0.0) << "-1..1 onto DEPTH: -1 is 0";
    EXPECT_EQ (dialog.depthCanvas.points[1].v, 1.0);
    dialog.setTab (0);
    // Picks d, whose value of 2 is limited to 1 on the canvas; its two points still keep their
    // unsorted order.
    dialog.onShapesMenuResult (4, entries, false);
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, {point (0.6, 1.0), point (0.2, -0.4)}))
        << "applying clamps into the canvas's range";
    dialog.setTab (1);
    const auto kept = dialog.depthCanvas.points;
    // The last argument says that the menu closed because a shape was removed; the number then
    // must not be taken as a choice.
    dialog.onShapesMenuResult (1, entries, true);
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, kept)) << "a removal applies nothing";

    // A rising ramp, so the end of the picture holds ink near the top and none near the bottom.
    const auto thumb = renderShapeThumbnail (entries[0].points, false);
    EXPECT_EQ (thumb.getWidth (), 56);
    EXPECT_EQ (thumb.getHeight (), 22);
    EXPECT_GT (thumb.getPixelAt (54, 2).getAlpha (), 0) << "the ramp ends at the top right";
    EXPECT_EQ (thumb.getPixelAt (54, 20).getAlpha (), 0);

    // In a row of 214 pixels the cross answers at 190 but no longer at 187, and 214 is already
    // past the right edge.
    SavedShapeRow row ("A", thumb);
    row.setSize (214, 24);
    EXPECT_TRUE (row.inRemoveZone ({190, 5}));
    EXPECT_FALSE (row.inRemoveZone ({187, 5}));
    EXPECT_FALSE (row.inRemoveZone ({214, 5}));
}

// Checks where a removed shape goes and what is noted about it, following the layout of the
// desktop's trash folder.
TEST_F (LfoWindow, RemovingAShapeMovesItToTheTrash)
{
    // Stops the test unless a data home is set; otherwise the shapes would be moved into the trash
    // of whoever runs it.
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    ASSERT_TRUE (home.isDirectory ()) << "the tests run with their own data home";
    const auto file = dialog.shapeFolder.getChildFile ("Shape 01.qshape");
    dialog.shapeFolder.createDirectory ();
    writeSavedShape (file, sineShapePoints (), false);
    ASSERT_TRUE (moveFileToTrashOrDelete (file));
    EXPECT_FALSE (file.exists ());
    const auto trash = home.getChildFile ("Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Shape 01.qshape").existsAsFile ());
    const auto info = trash.getChildFile ("info/Shape 01.qshape.trashinfo").loadFileAsString ();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=/"));
    // The original path is stored percent-encoded, so the space in the name appears as %20.
    EXPECT_TRUE (info.contains ("Shape%2001.qshape"));
    EXPECT_TRUE (info.contains ("DeletionDate="));

    writeSavedShape (file, sineShapePoints (), false);
    // The same name for a second time: a counter goes in before the extension, giving Shape
    // 01.1.qshape, so the earlier file is not overwritten.
    ASSERT_TRUE (moveFileToTrashOrDelete (file));
    EXPECT_TRUE (trash.getChildFile ("files/Shape 01.1.qshape").existsAsFile ()) << "a second one keeps the first";
}

// The Saved-shapes menu's import, through its own chooser: the file's curve as written.
TEST_F (LfoWindow, WaveformFilesRoundTripAndImportAsWritten)
{
    test::makeXErrorsLenient ();
    // Takes the whole way through the menu: 9001 is the entry for importing, the chooser is
    // answered with the file, and the loop then runs so that the answer can reach the window.
    // False means that no chooser opened; it tells nothing about the file's content.
    const auto importFromMenu = [this] (const juce::File& file)
    {
        dialog.onShapesMenuResult (9001, {}, false);
        if (! test::answerOpenChooser (file))
            return false;
        test::pumpMessages (50);
        return true;
    };
    auto curve = sineShapePoints ();
    // Marks one point as broken, so that the flag's way through the file is tested as well as
    // times and values.
    curve[1].broken = true;
    dialog.shapeCanvas.setPoints (curve);
    const auto chosen = folder.getFile ().getChildFile ("wave.txt");
    ASSERT_TRUE (dialog.exportWaveform (chosen).wasOk ());
    const auto file = folder.getFile ().getChildFile ("wave.qvwav");
    ASSERT_TRUE (file.existsAsFile ()) << "the extension becomes .qvwav";
    // Puts the saw on the canvas, so that finding the sine afterwards can come only from the
    // import.
    dialog.quickShapeButton (2).onClick ();
    ASSERT_TRUE (importFromMenu (file)) << "no import chooser";
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, curve));
    for (size_t i = 0; i < curve.size () && i < dialog.shapeCanvas.points.size (); ++i)
        EXPECT_EQ (dialog.shapeCanvas.points[i].broken, curve[i].broken);
    EXPECT_EQ (dialog.selectedQuickShape, -1);

    // A SHAPE file imported into DEPTH keeps its negative values as stored.
    dialog.setTab (1);
    // Unlike a saved shape, a waveform file is not converted to the tab's scale, so the sine's
    // trough near -1 stays on a canvas meant for 0..1.
    ASSERT_TRUE (importFromMenu (file));
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, curve));
    EXPECT_LT (std::min_element (dialog.depthCanvas.points.begin (), dialog.depthCanvas.points.end (),
                                 [] (const AutomationPoint& a, const AutomationPoint& b) { return a.v < b.v; })
                   ->v,
               -0.9);

    // Out of order, past the canvas's range, a single point: each as written.
    const struct
    {
        const char* name;
        const char* text;
        std::vector<AutomationPoint> read;
    } asWritten[] = {
        {"order.qvwav",
         R"({"points": [{"t": 0.8, "v": 3}, {"t": 0.2, "v": -2}, {"t": 1.5, "v": 0.5}]})",
         {point (0.8, 3.0), point (0.2, -2.0), point (1.5, 0.5)}},
        {"one.qvwav", R"({"points": [{"t": 0.5, "v": 0.25}]})", {point (0.5, 0.25)}},
        {"partly.qvwav", R"({"points": [{"t": 0, "v": 1e999}, {"t": 0.4, "v": 0.7}]})", {point (0.4, 0.7)}},
    };
    // The infinite point in the third file is dropped and its neighbour kept; the rest arrive in
    // file order with their values untouched. Each import must also refresh the preview.
    for (const auto& c : asWritten)
    {
        const auto f = folder.getFile ().getChildFile (c.name);
        f.replaceWithText (c.text);
        const int before = previews;
        ASSERT_TRUE (importFromMenu (f)) << c.name;
        EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, c.read)) << c.name;
        EXPECT_GT (previews, before) << c.name << ": the preview follows";
        test::paintWindow (dialog, juce::String ("lfo-imported-") + c.name + ".png"); // and it paints
    }

    // The curve and the count are taken together, so that the failing imports below can be shown
    // to change neither.
    const auto kept = dialog.depthCanvas.points;
    const int before = previews;
    const struct
    {
        const char* name;
        const char* text;
    } bad[] = {{"empty.qvwav", R"({"points": [], "version": 1})"},
               {"array.qvwav", "[1, 2]"},
               {"inf.qvwav", R"({"points": [{"t": 0, "v": 1e999}, {"t": 1, "v": 1e999}]})"},
               {"text.qvwav", "nonsense"}};
    // A true result here says that the chooser opened and was answered. That the content was
    // refused is checked after the loop, by the unchanged curve and preview count.
    for (const auto& c : bad)
    {
        const auto f = folder.getFile ().getChildFile (c.name);
        f.replaceWithText (c.text);
        EXPECT_TRUE (importFromMenu (f)) << c.name;
    }
    // Two calls that fail directly: one names a folder and the other a file that does not exist.
    EXPECT_FALSE (dialog.importWaveform (folder.getFile ()));
    EXPECT_FALSE (dialog.importWaveform (folder.getFile ().getChildFile ("missing.qvwav")));
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, kept));
    EXPECT_EQ (previews, before) << "nothing refreshed";
}

// Curves the window holds as written (a waveform file's, past the canvas's range, out of order or a
// single point) survive a preset's save and load and a step of the window's undo unchanged.
TEST_F (LfoWindow, PresetsAndUndoKeepTheCurvesAsTheWindowHeldThem)
{
    const auto wave = folder.getFile ().getChildFile ("wide.qvwav");
    ASSERT_TRUE (wave.replaceWithText (
        R"({"points": [{"t": 0, "v": -0.5}, {"t": 0.7, "v": 0.9}, {"t": 0.4, "v": 0.2}, {"t": 1, "v": 0.6}]})"));
    const auto single = folder.getFile ().getChildFile ("single.qvwav");
    ASSERT_TRUE (single.replaceWithText (R"({"points": [{"t": 0.5, "v": 1.5}]})"));
    // The tab decides which canvas an import fills: the four points go to DEPTH and the single one
    // to SHAPE.
    dialog.setTab (1);
    ASSERT_TRUE (dialog.importWaveform (wave));
    dialog.setTab (0);
    ASSERT_TRUE (dialog.importWaveform (single));
    // Copied from the canvases after the import, so the later comparisons are with what the window
    // held and not with the file.
    const auto depth = dialog.depthCanvas.points, shape = dialog.shapeCanvas.points;

    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("wide")).wasOk ());
    // Other curves are put in place, so that finding the old ones again proves that the load
    // replaced them.
    dialog.depthCanvas.setPoints (unityShapePoints ());
    dialog.shapeCanvas.setPoints (sineShapePoints ());
    dialog.applyQuickPreset (idOf ("wide"));
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, depth)) << "the preset's envelope as saved";
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, shape)) << "the preset's one-point shape";

    // Notes the state, then just the cycles change, and yet undo sets the curves as well. Passing
    // them through a clamp or a sort there would alter them although nobody had edited them.
    dialog.recordHistory ();
    dialog.cyclesSlider.setValue (9.0, juce::sendNotificationSync);
    dialog.recordHistory ();
    ASSERT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.cyclesSlider.getValue (), 4.0);
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, depth)) << "undo puts back what was shown";
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, shape));
}

// The real pointer under the X server: a tab click, a quick-shape click and a drag of the title band.
TEST (LfoWindowScreen, XdotoolClicksTabsAndShapesAndDragsTheWindow)
{
    // Checks that a display and the pointer tool are there; where they are missing the test is
    // skipped and not failed.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Set before the window is built, as in the fixture, so the window fits the 480 by 430 it is
    // shown at.
    test::ScopedUiScale scale{100};
    LFODialog window;
    window.anyMouseButtonDown = [] { return false; };
    // Kept in a variable for the whole test, since the window is on the screen just as long as
    // this object lives.
    const auto shown = screen.show (window, {80, 80, 480, 430});
    // An assertion inside a lambda leaves the lambda and not the test, so the lines after a failed
    // click still run.
    const auto click = [&] (juce::Point<int> local, int button = 1)
    { ASSERT_TRUE (screen.click (window, local.toFloat (), button)); };
    click ({240, 415}, 3); // brings the window to the pointer, changes nothing
    click (window.quickShapeButton (3).getBounds ().getCentre ());
    EXPECT_EQ (window.selectedQuickShape, 3) << "the square";
    EXPECT_EQ (window.shapeCanvas.points.size (), squareShapePoints ().size ());
    click (window.tabRects[1].getCentre ());
    EXPECT_EQ (window.activeTab, 1);
    EXPECT_TRUE (window.depthCanvas.isShowing ());
    const auto before = window.getScreenPosition ();
    // Presses in the title band and moves in two parts, 40 + 20 across and 30 + 10 down, which
    // makes the (60, 40) checked below. The pauses give the window time to follow before the
    // pointer moves on.
    ASSERT_TRUE (
        screen.at (window, {200.0f, 20.0f},
                   test::Steps ().press (1).wait (100).by (40, 30).wait (100).by (20, 10).wait (100).release (1)));
    EXPECT_EQ (window.getScreenPosition () - before, juce::Point<int> (60, 40)) << "the title band moves the window";
}

// The real pointer opens the gallery from the Presets button, scrolls it, picks a card and closes it.
TEST (LfoWindowScreen, XdotoolOpensTheGalleryOverTheCanvasAndPicksACard)
{
    // This test builds its own window and folder instead of using the fixture, so nothing is set
    // up for it when it is skipped.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale scale{100};
    juce::TemporaryFile folder;
    LFODialog window;
    window.presetFolder = folder.getFile ().getChildFile ("LFO Presets");
    window.presetFolder.createDirectory ();
    // Names are padded to two digits, since otherwise p10 would sort before p2. File pNN holds NN
    // + 1 cycles.
    for (int i = 0; i < 12; ++i)
        window.presetFolder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 2) + ".qvlfop")
            .replaceWithText ("{\"cycles\": " + juce::String (i + 1) + "}");
    window.refreshPresetList ();
    window.anyMouseButtonDown = [] { return false; };
    // Held in an optional, so that the window can be taken off the screen at a chosen moment,
    // before the folder is deleted.
    auto shownWindow = std::make_optional (screen.show (window, {80, 80, 480, 430}));
    const auto click = [&] (juce::Point<int> local, int button = 1)
    { ASSERT_TRUE (screen.click (window, local.toFloat (), button)); };
    click ({240, 415}, 3); // brings the window to the pointer, changes nothing

    click (window.presetButtonRect.getCentre ());
    ASSERT_TRUE (window.presetPanelOpen) << "the Presets button opens the gallery";
    ASSERT_EQ (window.presetCards.size (), 12u);
    // Taken with the child components, so the pixel at the canvas's centre shows which of canvas
    // and panel lies on top.
    const auto shown = window.createComponentSnapshot (window.getLocalBounds ());
    const auto inCanvas = window.shapeCanvas.getBounds ().getCentre ();
    EXPECT_TRUE (nearColour (shown.getPixelAt (inCanvas.x, inCanvas.y), juce::Colour (0xFF060A12), 12))
        << "the panel is seen over the shape canvas";

    ASSERT_TRUE (screen.at (window, window.presetPanelRect ().getCentre ().toFloat (), test::Steps ().wheel (1)));
    EXPECT_GT (window.presetScroll, 0) << "the wheel scrolls the cards";
    // Card rectangles include the scroll offset, so this one is worked out after the wheel has
    // turned; read earlier, it would point to the wrong place.
    const auto last = window.presetCardRect (10);
    ASSERT_TRUE (window.presetPanelRect ().contains (last.getCentre ()));
    // Cards come in folder order: the picked card's name tells its cycles.
    const double cycles = window.presetCards[10].name.substring (1).getIntValue () + 1.0;
    click (last.getCentre ());
    EXPECT_FALSE (window.presetPanelOpen);
    EXPECT_DOUBLE_EQ (window.cyclesSlider.getValue (), cycles) << "the card's preset is loaded";
    EXPECT_EQ (window.presetChooser.getSelectedId (), window.presetCards[10].id);

    click (window.presetButtonRect.getCentre ());
    ASSERT_TRUE (window.presetPanelOpen);
    // The slider's middle stands for another value, so a click that got through to it would change
    // the cycles checked below.
    click (window.cyclesSlider.getBounds ().getCentre ());
    EXPECT_FALSE (window.presetPanelOpen) << "a click outside the panel closes it";
    EXPECT_DOUBLE_EQ (window.cyclesSlider.getValue (), cycles) << "and reaches nothing under it";
    shownWindow.reset ();
    folder.getFile ().deleteRecursively ();
}

// A shape is listed with every point it was saved with, however many: the file's size is bound
// already, so nothing of a long curve is cut away unseen.
TEST_F (LfoWindow, ALongSavedShapeIsListedWithEveryPoint)
{
    const auto shapes = dialog.shapeFolder;
    shapes.createDirectory ();
    juce::StringArray objects;
    // 4100 points with times from 0 to exactly 1 and values that alternate between 0 and 0.5, so
    // neighbouring points differ.
    for (int i = 0; i < 4100; ++i)
        objects.add ("{\"t\": " + juce::String (i / 4099.0) + ", \"v\": " + juce::String ((i % 2) * 0.5) + "}");
    const auto file = shapes.getChildFile ("Long.qshape");
    file.replaceWithText ("{\"points\": [" + objects.joinIntoString (", ") + "], \"range01\": true}");
    // Makes sure that the file itself stays below 1 MiB, so that a missing shape could not be put
    // down to its size.
    ASSERT_LT (file.getSize (), 1024 * 1024);
    const auto entries = listSavedShapes (shapes);
    ASSERT_EQ (entries.size (), 1u);
    EXPECT_EQ (entries[0].points.size (), 4100u) << "the saved curve comes back whole";
}

// A long curve of the window's own (a preset's three curves, a waveform file's, an LFO record's)
// comes back with every point, written to a real file and read back: the file's size is bound
// already, so nothing of it is cut away unseen.
TEST_F (LfoWindow, ALongCurveComesBackWithEveryPointFromThePresetsFilesAndRecords)
{
    // Dyadic times and values: the file's 15 decimals write them exactly.
    const auto longCurve = [] (double low)
    {
        std::vector<AutomationPoint> curve;
        // Times reach 4499 / 8192, about 0.55, and the values climb from low to 1 in 16 steps,
        // over and over. No rounding takes part, so the curves can be compared exactly.
        for (int i = 0; i < 4500; ++i)
            curve.push_back (point (i / 8192.0, low + (i % 17) / 16.0 * (1.0 - low)));
        return curve;
    };
    // One curve for the shape's -1..1 and one for the envelopes' 0..1, so that neither is changed
    // by a canvas's limits.
    const auto shape = longCurve (-1.0), envelope = longCurve (0.0);
    const auto unity = unityShapePoints ();

    dialog.shapeCanvas.setPoints (shape);
    dialog.depthCanvas.setPoints (envelope);
    dialog.speedCanvas.setPoints (envelope);
    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("long")).wasOk ());
    const auto preset = dialog.presetFolder.getChildFile ("long.qvlfop");
    ASSERT_LT (preset.getSize (), 4 * 1024 * 1024) << "within the file cap";
    // Short curves replace the long ones before the load; without this the comparisons would
    // succeed even if nothing was loaded.
    dialog.shapeCanvas.setPoints (sineShapePoints ());
    dialog.depthCanvas.setPoints (unity);
    dialog.speedCanvas.setPoints (unity);
    dialog.applyQuickPreset (idOf ("long"));
    EXPECT_EQ (dialog.shapeCanvas.points.size (), shape.size ()) << "the preset's shape";
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, shape));
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, envelope)) << "the preset's depth curve";
    EXPECT_TRUE (curvePointsEqual (dialog.speedCanvas.points, envelope)) << "the preset's speed curve";

    // Export and import work on the active tab, which makes DEPTH the curve for this second way
    // round.
    dialog.setTab (1);
    ASSERT_TRUE (dialog.exportWaveform (folder.getFile ().getChildFile ("long")).wasOk ());
    dialog.depthCanvas.setPoints (unity);
    ASSERT_TRUE (dialog.importWaveform (folder.getFile ().getChildFile ("long.qvwav")));
    EXPECT_EQ (dialog.depthCanvas.points.size (), envelope.size ()) << "the waveform file's curve";
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, envelope));

    // The third way needs no file: the record carries the curves in memory, and loading it must
    // not shorten them either.
    PitchLfo lfo;
    lfo.SP = shape;
    lfo.DP = envelope;
    lfo.EP = envelope;
    dialog.shapeCanvas.setPoints (sineShapePoints ());
    dialog.depthCanvas.setPoints (unity);
    dialog.speedCanvas.setPoints (unity);
    dialog.loadFromLfo (lfo);
    EXPECT_EQ (dialog.shapeCanvas.points.size (), shape.size ()) << "the record's shape";
    EXPECT_TRUE (curvePointsEqual (dialog.shapeCanvas.points, shape));
    EXPECT_TRUE (curvePointsEqual (dialog.depthCanvas.points, envelope)) << "the record's depth curve";
    EXPECT_TRUE (curvePointsEqual (dialog.speedCanvas.points, envelope)) << "the record's speed curve";
}

// A long preset's card draws the wave the preset loads: its shape's late points (past the
// first 4,096) count on the card too.
TEST_F (LfoWindow, ALongPresetsCardDrawsEveryPointOfItsShape)
{
    // Low for the first half (4,096 points), high for the second: only the tail lifts the wave.
    std::vector<AutomationPoint> shape;
    for (int i = 0; i < 4096; ++i)
        shape.push_back (point (i / 8192.0, -1.0));
    for (int i = 0; i < 4096; ++i)
        shape.push_back (point (0.5 + i / 8192.0, 1.0));
    dialog.shapeCanvas.setPoints (shape);
    // With both envelopes flat and a single cycle, the card's wave is the shape itself, from left
    // to right.
    dialog.depthCanvas.setPoints (unityShapePoints ());
    dialog.speedCanvas.setPoints (unityShapePoints ());
    dialog.cyclesSlider.setValue (1.0, juce::sendNotificationSync);
    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("halves")).wasOk ());
    dialog.refreshPresetList ();

    press (dialog.presetButtonRect.getCentre ());
    ASSERT_TRUE (dialog.presetPanelOpen);
    const auto* card = cardNamed (dialog, "halves");
    ASSERT_NE (card, nullptr);
    ASSERT_FALSE (card->thumbnail.empty ());
    // If the shape were cut after 4,096 points, just the low half would be left and the highest
    // sample would be -1. The check for an empty wave above makes it valid to read through the
    // iterator.
    const float highest = *std::max_element (card->thumbnail.begin (), card->thumbnail.end ());
    EXPECT_GT (highest, 0.5f) << "the card's wave never reaches the shape's high second half";
}

// A card draws the wave its preset loads, also for curves the window holds past a canvas's range or
// as one point (a waveform file imported on a tab): nothing is clamped or dropped on the way in.
TEST_F (LfoWindow, ACardsCurvesAreReadAsTheyLoad)
{
    // A waveform file imported on a tab: the canvas keeps its points as the file holds them.
    const auto importOn = [this] (int tab, const char* points)
    {
        // One file name serves for each import; it is overwritten, which is harmless because the
        // canvas holds its own points by then.
        const auto wave = folder.getFile ().getChildFile ("imported.qvwav");
        dialog.setTab (tab);
        return wave.replaceWithText (juce::String ("{\"points\": ") + points + "}") && dialog.importWaveform (wave);
    };
    // A shape of 1 times a depth of -0.5 gives -0.5 across the card. Limiting the envelope to 0..1
    // on the way would give 0 instead.
    ASSERT_TRUE (importOn (0, R"([{"t": 0, "v": 1}, {"t": 1, "v": 1}])"));
    ASSERT_TRUE (importOn (1, R"([{"t": 0, "v": -0.5}, {"t": 1, "v": -0.5}])"));
    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("inverted")).wasOk ());
    // Flat again for the second preset, or the negative envelope would turn its wave over too.
    dialog.depthCanvas.setPoints (unityShapePoints ());
    ASSERT_TRUE (importOn (0, R"([{"t": 0.5, "v": 0.5}])"));
    ASSERT_TRUE (dialog.savePresetTo (dialog.presetFolder.getChildFile ("onepoint")).wasOk ());

    press (dialog.presetButtonRect.getCentre ());
    ASSERT_TRUE (dialog.presetPanelOpen);
    const struct
    {
        const char* name;
        float everywhere;
    } cases[] = {{"inverted", -0.5f}, {"onepoint", 0.5f}};
    for (const auto& c : cases)
    {
        const auto* card = cardNamed (dialog, c.name);
        ASSERT_NE (card, nullptr) << c.name;
        ASSERT_EQ (card->thumbnail.size (), 97u) << c.name;
        // Looks at samples 0, 24, 48, 72 and 96, which include both ends; the wave is constant, so
        // these are enough.
        for (size_t i = 0; i < card->thumbnail.size (); i += 24)
            EXPECT_NEAR (card->thumbnail[i], c.everywhere, 1e-4) << c.name << " at sample " << i;
    }
}

// The real pointer in the Saved menu: a row's cross removes that shape and the menu opens again
// without it; a press on the other row's name puts its curve on the active tab.
TEST (LfoWindowScreen, XdotoolRemovesASavedShapeByItsCrossAndAppliesAnotherByItsRow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale scale{100};
    juce::TemporaryFile folder;
    LFODialog window;
    window.shapeFolder = folder.getFile ().getChildFile ("Shapes");
    window.shapeFolder.createDirectory ();
    // A ramp and a V, different in their number of points, so the curve found on the canvas tells
    // which row was applied.
    const std::vector<AutomationPoint> a{point (0, -1), point (1, 1)}, b{point (0, 1), point (0.5, -1), point (1, 1)};
    writeSavedShape (window.shapeFolder.getChildFile ("A.qshape"), a, false);
    writeSavedShape (window.shapeFolder.getChildFile ("B.qshape"), b, false);
    window.anyMouseButtonDown = [] { return false; };
    auto shownWindow = std::make_optional (screen.show (window, {80, 80, 480, 430}));
    ASSERT_TRUE (screen.click (window, {240.0f, 415.0f}, 3)); // brings the window to the pointer

    // Searches the windows on the desktop for the menu's rows, because the menu is a window of its
    // own and not a child of the dialog. Sorting by name makes the result independent of the order
    // of the search. The pointers are good only while that menu is open.
    const auto rows = []
    {
        std::vector<SavedShapeRow*> found;
        // A named function object, since the lambda has to call itself for the children.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            if (auto* row = dynamic_cast<SavedShapeRow*> (&c))
                found.push_back (row);
            for (auto* child : c.getChildren ())
                walk (*child);
        };
        for (int i = 0; i < juce::Desktop::getInstance ().getNumComponents (); ++i)
            walk (*juce::Desktop::getInstance ().getComponent (i));
        std::sort (found.begin (), found.end (),
                   [] (auto* x, auto* y) { return x->shapeName.compare (y->shapeName) < 0; });
        return found;
    };
    // Looks up to 40 times with a turn of 50 ms between, about two seconds in all, and returns
    // what is there even if the count was not reached. The count must be at least 1: the size is
    // compared first, which keeps front() away from an empty list.
    const auto waitForRows = [&] (size_t count)
    {
        for (int i = 0; i < 40 && (rows ().size () != count || ! rows ().front ()->isShowing ()); ++i)
            screen.turn (50);
        return rows ();
    };

    ASSERT_TRUE (screen.click (window.savedButton, window.savedButton.getLocalBounds ().getCentre ().toFloat ()));
    auto listed = waitForRows (2);
    ASSERT_EQ (listed.size (), 2u) << "the Saved button lists both shapes";
    const auto kept = window.shapeCanvas.points;
    auto* first = listed.front ();
    // Thirteen pixels from the right edge lies on the cross; in a row of 214 pixels that is x =
    // 201, inside the zone that starts by 190.
    ASSERT_TRUE (screen.click (*first, {(float) first->getWidth () - 13.0f, first->getHeight () / 2.0f}));
    screen.turn (300);
    EXPECT_FALSE (window.shapeFolder.getChildFile ("A.qshape").exists ()) << "the cross removes the file";
    EXPECT_TRUE (curvePointsEqual (window.shapeCanvas.points, kept)) << "the cross applies nothing";
    // The first menu's rows are gone by now, so the list has to be gathered again from the new
    // menu.
    listed = waitForRows (1);
    ASSERT_EQ (listed.size (), 1u) << "the menu opens again without the removed row";
    EXPECT_EQ (listed.front ()->shapeName, "B");
    // x = 100 is over the name, well to the left of the cross, so this press chooses the shape.
    ASSERT_TRUE (screen.click (*listed.front (), {100.0f, listed.front ()->getHeight () / 2.0f}));
    screen.turn (300);
    EXPECT_TRUE (curvePointsEqual (window.shapeCanvas.points, b)) << "the row's shape is on the SHAPE tab";
    // Closes a menu that may still be open before the window is taken off the screen and the
    // folder deleted; the turn lets the closing finish.
    juce::PopupMenu::dismissAllActiveMenus ();
    screen.turn (100);
    shownWindow.reset ();
    folder.getFile ().deleteRecursively ();
}

} // namespace quirkstave
