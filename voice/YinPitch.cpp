#include "voice/YinPitch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace quirkstave::extract
{

namespace
{
bool cancelled (const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load ();
}

int orderFor (int size) noexcept
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}

float toDb (double rms) noexcept
{
    return (float) (20.0 * std::log10 (std::max (rms, 1e-6)));
}

/** The input as the tracker reads it: zeros before and after, without a copy. Sample i of the view
    is input sample i - lead. */
struct PaddedInput
{
    const float* samples;
    std::int64_t count, lead, size;

    /** Copies view samples start .. start + length into out. */
    void copy (std::int64_t start, int length, float* out) const noexcept
    {
        const std::int64_t from = std::clamp (start - lead, (std::int64_t) 0, count);
        const std::int64_t to = std::clamp (start + length - lead, (std::int64_t) 0, count);
        std::fill (out, out + length, 0.0f);
        if (to > from)
            std::copy (samples + from, samples + to, out + (from - (start - lead)));
    }
    /** View samples start .. start + length in place when they all lie in the input, else copied
        into spare (length values). */
    const float* window (std::int64_t start, int length, float* spare) const noexcept
    {
        if (start >= lead && start + length - lead <= count)
            return samples + (start - lead);
        copy (start, length, spare);
        return spare;
    }
    /** The sum of squares of view samples a .. b, added in order. */
    double squares (std::int64_t a, std::int64_t b) const noexcept
    {
        const std::int64_t from = std::clamp (a - lead, (std::int64_t) 0, count);
        const std::int64_t to = std::clamp (b - lead, (std::int64_t) 0, count);
        double sum = 0.0;
        for (std::int64_t i = from; i < to; ++i)
            sum += (double) samples[i] * samples[i];
        return sum;
    }
};

/** The running energy of the view up to a position that only moves forward: the same sums a
    whole-input table would hold, without the table. */
class RunningEnergy
{
public:
    explicit RunningEnergy (const PaddedInput& view) : input (view) {}

    double upTo (std::int64_t end) noexcept
    {
        const std::int64_t from = std::clamp (at - input.lead, (std::int64_t) 0, input.count);
        const std::int64_t to = std::clamp (end - input.lead, (std::int64_t) 0, input.count);
        double running = sum;
        for (std::int64_t i = from; i < to; ++i)
            running += (double) input.samples[i] * input.samples[i];
        sum = running;
        at = end;
        return sum;
    }

private:
    const PaddedInput& input;
    std::int64_t at = 0;
    double sum = 0.0;
};

struct WindowResult
{
    struct Candidate
    {
        double lag;
        float dip;
    };
    std::vector<Candidate> candidates;
    float best = 1.0f;
    float flatness = 1.0f;
    bool valid = false;
};

/** One window length's analysis machinery, made once per call and reused for every frame. */
class WindowAnalyser
{
public:
    WindowAnalyser (int length, int maxLagOfWindow, const PaddedInput& paddedSignal, double rate, const YinConfig& cfg,
                    int minimumLag)
        : n (length), fftSize (1 << orderFor (2 * length)), fft (orderFor (2 * length)), maxLag (maxLagOfWindow),
          minLag (minimumLag), padded (paddedSignal), sampleRate (rate), config (cfg), window ((size_t) length),
          time ((size_t) (2 * fftSize)), power ((size_t) fftSize / 2 + 1), energy ((size_t) length + 1),
          d ((size_t) std::max (2, maxLag + 2)), dn ((size_t) std::max (2, maxLag + 2))
    {
    }

    WindowResult yinAnalyseWindow (std::int64_t start)
    {
        WindowResult result;
        if (start < 0 || start + n > padded.size)
            return result;
        result.valid = true;
        const float* x = padded.window (start, n, window.data ());

        std::copy (x, x + n, time.begin ());
        std::fill (time.begin () + n, time.end (), 0.0f);
        fft.performRealOnlyForwardTransform (time.data (), true);
        for (int k = 0; k <= fftSize / 2; ++k)
            power[(size_t) k] = time[(size_t) (2 * k)] * time[(size_t) (2 * k)]
                                + time[(size_t) (2 * k + 1)] * time[(size_t) (2 * k + 1)];

        const int b0 = std::max (1, (int) std::floor (fftSize * 60.0 / sampleRate));
        const int b1 = std::min ((int) std::floor (fftSize * 8000.0 / sampleRate), fftSize / 2);
        if (b1 > b0)
        {
            // One logarithm per product of up to 16 bins, taken early when the product nears the
            // ends of the double range.
            double logSum = 0.0, sum = 0.0, product = 1.0;
            for (int b = b0; b < b1; ++b)
            {
                const double e = (double) power[(size_t) b] + 1e-12;
                product *= e;
                sum += e;
                if (((b - b0) & 15) == 15 || product > 1e150 || product < 1e-150)
                {
                    logSum += std::log (product);
                    product = 1.0;
                }
            }
            logSum += std::log (product);
            const double count = b1 - b0;
            result.flatness = (float) (std::exp (logSum / count) / (sum / count));
        }

        for (int k = 0; k <= fftSize / 2; ++k)
        {
            time[(size_t) (2 * k)] = power[(size_t) k];
            time[(size_t) (2 * k + 1)] = 0.0f;
        }
        fft.performRealOnlyInverseTransform (time.data ());

        energy[0] = 0.0;
        for (int j = 0; j < n; ++j)
            energy[(size_t) j + 1] = energy[(size_t) j] + (double) x[j] * x[j];
        const double total = energy[(size_t) n];
        const double r0 = time[0];
        const double scale = std::abs (r0) > 1e-20 ? total / r0 : 0.0;

        const int top = std::min (maxLag + 1, n / 2);
        dn[0] = 1.0f;
        double running = 0.0;
        for (int tau = 1; tau <= top; ++tau)
        {
            const double r = time[(size_t) tau] * scale;
            const double value = std::max (0.0, (total - energy[(size_t) tau]) + energy[(size_t) (n - tau)] - 2.0 * r);
            d[(size_t) tau] = value;
            running += value;
            dn[(size_t) tau] = running > 1e-12 ? (float) (tau * value / running) : 1.0f;
        }

        for (int tau = std::max (1, minLag); tau <= maxLag && tau + 1 <= top; ++tau)
        {
            const float v = dn[(size_t) tau];
            if (! (v < dn[(size_t) tau - 1] && v <= dn[(size_t) tau + 1]) || v >= config.candidateThreshold)
                continue;
            const double a = d[(size_t) tau - 1], b = d[(size_t) tau], c = d[(size_t) tau + 1];
            const double den = a - 2.0 * b + c;
            const double offset = std::abs (den) > 1e-18 ? std::clamp ((a - c) * 0.5 / den, -0.5, 0.5) : 0.0;
            const double hz = sampleRate / (tau + offset);
            if (hz < config.minHz * 0.98 || hz > config.maxHz * 1.02)
                continue;
            result.candidates.push_back ({tau + offset, v});
            result.best = std::min (result.best, v);
        }
        return result;
    }

    const int n;

private:
    const int fftSize;
    const juce::dsp::FFT fft;
    const int maxLag, minLag;
    const PaddedInput& padded;
    const double sampleRate;
    const YinConfig& config;
    std::vector<float> window;
    std::vector<float> time; // the transforms' buffer: twice the transform's size, as JUCE asks
    std::vector<float> power;
    std::vector<double> energy, d;
    std::vector<float> dn;
};

double smallestLagWithin (const WindowResult& w, float limit) noexcept
{
    double lag = 1e300;
    for (const auto& c : w.candidates)
        if (c.dip <= limit)
            lag = std::min (lag, c.lag);
    return lag;
}

/** The plain difference function at tau over v samples of y, added in the same order every time;
    above bound (checked every 64 samples, where the sums only grow) it stops and gives infinity. */
double differenceAt (const double* y, int v, int tau, double bound) noexcept
{
    // Four running sums, so that the additions need not wait for each other.
    const int count = v - tau;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int l = 0;
    while (l + 4 <= count)
    {
        const int end = std::min (count - 3, l + 64);
        for (; l < end; l += 4)
        {
            const double e0 = y[l] - y[l + tau], e1 = y[l + 1] - y[l + 1 + tau];
            const double e2 = y[l + 2] - y[l + 2 + tau], e3 = y[l + 3] - y[l + 3 + tau];
            s0 += e0 * e0;
            s1 += e1 * e1;
            s2 += e2 * e2;
            s3 += e3 * e3;
        }
        if ((s0 + s1) + (s2 + s3) > bound)
            return std::numeric_limits<double>::infinity ();
    }
    for (; l < count; ++l)
    {
        const double e = y[l] - y[l + tau];
        s0 += e * e;
    }
    return (s0 + s1) + (s2 + s3);
}

/** Refines the best lag with a plain difference function on a short stretch around the centre.
    Lags whose sums pass the smallest so far stop early: only the smallest and its neighbours
    count. */
double refineLag (const PaddedInput& padded, std::int64_t centre, double lag, int windowLength,
                  std::vector<double>& stretch, std::vector<double>& diff)
{
    int v = 256;
    while (v < 4.0 * lag)
        v *= 2;
    if (v >= windowLength)
        return -1.0;
    const std::int64_t start = centre - v / 2;
    if (start < 0 || start + v > padded.size)
        return -1.0;
    stretch.resize ((size_t) v);
    for (int l = 0; l < v; ++l)
    {
        const std::int64_t i = start + l - padded.lead;
        stretch[(size_t) l] = i >= 0 && i < padded.count ? (double) padded.samples[i] : 0.0;
    }
    const double* y = stretch.data ();
    const int lo = std::max (2, (int) std::floor (0.93 * lag)) - 1;
    const int hi = std::min ((int) std::ceil (1.07 * lag), v / 2 - 2) + 1;
    if (hi - lo < 3)
        return -1.0;
    constexpr double unbounded = std::numeric_limits<double>::infinity ();
    diff.assign ((size_t) (hi - lo + 1), unbounded);
    auto at = [&] (int tau) -> double& { return diff[(size_t) (tau - lo)]; };
    const int guess = std::clamp ((int) std::lround (lag), lo + 1, hi - 1);
    double smallest = at (guess) = differenceAt (y, v, guess, unbounded);
    for (int tau = lo + 1; tau <= hi - 1; ++tau)
        if (tau != guess)
        {
            at (tau) = differenceAt (y, v, tau, smallest);
            smallest = std::min (smallest, at (tau));
        }
    int best = lo + 1;
    for (int tau = lo + 1; tau <= hi - 1; ++tau)
        if (at (tau) < at (best))
            best = tau;
    for (const int tau : {best - 1, best + 1})
        if (at (tau) == unbounded)
            at (tau) = differenceAt (y, v, tau, unbounded);
    const double a = at (best - 1), b = at (best + 1);
    const double den = a - 2.0 * at (best) + b;
    const double offset = std::abs (den) > 1e-12 ? std::clamp ((a - b) * 0.5 / den, -0.5, 0.5) : 0.0;
    const double refined = best + offset;
    return std::abs (refined - lag) < 0.065 * lag ? refined : -1.0;
}

void measureOnsets (std::vector<PitchEvidenceFrame>& frames, const std::vector<double>& hopLevels,
                    const std::atomic<bool>* cancel, bool& wasCancelled)
{
    const int count = (int) frames.size ();
    std::vector<double> r ((size_t) count), s ((size_t) count, 0.0);
    for (int k = 0; k < count; ++k)
    {
        if (k % 256 == 0 && cancelled (cancel))
        {
            wasCancelled = true;
            return;
        }
        double sum = 0.0;
        int used = 0;
        for (int l = k; l < k + 4 && l < (int) hopLevels.size (); ++l, ++used)
            sum += hopLevels[(size_t) l] * hopLevels[(size_t) l];
        r[(size_t) k] = used > 0 ? std::sqrt (sum / used) : 0.0;
    }
    for (int k = 0; k < count; ++k)
    {
        double b = 1e300;
        for (int l = std::max (0, k - 8); l < k; ++l)
            b = std::min (b, r[(size_t) l]);
        if (k > 0 && b > 1e-4)
            s[(size_t) k] = std::max (0.0, (r[(size_t) k] - b) / b);
        else
            s[(size_t) k] = r[(size_t) k] > 0.003 ? 8.0 : 0.0;
    }
    auto rise = [&] (int k)
    {
        const double next = k + 1 < (int) hopLevels.size () ? hopLevels[(size_t) k + 1] : 0.0;
        return next - hopLevels[(size_t) k];
    };
    int runs = 0;
    for (int k = 0; k < count;)
    {
        if (s[(size_t) k] < 0.3)
        {
            ++k;
            continue;
        }
        if (++runs % 256 == 0 && cancelled (cancel))
        {
            wasCancelled = true;
            return;
        }
        int at = k;
        double strongest = 0.0;
        int end = k;
        for (; end < count && s[(size_t) end] >= 0.3; ++end)
        {
            strongest = std::max (strongest, s[(size_t) end]);
            if (rise (end) > rise (at))
                at = end;
        }
        frames[(size_t) at].onset = (float) strongest;
        k = end;
    }
}
} // namespace

PitchEvidence yinTrackPitch (const float* samples, std::int64_t count, double sampleRate, const YinConfig& config,
                             const std::atomic<bool>* cancel)
{
    PitchEvidence evidence;
    if (samples == nullptr || count <= 0 || ! std::isfinite (sampleRate) || ! (sampleRate > 0.0)
        || ! (config.minHz > 0.0) || config.minHz >= config.maxHz || count > config.sampleLimit || cancelled (cancel))
        return evidence;

    // The window and the hop follow the rate and the lowest pitch asked for.
    int h = 2048;
    while (h < sampleRate * 3.2 / std::max (config.minHz, 10.0) && h < 16384)
        h *= 2;

    int hop = 64;
    if (const double x = sampleRate * 0.0055; x >= 128.0)
        while (hop * 2 <= x)
            hop *= 2;

    int s = 512;
    for (int candidate = 512; candidate <= std::min (h, 16384); candidate *= 2)
        if (std::abs (std::log2 (candidate / (sampleRate * 0.043))) < std::abs (std::log2 (s / (sampleRate * 0.043))))
            s = candidate;
    const bool useShortWindow = s < h;

    // The input is read in place, as if padded with h / 2 zeros before and h after it.
    const PaddedInput padded{samples, count, h / 2, count + h / 2 + h};
    const std::int64_t frameCount = (count + h / 2) / hop + 1;

    const int minLag = std::max (2, (int) std::floor (sampleRate / config.maxHz) - 1);
    const int maxLag = std::min ((int) std::ceil (sampleRate / config.minHz) + 1, h / 2 - 2);
    const int shortMaxLag = std::min (maxLag, s / 2 - 2);
    if (maxLag <= minLag)
        return evidence;

    std::vector<double> hopLevels ((size_t) frameCount + 1);
    for (std::int64_t k = 0; k <= frameCount; ++k)
    {
        const std::int64_t a = k * hop, b = std::min ((k + 1) * hop, padded.size);
        hopLevels[(size_t) k] = b > a ? std::sqrt (padded.squares (a, b) / (double) (b - a)) : 0.0;
    }

    // Each frame's window level from two running energies, at its start and at its end.
    RunningEnergy energyAtStart (padded), energyAtEnd (padded);
    std::vector<double> stretch, differences;

    WindowAnalyser main (h, maxLag, padded, sampleRate, config, minLag);
    std::unique_ptr<WindowAnalyser> shortAnalyser;
    if (useShortWindow)
        shortAnalyser = std::make_unique<WindowAnalyser> (s, shortMaxLag, padded, sampleRate, config, minLag);

    std::vector<PitchEvidenceFrame> frames ((size_t) frameCount);
    for (std::int64_t k = 0; k < frameCount; ++k)
    {
        if (k % 32 == 0 && cancelled (cancel))
            return PitchEvidence ();
        auto& frame = frames[(size_t) k];
        const std::int64_t start = k * hop;
        const double sum = std::max (0.0, energyAtEnd.upTo (start + h) - energyAtStart.upTo (start));
        frame.windowDb = toDb (std::sqrt (sum / h));
        frame.hopDb = toDb (hopLevels[(size_t) k]);

        const std::int64_t centre = start + h / 2;
        WindowResult shortResult;
        if (shortAnalyser != nullptr)
            shortResult = shortAnalyser->yinAnalyseWindow (centre - s / 2);

        const float p = shortResult.best;
        bool useShort = false, suspicious = false;
        if (shortResult.valid && ! shortResult.candidates.empty () && p < 0.35f
            && s >= 3.0 * smallestLagWithin (shortResult, p + 0.05f))
            useShort = true;
        // The long window only when the short one does not decide the frame: most sung frames.
        WindowResult mainResult;
        if (! useShort)
            mainResult = main.yinAnalyseWindow (start);
        if (shortResult.valid && ! useShort && ! mainResult.candidates.empty ())
        {
            const double w = smallestLagWithin (mainResult, mainResult.best + 0.05f);
            if (s >= 3.0 * w && p >= 0.5f)
                suspicious = true;
        }
        auto& chosen = useShort ? shortResult : mainResult;
        frame.flatness = chosen.flatness;
        frame.shortWindowUsed = useShort;
        auto& candidates = chosen.candidates;
        std::sort (candidates.begin (), candidates.end (), [] (const auto& a, const auto& b) { return a.lag < b.lag; });

        std::vector<double> weights (candidates.size (), 0.0);
        double totalVote = 0.0;
        for (int i = 0; i < 24; ++i)
        {
            const double t = 0.02 + i * 0.58 / 23.0, w = 1.0 - i * 0.8 / 23.0;
            for (size_t c = 0; c < candidates.size (); ++c)
                if (candidates[c].dip < t)
                {
                    weights[c] += w;
                    break;
                }
            totalVote += w;
        }
        std::vector<size_t> order (candidates.size ());
        for (size_t i = 0; i < order.size (); ++i)
            order[i] = i;
        std::stable_sort (order.begin (), order.end (), [&] (size_t a, size_t b) { return weights[a] > weights[b]; });
        for (const size_t i : order)
        {
            if (frame.count >= 4 || weights[i] <= 0.0)
                break;
            frame.candidates[frame.count++] = {(float) (sampleRate / candidates[i].lag),
                                               totalVote > 0.0 ? (float) (weights[i] / totalVote) : 0.0f};
        }
        if (frame.count > 0)
        {
            const double lag = sampleRate / frame.candidates[0].hz;
            const double refined = refineLag (padded, centre, lag, useShort ? s : h, stretch, differences);
            if (refined > 0.0)
                frame.candidates[0].hz = (float) (sampleRate / refined);
        }

        frame.periodicity = std::clamp (1.0f - chosen.best, 0.0f, 1.0f);
        if (frame.count > 0)
        {
            frame.confidence = std::clamp ((frame.windowDb + 60.0f) / 20.0f, 0.0f, 1.0f) * frame.periodicity
                               * (1.0f - std::clamp ((frame.flatness - 0.2f) * 2.0f, 0.0f, 1.0f));
            if (suspicious)
                frame.confidence *= 0.15f;
        }
    }

    bool wasCancelled = false;
    measureOnsets (frames, hopLevels, cancel, wasCancelled);
    if (wasCancelled)
        return PitchEvidence ();

    evidence.hop = hop;
    evidence.window = h;
    evidence.shortWindow = useShortWindow ? s : 0;
    evidence.centreOffset = h / 2;
    evidence.latency = 0;
    evidence.sampleRate = sampleRate;
    evidence.firstFrameStart = -(std::int64_t) (h / 2);
    evidence.sampleCount = count;
    evidence.lowestHz = sampleRate / maxLag;
    evidence.highestHz = sampleRate / minLag;
    evidence.engineTag = yinEngineTag ();
    evidence.frames = std::move (frames);
    return evidence;
}

} // namespace quirkstave::extract
