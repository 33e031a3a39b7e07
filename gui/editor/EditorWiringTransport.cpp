// The window's handlers that move time: playing from a beat and stretching the pattern to a tempo.
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"

#include <cmath>

namespace quirkstave
{
namespace
{
double scaled (double beat, double ratio)
{
    return std::max (0.0, beat * ratio);
}
} // namespace

void QuirkstaveAudioProcessorEditor::playFrom (double beat)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = *processorPtr;
    if (p.getTransportAndPreview ().isPlaying ())
    {
        p.toggleOwnTransport (beat); // stops it, and any preview with it
        transport.playStartLength = 0.0;
        transport.publishLoop ();
        return;
    }
    // Without a running device no block is rendered: the transport would claim to play while the
    // playhead stands still and nothing sounds.
    if (auto* holder = StandaloneHolder::get (); holder != nullptr && holder->deviceManager != nullptr)
        if (auto* device = holder->deviceManager->getCurrentAudioDevice (); device == nullptr)
        {
            roll.showNotice ("No audio device open", "Choose an output in gear > Audio Settings...", 0.0f);
            return;
        }
    // A recording take keeps the timeline it started with, however the notes grow meanwhile.
    if (p.recordArmed.load () || isRecordingTakesOnPlay ())
    {
        transport.playStartLength = 0.0;
        transport.playStartLength = loops::timelineLengthBeats (loop, transport.facts ());
    }
    p.getTransportAndPreview ().start (std::isfinite (beat) ? std::max (0.0, beat) : 0.0);
}

void QuirkstaveAudioProcessorEditor::showRollTab ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! roll.isVisible ())
        setActiveTab (pianoRoll);
}

void QuirkstaveAudioProcessorEditor::openStretchPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showRollTab ();
    roll.modals.showStretchToBpm (processorPtr->getParts ().getRollHost ().tempoBpm (),
                                  [this] (double from, double to, bool setTempo)
                                  { stretchMidiToTempo (from, to, setTempo); });
}

void QuirkstaveAudioProcessorEditor::stretchMidiToTempo (double from, double to, bool setTempo)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A tempo of none, 0 or below would scale by nothing or set the sketch to no tempo: nothing
    // changes, and no undo step is taken.
    if (! std::isfinite (from) || ! std::isfinite (to) || from <= 0.0 || to <= 0.0)
        return;
    const double ratio = to / from;
    if (! std::isfinite (ratio) || std::abs (ratio - 1.0) < 1e-9)
        return;
    auto& p = *processorPtr;
    auto& edited = roll.getSequence (); // the pattern open in the roll, not the hidden main one
    edited.pushUndoSnapshot ();
    edited.scaleTime (0.0, ratio);

    {
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        for (auto& cue : p.sketchDoc.cues)
        {
            cue.beat = scaled (cue.beat, ratio);
            if (cue.endBeat > 0.0)
                cue.endBeat = scaled (cue.endBeat, ratio);
            if (cue.loopBack >= 0.0)
                cue.loopBack = scaled (cue.loopBack, ratio);
            if (cue.loopDur > 0.0)
                cue.loopDur *= ratio;
        }
        p.publishTriggerCues ();
    }
    // The loop keeps its place on the stretched notes: its range and section with its end.
    const auto range = p.getTransport ().readCurrent ();
    p.setLoopRange (scaled (range.loopStart, ratio), scaled (range.loopEnd, ratio));
    p.setLoopSection (range.sectionOn, scaled (range.sectionStart, ratio), scaled (range.sectionEnd, ratio));
    const auto scaleLoop = [ratio] (EditorViewState::Loop& l)
    {
        if (l.endBeat > 0.0)
            l.endBeat = scaled (l.endBeat, ratio);
        l.sectionStart = scaled (l.sectionStart, ratio);
        l.sectionEnd = scaled (l.sectionEnd, ratio);
    };
    {
        const juce::ScopedLock sl (p.sketchDoc.viewStateLock);
        scaleLoop (p.getParts ().getEditorHandOver ().editorViewState.loop);
    }
    scaleLoop (loop); // the next tick must not write the old end back

    roll.syncFromModel ();
    roll.repaint ();
    resized ();
    roll.showToast ("Stretched " + juce::String (from, 1) + " -> " + juce::String (to, 1) + " BPM", 4000);
    if (setTempo)
    {
        if (isStandaloneWrapper ())
        {
            p.getParts ().getSketchSettings ().tempoBpm = to;
            header.bpmDisplay.followsProcessor = false;
            header.bpmDisplay.ownBpm = to;
            header.bpmDisplay.repaint ();
        }
        else // the host owns the tempo: this instruction is the toast that stays
            roll.showToast ("MIDI stretched - now set your DAW tempo to " + juce::String (to, 2), 6000);
    }
}

} // namespace quirkstave
