/*
 * Draws and runs a floating panel that edits pitch simplification settings by hand-painted
 * controls instead of child components. One layout step turns the width and the UI scale into
 * rectangles, which painting, clicking and hovering share, so what is seen and what reacts stay in
 * step. Clicks, slider drags and arrow keys write into the settings, ask for a repaint and call
 * onChange, if it is set, so that a preview can follow. Snap grid and reach are derived from a
 * pill index and a slider fraction, so those two have to be set before the settings are
 * recomputed. Apply and cancel can each be reached by mouse and by key.
 */
#include "gui/tools/simplify/PitchSimplifyDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// One value for all instances: a panel opened later starts with the advanced rows as the last one
// left them. It decides the height, the layout and the footer position together, so a change to it
// must be followed by a new size.
bool PitchSimplifyDialog::advancedOpen = false;

namespace
{
// The literals hold UTF-8 bytes, and juce::String built straight from a char pointer expects plain
// ASCII, so symbols such as the cent sign have to pass through here.
juce::String glyph (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8));
}

const juce::Colour amber (0xFFFBBF24);
const char* const snapLabels[6] = {"OFF", "1/32", "1/16", "1/8", "1/4", "1/2"};
const char* const presetLabels[3] = {"LEAN", "BALANCED", "DETAIL"};
// In the order of presetLabels, since a pill's index picks from both. More strength means a wider
// tolerance: by the formula in toleranceText, 0.85 gives about 5.7 cents and 0.2 about 1.3 cents.
constexpr double presetStrengths[3] = {0.85, 0.5, 0.2};

// Splits a row into n equal cells with no gap between them, so no click inside the row falls
// between two pills. n must be above zero. A row 240 wide with 3 cells gives widths of 80,
// starting at 0, 80 and 160 from its left edge.
std::vector<juce::Rectangle<float>> cells (juce::Rectangle<float> row, int n)
{
    std::vector<juce::Rectangle<float>> out;
    const float w = row.getWidth () / (float) n;
    for (int i = 0; i < n; ++i)
        out.emplace_back (row.getX () + w * (float) i, row.getY (), w, row.getHeight ());
    return out;
}

// Gives the index of the first rectangle holding the point, or -1. An empty list also gives -1,
// which is how the pills of the closed advanced section stop reacting. A point on the border of
// two cells belongs to the right one, as a rectangle does not contain its right edge.
int hit (const std::vector<juce::Rectangle<float>>& rects, juce::Point<float> at)
{
    for (int i = 0; i < (int) rects.size (); ++i)
        if (rects[(size_t) i].contains (at))
            return i;
    return -1;
}

// Paints the pills as one joined strip. A selected index of -1 lights none, which callers use for
// a value that sits on no pill. The labels must be in the order of the cells.
void drawPills (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& pills, const juce::StringArray& labels,
                int selected, juce::Colour colour, float s)
{
    if (pills.empty ())
        return;
    // The union of the first and last cell covers the whole strip because the cells lie side by
    // side in one row.
    const auto strip = pills.front ().getUnion (pills.back ());
    g.setColour (juce::Colour (0x40000000));
    g.fillRoundedRectangle (strip, 5 * s);
    for (int i = 0; i < (int) pills.size (); ++i)
    {
        const auto cell = pills[(size_t) i].reduced (1.0f);
        const bool on = i == selected;
        g.setGradientFill (juce::ColourGradient (on ? colour.brighter (0.15f) : juce::Colour (0xE0101625), 0.0f,
                                                 cell.getY (), on ? colour.darker (0.35f) : juce::Colour (0xF0080C14),
                                                 0.0f, cell.getBottom (), false));
        // The four flags round the top left, top right, bottom left and bottom right corners in
        // turn, so just the outer ends of the strip are round. A single pill is both first and
        // last and gets all four.
        const bool first = i == 0, last = i == (int) pills.size () - 1;
        juce::Path p;
        p.addRoundedRectangle (cell.getX (), cell.getY (), cell.getWidth (), cell.getHeight (), 4 * s, 4 * s, first,
                               last, first, last);
        g.fillPath (p);
        g.setColour (on ? juce::Colours::white : juce::Colour (0xFF8A98AD));
        g.setFont (makeUiFont (9.5f));
        g.drawText (labels[i], cell, juce::Justification::centred, true);
    }
}

void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, bool on, juce::Colour colour,
               float s)
{
    if (on)
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.1f), 0.0f, r.getY (), colour.darker (0.35f), 0.0f,
                                                 r.getBottom (), false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF0080C14), 0.0f, r.getY (), juce::Colour (0xE0101625),
                                                 0.0f, r.getBottom (), false));
    g.fillRoundedRectangle (r, 5 * s);
    g.setColour (on ? colour : juce::Colour (0xFF3B475A));
    g.drawRoundedRectangle (r.reduced (0.5f), 5 * s, 1.0f);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFF9FB0C6));
    g.setFont (makeUiFont (9.0f));
    g.drawText (caption, r, juce::Justification::centred, false);
}

void drawSlider (juce::Graphics& g, juce::Rectangle<float> r, double value, juce::Colour colour, float s)
{
    const auto track = r.withSizeKeepingCentre (r.getWidth (), 6 * s);
    g.setColour (juce::Colour (0xFF080C14));
    g.fillRoundedRectangle (track, 3 * s);
    g.setColour (juce::Colour (0x22FFFFFF));
    g.drawRoundedRectangle (track, 3 * s, 1.0f);
    // The bar never gets shorter than 6 units, so a value of 0 still shows a stub with the knob at
    // its end. On a track 200 wide, 0.5 fills 100. Values are expected within 0 to 1, as nothing
    // here limits the upper end.
    const float fill = std::max (6 * s, (float) value * track.getWidth ());
    g.setColour (colour);
    g.fillRoundedRectangle (track.withWidth (fill), 3 * s);
    g.fillEllipse (juce::Rectangle<float> (14 * s, 14 * s).withCentre ({track.getX () + fill, track.getCentreY ()}));
}
} // namespace

PitchSimplifyDialog::PitchSimplifyDialog () : ToolDialog ("Simplify")
{
    // keyPressed gets Escape, Enter and the arrows only while the panel or a child of it has the
    // keyboard focus, so it has to accept that focus.
    setWantsKeyboardFocus (true);
}

PitchSimplifyDialog::~PitchSimplifyDialog () = default;

// Both heights are the footer's top plus its 26 unit buttons and a margin of 14: 268 + 26 + 14 =
// 308 when open, 176 + 26 + 14 = 216 when closed. Moving the footer in layout means changing these
// too. Rounding up keeps the margin whole at fractional scales.
int PitchSimplifyDialog::preferredHeight ()
{
    return (int) std::ceil ((advancedOpen ? 308.0 : 216.0) * currentUiScale ());
}

// Derives the grid and the reach from the pill index and the slider fraction, and must run after
// either changes. The reach is at most half a grid step, the farthest a point can lie from its
// nearest grid line: a grid of 0.25 with a fraction of 0.5 gives 0.25 * 0.5 * 0.5 = 0.0625. Index
// 0 means off and gives a reach of 0.
void PitchSimplifyDialog::applySnapChoice ()
{
    timeSnapIndex = juce::jlimit (0, 5, timeSnapIndex);
    settings.snapGrid = snapGrids[timeSnapIndex];
    settings.snapReach = timeSnapIndex > 0 ? settings.snapGrid * reachFraction * 0.5 : 0.0;
}

// The reverse of applySnapChoice: finds the pill and the slider fraction that match settings
// filled from elsewhere. A reach of 0 means off whatever the grid says, and the fraction then
// keeps its former value.
void PitchSimplifyDialog::syncSnapControls ()
{
    timeSnapIndex = 0;
    if (settings.snapReach > 0.0)
        for (int i = 5; i >= 1; --i)
            if (std::abs (snapGrids[i] - settings.snapGrid) < 1e-9)
                timeSnapIndex = i;
    // A grid of 0.5 with a reach of 0.125 gives 0.125 / 0.25 = 0.5. The limit brings a reach
    // beyond half a step back to a full slider.
    if (timeSnapIndex > 0)
        reachFraction = juce::jlimit (0.0, 1.0, settings.snapReach / (snapGrids[timeSnapIndex] * 0.5));
    // Writes the result back, so the settings agree with the controls: a grid that matches no pill
    // ends as snap off with a reach of 0, and an oversized reach is cut to half a step.
    applySnapChoice ();
}

// Turns a pill index into a quantize step, where 0.0 is off. With edoSteps the pills count tuning
// steps of edoStepSize, and indexes above 2 are held at 2; otherwise they are fixed fractions of a
// semitone scale, with SEMI at 1.0. The table must stay in the order of the labels in stepLabel.
double PitchSimplifyDialog::quantizeStepOf (int index) const
{
    if (edoSteps)
        return index <= 0 ? 0.0 : (double) std::min (index, 2) * edoStepSize;
    constexpr double steps[5] = {0.0, 0.25, 0.5, 1.0, 2.0};
    return steps[juce::jlimit (0, 4, index)];
}

// Finds the lit pill by comparing the stored step with what each pill would set, with a small
// margin for rounding. It returns -1 when a step is set but no pill stands for it, such as 0.3 on
// the semitone pills, so that the row shows no false choice.
int PitchSimplifyDialog::quantizeIndex () const
{
    if (settings.quantizeStep <= 0.0)
        return 0;
    for (int i = 1; i < quantizePillCount (); ++i)
        if (std::abs (quantizeStepOf (i) - settings.quantizeStep) < 1e-9)
            return i;
    return -1;
}

juce::String PitchSimplifyDialog::stepLabel (int index) const
{
    if (index <= 0)
        return "OFF";
    if (edoSteps)
        return index == 1 ? "1 STEP" : "2 STEPS";
    const char* const labels[5] = {"OFF", "1/4", "1/2", "SEMI", "WHOLE"};
    return labels[std::min (index, 4)];
}

// repaint only marks the panel for a later paint, so figures that onChange updates during this
// call still make it into that paint.
void PitchSimplifyDialog::notifyChanged ()
{
    repaint ();
    if (onChange)
        onChange ();
}

// Stands beside the ADVANCED heading while the section is closed, so that settings at work there
// are not hidden from the user. The reach is named only while a snap grid is chosen, as it has no
// effect otherwise.
juce::String PitchSimplifyDialog::advancedSummary () const
{
    juce::String text = "Quantize " + stepLabel (std::max (0, quantizeIndex ())).toLowerCase ();
    if (settings.levelsOnly && settings.quantizeStep > 0.0)
        text << " (levels)";
    text << glyph ("\xc2\xb7") << " Time snap " << juce::String (snapLabels[timeSnapIndex]).toLowerCase ();
    if (timeSnapIndex > 0)
        text << ", reach " << juce::String (settings.snapReach, 3);
    return text;
}

// The scale is exponential: strength 0 gives 0.8 cents, 0.5 gives 10^0.5 * 0.8, shown as 2.5, and
// 1 gives 8.0. Equal slider moves therefore multiply the tolerance by equal factors.
juce::String PitchSimplifyDialog::toleranceText () const
{
    const double tolerance = std::pow (10.0, juce::jlimit (0.0, 1.0, settings.strength)) * 0.008 * 100.0;
    return juce::String (tolerance, 1) + glyph ("\xc2\xa2") + " tolerance";
}

// Works in units at 100 % and scales on the way out, so W is the width divided by the scale. It
// depends on the scale and on the number of quantize pills as well as on the size, and these can
// change without a resize; that is why painting and the mouse handlers run it again.
void PitchSimplifyDialog::layout ()
{
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s; // laid out at 100 %, scaled below
    auto r = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };
    closeRect = r (W - 36, 12, 22, 22);
    modePills = cells (r (96, 58, W - 206, 24), 2);
    curveFitRect = r (W - 102, 58, 84, 24);
    presetPills = cells (r (96, 90, W - 114, 24), 3);
    strengthRect = r (96, 126, W - 224, 14);
    advancedRect = r (18, 150, W - 36, 20);
    if (advancedOpen)
    {
        quantizePills = cells (r (96, 176, W - 214, 24), quantizePillCount ());
        levelsRect = r (W - 110, 176, 92, 24);
        snapPills = cells (r (96, 208, W - 114, 24), 6);
        reachRect = r (96, 242, W - 224, 14);
    }
    else
    {
        // Old rectangles would go on taking clicks under the closed section, where the footer now
        // sits. Emptied, they match no point.
        quantizePills.clear ();
        snapPills.clear ();
        levelsRect = reachRect = {};
    }
    // The same two footer positions stand in paint for the hint text beside the buttons; keep them
    // equal.
    const float footer = advancedOpen ? 268.0f : 176.0f;
    cancelRect = r (W - 250, footer, 112, 26);
    applyRect = r (W - 130, footer, 112, 26);
}

void PitchSimplifyDialog::resized ()
{
    layout ();
}

void PitchSimplifyDialog::paint (juce::Graphics& g)
{
    layout ();
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s;
    auto r = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();
    const auto mouse = getMouseXYRelative ().toFloat ();
    const bool over = isMouseOver (true);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF4141C2C), 0.0f, 0.0f, juce::Colour (0xF40B111C), 0.0f,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 7 * s);
    g.setColour (juce::Colour (0x2AFFFFFF));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 7 * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    // The height is set after scaling, so the highlight stays one pixel thick at any UI scale.
    g.fillRect (r (7, 1, W - 14, 0).withHeight (1.0f));
    g.setColour (juce::Colour (0x40FFFFFF));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse (r (W / 2 - 9 + 8 * (float) i, 7 + 6 * (float) j, 3, 3));

    g.setColour (juce::Colours::white);
    g.setFont (makeUiFont (14.0f));
    g.drawText ("SIMPLIFY PITCH", r (18, 12, W - 66, 22), juce::Justification::centredLeft, true);
    g.setFont (appBoldFont (14.0f));
    g.setColour (over && closeRect.contains (mouse) ? juce::Colours::white : juce::Colour (0xFF64748B));
    g.drawText (glyph ("\xe2\x9c\x95"), closeRect, juce::Justification::centred, false);

    const juce::String before = noteCount == 1
                                    ? juce::String (pointsBefore) + " points on 1 note"
                                    : juce::String (pointsBefore) + " points on " + juce::String (noteCount) + " notes";
    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText (before, r (18, 36, W - 36, 16), juce::Justification::centredLeft, false);
    // The result is placed right behind this text, so its width has to be measured in the font it
    // was drawn with.
    const float beforeWidth = appFont (10.5f).getStringWidthFloat (before);
    g.setFont (appBoldFont (11.0f));
    g.setColour (accent);
    g.drawText (glyph ("\xe2\x86\x92  ") + juce::String (pointsAfter) + " points",
                juce::Rectangle<float> (18 * s + beforeWidth + 8 * s, 36 * s, W * s, 16 * s),
                juce::Justification::centredLeft, false);
    g.setFont (appFont (10.0f));
    g.setColour (maxErrorCents > 25.0 ? amber : juce::Colour (0xFF94A3B8));
    g.drawText ("max " + juce::String (maxErrorCents, 1) + glyph ("\xc2\xa2") + "   rms "
                    + juce::String (rmsErrorCents, 1) + glyph ("\xc2\xa2"),
                r (18, 36, W - 36, 16), juce::Justification::centredRight, false);

    const auto section = [&] (const char* caption, float y, float h)
    {
        g.setFont (makeUiFont (9.0f));
        g.setColour (juce::Colour (0xFF8A98AD));
        g.drawText (caption, r (18, y, 78, h), juce::Justification::centredLeft, false);
    };
    section ("MODE", 58, 24);
    drawPills (g, modePills, {"MUSICAL", "GEOMETRIC"}, settings.mode == 0 ? 0 : 1, accent, s);
    // The chip lights only in mode 0, but its stored flag is kept in the other mode and shows
    // again on the way back. LEVELS ONLY works likewise with a quantize step of zero.
    drawChip (g, curveFitRect, "CURVE FIT", settings.curveFit && settings.mode == 0,
              settings.mode == 0 ? accent : juce::Colour (0xFF475569), s);
    section ("PRESET", 90, 24);
    // The strength is the stored value and the preset is only read from it. A strength within 0.01
    // of a preset lights its pill, so one arrow key press from 0.5 to 0.55 leaves the row unlit.
    int preset = -1;
    for (int i = 0; i < 3; ++i)
        if (std::abs (settings.strength - presetStrengths[i]) < 0.01)
            preset = i;
    drawPills (g, presetPills, {presetLabels[0], presetLabels[1], presetLabels[2]}, preset, accent, s);
    section ("STRENGTH", 124, 16);
    drawSlider (g, strengthRect, juce::jlimit (0.0, 1.0, settings.strength), accent, s);
    g.setFont (appBoldFont (10.5f));
    g.setColour (juce::Colours::white);
    g.drawText (toleranceText (), r (W - 118, 124, 100, 16), juce::Justification::centredRight, false);

    g.setFont (appBoldFont (10.0f));
    g.setColour (advancedOpen || (over && advancedRect.contains (mouse)) ? juce::Colours::white
                                                                         : juce::Colour (0xFF94A3B8));
    g.drawText (glyph (advancedOpen ? "\xe2\x96\xbe" : "\xe2\x96\xb8") + "  ADVANCED", r (18, 150, 118, 20),
                juce::Justification::centredLeft, false);

    float footer = 176.0f;
    if (! advancedOpen)
    {
        g.setFont (appFont (9.5f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText (advancedSummary (), r (136, 150, W - 154, 20), juce::Justification::centredRight, true);
    }
    else
    {
        footer = 268.0f;
        section ("QUANTIZE", 176, 24);
        juce::StringArray labels;
        for (int i = 0; i < quantizePillCount (); ++i)
            labels.add (stepLabel (i));
        drawPills (g, quantizePills, labels, quantizeIndex (), amber, s);
        drawChip (g, levelsRect, "LEVELS ONLY", settings.levelsOnly && settings.quantizeStep > 0.0,
                  settings.quantizeStep > 0.0 ? amber : juce::Colour (0xFF475569), s);
        section ("TIME SNAP", 208, 24);
        drawPills (g, snapPills,
                   {snapLabels[0], snapLabels[1], snapLabels[2], snapLabels[3], snapLabels[4], snapLabels[5]},
                   timeSnapIndex, amber, s);
        section ("REACH", 240, 16);
        const bool snapping = timeSnapIndex > 0;
        drawSlider (g, reachRect, reachFraction, snapping ? amber : juce::Colour (0xFF475569), s);
        g.setFont (appBoldFont (10.5f));
        g.setColour (snapping ? juce::Colours::white : juce::Colour (0xFF64748B));
        g.drawText (snapping ? "up to " + juce::String (settings.snapReach, 3) + " beats"
                             : juce::String ("time snap off"),
                    r (W - 118, 240, 100, 16), juce::Justification::centredRight, false);
    }

    // Centres the caption and its key hint as one group. With a caption 50 wide, a hint 22 wide
    // and a gap of 6, the group is 78 wide and starts 39 left of the button's centre.
    const auto button =
        [&] (juce::Rectangle<float> area, const juce::String& caption, const juce::String& cap, bool primary)
    {
        if (primary)
            g.setGradientFill (juce::ColourGradient (accent.brighter (0.1f), 0.0f, area.getY (), accent.darker (0.3f),
                                                     0.0f, area.getBottom (), false));
        else
            g.setColour (juce::Colour (0xFF101724));
        g.fillRoundedRectangle (area, 5 * s);
        g.setColour (primary ? accent.brighter (0.5f).withAlpha ((juce::uint8) 0xCC) : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (area.reduced (0.5f), 5 * s, 1.0f);
        const auto labelFont = appBoldFont (10.5f), capFont = appFont (8.5f);
        const float lw = labelFont.getStringWidthFloat (caption), cw = capFont.getStringWidthFloat (cap);
        float x = area.getCentreX () - (lw + 6 * s + cw) / 2.0f;
        g.setFont (labelFont);
        g.setColour (primary ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.drawText (caption, juce::Rectangle<float> (x, area.getY (), lw + 1, area.getHeight ()),
                    juce::Justification::centredLeft, false);
        x += lw + 6 * s;
        g.setFont (capFont);
        g.setColour (primary ? juce::Colours::white.withAlpha ((juce::uint8) 0xB2) : juce::Colour (0xFF7C8AA0));
        g.drawText (cap, juce::Rectangle<float> (x, area.getY () + 1, cw + 1, area.getHeight ()),
                    juce::Justification::centredLeft, false);
    };
    button (cancelRect, "CANCEL", "Esc", false);
    button (applyRect, "APPLY", "Enter", true);
    g.setFont (appFont (9.5f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Previews live on the roll", r (18, footer, W - 276, 26), juce::Justification::centredLeft, true);
}

// Maps a pointer position to 0 to 1 along the track being dragged, so dragMode must be set first:
// 2 is the reach, anything else the strength. Positions past either end stick to it, and the
// divisor of at least 1 avoids dividing by zero on an empty track.
void PitchSimplifyDialog::valueFromX (float x)
{
    const auto& track = dragMode == 2 ? reachRect : strengthRect;
    const double v = juce::jlimit (0.0, 1.0, (double) ((x - track.getX ()) / std::max (track.getWidth (), 1.0f)));
    if (dragMode == 2)
    {
        // The fraction is stored even while time snap is off. The reach then stays 0, and the
        // fraction takes effect once a grid is picked.
        reachFraction = v;
        applySnapChoice ();
    }
    else
        settings.strength = v;
}

// Tests the controls in turn and returns at the first one hit, so at most one reacts to a press.
// Sliders come after the pills and chips, and the drag strip at the top comes last, so the close
// button inside that strip still closes.
void PitchSimplifyDialog::mouseDown (const juce::MouseEvent& e)
{
    layout ();
    const float s = currentUiScale ();
    const auto at = e.position;
    const auto changed = [this]
    {
        repaint ();
        if (onChange)
            onChange ();
    };
    if (closeRect.contains (at) || cancelRect.contains (at))
    {
        cancel ();
        return;
    }
    if (applyRect.contains (at))
    {
        apply ();
        return;
    }
    if (const int mode = hit (modePills, at); mode >= 0)
    {
        settings.mode = mode;
        notifyChanged ();
        return;
    }
    if (const int preset = hit (presetPills, at); preset >= 0)
    {
        settings.strength = presetStrengths[preset];
        changed ();
        return;
    }
    if (curveFitRect.contains (at))
    {
        settings.curveFit = ! settings.curveFit;
        changed ();
        return;
    }
    if (advancedRect.contains (at))
    {
        // The flag has to flip before preferredHeight is asked, as the height follows from it. The
        // change of size then runs layout through resized.
        advancedOpen = ! advancedOpen;
        const int h = preferredHeight ();
        int top = getY ();
        // Moves the panel up when its new height would come closer than 10 pixels to the parent's
        // bottom edge, but never above the top and never down. In a parent 600 high, a panel of
        // 308 may start at 282 at the lowest: one at 350 moves to 282, one at 100 stays.
        if (auto* parent = getParentComponent ())
            top = std::min (top, std::max (0, parent->getHeight () - h - 10));
        setBounds (getX (), top, getWidth (), h);
        repaint ();
        return;
    }
    if (const int q = hit (quantizePills, at); q >= 0)
    {
        settings.quantizeStep = quantizeStepOf (q);
        changed ();
        return;
    }
    if (levelsRect.contains (at))
    {
        settings.levelsOnly = ! settings.levelsOnly;
        changed ();
        return;
    }
    if (const int snap = hit (snapPills, at); snap >= 0)
    {
        timeSnapIndex = snap;
        applySnapChoice ();
        changed ();
        return;
    }
    for (const int mode : {1, 2})
    {
        const auto& track = mode == 1 ? strengthRect : reachRect;
        // The grab area reaches 6 units above and below the track, since the knob is as tall as
        // the track's rectangle and a near miss should still count. The reach track is empty while
        // the advanced section is closed and is passed over.
        if (! track.isEmpty () && track.expanded (0, 6 * s).contains (at))
        {
            // Set before valueFromX, which picks its track by it. The value jumps to the pointer
            // on the press itself, without waiting for a drag.
            dragMode = mode;
            valueFromX (at.x);
            changed ();
            return;
        }
    }
    if (at.y < 36 * s)
    {
        panelDragging = true;
        // The press is kept in screen coordinates because the panel moves under the pointer;
        // positions relative to the panel would shift with each move and make it jitter.
        pressScreen = e.getScreenPosition ();
        panelAtPress = getPosition ();
    }
}

// A slider drag wins over moving the panel and goes on when the pointer leaves the track, as
// dragMode and not the position decides.
void PitchSimplifyDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode != 0)
    {
        valueFromX (e.position.x);
        repaint ();
        if (onChange)
            onChange ();
        return;
    }
    if (panelDragging)
        setTopLeftPosition (panelAtPress + (e.getScreenPosition () - pressScreen));
}

// Both flags are cleared whatever was pressed, so the next drag starts from what its own press
// hits.
void PitchSimplifyDialog::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
    panelDragging = false;
}

void PitchSimplifyDialog::mouseMove (const juce::MouseEvent& e)
{
    layout ();
    const auto at = e.position;
    bool clickable = hit (modePills, at) >= 0 || hit (presetPills, at) >= 0 || hit (quantizePills, at) >= 0
                     || hit (snapPills, at) >= 0;
    for (const auto* rect :
         {&closeRect, &applyRect, &cancelRect, &curveFitRect, &levelsRect, &advancedRect, &strengthRect, &reachRect})
        clickable = clickable || rect->contains (at);
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // The highlights on the close button and the ADVANCED heading are worked out from the pointer
    // during paint, so a move has to repaint even when the cursor stays the same.
    repaint ();
}

bool PitchSimplifyDialog::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode ();
    // Keys held with a modifier are left unhandled, so that shortcuts such as a command key with
    // an arrow can pass on to the parent components.
    if (key.getModifiers ().isAnyModifierKeyDown ())
        return false;
    if (code == juce::KeyPress::escapeKey)
        cancel ();
    else if (code == juce::KeyPress::returnKey)
        apply ();
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // Steps of 0.05 held within 0 to 1: at the ends a further press changes nothing but still
        // reports a change.
        settings.strength =
            juce::jlimit (0.0, 1.0, settings.strength + (code == juce::KeyPress::rightKey ? 0.05 : -0.05));
        notifyChanged ();
    }
    else
        return false;
    return true;
}

} // namespace quirkstave
