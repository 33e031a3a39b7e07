#pragma once

#include "voice/PitchTracker.h"
#include "voice/VoiceProfile.h"

#include <array>
#include <atomic>
#include <vector>

namespace quirkstave
{

/** Measures a singer in six guided steps and fills a VoiceProfile: the room's noise floor, then
    each of the five vowels sung as four held notes, two low and two clearly higher.

    start, cancel, markApplied and the texts: the message thread. processFrame: the analysis
    thread. The published fields: any thread. The profile: the message thread, once profileReady
    is set (nothing writes it after that). */
class VoiceCalibrator
{
public:
    enum Step
    {
        idle = 0,
        roomNoise = 1,
        vowelHolds = 2,
        finished = 3
    };

    VoiceCalibrator ();

    void start ();
    void cancel () noexcept;
    void processFrame (const PitchTracker::Frame& frame, double sampleRate);
    bool isRunning () const noexcept { return step.load () == roomNoise || step.load () == vowelHolds; }
    /** Back to idle; true when a finished profile was waiting to be applied. */
    bool markApplied () noexcept;
    juce::String stepText () const;
    juce::String instructionText () const;
    const VoiceProfile& getProfile () const noexcept { return profile; }

    std::atomic<int> step{idle}, vowelIndex{0}, holdIndex{0};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> tooNoisy{false}, profileReady{false}, voiceDetected{false};
    std::atomic<int> framesSeen{0};
    std::atomic<float> lastRms{0.0f};
    /** Each vowel's measured formants (Hz) and the holds they came from once its holds are done,
        0 before: the profile itself is only read when the run is finished. A vowel that timed out
        may have fewer than four takes. */
    std::array<std::atomic<float>, VoiceProfile::numVowels> measuredF1{}, measuredF2{};
    std::array<std::atomic<int>, VoiceProfile::numVowels> measuredTakes{};

private:
    void clearHold () noexcept;
    void finishHold (double frameMs);
    void finishVowel ();

    VoiceProfile profile;
    std::vector<float> roomRms;
    int roomFrames = 0, vowelFrames = 0, voicedFrames = 0, unvoicedRun = 0;
    float runPeak = 0.0f;
    std::array<float, 16> templateSum{};
    int templateCount = 0;
    std::vector<float> holdF1, holdF2, holdBrightness, holdResonance, holdPitch;
    std::vector<float> vowelF1, vowelF2, vowelBrightness, vowelResonance, vowelPitch;
    int vowel = 0, hold = 0;
};

} // namespace quirkstave
