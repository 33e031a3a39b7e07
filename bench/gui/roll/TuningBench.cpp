#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollSimplify.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/tools/simplify/PitchSimplifyDialog.h"
#include "tests/support/TempHome.h"
#include "tools/tuning/TuningFiles.h"
#include "tools/tuning/TuningPreset.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** RETUNE on 10,000 flat notes (pitches 48..72, one every quarter beat) with a 12-key tuning at
    A = 432, so every note takes two points (goal: 100 ms for the batch). */
void BM_RetuneTenThousandNotes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 700);
    std::vector<NoteData> list;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.nn = 48 + (i * 7) % 25;
        n.start = 2.0 + 0.25 * i;
        n.len = 0.25;
        list.push_back (n);
    }
    const auto presets = builtInTuningPresets ();
    int fixed = 0;
    for (int i = 0; i < (int) presets.size (); ++i)
        if (! presets[(size_t) i].rootDependent && presets[(size_t) i].category != "EDO")
        {
            fixed = i;
            break;
        }
    auto snap = roll.getTuneSnap ();
    snap.index = fixed;
    snap.hz = 432.0;
    snap.on = true;
    roll.setTuneSnap (snap);
    roll.syncTuning ();
    for (auto _ : state)
    {
        state.PauseTiming ();
        sequence.setNotes (list);
        roll.syncFromModel ();
        state.ResumeTiming ();
        roll.tuningSnap.retuneToGrid ();
    }
    state.counters["notes"] = (double) sequence.getNoteCount ();
}

/** count saved tunings in the user's tuning folder, as the modal lists them. */
void writeSavedTunings (int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto preset = makeEdoPreset (5 + i % 60);
        preset.name = "Saved " + juce::String (i).paddedLeft ('0', 4);
        preset.category = "Custom";
        preset.builtIn = false;
        writeTuningFile (preset);
    }
}

/** The TUNING SNAP modal painted, then hovered, with none and with 1,000 saved tunings in the list
    (goal: 2 ms for a paint or a hover with 1,000; the list is read when the modal opens, never by a
    paint). */
void BM_TuningSnapModalWithThousandTunings (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    writeSavedTunings ((int) state.range (0));
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 900);
    roll.tuningSnap.open ();
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true);
    {
        // The first frame with the modal open reads the list; the frames after it only paint.
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }
    int step = 0;
    for (auto _ : state)
    {
        {
            juce::Graphics g (image);
            roll.tuningSnap.paintModal (g);
        }
        roll.tuningSnap.mouseMove ({600.0f, 300.0f + (float) (step++ % 40) * 8.0f});
    }
    state.counters["tunings"] = (double) roll.tuningSnap.modal ().presets.size ();
}

/** What a hover costs the modal with 1,000 saved tunings: the pointer moves over the list and the
    modal paints again inside the region the move repaints (the panel and 4 px around it). */
void BM_TuningSnapModalHoverRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    writeSavedTunings (1000);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 900);
    roll.tuningSnap.open ();
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true);
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }
    const auto region = roll.tuningSnap.modal ().panel.expanded (4.0f).getSmallestIntegerContainer ();
    int step = 0;
    for (auto _ : state)
    {
        roll.tuningSnap.mouseMove ({600.0f, 300.0f + (float) (step++ % 40) * 8.0f});
        juce::Graphics g (image);
        g.reduceClipRegion (region);
        roll.tuningSnap.paintModal (g);
    }
    state.counters["pixels"] = (double) region.getWidth () * region.getHeight ();
}

/** One preview of the Simplify Pitch panel over 100 selected notes of 24 points each (goal:
    16 ms per change of the panel). */
void BM_SimplifyPreviewHundredNotes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 700);
    for (int i = 0; i < 100; ++i)
    {
        const int id = sequence.addNoteAt (48 + i % 24, 2.0 * i, 2.0);
        PitchCurve curve;
        for (int k = 0; k < 24; ++k)
            curve.push_back ({k / 23.0, std::sin (k * 0.7 + i) * 1.5 + (k % 5) * 0.05});
        sequence.setPitchPoints (id, curve);
        roll.rollView.selectedNoteIds.insert (id);
    }
    roll.syncFromModel ();
    roll.simplify.simplifyPitchPoints ();
    PitchSimplifyDialog* panel = nullptr;
    for (auto* child : roll.getChildren ())
        if (auto* p = dynamic_cast<PitchSimplifyDialog*> (child))
            panel = p;
    if (panel == nullptr)
    {
        state.SkipWithError ("no Simplify Pitch panel");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        panel->settings.strength = 0.2 + 0.6 * (double) (step++ % 10) / 10.0;
        panel->onChange ();
    }
    state.counters["points_after"] = (double) panel->pointsAfter;
}
} // namespace

BENCHMARK (BM_RetuneTenThousandNotes)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_TuningSnapModalWithThousandTunings)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1000);
BENCHMARK (BM_TuningSnapModalHoverRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SimplifyPreviewHundredNotes)->Unit (benchmark::kMillisecond);
