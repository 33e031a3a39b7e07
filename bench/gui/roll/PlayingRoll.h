#pragma once

#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <memory>
#include <vector>

namespace quirkstave::bench
{

/** A long sketch: count notes of 0.75 beats, perPlace of them starting together every beatsApart,
    over `pitches` rows from E2; every tenth bent up and back. */
inline std::vector<NoteData> stackedSketch (size_t count, size_t perPlace, double beatsApart, int pitches)
{
    std::vector<NoteData> notes (count);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        auto& n = notes[i];
        n.nn = 40 + (int) (i % (size_t) pitches);
        n.start = (double) (i / perPlace) * beatsApart;
        n.len = 0.75;
        if (i % 10 == 0)
            n.PP = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
    }
    return notes;
}

/** A 1920 x 1080 roll over the notes, its first frame painted (the model copied, the caches
    filled). Message thread. */
struct PlayingRoll
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;
    juce::Image image{juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType ()};

    explicit PlayingRoll (std::vector<NoteData> notes)
    {
        Theme::get ().setSkinIndex (0);
        sequence.setNotes (std::move (notes));
        roll = std::make_unique<PianoRollEditor> (sequence);
        roll->setBounds (0, 0, 1920, 1080);
        roll->setView (0.0f, 60.0f, 2.0f, 5.12f);
        juce::Graphics g (image);
        roll->paint (g);
    }
};

} // namespace quirkstave::bench
