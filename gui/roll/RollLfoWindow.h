#pragma once

#include "tools/expression/PitchLfoSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollLaneLfos;
class RollToolWindows;
struct RollPointerContext;
class LFODialog;
struct LfoEditState;

/** The roll's LFO Generator window: it opens the window over a run of a note's pitch points or
    over a lane edit, wires its preview, Apply, Bake, Delete and Cancel to the edit sessions and
    places it in the roll. Message thread. */
class RollLfoWindow
{
public:
    RollLfoWindow (const RollPointerContext& c, RollToolWindows& w, RollLaneLfos& l);
    ~RollLfoWindow ();

    /** The pitch LFO over points first..last of a note; nothing while the Expression panel is
        open, for a note the roll does not show, a negative first or a last past the curve.
        extraRuns: further runs of the same note that get the LFO too. lfoIndex: the note's LFO the
        window loads and edits in place (-1: the one lying on the run, if any). */
    void showLfoDialog (int noteId, int first, int last, std::vector<std::pair<int, int>> extraRuns = {},
                        int lfoIndex = -1);
    /** The window for the open lane edit: its span (or the LFO an Edit took off) loaded. */
    void showLaneDialog (const PitchLfo& load, bool editing);

    /** The open window, or null. */
    LFODialog* dialog () const;
    /** The pitch edit of the sequence the roll shows, made on first use. */
    PitchLfoSession& pitchSession ();
    /** Brings edits of the note made outside the LFO's own points into the curve the window
        previews against; push: the window is told (and previews) at once, else at the next
        refresh. True when something changed. */
    bool captureLfoDialogBase (bool push);
    /** The tick's check: an edited note re-captures; a pending change is handed over. */
    void refreshLfoDialogFromNote ();
    /** The note the open pitch edit works on, -1 when none. */
    int editedNoteId () const noexcept;
    /** Its LFO being edited in place, -1 when none. */
    int editedLfoIndex () const noexcept;

    /** A resize that keeps the note's points in time gave it a new length: the window's copy of
        the curve scales as the note's points did (times and handle x by old / new length, kept
        inside the note) and the window renders over it. Nothing unless the window edits that note. */
    void adaptLfoSessionToNoteLength (int noteId, double newLength);
    /** The note got a new last point (a resize's end point): the copy gets it too, so the points
        after the span still pair up with the note's. */
    void appendToEditRange (int noteId, const PitchPoint& point);

    /** Re-renders a note's LFOs against its points, once a cancelled edit has put them back.
        Message thread. */
    std::function<void (int noteId)> refreshNoteAfterEdit;

    /** A depth drag in the roll on the LFO the window edits: in one step the LFO takes the depth
        and the window's preview becomes points (the drag's own, rendered nothing anew), which the
        window then shows with that depth and Apply keeps. False, nothing changed, unless the
        window edits that LFO of that note. Message thread. */
    bool previewDraggedDepth (int noteId, int lfoIndex, double depth, const PitchCurve& points);

    /** Cancels whatever the window edits and closes it. */
    void cancel ();

    /** The span a pitch edit shows on its note: the points it began from and its anchors. */
    void fillView (LfoEditState& state) const;

    /** Where each of the notes would receive an LFO laid on it besides the edited one: the runs of
        its selected segments, else its lowest and highest selected point; a note with neither is
        left out (its whole curve). */
    LfoNoteSpans selectionSpans (const std::vector<int>& noteIds) const;

    /** What the window's settings say, for the sessions. */
    static LfoDialogValues valuesOf (const LFODialog& window);

private:
    const RollPointerContext& ctx;
    RollToolWindows& toolWindows;
    RollLaneLfos& laneLfos;
    std::unique_ptr<PitchLfoSession> sessionPtr;
    NoteSequence* sessionSequence = nullptr;
    bool basePending = false;

    /** Maps the live note's points onto the base copy; false when they do not fit the span. */
    bool mapLiveOntoBase (PitchCurve& base, bool& changed, double tolerance) const;
    void handBaseToWindow ();

    LFODialog& createWindow (bool cancelOpenEdit);
    void place (LFODialog& window);
    void close ();
    void refresh ();
    void previewPitch (std::vector<PitchPoint> rendered);
    void finishPitch (int how); // 0 apply, 1 bake, 2 delete, 3 cancel

    JUCE_DECLARE_NON_COPYABLE (RollLfoWindow)
};

} // namespace quirkstave
