/*
 * Gives the block tests their shared input, playback and recording helpers. Patterns of bent notes
 * go into a sequence, a rig runs blocks, and the resulting MIDI or audio is reduced to plain
 * values that a test can compare. The play head and the render log stand on the host's side: one
 * tells the processor where it is, the other notes which beat ranges it rendered.
 */
#pragma once

#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <utility>
#include <vector>

// Helpers of the block tests, shared by their files.
namespace quirkstave::test
{
inline bool isSilent (const juce::AudioBuffer<float>& a)
{
    for (int c = 0; c < a.getNumChannels (); ++c)
        if (a.getMagnitude (c, 0, a.getNumSamples ()) != 0.0f)
            return false;
    return true;
}

// Note-offs are collected along with note-ons, in buffer order.
inline std::vector<juce::MidiMessage> notesOn (const juce::MidiBuffer& b, int channel)
{
    std::vector<juce::MidiMessage> out;
    for (const auto m : b)
    {
        const auto msg = m.getMessage ();
        if ((msg.isNoteOn () || msg.isNoteOff ()) && msg.getChannel () == channel)
            out.push_back (msg);
    }
    return out;
}

// Keys step by 7 inside 48 to 83, so 36 notes pass before one repeats: note 5 is key 83, note 6
// wraps to 54.
inline std::vector<quirkstave::NoteData> patternOf (int count, double spacing, double length)
{
    std::vector<quirkstave::NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        // a bend up over each note
        notes.push_back (
            noteOf (48 + (i * 7) % 36, i * spacing, length).withVelocity (90).withPitch ({{0.0, 0.0}, {1.0, 2.0}}));
    }
    return notes;
}

struct Played
{
    std::vector<std::pair<int, int>> ons; // (channel, note)
    int bends = 0;
};

inline Played playFor (ProcessorRig& rig, int blocks)
{
    Played p;
    for (int b = 0; b < blocks; ++b)
        for (const auto m : rig.run ())
        {
            const auto msg = m.getMessage ();
            if (msg.isNoteOn ())
                p.ons.emplace_back (msg.getChannel (), msg.getNoteNumber ());
            p.bends += msg.isPitchWheel ();
        }
    return p;
}

struct HostHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition () const override
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }
    // Nothing here advances the position; a test must move it between blocks.
    double ppq = 0.0;
    bool playing = true;
};

struct RenderLog
{
    struct Render
    {
        double start, end;
        int samples;
    };
    std::vector<Render> renders;

    void attach (ObservedProcessor& p)
    {
        // The callback keeps a pointer to this log, so the log must stay in place while blocks
        // run.
        p.onRender = [this] (juce::MidiBuffer&, double s, double e, int n, bool playing)
        {
            if (playing)
                renders.push_back ({s, e, n});
        };
    }
};
} // namespace quirkstave::test
