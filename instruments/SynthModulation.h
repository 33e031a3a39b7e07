#pragma once

#include "model/CurvePoints.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** One LFO of the synth as the sketch keeps it. */
struct SynthLfoSettings
{
    int shape = 7;    // 0 sine, 1 triangle, 2 saw up, 3 saw down, 4 square, 5 sample and hold, 6 smooth random, 7 drawn
    int division = 4; // index into the beats-per-cycle table
    int mode = 0;     // 0 loop, 1 one-shot
    bool sync = true, retrigger = true;
    double rateHz = 2.0, phase = 0.0, smooth = 0.0;
    std::vector<PitchPoint> points; // the drawn shape: times 0..1, values −1..1

    static std::vector<PitchPoint> defaultPoints ();
};

/** One modulation route. */
struct SynthModRoute
{
    int source = 0, target = 0;
    double depth = 0.0;
    bool bipolar = false, enabled = true, hasCurve = false;
    std::array<float, 33> curve{};
};

namespace modsource
{
enum : int
{
    macro1 = 0,
    velocity = 4,
    pressure = 5,
    slide = 6,
    filterEnvelope = 7,
    lfo1 = 8,
    amplitudeEnvelope = 12,
    panExpression = 13
};
}

namespace modtarget
{
enum : int
{
    cutoff = 0,
    resonance,
    drive,
    detuneA,
    blendA,
    widthA,
    level,
    filterMix,
    positionA,
    positionB,
    detuneB,
    levelA,
    levelB,
    subLevel,
    noiseLevel,
    panA,
    panB,
    voicePan,
    subPan,
    noisePan,
    blendB,
    widthB,
    pitchA,
    pitchB,
    shapeA,
    shapeB,
    crossA,
    crossB,
    numSoundTargets,
    firstEffect = 64,
    lastEffect = 159
};
}

/** The scale of each of the 28 sound targets. */
double modTargetScale (int target) noexcept;
/** The effect slot (0..11) and parameter (0..7) of targets 64..159. */
inline int effectSlotOfTarget (int target) noexcept
{
    return ((target - 64) % 48) / 4;
}
inline int effectParameterOfTarget (int target) noexcept
{
    return 4 * (target >= 112 ? 1 : 0) + ((target - 64) % 4);
}

/** Everything the voices read of the modulation that is not a single value: the routes (at most
    16) and the LFO shape and expression tables. Built on the message thread and published whole;
    the audio thread holds one for a block and never sees it change. */
struct SynthModSnapshot
{
    std::array<SynthModRoute, 16> routes{};
    int routeCount = 0;
    bool readsFilterEnvelope = false;
    std::array<std::array<float, 512>, 4> lfoTables{};
    std::array<std::array<float, 512>, 4> expressionTables{};
    std::array<bool, 4> hasExpressionTable{};
    std::uint64_t version = 0;
};

/** LFO settings as the audio thread reads them: single values, each stored once. */
struct SynthLfoShared
{
    std::atomic<int> shape{7}, mode{0}, division{4};
    std::atomic<bool> sync{true}, retrigger{true};
    std::atomic<double> rateHz{2.0}, phase{0.0}, smooth{0.0};
    std::atomic<double> cyclesPerSecond{2.0}; // from sync, division and tempo: rebuildLfos
};

/** beats per cycle of division 0..10 (outside: the nearest end). */
double lfoBeatsPerCycle (int division) noexcept;

/** One 512-entry table of an LFO shape, unipolar. Message thread. */
void buildLfoTable (const std::vector<PitchPoint>& points, std::array<float, 512>& table);
/** An expression table; false (table untouched) for fewer than two points. Message thread. */
bool buildExpressionTable (const std::vector<PitchPoint>& points, std::array<float, 512>& table);
/** The 33-entry response of a route; true when the points make a curve. Message thread. */
bool buildRouteCurve (const std::vector<PitchPoint>& points, std::array<float, 33>& curve);

/** The running state of one LFO inside a voice. Audio thread only. */
struct VoiceLfo
{
    int shape = 7, mode = 0;
    double rate = 0.0, phaseOffset = 0.0, ownPhase = 0.0, sharedPhase = 0.0, output = 0.0, position = 0.0;
    bool perVoice = true, finished = false;
    double held = 0.0, next = 0.0;
    std::int64_t lastSharedCycle = 0;
    double smooth = 0.0, smoothed = 0.0;
    bool restartSmoothing = true;
};

} // namespace quirkstave
