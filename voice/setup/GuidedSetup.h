#pragma once

#include "voice/VoiceProfile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace quirkstave
{

/** What the guided setup asks of the program around it: the current profile and what applying it
    does, the notices, the voice input and the panel's level controls. The voice panel implements
    it; tests fake it. Message thread. */
class GuidedSetupHost
{
public:
    virtual ~GuidedSetupHost () = default;

    virtual VoiceProfile& profile () = 0;
    /** The profile into the tracker and the engine (gates, loudness range, pitch range, vowels). */
    virtual void applyProfile () = 0;
    /** The automatically kept copy of the profile. */
    virtual void saveCurrentProfile () = 0;
    virtual void showNotice (const juce::String& title, const juce::String& detail) = 0;
    virtual bool isVoiceInputActive () = 0;
    virtual void setVoiceInputActive (bool on) = 0;
    /** The engine's lowest and highest clear pitch since the last call, each 0 when none. */
    virtual void takePitchExtremes (float& lowest, float& highest) = 0;
    /** The engine's 16-value shape template, read without tearing; false when no read agreed. */
    virtual bool readShapeTemplate (std::array<float, 16>& values) = 0;
    /** The input gain control: whether it can be changed, its value, and a change that the
        recorder follows at once. */
    virtual bool gainControlEnabled () = 0;
    virtual float gainDb () = 0;
    virtual void setGainDb (float db) = 0;
    /** The panel options "gateSame" (note off follows note on) and "anchorQuiet". */
    virtual bool gateSame () = 0;
    virtual bool anchorQuiet () = 0;
    /** The gate and loudness controls show derived values (without notifications). */
    virtual void showLevelControls (float gateOnDb, float gateOffDb, float floorDb) = 0;
};

/** The live analysis one tick of the panel's timer hands the setup. */
struct GuidedSetupTickInput
{
    float level = 0.0f;                         // the recorder's level, linear
    float f1 = 0.0f, f2 = 0.0f;                 // Hz of the last frame, 0 none
    float f1Position = 0.0f, f2Position = 0.0f; // 0..1
    float brightness = 0.0f, resonance = 0.0f;
    float soundingNote = -1.0f; // fractional MIDI note, -1 none
};

/** The guided voice setup: three groups of measurements (VOLUME, PITCH, VOWELS) taken one step
    at a time, each finished group turned into the current voice profile at once. It holds the
    whole state of the walk and every measurement; the panel draws it, feeds it once per tick and
    forwards its buttons and clicks. Message thread. */
class GuidedSetup
{
public:
    static constexpr int numGroups = 3, slotsPerGroup = 6, windowSize = 110, numHolds = 10, pitchCountdownTicks = 150;
    enum Group
    {
        volume,
        pitch,
        vowels
    };

    struct GroupInfo
    {
        const char* name;
        const char* description;
        int steps;
    };
    /** The row of a group, the index clamped to 0..2. */
    static const GroupInfo& groupInfo (int group) noexcept;
    static juce::String stepTitle (int group, int step);
    static juce::String stepDescription (int group, int step);

    /** Sharps and octave note / 12 (MIDI 60 is "C5"); empty outside 0..127. */
    static juce::String noteName (int note);
    /** 440 · 2^((note - 69) / 12), rounded. */
    static int noteFrequency (double note) noexcept;
    /** 20 · log10 (max (x, 1e-6)), never below -90. */
    static float levelDb (float x) noexcept;

    explicit GuidedSetup (GuidedSetupHost& host);

    /** Where "pitch_calib.log" is appended; none when empty. */
    juce::File pitchLogFile;

    struct StepSlot
    {
        juce::String result;
        float levelDb = -100.0f;
        std::array<float, windowSize> window{};
        int count = 0;
        bool done = false;
    };
    struct Hold
    {
        bool done = false, accepted = false;
        float f1Position = 0.0f, f2Position = 0.0f, f1 = 0.0f, f2 = 0.0f, f1Range = 0.0f, f2Range = 0.0f;
        float brightness = 0.0f, resonance = 0.0f, f0 = 0.0f;
        std::array<float, 16> shape{};
    };
    struct HoldSums
    {
        int voicedTicks = 0;
        double positionSum1 = 0.0, positionSum2 = 0.0;
        int positionCount = 0;
        double f1Sum = 0.0, f1Min = 1.0e9, f1Max = 0.0;
        int f1Count = 0;
        double f2Sum = 0.0, f2Min = 1.0e9, f2Max = 0.0;
        int f2Count = 0;
        double brightnessSum = 0.0, resonanceSum = 0.0, f0Sum = 0.0;
        int bothTicks = 0;
        std::array<double, 16> shapeSum{};
        int shapeReads = 0;
    };

    // The walk.
    bool setupMode = false;
    int setupGroup = -1;
    std::array<int, numGroups> currentStep{};
    int capturingGroup = -1, capturingStep = -1;
    bool inputSwitchedOn = false;
    bool redoCapture = false; // the captured group was complete when its capture started
    StepSlot slotBeforeTake;  // what the recording step held, for a cancelled take
    int pickedBeforeTake = -1;
    std::array<StepSlot, numGroups * slotsPerGroup> slots{};
    // PITCH.
    std::array<std::array<int, 128>, 2> histogram{};
    std::array<int, 2> pickedNote{{-1, -1}};
    float pickedLow = 0.0f, pickedHigh = 0.0f;
    int pitchFrames = 0, countdown = 0, pitchTicks = 0;
    juce::String refusal;
    float liveNote = 0.0f;
    std::vector<float> pitchSequence; // the live note per tick of the running take (for the log)
    // VOWELS.
    bool vowelRunning = false, vowelsCompleteAtStart = false;
    int currentHold = 0, armDelay = 0, lastAcceptedHold = -1, holdsLeftAtStart = 0;
    int selectedHold = -1; // the circle the user last clicked, -1 none
    std::array<Hold, numHolds> holds{};
    HoldSums sums;
    int score = -1;
    juce::String verdict;

    StepSlot& slot (int group, int step) noexcept;
    const StepSlot& slot (int group, int step) const noexcept;
    bool isCapturing () const noexcept { return capturingGroup >= 0; }
    bool isCapturing (int group, int step) const noexcept { return capturingGroup == group && capturingStep == step; }

    float setupProgress (int group) const;
    bool isComplete (int group) const { return setupProgress (group) >= 1.0f; }
    int completedGroups () const;
    int profileVowelHoldCount () const;
    int doneHolds () const noexcept;

    /** START GUIDED SETUP / EXIT. */
    void toggleSetupMode ();
    /** A click on a group's header or closed block. */
    void clickGroup (int group);
    /** A click on a step row of the open group; true when it became current. */
    bool clickStepRow (int step);
    /** RECORD of a step of the current group: starts it, or stops the one being captured. */
    void toggleStepCapture (int step);
    /** Ends a take that is recording without measuring it: the step keeps what it held before the
        take began and input the walk switched on goes off again. */
    void cancelTake ();
    /** One timer tick; true when the walk's layout changed (a step ended, a group moved on). */
    bool tick (const GuidedSetupTickInput& input);
    /** Applies a group a take has just completed and moves on to the next incomplete one; true
        when it moved on. The group is the one the take measured, which is not the open one when
        another group's header was opened during the take. */
    bool completeGuidedSetup (int group);
    void acceptVowelTake (int hold);
    /** A click on hold circle j while VOWELS is open. */
    void clickHold (int hold);
    void redoStep (int step);
    /** The hold REDO of VOWELS would sing again: the one being sung, else the circle picked, else
        the hold accepted last, else the armed one while the pass runs; -1 when REDO has none. */
    int vowelRedoHold () const noexcept;
    /** RESET ALL: a fresh vowel pass. */
    void resetVowelTakes ();
    void syncSetupFromProfile ();
    /** RESET: a first-run setup with a fresh profile, applied and kept. */
    void resetCalibration ();

    // Measurements.
    void pushStepLevel (float value);
    float stepLevelDb (int group, int step) const;
    void evaluatePitchHold (int step);
    void writePitchCalibLog (const juce::Time& when) const;
    juce::String pitchCalibLogRecord (const juce::Time& when) const;
    void captureVowelTick (const GuidedSetupTickInput& input);
    void resetVowelAccumulators () { sums = HoldSums{}; }
    void applyVowelTakes ();
    void scoreVowelTakes ();
    void deriveGatesAndRange (int group);

    // Texts.
    juce::String groupSummaryText (int group) const;
    juce::String levelStepText (int group, int step) const;
    juce::String vowelResultText (int hold) const;
    juce::String startButtonText () const { return setupMode ? "EXIT" : "START GUIDED SETUP"; }

private:
    void startStep (int step);
    void stopStep ();
    void startVowels ();
    void stopVowels ();
    void releaseInput ();
    int firstIncompleteGroup () const;

    GuidedSetupHost& host;
};

/** "pitch_calib.log" in the application data folder in use. Message thread. */
juce::File pitchCalibLogFile ();

} // namespace quirkstave
