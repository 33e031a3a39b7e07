/*
 * Shows the strum settings and asks for a new preview when they change; the notes themselves are
 * not touched here. Canvas edits, slider moves and presses on the painted segments meet in
 * changedSetting, which marks the history, previews and repaints. resized stores the rectangles
 * that paint draws and mouseDown tests, so the three must agree. The amount lives in amountBeats,
 * with slider, readout and chips kept in step by hand.
 */
#include "gui/tools/generators/StrumDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

namespace
{
AutomationPoint pt (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

const char* const canvasHint = "Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap";
} // namespace

// Time runs from 0 to 1 and the value from -1 up to 0. Preset 1 holds back (still -0.75 at half
// time), preset 2 hurries (already -0.35 at 0.2), and 0 or an unknown number gives the straight
// line, so a stray index still yields a usable curve.
std::vector<AutomationPoint> StrumDialog::presetCurve (int preset)
{
    switch (preset)
    {
        case 1:
            return {pt (0, -1), pt (0.5, -0.75), pt (0.8, -0.35), pt (1, 0)};
        case 2:
            return {pt (0, -1), pt (0.2, -0.35), pt (0.5, -0.1), pt (1, 0)};
        default:
            return {pt (0, -1), pt (1, 0)};
    }
}

StrumDialog::StrumDialog () : ToolDialog ("Strum")
{
    curveCanvas.gridColumns = 8;
    curveCanvas.gridRows = 4;
    curveCanvas.tiedEndpoints = false;
    curveCanvas.setPoints (presetCurve (0));
    curveCanvas.onChange = [this] { changedSetting (); };
    addAndMakeVisible (curveCanvas);

    // Drawn on the buttons only: the canvas takes its points from presetCurve, so a changed preset
    // needs its icon changed here as well.
    const std::vector<std::pair<float, float>> icons[3] = {
        {{0.0f, -1.0f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.25f, -0.9f}, {0.5f, -0.7f}, {0.75f, -0.3f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.25f, -0.3f}, {0.5f, -0.1f}, {0.75f, -0.02f}, {1.0f, 0.0f}},
    };

    for (int i = 0; i < 3; ++i)
    {
        auto& button = curveButtons[(size_t) i];
        button.iconPoints = icons[i];
        button.selected = i == 0;
        button.onClick = [this, i]
        {
            curveCanvas.setPoints (presetCurve (i));
            selectCurvePreset (i);
        };
        addAndMakeVisible (button);
    }

    amountLabel.setText ("Amount", juce::dontSendNotification);
    amountLabel.setFont (appFont (15.0f));
    amountLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (amountLabel);

    amountReadout.setFont (appFont (15.0f));
    amountReadout.setColour (juce::Label::textColourId, Theme::get ().accent ());
    amountReadout.setJustificationType (juce::Justification::centredRight);
    amountReadout.setEditable (false);
    addAndMakeVisible (amountReadout);

    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountSlider.setRange (0.03125, 2.0, 0.03125);
    amountSlider.setLookAndFeel (&sliderLookAndFeel);
    // Marks the amount as the slider's, which keeps paint from lighting a chip even where the
    // value equals one.
    amountSlider.onValueChange = [this]
    {
        amountBeats = amountSlider.getValue ();
        amountFromSlider = true;
        updateAmountReadout ();
        changedSetting ();
    };
    // The asynchronous start value runs the handler once the roll has set the callbacks: that is
    // the first preview.
    amountSlider.setValue (0.125, juce::sendNotificationAsync);
    addAndMakeVisible (amountSlider);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    // HistSnap is filled by position, so this list must follow the order of its fields. The seed
    // is part of it so that a random strum comes back with the seed it had.
    history.capture = [this]
    { return HistSnap{direction, endMode, amountBeats, amountFromSlider, seed, curveCanvas.points, curvePreset}; };
    history.restore = [this] (const HistSnap& snap) { restore (snap); };

    updateAmountReadout ();
}

StrumDialog::~StrumDialog ()
{
    // sliderLookAndFeel is declared after the slider and so destroyed before it; the slider has to
    // let go of it first.
    amountSlider.setLookAndFeel (nullptr);
}

void StrumDialog::changedSetting ()
{
    history.markChanged ();
    preview ();
    repaint ();
}

// Has to run again after tempoBpm changes, since the text depends on it: 0.125 beats last 62.5 ms
// at 120 BPM but 125 ms at 60.
void StrumDialog::updateAmountReadout ()
{
    const auto text = windowpaint::durationText (tempoBpm, amountBeats);
    amountReadout.setText (text, juce::dontSendNotification);
    repaint ();
}

// Marks the button and remembers the number; the points are set by the caller. changedSetting does
// not come through here, so after an edit on the canvas the last chosen preset stays marked.
void StrumDialog::selectCurvePreset (int preset)
{
    curvePreset = preset;

    for (int i = 0; i < 3; ++i)
    {
        curveButtons[(size_t) i].selected = i == preset;
        curveButtons[(size_t) i].repaint ();
    }
}

// Copies point for point in the canvas's order: v becomes p, while hix, hiy, hox, hoy and broken
// go along unchanged. An empty canvas gives an empty curve.
PitchCurve StrumDialog::curveAsPitchPoints () const
{
    PitchCurve curve;

    for (const auto& a : curveCanvas.points)
    {
        PitchPoint p;
        p.t = a.t;
        p.p = a.v;
        p.hix = a.hix;
        p.hiy = a.hiy;
        p.hox = a.hox;
        p.hoy = a.hoy;
        p.broken = a.broken;
        curve.push_back (p);
    }

    return curve;
}

void StrumDialog::restore (const HistSnap& snap)
{
    direction = snap.direction;
    endMode = snap.endMode;
    seed = snap.seed;
    amountBeats = snap.amountBeats;
    amountFromSlider = snap.amountFromSlider;
    // Quiet, because the slider's handler would overwrite the amountFromSlider just restored and
    // preview before the curve is back.
    amountSlider.setValue (amountBeats, juce::dontSendNotification);
    updateAmountReadout ();
    curveCanvas.setPoints (snap.curve);
    selectCurvePreset (snap.curvePreset);
    history.markChanged ();
    preview ();
    repaint ();
}

// The base class is told first and its result is not used; the answer is that of this window's own
// history.
bool StrumDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    return redo ? history.redo () : history.undo ();
}

// Tests the areas in turn and stops at the first hit, beginning with the title strip that moves
// the window. A press that hits none changes nothing.
void StrumDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();

    if (at.y < (int) (40 * currentUiScale ()))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    if (const int segment = windowpaint::segmentAt (directionSegments, at); segment >= 0)
    {
        direction = segment;

        // A press on Random draws a new seed even when Random is already chosen, so pressing again
        // gives another variation. Up and Down leave the seed alone.
        if (segment == 2)
            seed = juce::Random::getSystemRandom ().nextInt ();

        changedSetting ();
        return;
    }

    if (const int chip = windowpaint::segmentAt (chipCells, at); chip >= 0)
    {
        // The slider follows quietly so that its handler can't claim the amount and unlight the
        // chip. The chip values are multiples of the slider's 0.03125 step within its range, so
        // both show the same amount.
        amountBeats = chipBeats[chip];
        amountSlider.setValue (amountBeats, juce::dontSendNotification);
        amountFromSlider = false;
        updateAmountReadout ();
        changedSetting ();
        return;
    }

    if (const int pill = windowpaint::segmentAt (endModePills, at); pill >= 0)
    {
        endMode = pill;
        changedSetting ();
    }
}

void StrumDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void StrumDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void StrumDialog::resized ()
{
    const float s = currentUiScale ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const int W = getWidth ();
    const auto font = appFont (15.0f);
    // The captions get at least their scaled width but grow with the font; the slider and the End
    // Mode pills start after them.
    const int lw = std::max (sc (95), (int) font.getStringWidthFloat ("Amount") + sc (10));
    const int ew = std::max (sc (100), (int) font.getStringWidthFloat ("End Mode") + sc (10));

    directionLabel = {sc (12), sc (64), sc (86), sc (32)};
    directionSegments = {{sc (104), sc (65), sc (58), sc (30)},
                         {sc (162), sc (65), sc (58), sc (30)},
                         {sc (220), sc (65), sc (72), sc (30)}};

    // Counted from the right edge: at scale 1 the buttons start at W - 110, W - 76 and W - 42,
    // leaving 4 px between them and 12 px at the edge.
    for (int i = 0; i < 3; ++i)
        curveButtons[(size_t) i].setBounds (W - sc (110 - 34 * i), sc (64), sc (30), sc (32));

    curveCanvas.setBounds (sc (12), sc (102), W - sc (24), sc (110));
    separatorY[0] = sc (218);
    amountLabel.setBounds (sc (12), sc (228), lw, sc (32));
    amountSlider.setBounds (lw + sc (12), sc (228), W - lw - sc (95), sc (32));
    amountReadout.setBounds (W - sc (77), sc (228), sc (65), sc (32));
    separatorY[1] = sc (264);
    chipRow = {sc (12), sc (274), W - sc (24), sc (28)};
    chipCells = windowpaint::equalCells (chipRow, 6);
    separatorY[2] = sc (310);
    endModeLabel = {sc (12), sc (320), ew, sc (32)};
    endModePills = {{ew + sc (20), sc (323), sc (84), sc (26)}, {ew + sc (104), sc (323), sc (72), sc (26)}};
    applyButton.setBounds (W - sc (236), sc (360), sc (110), sc (36));
    cancelButton.setBounds (W - sc (116), sc (360), sc (110), sc (36));
}

void StrumDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const int W = getWidth ();
    windowpaint::drawFrame (g, W, getHeight ());
    const float titleWidth = windowpaint::drawTitle (g, "Strum Generator", W, s);
    windowpaint::drawShortcutReminder (g, titleWidth, W, s, windowpaint::shortcutKeyText (ShortcutAction::strum));
    windowpaint::drawGrip (g, W);
    windowpaint::drawCanvasHint (g, canvasHint, W, s);

    for (const int y : separatorY)
        windowpaint::drawSeparator (g, y, W);

    g.setFont (appFont (15.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Direction", directionLabel, juce::Justification::centredLeft, false);
    // A text's position is the number stored in direction, so this order, directionSegments and
    // the test for 2 in mouseDown belong together.
    windowpaint::drawSegments (g, directionSegments, {"Up", "Down", "Random"}, direction, 15.0f, 0.35f);

    // Stays -1, no chip lit, after a slider move. The tolerance of 0.001 is far below the smallest
    // distance between chips, 0.03125, so at most one matches: 0.25 beats gives index 3, drawn as
    // 1/4.
    int chip = -1;

    for (int i = 0; i < 6 && ! amountFromSlider; ++i)
        if (std::abs (chipBeats[i] - amountBeats) < 0.001)
            chip = i;

    windowpaint::drawSegments (g, chipCells, {"1/32", "1/16", "1/8", "1/4", "1/2", "1"}, chip, 14.0f, 0.35f);
    g.setFont (appFont (15.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawFittedText ("End Mode", endModeLabel, juce::Justification::centredLeft, 1);
    windowpaint::drawSegments (g, endModePills, {"Maintain", "Extend"}, endMode, 14.0f, (float) 0x59 / 255.0f);
}

} // namespace quirkstave
