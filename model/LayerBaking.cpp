/*
 * Replaces expression layers and expression LFOs with ordinary lane points, and velocity layers
 * with a note velocity plus a chop velocity curve. bakeExpressionLayers goes through the note's
 * layers in order, so a later layer works on what an earlier one left in the lane; before a lane
 * layer is rendered, the LFOs of that lane are written into its points. renderLayerIntoLane first
 * combines points and handles, then redraws segments that leave 0..1, and last compares a merged
 * result with the true combination and samples it densely if it strays too far.
 */
#include "model/LayerBaking.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

double combineExpressionValue (int mode, double base, double v) noexcept
{
    // With base 0.5 and v 0.4, mode 1 gives 0.9, mode 2 gives 0.4 and the scaling mode gives 0.7.
    const double out = mode == 1 ? base + v : mode == 2 ? v : base * (1.0 + v);
    return std::clamp (out, 0.0, 1.0);
}

double defaultLaneValue (int lane) noexcept
{
    return lane == 0 ? 1.0 : 0.5;
}

double laneValueAt (const std::vector<AutomationPoint>& lane, double t) noexcept
{
    return evaluateUnitCurve (lane, t);
}

double layerValueAt (const PitchCurve& layer, double t) noexcept
{
    return layer.empty () ? 0.0 : std::clamp (evaluatePitchCurve (layer, t), 0.0, 1.0);
}

bool hasPointAtTime (const std::vector<AutomationPoint>& points, double t) noexcept
{
    return std::any_of (points.begin (), points.end (),
                        [t] (const AutomationPoint& p) { return std::abs (p.t - t) <= 1e-6; });
}

int unitToLayerVelocity (double unit) noexcept
{
    const double v = std::nearbyint (std::clamp (unit, 0.0, 1.0) * 127.0);
    return (int) std::clamp (v, 1.0, 127.0);
}

namespace
{
// A cut layer swings below zero and a scale layer above one: the combination reads the layer's
// own value, unclamped, or a cut would vanish wherever the lane is not flat.
double rawLayerValue (const PitchCurve& layer, double t) noexcept
{
    return layer.empty () ? 0.0 : evaluatePitchCurve (layer, t);
}

// The formula of combineExpressionValue without its clamp, so that railOf can still see a value
// that has left the range. The two must change together.
double rawCombined (int mode, double base, double v) noexcept
{
    return mode == 1 ? base + v : mode == 2 ? v : base * (1.0 + v);
}

int railOf (double v) noexcept
{
    // The small margins keep rounding noise on a value of exactly 0 or 1 from counting as clipped.
    return v > 1.000001 ? 1 : v < -1e-6 ? -1 : 0;
}

// A point on its way to the result; sample marks one added only to trace a curve, which thinned
// may drop even when it must keep the others.
struct Rendered
{
    AutomationPoint point;
    bool sample = false;
};

bool nearLine (const std::vector<Rendered>& pts, size_t from, size_t to, double tolerance)
{
    const auto& a = pts[from].point;
    const auto& b = pts[to].point;
    const double span = b.t - a.t;
    for (size_t k = from + 1; k < to; ++k)
    {
        // Points at practically the same time have no slope to follow, so they are measured
        // against the first value instead of dividing by zero.
        const double u = span <= 1e-12 ? 0.0 : (pts[k].point.t - a.t) / span;
        if (std::abs (pts[k].point.v - (a.v + (b.v - a.v) * u)) > tolerance)
            return false;
    }
    return true;
}

/** Drops thinnable points (samples, or every inner point) that a straight line explains. */
std::vector<AutomationPoint> thinned (const std::vector<Rendered>& pts, bool onlySamples)
{
    std::vector<AutomationPoint> out;
    if (pts.empty ())
        return out;
    std::vector<Rendered> kept{pts.front ()};
    size_t keptIndex = 0;
    for (size_t i = 1; i < pts.size (); ++i)
    {
        const bool candidate = (pts[i].sample || ! onlySamples) && i + 1 < pts.size ();
        if (candidate)
        {
            const auto& k = pts[keptIndex].point;
            const auto& next = pts[i + 1].point;
            // Point i goes only if one straight line from the last kept point to the next one
            // passes within 0.002 of every point between, including those dropped before, so small
            // errors cannot add up. A handle at either end would bend that line. The limit of 64
            // bounds the repeated checking and keeps at least every 63rd point.
            if (i + 1 - keptIndex < 64 && next.t > k.t && k.hox == 0.0 && k.hoy == 0.0 && next.hix == 0.0
                && next.hiy == 0.0 && nearLine (pts, keptIndex, i + 1, 0.002))
                continue;
        }
        kept.push_back (pts[i]);
        keptIndex = i;
    }
    for (const auto& r : kept)
        out.push_back (r.point);
    return out;
}
} // namespace

std::vector<AutomationPoint> renderLayerIntoLane (const std::vector<AutomationPoint>& lanePoints, int lane, int mode,
                                                  const PitchCurve& layer)
{
    std::vector<AutomationPoint> base = lanePoints;
    if (base.empty ())
    {
        const double d = defaultLaneValue (lane);
        base = {AutomationPoint{0.0, d}, AutomationPoint{1.0, d}};
    }
    if (layer.size () < 2)
        return base;

    // A flat lane without handles adds no shape of its own, so the layer's points alone can carry
    // the result.
    bool flat = true;
    for (const auto& p : base)
        flat = flat && std::abs (p.v - base.front ().v) <= 1e-9 && ! hasHandles (p);

    auto combined = [&] (double t) { return rawCombined (mode, laneValueAt (base, t), rawLayerValue (layer, t)); };

    std::vector<AutomationPoint> out;
    std::vector<AutomationPoint> layerTimes;
    for (const auto& l : layer)
    {
        AutomationPoint p;
        p.t = std::clamp (l.t, 0.0, 1.0);
        p.v = combineExpressionValue (mode, laneValueAt (base, p.t), l.p);
        if (l.hix != 0.0 || l.hiy != 0.0)
        {
            p.hix = l.hix;
            // Handles are offsets from their point, so the handle's end is combined as a value of
            // its own and the point's value is taken off again. On a flat lane of 0.5 in scaling
            // mode, a layer point of 0.2 becomes 0.6; a handle rising 0.1 ends at 0.65 and is
            // stored as 0.05.
            p.hiy = combineExpressionValue (mode, laneValueAt (base, p.t + l.hix), l.p + l.hiy) - p.v;
        }
        if (l.hox != 0.0 || l.hoy != 0.0)
        {
            p.hox = l.hox;
            p.hoy = combineExpressionValue (mode, laneValueAt (base, p.t + l.hox), l.p + l.hoy) - p.v;
        }
        p.broken = l.broken;
        out.push_back (p);
        layerTimes.push_back (p);
    }

    // Mode 2 ignores the lane's value, so the lane's own points matter only in the other modes,
    // and only when the lane is not flat.
    const bool merged = ! flat && mode != 2;
    if (merged)
        for (const auto& b : base)
        {
            // The layer's point at this time already contains the lane's value. Only layer times
            // are compared, so two lane points at one time, a step, both survive.
            if (hasPointAtTime (layerTimes, b.t))
                continue;
            AutomationPoint p = b;
            p.v = combineExpressionValue (mode, b.v, rawLayerValue (layer, b.t));
            if (b.hix != 0.0 || b.hiy != 0.0)
                p.hiy = combineExpressionValue (mode, b.v + b.hiy, rawLayerValue (layer, b.t + b.hix)) - p.v;
            if (b.hox != 0.0 || b.hoy != 0.0)
                p.hoy = combineExpressionValue (mode, b.v + b.hoy, rawLayerValue (layer, b.t + b.hox)) - p.v;
            out.push_back (p);
        }

    // Lane points were appended behind the layer's; the steps below rely on neighbours in time
    // order.
    sortPointsByTime (out);
    out.front ().hix = out.front ().hiy = 0.0;
    out.back ().hox = out.back ().hoy = 0.0;

    if (merged)
        for (size_t i = 0; i < out.size (); ++i)
        {
            auto& p = out[i];
            if (i + 1 < out.size ())
            {
                const double half = (out[i + 1].t - p.t) * 0.5;
                if (half * 2.0 > 1e-9 && p.hox > half)
                {
                    // A handle drawn for a longer segment may reach past a point merged in
                    // between. It is cut to half the gap, both parts by one factor to keep its
                    // direction: a gap of 0.1 and hox 0.08 give k = 0.625 and hox 0.05. Gaps of
                    // nearly zero are left alone.
                    const double k = half / p.hox;
                    p.hox *= k;
                    p.hoy *= k;
                }
            }
            if (i > 0)
            {
                const double half = (p.t - out[i - 1].t) * 0.5;
                if (half * 2.0 > 1e-9 && -p.hix > half)
                {
                    const double k = half / -p.hix;
                    p.hix *= k;
                    p.hiy *= k;
                }
            }
        }

    if (out.size () >= 2)
    {
        std::vector<Rendered> walked;
        bool clipped = false;
        for (size_t i = 0; i + 1 < out.size (); ++i)
        {
            auto start = out[i];
            auto end = out[i + 1];
            const double gap = end.t - start.t;
            bool inside = true;
            // Tests the unclamped combination at 49 places, both ends included; a segment that
            // stays in range keeps its handles and gets no samples.
            if (gap >= 1e-9)
                for (int k = 0; k <= 48 && inside; ++k)
                    inside = railOf (combined (start.t + gap * k / 48.0)) == 0;
            if (inside)
            {
                walked.push_back ({start, false});
                continue;
            }
            clipped = true;
            out[i].hox = out[i].hoy = 0.0;
            // start and end are copies, so the next point's incoming handle is cleared in out,
            // where the next turn or the final push reads it.
            out[i + 1].hix = out[i + 1].hiy = 0.0;
            start.hox = start.hoy = 0.0;
            walked.push_back ({start, false});
            double previousT = start.t;
            int previousRail = railOf (combined (start.t));
            for (int k = 1; k <= 48; ++k)
            {
                const double t = start.t + gap * k / 48.0;
                const double v = combined (t);
                const int rail = railOf (v);
                if (rail != previousRail)
                {
                    // Halves the step 24 times to find where the curve meets the rail. The corner
                    // lies exactly on 0 or 1 and is not a sample, so thinning cannot round it off.
                    double lo = previousT, hi = t;
                    for (int b = 0; b < 24; ++b)
                    {
                        const double mid = (lo + hi) * 0.5;
                        (railOf (combined (mid)) == previousRail ? lo : hi) = mid;
                    }
                    // On leaving a rail the corner belongs to the old one, on entering to the new
                    // one.
                    const int crossed = previousRail != 0 ? previousRail : rail;
                    AutomationPoint c;
                    c.t = (lo + hi) * 0.5;
                    c.v = crossed > 0 ? 1.0 : 0.0;
                    walked.push_back ({c, false});
                }
                // Step 48 is the segment's end, which the next turn or the push after the loop
                // adds.
                if (k < 48)
                {
                    AutomationPoint s;
                    s.t = t;
                    s.v = std::clamp (v, 0.0, 1.0);
                    walked.push_back ({s, true});
                }
                previousRail = rail;
                previousT = t;
            }
        }
        walked.push_back ({out.back (), false});
        if (clipped)
            out = thinned (walked, true);
        else
        {
            out.clear ();
            for (const auto& r : walked)
                out.push_back (r.point);
        }
    }

    // Combining two curves point by point and handle by handle only approximates their sum or
    // product between the points, so the result is compared with the real combination at 401
    // times.
    if (merged)
    {
        bool good = true;
        for (int i = 0; i <= 400 && good; ++i)
        {
            const double t = i / 400.0;
            good = std::abs (evaluateUnitCurve (out, t) - std::clamp (combined (t), 0.0, 1.0)) <= 0.004;
        }
        if (! good)
        {
            // The original point times join the even grid so that corners lying between two grid
            // steps are not missed.
            std::vector<double> times;
            for (const auto& b : base)
                times.push_back (std::clamp (b.t, 0.0, 1.0));
            for (const auto& l : layer)
                times.push_back (std::clamp (l.t, 0.0, 1.0));
            for (int k = 0; k <= 512; ++k)
                times.push_back (k / 512.0);
            std::sort (times.begin (), times.end ());
            std::vector<Rendered> dense;
            for (const double t : times)
            {
                if (! dense.empty () && t - dense.back ().point.t < 1e-7)
                    continue;
                AutomationPoint p;
                p.t = t;
                p.v = std::clamp (combined (t), 0.0, 1.0);
                dense.push_back ({p, true});
            }
            // Every point here is sampled, so all inner ones may go where a line fits.
            return thinned (dense, false);
        }
    }
    return out;
}

int ExpressionLayer::velocityAtStart () const noexcept
{
    // An empty curve counts as 0, which leaves ov unchanged in the adding and scaling modes. With
    // ov 100 and a start of -0.5, scaling gives 0.5 * 100 / 127, a velocity of 50.
    const double b = XG.empty () ? 0.0 : evaluatePitchCurve (XG, 0.0);
    const double d = (ov > 0 ? ov : 100) / 127.0;
    return unitToLayerVelocity (cb == 1 ? b + d : cb == 2 ? b : (b + 1.0) * d);
}

namespace
{
// Finds the points of a lane and its edited flag inside the note itself, so writes through both
// change the note. For a lane outside 0..2 it returns null and leaves edited as it was.
std::vector<AutomationPoint>* laneOf (NoteData& note, int lane, bool*& edited) noexcept
{
    switch (lane)
    {
        case 0:
            edited = &note.prEd;
            return &note.PressP;
        case 1:
            edited = &note.slEd;
            return &note.SlideP;
        case 2:
            edited = &note.paEd;
            return &note.PanP;
        default:
            return nullptr;
    }
}
} // namespace

void NoteData::bakeLaneExpressionLfos (int lane)
{
    bool* edited = nullptr;
    auto* points = laneOf (*this, lane, edited);
    if (points == nullptr)
        return;
    bool baked = false;
    for (const auto& lfo : ExprLFO)
    {
        if (lfo.type != lane || lfo.EAP.size () < 2)
            continue;
        // Each LFO reads the lane as the previous one left it, and the copy stays whole while the
        // new list is built.
        std::vector<AutomationPoint> current = *points;
        if (current.empty ())
            current = {AutomationPoint{0.0, defaultLaneValue (lane)}, AutomationPoint{1.0, defaultLaneValue (lane)}};
        std::vector<AutomationPoint> rebuilt;
        for (const auto& p : current)
            if (p.t < lfo.t0 - 1e-5)
                rebuilt.push_back (p);
        // A point just outside the window holds the lane's old value, so the LFO begins as a step
        // and does not bend the lane before it. A start of 0.25 puts it at 0.24999; at the very
        // start of the note there is nothing to hold.
        if (lfo.t0 > 1e-5)
            rebuilt.push_back (AutomationPoint{lfo.t0 - 1e-5, laneValueAt (current, lfo.t0)});
        for (const auto& p : lfo.EAP)
            if (p.t >= lfo.t0 - 1e-9 && p.t <= lfo.t1 + 1e-9)
                rebuilt.push_back (p);
        if (lfo.t1 < 0.99999)
            rebuilt.push_back (AutomationPoint{lfo.t1 + 1e-5, laneValueAt (current, lfo.t1)});
        for (const auto& p : current)
            if (p.t > lfo.t1 + 1e-5)
                rebuilt.push_back (p);
        *points = std::move (rebuilt);
        baked = true;
    }
    if (! baked)
        return;
    // Once one LFO is baked, all of this lane are removed, also those skipped above for having
    // fewer than two points. The flag is set only when points were rewritten.
    ExprLFO.erase (
        std::remove_if (ExprLFO.begin (), ExprLFO.end (), [lane] (const ExpressionLfo& l) { return l.type == lane; }),
        ExprLFO.end ());
    *edited = true;
}

void NoteData::bakeVelocityLayer (const ExpressionLayer& layer)
{
    // Slice borders in note time, 0..1, scaled from positions inside the chop range. Regions are
    // used when the mode is above 0 and there are some; otherwise n cut positions give n - 1
    // slices.
    std::vector<std::pair<double, double>> slices;
    if (hasChop)
    {
        const double rs = Chop.rs, span = Chop.re - Chop.rs;
        if (Chop.mode > 0 && ! Chop.CRG.empty ())
            for (const auto& r : Chop.CRG)
                slices.emplace_back (rs + span * r.s, rs + span * r.e);
        else if (Chop.CSlice.size () >= 2)
            for (size_t i = 0; i + 1 < Chop.CSlice.size (); ++i)
                slices.emplace_back (rs + span * Chop.CSlice[i], rs + span * Chop.CSlice[i + 1]);
    }
    // Without slices one velocity serves the whole note.
    if (slices.empty ())
    {
        vel = layer.velocityAtStart ();
        return;
    }

    // Taken before vel and the chop curve are rewritten, so the old values stay readable, with
    // this layer as the only one.
    NoteData copy = *this;
    copy.ExprLayer = {layer};
    const double rs = Chop.rs, re = Chop.re;
    const double d = (layer.ov > 0 ? layer.ov : 100) / 127.0;
    struct Slice
    {
        double centre;
        int velocity;
    };
    std::vector<Slice> made;
    int top = 1;
    for (const auto& [s0, s1] : slices)
    {
        // The velocity curve is read at the slice's centre within the chop range, the layer at the
        // slice's start. A range too short to divide by uses the middle.
        const double c = re - rs <= 0.001 ? 0.5 : ((s0 + s1) * 0.5 - rs) / (re - rs);
        const double g = Chop.CVP.empty () ? 1.0 : std::clamp (evaluateCurveLinear (Chop.CVP, c), 0.0, 1.0);
        int h;
        if (layer.XG.empty ())
            h = g == 1.0 ? copy.vel : (int) std::clamp (std::nearbyint (copy.vel * g), 1.0, 127.0);
        else
        {
            const double b = std::clamp (evaluatePitchCurve (layer.XG, s0), 0.0, 1.0);
            // The old curve's factor g scales the note's own velocity d; in mode 1 the added b is
            // not scaled, and mode 2 ignores both.
            h = unitToLayerVelocity (layer.cb == 1 ? b + d * g : layer.cb == 2 ? b : (b + 1.0) * d * g);
        }
        made.push_back ({c, h});
        top = std::max (top, h);
    }
    // Parts of the note outside the chop range take their share in the maximum too.
    if (rs > 0.001)
        top = std::max (top, copy.velocityAt (0.0, 1.0));
    if (re < 0.999)
        top = std::max (top, copy.velocityAt (re, 1.0));

    // Regions need not be in time order, but the curve must be. Slices with equal centres keep
    // their order, and the first of them is the one that enters the curve.
    std::stable_sort (made.begin (), made.end (), [] (const Slice& a, const Slice& b) { return a.centre < b.centre; });
    AutomationCurve curve;
    // Values are fractions of the loudest velocity, which becomes vel: slices of 60 and 120 store
    // 0.5 and 1 with vel 120. The first and last values are held out to 0 and 1.
    curve.push_back (AutomationPoint{0.0, made.front ().velocity / (double) top});
    for (const auto& s : made)
        if (s.centre >= curve.back ().t + 1e-6)
            curve.push_back (AutomationPoint{s.centre, s.velocity / (double) top});
    if (std::abs (curve.back ().t - 1.0) > 1e-6)
        curve.push_back (AutomationPoint{1.0, made.back ().velocity / (double) top});
    Chop.CVP = std::move (curve);
    vel = top;
}

bool NoteData::bakeExpressionLayers (int lane)
{
    bool baked = false;
    std::vector<ExpressionLayer> kept;
    const auto layers = ExprLayer;
    for (const auto& layer : layers)
    {
        // A negative lane selects all layers.
        if (lane >= 0 && layer.ln != lane)
        {
            kept.push_back (layer);
            continue;
        }
        if (layer.ln == 3)
        {
            // The velocity is rewritten only for a chopped note with a curve, but the layer leaves
            // the list either way.
            if (hasChop && ! layer.XG.empty ())
                bakeVelocityLayer (layer);
            baked = true;
        }
        else if (layer.XG.size () >= 2)
        {
            const int d = std::clamp (layer.ln, 0, 2);
            // Must come before rendering, which combines the layer with the lane's points and
            // knows nothing of LFOs.
            bakeLaneExpressionLfos (d);
            bool* edited = nullptr;
            auto* points = laneOf (*this, d, edited);
            *points = renderLayerIntoLane (*points, d, std::clamp (layer.cb, 0, 2), layer.XG);
            *edited = true;
            baked = true;
        }
    }
    // Only layers of other lanes remain; a lane layer with fewer than two curve points is dropped
    // without counting as baked.
    ExprLayer = std::move (kept);
    return baked;
}

} // namespace quirkstave
