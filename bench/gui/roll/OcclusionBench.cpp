/*
 * Measures how long the occlusion map takes to work out which rows of 2,000 overlapping ribbons
 * are hidden. SurveyInput samples the ribbons once and keeps each one's reach and opaque runs.
 * Each timed step then feeds these to the map and resolves it, on the calling thread or in bands
 * over PaintWorkers. The label carries a checksum of the result, so runs at the same scale can be
 * compared.
 */
#include "gui/paint/Occlusion.h"
#include "gui/paint/PaintWorkers.h"
#include "gui/paint/RibbonRaster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace quirkstave;

namespace
{
// What a fresh frame of the dense bent roll hands the survey: 2,000 bent ribbons 39 px high, 60 to
// 120 columns long, on 24 rows of 45 px; each reaches its bounding box and its shadow, and covers
// the whole rows of its body.
struct SurveyInput
{
    juce::Image image;
    // Points into image, so it is declared after it and destroyed before it.
    std::unique_ptr<juce::Image::BitmapData> bits;
    juce::Rectangle<int> clip;
    std::vector<juce::Rectangle<int>> reaches;
    std::vector<std::vector<OcclusionMap::Opaque>> runs;

    explicit SurveyInput (float scale)
    {
        const int width = (int) (1920 * scale), height = (int) (1080 * scale);
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
        bits = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readWrite);
        clip = image.getBounds ();
        RibbonCanvas canvas;
        canvas.bits = bits.get ();
        canvas.scale = scale;
        canvas.clip = clip;
        const size_t count = 2000;
        reaches.assign (count, {});
        runs.assign (count, {});
        RibbonRaster shape;
        std::vector<float> xs, tops, bottoms;
        for (size_t i = 0; i < count; ++i)
        {
            // The i / 120 term moves each round of 120 ribbons down by one row. Without it, i and
            // i + 120 would share both start column and row, because 120 is a multiple of 24.
            // Ribbon 0 gets pitch 56 and ribbon 120, also at x 0, gets 57.
            const int pitch = 56 + (int) ((i + i / 120) % 24);
            const float x0 = (float) (i % 120) * 0.25f * 59.0f, w = 59.0f * (1.0f + (float) (i % 3) * 0.5f);
            const float centre = (float) (79 - pitch) * 45.0f + 22.5f;
            // One point for each four units of width: widths 59, 88.5 and 118 give 14, 22 and 29
            // segments.
            const int points = (int) (w * 0.25f);
            xs.clear (), tops.clear (), bottoms.clear ();
            for (int p = 0; p <= points; ++p)
            {
                const float t = (float) p / (float) points;
                const float bend = 36.0f * std::sin (t * 18.0f + (float) i);
                const float lfo =
                    t > 0.3f ? 16.0f * std::sin (2.0f * juce::MathConstants<float>::pi * 5.0f * (t - 0.3f) / 0.7f)
                             : 0.0f;
                xs.push_back (x0 + w * t);
                tops.push_back (centre + bend + lfo - 19.5f);
                bottoms.push_back (centre + bend + lfo + 19.5f);
            }
            // A ribbon that yields no sample keeps an empty reach and no runs, but still holds its
            // index.
            if (! shape.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()))
                continue;
            float lo = shape.upper.front (), hi = shape.lower.front ();
            for (size_t k = 0; k < shape.upper.size (); ++k)
                lo = juce::jmin (lo, shape.upper[k]), hi = juce::jmax (hi, shape.lower[k]);
            // Room for the shadow to the right and below: 3 + 1 = 4 pixels at scale 1, 5 + 1 = 6
            // at scale 2.
            const int shift = (int) std::ceil (2.5f * scale) + 1;
            reaches[i] = juce::Rectangle<int>::leftTopRightBottom (shape.firstColumn () - 1, (int) std::floor (lo) - 1,
                                                                   shape.firstColumn () + shape.columnCount () + shift,
                                                                   (int) std::ceil (hi) + shift)
                             .getIntersection (clip);
            shape.forWholeRows (canvas, [&] (int X, int from, int to) { runs[i].push_back ({X, from, to}); });
        }
    }

    // Hands over the entries from last to first, the topmost ribbon leading. Each entry goes in as
    // reach, then runs, then closeEntry with its index. An entry without runs is closed too, so
    // that checksum can ask for every index.
    void gather (OcclusionMap& map) const
    {
        map.reset (clip, (int) reaches.size ());
        for (size_t i = reaches.size (); i-- > 0;)
        {
            map.addReach (reaches[i]);
            if (! runs[i].empty ())
                map.addOpaqueRuns (runs[i].data (), runs[i].size (), reaches[i].getX (), reaches[i].getRight ());
            map.closeEntry ((int) i);
        }
    }

    // Every hidden row of every entry, folded: equal sums before and after a change that should
    // hide the same rows.
    std::uint64_t checksum (const OcclusionMap& map) const
    {
        std::uint64_t sum = 0, spans = 0;
        for (size_t i = 0; i < reaches.size (); ++i)
        {
            const auto hidden = map.hiddenFor ((int) i);
            for (int X = hidden.first; X < hidden.first + hidden.count; ++X)
                for (int k = 0; k < HiddenRows::perColumn; ++k)
                {
                    const auto s = hidden.at (X)[k];
                    if (s.to > s.from)
                        ++spans;
                    // Entry and column are mixed in along with the rows, so the same span in
                    // another column gives another sum. A span from 10 to 20 adds 10 * 65537 + 20
                    // = 655390. The arithmetic is unsigned and wraps.
                    sum = sum * 1000003u + (std::uint64_t) (i * 7919u + (size_t) X) * 31u
                          + (std::uint64_t) (s.from * 65537 + s.to);
                }
        }
        // Folds the low 16 bits of the count of non-empty spans into the top of the sum.
        return sum ^ (spans << 48);
    }
};

// The whole survey of one frame after its entries are gathered: one thread, or bands of columns
// shared by the painting threads (range 1), as a fresh frame does.
void resolveSurvey (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const SurveyInput input ((float) state.range (0));
    OcclusionMap map;
    const bool threads = state.range (1) != 0;
    std::unique_ptr<PaintWorkers> workers;
    if (threads)
        workers = std::make_unique<PaintWorkers> ();
    auto resolve = [&]
    {
        // Part of the timed step: it resets the map, so each resolve starts from the same
        // unresolved entries.
        input.gather (map);
        if (! threads)
            return map.resolve ();
        // The work is cut finer than the thread count, four bands asked for per thread, and the
        // number returned is what gets run. finishBands follows once the bands have been handed
        // through run.
        const int bands = map.prepareBands (4 * workers->threadCount ());
        workers->run (
            bands, [] (void* m, int band) { static_cast<OcclusionMap*> (m)->resolveBand (band); }, &map);
        map.finishBands ();
    };
    // An untimed first pass, so that the loop does not measure the map's first filling.
    resolve ();
    for (auto _ : state)
        resolve ();
    state.SetLabel ("sum " + std::to_string (input.checksum (map)));
}
} // namespace

BENCHMARK (resolveSurvey)
    ->ArgNames ({"scale", "threads"})
    ->ArgsProduct ({{1, 2}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
