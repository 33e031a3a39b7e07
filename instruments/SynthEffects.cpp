#include "instruments/SynthEffects.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

void FxSlot::resetToDefaults (int newType)
{
    type = newType;
    enabled = true;
    curve.clear ();
    preset = 0;
    if (newType == shaper)
    {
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
        const double s = 2.0 * (f (up) - f (un)) / (up - un);
        AutomationPoint p;
        p.t = x;
        p.v = f (u);
        if (i > 0)
        {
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
    const double fs = std::max (std::isfinite (sampleRate) ? sampleRate : 44100.0, 8000.0);
    return {(float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * 800.0 / fs)), (float) (1.0 - std::exp (-1.0 / (0.005 * fs)))};
}

namespace
{
constexpr float step = 2.0f / 2047.0f;

float dB (double db) { return db <= -100.0 ? 0.0f : (float) std::pow (10.0, db / 20.0); }

ShaperCoefficients coefficientsFromParams (float p0, float p1, float p2, float p3)
{
    ShaperCoefficients c;
    c.driveGain = (float) std::pow (10.0, 36.0 * p0 / 20.0);
    c.bias = p1 - 0.5f;
    const double e = 2.0 * (p2 - 0.5);
    c.lowGain = (float) std::pow (10.0, -9.0 * e / 20.0);
    c.highGain = (float) std::pow (10.0, 9.0 * e / 20.0);
    c.mix = std::clamp (p3, 0.0f, 1.0f);
    return c;
}

float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }
} // namespace

namespace
{
// The run loops call these per sample: kept inline there, shared with the members.
[[gnu::always_inline]] inline float curveOf (const FxSnapshot::Slot& s, float u) noexcept
{
    if (! (u > -1.0f))
        return s.valueAtMinus;
    if (u >= 1.0f)
        return s.valueAtPlus;
    const float a = (u + 1.0f) * 0.5f * 2047.0f;
    const int i = std::min ((int) a, 2046);
    const float t = a - (float) i;
    return s.table[(size_t) i] + (s.table[(size_t) i + 1] - s.table[(size_t) i]) * t;
}

[[gnu::always_inline]] inline float antiderivativeOf (const FxSnapshot::Slot& s, float u) noexcept
{
    if (! (u > -1.0f))
        return (u + 1.0f) * s.valueAtMinus;
    if (u >= 1.0f)
        return (u - 1.0f) * s.valueAtPlus + s.total;
    const float a = (u + 1.0f) * 0.5f * 2047.0f;
    const int i = std::min ((int) a, 2046);
    const float t = a - (float) i;
    return s.integral[(size_t) i] + (s.table[(size_t) i] + (s.table[(size_t) i + 1] - s.table[(size_t) i]) * t * 0.5f) * t * step;
}
} // namespace

float FxSnapshot::Slot::curveAt (float u) const noexcept { return curveOf (*this, u); }

float FxSnapshot::Slot::antiderivative (float u) const noexcept { return antiderivativeOf (*this, u); }

void FxSnapshot::build (FxSnapshot& into, const std::array<std::vector<FxSlot>, 2>& chains)
{
    for (auto& s : into.slots)
    {
        s.marker = inactive;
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
                if (into.firstReverbSlot < 0)
                    into.firstReverbSlot = i;
            }
            else if (source.type == FxSlot::shaper && source.curve.size () >= 2)
            {
                slot.marker = shaperMarker;
                const auto& p = source.params;
                slot.coefficients = coefficientsFromParams (p[0], p[1], p[2], p[3]);
                slot.outputGain = dB (30.0 * p[4] - 24.0);
                for (int j = 0; j < tableSize; ++j)
                    slot.table[(size_t) j] = (float) std::clamp (evaluateCurve (source.curve, j / 2047.0), -1.0, 1.0);
                slot.integral[0] = 0.0f;
                double running = 0.0;
                for (int j = 1; j < tableSize; ++j)
                {
                    running += (slot.table[(size_t) j - 1] + (double) slot.table[(size_t) j]) * 0.5 * (2.0 / 2047.0);
                    slot.integral[(size_t) j] = (float) running;
                }
                slot.valueAtMinus = slot.table[0];
                slot.valueAtPlus = slot.table[tableSize - 1];
                slot.total = slot.integral[tableSize - 1];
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
    for (int i = 6; i > 0; --i)
        s.history[(size_t) i] = s.history[(size_t) i - 1];
    s.history[0] = v;
}
} // namespace

float shaperProcess (const FxSnapshot::Slot& slot, const ShaperCoefficients& c, ShaperState& s, float x, float crossover) noexcept
{
    // driven[3] is the newest input, driven[0] the one three samples back.
    s.driven[0] = s.driven[1];
    s.driven[1] = s.driven[2];
    s.driven[2] = s.driven[3];
    s.driven[3] = x * c.driveGain + c.bias;
    const float em3 = s.driven[0], em2 = s.driven[1], em1 = s.driven[2], e0 = s.driven[3];

    const float y1 = shaped (slot, s, em2);
    const float y2 = shaped (slot, s, 0.5616f * (em2 + em1) - 0.0616f * (em3 + e0));
    pushHistory (s, y1);
    pushHistory (s, y2);
    const auto& h = s.history;
    const float w = -0.0308f * h[0] + 0.2808f * h[2] + 0.5f * h[3] + 0.2808f * h[4] - 0.0308f * h[6];

    const float d = w - s.dcIn + 0.9995f * s.dcOut;
    s.dcIn = w;
    s.dcOut = d;

    s.low += (d - s.low) * crossover;
    const float wet = ((d - s.low) * c.highGain + s.low * c.lowGain) * slot.outputGain;

    const float dry = s.dry[2];
    s.dry[2] = s.dry[1];
    s.dry[1] = s.dry[0];
    s.dry[0] = x;
    return dry + (wet - dry) * c.mix;
}

namespace
{
/** antiderivativeOf without branches, so that a loop of them becomes vector code; the same
    value for every input (NaN included, and never an index outside the table). */
[[gnu::always_inline]] inline float antiderivativeLane (const FxSnapshot::Slot& s, float u) noexcept
{
    const float clamped = u > -1.0f ? (u < 1.0f ? u : 1.0f) : -1.0f;
    const float a = (clamped + 1.0f) * 0.5f * 2047.0f;
    const int i = std::min ((int) a, 2046);
    const float t = a - (float) i;
    const float inside = s.integral[(size_t) i] + (s.table[(size_t) i] + (s.table[(size_t) i + 1] - s.table[(size_t) i]) * t * 0.5f) * t * step;
    const float below = (u + 1.0f) * s.valueAtMinus;
    const float above = (u - 1.0f) * s.valueAtPlus + s.total;
    return ! (u > -1.0f) ? below : (u >= 1.0f ? above : inside);
}

constexpr int most = ShaperRun::maxLength;

/** Everything of a run up to the half-band filter's output, into filtered (count of 1..128). */
[[gnu::always_inline]] inline void shaperFront (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& s, const float* samples, int count,
                                                float* filtered) noexcept
{
    // Driven inputs with the three before the run in front: sample j reads driven[j .. j + 3].
    alignas (32) float driven[most + 3];
    driven[0] = s.driven[1];
    driven[1] = s.driven[2];
    driven[2] = s.driven[3];
    for (int j = 0; j < count; ++j)
        driven[j + 3] = samples[j] * c.driveGain[j] + c.bias[j];

    // The 2× stream: each sample's own input two back, then the interpolated point after it.
    alignas (32) float inputs[2 * most];
    for (int j = 0; j < count; ++j)
    {
        const float em3 = driven[j], em2 = driven[j + 1], em1 = driven[j + 2], e0 = driven[j + 3];
        inputs[2 * j] = em2;
        inputs[2 * j + 1] = 0.5616f * (em2 + em1) - 0.0616f * (em3 + e0);
    }

    // Shaped values behind six of history, so that the half-band filter reads one array.
    alignas (32) float shapedValues[6 + 2 * most];
    for (int m = 0; m < 6; ++m)
        shapedValues[5 - m] = s.history[(size_t) m];
    // Each input's antiderivative, with the last one before the run in front: no value depends on
    // another, so the table reads overlap.
    alignas (32) float points[2 * most + 1], integrals[2 * most + 1];
    points[0] = s.previousInput;
    integrals[0] = s.previousIntegral;
    for (int i = 0; i < 2 * count; ++i)
    {
        points[i + 1] = inputs[i];
        integrals[i + 1] = antiderivativeLane (slot, inputs[i]);
    }
    // The divided differences in one loop; the rare steps too short to divide by are read from the
    // curve at their midpoint afterwards.
    float* out = shapedValues + 6;
    int anyShort = 0;
    for (int i = 0; i < 2 * count; ++i)
    {
        const float du = points[i + 1] - points[i];
        const bool divides = std::abs (du) > 0.001f;
        anyShort |= (int) ! divides;
        out[i] = (integrals[i + 1] - integrals[i]) / (divides ? du : 1.0f);
    }
    if (anyShort != 0)
        for (int i = 0; i < 2 * count; ++i)
            if (! (std::abs (points[i + 1] - points[i]) > 0.001f))
                out[i] = curveOf (slot, (points[i + 1] + points[i]) * 0.5f);
    if (s.first)
    {
        out[0] = curveOf (slot, inputs[0]);
        s.first = false;
    }
    s.previousInput = points[2 * count];
    s.previousIntegral = integrals[2 * count];

    for (int j = 0; j < count; ++j)
    {
        const float* h = shapedValues + 6 + 2 * j + 1; // h[0] the newest, h[-m] m back
        filtered[j] = -0.0308f * h[0] + 0.2808f * h[-2] + 0.5f * h[-3] + 0.2808f * h[-4] - 0.0308f * h[-6];
    }
    for (int m = 0; m < 7; ++m)
        s.history[(size_t) m] = shapedValues[6 + 2 * count - 1 - m];
    s.driven = {driven[count - 1], driven[count], driven[count + 1], driven[count + 2]};
}

/** The recursive tail of C channels side by side, whose chains then overlap: DC blocker, tilt,
    and the mix with the input delayed by three samples. */
template <int C>
[[gnu::always_inline]] inline void shaperTail (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states, float* const* samples,
                                               const float (*filtered)[most], int count, float crossover) noexcept
{
    alignas (32) float dry[C][most + 3];
    float dcIn[C], dcOut[C], low[C];
    for (int ch = 0; ch < C; ++ch)
    {
        const auto& s = *states[ch];
        dry[ch][0] = s.dry[2];
        dry[ch][1] = s.dry[1];
        dry[ch][2] = s.dry[0];
        std::copy (samples[ch], samples[ch] + count, dry[ch] + 3);
        dcIn[ch] = s.dcIn;
        dcOut[ch] = s.dcOut;
        low[ch] = s.low;
    }
    for (int j = 0; j < count; ++j)
        for (int ch = 0; ch < C; ++ch)
        {
            const float w = filtered[ch][j];
            const float d = w - dcIn[ch] + 0.9995f * dcOut[ch];
            dcIn[ch] = w;
            dcOut[ch] = d;
            low[ch] += (d - low[ch]) * crossover;
            const float wet = ((d - low[ch]) * c.highGain[j] + low[ch] * c.lowGain[j]) * slot.outputGain;
            samples[ch][j] = dry[ch][j] + (wet - dry[ch][j]) * c.mix[j];
        }
    for (int ch = 0; ch < C; ++ch)
    {
        auto& s = *states[ch];
        s.dcIn = dcIn[ch];
        s.dcOut = dcOut[ch];
        s.low = low[ch];
        s.dry = {dry[ch][count + 2], dry[ch][count + 1], dry[ch][count]};
    }
}

template <int C>
[[gnu::always_inline]] inline void shaperRunBody (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states, float* const* samples,
                                                  int count, float crossover) noexcept
{
    count = std::clamp (count, 0, most);
    if (count == 0)
        return;
    alignas (32) float filtered[C][most];
    for (int ch = 0; ch < C; ++ch)
        shaperFront (slot, c, *states[ch], samples[ch], count, filtered[ch]);
    shaperTail<C> (slot, c, states, samples, filtered, count, crossover);
}

// Built twice and chosen once: the table reads become gathers where the processor has them.
// No FMA, so that both builds round exactly as shaperProcess does.
#if defined(__GNUC__) && defined(__x86_64__)
#define QUIRKSTAVE_WIDE [[gnu::target ("avx2")]]
bool detectWide () noexcept
{
    __builtin_cpu_init ();
    return __builtin_cpu_supports ("avx2");
}
#else
#define QUIRKSTAVE_WIDE
bool detectWide () noexcept { return false; }
#endif

template <int C>
QUIRKSTAVE_WIDE void shaperRunWide (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states, float* const* samples, int count,
                                    float crossover) noexcept
{
    shaperRunBody<C> (slot, c, states, samples, count, crossover);
}
#undef QUIRKSTAVE_WIDE

template <int C>
void shaperRunPlain (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states, float* const* samples, int count,
                     float crossover) noexcept
{
    shaperRunBody<C> (slot, c, states, samples, count, crossover);
}

const bool wideShaper = detectWide (); // at load time, before any audio thread runs
} // namespace

void shaperProcessRun (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& s, float* samples, int count, float crossover) noexcept
{
    ShaperState* states[1] = {&s};
    float* channels[1] = {samples};
    if (wideShaper)
        shaperRunWide<1> (slot, c, states, channels, count, crossover);
    else
        shaperRunPlain<1> (slot, c, states, channels, count, crossover);
}

void shaperProcessRunStereo (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& leftState, ShaperState& rightState, float* left,
                             float* right, int count, float crossover) noexcept
{
    ShaperState* states[2] = {&leftState, &rightState};
    float* channels[2] = {left, right};
    if (wideShaper)
        shaperRunWide<2> (slot, c, states, channels, count, crossover);
    else
        shaperRunPlain<2> (slot, c, states, channels, count, crossover);
}

} // namespace quirkstave
