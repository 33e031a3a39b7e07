/*
 * Draws the controls for repeating a selection: a handle at each end of the span, a badge to the
 * right and, while the badge is active, faint copies of the notes and a caption with the count.
 * Parts are numbered 1 for the left handle, 2 for the right one and 3 for the badge, and an active
 * part takes precedence over a hovered one. The three rectangles in painted are cleared first and
 * filled only when the controls are drawn.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// The weights add up to 1, so black gives 0 and white 1. Pure green comes to about 0.83 and pure
// blue to about 0.26, so text on a strong blue is made light.
float hspBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), gr = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);
}

// There is no clamp, so the factor must lie between 0 and 1.
juce::Colour scaled (juce::Colour c, float f) noexcept
{
    return juce::Colour ((juce::uint8) (c.getRed () * f), (juce::uint8) (c.getGreen () * f),
                         (juce::uint8) (c.getBlue () * f), c.getAlpha ());
}
} // namespace

void RepeatSpanPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    drawRepeatSpan (g);
}

void RepeatSpanPass::drawRepeatSpan (juce::Graphics& g)
{
    // Cleared before the early returns, so a hidden or scrolled-out span leaves no old handle
    // positions behind.
    painted.repeatLeftHandle = painted.repeatRightHandle = painted.repeatBadge = {};
    const auto& span = view.repeatSpan;
    if (! span.shown || span.noteIds.empty () || ! (span.start < span.end)
        || ! (span.selectionStart < span.selectionEnd))
        return;

    const auto area = geometry.noteArea ();
    const float rowH = geometry.pixelsPerRow ();
    const float xStart = geometry.beatToX (span.start), xEnd = geometry.beatToX (span.end);
    const float right = juce::jmax (geometry.beatToX (span.selectionEnd), xEnd);
    const float left = juce::jmin (geometry.beatToX (span.selectionStart), xStart);
    const float yBottom = geometry.pitchToY (span.lowestPitch) + 0.85f * rowH;
    const float yTop = geometry.pitchToY (span.highestPitch) + 0.15f * rowH;
    // The 50 pixels cover the badge, which ends 45 to the right of the span and can still be
    // visible when the notes are not.
    if (area.getX () > right + 50.0f || left > area.getRight () || yBottom < area.getY () || yTop > area.getBottom ())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    const auto accent = Theme::get ().accent ();

    if (span.activePart == 3 && span.count != 0)
    {
        // The sign of the count sets the direction: a span from 4 to 8 with a count of -2 puts
        // copies 4 and 8 beats earlier.
        const double delta = (span.end - span.start) * (span.count < 0 ? -1.0 : 1.0);
        // One layer for all the copies gives them a common opacity, so overlapping ones do not add
        // up to a darker patch.
        g.beginTransparencyLayer (0.4f);
        // Starts at 1 because copy 0 would be the original. The lookup is a binary search, so
        // noteIds must be sorted in ascending order or notes would be missed.
        for (int i = 1; i <= std::abs (span.count); ++i)
            for (const auto& n : view.notes)
                if (std::binary_search (span.noteIds.begin (), span.noteIds.end (), n.id))
                {
                    auto copy = n;
                    copy.start += i * delta;
                    drawer.paintNote (g, copy, false);
                }
        g.endTransparencyLayer ();
    }

    // Sits 17 above the top note but stays inside the area: with a half height of 7.5, the limit
    // of 10.5 leaves 3 pixels free.
    const float yh = juce::jmax (yTop - 17.0f, area.getY () + 10.5f);
    const auto glyphColour = hspBrightness (accent) <= 0.55f ? juce::Colours::white : juce::Colour (0xFF0B1020u);
    // Moves each channel towards white by shrinking its distance from 255, so 100 becomes 148 and
    // 255 stays as it is.
    const auto bright = juce::Colour ((juce::uint8) (255 - (255 - accent.getRed ()) * 0.6896551f),
                                      (juce::uint8) (255 - (255 - accent.getGreen ()) * 0.6896551f),
                                      (juce::uint8) (255 - (255 - accent.getBlue ()) * 0.6896551f), accent.getAlpha ());
    for (int part = 1; part <= 2; ++part)
    {
        const float x = part == 1 ? xStart : xEnd;
        juce::Path dashed;
        dashed.startNewSubPath (x, yh + 7.5f);
        dashed.lineTo (x, yBottom + 6.0f);
        const float dashes[] = {4.0f, 3.0f};
        juce::Path stroked;
        juce::PathStrokeType (1.0f).createDashedStroke (stroked, dashed, dashes, 2);
        g.setColour (accent.withAlpha ((juce::uint8) 140));
        g.fillPath (stroked);

        const juce::Rectangle<float> box (x - 6.5f, yh - 7.5f, 13.0f, 15.0f);
        (part == 1 ? painted.repeatLeftHandle : painted.repeatRightHandle) = box;
        // While one part is active, hovering over another does not light it.
        const bool lit = span.activePart == part || (span.activePart == 0 && span.hoveredPart == part);
        g.setColour (lit ? bright : accent);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (box, 3.0f, 0.8f);
        g.setColour (glyphColour);
        g.setFont (fonts.get (RollFonts::ui, 12.0f));
        g.drawText (part == 1 ? "[" : "]", juce::Rectangle<float> (x - 6.5f, yh - 8.0f, 13.0f, 15.0f),
                    juce::Justification::centred, false);
    }

    // Keeps the badge in view when the notes reach beyond the area. Its half height is 12, so 2
    // pixels remain at the edge.
    const float cy = juce::jlimit (area.getY () + 14.0f, area.getBottom () - 14.0f, (yTop + yBottom) / 2.0f);
    const juce::Rectangle<float> box (right + 15.0f, cy - 12.0f, 30.0f, 24.0f);
    painted.repeatBadge = box;
    const bool badgeLit = span.activePart == 3 || (span.activePart == 0 && span.hoveredPart == 3);
    juce::Colour icon;
    const auto& theme = Theme::get ();
    if (badgeLit)
    {
        g.setGradientFill (juce::ColourGradient (scaled (accent, 0.8333333f), box.getX (), box.getY (),
                                                 scaled (accent, 0.64516133f), box.getX (), box.getBottom (), false));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
        g.fillRect (box.getX () + 5.0f, box.getY (), 20.0f, 1.5f);
        g.setColour (scaled (accent, 0.58823526f));
        g.drawRoundedRectangle (box, 5.0f, 0.8f);
        icon = juce::Colours::white;
    }
    else
    {
        const bool dark = theme.background ().getBrightness () <= 0.5f;
        const auto base = theme.buttonColour (juce::Colour (dark ? 0xFF0A0E18u : 0xFFE2E8F0u), false);
        g.setGradientFill (juce::ColourGradient (
            base, box.getX (), box.getY (), theme.buttonBorderColour (juce::Colour (dark ? 0xFF050810u : 0xFFCBD5E1u)),
            box.getX (), box.getBottom (), false));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (theme.buttonOverlayColour (dark ? juce::Colours::white.withAlpha ((juce::uint8) 21)
                                                     : juce::Colours::black.withAlpha ((juce::uint8) 16)));
        g.fillRect (box.getX () + 5.0f, box.getY (), 20.0f, 1.0f);
        g.setColour (theme.buttonHoverColour (juce::Colour (dark ? 0xFF475569u : 0xFF94A3B8u)));
        g.drawRoundedRectangle (box, 5.0f, 0.8f);
        // Chosen from the face colour the theme returned, not from the background, so the icon
        // contrasts with what is really under it.
        icon = hspBrightness (base) <= 0.5f ? juce::Colour (0xFFDBE4F0u) : juce::Colour (0xFF1E293Bu);
    }
    // The icon runs from z - 11 to z + 13, which is 3 to 27 in the badge's width of 30. Filled
    // bars stand for the notes, outlined ones for their copies.
    const float z = box.getX () + 14.0f, iy = box.getY () + 12.0f;
    g.setColour (icon);
    g.fillRoundedRectangle (z - 11.0f, iy - 4.5f, 7.0f, 3.2f, 1.0f);
    g.fillRoundedRectangle (z - 9.5f, iy + 1.5f, 7.0f, 3.2f, 1.0f);
    juce::Path arrow;
    arrow.startNewSubPath (z - 1.5f, iy);
    arrow.lineTo (z + 2.5f, iy);
    arrow.startNewSubPath (z + 0.5f, iy - 2.2f);
    arrow.lineTo (z + 2.8f, iy);
    arrow.lineTo (z + 0.5f, iy + 2.2f);
    g.strokePath (arrow, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawRoundedRectangle (z + 4.5f, iy - 4.5f, 7.0f, 3.2f, 1.0f, 1.0f);
    g.drawRoundedRectangle (z + 6.0f, iy + 1.5f, 7.0f, 3.2f, 1.0f, 1.0f);

    if (span.activePart == 3)
    {
        // A count of 0 shows the hint, 3 shows "×3" and -2 shows "before ×2".
        const juce::String text = span.count == 0
                                      ? juce::String ("drag left / right")
                                      : (span.count < 0 ? "before " : "") + juce::String::fromUTF8 ("\xc3\x97")
                                            + juce::String (std::abs (span.count));
        const auto font = fonts.get (RollFonts::ui, 11.5f);
        const juce::Rectangle<float> caption (box.getX () + 36.0f, cy - 10.0f, font.getStringWidthFloat (text) + 12.0f,
                                              20.0f);
        g.setColour (juce::Colour (0xEA0F1523u));
        g.fillRoundedRectangle (caption, 4.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (caption, 4.0f, 0.8f);
        g.setColour (juce::Colour (0xFFDBE4F0u));
        g.setFont (font);
        g.drawText (text, caption, juce::Justification::centred, true);
    }
}

} // namespace quirkstave
