#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <utility>

namespace quirkstave
{

struct RollEdgeControls;

/** What the pointer gestures ask of the roll's tools that live beside it: Tuning Snap after an
    edit, the Scan Audio dialog and panel, the Brush trace over a scan layer, and the small edge
    controls' rectangles. Each forwards to the tool with the roll. Message thread. */
class GestureToolCalls
{
public:
    virtual ~GestureToolCalls () = default;

    // With Tuning Snap on, what an edit lands on the loaded tuning (the gesture took the undo step).
    /** The selected points and the ends of the selected segments; false when none is selected. */
    virtual bool retuneSelectedPoints () = 0;
    /** The notes, then the notes sounding with them. */
    virtual void retuneNoteSet (const std::set<int>& ids) = 0;
    /** The note drawn or moved, then the notes sounding with it follow their new bass. */
    virtual void retuneForRootChange (int noteId) = 0;
    /** The point of the note lying at time (0..1 within it), when one lies there. */
    virtual void retunePointAt (int noteId, double time) = 0;
    /** Just these (note id, point index) points. */
    virtual void retunePitchPoints (const std::set<std::pair<int, int>>& points) = 0;

    /** The open Scan Audio dialog's double click; true when it took it. */
    virtual bool scanDialogDoubleClick (juce::Point<float> p) = 0;
    /** The Scan panel's hover (true while inside). */
    virtual bool scanPanelHover (juce::Point<float> p) = 0;
    /** The Brush trace's drag and release; false when no trace is under way. */
    virtual bool dragScanTrace (juce::Point<float> p) = 0;
    virtual bool finishScanTrace () = 0;

    /** The edge controls' rectangles as last painted. */
    virtual const RollEdgeControls& edgeControls () = 0;
};

} // namespace quirkstave
