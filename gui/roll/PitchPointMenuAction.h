#pragma once

#include "model/NoteSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What the pitch-point menu's actions need of the roll: its pattern, its copy of the notes, the two
    point selections, the pitch clipboard and the point tools it opens. Message thread. */
class PitchPointMenuHost
{
public:
    using PointSet = std::set<std::pair<int, int>>; // (note id, point index)

    virtual ~PitchPointMenuHost () = default;
    virtual NoteSequence& pattern () = 0;
    /** The roll's copy of the notes, refreshed by syncFromModel. */
    virtual const std::vector<NoteData>& cachedNotes () const = 0;
    virtual void syncFromModel () = 0;
    virtual void refreshNoteAfterEdit (int noteId) = 0;
    /** Sharp or smooth handles for the pairs, then the roll and the notes' LFOs follow. */
    virtual void smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp) = 0;
    virtual void repaintRoll () = 0;
    /** The selected pitch points (the ones the menu copies) and the gestures' further selection. */
    virtual PointSet& selectedPoints () = 0;
    virtual PointSet& gesturePoints () = 0;
    /** An absolute pitch, negative when empty. */
    virtual double& pitchClipboard () = 0;
    virtual void showSetPitchPanel (const PointSet& points) = 0;
    virtual void showTuneDialogForPoints () = 0;
    /** Opens the LFO dialog over points [first, end) of the note, after its working list was
        emptied. */
    virtual void showLfoDialog (int noteId, int first, int end) = 0;
    virtual void showAdjustTimingForPoints () = 0;
};

/** Sharp (handles cleared) or smooth handles (a slope through the neighbours when the curve runs
    through the point without turning, a third of each neighbour's distance long) for the (note id,
    point index) pairs, all computed from the points as they were; one undo step. The ids of the
    notes it changed. Message thread. */
std::vector<int> smoothPitchPointHandles (NoteSequence& sequence, const std::vector<std::pair<int, int>>& points,
                                          bool sharp);

/** The handler the pitch-point menu calls with the chosen item id once it closes, with everything
    it needs taken when the menu opened. 0 (dismissed) and unknown ids do nothing, and so does every
    id once the roll is gone. Message thread. */
struct PitchPointMenuAction
{
    std::shared_ptr<PitchPointMenuHost> host;
    juce::Component::SafePointer<juce::Component> alive; // the roll
    PitchPointMenuHost::PointSet points;                 // the selection when the menu opened
    int noteId = -1, pointIndex = -1;                    // the point clicked
    int deleteId = 1, deleteSelectedId = -1;
    bool useSelection = false;
    int setPitchId = 2, adjustTimingId = 3, copyId = 4, pasteId = 5, tuneId = 6, smoothId = 7, lfoId = -1;
    int lfoNoteId = -1, lfoFirst = 0, lfoEnd = 0;
    bool removeSmoothing = false;

    /** Item ids as the menu numbers them: after "Delete Point" (1) and, when there are selected
        points to delete, their own item (2), the rest follow from h = 3 (or 2). */
    void numberItems (bool hasDeleteSelectedItem, bool hasLfoItem);

    void operator() (int result) const;

private:
    PitchPointMenuHost::PointSet workingList (bool wholeSelection) const;
    void smooth (PitchPointMenuHost& h) const;
    void deletePoints (PitchPointMenuHost& h, bool wholeSelection) const;
    void copyPitch (PitchPointMenuHost& h) const;
    void pastePitch (PitchPointMenuHost& h) const;
};

} // namespace quirkstave
