#include "gui/roll/RollVoiceTrace.h"

#include "gui/paint/LanePanelState.h"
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
/** Where one layer of the trace reaches in each device pixel column: its highest and lowest
    point there and how much of the column's width it covers. A column is drawn as one
    vertical span with anti-aliased ends, which is what a line of many samples a column shows
    at pixel size, at a fraction of the cost of an outline through the renderer's edge tables. */
class ColumnSpans
{
public:
    void reset (int firstColumn, int columns)
    {
        first = firstColumn;
        top.assign ((size_t) std::max (0, columns), std::numeric_limits<float>::max ());
        bottom.assign (top.size (), std::numeric_limits<float>::lowest ());
        cover.assign (top.size (), 0.0f);
    }

    /** The stretch between two points in device pixels, each with its upper and lower edge. */
    void add (float x0, float top0, float bottom0, float x1, float top1, float bottom1) noexcept
    {
        if (x1 < x0)
        {
            std::swap (x0, x1);
            std::swap (top0, top1);
            std::swap (bottom0, bottom1);
        }
        if (! (x0 < (float) (first + (int) top.size ()) && x1 >= (float) first))
            return; // out of the columns, or not finite
        if (x0 >= (float) first && std::floor (x0) == std::floor (x1))
        {
            // Most stretches lie in one column: several samples fall in each.
            const auto i = (size_t) ((int) std::floor (x0) - first);
            top[i] = std::min (top[i], std::min (top0, top1));
            bottom[i] = std::max (bottom[i], std::max (bottom0, bottom1));
            cover[i] += x1 - x0;
            return;
        }
        const int last = first + (int) top.size () - 1;
        const int from = (int) std::floor (std::max ((float) first, x0));
        const int to = (int) std::floor (std::min ((float) last, x1));
        const float run = x1 - x0;
        for (int c = from; c <= to; ++c)
        {
            const float u0 = std::max (x0, (float) c), u1 = std::min (x1, (float) (c + 1));
            float t = std::min (top0, top1), b = std::max (bottom0, bottom1);
            if (run > 0.0f)
            {
                const float s0 = (u0 - x0) / run, s1 = (u1 - x0) / run;
                t = std::min (top0 + (top1 - top0) * s0, top0 + (top1 - top0) * s1);
                b = std::max (bottom0 + (bottom1 - bottom0) * s0, bottom0 + (bottom1 - bottom0) * s1);
            }
            const auto i = (size_t) (c - first);
            top[i] = std::min (top[i], t);
            bottom[i] = std::max (bottom[i], b);
            cover[i] += std::max (0.0f, u1 - u0);
        }
    }

    /** Calls span (column, top, bottom, cover) for each column reached. */
    template <typename Span>
    void forEach (int fromColumn, int toColumn, Span&& span) const
    {
        const int from = std::max (first, fromColumn), to = std::min (first + (int) top.size (), toColumn);
        for (int c = from; c < to; ++c)
        {
            const auto i = (size_t) (c - first);
            if (cover[i] > 0.0f && bottom[i] > top[i])
                span (c, top[i], bottom[i], std::min (1.0f, cover[i]));
        }
    }

private:
    int first = 0;
    std::vector<float> top, bottom, cover;
};

/** One layer of the trace: its columns, its colour, and whether it is drawn under the lane's
    clip. */
struct Layer
{
    ColumnSpans spans;
    juce::Colour colour;
    bool lane = false;
};

/** Where a layer lands: through a software renderer whose transform only scales and moves,
    straight into its image within its clip (device pixels); otherwise through the context in
    its own coordinates. */
struct Frame
{
    juce::Image image;
    juce::RectangleList<int> clip;
    juce::Rectangle<int> columns; // the columns the layer may reach
    float sx = 1.0f, tx = 0.0f, sy = 1.0f, ty = 0.0f;

    /** The frame under g's current clip (one that reaches no column when the clip is empty), or
        none when the context cannot be written into directly. */
    static std::optional<Frame> of (juce::Graphics& g)
    {
        Frame f;
        const auto state = SoftwareRendererState::of (g);
        if (state.kind == SoftwareRendererState::Kind::drawsNothing)
            return f;
        const auto t = state.transform.getTransformWith ({});
        constexpr float tolerance = 0.002f; // the renderer's own
        if (state.kind == SoftwareRendererState::Kind::other || std::abs (t.mat01) > tolerance
            || std::abs (t.mat10) > tolerance || t.mat00 <= 0.0f || t.mat11 <= 0.0f)
            return std::nullopt;
        f.image = state.image;
        f.clip = *state.clip;
        f.columns = f.clip.getBounds ();
        f.sx = t.mat00;
        f.tx = t.mat02;
        f.sy = t.mat11;
        f.ty = t.mat12;
        return f;
    }
};

template <typename Dest>
void blendSpans (const juce::Image::BitmapData& dest, const Layer& layer, juce::Rectangle<int> r, int from, int to)
{
    const auto colour = layer.colour.getPixelARGB ();
    layer.spans.forEach (std::max (from, r.getX ()), std::min (to, r.getRight ()),
                         [&] (int c, float top, float bottom, float cover)
                         {
                             const auto rows = [&r] (float y)
                             { return std::clamp (y, (float) r.getY (), (float) r.getBottom ()); };
                             const int y0 = (int) std::floor (rows (top)), y1 = (int) std::ceil (rows (bottom));
                             if (y0 >= y1)
                                 return;
                             auto* p = dest.getPixelPointer (c, y0);
                             for (int y = y0; y < y1; ++y, p += dest.lineStride)
                             {
                                 const float v = std::min (bottom, (float) (y + 1)) - std::max (top, (float) y);
                                 const int alpha = (int) (255.0f * cover * v + 0.5f);
                                 if (alpha >= 255)
                                     reinterpret_cast<Dest*> (p)->blend (colour);
                                 else if (alpha > 0)
                                     reinterpret_cast<Dest*> (p)->blend (colour, (juce::uint32) alpha);
                             }
                         });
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
        float y0 = 0.0f, y1 = 0.0f; // the output's, where both are voiced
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
        Pair pair{&a, &b, x0, x1};
        if (a.output > 0.0f && b.output > 0.0f)
        {
            pair.y0 = yOf (a.output);
            pair.y1 = yOf (b.output);
            if ((pair.y0 < area.getY () - 64.0f && pair.y1 < area.getY () - 64.0f)
                || (pair.y0 > gridBottom + 64.0f && pair.y1 > gridBottom + 64.0f))
                continue;
        }
        pairs.push_back (pair);
    }

    // The level graph of the bottom panel's lane shows in the panel's plot, under the tab strip.
    const auto plot = expressionLaneBounds (view);
    const bool laneShown = lanePanel.isOpen () && shownLane >= 0 && plot.getHeight () >= 8.0f;

    // Where each layer lands, read under the clip it is drawn in.
    std::array<std::optional<Frame>, 2> frames;
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        frames[0] = Frame::of (g);
    }
    if (laneShown)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.toNearestInt ());
        frames[1] = Frame::of (g);
    }
    // Another kind of context: every layer goes through it in its own coordinates.
    const bool direct = frames[0] && (! laneShown || frames[1]);
    std::array<Frame, 2> frame;
    for (size_t f = 0; f < frames.size (); ++f)
        if (direct && frames[f])
            frame[f] = *frames[f];
    if (! direct)
    {
        frame[0].columns = g.getClipBounds ().getIntersection (columns.toNearestInt ());
        frame[1].columns = g.getClipBounds ().getIntersection (plot.toNearestInt ());
    }

    // The layers in the order they are drawn: the tracked and output lines, the pressure, slide
    // and pan bands, the lane's level; they are found side by side.
    constexpr int bandLayers = 3;
    std::array<Layer, 3 + bandLayers> layers;
    const int layerCount = laneShown ? 6 : 5;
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
        auto& layer = layers[(size_t) index];
        layer.lane = index == 5;
        const auto& into = frame[layer.lane ? 1 : 0];
        layer.spans.reset (into.columns.getX (), into.columns.getWidth ());
        const auto device = [&into] (const Pair& p)
        { return std::pair (into.sx * p.x0 + into.tx, into.sx * p.x1 + into.tx); };
        const auto dy = [&into] (float y) { return into.sy * y + into.ty; };
        // A line of the width across its points, as many columns wide as it runs.
        const auto line = [&] (auto&& drawn, auto&& ends, float width)
        {
            const float half = width * into.sy / 2.0f;
            for (const auto& p : pairs)
                if (drawn (p))
                {
                    const auto [x0, x1] = device (p);
                    const auto [from, to] = ends (p);
                    const float y0 = dy (from), y1 = dy (to);
                    layer.spans.add (x0, y0 - half, y0 + half, x1, y1 - half, y1 + half);
                }
        };
        if (index == 0)
        {
            layer.colour = juce::Colour (0x6694a3b8);
            line ([&] (const Pair& p) { return voiced (p) && p.a->tracked > 0.0f && p.b->tracked > 0.0f; },
                  [&] (const Pair& p) { return std::pair (yOf (p.a->tracked), yOf (p.b->tracked)); }, 1.0f);
        }
        else if (index == 1)
        {
            layer.colour = juce::Colour (0xcc22c55e);
            line (
                voiced, [] (const Pair& p) { return std::pair (p.y0, p.y1); }, 1.6f);
        }
        else if (index < 2 + bandLayers)
        {
            const auto& band = bands[(size_t) index - 2];
            layer.colour = juce::Colour (band.colour);
            const auto edges = [&] (const Sample& x, float y)
            {
                const float h = x.*band.value * rowH * band.factor / 2.0f;
                return std::pair (dy (y - h), dy (y + h));
            };
            for (const auto& p : pairs)
                if (voiced (p) && p.a->*band.value >= 0.0f && p.b->*band.value >= 0.0f)
                {
                    const auto [x0, x1] = device (p);
                    const auto [t0, b0] = edges (*p.a, p.y0);
                    const auto [t1, b1] = edges (*p.b, p.y1);
                    layer.spans.add (x0, t0, b0, x1, t1, b1);
                }
        }
        else
        {
            layer.colour = juce::Colour (0xaa38bdf8);
            line ([] (const Pair& p) { return p.a->lane >= 0.0f && p.b->lane >= 0.0f; },
                  [&plot] (const Pair& p)
                  {
                      const auto level = [&plot] (float v)
                      { return plot.getBottom () - plot.getHeight () * juce::jlimit (0.0f, 1.0f, v); };
                      return std::pair (level (p.a->lane), level (p.b->lane));
                  },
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

    if (! direct)
    {
        for (int i = 0; i < layerCount; ++i)
        {
            const auto& layer = layers[(size_t) i];
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (layer.lane ? plot.toNearestInt () : columns.toNearestInt ());
            layer.spans.forEach (std::numeric_limits<int>::min (), std::numeric_limits<int>::max (),
                                 [&] (int c, float top, float bottom, float cover)
                                 {
                                     g.setColour (layer.colour.withMultipliedAlpha (cover));
                                     g.fillRect (juce::Rectangle<float> ((float) c, top, 1.0f, bottom - top));
                                 });
        }
        return;
    }

    // The columns are shared out among the workers, each blending every layer in order over its
    // own columns: the pixels are those of one pass over them all.
    std::array<std::optional<juce::Image::BitmapData>, 2> dests;
    for (size_t f = 0; f < 2; ++f)
        if ((f == 0 || laneShown) && frame[f].image.isValid () && ! frame[f].clip.isEmpty ())
            dests[f].emplace (frame[f].image, juce::Image::BitmapData::readWrite);
    const auto reach = frame[0].columns.getUnion (laneShown ? frame[1].columns : frame[0].columns);
    if (reach.isEmpty ())
        return;
    const int parts = shared ? std::clamp (reach.getWidth () / 64, 1, workers.threadCount ()) : 1;
    auto part = [&] (int index)
    {
        const int from = reach.getX () + (int) ((std::int64_t) reach.getWidth () * index / parts);
        const int to = reach.getX () + (int) ((std::int64_t) reach.getWidth () * (index + 1) / parts);
        for (int i = 0; i < layerCount; ++i)
        {
            const auto& layer = layers[(size_t) i];
            const auto f = (size_t) (layer.lane ? 1 : 0);
            if (! dests[f])
                continue;
            for (const auto& r : frame[f].clip)
                if (dests[f]->pixelFormat == juce::Image::ARGB)
                    blendSpans<juce::PixelARGB> (*dests[f], layer, r, from, to);
                else
                    blendSpans<juce::PixelRGB> (*dests[f], layer, r, from, to);
        }
    };
    if (parts == 1)
        part (0);
    else
        workers.runEach (parts, part);
}

} // namespace quirkstave
