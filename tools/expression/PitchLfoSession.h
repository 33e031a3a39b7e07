#pragma once

#include "model/NoteSequence.h"

#include <map>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What the LFO dialog reports of its settings: everything of a pitch LFO but its span. */
struct LfoDialogValues
{
    double cycles = 2.0, depth = 2.0;
    bool tied = true, perp = false;
    int speedAnchor = 0;
    AutomationCurve shape, depthCurve, speedCurve;
};

/** The process-wide memory of the last LFO laid: the quick LFO gesture lays it again. */
struct LastLfoMemory
{
    double rate = 4.0; // cycles per beat
    AutomationCurve shape;
    bool perp = false;
    bool valid = false;

    /** Rate from the LFO's cycles over its span (0.05..64), its shape when it has one, its perp. */
    void rememberLastLfo (const PitchLfo& lfo, double noteLengthBeats);
    static LastLfoMemory& process ();
};

/** Per note id, the anchor pairs (ends included) its own selection gives an LFO laid on it: the
    runs of its selected curve segments, else its lowest and highest selected point. A note left out
    takes its whole curve. */
using LfoNoteSpans = std::map<int, std::vector<std::pair<int, int>>>;
/** The pairs of a note, empty (the whole curve) when it is left out. Any thread. */
const std::vector<std::pair<int, int>>& spansOf (const LfoNoteSpans& spans, int noteId);

/** Cycles for a span of the given beats at a rate (cycles per beat): whole and at least 1 with speed
    anchor mode 2, else 0.1..1000. */
double lfoCyclesForSpan (double spanBeats, double rate, int speedAnchor) noexcept;

/** The LFOs a template lays on a note over its runs (anchor index pairs, ends included), rendered
    over the note's points; runs an existing LFO overlaps are left out. rate 0 keeps the template's
    cycles. The model is untouched. */
std::vector<PitchLfo> buildLfosForNote (const NoteData& note, const PitchLfo& templateLfo, double rate,
                                        const std::vector<std::pair<int, int>>& runs);

/** Adds the LFOs of buildLfosForNote to the note in the sequence (each through addPitchLfo);
    returns how many. Message thread. */
int applyLfoToNote (NoteSequence& sequence, const NoteData& note, const PitchLfo& templateLfo, double rate,
                    const std::vector<std::pair<int, int>>& runs);

/** One open pitch LFO edit over a run of a note's points: the live preview written into the model
    without an undo step, and what Apply, Bake, Delete and Cancel leave behind. The roll drives it
    from the dialog's callbacks. Message thread. */
class PitchLfoSession
{
public:
    explicit PitchLfoSession (NoteSequence& s) : sequence (s) {}

    /** Opens an edit; an edit already open is cancelled first, so its preview never stays behind.
        False (nothing opened) for an unknown note, a start index below 0, an end index not below
        the point count or a start not before the end. otherNotes get the LFO too unless an LFO of
        the note lies within 0.005 of both anchors; that one is edited in place, or lfoIndex when it
        names one of the note's LFOs. Message thread. */
    bool open (int noteId, int startIndex, int endIndex, const std::vector<int>& otherNotes = {},
               const std::vector<std::pair<int, int>>& extraRuns = {}, int lfoIndex = -1);
    bool isOpen () const noexcept { return noteId >= 0; }

    /** Writes the dialog's rendering into the note (tied: between the anchors, which take its end
        handles; untied: in their place), also for an LFO edited in place, whose own rendered points
        stay empty meanwhile. No undo step. */
    void preview (const PitchCurve& rendered, bool tied);

    /** The LFO the dialog's values make over the edit's span with the last preview's points. */
    PitchLfo currentLfo (const LfoDialogValues& values) const;
    /** One undo step each, taken once the note's own points are back and the edited LFO holds its
        rendered points again; every one closes the edit. matchRate is cycles per beat (0: each span
        keeps the dialog's cycles). */
    void apply (const LfoDialogValues& values, double matchRate = 0.0);
    void bake (const LfoDialogValues& values, double matchRate = 0.0);
    void remove ();
    /** No undo step: the note's points go back (an LFO's anchors follow them) and an LFO edited in
        place gets its rendered points back; the roll re-renders the note after. */
    void cancel ();

    /** Keeps the span at its beats when the note under edit is resized. */
    void adaptToNoteLength (int id, double newLength);

    //==================================================================== state
    int noteId = -1;
    int startIndex = -1, endIndex = -1;
    int editIndex = -1; // the note's LFO edited in place, -1 for a new one
    /** editIndex lies on the run's ends, so the window offers to delete it; an LFO named off them is
        edited too, but the window opens on it as on a new one. */
    bool reused = false;
    PitchCurve originalPoints;
    /** The LFO edited in place as it was when the edit opened. */
    PitchLfo heldLfo;
    PitchCurve previewPoints;
    double noteLength = 1.0;
    double spanStartTime = 0.0, spanEndTime = 1.0, spanStartValue = 0.0, spanEndValue = 0.0;
    std::vector<int> otherNoteIds;
    /** Where the other notes receive the LFO; the roll sets it from its selection before each
        preview and before Apply or Bake. */
    LfoNoteSpans otherNoteSpans;
    std::vector<std::pair<int, int>> extraRuns; // the first is the edit's own
    /** The last LFO applied or baked and its matched rate (0 when none), for the repeat. */
    PitchLfo lastApplied;
    double lastAppliedRate = 0.0;
    bool hasLastApplied = false;

private:
    NoteSequence& sequence;

    void restoreOriginal ();
    void restoreHeldRendering ();
    void close ();
    void layOnOtherNotes (const PitchLfo& lfo, double rate, bool bakeThem);
};

/** Lays the last applied LFO on every note over its spans, cycles rounded (at least 1), one undo
    step. Nothing without notes or a last LFO. */
void repeatLastLfo (NoteSequence& sequence, const PitchLfoSession& session, const std::vector<int>& noteIds,
                    const LfoNoteSpans& spans = {});

} // namespace quirkstave
