#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// 2,000 notes, some of them bent, their pitches and places moved by the state's number.
std::vector<NoteData> stateNotes (int state)
{
    std::vector<NoteData> notes (2000);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        auto& n = notes[i];
        n.nn = 36 + (int) ((i * 7 + (size_t) state * 5) % 48);
        n.start = (double) (i / 4) * 0.5 + 0.125 * state;
        n.len = 0.5 + 0.25 * (double) (i % 3);
        if (i % 8 == 0)
            n.PP = {{0.0, 0.0}, {0.5, 1.5}, {1.0, 0.0}};
    }
    return notes;
}

/** A roll whose STATES panel lists eight States of 2,000 notes each (goals: 1 ms a repaint with
    the thumbnails cached, 16 ms with all eight drawn afresh). */
struct EightStates
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType ()};

    EightStates ()
    {
        Theme::get ().setSkinIndex (0);
        for (int s = 0; s < NoteSequence::maxStates; ++s)
        {
            sequence.setNotes (stateNotes (s));
            sequence.logCurrentAsState ({});
        }
        roll = std::make_unique<PianoRollEditor> (sequence);
        roll->setBounds (0, 0, 1600, 1000);
        roll->panels.statesPanelOpen = true;
        juce::Graphics g (image);
        roll->paint (g); // copies the model, lays the panel out, fills the caches
    }
    void paintPanel ()
    {
        juce::Graphics g (image);
        roll->states.paintPanel (g);
    }
};

void statesPanelCached (benchmark::State& state)
{
    EightStates p;
    for (auto _ : state)
        p.paintPanel ();
    state.counters["renders"] = (double) p.roll->states.thumbnailRenders;
}
BENCHMARK (statesPanelCached)->Unit (benchmark::kMillisecond);

// Every repaint at another thumbnail width: all eight thumbnails are drawn again.
void statesPanelColdThumbnails (benchmark::State& state)
{
    EightStates p;
    auto& geometry = p.roll->getGeometry ();
    const int before = p.roll->states.thumbnailRenders;
    bool wide = false;
    for (auto _ : state)
    {
        wide = ! wide;
        geometry.uiScale = wide ? 1.05f : 1.0f;
        p.paintPanel ();
    }
    geometry.uiScale = 1.0f;
    state.counters["renders/paint"] = (double) (p.roll->states.thumbnailRenders - before)
                                      / (double) std::max<benchmark::IterationCount> (1, state.iterations ());
}
BENCHMARK (statesPanelColdThumbnails)->Unit (benchmark::kMillisecond);
} // namespace
