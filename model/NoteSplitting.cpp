/*
 * Divides one note at a beat into two notes that together cover the same span. splitNote copies
 * the note into both pieces, then passes the untouched original or the copies, with one shared
 * Cut, to helpers for curves, chop, LFOs and layers. Content times are fractions of the note, so
 * the helpers rescale what a piece keeps to its own 0..1. Anchor indices are looked up last, once
 * both pieces have their final points, and the pieces then replace the original under the lock.
 */
#include "model/CurveMath.h"
#include "model/ExpressionCurves.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The cut as a fraction of the note, with the factors that stretch each side back to 0..1; d must
// lie strictly between 0 and 1. With d = 0.25 the factors are 4 and 1.333: a point at 0.1 lands at
// 0.4 on the left, one at 0.7 at (0.7 - 0.25) * 1.333 = 0.6 on the right.
struct Cut
{
    double d, invD, invOneMinusD;
};

double& valueOf (PitchPoint& p) noexcept
{
    return p.p;
}
double& valueOf (AutomationPoint& p) noexcept
{
    return p.v;
}

int splitAt (std::vector<PitchPoint>& points, double t)
{
    return splitPitchCurveAt (points, t);
}
int splitAt (std::vector<AutomationPoint>& points, double t)
{
    return splitAutomationCurveAt (points, t);
}

/** One curve of a note divided at the cut: the left part ends and the right part starts with the
    point at the cut, each handle kept on its own side; points within 0.001 of the cut go. */
template <typename Curve, typename Evaluate>
void splitCurve (const Curve& whole, const Cut& cut, Curve& left, Curve& right, Evaluate evaluate)
{
    // whole must not be the same object as left or right, since both are emptied before it is
    // read.
    left.clear ();
    right.clear ();
    if (whole.empty ())
        return;

    Curve work (whole);
    const double value = evaluate (whole, cut.d);
    int index = splitAt (work, cut.d);

    typename Curve::value_type point{};
    if (index >= 0)
    {
        point = work[(size_t) index];
    }
    else
    {
        point.t = cut.d;
        valueOf (point) = value;
    }

    // work may also hold the cut point itself; the 0.001 margin keeps it out of both loops, so it
    // enters each side just once, last on the left and first on the right. Only handle times are
    // scaled, as values do not stretch with the piece.
    for (const auto& p : work)
        if (p.t < cut.d - 0.001)
        {
            auto q = p;
            q.t *= cut.invD;
            q.hix *= cut.invD;
            q.hox *= cut.invD;
            left.push_back (q);
        }

    auto end = point;
    end.t = 1.0;
    end.hix *= cut.invD;
    end.hox = end.hoy = 0.0;
    left.push_back (end);

    auto start = point;
    start.t = 0.0;
    start.hix = start.hiy = 0.0;
    start.hox *= cut.invOneMinusD;
    right.push_back (start);

    for (const auto& p : work)
        if (p.t > cut.d + 0.001)
        {
            auto q = p;
            q.t = (p.t - cut.d) * cut.invOneMinusD;
            q.hix *= cut.invOneMinusD;
            q.hox *= cut.invOneMinusD;
            right.push_back (q);
        }
}

void clearMarker (PitchCurve& curve)
{
    // The cut point is a real point on both sides, never an end marker.
    if (! curve.empty ())
    {
        curve.back ().org = false;
    }
}

// Handles are scaled but not shifted, being offsets from their point. rendered has to be the curve
// inside lfo itself, or its points would not follow the span.
template <typename Lfo, typename Rendered>
void moveSpan (Lfo& lfo, Rendered& rendered, double shift, double scale)
{
    lfo.t0 = (lfo.t0 - shift) * scale;
    lfo.t1 = (lfo.t1 - shift) * scale;
    for (auto& p : rendered)
    {
        p.t = (p.t - shift) * scale;
        p.hix *= scale;
        p.hox *= scale;
    }
}

/** Both pieces' LFOs of one kind: wholly left, wholly right, or divided. */
template <typename Lfo, typename RenderedOf>
void splitLfos (const std::vector<Lfo>& whole, const Cut& cut, std::vector<Lfo>& left, std::vector<Lfo>& right,
                RenderedOf rendered)
{
    left.clear ();
    right.clear ();

    for (const auto& lfo : whole)
    {
        if (lfo.t1 <= cut.d + 0.001)
        {
            auto l = lfo;
            moveSpan (l, rendered (l), 0.0, cut.invD);
            left.push_back (l);
        }
        else if (lfo.t0 >= cut.d - 0.001)
        {
            auto r = lfo;
            moveSpan (r, rendered (r), cut.d, cut.invOneMinusD);
            right.push_back (r);
        }
        else if (lfo.t1 - lfo.t0 > 1e-6)
        {
            auto parts = lfo.splitAt (cut.d, cut.invD, cut.invOneMinusD);
            left.push_back (std::move (parts.first));
            right.push_back (std::move (parts.second));
        }
    }
}

void splitLayers (NoteData& left, NoteData& right, const Cut& cut)
{
    // Both pieces get the same interpolated boundary: a range 2..6 cut at 0.25 becomes 2..3 on the
    // left and 3..6 on the right.
    auto share = [&] (double& leftSecond, double& rightFirst, double first, double second)
    { leftSecond = rightFirst = first + (second - first) * cut.d; };

    for (size_t i = 0; i < left.ExprLayer.size (); ++i)
    {
        auto& l = left.ExprLayer[i];
        auto& r = right.ExprLayer[i];
        const auto whole = l;

        if (whole.XG.size () >= 2)
        {
            l.XG = cropPitchCurve (whole.XG, 0.0, cut.d);
            r.XG = cropPitchCurve (whole.XG, cut.d, 1.0);
        }

        share (l.u1, r.u0, whole.u0, whole.u1);
        // h0 below -1e8 marks a pair that is not set, which both pieces then keep as it is.
        if (whole.h0 >= -1e8)
            share (l.h1, r.h0, whole.h0, whole.h1);
        share (l.p1, r.p0, whole.p0, whole.p1);
    }

    // The right piece starts where the velocity layer stood at the cut.
    const ExpressionLayer* velocity = nullptr;
    for (const auto& layer : right.ExprLayer)
        if (layer.ln == 3 && ! layer.XG.empty ())
        {
            velocity = &layer;
            break;
        }

    if (velocity == nullptr)
        return;

    // Position 0 of the right piece is the cut. cb selects how the value meets the base: 1 adds, 2
    // replaces, anything else multiplies by value + 1. With ov 100 and a value of -0.5,
    // multiplying gives 0.5 * 100 / 127, hence velocity 50.
    const double value = evaluatePitchCurve (velocity->XG, 0.0);
    const double base = (velocity->ov < 1 ? 100 : velocity->ov) / 127.0;
    const double combined = velocity->cb == 1 ? value + base : velocity->cb == 2 ? value : (value + 1.0) * base;
    const int v = std::clamp ((int) std::lround (std::clamp (combined, 0.0, 1.0) * 127.0), 1, 127);
    right.vel = v;

    for (auto& layer : right.ExprLayer)
        if (layer.ln == 3 && ! layer.XG.empty ())
            layer.boundVelocity = v;
}

void splitChop (NoteData& left, NoteData& right, const Cut& cut)
{
    if (! left.hasChop)
        return;

    const auto& chop = left.Chop;
    if (chop.re <= cut.d + 0.001)
    {
        left.Chop.rs = chop.rs * cut.invD;
        left.Chop.re = chop.re * cut.invD;
        right.hasChop = false;
    }
    else if (chop.rs >= cut.d - 0.001)
    {
        right.Chop.rs = (chop.rs - cut.d) * cut.invOneMinusD;
        right.Chop.re = (chop.re - cut.d) * cut.invOneMinusD;
        left.hasChop = false;
    }
    else
    {
        // A range across the cut is not divided: the left piece keeps it up to its own end and the
        // right piece has none.
        left.Chop.rs = chop.rs * cut.invD;
        left.Chop.re = 1.0;
        right.hasChop = false;
    }
}

} // namespace

// Anchors each end to the first lane point within 0.001 of it. The anchors count only as a pair: a
// missing lane, an end without a point or both ends on one point leaves both at -1.
void NoteData::reanchorExpressionLfos () noexcept
{
    for (auto& lfo : ExprLFO)
    {
        const auto* lane = expressionCurve (*this, lfo.type);
        lfo.ai0 = lfo.ai1 = -1;
        if (lane == nullptr)
            continue;

        for (int i = 0; i < (int) lane->size (); ++i)
        {
            const double t = (*lane)[(size_t) i].t;
            if (lfo.ai0 < 0 && std::abs (t - lfo.t0) <= 0.001)
                lfo.ai0 = i;
            if (lfo.ai1 < 0 && std::abs (t - lfo.t1) <= 0.001)
                lfo.ai1 = i;
        }

        if (lfo.ai0 < 0 || lfo.ai0 >= lfo.ai1)
            lfo.ai0 = lfo.ai1 = -1;
    }
}

std::pair<int, int> NoteSequence::splitNote (int id, double beat)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0)
        return {-1, -1};

    const NoteData whole = notes[(size_t) index].get ();
    const double s = whole.start, length = whole.len;
    // The negated form refuses a NaN beat as well. Passing it keeps d away from 0 and 1, so the
    // divisions below stay finite.
    if (! (beat > s + 0.01 && beat < s + length - 0.01))
        return {-1, -1};

    const double d = (beat - s) / length;
    const Cut cut{d, 1.0 / d, 1.0 / (1.0 - d)};

    NoteData left (whole), right (whole);
    left.len = beat - s;
    right.start = beat;
    right.len = s + length - beat;
    left.id = nextNoteId++;
    right.id = nextNoteId++;
    left.sgrp = right.sgrp = 0;

    splitCurve (whole.PP, cut, left.PP, right.PP,
                [] (const PitchCurve& c, double t) { return evaluatePitchCurve (c, t); });
    clearMarker (left.PP);
    for (auto lane : {&NoteData::PressP, &NoteData::SlideP, &NoteData::PanP})
        splitCurve (whole.*lane, cut, left.*lane, right.*lane,
                    [] (const AutomationCurve& c, double t) { return evaluateUnitCurve (c, t); });

    splitChop (left, right, cut);
    splitLfos (whole.LFO, cut, left.LFO, right.LFO, [] (PitchLfo& lfo) -> PitchCurve& { return lfo.GP; });
    splitLfos (whole.ExprLFO, cut, left.ExprLFO, right.ExprLFO,
               [] (ExpressionLfo& lfo) -> AutomationCurve& { return lfo.EAP; });
    splitLayers (left, right, cut);

    // cutEndBeat is an absolute beat, so it goes unscaled to the piece it falls in; exactly at the
    // cut, neither piece keeps it.
    if (! (whole.cutEndBeat > 0.0 && whole.cutEndBeat < beat))
        left.cutEndBeat = -1.0;
    if (! (whole.cutEndBeat > 0.0 && whole.cutEndBeat > beat))
        right.cutEndBeat = -1.0;
    if (whole.hasCurveOrigin ())
        right.curveOriginBeat = whole.curveOriginBeat + (beat - s);

    for (auto* piece : {&left, &right})
    {
        piece->resolveAnchorIndices ();
        piece->reanchorExpressionLfos ();
    }

    const std::pair<int, int> ids{left.id, right.id};
    notes.erase (notes.begin () + index);
    notes.emplace_back (std::move (left));
    notes.emplace_back (std::move (right));
    publishLocked ();
    return ids;
}

} // namespace quirkstave
