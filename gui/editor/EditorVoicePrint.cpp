/*
 * Prints the loaded audio file as notes and adds voice route lanes to the roll's sequence. A print
 * runs in two stages: the first checks the recorder and starts an asynchronous analysis, the
 * second takes the analysed frames, places them in beats from the playhead, transcribes them and
 * adds the lanes. The short methods pass the window's engine, spacing and tempo to free functions
 * of the same names. The stored print rates link the steps: they must be refreshed for the current
 * tempo before transcription or lane writing reads them.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// Gives a tempo above zero: 93.5 stays 93.5, while 0, a negative value or NaN fails the comparison
// and becomes 120.
double tempoOf (QuirkstaveAudioProcessor& p)
{
    const double bpm = p.getParts ().getRollHost ().tempoBpm ();
    return bpm > 0.0 ? bpm : 120.0;
}
} // namespace

int QuirkstaveAudioProcessorEditor::voiceRouteCc (int route)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The namespace qualifier is needed: the bare name would find this one-argument member instead
    // of the free function.
    return quirkstave::voiceRouteCc (*voiceEngine, route);
}

void QuirkstaveAudioProcessorEditor::updateVoicePrintRates (double bpm)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voicePrintRates = quirkstave::voicePrintRates (*voiceEngine, voicePrintSpacing, bpm);
}

VoiceRouteValueFn QuirkstaveAudioProcessorEditor::makeVoiceRouteValueFn (int route)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The tempo is read once and passed by value, so a later tempo change needs a newly made
    // function.
    return quirkstave::makeVoiceRouteValueFn (*voiceEngine, route, tempoOf (getProcessor ()));
}

VoiceRouteValueFn QuirkstaveAudioProcessorEditor::makeVoiceTargetValueFn (int target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return quirkstave::makeVoiceTargetValueFn (*voiceEngine, target, tempoOf (getProcessor ()));
}

void QuirkstaveAudioProcessorEditor::addVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The roll repaints only when the free function returns true.
    if (quirkstave::addVoiceRouteLanes (roll.getSequence (), *voiceEngine, voicePrintSpacing, voicePrintRates, frames,
                                        tempoOf (getProcessor ())))
        roll.repaint ();
}

void QuirkstaveAudioProcessorEditor::printFileInBackground ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& recorder = *inputRecorder;
    if (! recorder.fileMode.load () || recorder.fileLength.load () <= 0)
    {
        showVoiceNotice ("No audio file loaded", "Drop an audio file on the voice panel first");
        return;
    }
    const auto name = recorder.getLoadedFile ().getFileName ();
    showVoiceNotice ("Printing " + name, "Analyzing in the background - notes land at the playhead when done.");
    // The window can close while the analysis runs. The safe pointer then turns null, where a
    // captured this would dangle.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> self (this);
    recorder.analyseLoadedFileAsync (128, [self] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames)
                                     { placeAudioAsNotes (self, std::move (frames)); });
}

void QuirkstaveAudioProcessorEditor::placeAudioAsNotes (
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor,
    std::shared_ptr<std::vector<PitchTracker::Frame>> frames)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (editor == nullptr)
        return;
    auto& e = *editor;
    // Null and empty frames differ: null is reported as a busy recorder, empty as an analysis that
    // found nothing.
    if (frames == nullptr)
    {
        e.showVoiceNotice ("Recorder is busy", "A file is still loading - try again.");
        return;
    }
    auto& recorder = *e.inputRecorder;
    const double rate = recorder.getSampleRate ();
    // Written as a negation so that a NaN rate is turned away along with zero and negative ones.
    if (frames->empty () || ! (rate > 0.0))
    {
        e.showVoiceNotice ("Print produced nothing", "Check gates/clarity against the file");
        return;
    }
    auto& p = e.getProcessor ();
    const double tempo = tempoOf (p);
    // Read after the analysis, so the notes land where the playhead is now, not where it was when
    // the print began.
    const double playhead = p.getParts ().getRollHost ().ownTransportBeat ();
    std::vector<VoiceFrameIn> placed;
    placed.reserve (frames->size ());
    for (const auto& f : *frames)
        placed.push_back (toVoiceFrameIn (f, rate, tempo, playhead));

    // Must come before the rates are copied into the settings below and before addVoiceRouteLanes
    // reads them.
    e.updateVoicePrintRates (p.getParts ().getRollHost ().tempoBpm ());
    auto& engine = *e.voiceEngine;
    TranscriptionSettings settings;
    settings.tempo = tempo;
    settings.rates = e.voicePrintRates;
    settings.renote = e.voiceRenote;
    settings.gateOn = engine.gateOn.load ();
    settings.gateOff = engine.gateOff.load ();
    settings.autoTuneAmount = engine.autoTuneAmount.load ();
    settings.retuneMs = engine.retuneMs.load ();
    const auto& take = e.getVoiceTakes ().settings;
    settings.flatNotes = take.flatNotes;
    settings.transpose = engine.transpose ();
    settings.velLookaheadMs = engine.velLookaheadMs.load ();
    settings.scaleMask = engine.tuneScaleMask.load ();
    settings.scaleRoot = engine.tuneScaleRoot.load ();
    settings.panFn = e.makeVoiceTargetValueFn (10);
    settings.slideFn = e.makeVoiceTargetValueFn (74);
    settings.pressureFn = e.makeVoiceTargetValueFn (-1);
    settings.velocityFloorDb = -34.0f;
    settings.velocityCeilingDb = -8.0f;
    // The handler holds a plain reference to the editor, so it must not be kept beyond this call.
    if (AppSettings::instance ().voicePolishPass)
        settings.finishNote = [&e] (int id) { e.roll.finishRecordedNote (id, true, true); };
    const int count = placeTranscribedNotes (e.roll.getSequence (), placed, settings);
    e.addVoiceRouteLanes (placed);
    // The notes and lanes went straight into the sequence, so the roll syncs once after both.
    e.roll.syncFromModel ();
    e.roll.repaint ();

    const auto file = recorder.getLoadedFile ();
    const auto name = file.getFileName ();
    // A file moved or deleted since decoding has nothing left to scan, and the notice says so.
    const bool scanning = take.scan && file.existsAsFile ();
    if (scanning)
        e.roll.scans.addScanLayer (file.getFullPathName (), tempo, playhead, name, 0, false, false, -1.0, 0, 4);
    // A count of 0 also ends here and reads "0 note(s) printed".
    e.showVoiceNotice (juce::String (count) + " note(s) printed from " + name,
                       scanning ? "Placed at the playhead + spectrogram scanning..."
                                : "Placed at the playhead with the current settings");
}

} // namespace quirkstave
