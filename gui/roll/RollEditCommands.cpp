/*
 * Carries out the roll's commands on the selection: clipboard, duplicate, delete, moves in time
 * and pitch, and fitting or scrolling the view. The edits read the roll's cached notes in
 * ctx.view, push an undo snapshot ahead of the first change, write to the NoteSequence within a
 * batch, and then sync the cache back and repaint. Until that sync the cache still holds the notes
 * as they were before the edit, which several commands rely on. The clipboard and the ids of the
 * last duplicate live on between commands.
 */
#include "gui/roll/RollEditCommands.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollLaneClipboard.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTuningCalls.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"

#include "settings/AppSettings.h"
#include <algorithm>

#include <cmath>

namespace quirkstave
{

namespace
{
/** Answers, note by note of a large roll, whether a note is one of the chosen: a std::set walk
    is a cache miss per level, so ids close together (the usual case) get a flag each, and the
    rest a sorted array. */
class ChosenIds
{
public:
    // A negative alsoChosen means there is no extra id. Otherwise it is inserted in its sorted
    // place unless already present, so size counts distinct ids and the binary search stays valid.
    ChosenIds (const std::set<int>& ids, int alsoChosen)
    {
        sorted.reserve (ids.size () + 1);
        sorted.assign (ids.begin (), ids.end ());
        if (alsoChosen >= 0 && ids.count (alsoChosen) == 0)
            sorted.insert (std::lower_bound (sorted.begin (), sorted.end (), alsoChosen), alsoChosen);
        if (sorted.empty ())
            return;
        low = sorted.front ();
        // Worked out in 64 bits, since the distance between two ints can overflow an int.
        const auto range = (std::int64_t) sorted.back () - low + 1;
        // 100 ids may span up to 5696 values (16 * 100 + 4096) and still get flags. Beyond that
        // flags stays empty, which tells contains to search the sorted array instead.
        if (range > 16 * (std::int64_t) sorted.size () + 4096)
            return;
        flags.assign ((size_t) range, 0);
        for (const int id : sorted)
            flags[(size_t) ((std::int64_t) id - low)] = 1;
    }

    bool empty () const noexcept { return sorted.empty (); }
    std::size_t size () const noexcept { return sorted.size (); }

    bool contains (int id) const noexcept
    {
        if (flags.empty ())
            return std::binary_search (sorted.begin (), sorted.end (), id);
        // An id below the lowest gives a negative index and one above the highest an index past
        // the end; both count as not chosen.
        const auto i = (std::int64_t) id - low;
        return i >= 0 && i < (std::int64_t) flags.size () && flags[(size_t) i] != 0;
    }

private:
    std::vector<int> sorted;
    std::vector<char> flags;
    std::int64_t low = 0;
};

/** New notes become the selection (ids rise, so each goes in at the end), the first focused. */
void selectNewNotes (RollView& view, const std::vector<int>& ids)
{
    for (const int id : ids)
        view.selectedNoteIds.insert (view.selectedNoteIds.end (), id);
    // A focus already set is kept, so callers reset it to -1 before they add notes if the first
    // new one is to get it.
    if (view.focusedNoteId < 0 && ! ids.empty ())
        view.focusedNoteId = ids.front ();
}

/** With Tuning Snap on, the notes land on the tuning (and those sounding with them follow); the
    id set is only made then, since a key on a large selection should not pay for it otherwise. */
template <typename Ids>
void retuneWithSnap (const RollPointerContext& ctx, RollTuningCalls& tuning, const Ids& ids)
{
    if (ctx.calls.viewSettings ().getTuneSnap ().on)
        tuning.retuneNoteSet (std::set<int> (ids.begin (), ids.end ()));
}

/** The view after notes spanning low..high were transposed to newLow..newHigh, the first of them
    by pitchChange from firstPitch: it scrolls by that step when the view's rule says so. */
void followTransposed (RollGeometry& geometry, int low, int high, int newLow, int newHigh, int firstPitch,
                       int pitchChange)
{
    geometry.transposeFollow = AppSettings::instance ().transposeFollow; // Preferences may have changed it
    if (pitchChange == 0 || ! geometry.shouldFollowTranspose (low, high, newLow, newHigh))
        return;
    // Measured in row positions rather than semitones, because with folded rows a semitone need
    // not be one row.
    const double rows =
        geometry.pitchToRowPosition (firstPitch + pitchChange) - geometry.pitchToRowPosition (firstPitch);
    geometry.scrollY = geometry.clampScrollY (geometry.scrollY + (float) rows);
}
} // namespace

std::set<int> RollEditCommands::selectedOrFocused () const
{
    auto ids = ctx.view.selectedNoteIds;
    if (ctx.view.focusedNoteId >= 0)
        ids.insert (ctx.view.focusedNoteId);
    return ids;
}

bool RollEditCommands::hasPointSelection () const
{
    return ! ctx.view.selectedPoints.empty () || ! ctx.view.selectedSegments.empty ();
}

double RollEditCommands::playheadBeat () const
{
    return ctx.view.isPlaying.load () ? ctx.view.playheadBeat.load () : ctx.calls.viewSettings ().playheadMarker;
}

void RollEditCommands::clearPointSelection ()
{
    ctx.view.selectedPoints.clear ();
    ctx.view.selectedSegments.clear ();
}

void RollEditCommands::selectAll ()
{
    auto& view = ctx.view;
    clearPointSelection ();
    // With this tool the command picks pitch points: those of the selected notes, or of all notes
    // when none is selected. The note selection itself stays as it was.
    if (view.currentTool == 1)
    {
        const bool anySelected = ! view.selectedNoteIds.empty ();
        for (const auto& n : view.notes)
            if (! anySelected || view.selectedNoteIds.count (n.id) > 0)
                for (int i = 0; i < (int) n.PP.size (); ++i)
                    view.selectedPoints.insert ({n.id, i});
    }
    else
    {
        view.selectedNoteIds.clear ();
        for (const auto& n : view.notes)
            if (! n.ghosted)
                view.selectedNoteIds.insert (n.id);
        if (! view.notes.empty ())
            view.focusedNoteId = view.notes.front ().id;
    }
    ctx.surface.repaint ();
}

void RollEditCommands::selectNone ()
{
    auto& view = ctx.view;
    view.focusedNoteId = -1;
    view.selectedNoteIds.clear ();
    clearPointSelection ();
    laneclipboard::clearRulers (ctx, lanePanel);
    ctx.surface.repaint ();
}

void RollEditCommands::copy ()
{
    const auto& view = ctx.view;
    // A block copied with a ruler range keeps its place in the range.
    double origin = std::numeric_limits<double>::max ();
    // With a range starting at 4, a note at 5 is stored at 1 and so pastes one beat after the
    // playhead. Without a range the earliest selected note is stored at 0.
    if (const auto rangeStart = gestures.rulerRangeStart ())
        origin = *rangeStart;
    else
        for (const auto& n : view.notes)
            if (view.selectedNoteIds.count (n.id) > 0)
                origin = std::min (origin, n.start);
    copyNotes (view.selectedNoteIds, origin);
}

// Stores the notes with starts relative to origin, replacing the old clipboard even when no id
// matches. The pattern's serial is kept beside them, so that a paste can tell whether it lands in
// the pattern they came from.
void RollEditCommands::copyNotes (const std::set<int>& ids, double origin)
{
    auto& sequence = ctx.edits.sequence ();
    noteClipboard.clear ();
    noteClipboardPattern = sequence.getInstanceSerial ();
    for (const auto& n : ctx.view.notes)
        if (ids.count (n.id) > 0)
        {
            auto copied = n;
            copied.start -= origin;
            noteClipboard.push_back (sequence.getNoteWithoutPreview (copied));
        }
}

namespace
{
/** Earliest start and latest end of those notes, from a fresh copy of the model. */
std::pair<double, double> spanOf (const NoteSequence& sequence, const std::set<int>& ids)
{
    // The limits start the wrong way round, so that the first match sets both; with no match, from
    // stays greater than to.
    double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
    for (const auto& n : sequence.getNotesCopy ())
        if (ids.count (n.id) > 0)
        {
            from = std::min (from, n.start);
            to = std::max (to, n.endBeat ());
        }
    return {from, to};
}
} // namespace

void RollEditCommands::cut ()
{
    auto& view = ctx.view;
    if (view.selectedNoteIds.empty ())
        return;
    copy ();
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    const auto ids = view.selectedNoteIds;
    // Has to be measured before the removal, since spanOf looks the notes up in the model. The
    // span is then used to retune what is left there.
    const auto [from, to] = spanOf (sequence, ids);
    viewCalls.spawnDeletePopForIds (ids);
    {
        const NoteSequence::BatchScope batch (sequence);
        // Last first: each removal then takes a note from near the end of the stored list.
        for (auto it = ids.rbegin (); it != ids.rend (); ++it)
            sequence.removeNote (*it);
    }
    // The notes that sounded with the removed ones may have lost their bass.
    tuning.retuneNotesInSpan (from, to, {});
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    clearPointSelection ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollEditCommands::pasteNotesAtPlayhead (bool linked)
{
    if (noteClipboard.empty ())
        return;
    auto& sequence = ctx.edits.sequence ();
    auto& view = ctx.view;
    sequence.pushUndoSnapshot ();
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    NoteIdRemapper remapper (sequence);
    // Ratio keys belong to their pattern: in another one they would tie onto its own links.
    remapper.remapJustIntonation = sequence.getInstanceSerial () != noteClipboardPattern;
    // Read once for the whole block: during playback the playhead moves on, and reading it per
    // note would shift the notes against each other.
    const double at = playheadBeat ();
    std::vector<int> ids;
    ids.reserve (noteClipboard.size ());
    {
        const NoteSequence::BatchScope batch (sequence);
        for (const auto& source : noteClipboard)
        {
            auto copied = source;
            remapper.apply (copied);
            // Stored starts of 0 and 1.5 with the playhead at 8 become 8 and 9.5.
            copied.start += at;
            // The group is asked for with the source's id, not the remapped one, so the copy is
            // tied to the note it was copied from. An unlinked paste writes 0, so a group carried
            // in the clipboard is not passed on.
            copied.sgrp = linked ? sequence.ensureSmartLinkGroup (source.id) : 0;
            ids.push_back (sequence.addNote (std::move (copied)));
        }
    }
    selectNewNotes (view, ids);
    clearPointSelection ();
    retuneWithSnap (ctx, tuning, ids);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Returns false only when a copy before the selection would not fit; having nothing selected
// counts as done.
bool RollEditCommands::duplicate (bool before)
{
    auto& view = ctx.view;
    std::vector<NoteData> copies;
    double a = std::numeric_limits<double>::max (), end = std::numeric_limits<double>::lowest ();
    // The notes are copied out before anything is changed, because the selection that picks them
    // is replaced by the new notes further down.
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) > 0)
        {
            copies.push_back (n);
            a = std::min (a, n.start);
            end = std::max (end, n.start + n.len);
        }
    if (copies.empty ())
        return true;
    // The ruler's time range sets the step; the loop is no time range.
    const double e = gestures.rulerRangeLength ().value_or (end - a);
    // The small tolerance lets a copy that would land on beat 0 through despite rounding. A
    // selection starting at 4 with a step of 6 would land at -2 and is refused before the undo
    // snapshot.
    if (before && a - e < -1.0e-9)
    {
        gestures.contextHint = "No room before the song start for a copy";
        ctx.surface.repaint ();
        return false;
    }
    const double offset = before ? -e : e;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    NoteIdRemapper remapper (sequence);
    remapper.restorePreviews = true;
    std::vector<int> ids;
    ids.reserve (copies.size ());
    {
        const NoteSequence::BatchScope batch (sequence);
        for (auto& copied : copies)
        {
            remapper.apply (copied);
            copied.start += offset;
            ids.push_back (sequence.addNote (std::move (copied)));
        }
    }
    selectNewNotes (view, ids);
    clearPointSelection ();
    retuneWithSnap (ctx, tuning, ids);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    return true;
}

// Deletes one kind of thing per call, the first that applies: selected lane points, then pitch
// points, then notes.
void RollEditCommands::deleteSelection ()
{
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    if (laneclipboard::deleteSelectedPoints (ctx, lanePanel, pitchOps))
        return;
    // Selected points on their own count only with tool 1. With another tool and no selected
    // segment the command passes them over and goes on to the notes.
    if (! view.selectedPoints.empty () && (view.currentTool == 1 || ! view.selectedSegments.empty ()))
    {
        sequence.pushUndoSnapshot ();
        {
            const NoteSequence::BatchScope batch (sequence);
            // Highest index first, so the indices still to go stay valid.
            for (auto it = view.selectedPoints.rbegin (); it != view.selectedPoints.rend (); ++it)
                sequence.deletePitchPoint (it->first, it->second);
        }
        clearPointSelection ();
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }
    std::set<int> ids = view.selectedNoteIds;
    // The focused note stands in only when no note is selected. Unlike selectedOrFocused, this
    // never adds it to an existing selection.
    if (ids.empty ())
    {
        if (view.focusedNoteId < 0)
            return;
        ids.insert (view.focusedNoteId);
    }
    sequence.pushUndoSnapshot ();
    const auto [from, to] = spanOf (sequence, ids);
    viewCalls.spawnDeletePopForIds (ids);
    {
        const NoteSequence::BatchScope batch (sequence);
        // Last first: each removal then takes a note from near the end of the stored list.
        for (auto it = ids.rbegin (); it != ids.rend (); ++it)
            sequence.removeNote (*it);
    }
    tuning.retuneNotesInSpan (from, to, {});
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    clearPointSelection ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollEditCommands::nudgeSelectionInTime (bool right, juce::ModifierKeys mods)
{
    // Shift moves by a whole beat whatever the grid and wins over Ctrl, which takes a quarter of
    // the grid step: 0.0625 on a grid of 0.25.
    double step = viewCalls.gridStepBeats ();
    if (mods.isShiftDown ())
        step = 1.0;
    else if (mods.isCtrlDown ())
        step *= 0.25;
    if (! right)
        step = -step;
    if (std::abs (step) < 1.0e-9)
        return;
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();

    if (hasPointSelection ())
    {
        // A segment i stands for its end points i and i + 1. Gathering the indices in a set per
        // note makes a point shared by two chosen segments move only once, and lets each note be
        // worked out in a single pass.
        std::map<int, std::set<int>> chosen;
        for (const auto& [id, i] : view.selectedPoints)
            chosen[id].insert (i);
        for (const auto& [id, i] : view.selectedSegments)
            chosen[id].insert ({i, i + 1});
        sequence.pushUndoSnapshot ();
        {
            const NoteSequence::BatchScope batch (sequence);
            for (const auto& [id, indices] : chosen)
            {
                const auto* note = ctx.edits.findCachedNote (id);
                if (note == nullptr || note->PP.size () < 2)
                    continue;
                const int last = (int) note->PP.size () - 1;
                const double c = note->start, b = note->len, end = c + b;
                auto points = note->PP;
                double newStart = c, newLength = b;
                // The chosen points decide what happens to the note. Both end points move it
                // whole, one end point changes its start or its length, and inner points alone
                // shift within an unchanged span.
                const bool first = indices.count (0) > 0, lastChosen = indices.count (last) > 0;
                // Point times are fractions of the note, so they need no change here: all the
                // points travel with the note, including those not chosen.
                if (first && lastChosen)
                    newStart = std::max (0.0, c + step);
                else if (first || lastChosen)
                {
                    if (first)
                    {
                        // The start cannot go below 0 and the length not below 1/64 beat. Moving
                        // the first point of a note from 4 to 6 by 0.5 gives start 4.5 and length
                        // 1.5.
                        newStart = std::max (0.0, c + step);
                        newLength = std::max (end - newStart, 1.0 / 64.0);
                    }
                    else
                        newLength = std::max (end + step, c + 1.0 / 64.0) - c;
                    // Each point is turned into a beat and back into a fraction of the new span,
                    // so that points not chosen stay at their beat. In that example a point at 0.5
                    // lies on beat 5 and becomes (5 - 4.5) / 1.5, about 0.33. Points left outside
                    // the new span are held at its edge.
                    for (int i = 0; i <= last; ++i)
                    {
                        const double time = c + b * points[(size_t) i].t + (indices.count (i) > 0 ? step : 0.0);
                        points[(size_t) i].t = juce::jlimit (0.0, 1.0, (time - newStart) / newLength);
                    }
                    // The moved end point is set to exactly 0 or 1, whatever rounding and the
                    // limits above made of it.
                    points[(size_t) (first ? 0 : last)].t = first ? 0.0 : 1.0;
                }
                else
                    for (const int i : indices)
                        if (i >= 0 && i <= last)
                            points[(size_t) i].t =
                                juce::jlimit (0.0, 1.0, points[(size_t) i].t + step / std::max (b, 1.0e-9));
                // The span and the points belong together, since the fractions were worked out for
                // the new length. Linked notes are synced after both are written.
                sequence.setNoteSpan (id, newStart, newLength);
                sequence.setPitchPoints (id, points);
                sequence.syncSmartLinkedNotes (id);
            }
        }
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }

    // The focused note moves along with the selected ones, even when it is not one of them.
    const ChosenIds ids (view.selectedNoteIds, view.focusedNoteId);
    if (ids.empty ())
        return;
    // The spans first: the edits below change what the roll's copy holds only at the next sync.
    struct Span
    {
        int id;
        double start, length;
    };
    std::vector<Span> spans;
    spans.reserve (ids.size ());
    double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
    for (const auto& n : view.notes)
        if (ids.contains (n.id))
        {
            // One note that would start before beat 0 stops the whole move, which keeps the notes'
            // distances. No undo snapshot has been pushed by then.
            if (n.start + step < 0.0)
                return;
            spans.push_back ({n.id, n.start + step, n.len});
            // The span covers the old positions, because that is where the notes left behind are.
            from = std::min (from, n.start), to = std::max (to, n.start + n.len);
        }
    if (spans.empty ())
        return;
    sequence.pushUndoSnapshot ();
    {
        const NoteSequence::BatchScope batch (sequence);
        for (const auto& span : spans)
        {
            sequence.setNoteSpan (span.id, span.start, span.length);
            sequence.syncSmartLinkedNotes (span.id);
        }
    }
    if (ctx.calls.viewSettings ().getTuneSnap ().on)
    {
        std::set<int> moved;
        for (const auto& span : spans)
            moved.insert (moved.end (), span.id);
        tuning.retuneNoteSet (moved);
        // The notes left behind may have lost their bass.
        tuning.retuneNotesInSpan (from, to, moved);
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Returns the key and the fine tune in semitones that lie n grid steps from the note. Grid steps
// are counted from key 60: with 24 divisions a step is 0.5, so one step up from 60 gives 60.5,
// returned as key 61 with fine tune -0.5. With 12 divisions, or fewer than 2, it moves by whole
// semitones and drops the fine tune.
std::pair<int, double> RollEditCommands::stepPitchOnGrid (const NoteData& note, int n) const
{
    const double p = note.nn + note.mp;
    const int divisions = ctx.view.naming.grid.pitchDivision;
    if (divisions < 2 || divisions == 12)
        return {(int) std::lround (p + n), 0.0};
    const double s = 12.0 / divisions;
    const double q = p + n * s;
    const double snapped = juce::jlimit (0.0, 127.0, std::round ((q - 60.0) / s) * s + 60.0);
    const int pitch = (int) std::lround (snapped);
    return {pitch, snapped - pitch};
}

void RollEditCommands::movePitchPointsOrTranspose (bool up, juce::ModifierKeys mods)
{
    auto& view = ctx.view;
    // Without selected points or segments the same key moves whole notes.
    if (! hasPointSelection ())
    {
        transposeNotes (up, mods);
        return;
    }
    // Alt wins over Ctrl. Only the plain step follows an EDO grid: with 24 divisions it is 0.5
    // semitones, while 0.1 and 12 stay the same on all grids.
    double step = mods.isAltDown () ? 0.1 : (mods.isCtrlDown () ? 12.0 : 1.0);
    if (! mods.isAltDown () && ! mods.isCtrlDown () && ctx.view.naming.grid.isEdoGrid ())
        step = 12.0 / ctx.view.naming.grid.pitchDivision;
    if (! up)
        step = -step;
    // Both ends of each segment join a set, so a point that is also selected itself, or shared by
    // two segments, moves by one step only.
    auto points = view.selectedPoints;
    for (const auto& [id, i] : view.selectedSegments)
        points.insert ({id, i}), points.insert ({id, i + 1});
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    {
        const NoteSequence::BatchScope batch (sequence);
        std::set<int> moved;
        for (const auto& [id, i] : points)
            if (const auto* note = ctx.edits.findCachedNote (id);
                note != nullptr && i >= 0 && i < (int) note->PP.size ())
            {
                // The pitch to step from is the cached one, which the moves in this loop do not
                // alter before the sync.
                const auto& point = note->PP[(size_t) i];
                sequence.movePitchPoint (id, i, point.t, point.p + step);
                moved.insert (id);
            }
        if (ctx.calls.viewSettings ().getTuneSnap ().on)
        {
            // A note whose points now share one value is a plain note again and retunes whole; the
            // others have only their moved points snapped.
            std::set<int> whole;
            std::set<std::pair<int, int>> bent;
            for (const int id : moved)
            {
                // Read from the sequence and not the cache, since only the sequence has the moved
                // points at this stage.
                NoteData note;
                if (! sequence.getNote (id, note) || note.PP.empty ())
                    continue;
                if (tuningsnap::hasOnePitch (note))
                    whole.insert (id);
                else
                    for (const auto& entry : points)
                        if (entry.first == id)
                            bent.insert (entry);
            }
            tuning.retuneNoteSet (whole);
            tuning.retunePitchPoints (bent);
        }
        // Comes after the retuning, so that linked notes are synced from the final pitches.
        for (const int id : moved)
        {
            pitchOps.refreshNoteAfterEdit (id);
            sequence.syncSmartLinkedNotes (id);
        }
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollEditCommands::transposeNotes (bool up, juce::ModifierKeys mods)
{
    auto& view = ctx.view;
    const ChosenIds ids (view.selectedNoteIds, view.focusedNoteId);
    // With neither a selection nor a focus, the whole roll is transposed.
    const bool everyNote = ids.empty ();
    // Selected points without a chosen note must not be taken as a wish to move every note.
    if (everyNote && ! view.selectedPoints.empty ())
        return;
    const int d = up ? 1 : -1;
    const bool edoStep = ctx.view.naming.grid.isEdoGrid () && mods.isShiftDown ();
    const auto& grid = ctx.view.naming.grid;
    // Shift alone steps to the next key of the scale, provided that the scale is locked and
    // highlighted and the grid is not an EDO one.
    const bool scaleSearch = mods.isShiftDown () && ! mods.isCtrlDown () && ! ctx.view.naming.grid.isEdoGrid ()
                             && ctx.calls.viewSettings ().getScale ().lock && grid.scaleHighlight;
    struct Move
    {
        int id;
        int pitch;
        double start, fine;
    };
    std::vector<Move> changes;
    changes.reserve (everyNote ? view.notes.size () : ids.size ());
    int low = 127, high = 0, firstPitch = 0;
    for (const auto& n : view.notes)
    {
        if (! everyNote && ! ids.contains (n.id))
            continue;
        // The default target is a semitone away, or an octave with Ctrl, and keeps the fine tune.
        // The scale search walks on from there in the same direction: in C major, up from 60, it
        // passes 61 and stops at 62. If it finds no key it leaves 0..127, which the check below
        // catches.
        std::pair<int, double> target{n.nn + (mods.isCtrlDown () ? 12 * d : d), n.mp};
        if (edoStep)
            target = stepPitchOnGrid (n, d);
        else if (scaleSearch)
            while (juce::isPositiveAndBelow (target.first, 128) && ! grid.isPitchInScale (target.first))
                target.first += d;
        if (! juce::isPositiveAndBelow (target.first, 128))
            return; // one note would leave the keyboard: nothing moves
        // The first note moved sets how far the view scrolls, so its old pitch is kept.
        if (changes.empty ())
            firstPitch = n.nn;
        low = std::min (low, n.nn), high = std::max (high, n.nn);
        changes.push_back ({n.id, target.first, n.start, target.second});
    }
    if (changes.empty ())
        return;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    {
        const NoteSequence::BatchScope batch (sequence);
        for (const auto& c : changes)
        {
            sequence.moveNote (c.id, c.pitch, c.start);
            // Only a grid step changes the fine tune; the other moves carry the note's own value,
            // so there is nothing to write.
            if (edoStep)
                sequence.setNoteFineTune (c.id, c.fine);
        }
    }
    // Taken from the targets rather than by shifting low and high, since a scale search can move
    // the notes by different amounts.
    int newLow = 127, newHigh = 0;
    for (const auto& c : changes)
        newLow = std::min (newLow, c.pitch), newHigh = std::max (newHigh, c.pitch);
    followTransposed (ctx.view.geometry, low, high, newLow, newHigh, firstPitch, changes.front ().pitch - firstPitch);
    if (ctx.calls.viewSettings ().getTuneSnap ().on)
    {
        std::set<int> moved;
        for (const auto& c : changes)
            moved.insert (c.id);
        tuning.retuneNoteSet (moved);
    }
    ctx.edits.syncFromModel ();
    keyboardNotes.auditionAfterTranspose ();
    ctx.surface.repaint ();
}

// For blocks moved as one: the new range is the old one shifted by pitchChange. The notes passed
// in must have their pitches from before the move.
void RollEditCommands::followTransposedNotes (const std::vector<NoteData>& before, int pitchChange)
{
    if (before.empty ())
        return;
    int low = 127, high = 0;
    for (const auto& n : before)
        low = std::min (low, n.nn), high = std::max (high, n.nn);
    followTransposed (ctx.view.geometry, low, high, low + pitchChange, high + pitchChange, before.front ().nn,
                      pitchChange);
}

void RollEditCommands::duplicateTranspose (bool up)
{
    auto& view = ctx.view;
    const auto ids = selectedOrFocused ();
    if (ids.empty ())
        return;
    const int d = up ? 1 : -1;
    const auto now = msCounter ();
    // A further press within 1500 ms, with the last copies still selected, moves those copies on
    // instead of making more. Pressed twice upwards on a note at 60, this gives one copy that goes
    // to 61 and then 62, while the original stays at 60.
    const bool repeat = ! lastDuplicateIds.empty () && lastDuplicateIds == ids && now - lastDuplicateTime < 1500;
    std::vector<NoteData> sources;
    std::vector<std::pair<int, double>> targets;
    for (const auto& n : view.notes)
        if (ids.count (n.id) > 0)
        {
            auto target = ctx.view.naming.grid.isEdoGrid () ? stepPitchOnGrid (n, d) : std::make_pair (n.nn + d, n.mp);
            // A single note that would leave the keyboard refuses the whole command, before the
            // undo snapshot and before a copy is made.
            if (! juce::isPositiveAndBelow (target.first, 128))
                return;
            sources.push_back (n);
            targets.push_back (target);
        }
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    std::set<int> made;
    {
        const NoteSequence::BatchScope batch (sequence);
        NoteIdRemapper remapper (sequence);
        remapper.restorePreviews = true;
        for (size_t i = 0; i < sources.size (); ++i)
        {
            if (repeat)
            {
                sequence.moveNote (sources[i].id, targets[i].first, sources[i].start);
                if (ctx.view.naming.grid.isEdoGrid ())
                    sequence.setNoteFineTune (sources[i].id, targets[i].second);
                // A moved copy keeps its id, so the set remembered for the next press stays the
                // same through a run of repeats.
                made.insert (sources[i].id);
                continue;
            }
            auto copied = sources[i];
            remapper.apply (copied);
            copied.nn = targets[i].first;
            copied.mp = targets[i].second;
            made.insert (sequence.addNote (copied));
        }
    }
    view.selectedNoteIds = made;
    // The focus has to be one of these notes: selectedOrFocused adds it to the ids, and another
    // note there would make the next press differ from lastDuplicateIds and start new copies.
    view.focusedNoteId = made.empty () ? -1 : *made.begin ();
    clearPointSelection ();
    lastDuplicateIds = made;
    lastDuplicateTime = now;
    retuneWithSnap (ctx, tuning, made);
    followTransposedNotes (sources, targets.empty () ? 0 : targets.front ().first - sources.front ().nn);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Returns whether there were notes to work on, not whether one of them changed.
bool RollEditCommands::rebaseSelection ()
{
    auto& view = ctx.view;
    std::set<int> ids = view.selectedNoteIds;
    if (ids.empty () && view.focusedNoteId >= 0)
        ids.insert (view.focusedNoteId);
    if (ids.empty ())
        return false;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    bool changed = false;
    {
        const NoteSequence::BatchScope batch (sequence);
        // The call stands left of the ||, so it runs for each id; the other way round, the first
        // success would skip the remaining notes.
        for (const int id : ids)
            changed = sequence.rebaseNoteOnFirstPoint (id) || changed;
    }
    if (changed)
    {
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
    }
    return true;
}

void RollEditCommands::zoomToFit ()
{
    auto& view = ctx.view;
    if (view.notes.empty ())
        return;
    // A selection narrows the fit to its notes; without one, all notes count.
    const bool any = ! view.selectedNoteIds.empty ();
    int low = 127, high = 0;
    double start = std::numeric_limits<double>::max (), end = std::numeric_limits<double>::lowest ();
    for (const auto& n : view.notes)
    {
        if (any && view.selectedNoteIds.count (n.id) == 0)
            continue;
        int lo = n.nn, hi = n.nn;
        // Bends widen the range to whole keys: a note at 60 with a point at 2.4 reaches up to 63,
        // and one at -0.5 reaches down to 59.
        for (const auto& p : n.PP)
        {
            lo = std::min (lo, juce::jlimit (0, 127, n.nn + (int) std::floor (p.p)));
            hi = std::max (hi, juce::jlimit (0, 127, n.nn + (int) std::ceil (p.p)));
        }
        low = std::min (low, lo), high = std::max (high, hi);
        start = std::min (start, n.start), end = std::max (end, n.start + n.len);
    }
    // Also catches the case where no note matched and the limits still have their starting values.
    if (! (end > start) || high < low)
        return;
    auto& geometry = ctx.view.geometry;
    // Folded rows are counted by position, since the keys between low and high need not all have a
    // row.
    const double rows =
        geometry.isFoldedRows ()
            ? std::ceil (std::abs (geometry.pitchToRowPosition (low) - geometry.pitchToRowPosition (high)))
            : (double) (high - low);
    const float width = geometry.noteArea ().getWidth ();
    // The zoom factors are the ones the geometry keeps: pixels per beat and rows per screen
    // divide the base beats and the 128 rows.
    const float pixelsPerBeat = juce::jlimit (1.0f, std::max (width, 128.0f), (float) (width / (end - start + 2.0)));
    // Five spare rows are added to the range: 12 rows give 128 / 17, a zoom of about 7.5.
    const float zoomY = juce::jlimit (1.0f, 42.0f, (float) (128.0 / (rows + 5.0)));
    // Two spare beats are included in the width. Notes from 4 to 12 in 1000 px get 100 px per
    // beat, so 10 beats fit; on a timeline of 64 beats that is a zoom of 6.4.
    const float beatsWide = width / pixelsPerBeat;
    const float zoomX = beatsWide > 0.0f ? (float) geometry.timelineBeats / beatsWide : geometry.zoomX;
    geometry.zoomX = zoomX;
    geometry.clampZoomX ();
    geometry.zoomY = zoomY;
    // One of the spare beats goes before the first note, unless that would put the left edge
    // before beat 0.
    geometry.scrollX = (float) std::max (0.0, start - 1.0);
    geometry.scrollY = geometry.clampScrollY ((float) geometry.pitchToRowPosition (high) - 2.0f);
    ctx.surface.repaint ();
}

void RollEditCommands::scrollRowsByKey (int direction)
{
    // While the view follows playback the key does nothing, so it does not work against the
    // following.
    if (ctx.view.followMode != 0 && ctx.view.isPlaying.load ())
        return;
    auto& geometry = ctx.view.geometry;
    // The number of rows on screen. At a zoom of 4 that is 32, so a key press scrolls 3.2 rows,
    // and with 128 rows the limits below are -8 and 104, a quarter screen past either end.
    const float r = 128.0f / geometry.zoomY;
    const float n = (float) geometry.rowCount ();
    float lo = -r / 4.0f, hi = n - r + r / 4.0f;
    // With fewer rows than half a screen the limits cross. Their middle, (n - r) / 2, is then the
    // one position allowed and centres the rows.
    if (hi < lo)
        lo = hi = (lo + hi) / 2.0f;
    geometry.scrollY = juce::jlimit (lo, hi, geometry.scrollY + 0.1f * r * (float) direction);
    ctx.surface.repaint ();
}

// Brings the selection in line with the notes the roll now holds, so that no command acts on the
// id of a note that is gone.
void RollEditCommands::dropStaleHoverAndSelection ()
{
    auto& view = ctx.view;
    std::set<int> present;
    for (const auto& n : view.notes)
        present.insert (n.id);
    if (present.count (view.focusedNoteId) == 0)
        view.focusedNoteId = -1;
    for (auto it = view.selectedNoteIds.begin (); it != view.selectedNoteIds.end ();)
        it = present.count (*it) > 0 ? std::next (it) : view.selectedNoteIds.erase (it);
    // A lost focus passes to the lowest id still selected.
    if (view.focusedNoteId < 0 && ! view.selectedNoteIds.empty ())
        view.focusedNoteId = *view.selectedNoteIds.begin ();
    // Points are selected by index, and after a change an index may name another point, so this
    // selection is dropped whole.
    clearPointSelection ();
}

} // namespace quirkstave
