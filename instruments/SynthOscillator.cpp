/*
 * Works out, ahead of the per-sample reading, where the voices of a unison stack sit in pitch and
 * stereo, how loud they are, and which blended wavetable frames they can share. Control runs from
 * readSettings, which copies the atomic settings and raises relayout when the layout generation
 * has moved, to layoutUnison, which turns those copies and the modulation offsets into pitch
 * ratios and left and right gains. The frame cache stands apart: beginBlock refills its budget of
 * blends, beginSpan protects what is found from then on, and find returns a stored blend or makes
 * one.
 */
#include "instruments/SynthOscillator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quirkstave
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double defaultRandomSpreads[16] = {0.3,  0.6,  0.45, 0.8,  0.2, 0.7,  0.5,  0.35,
                                             0.65, 0.25, 0.55, 0.75, 0.4, 0.15, 0.85, 0.5};

// An even stack has two centre voices: n = 4 gives voices 1 and 2, n = 5 gives voice 2 alone. With
// n = 2 both are centre, so blend and falloff cannot change their balance.
bool isCentre (int i, int n) noexcept
{
    if (n < 2)
        return i == 0;
    if (n % 2 == 0)
        return i == n / 2 || i == n / 2 - 1;
    return i == (n - 1) / 2;
}

// Semitones added to voice i. Mode 4 lowers the centre; the other modes leave it at the played
// pitch. Patterns go by raw index: in mode 1 with n = 5, voices 1 and 3 rise an octave while 0 and
// 4 stay.
double stackOffset (int mode, int i, bool centre) noexcept
{
    if (mode == 4)
        return centre ? -12.0 : 0.0;
    if (centre)
        return 0.0;
    switch (mode)
    {
        case 1:
            return i % 2 == 1 ? 12.0 : 0.0;
        case 2:
        {
            static const double o[3] = {0, 12, -12};
            return o[i % 3];
        }
        case 3:
        case 5:
        {
            static const double o[3] = {0, 7, 12};
            return o[i % 3];
        }
        case 6:
        {
            static const double o[3] = {0, 4, 7};
            return o[i % 3];
        }
        case 7:
        {
            static const double o[3] = {0, 3, 7};
            return o[i % 3];
        }
        case 8:
        {
            static const double o[4] = {0, 12, 19, 24};
            return o[i % 4];
        }
        default:
            return 0.0;
    }
}
} // namespace

BlendedFrameCache::BlendedFrameCache () : storage ((size_t) capacity * Wavetable::levelStride) {}

void BlendedFrameCache::clear () noexcept
{
    for (auto& k : keys)
        k = Key{};
}

const float* BlendedFrameCache::find (const Wavetable& t, int low, float g, int m) noexcept
{
    ++clock;
    int oldest = 0;
    for (int i = 0; i < capacity; ++i)
    {
        auto& k = keys[(size_t) i];
        // The blend is compared exactly, so a hit needs the very same float g, not a near one.
        if (k.table == &t && k.low == low && k.level == m && k.blend == g)
        {
            k.used = clock;
            return storage.data () + (size_t) i * Wavetable::levelStride + Wavetable::edge;
        }
        if (k.used < keys[(size_t) oldest].used)
            oldest = i;
    }
    // Free entries have used = 0 and are therefore the oldest. If the oldest is already held by
    // this span, so are all the others, and overwriting one would change samples behind a pointer
    // already handed out.
    if (blendsLeft <= 0 || (keys[(size_t) oldest].table != nullptr && keys[(size_t) oldest].used >= spanStart))
        return nullptr;
    --blendsLeft;
    auto& k = keys[(size_t) oldest];
    k = {&t, low, m, g, clock};
    // The same sum per sample as the two-frame read makes, so a blended read is the same read.
    // The wrapped ends come from the frames' own, blended alike.
    const float* s0 = t.level (low, m) - Wavetable::edge;
    // At the last frame the second frame is that same frame, so the blend equals it and nothing
    // past the table is read.
    const float* s1 = t.level (low + 1 < t.numFrames () ? low + 1 : t.numFrames () - 1, m) - Wavetable::edge;
    float* into = storage.data () + (size_t) oldest * Wavetable::levelStride;
    for (int i = 0; i < Wavetable::levelStride; ++i)
        into[i] = s0[i] + (s1[i] - s0[i]) * g;
    return into + Wavetable::edge;
}

double unisonSpreadPosition (int i, int n) noexcept
{
    if (n <= 1)
        return 0.0;
    double position;
    if (n % 2 == 1)
    {
        const double h = (n - 1) / 2.0;
        position = (i - h) / h;
    }
    else
    {
        const int d = i - n / 2;
        const int e = d >= 0 ? d : -d - 1;
        position = (2.0 * e + 1.0) / (n - 1);
        if (d < 0)
            position = -position;
    }
    // The upper side is drawn in slightly, so voices above and below are not mirror images: n = 4
    // gives −1, −0.333, 0.323 and 0.97.
    return position > 0.0 ? position * 0.97 : position;
}

VoiceOscillator::VoiceOscillator ()
{
    for (int i = 0; i < 16; ++i)
        unison[(size_t) i].randomSpread = defaultRandomSpreads[i];
}

void VoiceOscillator::readSettings (const SynthOscillatorSettings& s) noexcept
{
    constexpr auto r = std::memory_order_relaxed;
    enabled = s.enabled.load (r);
    octave = s.octave.load (r);
    semitone = s.semitone.load (r);
    fine = s.fine.load (r);
    level = s.level.load (r);
    pan = s.pan.load (r);
    wtPosition = s.wtPosition.load (r);
    wtSpread = s.wtSpread.load (r);
    shapeMode = s.shapeMode.load (r);
    crossMode = s.crossMode.load (r);
    shapeAmount = s.shapeAmount.load (r);
    crossAmount = s.crossAmount.load (r);
    const auto generation = s.layoutGeneration.load (r);
    // layoutSeen starts at 0 and the generation at 1, so the first call copies the layout too. A
    // layout value stored without a new generation stays unseen until the next bump.
    if (generation != layoutSeen)
    {
        layoutSeen = generation;
        unisonCount = s.unisonCount.load (r);
        unisonMode = s.unisonMode.load (r);
        stackMode = s.stackMode.load (r);
        detuneCents = s.detuneCents.load (r);
        blend = s.blend.load (r);
        width = s.width.load (r);
        falloff = s.falloff.load (r);
        phase = s.phase.load (r);
        phaseRandom = s.phaseRandom.load (r);
        relayout = true;
    }
}

double VoiceOscillator::shapedPosition (int i, int n) const noexcept
{
    const double p = unisonSpreadPosition (i, n);
    switch (unisonMode)
    {
        case 1:
            return p * std::abs (p);
        case 2:
            return (p < 0.0 ? -1.0 : 1.0) * std::sqrt (std::abs (p));
        case 3:
            if (n <= 1 || p == 0.0 || std::abs (p) >= 0.999)
                return p;
            return (p < 0.0 ? -1.0 : 1.0) * unison[(size_t) std::clamp (i, 0, 15)].randomSpread;
        default:
            return p;
    }
}

void VoiceOscillator::layoutUnison () noexcept
{
    relayout = false;
    const int n = std::clamp (unisonCount, 1, 16);
    const double c = std::pow (2.0, std::max (detuneCents + detuneMod, 0.0) / 1200.0);
    const double b = std::clamp (blend + blendMod, 0.0, 1.0);
    const double gc = 0.99785 - 0.55366 * b;
    const double gs = 1.2841 * b - 0.73764 * b * b + 0.044372;

    std::array<double, 16> positions{}, falloffFactor{};
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        positions[(size_t) i] = shapedPosition (i, n);
        const bool centre = isCentre (i, n);
        falloffFactor[(size_t) i] = centre ? 1.0 : std::max (1.0 - std::abs (positions[(size_t) i]) * falloff, 0.05);
        const double g = (centre ? gc : gs) * falloffFactor[(size_t) i];
        sum += g * g;
    }
    // Scales the squared voice gains to sum to 1, so neither voice count nor blend changes the
    // stack's summed power. A single voice ends at exactly its full gain.
    const double norm = sum > 0.0 ? 1.0 / std::sqrt (sum) : 1.0;
    const double w = std::clamp (width + widthMod, 0.0, 1.0);
    for (int i = 0; i < 16; ++i)
    {
        auto& u = unison[(size_t) i];
        if (i >= n)
        {
            u.centre = true;
            gainLeft[(size_t) i] = gainRight[(size_t) i] = 0.0f;
            continue;
        }
        const bool centre = isCentre (i, n);
        const double s = positions[(size_t) i];
        const double offset = n >= 2 ? stackOffset (stackMode, i, centre) : 0.0;
        u.spread = s;
        // Detune is linear in ratio: at 25 cents c is about 1.0145, so s = −1 gives 0.9855. The
        // stack offset multiplies on top.
        u.ratio = (1.0 + s * (c - 1.0)) * std::pow (2.0, offset / 12.0);
        u.centre = centre;
        // Equal-power pan from 0 (left) to 1 (right); at width 0, or with one voice, both sides
        // get 0.707 of G.
        const double e = n < 2 ? 0.5 : w * s * 0.5 + 0.5;
        const double G = (centre ? gc : gs) * falloffFactor[(size_t) i] * norm;
        gainLeft[(size_t) i] = (float) (std::cos (e * pi / 2.0) * G);
        gainRight[(size_t) i] = (float) (std::sin (e * pi / 2.0) * G);
    }
    centreLane = 0;
    for (int i = 0; i < n; ++i)
        if (unison[(size_t) i].centre || n == 1)
        {
            centreLane = i;
            break;
        }
}

void VoiceOscillator::clearState () noexcept
{
    for (auto& tap : fold)
        std::fill (std::begin (tap), std::end (tap), 0.0f);
    dcIn = {};
    dcOut = {};
    highPass = {};
    lastOutput = 0.0f;
}

} // namespace quirkstave
