#pragma once

#include "model/CurvePoints.h"

#include <utility>
#include <vector>

namespace quirkstave
{

/** How a dense curve is reduced: read as music, by shape alone, or not at all. */
enum SimplifyMode : int
{
    simplifyMusical = 0,
    simplifyGeometric = 1,
    simplifyNone = 2
};

/** The Geometric tolerance of a pitch take: 10^strength x 0.008 (0.008 .. 0.08). Any thread. */
double toleranceFromStrength (double strength) noexcept;

/** How far a point lies from a span: from its segment, from the line through its ends, or above
    or below that line (from the first value when the span has no width). */
enum class SpanDistance
{
    toSegment,
    toLine,
    vertical
};

/** Marks the points strictly between first and last that a Douglas-Peucker reduction keeps; the
    caller marks both ends. A span shorter than 1e-12 measures from its first point; ties keep the
    lowest index. Works through a stack of spans, so no list is too long for it. Any thread. */
void douglasPeuckerSplit (const std::vector<std::pair<double, double>>& pairs, int first, int last, double tolerance,
                          std::vector<bool>& keep, SpanDistance distance = SpanDistance::toSegment);

/** The keep flags of a reduction measured to the line through each span's ends, raw (time, value)
    numbers unscaled: mask is resized to the pair count, ends kept. Any thread. */
void douglasPeuckerKeepMask (const std::vector<std::pair<double, double>>& pairs, double tolerance,
                             std::vector<bool>& mask);

inline std::vector<bool> douglasPeuckerKeepMask (const std::vector<std::pair<double, double>>& pairs, double tolerance)
{
    std::vector<bool> mask;
    douglasPeuckerKeepMask (pairs, tolerance, mask);
    return mask;
}

/** What the Musical reduction reads as a held level, a turning point or a glide. Values are in the
    curve's unit (semitones or 0..1), times in beats unless named otherwise. */
struct MusicalFitSettings
{
    double levelRange = 0.07;
    double minHoldBeats = 0.1;
    double turnDepth = 0.21;
    double splitTolerance = 0.025;
    double gridStep = 0.25;
    double minAnchorSpacingBeats = 0.04;
    double gridWindowBeats = 0.045;
    double timeOffsetBeats = 0.0; // beat of curve time 0
    double beatsPerUnit = 1.0;    // beats per unit of curve time
    double straightDelta = 0.3;
};

/** Held levels as exactly flat pairs at their mean, turning points and bends as anchors, runs that
    one cubic segment follows merged into it. A new list; a copy of the input when it has 2 points
    or fewer or fewer than 2 would come out. Any thread (allocates). */
std::vector<PitchPoint> fitMusicalCurve (const std::vector<PitchPoint>& points, const MusicalFitSettings& settings);
std::vector<AutomationPoint> fitMusicalCurve (const std::vector<AutomationPoint>& points,
                                              const MusicalFitSettings& settings);

/** The second pass over a reduced 0..1 curve: plateaus made exact, runs between essential points
    replaced by one segment where it follows closely enough. */
struct HandleRefineSettings
{
    double flatRange = 0.09;
    double straightDelta = 0.12;
    double rmsTolerance = 0.08;
    double maxTolerance = 0.13;
    double rmsPerValue = 0.1;
    double spikeHeight = 0.18;
    double minPlateauBeats = 0.12;
    double railSnap = 0.05;
    double beatsPerUnit = 1.0;
    double maxSpanBeats = 0.0; // 0 = unlimited
};

/** True when it changed the list. Any thread (allocates). */
bool refineCurveHandles (std::vector<AutomationPoint>& points, const HandleRefineSettings& settings);

/** Reduces a unit-range curve (an expression lane of a take, a recorded CC take) in place by mode.
    Any thread (allocates). */
void simplifyCurvePoints (std::vector<AutomationPoint>& points, int mode, double strength, double timeOffsetBeats,
                          double beatsPerUnit, double gridStep, bool skipRefine, bool fine, double scale,
                          double maxSpanBeats);

/** The straight segment or the cubic segment (time handles at thirds, inner values by least squares)
    that best follows 49 samples taken evenly from h to e, as Polish and the handle refinement try
    it. Any thread, no allocation. */
struct SegmentFit
{
    bool accepted = false;
    bool curved = false;
    double outX = 0.0, outY = 0.0; // h's out-handle
    double inX = 0.0, inY = 0.0;   // e's in-handle
};

struct SegmentFitLimits
{
    double straightDelta = 0.3;
    double rmsTolerance = 0.2;
    double rmsPerUnit = 0.06;
    double maxTolerance = 0.28;
};

SegmentFit fitSegmentToSamples (const double (&samples)[49], double th, double yh, double te, double ye,
                                const SegmentFitLimits& limits) noexcept;

/** Rebuilds a curve stretch by stretch into out: each stretch from one essential point to the next
    (shortened from its end while tooLong (h, e) says so) becomes one segment when
    fitSegmentToSamples accepts the 49 samples sampleAt gives over it, its ends' handles set
    (broken when curved); otherwise its points stay. valueOf reads a point's value. True when a
    stretch was replaced. Polish and the handle refinement share it. Any thread. */
template <typename Point, typename ValueOf, typename SampleAt, typename TooLong>
bool refitSegmentRuns (const std::vector<Point>& points, const std::vector<bool>& essential,
                       const SegmentFitLimits& limits, ValueOf&& valueOf, SampleAt&& sampleAt, TooLong&& tooLong,
                       std::vector<Point>& out)
{
    out.clear ();
    const size_t n = points.size ();
    if (n == 0)
        return false;
    bool changed = false;
    out.reserve (n);
    out.push_back (points.front ());
    for (size_t h = 0; h + 1 < n;)
    {
        size_t e = h + 1;
        while (e + 1 < n && ! essential[e])
            ++e;
        while (e > h + 1 && tooLong (h, e))
            --e;
        SegmentFit fit;
        if (e > h + 1 && points[e].t - points[h].t >= 1e-9)
        {
            double samples[49];
            for (int j = 0; j < 49; ++j)
                samples[j] = sampleAt (points[h].t + (points[e].t - points[h].t) * j / 48.0);
            fit = fitSegmentToSamples (samples, points[h].t, valueOf (points[h]), points[e].t, valueOf (points[e]),
                                       limits);
        }
        if (fit.accepted)
        {
            auto& left = out.back ();
            auto right = points[e];
            left.hox = fit.outX;
            left.hoy = fit.outY;
            right.hix = fit.inX;
            right.hiy = fit.inY;
            if (fit.curved)
                left.broken = right.broken = true;
            out.push_back (right);
            changed = true;
        }
        else
            for (size_t k = h + 1; k <= e; ++k)
                out.push_back (points[k]);
        h = e;
    }
    return changed;
}

} // namespace quirkstave
