/*
 * Paints the rows of a panel directly from the caller's values and keeps no widget objects. The
 * row methods share one running y: the caller sets it along with x, width, scale and accent, then
 * calls the rows from top to bottom, and some of them move y on for the next. Rectangles for hit
 * testing are worked out from the same numbers as the drawing, so they match only the layout they
 * were painted with. The free functions supply tones, corner shapes and a banded gradient.
 */
#include "gui/roll/design/PanelWidgets.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

juce::Colour timesChannels (juce::Colour c, float f)
{
    return scaledChannels (c, f);
}

void fillVerticalBands (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top,
                        juce::Colour bottom)
{
    // The widest channel difference sets the number of bands: red going from 40 to 20, with the
    // other channels closer, gives 20 steps and 21 bands. Equal colours give 0 steps but still one
    // band, so the divisions below never meet zero.
    const int steps =
        juce::jmax (std::abs (top.getRed () - bottom.getRed ()), std::abs (top.getGreen () - bottom.getGreen ()),
                    std::abs (top.getBlue () - bottom.getBlue ()), std::abs (top.getAlpha () - bottom.getAlpha ()));
    const int bands = juce::jlimit (1, 256, steps + 1);
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path outline;
    outline.addRoundedRectangle (r, corner);
    // The bands are plain rectangles, so this clip alone makes the rounded corners. The saved
    // state lifts it again on return.
    g.reduceClipRegion (outline);
    for (int i = 0; i < bands; ++i)
    {
        const float y0 = r.getY () + r.getHeight () * (float) i / (float) bands;
        const float y1 = r.getY () + r.getHeight () * (float) (i + 1) / (float) bands;
        // The colour is sampled at the middle of the band: with 4 bands, at 0.125, 0.375, 0.625
        // and 0.875 of the way down.
        g.setColour (top.interpolatedWith (bottom, ((float) i + 0.5f) / (float) bands));
        g.fillRect (juce::Rectangle<float> (r.getX (), y0, r.getWidth (), y1 - y0));
    }
}

juce::Path partlyRoundedRect (juce::Rectangle<float> r, float radius, bool topLeft, bool topRight, bool bottomLeft,
                              bool bottomRight)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), radius, radius, topLeft, topRight,
                           bottomLeft, bottomRight);
    return p;
}

void PanelRows::sectionHeader (const juce::String& text)
{
    g.setColour (accent);
    g.setFont (appBoldFont (13.0f));
    g.drawText (text, juce::Rectangle<float> (x, y, width, 16.0f * s), juce::Justification::centredLeft, false);
    y += 18.0f * s;
}

juce::Rectangle<float> PanelRows::slider (float left, float rowWidth, const juce::String& label, float value,
                                          const juce::String& valueText)
{
    // Both the filled part and the knob are placed by v, so an out-of-range value is held at the
    // track's ends. The value text is shown as given.
    const float v = juce::jlimit (0.0f, 1.0f, value);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (11.0f));
    g.drawText (label, juce::Rectangle<float> (left, y, rowWidth, 14.0f * s), juce::Justification::centredLeft, false);
    g.setColour (accent);
    g.setFont (appBoldFont (11.0f));
    g.drawText (valueText, juce::Rectangle<float> (left, y, rowWidth, 14.0f * s), juce::Justification::centredRight,
                false);

    const float trackY = y + 15.0f * s;
    g.setColour (juce::Colour (0x33ffffff));
    g.fillRoundedRectangle (left, trackY, rowWidth, 4.0f, 2.0f);
    // The cast picks the overload that takes alpha as 0 to 255, here about half; the float
    // overload takes 0 to 1.
    g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (left, trackY, rowWidth * v, 4.0f, 2.0f);
    // cy is one pixel below trackY and the ellipse adds one more, which centres the knob on the 4
    // px track.
    const float d = 10.0f * s, cx = left + v * rowWidth, cy = trackY + 1.0f;
    g.setColour (accent);
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f + 1.0f, d, d);
    g.setColour (timesChannels (accent, 0.7142857f));
    g.drawEllipse (cx - d / 2.0f, cy - d / 2.0f + 1.0f, d, d, 0.8f);
    // With y unchanged, two sliders can share a row through left and rowWidth; the caller moves y
    // on afterwards.
    return {left, y, rowWidth, 24.0f * s};
}

juce::Rectangle<float> PanelRows::toggle (const juce::String& title, const juce::String& subtitle, bool on)
{
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appBoldFont (11.0f));
    g.drawText (title, juce::Rectangle<float> (x, y, width * 0.4f, 16.0f * s), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (9.0f));
    g.drawText (subtitle, juce::Rectangle<float> (x + width * 0.4f, y, width * 0.4f, 16.0f * s),
                juce::Justification::centredLeft, false);
    const juce::Rectangle<float> track (x + width - 32.0f * s, y, 32.0f * s, 16.0f * s);
    g.setColour (on ? accent.withAlpha ((juce::uint8) 0x66) : juce::Colour (0x33ffffff));
    g.fillRoundedRectangle (track, 8.0f);
    const float knob = track.getHeight () - 2.0f;
    g.setColour (on ? accent : juce::Colour (0xff64748b));
    g.fillEllipse (on ? track.getRight () - 1.0f - knob : track.getX () + 1.0f, track.getY () + 1.0f, knob, knob);
    // The hit area is larger than the switch, 52 by 24 for a 32 by 16 track at scale 1. It has to
    // be built before y moves to the next row.
    const juce::Rectangle<float> hit (track.getX () - 10.0f * s, y - 4.0f * s, track.getWidth () + 20.0f * s,
                                      track.getHeight () + 8.0f * s);
    y += 22.0f * s;
    return hit;
}

// The caller's rects array must have room for one rectangle per label. A selected index outside
// the labels lights no segment.
void PanelRows::segments (const juce::String& label, const juce::StringArray& labels, int selected,
                          juce::Rectangle<float>* rects)
{
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (11.0f));
    g.drawText (label, juce::Rectangle<float> (x, y, 96.0f * s, 22.0f * s), juce::Justification::centredLeft, false);
    const int n = labels.size ();
    // The label takes 96 units and the segments split the rest: a width of 296 at scale 1 with 4
    // labels gives 50 each. jmax covers an empty list, which draws just the label.
    const float segmentWidth = (width - 96.0f * s) / (float) juce::jmax (1, n);
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> r (x + 96.0f * s + segmentWidth * (float) i, y, segmentWidth, 22.0f * s);
        rects[i] = r;
        const bool first = i == 0, last = i == n - 1, on = i == selected;
        // Only the outer corners of the group are rounded; a lone segment is both first and last
        // and gets all four.
        const auto path = partlyRoundedRect (r, 2.5f, first, last, first, last);
        g.setGradientFill (juce::ColourGradient (
            on ? timesChannels (accent, 0.9090909f) : juce::Colour (0xe0080c14), r.getX (), r.getY (),
            on ? timesChannels (accent, 0.71428573f) : juce::Colour (0xf0040810), r.getX (), r.getBottom (), false));
        g.fillPath (path);
        g.setColour (on ? timesChannels (accent, 0.6666667f) : juce::Colour (0xff475569));
        g.strokePath (path, juce::PathStrokeType (0.8f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (on ? appBoldFont (11.0f) : appFont (11.0f));
        g.drawText (labels[i], r, juce::Justification::centred, false);
    }
    y += 28.0f * s;
}

void PanelRows::button (juce::Rectangle<float> r, const juce::String& text)
{
    g.setColour (juce::Colour (0xff0d1117));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (r, 3.0f, 0.8f);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appBoldFont (11.0f));
    g.drawText (text, r, juce::Justification::centred, false);
}

juce::Rectangle<float> PanelRows::subTab (float& runningX, float lineTop, float lineHeight, const juce::String& text,
                                          bool active)
{
    // The text is measured in the font it is drawn with, so a tab's width, and the place of the
    // tabs after it, depends on which one is active.
    const auto font = active ? appBoldFont (10.0f) : appFont (10.0f);
    const float textWidth = font.getStringWidthFloat (text);
    const juce::Rectangle<float> hit (runningX, lineTop, textWidth + 2.0f, lineHeight);
    const auto colour = active ? accent : juce::Colour (0xff7f8ea6);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, hit, juce::Justification::centredLeft, false);
    // The underline uses the colour set for the text and must be drawn before runningX moves on.
    if (active)
        g.fillRect (runningX, lineTop + lineHeight - 3.0f, textWidth, 1.0f);
    runningX += textWidth + 12.0f * s;
    return hit;
}

} // namespace quirkstave
