/*
 * Lets controllers read, edit and notify the roll through the edit sink and the pointer calls,
 * without needing the editor class. The one object serves both interfaces; the pointer context
 * takes it in two places and the launch context in one. Besides plain forwarding, it routes tuning
 * and LFO requests to their own namespaces, and export questions to free functions that work on a
 * bundle put together for each question. Nothing is cached here, so two calls in a row can differ
 * if the roll changed in between.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollLfoKeys.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"

// The roll's side of the narrow contexts its controllers are given: each call is the roll's own.

namespace quirkstave
{

namespace
{
// Fills the bundle in the order ExportOverlayParts declares its members. The four export queries
// below each build a new one, so there is no stored bundle to keep in step with the roll.
ExportOverlayParts exportParts (const PianoRollEditor& roll) noexcept
{
    return {roll.pointerContext, roll.exportOverlay, roll.dragOut};
}
} // namespace

// Returns a reference, so edits land directly in the roll's sequence. Syncing is a separate call
// that this method does not make for the caller.
NoteSequence& RollControllers::OwnerSeams::sequence () noexcept
{
    return roll.getSequence ();
}

void RollControllers::OwnerSeams::syncFromModel ()
{
    roll.syncFromModel ();
}

void RollControllers::OwnerSeams::syncLanesFromModel ()
{
    roll.syncLanesFromModel ();
}

// Treat the pointer as borrowed: test it for null, use it at once, and ask again by id after a
// sync.
const NoteData* RollControllers::OwnerSeams::findCachedNote (int id) const noexcept
{
    return roll.findCachedNote (id);
}

// Nothing here ends a gesture by itself, so whoever sets one must see to it that
// clearActiveGesture follows.
void RollControllers::OwnerSeams::setActiveGesture (int kind)
{
    roll.setActiveGesture (kind);
}

void RollControllers::OwnerSeams::clearActiveGesture ()
{
    roll.clearActiveGesture ();
}

double RollControllers::OwnerSeams::snapBeatToGrid (double beat, bool bypass) const noexcept
{
    return roll.snapBeatToGrid (beat, bypass);
}

double RollControllers::OwnerSeams::snapBeatToGridNonNegative (double beat, bool bypass) const noexcept
{
    return roll.snapBeatToGridNonNegative (beat, bypass);
}

void RollControllers::OwnerSeams::showToast (const juce::String& text, int milliseconds)
{
    roll.showToast (text, milliseconds);
}

void RollControllers::OwnerSeams::showNotice (const juce::String& title, const juce::String& detail, float hold)
{
    roll.showNotice (title, detail, hold);
}

void RollControllers::OwnerSeams::openRowSettings (int n, float y)
{
    roll.openRowSettings (n, y);
}

void RollControllers::OwnerSeams::updateKeysWidth ()
{
    roll.updateKeysWidth ();
}

int RollControllers::OwnerSeams::tuningBendForKey (int n)
{
    // The key counts as the note of the same number.
    return tuningsnap::tuningBendForNote (roll.tuningSnap, n);
}

void RollControllers::OwnerSeams::clearHoverGhosts ()
{
    roll.clearHoverGhosts ();
}

RollCallbacks& RollControllers::OwnerSeams::windowCallbacks () noexcept
{
    // The roll converts to its RollCallbacks base, which needs the full class definition and not
    // just a forward declaration. The caller gets the live roll, not a copy.
    return roll;
}

RollViewSettings& RollControllers::OwnerSeams::viewSettings () noexcept
{
    return roll;
}

double RollControllers::OwnerSeams::beatsPerBar () const noexcept
{
    return roll.beatsPerBar ();
}

bool RollControllers::OwnerSeams::isLoopOn () const noexcept
{
    return roll.isLoopOn ();
}

void RollControllers::OwnerSeams::stopDragAudition ()
{
    roll.stopDragAudition ();
}

bool RollControllers::OwnerSeams::handleStatesPanelClick (juce::Point<float> p, const juce::ModifierKeys& mods,
                                                          int clickCount)
{
    return roll.handleStatesPanelClick (p, mods, clickCount);
}

void RollControllers::OwnerSeams::repeatLastStrum ()
{
    roll.repeatLastStrum ();
}

void RollControllers::OwnerSeams::showExpressionPanel ()
{
    roll.showExpressionPanel ();
}

// RollChordBuild.h has a free function of this name, but the call goes through the roll's own
// method, so whatever that does besides is kept.
void RollControllers::OwnerSeams::closeChordsPalette ()
{
    roll.closeChordsPalette ();
}

void RollControllers::OwnerSeams::moveHeldPatternGhost (float x, float y)
{
    roll.moveHeldPatternGhost (x, y);
}

bool RollControllers::OwnerSeams::rulerSoundPress (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    // The qualifier picks the free function; the plain name would find this member and not compile
    // with three arguments.
    return quirkstave::rulerSoundPress (roll.pointerContext, p, mods);
}

bool RollControllers::OwnerSeams::repeatLastLfo ()
{
    return lfokeys::repeatLastLfo (roll.pointerContext, roll.lfoWindow);
}

// note is a non-const reference, so the call can change the caller's NoteData. Do not rely on
// values read from it earlier.
bool RollControllers::OwnerSeams::ensureWholeNoteSpan (int id, NoteData& note)
{
    return lfokeys::ensureWholeNoteSpan (roll.pointerContext, id, note);
}

ExportRangeFacts RollControllers::OwnerSeams::exportRangeFacts () const
{
    return quirkstave::exportRangeFacts (exportParts (roll));
}

ExportOverlayLayout RollControllers::OwnerSeams::exportOverlayTables () const
{
    return quirkstave::exportOverlayTables (exportParts (roll));
}

int RollControllers::OwnerSeams::exportOverlayChannelMode () const
{
    return quirkstave::exportOverlayChannelMode (exportParts (roll));
}

bool RollControllers::OwnerSeams::audioRangeAvailable (int kind) const
{
    return quirkstave::audioRangeAvailable (exportParts (roll), kind);
}

void RollControllers::OwnerSeams::syncThemeNoteGradient ()
{
    roll.syncThemeNoteGradient ();
}

} // namespace quirkstave
