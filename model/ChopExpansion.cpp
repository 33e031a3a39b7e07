/*
 * Turns a list of notes into one ready to play, cutting each chopped note into a lead part, slices
 * and a tail part. An expansion walks the source in order and writes into the destination's
 * existing elements through one running count, so their storage is reused, and a final step trims
 * what lies past that count. Two budgets, for pieces and for curve points, are shared by the whole
 * run; a note that would pass either is written uncut. Pieces carry an int id, which may be
 * unavailable, and a 64-bit key from which the source id and piece index can be read back.
 */
#include "model/ChopExpansion.h"
#include "model/CurveMath.h"
#include "model/detail/ChopEnvelope.h"
#include "model/detail/CurveTemplates.h"
#include "model/detail/ExpressionSlicing.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using detail::flatPoint;

//==============================================================================
int chopPieceId (int sourceId, int pieceIndex) noexcept
{
    const std::int64_t id = sourceId;
    // For source id 5 the lead is -5900, the tail -5901 and slice 3 is -504. The sums are made in
    // 64 bits so that a large id is caught by the range test below and doesn't overflow.
    std::int64_t value = 0;

    if (pieceIndex == chopLeadPiece)
    {
        value = -1000 * id - 900;
    }
    else if (pieceIndex == chopTailPiece)
    {
        value = -1000 * id - 901;
    }
    else
    {
        const std::int64_t k = pieceIndex - chopSlicePiece (0);

        // Slice 99 equals a lead part's value and slices past it the next ids' slices; a slice
        // value of the tail form -1000*y-901 equals note y's tail part.
        if (k < 0 || k >= 99)
            return chopPieceIdUnavailable;

        value = -100 * id - 1 - k;

        // Slice 0 of note 19 would be -1901, which is also the tail of note 1, so it is refused.
        if ((-value - 901) % 1000 == 0)
            return chopPieceIdUnavailable;
    }

    // Non-negative values would meet ordinary note ids.
    if (value >= 0 || value <= std::numeric_limits<int>::min ())
        return chopPieceIdUnavailable;

    return static_cast<int> (value);
}

// Bit 62 marks a piece, bits 24..55 hold the source id, bits 0..19 the piece index; bits 20..23
// stay clear. Every key is at least 2^62, so none equals a sign-extended int id.
static constexpr std::int64_t pieceKeyFlag = std::int64_t (1) << 62;

std::int64_t chopPieceKey (int sourceId, int pieceIndex) noexcept
{
    // Going through uint32 first stops a negative id from sign-extending over the flag and the
    // bits above 55.
    const auto id = static_cast<std::uint64_t> (static_cast<std::uint32_t> (sourceId));
    const auto index = static_cast<std::uint64_t> (pieceIndex) & 0xFFFFFu;
    return pieceKeyFlag | static_cast<std::int64_t> ((id << 24) | index);
}

bool isChopPieceKey (std::int64_t key) noexcept
{
    return key >= pieceKeyFlag;
}

int chopPieceSourceId (std::int64_t key) noexcept
{
    // The shift leaves the flag at bit 38, where the 32-bit mask drops it. A key of 0 also
    // decodes, to source 0 and the lead piece, so test isChopPieceKey first.
    return static_cast<int> (static_cast<std::uint32_t> ((static_cast<std::uint64_t> (key) >> 24) & 0xFFFFFFFFu));
}

int chopPieceIndex (std::int64_t key) noexcept
{
    return static_cast<int> (static_cast<std::uint64_t> (key) & 0xFFFFFu);
}

//==============================================================================
void ChopScratch::reserveFor (const std::vector<NoteData>& source)
{
    // Maxima rather than sums, because the same two lists serve one cut after another.
    std::size_t pitchPoints = 0, automationPoints = 0;

    for (const auto& note : source)
    {
        if (! note.hasChop)
            continue;

        for (const auto& layer : note.ExprLayer)
            pitchPoints = std::max (pitchPoints, layer.XG.size ());

        for (const auto& lfo : note.ExprLFO)
            automationPoints = std::max (automationPoints, lfo.EAP.size ());
    }

    pitch.reserve (pitchPoints + 2);
    automation.reserve (automationPoints + 2);
}

//==============================================================================
namespace
{
// Back to the defaults, keeping every list's storage; layers and expression LFOs keep their
// elements too, for the slicing to write over.
void resetPiece (NoteData& note) noexcept
{
    // Assigning a new NoteData directly would give up the lists' storage. Instead each list is
    // emptied, which keeps its capacity, parked in fresh, and brought back by the move at the end.
    NoteData fresh;
    const auto keep = [] (auto& from, auto& into)
    {
        from.clear ();
        into.swap (from);
    };

    keep (note.PP, fresh.PP);
    keep (note.PressP, fresh.PressP);
    keep (note.SlideP, fresh.SlideP);
    keep (note.PanP, fresh.PanP);
    keep (note.ExprGS, fresh.ExprGS);
    keep (note.colStops, fresh.colStops);
    keep (note.LFO, fresh.LFO);
    keep (note.Chop.CSP, fresh.Chop.CSP);
    keep (note.Chop.CVP, fresh.Chop.CVP);
    keep (note.Chop.CGP, fresh.Chop.CGP);
    keep (note.Chop.CSlice, fresh.Chop.CSlice);
    keep (note.Chop.CRG, fresh.Chop.CRG);
    // Swapped without clearing, so the point lists inside each element survive too. Old elements
    // are therefore still present afterwards, and emitPiece must erase those it did not write
    // over.
    fresh.ExprLayer.swap (note.ExprLayer);
    fresh.ExprLFO.swap (note.ExprLFO);
    note = std::move (fresh);
}

// Holds the state of one run. Call expand for each note in playing order, then finish once; the
// source must not be the destination, since slots are overwritten while notes are still being
// read.
class Expansion
{
public:
    Expansion (std::vector<NoteData>& destinationToUse, ChopScratch& scratchToUse,
               const ChopBudget& budgetToUse) noexcept
        : destination (destinationToUse), scratch (scratchToUse), budget (budgetToUse)
    {
    }

    void expand (const NoteData& note)
    {
        if (! note.hasChop)
        {
            nextSlot () = note;
            return;
        }

        // The pieces can be counted before they are made, so a note past the piece budget
        // costs nothing; one past the point budget is made, then taken back.
        if (piecesUsed + mostPiecesOf (note.Chop) > budget.maxPieces)
        {
            playWhole (note);
            return;
        }

        // Both values are taken before the first piece, so that a note over the point budget can
        // be undone completely.
        const std::size_t mark = count, pointsBefore = pointsUsed;
        expandChopped (note);

        if (pointsUsed > budget.maxPoints)
        {
            // Rewinding the count is enough: the abandoned slots stay in the destination and are
            // overwritten by later notes or trimmed by finish.
            count = mark;
            pointsUsed = pointsBefore;
            playWhole (note);
            return;
        }

        // Charges the pieces really made, which can be fewer than the estimate tested above
        // because short or out-of-window ranges are skipped.
        piecesUsed += piecesSince (mark);
    }

    ChopExpansionResult finish ()
    {
        // Without this, notes left from an earlier, longer expansion would stay behind the new
        // ones and play.
        destination.erase (destination.begin () + static_cast<std::ptrdiff_t> (count), destination.end ());
        return {count, playedWhole, piecesUsed, pointsUsed};
    }

private:
    std::vector<NoteData>& destination;
    ChopScratch& scratch;
    const ChopBudget& budget;
    std::size_t count = 0, playedWhole = 0, piecesUsed = 0, pointsUsed = 0;
    std::size_t wholeSinceMark = 0;

    // An upper bound: each range plus a lead and a tail. Slices lie between neighbouring
    // boundaries, so four CSlice entries give three ranges and a bound of 5, while each CRG entry
    // is a range by itself. The choice of ranges must stay the same as in expandChopped, or the
    // budget test would count the wrong thing.
    static std::size_t mostPiecesOf (const ChopSettings& chop) noexcept
    {
        const bool rhythm = chop.mode >= 1 && ! chop.CRG.empty ();
        const std::size_t ranges = rhythm ? chop.CRG.size () : (chop.CSlice.size () >= 2 ? chop.CSlice.size () - 1 : 0);
        return ranges + 2;
    }

    void playWhole (const NoteData& note)
    {
        nextSlot () = note;
        ++playedWhole;
    }

    // Whole copies of the note among the slots since mark are not pieces.
    std::size_t piecesSince (std::size_t mark) noexcept
    {
        const auto made = count - mark - wholeSinceMark;
        wholeSinceMark = 0;
        return made;
    }

    void emitWhole (const NoteData& note)
    {
        nextSlot () = note;
        ++wholeSinceMark;
    }

    void expandChopped (const NoteData& note)
    {
        // A note taken back for its points never reaches piecesSince, so its count could otherwise
        // carry over into this one.
        wholeSinceMark = 0;

        const auto& chop = note.Chop;
        // Tested for itself below, since the difference of two finite numbers can still overflow
        // to infinity.
        const double rs = chop.rs, re = chop.re, d = re - rs;

        // A range that cannot be measured plays the note whole.
        if (! std::isfinite (rs) || ! std::isfinite (re) || ! std::isfinite (d))
        {
            emitWhole (note);
            return;
        }

        if (rs > 0.001)
            emitPiece (note, chopLeadPiece, 0.0, rs, note.vel, true);

        const bool rhythm = chop.mode >= 1 && ! chop.CRG.empty ();
        const std::size_t ranges = rhythm ? chop.CRG.size () : (chop.CSlice.size () >= 2 ? chop.CSlice.size () - 1 : 0);

        if (ranges == 0)
        {
            emitWhole (note);
            return;
        }

        for (std::size_t k = 0; k < ranges; ++k)
        {
            // Boundaries are fractions of the chop range, mapped here to fractions of the note.
            // With rs 0.2, re 0.8 and CSlice 0, 0.5, 1, slice 1 runs from 0.5 to 0.8.
            const double e = rhythm ? rs + chop.CRG[k].s * d : rs + chop.CSlice[k] * d;
            const double f = rhythm ? rs + chop.CRG[k].e * d : rs + chop.CSlice[k + 1] * d;

            // Negated so that NaN boundaries skip the range too.
            if (! (f - e >= 0.001))
                continue;

            // The middle of the range, back in chop-range terms: 0.75 for that slice. A range too
            // narrow to divide by, or a reversed one, reads its envelopes at 0.5.
            const double centre = d > 0.001 ? ((e + f) * 0.5 - rs) / d : 0.5;
            // The gap is taken off the end, so the slice still starts on its boundary: a gap of
            // 0.2 shortens 0.5 to 0.8 into 0.5 to 0.74.
            const double length = (1.0 - chop.gapAt (centre)) * (f - e);

            if (! (length >= 0.001))
                continue;

            const double velocityScale =
                chop.CVP.empty () ? 1.0 : std::clamp (detail::chopEnvelopeValue (chop.CVP, centre), 0.0, 1.0);

            // The index is the range's own k, not a count of slices made, so a skipped range does
            // not renumber the ids and keys of those after it.
            emitPiece (note, chopSlicePiece ((int) k), e, e + length, note.velocityAt (e, velocityScale), chop.curve);
        }

        if (re < 0.999)
            emitPiece (note, chopTailPiece, re, 1.0, note.velocityAt (re, 1.0), true);
    }

    // The reference is good only until the next call, as growing the destination can move its
    // elements.
    NoteData& nextSlot ()
    {
        if (count < destination.size ())
            return destination[count++];

        ++count;
        return destination.emplace_back ();
    }

    // A piece covering source positions [e, f].
    void emitPiece (const NoteData& note, int pieceIndex, double e, double f, int velocity, bool followCurve)
    {
        // A note placed from a clip may start after its curves' origin (curveOriginBeat) and
        // stop before its end (cutEndBeat): pieces keep the curves' timing and that window.
        const double origin = note.curveOrigin ();
        const double windowStart = origin < note.start ? note.start : -1e300;
        const double windowEnd = note.cutEndBeat > 0.0 ? note.cutEndBeat : 1e300;
        const double pieceStart = origin + e * note.len;
        const double pieceLength = (f - e) * note.len;
        const double pieceEnd = pieceStart + pieceLength;

        // Tested before a slot is taken, so a piece wholly outside the window leaves nothing
        // behind.
        if (pieceEnd <= windowStart + 1e-9 || pieceStart >= windowEnd - 1e-9)
            return;

        NoteData& piece = nextSlot ();
        resetPiece (piece);
        piece.nn = note.nn;
        piece.mp = note.mp;
        piece.len = pieceLength;
        piece.vel = velocity;
        piece.ghosted = note.ghosted;
        piece.solo = note.solo;
        piece.och = note.och;
        piece.relVel = note.relVel;
        piece.id = chopPieceId (note.id, pieceIndex);
        piece.pieceKey = chopPieceKey (note.id, pieceIndex);

        // With curves from beat 2, a note start of 3 and a length of 4, the piece [0, 0.5] covers
        // beats 2 to 4. It starts at 3 but keeps len 2 and origin 2, so its curves are not
        // squeezed, and its end at 4 has to be given separately.
        if (pieceStart < windowStart)
        {
            piece.start = windowStart;
            piece.curveOriginBeat = pieceStart;
            piece.cutEndBeat = pieceEnd;
        }
        else
        {
            piece.start = pieceStart;
        }

        // Comes after the branch above because an earlier window end must replace the piece's own
        // end.
        if (windowEnd < pieceEnd)
            piece.cutEndBeat = windowEnd;

        // Pitch is sampled afresh if the note has either points or LFOs; the piece's own LFO list
        // stays empty, as the reset left it.
        if (! note.PP.empty () || ! note.LFO.empty ())
        {
            if (followCurve)
                writeCurveFollowingPitch (note, e, f, piece.PP);
            else
                writeRamp (note, e, f, piece.PP);
        }

        if (! note.PressP.empty ())
            sliceCurveLinearInto (note.PressP, e, f, piece.PressP);

        if (! note.SlideP.empty ())
            sliceCurveLinearInto (note.SlideP, e, f, piece.SlideP);

        if (! note.PanP.empty ())
            sliceCurveLinearInto (note.PanP, e, f, piece.PanP);

        piece.prEd = note.prEd;
        piece.slEd = note.slEd;
        piece.paEd = note.paEd;

        const auto written = detail::writeSlicedExpression (note, e, f, piece, 0, 0, scratch.pitch, scratch.automation);
        // Drops elements left from the slot's earlier use. This must precede pointsOf, which would
        // otherwise charge their points to the budget.
        piece.ExprLayer.erase (piece.ExprLayer.begin () + static_cast<std::ptrdiff_t> (written.layers),
                               piece.ExprLayer.end ());
        piece.ExprLFO.erase (piece.ExprLFO.begin () + static_cast<std::ptrdiff_t> (written.lfos), piece.ExprLFO.end ());
        pointsUsed += pointsOf (piece);
    }

    static std::size_t pointsOf (const NoteData& piece) noexcept
    {
        std::size_t n = piece.PP.size () + piece.PressP.size () + piece.SlideP.size () + piece.PanP.size ();
        for (const auto& layer : piece.ExprLayer)
            n += layer.XS.size () + layer.XD.size () + layer.XV.size () + layer.XG.size ();
        for (const auto& lfo : piece.ExprLFO)
            n += lfo.EAP.size ();
        return n;
    }

    // Keeps only the pitch at the two ends; whatever the curve does between them is lost, which is
    // what slices get when chop.curve is off.
    static void writeRamp (const NoteData& note, double e, double f, PitchCurve& out)
    {
        out.push_back (flatPoint<PitchPoint> (0.0, note.pitchOffsetAt (e)));
        out.push_back (flatPoint<PitchPoint> (1.0, note.pitchOffsetAt (f)));
    }

    // LFOs are baked in: pitchOffsetAt reads a covering LFO's rendered points.
    static void writeCurveFollowingPitch (const NoteData& note, double e, double f, PitchCurve& out)
    {
        if (isCurveStraightBetween (note.PP, note.LFO, e, f, 0.005))
        {
            writeRamp (note, e, f, out);
            return;
        }

        // Clamped before the cast: a huge or NaN span has no int value.
        const double segments = std::trunc ((f - e) * 128.0);
        // Between 8 and 256 segments: a quarter of the note gives 32, while a hundredth gives 1
        // and is raised to 8. NaN fails the comparison and also gets 8. The loop then writes n + 1
        // points, so both ends are included.
        const int n = segments > 8.0 ? static_cast<int> (std::min (segments, 256.0)) : 8;

        for (int j = 0; j <= n; ++j)
        {
            const double x = static_cast<double> (j) / n;
            out.push_back (flatPoint<PitchPoint> (x, note.pitchOffsetAt (e + x * (f - e))));
        }
    }
};
} // namespace

//==============================================================================
ChopExpansionResult expandChoppedNotesInto (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                                            ChopScratch& scratch, const ChopBudget& budget)
{
    if (&source == &destination)
    {
        // Writing slots in place would overwrite notes not yet read. The copy has another address,
        // so the inner call does not come back here.
        const std::vector<NoteData> copy = source;
        return expandChoppedNotesInto (copy, destination, scratch, budget);
    }

    // Only a starting size; nextSlot grows the list further if the pieces need it.
    destination.reserve (source.size () * 2);
    Expansion expansion (destination, scratch, budget);

    for (const auto& note : source)
        expansion.expand (note);

    return expansion.finish ();
}

ChopExpansionResult expandChoppedNotesInto (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                                            const ChopBudget& budget)
{
    // Created, and grown, on the calling thread at its first use: never the audio thread's form.
    thread_local ChopScratch scratch;
    return expandChoppedNotesInto (source, destination, scratch, budget);
}

ChopExpansionResult expandChoppedNotesInto (const NoteList& source, std::vector<NoteData>& destination,
                                            const ChopBudget& budget)
{
    thread_local ChopScratch scratch;
    destination.reserve (source.pieces ().size () * 2);
    Expansion expansion (destination, scratch, budget);

    for (const auto& piece : source.pieces ())
        expansion.expand (*piece);

    return expansion.finish ();
}

std::vector<NoteData> expandChoppedNotes (const std::vector<NoteData>& source)
{
    std::vector<NoteData> out;
    ChopScratch scratch;
    expandChoppedNotesInto (source, out, scratch);
    return out;
}

void reserveChopExpansion (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                           ChopScratch& scratch)
{
    scratch.reserveFor (source);
    // Runs with the default budget, so a later run with a larger one may cut more notes and need
    // more room. The destination must keep its elements afterwards, since the curve storage gained
    // here lives inside them.
    expandChoppedNotesInto (source, destination, scratch);
}

} // namespace quirkstave
