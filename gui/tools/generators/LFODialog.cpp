/*
 * Builds and runs the LFO window: two sliders for cycles and depth, and three curve canvases
 * (shape, depth, speed) of which the active tab shows one. Slider moves, typed numbers and curve
 * edits lead to updateCycleLabels, which refreshes the texts and hands a newly rendered curve to
 * onPreview. Undo and redo work on whole snapshots, which go back into the controls through
 * loadFromLfo with the canvas callbacks taken out meanwhile. The layout code also decides what is
 * visible and leaves behind the rectangles that mouseDown tests, so a change of tab or of the
 * match-speed setting has to run resized again.
 */
#include "gui/tools/generators/LFODialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/LFODialogShared.h"
#include "gui/tools/generators/SavedShapes.h"
#include "model/AutomationPointMaker.h"
#include "model/LfoRendering.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <cmath>

namespace quirkstave
{

using lfodialog::muted;
using lfodialog::scaled;

namespace
{
// The hox and hoy arguments come before hix and hiy, so a point that needs only hix has to pass
// two zeros first, as the end point of the falling envelope does.
AutomationPoint pt (double t, double v, double hox = 0.0, double hoy = 0.0, double hix = 0.0, double hiy = 0.0)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    p.hox = hox;
    p.hoy = hoy;
    p.hix = hix;
    p.hiy = hiy;
    return p;
}

// Value 1 from t 0 to t 1, which is the full rate over the whole span.
std::vector<AutomationPoint> flatSpeed ()
{
    return {pt (0, 1), pt (1, 1)};
}

// The index is that of the quick shape buttons, 0 to 7. The constructor asks for it once for the
// button's picture and again on each click, so both change together. Index 0 and numbers outside
// the list give the sine.
std::vector<AutomationPoint> quickShape (int k)
{
    switch (k)
    {
        case 1:
            return triangleWaveShapePoints ();
        case 2:
            return sawShapePoints ();
        case 3:
            return squareShapePoints ();
        case 4:
            return pluckShapePoints ();
        case 5:
            return domeShapePoints ();
        case 6:
            return pulseShapePoints ();
        case 7:
            return dipShapePoints ();
        default:
            return sineShapePoints ();
    }
}

// Index k belongs to iconButtons[12 + k]. The order on screen differs: resized puts the triangle
// (4) before the bump (3). Index 0 and unknown numbers give the flat curve.
std::vector<AutomationPoint> envelopeShape (int k)
{
    switch (k)
    {
        case 1:
            return softFadeInShapePoints ();
        case 2:
            // A fall from 1 to 0, bent by the first point's hox and hoy and the last point's hix.
            return {pt (0, 1, 0.12, -0.8), pt (1, 0, 0.0, 0.0, -0.45, 0.0)};
        case 3:
            return bumpShapePoints ();
        case 4:
            return triangleShapePoints ();
        default:
            return unityShapePoints ();
    }
}

} // namespace

// Compares exactly, without a tolerance, so the smallest move of a point or handle counts as a
// change for the history. A NaN is unequal even to itself, so a curve holding one would look
// changed at every comparison.
bool curvePointsEqual (const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b) noexcept
{
    if (a.size () != b.size ())
        return false;
    for (size_t i = 0; i < a.size (); ++i)
    {
        const auto &p = a[i], &q = b[i];
        if (! (p.t == q.t && p.v == q.v && p.hix == q.hix && p.hiy == q.hiy && p.hox == q.hox && p.hoy == q.hoy))
            return false;
    }
    return true;
}

int lfoDialogWidth ()
{
    return scaled (480, currentUiScale ());
}

int lfoDialogHeight ()
{
    return scaled (430, currentUiScale ());
}

// Creates the folder on each call if it is not there yet, so callers need no separate set-up step.
juce::File lfoPresetsFolder ()
{
    auto folder = checkedChild (documentsDataFolder (), "LFO Presets");
    folder.createDirectory ();
    return folder;
}

//============================================================================== construction
LFODialog::LFODialog () : ToolDialog ("LFO")
{
    const auto& theme = Theme::get ();

    // The starting points are assigned straight to the field and onChange is set after them, so
    // nothing is rendered while the canvases are still being set up.
    shapeCanvas.tiedEndpoints = true;
    shapeCanvas.gridRows = 4;
    shapeCanvas.points = sineShapePoints ();
    shapeCanvas.onChange = [this] { updateCycleLabels (); };

    depthCanvas.minValue = 0.0;
    depthCanvas.maxValue = 1.0;
    // The multiplication sign is written as its two UTF-8 bytes. The digit has to stay in a
    // literal of its own, because a hex escape takes in every hex digit that follows it.
    depthCanvas.topLabel = juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) + "1  (full depth)";
    depthCanvas.bottomLabel = juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) + "0";
    depthCanvas.curveColour = juce::Colour (0xFFFBBF24);
    depthCanvas.points = unityShapePoints ();
    depthCanvas.onChange = [this] { updateCycleLabels (); };

    speedCanvas.minValue = 0.0;
    speedCanvas.maxValue = 1.0;
    speedCanvas.topLabel = "1x rate";
    speedCanvas.bottomLabel = "stopped";
    speedCanvas.curveColour = theme.accent2 ();
    speedCanvas.points = flatSpeed ();
    speedCanvas.onChange = [this]
    {
        // The selected index can be -1, or past the end once points have gone, so it is checked
        // before use. With no valid selection the readout shows the rate at full speed, 1.0.
        const auto& c = speedCanvas;
        updateRateReadout (c.selectedIndex >= 0 && c.selectedIndex < (int) c.points.size ()
                               ? c.points[(size_t) c.selectedIndex].v
                               : 1.0);
        updateCycleLabels ();
    };
    speedCanvas.onPointDrag = [this] (int, double, double v) { updateRateReadout (v); };

    // Added hidden; resized shows the one that belongs to the active tab.
    for (auto* canvas : {&shapeCanvas, &depthCanvas, &speedCanvas})
        addChildComponent (*canvas);

    rateReadout.setFont (appFont (10.0f));
    rateReadout.setColour (juce::Label::textColourId, theme.accent2 ());
    rateReadout.setAlpha (0.8f);
    rateReadout.setJustificationType (juce::Justification::centredRight);
    addChildComponent (rateReadout);

    // Buttons 0 to 3 and 8 to 11 are the quick shapes 0 to 7, 4 to 7 flip and nudge, and 12 to 16
    // are the envelope shapes. Button 9, for example, gives k = 5, the dome. The same numbers are
    // used for placing and showing them in resized.
    for (int i = 0; i < 17; ++i)
    {
        auto& button = iconButtons[(size_t) i];
        if (i < 4 || (i >= 8 && i < 12))
        {
            const int k = i < 4 ? i : i - 4;
            button.setShape (quickShape (k), false);
            button.onClick = [this, k]
            {
                shapeCanvas.setPoints (quickShape (k));
                setSelectedQuickShape (k);
            };
        }
        else if (i < 8)
        {
            // Picks one letter by index: V for 4 (values inverted), H for 5 (time reversed), and
            // the arrows for 6 and 7 (nudge left and right).
            button.glyph = (juce::juce_wchar) "VH<>"[i - 4];
            button.onClick = [this, i]
            {
                if (i == 4)
                    shapeCanvas.invertValues ();
                else if (i == 5)
                    shapeCanvas.reverseTime ();
                else
                    nudge (i == 6 ? -1 : 1, juce::ModifierKeys::currentModifiers);
                // A flipped or nudged curve is no longer the quick shape it came from, so no
                // button stays highlighted.
                setSelectedQuickShape (-1);
            };
        }
        else
        {
            const int k = i - 12;
            button.setShape (envelopeShape (k), true);
            // The canvas is looked up at the click, not here, so one set of buttons serves both
            // the depth and the speed tab.
            button.onClick = [this, k] { activeCanvas ().setPoints (envelopeShape (k)); };
        }
        addChildComponent (button);
    }

    for (auto* text : {&nudgeLabel, &flipLabel})
    {
        text->setFont (appFont (10.0f));
        text->setColour (juce::Label::textColourId, muted);
        text->setJustificationType (juce::Justification::centredRight);
        addChildComponent (*text);
    }
    nudgeLabel.setText ("Nudge:", juce::dontSendNotification);
    nudgeLabel.setComponentID ("nudgeLabel");
    nudgeLabel.setTooltip ("Nudge the shape by 1/8 cycle - Shift-click: fine (1/64), Cmd/Ctrl-click: coarse (1/4)");
    flipLabel.setText ("Flip:", juce::dontSendNotification);
    flipLabel.setComponentID ("flipLabel");

    cyclesLabel.setText ("Cycles", juce::dontSendNotification);
    depthLabel.setText ("Depth (st)", juce::dontSendNotification);
    for (auto* text : {&cyclesLabel, &depthLabel})
    {
        text->setFont (appBoldFont (16.0f));
        text->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*text);
    }

    const juce::Colour green (0xFF4ADE80);
    for (auto* readout : {&cyclesReadout, &depthReadout})
    {
        readout->setFont (appFont (13.0f));
        readout->setColour (juce::Label::textColourId, green);
        readout->setJustificationType (juce::Justification::centredRight);
        // A single or a double click opens the editor, and the last argument makes a loss of focus
        // keep the typed text instead of discarding it.
        readout->setEditable (true, true, false);
        readout->setColour (juce::Label::outlineWhenEditingColourId, green);
        readout->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF1E293B));
        readout->setColour (juce::Label::textWhenEditingColourId, green);
        addAndMakeVisible (*readout);
    }
    depthReadout.setText ("2.0", juce::dontSendNotification);
    cyclesReadout.onTextChange = [this] { typedCycles (); };
    depthReadout.onTextChange = [this] { typedDepth (); };

    cyclesPerBeatLabel.setFont (appFont (12.0f));
    cyclesPerBeatLabel.setColour (juce::Label::textColourId, green);
    cyclesPerBeatLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (cyclesPerBeatLabel);

    for (auto* slider : {&cyclesSlider, &depthSlider})
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&sliderLookAndFeel);
        addAndMakeVisible (*slider);
    }
    // The range is set before the value, so that setValue is limited and rounded by the right
    // bounds and the 0.1 step.
    cyclesSlider.setRange (0.1, 1000.0, 0.1);
    // Puts 8 cycles at the middle of the track: the left half covers 0.1 to 8, the right half 8 to
    // 1000.
    cyclesSlider.setSkewFactorFromMidPoint (8.0);
    cyclesSlider.onValueChange = [this] { cyclesRefresh (); };
    // Letting go renders at once instead of waiting for the timer that cyclesRefresh may have
    // started.
    cyclesSlider.onDragEnd = [this]
    {
        stopTimer ();
        updateCycleLabels ();
    };
    // The asynchronous notification runs cyclesRefresh later from the message loop, not inside
    // this constructor, and it reads whatever value the slider holds by then.
    cyclesSlider.setValue (4.0, juce::sendNotificationAsync);
    depthSlider.setRange (0.0, 48.0, 0.1);
    depthSlider.setSkewFactorFromMidPoint (6.0);
    depthSlider.onValueChange = [this] { depthRefresh (); };
    depthSlider.setValue (2.0, juce::sendNotificationAsync);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    applyButton.setPrimary (true);
    bakeButton.setGlowColour (juce::Colour (0xFFF59E0B));
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    deleteButton.setGlowColour (juce::Colour (0xFF991B1B));
    for (auto* button : {&saveButton, &savedButton, &exportShapeButton})
        button->setGlowColour (juce::Colour (0xFF475569));
    applyButton.onClick = [this] { apply (); };
    // The callback is looked up at the click, so it may be set after construction. Calling an
    // empty std::function would throw, hence the test.
    bakeButton.onClick = [this]
    {
        if (onBake)
            onBake ();
    };
    deleteButton.onClick = [this]
    {
        if (onDelete)
            onDelete ();
    };
    cancelButton.onClick = [this] { cancel (); };
    saveButton.onClick = [this] { showSavePresetChooser (); };
    savedButton.onClick = [this] { showSavedShapesMenu (*this); };
    exportShapeButton.onClick = [this] { exportActiveShape (); };
    for (auto* button : {&applyButton, &bakeButton, &cancelButton, &saveButton, &savedButton, &exportShapeButton})
        addAndMakeVisible (*button);
    // Stays hidden until resized finds editingExisting set.
    addChildComponent (deleteButton);

    presetChooser.setTextWhenNothingSelected ("Presets...");
    presetChooser.setLookAndFeel (&comboLookAndFeel);
    presetChooser.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF0F0F14));
    presetChooser.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFA0AEC0));
    presetChooser.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF252530));
    presetChooser.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xFF0A0F1A));
    presetChooser.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF555568));
    presetChooser.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xFF3A3A48));
    presetChooser.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0F0F14));
    presetChooser.setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFA0AEC0));
    presetChooser.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF1E1E28));
    presetChooser.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    presetChooser.onChange = [this] { applyQuickPreset (presetChooser.getSelectedId ()); };
    addChildComponent (presetChooser);
    refreshPresetList ();
    addChildComponent (presetGalleryLayer);

    // Matches the sine points given to the shape canvas above.
    setSelectedQuickShape (0);
    // This timer is separate from the dialog's own one, which cyclesRefresh starts and stops to
    // delay rendering.
    historyTimer.startTimer (100);
}

// The base class detaches first, then the three callbacks that this dialog calls itself are
// retired.
void LFODialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onPreview);
    retire (onBake);
    retire (onDelete);
}

// The sliders and the preset chooser point to look-and-feel objects that are members of this
// dialog. They have to let go of them here, before the members are destroyed in turn.
LFODialog::~LFODialog ()
{
    historyTimer.stopTimer ();
    stopTimer ();
    cyclesSlider.setLookAndFeel (nullptr);
    depthSlider.setLookAndFeel (nullptr);
    presetChooser.setLookAndFeel (nullptr);
}

// Tab 1 is the depth curve, tab 2 the speed curve, and tab 0 the shape.
WaveformCanvas& LFODialog::activeCanvas () noexcept
{
    return activeTab == 1 ? depthCanvas : activeTab == 2 ? speedCanvas : shapeCanvas;
}

//============================================================================== operations
void LFODialog::setSpan (double start, double startValue, double end, double endValue)
{
    // Start and end are in units of the note's length: their difference times noteBeats gives
    // beats, so 0.25 to 0.75 of a 4 beat note is 2 beats. All four values are stored before the
    // update, because the preview is rendered from them.
    spanStart = start;
    spanStartValue = startValue;
    spanEnd = end;
    spanEndValue = endValue;
    updateCycleLabels ();
}

// Nothing is rendered here; the new function takes effect at the next updateCycleLabels, for
// example through setSpan.
void LFODialog::setBasePitchFunction (std::function<double (double)> f)
{
    basePitchAt = std::move (f);
}

// Also puts the anchor back to 0. From then on mouseDown ignores the anchor segments and
// loadFromLfo keeps 0 whatever the record says.
void LFODialog::disableSpeedAnchor ()
{
    speedAnchorEnabled = false;
    speedAnchor = 0;
    repaint ();
}

// Changes the highlight only, never the curve. An index that no button has, such as -1, clears all
// eight.
void LFODialog::setSelectedQuickShape (int index)
{
    selectedQuickShape = index;
    for (int k = 0; k < 8; ++k)
    {
        quickShapeButton (k).selected = k == index;
        quickShapeButton (k).repaint ();
    }
    repaint ();
}

void LFODialog::setTab (int tab)
{
    activeTab = juce::jlimit (0, 2, tab);
    // Besides the layout, resized switches the visible canvas and buttons, so the tab has to be
    // stored first.
    resized ();
    repaint ();
}

// The canvas runs from +n to -n semitones, so the rows share 2n semitones. Depth 2 gives 4 rows of
// 1 semitone, 12 gives 12 rows of 2, 24 gives 12 rows of 4 and 48 gives 12 rows of 8. There are at
// least 2 rows.
int LFODialog::rowsForDepth (int n) noexcept
{
    const int rows = n <= 4 ? 2 * n : n <= 16 ? n : n <= 32 ? n / 2 : n / 4;
    return std::max (2, rows);
}

void LFODialog::applyDepthLabels (double depth)
{
    // The labels show whole semitones and at least 1, so a depth of 0.3 is labelled +1 and -1
    // while the readout keeps 0.3.
    const int n = std::max (1, (int) std::round (depth));
    // Once the user has stepped the rows of the shape grid, the depth no longer changes them.
    if (! shapeGridManual)
        shapeCanvas.gridRows = rowsForDepth (n);
    shapeCanvas.topLabel = "+" + juce::String (n) + " st";
    shapeCanvas.bottomLabel = "-" + juce::String (n) + " st";
    shapeCanvas.repaint ();
}

void LFODialog::depthRefresh ()
{
    applyDepthLabels (depthSlider.getValue ());
    depthReadout.setText (juce::String (depthSlider.getValue (), 1), juce::dontSendNotification);
    updateCycleLabels ();
}

// Runs on each change of the cycles slider. The rate readout follows at once, while the cycles
// readout is written by updateCycleLabels and so waits along with the preview when that is
// delayed.
void LFODialog::cyclesRefresh ()
{
    const auto& c = speedCanvas;
    updateRateReadout (
        c.selectedIndex >= 0 && c.selectedIndex < (int) c.points.size () ? c.points[(size_t) c.selectedIndex].v : 1.0);
    // Above 150 cycles the rendering waits. Starting the timer again restarts its 150 ms
    // countdown, so a continuous drag renders only once it pauses or ends.
    if (cyclesSlider.getValue () > 150.0)
    {
        startTimer (150);
        return;
    }
    // Drops a wait left over from a higher value, which would otherwise render the same state a
    // second time.
    stopTimer ();
    updateCycleLabels ();
}

void LFODialog::timerCallback ()
{
    // Makes the repeating timer fire only once per start.
    stopTimer ();
    updateCycleLabels ();
}

void LFODialog::nudge (int direction, juce::ModifierKeys mods)
{
    // Shift wins when it is held together with Cmd or Ctrl. A left nudge with Shift passes -1/64
    // to the canvas, a plain right nudge 1/8.
    const double step = mods.isShiftDown () ? 1.0 / 64.0 : mods.isCommandDown () || mods.isCtrlDown () ? 0.25 : 0.125;
    shapeCanvas.shiftPhase (direction * step);
}

void LFODialog::typedDepth ()
{
    const double value = depthReadout.getText ().trim ().getDoubleValue ();
    // The synchronous notification runs depthRefresh before the next line. A number outside 0 to
    // 48, such as 60, leaves the slider as it is.
    if (std::isfinite (value) && value >= 0.0 && value <= 48.0)
        depthSlider.setValue (value, juce::sendNotificationSync);
    // Writes back what the slider really holds: 2.34 becomes 2.3, and a refused number is replaced
    // by the old value. Without a notification this does not call typedDepth again.
    depthReadout.setText (juce::String (depthSlider.getValue (), 1), juce::dontSendNotification);
}

void LFODialog::typedCycles ()
{
    const auto text = cyclesReadout.getText ().trim ();
    double cycles = text.getDoubleValue ();
    // A rate becomes cycles by multiplying it with the span in seconds. With a whole note of 4
    // beats at 120 bpm, "5hz" gives 5 * 4 * 60 / 120 = 10 cycles. The lower limits keep an empty
    // span or a zero tempo from breaking the sum.
    if (text.toLowerCase ().endsWith ("hz"))
        cycles = cycles * std::max ((spanEnd - spanStart) * noteBeats, 0.0001) * 60.0 / std::max (bpm, 1.0);
    // Text without a leading number reads as 0, which is below the range, so the slider keeps its
    // value and the readout returns to it.
    if (std::isfinite (cycles) && cycles >= 0.1 && cycles <= 1000.0)
        cyclesSlider.setValue (cycles, juce::sendNotificationSync);
    cyclesReadout.setText (juce::String (cyclesSlider.getValue (), 1), juce::dontSendNotification);
}

// The setting is shared by the whole application, so it counts only while this dialog works on
// several notes.
bool LFODialog::sameSpeedActive () const
{
    return multiNote && AppSettings::instance ().lfoMatchSpeed;
}

// Puts the current controls into the kind of record that loadFromLfo reads back. A new setting
// needs a place here and there, and also in captureSettings, snapshotsEqual and restoreSettings,
// or the preview, a reload or an undo would lose it.
PitchLfo LFODialog::previewRecord () const
{
    PitchLfo lfo;
    lfo.t0 = spanStart;
    lfo.t1 = spanEnd;
    lfo.p0 = spanStartValue;
    lfo.p1 = spanEndValue;
    lfo.ai0 = lfo.ai1 = -1;
    lfo.cy = cyclesSlider.getValue ();
    lfo.dp = depthSlider.getValue ();
    lfo.tied = shapeCanvas.tiedEndpoints;
    lfo.perp = perpMode;
    lfo.sa = speedAnchor;
    lfo.xe = false;
    lfo.SP = shapeCanvas.points;
    lfo.DP = depthCanvas.points;
    lfo.EP = speedCanvas.points;
    return lfo;
}

// The common end of nearly every change: it brings the texts up to date and then renders the
// preview. It writes the readout without a notification, so typedCycles is not set off by it.
void LFODialog::updateCycleLabels ()
{
    const double cycles = cyclesSlider.getValue ();
    const auto timing = computeLfoTiming (cycles, speedAnchor, speedCanvas.points);
    cyclesReadout.setText (juce::String (cycles, 1), juce::dontSendNotification);

    if (sameSpeedActive ())
    {
        // For example, 8 base cycles over a span of 4 beats show as 2.00 / beat. The lower limit
        // avoids a division by zero for an empty span.
        const double perBeat = timing.baseCycles / std::max ((spanEnd - spanStart) * noteBeats, 0.001);
        cyclesPerBeatLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + " " + juce::String (perBeat, 2)
                                        + " / beat",
                                    juce::dontSendNotification);
    }

    // The total after the speed curve is mentioned only when it differs from the slider by more
    // than 0.01 cycles, so a curve that changes nothing gets the plain hint.
    cyclesReadout.setTooltip (std::abs (timing.totalCycles - cycles) > 0.01
                                  ? "About " + juce::String (timing.totalCycles, 1)
                                        + " cycles after the SPEED curve. Type a number or e.g. 5hz."
                                  : juce::String ("Type a number of cycles, or a rate like 5hz."));

    // Renders from the controls as they are now, so callers have to store their change before they
    // call this method.
    auto rendered = renderPitchLfo (previewRecord (), basePitchAt);
    if (onPreview)
        onPreview (std::move (rendered));
}

// Shows the rate at one point of the speed curve, where speed is that point's value and 1.0 stands
// for the full rate.
void LFODialog::updateRateReadout (double speed)
{
    // A span or length too small to divide by is replaced by 1, not by a tiny number, so the
    // readout stays in a readable range.
    double span = spanEnd - spanStart;
    if (span < 0.001)
        span = 1.0;
    double beats = span * noteBeats;
    if (beats < 0.001)
        beats = 1.0;

    // A stopped curve has no rate to work out, so the method ends here.
    if (speed <= 0.001)
    {
        rateReadout.setText ("0 Hz", juce::dontSendNotification);
        return;
    }

    const double base = computeLfoTiming (cyclesSlider.getValue (), speedAnchor, speedCanvas.points).baseCycles;
    const double seconds = beats * 60.0 / std::max (bpm, 1.0);
    // With 8 base cycles over 4 beats at 120 bpm the span lasts 2 seconds: full speed gives 4.00
    // Hz and 2.00 cy/beat, a point at 0.5 half of both.
    const double hz = base / seconds * speed;
    const double perBeat = base / beats * speed;
    auto text = juce::String (hz, 2) + " Hz  (" + juce::String (perBeat, 2) + " cy/beat)";
    // A cap of 0 or less means that there is none. The cap is limited to 1e15 before the cast,
    // since converting a double too large for a 64-bit integer is undefined.
    if (engineRateCapHz > 0.0 && hz > engineRateCapHz)
        text << "  |  over ~" << juce::String ((juce::int64) std::min (engineRateCapHz, 1.0e15)) << " Hz engine cap";
    rateReadout.setText (text, juce::dontSendNotification);
}

void LFODialog::loadFromLfo (const PitchLfo& lfo)
{
    spanStart = lfo.t0;
    spanEnd = lfo.t1;
    spanStartValue = lfo.p0;
    spanEndValue = lfo.p1;
    // The sliders are set without notifications, so their handlers do not run on a half-loaded
    // state. The readouts and depth labels which those handlers would write are therefore set by
    // hand.
    cyclesSlider.setValue (lfo.cy, juce::dontSendNotification);
    depthSlider.setValue (lfo.dp, juce::dontSendNotification);
    cyclesReadout.setText (juce::String (cyclesSlider.getValue (), 1), juce::dontSendNotification);
    depthReadout.setText (juce::String (depthSlider.getValue (), 1), juce::dontSendNotification);
    applyDepthLabels (lfo.dp);

    // The handlers are put aside because setPoints would otherwise update and preview after each
    // curve, mixing new and old values. A moved-from std::function is in an unspecified state,
    // hence the explicit nullptr. No return may come between here and the place that puts them
    // back, or the canvases would stay silent.
    auto shapeChange = std::move (shapeCanvas.onChange);
    auto depthChange = std::move (depthCanvas.onChange);
    auto speedChange = std::move (speedCanvas.onChange);
    shapeCanvas.onChange = depthCanvas.onChange = speedCanvas.onChange = nullptr;

    // The curves as applied (an imported one may lie past the canvas's range or out of order);
    // only points that are not finite numbers stay out.
    auto shape = finiteCurvePoints (lfo.SP);
    // A record whose shape has no usable point gets the sine, so the canvas is not left empty.
    shapeCanvas.setPoints (shape.empty () ? sineShapePoints () : std::move (shape));
    shapeCanvas.selectedIndex = -1;
    shapeCanvas.repaint ();
    shapeCanvas.tiedEndpoints = lfo.tied;
    perpMode = lfo.perp;
    // A negative anchor becomes 0 and one above 2 becomes 2. With the anchor disabled it is 0 in
    // any case.
    speedAnchor = speedAnchorEnabled && lfo.sa >= 0 ? std::clamp (lfo.sa, 0, 2) : 0;

    const std::pair<WaveformCanvas*, const AutomationCurve*> envelopes[] = {{&depthCanvas, &lfo.DP},
                                                                            {&speedCanvas, &lfo.EP}};
    for (const auto& [canvas, curve] : envelopes)
    {
        // Unlike the shape, an empty or unusable envelope leaves the curve that is already on its
        // canvas.
        if (curve->empty ())
            continue;
        auto points = finiteCurvePoints (*curve);
        if (points.empty ())
            continue;
        canvas->setPoints (std::move (points));
        canvas->selectedIndex = -1;
        canvas->repaint ();
    }

    shapeCanvas.onChange = std::move (shapeChange);
    depthCanvas.onChange = std::move (depthChange);
    speedCanvas.onChange = std::move (speedChange);
    // One update for the whole record, now that all values and handlers are in place.
    updateCycleLabels ();
    repaint ();
}

//============================================================================== history
LfoSettingsSnapshot LFODialog::captureSettings () const
{
    LfoSettingsSnapshot s;
    s.cycles = cyclesSlider.getValue ();
    s.depth = depthSlider.getValue ();
    s.shape = shapeCanvas.points;
    s.depthEnv = depthCanvas.points;
    s.speedEnv = speedCanvas.points;
    s.tied = shapeCanvas.tiedEndpoints;
    s.perpMode = perpMode;
    // Taken from the application settings and not from a field of the dialog, so undo can also
    // bring back the match-speed choice.
    s.matchSpeed = AppSettings::instance ().lfoMatchSpeed;
    s.speedAnchor = speedAnchor;
    return s;
}

bool LFODialog::snapshotsEqual (const LfoSettingsSnapshot& a, const LfoSettingsSnapshot& b) noexcept
{
    return a.cycles == b.cycles && a.depth == b.depth && a.tied == b.tied && a.perpMode == b.perpMode
           && a.matchSpeed == b.matchSpeed && a.speedAnchor == b.speedAnchor && curvePointsEqual (a.shape, b.shape)
           && curvePointsEqual (a.depthEnv, b.depthEnv) && curvePointsEqual (a.speedEnv, b.speedEnv);
}

void LFODialog::recordHistory ()
{
    // Nothing is recorded while a mouse button is down, so a whole drag becomes one step instead
    // of many.
    if (anyMouseButtonDown ())
        return;
    auto s = captureSettings ();
    // The first snapshot only sets the starting point; there is nothing to go back to yet.
    if (! hasLastSnapshot)
    {
        lastSnapshot = std::move (s);
        hasLastSnapshot = true;
        return;
    }
    if (snapshotsEqual (s, lastSnapshot))
        return;
    // The stack receives the state before the change, not the new one. lastSnapshot is left
    // moved-from here and has to be filled again below.
    undoStack.push_back (std::move (lastSnapshot));
    // Drops the oldest step once the limit is passed.
    if (undoStack.size () > maxHistory)
        undoStack.erase (undoStack.begin ());
    // A new change starts another line of history, so the undone steps can no longer be redone.
    redoStack.clear ();
    lastSnapshot = std::move (s);
}

bool LFODialog::stepHistory (std::vector<LfoSettingsSnapshot>& from, std::vector<LfoSettingsSnapshot>& to)
{
    // Picks up a change that has not been recorded yet, so that undo takes back that change first.
    // Before a redo such a change empties the redo stack, and the call then returns false.
    recordHistory ();
    if (from.empty () || ! hasLastSnapshot)
        return false;
    // With states A, B and C recorded and C current, undo holds A and B. One undo moves C to the
    // redo stack and restores B. Because lastSnapshot is B as well, the next recordHistory finds
    // no difference and adds no step.
    to.push_back (lastSnapshot);
    lastSnapshot = from.back ();
    from.pop_back ();
    restoreSettings (lastSnapshot);
    return true;
}

bool LFODialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    // Redo is the same move with the two stacks swapped. The result tells whether this dialog's
    // own history had a step to take.
    return redo ? stepHistory (redoStack, undoStack) : stepHistory (undoStack, redoStack);
}

void LFODialog::restoreSettings (const LfoSettingsSnapshot& s)
{
    auto& settings = AppSettings::instance ();
    // Saves and lays out again only on a real difference. The layout is needed because the cycles
    // row makes room for the per-beat text when the setting is on.
    if (settings.lfoMatchSpeed != s.matchSpeed)
    {
        settings.lfoMatchSpeed = s.matchSpeed;
        settings.save ();
        resized ();
    }
    // The span comes from the dialog and not from the snapshot, so undo never moves the range the
    // LFO covers.
    PitchLfo lfo;
    lfo.t0 = spanStart;
    lfo.t1 = spanEnd;
    lfo.p0 = spanStartValue;
    lfo.p1 = spanEndValue;
    lfo.cy = s.cycles;
    lfo.dp = s.depth;
    lfo.tied = s.tied;
    lfo.perp = s.perpMode;
    lfo.sa = s.speedAnchor;
    lfo.SP = s.shape;
    lfo.DP = s.depthEnv;
    lfo.EP = s.speedEnv;
    loadFromLfo (lfo);
    updateRateReadout (1.0);
}

//============================================================================== layout
juce::String LFODialog::titleText () const
{
    // The count appears from two notes on.
    return noteCount < 2 ? juce::String ("LFO Generator") : "LFO Generator - " + juce::String (noteCount) + " notes";
}

void LFODialog::resized ()
{
    const float s = currentUiScale ();
    const int W = getWidth (), H = getHeight ();
    const int m = scaled (10, s), rh = scaled (22, s), g = scaled (4, s), y0 = scaled (48, s), th = scaled (24, s),
              bh = scaled (34, s), rw = scaled (48, s);
    const int lw = std::max (scaled (72, s),
                             (int) (appBoldFont (16.0f).getStringWidthFloat ("Depth (st)") + (float) scaled (8, s)));
    const int sx = m + lw;

    presetChooser.setBounds (m, y0, W - 2 * m - scaled (52, s) - g, rh);
    presetButtonRect = presetChooser.getBounds ();
    presetGalleryLayer.setBounds (getLocalBounds ());
    saveButton.setBounds (presetChooser.getRight () + g, y0, scaled (52, s), rh);

    // The tabs share the width left of the two grid steppers. The third takes what the division by
    // 3 leaves over, so no gap appears before the steppers.
    const int ty = y0 + g + rh, sw = scaled (58, s);
    const int o = W - 2 * sw - 2 * g - m;
    const int tw = (o - m) / 3;
    tabRects[0] = {m, ty, tw, th};
    tabRects[1] = {m + tw, ty, tw, th};
    const int speedX = std::min (o, m + 2 * tw);
    tabRects[2] = {speedX, ty, o - speedX, th};
    rowsStepperRect = {o + g, ty, sw, th};
    columnsStepperRect = {W - m - sw, ty, sw, th};

    const int cy = th + y0 + 2 * g + rh;
    // The canvas gets the height that the other rows leave, but at least 120 scaled pixels. At
    // scale 1 and a height of 430 that is 194: the canvas runs from 102 to 296 and the bottom
    // buttons end at 420, one margin above the edge. A new row has to be subtracted here too.
    const int ch = std::max (scaled (120, s), H + (-scaled (8, s)) - m - 6 * g - y0 - th - bh - 4 * rh);
    for (auto* canvas : {&shapeCanvas, &depthCanvas, &speedCanvas})
        canvas->setBounds (m, cy, W - 2 * m, ch);
    const int cb = cy + ch;

    const int iy = cb + g, iw = scaled (26, s);
    // This row is laid out from the right: flip buttons, their label, nudge buttons and theirs.
    // The quick shapes then share what is left.
    const int F = W - 2 * iw - g - m;
    iconButtons[5].setBounds (F, iy, iw, rh);
    iconButtons[4].setBounds (F + iw + g, iy, iw, rh);
    flipLabel.setBounds (F - scaled (30, s) - g, iy, scaled (30, s), rh);
    const int I = F - scaled (30, s) - 3 * g - 2 * iw;
    iconButtons[6].setBounds (I - g, iy, iw, rh);
    iconButtons[7].setBounds (I + iw, iy, iw, rh);
    nudgeLabel.setBounds (I - 2 * g - scaled (38, s), iy, scaled (38, s), rh);
    // The width between the left margin and the nudge label, less the gaps and the two buttons
    // after the shapes, is split in eight. At scale 1 and a width of 480 that is 146 / 8, so 18
    // pixels each.
    const int L = (I - 2 * g - scaled (38, s) - 10 * g - scaled (56, s) - rh - m) / 8;
    for (int k = 0; k < 8; ++k)
        quickShapeButton (k).setBounds (m + k * (L + g), iy, L, rh);

    // The envelope shapes use the same row as the quick shapes; the two sets are never visible
    // together.
    const int ew = scaled (48, s);
    for (int k = 0; k < 5; ++k)
        iconButtons[(size_t) (12 + k)].setBounds (m + k * (ew + g), iy, ew, rh);
    // The Part's order from the left is flat, rise, fall, triangle, bump.
    iconButtons[15].setBounds (m + 4 * (ew + g), iy, ew, rh);
    iconButtons[16].setBounds (m + 3 * (ew + g), iy, ew, rh);

    // The two buttons follow whichever set of shapes is showing, so their place depends on the
    // tab.
    const int savedX = activeTab == 0 ? m + 8 * (L + g) : m + 5 * (ew + g);
    savedButton.setBounds (savedX, iy, scaled (56, s), rh);
    exportShapeButton.setBounds (savedX + scaled (56, s) + g, iy, rh, rh);

    // The anchor segments take the rest of the row, and the last one gets the remainder: at scale
    // 1 and a width of 480, 106 pixels become 35, 35 and 36. Without room for them the width is 0,
    // and mouseDown ignores segments of 7 pixels or less.
    const int ax = m + 5 * (ew + g) + scaled (56, s) + rh + 4 * g;
    int aw = (W - ax - m) / 3;
    if (aw < 1)
        aw = 0;
    anchorRects[0] = {ax, iy, aw, rh};
    anchorRects[1] = {ax + aw, iy, aw, rh};
    const int bothX = std::min (W - m, ax + 2 * aw);
    anchorRects[2] = {bothX, iy, W - m - bothX, rh};

    rateReadout.setBounds (speedCanvas.getRight () - m - scaled (240, s),
                           speedCanvas.getBottom () - scaled (6, s) - scaled (16, s), scaled (240, s), scaled (16, s));
    // The readout lies over the lower right corner of the speed canvas, so it must be in front of
    // it. The argument false leaves the keyboard focus alone.
    rateReadout.toFront (false);

    const int ry = cb + 2 * g + rh;
    // Both widths are 0 for a single note, which gives their room to the cycles slider.
    const int z = multiNote ? scaled (64, s) : 0;
    const int q = multiNote && AppSettings::instance ().lfoMatchSpeed ? scaled (78, s) : 0;
    cyclesPerBeatLabel.setBounds (W - m - 2 * z - q, ry, q, rh);
    cyclesPerBeatLabel.setVisible (q > 0);
    cyclesLabel.setBounds (m, ry, lw, rh);
    const int rx = W - m - 2 * z - q - (z >= 1 ? g : 0) - rw;
    cyclesSlider.setBounds (sx, ry, rx - sx - g, rh);
    cyclesReadout.setBounds (rx, ry, rw, rh);
    if (z >= 1)
    {
        sameModeRects[0] = {W - m - 2 * z, ry + rh / 8, z, rh - rh / 4};
        sameModeRects[1] = {W - m - z, ry + rh / 8, z, rh - rh / 4};
    }
    else
        sameModeRects = {};

    const int dy = cb + 3 * g + 2 * rh;
    depthLabel.setBounds (m, dy, lw, rh);
    depthSlider.setBounds (sx, dy, W - rw - sx - g - m, rh);
    depthReadout.setBounds (W - rw - m, dy, rw, rh);

    separatorY = cb + 4 * g + 3 * rh;
    const int by = separatorY + scaled (8, s), bw = scaled (96, s), bs = scaled (6, s);
    // Centres four buttons when an existing LFO is edited and three otherwise. At scale 1 and a
    // width of 480 the row starts at 39 or at 90.
    int x = editingExisting ? (W - 3 * bs - 4 * bw) / 2 : (W - 2 * bs - 3 * bw) / 2;
    for (auto* button : {&applyButton, &bakeButton, &deleteButton, &cancelButton})
    {
        if (button == &deleteButton && ! editingExisting)
            continue;
        button->setBounds (x, by, bw, bh);
        x += bw + bs;
    }
    deleteButton.setVisible (editingExisting);

    shapeCanvas.setVisible (activeTab == 0);
    depthCanvas.setVisible (activeTab == 1);
    speedCanvas.setVisible (activeTab == 2);
    // Buttons 0 to 11 belong to the shape tab, the envelope shapes to the other two.
    for (int i = 0; i < 17; ++i)
        iconButtons[(size_t) i].setVisible (i < 12 ? activeTab == 0 : activeTab != 0);
    nudgeLabel.setVisible (activeTab == 0);
    flipLabel.setVisible (activeTab == 0);
    rateReadout.setVisible (activeTab == 2);
}

//============================================================================== pointer
int LFODialog::gridStepperHit (const juce::MouseEvent& e, juce::Rectangle<int> rect)
{
    // Returns 1 for a step up, -1 for a step down and 0 for a press elsewhere. In the right 16
    // pixels the upper or lower half decides; in the rest a left press steps up and a right press
    // down.
    const auto p = e.getPosition ();
    if (rect.isEmpty () || ! rect.contains (p))
        return 0;
    if (p.x < rect.getRight () - 16)
        return e.mods.isRightButtonDown () ? -1 : 1;
    return p.y < rect.getY () + rect.getHeight () / 2 ? 1 : -1;
}

// Goes to the nearest listed division and then one place on. The current value may lie between
// two: 10 rows are equally far from 8 and 12, the strict comparison keeps 8, and a step leads to
// 12 or 6. At the ends 2 and 32 stay.
int LFODialog::stepGridDivision (int value, bool up) noexcept
{
    static constexpr int steps[] = {2, 3, 4, 6, 8, 12, 16, 24, 32};
    int nearest = 0;
    for (int i = 1; i < 9; ++i)
        if (std::abs (steps[i] - value) < std::abs (steps[nearest] - value))
            nearest = i;
    return steps[juce::jlimit (0, 8, nearest + (up ? 1 : -1))];
}

void LFODialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    auto& canvas = activeCanvas ();

    // The areas are tried in turn and the first that takes the press ends the method, so the
    // gallery comes before everything else and dragging the window last.
    if (presetGalleryMouseDown (p))
        return;
    if (const int rows = gridStepperHit (e, rowsStepperRect); rows != 0)
    {
        canvas.gridRows = stepGridDivision (canvas.gridRows, rows > 0);
        // From now on applyDepthLabels leaves the shape's rows alone. The depth and speed grids
        // need no such mark, as the depth slider does not touch them.
        if (activeTab == 0)
            shapeGridManual = true;
        canvas.repaint ();
        repaint ();
        return;
    }
    if (const int columns = gridStepperHit (e, columnsStepperRect); columns != 0)
    {
        canvas.gridColumns = stepGridDivision (canvas.gridColumns, columns > 0);
        canvas.repaint ();
        repaint ();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (! tabRects[(size_t) i].isEmpty () && tabRects[(size_t) i].contains (p))
        {
            setTab (i);
            return;
        }
    if (multiNote)
        for (int j = 0; j < 2; ++j)
            if (sameModeRects[(size_t) j].contains (p))
            {
                auto& settings = AppSettings::instance ();
                // Segment 1 stands for matched speed, segment 0 for the other mode. A press on the
                // segment already selected saves and renders nothing.
                if (settings.lfoMatchSpeed != (j == 1))
                {
                    settings.lfoMatchSpeed = j == 1;
                    settings.save ();
                    resized ();
                    updateCycleLabels ();
                }
                repaint ();
                return;
            }
    if (activeTab == 2 && speedAnchorEnabled)
        for (int j = 0; j < 3; ++j)
            if (anchorRects[(size_t) j].getWidth () > 7 && anchorRects[(size_t) j].contains (p))
            {
                // The rate depends on the anchor, so the readout is worked out again, at full
                // speed.
                if (j != speedAnchor)
                {
                    speedAnchor = j;
                    updateCycleLabels ();
                    updateRateReadout (1.0);
                }
                repaint ();
                return;
            }

    // Only a press in the top 37 pixels can move the window.
    if (e.y > 37)
        return;
    dragger.startDraggingComponent (this, e);
    draggingWindow = true;
}

void LFODialog::mouseDrag (const juce::MouseEvent& e)
{
    // Drags also arrive after presses on tabs or steppers. Without the flag those would move the
    // window from the start point of an earlier drag.
    if (draggingWindow)
        dragger.dragComponent (this, e, nullptr);
}

void LFODialog::mouseUp (const juce::MouseEvent&)
{
    draggingWindow = false;
}

} // namespace quirkstave
