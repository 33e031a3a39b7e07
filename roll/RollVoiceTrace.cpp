/*
 * Records samples of a voice and draws them over the piano roll: a pitch line, a fainter tracked
 * line, ribbons for pressure, slide and pan, and a level graph in the bottom lane panel. append
 * fills a buffer of fixed capacity and repaints a strip around the new sample. paint pairs
 * neighbouring samples, joins the pairs into runs and sends their points through ColumnThinned
 * before it strokes or fills them.
 */
#include "roll/RollVoiceTrace.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

#include <cmath>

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

    // Points must come in drawing order, since a change of column writes the previous column out.
    // count doubles as the position of the latest point in its column, the first being 1.
    void add (juce::Point<float> p)
    {
        const int c = (int) std::floor (p.x);
        if (count > 0 && c == column)
        {
            ++count;
            // Strict comparisons keep the earliest of equal extremes, so a flat stretch leaves
            // both at the first point and adds no inner vertices.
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
    // Heights 5, 9, 2, 6 in one column give hiAt 2 and loAt 3, so all four come out in that order;
    // 5, 7, 9 gives only 5 and 9, as the extremes are the ends. No later point pushes out the
    // final column, so the caller has to flush before reading the vector.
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
} // namespace

RollVoiceTrace::RollVoiceTrace (PianoRollEditor& r) : roll (r)
{
    r.painter.registerPass (RollPainter::OwnerSlot::voiceTrace, tracePass);
}

void RollVoiceTrace::reset ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    trace.clear ();
    trace.reserve ((size_t) capacity);
    roll.painter.voiceTraceShown = false;
}

void RollVoiceTrace::append (const Sample& sample, int laneCode)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Values of another lane must not join the new ones: -1 drops them from the level graph, while
    // their pitch stays. This precedes the capacity test, so a full trace still changes lane.
    if (laneCode != shownLane)
    {
        shownLane = laneCode;
        for (auto& s : trace)
            s.lane = -1.0f;
    }
    // A full trace keeps its beginning and ignores further samples until reset.
    if ((int) trace.size () >= capacity)
        return;
    if (trace.capacity () < (size_t) capacity)
        trace.reserve ((size_t) capacity);
    trace.push_back (sample);
    roll.painter.voiceTraceShown = trace.size () >= 2;
    const int x = juce::roundToInt (roll.getGeometry ().beatToX (sample.beat));
    roll.repaint (x - 24, 0, 48, roll.getHeight ());
}

void RollVoiceTrace::paint (juce::Graphics& g)
{
    if (trace.size () < 2)
        return;
    const auto& geometry = roll.getGeometry ();
    const auto area = geometry.noteArea ();
    const float rowH = geometry.pixelsPerRow ();
    const auto clip = g.getClipBounds ().toFloat ();
    const auto yOf = [&] (float pitch) { return geometry.pitchToY (pitch) + rowH / 2.0f; };
    const float gridBottom = area.getBottom ();
    const juce::Rectangle<float> columns (area.getX (), area.getY (), area.getWidth (),
                                          (float) roll.getHeight () - area.getY ());

    struct Pair
    {
        // Pointers into trace, valid only while nothing is appended or cleared.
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
        // x0 is taken as the left end, which expects the samples in beat order.
        if (x1 < clip.getX () - 2.0f || x0 > clip.getRight () + 2.0f)
            continue;
        if (a.output > 0.0f && b.output > 0.0f)
        {
            const float y0 = yOf (a.output), y1 = yOf (b.output);
            // Both ends must lie beyond the same edge: a pair running from above to below crosses
            // the visible area and stays.
            if ((y0 < area.getY () - 64.0f && y1 < area.getY () - 64.0f)
                || (y0 > gridBottom + 64.0f && y1 > gridBottom + 64.0f))
                continue;
        }
        pairs.push_back ({&a, &b, x0, x1});
    }

    // Consecutive pairs that share a sample join into one run, drawn as one path thinned to the
    // pixel columns: a few fills for the whole trace instead of one per pair.
    std::vector<std::pair<size_t, size_t>> runs;
    // Each run is a half-open range of pair indices: with pairs 0, 1 and 3 drawn, the result is
    // {0, 2} and {3, 4}. The calls share one list, so a result must be used up before the next
    // call.
    const auto runsOf = [&] (auto&& drawn) -> const std::vector<std::pair<size_t, size_t>>&
    {
        runs.clear ();
        for (size_t i = 0; i < pairs.size (); ++i)
        {
            if (! drawn (pairs[i]))
                continue;
            // The index test catches a pair refused by drawn, the pointer test one culled above.
            // For i = 0 runs is empty, which ends the test before pairs[i - 1] is read.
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
    // A run of n pairs gives n + 1 points before thinning: the first pair's start, then each
    // pair's end. A run holds at least one pair, so addLine finds a front point.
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
    const auto voiced = [] (const Pair& p) { return p.a->output > 0.0f && p.b->output > 0.0f; };

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        const juce::PathStrokeType thin (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
            thick (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        g.setColour (juce::Colour (0x6694a3b8));
        g.strokePath (polyline ([&] (const Pair& p)
                                { return voiced (p) && p.a->tracked > 0.0f && p.b->tracked > 0.0f; },
                                [&] (const Sample& x) { return yOf (x.tracked); }),
                      thin);
        g.setColour (juce::Colour (0xcc22c55e));
        g.strokePath (polyline (voiced, [&] (const Sample& x) { return yOf (x.output); }), thick);

        struct Band
        {
            float Sample::*value;
            juce::uint32 colour;
            float factor;
        };
        // The largest factor comes first, so at equal values the narrower ribbons stay visible on
        // top.
        for (const auto& band : {Band{&Sample::pressure, 0x4df97316, 0.95f}, Band{&Sample::slide, 0x5538bdf8, 0.62f},
                                 Band{&Sample::pan, 0x66a78bfa, 0.32f}})
        {
            // Each run is one ribbon: its upper edge forwards, its lower edge back.
            juce::Path ribbon;
            const auto edges = [&] (const Sample& x, float px, ColumnThinned& top, ColumnThinned& bottom)
            {
                // h is half the ribbon's height: pressure 0.5 in a row of 20 pixels gives 4.75, a
                // ribbon 9.5 pixels high centred on the output pitch.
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
                // The edges are thinned apart and may keep different numbers of points; the
                // outline closes all the same.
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
            g.setColour (juce::Colour (band.colour));
            g.fillPath (ribbon);
        }
    }

    // The level graph of the bottom panel's lane.
    const auto plot = roll.lanePanel.state ().layout.viewport;
    if (! roll.isExpressionPanelOpen () || shownLane < 0 || plot.getHeight () < 8.0f)
        return;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plot.toNearestInt ());
    g.setColour (juce::Colour (0xaa38bdf8));
    // With the plot's bottom at 500 and a height of 80, a level of 0.25 lies at y 480.
    g.strokePath (polyline ([] (const Pair& p) { return p.a->lane >= 0.0f && p.b->lane >= 0.0f; },
                            [&plot] (const Sample& x)
                            { return plot.getBottom () - plot.getHeight () * juce::jlimit (0.0f, 1.0f, x.lane); }),
                  juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace quirkstave
