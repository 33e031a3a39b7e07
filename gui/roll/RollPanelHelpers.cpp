/*
 * Fits a floating panel into an area, and draws the label, check, slider and segment rows of
 * settings panels. The RecordRows methods share a pen position: they draw at x and y across width,
 * then move y down past what they drew, so the order of calls is the order from top to bottom.
 * Sizes are multiplied by s. The check, slider and segment rows also hand back the rectangles they
 * drew, so a caller can match the pointer against them.
 */
#include "gui/roll/RollPanelHelpers.h"

#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

// Shrinks the panel with a transform rather than a resize, so its own width and height stay the
// unscaled size and a repeated call works out the same fit. A 400 by 300 panel in a 302 by 400
// area gets min (1, 300/400, 398/300) = 0.75 and shows as 300 by 225. The fit never exceeds 1, so
// a small panel is not enlarged.
void fitInsideFloatingArea (juce::Component& panel, juce::Rectangle<int> a)
{
    const float fit = juce::jmin (1.0f, (float) (a.getWidth () - 2) / (float) juce::jmax (1, panel.getWidth ()),
                                  (float) (a.getHeight () - 2) / (float) juce::jmax (1, panel.getHeight ()));
    const int shownW = (int) std::ceil ((float) panel.getWidth () * fit);
    const int shownH = (int) std::ceil ((float) panel.getHeight () * fit);
    // The inner jmax keeps the upper limit from dropping below the lower one when the shown size
    // exceeds the area; the panel then sits at the area's left or top edge.
    const int x = juce::jlimit (a.getX (), juce::jmax (a.getX (), a.getRight () - shownW), panel.getX ());
    const int y = juce::jlimit (a.getY (), juce::jmax (a.getY (), a.getBottom () - shownH), panel.getY ());
    if (x != panel.getX () || y != panel.getY ())
        panel.setTopLeftPosition (x, y);
    // Scaling about (x, y) leaves the top left corner where it was just placed. At full size the
    // identity transform removes an earlier shrink.
    const auto transform =
        fit < 1.0f ? juce::AffineTransform::scale (fit, fit, (float) x, (float) y) : juce::AffineTransform ();
    if (panel.getTransform () != transform)
        panel.setTransform (transform);
}

void drawScanRowLabel (juce::Graphics& g, float x, float y, float s, const juce::String& label,
                       const juce::String& hint)
{
    // A label without a hint sits 7 units lower, as no second line needs the space beneath it.
    const bool hasHint = hint.isNotEmpty ();
    g.setFont (makeUiFont (13.5f));
    g.setColour (juce::Colour (0xffcfd9e6));
    g.drawText (label, (int) x, (int) (y + (hasHint ? 3.0f : 10.0f) * s), (int) (260.0f * s), (int) (20.0f * s),
                juce::Justification::centredLeft, true);
    if (! hasHint)
        return;
    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (0xff6b7c94));
    g.drawText (hint, (int) x, (int) (y + 22.0f * s), (int) (270.0f * s), (int) (14.0f * s),
                juce::Justification::centredLeft, true);
}

juce::String formatMinutesSeconds (double seconds)
{
    // Rounding comes before the split so that seconds never show as 60: 59.6 gives 1:00. The
    // absolute value keeps the minus sign off the seconds, so -65 gives -1:05.
    const auto total = (long long) std::round (seconds); // halves away from zero
    return juce::String::formatted ("%lld:%02lld", total / 60, std::llabs (total % 60));
}

//============================================================================== record rows
void RecordRows::drawRecordHeading (const juce::String& text)
{
    g.setFont (makeUiFont (10.0f));
    g.setColour (juce::Colour (0xff5f7089));
    g.drawText (text, juce::Rectangle<float> (x, y, width, 16.0f * s), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff334155));
    g.fillRect (juce::Rectangle<float> (x, y + 18.0f * s, width, 1.0f));
    // 18 units to the rule, then 9 from its top to the next row.
    y += 27.0f * s;
}

// Returns the box alone, without the hint below it, and lights that same rectangle under the
// mouse. With s at 1, a 30 high row moves y by 36, or by 52 with a hint.
juce::Rectangle<float> RecordRows::drawRecordCheckRow (bool on, const juce::String& label, const juce::String& hint,
                                                       float rowHeight)
{
    const juce::Rectangle<float> row (x, y, width, rowHeight);
    g.setColour (juce::Colour (row.contains (mouse) ? 0xe8101820 : 0xe0080c14));
    g.fillRoundedRectangle (row, 4.0f * s);
    g.setColour (juce::Colour (0xff3d4a60));
    g.drawRoundedRectangle (row, 4.0f * s, 0.8f);

    const float box = 14.0f * s;
    const juce::Rectangle<float> tick (x + 10.0f * s, row.getCentreY () - box / 2.0f, box, box);
    g.setColour (on ? accent : juce::Colour (0xff475569));
    g.fillRoundedRectangle (tick, 3.0f * s);
    if (on)
    {
        // The tick mark drawn as a path: the interface fonts have no check mark glyph.
        juce::Path mark;
        mark.startNewSubPath (tick.getX () + 0.24f * box, tick.getY () + 0.52f * box);
        mark.lineTo (tick.getX () + 0.44f * box, tick.getY () + 0.72f * box);
        mark.lineTo (tick.getX () + 0.78f * box, tick.getY () + 0.28f * box);
        g.setColour (juce::Colours::white);
        g.strokePath (mark, juce::PathStrokeType (1.6f * s));
    }
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (makeUiFont (12.0f));
    g.drawText (label, juce::Rectangle<float> (x + 34.0f * s, y, width - 42.0f * s, rowHeight),
                juce::Justification::centredLeft, true);
    y += rowHeight;
    if (hint.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xff7c8aa0));
        g.setFont (makeUiFont (9.0f));
        g.drawText (hint, juce::Rectangle<float> (x, y + 2.0f * s, width, 12.0f * s), juce::Justification::centredLeft,
                    true);
        y += 16.0f * s;
    }
    y += 6.0f * s;
    return row;
}

// Returns a strip 16 units high around the 6 unit track, which gives the pointer a taller target.
// Both have the same left edge and width, so a position across the strip is the same fraction of
// the track. In all, y moves down by 41 units.
juce::Rectangle<float> RecordRows::drawRecordSliderRow (const juce::String& label, float value,
                                                        const juce::String& hint)
{
    const float top = y + 6.0f * s;
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (makeUiFont (10.0f));
    g.drawText (label, juce::Rectangle<float> (x, top, 92.0f * s, 16.0f * s), juce::Justification::centredLeft, true);

    const juce::Rectangle<float> strip (x + 96.0f * s, top, width - 96.0f * s, 16.0f * s);
    const juce::Rectangle<float> track (strip.getX (), top + 5.0f * s, strip.getWidth (), 6.0f * s);
    g.setColour (juce::Colour (0xff1a2230));
    g.fillRoundedRectangle (track, 3.0f * s);
    // The value is clamped to 0..1, and the fill is at least as wide as the track is high so its
    // rounded ends keep their shape. On a 200 wide track with s at 1, a value of 0.01 gives 6
    // rather than 2, and the thumb is centred there.
    const float fill = juce::jmax (track.getWidth () * juce::jlimit (0.0f, 1.0f, value), 6.0f * s);
    g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (track.withWidth (fill), 3.0f * s);
    g.setColour (juce::Colours::white);
    const float thumb = 12.0f * s;
    g.fillEllipse (track.getX () + fill - thumb / 2.0f, track.getCentreY () - thumb / 2.0f, thumb, thumb);

    const float hintY = top + 19.0f * s;
    g.setColour (juce::Colour (0xff7c8aa0));
    g.setFont (makeUiFont (9.0f));
    g.drawText (hint, juce::Rectangle<float> (track.getX (), hintY, track.getWidth (), 12.0f * s),
                juce::Justification::centredLeft, true);
    y = hintY + 16.0f * s;
    return strip;
}

// Splits the width evenly, so three labels across 300 get 100 each, and fills rects in label
// order, so an index into it is a label index. When lit is given it decides which cells are on,
// several at once if need be, and chosen is ignored.
void RecordRows::drawRecordSegments (const juce::StringArray& labels, int chosen,
                                     std::vector<juce::Rectangle<float>>& rects, const std::vector<bool>* lit)
{
    // Cleared before the empty check so that no rectangles from an earlier paint remain; with no
    // labels y does not move either.
    rects.clear ();
    const int n = labels.size ();
    if (n == 0)
        return;
    const float h = 30.0f * s, w = width / (float) n, r = 3.0f * s;
    const auto font = makeUiFont (13.68f).withExtraKerningFactor (0.01f);
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> cell (x + w * (float) i, y, w, h);
        rects.push_back (cell);
        juce::Path shape;
        // Only the outer corners are rounded: left ones on the first cell, right ones on the last,
        // all four on a single cell.
        shape.addRoundedRectangle (cell.getX (), cell.getY (), cell.getWidth (), cell.getHeight (), r, r, i == 0,
                                   i == n - 1, i == 0, i == n - 1);
        // The size check makes a cell beyond the end of a short lit list count as off.
        const bool on = lit != nullptr ? (size_t) i < lit->size () && (*lit)[(size_t) i] : i == chosen;
        if (on)
        {
            g.setColour (accent.withAlpha (0.18f));
            g.fillPath (shape);
            g.setColour (accent.withAlpha (0.85f));
            g.strokePath (shape, juce::PathStrokeType (1.0f));
            const float barW = juce::jmin (0.6f * w, 52.0f * s);
            g.setColour (accent);
            g.fillRect (juce::Rectangle<float> (cell.getCentreX () - barW / 2.0f, cell.getBottom () - 4.5f * s, barW,
                                                2.0f * s));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xf0040810), 0.0f, cell.getY (),
                                                     juce::Colour (0xe0080c14), 0.0f, cell.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colour (0xff475569));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }
        // Drawn after the cell's own fill and outline, so the divider stays visible on the shared
        // edge.
        if (i > 0)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (juce::Rectangle<float> (cell.getX (), cell.getY () + 2.0f * s, 1.0f, h - 4.0f * s));
        }
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (font);
        g.drawText (labels[i], cell, juce::Justification::centred, true);
    }
    y += h + 13.0f * s;
}

} // namespace quirkstave
