/*
 * Passes what the click chain, the menus and the scrub code ask for on to the roll. A call ends in
 * a member of the roll, in one of its controllers, or in a free function that is handed a part of
 * the roll to work on, such as roll.chordBuild or roll.tuningSnap. The object holds nothing but a
 * reference to the roll, so each answer reflects the roll's state at the moment of the call. A
 * razor cut also works the other way: the cut function calls back into the roll through a small
 * adapter made for that one cut.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RazorCutCalls.h"
#include "gui/roll/RollAsyncCallback.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollRazorCut.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollScanTrace.h"

// The roll's side of what its click chain and its menus are given: each call is the roll's own.

namespace quirkstave
{

namespace
{
/** The Cut tool's calls, each forwarded to the roll. */
class RazorSeams final : public RazorCutCalls
{
public:
    // Keeps a reference, not a copy, so the adapter must not outlive the roll.
    explicit RazorSeams (PianoRollEditor& r) noexcept : roll (r) {}

    void moveDesignSource (int from, int to) override
    {
        // The design source follows a note whose id changes in a cut, and other ids leave it
        // alone. With source 12, a call with (12, 40) makes it 40, while (7, 40) leaves it at 12.
        if (roll.design.designSourceId == from)
            roll.design.designSourceId = to;
    }
    void refreshCutPiece (int id) override
    {
        // The refresh comes first, so the expression LFOs are rendered for a note that is already
        // refreshed.
        roll.pitchOps.refreshNoteAfterEdit (id);
        roll.pitchOps.rerenderExpressionLfos (id);
    }
    void spawnDeletePop (const std::vector<int>& noteIds) override { roll.spawnDeletePop (noteIds); }
    void showCutShapeChip (const std::vector<std::pair<int, int>>& pieces, juce::Point<float> at) override
    {
        roll.expression.showCutShapeChip (pieces, at);
    }

private:
    PianoRollEditor& roll;
};
} // namespace

bool RollControllers::ClickSeams::scanDialogPress (juce::Point<float> p)
{
    return scanDialogMouseDown (roll.pointerContext, roll.scans, p);
}

bool RollControllers::ClickSeams::scanPanelPress (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    // The qualifier is needed: inside the class the plain name finds this member first, which
    // takes two arguments, and the call with three would not compile. The same goes for the other
    // calls here that share a name with their free function.
    return quirkstave::scanPanelPress (roll.scanPanelParts, p, mods);
}

bool RollControllers::ClickSeams::scanPanelHolds (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    return quirkstave::scanPanelHolds (roll.scanPanelParts, p, mods);
}

bool RollControllers::ClickSeams::scanGripPress (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    return quirkstave::scanGripPress (roll.scanPanelParts, p, mods);
}

bool RollControllers::ClickSeams::scanCancelPress (juce::Point<float> p)
{
    // The rectangle comes from painter.painted, which the pointer context is given too, and is not
    // worked out here.
    return roll.scans.cancelPress (roll.painter.painted.scanCancelRect, p);
}

BoxPress RollControllers::ClickSeams::playbackBoxPress (juce::Point<float> p)
{
    return quirkstave::playbackBoxPress (roll.pointerContext, p);
}

// False while the box is collapsed, even for a point within the strip; the bounds are asked for
// only when it is expanded. The left and top edges count as inside, the right and bottom ones do
// not: a strip from x = 10 with width 200 holds 10 but not 210.
bool RollControllers::ClickSeams::playbackBoxHolds (juce::Point<float> p) const
{
    // The expanded box lies over the grid: a press inside it reaches nothing under it.
    return edgeControls (roll).boxExpanded && roll.playbackStripBounds ().toFloat ().contains (p);
}

bool RollControllers::ClickSeams::scanTraceActive ()
{
    return scanTraceStroke (roll.scans).active;
}

bool RollControllers::ClickSeams::startScanTrace (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    // The braces fill the trace's parts in the order its struct declares them, for this one call.
    return quirkstave::startScanTrace ({roll.pointerContext, roll.scans, roll.gestures, roll.tick}, p, mods);
}

void RollControllers::ClickSeams::applyRazorCut (juce::Point<float> from, juce::Point<float> to, int mode)
{
    // Lives on the stack until this method returns, so the cut may use it only during the call and
    // must not store it for later.
    RazorSeams razorCalls{roll};
    quirkstave::applyRazorCut (roll.pointerContext, razorCalls, from, to, mode);
}

void RollControllers::ClickSeams::setTool (int tool, int secondTool)
{
    roll.setTool (tool, secondTool);
}

ToolButtonLayout RollControllers::ClickSeams::toolIconLayout () const
{
    return roll.toolIconLayout ();
}

void RollControllers::ClickSeams::showPitchModeNotice ()
{
    roll.showPitchModeNotice ();
}

double RollControllers::ClickSeams::pitchBendUnitsPerSemitone () const noexcept
{
    return roll.pitchBendUnitsPerSemitone ();
}

int RollControllers::ClickSeams::snapPitchToScale (int pitch) const noexcept
{
    return roll.snapPitchToScale (pitch);
}

void RollControllers::ClickSeams::retuneForRootChange (int noteId)
{
    tuningsnap::retuneForRootChange (roll.tuningSnap, noteId);
}

void RollControllers::ClickSeams::retunePointAt (int noteId, double time)
{
    tuningsnap::retunePointAt (roll.tuningSnap, noteId, time);
}

void RollControllers::ClickSeams::retuneNoteSet (const std::set<int>& ids)
{
    tuningsnap::retuneNoteSet (roll.tuningSnap, ids);
}

bool RollControllers::ClickSeams::hasChordBuildTarget () const
{
    // Only the null test leaves this method, so the click chain never holds a pointer to a cached
    // note.
    return chordBuildTarget (roll.chordBuild) != nullptr;
}

void RollControllers::ClickSeams::setChordBuildTarget (int noteId)
{
    quirkstave::setChordBuildTarget (roll.chordBuild, noteId);
}

bool RollControllers::ClickSeams::turnSelectedNoteIntoChord ()
{
    return quirkstave::turnSelectedNoteIntoChord (roll.chordBuild);
}

// This method is const, but that does not make the roll const: roll is a reference member, and
// constness stops at the reference.
std::uint64_t RollControllers::ClickSeams::chordPaletteStateHash () const
{
    return quirkstave::chordPaletteStateHash (roll.chordBuild);
}

void RollControllers::ClickSeams::spawnDeletePop (const std::vector<int>& noteIds)
{
    roll.spawnDeletePop (noteIds);
}

void RollControllers::ClickSeams::showPitchDivisionDialog ()
{
    tuningsnap::showPitchDivisionDialog (roll.tuningSnap);
}

void RollControllers::ClickSeams::postNoteMenuOpen ()
{
    // The capture binds r to the roll itself. Naming roll without it would capture this adapter's
    // this pointer instead.
    RollAsyncCallback::post (roll, [&r = roll] { r.showNoteContextMenu (); });
}

bool RollControllers::ClickSeams::freeTransformMouseDown (const juce::MouseEvent& e)
{
    return roll.freeTransformMouseDown (e);
}

bool RollControllers::ClickSeams::navigatorMouseDown (const juce::MouseEvent& e)
{
    return roll.navigatorMouseDown (e);
}

bool RollControllers::ClickSeams::navigatorHolds (juce::Point<float> p) const
{
    return roll.navigator.holds (p);
}

void RollControllers::ClickSeams::applyRowColourToNote (int noteId, int noteNumber)
{
    roll.applyRowColourToNote (noteId, noteNumber);
}

// Only a position is given here, while ControllerSeams also states curveBandOnly and
// includeGhosts. A change in how the roll fills in those two therefore reaches clicks but not the
// controllers.
int RollControllers::ClickSeams::noteAt (float x, float y) const
{
    return roll.noteAt (x, y);
}

void RollControllers::ClickSeams::auditionDraggedNotes (double beat)
{
    roll.auditionDraggedNotes (beat);
}

void RollControllers::ClickSeams::auditionChordPlacement ()
{
    roll.auditionChordPlacement ();
}

juce::MouseCursor RollControllers::ClickSeams::themedCursor (bool sounding)
{
    return roll.themedCursor (sounding);
}

} // namespace quirkstave
