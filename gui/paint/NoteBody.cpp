/*
 * Draws a note's body and the pitch points on it, either through a JUCE context or straight into a
 * layer's pixels. Small planning functions work out shading bands and point marks first, so
 * paintNoteBody and rasterFlatBody share one set of numbers and should look alike. Points bound
 * for the layer become stamps of cached sprites, held in one process-wide store: gatherPitchPoints
 * fills it from worker threads, or paintPitchPoints note by note. Nothing of them shows until
 * writePointStamps sorts and blends the lot, then empties the store. Sprites are made on the
 * message thread alone, because workers read them without a lock.
 */
#include "gui/paint/NoteBody.h"

#include "appearance/Theme.h"
#include "gui/paint/NoteDesign.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/PixelBlend.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace quirkstave
{

namespace
{
// Radius of the fills and shadows. planBodyShading caps its own radius at the same 3 px, and
// rasterFlatBody compares the two, so change them together.
constexpr float bodyCorner = 3.0f;
// Serves for any selected point as well as for the one being dragged in the LFO Generator's span.
const juce::Colour draggedPointAmber (0xFFFBBF24);

// The colour with its alpha replaced by a (0..1, rounded).
juce::Colour at (juce::Colour c, float a) noexcept
{
    // The colour's own alpha is lost, not multiplied: a half-transparent colour with a = 1 comes
    // out opaque. 0.5 gives 127.5, which rounds to 128; values outside 0..1 are clamped.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) std::lround (a * 255.0f)));
}

// Each channel times 2/3, alpha kept.
juce::Colour twoThirds (juce::Colour c) noexcept
{
    // JUCE's darker divides each channel by 1 + amount, here 1.5, so 255 becomes 170.
    return c.darker (0.5f);
}
} // namespace

// Plans the shading without drawing it. The result is in the body's own coordinates and may hold
// no ring, lines or bands at all; u scales every alpha, and light picks the weaker blacks for a
// light theme.
BodyShading planBodyShading (juce::Rectangle<float> b, int style, float depth, bool light, float u,
                             float lineWidth) noexcept
{
    BodyShading s;
    const float w = b.getWidth (), h = b.getHeight ();
    const float r = juce::jmin (3.0f, w / 2.0f, h / 2.0f);
    s.radius = r;
    // Written as negations so that a NaN size also ends here. A body 20 wide and 1.2 high has r =
    // 0.6 and gets no shading, though its radius is already filled in for the callers.
    if (! (r >= 0.75f) || ! (w > 2.0f))
        return s;
    if (style == (int) NoteShading::outline)
    {
        // The ring and the side lines are settled before depth is looked at, so they stay even at
        // depth 0.
        s.ring = true;
        s.ringColour = at (juce::Colours::black, (light ? 0.12f : 0.28f) * u);
    }
    else if (w > 4.0f)
    {
        // The lines normally cover just the straight part of the sides, between the corners.
        float y1 = b.getY () + r, y2 = b.getBottom () - r;
        if (y2 - y1 < 2.0f)
        {
            // With under 2 px of straight side the line runs on into the corners, to where the arc
            // crosses the line's middle, half a pixel in from the edge. For r = 3 and a height of
            // 7, q = sqrt(9 - 6.25) = 1.66, so the line starts 1.34 below the top and is about 4.3
            // long, not 1.
            const float q = std::sqrt (juce::jmax (0.0f, r * r - (r - 0.5f) * (r - 0.5f)));
            y1 = b.getY () + r - q;
            y2 = b.getBottom () - (r - q);
        }
        if (y1 < y2)
        {
            s.sideLines = true;
            s.sideTop = y1, s.sideBottom = y2;
            s.sideColour = at (juce::Colours::black, (light ? 0.14f : 0.34f) * u);
        }
    }
    if (! (depth >= 0.01f))
        return s;
    // Appends a band and hands it back so that the caller can add a fade. Four bands is the most a
    // style adds here; rasterFlatBody keeps four edge buffers, overlays and flags indexed by band,
    // so a fifth needs those enlarged too.
    auto band = [&s] (bool top, float t, juce::Colour c) -> BodyShading::Band&
    {
        auto& x = s.bands[(size_t) s.bandCount++];
        x.top = top, x.thickness = t, x.colour = c;
        return x;
    };
    // Thin curves on low rows would make the bands vanish, hence the floor of 1.5.
    const float lw = juce::jmax (1.5f, lineWidth);
    switch (style)
    {
        case (int) NoteShading::edges:
        case (int) NoteShading::outline:
            // The order is the drawing order: the two bands that scale with depth, then a constant
            // 1 px light line at each edge over them. With lw = 3 and depth 1 the first two are
            // 1.26 and 0.9 thick. rimBandFor drops a curved band thinner than 0.5.
            band (true, lw * 0.42f * depth, at (juce::Colours::white, 0.2f * u));
            band (false, lw * 0.3f * depth, at (juce::Colours::black, (light ? 0.14f : 0.22f) * u));
            band (true, 1.0f, at (juce::Colours::white, 0.1f * u));
            band (false, 1.0f, at (juce::Colours::white, 0.1f * u));
            break;
        case (int) NoteShading::soft:
        {
            // A curved band reaches lowest at the body's sides, its thickness plus r below the
            // top. The fade therefore ends at h1 + r, where it meets clear exactly at that lowest
            // point; the bottom band mirrors this.
            const float h1 = lw * 0.6f * depth, h2 = lw * 0.45f * depth;
            auto& top = band (true, h1, at (juce::Colours::white, 0.24f * u));
            top.fade = true, top.fadeTo = juce::Colours::white.withAlpha ((juce::uint8) 0);
            top.fadeFrom = b.getY (), top.fadeEnd = b.getY () + h1 + r;
            auto& bottom = band (false, h2, juce::Colours::black.withAlpha ((juce::uint8) 0));
            bottom.fade = true, bottom.fadeTo = at (juce::Colours::black, (light ? 0.16f : 0.26f) * u);
            bottom.fadeFrom = b.getBottom () - h2 - r, bottom.fadeEnd = b.getBottom ();
            break;
        }
        default:
        {
            // Depth below 1 weakens the colour, above 1 it thickens the band. Depth 0.5 gives 1 px
            // at half strength, depth 2 gives 2 px at full strength.
            const float m = juce::jmin (depth, 1.0f), k = juce::jmax (depth, 1.0f);
            band (true, k, at (juce::Colours::white, 0.3f * u * m));
            band (false, 1.5f * k, at (juce::Colours::black, (light ? 0.16f : 0.28f) * u * m));
            break;
        }
    }
    return s;
}

// Settles how a band of wanted thickness t fits the body: curved along the corners, a flat strip
// between them, or not at all. Both painters ask it, so they drop and clamp the same bands.
RimBand rimBandFor (juce::Rectangle<float> b, float r, float t, bool top) noexcept
{
    RimBand band;
    const float h = b.getHeight ();
    // Without at least half a pixel of straight side there is no room to shift the corner curve
    // down, so the band becomes a rectangle between the corners. For h = 6, r = 3 and t = 1.5 it
    // is 1.5 thick and 6 narrower than the body; it never takes more than 0.34 of the height.
    if (h - 2.0f * r < 0.5f)
    {
        const float c = juce::jmin (0.34f * h, t), w = b.getWidth () - 2.0f * r;
        if (! (c >= 0.3f) || ! (w >= 1.0f))
            return band;
        band.kind = RimBand::flatStrip;
        band.strip = {b.getX () + r, top ? b.getY () : b.getBottom () - c, w, c};
        band.thickness = c;
        return band;
    }
    // Capped at the straight side's length, so that the band's lowest point, r + d, stays above
    // the opposite corners. For h = 10, r = 3 and t = 6, d is 4.
    const float d = juce::jmin (h - 2.0f * r, t);
    if (! (d >= 0.5f))
        return band;
    band.kind = RimBand::curved;
    band.thickness = d;
    return band;
}

// Adds to whatever p already holds; the caller clears it between bands. r must be the radius that
// was given to rimBandFor.
void addRimBand (juce::Path& p, juce::Rectangle<float> b, float r, const RimBand& band, bool top)
{
    if (band.kind == RimBand::none)
        return;
    if (band.kind == RimBand::flatStrip)
    {
        p.addRectangle (band.strip);
        return;
    }
    // Drawn as the top band; the bottom one is its mirror about the body's middle.
    const float d = band.thickness, k = 0.5523f * r;
    // With k the cubics below follow quarter circles of radius r closely. Y measures from the top
    // for the top band and from the bottom for the other, which is all the mirroring there is.
    const float l = b.getX (), rt = b.getRight ();
    const float y0 = b.getY (), y1 = b.getBottom ();
    auto Y = [&] (float dy) { return top ? y0 + dy : y1 - dy; };
    // Runs from the foot of the left corner over the top to the right corner, drops by d, and
    // returns along the same curve shifted down by d. The band is thus d thick measured vertically
    // everywhere, which is what rasterFlatBody's curvedEdges reproduces by shifting columns.
    p.startNewSubPath (l, Y (r));
    p.cubicTo (l, Y (r - k), l + r - k, Y (0.0f), l + r, Y (0.0f));
    p.lineTo (rt - r, Y (0.0f));
    p.cubicTo (rt - r + k, Y (0.0f), rt, Y (r - k), rt, Y (r));
    p.lineTo (rt, Y (r + d));
    p.cubicTo (rt, Y (r + d - k), rt - r + k, Y (d), rt - r, Y (d));
    p.lineTo (l + r, Y (d));
    p.cubicTo (l + r - k, Y (d), l, Y (r + d - k), l, Y (r + d));
    p.closeSubPath ();
}

// Values worked out once and shared by all notes of a paint, including the worker threads, which
// read them through a pointer.
NotePaintGeometry notePaintGeometry (const RollGeometry& geometry) noexcept
{
    NotePaintGeometry m;
    m.rowHeight = geometry.pixelsPerRow ();
    m.pixelsPerBeat = geometry.pixelsPerBeat ();
    // Marks have full size from a row height of 22; at 11 they are half size, and below 9.9 they
    // stop shrinking at 0.45.
    m.pointScale = juce::jlimit (0.45f, 1.0f, m.rowHeight / 22.0f);
    // 0 up to a row height of 7, 1 from 13, and 0.5 at 10. pitchPointMark uses it to fade out the
    // points of unselected notes on low rows.
    m.labelFade = juce::jlimit (0.0f, 1.0f, (m.rowHeight - 7.0f) / 6.0f);
    m.area = geometry.noteArea ().toNearestInt ().toFloat ();
    return m;
}

// Works out how one point looks, free of any drawing or shared state, so worker threads may call
// it. The early returns hand back a mark as constructed, and forEachPointMark passes over those
// whose kind is hidden.
PointMark pitchPointMark (juce::Colour base, bool showPoints, float pointScale, float pointSize, float labelFade,
                          bool emphasised, bool pointTool, bool selected, bool hovered, bool org) noexcept
{
    PointMark m;
    float d = showPoints ? pointScale * pointSize : 0.0f;
    // A radius 0.75 larger, so 5 becomes 6.5. With points switched off d is 0 and the hovered one
    // still gets 1.5, which passes the size test below. MarkReach allows for the same 1.5, so the
    // two must agree.
    if (hovered)
        d = 2.0f * (d / 2.0f + 0.75f);
    // emphasised means that the whole note is selected. A selected point of an unselected note
    // keeps 0.6 unless the point tool is active, but is spared the fading below.
    float a = emphasised || pointTool ? 1.0f : 0.6f;
    if (! emphasised && ! pointTool && ! selected)
    {
        // At a row height of 10 an ordinary point has 0.6 * 0.5 = 0.3, an org one 0.15. The test
        // for too faint comes before the halving, so both kinds disappear at the same row height.
        a *= labelFade;
        if (a <= 0.02f)
            return m;
        if (org)
            a /= 2.0f;
    }
    // Selection wins over hovering: a point that is both stays amber and merely grows.
    auto colour = base;
    if (selected)
        colour = draggedPointAmber;
    else if (hovered)
        colour = colour.interpolatedWith (juce::Colours::white, 0.38f);
    if (! (d > 0.5f))
        return m;
    m.diameter = d;
    m.colour = colour;
    // Filled marks belong to selected notes and selected points. All others get the thin faint
    // ring, which hovering brings to full alpha.
    if (emphasised || selected)
    {
        m.kind = org ? PointMark::strongOrg : PointMark::strong;
        m.alpha = a;
    }
    else
    {
        m.kind = PointMark::faint;
        m.alpha = hovered ? 1.0f : a;
        m.faintWeight = org ? 0.45f : 0.75f;
    }
    return m;
}

// Thins out notes with very many points so that at most 800 are taken by the stride: 800 gives 1,
// 801 and 1600 give 2, 1601 gives 3. Selected points are drawn on top of that number.
int pitchPointStride (size_t count) noexcept
{
    return count > 800 ? (int) ((count + 799) / 800) : 1;
}

namespace
{
// Draws a mark centred on x, y. It serves both for drawing through the context and for making
// sprites, so anything that makes a mark reach further must be matched by the room left in
// PointStamps::find and MarkReach.
void drawPointMark (juce::Graphics& g, const PointMark& mark, float x, float y)
{
    const float rho = mark.diameter / 2.0f, d = mark.diameter, a = mark.alpha;
    const juce::Rectangle<float> box (x - rho, y - rho, d, d);
    const auto c2 = twoThirds (mark.colour);
    switch (mark.kind)
    {
        case PointMark::strongOrg:
            g.setColour (at (c2, a));
            g.drawEllipse (box, 1.8f);
            g.setColour (at (mark.colour, 0.15f * a));
            g.fillEllipse (box);
            break;
        // From below upwards: an offset shadow, the disc, its darker rim, the glint, and a second
        // weaker rim stroke.
        case PointMark::strong:
            g.setColour (at (juce::Colours::black, 0.35f * a));
            g.fillEllipse (box.translated (1.0f, 1.5f));
            g.setColour (at (mark.colour, a));
            g.fillEllipse (box);
            g.setColour (at (c2, a));
            g.drawEllipse (box, 1.2f);
            if (d >= 8.0f)
            {
                // The glint is a white disc up and to the left, mostly covered again by one in the
                // mark's colour shifted by q / 2, which leaves a crescent. For d = 8 these discs
                // are 4.4 wide and shifted by 1.1. Smaller marks have no room for it.
                const float q = 0.55f * rho;
                const juce::Rectangle<float> glint (x - q - 0.22f * rho, y - q - 0.22f * rho, 2.0f * q, 2.0f * q);
                g.setColour (at (juce::Colours::white, 0.45f * a));
                g.fillEllipse (glint);
                g.setColour (at (mark.colour, a));
                g.fillEllipse (glint.translated (q / 2.0f, q / 2.0f));
            }
            g.setColour (at (c2, 0.7f * a));
            g.drawEllipse (box, 1.0f);
            break;
        case PointMark::faint:
            g.setColour (at (juce::Colours::black, 0.35f * mark.faintWeight * a));
            g.drawEllipse (box.translated (0.8f, 0.8f), 1.6f);
            g.setColour (at (mark.colour, 0.55f * mark.faintWeight * a));
            g.drawEllipse (box, 1.6f);
            break;
        case PointMark::hidden:
            break;
    }
}

// A take's thousands of points would cost a path each: each kind of mark is drawn once, at a
// quarter-pixel phase, and its pixels are blended where it goes. The notes' marks of a frame are
// gathered and written row by row in strips: scattered over a large layer they would each miss
// the cache on every row. Message thread, apart from the strips' reads.
struct PointSprite
{
    // The mark's values rounded to whole steps, so marks that differ by less than can be seen
    // share a sprite: diameters 5.000 and 5.005 both become 320. Any new property that changes how
    // a mark looks has to go in here and into LastSprite::holds, or marks would take each other's
    // sprites.
    struct Key
    {
        int kind, diameter, alpha, weight, scale;
        juce::uint32 colour;
        bool operator== (const Key& o) const noexcept
        {
            return kind == o.kind && diameter == o.diameter && alpha == o.alpha && weight == o.weight
                   && scale == o.scale && colour == o.colour;
        }
    };
    Key key;
    // size is 2 * half + 1, so the pixel at index half is the one the mark is centred on.
    int size = 0, half = 0;
    // By quarter pixel (4 y + x): the pixels, those with no alpha cleared (blending them leaves
    // a pixel as it was), and for each row the columns from its first pixel with alpha to past
    // its last (both 0 for a row with none).
    std::array<std::vector<juce::PixelARGB>, 16> phases;
    std::array<std::vector<std::pair<int, int>>, 16> rowSpans;
};

// One sprite at one place, in device pixels. The two pointers borrow from the sprite's vectors, so
// stamps must be gone before sprites are dropped. Null pixels mark a place still waiting for its
// sprite.
struct PointStamp
{
    int left, top, size;
    const juce::PixelARGB* pixels;
    const std::pair<int, int>* rowSpans;
};

// The sprite asked for last: a note's points nearly all share one mark.
struct LastSprite
{
    const PointSprite* sprite = nullptr;
    PointMark mark;
    float scale = 0.0f;

    // Compares the exact floats, which is cheaper than rounding a key and walking the sprites. A
    // mark that differs slightly misses here and may still find the same sprite by key.
    bool holds (const PointMark& m, float s) const noexcept
    {
        return sprite != nullptr && m.kind == mark.kind && m.diameter == mark.diameter && m.alpha == mark.alpha
               && m.faintWeight == mark.faintWeight && m.colour == mark.colour && s == scale;
    }
};

// A mark a painting thread found no sprite for: its stamp waits at index stamp of its chunk until
// the message thread has made the sprite.
struct PendingMark
{
    // An index and not a pointer, because the chunk's vector may move its stamps as it grows.
    size_t stamp;
    PointMark mark;
    int ix, iy, phase;
};

// The sprites last from frame to frame; the stamps, chunks and canvas belong to the frame being
// gathered and are emptied by writePointStamps. Vectors are cleared and not freed, so later frames
// reuse their memory.
struct PointStamps
{
    // Held by unique_ptr so that a sprite keeps its address when the vector grows: stamps, ownLast
    // and the threads' caches all point into them.
    std::vector<std::unique_ptr<PointSprite>> sprites; // unchanged while the painting threads gather
    std::vector<PointStamp> stamps, sorted;
    // What the painting threads gathered, a run of notes each: after stamps, in this order.
    std::vector<std::vector<PointStamp>> chunks;
    std::vector<std::vector<PendingMark>> pending; // by chunk
    std::vector<char> chunkReached;                // a note of the chunk had its points looked at
    std::vector<int> rowStarts;                    // the counting sort's, by top
    // Borrowed. Set when marks are queued or gathered, and it has to stay alive until
    // writePointStamps has run, which sets it back to null.
    const RibbonCanvas* canvas = nullptr;
    // The largest sprite size since the last forget, so no stamp is taller. writeStampRows relies
    // on that to tell where its search may start.
    int tallest = 0;
    LastSprite ownLast; // the message thread's

    // Makes the sprite when there is none yet. Message thread.
    const PointSprite& get (const PointMark& mark, float scale)
    {
        if (! ownLast.holds (mark, scale))
        {
            ownLast.mark = mark;
            ownLast.scale = scale;
            ownLast.sprite = &find (mark, scale);
        }
        return *ownLast.sprite;
    }

    // The sprite made already, or null; cache: the calling thread's last. Any thread while the
    // message thread makes none (JUCE draws the sprites, on the message thread only).
    const PointSprite* made (const PointMark& mark, float scale, LastSprite& cache) const
    {
        // The cache belongs to the caller, so threads share nothing they write to. A miss leaves
        // it as it was, and the caller queues a PendingMark instead of making the sprite.
        if (cache.holds (mark, scale))
            return cache.sprite;
        const auto key = keyOf (mark, scale);
        for (const auto& s : sprites)
            if (s->key == key)
            {
                cache.mark = mark;
                cache.scale = scale;
                cache.sprite = s.get ();
                return s.get ();
            }
        return nullptr;
    }

    // Every stamp made earlier points into these sprites, so call this with no stamps held.
    // ownLast has to be reset too, or get would return a sprite that is gone.
    void forget ()
    {
        sprites.clear ();
        tallest = 0;
        ownLast.sprite = nullptr;
    }

    // Sorts the stamps and those of the chunks by top, those of one top in the order they came
    // (as a stable sort of them one after another does), into stamps.
    void sortByTop (int chunkCount)
    {
        // A counting sort: count the stamps of each top, turn the counts into start positions,
        // then put each stamp in its place. Chunks are read but left for the caller to clear.
        int lowest = std::numeric_limits<int>::max (), highest = std::numeric_limits<int>::min ();
        size_t count = 0;
        auto eachList = [&] (auto&& visit)
        {
            visit (stamps);
            for (int c = 0; c < chunkCount; ++c)
                visit (chunks[(size_t) c]);
        };
        eachList (
            [&] (const std::vector<PointStamp>& list)
            {
                count += list.size ();
                for (const auto& stamp : list)
                    lowest = juce::jmin (lowest, stamp.top), highest = juce::jmax (highest, stamp.top);
            });
        // Also keeps the range below from being worked out of the two untouched limits.
        if (count == 0)
            return;
        // Tops 5, 7, 5 give four entries. Counting one place further along makes 0 2 0 1, the sums
        // make 0 2 2 3, so the stamps at 5 go to places 0 and 1 and the one at 7 to place 2. The
        // range stays small because stampOf admits just stamps that touch the clip.
        rowStarts.assign ((size_t) (highest - lowest) + 2, 0);
        eachList (
            [&] (const std::vector<PointStamp>& list)
            {
                for (const auto& stamp : list)
                    ++rowStarts[(size_t) (stamp.top - lowest) + 1];
            });
        for (size_t i = 1; i < rowStarts.size (); ++i)
            rowStarts[i] += rowStarts[i - 1];
        sorted.resize (count);
        eachList (
            [&] (const std::vector<PointStamp>& list)
            {
                // Each placement moves the start of its top on by one, and the lists are visited
                // in order; together these keep stamps of one top in the order they came.
                for (const auto& stamp : list)
                    sorted[(size_t) rowStarts[(size_t) (stamp.top - lowest)]++] = stamp;
            });
        // The old stamps become the next sort's scratch space, so both buffers keep their
        // capacity.
        std::swap (stamps, sorted);
    }

private:
    static PointSprite::Key keyOf (const PointMark& mark, float scale) noexcept
    {
        return {(int) mark.kind,
                (int) std::lround (mark.diameter * 64.0f),
                (int) std::lround (mark.alpha * 1024.0f),
                (int) std::lround (mark.faintWeight * 100.0f),
                (int) std::lround (scale * 16.0f),
                mark.colour.getARGB ()};
    }

    // Looks the mark up by its rounded key, or draws it once for each of the 16 phases. It goes
    // through a JUCE context and changes sprites and tallest, so no worker may be reading
    // meanwhile.
    const PointSprite& find (const PointMark& mark, float scale)
    {
        const auto key = keyOf (mark, scale);
        for (const auto& s : sprites)
            if (s->key == key)
                return *s;
        auto s = std::make_unique<PointSprite> ();
        s->key = key;
        // The widest mark reaches its radius, half a stroke and the shadow's 1.5 past its centre.
        s->half = (int) std::ceil ((mark.diameter / 2.0f + 3.0f) * scale) + 1;
        // Diameter 8 at scale 1 gives half = 7 + 1 = 8 and size = 17.
        s->size = 2 * s->half + 1;
        for (int phase = 0; phase < 16; ++phase)
        {
            juce::Image image (juce::Image::ARGB, s->size, s->size, true, juce::SoftwareImageType ());
            {
                // The inner block ends the context before the image's pixels are read.
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                // Divided by scale because the transform multiplies it back: the centre lands on
                // device pixel half plus the phase's quarters. Phase 6 is 0.5 to the right and
                // 0.25 down, the same numbering as in placePointMark.
                drawPointMark (g, mark, ((float) s->half + (float) (phase % 4) * 0.25f) / scale,
                               ((float) s->half + (float) (phase / 4) * 0.25f) / scale);
            }
            const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
            auto& pixels = s->phases[(size_t) phase];
            auto& spans = s->rowSpans[(size_t) phase];
            for (int y = 0; y < s->size; ++y)
            {
                int first = -1, last = -1;
                for (int x = 0; x < s->size; ++x)
                {
                    auto pixel = *reinterpret_cast<const juce::PixelARGB*> (bits.getPixelPointer (x, y));
                    if (pixel.getAlpha () == 0)
                        pixel = juce::PixelARGB (0, 0, 0, 0);
                    else
                        last = x + 1, first = first < 0 ? x : first;
                    pixels.push_back (pixel);
                }
                // Widened over cleared pixels to whole groups of four (blending them leaves a pixel
                // as it was), so a row is blended four at a time with no pixel-by-pixel tail.
                if (first >= 0)
                {
                    // In a row of 17, columns 3 to 9 widen to 3 to 11. Near the right end, 12 to
                    // 17 cannot grow to the right, so the second line moves the start back to 9.
                    // Sprites too narrow for that keep an uneven width.
                    last = juce::jmin (s->size, first + (last - first + 3) / 4 * 4);
                    first = juce::jmax (0, last - (last - first + 3) / 4 * 4);
                }
                spans.push_back (first < 0 ? std::pair<int, int> (0, 0) : std::pair<int, int> (first, last));
            }
        }
        tallest = juce::jmax (tallest, s->size);
        sprites.push_back (std::move (s));
        return *sprites.back ();
    }
};

// One store for the whole process, shared by every roll. Workers and strip writers reach the same
// object, so its contents may change only in the phases when none of them is running, apart from
// each chunk's own lists.
PointStamps& pointStamps ()
{
    static PointStamps s;
    return s;
}

// Where the centre of a mark whose stamp reaches a canvas's clip may lie, in the canvas's
// coordinates (a pixel or more to spare); everywhere when made without a canvas.
struct MarkReach
{
    static constexpr float far = std::numeric_limits<float>::infinity ();
    float left = -far, top = -far, right = far, bottom = far;

    MarkReach () = default;
    MarkReach (const RibbonCanvas& canvas, const NotePaintGeometry& m, float pointSize) noexcept
    {
        // The widest mark is a hovered point's; its stamp reaches as PointStamps::get makes it.
        const float widest = m.pointScale * pointSize + 1.5f;
        // Sized like a sprite's half but with 4 instead of 1 to spare, so rounding to quarter
        // pixels cannot push a needed mark outside. With pointSize 6 and both scales 1 the widest
        // mark is 7.5, the margin 11 and its sprite's half 8.
        const float margin = juce::jmax (4.0f, std::ceil ((widest / 2.0f + 3.0f) * canvas.scale) + 4.0f);
        // Leaves the reach infinite: nothing is ruled out here, and stampOf's own clip test
        // decides.
        if (! std::isfinite (margin) || ! (canvas.scale > 0.0f))
            return;
        const auto& clip = canvas.clip;
        left = canvas.originX + ((float) clip.getX () - margin) / canvas.scale;
        top = canvas.originY + ((float) clip.getY () - margin) / canvas.scale;
        right = canvas.originX + ((float) clip.getRight () + margin) / canvas.scale;
        bottom = canvas.originY + ((float) clip.getBottom () + margin) / canvas.scale;
    }

    // Negated so that a NaN position counts as inside; placePointMark then turns it down.
    bool contains (float x, float y) const noexcept { return ! (x < left || x > right || y < top || y > bottom); }

    // Whether some point of note may lie within, placed as forEachPointMark places it.
    bool mayReach (const NoteData& note, float noteX, float widthPx) const noexcept
    {
        // Looks at x alone, since y would need the pitch of each point. It goes over the points'
        // own t because they may lie outside 0..1, beyond the note's ends. Notes without points
        // are filtered out earlier by pointsInReach.
        if (left == -far && right == far)
            return true;
        double tMin = far, tMax = -far;
        for (const auto& pp : note.PP)
        {
            tMin = pp.t < tMin ? pp.t : tMin;
            tMax = pp.t > tMax ? pp.t : tMax;
        }
        // x goes with t one way along the note: every point lies between these.
        const float x0 = noteX + (float) tMin * widthPx, x1 = noteX + (float) tMax * widthPx;
        return ! (juce::jmax (x0, x1) < left || juce::jmin (x0, x1) > right);
    }
};

// Where a mark centred on x, y lands: its device pixel and quarter-pixel phase; false when far
// outside anything a layer holds.
bool placePointMark (const RibbonCanvas& canvas, float x, float y, int& ix, int& iy, int& phase) noexcept
{
    const float dx = canvas.toDeviceX (x), dy = canvas.toDeviceY (y);
    // Checked before the conversions below, as casting a float that does not fit an int is
    // undefined.
    if (! std::isfinite (dx) || ! std::isfinite (dy) || std::abs (dx) > 1.0e6f || std::abs (dy) > 1.0e6f)
        return false;
    // floor and not a cast, so that positions left of or above the origin also leave a fraction
    // from 0 to 1. 10.3 gives pixel 10 and quarter 1.
    ix = (int) std::floor (dx), iy = (int) std::floor (dy);
    int px = (int) std::lround ((dx - (float) ix) * 4.0f), py = (int) std::lround ((dy - (float) iy) * 4.0f);
    // A fraction of 0.875 or more rounds to four quarters, which is the next pixel at phase 0:
    // 10.9 becomes pixel 11.
    if (px == 4)
        ++ix, px = 0;
    if (py == 4)
        ++iy, py = 0;
    phase = py * 4 + px;
    return true;
}

// The stamp of sprite centred on device pixel ix, iy; false when it misses the canvas's clip.
bool stampOf (const RibbonCanvas& canvas, const PointSprite& sprite, int ix, int iy, int phase,
              PointStamp& stamp) noexcept
{
    // stamp is left untouched when this fails. gatherPitchPoints counts on that: its placeholder
    // then still has null pixels and is removed.
    const int left = ix - sprite.half, top = iy - sprite.half;
    if (! juce::Rectangle<int> (left, top, sprite.size, sprite.size).intersects (canvas.clip))
        return false;
    stamp = {left, top, sprite.size, sprite.phases[(size_t) phase].data (), sprite.rowSpans[(size_t) phase].data ()};
    return true;
}

void pushStamp (const RibbonCanvas& canvas, const PointSprite& sprite, int ix, int iy, int phase,
                std::vector<PointStamp>& into)
{
    PointStamp stamp{};
    if (stampOf (canvas, sprite, ix, iy, phase, stamp))
        into.push_back (stamp);
}

// The one-by-one path of paintPitchPoints. It may make a sprite, so it belongs on the message
// thread, and the mark appears when writePointStamps runs.
void queuePointMark (const RibbonCanvas& canvas, const PointMark& mark, float x, float y)
{
    auto& all = pointStamps ();
    int ix = 0, iy = 0, phase = 0;
    if (! placePointMark (canvas, x, y, ix, iy, phase))
        return;
    all.canvas = &canvas;
    pushStamp (canvas, all.get (mark, canvas.scale), ix, iy, phase, all.stamps);
}

// Blends the sorted stamps into rows from up to but not including to. It reads the shared stamps
// and writes just its own rows, so strips that do not overlap can run at the same time. The stamps
// must already be sorted by top.
void writeStampRows (const void* context, int from, int to)
{
    const auto& all = *static_cast<const PointStamps*> (context);
    const auto& canvas = *all.canvas;
    from = juce::jmax (from, canvas.clip.getY ());
    to = juce::jmin (to, canvas.clip.getBottom ());
    const int clipLeft = canvas.clip.getX (), clipRight = canvas.clip.getRight ();
    // Row by row, so that a row's pixels stay in the cache while every stamp that reaches it is
    // blended; a pixel still takes its stamps in their sorted order. Sorted by top: the stamps
    // that may reach row Y start from `tallest` above it up to Y.
    const auto byTop = [] (const PointStamp& s, int row) { return s.top < row; };
    // With tallest 17 and from 100 the search begins at top 84, since such a stamp covers rows 84
    // to 100 and one starting higher cannot reach row 100.
    auto reaching = std::lower_bound (all.stamps.begin (), all.stamps.end (), from - all.tallest + 1, byTop);
    auto started = std::lower_bound (reaching, all.stamps.end (), from, byTop);
    for (int Y = from; Y < to; ++Y)
    {
        // The two iterators move forward only, so a strip goes through its stamps about once,
        // however many rows it has.
        while (reaching != started && reaching->top + all.tallest <= Y)
            ++reaching;
        while (started != all.stamps.end () && started->top <= Y)
            ++started;
        auto* row = reinterpret_cast<juce::PixelARGB*> (canvas.bits->getLinePointer (Y));
        for (auto it = reaching; it != started; ++it)
        {
            const auto& s = *it;
            const int r = Y - s.top;
            // The range was chosen by the tallest sprite, so a smaller one in it may have ended
            // above this row.
            if (r >= s.size)
                continue;
            // A row's span holds its pixels with alpha and the cleared ones between them.
            const auto [first, last] = s.rowSpans[r];
            // The span is relative to the stamp, so it is moved to device columns and cut to the
            // clip. The source pointer below skips the same number of pixels that were cut off on
            // the left.
            const int x0 = juce::jmax (s.left + first, clipLeft), x1 = juce::jmin (s.left + last, clipRight);
            if (x1 > x0)
                pixelblend::blendPacked (row + x0, s.pixels + (size_t) r * (size_t) s.size + (x0 - s.left), x1 - x0);
        }
    }
}

// The strips' shares by the rows' work: a strip of work units from..to writes the rows whose
// first unit lies in it (a row's units: the stamps that reach it), so that strips of rows
// dense with marks are no longer than those of rows without.
struct StampWork
{
    const PointStamps* stamps = nullptr;
    int top = 0;
    std::vector<int> before; // the units of the rows above each row from top, and of all of them last
};

StampWork& stampWork ()
{
    static StampWork w;
    return w;
}

void writeStampWork (const void* context, int from, int to)
{
    const auto& work = *static_cast<const StampWork*> (context);
    // Finds the first row with at least unit units above it. Rows reached by 2, 0 and 3 stamps
    // give before = 0 2 2 5, so strip 0..2 writes the first row and 2..5 the other two.
    // Neighbouring strips turn their shared bound into the same row, so no row is written twice or
    // left out between them.
    const auto rowOf = [&] (int unit) {
        return work.top
               + (int) (std::lower_bound (work.before.begin (), work.before.end (), unit) - work.before.begin ());
    };
    writeStampRows (work.stamps, rowOf (from), rowOf (to));
}
} // namespace

//==============================================================================
void RollPainter::paintNoteBody (juce::Graphics& g, const NoteData& note, juce::Rectangle<float> b, bool selected,
                                 float u, float rowHeight)
{
    if (b.getWidth () <= 0.0f || b.getHeight () <= 0.0f)
        return;
    const bool light = Theme::get ().isLight ();
    auto expressionFill = [&]
    {
        // Here the gradient's own alphas are multiplied by u, where at would have replaced them.
        auto grad = noteExpressionGradient (note, b, gradientPresets, lanes, shapes.pitchColourRange ());
        for (int i = 0; i < grad.getNumColours (); ++i)
            grad.setColour (i, grad.getColour (i).withAlpha (
                                   (juce::uint8) juce::jmin (255.0f, grad.getColour (i).getAlpha () * u)));
        g.setGradientFill (grad);
    };
    if (! selected)
    {
        // Unselected notes cast two soft shadows, selected ones a single closer one, as if lying
        // lower. rasterFlatBody repeats these offsets and alphas, so change both.
        g.setColour (at (juce::Colours::black, 0.18f * u));
        g.fillRoundedRectangle (b.translated (2.5f, 2.5f), bodyCorner);
        g.setColour (at (juce::Colours::black, 0.08f * u));
        g.fillRoundedRectangle (b.translated (4.0f, 4.0f), bodyCorner);
        // Colour by expression comes first, then a plain custom colour, then a gradient from the
        // top edge to the bottom one. All of them just set the fill that the rounded rectangle
        // after them uses.
        if (note.exprCol != 0)
            expressionFill ();
        else if (note.hasCustomColours && note.colA == note.colB && note.colStops.empty ())
            g.setColour (at (juce::Colour (note.colA), u));
        else
        {
            const auto c1 =
                note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
            const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
            juce::ColourGradient grad (at (c1, u), b.getX (), b.getY (), at (c2, u), b.getX (),
                                       b.getY () + b.getHeight (), false);
            addThemeGradientStops (
                grad, note.hasCustomColours ? note.colStops : RollTheme::themeGradientForNotes (editingTriggerPattern),
                u);
            g.setGradientFill (grad);
        }
        g.fillRoundedRectangle (b, bodyCorner);
    }
    else
    {
        const auto base = RollTheme::selectedNoteColour (note);
        g.setColour (at (juce::Colours::black, 0.14f * u));
        g.fillRoundedRectangle (b.translated (1.0f, 1.2f), bodyCorner);
        if (note.exprCol != 0)
            expressionFill ();
        else
            g.setColour (at (base, u));
        g.fillRoundedRectangle (b, bodyCorner);
        g.setColour (at (base.darker (light ? 0.55f : 0.45f), u));
        // Inset by half the stroke's width, so the 1.5 px outline lies wholly inside the body.
        g.drawRoundedRectangle (b.getX () + 0.75f, b.getY () + 0.75f, juce::jmax (0.0f, b.getWidth () - 1.5f),
                                juce::jmax (0.0f, b.getHeight () - 1.5f), 2.4f, 1.5f);
    }
    if (juce::Colour (view.linkEditTint).getAlpha () != 0)
    {
        g.setColour (at (juce::Colour (view.linkEditTint), 0.28f * u));
        g.fillRoundedRectangle (b, bodyCorner);
    }

    const auto shading = planBodyShading (b, view.settings.noteShading, view.settings.noteShadingDepth, light, u,
                                          rowHeight * curveThickness);
    const float r = shading.radius;
    // Kept per thread so their storage is reused from note to note; each use clears them first.
    thread_local juce::Path ring, band;
    if (shading.ring)
    {
        ring.clear ();
        ring.addRoundedRectangle (b, r);
        ring.addRoundedRectangle (b.reduced (1.0f).withSize (juce::jmax (0.0f, b.getWidth () - 2.0f),
                                                             juce::jmax (0.0f, b.getHeight () - 2.0f)),
                                  juce::jmax (r - 1.0f, 0.5f));
        // Even-odd filling leaves the inner rectangle empty. With the nonzero rule both outlines
        // would count and the whole body would be darkened.
        ring.setUsingNonZeroWinding (false);
        g.setColour (shading.ringColour);
        g.fillPath (ring);
    }
    if (shading.sideLines)
    {
        // One pixel wide each and inside the body: the right one starts a pixel before the right
        // edge.
        g.setColour (shading.sideColour);
        g.fillRect (b.getX (), shading.sideTop, 1.0f, shading.sideBottom - shading.sideTop);
        g.fillRect (b.getRight () - 1.0f, shading.sideTop, 1.0f, shading.sideBottom - shading.sideTop);
    }
    for (int i = 0; i < shading.bandCount; ++i)
    {
        const auto& s = shading.bands[(size_t) i];
        const auto where = rimBandFor (b, r, s.thickness, s.top);
        if (where.kind == RimBand::none)
            continue;
        band.clear ();
        addRimBand (band, b, r, where, s.top);
        // The fade is purely vertical, so both of its ends have x = 0.
        if (s.fade)
            g.setGradientFill ({s.colour, 0.0f, s.fadeFrom, s.fadeTo, 0.0f, s.fadeEnd, false});
        else
            g.setColour (s.colour);
        g.fillPath (band);
    }
}

namespace
{
// A rounded rectangle as columns: x rising, the top and bottom edge at each, its corners
// quarter ellipses of radius rx by ry as the path's are.
void roundedColumns (juce::Rectangle<float> b, float rx, float ry, std::vector<float>& xs, std::vector<float>& tops,
                     std::vector<float>& bottoms)
{
    // Seven columns a corner, 15 degrees apart, fourteen in all. The first is at the left edge
    // with the sides' straight part, the seventh at the top of the arc.
    constexpr int steps = 6;
    xs.clear ();
    tops.clear ();
    bottoms.clear ();
    for (int k = 0; k <= steps; ++k)
    {
        const float a = juce::MathConstants<float>::halfPi * (float) k / (float) steps;
        xs.push_back (b.getX () + rx - rx * std::cos (a));
        tops.push_back (b.getY () + ry - ry * std::sin (a));
        bottoms.push_back (b.getBottom () - ry + ry * std::sin (a));
    }
    // Counts down so that x goes on rising from the right corner's start to the right edge. The
    // straight top and bottom are simply the stretch between the seventh and eighth columns.
    for (int k = steps; k >= 0; --k)
    {
        const float a = juce::MathConstants<float>::halfPi * (float) k / (float) steps;
        xs.push_back (b.getRight () - rx + rx * std::cos (a));
        tops.push_back (b.getY () + ry - ry * std::sin (a));
        bottoms.push_back (b.getBottom () - ry + ry * std::sin (a));
    }
}

// Gives raster the outline of b shifted by dx, dy. On an empty rectangle it returns false without
// touching raster, which then still holds its former shape, so the result must be checked before
// filling.
bool sampleRounded (RibbonRaster& raster, const RibbonCanvas& canvas, juce::Rectangle<float> b, float corner,
                    float dx = 0.0f, float dy = 0.0f)
{
    thread_local std::vector<float> xs, tops, bottoms;
    if (b.getWidth () <= 0.0f || b.getHeight () <= 0.0f)
        return false;
    // The corner is capped separately across and down, as for the path: a 4 by 10 body with corner
    // 3 gets corners 2 wide and 3 high.
    roundedColumns (b, juce::jmin (corner, b.getWidth () * 0.5f), juce::jmin (corner, b.getHeight () * 0.5f), xs, tops,
                    bottoms);
    return raster.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), dx, dy);
}

// Two columns describe it fully: the edges at the left and at the right. Empty rectangles leave
// raster as it was.
bool sampleRect (RibbonRaster& raster, const RibbonCanvas& canvas, juce::Rectangle<float> r)
{
    if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f)
        return false;
    const float xs[] = {r.getX (), r.getRight ()}, tops[] = {r.getY (), r.getY ()},
                bottoms[] = {r.getBottom (), r.getBottom ()};
    return raster.sample (canvas, xs, tops, bottoms, 2);
}
} // namespace

// The direct counterpart of paintNoteBody: the same layers, colours and order of shadow, fill,
// tint and shading, written into ribbonCanvas, which must not be null. It has no case for colour
// by expression. While surveyingCover is set it draws nothing and records what the body would
// cover.
void RollPainter::rasterFlatBody (juce::Rectangle<float> body, const NoteData& note, bool selected, float u)
{
    thread_local std::vector<juce::PixelARGB> rows;
    thread_local std::array<std::vector<float>, 4> bandEdges;
    thread_local RibbonRaster shape, shadow, inner, piece;
    const auto& canvas = *ribbonCanvas;
    const bool inside = sampleRounded (shape, canvas, body, bodyCorner);

    const bool solidCustom = note.hasCustomColours && note.colA == note.colB && note.colStops.empty ();
    const auto c1 = note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
    const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
    const auto& stops =
        note.hasCustomColours ? note.colStops : RollTheme::themeGradientForNotes (editingTriggerPattern);
    // True when the gradient fill will hide whatever is below it. It is used to save work under
    // the body; selected and plain custom bodies are left out of it and tested on their own in the
    // survey.
    bool opaque = inside && ! selected && ! solidCustom && u >= 0.999f && c1.isOpaque () && c2.isOpaque ();
    for (const auto& stop : stops)
        opaque = opaque && juce::Colour (stop.colour).isOpaque ();
    const auto base = selected ? RollTheme::selectedNoteColour (note) : juce::Colour ();
    if (surveyingCover)
    {
        if (! inside)
            return;
        // The furthest shadow offset in device pixels, rounded up, plus one: at scale 2 an
        // unselected note gives 9. Trimming by a negative amount below extends the area to the
        // right and down to take in the shadows.
        const float shift = std::ceil ((selected ? 1.2f : 4.0f) * canvas.scale) + 1.0f;
        occlusion.addReach (
            canvas.toDevice (body).expanded (1).withTrimmedRight ((int) -shift).withTrimmedBottom ((int) -shift));
        // The final colour's alpha decides, after rounding, so a body that is ever so slightly
        // transparent does not count as cover.
        bool bodyOpaque = opaque;
        if (selected)
            bodyOpaque = at (base, u).getPixelARGB ().getAlpha () == 255;
        else if (solidCustom)
            bodyOpaque = at (juce::Colour (note.colA), u).getPixelARGB ().getAlpha () == 255;
        if (bodyOpaque)
            shape.forWholeRows (canvas, [this] (int X, int from, int to) { occlusion.addOpaque (X, from, to); });
        return;
    }
    // With an opaque body its shape is handed along as well, since any shadow under it would be
    // painted over.
    auto shadowAt = [&] (float dx, float dy, float alpha)
    {
        if (sampleRounded (shadow, canvas, body, bodyCorner, dx, dy))
            shadow.fill (canvas, shadow.upper, shadow.lower, at (juce::Colours::black, alpha).getPixelARGB (),
                         opaque ? &shape : nullptr);
    };
    if (selected)
        shadowAt (1.0f, 1.2f, 0.14f * u);
    else
    {
        shadowAt (2.5f, 2.5f, 0.18f * u);
        shadowAt (4.0f, 4.0f, 0.08f * u);
    }
    // Comes after the shadows, because a body outside the canvas may still cast one into it.
    if (! inside)
        return;

    const bool light = Theme::get ().isLight ();
    const bool tinted = juce::Colour (view.linkEditTint).getAlpha () != 0;
    const auto shading = planBodyShading (body, view.settings.noteShading, view.settings.noteShadingDepth, light, u,
                                          geometry.pixelsPerRow () * curveThickness);
    // Equal to the body's corners when both sides are at least 6 px. A 4 by 10 body has shading
    // radius 2 but corners 3 high, so its bands need a shape of their own.
    const float r = shading.radius;
    // The shading follows circular corners; the body's are those unless it is under 6 px.
    const bool sameCorners =
        juce::jmin (bodyCorner, body.getWidth () * 0.5f) == r && juce::jmin (bodyCorner, body.getHeight () * 0.5f) == r;
    // Plain bands of an unselected, untinted body are drawn with its fill, in one pass.
    std::array<RibbonRaster::Overlay, 4> overlays;
    // Marks the bands already drawn with the fill, so the last loop does not blend them a second
    // time.
    std::array<bool, 4> withFill{};
    int overlayCount = 0;
    // Finds a band's inner edge by shifting the outer one by the thickness in device pixels,
    // stopping at the opposite edge. The overlays keep bare pointers to these buffers, hence one
    // buffer for each band k that stays unchanged until the fill is done.
    auto curvedEdges = [&] (const RibbonRaster& from, const BodyShading::Band& band, float thickness, size_t k)
    {
        const float d = thickness * canvas.scale;
        auto& edge = bandEdges[k];
        edge.resize (from.upper.size ());
        for (size_t i = 0; i < from.upper.size (); ++i)
            edge[i] = band.top ? juce::jmin (from.upper[i] + d, from.lower[i])
                               : juce::jmax (from.lower[i] - d, from.upper[i]);
    };
    // (The Outline style's ring comes before its bands.)
    if (! selected && ! tinted && sameCorners && ! shading.ring)
        for (int i = 0; i < shading.bandCount; ++i)
        {
            // A selected body's outline and the tint are painted over the fill and under the
            // bands, so bands can join the fill only when neither is there.
            const auto& band = shading.bands[(size_t) i];
            const auto where = rimBandFor (body, r, band.thickness, band.top);
            if (band.fade || where.kind != RimBand::curved)
                continue;
            curvedEdges (shape, band, where.thickness, (size_t) i);
            auto& o = overlays[(size_t) overlayCount++];
            o.top = band.top ? shape.upper.data () : bandEdges[(size_t) i].data ();
            o.bottom = band.top ? bandEdges[(size_t) i].data () : shape.lower.data ();
            o.sharesUpper = band.top, o.sharesLower = ! band.top;
            o.colour = band.colour.getPixelARGB ();
            withFill[(size_t) i] = true;
        }

    if (selected)
    {
        shape.fill (canvas, shape.upper, shape.lower, at (base, u).getPixelARGB ());
        // The outline: the drawn ring of width 1.5 inset by 0.75, as what lies between the body
        // and the body inset by 1.5.
        const auto outline = at (base.darker (light ? 0.55f : 0.45f), u).getPixelARGB ();
        // The stroke of radius 2.4 has its inner edge 0.75 further in, which gives 1.65. A body no
        // more than 3 px wide or high has no inside left and is covered by the outline entirely.
        if (sampleRounded (inner, canvas, body.reduced (1.5f), 1.65f))
            shape.fillOutside (canvas, &inner, outline);
        else
            shape.fill (canvas, shape.upper, shape.lower, outline);
    }
    else if (solidCustom)
        shape.fill (canvas, shape.upper, shape.lower, at (juce::Colour (note.colA), u).getPixelARGB (), nullptr,
                    overlays.data (), overlayCount);
    else
    {
        // The end is kept at least 1 px below the start, so that the gradient always has a length.
        juce::ColourGradient grad (at (c1, u), body.getX (), body.getY (), at (c2, u), body.getX (),
                                   juce::jmax (body.getBottom (), body.getY () + 1.0f), false);
        addThemeGradientStops (grad, stops, u);
        int rowBase = 0;
        // The gradient is vertical, so one colour for each device row is enough; rowBase says
        // which row the first entry belongs to.
        gradientRows (grad, canvas, canvas.toDeviceY (body.getY ()), canvas.toDeviceY (body.getBottom ()), rows,
                      rowBase);
        shape.fillShaded (canvas, shape.upper, shape.lower, RibbonRaster::Shade::byRow, rows, rowBase, overlays.data (),
                          overlayCount);
    }
    if (tinted)
        shape.fill (canvas, shape.upper, shape.lower, at (juce::Colour (view.linkEditTint), 0.28f * u).getPixelARGB ());

    const bool ownBands = shading.bandCount > overlayCount;
    // From here shape no longer describes the body but its version with circular corners. The
    // fill, outline and tint need the former one and so must come before.
    if (! sameCorners && (shading.ring || ownBands))
        sampleRounded (shape, canvas, body, r);
    if (shading.ring)
    {
        const auto in = body.reduced (1.0f).withSize (juce::jmax (0.0f, body.getWidth () - 2.0f),
                                                      juce::jmax (0.0f, body.getHeight () - 2.0f));
        // A body no more than 2 px high has no hole, and then fillOutside gets null instead of an
        // inner shape left over from another note.
        const bool hole = sampleRounded (inner, canvas, in, juce::jmax (r - 1.0f, 0.5f));
        shape.fillOutside (canvas, hole ? &inner : nullptr, shading.ringColour.getPixelARGB ());
    }
    if (shading.sideLines)
        for (const float x : {body.getX (), body.getRight () - 1.0f})
            if (sampleRect (piece, canvas, {x, shading.sideTop, 1.0f, shading.sideBottom - shading.sideTop}))
                piece.fill (canvas, piece.upper, piece.lower, shading.sideColour.getPixelARGB ());
    for (int i = 0; i < shading.bandCount; ++i)
    {
        if (withFill[(size_t) i])
            continue;
        const auto& band = shading.bands[(size_t) i];
        const auto where = rimBandFor (body, r, band.thickness, band.top);
        // Flat strips use piece with its own edges. Curved bands switch to shape, with one of its
        // edges and the shifted one from curvedEdges.
        const RibbonRaster* raster = &piece;
        const std::vector<float>*top = &piece.upper, *bottom = &piece.lower;
        if (where.kind == RimBand::flatStrip)
        {
            if (! sampleRect (piece, canvas, where.strip))
                continue;
        }
        else if (where.kind == RimBand::curved)
        {
            curvedEdges (shape, band, where.thickness, (size_t) i);
            raster = &shape;
            top = band.top ? &shape.upper : &bandEdges[(size_t) i];
            bottom = band.top ? &bandEdges[(size_t) i] : &shape.lower;
        }
        else
            continue;
        if (band.fade)
        {
            const juce::ColourGradient grad (band.colour, 0.0f, band.fadeFrom, band.fadeTo, 0.0f, band.fadeEnd, false);
            int rowBase = 0;
            // The rows of colour are needed just where the fade runs, which for a curved band is
            // from its outer edge to its lowest or highest point.
            const auto span = where.kind == RimBand::flatStrip
                                  ? where.strip
                                  : juce::Rectangle<float> (body.getX (), juce::jmin (band.fadeFrom, band.fadeEnd),
                                                            body.getWidth (), std::abs (band.fadeEnd - band.fadeFrom));
            gradientRows (grad, canvas, canvas.toDeviceY (span.getY ()), canvas.toDeviceY (span.getBottom ()), rows,
                          rowBase);
            raster->fillShaded (canvas, *top, *bottom, RibbonRaster::Shade::byRow, rows, rowBase);
        }
        else
            raster->fill (canvas, *top, *bottom, band.colour.getPixelARGB ());
    }
}

// Ends a frame's points: sorts what was queued and gathered, blends it, and empties the store. It
// must run after the last mark is queued and while the canvas still exists.
void PitchPointMarks::writePointStamps ()
{
    auto& all = pointStamps ();
    // Taken and set to 0 together, so a next frame that does not gather in chunks does not look at
    // this frame's.
    const int chunks = std::exchange (pointChunksGathered, 0);
    if (all.canvas != nullptr)
        // Stable: where marks overlap, the later note's stays on top, as drawn one by one.
        all.sortByTop (chunks);
    for (int c = 0; c < chunks; ++c)
        all.chunks[(size_t) c].clear ();
    if (! all.stamps.empty () && all.canvas != nullptr)
    {
        const auto& clip = all.canvas->clip;
        // For a few stamps, sharing out the work is not worth its cost, and the rows are written
        // right here.
        if (all.stamps.size () > 64)
        {
            auto& work = stampWork ();
            work.stamps = &all;
            work.top = clip.getY ();
            const auto rows = (size_t) juce::jmax (0, clip.getHeight ());
            work.before.assign (rows + 1, 0);
            for (const auto& stamp : all.stamps)
            {
                // Rows relative to the clip: with the clip from 100, 50 high, a stamp at 95 of
                // size 17 gives 0 to 12. Adding 1 at the start and taking 1 off at the end records
                // it in two steps, however tall it is.
                const int from = juce::jlimit (0, (int) rows, stamp.top - work.top),
                          to = juce::jlimit (0, (int) rows, stamp.top + stamp.size - work.top);
                if (to > from)
                    ++work.before[(size_t) from], --work.before[(size_t) to];
            }
            // The stamps reaching each row, then the units above it.
            int reach = 0, units = 0;
            // Turns the steps into running totals in place. For three rows, steps 2 -1 -1 0 mean
            // 2, 1 and 0 stamps a row, and become 0 2 3 3 with 3 units. The extra last entry ends
            // up holding the total, which rowOf needs for the last strip.
            for (auto& b : work.before)
            {
                reach += b;
                b = units;
                units += reach;
            }
            // The work and the stamps are reused and cleared right after, so the strips have to be
            // finished when this returns.
            rowStrips.writeRowsInStrips (0, units, &work, writeStampWork);
        }
        else
            writeStampRows (&all, clip.getY (), clip.getBottom ());
    }
    all.stamps.clear ();
    all.canvas = nullptr;
    // Comes after the stamps are cleared, since they point into the sprites.
    if (all.sprites.size () > 256)
        all.forget (); // a frame of many colours; they are made again
}

//==============================================================================
bool PitchPointMarks::pointsInReach (const NoteData& note, const NotePaintGeometry& m, bool soloOnly) const
{
    // A cheap first test by the note's own extent, not its points'. It changes nothing, so the
    // workers call it as well.
    if (note.ghosted || note.PP.empty () || (soloOnly && ! note.solo))
        return false;
    const float noteX = geometry.beatToX (note.start);
    const float widthPx = m.pixelsPerBeat * (float) note.len;
    return ! (noteX > m.area.getRight () || noteX + widthPx < m.area.getX ());
}

// Works out the mark and place of each point that shows and gives them to emit in index order, so
// later points land on top. It is shared by both ways of painting to keep them alike, and must not
// change any state, since workers run it at the same time. A null byExpression means one colour
// for the whole note.
template <typename Emit>
void PitchPointMarks::forEachPointMark (const NoteData& note, const NotePaintGeometry& m,
                                        const juce::ColourGradient* byExpression, bool spanSkips, Emit&& emit) const
{
    const float noteX = geometry.beatToX (note.start);
    const float widthPx = m.pixelsPerBeat * (float) note.len;
    const double exact = note.nn + note.mp;
    // The middle of the note's row, from which the points' pitch offsets are measured.
    const float y0 = geometry.pitchToY (exact) + m.rowHeight / 2.0f;
    auto yOf = [&] (double offset) { return y0 + geometry.pitchOffsetToDeltaY (exact, offset); };
    const bool emphasised = isNoteSelected (note.id);
    const bool pointTool = currentTool == 1;
    const auto reach = m.area.expanded (12.0f);

    // The points' own colour, when it does not vary along the note.
    juce::Colour plain;
    // The note's own point colour wins, even over expression. Without either, the points take the
    // mix halfway between the body's top and bottom colours.
    if (note.hasPointColour)
        plain = juce::Colour (note.ptCol);
    else if (byExpression == nullptr)
        plain = note.hasCustomColours ? juce::Colour (note.colA).interpolatedWith (juce::Colour (note.colB), 0.5f)
                                      : RollTheme::noteColour (editingTriggerPattern)
                                            .interpolatedWith (RollTheme::themeNoteBottomColour (), 0.5f);

    const int stride = pitchPointStride (note.PP.size ());
    const double spanT0 = view.lfo.generatorSpanStart, spanT1 = view.lfo.generatorSpanEnd;
    for (size_t i = 0; i < note.PP.size (); ++i)
    {
        const bool inSelection = selectedPoints.count ({note.id, (int) i}) > 0;
        // Selected points are kept whatever the stride, so a selection never shows fewer points
        // than it has in view.
        if (stride > 1 && (int) i % stride != 0 && ! inSelection)
            continue;
        const auto& pp = note.PP[i];
        // Leaves out just the inside of the span: with the small tolerance its two end points are
        // still drawn here.
        if (spanSkips && pp.t > spanT0 + 0.0001 && pp.t < spanT1 - 0.0001)
            continue;
        const float x = noteX + (float) pp.t * widthPx;
        if (x < reach.getX () || x > reach.getRight ())
            continue;
        // An org point is drawn on the curve at its time, not at the pitch stored with it.
        const double value = pp.org ? evaluatePitchCurve (note.PP, pp.t) : pp.p;
        const float y = yOf (value);
        const bool selected = inSelection;
        const bool hovered = view.hoveredPointNoteId == note.id && view.hoveredPointIndex == (int) i;
        // Points may lie outside the note, and then take the colour of the nearer end.
        const auto base =
            byExpression != nullptr ? byExpression->getColourAtPosition (juce::jlimit (0.0, 1.0, pp.t)) : plain;
        const auto mark = pitchPointMark (base, view.settings.showPitchPoints, m.pointScale, view.pointSize,
                                          m.labelFade, emphasised, pointTool, selected, hovered, pp.org);
        if (mark.kind == PointMark::hidden)
            continue;
        emit (mark, x, y);
    }
}

// Shares the notes out among the workers. When it returns false nothing was gathered and each note
// has to go through paintPitchPoints. When true, every point is in the store already, and painting
// the notes' points again would double them.
bool PitchPointMarks::gatherPitchPoints (const NotePaintGeometry& m, bool soloOnly, bool& reachedAny)
{
    // Only marks that all go into the layer as sprites, with no LFO Generator span open (its
    // curve goes through the context) and no colour by expression (a JUCE gradient per note).
    const bool sprites = ribbonCanvas != nullptr && ribbonCanvas->queue == nullptr && ribbonCanvas->bits != nullptr;
    // Also a thin strip a scroll uncovers: every note is looked at however little it shows.
    const bool thin =
        sprites && (std::int64_t) ribbonCanvas->clip.getWidth () * ribbonCanvas->clip.getHeight () < 200000;
    if (! sprites || ! (stripsWanted || thin) || paintWorkers == nullptr || view.lfoDialogShown || notes.size () < 64)
        return false;
    // Nothing to share out when no note has points.
    bool anyPoints = false;
    for (const auto& n : notes)
    {
        if (n.PP.empty ())
            continue;
        // A single such note sends the whole frame down the other path, as the loop below passes
        // no gradient.
        if (n.exprCol != 0 && ! n.hasPointColour)
            return false;
        anyPoints = true;
    }
    if (! anyPoints)
        return false;
    auto& all = pointStamps ();
    // More chunks than threads, so a run of notes with many points does not keep the others
    // waiting long.
    const int chunks = 4 * paintWorkers->threadCount ();
    if (all.chunks.size () < (size_t) chunks)
        all.chunks.resize ((size_t) chunks), all.pending.resize ((size_t) chunks);
    // Chars and not bools: a vector of bool packs several flags into one byte, which threads could
    // not set independently.
    all.chunkReached.assign ((size_t) chunks, 0);
    // The function given to run captures nothing and receives one pointer, so these members carry
    // its parameters. They must be set before it starts.
    pointChunksGathered = chunks;
    pointGatherMetrics = &m;
    pointGatherSoloOnly = soloOnly;
    paintWorkers->run (
        chunks,
        [] (void* context, int chunk)
        {
            const auto& roll = *static_cast<const PitchPointMarks*> (context);
            auto& stamps = pointStamps ();
            auto& into = stamps.chunks[(size_t) chunk];
            auto& pending = stamps.pending[(size_t) chunk];
            pending.clear ();
            const auto& canvas = *roll.ribbonCanvas;
            const auto& metrics = *roll.pointGatherMetrics;
            const MarkReach marksReach (canvas, metrics, roll.view.pointSize);
            const size_t count = roll.notes.size (), parts = (size_t) roll.pointChunksGathered;
            LastSprite cache;
            // Splits without gaps or overlaps: 100 notes in 8 parts give 0 to 12, 12 to 25, and at
            // last 87 to 100. As the runs follow note order, joining the chunks in order restores
            // the drawing order.
            for (size_t k = count * (size_t) chunk / parts; k < count * (size_t) (chunk + 1) / parts; ++k)
            {
                const auto& note = roll.notes[k];
                if (! roll.pointsInReach (note, metrics, roll.pointGatherSoloOnly))
                    continue;
                // Set before the reach test, so it tells that points were looked at, not that any
                // was stamped.
                stamps.chunkReached[(size_t) chunk] = 1;
                if (! marksReach.mayReach (note, roll.geometry.beatToX (note.start),
                                           metrics.pixelsPerBeat * (float) note.len))
                    continue;
                roll.forEachPointMark (note, metrics, nullptr, false,
                                       [&] (const PointMark& mark, float x, float y)
                                       {
                                           if (! marksReach.contains (x, y))
                                               return;
                                           int ix = 0, iy = 0, phase = 0;
                                           if (! placePointMark (canvas, x, y, ix, iy, phase))
                                               return;
                                           if (const auto* sprite = stamps.made (mark, canvas.scale, cache))
                                               pushStamp (canvas, *sprite, ix, iy, phase, into);
                                           else
                                           {
                                               // An empty stamp holds the mark's place, so that
                                               // marks whose sprite is made later still overlap in
                                               // the right order.
                                               pending.push_back ({into.size (), mark, ix, iy, phase});
                                               into.push_back ({0, 0, 0, nullptr, nullptr});
                                           }
                                       });
            }
        },
        this);
    // m belongs to the caller, so the pointer to it is not kept.
    pointGatherMetrics = nullptr;
    all.canvas = ribbonCanvas;
    // The marks of this frame no sprite had yet: made here, their stamps put in their places.
    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        auto& into = all.chunks[(size_t) chunk];
        bool left = false;
        for (const auto& p : all.pending[(size_t) chunk])
        {
            // The workers have finished, so sprites may be made again. The vector does not change
            // size in this loop, which keeps the stored indices right.
            auto& stamp = into[p.stamp];
            if (! stampOf (*ribbonCanvas, all.get (p.mark, ribbonCanvas->scale), p.ix, p.iy, p.phase, stamp))
                left = true; // stays empty, and goes below
        }
        // Removal waits until all pending marks of the chunk are filled in, because it shifts the
        // stamps behind. remove_if keeps the order of those that stay.
        if (left)
            into.erase (std::remove_if (into.begin (), into.end (),
                                        [] (const PointStamp& stamp) { return stamp.pixels == nullptr; }),
                        into.end ());
        all.pending[(size_t) chunk].clear ();
    }
    // As each note whose points are looked at does first.
    reachedAny = std::any_of (all.chunkReached.begin (), all.chunkReached.end (), [] (char c) { return c != 0; });
    return true;
}

// Paints the points of one note, for frames that gatherPitchPoints declined. With a layer at hand
// the marks are merely queued for writePointStamps; the LFO Generator's curve always goes through
// g.
void PitchPointMarks::paintPitchPoints (juce::Graphics& g, const NoteData& note, const NotePaintGeometry& m,
                                        bool soloOnly)
{
    if (! pointsInReach (note, m, soloOnly))
        return;
    const float noteX = geometry.beatToX (note.start);
    const float widthPx = m.pixelsPerBeat * (float) note.len;
    const double exact = note.nn + note.mp;
    const float y0 = geometry.pitchToY (exact) + m.rowHeight / 2.0f;
    auto yOf = [&] (double offset) { return y0 + geometry.pitchOffsetToDeltaY (exact, offset); };
    const auto reach = m.area.expanded (12.0f);

    // The LFO Generator's span on the note it edits: the captured curve, dashed, and its
    // interior points, which the note's own markers leave to it.
    const auto& lfo = view.lfo;
    const auto& captured = lfo.generatorCapturedPoints;
    // The indices are checked against the captured points before any is read, and an empty or
    // reversed span counts as closed.
    const bool spanOpen = view.lfoDialogShown && view.lfoDialogNoteId == note.id && lfo.generatorFirstIndex >= 0
                          && lfo.generatorFirstIndex < lfo.generatorLastIndex
                          && lfo.generatorLastIndex < (int) captured.size ();
    if (spanOpen)
    {
        const double t0 = captured[(size_t) lfo.generatorFirstIndex].t,
                     t1 = captured[(size_t) lfo.generatorLastIndex].t;
        const float w = (float) (t1 - t0) * widthPx, xs = noteX + (float) t0 * widthPx;
        const auto colour =
            note.hasPointColour ? juce::Colour (note.ptCol) : shapes.noteColourAt (note, (t0 + t1) / 2.0);
        // The width test also keeps the division by w further down away from zero.
        if (w > 2.0f && xs < reach.getRight () && xs + w > reach.getX ())
        {
            // A span far wider than the view (points stored far outside their note) is sampled
            // only where it shows: dashed whole, it would hold the message thread.
            float from = xs, to = xs + w;
            if (w > 16384.0f)
                from = juce::jmax (xs, reach.getX ()), to = juce::jmin (xs + w, reach.getRight ());
            // About one sample every 4 px and no fewer than 16 steps: a 200 px span gets 50 steps
            // and 51 points.
            const int n = juce::jmax (16, (int) ((to - from) / 4.0f));
            std::vector<juce::Point<float>> points ((size_t) n + 1);
            for (int j = 0; j <= n; ++j)
            {
                const float x = from + (to - from) * (float) j / (float) n;
                points[(size_t) j] = {x, yOf (evaluatePitchCurve (captured, t0 + (t1 - t0) * (double) ((x - xs) / w)))};
            }
            const auto curve = polylineForDashing (points.data (), points.size (), reach);
            juce::Path dashed;
            const float dashes[] = {5.0f, 3.0f};
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, curve, dashes, 2);
            g.setColour (colour.withAlpha ((juce::uint8) 140));
            g.fillPath (dashed);
        }
        const float d = m.pointScale * view.pointSize;
        if (d > 0.5f)
            for (int i = lfo.generatorFirstIndex + 1; i < lfo.generatorLastIndex; ++i)
            {
                // The two end points are not drawn here; forEachPointMark draws them with the
                // note's other points.
                const auto& pp = captured[(size_t) i];
                const juce::Point<float> c (noteX + (float) pp.t * widthPx, yOf (pp.p));
                if (! reach.contains (c))
                    continue;
                const auto box = juce::Rectangle<float> (d, d).withCentre (c);
                const auto fill = i == lfo.generatorDraggedIndex ? draggedPointAmber : colour;
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
                g.fillEllipse (box.translated (0.8f, 0.8f));
                g.setColour (fill.withAlpha ((juce::uint8) 242));
                g.fillEllipse (box);
                g.setColour (fill.darker (0.5f));
                g.drawEllipse (box, 1.0f);
            }
    }

    // Straight into the notes layer when it is being drawn; through the context otherwise.
    const bool sprites = ribbonCanvas != nullptr && ribbonCanvas->queue == nullptr && ribbonCanvas->bits != nullptr;
    // A stamp that misses the canvas clip is dropped anyway: of the thin strip a scroll uncovers,
    // only the points whose marks may reach it are placed, and notes with none are passed over.
    const auto marksReach = sprites ? MarkReach (*ribbonCanvas, m, view.pointSize) : MarkReach ();
    if (! marksReach.mayReach (note, noteX, widthPx))
        return;
    std::optional<juce::ColourGradient> byExpression;
    // The gradient is only asked for colours by position along it, so any box will do and the
    // note's real one is not needed.
    if (! note.hasPointColour && note.exprCol != 0)
        byExpression = noteExpressionGradient (note, {0.0f, 0.0f, 600.0f, 10.0f}, gradientPresets, lanes,
                                               shapes.pitchColourRange ());

    forEachPointMark (note, m, byExpression ? &*byExpression : nullptr, spanOpen,
                      [&] (const PointMark& mark, float x, float y)
                      {
                          // Order matters within a note here too: marks drawn or queued later
                          // cover earlier ones.
                          if (! sprites)
                              drawPointMark (g, mark, x, y);
                          else if (marksReach.contains (x, y))
                              queuePointMark (*ribbonCanvas, mark, x, y);
                      });
}

} // namespace quirkstave
