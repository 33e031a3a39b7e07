/*
 * Runs trigger playback in two passes per audio block. The key pass, runTriggerKeys, pins the
 * published cues and routes with guards, reads the host's position and tempo, and lets the player
 * act on incoming MIDI. runTriggerWindows then gathers the sounding cues' notes into the merged
 * list, points the block's notes at it and releases the guards, so it relies on the key pass
 * having run first. Follower lets the player steer the transport when a trigger started it. The
 * purge methods work from the message thread and free snapshots that have been replaced.
 */
#include "engine/EngineDebugLog.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/ScopedPeakTimer.h"
#include "processor/TriggerPart.h"
#include "processor/VoicePart.h"

#include <cmath>

namespace quirkstave
{

// Trigger playback as the block runs it: the key pass before the transport moves, the cue
// windows once the block's span is known.

namespace
{
// Adapter that lets the player drive our own transport through its Transport interface. It only
// borrows the transport, and the key pass builds one on the stack for a single call.
struct OwnTransport final : TriggerPlayer::Transport
{
    explicit OwnTransport (TransportAndPreview& t) : transport (t) {}
    bool isPlaying () const noexcept override { return transport.isPlaying (); }
    double position () const noexcept override { return transport.getPosition (); }
    void start (double beat) noexcept override { transport.start (beat); }
    void stop () noexcept override { transport.stop (); }
    TransportAndPreview& transport;
};
} // namespace

// Gathers the player's input from the guards and live settings. The cue and route pointers come
// from the guards, so these must be acquired before the call and held while the result is used.
// Host position, songKeys and routeLearn are not filled in here; runTriggerKeys adds them for the
// key pass.
TriggerPlayer::Block TriggerPart::block (const QuirkstaveAudioProcessor& p) noexcept
{
    const auto& t = *p.core->triggerPart;
    TriggerPlayer::Block b;
    b.cues = t.cueGuard.get ();
    b.routes = t.routeGuard.get ();
    b.notes = t.notes;
    b.poly = t.player.polyMode.load () == 1;
    b.loopWhileHeld = p.core->sketch.triggerLoopWhileHeld.load ();
    b.tieAtLoop = p.core->sketch.triggerTieAtLoop.load ();
    b.triggerNote = t.player.triggerNote.load ();
    b.beatsPerBar = p.getBeatsPerBar ();
    return b;
}

// Plays the song's trigger notes. When the song no longer has any but something is still active,
// it carries on with playing false, so that process can end what sounds.
void TriggerPart::runChannel14 (QuirkstaveAudioProcessor& p, juce::MidiBuffer& midi, int numSamples,
                                const HostPosition& host) noexcept
{
    auto& channel14 = p.core->triggerPart->channel14;
    const bool songTriggers = p.songPlaybackActive () && p.songHasTriggerNotes ();
    if (! songTriggers && ! channel14.anyActive ())
        return;
    const bool hostPlays = host.playing && host.hasPosition;
    // A running preview counts as not playing, whichever transport is moving.
    const bool playing =
        songTriggers && (hostPlays || p.core->ownTransport.isPlaying ()) && ! p.core->ownTransport.isPreviewActive ();
    // A negative host position, as in a pre-roll, falls back to our own transport's position.
    const double position = hostPlays && host.position >= 0.0 ? host.position : p.core->ownTransport.getPosition ();
    const double tempo = juce::jlimit (20.0, 400.0, host.hasTempo ? host.tempo : p.core->sketch.tempoBpm.load ());
    // Length of the block in beats: 480 samples at 48000 Hz and 120 BPM are 0.01 s, or 0.02 beats.
    // A sample rate not yet set gives 0 instead of a division by zero.
    const double beats = p.core->currentSampleRate > 0.0 ? numSamples / p.core->currentSampleRate * tempo / 60.0 : 0.0;
    // A chased note fires its cue part-way in: the player leaves the lateness in the phase table.
    const auto guard = p.core->triggerClipSequence.acquirePublishedNotes ();
    const NoteView notes = guard ? NoteView (guard.notes ().pieces ()) : NoteView ();
    channel14.process (playing, position, beats, numSamples, notes, midi, p.core->triggerPart->player.phaseTable ());
}

void ProcessorCore::runTriggerKeys (juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (! isTriggerPlayback (sketch.playbackMode.load ()))
    {
        // Whatever the song's trigger clips left sounding ends here rather than hanging.
        if (triggerPart->channel14.anyActive ())
            triggerPart->channel14.process (false, 0.0, 0.0, numSamples, {}, midi, triggerPart->player.phaseTable ());
        triggerPart->player.resetModulation (engine->midiEngine.modulation ());
        engine->midiEngine.setKeepVoicesOnJump (false);
        if (triggerPart->player.forgetKeys ())
        {
            // All Notes Off (controller 123) on channel 1 at the block's first sample, sent only
            // when the player really had keys to forget.
            const juce::uint8 allOff[] = {0xb0, 123, 0};
            blockState->engineBuffer.addEvent (allOff, 3, 0);
            voice->voiceEngine.transportViewReset = true;
        }
        triggerPart->player.clearTransportStartedByTrigger ();
        return;
    }

    // The host is asked only in trigger playback: outside it the block reads its play head once, later.
    TriggerPart::HostPosition host;
    if (auto* head = owner.getPlayHead ())
        if (auto pos = head->getPosition ())
        {
            // Play state and position are taken together: a host that reports playing without a
            // beat position counts as stopped here.
            if (auto ppq = pos->getPpqPosition ())
            {
                host.playing = pos->getIsPlaying ();
                host.hasPosition = true;
                host.position = *ppq;
            }
            if (auto bpm = pos->getBpm ())
            {
                // An infinite or NaN tempo leaves hasTempo false, so runChannel14 uses the
                // sketch's tempo instead.
                host.hasTempo = std::isfinite (*bpm);
                host.tempo = *bpm > 0.0 ? *bpm : 120.0; // a tempo of zero or less counts as 120
            }
        }

    // Guards and notes are set before TriggerPart::block, which copies them. The guards stay held
    // after this method returns, until runTriggerWindows releases them.
    triggerPart->cueGuard = owner.acquireTriggerCues ();
    triggerPart->routeGuard = owner.acquireTriggerModRoutes ();
    triggerPart->notes = blockState->blockNotes;
    // Applies the loop-wrap shift that runTriggerWindows stored in an earlier block, before any
    // key is handled.
    triggerPart->player.applyPendingShift ();
    // Runs ahead of keyPass on the same MIDI buffer, so whatever it adds there is seen by the key
    // pass in this block.
    TriggerPart::runChannel14 (owner, midi, numSamples, host);
    auto block = TriggerPart::block (owner);
    block.hostPlaying = host.playing;
    block.hostHasPosition = host.hasPosition;
    block.hostPosition = host.position;
    block.songKeys = owner.songPlaybackActive () && owner.songHasTriggerNotes ();
    block.routeLearn = &observation->inputRecord;
    OwnTransport own (ownTransport);
    triggerPart->player.keyPass (midi, triggerPart->passThrough, block, own, engine->midiEngine,
                                 blockState->engineBuffer);
}

bool QuirkstaveAudioProcessor::emitTriggerCue (const TriggerNoteContext& note, int k, double b, double passStart,
                                               double passEnd) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return core->triggerPart->merged.emitTriggerCue (note, k, b, passStart, passEnd);
}

void ProcessorCore::runTriggerWindows (const BlockRange& range) noexcept
{
    if (! isTriggerPlayback (sketch.playbackMode.load ()))
        return;
    const auto block = TriggerPart::block (owner);
    auto& log = engineDebugLogStream ();

    // A loop wrap of a transport the user started moves the slots back with it, next block.
    if (block.poly && ! triggerPart->player.isTransportStartedByTrigger () && range.playing)
    {
        // If the transport now stands before the block's end, it has wrapped. With a block from
        // 15.9 to 16.1 and a position of 0.1, the shift is 16 beats. The 1e-9 margin keeps
        // rounding from passing for a wrap.
        const double end = range.blockStart + range.blockLength, now = ownTransport.getPosition ();
        if (ownTransport.isPlaying () && now < end - 1e-9)
            triggerPart->player.addPendingShift (end - now);
    }

    const bool monoTie = ! block.poly && block.tieAtLoop;
    engine->midiEngine.setKeepVoicesOnJump (monoTie);
    {
        ScopedPeakTimer timer (observation->sectionPeakMs[3],
                               observation->performanceTrace.load (std::memory_order_relaxed));
        if (block.poly)
        {
            // Routes each cue note the player emits through the processor's emitTriggerCue and so
            // into merged, the same list buildWindows is given.
            struct ThroughProcessor final : TriggerMergedNotes::Emitter
            {
                QuirkstaveAudioProcessor& processor;
                explicit ThroughProcessor (QuirkstaveAudioProcessor& p) : processor (p) {}
                bool emitTriggerCue (const TriggerMergedNotes::NoteContext& c, int k, double b, double passStart,
                                     double passEnd) noexcept override
                {
                    return processor.emitTriggerCue (c, k, b, passStart, passEnd);
                }
            } emit (owner);
            triggerPart->player.buildWindows (block, range.start, range.start + range.length, triggerPart->merged,
                                              emit);
        }
        else
            triggerPart->player.collectMonoRegion (block, triggerPart->merged);
    }
    // An active slot is enough, even with nothing merged: the empty view then replaces the whole
    // roll, so a rest in the cue stays silent. With neither slot nor notes, blockNotes is left as
    // it was.
    if (block.poly && (triggerPart->player.hasActiveSlot () || triggerPart->merged.size () > 0))
    {
        blockState->blockNotes = NoteView (triggerPart->merged.data (), (std::size_t) triggerPart->merged.size ());
        if (triggerPart->merged.size () == 0 && log.isEnabled ())
            log.write (
                "TRIG poly rest block: cue held, merged empty -> engine gets silence (was: whole-roll fallback)");
    }
    else if (! block.poly && triggerPart->player.getCurrentCue () >= 0)
    {
        blockState->blockNotes = NoteView (triggerPart->merged.data (), (std::size_t) triggerPart->merged.size ());
    }
    // Has to come before the releases below, because block.routes points into the snapshot that
    // routeGuard holds.
    triggerPart->player.applyRoutes (block, engine->midiEngine.modulation ());
    triggerPart->cueGuard.release ();
    triggerPart->routeGuard.release ();
}

bool TriggerPart::Follower::ownsTransport () const noexcept
{
    return isTriggerPlayback (processor.core->sketch.playbackMode.load ())
           && processor.core->triggerPart->player.isTransportStartedByTrigger ();
}

// Returns false with next and wrapped untouched when no trigger started the transport, leaving the
// advance to the caller. Otherwise the player rewrites next, and true is returned even if playback
// stops here.
bool TriggerPart::Follower::advanceOwn (double& next, bool& wrapped) noexcept
{
    if (! ownsTransport ())
        return false;
    bool stop = false;
    next =
        processor.core->triggerPart->player.advanceOwnTransport (TriggerPart::block (processor), next, wrapped, stop);
    if (stop)
    {
        // Both sides are told: the transport halts, and the player learns that the transport it
        // started has ended.
        processor.core->ownTransport.stop ();
        processor.core->triggerPart->player.transportStopped ();
    }
    return true;
}

// Only mono playback can supply a loop of its own; in poly mode the result is false and the player
// is not asked.
bool TriggerPart::Follower::ownLoop (double& loopStart, double& loopEnd) const noexcept
{
    const auto block = TriggerPart::block (processor);
    return ! block.poly && processor.core->triggerPart->player.monoLoop (block, loopStart, loopEnd);
}

// Audio thread: the guard holds the snapshot until it is released or destroyed.
quirkstave::PublishedGuard<PublishedTriggerCues> QuirkstaveAudioProcessor::acquireTriggerCues () noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return core->triggerPart->snapshots->cues.acquire ();
}

quirkstave::PublishedGuard<PublishedTriggerModRoutes> QuirkstaveAudioProcessor::acquireTriggerModRoutes () noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return core->triggerPart->snapshots->routes.acquire ();
}

// Message thread, both.
void QuirkstaveAudioProcessor::purgeRetiredTriggerCues ()
{
    // applyPendingTriggerLearn calls both purges on each run, whether or not a key was learned.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.triggerLock); // a host-thread load may be publishing
    core->triggerPart->snapshots->cues.releaseRetired ();
}

void QuirkstaveAudioProcessor::purgeRetiredTriggerModRoutes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    core->triggerPart->snapshots->routes.releaseRetired ();
}

} // namespace quirkstave
