/*
 * Runs the MIDI and voice stages of an audio block: device input, gate key, voice input, the GUI
 * and timed rings, and the final output. The stages hand data on through blockState, above all
 * engineBuffer, to which the rings add events and which assembleOutput merges with the host's
 * MIDI, plays and sends. The rings therefore have to run before assembleOutput. Held notes and
 * bends are tracked on the way, and what other parts may look at is published in observation.
 */
#include "base/BendRange.h"
#include "hosting/SynthHost.h"
#include "processor/BlockObservation.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/FxChain.h"
#include "processor/HardwareMidiInput.h"
#include "processor/MidiAppend.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorRollHost.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/VoicePart.h"

#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

//============================================================================== block paths (audio thread)
void ProcessorCore::pumpHardwareInput (juce::MidiBuffer& hostMidi)
{
    // Reset ahead of the early return, so entries of an earlier block cannot match even when no
    // device is open.
    expressionLog.count = 0;
    // The waiting count is tested too, so that messages received before the last device closed,
    // perhaps a note-off, still reach the block.
    if (! hardwareInput->isAnyOpen () && hardwareInput->getWaitingCount () == 0)
        return;
    // Has to come before the drain, which adds the device events to this same buffer. With no
    // device open the host's MIDI stays, whatever the setting.
    if (sketch.midiInIgnoreHost.load () && hardwareInput->isAnyOpen ())
        hostMidi.clear ();
    hardwareInput->drain (
        [this, &hostMidi] (const auto& e)
        {
            hostMidi.addEvent (e.message, 0);
            if (! std::isnan (e.value))
                owner.logSentExpression (e.message, e.value);
        });
}

// Follows one chosen key: held is true while it is down, toggled flips on each press. While
// learning, the first note-on chooses the key.
void ProcessorCore::scanGateKey (const juce::MidiBuffer& midi)
{
    for (const auto m : midi)
    {
        if (m.numBytes < 1 || m.numBytes > 3)
            continue; // no note; a message copy of a long event would allocate
        const auto msg = m.getMessage ();
        if (observation->gateKey.learn.load ())
        {
            if (msg.isNoteOn ())
            {
                observation->gateKey.note = msg.getNoteNumber ();
                observation->gateKey.learn = false;
            }
            // The press that teaches the key neither sets held nor flips toggled. Later events in
            // the same buffer are already compared with the new note.
            continue;
        }
        // The note number is just the second byte, so without the type test controller 60 would
        // pass for note 60. A note-on with velocity 0 gets through here and counts as a release
        // below.
        if (msg.getNoteNumber () != observation->gateKey.note.load () || ! (msg.isNoteOn (true) || msg.isNoteOff ()))
            continue;
        if (msg.isNoteOn ())
        {
            observation->gateKey.held = true;
            observation->gateKey.toggled = ! observation->gateKey.toggled.load ();
        }
        else
        {
            observation->gateKey.held = false;
        }
    }
}

// Feeds the recorder from one source a block: a sounding sidechain (1) goes before the voice bus
// (2), and 0 means neither. The sidechain keeps its claim for a while after it falls silent, so
// short pauses do not switch sources.
void ProcessorCore::runVoiceInput (juce::AudioBuffer<float>& audio, int numSamples)
{
    auto& v = blockState->voiceInput;
    if (! voice->inputRecorder.isAnalysisActive () || numSamples < 1)
        return;
    // prepareToPlay may be resizing the scratch: this block then goes without voice input.
    const juce::SpinLock::ScopedTryLockType scratchLock (voice->sidechainLock);
    if (! scratchLock.isLocked ())
        return;

    // The hold times are counted in blocks, a quarter second for the bus and a second for the
    // sidechain. At 48000 Hz and 480 samples they are 25 and 100 blocks; the minimums 2 and 4 keep
    // them useful with very long blocks.
    const double rate = currentSampleRate > 0.0 ? currentSampleRate : 48000.0;
    const int n = numSamples;
    const int busHold = juce::jmax (2, (int) (rate * 0.25 / juce::jmax (1, n)));
    const int sidechainHold = juce::jmax (4, (int) (rate / juce::jmax (1, n)));

    // A moving sender counter refills the freshness and each block without movement takes one
    // away. With a hold of 25 the bus stops being fresh in the 25th block without news.
    if (voice->voiceBus.isConnected () && voice->voiceBus.senderCounter () != v.lastSenderCounter)
    {
        v.lastSenderCounter = voice->voiceBus.senderCounter ();
        v.freshness = busHold;
    }
    else if (v.freshness > 0)
    {
        --v.freshness;
    }
    const bool fresh = v.freshness >= 1;

    int source = 0;
    int silentSidechain = -1;
    // Buses are tried from the last to the first and the first one with signal wins. The first
    // silent one met is remembered, to be fed further down if no source is found.
    for (int bus = owner.getBusCount (true); --bus >= 0;)
    {
        auto* b = owner.getBus (true, bus);
        if (b == nullptr || ! b->isEnabled () || b->getNumberOfChannels () == 0)
            continue;
        auto in = owner.getBusBuffer (audio, true, bus);
        float peak = 0.0f;
        for (int c = 0; c < in.getNumChannels (); ++c)
            peak = juce::jmax (peak, in.getMagnitude (c, 0, n));
        if (peak > 1e-7f)
        {
            voice->inputRecorder.processPluginInput (in.getArrayOfReadPointers (), in.getNumChannels (), n);
            observation->feedbackWatch.noteInput (in.getReadPointer (0), n);
            v.sidechainCountdown = sidechainHold;
            v.resyncLatch = false;
            voice->voiceBus.resync ();
            source = 1;
            break;
        }
        if (silentSidechain < 0)
            silentSidechain = bus;
    }

    // The bus takes over only when the sidechain's hold has run out and the scratch can take a
    // whole block; otherwise the branch below handles the block.
    if (source == 0 && fresh && v.sidechainCountdown == 0 && voice->sidechainScratch.getNumSamples () >= n)
    {
        // The latch limits this to one resync per takeover. It opens again when the sidechain
        // sounds or the block goes without the bus.
        if (! v.resyncLatch)
        {
            voice->voiceBus.resync ();
            v.resyncLatch = true;
        }
        // A backlog beyond the limit is read away a block at a time until it is at or below it,
        // never closer than two blocks to empty.
        auto* scratch = voice->sidechainScratch.getWritePointer (0);
        // With 480 samples the limit is 4096, with 1024 it is 8192. A backlog of 5000 at 480
        // samples shrinks to 4520, then 4040, and the normal read follows.
        const int backlogLimit = juce::jmax (8 * n, 4096);
        while (voice->voiceBus.available () > backlogLimit)
        {
            const int dropped = voice->voiceBus.read (scratch, juce::jmin (voice->voiceBus.available () - 2 * n, n));
            // A read that yields nothing would leave the backlog as it is and the loop would never
            // end.
            if (dropped <= 0)
                break;
            // The recorder gets the count of the samples thrown away, as it never sees their
            // content.
            voice->inputRecorder.skipPluginInput (dropped);
        }
        const int got = voice->voiceBus.read (scratch, juce::jmin (voice->voiceBus.available (), n));
        if (got > 0)
        {
            const float* channels[] = {scratch};
            voice->inputRecorder.processPluginInput (channels, 1, got);
            observation->feedbackWatch.noteInput (scratch, got);
            for (int i = 0; i < got; ++i)
                v.levelSum += std::abs (scratch[i]);
            v.levelCount += got;
        }
        // Set even when nothing could be read: the bus remains the source as long as it is fresh.
        source = 2;
    }
    else if (source == 0)
    {
        v.resyncLatch = false;
        // A connected but silent sidechain is still recorded, so the recorder receives a block of
        // samples during pauses as well.
        if (silentSidechain >= 0)
        {
            auto in = owner.getBusBuffer (audio, true, silentSidechain);
            voice->inputRecorder.processPluginInput (in.getArrayOfReadPointers (), in.getNumChannels (), n);
        }
        // During the hold the sidechain is still reported as the source, although this block was
        // silent.
        if (v.sidechainCountdown > 0)
        {
            --v.sidechainCountdown;
            source = 1;
        }
        else if (voice->voiceBus.isConnected () && ! fresh)
        {
            voice->voiceBus.resync ();
        }
    }

    observation->voiceSource = source;
    observation->sidechainSeen = source == 1;
    observation->voiceBusFresh = fresh;
}

// Decides whether previews also go to MIDI out. The MIDI effect edition ignores the setting, and
// settings 1 and 2 override the automatic choice. That choice forwards unless the host is
// recording, which keeps previews out of the take; without a play head or position it forwards.
bool ProcessorCore::auditionForwarding () const noexcept
{
    if (owner.edition == Edition::midiEffect)
        return true;
    switch (previewsToMidiOut.load ())
    {
        case 1:
            return true;
        case 2:
            return false;
        default:
            break;
    }
    if (owner.wrapperType == owner.wrapperType_Standalone)
        return true;
    if (auto* head = owner.getPlayHead ())
        if (auto pos = head->getPosition ())
            return ! pos->getIsRecording ();
    return true;
}

// Remembers the latest pressure, bend, slide and pan on channels 2 to 15 of the engine buffer. The
// last event wins whatever its channel, and runInterfaceRings starts preview notes with these
// values.
void ProcessorCore::noteEngineExpression () noexcept
{
    for (const auto m : blockState->engineBuffer)
    {
        const int ch = (m.data[0] & 0x0f) + 1;
        if (ch < 2 || ch > 15)
            continue;
        switch (m.data[0] & 0xf0)
        {
            case 0xd0:
                blockState->lastEngineExpression.pressure = m.data[1];
                break;
            case 0xe0:
                blockState->lastEngineExpression.bend = m.data[1] | (m.data[2] << 7);
                break;
            case 0xb0:
                if (m.data[1] == 74)
                    blockState->lastEngineExpression.slide = m.data[2];
                else if (m.data[1] == 10)
                    blockState->lastEngineExpression.pan = m.data[2];
                break;
            default:
                break;
        }
    }
}

// Drains the GUI ring into the engine buffer. With a hosted plugin, channel 16 marks a preview,
// which is moved to a channel the plugin is to play. Messages that are not to be forwarded are
// also entered in echoList.
void ProcessorCore::runInterfaceRings (bool forwarding)
{
    const bool hosted = synthHost->isPluginLoaded ();
    const bool monoBend = isMonoBend (sketch.midiOutputMode.load ());
    const bool playing = playHead.playing.load ();
    const bool mapped = ! monoBend && blockState->multiChannelWasActive;
    // Mono bend uses channel 1 for everything. Otherwise previews take channel 14, or the channel
    // the remapper gives for 14 when several channels were active.
    const int auditionChannel = monoBend ? 1 : (mapped ? engine->remapper.getOutputChannel (14) : 14);

    const bool tracing = observation->blockProbe.enabled.load (std::memory_order_relaxed);
    // Sends a note-off for each forwarded preview and forgets it. These go into the engine buffer
    // without an echoList entry.
    const auto releaseForwarded = [this] (int channel)
    {
        for (int note = 0; note < 128; ++note)
            if (blockState->forwardedAudition[(size_t) note])
                blockState->engineBuffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
        blockState->forwardedAudition.fill (false);
    };

    guiRing.drain (
        [&] (const juce::MidiMessage& e)
        {
            auto msg = e;
            // Logged before the channel and bend are rewritten, so the trace shows what the GUI
            // sent.
            if (tracing)
                observation->blockProbe.logMessage (msg);
            const bool soundOff =
                msg.isController () && (msg.getControllerNumber () == 120 || msg.getControllerNumber () == 123);

            if (msg.getChannel () == 16 && hosted)
            {
                if (soundOff)
                {
                    // Controllers 120 and 123 silence a whole channel, which here may also carry
                    // engine notes. Only the forwarded previews are released, one by one.
                    blockState->auditionHeld.fill (false);
                    releaseForwarded (auditionChannel);
                    return; // the controller itself goes nowhere
                }
                if (monoBend)
                {
                    if (msg.isPitchWheel ())
                    {
                        // A bend acts on the whole channel, and in this mode the song's notes are
                        // on channel 1 too, so a preview may not bend them during playback.
                        if (playing)
                            return;
                        // Converts the wheel from the MPE range to the mono range so that the
                        // pitch stays the same. With ranges 48 and 2, an offset of 100 becomes 100
                        // * 48 / 2 = 2400, giving 10592. An offset of 1000 would need 24000 and is
                        // clamped to 16383.
                        const double scaled = (msg.getPitchWheelValue () - 8192)
                                              * (double) clampBendRange (sketch.mpePitchBendRange.load ())
                                              / (double) clampBendRange (sketch.monoBendRange.load ());
                        msg = juce::MidiMessage::pitchWheel (1,
                                                             juce::jlimit (0, 16383, (int) std::round (scaled) + 8192));
                        // The preview now sets the bend itself, so a recentring still pending in
                        // the engine is given up.
                        engine->midiEngine.clearRecentrePending ();
                    }
                    msg.setChannel (1);
                }
                else
                {
                    msg.setChannel (auditionChannel);
                    // While stopped, a preview starts with the engine's last expression. Events at
                    // the same sample keep the order in which they were added, so the note finds
                    // these values already set.
                    if (msg.isNoteOn () && ! playing)
                    {
                        blockState->engineBuffer.addEvent (
                            juce::MidiMessage::channelPressureChange (auditionChannel,
                                                                      blockState->lastEngineExpression.pressure),
                            0);
                        blockState->engineBuffer.addEvent (
                            juce::MidiMessage::controllerEvent (auditionChannel, 74,
                                                                blockState->lastEngineExpression.slide),
                            0);
                        blockState->engineBuffer.addEvent (
                            juce::MidiMessage::controllerEvent (auditionChannel, 10,
                                                                blockState->lastEngineExpression.pan),
                            0);
                    }
                }
                if (msg.isNoteOn ())
                    blockState->auditionHeld[(size_t) msg.getNoteNumber ()] = true;
                else if (msg.isNoteOff ())
                    blockState->auditionHeld[(size_t) msg.getNoteNumber ()] = false;
            }

            blockState->engineBuffer.addEvent (msg, 0);
            bool forward = forwarding;
            if (soundOff)
            {
                // Reached by messages that are no hosted preview. The controller stays in the
                // engine buffer, and the note-offs follow it on its own channel.
                releaseForwarded (msg.getChannel ());
                forward = false;
            }
            else if (msg.isNoteOn ())
            {
                if (forwarding)
                    blockState->forwardedAudition[(size_t) msg.getNoteNumber ()] = true;
            }
            else if (msg.isNoteOff ())
            {
                // A release follows its note-on: if that was forwarded, so is this, even when
                // forwarding has been switched off since. Otherwise the note would hang at the
                // receiver.
                forward = forwarding || blockState->forwardedAudition[(size_t) msg.getNoteNumber ()];
                blockState->forwardedAudition[(size_t) msg.getNoteNumber ()] = false;
            }
            else if (msg.isPitchWheel () && monoBend && playing)
            {
                forward = false;
            }
            if (! forward)
                blockState->echoList.addEvent (msg, 0);
        });
}

void ProcessorCore::runTimedRing ()
{
    const bool hosted = synthHost->isPluginLoaded ();
    const bool monoBend = isMonoBend (sketch.midiOutputMode.load ());
    int64_t oldest = 0;
    // The age of the oldest message has to be read before the drain removes it. Each block moves
    // the average a fifth of the way: 10 ms with a new lag of 20 ms becomes 12 ms. An empty ring
    // leaves it unchanged.
    if (timedRing.peekOldest (oldest))
    {
        const double lag =
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks () - oldest) * 1000.0;
        const double l = liveVoiceLatencyMs.load ();
        liveVoiceLatencyMs = l + 0.2 * (lag - l);
    }
    timedRing.drain (
        [&] (const TimedMidiMessage& e)
        {
            auto msg = e.message;
            // Channel 16 is passed as it came only when no plugin is hosted. The copy for channel
            // 1 or 15 is added further down in either case.
            if (! hosted || msg.getChannel () != 16)
                blockState->engineBuffer.addEvent (msg, 0);
            if (msg.getChannel () != 16)
                return;
            if (msg.isNoteOn ())
                blockState->auditionHeld[(size_t) msg.getNoteNumber ()] = true;
            else if (msg.isNoteOff ())
                blockState->auditionHeld[(size_t) msg.getNoteNumber ()] = false;
            // On the shared channel 1 these would change all other notes as well, so mono bend
            // keeps only the remaining messages.
            if (monoBend && (msg.isPitchWheel () || msg.isChannelPressure ()))
                return;
            msg.setChannel (monoBend ? 1 : 15);
            blockState->engineBuffer.addEvent (msg, 0);
        });
}

// Clears the records only and sends no note-off. A later release then finds no forwarded flag and
// goes out only if forwarding is on at that time.
void ProcessorCore::releaseHeldNotesSilently () noexcept
{
    for (auto& ch : blockState->heldNotes)
        ch.fill (false);
    blockState->auditionHeld.fill (false);
    blockState->forwardedAudition.fill (false);
}

// Joins the host's events with the engine's, plays the result on the hosted plugin or the built-in
// instrument, and sends it to the outputs. MIDI goes out even where the audio is silenced.
void ProcessorCore::assembleOutput (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, int numSamples)
{
    const bool internalAudio = sketch.internalAudioEnabled.load ();
    const bool hosted = synthHost->isPluginLoaded ();
    const bool builtIn = blockState->blockInstrumentMode != InstrumentMode::hostedPlugin;

    // Internal audio has just been switched off and the instruments will not be rendered from now
    // on. One last render with sound-off ends their notes, which would otherwise still be held
    // when it is switched on again. Its audio is thrown away.
    if (blockState->previousInternalAudio && ! internalAudio && owner.edition != Edition::midiEffect)
    {
        blockState->soundOffScratch.clear ();
        addSoundOff (blockState->soundOffScratch, 0);
        if (hosted)
            synthHost->processBlock (audio, blockState->soundOffScratch);
        audio.clear ();
        if (builtIn)
            owner.renderActiveInstrument (audio, blockState->soundOffScratch);
        audio.clear ();
    }
    blockState->previousInternalAudio = internalAudio;

    const bool fxMidi = fxChain->anySlotWantsMidi ();
    const auto refillEffectMidi = [&]
    {
        if (! fxMidi)
            return;
        blockState->effectMidi.clear ();
        MidiAppender (blockState->effectMidi).addEvents (blockState->engineBuffer);
    };
    // This first fill holds the engine's events alone. It stands when there is no instrument to
    // play; otherwise the refill after the merge replaces it with the host's events included.
    refillEffectMidi ();

    if (hosted || builtIn)
    {
        const bool playing = playHead.playing.load ();
        // The host's events (each after its recentring bend) join the engine's in one pass, where
        // adding them one at a time would cost the square of a burst.
        auto& hostPart = blockState->hostPartScratch;
        hostPart.clear ();
        MidiAppender appendHost (hostPart);
        for (const auto m : midi)
        {
            engine->midiEngine.applyMonoBendRecentre (hostPart, m.data, m.numBytes, m.samplePosition, playing);
            appendHost.add (m.data, m.numBytes, m.samplePosition);
            if (m.numBytes < 1 || m.numBytes > 3)
                continue; // forwarded as it came; a message copy of a long event would allocate
            const auto msg = m.getMessage ();
            // Stored as -1 to just under 1 of the bend range: wheel value 12288 gives 4096 / 8192
            // = 0.5.
            if (msg.isPitchWheel ())
                blockState->liveBend[(size_t) juce::jlimit (0, 15, msg.getChannel () - 1)] =
                    (msg.getPitchWheelValue () - 8192) / 8192.0f;
            const int ch = msg.getChannel () - 1;
            if (ch < 0 || ch > 15)
                continue;
            if (msg.isNoteOn ())
                blockState->heldNotes[(size_t) ch][(size_t) msg.getNoteNumber ()] = true;
            else if (msg.isNoteOff ())
            {
                // A release on a channel where the note is not held clears it on all channels.
                // Note 60 pressed on channel 3 and released on channel 1 would otherwise be shown
                // as held for good.
                auto& slot = blockState->heldNotes[(size_t) ch][(size_t) msg.getNoteNumber ()];
                if (slot)
                    slot = false;
                else
                    for (auto& other : blockState->heldNotes)
                        other[(size_t) msg.getNoteNumber ()] = false;
            }
        }
        mergeMidiInOrder (blockState->engineBuffer, hostPart, blockState->mergeScratch);
        // The swap puts the merged events into the engine buffer without copying them, and the old
        // content becomes the scratch for a later block.
        blockState->engineBuffer.swapWith (blockState->mergeScratch);
        refillEffectMidi ();
    }

    if (owner.edition == Edition::midiEffect || ! internalAudio || ! (hosted || builtIn))
    {
        audio.clear ();
    }
    else if (hosted)
    {
        ScopedPeakTimer timer (observation->sectionPeakMs[0],
                               observation->performanceTrace.load (std::memory_order_relaxed));
        // Has to be set before the call, as a plugin asks for the position while it processes.
        synthHost->setPlayHead (&playHead);
        synthHost->processBlock (audio, blockState->engineBuffer);
    }
    else
    {
        owner.renderActiveInstrument (audio, blockState->engineBuffer);
    }

    sendToOutputs (midi, owner.removeEchoedOutput (), blockState->incomingCopy, numSamples);
    // The entries concern this block's messages only and are dropped once the outputs are done.
    blockState->echoList.clear ();
    publishHeldNotes ();
}

// Publishes the held notes as two 64 bit masks, with a pitch for each channel: note 60 is bit 60
// of lo, note 64 is bit 0 of hi.
void ProcessorCore::publishHeldNotes () noexcept
{
    juce::uint64 lo = 0, hi = 0;
    juce::uint32 channels = 0;
    const float range = (float) rollHost->inputBendRange ();
    for (int ch = 0; ch < 16; ++ch)
        for (int note = 0; note < 128; ++note)
            if (blockState->heldNotes[(size_t) ch][(size_t) note])
            {
                if (note < 64)
                    lo |= (juce::uint64) 1 << note;
                else
                    hi |= (juce::uint64) 1 << (note - 64);
                // Notes are visited upwards, so this is the channel's lowest held note, not the
                // one pressed first. Note 60 with bend 0.5 and a range of 48 gives pitch 84.
                if ((channels & (1u << ch)) == 0) // the channel's first held note
                {
                    observation->heldNoteView.pitch[(size_t) ch] =
                        (float) note + blockState->liveBend[(size_t) ch] * range;
                    observation->heldNoteView.firstNote[(size_t) ch] = note;
                }
                channels |= 1u << ch;
            }
    observation->heldNoteView.lo = lo;
    observation->heldNoteView.hi = hi;
    observation->heldNoteView.channelMask = channels;
    juce::uint32 bent = 0;
    float sum = 0.0f;
    // The exact comparison works because a centred wheel, 8192, gives exactly 0. Bent channels
    // count here even when they hold no note.
    for (int ch = 0; ch < 16; ++ch)
        if (blockState->liveBend[(size_t) ch] != 0.0f)
        {
            bent |= 1u << ch;
            sum += blockState->liveBend[(size_t) ch];
        }
    observation->heldNoteView.bendMask = bent;
    observation->heldNoteView.bendSum = sum;
}

} // namespace quirkstave
