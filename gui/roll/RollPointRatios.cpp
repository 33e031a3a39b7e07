/*
 * Names the pitch of a pitch-curve point with the loaded tuning's own ratio or degree text.
 * fillPointRatioNames finds the points the running gesture labels, works out their absolute pitch
 * and passes it to the 12-tone or the equal-division function. Where the bass decides the root,
 * both functions gather possible roots in order of preference and return the first name that is
 * not empty, so the order of the offers is the priority. The results go into the view's
 * pointRatioNames under note id and point index.
 */
#include "gui/roll/RollPointRatios.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "settings/AppSettings.h"
#include "tools/tuning/EdoGridSteps.h"
#include "tools/tuning/TuningRatioNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quirkstave
{

namespace
{
constexpr double tolerance = 0.01; // cents

bool twelveTone (int division) noexcept
{
    // A division below 2 counts as the 12-tone grid, so code past this test can divide by the
    // division and take remainders with it.
    return division < 2 || division == 12;
}

int pitchClass (int pitch) noexcept
{
    // The remainder keeps the sign of the pitch in C++, hence the second step: -1 gives -1, then
    // 11.
    return ((pitch % 12) + 12) % 12;
}

const EditorViewState::TuneSnap& tuneSnap (const RollPointerContext& roll)
{
    return roll.calls.viewSettings ().getTuneSnap ();
}

int edoDivisions (const RollPointerContext& roll) noexcept
{
    return roll.view.naming.grid.pitchDivision;
}

/** The scale key when Tuning Snap follows it (-1: the bass decides). */
int fixedRoot (const RollPointerContext& roll)
{
    auto source = tuneSnap (roll).rootSource;
    // A negative source means the view has no choice of its own and the application setting
    // decides.
    if (source < 0)
        source = AppSettings::instance ().jiRootSource;
    const int key = roll.calls.viewSettings ().getScale ().root;
    return source == 1 && key >= 0 ? key : -1;
}

/** The loaded tuning when it names pitches and Tuning Snap is on; null otherwise. */
const TuningPreset* namingTuning (const RollPointerContext& roll, const RollTuningSnap& tuningSnap)
{
    const auto& preset = tuningSnap.loadedPreset;
    // The returned pointer refers into loadedPreset, so it holds just as long as that preset is
    // not replaced.
    if (! tuneSnap (roll).on || ! preset.has_value () || ! preset->hasRatioNames ())
        return nullptr;
    return &*preset;
}

bool otherCovers (const std::vector<NoteData>& notes, double beat, int ownId, bool endInclusive)
{
    // Both ends have a slack of 1e-9 beats. A note from beat 0 to 1 covers beat 1 with
    // endInclusive and does not without it; its start counts either way.
    for (const auto& n : notes)
        if (n.id != ownId && ! n.ghosted && n.start <= beat + 1e-9
            && (endInclusive ? beat <= n.endBeat () + 1e-9 : beat < n.endBeat () - 1e-9))
            return true;
    return false;
}

/** The degree of the root a root-dependent tuning takes at a beat: the fixed key's, else the
    bass's when another note sounds there; -1 when none does. */
int tuningDegreeAt (const RollPointerContext& roll, const TuningPreset& tuning, double beat, int ownId,
                    bool endInclusive)
{
    if (! tuning.rootDependent)
        return 0;
    const EdoGrid grid{edoDivisions (roll), 60.0};
    if (const int root = fixedRoot (roll); root >= 0)
        return grid.nearestDegree (root);
    const auto& notes = roll.view.notes;
    // With no other note there is no bass to read, and -1 makes offer in edoPointRatioText skip
    // this root.
    if (! otherCovers (notes, beat, ownId, endInclusive))
        return -1;
    return gridDegreeAt (notes, beat, grid, ownId, tuning.referenceOffsetSemitones (tuneSnap (roll).hz), &tuning,
                         endInclusive);
}

double pointValue (const NoteData& note, int index)
{
    const auto& point = note.PP[(size_t) index];
    // A point with org set takes its value from the curve at its own t, not from the stored p.
    return point.org ? evaluatePitchCurve (note.PP, point.t) : point.p;
}
} // namespace

juce::String pitchPointRatioText (const RollPointerContext& roll, const RollTuningSnap& tuningSnap,
                                  const NoteData& note, int pointIndex, double pitch)
{
    const auto* tuning = namingTuning (roll, tuningSnap);
    // lround further down has no defined result for a pitch that is not finite.
    if (tuning == nullptr || ! twelveTone (edoDivisions (roll)) || ! std::isfinite (pitch))
        return {};
    const double hz = tuneSnap (roll).hz;
    if (! tuning->rootDependent)
        return tuningRatioName (*tuning, pitch, 0, hz, tolerance);
    if (const int root = fixedRoot (roll); root >= 0)
        return tuningRatioName (*tuning, pitch, pitchClass (root), hz, tolerance);

    const auto& notes = roll.view.notes;
    const double shift = tuning->referenceOffsetSemitones (hz);
    std::vector<int> candidates;
    // Keeps the first place of a repeated pitch class, so a later offer cannot change the
    // priority.
    const auto offer = [&candidates] (int pc)
    {
        if (candidates.size () < 4 && std::find (candidates.begin (), candidates.end (), pc) == candidates.end ())
            candidates.push_back (pc);
    };
    if (pointIndex >= 0 && pointIndex < (int) note.PP.size ())
    {
        // t is a fraction of the note: start 4, length 2 and t 0.5 give beat 5.
        const double at = note.start + note.len * note.PP[(size_t) pointIndex].t;
        // A point on the note's last beat still hears a bass that stops on that same beat.
        const bool endInclusive = note.len > 0.0 && at >= note.endBeat () - 1e-9;
        if (otherNoteSoundsAt (notes, at, note))
            offer (pitchClass (soundingPitchAt (notes, at, note.id, shift, endInclusive)));
    }
    // The loop just asks whether another note sounds under the start; one hit is enough, as
    // soundingPitchAt gets the whole list.
    for (const auto& n : notes)
        if (n.id != note.id && n.start <= note.start && n.endBeat () > note.start)
        {
            offer (pitchClass (soundingPitchAt (notes, note.start, note.id, shift, false)));
            break;
        }
    offer (pitchClass (note.nn));
    // The reference offset comes off before rounding: pitch 64.3 with a shift of 0.3 offers pitch
    // class 4.
    offer (pitchClass ((int) std::lround (pitch - shift)));

    for (const int root : candidates)
        if (auto text = tuningRatioName (*tuning, pitch, root, hz, tolerance); text.isNotEmpty ())
            return text;
    return {};
}

juce::String edoPointRatioText (const RollPointerContext& roll, const RollTuningSnap& tuningSnap, const NoteData& note,
                                int pointIndex, double pitch)
{
    const auto* tuning = namingTuning (roll, tuningSnap);
    const int d = edoDivisions (roll);
    const bool namesDegrees = tuneSnap (roll).on && tuningSnap.tuningFitsPitchDivision ();
    if (tuning == nullptr || twelveTone (d) || ! namesDegrees || ! std::isfinite (pitch))
        return {};
    // Semitones in one degree, 0.5 for a division of 24.
    const double hz = tuneSnap (roll).hz, step = 12.0 / d;
    std::vector<int> candidates;
    const auto offer = [&candidates, d] (long long degree)
    {
        if (degree < 0)
            return;
        const int reduced = (int) (((degree % d) + d) % d);
        if (std::find (candidates.begin (), candidates.end (), reduced) == candidates.end ())
            candidates.push_back (reduced);
    };
    // The root does not depend on the beat here, so a single candidate is enough.
    if (! tuning->rootDependent || fixedRoot (roll) >= 0)
        offer (tuningDegreeAt (roll, *tuning, note.start, note.id, false));
    else
    {
        if (pointIndex >= 0 && pointIndex < (int) note.PP.size ())
        {
            const double t = note.PP[(size_t) pointIndex].t;
            offer (tuningDegreeAt (roll, *tuning, note.start + note.len * t, note.id, t >= 0.999999999));
        }
        offer (tuningDegreeAt (roll, *tuning, note.start, note.id, false));
        // A micro offset that is not finite would spoil the llround below, so it counts as zero.
        const double micro = std::isfinite (note.mp) ? note.mp : 0.0;
        offer (std::llround ((note.nn + micro - 60.0) / step));
        offer (std::llround ((pitch - tuning->referenceOffsetSemitones (hz) - 60.0) / step));
    }
    const EdoGrid grid{d, 60.0};
    for (const int root : candidates)
        if (auto text = edoRatioName (*tuning, grid, pitch, root, hz, tolerance); text.isNotEmpty ())
            return text;
    return {};
}

void fillPointRatioNames (const RollPointerContext& roll, const RollTuningSnap& tuningSnap)
{
    auto& view = roll.view;
    auto& names = view.pointRatioNames;
    // Cleared before the early return, so the names vanish as soon as no gesture needs them.
    names.clear ();
    const auto& m = view.gestures;
    if (namingTuning (roll, tuningSnap) == nullptr
        || ! (m.pitchPointDragActive || m.segmentDragActive || m.noteMoveActive))
        return;

    const bool edo = ! twelveTone (edoDivisions (roll));
    const auto name = [&] (int id, int index)
    {
        const auto* note = roll.edits.findCachedNote (id);
        // A dragged point is often among the selected points too; the count test keeps it from
        // being worked out twice.
        if (note == nullptr || index < 0 || index >= (int) note->PP.size () || names.count ({id, index}) > 0)
            return;
        const double pitch = note->exactPitch () + pointValue (*note, index);
        names[{id, index}] = edo ? edoPointRatioText (roll, tuningSnap, *note, index, pitch)
                                 : pitchPointRatioText (roll, tuningSnap, *note, index, pitch);
    };
    if (m.pitchPointDragActive)
    {
        name (view.focusedNoteId, m.pitchPointDragIndex);
        for (const auto& [id, index] : view.selectedPoints)
            name (id, index);
    }
    if (m.segmentDragActive)
    {
        name (m.pointSelectHoldNoteId, m.segmentStartIndex);
        name (m.pointSelectHoldNoteId, m.segmentEndIndex);
    }
    // Moving a note shifts the absolute pitch of its whole curve, so its points are named from
    // first to last.
    if (m.noteMoveActive)
        if (const auto* moved = roll.edits.findCachedNote (m.movedNoteId))
            for (int i = 0; i < (int) moved->PP.size (); ++i)
                name (m.movedNoteId, i);
}

} // namespace quirkstave
