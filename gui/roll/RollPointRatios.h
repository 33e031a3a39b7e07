#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

class RollTuningSnap;
struct RollPointerContext;

/** The just ratios (or the tuning's degree names) the pitch-point labels append while Tuning Snap
    holds a tuning that names its pitches. A root-dependent tuning is read from the bass sounding
    at the point, then under the note's start, then from the note itself and the pitch. Message
    thread. */

/** On the 12-tone grid: the name of the absolute pitch of point pointIndex (-1: none) of a note;
    empty with Tuning Snap off, no tuning, an equal division or a tuning without names. */
juce::String pitchPointRatioText (const RollPointerContext& roll, const RollTuningSnap& tuningSnap,
                                  const NoteData& note, int pointIndex, double pitch);
/** On an equal division the tuning fits: the same, counted from the tuning's root degree. */
juce::String edoPointRatioText (const RollPointerContext& roll, const RollTuningSnap& tuningSnap, const NoteData& note,
                                int pointIndex, double pitch);
/** Fills the view's ratio names for the points a gesture labels now (none at rest). */
void fillPointRatioNames (const RollPointerContext& roll, const RollTuningSnap& tuningSnap);

} // namespace quirkstave
