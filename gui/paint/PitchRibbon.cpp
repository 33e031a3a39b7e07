#include "appearance/Theme.h"
#include "base/InstructionSet.h"
#include "gui/paint/NoteDesign.h"
#include "gui/paint/RibbonKernels.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "model/CurveCursor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace quirkstave
{

namespace
{
// A note's own colour stops are read where they are: a copy allocated for every such note on
// every frame, on the painting threads too.
const std::vector<ColourStop>& stopsFor (const NoteData& note, bool triggerPattern)
{
    return note.hasCustomColours ? note.colStops : RollTheme::themeGradientForNotes (triggerPattern);
}
} // namespace

// Reused between notes and paints, so painting allocates nothing once they have grown.
struct RibbonScratch
{
    std::vector<float> sampleY, sampleX, minY, minX, maxY, maxX, half, top, bottom, envX;
    std::vector<float> lfoX, lfoTop, lfoBottom; // an LFO base line's shape
    std::vector<double> sampleOffset;
    std::vector<double> exactBeat, exactT; // the curve's own points added to the samples
    std::vector<size_t> exactPoint;
    std::vector<juce::Point<float>> centre, sideA, sideB;
    RibbonRaster raster, shadow, lfoShape;
    std::vector<juce::PixelARGB> shades;
    // The banded fill's colours for the last few colour sets and band counts asked: most notes
    // share one, and notes in their own colours among them would otherwise rebuild (and
    // allocate) a gradient at every change.
    struct BandSet
    {
        std::vector<juce::PixelARGB> shades;
        juce::Colour top, bottom;
        std::vector<ColourStop> stops;
        int count = -1;
    };
    std::array<BandSet, 6> bandSets;
    size_t nextBandSet = 0;
    std::array<std::vector<float>, 4> bandEdges;
    std::array<RibbonRaster::Overlay, 4> bands;
    // A prebuild chunk's entries' opaque runs, one entry's after another.
    std::vector<OcclusionMap::Opaque> opaqueRuns;
    // The theme's stops, once a prebuild run, not a copy per note.
    std::vector<ColourStop> defaultStops;
    std::uint64_t defaultStopsRun = 0;
};

void RollPainter::ChunkScratchDeleter::operator() (RibbonScratch* s) const noexcept
{
    delete s;
}

namespace
{
// Set while a prebuild task runs: its chunk's arrays stand in for the thread's own.
thread_local RibbonScratch* chunkInUse = nullptr;

RibbonScratch& scratch ()
{
    // A thread's own arrays are made only where it uses them: even an empty one costs the thread
    // an allocation the first time (its exit hook).
    if (chunkInUse != nullptr)
        return *chunkInUse;
    thread_local RibbonScratch s;
    return s;
}

// Lowers top and raises bottom to where the discs of columns from..to (half[j] across, on the
// column's lowest and highest sample) reach at x, a column at a time: the form the others are
// checked against.
void reachOfDiscsOneByOne (const RibbonScratch& s, int from, int to, float x, float& top, float& bottom) noexcept
{
    for (int j = from; j <= to; ++j)
    {
        const float h = s.half[(size_t) j];
        const float dMin = x - s.minX[(size_t) j], dMax = x - s.maxX[(size_t) j];
        if (std::abs (dMin) < h)
            top = juce::jmin (top, s.minY[(size_t) j] - std::sqrt (h * h - dMin * dMin));
        if (std::abs (dMax) < h)
            bottom = juce::jmax (bottom, s.maxY[(size_t) j] + std::sqrt (h * h - dMax * dMax));
    }
}

// reachOfDiscsOneByOne four columns at a time, the same: a disc that does not reach x is left
// out, and min and max do not depend on the order. The arrays run seven past the last column,
// so the last few columns are a whole group too, with the lanes past `to` left out.
void reachOfDiscs (const RibbonScratch& s, int from, int to, float x, float& top, float& bottom) noexcept
{
#if defined(__SSE2__)
    const __m128 X = _mm_set1_ps (x), sign = _mm_set1_ps (-0.0f);
    const __m128 above = _mm_set1_ps (std::numeric_limits<float>::infinity ()),
                 below = _mm_set1_ps (-std::numeric_limits<float>::infinity ());
    const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3), end = _mm_set1_epi32 (to + 1);
    __m128 lowest = above, highest = below;
    for (int j = from; j <= to; j += 4)
    {
        const __m128 inside = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_add_epi32 (_mm_set1_epi32 (j), lanes), end));
        const __m128 h = _mm_loadu_ps (s.half.data () + j), hh = _mm_mul_ps (h, h);
        const __m128 dMin = _mm_sub_ps (X, _mm_loadu_ps (s.minX.data () + j));
        const __m128 dMax = _mm_sub_ps (X, _mm_loadu_ps (s.maxX.data () + j));
        const __m128 reachesMin = _mm_and_ps (inside, _mm_cmplt_ps (_mm_andnot_ps (sign, dMin), h));
        const __m128 reachesMax = _mm_and_ps (inside, _mm_cmplt_ps (_mm_andnot_ps (sign, dMax), h));
        const __m128 up =
            _mm_sub_ps (_mm_loadu_ps (s.minY.data () + j), _mm_sqrt_ps (_mm_sub_ps (hh, _mm_mul_ps (dMin, dMin))));
        const __m128 down =
            _mm_add_ps (_mm_loadu_ps (s.maxY.data () + j), _mm_sqrt_ps (_mm_sub_ps (hh, _mm_mul_ps (dMax, dMax))));
        // minps (a, b) is a < b ? a : b, so a NaN candidate leaves the lane as it was.
        lowest = _mm_min_ps (_mm_or_ps (_mm_and_ps (reachesMin, up), _mm_andnot_ps (reachesMin, above)), lowest);
        highest = _mm_max_ps (_mm_or_ps (_mm_and_ps (reachesMax, down), _mm_andnot_ps (reachesMax, below)), highest);
    }
    alignas (16) float found[8];
    _mm_store_ps (found, lowest);
    _mm_store_ps (found + 4, highest);
    for (int k = 0; k < 4; ++k)
    {
        top = juce::jmin (top, found[k]);
        bottom = juce::jmax (bottom, found[4 + k]);
    }
#else
    reachOfDiscsOneByOne (s, from, to, x, top, bottom);
#endif
}

// Asks for a range of memory ahead of its use. The processor drops a prefetch into a page it has
// not mapped lately, so a byte of each page the range touches is read first: the range must be
// memory the caller may read.
void prefetchRange (const void* data, size_t bytes) noexcept
{
    if (bytes == 0)
        return;
    constexpr std::uintptr_t page = 4096, line = 64;
    const auto start = reinterpret_cast<std::uintptr_t> (data), end = start + bytes;
    for (std::uintptr_t at = start; at < end; at = (at | (page - 1)) + 1)
        (void) *reinterpret_cast<const volatile char*> (at);
    for (std::uintptr_t at = start & ~(line - 1); at < end; at += line)
        __builtin_prefetch (reinterpret_cast<const void*> (at));
}

void prefetchTable (const PitchCurveTable& table) noexcept
{
    // A long curve's first points only: the walk's own reads bring the rest in time.
    const size_t points = juce::jmin (table.points, (size_t) 512);
    prefetchRange (table.times.data (), points * sizeof (double));
    prefetchRange (table.values.data (), points * sizeof (double));
    prefetchRange (table.straight.data (), points);
}

// A curve's first and last points, which its reads before and after it take from the points.
void prefetchEnds (const std::vector<PitchPoint>& points) noexcept
{
    if (points.empty ())
        return;
    prefetchRange (&points.front (), sizeof (PitchPoint));
    prefetchRange (&points.back (), sizeof (PitchPoint));
}

// Counts the prebuild runs, so a thread can keep what holds for a whole run.
std::atomic<std::uint64_t> prebuildRun{0};

int segmentCount (float W) noexcept
{
    return W < 20.0f ? juce::jmax (4, (int) (W / 3.0f)) : W < 100.0f ? (int) (W / 6.0f) : (int) (W * 0.25f);
}

juce::Point<float> unitOr (juce::Point<float> v, juce::Point<float> fallback) noexcept
{
    const float len = v.getDistanceFromOrigin ();
    return len < 0.000001f ? fallback : v / len;
}

// A strip along one edge of the envelope: depth z, at most fraction f of the ribbon's height.
juce::Path edgeBand (const RibbonScratch& s, size_t count, bool topEdge, float z, float f)
{
    juce::Path p;
    for (size_t l = 0; l < count; ++l)
    {
        const float edge = topEdge ? s.top[l] : s.bottom[l];
        l == 0 ? p.startNewSubPath (s.envX[l], edge) : p.lineTo (s.envX[l], edge);
    }
    for (size_t l = count; l-- > 0;)
    {
        const float depth = juce::jmin (z, f * (s.bottom[l] - s.top[l]));
        p.lineTo (s.envX[l], topEdge ? s.top[l] + depth : s.bottom[l] - depth);
    }
    p.closeSubPath ();
    return p;
}
/** The light and dark edge bands of a bent note's shading, the same for the raster and the path
    painter: band (topEdge, depth, fraction, colour). */
template <typename Band>
void shadingBands (int mode, float D, float Ht, float Hb, float u, Band&& band)
{
    switch (mode)
    {
        case 1:
            band (true, D, 0.5f, juce::Colours::white.withAlpha (0.3f * u));
            band (false, 1.5f * D, 0.5f, juce::Colours::black.withAlpha (0.28f * u));
            break;
        case 2:
            Ht *= D, Hb *= D;
            band (true, Ht, 0.45f, juce::Colours::white.withAlpha (0.1f * u));
            band (true, 0.45f * Ht, 0.45f, juce::Colours::white.withAlpha (0.1f * u));
            band (false, Hb, 0.35f, juce::Colours::black.withAlpha (0.11f * u));
            band (false, 0.45f * Hb, 0.35f, juce::Colours::black.withAlpha (0.11f * u));
            break;
        default:
            Ht *= D, Hb *= D;
            band (true, Ht, 0.45f, juce::Colours::white.withAlpha (0.2f * u));
            band (false, Hb, 0.35f, juce::Colours::black.withAlpha (0.22f * u));
            band (true, 1.0f, 0.5f, juce::Colours::white.withAlpha (0.1f * u));
            band (false, 1.0f, 0.5f, juce::Colours::white.withAlpha (0.1f * u));
            break;
    }
}
} // namespace

std::atomic<bool> NoteShapes::discsOneByOne{false};
std::atomic<bool> NoteShapes::curveTablesRead{true};

juce::ColourGradient NoteShapes::ribbonGradient (const NoteData& note, int mode, float u, float thick,
                                                 bool widthActive) const
{
    const auto ng = noteGeometry (note);
    const auto c1 = note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
    const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
    const auto& stops = stopsFor (note, editingTriggerPattern);
    juce::ColourGradient grad;
    if (mode == 1)
    {
        double hiOff = 0.0, loOff = 0.0;
        for (const auto& pt : note.PP)
            hiOff = juce::jmax (hiOff, pt.p), loOff = juce::jmin (loOff, pt.p);
        for (const auto& lfo : note.LFO)
            for (const auto& pt : lfo.GP)
                hiOff = juce::jmax (hiOff, pt.p), loOff = juce::jmin (loOff, pt.p);
        const float yHigh = offsetY (ng, hiOff), yLow = offsetY (ng, loOff);
        const float hd = widthActive ? ng.T / 2.0f : thick / 2.0f;
        const float top = juce::jmin (yHigh, yLow) - hd;
        const float bottom = juce::jmax (juce::jmax (yHigh, yLow) + hd, top + 1.0f);
        grad = juce::ColourGradient (c1.withMultipliedAlpha (u), ng.x, top, c2.withMultipliedAlpha (u), ng.x, bottom,
                                     false);
    }
    else if (mode == 2)
        grad = juce::ColourGradient (c1.withMultipliedAlpha (u), ng.x, ng.pitchY, c2.withMultipliedAlpha (u), ng.x,
                                     ng.pitchY + ng.rowH, false);
    else
        grad = juce::ColourGradient (c1.withMultipliedAlpha (u), ng.x, ng.pitchY, c2.withMultipliedAlpha (u),
                                     ng.x + juce::jmax (1.0f, ng.w), ng.pitchY, false);
    addThemeGradientStops (grad, stops, u);
    return grad;
}

int NoteShapes::ribbonFillMode (float u) const
{
    int mode = juce::jlimit (0, 3, settings.bentGradient);
    return mode == 0 && u < 0.999f ? 1 : mode;
}

bool NoteShapes::ribbonBandsOpaque (const NoteData& note, bool selected, float u,
                                    const std::vector<ColourStop>& stops) const
{
    const bool solidCustom = note.hasCustomColours && note.colA == note.colB && note.colStops.empty ();
    const auto c1 = note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
    const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
    bool opaque = ! selected && ! solidCustom && ribbonFillMode (u) == 0 && c1.isOpaque () && c2.isOpaque ();
    for (const auto& stop : stops)
        opaque = opaque && juce::Colour (stop.colour).isOpaque ();
    return opaque;
}

bool NoteShapes::ribbonBodyOpaque (const NoteData& note, bool selected, float u, float thick, bool widthActive,
                                   const std::vector<ColourStop>& stops) const
{
    if (selected)
        return RollTheme::selectedNoteColour (note).withAlpha (u).getPixelARGB ().getAlpha () == 255;
    if (note.hasCustomColours && note.colA == note.colB && note.colStops.empty ())
        return juce::Colour (note.colA).withMultipliedAlpha (u).getPixelARGB ().getAlpha () == 255;
    const int mode = ribbonFillMode (u);
    if (mode == 0)
        return ribbonBandsOpaque (note, selected, u, stops);
    const auto grad = ribbonGradient (note, mode, u, thick, widthActive);
    bool opaque = true;
    for (int i = 0; i < grad.getNumColours (); ++i)
        opaque = opaque && grad.getColour (i).getPixelARGB ().getAlpha () == 255;
    return opaque;
}

juce::Rectangle<int> NoteShapes::ribbonReach (const RibbonRaster& shape, float px)
{
    // The shadow reaches 2.5 px right and down of the shape.
    const int shift = (int) std::ceil (2.5f * px) + 1;
    float lo = shape.upper.front (), hi = shape.lower.front ();
    const size_t sides = shape.upper.size ();
    size_t k = 0;
#if defined(__SSE2__)
    // Four sides at a time, each lane as the loop below (a NaN front stays, a NaN side is passed
    // over); the lanes' extremes are the same values, only a zero's sign may differ, which
    // gives the same rows.
    if (sides >= 4)
    {
        __m128 low = _mm_set1_ps (lo), high = _mm_set1_ps (hi);
        for (; k + 4 <= sides; k += 4)
        {
            low = _mm_min_ps (_mm_loadu_ps (shape.upper.data () + k), low);
            high = _mm_max_ps (_mm_loadu_ps (shape.lower.data () + k), high);
        }
        alignas (16) float lows[4], highs[4];
        _mm_store_ps (lows, low);
        _mm_store_ps (highs, high);
        for (int l = 0; l < 4; ++l)
            lo = juce::jmin (lo, lows[l]), hi = juce::jmax (hi, highs[l]);
    }
#endif
    for (; k < sides; ++k)
        lo = juce::jmin (lo, shape.upper[k]), hi = juce::jmax (hi, shape.lower[k]);
    constexpr int far = 1 << 24;
    return juce::Rectangle<int>::leftTopRightBottom (shape.firstColumn () - 1, rowTo (lo, -far, far) - 1,
                                                     shape.firstColumn () + shape.columnCount () + shift,
                                                     rowFrom (hi, -far, far) + shift);
}

void RollPainter::rasterRibbon (const NoteData& note, bool selected, float u, size_t envelopeCount, float thick,
                                bool widthActive)
{
    // The same layers as the path fills below, in the same order: shadow, fill, shading.
    auto& s = scratch ();
    const auto& canvas = *ribbonCanvas;
    const float px = canvas.scale;
    // The painting threads may have sampled this ribbon on this canvas already.
    const PrebuiltEnvelope* sampled = nullptr;
    if (! surveyingCover && drawEntry >= 0 && (size_t) drawEntry < prebuiltEnvelopes.size ())
    {
        const auto& e = prebuiltEnvelopes[(size_t) drawEntry];
        const auto& p = prebuildCanvas;
        if (e.shapeReady && e.id == note.id && e.start == note.start && e.len == note.len && canvas.bits == p.bits
            && canvas.clip == p.clip && canvas.scale == p.scale && canvas.originX == p.originX
            && canvas.originY == p.originY)
            sampled = &e;
    }
    const auto& shape = sampled != nullptr ? sampled->shape : s.raster;
    const bool inside = sampled != nullptr
                            ? sampled->inside
                            : s.raster.sample (canvas, s.envX.data (), s.top.data (), s.bottom.data (), envelopeCount);
    if (surveyingCover)
    {
        if (! inside)
            return;
        occlusion.addReach (shapes.ribbonReach (shape, px));
        const auto& stops = stopsFor (note, editingTriggerPattern);
        if (shapes.ribbonBodyOpaque (note, selected, u, thick, widthActive, stops))
            shape.forWholeRows (canvas, [this] (int X, int from, int to) { occlusion.addOpaque (X, from, to); });
        return;
    }
    const auto& shadow = sampled != nullptr ? sampled->shadow : s.shadow;
    const bool shadowInside = sampled != nullptr ? sampled->shadowInside
                                                 : s.shadow.sample (canvas, s.envX.data (), s.top.data (),
                                                                    s.bottom.data (), envelopeCount, 2.5f, 2.5f);
    shapes.writeRibbonFills (canvas, note, selected, u, shape, inside, shadow, shadowInside, thick, widthActive);
}

void NoteShapes::writeRibbonFills (const RibbonCanvas& canvas, const NoteData& note, bool selected, float u,
                                   const RibbonRaster& shape, bool inside, const RibbonRaster& shadow,
                                   bool shadowInside, float thick, bool widthActive) const
{
    auto& s = scratch ();
    const float px = canvas.scale;
    const bool solidCustom = note.hasCustomColours && note.colA == note.colB && note.colStops.empty ();
    const int mode = ribbonFillMode (u);
    const auto c1 = note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
    const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
    const auto& stops = stopsFor (note, editingTriggerPattern);
    // The banded fill of opaque colours hides the shadow under it.
    const bool opaqueBands = inside && ribbonBandsOpaque (note, selected, u, stops);
    if (shadowInside)
        shadow.fill (canvas, shadow.upper, shadow.lower, juce::Colours::black.withAlpha (0.22f * u).getPixelARGB (),
                     opaqueBands ? &shape : nullptr);
    if (! inside)
        return;
    const auto& upper = shape.upper;
    const auto& lower = shape.lower;
    const size_t sides = upper.size ();

    // The shading bands go over the fill's pixels as it writes them.
    int bandCount = 0;
    const float D = settings.noteShadingDepth;
    if (D >= 0.01f)
    {
        float Ht = juce::jmin (0.42f * thick, 6.0f), Hb = juce::jmin (0.3f * thick, 4.5f);
        auto band = [&] (bool topEdge, float z, float f, juce::Colour colour)
        {
            const auto pixel = colour.getPixelARGB ();
            if (pixel.getAlpha () == 0)
                return;
            // The band's other edge is the fill's own.
            auto& inner = s.bandEdges[(size_t) bandCount];
            inner.resize (sides);
            // Left to the compiler, which makes it a loop for each edge four sides at a time: a
            // hand-written one with the edge chosen in it took more instructions.
            for (size_t k = 0; k < sides; ++k)
            {
                const float depth = juce::jmin (z * px, f * (lower[k] - upper[k]));
                inner[k] = topEdge ? upper[k] + depth : lower[k] - depth;
            }
            s.bands[(size_t) bandCount++] = {topEdge ? upper.data () : inner.data (),
                                             topEdge ? inner.data () : lower.data (), pixel, topEdge, ! topEdge};
        };
        shadingBands (settings.bentNoteShading, D, Ht, Hb, u, band);
    }
    const auto* overlays = s.bands.data ();

    if (selected)
    {
        const auto base = RollTheme::selectedNoteColour (note);
        shape.fill (canvas, upper, lower, base.withAlpha (0.2f * u).getPixelARGB ());
        shape.fill (canvas, upper, lower, base.withAlpha (u).getPixelARGB (), nullptr, overlays, bandCount);
    }
    else if (solidCustom)
        shape.fill (canvas, upper, lower, juce::Colour (note.colA).withMultipliedAlpha (u).getPixelARGB (), nullptr,
                    overlays, bandCount);
    else
    {
        if (mode == 0)
        {
            // One pass: each pixel takes the colour of its band (the path fill overlaps the bands
            // by a pixel instead).
            const int bands = juce::jlimit (3, 10, juce::roundToInt (thick / 1.5f));
            auto matches = [&] (const RibbonScratch::BandSet& set)
            {
                if (set.count != bands || set.top != c1 || set.bottom != c2 || set.stops.size () != stops.size ())
                    return false;
                for (size_t k = 0; k < stops.size (); ++k)
                    if (set.stops[k].position != stops[k].position || set.stops[k].colour != stops[k].colour)
                        return false;
                return true;
            };
            auto* set = std::find_if (s.bandSets.begin (), s.bandSets.end (), matches);
            if (set == s.bandSets.end ())
            {
                set = &s.bandSets[s.nextBandSet];
                s.nextBandSet = (s.nextBandSet + 1) % s.bandSets.size ();
                juce::ColourGradient lookup (c1, 0.0f, 0.0f, c2, 1.0f, 0.0f, false);
                addThemeGradientStops (lookup, stops, 1.0f);
                set->shades.clear ();
                for (int b = 0; b < bands; ++b)
                    set->shades.push_back (
                        lookup.getColourAtPosition ((float) b / (float) bands + 0.5 / bands).getPixelARGB ());
                set->count = bands;
                set->top = c1;
                set->bottom = c2;
                set->stops = stops;
            }
            shape.fillShaded (canvas, upper, lower, RibbonRaster::Shade::bands, set->shades, 0, overlays, bandCount);
        }
        else
        {
            const auto grad = ribbonGradient (note, mode, u, thick, widthActive);
            s.shades.clear ();
            int rowBase = 0;
            if (mode == 3)
            {
                // Along the note: one colour per device column.
                const float x1 = grad.point1.x, span = juce::jmax (0.0001f, grad.point2.x - x1);
                for (int i = 0; i < shape.columnCount (); ++i)
                {
                    const float x = ((float) (shape.firstColumn () + i) + 0.5f) / px + canvas.originX;
                    s.shades.push_back (
                        grad.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) ((x - x1) / span))).getPixelARGB ());
                }
                shape.fillShaded (canvas, upper, lower, RibbonRaster::Shade::byColumn, s.shades, 0, overlays,
                                  bandCount);
            }
            else
            {
                // Down the ribbon: one colour per device row.
                float lo = upper.front (), hi = lower.front ();
                for (size_t k = 0; k < sides; ++k)
                    lo = juce::jmin (lo, upper[k]), hi = juce::jmax (hi, lower[k]);
                gradientRows (grad, canvas, lo, hi, s.shades, rowBase);
                shape.fillShaded (canvas, upper, lower, RibbonRaster::Shade::byRow, s.shades, rowBase, overlays,
                                  bandCount);
            }
        }
    }
}

bool RollPainter::takeSurveyedEnvelope (const NoteData& note, size_t& count)
{
    if (envelopeCursor >= envelopeEnd || envelopeEnd > surveyedEnvelopes.size ())
        return false;
    const auto& e = surveyedEnvelopes[envelopeCursor];
    if (e.id != note.id || e.start != note.start || e.len != note.len)
        return false;
    ++envelopeCursor;
    auto& s = scratch ();
    count = e.count;
    const float* data = surveyedEnvelopeData.data () + e.offset;
    s.envX.assign (data, data + count);
    s.top.assign (data + count, data + 2 * count);
    s.bottom.assign (data + 2 * count, data + 3 * count);
    return true;
}

bool RollPainter::surveyPrebuilt (int entry, const NoteData& note)
{
    if (entry < 0 || (size_t) entry >= prebuiltEnvelopes.size ())
        return false;
    auto& e = prebuiltEnvelopes[(size_t) entry];
    if (! e.surveyed || e.count == 0 || e.id != note.id || e.start != note.start || e.len != note.len)
        return false;
    // As paintNote, which leaves these out; playback may have started since they were built.
    if (note.ghosted && isPlaying.load () && settings.hideGhostsDuringPlayback)
        return false;
    // What paintNote would do while surveying this note, in the same order, a little later.
    if (! e.bandTops.empty ())
        bandTopsPending.push_back (entry);
    // A note recorded ahead is not drawn again, so needs no envelope.
    const size_t count = e.count;
    if (! e.recorded)
    {
        surveyedEnvelopes.push_back ({note.id, note.start, note.len, surveyedEnvelopeData.size (), count});
        surveyedEnvelopeData.insert (surveyedEnvelopeData.end (), e.data.begin (),
                                     e.data.begin () + (std::ptrdiff_t) (3 * count));
    }
    e.count = 0;
    if (e.inside)
    {
        occlusion.addReach (e.reach);
        // The ribbon's runs lie in the columns of its reach.
        if (e.opaqueCount > 0)
            occlusion.addOpaqueRuns (e.opaqueRuns->data () + e.opaqueFrom, e.opaqueCount, e.reach.getX (),
                                     e.reach.getRight ());
    }
    const auto box = (size_t) entry < entryLabelBoxes.size () ? entryLabelBoxes[(size_t) entry]
                     : cleanMode                              ? juce::Rectangle<int> ()
                                                              : shapes.noteLabelBox (note, 0.0f);
    if (! box.isEmpty ())
        surveyReach (box.toFloat ().expanded (4.0f));
    return true;
}

void RollPainter::writePendingBandTops () noexcept
{
    try
    {
        for (const int entry : bandTopsPending)
        {
            const auto& e = prebuiltEnvelopes[(size_t) entry];
            for (const auto& [k, topY] : e.bandTops)
                recordBandTop (e.id, k, topY);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Short of memory for a new note's place: its LFO icons wait for the next paint.
    }
    bandTopsPending.clear ();
}

void RollPainter::prebuildEnvelopes (juce::Rectangle<float> clip, int unselectedCount)
{
    prebuildClip = clip;
    prebuildCanvas = *ribbonCanvas;
    prebuildUnselected = unselectedCount;
    const int entries = unselectedCount + (int) visibleSelected.size ();
    if (prebuiltEnvelopes.size () < (size_t) entries)
        prebuiltEnvelopes.resize ((size_t) entries);
    // Only this frame's entries are asked for theirs. Those built ahead are made ready by the
    // thread that builds them, while it has them in hand; the rest here (prebuiltEntries rises).
    const bool ahead = ! prebuiltEntries.empty () && paintWorkers != nullptr;
    for (size_t i = 0, next = 0; i < (size_t) entries; ++i)
        if (ahead && next < prebuiltEntries.size () && (size_t) prebuiltEntries[next] == i)
            ++next;
        else
            prebuiltEnvelopes[i].unmake ();
    if (! ahead)
    {
        recordAhead = false;
        return;
    }
    // Chunks of notes, handed out to the threads as they come free.
    ++prebuildRun;
    const int chunks = juce::jmin ((int) prebuiltEntries.size (), 8 * paintWorkers->threadCount ());
    if (recordAhead)
    {
        prebuildPlaying = isPlaying.load ();
        prebuildGhostsHidden = settings.hideGhostsDuringPlayback;
        // Each chunk's queue is cleared by the thread that records into it.
        while (aheadQueues.size () < (size_t) chunks)
            aheadQueues.push_back (std::make_unique<FillQueue> ());
    }
    while (chunkScratch.size () < (size_t) chunks)
        chunkScratch.push_back (std::unique_ptr<RibbonScratch, ChunkScratchDeleter> (new RibbonScratch ()));
    paintWorkers->run (
        chunks,
        [] (void* context, int chunk)
        {
            auto& roll = *static_cast<RollPainter*> (context);
            const size_t count = roll.prebuiltEntries.size (),
                         parts = (size_t) juce::jmin ((int) count, 8 * roll.paintWorkers->threadCount ());
            const std::uint64_t run = prebuildRun.load (std::memory_order_relaxed);
            struct InUse
            {
                explicit InUse (RibbonScratch& s) noexcept { chunkInUse = &s; }
                ~InUse () { chunkInUse = nullptr; }
            } inUse (*roll.chunkScratch[(size_t) chunk]);
            scratch ().opaqueRuns.clear ();
            if (roll.recordAhead)
                roll.aheadQueues[(size_t) chunk]->clear ();
            const size_t end = PaintWorkers::taperedBound (count, (int) parts, chunk + 1);
            // Each note, its LFOs, its curves' end points and its curve tables lie apart in memory,
            // and a fresh frame reads them first here: they are asked for a few notes ahead, each in
            // the step after the one that asked for where it lies.
            auto noteAt = [&roll] (size_t entry) -> const NoteData&
            {
                const int i = roll.prebuiltEntries[entry];
                return i >= roll.prebuildUnselected ? *roll.visibleSelected[(size_t) (i - roll.prebuildUnselected)]
                                                    : *roll.visibleUnselected[(size_t) i];
            };
            // Step 3 asks for note k itself, 2 for what it points to (its LFOs, its pitch curve's
            // ends, its tables), 1 for what those point to (its LFOs' curve ends, the tables' arrays).
            auto ask = [&] (int step, size_t k)
            {
                if (k >= end)
                    return;
                const auto& note = noteAt (k);
                if (step == 3)
                    prefetchRange (&note, sizeof (NoteData));
                else if (step == 2)
                {
                    prefetchRange (note.LFO.data (), note.LFO.size () * sizeof (PitchLfo));
                    prefetchEnds (note.PP);
                    if (const auto* tables = roll.shapes.tablesOf (note))
                        prefetchRange (tables, sizeof (NotePitchTables));
                }
                else
                {
                    for (const auto& lfo : note.LFO)
                        prefetchEnds (lfo.GP);
                    if (const auto* tables = roll.shapes.tablesOf (note))
                    {
                        prefetchTable (tables->pitch);
                        for (const auto& table : tables->lfos)
                            prefetchTable (table);
                    }
                }
            };
            const size_t begin = PaintWorkers::taperedBound (count, (int) parts, chunk);
            // The chunk's first notes are asked for all at once, each step for all of them.
            for (int step = 3; step >= 1; --step)
                for (size_t k = begin; k < begin + (size_t) step; ++k)
                    ask (step, k);
            for (size_t k = begin; k < end; ++k)
            {
                ask (3, k + 3);
                ask (2, k + 2);
                ask (1, k + 1);
                const int i = roll.prebuiltEntries[k];
                auto& e = roll.prebuiltEnvelopes[(size_t) i];
                e.unmake ();
                try
                {
                    auto& s = scratch ();
                    const bool selected = i >= roll.prebuildUnselected;
                    const auto& n = selected ? *roll.visibleSelected[(size_t) (i - roll.prebuildUnselected)]
                                             : *roll.visibleUnselected[(size_t) i];
                    roll.shapes.makeTablesOf (n);
                    const auto plan = roll.shapes.planRibbon (n, roll.prebuildClip);
                    if (! plan.valid || ! plan.columns)
                        continue;
                    const size_t points = roll.shapes.buildRibbonColumns (n, plan);
                    if (points == 0)
                        continue;
                    // A note whose fills are recorded here is not drawn again, so its envelope is
                    // kept only for the others.
                    const bool recording = roll.recordAhead && ! selected && (size_t) i < roll.deferredEntries.size ()
                                           && roll.deferredEntries[(size_t) i] == 1;
                    if (! recording)
                    {
                        e.data.resize (3 * points);
                        std::copy_n (s.envX.data (), points, e.data.data ());
                        std::copy_n (s.top.data (), points, e.data.data () + points);
                        std::copy_n (s.bottom.data (), points, e.data.data () + 2 * points);
                    }
                    e.id = n.id;
                    e.start = n.start;
                    e.len = n.len;
                    e.count = points;
                    // And what the survey would gather from it.
                    roll.shapes.ribbonBandTops (n, plan, e.bandTops);
                    e.opaqueFrom = e.opaqueCount = 0;
                    const auto& canvas = roll.prebuildCanvas;
                    // A note recorded here needs its shapes only while it is recorded: they stay in
                    // the chunk's arrays, warm, and are not kept for the draw.
                    auto& shape = recording ? s.raster : e.shape;
                    auto& shadow = recording ? s.shadow : e.shadow;
                    e.inside = shape.sample (canvas, s.envX.data (), s.top.data (), s.bottom.data (), points);
                    e.shadowInside =
                        shadow.sample (canvas, s.envX.data (), s.top.data (), s.bottom.data (), points, 2.5f, 2.5f);
                    e.shapeReady = ! recording;
                    if (e.inside)
                    {
                        e.reach = NoteShapes::ribbonReach (shape, canvas.scale);
                        if (s.defaultStopsRun != run && ! n.hasCustomColours)
                            s.defaultStops = RollTheme::themeGradientForNotes (roll.editingTriggerPattern),
                            s.defaultStopsRun = run;
                        const std::vector<ColourStop>& stops = n.hasCustomColours ? n.colStops : s.defaultStops;
                        if (roll.shapes.ribbonBodyOpaque (n, selected, roll.shapes.noteAlpha (n), plan.thick,
                                                          plan.widthActive, stops))
                        {
                            // One after another in the chunk's array: written (and read by the
                            // survey) as a stream, not into an array per entry gone cold since the
                            // last frame.
                            auto& runs = s.opaqueRuns;
                            e.opaqueRuns = &runs;
                            e.opaqueFrom = runs.size ();
                            shape.forWholeRows (canvas,
                                                [&runs] (int X, int from, int to) {
                                                    runs.push_back ({X, from, to});
                                                });
                            e.opaqueCount = runs.size () - e.opaqueFrom;
                        }
                    }
                    e.surveyed = true;
                    e.lfoLines.clear ();
                    e.lfoData.clear ();
                    if (recording)
                    {
                        // A plain note of the strips has its fills recorded here, in entry order
                        // within the chunk; the draw splices them into the strips' queue in its place.
                        // Its LFOs' base lines are recorded as they are built, not kept.
                        auto& queue = *roll.aheadQueues[(size_t) chunk];
                        RibbonCanvas into = canvas;
                        into.queue = &queue;
                        into.hidden = nullptr;
                        e.recordQueue = &queue;
                        e.recordFrom = queue.recorded ();
                        roll.recordPrebuiltNote (into, n, shape, e.inside, shadow, e.shadowInside, plan.thick,
                                                 plan.widthActive, roll.prebuildPlaying, roll.prebuildGhostsHidden,
                                                 roll.prebuildClip);
                        e.recordTo = queue.recorded ();
                        e.recorded = true;
                        continue;
                    }
                    // Its LFOs' base lines, for the draw.
                    auto& xs = s.lfoX;
                    auto& tops = s.lfoTop;
                    auto& bottoms = s.lfoBottom;
                    for (size_t line = 0; line < n.LFO.size (); ++line)
                        if (roll.shapes.lfoBaseShape (n, plan.ng, line, roll.prebuildClip, xs, tops, bottoms))
                        {
                            const size_t index = e.lfoLines.size ();
                            if (e.lfoShapes.size () <= index)
                                e.lfoShapes.resize (index + 1);
                            // Nothing of it inside leaves the shape empty, which fills nothing.
                            e.lfoShapes[index].sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ());
                            e.lfoLines.push_back ({(int) line, e.lfoData.size (), xs.size (), true});
                            e.lfoData.insert (e.lfoData.end (), xs.begin (), xs.end ());
                            e.lfoData.insert (e.lfoData.end (), tops.begin (), tops.end ());
                            e.lfoData.insert (e.lfoData.end (), bottoms.begin (), bottoms.end ());
                        }
                    e.lfoReady = true;
                }
                catch (const std::bad_alloc&)
                {
                    // Short of memory on this thread: the message thread builds this note as it draws it.
                    e.count = 0, e.surveyed = e.lfoReady = e.shapeReady = e.recorded = false;
                }
            }
        },
        this);
}

void RollPainter::recordPrebuiltNote (const RibbonCanvas& canvas, const NoteData& note, const RibbonRaster& shape,
                                      bool inside, const RibbonRaster& shadow, bool shadowInside, float thick,
                                      bool widthActive, bool playing, bool ghostsHidden,
                                      juce::Rectangle<float> clip) const
{
    // What paintNote draws for such a note, in its order: the ribbon, then the LFO base lines.
    const auto ng = noteGeometry (note);
    const auto area = geometry.noteArea ();
    if (area.getX () > ng.x + ng.w || ng.x > area.getRight ())
        return;
    if (note.ghosted && playing && ghostsHidden)
        return;
    shapes.writeRibbonFills (canvas, note, false, shapes.noteAlpha (note), shape, inside, shadow, shadowInside, thick,
                             widthActive);
    if (playing || note.LFO.empty ())
        return;
    auto& s = scratch ();
    const auto colour = shapes.lfoBaseColour (note).getPixelARGB ();
    for (size_t line = 0; line < note.LFO.size (); ++line)
        if (shapes.lfoBaseShape (note, ng, line, clip, s.lfoX, s.lfoTop, s.lfoBottom))
        {
            // Nothing of it inside leaves the shape empty, which fills nothing.
            s.lfoShape.sample (canvas, s.lfoX.data (), s.lfoTop.data (), s.lfoBottom.data (), s.lfoX.size ());
            s.lfoShape.fill (canvas, s.lfoShape.upper, s.lfoShape.lower, colour);
        }
}

void RollPainter::keepSurveyedEnvelope (const NoteData& note, size_t count)
{
    const auto& s = scratch ();
    surveyedEnvelopes.push_back ({note.id, note.start, note.len, surveyedEnvelopeData.size (), count});
    surveyedEnvelopeData.insert (surveyedEnvelopeData.end (), s.envX.begin (),
                                 s.envX.begin () + (std::ptrdiff_t) count);
    surveyedEnvelopeData.insert (surveyedEnvelopeData.end (), s.top.begin (), s.top.begin () + (std::ptrdiff_t) count);
    surveyedEnvelopeData.insert (surveyedEnvelopeData.end (), s.bottom.begin (),
                                 s.bottom.begin () + (std::ptrdiff_t) count);
}

NoteShapes::RibbonPlan NoteShapes::planRibbon (const NoteData& note, juce::Rectangle<float> clip) const
{
    RibbonPlan r;
    r.ng = noteGeometry (note);
    const auto& ng = r.ng;
    const auto area = geometry.noteArea ();
    r.t0 = juce::jlimit (0.0, 1.0, note.PP.front ().t);
    r.span = 1.0 - r.t0;
    r.x0 = ng.x + ng.w * (float) r.t0;
    r.W = ng.x + ng.w - r.x0;
    const double span = r.span;
    const float W = r.W;

    const float lineWidth = note.lineW >= 0.0f ? note.lineW : curveThickness;
    r.thick = noteLineThickness (ng.T, lineWidth);
    r.m = 0.02f * ng.T;
    r.widthActive = NoteWidthSampler (note, lanes).isActive ();

    size_t P = note.PP.size ();
    for (const auto& lfo : note.LFO)
        P += lfo.GP.size ();

    double Y = 4.0e9;
    bool lfoDensity = false;
    for (const auto& lfo : note.LFO)
        if (lfo.t1 - lfo.t0 > 0.000000001 && lfo.cy > 0.0 && span > 0.0)
        {
            const double y = (lfo.t1 - lfo.t0) / span * W / lfo.cy;
            Y = lfoDensity ? juce::jmin (Y, y) : y;
            lfoDensity = true;
        }
    if (! lfoDensity)
        Y = P > 1 && W > 0.0f ? 4.0 * W / (double) P : 4.0e9;
    r.P = P;
    r.Y = Y;
    r.columns = ! r.widthActive || (W >= 4.0f && span > 0.000000001 && Y < 8.0);

    // Only the visible part (plus a margin) of a long ribbon is built. The columns keep their
    // places along the whole ribbon, so a ribbon built for any part of the view (a scrolled
    // strip, a repaint) has the same pixels as one built for all of it.
    r.margin = juce::jmax (ng.T, r.thick) / 2.0f + 8.0f; // the disc envelope and the shadow reach this far
    r.viewLeft = juce::jmax (area.getX (), clip.getX ()) - r.margin;
    r.viewRight = juce::jmin (area.getRight (), clip.getRight ()) + r.margin;
    if (! r.columns && span > 0.000000001 && W > 4.0f)
    {
        const float a = juce::jmax (r.x0, area.getX () - 32.0f), b = juce::jmin (r.x0 + W, area.getRight () + 32.0f);
        if (b > a && W * 0.98f > b - a)
        {
            const double fa = (a - r.x0) / W, fb = (b - r.x0) / W;
            r.t0 += span * fa;
            r.span *= fb - fa;
            r.x0 = a;
            r.W = b - a;
        }
    }
    r.valid = r.W > 0.0f && r.viewRight > r.viewLeft;
    r.segments = segmentCount (r.W);
    r.step = r.segments < 1 ? 1.0f : r.W / (float) r.segments;
    return r;
}

void NoteShapes::ribbonBandTops (const NoteData& note, const RibbonPlan& plan,
                                 std::vector<std::pair<int, float>>& tops) const
{
    tops.clear ();
    const auto& ng = plan.ng;
    const NoteWidthSampler sampler (note, lanes);
    auto halfAt = [&] (double t)
    {
        return plan.widthActive ? ((ng.T - plan.m) * juce::jlimit (0.0f, 1.0f, sampler.amountAt (t)) + plan.m) / 2.0f
                                : plan.thick / 2.0f;
    };
    const bool folded = geometry.isFoldedRows ();
    const float half = plan.thick / 2.0f;
    const auto* tables = tablesOf (note);
    for (size_t k = 0; k < note.LFO.size (); ++k)
    {
        const auto& lfo = note.LFO[k];
        if (lfo.GP.empty ())
            continue;
        float topY = 1.0e9f;
        const double from = lfo.t0 - 0.000001, to = lfo.t1 + 0.000001;
        // The common case (plain rows, one width) in a loop of its own, from the points' table
        // where there is one (their times and values side by side).
        const PitchCurveTable* table = tables != nullptr && k < NotePitchTables::keptLfos ? &tables->lfos[k] : nullptr;
        if (! folded && ! plan.widthActive && table != nullptr && table->points == lfo.GP.size () && ng.rowH > 0.0f
            && std::isfinite (ng.rowH))
        {
            // The y of a value falls as the value rises (each step rounds the same way), so the
            // highest value in the span has the lowest y; NaN values are passed over, as jmin
            // passes over their NaN y.
            const double* times = table->times.data ();
            const double* values = table->values.data ();
            double highest = -std::numeric_limits<double>::infinity ();
            for (size_t i = 0; i < table->points; ++i)
                highest = times[i] >= from && times[i] <= to && values[i] > highest ? values[i] : highest;
            topY = juce::jmin (topY, ng.unfoldedOffsetY (highest) - half);
        }
        else if (! folded && ! plan.widthActive)
        {
            for (const auto& pt : lfo.GP)
                if (pt.t >= from && pt.t <= to)
                    topY = juce::jmin (topY, ng.unfoldedOffsetY (pt.p) - half);
        }
        else
            for (const auto& pt : lfo.GP)
                if (pt.t >= from && pt.t <= to)
                    topY = juce::jmin (topY, (folded ? offsetY (ng, pt.p) : ng.unfoldedOffsetY (pt.p)) - halfAt (pt.t));
        if (topY < 100000000.0f)
            tops.push_back ({(int) k, topY});
    }
}

size_t NoteShapes::buildRibbonColumns (const NoteData& note, const RibbonPlan& plan) const
{
    // Reads the roll only, and writes the calling thread's scratch: any thread may build.
    auto& s = scratch ();
    const auto& ng = plan.ng;
    const auto area = geometry.noteArea ();
    const double t0 = plan.t0, span = plan.span, Y = plan.Y;
    const float x0 = plan.x0, W = plan.W, thick = plan.thick, m = plan.m, margin = plan.margin;
    const float viewLeft = plan.viewLeft, viewRight = plan.viewRight;
    const size_t P = plan.P;
    const NoteWidthSampler sampler (note, lanes);
    const bool widthActive = plan.widthActive;
    auto halfAt = [&] (double t)
    { return widthActive ? ((ng.T - m) * juce::jlimit (0.0f, 1.0f, sampler.amountAt (t)) + m) / 2.0f : thick / 2.0f; };
    // The samples rise along the note, so a cursor steps through the curves' segments.
    const NotePitchTables* tables = tablesOf (note);
    NotePitchCursor pitch (note, tables);
    const bool folded = geometry.isFoldedRows ();

    double sw = 2.0;
    int q = 1;
    if (W >= 4.0f && span > 0.000000001)
    {
        sw = juce::jlimit (1.0, 2.0, Y / 6.0);
        q = (int) std::ceil (16.0 * sw / juce::jmax (0.05, Y));
    }
    // Columns over the whole ribbon; the visible ones (i0 up to i1) are built.
    const double allColumns = juce::jmax (2.0, std::ceil ((double) W / sw));
    const double cw = (double) W / allColumns;
    const double firstVisible = std::floor (((double) viewLeft - (double) x0) / cw);
    const double lastVisible = std::ceil (((double) viewRight - (double) x0) / cw);
    const int i0 = (int) juce::jlimit (0.0, allColumns, firstVisible);
    const int i1 = (int) juce::jlimit ((double) i0, juce::jmin (allColumns, (double) i0 + 6000.0), lastVisible);
    const int C = i1 - i0;
    if (C < 1)
        return 0;
    // The column count of the whole view sets the sampling, so it does not change with the part built.
    const int viewColumns =
        (int) juce::jmin (allColumns, std::ceil ((double) (area.getWidth () + 2.0f * margin) / cw) + 1.0);
    q = juce::jlimit (1, juce::jmin (8, juce::jmax (1, 12000 / juce::jmax (1, viewColumns))), q);
    const float c = (float) cw;
    const int samples = q * C;
    const double perSample = span / (allColumns * q);
    auto columnX = [&] (double column) { return (float) ((double) x0 + column * cw); };

    s.sampleY.resize ((size_t) samples + 1);
    s.sampleX.resize ((size_t) samples + 1);
    s.sampleOffset.resize ((size_t) samples + 1);
    double* offsets = s.sampleOffset.data ();
    for (int j = 0; j <= samples; ++j)
        offsets[j] = note.start + (t0 + (double) (i0 * q + j) * perSample) * note.len; // the beat, first
    pitch.offsetsAtBeats (offsets, offsets, (size_t) samples + 1);
    // Loops of their own, without a branch inside, so that they run several samples at a time.
    float* sampleY = s.sampleY.data ();
    float* sampleX = s.sampleX.data ();
    if (folded)
        for (int j = 0; j <= samples; ++j)
            sampleY[j] = offsetY (ng, offsets[j]);
    else
        for (int j = 0; j <= samples; ++j)
            sampleY[j] = ng.unfoldedOffsetY (offsets[j]);
    for (int j = 0; j <= samples; ++j)
        sampleX[j] = columnX (i0 + (double) j / q);

    // Seven past the last column, discs of no size that reach nothing, for reachOfDiscs.
    for (auto* column : {&s.minY, &s.minX, &s.maxY, &s.maxX, &s.half})
    {
        column->resize ((size_t) C + 7);
        std::fill_n (column->data () + C, 7, 0.0f);
    }
    float maxHalf = 0.0f;
    for (int i = 0; i < C; ++i)
    {
        float lo = 1.0e9f, hi = -1.0e9f, loX = 0.0f, hiX = 0.0f;
        // Selects, not branches: which sample of a column is its lowest is a coin toss.
        for (int j = i * q; j <= i * q + q; ++j)
        {
            const float y = sampleY[j], x = sampleX[j];
            const bool below = y<lo, above = y> hi;
            loX = below ? x : loX;
            lo = below ? y : lo;
            hiX = above ? x : hiX;
            hi = above ? y : hi;
        }
        s.minY[(size_t) i] = lo;
        s.minX[(size_t) i] = loX;
        s.maxY[(size_t) i] = hi;
        s.maxX[(size_t) i] = hiX;
        s.half[(size_t) i] = halfAt (t0 + (i0 + i + 0.5) * span / allColumns);
        maxHalf = juce::jmax (maxHalf, s.half[(size_t) i]);
    }

    // Sharp peaks between samples: the curve's own points are added exactly.
    if ((size_t) (q * viewColumns) < P && span > 0.0)
    {
        const size_t r = P > (size_t) (3 * viewColumns) ? P / (size_t) (3 * viewColumns) + 1 : 1;
        const double tA = t0 + i0 * span / allColumns, tB = t0 + i1 * span / allColumns;
        // Every r-th point is added, counting on from one curve to the next; each curve's are
        // read in one go, each next to its own place in its curve, then added in the same order.
        size_t counted = 0;
        auto addExact = [&] (const std::vector<PitchPoint>& points, int curve, const PitchCurveTable* table)
        {
            const size_t firstRead = (r - counted % r) % r;
            counted += points.size ();
            auto& beats = s.exactBeat;
            auto& times = s.exactT;
            auto& indices = s.exactPoint;
            const size_t most = points.size () / r + 1;
            if (beats.size () < most)
                beats.resize (most), times.resize (most), indices.resize (most);
            size_t n = 0;
            // The table's times are the points' own, side by side.
            const double* pointTimes =
                table != nullptr && table->points == points.size () ? table->times.data () : nullptr;
            for (size_t k = firstRead; k < points.size (); k += r)
            {
                const double t = pointTimes != nullptr ? pointTimes[k] : points[k].t;
                if (t < tA || t > tB)
                    continue;
                const double at = juce::jlimit (t0, 1.0, t);
                times[n] = at;
                beats[n] = note.start + at * note.len;
                indices[n] = k;
                ++n;
            }
            pitch.offsetsAtBeatsNear (beats.data (), curve, indices.data (), beats.data (), n);
            for (size_t k = 0; k < n; ++k)
            {
                const double t = times[k], offset = beats[k];
                const float y = folded ? offsetY (ng, offset) : ng.unfoldedOffsetY (offset);
                const int col = juce::jlimit (0, C - 1, (int) (allColumns * (t - t0) / span) - i0);
                // Few points pass their column's samples, so the x (a division) waits for one that does.
                if (y < s.minY[(size_t) col])
                    s.minY[(size_t) col] = y, s.minX[(size_t) col] = columnX ((t - t0) / span * allColumns);
                if (y > s.maxY[(size_t) col])
                    s.maxY[(size_t) col] = y, s.maxX[(size_t) col] = columnX ((t - t0) / span * allColumns);
            }
        };
        addExact (note.PP, -1, tables != nullptr ? &tables->pitch : nullptr);
        for (size_t line = 0; line < note.LFO.size (); ++line)
            addExact (note.LFO[line].GP, (int) line,
                      tables != nullptr && line < NotePitchTables::keptLfos ? &tables->lfos[line] : nullptr);
    }

    const int R = c <= 0.000001f ? 1 : juce::jlimit (1, 64, (int) std::ceil (maxHalf / c) + 1);
    const size_t envelopeCount = (size_t) C + 2;
    s.top.resize (envelopeCount);
    s.bottom.resize (envelopeCount);
    s.envX.resize (envelopeCount);
    const float L = juce::jmax (1.0f, juce::jmin (thick * 0.5f, W * 0.22f));
    const bool wide = instructionSet () == InstructionSet::avx2;
    const avx2::DiscColumns discs{s.half.data (), s.minX.data (), s.maxX.data (), s.minY.data (), s.maxY.data ()};
    const bool oneByOne = discsOneByOne.load (std::memory_order_relaxed);
    // Where point l lies and the reach of its own column's disc, before the discs around it.
    auto startOf = [&] (size_t l, float& x, float& top, float& bottom)
    {
        const int i = l == 0 ? 0 : juce::jmin ((int) l - 1, C - 1);
        x = l == 0 ? columnX (i0) : l == envelopeCount - 1 ? columnX (i1) : columnX (i0 + (double) l - 0.5);
        top = s.minY[(size_t) i] - s.half[(size_t) i];
        bottom = s.maxY[(size_t) i] + s.half[(size_t) i];
    };
    auto reachOf = [&] (size_t l, float x, float& top, float& bottom)
    {
        const int i = l == 0 ? 0 : juce::jmin ((int) l - 1, C - 1);
        const int from = juce::jmax (0, i - R), to = juce::jmin (C - 1, i + R);
        if (oneByOne)
            reachOfDiscsOneByOne (s, from, to, x, top, bottom);
        else if (wide)
            avx2::reachOfDiscs (discs, from, to, x, top, bottom);
        else
            reachOfDiscs (s, from, to, x, top, bottom);
    };
    for (size_t l = 0; l < envelopeCount; ++l)
    {
        float x, top, bottom;
        startOf (l, x, top, bottom);
        reachOf (l, x, top, bottom);
        // Rounded ends, 45 % thick at the very tip.
        const float d = juce::jmin (x - x0, x0 + W - x);
        if (d < L)
        {
            const float e = 1.0f - juce::jlimit (0.0f, 1.0f, d / L);
            const float gain = 0.45f + 0.55f * std::sqrt (1.0f - e * e);
            const float mid = (top + bottom) / 2.0f;
            top = mid + (top - mid) * gain;
            bottom = mid + (bottom - mid) * gain;
        }
        s.top[l] = top;
        s.bottom[l] = bottom;
        s.envX[l] = x;
    }
    return envelopeCount;
}

void RollPainter::paintRibbon (juce::Graphics& g, const NoteData& note, bool selected, float u)
{
    const auto plan = shapes.planRibbon (note, g.getClipBounds ().toFloat ());
    if (! plan.valid)
        return;
    const auto& ng = plan.ng;
    auto& s = scratch ();
    const double t0 = plan.t0, span = plan.span;
    const float x0 = plan.x0, W = plan.W, thick = plan.thick, m = plan.m;
    const NoteWidthSampler sampler (note, lanes);
    const bool widthActive = plan.widthActive;
    NotePitchCursor pitch (note); // the path's points rise along the note
    auto curveY = [&] (double t) { return offsetY (ng, pitch.offsetAtBeat (note.start + t * note.len)); };
    const bool columns = plan.columns;
    const int segments = plan.segments;
    const float step = plan.step;

    // Where each LFO's band peaks, for the LFO overlay's icons; the survey of this frame has
    // written them when it built this ribbon's envelope.
    const bool surveyed = envelopeCursor < envelopeEnd && envelopeEnd <= surveyedEnvelopes.size ()
                          && surveyedEnvelopes[envelopeCursor].id == note.id
                          && surveyedEnvelopes[envelopeCursor].start == note.start
                          && surveyedEnvelopes[envelopeCursor].len == note.len;
    if (! surveyed)
    {
        thread_local std::vector<std::pair<int, float>> bandTops;
        shapes.ribbonBandTops (note, plan, bandTops);
        for (const auto& [k, topY] : bandTops)
            recordBandTop (note.id, k, topY);
    }
    // Only the column ribbons written into the canvas tell the survey what they cover.
    if (surveyingCover && (! columns || note.exprCol != 0 || ribbonCanvas == nullptr))
        return;

    juce::Path ribbon;
    size_t envelopeCount = 0;

    if (columns)
    {
        // The survey of what notes hide may have built this envelope already, and the painting
        // threads may have built it for the survey.
        if (! takeSurveyedEnvelope (note, envelopeCount))
        {
            if ((envelopeCount = shapes.buildRibbonColumns (note, plan)) == 0)
                return;
            if (surveyingCover)
                keepSurveyedEnvelope (note, envelopeCount);
        }
        // Straight into the pixels where the notes are drawn into an image of their own; the
        // expression colours keep their path fill.
        if (ribbonCanvas != nullptr && note.exprCol == 0)
        {
            rasterRibbon (note, selected, u, envelopeCount, thick, widthActive);
            return;
        }
        ribbon.startNewSubPath (s.envX[0], s.top[0]);
        for (size_t l = 1; l < envelopeCount; ++l)
            ribbon.lineTo (s.envX[l], s.top[l]);
        for (size_t l = envelopeCount; l-- > 0;)
            ribbon.lineTo (s.envX[l], s.bottom[l]);
        ribbon.closeSubPath ();
    }
    else
    {
        double pmax = 0.0, pmin = 0.0;
        for (const auto& pt : note.PP)
            pmax = juce::jmax (pmax, pt.p), pmin = juce::jmin (pmin, pt.p);
        for (const auto& lfo : note.LFO)
            for (const auto& pt : lfo.GP)
                pmax = juce::jmax (pmax, pt.p), pmin = juce::jmin (pmin, pt.p);
        const float E = std::abs (geometry.pitchDeltaToPixels (pmax - pmin));
        const int k = juce::jmin (2000, juce::jmax (segments, (int) ((W + E) / 3.0f)));
        if (k < 1)
            return;

        s.centre.resize ((size_t) k + 1);
        s.half.resize ((size_t) k + 1);
        s.top.resize ((size_t) k + 1);
        for (int l = 0; l <= k; ++l)
        {
            const double t = t0 + l * span / k;
            s.centre[(size_t) l] = {x0 + (float) l * W / (float) k, curveY (t)};
            s.top[(size_t) l] = sampler.amountAt (t);
        }
        const float d = W / (float) k;
        if (d < 10.0f)
        {
            const int radius = juce::jlimit (1, 6, (int) (10.0f / d));
            s.bottom.resize ((size_t) k + 1);
            for (int l = 0; l <= k; ++l)
            {
                float sum = 0.0f, weights = 0.0f;
                for (int j = -radius; j <= radius; ++j)
                {
                    const float w = std::exp (-(float) (j * j) / (2.0f * radius * radius));
                    sum += w * s.top[(size_t) juce::jlimit (0, k, l + j)];
                    weights += w;
                }
                s.bottom[(size_t) l] = sum / weights;
            }
            std::swap (s.top, s.bottom);
        }
        s.sideA.resize ((size_t) k + 1);
        s.sideB.resize ((size_t) k + 1);
        for (int l = 0; l <= k; ++l)
        {
            const float h = ((ng.T - m) * juce::jlimit (0.0f, 1.0f, s.top[(size_t) l]) + m) / 2.0f;
            const auto p = s.centre[(size_t) l];
            auto d2 = l < k ? unitOr (s.centre[(size_t) l + 1] - p, {1.0f, 0.0f}) : juce::Point<float> ();
            auto d1 = l > 0 ? unitOr (p - s.centre[(size_t) l - 1], {1.0f, 0.0f}) : d2;
            if (l == k)
                d2 = d1;
            auto n = d1 + d2;
            n = n.getDistanceFromOrigin () < 0.000001f ? d2 : n / n.getDistanceFromOrigin ();
            const float dot = n.x * d1.x + n.y * d1.y;
            const float M = dot > 0.5f ? h / dot : 2.0f * h;
            const juce::Point<float> normal (-n.y, n.x);
            s.sideA[(size_t) l] = p + normal * M;
            s.sideB[(size_t) l] = p - normal * M;
        }
        // Inner sides of tight bends never run backwards.
        for (auto* side : {&s.sideA, &s.sideB})
            for (int l = 1; l <= k; ++l)
            {
                const auto ds = (*side)[(size_t) l] - (*side)[(size_t) l - 1];
                const auto dp = s.centre[(size_t) l] - s.centre[(size_t) l - 1];
                if (ds.x * dp.x + ds.y * dp.y < 0.0f)
                    (*side)[(size_t) l] = (*side)[(size_t) l - 1];
            }
        const auto& A = s.sideA;
        const auto& B = s.sideB;
        ribbon.startNewSubPath (A[0]);
        if (k > 2)
        {
            ribbon.lineTo ((A[0] + A[1]) / 2.0f);
            for (int l = 1; l < k; ++l)
                ribbon.quadraticTo (A[(size_t) l], (A[(size_t) l] + A[(size_t) l + 1]) / 2.0f);
            ribbon.lineTo (A[(size_t) k]);
            const auto pk = s.centre[(size_t) k];
            auto e = unitOr (pk - s.centre[(size_t) k - 1], {1.0f, 0.0f});
            float Lc = A[(size_t) k].getDistanceFrom (pk) * 1.3333f;
            ribbon.cubicTo (A[(size_t) k] + e * Lc, B[(size_t) k] + e * Lc, B[(size_t) k]);
            ribbon.lineTo ((B[(size_t) k - 1] + B[(size_t) k]) / 2.0f);
            for (int l = k - 1; l >= 1; --l)
                ribbon.quadraticTo (B[(size_t) l], (B[(size_t) l] + B[(size_t) l - 1]) / 2.0f);
            ribbon.lineTo (B[0]);
            e = unitOr (s.centre[0] - s.centre[1], {-1.0f, 0.0f});
            Lc = B[0].getDistanceFrom (s.centre[0]) * 1.3333f;
            ribbon.cubicTo (B[0] + e * Lc, A[0] + e * Lc, A[0]);
        }
        else
        {
            for (int l = 1; l <= k; ++l)
                ribbon.lineTo (A[(size_t) l]);
            for (int l = k; l >= 0; --l)
                ribbon.lineTo (B[(size_t) l]);
        }
        ribbon.closeSubPath ();
    }

    g.setColour (juce::Colours::black.withAlpha (0.22f * u));
    g.fillPath (ribbon, juce::AffineTransform::translation (2.5f, 2.5f));

    // Fill.
    const bool solidCustom = note.hasCustomColours && note.colA == note.colB && note.colStops.empty ();
    if (selected || note.exprCol != 0 || solidCustom)
        fillNoteShape (g, ribbon, ribbon.getBounds (), note, selected, u);
    else
    {
        const auto c1 =
            note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
        const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
        const auto& stops = stopsFor (note, editingTriggerPattern);
        int mode = juce::jlimit (0, 3, settings.bentGradient);
        if (mode == 0 && ! (columns && u >= 0.999f))
            mode = 1;

        if (mode == 0)
        {
            juce::ColourGradient lookup (c1, 0.0f, 0.0f, c2, 1.0f, 0.0f, false);
            addThemeGradientStops (lookup, stops, 1.0f);
            const int bands = juce::jlimit (3, 10, juce::roundToInt (thick / 1.5f));
            // Each band runs from its own line down to just past the next one (the last to the
            // bottom edge): the bands tile the ribbon with a pixel of overlap against seams, so
            // no clip to the ribbon is needed.
            const size_t last = envelopeCount - 1;
            auto lineY = [&] (size_t l, float f) { return s.top[l] + (s.bottom[l] - s.top[l]) * f; };
            for (int b = 0; b < bands; ++b)
            {
                const float f = (float) b / (float) bands, next = (float) (b + 1) / (float) bands;
                juce::Path band;
                band.startNewSubPath (s.envX[0], lineY (0, f));
                for (size_t l = 1; l <= last; ++l)
                    band.lineTo (s.envX[l], lineY (l, f));
                for (size_t l = envelopeCount; l-- > 0;)
                    band.lineTo (s.envX[l],
                                 b == bands - 1 ? s.bottom[l] : juce::jmin (s.bottom[l], lineY (l, next) + 1.0f));
                band.closeSubPath ();
                g.setColour (lookup.getColourAtPosition (f + 0.5 / bands));
                g.fillPath (band);
            }
        }
        else
        {
            auto grad = shapes.ribbonGradient (note, mode, u, thick, widthActive);
            g.setGradientFill (grad);
            g.fillPath (ribbon);
        }
    }

    if (columns)
    {
        const float D = settings.noteShadingDepth;
        if (D < 0.01f)
            return;
        float Ht = juce::jmin (0.42f * thick, 6.0f), Hb = juce::jmin (0.3f * thick, 4.5f);
        auto band = [&] (bool topEdge, float z, float f, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillPath (edgeBand (s, envelopeCount, topEdge, z, f));
        };
        shadingBands (settings.bentNoteShading, D, Ht, Hb, u, band);
    }
    else
    {
        juce::Path centre;
        centre.startNewSubPath (x0, curveY (t0));
        for (int i = 1; i <= segments; ++i)
            centre.lineTo (x0 + (float) i * step, curveY (t0 + i * span / segments));
        g.setColour (juce::Colours::white.withAlpha (0.15f * u));
        g.strokePath (centre, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

} // namespace quirkstave
