/*
 * Paints the column of tool buttons at the right edge of the roll, with the flip button, the parts
 * that slide out to its left and the chevron below. Each paint first clears the rectangles in
 * painted and then records the parts it lays out, so the two bounds methods describe the last
 * paint. The slide animations advance only inside paint, which sets repaintAreaAgain for as long
 * as one is moving or waiting to close. Sliding parts take their shadows from a cache of blurred
 * pictures, while the tool buttons draw theirs directly.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollTheme.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Scales red, green and blue and keeps the alpha. Results are cut down to whole numbers, so 100
// times 0.8333 gives 83, and the clamp stops a factor above 1 from wrapping round in the 8-bit
// cast.
juce::Colour scaledRgb (juce::Colour c, float f) noexcept
{
    auto channel = [f] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * f)); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}

// Multiplies the alpha the colour already has, so a translucent theme colour fades in proportion
// instead of becoming more solid. The clamp keeps the result in the range withAlpha accepts.
juce::Colour timesAlpha (juce::Colour c, float a) noexcept
{
    return c.withAlpha (juce::jlimit (0.0f, 1.0f, c.getFloatAlpha () * a));
}

// Maps coordinates from 0 to 1 onto the icon's box, so shapes follow the bar's scale. Stroke
// widths are not mapped and stay in the units of the graphics context. It holds a reference to the
// context and must not outlive it.
struct Icon
{
    juce::Graphics& g;
    juce::Rectangle<float> box;
    juce::Colour colour;
    juce::Point<float> at (float x, float y) const
    {
        return {box.getX () + x * box.getWidth (), box.getY () + y * box.getHeight ()};
    }
    void stroke (const juce::Path& p, float width, bool curved = false) const
    {
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (width,
                                               curved ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::rounded));
    }
    void line (juce::Point<float> a, juce::Point<float> b, float width) const
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        stroke (p, width);
    }
    // The radius is a fraction of the box width, unlike the widths given to stroke and line.
    void dot (juce::Point<float> c, float r) const
    {
        const float radius = r * box.getWidth ();
        g.setColour (colour);
        g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
    }
    juce::Rectangle<float> rect (float x0, float y0, float x1, float y1) const
    {
        return juce::Rectangle<float>::leftTopRightBottom (at (x0, y0).x, at (x0, y0).y, at (x1, y1).x, at (x1, y1).y);
    }
};

// The id is the button's index in the bar, so the order of the cases has to match the order of the
// rows. Ids outside 0 to 8 get the last drawing.
void drawQuickIcon (juce::Graphics& g, int id, juce::Rectangle<float> box, juce::Colour colour)
{
    const Icon icon{g, box, colour};
    const float u = box.getWidth ();
    juce::Path p;
    switch (id)
    {
        case 0:
            p.startNewSubPath (icon.at (0.14f, 0.72f));
            p.lineTo (icon.at (0.5f, 0.28f));
            p.lineTo (icon.at (0.86f, 0.28f));
            icon.stroke (p, 2.3f);
            for (const auto c : {icon.at (0.14f, 0.72f), icon.at (0.5f, 0.28f), icon.at (0.86f, 0.28f)})
                icon.dot (c, 0.09f);
            break;
        case 1:
        {
            // Both control points of each half sit this far from the axis, and a cubic reaches
            // three quarters of that in its middle. The wave therefore peaks about 0.325 of the
            // box height above and below the centre.
            const float a = 0.34f * 1.2734f;
            p.startNewSubPath (icon.at (0.1f, 0.5f));
            p.cubicTo (icon.at (0.1f + 0.4f * 0.3642f, 0.5f - a), icon.at (0.1f + 0.4f * 0.6358f, 0.5f - a),
                       icon.at (0.5f, 0.5f));
            p.cubicTo (icon.at (0.5f + 0.4f * 0.3642f, 0.5f + a), icon.at (0.5f + 0.4f * 0.6358f, 0.5f + a),
                       icon.at (0.9f, 0.5f));
            icon.stroke (p, 2.3f, true);
            // The axis gets its own fainter Icon, and the end dots come after it so that they
            // cover its ends.
            Icon axis{g, box, colour.withMultipliedAlpha (0.55f)};
            axis.line (icon.at (0.1f, 0.5f), icon.at (0.9f, 0.5f), 0.9f);
            icon.dot (icon.at (0.1f, 0.5f), 0.09f);
            icon.dot (icon.at (0.9f, 0.5f), 0.09f);
            break;
        }
        case 2:
            icon.line (icon.at (0.625f, 0.208f), icon.at (0.875f, 0.208f), 3.0f);
            icon.line (icon.at (0.375f, 0.5f), icon.at (0.875f, 0.5f), 3.0f);
            icon.line (icon.at (0.125f, 0.792f), icon.at (0.875f, 0.792f), 3.0f);
            break;
        case 3:
            p.startNewSubPath (icon.at (0.04f, 0.76f));
            p.lineTo (icon.at (0.3f, 0.76f));
            p.lineTo (icon.at (0.7f, 0.24f));
            p.lineTo (icon.at (0.96f, 0.24f));
            icon.stroke (p, 2.5f, true);
            break;
        case 4:
            g.setColour (colour);
            // Both diameters come from the width, so the rings stay round even if the box is not
            // square.
            g.drawEllipse (icon.at (1.0f / 12.0f, 0.25f).x, icon.at (0.0f, 0.25f).y, u / 6.0f, u / 6.0f, 1.8f);
            g.drawEllipse (icon.at (1.0f / 12.0f, 0.58333f).x, icon.at (0.0f, 0.58333f).y, u / 6.0f, u / 6.0f, 1.8f);
            icon.line (icon.at (0.22583f, 0.3925f), icon.at (0.33333f, 0.5f), 2.0f);
            icon.line (icon.at (0.58333f, 0.25f), icon.at (0.22583f, 0.6075f), 2.0f);
            icon.line (icon.at (0.45f, 0.61667f), icon.at (0.58333f, 0.75f), 2.0f);
            icon.line (icon.at (0.58333f, 0.5f), icon.at (0.66667f, 0.5f), 2.0f);
            icon.line (icon.at (0.83333f, 0.5f), icon.at (0.91667f, 0.5f), 2.0f);
            break;
        case 5:
            for (const float y : {0.2f, 0.5f, 0.8f})
            {
                icon.line (icon.at (0.16f, 0.5f), icon.at (0.84f, y), 2.3f);
                icon.dot (icon.at (0.84f, y), 0.085f);
            }
            icon.dot (icon.at (0.16f, 0.5f), 0.105f);
            break;
        case 6:
            g.setColour (colour);
            for (const auto corner : {icon.at (2.0f / 24.0f, 15.0f / 24.0f), icon.at (9.5f / 24.0f, 9.5f / 24.0f),
                                      icon.at (17.0f / 24.0f, 4.0f / 24.0f)})
                g.fillRoundedRectangle (corner.x, corner.y, u * 5.0f / 24.0f, u * 4.0f / 24.0f, u * 1.2f / 24.0f);
            break;
        case 7:
            p.startNewSubPath (icon.at (0.08f, 0.04f));
            p.lineTo (icon.at (0.08f, 0.96f));
            icon.stroke (p, 2.6f, true);
            // These fills rely on the colour that the stroke above has just set.
            g.fillRoundedRectangle (icon.rect (0.26f, 0.12f, 0.94f, 0.40f), 2.0f);
            g.fillRoundedRectangle (icon.rect (0.26f, 0.58f, 0.70f, 0.86f), 2.0f);
            break;
        case 8:
            g.setColour (colour);
            g.fillRoundedRectangle (icon.rect (0.14f, 0.70f, 0.86f, 0.92f), 2.0f);
            p.startNewSubPath (icon.at (0.02f, 0.44f));
            p.cubicTo (icon.at (0.40f, 0.44f), icon.at (0.60f, 0.06f), icon.at (0.98f, 0.06f));
            icon.stroke (p, 2.3f, true);
            break;
        default:
            // The three shapes share one path and one fill, so a translucent icon colour is not
            // laid down twice where they overlap.
            p.addRectangle (icon.rect (0.14f, 0.32f, 0.70f, 0.88f));
            p.addEllipse (icon.rect (0.33f, 0.10f, 0.51f, 0.36f));
            p.addEllipse (icon.rect (0.66f, 0.50f, 0.88f, 0.70f));
            g.setColour (colour);
            g.fillPath (p);
            break;
    }
}
} // namespace

// Moves progress towards open or closed over 180 ms with a cubic ease-out: after 90 ms the elapsed
// part is 0.5 and the eased part 0.875. The return value is the elapsed part, not the eased one,
// and anything below 1 tells the caller to paint again.
float QuickActionBarPass::QuickBarAnimation::advance (bool open, double now) noexcept
{
    const float wanted = open ? 1.0f : 0.0f;
    if (wanted != target)
    {
        // A change of direction starts from the current position, so a part that is reversed
        // halfway does not jump.
        from = progress;
        target = wanted;
        startMs = now;
    }
    const float p = (float) juce::jlimit (0.0, 1.0, (now - startMs) / 180.0);
    progress = from + (target - from) * (1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p));
    return p;
}

// The callers pass an alpha that changes during a slide. It is applied when the picture is placed,
// so one blurred picture serves every step of the fade.
void QuickActionBarPass::drawBarShadow (juce::Graphics& g, const juce::Path& shape, float alpha)
{
    // A shadow blurred into a scaled frame costs hundreds of milliseconds; the bar's few sizes are
    // blurred once each, off the frame, and placed.
    const auto bounds = shape.getBounds ();
    // The key holds only the size in eighths of a pixel, width in the upper half and height in the
    // lower; 36 by 33 gives 288 and 264. Shapes of equal size share a picture, so shapes with
    // different outlines must not have the same size.
    const auto key = ((std::int64_t) juce::roundToInt (bounds.getWidth () * 8.0f) << 32)
                     | (std::int64_t) juce::roundToInt (bounds.getHeight () * 8.0f);
    // A size already held never empties the cache; a new one does once more than 16 are stored.
    // This bounds the memory when the bar is resized through many scales.
    if (barShadows.size () > 16 && barShadows.count (key) == 0)
        barShadows.clear ();
    // A new key yields a null image, which is what sends it through the blur below.
    auto& picture = barShadows[key];
    if (! picture.isValid ())
    {
        // The 20 extra pixels leave a margin of 10 on each side. The blur radius of 4 plus the
        // drop of 3 needs at most 7, so the shadow is not cut off.
        picture = juce::Image (juce::Image::ARGB, (int) std::ceil (bounds.getWidth ()) + 20,
                               (int) std::ceil (bounds.getHeight ()) + 20, true, juce::SoftwareImageType ());
        juce::Graphics pg (picture);
        auto placed = shape;
        placed.applyTransform (juce::AffineTransform::translation (10.0f - bounds.getX (), 10.0f - bounds.getY ()));
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 96), 4, {0, 3}).drawForPath (pg, placed);
    }
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, alpha));
    // Takes the margin of 10 off again, so the shadow lines up with the shape at its real
    // position.
    g.drawImageTransformed (picture,
                            juce::AffineTransform::translation (bounds.getX () - 10.0f, bounds.getY () - 10.0f));
}

// Uses the rectangles of the last paint. If there are none yet, the whole component is returned,
// because nothing tells where the bar will appear.
juce::Rectangle<int> QuickActionBarPass::quickBarRepaintBounds () const noexcept
{
    const auto& p = painted;
    // The buttons' area, and the bar's other parts, which a repaint of the buttons alone would
    // leave stale.
    auto all = quickActionBarBounds ();
    auto add = [&all] (juce::Rectangle<float> r)
    {
        if (! r.isEmpty ())
            all = all.isEmpty () ? r : all.getUnion (r);
    };
    add (p.quickBarChevronRect);
    add (p.flipButtonRect);
    add (p.flipPairRect);
    add (p.gearFlyoutRect);
    if (all.isEmpty ())
        return {0, 0, getWidth (), getHeight ()};
    // Rounds outwards before adding 4 pixels on each side, so partly covered edge pixels are
    // included. A span from 100.4 to 135.6 becomes 96 to 140.
    const int x0 = (int) std::floor (all.getX ()), y0 = (int) std::floor (all.getY ());
    const int x1 = (int) std::ceil (all.getRight ()), y1 = (int) std::ceil (all.getBottom ());
    return {x0 - 4, y0 - 4, juce::jmax (0, x1 - x0 + 8), juce::jmax (0, y1 - y0 + 8)};
}

// Covers the tool buttons only and is empty while the bar is collapsed. The margin of 10 takes in
// their shadows, and the result is cut to the note area's columns from the timeline row of the
// header downwards.
juce::Rectangle<float> QuickActionBarPass::quickActionBarBounds () const noexcept
{
    juce::Rectangle<float> all;
    for (const auto& r : painted.quickBarButtonRects)
        if (! r.isEmpty ())
            all = all.isEmpty () ? r : all.getUnion (r);
    if (all.isEmpty ())
        return {};
    const auto area = geometry.noteArea ();
    const float rulerTop = (float) (geometry.headerHeight - geometry.headerTimelineRowHeight);
    const juce::Rectangle<float> columns (area.getX (), rulerTop, area.getWidth (),
                                          juce::jmax (0.0f, (float) getHeight () - rulerTop));
    return all.expanded (10.0f).getIntersection (columns);
}

void QuickActionBarPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    auto& p = painted;
    // Parts that this paint does not reach must not keep an old rectangle, for example the buttons
    // after the bar has been collapsed.
    p.quickBarButtonRects = {};
    p.quickBarChevronRect = p.flipButtonRect = p.flipPairRect = p.gearFlyoutRect = {};
    const auto& q = view.quickBar;
    const auto& theme = Theme::get ();
    const auto& geo = geometry;
    const float s = geo.uiScale, width = (float) getWidth ();
    const auto area = geo.noteArea ();
    const double now = nowMs ();
    const int n = q.extensionsButtonShown ? 10 : 9;

    // The bar shrinks to fit a short roll, down to 0.55 of the interface scale; below that it
    // overflows (at a large scale under the corner buttons, which keep their presses).
    float avail = juce::jmin (cornerButtonsTop () - 4.0f, area.getBottom ());
    // A negative top means that the help bar sets no limit.
    if (q.helpBarTop >= 0.0f)
        avail = juce::jmin (avail, q.helpBarTop);
    avail -= area.getY () + 8.0f * s + 6.0f;
    // Height of n tool buttons plus the flip button, the n gaps of 5, a gap of 4 and the chevron
    // of 18. With 9 tools at scale 1 this is 330 + 45 + 4 + 18 = 397.
    const float need = ((float) (n + 1) * 33.0f + (float) n * 5.0f + 4.0f + 18.0f) * s;
    // With need 397, a height of 300 gives a factor of about 0.756, while 200 would give 0.504 and
    // is held at 0.55. At 120 or less the bar is not shrunk at all.
    const float k = avail > 120.0f && need > avail ? juce::jmax (avail / need, 0.55f) * s : s;
    markPaintStage ("  qab: after fit rule");

    const float bw = 36.0f * k, bh = 33.0f * k, x = width - 40.0f * k, y0 = area.getY () + 8.0f * k;
    // A focused note counts as a selection. Without either, most of the bar is drawn faintly.
    const bool hasSelection = ! selectedNoteIds.empty () || focusedNoteId >= 0;
    const bool light = theme.isLight ();
    const auto face = theme.buttonColour (juce::Colour (light ? 0xffe2e8f0u : 0xff0a0e18u), false);
    const auto edge = theme.buttonBorderColour (juce::Colour (light ? 0xffcbd5e1u : 0xff050810u));
    const auto sheen = theme.buttonOverlayColour (juce::Colour (light ? 0x10000000u : 0x15ffffffu));
    const auto outline = theme.buttonHoverColour (juce::Colour (light ? 0xff94a3b8u : 0xff475569u));
    const auto play = theme.playColour ();
    // The plain button face, shared by the tool buttons, the flip button and its partner. Fade
    // scales each colour's own alpha.
    auto normalFace = [&] (juce::Rectangle<float> r, float fade, bool withSheen)
    {
        juce::Path shape;
        shape.addRoundedRectangle (r, 5.0f * k);
        g.setGradientFill (juce::ColourGradient (timesAlpha (face, fade), 0.0f, r.getY (), timesAlpha (edge, fade),
                                                 0.0f, r.getBottom (), false));
        g.fillPath (shape);
        if (withSheen)
        {
            g.setColour (timesAlpha (sheen, fade));
            // The line is inset by the corner radius at both ends, so it does not stick out past
            // the rounded corners.
            g.fillRect (juce::Rectangle<float> (r.getX () + 5.0f * k, r.getY (), r.getWidth () - 10.0f * k, 1.0f));
        }
        g.setColour (timesAlpha (outline, fade));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
    };
    settleBackground ();

    if (! q.collapsed)
    {
        const auto clip = g.getClipBounds ();
        const auto buttonBackground = theme.currentSkin ().buttonBackground ();
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> r (x, y0 + 38.0f * k * (float) i, bw, bh);
            // The rectangle is stored before the clip test. A partial repaint would otherwise lose
            // the buttons it skips, and the bounds built from them would shrink.
            p.quickBarButtonRects[(size_t) i] = r;
            // The 8 pixels allow for the shadow, which reaches beyond the button.
            if (! r.getSmallestIntegerContainer ().expanded (8).intersects (clip))
                continue;
            const bool active = (i == 8 && q.expressionPanelActive) || (i == 9 && q.extensionPanelOpen);
            const bool gearHere = q.gearFlyoutOpen && i == q.gearFlyoutButton;
            const bool highlighted = i == q.hoveredButton || gearHere || active;
            // The two factors multiply: an idle button with no selection is drawn at 0.75 * 0.35,
            // about 0.26 of the bar's opacity. Button 9, an active one and the one with the gear
            // escape the second factor.
            const float fade = q.opacity * (highlighted ? 1.0f : 0.75f)
                               * (hasSelection || active || i == 9 || gearHere ? 1.0f : 0.35f);
            juce::Path shape;
            shape.addRoundedRectangle (r, 5.0f * k);
            juce::DropShadow (
                juce::Colours::black.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (96.0f * fade))),
                4, {0, 3})
                .drawForRectangle (g, r.getSmallestIntegerContainer ());
            // Hovering alone gives the accent face only when there is a selection. Without one,
            // the hovered button just becomes more opaque.
            const bool accentFace = highlighted && (hasSelection || active);
            if (accentFace)
                fillButtonGradient (g, shape, scaledRgb (play, 0.8f));
            else
                normalFace (r, fade, true);
            const float iconAlpha = highlighted ? 1.0f : (hasSelection ? 0.72f : 0.32f);
            const auto iconColour =
                accentFace ? juce::Colours::white
                           : juce::Colour (perceivedBrightness (buttonBackground) > 0.5f ? 0xff1e293bu : 0xffdbe4f0u);
            // The insets centre the icon: 9.75 + 16.5 + 9.75 is the button width of 36 and 8.25 +
            // 16.5 + 8.25 its height of 33.
            drawQuickIcon (g, i, {x + 9.75f * k, r.getY () + 8.25f * k, 16.5f * k, 16.5f * k},
                           iconColour.withAlpha (iconAlpha));
        }
        markPaintStage ("  qab: after 8 buttons");

        // The flip button and the partner that slides out for the other flip.
        const float fy = y0 + 38.0f * k * (float) n;
        const juce::Rectangle<float> flip (x, fy, bw, bh);
        p.flipButtonRect = flip;
        // A pending close still counts as open for 150 ms, so the partner starts to slide back
        // only after that delay.
        const bool flipOpen = q.flipPairOpen && ! (q.flipPairClosePending && now - q.flipPairPendingSince > 150.0);
        const bool flipPending = flipOpen && q.flipPairClosePending;
        // The wait has to repaint too, since the end of the delay is noticed only by a later
        // paint. The call to advance also updates the progress that is read further down.
        if (flipAnimation.advance (flipOpen, now) < 1.0f || flipPending)
            p.repaintAreaAgain = true;
        const float a = q.opacity * (flipOpen ? 1.0f : 0.75f) * (hasSelection ? 1.0f : 0.35f);
        if (flipOpen && hasSelection)
        {
            juce::Path shape;
            shape.addRoundedRectangle (flip, 5.0f * k);
            g.setGradientFill (juce::ColourGradient (scaledRgb (play, 0.8333f), 0.0f, flip.getY (),
                                                     scaledRgb (play, 0.6452f), 0.0f, flip.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (juce::Rectangle<float> (x + 5.0f * k, fy, bw - 10.0f * k, 1.5f));
            g.setColour (scaledRgb (play, 0.5882f));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }
        else
            normalFace (flip, a, false);
        // Draws two triangles on a grid of 256 units. Mode 0 mirrors them left to right about x =
        // 128, any other mode top to bottom about y = 128.
        auto flipIcon = [&] (juce::Rectangle<float> r, int mode, juce::Colour colour)
        {
            const juce::Rectangle<float> box (r.getX () + 9.75f * k, r.getY () + 8.25f * k, 16.5f * k, 16.5f * k);
            auto at = [&box] (float gx, float gy)
            {
                return juce::Point<float> (box.getX () + gx / 256.0f * box.getWidth (),
                                           box.getY () + gy / 256.0f * box.getHeight ());
            };
            juce::Path tri;
            if (mode == 0)
            {
                tri.addTriangle (at (40, 200), at (104, 200), at (104, 40));
                tri.addTriangle (at (152, 200), at (216, 200), at (152, 40));
            }
            else
            {
                tri.addTriangle (at (56, 104), at (216, 104), at (56, 40));
                tri.addTriangle (at (56, 152), at (216, 152), at (56, 216));
            }
            g.setColour (colour);
            g.fillPath (tri);
        };
        const float flipIconAlpha = flipOpen ? 1.0f : (hasSelection ? 0.72f : 0.28f);
        const juce::Colour flipColour = flipOpen && hasSelection
                                            ? (light ? juce::Colour (0xff0f172a) : juce::Colours::white)
                                            : juce::Colour (light ? 0xff1e293bu : 0xffcbd5e1u);
        // The button shows the current flip and the partner below shows the other, so the two mode
        // expressions must stay opposite.
        flipIcon (flip, q.flipMode == 1 ? 1 : 0, flipColour.withAlpha (flipIconAlpha));
        if (flipAnimation.progress > 0.01f)
        {
            const float t = flipAnimation.progress, b = a * t;
            // Slides out from behind the button's place: at t = 1 it lies 41 * k to the left,
            // which is its own width of 36 plus a gap of 5.
            const juce::Rectangle<float> partner (x - (bw + 5.0f * k) * t, fy, bw, bh);
            p.flipPairRect = partner;
            juce::Path shape;
            shape.addRoundedRectangle (partner, 5.0f * k);
            drawBarShadow (g, shape, b);
            normalFace (partner, b, false);
            flipIcon (partner, q.flipMode == 1 ? 0 : 1,
                      juce::Colour (light ? 0xff1e293bu : 0xffcbd5e1u).withAlpha (0.72f * t));
        }
        markPaintStage ("  qab: after flip pair");

        // The gear that opens a tool's settings, beside its row.
        const int row = q.gearFlyoutButton < 0 ? 3 : juce::jmin (7, q.gearFlyoutButton);
        const bool gearOpen =
            q.gearFlyoutOpen && ! (q.gearFlyoutClosePending && now - q.gearFlyoutPendingSince > 150.0);
        if (gearAnimation.advance (gearOpen, now) < 1.0f || (gearOpen && q.gearFlyoutClosePending))
            p.repaintAreaAgain = true;
        // Below this threshold the rectangle stays empty, so a closed gear takes up no area. While
        // it slides shut it is still recorded.
        if (gearAnimation.progress > 0.01f && ! view.toolIcons.gearIcon.isEmpty ())
        {
            const float t = gearAnimation.progress;
            const juce::Rectangle<float> square (x - 38.0f * k * t, y0 + 38.0f * k * (float) row, 33.0f * k, 33.0f * k);
            p.gearFlyoutRect = square;
            juce::Path shape;
            shape.addRoundedRectangle (square, 5.0f * k);
            drawBarShadow (g, shape, t);
            g.setGradientFill (juce::ColourGradient (timesAlpha (face, t), 0.0f, square.getY (), timesAlpha (edge, t),
                                                     0.0f, square.getBottom (), false));
            g.fillPath (shape);
            // Tests the square where it is in this frame, so the highlight follows the slide.
            const bool inside = square.contains (view.mouse);
            g.setColour (timesAlpha (inside ? theme.accent () : outline, t));
            g.strokePath (shape, juce::PathStrokeType (inside ? 1.2f : 0.8f));
            // Works on a copy, because the transform below changes the path and the view's icon
            // must keep its own coordinates.
            auto gear = view.toolIcons.gearIcon;
            const auto box = square.reduced (0.24f * 33.0f * k);
            // The icon's coordinates are taken as 24 units across. At k = 1 the reduced square is
            // 17.16 wide, which makes the factor 0.715.
            const float m = juce::jmin (box.getWidth (), box.getHeight ()), f = m / 24.0f;
            gear.applyTransform (
                juce::AffineTransform (f, 0.0f, box.getCentreX () - m * 0.5f, 0.0f, f, box.getCentreY () - m * 0.5f));
            g.setColour (juce::Colour (perceivedBrightness (face) > 0.5f ? 0xff1e293bu : 0xffe2e8f0u).withAlpha (t));
            g.strokePath (gear,
                          juce::PathStrokeType (1.7f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        markPaintStage ("  qab: after join flyout");
    }
    markPaintStage ("  qab: before chevron");

    // The same sum as in the fit rule, which puts the chevron 4 pixels below the flip button. The
    // two have to change together, or the bar no longer fits the height computed for it. A
    // collapsed bar has the chevron at its top.
    const float top = q.collapsed ? y0 : y0 + (float) (n + 1) * 33.0f * k + (float) n * 5.0f * k + 4.0f;
    const juce::Rectangle<float> chevron (width - 38.0f * k, top, 32.0f * k, 18.0f * k);
    p.quickBarChevronRect = chevron;
    juce::Colour colour;
    if (q.chevronHovered)
    {
        g.setColour (juce::Colour (0xcc1e293b));
        g.fillRoundedRectangle (chevron, 3.0f);
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (chevron, 3.0f, 0.7f);
        colour = juce::Colour (0xffcbd5e1).withAlpha (0.85f);
    }
    else
        colour = light ? juce::Colour (0xff1e293b).withAlpha (0.45f) : juce::Colour (0xffcbd5e1).withAlpha (0.22f);
    const auto c = chevron.getCentre ();
    // The sign turns the chevron over: its tip points up while the bar is open and down while it
    // is collapsed.
    const float d = q.collapsed ? -1.0f : 1.0f;
    juce::Path shape;
    shape.startNewSubPath (c.x - 9.0f, c.y + 2.4f * d);
    shape.lineTo (c.x, c.y - 3.6f * d);
    shape.lineTo (c.x + 9.0f, c.y + 2.4f * d);
    g.setColour (colour);
    g.strokePath (shape, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

} // namespace quirkstave
