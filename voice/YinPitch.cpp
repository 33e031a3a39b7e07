#include "voice/YinPitch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

/** sum plus x² for every x in [from, to), added in order. Its own function, so that the sum stays
    in a register: inlined into the frame loop it was kept in memory, each addition waiting on the
    last one's store. */
[[gnu::noinline]] double addSquares (const float* from, const float* to, double sum) noexcept
{
    for (const float* x = from; x < to; ++x)
        sum += (double) *x * *x;
    return sum;
}

/** The energy of a frame's window from the running energy of the view at the window's end and at
    its start, both of which only move forward: the same sums a whole-input table would hold,
    without the table. The running energy is taken once: on its way to each end it keeps its value
    at every hop boundary it passes, where the starts of later windows lie. */
class WindowEnergy
{
public:
    WindowEnergy (const PaddedInput& view, int hopSize, int windowLength)
        : input (view), hop (hopSize), passed ((size_t) (windowLength / std::max (1, hopSize) + 4))
    {
    }

    /** The running energy up to end less the one up to start; start lies on a hop boundary,
        end at or after it. */
    double between (std::int64_t start, std::int64_t end) noexcept
    {
        while (at < end)
        {
            const std::int64_t next = std::min (end, (at / hop + 1) * hop);
            sum = addSquares (input.samples + inInput (at), input.samples + inInput (next), sum);
            at = next;
            if (at % hop == 0)
                keep (at, sum);
        }
        return sum - passedAt (start);
    }

private:
    std::int64_t inInput (std::int64_t position) const noexcept
    {
        return std::clamp (position - input.lead, (std::int64_t) 0, input.count);
    }

    void keep (std::int64_t position, double value) noexcept
    {
        passed[(size_t) ((first + used) % passed.size ())] = {position, value};
        if (used < passed.size ())
            ++used;
        else
            first = (first + 1) % passed.size ();
    }

    /** The running energy at a boundary passed, dropping the ones before it; 0 at the start. */
    double passedAt (std::int64_t position) noexcept
    {
        while (used > 0 && passed[first].first < position)
        {
            first = (first + 1) % passed.size ();
            --used;
        }
        return used > 0 && passed[first].first == position ? passed[first].second : 0.0;
    }

    const PaddedInput& input;
    const int hop;
    std::int64_t at = 0;
    double sum = 0.0;
    std::vector<std::pair<std::int64_t, double>> passed;
    size_t first = 0, used = 0;
};

/** The rms of each hop of the view (hop k covers view samples k·hop .. (k + 1)·hop, cut at the
    view's end), count + 1 hops: four hops side by side, each hop's sum still added in order. */
std::vector<double> hopLevelsOf (const PaddedInput& padded, std::int64_t count, int hop)
{
    std::vector<double> levels ((size_t) count + 1);
    const auto level = [&] (std::int64_t k)
    {
        const std::int64_t a = k * hop, b = std::min ((k + 1) * hop, padded.size);
        return b > a ? std::sqrt (padded.squares (a, b) / (double) (b - a)) : 0.0;
    };
    std::int64_t k = 0;
    for (; k + 4 <= count + 1; k += 4)
    {
        const std::int64_t a = k * hop - padded.lead;
        if (a < 0 || a + 4 * (std::int64_t) hop > padded.count)
        {
            for (int q = 0; q < 4; ++q)
                levels[(size_t) (k + q)] = level (k + q);
            continue;
        }
        const float* x0 = padded.samples + a;
        const float* x1 = x0 + hop;
        const float* x2 = x1 + hop;
        const float* x3 = x2 + hop;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int i = 0; i < hop; ++i)
        {
            s0 += (double) x0[i] * x0[i];
            s1 += (double) x1[i] * x1[i];
            s2 += (double) x2[i] * x2[i];
            s3 += (double) x3[i] * x3[i];
        }
        levels[(size_t) k] = std::sqrt (s0 / hop);
        levels[(size_t) k + 1] = std::sqrt (s1 / hop);
        levels[(size_t) k + 2] = std::sqrt (s2 / hop);
        levels[(size_t) k + 3] = std::sqrt (s3 / hop);
    }
    for (; k <= count; ++k)
        levels[(size_t) k] = level (k);
    return levels;
}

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

    /** Back to no analysis, keeping the candidates' room. */
    void clear () noexcept
    {
        candidates.clear ();
        best = 1.0f;
        flatness = 1.0f;
        valid = false;
    }
};

/** One window length's analysis machinery, made once per call and reused for every frame. */
class WindowAnalyser
{
public:
    /** step: how far apart the windows of successive frames start. */
    WindowAnalyser (int length, int maxLagOfWindow, const PaddedInput& paddedSignal, double rate, const YinConfig& cfg,
                    int minimumLag, int step)
        : n (length), fftSize (1 << orderFor (2 * length)), fft (orderFor (2 * length)), maxLag (maxLagOfWindow),
          minLag (minimumLag), frameStep (step), padded (paddedSignal), sampleRate (rate), config (cfg),
          window ((size_t) length), time ((size_t) (2 * fftSize)), power ((size_t) fftSize / 2 + 1),
          d ((size_t) std::max (2, maxLag + 2)), running ((size_t) std::max (2, maxLag + 2)),
          dipMarks ((size_t) std::max (2, maxLag + 2) + 8)
    {
        for (auto& e : energies)
            e.assign ((size_t) length + 1, 0.0);
        for (auto& w : spares)
            w.assign ((size_t) length, 0.0f);
        energyStarts.fill (-1);
    }

    /** The analysis of the window at start into result (cleared first). */
    void yinAnalyseWindow (std::int64_t start, WindowResult& result)
    {
        result.clear ();
        if (start < 0 || start + n > padded.size)
            return;
        result.valid = true;
        const float* x = padded.window (start, n, window.data ());

        // The transform reads the first fftSize values, the rest of the buffer is its room.
        std::copy (x, x + n, time.begin ());
        std::fill (time.begin () + n, time.begin () + fftSize, 0.0f);
        fft.performRealOnlyForwardTransform (time.data (), true);
        {
            float* __restrict bins = time.data ();
            float* __restrict powers = power.data ();
            for (int k = 0; k <= fftSize / 2; ++k)
            {
                const float p = bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1];
                powers[k] = p;
                bins[2 * k] = p;
                bins[2 * k + 1] = 0.0f;
            }
        }
        fft.performRealOnlyInverseTransform (time.data ());

        const double* energy = energyOf (start);
        const double total = energy[n];
        const double r0 = time[0];
        const double scale = std::abs (r0) > 1e-20 ? total / r0 : 0.0;

        const int top = std::min (maxLag + 1, n / 2);
        // Plain restricted pointers and one type per loop, so that the loops below run several
        // lags at a time.
        const float* __restrict products = time.data ();
        double* __restrict difference = d.data ();
        double* __restrict sums = running.data ();
        for (int tau = 1; tau <= top; ++tau)
            sums[tau] = products[tau]; // in double, in the running sums' room until they are taken
        for (int tau = 1; tau <= top; ++tau)
        {
            const double r = sums[tau] * scale;
            const double value = (total - energy[tau]) + energy[n - tau] - 2.0 * r;
            difference[tau] = value > 0.0 ? value : 0.0; // 0 for a NaN too
        }

        // The spectrum's flatness and the difference function's running sum are both sums that
        // each wait on their last step: taken side by side, each in its own order.
        // Bounded as doubles first: at a very low rate the band's bins lie past the largest int.
        const int b0 = (int) std::clamp (std::floor (fftSize * 60.0 / sampleRate), 1.0, (double) (fftSize / 2));
        const int b1 = (int) std::min (std::floor (fftSize * 8000.0 / sampleRate), (double) (fftSize / 2));
        const int bins = std::max (0, b1 - b0);
        // One logarithm per product of up to 16 bins, taken early when the product nears the ends
        // of the double range.
        double logSum = 0.0, sum = 0.0, product = 1.0;
        const auto flatnessStep = [&] (int b)
        {
            const double e = (double) power[(size_t) b] + 1e-12;
            product *= e;
            sum += e;
            if (((b - b0) & 15) == 15 || product > 1e150 || product < 1e-150)
            {
                logSum += std::log (product);
                product = 1.0;
            }
        };
        double runningSum = 0.0;
        const int both = std::min (top, bins);
        for (int i = 0; i < both; ++i)
        {
            sums[i + 1] = runningSum += difference[i + 1];
            flatnessStep (b0 + i);
        }
        for (int tau = both + 1; tau <= top; ++tau)
            sums[tau] = runningSum += difference[tau];
        for (int i = both; i < bins; ++i)
            flatnessStep (b0 + i);
        if (bins > 0)
        {
            logSum += std::log (product);
            const double count = bins;
            result.flatness = (float) (std::exp (logSum / count) / (sum / count));
        }

        // The normalised difference tau · d / running sum, 1 where the running sum is too small to
        // divide by.
        const auto normalisedAt = [&] (int tau)
        { return tau > 0 && sums[tau] > 1e-12 ? (float) (tau * difference[tau] / sums[tau]) : 1.0f; };
        // Only a lag whose value lies below the threshold can be a dip. Below 1 the threshold is
        // first held against the products tau · d and t · sum, without dividing, for all lags at
        // once: with room to spare for the value's rounding, so that no dip goes unseen. Those
        // marked (few where the sound is periodic) and their neighbours are then divided out, in
        // lag order, eight marks at a time.
        const int first = std::max (1, minLag), last = std::min (maxLag, top - 1);
        const float threshold = config.candidateThreshold;
        const double bound = 1.001 * threshold;
        std::uint8_t* __restrict marks = dipMarks.data ();
        // A band whose shortest lag lies past the window's longest has no lag to mark: its marks
        // would lie past the buffer.
        if (first <= last)
        {
            if (threshold <= 1.0f)
                for (int tau = first; tau <= last; ++tau)
                    marks[tau] = tau * difference[tau] < bound * sums[tau];
            else
                std::fill (marks + first, marks + last + 1, 1);
            std::fill (marks + last + 1, marks + last + 9, 0);
        }
        for (int from = first; from <= last; from += 8)
        {
            std::uint64_t eight;
            std::memcpy (&eight, marks + from, sizeof (eight));
            if (eight == 0)
                continue;
            for (int tau = from; tau < from + 8 && tau <= last; ++tau)
            {
                if (marks[tau] == 0)
                    continue;
                const float v = normalisedAt (tau);
                if (! (v < normalisedAt (tau - 1) && v <= normalisedAt (tau + 1)) || v >= threshold)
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
        }
    }

    const int n;

private:
    /** The running energy of the window at start, energy[j] over its first j samples, added in
        order. A window not among the last ones made comes with the windows of the next frames:
        their sums are made side by side, since each only ever waits on its own last step. */
    const double* energyOf (std::int64_t start)
    {
        for (size_t q = 0; q < energyStarts.size (); ++q)
            if (energyStarts[q] == start)
                return energies[q].data ();
        std::array<const float*, lanes> x{};
        size_t used = 0;
        for (; used < lanes; ++used)
        {
            const std::int64_t at = start + (std::int64_t) used * frameStep;
            if (at < 0 || at + n > padded.size)
                break;
            energyStarts[used] = at;
            x[used] = padded.window (at, n, spares[used].data ());
        }
        for (size_t q = used; q < lanes; ++q)
            energyStarts[q] = -1;
        if (used == lanes)
        {
            double* __restrict e0 = energies[0].data ();
            double* __restrict e1 = energies[1].data ();
            double* __restrict e2 = energies[2].data ();
            double* __restrict e3 = energies[3].data ();
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            e0[0] = e1[0] = e2[0] = e3[0] = 0.0;
            for (int j = 0; j < n; ++j)
            {
                e0[j + 1] = s0 += (double) x[0][j] * x[0][j];
                e1[j + 1] = s1 += (double) x[1][j] * x[1][j];
                e2[j + 1] = s2 += (double) x[2][j] * x[2][j];
                e3[j + 1] = s3 += (double) x[3][j] * x[3][j];
            }
        }
        else
        {
            for (size_t q = 0; q < used; ++q)
            {
                double* e = energies[q].data ();
                double sum = 0.0;
                e[0] = 0.0;
                for (int j = 0; j < n; ++j)
                    e[j + 1] = sum += (double) x[q][j] * x[q][j];
            }
        }
        return energies[0].data ();
    }

    const int fftSize;
    const juce::dsp::FFT fft;
    const int maxLag, minLag, frameStep;
    const PaddedInput& padded;
    const double sampleRate;
    const YinConfig& config;
    std::vector<float> window;
    std::vector<float> time; // the transforms' buffer: twice the transform's size, as JUCE asks
    std::vector<float> power;
    std::vector<double> d, running;
    std::vector<std::uint8_t> dipMarks; // with room for eight marks past the longest lag
    static constexpr size_t lanes = 4;
    std::array<std::vector<double>, lanes> energies;
    std::array<std::vector<float>, lanes> spares; // the windows that reach past the input, copied
    std::array<std::int64_t, lanes> energyStarts{};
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
    // Stops at the window: a lag from a pitch too small for a float is infinite.
    int v = 256;
    while (v < 4.0 * lag && v < windowLength)
        v *= 2;
    if (v >= windowLength)
        return -1.0;
    const std::int64_t start = centre - v / 2;
    if (start < 0 || start + v > padded.size)
        return -1.0;
    stretch.resize ((size_t) v);
    if (const std::int64_t from = start - padded.lead; from >= 0 && from + v <= padded.count)
    {
        const float* __restrict in = padded.samples + from;
        double* __restrict out = stretch.data ();
        for (int l = 0; l < v; ++l)
            out[l] = in[l];
    }
    else
    {
        for (int l = 0; l < v; ++l)
        {
            const std::int64_t i = start + l - padded.lead;
            stretch[(size_t) l] = i >= 0 && i < padded.count ? (double) padded.samples[i] : 0.0;
        }
    }
    const double* y = stretch.data ();
    const int lo = std::max (2, (int) std::floor (0.93 * lag)) - 1;
    const int hi = std::min ((int) std::ceil (1.07 * lag), v / 2 - 2) + 1;
    if (hi - lo < 3)
        return -1.0;
    constexpr double unbounded = std::numeric_limits<double>::infinity ();
    diff.assign ((size_t) (hi - lo + 1), unbounded);
    auto at = [&] (int tau) -> double& { return diff[(size_t) (tau - lo)]; };
    // Outward from the guess, where the smallest sums lie: the sooner the smallest is found, the
    // sooner the others stop. A lag that stops has a sum above the smallest, so the order changes
    // no lag that counts.
    const int guess = std::clamp ((int) std::lround (lag), lo + 1, hi - 1);
    double smallest = at (guess) = differenceAt (y, v, guess, unbounded);
    for (int step = 1; guess - step >= lo + 1 || guess + step <= hi - 1; ++step)
        for (const int tau : {guess - step, guess + step})
            if (tau >= lo + 1 && tau <= hi - 1)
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
    // Capped, so that at an absurd rate the doubling cannot overflow: a hop that long already
    // passes over any input in one step.
    if (const double x = sampleRate * 0.0055; x >= 128.0)
        while (hop <= x / 2 && hop < (1 << 30))
            hop *= 2;

    int s = 512;
    for (int candidate = 512; candidate <= std::min (h, 16384); candidate *= 2)
        if (std::abs (std::log2 (candidate / (sampleRate * 0.043))) < std::abs (std::log2 (s / (sampleRate * 0.043))))
            s = candidate;
    const bool useShortWindow = s < h;

    // The input is read in place, as if padded with h / 2 zeros before and h after it.
    const PaddedInput padded{samples, count, h / 2, count + h / 2 + h};
    const std::int64_t frameCount = (count + h / 2) / hop + 1;

    // Bounded as doubles before the conversion: the period of a band edge near 0 Hz, in samples,
    // lies past the largest int.
    const double shortestLag = std::max (2.0, std::floor (sampleRate / config.maxHz) - 1.0);
    const int minLag = (int) std::min (shortestLag, (double) h);
    const int maxLag = (int) std::min (std::ceil (sampleRate / config.minHz) + 1.0, (double) (h / 2 - 2));
    // A band whose lags all lie past the window is still a valid request: its frames hold no candidate.
    const int shortMaxLag = std::min (maxLag, s / 2 - 2);

    const auto hopLevels = hopLevelsOf (padded, frameCount, hop);
    WindowEnergy windowEnergy (padded, hop, h);
    std::vector<double> stretch, differences;

    WindowAnalyser main (h, maxLag, padded, sampleRate, config, minLag, hop);
    std::unique_ptr<WindowAnalyser> shortAnalyser;
    if (useShortWindow)
        shortAnalyser = std::make_unique<WindowAnalyser> (s, shortMaxLag, padded, sampleRate, config, minLag, hop);

    std::vector<PitchEvidenceFrame> frames ((size_t) frameCount);
    // Kept across frames for their room.
    WindowResult shortResult, mainResult;
    std::vector<double> weights;
    std::vector<size_t> order;
    for (std::int64_t k = 0; k < frameCount; ++k)
    {
        if (k % 32 == 0 && cancelled (cancel))
            return PitchEvidence ();
        auto& frame = frames[(size_t) k];
        const std::int64_t start = k * hop;
        const double sum = std::max (0.0, windowEnergy.between (start, start + h));
        frame.windowDb = toDb (std::sqrt (sum / h));
        frame.hopDb = toDb (hopLevels[(size_t) k]);

        const std::int64_t centre = start + h / 2;
        shortResult.clear ();
        if (shortAnalyser != nullptr)
            shortAnalyser->yinAnalyseWindow (centre - s / 2, shortResult);

        const float p = shortResult.best;
        bool useShort = false, suspicious = false;
        if (shortResult.valid && ! shortResult.candidates.empty () && p < 0.35f
            && s >= 3.0 * smallestLagWithin (shortResult, p + 0.05f))
            useShort = true;
        // The long window only when the short one does not decide the frame: most sung frames.
        mainResult.clear ();
        if (! useShort)
            main.yinAnalyseWindow (start, mainResult);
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

        weights.assign (candidates.size (), 0.0);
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
        // By falling weight, equal weights in lag order: an insertion sort, which needs no room
        // of its own as a stable sort does.
        order.resize (candidates.size ());
        for (size_t i = 0; i < order.size (); ++i)
        {
            size_t at = i;
            for (; at > 0 && weights[order[at - 1]] < weights[i]; --at)
                order[at] = order[at - 1];
            order[at] = i;
        }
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
    evidence.highestHz = sampleRate / shortestLag;
    evidence.engineTag = yinEngineTag ();
    evidence.frames = std::move (frames);
    return evidence;
}

} // namespace quirkstave::extract
