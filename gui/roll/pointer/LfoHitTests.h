#pragma once

#include "gui/paint/LfoGeometry.h"
#include "gui/paint/RollView.h"

#include <utility>

namespace quirkstave
{

/** What of a note's pitch LFOs lies under the pointer: the depth line, the rate handle and the
    wobble band, found where the painter draws them (LfoGeometry). None is hit while the roll shows
    fewer than 8 px per beat. Each returns (note id, LFO index) or (-1, -1). Message thread (or
    any thread holding a view no one writes). */
namespace hit
{
/** The active LFO, the grabbed one and those whose range holds a selected segment. */
bool isLfoShown (const RollView& view, const NoteData& note, int i);
/** Within 4 px of a shown LFO's span and 7 px of its depth line. */
std::pair<int, int> lfoEnvelopeAt (const RollView& view, const LfoGeometry& geo, float x, float y);
/** The rate handle of the active LFO, else of another current or selected note's LFOs: 7 px
    either side, 5 px past its ends. */
std::pair<int, int> lfoHandleAt (const RollView& view, const LfoGeometry& geo, float x, float y);
/** Inside the band between the depth line and its mirror below the curve, 6 px around it. */
std::pair<int, int> lfoBandAt (const RollView& view, const LfoGeometry& geo, float x, float y);
/** (note id, pitch-point segment) of the underlying pitch curve inside the span of one of the
    note's rendered LFOs that passes nearest the point, within 12 px; (-1, -1). The LFO hides that
    curve, so the plain segment test cannot find it. Only the active notes' when activeOnly is set. */
std::pair<int, int> lfoBaseSegmentAt (const RollView& view, float x, float y, bool activeOnly = false);
} // namespace hit

/** A depth pulled to a whole semitone it comes within 0.12 of (1 and up). Any thread. */
double pullToWholeSemitone (double x) noexcept;
/** The speed anchor after a click on the start lock (endLock false) or the end lock: the clicked
    lock flips and when both would be off the other comes on. Any thread. */
int toggledSpeedAnchor (int anchor, bool endLock) noexcept;

} // namespace quirkstave
