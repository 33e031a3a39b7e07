/*
 * Applies pitch commands to sets of notes and keeps rendered LFO curves in step with the points
 * they ride on. The commands change the sequence, mostly after an undo snapshot, then call
 * syncFromModel so the roll's cached notes follow. Some read those cached notes and others ask the
 * sequence directly, so a sync has to come before cached data is relied on again. LFO rendering
 * works on a copy of the note and writes only the results back in one short edit.
 */
#include "gui/roll/RollPitchOps.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/PitchPointMenuAction.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollSoundCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/NoteSequence.h"
#include "model/Polish.h"
#include "model/ThreadContract.h"
#include "model/VibratoCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace quirkstave
{

namespace
{
// The words bring their own leading space: 3 with " note" and " notes" gives "3 notes".
juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + (n == 1 ? one : many);
}

// The C library's general format: up to six significant digits, no trailing zeros.
juce::String sixFigures (double value)
{
    // The longest text %g gives for a double is well under 32 characters. 12.3456789 becomes
    // 12.3457 and 5.0 becomes 5.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

/** The span an LFO rides on now: its anchors' times, else the points nearest its own ends (within
    0.05), else its own ends. */
template <typename Point>
std::pair<double, double> spanOnPoints (const std::vector<Point>& points, int ai0, int ai1, double t0, double t1)
{
    // Anchors count only when both indices exist. If they do but the second point is not later
    // than the first, the LFO's own span is used and no nearest point is sought.
    const int n = (int) points.size ();
    if (ai0 >= 0 && ai0 < n && ai1 >= 0 && ai1 < n)
    {
        const double g = points[(size_t) ai0].t, h = points[(size_t) ai1].t;
        if (h > g)
            return {g, h};
        return {t0, t1};
    }
    // For a span 0.2..0.8 over points at 0, 0.23, 0.7 and 1, the start moves to 0.23 (0.03 away)
    // while the end stays at 0.8, because 0.7 is 0.1 away. With no points the distance stays huge
    // and t comes back unchanged.
    auto nearest = [&points] (double t)
    {
        double best = t, distance = 1e300;
        for (const auto& p : points)
            if (std::abs (p.t - t) < distance)
                distance = std::abs (p.t - t), best = p.t;
        return distance > 0.05 ? t : best;
    };
    const double g = nearest (t0), h = nearest (t1);
    // Both ends can land on the same point when the span is short; the LFO's own ends then keep
    // the span from collapsing.
    if (h <= g)
        return {t0, t1};
    return {g, h};
}

/** Writes the re-rendered LFOs into the note under one lock, skipping LFOs that went meanwhile. */
template <typename Lfo, typename Write>
void writeRendered (NoteSequence& sequence, int noteId, std::vector<std::pair<int, Lfo>>& rendered,
                    std::vector<Lfo> NoteData::*list, Write write)
{
    if (rendered.empty ())
        return;
    // The note is looked up again inside the edit, since it may have gone since the copy was
    // rendered; in that case nothing is published.
    NoteSequence::ScopedEdit edit (sequence);
    auto* target = edit.findNoteForEdit (noteId);
    if (target == nullptr)
        return;
    auto& lfos = target->*list;
    for (auto& [i, lfo] : rendered)
        if (i < (int) lfos.size ())
            write (lfos[(size_t) i], lfo);
    edit.publish ();
}

// Undoes the mapping of a 0..1 lane onto -6..+6: 3 becomes (3 + 6) / 12 = 0.75. Handle heights are
// offsets from their point, so they are only divided by 12, and handle times stay as they are.
AutomationCurve toUnit (const PitchCurve& points)
{
    AutomationCurve out;
    out.reserve (points.size ());
    for (const auto& p : points)
        out.push_back (
            {p.t, juce::jlimit (0.0, 1.0, (p.p + 6.0) / 12.0), p.hix, p.hiy / 12.0, p.hox, p.hoy / 12.0, p.broken});
    return out;
}
} // namespace

//============================================================================== copy and paste pitch
void RollPitchOps::copyPitch (int noteId)
{
    // Takes the pitch at which the note begins: row 60 with a first point at 0.4 gives 60.4, and a
    // note without points gives its row. An unknown id leaves the earlier copy in place.
    if (const auto* note = ctx.edits.findCachedNote (noteId))
        copiedPitch = note->nn + (note->PP.empty () ? 0.0 : note->PP.front ().p);
}

void RollPitchOps::pastePitch (const std::vector<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A negative value means there is nothing to paste; leaving here also avoids an empty undo
    // step.
    if (copiedPitch < 0.0)
        return;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    for (const int id : ids)
    {
        NoteData note;
        if (! sequence.getNote (id, note))
            continue;
        // Without points the note can only sit on a row, so it moves to the nearest one: 60.4 puts
        // it on 60 at its old start.
        if (note.PP.empty ())
        {
            sequence.moveNote (id, juce::jlimit (0, 127, juce::roundToInt (copiedPitch)), note.start);
            continue;
        }
        // All points go to the same height, so the note becomes level at the copied pitch while
        // its row and point times stay. Pasting 60.4 on row 62 sets each point to -1.6.
        for (int i = 0; i < (int) note.PP.size (); ++i)
            sequence.movePitchPoint (id, i, note.PP[(size_t) i].t, copiedPitch - note.nn);
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== Standard MIDI
void RollPitchOps::convertToStandardMidi (const std::vector<int>& ids, bool keepDesignFollow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();

    // Collected as copies before anything changes, because the loop below removes and adds notes
    // in the same sequence. Notes without pitch points are left as they are.
    std::vector<NoteData> sources;
    for (const auto& note : sequence.getNotesCopy ())
        if (! note.PP.empty () && std::find (ids.begin (), ids.end (), note.id) != ids.end ())
            sources.push_back (note);

    auto& view = ctx.view;
    // The selection is rebuilt from the new notes; the source ids are about to disappear.
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;

    // The pitch is read every 0.05 beats, so a step between semitones is placed to within that
    // distance.
    constexpr double step = 0.05;
    for (const auto& source : sources)
    {
        sequence.removeNote (source.id);
        const int velocity = juce::jlimit (1, 127, source.vel);
        const double end = source.endBeat ();
        auto pitchAt = [&source] (double beat)
        { return juce::jlimit (0, 127, source.nn + juce::roundToInt (source.pitchOffsetAtBeat (beat))); };

        std::vector<std::pair<double, int>> samples;
        for (int k = 0;; ++k)
        {
            // Computed from k rather than by adding up steps, so rounding errors do not pile up
            // over a long note.
            const double b = source.start + k * step;
            if (b >= end)
                break;
            samples.emplace_back (b, pitchAt (b));
        }
        // Closes the list exactly at the note's end, while the pitch is read 0.001 beats earlier,
        // still inside the note.
        samples.emplace_back (end, pitchAt (end - 0.001));

        // Neighbouring samples on the same semitone form one run. For a note at beats 0..0.2
        // reading 60, 60, 61, 61, 61, the change at 0.1 closes a note 60 over 0..0.1, and the last
        // sample closes a note 61 over 0.1..0.2.
        size_t runStart = 0;
        const size_t last = samples.size () - 1;
        for (size_t i = 1; i < samples.size (); ++i)
        {
            // The last sample has to close the open run even when the pitch has not changed, or
            // the note's tail would be lost.
            if (samples[i].second == samples[runStart].second && i != last)
                continue;
            const double from = samples[runStart].first, length = samples[i].first - from;
            // Skips slivers, such as a change read at a sample that lies within 0.01 beats of the
            // end.
            if (length > 0.01)
            {
                NoteData plain;
                plain.nn = samples[runStart].second;
                plain.start = from;
                plain.len = length;
                plain.vel = velocity;
                plain.hasCustomColours = source.hasCustomColours;
                plain.colA = source.colA;
                plain.och = source.och;
                plain.colB = source.colB;
                plain.colStops = source.colStops;
                if (keepDesignFollow)
                    plain.desDef = source.desDef;
                const int id = sequence.addNote (plain);
                view.selectedNoteIds.insert (id);
                // The first note created takes the focus; later ones only join the selection.
                if (view.focusedNoteId < 0)
                    view.focusedNoteId = id;
            }
            runStart = i;
        }
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== Polish Take
void RollPitchOps::polishNotes (const std::vector<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();

    const int division = ctx.view.naming.grid.pitchDivision;
    int polished = 0;
    for (const int id : ids)
    {
        // Looked up afresh for each id and copied at once, because refreshNoteAfterEdit at the end
        // of the round syncs the cache this pointer leads into.
        const auto* cached = ctx.edits.findCachedNote (id);
        if (cached == nullptr)
            continue;
        auto copy = *cached;
        auto settings = PolishSettings::forPitchDivision (division, copy.nn + copy.mp);
        settings.referenceOffset = soundCalls.polishReferenceOffset (copy);
        // Works on the copy alone, so a note it declines leaves the sequence unchanged and is not
        // counted.
        if (! polishPitchCurve (copy, 0.25, settings))
            continue;
        sequence.setPitchPoints (id, copy.PP);
        // The LFO list is replaced as a whole: without the clear, the polished LFOs would be added
        // next to the old ones.
        sequence.clearPitchLfos (id);
        for (const auto& lfo : copy.LFO)
            sequence.addPitchLfo (id, lfo);
        // Must follow the new points and LFOs, as it renders the LFO curves over them.
        refreshNoteAfterEdit (id);
        ++polished;
    }
    ctx.edits.syncFromModel ();

    // Counts are named only for several notes: 2 polished out of 5 reads "Polished 2 of 5 notes",
    // whereas a single note gets the short text.
    const int total = (int) ids.size ();
    juce::String text;
    if (polished == 0)
        text = total == 1 ? "Nothing to polish on this note" : "Nothing to polish on these notes";
    else if (total == 1)
        text = "Polished: clean levels, easy glides";
    else
        text =
            "Polished " + juce::String (polished) + " of " + juce::String (total) + " notes: clean levels, easy glides";
    ctx.edits.showToast (text, 4000);
}

//============================================================================== vibrato to LFO
void RollPitchOps::convertVibratoToLfo (const std::vector<int>& ids, int clickedId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();

    int lfos = 0, notesCaptured = 0, processed = 0;
    LFODetect::Report clickedReport;
    for (const int id : ids)
    {
        const auto* cached = ctx.edits.findCachedNote (id);
        if (cached == nullptr)
            continue;
        ++processed;
        auto copy = *cached;
        LFODetect::Report report;
        const int n = LFODetect::run (copy, LFODetect::Settings::standard (), &report);
        // Only the clicked note's report is kept, to explain a failure if no note at all yields an
        // LFO.
        if (id == clickedId)
            clickedReport = report;
        if (n <= 0)
            continue;
        sequence.setPitchPoints (id, copy.PP);
        for (const auto& lfo : copy.LFO)
            sequence.addPitchLfo (id, lfo);
        lfos += n;
        ++notesCaptured;
    }

    if (lfos >= 1)
    {
        ctx.edits.syncFromModel ();
        auto text = juce::String (lfos) + (lfos == 1 ? " LFO captured" : " LFOs captured");
        // Three LFOs found on two of four notes read "3 LFOs captured on 2 of 4 notes".
        if (processed > 1)
            text << " on " << notesCaptured << " of " << (int) ids.size () << " notes";
        ctx.edits.showToast (text, 4000);
    }
    else
    {
        // The reasons are tried from general to specific and the first that fits is shown. A
        // negative bestFitError means there is no error to quote, and errors are multiplied by 100
        // to read as cents, so 0.25 shows as 25. A longest run of 5 halves to 2 cycles, the odd
        // one being dropped.
        const auto& r = clickedReport;
        juce::String text;
        if (ids.size () > 1)
            text = "No capture: no steady vibrato found on the selected notes";
        else if (r.swings < 7)
            text = "No capture: only " + juce::String (r.swings) + " swings detected";
        else if (r.candidates > 0)
            text = r.bestFitError >= 0.0 ? "No capture: fit off by " + sixFigures (r.bestFitError * 100.0)
                                               + " cents (allowed " + sixFigures (r.allowedError * 100.0) + ")"
                                         : juce::String ("No capture: no steady vibrato found");
        else if (r.irregularRuns > 0)
            text = "No capture: wobble too irregular (period spread)";
        else
            text = "No capture: longest steady run " + juce::String (r.longestRun / 2) + " cycles (need 3)";
        ctx.edits.showToast (text, 6000);
    }
    ctx.surface.repaint ();
}

//============================================================================== flatten, LFOs, align
void RollPitchOps::flattenNotes (const std::vector<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    int count = 0;
    for (const int id : ids)
    {
        const auto* note = ctx.edits.findCachedNote (id);
        if (note == nullptr || (note->PP.empty () && note->LFO.empty ()))
            continue;
        // The snapshot waits for the first note that really changes, so a call that finds nothing
        // adds no undo step. The count goes up in the same test.
        if (count++ == 0)
            sequence.pushUndoSnapshot ();
        sequence.clearPitchLfos (id);
        sequence.setPitchPoints (id, {});
    }
    ctx.edits.syncFromModel ();
    ctx.edits.showToast (count == 0 ? juce::String ("No pitch points to remove")
                                    : "Flattened " + plural (count, " note", " notes"),
                         4000);
}

void RollPitchOps::deleteLfosOfNotes (const std::vector<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    int count = 0;
    for (const int id : ids)
    {
        const auto* note = ctx.edits.findCachedNote (id);
        // Either kind of LFO qualifies a note, and both lists are then cleared; its pitch points
        // are not touched.
        if (note == nullptr || (note->LFO.empty () && note->ExprLFO.empty ()))
            continue;
        if (count++ == 0)
            sequence.pushUndoSnapshot ();
        sequence.clearPitchLfos (id);
        sequence.clearExpressionLfos (id);
    }
    ctx.edits.syncFromModel ();
    ctx.edits.showToast (count == 0 ? juce::String ("No LFOs on these notes")
                                    : "Deleted LFOs from " + plural (count, " note", " notes"),
                         4000);
}

void RollPitchOps::alignNoteOn (const std::vector<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    bool changed = false;
    // The call stands before the || on purpose: the other way round, the first success would stop
    // the remaining notes from being rebased.
    for (const int id : ids)
        changed = sequence.rebaseNoteOnFirstPoint (id) || changed;
    if (changed)
    {
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
    }
}

//============================================================================== handles
void RollPitchOps::smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Returns the ids of the notes it changed, and only those get their LFOs rendered again.
    const auto changed = smoothPitchPointHandles (ctx.edits.sequence (), points, sharp);
    ctx.edits.syncFromModel ();
    for (const int id : changed)
        refreshNoteAfterEdit (id);
    ctx.surface.repaint ();
}

bool RollPitchOps::pointHasHandles (int noteId, int pointIndex) const
{
    // Asks the sequence, not the cache. A missing note or an index out of range answers false, and
    // so does a point whose four handle offsets are all exactly 0.
    NoteData note;
    if (! ctx.edits.sequence ().getNote (noteId, note) || pointIndex < 0 || pointIndex >= (int) note.PP.size ())
        return false;
    const auto& p = note.PP[(size_t) pointIndex];
    return p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0;
}

//============================================================================== LFO refresh
void RollPitchOps::refreshNoteAfterEdit (int noteId, int editedLfo)
{
    // The sync comes first because the LFO window, if open on this note, captures its base during
    // the rendering. Expression LFOs are not rendered here; rerenderExpressionLfos does that.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ctx.edits.syncFromModel ();
    renderPitchLfos (noteId, editedLfo);
}

void RollPitchOps::refreshNotesAfterScript (const std::vector<int>& noteIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (noteIds.empty ())
        return;
    // One sync for the whole result: a sync per note would copy every note once for each.
    ctx.edits.syncFromModel ();
    for (const int id : noteIds)
    {
        // -1 excludes no LFO, unless the LFO window is open on this note and supplies its own
        // index.
        renderPitchLfos (id, -1);
        renderExpressionLfos (id);
    }
}

void RollPitchOps::renderPitchLfos (int noteId, int editedLfo)
{
    // The open LFO window previews against the note as it now is.
    if (lfoWindow.editedNoteId () == noteId)
    {
        lfoWindow.captureLfoDialogBase (true);
        if (editedLfo < 0)
            editedLfo = lfoWindow.editedLfoIndex ();
    }
    auto& sequence = ctx.edits.sequence ();
    NoteData note;
    if (! sequence.getNote (noteId, note) || note.LFO.empty ())
        return;
    const auto points = note.PP;

    std::vector<std::pair<int, PitchLfo>> rendered;
    for (int i = 0; i < (int) note.LFO.size (); ++i)
    {
        // The LFO being edited is left out, so this pass does not overwrite the one its editor is
        // working on.
        if (i == editedLfo)
            continue;
        auto lfo = note.LFO[(size_t) i];
        const auto [g, h] = spanOnPoints (points, lfo.ai0, lfo.ai1, lfo.t0, lfo.t1);
        lfo.t0 = g, lfo.t1 = h;
        // The end pitches are read again from the curve at the new span, so the wave starts and
        // ends on the points as they are now.
        lfo.p0 = evaluatePitchCurve (points, g);
        lfo.p1 = evaluatePitchCurve (points, h);
        lfo.GP = renderPitchLfo (lfo, [points] (double x) { return evaluatePitchCurve (points, x); });
        rendered.emplace_back (i, std::move (lfo));
    }
    writeRendered (sequence, noteId, rendered, &NoteData::LFO,
                   [] (PitchLfo& live, PitchLfo& lfo)
                   {
                       // Only the span, its end pitches and the rendered curve are written; the
                       // LFO's other settings in the sequence stay as they are.
                       live.t0 = lfo.t0, live.t1 = lfo.t1, live.p0 = lfo.p0, live.p1 = lfo.p1;
                       live.GP = std::move (lfo.GP);
                   });
}

void RollPitchOps::rerenderExpressionLfos (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ctx.edits.syncFromModel ();
    renderExpressionLfos (noteId);
}

void RollPitchOps::renderExpressionLfos (int noteId)
{
    auto& sequence = ctx.edits.sequence ();
    NoteData note;
    if (! sequence.getNote (noteId, note) || note.ExprLFO.empty ())
        return;

    std::vector<std::pair<int, ExpressionLfo>> rendered;
    for (int i = 0; i < (int) note.ExprLFO.size (); ++i)
    {
        auto lfo = note.ExprLFO[(size_t) i];
        // Has to come before the lane is chosen, where any type other than 0 and 1 would fall
        // through to the pan lane.
        if (! namesExpressionTarget (lfo.type))
            continue;
        const auto& lane = lfo.type == 0 ? note.PressP : lfo.type == 1 ? note.SlideP : note.PanP;
        // An empty lane has no curve for the wave to ride on, so the LFO keeps what was rendered
        // before.
        if (lane.empty ())
            continue;
        const auto [g, h] = spanOnPoints (lane, lfo.ai0, lfo.ai1, lfo.t0, lfo.t1);
        const double a = evaluateUnitCurve (lane, g), b = evaluateUnitCurve (lane, h);

        // The pitch renderer draws the wave on the lane mapped to -6..+6.
        PitchLfo wave;
        // The 0..1 ends become semitones: 0.75 gives 0.75 * 12 - 6 = 3. toUnit turns the result
        // back, so both formulas must change together.
        wave.t0 = g, wave.t1 = h, wave.p0 = a * 12.0 - 6.0, wave.p1 = b * 12.0 - 6.0;
        wave.cy = lfo.cy, wave.dp = lfo.dp, wave.tied = lfo.tied, wave.perp = lfo.perp, wave.xe = lfo.xe;
        wave.SP = lfo.ESP, wave.DP = lfo.EDP, wave.EP = lfo.EEP;
        // Uses the same mapping as the two ends, so the wave and the lane it follows share one
        // scale, and holds its own copy of the lane.
        const auto semitoneCurveFunction = [points = lane] (double x)
        { return evaluateUnitCurve (points, x) * 12.0 - 6.0; };
        const auto curve = renderPitchLfo (wave, semitoneCurveFunction);

        lfo.t0 = g, lfo.t1 = h, lfo.v0 = a, lfo.v1 = b;
        // Waves that swing beyond the lane are cut at 0 and 1 here.
        lfo.EAP = toUnit (curve);
        rendered.emplace_back (i, std::move (lfo));
    }
    writeRendered (sequence, noteId, rendered, &NoteData::ExprLFO,
                   [] (ExpressionLfo& live, ExpressionLfo& lfo)
                   {
                       live.t0 = lfo.t0, live.t1 = lfo.t1, live.v0 = lfo.v0, live.v1 = lfo.v1;
                       live.EAP = std::move (lfo.EAP);
                   });
}

} // namespace quirkstave
