/*
 * Moves a bent note to a recording whose root lies nearer to the pitch now sounding, so that one
 * sample is not stretched too far. trySwitch picks the region, copies the voice into a free one,
 * aligns it in time and phase, matches its loudness and marks the two voices as fading in and out.
 * crossfadeGain then gives the gain of either voice from the shared phase and correlation, and
 * readLinear fetches the samples compared on the way. The last switch is remembered so that other
 * layers of the same note start at the same offset.
 */
#include "instruments/soundfont/SoundFontEngine.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
// Blends two fade curves by how alike the waveforms are. Up to a correlation of 0.7 it is a sine,
// with both voices at 0.707 halfway, which keeps the power of unrelated signals steady. At 1 it is
// linear, with 0.5 each, since equal waveforms add in amplitude.
float crossfadeGain (const SoundFontVoice& v, float phase) noexcept
{
    const float x = v.crossfadeState > 0 ? phase : 1.0f - phase;
    const float a = std::max (0.0f, (v.crossfadeCorrelation - 0.7f) / 0.3f);
    return std::sin (x * 3.14159265f / 2.0f) * (1.0f - a) + a * x;
}

float SoundFontEngine::readLinear (const SoundFontRegion& r, uint32_t loopStart, uint32_t loopEnd,
                                   double position) const noexcept
{
    const bool loop = loopStart < loopEnd;
    // loopEnd belongs to the loop, so its length is loopEnd - loopStart + 1. In a loop from 100 to
    // 199, position 200.5 reads at 100.5.
    if (loop && position >= loopEnd + 1.0)
        position = loopStart + std::fmod (position - loopStart, (double) loopEnd - loopStart + 1.0);
    // Positions outside the region read as silence. This also protects the unsigned cast and the
    // end - 1 below.
    if (position < r.start || position >= r.end || r.start >= r.end)
        return 0.0f;
    const auto i = (uint32_t) position;
    const double t = position - i;
    // The last loop sample is blended with the first, so the seam has no jump; without a loop the
    // final sample is blended with itself.
    uint32_t next = (loop && i >= loopEnd) ? loopStart : i + 1;
    next = std::min (next, r.end - 1);
    return (float) (samples[i] * (1.0 - t) + samples[next] * t) * sampleScale;
}

namespace
{
// Source samples to advance per output frame; 1200 cents more double it.
double increment (const SoundFontVoice& v) noexcept
{
    return std::exp2 (v.pitchCents / 1200.0) * v.pitchFactor;
}

// The same wrap as in readLinear, for positions that are used as table indices or stored.
double wrapInto (double q, uint32_t loopStart, uint32_t loopEnd) noexcept
{
    if (loopStart < loopEnd && q >= loopEnd + 1.0)
        return loopStart + std::fmod (q - loopStart, (double) loopEnd - loopStart + 1.0);
    return q;
}

// Correlation from -1 to 1 of two curves after removing their means, so only their shape counts,
// not their level. A flat curve gives 0 instead of a division by zero.
template <size_t N>
double pearson (const float (&a)[N], const float (&b)[N]) noexcept
{
    double ma = 0.0, mb = 0.0;
    for (size_t j = 0; j < N; ++j)
    {
        ma += a[j];
        mb += b[j];
    }
    ma /= N;
    mb /= N;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t j = 0; j < N; ++j)
    {
        sab += (a[j] - ma) * (b[j] - mb);
        saa += (a[j] - ma) * (a[j] - ma);
        sbb += (b[j] - mb) * (b[j] - mb);
    }
    if (sbb <= 1e-9 || saa <= 0.0)
        return 0.0;
    return sab / std::sqrt (saa * sbb);
}
} // namespace

// Returns the new voice when a switch starts and null otherwise. The early tests are cheap and
// repeat on each call; a failure from the region search on starts a pause.
SoundFontVoice* SoundFontEngine::trySwitch (SoundFontVoice& v, int frames) noexcept
{
    const double rate = outputSampleRate;
    auto coolDown = [&] () -> SoundFontVoice*
    {
        // A tenth of a second in frames, 4410 at 44100 Hz, so that a fruitless search is not
        // repeated for each rendered piece.
        v.switchCooldown = (int) (rate * 0.1);
        return nullptr;
    };
    if (v.crossfadeState != 0 || v.isReleased ())
        return nullptr;
    if (v.switchCooldown > 0)
    {
        v.switchCooldown -= frames;
        return nullptr;
    }
    const double c = channelBend (v.channel);
    if (std::abs (c) < 0.5)
        return nullptr;
    const auto& R = *v.region;
    // Distances to a root mean semitones only if the pitch follows the keys at 100 cents each; the
    // candidates must meet the same condition.
    if (R.keyTracking != 100)
        return nullptr;
    const double sounding = v.key + c;
    const double w = std::abs (sounding - R.root ());
    if (w < 0.75)
        return nullptr;

    // The nearest root, at least half a semitone nearer than the current one.
    const auto* preset = presetAt (v.presetIndex);
    if (preset == nullptr)
        return coolDown ();
    const SoundFontRegion* S = nullptr;
    // Half a semitone of advantage is required, so a note does not hop between two roots about
    // equally far away. Key 60 bent by 3 sounds at 63; with a root of 60, w is 3 and a candidate
    // must be less than 2.5 away.
    double threshold = w - 0.5;
    const int k0 = (int) (sounding + 0.5);
    for (int k = k0 - 7; k <= k0 + 7; ++k)
    {
        if (k < 0 || k > 127)
            continue;
        const SoundFontRegion* layerMatch = nullptr;
        const SoundFontRegion* panMatch = nullptr;
        int order = 0;
        float panDistance = 0.0f;
        for (const auto& r : preset->regions)
        {
            if (k < r.keyLow || k > r.keyHigh || v.midiVelocity < r.velLow || v.midiVelocity > r.velHigh)
                continue;
            // Counts the regions that match this key and velocity. The one at the voice's own
            // layer index is preferred, so layers stay in their roles; failing that, the region
            // with the closest pan is taken.
            if (order++ == v.layerIndex)
                layerMatch = &r;
            const float d = std::abs (r.pan - R.pan);
            if (panMatch == nullptr || d < panDistance)
            {
                panMatch = &r;
                panDistance = d;
            }
        }
        const auto* candidate = layerMatch != nullptr ? layerMatch : panMatch;
        if (candidate == nullptr || candidate == &R || candidate->keyTracking != 100)
            continue;
        const double distance = std::abs (sounding - candidate->root ());
        // Each hit tightens the threshold, so the nearest root wins and a tie keeps the first one
        // found.
        if (distance < threshold)
        {
            S = candidate;
            threshold = distance;
        }
    }
    if (S == nullptr)
        return coolDown ();
    // A looped and an unlooped recording are not exchanged, since one would run out while the
    // other holds on.
    if (S->loops () != v.loops ())
        return coolDown ();
    SoundFontVoice* N = nullptr;
    for (auto& x : voices)
        if (x.isFree ())
        {
            N = &x;
            break;
        }
    if (N == nullptr)
        return coolDown ();

    // Time alignment.
    double A = (v.position - R.start) / R.sampleRate * S->sampleRate + S->start;
    // A voice already in its loop enters the new loop at its start; one still before the loop goes
    // to the same time, but no further than that start. Without loops, a target with 64 samples or
    // fewer left is not worth a fade.
    if (v.loops ())
        A = v.position >= v.loopStart ? (double) S->loopStart : std::min (A, (double) S->loopStart);
    else if (A >= (double) S->end - 64.0)
        return coolDown ();

    // The copy lets the new voice continue the old one's state; the fields that depend on the
    // region are then replaced.
    const SoundFontVoice old = v;
    *N = v;
    N->region = S;
    // Takes out the old region's attenuation and puts in the new one's: from 6 dB to 2 dB raises
    // the gain by 4 dB.
    N->noteGainDb = v.noteGainDb + R.attenuation - S->attenuation;
    const auto* ch = existingChannel (v.channel);
    soundFontPanFactors ((ch != nullptr ? ch->panOffset : 0.0f) + S->pan, N->panLeft, N->panRight);
    computePitch (*N, c);
    N->loopStart = S->loops () ? S->loopStart : 0;
    N->loopEnd = S->loops () ? S->loopEnd : 0;
    startFilter (*N, S->filterCutoff, S->filterQ, rate);

    const double oldInc = increment (old), newInc = increment (*N);
    double h = A;
    double correlation = 0.0;
    // Another layer of the same note has switched in this render pass. Using its offset keeps the
    // layers in step with each other, and the search is skipped.
    if (lastSwitch.renderCounter == renderCounter && lastSwitch.playIndex == v.playIndex)
    {
        h = A + lastSwitch.offset;
        correlation = lastSwitch.correlation;
    }
    else
    {
        const double L = (double) S->loopEnd - S->loopStart;
        // The coarse search needs a voice inside its loop and a target loop longer than 50 ms,
        // where the starting point can make an audible difference in loudness movement.
        if (! loudnessTable.empty () && v.loops () && A == (double) S->loopStart && L > S->sampleRate * 0.05)
        {
            const size_t last = loudnessTable.size () - 1;
            float P[32], Q[32];
            for (int j = 0; j < 32; ++j)
            {
                // Samples the loudness ahead of the old voice at 32 points, 240 output frames
                // apart; the table has one entry per 240 samples.
                const double q = wrapInto (v.position + j * 240.0 * oldInc, v.loopStart, v.loopEnd);
                P[j] = loudnessTable[std::min ((size_t) (q / 240.0), last)];
            }
            double mean = 0.0, variance = 0.0;
            for (float p : P)
                mean += p;
            mean /= 32.0;
            for (float p : P)
                variance += (p - mean) * (p - mean);
            variance /= 32.0;
            // An almost steady loudness has no shape to match, so the loop start is kept.
            if (variance > 0.25)
            {
                // Tries loop starts about 120 output frames apart. A loop of 24000 samples at a
                // step of 1 gives 200 of them, and the limit of 400 bounds the work.
                const int m = std::clamp ((int) ((L + 1.0) / (newInc * 120.0)), 1, 400);
                // A start must correlate better than 0.2 to replace the loop start.
                double best = 0.2;
                for (int k = 0; k < m; ++k)
                {
                    const double sk = S->loopStart + k * (L + 1.0) / m;
                    for (int j = 0; j < 32; ++j)
                    {
                        const double q = wrapInto (sk + j * 240.0 * newInc, S->loopStart, S->loopEnd);
                        Q[j] = loudnessTable[std::min ((size_t) (q / 240.0), last)];
                    }
                    const double score = pearson (P, Q);
                    if (score > best)
                    {
                        best = score;
                        h = sk;
                    }
                }
            }
        }

        // Fine: the offset within one period whose waveform matches best.
        const double f = 8.1758 * std::exp2 (sounding / 12.0);
        // Compares about two periods of the sounding pitch: at 440 Hz and 44100 Hz that is 200
        // frames. The upper limit of 512 is also the size of the buffer o.
        const int W = std::clamp ((int) (2.0 * rate / f), 64, 512);
        const double T = rate / f * newInc;
        const int n = std::clamp ((int) T, 1, 24);
        float o[512];
        double eOld = 0.0;
        for (int j = 0; j < W; ++j)
        {
            o[j] = readLinear (R, old.loopStart, old.loopEnd, old.position + j * oldInc);
            eOld += (double) o[j] * o[j];
        }
        // Below the lowest possible score of -1, so the first offset is accepted in any case.
        double bestScore = -2.0, bestX = h;
        for (int i = 0; i < n; ++i)
        {
            const double x = h + i * T / n;
            double dot = 0.0, eNew = 0.0;
            for (int j = 0; j < W; ++j)
            {
                const float y = readLinear (*S, N->loopStart, N->loopEnd, x + j * newInc);
                dot += (double) o[j] * y;
                eNew += (double) y * y;
            }
            // Divided by both energies, so a louder recording gains no advantage; silence scores 0
            // rather than dividing by zero.
            const double score = (eOld <= 1e-12 || eNew <= 1e-12) ? 0.0 : dot / std::sqrt (eOld * eNew);
            if (score > bestScore)
            {
                bestScore = score;
                bestX = x;
            }
        }
        h = bestX;
        correlation = bestScore;
    }
    // The offset searches can step past the loop's end, so the position is brought back before it
    // is stored.
    if (N->loops () && h >= N->loopEnd + 1.0)
        h = wrapInto (h, N->loopStart, N->loopEnd);
    N->position = h;

    // Loudness match.
    double e1 = 0.0, e2 = 0.0;
    for (int j = 0; j < 4096; ++j)
    {
        const float a = readLinear (R, old.loopStart, old.loopEnd, old.position + j * oldInc);
        const float b = readLinear (*S, N->loopStart, N->loopEnd, h + j * newInc);
        e1 += (double) a * a;
        e2 += (double) b * b;
    }
    // Removes the correction from an earlier switch, so that corrections do not pile up. With
    // equal attenuations, a gain of -10 dB that includes 3 dB has a base of -13; if the new
    // recording has twice the energy, comp is -3 + 3 = 0 and the gain stays at -13.
    const float base = N->noteGainDb - v.loudnessCompensationDb;
    double comp = (e1 > 1e-9 && e2 > 1e-9) ? 10.0 * std::log10 (e1 / e2) + v.noteGainDb - base : 0.0;
    comp = std::clamp (comp, -12.0, 12.0);
    N->loudnessCompensationDb = (float) comp;
    N->noteGainDb = base + (float) comp;

    const double limited = std::clamp (correlation, 0.0, 1.0);
    // Stored relative to A, because another layer has its own starting point to add it to.
    lastSwitch = {renderCounter, v.playIndex, h - A, limited};

    // Phase gained per output frame: a fade of 50 ms at 48000 Hz takes 2400 steps. Both voices get
    // the same step and correlation, so their gains stay matched.
    const float step = (float) (1.0 / (crossfadeSeconds * rate));
    N->crossfadeState = 1;
    N->crossfadePhase = 0.0f;
    N->crossfadeStep = step;
    N->crossfadeCorrelation = (float) limited;
    N->switchCooldown = (int) (rate * 0.1);
    v.crossfadeState = -1;
    v.crossfadePhase = 0.0f;
    v.crossfadeStep = step;
    v.crossfadeCorrelation = (float) limited;
    return N;
}
} // namespace quirkstave
