/*
 * Gives the controllers the roll's sound, view, tuning and bench calls through one object that
 * stands in for four interfaces, so a controller can depend on a narrow interface and not on the
 * editor class. The methods keep no state and check nothing: arguments and results pass through
 * unchanged, and any limits are applied further on. Retuning goes to the tuningsnap functions with
 * the roll's Tuning Snap, the panel fold gets just the tick, and closing the row card is posted.
 * Controllers receive this object before the roll is built, so their constructors must not call
 * it.
 */
#include "gui/roll/ExpressionFold.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollAsyncCallback.h"
#include "gui/roll/TuningSnapModal.h"

// The roll's side of the sound and view calls its controllers are given: each call is the roll's own.

namespace quirkstave
{

// As with the other noexcept calls here, an exception thrown further down would end the program
// and not reach the controller.
int RollControllers::ControllerSeams::previewPitchBendValue (const NoteData& note, double position) const noexcept
{
    return roll.previewPitchBendValue (note, position);
}

// ClickSeams answers from the same roll method, so clicks and controllers convert bends with one
// factor.
double RollControllers::ControllerSeams::pitchBendUnitsPerSemitone () const noexcept
{
    return roll.pitchBendUnitsPerSemitone ();
}

int RollControllers::ControllerSeams::snapPitchToScale (int pitch) const noexcept
{
    return roll.snapPitchToScale (pitch);
}

int RollControllers::ControllerSeams::finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato)
{
    return roll.finishRecordedNote (noteId, fromAudio, captureVibrato);
}

double RollControllers::ControllerSeams::polishReferenceOffset (const NoteData& note) const noexcept
{
    return roll.polishReferenceOffset (note);
}

void RollControllers::ControllerSeams::setGrooveSettings (const GrooveSettings& groove)
{
    roll.setGrooveSettings (groove);
}

void RollControllers::ControllerSeams::closeRowCardLater ()
{
    // The row card is itself given these calls, so it can ask for its own closing from inside one
    // of its handlers. Posting keeps close () from running in the middle of that handler.
    RollAsyncCallback::post (roll, [&r = roll] { r.rowCard.close (); });
}

double RollControllers::ControllerSeams::gridStepBeats () const noexcept
{
    return roll.gridStepBeats ();
}

void RollControllers::ControllerSeams::syncGrooveFromModel ()
{
    roll.syncGrooveFromModel ();
}

void RollControllers::ControllerSeams::setTooltip (const juce::String& text)
{
    roll.setTooltip (text);
}

void RollControllers::ControllerSeams::openScanDialogForFile (const juce::File& file)
{
    roll.openScanDialogForFile (file);
}

juce::String RollControllers::ControllerSeams::modalBlockReason () const
{
    return roll.modalBlockReason ();
}

juce::StringArray RollControllers::ControllerSeams::runPaintProbe (int x, int y)
{
    return roll.runPaintProbe (x, y);
}

int RollControllers::ControllerSeams::timelineViewBeats ()
{
    return roll.timelineViewBeats ();
}

void RollControllers::ControllerSeams::scrollBy (float beats)
{
    roll.scrollBy (beats);
}

// A set brings the ids sorted and without repeats: 5, 3, 5 arrives as 3, 5. The vector that
// spawnDeletePop takes keeps the caller's order and any repeats.
void RollControllers::ControllerSeams::spawnDeletePopForIds (const std::set<int>& noteIds)
{
    roll.spawnDeletePopForIds (noteIds);
}

void RollControllers::ControllerSeams::startExpressionPanelFold ()
{
    // Without the qualifier the name would find this member, which takes no argument, and the call
    // would not compile.
    quirkstave::startExpressionPanelFold (roll.tick);
}

void RollControllers::ControllerSeams::markUserActivity () noexcept
{
    roll.markUserActivity ();
}

void RollControllers::ControllerSeams::repaintPlayhead ()
{
    roll.repaintPlayhead ();
}

juce::Rectangle<float> RollControllers::ControllerSeams::playheadStripArea () const noexcept
{
    return roll.playheadStripArea ();
}

// This call and the two for the occluders below are passed on separately. Nothing here ties them
// together, so their order is up to the caller.
void RollControllers::ControllerSeams::startOverlayHandOver ()
{
    roll.startOverlayHandOver ();
}

void RollControllers::ControllerSeams::releasePendingOccluders ()
{
    roll.releasePendingOccluders ();
}

void RollControllers::ControllerSeams::rebuildPlayheadOccluders ()
{
    roll.rebuildPlayheadOccluders ();
}

void RollControllers::ControllerSeams::repaintViewArea ()
{
    roll.repaintViewArea ();
}

void RollControllers::ControllerSeams::zoomXAt (float x, float factor)
{
    roll.zoomXAt (x, factor);
}

void RollControllers::ControllerSeams::zoomYAt (float y, float factor)
{
    roll.zoomYAt (y, factor);
}

void RollControllers::ControllerSeams::spawnDeletePop (const std::vector<int>& noteIds)
{
    roll.spawnDeletePop (noteIds);
}

void RollControllers::ControllerSeams::clearDeletePops ()
{
    roll.clearDeletePops ();
}

// The two flags are both bool and stand side by side, so swapping them would compile without a
// word. Keep curveBandOnly before includeGhosts.
int RollControllers::ControllerSeams::noteAt (float x, float y, bool curveBandOnly, bool includeGhosts) const
{
    return roll.noteAt (x, y, curveBandOnly, includeGhosts);
}

void RollControllers::ControllerSeams::retuneNoteSet (const std::set<int>& ids)
{
    tuningsnap::retuneNoteSet (roll.tuningSnap, ids);
}

// Picks notes by a span, less the ids in leaveOut, where retuneNoteSet picks them by id. An empty
// set leaves nothing out.
void RollControllers::ControllerSeams::retuneNotesInSpan (double from, double to, const std::set<int>& leaveOut)
{
    tuningsnap::retuneNotesInSpan (roll.tuningSnap, from, to, leaveOut);
}

// The set orders its pairs by first value, then second, and holds each once: (3, 1), (3, 4), (7,
// 0). Points that share a first value thus arrive together.
void RollControllers::ControllerSeams::retunePitchPoints (const std::set<std::pair<int, int>>& points)
{
    tuningsnap::retunePitchPoints (roll.tuningSnap, points);
}

// Looked up by x alone, so the pointer's height plays no part; findVelocityHandleAt needs y as
// well.
int RollControllers::ControllerSeams::findVelocityStalkAt (float x) const
{
    return roll.findVelocityStalkAt (x);
}

int RollControllers::ControllerSeams::findVelocityHandleAt (float x, float y) const
{
    return roll.findVelocityHandleAt (x, y);
}

void RollControllers::ControllerSeams::showGamepadQuickMenu ()
{
    roll.showGamepadQuickMenu ();
}

void RollControllers::ControllerSeams::applyPickedThemeColour (juce::Colour colour)
{
    roll.applyPickedThemeColour (colour);
}

bool RollControllers::ControllerSeams::hoverBesideOverlays (juce::Point<float> p)
{
    return roll.hoverBesideOverlays (p);
}

} // namespace quirkstave
