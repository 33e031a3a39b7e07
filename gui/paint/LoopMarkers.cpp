/*
 * Draws the loop's start and end on the ruler, the lines that run down from them through the note
 * area, the shade past the loop's end, and the flags of a marked section that differs from the
 * loop. One helper draws the flags; the paint method picks their place, colour and strength from
 * whether the loop is on, whether its end is pinned, and which flag the pointer is over (0 the
 * start, 1 the end). Each line is filled before the flag that stands on it, so the flag stays on
 * top.
 */
#include "appearance/Theme.h"
#include "gui/paint/RulerPasses.h"

namespace quirkstave
{

// A direction of 1 points the tip right (a start), -1 points it left (an end). The upright edge
// stands on x and the tip is 13 px away. With an outlineWidth of 0 the outline colour is not used,
// so a caller may pass an empty one.
void LoopMarkersPass::drawRulerFlag (juce::Graphics& g, float x, int direction, juce::Colour fill, float alpha,
                                     bool highlighted, juce::Colour outline, float outlineWidth)
{
    const float top = (float) (geometry.headerHeight - geometry.headerTimelineRowHeight), d = (float) direction;
    juce::Path flag;
    flag.addTriangle (x, top, x + 13.0f * d, top + 7.0f, x, top + 14.0f);
    const auto dark = juce::Colour (0xff0b1220);
    g.setColour (juce::Colours::black.withAlpha (alpha * 0.35f));
    g.fillPath (flag, juce::AffineTransform::translation (d, 1.0f));
    g.setColour (fill.withMultipliedAlpha (alpha * (highlighted ? 1.0f : 0.9f)));
    g.fillPath (flag);
    g.setColour (dark.withAlpha (alpha * 0.55f));
    g.drawLine (x, top, x, top + 14.0f, 1.0f);
    g.setColour (dark.withAlpha (alpha * 0.45f));
    g.drawLine (x + 2.0f * d, top + 4.0f, x + 2.0f * d, top + 10.0f, 1.0f);
    if (outlineWidth > 0.0f)
    {
        g.setColour (outline);
        g.strokePath (flag, juce::PathStrokeType (outlineWidth));
    }
}

void LoopMarkersPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& geo = geometry;
    const float keys = (float) geo.keysWidth, width = (float) getWidth (), height = (float) getHeight ();
    const float header = (float) geo.headerHeight, rulerTop = header - (float) geo.headerTimelineRowHeight;
    auto inside = [&] (float x) { return x >= keys && x <= width; };
    settleRowsOf (g, {0.0f, rulerTop, width, header - rulerTop});
    const auto accent = Theme::get ().accent ();
    const auto slate = juce::Colour (0xff64748b);
    const int hovered = view.timeline.hoveredLoopFlag;
    // An end of exactly 0 counts as pinned, yet further down loopEndBeat is used only above 0, so
    // with the loop off such an end shows at loopOrContentLengthBeats.
    const bool on = view.loopRangeOn, pinned = view.loopEndBeat >= 0.0;

    // Past the loop's end the note area is shaded.
    if (on)
    {
        // An end scrolled off to the left is held at the key column, so the shade covers the whole
        // note area but not the keys.
        const float from = juce::jmax (keys, geo.beatToX (view.loopRangeEnd));
        if (from < width && ! gridPreDimmed)
            fillHeldOrNow (g, {from, header, width - from, height - header}, juce::Colour (0x50000000));
        const float x = geo.beatToX (view.loopRangeStart);
        if (inside (x))
        {
            fillHeldOrNow (g, {(float) (int) x, rulerTop, 1.0f, height - rulerTop},
                           accent.withAlpha (hovered == 0 ? 0.8f : 0.5f));
            drawRulerFlag (g, x, 1, accent, 1.0f, hovered == 0, {}, 0.0f);
        }
    }

    float endFlagX = 0.0f;
    bool endShown = false;
    // This flag points left, so with its edge 16 px right of the start its 13 px tip still ends 3
    // px clear of the start.
    if (! pinned && ! on)
    {
        // No loop yet: one end flag just right of the start, where a drag makes one.
        endFlagX = geo.beatToX (view.loopRangeStart) + 16.0f;
        const float alpha = hovered == 1 ? 1.0f : 0.62f;
        if (inside (endFlagX))
            drawRulerFlag (g, endFlagX, -1, accent, alpha, hovered == 1, slate.withAlpha (alpha * 0.5f), 1.0f);
    }
    else
    {
        const double end = on ? view.loopRangeEnd
                              : (view.loopEndBeat > 0.0 ? view.loopEndBeat : view.timeline.loopOrContentLengthBeats);
        endFlagX = geo.beatToX (end);
        if (inside (endFlagX))
        {
            endShown = true;
            // A pinned end stays visible while the loop is off, but faintly: its line has an alpha
            // of 0.5 * 0.2 = 0.1.
            const float faint = on ? 1.0f : 0.2f;
            fillHeldOrNow (g, {(float) (int) endFlagX, rulerTop, 1.0f, height - rulerTop},
                           accent.withAlpha ((hovered == 1 ? 0.8f : 0.5f) * faint));
            // This is 0.5 only when the loop is on, its end is not pinned and no flag is hovered.
            const float o = pinned || ! on || hovered >= 0 ? 1.0f : 0.5f;
            juce::Colour outline;
            float outlineWidth = 0.0f;
            if (! on)
                outline = slate.withAlpha (89.0f / 255.0f), outlineWidth = 1.0f;
            else if (! pinned)
                outline = accent.brighter (0.6f).withAlpha ((hovered == 1 ? 1.0f : 0.85f) * o), outlineWidth = 1.6f;
            drawRulerFlag (g, endFlagX, -1, accent, o * faint, hovered == 1, outline, outlineWidth);
        }
        if (endShown && view.hostLoopInCharge)
        {
            g.setColour (juce::Colour (0xe694a3b8));
            // As wide as the text at the interface's scale, so a larger scale does not cut it.
            const auto font = fonts.get (RollFonts::ui, 8.0f);
            g.setFont (font);
            g.drawText ("HOST",
                        juce::Rectangle<float> (endFlagX + 4.0f, rulerTop, font.getStringWidthFloat ("HOST") + 2.0f,
                                                header - rulerTop),
                        juce::Justification::centredLeft, false);
        }
    }

    // A marked section that is not the loop.
    if (view.loopSectionDiffers)
    {
        // The fill nearly vanishes (about 0.18 * 0.55 * 0.9 = 0.09 alpha), so these flags read as
        // outlines beside the solid loop flags.
        const auto fill = juce::Colour (0x2efbbf24), outline = juce::Colour (0xe6fbbf24);
        if (const float x = geo.beatToX (view.loopSectionStart); inside (x))
            drawRulerFlag (g, x, 1, fill, 0.55f, false, outline, 1.2f);
        if (const float x = geo.beatToX (view.loopSectionEnd); inside (x))
            drawRulerFlag (g, x, -1, fill, 0.55f, false, outline, 1.2f);
    }
}

} // namespace quirkstave
