#include "processor/TransportAndPreview.h"

#include "processor/LoopSpan.h"
#include "sketch/SketchHeader.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace quirkstave
{

void TransportAndPreview::startPreviewRun (double start, double end, bool loops, int id) noexcept
{
    position = start; // a stop request raised for an earlier preview stays: its notes end first
    previewStart = start;
    previewEnd = end;
    previewLoop = loops ? 1 : 0;
    previewId = id;
    previewActive.start (++previewGeneration);
    playing = true;
}

std::pair<int, int> TransportAndPreview::getTimeSignature () const noexcept
{
    const auto meter = unpackTimeSignature ((int) timeSignature.load ());
    return {meter.numerator, meter.denominator};
}

void TransportAndPreview::setTimeSignature (int numerator, int denominator) noexcept
{
    timeSignature = (unsigned) packTimeSignature (juce::jlimit (1, 32, numerator), juce::jlimit (1, 32, denominator));
}

double TransportAndPreview::getBeatsPerBar () const noexcept
{
    const auto [num, den] = getTimeSignature ();
    return timeSignatureBeatsPerBar (num, den);
}

BlockRange TransportAndPreview::advance (const BlockInputs& in, int numSamples) noexcept
{
    const double rate = in.sampleRate > 0.0 ? in.sampleRate : 44100.0;
    const auto [num, den] = getTimeSignature ();
    const double beatsPerBar = timeSignatureBeatsPerBar (num, den);
    resyncFlag = false;

    // The own transport and its preview as the block finds them. The start count is read first: a
    // preview started from here on is neither ended nor moved by this block.
    const int previewRun = previewGeneration.load ();
    const bool previewOn = previewActive.load ();
    const double previewFrom = previewStart.load (), previewTo = previewEnd.load ();
    const bool previewLoops = previewLoop.load () != 0;
    const bool ownWasPlaying = playing.load ();
    const double ownStart = position.load ();

    // Host play head.
    double tempo = in.tempo;
    double hostPpq = 0.0;
    bool hostLooping = false;
    double hostLoopStart = 0.0, hostLoopEnd = 0.0;
    bool hostGavePosition = false;
    hostTempo = false;
    hostPlaying = false;
    if (in.host != nullptr)
        if (auto pos = in.host->getPosition ())
        {
            // A host tempo of zero or less is no tempo to play at: it counts as 120.
            if (auto bpm = pos->getBpm (); bpm && std::isfinite (*bpm))
            {
                tempo = *bpm > 0.0 ? *bpm : 120.0;
                hostTempo = true;
            }
            if (auto ppq = pos->getPpqPosition ())
            {
                hostPpq = *ppq;
                hostGavePosition = std::isfinite (*ppq);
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
    blockTempo = tempo;
    hostPositionBeats.store (hostGavePosition ? hostPpq : std::numeric_limits<double>::quiet_NaN (),
                             std::memory_order_relaxed);

    wrappedFlag = false;
    BlockRange r;
    r.length = (double) numSamples / rate * tempo / 60.0;
    r.beatLength = timeSignatureBeatLength (num, den);

    const auto sketchLoop = sketchLoopSpan (in.loop.loopStart, in.loop.loopEnd);
    const auto section = plainLoopSpan (in.loop.sectionOn, in.loop.sectionStart, in.loop.sectionEnd);
    const double loopStart = sketchLoop.start, loopEnd = sketchLoop.end, loopLength = sketchLoop.length ();
    const bool sectionOn = section.on;
    const double sectionStart = section.start, sectionEnd = section.end;
    const double loopCount = in.loopCount;
    // Trigger playback keeps the own transport's time whatever the host does; the host's
    // position is only the keys' quantisation reference.
    const bool trigger = in.triggerPlayback;
    const bool followHost = hostPlaying && ! trigger;
    const double offset = trigger ? 0.0 : (in.loopStartBar - 1.0) * beatsPerBar;

    double p = hostPpq - offset;
    const double unfolded = p;
    if (p >= 0.0)
    {
        if (sectionOn && p >= sectionEnd)
            p = sectionStart + std::fmod (p - sectionStart, sectionEnd - sectionStart);
        else if (! sectionOn && sketchLoop.on && p >= loopEnd
                 && (loopCount <= 0.0 || (loopCount > 1.0 && p < (loopCount - 1.0) * loopLength + loopEnd)))
            p = loopStart + std::fmod (p - loopStart, loopLength);
    }

    // A preview plays its own span: the sketch's loop does not wrap it, or one that lies past the
    // loop's end would never reach its end.
    const bool previewSpan = previewOn && ownWasPlaying && ! followHost && previewTo > previewFrom + 1e-9;
    r.preview = previewOn && ! followHost;
    if (followHost)
    {
        r.playing = true;
        r.start = p;
        if (ownWasPlaying)
        {
            playing = false;
            previewActive.clear ();
            // Only notes the own transport played need ending. One started in this very block
            // (the "play_trigger" rising, the play button) played none, and ending the notes would
            // cut the host's and start them again a block later.
            if (ownRendered)
                stopRequest = true;
            playStartPosition = p;
            playStartView.store (p, std::memory_order_relaxed);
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
                endPreviewRun (previewRun);
            }
        }
        else if (in.follower != nullptr && in.follower->advanceOwn (next, wrapped))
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
        position.compare_exchange_strong (expected, next);
        wrappedFlag = wrapped;
    }

    // A render behind the block folds back into the loop's end only once a pass has ended.
    if (! r.playing || ! previousPlaying)
        wrappedSincePlay = false;
    if (r.playing && (wrappedFlag || (followHost && p != unfolded)))
        wrappedSincePlay = true;

    // Stop tail for hosted plug-ins.
    if (r.playing)
        stopTail = 0;
    else if (previousPlaying)
        stopTail = 4 * juce::jmax (8000, (int) rate);
    else
        stopTail = juce::jmax (0, stopTail - numSamples);

    // The loop the render follows: a looping preview's span, the section, the counted sketch loop,
    // else the host's own loop.
    bool hostLoopWraps = false;
    if (previewSpan)
    {
        if (previewLoops)
        {
            r.loopStart = previewFrom;
            r.loopEnd = previewTo;
        }
    }
    else if (in.follower != nullptr && ownWasPlaying && ! followHost && in.follower->ownsTransport ())
    {
        double followerStart = 0.0, followerEnd = 0.0;
        if (in.follower->ownLoop (followerStart, followerEnd))
        {
            r.loopStart = followerStart;
            r.loopEnd = followerEnd;
        }
    }
    else if (sectionOn)
    {
        r.loopStart = sectionStart;
        r.loopEnd = sectionEnd;
    }
    else if (sketchLoop.on)
    {
        const bool counted = ! ownWasPlaying && loopCount > 1.0;
        const double countEnd = (loopCount - 1.0) * loopLength + loopEnd;
        // A count above 0 and up to 1 is a single pass: the host's position is never folded.
        const bool single = ! ownWasPlaying && loopCount > 0.0 && loopCount <= 1.0;
        const bool noLoop = single || (counted && unfolded >= countEnd);
        if (! noLoop && ! (counted && (loopEnd - r.start) + unfolded >= countEnd - 1e-9))
        {
            r.loopStart = loopStart;
            r.loopEnd = loopEnd;
        }
    }
    else if (followHost && hostLooping)
    {
        r.loopStart = hostLoopStart - offset;
        r.loopEnd = hostLoopEnd - offset;
        hostLoopWraps = true;
    }
    // The host's loop is in charge while it plays looping, unless a loop of the sketch's own (its
    // section or its loop) wraps the render before the host's loop ends.
    const bool ownLoopFirst =
        ! hostLoopWraps && r.loopEnd > r.loopStart + 1e-9 && r.loopEnd < hostLoopEnd - offset - 1e-9;
    hostLoopGoverns.store (followHost && hostLooping && ! ownLoopFirst, std::memory_order_relaxed);

    r.blockStart = r.start;
    r.blockLength = r.length;

    // Play offset: the render runs ahead of (or behind) the block by a fixed time.
    const int offsetMs = in.playOffsetMs;
    const double o = (r.playing && offsetMs != 0 && ! r.preview) ? -offsetMs * 0.001 * tempo / 60.0 : 0.0;
    if (r.playing && offsetMs != lastPlayOffsetMs && previousPlaying)
        resyncFlag = true;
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
    const bool hostOwnLoop = followHost && hostLooping && ! sectionOn && ! sketchLoop.on;
    if (r.playing && r.loopEnd > r.loopStart + 1e-6 && numSamples >= 2 && r.start < r.loopEnd && r.loopEnd < end - 1e-9
        && (r.loopEnd - r.loopStart) >= pastEnd && ! (o == 0.0 && (hostOwnLoop || in.stateSwitchWaiting)))
    {
        r.split = true;
        r.splitSample =
            juce::jlimit (1, numSamples - 1, (int) std::round (numSamples * (r.loopEnd - r.start) / r.length));
        wrappedFlag = true;
        wrappedSincePlay = true;
    }

    // Flags for the next block.
    // Under a play offset the render wraps on its own (split or start back), not with the transport.
    restartFlag = r.playing
                  && (r.split || (o == 0.0 && wrappedFlag)
                      || (previousRenderStart >= 0.0 && r.start < previousRenderStart - 1e-9));
    nextBarFlag = false;
    if (r.playing && in.stateSelected && beatsPerBar > 0.0)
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
    // A transport the trigger keys run has no start to mark or return to.
    if (r.playing && trigger && in.follower != nullptr && in.follower->ownsTransport ())
    {
        playStartPosition = -1.0;
        playStartView.store (-1.0, std::memory_order_relaxed);
    }
    else if (r.playing && ! previousPlaying && ! r.preview)
    {
        playStartPosition = r.blockStart;
        playStartView.store (r.blockStart, std::memory_order_relaxed);
    }
    previousPlaying = r.playing;
    ownRendered = ownWasPlaying && ! followHost;
    return r;
}

} // namespace quirkstave
