/*
 * Carries a pitch LFO edit from opening to its end. Opening copies the note's points, each preview
 * overwrites the live ones, and apply, bake, remove and cancel first put the copy back. Where an
 * undo step is taken, the snapshot comes after that restore and before any lasting change, which
 * keeps preview points out of the undo history. Cutting a template to a note's runs is shared work
 * in buildLfosForNote, used for the other notes and for the repeat. The last applied LFO survives
 * the closing of the edit, so repeatLastLfo can lay it again.
 */
#include "tools/expression/PitchLfoSession.h"

#include "model/CurveMath.h"
#include "model/LfoRendering.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// A span of no length or an LFO without cycles keeps the old rate, and a shape of fewer than two
// points keeps the old shape. Example: 8 cycles over 0.25..0.75 of a 4-beat note span 2 beats, so
// the rate becomes 4.
void LastLfoMemory::rememberLastLfo (const PitchLfo& lfo, double noteLengthBeats)
{
    const double span = (lfo.t1 - lfo.t0) * noteLengthBeats;
    if (span > 1e-6 && lfo.cy > 0.0)
        rate = std::clamp (lfo.cy / span, 0.05, 64.0);
    if (lfo.SP.size () > 1)
        shape = lfo.SP;
    perp = lfo.perp;
    valid = true;
}

LastLfoMemory& LastLfoMemory::process ()
{
    static LastLfoMemory memory;
    return memory;
}

// The reference points into the caller's map or to a static empty list. In the first case it lives
// only as long as the map's entry, so a temporary map must not be passed and the result kept.
const std::vector<std::pair<int, int>>& spansOf (const LfoNoteSpans& spans, int noteId)
{
    static const std::vector<std::pair<int, int>> wholeCurve;
    const auto found = spans.find (noteId);
    return found != spans.end () ? found->second : wholeCurve;
}

// Example: 1.5 beats at 3 cycles per beat make 4.5 cycles; mode 2 rounds that to 5, other modes
// keep 4.5. In mode 2 there is no upper limit.
double lfoCyclesForSpan (double spanBeats, double rate, int speedAnchor) noexcept
{
    const double c = spanBeats * rate;
    return speedAnchor == 2 ? std::max (1.0, std::round (c)) : std::clamp (c, 0.1, 1000.0);
}

namespace
{
bool overlapsAny (const std::vector<PitchLfo>& list, const PitchLfo& lfo) noexcept
{
    return std::any_of (list.begin (), list.end (),
                        [&lfo] (const PitchLfo& l) { return l.t0 < lfo.t1 && l.t1 > lfo.t0; });
}

PitchCurve renderOver (const PitchLfo& lfo, const PitchCurve& base)
{
    return renderPitchLfo (lfo, [&base] (double t) { return evaluatePitchCurve (base, t); });
}
} // namespace

// Each run is tested against the LFOs the note already has, not against the other runs. Pairs with
// an index outside the note's points are skipped, and a note of fewer than two points gets
// nothing.
std::vector<PitchLfo> buildLfosForNote (const NoteData& note, const PitchLfo& templateLfo, double rate,
                                        const std::vector<std::pair<int, int>>& runs)
{
    std::vector<PitchLfo> out;
    const int n = (int) note.PP.size ();
    if (n <= 1)
        return out;
    auto pairs = runs;
    if (pairs.empty ())
        pairs.emplace_back (0, n - 1);
    for (const auto& [a, b] : pairs)
    {
        if (a < 0 || b < 0 || a >= n || b >= n)
            continue;
        PitchLfo lfo = templateLfo;
        lfo.t0 = note.PP[(size_t) a].t;
        lfo.t1 = note.PP[(size_t) b].t;
        lfo.p0 = note.PP[(size_t) a].p;
        lfo.p1 = note.PP[(size_t) b].p;
        lfo.ai0 = a;
        lfo.ai1 = b;
        // The cycles must be settled before the rendering below, which is made from this same LFO.
        if (rate > 0.0)
            lfo.cy = lfoCyclesForSpan ((lfo.t1 - lfo.t0) * note.len, rate, lfo.sa);
        lfo.GP = renderOver (lfo, note.PP);
        if (! overlapsAny (note.LFO, lfo))
            out.push_back (std::move (lfo));
    }
    return out;
}

// The cancel comes before the checks, so a refused call also ends an edit that was open.
bool PitchLfoSession::open (int id, int start, int end, const std::vector<int>& otherNotes,
                            const std::vector<std::pair<int, int>>& runs, int lfoIndex)
{
    if (isOpen ())
        cancel ();
    NoteData note;
    // A run must go forwards: a start at or after its end would lay an empty span.
    if (! sequence.getNote (id, note) || start < 0 || end >= (int) note.PP.size () || start >= end)
        return false;

    noteId = id;
    startIndex = start;
    endIndex = end;
    originalPoints = note.PP;
    noteLength = note.len;
    editIndex = -1;
    reused = false;
    previewPoints.clear ();
    heldLfo = {};
    spanStartTime = note.PP[(size_t) start].t;
    spanEndTime = note.PP[(size_t) end].t;
    spanStartValue = note.PP[(size_t) start].p;
    spanEndValue = note.PP[(size_t) end].p;
    // Times are fractions of the note, so 0.005 is half a percent of its length. The first LFO in
    // the list that fits both ends wins.
    for (int i = 0; i < (int) note.LFO.size () && editIndex < 0; ++i)
        if (std::abs (note.LFO[(size_t) i].t0 - spanStartTime) <= 0.005
            && std::abs (note.LFO[(size_t) i].t1 - spanEndTime) <= 0.005)
        {
            editIndex = i;
            break;
        }
    // Set before lfoIndex can replace editIndex: an LFO the caller names away from the run's ends
    // does not turn this on.
    reused = editIndex >= 0;
    otherNoteIds.clear ();
    if (editIndex < 0)
        for (const int other : otherNotes)
            if (other != id)
                otherNoteIds.push_back (other);
    std::sort (otherNoteIds.begin (), otherNoteIds.end ());
    // An LFO named by the caller is the one edited, even off the run's ends; the other notes come
    // along by the reuse rule alone.
    if (lfoIndex >= 0 && lfoIndex < (int) note.LFO.size ())
        editIndex = lfoIndex;
    extraRuns = runs;
    if (editIndex >= 0)
    {
        // The note shows its own points until the first preview overwrites them.
        heldLfo = note.LFO[(size_t) editIndex];
        sequence.setPitchLfoRenderedPoints (id, editIndex, {});
    }
    return true;
}

// Each call starts from originalPoints and not from the live note, so previews never pile up on
// one another. With an empty rendering, tied leaves just the two anchors of the run, while untied
// takes them out as well.
void PitchLfoSession::preview (const PitchCurve& rendered, bool tied)
{
    if (! isOpen ())
        return;
    const auto& original = originalPoints;
    const double ts = original[(size_t) startIndex].t, te = original[(size_t) endIndex].t;
    PitchCurve points (original.begin (), original.begin () + startIndex);
    if (tied)
    {
        auto first = original[(size_t) startIndex];
        if (! rendered.empty ())
        {
            // The handle into the span follows the LFO; the one outside it stays the user's.
            first.hox = rendered.front ().hox;
            first.hoy = rendered.front ().hoy;
            first.broken = true;
        }
        points.push_back (first);
        // Rendered points on or beside an anchor would double it. With anchors at 0.2 and 0.6,
        // only times above 0.201 and below 0.599 are kept.
        for (const auto& p : rendered)
            if (p.t > ts + 0.001 && p.t < te - 0.001)
                points.push_back (p);
        auto last = original[(size_t) endIndex];
        if (! rendered.empty ())
        {
            const auto& end = rendered.back ();
            // A rendering that stops short of the anchor ends with a handle that belongs to an
            // earlier time, so the anchor's own handle stays.
            if (end.t >= te - 0.001)
            {
                last.hix = end.hix;
                last.hiy = end.hiy;
                last.broken = true;
            }
            // An anchor with org set loses the flag and takes the rendering's value at its time,
            // even if the rendering ends early. Any other anchor moves only when the rendering
            // reaches it and differs by more than 1e-6.
            if (last.org)
            {
                last.org = false;
                last.p = evaluatePitchCurve (rendered, te);
            }
            else if (end.t >= te - 0.001 && std::abs (end.p - last.p) > 1e-6)
                last.p = end.p;
        }
        points.push_back (last);
    }
    else
        points.insert (points.end (), rendered.begin (), rendered.end ());
    points.insert (points.end (), original.begin () + endIndex + 1, original.end ());
    sequence.setPitchPoints (noteId, points);
    previewPoints = rendered;
}

// The rendered points come from the last preview and are not computed from v, so a preview with
// the same values has to come first for settings and points to agree.
PitchLfo PitchLfoSession::currentLfo (const LfoDialogValues& v) const
{
    PitchLfo lfo;
    lfo.t0 = spanStartTime;
    lfo.t1 = spanEndTime;
    lfo.p0 = spanStartValue;
    lfo.p1 = spanEndValue;
    lfo.ai0 = startIndex;
    lfo.ai1 = endIndex;
    lfo.cy = v.cycles;
    lfo.dp = v.depth;
    lfo.tied = v.tied;
    lfo.perp = v.perp;
    lfo.sa = v.speedAnchor;
    lfo.SP = v.shape;
    lfo.DP = v.depthCurve;
    lfo.EP = v.speedCurve;
    lfo.GP = previewPoints;
    return lfo;
}

// The points go back first because restoreHeldRendering reads the note from the sequence and lets
// the LFO follow the anchors it finds there.
void PitchLfoSession::restoreOriginal ()
{
    sequence.setPitchPoints (noteId, originalPoints);
    // The undo step holds the edited LFO with its rendered points again.
    if (editIndex >= 0)
        restoreHeldRendering ();
}

// Works on a local copy of the note: the opening span and points are put into it, followAnchors
// adjusts them, and only the resulting rendered points are written to the sequence.
void PitchLfoSession::restoreHeldRendering ()
{
    NoteData note;
    if (heldLfo.GP.empty () || ! sequence.getNote (noteId, note) || editIndex >= (int) note.LFO.size ())
        return;
    // The held points were rendered between the anchors as they stood at the opening; they move
    // with the anchors to where the LFO has followed them since.
    auto& lfo = note.LFO[(size_t) editIndex];
    lfo.t0 = heldLfo.t0;
    lfo.t1 = heldLfo.t1;
    lfo.p0 = heldLfo.p0;
    lfo.p1 = heldLfo.p1;
    lfo.GP = heldLfo.GP;
    note.followAnchors ();
    sequence.setPitchLfoRenderedPoints (noteId, editIndex, note.LFO[(size_t) editIndex].GP);
}

// Has to run last in every ending, as it clears the indices, runs and note ids the steps before it
// read.
void PitchLfoSession::close ()
{
    noteId = -1;
    editIndex = -1;
    reused = false;
    previewPoints.clear ();
    heldLfo = {};
    otherNoteIds.clear ();
    otherNoteSpans.clear ();
    extraRuns.clear ();
}

// The note passed in must match the sequence's current state, because overlaps are judged by its
// own LFO list.
int applyLfoToNote (NoteSequence& sequence, const NoteData& note, const PitchLfo& templateLfo, double rate,
                    const std::vector<std::pair<int, int>>& runs)
{
    const auto built = buildLfosForNote (note, templateLfo, rate, runs);
    for (const auto& lfo : built)
        sequence.addPitchLfo (note.id, lfo);
    return (int) built.size ();
}

void PitchLfoSession::layOnOtherNotes (const PitchLfo& lfo, double rate, bool bakeThem)
{
    NoteData note;
    // Notes with fewer than two points need their endpoints first; buildLfosForNote would return
    // nothing for them.
    for (const int id : otherNoteIds)
        if (sequence.getNote (id, note) && note.PP.size () < 2)
            sequence.ensurePitchEndpoints (id);
    for (const int id : otherNoteIds)
    {
        if (! sequence.getNote (id, note))
            continue;
        const int before = (int) note.LFO.size ();
        applyLfoToNote (sequence, note, lfo, rate, spansOf (otherNoteSpans, id));
        // Goes from the highest index down, so indices still to come stay right when a baked LFO
        // leaves the list. With before at 2 and four LFOs now, 3 and then 2 are baked; 0 and 1 are
        // left alone.
        if (bakeThem && sequence.getNote (id, note))
            for (int i = (int) note.LFO.size () - 1; i >= before; --i)
                sequence.bakePitchLfoIntoPoints (id, i);
        sequence.syncSmartLinkedNotes (id);
    }
}

void PitchLfoSession::apply (const LfoDialogValues& values, double rate)
{
    if (! isOpen ())
        return;
    const auto main = currentLfo (values);
    if (! main.SP.empty ())
        LastLfoMemory::process ().rememberLastLfo (main, noteLength);
    const int id = noteId;

    std::vector<PitchLfo> extra;
    // The extra LFOs are rendered over originalPoints because the note in the sequence still holds
    // the preview here. The loop starts at 1, since main already covers the first run.
    if (extraRuns.size () >= 2 && originalPoints.size () >= 2)
        for (size_t k = 1; k < extraRuns.size (); ++k)
        {
            const auto [a, b] = extraRuns[k];
            if (a < 0 || b < 0 || a >= (int) originalPoints.size () || b >= (int) originalPoints.size ())
                continue;
            PitchLfo lfo = main;
            lfo.t0 = originalPoints[(size_t) a].t;
            lfo.t1 = originalPoints[(size_t) b].t;
            lfo.p0 = originalPoints[(size_t) a].p;
            lfo.p1 = originalPoints[(size_t) b].p;
            lfo.ai0 = a;
            lfo.ai1 = b;
            if (rate > 0.0)
                lfo.cy = lfoCyclesForSpan ((lfo.t1 - lfo.t0) * noteLength, rate, lfo.sa);
            lfo.GP = renderOver (lfo, originalPoints);
            extra.push_back (std::move (lfo));
        }

    sequence.beginBatch ();
    restoreOriginal ();
    sequence.pushUndoSnapshot ();
    // Removed after the snapshot, so undo brings it back, and before the extra runs are tested,
    // which it could otherwise block.
    if (editIndex >= 0)
        sequence.removePitchLfo (id, editIndex);
    sequence.addPitchLfo (id, main);
    NoteData note;
    // The note is read again for each extra LFO, so each is tested against main and the extras
    // added before it.
    for (const auto& lfo : extra)
        if (sequence.getNote (id, note) && ! overlapsAny (note.LFO, lfo))
            sequence.addPitchLfo (id, lfo);
    sequence.syncSmartLinkedNotes (id);
    layOnOtherNotes (main, rate, false);
    sequence.endBatch ();

    lastApplied = main;
    lastAppliedRate = rate;
    hasLastApplied = true;
    close ();
}

// Takes the same steps as apply until main is added, then turns the last LFO in the list into
// points. The extra runs play no part here.
void PitchLfoSession::bake (const LfoDialogValues& values, double rate)
{
    if (! isOpen ())
        return;
    const auto main = currentLfo (values);
    if (! main.SP.empty ())
        LastLfoMemory::process ().rememberLastLfo (main, noteLength);
    const int id = noteId;

    sequence.beginBatch ();
    restoreOriginal ();
    sequence.pushUndoSnapshot ();
    if (editIndex >= 0)
        sequence.removePitchLfo (id, editIndex);
    sequence.addPitchLfo (id, main);
    NoteData note;
    if (sequence.getNote (id, note) && ! note.LFO.empty ())
        sequence.bakePitchLfoIntoPoints (id, (int) note.LFO.size () - 1);
    sequence.syncSmartLinkedNotes (id);
    layOnOtherNotes (main, rate, true);
    sequence.endBatch ();

    lastApplied = main;
    lastAppliedRate = rate;
    hasLastApplied = true;
    close ();
}

// The undo step is taken even when the edit was for a new LFO; the note then just returns to its
// own points.
void PitchLfoSession::remove ()
{
    if (! isOpen ())
        return;
    sequence.beginBatch ();
    restoreOriginal ();
    sequence.pushUndoSnapshot ();
    if (editIndex >= 0)
        sequence.removePitchLfo (noteId, editIndex);
    sequence.endBatch ();
    close ();
}

void PitchLfoSession::cancel ()
{
    if (! isOpen ())
        return;
    sequence.beginBatch ();
    restoreOriginal ();
    sequence.endBatch ();
    close ();
}

// Example: from 2 to 4 beats r is 0.5, so a point at 0.8 (beat 1.6) moves to 0.4. From 4 to 2
// beats r is 2 and the same point is held at 1. The negated comparisons also turn away NaN
// lengths.
void PitchLfoSession::adaptToNoteLength (int id, double newLength)
{
    if (! isOpen () || id != noteId || ! (noteLength > 1e-9) || ! (newLength > 1e-9))
        return;
    const double r = noteLength / newLength;
    if (std::abs (r - 1.0) < 1e-12)
        return;
    noteLength = newLength;
    // As the note's own points scale: times kept inside the note.
    for (auto& p : originalPoints)
    {
        p.t = std::clamp (p.t * r, 0.0, 1.0);
        p.hix *= r;
        p.hox *= r;
    }
    spanStartTime = std::clamp (spanStartTime * r, 0.0, 1.0);
    spanEndTime = std::clamp (spanEndTime * r, 0.0, 1.0);
}

void repeatLastLfo (NoteSequence& sequence, const PitchLfoSession& session, const std::vector<int>& noteIds,
                    const LfoNoteSpans& spans)
{
    if (noteIds.empty () || ! session.hasLastApplied)
        return;
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    NoteData note;
    for (const int id : noteIds)
        if (sequence.getNote (id, note) && note.PP.size () < 2)
            sequence.ensurePitchEndpoints (id);
    auto lfo = session.lastApplied;
    // Matters when the last rate was 0; with a rate, buildLfosForNote works the cycles out again.
    // Example: 2.4 becomes 2 and 0.3 becomes 1.
    lfo.cy = std::max (1.0, std::round (lfo.cy));
    for (const int id : noteIds)
        if (sequence.getNote (id, note))
            applyLfoToNote (sequence, note, lfo, session.lastAppliedRate, spansOf (spans, id));
    auto sorted = noteIds;
    std::sort (sorted.begin (), sorted.end ());
    for (const int id : sorted)
        sequence.syncSmartLinkedNotes (id);
    sequence.endBatch ();
}

} // namespace quirkstave
