/*
 * Turns a layer's analysed levels into colours and an image of one pixel per column and bin. A
 * cell's level is optionally smoothed, mapped by spectralMappedLevel through either the parametric
 * curve or the look's points, scaled by its column's gain and then coloured from a 1024-entry
 * table or a built-in map. The mapping functions keep no state; renderColourImage works on a
 * private copy of the cells when it alters them and polls the cancel flag as it goes. Point
 * lookups expect ascending x, which SpectralCurve::normalise establishes.
 */
#include "scan/SpectralImage.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::scan
{

float spectralLevelCurve (float x, float threshold, float fadeRange, float brightness) noexcept
{
    // Levels span 90 dB over 0 to 1, so a threshold of -60 gives h = 1/3.
    const float h = std::clamp ((threshold + 90.0f) / 90.0f, 0.0f, 1.0f);
    if (x < h)
        return 0.0f;
    const float a = std::clamp ((x - h) / std::max (0.001f, 1.0f - h), 0.0f, 1.0f);
    const float w = std::clamp ((x - h) / std::max (0.0001f, (1.0f - h) * fadeRange), 0.0f, 1.0f);
    // A smoothstep fade times a linear ramp. With threshold -60, fadeRange 0.5 and x = 0.5, w is
    // 0.5 and a is 0.25, so v is 0.125. The fade alone completes early; the ramp keeps levels
    // above it distinct.
    const float v = w * w * (3.0f - 2.0f * w) * a;
    if (v <= 0.003f)
        return 0.0f;
    // Brightness acts as a gamma: 1 leaves v alone, 2 takes its square root, lifting 0.125 to
    // about 0.35. The floor of 0.1 keeps the exponent finite.
    return std::pow (v, 1.0f / std::max (0.1f, brightness));
}

namespace
{
// Linear interpolation between points in ascending x, held flat outside the first and last. Fewer
// than two points mean the identity, clamped to 0..1.
float evaluatePoints (const std::vector<juce::Point<float>>& points, float x) noexcept
{
    if (points.size () < 2)
        return std::clamp (x, 0.0f, 1.0f);
    if (x <= points.front ().x)
        return points.front ().y;
    if (x >= points.back ().x)
        return points.back ().y;
    for (size_t i = 1; i < points.size (); ++i)
        if (x <= points[i].x)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            // The divisor's floor keeps two nearly coincident points from producing a huge slope.
            return a.y + (b.y - a.y) * (x - a.x) / std::max (1e-6f, b.x - a.x);
        }
    return points.back ().y;
}
} // namespace

float SpectralCurve::evaluate (float x) const noexcept
{
    return evaluatePoints (points, x);
}

void SpectralCurve::normalise ()
{
    // Clamping after the sort cannot disturb the order, because it never swaps two x values.
    std::sort (points.begin (), points.end (), [] (auto a, auto b) { return a.x < b.x; });
    for (auto& p : points)
        p = {std::clamp (p.x, 0.0f, 1.0f), std::clamp (p.y, 0.0f, 1.0f)};
    if (points.size () < 2)
        points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
}

// Approximates the parametric curve with straight segments through its threshold, the end of its
// fade and full level. Threshold -60, range 0.5 and brightness 1 give (0, 0), (0.33, 0), (0.67,
// 0.5) and (1, 1).
SpectralCurve SpectralCurve::fromLook (float threshold, float range, float brightness)
{
    SpectralCurve c;
    c.useCurve = true;
    const float h = std::clamp ((threshold + 90.0f) / 90.0f, 0.0f, 1.0f);
    c.points.push_back ({0.0f, 0.0f});
    // A threshold point this close to 0 would nearly coincide with the first point, so it is left
    // out; the fade point is likewise dropped near 1.
    if (h > 0.01f)
        c.points.push_back ({h, 0.0f});
    const float k = h + std::max (0.0001f, (1.0f - h) * range);
    if (k < 0.97f)
        c.points.push_back ({k, spectralLevelCurve (k, threshold, range, brightness)});
    c.points.push_back ({1.0f, spectralLevelCurve (1.0f, threshold, range, brightness)});
    c.normalise ();
    return c;
}

float spectralMappedLevel (const SpectralLook& look, float x) noexcept
{
    if (look.useCurve)
    {
        const float y = evaluatePoints (look.curvePoints, x);
        // The same cutoff as the parametric curve, so both paths return an exact zero that the
        // renderer can skip.
        return y <= 0.003f ? 0.0f : y;
    }
    return spectralLevelCurve (x, look.threshold, look.fadeRange, look.brightness);
}

namespace
{
// Blends each byte separately. t must lie in 0..1, or a channel could spill into its neighbour;
// the callers clamp it. The result is opaque whatever the alpha of a and b.
juce::uint32 mix (juce::uint32 a, juce::uint32 b, float t) noexcept
{
    juce::uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = (float) ((a >> shift) & 0xff), cb = (float) ((b >> shift) & 0xff);
        out |= (juce::uint32) std::lround (ca + (cb - ca) * t) << shift;
    }
    return out | 0xff000000u;
}

juce::uint32 stops4 (const juce::uint32 (&s)[4], float x) noexcept
{
    // Four stops make three segments: x = 0.5 falls halfway through segment 1. At x = 1 the clamp
    // keeps segment 2 with t = 1, which yields the last stop without reading past it.
    const int seg = std::clamp ((int) std::floor (3.0f * x), 0, 2);
    return mix (s[seg], s[seg + 1], std::clamp (3.0f * x - (float) seg, 0.0f, 1.0f));
}
} // namespace

juce::uint32 spectralColour (int map, float x, juce::uint32 accent) noexcept
{
    x = std::clamp (x, 0.0f, 1.0f);
    // Out-of-range map numbers take the nearest valid one, so -1 without a usable table draws as
    // map 0.
    map = std::clamp (map, 0, 4);
    static constexpr juce::uint32 map1[4] = {0xff020617, 0xff123c8c, 0xff22d3ee, 0xffffffff};
    static constexpr juce::uint32 map2[4] = {0xff440154, 0xff31688e, 0xff35b779, 0xfffde725};
    static constexpr juce::uint32 map4[4] = {0xff020a07, 0xff047857, 0xff22c55e, 0xfff7fee7};
    switch (map)
    {
        case 1:
            return stops4 (map1, x);
        case 2:
            return stops4 (map2, x);
        case 4:
            return stops4 (map4, x);
        case 3:
        {
            // An accent with zero alpha counts as unset and is replaced by white.
            const juce::uint32 middle = (accent >> 24) == 0 ? 0xffffffffu : accent;
            const int seg = std::clamp ((int) std::floor (2.0f * x), 0, 1);
            const float t = std::clamp (2.0f * x - (float) seg, 0.0f, 1.0f);
            return seg == 0 ? mix (0xff020617, middle, t) : mix (middle, 0xffffffff, t);
        }
        default:
            break;
    }
    // Piecewise-linear red, green and blue over five bands of the level.
    static constexpr float knots[6][3] = {{0.0f, 0.0f, 0.0f},   {0.22f, 0.0f, 0.3f},  {0.77f, 0.0f, 0.6f},
                                          {0.92f, 0.22f, 0.0f}, {0.97f, 0.72f, 0.0f}, {0.97f, 0.98f, 0.4f}};
    // x = 0.5 lands halfway through band 2, giving a red of (0.77 + 0.92) / 2 = 0.845, or byte
    // 215.
    const int band = std::clamp ((int) std::floor (x / 0.2f), 0, 4);
    const float t = std::clamp ((x - 0.2f * (float) band) / 0.2f, 0.0f, 1.0f);
    float rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = knots[band][c] + (knots[band + 1][c] - knots[band][c]) * t;
    auto byte = [] (float v) { return (juce::uint32) std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f); };
    return 0xff000000u | byte (rgb[0]) << 16 | byte (rgb[1]) << 8 | byte (rgb[2]);
}

std::vector<juce::uint32> spectralGradientTable (std::vector<GradientStop> stops)
{
    // The lookup below needs two stops: an empty list becomes solid black and a single stop a
    // constant colour.
    if (stops.empty ())
        stops.push_back ({0.0f, 0xff000000});
    if (stops.size () == 1)
        stops.push_back ({1.0f, stops.front ().argb});
    for (auto& s : stops)
        s.position = std::clamp (s.position, 0.0f, 1.0f);
    // Stability keeps stops at equal positions in the caller's order, which decides the colour on
    // each side of a hard edge.
    std::stable_sort (stops.begin (), stops.end (), [] (auto& a, auto& b) { return a.position < b.position; });
    std::vector<juce::uint32> table (1024);
    for (int i = 0; i < 1024; ++i)
    {
        const float x = (float) i / 1023.0f;
        size_t j = 0;
        // Finds the last stop at or before x but stops one short of the end, so j + 1 stays valid.
        // Before the first stop and after the last, the clamped t holds the end colour.
        while (j + 2 < stops.size () && ! (stops[j + 1].position > x))
            ++j;
        const auto& a = stops[j];
        const auto& b = stops[j + 1];
        const float t = std::clamp ((x - a.position) / std::max (1e-6f, b.position - a.position), 0.0f, 1.0f);
        table[(size_t) i] = mix (a.argb, b.argb, t);
    }
    return table;
}

// Returns a null image when the snapshot is empty, holds fewer cells than its dimensions claim, or
// cancel is seen. Cells are stored column by column, lowest bin first.
juce::Image renderColourImage (const SpectralAnalysisSnapshot& s, const SpectralLook& look,
                               const std::atomic<bool>& cancel)
{
    const int columns = s.columns, bins = s.bins;
    if (columns <= 0 || bins <= 0 || s.magnitudes.size () < (size_t) columns * (size_t) bins)
        return {};

    // Whole-layer reference: each column fades in dB from the threshold up to the loudest column.
    const bool whole = look.wholeLayerReference && (int) s.columnLevels.size () == columns;
    // Peak levels are preferred as the reference, but only when there is one per column; otherwise
    // the column levels serve.
    const auto& ref = whole && (int) s.columnPeakLevels.size () == columns ? s.columnPeakLevels : s.columnLevels;
    float top = 0.0f;
    if (whole)
        for (auto v : ref)
            top = std::max (top, v);
    // Capped at -1 because columnGain divides by it.
    const float o = std::min (look.threshold, -1.0f);
    auto columnGain = [&] (int c)
    {
        // The gain falls linearly in dB from 1 at the loudest column to 0 at the threshold: with o
        // = -60, a column 30 dB down gets 0.5.
        const float dc = (ref[(size_t) c] - top) * 90.0f;
        return dc <= o ? 0.0f : (dc - o) / -o;
    };

    const float* cells = s.magnitudes.data ();
    std::vector<float> cleaned;
    if (look.lineWidth > 0.05f || look.noiseSuppression > 0.01f)
    {
        // The snapshot is const, so filtering runs on a copy, made only when a filter is active.
        cleaned.assign (s.magnitudes.begin (), s.magnitudes.begin () + (std::ptrdiff_t) columns * bins);
        auto at = [&] (int c, int b) -> float& { return cleaned[(size_t) c * (size_t) bins + (size_t) b]; };
        if (look.lineWidth > 0.05f)
        {
            // A width of 1 gives weights of 1/4, 1/2, 1/4 across bins and 1/8, 3/4, 1/8 across
            // columns. Larger widths run a second pass instead of widening the weights. The first
            // and last bin or column are not changed by the filter running along that axis.
            const float u = std::min (look.lineWidth, 1.0f) / 4.0f;
            for (int pass = 0; pass < (look.lineWidth > 1.0f ? 2 : 1); ++pass)
            {
                if (cancel.load (std::memory_order_relaxed))
                    return {};
                for (int c = 0; c < columns; ++c)
                {
                    // Filtering in place overwrites the previous neighbour, so its unfiltered
                    // value is carried along; reading it back from the array would smear levels
                    // upwards.
                    float below = at (c, 0);
                    for (int b = 1; b + 1 < bins; ++b)
                    {
                        const float self = at (c, b);
                        at (c, b) = (1.0f - 2.0f * u) * self + u * (below + at (c, b + 1));
                        below = self;
                    }
                }
                for (int b = 0; b < bins; ++b)
                {
                    float before = at (0, b);
                    for (int c = 1; c + 1 < columns; ++c)
                    {
                        const float self = at (c, b);
                        at (c, b) = (1.0f - u) * self + u / 2.0f * (before + at (c + 1, b));
                        before = self;
                    }
                }
            }
        }
        if (look.noiseSuppression > 0.01f)
        {
            const float k = std::clamp (look.noiseSuppression, 0.0f, 1.0f);
            for (int c = 0; c < columns; ++c)
            {
                float below = at (c, 0);
                for (int b = 1; b + 1 < bins; ++b)
                {
                    const float self = at (c, b);
                    const float m = std::min ({self, below, at (c, b + 1)});
                    // Pulls a bin towards the lowest of itself and its two neighbours, which thins
                    // narrow peaks and leaves flat areas alone. For 0.8 between 0.2 and 0.4, k =
                    // 0.5 gives 0.5.
                    at (c, b) = self + (m - self) * k;
                    below = self;
                }
            }
        }
        cells = cleaned.data ();
    }

    // The image starts cleared, so every pixel skipped below stays transparent. The software type
    // keeps the pixels in main memory for direct row writes.
    juce::Image image (juce::Image::ARGB, columns, bins, true, juce::SoftwareImageType ());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // An octave is 48 bins here. An offset of 1 puts bin 0 on row 48 from the bottom; rows whose
    // bin falls outside the data stay empty.
    const int shift = -48 * look.pitchOffsetOctaves;
    const bool table = look.colourMap == -1 && look.colourTable.size () == 1024;
    auto pixelOf = [&look, table] (float y)
    {
        const juce::uint32 colour =
            table ? look.colourTable[(size_t) std::clamp ((int) std::lround (y * 1023.0f), 0, 1023)]
                  : spectralColour (look.colourMap, y, look.accentColour);
        const juce::uint32 a = colour >> 24;
        auto premultiply = [a] (juce::uint32 ch) { return (ch * a + 127) / 256; };
        return a << 24 | premultiply ((colour >> 16) & 0xff) << 16 | premultiply ((colour >> 8) & 0xff) << 8
               | premultiply (colour & 0xff);
    };
    std::vector<float> gains ((size_t) columns, 1.0f);
    if (whole)
        for (int c = 0; c < columns; ++c)
            gains[(size_t) c] = columnGain (c);

    // Blocks of 64 columns: their cells stay in cache while the rows are written left to right.
    for (int c0 = 0; c0 < columns; c0 += 64)
    {
        if (cancel.load (std::memory_order_relaxed))
            return {};
        const int c1 = std::min (columns, c0 + 64);
        for (int j = 0; j < bins; ++j)
        {
            const int bin = shift + j;
            if (bin < 0 || bin >= bins)
                continue;
            // Image rows run downwards, so the lowest bin goes on the bottom line.
            auto* row = reinterpret_cast<juce::uint32*> (data.getLinePointer (bins - 1 - j));
            for (int c = c0; c < c1; ++c)
            {
                const float g = gains[(size_t) c];
                if (g <= 0.0f)
                    continue;
                const float x = cells[(size_t) c * (size_t) bins + (size_t) bin];
                // Scales the cell by its column's reference before comparing with the loudest
                // column: x = 0.5, a reference of 0.6 and top = 0.9 give -54 dB, which a -60
                // threshold keeps.
                if (whole && (x * ref[(size_t) c] - top) * 90.0f < o)
                    continue;
                const float y = spectralMappedLevel (look, x);
                if (y <= 0.0f)
                    continue;
                // The gain scales the level before colouring, so quieter columns move down the
                // colour map and do not become translucent.
                row[c] = pixelOf (y * g);
            }
        }
    }
    return image;
}

} // namespace quirkstave::scan
