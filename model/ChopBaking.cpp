/*
 * Replaces a chopped note with separate notes: one for each slice long enough to keep, plus the
 * parts of the note before and after the chopped range. Positions are fractions of the source
 * note, and each piece gets pitch and expression curves rescaled to its own 0 to 1. Baking works
 * on a copy of the note without holding the lock, then takes the mutex to swap the pieces in.
 * pieceOfNote cuts a single piece with the same PieceMaker.
 */
#include "model/CurveMath.h"
#include "model/NotePieces.h"
#include "model/NoteSequence.h"
#include "model/detail/ChopEnvelope.h"
#include "model/detail/NoteLanes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quirkstave
{

namespace
{
// Lanes are 0 for pressure, 1 for slide and 2 for pan. A layer or LFO whose curve is empty does
// not count as modulation.
bool hasLaneModulation (const NoteData& note, int lane) noexcept
{
    for (const auto& layer : note.ExprLayer)
        if (layer.ln == lane && ! layer.XG.empty ())
            return true;

    for (const auto& lfo : note.ExprLFO)
        if (lfo.type == lane && ! lfo.EAP.empty ())
            return true;

    return false;
}

// An LFO covering x replaces the lane's points, and the first such LFO wins. The expression layers
// are then applied on top of that base. With neither LFO nor points, the base is 1.0 for pressure
// and 0.5 for the other lanes.
double expressionValueAt (const NoteData& note, int lane, double x) noexcept
{
    double base = lane == 0 ? 1.0 : 0.5;
    bool fromLfo = false;

    for (const auto& lfo : note.ExprLFO)
        if (lfo.type == lane && ! lfo.EAP.empty () && lfo.t0 <= x && x <= lfo.t1)
        {
            base = evaluateUnitCurve (lfo.EAP, x);
            fromLfo = true;
            break;
        }

    const auto& points = detail::lanePoints (note, lane);

    if (! fromLfo && ! points.empty ())
        base = evaluateUnitCurve (points, x);

    return note.applyExpressionLayers (lane, x, base);
}

double laneModulationRate (const NoteData& note, int lane) noexcept
{
    double rate = 0.0;

    for (const auto& layer : note.ExprLayer)
        if (layer.ln == lane && ! layer.XG.empty ())
            rate = std::max (rate, layer.sp == 1 ? layer.cy * std::max (0.0, layer.u1 - layer.u0) : layer.cy);

    for (const auto& lfo : note.ExprLFO)
        if (lfo.type == lane && ! lfo.EAP.empty ())
            rate = std::max (rate, lfo.cy / std::max (lfo.t1 - lfo.t0, 1e-6));

    return rate;
}

AutomationCurve resampleExpressionLane (const NoteData& note, int lane, double a, double b)
{
    const double span = std::max (b - a, 1e-6);
    const auto& points = detail::lanePoints (note, lane);
    const bool modulated = hasLaneModulation (note, lane);

    if (points.empty () && ! modulated)
        return {};

    AutomationCurve result;
    const bool anyHandle = std::any_of (points.begin (), points.end (), [] (const auto& p) { return hasHandles (p); });

    // Straight segments need no sampling: the points inside the range are carried over exactly,
    // with a new one at each cut. The lane has points here, because an empty lane without
    // modulation has already returned.
    if (! modulated && ! anyHandle)
    {
        result.push_back ({0.0, evaluateUnitCurve (points, a)});

        for (const auto& p : points)
            if (a + 0.001 < p.t && p.t < b - 0.001)
                result.push_back ({(p.t - a) / span, p.v});

        result.push_back ({1.0, evaluateUnitCurve (points, b)});
        return result;
    }

    const double rate = laneModulationRate (note, lane);
    // Takes 96 steps per whole note or 10 per modulation cycle, whichever is more, plus 8. A span
    // of 0.25 at rate 8 gives max (24, 20) + 8 = 32 steps.
    const double wanted = std::max (std::trunc (96.0 * span), std::ceil (10.0 * rate * span)) + 8.0;
    const int count = (int) std::clamp (wanted, 12.0, 160.0);
    result.reserve ((std::size_t) count + 1);

    for (int i = 0; i <= count; ++i)
    {
        const double u = (double) i / count;
        result.push_back ({u, expressionValueAt (note, lane, a + u * span)});
    }

    return result;
}

// Returns the number of steps, so callers store one point more. A span of 0.25 has a base of 32;
// an LFO at 16 cycles per note raises that to 16 * 16 * 0.25 = 64.
int chopSampleCount (const NoteData& note, double span) noexcept
{
    const int base = std::max (8, (int) std::trunc (128.0 * span));
    double rate = 0.0;

    for (const auto& lfo : note.LFO)
        if (! lfo.GP.empty ())
            rate = std::max (rate, lfo.cy / std::max (lfo.t1 - lfo.t0, 1e-6));

    // Clamped before it becomes an int: a fast LFO over a tiny span asks for more than an int holds.
    if (rate > 0.0)
        return (int) std::clamp (std::max ((double) base, std::ceil (16.0 * rate * span)), 8.0, 1024.0);

    return std::min (base, 256);
}

// Holds references only, so the source note and the carried layers must outlive it.
struct PieceMaker
{
    const NoteData& source;
    const std::vector<ExpressionLayer>& carried;

    // Cuts the range from a to c, which must be in ascending order. For a note at beat 8 with
    // length 2, 0.25 to 0.5 gives a piece at 8.5 with length 0.5.
    NoteData make (double a, double c, int velocity, bool followCurve) const
    {
        NoteData piece;
        piece.nn = source.nn;
        piece.mp = source.mp;
        piece.start = source.start + a * source.len;
        piece.len = (c - a) * source.len;
        piece.vel = velocity;
        piece.copyDisplayFrom (source);

        if (! source.PP.empty () || ! source.LFO.empty ())
        {
            // Two points are enough when the pitch is nearly straight over the piece. Without
            // followCurve, even a bent pitch becomes a straight glide between the values at the
            // two ends.
            if (! followCurve || isCurveStraightBetween (source.PP, source.LFO, a, c, 0.005))
            {
                piece.PP = {{0.0, source.pitchOffsetAt (a)}, {1.0, source.pitchOffsetAt (c)}};
            }
            else
            {
                const int n = chopSampleCount (source, c - a);
                piece.PP.reserve ((std::size_t) n + 1);

                for (int i = 0; i <= n; ++i)
                {
                    const double u = (double) i / n;
                    piece.PP.push_back ({u, source.pitchOffsetAt (a + u * (c - a))});
                }
            }
        }

        resampleExpressionLanes (piece, a, c);
        copyLayersForSlice (piece);
        return piece;
    }

    /** One slice over [a, b] of the note, shortened by its gap: none when the slice or what the
        gap leaves of it is shorter than 0.001 of the note. Its velocity follows the velocity
        envelope at the slice's middle. */
    std::optional<NoteData> makeChopSliceNote (double a, double b, double gap) const
    {
        const auto& chop = source.Chop;
        // The gap comes off the end, so the slice's start stays in place: 0.2 to 0.4 with a gap of
        // 0.25 becomes 0.2 to 0.35.
        const double length = (1.0 - gap) * (b - a);

        if (b - a < 0.001 || length < 0.001)
            return std::nullopt;

        const double velocityScale =
            chop.CVP.empty () ? 1.0 : std::clamp (detail::chopEnvelopeValue (chop.CVP, (a + b) / 2.0), 0.0, 1.0);
        return make (a, a + length, source.velocityAt (a, velocityScale), chop.curve);
    }

    void copyLayersForSlice (NoteData& piece) const
    {
        for (const auto& layer : carried)
        {
            auto copy = layer;

            if (copy.sp == 1 || copy.ds == 2 || copy.ss == 2)
                copy.lk = true;

            piece.ExprLayer.push_back (std::move (copy));
        }
    }

    void resampleExpressionLanes (NoteData& piece, double a, double b) const
    {
        AutomationCurve* lanes[] = {&piece.PressP, &piece.SlideP, &piece.PanP};
        bool* edited[] = {&piece.prEd, &piece.slEd, &piece.paEd};
        const bool sourceEdited[] = {source.prEd, source.slEd, source.paEd};

        for (int lane = 0; lane < 3; ++lane)
        {
            const bool modulated = hasLaneModulation (source, lane);

            // A lane with neither points nor modulation is left as it is. Modulation is baked into
            // the points here, which is why it also marks the lane as edited below.
            if (! detail::lanePoints (source, lane).empty () || modulated)
                *lanes[lane] = resampleExpressionLane (source, lane, a, b);

            *edited[lane] = sourceEdited[lane] || modulated;
        }

        piece.relVel = source.relVel;
    }
};
} // namespace

std::set<int> NoteSequence::bakeChopIntoNotes (int id)
{
    NoteData note;

    // An empty set means that nothing was changed; the other early returns keep to this too.
    if (! getNote (id, note) || ! note.hasChop)
        return {};

    const ChopSettings chop = note.Chop;
    std::vector<ExpressionLayer> carried;

    if (chop.xw)
    {
        auto& layers = note.ExprLayer;

        for (auto it = layers.begin (); it != layers.end ();)
        {
            if (it->sp == 0 && it->ln >= 0 && it->ln <= 2 && it->XG.size () >= 2)
            {
                // Moved out of the copied note so that resampling no longer sees the layer. Left
                // in, it would be baked into the points and then applied again by the copy each
                // piece receives.
                carried.push_back (std::move (*it));
                it = layers.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Slice positions are fractions of the chopped range, not of the note. With rs 0.2 and re 0.8,
    // a slice from 0.5 to 1 covers 0.5 to 0.8 of the note.
    const double rs = chop.rs, re = chop.re, J = re - rs;
    std::vector<std::pair<double, double>> slices;

    // Regions carry their own start and end, so they need not touch. Otherwise neighbouring
    // boundaries form the slices, and five boundaries make four.
    if (chop.mode >= 1 && ! chop.CRG.empty ())
    {
        for (const auto& r : chop.CRG)
            slices.emplace_back (r.s, r.e);
    }
    else
    {
        if (chop.CSlice.size () < 2)
            return {};

        for (std::size_t i = 0; i + 1 < chop.CSlice.size (); ++i)
            slices.emplace_back (chop.CSlice[i], chop.CSlice[i + 1]);
    }

    const PieceMaker maker{note, carried};
    std::vector<NoteData> pieces;

    if (rs > 0.001)
        pieces.push_back (maker.make (0.0, rs, note.vel, true));

    for (const auto& [s0, s1] : slices)
    {
        // A gap curve needs at least two points to be used; it is then read at the slice's middle,
        // as a fraction of the chopped range.
        const double gap = chop.CGP.size () < 2 ? chop.gap : chop.gapAt ((s0 + s1) / 2.0);
        if (auto slice = maker.makeChopSliceNote (rs + s0 * J, rs + s1 * J, gap))
            pieces.push_back (std::move (*slice));
    }

    if (re < 0.999)
        pieces.push_back (maker.make (re, 1.0, note.velocityAt (re, 1.0), true));

    std::set<int> ids;
    const std::lock_guard<CheckedMutex> lock (mutex);
    // Looked up again because the note may have gone while the pieces were being made without the
    // lock. The pieces are then discarded.
    const int index = indexOfNote (id);

    if (index < 0)
        return {};

    notes.erase (notes.begin () + index);

    for (auto& piece : pieces)
    {
        // Ids are drawn under the mutex, so no other holder of it can be given the same one.
        piece.id = nextNoteId++;
        fillDefaultCurves (piece);
        ids.insert (piece.id);
        notes.emplace_back (std::move (piece));
    }

    // Published once, with the mutex still held, after the old note is out and all its pieces are
    // in.
    publishLocked ();
    return ids;
}

// The ends may come in either order and are clamped to the note. With no layers carried over,
// their effect goes into the sampled curves instead. The piece is not added to a sequence and gets
// no new id here.
NoteData pieceOfNote (const NoteData& note, double a, double b)
{
    const double from = std::clamp (std::min (a, b), 0.0, 1.0), to = std::clamp (std::max (a, b), 0.0, 1.0);
    const std::vector<ExpressionLayer> none;
    return PieceMaker{note, none}.make (from, to, note.velocityAt (from, 1.0), true);
}

} // namespace quirkstave
