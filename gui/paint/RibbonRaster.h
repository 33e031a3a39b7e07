#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace quirkstave
{

/** floor and ceil of a value well inside the int range (|y| < 2^31), as ints. Without SSE4.1
    std::floor is a long mask sequence, and the fills take several per pixel column. Any thread. */
inline int floorToInt (float y) noexcept
{
    const int t = (int) y;
    return t - (int) ((float) t > y);
}
inline int ceilToInt (float y) noexcept
{
    const int t = (int) y;
    return t + (int) ((float) t < y);
}

/** Device rows from edge coordinates, clamped to lo..hi while still in float: converting a NaN
    or a far edge to int is undefined. rowFrom gives hi for a NaN and rowTo gives lo, so a NaN
    edge covers nothing. Any thread. */
inline int rowFrom (float y, int lo, int hi) noexcept
{
    return y <= (float) lo ? lo : y < (float) hi ? ceilToInt (y) : hi;
}
inline int rowTo (float y, int lo, int hi) noexcept
{
    return y >= (float) hi ? hi : y > (float) lo ? floorToInt (y) : lo;
}

/** A tile's origin (a device coordinate, rounded) reduced to its place within a tile of size
    pixels, in float: a far origin would overflow as an int. 0 for a NaN or infinite one. Any thread. */
inline int tileOffset (float origin, int size) noexcept
{
    if (! std::isfinite (origin) || size <= 0)
        return 0;
    return (int) std::fmod (std::round (origin), (float) size);
}

// Solid and banded fills are written four columns at a time: with SSE2 a row a step, with AVX2
// two rows a step, as instructionSet () says. Each gives the same pixels to the bit.

/** Runs of device rows, in each device column, that notes drawn later write with opaque pixels:
    nothing an earlier note draws there can show, so its fills leave them alone. At most
    perColumn runs per column, sorted and apart, an unused one empty (to <= from). Any thread;
    the painting threads share one that nobody changes while they use it. */
struct HiddenRows
{
    static constexpr int perColumn = 3;
    /** Rows from..to - 1, in 16 bits (a frame writes hundreds of thousands, and the strips read
        them): rows past rowLimit () either way are never hidden. */
    struct Span
    {
        std::int16_t from = 0, to = 0;
        Span () = default;
        constexpr Span (int fromRow, int toRow) noexcept : from ((std::int16_t) fromRow), to ((std::int16_t) toRow) {}
    };
    static constexpr int rowLimit () noexcept { return 32766; }
    int first = 0, count = 0; // device columns
    const Span* spans = nullptr;

    const Span* at (int X) const noexcept
    {
        const int i = X - first;
        return i >= 0 && i < count ? spans + (size_t) i * perColumn : nullptr;
    }
    /** Whether every row from top to bottom of every column from left to right is hidden. */
    bool covers (int left, int top, int right, int bottom) const noexcept;
};

/** An image the notes are being drawn into, for painters that write its pixels straight: how
    user coordinates map to its pixels ((user - origin) x scale) and the pixels they may change.
    Only for software ARGB images that nothing else draws into through a transparency layer
    meanwhile. Any thread; the painting threads share one, each writing its own rows. */
class FillQueue;

struct RibbonCanvas
{
    juce::Image::BitmapData* bits = nullptr;
    float scale = 1.0f, originX = 0.0f, originY = 0.0f;
    juce::Rectangle<int> clip;          // device pixels, inside the image
    const HiddenRows* hidden = nullptr; // rows the note being drawn need not write
    FillQueue* queue = nullptr;         // set: fills are recorded there, not written yet
    // Set: solid and banded fills are written one column at a time, not four, giving the same
    // pixels to the bit more slowly (what the four-column kernel is checked against).
    bool oneColumnAtATime = false;

    float toDeviceX (float x) const noexcept { return (x - originX) * scale; }
    float toDeviceY (float y) const noexcept { return (y - originY) * scale; }
    juce::Rectangle<int> toDevice (juce::Rectangle<float> r) const noexcept
    {
        return juce::Rectangle<float>::leftTopRightBottom (toDeviceX (r.getX ()), toDeviceY (r.getY ()),
                                                           toDeviceX (r.getRight ()), toDeviceY (r.getBottom ()))
            .getSmallestIntegerContainer ();
    }
};

/** Fills shapes that have one upper and one lower edge in every pixel column (the ribbons),
    straight into a RibbonCanvas. Each pixel gets the area of it the shape covers, as the path
    filler gives it, without building a path or an edge table. Reusing one raster between fills
    allocates nothing once its arrays have grown. Any thread, one instance per thread at a time. */
class RibbonRaster
{
public:
    /** Samples the envelope polyline (x rising; upper and lower y per point, user coordinates),
        moved by (dx, dy), at the side of every device column from the shape's first to its
        last column inside the canvas clip. Returns false when nothing of it is inside. */
    bool sample (const RibbonCanvas& canvas, const float* xs, const float* tops, const float* bottoms, size_t count,
                 float dx = 0.0f, float dy = 0.0f);
    /** sample, a plain walk: the same edges to the bit, more slowly (what sample is checked
        against). */
    bool sampleOneByOne (const RibbonCanvas& canvas, const float* xs, const float* tops, const float* bottoms,
                         size_t count, float dx = 0.0f, float dy = 0.0f);

    int firstColumn () const noexcept { return first; }
    float startColumnX () const noexcept { return startX; }
    float endColumnX () const noexcept { return endX; }
    int columnCount () const noexcept { return columns; }
    /** The sampled upper and lower edge at the left side of column i (i = columnCount () is
        the right side of the last), in device pixels. Writable, for bands derived from them. */
    std::vector<float> upper, lower;

    /** A translucent band over a fill, drawn with it column by column: its edges at every
        column side (columnCount () + 1 each) and its premultiplied colour. */
    struct Overlay
    {
        const float* top = nullptr;
        const float* bottom = nullptr;
        juce::PixelARGB colour;
        bool sharesUpper = false, sharesLower = false; // an edge that is the fill's own, value for value
    };

    enum class Shade
    {
        solid,
        byRow,
        byColumn,
        bands
    };
    /** Fills between two edges (device y at every column side, columnCount () + 1 each) with a
        premultiplied colour, or a colour per device row (from rowBase on), per column, or per
        band (equal bands from the upper edge to the lower, the first colour at the top).
        coveredBy: a sampled shape filled opaquely right after this fill; the pixels it covers
        wholly are left alone. overlays: bands drawn over each pixel of the fill in their order,
        as fills of their own right after it would. */
    void fill (const RibbonCanvas& canvas, const std::vector<float>& top, const std::vector<float>& bottom,
               juce::PixelARGB colour, const RibbonRaster* coveredBy = nullptr, const Overlay* overlays = nullptr,
               int overlayCount = 0) const;
    void fillShaded (const RibbonCanvas& canvas, const std::vector<float>& top, const std::vector<float>& bottom,
                     Shade shade, const std::vector<juce::PixelARGB>& table, int rowBase,
                     const Overlay* overlays = nullptr, int overlayCount = 0) const;

    /** Fills the shape with a tile (premultiplied ARGB) repeated across the canvas, its top left
        pixel at device pixel (tileX, tileY): each pixel of the shape takes the tile's pixel there,
        as a tiled image fill of the same outline gives it. A recording canvas keeps a copy of the
        tile's pixels. */
    void fillTiled (const RibbonCanvas& canvas, const juce::Image::BitmapData& tile, int tileX, int tileY) const;
    /** Fills what this shape covers and inner (a shape inside it, or nullptr) does not: an outline
        as wide as the distance between them, each pixel blended once with its covered area. */
    void fillOutside (const RibbonCanvas& canvas, const RibbonRaster* inner, juce::PixelARGB colour) const;

    /** The rows of each whole column that a fill of this shape covers wholly (so writes opaquely
        with an opaque colour): visit (X, from, to). */
    template <typename Visit>
    void forWholeRows (const RibbonCanvas& canvas, Visit&& visit) const
    {
        const int top = canvas.clip.getY (), bottom = canvas.clip.getBottom ();
        // Held in locals: visit may write memory the compiler cannot tell from these.
        const float* const up = upper.data ();
        const float* const down = lower.data ();
        const int count = columns, firstX = first;
        const float start = startX, end = endX;
        int i = 0;
#if defined(__SSE2__)
        // Four columns a step, with no branch per column (where the columns' ends fall is hard
        // to predict); only the visits are left one at a time, in rising X.
        {
            const __m128 lo = _mm_set1_ps ((float) top), hi = _mm_set1_ps ((float) bottom);
            const __m128i loI = _mm_set1_epi32 (top), hiI = _mm_set1_epi32 (bottom);
            const __m128 startV = _mm_set1_ps (start), endV = _mm_set1_ps (end), one = _mm_set1_ps (1.0f);
            const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
            alignas (16) int froms[4], tos[4];
            for (; i + 4 <= count; i += 4)
            {
                const __m128 X = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (firstX + i), lanes));
                const __m128 u0 = _mm_loadu_ps (up + i), u1 = _mm_loadu_ps (up + i + 1);
                const __m128 l0 = _mm_loadu_ps (down + i), l1 = _mm_loadu_ps (down + i + 1);
                const __m128 outside = _mm_or_ps (_mm_cmplt_ps (X, startV), _mm_cmpgt_ps (_mm_add_ps (X, one), endV));
                const __m128 numbers = _mm_and_ps (_mm_cmpord_ps (u0, u1), _mm_cmpord_ps (l0, l1));
                // jmax (u0, u1) and jmin (l0, l1), operand for operand.
                const __m128 yFrom = _mm_max_ps (u1, u0), yTo = _mm_min_ps (l1, l0);
                // The rounding happens only between lo and hi, well inside the int range.
                const __m128i tFrom = _mm_cvttps_epi32 (yFrom), tTo = _mm_cvttps_epi32 (yTo);
                const __m128i ceilFrom =
                    _mm_sub_epi32 (tFrom, _mm_castps_si128 (_mm_cmplt_ps (_mm_cvtepi32_ps (tFrom), yFrom)));
                const __m128i floorTo =
                    _mm_add_epi32 (tTo, _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (tTo), yTo)));
                const __m128i fromAtLo = _mm_castps_si128 (_mm_cmple_ps (yFrom, lo));
                const __m128i fromBelowHi = _mm_castps_si128 (_mm_cmplt_ps (yFrom, hi));
                const __m128i fromInside =
                    _mm_or_si128 (_mm_and_si128 (fromBelowHi, ceilFrom), _mm_andnot_si128 (fromBelowHi, hiI));
                const __m128i from =
                    _mm_or_si128 (_mm_and_si128 (fromAtLo, loI), _mm_andnot_si128 (fromAtLo, fromInside));
                const __m128i toAtHi = _mm_castps_si128 (_mm_cmpge_ps (yTo, hi));
                const __m128i toAboveLo = _mm_castps_si128 (_mm_cmpgt_ps (yTo, lo));
                const __m128i toInside =
                    _mm_or_si128 (_mm_and_si128 (toAboveLo, floorTo), _mm_andnot_si128 (toAboveLo, loI));
                const __m128i to = _mm_or_si128 (_mm_and_si128 (toAtHi, hiI), _mm_andnot_si128 (toAtHi, toInside));
                const __m128 whole =
                    _mm_andnot_ps (outside, _mm_and_ps (numbers, _mm_castsi128_ps (_mm_cmpgt_epi32 (to, from))));
                int mask = _mm_movemask_ps (whole);
                if (mask == 0)
                    continue;
                _mm_store_si128 (reinterpret_cast<__m128i*> (froms), from);
                _mm_store_si128 (reinterpret_cast<__m128i*> (tos), to);
                for (; mask != 0; mask &= mask - 1)
                {
                    const int k = __builtin_ctz ((unsigned) mask);
                    visit (firstX + i + k, froms[k], tos[k]);
                }
            }
        }
#endif
        for (; i < count; ++i)
        {
            const int X = firstX + i;
            if ((float) X < start || (float) X + 1.0f > end)
                continue;
            const float u0 = up[i], u1 = up[i + 1], l0 = down[i], l1 = down[i + 1];
            if (std::isnan (u0) || std::isnan (u1) || std::isnan (l0) || std::isnan (l1))
                continue;
            const int from = rowFrom (juce::jmax (u0, u1), top, bottom), to = rowTo (juce::jmin (l0, l1), top, bottom);
            if (to > from)
                visit (X, from, to);
        }
    }

private:
    // The columns of an envelope from xs[0] to xs[count - 1] moved by dx, and the edges' arrays
    // sized for them: false when nothing of it is inside.
    bool startSampling (const RibbonCanvas& canvas, const float* xs, size_t count, float dx);

    int first = 0, columns = 0;
    float startX = 0.0f, endX = 0.0f; // the shape's ends, device pixels
};

/** Fills recorded in order instead of written at once, then written strip by strip: each strip
    of device rows runs every fill that reaches it, clipped to its rows, so each pixel goes through
    the same fills in the same order and the strips together equal the fills written at once. The
    strips may be written at the same time by different threads. Reusing one queue allocates nothing once its
    arrays have grown. Recording: one thread at a time (the message thread, or a painting thread
    into a queue of its own); writing: any thread, while nothing records. */
class FillQueue
{
public:
    /** Forgets what was recorded. */
    void clear () noexcept;
    bool empty () const noexcept { return commands.empty () && splices.empty (); }
    /** The fills recorded so far (those spliced in from other queues not counted). */
    size_t recorded () const noexcept { return commands.size (); }
    /** The rows recorded fill k (below recorded ()) was told later fills hide. Any thread, while
        nothing records. */
    const HiddenRows& hiddenOf (size_t k) const noexcept { return commands[k].hidden; }
    /** Fills from..to (recorded with no hidden rows) leave hidden alone after all. */
    void setHidden (size_t from, size_t to, const HiddenRows& hidden) noexcept;
    /** Fills from..to of other, recorded elsewhere (another thread's queue), take their place
        here after what is recorded so far, as if recorded here. other keeps them, so it must
        stay unchanged until this queue is cleared. */
    void splice (const FillQueue& other, size_t from, size_t to);
    /** Records a glyph as the software renderer fills it with a solid colour (premultiplied):
        placed is its edge table moved to its place, its levels scaled and cut to the clip as the
        renderer does; the queue keeps its runs. */
    void recordGlyph (const RibbonCanvas& canvas, const juce::EdgeTable& placed, juce::PixelARGB colour);
    /** Writes everything recorded that reaches device rows top..bottom, clipped to them. */
    void writeRows (int top, int bottom) const;
    /** The fills in the order writeRows writes them, those spliced in in their places: visit
        (queue, from, to) for each run of one queue's fills. Any thread, while nothing records. */
    template <typename Visit>
    void forEachRun (Visit&& visit) const
    {
        size_t next = 0;
        for (const auto& s : splices)
        {
            if (s.at > next)
                visit (*this, next, s.at);
            if (s.to > s.from)
                visit (*s.queue, s.from, s.to);
            next = s.at;
        }
        if (commands.size () > next)
            visit (*this, next, commands.size ());
    }
    /** Writes fills from..to of those recorded here that reach device rows top..bottom, clipped
        to them. Any thread, while nothing records. */
    void writeRange (int top, int bottom, size_t from, size_t to) const;
    /** count + 1 row bounds from top to bottom, rising, that split the recorded work into count
        strips of about equal cost. */
    void splitRows (int top, int bottom, int count, std::vector<int>& bounds) const;

private:
    friend class RibbonRaster;
    struct Command;
    Command& startCommand (const RibbonCanvas& canvas, const RibbonRaster& shape, const float* top, const float* bottom,
                           const RibbonRaster::Overlay* overlays, int overlayCount);
    void keepSecond (Command& command, const RibbonRaster& second);
    void finishCommand (Command& command, float cost);
    void recordTiled (const RibbonCanvas& canvas, const RibbonRaster& shape, const juce::Image::BitmapData& tile,
                      int tileX, int tileY);
    void recordOutside (const RibbonCanvas& canvas, const RibbonRaster& shape, const RibbonRaster* inner,
                        juce::PixelARGB colour);
    void record (const RibbonCanvas& canvas, const RibbonRaster& shape, RibbonRaster::Shade shade,
                 juce::PixelARGB colour, const juce::PixelARGB* table, int tableSize, int rowBase, const float* top,
                 const float* bottom, const RibbonRaster* coveredBy, const RibbonRaster::Overlay* overlays,
                 int overlayCount);
    size_t keep (const float* values, size_t count);
    void addCost (int top, int bottom, float cost);
    void prefetch (size_t command, int top, int bottom) const noexcept;

    struct Band
    {
        size_t top, bottom;
        juce::PixelARGB colour;
        bool sharesUpper, sharesLower;
    };
    // A fill between edges, a tiled fill (its tile's pixels in colours, from table), what a
    // shape covers and a second shape inside it (kept as the cover) does not, or a glyph.
    enum class Kind : std::uint8_t
    {
        fill,
        tiled,
        outside,
        glyph // its edge table's pixels and runs in glyphRuns, tableSize of them from table
    };
    struct Command
    {
        Kind kind = Kind::fill;
        int tileWidth = 0, tileHeight = 0, tileX = 0, tileY = 0;
        RibbonCanvas canvas; // bits, mapping, clip and hidden rows as recorded (hidden copied)
        HiddenRows hidden;
        int rowTop = 0, rowBottom = 0; // the device rows it may write
        RibbonRaster::Shade shade = RibbonRaster::Shade::solid;
        juce::PixelARGB colour;
        int first = 0, columns = 0;
        float startX = 0.0f, endX = 0.0f;
        size_t top = 0, bottom = 0, table = 0, reach = 0;
        int tableSize = 0, rowBase = 0;
        size_t bands = 0;
        int bandCount = 0;
        bool covered = false;
        bool bandsInside = false; // every band inside the fill at every column side
        int coverFirst = 0, coverColumns = 0;
        float coverStartX = 0.0f, coverEndX = 0.0f;
        size_t coverUpper = 0, coverLower = 0;
        float cost = 0.0f; // what splitRows counts for it
    };
    std::vector<Command> commands;
    // Each fill's rows apart, for the strips that pass most fills by: a few cache lines, not all the fills.
    struct Rows
    {
        int top, bottom;
    };
    std::vector<Rows> commandRows;
    struct Splice
    {
        const FillQueue* queue;
        size_t from, to; // its fills
        size_t at;       // written before commands[at]
    };
    std::vector<Splice> splices;
    std::vector<float> values;
    std::vector<juce::PixelARGB> colours;
    std::vector<Band> bandList;
    std::vector<float> rowCost; // work starting (+) and ending (-) at each device row
    // A glyph's edge table as the renderer walks it, kept in one array: a pixel (width 0) or a run
    // of row y at its level, 256 for a whole pixel; the rows rising.
    struct GlyphRun
    {
        int y, x, width, level;
    };
    std::vector<GlyphRun> glyphRuns;
    // The last tile kept, and where its pixels are in colours.
    const juce::uint8* lastTile = nullptr;
    int lastTileWidth = 0, lastTileHeight = 0;
    size_t lastTileAt = 0;
};

/** The colours of a vertical gradient at the centres of the device rows the span from top to
    bottom (device y) reaches inside the canvas clip; rowBase is the first row. Message thread. */
void gradientRows (const juce::ColourGradient& gradient, const RibbonCanvas& canvas, float top, float bottom,
                   std::vector<juce::PixelARGB>& rows, int& rowBase);

} // namespace quirkstave
