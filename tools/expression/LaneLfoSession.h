#pragma once

#include "model/LfoRendering.h"
#include "model/NoteSequence.h"
#include "tools/expression/PitchLfoSession.h"

#include <optional>
#include <vector>

namespace quirkstave
{

/** The LFO dialog works in semitones; a 0..1 lane is shown to it on -6..+6. */
inline double laneValueToDialog (double v) noexcept
{
    return 12.0 * v - 6.0;
}

/** A rendering of the dialog back in lane units: values (p + 6) / 12 clamped to 0..1, handle
    heights divided by 12, times start + x length and x offsets times length (0 and 1 keep them),
    the broken flag copied and the end marker dropped. Any thread. */
std::vector<AutomationPoint> dialogPointsToLane (const PitchCurve& rendered, double start = 0.0, double length = 1.0);

/** One open LFO edit over a run of a lane's points: a note's pressure, slide or pan lane (times
    are note positions) or a CC lane (times are beats; the dialog sees the run as 0..1). While it
    is open the dialog's rendering stands in the lane without an undo step; Apply puts the lane's
    own points back, takes one undo step and stores the LFO with its rendered points; Cancel puts
    everything back and takes none. An LFO taken off for Edit is back in its place in the undo
    step Apply takes; after Cancel it is back in its place on a note, at the end of the list on a
    CC lane. A CC lane's points stand in the order they are written, never sorted again.
    Message thread. */
class LaneLfoSession
{
public:
    explicit LaneLfoSession (NoteSequence& s) : sequence (s) {}

    /** Opens an edit of points i0..i1 of a note's lane (selector 1 pressure, 2 slide, else pan).
        An edit already open is cancelled first. False, with nothing changed, for a missing note,
        indices out of range or i0 not below i1. */
    bool openExpression (int noteId, int selector, int i0, int i1);
    /** The same over points i0..i1 of a CC lane; a run shorter than 0.01 beat is refused. */
    bool openCc (int laneId, int i0, int i1);
    bool isOpen () const noexcept { return active; }
    bool isCcLane () const noexcept { return ccLane; }

    /** The curve the dialog's wave rides on: the lane as it was when the edit opened, on the
        dialog's scale (a CC run's time clamped to 0..1). */
    LfoBaseFunction baseFunction () const;
    /** The span the dialog shows: times (0..1 on a CC lane) and values on the dialog's scale. */
    PitchLfo dialogSpan () const;

    /** Writes the dialog's rendering in place of points i0..i1 (fewer than two rendered points:
        the straight run). No undo step. */
    void preview (const PitchCurve& rendered);
    /** One undo step holding the lane (and an LFO taken off for Edit) as before; then the LFO is
        stored: on a note's lane it replaces the lane's LFOs it overlaps; on a CC lane it joins
        them. */
    void apply (const LfoDialogValues& values);
    void cancel ();

    /** Opens an edit of an existing LFO over its anchors (or the points at its span ends) and
        takes it off while the dialog shows it. Returns what the dialog loads; nothing, with the
        LFO left on, when the run would not open. */
    std::optional<PitchLfo> editExpressionLfo (int noteId, int lfoIndex);
    std::optional<PitchLfo> editCcLfo (int laneId, int lfoIndex);

    //==================================================================== the record of the edit
    int noteId = -1, selector = 0, laneId = -1;
    int i0 = -1, i1 = -1, pointCount = 2;
    double t0 = 0.0, t1 = 1.0, v0 = 0.5, v1 = 0.5, noteLength = 1.0;
    std::vector<AutomationPoint> savedPoints;
    /** The new run's first and last points in the previewed lane. */
    bool endpointsValid = false;
    AutomationPoint firstPoint, lastPoint;

private:
    NoteSequence& sequence;
    bool active = false, ccLane = false;
    /** The LFO Edit took off, and where it stood. */
    std::optional<ExpressionLfo> editedExpression;
    std::optional<LaneLfo> editedCc;
    int editedIndex = -1;

    void writeLane (const std::vector<AutomationPoint>& points);
    /** atEnd: the LFO goes to the end of its list (a cancelled Edit), not to its old place. */
    void putEditedBack (bool atEnd);
    void close ();
};

//============================================================================== the LFO menus' actions
// Each takes one undo step (Delete also for an LFO that is not there), as the menus do.

/** The LFO's rendered points in place of the lane's points under its span; the LFO goes. */
void bakeExpressionLfo (NoteSequence& sequence, int noteId, int lfoIndex);
void deleteExpressionLfoWithUndo (NoteSequence& sequence, int noteId, int lfoIndex);
/** The same on a CC lane: the points before the span, the LFO's, those after it, in that order. */
void bakeCCLaneLfo (NoteSequence& sequence, int laneId, int lfoIndex);
void deleteCcLaneLfo (NoteSequence& sequence, int laneId, int lfoIndex);

} // namespace quirkstave
