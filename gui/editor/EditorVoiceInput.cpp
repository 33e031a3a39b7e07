/*
 * Switches the editor's voice input on and off and passes tracked pitch frames from the input
 * recorder to the voice engine, whose MIDI goes to the processor. Standalone and plug-in take
 * different paths: the first opens the audio device's input, the second analyses at a rate the
 * recorder or processor supplies. In both, the frame listener is detached before the engine is
 * prepared and attached again afterwards. The remaining methods answer questions about the voice
 * bus and the host, or send single MIDI messages.
 */
#include "base/BendRange.h"
#include "gui/editor/AudioSettingsPopup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "processor/VoiceInput.h"

namespace quirkstave
{

namespace
{
// The stored setting is limited before the engine gets it.
double bendRangeOf (QuirkstaveAudioProcessor& p)
{
    return (double) clampBendRange (p.getParts ().getSketchSettings ().mpePitchBendRange.load ());
}

} // namespace

// The listener keeps this editor and raw pointers, so it has to be taken off the recorder before
// the editor goes. The calibrator sees a frame after the engine, and only while it runs.
std::function<void (const PitchTracker::Frame&)> QuirkstaveAudioProcessorEditor::liveVoiceListener ()
{
    auto* recorder = inputRecorder;
    auto* engine = voiceEngine;
    auto* calibrator = &voiceCalibrator;
    return [this, recorder, engine, calibrator] (const PitchTracker::Frame& frame)
    {
        lastVoicePitch = frame.pitchNote;
        // Where this frame ends on the input's timeline, not how far the input has got meanwhile:
        // the engine places its notes and hits against it.
        engine->sampleClock.exchange ((std::uint64_t) recorder->newestFrameEndInput.load ());
        engine->processFrame (frame);
        if (calibrator->isRunning ())
            calibrator->processFrame (frame, recorder->getSampleRate ());
    };
}

// Wraps the live listener for a take. The transport beat is stored first, so the engine has it
// when it handles the same frame.
std::function<void (const PitchTracker::Frame&)> QuirkstaveAudioProcessorEditor::takeFrameListener ()
{
    auto live = liveVoiceListener ();
    auto* engine = voiceEngine;
    auto* owner = processorPtr;
    return [live, engine, owner] (const PitchTracker::Frame& frame)
    {
        engine->hostBeat.store (owner->getParts ().getRollHost ().ownTransportBeat ());
        live (frame);
    };
}

// Starts or stops the live preview. The flag and the mic button change in every case, even when a
// return below leaves the input as it was.
void QuirkstaveAudioProcessorEditor::setVoiceInputActive (bool on)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    previewMonitor = on;
    // The header's mic shows the live preview whoever switched it: the voice panel, a preset or the tick.
    refreshVoiceButtons ();
    auto& p = getProcessor ();
    auto& recorder = *inputRecorder;
    auto& engine = *voiceEngine;
    auto toProcessor = [&p] (const juce::MidiMessage& m) { p.pushTimedMidiMessage (m); };

    if (isStandaloneWrapper ())
    {
        // A running take keeps its device input and listener; going on would cut it off.
        if (recorder.isRecordingTake ())
            return;
        // Input, sounding note and listener are cleared even when switching on, so a repeated call
        // starts afresh and prepare meets no frames.
        recorder.stopDeviceInput ();
        engine.releaseNote (1024);
        recorder.setFrameListener ({});
        if (! on || standaloneDevices == nullptr)
            return;
        auto* device = standaloneDevices->getCurrentAudioDevice ();
        // Without an open device, 44100 stands in for the rate.
        const double rate = device != nullptr ? device->getCurrentSampleRate () : 44100.0;
        recorder.hopSize = 128;
        engine.prepare (rate, 128, bendRangeOf (p), toProcessor);
        recorder.setFrameListener (liveVoiceListener ());
        // If the first start fails, input channels are ensured and, if that succeeds, the start is
        // tried once more.
        if (! recorder.startDeviceInput (*standaloneDevices, true) && ensureStandaloneInputChannels (standaloneDevices))
            recorder.startDeviceInput (*standaloneDevices, true);
        return;
    }

    // In a plug-in, switching off removes the listener but doesn't stop the recorder's analysis.
    if (! on)
    {
        engine.releaseNote (1024);
        recorder.setFrameListener ({});
        return;
    }
    double rate = recorder.getSampleRate ();
    // Written as a negation so that NaN is caught as well as zero and negative rates. The
    // processor's rate comes next, then 44100.
    if (! (rate > 0.0))
        rate = p.getSampleRate () > 0.0 ? p.getSampleRate () : 44100.0;
    recorder.hopSize = 128;
    recorder.startAnalysis (rate);
    // The engine is prepared while no frame reaches it, with the hop the running tracker really
    // uses: analysis the host started keeps the hop it was prepared with.
    recorder.setFrameListener ({});
    engine.prepare (rate, recorder.tracker.getHop (), bendRangeOf (p), toProcessor);
    recorder.setFrameListener (liveVoiceListener ());
}

// Turns voice mode as a whole on or off. In a plug-in, turning on also starts the live preview;
// the standalone branch only checks for inputs and, if asked, opens the window.
void QuirkstaveAudioProcessorEditor::checkVoiceInput (bool turnOn, bool openWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& mic = header.micButton;
    if (turnOn)
    {
        voiceModeOn = voiceInputArmed = true;
        mic.voiceOn = true;
        if (isStandaloneWrapper ())
        {
            // This edition takes no audio in a program of its own.
            if (isMidiEffectEdition () || ! ensureStandaloneInputChannels (standaloneDevices))
            {
                showVoiceNotice ("No audio inputs available on this device",
                                 "Pick an input device in Audio/MIDI Settings");
                // The dialog is of use only to an edition that takes audio; the other gets just
                // the notice.
                if (! isMidiEffectEdition ())
                    showAudioSettingsDialog (standaloneDevices);
            }
            else if (openWindow)
                showVoiceSettingsDialog ();
        }
        else
        {
            if (openWindow)
                showVoiceSettingsDialog ();
            setVoiceInputActive (true);
            auto& bus = getProcessor ().getParts ().getVoiceBus ();
            // Either no bus is mapped or the sender's counter is still 0. This is only a notice:
            // voice mode stays on.
            if (! bus.isMapped () || bus.senderCounter () == 0)
                showVoiceNotice ("Add Quirkstave Audio Send to your mic's track",
                                 "Voice input reaches the plugin through Quirkstave Audio Send - set both to the "
                                 "same Voice bus.");
        }
    }
    else
    {
        // The take's notes are placed before its frames stop.
        if (! isMidiEffectEdition () && getProcessor ().getParts ().getInputRecorder ().isRecordingTake ())
            takes.finishVoiceTake ();
        // Comes after the take is finished, because it removes the listener that feeds the engine.
        setVoiceInputActive (false);
        voiceModeOn = voiceInputArmed = false;
        mic.voiceOn = false;
        voiceWindow.reset ();
    }
    mic.repaint ();
}

// Switching on brings voice mode with it, without opening its window; switching off leaves voice
// mode as it is.
void QuirkstaveAudioProcessorEditor::setRecordTakesOnPlay (bool on)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    recordTakesOnPlay = on;
    if (on && ! voiceModeOn)
        checkVoiceInput (true, false);
    refreshVoiceButtons ();
}

void QuirkstaveAudioProcessorEditor::refreshVoiceButtons ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& mic = header.micButton;
    mic.voiceOn = voiceModeOn || recordTakesOnPlay;
    mic.monitoring = previewMonitor;
    mic.repaint ();
}

// More than a query: on a mapped bus with a mismatch it tries to reclaim a stale one, and reports
// no mismatch if that works. An unmapped bus can't be reclaimed, so its mismatch stands.
bool QuirkstaveAudioProcessorEditor::checkVoiceBusMismatch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& bus = getProcessor ().getParts ().getVoiceBus ();
    if (! bus.isVersionMismatched ())
        return false;
    if (! bus.isMapped ())
        return true;
    return ! bus.reclaimIfStale (juce::Time::getMillisecondCounterHiRes ());
}

// The wheel is centred (8192) before the note so that an earlier bend can't detune it. Each call
// with true needs one with false, or the note keeps sounding.
void QuirkstaveAudioProcessorEditor::sendLatencyTestNote (bool on)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = getProcessor ();
    if (on)
    {
        p.pushGuiMidiMessage (juce::MidiMessage::pitchWheel (16, 8192));
        p.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 81, (juce::uint8) 127));
    }
    else
    {
        p.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, 81, (juce::uint8) 0));
    }
}

// 0 means there is no bus header to read from.
double QuirkstaveAudioProcessorEditor::voiceBusSenderSampleRate ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* busHeader = getProcessor ().getParts ().getVoiceBus ().getHeader ();
    return busHeader != nullptr ? busHeader->sampleRate () : 0.0;
}

std::uint64_t QuirkstaveAudioProcessorEditor::voiceBusSenderCounter ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getProcessor ().getParts ().getVoiceBus ().senderCounter ();
}

int QuirkstaveAudioProcessorEditor::voiceBusConflictCount ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return (int) getProcessor ().getParts ().getVoiceBus ().getConflictCount ();
}

// Indices outside 0 to 7 are clamped: 9 selects 7, -1 selects 0.
void QuirkstaveAudioProcessorEditor::selectVoiceBus (int bus)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    getProcessor ().setVoiceBus (juce::jlimit (0, 7, bus));
}

int QuirkstaveAudioProcessorEditor::selectedVoiceBus ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getProcessor ().getVoiceBusIndex ();
}

// The processor may report 0 before the host has prepared it; callers get 512 instead, so the
// result is always positive.
int QuirkstaveAudioProcessorEditor::hostBlockSize ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int size = getProcessor ().getBlockSize ();
    return size > 0 ? size : 512;
}

// Falls back to 44100 for the same reason.
double QuirkstaveAudioProcessorEditor::hostSampleRate ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const double rate = getProcessor ().getSampleRate ();
    return rate > 0.0 ? rate : 44100.0;
}

// 0 also stands for no hosted plug-in loaded.
int QuirkstaveAudioProcessorEditor::hostedInstrumentLatency () const noexcept
{
    const auto& host = processorPtr->getParts ().getSynthHost ();
    return host.isPluginLoaded () ? host.getHostedLatency () : 0;
}

// The exchange takes the note and marks it as gone in one step, so a second call finds -1 and
// sends nothing. The note-off goes out before bend and pressure are reset; the other way round,
// the pitch would jump while the note still sounds.
void QuirkstaveAudioProcessorEditor::releaseVoiceNote ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int note = voiceEngine->currentNote.exchange (-1);
    if (note < 0)
        return;
    auto& p = getProcessor ();
    p.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, note & 0x7f, (juce::uint8) 0));
    p.pushGuiMidiMessage (juce::MidiMessage::pitchWheel (16, 8192));
    p.pushGuiMidiMessage (juce::MidiMessage::channelPressureChange (16, 0));
}

} // namespace quirkstave
