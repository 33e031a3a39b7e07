/*
 * Draws a sharper picture of the part of a layer in view, from spectral peaks joined into traces
 * instead of from the magnitude matrix. A request plans whether a finer analysis of that range
 * pays off, queues a picture from the best data at hand and, if needed, an analysis with a smaller
 * hop. When that analysis is stored the ready callback runs, and asking again yields a picture
 * made with it. Analyses and pictures each have one loop on the worker pool and one waiting place,
 * where newer work replaces older. The result lock is taken before either of the other two.
 */
#include "scan/SpectralFineView.h"

#include "model/WorkerPool.h"
#include "scan/SpectralAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace quirkstave::scan
{

namespace
{
// A double sample position held inside 0..a before it becomes an int.
int clampSample (double v, int a) noexcept
{
    // The negated comparison also sends NaN to 0. Both limits are tested first because converting
    // a double that does not fit an int is undefined.
    if (! (v > 0.0))
        return 0;
    return v >= (double) a ? a : (int) v;
}
} // namespace

// The stored analysis has to cover just the visible samples, not the wider range a new plan would
// take, so scrolling within its margins starts no new work. Its hop may be up to half as large
// again: with 100 planned, 150 is reused and 151 is not.
bool FineAnalysisPlan::reuses (const FineAnalysisJob& stored) const noexcept
{
    return wanted && stored.valid && stored.generation == job.generation && stored.firstSample <= visibleFirst
           && (std::int64_t) stored.firstSample + stored.sampleCount >= visibleEnd
           && (int) std::floor (1.5 * job.hop) >= stored.hop;
}

// Returns a plan with wanted false whenever the coarse analysis is good enough or lacks what a
// finer one needs. Blended analyses are not refined. The negated comparisons also catch NaN.
FineAnalysisPlan planFineAnalysis (const SpectralAnalysisSnapshot& s, const SpectralViewRequest& r) noexcept
{
    FineAnalysisPlan plan;
    const auto& c = s.source;
    const double e = s.beatsPerColumn;
    if (! r.isValid () || ! (e > 0.0) || c == nullptr || c->multiResolution || c->samples == nullptr
        || c->sampleCount < 1 || ! (c->projectBpm > 0.0) || ! (c->sampleRate > 0.0) || c->fftSize < 1)
        return plan;
    // The smaller of the stated and the real sample count, so that no planned range can run past
    // the vector.
    const int a = (int) std::min ((std::size_t) c->sampleCount, c->samples->size ());
    const int N = c->fftSize;
    const double span = r.beatEnd - r.beatStart;
    // With columns of 0.05 beats, a view of 10 beats and a width of 1000 pixels, one coarse column
    // is 5 pixels wide. Up to 1.5 pixels nothing would be gained.
    const double d = e * r.width / span; // pixels per coarse column
    if (! (d > 1.5))
        return plan;
    // Samples per beat: 44100 Hz at 120 beats a minute gives 22050.
    const double q = c->sampleRate * 60.0 / c->projectBpm;
    // Aims at one column for each pixel. In the example a coarse column holds 0.05 * 22050 =
    // 1102.5 samples, and a fifth of that is a hop of 220.
    const double wanted = std::floor (e * q / d);
    // The hop does not go below 16 or a 32nd of the window; for a window of 4096 the limit is 128,
    // so 220 stands.
    double t = std::max (wanted, (double) std::max (16, N / 32));
    // The new hop must be under three quarters of the coarse one, here under 826.9 samples, or the
    // work is not worth doing.
    if (t >= 0.75 * e * q)
        return plan;

    // Half a view is added on each side, so a view of 10 beats analyses up to 20 and small scrolls
    // find their data ready.
    const double half = span / 2.0, b0 = c->firstSampleBeat ();
    // Half a window more on each side gives transforms near the range's ends real samples to work
    // on. Clamping then cuts at the ends of the audio.
    const int first = clampSample (std::floor ((r.beatStart - half - b0) * q) - N / 2, a);
    const int end = clampSample (N / 2 + std::ceil ((r.beatEnd + half - b0) * q), a);
    const int count = end - first;
    // Less than one window cannot fill a single transform.
    if (count < N)
        return plan;
    // A long range gets a larger hop, so the column count keeps to the limit.
    if ((double) count / t > (double) maxSpectralColumns)
        t = std::ceil ((double) count / maxSpectralColumns);

    plan.wanted = true;
    plan.job.context = c;
    plan.job.firstSample = first;
    plan.job.sampleCount = count;
    // t is a whole number here, whichever branch it came from, so the conversion loses nothing.
    plan.job.hop = (int) t;
    plan.job.generation = s.generation;
    plan.job.valid = true;
    // The range in view without margins, which reuses tests a stored analysis against.
    plan.visibleFirst = clampSample (std::floor ((r.beatStart - b0) * q), a);
    plan.visibleEnd = clampSample (std::ceil ((r.beatEnd - b0) * q), a);
    return plan;
}

namespace
{
// What the drawing functions share for one picture. It holds references to renderFineImage's
// arguments and buffer, so it must not outlive that call.
struct TraceContext
{
    const SpectralLook& look;
    const SpectralViewRequest& request;
    const std::atomic<bool>& cancel;
    std::vector<float>& buffer;
    float threshold = -1.0f, top = 0.0f; // o and the whole-layer reference's maximum
    bool whole = false;
    // k sets how fast a stroke fades across rows, c0 is the share of weight that a peak of low
    // confidence keeps, and lone scales peaks without a neighbour to join.
    float k = 1.0f, c0 = 0.0f, lone = 1.0f;
    // How many rows a stroke spreads beyond its centre line.
    int reach = 1;
    // Pixels per beat, pixels per unit of pitch, and the pitch shift added to each trace.
    double X = 1.0, Y = 1.0, shift = 0.0;
};

// Null when the levels do not match the columns one to one, and the whole-layer reference is then
// not used. Peak levels are preferred where every column has one.
const std::vector<float>* referenceOf (const SpectralAnalysisSnapshot& s)
{
    if ((int) s.columnLevels.size () != s.columns)
        return nullptr;
    return (int) s.columnPeakLevels.size () == s.columns ? &s.columnPeakLevels : &s.columnLevels;
}

// One stroke over pixel columns [p0, p1) between rows ymin and ymax of a level.
void stroke (TraceContext& x, int p0, int p1, float level, double yA, double yB)
{
    const int W = x.request.width, H = x.request.height;
    const double ymin = std::min (yA, yB), ymax = std::max (yA, yB);
    // Rows that are infinite or NaN could not be turned into ints below.
    if (! std::isfinite (ymin) || ! std::isfinite (ymax))
        return;
    const double lo = std::floor (ymin) - x.reach, hi = std::ceil (ymax) + x.reach;
    if (hi < 0.0 || lo >= H)
        return;
    // Clamped as doubles before the conversion, so a trace far outside the picture cannot overflow
    // an int.
    const int r0 = (int) std::max (0.0, lo), r1 = (int) std::min ((double) H - 1, hi);
    p0 = std::max (p0, 0);
    p1 = std::min (p1, W);
    for (int row = r0; row <= r1; ++row)
    {
        // Zero between the two ends, so the whole span gets the full level and just the edges
        // fade.
        const double dist = row < ymin ? ymin - row : (row > ymax ? row - ymax : 0.0);
        // A Gaussian fade: with a line width of 1, k is 0.5 and the next row gets about 0.61 of
        // the level.
        const float v = level * (float) std::exp (-dist * dist * x.k);
        // The same limit under which renderFineImage leaves a pixel transparent, so writing less
        // would not show.
        if (v <= 0.003f)
            continue;
        float* line = x.buffer.data () + (std::size_t) row * (std::size_t) W;
        // Takes the larger value instead of adding, so strokes that overlap do not make bright
        // spots where they join.
        for (int p = p0; p < p1; ++p)
            line[p] = std::max (line[p], v);
    }
}

// Pixel columns from floor (a) up to ceil (b), at least one.
void flat (TraceContext& x, double a, double b, float level, double y)
{
    // From 3.2 to 3.6 this covers pixel column 3, so even a very narrow column leaves a mark.
    const double p0 = std::floor (a), p1 = std::max (p0 + 1.0, std::ceil (b));
    if (p1 <= 0.0 || p0 >= x.request.width)
        return;
    // Both ends are brought near the picture before they become ints; stroke does the exact
    // clipping.
    stroke (x, (int) std::max (-1.0, p0), (int) std::min ((double) x.request.width, p1), level, y, y);
}

// Draws the peaks of T between beats a and b in four passes: weigh each peak, link it to the next
// column, smooth its pitch along the links, then stroke. False means cancelled; an empty range or
// no peaks counts as done.
bool drawPeakTraces (TraceContext& x, const SpectralAnalysisSnapshot& T, double a, double b)
{
    const int columns = T.columns;
    if (a >= b || columns <= 0 || ! T.hasPeaks ())
        return true;
    // Falls back to the snapshot's total length over its columns when no column width is stored.
    double d = T.beatsPerColumn;
    if (! (d > 0.0))
        d = (T.endBeat - T.startBeat) / std::max (1, columns);
    if (! (d > 0.0))
        return true;
    const int r = std::clamp (x.look.ridgeSmoothing, 0, 3);
    auto columnAt = [&] (double v) { return (int) std::clamp (v, 0.0, (double) columns - 1); };
    // Column c is centred at c + 0.5 widths, hence the half. With width 0.25 from beat 0, beats 1
    // to 2 give columns 3 to 8, one centre beyond each end, so traces reach the borders.
    const int c0 = columnAt (std::floor ((a - T.startBeat) / d - 0.5));
    const int c1 = columnAt (std::ceil ((b - T.startBeat) / d - 0.5));
    // Columns further out are weighed and linked as well, as smoothing follows up to r links each
    // way; otherwise the trace would change shape at the edge of the view.
    const int w0 = std::max (0, c0 - r - 1), w1 = std::min (columns - 1, c1 + r + 1);
    // peakOffsets has one entry more than there are columns, so column c's peaks run from entry c
    // up to entry c + 1. The arrays below are indexed by peak number minus base.
    const int base = T.peakOffsets[(size_t) w0], n = T.peakOffsets[(size_t) w1 + 1] - base;
    if (n <= 0)
        return true;
    // A weight of zero marks a peak that is neither linked nor drawn.
    std::vector<float> weight ((size_t) n, 0.0f), smoothed ((size_t) n, 0.0f);
    std::vector<int> pred ((size_t) n, -1), succ ((size_t) n, -1);
    const auto* ref = x.whole ? referenceOf (T) : nullptr;
    const float o = x.threshold;

    for (int c = w0; c <= w1; ++c)
    {
        float I = 0.0f, G = 1.0f;
        if (ref != nullptr)
        {
            I = (*ref)[(size_t) c];
            const float dB = (I - x.top) * 90.0f;
            // Peaks of a column at or below the threshold keep weight zero.
            if (dB <= o)
                continue;
            // Fades quiet columns: with a threshold of -60 and a column at -15 dB the gain is 45 /
            // 60 = 0.75. The threshold is at most -1, so this never divides by zero.
            G = (dB - o) / -o;
        }
        for (int i = T.peakOffsets[(size_t) c]; i < T.peakOffsets[(size_t) c + 1]; ++i)
        {
            const auto& p = T.peaks[(size_t) i];
            if (ref != nullptr && (I * p.level - x.top) * 90.0f < o)
                continue;
            const float y = spectralMappedLevel (x.look, p.level);
            if (y <= 0.0f)
                continue;
            // Confidence 0.15 maps to 0 and 0.65 to 1, with a smooth curve between.
            const float u = std::clamp ((p.confidence - 0.15f) * 2.0f, 0.0f, 1.0f);
            // Confidence 0.4 gives u = 0.5 and a curve value of 0.5; with c0 at 0.15 the factor is
            // 0.5 * 0.85 + 0.15 = 0.575, before level and column gain.
            weight[(size_t) (i - base)] = (u * u * (3.0f - 2.0f * u) * (1.0f - x.c0) + x.c0) * y * G;
        }
    }
    // Joins each weighted peak to the nearest one in pitch in the next column, if they are less
    // than 0.3 apart. The last column has no next one, so the loop ends before it.
    for (int c = w0; c < w1; ++c)
        for (int i = T.peakOffsets[(size_t) c]; i < T.peakOffsets[(size_t) c + 1]; ++i)
        {
            if (weight[(size_t) (i - base)] <= 0.0f)
                continue;
            const float pitch = T.peaks[(size_t) i].pitch;
            int best = -1;
            float bestGap = 0.3f;
            for (int j = T.peakOffsets[(size_t) c + 1]; j < T.peakOffsets[(size_t) c + 2]; ++j)
                if (weight[(size_t) (j - base)] > 0.0f)
                    if (const float gap = std::abs (T.peaks[(size_t) j].pitch - pitch); gap < bestGap)
                        best = j, bestGap = gap;
            if (best >= 0)
            {
                // Two peaks may choose the same target. Both keep their link forward, which lets
                // traces merge, while pred remembers the one handled last.
                succ[(size_t) (i - base)] = best - base;
                pred[(size_t) (best - base)] = i - base;
            }
        }
    // Room for the peak itself and up to three on each side, as r is clamped to 3.
    float along[7];
    for (int i = 0; i < n; ++i)
    {
        int m = 0;
        along[m++] = T.peaks[(size_t) (i + base)].pitch;
        // Walks back along the links, then forward below, and stops early where the trace ends.
        // Raw pitches are read, so the order in which peaks are smoothed does not matter.
        for (int k = 0, j = pred[(size_t) i]; k < r && j >= 0; ++k, j = pred[(size_t) j])
            along[m++] = T.peaks[(size_t) (j + base)].pitch;
        for (int k = 0, j = succ[(size_t) i]; k < r && j >= 0; ++k, j = succ[(size_t) j])
            along[m++] = T.peaks[(size_t) (j + base)].pitch;
        // Insertion sort: at most seven values, and std::sort's unrolled paths trip -Warray-bounds.
        for (int s = 1; s < m; ++s)
            for (int t = s; t > 0 && along[t] < along[t - 1]; --t)
                std::swap (along[t], along[t - 1]);
        // The median drops a single outlier: 60.0, 60.1 and 60.25 give 60.1. An even count, as
        // near a trace's end, takes the mean of the middle two.
        smoothed[(size_t) i] = m % 2 == 1 ? along[m / 2] : (along[m / 2 - 1] + along[m / 2]) / 2.0f;
    }

    const auto& R = x.request;
    // Whole numbers are the centres of rows, hence the half. At 10 pixels per unit of pitch with
    // 72 at the top, pitch 60 lands at 119.5, the border between rows 119 and 120.
    auto rowOf = [&] (int i) { return (R.pitchTop - (smoothed[(size_t) i] + x.shift)) * x.Y - 0.5; };
    const double Xd = x.X * d;
    for (int c = c0; c <= c1; ++c)
    {
        // Polled every 64 columns, which keeps the check cheap and still lets a newer picture
        // start soon.
        if ((c - c0) % 64 == 0 && x.cancel.load (std::memory_order_relaxed))
            return false;
        // Left edge, centre and right edge of this column and the centre of the next, in pixels
        // from the view's left side.
        const double x0 = (c * d + T.startBeat - R.beatStart) * x.X, xc = x0 + Xd / 2.0, x1 = x0 + Xd, xn = xc + Xd;
        for (int g = T.peakOffsets[(size_t) c]; g < T.peakOffsets[(size_t) c + 1]; ++g)
        {
            const int i = g - base;
            float w = weight[(size_t) i];
            if (w <= 0.0f)
                continue;
            const int before = pred[(size_t) i], after = succ[(size_t) i];
            // A peak with no link on either side is more likely noise, so it is dimmed.
            if (before < 0 && after < 0)
                w *= x.lone;
            const double y = rowOf (i);
            // A trace's first peak also fills the left half of its column and its last the right
            // half; between them, lines run from centre to centre.
            if (before < 0)
                flat (x, x0, xc, w, y);
            if (after < 0)
            {
                flat (x, xc, x1, w, y);
                continue;
            }
            // Links were made only between peaks of positive weight, so this end of the line has a
            // level too.
            const float w2 = weight[(size_t) after];
            const double y2 = rowOf (after);
            const double pStart = std::max (-1.0, std::floor (xc)), pEnd = std::min ((double) R.width, std::ceil (xn));
            // Keeps the divisions below finite when a column is almost no pixels wide.
            const double span = std::max (1e-6, xn - xc);
            for (double p = pStart; p < pEnd; ++p)
            {
                // How far along the line the pixel's left and right edges lie.
                const double s0 = std::clamp ((p - xc) / span, 0.0, 1.0),
                             s1 = std::clamp ((p + 1.0 - xc) / span, 0.0, 1.0);
                // Blends the two weights at the pixel's middle: from 0.4 to 0.8 with edges at 0.25
                // and 0.75 the level is 0.6.
                const float level = w + (w2 - w) * (float) (s0 + s1) / 2.0f;
                if (level <= 0.003f)
                    continue;
                // The stroke spans the rows between both edges of the pixel, so a steep glide
                // stays joined instead of breaking into dots.
                stroke (x, (int) p, (int) p + 1, level, y + (y2 - y) * s0, y + (y2 - y) * s1);
            }
        }
    }
    return true;
}
} // namespace

// Collects trace levels in a float buffer first and colours them at the end. F, if given, replaces
// S over the beats it covers. A null image means refused input, too little memory or a cancel.
juce::Image renderFineImage (const SpectralAnalysisSnapshot& S, const SpectralLook& look, const SpectralViewRequest& R,
                             const std::atomic<bool>& cancel, const SpectralAnalysisSnapshot* F)
{
    if (S.columns <= 0 || S.bins <= 0 || S.magnitudes.size () < (size_t) S.columns * (size_t) S.bins || ! S.hasPeaks ()
        || ! R.isValid ())
        return {};
    // Within what a frame of the roll can be.
    if ((std::int64_t) R.width * R.height > 16777216)
        return {};
    std::vector<float> buffer;
    try
    {
        buffer.assign ((std::size_t) R.width * (std::size_t) R.height, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    TraceContext x{look, R, cancel, buffer};
    // Never above -1, as the column gain divides by it.
    x.threshold = std::min (look.threshold, -1.0f);
    if (look.wholeLayerReference)
        if (const auto* ref = referenceOf (S))
        {
            // The maximum comes from the coarse layer even where F is drawn, so both parts are
            // measured against the same level.
            x.whole = true;
            for (auto v : *ref)
                x.top = std::max (x.top, v);
        }
    x.X = R.width / (R.beatEnd - R.beatStart);
    x.Y = R.height / (R.pitchTop - R.pitchBottom);
    // The look's width of 0 to 2 becomes a factor of 1 to 2.5 on the request's. At 1 and 1.0 this
    // gives 1.75, and the reach below is 6 rows.
    const float lw = std::max (0.35f, (std::clamp (look.lineWidth, 0.0f, 2.0f) * 0.75f + 1.0f) * R.lineWidth);
    x.k = 1.0f / (2.0f * lw * lw);
    // At three line widths the fade is down to about 0.011, so the cut is hardly seen.
    x.reach = (int) std::ceil (3.0f * lw);
    const float n = std::clamp (look.noiseSuppression, 0.0f, 1.0f);
    // With no suppression weak peaks keep 0.15 of their weight, with full suppression nothing.
    x.c0 = (1.0f - n) * 0.15f;
    // Suppression of 0.2 halves lone peaks; from 0.36 on they keep a tenth.
    x.lone = std::clamp (1.0f - 2.5f * n, 0.1f, 1.0f);
    x.shift = 12.0 * look.pitchOffsetOctaves;

    const bool usable = F != nullptr && F->columns > 0 && F->hasPeaks () && F->endBeat > F->startBeat;
    bool done;
    // Coarse before the fine range, fine inside it, coarse after it. With a view of beats 8 to 16
    // and F from 6 to 14 the first part is empty, F draws 8 to 14 and S 14 to 16. A cancel in one
    // part skips the rest.
    if (usable)
        done = drawPeakTraces (x, S, R.beatStart, std::min (F->startBeat, R.beatEnd))
               && drawPeakTraces (x, *F, std::max (F->startBeat, R.beatStart), std::min (F->endBeat, R.beatEnd))
               && drawPeakTraces (x, S, std::max (F->endBeat, R.beatStart), R.beatEnd);
    else
        done = drawPeakTraces (x, S, R.beatStart, R.beatEnd);
    if (! done)
        return {};

    // Starts cleared, since pixels under the limit are not written below. The software type keeps
    // the pixels in plain memory that a worker thread can fill.
    juce::Image image (juce::Image::ARGB, R.width, R.height, true, juce::SoftwareImageType ());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // A table of another size is not used, because the index below runs to 1023.
    const bool table = look.colourMap == -1 && look.colourTable.size () == 1024;
    for (int row = 0; row < R.height; ++row)
    {
        if (row % 64 == 0 && cancel.load (std::memory_order_relaxed))
            return {};
        auto* out = reinterpret_cast<juce::uint32*> (data.getLinePointer (row));
        const float* in = buffer.data () + (std::size_t) row * (std::size_t) R.width;
        for (int p = 0; p < R.width; ++p)
        {
            const float v = in[p];
            if (v <= 0.003f)
                continue;
            const float level = std::min (v, 1.0f);
            // Overlaid strokes keep the largest level, and anything above 1 was cut to 1. Level
            // 0.5 reads table entry 512.
            out[p] = table ? look.colourTable[(size_t) std::clamp ((int) std::lround (level * 1023.0f), 0, 1023)]
                           : spectralColour (look.colourMap, level, look.accentColour);
        }
    }
    return image;
}

//==============================================================================
/** What the view and its pool jobs share: a job owns it, so the view may go while one runs. */
struct SpectralFineView::Shared
{
    // Set once by the destructor. The loops and both publishing steps test it, so a job that
    // outlives the view stores nothing more.
    std::atomic<bool> gone{false};
    std::atomic<int> analysesDone{0}, imagesDone{0};

    mutable std::mutex callbackLock;
    std::function<void ()> imageReady;

    // The last picture queued and the current fine analysis (resultLock).
    mutable std::mutex resultLock;
    SpectralViewRequest lastRequest;
    int lastGeneration = 0, lastLook = 0, lastResultCounter = 0, retries = 0;
    bool lastValid = false;
    std::uint64_t requestIds = 0;
    std::shared_ptr<const SpectralAnalysisSnapshot> fine;
    // Describes what fine covers and its hop, so a later plan can decide on reuse. The two are set
    // and cleared together.
    FineAnalysisJob fineJob;
    // Rises when a fine analysis is stored or dropped, which makes the same view count as changed
    // and get a new picture.
    int resultCounter = 0;
    int coarseGeneration = 0; // the layer's analysis the last request saw

    // The fine analysis (analysisLock, after resultLock).
    mutable std::mutex analysisLock;
    FineAnalysisJob pendingJob, runningJob;
    bool analysisRunning = false;
    // One flag is enough as analyses run one at a time; the loop lowers it when it takes a job.
    std::atomic<bool> analysisCancel{false};
    // The number of the newest job. An analysis with another number does not publish.
    std::uint64_t jobIds = 0, latestId = 0;

    // The picture (imageLock, after resultLock).
    struct ImageJob
    {
        std::shared_ptr<const SpectralAnalysisSnapshot> snapshot, fine;
        SpectralLook look;
        SpectralViewRequest request;
        std::uint64_t requestId = 0;
        // The colour picture's serial, used to notice changes. The look's own serial would not do,
        // as it is new with each copy.
        int lookKey = 0;
    };
    mutable std::mutex imageLock;
    // In order: a job waits, a loop exists, a render is under way.
    bool imagePending = false, imageRunning = false, imageBusy = false;
    std::uint64_t acceptedRequest = 0;
    ImageJob pendingImage;
    std::shared_ptr<std::atomic<bool>> imageCancel = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<const SpectralFineSnapshot> image;

    void ready ()
    {
        std::function<void ()> f;
        {
            std::lock_guard<std::mutex> g (callbackLock);
            f = imageReady;
        }
        if (f && ! gone.load ())
            f ();
    }

    // The newest request replaces a waiting one. The caller holds the result lock, and this takes
    // the image lock after it.
    static void queueImage (const std::shared_ptr<Shared>& self, ImageJob job)
    {
        std::unique_lock<std::mutex> g (self->imageLock);
        self->acceptedRequest = job.requestId;
        self->pendingImage = std::move (job);
        self->imagePending = true;
        self->imageCancel->store (true); // an older picture still drawing stops
        // The running loop checks for a pending picture under this lock before it ends, so it will
        // find this one.
        if (self->imageRunning)
            return;
        self->imageRunning = true;
        g.unlock ();
        if (! WorkerPool::process ().submit ([self] { imageLoop (self); }))
        {
            std::lock_guard<std::mutex> again (self->imageLock);
            // The picture is dropped. The view still lacks it, so requestFineImage may try again
            // when asked for the same view.
            self->imageRunning = self->imagePending = false;
        }
    }

    static void imageLoop (const std::shared_ptr<Shared>& self)
    {
        for (;;)
        {
            ImageJob job;
            std::shared_ptr<std::atomic<bool>> cancel;
            {
                std::lock_guard<std::mutex> g (self->imageLock);
                if (! self->imagePending || self->gone.load ())
                {
                    self->imageRunning = self->imageBusy = false;
                    return;
                }
                // Leaves an empty job behind, so the waiting place does not keep large snapshots
                // alive.
                job = std::exchange (self->pendingImage, {});
                self->imagePending = false;
                self->imageBusy = true;
                // A new flag for each render, shared with queueImage and clearFineView, which
                // raise it through the member.
                cancel = self->imageCancel = std::make_shared<std::atomic<bool>> (false);
            }
            auto picture = renderFineImage (*job.snapshot, job.look, job.request, *cancel, job.fine.get ());
            bool kept = false;
            {
                std::lock_guard<std::mutex> g (self->imageLock);
                self->imageBusy = false;
                // A newer request or a clear changes acceptedRequest while the render runs, and
                // the picture is then thrown away.
                if (picture.isValid () && ! self->gone.load () && self->acceptedRequest == job.requestId)
                {
                    auto f = std::make_shared<SpectralFineSnapshot> ();
                    f->image = picture;
                    f->coarseGeneration = job.snapshot->generation;
                    f->lookSerial = job.lookKey;
                    f->request = job.request;
                    f->requestId = job.requestId;
                    // Moved after the generation was read through it. The picture keeps both
                    // analyses it was drawn from.
                    f->coarse = std::move (job.snapshot);
                    f->fine = std::move (job.fine);
                    self->image = std::move (f);
                    ++self->imagesDone;
                    kept = true;
                }
            }
            if (kept)
                self->ready ();
        }
    }

    static void analysisLoop (const std::shared_ptr<Shared>& self)
    {
        for (;;)
        {
            FineAnalysisJob job;
            {
                std::lock_guard<std::mutex> g (self->analysisLock);
                if (! self->pendingJob.valid || self->gone.load ())
                {
                    self->analysisRunning = false;
                    self->runningJob = {};
                    return;
                }
                job = std::exchange (self->pendingJob, {});
                self->runningJob = job;
                // Lowered in the same locked step that takes the job, so a raise that comes later
                // is meant for this job and is not wiped out.
                self->analysisCancel.store (false);
            }
            analyse (self, job);
            std::lock_guard<std::mutex> g (self->analysisLock);
            // Until here a request for the same work is dropped as already under way. Cleared
            // after failures as well, so the work can be queued again.
            self->runningJob = {};
        }
    }

    // Analyses one range and stores the result if it is still wanted. A cancel, an empty result or
    // too little memory ends the job quietly, and the pictures go on using the coarse analysis.
    static void analyse (const std::shared_ptr<Shared>& self, const FineAnalysisJob& job)
    {
        const auto& C = *job.context;
        SpectralAnalysisResult r;
        try
        {
            // The context's samples are immutable: the job reads its range in place.
            if (! analyseRange (C.samples->data () + job.firstSample, job.sampleCount, C.sampleRate, C.projectBpm,
                                C.startBeat, C.fftSize, C.fftOrder, job.hop, r, job.firstSample, self->analysisCancel,
                                C)
                || r.columns <= 0)
                return;
            // The magnitudes are left out, as renderFineImage needs just the peaks and levels of a
            // fine analysis.
            auto f = std::make_shared<SpectralAnalysisSnapshot> ();
            f->columns = r.columns;
            f->bins = spectralBins;
            f->columnLevels = std::move (r.columnLevels);
            f->peaks = std::move (r.peaks);
            f->peakOffsets = std::move (r.peakOffsets);
            if ((int) r.columnPeakLevels.size () == r.columns)
                f->columnPeakLevels = std::move (r.columnPeakLevels);
            const double w = r.beatsPerColumn;
            f->beatsPerColumn = w;
            // The first beat is a column centre, so the edges lie half a column outside, as in the
            // coarse snapshot; both kinds can then be drawn side by side.
            f->startBeat = f->audioStartBeat = r.firstBeat - w / 2.0;
            f->endBeat = f->audioEndBeat = r.firstBeat + (r.columns - 0.5) * w;
            f->bpm = C.projectBpm;
            f->generation = job.generation;
            f->source = job.context;
            // Counts finished analyses, also those that are not stored below.
            ++self->analysesDone;
            bool stored = false;
            {
                std::lock_guard<std::mutex> a (self->resultLock);
                std::lock_guard<std::mutex> g (self->analysisLock);
                // Stored only if no newer job was queued, the layer still has the analysis this
                // one refines, and the view exists.
                if (job.jobId == self->latestId && self->coarseGeneration == job.generation && ! self->gone.load ())
                {
                    self->fine = std::move (f);
                    self->fineJob = job;
                    ++self->resultCounter;
                    stored = true;
                }
            }
            if (stored)
                self->ready (); // the roll asks again and gets a picture from it
        }
        catch (const std::bad_alloc&)
        {
        }
    }
};

SpectralFineView::SpectralFineView () : shared (std::make_shared<Shared> ()) {}

SpectralFineView::~SpectralFineView ()
{
    // Raised first, so that jobs ending during the clean-up already see it.
    shared->gone.store (true);
    clearFineView ();
    std::lock_guard<std::mutex> g (shared->callbackLock);
    shared->imageReady = nullptr;
}

// Meant to be called again and again for the current view: when nothing has changed and the
// picture is there, it queues none. Decisions are made under the result lock, from one coarse
// snapshot held throughout.
void SpectralFineView::requestFineImage (const SpectralAnalyzer& analyzer, const SpectralViewRequest& request)
{
    if (! request.isValid ())
        return;
    const auto S = analyzer.analysisSnapshot ();
    if (S == nullptr || ! S->hasPeaks ())
        return;
    // The colour picture's serial moves with every look change of the layer.
    const auto colour = analyzer.colourImage ();
    const int lookKey = colour != nullptr ? colour->lookSerial : 0;
    auto& s = *shared;
    FineAnalysisJob toQueue;
    {
        std::lock_guard<std::mutex> g (s.resultLock);
        if (S->generation != s.coarseGeneration)
        {
            // A new coarse analysis: the fine one it refined is no use any more.
            s.coarseGeneration = S->generation;
            if (s.fine != nullptr)
            {
                s.fine = nullptr;
                s.fineJob = {};
                ++s.resultCounter;
            }
        }
        std::shared_ptr<const SpectralAnalysisSnapshot> F;
        const auto plan = planFineAnalysis (*S, request);
        if (plan.wanted)
        {
            // Without a fitting fine analysis F stays null, so a picture from the coarse data
            // comes first and the fine job is queued at the end.
            if (s.fine != nullptr && plan.reuses (s.fineJob))
                F = s.fine;
            else
                toQueue = plan.job;
        }
        bool imageMissingOrOld, workerHasOne;
        {
            std::lock_guard<std::mutex> i (s.imageLock);
            // The picture is old when it does not belong to the last request queued.
            imageMissingOrOld = s.image == nullptr || s.image->requestId != s.requestIds;
            workerHasOne = s.imagePending || s.imageBusy;
        }
        // Same view, analysis, look and fine result as the last picture queued.
        const bool unchanged = s.lastValid && s.lastRequest == request && S->generation == s.lastGeneration
                               && s.lastLook == lookKey && s.resultCounter == s.lastResultCounter;
        bool queue = ! unchanged;
        if (! unchanged)
            s.retries = 0;
        else if (imageMissingOrOld && s.retries <= 2 && ! workerHasOne)
        {
            // The picture was lost, for instance when the pool took no job. The same view gets up
            // to three further tries, so a lasting failure does not queue work for ever.
            ++s.retries;
            queue = true;
        }
        if (queue)
        {
            // Remembered only when a picture is queued, so the next call compares with what was
            // really asked for.
            s.lastRequest = request;
            s.lastGeneration = S->generation;
            s.lastResultCounter = s.resultCounter;
            s.lastLook = lookKey;
            s.lastValid = true;
            Shared::ImageJob job;
            job.look = analyzer.lookSnapshot (); // as the colour picture draws it, in the skin's accent
            job.lookKey = lookKey;
            job.snapshot = S;
            job.fine = std::move (F);
            job.request = request;
            // Numbers start at 1, which leaves 0 free to mean that no picture is accepted.
            job.requestId = ++s.requestIds;
            Shared::queueImage (shared, std::move (job));
        }
    }
    // Outside the result lock: a pool without helpers runs the analysis here and now, and its
    // publication takes that lock.
    if (toQueue.valid)
        queueFineAnalysis (std::move (toQueue));
}

void SpectralFineView::queueFineAnalysis (FineAnalysisJob job)
{
    const auto& c = job.context;
    // The analysis reads its range straight from the shared samples, so the range must lie wholly
    // inside them. The sum is made in size_t, where two ints cannot overflow it.
    if (! job.valid || c == nullptr || c->samples == nullptr || job.firstSample < 0 || job.sampleCount <= 0
        || job.hop < 1 || c->samples->size () < (std::size_t) job.firstSample + (std::size_t) job.sampleCount)
        return;
    auto& s = *shared;
    {
        std::lock_guard<std::mutex> g (s.analysisLock);
        // Returns before a new number is given out, so the job under way keeps its right to
        // publish.
        if (job.sameWork (s.pendingJob) || job.sameWork (s.runningJob))
            return;
        job.jobId = ++s.jobIds;
        s.latestId = job.jobId;
        s.pendingJob = std::move (job);
        s.analysisCancel.store (true); // a running fine analysis stops
        // The running loop takes the pending job when its present one ends.
        if (s.analysisRunning)
            return;
        s.analysisRunning = true;
    }
    auto keep = shared;
    if (! WorkerPool::process ().submit ([keep] { Shared::analysisLoop (keep); }))
    {
        std::lock_guard<std::mutex> g (s.analysisLock);
        // Lets a later request start a loop again and not take this lost job for one still
        // waiting.
        s.analysisRunning = false;
        s.pendingJob = {};
    }
}

std::shared_ptr<const SpectralFineSnapshot> SpectralFineView::fineImage () const
{
    std::lock_guard<std::mutex> g (shared->imageLock);
    return shared->image;
}

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralFineView::fineAnalysis () const
{
    std::lock_guard<std::mutex> g (shared->resultLock);
    return shared->fine;
}

// Takes the three locks one after another, never two at once, so their order does not matter here.
// Running jobs are told to stop but not waited for.
void SpectralFineView::clearFineView ()
{
    auto& s = *shared;
    {
        std::lock_guard<std::mutex> g (s.imageLock);
        s.image = nullptr;
        s.imagePending = false;
        s.pendingImage = {};
        s.acceptedRequest = 0; // a picture still drawing is not kept
        s.imageCancel->store (true);
    }
    {
        std::lock_guard<std::mutex> g (s.analysisLock);
        s.pendingJob = {};
        s.analysisCancel.store (true);
        s.latestId = ++s.jobIds; // a running analysis cannot publish
    }
    std::lock_guard<std::mutex> g (s.resultLock);
    // Makes the next request queue a picture even for the same view.
    s.lastValid = false;
    s.retries = 0;
    if (s.fine != nullptr)
    {
        s.fine = nullptr;
        s.fineJob = {};
        // The stored analysis changed, so a comparison with the old count must fail.
        ++s.resultCounter;
    }
}

void SpectralFineView::setImageReadyCallback (std::function<void ()> callback)
{
    std::lock_guard<std::mutex> g (shared->callbackLock);
    shared->imageReady = std::move (callback);
}

int SpectralFineView::fineAnalysesDone () const noexcept
{
    return shared->analysesDone.load ();
}

int SpectralFineView::fineImagesDone () const noexcept
{
    return shared->imagesDone.load ();
}

} // namespace quirkstave::scan
