/*
 * Hands calls made by the roll's collaborators on to the roll, which does the work and holds the
 * state. Every method but two calls the roll's method of the same name with its arguments
 * unchanged, so checks, clamping and repaints are not added on this side. The exceptions are
 * followsMtsMaster, which works out its answer from two of the roll's settings, and iconArt, which
 * hands out a member.
 */
#include "gui/roll/PianoRollEditor.h"

// The roll's side of the Tuning Snap's, the Stamp sound's and the tick's own calls: each call is the roll's own.

namespace quirkstave
{

void RollControllers::TuningStampTickSeams::syncTuning ()
{
    roll.syncTuning ();
}

MtsEspClient* RollControllers::TuningStampTickSeams::ensureMtsClient ()
{
    return roll.ensureMtsClient ();
}

void RollControllers::TuningStampTickSeams::setPitchDivision (int divisions)
{
    roll.setPitchDivision (divisions);
}

void RollControllers::TuningStampTickSeams::conformNotesToDivision ()
{
    roll.conformNotesToDivision ();
}

// Being noexcept, this ends the program if the roll's own calculation throws; the other noexcept
// forwards here share that rule.
double RollControllers::TuningStampTickSeams::pitchBendUnitsPerSemitone () const noexcept
{
    return roll.pitchBendUnitsPerSemitone ();
}

int RollControllers::TuningStampTickSeams::snapPitchToScale (int pitch) const noexcept
{
    return roll.snapPitchToScale (pitch);
}

void RollControllers::TuningStampTickSeams::spawnDeletePop (const std::vector<int>& noteIds)
{
    roll.spawnDeletePop (noteIds);
}

std::pair<int, int> RollControllers::TuningStampTickSeams::chordOctavePair (int root, int chordNotes) const
{
    return roll.chordOctavePair (root, chordNotes);
}

void RollControllers::TuningStampTickSeams::updateStrikeLabels ()
{
    roll.updateStrikeLabels ();
}

void RollControllers::TuningStampTickSeams::pollMtsTuning ()
{
    roll.pollMtsTuning ();
}

// Both conditions must hold: with source index 900000 chosen but snap off the answer is false, as
// it is with snap on and a list entry chosen.
bool RollControllers::TuningStampTickSeams::followsMtsMaster () const
{
    return roll.rollView.tuningSourceId == RollTuningSnap::mtsEspTuningIndex && roll.getTuneSnap ().on;
}

void RollControllers::TuningStampTickSeams::repaintNoteAreaColumn (float x)
{
    roll.repaintNoteAreaColumn (x);
}

// The roll keeps ownership: the reference is to its own member, so changes made through it show in
// the roll, and it must not outlive the roll.
RollIconArt& RollControllers::TuningStampTickSeams::iconArt () noexcept
{
    return roll.iconArt;
}

void RollControllers::TuningStampTickSeams::rebuildPencilCursor ()
{
    roll.rebuildPencilCursor ();
}

bool RollControllers::TuningStampTickSeams::isPointerDragActive () const noexcept
{
    return roll.isPointerDragActive ();
}

bool RollControllers::TuningStampTickSeams::bottomPanelSettled () const noexcept
{
    return roll.bottomPanelSettled ();
}

bool RollControllers::TuningStampTickSeams::isTimerRunning () const noexcept
{
    return roll.isTimerRunning ();
}

void RollControllers::TuningStampTickSeams::startTimer (int intervalMs)
{
    roll.startTimer (intervalMs);
}

} // namespace quirkstave
