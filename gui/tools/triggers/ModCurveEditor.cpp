/*
 * Turns a route's curve and output range into an editable panel and reports each edit back.
 * setRoute copies the route in; canvas edits and the two range fields then report through
 * onCurveChange. resized works out the rectangles that paint draws and mouseDown tests, so layout,
 * drawing and presses share one set of numbers. stepCount ties the grid rows and the Steps preset
 * to the current range. While liveInput is set, a timer repaints the panel and paintOverChildren
 * marks the input's place on the curve.
 */
#include "gui/tools/triggers/ModCurveEditor.h"
#include "settings/UiScale.h"

#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{

namespace
{
using Rect = juce::Rectangle<float>;

// Sets only t and v; the other fields keep their defaults, so a preset that needs handles sets
// them afterwards.
AutomationPoint pointAt (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

// Evaluates the curve at t, clamped to 0..1 so a mapped value stays within the output range. Fewer
// than two points make no curve and give 0.
double valueOf (const std::vector<AutomationPoint>& points, double t)
{
    if (points.size () < 2)
        return 0.0;
    return juce::jlimit (0.0, 1.0, AutomationCurve (points).curveValueAt (t));
}

// Moves each colour channel a sixth of the way to white and keeps alpha. The fraction is cut off:
// 0x22 (34) becomes 255 - 221 * 0.8333 = 70.8, so 70.
juce::Colour lifted (juce::Colour c)
{
    const auto up = [] (juce::uint8 x) { return (juce::uint8) (255 - (255 - x) * 0.8333333); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}
} // namespace

juce::String formatRangeValue (double x)
{
    // The size limit keeps the integer cast in range; larger and non-finite values take the
    // decimal branch. 12.0 reads "12", 2.5 reads "2.5".
    if (std::isfinite (x) && x == std::floor (x) && std::abs (x) < 1e15)
        return juce::String ((juce::int64) x);
    return juce::String (x, 1);
}

ModCurveEditor::ModCurveEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The canvas works in 0..1 whatever the output range is. readoutText applies the range
    // afterwards, so editing the range leaves the curve's points alone.
    canvas.minValue = 0.0;
    canvas.maxValue = 1.0;
    // A transfer curve may start and end at different heights, as Linear does with 0 and 1, so its
    // ends are not tied together.
    canvas.tiedEndpoints = false;
    canvas.showTieButton = false;
    canvas.gridColumns = 8;
    canvas.gridRows = 8;
    canvas.onChange = [this]
    {
        if (onCurveChange)
            onCurveChange ();
        repaint ();
    };
    for (auto* field : {&minField, &maxField})
    {
        field->setFont (appFont (13.0f));
        field->setJustificationType (juce::Justification::centred);
        // One click or a double click starts editing; the final false means that losing the focus
        // keeps the typed text instead of discarding it.
        field->setEditable (true, true, false);
        field->setColour (juce::Label::textColourId, juce::Colour (0xffa0aec0));
        field->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff3a3a48));
        field->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff0f0f14));
        field->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffa0aec0));
        addAndMakeVisible (*field);
    }
    minField.onTextChange = [this] { rangeEdited (minField, rangeMin); };
    maxField.onTextChange = [this] { rangeEdited (maxField, rangeMax); };
    addAndMakeVisible (canvas);
    startTimer (33);
}

ModCurveEditor::~ModCurveEditor ()
{
    stopTimer ();
}

// Takes over a typed limit. Text without a number reads as 0, and a non-finite result is replaced
// by 0. The value is stored first because the grid rows and the owner's handler read it. The
// minimum may exceed the maximum: with 12 to -12, a curve value of 0.25 maps to 12 - 24 * 0.25 =
// 6.
void ModCurveEditor::rangeEdited (juce::Label& field, double& value)
{
    const double v = field.getText ().getDoubleValue ();
    value = std::isfinite (v) ? v : 0.0;
    updateSnapDivisions ();
    if (onCurveChange)
        onCurveChange ();
    repaint ();
}

// Loads a route without sending the fields' change notification, so filling them in does not count
// as an edit. Target and range are set before updateSnapDivisions, which depends on both. Call it
// before the panel gets its size, as resized measures the label column from these range texts.
void ModCurveEditor::setRoute (const TriggerRouteRecord& route, int target)
{
    curveTarget = target;
    rangeMin = route.outMin;
    rangeMax = route.outMax;
    canvas.setPoints (route.curve.empty () ? TriggerRouteRecord::defaultCurve () : route.curve);
    minField.setText (formatRangeValue (rangeMin), juce::dontSendNotification);
    maxField.setText (formatRangeValue (rangeMax), juce::dontSendNotification);
    updateSnapDivisions ();
}

int ModCurveEditor::stepCount () const noexcept
{
    if (curveTarget != 1)
        return 8;
    const double span = std::abs (rangeMax - rangeMin);
    // The cap at 1000 comes before the cast so that a huge span cannot overflow int; a span that
    // is itself infinite counts as 48. Fractions are cut off: -12..12 gives 24 steps, 0..2.9 gives
    // 2, 0..0.5 is raised to 2 and -60..60 is held at 48.
    const int whole = std::isfinite (span) ? (int) juce::jmin (1000.0, span) : 48;
    return juce::jlimit (2, 48, whole);
}

// Has to run after each change of target or range, since the canvas keeps its own copy of the row
// count. The panel is repainted too because it draws the range labels beside the canvas.
void ModCurveEditor::updateSnapDivisions ()
{
    canvas.gridRows = stepCount ();
    canvas.repaint ();
    repaint ();
}

juce::String ModCurveEditor::unitSuffix () const
{
    return curveTarget == 1 ? " st" : "";
}

void ModCurveEditor::applyPreset (Preset preset)
{
    std::vector<AutomationPoint> points;
    switch (preset)
    {
        case Preset::linear:
            points = {pointAt (0.0, 0.0), pointAt (1.0, 1.0)};
            break;
        case Preset::invert:
            points = {pointAt (0.0, 1.0), pointAt (1.0, 0.0)};
            break;
        case Preset::sCurve:
        {
            // The same two end points as Linear; only the mirrored hox and hix values set this
            // curve apart.
            auto a = pointAt (0.0, 0.0), b = pointAt (1.0, 1.0);
            a.hox = 0.25;
            b.hix = -0.25;
            points = {a, b};
            break;
        }
        case Preset::steps:
        {
            // Each level gets a point at its start and one 0.001 before the next level, which
            // makes flat treads with steep risers. With n = 8 the points run (0, 0), (0.124, 0),
            // (0.125, 0.125), (0.249, 0.125) up to (1, 1), 17 in all. Even at 48 steps a tread is
            // about 0.021 wide, so t keeps rising from point to point.
            const int n = stepCount ();
            for (int i = 0; i <= n; ++i)
            {
                points.push_back (pointAt (i / (double) n, i / (double) n));
                if (i < n)
                    points.push_back (pointAt ((i + 1) / (double) n - 0.001, i / (double) n));
            }
            break;
        }
    }
    canvas.setPoints (points);
    repaint ();
}

// Maps the curve value into the output range and shows it as it is when overrideOutput is set,
// else as the distance from the value at anchorInput. With -12..12, a curve value of 0.75 at the
// input and 0.5 at the anchor give 6 and 0, so the text ends in "Offset: +6.0 st" for a pitch
// target. It does not check liveInput; paintOverChildren does that before calling.
juce::String ModCurveEditor::readoutText (double input) const
{
    const double in = juce::jlimit (0.0, 1.0, input);
    const double out = valueOf (canvas.points, in);
    const double v = rangeMin + (rangeMax - rangeMin) * out;
    if (overrideOutput)
        return "In: " + juce::String (in, 2) + "  Out: " + juce::String (v, 1) + unitSuffix ();
    const double a = valueOf (canvas.points, anchorInput);
    const double d = v - (rangeMin + (rangeMax - rangeMin) * a);
    return "In: " + juce::String (in, 2) + "  Offset: " + (d >= 0.0 ? "+" : "") + juce::String (d, 1) + unitSuffix ();
}

// Lays the panel out from top to bottom, each part placed from the one before: the label column
// narrows the canvas, the canvas bottom sets rowY, and rowY places fields, presets and buttons.
// Sizes are scaled and then floored to whole pixels.
void ModCurveEditor::resized ()
{
    const float s = currentUiScale ();
    const auto px = [s] (float v) { return std::floor (v * s); };
    const float pad = px (14.0f), w = (float) getWidth (), h = (float) getHeight ();
    headerHeight = px (42.0f);
    rangeTextWidth = std::ceil (appFont (12.0f).getStringWidthFloat ("Output Range:")) + px (2.0f);
    // Must be the font paint uses for the two range labels, or the measured column would not fit
    // them.
    const auto bold = appBoldFont (9.0f);
    const float texts = std::ceil (juce::jmax (bold.getStringWidthFloat (formatRangeValue (rangeMax) + unitSuffix ()),
                                               bold.getStringWidthFloat (formatRangeValue (rangeMin) + unitSuffix ())));
    labelColumn = juce::jmax (px (28.0f), texts + px (4.0f));
    const float cw = w - 2.0f * pad - labelColumn;
    // The canvas is never taller than it is wide, and the 210 units held back leave room for the
    // header and the rows below. In a very low panel the height stops at 0 instead of going
    // negative.
    const float ch = juce::jmin (h - px (210.0f), cw);
    canvas.setBounds (Rect (labelColumn + pad, headerHeight, cw, juce::jmax (0.0f, ch)).toNearestInt ());
    // The gap of 28 units takes the input caption and, below it, the live readout.
    rowY = (float) canvas.getBottom () + px (28.0f);
    minField.setBounds (Rect (pad + rangeTextWidth + px (16.0f), rowY, px (55.0f), px (24.0f)).toNearestInt ());
    maxField.setBounds (Rect ((float) minField.getRight () + px (40.0f), rowY, px (55.0f), px (24.0f)).toNearestInt ());
    // Four buttons share the width left by both margins and three gaps of 4. At scale 1 and width
    // 400 each gets (400 - 12 - 28) / 4 = 90.
    const float B = std::floor ((w - px (12.0f) - 2.0f * pad) / 4.0f);
    for (int i = 0; i < 4; ++i)
        presets[(size_t) i] = Rect (pad + (float) i * (B + px (4.0f)), rowY + px (32.0f), B, px (26.0f));
    const float by = rowY + px (32.0f) + px (34.0f);
    cancelButton = Rect (w - pad - px (90.0f), by, px (90.0f), px (30.0f));
    applyButton = cancelButton.withX (cancelButton.getX () - px (8.0f) - px (90.0f));
}

void ModCurveEditor::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float w = (float) getWidth (), h = (float) getHeight (), pad = 14.0f * s;
    const auto bounds = Rect (0.0f, 0.0f, w, h);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), 0.0f, juce::Colour (0xf2060a12), h));
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f * s, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (14.0f));
    g.drawText (inputCaption + "  " + juce::String::charToString (0x2192) + "  " + outputCaption,
                Rect (pad, 8.0f * s, w - 2.0f * pad, 20.0f * s), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x40ffffff));
    for (float x : {44.0f, 34.0f, 24.0f})
        for (float y : {10.0f, 18.0f})
            g.fillEllipse (w - x * s, y * s, 4.0f * s, 4.0f * s);
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (10.0f));
    g.drawText ("Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap", Rect (pad, 26.0f * s, w - 2.0f * pad, pad),
                juce::Justification::centredLeft, true);

    const auto c = canvas.getBounds ().toFloat ();
    g.setFont (appBoldFont (9.0f));
    g.drawText (inputCaption, Rect (c.getX (), c.getBottom () + s, c.getWidth (), 12.0f * s),
                juce::Justification::centred, true);
    {
        // The saved state confines the quarter turn to this caption; without it everything drawn
        // later would be rotated too. The box is 120 wide before the turn and so 120 high after
        // it.
        juce::Graphics::ScopedSaveState save (g);
        const juce::Point<float> centre (c.getX () - 16.0f * s, c.getCentreY ());
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (outputCaption, Rect (120.0f * s, 12.0f * s).withCentre (centre), juce::Justification::centred,
                    true);
    }
    g.setColour (juce::Colour (0xffa0aec0));
    const float column = labelColumn;
    g.drawText (formatRangeValue (rangeMax) + unitSuffix (),
                Rect (c.getX () - 2.0f * s - column, c.getY (), column, 12.0f * s), juce::Justification::centredRight);
    g.drawText (formatRangeValue (rangeMin) + unitSuffix (),
                Rect (c.getX () - 2.0f * s - column, c.getBottom () - 12.0f * s, column, 12.0f * s),
                juce::Justification::centredRight);

    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (12.0f));
    g.drawText ("Output Range:", Rect (pad, rowY, rangeTextWidth + 4.0f * s, 26.0f * s),
                juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (11.0f));
    const bool pitch = curveTarget == 1;
    const auto minR = minField.getBounds ().toFloat (), maxR = maxField.getBounds ().toFloat ();
    if (pitch)
        for (const auto& f : {minR, maxR})
            g.drawText ("st", Rect (f.getRight () + 2.0f * s, rowY, 20.0f * s, 26.0f * s),
                        juce::Justification::centredLeft);
    // For a pitch target "to" moves right, starting where the "st" box after the first field ends
    // (2 + 20 = 22).
    g.drawText ("to", Rect (minR.getRight () + (pitch ? 22.0f : 4.0f) * s, rowY, 20.0f * s, 26.0f * s),
                juce::Justification::centred);

    // Same order as the Preset enum, because mouseDown casts the button index straight to a
    // Preset.
    const char* const names[] = {"Linear", "Invert", "S-Curve", "Steps"};
    for (int i = 0; i < 4; ++i)
    {
        const auto r = presets[(size_t) i];
        const bool hov = r.contains (hover);
        g.setColour (juce::Colour (hov ? 0xff1e293b : 0xff141a26));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (juce::Colour (0xff475569));
        g.drawRoundedRectangle (r, 3.0f * s, 0.6f);
        g.setColour (hov ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (appBoldFont (11.0f));
        g.drawText (names[i], r, juce::Justification::centred);
    }
    for (const auto& [r, base, label] : {std::make_tuple (applyButton, juce::Colour (0xff22c55e), "Apply"),
                                         std::make_tuple (cancelButton, juce::Colour (0xffef4444), "Cancel")})
    {
        g.setColour (base.withAlpha (r.contains (hover) ? 0.3f : 0.15f));
        g.fillRoundedRectangle (r, 4.0f * s);
        // The cast selects the 0..255 overload of withAlpha; 0x99 is 153 of 255, an opacity of
        // 0.6.
        g.setColour (base.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (r, 4.0f * s, 1.0f);
        g.setColour (lifted (base));
        g.setFont (appBoldFont (12.0f));
        g.drawText (label, r, juce::Justification::centred);
    }
}

// Draws the live marker here rather than in paint because the canvas is a child and would cover
// it.
void ModCurveEditor::paintOverChildren (juce::Graphics& g)
{
    if (! liveInput)
        return;
    const float s = currentUiScale ();
    const auto c = canvas.getBounds ().toFloat ();
    const double in = juce::jlimit (0.0, 1.0, liveInput ());
    const double out = valueOf (canvas.points, in);
    const float px = c.getX () + c.getWidth () * (float) in;
    // Values use the middle 90 % of the canvas height: on a canvas 200 high, 0 lies 10 above the
    // bottom and 1 lies 190 above it. The dot stays on the drawn curve only while the canvas uses
    // the same margins.
    const float py = c.getBottom () - 0.9f * c.getHeight () * (float) out - 0.05f * c.getHeight ();
    g.setColour (juce::Colour (0x5022c55e));
    g.fillRect (Rect (px, c.getY (), 1.0f, c.getHeight ()));
    g.fillRect (Rect (c.getX (), py, c.getWidth (), 1.0f));
    g.setColour (juce::Colour (0x3022c55e));
    g.fillEllipse (Rect (14.0f * s, 14.0f * s).withCentre ({px, py}));
    g.setColour (juce::Colour (0xff22c55e));
    g.fillEllipse (Rect (10.0f * s, 10.0f * s).withCentre ({px, py}));
    g.setColour (juce::Colours::white);
    g.drawEllipse (Rect (10.0f * s, 10.0f * s).withCentre ({px, py}), 1.2f * s);
    g.setColour (juce::Colour (0xff22c55e));
    g.setFont (appBoldFont (11.0f));
    g.drawText (readoutText (in), Rect (c.getX (), c.getBottom () + 13.0f * s, c.getWidth (), 14.0f * s),
                juce::Justification::centred);
}

void ModCurveEditor::timerCallback ()
{
    // The input can move without any mouse or edit event, so it is polled by repainting; without a
    // live input there is nothing to refresh.
    if (liveInput)
        repaint ();
}

// Tests the header first, then presets, Apply and Cancel, using the rectangles from the last
// resized. Presses on the canvas or the fields go to those children instead.
void ModCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    if (e.position.y < headerHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (presets[(size_t) i].contains (e.position))
            return applyPreset ((Preset) i);
    // The owner may delete the panel during onApply or onCancel, so no member may be touched after
    // either call.
    if (applyButton.contains (e.position))
    {
        if (onApply)
            onApply ();
        return;
    }
    if (cancelButton.contains (e.position))
    {
        if (onCancel)
            onCancel ();
    }
}

void ModCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press in the header has started the dragger. The null constrainer puts no limit on
    // where the panel can be moved.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void ModCurveEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void ModCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    hover = e.position;
    repaint ();
}

} // namespace quirkstave
