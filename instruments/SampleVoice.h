#pragma once

#include "instruments/SampleData.h"
#include "instruments/SynthFilter.h"

namespace quirkstave
{

/** One playing voice of a SampleData: reads it at a pitch-dependent rate (linear or 4-point
    Hermite), follows the loop mode, shapes the level with an AHDSR envelope, filters it with a
    dry/wet mix and adds it, panned, into a stereo buffer.

    The owner decides which note it plays and releases it by setting `stage` to release. Every
    field is written by the owner on the audio thread (the sampler and the kit copy their settings
    in at block starts); render runs on the audio thread only. */
class SampleVoice
{
public:
    enum Stage
    {
        idle = 0,
        attackStage,
        holdStage,
        decayStage,
        sustainStage,
        releaseStage
    };

    SampleVoice () = default;

    /** Starts `note` at MIDI `velocity` from the sample's play start. Audio thread. */
    void start (int note, int velocity) noexcept;

    /** The base cutoff before expression; the filter takes it clamped. Audio thread. */
    void setCutoff (double hz) noexcept;

    /** Adds the next numFrames frames into the two buffers. The result does not depend on how a
        stretch of frames is split into calls while the voice's inputs stay the same. Audio thread. */
    void render (float* left, float* right, int numFrames) noexcept;

    /** The expression cutoff is smoothed on a fixed grid of this many of the voice's own frames, so
        an owner may split its block anywhere without changing the sound. */
    static constexpr int controlInterval = 32;

    double attack = 0.005, hold = 0.0, decay = 0.1;
    double sustain = 1.0;
    double release = 0.05;
    const SampleData* sample = nullptr;
    double sampleRate = 44100.0;
    int note = 60;
    float velocity = 0.0f;
    bool active = false;
    int octave = 0, semitone = 0;
    double position = 0.0;
    bool forward = true;
    int interpolation = 1; // 0 linear, 1 Hermite
    int stage = idle;
    double level = 0.0;
    double holdCounter = 0.0;
    bool fastRelease = false;
    bool pressureSeen = false, timbreSeen = false;
    SynthFilter filter;
    double cutoff = 20000.0;
    double pressureToCutoff = 1.0, timbreToCutoff = 1.0;
    double filterMix = 1.0;
    float gainTarget[2] = {1.0f, 1.0f};
    float gainCurrent[2] = {1.0f, 1.0f};
    double tuneOffset = 0.0;
    double bend = 0.0;
    double pan = 0.5;
    double smoothedCutoff = 20000.0;
    double pressure = 0.0;
    double timbre = 0.0;

private:
    // Per-call values kept while their inputs stay the same.
    double stepPitch = 1.0e300, stepRatio = 0.0, stepValue = 1.0;
    int controlCountdown = 0; // frames left until the next cutoff update
    double smoothingRate = 0.0, smoothingStep = 0.0;
    double decayFrames = -1.0, decayFactor = 1.0, releaseFrames = -1.0, releaseFactor = 1.0;

    struct Run;
    void updateCutoff () noexcept;
    bool renderRun (const SampleData& s, const Run& run, float* left, float* right, int numFrames) noexcept;
    bool stepEnvelope () noexcept;
    void moveAndWrap (const SampleData& s, double step, double& pos, bool& fwd) noexcept;
    float readFrame (const SampleData& s, int channel, int i, bool looped) const noexcept;
    float readInterpolated (const SampleData& s, int channel, int i, float t) const noexcept;
};

/** The 4-point, third-order Catmull-Rom interpolation between y0 and y1. */
inline float hermite4 (float t, float ym1, float y0, float y1, float y2) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

} // namespace quirkstave
