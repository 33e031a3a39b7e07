/*
 * Measures the kernels that write ribbon pixels, apart from the roll and its threads.
 * RecordedFrame computes which rows of each note are hidden, then records the fills of a whole
 * frame into a FillQueue. Two benchmarks replay that queue in row strips: one with the instruction
 * set in force, one alternating between the sets the processor supports. A third skips the queue
 * and writes hatched and outlined marks directly to an image. Recording happens once, outside the
 * timed loops, and a checksum of the pixels shows whether two runs drew the same picture.
 */
#include "base/InstructionSet.h"
#include "gui/paint/RibbonRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

using namespace quirkstave;

namespace
{
// One fresh frame of the dense bent roll as the notes layer records it, rebuilt without the roll:
// 2,000 bent ribbons 39 px high, 60 to 120 columns long, on 24 rows of 45 px, each drawn as its
// shadow (under the opaque body), its banded body with four shading bands, and a thin LFO base
// line; later notes hide the whole rows of earlier ones that they cover.
struct RecordedFrame
{
    juce::Image image;
    // Maps the pixels of image for the life of the frame, and is destroyed before it.
    std::unique_ptr<juce::Image::BitmapData> bits;
    FillQueue queue;
    std::vector<std::vector<HiddenRows::Span>> hiddenOf; // the recorded fills point into these
    float scale = 1.0f;

    // The body runs record last, because it needs the bitmap and the scale.
    explicit RecordedFrame (float pixelScale) : scale (pixelScale)
    {
        const int width = (int) (1920 * scale), height = (int) (1080 * scale);
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
        bits = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readWrite);
        record ();
    }

    struct Note
    {
        std::vector<float> xs, tops, bottoms, lineTops, lineBottoms;
    };

    // Depends on nothing but the index, so both passes of record rebuild the same outline instead
    // of storing it. Note 121 gets pitch 58, x0 14.75, width 88.5, centre 967.5 and 22 segments.
    // The thin line follows the bend without the LFO, one unit to either side.
    static Note noteShape (size_t i)
    {
        Note n;
        const int pitch = 56 + (int) ((i + i / 120) % 24);
        const float x0 = (float) (i % 120) * 0.25f * 59.0f, w = 59.0f * (1.0f + (float) (i % 3) * 0.5f);
        const float centre = (float) (79 - pitch) * 45.0f + 22.5f;
        const int points = (int) (w * 0.25f);
        for (int p = 0; p <= points; ++p)
        {
            const float t = (float) p / (float) points;
            const float bend = 36.0f * std::sin (t * 18.0f + (float) i);
            const float lfo =
                t > 0.3f ? 16.0f * std::sin (2.0f * juce::MathConstants<float>::pi * 5.0f * (t - 0.3f) / 0.7f) : 0.0f;
            n.xs.push_back (x0 + w * t);
            n.tops.push_back (centre + bend + lfo - 19.5f);
            n.bottoms.push_back (centre + bend + lfo + 19.5f);
            n.lineTops.push_back (centre + bend - 1.0f);
            n.lineBottoms.push_back (centre + bend + 1.0f);
        }
        return n;
    }

    // Works in two passes. The first goes from the topmost note down and fills hiddenOf; the
    // second goes from the bottom note up and records the fills. The first must be complete before
    // any fill is recorded, since fills keep pointers into hiddenOf and a later resize would leave
    // them dangling.
    void record ()
    {
        RibbonCanvas canvas;
        canvas.bits = bits.get ();
        canvas.scale = scale;
        canvas.clip = image.getBounds ();
        canvas.queue = &queue;

        // Topmost first: the rows each note covers wholly hide those of the notes under it.
        const size_t count = 2000;
        const int width = image.getWidth ();
        // For each image column, the rows covered by the notes visited so far. The runs of a
        // column never overlap or touch, but are in no particular order.
        std::vector<std::vector<HiddenRows::Span>> covered ((size_t) width);
        hiddenOf.assign (count, {});
        std::vector<int> hiddenFirst (count, 0);
        RibbonRaster shape, shadow, line;
        for (size_t n = count; n-- > 0;)
        {
            const auto note = noteShape (n);
            if (! shape.sample (canvas, note.xs.data (), note.tops.data (), note.bottoms.data (), note.xs.size ()))
                continue;
            // The window of hidden rows is four columns wider than the body on each side: a body
            // of 59 columns gets 67, each with perColumn spans. Columns that receive nothing keep
            // empty spans.
            hiddenFirst[n] = shape.firstColumn () - 4;
            const int reachTop = (int) *std::min_element (shape.upper.begin (), shape.upper.end ()) - 4;
            const int reachBottom = (int) *std::max_element (shape.lower.begin (), shape.lower.end ()) + 8;
            auto& spans = hiddenOf[n];
            spans.assign ((size_t) (shape.columnCount () + 8) * HiddenRows::perColumn, {});
            for (int i = 0; i < shape.columnCount () + 8; ++i)
            {
                const int X = hiddenFirst[n] + i;
                // The window may stick out of the image, where covered has no column to look up.
                if (X < 0 || X >= width)
                    continue;
                // The longest runs that reach into the note's rows.
                std::vector<HiddenRows::Span> longest;
                for (const auto& run : covered[(size_t) X])
                    if (run.to > reachTop && run.from < reachBottom)
                        longest.push_back (run);
                // A column has room for perColumn spans only, so the longest runs are kept, as
                // they hide the most rows. With runs of 39, 10 and 60 rows and room for two, the
                // 10 would be dropped. The second sort puts the survivors back in order from top
                // to bottom.
                std::sort (longest.begin (), longest.end (),
                           [] (auto a, auto b) { return a.to - a.from > b.to - b.from; });
                longest.resize (std::min (longest.size (), (size_t) HiddenRows::perColumn));
                std::sort (longest.begin (), longest.end (), [] (auto a, auto b) { return a.from < b.from; });
                std::copy (longest.begin (), longest.end (),
                           spans.begin () + (std::ptrdiff_t) i * HiddenRows::perColumn);
            }
            // The note's own rows are added only after its hidden spans were read, so a note never
            // hides itself.
            shape.forWholeRows (canvas,
                                [&] (int X, int from, int to)
                                {
                                    auto& runs = covered[(size_t) X];
                                    // Swallows every stored run that overlaps or touches the new
                                    // one: {10, 20} and a new {20, 30} become {10, 30}. Runs
                                    // already passed need no second look, because growing to the
                                    // edge of one stored run cannot reach another. erase returns
                                    // the next run, so the iterator advances only when nothing was
                                    // removed.
                                    for (auto it = runs.begin (); it != runs.end ();)
                                        if (it->from <= to && it->to >= from)
                                        {
                                            from = std::min (from, (int) it->from), to = std::max (to, (int) it->to);
                                            it = runs.erase (it);
                                        }
                                        else
                                            ++it;
                                    runs.push_back ({from, to});
                                });
        }

        // Ten opaque colours, hue 0.1 to 0.37 and brightness 0.9 down to 0.54. The opacity
        // matters: rows under a body are skipped, not blended.
        std::array<juce::PixelARGB, 10> bodyColours;
        for (size_t b = 0; b < bodyColours.size (); ++b)
            bodyColours[b] =
                juce::Colour::fromHSV (0.1f + 0.03f * (float) b, 0.7f, 0.9f - 0.04f * (float) b, 1.0f).getPixelARGB ();
        const std::vector<juce::PixelARGB> bandShades (bodyColours.begin (), bodyColours.end ());
        std::array<std::vector<float>, 4> bandEdges;
        std::array<RibbonRaster::Overlay, 4> bands;
        // From the bottom note up, so that translucent parts of later notes blend over the earlier
        // ones.
        for (size_t n = 0; n < count; ++n)
        {
            const auto note = noteShape (n);
            HiddenRows hidden;
            hidden.first = hiddenFirst[n];
            hidden.count = (int) (hiddenOf[n].size () / HiddenRows::perColumn);
            hidden.spans = hiddenOf[n].data ();
            // Notes that gave no sample in the first pass have no spans, and so get no hidden rows
            // at all.
            canvas.hidden = hidden.count > 0 ? &hidden : nullptr;
            if (! shape.sample (canvas, note.xs.data (), note.tops.data (), note.bottoms.data (), note.xs.size ()))
                continue;
            // Recorded before the body so that it lies beneath it. The body's shape is passed
            // along, so it has to be sampled first.
            if (shadow.sample (canvas, note.xs.data (), note.tops.data (), note.bottoms.data (), note.xs.size (), 2.5f,
                               2.5f))
                shadow.fill (canvas, shadow.upper, shadow.lower, juce::Colours::black.withAlpha (0.22f).getPixelARGB (),
                             &shape);
            const size_t sides = shape.upper.size ();
            // Each band starts at the top or bottom edge. Its depth is in unscaled pixels, and
            // fraction caps it at a share of the ribbon's height.
            const struct
            {
                bool top;
                float depth, fraction;
                juce::Colour colour;
            } looks[] = {{true, 5.83f, 0.45f, juce::Colours::white.withAlpha (0.2f)},
                         {false, 4.17f, 0.35f, juce::Colours::black.withAlpha (0.22f)},
                         {true, 1.0f, 0.5f, juce::Colours::white.withAlpha (0.1f)},
                         {false, 1.0f, 0.5f, juce::Colours::white.withAlpha (0.1f)}};
            for (size_t b = 0; b < 4; ++b)
            {
                auto& inner = bandEdges[b];
                inner.resize (sides);
                for (size_t k = 0; k < sides; ++k)
                {
                    // A column 39 pixels high at scale 1 takes the full 5.83, as 0.45 * 39 = 17.55
                    // is more. One 5 pixels high takes 0.45 * 5 = 2.25. The first two caps add up
                    // to 0.8, so those bands never meet, however thin the ribbon.
                    const float depth =
                        std::min (looks[b].depth * scale, looks[b].fraction * (shape.lower[k] - shape.upper[k]));
                    inner[k] = looks[b].top ? shape.upper[k] + depth : shape.lower[k] - depth;
                }
                // Holds bare pointers into shape and bandEdges. Each band has its own vector,
                // resized before its pointer is taken, so all four stay valid through fillShaded.
                bands[b] = {looks[b].top ? shape.upper.data () : inner.data (),
                            looks[b].top ? inner.data () : shape.lower.data (), looks[b].colour.getPixelARGB (),
                            looks[b].top, ! looks[b].top};
            }
            shape.fillShaded (canvas, shape.upper, shape.lower, RibbonRaster::Shade::bands, bandShades, 0,
                              bands.data (), 4);
            // Skips the first three tenths of the points, about where the LFO sets in at t 0.3.
            // With 30 points it starts at point 9, where t = 9 / 29 = 0.31.
            const size_t from = note.xs.size () * 3 / 10;
            if (line.sample (canvas, note.xs.data () + from, note.lineTops.data () + from,
                             note.lineBottoms.data () + from, note.xs.size () - from))
                line.fill (canvas, line.upper, line.lower, juce::Colour (0x4cffffff).getPixelARGB ());
        }
    }

    // Folds the pixels in one by one, in order, so two swapped pixels change the sum as well. It
    // reads width pixels per line, which leaves any padding at the line's end out.
    std::uint64_t checksum () const
    {
        std::uint64_t sum = 1469598103934665603ull;
        for (int y = 0; y < bits->height; ++y)
        {
            const auto* row = reinterpret_cast<const std::uint32_t*> (bits->getLinePointer (y));
            for (int x = 0; x < bits->width; ++x)
                sum = (sum ^ row[x]) * 1099511628211ull;
        }
        return sum;
    }
};

// The recorded frame written by one thread, in as many strips as the roll cuts (16 on a machine
// of 8 or more cores): the kernel's cost per fresh frame without the threads' hand-out.
void writeRecordedFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecordedFrame frame ((float) state.range (0));
    const int strips = (int) state.range (1);
    std::vector<int> bounds;
    // The loop below reads strips + 1 entries: strip s covers the rows from bounds[s] up to
    // bounds[s + 1].
    frame.queue.splitRows (0, frame.image.getHeight (), strips, bounds);
    for (auto _ : state)
    {
        // The shadows, bands and lines are translucent, so a replay over the previous picture
        // would darken it and change the checksum. The clearing is part of the measured time.
        frame.image.clear (frame.image.getBounds ());
        for (int s = 0; s < strips; ++s)
            frame.queue.writeRows (bounds[(size_t) s], bounds[(size_t) s + 1]);
        benchmark::ClobberMemory ();
    }
    // Equal pictures give equal sums: the way to check a kernel change is exact.
    state.SetLabel ("sum " + std::to_string (frame.checksum ()));
}
} // namespace

BENCHMARK (writeRecordedFrame)
    ->ArgNames ({"scale", "strips"})
    ->ArgsProduct ({{1, 2}, {1, 16}})
    ->Unit (benchmark::kMillisecond);

namespace
{
// The recorded frame written by one thread with each fill kernel this processor runs in turn,
// frame by frame, each kernel's mean time a counter (ms): on a loaded machine, kernels are
// compared only so, under the same load.
void writeRecordedFrameEachKernel (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecordedFrame frame ((float) state.range (0));
    const int strips = (int) state.range (1);
    std::vector<int> bounds;
    frame.queue.splitRows (0, frame.image.getHeight (), strips, bounds);
    const std::pair<InstructionSet, const char*> kernels[] = {{InstructionSet::sse2, "sse2_ms"},
                                                              {InstructionSet::avx2, "avx2_ms"}};
    // Holds the set in force on entry, because forceInstructionSet below changes it for code
    // outside this function too.
    const ScopedInstructionSet restore (instructionSet ());
    double total[std::size (kernels)]{};
    for (auto _ : state)
        for (size_t k = 0; k < std::size (kernels); ++k)
            if (machineRuns (kernels[k].first))
            {
                forceInstructionSet (kernels[k].first);
                frame.image.clear (frame.image.getBounds ());
                // Started after the clearing, so the counters hold the writing alone. The
                // benchmark's own time covers the clearing and all kernels together.
                const auto start = std::chrono::steady_clock::now ();
                for (int s = 0; s < strips; ++s)
                    frame.queue.writeRows (bounds[(size_t) s], bounds[(size_t) s + 1]);
                benchmark::ClobberMemory ();
                total[k] +=
                    std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ();
            }
    for (size_t k = 0; k < std::size (kernels); ++k)
        if (machineRuns (kernels[k].first))
            state.counters[kernels[k].second] = total[k] / (double) state.iterations ();
}
} // namespace

BENCHMARK (writeRecordedFrameEachKernel)
    ->ArgNames ({"scale", "strips"})
    ->ArgsProduct ({{1, 2}, {1, 16}})
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);

namespace
{
// The marks of 400 stacked bent notes at their places: each hatched, then outlined inside and out
// (what 0; 1 the hatching alone, 2 the outline), one column at a time or four.
void writeStackMarks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    // The braces end the Graphics before the tile's pixels are read. Lines shifted by a whole tile
    // to either side fill in the corners, so the diagonal hatch joins up when the tile repeats.
    juce::Image hatch (juce::Image::ARGB, 5, 5, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (hatch);
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        for (int shift = -5; shift <= 5; shift += 5)
            g.drawLine ((float) shift, 5.0f, (float) (shift + 5), 0.0f, 1.5f);
    }
    const juce::Image::BitmapData tile (hatch, juce::Image::BitmapData::readOnly);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    canvas.clip = image.getBounds ();
    canvas.oneColumnAtATime = state.range (0) != 0;
    struct Mark
    {
        RibbonRaster outer, inner;
    };
    std::vector<Mark> marks (400);
    for (size_t i = 0; i < marks.size (); ++i)
    {
        std::vector<float> xs, tops, bottoms, innerTops, innerBottoms;
        // Marks i and i + 120 share start and centre, as 120 is a multiple of 24, so marks 0, 120,
        // 240 and 360 lie on one another with different waves. All of them fit the image: the
        // rightmost ends near 1843 and the lowest near 1079.
        const float x0 = (float) (i % 120) * 14.75f, centre = (float) (i % 24) * 45.0f + 22.5f;
        for (int p = 0; p <= 40; ++p)
        {
            const float y = centre + 18.0f * std::sin ((float) p * 0.4f + (float) i);
            xs.push_back (x0 + 2.2f * (float) p);
            tops.push_back (y - 3.0f);
            bottoms.push_back (y + 3.0f);
            // The inner outline runs 1.1 pixels inside the outer one over the same xs, which
            // leaves a rim of that thickness for fillOutside.
            innerTops.push_back (y - 1.9f);
            innerBottoms.push_back (y + 1.9f);
        }
        marks[i].outer.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ());
        marks[i].inner.sample (canvas, xs.data (), innerTops.data (), innerBottoms.data (), xs.size ());
    }
    const int what = (int) state.range (1);
    for (auto _ : state)
        for (auto& m : marks)
        {
            // Both conditions hold when what is 0, so hatching and outline are drawn together,
            // mark by mark.
            if (what != 2)
                m.outer.fillTiled (canvas, tile, 3, 1);
            if (what != 1)
                m.outer.fillOutside (canvas, &m.inner, juce::PixelARGB (178, 0, 0, 0));
        }
    benchmark::DoNotOptimize (image.getPixelAt (5, 5));
}
} // namespace

BENCHMARK (writeStackMarks)
    ->ArgNames ({"oneColumn", "what"})
    ->ArgsProduct ({{1, 0}, {0, 1, 2}})
    ->Unit (benchmark::kMillisecond);
