/*
 * Turns a stream of samples into overlapping analysis frames of level, clipping, spectrum, pitch,
 * growl and punch. Samples go into a ring, and with decimation on also through a low-pass into a
 * second ring that feeds the pitch search. Once per hop the newest window is copied out and
 * measured in a fixed order: level, spectrum, the gated envelope steps, then pitch, whose last
 * steps are growl and punch. Later steps read members that earlier ones leave behind, and run
 * counters, remembered lags and envelopes carry over between frames, so samples must arrive in
 * order, after prepare.
 */
#include "voice/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Symmetric taps that sum to about 0.816, so the decimated signal is quieter than the input. That
// does no harm to the pitch search, which works on a normalised correlation; the levels are taken
// from the undecimated window.
constexpr float decimationTaps[9] = {0.0119f, 0.0451f, 0.101f, 0.158f, 0.184f, 0.158f, 0.101f, 0.0451f, 0.0119f};

int usedDecimation (int d) noexcept
{
    // Keeps the divisor in rate / d at 1 or more, whatever value was stored in the setting.
    return juce::jlimit (1, 8, d);
}

/** The newest windowSize samples of a ring whose next write goes to index write, oldest first. */
void copyNewest (const std::array<float, PitchTracker::ringSize>& ring, int write,
                 std::array<float, PitchTracker::windowSize>& out) noexcept
{
    // Adding ringSize keeps the left side of % from going negative. With a ring of 8, a window of
    // 4 and write at 2, start is 6: indices 6 and 7 are copied first, then 0 and 1.
    const int start = (write - PitchTracker::windowSize + PitchTracker::ringSize) % PitchTracker::ringSize;
    const int first = std::min (PitchTracker::windowSize, PitchTracker::ringSize - start);
    std::copy (ring.begin () + start, ring.begin () + start + first, out.begin ());
    std::copy (ring.begin (), ring.begin () + (PitchTracker::windowSize - first), out.begin () + first);
}

/** The sum of x[i]² in double, in four interleaved running sums so that the additions need not
    wait for each other. */
double sumOfSquares (const float* x, int n) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += (double) x[i] * x[i];
        s1 += (double) x[i + 1] * x[i + 1];
        s2 += (double) x[i + 2] * x[i + 2];
        s3 += (double) x[i + 3] * x[i + 3];
    }
    // Takes the up to three samples left over when n is no multiple of 4.
    for (; i < n; ++i)
        s0 += (double) x[i] * x[i];
    return (s0 + s1) + (s2 + s3);
}
} // namespace

PitchTracker::PitchTracker ()
{
    // Dividing by windowSize - 1 makes the window symmetric, with zero at both ends. It depends on
    // no sample rate, so prepare need not rebuild it.
    for (int i = 0; i < windowSize; ++i)
        hannWindow[(size_t) i] =
            (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (windowSize - 1)));
    prepareEnvelopeGrid ();
}

PitchTracker::~PitchTracker () = default;

// Sets the lag range, sizes the work buffers and restarts the stream position. It assigns vectors
// and so may allocate, unlike the per-sample path.
void PitchTracker::prepare (double rate, int hopSize)
{
    hop = juce::jlimit (64, 1024, hopSize);
    sampleRate = rate;
    minLag = std::max (2, (int) (rate / 1000.0));
    maxLag = std::min (512, (int) (rate / 70.0));
    inputRing.fill (0.0f);
    decimatedRing.fill (0.0f);
    // One entry per lag from 0 to maxLag. detectPitch also limits its longest lag by this size, so
    // the two must stay in step.
    nsdf.assign ((size_t) std::max (0, maxLag) + 1, 0.0f);
    lagFft.prepare (10);
    lagInverseFft.prepare (9);
    for (auto* v : {&halvesRe, &halvesIm, &halvesSpectrumRe, &halvesSpectrumIm, &lagProducts})
        v->assign (windowSize, 0.0);
    lagSpectrumRe.assign (windowSize / 2 + 1, 0.0);
    lagSpectrumIm.assign (windowSize / 2 + 1, 0.0);
    prepareEnvelopeGrid ();
    inputWrite = inputFill = 0;
    decimatedWrite = decimatedFill = decimationPhase = 0;
    decimationHistory.fill (0.0f);
    hopCounter = 0;
    totalSamples = 0;
    previousLag = 0;
    // Any count above 8 makes detectPitch treat the next pitch as the start of a phrase.
    unvoicedRun = 999;
}

// Takes one sample and returns true when it completed a frame; otherwise frame is left untouched.
bool PitchTracker::pushSample (float x, Frame& frame) noexcept
{
    inputRing[(size_t) inputWrite] = x;
    inputWrite = (inputWrite + 1) % ringSize;
    inputFill = std::min (ringSize, inputFill + 1);
    ++totalSamples;

    const int d = usedDecimation (pitchDecimation.load (std::memory_order_relaxed));
    if (d > 1)
    {
        // Shifts the history one place so that index 0 is the newest sample. The ranges overlap
        // towards higher indices, so the copy has to run from the back.
        std::copy_backward (decimationHistory.begin (), decimationHistory.end () - 1, decimationHistory.end ());
        decimationHistory[0] = x;
        // The filter is evaluated for one sample in d, though the history takes in each. The >=
        // matters when the setting drops while running: with the phase at 5 and d going from 8 to
        // 2, the next sample fires at once.
        if (++decimationPhase >= d)
        {
            decimationPhase = 0;
            float y = 0.0f;
            for (int i = 0; i < 9; ++i)
                y += decimationTaps[i] * decimationHistory[(size_t) i];
            decimatedRing[(size_t) decimatedWrite] = y;
            decimatedWrite = (decimatedWrite + 1) % ringSize;
            decimatedFill = std::min (ringSize, decimatedFill + 1);
        }
    }

    // hopCounter keeps counting while the ring fills, so with a hop no longer than the window the
    // first frame comes as soon as a full window exists, and later ones every hop samples.
    if (++hopCounter >= hop && inputFill >= windowSize)
    {
        hopCounter = 0;
        analyse (frame);
        return true;
    }
    return false;
}

// Appends to frames without clearing it. Samples that do not complete a hop stay in the rings, so
// a stream may be cut into blocks of any size.
void PitchTracker::processSamples (const float* samples, int count, std::vector<Frame>& frames)
{
    Frame frame;
    for (int i = 0; i < count; ++i)
        if (pushSample (samples[i], frame))
            frames.push_back (frame);
}

PitchTracker::Frame& PitchTracker::analyse (Frame& frame) noexcept
{
    copyNewest (inputRing, inputWrite, analysisBuffer);

    // Starts from defaults, since the early returns here and in detectPitch leave later fields
    // unset.
    frame = Frame ();
    frame.startSample = totalSamples - windowSize;
    // lagProducts still belongs to the previous window; until detectPitch renews it, correlationAt
    // must sum directly.
    lagProductsFresh = false;

    // The level and peak cover the newest n samples only, while clip below uses the whole window.
    // The lower limit of 16 also keeps the division by n valid.
    const int n = juce::jlimit (16, windowSize, levelWindow.load (std::memory_order_relaxed));
    const int first = windowSize - n;
    const double squares = sumOfSquares (analysisBuffer.data () + first, n);
    // The largest magnitude in four running maxima, then the first sample that reaches it.
    std::array<float, 4> peaks{};
    int i = first;
    for (; i + 4 <= windowSize; i += 4)
        for (int l = 0; l < 4; ++l)
            peaks[(size_t) l] = std::max (peaks[(size_t) l], std::abs (analysisBuffer[(size_t) (i + l)]));
    for (; i < windowSize; ++i)
        peaks[0] = std::max (peaks[0], std::abs (analysisBuffer[(size_t) i]));
    const float peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
    int peakIndex = first;
    // The index counts from the window's start, not from first. The negated >= steps over a NaN
    // sample, and with a peak of 0 the index stays at first.
    while (peak > 0.0f && peakIndex < windowSize - 1 && ! (std::abs (analysisBuffer[(size_t) peakIndex]) >= peak))
        ++peakIndex;
    frame.rms = (float) std::sqrt (squares / n);
    frame.peak = peak;
    frame.peakIndex = peakIndex;

    const float t = juce::jlimit (0.02f, 0.99f, clipThreshold.load (std::memory_order_relaxed));
    double over = 0.0;
    for (const float x : analysisBuffer)
        if (std::abs (x) > t)
            over += std::abs (x) - t;
    // The mean excess over t, as a share of the largest excess a full-scale sample can have. With
    // t at 0.8 and a quarter of the samples at 0.9, that is 0.025 / 0.2 = 0.125.
    frame.clip = (float) juce::jlimit (0.0, 1.0, over / windowSize / (1.0 - t));

    slowRmsMax = std::max (slowRmsMax * 0.999f, frame.rms);

    // Near silence ends the frame here with level and clip only. The old spectrum fades rather
    // than being cleared, so a sound that returns after a few frames shows up as a strong rise in
    // flux.
    if (frame.rms < 0.0001f)
    {
        ++unvoicedRun;
        ++quietRun;
        levelEnvelope *= 0.994f;
        loudRun = 0;
        for (auto& v : previousSpectrum)
            v *= 0.6f;
        haveSmoothedAutocorr = false;
        growlHold *= 0.9f;
        return frame;
    }

    // Must precede the gate below, which reads highBandRatio, and detectPunch, which reads
    // fluxRatio and centroidHz.
    measureSpectrum (frame);

    levelEnvelope = std::max (levelEnvelope * 0.994f, frame.rms);
    // Counts frames in a row that stay within a quarter of the decaying envelope; detectPunch uses
    // it to tell a recent start from a long-held sound.
    loudRun = (frame.rms < 0.25f * levelEnvelope || frame.rms < 0.0003f) ? 0 : loudRun + 1;

    if (frame.rms > std::max (0.06f * slowRmsMax, 0.003f) && frame.highBandRatio < 0.5f)
    {
        // Has to be tested before quietRun is cleared below. Gaps of up to 8 quiet frames leave
        // the phrase running.
        if (quietRun > 8)
            resetPhrase ();
        ++voicedRun;
        quietRun = 0;
        if (spectralEnvelope (frame))
        {
            if (lateShapeEnabled.load (std::memory_order_relaxed))
                lateEnvelope (frame);
            matchVowel (frame);
            trackFormants (frame);
        }
    }
    else
    {
        ++quietRun;
    }

    // Runs even when the gate above failed, so a frame can carry a pitch without envelope results.
    detectPitch (frame);
    return frame;
}

void PitchTracker::measureSpectrum (Frame& frame) noexcept
{
    for (int i = 0; i < windowSize; ++i)
        fftBuffer[(size_t) i] = analysisBuffer[(size_t) i] * hannWindow[(size_t) i];
    // The real-only transform works in place and needs twice the window's length; the second half
    // is its workspace.
    std::fill (fftBuffer.begin () + windowSize, fftBuffer.end (), 0.0f);
    spectrumFft.performRealOnlyForwardTransform (fftBuffer.data (), true);
    // The magnitudes as JUCE's frequency-only transform gives them, without its hypot per bin.
    const float* bins = fftBuffer.data ();
    for (int i = 0; i <= windowSize / 2; ++i)
        spectrumMagnitude[(size_t) i] = std::sqrt (bins[2 * i] * bins[2 * i] + bins[2 * i + 1] * bins[2 * i + 1]);

    const double binHz = sampleRate / windowSize;
    const int lo = std::max (1, (int) (100.0 / binHz));
    const int hi = std::min (511, (int) (9000.0 / binHz));
    const int hb = std::max (lo + 1, (int) (5000.0 / binHz));
    double s = 0.0, c = 0.0, h = 0.0;
    for (int i = lo; i <= hi; ++i)
    {
        const double m = spectrumMagnitude[(size_t) i];
        s += m;
        c += i * binHz * m;
        if (i >= hb)
            h += m;
    }

    const int lo2 = std::max (1, (int) (200.0 / binHz));
    const int hi2 = std::min (511, (int) (8000.0 / binHz));
    double flux = 0.0, total = 0.0, weighted = 0.0;
    for (int i = lo2; i <= hi2; ++i)
    {
        const float m = spectrumMagnitude[(size_t) i];
        // Only rises count, and a rise cannot exceed m itself, so fluxRatio stays within 0..1. The
        // first spectrum has nothing to compare with and gives 0.
        if (hasPreviousSpectrum && m > previousSpectrum[(size_t) i])
            flux += m - previousSpectrum[(size_t) i];
        total += m;
        weighted += i * binHz * m;
        previousSpectrum[(size_t) i] = m;
    }
    hasPreviousSpectrum = true;
    fluxRatio = total > 1e-9 ? (float) (flux / total) : 0.0f;
    centroidHz = total > 1e-9 ? (float) (weighted / total) : 0.0f;

    if (s > 1e-9)
    {
        const double centre = juce::jlimit (450.0, 1500.0, c / s);
        // A logarithmic scale from 450 Hz at 0 to 1500 Hz at 1, the constant being their ratio. A
        // centre of about 822 Hz gives 0.5.
        frame.brightness = (float) (std::log (centre / 450.0) / std::log (3.3333333333333335));
        frame.highBandRatio = (float) juce::jlimit (0.0, 1.0, h / s);
    }
}

double PitchTracker::correlationAt (int lag) const noexcept
{
    // The two energy terms of the normalisation, for one lag only.
    const float* x = pitchSource;
    // The stored products hold for lags up to half the window; longer ones take the direct sum
    // below. Both read the signal detectPitch last put in pitchSource.
    if (lagProductsFresh && lag >= 0 && lag <= windowSize / 2)
    {
        const double m = lagHead[(size_t) lag] + lagTail[(size_t) lag];
        return m > 1e-12 ? 2.0 * lagProducts[(size_t) lag] / m : 0.0;
    }
    double r = 0.0, head = 0.0, tail = 0.0;
    for (int j = 0; j < windowSize - lag; ++j)
    {
        r += (double) x[j] * x[j + lag];
        head += (double) x[j] * x[j];
        tail += (double) x[j + lag] * x[j + lag];
    }
    const double m = head + tail;
    return m > 1e-12 ? 2.0 * r / m : 0.0;
}

float PitchTracker::bestCorrelation (int centre, int radius) const noexcept
{
    if (radius < 0)
        return 0.0f;
    float best = 0.0f;
    for (int lag = centre - radius; lag <= centre + radius; ++lag)
    {
        if (lag < hopLo || lag >= 992)
            continue;
        // nsdf is filled for this frame only up to hopHi, so a longer lag, such as twice the
        // chosen one, is worked out on demand.
        const float v = lag <= hopHi ? nsdf[(size_t) lag] : (float) correlationAt (lag);
        best = std::max (best, v);
    }
    return best;
}

bool PitchTracker::periodBelowRange (int lag, int lo) const noexcept
{
    // A shorter period shows as a peak at lag / k; only those below the range go unseen (the
    // candidates cover the rest). Up to four periods: tones two octaves above the range.
    const float level = 0.9f * nsdf[(size_t) lag];
    for (int k = 2; k <= 4; ++k)
    {
        const double sub = (double) lag / k;
        const int centre = (int) std::lround (sub);
        // With lo at 48 and a lag of 80, k = 2 tests lags 39 to 41. A 1200 Hz tone at 48 kHz has
        // its period there, so the pick at 80 is refused instead of reading as 600 Hz.
        if (sub >= lo || centre - 1 < 1)
            continue;
        const double a = correlationAt (centre - 1), b = correlationAt (centre), c = correlationAt (centre + 1);
        const double den = a - 2.0 * b + c;
        // The parabola's top only where the middle lag is the peak: on a slope it runs off.
        const double peak =
            b >= a && b >= c && den < -1e-9 ? b - (a - c) * (a - c) / (8.0 * den) : std::max ({a, b, c});
        if (peak >= level)
            return true;
    }
    return false;
}

void PitchTracker::detectPitch (Frame& frame) noexcept
{
    const int d = usedDecimation (pitchDecimation.load (std::memory_order_relaxed));
    double rate = sampleRate;
    pitchSource = analysisBuffer.data ();
    // Until the decimated ring holds a full window, the search runs on the full-rate one.
    if (d > 1 && decimatedFill >= windowSize)
    {
        copyNewest (decimatedRing, decimatedWrite, pitchBuffer);
        pitchSource = pitchBuffer.data ();
        rate = sampleRate / d;
    }

    if (rate != lagRate && lagRate > 0.0)
    {
        // The decimated buffer fills after the window: a remembered lag counted at the other rate
        // would lock the pitch an octave off.
        previousLag = (int) std::lround (previousLag * rate / lagRate);
        anchorLag = (int) std::lround (anchorLag * rate / lagRate);
    }
    lagRate = rate;

    // Lags for 1000 Hz down to 70 Hz. At 48 kHz the cap of 512 stops at about 94 Hz; decimating by
    // 2 gives lags 24 to 342 and reaches about 70 Hz.
    const int lo = std::max (2, (int) (rate / 1000.0));
    const int hi = std::min ({512, (int) (rate / 70.0), (int) nsdf.size () - 1});
    hopLo = lo;
    hopHi = hi;
    if (lo > hi)
    {
        ++unvoicedRun;
        return;
    }

    // Normalised square difference; the energy terms lose one sample at each end per lag.
    const float* x = pitchSource;
    const double energy = sumOfSquares (x, windowSize);
    // A lag up to half the window pairs samples within the first half, within the second, or
    // across them. With A the first half and B the second, the spectrum of the products is
    // |A|² + |B|² + conj(A)·B shifted by half the window, and the zeros after each half keep the
    // circular products linear over that range. The zeros stay from prepare.
    constexpr int half = windowSize / 2;
    std::copy (x, x + half, halvesRe.begin ());
    std::copy (x + half, x + windowSize, halvesIm.begin ());
    // One complex transform handles both real halves, A as the real part and B as the imaginary
    // part; the loop below separates them by their symmetry.
    lagFft.transform (halvesRe.data (), halvesIm.data (), halvesSpectrumRe.data (), halvesSpectrumIm.data (), false);
    {
        // The inverse's scale, a power of two, is exact.
        constexpr double unscale = 1.0 / windowSize;
        const double* zr = halvesSpectrumRe.data ();
        const double* zi = halvesSpectrumIm.data ();
        double* sr = lagSpectrumRe.data ();
        double* si = lagSpectrumIm.data ();
        sr[0] = (zr[0] * zr[0] + zi[0] * zi[0] + zr[0] * zi[0]) * unscale;
        si[0] = 0.0;
        for (int k = 1; k <= half; ++k)
        {
            const int j = windowSize - k;
            const double ar = zr[k] + zr[j], ai = zi[k] - zi[j]; // twice A's bin
            const double br = zi[k] + zi[j], bi = zr[j] - zr[k]; // twice B's bin
            // Alternating the sign from bin to bin is the shift by half the window.
            const double shift = (k & 1) != 0 ? -1.0 : 1.0;
            sr[k] = (ar * ar + ai * ai + br * br + bi * bi + shift * (ar * br + ai * bi)) * (0.25 * unscale);
            si[k] = shift * (ar * bi - ai * br) * (0.25 * unscale);
        }
    }
    lagInverseFft.realInverse (lagSpectrumRe.data (), lagSpectrumIm.data (), lagProducts.data ());
    lagProductsFresh = true;
    double head = energy, tail = energy;
    lagHead[0] = head;
    lagTail[0] = tail;
    // Runs to half the window rather than to hi, because correlationAt reads these terms beyond hi
    // too.
    for (int tau = 1; tau <= windowSize / 2; ++tau)
    {
        head -= (double) x[windowSize - tau] * x[windowSize - tau];
        tail -= (double) x[tau - 1] * x[tau - 1];
        lagHead[(size_t) tau] = head;
        lagTail[(size_t) tau] = tail;
    }
    float g = 0.0f;
    for (int tau = 0; tau <= hi; ++tau)
    {
        if (tau < lo)
        {
            nsdf[(size_t) tau] = 0.0f;
            continue;
        }
        const double m = lagHead[(size_t) tau] + lagTail[(size_t) tau];
        const float v = m > 1e-12 ? (float) (2.0 * lagProducts[(size_t) tau] / m) : 0.0f;
        nsdf[(size_t) tau] = v;
        g = std::max (g, v);
    }
    if (g < 0.25f)
    {
        ++unvoicedRun;
        return;
    }

    const bool continues = previousLag > 0 && unvoicedRun <= 8;
    // A new phrase takes the shortest lag close to the maximum, which avoids multiples of the
    // period. A running one admits weaker peaks and lets the score below decide.
    const float threshold = (continues ? 0.85f : 0.96f) * g;

    struct Candidate
    {
        float value;
        int lag;
    };
    std::array<Candidate, 32> candidates{};
    int numCandidates = 0;
    for (int tau = lo; tau <= hi && numCandidates < 32;)
    {
        if (nsdf[(size_t) tau] <= 0.0f)
        {
            ++tau;
            continue;
        }
        // Each stretch of positive correlation yields one candidate, its highest point, so the
        // candidates are in order of rising lag.
        Candidate best{nsdf[(size_t) tau], tau};
        for (; tau <= hi && nsdf[(size_t) tau] > 0.0f; ++tau)
            if (nsdf[(size_t) tau] > best.value)
                best = {nsdf[(size_t) tau], tau};
        candidates[(size_t) numCandidates++] = best;
    }

    int firstPick = -1, bestPick = -1;
    float bestScore = -1.0f;
    for (int i = 0; i < numCandidates; ++i)
    {
        const auto& c = candidates[(size_t) i];
        if (c.value < threshold)
            continue;
        if (firstPick < 0)
            firstPick = c.lag;
        if (continues)
        {
            // The bonus goes to lags within 0.13 octave, about 1.6 semitones, of the last one.
            // After a lag of 100, a peak of 0.88 at 100 scores 1.23 and beats 0.97 at 200.
            const float score = c.value + (std::abs (std::log2 ((double) c.lag / previousLag)) < 0.13 ? 0.35f : 0.0f);
            if (score > bestScore)
            {
                bestScore = score;
                bestPick = c.lag;
            }
        }
    }
    int chosen = (continues && bestPick > 0) ? bestPick : firstPick;
    // Also catches -1, when nothing was picked. A maximum on the edge of the range may be just the
    // flank of a peak outside it.
    if (chosen <= lo || chosen >= hi)
    {
        ++unvoicedRun;
        return;
    }

    if (! continues)
    {
        anchorLag = chosen;
        hopsSinceAnchor = 0;
    }
    else if (++hopsSinceAnchor <= 3 && anchorLag > 0 && unvoicedRun == 0 && (double) anchorLag / chosen > 1.5)
    {
        // Just after a phrase starts an octave-up pick is likelier an error than a leap.
        const int guarded = chosen;
        for (int i = 0; i < numCandidates; ++i)
        {
            const auto& c = candidates[(size_t) i];
            // With an anchor of 200 and a pick of 100, a peak at 200 of at least 0.8 g takes over,
            // while one at 400 is refused. The longest lag that qualifies wins.
            if (c.value >= 0.8f * g && c.lag > guarded && (double) c.lag / anchorLag < 2.0)
                chosen = c.lag;
        }
    }
    if (chosen >= hi || periodBelowRange (chosen, lo))
    {
        // A guarded lag at the range's edge has no neighbour to refine with; a tone above the
        // range shows first at a multiple of its period, which would read an octave or more low.
        ++unvoicedRun;
        return;
    }
    previousLag = chosen;
    unvoicedRun = 0;

    frame.clarity = juce::jlimit (0.0f, 1.0f, nsdf[(size_t) chosen]);
    const double a = nsdf[(size_t) chosen - 1], b = nsdf[(size_t) chosen], c = nsdf[(size_t) chosen + 1];
    const double den = a - 2.0 * b + c;
    // The top of the parabola through three neighbours. Values 0.8, 0.9 and 0.7 around lag 100
    // give -0.167, so at 48 kHz the pitch is 480.8 Hz, note 70.54.
    const double delta = std::abs (den) > 1e-9 ? juce::jlimit (-0.5, 0.5, 0.5 * (a - c) / den) : 0.0;
    const double f = rate / (chosen + delta);
    frame.pitchNote = (float) (69.0 + 12.0 * std::log2 (f / 440.0));

    // High when the signal repeats better over two periods than over one: 0.9 against 0.6 gives
    // 0.75, and raw becomes about 0.72. The second test looks for strong correlation at half the
    // period.
    float v = (bestCorrelation (2 * chosen, 2) - nsdf[(size_t) chosen]) * 2.5f;
    if (chosen / 2 >= lo + 1)
        v = std::max (v, (bestCorrelation (chosen / 2, 1) - 0.35f) * 1.8f);
    const float raw = juce::jlimit (0.0f, 1.0f, (v - 0.12f) / 0.88f);
    growlHistory = {growlHistory[1], growlHistory[2], raw};
    auto sorted = growlHistory;
    std::sort (sorted.begin (), sorted.end ());
    // The median of three drops a one-frame spike; the hold then rises at once and falls by 1.5%
    // per pitched frame.
    growlHold = std::max (growlHold * 0.985f, sorted[1]);
    frame.growl = growlHold;

    detectPunch (frame);
}

// Called only once detectPitch has accepted a pitch, so its counters advance in pitched frames
// alone. A negative punchState means idle; otherwise it counts the frames since the burst began.
void PitchTracker::detectPunch (Frame& frame) noexcept
{
    if (punchRefractory > 0)
        --punchRefractory;
    if (punchState < 0)
    {
        // The baseline learns only while idle, so a burst does not raise the level it is measured
        // against.
        fluxBaseline = 0.995f * fluxBaseline + 0.005f * fluxRatio;
        if (punchRefractory == 0 && fluxRatio > 0.4f && loudRun <= 56 && frame.clarity < 0.4f)
        {
            punchState = 0;
            punchPeakFlux = fluxRatio;
            punchPeakCentroid = centroidHz;
        }
        return;
    }
    ++punchState;
    if (fluxRatio > punchPeakFlux)
    {
        punchPeakFlux = fluxRatio;
        punchPeakCentroid = centroidHz;
    }
    if (fluxRatio < std::max (1.25f * fluxBaseline, 0.05f))
    {
        // Reported when the burst has died down, not at its start. A baseline of 0.1 and a peak of
        // 0.6 give 0.5 / 0.75, about 0.67; the floor of 0.15 keeps a high baseline from blowing up
        // the result.
        frame.punch =
            juce::jlimit (0.0f, 1.0f, (punchPeakFlux - fluxBaseline) / std::max (0.85f - fluxBaseline, 0.15f));
        frame.punchCentroidHz = punchPeakCentroid;
        punchRefractory = 19;
        punchState = -1;
    }
    else if (punchState > 12)
    {
        // Flux that stays up for more than 12 frames is dropped without a report, and without the
        // waiting time that follows a punch.
        punchState = -1;
    }
}

} // namespace quirkstave
