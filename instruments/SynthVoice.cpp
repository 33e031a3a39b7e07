/*
 * Keeps the state of one synth voice: its note and expression values, the stages its envelopes are
 * in, its LFOs, and the modulation they add up to. start, release and stop only set levels, phases
 * and stage numbers. evaluateLfos moves the LFOs on by a span of samples, and evaluateRoutes
 * combines their latest outputs with the other sources into sums and fxOffsets. bind has to come
 * first: prepare and start fall back to defaults without settings, but evaluating an enabled route
 * reads them unchecked.
 */
#include "instruments/SynthVoice.h"

#include "base/InstructionSet.h"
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
// The one choice of the hot loops also keeps the fold on its plain build, so the tests can hear
// both.
bool hasWideVectors () noexcept
{
    return instructionSet () == InstructionSet::avx2;
}

} // namespace

SynthVoice::SynthVoice () = default;

// Only the pointers are stored, so the settings and the four tables must outlive the voice or be
// bound anew.
void SynthVoice::bind (const SynthSettings* s, std::array<const Wavetable*, 4> basicTables) noexcept
{
    settings = s;
    basic = basicTables;
    wideVectors = hasWideVectors ();
}

// Wide vectors can be turned off freely but turned on only where the processor has AVX2, since
// running such code elsewhere would crash.
void SynthVoice::chooseFoldKernels (bool chunked, bool wide) noexcept
{
    chunkedFoldPairs = chunked;
    wideVectors = wide && hasWideVectors ();
}

void SynthVoice::prepare (double rate, std::uint32_t seed)
{
    // Zero, negative, NaN and infinite rates become 44100, which keeps the divisions by the sample
    // rate in evaluateLfos finite.
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
    fxSmoothing = effectSmoothingCoefficients (sampleRate);
    active = false;
    ampStage = 0;
    ampLevel = 0.0;
    filterEnvStage = 0;
    filterEnvLevel = 0.0;
    smoothedCutoff = settings != nullptr ? settings->cutoff.load (relaxed) : 20000.0;
    filter.prepare (sampleRate);
    randomState = seed != 0 ? seed : 1u;
}

// A linear congruential generator that relies on unsigned wrap-around. The top 24 bits divided by
// 2^24 give 0 up to but not including 1, exactly representable in a float. From state 1 the first
// result is about 0.236. The same seed and order of calls repeat the same sequence.
float SynthVoice::nextRandom () noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    return (float) ((randomState >> 8) * (1.0 / 16777216.0));
}

void SynthVoice::start (int newNote, int newVelocity) noexcept
{
    // A set flag means the value was given for the note about to start, so it must survive the
    // resets below. The flags are cleared at once, so they count for one start only.
    const bool keepBend = bendSet, keepPressure = pressureSet, keepSlide = slideSet, keepPan = panSet;
    bendSet = pressureSet = slideSet = panSet = false;

    // A voice still held, neither idle nor in release (stage 5), changes just its note and
    // velocity. Envelopes, phases and LFOs run on.
    if (active && ampStage != 0 && ampStage != 5)
    {
        note = newNote;
        velocity = (float) std::clamp (newVelocity, 0, 127) / 127.0f;
        return; // legato: the glide carries the pitch
    }

    // Only a voice that was silent is fresh. One caught in its release restarts its envelopes but
    // keeps its amplitude level, filter memory and oscillator phases, as resetting these while it
    // sounds would click.
    const bool fresh = ! active;
    note = newNote;
    velocity = (float) std::clamp (newVelocity, 0, 127) / 127.0f;
    active = true;
    fastRelease = false;
    ampStage = 1;
    filterEnvStage = 1;
    filterEnvLevel = 0.0;
    glidedPitch = note;
    holdCounter = 0;
    if (! keepBend)
        bend = 0.0;
    if (fresh)
    {
        ampLevel = 0.0;
        filter.reset ();
        for (auto& fx : voiceFx)
        {
            fx.state[0].reset ();
            fx.state[1].reset ();
            fx.first = true;
        }
    }
    sendSnap = true;
    if (! keepPressure)
        pressure = 0.0;
    if (! keepSlide)
        slide = 0.0;
    if (! keepPan)
        panExpression = 0.5;
    smoothedCutoff = settings != nullptr ? settings->cutoff.load (relaxed) : 20000.0;
    firstBlock = fresh;

    for (int i = 0; i < 4 && settings != nullptr; ++i)
    {
        // The start needs the LFO's current settings, not those of the voice's last span.
        auto& l = lfos[(size_t) i];
        const auto& shared = settings->lfos[(size_t) i];
        l.mode = shared.mode.load (relaxed);
        l.perVoice = shared.retrigger.load (relaxed) || l.mode == 1;
        const double ph = shared.phase.load (relaxed);
        // Wraps the offset into one cycle, so -0.25 becomes 0.75.
        l.phaseOffset = ph - std::floor (ph);
    }
    for (auto& l : lfos)
    {
        // LFOs that follow the shared phase are not restarted by a note. Those with their own
        // phase also draw two new random values, used by shapes 5 and 6.
        if (l.perVoice)
        {
            l.ownPhase = l.phaseOffset;
            l.finished = false;
            l.held = nextRandom ();
            l.next = nextRandom ();
        }
        l.restartSmoothing = true;
    }

    const double voicePhase = settings != nullptr ? settings->phase.load (relaxed) : 0.0;
    const double voicePhaseRandom = settings != nullptr ? settings->phaseRandom.load (relaxed) : 1.0;
    for (int which = 0; which < 2; ++which)
    {
        auto& o = osc[(size_t) which];
        if (settings != nullptr)
            o.readSettings (settings->osc[(size_t) which]);
        o.previousPosition = o.previousShape = o.previousCross = -1.0;
        if (fresh)
            o.clearState ();
        // This mode spreads the unison voices at random, between 0.1 and 0.95, anew for each
        // start. The layout is computed from these values, so it must be redone after them.
        if (o.unisonMode == 3)
        {
            for (auto& u : o.unison)
                u.randomSpread = 0.1 + 0.85 * nextRandom ();
            o.relayout = true;
        }
        if (o.relayout)
            o.layoutUnison ();
        if (fresh)
        {
            const int n = std::clamp (o.unisonCount, 1, 16);
            // All 16 lanes get a phase, also those beyond the present unison count. Lanes off the
            // centre are staggered as well: with a voice phase of 0.9, an oscillator phase of 0.2
            // and no randomness, lane 4 adds 0.0375 and wraps from 1.1375 to 0.1375.
            for (int i = 0; i < 16; ++i)
            {
                double p = voicePhase + o.phase + (o.phaseRandom > 0.0 ? nextRandom () * o.phaseRandom : 0.0);
                const bool centre = i >= n || o.unison[(size_t) i].centre;
                if (! centre)
                    p += i * 0.009375 + nextRandom () * voicePhaseRandom;
                o.lanePhase[(size_t) i] = frac (p);
            }
        }
    }
    if (fresh)
    {
        subPhase = 0.0;
        subSample = 0.0f;
        noiseB0 = noiseB1 = noiseB2 = noisePrevious = 0.0f;
    }
}

void SynthVoice::release () noexcept
{
    bendSet = pressureSet = slideSet = panSet = false;
    if (! active)
        return;
    // The release falls from the level reached so far, so a note let go during its attack doesn't
    // jump to full level first.
    releaseLevel = ampLevel;
    releaseProgress = 0.0;
    ampStage = 5;
    filterEnvStage = 5;
}

// A sounding voice stays active and goes to stage 5 with fastRelease set; only an idle one has its
// level zeroed at once.
void SynthVoice::stop () noexcept
{
    if (active)
    {
        fastRelease = true;
        filterEnvStage = 0;
        filterEnvLevel = 0.0;
        ampStage = 5;
    }
    else
    {
        ampLevel = 0.0;
        ampStage = 0;
    }
}

double SynthVoice::responseCurve (int curve, double x, double exponent, const SynthModSnapshot* m) const noexcept
{
    x = std::clamp (std::isfinite (x) ? x : 0.0, 0.0, 1.0);
    // A drawn curve replaces the exponent altogether. Its 512 entries are interpolated: 0.5 lands
    // at 255.5, midway between entries 255 and 256. At 1.0 the neighbour index is held at 511 to
    // stay inside the table.
    if (m != nullptr && curve >= 0 && curve < 4 && m->hasExpressionTable[(size_t) curve])
    {
        const auto& t = m->expressionTables[(size_t) curve];
        const double p = x * 511.0;
        const int i = std::min ((int) p, 511);
        return t[(size_t) i] + (t[(size_t) std::min (i + 1, 511)] - t[(size_t) i]) * (p - i);
    }
    return exponent == 1.0 ? x : std::pow (x, exponent);
}

// The amount blends between full level and the curve. A linear velocity of 0.5 gives 0.5 at amount
// 1, 0.75 at amount 0.5 and 1.0 at amount 0.
double SynthVoice::velocityValue (const SynthModSnapshot* m) const noexcept
{
    const double exponent = settings != nullptr ? settings->velocityCurve.load (relaxed) : 1.0;
    const double amount = settings != nullptr ? settings->velocityAmount.load (relaxed) : 1.0;
    return 1.0 - (1.0 - responseCurve (0, velocity, exponent, m)) * amount;
}

// The value is taken at the phase where the span of n samples begins, and the voice's own phase is
// moved on afterwards. In mode 1 the LFO runs a single cycle and then holds its end.
void SynthVoice::evaluateLfos (int n) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        auto& l = lfos[(size_t) i];
        const double phaseNow = l.perVoice ? l.ownPhase : l.sharedPhase;
        const double p = l.mode == 1 ? (l.finished ? 1.0 : std::min (phaseNow, 1.0)) : frac (phaseNow);
        l.position = p;
        double value = 0.0;
        if (l.shape == 7)
        {
            // the drawn table comes with the span's snapshot
            value = l.output;
        }
        else
        {
            const double q = (l.mode == 1 && l.finished) ? 0.99999 : p;
            switch (l.shape)
            {
                case 0:
                    value = 0.5 - 0.5 * std::cos (twoPi * q);
                    break;
                case 1:
                    value = q < 0.5 ? 2.0 * q : 2.0 - 2.0 * q;
                    break;
                case 2:
                    value = q;
                    break;
                case 3:
                    value = 1.0 - q;
                    break;
                case 4:
                    value = q < 0.5 ? 1.0 : 0.0;
                    break;
                case 5:
                    value = l.held;
                    break;
                case 6:
                    value = l.held + (l.next - l.held) * (0.5 - 0.5 * std::cos (pi * q));
                    break;
                default:
                    value = 0.0;
                    break;
            }
        }
        if (l.smooth > 0.0001 && ! l.restartSmoothing)
        {
            // The time constant follows the LFO's period, up to 2 seconds: smooth 1 at 2 Hz gives
            // 0.075 s. The exponential takes the span length into account, so settling speed
            // doesn't depend on how the samples are divided.
            const double T = std::min (l.smooth * 0.15 / std::max (l.rate, 0.05), 2.0);
            l.smoothed += (value - l.smoothed) * (1.0 - std::exp (-n / (T * sampleRate)));
        }
        else
            l.smoothed = value;
        l.output = l.smoothed;
        l.restartSmoothing = false;

        if (l.perVoice)
        {
            if (! l.finished)
            {
                // At 2 Hz and 48000 samples per second, a span of 480 adds 0.02 of a cycle.
                l.ownPhase += n * l.rate / sampleRate;
                if (l.ownPhase >= 1.0)
                {
                    if (l.mode == 1)
                    {
                        l.finished = true;
                        l.ownPhase = 1.0;
                    }
                    else
                    {
                        l.ownPhase = frac (l.ownPhase);
                        // The old target becomes the new starting value, so the glide of shape 6
                        // joins up across the cycle boundary.
                        l.held = l.next;
                        l.next = nextRandom ();
                    }
                }
            }
        }
        else
        {
            // The shared phase keeps counting whole cycles, and its integer part shows when one
            // has passed. The random values still come from this voice's own generator.
            const auto cycle = (std::int64_t) std::floor (l.sharedPhase);
            if (cycle != l.lastSharedCycle)
            {
                l.lastSharedCycle = cycle;
                l.held = l.next;
                l.next = nextRandom ();
            }
        }
    }
}

double SynthVoice::sourceValue (int source, const SynthModSnapshot* m) const noexcept
{
    const auto& s = *settings;
    switch (source)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return s.macros[(size_t) source].load (relaxed);
        case modsource::velocity:
            return velocityValue (m);
        case modsource::pressure:
            return responseCurve (1, pressure, s.pressureCurve.load (relaxed), m);
        case modsource::slide:
            return responseCurve (2, slide, s.slideCurve.load (relaxed), m);
        case 8:
        case 9:
        case 10:
        case 11:
            return lfos[(size_t) (source - 8)].output;
        case modsource::amplitudeEnvelope:
            return ampLevel;
        case modsource::panExpression:
            return responseCurve (3, panExpression, 1.0, m);
        // Every source number not listed above reads as the filter envelope, so a new source needs
        // its own case.
        default:
            return filterEnvLevel;
    }
}

void SynthVoice::evaluateRoutes (const SynthModSnapshot* m) noexcept
{
    sums.fill (0.0);
    autoPanOff = false;
    // The effect offsets are cleared only if the last call wrote some. This happens before the
    // null check, so losing the snapshot also removes the old modulation.
    if (fxOffsetsWritten)
    {
        for (auto& slot : fxOffsets)
            slot.fill (0.0f);
        fxOffsetsWritten = false;
    }
    if (m == nullptr)
        return;
    for (int r = 0; r < m->routeCount; ++r)
    {
        const auto& route = m->routes[(size_t) r];
        if (! route.enabled)
            continue;
        double d = sourceValue (route.source, m);
        if (route.hasCurve)
        {
            const double x = std::clamp (d, 0.0, 1.0) * 32.0;
            // The route curve has 33 entries for 32 segments. Holding k at 31 lets an input of 1.0
            // reach the last entry without reading past it.
            const int k = std::min ((int) x, 31);
            d = route.curve[(size_t) k] + (route.curve[(size_t) k + 1] - route.curve[(size_t) k]) * (x - k);
        }
        // A bipolar route maps 0 to 1 onto -1 to 1: a source of 0.75 at depth 0.4 gives 0.2,
        // against 0.3 when unipolar. Routes to one target add up.
        const double v = (route.bipolar ? 2.0 * d - 1.0 : d) * route.depth;
        if (route.target >= 0 && route.target < modtarget::numSoundTargets)
            sums[(size_t) route.target] += v * modTargetScale (route.target);
        else if (route.target >= modtarget::firstEffect && route.target <= modtarget::lastEffect)
        {
            fxOffsets[(size_t) effectSlotOfTarget (route.target)][(size_t) effectParameterOfTarget (route.target)] +=
                (float) v;
            fxOffsetsWritten = true;
        }
        // Set by any enabled route from the pan expression to a pan target, even at depth 0.
        if (route.source == modsource::panExpression && route.target >= modtarget::panA
            && route.target <= modtarget::noisePan)
            autoPanOff = true;
    }
}

} // namespace quirkstave
