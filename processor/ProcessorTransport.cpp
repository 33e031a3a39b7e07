#include "processor/QuirkstaveAudioProcessor.h"

#include "processor/LoopSpan.h"
#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

QuirkstaveAudioProcessor::BlockRange QuirkstaveAudioProcessor::advanceTransport (const TransportSnapshot::Values& loop,
                                                                                 int numSamples)
{
    const double rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const auto [num, den] = getTimeSignature ();
    const double beatsPerBar = (double) num * 4.0 / (double) juce::jmax (1, den);

    // Parameters: "play_trigger" edges and "state_select" changes.
    const float trigger = playTrigger->get ();
    if (trigger >= 0.5f && lastPlayTrigger < 0.5)
        startOwnTransport (0.0);
    else if (trigger < 0.5f && lastPlayTrigger >= 0.5)
    {
        stopOwnTransport ();
        previewActive.clear ();
    }
    lastPlayTrigger = trigger;

    const int stateNumber = stateNumberFromParameter (stateSelect->get ());
    if (stateNumber != lastStateParameter)
    {
        lastStateParameter = stateNumber;
        if (stateNumber > 0)
        {
            pendingStateNumber = stateNumber;
            stateSwitchWanted = true;
        }
    }

    // The own transport and its preview as the block finds them. The start count is read first: a
    // preview started from here on is neither ended nor moved by this block.
    const int previewRun = previewGeneration.load ();
    const bool previewOn = previewActive.load ();
    const double previewFrom = previewStart.load (), previewTo = previewEnd.load ();
    const bool previewLoops = previewLoop.load () != 0;
    const bool ownWasPlaying = ownPlaying.load ();
    const double ownStart = ownPosition.load ();

    // Host play head.
    double tempo = sketch.tempoBpm.load ();
    double hostPpq = 0.0;
    bool hostPlaying = false, hostLooping = false;
    double hostLoopStart = 0.0, hostLoopEnd = 0.0;
    if (auto* head = getPlayHead ())
        if (auto pos = head->getPosition ())
        {
            if (auto bpm = pos->getBpm (); bpm && *bpm > 0.0)
            {
                tempo = *bpm;
                sketch.tempoBpm = tempo;
            }
            if (auto ppq = pos->getPpqPosition ())
            {
                hostPpq = *ppq;
                hostPlaying = pos->getIsPlaying ();
            }
            if (auto lp = pos->getLoopPoints (); lp && pos->getIsLooping () && lp->ppqEnd > lp->ppqStart + 1e-6)
            {
                const auto span = plainLoopSpan (true, lp->ppqStart, lp->ppqEnd);
                hostLooping = span.on;
                hostLoopStart = span.start;
                hostLoopEnd = span.end;
            }
        }

    hostPlayingView = hostPlaying;
    wrappedFlag = false;
    BlockRange r;
    r.length = (double) numSamples / rate * tempo / 60.0;
    r.beatLength = 4.0 / (double) juce::jmax (1, den);

    const auto sketchLoop = sketchLoopSpan (loop.loopStart, loop.loopEnd);
    const auto section = plainLoopSpan (loop.sectionOn, loop.sectionStart, loop.sectionEnd);
    const double loopStart = sketchLoop.start, loopEnd = sketchLoop.end, loopLength = sketchLoop.length ();
    const bool sectionOn = section.on;
    const double sectionStart = section.start, sectionEnd = section.end;
    const int loopCount = sketch.loopCount.load ();
    const double offset = (sketch.loopStartBar.load () - 1) * beatsPerBar;

    double p = hostPpq - offset;
    const double unfolded = p;
    if (p >= 0.0)
    {
        if (sectionOn && p >= sectionEnd)
            p = sectionStart + std::fmod (p - sectionStart, sectionEnd - sectionStart);
        else if (! sectionOn && sketchLoop.on && p >= loopEnd
                 && (loopCount <= 0 || (loopCount > 1 && p < (loopCount - 1) * loopLength + loopEnd)))
            p = loopStart + std::fmod (p - loopStart, loopLength);
    }

    // A preview plays its own span: the sketch's loop does not wrap it, or one that lies past the
    // loop's end would never reach its end.
    const bool previewSpan = previewOn && ownWasPlaying && ! hostPlaying && previewTo > previewFrom + 1e-9;
    r.preview = previewOn && ! hostPlaying;
    if (hostPlaying)
    {
        r.playing = true;
        r.start = p;
        if (ownWasPlaying)
        {
            ownPlaying = false;
            previewActive.clear ();
            stopRequest = true;
            playStartPosition = p;
        }
    }
    else if (ownWasPlaying)
    {
        r.playing = true;
        r.start = ownStart;
        double next = r.start + r.length;
        bool wrapped = false;
        if (previewSpan)
        {
            if (next >= previewTo && previewLoops)
            {
                next = previewFrom + std::fmod (next - previewFrom, previewTo - previewFrom);
                wrapped = true;
            }
            else if (next >= previewTo)
            {
                // Fails when the preview was stopped or another one started meanwhile: that one
                // keeps the transport.
                if (previewActive.endIfStartedAs (previewRun))
                {
                    if (previewEndClaimedForTest)
                        previewEndClaimedForTest ();
                    stopOwnTransport ();
                    // A start since the claim may have set the transport playing before this stop.
                    if (previewGeneration.load () != previewRun && previewActive.load ())
                        ownPlaying = true;
                }
            }
        }
        else if (advanceTriggeredTransport (next, wrapped))
        {
        }
        else if (sectionOn && next >= sectionEnd)
        {
            next = sectionStart + std::fmod (next - sectionStart, sectionEnd - sectionStart);
            wrapped = true;
        }
        else if (! sectionOn && sketchLoop.on && next >= loopEnd)
        {
            next = loopStart + std::fmod (next - loopStart, loopLength);
            wrapped = true;
        }
        // A start from another thread since the read above wins over this advance.
        auto expected = ownStart;
        ownPosition.compare_exchange_strong (expected, next);
        wrappedFlag = wrapped;
    }

    // A render behind the block folds back into the loop's end only once a pass has ended.
    if (! r.playing || ! previousPlaying)
        wrappedSincePlay = false;
    if (r.playing && (wrappedFlag || (hostPlaying && p != unfolded)))
        wrappedSincePlay = true;

    // Stop tail and the play head for hosted plug-ins.
    if (r.playing)
        stopTail = 0;
    else if (previousPlaying)
        stopTail = 4 * juce::jmax (8000, (int) rate);
    else
        stopTail = juce::jmax (0, stopTail - numSamples);
    playHead.tempo = tempo;
    playHead.position = r.playing ? r.start : ownPosition.load ();
    playHead.playing = r.playing || sketch.playbackMode.load () == 1 || stopTail > 0;
    voiceEngine.transportTempo = tempo;
    voiceEngine.transportPosition = r.start;
    voiceEngine.transportPlaying = r.playing;
    if (inputRecorder.isAnalysisActive ())
        inputRecorder.markTimeline (r.playing ? r.start + r.length : ownPosition.load ());

    // The loop the render follows: a looping preview's span, the section, the counted sketch loop,
    // else the host's own loop.
    double triggerLoopStart = 0.0, triggerLoopEnd = 0.0;
    if (previewSpan)
    {
        if (previewLoops)
        {
            r.loopStart = previewFrom;
            r.loopEnd = previewTo;
        }
    }
    else if (ownWasPlaying && ! hostPlaying && sketch.playbackMode.load () == 1
             && triggerPlayer.isTransportStartedByTrigger ())
    {
        if (triggeredLoop (triggerLoopStart, triggerLoopEnd))
        {
            r.loopStart = triggerLoopStart;
            r.loopEnd = triggerLoopEnd;
        }
    }
    else if (sectionOn)
    {
        r.loopStart = sectionStart;
        r.loopEnd = sectionEnd;
    }
    else if (sketchLoop.on)
    {
        const bool counted = ! ownWasPlaying && loopCount > 1;
        const double countEnd = (loopCount - 1) * loopLength + loopEnd;
        const bool noLoop = (! ownWasPlaying && loopCount == 1) || (counted && unfolded >= countEnd);
        if (! noLoop && ! (counted && (loopEnd - r.start) + unfolded >= countEnd - 1e-9))
        {
            r.loopStart = loopStart;
            r.loopEnd = loopEnd;
        }
    }
    else if (hostPlaying && hostLooping)
    {
        r.loopStart = hostLoopStart - offset;
        r.loopEnd = hostLoopEnd - offset;
    }

    r.blockStart = r.start;
    r.blockLength = r.length;

    // Play offset: the render runs ahead of (or behind) the block by a fixed time.
    const int offsetMs = sketch.playOffsetMs.load ();
    const double o = (r.playing && offsetMs != 0 && ! r.preview) ? -offsetMs * 0.001 * tempo / 60.0 : 0.0;
    if (r.playing && offsetMs != lastPlayOffsetMs && previousPlaying)
        midiEngine.requestResync ();
    const bool offsetUnchanged = offsetMs == lastPlayOffsetMs;
    lastPlayOffsetMs = offsetMs;
    if (o != 0.0)
    {
        const double blockStart = r.start;
        double start = blockStart + o;
        const double len = r.loopEnd - r.loopStart;
        if (len > 1e-9)
        {
            if (blockStart < r.loopEnd && r.loopEnd <= start)
                start = r.loopStart + std::fmod (start - r.loopStart, len);
            else if (start < r.loopStart && r.loopStart <= blockStart && wrappedSincePlay)
                start = r.loopEnd - std::fmod (r.loopStart - start, len);
        }
        bool landed = false;
        if (offsetUnchanged && previousRenderEnd >= 0.0 && std::abs (start - previousRenderEnd) < 0.01)
        {
            start = previousRenderEnd;
            landed = true;
        }
        if (o > 0.0 && offsetUnchanged && ! landed && blockStart < start - 1e-9 && start <= blockStart + o + 1e-6)
        {
            r.length = start + r.length - blockStart;
            start = blockStart;
        }
        r.start = start;
    }

    const double end = r.start + r.length;
    const double pastEnd = end - r.loopEnd;
    const bool hostOwnLoop = hostPlaying && hostLooping && ! sectionOn && ! sketchLoop.on;
    if (r.playing && r.loopEnd > r.loopStart + 1e-6 && numSamples >= 2 && r.start < r.loopEnd && r.loopEnd < end - 1e-9
        && (r.loopEnd - r.loopStart) >= pastEnd && ! (o == 0.0 && (hostOwnLoop || stateSwitchWaiting)))
    {
        r.split = true;
        r.splitSample =
            juce::jlimit (1, numSamples - 1, (int) std::round (numSamples * (r.loopEnd - r.start) / r.length));
        wrappedFlag = true;
        wrappedSincePlay = true;
    }

    // Flags for the next block.
    restartFlag =
        r.playing && (r.split || wrappedFlag || (previousRenderStart >= 0.0 && r.start < previousRenderStart - 1e-9));
    nextBarFlag = false;
    if (r.playing && lastStateParameter > 0 && beatsPerBar > 0.0)
    {
        const double blockEnd = r.start + r.length;
        const double intoBar = std::fmod (blockEnd, beatsPerBar);
        const double nextLine = std::ceil (blockEnd / beatsPerBar) * beatsPerBar;
        nextBarFlag = intoBar < 1e-6 || beatsPerBar - intoBar < 1e-6 || nextLine < blockEnd + r.length;
    }
    previousRenderStart = r.playing ? r.start : -1.0;
    previousRenderEnd = (r.playing && o != 0.0)
                            ? (r.split ? r.loopStart + r.length - (r.loopEnd - r.start) : r.start + r.length)
                            : -1.0;
    if (r.playing && ! previousPlaying && ! r.preview)
        playStartPosition = r.blockStart;
    previousPlaying = r.playing;
    return r;
}

void QuirkstaveAudioProcessor::startPreviewRunForTest (double start, double end, bool loop, int id) noexcept
{
    ownPosition = start; // a stop request raised for an earlier preview stays: its notes end first
    previewStart = start;
    previewEnd = end;
    previewLoop = loop ? 1 : 0;
    previewId = id;
    previewActive.start (++previewGeneration);
    ownPlaying = true;
}

void QuirkstaveAudioProcessor::renderEngineRange (const BlockRange& r, int numSamples)
{
    ScopedPeakTimer timer (sectionPeakMs[2], performanceTrace.load (std::memory_order_relaxed));
    if (! r.split)
    {
        renderNotes (engineBuffer, r.start, r.start + r.length, numSamples, r.playing);
        return;
    }
    const int m = r.splitSample;
    renderNotes (engineBuffer, r.start, r.loopEnd, m, true);
    splitBuffer.clear ();
    engineSetSubBlockOffset (m);
    renderNotes (splitBuffer, r.loopStart, r.loopStart + r.length - (r.loopEnd - r.start), numSamples - m, true);
    engineSetSubBlockOffset (0);
    for (const auto e : splitBuffer)
        engineBuffer.addEvent (e.data, e.numBytes, juce::jmin (numSamples - 1, e.samplePosition + m));
}

void QuirkstaveAudioProcessor::renderNotes (juce::MidiBuffer& out, double start, double end, int numSamples,
                                            bool playing)
{
    engineRender (out, start, end, numSamples, playing);
    if (noteRendererForTest)
        noteRendererForTest (out, start, end, numSamples, playing);
}

bool QuirkstaveAudioProcessor::flushMetronomeNoteOff (juce::MidiBuffer& target, int sample)
{
    if (metronomeOffSamples < 0)
        return false;
    const juce::uint8 bytes[] = {(juce::uint8) (0x80 | (metronomeOffChannel - 1)), (juce::uint8) metronomeOffNote, 0};
    target.addEvent (bytes, 3, sample);
    metronomeOffSamples = -1;
    return true;
}

void QuirkstaveAudioProcessor::runMetronome (const BlockRange& r, int numSamples)
{
    const double rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const bool midiClick = sketch.metronomeOn.load () && sketch.metroSound.load () == 2;

    if (metronomeOffSamples >= 0)
    {
        if (! r.playing)
            flushMetronomeNoteOff (engineBuffer, 0);
        else if (metronomeOffSamples < numSamples)
            flushMetronomeNoteOff (engineBuffer, metronomeOffSamples);
        else
            metronomeOffSamples -= numSamples;
    }

    if (! r.playing)
    {
        lastMetronomeTick = -1;
        return;
    }
    if (r.preview)
        return; // an audition is not counted in

    // The click keeps to the block, not to notes moved by the play offset.
    const double beat = r.beatLength;
    const int k = (int) std::ceil (r.blockStart / beat - 1e-9);
    if (k < 0 || k == lastMetronomeTick || k * beat >= r.blockStart + r.blockLength)
        return;
    lastMetronomeTick = k;
    const int d = numSamples > 0 && r.blockLength > 0.0
                      ? juce::jlimit (0, numSamples - 1,
                                      (int) std::round (numSamples * (k * beat - r.blockStart) / r.blockLength))
                      : 0;
    const int beatsPerBar = juce::jmax (1, getTimeSignature ().first);
    const int beatInBar = k % beatsPerBar;
    metronomeTicks.push (
        {juce::Time::getMillisecondCounterHiRes () + (numSamples + d) * 1000.0 / rate, beatInBar, beatsPerBar});
    if (! sketch.metronomeOn.load ())
        return;

    if (midiClick)
    {
        flushMetronomeNoteOff (engineBuffer, d);
        const int ch = juce::jlimit (1, 16, sketch.midiClickCh.load ());
        const int note = juce::jlimit (0, 127, sketch.midiClickNote.load () + (beatInBar == 0 ? 7 : 0));
        if (ch == 16)
            engineBuffer.addEvent (juce::MidiMessage::pitchWheel (16, 8192), d);
        engineBuffer.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) (beatInBar == 0 ? 110 : 80)), d);
        const double tempo = playHead.tempo.load ();
        const double seconds = juce::jlimit (0.04, 0.12, 60.0 / juce::jmax (20.0, tempo) * beat * 0.25);
        const int length = juce::jmax (1, (int) std::round (seconds * rate));
        metronomeOffChannel = ch;
        metronomeOffNote = note;
        metronomeOffSamples = d + length;
        if (metronomeOffSamples < numSamples)
            flushMetronomeNoteOff (engineBuffer, metronomeOffSamples);
        else
            metronomeOffSamples -= numSamples;
    }
    else
    {
        auto& click = beatInBar == 0 ? accentClick : normalClick;
        click.position = 0;
        click.startOffset = d;
    }
}

void QuirkstaveAudioProcessor::runAudioExtras (juce::AudioBuffer<float>& audio, const BlockRange& range, int numSamples)
{
    // In order: pads, effects, meters, layers, click, mute, scope, test tone.
    triggerPads.takeRequest ();
    triggerPads.takeHits (voiceEngine.hitCounter.load (), voiceEngine.hitPad.load (), voiceEngine.hitVelocity.load (),
                          voiceEngine.hitChoke.load ());
    if (edition != Edition::midiEffect)
        triggerPads.render (audio, numSamples);
    {
        ScopedPeakTimer timer (sectionPeakMs[1], performanceTrace.load (std::memory_order_relaxed));
        fxChain.processBlock (audio, &playHead, fxChain.anySlotWantsMidi () ? &effectMidi : nullptr);
    }

    float overall = 0.0f;
    for (int c = 0; c < audio.getNumChannels (); ++c)
        overall = juce::jmax (overall, audio.getMagnitude (c, 0, numSamples));
    peakLevel = overall;
    peakLeft = audio.getNumChannels () > 0 ? audio.getMagnitude (0, 0, numSamples) : 0.0f;
    peakRight = audio.getNumChannels () > 1 ? audio.getMagnitude (1, 0, numSamples) : peakLeft.load ();

    // Output history for the interface's meters.
    const auto* left = audio.getNumChannels () > 0 ? audio.getReadPointer (0) : nullptr;
    for (int i = 0; left != nullptr && i < numSamples; ++i)
    {
        historySum += left[i];
        if (++historyCount == 16)
        {
            const auto w = historyWriteIndex.load (std::memory_order_relaxed);
            outputHistory[w % 4096] = historySum * 0.0625f;
            inputHistory[w % 4096] =
                voiceInput.levelCount > 0 ? (float) (voiceInput.levelSum / voiceInput.levelCount) : 0.0f;
            voiceInput.levelSum = 0.0;
            voiceInput.levelCount = 0;
            historyWriteIndex.store (w + 1, std::memory_order_release);
            historySum = 0.0f;
            historyCount = 0;
        }
    }

    if (range.playing)
    {
        const auto* layers = audioLayers.acquire ();
        if (layers != nullptr && layers->enabled && layers->layerCount () > 0 && layers->layersOnly)
            audio.clear ();
        audioLayers.release ();
    }

    const bool tone = sketch.metroSound.load () == 1;
    const float gain = sketch.metroVol.load () * 1.5f;
    for (auto [voice, sample] :
         {std::pair<ClickVoice*, const juce::AudioBuffer<float>*>{&accentClick, tone ? &toneAccent : &clickAccent},
          {&normalClick, tone ? &toneNormal : &clickNormal}})
    {
        if (voice->position < 0 || sample->getNumSamples () == 0 || sample->getNumChannels () == 0)
            continue;
        const int from = juce::jlimit (0, numSamples, voice->startOffset);
        voice->startOffset = 0;
        const int count = juce::jmin (numSamples - from, sample->getNumSamples () - voice->position);
        if (edition != Edition::midiEffect)
            for (int c = 0; c < audio.getNumChannels (); ++c)
                audio.addFrom (c, from, *sample, juce::jmin (c, sample->getNumChannels () - 1), voice->position, count,
                               gain);
        voice->position += count;
        if (voice->position >= sample->getNumSamples ())
            voice->position = -1;
    }

    if (audioMuted.load ())
        audio.clear ();

    if (scope.active.load (std::memory_order_relaxed))
    {
        scope.capture (audio, range.blockStart, range.playing, playHead.tempo.load (), currentSampleRate);
        // The display shows the pitch that sounds, which only the built-in synth shifts.
        const bool synthSounds =
            edition != Edition::midiEffect && ! synthHost.isPluginLoaded () && blockInstrumentMode == 1;
        scope.followMidi (engineBuffer, sketch.mpePitchBendRange.load (), sketch.monoBendRange.load (),
                          sketch.midiOutputMode.load () == 1,
                          synthSounds ? builtInSynth.soundingOffsetSemitones () : 0.0);
    }

    if (const int toneLeft = testToneSamples.load (); toneLeft > 0 && edition != Edition::midiEffect)
    {
        const double rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
        const int count = juce::jmin (toneLeft, numSamples);
        const double fade = rate * 0.002, step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
        for (int i = 0; i < count; ++i)
        {
            const int remainingHere = toneLeft - i;
            const double g = remainingHere <= fade ? remainingHere / fade : 1.0;
            const auto v = (float) (std::sin (testTonePhase) * 0.5 * g);
            testTonePhase += step;
            for (int c = 0; c < audio.getNumChannels (); ++c)
                audio.addSample (c, i, v);
        }
        const int remaining = toneLeft - count;
        testToneSamples = remaining;
        if (remaining == 0)
            testTonePhase = 0.0;
    }
}

} // namespace quirkstave
