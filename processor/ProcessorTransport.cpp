/*
 * Runs the per-block steps from transport to finished audio: parameter changes start or stop the
 * transport and request state switches, the transport advances to a beat range, and that range
 * drives the note render, the metronome and the audio layers. The BlockRange returned by
 * advanceTransport is the input of the later steps, which also use the tempo it leaves in
 * playHead, so it has to run first. State carried from block to block lives in blockState, while
 * observation holds the values published for display.
 */
#include "hosting/SynthHost.h"
#include "processor/BlockObservation.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/StateSwitchAsync.h"
#include "processor/TriggerPart.h"
#include "processor/VoicePart.h"
#include "scan/AudioLayerSet.h"
#include "sketch/SketchHeader.h"

#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

void ProcessorCore::readHostParameters ()
{
    // "play_trigger" edges and "state_select" changes. A rising "play_trigger" takes the transport
    // over from a cue that a key started.
    const float trigger = playTrigger->get ();
    // Compares with the previous block's value, so a held trigger acts once: 0.2 to 0.7 starts,
    // 0.7 to 0.9 does nothing, 0.9 to 0.4 stops.
    if (trigger >= 0.5f && blockState->lastPlayTrigger < 0.5)
    {
        ownTransport.start (0.0);
        triggerPart->player.clearTransportStartedByTrigger ();
    }
    else if (trigger < 0.5f && blockState->lastPlayTrigger >= 0.5)
    {
        ownTransport.stop ();
        ownTransport.endPreview ();
    }
    // Stored after both tests; stored earlier, neither edge would ever be seen.
    blockState->lastPlayTrigger = trigger;

    const int stateNumber = owner.stateNumberFromParameter (stateSelect->get ());
    // Acts on a change alone, so an unchanged parameter does not request its state again in each
    // block. A change to 0 is remembered but requests nothing, which lets 3, 0, 3 request state 3
    // twice.
    if (stateNumber != lastStateParameter)
    {
        lastStateParameter = stateNumber;
        if (stateNumber > 0)
        {
            // The number is set before the update is triggered, so the handler cannot run ahead of
            // it. A second change before then overwrites it, and the later state wins.
            pendingStateNumber = stateNumber;
            stateSwitchAsync->triggerAsyncUpdate ();
        }
    }
}

BlockRange ProcessorCore::advanceTransport (const TransportSnapshot::Values& loop, int numSamples)
{
    TransportAndPreview::BlockInputs in;
    in.triggerPlayback = isTriggerPlayback (sketch.playbackMode.load ());
    in.sampleRate = currentSampleRate;
    in.tempo = sketch.tempoBpm.load ();
    // A JUCE play head is valid only during the process callback and may be null, so this method
    // belongs inside that callback.
    in.host = owner.getPlayHead ();
    in.loop = loop;
    in.loopCount = sketch.loopCount.load ();
    in.loopStartBar = sketch.loopStartBar.load ();
    in.playOffsetMs = sketch.playOffsetMs.load ();
    in.stateSelected = lastStateParameter > 0;
    in.stateSwitchWaiting = blockState->stateSwitchWaiting;
    in.follower = &triggerPart->follower;
    const auto r = ownTransport.advance (in, numSamples);
    // Read after advance, which settles the block's tempo. A tempo from the host is written back
    // to the sketch and becomes in.tempo of the next block; without one the sketch keeps its own.
    const double tempo = ownTransport.getBlockTempo ();
    if (ownTransport.hostGaveTempo ())
        sketch.tempoBpm = tempo;
    observation->hostPlayingView = ownTransport.isHostPlaying ();
    bool hostRecording = false;
    int hostMeter = 0; // none: a meter the host stopped giving is not followed any more
    // With no play head or no position, both views below are stored as not recording and 0. A 7/8
    // meter is packed, while 4/3 stays 0 because 3 is not a power of two.
    if (in.host != nullptr)
        if (const auto position = in.host->getPosition ())
        {
            hostRecording = position->getIsRecording ();
            // The host's meter, as it reports it; a meter out of range is no report.
            if (const auto meter = position->getTimeSignature ())
                if (meter->numerator >= 1 && meter->numerator <= 32 && meter->denominator >= 1
                    && meter->denominator <= 32 && juce::isPowerOfTwo (meter->denominator))
                    hostMeter = packTimeSignature (meter->numerator, meter->denominator);
        }
    observation->hostTimeSignatureView.store (hostMeter, std::memory_order_relaxed);
    observation->hostRecordingView.store (hostRecording, std::memory_order_relaxed);

    // The play head for hosted plug-ins and the voice paths follow the block itself, not the
    // render's play offset.
    playHead.tempo = tempo;
    playHead.position = r.playing ? r.blockStart : ownTransport.getPosition ();
    // Wider than r.playing: hosted plug-ins also see a running transport in trigger playback and
    // while a stop tail sounds. The voice engine below gets r.playing itself.
    playHead.playing = r.playing || isTriggerPlayback (sketch.playbackMode.load ()) || ownTransport.stopTailSounding ();
    voice->voiceEngine.transportTempo = tempo;
    voice->voiceEngine.transportPosition = r.blockStart;
    voice->voiceEngine.transportPlaying = r.playing;
    if (voice->inputRecorder.isAnalysisActive ())
        voice->inputRecorder.markTimeline (r.playing ? r.blockStart + r.blockLength : ownTransport.getPosition ());
    if (ownTransport.resyncWanted ())
        engine->midiEngine.requestResync ();
    return r;
}

void ProcessorCore::renderEngineRange (const BlockRange& r, int numSamples)
{
    ScopedPeakTimer timer (observation->sectionPeakMs[2],
                           observation->performanceTrace.load (std::memory_order_relaxed));
    // A block that crosses the loop end is rendered in two passes. With start 7.9, length 0.25, a
    // loop from 4 to 8 and splitSample 200 of 500, the first pass covers 7.9 to 8.0 in 200 samples
    // and the second 4.0 to 4.15 in the remaining 300.
    if (! r.split)
    {
        owner.renderNotes (blockState->engineBuffer, r.start, r.start + r.length, numSamples, r.playing);
        return;
    }
    const int m = r.splitSample;
    owner.renderNotes (blockState->engineBuffer, r.start, r.loopEnd, m, true);
    blockState->splitBuffer.clear ();
    // The offset holds for the second pass alone; it goes back to 0 afterwards so that the next
    // block's render does not inherit it.
    engineSetSubBlockOffset (m);
    owner.renderNotes (blockState->splitBuffer, r.loopStart, r.loopStart + r.length - (r.loopEnd - r.start),
                       numSamples - m, true);
    engineSetSubBlockOffset (0);
    // Second-pass events count from the split, so the split sample is added back. The limit keeps
    // them inside the block: with 512 samples and a split at 200, position 312 would give 512 and
    // becomes 511.
    for (const auto e : blockState->splitBuffer)
        blockState->engineBuffer.addEvent (e.data, e.numBytes, juce::jmin (numSamples - 1, e.samplePosition + m));
}

// Every note render of a block (beats start to end over numSamples), through the engine. Audio thread. Virtual so
// that a test's subclass can see each render go by.
void QuirkstaveAudioProcessor::renderNotes (juce::MidiBuffer& out, double start, double end, int numSamples,
                                            bool playing)
{
    core->engineRender (out, start, end, numSamples, playing);
}

void ProcessorCore::runMetronome (const BlockRange& r, int numSamples)
{
    // No audio is written here; metronome.mix adds the click in runAudioExtras, after the effects
    // and the peak readings.
    metronome.run (blockState->engineBuffer, r, numSamples, sketch, owner.getTimeSignature ().first,
                   playHead.tempo.load (), currentSampleRate);
}

void ProcessorCore::runAudioExtras (juce::AudioBuffer<float>& audio, const BlockRange& range, int numSamples)
{
    // In order: pads, effects, meters, layers, click, mute, scope, test tone.
    triggerPads.takeRequest ();
    triggerPads.takeHits (voice->voiceEngine.hitCounter.load (), voice->voiceEngine.hitPad.load (),
                          voice->voiceEngine.hitVelocity.load (), voice->voiceEngine.hitChoke.load ());
    // Both editions sound the block's own audio (pads, layers, click, test tone); only the
    // instrument stays silent in the MIDI effect.
    triggerPads.render (audio, numSamples);
    {
        // The inner braces end the timer right after the effects, keeping the meters and layers
        // out of this figure.
        ScopedPeakTimer timer (observation->sectionPeakMs[1],
                               observation->performanceTrace.load (std::memory_order_relaxed));
        fxChain->processBlock (audio, &playHead, fxChain->anySlotWantsMidi () ? &blockState->effectMidi : nullptr);
    }

    // Peaks are taken after pads and effects but before layers, click, mute and test tone, so they
    // still move while the output is muted. A mono buffer shows its one channel on both sides.
    float overall = 0.0f;
    for (int c = 0; c < audio.getNumChannels (); ++c)
        overall = juce::jmax (overall, audio.getMagnitude (c, 0, numSamples));
    observation->peakLevel = overall;
    observation->peakLeft = audio.getNumChannels () > 0 ? audio.getMagnitude (0, 0, numSamples) : 0.0f;
    observation->peakRight =
        audio.getNumChannels () > 1 ? audio.getMagnitude (1, 0, numSamples) : observation->peakLeft.load ();

    // Output history for the interface's meters.
    const auto* left = audio.getNumChannels () > 0 ? audio.getReadPointer (0) : nullptr;
    observation->feedbackWatch.endBlock (left, numSamples);
    for (int i = 0; left != nullptr && i < numSamples; ++i)
    {
        blockState->historySum += left[i];
        // Sixteen samples make one history entry, their signed mean (0.0625 is 1/16). Sum and
        // count carry over between blocks: starting from zero, 100 samples write 6 entries and
        // leave 4 samples for the next block.
        if (++blockState->historyCount == 16)
        {
            const auto w = observation->historyWriteIndex.load (std::memory_order_relaxed);
            observation->outputHistory[w % 4096] = blockState->historySum * 0.0625f;
            observation->inputHistory[w % 4096] =
                blockState->voiceInput.levelCount > 0
                    ? (float) (blockState->voiceInput.levelSum / blockState->voiceInput.levelCount)
                    : 0.0f;
            blockState->voiceInput.levelSum = 0.0;
            blockState->voiceInput.levelCount = 0;
            // The release store comes after both entries are written, so a reader that loads the
            // index with acquire also sees them.
            observation->historyWriteIndex.store (w + 1, std::memory_order_release);
            blockState->historySum = 0.0f;
            blockState->historyCount = 0;
        }
    }

    if (range.playing)
    {
        // Each acquire is matched by the release below, even when no layer was returned or it does
        // not play; an early return in between would break the pair.
        if (auto* layer = audioLayers->acquire ();
            layer != nullptr && layer->playAudio.load (std::memory_order_relaxed) && layer->playbackLength () > 0)
        {
            // Cleared only once a playable layer is found. This removes instrument, pads and
            // effects, while the click and test tone are added later and stay audible.
            if (layerAudioOnly.load (std::memory_order_relaxed))
                audio.clear ();
            const double tempo = playHead.tempo.load ();
            // The last argument is beats per sample: 120 BPM at 48000 Hz gives 2 / 48000, about
            // 0.0000417.
            if (currentSampleRate > 0.0 && tempo > 0.0)
                AudioLayerPlayback::render (*layer, audio, range.blockStart, tempo / 60.0 / currentSampleRate);
        }
        audioLayers->release ();
    }

    metronome.mix (audio, numSamples, sketch);

    // Muting comes before the scope and the test tone, so the scope captures silence and the tone
    // still sounds.
    if (observation->audioMuted.load ())
        audio.clear ();

    if (observation->scope.active.load (std::memory_order_relaxed))
    {
        observation->scope.capture (audio, range.blockStart, range.playing, playHead.tempo.load (), currentSampleRate);
        // The display shows the pitch that sounds, which only the built-in synth shifts.
        const bool synthSounds = owner.edition != Edition::midiEffect && ! synthHost->isPluginLoaded ()
                                 && blockState->blockInstrumentMode == InstrumentMode::synth;
        observation->scope.followMidi (blockState->engineBuffer, sketch.mpePitchBendRange.load (),
                                       sketch.monoBendRange.load (), isMonoBend (sketch.midiOutputMode.load ()),
                                       synthSounds ? instruments->builtInSynth.soundingOffsetSemitones () : 0.0);
    }

    if (const int toneLeft = observation->testToneSamples.load (); toneLeft > 0)
    {
        const double rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
        const int count = juce::jmin (toneLeft, numSamples);
        const double fade = rate * 0.002, step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
        for (int i = 0; i < count; ++i)
        {
            const int remainingHere = toneLeft - i;
            // Fades only the tone's last 2 ms: at 48000 Hz that is 96 samples, and with 48 left
            // the gain is 0.5. Counting what remains of the whole tone lets the fade run across a
            // block border.
            const double g = remainingHere <= fade ? remainingHere / fade : 1.0;
            const auto v = (float) (std::sin (blockState->testTonePhase) * 0.5 * g);
            blockState->testTonePhase += step;
            for (int c = 0; c < audio.getNumChannels (); ++c)
                audio.addSample (c, i, v);
        }
        // The phase is kept between blocks so the sine continues without a jump, and reset at the
        // end so the next tone starts from zero level.
        const int remaining = toneLeft - count;
        observation->testToneSamples = remaining;
        if (remaining == 0)
            blockState->testTonePhase = 0.0;
    }
}

void QuirkstaveAudioProcessor::setLoopSection (bool on, double start, double end) noexcept
{
    core->ownTransport.getLoop ().setLoopSection (on, start, end);
}

void QuirkstaveAudioProcessor::setTimeSignature (int numerator, int denominator) noexcept
{
    core->ownTransport.setTimeSignature (numerator, denominator);
}

bool QuirkstaveAudioProcessor::isPreviewPlaying () const noexcept
{
    return core->ownTransport.isPreviewPlaying (PreviewId::chordAudition, PreviewId::extensionHear);
}

// Uses the same transport query as isPreviewPlaying; just the first id differs.
bool QuirkstaveAudioProcessor::isPreviewId2Or3Playing () const noexcept
{
    return core->ownTransport.isPreviewPlaying (PreviewId::reserved, PreviewId::extensionHear);
}

} // namespace quirkstave
