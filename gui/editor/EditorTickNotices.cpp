// The tick's notices: what the window tells the user because time passed.
#include "engine/MidiEngine.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"

namespace quirkstave
{
namespace
{
// Shared by every window of the process, so two windows do not repeat one notice.
int polyphonyThrottle = 0, stuckThrottle = 0, stuckCounter = 0;
} // namespace

void EditorTick::raiseDueNotices (juce::uint32 nowMs)
{
    auto& roll = window.getPianoRoll ();
    const bool busy = window.isModalOverlayShowing () || roll.panels.helpBarOpen;
    // A host's or the standalone's restore that cut the sketch: told as soon as a window shows it.
    if (auto& doc = window.getProcessor ().sketchDoc; ! busy && doc.notesLeftOutUntold.exchange (false))
        roll.showNotice (notesLeftOutText (doc.notesLeftOut.load (), {}),
                         "Until the sketch is edited, the project keeps every note. Save asks for a new name.", 10.0f);
    if (! folderMovedNotice)
    {
        // Something came over the notice soon after it showed: it comes back once that is gone.
        if (folderMovedShownMs != 0 && nowMs - folderMovedShownMs < 8000 && busy)
        {
            folderMovedNotice = true;
            folderMovedShownMs = 0;
        }
        return;
    }
    if (busy || window.getActiveTab () != QuirkstaveAudioProcessorEditor::pianoRoll
        || (juce::int32) (nowMs - folderMovedNoticeDue) < 0)
        return;
    folderMovedNotice = false;
    folderMovedShownMs = juce::jmax ((juce::uint32) 1, nowMs);
    roll.showNotice ("Your Quirkstave files moved to Documents > Corvantis > Quirkstave",
                     "File > Show Quirkstave Folder opens it", 8.0f);
}

bool EditorTick::followVoices ()
{
    auto& p = window.getProcessor ();
    auto& roll = window.getPianoRoll ();
    const int voices = p.getParts ().getMidiEngine ().getActiveVoiceCount ();
    if (polyphonyThrottle > 0)
        --polyphonyThrottle;
    if (voices > 14 && polyphonyThrottle == 0)
    {
        roll.showPolyphonyNotice ();
        polyphonyThrottle = polyphonyPause;
    }
    if (stuckThrottle > 0)
        --stuckThrottle;
    // Voices that a held trigger key sounds are not stuck, whatever the transports do.
    if (voices < 1 || p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ()
        || p.getParts ().getTriggerPlayer ().heldCount () > 0)
        stuckCounter = 0;
    else if (++stuckCounter > stuckNotesTicks && stuckThrottle == 0)
    {
        roll.showStuckNotesNotice ();
        stuckThrottle = stuckNotesPause;
    }
    return voices > 0;
}

} // namespace quirkstave
