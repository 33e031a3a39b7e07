#pragma once

#include "voice/PitchTracker.h"
#include "voice/print/VoicePrint.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The rules of a voice take that need nothing but their inputs: the phrase gate, the beat of a
    frame, the split of a phrase where the transport wrapped, the pitch an unpitched phrase takes,
    the scale the engine tunes to and the notices. Any thread. */
namespace voicetakes
{
/** The span the transport wraps in while a take records (end -1: none). */
struct TakeLoop
{
    bool takeLoopActive = false;
    double takeLoopStart = 0.0, takeLoopEnd = -1.0;
};
/** A beat at or past the loop end, moved back into the loop. */
double wrapTakeBeat (double beat, const TakeLoop& loop) noexcept;

/** Opens a phrase at a peak at or above gateOn and closes it at the third frame in a row whose
    peak is below gateOff; a final pass also closes a phrase still open at the last frame. */
struct PhraseGate
{
    std::int64_t next = 0, segmentStart = -1;
    int takeBelowGateCount = 0;
    float peakLevel = 0.0f;
    /** Consumes the frames from next up to available; each closed phrase (first, last frame) is
        appended to phrases. */
    void consume (const PitchTracker::Frame* frames, std::int64_t available, float gateOn, float gateOff, bool final,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& phrases);
};

/** The first frame of a phrase worth placing: leading frames that are not voiced are skipped, at
    most min((last - first) / 2, 24) of them. */
std::int64_t firstVoicedFrame (const PitchTracker::Frame* frames, std::int64_t first, std::int64_t last,
                               float sensitivity) noexcept;

/** The beat of a frame of a standalone take: its centre (start + 1024 - hop / 2, hop clamped to
    16..1024) at the take's tempo from its start beat. */
double frameBeat (std::int64_t startSample, int hop, double startBeat, double bpm, double sampleRate) noexcept;

/** A phrase with no run of more than 3 clear pitched frames is a sound without pitch: every record
    takes the last clear pitch of the 4000 frames before it (60 when none) and clarity 1. */
void pitchUnpitchedPhrase (std::vector<VoiceFrameIn>& records, const PitchTracker::Frame* frames, std::int64_t first);

/** The records cut where the beat runs back (the transport wrapped): each finished run gets a copy
    of its last record at the loop end; runs of one record are dropped. */
std::vector<std::vector<VoiceFrameIn>> splitAtWraps (const std::vector<VoiceFrameIn>& records, const TakeLoop& loop);

/** The auto-tune scale (12-bit mask, root) for the take's scale choice: 1 the roll's key (all
    notes without one), 2..8 a fixed row (9 and above the last), else all notes. */
std::pair<int, int> tuneScale (int scaleSel, int scaleRoot, bool rollKeySet, int rollMask, int rollRoot) noexcept;

juce::String takeNoticeTitle (int takeNotesPlaced, const juce::String& fileName, double lengthSeconds);
juce::String droppedNoticeTitle (std::int64_t droppedSamples, double sampleRate);
/** The notice of a take file that lost whole blocks because the disk fell behind. */
juce::String fileDroppedNoticeTitle (std::int64_t droppedSamples, double sampleRate);
/** The beat of an input sample of a standalone take, at the take's tempo from its start beat. */
double takeSampleBeat (std::int64_t sample, double startBeat, double bpm, double sampleRate) noexcept;
} // namespace voicetakes

/** The window's voice takes: on each tick a standalone take starts with playback while voice mode
    and "Record takes on Play" are on, and closes when either goes off or playback stops. While it
    records, its sung phrases are placed as notes as they close; at the end the rest, the route
    lanes and the trigger hits follow, with a notice. Message thread. */
class VoiceTakes
{
public:
    explicit VoiceTakes (QuirkstaveAudioProcessorEditor& w) noexcept : window (w) {}

    /** What a take prints and how it tunes (the voice panel edits them). */
    struct Settings
    {
        bool previewPlayback = true;
        bool recNotes = true, recExpr = true, recTrigs = true;
        bool scan = false, flatNotes = false;
        int scaleSel = 1, scaleRoot = 0; // 1 follows the roll's scale highlight
        int tuneGateSource = -1;         // -1 always open, 0 the processor's bind key, 1 middle button, 2 Ctrl, 3 Alt
        bool tuneGateHold = true;
        bool tuneGateToggle = false; // the bind key: each press flips tuning instead of holding it
    };
    Settings settings;

    /** Every tick. */
    void pollVoiceTake ();
    /** One sample of what the voice engine hears and sends, onto the roll's trace. */
    void traceSample ();
    void startVoiceTake ();
    void finishVoiceTake ();
    /** Places the phrases closed since the last call; final also the one still open. */
    void segmentTakeFrames (bool final);
    void resetTakeState ();
    /** Closes a recording take without placing anything (the window is closing). */
    void abandon ();

    double getTakeBpm () const noexcept { return takeBpm; }
    int getNotesPlaced () const noexcept { return takeNotesPlaced; }
    const voicetakes::TakeLoop& getLoop () const noexcept { return loop; }
    juce::String getLastTakeFile () const;
    void forgetLastTakeFile () { lastTakeFile.clear (); }
    /** Opens the audio settings when a take cannot record; tests replace it. */
    std::function<void ()> showAudioSettings;
    /** The folder and clock the take file is named from; tests replace them. */
    std::function<juce::File ()> recordingsFolder;
    /** A fresh take file: "take_" and the local time, with a counter when that name is taken. */
    juce::File nextTakeFile () const;

private:
    /** Plug-in builds: a take captures while the host records with voice mode, note recording and
        takes on play on; it closes when any of them goes off, or with a notice when the transport
        has stood still for more than 2 s. */
    void pollPluginCapture ();
    double watchBeat = 0.0;
    juce::uint32 watchMs = 0; // when watchBeat last moved (0: not known)
    void placePhrase (std::int64_t first, std::int64_t last);
    void placeRun (const std::vector<VoiceFrameIn>& run);
    void clearVoiceTrace ();
    void applyScaleAndGate ();

    QuirkstaveAudioProcessorEditor& window;
    double takeBpm = 120.0, startBeat = 0.0;
    std::uint32_t firstTakeHit = 0; // the engine's hit count when the take started
    voicetakes::PhraseGate gate;
    voicetakes::TakeLoop loop;
    int takeNotesPlaced = 0;
    bool placedOnce = false;
    bool gateLatched = false, gateLastBit = false;
    juce::SpinLock lastFileLock;
    juce::String lastTakeFile;
};

} // namespace quirkstave
