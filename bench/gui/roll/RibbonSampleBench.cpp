/*
 * Times the sampling of 2,000 ribbon outlines and their shadows into upper and lower edges on a
 * software image. The outlines are built once, before the timer starts, and the timed loop makes
 * two sample calls per ribbon, 4,000 per iteration. The edges are added up after the loop and go
 * into the label.
 */
#include "gui/paint/RibbonRaster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
// The envelopes of the dense bent roll's 2,000 ribbons as the roll builds them (a point every
// 1.36 px, half columns at the ends), sampled into device columns with their shadows, as the
// painting threads sample each ribbon of a fresh frame.
struct Envelope
{
    std::vector<float> xs, tops, bottoms;
};

std::vector<Envelope> denseEnvelopes ()
{
    std::vector<Envelope> notes (2000);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        auto& n = notes[i];
        const float x0 = (float) (i % 120) * 14.75f, w = 58.5625f * (1.0f + (float) (i % 3) * 0.5f);
        // The i / 120 term shifts the row by one whenever x0 wraps. As 120 is a multiple of 24,
        // notes 0 and 120 would otherwise share both x and row; here their centres are 1057.5 and
        // 1012.5.
        const float centre = (float) (23 - (int) ((i + i / 120) % 24)) * 45.0f + 22.5f;
        // Rounding up keeps the spacing at or below 1.36: a width of 58.5625 gives 44 columns of
        // about 1.33, and 46 points with the two ends.
        const int columns = (int) std::ceil (w / 1.36f);
        const float cw = w / (float) columns;
        for (int l = 0; l <= columns + 1; ++l)
        {
            const float x = l == 0 ? x0 : l == columns + 1 ? x0 + w : x0 + ((float) l - 0.5f) * cw;
            const float t = (x - x0) / w;
            // The second sine is zero at t = 0.3, so the curve has no jump where it sets in.
            const float y = centre + 36.0f * std::sin (t * 18.0f + (float) i)
                            + (t > 0.3f ? 16.0f * std::sin (44.9f * (t - 0.3f)) : 0.0f);
            n.xs.push_back (x);
            n.tops.push_back (y - 19.5f);
            n.bottoms.push_back (y + 19.5f);
        }
    }
    return notes;
}

void sampleDenseRibbons (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    const bool hot = state.range (1) != 0;
    juce::Image image (juce::Image::ARGB, (int) (1920 * scale), (int) (1080 * scale), true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    canvas.scale = scale;
    canvas.clip = image.getBounds ();
    const auto notes = denseEnvelopes ();
    std::vector<RibbonRaster> shapes (notes.size ()), shadows (notes.size ());
    double sum = 0.0;
    for (auto _ : state)
        for (size_t i = 0; i < notes.size (); ++i)
        {
            const auto& n = notes[i];
            // When hot, element 0 takes the ribbons one after another, so a single raster is
            // reused; otherwise ribbon i has its own.
            shapes[hot ? 0 : i].sample (canvas, n.xs.data (), n.tops.data (), n.bottoms.data (), n.xs.size ());
            shadows[hot ? 0 : i].sample (canvas, n.xs.data (), n.tops.data (), n.bottoms.data (), n.xs.size (), 2.5f,
                                         2.5f);
        }
    for (size_t i = 0; i < notes.size (); ++i)
    {
        for (size_t k = 0; k < shapes[i].upper.size (); ++k)
            sum += shapes[i].upper[k] + shapes[i].lower[k];
        for (size_t k = 0; k < shadows[i].upper.size (); ++k)
            sum += shadows[i].upper[k] + shadows[i].lower[k];
    }
    state.SetLabel ("sum " + std::to_string (sum));
}
} // namespace

BENCHMARK (sampleDenseRibbons)
    ->ArgNames ({"scale", "hot"})
    ->ArgsProduct ({{1, 2}, {0, 1}})
    ->Unit (benchmark::kMicrosecond);
