#pragma once

#include "model/CurvePoints.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace quirkstave
{

/** One slot of the synth's voice or master effect chain, as the sketch keeps it. */
struct FxSlot
{
    enum Type
    {
        shaper = 0,
        reverb = 4
    };

    int type = shaper;
    bool enabled = true;
    std::array<float, 8> params{};
    std::vector<AutomationPoint> curve; // x 0..1 over inputs −1..1, y −1..1
    int preset = 0;                     // the reverb's room

    /** The defaults of a newly added slot of this type. Message thread. */
    void resetToDefaults (int newType);
};

/** n points of f over u in −1..1 at x = (u + 1) / 2, with handles along the slope. */
std::vector<AutomationPoint> makeCurvePoints (const std::function<double (double)>& f, int n);

struct ShaperCoefficients
{
    float driveGain = 1.0f, bias = 0.0f, lowGain = 1.0f, highGain = 1.0f, mix = 1.0f;
};

struct EffectSmoothing
{
    float crossover = 0.0f, parameter = 0.0f;
};

/** crossover 1 − exp(−2π·800/fs), parameter smoothing 1 − exp(−1/(0.005·fs)); fs at least 8000. */
EffectSmoothing effectSmoothingCoefficients (double sampleRate) noexcept;

/** The compiled chains the audio thread reads; immutable once published. */
struct FxSnapshot
{
    static constexpr int slotsPerChain = 6;
    static constexpr int tableSize = 2048;
    enum Marker
    {
        inactive = -1,
        shaperMarker = 0,
        reverbMarker = 4
    };

    struct Slot
    {
        Slot () = default;
        Slot (const Slot&) = delete; // entries may point into its own table
        Slot& operator= (const Slot&) = delete;

        int marker = inactive;
        ShaperCoefficients coefficients;
        float outputGain = 1.0f;
        std::array<float, 8> params{};
        int preset = 0;
        /** One point of the curve with everything a read needs beside it, so that a read is one
            16-byte load: the running integral, the value and the step to the next value. */
        struct alignas (16) Entry
        {
            float integral = 0.0f, value = 0.0f, slope = 0.0f, unused = 0.0f;
        };
        std::array<Entry, tableSize> table{};
        /** What the reads use: this slot's table, or that of an earlier slot of the same snapshot
            with the same curve, so that a chain of equal shapers keeps one table in the cache. */
        const Entry* entries = table.data ();
        float valueAtMinus = -1.0f, valueAtPlus = 1.0f, total = 0.0f;

        float curveAt (float u) const noexcept;
        float antiderivative (float u) const noexcept;
    };

    FxSnapshot () = default;
    // A slot may read another slot's table: a copy would read the original's.
    FxSnapshot (const FxSnapshot&) = delete;
    FxSnapshot& operator= (const FxSnapshot&) = delete;

    std::array<int, 2> slotCount{};
    int firstReverbSlot = -1;                  // master chain index
    std::array<Slot, 2 * slotsPerChain> slots; // voice chain 0..5, master chain 6..11
    std::uint64_t version = 0;

    bool hasMasterSlots () const noexcept { return slotCount[1] > 0; }
    const Slot& voiceSlot (int i) const noexcept { return slots[(size_t) i]; }
    const Slot& masterSlot (int i) const noexcept { return slots[(size_t) (slotsPerChain + i)]; }

    /** Compiles both chains (at most six slots each). Message thread. */
    static void build (FxSnapshot& into, const std::array<std::vector<FxSlot>, 2>& chains);
};

/** The slot's coefficients, each of the first four parameters replaced when its offset is not 0. */
ShaperCoefficients shaperCoefficientsFor (const FxSnapshot::Slot& slot, const float* offsetsOrNull) noexcept;

/** The running state of one shaper on one channel. */
struct ShaperState
{
    std::array<float, 4> driven{};
    std::array<float, 7> history{};
    float previousInput = 0.0f, previousIntegral = 0.0f;
    bool first = true;
    float dcIn = 0.0f, dcOut = 0.0f;
    float low = 0.0f;
    std::array<float, 3> dry{};

    void reset () noexcept { *this = ShaperState{}; }
};

/** One sample through the curve shaper: 2× oversampled, antiderivative anti-aliased. Audio thread. */
float shaperProcess (const FxSnapshot::Slot& slot, const ShaperCoefficients& c, ShaperState& state, float x,
                     float crossover) noexcept;

/** Each sample's coefficients for a run of the shaper (at most maxLength samples). */
struct ShaperRun
{
    static constexpr int maxLength = 128;
    const float* driveGain;
    const float* bias;
    const float* lowGain;
    const float* highGain;
    const float* mix;
};

/** The same shaper over a run of one channel's samples, in place, with most of the work in loops
    over the run: the result and the state are those of shaperProcess sample by sample, but for
    the rounding of the recursive tail, which runs four samples at a time. Audio thread. */
void shaperProcessRun (const FxSnapshot::Slot& slot, const ShaperRun& coefficients, ShaperState& state, float* samples,
                       int count, float crossover) noexcept;

/** shaperProcessRun on two channels sharing the coefficients, each with the same result to the
    bit as shaperProcessRun on its own. Audio thread. */
void shaperProcessRunStereo (const FxSnapshot::Slot& slot, const ShaperRun& coefficients, ShaperState& leftState,
                             ShaperState& rightState, float* left, float* right, int count, float crossover) noexcept;

/** Smoothed coefficients moving toward a block's target by the parameter coefficient. Inline:
    the voices call it per sample and slot. Audio thread. */
inline void smoothShaperCoefficients (ShaperCoefficients& c, const ShaperCoefficients& t, float k) noexcept
{
    c.driveGain += (t.driveGain - c.driveGain) * k;
    c.bias += (t.bias - c.bias) * k;
    c.lowGain += (t.lowGain - c.lowGain) * k;
    c.highGain += (t.highGain - c.highGain) * k;
    c.mix += (t.mix - c.mix) * k;
}

} // namespace quirkstave
