#include "appearance/Theme.h"
#include "bench/model/BentNotes.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/resource.h>

#if __has_include("model/WorkerPool.h")
#    include "model/WorkerPool.h"
#else
#    include "gui/paint/PaintWorkers.h"
#endif

using namespace quirkstave;

namespace
{
// The processor time of every thread of the process so far, in milliseconds.
double processCpuMs ()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

// The threads a frame's painting may share out over, the caller's included.
int paintThreads ()
{
#if __has_include("model/WorkerPool.h")
    return WorkerPool::process ().helperCount () + 1;
#else
    return PaintWorkers::threadsForMachine () + 1;
#endif
}

// Every 120th note starts where an earlier one does: each round moves up a semitone, so no two
// notes sound alike at one place (a note under its twin would be hidden, not visible).
int densePitch (size_t i)
{
    return 56 + (int) ((i + i / 120) % 24);
}

// 2,000 notes 17 deep on 120 places: every 120th note lies on an earlier one of the same pitch,
// start and length, and most sound alike, so they are drawn hatched under outlined covers.
int stackedPitch (size_t i)
{
    return 56 + (int) (i % 24);
}

// 2,000 notes in view, each with a 50-point pitch curve and one rendered vibrato.
std::vector<NoteData> bentNotes (int (*pitchOf) (size_t))
{
    std::vector<NoteData> notes;
    for (size_t i = 0; i < 2000; ++i)
    {
        notes.push_back (test::noteOf (pitchOf (i), (double) (i % 120) * 0.25, 1.0 + (double) (i % 3) * 0.5));
        bench::addBend (notes.back (), i);
    }
    return notes;
}

std::vector<NoteData> denseBentNotes ()
{
    return bentNotes (densePitch);
}

// Ten times the notes over the same view: 20,000 bent notes on 1,200 places a fortieth of a beat
// apart, the pitches turning as densePitch's do, so no two lie alike.
std::vector<NoteData> denserBentNotes ()
{
    std::vector<NoteData> notes;
    for (size_t i = 0; i < 20000; ++i)
    {
        notes.push_back (
            test::noteOf (56 + (int) ((i + i / 1200) % 24), (double) (i % 1200) * 0.025, 1.0 + (double) (i % 3) * 0.5));
        bench::addBend (notes.back (), i);
    }
    return notes;
}
std::vector<NoteData> stackedBentNotes ()
{
    return bentNotes (stackedPitch);
}

// 2,000 plain notes (no curves), each labelled.
std::vector<NoteData> denseFlatNotes ()
{
    std::vector<NoteData> notes (2000);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        notes[i].nn = densePitch (i);
        notes[i].start = (double) (i % 120) * 0.25;
        notes[i].len = 1.0 + (double) (i % 3) * 0.5;
    }
    return notes;
}

void paintDenseRoll (benchmark::State& state, std::vector<NoteData> (*makeNotes) ())
{
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    const float scale = (float) state.range (0);
    NoteSequence sequence;
    sequence.setNotes (makeNotes ());
    PianoRollEditor roll (sequence);
    std::atomic<bool> timing{true};
    roll.tick.timingFlagOverride = &timing;
    // 0: the zoom changes every frame, so every note is drawn afresh; 1: a still view; 2: the view
    // scrolls every frame; 3: the caches off, every note drawn through paths into the frame.
    const int mode = (int) state.range (1);
    roll.painter.notesLayerCacheEnabled = mode != 3;
    roll.painter.noteSpritesEnabled = mode != 3;
    roll.setBounds (0, 0, 1920, 1080);
    roll.setView (0.0f, 48.0f, 2.0f, 5.12f);

    juce::Image image (juce::Image::ARGB, (int) (1920 * scale), (int) (1080 * scale), true, juce::SoftwareImageType ());
    {
        // The first frame copies the model and fills the caches.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.paint (g);
    }
    const auto zoom = roll.getView ();
    bool zoomedIn = false;
    float scroll = 0.0f;
    if (mode == 2)
    {
        // The first scroll fills what the scrolled frames reuse: a slow frame at 20,000 notes
        // that would stand for the steady frames when a round takes a few of them.
        roll.setView (scroll += 0.013f, 48.0f, zoom.zoomX, 5.12f);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.paint (g);
    }
    roll.profile.stepTimes.clear ();
    roll.profile.groupMs.fill (0.0f);

    const double cpuBefore = processCpuMs ();
    for (auto _ : state)
    {
        if (mode == 2)
            roll.setView (scroll += 0.013f, 48.0f, zoom.zoomX, 5.12f);
        if (mode == 0)
            roll.setView (0.0f, 48.0f, (zoomedIn = ! zoomedIn) ? zoom.zoomX * 1.01f : zoom.zoomX, 5.12f);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (960, 540));
    }

    // Every thread's processor time per frame, the helpers' included.
    state.counters["cpu_ms"] =
        (processCpuMs () - cpuBefore) / (double) std::max<benchmark::IterationCount> (1, state.iterations ());
    state.counters["threads"] = paintThreads ();
    auto steps = roll.profile.stepTimes;
    std::sort (steps.begin (), steps.end (), [] (const auto& a, const auto& b) { return a.maxMs > b.maxMs; });
    for (size_t i = 0; i < juce::jmin ((size_t) 3, steps.size ()); ++i)
        state.counters[juce::String ("slowest" + juce::String ((int) i + 1) + "_ms").toStdString ()] = steps[i].maxMs;
    state.counters["notes_group_ms"] = roll.profile.groupMs[PaintProfile::notes];
    state.counters["hidden"] = (double) roll.painter.hiddenDuplicateIds.size ();
    state.counters["covering"] = (double) roll.painter.duplicateKeeperIds.size ();
    juce::StringArray names;
    for (size_t i = 0; i < juce::jmin ((size_t) 3, steps.size ()); ++i)
        names.add (steps[i].label);
    // A frame at a zoom no frame above used, drawn afresh: its checksum shows a change that
    // should leave the pixels alone did.
    roll.setView (0.0f, 48.0f, zoom.zoomX * 1.02f, 5.12f);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.paint (g);
    }
    std::uint64_t sum = 1469598103934665603ull;
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* row = reinterpret_cast<const std::uint32_t*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width; ++x)
                sum = (sum ^ row[x]) * 1099511628211ull;
        }
    }
    names.add ("sum " + juce::String (std::to_string (sum)));
    state.SetLabel (names.joinIntoString (" | ").toStdString ());
}

void paintDenseBentRoll (benchmark::State& state)
{
    paintDenseRoll (state, denseBentNotes);
}
void paintDenserBentRoll (benchmark::State& state)
{
    paintDenseRoll (state, denserBentNotes);
}
void paintDenseFlatRoll (benchmark::State& state)
{
    paintDenseRoll (state, denseFlatNotes);
}
void paintStackedBentRoll (benchmark::State& state)
{
    paintDenseRoll (state, stackedBentNotes);
}
} // namespace

BENCHMARK (paintDenseBentRoll)
    ->ArgNames ({"scale", "mode"})
    ->ArgsProduct ({{1, 2}, {1, 2, 0, 3}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
BENCHMARK (paintDenserBentRoll)
    ->ArgNames ({"scale", "mode"})
    ->ArgsProduct ({{1}, {0, 2}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
BENCHMARK (paintDenseFlatRoll)
    ->ArgNames ({"scale", "mode"})
    ->ArgsProduct ({{1, 2}, {1, 2, 0}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
BENCHMARK (paintStackedBentRoll)
    ->ArgNames ({"scale", "mode"})
    ->ArgsProduct ({{1, 2}, {1, 2, 0}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
