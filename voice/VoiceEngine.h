#pragma once

#include "voice/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace quirkstave
{

/** One voice route, a voice feature driving a controller: the engine's named settings of that
    route, reached by its index. Read by the voice thread. */
struct VoiceRoute
{
    const char* name;
    std::atomic<bool>& on;
    std::atomic<int>& target;
    std::atomic<float>& smoothing;
};

/** The note of the scale (bit k of mask: pitch class root + k) nearest to x within round(x) ± 6,
    the lower one on ties; round(x) when the scale names none there. Any thread. */
int nearestScaleNote (double x, int mask, int root) noexcept;

/** A response curve: two halves of 33 values at x = 0, 1/32 .. 1 and the active half. The message
    thread writes the inactive half and flips the index; the analysis thread reads. */
struct RouteCurve
{
    std::array<std::array<float, 33>, 2> halves{};
    std::atomic<int> activeIndex{0};
};
/** count (at least 2) values at even x from 0 to 1, resampled into the inactive half. Message thread. */
void writeCurveTable (RouteCurve& curve, const float* points, int count) noexcept;
void resetCurveTable (RouteCurve& curve) noexcept;
/** The active half at x (clamped to 0..1), interpolated. Any thread. */
float readCurveTable (const RouteCurve& curve, float x) noexcept;

/** Turns the frames of a sung voice into live MIDI: one monophonic note at a time on channel 16
    with a velocity and continuous pitch bend, with optional retuning to a scale. It decides when a
    note starts, is held, glides, splits and ends.

    processFrame and the note state: the voice analysis thread only. prepare: the message thread,
    while no frame listener drives the engine. releaseNote: any thread (exactly one caller sends
    the note-off). The settings: written by the message thread, read once per frame. The logs and
    display values: written per frame, read anywhere without a lock. */
class VoiceEngine
{
public:
    using MidiOut = std::function<void (const juce::MidiMessage&)>;

    VoiceEngine ();

    /** Takes the output function and the frame timing; forgets the sounding note without sending. */
    void prepare (double sampleRate, int hop, double bendRangeSemitones, MidiOut midiOut);
    /** One step of the note state machine. Analysis thread. */
    void processFrame (const PitchTracker::Frame& frame);
    /** Ends the sounding note now: note-off and a centred bend, logged samplesBack before the
        sample clock. Sends nothing when no note sounds. Any thread. */
    void releaseNote (std::uint64_t samplesBack);
    int getCurrentNote () const noexcept { return currentNote.load (); }

    // Settings (levels linear, times in milliseconds).
    std::atomic<float> sensitivity{0.45f};
    std::atomic<int> octaveShift{0}, semitoneShift{0};
    std::atomic<float> gateOn{0.126f}, gateOff{0.05f}, releaseMs{30.0f};
    std::atomic<float> autoTuneAmount{1.0f}, retuneMs{10.0f}, flexAmount{0.5f}, humanizeAmt{0.4f};
    std::atomic<int> tuneScaleMask{4095}, tuneScaleRoot{0};
    std::atomic<float> styleMaxSlew{45.0f}, styleSolidClarity{0.75f}, breathGuard{0.0f}, velLookaheadMs{15.0f};
    std::atomic<bool> tuneGate{true}, offOnGateOffOnly{true}, noiseStartsNotes{true};
    std::atomic<int> noteEntryMode{0}; // 0 Instant, 1 Smooth, 2 Melody, 3 Staccato
    std::atomic<int> attackHoldMs{60};
    std::atomic<bool> stacPreviewBend{true};
    std::atomic<int> retrigGuardMs{40}, pitchSmoothWin{5};
    std::atomic<float> splitInterval{24.0f};
    std::atomic<int> bendPolicy{0}; // 1: quantised notes without bend
    std::atomic<float> renoteCents{60.0f};
    std::atomic<bool> noteSnapKey{true};
    std::atomic<double> renoteStepBeats{0.0};
    std::atomic<int> velSource{0}; // 0 level, 1 attack speed, 2 both
    std::atomic<bool> renoteLegato{true};
    std::atomic<float> voiceRangeLow{36.0f}, voiceRangeHigh{84.0f};
    std::atomic<double> hostTempo{120.0}, hostBeat{0.0};
    std::atomic<bool> hostBeatValid{false};
    std::atomic<bool> notesMuted{false}, expressionMuted{false}, triggersMuted{false};
    /** Any thread sets it; the next frame releases the sounding note and clears it. */
    std::atomic<bool> releaseRequested{false};
    /** While set (the message thread, during standalone playback without preview or take), each
        frame releases the sounding voice note and the engine sends no new note, hit or controller. */
    std::atomic<bool> holdSilent{false};
    std::atomic<float> levelFloorDb{-34.0f}, levelCeilDb{-8.0f};

    /** The routes in their fixed order; loud's target -1 is channel pressure. */
    enum Route
    {
        loudRoute,
        mouthRoute,
        jawRoute,
        tongueRoute,
        noiseRoute,
        pitchRoute,
        growlRoute,
        resoRoute,
        bendRoute,
        clipRoute,
        punchRoute,
        numRoutes
    };
    /** The start value of a route's smoothing, by route name. Any thread. */
    static float defaultSmoothing (const char* routeName) noexcept;
    /** Each route's switch, target (-1 channel pressure, else a controller) and smoothing, under
        the names voice presets store them by. Any thread. */
    std::atomic<bool> pressureEnabled{true}, slideFromBrightness{true}, jawRouteOn{false}, tongueRouteOn{false},
        noiseRouteOn{false}, pitchRouteOn{false}, growlRouteOn{false}, resoRouteOn{false}, bendRouteOn{false},
        clipRouteOn{false}, punchRouteOn{false};
    std::atomic<int> loudTarget{-1}, mouthTarget{74}, jawTarget{76}, tongueTarget{75}, noiseCC{2}, pitchTarget{11},
        growlTarget{16}, resoTarget{3}, bendTarget{1}, clipTarget{2}, punchTarget{16};
    std::atomic<float> loudSmooth{0.35f}, mouthSmooth{0.1f}, jawSmooth{0.1f}, tongueSmooth{0.1f}, noiseSmooth{0.25f},
        pitchSmooth{0.15f}, growlSmooth{0.15f}, resoSmooth{0.3f}, bendSmooth{0.25f}, clipSmooth{0.35f},
        punchSmooth{0.2f}; // punch: a decay time, not a smoother
    /** The same settings by route index, in the order above. */
    const std::array<VoiceRoute, numRoutes> routes{{{"loud", pressureEnabled, loudTarget, loudSmooth},
                                                    {"mouth", slideFromBrightness, mouthTarget, mouthSmooth},
                                                    {"jaw", jawRouteOn, jawTarget, jawSmooth},
                                                    {"tongue", tongueRouteOn, tongueTarget, tongueSmooth},
                                                    {"noise", noiseRouteOn, noiseCC, noiseSmooth},
                                                    {"pitch", pitchRouteOn, pitchTarget, pitchSmooth},
                                                    {"growl", growlRouteOn, growlTarget, growlSmooth},
                                                    {"reso", resoRouteOn, resoTarget, resoSmooth},
                                                    {"bend", bendRouteOn, bendTarget, bendSmooth},
                                                    {"clip", clipRouteOn, clipTarget, clipSmooth},
                                                    {"punch", punchRouteOn, punchTarget, punchSmooth}}};
    std::array<std::atomic<bool>, numRoutes> routeInvert{};
    std::array<std::atomic<int>, numRoutes> routeReleaseMs{}; // 0: never
    std::array<std::atomic<int>, numRoutes> routeCcScope{};   // 2 channel 1 only, 3 channel 16 only, else both
    std::atomic<bool> cc14bit{false}, noiseInvert{false};
    std::atomic<int> noiseMode{0}; // 0 the proportion of turbulence, 1 also how loud it is
    std::atomic<float> loudPeakMix{0.0f}, vowelTune{0.0f}, bendRouteSpan{2.0f};
    /** The synth-side body size (0.25..4 as the panel sets it); held here so that every panel the
        editor builds, and every later editor, shows it. No frame reads it. Any thread. */
    std::atomic<float> formantScale{1.0f};
    /** The vowel map's layers: the route outputs, the measured trail, the matched template. Kept
        here for the same reason; no frame reads them. Any thread. */
    std::atomic<bool> mapShowOut{true}, mapShowMeas{true}, mapShowTmpl{true};
    /** (jaw, tongue) of the vowels OO, EE, EH, AH, OH. */
    std::array<std::array<std::atomic<float>, 2>, 5> vowelTargets;
    /** Where the vowel map shows each of those vowels: the current profile's measured ones placed
        with its formant ranges, also when too few were measured to move the targets; -1 where
        the map shows the target. Written when a profile is applied (message thread); no frame
        reads them. Any thread. */
    std::array<std::array<std::atomic<float>, 2>, 5> shownVowels;
    /** Each route's response curve: the panel writes the inactive half, then flips the index. */
    std::array<RouteCurve, numRoutes> curves;

    /** The engine's record of one taught pad: the sound's feature vectors and the bounds a hit
        must keep. A plain value; the pad table copies it whole. */
    struct TriggerPad
    {
        /** 33 weights of 1.0, the neutral weighting. Any thread. */
        static constexpr std::array<float, 33> unitWeights () noexcept
        {
            std::array<float, 33> w{};
            for (auto& v : w)
                v = 1.0f;
            return w;
        }
        std::array<float, 33> weights = unitWeights ();
        std::array<std::array<float, 33>, 12> templates{};
        int templateCount = 0; // 0: a kit's mean shape (legacyShape) is matched instead
        std::array<float, 16> legacyShape{};
        float levelDb = -30.0f, loudDb = -6.0f, velOffsetDb = 6.0f;
        float brightLo = 0.0f, brightHi = 1.0f;
        float simThreshold = 0.7f;
        int guardFrames = 5, confirmFrames = 2;
        float maxClarity = 0.8f, levelTolDb = 20.0f;
        float tiltLo = -2.0f, tiltHi = 2.0f, brightTol = 0.08f;
        bool cutSelf = false;
        float sustainRatio = 0.0f;
        bool isReject = false;
        int note = 36;
        bool vel = true;
        bool armed = false; // false: never matches
    };
    static constexpr int maxTriggerPads = 8;
    std::atomic<bool> triggersActive{false}, teachCapture{false};
    std::atomic<int> trigWait{2}; // frames a hit is watched, used as 1..3
    /** Replaces the trigger bank (at most 8 entries) under its sequence counter. Message thread;
        never waits: a frame that meets the bank half written matches with the one before. */
    void setTriggerPads (const TriggerPad* pads, int count);
    /** One step of the matcher. Analysis thread. */
    void matchTriggers (const PitchTracker::Frame& frame);
    /** Plays and logs one hit of a pad of the table in use. Analysis thread. */
    void fireTrigger (int pad);
    /** How many hits were ever logged: a take notes it at its start. Any thread. */
    std::uint32_t getTriggerHitCount () const noexcept { return hitLogCount.load (); }
    /** The hits logged since the count was fromCount, oldest first (at most the newest 256), each
        at the input sample its onset peaked on. Any thread. */
    int copyTriggerHits (std::uint32_t fromCount, std::int64_t* samples, int* notes, int* velocities) const;

    /** Why the last onset did or did not fire, for the panel; written under two counters that
        advance by 2 per write (odd while writing). */
    struct TriggerDiagnosis
    {
        float bestSimilarity = 0.0f, threshold = 0.0f, levelDb = 0.0f, padLevelDb = 0.0f, maxClarity = 0.0f;
        int verdict = 0;
        float brightness = 0.0f, tilt = 0.0f;
        int pad = -1;
        float brightLo = 0.0f, brightHi = 1.0f, tiltLo = 0.0f, tiltHi = 0.0f;
        std::array<float, 32> features{};
    };
    TriggerDiagnosis diagnosis;
    std::atomic<std::uint32_t> diagnosisSequence{0}, diagnosisSequenceEnd{0};
    /** What a taught onset measured; written at the end of each onset in teaching mode. */
    struct TeachCapture
    {
        std::array<float, 16> means{}, deltas{};
        float onsetPeak = 0.0f, frozenPeak = 0.0f, brightness = 0.0f;
    };
    TeachCapture teachRecord;
    std::atomic<std::uint32_t> teachSequence{0};
    std::atomic<std::uint32_t> firedHits{0};
    std::atomic<int> lastMatchedPad{-1};
    /** The guard measurement: the time between two hits as fast as the user can, -2 timed out. */
    std::atomic<bool> guardMeasuring{false};
    std::atomic<float> guardResultMs{0.0f};

    // Views shared with the block.
    std::atomic<double> transportTempo{120.0}, transportPosition{0.0};
    std::atomic<bool> transportPlaying{false};
    /** Raised by the block when trigger keys were forgotten; the voice engine's thread takes it. */
    std::atomic<bool> transportViewReset{false};
    std::atomic<juce::uint32> hitCounter{0};
    std::atomic<int> hitPad{0}, hitVelocity{0};
    std::atomic<bool> hitChoke{false};
    /** Trigger hits are looked for in the short window; every editor sets it to 1 when it opens. */
    std::atomic<int> triggerShortWindow{0};

    /** The sounding voice note 0..127, -1 none. */
    std::atomic<int> currentNote{-1};
    /** The input recorder's sample count, stored by the frame listener before each frame. */
    std::atomic<std::uint64_t> sampleClock{0};

    // Prepared values.
    double getBendRange () const noexcept { return bendRange; }
    double getFramePeriodMs () const noexcept { return framePeriodMs; }

    // Logs and display values.
    struct NoteEvent
    {
        std::uint64_t position;
        int kind; // 0 note-off, 1 note-on, 2 note-on that also ended the previous note
    };
    static constexpr int eventRingSize = 64;
    std::array<NoteEvent, eventRingSize> events{};
    std::atomic<std::uint32_t> eventCount{0};
    struct TraceEntry
    {
        float tracked, output; // -1 for gated frames
        std::uint8_t noteAndOne;
    };
    static constexpr int traceRingSize = 1024;
    std::array<TraceEntry, traceRingSize> trace{};
    std::atomic<std::uint32_t> traceCount{0};
    std::atomic<float> displayTracked{-1.0f}, displayOutput{-1.0f}, displayF1{-1.0f}, displayF2{-1.0f};
    std::atomic<int> displayScaleNote{-1}, displayVowelClass{-1};
    std::atomic<float> displayVowelMargin{0.0f}, displayVowelJaw{-1.0f}, displayVowelTongue{-1.0f};
    /** The JAW and TONGUE routes' inputs after the vowel-tune pull (their raw inputs are in
        routeDisplayIn). Written by the analysis thread, read by the panel (any thread). */
    std::atomic<float> displayTunedJaw{0.0f}, displayTunedTongue{0.0f};
    /** The last frame's normalised F1 and F2 positions (jaw, tongue; -1 none), brightness and
        resonance (-1 none). */
    std::atomic<float> displayJaw{-1.0f}, displayTongue{-1.0f}, displayBrightness{0.0f}, displayResonance{-1.0f};
    std::array<float, 16> displayShape{};
    std::atomic<std::uint32_t> shapeSequence{0}; // odd while the shape is written
    std::atomic<float> observedLow{1000.0f}, observedHigh{-1000.0f};
    std::atomic<int> outOfRange{0};
    /** Set when the sounding pitch stays still and clear for 900 ms: a sign of acoustic feedback. */
    std::atomic<bool> steadyTone{false};

    /** The routes' live values 0..1 for the panel and the roll: written per frame, read anywhere. */
    std::array<std::atomic<float>, numRoutes> routeDisplayIn{}, routeDisplayOut{};

    // Shared computations, public for the panel, the take processing and the tests.
    int transpose () const noexcept { return semitoneShift.load () + 12 * octaveShift.load (); }
    float levelNorm (float x) const noexcept;
    float mixedLevelNorm (float rms, float peak) const noexcept;
    float noiseLevel (float rms) const noexcept;
    /** Pulls (jaw, tongue) toward the nearest vowel target by vowelTune. */
    void snapVowel (float& jawValue, float& tongueValue) const noexcept;
    /** One step of the adaptive smoother: steady moves of three frames or more beyond the
        threshold are followed fast, small wobbles slowly. run counts same-direction frames. */
    static float smoothRoute (float previous, float target, float smoothing, double framePeriodMs, int& run) noexcept;
    /** Sends value on target (-1 channel pressure) unless the quantised value equals last. */
    void sendRoute (int target, float value, int& last, int route);
    /** The display output of the first route that is on and aims at controller (-1: pressure);
        -1 when none. Any thread. */
    float routeValueForCc (int controller) const noexcept;
    int nearestScaleNote (double x) const noexcept;
    double retuneWeight (double d) const noexcept;
    int onsetFrames () const noexcept;

private:
    void sendNoteOn (int note, int velocity);
    void sendNoteOff (int note);
    void sendBend (double semitones);
    void slewBend (double semitones);
    int snapToScale (double x) noexcept;
    void logEvent (std::uint64_t position, int kind) noexcept;
    void pushTrace (float tracked, float output, int note) noexcept;
    void restartSteadiness () noexcept;
    void clearOnsetStats () noexcept;
    void onsetBranch (const PitchTracker::Frame& f, bool voiced);
    void heldBranch (const PitchTracker::Frame& f, bool holding);
    void gatedBranch (const PitchTracker::Frame& f);
    void endBySplit (const PitchTracker::Frame& f);
    void endByHandover ();
    void release (std::uint64_t samplesBack);
    void runRoutes (const PitchTracker::Frame& f);
    void refreshRouteInputs (const PitchTracker::Frame& f);
    void startRoutes (float pressure, float brightness, float noise) noexcept;
    void countRouteReleases ();
    float computeRoute (int index, float previous, float x, bool smooth);
    double frameMs () const noexcept { return std::max (framePeriodMs, 0.5); }

    double bendRange = 48.0;
    int hopSize = 256;
    double framePeriodMs = 5.8;
    MidiOut midiOut;

    int age = -1, gateClosedFrames = 0, onsetCount = 0, onsetPeakIndex = 0;
    float onsetMaxRms = 0.0f, onsetSumRms = 0.0f;
    int onsetStatFrames = 0;
    std::atomic<int> retrigGuard{0};
    std::atomic<bool> resetRequested{false};
    int cooldown = 0, noiseOnsetCount = 0;
    bool fromNoise = false;
    int fromNoiseCount = 0;
    int lastNotePlayed = -1, lastVelocity = 100;
    bool legato = false;
    int stabilityWait = 0;

    double trackedPitch = 0.0, jumpCandidate = 0.0;
    int glitchRun = 0;
    std::array<float, 64> onsetHistory{};
    int onsetHistoryCount = 0;
    std::array<float, 16> peakRing{};
    int peakWrite = 0;
    std::array<double, 13> outputRing{};
    int outputWrite = 0, outputCount = 0;
    double retuneOffset = 0.0, retuneEnvelope = 0.0;
    int hysteresisNote = -1000, nearTargetCount = 0;
    double bendAccumulator = 0.0, stacPreview = 0.0;
    int lastBendSent = 8192;
    int renoteRun = 0;
    double freeBeatClock = 0.0;
    std::int64_t lastGridStep = -1;
    float levelFollower = 0.0f, dipMinimum = 0.0f;
    bool inDip = false;
    double steadyLow = 1e9, steadyHigh = -1e9, steadyClarity = 0.0;
    int steadyFrames = 0;
    std::atomic<float> releaseFrameMs{2.67f};
    int outOfRangeRun = 0;

    // The trigger matcher.
    // The bank as the message thread publishes it: the entries held as words, so that a frame
    // copying them while they are written reads a torn copy it then throws away, never a race.
    using TriggerBank = std::array<TriggerPad, maxTriggerPads>;
    static constexpr size_t triggerBankWords = sizeof (TriggerBank) / sizeof (std::uint32_t);
    std::array<std::atomic<std::uint32_t>, triggerBankWords> triggerBankStore{};
    std::atomic<int> triggerBankCount{0};
    std::atomic<std::uint32_t> triggerBankSequence{0}; // odd while written
    // The analysis thread's snapshots of it: one in use, one to copy into.
    std::array<TriggerBank, 2> triggerBankCopies{};
    std::array<int, 2> triggerBankCopyCounts{};
    int triggerBankCopyInUse = 0;
    std::uint32_t triggerBankSeen = 0;
    /** Takes a published bank that changed since the last frame, or keeps the last one when it is
        being written. Analysis thread; never waits, never allocates. */
    void takeTriggerBank () noexcept;
    struct TriggerHit
    {
        double beat;
        int note, velocity;
        std::int64_t sample;
    };
    std::array<TriggerHit, 256> hitLog{};
    std::atomic<std::uint32_t> hitLogCount{0};
    bool onsetActive = false, measuring = false, frozen = false;
    int framesSinceOnset = 0, quietRun = 0, shapeCount = 0, brightnessCount = 0;
    float onsetPeakMax = 0.0f, brightnessSum = 0.0f, onsetMaxClarity = 0.0f;
    std::int64_t onsetSample = 0; // the onset's attack on the input timeline
    std::array<float, 16> firstShape{}, shapeSums{};
    TeachCapture frozenFeatures;
    std::array<int, maxTriggerPads> padCooldown{};
    int teachHoldOff = 0, triggerNote = -1, triggerNoteTimer = 0, voiceHoldOff = 0;
    int guardCounter = -1;            // -1: no first hit yet
    const TriggerPad* pads = nullptr; // the bank snapshot in use
    int padCount = 0;

    struct RouteState
    {
        float value = 0.0f;
        int run = 0;
        int lastSent = -1; // -1: the next value is sent whatever it is
    };
    std::array<RouteState, numRoutes> routeState{};
    std::array<std::atomic<int>, numRoutes> releaseCountdown{}; // frames; set by any thread's release
    float jawInput = 0.0f, tongueInput = 0.0f, resoInput = 0.0f, punchEnvelope = 0.0f;
};

} // namespace quirkstave
