#include "processor/BlockState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/ScopedPeakTimer.h"
#include "processor/engine/EngineDebugLog.h"

#include <cmath>

namespace quirkstave
{

// Trigger playback as the block runs it: the key pass before the transport moves, the cue
// windows once the block's span is known.

namespace
{
struct OwnTransport final : TriggerPlayer::Transport
{
    explicit OwnTransport (QuirkstaveAudioProcessor& p) : processor (p) {}
    bool isPlaying () const noexcept override { return processor.isOwnTransportPlaying (); }
    double position () const noexcept override { return processor.getOwnPosition (); }
    void start (double beat) noexcept override { processor.startOwnTransport (beat); }
    void stop () noexcept override { processor.stopOwnTransport (); }
    QuirkstaveAudioProcessor& processor;
};
} // namespace

TriggerPlayer::Block QuirkstaveAudioProcessor::triggerBlock () const noexcept
{
    TriggerPlayer::Block b;
    b.cues = triggerCueGuard.get ();
    b.routes = triggerRouteGuard.get ();
    b.notes = triggerNotes;
    b.poly = triggerPlayer.polyMode.load () == 1;
    b.loopWhileHeld = sketch.triggerLoopWhileHeld.load ();
    b.tieAtLoop = sketch.triggerTieAtLoop.load ();
    b.triggerNote = triggerPlayer.triggerNote.load ();
    b.beatsPerBar = getBeatsPerBar ();
    return b;
}

void QuirkstaveAudioProcessor::runChannel14 (juce::MidiBuffer& midi, int numSamples, const HostPosition& host) noexcept
{
    const bool songTriggers = songPlaybackActive () && songHasTriggerNotes ();
    if (! songTriggers && ! channel14Player.anyActive ())
        return;
    const bool hostPlays = host.playing && host.hasPosition;
    const bool playing = songTriggers && (hostPlays || ownTransport.isPlaying ()) && ! ownTransport.isPreviewActive ();
    const double position = hostPlays && host.position >= 0.0 ? host.position : ownTransport.getPosition ();
    const double tempo = juce::jlimit (20.0, 400.0, host.hasTempo ? host.tempo : sketch.tempoBpm.load ());
    const double beats = currentSampleRate > 0.0 ? numSamples / currentSampleRate * tempo / 60.0 : 0.0;
    // A chased note fires its cue part-way in: the player leaves the lateness in the phase table.
    const auto guard = triggerClipSequence.acquirePublishedNotes ();
    const NoteView notes = guard ? NoteView (guard.notes ().pieces ()) : NoteView ();
    channel14Player.process (playing, position, beats, numSamples, notes, midi, triggerPlayer.phaseTable ());
}

void QuirkstaveAudioProcessor::runTriggerKeys (juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (! isTriggerPlayback (sketch.playbackMode.load ()))
    {
        // Whatever the song's trigger clips left sounding ends here rather than hanging.
        if (channel14Player.anyActive ())
            channel14Player.process (false, 0.0, 0.0, numSamples, {}, midi, triggerPlayer.phaseTable ());
        triggerPlayer.resetModulation (midiEngine.modulation ());
        midiEngine.setKeepVoicesOnJump (false);
        if (triggerPlayer.forgetKeys ())
        {
            const juce::uint8 allOff[] = {0xb0, 123, 0};
            blockState->engineBuffer.addEvent (allOff, 3, 0);
            voiceEngine.transportViewReset = true;
        }
        triggerPlayer.clearTransportStartedByTrigger ();
        return;
    }

    // The host is asked only in trigger playback: outside it the block reads its play head once, later.
    HostPosition host;
    if (auto* head = getPlayHead ())
        if (auto pos = head->getPosition ())
        {
            if (auto ppq = pos->getPpqPosition ())
            {
                host.playing = pos->getIsPlaying ();
                host.hasPosition = true;
                host.position = *ppq;
            }
            if (auto bpm = pos->getBpm ())
            {
                host.hasTempo = std::isfinite (*bpm) && *bpm > 0.0;
                host.tempo = *bpm;
            }
        }

    triggerCueGuard = acquireTriggerCues ();
    triggerRouteGuard = acquireTriggerModRoutes ();
    triggerNotes = blockState->blockNotes;
    triggerPlayer.applyPendingShift ();
    runChannel14 (midi, numSamples, host);
    auto block = triggerBlock ();
    block.hostPlaying = host.playing;
    block.hostHasPosition = host.hasPosition;
    block.hostPosition = host.position;
    OwnTransport own (*this);
    triggerPlayer.keyPass (midi, triggerPassThrough, block, own, midiEngine, blockState->engineBuffer);
}

void QuirkstaveAudioProcessor::runTriggerWindows (const BlockRange& range) noexcept
{
    if (! isTriggerPlayback (sketch.playbackMode.load ()))
        return;
    const auto block = triggerBlock ();
    auto& log = engineDebugLogStream ();

    // A loop wrap of a transport the user started moves the slots back with it, next block.
    if (block.poly && ! triggerPlayer.isTransportStartedByTrigger () && range.playing && ! hostPlayingView.load ())
    {
        const double end = range.blockStart + range.blockLength, now = ownTransport.getPosition ();
        if (ownTransport.isPlaying () && now < end - 1e-9)
            triggerPlayer.addPendingShift (end - now);
    }

    const bool monoTie = ! block.poly && block.tieAtLoop;
    midiEngine.setKeepVoicesOnJump (monoTie);
    {
        ScopedPeakTimer timer (sectionPeakMs[3], performanceTrace.load (std::memory_order_relaxed));
        if (block.poly)
            triggerPlayer.buildWindows (block, range.start, range.start + range.length, triggerMerged);
        else
            triggerPlayer.collectMonoRegion (block, triggerMerged);
    }
    if (block.poly && (triggerPlayer.hasActiveSlot () || triggerMerged.size () > 0))
    {
        blockState->blockNotes = NoteView (triggerMerged.data (), (std::size_t) triggerMerged.size ());
        if (triggerMerged.size () == 0 && log.isEnabled ())
            log.write (
                "TRIG poly rest block: cue held, merged empty -> engine gets silence (was: whole-roll fallback)");
    }
    else if (! block.poly && triggerPlayer.getCurrentCue () >= 0)
    {
        blockState->blockNotes = NoteView (triggerMerged.data (), (std::size_t) triggerMerged.size ());
    }
    triggerPlayer.applyRoutes (block, midiEngine.modulation ());
    triggerCueGuard.release ();
    triggerRouteGuard.release ();
}

bool QuirkstaveAudioProcessor::TriggerFollower::ownsTransport () const noexcept
{
    return isTriggerPlayback (processor.sketch.playbackMode.load ())
           && processor.triggerPlayer.isTransportStartedByTrigger ();
}

bool QuirkstaveAudioProcessor::TriggerFollower::advanceOwn (double& next, bool& wrapped) noexcept
{
    if (! ownsTransport ())
        return false;
    bool stop = false;
    next = processor.triggerPlayer.advanceOwnTransport (processor.triggerBlock (), next, wrapped, stop);
    if (stop)
    {
        processor.stopOwnTransport ();
        processor.triggerPlayer.transportStopped ();
    }
    return true;
}

bool QuirkstaveAudioProcessor::TriggerFollower::ownLoop (double& loopStart, double& loopEnd) const noexcept
{
    const auto block = processor.triggerBlock ();
    return ! block.poly && processor.triggerPlayer.monoLoop (block, loopStart, loopEnd);
}

} // namespace quirkstave
