/*
 * Checks how a zoomed view of a spectrum gets a finer analysis and a picture of its own. The first
 * tests call planFineAnalysis and renderFineImage directly on hand-built snapshots, so that hops,
 * sample ranges and pixel rows can be worked out by hand. The FineScan tests then run a
 * SpectralAnalyzer on a real tone and pass it to a SpectralFineView, whose work finishes later, so
 * they ask and poll until a matching picture appears. A generation number ties fine results to the
 * coarse analysis they came from.
 */
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralFineView.h"
#include "tests/scan/ScanTestFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
// A coarse snapshot of 10 s of audio at 48 kHz, 120 BPM (20 beats), FFT 4096, hop 1024.
std::shared_ptr<SpectralAnalysisSnapshot> coarseOf (int samples = 480000, bool blend = false)
{
    // The samples are silent and no columns are filled in, as planning is tested on sizes, rate,
    // tempo and generation. These must agree with each other: 48,000 Hz at 120 BPM makes a beat
    // 24,000 samples.
    auto c = std::make_shared<SpectralSourceContext> ();
    c->samples = std::make_shared<const std::vector<float>> ((size_t) samples, 0.0f);
    c->sampleCount = samples;
    c->sampleRate = 48000.0;
    c->projectBpm = 120.0;
    c->fftSize = 4096;
    c->fftOrder = 12;
    c->hopSize = 1024;
    c->multiResolution = blend;
    auto s = std::make_shared<SpectralAnalysisSnapshot> ();
    s->source = c;
    s->beatsPerColumn = 1024.0 / 24000.0; // 1024 samples at 24,000 samples a beat
    s->generation = 3;
    return s;
}

// Pitch runs from 80 at the top to 40 at the bottom over 400 rows, so a semitone is 10 px.
SpectralViewRequest view (double left, double right, int width = 1000)
{
    return {left, right, 80.0, 40.0, width, 400};
}
} // namespace

TEST (SpectralFineView, AViewGetsAFineAnalysisOnlyWhenACoarseColumnIsWiderThanOneAndAHalfPixels)
{
    const auto s = coarseOf ();
    const double e = s->beatsPerColumn;
    struct Case
    {
        double pixelsPerColumn;
        bool wanted;
    } cases[] = {{1.0, false}, {1.49, false}, {1.51, true}, {4.0, true}, {40.0, true}};
    for (const auto& c : cases)
    {
        // Makes a coarse column exactly pixelsPerColumn wide: 1,000 px divided by the beats, times
        // e. At 4 px the view holds 250 coarse columns.
        const double beats = 1000.0 * e / c.pixelsPerColumn;
        const auto plan = planFineAnalysis (*s, view (4.0, 4.0 + beats));
        EXPECT_EQ (plan.wanted, c.wanted) << c.pixelsPerColumn;
    }
    const auto plan = planFineAnalysis (*s, view (4.0, 4.0 + 1000.0 * e / 4.0));
    ASSERT_TRUE (plan.wanted);
    EXPECT_EQ (plan.job.hop, 256) << "a quarter of the coarse hop at four pixels a column";
    EXPECT_EQ (plan.job.generation, 3);
    // Beat 4 is sample 4 x 24,000 = 96,000, and 250 columns of 1,024 samples make the 256,000 that
    // follow.
    EXPECT_EQ (plan.visibleFirst, 96000);
    EXPECT_EQ (plan.visibleEnd, 96000 + 256000) << "the view's right edge";
    // Half the view is 128,000 samples, more than the 96,000 that lie before it, so the bound
    // tested here is the half transform of 2,048: the analysis has to start at sample 93,952 or
    // earlier.
    EXPECT_LE (plan.job.firstSample, plan.visibleFirst - 2048) << "half a view and half a transform before";

    EXPECT_FALSE (planFineAnalysis (*coarseOf (480000, true), view (4.0, 4.5)).wanted) << "a blend";
    EXPECT_FALSE (planFineAnalysis (*s, view (4.0, 4.5, 0)).wanted) << "no width";
    // Beat 40 is sample 960,000, twice the length of the audio.
    EXPECT_FALSE (planFineAnalysis (*s, view (40.0, 40.5)).wanted) << "past the audio: less than one transform";
    // 0.001 beat is 24 samples over 1,000 px, so a hop matched to the pixels would be less than
    // one sample. The floor of 4096 / 32 = 128 takes over, being larger than 16.
    const auto deep = planFineAnalysis (*s, view (4.0, 4.001));
    ASSERT_TRUE (deep.wanted);
    EXPECT_EQ (deep.job.hop, 128) << "never below 16 samples nor a 32nd of the transform";
}

TEST (SpectralFineView, ASmallScrollReusesTheFineAnalysisAndADeeperZoomAsksForANewOne)
{
    // Ten beats over 1,000 px: 4.3 px a coarse column, a fine hop of 240 samples.
    const auto s = coarseOf ();
    // 240,000 samples over 1,000 px are 240 a pixel, so this hop gives one fine column a pixel.
    const auto first = planFineAnalysis (*s, view (2.0, 12.0));
    ASSERT_TRUE (first.wanted);
    ASSERT_EQ (first.job.hop, 240);
    // The analysis reaches half a view, five beats, past the right edge to beat 17: a scroll
    // ending at 15.33 still fits, one ending at 17.5 does not. Zooming in lowers the wanted hop to
    // about 171 samples at 1.4 and 150 at 1.6, and only the second is too fine for the 240 at
    // hand. The last case keeps 100 px a beat and with it the hop of 240.
    struct Case
    {
        const char* what;
        SpectralViewRequest request;
        bool reused;
    } cases[] = {
        {"the same view", view (2.0, 12.0), true},
        {"a scroll by a third of the view", view (5.33, 15.33), true},
        {"a scroll by more than half", view (7.5, 17.5), false},
        {"zoomed in by 1.4", view (3.0, 3.0 + 10.0 / 1.4), true},
        {"zoomed in by 1.6", view (3.0, 3.0 + 10.0 / 1.6), false},
        {"zoomed out a little", view (2.5, 11.5, 900), true},
    };
    for (const auto& c : cases)
    {
        const auto plan = planFineAnalysis (*s, c.request);
        ASSERT_TRUE (plan.wanted) << c.what;
        EXPECT_EQ (plan.reuses (first.job), c.reused) << c.what;
    }
    // Range and hop stay as they were, so only the generation can rule out the reuse.
    auto older = first.job;
    older.generation = 2;
    EXPECT_FALSE (first.reuses (older)) << "another coarse analysis";
}

TEST (SpectralFineView, AFineAnalysisHasAtMost8192Columns)
{
    // 10 minutes, a view of two minutes at 1.6 px a column.
    const auto s = coarseOf (48000 * 600);
    const double e = s->beatsPerColumn;
    // 8,000 px at 1.6 px a column are 5,000 coarse columns, or 5,120,000 samples. A hop of 640
    // would give the view itself 8,000 columns, within the limit, but the margins on either side
    // take the total past 8,192, so the hop has to grow.
    const auto plan = planFineAnalysis (*s, view (100.0, 100.0 + 8000.0 * e / 1.6, 8000));
    ASSERT_TRUE (plan.wanted);
    EXPECT_LE (plan.job.sampleCount / plan.job.hop, 8192);
    EXPECT_GT (plan.job.hop, 640) << "the cap raised the hop";
}

namespace
{
// One column a beat, peaks at the given pitches (level 1, confidence 1).
std::shared_ptr<SpectralAnalysisSnapshot> peaksOf (const std::vector<std::vector<float>>& columns)
{
    auto s = std::make_shared<SpectralAnalysisSnapshot> ();
    s->columns = (int) columns.size ();
    // The magnitudes stay zero, so whatever a fine picture shows here comes from the peaks.
    s->magnitudes.assign ((size_t) s->columns * spectralBins, 0.0f);
    s->columnLevels.assign ((size_t) s->columns, 1.0f);
    s->beatsPerColumn = 1.0;
    s->startBeat = 0.0;
    s->endBeat = (double) s->columns;
    // Column i owns the peaks from peakOffsets[i] up to, but not including, peakOffsets[i + 1],
    // which takes one entry more than there are columns. Columns {60}, {} and {62} would give 0,
    // 1, 1, 2.
    s->peakOffsets.push_back (0);
    for (const auto& c : columns)
    {
        for (float p : c)
            s->peaks.push_back ({p, 1.0f, 1.0f});
        s->peakOffsets.push_back ((int) s->peaks.size ());
    }
    return s;
}

float alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getFloatAlpha ();
}

// The brightest row of a pixel column (the colour maps grow brighter with the level).
int brightestRow (const juce::Image& image, int x)
{
    // With a start of 0 and a strict comparison, the upper of two equally bright rows wins, and a
    // column of nothing but transparent or black pixels gives -1.
    int best = -1, most = 0;
    for (int y = 0; y < image.getHeight (); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        if (const int sum = c.getRed () + c.getGreen () + c.getBlue (); c.getAlpha () > 0 && sum > most)
            most = sum, best = y;
    }
    return best;
}
} // namespace

TEST (SpectralFineView, PeaksBecomeLinkedTracesAtTheirRows)
{
    // Pitch 60 held for four beats, then a jump of two semitones (not linked), 100 px a beat
    // and 10 px a semitone: pitch 60 is row 199.5 of 400 from 80 down to 40.
    const auto s = peaksOf ({{60.0f}, {60.0f}, {60.0f}, {60.0f}, {62.0f}, {62.0f}});
    SpectralLook look;
    look.threshold = -90.0f;
    look.noiseSuppression = 0.0f;
    const std::atomic<bool> cancel{false};
    const SpectralViewRequest r{0.0, 6.0, 80.0, 40.0, 600, 400};
    const auto image = renderFineImage (*s, look, r, cancel, nullptr);
    ASSERT_TRUE (image.isValid ());
    EXPECT_EQ (image.getWidth (), 600);
    EXPECT_EQ (image.getHeight (), 400);
    // Columns 0 to 3 cover x 0 to 400 with centres at 50, 150, 250 and 350. At x = 10 the line
    // must already be there, level, ahead of the first centre.
    for (int x : {10, 150, 250, 350})
    {
        EXPECT_NEAR (brightestRow (image, x), 199.5, 0.5) << x;
        EXPECT_GT (alphaAt (image, x, 199), 0.9f) << x;
        EXPECT_EQ (alphaAt (image, x, 190), 0.0f) << "a narrow line " << x;
        EXPECT_EQ (alphaAt (image, x, 179), 0.0f) << "nothing at 62 yet " << x;
    }
    EXPECT_GT (alphaAt (image, 500, 179), 0.9f) << "the second tone's row";
    EXPECT_EQ (alphaAt (image, 500, 199), 0.0f);
    // The join: the held note ends at its last column's centre plus half a column, unlinked.
    EXPECT_GT (alphaAt (image, 395, 199), 0.5f);
    // A link between the centres at 350 and 450 would have climbed to about row 190.5 by x = 395,
    // so the check above is the one that tells a link from a break. At 420 the held note is over.
    EXPECT_EQ (alphaAt (image, 420, 199), 0.0f);

    // A glide of a quarter semitone a beat is linked: the line runs between the rows.
    const auto glide = peaksOf ({{60.0f}, {60.25f}, {60.5f}});
    // Unsmoothed, the rows would be 199.5, 197 and 194.5. An end column has only one neighbour, so
    // its median is the mean of two values: (199.5 + 197) / 2 = 198.25.
    const auto g = renderFineImage (*glide, look, {0.0, 3.0, 80.0, 40.0, 300, 400}, cancel, nullptr);
    ASSERT_TRUE (g.isValid ());
    // Smoothed by the median of three: rows 198.25, 197 and 195.75 at the columns' centres.
    EXPECT_NEAR (brightestRow (g, 100), 197.6, 1.0) << "half way from column 0's centre to column 1's";
    EXPECT_NEAR (brightestRow (g, 150), 197.0, 0.6);
    EXPECT_NEAR (brightestRow (g, 270), 195.75, 0.6) << "the last column, flat at its own row";
}

TEST (SpectralFineView, TheFineSnapshotReplacesTheCoarsePeaksWhereItReaches)
{
    // Coarse: 62 over eight beats; fine: 60 over beats 2..6. 100 px a beat.
    const auto s = peaksOf (std::vector<std::vector<float>> (8, {62.0f}));
    auto f = peaksOf (std::vector<std::vector<float>> (8, {60.0f}));
    // Eight columns of half a beat from beat 2 end at beat 6. The three fields have to agree, as
    // peaksOf set them for one beat a column from beat 0.
    f->beatsPerColumn = 0.5;
    f->startBeat = 2.0;
    f->endBeat = 6.0;
    SpectralLook look;
    look.threshold = -90.0f;
    const std::atomic<bool> cancel{false}, cancelled{true};
    const SpectralViewRequest r{0.0, 8.0, 80.0, 40.0, 800, 400};
    const auto image = renderFineImage (*s, look, r, cancel, f.get ());
    ASSERT_TRUE (image.isValid ());
    // Pitch 62 is centred on 179.5, between rows 179 and 180, and brightestRow returns the upper
    // of two equals.
    EXPECT_EQ (brightestRow (image, 100), 179) << "coarse before";
    EXPECT_NEAR (brightestRow (image, 450), 199.5, 0.5) << "fine inside";
    // The coarse tone has to be left out where the fine one reaches. Its row is 20 px away, so
    // drawing the fine line on top would not hide it.
    EXPECT_EQ (alphaAt (image, 450, 179), 0.0f);
    EXPECT_EQ (brightestRow (image, 700), 179) << "coarse after";
    const auto coarseOnly = renderFineImage (*s, look, r, cancel, nullptr);
    EXPECT_EQ (brightestRow (coarseOnly, 450), 179);
    // A cancel flag that is already set, a top pitch below the bottom one and a snapshot without
    // columns each give a null image, not a blank picture.
    EXPECT_TRUE (renderFineImage (*s, look, r, cancelled, f.get ()).isNull ());
    EXPECT_TRUE (renderFineImage (*s, look, {0.0, 8.0, 40.0, 80.0, 800, 400}, cancel, f.get ()).isNull ())
        << "pitches upside down";
    auto noPeaks = peaksOf ({});
    EXPECT_TRUE (renderFineImage (*noPeaks, look, r, cancel, nullptr).isNull ());
}

namespace
{
// Gives each test an analyzer that has finished scanning a four-second 440 Hz tone, eight beats at
// 120 BPM. Member order matters: file is built from home, and v is destroyed before the analyzer
// it is used with.
struct FineScan : ::testing::Test
{
    test::TempHome home;
    juce::File file = home.path ().getChildFile ("tone.wav");
    SpectralAnalyzer a;
    SpectralFineView v;

    void SetUp () override
    {
        ASSERT_TRUE (test::runTool ({"sox", "-n", "-r", "48000", "-b", "16", file.getFullPathName (), "synth", "4",
                                     "sine", "440", "vol", "0.5"}));
        a.fftDetail = 4; // 512, hop 128
        a.look.threshold = -80.0f;
        a.startDecode (file.getFullPathName (), 120.0, 0.0);
        // Decoding and analysis go on after startDecode returns, so a test may begin only once
        // loading is over and a picture exists.
        ASSERT_TRUE (test::waitFor ([&] { return ! a.isLoading () && a.colourImage () != nullptr; }));
        ASSERT_TRUE (a.isAnalysisComplete ());
    }

    // Asks as the roll does on every paint until the fine picture is made from a fine analysis.
    std::shared_ptr<const SpectralFineSnapshot> settle (const SpectralViewRequest& r)
    {
        std::shared_ptr<const SpectralFineSnapshot> made;
        test::waitFor (
            [&]
            {
                v.requestFineImage (a, r);
                made = v.fineImage ();
                // A picture can fit the request and still be drawn from coarse peaks, or belong to
                // an earlier scan, so request, fine analysis and generation are all compared.
                return made != nullptr && made->request == r && made->fine != nullptr
                       && made->coarseGeneration == a.analysisSnapshot ()->generation;
            });
        return made;
    }
};
} // namespace

TEST_F (FineScan, AZoomedViewIsReanalysedFinerAndAnUnchangedViewCostsNothing)
{
    // Beats 2..3 over 800 px: a coarse column (1024 samples, 0.043 beat) is 34 px wide.
    const SpectralViewRequest r{2.0, 3.0, 72.0, 66.0, 800, 300};
    const auto made = settle (r);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->image.getWidth (), 800);
    EXPECT_EQ (made->image.getHeight (), 300);
    const auto fine = v.fineAnalysis ();
    ASSERT_NE (fine, nullptr);
    const auto coarse = a.analysisSnapshot ();
    // Planned again from the same snapshot and request to learn the expected hop. Divided by
    // 24,000 samples a beat, it is the width of a fine column in beats.
    const auto plan = planFineAnalysis (*coarse, r);
    EXPECT_NEAR (fine->beatsPerColumn, plan.job.hop / 24000.0, 1e-9);
    EXPECT_LT (fine->beatsPerColumn, coarse->beatsPerColumn / 4.0) << "a column is 34 px: a hop of 30 samples";
    EXPECT_LE (fine->startBeat, 1.51) << "half a view either side";
    EXPECT_GE (fine->endBeat, 3.49);
    EXPECT_TRUE (fine->magnitudes.empty ()) << "peaks only";
    // 440 Hz is pitch 69: row (72 - 69) x 50 - 0.5 of the picture.
    EXPECT_NEAR (brightestRow (made->image, 400), 149.5, 3.0);
    // Row 40 is near pitch 71.2, more than two semitones above the tone.
    EXPECT_EQ (alphaAt (made->image, 400, 40), 0.0f);

    // The roll asks again on every paint: nothing more is analysed or drawn.
    const int analyses = v.fineAnalysesDone (), images = v.fineImagesDone ();
    for (int i = 0; i < 20; ++i)
        v.requestFineImage (a, r);
    // Needless work would finish only after the calls return, so the counters get time to move
    // before they are compared.
    juce::Thread::sleep (200);
    EXPECT_EQ (v.fineAnalysesDone (), analyses);
    EXPECT_EQ (v.fineImagesDone (), images);
    EXPECT_EQ (v.fineImage (), made);

    // A small scroll redraws from the same analysis.
    const SpectralViewRequest scrolled{2.2, 3.2, 72.0, 66.0, 800, 300};
    // Beats 2.2 to 3.2 lie inside the 1.5 to 3.5 already analysed. Until the redraw is done,
    // fineImage () may still return the earlier picture, hence the wait for the request to match.
    test::waitFor (
        [&]
        {
            v.requestFineImage (a, scrolled);
            return v.fineImage ()->request == scrolled;
        });
    EXPECT_EQ (v.fineAnalysesDone (), analyses);
    EXPECT_EQ (v.fineAnalysis (), fine);
}

TEST_F (FineScan, ALookChangeRedrawsAndClearingOrARescanDropsTheFineView)
{
    const SpectralViewRequest r{1.0, 1.5, 72.0, 66.0, 600, 300};
    const auto made = settle (r);
    ASSERT_NE (made, nullptr);
    const int analyses = v.fineAnalysesDone ();

    a.setColourMap (2); // a look change: a new picture from the same fine analysis
    ASSERT_TRUE (test::waitFor (
        [&]
        {
            v.requestFineImage (a, r);
            // The test still holds made, so the new picture cannot take over its address and
            // comparing pointers is reliable.
            return v.fineImage () != made && v.fineImage ()->lookSerial > made->lookSerial;
        }));
    EXPECT_EQ (v.fineAnalysesDone (), analyses);
    EXPECT_EQ (v.fineImage ()->fine, made->fine);

    v.clearFineView ();
    // Both are gone as soon as the call returns, while the picture in made lives on through its
    // own shared pointer.
    EXPECT_EQ (v.fineImage (), nullptr);
    EXPECT_EQ (v.fineAnalysis (), nullptr);
    EXPECT_NE (settle (r), nullptr) << "asked again, it comes back";

    a.rescanAtTempo (120.0);
    // The tempo is unchanged, yet the rescan counts as a new analysis: the generation becomes 2,
    // and fine results of the first one are out of date.
    ASSERT_TRUE (test::waitFor ([&] { return ! a.isLoading () && a.analysisSnapshot ()->generation == 2; }));
    const auto kept = v.fineAnalysis ();
    v.requestFineImage (a, r);
    const auto now = v.fineAnalysis ();
    // Background work may finish between the request and this read, so both nothing and an
    // analysis of the new generation are right. Holding kept stops its address from being reused,
    // which would upset the comparison below.
    EXPECT_TRUE (now == nullptr || now->generation == 2) << "the next request drops the fine analysis of the old one";
    EXPECT_NE (now, kept);
    const auto again = settle (r);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->coarseGeneration, 2);
    EXPECT_EQ (v.fineAnalysis ()->generation, 2);
}

TEST_F (FineScan, AViewNotZoomedInEnoughIsDrawnFromTheCoarsePeaks)
{
    // The whole 8 beats over 100 px: a column is 0.5 px.
    const SpectralViewRequest r{0.0, 8.0, 72.0, 66.0, 100, 60};
    ASSERT_TRUE (test::waitFor (
        [&]
        {
            v.requestFineImage (a, r);
            return v.fineImage () != nullptr && v.fineImage ()->request == r;
        }));
    // The picture exists but has no fine analysis behind it. The counter belongs to this test's
    // own view, so 0 covers the whole test.
    EXPECT_EQ (v.fineImage ()->fine, nullptr);
    EXPECT_EQ (v.fineAnalysesDone (), 0);
}

TEST_F (FineScan, AViewThatGoesPublishesNothingOfItsRunningWork)
{
    // Held by pointer so that it can be destroyed right after the request, with no wait in
    // between. The counter is atomic in case the callback comes from another thread, and it
    // outlives the view whose callback refers to it.
    auto view = std::make_unique<SpectralFineView> ();
    std::atomic<int> calls{0};
    view->setImageReadyCallback ([&calls] { ++calls; });
    view->requestFineImage (a, {2.0, 3.0, 72.0, 66.0, 800, 300});
    view.reset ();
    juce::Thread::sleep (300);
    EXPECT_LE (calls.load (), 1) << "at most a picture made before it went";
}
