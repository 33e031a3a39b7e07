/*
 * Takes one audio block from the host's buffers to finished audio and MIDI. processBlock stamps
 * the block, passes it through the bypass and lock gate, merges the incoming MIDI, serves panic,
 * stop and output-off, and then runs transport, engine and output assembly. The numbers in its
 * step comments are labels, not the running order: 6 runs before the gate and 4-5 after it. Panic
 * and a stop outside trigger playback end the block early, sending their releases through
 * renderInstrumentForBlock and sendToOutputs. What must last from block to block, such as held
 * notes, the bypass latch and the reserved MIDI storage, sits in blockState.
 */
#include "base/BendRange.h"
#include "engine/EngineDebugLog.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/MidiAppend.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TriggerPart.h"

#include <cstdio>

namespace quirkstave
{

namespace
{
// The mask drops the channel and the bit that tells note-on from note-off: 0x93 and 0x83 both give
// 0x80, while a controller's 0xb0 gives 0xa0.
bool hasNoteMessage (const juce::MidiBuffer& midi) noexcept
{
    for (const auto m : midi)
        if ((m.data[0] & 0xe0) == 0x80)
            return true;
    return false;
}

void addCc (juce::MidiBuffer& target, int channel, int cc, int value, int sample)
{
    // Channels count from 1 here but from 0 in the status byte, so channel 10 becomes 0xb9. A
    // channel outside 1 to 16 would spill into the message type.
    const juce::uint8 bytes[] = {(juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) cc, (juce::uint8) value};
    target.addEvent (bytes, 3, sample);
}

void addNoteOff (juce::MidiBuffer& target, int channel, int note, int sample)
{
    const juce::uint8 bytes[] = {(juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0};
    target.addEvent (bytes, 3, sample);
}
} // namespace

// Runs late in processBlock, so it logs the MIDI as hardware input and the generator slot left it,
// not just what the host passed in.
void ProcessorCore::logHostMidi (const juce::MidiBuffer& midi)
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
        // Reached only when a branch has filled line. The continue above keeps a program change,
        // for example, from writing the previous message's text again.
        engineDebugLogStream ().write (line);
    }
}

// Drops the block's MIDI along with its sound, note-offs included, so whatever must survive a
// silent block has to be taken before this or left in its queue.
void ProcessorCore::silence (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    audio.clear ();
    midi.clear ();
    silentBlocks.fetch_add (1, std::memory_order_relaxed);
}

// Controller 120 cuts sound at once and 123 releases the notes, on all 16 channels, which makes 32
// events at the given sample.
void ProcessorCore::addSoundOff (juce::MidiBuffer& target, int sample) noexcept
{
    for (int ch = 1; ch <= 16; ++ch)
        addCc (target, ch, 120, 0, sample);
    for (int ch = 1; ch <= 16; ++ch)
        addCc (target, ch, 123, 0, sample);
}

void ProcessorCore::releaseHeldNotes (juce::MidiBuffer& target)
{
    // An auditioned note gets two note-offs: one on channel 16, and one on channel 1 in a
    // mono-bend mode or channel 14 otherwise.
    const int auditionChannel = isMonoBend (sketch.midiOutputMode.load ()) ? 1 : 14;
    for (int note = 0; note < 128; ++note)
        if (blockState->auditionHeld[(size_t) note])
        {
            addNoteOff (target, 16, note, 0);
            addNoteOff (target, auditionChannel, note, 0);
        }
    // The tables are emptied along with the releases, so a second call adds nothing until new
    // notes are recorded. In heldNotes the first index is the channel minus 1.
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

// A loaded plugin wins over the block's instrument mode. In hostedPlugin mode with no plugin
// loaded nothing is rendered, and audio keeps what it held unless it is cleared below.
void ProcessorCore::renderInstrumentForBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool clearAfter)
{
    if (synthHost->isPluginLoaded ())
    {
        synthHost->setPlayHead (&playHead);
        synthHost->processBlock (audio, midi);
    }
    else if (blockState->blockInstrumentMode != InstrumentMode::hostedPlugin)
    {
        owner.renderActiveInstrument (audio, midi);
    }
    // Cleared after rendering, not skipped, so the instrument still receives its note-offs when
    // its sound is not wanted.
    if (clearAfter || owner.edition == Edition::midiEffect)
        audio.clear ();
}

void QuirkstaveAudioProcessor::renderActiveInstrument (juce::AudioBuffer<float>& a, juce::MidiBuffer& m)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    // On a change of instrument the followed keys are forgotten before this block's MIDI is read,
    // so keys of the old instrument do not show as held on the new one.
    if (core->blockState->blockInstrumentMode != core->blockState->keysInstrumentMode)
    {
        core->blockState->keysInstrumentMode = core->blockState->blockInstrumentMode;
        core->builtInKeys.clear ();
    }
    core->builtInKeys.follow (m);
    renderBuiltInInstrument (core->blockState->blockInstrumentMode, a, m);
}

void QuirkstaveAudioProcessor::renderBuiltInInstrument (InstrumentMode mode, juce::AudioBuffer<float>& audio,
                                                        juce::MidiBuffer& midi)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    switch (mode)
    {
        case InstrumentMode::synth:
        {
            const double tempo = core->sketch.tempoBpm.load ();
            // The LFOs are rebuilt only when the tempo really moves: a steady 120 costs one
            // comparison per block. A tempo of 1 or less leaves the synth at its last one.
            if (tempo > 1.0 && std::abs (tempo - core->instruments->builtInSynth.getTempoBpm ()) > 1e-6)
            {
                core->instruments->builtInSynth.setTempoBpm (tempo);
                core->instruments->builtInSynth.rebuildLfos ();
            }
            core->instruments->builtInSynth.renderBlock (audio, midi);
            break;
        }
        case InstrumentMode::sampler:
            core->instruments->builtInSampler.renderBlock (audio, midi);
            break;
        case InstrumentMode::soundFont:
            core->instruments->soundFontPlayer.renderBlock (audio, midi);
            break;
        case InstrumentMode::kit:
            core->instruments->builtInKit.renderBlock (audio, midi);
            break;
        case InstrumentMode::hostedPlugin:
            break;
    }
}

// Gives the host's buffer storage reserved beforehand, without allocating. Ownership is told by
// the address of the first byte: if it is one of the two reserved blocks, there is nothing to do.
// Otherwise the first own buffer still holding reserved storage is filled with the host's events
// and swapped in, and the host's old storage stays in that own buffer. With both reserved blocks
// already given away, the host's buffer stays as it is.
void ProcessorCore::takeHostMidi (juce::MidiBuffer& midi)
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
            MidiAppender (*own).addEvents (midi);
            midi.swapWith (*own);
            return;
        }
}

void ProcessorCore::holdHostMidi (juce::MidiBuffer& midi)
{
    auto& held = blockState->heldHostMidi;
    MidiAppender append (held);
    // The 6 is the event header, a 4-byte time and a 2-byte size, so a three-byte note takes 9
    // bytes. An event that would pass the reserve is dropped rather than letting the buffer grow.
    // Times become 0, as the block has no samples.
    for (const auto m : midi)
        if (held.data.size () + m.numBytes + 6 <= BlockState::hostMidiReserve)
            append.add (m.data, m.numBytes, 0);
    midi.clear ();
}

// Needs at least one sample, or the upper limit would fall below 0; processBlock has returned by
// then for an empty block. In a block of 512, time -3 becomes 0 and 600 becomes 511.
void ProcessorCore::keepHostMidiInBlock (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // In place: the buffer is in time order, so those before the start lead it and those past the
    // end close it, and it stays in order.
    auto* d = midi.data.begin ();
    auto* const end = midi.data.end ();
    constexpr size_t header = sizeof (int32_t) + sizeof (uint16_t);
    while (d != nullptr && d + header <= end)
    {
        const auto time = juce::readUnaligned<int32_t> (d);
        if (time < 0 || time >= numSamples)
            juce::writeUnaligned<int32_t> (d, juce::jlimit (0, numSamples - 1, time));
        // Events lie packed without padding, so a three-byte message moves d by 4 + 2 + 3 = 9
        // bytes, and the fields need unaligned reads.
        d += header + juce::readUnaligned<uint16_t> (d + sizeof (int32_t));
    }
}

void ProcessorCore::takeHeldHostMidi (juce::MidiBuffer& midi)
{
    auto& held = blockState->heldHostMidi;
    if (held.isEmpty ())
        return;
    // Ahead of the block's own events: they came later.
    MidiAppender (held).addEvents (midi);
    // Copied back rather than swapped, so midi keeps the reserved storage that takeHostMidi
    // recognises by its address.
    midi.clear ();
    MidiAppender (midi).addEvents (held);
    held.clear ();
}

// Sends the block's MIDI to the bridge and, for the MIDI effect or with MIDI output on, to the
// host as well. Otherwise the host's buffer is emptied, so its own input does not come back out.
void ProcessorCore::sendToOutputs (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& out,
                                   const juce::MidiBuffer& incoming, int numSamples)
{
    midiBridge->queueBlock (out, incoming);
    if (owner.edition == Edition::midiEffect || sketch.midiOutputEnabled.load ())
    {
        // out may be the host's buffer itself, and clearing that first would erase the events to
        // be sent.
        if (&out != &hostMidi)
        {
            hostMidi.clear ();
            MidiAppender (hostMidi).addEvents (out, 0, numSamples);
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
    // Forgotten even when the host gets no MIDI, so old note-offs cannot cut notes in a later
    // block.
    blockState->resumeNoteOffs.clear ();
    blockState->resumeNoteOffsPending = false;
}

// On false both buffers are already cleared, and the caller must return without touching anything
// more of the core.
bool ProcessorCore::enterBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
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
    // Constructed before anything else and destroyed on every return, so the count covers the
    // whole block, early exits included.
    const ProcessorCore::BlockInFlight inFlight (core->blocksInFlight);
    if (! core->enterBlock (audio, midi))
        return;
    // A host bypass: stop the own transport once, then stay silent like a suspended block.
    if (! core->blockState->bypassLatch)
    {
        core->ownTransport.stop ();
        core->ownTransport.endPreview ();
    }
    // Shared with the bypass gate in processBlock: of 100 bypassed blocks in a row, by either way,
    // only the first stops the transport. The next block that passes that gate clears the latch.
    core->blockState->bypassLatch = true;
    hostBypassed.store (true, std::memory_order_relaxed);
    core->silence (audio, midi);
}

void QuirkstaveAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const ProcessorCore::BlockInFlight inFlight (core->blocksInFlight);
    const EngineDebugLog::AudioThreadScope audioThreadLines;
    if (! core->enterBlock (audio, midi))
        return;
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = audio.getNumSamples ();
    core->observation->blockProbe.enabled.store (core->observation->performanceTrace.load (std::memory_order_relaxed),
                                                 std::memory_order_relaxed);
    const BlockLoadProbe probe (core->observation->blockProbe, audio, core->currentSampleRate,
                                core->ownTransport.playingFlag (), core->observation->hostPlayingView);

    // 1-3: snapshots and stamps. The notes snapshot is held until the block returns.
    const auto loop = core->ownTransport.getLoop ().read ();
    quirkstave::PublishedNotesGuard notesGuard;
    core->choosePlayedNotes (notesGuard);
    // Read once, so the block, its host notes and the input record all carry the same time.
    const auto nowMs = juce::Time::getMillisecondCounter ();
    core->observation->lastBlockMs = nowMs;
    if (hasNoteMessage (midi))
        core->observation->lastHostNoteMs = nowMs;

    // 6: voice input listens even while the block stays silent.
    core->runVoiceInput (audio, numSamples);

    if (numSamples < 1)
    {
        // Held for the next block that passes the gate, as there is no sample to place the events
        // on. Returning here also keeps empty blocks away from the code below that needs
        // numSamples to be at least 1.
        core->holdHostMidi (midi);
        return;
    }

    // 8-9: the gate.
    const auto* bypass = getBypassParameter ();
    if (isSuspended () || (bypass != nullptr && bypass->getValue () >= 0.5f))
    {
        if (! core->blockState->bypassLatch)
        {
            core->ownTransport.stop ();
            core->ownTransport.endPreview ();
        }
        core->blockState->bypassLatch = true;
        hostBypassed.store (true, std::memory_order_relaxed);
        core->silence (audio, midi);
        return;
    }
    core->blockState->bypassLatch = false;
    hostBypassed.store (false, std::memory_order_relaxed);
    // Unlike a bypass, a hold-off or a missed lock silences the block without stopping the
    // transport.
    if (renderHoldOff.load ())
    {
        core->silence (audio, midi);
        return;
    }
    const juce::GenericScopedTryLock<juce::CriticalSection> locked (core->processingLock);
    // The audio thread never waits for the lock; failing to get it costs one silent block.
    // renderHoldOff is looked at again because it may have been set between the first look and the
    // lock.
    if (! locked.isLocked () || renderHoldOff.load ())
    {
        core->silence (audio, midi);
        return;
    }

    // From here on the host's buffer holds storage reserved in prepare, so adding to it never allocates.
    core->keepHostMidiInBlock (midi, numSamples);
    core->takeHostMidi (midi);
    core->takeHeldHostMidi (midi);

    // 4-5: hardware input and the MIDI-generator slot. Only a block that passed the gate takes
    // the hardware queue: a silent block would drop its note-offs and leave notes hanging.
    core->pumpHardwareInput (midi);
    core->scanControllerLearn (midi);
    core->observation->inputRecord.takeBlock (midi, nowMs);
    if (! isTriggerPlayback (core->sketch.playbackMode.load ()))
        core->fxChain->processGenerator (midi, &core->playHead, numSamples);

    // Copied now because midi is later overwritten with the output. The bridge compares its output
    // with this copy to find echoes, so messages added further down, such as those of
    // injectedRing, do not count as incoming.
    core->blockState->incomingCopy.clear ();
    MidiAppender (core->blockState->incomingCopy).addEvents (midi);

    // 10: instrument change.
    core->blockState->blockInstrumentMode = core->instrumentMode.load ();
    // The built-in instrument being left is rendered once more with sound-off only and the result
    // thrown away. Without that its voices would stay frozen and sound again when the user came
    // back to it.
    if (core->blockState->blockInstrumentMode != core->blockState->previousInstrumentMode
        && core->blockState->previousInstrumentMode != InstrumentMode::hostedPlugin)
    {
        core->blockState->soundOffScratch.clear ();
        core->addSoundOff (core->blockState->soundOffScratch, 0);
        renderBuiltInInstrument (core->blockState->previousInstrumentMode, audio, core->blockState->soundOffScratch);
        audio.clear ();
    }
    core->blockState->previousInstrumentMode = core->blockState->blockInstrumentMode;
    core->blockState->engineBuffer.clear ();
    core->blockState->echoList.clear ();

    // 11: panic.
    if (core->ownTransport.takePanicRequest ())
    {
        // Engine notes, held notes and then sound-off on every channel all go out at sample 0. The
        // host's MIDI for this block goes no further, since sendToOutputs replaces it, and the
        // engine does not run, so no new note starts behind the panic.
        core->engineAllNotesOff (core->blockState->engineBuffer);
        core->releaseHeldNotes (core->blockState->engineBuffer);
        core->addSoundOff (core->blockState->engineBuffer, 0);
        core->renderInstrumentForBlock (audio, core->blockState->engineBuffer,
                                        ! core->sketch.internalAudioEnabled.load ());
        core->sendToOutputs (midi, core->blockState->engineBuffer, core->blockState->incomingCopy);
        core->mainSequence.resetPlaybackSlots ();
        return;
    }

    // 12: stop (trigger playback continues after its releases).
    if (core->ownTransport.takeStopRequest ())
    {
        core->triggerPart->player.resetSlots ();
        // Read once: a mode change meanwhile must not release one way and render the other.
        const bool triggerMode = isTriggerPlayback (core->sketch.playbackMode.load ());
        // Trigger playback goes on: its voices end, and the zone keeps its set-up and its turn.
        if (triggerMode)
            core->engine->midiEngine.releaseAllMpeVoices (core->blockState->engineBuffer);
        else
            core->engineAllNotesOff (core->blockState->engineBuffer);
        core->releaseHeldNotes (core->blockState->engineBuffer);
        core->metronome.flushNoteOff (core->blockState->engineBuffer, 0);
        core->observation->scope.clearHeldNotes ();
        // Outside trigger playback the block ends here with just the releases. In trigger playback
        // they stay in engineBuffer and the block carries on.
        if (! triggerMode)
        {
            // The releases need the same channel remapping as the notes they end, or they would
            // miss them.
            if (core->blockState->multiChannelWasActive)
                core->engine->remapper.remap (core->blockState->engineBuffer,
                                              clampBendRange (core->sketch.mpePitchBendRange.load ()));
            core->renderInstrumentForBlock (audio, core->blockState->engineBuffer,
                                            ! core->sketch.internalAudioEnabled.load ());
            core->sendToOutputs (midi, core->blockState->engineBuffer, core->blockState->incomingCopy);
            // The effects still run on the stop block, so reverb and delay tails can go on.
            core->fxChain->processBlock (audio, &core->playHead, nullptr);
            return;
        }
    }

    // 13: the engine debug log sees the host's MIDI.
    if (engineDebugLogStream ().isEnabled ())
        core->logHostMidi (midi);

    // 14: output off.
    if (! core->sketch.outputEnabled.load ())
    {
        // Emptied while output is off, so that notes clicked meanwhile do not all sound when it
        // comes back on.
        core->guiRing.discardAll ();
        core->releaseHeldNotesSilently ();
        audio.clear ();
        midi.clear ();
        // Only a click still sounding is worth a render here: its note-off reaches the instrument,
        // whose audio is cleared, and then the outputs. midi has to be cleared before this, as
        // sendToOutputs may fill it again.
        if (core->metronome.flushNoteOff (core->blockState->engineBuffer, 0))
        {
            core->renderInstrumentForBlock (audio, core->blockState->engineBuffer, true);
            core->sendToOutputs (midi, core->blockState->engineBuffer, core->blockState->incomingCopy);
        }
        return;
    }

    // 15: parameters, preview ring, transport.
    core->readHostParameters ();
    // Drained before the key scans below, so injected messages can act as gate, learn and trigger
    // keys just like the host's. All of them land at sample 0.
    core->injectedRing.drain (
        [this, &midi, nowMs] (const juce::MidiMessage& m)
        {
            midi.addEvent (m, 0);
            core->observation->inputRecord.take (m.getRawData (), m.getRawDataSize (), nowMs);
        });
    core->scanGateKey (midi);
    core->scanTriggerLearn (midi);
    core->runTriggerKeys (midi, numSamples);
    // Uses the loop read at the top of the block, and the steps below share this one range, so a
    // loop edited meanwhile takes effect from the next block.
    const auto range = core->advanceTransport (loop, numSamples);
    core->applyBendRanges ();
    core->runTriggerWindows (range);

    // 16: the engine, the interface rings and the metronome.
    core->renderEngineRange (range, numSamples);
    // Reading and clearing in one step means a request raised just now is met either here or in
    // the next block, and several raised together cause one reset.
    if (core->synthHost->fullResetRequest.exchange (0) != 0)
        core->engineRequestFullReset ();
    // Comes before the controller lanes, interface rings and metronome, so what those add does not
    // pass through this call.
    core->applyMultiChannelOutput (range);
    core->noteEngineExpression ();
    core->runCCLanes (range, numSamples);
    core->runRecording (range, loop, midi, numSamples);
    core->runInterfaceRings (core->auditionForwarding ());
    core->runTimedRing ();
    core->runMetronome (range, numSamples);

    // 17: output assembly.
    core->assembleOutput (audio, midi, numSamples);
    // Comes last because it works on the audio that assembleOutput has just finished.
    core->runAudioExtras (audio, range, numSamples);
}

} // namespace quirkstave
