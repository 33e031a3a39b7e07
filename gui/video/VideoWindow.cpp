/*
 * Ties a video player to the host's musical position. openPlayer loads a file and starts a
 * background job for its waveform; after that, each syncStep turns the current beat into a media
 * time, lets the policy choose between pausing, seeking and playing, and carries that out on the
 * player. Positions in the player include the file's time offset, while those shown or stored with
 * the video do not, so the offset is added or removed at each crossing. An optional trace records
 * the steps and can be exported as CSV. Anchor, markers and path live in the remembered video,
 * which persist asks the host to store.
 */
#include "gui/video/VideoWindow.h"

#include "gui/hosting/PendingJobs.h"
#include "model/WorkerPool.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "video/Mp4Probe.h"

#include <cmath>

namespace quirkstave
{
namespace
{

double secondsNow ()
{
    return juce::Time::getMillisecondCounterHiRes () / 1000.0;
}

} // namespace

// Cuts at both kinds of separator, so a path saved on another platform also shows its bare name.
// Text without a separator comes back whole.
juce::String videoFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

// Sixteen ARGB values that the painting code reads by position. A palette from the host has to
// keep the same order.
VideoWindow::Palette VideoWindow::defaultPalette ()
{
    return {0xff0a0e1a, 0xff11151f, 0xff334155, 0xff161d2b, 0xffe2e8f0, 0xff94a3b8, 0xff3b82f6, 0xfffbbf24,
            0xfff87171, 0xe0080c14, 0xf0040810, 0x15ffffff, 0xff2a3444, 0xff0d1117, 0xffd6dde8, 0xfffbbf24};
}

VideoWindow::VideoWindow (const RememberedVideo& remembered, HostCallbacks callbacks)
    : juce::DocumentWindow ("Video - Quirkstave", juce::Colour (0xff0a0e1a),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      video (remembered), host (std::move (callbacks))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (580, 300, 4096, 4096);
    auto* c = new Content (*this);
    content = c;
    // The window owns the content from here on, so the content member is just a plain pointer to
    // it and must not be deleted separately.
    setContentOwned (c, true);
    setBackgroundColour (juce::Colour (palette ()[0]));
    centreWithSize (640, 460);
    setVisible (true);
    applyOnTop ();
    c->grabKeyboardFocus ();
    c->updateReadout ();
}

VideoWindow::~VideoWindow ()
{
    // Cancelling comes before the wait so that a wave job that has not begun returns at once and a
    // running decode sees its flag. The pointer is cleared before the component it points to is
    // destroyed.
    if (content != nullptr)
        content->cancelWaveJob ();
    waitForPendingJobs ();
    content = nullptr;
    clearContentComponent ();
}

void VideoWindow::closeButtonPressed ()
{
    auto& player = content->player;
    // Pauses just a player that is actually running. The window does not destroy itself; what
    // closing means is left to the host's callback.
    if (player.engine != nullptr && player.metadataReady.load () && ! player.engine->isPaused ()
        && ! player.engine->isEnded ())
        player.pause ();
    if (host.closeWindow)
        host.closeWindow ();
}

void VideoWindow::applyOnTop ()
{
    setAlwaysOnTop (video.onTop);
}

VideoWindow::Palette VideoWindow::palette () const
{
    return host.palette ? host.palette () : defaultPalette ();
}

double VideoWindow::bpm () const
{
    // A floor of 1 keeps the division by tempo in syncStep finite, even if the host reports zero.
    // Without a host tempo, 120 applies.
    return host.tempoBpm ? std::max (1.0, host.tempoBpm ()) : 120.0;
}

void VideoWindow::persist ()
{
    if (! suppressPersist && host.storeRememberedVideo)
        host.storeRememberedVideo ();
}

// Makes the policy forget its targets but keeps a pending paused seek, so the displayed time does
// not jump. resetSyncState drops that as well, which suits a change of video.
void VideoWindow::requestResync ()
{
    policy.forgetTargets ();
}

void VideoWindow::resetSyncState ()
{
    policy.forgetTargets ();
    pendingSeekTarget = VideoSyncPolicy::none;
}

// Returns an empty string on success and otherwise the text that the content shows as its status.
// The path is set first and persisted at the end whatever the outcome, so a video that failed to
// open is still remembered.
juce::String VideoWindow::openPlayer (const juce::String& path)
{
    auto& player = content->player;
    video.path = path;
    policyArmed = false;
    // The decoder opens the path itself and would wait for ever on a named pipe's writer; a
    // missing file it reports itself.
    const bool playable = ! juce::File (path).exists () || isRegularFile (juce::File (path));
    // Probes only when the frame rate is unknown. A remembered rate is kept together with the
    // offset stored beside it, so both still describe the same file.
    if (video.fps <= 0.0)
    {
        double offset = 0.0;
        video.fps = probeVideoFile (juce::File (path), &offset);
        video.timeOffset = offset;
    }
    resetSyncState ();
    edge = 0;
    // Marks the fit as done, so opening a video neither resizes the window nor jumps to the anchor
    // by itself. syncStep fits the window once this flag has been cleared and the metadata is
    // ready.
    fitDone = true;
    content->attachVideoSurface ();
    // The surface is attached before it is tested below, and the previous engine is released
    // before another is opened. The checks then run in order and the first failure supplies the
    // message.
    player.releaseEngine ();
    juce::String result;
    if (! playable)
        result = player.lastError = "The file could not be read.";
    else if (! player.surfaceAttached)
        result = "video surface not attached yet";
    else if (! loadMediaFoundation ())
        result = player.lastError = videoModuleMissingText ();
    else
        result = player.openEngine (path);
    loaded = result.isEmpty ();
    content->statusText = result;
    player.setMuted (content->mute.active);
    setName (loaded ? videoFileName (path) + " - Quirkstave" : juce::String ("Video - Quirkstave"));
    // The old job is cancelled and its results cleared before a new one starts, so the previous
    // waveform is not drawn under the new video, even when the new file cannot be read.
    content->cancelWaveJob ();
    content->wavePeaks.clear ();
    content->probedDuration = 0.0;
    content->waveError = {};
    if (playable)
        startWaveJob ();
    content->updateFpsLabel ();
    content->updateReadout ();
    persist ();
    return result;
}

void VideoWindow::startWaveJob ()
{
    const auto* module = videoModule ();
    if (module == nullptr)
        return;
    auto job = std::make_shared<Content::WaveJob> ();
    content->waveJob = job;
    // The number travels with the result to applyWaveResult, because a result already queued on
    // the message thread can arrive after a newer job has begun.
    const int generation = ++content->waveGeneration;
    // The decoder is asked for a frame rate only when probing the file gave none.
    const bool fpsWanted = video.fps <= 0.0;
    auto counted = std::make_shared<PendingVideoJob> ();
    // The job works on copies and shared objects: the path as its own string, the cancel flag in a
    // shared job, and a weak reference to the content. That reference is resolved on the message
    // thread, where the content may already be gone. The counted object lives as long as the job
    // does.
    runInBackground (
        [job, counted, generation, fpsWanted, module, path = video.path.toStdString (),
         target = juce::WeakReference<Content> (content)]
        {
            if (job->cancel.load ())
                return; // another video, or the window closed, before it came to run
            video::EnvelopeResult result;
            module->decodeAudioTrack (path, &job->cancel, fpsWanted, result);
            // Checked again after decoding, since the job may have been cancelled meanwhile and
            // its result would then belong to nobody.
            if (! job->cancel.load ())
                juce::MessageManager::callAsync (
                    [target, generation, r = std::move (result)] () mutable
                    {
                        if (auto* c = target.get ())
                            c->applyWaveResult (generation, std::move (r.envelope), r.duration, juce::String (r.error),
                                                r.fps);
                    });
        });
}

// Lets go of the player and the waveform but keeps the path, anchor and markers, so the file label
// can still show the video as remembered.
void VideoWindow::unloadVideo ()
{
    content->cancelWaveJob ();
    content->player.releaseEngine ();
    resetSyncState ();
    loaded = false;
    content->wavePeaks.clear ();
    content->probedDuration = 0.0;
    content->waveError = {};
    content->updateReadout ();
    persist ();
}

double VideoWindow::currentVideoTime ()
{
    auto& player = content->player;
    if (! loaded || ! player.metadataReady.load ())
        return 0.0;
    const auto p = player.engine != nullptr ? player.engine->currentTime () : 0.0;
    // While paused, a seek takes time to arrive, so the requested time is reported until the
    // player is within half a frame of it, about 17 ms at 30 fps. This keeps the playhead from
    // jumping back. Reaching the target clears it, so this getter changes state.
    if (pendingSeekTarget != VideoSyncPolicy::none && ! player.isPlaying ())
    {
        if (std::abs (p - pendingSeekTarget) <= 0.5 * frameDuration ())
        {
            pendingSeekTarget = VideoSyncPolicy::none;
            return p - video.timeOffset;
        }
        return pendingSeekTarget - video.timeOffset;
    }
    return p - video.timeOffset;
}

double VideoWindow::videoDuration () const
{
    const auto& player = content->player;
    if (! loaded || ! player.metadataReady.load ())
        return 0.0;
    return std::max (0.0, player.duration () - video.timeOffset);
}

// The inverse of the beat-to-time step in syncStep, for times that already exclude the offset.
// With the anchor at 2 s = beat 4 and 120 bpm, 5 s gives 3 * 2 + 4 = beat 10.
double VideoWindow::videoTimeToBeat (double t) const
{
    return (t - video.anchorSec) * bpm () / 60.0 + video.anchorBeat;
}

int VideoWindow::clockCode () const
{
    if (clockLabel.isEmpty ())
        return 0;
    if (clockLabel == "playlist")
        return 1;
    if (clockLabel == "DAW cursor")
        return 2;
    if (clockLabel.startsWith ("roll marker"))
        return 3;
    return 4;
}

// Records a step that stopped before the policy ran. The states passed in are 1 for nothing
// loaded, 2 for a player error, 3 for metadata not ready and 4 for a hold; fitToVideo writes 5
// itself. The tempo here is the host's raw value, or 0 without one, not the limited value from
// bpm.
void VideoWindow::traceState (int state, double beat, bool playing, double now)
{
    if (! trace.on)
        return;
    auto& r = trace.newRecord ();
    r.state = (std::uint8_t) state;
    r.tickEntry = trace.tickEntry;
    r.beatRead = trace.beatRead;
    r.syncCall = now;
    r.beat = beat;
    r.playing = playing ? 1 : 0;
    r.clock = (std::uint8_t) clockCode ();
    r.bpm = host.tempoBpm ? host.tempoBpm () : 0.0;
}

// Runs before the policy acts, so the record shows the engine as the decision found it. The time
// spent asking is returned too, which makes the cost of tracing visible in the trace.
VideoWindow::EngineSample VideoWindow::sampleEngine (double now, float& costMs)
{
    const auto t0 = juce::Time::getMillisecondCounterHiRes ();
    auto& player = content->player;
    EngineSample s;
    // Statistics are refreshed at most every quarter second; records in between repeat the stored
    // values with their age. A negative time means none were taken yet.
    const bool statsDue = trace.statTime < 0 || now - trace.statTime >= 0.25;
    if (player.engine != nullptr)
    {
        s.paused = player.engine->isPaused ();
        s.ended = player.engine->isEnded ();
        s.seeking = player.engine->isSeeking ();
        s.readyState = player.engine->readyState ();
        for (size_t i = 0; i < s.events.size (); ++i)
            s.events[i] = player.events[i].load ();
    }
    if (statsDue)
    {
        int result = SyncTraceRecord::notIssued, type = -1, ignored = 0;
        if (player.engine != nullptr)
        {
            trace.framesRendered = player.statistic (0, result, type);
            trace.framesDropped = player.statistic (1, ignored, ignored);
            trace.jitter = player.statistic (5, ignored, ignored);
            trace.frameDelay = player.statistic (7, ignored, ignored);
        }
        else
        {
            // Not-a-number marks values without an engine, which the readout shows as a question
            // mark instead of a false zero.
            trace.framesRendered = trace.framesDropped = trace.jitter = trace.frameDelay = std::nan ("");
            result = SyncTraceRecord::notIssued;
            type = -1;
        }
        trace.statResult = result;
        trace.statVariantType = type;
        trace.statTime = now;
    }
    costMs = (float) (juce::Time::getMillisecondCounterHiRes () - t0);
    return s;
}

void VideoWindow::traceStep (const VideoSyncInput& in, const VideoSyncDecision& d, const EngineSample& s, float costMs,
                             double beat)
{
    auto& player = content->player;
    auto& r = trace.newRecord ();
    r.tickEntry = trace.tickEntry;
    r.beatRead = trace.beatRead;
    r.syncCall = in.now;
    r.beat = beat;
    r.bpm = host.tempoBpm ? host.tempoBpm () : 0.0;
    r.clock = (std::uint8_t) clockCode ();
    r.playing = in.playing;
    r.target = in.target;
    r.enginePos = in.enginePos;
    r.enginePlaying = in.enginePlaying;
    r.paused = s.paused;
    r.ended = s.ended;
    r.seeking = s.seeking;
    r.readyState = s.readyState;
    r.eventCounts = s.events;
    r.drift = policy.drift;
    r.driftTol = policy.driftTol;
    r.discResidual = policy.discResidual;
    r.discTol = policy.discTol;
    r.discontinuity = policy.discontinuity;
    r.cooldownLeft = policy.cooldownLeft;
    r.reason = (std::uint8_t) d.reason;
    r.edge = (std::uint8_t) d.edge;
    r.cmdSeek = d.seek;
    r.cmdPlay = d.play;
    r.cmdPause = d.pause;
    r.seekTo = d.seek ? d.seekTo : 0.0;
    // Results are copied only for commands given in this step. The player keeps its last result,
    // so copying it regardless would tie an old outcome to this record.
    if (d.seek)
        r.hrSeek = player.lastSeekResult;
    if (d.play)
        r.hrPlay = player.lastPlayResult;
    if (d.pause)
        r.hrPause = player.lastPauseResult;
    r.queryCostMs = costMs;
    r.framesRendered = trace.framesRendered;
    r.framesDropped = trace.framesDropped;
    r.jitter = trace.jitter;
    r.frameDelay = trace.frameDelay;
    r.statResult = trace.statResult;
    r.statVariantType = trace.statVariantType;
    r.statAge = trace.statTime >= 0 ? in.now - trace.statTime : -1.0;
    // Clamped to 7 so that a policy reason cannot land in slot 8, which is kept for seeks made
    // outside the policy.
    if (d.seek)
        ++trace.seekCounts[(size_t) juce::jlimit (0, 7, d.reason)];
    if (in.playing)
        trace.lastDrift = policy.drift;
}

// Expected to be called repeatedly with the current beat. The early returns go from nothing loaded
// to a player error to missing metadata, and each leaves a trace record, so gaps in syncing can be
// told apart later.
void VideoWindow::syncStep (double beat, bool playing)
{
    auto& player = content->player;
    const auto now = secondsNow ();
    if (! loaded)
        return traceState (1, beat, playing, now);
    if (player.errorFlag.load ())
    {
        traceState (2, beat, playing, now);
        // The error text is set once. Later calls find it present and leave, so a failed player
        // does not refresh the readout on every step.
        if (content->statusText.isNotEmpty ())
            return;
        content->statusText = videoErrorText (player.errorCode.load ());
        content->updateReadout ();
        return;
    }
    if (! player.metadataReady.load ())
        return traceState (3, beat, playing, now);
    // On the first step with metadata, the policy starts without targets from the time before the
    // video was ready.
    if (! policyArmed)
    {
        policyArmed = true;
        policy.forgetTargets ();
    }
    if (! fitDone)
    {
        fitDone = true;
        fitToVideo ();
    }
    VideoSyncInput in;
    // The target is in the player's own time, offset included. With beat 10, anchor beat 4 at 2 s,
    // 120 bpm and an offset of 0.04 s, it is 6 * 0.5 + 2 + 0.04 = 5.04 s.
    in.target = (beat - video.anchorBeat) * 60.0 / bpm () + video.anchorSec + video.timeOffset;
    in.playing = playing;
    in.enginePos = player.engine != nullptr ? player.engine->currentTime () : 0.0;
    in.enginePlaying = player.isPlaying ();
    in.duration = player.duration ();
    in.mediaStart = video.timeOffset;
    in.frameDur = frameDuration ();
    in.now = now;
    EngineSample sample;
    float cost = 0.0f;
    if (trace.on)
        sample = sampleEngine (now, cost);
    const auto d = policy.step (in);
    // The order matters: pausing first stops the picture before it is moved, and playing last
    // makes it start from the new position.
    if (d.pause)
        player.pause ();
    if (d.seek)
    {
        player.seek (d.seekTo);
        // A target is kept only for a paused seek. During playback the position moves on, so
        // currentVideoTime has to read the player directly.
        pendingSeekTarget = playing ? VideoSyncPolicy::none : d.seekTo;
    }
    if (d.play)
        player.play ();
    if (trace.on)
        traceStep (in, d, sample, cost, beat);
    // A change of edge shows at once, while ordinary updates wait at least 80 ms so that frequent
    // steps do not repaint each time.
    if (d.edge != edge)
    {
        edge = d.edge;
        content->updateReadout ();
    }
    if (now - lastReadoutRefresh > 0.08)
    {
        lastReadoutRefresh = now;
        content->updateReadout ();
    }
}

// Stops the picture where it is without seeking, and leaves a player that is not running alone.
void VideoWindow::holdStep ()
{
    traceState (4, 0.0, true, secondsNow ());
    auto& player = content->player;
    if (loaded && player.metadataReady.load () && player.isPlaying ())
        player.pause ();
}

void VideoWindow::fitToVideo ()
{
    auto& player = content->player;
    int w = 0, h = 0;
    if (player.engine != nullptr && player.engine->nativeVideoSize (w, h) && w > 0 && h > 0)
    {
        const int width = juce::jlimit (580, 1920, juce::roundToInt (w * fitScale));
        // The added height is the bars plus the timeline strip: 32 + 66 + 58 = 156 in a narrow
        // window and 32 + 36 + 58 = 126 from 958 up. A 1920 x 1080 video at scale 0.5 gives 960 x
        // 666. Content::paint uses the same limit and heights.
        const int height =
            juce::jlimit (300, 1200, juce::roundToInt ((double) h * width / w) + (width < 958 ? 156 : 126));
        setSize (width, height);
    }
    content->placeVideoSurface ();
    // The anchor may lie before the video starts, so it is raised to 0 before the offset is added.
    const auto target = std::max (video.anchorSec, 0.0) + video.timeOffset;
    player.seek (target);
    if (trace.on)
    {
        auto& r = trace.newRecord ();
        r.state = 5;
        r.origin = 1;
        r.tickEntry = trace.tickEntry;
        r.beatRead = trace.beatRead;
        r.syncCall = secondsNow ();
        r.cmdSeek = 1;
        r.seekTo = target;
        r.hrSeek = player.lastSeekResult;
        ++trace.seekCounts[8];
    }
    player.updateVideoStream ();
}

void VideoWindow::addMarker (double t, const juce::String& label)
{
    auto& markers = video.markers;
    // An empty label becomes M and the next count, so with two markers present the new one is M3.
    // The stable sort keeps markers at equal times in the order they were added.
    markers.push_back ({std::max (t, 0.0), label.isEmpty () ? "M" + juce::String ((int) markers.size () + 1) : label});
    std::stable_sort (markers.begin (), markers.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
    content->updateReadout ();
    persist ();
}

// The index refers to the list sorted by time, so it can change after addMarker. One outside the
// list changes nothing and returns false.
bool VideoWindow::removeMarker (int index)
{
    if (index < 0 || index >= (int) video.markers.size ())
        return false;
    video.markers.erase (video.markers.begin () + index);
    content->updateReadout ();
    persist ();
    return true;
}

void VideoWindow::toggleSyncTrace (bool on)
{
    // Resets the trace in both directions, so switching it on starts a fresh recording.
    trace.reset (on);
    if (host.showNotice)
        host.showNotice (on ? "Video sync trace ON - play the clip, then Ctrl+Shift+E in the video window to export"
                            : "Video sync trace off");
    content->updateReadout ();
}

void VideoWindow::exportSyncTrace ()
{
    if (trace.count == 0)
    {
        if (host.showNotice)
            host.showNotice ("Video sync trace is empty - turn it on first (Ctrl+Shift+T)");
        return;
    }
    auto& player = content->player;
    int w = 0, h = 0;
    double duration = 0.0;
    // Size and duration stay 0 in the header until the metadata is ready, and the export still
    // goes ahead.
    if (player.engine != nullptr && player.metadataReady.load ())
    {
        player.engine->nativeVideoSize (w, h);
        duration = player.duration ();
    }
    juce::StringArray header;
    header.add ("Quirkstave video sync trace - diagnostic only (F-107); times are monotonic seconds");
    header.add ("records " + juce::String (trace.count) + " of " + juce::String (SyncTrace::capacity));
    header.add (
        "beat_read is when the ROLL transport beat was read; a playlist / DAW-cursor beat is read at sync time");
    header.add ("file " + videoFileName (video.path));
    header.add ("native " + juce::String (w) + "x" + juce::String (h) + " | fps_model " + juce::String (video.fps, 4)
                + " | frame_dur " + juce::String (frameDuration (), 6) + " | duration " + juce::String (duration, 4)
                + " | time_offset " + juce::String (video.timeOffset, 6));
    header.add ("anchor beat " + juce::String (video.anchorBeat, 4) + " = " + juce::String (video.anchorSec, 4)
                + " s | muted " + (content->mute.active ? "1" : "0") + " | clock_now "
                + (clockLabel.isEmpty () ? juce::String ("roll/local") : clockLabel));
    header.add ("policy driftTolFrames " + juce::String (policy.driftTolFrames, 2) + " driftTolMin "
                + juce::String (policy.driftTolMin, 3) + " driftCooldown " + juce::String (policy.driftCooldown, 2)
                + " scrubMinGap " + juce::String (policy.scrubMinGap, 3) + " discontinuitySlack "
                + juce::String (policy.discontinuitySlack, 3));
    if (host.diagnosticLines)
        header.addArray (host.diagnosticLines ());
    // Looked up only now: the first look may wait for the one-time folder move.
    const auto file = trace.writeCsvAsync (header, traceFolder != juce::File () ? traceFolder : currentAppDataFolder (),
                                           std::make_shared<PendingVideoJob> ());
    if (host.showNotice)
        host.showNotice ("Video sync trace -> " + file.getFullPathName ());
}

} // namespace quirkstave
