/*
 * Renders one span of a synth voice and adds it into the caller's stereo buffers. The render
 * method first turns settings, envelopes' last values and route sums into per-span values, then
 * works in chunks of at most 128 samples: envelopes, sources onto a filter bus and a dry bus,
 * filter, gain, voice effects, output and send. Without cross modes each oscillator runs a whole
 * chunk alone; with them the two advance together sample by sample through lastOutput. Phases,
 * envelope stages and filter memories live in the voice and carry over between chunks and spans.
 */
#include "instruments/SynthVoice.h"

#include "instruments/FoldLanes.h"
#include "instruments/SynthKernels.h"
#include "instruments/SynthVoiceMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using synthvoice::frac;
using synthvoice::pi;
using synthvoice::relaxed;
using synthvoice::twoPi;

namespace
{
// Back into [0, 1) after a step: a voice detuned more than an octave down runs backwards.
inline double wrapPhase (double phase) noexcept
{
    // A small step backwards from 0.05 by 0.15 gives -0.1, which frac turns into 0.9. Testing both
    // ends first leaves the conversion in frac to the samples that really wrap.
    return phase >= 1.0 || phase < 0.0 ? frac (phase) : phase;
}

/** Σ s·g over the 16 lanes, in four partial sums the compiler keeps in one vector. */
inline float laneSum (const float* __restrict s, const float* __restrict g) noexcept
{
    // All 16 lanes are summed whatever the unison count, so the caller must leave unused lanes at
    // zero. The loop takes four at a time and relies on maxUnison being a multiple of four.
    float acc[4] = {};
    for (int k = 0; k < VoiceOscillator::maxUnison; k += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += s[k + j] * g[k + j];
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// The constant is the natural logarithm of 1000, so a distance multiplied by this factor once per
// sample shrinks to a thousandth after the given time. At 48000 Hz and 0.003 s that is 144 samples
// and a factor of about 0.953. A time of zero counts as one sample and gives 0.001, not a division
// by zero.
double timeToFactor (double fs, double seconds) noexcept
{
    return std::exp (-6.907755 / std::max (1.0, fs * seconds));
}

// The comparison is exact on purpose: render uses it to see that a smoothing step changed nothing
// at all, and a tolerance would freeze the coefficients short of their target.
bool sameCoefficients (const ShaperCoefficients& a, const ShaperCoefficients& b) noexcept
{
    return a.driveGain == b.driveGain && a.bias == b.bias && a.lowGain == b.lowGain && a.highGain == b.highGain
           && a.mix == b.mix;
}

// NaN and infinity become 0 as well as negative values, so an envelope time read from the settings
// can't poison the level it drives.
double nonNegative (double v) noexcept
{
    return std::isfinite (v) && v > 0.0 ? v : 0.0;
}

/** A phase or step in cycles as a fraction of 2^32, whole cycles dropped. */
std::uint32_t toFixedPhase (double cycles) noexcept
{
    // The bound keeps the integer conversion inside frac in range. A negative step comes out as
    // its complement: -0.25 becomes 0.75, or 3221225472, and adding that in wrapping 32-bit
    // arithmetic steps back a quarter cycle.
    const double f = frac (std::isfinite (cycles) && std::abs (cycles) < 1.0e9 ? cycles : 0.0);
    // The value passes through 64 bits because frac can round a tiny negative input up to exactly
    // 1.0. That gives 2^32, which truncates to phase 0 here but wouldn't fit a direct conversion
    // to 32 bits.
    return (std::uint32_t) (std::uint64_t) (f * 4294967296.0);
}

} // namespace

// The stored time starts at -1, which no caller's non-negative time can equal, so the first call
// computes the value. Each cached entry must keep serving the same envelope time; sharing one
// between two times would recompute the exponential on every call.
double SynthVoice::DecayCoefficient::of (double fs, double seconds) noexcept
{
    if (seconds != time || fs != rate)
    {
        time = seconds;
        rate = fs;
        value = timeToFactor (fs, seconds);
    }
    return value;
}

// Turns the span's pitch P, a note number with fractions, and the route sums into increments,
// table levels, ramps and gains. It must follow evaluateRoutes and the unison layout, whose sums
// and ratios it reads, and precede every source. Two passes are needed because the second reads
// the other oscillator's increment, which the first has to have set for both.
void SynthVoice::setUpOscillators (double P, double fs) noexcept
{
    const double a4 = settings->tuning.load (relaxed);
    static constexpr int pitchTarget[2] = {modtarget::pitchA, modtarget::pitchB};
    static constexpr int positionTarget[2] = {modtarget::positionA, modtarget::positionB};
    static constexpr int levelTarget[2] = {modtarget::levelA, modtarget::levelB};
    static constexpr int panTarget[2] = {modtarget::panA, modtarget::panB};
    static constexpr int shapeTarget[2] = {modtarget::shapeA, modtarget::shapeB};
    static constexpr int crossTarget[2] = {modtarget::crossA, modtarget::crossB};

    for (int w = 0; w < 2; ++w)
    {
        auto& o = osc[(size_t) w];
        // The other methods test sounding before they touch the table, so this is the one place
        // where a missing table silences an oscillator.
        o.sounding = o.enabled && o.table != nullptr;
        if (! o.sounding)
            continue;
        const int n = std::clamp (o.unisonCount, 1, 16);
        // The sum is in semitones, with fine in hundredths, and 69 lands on the tuning frequency.
        // With a tuning of 440, a value of 57 gives 2^-1 · 440 = 220 Hz. The clamp bounds the
        // frequency however far the routes push the pitch.
        const double v = std::clamp (P + 12.0 * o.octave + o.semitone + o.fine / 100.0 + sums[(size_t) pitchTarget[w]],
                                     -24.0, 150.0);
        o.f0 = std::pow (2.0, (v - 69.0) / 12.0) * a4;
        o.maxIncrement = 0.0;
        for (int k = 0; k < n; ++k)
        {
            o.increment[(size_t) k] = o.f0 * o.unison[(size_t) k].ratio / fs;
            o.mipLevel[(size_t) k] = chooseMipLevel (o.increment[(size_t) k]);
            o.maxIncrement = std::max (o.maxIncrement, o.increment[(size_t) k]);
        }
        // This is a one-pole coefficient with its corner at the note's own frequency. It applies
        // only to stacks of two or more voices, matching the tests in renderOscillator and
        // mixStack.
        o.highPassCoefficient = n >= 2 ? 1.0 - std::exp (-twoPi * o.f0 / fs) : 0.0;

        const double position = std::clamp (o.wtPosition + sums[(size_t) positionTarget[w]], 0.0, 1.0);
        const double shape = std::clamp (o.shapeAmount + sums[(size_t) shapeTarget[w]], 0.0, 1.0);
        const double cross = std::clamp (o.crossAmount + sums[(size_t) crossTarget[w]], 0.0, 1.0);
        // The span ramps from where the last one ended to the new target, so a modulated value
        // doesn't jump at span borders. Targets are clamped to 0..1, which leaves a negative
        // previous value free to mean that there is no history: the start is then the target and
        // the step is zero.
        o.positionStart = o.previousPosition < 0.0 ? position : o.previousPosition;
        o.shapeStart = o.previousShape < 0.0 ? shape : o.previousShape;
        o.crossStart = o.previousCross < 0.0 ? cross : o.previousCross;
        o.positionStep = position - o.positionStart;
        o.shapeStep = shape - o.shapeStart;
        o.crossStep = cross - o.crossStart;
        o.previousPosition = position;
        o.previousShape = shape;
        o.previousCross = cross;

        const double L = std::clamp (o.level + sums[(size_t) levelTarget[w]], 0.0, 1.0);
        const double p = std::clamp (o.pan + sums[(size_t) panTarget[w]], -1.0, 1.0);
        // The pan works as a balance: the centre leaves both sides at full level and moving away
        // only lowers the far side. At p = 0.5 the left gain is half the level and the right gain
        // all of it.
        o.outLeft = (float) (L * std::min (1.0 - p, 1.0));
        o.outRight = (float) (L * std::min (1.0 + p, 1.0));

        // This is how many times faster than its own pitch the quickest voice may read the table
        // while staying at 0.2 cycles per sample. An increment of 0.01 allows 20. It is at least
        // 1, and the inner floor covers a largest increment of zero.
        o.bandwidthH = std::max (0.2 / std::max (o.maxIncrement, 1e-9), 1.0);
        // The width, as a fraction of a cycle, of the fade that shape mode 1 applies at each cycle
        // edge. It covers at least three samples of the fastest voice: an increment of 0.01 gives
        // 0.03.
        o.window = std::max (3.0 * o.maxIncrement, 0.02);
    }

    const bool subNeeded = settings->subEnabled.load (relaxed) || osc[0].crossMode == 4 || osc[1].crossMode == 4;
    if (subNeeded)
    {
        subIncrement = std::pow (2.0, (12.0 * settings->subOctave.load (relaxed) + P - 69.0) / 12.0) * a4 / fs;
        subLevelIndex = chooseMipLevel (subIncrement);
    }

    for (int w = 0; w < 2; ++w)
    {
        auto& o = osc[(size_t) w];
        if (! o.sounding)
            continue;
        const int n = std::clamp (o.unisonCount, 1, 16);
        // The shape ramps in a straight line, so its larger end bounds it over the span. The table
        // level is chosen once from that end and has to hold for every sample.
        const double a = std::max (o.shapeStart, o.shapeStart + o.shapeStep);
        double e = 1.0;
        // The factor e is the steepest speed at which readShaped walks the table in each mode,
        // relative to the plain phase. In mode 2 the slope peaks at 1 + 0.9a, and in mode 3 the
        // first segment has slope 0.5 divided by the knee. If a formula changes in readShaped, its
        // case here must change with it.
        switch (o.shapeMode)
        {
            case 1:
                e = std::min (15.0 * a + 1.0, o.bandwidthH);
                break;
            case 2:
                e = 0.9 * a + 1.0;
                break;
            case 3:
                e = std::min (0.5 / (0.5 - 0.45 * a), o.bandwidthH);
                break;
            case 4:
                e = a > 0.0 ? 2.0 : 1.0;
                break;
            case 5:
                e = 0.5;
                break;
            default:
                break;
        }
        double r = 0.0;
        o.crossLimit = 0.0;
        // In these two modes another signal shifts the read phase, which speeds up the read
        // further. Mode 4 takes its modulator speed from the sub, mode 1 from the other
        // oscillator's first voice; a silent modulator leaves it at zero.
        if (o.crossMode == 1 || o.crossMode == 4)
        {
            const auto& other = osc[(size_t) (1 - w)];
            double im = 0.0;
            if (o.crossMode == 4)
                im = subNeeded && basic[0] != nullptr ? subIncrement : 0.0;
            else if (other.sounding)
                im = other.increment[0];
            // A sine modulator of increment im and depth d adds up to 2π·im·d to the read speed.
            // The limit keeps that, the fastest voice and im together within 0.2: with both
            // increments at 0.05 it is 0.1 / 0.314, about 0.32. When the two already exceed 0.2
            // the depth falls to zero.
            o.crossLimit = im > 0.0 ? std::max ((0.2 - o.maxIncrement - im) / (twoPi * im), 0.0) : 1e9;
            r = std::min (o.crossLimit, 1.5 * std::max (o.crossStart, o.crossStart + o.crossStep)) * twoPi * im;
        }
        // Levels are chosen again only if shaping or modulation changes the read speed; otherwise
        // those of the first pass stand.
        if (e != 1.0 || r > 0.0)
            for (int k = 0; k < n; ++k)
                o.mipLevel[(size_t) k] = chooseMipLevel (e * o.increment[(size_t) k] + r);
    }
}

float SynthVoice::readShaped (VoiceOscillator& o, double x, int level, double position, double a) noexcept
{
    const Wavetable& t = *o.table;
    const double f = std::min (5.0 * a, 1.0);
    switch (o.shapeMode)
    {
        case 1:
        {
            // The table is read m times per cycle, so the read jumps when m isn't whole. The
            // cosine fade pulls the sample down near both cycle edges to hide that jump: at the
            // edge itself the factor is 0 once a reaches 0.125, and at the window's width it is 1.
            const double m = std::min (o.bandwidthH, 15.0 * a + 1.0);
            float s = t.readAt (frac (x * m), level, position);
            const double d = std::min (x, 1.0 - x);
            if (d < o.window)
                s *= (float) (1.0 - (0.5 + 0.5 * std::cos (pi * d / o.window)) * std::min (8.0 * a, 1.0));
            return s;
        }
        case 2:
            // The read speed varies between 1 - 0.9a and 1 + 0.9a. The factor 0.9 keeps it
            // positive, so the read doesn't turn backwards even at full amount.
            return t.readAt (frac (x - std::sin (twoPi * x) * 0.9 * a / twoPi), level, position);
        case 3:
        {
            // The first half of the table is squeezed into the part of the cycle before the knee
            // and the second half stretched over the rest. At a = 1 the knee is at 0.05, which
            // reads the first half ten times as fast; the other bound holds that speed to
            // bandwidthH.
            const double knee = std::max (0.5 / o.bandwidthH, 0.5 - 0.45 * a);
            const double read = x < knee ? 0.5 * x / knee : 0.5 + 0.5 * (x - knee) / (1.0 - knee);
            return t.readAt (frac (read), level, position);
        }
        case 4:
        {
            const float s1 = t.readAt (x, level, position);
            // The second read runs forwards at double speed up to mid-cycle and then back again,
            // so x = 0.25 and x = 0.75 both read the table at 0.5. The amount crossfades from the
            // plain read to this mirrored one.
            const float s2 = t.readAt (x < 0.5 ? frac (2.0 * x) : frac (2.0 - 2.0 * x), level, position);
            return s1 + (s2 - s1) * (float) a;
        }
        case 6:
        {
            const float s = t.readAt (x, level, position);
            // The number of steps per unit falls from 64 at a = 0 to 1 at a = 1, and is 16.75 at a
            // = 0.5. The factor f fades the rounding in over the first fifth of the range, so the
            // mode starts from the plain sound.
            const double q = (1.0 - a) * (1.0 - a) * 63.0 + 1.0;
            return (float) (s + (std::round (s * q) / q - s) * f);
        }
        default:
            return t.readAt (x, level, position);
    }
}

// Finds, for each lane, the two table frames around its position and the blend between them, in
// the form the fold kernels take. It reads the mip levels and the position step, so
// setUpOscillators must have run, and it reads spanFrames, which render sets before calling it.
void SynthVoice::prepareFoldFrames (const VoiceOscillator& o, double position, FoldFrames& into) noexcept
{
    constexpr int lanes = VoiceOscillator::maxUnison;
    const int n = std::clamp (o.unisonCount, 1, lanes);
    // The kernels work on groups of eight lanes, so lanes beyond the unison count but inside the
    // group need valid pointers too.
    const int width = n <= 8 ? 8 : lanes;
    const Wavetable& t = *o.table;
    const int frames = t.numFrames ();
    const bool multiFrame = frames > 1 && o.wtSpread > 0.0;

    // Without a spread every voice reads the same frames; where the position holds still over the
    // span, the pair comes blended from the engine's cache.
    const double reach = (double) (frames - 1);
    into.blending = false;
    if (! multiFrame)
    {
        const double u = (position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position)) * reach;
        // With 5 frames and position 0.6, u is 2.4: frame 2 blended by 0.4 towards frame 3. At
        // position 1 the low frame is the last one and the blend is 0, and the bound on high keeps
        // the index inside the table.
        const int low = (int) u;
        const float g = (float) (u - low);
        const int high = low + 1 < frames ? low + 1 : frames - 1;
        bool blending = g > 0.0f;
        bool cached = blending && o.positionStep == 0.0 && spanFrames != nullptr;
        const float* blended = nullptr;
        int blendedLevel = -1;
        // Neighbouring voices on the same level share one lookup, and padding lanes borrow lane
        // 0's level so they ask for no extra one. A lookup that returns null ends the loop; the
        // fallback below then refills every lane from the table.
        for (int k = 0; k < width && cached; ++k)
        {
            const int m = std::clamp (o.mipLevel[(size_t) (k < n ? k : 0)], 0, Wavetable::numLevels - 1);
            if (m != blendedLevel)
            {
                blended = spanFrames->find (t, low, g, m);
                blendedLevel = m;
            }
            cached = blended != nullptr;
            into.first[k] = into.second[k] = blended;
            into.blend[k] = 0.0f;
        }
        // Cached frames already contain the blend, so the kernel can treat them as a single frame
        // and skip the second read.
        if (cached)
            blending = false;
        else
            for (int k = 0; k < width; ++k)
            {
                const int m = std::clamp (o.mipLevel[(size_t) k], 0, Wavetable::numLevels - 1);
                into.first[k] = t.level (low, m);
                into.second[k] = blending ? t.level (high, m) : into.first[k];
                into.blend[k] = blending ? g : 0.0f;
            }
        into.blending = blending;
    }
    else
        for (int k = 0; k < width; ++k)
        {
            // The spread gives each voice a position of its own around the oscillator's, half the
            // spread to either side when the voice's offset runs from -1 to 1. One voice that
            // needs blending puts the whole stack on the blending kernel; the others then carry a
            // blend of 0.
            const double pos = position + o.wtSpread * 0.5 * o.unison[(size_t) k].spread;
            const double u = (pos < 0.0 ? 0.0 : (pos > 1.0 ? 1.0 : pos)) * reach;
            const int low = (int) u;
            const float g = (float) (u - low);
            const int m = std::clamp (o.mipLevel[(size_t) k], 0, Wavetable::numLevels - 1);
            into.first[k] = t.level (low, m);
            into.second[k] = g > 0.0f ? t.level (low + 1 < frames ? low + 1 : frames - 1, m) : into.first[k];
            into.blend[k] = g > 0.0f ? g : 0.0f;
            into.blending = into.blending || g > 0.0f;
        }
    // Unison voices mostly share their level: their reads then need no address of their own.
    for (int group = 0; group < lanes; group += 8)
    {
        // The test compares pointers, so it holds only if the group's lanes read the same frame at
        // the same level, and the same second frame when blending. Groups past the width are
        // marked false, which kernelFor doesn't look at for small stacks.
        bool same = group < width;
        for (int k = group + 1; k < group + 8 && same; ++k)
            same = into.first[k] == into.first[group] && (! into.blending || into.second[k] == into.second[group]);
        into.oneLevel[(size_t) (group >> 3)] = same;
    }
}

namespace
{
using namespace foldlanes;

// Gives foldStackBody the shape foldKernelTable expects: one static function for each combination
// of lane groups, shared level and blending. The choices are template arguments, so the inner loop
// has no branches for them.
template <int Groups, bool OneLevel, bool Blending>
struct PlainFold
{
    static void run (VoiceOscillator& o, std::uint32_t shift, const FoldFrames& frames, float g, float f, float scale,
                     FoldSums& summed) noexcept
    {
        foldStackBody<Groups, OneLevel, Blending> (o, shift, frames, g, f, scale, summed);
    }
};

constexpr std::array<FoldKernel, 8> plainKernels = foldKernelTable<PlainFold> ();
const std::array<FoldKernel, 8> wideKernels = avx2::foldKernels ();

// The index packs three choices: 4 for a second group of lanes, 2 for a shared level, 1 for
// blending. Twelve voices on one level with blending give 4 + 2 + 1 = 7. Both tables must keep
// this order, since the same index serves either.
FoldKernel kernelFor (const VoiceOscillator& o, const FoldFrames& frames, bool wide) noexcept
{
    const int groups = o.unisonCount <= 8 ? 1 : 2;
    const bool oneLevel = frames.oneLevel[0] && (groups == 1 || frames.oneLevel[1]);
    const int index = (groups - 1) * 4 + (oneLevel ? 2 : 0) + (frames.blending ? 1 : 0);
    return (wide ? wideKernels : plainKernels)[(size_t) index];
}

/** A phase offset in cycles as the fixed-point shift of the stack's reads. */
inline std::uint32_t phaseShift (double pm) noexcept
{
    // The clamp is written so that NaN fails the first comparison and lands on a bound, which is a
    // whole number of cycles and so a shift of 0. The bounds also keep the product within 64 bits.
    // An offset of -0.25 wraps to 3221225472, three quarters forward.
    const double offset = pm > -1.0e6 ? (pm < 1.0e6 ? pm : 1.0e6) : -1.0e6;
    return (std::uint32_t) (std::int64_t) (offset * 4294967296.0);
}

} // namespace

void SynthVoice::foldStack (VoiceOscillator& o, double pm, const FoldFrames& frames, double a, float scale,
                            FoldSums& summed) noexcept
{
    // The chunked loop in renderFoldPairChunk calls the kernel directly with the same derived
    // arguments, so a change to how the gain, mix or shift is obtained must be made in both
    // places.
    kernelFor (o, frames, wideVectors) (o, phaseShift (pm), frames, foldGain (a), foldMix (a), scale, summed);
}

// Renders one sample of a stack that isn't a fold stack while a cross mode is on. Here y is the
// modulator's sample and x the cross amount. The tail from the DC blocker to the bus does per
// sample what mixStack does over a chunk, on the same stored states, so the two have to stay in
// step.
void SynthVoice::renderOscillator (VoiceOscillator& o, float y, float& filterBusLeft, float& filterBusRight,
                                   float& dryBusLeft, float& dryBusRight, int routeBit, double a, double x) noexcept
{
    const int n = std::clamp (o.unisonCount, 1, VoiceOscillator::maxUnison);
    const bool multiFrame = o.table->numFrames () > 1 && o.wtSpread > 0.0;
    const double position = o.positionStart; // the ramped value is written into positionStart per sample
    const bool shaped = (a > 0.0 && o.shapeMode != 0) || o.shapeMode == 5;
    // The modulator's sample moves the read position by up to 1.5 cycles at full amount, held to
    // the limit for which setUpOscillators chose the table level. The stored phase isn't touched,
    // so turning the modulation off leaves the pitch and phase as they were.
    const double pm = (o.crossMode == 1 || o.crossMode == 4) && x > 0.0 ? std::min (o.crossLimit, 1.5 * x) * y : 0.0;
    alignas (32) float s[VoiceOscillator::maxUnison] = {};
    for (int k = 0; k < n; ++k)
    {
        double phase = o.lanePhase[(size_t) k] + o.increment[(size_t) k];
        phase = wrapPhase (phase);
        o.lanePhase[(size_t) k] = phase;
        const double pos = multiFrame ? position + o.wtSpread * 0.5 * o.unison[(size_t) k].spread : position;
        const double readPhase = pm != 0.0 ? frac (phase + pm) : phase;
        s[k] = shaped ? readShaped (o, readPhase, o.mipLevel[(size_t) k], pos, a)
                      : o.table->readAt (readPhase, o.mipLevel[(size_t) k], pos);
    }
    // The other oscillator hears the centre voice before the amplitude scaling, unison gains and
    // pan, so its modulation doesn't depend on where this one sits in the stereo field.
    o.lastOutput = s[o.centreLane];
    if (x > 0.0 && (o.crossMode == 2 || o.crossMode == 3))
    {
        // Mode 2 is amplitude modulation with make-up gain: at x = 1 a modulator of 1 gives about
        // 1.43, 0 gives 0.71 and -1 gives silence. Mode 3 fades towards plain multiplication: at x
        // = 1 the scale is y itself, and at x = 0.5 a modulator of -1 gives 0.
        const float scale =
            o.crossMode == 2 ? (float) ((1.0 - 0.5 * x * (1.0 - y)) / (1.0 - 0.3 * x)) : (float) (x * y + 1.0 - x);
        for (int k = 0; k < VoiceOscillator::maxUnison; ++k)
            s[k] *= scale;
    }
    float left = laneSum (s, o.gainLeft.data ());
    float right = laneSum (s, o.gainRight.data ());
    if (o.shapeMode != 0 || o.crossMode != 0)
    {
        // This DC blocker outputs the change of the input plus its own last output times r, so a
        // constant offset dies away. The corner is 8 Hz, since 16π is 2π · 8; at 48000 Hz r is
        // about 0.999.
        const float r = (float) (1.0 - 16.0 * pi / sampleRate);
        const float l2 = left - o.dcIn[0] + r * o.dcOut[0];
        const float r2 = right - o.dcIn[1] + r * o.dcOut[1];
        o.dcIn = {left, right};
        o.dcOut = {l2, r2};
        left = l2;
        right = r2;
    }
    if (n >= 2)
    {
        const float c = (float) o.highPassCoefficient;
        // The state follows the low part of the signal and the subtraction leaves the rest, which
        // makes a high-pass out of a one-pole low-pass.
        o.highPass[0] += (left - o.highPass[0]) * c;
        o.highPass[1] += (right - o.highPass[1]) * c;
        left -= o.highPass[0];
        right -= o.highPass[1];
    }
    left *= o.outLeft;
    right *= o.outRight;
    // Bits 0 and 1 of the route send the oscillators through the filter, bit 2 the sub and bit 3
    // the noise. A route of 5 filters the first oscillator and the sub and leaves the other two
    // dry.
    if ((spanRoute >> routeBit) & 1)
    {
        filterBusLeft += left;
        filterBusRight += right;
    }
    else
    {
        dryBusLeft += left;
        dryBusRight += right;
    }
}

void SynthVoice::renderFoldSample (VoiceOscillator& o, int routeBit, int j, float y, double a, double x,
                                   double ramp) noexcept
{
    // The depth and scale formulas are those of renderOscillator, so a cross mode acts alike on
    // fold stacks and other shapes.
    const double pm = (o.crossMode == 1 || o.crossMode == 4) && x > 0.0 ? std::min (o.crossLimit, 1.5 * x) * y : 0.0;
    float scale = 1.0f;
    if (x > 0.0 && (o.crossMode == 2 || o.crossMode == 3))
        scale = o.crossMode == 2 ? (float) ((1.0 - 0.5 * x * (1.0 - y)) / (1.0 - 0.3 * x)) : (float) (x * y + 1.0 - x);
    FoldSums summed;
    if (foldFramesFixed[(size_t) routeBit])
        foldStack (o, pm, spanFoldFrames[(size_t) routeBit], a, scale, summed);
    else
    {
        // The position is moving here, so the frames are found anew for each sample. The shared
        // cache isn't asked in that case, because prepareFoldFrames uses it only when the position
        // step is zero.
        FoldFrames frames;
        prepareFoldFrames (o, o.positionStart + o.positionStep * ramp, frames);
        foldStack (o, pm, frames, a, scale, summed);
    }
    o.lastOutput = summed.centre;
    foldLeft[(size_t) routeBit][(size_t) j] = summed.left;
    foldRight[(size_t) routeBit][(size_t) j] = summed.right;
}

// Callers must have checked what render tests in foldPair: each sounding oscillator is a fold
// stack with fixed frames and cross mode 0, 1 or 4. That is why the kernels get a scale of 1 and
// the frames prepared for the span.
void SynthVoice::renderFoldPairChunk (int spanIndex, int count, double invSpan) noexcept
{
    std::array<FoldKernel, 2> kernel{};
    std::array<bool, 2> fromSub{};
    for (int w = 0; w < 2; ++w)
    {
        auto& o = osc[(size_t) w];
        const auto k = (size_t) w;
        if (! o.sounding)
            continue;
        kernel[k] = kernelFor (o, spanFoldFrames[k], wideVectors);
        fromSub[k] = o.crossMode == 4;
        const bool modulated = o.crossMode == 1 || o.crossMode == 4;
        if (o.shapeStep == 0.0 && o.crossStep == 0.0)
        {
            // a + 0·ramp is a: one value for the chunk
            const double x = o.crossStart;
            std::fill (foldGains[k].begin (), foldGains[k].begin () + count, foldGain (o.shapeStart));
            std::fill (foldMixes[k].begin (), foldMixes[k].begin () + count, foldMix (o.shapeStart));
            std::fill (foldDepth[k].begin (), foldDepth[k].begin () + count,
                       modulated && x > 0.0 ? std::min (o.crossLimit, 1.5 * x) : 0.0);
        }
        else
            for (int j = 0; j < count; ++j)
            {
                // The ramp counts from one, so the first sample already moves and the last one
                // arrives at the target: a span of four gives 0.25, 0.5, 0.75 and 1. The next span
                // then starts from that target without repeating it.
                const double ramp = (spanIndex + j + 1) * invSpan;
                const double a = o.shapeStart + o.shapeStep * ramp;
                const double x = o.crossStart + o.crossStep * ramp;
                foldGains[k][(size_t) j] = foldGain (a);
                foldMixes[k][(size_t) j] = foldMix (a);
                foldDepth[k][(size_t) j] = modulated && x > 0.0 ? std::min (o.crossLimit, 1.5 * x) : 0.0;
            }
    }
    // Each hears the other's centre voice (or the sub) one sample behind; the centres in locals,
    // since the kernels' stores could alias the oscillators.
    std::array<float, 2> centre{osc[0].lastOutput, osc[1].lastOutput};
    // Samples must stay the outer loop, since each oscillator needs the other's output before it
    // can go on. The first one hears what the second gave at the previous sample; the second hears
    // the first's output at this sample.
    for (int j = 0; j < count; ++j)
        for (int w = 0; w < 2; ++w)
        {
            const auto k = (size_t) w;
            if (kernel[k] == nullptr)
                continue;
            const float y = fromSub[k] ? subHeard[(size_t) j] : centre[1 - k];
            const double depth = foldDepth[k][(size_t) j];
            FoldSums summed;
            kernel[k](osc[k], depth != 0.0 ? phaseShift (depth * y) : 0u, spanFoldFrames[k], foldGains[k][(size_t) j],
                      foldMixes[k][(size_t) j], 1.0f, summed);
            centre[k] = summed.centre;
            foldLeft[k][(size_t) j] = summed.left;
            foldRight[k][(size_t) j] = summed.right;
        }
    // Both centres are stored for the next chunk or span. A silent oscillator's value comes back
    // unchanged.
    osc[0].lastOutput = centre[0];
    osc[1].lastOutput = centre[1];
}

// It adds to the bus instead of writing it, so the caller must have cleared the buses for the
// chunk. It must run once per stack and chunk, in order, because the filter states continue from
// one call to the next.
void SynthVoice::mixStack (VoiceOscillator& o, const float* stereoLeft, const float* stereoRight, int count,
                           int routeBit) noexcept
{
    const int n = std::clamp (o.unisonCount, 1, VoiceOscillator::maxUnison);
    // The blocker runs for any shape or cross mode, even at an amount of zero, so its state keeps
    // following the signal while an amount is modulated up from nothing.
    const bool dcBlock = o.shapeMode != 0 || o.crossMode != 0;
    const float dcR = (float) (1.0 - 16.0 * pi / sampleRate);
    const float hp = (float) o.highPassCoefficient;
    const bool toFilter = ((spanRoute >> routeBit) & 1) != 0;
    float* outL = toFilter ? busLeft.data () : dryLeft.data ();
    float* outR = toFilter ? busRight.data () : dryRight.data ();
    // The states in locals: the bus writes could alias them, and each sample would wait on memory.
    float inL = o.dcIn[0], inR = o.dcIn[1], dcL = o.dcOut[0], dcRight = o.dcOut[1], hpL = o.highPass[0],
          hpR = o.highPass[1];
    const float gainL = o.outLeft, gainR = o.outRight;
    for (int j = 0; j < count; ++j)
    {
        float l = stereoLeft[j], r = stereoRight[j];
        if (dcBlock)
        {
            const float l2 = l - inL + dcR * dcL;
            const float r2 = r - inR + dcR * dcRight;
            inL = l;
            inR = r;
            dcL = l2;
            dcRight = r2;
            l = l2;
            r = r2;
        }
        if (n >= 2)
        {
            hpL += (l - hpL) * hp;
            hpR += (r - hpR) * hp;
            l -= hpL;
            r -= hpR;
        }
        outL[j] += l * gainL;
        outR[j] += r * gainR;
    }
    o.dcIn = {inL, inR};
    o.dcOut = {dcL, dcRight};
    o.highPass = {hpL, hpR};
}

// Serves the case where neither oscillator has a cross mode, so no sample depends on the other
// stack and each voice can run through the whole chunk before the next. The voices gather in the
// stack buffers, and mixStack then puts the sum on its bus.
void SynthVoice::renderOscillatorChunk (VoiceOscillator& o, int spanIndex, int count, double invSpan,
                                        int routeBit) noexcept
{
    const int n = std::clamp (o.unisonCount, 1, 16);
    const bool multiFrame = o.table->numFrames () > 1 && o.wtSpread > 0.0;
    for (int j = 0; j < count; ++j)
    {
        const double ramp = (spanIndex + j + 1) * invSpan;
        chunkPosition[(size_t) j] = o.positionStart + o.positionStep * ramp;
        chunkShape[(size_t) j] = o.shapeStart + o.shapeStep * ramp;
    }
    std::fill (stackLeft.begin (), stackLeft.begin () + count, 0.0f);
    std::fill (stackRight.begin (), stackRight.begin () + count, 0.0f);
    const Wavetable& table = *o.table;
    if (o.shapeMode == 5)
    {
        const bool fixed = foldFramesFixed[(size_t) routeBit];
        FoldFrames moving;
        for (int j = 0; j < count; ++j)
        {
            // Frames prepared for the span are reused when the position holds still; otherwise
            // they are rebuilt at each sample's own position.
            if (! fixed)
                prepareFoldFrames (o, chunkPosition[(size_t) j], moving);
            FoldSums summed;
            foldStack (o, 0.0, fixed ? spanFoldFrames[(size_t) routeBit] : moving, chunkShape[(size_t) j], 1.0f,
                       summed);
            stackLeft[(size_t) j] = summed.left;
            stackRight[(size_t) j] = summed.right;
            o.lastOutput = summed.centre;
        }
    }
    else
        for (int k = 0; k < n; ++k)
        {
            const auto& u = o.unison[(size_t) k];
            double phase = o.lanePhase[(size_t) k];
            const double inc = o.increment[(size_t) k];
            const int level = o.mipLevel[(size_t) k];
            const float gl = o.gainLeft[(size_t) k], gr = o.gainRight[(size_t) k];
            const double spread = multiFrame ? o.wtSpread * 0.5 * u.spread : 0.0;
            // The centre's last sample is what the other stack hears first once a cross mode is on.
            float last = o.lastOutput;
            // Each way of reading the table gets a loop of its own, so no sample decides between them.
            const auto accumulate = [&] (auto sampleAt)
            {
                for (int j = 0; j < count; ++j)
                {
                    phase += inc;
                    phase = wrapPhase (phase);
                    const float s = sampleAt (j, phase);
                    stackLeft[(size_t) j] += s * gl;
                    stackRight[(size_t) j] += s * gr;
                    last = s;
                }
            };
            // A still position isn't enough: the other shape modes bend the phase or amplitude and
            // need readShaped, so only the unshaped mode takes this short loop.
            if (o.shapeMode == 0 && o.positionStep == 0.0)
            {
                // The position holds over the chunk: the frames and their blend are found once, as
                // readAt finds them, and each sample only reads.
                const int m = std::clamp (level, 0, Wavetable::numLevels - 1);
                const int frames = table.numFrames ();
                const float* s0 = table.level (0, m);
                const float* s1 = s0;
                float g = 0.0f;
                if (frames > 1)
                {
                    // The first entry stands for the whole chunk because the position step is
                    // zero. The spread is added before clamping, so an outer voice stops at the
                    // first or last frame.
                    const double pos = chunkPosition[0] + spread;
                    const double at = (pos < 0.0 ? 0.0 : (pos > 1.0 ? 1.0 : pos)) * (frames - 1);
                    const int f0 = (int) at;
                    g = (float) (at - f0);
                    s0 = table.level (f0, m);
                    s1 = table.level (f0 + 1 < frames ? f0 + 1 : frames - 1, m);
                }
                if (g > 0.0f)
                    accumulate ([&] (int, double p) { return readCubicBlend (s0, s1, g, p); });
                else
                    accumulate ([&] (int, double p) { return readCubicLevel (s0, p); });
            }
            else if (o.shapeMode == 0)
                accumulate ([&] (int j, double p)
                            { return table.readAt (p, level, chunkPosition[(size_t) j] + spread); });
            else
                accumulate (
                    [&] (int j, double p)
                    {
                        const double a = chunkShape[(size_t) j];
                        const double pos = chunkPosition[(size_t) j] + spread;
                        // An amount of zero takes the plain read, so a shape mode with nothing
                        // dialled in costs no more than the table lookup and leaves the sample
                        // unchanged.
                        return a > 0.0 ? readShaped (o, p, level, pos, a) : table.readAt (p, level, pos);
                    });
            o.lanePhase[(size_t) k] = phase;
            if (k == o.centreLane)
                o.lastOutput = last;
        }

    mixStack (o, stackLeft.data (), stackRight.data (), count, routeBit);
}

// Adds the sub and the noise to the buses that their route bits select. A null sub table skips the
// sub altogether, phase included; the cross-mode path uses this after running the sub itself.
void SynthVoice::renderSubAndNoiseChunk (int count, const Wavetable* subTable, bool subOn, float subL, float subR,
                                         int route, bool noiseOn, int colour, float noiseL, float noiseR) noexcept
{
    if (subTable != nullptr)
    {
        const float* level = subTable->level (0, subLevelIndex);
        const bool toFilter = ((route >> 2) & 1) != 0;
        float* outL = toFilter ? busLeft.data () : dryLeft.data ();
        float* outR = toFilter ? busRight.data () : dryRight.data ();
        for (int j = 0; j < count; ++j)
        {
            subPhase += subIncrement;
            // Dropping the whole part handles steps of more than a cycle too: 2.25 becomes 0.25,
            // where subtracting 1 would leave the phase out of range.
            if (subPhase >= 1.0)
                subPhase -= (double) (std::int64_t) subPhase;
            subSample = readCubicLevel (level, subPhase);
            if (subOn)
            {
                outL[j] += subSample * subL;
                outR[j] += subSample * subR;
            }
        }
    }
    if (noiseOn)
    {
        const bool toFilter = ((route >> 3) & 1) != 0;
        float* outL = toFilter ? busLeft.data () : dryLeft.data ();
        float* outR = toFilter ? busRight.data () : dryRight.data ();
        // The generator's state in locals: the bus writes could alias it.
        std::uint32_t seed = randomState;
        float b0 = noiseB0, b1 = noiseB1, b2 = noiseB2, previous = noisePrevious;
        for (int j = 0; j < count; ++j)
        {
            seed = seed * 1664525u + 1013904223u; // as nextRandom
            // The top 24 bits of the state become a fraction from 0 up to but not including 1,
            // then a value from -1 up to 1. A state of 2^31 gives 0.5 and so 0.
            const float wv = 2.0f * (float) ((seed >> 8) * (1.0 / 16777216.0)) - 1.0f;
            float v = wv;
            // Colour 1 adds three averages with long, middling and short memory to some of the raw
            // noise, which lifts the low end; colour 2 uses one long average. Colour 3 takes the
            // difference between neighbouring samples, which favours the highs. Colours 1 and 2
            // share b0, so switching between them carries on from its current value.
            switch (colour)
            {
                case 1:
                    b0 = 0.99765f * b0 + 0.099046f * wv;
                    b1 = 0.963f * b1 + 0.2965164f * wv;
                    b2 = 0.57f * b2 + 1.0526913f * wv;
                    v = (b0 + b1 + b2 + 0.1848f * wv) * 0.25f;
                    break;
                case 2:
                    b0 = 0.985f * b0 + 0.12f * wv;
                    v = 2.2f * b0;
                    break;
                case 3:
                    v = 0.55f * (wv - previous);
                    previous = wv;
                    break;
                default:
                    break;
            }
            outL[j] += v * noiseL;
            outR[j] += v * noiseR;
        }
        // The stored state lets the next chunk continue the sequence; without it each chunk would
        // repeat the same noise.
        randomState = seed;
        noiseB0 = b0;
        noiseB1 = b1;
        noiseB2 = b2;
        noisePrevious = previous;
    }
}

// Per-span work comes first and in a fixed order: settings and unison layout, LFOs, routes, then
// whatever reads the sums. The chunk loop follows. A voice without a table in the first oscillator
// stays silent as a whole, and the test on n also protects the later division by n.
void SynthVoice::render (float* left, float* right, int n, const SynthSpanContext& ctx) noexcept
{
    if (! active || osc[0].table == nullptr || settings == nullptr || n <= 0)
        return;
    const auto& s = *settings;
    const double fs = sampleRate;
    const auto* mod = ctx.modulation;

    for (int w = 0; w < 2; ++w)
    {
        osc[(size_t) w].readSettings (s.osc[(size_t) w]);
        if (osc[(size_t) w].relayout)
            osc[(size_t) w].layoutUnison ();
    }

    const double attack = nonNegative (s.attack.load (relaxed));
    const double hold = nonNegative (s.hold.load (relaxed));
    const double decay = nonNegative (s.decay.load (relaxed));
    const double sustain = std::clamp (s.sustain.load (relaxed), 0.0, 1.0);
    const double releaseTime = nonNegative (s.release.load (relaxed));
    const double releaseCurve = s.releaseCurve.load (relaxed);
    const double fAttack = nonNegative (s.filterEnvAttack.load (relaxed));
    const double fSustain = s.filterEnvSustain.load (relaxed);
    const double fAmount = s.filterEnvAmount.load (relaxed);
    // Spans split at every MIDI event: the coefficients are recomputed only when a time changes.
    const double decayK = coefficients[0].of (fs, decay);
    // A voice cut off to free its slot falls to a thousandth in 3 ms, whatever release time is
    // set.
    const double fastK = coefficients[1].of (fs, 0.003);
    const double fDecayK = coefficients[2].of (fs, nonNegative (s.filterEnvDecay.load (relaxed)));
    const double fReleaseK = coefficients[3].of (fs, nonNegative (s.filterEnvRelease.load (relaxed)));

    const double glide = s.glide.load (relaxed);
    if (glide > 0.0001)
        glidedPitch += (note - glidedPitch) * (1.0 - std::exp (-n / (glide * fs)));
    else
        glidedPitch = note;
    const double P = 12.0 * s.octave.load (relaxed) + glidedPitch + bend + s.semitone.load (relaxed);

    // LFOs: settings and the drawn table, then one value for the span.
    for (int i = 0; i < 4; ++i)
    {
        auto& l = lfos[(size_t) i];
        const auto& shared = s.lfos[(size_t) i];
        l.shape = std::clamp (shared.shape.load (relaxed), 0, 7);
        l.mode = shared.mode.load (relaxed);
        l.rate = shared.cyclesPerSecond.load (relaxed);
        // Mode 1 runs through its shape once and stops, which needs a phase that belongs to the
        // note, so it uses the voice's own phase even without retrigger.
        l.perVoice = shared.retrigger.load (relaxed) || l.mode == 1;
        const double ph = shared.phase.load (relaxed);
        l.phaseOffset = ph - std::floor (ph);
        l.smooth = std::clamp (shared.smooth.load (relaxed), 0.0, 1.0);
        l.sharedPhase = ctx.sharedLfoPhase[(size_t) i];
        if (l.shape == 7)
        {
            const double phaseNow = l.perVoice ? l.ownPhase : l.sharedPhase;
            // A one-shot holds at the end of its table when it has finished, while the other modes
            // wrap round. Taking the fraction in mode 1 would throw the value back to the start at
            // phase 1.
            const double t =
                std::clamp (l.mode == 1 ? (l.finished ? 1.0 : std::min (phaseNow, 1.0)) : frac (phaseNow), 0.0, 1.0);
            if (mod != nullptr)
            {
                const auto& table = mod->lfoTables[(size_t) i];
                // The table has 512 points, so t = 0.5 falls at 255.5, halfway between points 255
                // and 256. At t = 1 the neighbour index stays on the last point.
                const double xi = t * 511.0;
                const int k = std::min ((int) xi, 511);
                l.output = table[(size_t) k] + (table[(size_t) std::min (k + 1, 511)] - table[(size_t) k]) * (xi - k);
            }
            else
                l.output = 0.0;
        }
    }
    evaluateLfos (n);
    // Everything below reads the route sums, from unison detune to noise pan, so this call has to
    // come before all of it.
    evaluateRoutes (mod);

    for (int w = 0; w < 2; ++w)
    {
        auto& o = osc[(size_t) w];
        const double dMod = sums[(size_t) (w == 0 ? modtarget::detuneA : modtarget::detuneB)];
        const double bMod = sums[(size_t) (w == 0 ? modtarget::blendA : modtarget::blendB)];
        const double wMod = sums[(size_t) (w == 0 ? modtarget::widthA : modtarget::widthB)];
        // The offsets are compared with those of the last layout, not of the last span, so a slow
        // drift adds up until it counts: detune moving by 0.0004 a span triggers a new layout at
        // the third. Between layouts the stored gains and ratios stay as they are.
        if (std::abs (dMod - o.detuneMod) > 0.001 || std::abs (bMod - o.blendMod) > 0.0001
            || std::abs (wMod - o.widthMod) > 0.0001)
        {
            o.detuneMod = dMod;
            o.blendMod = bMod;
            o.widthMod = wMod;
            o.layoutUnison ();
        }
    }

    filter.type = s.filterType.load (relaxed);
    filter.enabled = s.filterEnabled.load (relaxed);
    filter.setResonance (std::clamp (s.resonance.load (relaxed) + sums[modtarget::resonance], 0.0, 1.0));
    filter.setDrive (std::clamp (s.drive.load (relaxed) + sums[modtarget::drive], 0.0, 1.0));
    const float mix = (float) std::clamp (s.filterMix.load (relaxed) + sums[modtarget::filterMix], 0.0, 1.0);

    const double levelSum = sums[modtarget::level];
    // The level sum is in octaves of gain: -1 halves the level, and the upper clamp of 2 allows
    // four times. A sum of exactly zero skips the power.
    const float levelGain = levelSum == 0.0 ? 1.0f : (float) std::pow (2.0, std::clamp (levelSum, -10.0, 2.0));

    // The pan expression rests at 0.5, so it is centred and doubled to cover -1 to 1. The voice
    // can leave it out of the pan through autoPanOff.
    double p = s.pan.load (relaxed) + sums[modtarget::voicePan] + (autoPanOff ? 0.0 : 2.0 * (panExpression - 0.5));
    p = std::clamp (p, -1.0, 1.0);
    const float panLeft = (float) std::min (1.0 - p, 1.0), panRight = (float) std::min (1.0 + p, 1.0);

    if (filter.enabled)
    {
        // All terms are octaves that add up before one power of two. With key tracking at 1, a
        // pitch of 72 adds one octave and doubles the cutoff. The filter envelope enters with the
        // level it had at the end of the previous span, since the envelopes advance later, in the
        // chunk loop.
        const double exponent =
            (P - 60.0) * s.keyTrack.load (relaxed) / 12.0
            + 2.0 * responseCurve (1, pressure, s.pressureCurve.load (relaxed), mod) * s.pressureToCutoff.load (relaxed)
            + 2.5 * responseCurve (2, slide, s.slideCurve.load (relaxed), mod) * s.slideToCutoff.load (relaxed)
            + sums[modtarget::cutoff] + velocityValue (mod) * s.velocityToCutoff.load (relaxed)
            + fAmount * filterEnvLevel;
        double c = std::clamp (std::pow (2.0, exponent) * s.cutoff.load (relaxed), 20.0, 20000.0);
        // Clamping doesn't catch NaN, because comparisons with it are false, so this test replaces
        // it before it can reach the smoothed value and stay there.
        if (! std::isfinite (c))
            c = 20000.0;
        if (! firstBlock)
            c = smoothedCutoff + (c - smoothedCutoff) * (1.0 - std::exp (-n / (0.015 * fs)));
        smoothedCutoff = c;
        filter.setCutoff (c);
    }
    firstBlock = false;

    // Voice effect chain and send.
    const FxSnapshot* fx = ctx.effects;
    int voiceSlots = 0;
    if (fx != nullptr)
    {
        voiceSlots = fx->slotCount[0];
        for (int i = 0; i < voiceSlots; ++i)
            if (fx->voiceSlot (i).marker == FxSnapshot::shaperMarker)
            {
                auto& v = voiceFx[(size_t) i];
                // The target is worked out once per span and the chunk loop glides towards it
                // sample by sample. A slot's first use copies the target, so the note starts with
                // its effect already in place.
                v.target = shaperCoefficientsFor (fx->voiceSlot (i),
                                                  fxOffsetsWritten ? fxOffsets[(size_t) i].data () : nullptr);
                if (v.first)
                {
                    v.current = v.target;
                    v.first = false;
                }
            }
    }
    // A negative target means no send for this span. Real targets are clamped to 0..1, so the two
    // can't be confused.
    float sendTarget = -1.0f;
    if (fx != nullptr && fx->firstReverbSlot >= 0 && ctx.sendLeft != nullptr)
    {
        // The reverb slot number counts within the second chain, so the first chain's slots are
        // added to index the flat slot and offset arrays.
        const int slot = FxSnapshot::slotsPerChain + fx->firstReverbSlot;
        sendTarget = std::clamp (fx->slots[(size_t) slot].params[6] + fxOffsets[(size_t) slot][6], 0.0f, 1.0f);
        if (sendSnap)
            sendLevel = sendTarget;
        sendSnap = false;
    }

    setUpOscillators (P, fs);

    const bool subOn = s.subEnabled.load (relaxed);
    // Cross mode 4 uses the sub as its modulator, so the sub also has to run when it isn't itself
    // audible.
    const bool subNeeded = subOn || osc[0].crossMode == 4 || osc[1].crossMode == 4;
    const Wavetable* subTable = basic[(size_t) std::clamp (s.subShape.load (relaxed), 0, 3)];
    static constexpr int subOrder[4] = {0, 2, 1, 3}; // sine, triangle, saw, square
    // The setting lists the shapes in another order than the bound tables, which go sine, saw,
    // triangle, square. Setting 1 therefore picks table 2, the triangle.
    subTable = basic[(size_t) subOrder[std::clamp (s.subShape.load (relaxed), 0, 3)]];
    const float subLevel = (float) std::clamp (s.subLevel.load (relaxed) + sums[modtarget::subLevel], 0.0, 1.0);
    const double subPan = std::clamp (s.subPan.load (relaxed) + sums[modtarget::subPan], -1.0, 1.0);
    const float subL = subLevel * 0.7071f * (float) std::min (1.0 - subPan, 1.0);
    const float subR = subLevel * 0.7071f * (float) std::min (1.0 + subPan, 1.0);
    const int route = s.filterRoute.load (relaxed);
    spanRoute = route;
    // This must be set before the fold frames are prepared below, since prepareFoldFrames looks up
    // blended frames through it.
    spanFrames = ctx.blendedFrames;
    if (spanFrames != nullptr)
        spanFrames->beginSpan ();
    for (int w = 0; w < 2; ++w)
    {
        auto& o = osc[(size_t) w];
        foldFramesFixed[(size_t) w] = o.sounding && o.shapeMode == 5 && o.positionStep == 0.0;
        if (foldFramesFixed[(size_t) w])
            prepareFoldFrames (o, o.positionStart, spanFoldFrames[(size_t) w]);
        // The fold kernels step phases in 32-bit fixed point, where wrapping is free. The phases
        // are converted here and written back to lanePhase after the last chunk, so an oscillator
        // can change shape mode between spans without losing its place.
        if (o.sounding && o.shapeMode == 5)
            for (size_t k = 0; k < VoiceOscillator::maxUnison; ++k)
            {
                o.fixedPhase[k] = toFixedPhase (o.lanePhase[k]);
                o.fixedIncrement[k] = toFixedPhase (o.increment[k]);
                // The halving is done before the conversion because the fixed form has lost the
                // sign: a step of -0.25 halves to -0.125, or 0.875 of a cycle, whereas half of its
                // fixed form 0.75 would be 0.375.
                o.fixedHalfIncrement[k] = toFixedPhase (o.increment[k] * 0.5);
            }
    }

    // Two fold stacks that read each other (or the sub) and hold their frames run in one kernel.
    bool foldPair = chunkedFoldPairs;
    // A silent oscillator doesn't rule the pair loop out, as that loop skips it. Cross modes 2 and
    // 3 do, because they need a scale for each sample and the pair loop passes a constant 1.
    for (int w = 0; w < 2; ++w)
    {
        const auto& o = osc[(size_t) w];
        foldPair = foldPair
                   && (! o.sounding
                       || (o.shapeMode == 5 && foldFramesFixed[(size_t) w]
                           && (o.crossMode == 0 || o.crossMode == 1 || o.crossMode == 4)));
    }

    const double noiseLevel = std::clamp (s.noiseLevel.load (relaxed) + sums[modtarget::noiseLevel], 0.0, 1.0);
    const bool noiseOn = s.noiseEnabled.load (relaxed) && noiseLevel > 0.0;
    const int colour = std::clamp (s.noiseColour.load (relaxed), 0, 3);
    static constexpr float colourGain[4] = {1.0f, 1.38f, 0.655f, 1.29f};
    const double noisePan = std::clamp (s.noisePan.load (relaxed) + sums[modtarget::noisePan], -1.0, 1.0);
    const float noiseGain = (float) noiseLevel * 0.5f * colourGain[colour];
    const float noiseL = noiseGain * (float) std::min (1.0 - noisePan, 1.0);
    const float noiseR = noiseGain * (float) std::min (1.0 + noisePan, 1.0);

    const float fxK = fxSmoothing.parameter;
    const double invN = 1.0 / n;

    const bool interleaved = osc[0].crossMode != 0 || osc[1].crossMode != 0;
    // A span of 300 samples runs as 128, 128 and 44. Ramps are computed from the position in the
    // span, not in the chunk, so chunk borders don't show in them.
    for (int chunkStart = 0; chunkStart < n; chunkStart += chunkSize)
    {
        const int m = std::min (chunkSize, n - chunkStart);

        // Envelopes first: the voice may end inside the chunk, and nothing sounds after that.
        int end = m;
        // Sustained, with the filter envelope still or not read: every sample of the chunk is the same.
        const bool filterEnvelopeRuns = fAmount != 0.0 || (mod != nullptr && mod->readsFilterEnvelope);
        // Stages 1, 3 and 5 are the ones in which the filter envelope moves. If nothing reads that
        // envelope it isn't advanced at all, so its stage can't hold up the short cut.
        const bool steady =
            ampStage == 4
            && ! (filterEnvelopeRuns && (filterEnvStage == 1 || filterEnvStage == 3 || filterEnvStage == 5));
        if (steady)
        {
            // The level is set again even in a steady chunk, because the sustain setting may have
            // changed since the stage was reached.
            ampLevel = sustain;
            if (filterEnvelopeRuns && filterEnvStage == 4)
                filterEnvLevel = fSustain;
            std::fill (envelope.begin (), envelope.begin () + m, (float) ampLevel);
        }
        for (int j = 0; j < m && ! steady; ++j)
        {
            // 1. amplitude envelope
            switch (ampStage)
            {
                case 1:
                    // The attack rises in a straight line; 0.01 s at 48000 Hz takes 480 steps. An
                    // attack of zero gives a step of 1 and reaches the top in its first sample.
                    ampLevel += 1.0 / std::max (1.0, fs * attack);
                    if (ampLevel >= 1.0)
                    {
                        ampLevel = 1.0;
                        holdCounter = 0;
                        ampStage = 2;
                    }
                    break;
                case 2:
                    // The count goes up before the test, so even a hold of zero spends one sample
                    // in this stage before the decay starts.
                    if (++holdCounter >= (std::int64_t) (fs * hold))
                        ampStage = 3;
                    break;
                case 3:
                    ampLevel = sustain + (ampLevel - sustain) * decayK;
                    // An exponential approach doesn't arrive by itself, so the level snaps once it
                    // is within 0.0005. A fall from 1 to a sustain of 0.5 closes a gap of 0.5 to a
                    // thousandth, which takes just about the decay time.
                    if (std::abs (ampLevel - sustain) <= 0.0005)
                    {
                        ampLevel = sustain;
                        ampStage = 4;
                    }
                    break;
                case 4:
                    ampLevel = sustain;
                    break;
                case 5:
                    if (fastRelease)
                    {
                        ampLevel *= fastK;
                        if (ampLevel <= 0.0001)
                            active = false;
                    }
                    else
                    {
                        // Progress runs evenly from 0 to 1 over the release time and the curve
                        // bends it: with an exponent of 2 the level halfway is a quarter of
                        // releaseLevel. Computing the level from progress instead of stepping it
                        // lets the time or curve change mid-release.
                        releaseProgress += 1.0 / std::max (1.0, fs * releaseTime);
                        ampLevel = std::pow (std::max (1.0 - releaseProgress, 0.0), releaseCurve) * releaseLevel;
                        // Both tests are needed. A steep curve fades out well before its time is
                        // up, while with an exponent of 0 the level stays put, since 0^0 is 1, and
                        // only the progress can end the note.
                        if (releaseProgress >= 1.0 || ampLevel <= 0.0001)
                            active = false;
                    }
                    break;
                default:
                    break;
            }
            // The sample at which the voice ends isn't rendered: end becomes its index and the
            // later steps run only up to there. Resetting the stages leaves the voice idle.
            if (! active)
            {
                ampLevel = 0.0;
                ampStage = 0;
                filterEnvStage = 0;
                filterEnvLevel = 0.0;
                end = j;
                break;
            }

            // 2. filter envelope
            if (filterEnvelopeRuns)
            {
                switch (filterEnvStage)
                {
                    case 1:
                        filterEnvLevel += 1.0 / std::max (1.0, fs * fAttack);
                        if (filterEnvLevel >= 1.0)
                        {
                            filterEnvLevel = 1.0;
                            // The filter envelope has no hold, so the attack leads straight to
                            // stage 3, the decay. The stage numbers otherwise match the amplitude
                            // envelope's.
                            filterEnvStage = 3;
                        }
                        break;
                    case 3:
                        filterEnvLevel = fSustain + (filterEnvLevel - fSustain) * fDecayK;
                        if (std::abs (filterEnvLevel - fSustain) <= 0.0005)
                        {
                            filterEnvLevel = fSustain;
                            filterEnvStage = 4;
                        }
                        break;
                    case 4:
                        filterEnvLevel = fSustain;
                        break;
                    case 5:
                        filterEnvLevel *= fReleaseK;
                        if (filterEnvLevel <= 0.0001)
                        {
                            filterEnvLevel = 0.0;
                            filterEnvStage = 0;
                        }
                        break;
                    default:
                        break;
                }
            }

            envelope[(size_t) j] = (float) ampLevel;
        }

        // All sources add to these buses, so they have to be cleared for each chunk. Clearing up
        // to end is enough, as nothing after it is read.
        std::fill (busLeft.begin (), busLeft.begin () + end, 0.0f);
        std::fill (busRight.begin (), busRight.begin () + end, 0.0f);
        std::fill (dryLeft.begin (), dryLeft.begin () + end, 0.0f);
        std::fill (dryRight.begin (), dryRight.begin () + end, 0.0f);
        if (interleaved)
        {
            // The sub runs on its own, so its chunk comes first; cross mode 4 hears each sample's
            // sub one sample behind, as it did when everything ran sample by sample.
            const bool subRuns = subNeeded && subTable != nullptr;
            if (subRuns)
            {
                const float* level = subTable->level (0, subLevelIndex);
                double phase = subPhase;
                float heard = subSample;
                for (int j = 0; j < end; ++j)
                {
                    // The value is stored before the phase moves on, so entry j holds the sub from
                    // sample j - 1, and the first entry holds the last sample of the previous
                    // chunk.
                    subHeard[(size_t) j] = heard;
                    phase += subIncrement;
                    if (phase >= 1.0)
                        phase -= (double) (std::int64_t) phase;
                    heard = readCubicLevel (level, phase);
                    subRun[(size_t) j] = heard;
                }
                subPhase = phase;
                subSample = heard;
            }
            else
                std::fill (subHeard.begin (), subHeard.begin () + end, subSample);

            if (foldPair)
                renderFoldPairChunk (chunkStart, end, invN);
            else
                // Cross modes read the other oscillator sample by sample.
                for (int j = 0; j < end; ++j)
                {
                    float& busL = busLeft[(size_t) j];
                    float& busR = busRight[(size_t) j];
                    float& dryL = dryLeft[(size_t) j];
                    float& dryR = dryRight[(size_t) j];
                    const double ramp = (chunkStart + j + 1) * invN;
                    for (int w = 0; w < 2; ++w)
                    {
                        auto& o = osc[(size_t) w];
                        if (! o.sounding)
                            continue;
                        const double a = o.shapeStart + o.shapeStep * ramp;
                        const double x = o.crossStart + o.crossStep * ramp;
                        const float y = o.crossMode == 4 ? subHeard[(size_t) j] : osc[(size_t) (1 - w)].lastOutput;
                        if (o.shapeMode == 5)
                        {
                            renderFoldSample (o, w, j, y, a, x, ramp);
                            continue;
                        }
                        const double savedPosition = o.positionStart;
                        // The ramped position is lent to renderOscillator through positionStart
                        // and taken back right after. Without the restore, each sample would add
                        // its ramp to an already moved start and the position would run away.
                        o.positionStart = savedPosition + o.positionStep * ramp;
                        renderOscillator (o, y, busL, busR, dryL, dryR, w, a, x);
                        o.positionStart = savedPosition;
                    }
                }
            // Fold stacks summed their voices per sample; the stereo tail runs over the chunk.
            for (int w = 0; w < 2; ++w)
                if (osc[(size_t) w].sounding && osc[(size_t) w].shapeMode == 5)
                    mixStack (osc[(size_t) w], foldLeft[(size_t) w].data (), foldRight[(size_t) w].data (), end, w);
            if (subRuns && subOn)
            {
                const bool toFilter = ((route >> 2) & 1) != 0;
                float* outL = toFilter ? busLeft.data () : dryLeft.data ();
                float* outR = toFilter ? busRight.data () : dryRight.data ();
                for (int j = 0; j < end; ++j)
                {
                    outL[j] += subRun[(size_t) j] * subL;
                    outR[j] += subRun[(size_t) j] * subR;
                }
            }
            // The sub has already been advanced and mixed above, so the null table leaves only the
            // noise to do; passing the real one would move the sub's phase twice in a chunk.
            renderSubAndNoiseChunk (end, nullptr, false, 0.0f, 0.0f, route, noiseOn, colour, noiseL, noiseR);
        }
        else
        {
            for (int w = 0; w < 2; ++w)
                if (osc[(size_t) w].sounding)
                    renderOscillatorChunk (osc[(size_t) w], chunkStart, end, invN, w);
            renderSubAndNoiseChunk (end, subNeeded ? subTable : nullptr, subOn, subL, subR, route, noiseOn, colour,
                                    noiseL, noiseR);
        }

        // 5. filter, both channels over the chunk
        if (filter.enabled)
        {
            for (int j = 0; j < end; ++j)
            {
                // The input is held to ±4 before the filter, so stacked sources can't feed it an
                // unbounded level. The dry bus doesn't pass through here.
                busLeft[(size_t) j] = std::clamp (busLeft[(size_t) j], -4.0f, 4.0f);
                busRight[(size_t) j] = std::clamp (busRight[(size_t) j], -4.0f, 4.0f);
            }
            if (mix < 0.999f)
            {
                // The filter works in place, so the unfiltered signal is kept aside for the blend.
                // The stack buffers are free for this, because mixStack has already put their
                // content on the buses. From 0.999 up the mix counts as fully wet and the copy is
                // saved.
                std::copy (busLeft.begin (), busLeft.begin () + end, stackLeft.begin ());
                std::copy (busRight.begin (), busRight.begin () + end, stackRight.begin ());
                filter.processBlock (busLeft.data (), busRight.data (), end);
                for (int j = 0; j < end; ++j)
                {
                    const float inL = stackLeft[(size_t) j], inR = stackRight[(size_t) j];
                    busLeft[(size_t) j] = inL + (busLeft[(size_t) j] - inL) * mix;
                    busRight[(size_t) j] = inR + (busRight[(size_t) j] - inR) * mix;
                }
            }
            else
                filter.processBlock (busLeft.data (), busRight.data (), end);
        }

        // 6. gain
        for (int j = 0; j < end; ++j)
        {
            // Dry and filtered signals meet here, after the filter, so the envelope scales both
            // alike and the filter's input level doesn't change with it.
            const float g = envelope[(size_t) j] * levelGain;
            busLeft[(size_t) j] = (dryLeft[(size_t) j] + busLeft[(size_t) j]) * g;
            busRight[(size_t) j] = (dryRight[(size_t) j] + busRight[(size_t) j]) * g;
        }

        // 7. voice effects, a slot at a time over the chunk
        for (int slot = 0; slot < voiceSlots; ++slot)
        {
            const auto& compiled = fx->voiceSlot (slot);
            if (compiled.marker != FxSnapshot::shaperMarker)
                continue;
            auto& v = voiceFx[(size_t) slot];
            auto current = v.current; // in registers for the loop
            const auto target = v.target;
            for (int j = 0; j < end; ++j)
            {
                const auto before = current;
                // The smoothing is worked out for each sample into the run arrays before any audio
                // is processed, so the shaper can then take the chunk in one call with the
                // coefficients ready.
                smoothShaperCoefficients (current, target, fxK);
                runDrive[j] = current.driveGain;
                runBias[j] = current.bias;
                runLow[j] = current.lowGain;
                runHigh[j] = current.highGain;
                runMix[j] = current.mix;
                // A step that moved nothing will move nothing again: the rest of the run is this.
                if (sameCoefficients (before, current))
                {
                    std::fill (runDrive.begin () + j + 1, runDrive.begin () + end, current.driveGain);
                    std::fill (runBias.begin () + j + 1, runBias.begin () + end, current.bias);
                    std::fill (runLow.begin () + j + 1, runLow.begin () + end, current.lowGain);
                    std::fill (runHigh.begin () + j + 1, runHigh.begin () + end, current.highGain);
                    std::fill (runMix.begin () + j + 1, runMix.begin () + end, current.mix);
                    break;
                }
            }
            // The next chunk goes on from the coefficients reached here, which keeps the glide
            // unbroken across chunks and spans.
            v.current = current;
            const ShaperRun run{runDrive.data (), runBias.data (), runLow.data (), runHigh.data (), runMix.data ()};
            shaperProcessRunStereo (compiled, run, v.state[0], v.state[1], busLeft.data (), busRight.data (), end,
                                    fxSmoothing.crossover);
        }

        // 8. output and send; the send level in a local, since the outputs could alias it
        float send = sendLevel;
        for (int j = 0; j < end; ++j)
        {
            const int i = chunkStart + j;
            const float L = busLeft[(size_t) j], R = busRight[(size_t) j];
            left[i] += L * panLeft;
            right[i] += R * panRight;
            if (sendTarget >= 0.0f)
            {
                // The send level glides towards its target each sample, which avoids a step when
                // it changes. The send is taken after pan, envelope and effects, so it follows
                // what the voice puts out.
                send += (sendTarget - send) * fxK;
                ctx.sendLeft[i] += L * panLeft * send;
                ctx.sendRight[i] += R * panRight * send;
            }
        }
        sendLevel = send;
        // A short chunk means that the voice has ended, so the remaining samples of the span are
        // left as the caller gave them.
        if (end < m)
            break;
    }
    // Multiplying by 2^-32 turns the fixed phases back into cycles from 0 up to 1. This also runs
    // when the voice ended mid-span, as the loop above is left by break and not by return.
    for (auto& o : osc)
        if (o.sounding && o.shapeMode == 5)
            for (size_t k = 0; k < VoiceOscillator::maxUnison; ++k)
                o.lanePhase[k] = o.fixedPhase[k] * (1.0 / 4294967296.0);
}

} // namespace quirkstave

// The kernels' templates are built here, at the end of the file, for the same helpers.
#pragma GCC diagnostic ignored "-Wpsabi"
