/*
 * Turns a single focused note into a chord from the stamp palette's current choice, either by
 * adding notes around it or by replacing it with an arpeggio. One function picks the target as
 * focus and selection change, and another checks it again at each use, before the notes are built
 * and written. Dismissing a target stores its id with a hash of the palette's choices, so the note
 * stays dismissed until those choices change or the single-note selection is lost.
 */
#include "roll/RollChordBuild.h"

#include "roll/PianoRollEditor.h"
#include "roll/TuningSnapModal.h"
#include "tools/generators/Arpeggio.h"
#include "tools/harmony/windows/StampPalette.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
constexpr int stampTool = 5;

bool chordHasTwoNotes (const PianoRollEditor& roll)
{
    return roll.stampSound.chordIntervals.size () >= 2;
}

/** No pitch LFO and no point more than a millionth of a semitone from the first. */
bool isFlatCurve (const NoteData& n)
{
    if (! n.LFO.empty ())
        return false;
    // With no points the test is never called and the curve counts as flat, so front () is not
    // used on an empty list.
    return std::all_of (n.PP.begin (), n.PP.end (),
                        [&n] (const PitchPoint& p) { return std::abs (p.p - n.PP.front ().p) <= 1e-6; });
}

void mix (std::uint64_t& h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}
} // namespace

std::uint64_t chordPaletteStateHash (const PianoRollEditor& roll)
{
    const auto* palette = roll.stampPalette.get ();
    const auto& sound = roll.stampSound;
    std::uint64_t h = 0xCBF29CE484222325ull;

    if (palette != nullptr)
    {
        mix (h, (std::uint64_t) (std::int64_t) palette->choice.chordFamilyIndex);
        mix (h, (std::uint64_t) (std::int64_t) palette->choice.chordTypeIndex);
    }

    mix (h, (std::uint64_t) (std::int64_t) sound.chordInversion);
    for (const int i : sound.chordIntervals)
        mix (h, (std::uint64_t) (std::int64_t) i);
    mix (h, sound.arp.on ? 1u : 0u);
    mix (h, (std::uint64_t) sound.arp.rate);
    mix (h, (std::uint64_t) sound.arp.feel);
    // The gate is rounded to millionths, so tiny floating-point differences do not count as a
    // change: 0.8 becomes 800000.
    mix (h, (std::uint64_t) (std::int64_t) std::llround (sound.arp.gate * 1.0e6));
    mix (h, (std::uint64_t) sound.arp.pattern);
    mix (h, (std::uint64_t) sound.arp.octaves);
    // This flag and the last one together tell the bass options apart: 0 gives 0 and 0, 1 gives 1
    // and 1, 2 gives 1 and 0.
    mix (h, sound.chordBassOption != 0 ? 1u : 0u);
    mix (h, sound.arp.bassInArp ? 1u : 0u);
    mix (h, sound.chordBassOption == 1 ? 1u : 0u);
    return h;
}

// Returns a pointer into the roll's cached notes, or null unless the stored target is the focused
// note and no other note is selected. Callers that edit the sequence should copy the note first.
const NoteData* chordBuildTarget (const PianoRollEditor& roll)
{
    const auto* palette = roll.stampPalette.get ();
    const auto& view = roll.rollView;

    if (view.currentTool != stampTool || palette == nullptr || palette->tab != 0 || palette->buildTargetId < 0
        || roll.clicks.stamp.placementArmed || roll.stampPalette.editor () != nullptr || ! chordHasTwoNotes (roll)
        || palette->buildTargetId != view.focusedNoteId || view.selectedNoteIds.size () > 1
        || (view.selectedNoteIds.size () == 1 && *view.selectedNoteIds.begin () != palette->buildTargetId))
        return nullptr;

    return roll.findCachedNote (palette->buildTargetId);
}

void updateChordBuildTarget (PianoRollEditor& roll)
{
    auto* palette = roll.stampPalette.get ();
    const auto& view = roll.rollView;

    if (view.currentTool != stampTool || palette == nullptr || palette->tab != 0
        || roll.stampPalette.editor () != nullptr || roll.clicks.stamp.placementArmed)
        return;

    const int primary = view.focusedNoteId;

    // A focused note with an empty selection still qualifies. Otherwise the dismissal is
    // forgotten; the old target id may stay, because chordBuildTarget () rejects it while focus or
    // selection disagree.
    if (primary < 0 || view.selectedNoteIds.size () > 1
        || (view.selectedNoteIds.size () == 1 && *view.selectedNoteIds.begin () != primary))
    {
        palette->dismissedNoteId = -1;
        return;
    }

    if (primary != palette->dismissedNoteId)
    {
        if (palette->buildTargetId != primary)
        {
            palette->buildTargetId = primary;
            roll.repaint ();
        }
        return;
    }

    // The dismissed note becomes a target again once the palette's hash differs from the one
    // stored at dismissal.
    if (palette->dismissedHash != chordPaletteStateHash (roll))
    {
        palette->buildTargetId = primary;
        palette->dismissedNoteId = -1;
        roll.repaint ();
    }
}

// True when the arpeggio replaces the source note. With bass option 2 and the bass outside the
// arpeggio, the source stays and serves as the held bass.
bool chordOnNoteArpeggiates (const PianoRollEditor& roll)
{
    const auto& sound = roll.stampSound;
    return sound.arp.on && chordHasTwoNotes (roll) && ! (sound.chordBassOption == 2 && ! sound.arp.bassInArp);
}

std::vector<NoteData> buildChordOnNote (const PianoRollEditor& roll, const NoteData& source)
{
    const auto& sound = roll.stampSound;
    std::vector<NoteData> out;

    if (sound.chordIntervals.empty ())
        return out;

    int bass = -1;
    const auto pitches = sound.chordNotes (source.nn, bass);
    const bool rootIsBass = sound.chordBassOption == 2 && bass >= 0;
    const auto copyAt = [&source] (int pitch)
    {
        NoteData n = source;
        n.id = -1;
        n.sgrp = 0;
        // Compared before the clamp below, so these fields survive only at the source's own pitch.
        // A pitch of 130 resets them and is then stored as 127.
        if (pitch != source.nn)
        {
            n.jim = false;
            n.jik = n.jif = 0;
            n.jin = n.jid = 1;
        }
        n.nn = juce::jlimit (0, 127, pitch);
        n.mp = 0.0;
        return n;
    };

    if (sound.arp.on && chordHasTwoNotes (roll))
    {
        std::vector<NoteData> list;
        if (bass >= 0 && sound.arp.bassInArp)
            list.push_back (copyAt (bass));
        for (const int p : pitches)
            list.push_back (copyAt (p));

        ArpSettings settings;
        settings.stepBeats = StampArpChoice::stepBeats (sound.arp.rate);
        settings.noteType = juce::jlimit (0, 2, sound.arp.feel);
        settings.gate = juce::jlimit (0.05, 1.0, sound.arp.gate);
        settings.pattern = juce::jlimit (0, 5, sound.arp.pattern);
        settings.octaves = juce::jlimit (1, 4, sound.arp.octaves);
        settings.exprMode = 1;
        out = buildArpeggio (list, settings);
        for (auto& n : out)
        {
            n.id = -1;
            n.ExprLFO.clear ();
        }
        // A bass left out of the arpeggio is added at the source's full length, except in option
        // 2, where the source note already fills that role.
        if (bass >= 0 && ! sound.arp.bassInArp && ! rootIsBass)
            out.push_back (copyAt (bass));
        return out;
    }

    // The source stays in the sequence, so its pitch counts as taken. A source at 60 with pitches
    // 60, 64, 67 and 67 yields only 64 and 67.
    std::vector<int> taken{source.nn};
    for (const int p : pitches)
    {
        if (std::find (taken.begin (), taken.end (), p) != taken.end ())
            continue;
        taken.push_back (p);
        out.push_back (copyAt (p));
    }

    if (bass >= 0 && ! rootIsBass && bass != source.nn)
        out.push_back (copyAt (bass));

    return out;
}

bool turnSelectedNoteIntoChord (PianoRollEditor& roll)
{
    const auto* target = chordBuildTarget (roll);

    if (target == nullptr)
        return false;

    // A copy is needed because the edits below can change or remove the note the pointer leads to.
    const auto source = *target;
    const auto added = buildChordOnNote (roll, source);

    // Leaving before the snapshot avoids an undo step that changes nothing.
    if (added.empty ())
        return false;

    const bool replaces = chordOnNoteArpeggiates (roll);
    auto& sequence = roll.getSequence ();
    auto& view = roll.rollView;
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;

    // The tuning has to be loaded before the next line tests for a preset.
    if (roll.getTuneSnap ().on && ! roll.tuningSnap.loadedPreset.has_value ())
        roll.tuningSnap.syncTuning ();
    const bool tuned = roll.usesTwelveToneNames () && roll.tuningSnap.loadedPreset.has_value ();
    // Flat notes land on the tuning; a bent note keeps its drawn curve, moved by its degree's share.
    std::set<int> retune;
    if (tuned && ! replaces && isFlatCurve (source))
        retune.insert (source.id);

    sequence.beginBatch ();

    if (replaces)
        sequence.removeNote (source.id);

    for (auto note : added)
    {
        const bool flat = isFlatCurve (note);
        ids.push_back (sequence.addNote (note));
        if (tuned && flat)
            retune.insert (ids.back ());
        else if (tuned)
            sequence.addToPitchPoints (ids.back (), tuningsnap::tuningOffsetBetween (roll, source, note));
    }

    // Retuning waits until the batch has ended and the new notes have their ids.
    sequence.endBatch ();
    if (! retune.empty ())
        tuningsnap::retuneNoteSet (roll, retune);
    roll.syncFromModel ();
    view.selectedNoteIds = std::set<int> (ids.begin (), ids.end ());
    view.selectedPoints.clear ();

    if (! replaces)
        view.selectedNoteIds.insert (source.id);

    // A replaced source can no longer hold focus, so the first added note takes it; ids is not
    // empty because added was not.
    view.focusedNoteId = replaces ? ids.front () : source.id;

    if (auto* palette = roll.stampPalette.get ())
    {
        palette->buildTargetId = -1;
        // The chord's notes do not turn into a target until the palette changes.
        palette->dismissedNoteId = view.focusedNoteId;
        palette->dismissedHash = chordPaletteStateHash (roll);
    }

    roll.repaint ();
    return true;
}

// Returns false when there is no valid target. The id and hash are stored before the target is
// cleared, since the id is read from it.
bool dismissChordBuildTarget (PianoRollEditor& roll)
{
    auto* palette = roll.stampPalette.get ();

    if (palette == nullptr || chordBuildTarget (roll) == nullptr)
        return false;

    palette->dismissedNoteId = palette->buildTargetId;
    palette->dismissedHash = chordPaletteStateHash (roll);
    palette->buildTargetId = -1;
    roll.stampSound.stopChordPreview ();
    roll.repaint ();
    return true;
}

// Clearing the dismissal lets even a note just dismissed be chosen; chordBuildTarget () still
// checks tool, focus and selection before it is used.
void setChordBuildTarget (PianoRollEditor& roll, int noteId)
{
    if (auto* palette = roll.stampPalette.get ())
    {
        palette->buildTargetId = noteId;
        palette->dismissedNoteId = -1;
    }
}

} // namespace quirkstave
