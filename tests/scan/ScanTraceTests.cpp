/*
 * Checks how a spectral grid is turned into notes, by tracing synthetic grids whose pitches are
 * known frame by frame. Most tests build a list of pitches, paint it into a grid and trace either
 * the whole layer or a path drawn over it. The rest cover the conversion of a traced note to note
 * data and the worker that traces in the background. Grids are painted directly, without audio or
 * a transform, so the expected beats follow from frame counts at 0.02 beats a frame.
 */
#include "scan/ScanTrace.h"
#include "scan/SpectralAnalysis.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
// A grid of 10 ms frames (120 BPM: 0.02 beats each) holding one harmonic tone per frame: the pitch
// of each frame (0: silence), harmonics falling as 1/h, each a narrow bump across bins.
struct Grid
{
    // Row-major, 348 bins to a frame: bin b of frame f is at f * 348 + b. The tracer is handed a
    // bare pointer to this, so the layout has to match what it reads.
    std::vector<float> values;
    std::vector<float> levels;
    int frames = 0;

    explicit Grid (const std::vector<double>& pitches, float gain = 1.0f)
        : values (pitches.size () * 348, 0.0f), levels (pitches.size (), 0.0f), frames ((int) pitches.size ())
    {
        for (int f = 0; f < frames; ++f)
        {
            const double p = pitches[(size_t) f];
            if (p <= 0.0)
                continue;
            // Silent frames skip this and keep level 0 along with their zeroed bins.
            levels[(size_t) f] = gain;
            for (int h = 1; h <= 8; ++h)
            {
                // Bin 0 is pitch 21 and a semitone is four bins, so pitch 60 centres on bin 156.
                // An octave is 48 bins, which puts the second harmonic at 204.
                const double centre = (p - 21.0) * 4.0 + std::log2 ((double) h) * 48.0;
                for (int b = 0; b < 348; ++b)
                {
                    // The bump is narrow: one bin off its centre it has fallen to about 0.36 of
                    // its height, so neighbouring semitones, four bins apart, stay distinct.
                    const double d = (b - centre) / 0.7;
                    auto& v = values[(size_t) f * 348 + (size_t) b];
                    // Taking the maximum instead of the sum keeps overlapping harmonics from
                    // raising a cell above gain.
                    v = std::max (v, (float) (gain / h * std::exp (-0.5 * d * d)));
                }
            }
        }
    }
    ScanTraceInput input () const
    {
        ScanTraceInput in;
        // The input borrows the vectors' storage, so the Grid has to outlive the trace that uses
        // it.
        in.grid = values.data ();
        in.frames = frames;
        in.startBeat = 0.0;
        in.endBeat = 0.02 * frames;
        in.tempo = 120.0;
        in.frameLevels = levels.data ();
        return in;
    }
};

// Joins runs of (pitch, frame count) into one pitch per frame: {{60, 20}, {62, 20}} gives 40
// frames with the step at frame 20. A pitch of 0 makes a silent run.
std::vector<double> tones (std::initializer_list<std::pair<double, int>> runs)
{
    std::vector<double> p;
    for (const auto& [pitch, frames] : runs)
        p.insert (p.end (), (size_t) frames, pitch);
    return p;
}
} // namespace

TEST (ScanTrace, StepsSplitOrBendANote)
{
    struct Case
    {
        const char* what;
        double second;
        std::vector<int> pitches;
    };
    for (const auto& c : {Case{"two semitones: two notes", 62.0, {60, 62}},
                          Case{"a half step: one bent note", 60.5, {60}}, Case{"one steady tone", 60.0, {60}}})
    {
        // The step always falls at frame 20 of 40, so only its size differs between the cases.
        const Grid grid (tones ({{60.0, 20}, {c.second, 20}}));
        const auto notes = traceScanToNotes (grid.input (), {});
        ASSERT_EQ (notes.size (), c.pitches.size ()) << c.what;
        for (size_t i = 0; i < notes.size (); ++i)
            EXPECT_EQ (notes[i].pitch, c.pitches[i]) << c.what;
        if (c.second == 60.5)
        {
            // The spread of the offsets is measured rather than their values, so the check holds
            // whichever part of the bend lies at offset zero.
            double lo = 1e9, hi = -1e9;
            for (const auto& p : notes[0].points)
                lo = std::min (lo, p.offset), hi = std::max (hi, p.offset);
            EXPECT_NEAR (hi - lo, 0.5, 0.1) << "the curve carries the step";
        }
    }
}

TEST (ScanTrace, ANoteSitsWhereItsFramesAre)
{
    const Grid grid (tones ({{0.0, 10}, {67.0, 30}, {0.0, 10}}));
    const auto notes = traceScanToNotes (grid.input (), {});
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].pitch, 67);
    // Notes run between frame centres. Frames 10 to 39 sound, so the start is 10.5 * 0.02 = 0.21
    // beats and the length is the 29 steps between the first and last centre, 0.58 beats.
    EXPECT_NEAR (notes[0].start, 10.5 * 0.02, 1e-9);
    EXPECT_NEAR (notes[0].length, 29 * 0.02, 1e-9);
    EXPECT_EQ (notes[0].velocity, 60) << "one note: the weakest velocity";
    ASSERT_GE (notes[0].points.size (), 2u);
    // Curve times are fractions of the note's length, not beats, so they span exactly 0 to 1.
    EXPECT_DOUBLE_EQ (notes[0].points.front ().t, 0.0);
    EXPECT_DOUBLE_EQ (notes[0].points.back ().t, 1.0);
}

// A tone on 60 with a bump an octave above it: the track moves up only when the octave scores more
// than 1.6 times its own.
TEST (ScanTrace, ATrackMovesAnOctaveOnlyWhereTheOctaveIsClearlyStronger)
{
    struct Case
    {
        double above;
        int pitch;
    };
    // The ratios lie on either side of 1.6: the octave bump is 0.4 * 1.5 = 0.6 in the first case
    // and 0.4 * 1.7 = 0.68 in the second, against a threshold of 0.64.
    for (const auto& c : {Case{1.5, 60}, Case{1.7, 72}})
    {
        const int frames = 30;
        std::vector<float> values ((size_t) frames * 348, 0.0f), levels ((size_t) frames, 1.0f);
        for (int f = 0; f < frames; ++f)
            for (const auto& [pitch, gain] : {std::pair{60.0, 0.4}, std::pair{72.0, 0.4 * c.above}})
                for (int b = 0; b < 348; ++b)
                {
                    const double d = (b - (pitch - 21.0) * 4.0) / 0.7;
                    auto& v = values[(size_t) f * 348 + (size_t) b];
                    // Just one bump per pitch and no harmonics, so the score of 60 isn't fed by a
                    // series of its own beyond the bump at 72.
                    v = std::max (v, (float) (gain * std::exp (-0.5 * d * d)));
                }
        ScanTraceInput in;
        in.grid = values.data ();
        in.frames = frames;
        in.endBeat = 0.02 * frames;
        in.tempo = 120.0;
        in.frameLevels = levels.data ();
        const auto notes = traceScanToNotes (in, {});
        ASSERT_EQ (notes.size (), 1u) << c.above;
        EXPECT_EQ (notes[0].pitch, c.pitch) << c.above;
    }
}

TEST (ScanTrace, NothingToTraceOrCancelledGivesNoNotes)
{
    const Grid silent (tones ({{0.0, 40}}));
    EXPECT_TRUE (traceScanToNotes (silent.input (), {}).empty ());
    // A default input has no frames, which must end in an empty list just as silence does.
    EXPECT_TRUE (traceScanToNotes (ScanTraceInput{}, {}).empty ());
    const Grid grid (tones ({{60.0, 40}}));
    std::atomic<bool> cancel{true};
    EXPECT_TRUE (traceScanToNotes (grid.input (), {}, &cancel).empty ()) << "never a partial list";
    std::vector<float> reported;
    // Progress has to finish at exactly 1, or a display that follows it would stay short of done.
    traceScanToNotes (grid.input (), {}, nullptr, [&] (float p) { reported.push_back (p); });
    ASSERT_FALSE (reported.empty ());
    EXPECT_FLOAT_EQ (reported.back (), 1.0f);
}

TEST (ScanTrace, APathFollowsThePeakNearIt)
{
    const Grid grid (tones ({{60.0, 20}, {64.0, 20}}));
    // Path points are (frame, pitch) and the last argument is the reach in semitones. A path at
    // 60.4 is 0.4 from the tone and snaps to 60; the one at 55 below is 5 away, outside the reach
    // of 1.5.
    const auto along = tracePathToNotes (grid.input (), {}, {{0.0, 60.4}, {19.0, 60.4}}, 1.5);
    ASSERT_EQ (along.size (), 1u);
    EXPECT_EQ (along[0].pitch, 60);
    EXPECT_GT (along[0].velocity, 60);
    const auto far = tracePathToNotes (grid.input (), {}, {{0.0, 55.0}, {19.0, 55.0}}, 1.5);
    ASSERT_EQ (far.size (), 1u);
    EXPECT_EQ (far[0].pitch, 55) << "no peak near: the path itself, at no strength";
    EXPECT_EQ (far[0].velocity, 60);
    EXPECT_TRUE (tracePathToNotes (grid.input (), {}, {{3.0, 60.0}}, 1.5).empty ()) << "one point is no path";
}

TEST (ScanTrace, APathOffTheLayerTracesOnlyTheFramesItCrosses)
{
    // 20 frames of C4 cover beats 0 to 0.4. The roll hands over frames off the layer as they are.
    const Grid grid (tones ({{60.0, 20}}));
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    struct Case
    {
        const char* what;
        std::vector<ScanTracePoint> path;
        bool note;
        // Read only when note is true; the cases without a note fill them with zeros.
        double from, to; // the note's beats
    };
    for (const auto& c : {Case{"wholly after the layer", {{25.0, 60.0}, {40.0, 60.0}}, false, 0, 0},
                          Case{"wholly before it", {{-40.0, 60.0}, {-5.0, 60.0}}, false, 0, 0},
                          Case{"off both ends", {{-10.0, 60.0}, {30.0, 60.0}}, true, 0.0, 0.4},
                          Case{"from far off to far off", {{-1.0e300, 60.0}, {1.0e300, 60.0}}, true, 0.0, 0.4},
                          Case{"a point that is no number", {{nan, 60.0}, {0.0, 60.0}, {19.0, 60.0}}, true, 0.0, 0.4},
                          Case{"into the layer's last frames", {{15.0, 60.0}, {80.0, 60.0}}, true, 0.3, 0.4}})
    {
        const auto notes = tracePathToNotes (grid.input (), {}, c.path, 1.5);
        if (! c.note)
        {
            EXPECT_TRUE (notes.empty ()) << c.what;
            continue;
        }
        ASSERT_EQ (notes.size (), 1u) << c.what;
        EXPECT_EQ (notes[0].pitch, 60) << c.what;
        // The tolerance is a little over one frame (0.02 beats), which leaves room for ends that
        // sit on frame centres instead of frame edges.
        EXPECT_NEAR (notes[0].start, c.from, 0.021) << c.what;
        EXPECT_NEAR (notes[0].start + notes[0].length, c.to, 0.021) << c.what;
    }
}

TEST (ScanTrace, WeakNotesComeInTranslucentAmber)
{
    TracedNote t;
    t.pitch = 64, t.start = 1.0, t.length = 0.5, t.velocity = 70, t.level = 0.05;
    // The second point sets the handle flag and gives four handle values, of which -0.02 must come
    // out as hiy. The first leaves the flag unset, so its handles stay at zero.
    t.points = {{0.0, 0.0}, {1.0, 0.25, true, -0.1, -0.02, 0.1, 0.02}};
    const auto n = tracedNoteToNoteData (t, true);
    EXPECT_EQ (n.nn, 64);
    EXPECT_TRUE (n.ghosted);
    EXPECT_TRUE (n.hasCustomColours);
    EXPECT_EQ (n.colA, 0x80F59E0Bu);
    EXPECT_EQ (n.colB, 0x80D97706u);
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PP[1].hiy, -0.02);
    EXPECT_DOUBLE_EQ (n.PP[0].hox, 0.0) << "no handles without the flag";
    t.level = 0.2;
    EXPECT_FALSE (tracedNoteToNoteData (t, false).hasCustomColours);
}

TEST (ScanTrace, TheWorkerHandsItsNotesToTheMessageThread)
{
    // Makes the test's thread the message thread. It is declared before the worker so that it is
    // destroyed after it.
    juce::ScopedJuceInitialiser_GUI gui;
    const Grid grid (tones ({{62.0, 40}}));
    ScanTraceWorker worker;
    std::vector<NoteData> got;
    bool called = false;
    worker.start (grid.values, grid.levels, grid.frames, 0.0, 0.8, 120.0, {}, false,
                  [&] (std::vector<NoteData> notes)
                  {
                      got = std::move (notes);
                      called = true;
                  });
    // The result arrives through this thread's message queue, so the wait has to pump messages; a
    // wait that merely sleeps would never see called turn true.
    test::pumpUntil ([&] { return called; });
    ASSERT_TRUE (called);
    ASSERT_EQ (got.size (), 1u);
    EXPECT_EQ (got[0].nn, 62);
    EXPECT_FALSE (worker.isRunning ());
}
