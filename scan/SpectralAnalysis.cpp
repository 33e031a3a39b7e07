/*
 * Turns samples into a pitch-by-time grid with a list of peaks per column, and also makes
 * time-stretched copies and finds a centre pitch. analyseRange runs two windowed transforms per
 * frame, moves each bin's energy to the frequency its phase indicates, and folds the frames into
 * at most maxSpectralColumns columns. analyseBlend calls it for five transform sizes and merges
 * the runs on one time axis. Both finish a column through closeColumn, which keeps the peak list,
 * its offsets and the column peak levels in step, so columns must be closed once each and in
 * rising order. The transform plans are shared behind a mutex, and the long loops poll a cancel
 * flag.
 */
#include "scan/SpectralAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace quirkstave::scan
{

int fftSizeForDetail (int detail) noexcept
{
    return 1 << fftOrderForDetail (detail);
}

// The result is the power of two: 0 gives 1024 points, 2 and 5 give 4096, 3 gives 8192 and 4 gives
// 512. Detail 1 and unknown values fall through to 2048.
int fftOrderForDetail (int detail) noexcept
{
    switch (detail)
    {
        case 0:
            return 10;
        case 2:
            return 12;
        case 3:
            return 13;
        case 4:
            return 9;
        case 5:
            return 12;
        default:
            return 11;
    }
}

int hopForOverlap (int fftSize, int overlap) noexcept
{
    switch (overlap)
    {
        case 1:
            return fftSize / 2;
        case 3:
            return fftSize / 8;
        case 4:
            return fftSize / 16;
        default:
            return fftSize / 4;
    }
}

// Defined here because the header only forward-declares juce::dsp::FFT, and destroying the
// unique_ptr array needs the complete type.
SpectralTransforms::SpectralTransforms () = default;
SpectralTransforms::~SpectralTransforms () = default;

// The lock is held while a missing plan is built, so two threads asking for the same order cannot
// plan it twice. A filled slot is never replaced, so the returned pointer stays valid after the
// lock is released, for as long as this set lives.
const juce::dsp::FFT* SpectralTransforms::forOrder (int order)
{
    if (order < 0 || order >= (int) transforms.size ())
        return nullptr;
    std::lock_guard<std::mutex> g (lock);
    auto& fft = transforms[(size_t) order];
    if (fft == nullptr)
        fft = std::make_unique<const juce::dsp::FFT> (order);
    return fft.get ();
}

namespace
{
constexpr double twoPi = 6.283185307179586;

// When it cuts, the survivors come out loudest first; a list already short enough keeps its order.
// Callers that need pitch order must sort afterwards.
void keepLoudest (std::vector<SpectralPeak>& peaks, std::size_t most)
{
    if (peaks.size () <= most)
        return;
    std::partial_sort (peaks.begin (), peaks.begin () + (std::ptrdiff_t) most, peaks.end (),
                       [] (const SpectralPeak& a, const SpectralPeak& b) { return a.level > b.level; });
    peaks.resize (most);
}

// Closes a column's working list: its 24 loudest, levelled against the loudest, by rising pitch.
void closeColumn (std::vector<SpectralPeak>& working, SpectralAnalysisResult& r)
{
    // Runs for an empty column too: it then records a top of 0 and repeats the last offset, so the
    // peaks of column c always span peakOffsets[c] to peakOffsets[c + 1].
    keepLoudest (working, 24);
    float top = 0.0f;
    for (const auto& p : working)
        top = std::max (top, p.level);
    if (top > 0.0f)
        for (auto& p : working)
            p.level /= top;
    std::sort (working.begin (), working.end (),
               [] (const SpectralPeak& a, const SpectralPeak& b) { return a.pitch < b.pitch; });
    // The divisor is kept so that a relative level times this value gives back the absolute one;
    // analyseBlend relies on that to compare peaks from different runs.
    r.columnPeakLevels.push_back (top);
    r.peaks.insert (r.peaks.end (), working.begin (), working.end ());
    r.peakOffsets.push_back ((int) r.peaks.size ());
    working.clear ();
}
} // namespace

// The order must be the base-2 logarithm of N, because the buffers are sized from N and the
// transform from order. Arguments refused at the top leave r untouched, a cancelled run leaves it
// partly filled, and running out of memory empties it, so r is only meaningful after true.
bool analyseRange (const float* samples, int count, double S, double projectBpm, double startBeat, int N, int order,
                   int H, SpectralAnalysisResult& r, std::int64_t sampleOffset, const std::atomic<bool>& cancel,
                   const SpectralSourceContext& timing, const SpectralProgress& progress, float progressBase,
                   float progressSpan)
{
    if (N < 8 || H < 1 || S <= 0.0 || samples == nullptr || count < N)
        return false;
    // A and R together convert seconds to beats: seconds / (60 / A) * R. With an own tempo of 100
    // and a project tempo of 120, one second gives 1 / 0.6 * 1.2 = 2 beats, the project's rate.
    // The own tempo alone sets the rate when there is no positive project tempo.
    const double own = timing.ownBpm;
    const double A = own > 0.0 ? own : projectBpm;
    const double R = (own > 0.0 && projectBpm > 0.0) ? projectBpm / own : 1.0;
    const double baseBeat = timing.offsetBeats + startBeat - timing.decoderDelayBeats;
    const double a4 = timing.a4Hz > 0.0f ? timing.a4Hz : 440.0;

    // F counts the whole frames that fit, so the last one ends at or before count. U is how many
    // frames share a column, rounded up to respect the column limit: 10000 frames give U = 2 and
    // 5000 columns.
    const int F = std::max (1, (count - N) / H + 1);
    const int U = F <= maxSpectralColumns ? 1 : (F + maxSpectralColumns - 1) / maxSpectralColumns;
    const int columns = (F + U - 1) / U;

    try
    {
        r = {};
        r.columns = columns;
        r.magnitudes.assign ((std::size_t) columns * spectralBins, 0.0f);
        r.columnLevels.assign ((std::size_t) columns, 0.0f);
        r.peakOffsets.reserve ((std::size_t) columns + 1);
        r.peakOffsets.push_back (0);
        r.columnPeakLevels.reserve ((std::size_t) columns);
        r.peaks.reserve ((std::size_t) columns * 8);

        // w is a Hann window and d its slope per sample by central differences, left at zero on
        // both ends. Transforming the frame with each of them is what lets the loop below measure
        // how far a component lies from its bin centre.
        std::vector<float> w ((std::size_t) N), d ((std::size_t) N, 0.0f);
        for (int i = 0; i < N; ++i)
            w[(size_t) i] = (float) (0.5 * (1.0 - std::cos (twoPi * i / (N - 1))));
        for (int i = 1; i < N - 1; ++i)
            d[(size_t) i] = (w[(size_t) i + 1] - w[(size_t) i - 1]) * 0.5f;
        const juce::SharedResourcePointer<SpectralTransforms> transforms;
        const auto* transform = transforms->forOrder (order);
        if (transform == nullptr)
            return false;
        const auto& fft = *transform;
        // Twice N floats, since JUCE's real-only transform works in place and writes interleaved
        // real and imaginary parts.
        std::vector<float> bw ((size_t) N * 2), bd ((size_t) N * 2);
        const int half = N / 2;
        std::vector<double> power ((size_t) half + 1), moved ((size_t) half + 1);
        std::vector<SpectralPeak> framePeaks, working;
        framePeaks.reserve ((size_t) half);
        working.reserve (64);

        double minBeat = 1e300, maxBeat = -1e300;
        int openColumn = 0;
        for (int f = 0; f < F; ++f)
        {
            if (cancel.load (std::memory_order_relaxed))
                return false;
            const int start = f * H;
            const int column = f / U;
            // Peaks gathered for the previous column must be flushed before this frame adds its
            // own, otherwise they would be counted in the wrong column.
            while (openColumn < column)
            {
                closeColumn (working, r);
                ++openColumn;
            }
            for (int i = 0; i < N; ++i)
            {
                const float x = samples[start + i];
                bw[(size_t) i] = x * w[(size_t) i];
                bd[(size_t) i] = x * d[(size_t) i];
            }
            std::fill (bw.begin () + N, bw.end (), 0.0f);
            std::fill (bd.begin () + N, bd.end (), 0.0f);
            fft.performRealOnlyForwardTransform (bw.data (), true);
            fft.performRealOnlyForwardTransform (bd.data (), true);
            for (int k = 0; k <= half; ++k)
            {
                const double re = bw[(size_t) (2 * k)], im = bw[(size_t) (2 * k + 1)];
                const double red = bd[(size_t) (2 * k)], imd = bd[(size_t) (2 * k + 1)];
                const double p = re * re + im * im;
                power[(size_t) k] = p;
                // The imaginary part of the slope spectrum times the conjugate of the plain one,
                // divided by the power, gives the offset from bin k, scaled here from radians per
                // sample to bins. Where the power is too small to divide by, and at both edge
                // bins, -1000 marks the value as unusable: it fails the range test below and
                // forces the confidence of a neighbouring peak to 0.
                moved[(size_t) k] =
                    (p < 1e-14 || k == 0 || k == half) ? -1000.0 : k - (re * imd - im * red) / p * N / twoPi;
            }
            framePeaks.clear ();
            float* cells = r.magnitudes.data () + (size_t) column * spectralBins;
            for (int k = 1; k < half; ++k)
            {
                const double p = power[(size_t) k];
                if (p < 1e-14)
                    continue;
                // Level on a 90 dB scale: 0 dB gives 1, -45 dB gives 0.5, and anything at or below
                // -90 dB is dropped. The division by N keeps levels comparable between transform
                // sizes.
                const double L = (20.0 * std::log10 (std::max (1e-10, std::sqrt (p) / N)) + 90.0) / 90.0;
                if (L <= 0.0)
                    continue;
                const double kk = moved[(size_t) k];
                if (kk < 1.0 || kk >= half)
                    continue;
                const double hz = S * kk / N;
                if (hz < 20.0 || hz > 20000.0)
                    continue;
                const double m = 12.0 * std::log2 (hz / a4) + 69.0;
                if (m < 21.0 || m >= 108.0)
                    continue;
                // Strict on the left and not on the right, so two equal neighbouring bins produce
                // one peak instead of two or none.
                if (p > power[(size_t) k - 1] && p >= power[(size_t) k + 1])
                {
                    // Around a steady tone the neighbouring bins are moved to nearly the same
                    // frequency, so a small spread means a trustworthy peak. A spread of 0.25 bins
                    // gives confidence 0.75, and one bin or more gives 0.
                    const double spread =
                        std::max (std::abs (moved[(size_t) k + 1] - kk), std::abs (moved[(size_t) k - 1] - kk));
                    framePeaks.push_back ({(float) m, (float) L, (float) std::clamp (1.0 - spread, 0.0, 1.0)});
                }
                const double q = (m - 21.0) * 4.0;
                // A pitch just under 108 rounds to bin 348, one past the grid, and pitches near
                // either end reach beyond it, which is why each j is checked.
                const int centre = (int) std::lround (q);
                for (int j = centre - 2; j <= centre + 2; ++j)
                    if (j >= 0 && j < spectralBins)
                    {
                        // The level is spread over five cells by distance: one cell away keeps
                        // about 0.085 of it. Taking the maximum instead of a sum stops several
                        // bins or frames that land on the same cell from piling up.
                        const float v = (float) (L * std::exp (-(q - j) * (q - j) * 2.469136));
                        cells[j] = std::max (cells[j], v);
                    }
            }
            keepLoudest (framePeaks, 24);
            for (const auto& p : framePeaks)
            {
                // Peaks of different frames within a sixteenth of a semitone count as the same one
                // within a column, and the louder sighting replaces the other whole, pitch and
                // confidence included.
                auto same =
                    std::find_if (working.begin (), working.end (),
                                  [&p] (const SpectralPeak& e) { return std::abs (e.pitch - p.pitch) < 0.0625f; });
                if (same == working.end ())
                    working.push_back (p);
                else if (p.level > same->level)
                    *same = p;
            }
            // Bounds the working list when many frames share a column. A frame adds at most 24
            // peaks, so the list never holds more than 72.
            if (working.size () > 48)
                keepLoudest (working, 24);

            // A frame is timed by its middle, hence N / 2; sampleOffset moves it to its place in
            // the source.
            const double beat = (double) (sampleOffset + N / 2 + start) / S / (60.0 / A) * R + baseBeat;
            minBeat = std::min (minBeat, beat);
            maxBeat = std::max (maxBeat, beat);
            if (progress && f % 20 == 0)
                progress (progressBase + progressSpan * (float) f / (float) F);
        }
        // The frame loop closes a column only when a later one begins, so the last is still open
        // here. Skipping this would leave peakOffsets one entry short of columns + 1.
        while (openColumn < columns)
        {
            closeColumn (working, r);
            ++openColumn;
        }
        // Each column is scaled to a maximum of 1 and its former maximum goes to columnLevels, the
        // only place where loudness between columns survives. A silent column stays at zero and is
        // not divided.
        for (int c = 0; c < columns; ++c)
        {
            float* cells = r.magnitudes.data () + (size_t) c * spectralBins;
            const float top = *std::max_element (cells, cells + spectralBins);
            r.columnLevels[(size_t) c] = top;
            if (top > 0.0f)
                for (int j = 0; j < spectralBins; ++j)
                    cells[j] /= top;
        }
        r.beatsPerHop = H / S / (60.0 / A) * R;
        r.beatsPerColumn = U * r.beatsPerHop;
        // The first column's time is the middle of its U frames: with U = 2 it lies half a hop
        // after the first frame. lastBeat, in contrast, is the middle of the last frame, not of
        // the last column.
        r.firstBeat = minBeat + (U - 1) * r.beatsPerHop / 2.0;
        r.lastBeat = maxBeat;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        r = {};
        return false;
    }
}

namespace
{
// Weight of analysis j (sizes 512 up to 8192) at bin b: strongest where its size resolves best.
void blendWeights (float a4, int b, float out[5]) noexcept
{
    const double hz = a4 * std::pow (2.0, (b / 4.0 + 21.0 - 69.0) / 12.0);
    // Each step of j moves the centre down two octaves, from 2^15 Hz for size 512 to 2^7 Hz for
    // 8192, and a weight reaches zero two octaves away. The clamp keeps u within reach of some
    // centre, so low pitches go wholly to 8192. At 440 Hz u is about 8.78, and after squaring and
    // normalising 4096 gets about 0.985 and 8192 the remaining 0.015.
    const double u = std::clamp (std::log2 (hz), 7.0, 15.0);
    double sum = 0.0;
    for (int j = 0; j < 5; ++j)
    {
        const double centre = 15.0 - 2.0 * j;
        const double v = std::max (0.0, 1.0 - std::abs (u - centre) / 2.0);
        out[j] = (float) (v * v);
        sum += v * v;
    }
    for (int j = 0; j < 5; ++j)
        out[j] = sum > 0.0 ? (float) (out[j] / sum) : 0.0f;
}
} // namespace

// The largest run needs 8192 samples, so a shorter input makes the whole blend return false.
bool analyseBlend (const float* samples, int count, const SpectralSourceContext& cx, SpectralAnalysisResult& out,
                   const std::atomic<bool>& cancel, const SpectralProgress& progress)
{
    // The overlap factor, at least 2, is carried over to each size: 4096 with hop 1024 gives 4,
    // hence hop 128 for 512 and 2048 for 8192. Hops do not go below 64.
    const int q = std::max (2, cx.fftSize / std::max (1, cx.hopSize));
    SpectralAnalysisResult runs[5];
    for (int j = 0; j < 5; ++j)
    {
        const int size = 512 << j;
        if (! analyseRange (samples, count, cx.sampleRate, cx.projectBpm, cx.startBeat, size, 9 + j,
                            std::max (64, size / q), runs[j], 0, cancel, cx, progress, 0.12f + 0.15f * j, 0.15f))
            return false;
    }
    // The run with the most columns sets the time axis; on a tie the smaller size wins.
    int base = 0;
    for (int j = 1; j < 5; ++j)
        if (runs[j].columns > runs[base].columns)
            base = j;
    const auto& b = runs[base];
    try
    {
        out = {};
        out.columns = b.columns;
        out.magnitudes.assign ((size_t) b.columns * spectralBins, 0.0f);
        out.columnLevels.assign ((size_t) b.columns, 0.0f);
        out.peakOffsets.push_back (0);
        std::vector<std::array<float, 5>> weights (spectralBins);
        for (int bin = 0; bin < spectralBins; ++bin)
            blendWeights (cx.a4Hz, bin, weights[(size_t) bin].data ());
        std::vector<SpectralPeak> list;
        std::vector<float> scores, absolute;
        for (int i = 0; i < b.columns; ++i)
        {
            if (cancel.load (std::memory_order_relaxed))
                return false;
            const double t = b.firstBeat + i * b.beatsPerColumn;
            float* cells = out.magnitudes.data () + (size_t) i * spectralBins;
            int lo[5], hi[5], nearest[5];
            float frac[5];
            float level = 0.0f;
            for (int j = 0; j < 5; ++j)
            {
                const auto& a = runs[j];
                // Position of this moment in run j's own columns. Longer windows have a later
                // first middle, so early moments fall before their first column and are clamped to
                // it; the same holds past the last.
                const double x =
                    std::clamp ((t - a.firstBeat) / std::max (1e-9, a.beatsPerColumn), 0.0, (double) a.columns - 1);
                lo[j] = (int) std::floor (x);
                hi[j] = std::min (lo[j] + 1, a.columns - 1);
                frac[j] = (float) (x - lo[j]);
                nearest[j] = std::clamp ((int) std::lround (x), 0, a.columns - 1);
                level = std::max (level, a.columnLevels[(size_t) lo[j]]);
            }
            out.columnLevels[(size_t) i] = level;
            float top = 0.0f;
            for (int bin = 0; bin < spectralBins; ++bin)
            {
                float v[5];
                for (int j = 0; j < 5; ++j)
                {
                    const auto& m = runs[j].magnitudes;
                    const float y0 = m[(size_t) lo[j] * spectralBins + (size_t) bin];
                    const float y1 = m[(size_t) hi[j] * spectralBins + (size_t) bin];
                    v[j] = y0 + (y1 - y0) * frac[j];
                }
                const auto& wt = weights[(size_t) bin];
                float value = 0.0f;
                // Mode 1 takes the strongest run, mode 2 the weighted average, and other values a
                // weighted geometric mean that favours cells on which the runs agree.
                if (cx.blendMode == 1)
                    value = *std::max_element (v, v + 5);
                else if (cx.blendMode == 2)
                    for (int j = 0; j < 5; ++j)
                        value += wt[(size_t) j] * v[j];
                else
                {
                    bool any = false;
                    double sum = 0.0;
                    for (int j = 0; j < 5; ++j)
                    {
                        // The 0.02 floor keeps the logarithm finite and stops one empty run from
                        // wiping out the cell. Two runs weighted 0.5 each that read 0.5 and 0 give
                        // sqrt(0.5 * 0.02) = 0.1. Results that do not rise above the floor become
                        // a true zero.
                        any = any || v[j] > 0.02f;
                        sum += wt[(size_t) j] * std::log (std::max (v[j], 0.02f));
                    }
                    value = any ? (float) std::exp (sum) : 0.0f;
                    if (value <= 0.02f)
                        value = 0.0f;
                }
                cells[bin] = value;
                top = std::max (top, value);
            }
            // The runs' columns peak at 1 in different cells, so a blend may top out below 1 and
            // has to be scaled again.
            if (top > 0.0f)
                for (int bin = 0; bin < spectralBins; ++bin)
                    cells[bin] /= top;

            list.clear (), scores.clear (), absolute.clear ();
            for (int j = 0; j < 5; ++j)
            {
                const auto& a = runs[j];
                const int c = nearest[j];
                // Peak levels are relative to the loudest peak of their own run's column;
                // multiplying by that peak's level makes them comparable across the five runs.
                const float s = (int) a.columnPeakLevels.size () == a.columns ? a.columnPeakLevels[(size_t) c] : 1.0f;
                for (int k = a.peakOffsets[(size_t) c]; k < a.peakOffsets[(size_t) c + 1]; ++k)
                {
                    const auto& p = a.peaks[(size_t) k];
                    const int bin = std::clamp ((int) std::lround ((p.pitch - 21.0f) * 4.0f), 0, spectralBins - 1);
                    const float wj = cx.blendMode == 1 ? 1.0f : weights[(size_t) bin][(size_t) j];
                    const float abs = s * p.level;
                    // Confidence and size weight only scale the score down, never to zero, so a
                    // strong peak from a less suited size can still win. Level 0.8, confidence 0.5
                    // and weight 0.2 give 0.625 * 0.8 * 0.6 = 0.3.
                    const float score = (0.75f * p.confidence + 0.25f) * abs * (0.5f * wj + 0.5f);
                    size_t e = 0;
                    // Peaks less than 0.1 semitone apart are taken as the same one seen by several
                    // runs; the better score replaces pitch, level and confidence together.
                    while (e < list.size () && std::abs (list[e].pitch - p.pitch) >= 0.1f)
                        ++e;
                    if (e == list.size ())
                    {
                        list.push_back ({p.pitch, abs, p.confidence});
                        scores.push_back (score);
                    }
                    else if (score > scores[e])
                    {
                        list[e] = {p.pitch, abs, p.confidence};
                        scores[e] = score;
                    }
                }
            }
            // The 24 best scores, then as a column closes.
            std::vector<size_t> order (list.size ());
            // Sorting indices leaves list and scores paired by position while the best are picked.
            for (size_t k = 0; k < order.size (); ++k)
                order[k] = k;
            std::sort (order.begin (), order.end (), [&] (size_t x, size_t y) { return scores[x] > scores[y]; });
            if (order.size () > 24)
                order.resize (24);
            std::vector<SpectralPeak> kept;
            for (auto k : order)
                kept.push_back (list[k]);
            // The levels passed are still absolute, so closeColumn records the blend's own column
            // peak before making them relative.
            closeColumn (kept, out);
        }
        out.firstBeat = b.firstBeat;
        out.lastBeat = b.lastBeat;
        out.beatsPerColumn = b.beatsPerColumn;
        out.beatsPerHop = b.beatsPerHop;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        out = {};
        return false;
    }
}

// Each grain is read near its proportional place in the input, then shifted so that its start
// resembles what would have followed the previous grain. This keeps the waveform continuous where
// grains overlap. A ratio above 1 lengthens: 10000 samples at 1.5 become 15000.
std::vector<float> timeStretchWsola (const std::vector<float>& in, double ratio, const std::atomic<bool>& cancel)
{
    const auto count = (std::int64_t) in.size ();
    const auto outCount = (std::int64_t) std::llround ((double) count * ratio);
    if (count <= 8191 || ! (ratio > 0.05 && ratio <= 20.0) || outCount < 2048)
        return in;
    constexpr int grain = 2048, hop = 512, match = 256;
    std::vector<float> window (grain);
    for (int i = 0; i < grain; ++i)
        window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (twoPi * i / (grain - 1))));
    std::vector<float> out ((size_t) outCount, 0.0f), sum ((size_t) outCount, 0.0f);
    const auto lastRead = count - grain;
    std::int64_t previous = -1;
    // A plain product sum over 256 samples, not normalised, so louder passages score higher as
    // well as better aligned ones. Both positions must leave 256 samples before the end.
    auto dot = [&] (std::int64_t a, std::int64_t b)
    {
        double s = 0.0;
        for (int i = 0; i < match; ++i)
            s += (double) in[(size_t) (a + i)] * in[(size_t) (b + i)];
        return s;
    };
    for (std::int64_t g = 0;; ++g)
    {
        const auto at = g * hop;
        if (at >= outCount)
            break;
        if (g % 64 == 0 && cancel.load (std::memory_order_relaxed))
            return {};
        auto read = std::clamp ((std::int64_t) std::llround ((double) at / ratio), (std::int64_t) 0, lastRead);
        // 768 is hop plus match: the continuation being compared has to lie wholly inside the
        // input. The first grain has no predecessor and is used where it falls.
        if (previous >= 0 && previous + 768 < count)
        {
            const auto target = previous + hop;
            auto fits = [&] (std::int64_t c) { return c >= 0 && c <= lastRead && target + match <= count; };
            auto best = read;
            double bestScore = -1e300;
            // Steps of 8 over 640 samples either way, then single steps around the winner, cost
            // far fewer products than trying each offset. Offset 0 is among the coarse steps and
            // passes fits, so a valid position is always found.
            for (int off = -640; off <= 640; off += 8)
                if (fits (read + off))
                    if (const double s = dot (read + off, target); s > bestScore)
                        bestScore = s, best = read + off;
            const auto coarse = best;
            for (int off = -7; off <= 7; ++off)
                if (fits (coarse + off))
                    if (const double s = dot (coarse + off, target); s > bestScore)
                        bestScore = s, best = coarse + off;
            read = best;
        }
        for (int i = 0; i < grain && at + i < outCount; ++i)
        {
            out[(size_t) (at + i)] += in[(size_t) (read + i)] * window[(size_t) i];
            sum[(size_t) (at + i)] += window[(size_t) i];
        }
        previous = read;
    }
    // Dividing by the summed windows removes the gain of the overlap, which is lower at the ends
    // where fewer grains meet. The first few samples have almost no window weight and are set to
    // zero instead of being divided by a tiny sum.
    for (size_t i = 0; i < out.size (); ++i)
        out[i] = sum[i] > 0.001f ? out[i] / sum[i] : 0.0f;
    return out;
}

// A weighted median is used, so a few columns with a stray loudest bin barely move the result.
// Bins 100, 120 and 200 with weights 0.4, 0.8 and 0.6 have half their total at 0.9; the running
// sum passes it at bin 120, which gives pitch 51.
double spectralCentrePitch (const SpectralAnalysisResult& r) noexcept
{
    float loudest = 0.0f;
    for (auto v : r.columnLevels)
        loudest = std::max (loudest, v);
    if (loudest <= 0.0f)
        return -1.0;
    struct Vote
    {
        int bin;
        double weight;
    };
    std::vector<Vote> votes;
    double total = 0.0;
    for (int c = 0; c < r.columns && (size_t) c < r.columnLevels.size (); ++c)
    {
        const float level = r.columnLevels[(size_t) c];
        if (level < 0.05f * loudest)
            continue;
        const float* cells = r.magnitudes.data () + (size_t) c * spectralBins;
        // The cells are normalised per column, which does not matter here: the maximum is sought
        // within one column, and loudness enters through the vote's weight.
        const int bin = (int) (std::max_element (cells, cells + spectralBins) - cells);
        votes.push_back ({bin, level});
        total += level;
    }
    if (votes.empty ())
        return -1.0;
    std::sort (votes.begin (), votes.end (), [] (const Vote& a, const Vote& b) { return a.bin < b.bin; });
    double running = 0.0;
    for (const auto& v : votes)
        if ((running += v.weight) >= total / 2.0)
            return 21.0 + v.bin / 4.0;
    return 21.0 + votes.back ().bin / 4.0;
}

} // namespace quirkstave::scan
