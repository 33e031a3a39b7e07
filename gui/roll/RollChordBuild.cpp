/*
 * Builds chords from the stamp palette, either on an existing note or at an empty place in the
 * roll, and offers the same notes as a ghost, as pitches or as a written edit. The palette's state
 * and the source note go through buildChordOnNote, then optionally through tuning in a scratch
 * sequence, so previews leave the roll's notes alone. Results are cached in the palette under
 * hashes of what they depend on. An arpeggio replaces its source note while a plain chord is added
 * around it, and chordOnNoteArpeggiates is the shared answer to which applies. A dismissed target
 * stays dismissed for its note until the palette's hash changes or the dismissal is cleared.
 */
#include "gui/roll/RollChordBuild.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/NoteSequence.h"
#include "tools/generators/Arpeggio.h"
#include "tools/harmony/ChordTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace quirkstave
{

namespace
{
constexpr int stampTool = 5;

bool chordHasTwoNotes (const ChordBuildParts& parts)
{
    return parts.stampSound.chordIntervals.size () >= 2;
}

/** No pitch LFO and no point more than a millionth of a semitone from the first. */
bool isFlatCurve (const NoteData& n)
{
    return n.LFO.empty () && tuningsnap::hasOnePitch (n);
}

// Folds one value into the running hash. The result depends on order, so the same values mixed in
// another sequence give another hash.
void mix (std::uint64_t& h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}

// Hashes the exact bits of the double, so even the smallest change in a value counts as a change.
void mixValue (std::uint64_t& h, double v)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &v, sizeof (bits));
    mix (h, bits);
}

// LFOs enter only by their number here; chordOnNoteFingerprint adds their times and sizes. Both
// users of this also mix in notesVersion.
void mixNote (std::uint64_t& h, const NoteData& n)
{
    mix (h, (std::uint64_t) (std::int64_t) n.nn);
    mixValue (h, n.mp);
    mixValue (h, n.start);
    mixValue (h, n.len);
    mix (h, (std::uint64_t) n.LFO.size ());
    for (const auto& p : n.PP)
    {
        mixValue (h, p.t);
        mixValue (h, p.p);
    }
}

/** The tuning the roll lands notes on: which one, its root and reference, and the grid. */
void mixTuning (std::uint64_t& h, const ChordBuildParts& parts)
{
    const auto& snap = parts.tuningSnap.settings ().getTuneSnap ();
    const int division = parts.tuningSnap.pitchDivision ();
    mix (h, snap.on ? 1u : 0u);
    mix (h, (std::uint64_t) (std::int64_t) snap.index);
    mix (h, (std::uint64_t) (std::int64_t) snap.rootSource);
    mixValue (h, snap.hz);
    mix (h, (std::uint64_t) (std::int64_t) division);
    mix (h, division < 2 || division == 12 ? 1u : 0u);
    mix (h, (std::uint64_t) (std::int64_t) tuningsnap::fixedTuningRoot (parts.tuningSnap));
    mixValue (h, parts.tuningSnap.parts.tick.mtsSignature);
    const auto& preset = parts.tuningSnap.loadedPreset;
    mix (h, preset.has_value () ? 1u : 0u);
    if (preset.has_value ())
    {
        mix (h, (std::uint64_t) preset->name.hashCode64 ());
        mix (h, preset->rootDependent ? 1u : 0u);
        mix (h, (std::uint64_t) (std::int64_t) preset->kbmMiddleNote);
        for (const auto* values : {&preset->centOffsets, &preset->scaleCents, &preset->keyPitches})
            for (const double v : *values)
                mixValue (h, v);
    }
}

/** The roll's notes sounding within from..to, but the one left out (-1: none). */
std::vector<NoteData> notesSoundingWithin (const ChordBuildParts& parts, double from, double to, int leftOut)
{
    std::vector<NoteData> out;
    // Touching is not overlapping: for 4 to 6, a note from 2 to 4 is left out and one from 5 to 7
    // is kept.
    for (const auto& n : parts.ctx.view.notes)
        if (n.id != leftOut && n.start < to && n.endBeat () > from)
            out.push_back (n);
    return out;
}

// Both are needed: a tuning can be switched on while its preset is not loaded yet. This only asks
// and loads nothing; turnSelectedNoteIntoChord does the loading.
bool tuningApplies (const ChordBuildParts& parts)
{
    return parts.tuningSnap.tuningApplies () && parts.tuningSnap.loadedPreset.has_value ();
}
} // namespace

// Serves both the chord caches and the dismissal of a target. A new palette setting that alters
// the chord has to be mixed in here, or old ghosts stay on show and a dismissed note does not come
// back when that setting changes.
std::uint64_t chordPaletteStateHash (const ChordBuildParts& parts)
{
    const auto& chords = parts.chords;
    std::uint64_t h = 0xCBF29CE484222325ull;
    mix (h, (std::uint64_t) (std::int64_t) chords.chordFamilyIndex);
    mix (h, (std::uint64_t) (std::int64_t) chords.chordTypeIndex);
    mix (h, (std::uint64_t) (std::int64_t) chords.chordInversion);
    for (const int i : parts.stampSound.chordIntervals)
        mix (h, (std::uint64_t) (std::int64_t) i);
    mix (h, chords.chordArpOn ? 1u : 0u);
    mix (h, (std::uint64_t) chords.chordArpRate);
    mix (h, (std::uint64_t) chords.chordArpFeel);
    // The gate is hashed in millionths, so 0.8 becomes 800000 and differences below that do not
    // count.
    mix (h, (std::uint64_t) (std::int64_t) std::llround (chords.chordArpGate * 1.0e6));
    mix (h, (std::uint64_t) chords.chordArpPattern);
    mix (h, (std::uint64_t) chords.chordArpOctaves);
    mix (h, chords.chordBassOn ? 1u : 0u);
    mix (h, chords.chordBassInArp ? 1u : 0u);
    mix (h, chords.bassBelowRoot () ? 1u : 0u);
    return h;
}

// The note the palette would build on now, or null. The stored id alone is not enough: the note
// must also be focused and be the only one selected, if anything is. The pointer leads to a cached
// note, so copy it before editing the sequence.
const NoteData* chordBuildTarget (const ChordBuildParts& parts)
{
    const auto* palette = parts.stampPalette.get ();
    const auto& view = parts.ctx.view;

    if (view.currentTool != stampTool || palette == nullptr || palette->stampPaletteTab != 0
        || palette->buildTargetId < 0 || parts.clicks.stamp.placementArmed || parts.stampPalette.editor () != nullptr
        || ! chordHasTwoNotes (parts) || palette->buildTargetId != view.focusedNoteId
        || view.selectedNoteIds.size () > 1
        || (view.selectedNoteIds.size () == 1 && *view.selectedNoteIds.begin () != palette->buildTargetId))
        return nullptr;

    return parts.ctx.edits.findCachedNote (palette->buildTargetId);
}

// Makes the focused note the build target unless it was dismissed. Say note 7 is dismissed: it
// stays so while the palette's hash is unchanged, and a new inversion makes it the target again.
// Focusing note 9 makes that one the target at once.
void updateChordBuildTarget (ChordBuildParts& parts)
{
    auto* palette = parts.stampPalette.get ();
    const auto& view = parts.ctx.view;

    // While a note is being placed, a box is drawn or the palette's editor is open, the target
    // stays as it was.
    if (view.currentTool != stampTool || palette == nullptr || palette->stampPaletteTab != 0
        || parts.stampPalette.editor () != nullptr || parts.clicks.stamp.placementArmed
        || parts.gestures.is (GestureKind::boxSelect))
        return;

    const int primary = view.focusedNoteId;

    // No single note is meant, so the dismissal is forgotten. The stored target id may remain,
    // since chordBuildTarget checks the focus and selection itself.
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
            parts.ctx.surface.repaint ();
        }
        return;
    }

    if (palette->dismissedHash != chordPaletteStateHash (parts))
    {
        palette->buildTargetId = primary;
        palette->dismissedNoteId = -1;
        parts.ctx.surface.repaint ();
    }
}

// Turns the palette's arpeggio settings into ArpSettings, pulling those with a fixed range into
// it. Glide, swing, velocity mode and seed are constants, so equal palette settings give equal
// arpeggio settings for the ghost and for the written chord.
std::vector<NoteData> arpeggiateChordNotes (const ChordBuildParts& parts, const std::vector<NoteData>& notes,
                                            int exprMode)
{
    const auto& chords = parts.chords;
    ArpSettings settings;
    settings.stepBeats = ChordPaletteState::chordArpStepBeats (chords.chordArpRate);
    settings.noteType = juce::jlimit (0, 2, chords.chordArpFeel);
    // The finite test comes first because clamping does not catch NaN: every comparison with it is
    // false.
    settings.gate = juce::jlimit (0.05, 1.0, std::isfinite (chords.chordArpGate) ? chords.chordArpGate : 0.8);
    settings.pattern = juce::jlimit (0, 5, chords.chordArpPattern);
    settings.octaves = juce::jlimit (1, 4, chords.chordArpOctaves);
    settings.exprMode = exprMode;
    settings.glide = 0.35;
    settings.velocityMode = 0;
    settings.swing = 0.0;
    settings.seed = 42;
    return buildArpeggio (notes, settings);
}

// True when the built notes replace the source note. With the root as bass and the bass kept out
// of the arpeggio, the source stays as the sustained bass, so the answer is false although an
// arpeggio is built.
bool chordOnNoteArpeggiates (const ChordBuildParts& parts)
{
    const auto& chords = parts.chords;
    return chords.chordArpOn && chordHasTwoNotes (parts) && ! (chords.rootIsBass () && ! chords.chordBassInArp);
}

// Builds the notes to add for a source note, before tuning. An arpeggio carries all of its chord
// tones, while a plain chord leaves out the source's own pitch. Empty when the palette has no
// intervals.
std::vector<NoteData> buildChordOnNote (const ChordBuildParts& parts, const NoteData& source)
{
    const auto& sound = parts.stampSound;
    const auto& chords = parts.chords;
    std::vector<NoteData> out;

    if (sound.chordIntervals.empty ())
        return out;

    // Filled in by chordNotes; a negative value afterwards is read as no bass.
    int bass = -1;
    const auto pitches = sound.chordNotes (source.nn, bass);
    const bool rootIsBass = chords.rootIsBass () && bass >= 0;
    // A chord note is a copy of the source, so its place, length and curves carry over. The id of
    // -1 marks it as not yet in a sequence.
    const auto copyAt = [&source] (int pitch)
    {
        NoteData n = source;
        n.id = -1;
        n.sgrp = 0;
        // These fields are kept only by a copy that stays on the source's own pitch.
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

    if (chords.chordArpOn && chordHasTwoNotes (parts))
    {
        std::vector<NoteData> list;
        // The bass goes in first, ahead of the chord tones, when it takes part in the arpeggio.
        if (bass >= 0 && chords.chordBassInArp)
            list.push_back (copyAt (bass));
        for (const int p : pitches)
            list.push_back (copyAt (p));

        out = arpeggiateChordNotes (parts, list, 1);
        for (auto& n : out)
        {
            n.id = -1;
            n.ExprLFO.clear ();
        }
        // A bass outside the arpeggio is held for the source's whole length. If the root is the
        // bass, the source note itself stays and does this, so adding one would double it.
        if (bass >= 0 && ! chords.chordBassInArp && ! rootIsBass)
            out.push_back (copyAt (bass));
        return out;
    }

    // Starts with the source's pitch, since that note stays in the roll. Source 60 with pitches
    // 60, 64 and 67 adds only 64 and 67.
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

// Builds a chord at an empty place, with no source note to copy from. A root outside 0 to 127, or
// a start or length that is not finite, gives no notes.
std::vector<NoteData> buildChordNotes (const ChordBuildParts& parts, int root, double start, double length)
{
    std::vector<NoteData> out;
    if (root < 0 || root > 127 || ! std::isfinite (start) || ! std::isfinite (length))
        return out;
    const auto& d = parts.design.expressionDefaults;
    const bool manual = d.mode == 1;
    // Mode 1 takes the manual expression values, any other mode the last ones used. The order has
    // to match the curves and edited arrays below.
    const double values[3] = {manual ? d.manualPressure : d.lastPressure, manual ? d.manualSlide : d.lastSlide,
                              manual ? d.manualPan : d.lastPan};
    for (const auto& placed : parts.stampSound.chordPlacement (root, start, length))
    {
        NoteData n;
        n.nn = juce::jlimit (0, 127, placed.pitch);
        n.start = placed.start;
        n.len = placed.length;
        n.vel = 100;
        AutomationCurve* curves[3] = {&n.PressP, &n.SlideP, &n.PanP};
        bool* edited[3] = {&n.prEd, &n.slEd, &n.paEd};
        for (int i = 0; i < 3; ++i)
        {
            // A value that is not finite becomes the middle, 0.5; others are held within 0 to 1.
            const double v = std::isfinite (values[i]) ? juce::jlimit (0.0, 1.0, values[i]) : 0.5;
            // Two equal points at 0 and 1 make a constant curve over the whole note.
            curves[i]->assign ({AutomationPoint{0.0, v}, AutomationPoint{1.0, v}});
            *edited[i] = true;
        }
        out.push_back (std::move (n));
    }
    return out;
}

// Returns the notes in the same order and number, with only their pitch curves and LFOs replaced.
// Without an active, loaded tuning they come back unchanged. The last result is kept in the
// palette, so an unchanged chord is not tuned again.
std::vector<NoteData> tuneChordNotes (const ChordBuildParts& parts, const std::vector<NoteData>& notes,
                                      const NoteData* source)
{
    if (notes.empty () || ! tuningApplies (parts))
        return notes;

    const bool arpeggiates = source != nullptr && chordOnNoteArpeggiates (parts);
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const auto& n : notes)
        mixNote (h, n);
    mix (h, (std::uint64_t) notes.size ());
    if (source != nullptr)
    {
        mix (h, (std::uint64_t) (std::int64_t) source->id);
        mixNote (h, *source);
        mix (h, arpeggiates ? 1u : 0u);
    }
    // The notes around the chord influence the tuning, so any new version of the roll's notes has
    // to miss the cache.
    mix (h, (std::uint64_t) parts.ctx.view.notesVersion);
    mixTuning (h, parts);
    // Zero is kept free, so a stored fingerprint of 0 never matches.
    if (h == 0)
        h = 1;

    auto* palette = parts.stampPalette.get ();
    if (palette != nullptr && palette->tunedChordFingerprint == h && palette->tunedChordNotes.size () == notes.size ())
        return palette->tunedChordNotes;

    // The limits start inverted so that the first note sets both; the early return guarantees
    // there is one.
    double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
    for (const auto& n : notes)
        from = std::min (from, n.start), to = std::max (to, n.endBeat ());

    // The chord is tuned among what sounds with it: a tuning that follows the bass hears the roll's
    // notes too. An arpeggio replaces its source, so the source is not among them.
    NoteSequence scratch;
    scratch.setNotes (notesSoundingWithin (parts, from, to, arpeggiates ? source->id : -1));
    std::vector<int> ids;
    {
        NoteSequence::BatchScope batch (scratch);
        for (auto n : notes)
        {
            n.id = -1;
            // ids runs parallel to notes: ids[i] is the scratch copy of notes[i], which the loop
            // below relies on.
            ids.push_back (scratch.addNote (std::move (n)));
        }
    }

    auto result = notes;
    for (size_t i = 0; i < notes.size (); ++i)
    {
        NoteData tuned;
        // A bent copy of the source keeps the source's curve, moved by its degree's share.
        if (source != nullptr && ! isFlatCurve (notes[i]))
        {
            scratch.addToPitchPoints (ids[i], tuningsnap::tuningOffsetBetween (parts.tuningSnap, *source, notes[i]));
            // If the scratch note cannot be read back, the result keeps the untuned curve.
            if (scratch.getNote (ids[i], tuned))
            {
                result[i].PP = tuned.PP;
                result[i].LFO = tuned.LFO;
            }
            // Skips the retuning below, which is meant for flat notes; this curve has already been
            // moved as a whole.
            continue;
        }
        tuningsnap::retuneNoteIn (parts.tuningSnap, scratch, ids[i]);
        if (scratch.getNote (ids[i], tuned))
            result[i].PP = tuned.PP;
    }

    if (palette != nullptr)
    {
        palette->tunedChordFingerprint = h;
        palette->tunedChordNotes = result;
    }
    return result;
}

// Gives the complete chord as it would sound, source included. An arpeggio stands alone because it
// replaces the source; otherwise a copy of the source is added last.
std::vector<NoteData> chordOnNoteNotes (const ChordBuildParts& parts, const NoteData& source,
                                        const std::vector<NoteData>& added)
{
    auto out = tuneChordNotes (parts, added, &source);
    if (chordOnNoteArpeggiates (parts))
        return out;

    auto copy = source;
    copy.id = -1;
    copy.sgrp = 0;
    if (tuningApplies (parts) && isFlatCurve (source))
    {
        double from = source.start, to = source.endBeat ();
        for (const auto& n : added)
            from = std::min (from, n.start), to = std::max (to, n.endBeat ());
        NoteSequence scratch;
        // Nothing is left out here: the source has to be in the scratch sequence under its own id,
        // because the retuning below looks it up by that id.
        scratch.setNotes (notesSoundingWithin (parts, from, to, -1));
        NoteData tuned;
        if (tuningsnap::retuneNoteIn (parts.tuningSnap, scratch, source.id) && scratch.getNote (source.id, tuned))
            copy.PP = tuned.PP;
    }
    out.push_back (std::move (copy));
    return out;
}

// Silences previews and auditions, then ends any open editor, key capture or drag before hiding
// the palette, so none of these carries on behind a hidden window. Does nothing if it is already
// hidden.
void closeChordsPalette (ChordBuildParts& parts)
{
    auto* palette = parts.stampPalette.get ();
    if (palette == nullptr || ! palette->isVisible ())
        return;
    auto& sound = parts.stampSound;
    sound.stopChordPreview ();
    sound.releaseAuditionNotes ();
    sound.auditionArmed = sound.spaceAuditionArmed = false;
    if (parts.audition.heldAuditionPlaying ())
        parts.audition.stopHeldAudition ();
    parts.stampPalette.closeEditor ();
    palette->capturingKey = false;
    palette->cancelDrag ();
    palette->closedForStates = true;
    palette->setVisible (false);
    parts.ctx.surface.repaint ();
}

namespace
{
/** What the chord built on a note depends on: the palette, the roll's notes, the source's place,
    curve and chop, and the pitches Scale Lock gives the bass and the chord. Never 0. */
std::uint64_t chordOnNoteFingerprint (const ChordBuildParts& parts, const NoteData& source)
{
    std::uint64_t h = chordPaletteStateHash (parts);
    mix (h, (std::uint64_t) parts.ctx.view.notesVersion);
    mix (h, (std::uint64_t) (std::int64_t) source.id);
    mixNote (h, source);
    for (const auto& lfo : source.LFO)
    {
        mixValue (h, lfo.t0);
        mixValue (h, lfo.t1);
        mix (h, (std::uint64_t) lfo.GP.size ());
    }
    mix (h, source.hasChop ? 1u : 0u);
    int bass = -1;
    for (const int p : parts.stampSound.chordNotes (source.nn, bass))
        mix (h, (std::uint64_t) (std::int64_t) p);
    // Mixed after the loop because chordNotes sets bass. Adding 1 turns the -1 for no bass into 0.
    mix (h, (std::uint64_t) (std::int64_t) (bass + 1));
    return h == 0 ? 1 : h;
}

// Rebuilds the chord only when its fingerprint changes. Without a palette there is nowhere to
// store it, so it is built on each call.
std::vector<NoteData> cachedChordOnNote (const ChordBuildParts& parts, const NoteData& source, bool hover)
{
    auto* palette = parts.stampPalette.get ();
    if (palette == nullptr)
        return buildChordOnNote (parts, source);
    // Target and hovered note have a slot each, so moving the pointer over other notes does not
    // throw away the target's chord.
    auto& fingerprint = hover ? palette->hoverChordFingerprint : palette->targetChordFingerprint;
    auto& notes = hover ? palette->hoverChordNotes : palette->targetChordNotes;
    const auto now = chordOnNoteFingerprint (parts, source);
    if (fingerprint != now)
    {
        notes = buildChordOnNote (parts, source);
        fingerprint = now;
    }
    return notes;
}
} // namespace

// turnSelectedNoteIntoChord writes the notes from this same call, so the ghost and the written
// chord start from the same set.
std::vector<NoteData> buildChordGhost (const ChordBuildParts& parts, const NoteData& source)
{
    return cachedChordOnNote (parts, source, false);
}

std::vector<NoteData> buildHoverChordGhost (const ChordBuildParts& parts, const NoteData& hovered)
{
    return cachedChordOnNote (parts, hovered, true);
}

// Writes the chord on the current target into the sequence and selects the result. Returns false,
// with the sequence untouched, if there is no target or nothing to add.
bool turnSelectedNoteIntoChord (ChordBuildParts& parts)
{
    const auto* target = chordBuildTarget (parts);

    if (target == nullptr)
        return false;

    // Taken by value because target points to a cached note, while source is still read after the
    // sequence has been edited and synced.
    const auto source = *target;
    const auto added = buildChordGhost (parts, source);

    if (added.empty ())
        return false;

    const bool replaces = chordOnNoteArpeggiates (parts);
    auto& sequence = parts.ctx.edits.sequence ();
    auto& view = parts.ctx.view;
    // Comes after the early returns, so a refused build leaves no undo step, and before the first
    // change, so the snapshot holds the notes without the chord.
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;

    // The preset may not be loaded yet. This has to run before tuned is read, or the chord would
    // be written untuned.
    if (parts.tuningSnap.settings ().getTuneSnap ().on && ! parts.tuningSnap.loadedPreset.has_value ())
        parts.tuningSnap.syncTuning ();
    const bool tuned = parts.tuningSnap.tuningApplies () && parts.tuningSnap.loadedPreset.has_value ();
    // Flat notes land on the tuning; a bent note keeps its drawn curve, moved by its degree's share.
    std::set<int> retune;
    // The source is retuned with the chord only if it stays and is flat; a bent source keeps its
    // curve.
    if (tuned && ! replaces && isFlatCurve (source))
        retune.insert (source.id);

    sequence.beginBatch ();

    if (replaces)
        sequence.removeNote (source.id);

    const auto& rows = parts.ctx.view.naming.rowInfo;
    for (auto note : added)
    {
        // Decided on the built note, before the sequence or the tuning touches its curve.
        const bool flat = isFlatCurve (note);
        ids.push_back (sequence.addNote (note));
        // A row with a colour of its own colours the chord notes that land on it.
        if (const auto row = rows.find (note.nn); row != rows.end () && row->second.autoColour)
            sequence.setNoteColours (ids.back (), row->second.colour, row->second.colour);
        if (tuned && flat)
            retune.insert (ids.back ());
        else if (tuned)
            sequence.addToPitchPoints (ids.back (), tuningsnap::tuningOffsetBetween (parts.tuningSnap, source, note));
    }

    // The batch is closed before the retuning, so that works on a sequence already holding the
    // whole chord.
    sequence.endBatch ();
    if (! retune.empty ())
        tuningsnap::retuneNoteSet (parts.tuningSnap, retune);
    // The view takes in the new notes before their ids become its selection.
    parts.ctx.edits.syncFromModel ();
    view.selectedNoteIds = std::set<int> (ids.begin (), ids.end ());
    view.selectedPoints.clear ();

    if (! replaces)
        view.selectedNoteIds.insert (source.id);

    // ids is not empty here, since an empty chord returned earlier.
    view.focusedNoteId = replaces ? ids.front () : source.id;

    if (auto* palette = parts.stampPalette.get ())
    {
        palette->buildTargetId = -1;
        // The chord's notes do not turn into a target until the palette changes.
        palette->dismissedNoteId = view.focusedNoteId;
        palette->dismissedHash = chordPaletteStateHash (parts);
    }

    parts.ctx.surface.repaint ();
    return true;
}

// Sets the current target aside until the palette changes. False means there was none and nothing
// was altered.
bool dismissChordBuildTarget (ChordBuildParts& parts)
{
    auto* palette = parts.stampPalette.get ();

    if (palette == nullptr || chordBuildTarget (parts) == nullptr)
        return false;

    // The id must be copied before buildTargetId is cleared below.
    palette->dismissedNoteId = palette->buildTargetId;
    palette->dismissedHash = chordPaletteStateHash (parts);
    palette->buildTargetId = -1;
    parts.stampSound.stopChordPreview ();
    parts.ctx.surface.repaint ();
    return true;
}

// Also forgets the dismissal, so a note named here is accepted even if it was just dismissed. It
// takes effect only while the conditions in chordBuildTarget hold.
void setChordBuildTarget (ChordBuildParts& parts, int noteId)
{
    if (auto* palette = parts.stampPalette.get ())
    {
        palette->buildTargetId = noteId;
        palette->dismissedNoteId = -1;
    }
}

// Gives the starting pitches of the chord that would be placed or built now, lowest first. A build
// target comes first, then a note under the pointer, then a placement in progress, and last the
// chord at the pointer.
std::vector<double> stampChordPitches (const ChordBuildParts& parts)
{
    const auto& view = parts.ctx.view;
    const auto& clicks = parts.clicks;
    // A press that moves, boxes or erases notes places nothing while its gesture lasts.
    if (view.currentTool != stampTool || clicks.stamp.stampGestureBusy)
        return {};

    std::vector<NoteData> notes;

    if (const auto* target = chordBuildTarget (parts))
        notes = chordOnNoteNotes (parts, *target, buildChordGhost (parts, *target));
    else
    {
        const auto& geo = parts.ctx.view.geometry;
        const juce::Point<float> pointer (parts.stampSound.chordMouseX, parts.stampSound.chordMouseY);
        const auto* palette = parts.stampPalette.get ();

        // A pointer outside the note area or over the visible palette points at no place in the
        // roll.
        if (! geo.noteArea ().contains (pointer)
            || (palette != nullptr && palette->isVisible () && palette->getBounds ().toFloat ().contains (pointer)))
            return {};

        const int id = hit::noteAt (view, pointer.x, pointer.y, false, false);
        const auto* hovered = parts.ctx.edits.findCachedNote (id);

        // A note within a selection of two or more does not offer a chord of its own.
        if (hovered != nullptr && (view.selectedNoteIds.size () < 2 || view.selectedNoteIds.count (id) == 0))
            notes = chordOnNoteNotes (parts, *hovered, buildHoverChordGhost (parts, *hovered));
        else if (clicks.stamp.placementArmed)
        {
            // The chord its release would write.
            const double dragged =
                parts.ctx.edits.snapBeatToGridNonNegative (geo.xToBeat (pointer.x), false) - clicks.stamp.placementBeat;
            // A press at beat 4 with the pointer snapped to beat 6 gives 2 beats. A drag below the
            // shortest length, such as one to the left, uses the palette's length instead.
            const double length = dragged < shortestDraggedChord ? parts.chords.chordLength : dragged;
            notes = tuneChordNotes (
                parts, buildChordNotes (parts, clicks.stamp.placementRow, clicks.stamp.placementBeat, length), nullptr);
        }
        else
            notes = parts.stampSound.chordPlacementNotes ();
    }

    std::vector<double> pitches;
    pitches.reserve (notes.size ());
    // The offset at the note's own start is added, so a bent or tuned note counts with the pitch
    // it begins on.
    for (const auto& n : notes)
        pitches.push_back (n.exactPitch () + n.pitchOffsetAtBeat (n.start));

    // Sorting has to come first, because unique compares neighbours only. 60.0, 64.0 and 60.00005
    // become 60.0 and 64.0.
    std::sort (pitches.begin (), pitches.end ());
    pitches.erase (
        std::unique (pitches.begin (), pitches.end (), [] (double a, double b) { return std::abs (a - b) < 0.0001; }),
        pitches.end ());
    // After the sort this keeps the eight lowest pitches.
    if (pitches.size () > 8)
        pitches.resize (8);
    return pitches;
}

} // namespace quirkstave
