#include "gui/roll/RollVoiceTrace.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/paint/SoftwareRenderer.h"
#include "gui/roll/RollLanePanel.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace quirkstave
{

namespace
{
/** The points of a line with those in one pixel column kept as the column's first, highest,
    lowest and last, in their order: what shows at pixel size, with a fraction of the vertices. */
class ColumnThinned
{
public:
    explicit ColumnThinned (std::vector<juce::Point<float>>& into) noexcept : out (into) {}

    void add (juce::Point<float> p)
    {
        const int c = (int) std::floor (p.x);
        if (count > 0 && c == column)
        {
            ++count;
            if (p.y < lo.y)
                lo = p, loAt = count;
            if (p.y > hi.y)
                hi = p, hiAt = count;
            last = p;
            return;
        }
        flush ();
        column = c;
        count = loAt = hiAt = 1;
        first = lo = hi = last = p;
    }
    void flush ()
    {
        if (count == 0)
            return;
        out.push_back (first);
        const auto inner = [this] (juce::Point<float> q, int at)
        {
            if (at != 1 && at != count)
                out.push_back (q);
        };
        if (loAt <= hiAt)
        {
            inner (lo, loAt);
            if (hiAt != loAt)
                inner (hi, hiAt);
        }
        else
        {
            inner (hi, hiAt);
            inner (lo, loAt);
        }
        if (count > 1)
            out.push_back (last);
        count = 0;
    }

private:
    std::vector<juce::Point<float>>& out;
    juce::Point<float> first, lo, hi, last;
    int column = 0, count = 0, loAt = 0, hiAt = 0;
};

/** One fill of the trace: the outline the renderer fills, its colour, and whether it is drawn
    under the lane's clip. */
struct Layer
{
    juce::Path path;
    juce::Colour colour;
    bool lane = false;
};

/** What a software renderer would fill a path into under its current clip, read from it: the
    image, the clip in device pixels, what of the clip's bounds the clip leaves out, and the
    path's transform to the device. */
struct FrameFill
{
    SoftwareRendererState::Kind kind = SoftwareRendererState::Kind::other;
    juce::Image image;
    juce::RectangleList<int> clip, outside;
    juce::Rectangle<int> clipBounds;
    bool cutsOff = false;
    juce::AffineTransform transform;

    static FrameFill of (juce::Graphics& g)
    {
        FrameFill f;
        const auto state = SoftwareRendererState::of (g);
        f.kind = state.kind;
        if (state.kind != SoftwareRendererState::Kind::rectangles)
            return f;
        f.image = state.image;
        f.clip = *state.clip;
        f.clipBounds = f.clip.getBounds ();
        f.outside = juce::RectangleList<int> (f.clipBounds);
        f.cutsOff = f.outside.subtract (f.clip);
        f.transform = state.transform.getTransformWith ({});
        return f;
    }
};

/** Fills the layers in order as Graphics::fillPath would through the frames' renderer, in bands
    of rows shared out among the workers. The renderer's edge table gives each row the same edges
    whatever rows the table spans, and the rows are filled apart, so the pixels are those of one
    fill over all the rows. */
void fillInBands (HandOut& workers, bool shared, const Layer* layers, int count, const std::array<FrameFill, 2>& frames)
{
    struct Fill
    {
        const juce::Path* path;
        const FrameFill* frame;
        const juce::Image::BitmapData* dest;
        juce::PixelARGB colour;
    };
    std::array<Fill, 8> fills;
    std::array<std::optional<juce::Image::BitmapData>, 2> dests;
    int used = 0, top = std::numeric_limits<int>::max (), bottom = std::numeric_limits<int>::min ();
    for (int i = 0; i < count; ++i)
    {
        const auto& layer = layers[i];
        const auto f = layer.lane ? 1 : 0;
        const auto& frame = frames[(size_t) f];
        if (frame.kind != SoftwareRendererState::Kind::rectangles || layer.path.isEmpty ())
            continue;
        const auto bounds = layer.path.getBoundsTransformed (frame.transform).getSmallestIntegerContainer ();
        if (! bounds.intersects (frame.clipBounds))
            continue;
        const auto rows = bounds.getIntersection (frame.clipBounds);
        top = std::min (top, rows.getY ());
        bottom = std::max (bottom, rows.getBottom ());
        if (! dests[(size_t) f])
            dests[(size_t) f].emplace (frame.image, juce::Image::BitmapData::readWrite);
        fills[(size_t) used++] = {&layer.path, &frame, &*dests[(size_t) f], layer.colour.getPixelARGB ()};
    }
    if (used == 0 || bottom <= top)
        return;
    const int rows = bottom - top;
    const int bands = shared ? std::clamp (rows / 32, 1, workers.threadCount ()) : 1;
    auto band = [&] (int index)
    {
        const int y0 = top + (int) ((std::int64_t) rows * index / bands);
        const int y1 = top + (int) ((std::int64_t) rows * (index + 1) / bands);
        for (int i = 0; i < used; ++i)
        {
            const auto& fill = fills[(size_t) i];
            const auto& frame = *fill.frame;
            const int from = std::max (y0, frame.clipBounds.getY ()), to = std::min (y1, frame.clipBounds.getBottom ());
            if (from >= to)
                continue;
            juce::EdgeTable table (frame.clipBounds.withTop (from).withBottom (to), *fill.path, frame.transform);
            if (frame.cutsOff)
                for (const auto& r : frame.outside)
                    table.excludeRectangle (r);
            if (table.isEmpty ())
                continue;
            if (fill.dest->pixelFormat == juce::Image::ARGB)
                juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (table, *fill.dest, fill.colour, false,
                                                                           (juce::PixelARGB*) nullptr);
            else
                juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (table, *fill.dest, fill.colour, false,
                                                                           (juce::PixelRGB*) nullptr);
        }
    };
    if (bands == 1)
        band (0);
    else
        workers.runEach (bands, band);
}
} // namespace

RollVoiceTrace::RollVoiceTrace (RollPainter& p, const RollView& v, juce::Component& s, RollLanePanel& lanes)
    : painter (p), view (v), surface (s), lanePanel (lanes)
{
    painter.registerPass (RollPainter::OwnerSlot::voiceTrace, tracePass);
}

void RollVoiceTrace::reset ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    trace.clear ();
    trace.reserve ((size_t) capacity);
    painter.voiceTraceShown = false;
}

void RollVoiceTrace::append (const Sample& sample, int laneCode)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (laneCode != shownLane)
    {
        shownLane = laneCode;
        for (auto& s : trace)
            s.lane = -1.0f;
    }
    if ((int) trace.size () >= capacity)
        return;
    if (trace.capacity () < (size_t) capacity)
        trace.reserve ((size_t) capacity);
    trace.push_back (sample);
    painter.voiceTraceShown = trace.size () >= 2;
    const int x = juce::roundToInt (view.geometry.beatToX (sample.beat));
    surface.repaint (x - 24, 0, 48, surface.getHeight ());
}

void RollVoiceTrace::paint (juce::Graphics& g)
{
    if (trace.size () < 2)
        return;
    const auto& geometry = view.geometry;
    const auto area = geometry.noteArea ();
    const float rowH = geometry.pixelsPerRow ();
    const auto clip = g.getClipBounds ().toFloat ();
    const auto yOf = [&] (float pitch) { return geometry.pitchToY (pitch) + rowH / 2.0f; };
    const float gridBottom = area.getBottom ();
    const juce::Rectangle<float> columns (area.getX (), area.getY (), area.getWidth (),
                                          (float) surface.getHeight () - area.getY ());

    struct Pair
    {
        const Sample *a, *b;
        float x0, x1;
    };
    std::vector<Pair> pairs;
    pairs.reserve (trace.size ());
    for (size_t i = 1; i < trace.size (); ++i)
    {
        const auto& a = trace[i - 1];
        const auto& b = trace[i];
        const float x0 = geometry.beatToX (a.beat), x1 = geometry.beatToX (b.beat);
        if (x1 < clip.getX () - 2.0f || x0 > clip.getRight () + 2.0f)
            continue;
        if (a.output > 0.0f && b.output > 0.0f)
        {
            const float y0 = yOf (a.output), y1 = yOf (b.output);
            if ((y0 < area.getY () - 64.0f && y1 < area.getY () - 64.0f)
                || (y0 > gridBottom + 64.0f && y1 > gridBottom + 64.0f))
                continue;
        }
        pairs.push_back ({&a, &b, x0, x1});
    }

    // The level graph of the bottom panel's lane shows under its own clip, after the rest.
    const auto plot = lanePanel.state ().layout.viewport;
    const bool laneShown = lanePanel.isOpen () && shownLane >= 0 && plot.getHeight () >= 8.0f;

    // The layers in the order they are drawn: the tracked and output lines, the pressure, slide
    // and pan bands, the lane's level. Each is the outline the renderer fills, a line's stroke
    // already made as Graphics::strokePath makes it; they are built side by side.
    constexpr int bandLayers = 3;
    std::array<Layer, 3 + bandLayers> layers;
    const int layerCount = laneShown ? 6 : 5;
    const float accuracy = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    struct Band
    {
        float Sample::*value;
        juce::uint32 colour;
        float factor;
    };
    const std::array<Band, bandLayers> bands{Band{&Sample::pressure, 0x4df97316, 0.95f},
                                             Band{&Sample::slide, 0x5538bdf8, 0.62f},
                                             Band{&Sample::pan, 0x66a78bfa, 0.32f}};
    const auto voiced = [] (const Pair& p) { return p.a->output > 0.0f && p.b->output > 0.0f; };
    auto build = [&] (int index)
    {
        // Consecutive pairs that share a sample join into one run, drawn as one path thinned to
        // the pixel columns: a few fills for the whole trace instead of one per pair.
        std::vector<std::pair<size_t, size_t>> runs;
        const auto runsOf = [&] (auto&& drawn) -> const std::vector<std::pair<size_t, size_t>>&
        {
            runs.clear ();
            for (size_t i = 0; i < pairs.size (); ++i)
            {
                if (! drawn (pairs[i]))
                    continue;
                if (runs.empty () || runs.back ().second != i || pairs[i - 1].b != pairs[i].a)
                    runs.push_back ({i, i});
                runs.back ().second = i + 1;
            }
            return runs;
        };
        std::vector<juce::Point<float>> upper, lower;
        const auto addLine = [] (juce::Path& path, const std::vector<juce::Point<float>>& points)
        {
            path.startNewSubPath (points.front ());
            for (size_t k = 1; k < points.size (); ++k)
                path.lineTo (points[k]);
        };
        const auto polyline = [&] (auto&& drawn, auto&& yAt)
        {
            juce::Path path;
            for (const auto& [from, to] : runsOf (drawn))
            {
                upper.clear ();
                ColumnThinned line (upper);
                line.add ({pairs[from].x0, yAt (*pairs[from].a)});
                for (size_t i = from; i < to; ++i)
                    line.add ({pairs[i].x1, yAt (*pairs[i].b)});
                line.flush ();
                addLine (path, upper);
            }
            return path;
        };
        const auto stroked = [accuracy] (const juce::Path& path, float width)
        {
            juce::Path outline;
            juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath (outline, path, {}, accuracy);
            return outline;
        };
        auto& layer = layers[(size_t) index];
        if (index == 0)
        {
            layer.colour = juce::Colour (0x6694a3b8);
            layer.path = stroked (polyline ([&] (const Pair& p)
                                            { return voiced (p) && p.a->tracked > 0.0f && p.b->tracked > 0.0f; },
                                            [&] (const Sample& x) { return yOf (x.tracked); }),
                                  1.0f);
        }
        else if (index == 1)
        {
            layer.colour = juce::Colour (0xcc22c55e);
            layer.path = stroked (polyline (voiced, [&] (const Sample& x) { return yOf (x.output); }), 1.6f);
        }
        else if (index < 2 + bandLayers)
        {
            // Each run is one ribbon: its upper edge forwards, its lower edge back.
            const auto& band = bands[(size_t) index - 2];
            layer.colour = juce::Colour (band.colour);
            auto& ribbon = layer.path;
            const auto edges = [&] (const Sample& x, float px, ColumnThinned& top, ColumnThinned& bottom)
            {
                const float y = yOf (x.output), h = x.*band.value * rowH * band.factor / 2.0f;
                top.add ({px, y - h});
                bottom.add ({px, y + h});
            };
            for (const auto& [from, to] :
                 runsOf ([&] (const Pair& p)
                         { return voiced (p) && p.a->*band.value >= 0.0f && p.b->*band.value >= 0.0f; }))
            {
                upper.clear ();
                lower.clear ();
                ColumnThinned top (upper), bottom (lower);
                edges (*pairs[from].a, pairs[from].x0, top, bottom);
                for (size_t i = from; i < to; ++i)
                    edges (*pairs[i].b, pairs[i].x1, top, bottom);
                top.flush ();
                bottom.flush ();
                addLine (ribbon, upper);
                for (auto it = lower.rbegin (); it != lower.rend (); ++it)
                    ribbon.lineTo (*it);
                ribbon.closeSubPath ();
            }
        }
        else
        {
            layer.lane = true;
            layer.colour = juce::Colour (0xaa38bdf8);
            layer.path =
                stroked (polyline ([] (const Pair& p) { return p.a->lane >= 0.0f && p.b->lane >= 0.0f; },
                                   [&plot] (const Sample& x) {
                                       return plot.getBottom () - plot.getHeight () * juce::jlimit (0.0f, 1.0f, x.lane);
                                   }),
                         1.4f);
        }
    };
    // A strip (the repaint of one appended sample) is too little work to share out.
    const bool shared = clip.getWidth () * clip.getHeight () >= 256.0f * 1024.0f;
    if (shared)
        workers.runEach (layerCount, build);
    else
        for (int i = 0; i < layerCount; ++i)
            build (i);

    // Where the renderer would put each layer: read under the clip it is drawn in.
    std::array<FrameFill, 2> frames;
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        frames[0] = FrameFill::of (g);
    }
    if (laneShown)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.toNearestInt ());
        frames[1] = FrameFill::of (g);
    }
    if (frames[0].kind != SoftwareRendererState::Kind::other
        && (! laneShown || frames[1].kind != SoftwareRendererState::Kind::other))
    {
        fillInBands (workers, shared, layers.data (), layerCount, frames);
        return;
    }

    // Another kind of context: the same fills through it.
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (layers[(size_t) i].colour);
            g.fillPath (layers[(size_t) i].path);
        }
    }
    if (! laneShown)
        return;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plot.toNearestInt ());
    g.setColour (layers[5].colour);
    g.fillPath (layers[5].path);
}

} // namespace quirkstave
