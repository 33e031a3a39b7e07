// The tracker's model of the vocal tract: an all-pole envelope of the window, its 16-value shape,
// the vowel it matches and the first two formants as jaw and tongue positions.

#include "voice/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace quirkstave
{

namespace
{
// Works on one analysis window at a time: samples are decimated by four, autocorrelated and fitted
// with a linear predictor, whose power response is sampled on a logarithmic grid of 128 points.
// spectralEnvelope leaves that response in envelope and envelopeMean, and its shape in the frame;
// matchVowel scores the shape against the active template slot; trackFormants picks peaks from the
// envelope and blends them with the matched vowel. They depend on that order, and on
// prepareEnvelopeGrid having filled the cosine and sine tables. Smoothing state lasts from frame
// to frame until resetPhrase clears it. Calibration values arrive through atomics, and the
// templates through two slots guarded by activeSlot.
constexpr int gridPoints = 128;
constexpr int gridOrder = 14; // the highest order of the envelopes' models
constexpr double pi = juce::MathConstants<double>::pi;

/** The frequency of each grid point, 150 · 20^(m / 127) Hz; made once per process. */
const std::array<double, gridPoints>& gridHz () noexcept
{
    // Neighbouring points differ by a constant ratio of about 1.024, so a distance in grid points
    // is a musical interval wherever it lies. formantPeakHz repeats this formula for fractional
    // positions, so the two have to change together.
    static const std::array<double, gridPoints> hz = []
    {
        std::array<double, gridPoints> f{};
        for (int m = 0; m < gridPoints; ++m)
            f[(size_t) m] = 150.0 * std::pow (20.0, m / 127.0);
        return f;
    }();
    return hz;
}

/** A low-pass at a tenth of the rate, Hamming-windowed and normalised; made once per process. */
const std::array<float, 15>& decimationFilter () noexcept
{
    static const std::array<float, 15> taps = []
    {
        std::array<float, 15> h{};
        double sum = 0.0;
        for (int i = 0; i < 15; ++i)
        {
            const int x = i - 7;
            // A sinc with its cutoff at 0.1 of the input rate, below the 0.125 that is half the
            // decimated rate. The centre tap is the limit 2 · 0.1 = 0.2, written out because the
            // formula would divide zero by zero there.
            const double s = x == 0 ? 0.2 : std::sin (0.6283185307179586 * x) / (pi * x);
            const double w = 0.54 - 0.46 * std::cos (2.0 * pi * i / 14.0);
            h[(size_t) i] = (float) (s * w);
            sum += s * w;
        }
        // Dividing by the sum makes the taps add up to one, so a steady input keeps its level.
        for (auto& v : h)
            v = (float) (v / sum);
        return h;
    }();
    return taps;
}

/** count decimated, pre-emphasised and Hamming-windowed samples from centre first + 4j. */
template <size_t N>
void decimatedFrame (const std::array<float, PitchTracker::windowSize>& x, int first, std::array<float, N>& e) noexcept
{
    const auto& h = decimationFilter ();
    std::array<float, N> y{};
    // Where the filter reaches past the window the edge sample repeats; in between it reads the
    // window directly, one tap for every centre at a time, each centre's taps still added in order.
    const int last = PitchTracker::windowSize - 1;
    // The first j whose 15 taps all start inside the window: with first = 0 it is 10 / 4 = 2,
    // because centre 8 reads samples 1 to 15 while centre 4 would start at -3. With first = 512
    // the quotient is negative and clamps to 0.
    const int from = std::clamp ((7 - first + 3) / 4, 0, (int) N);
    // One past the last j whose final tap, centre + 7, still lies in the window. The lower bound
    // of from keeps the middle range from having a negative length.
    const int to = std::clamp ((last - 7 - first) / 4 + 1, from, (int) N);
    const auto clamped = [&] (int j)
    {
        const int c = first + 4 * j;
        float sum = 0.0f;
        for (int k = 0; k < 15; ++k)
            sum += h[(size_t) k] * x[(size_t) juce::jlimit (0, last, c - 7 + k)];
        y[(size_t) j] = sum;
    };
    for (int j = 0; j < from; ++j)
        clamped (j);
    for (int k = 0; k < 15; ++k)
    {
        const float tap = h[(size_t) k];
        const float* __restrict in = x.data () + first + 4 * from - 7 + k;
        float* __restrict out = y.data () + from;
        for (int j = 0; j < to - from; ++j)
            out[j] += tap * in[4 * j];
    }
    for (int j = to; j < (int) N; ++j)
        clamped (j);
    // Pre-emphasis runs on the decimated samples, so its neighbour is four input samples away. The
    // first sample has no predecessor and passes whole, but the Hamming window then scales it by
    // 0.08.
    float previous = 0.0f;
    for (size_t j = 0; j < N; ++j)
    {
        e[j] = y[j] - 0.94f * previous;
        previous = y[j];
    }
    // A static inside a template: each frame length N has its own table, built on the first call
    // with that length.
    static const auto hamming = []
    {
        std::array<float, N> w{};
        for (size_t j = 0; j < N; ++j)
            w[j] = (float) (0.54 - 0.46 * std::cos (2.0 * pi * (double) j / (double) (N - 1)));
        return w;
    }();
    for (size_t j = 0; j < N; ++j)
        e[j] *= hamming[j];
}

/** Levinson-Durbin of the given order on r (r[0] as conditioned); false when the model fails. */
template <size_t Order>
bool levinson (const std::array<double, Order + 1>& r, double r0, std::array<double, Order + 1>& a) noexcept
{
    // The result is the polynomial 1 + a[1]z^-1 + ..., so the coefficients carry the opposite sign
    // to predictor weights. With r0 = 1 and r[1] = 0.5 the first step gives k = -0.5, a[1] = -0.5
    // and an error of 0.75. r[0] itself is not read; the raised lag zero comes in through r0,
    // which must be positive because the first step divides by it.
    a.fill (0.0);
    a[0] = 1.0;
    double error = r0;
    std::array<double, Order + 1> previous{};
    for (size_t i = 1; i <= Order; ++i)
    {
        double acc = -r[i];
        for (size_t j = 1; j < i; ++j)
            acc -= a[j] * r[i - j];
        const double k = acc / error;
        // A reflection coefficient of magnitude one or more means an unstable filter, whose
        // envelope would be meaningless. The array a is then half updated, so callers must not use
        // it after false.
        if (std::abs (k) >= 1.0)
            return false;
        // The update combines coefficients from both ends of the array, so it needs the old
        // values; done in place it would read some already changed.
        previous = a;
        for (size_t j = 1; j < i; ++j)
            a[j] = previous[j] + k * previous[i - j];
        a[i] = k;
        error *= 1.0 - k * k;
        if (error <= 0.0)
            return false;
    }
    return true;
}

/** r[k] = the sum over n = k..size - 1 of e[n - k] · e[n], in double, for k = 0..Lags - 1, each
    sum taken in the order of n. */
template <size_t Lags, size_t N>
void autocorrelate (const std::array<float, N>& e, std::array<double, Lags>& r) noexcept
{
    // All lags at once, sample by sample: the lags' sums do not wait for each other.
    std::array<double, N> d;
    for (size_t n = 0; n < N; ++n)
        d[n] = e[n];
    r.fill (0.0);
    // The first Lags - 1 samples have fewer predecessors than there are lags, so k stops at n to
    // keep n - k from going below zero. The loop after it needs no such limit.
    for (size_t n = 0; n < Lags - 1; ++n)
        for (size_t k = 0; k <= n; ++k)
            r[k] += d[n - k] * d[n];
    for (size_t n = Lags - 1; n < N; ++n)
        for (size_t k = 0; k < Lags; ++k)
            r[k] += d[n - k] * d[n];
}

// Evaluates 1 / |A|² at the grid frequencies. The model's gain is left out, so the values describe
// the form of the spectrum and not its loudness, which is why later thresholds are relative to the
// mean. A lower order reads just the first rows of the tables, so order 12 shares those built for
// 14. The floor of 1e-9 limits a pole close to the unit circle to 1e9.
template <size_t Order>
void powerEnvelope (const std::array<double, Order + 1>& a, const std::vector<double>& gridCos,
                    const std::vector<double>& gridSin, std::array<float, gridPoints>& p) noexcept
{
    // All grid points at once, order by order (the grid's tables are laid out that way); each
    // point's terms are still added in the order of k.
    std::array<double, gridPoints> re, im;
    re.fill (1.0);
    im.fill (0.0);
    for (size_t k = 1; k <= Order; ++k)
    {
        const double ak = a[k];
        const double* __restrict c = gridCos.data () + (k - 1) * gridPoints;
        const double* __restrict s = gridSin.data () + (k - 1) * gridPoints;
        for (int m = 0; m < gridPoints; ++m)
        {
            re[(size_t) m] += ak * c[m];
            im[(size_t) m] -= ak * s[m];
        }
    }
    for (int m = 0; m < gridPoints; ++m)
        p[(size_t) m] =
            (float) (1.0 / std::max (re[(size_t) m] * re[(size_t) m] + im[(size_t) m] * im[(size_t) m], 1e-9));
}

/** The detrended log envelope in 16 bands, scaled to unit length; false when it is flat. */
bool shapeOf (const std::array<float, gridPoints>& p, std::array<float, 16>& shape) noexcept
{
    std::array<double, gridPoints> level{};
    double sm = 0.0, sy = 0.0, smm = 0.0, smy = 0.0;
    for (int m = 0; m < gridPoints; ++m)
    {
        level[(size_t) m] = 10.0 * std::log10 (std::max ((double) p[(size_t) m], 1e-12));
        sm += m;
        sy += level[(size_t) m];
        smm += (double) m * m;
        smy += m * level[(size_t) m];
    }
    // An ordinary least-squares line through level against grid index. Subtracting it removes
    // overall level and spectral tilt, so the shape keeps just the bumps and dips around the tilt.
    const double den = gridPoints * smm - sm * sm;
    const double slope = std::abs (den) <= 1e-9 ? 0.0 : (gridPoints * smy - sy * sm) / den;
    const double intercept = (sy - slope * sm) / gridPoints;
    std::array<double, 16> bands{};
    double norm = 0.0;
    for (int b = 0; b < 16; ++b)
    {
        double sum = 0.0;
        for (int m = 8 * b; m < 8 * b + 8; ++m)
            sum += level[(size_t) m] - (slope * m + intercept);
        bands[(size_t) b] = sum / 8.0;
        norm += bands[(size_t) b] * bands[(size_t) b];
    }
    norm = std::sqrt (norm);
    // An envelope that is a straight line in dB has nothing left after detrending, and dividing by
    // its length would blow up rounding noise. The shape passed in is left untouched in that case.
    if (norm <= 1e-6)
        return false;
    for (int b = 0; b < 16; ++b)
        shape[(size_t) b] = (float) (bands[(size_t) b] / norm);
    return true;
}

// Position of hz between low and high on a logarithmic scale, held to 0..1: with 200 and 800 as
// the ends, 400 gives 0.5. The ratio is kept to at least 1.01 so that equal or reversed ends still
// give a positive divisor.
float unitLog (double hz, float low, float high) noexcept
{
    return (float) juce::jlimit (0.0, 1.0, std::log (hz / low) / std::log (std::max ((double) high / low, 1.01)));
}

// A negative first entry marks an empty history, which the first value then fills, so there is no
// ramp up from the marker. Afterwards a single outlier is dropped: 0.9 arriving on {0.2, 0.2, 0.2}
// still returns 0.2, and a second 0.9 is needed to move the result.
float medianOfThree (std::array<float, 3>& history, float x) noexcept
{
    if (history[0] < 0.0f)
    {
        history.fill (x);
        return x;
    }
    history = {x, history[0], history[1]};
    return std::max (std::min (history[0], history[1]), std::min (std::max (history[0], history[1]), history[2]));
}
} // namespace

// Fits a parabola through the logs of three neighbouring points and returns the frequency of its
// top, which is finer than the grid. Logs of 0, 1 and 0.5 give d = -1.5 and delta = 0.17, towards
// the higher neighbour. It reads both neighbours, so i must lie in 1..n - 2. The fallback searches
// can pass a point that is no true peak, and the clamp to half a step keeps the result next to it.
double PitchTracker::formantPeakHz (const float* p, int n, int i) noexcept
{
    const double a = std::log (std::max ((double) p[i - 1], 1e-12));
    const double b = std::log (std::max ((double) p[i], 1e-12));
    const double c = std::log (std::max ((double) p[i + 1], 1e-12));
    const double d = a - 2.0 * b + c;
    const double delta = std::abs (d) > 1e-9 ? juce::jlimit (-0.5, 0.5, 0.5 * (a - c) / d) : 0.0;
    return 150.0 * std::pow (20.0, (i + delta) / (n - 1));
}

namespace
{
// Set in the active slot index while a match reads that slot.
constexpr int slotInUse = 4;
} // namespace

void PitchTracker::loadCalibration (const Calibration& c, double frontEndRate)
{
    f1LowHz.exchange (c.f1LowHz);
    f1HighHz.exchange (c.f1HighHz);
    f2LowHz.exchange (c.f2LowHz);
    f2HighHz.exchange (c.f2HighHz);
    f2PriorLowHz.exchange (c.f2PriorLowHz);
    f2PriorHighHz.exchange (c.f2PriorHighHz);
    const double rate = frontEndRate > 0.0 ? frontEndRate : 48000.0;
    // Converts milliseconds to samples: 10 ms at 48000 Hz gives 480. The result is held to
    // 16..1024.
    levelWindow.exchange ((int) juce::jlimit (16.0, 1024.0, c.levelWindowMs * rate / 1000.0));
    brightnessLow.exchange (c.brightnessLow);
    brightnessHigh.exchange (c.brightnessHigh);
    vowelBlend.exchange (c.vowelBlend);
    clipThreshold.exchange (c.clipThreshold);
    // The analysis thread marks the slot it matches against; a slot is rewritten only while no
    // match reads it, so two quick calibrations can never tear the one being read.
    const auto settled = [this]
    {
        // Waits until no match holds the active slot. It spins first, as a match is short, and
        // gives up its time slice after some twenty tries, so this belongs on a thread that may
        // block.
        for (int spins = 0;; ++spins)
        {
            const int current = activeSlot.load ();
            if (current < 0 || (current & slotInUse) == 0)
                return current;
            if (spins > 20)
                std::this_thread::yield ();
        }
    };
    const auto publish = [this, &settled] (int value)
    {
        for (;;)
        {
            // A match may mark the slot between the wait and the exchange. The exchange then fails
            // and the wait starts again, so the mark is not overwritten while the match runs.
            int current = settled ();
            if (activeSlot.compare_exchange_strong (current, value))
                return;
        }
    };
    // A calibration without templates retires the ones matched before.
    if (c.pending.count <= 0)
    {
        publish (-1);
        return;
    }
    // Picks the slot that is not active: 1 when 0 is active, otherwise 0, also when none is. A
    // match can mark just the active slot, so the target can be filled before publish makes it
    // visible.
    const int target = settled () == 0 ? 1 : 0;
    slots[(size_t) target] = c.pending;
    // matchVowel keeps its scores in an array of 16, so the count is limited to that here.
    slots[(size_t) target].count = std::min (c.pending.count, 16);
    publish (target);
}

// Allocates both tables and uses the current sampleRate, so it has to run again after a change of
// rate and before the first envelope.
void PitchTracker::prepareEnvelopeGrid ()
{
    // The envelopes are taken at a quarter of the rate.
    gridCos.assign ((size_t) (gridPoints * gridOrder), 0.0);
    gridSin.assign ((size_t) (gridPoints * gridOrder), 0.0);
    for (int m = 0; m < gridPoints; ++m)
    {
        // Radians per decimated sample: at 48000 Hz the decimated rate is 12000, so the top grid
        // point of 3000 Hz gives half of pi. The layout puts one order's 128 points side by side,
        // as powerEnvelope walks them.
        const double w = 2.0 * pi * gridHz ()[(size_t) m] / (sampleRate / 4.0);
        for (int k = 1; k <= gridOrder; ++k)
        {
            gridCos[(size_t) ((k - 1) * gridPoints + m)] = std::cos ((double) k * w);
            gridSin[(size_t) ((k - 1) * gridPoints + m)] = std::sin ((double) k * w);
        }
    }
}

void PitchTracker::resetPhrase () noexcept
{
    // Negative values mean nothing has been measured yet, so the next phrase starts at its first
    // median without gliding from the old position. The fallback ring keeps its contents, which
    // the zero count hides.
    jawHistory.fill (-1.0f);
    tongueHistory.fill (-1.0f);
    jawSmoothed = tongueSmoothed = -1.0f;
    hopsWithoutF2 = 0;
    fallbackWrite = fallbackCount = 0;
    voicedRun = 0;
    haveSmoothedAutocorr = false;
}

// On false, envelope, envelopeMean and the frame's shape are not updated, so the caller must not
// go on to read them as this frame's.
bool PitchTracker::spectralEnvelope (Frame& frame) noexcept
{
    std::array<float, 256> e{};
    decimatedFrame (analysisBuffer, 0, e);
    std::array<double, 15> r{};
    autocorrelate (e, r);
    // Smooths the autocorrelation over frames and hands the smoothed value on in r: 1.0 followed
    // by 2.0 gives 1.45. This happens before the level check below, so silent or failed frames
    // feed the average too.
    if (haveSmoothedAutocorr)
        for (size_t k = 0; k < 15; ++k)
            r[k] = smoothedAutocorr[k] += 0.45 * (r[k] - smoothedAutocorr[k]);
    else
        smoothedAutocorr = r;
    haveSmoothedAutocorr = true;

    // Raising lag zero slightly acts like a little added white noise, which keeps the recursion
    // well conditioned for nearly pure tones.
    const double r0 = r[0] * 1.0001;
    std::array<double, 15> a{};
    if (r0 <= 1e-9 || ! levinson<14> (r, r0, a))
        return false;
    powerEnvelope<14> (a, gridCos, gridSin, envelope);
    double sum = 0.0;
    for (const float v : envelope)
        sum += v;
    envelopeMean = (float) (sum / gridPoints);
    frame.shapeValid = shapeOf (envelope, frame.shape);
    if (! frame.shapeValid)
        frame.shape.fill (0.0f);
    return true;
}

// Models just the decimated samples from centre 512 on, with no smoothing over frames, so it shows
// the sound at the end of the window. With half the samples it uses a lower order and a larger
// lift of lag zero. When the model fails, the frame's late fields stay as they were.
void PitchTracker::lateEnvelope (Frame& frame) noexcept
{
    std::array<float, 128> e{};
    decimatedFrame (analysisBuffer, 512, e);
    std::array<double, 13> r{};
    autocorrelate (e, r);
    const double r0 = r[0] * 1.001;
    std::array<double, 13> a{};
    if (r0 <= 1e-9 || ! levinson<12> (r, r0, a))
        return;
    std::array<float, gridPoints> late{};
    powerEnvelope<12> (a, gridCos, gridSin, late);
    double total = 0.0, weighted = 0.0;
    for (int m = 0; m < gridPoints; ++m)
    {
        total += late[(size_t) m];
        weighted += late[(size_t) m] * m;
    }
    // The envelope's centre of gravity along the grid, scaled to 0..1: an even envelope gives 63.5
    // / 127 = 0.5, and energy in high frequencies moves it up.
    frame.envelopeBalance = (float) (weighted / std::max (total, 1e-9) / 127.0);
    frame.lateShapeValid = shapeOf (late, frame.lateShape);
}

void PitchTracker::matchVowel (Frame& frame) noexcept
{
    int slotIndex = activeSlot.load ();
    // Marked in use for the match; a calibration arriving meanwhile waits for it (one frame at
    // most), and one that just switched slots makes this frame skip the match.
    if (! frame.shapeValid || slotIndex < 0 || (slotIndex & slotInUse) != 0
        || ! activeSlot.compare_exchange_strong (slotIndex, slotIndex | slotInUse))
        return;
    // Clears the mark on every way out, including the early return for an empty slot; a mark left
    // behind would keep loadCalibration waiting forever. It is created after the exchange
    // succeeds, so it never clears a mark this call did not set.
    struct Release
    {
        std::atomic<int>& slot;
        ~Release () { slot.fetch_and (~slotInUse); }
    } release{activeSlot};
    const auto& slot = slots[(size_t) slotIndex];
    const int count = juce::jlimit (0, 16, (int) slot.count);
    if (count == 0)
        return;

    // For vectors of unit length the score is the cosine of the angle between them, at least -1,
    // so -2 serves as no score yet.
    float best = -2.0f, second = -2.0f;
    int bestIndex = -1, secondIndex = -1;
    std::array<float, 16> scores{};
    for (int j = 0; j < count; ++j)
    {
        float score = 0.0f;
        for (size_t b = 0; b < 16; ++b)
            score += frame.shape[b] * slot.templates[(size_t) j][b];
        scores[(size_t) j] = score;
        if (score > best)
        {
            second = best;
            secondIndex = bestIndex;
            best = score;
            bestIndex = j;
        }
        else if (score > second)
        {
            second = score;
            secondIndex = j;
        }
    }

    const int cls = slot.classId[(size_t) bestIndex];
    frame.vowelClass = cls;
    frame.vowelTongue = slot.tongue[(size_t) bestIndex];
    frame.vowelJaw = slot.jaw[(size_t) bestIndex];
    if (secondIndex >= 0)
    {
        // The runner-up, which may be of the same class, pulls the position towards its own:
        // scores of 0.90 and 0.85 give w = exp(-1) = 0.37, so tongues of 0.2 and 0.6 blend to
        // 0.31. Equal scores give the plain average, which avoids a jump when the two swap places.
        const float w = std::exp (std::max (-20.0f, 20.0f * (second - best)));
        frame.vowelTongue = (frame.vowelTongue + w * slot.tongue[(size_t) secondIndex]) / (1.0f + w);
        frame.vowelJaw = (frame.vowelJaw + w * slot.jaw[(size_t) secondIndex]) / (1.0f + w);
    }

    float other = -2.0f;
    for (int j = 0; j < count; ++j)
        if (slot.classId[(size_t) j] != cls)
            other = std::max (other, scores[(size_t) j]);
    // The lead over the best template of another class, where 0.25 already counts as full. If
    // other still holds its start value there is no rival class, and the margin is 1.
    frame.vowelMargin = other <= -1.9f ? 1.0f : juce::jlimit (0.0f, 1.0f, (best - other) * 4.0f);

    float q = 1.0f;
    // Trusts a match less in quiet frames: 14 dB or more below slowRmsMax gives 0, 8 dB below
    // gives 1, with a straight line in dB between them.
    if (slowRmsMax > 1e-9f)
        q = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (std::max (frame.rms, 1e-9f) / slowRmsMax) + 14.0f) / 6.0f);
    frame.vowelConfidence = q * frame.vowelMargin;

    // Counts repeats after the first frame of a class, so stability starts at 0 and reaches 1 on
    // the ninth matching frame in a row. Frames that return early leave the run as it is.
    classRun = cls == lastClass ? classRun + 1 : 0;
    lastClass = cls;
    frame.vowelStability = juce::jlimit (0.0f, 1.0f, classRun * 0.125f);
}

// Looks for the formants twice, first among true peaks and then, for whichever is missing, at the
// strongest point in range. What it finds goes through a median and a step limit before it becomes
// jaw or tongue. It needs the frame's brightness and vowel fields, so matchVowel has to come
// first.
void PitchTracker::trackFormants (Frame& frame) noexcept
{
    const auto& p = envelope;
    const float mean = envelopeMean;
    std::array<float, gridPoints> level{}, prominence{};
    for (int m = 0; m < gridPoints; ++m)
        level[(size_t) m] = 10.0f * std::log10 (std::max (p[(size_t) m], 1e-12f));
    // Each point against the mean level of the 25 around it (fewer at the ends): the points whose
    // neighbourhood lies inside the grid add theirs one neighbour at a time, all points at once,
    // each point's neighbours still in order.
    const auto edgePoint = [&] (int m)
    {
        const int lo = std::max (0, m - 12), hi = std::min (127, m + 12);
        float sum = 0.0f;
        for (int k = lo; k <= hi; ++k)
            sum += level[(size_t) k];
        prominence[(size_t) m] = level[(size_t) m] - sum / (float) (hi - lo + 1);
    };
    for (int m = 0; m < 12; ++m)
        edgePoint (m);
    std::array<float, gridPoints> sums{};
    for (int d = -12; d <= 12; ++d)
        for (int m = 12; m < gridPoints - 12; ++m)
            sums[(size_t) m] += level[(size_t) (m + d)];
    for (int m = 12; m < gridPoints - 12; ++m)
        prominence[(size_t) m] = level[(size_t) m] - sums[(size_t) m] / 25.0f;
    for (int m = gridPoints - 12; m < gridPoints; ++m)
        edgePoint (m);

    const float bLow = brightnessLow.load (std::memory_order_relaxed);
    const float bHigh = brightnessHigh.load (std::memory_order_relaxed);
    const float t = juce::jlimit (0.0f, 1.0f, (frame.brightness - bLow) / std::max (bHigh - bLow, 0.001f));
    const double priorLow = f2PriorLowHz.load (std::memory_order_relaxed);
    // Brightness chooses the expected F2 on a logarithmic path between the priors: with 1000 and
    // 2000 Hz, a t of 0.5 gives 1414 Hz.
    const double f2Expected =
        priorLow * std::pow (std::max (f2PriorHighHz.load (std::memory_order_relaxed) / priorLow, 1.01), (double) t);
    const auto f2Weight = [&] (double hz)
    {
        const double octaves = std::log2 (hz / f2Expected);
        // The weight is 1 at the expected frequency, about 0.52 an octave away and never below
        // 0.45, so the prior can tip a close choice but not rule out a clear peak.
        return 0.45 + 0.55 * std::exp (-2.0 * octaves * octaves);
    };

    int f1 = -1, f2 = -1;
    double bestScore = 0.0;
    for (int m = 1; m <= 126; ++m)
    {
        // Strict on the left and loose on the right, so a flat top counts once, at its left edge.
        if (! (p[(size_t) m - 1] < p[(size_t) m] && p[(size_t) m] >= p[(size_t) m + 1]))
            continue;
        const double hz = gridHz ()[(size_t) m];
        // F1 is the lowest peak in its range, not the strongest. The continue keeps that peak from
        // also being a candidate for F2.
        if (f1 < 0)
        {
            if (hz >= 220.0 && hz <= 1000.0)
                f1 = m;
            continue;
        }
        if (hz < 600.0 || hz > 2800.0 || hz <= 1.25 * gridHz ()[(size_t) f1])
            continue;
        // A peak at 1.35 times the mean or more stands on its own height; the expected frequency
        // weighs on weaker ones alone.
        const double score = p[(size_t) m] * (p[(size_t) m] >= 1.35f * mean ? 1.0 : f2Weight (hz));
        if (score > bestScore)
        {
            bestScore = score;
            f2 = m;
        }
    }
    if (f1 >= 0 && p[(size_t) f1] < 1.8f * mean)
        f1 = -1;
    // The F2 candidate was chosen by its distance from F1, so it falls with it and the second
    // search below starts afresh.
    if (f1 < 0 || f2 < 0)
        f2 = -1;
    const auto weakF2 = [&] (int m) { return prominence[(size_t) m] < 4.0f || p[(size_t) m] < 0.5f * mean; };
    if (f2 >= 0 && p[(size_t) f2] < 1.6f * mean && weakF2 (f2))
        f2 = -1;

    if (f1 < 0)
    {
        float best = -1.0f;
        for (int m = 1; m <= 126; ++m)
        {
            const double hz = gridHz ()[(size_t) m];
            if (hz >= 220.0 && hz <= 1000.0 && p[(size_t) m] > best)
            {
                best = p[(size_t) m];
                f1 = m;
            }
        }
        if (f1 >= 0 && p[(size_t) f1] < 1.15f * mean)
            f1 = -1;
    }
    if (f2 < 0)
    {
        const double bound = f1 >= 0 ? std::max (600.0, 1.25 * gridHz ()[(size_t) f1]) : 600.0;
        double best = 0.0;
        for (int m = 1; m <= 126; ++m)
        {
            const double hz = gridHz ()[(size_t) m];
            if (hz < bound || hz > 2800.0 || (f1 >= 0 && std::abs (m - f1) < 6))
                continue;
            const double score = p[(size_t) m] * f2Weight (hz);
            if (score > best)
            {
                best = score;
                f2 = m;
            }
        }
        if (f2 >= 0 && p[(size_t) f2] < 1.15f * mean && weakF2 (f2))
            f2 = -1;
    }

    if (f1 >= 0 || f2 >= 0)
    {
        // Averages the prominence of the formants found, mapping 3 dB to 0 and 13 dB to 1: 8 and
        // 10 dB average 9 and give 0.6.
        float sum = 0.0f;
        int found = 0;
        for (const int m : {f1, f2})
            if (m >= 0)
            {
                sum += prominence[(size_t) m];
                ++found;
            }
        frame.resonance = juce::jlimit (0.0f, 1.0f, (sum / (float) found - 3.0f) / 10.0f);
    }

    const float blend = vowelBlend.load (std::memory_order_relaxed);
    const auto withVowel = [&] (float measured, float vowel)
    {
        // A negative vowel position means no template was matched, so the measurement stands
        // alone. Otherwise blend, confidence and stability multiply, and any of them at zero has
        // the same effect.
        if (vowel < 0.0f)
            return measured;
        const float w = juce::jlimit (0.0f, 1.0f, blend * frame.vowelConfidence * frame.vowelStability);
        return w * vowel + (1.0f - w) * measured;
    };
    const auto strengthOf = [&] (int m, float factor)
    { return mean <= 1e-9f ? 1.0f : p[(size_t) m] / (factor * mean); };

    if (f1 >= 0)
    {
        frame.f1Hz = (float) formantPeakHz (p.data (), gridPoints, f1);
        const float u =
            unitLog (frame.f1Hz, f1LowHz.load (std::memory_order_relaxed), f1HighHz.load (std::memory_order_relaxed));
        // The median takes in values from the first hop on, while the output waits until voicedRun
        // passes 3, so the unsteady onset is not shown but has already filled the history.
        const float med = medianOfThree (jawHistory, withVowel (u, frame.vowelJaw));
        if (voicedRun > 3)
        {
            // The jaw moves at most 0.18 per hop, and down to 0.054 when the peak is weak against
            // 1.8 times the mean, so doubtful peaks pull more slowly.
            const float step = 0.18f * juce::jlimit (0.3f, 1.0f, strengthOf (f1, 1.8f));
            const float previous = jawSmoothed < 0.0f ? med : jawSmoothed;
            frame.jaw = jawSmoothed = previous + juce::jlimit (-step, step, med - previous);
        }
    }

    const float lowHz = f2LowHz.load (std::memory_order_relaxed), highHz = f2HighHz.load (std::memory_order_relaxed);
    if (f2 >= 0)
    {
        hopsWithoutF2 = 0;
        frame.f2Hz = (float) formantPeakHz (p.data (), gridPoints, f2);
        const float v = unitLog (frame.f2Hz, lowHz, highHz);
        const float med = medianOfThree (tongueHistory, withVowel (v, frame.vowelTongue));
        if (voicedRun > 3)
        {
            // A steady vowel also slows the tongue, down to 35 percent of the step: a strong peak
            // at full stability moves it by at most 0.063 per hop.
            const float step =
                0.18f * juce::jlimit (0.3f, 1.0f, strengthOf (f2, 1.6f)) * (1.0f - 0.65f * frame.vowelStability);
            const float previous = tongueSmoothed < 0.0f ? med : tongueSmoothed;
            frame.tongue = tongueSmoothed = previous + juce::jlimit (-step, step, med - previous);
        }
    }
    else if (f1 >= 0 && voicedRun > 3)
    {
        // A dark vowel hides its F2: lean on the calibrated vowel or on the colour of the sound.
        const float implied = unitLog (f2Expected, lowHz, highHz);
        float value = 0.0f;
        int needed = 0;
        if (frame.vowelTongue >= 0.0f && frame.vowelConfidence > 0.5f)
        {
            value = frame.vowelTongue;
            needed = 2;
        }
        else if (implied < 0.45f)
        {
            value = implied;
            needed = 10;
        }
        // The counter advances just on hops that have a substitute value. A confident vowel takes
        // over from the second such hop, the colour of the sound from the tenth, so a brief loss
        // of F2 leaves the tongue where it was.
        if (needed > 0 && ++hopsWithoutF2 >= needed)
        {
            tongueFallback[(size_t) fallbackWrite] = value;
            fallbackWrite = (fallbackWrite + 1) % 5;
            fallbackCount = std::min (fallbackCount + 1, 5);
            // Sorts a copy, because the ring must keep its order of arrival. Until five values are
            // in, the valid ones are the first fallbackCount entries, as writing starts at 0 after
            // a reset; an even count takes the upper of the two middle values.
            std::array<float, 5> sorted = tongueFallback;
            for (int i = 1; i < fallbackCount; ++i) // five at most: an insertion sort
                for (int k = i; k > 0 && sorted[(size_t) k] < sorted[(size_t) k - 1]; --k)
                    std::swap (sorted[(size_t) k], sorted[(size_t) k - 1]);
            const float med = sorted[(size_t) (fallbackCount / 2)];
            const float previous = tongueSmoothed < 0.0f ? med : tongueSmoothed;
            // The guess moves the tongue by at most 0.027 per hop, far less than a strong measured
            // F2 may, so it drifts towards the substitute without jumping.
            frame.tongue = tongueSmoothed = previous + juce::jlimit (-0.027f, 0.027f, med - previous);
        }
    }
}

} // namespace quirkstave
