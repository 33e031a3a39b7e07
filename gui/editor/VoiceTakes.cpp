/*
 * Turns a sung take into notes on the piano roll while the transport runs. pollVoiceTake is called
 * regularly on the message thread: the standalone starts and finishes a recorded file, whereas the
 * plug-in opens and closes a frame capture that follows the host. In both, PhraseGate cuts the
 * captured frames into phrases, placePhrase gives each frame a beat, splitAtWraps cuts at loop
 * wraps and placeRun transcribes the result. resetTakeState must run before a take's first frames
 * are read, because tempo, loop and gate position are shared by all these steps.
 */
#include "gui/editor/VoiceTakes.h"
#include "base/BendRange.h"
#include "gui/editor/AudioSettingsPopup.h"
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "voice/TakeTimeline.h"

#include <cmath>

namespace quirkstave
{
namespace voicetakes
{
namespace
{
// Both pitch bounds are exclusive, so a frame reporting 0 for no pitch fails even when its clarity
// is high.
bool clearPitch (const PitchTracker::Frame& f, float clarity) noexcept
{
    return f.clarity > clarity && f.pitchNote > 20.0f && f.pitchNote < 120.0f;
}
} // namespace

// Folds a beat that has run past the loop end back into the loop. With a loop from 4 to 8, beat
// 9.5 gives fmod (5.5, 4) + 4 = 5.5, and beat 8 gives 4. Beats before the loop start stay as they
// are, so a take can begin ahead of the loop. The length test keeps fmod away from a zero divisor.
double wrapTakeBeat (double beat, const TakeLoop& loop) noexcept
{
    const double length = loop.takeLoopEnd - loop.takeLoopStart;
    if (loop.takeLoopActive && length > 1e-6 && beat >= loop.takeLoopEnd)
        return std::fmod (beat - loop.takeLoopStart, length) + loop.takeLoopStart;
    return beat;
}

// Finds phrases by level with two thresholds: one to open and a second to close. Frames are
// indexed from the start of the take, and the open phrase, the quiet count and the read position
// carry over between calls, so a phrase may span many polls. With gateOn 0.1 and gateOff 0.05, the
// peaks 0.02, 0.2, 0.2, 0.04, 0.04, 0.04 give the phrase (1, 5).
void PhraseGate::consume (const PitchTracker::Frame* frames, std::int64_t available, float gateOn, float gateOff,
                          bool final, std::vector<std::pair<std::int64_t, std::int64_t>>& phrases)
{
    for (std::int64_t i = next; i < available; ++i)
    {
        const float peak = frames[i].peak;
        peakLevel = juce::jmax (peakLevel, peak);
        if (segmentStart < 0)
        {
            if (peak >= gateOn)
            {
                segmentStart = i;
                takeBelowGateCount = 0;
            }
        }
        else if (peak < gateOff)
        {
            // Three quiet frames in a row are needed, so a short dip doesn't cut a note in two.
            // The end index is the third quiet frame, and is inclusive.
            if (++takeBelowGateCount >= 3)
            {
                phrases.emplace_back (segmentStart, i);
                segmentStart = -1;
                takeBelowGateCount = 0;
            }
        }
        else
            takeBelowGateCount = 0;
    }
    // The position never moves back, so no frame is examined twice even if a caller passes a
    // smaller count.
    next = juce::jmax (next, available);
    // At the end of a take nothing more will close the phrase, so it ends on the last available
    // frame. This also works when no new frames arrived since the last call, and a repeated final
    // call adds nothing because segmentStart is -1 by then.
    if (final && segmentStart >= 0 && available > 0)
    {
        phrases.emplace_back (segmentStart, available - 1);
        segmentStart = -1;
        takeBelowGateCount = 0;
    }
}

// Moves the start past breath or consonant frames that have no usable pitch. At most half the
// phrase and at most 24 frames are skipped: a phrase from 100 to 110 can start no later than 105.
// When the limit is reached the frame is returned although it is unvoiced, so the phrase is
// shortened but not lost.
std::int64_t firstVoicedFrame (const PitchTracker::Frame* frames, std::int64_t first, std::int64_t last,
                               float sensitivity) noexcept
{
    const std::int64_t limit = juce::jmin ((last - first) / 2, (std::int64_t) 24);
    std::int64_t skipped = 0;
    while (skipped < limit && ! (frames[first].clarity > sensitivity && frames[first].pitchNote > 20.0f))
        ++first, ++skipped;
    return first;
}

// Places a frame later than its first sample, at 1024 samples less half a hop. With hop 128 a
// frame starting at sample 0 counts as sample 960, which at 120 bpm and 48000 Hz is 0.04 beats
// after startBeat. The sample rate must be positive; segmentTakeFrames returns early when it
// isn't.
double frameBeat (std::int64_t startSample, int hop, double startBeat, double bpm, double sampleRate) noexcept
{
    const int h = juce::jlimit (16, 1024, hop);
    const double t = (double) startSample + 1024.0 - h / 2.0;
    const double beatsPerSample = juce::jmax (bpm, 1.0) / 60.0 / sampleRate;
    return juce::jmax (t, 0.0) * beatsPerSample + startBeat;
}

// Converts a plain sample position without the frame offset used by frameBeat: sample 24000 at
// 48000 Hz and 120 bpm is one beat after the start. The negated comparison also catches a NaN
// rate, which then yields startBeat.
double takeSampleBeat (std::int64_t sample, double startBeat, double bpm, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return startBeat;
    return (double) juce::jmax (sample, (std::int64_t) 0) * (juce::jmax (bpm, 1.0) / 60.0 / sampleRate) + startBeat;
}

// Gives a phrase without a steady pitch, such as a hiss or a click, one pitch for its whole
// length. Four suitable frames in a row count as pitched and leave the records untouched.
// Otherwise every record is overwritten, including the few that had a pitch.
void pitchUnpitchedPhrase (std::vector<VoiceFrameIn>& records, const PitchTracker::Frame* frames, std::int64_t first)
{
    int run = 0, longest = 0;
    for (const auto& r : records)
    {
        run = (r.pitch > 20.0f && r.pitch < 120.0f && r.clarity > 0.35f) ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }
    if (longest > 3)
        return;
    // Searches backwards through up to 4000 frames before the phrase for the last clear pitch, so
    // the noise takes the pitch sung just before it. If there is none, note 60 is used.
    float pitch = 60.0f;
    for (std::int64_t i = first - 1; i >= 0 && i >= first - 4000; --i)
        if (clearPitch (frames[i], 0.5f))
        {
            pitch = frames[i].pitchNote;
            break;
        }
    for (auto& r : records)
    {
        r.pitch = pitch;
        r.clarity = 1.0f;
    }
}

// Cuts the records wherever the beat jumps backwards, since a run handed to the transcription must
// move forward in time. With a loop from 0 to 4, the beats 3.9, 3.95, 0.0, 0.05 become 3.9, 3.95,
// 4.0 and 0.0, 0.05. Runs with fewer than two records are dropped, as they have no duration.
std::vector<std::vector<VoiceFrameIn>> splitAtWraps (const std::vector<VoiceFrameIn>& records, const TakeLoop& loop)
{
    std::vector<std::vector<VoiceFrameIn>> runs;
    std::vector<VoiceFrameIn> run;
    for (const auto& r : records)
    {
        if (! run.empty () && r.beat < run.back ().beat - 1e-6)
        {
            if (loop.takeLoopActive && loop.takeLoopEnd > 0.0)
            {
                // A copy of the last record at the loop end lets a held note reach the wrap. It
                // also gives a lone record before the wrap a second point, so that it is kept.
                auto tail = run.back ();
                tail.beat = loop.takeLoopEnd;
                run.push_back (tail);
            }
            if (run.size () > 1)
                runs.push_back (std::move (run));
            // After the move the vector is valid but its content is unspecified; clear makes it
            // certainly empty. It also discards a run that was too short to keep.
            run.clear ();
        }
        run.push_back (r);
    }
    if (run.size () >= 2)
        runs.push_back (std::move (run));
    return runs;
}

// Returns a twelve-bit scale mask and its root. Selection 1 follows the roll's own key if one is
// chosen, and from 2 on the table is used: 2 reads rows[1], while 8 and anything above read
// rows[7]. Every other case gives the full mask with root 0, which excludes no note.
std::pair<int, int> tuneScale (int scaleSel, int scaleRoot, bool rollKeySet, int rollMask, int rollRoot) noexcept
{
    static constexpr int rows[] = {0xFFF, 0xAB5, 0x5AD, 0x9AD, 0x6AD, 0x6B5, 0x295, 0x4A9};
    if (scaleSel == 1)
        return rollKeySet ? std::pair<int, int>{rollMask & 0xFFF, juce::jlimit (0, 11, rollRoot)}
                          : std::pair<int, int>{0xFFF, 0};
    if (scaleSel >= 2)
        return {rows[juce::jmin (scaleSel - 1, 7)], juce::jlimit (0, 11, scaleRoot)};
    return {0xFFF, 0};
}

// A take that placed nothing is named by its file, any other by its note count, with the singular
// for exactly one. The length is shown to one decimal place.
juce::String takeNoticeTitle (int takeNotesPlaced, const juce::String& fileName, double lengthSeconds)
{
    const auto length = juce::String (lengthSeconds, 1);
    if (takeNotesPlaced < 1)
        return "Take saved: " + fileName + "  (" + length + "s)";
    return juce::String (takeNotesPlaced) + " note" + (takeNotesPlaced == 1 ? "" : "s") + " placed from voice  ("
           + length + "s take)";
}

// Converts samples to milliseconds: 480 samples at 48000 Hz are 10 ms. The lower bound of 1 on the
// rate avoids dividing by zero.
juce::String droppedNoticeTitle (std::int64_t droppedSamples, double sampleRate)
{
    const double ms = (double) droppedSamples * 1000.0 / juce::jmax (sampleRate, 1.0);
    return "Take analysis dropped " + juce::String (ms) + " ms of audio";
}

juce::String fileDroppedNoticeTitle (std::int64_t droppedSamples, double sampleRate)
{
    const double ms = (double) droppedSamples * 1000.0 / juce::jmax (sampleRate, 1.0);
    return "Take file dropped " + juce::String (ms) + " ms of audio";
}
} // namespace voicetakes

namespace
{
// The engine's display pitches as the roll shows them: transposed, -1 while gated.
float transposedDisplayPitch (const VoiceEngine& engine, float pitch) noexcept
{
    // The gate test comes before the transposition. Otherwise a gated -1 with a transposition of
    // 12 would show up as pitch 11.
    return pitch > 0.0f ? pitch + (float) engine.transpose () : -1.0f;
}
} // namespace

juce::String VoiceTakes::getLastTakeFile () const
{
    // The string is copied out while the lock is held, the same lock finishVoiceTake takes to
    // replace it.
    const juce::SpinLock::ScopedLockType sl (lastFileLock);
    return lastTakeFile;
}

juce::File VoiceTakes::nextTakeFile () const
{
    // The folder callback wins if one is set. The qualified name is needed because the member of
    // the same name hides the free function.
    const auto folder = recordingsFolder ? recordingsFolder () : quirkstave::recordingsFolder ();
    const auto stem = "take_" + juce::Time::getCurrentTime ().formatted ("%Y%m%d_%H%M%S");
    // Two takes within one second must not share a file: the second would overwrite the first.
    auto file = folder.getChildFile (stem + ".wav");
    for (int n = 2; file.exists () && n < 1000; ++n)
        file = folder.getChildFile (stem + "_" + juce::String (n) + ".wav");
    return file;
}

// Fixes the tempo and the loop for the whole take, so later phrases are timed by the same values
// as the first. Clearing the gate also returns its read position to frame 0, where the new take's
// frames begin. A tempo that isn't positive becomes 120.
void VoiceTakes::resetTakeState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    const double bpm = w.getProcessor ().getParts ().getRollHost ().tempoBpm ();
    takeBpm = bpm > 0.0 ? bpm : 120.0;
    gate = {};
    w.getPianoRoll ().resetVoiceTrail ();
    takeNotesPlaced = 0;
    placedOnce = false;
    loop = {};
    // The selection loop is where the transport wraps while it is on.
    if (const auto section = w.getProcessor ().getTransport ().readCurrent ();
        section.sectionOn && section.sectionStart < section.sectionEnd)
    {
        loop.takeLoopActive = true;
        loop.takeLoopStart = section.sectionStart;
        loop.takeLoopEnd = section.sectionEnd;
        return;
    }
    const auto& l = w.loop;
    const double length = loops::timelineLengthBeats (l, w.getTransport ().facts ());
    // Without a selection loop the timeline's own loop applies, but only if its marker is not
    // ghosted and its length is finite.
    if (! l.markerGhosted && length > 0.0 && length < loops::unboundedBeats)
    {
        loop.takeLoopActive = true;
        loop.takeLoopEnd = length;
        // The wrap start must lie at least one beat before the end. In a loop of 16 beats, 15 is
        // accepted, whereas 15.5 or a negative value falls back to 0.
        loop.takeLoopStart = l.wrapStart >= 0.0 && l.wrapStart <= length - 1.0 ? l.wrapStart : 0.0;
    }
}

// Copies the tuning scale and the state of the tune gate into the engine's atomics. placeRun reads
// the scale back from there, so a take prints with the same scale that the live voice uses.
void VoiceTakes::applyScaleAndGate ()
{
    auto& w = window;
    auto& engine = w.getProcessor ().getParts ().getVoiceEngine ();
    auto& roll = w.getPianoRoll ();
    const auto scale =
        voicetakes::tuneScale (settings.scaleSel, settings.scaleRoot, roll.getScale ().keyChosen,
                               roll.getNaming ().grid.currentScaleMask (), roll.getNaming ().grid.scaleRoot);
    engine.tuneScaleMask.store (scale.first);
    engine.tuneScaleRoot.store (scale.second);

    // Tuning is on unless a source below says otherwise, which covers unknown source values and a
    // bound key that isn't set.
    bool open = true;
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (settings.tuneGateSource >= 1 && settings.tuneGateSource <= 3)
    {
        const bool bit = settings.tuneGateSource == 1   ? mods.isMiddleButtonDown ()
                         : settings.tuneGateSource == 2 ? mods.isCtrlDown ()
                                                        : mods.isAltDown ();
        // Ctrl and Alt act while held, whatever the hold setting says. The middle button alone can
        // work as a toggle.
        if (settings.tuneGateHold || settings.tuneGateSource != 1)
            open = bit;
        else
        {
            // Flips on the change from up to down. Without gateLastBit a button held over several
            // polls would flip the latch each time.
            if (bit && ! gateLastBit)
                gateLatched = ! gateLatched;
            open = gateLatched;
        }
        gateLastBit = bit;
    }
    else if (settings.tuneGateSource == 0 && w.getProcessor ().getParts ().getObservation ().gateKey.note.load () >= 0)
    {
        // The processor follows the bound key's presses on the audio thread; with no key bound yet
        // tuning stays on.
        const auto& key = w.getProcessor ().getParts ().getObservation ().gateKey;
        open = settings.tuneGateToggle ? key.toggled.load () : key.held.load ();
    }
    engine.tuneGate.store (open);
}

// Advances the take by one step and then refreshes the live display. In the standalone, one of
// three things happens per call: a take starts, it finishes, or its new frames are cut into
// phrases. A take started in this call is therefore first read in the next one.
void VoiceTakes::pollVoiceTake ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    if (w.isMidiEffectEdition ())
        return;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    if (w.isStandaloneWrapper ())
    {
        // Preview playback doesn't count as playing, so listening to a preview neither starts a
        // take nor keeps one open.
        const bool playing = (p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ())
                             && ! p.isPreviewPlaying ();
        // Singing along to playback stays out of the instrument unless the preview is asked to sound then.
        p.getParts ().getVoiceEngine ().holdSilent.store (playing && ! settings.previewPlayback
                                                          && ! recorder.isRecordingTake ());
        const bool voiceOn = w.isVoiceInputOn (), takesOnPlay = w.isRecordingTakesOnPlay ();
        if (voiceOn && takesOnPlay && playing && ! recorder.isRecordingTake ())
            startVoiceTake ();
        else if (recorder.isRecordingTake () && (! playing || ! takesOnPlay || ! voiceOn))
            finishVoiceTake ();
        else if (recorder.isRecordingTake ())
            segmentTakeFrames (false);
    }
    else
        pollPluginCapture ();
    applyScaleAndGate ();
    // Read again here because the code above may just have started or ended a take.
    const bool capturing = recorder.isRecordingTake () || recorder.isCapturingFrames ();
    auto& roll = w.getPianoRoll ();
    if (w.isVoiceInputOn () && (capturing || recorder.isAnalysisThreadRunning ()))
    {
        auto& engine = p.getParts ().getVoiceEngine ();
        roll.setLiveVoiceReadout (transposedDisplayPitch (engine, engine.displayOutput.load ()),
                                  transposedDisplayPitch (engine, engine.displayTracked.load ()));
        if (capturing && w.getVoiceSetup ().getVoicePanelOptions ().voiceTrace)
            traceSample ();
    }
    else
        roll.setLiveVoiceReadout (-1.0f, -1.0f);
}

// Opens a frame capture when the host records and all voice options agree, and closes it when one
// of them drops out or the transport stands still. No audio file is involved; the notes come from
// the captured frames alone.
void VoiceTakes::pollPluginCapture ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& engine = p.getParts ().getVoiceEngine ();
    const bool armed = w.isVoiceInputOn () && settings.recNotes && w.isRecordingTakesOnPlay ()
                       && p.getParts ().getObservation ().hostRecordingView.load (std::memory_order_relaxed);
    const auto host = p.hostPosition ();
    const double pos = p.getTransportAndPreview ().isPlaying () ? p.getParts ().getRollHost ().ownTransportBeat ()
                                                                : (host.valid ? host.beats : 0.0);
    const auto now = juce::Time::getMillisecondCounter ();
    bool close = ! armed;
    // Watches for a host that still reports recording after it has stopped. Each movement of the
    // position restarts the clock, and 2001 ms without one closes the capture. A watchMs of 0
    // means that nothing is being timed.
    if (recorder.isCapturingFrames ())
    {
        if (std::abs (pos - watchBeat) > 1e-6)
            watchBeat = pos, watchMs = now;
        else if (watchMs != 0 && now - watchMs >= 2001)
        {
            w.getPianoRoll ().showNotice ("Voice take closed - transport stopped",
                                          "The take was still capturing after the transport stopped.", 0.0f);
            close = true;
        }
    }
    if (! close && ! recorder.isCapturingFrames ())
    {
        // The watch starts together with the capture; an old timestamp could close the new take at
        // once.
        watchBeat = pos, watchMs = now;
        resetTakeState ();
        // With the live preview on, the analysis and the engine already run for it.
        if (! w.isVoicePreviewOn ())
        {
            const double rate = recorder.getSampleRate () > 0.0 ? recorder.getSampleRate () : p.getSampleRate ();
            // The hop is set before the analysis starts, and the engine is prepared afterwards
            // with the hop the tracker really uses. The frame listener comes last, so no frame
            // reaches an engine that isn't prepared.
            recorder.hopSize = 128;
            // The host's prepare started the analysis at its own hop: a take is timed at 128, so
            // that analysis starts over.
            if (recorder.isRunning () && recorder.tracker.getHop () != 128)
                recorder.clearRunning ();
            recorder.startAnalysis (rate);
            const double bend = (double) clampBendRange (p.getParts ().getSketchSettings ().mpePitchBendRange.load ());
            engine.prepare (rate, recorder.tracker.getHop (), bend,
                            [&p] (const juce::MidiMessage& m) { p.pushTimedMidiMessage (m); });
            recorder.setFrameListener (w.takeFrameListener ());
        }
        w.getPianoRoll ().resetVoiceTrail ();
        recorder.beginFrameCapture (pos);
    }
    else if (close && recorder.isCapturingFrames ())
    {
        // The final pass runs before the capture ends, so a note still being sung at the stop is
        // placed too.
        segmentTakeFrames (true);
        recorder.endFrameCapture ();
        watchMs = 0;
        if (! w.isVoicePreviewOn ())
        {
            // With the live preview on, the note and the listener belong to it and are left
            // running.
            engine.releaseNote (1024);
            recorder.setFrameListener ({});
        }
    }
    if (recorder.isCapturingFrames ())
        segmentTakeFrames (false);
}

// Adds one point to the trace drawn while singing. Controller -1 stands for pressure, 74 for slide
// and 10 for pan, the same numbers placeRun uses for the printed notes.
void VoiceTakes::traceSample ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& engine = p.getParts ().getVoiceEngine ();
    auto& roll = w.getPianoRoll ();
    RollVoiceTrace::Sample s;
    s.beat = (float) p.getParts ().getRollHost ().ownTransportBeat ();
    s.tracked = transposedDisplayPitch (engine, engine.displayTracked.load ());
    s.output = transposedDisplayPitch (engine, engine.displayOutput.load ());
    s.pressure = engine.routeValueForCc (-1);
    s.slide = engine.routeValueForCc (74);
    s.pan = engine.routeValueForCc (10);
    // The bottom panel's lane: a layer lane by its controller, a CC lane by its own.
    const auto& panel = roll.lanePanel.state ();
    // Code -1 means that no lane is shown, and the lane value is then -1 as well. Tabs 1 to 3 map
    // to the three fixed controllers; tab 4 looks up the active CC lane and stays at -1 if its id
    // is not found.
    int code = -1, controller = 0;
    if (roll.isExpressionPanelOpen ())
    {
        if (panel.activeLaneTab >= 1 && panel.activeLaneTab <= 3)
        {
            code = panel.activeLaneTab;
            controller = code == 1 ? -1 : code == 2 ? 74 : 10;
        }
        else if (panel.activeLaneTab == 4)
            for (const auto& lane : roll.getLanes ())
                if (lane.id == panel.activeCcLaneId)
                    code = 4, controller = lane.cc;
    }
    s.lane = code >= 0 ? engine.routeValueForCc (controller) : -1.0f;
    roll.appendVoiceTraceSample (s, code);
}

// Starts a file recording from the standalone's audio device; without device access it does
// nothing. With voice input off, the audio is still recorded, but the engine gets no frames.
void VoiceTakes::startVoiceTake ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    auto* devices = w.getStandaloneDevices ();
    if (devices == nullptr)
        return;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& engine = p.getParts ().getVoiceEngine ();
    const auto file = nextTakeFile ();
    file.getParentDirectory ().createDirectory ();
    recorder.hopSize = 128;
    const bool voiceOn = w.isVoiceInputOn ();
    // The engine is prepared while no frame reaches it.
    recorder.setFrameListener ({});
    if (voiceOn)
    {
        auto* device = devices->getCurrentAudioDevice ();
        const double rate = device != nullptr ? device->getCurrentSampleRate () : 44100.0;
        const double bend = (double) clampBendRange (p.getParts ().getSketchSettings ().mpePitchBendRange.load ());
        engine.prepare (rate, 128, bend, [&p] (const juce::MidiMessage& m) { p.pushTimedMidiMessage (m); });
        recorder.setFrameListener (w.takeFrameListener ());
    }
    // Must come before the recording starts: the gate has to stand at frame 0, and the tempo has
    // to be fixed before frames are timed.
    resetTakeState ();
    startBeat = p.getParts ().getRollHost ().ownTransportBeat ();
    if (recorder.startTakeRecording (*devices, file, &p.getTransportAndPreview ().getPositionSource (), voiceOn))
    {
        // The take's own analysis thread has just started: no hit of it can be logged yet, and
        // the live thread it replaced has ended.
        firstTakeHit = engine.getTriggerHitCount ();
        if (recorder.fileMode.load ())
            recorder.filePlaying = true;
        recorder.droppedSinceStart = 0;
        w.getPianoRoll ().tick.restart ();
        return;
    }
    // On failure everything that asked for the recording is switched off: the armed flag, its
    // button and takes on play. After that the voice input returns to what the live preview needs.
    p.recordArmed.exchange (false);
    auto& button = w.getHeader ().recordButton;
    button.armed = false;
    button.repaint ();
    // Takes on play go off too: the next tick would try again, and fail again, at 30 Hz.
    w.setRecordTakesOnPlay (false);
    w.setVoiceInputActive (w.isVoicePreviewOn ());
    w.showVoiceNotice ("Audio record failed: " + recorder.lastError, "Enable an input in File > Audio Settings...");
    w.noteRequest ("showAudioSettings");
    if (showAudioSettings)
        showAudioSettings ();
    else
        showAudioSettingsDialog (devices);
}

// Places the phrases that have been completed since the last call. It runs on each poll with final
// false and once at the end with final true, which also closes the phrase still open. If notes
// aren't being recorded it returns before touching the gate.
void VoiceTakes::segmentTakeFrames (bool final)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    if (! w.isVoiceInputOn () || ! settings.recNotes || ! (recorder.getSampleRate () > 0.0))
        return;
    // The count is limited to the capacity of the frame store, so a longer take can't lead to
    // reads past its end.
    const auto available =
        juce::jmin (recorder.getCapturedFrameCount (), (std::int64_t) InputRecorder::maxCapturedFrames);
    auto& engine = p.getParts ().getVoiceEngine ();
    std::vector<std::pair<std::int64_t, std::int64_t>> phrases;
    gate.consume (recorder.getCapturedFrames (), available, engine.gateOn.load (), engine.gateOff.load (), final,
                  phrases);
    for (const auto& [first, last] : phrases)
        placePhrase (first, last);
}

// Takes inclusive frame indices and turns one phrase into notes. When noise may start notes, the
// unpitched beginning is kept, as it may be the whole sound; otherwise it is trimmed first.
void VoiceTakes::placePhrase (std::int64_t first, std::int64_t last)
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& engine = p.getParts ().getVoiceEngine ();
    if (first < 0 || last < first)
        return;
    const auto* frames = recorder.getCapturedFrames ();
    const bool noise = engine.noiseStartsNotes.load ();
    if (! noise)
        first = voicetakes::firstVoicedFrame (frames, first, last, engine.sensitivity.load ());
    const double rate = recorder.getSampleRate ();
    // The hop the frames were analysed with, which a live preview the host started may keep.
    const int hop = recorder.tracker.getHop ();
    // A plug-in take follows the host's transport, which the recorder marks block by block.
    const bool marked = ! w.isStandaloneWrapper ();
    std::vector<VoiceFrameIn> records;
    records.reserve ((size_t) (last - first + 1));
    for (auto i = first; i <= last; ++i)
    {
        // The beat computed here is a placeholder and is replaced below, since the take's time
        // base depends on whether the host or the standalone's own transport is leading.
        auto r = toVoiceFrameIn (frames[i], rate, takeBpm, 0.0);
        const double beat =
            marked
                ? beatAtInputSample (recorder, frames[i].startSample + 1024 - juce::jlimit (16, 1024, hop) / 2, takeBpm)
                : voicetakes::frameBeat (frames[i].startSample, hop, startBeat, takeBpm, rate);
        // Beats are wrapped one by one, so a phrase sung across the loop end contains a backward
        // jump. splitAtWraps looks for exactly that.
        r.beat = voicetakes::wrapTakeBeat (beat, loop);
        records.push_back (r);
    }
    if (noise)
        voicetakes::pitchUnpitchedPhrase (records, frames, first);
    for (const auto& run : voicetakes::splitAtWraps (records, loop))
        placeRun (run);
    clearVoiceTrace ();
    w.getPianoRoll ().repaint ();
}

void VoiceTakes::clearVoiceTrace ()
{
    // What was sung is on the roll as notes now: its trace goes with it.
    auto& roll = window.getPianoRoll ();
    if (roll.voiceTrace.samples ().empty ())
        return;
    roll.resetVoiceTrail ();
    roll.repaint ();
}

// Collects the engine's current settings and transcribes one forward-moving run. The settings are
// read for each run, so a change made during a take affects the phrases placed after it.
void VoiceTakes::placeRun (const std::vector<VoiceFrameIn>& run)
{
    auto& w = window;
    auto& engine = w.getProcessor ().getParts ().getVoiceEngine ();
    // Must run before the rates are copied into the settings below, or the notes would be printed
    // with rates for an earlier tempo.
    w.updateVoicePrintRates (takeBpm);
    TranscriptionSettings s;
    s.tempo = takeBpm;
    s.rates = w.voicePrintRates;
    const int entry = engine.noteEntryMode.load ();
    // Kept in the window, so that a file printed after the take splits as the take did.
    auto& renote = w.voiceRenote;
    // Entry mode 3 never splits on pitch changes and forces flat notes further down, whatever the
    // bend policy and the flat notes option say.
    renote.splitOnPitchChange = engine.bendPolicy.load () == 1 && entry != 3;
    renote.thresholdCents = engine.renoteCents.load ();
    renote.gridBeats = engine.renoteStepBeats.load ();
    renote.snapToKey = engine.noteSnapKey.load ();
    renote.legato = engine.renoteLegato.load ();
    s.renote = renote;
    s.gateOn = engine.gateOn.load ();
    s.gateOff = engine.gateOff.load ();
    s.autoTuneAmount = engine.autoTuneAmount.load ();
    s.retuneMs = engine.retuneMs.load ();
    s.flatNotes = settings.flatNotes || entry == 3;
    s.transpose = engine.transpose ();
    s.velLookaheadMs = engine.velLookaheadMs.load ();
    s.scaleMask = engine.tuneScaleMask.load ();
    s.scaleRoot = engine.tuneScaleRoot.load ();
    s.pressureFn = makeVoiceTargetValueFn (engine, -1, takeBpm);
    s.slideFn = makeVoiceTargetValueFn (engine, 74, takeBpm);
    s.panFn = makeVoiceTargetValueFn (engine, 10, takeBpm);
    s.velocityCeilingDb = -8.0f;
    if (AppSettings::instance ().voicePolishPass)
        s.finishNote = [&w] (int id) { w.getPianoRoll ().finishRecordedNote (id, true, true); };
    // Adds to the count for the whole take, because one take usually reaches this point many
    // times. finishVoiceTake reports the sum.
    takeNotesPlaced += placeTranscribedNotes (w.getPianoRoll ().getSequence (), run, s);
    placedOnce = true;
    w.getPianoRoll ().syncFromModel ();
}

// Stops the recording without placing the open phrase, showing a notice or restoring the preview.
// Phrases placed earlier stay on the roll.
void VoiceTakes::abandon ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& recorder = window.getProcessor ().getParts ().getInputRecorder ();
    if (recorder.isRecordingTake ())
        recorder.stopTakeRecording (); // the file is finished and kept
}

// Ends a standalone take: stops the file, places what is still open, adds trigger hits and route
// lanes as chosen, and tells the user the result. The frames are read after the recorder has
// stopped, so their count is final.
void VoiceTakes::finishVoiceTake ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& engine = p.getParts ().getVoiceEngine ();
    auto& roll = w.getPianoRoll ();
    if (recorder.fileMode.load ())
        recorder.filePlaying = false;
    // Read before the recorder is stopped. This counts audio the analysis missed, whereas
    // result.droppedSamples counts what is missing from the file.
    const auto dropped = recorder.droppedSinceStart.load ();
    const auto result = recorder.stopTakeRecording ();
    engine.releaseNote (1024);
    // The take left the device detached: the live preview comes back as it was before the take,
    // and only then (the header's mic shows red only for a preview the user switched on).
    w.setVoiceInputActive (w.isVoicePreviewOn ());
    if (result.file == juce::File () || result.file.isDirectory ())
    {
        clearVoiceTrace ();
        roll.repaint ();
        return;
    }
    {
        const juce::SpinLock::ScopedLockType sl (lastFileLock);
        lastTakeFile = result.file.getFullPathName ();
    }
    // The recorder's own start beat replaces the one noted at the start. It has to be set before
    // the final segmentation, which times the last phrase with it.
    startBeat = result.startBeat;
    const auto name = result.file.getFileName ();
    // A drop outranks the usual closing notice, which would replace it.
    juce::String dropTitle, dropDetail;
    if (result.droppedSamples > 0)
    {
        dropTitle = voicetakes::fileDroppedNoticeTitle (result.droppedSamples, recorder.getSampleRate ());
        dropDetail = "The disk could not keep up: the file is that much shorter than the take. Record to a "
                     "faster drive, or raise the audio buffer size.";
    }
    // The drop texts are captured by reference, so an analysis drop found further down is still
    // reported in place of the normal notice.
    const auto tell = [&w, &dropTitle, &dropDetail] (const juce::String& title, const juce::String& detail)
    {
        if (dropTitle.isNotEmpty ())
            w.showVoiceNotice (dropTitle, dropDetail);
        else
            w.showVoiceNotice (title, detail);
    };
    if (w.isVoiceInputOn ())
    {
        if (settings.recNotes)
            segmentTakeFrames (true);
        const double rate = recorder.getSampleRate ();
        const auto count =
            juce::jmin (recorder.getCapturedFrameCount (), (std::int64_t) InputRecorder::maxCapturedFrames);
        if (count > 0 && rate > 0.0)
        {
            // Covers the whole take, gaps between phrases included, because the route lanes are
            // drawn from all frames and not just from those that became notes.
            std::vector<VoiceFrameIn> records;
            records.reserve ((size_t) count);
            const auto* frames = recorder.getCapturedFrames ();
            for (std::int64_t i = 0; i < count; ++i)
            {
                auto r = toVoiceFrameIn (frames[i], rate, takeBpm, result.startBeat);
                r.beat = voicetakes::wrapTakeBeat (r.beat, loop);
                records.push_back (r);
            }
            w.updateVoicePrintRates (takeBpm);
            // A gap in the file has already filled the title and takes precedence; the analysis
            // drop is reported only if the file is complete.
            if (dropped > 0 && dropTitle.isEmpty ())
            {
                dropTitle = voicetakes::droppedNoticeTitle (dropped, rate);
                dropDetail = "The analysis thread could not keep up. Turn off live preview while recording, or "
                             "raise the audio buffer size.";
            }
            if (settings.recTrigs)
            {
                // Hits land where their onsets were heard, on the same timeline as the take's notes.
                std::int64_t samples[256];
                int notes[256], velocities[256];
                // Copies the hits logged since the take began, at most 256, which is the size of
                // the three arrays.
                const int hits =
                    juce::jlimit (0, 256, engine.copyTriggerHits (firstTakeHit, samples, notes, velocities));
                auto& live = p.getParts ().getMainSequence ();
                for (int i = 0; i < hits; ++i)
                {
                    const double beat = voicetakes::wrapTakeBeat (
                        voicetakes::takeSampleBeat (samples[i], result.startBeat, takeBpm, rate), loop);
                    const int id = live.addNoteAt (juce::jlimit (0, 127, notes[i]), juce::jmax (0.0, beat), 0.15);
                    // The lower limit is 1 because in MIDI a note-on with velocity 0 means
                    // note-off.
                    live.setNoteVelocity (id, juce::jlimit (1, 127, velocities[i]));
                }
                takeNotesPlaced += hits;
            }
            // Without recorded notes the take ends here with its own notice, and no spectrogram
            // layer is added.
            if (! settings.recNotes)
            {
                if (settings.recExpr)
                    w.addVoiceRouteLanes (records);
                tell (takeNotesPlaced < 1 ? juce::String ("Recorded without notes")
                                          : juce::String (takeNotesPlaced) + " trigger hits placed",
                      "The RECORD matrix in OUTPUT chooses what a take prints.");
                clearVoiceTrace ();
                roll.syncFromModel ();
                roll.tick.restart ();
                return;
            }
            if (settings.recExpr)
                w.addVoiceRouteLanes (records);
        }
    }
    if (! w.isVoiceInputOn () || settings.scan)
    {
        // The take's audio goes under its notes as a spectrogram layer, from where it began.
        roll.scans.addScanLayer (result.file.getFullPathName (), takeBpm, result.startBeat, name, 0, false, false, -1.0,
                                 0, 4);
    }
    tell (voicetakes::takeNoticeTitle (takeNotesPlaced, name, result.length),
          "Analyzing spectrogram at beat " + juce::String (result.startBeat, 2) + "...");
    clearVoiceTrace ();
    // Trigger hits went straight into the sequence, so the roll has to be brought up to date from
    // the model here, even if no phrase was placed.
    roll.syncFromModel ();
    roll.tick.restart ();
}

} // namespace quirkstave
