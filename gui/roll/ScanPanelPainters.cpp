/*
 * Draws the Scan panel's controls one after another with no stored widgets: a painter reads the
 * cursor, paints, and returns the rectangles that a later click can be tested against. The cursor
 * is the shared state. The row painters move its y down, so the order of the calls is the layout
 * from top to bottom. Rows start with labelRow, which sets the font and the row height. Tabs are
 * placed by their caller, and the layer buttons run along layerX instead of y. The colours derive
 * from the cursor's accent or are fixed slate and white tones.
 */
#include "gui/roll/ScanPanelPainters.h"

#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

// Shrinks each channel's distance to 255, so the result can't overflow: with by = 0.25 a channel
// of 55 becomes 255 - 200 / 1.25 = 95, and 255 stays 255. Black turns grey, since 0 becomes 51. by
// must stay above -1, and alpha passes through unchanged.
juce::Colour scanBrightened (juce::Colour c, float by)
{
    auto up = [by] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) / (1.0f + by)); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

// Divides each channel, so the ratios between them hold apart from rounding: with by = 0.5, 150
// becomes 100. Black stays black, and alpha is kept.
juce::Colour scanDarkened (juce::Colour c, float by)
{
    auto down = [by] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (v / (1.0f + by)); };
    return juce::Colour (down (c.getRed ()), down (c.getGreen ()), down (c.getBlue ()), c.getAlpha ());
}

// Reads the font currently set on g, so the caller has to set the row's font first. A tall font
// makes the row grow past the minimum instead of being clipped.
float scanRowHeight (const juce::Graphics& g, float minimum, float u)
{
    return juce::jmax (g.getCurrentFont ().getHeight (), minimum * u);
}

namespace
{
void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Justification j)
{
    // The rectangle is rounded because drawFittedText takes whole pixels. With one line allowed,
    // text that is too long is squeezed and then shortened with an ellipsis, not wrapped into the
    // next row.
    g.drawFittedText (text, r.toNearestInt (), j, 1);
}

// A label at the column's left, in a row of the given minimum height; the row's rectangle.
juce::Rectangle<float> labelRow (ScanPaintCursor& c, const juce::String& label, float minimum, float widthFraction,
                                 juce::Colour colour = juce::Colour (0xffcbd5e1))
{
    // Must come before scanRowHeight, which measures whatever font is set at that moment.
    c.g.setFont (makeUiFont (12.0f));
    const float h = scanRowHeight (c.g, minimum, c.u);
    const juce::Rectangle<float> row (c.x, c.y, c.width, h);
    c.g.setColour (colour);
    // The fraction narrows only the label's own text; the row returned keeps the column's full
    // width, so callers can align their control to its right edge.
    fitted (c.g, label, row.withWidth (c.width * widthFraction), juce::Justification::centredLeft);
    return row;
}

void outlined (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (outline);
    // A stroke is centred on its path, so the half pixel inset keeps the 1 px outline inside r.
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}
} // namespace

juce::Rectangle<float> drawScanValueRow (ScanPaintCursor& c, const juce::String& label, const juce::String& value,
                                         float boxWidth)
{
    const auto row = labelRow (c, label, 19.0f, 1.0f);
    // Moves only the left edge, so the box ends flush with the column: a row ending at 200 with
    // boxWidth 60 and u = 1 gives a box from 140 to 200.
    const auto box = row.withLeft (row.getRight () - boxWidth * c.u);
    outlined (c.g, box, 4.0f * c.u, juce::Colour (0x1affffff), juce::Colour (0x22ffffff));
    c.g.setColour (juce::Colour (0xffe4ebf5));
    c.g.setFont (appBoldFont (11.0f));
    fitted (c.g, value, box, juce::Justification::centred);
    // The step is the group's own and not the height of this row, which keeps rows at an even
    // pitch even where a taller font has stretched one of them.
    c.y += c.rowStep * c.u;
    return box;
}

// Leaves the cursor alone, as it gets only a rectangle; drawScanChoiceRow calls it once per
// option. A selected tab shades from the accent / 1.1 at the top to the accent / 1.4 at the
// bottom.
void drawScanTab (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected,
                  juce::Colour accent, float u)
{
    const auto top = selected ? scanDarkened (accent, 0.1f) : juce::Colour (0xe0080c14);
    const auto bottom = selected ? scanDarkened (accent, 0.4f) : juce::Colour (0xf0040810);
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY (), bottom, r.getBottom ()));
    g.fillRoundedRectangle (r, 3.0f * u);
    g.setColour (selected ? scanDarkened (accent, 0.5f) : juce::Colour (0xff475569));
    g.drawRoundedRectangle (r.reduced (0.4f), 3.0f * u, 0.8f);
    g.setColour (selected ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (10.5f));
    fitted (g, text, r, juce::Justification::centred);
}

// Returns one rectangle per option, at the option's own index, so a hit index is the choice
// itself. A selected index outside the list highlights none, and an empty list still uses up a
// row.
std::vector<juce::Rectangle<float>> drawScanChoiceRow (ScanPaintCursor& c, const juce::String& label,
                                                       const juce::StringArray& options, int selected)
{
    const auto row = labelRow (c, label, 18.0f, 0.45f);
    std::vector<juce::Rectangle<float>> rects ((size_t) options.size ());
    const auto font = appBoldFont (10.5f);
    float right = row.getRight ();
    // Laid out from the last option backwards so that the group ends at the column's right edge.
    // With u = 1, a right edge of 300 and text widths of 20 and 30, the second tab starts at 254
    // and the first at 214, 4 apart.
    for (int i = options.size () - 1; i >= 0; --i)
    {
        // Measured with the same 10.5 bold font that drawScanTab draws with; if the two differ,
        // the text no longer fits its tab. The 16 u are split into 8 on each side by the centring.
        const float w = font.getStringWidthFloat (options[i]) + 16.0f * c.u;
        rects[(size_t) i] = {right - w, row.getY () + 0.5f * c.u, w, 19.0f * c.u};
        right -= w + 4.0f * c.u;
    }
    for (int i = 0; i < options.size (); ++i)
        drawScanTab (c.g, rects[(size_t) i], options[i], i == selected, c.accent, c.u);
    c.y += c.rowStep * c.u;
    return rects;
}

juce::Rectangle<float> drawScanSwitchRow (ScanPaintCursor& c, const juce::String& label, bool on)
{
    const auto row = labelRow (c, label, 18.0f, 1.0f, on ? juce::Colour (0xffdfe7f2) : juce::Colour (0xffcbd5e1));
    const juce::Rectangle<float> track (row.getRight () - 36.0f * c.u, row.getY () + 1.0f * c.u, 36.0f * c.u,
                                        18.0f * c.u);
    // The cast selects the overload that takes alpha as 0..255; 0xd9 is about 85 percent.
    c.g.setColour (on ? c.accent.withAlpha ((juce::uint8) 0xd9) : juce::Colour (0x26ffffff));
    c.g.fillRoundedRectangle (track, 9.0f * c.u);
    const float knob = 14.0f * c.u;
    // Keeps a 2 u gap at either end, so the knob travels 36 - 14 - 4 = 18 u between off and on.
    const float kx = on ? track.getRight () - 2.0f * c.u - knob : track.getX () + 2.0f * c.u;
    c.g.setColour (on ? juce::Colours::white : juce::Colour (0xff8b99ad));
    c.g.fillEllipse (kx, track.getCentreY () - knob / 2.0f, knob, knob);
    c.y += c.rowStep * c.u;
    // The click area is larger than the drawn track, 44 by 24 u against 36 by 18. With a row step
    // of 24 the areas of neighbouring switches meet without overlapping.
    return track.expanded (4.0f * c.u, 3.0f * c.u);
}

// Draws the label and value on one line with the track 21 u below the top. The knob's halo reaches
// 31.5 u down, so a group of sliders needs a larger row step than the cursor's default of 24.
juce::Rectangle<float> drawScanSliderRow (ScanPaintCursor& c, const juce::String& label, float value,
                                          const juce::String& valueText, float alpha)
{
    const auto row = labelRow (c, label, 16.0f, 1.0f);
    c.g.setColour (juce::Colour (0xffe4ebf5));
    c.g.setFont (appBoldFont (11.0f));
    fitted (c.g, valueText, row, juce::Justification::centredRight);
    // jlimit lets NaN through, so it is caught first. An infinite value also becomes 0, not 1.
    value = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    const juce::Rectangle<float> track (c.x, c.y + 21.0f * c.u, c.width, 5.0f * c.u);
    c.g.setColour (juce::Colour (0x1effffff));
    c.g.fillRoundedRectangle (track, 2.5f * c.u);
    c.g.setColour (c.accent.withAlpha ((juce::uint8) 0xd9).withMultipliedAlpha (alpha));
    // At least 3 u are filled, so that a value of 0 still shows a trace of the accent.
    c.g.fillRoundedRectangle (track.withWidth (juce::jmax (value * c.width, 3.0f * c.u)), 2.5f * c.u);
    const juce::Point<float> knob (c.x + value * c.width, track.getCentreY ());
    c.g.setColour (c.accent.withAlpha ((juce::uint8) 0x2e).withMultipliedAlpha (alpha));
    c.g.fillEllipse (juce::Rectangle<float> (16.0f * c.u, 16.0f * c.u).withCentre (knob));
    // The knob doesn't follow alpha: any value below 1 gives it the same 40 percent.
    c.g.setColour (juce::Colours::white.withMultipliedAlpha (alpha < 1.0f ? 102.0f / 255.0f : 1.0f));
    c.g.fillEllipse (juce::Rectangle<float> (10.0f * c.u, 10.0f * c.u).withCentre (knob));
    c.y += c.rowStep * c.u;
    // Extends 7 u above and below the 5 u track to make it easier to grab. The left edge and width
    // match the track, so a position in this rectangle converts directly to a value.
    return {c.x, track.getY () - 7.0f * c.u, c.width, 19.0f * c.u};
}

namespace
{
// x is taken by reference and moves on by the button's 18 u plus a 2 u gap, ready for whatever
// stands to the right.
juce::Rectangle<float> stepButton (juce::Graphics& g, float& x, float y, float h, const juce::String& text, float u)
{
    const juce::Rectangle<float> r (x, y, 18.0f * u, h);
    g.setColour (juce::Colour (0x22ffffff));
    g.fillRoundedRectangle (r, 4.0f * u);
    g.setColour (juce::Colour (0xffdfe7f2));
    g.setFont (appBoldFont (12.0f));
    fitted (g, text, r, juce::Justification::centred);
    x += 20.0f * u;
    return r;
}
} // namespace

// Starts far enough left that the plus button ends at the column's edge. With valueWidth 40, u = 1
// and a right edge of 300, minus is at 220, the box at 240 to 280 and plus at 282. The pair holds
// minus first.
std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
drawScanStepperRow (ScanPaintCursor& c, const juce::String& label, const juce::String& valueText, float valueWidth)
{
    const auto row = labelRow (c, label, 19.0f, 1.0f);
    const float u = c.u, h = row.getHeight ();
    float x = row.getRight () - (18.0f + 2.0f + valueWidth + 2.0f + 18.0f) * u;
    const auto minus = stepButton (c.g, x, row.getY (), h, "-", u);
    const juce::Rectangle<float> box (x, row.getY (), valueWidth * u, h);
    c.g.setColour (juce::Colour (0x14ffffff));
    c.g.fillRoundedRectangle (box, 4.0f * u);
    c.g.setColour (juce::Colour (0xffe4ebf5));
    c.g.setFont (appBoldFont (11.0f));
    fitted (c.g, valueText, box, juce::Justification::centred);
    x += (valueWidth + 2.0f) * u;
    const auto plus = stepButton (c.g, x, row.getY (), h, "+", u);
    c.y += c.rowStep * c.u;
    return {minus, plus};
}

juce::Rectangle<float> drawScanActionButton (ScanPaintCursor& c, const juce::String& text, bool enabled,
                                             bool accentStyle)
{
    // Sets the button apart from the row above. The button ignores rowStep and takes 6 + 28 = 34 u
    // in total.
    c.y += 6.0f * c.u;
    const juce::Rectangle<float> r (c.x, c.y, c.width, 28.0f * c.u);
    juce::Colour fill, outline, ink;
    if (accentStyle)
    {
        fill = c.accent.withAlpha (enabled ? 0.16f : 0.06f);
        outline = c.accent.withAlpha (enabled ? 0.55f : 0.2f);
        ink = enabled ? scanBrightened (c.accent, 0.2f) : juce::Colour (0xff64748b);
    }
    else
    {
        fill = juce::Colour (enabled ? 0x18ffffff : 0x08ffffff);
        outline = juce::Colour (enabled ? 0x33ffffff : 0x14ffffff);
        ink = juce::Colour (enabled ? 0xffe4ebf5 : 0xff64748b);
    }
    outlined (c.g, r, 6.0f * c.u, fill, outline);
    c.g.setColour (ink);
    c.g.setFont (makeUiFont (12.0f));
    fitted (c.g, text, r, juce::Justification::centred);
    c.y += 28.0f * c.u;
    // A disabled button is still drawn and still moves the cursor, so the layout doesn't jump when
    // it is enabled.
    return enabled ? r : juce::Rectangle<float> ();
}

// The caller sets layerX and rowCentreY for each layer row. Successive calls fill the row from
// left to right with 2 u gaps, and y is left for the caller to move.
juce::Rectangle<float> drawScanLayerButton (ScanPaintCursor& c, const juce::String& text, float widthUnits, bool active)
{
    const juce::Rectangle<float> r (c.layerX, c.rowCentreY - 8.0f * c.u, widthUnits * c.u, 16.0f * c.u);
    c.g.setColour (active ? c.accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (0x12ffffff));
    c.g.fillRoundedRectangle (r, 3.0f * c.u);
    c.g.setColour (active ? scanBrightened (c.accent, 0.25f) : juce::Colour (0xff8291a6));
    c.g.setFont (makeUiFont (8.5f));
    c.g.drawText (text, r, juce::Justification::centred, false);
    c.layerX += (widthUnits + 2.0f) * c.u;
    return r;
}

// Beats are quarter notes whatever the denominator: 7.5 in 6/8 has 3 to a bar and gives "3:2.5".
juce::String formatBarBeat (double beats, int numerator, int denominator)
{
    // A denominator of 0 or less counts as 4 beats to a bar. The floor of 1 keeps the division
    // below valid for a zero numerator, and also lengthens very short bars such as 1/8.
    const double perBar = juce::jmax (1.0, denominator > 0 ? numerator * 4.0 / denominator : 4.0);
    // floor rather than a cast, so positions before the start round down: -1 in 4/4 gives "0:4.0".
    const auto bar = (long long) std::floor (beats / perBar) + 1;
    const double beat = beats - (double) (bar - 1) * perBar + 1.0;
    return juce::String (bar) + ":" + juce::String (beat, 1);
}

} // namespace quirkstave
