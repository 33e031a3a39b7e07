/*
 * Hands requests from the panels and tools on to the roll, to one of its controllers, or to a free
 * function that works on the roll or on a bundle of its parts. The state behind the calls stays in
 * the roll, so two tools that ask for the same thing see the same answer. Scan painting goes
 * through roll.scanPanelParts and the chord calls through roll.chordBuild. A few methods do more
 * than pass a call on: they hook up an overlay, combine two steps, or test a condition before they
 * answer.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/RollStampGhosts.h"
#include "gui/tools/launch/RollToolWindowTypes.h"

// The roll's side of the scan layers', the Design panel's, the painting tools', Free Transform's and
// the Stamp palette's calls: each call is the roll's own.

namespace quirkstave
{

void RollControllers::ToolPanelSeams::cancelExtraction ()
{
    roll.cancelExtraction ();
}

void RollControllers::ToolPanelSeams::paintScanPanel (juce::Graphics& g)
{
    // The namespace must be spelled out: inside this method the plain name finds the method
    // itself, which hides the free function of the same name. The same holds for the other calls
    // written this way.
    quirkstave::paintScanPanel (roll.scanPanelParts, g);
}

void RollControllers::ToolPanelSeams::paintExtractionPreview (juce::Graphics& g)
{
    quirkstave::paintExtractionPreview (roll.scanPanelParts, g);
}

void RollControllers::ToolPanelSeams::showGradientStopSelector (int layerId, int stopIndex)
{
    roll.showGradientStopSelector (layerId, stopIndex);
}

int RollControllers::ToolPanelSeams::finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato)
{
    return roll.finishRecordedNote (noteId, fromAudio, captureVibrato);
}

void RollControllers::ToolPanelSeams::closeHexColourEntry (bool apply)
{
    roll.closeHexColourEntry (apply);
}

void RollControllers::ToolPanelSeams::startEyedropper (bool on)
{
    roll.startEyedropper (on);
}

void RollControllers::ToolPanelSeams::selectDesignTab (int tab)
{
    roll.selectDesignTab (tab);
}

float RollControllers::ToolPanelSeams::gridSliderPosition (int index) const
{
    return roll.gridSliderPosition (index);
}

void RollControllers::ToolPanelSeams::setGridAppearanceSlider (int index, float fraction)
{
    roll.setGridAppearanceSlider (index, fraction);
}

void RollControllers::ToolPanelSeams::removePlayheadImage ()
{
    roll.removePlayheadImage ();
}

void RollControllers::ToolPanelSeams::applyAppearancePad (float x, float y, bool save)
{
    roll.applyAppearancePad (x, y, save);
}

void RollControllers::ToolPanelSeams::applyAppearanceSlider (float x, bool save)
{
    roll.applyAppearanceSlider (x, save);
}

void RollControllers::ToolPanelSeams::applyPlayheadShape (int shape)
{
    roll.applyPlayheadShape (shape);
}

void RollControllers::ToolPanelSeams::selectThemeColourSlot (int row)
{
    roll.selectThemeColourSlot (row);
}

std::vector<ColourStop> RollControllers::ToolPanelSeams::editedThemeGradient () const
{
    // The stops come back by value, so a caller that changes the vector does not change the roll's
    // gradient until it hands the stops back by another call.
    return roll.editedThemeGradient ();
}

void RollControllers::ToolPanelSeams::syncThemeNoteGradient ()
{
    roll.syncThemeNoteGradient ();
}

void RollControllers::ToolPanelSeams::applyPerThemeOpacity ()
{
    quirkstave::applyPerThemeOpacity (roll);
}

void RollControllers::ToolPanelSeams::openBrushColourPicker ()
{
    roll.openBrushColourPicker ();
}

// Hooks Free Transform up at two places: its overlay takes the freeTransform slot of the painter,
// and the tool windows get a callback that sends undo and redo steps to the roll.
void RollControllers::ToolPanelSeams::attach (RollPass& overlay)
{
    roll.painter.registerPass (RollPainter::OwnerSlot::freeTransform, overlay);
    // The capture binds the roll itself and not this object, so the stored callback depends on the
    // roll's lifetime only.
    roll.toolWindows.freeTransformUndoStep = [&r = roll] (bool redo) { r.freeTransformUndoStep (redo); };
}

bool RollControllers::ToolPanelSeams::blockIfExpressionOpen (const juce::String& tool)
{
    return roll.toolWindows.blockIfExpressionOpen (tool);
}

bool RollControllers::ToolPanelSeams::lfoGeneratorShowing () const
{
    // A dialog that exists but is hidden counts as not showing; the null test must come first, as
    // there may be no dialog at all.
    return roll.toolWindows.lfoDialog != nullptr && roll.toolWindows.lfoDialog->isVisible ();
}

void RollControllers::ToolPanelSeams::setTransformPending (bool pending)
{
    // Only the flag in toolWindows changes here; nothing is applied or reverted by setting it.
    roll.toolWindows.freeTransformPending = pending;
}

void RollControllers::ToolPanelSeams::refreshNoteAfterEdit (int id)
{
    roll.pitchOps.refreshNoteAfterEdit (id);
}

juce::MouseCursor RollControllers::ToolPanelSeams::toolCursor (int tool) const
{
    return roll.getIconArt ().cursorFor (tool);
}

void RollControllers::ToolPanelSeams::startViewPan (juce::Point<float> p, const juce::ModifierKeys& mods,
                                                    int clickCount)
{
    // The press is begun before the pan. Modifiers and click count go to the gestures alone, since
    // startViewPan takes just the position.
    roll.gestures.beginPress (p, mods, clickCount);
    roll.clicks.startViewPan (p);
}

void RollControllers::ToolPanelSeams::applyFreeTransform ()
{
    roll.applyFreeTransform ();
}

void RollControllers::ToolPanelSeams::reapplyFreeTransform ()
{
    roll.reapplyFreeTransform ();
}

bool RollControllers::ToolPanelSeams::removeSlicesAt (int column, int row, int verticalLine, int horizontalLine)
{
    return roll.removeSlicesAt (column, row, verticalLine, horizontalLine);
}

juce::Point<float> RollControllers::ToolPanelSeams::beatPitchToScreen (double beat, double pitch) const
{
    return roll.beatPitchToScreen (beat, pitch);
}

juce::Point<double> RollControllers::ToolPanelSeams::screenToBeatPitch (juce::Point<float> p) const
{
    return roll.screenToBeatPitch (p);
}

void RollControllers::ToolPanelSeams::updateChordBuildTarget ()
{
    // This call, the next two and paintStampGhosts share the one roll.chordBuild, so the target
    // updated here is held in the same parts that the others work on.
    quirkstave::updateChordBuildTarget (roll.chordBuild);
}

bool RollControllers::ToolPanelSeams::turnSelectedNoteIntoChord ()
{
    return quirkstave::turnSelectedNoteIntoChord (roll.chordBuild);
}

bool RollControllers::ToolPanelSeams::dismissChordBuildTarget ()
{
    return quirkstave::dismissChordBuildTarget (roll.chordBuild);
}

void RollControllers::ToolPanelSeams::paintStampGhosts (StampPalette& palette, juce::Graphics& g,
                                                        juce::Point<float> pointer)
{
    quirkstave::paintStampGhosts (roll.chordBuild, palette, g, pointer);
}

void RollControllers::ToolPanelSeams::saveCustomChords ()
{
    roll.saveCustomChords ();
}

int RollControllers::ToolPanelSeams::keyboardMidiNoteForKey (int keyCode) const
{
    const auto& keys = roll.keyboardNotes;
    // With the computer keyboard's MIDI mode off the key is not looked up and the answer is -1,
    // whatever the key code; with it on, the lookup's own result is returned.
    return keys.computerKeyboardMidiOn ? keys.keyboardNoteForKey (keyCode) : -1;
}

bool RollControllers::ToolPanelSeams::handleHeldPatternKey (const juce::KeyPress& key)
{
    return roll.handleHeldPatternKey (key);
}

void RollControllers::ToolPanelSeams::transposeHeldPattern (int step)
{
    roll.transposeHeldPattern (step);
}

} // namespace quirkstave
