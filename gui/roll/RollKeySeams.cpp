/*
 * Passes the keys' requests on to `roll`, handing arguments and results through unchanged. Only
 * the hold-to-erase question is put together here, from two of the roll's parts; the other methods
 * are single calls.
 */
#include "gui/roll/PianoRollEditor.h"

// The roll's side of the keys' own calls.

namespace quirkstave
{

// One yes is enough. The MPE record modal has its own flag beside the menus' answer, so both must
// be asked.
bool RollControllers::KeySeams::overlayStopsHoldErase () const noexcept
{
    // Set Pitch leaves out the targets that are gone when it applies.
    return roll.panels.mpeRecordModalOpen || roll.menus.anyOverlayCoveringTheRoll ();
}

bool RollControllers::KeySeams::isExpressionPanelVisible () const
{
    // The `roll.` in front matters in these forwards: the bare name would find this method again
    // and recurse without end.
    return roll.isExpressionPanelVisible ();
}

void RollControllers::KeySeams::cancelExpressionPanel ()
{
    roll.cancelExpressionPanel ();
}

void RollControllers::KeySeams::closeHexColourEntry (bool apply)
{
    roll.closeHexColourEntry (apply);
}

void RollControllers::KeySeams::startEyedropper (bool on)
{
    roll.startEyedropper (on);
}

// False must reach the caller, as it leaves the key to the roll.
bool RollControllers::KeySeams::freeTransformKeyPressed (const juce::KeyPress& key)
{
    return roll.freeTransformKeyPressed (key);
}

void RollControllers::KeySeams::startFreeTransform ()
{
    roll.startFreeTransform ();
}

void RollControllers::KeySeams::showOscilloscope ()
{
    roll.showOscilloscope ();
}

void RollControllers::KeySeams::closeAllOscilloscopes ()
{
    roll.closeAllOscilloscopes ();
}

bool RollControllers::KeySeams::undoRedo (bool redo)
{
    return roll.undoRedo (redo);
}

void RollControllers::KeySeams::syncViewAfterUndo ()
{
    roll.syncViewAfterUndo ();
}

void RollControllers::KeySeams::clearHoverTip ()
{
    roll.clearHoverTip ();
}

void RollControllers::KeySeams::scrollBy (float beats)
{
    roll.scrollBy (beats);
}

void RollControllers::KeySeams::scrollRowsByKey (int direction)
{
    roll.scrollRowsByKey (direction);
}

void RollControllers::KeySeams::updateToolHint ()
{
    roll.updateToolHint ();
}

const RollIconArt& RollControllers::KeySeams::iconArt () const noexcept
{
    return roll.getIconArt ();
}

} // namespace quirkstave
