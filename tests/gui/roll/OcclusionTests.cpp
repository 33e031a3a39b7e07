#include "appearance/Theme.h"
#include "base/InstructionSet.h"
#include "gui/paint/Occlusion.h"
#include "gui/paint/PaintWorkers.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/CurveCursor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPaintAccess.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <tuple>

using namespace quirkstave;

namespace
{
// What a column keeps of the covered runs inside rows top..bottom, as the map keeps them: the
// first runs in order, then a longer one in place of the shortest kept; slots left are empty.
std::array<HiddenRows::Span, HiddenRows::perColumn> longestInside (const std::vector<HiddenRows::Span>& runs, int top,
                                                                   int bottom)
{
    auto inside = [&] (HiddenRows::Span r) { return juce::jmin ((int) r.to, bottom) - juce::jmax ((int) r.from, top); };
    std::vector<HiddenRows::Span> kept;
    for (const auto& r : runs)
    {
        if (inside (r) <= 0)
            continue;
        if (kept.size () < (size_t) HiddenRows::perColumn)
        {
            kept.push_back (r);
            continue;
        }
        auto shortest = kept.begin ();
        for (auto it = kept.begin (); it != kept.end (); ++it)
            if (inside (*it) < inside (*shortest))
                shortest = it;
        if (inside (*shortest) < inside (r))
            kept.erase (shortest), kept.push_back (r);
    }
    std::array<HiddenRows::Span, HiddenRows::perColumn> spans{};
    std::copy (kept.begin (), kept.end (), spans.begin ());
    return spans;
}

// A dense, seeded mix of every look a note can have: bends and vibratos over each other, flat
// bars, ghosts, faded and translucent notes, own colours, chops, velocity colours and a few
// selected, so notes above hide notes below in every way and in none.
std::vector<NoteData> densePattern (unsigned seed, int count)
{
    std::mt19937 random (seed);
    auto uniform = [&] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); };
    auto chance = [&] (double p) { return uniform (0.0, 1.0) < p; };
    std::vector<NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        auto note =
            test::noteOf (60 + (int) uniform (0.0, 8.0), std::floor (uniform (0.0, 40.0)) * 0.25, uniform (0.5, 3.0))
                .withId (i + 1)
                .build ();
        if (chance (0.7))
        {
            const int points = 2 + (int) uniform (0.0, 12.0);
            for (int p = 0; p < points; ++p)
                note.PP.push_back ({p / (double) (points - 1), uniform (-1.5, 1.5), 0, 0, 0, 0, false, false});
            if (chance (0.4))
                note.LFO.push_back (
                    rollpattern::vibrato (uniform (0.0, 0.5), 1.0, uniform (2.0, 6.0), uniform (0.1, 0.6)));
        }
        if (chance (0.1))
            note.ghosted = true;
        if (chance (0.1))
            note.opac = (float) uniform (0.2, 0.9);
        if (chance (0.15))
        {
            note.hasCustomColours = true;
            note.colA = chance (0.5) ? 0xFFE11D48u : 0x80E11D48u;
            note.colB = chance (0.5) ? note.colA : 0xFF7C3AEDu;
        }
        if (chance (0.05))
            note.exprCol = 1;
        if (chance (0.08))
        {
            note.hasChop = true;
            note.Chop.CSlice = {0.0, 0.3, 0.6, 1.0};
            note.Chop.gap = 0.2;
        }
        notes.push_back (note);
        // Now and then a twin at the same place: stacked notes.
        if (chance (0.05))
            notes.push_back (test::noteOf (note.nn, note.start, note.len).withId (10000 + i).build ());
    }
    return notes;
}

struct CullCase
{
    const char* name;
    float pixelScale;
    int gradient, shading;
    bool pictures;
};

struct OcclusionFixture : ::testing::TestWithParam<CullCase>
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    // The same notes twice: one roll leaves out what is hidden, the other draws everything.
    std::unique_ptr<PianoRollEditor> culled, full;
    std::tuple<int, int, float> savedLook;

    OcclusionFixture ()
    {
        Theme::get ().setSkinIndex (0);
        auto& settings = AppSettings::instance ();
        savedLook = {settings.bentGradient, settings.bentNoteShading, settings.noteShadingDepth};
        settings.bentGradient = GetParam ().gradient;
        settings.bentNoteShading = GetParam ().shading;
        sequence.setNotes (densePattern (7u + (unsigned) GetParam ().gradient, 500));
        makeRolls ();
    }

    // Two new rolls, so nothing either painted before is in their caches.
    void makeRolls ()
    {
        culled = std::make_unique<PianoRollEditor> (sequence);
        full = std::make_unique<PianoRollEditor> (sequence);
        full->painter.occlusionCullingEnabled = false;
        for (auto* roll : {culled.get (), full.get ()})
        {
            roll->setBounds (0, 0, 900, 520);
            roll->painter.noteSpritesEnabled = GetParam ().pictures;
            roll->setView (0.0f, 58.0f, 2.0f, 5.12f);
        }
    }

    ~OcclusionFixture () override
    {
        auto& settings = AppSettings::instance ();
        std::tie (settings.bentGradient, settings.bentNoteShading, settings.noteShadingDepth) = savedLook;
    }

    juce::Image paint (PianoRollEditor& roll) { return test::paintRoll (roll, GetParam ().pixelScale); }

    // Paints both rolls after the same change and counts the pixels that differ at all.
    int differingAfter (const std::function<void (PianoRollEditor&)>& change)
    {
        change (*culled);
        change (*full);
        const auto a = paint (*culled), b = paint (*full);
        int n = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
};
} // namespace

// The same pictures from both rolls after each change that draws notes afresh.
void expectSamePictures (OcclusionFixture& f)
{
    auto& culled = f.culled;
    auto differingAfter = [&] (const std::function<void (PianoRollEditor&)>& change)
    { return f.differingAfter (change); };
    EXPECT_EQ (differingAfter ([] (PianoRollEditor&) {}), 0) << "first paint";
    // A selection draws its notes last and over the rest; a second paint at the same zoom places
    // the notes' pictures where those are on.
    const auto& notes = culled->getNotes ();
    EXPECT_EQ (differingAfter (
                   [&] (PianoRollEditor& r)
                   {
                       r.rollView.focusedNoteId = notes[3].id;
                       r.rollView.selectedNoteIds = {notes[10].id, notes[40].id, notes[41].id};
                   }),
               0)
        << "with a selection";
    EXPECT_EQ (differingAfter ([] (PianoRollEditor& r) { r.setView (0.0f, 58.0f, 2.3f, 5.6f); }), 0) << "zoomed";
    // Whole-pixel scrolls move the layer and draw the uncovered strips, culled by their own clip.
    const auto& g = culled->getGeometry ();
    const double beatPerPixel = 1.0 / (g.pixelsPerBeat () * f.GetParam ().pixelScale);
    const double rowPerPixel = 1.0 / (g.pixelsPerRow () * f.GetParam ().pixelScale);
    const auto view = culled->getView ();
    EXPECT_EQ (differingAfter (
                   [&] (PianoRollEditor& r)
                   {
                       r.setView ((float) (view.scrollX + 37 * beatPerPixel), (float) (view.scrollY - 11 * rowPerPixel),
                                  view.zoomX, view.zoomY);
                   }),
               0)
        << "scrolled";
}

TEST_P (OcclusionFixture, LeavingOutWhatLaterNotesHideChangesNoPixel)
{
    expectSamePictures (*this);
}

TEST_P (OcclusionFixture, StripsWrittenBySeveralThreadsEqualOneStrip)
{
    // Both leave out what is hidden; one writes the layer in seven strips at once, down to the
    // scrolled bands, the other all on this thread.
    culled->painter.paintStripCount = 7;
    full->painter.paintStripCount = 1;
    full->painter.occlusionCullingEnabled = true;
    expectSamePictures (*this);
    // The painting threads find the LFO band tops with the rest; the survey hands them on later,
    // and must leave the same ones as the note by note survey.
    ASSERT_FALSE (full->painter.lfoBandTops.empty ());
    EXPECT_EQ (culled->painter.lfoBandTops, full->painter.lfoBandTops);
    // Notes whose fills the threads recorded still count as going through the pictures.
    EXPECT_EQ (RollPaintAccess::pictures (*culled), RollPaintAccess::pictures (*full));
}

TEST_P (OcclusionFixture, FillsRecordedAheadAreToldWhatLaterNotesHideOfThem)
{
    // What is hidden is worked out while the recorded fills take their places: each must still
    // be told, before it is written, exactly what the map hides of its note.
    culled->painter.paintStripCount = 7;
    for (const float zoom : {2.0f, 2.4f})
    {
        culled->setView (0.0f, 58.0f, zoom, 5.12f);
        paint (*culled);
        const auto [recorded, hidden, wrong] = RollPaintAccess::recordedFillsToldWhatIsHidden (*culled);
        EXPECT_GT (recorded, 0) << zoom;
        EXPECT_GT (hidden, 0) << zoom;
        EXPECT_EQ (wrong, 0) << zoom;
    }
}

TEST_P (OcclusionFixture, FillsWrittenFourColumnsAtATimeEqualOneColumnAtATime)
{
    // Both in seven strips and leaving out what is hidden: the roll's own fills (bands, covers,
    // hidden rows, scrolled bands, pictures) through each kernel, each on rolls of its own so no
    // layer another kernel drew is reused.
    const ScopedInstructionSet restore (instructionSet ());
    // Each way of writing four columns this processor has.
    for (const auto& [set, name] : {std::pair{InstructionSet::sse2, "SSE2"}, std::pair{InstructionSet::avx2, "AVX2"}})
        if (machineRuns (set))
        {
            makeRolls ();
            for (auto* roll : {culled.get (), full.get ()})
                roll->painter.paintStripCount = 7;
            full->painter.occlusionCullingEnabled = true;
            full->painter.oneColumnFills = true;
            forceInstructionSet (set);
            SCOPED_TRACE (name);
            expectSamePictures (*this);
        }
}

INSTANTIATE_TEST_SUITE_P (Looks, OcclusionFixture,
                          ::testing::Values (CullCase{"bandsScale1", 1.0f, 0, 0, false},
                                             CullCase{"spanScale2", 2.0f, 1, 1, false},
                                             CullCase{"rowScale1Pictures", 1.0f, 2, 2, true},
                                             CullCase{"alongScale2Pictures", 2.0f, 3, 0, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (OcclusionMap, HidesOnlyRowsThatLaterEntriesCover)
{
    // Random opaque runs in random entries: what any entry is told is hidden must lie inside
    // what the entries after it cover, and with few runs all of it is found.
    std::mt19937 random (5);
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    const juce::Rectangle<int> clip (10, 0, 40, 200);
    constexpr int entries = 60;
    for (const int runsPerEntry : {1, 12})
    {
        std::vector<std::vector<std::array<int, 3>>> opaque (entries);
        for (auto& runs : opaque)
            for (int k = 0; k < runsPerEntry; ++k)
            {
                const int from = below (190);
                runs.push_back ({clip.getX () + below (clip.getWidth ()), from, from + 1 + below (30)});
            }
        OcclusionMap map;
        map.reset (clip, entries);
        for (int e = entries; --e >= 0;)
        {
            for (const auto& [x, from, to] : opaque[(size_t) e])
                map.addOpaque (x, from, to);
            map.addReach (clip);
            map.closeEntry (e);
        }
        map.resolve ();
        int coveredPixels = 0, toldPixels = 0;
        for (int e = 0; e < entries; ++e)
        {
            const auto hidden = map.hiddenFor (e);
            for (int x = clip.getX (); x < clip.getRight (); ++x)
                for (int y = clip.getY (); y < clip.getBottom (); ++y)
                {
                    bool covered = false;
                    for (int later = e + 1; later < entries && ! covered; ++later)
                        for (const auto& [rx, from, to] : opaque[(size_t) later])
                            covered = covered || (rx == x && y >= from && y < to);
                    const bool told = hidden.covers (x, y, x + 1, y + 1);
                    ASSERT_FALSE (told && ! covered) << "entry " << e << " column " << x << " row " << y;
                    coveredPixels += covered ? 1 : 0;
                    toldPixels += told ? 1 : 0;
                }
        }
        // Three runs kept per column: with few runs nearly all of the cover is found.
        if (runsPerEntry == 1)
        {
            EXPECT_GT (toldPixels, coveredPixels * 9 / 10);
        }
    }
}

namespace
{
// Against rows counted one by one: in each column of an entry's reach, the runs of rows the
// later entries cover (touching runs are one) that reach into it, the three longest inside it
// when there are more (the first of equals kept), in order.
void expectLongestCoveredRuns (unsigned seed, int entries, int runsPerColumn, int longest)
{
    std::mt19937 random (seed);
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    const juce::Rectangle<int> clip (5, 2, 30, 120);
    std::vector<std::vector<OcclusionMap::Opaque>> opaque ((size_t) entries);
    std::vector<juce::Rectangle<int>> reaches ((size_t) entries);
    for (int e = 0; e < entries; ++e)
    {
        for (int x = clip.getX (); x < clip.getRight (); ++x)
            for (int k = below (runsPerColumn + 1); --k >= 0;)
            {
                const int from = clip.getY () + below (110);
                opaque[(size_t) e].push_back ({x, from, from + 1 + below (longest)});
            }
        reaches[(size_t) e] = {clip.getX () + below (20), clip.getY () + below (60), 1 + below (20), 1 + below (70)};
    }
    OcclusionMap map;
    map.reset (clip, entries);
    for (int e = entries; --e >= 0;)
    {
        const auto& runs = opaque[(size_t) e];
        if (e % 2 == 0)
            map.addOpaqueRuns (runs.data (), runs.size (), clip.getX (), clip.getRight ());
        else
            for (const auto& o : runs)
                map.addOpaque (o.X, o.from, o.to);
        map.addReach (reaches[(size_t) e]);
        map.closeEntry (e);
    }
    map.resolve ();
    int hiddenEntries = 0;
    for (int e = 0; e < entries; ++e)
    {
        const auto hidden = map.hiddenFor (e);
        const auto area = reaches[(size_t) e];
        bool any = false;
        for (int X = area.getX (); X < area.getRight (); ++X)
        {
            std::vector<bool> covered ((size_t) clip.getBottom () + 1, false);
            for (int later = e + 1; later < entries; ++later)
                for (const auto& o : opaque[(size_t) later])
                    for (int y = o.from; o.X == X && y < o.to; ++y)
                        covered[(size_t) y] = true;
            std::vector<HiddenRows::Span> runs;
            for (int y = clip.getY (); y < clip.getBottom (); ++y)
                if (covered[(size_t) y] && (runs.empty () || runs.back ().to < y))
                {
                    int to = y;
                    while (covered[(size_t) to])
                        ++to;
                    runs.push_back ({y, to});
                }
            ASSERT_LE (runs.size (), 24u) << "more runs than a column keeps: not a case for this test";
            const auto kept = longestInside (runs, area.getY (), area.getBottom ());
            any = any || kept[0].to > kept[0].from;
            const auto* spans = hidden.at (X);
            for (int k = 0; k < HiddenRows::perColumn; ++k)
            {
                ASSERT_EQ (spans != nullptr ? spans[k].from : 0, kept[(size_t) k].from)
                    << "entry " << e << " column " << X << " span " << k;
                ASSERT_EQ (spans != nullptr ? spans[k].to : 0, kept[(size_t) k].to)
                    << "entry " << e << " column " << X << " span " << k;
            }
        }
        EXPECT_EQ (hidden.count > 0, any) << "entry " << e;
        hiddenEntries += any ? 1 : 0;
    }
    EXPECT_GT (hiddenEntries, entries / 2);
}
} // namespace

TEST (OcclusionMap, TellsEachEntryTheLongestCoveredRunsInItsReach)
{
    // Long runs over each other; and many one row high, apart (long columns of runs to move).
    expectLongestCoveredRuns (3, 40, 2, 10);
    expectLongestCoveredRuns (4, 22, 1, 1);
    // Runs put in front of up to a column full of others, and merged into them: all stay.
    for (int others = 1; others <= 23; ++others)
    {
        OcclusionMap map;
        map.reset ({0, 0, 1, 100}, 3);
        for (int k = 0; k < others; ++k)
            map.addOpaque (0, 40 + 2 * k, 41 + 2 * k);
        map.closeEntry (2);
        map.addOpaque (0, 10, 12);
        map.addOpaque (0, 39, 40);
        map.closeEntry (1);
        map.addReach ({0, 40 + 2 * others - 3, 1, 4});
        map.closeEntry (0);
        map.resolve ();
        const auto* spans = map.hiddenFor (0).at (0);
        ASSERT_NE (spans, nullptr) << others;
        EXPECT_EQ (spans[0].to, 40 + 2 * others - 1) << others;
    }
}

TEST (OcclusionMap, BandsResolvedByThreadsEqualOnePass)
{
    // Entries with runs in a few columns (beyond what a column keeps), reaches of their own, some
    // runs handed over where they lie and some added one by one (some out of order): resolved in
    // bands of columns by several threads, every entry is told exactly what one pass tells it.
    std::mt19937 random (11);
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    const juce::Rectangle<int> clip (7, 3, 600, 160);
    constexpr int entries = 600;
    std::vector<std::vector<OcclusionMap::Opaque>> opaque (entries);
    std::vector<juce::Rectangle<int>> reaches (entries);
    for (int e = 0; e < entries; ++e)
    {
        const int left = clip.getX () - 5 + below (clip.getWidth ()), width = 1 + below (60);
        for (int x = left; x < left + width; ++x)
            for (int k = below (4); --k >= 0;)
            {
                const int from = clip.getY () + below (150);
                opaque[(size_t) e].push_back ({x, from, from + below (12)});
            }
        if (e % 7 == 3)
            std::shuffle (opaque[(size_t) e].begin (), opaque[(size_t) e].end (), random);
        reaches[(size_t) e] =
            e % 11 == 5 ? juce::Rectangle<int> ()
                        : juce::Rectangle<int> (left - 2, clip.getY () + below (80), width + 4, 10 + below (90));
    }
    auto survey = [&] (OcclusionMap& map)
    {
        map.reset (clip, entries);
        for (int e = entries; --e >= 0;)
        {
            const auto& runs = opaque[(size_t) e];
            // Runs handed over where they lie come in rising columns; shuffled ones one by one.
            if (e % 3 == 0 && e % 7 != 3)
                map.addOpaqueRuns (runs.data (), runs.size (), runs.empty () ? 0 : runs.front ().X - e % 4,
                                   runs.empty () ? 0 : runs.back ().X + 1 + e % 3);
            else
                for (const auto& o : runs)
                    map.addOpaque (o.X, o.from, o.to);
            if (e % 5 == 1 && ! runs.empty ())
                map.addOpaqueRuns (runs.data (), 1, runs[0].X, runs[0].X + 1); // more after the runs, copied
            map.addReach (reaches[(size_t) e]);
            map.closeEntry (e);
        }
    };
    OcclusionMap once;
    survey (once);
    once.resolve ();
    WorkerPool pool (3);
    PaintWorkers workers (pool);
    for (const int bands : {2, 7, 64, 500})
    {
        OcclusionMap banded;
        survey (banded);
        const int made = banded.prepareBands (bands);
        EXPECT_GE (made, juce::jmin (bands, 2));
        EXPECT_LE (made, juce::jmin (bands, clip.getWidth ()));
        workers.run (
            made, [] (void* map, int band) { static_cast<OcclusionMap*> (map)->resolveBand (band); }, &banded);
        banded.finishBands ();
        int hiddenEntries = 0;
        for (int e = 0; e < entries; ++e)
        {
            const auto a = once.hiddenFor (e), b = banded.hiddenFor (e);
            ASSERT_EQ (a.first, b.first) << "entry " << e << ", " << bands << " bands";
            ASSERT_EQ (a.count, b.count) << "entry " << e << ", " << bands << " bands";
            hiddenEntries += a.count > 0 ? 1 : 0;
            for (int k = 0; k < a.count * HiddenRows::perColumn; ++k)
            {
                ASSERT_EQ (a.spans[k].from, b.spans[k].from) << "entry " << e << ", " << bands << " bands";
                ASSERT_EQ (a.spans[k].to, b.spans[k].to) << "entry " << e << ", " << bands << " bands";
            }
        }
        EXPECT_GT (hiddenEntries, entries / 2);
    }
}

namespace
{
// 2,000 bent ribbons over each other, as a dense fresh frame hands them to the map: each reaches
// its bounding box and a shadow, and covers the whole rows of its body.
struct DenseRibbons
{
    juce::Rectangle<int> clip;
    std::vector<juce::Rectangle<int>> reaches;
    std::vector<std::vector<OcclusionMap::Opaque>> runs;

    explicit DenseRibbons (float scale)
    {
        juce::Image image (juce::Image::ARGB, (int) (1920 * scale), (int) (1080 * scale), true,
                           juce::SoftwareImageType ());
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        clip = image.getBounds ();
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.scale = scale;
        canvas.clip = clip;
        const size_t count = 2000;
        reaches.assign (count, {});
        runs.assign (count, {});
        RibbonRaster shape;
        std::vector<float> xs, tops, bottoms;
        for (size_t i = 0; i < count; ++i)
        {
            const int pitch = 56 + (int) ((i + i / 120) % 24);
            const float x0 = (float) (i % 120) * 0.25f * 59.0f, w = 59.0f * (1.0f + (float) (i % 3) * 0.5f);
            const float centre = (float) (79 - pitch) * 45.0f + 22.5f;
            const int points = (int) (w * 0.25f);
            xs.clear (), tops.clear (), bottoms.clear ();
            for (int p = 0; p <= points; ++p)
            {
                const float t = (float) p / (float) points;
                const float bend = 36.0f * std::sin (t * 18.0f + (float) i) + 12.0f * std::sin (t * 40.0f);
                xs.push_back (x0 + w * t);
                tops.push_back (centre + bend - 19.5f);
                bottoms.push_back (centre + bend + 19.5f);
            }
            if (! shape.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()))
                continue;
            float lo = shape.upper.front (), hi = shape.lower.front ();
            for (size_t k = 0; k < shape.upper.size (); ++k)
                lo = juce::jmin (lo, shape.upper[k]), hi = juce::jmax (hi, shape.lower[k]);
            const int shift = (int) std::ceil (2.5f * scale) + 1;
            reaches[i] = juce::Rectangle<int>::leftTopRightBottom (shape.firstColumn () - 1, (int) std::floor (lo) - 1,
                                                                   shape.firstColumn () + shape.columnCount () + shift,
                                                                   (int) std::ceil (hi) + shift);
            shape.forWholeRows (canvas, [&] (int X, int from, int to) { runs[i].push_back ({X, from, to}); });
        }
    }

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

    // What each entry is to be told, column by column: the covered runs of the entries drawn after
    // it that reach into its area (the longest three where more do), in rising rows.
    std::vector<std::vector<std::array<HiddenRows::Span, HiddenRows::perColumn>>> expected () const
    {
        std::vector<std::vector<std::pair<int, int>>> covered ((size_t) clip.getWidth ());
        std::vector<std::vector<std::array<HiddenRows::Span, HiddenRows::perColumn>>> told (reaches.size ());
        for (size_t i = reaches.size (); i-- > 0;)
        {
            const auto area = reaches[i].getIntersection (clip);
            for (int X = area.getX (); X < area.getRight (); ++X)
            {
                std::vector<HiddenRows::Span> column;
                for (const auto& r : covered[(size_t) (X - clip.getX ())])
                    column.push_back ({r.first, r.second});
                told[i].push_back (longestInside (column, area.getY (), area.getBottom ()));
            }
            for (const auto& o : runs[i])
            {
                auto& column = covered[(size_t) (o.X - clip.getX ())];
                std::pair<int, int> run{juce::jmax ((int) o.from, clip.getY ()),
                                        juce::jmin ((int) o.to, clip.getBottom ())};
                if (run.second <= run.first)
                    continue;
                // Runs that touch or overlap the new one join it.
                std::vector<std::pair<int, int>> merged;
                for (const auto& r : column)
                    if (r.second < run.first || r.first > run.second)
                        merged.push_back (r);
                    else
                        run = {juce::jmin (run.first, r.first), juce::jmax (run.second, r.second)};
                merged.insert (std::lower_bound (merged.begin (), merged.end (), run), run);
                column = std::move (merged);
                EXPECT_LE (column.size (), 24u) << "more runs than a column keeps: not a case for this test";
            }
        }
        return told;
    }
};
} // namespace

TEST (OcclusionMap, EveryEntryOfADenseRollIsToldWhatLaterEntriesCoverColumnByColumn)
{
    for (const float scale : {1.0f, 2.0f})
    {
        const DenseRibbons roll (scale);
        const auto told = roll.expected ();
        WorkerPool pool (3);
        PaintWorkers workers (pool);
        for (const int bands : {0, 1, 29})
        {
            OcclusionMap map;
            roll.gather (map);
            if (bands == 0)
                map.resolve ();
            else
            {
                const int made = map.prepareBands (bands);
                ASSERT_GT (made, 0);
                workers.run (
                    made, [] (void* m, int band) { static_cast<OcclusionMap*> (m)->resolveBand (band); }, &map);
                map.finishBands ();
            }
            int hiddenEntries = 0;
            size_t hiddenSpans = 0;
            for (size_t i = 0; i < told.size (); ++i)
            {
                const auto area = roll.reaches[i].getIntersection (roll.clip);
                const auto hidden = map.hiddenFor ((int) i);
                bool any = false;
                for (int X = area.getX (); X < area.getRight (); ++X)
                {
                    const auto& want = told[i][(size_t) (X - area.getX ())];
                    const auto* got = hidden.at (X);
                    for (int k = 0; k < HiddenRows::perColumn; ++k)
                    {
                        any = any || want[(size_t) k].to > want[(size_t) k].from;
                        hiddenSpans += want[(size_t) k].to > want[(size_t) k].from ? 1 : 0;
                        ASSERT_EQ (got != nullptr ? (int) got[k].from : 0, (int) want[(size_t) k].from)
                            << "scale " << scale << ", " << bands << " bands, entry " << i << ", column " << X
                            << ", span " << k;
                        ASSERT_EQ (got != nullptr ? (int) got[k].to : 0, (int) want[(size_t) k].to)
                            << "scale " << scale << ", " << bands << " bands, entry " << i << ", column " << X
                            << ", span " << k;
                    }
                }
                ASSERT_EQ (hidden.count > 0, any) << "entry " << i;
                if (any)
                {
                    ASSERT_EQ (hidden.first, area.getX ()) << "entry " << i;
                    ASSERT_EQ (hidden.count, area.getWidth ()) << "entry " << i;
                }
                // Nothing is told of the columns outside its area.
                EXPECT_EQ (hidden.at (area.getX () - 1), nullptr);
                EXPECT_EQ (hidden.at (area.getRight ()), nullptr);
                hiddenEntries += any ? 1 : 0;
            }
            // A roll where most entries have rows hidden, and in many columns more than one run.
            EXPECT_GT (hiddenEntries, 1900);
            EXPECT_GT (hiddenSpans, (size_t) (200000 * scale));
        }
    }
}

TEST (OcclusionMap, PastItsSpanBudgetHidesNothing)
{
    // Entry 1 covers what entry 0 reaches: hidden within the budget, and past it nothing is (the
    // notes are drawn whole rather than the room growing with every long note).
    const juce::Rectangle<int> clip (0, 0, 400, 100);
    // Two entries over 400 columns, three spans a column each: 2,400 spans.
    for (const size_t budget : {(size_t) 4 << 20, (size_t) 2400, (size_t) 2399, (size_t) 0})
    {
        OcclusionMap map;
        map.spanBudget = budget;
        map.reset (clip, 2);
        for (int X = 0; X < 400; ++X)
            map.addOpaque (X, 10, 60);
        map.addReach (clip);
        map.closeEntry (1);
        map.addReach ({0, 20, 400, 30});
        map.closeEntry (0);
        const bool fits = budget >= 2400;
        EXPECT_EQ (map.prepareBands (4) > 0, fits) << budget;
        for (int band = 0; band < 4; ++band)
            map.resolveBand (band);
        map.finishBands ();
        const auto hidden = map.hiddenFor (0);
        EXPECT_EQ (hidden.count > 0, fits) << budget;
        if (fits)
        {
            EXPECT_TRUE (hidden.covers (0, 20, 400, 50)) << budget;
        }
    }
}

TEST (OcclusionMap, AClipPastWhatARunHoldsHidesNothing)
{
    // Entry 1 covers what entry 0 reaches: hidden while the clip's rows and columns fit a run,
    // and nothing is (rather than rows cut short) in a clip that lies past them.
    const int most = HiddenRows::rowLimit ();
    for (const auto clip :
         {juce::Rectangle<int> (0, most - 100, 400, 100), juce::Rectangle<int> (most - 400, 0, 400, 100),
          juce::Rectangle<int> (0, most - 99, 400, 100), juce::Rectangle<int> (most - 399, 0, 400, 100),
          juce::Rectangle<int> (-most - 1, 0, 400, 100), juce::Rectangle<int> (0, 40000, 400, 100)})
    {
        OcclusionMap map;
        map.reset (clip, 2);
        for (int X = clip.getX (); X < clip.getRight (); ++X)
            map.addOpaque (X, clip.getY () + 10, clip.getY () + 60);
        map.addReach (clip);
        map.closeEntry (1);
        map.addReach (clip.withTrimmedTop (20).withHeight (30));
        map.closeEntry (0);
        map.resolve ();
        const bool fits = clip.getRight () <= most && clip.getBottom () <= most && clip.getX () >= -most;
        const auto hidden = map.hiddenFor (0);
        EXPECT_EQ (hidden.count > 0, fits) << clip.toString ();
        if (fits)
        {
            EXPECT_TRUE (hidden.covers (clip.getX (), clip.getY () + 20, clip.getRight (), clip.getY () + 50))
                << clip.toString ();
            EXPECT_EQ (hidden.at (clip.getX ())[0].to, clip.getY () + 60) << clip.toString ();
        }
    }
}
