/*
 * Draws the roll's mouse cursors as images and keeps the finished cursors for reuse. The cursorart
 * functions draw in design units onto a canvas with twice as many pixels, and cursorFromImageData
 * hands the image over at scale 2, so hot spots are given in the same units as the shapes.
 * RollCursors keeps the ARGB value each coloured cursor was drawn for and compares it on a
 * request. The brush needs setBrushTemplate first, which finds the area to tint; brushCursor then
 * only colours it. The build counters do more than count: zero marks the Pencil and the Brush as
 * not drawn yet.
 */
#include "gui/roll/RollCursors.h"

#include "appearance/Theme.h"
#include "gui/roll/RollIconArt.h"

#include <cmath>

namespace quirkstave
{

namespace cursorart
{
namespace
{
constexpr juce::uint32 ink = 0xFF04140A;

// Starts fully transparent, so whatever a drawing leaves untouched shows the screen behind the
// cursor. The software image type keeps the pixels in memory, whatever the platform's native image
// type is.
juce::Image canvas (int size)
{
    return juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType ());
}

juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    // The first point has to open the sub-path and the rest extend it; the closing edge back to
    // the first point is added here, so callers list each corner once.
    juce::Path p;
    bool first = true;
    for (const auto& q : points)
    {
        if (first)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
        first = false;
    }
    p.closeSubPath ();
    return p;
}
} // namespace

juce::Colour resizeHighlight (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    // The weights model how bright each channel looks. Pure red gives sqrt(0.241) = 0.49 and is
    // kept; pure blue gives sqrt(0.068) = 0.26 and is lifted.
    if (std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) >= 0.45f)
        return c;
    // Shrinks the distance to white to 0.625 of itself: 0 becomes 95 and 255 stays 255, so pure
    // blue turns into (95, 95, 255). The cast drops the fraction.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0 - (255 - v) * 0.625); };
    return juce::Colour (lift (c.getRed ()), lift (c.getGreen ()), lift (c.getBlue ()), c.getAlpha ());
}

juce::Image resizeArrow (int variant, juce::Colour colour)
{
    auto image = canvas (48);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    const auto arrow = polygon ({{1.2f, 12.0f},
                                 {6.4f, 7.4f},
                                 {6.4f, 11.1f},
                                 {17.6f, 11.1f},
                                 {17.6f, 7.4f},
                                 {22.8f, 12.0f},
                                 {17.6f, 16.6f},
                                 {17.6f, 12.9f},
                                 {6.4f, 12.9f},
                                 {6.4f, 16.6f}});
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
    // Stroked before the fill, which then covers the inner half of the line: of the 2.2 units, 1.1
    // stay visible around the arrow as a dark rim.
    g.strokePath (arrow, juce::PathStrokeType (2.2f));
    g.setColour (juce::Colour (0xffcbd5e1));
    g.fillPath (arrow);
    if (variant != 0)
    {
        // Mirrors the half arrow about the centre line x = 12. With s = 1 the tip lands on 12 +
        // 10.8 = 22.8 and with s = -1 on 1.2, the two tips of the full arrow above, so a change to
        // that outline must be made here too.
        const float s = variant > 0 ? 1.0f : -1.0f;
        g.setColour (resizeHighlight (colour));
        g.fillPath (polygon ({{12.0f, 11.1f},
                              {12.0f + 5.6f * s, 11.1f},
                              {12.0f + 5.6f * s, 7.4f},
                              {12.0f + 10.8f * s, 12.0f},
                              {12.0f + 5.6f * s, 16.6f},
                              {12.0f + 5.6f * s, 12.9f},
                              {12.0f, 12.9f}}));
    }
    return image;
}

juce::Image speaker (bool sounding, juce::Colour accent)
{
    auto image = canvas (48);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    const auto body =
        polygon ({{2.0f, 8.5f}, {5.5f, 8.5f}, {11.0f, 4.0f}, {11.0f, 20.0f}, {5.5f, 15.5f}, {2.0f, 15.5f}});
    g.setColour (juce::Colour (ink));
    g.strokePath (body, juce::PathStrokeType (2.6f));
    g.setColour (juce::Colour (sounding ? 0xFFF1F5F9 : 0xFF94A3B8));
    g.fillPath (body);
    // The muted speaker ends here: no arcs, and the accent has no effect on its picture.
    if (! sounding)
        return image;
    juce::Path arcs;
    // Angles run clockwise from twelve o'clock in radians. Both ranges are centred on a quarter
    // turn, (0.5 + 2.64) / 2 = 1.57, so the arcs open to the right of the body. The last argument
    // starts a new sub-path; without it a line would join the two arcs.
    arcs.addCentredArc (11.5f, 12.0f, 5.0f, 5.0f, 0.0f, 0.5f, 2.64f, true);
    arcs.addCentredArc (11.5f, 12.0f, 9.0f, 9.0f, 0.0f, 0.55f, 2.59f, true);
    const auto stroke = [&] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colour (ink));
    // The wide dark stroke goes first and the narrow accent one over it, which leaves (3.6 - 1.9)
    // / 2 = 0.85 units of dark edge on either side.
    g.strokePath (arcs, stroke (3.6f));
    g.setColour (accent);
    g.strokePath (arcs, stroke (1.9f));
    return image;
}

juce::Image outline (const char* pathData)
{
    auto image = canvas (48);
    auto path = juce::Drawable::parseSVGPath (pathData);
    // Path data that yields nothing gives a blank, fully transparent image instead of a scale
    // computed from empty bounds.
    if (path.isEmpty ())
        return image;
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // Fits the path into 22 x 22 units from (1, 1) and keeps its proportions. The horizontal
    // edge's path spans 20 x 18, so it grows by 22 / 20 = 1.1 and stays centred on (12, 12), the
    // hot spot its cursor uses.
    path.applyTransform (path.getTransformToScaleToFit ({1.0f, 1.0f, 22.0f, 22.0f}, true));
    const auto stroke = [] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colour (ink));
    g.strokePath (path, stroke (3.6f));
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.strokePath (path, stroke (1.8f));
    return image;
}

juce::Image badge (juce::Colour fill, juce::Colour outlineColour, bool ghost)
{
    auto image = canvas (64);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // The first corner, (3, 2), is the tip and must match the hot spot in makeBadgeCursor.
    const auto arrow = polygon ({{3.0f, 2.0f}, {3.0f, 17.0f}, {7.4f, 12.8f}, {13.6f, 12.6f}});
    g.setColour (fill);
    g.fillPath (arrow);
    g.setColour (outlineColour);
    g.strokePath (arrow, juce::PathStrokeType (1.1f));
    if (ghost)
    {
        juce::Path shape;
        shape.startNewSubPath (16.0f, 27.0f);
        shape.lineTo (16.0f, 20.0f);
        // Goes over the top from the left side, 21.5 - 5.5 = 16, to the right side at 27. The
        // false continues the open sub-path, so walls and dome form one outline.
        shape.addCentredArc (21.5f, 20.0f, 5.5f, 5.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi, false);
        shape.lineTo (27.0f, 27.0f);
        // The wavy hem, from right to left; closing the path then joins the last point to the
        // lower left corner.
        for (const auto& q : {juce::Point<float> (24.7f, 25.0f), {22.6f, 27.0f}, {20.4f, 25.0f}, {18.3f, 27.0f}})
            shape.lineTo (q);
        shape.closeSubPath ();
        g.setColour (outlineColour);
        // Outline colour first, then the body at 0x59 / 255, about 35 % opacity, then the narrower
        // line in the fill colour. Another order would bury the thin line under the wide one.
        g.strokePath (shape, juce::PathStrokeType (3.0f));
        g.setColour (fill.withAlpha ((juce::uint8) 0x59));
        g.fillPath (shape);
        g.setColour (fill);
        g.strokePath (shape, juce::PathStrokeType (1.4f));
        g.fillRect (juce::Rectangle<float> (18.9f, 19.4f, 1.4f, 2.1f));
        g.fillRect (juce::Rectangle<float> (22.7f, 19.4f, 1.4f, 2.1f));
        return image;
    }
    juce::Path sign;
    sign.addEllipse (15.0f, 15.0f, 12.0f, 12.0f);
    // The bar of the sign: both ends lie 4.2 units from the centre (21, 21) on each axis, 5.94
    // along the diagonal, so they meet the circle of radius 6.
    sign.startNewSubPath (16.8f, 25.2f);
    sign.lineTo (25.2f, 16.8f);
    g.setColour (outlineColour);
    g.strokePath (sign, juce::PathStrokeType (3.4f));
    g.setColour (fill);
    g.strokePath (sign, juce::PathStrokeType (1.8f));
    return image;
}

juce::Image pencil (juce::Colour tip)
{
    auto image = canvas (48);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // The first corner is the writing tip; pencilCursor's hot spot (2, 22) is the nearest whole
    // unit to it.
    const auto point = polygon ({{2.4f, 21.6f}, {3.41f, 14.51f}, {9.49f, 20.59f}});
    g.setColour (tip);
    g.fillPath (point);
    g.setColour (juce::Colour (ink));
    g.strokePath (point, juce::PathStrokeType (0.9f));
    const auto body = polygon ({{4.41f, 13.01f}, {13.52f, 3.9f}, {19.6f, 9.98f}, {10.49f, 19.09f}});
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.fillPath (body);
    g.setColour (juce::Colour (ink));
    g.strokePath (body, juce::PathStrokeType (0.9f));
    return image;
}

// Fills with a stack of its own instead of recursion, so a large picture can't exhaust the call
// stack. An opaque start pixel or an empty picture gives an empty list.
std::vector<juce::Point<int>> brushInterior (const juce::Image& picture)
{
    std::vector<juce::Point<int>> inside;
    const int w = picture.getWidth (), h = picture.getHeight ();
    if (w <= 0 || h <= 0)
        return inside;
    // A 48 x 48 template starts at (20, 16), which is (10, 8) in design units, the hot spot
    // brushCursor uses.
    const juce::Point<int> seed (juce::roundToInt (w * 10.0 / 24.0), juce::roundToInt (h * 8.0 / 24.0));
    std::vector<char> seen ((size_t) w * (size_t) h, 0);
    // For 48 x 48 this is 2304 / 4 = 576; the 577th pixel counts as a leak.
    const size_t limit = (size_t) w * (size_t) h / 4;
    std::vector<juce::Point<int>> todo{seed};
    while (! todo.empty ())
    {
        // Copied, because the pop below ends the element and the pushes further down may move the
        // storage.
        const auto p = todo.back ();
        todo.pop_back ();
        // Neighbours are pushed unchecked, so the range test has to come before the index into
        // seen.
        if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
            continue;
        auto& mark = seen[(size_t) p.y * (size_t) w + (size_t) p.x];
        // A pixel can be pushed by several neighbours before it is visited; the mark makes sure it
        // enters the list once.
        if (mark != 0 || picture.getPixelAt (p.x, p.y).getAlpha () >= 128)
            continue;
        mark = 1;
        inside.push_back (p);
        if (inside.size () > limit)
            return {{-1, -1}}; // the outline is open: the fill would run out of it
        todo.push_back ({p.x + 1, p.y});
        todo.push_back ({p.x - 1, p.y});
        todo.push_back ({p.x, p.y + 1});
        todo.push_back ({p.x, p.y - 1});
    }
    return inside;
}

// Builds the picture in the template's own size, where the interior's coordinates hold, and only
// then scales it. An empty template gives a null image.
juce::Image tintedBrush (const juce::Image& picture, const std::vector<juce::Point<int>>& interior, juce::Colour colour)
{
    if (picture.getWidth () <= 0 || picture.getHeight () <= 0)
        return {};
    juce::Image image (juce::Image::ARGB, picture.getWidth (), picture.getHeight (), true, juce::SoftwareImageType ());
    // Points outside the image are skipped, which is how the (-1, -1) of a leaked fill leaves the
    // brush untinted. The colour is made opaque, whatever alpha came in.
    for (const auto& p : interior)
        if (p.x >= 0 && p.y >= 0 && p.x < image.getWidth () && p.y < image.getHeight ())
            image.setPixelAt (p.x, p.y, colour.withAlpha ((juce::uint8) 255));
    {
        // The template goes on top, so soft pixels of its outline blend with the tint. The inner
        // scope ends the Graphics before the image is read for scaling.
        juce::Graphics g (image);
        g.drawImageAt (picture, 0, 0);
    }
    return image.rescaled (48, 48, juce::Graphics::highResamplingQuality);
}
} // namespace cursorart

juce::MouseCursor makeBadgeCursor (juce::Colour fill, juce::Colour outlineColour, bool ghost)
{
    return RollCursors::cursorFromImageData (cursorart::badge (fill, outlineColour, ghost), 3, 2);
}

juce::MouseCursor RollCursors::cursorFromImageData (const juce::Image& image, int hotX, int hotY)
{
    // Scale 2 means two pixels per logical unit: a 48-pixel image shows as 24 units and a 64-pixel
    // badge as 32.
    return juce::MouseCursor (juce::ScaledImage (image, 2.0), {hotX, hotY});
}

RollCursors::RollCursors ()
    : horizontalEdge (cursorFromImageData (cursorart::outline ("M2 3v18 M22 3v18 M8 3h8a2 2 0 0 1 2 2v14a2 2 0 0 "
                                                               "1-2 2H8a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2Z"),
                                           12, 12)),
      verticalEdge (cursorFromImageData (cursorart::outline ("M3 2h18 M3 22h18 M5 6h14a2 2 0 0 1 2 2v8a2 2 0 0 "
                                                             "1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2Z"),
                                         12, 12)),
      blocked (makeBadgeCursor (juce::Colour (0xFFFF7A1A), juce::Colour (0xFF0B0E14), false)),
      ghost (makeBadgeCursor (juce::Colour (0xFFFF7A1A), juce::Colour (0xFF0B0E14), true))
{
}

// A stored colour with a zero alpha byte counts as never built, so a fully transparent note colour
// is drawn again on every call.
juce::MouseCursor RollCursors::toolCursor (int side, bool highlighted, juce::Colour noteColour)
{
    if (noteColour.getARGB () != resizeCursorColour || (resizeCursorColour >> 24) == 0)
    {
        resizeCursorColour = noteColour.getARGB ();
        // Variant 1 goes to slot 0, -1 to slot 1 and 0 to slot 2. All three are drawn together, so
        // they can't differ in colour, and count as one build.
        for (int v : {1, -1, 0})
            resize[v == 1 ? 0 : v == -1 ? 1 : 2] = cursorFromImageData (cursorart::resizeArrow (v, noteColour), 12, 12);
        ++resizeBuilds;
    }
    if (! highlighted)
        return resize[2];
    // Slot 1 holds the left half, so side 1 lights the left; another side value falls to the right
    // half.
    return resize[side == 1 ? 1 : 0];
}

juce::MouseCursor RollCursors::speakerCursor (bool sounding, juce::Colour accent)
{
    const int i = sounding ? 1 : 0;
    // Muted and sounding each remember their own accent, so a new accent redraws only the one
    // asked for. Zero stands for not drawn yet.
    if (speakerAccent[i] != accent.getARGB () || speakerAccent[i] == 0)
    {
        speakerAccent[i] = accent.getARGB ();
        speakers[i] = cursorFromImageData (cursorart::speaker (sounding, accent), 3, 12);
    }
    return speakers[i];
}

juce::MouseCursor RollCursors::pencilCursor (juce::Colour noteColour)
{
    // The counter, not a reserved colour, tells that nothing was drawn, so a colour equal to the
    // initial 0 still gets its first picture.
    if (noteColour.getARGB () != pencilColour || pencilBuilds == 0)
    {
        pencilColour = noteColour.getARGB ();
        pencil = cursorFromImageData (cursorart::pencil (noteColour), 2, 22);
        ++pencilBuilds;
    }
    return pencil;
}

juce::MouseCursor RollCursors::forTool (int tool, const RollIconArt& art)
{
    if (tool == 0)
        return pencilCursor (Theme::get ().currentSkin ().noteColour ());
    return art.cursorFor (tool);
}

bool RollCursors::pencilStale () const
{
    // False before the first drawing, since there is no old Pencil to replace.
    return pencilBuilds > 0 && Theme::get ().currentSkin ().noteColour ().getARGB () != pencilColour;
}

// Draws nothing itself. Resetting the counter makes the next brushCursor call draw from the new
// template even if the colour stays the same; brushBuilds therefore counts from the latest
// template on.
void RollCursors::setBrushTemplate (const juce::Image& picture)
{
    brushTemplate = picture;
    brushPixels = cursorart::brushInterior (picture);
    brushColour = 0;
    brushBuilds = 0;
}

juce::MouseCursor RollCursors::brushCursor (juce::Colour colour)
{
    // Without a usable template the ordinary arrow is returned, and the cached brush and its
    // counter stay untouched.
    if (brushTemplate.getWidth () <= 0 || brushTemplate.getHeight () <= 0)
        return juce::MouseCursor::NormalCursor;
    if (colour.getARGB () != brushColour || brushBuilds == 0)
    {
        brushColour = colour.getARGB ();
        brush = cursorFromImageData (cursorart::tintedBrush (brushTemplate, brushPixels, colour), 10, 8);
        ++brushBuilds;
    }
    return brush;
}

} // namespace quirkstave
