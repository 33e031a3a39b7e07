/*
 * Turns editable effect chains into fixed-size snapshots and runs the waveshaper from them.
 * FxSnapshot::build samples each shaper curve into a table of values, slopes and integrals and
 * works out its coefficients, which shaperCoefficientsFor can shift by offsets. shaperProcess
 * handles one sample, while the run functions hand whole blocks to four- or eight-lane code. Both
 * paths carry filters and delays in ShaperState from call to call, so a channel's samples must
 * arrive in order.
 */
#include "instruments/SynthEffects.h"

#include "base/InstructionSet.h"
#include "instruments/ShaperLanes.h"
#include "instruments/SynthKernels.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quirkstave
{
using namespace shaperlanes;

void FxSlot::resetToDefaults (int newType)
{
    type = newType;
    enabled = true;
    curve.clear ();
    preset = 0;
    if (newType == shaper)
    {
        // This gives 36 · 1/3 = 12 dB of drive and 30 · 0.8 − 24 = 0 dB of output, with no bias, a
        // flat tilt and full mix.
        params = {1.0f / 3.0f, 0.5f, 0.5f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f};
        curve = makeCurvePoints ([] (double u) { return std::tanh (2.0 * u) / std::tanh (2.0); }, 5);
    }
    else if (newType == reverb)
    {
        params = {0.5f, 0.5643f, 0.4f, 0.1414f, 1.0f, 0.3f, 1.0f, 0.0f};
        preset = 1;
    }
    else
    {
        params.fill (0.5f);
    }
}

std::vector<AutomationPoint> makeCurvePoints (const std::function<double (double)>& f, int n)
{
    std::vector<AutomationPoint> points;
    if (n < 2)
        return points;
    const double h = 1.0 / (n - 1);
    for (int i = 0; i < n; ++i)
    {
        const double x = i * h, u = 2.0 * x - 1.0;
        const double up = std::min (u + 0.0001, 1.0), un = std::max (u - 0.0001, -1.0);
        // t runs 0..1 while u runs −1..1, so the slope in t is twice the slope in u. At the ends
        // one probe is clamped; dividing by the real distance up − un keeps the slope right there.
        const double s = 2.0 * (f (up) - f (un)) / (up - un);
        AutomationPoint p;
        p.t = x;
        p.v = f (u);
        if (i > 0)
        {
            // Handles are offsets from their point, a third of a segment long and along the slope,
            // so neighbouring segments join without a corner.
            p.hix = -h / 3.0;
            p.hiy = -s * h / 3.0;
        }
        if (i < n - 1)
        {
            p.hox = h / 3.0;
            p.hoy = s * h / 3.0;
        }
        points.push_back (p);
    }
    return points;
}

EffectSmoothing effectSmoothingCoefficients (double sampleRate) noexcept
{
    // A non-finite rate counts as 44100 and a low, zero or negative one as 8000, so the divisions
    // below stay finite.
    const double fs = std::max (std::isfinite (sampleRate) ? sampleRate : 44100.0, 8000.0);
    return {(float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * 800.0 / fs)),
            (float) (1.0 - std::exp (-1.0 / (0.005 * fs)))};
}

namespace
{
float dB (double db)
{
    return db <= -100.0 ? 0.0f : (float) std::pow (10.0, db / 20.0);
}

ShaperCoefficients coefficientsFromParams (float p0, float p1, float p2, float p3)
{
    ShaperCoefficients c;
    c.driveGain = (float) std::pow (10.0, 36.0 * p0 / 20.0);
    c.bias = p1 - 0.5f;
    // p2 = 0.5 gives e = 0 and both gains 1; p2 = 1 cuts the lows by 9 dB and lifts the highs by 9
    // dB.
    const double e = 2.0 * (p2 - 0.5);
    c.lowGain = (float) std::pow (10.0, -9.0 * e / 20.0);
    c.highGain = (float) std::pow (10.0, 9.0 * e / 20.0);
    c.mix = std::clamp (p3, 0.0f, 1.0f);
    return c;
}

float clamp01 (float v)
{
    return std::clamp (v, 0.0f, 1.0f);
}
} // namespace

float FxSnapshot::Slot::curveAt (float u) const noexcept
{
    return curveOf (*this, u);
}

float FxSnapshot::Slot::antiderivative (float u) const noexcept
{
    return antiderivativeOf (*this, u);
}

void FxSnapshot::build (FxSnapshot& into, const std::array<std::vector<FxSlot>, 2>& chains)
{
    for (auto& s : into.slots)
    {
        // Disabled and unfilled slots keep this marker, so nothing of an earlier build stays
        // active.
        s.marker = inactive;
        s.entries = s.table.data ();
        s.coefficients = {};
        s.outputGain = 1.0f;
        s.valueAtMinus = -1.0f;
        s.valueAtPlus = 1.0f;
        s.total = 0.0f;
    }
    into.firstReverbSlot = -1;
    for (int chain = 0; chain < 2; ++chain)
    {
        const auto& list = chains[(size_t) chain];
        const int count = std::min ((int) list.size (), slotsPerChain);
        into.slotCount[(size_t) chain] = count;
        for (int i = 0; i < count; ++i)
        {
            const auto& source = list[(size_t) i];
            auto& slot = into.slots[(size_t) (chain * slotsPerChain + i)];
            slot.params = source.params;
            slot.preset = std::clamp (source.preset, 0, 3);
            if (! source.enabled)
                continue;
            if (source.type == FxSlot::reverb && chain == 1)
            {
                slot.marker = reverbMarker;
                // The index counts within chain 1, not within slots.
                if (into.firstReverbSlot < 0)
                    into.firstReverbSlot = i;
            }
            else if (source.type == FxSlot::shaper && source.curve.size () >= 2)
            {
                slot.marker = shaperMarker;
                const auto& p = source.params;
                slot.coefficients = coefficientsFromParams (p[0], p[1], p[2], p[3]);
                slot.outputGain = dB (30.0 * p[4] - 24.0);
                auto& table = slot.table;
                for (int j = 0; j < tableSize; ++j)
                    table[(size_t) j] = {0.0f, (float) std::clamp (evaluateCurve (source.curve, j / 2047.0), -1.0, 1.0),
                                         0.0f, 0.0f};
                double running = 0.0;
                for (int j = 1; j < tableSize; ++j)
                {
                    // Trapezoids are exact for the straight lines between entries, so the integral
                    // matches the interpolated curve; summing in double keeps rounding from
                    // building up. The slope is per table step, not per unit of u.
                    running += (table[(size_t) j - 1].value + (double) table[(size_t) j].value) * 0.5 * (2.0 / 2047.0);
                    table[(size_t) j].integral = (float) running;
                    table[(size_t) j - 1].slope = table[(size_t) j].value - table[(size_t) j - 1].value;
                }
                slot.valueAtMinus = table[0].value;
                slot.valueAtPlus = table[tableSize - 1].value;
                slot.total = table[tableSize - 1].integral;
                // Slots with identical tables read the earliest one. Only a slot that reads its
                // own table is a candidate, so the pointer leads straight to its owner.
                for (int earlier = 0; earlier < chain * slotsPerChain + i; ++earlier)
                {
                    const auto& other = into.slots[(size_t) earlier];
                    if (other.marker == shaperMarker && other.entries == other.table.data ()
                        && std::memcmp (other.table.data (), table.data (), sizeof table) == 0)
                    {
                        slot.entries = other.table.data ();
                        break;
                    }
                }
            }
        }
    }
}

ShaperCoefficients shaperCoefficientsFor (const FxSnapshot::Slot& slot, const float* o) noexcept
{
    auto c = slot.coefficients;
    if (o == nullptr)
        return c;
    const auto& p = slot.params;
    // A zero offset keeps the precomputed value and saves the power. Otherwise the sum is clamped
    // first: 0.8 + 0.5 counts as 1, or 36 dB of drive.
    if (o[0] != 0.0f)
        c.driveGain = std::pow (10.0f, 36.0f * clamp01 (p[0] + o[0]) / 20.0f);
    if (o[1] != 0.0f)
        c.bias = clamp01 (p[1] + o[1]) - 0.5f;
    if (o[2] != 0.0f)
    {
        const float e = 2.0f * (clamp01 (p[2] + o[2]) - 0.5f);
        c.lowGain = std::pow (10.0f, -9.0f * e / 20.0f);
        c.highGain = std::pow (10.0f, 9.0f * e / 20.0f);
    }
    if (o[3] != 0.0f)
        c.mix = clamp01 (p[3] + o[3]);
    return c;
}

namespace
{
// Returns the curve's mean over the step from the previous input, as the difference of
// antiderivatives over the step, which softens aliasing. Very short steps would divide rounding
// errors by almost nothing, so they read the curve at the midpoint; the first input has no step
// and reads it directly.
float shaped (const FxSnapshot::Slot& slot, ShaperState& s, float u) noexcept
{
    const float F = slot.antiderivative (u);
    float y;
    if (s.first)
    {
        y = slot.curveAt (u);
        s.first = false;
    }
    else if (std::abs (u - s.previousInput) > 0.001f)
        y = (F - s.previousIntegral) / (u - s.previousInput);
    else
        y = slot.curveAt ((u + s.previousInput) * 0.5f);
    s.previousInput = u;
    s.previousIntegral = F;
    return y;
}

void pushHistory (ShaperState& s, float v) noexcept
{
    // Runs from the oldest entry down, so each value is moved before it is overwritten.
    for (int i = 6; i > 0; --i)
        s.history[(size_t) i] = s.history[(size_t) i - 1];
    s.history[0] = v;
}
} // namespace

float shaperProcess (const FxSnapshot::Slot& slot, const ShaperCoefficients& c, ShaperState& s, float x,
                     float crossover) noexcept
{
    // driven[3] is the newest input, driven[0] the one three samples back.
    s.driven[0] = s.driven[1];
    s.driven[1] = s.driven[2];
    s.driven[2] = s.driven[3];
    s.driven[3] = x * c.driveGain + c.bias;
    const float em3 = s.driven[0], em2 = s.driven[1], em1 = s.driven[2], e0 = s.driven[3];

    // The order matters: each call starts its step where the one before ended. The second input is
    // interpolated halfway between em2 and em1, and its weights sum to 1, so a constant input
    // stays unchanged.
    const float y1 = shaped (slot, s, em2);
    const float y2 = shaped (slot, s, 0.5616f * (em2 + em1) - 0.0616f * (em3 + e0));
    pushHistory (s, y1);
    pushHistory (s, y2);
    const auto& h = s.history;
    // Half-band filter back to the original rate: h[1] and h[5] have zero weight and the rest sum
    // to 1. Its centre h[3] was shaped from the input three samples back.
    const float w = -0.0308f * h[0] + 0.2808f * h[2] + 0.5f * h[3] + 0.2808f * h[4] - 0.0308f * h[6];

    // Removes the constant offset that bias or an uneven curve leaves.
    const float d = w - s.dcIn + 0.9995f * s.dcOut;
    s.dcIn = w;
    s.dcOut = d;

    // Splits the signal in two: low is the low-passed part and d − low the rest, each with its own
    // tilt gain.
    s.low += (d - s.low) * crossover;
    const float wet = ((d - s.low) * c.highGain + s.low * c.lowGain) * slot.outputGain;

    // Read before the shift, this is the input three samples back, in line with the filter's
    // centre, so that dry and wet mix without combing.
    const float dry = s.dry[2];
    s.dry[2] = s.dry[1];
    s.dry[1] = s.dry[0];
    s.dry[0] = x;
    return dry + (wet - dry) * c.mix;
}

namespace
{

template <int C>
void shaperRunPlain (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states,
                     float* const* samples, int count, float crossover) noexcept
{
    shaperRunBody<C, 4> (slot, c, states, samples, count, crossover);
}

const bool wideShaper = instructionSet () == InstructionSet::avx2; // at load time, before any audio thread runs
} // namespace

void shaperProcessRun (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& s, float* samples, int count,
                       float crossover) noexcept
{
    ShaperState* states[1] = {&s};
    float* channels[1] = {samples};
    if (wideShaper)
        avx2::shaperRun (slot, c, states, channels, count, crossover);
    else
        shaperRunPlain<1> (slot, c, states, channels, count, crossover);
}

void shaperProcessRunStereo (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& leftState,
                             ShaperState& rightState, float* left, float* right, int count, float crossover) noexcept
{
    // Each channel needs its own state; the coefficients in c serve both.
    ShaperState* states[2] = {&leftState, &rightState};
    float* channels[2] = {left, right};
    if (wideShaper)
        avx2::shaperRunStereo (slot, c, states, channels, count, crossover);
    else
        shaperRunPlain<2> (slot, c, states, channels, count, crossover);
}

} // namespace quirkstave
