/*
 * Times the paint of the Design panel and of the Note Design card over their tabs and two
 * interface scales. Both functions write the scale to the shared settings, build a roll, open the
 * panel on the wanted tab and call its paint directly, which leaves child components out. range
 * (0) is the percentage and range (1) the tab. The settings outlive a run, so the scale is set to
 * -1 after each loop.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// The Design panel's own paint, each tab, at 100 and 200 % (goal: 4 ms and 8 ms; the picker bars
// fill a column a pixel).
void paintDesignPanel (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    settings.pluginContext = true;
    settings.uiScalePlugin = (int) state.range (0);
    const float scale = (float) state.range (0) / 100.0f;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1400, 1000);
    roll.designPanel.show ();
    roll.designPanel.selectTab ((int) state.range (1));
    // At 200 % the image is 2800 x 2000. The software image type keeps the pixels in main memory,
    // so the drawing goes through JUCE's software renderer.
    juce::Image image (juce::Image::ARGB, (int) (1400 * scale), (int) (1000 * scale), true, juce::SoftwareImageType ());
    for (int i = 0; i < 2; ++i)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.designPanel.paint (g); // the first paint measures the tab
    }
    for (auto _ : state)
    {
        // A new Graphics each round starts without a transform; on a kept one the scale would
        // multiply up.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.designPanel.paint (g);
    }
    settings.uiScalePlugin = -1;
}

// The Note Design card's own paint, on a note, each tab, at 100 and 200 % (the same goals).
void paintNoteDesignCard (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    settings.pluginContext = true;
    settings.uiScalePlugin = (int) state.range (0);
    const float scale = (float) state.range (0) / 100.0f;
    NoteSequence sequence;
    NoteData note;
    note.nn = 62;
    const int id = sequence.addNote (note);
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1400, 1000);
    // The roll takes over the model's notes before the card is opened by the note's id.
    roll.syncFromModel ();
    roll.noteDesignPanel.openForNote (id);
    roll.noteDesignPanel.design.designTab = (int) state.range (1);
    roll.noteDesignPanel.design.designUseDefault = false;
    juce::Image image (juce::Image::ARGB, (int) (1400 * scale), (int) (1000 * scale), true, juce::SoftwareImageType ());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.noteDesignPanel.paint (g);
    }
    settings.uiScalePlugin = -1;
}
} // namespace

BENCHMARK (paintNoteDesignCard)
    ->ArgNames ({"percent", "tab"})
    ->ArgsProduct ({{100, 200}, {0, 1}})
    ->Unit (benchmark::kMillisecond);

// Every pairing is run: two scales by four tabs, eight runs.
BENCHMARK (paintDesignPanel)
    ->ArgNames ({"percent", "tab"})
    ->ArgsProduct ({{100, 200}, {0, 1, 2, 3}})
    ->Unit (benchmark::kMillisecond);
