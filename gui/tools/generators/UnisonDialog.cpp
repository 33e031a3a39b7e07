/*
 * Turns a voice count, a detune spread and a depth envelope into unison voices for one source note
 * and hands them to onPreview. Slider moves, typed values, the unit pills and canvas edits lead to
 * updatePreview, which rebuilds the voices from the current state. The detune slider holds
 * semitones or cents according to centsMode, so its range, value and mode have to change together,
 * which setCentsMode does. resized stores the positions that paint, paintSpread and mouseDown read
 * later.
 */
#include "gui/tools/generators/UnisonDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tools/generators/Unison.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Stands for detune and depth; in the spread drawing it is also the colour the stems approach as
// they move away from the centre.
const juce::Colour amber (0xFFF59E0B);

void styleValueLabel (juce::Label& label, juce::Colour colour)
{
    label.setFont (appFont (11.0f));
    label.setJustificationType (juce::Justification::centredRight);
    // One click or a double click starts editing, and losing the focus keeps the typed text
    // instead of discarding it, so onTextChange still gets it.
    label.setEditable (true, true, false);
    label.setColour (juce::Label::textColourId, colour);
    label.setColour (juce::Label::outlineWhenEditingColourId, colour);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF1E293B));
    label.setColour (juce::Label::textWhenEditingColourId, colour);
}
} // namespace

UnisonDialog::SemitoneDetentSlider::~SemitoneDetentSlider () = default;

// Pulls a dragged value onto the nearest detent when it is within captureWidth, and leaves it
// alone otherwise. With an interval of 1.0 and a width of 0.1, 6.93 becomes 7.0 while 6.85 stays,
// so the values between detents remain reachable. Alt turns the pull off, and values set outside a
// drag are not pulled.
double UnisonDialog::SemitoneDetentSlider::snapValue (double attempted, DragMode mode)
{
    if (mode == notDragging || detentInterval <= 0.0 || juce::ModifierKeys::currentModifiers.isAltDown ())
        return attempted;

    const double n = std::round (attempted / detentInterval) * detentInterval;

    // The limit matters when the range does not end on a detent: the nearest one could then lie
    // outside it.
    if (std::abs (attempted - n) <= captureWidth)
        return juce::jlimit (getMinimum (), getMaximum (), n);

    return attempted;
}

UnisonDialog::UnisonDialog () : ToolDialog ("Unison")
{
    const auto accent = Theme::get ().accent ();

    // The casts give the list a single pointer type; detuneSlider is a SemitoneDetentSlider, and a
    // braced list can't mix types.
    for (auto* slider : {(juce::Slider*) &voicesSlider, (juce::Slider*) &detuneSlider})
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&sliderLookAndFeel);
        addAndMakeVisible (*slider);
    }

    voicesSlider.setRange (2.0, 9.0, 1.0);
    detuneSlider.setRange (0.0, 12.0, 0.01);
    voicesSlider.onValueChange = [this]
    {
        voicesValueLabel.setText (juce::String (voiceCount ()), juce::dontSendNotification);
        updatePreview ();
    };
    detuneSlider.onValueChange = [this]
    {
        updateDetuneLabel ();
        updatePreview ();
    };
    // Set quietly: the roll adds no voice before the user's first change, so an untouched Apply
    // keeps nothing (an announced first value would preview by itself once the callbacks are set).
    voicesSlider.setValue (3.0, juce::dontSendNotification);
    detuneSlider.setValue (2.0, juce::dontSendNotification);

    voicesLabel.setText ("Voices", juce::dontSendNotification);
    detuneLabel.setText ("Detune", juce::dontSendNotification);

    for (auto* caption : {&voicesLabel, &detuneLabel})
    {
        caption->setFont (appFont (12.0f));
        caption->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*caption);
    }

    styleValueLabel (voicesValueLabel, accent);
    styleValueLabel (detuneValueLabel, amber);
    voicesValueLabel.setText ("3", juce::dontSendNotification);
    detuneValueLabel.setText ("2.00 st", juce::dontSendNotification);
    // getIntValue gives 0 for text without a leading number, so words fail the test for 2 to 9 and
    // the label goes back to the current count. An accepted number moves the slider, whose handler
    // then rewrites the label and previews.
    voicesValueLabel.onTextChange = [this]
    {
        const int n = voicesValueLabel.getText ().trim ().getIntValue ();

        if (n >= 2 && n <= 9)
            voicesSlider.setValue (n, juce::sendNotificationAsync);
        else
            voicesValueLabel.setText (juce::String (voiceCount ()), juce::dontSendNotification);
    };
    // The number is taken in the unit now in use, whatever unit text follows it, and held within
    // that unit's range. The slider has its new value at once and only the notification comes
    // later, so the label update below already shows the result; for text without a number it
    // brings the old value back.
    detuneValueLabel.onTextChange = [this]
    {
        if (const auto value = parseDetune (detuneValueLabel.getText ()))
            detuneSlider.setValue (juce::jlimit (0.0, centsMode ? 1200.0 : 12.0, *value), juce::sendNotificationAsync);

        updateDetuneLabel ();
    };
    addAndMakeVisible (voicesValueLabel);
    addAndMakeVisible (detuneValueLabel);

    depthLabel.setText ("Depth Env", juce::dontSendNotification);
    depthLabel.setFont (appFont (11.0f));
    depthLabel.setColour (juce::Label::textColourId, amber);
    addAndMakeVisible (depthLabel);

    depthCanvas.minValue = 0.0;
    depthCanvas.maxValue = 1.0;
    depthCanvas.curveColour = amber;
    // Both points carry 1.0, the top of the canvas, so the envelope starts out flat at full depth.
    AutomationPoint a, b;
    a.v = 1.0;
    b.t = 1.0;
    b.v = 1.0;
    depthCanvas.setPoints ({a, b});
    depthCanvas.onChange = [this] { updatePreview (); };
    addAndMakeVisible (depthCanvas);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    // The detune is kept in the slider's own unit, so it means something only together with the
    // centsMode beside it; restore needs both.
    history.capture = [this] {
        return HistSnap{voiceCount (), detuneSlider.getValue (), centsMode, depthCanvas.points};
    };
    history.restore = [this] (const HistSnap& snap) { restore (snap); };

    // Comes last because it sets the detents and also runs updatePreview, which uses the history,
    // the canvas and both sliders.
    setCentsMode (false);
}

UnisonDialog::~UnisonDialog ()
{
    // The sliders must let go of the shared look-and-feel before it is destroyed.
    voicesSlider.setLookAndFeel (nullptr);
    detuneSlider.setLookAndFeel (nullptr);
}

// Rebuilds the whole set of voices each time instead of adjusting the last one, so callers only
// need to have the controls in their final state. The spread is passed through detuneSemitones,
// not as the raw slider value, which may be in cents.
void UnisonDialog::updatePreview ()
{
    history.markChanged ();
    auto depth = depthCanvas.points;
    auto voices = buildUnisonVoices (sourceNote, voiceCount (), detuneSemitones (), depth);

    // Empty until the window's user sets it, as during the constructor's own call, and the voices
    // are then simply dropped.
    if (onPreview)
        onPreview (std::move (voices));

    repaint ();
}

// Switches the unit and converts the value so that the spread sounds the same: 2.00 st becomes 200
// c and back. When the unit is already the one asked for, the value is kept, but a preview still
// follows.
void UnisonDialog::setCentsMode (bool cents)
{
    const bool previous = centsMode;
    centsMode = cents;
    // Read before setRange, which forces the slider's value into the new range. Going from 200 c
    // to semitones, a later read would find 12 and turn it into 0.12 instead of 2.00.
    const double v = detuneSlider.getValue ();
    double value = v, limit = 12.0;

    if (cents)
    {
        detuneSlider.setRange (0.0, 1200.0, 1.0);
        detuneSlider.detentInterval = 100.0;
        detuneSlider.captureWidth = 10.0;
        value = previous == cents ? v : v * 100.0;
        limit = 1200.0;
    }
    else
    {
        detuneSlider.setRange (0.0, 12.0, 0.01);
        detuneSlider.detentInterval = 1.0;
        detuneSlider.captureWidth = 0.1;
        value = previous == cents ? v : v / 100.0;
    }

    // Quiet, so that the handler does not preview too; the single preview comes at the end, when
    // unit, range and value agree.
    detuneSlider.setValue (juce::jlimit (0.0, limit, value), juce::dontSendNotification);
    updateDetuneLabel ();
    repaint ();
    updatePreview ();
}

void UnisonDialog::updateDetuneLabel ()
{
    const double v = detuneSlider.getValue ();
    // Cutting off decimals is harmless in cents, because the slider's step of 1 already keeps the
    // value whole.
    detuneValueLabel.setText (centsMode ? juce::String ((int) v) + " c" : juce::String (v, 2) + " st",
                              juce::dontSendNotification);
}

// Finds the first number in free text, without regard to its unit: "2.5 st" gives 2.5 and "about
// 30 c" gives 30. A minus sign is skipped like other leading text, so "-3" gives 3. Text without a
// digit gives no value, which the caller must tell apart from 0.
std::optional<double> UnisonDialog::parseDetune (const juce::String& text)
{
    auto rest = text;

    while (rest.isNotEmpty () && ! (juce::CharacterFunctions::isDigit (rest[0]) || rest[0] == '.'))
        rest = rest.substring (1);

    if (rest.isEmpty () || ! rest.containsAnyOf ("0123456789"))
        return std::nullopt;

    // The leading number: digits with at most one point.
    int end = 0;
    bool point = false;

    // A second point ends the number, so "1.2.3" is read as 1.2.
    while (end < rest.length () && (juce::CharacterFunctions::isDigit (rest[end]) || (rest[end] == '.' && ! point)))
    {
        if (rest[end] == '.')
            point = true;

        ++end;
    }

    const auto number = rest.substring (0, end);

    // The check above looked at the whole rest, this one at the number alone: ". 5" has a digit
    // but its leading part is just a point.
    if (! number.containsAnyOf ("0123456789"))
        return std::nullopt;

    return number.getDoubleValue ();
}

void UnisonDialog::restore (const HistSnap& snap)
{
    // The unit has to come first. It sets the range the saved detune needs (700 c would be cut to
    // 12 in the semitone range) and converts the value still in the slider, which would spoil a
    // detune restored earlier.
    setCentsMode (snap.cents);
    voicesSlider.setValue (snap.voices, juce::dontSendNotification);
    detuneSlider.setValue (snap.detune, juce::dontSendNotification);
    voicesValueLabel.setText (juce::String (snap.voices), juce::dontSendNotification);
    updateDetuneLabel ();
    depthCanvas.setPoints (snap.depth);
    // setCentsMode has already previewed with the old voices and depth; this call sends the
    // complete snapshot.
    updatePreview ();
}

// The base class's result is not used; the answer comes from this window's own history.
bool UnisonDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    return redo ? history.redo () : history.undo ();
}

// onPreview is the callback that takes the finished voices, and it is retired here in addition to
// what the base class does.
void UnisonDialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onPreview);
}

void UnisonDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();

    // The top 44 scaled pixels move the window. The pills begin at 110, so the two areas don't
    // overlap.
    if (at.y < 44.0f * currentUiScale ())
    {
        dragger.startDraggingComponent (this, e);
        dragging = true;
        return;
    }

    if (semitonesPill.contains (at.toFloat ()))
        setCentsMode (false);
    else if (centsPill.contains (at.toFloat ()))
        setCentsMode (true);
}

void UnisonDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void UnisonDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void UnisonDialog::resized ()
{
    const float s = currentUiScale ();
    // Cuts to whole pixels. paint uses the same rounding for its title, hint and separators, so
    // they line up with the controls placed here.
    auto sc = [s] (double v) { return (int) (v * s); };
    const int W = getWidth ();
    voicesLabel.setBounds (sc (12), sc (48), sc (72), sc (28));
    voicesSlider.setBounds (sc (84), sc (48), W - sc (157), sc (28));
    voicesValueLabel.setBounds (W - sc (70), sc (48), sc (58), sc (28));
    detuneLabel.setBounds (sc (12), sc (79), sc (72), sc (28));
    detuneSlider.setBounds (sc (84), sc (79), W - sc (157), sc (28));
    detuneValueLabel.setBounds (W - sc (70), sc (79), sc (58), sc (28));
    toggleTop = sc (110);
    separatorY[0] = sc (136);
    depthLabel.setBounds (sc (12), sc (144), W - sc (24), sc (14));
    depthCanvas.setBounds (sc (12), sc (160), W - sc (24), sc (64));
    separatorY[1] = sc (227);
    spreadTop = sc (235);
    spreadHeight = sc (64);
    applyButton.setBounds (W - sc (238), sc (305), sc (110), sc (34));
    cancelButton.setBounds (W - sc (122), sc (305), sc (110), sc (34));

    const auto pillFont = appBoldFont (10.0f);
    // Both pills take the width of the longer word plus 12 scaled pixels on either side, so the
    // pair can be centred as one block and the second is just the first moved by its width.
    const float pw =
        24.0f * s + std::max (pillFont.getStringWidthFloat ("Semitones"), pillFont.getStringWidthFloat ("Cents"));
    const float px = (W - 2.0f * pw) / 2.0f;
    semitonesPill = {px, (float) toggleTop, pw, 20.0f * s};
    centsPill = semitonesPill.translated (pw, 0.0f);

    // The window sets its own height for the scale. setSize calls resized again, and the
    // comparison ends that after one more pass, since the height then matches; the layout above
    // depends on the width alone.
    if (getHeight () != sc (349))
        setSize (W, sc (349));
}

void UnisonDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const int W = getWidth ();
    const auto accent = Theme::get ().accent ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const auto bounds = getLocalBounds ().toFloat ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0E1220), 0.0f, 0.0f, juce::Colour (0xFF060A12), 0.0f,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f * s, 1.0f);

    const auto titleFont = appBoldFont (13.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText ("Detuned Unison", sc (12), sc (8), W - sc (24), sc (20), juce::Justification::centredLeft, true);
    // The reminder starts 10 scaled pixels after the measured title. In a narrow window its width
    // is held at 0 instead of going negative.
    const int rx = sc (12) + (int) titleFont.getStringWidthFloat ("Detuned Unison") + sc (10);
    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Apply: " + windowpaint::shortcutKeyText (ShortcutAction::unison), rx, sc (16),
                std::max (0, W - sc (12) - rx), sc (12), juce::Justification::centredLeft, true);
    // withAlpha also has a version taking a float from 0 to 1; the cast picks the byte version,
    // where 0x40 is about a quarter.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));

    // Three columns by two rows of small squares, measured from the right edge: the grip of the
    // title strip.
    for (const int column : {36, 28, 20})
        for (const int row : {12, 18})
            g.fillRect (juce::Rectangle<float> (W - column * s, row * s, 3.0f * s, 3.0f * s));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawText ("Click: add  |  Right: del  |  Shift: snap", sc (12), sc (30), W - sc (24), sc (14),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));

    for (const int y : separatorY)
        if (y > 0)
            g.fillRect (sc (12), y, W - 2 * sc (12), 1);

    // The unit toggle.
    const auto pillFont = appBoldFont (10.0f);

    // The two pills are drawn as halves of one shape: left first with its left corners rounded,
    // then right with its right corners, and square edges where they meet.
    for (const bool right : {false, true})
    {
        const auto r = right ? centsPill : semitonesPill;
        const bool selected = right == centsMode;
        const float corner = std::min ({2.5f * s, r.getWidth () / 2.0f, r.getHeight () / 2.0f});
        juce::Path shape;
        shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, ! right, right,
                                   ! right, right);

        if (selected)
        {
            g.setGradientFill (juce::ColourGradient (darkerBy (accent, 0.1f), 0.0f, r.getY (), darkerBy (accent, 0.4f),
                                                     0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
            // The light line leaves out the rounded corner: it starts after it on the left pill
            // and stops before it on the right one.
            g.fillRect (juce::Rectangle<float> (r.getX () + (right ? 0.0f : 2.5f * s), r.getY (),
                                                r.getWidth () - 2.5f * s, 1.5f * s));
            g.setColour (darkerBy (accent, 0.5f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14), 0.0f, r.getY (),
                                                     juce::Colour (0xF0040810), 0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colour (0xFF475569));
        }

        g.strokePath (shape, juce::PathStrokeType (0.8f));

        // The dividing line belongs to the left pill, just inside its right edge, and needs some
        // height because it is 4 px shorter than the pill.
        if (! right && r.getHeight () > 4.0f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
            g.fillRect (juce::Rectangle<float> (r.getRight () - 1.0f, r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
        }

        const juce::String text = right ? "Cents" : "Semitones";
        g.setFont (pillFont);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.drawText (text, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (text, r, juce::Justification::centred, false);
    }

    paintSpread (g, s);
}

// Draws a stem for each voice, placed by its detune around the centre line. Horizontal positions
// go through xOf, which scales to the current spread, so the drawing fills the panel much the same
// at 1 st and at 12 st; the caption and labels give the actual size.
void UnisonDialog::paintSpread (juce::Graphics& g, float s)
{
    const auto accent = Theme::get ().accent ();
    auto sc = [s] (double v) { return (float) (int) (v * s); }; // a text rectangle's bound
    const float P = 12.0f * s, T = (float) spreadTop, H = (float) spreadHeight, Wp = getWidth () - 24.0f * s;
    const juce::Rectangle<float> panel (P, T, Wp, H);
    g.setColour (juce::Colour (0xFF0D1119));
    g.fillRoundedRectangle (panel, 3.0f * s);
    g.setColour (juce::Colour (0xFF252535));
    g.drawRoundedRectangle (panel, 3.0f * s, 1.0f);

    const double d = detuneSemitones ();
    const int voices = voiceCount ();
    const auto offsets = unisonDetuneOffsets (voices, d);
    // The 8 percent margin keeps an offset of d inside the scale: at d = 2, r is 2.16 and the stem
    // stands at 0.926 of k. The floor of 0.1 avoids a division by zero and lets the stems close in
    // on the centre for very small spreads.
    const double r = std::max (0.1, d) * 1.08;
    const float cx = P + Wp / 2.0f, k = Wp * 0.42f;
    auto xOf = [&] (double o) { return cx + (float) (o / r) * k; };

    if (d > 0.000001)
    {
        // Reaches 10 scaled pixels beyond an offset of d and fades to nothing at both ends, so the
        // glow has no visible edge.
        const float b = k * (float) (d / r) + 10.0f * s;
        juce::ColourGradient glow (accent.withAlpha ((juce::uint8) 0), cx - b, 0.0f, accent.withAlpha ((juce::uint8) 0),
                                   cx + b, 0.0f, false);
        glow.addColour (0.5, accent.withAlpha ((juce::uint8) 0x1a));
        g.setGradientFill (glow);
        g.fillRect (juce::Rectangle<float> (cx - b, T + 6.0f * s, 2.0f * b, H - 26.0f * s));
    }

    const float baseline = T + H - 20.0f * s;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x18));
    g.fillRect (juce::Rectangle<float> (P + 8.0f * s, baseline, Wp - 16.0f * s, 1.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x30));
    g.fillRect (juce::Rectangle<float> (cx - 0.5f * s, baseline - 3.0f * s, 1.0f * s, 6.0f * s));

    // The sign is given as UTF-8 bytes, which a juce::String must be told; its plain char
    // constructor expects ASCII.
    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));
    // Cents are rounded, not cut, because the product may fall just short: 0.29 * 100 comes out
    // slightly below 29 in floating point.
    const auto caption =
        juce::String (voices) + " VOICES   " + plusMinus
        + (centsMode ? juce::String (juce::roundToInt (d * 100.0)) + " C" : juce::String (d, 2) + " ST");
    g.setFont (makeUiFont (9.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText (caption, juce::Rectangle<float> (P + sc (10), T + sc (5), Wp - sc (20), sc (12)),
                juce::Justification::centredLeft, true);

    const auto labelFont = appBoldFont (9.0f);
    const float room = labelFont.getStringWidthFloat ("+00.00st") + 4.0f * s;
    float gap = Wp;

    // Finds the smallest distance between neighbours and counts on ascending offsets; a step down
    // would give a negative gap and hide labels. With fewer than two offsets the gap stays the
    // panel's width.
    for (size_t i = 1; i < offsets.size (); ++i)
        gap = std::min (gap, xOf (offsets[i]) - xOf (offsets[i - 1]));

    // Decided once for the whole row against the width of a long sample label, so the labels don't
    // come and go singly. When there is no room, the first, the last and the centre stem keep
    // theirs.
    allLabelsDrawn = room <= gap;
    // With no offsets at all, a single stem is drawn in the centre.
    const auto shown = offsets.empty () ? std::vector<double> (1, 0.0) : offsets;

    for (size_t i = 0; i < shown.size (); ++i)
    {
        const double o = shown[i];
        const float x = xOf (o);
        // How far out the stem is: 0 at the centre, 1 at an offset of d. It is forced to 0 when
        // there is no detune, where the division would fail.
        const float m = (d / r > 0.000001 && d > 0.0) ? (float) (std::abs (o) / d) : 0.0f;
        const auto c = accent.interpolatedWith (amber, juce::jlimit (0.0f, 1.0f, m));
        // Stems lose up to a quarter of their height on the way out: at scale 1 with the panel 64
        // high, 22 px at the centre and 16.5 px at the outside.
        const float h = (H - 42.0f * s) * (1.0f - 0.25f * m), y0 = baseline - h;
        g.setColour (c.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (x - 4.0f * s, y0 - 2.0f * s, 8.0f * s, h + 2.0f * s, 4.0f * s);
        g.setGradientFill (juce::ColourGradient (c, 0.0f, y0, darkerBy (c, 0.55f), 0.0f, baseline, false));
        g.fillRoundedRectangle (x - 2.0f * s, y0, 4.0f * s, h, 2.0f * s);
        g.setColour (brighterBy (c, 0.35f));
        g.fillEllipse (x - 2.4f * s, y0 - 2.4f * s, 4.8f * s, 4.8f * s);

        const bool centre = std::abs (o) <= 0.000000001;

        if (centre || allLabelsDrawn || i == 0 || i + 1 == shown.size ())
        {
            // At no detune the outer offsets come out as -0.0, which would print "+-0.00".
            const double offset = o == 0.0 ? 0.0 : o;
            const auto text = (offset >= 0.0 ? "+" : "")
                              + (centsMode ? juce::String (juce::roundToInt (offset * 100.0)) + "c"
                                           : juce::String (offset, 2) + "st");
            g.setFont (labelFont);
            g.setColour ((centre ? juce::Colours::white : c).withAlpha ((juce::uint8) 0xd9));
            g.drawText (text, juce::Rectangle<float> (x - sc (30), baseline + sc (5), sc (60), sc (12)),
                        juce::Justification::centred, false);
        }
    }
}

} // namespace quirkstave
