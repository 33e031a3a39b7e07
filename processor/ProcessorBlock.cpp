#include "base/BendRange.h"
#include "engine/EngineDebugLog.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/MidiBridgeOut.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TriggerPart.h"

#include <cstdio>

namespace quirkstave
{

namespace
{
bool hasNoteMessage (const juce::MidiBuffer& midi) noexcept
{
    for (const auto m : midi)
        if ((m.data[0] & 0xe0) == 0x80)
            return true;
    return false;
}

void addCc (juce::MidiBuffer& target, int channel, int cc, int value, int sample)
{
    const juce::uint8 bytes[] = {(juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) cc, (juce::uint8) value};
    target.addEvent (bytes, 3, sample);
}

void addNoteOff (juce::MidiBuffer& target, int channel, int note, int sample)
{
    const juce::uint8 bytes[] = {(juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0};
    target.addEvent (bytes, 3, sample);
}
} // namespace

void QuirkstaveAudioProcessor::logHostMidi (const juce::MidiBuffer& midi)
{
    char line[96];
    for (const auto m : midi)
    {
        if (m.numBytes < 1 || m.numBytes > 3)
            continue; // SysEx and the like: a message copy of it would allocate
        const auto msg = m.getMessage ();
        const int ch = msg.getChannel ();
        if (msg.isNoteOnOrOff ())
            std::snprintf (line, sizeof (line), "RAW %s ch=%d note=%d vel=%d", msg.isNoteOn () ? "ON " : "OFF", ch,
                           msg.getNoteNumber (), (int) msg.getVelocity ());
        else if (msg.isPitchWheel ())
            std::snprintf (line, sizeof (line), "RAW BEND ch=%d val=%d", ch, msg.getPitchWheelValue ());
        else if (msg.isChannelPressure ())
            std::snprintf (line, sizeof (line), "RAW PRESS ch=%d val=%d", ch, msg.getChannelPressureValue ());
        else if (msg.isControllerOfType (74))
            std::snprintf (line, sizeof (line), "RAW SLIDE ch=%d val=%d", ch, msg.getControllerValue ());
        else
            continue;
        engineDebugLogStream ().write (line);
    }
}

void QuirkstaveAudioProcessor::silence (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    audio.clear ();
    midi.clear ();
    silentBlocks.fetch_add (1, std::memory_order_relaxed);
}

void QuirkstaveAudioProcessor::addSoundOff (juce::MidiBuffer& target, int sample) noexcept
{
    for (int ch = 1; ch <= 16; ++ch)
        addCc (target, ch, 120, 0, sample);
    for (int ch = 1; ch <= 16; ++ch)
        addCc (target, ch, 123, 0, sample);
}

void QuirkstaveAudioProcessor::releaseHeldNotes (juce::MidiBuffer& target)
{
    const int auditionChannel = isMonoBend (sketch.midiOutputMode.load ()) ? 1 : 14;
    for (int note = 0; note < 128; ++note)
        if (blockState->auditionHeld[(size_t) note])
        {
            addNoteOff (target, 16, note, 0);
            addNoteOff (target, auditionChannel, note, 0);
        }
    blockState->auditionHeld.fill (false);
    blockState->forwardedAudition.fill (false);
    for (int ch = 0; ch < 16; ++ch)
        for (int note = 0; note < 128; ++note)
            if (blockState->heldNotes[(size_t) ch][(size_t) note])
            {
                addNoteOff (target, ch + 1, note, 0);
                blockState->heldNotes[(size_t) ch][(size_t) note] = false;
            }
}

void QuirkstaveAudioProcessor::renderInstrumentForBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                                                         bool clearAfter)
{
    if (synthHost->isPluginLoaded ())
    {
        synthHost->setPlayHead (&playHead);
        synthHost->processBlock (audio, midi);
    }
    else if (blockState->blockInstrumentMode != InstrumentMode::hostedPlugin)
    {
        renderActiveInstrument (audio, midi);
    }
    if (clearAfter || edition == Edition::midiEffect)
        audio.clear ();
}

void QuirkstaveAudioProcessor::renderActiveInstrument (juce::AudioBuffer<float>& a, juce::MidiBuffer& m)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    if (blockState->blockInstrumentMode != blockState->keysInstrumentMode)
    {
        blockState->keysInstrumentMode = blockState->blockInstrumentMode;
        builtInKeys.clear ();
    }
    builtInKeys.follow (m);
    renderBuiltInInstrument (blockState->blockInstrumentMode, a, m);
}

void QuirkstaveAudioProcessor::renderBuiltInInstrument (InstrumentMode mode, juce::AudioBuffer<float>& audio,
                                                        juce::MidiBuffer& midi)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    switch (mode)
    {
        case InstrumentMode::synth:
        {
            const double tempo = sketch.tempoBpm.load ();
            if (tempo > 1.0 && std::abs (tempo - instruments->builtInSynth.getTempoBpm ()) > 1e-6)
            {
                instruments->builtInSynth.setTempoBpm (tempo);
                instruments->builtInSynth.rebuildLfos ();
            }
            instruments->builtInSynth.renderBlock (audio, midi);
            break;
        }
        case InstrumentMode::sampler:
            instruments->builtInSampler.renderBlock (audio, midi);
            break;
        case InstrumentMode::soundFont:
            instruments->soundFontPlayer.renderBlock (audio, midi);
            break;
        case InstrumentMode::kit:
            instruments->builtInKit.renderBlock (audio, midi);
            break;
        case InstrumentMode::hostedPlugin:
            break;
    }
}

void QuirkstaveAudioProcessor::takeHostMidi (juce::MidiBuffer& midi)
{
    const auto reserved = [this] (const juce::MidiBuffer& b)
    {
        const auto* p = b.data.begin ();
        return p != nullptr && (p == blockState->reservedHostStorage[0] || p == blockState->reservedHostStorage[1]);
    };
    if (reserved (midi))
        return; // a host that keeps its buffer has ours from an earlier block
    for (auto* own : {&blockState->hostSwap, &blockState->hostSpare})
        if (reserved (*own))
        {
            own->clear ();
            own->addEvents (midi, 0, -1, 0);
            midi.swapWith (*own);
            return;
        }
}

void QuirkstaveAudioProcessor::sendToOutputs (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& out,
                                              const juce::MidiBuffer& incoming, int numSamples)
{
    midiBridge->queueBlock (out, incoming);
    if (edition == Edition::midiEffect || sketch.midiOutputEnabled.load ())
    {
        if (&out != &hostMidi)
        {
            hostMidi.clear ();
            hostMidi.addEvents (out, 0, numSamples, 0);
        }
        if (blockState->resumeNoteOffsPending)
        {
            // Ahead of the block's own events, so a note started again at sample 0 survives.
            blockState->resumeScratch.clear ();
            blockState->resumeScratch.addEvents (hostMidi, 0, -1, 0);
            hostMidi.clear ();
            hostMidi.addEvents (blockState->resumeNoteOffs, 0, -1, 0);
            hostMidi.addEvents (blockState->resumeScratch, 0, -1, 0);
        }
    }
    else
    {
        hostMidi.clear ();
    }
    blockState->resumeNoteOffs.clear ();
    blockState->resumeNoteOffsPending = false;
}

bool QuirkstaveAudioProcessor::enterBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    // Checked as soon as the block is counted in flight: one that starts while the destructor
    // waits for the block before it touches nothing else.
    if (tearingDown.load ())
    {
        audio.clear ();
        midi.clear ();
        return false;
    }
    audioThread.capture ();
    return true;
}

void QuirkstaveAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const BlockInFlight inFlight (blocksInFlight);
    if (! enterBlock (audio, midi))
        return;
    // A host bypass: stop the own transport once, then stay silent like a suspended block.
    if (! blockState->bypassLatch)
    {
        stopOwnTransport ();
        ownTransport.endPreview ();
    }
    blockState->bypassLatch = true;
    hostBypassed.store (true, std::memory_order_relaxed);
    silence (audio, midi);
}

void QuirkstaveAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const BlockInFlight inFlight (blocksInFlight);
    if (! enterBlock (audio, midi))
        return;
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = audio.getNumSamples ();
    observation->blockProbe.enabled.store (observation->performanceTrace.load (std::memory_order_relaxed),
                                           std::memory_order_relaxed);
    const BlockLoadProbe probe (observation->blockProbe, audio, currentSampleRate, ownTransport.playingFlag (),
                                observation->hostPlayingView);

    // 1-3: snapshots and stamps. The notes snapshot is held until the block returns.
    const auto loop = ownTransport.getLoop ().read ();
    quirkstave::PublishedNotesGuard notesGuard;
    ExpandedNotes::Guard expandedGuard;
    choosePlayedNotes (notesGuard, expandedGuard);
    const auto nowMs = juce::Time::getMillisecondCounter ();
    observation->lastBlockMs = nowMs;
    if (hasNoteMessage (midi))
        observation->lastHostNoteMs = nowMs;

    // 6: voice input listens even while the block stays silent.
    runVoiceInput (audio, numSamples);

    if (numSamples < 1)
    {
        midi.clear ();
        return;
    }

    // 8-9: the gate.
    const auto* bypass = getBypassParameter ();
    if (isSuspended () || (bypass != nullptr && bypass->getValue () >= 0.5f))
    {
        if (! blockState->bypassLatch)
        {
            stopOwnTransport ();
            ownTransport.endPreview ();
        }
        blockState->bypassLatch = true;
        hostBypassed.store (true, std::memory_order_relaxed);
        silence (audio, midi);
        return;
    }
    blockState->bypassLatch = false;
    hostBypassed.store (false, std::memory_order_relaxed);
    if (renderHoldOff.load ())
    {
        silence (audio, midi);
        return;
    }
    const juce::GenericScopedTryLock<juce::CriticalSection> locked (processingLock);
    if (! locked.isLocked () || renderHoldOff.load ())
    {
        silence (audio, midi);
        return;
    }

    // From here on the host's buffer holds storage reserved in prepare, so adding to it never allocates.
    takeHostMidi (midi);

    // 4-5: hardware input and the MIDI-generator slot. Only a block that passed the gate takes
    // the hardware queue: a silent block would drop its note-offs and leave notes hanging.
    pumpHardwareInput (midi);
    scanControllerLearn (midi);
    observation->inputRecord.takeBlock (midi, nowMs);
    if (! isTriggerPlayback (sketch.playbackMode.load ()))
        fxChain->processGenerator (midi, &playHead, numSamples);

    blockState->incomingCopy.clear ();
    blockState->incomingCopy.addEvents (midi, 0, -1, 0);

    // 10: instrument change.
    blockState->blockInstrumentMode = instrumentMode.load ();
    if (blockState->blockInstrumentMode != blockState->previousInstrumentMode
        && blockState->previousInstrumentMode != InstrumentMode::hostedPlugin)
    {
        blockState->soundOffScratch.clear ();
        addSoundOff (blockState->soundOffScratch, 0);
        renderBuiltInInstrument (blockState->previousInstrumentMode, audio, blockState->soundOffScratch);
        audio.clear ();
    }
    blockState->previousInstrumentMode = blockState->blockInstrumentMode;
    blockState->engineBuffer.clear ();
    blockState->echoList.clear ();

    // 11: panic.
    if (ownTransport.takePanicRequest ())
    {
        engineAllNotesOff (blockState->engineBuffer);
        releaseHeldNotes (blockState->engineBuffer);
        addSoundOff (blockState->engineBuffer, 0);
        renderInstrumentForBlock (audio, blockState->engineBuffer, ! sketch.internalAudioEnabled.load ());
        sendToOutputs (midi, blockState->engineBuffer, blockState->incomingCopy);
        mainSequence.resetPlaybackSlots ();
        return;
    }

    // 12: stop (trigger playback continues after its releases).
    if (ownTransport.takeStopRequest ())
    {
        triggerPart->player.resetSlots ();
        // Read once: a mode change meanwhile must not release one way and render the other.
        const bool triggerMode = isTriggerPlayback (sketch.playbackMode.load ());
        // Trigger playback goes on: its voices end, and the zone keeps its set-up and its turn.
        if (triggerMode)
            engine->midiEngine.releaseAllMpeVoices (blockState->engineBuffer);
        else
            engineAllNotesOff (blockState->engineBuffer);
        releaseHeldNotes (blockState->engineBuffer);
        metronome.flushNoteOff (blockState->engineBuffer, 0);
        observation->scope.clearHeldNotes ();
        if (! triggerMode)
        {
            if (blockState->multiChannelWasActive)
                engine->remapper.remap (blockState->engineBuffer, clampBendRange (sketch.mpePitchBendRange.load ()));
            renderInstrumentForBlock (audio, blockState->engineBuffer, ! sketch.internalAudioEnabled.load ());
            sendToOutputs (midi, blockState->engineBuffer, blockState->incomingCopy);
            fxChain->processBlock (audio, &playHead, nullptr);
            return;
        }
    }

    // 13: the engine debug log sees the host's MIDI.
    if (engineDebugLogStream ().isEnabled ())
        logHostMidi (midi);

    // 14: output off.
    if (! sketch.outputEnabled.load ())
    {
        guiRing.discardAll ();
        releaseHeldNotesSilently ();
        audio.clear ();
        midi.clear ();
        if (metronome.flushNoteOff (blockState->engineBuffer, 0))
        {
            renderInstrumentForBlock (audio, blockState->engineBuffer, true);
            sendToOutputs (midi, blockState->engineBuffer, blockState->incomingCopy);
        }
        return;
    }

    // 15: parameters, preview ring, transport.
    injectedRing.drain (
        [this, &midi, nowMs] (const juce::MidiMessage& m)
        {
            midi.addEvent (m, 0);
            observation->inputRecord.take (m.getRawData (), m.getRawDataSize (), nowMs);
        });
    scanGateKey (midi);
    scanTriggerLearn (midi);
    runTriggerKeys (midi, numSamples);
    const auto range = advanceTransport (loop, numSamples);
    applyBendRanges ();
    runTriggerWindows (range);

    // 16: the engine, the interface rings and the metronome.
    renderEngineRange (range, numSamples);
    if (synthHost->fullResetRequest.exchange (0) != 0)
        engineRequestFullReset ();
    applyMultiChannelOutput (range);
    noteEngineExpression ();
    runCCLanes (range, numSamples);
    runRecording (range, loop, midi, numSamples);
    runInterfaceRings (auditionForwarding ());
    runTimedRing ();
    runMetronome (range, numSamples);

    // 17: output assembly.
    assembleOutput (audio, midi, numSamples);
    runAudioExtras (audio, range, numSamples);
}

} // namespace quirkstave
