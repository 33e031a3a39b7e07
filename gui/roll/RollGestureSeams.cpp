/*
 * Passes the calls that the pointer gestures and their tools make on to the roll. Most bodies are
 * a single call on the roll with the same arguments, so limits, snapping and repainting are
 * decided there and nothing is kept here. The retune calls go to the tuningsnap functions with the
 * roll's tuningSnap. The scan calls go to free functions that receive just the parts of the roll
 * they work on.
 */
#include "gui/paint/ToolBarLayout.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollScanTrace.h"

// The roll's side of the gestures' own calls and their tools': each call is the roll's own.

namespace quirkstave
{

double RollControllers::GestureSeams::pitchBendUnitsPerSemitone () const noexcept
{
    return roll.pitchBendUnitsPerSemitone ();
}

double RollControllers::GestureSeams::bendRangeSemitones () const noexcept
{
    return roll.bendRangeSemitones ();
}

// The roll returns the pitch unchanged unless the scale lock and the scale highlight are both on
// and the pitch lies outside the scale.
int RollControllers::GestureSeams::snapPitchToScale (int pitch) const noexcept
{
    return roll.snapPitchToScale (pitch);
}

double RollControllers::GestureSeams::snapTimeToGrid (double beats) const noexcept
{
    return roll.snapTimeToGrid (beats);
}

double RollControllers::GestureSeams::gridStepBeats () const noexcept
{
    return roll.gridStepBeats ();
}

bool RollControllers::GestureSeams::usesTwelveToneNames () const
{
    return roll.usesTwelveToneNames ();
}

bool RollControllers::GestureSeams::anyOverlayOpen () const noexcept
{
    return roll.anyOverlayOpen ();
}

bool RollControllers::GestureSeams::overlayTakesHover (juce::Point<float> p) const noexcept
{
    return roll.overlayTakesHover (p);
}

void RollControllers::GestureSeams::selectNotesInBox (float x1, float y1, float x2, float y2, bool additive)
{
    roll.selectNotesInBox (x1, y1, x2, y2, additive);
}

void RollControllers::GestureSeams::zoomXAt (float x, float factor)
{
    roll.zoomXAt (x, factor);
}

void RollControllers::GestureSeams::zoomYAt (float y, float factor)
{
    roll.zoomYAt (y, factor);
}

void RollControllers::GestureSeams::holdDragCursor (bool horizontal, juce::Point<int> screenPosition)
{
    roll.holdDragCursor (horizontal, screenPosition);
}

void RollControllers::GestureSeams::setTooltip (const juce::String& text)
{
    roll.setTooltip (text);
}

const RollIconArt& RollControllers::GestureSeams::iconArt () const noexcept
{
    return roll.getIconArt ();
}

ToolButtonLayout RollControllers::GestureSeams::toolIconLayout () const
{
    return roll.toolIconLayout ();
}

juce::Rectangle<int> RollControllers::GestureSeams::noteDesignPanelBounds () const noexcept
{
    return roll.noteDesignPanelBounds ();
}

// Takes a vector; code that holds a std::set of ids has to copy it first, as the roll's
// spawnDeletePopForIds does.
void RollControllers::GestureSeams::spawnDeletePop (const std::vector<int>& noteIds)
{
    roll.spawnDeletePop (noteIds);
}

void RollControllers::GestureSeams::postNoteMenuLongPress ()
{
    roll.postNoteMenuLongPress ();
}

bool RollControllers::GestureSeams::captureLfoDialogBase (bool push)
{
    return roll.captureLfoDialogBase (push);
}

void RollControllers::GestureSeams::rescaleLfoEditRange (int noteId, double newLength)
{
    roll.rescaleLfoEditRange (noteId, newLength);
}

void RollControllers::GestureSeams::copySourceDesignToNote (int noteId)
{
    roll.copySourceDesignToNote (noteId);
}

void RollControllers::GestureSeams::applyExpressionDefaults (int noteId)
{
    roll.applyExpressionDefaults (noteId);
}

// This and the four retune calls below hand over the same tuningSnap object, so they all work with
// the one tuning state of the roll.
bool RollControllers::GestureSeams::retuneSelectedPoints ()
{
    return tuningsnap::retuneSelectedPoints (roll.tuningSnap);
}

// The set holds each id once, so no note is handed over twice.
void RollControllers::GestureSeams::retuneNoteSet (const std::set<int>& ids)
{
    tuningsnap::retuneNoteSet (roll.tuningSnap, ids);
}

void RollControllers::GestureSeams::retuneForRootChange (int noteId)
{
    tuningsnap::retuneForRootChange (roll.tuningSnap, noteId);
}

void RollControllers::GestureSeams::retunePointAt (int noteId, double time)
{
    tuningsnap::retunePointAt (roll.tuningSnap, noteId, time);
}

void RollControllers::GestureSeams::retunePitchPoints (const std::set<std::pair<int, int>>& points)
{
    tuningsnap::retunePitchPoints (roll.tuningSnap, points);
}

bool RollControllers::GestureSeams::scanDialogDoubleClick (juce::Point<float> p)
{
    // The namespace must be written out: inside this method the plain name finds the method
    // itself, which hides the free function of the same name. The same holds for the scan and edge
    // control calls below.
    return quirkstave::scanDialogDoubleClick (roll.pointerContext, roll.scans, p);
}

bool RollControllers::GestureSeams::scanPanelHover (juce::Point<float> p)
{
    return quirkstave::scanPanelHover (roll.scanPanelParts, p);
}

bool RollControllers::GestureSeams::dragScanTrace (juce::Point<float> p)
{
    // The braces build the parameter from four parts of the roll, in the order its type takes
    // them. finishScanTrace passes the same list, so a drag and its finish see the same objects;
    // change both together.
    return quirkstave::dragScanTrace ({roll.pointerContext, roll.scans, roll.gestures, roll.tick}, p);
}

bool RollControllers::GestureSeams::finishScanTrace ()
{
    return quirkstave::finishScanTrace ({roll.pointerContext, roll.scans, roll.gestures, roll.tick});
}

const RollEdgeControls& RollControllers::GestureSeams::edgeControls ()
{
    // Unlike the scan calls, this function gets the whole roll, and the caller receives its result
    // as a read-only reference.
    return quirkstave::edgeControls (roll);
}

juce::Rectangle<int> RollControllers::GestureSeams::hoverTipBounds () const
{
    return roll.hoverTipBounds ();
}

int RollControllers::GestureSeams::noteAt (float x, float y) const
{
    return roll.noteAt (x, y);
}

std::pair<int, int> RollControllers::GestureSeams::pitchPointAt (float x, float y) const
{
    return roll.pitchPointAt (x, y);
}

} // namespace quirkstave
