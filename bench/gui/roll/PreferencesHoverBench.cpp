/*
 * Times pointer moves over the open preferences modal, with or without repainting the whole roll
 * after each move. PreferencesRoll prepares the roll, opens the modal, paints once and lays out a
 * fixed path of 64 points over the modal's frame, which the loop walks round and round.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** The pointer crossing the open User Preferences modal of a 1920 x 1080 roll with 2,000 notes: the
    move handler only (goal: 2 ms a move), and the move with the roll's repaint of the frame. */
struct PreferencesRoll
{
    // Member order matters: JUCE is initialised before the roll and shut down after it, and
    // sequence outlives the roll that refers to it.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    juce::Image frame{juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType ()};
    std::vector<juce::Point<float>> path;

    PreferencesRoll ()
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1920, 1080);
        std::vector<NoteData> list;
        for (int i = 0; i < 2000; ++i)
        {
            NoteData n;
            n.nn = 40 + (i * 7) % 40;
            n.start = 0.25 * i;
            n.len = 0.5;
            list.push_back (n);
        }
        sequence.setNotes (list);
        roll.syncFromModel ();
        roll.preferences.open ();
        paint ();
        // Read after the modal has been opened and painted once, so the path uses the frame as
        // laid out for this roll size.
        const auto area = roll.preferences.layout.frame;
        // Four rows of 16 points: point 17 sits 1/16 across and 1/4 down. The right and bottom
        // edges are not reached.
        for (int i = 0; i < 64; ++i)
            path.push_back ({area.getX () + area.getWidth () * (float) (i % 16) / 16.0f,
                             area.getY () + area.getHeight () * (float) (i / 16) / 4.0f});
    }
    void paint ()
    {
        juce::Graphics g (frame);
        roll.paintEntireComponent (g, true);
    }
    // Calls the handler directly, with no button, no clicks and no drag.
    void move (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime ();
        roll.mouseMove (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &roll, &roll, now, at, now, 0, false));
    }
};

void preferencesPointerMove (benchmark::State& state)
{
    PreferencesRoll bench;
    size_t i = 0;
    for (auto _ : state)
    {
        bench.move (bench.path[i++ % bench.path.size ()]);
        if (state.range (0) == 1)
            bench.paint ();
    }
    state.counters["notes"] = (double) bench.sequence.getNoteCount ();
}
BENCHMARK (preferencesPointerMove)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
