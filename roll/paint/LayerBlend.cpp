/*
 * Writes image layers, clip fills and lists of rectangles straight into the software renderer's
 * target image. Each class works in three steps: prepare reads the renderer's state and opens the
 * pixels, a const row method writes the rows from top up to but not including bottom, and release
 * lets go. prepare returns false for a drawing it cannot reproduce, and true with nothing opened
 * when the renderer would draw nothing.
 */
#include "roll/paint/LayerBlend.h"
#include "roll/paint/LayerRows.h"
#include "roll/paint/PixelBlend.h"
#include "roll/paint/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace quirkstave
{

namespace
{
// write (part) for the part of each rectangle of clip within rows top..bottom.
template <typename Write>
void forRowsOf (const juce::RectangleList<int>& clip, int top, int bottom, Write&& write)
{
    for (const auto& r : clip)
    {
        const auto rows = r.getIntersection ({r.getX (), top, r.getWidth (), bottom - top});
        if (! rows.isEmpty ())
            write (rows);
    }
}

bool onlyTranslation (const juce::AffineTransform& t) noexcept
{
    constexpr float tolerance = 0.002f; // the renderer's own
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance;
}

// at is the device position of the source's top left pixel, so device column 15 with at.x = 10
// reads source column 5. r must already lie inside both images, as no bounds are checked here.
template <typename Dest>
void blendInto (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, juce::Rectangle<int> r,
                juce::Point<int> at) noexcept
{
    for (int y = r.getY (); y < r.getBottom (); ++y)
    {
        auto* d = dest.getPixelPointer (r.getX (), y);
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (r.getX () - at.x, y - at.y));
        if constexpr (std::is_same_v<Dest, juce::PixelARGB>)
            if (dest.pixelStride == (int) sizeof (juce::PixelARGB))
            {
                pixelblend::blendPacked (reinterpret_cast<juce::PixelARGB*> (d), s, r.getWidth ());
                continue;
            }
        // The destination advances by its own stride, while the source is read as packed pixels,
        // which prepare has checked.
        for (int i = 0; i < r.getWidth (); ++i, d += dest.pixelStride)
            reinterpret_cast<Dest*> (d)->blend (s[i]);
    }
}
} // namespace

bool LayerBlend::prepare (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    // Released first, so that after an early return blendRows finds no source and does nothing.
    release ();
    if (! source.isValid () || source.getFormat () != juce::Image::ARGB)
        return false;
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    // The blend applies no extra opacity, so only a fully opaque colour fill matches it.
    if (! state.fill->isColour () || state.fill->colour.getAlpha () != 0xff)
        return false;

    // Placed as the renderer places an image it only blits.
    const auto t = state.transform.getTransformWith (transform);
    if (! onlyTranslation (t))
        return false;
    // Offsets are in 1/256 pixel. Above low quality, the mask 224 accepts only a fraction below
    // 32/256: 10.1 becomes 2585, whose remainder 25 passes, and rounds to 10. An offset of 10.5
    // becomes 2688 with remainder 128, which is refused; at low quality it rounds to 11.
    int tx = (int) (t.getTranslationX () * 256.0f), ty = (int) (t.getTranslationY () * 256.0f);
    if (! (state.quality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    target = state.image;
    at = {tx, ty};
    // Cutting by the target's bounds, and the clip by this area, keeps every later read and write
    // inside both images.
    area = juce::Rectangle<int> (tx, ty, source.getWidth (), source.getHeight ()).getIntersection (target.getBounds ());
    clip.clear ();
    for (const auto& r : *state.clip)
    {
        const auto inside = r.getIntersection (area);
        if (! inside.isEmpty ())
            clip.addWithoutMerging (inside);
    }
    if (clip.isEmpty ())
        area = {};
    dest.emplace (target, juce::Image::BitmapData::readWrite);
    src.emplace (source, juce::Image::BitmapData::readOnly);
    if (src->pixelStride != (int) sizeof (juce::PixelARGB))
    {
        release (); // the blend reads the layer's rows as packed pixels
        return false;
    }
    return true;
}

// The rows are device rows. Only pixels within them are written and no member changes, so calls
// for separate bands do not touch each other's rows.
void LayerBlend::blendRows (int top, int bottom) const noexcept
{
    if (! dest.has_value () || ! src.has_value ())
        return;
    const bool argb = target.getFormat () == juce::Image::ARGB;
    forRowsOf (clip, top, bottom,
               [&] (juce::Rectangle<int> rows)
               {
                   if (argb)
                       blendInto<juce::PixelARGB> (*dest, *src, rows, at);
                   else
                       blendInto<juce::PixelRGB> (*dest, *src, rows, at);
               });
}

void LayerBlend::release ()
{
    src.reset ();
    forget ();
}

bool ClipFill::prepare (juce::Graphics& g, juce::Colour fillColour)
{
    return prepare (g, fillColour, nullptr);
}

bool ClipFill::prepare (juce::Graphics& g, juce::Colour fillColour, juce::Rectangle<int> within)
{
    return prepare (g, fillColour, &within);
}

// A null within stands for the whole clip; the public overloads pass either that or the address of
// their rectangle.
bool ClipFill::prepare (juce::Graphics& g, juce::Colour fillColour, const juce::Rectangle<int>* within)
{
    release ();
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    // A rotated rectangle would no longer be a rectangle in device pixels.
    if (state.transform.isRotated)
        return false;
    // The clip's bounds in the roll's coordinates taken back to the device, as the renderer
    // takes them; a rectangle is mapped as the renderer maps it, and only cut by the clip.
    const auto bounds = within != nullptr ? *within : g.getClipBounds ();
    const auto device =
        state.transform.isOnlyTranslated ? state.transform.translated (bounds) : state.transform.transformed (bounds);
    target = state.image;
    colour = fillColour.getPixelARGB ();
    clip.clear ();
    for (const auto& r : *state.clip)
    {
        const auto inside = r.getIntersection (device);
        if (! inside.isEmpty ())
            clip.addWithoutMerging (inside);
    }
    area = clip.getBounds ();
    // An empty clip is still a success: dest stays unset and fillRows has nothing to write.
    if (! clip.isEmpty ())
        dest.emplace (target, juce::Image::BitmapData::readWrite);
    return true;
}

namespace
{
template <typename Dest>
void fillInto (const juce::Image::BitmapData& dest, juce::Rectangle<int> r, juce::PixelARGB colour) noexcept
{
    const bool opaque = colour.getAlpha () >= 0xff;
    for (int y = r.getY (); y < r.getBottom (); ++y)
    {
        auto* d = dest.getPixelPointer (r.getX (), y);
        // An opaque colour replaces what is there, so a packed four-byte row can be filled as
        // whole words. Other strides and formats go pixel by pixel, and a translucent colour has
        // to be blended.
        if (opaque && sizeof (Dest) == 4 && dest.pixelStride == 4)
        {
            std::fill_n (reinterpret_cast<juce::uint32*> (d), r.getWidth (), colour.getNativeARGB ());
            continue;
        }
        for (int i = 0; i < r.getWidth (); ++i, d += dest.pixelStride)
            opaque ? reinterpret_cast<Dest*> (d)->set (colour) : reinterpret_cast<Dest*> (d)->blend (colour);
    }
}
} // namespace

void ClipFill::fillRows (int top, int bottom) const noexcept
{
    if (! dest.has_value ())
        return;
    const bool argb = target.getFormat () == juce::Image::ARGB;
    forRowsOf (clip, top, bottom,
               [&] (juce::Rectangle<int> rows)
               {
                   if (argb)
                       fillInto<juce::PixelARGB> (*dest, rows, colour);
                   else
                       fillInto<juce::PixelRGB> (*dest, rows, colour);
               });
}

void ClipFill::release ()
{
    forget ();
}

// Must come before any add, because it releases the rectangles gathered so far. The colour given
// here is used by the add that takes none.
bool RectanglesFill::prepare (juce::Graphics& g, juce::Colour fillColour)
{
    release ();
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    if (state.transform.isRotated || state.image.getFormat () != juce::Image::ARGB)
        return false;
    target = state.image;
    transform = state.transform;
    colour = fillColour.getPixelARGB ();
    clip.clear ();
    // The clip is copied uncut, since the rectangles are not known yet; fillRows cuts each one as
    // it is written.
    for (const auto& r : *state.clip)
        clip.addWithoutMerging (r);
    area = clip.getBounds ();
    if (! clip.isEmpty ())
        dest.emplace (target, juce::Image::BitmapData::readWrite);
    return true;
}

void RectanglesFill::add (juce::Rectangle<float> r)
{
    // Without open pixels the rectangle is dropped, so callers may add after a prepare that found
    // nothing to draw. rectangles and colours grow together, as fillRows reads both by the same
    // index.
    if (dest.has_value ())
    {
        rectangles.push_back (transform.isOnlyTranslated ? transform.translated (r) : transform.transformed (r));
        colours.push_back (colour);
    }
}

void RectanglesFill::add (juce::Rectangle<float> r, juce::Colour c)
{
    if (dest.has_value ())
    {
        rectangles.push_back (transform.isOnlyTranslated ? transform.translated (r) : transform.transformed (r));
        colours.push_back (c.getPixelARGB ());
    }
}

// Takes a rectangle already in device coordinates, such as one from toDevice; add would apply the
// transform a second time.
void RectanglesFill::addDevice (juce::Rectangle<float> device, juce::Colour c)
{
    if (dest.has_value ())
    {
        rectangles.push_back (device);
        colours.push_back (c.getPixelARGB ());
    }
}

juce::Rectangle<float> RectanglesFill::toDevice (juce::Rectangle<float> r) const noexcept
{
    return transform.isOnlyTranslated ? transform.translated (r) : transform.transformed (r);
}

// Undoes toDevice: with an offset of (10, 20), a device rectangle at (15, 25) comes back at (5,
// 5).
juce::Rectangle<float> RectanglesFill::fromDevice (juce::Rectangle<float> device) const noexcept
{
    if (transform.isOnlyTranslated)
        return device.translated ((float) -transform.offset.x, (float) -transform.offset.y);
    return device.transformedBy (transform.complexTransform.inverted ());
}

void RectanglesFill::fillRows (int top, int bottom) const noexcept
{
    if (! dest.has_value ())
        return;
    // The renderer fills each rectangle through each clip rectangle in turn.
    RectangleWriter writer;
    writer.bits = &*dest;
    writer.rowTop = top;
    writer.rowBottom = bottom;
    // Rectangles are the outer loop so that a later one lands over an earlier one in every part of
    // the clip.
    for (size_t i = 0; i < rectangles.size (); ++i)
    {
        writer.colour = colours[i];
        for (const auto& c : clip)
        {
            writer.clip = c;
            writer.fill (rectangles[i]);
        }
    }
}

void RectanglesFill::release ()
{
    rectangles.clear ();
    colours.clear ();
    forget ();
}

} // namespace quirkstave
