/*
 * Writes straight into the pixels of a software-rendered target: a layer picture blended over it,
 * its clip filled with one colour, or a list of coloured rectangles. Each prepare reads the
 * context's state and returns false where that state does not fit; when nothing would be drawn it
 * returns true and the row calls do nothing. The row calls then work on bands of rows from what
 * prepare stored, so separate bands write separate pixels. PictureRows splits a picture into
 * empty, opaque and mixed runs, which let LayerBlend skip or copy pixels and ClipFill leave out
 * those the picture will hide.
 */
#include "gui/paint/LayerBlend.h"
#include "gui/paint/LayerRows.h"
#include "gui/paint/PixelBlend.h"
#include "gui/paint/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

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

template <typename Dest>
void blendSpan (juce::uint8* d, int stride, const juce::PixelARGB* s, int count) noexcept
{
    // Only tightly packed ARGB can go through the packed blend; RGB targets and other strides step
    // pixel by pixel.
    if constexpr (std::is_same_v<Dest, juce::PixelARGB>)
        if (stride == (int) sizeof (juce::PixelARGB))
        {
            pixelblend::blendPacked (reinterpret_cast<juce::PixelARGB*> (d), s, count);
            return;
        }
    for (int i = 0; i < count; ++i, d += stride)
        reinterpret_cast<Dest*> (d)->blend (s[i]);
}

template <typename Dest>
void blendInto (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, juce::Rectangle<int> r,
                juce::Point<int> at, const PictureRows* rows) noexcept
{
    for (int y = r.getY (); y < r.getBottom (); ++y)
    {
        // Picture coordinates are target coordinates less the picture's position: with the picture
        // at x = 50, target columns 60..100 read picture columns 10..50.
        const int sy = y - at.y, from = r.getX () - at.x, to = r.getRight () - at.x;
        if (rows == nullptr)
        {
            blendSpan<Dest> (dest.getPixelPointer (r.getX (), y), dest.pixelStride,
                             reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (from, sy)), r.getWidth ());
            continue;
        }
        const int first = rows->firstLike (sy);
        for (auto* run = rows->runsBegin (sy); run != rows->runsEnd (sy); ++run)
        {
            // Cuts the run to the wanted columns: for 10..50 a run 0..20 leaves 10..20, written at
            // target columns 60..70. Empty runs are skipped because blending fully transparent
            // pixels changes nothing.
            const int a = juce::jmax (from, run->from), b = juce::jmin (to, run->to);
            if (a >= b || run->kind == PictureRows::Kind::empty)
                continue;
            auto* d = dest.getPixelPointer (a + at.x, y);
            const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (a, first));
            // Blending an opaque pixel replaces what is under it, so a plain copy gives the same
            // result, provided both sides have the same packed layout.
            if (run->kind == PictureRows::Kind::opaque
                && std::is_same_v<Dest, juce::PixelARGB> && dest.pixelStride == (int) sizeof (juce::PixelARGB))
                std::memcpy (d, s, (size_t) (b - a) * sizeof (juce::PixelARGB));
            else
                blendSpan<Dest> (d, dest.pixelStride, s, b - a);
        }
    }
}
} // namespace

bool LayerBlend::prepare (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    // This also drops the row runs of the last picture, so readRowsThrough has to be called again
    // after each prepare.
    release ();
    if (! source.isValid () || source.getFormat () != juce::Image::ARGB)
        return false;
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    // The blend applies no opacity of its own, so a fill that is not a fully opaque colour is
    // refused.
    if (! state.fill->isColour () || state.fill->colour.getAlpha () != 0xff)
        return false;

    // Placed as the renderer places an image it only blits.
    const auto t = state.transform.getTransformWith (transform);
    if (! onlyTranslation (t))
        return false;
    // Positions in 1/256 px. The mask 224 tests the upper three bits of the fraction, so above low
    // quality only a fraction under 1/8 px passes: 10.1 becomes 2585 with fraction 25 and lands on
    // 10, while 10.5 has fraction 128 and is refused.
    int tx = (int) (t.getTranslationX () * 256.0f), ty = (int) (t.getTranslationY () * 256.0f);
    if (! (state.quality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    target = state.image;
    at = {tx, ty};
    area = juce::Rectangle<int> (tx, ty, source.getWidth (), source.getHeight ()).getIntersection (target.getBounds ());
    clip.clear ();
    for (const auto& r : *state.clip)
    {
        const auto inside = r.getIntersection (area);
        // Added without an overlap check: the pieces are cut from the clip's own rectangles, and
        // an overlap would blend the same pixels twice.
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

// Rows run from top up to but not including bottom, in target coordinates. Bands running at the
// same time must not overlap, since each pixel may be blended only once.
void LayerBlend::blendRows (int top, int bottom) const noexcept
{
    if (! dest.has_value () || ! src.has_value ())
        return;
    const bool argb = target.getFormat () == juce::Image::ARGB;
    forRowsOf (clip, top, bottom,
               [&] (juce::Rectangle<int> part)
               {
                   if (argb)
                       blendInto<juce::PixelARGB> (*dest, *src, part, at, rows);
                   else
                       blendInto<juce::PixelRGB> (*dest, *src, part, at, rows);
               });
}

void LayerBlend::readRowsThrough (const PictureRows& found) noexcept
{
    // Keeps only a pointer, so the runs must outlive the blend and stay unchanged during it. Just
    // the size is checked here; the caller must pass runs found in this very picture.
    if (src.has_value () && found.fits (src->width, src->height))
        rows = &found;
}

// Lists the target columns of row y that the picture covers with opaque pixels, as half-open spans
// from left to right. False means the spans did not fit and the list is incomplete, so it must not
// be used.
bool LayerBlend::opaqueColumns (int y, std::pair<int, int>* spans, int capacity, int& count) const noexcept
{
    count = 0;
    if (rows == nullptr || y < area.getY () || y >= area.getBottom ())
        return true;
    const int sy = y - at.y;
    for (const auto& r : clip)
    {
        if (y < r.getY () || y >= r.getBottom ())
            continue;
        for (auto* run = rows->runsBegin (sy); run != rows->runsEnd (sy); ++run)
        {
            const int a = juce::jmax (r.getX (), run->from + at.x), b = juce::jmin (r.getRight (), run->to + at.x);
            if (run->kind != PictureRows::Kind::opaque || a >= b)
                continue;
            if (count == capacity)
                return false;
            spans[count++] = {a, b};
        }
    }
    // The clip's rectangles need not come in column order, while fillRowsUnder walks the spans
    // from left to right.
    std::sort (spans, spans + count);
    return true;
}

void LayerBlend::release ()
{
    rows = nullptr;
    src.reset ();
    forget ();
}

void PictureRows::clear () noexcept
{
    columns = 0;
    first.clear ();
    runsAt.clear ();
    runs.clear ();
}

// Finds the runs of each distinct row and points repeated rows at the first one with the same
// bytes. A picture that is not packed ARGB leaves everything cleared. The result describes the
// pixels as they are now, so it must be found again after the picture changes.
void PictureRows::find (const juce::Image& image)
{
    clear ();
    if (! image.isValid () || image.getFormat () != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    if (bits.pixelStride != (int) sizeof (juce::PixelARGB))
        return;
    const size_t rowBytes = (size_t) bits.width * sizeof (juce::PixelARGB);
    first.resize ((size_t) bits.height);
    runsAt.assign ((size_t) bits.height, {0, 0});
    std::unordered_multimap<std::uint64_t, int> firstOfHash;
    firstOfHash.reserve ((size_t) bits.height);
    // Shorter empty or opaque runs are blended with the pixels beside them: a row has at most
    // two runs for every so many pixels.
    constexpr int shortest = 16;
    for (int y = 0; y < bits.height; ++y)
    {
        const auto* row = bits.getLinePointer (y);
        // Four hashes side by side, so that each does not wait for the last multiply.
        std::uint64_t lanes[4] = {1, 2, 3, 4};
        size_t i = 0;
        // Each turn takes 16 bytes, one 32-bit word per hash; the bytes left over go into h, which
        // then takes in the four hashes.
        for (; i + 16 <= rowBytes; i += 16)
            for (size_t k = 0; k < 4; ++k)
            {
                std::uint32_t word;
                std::memcpy (&word, row + i + 4 * k, sizeof word);
                lanes[k] = (lanes[k] ^ word) * 0x100000001b3ull;
            }
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (; i < rowBytes; ++i)
            h = (h ^ row[i]) * 0x100000001b3ull;
        for (auto lane : lanes)
            h = (h ^ lane) * 0x100000001b3ull;
        first[(size_t) y] = y;
        const auto [from, to] = firstOfHash.equal_range (h);
        // Equal hashes only suggest equal rows; the byte comparison decides, so a collision cannot
        // merge two different rows.
        for (auto it = from; it != to; ++it)
            if (std::memcmp (bits.getLinePointer (it->second), row, rowBytes) == 0)
            {
                first[(size_t) y] = it->second;
                break;
            }
        if (first[(size_t) y] != y)
            continue;
        // Only first occurrences enter the map, so links never chain: if rows 2, 5 and 7 are
        // equal, 5 and 7 both point to 2.
        firstOfHash.emplace (h, y);

        const auto* pixels = reinterpret_cast<const juce::uint32*> (row);
        auto kindOf = [] (juce::uint32 p) {
            return p == 0 ? Kind::empty : (p >> 24) == 0xff ? Kind::opaque : Kind::mixed;
        };
        const auto start = runs.size ();
        for (int x = 0; x < bits.width;)
        {
            auto kind = kindOf (pixels[x]);
            int end = x + 1;
            while (end < bits.width && kindOf (pixels[end]) == kind)
                ++end;
            // Short runs turn mixed and join a mixed run before them: 40 empty, 5 opaque, 8 mixed
            // and 47 empty pixels become empty 0..40, mixed 40..53 and empty 53..100. Mixed is
            // correct for any pixel, because it takes the full blend.
            if (end - x < shortest)
                kind = Kind::mixed;
            if (kind == Kind::mixed && runs.size () > start && runs.back ().kind == Kind::mixed)
                runs.back ().to = end;
            else
                runs.push_back ({x, end, kind});
            x = end;
        }
        runsAt[(size_t) y] = {(int) start, (int) (runs.size () - start)};
    }
    // Set last, so an early return leaves the width at 0.
    columns = bits.width;
}

bool ClipFill::prepare (juce::Graphics& g, juce::Colour fillColour)
{
    release ();
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    // A rotated rectangle no longer covers whole spans of rows, which is all the fill can write.
    if (state.transform.isRotated)
        return false;
    // The clip's bounds in the roll's coordinates taken back to the device, as the renderer
    // takes them.
    const auto bounds = g.getClipBounds ();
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
    // An empty clip opens no pixels, and fillRows then returns at once.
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
        // An opaque colour on four-byte pixels is stored as whole words; otherwise each pixel is
        // set when opaque and blended when translucent.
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

// Fills the rows except where the picture will cover them with opaque pixels. The picture must
// then be blended over the same rows of the same target, or the columns left out keep their old
// content.
void ClipFill::fillRowsUnder (int top, int bottom, const LayerBlend& over) const noexcept
{
    if (over.rows == nullptr)
    {
        fillRows (top, bottom);
        return;
    }
    if (! dest.has_value ())
        return;
    const bool argb = target.getFormat () == juce::Image::ARGB;
    auto fill = [&] (juce::Rectangle<int> part)
    {
        if (argb)
            fillInto<juce::PixelARGB> (*dest, part, colour);
        else
            fillInto<juce::PixelRGB> (*dest, part, colour);
    };
    constexpr int capacity = 64;
    std::pair<int, int> covered[capacity];
    forRowsOf (clip, top, bottom,
               [&] (juce::Rectangle<int> part)
               {
                   for (int y = part.getY (); y < part.getBottom (); ++y)
                   {
                       int count = 0;
                       // With more than 64 spans the row is filled whole, which costs extra writes
                       // but gives the same picture after the blend.
                       if (! over.opaqueColumns (y, covered, capacity, count))
                           count = 0;
                       int x = part.getX ();
                       // Fills the gaps between the spans: for columns 0..100 with 20..40 and
                       // 60..80 covered, it writes 0..20 and 40..60, and the step after the loop
                       // writes 80..100.
                       for (int i = 0; i < count && x < part.getRight (); ++i)
                       {
                           const int a = juce::jmin (covered[i].first, part.getRight ());
                           if (a > x)
                               fill ({x, y, a - x, 1});
                           // Never moves x back, so a span that starts left of the part or
                           // overlaps the one before does no harm.
                           x = juce::jmax (x, covered[i].second);
                       }
                       if (x < part.getRight ())
                           fill ({x, y, part.getRight () - x, 1});
                   }
               });
}

void ClipFill::release ()
{
    forget ();
}

bool RectanglesFill::prepare (juce::Graphics& g)
{
    release ();
    const auto state = SoftwareRendererState::of (g);
    if (state.kind == SoftwareRendererState::Kind::other)
        return false;
    if (state.kind == SoftwareRendererState::Kind::drawsNothing)
        return true;
    // Rows are written as ARGB pixels only, and rectangles must stay upright on the device.
    if (state.transform.isRotated || state.image.getFormat () != juce::Image::ARGB)
        return false;
    target = state.image;
    transform = state.transform;
    clip.clear ();
    for (const auto& r : *state.clip)
        clip.addWithoutMerging (r);
    area = clip.getBounds ();
    if (! clip.isEmpty ())
        dest.emplace (target, juce::Image::BitmapData::readWrite);
    return true;
}

void RectanglesFill::add (juce::Rectangle<float> r, juce::Colour c)
{
    // Without an open target the rectangle is dropped, so prepare has to come first. Both lists
    // grow together, because fillRows pairs them by index.
    if (dest.has_value ())
    {
        rectangles.push_back (transform.isOnlyTranslated ? transform.translated (r) : transform.transformed (r));
        colours.push_back (c.getPixelARGB ());
    }
}

// For rectangles already in device coordinates, such as those toDevice returns; the transform is
// not applied again.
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

juce::Rectangle<float> RectanglesFill::fromDevice (juce::Rectangle<float> device) const noexcept
{
    // Undoes toDevice: a pure translation just subtracts the offset, and anything else goes
    // through the inverse matrix.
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
    // Goes in the order of adding, so a later rectangle lies over an earlier one in every band.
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
    // As prepare starts with a release, rectangles must be added after it and are gone at the next
    // one.
    rectangles.clear ();
    colours.clear ();
    forget ();
}

} // namespace quirkstave
