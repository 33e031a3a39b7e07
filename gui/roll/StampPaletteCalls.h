#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class StampPalette;

/** The roll's own calls the Stamp tool's palette makes: the chord built on a selected note (its
    target follows the palette, Enter writes it, Escape drops it), the ghosts of what a press would
    place, and the custom chords' file. Each forwards to the roll. Message thread. */
class StampPaletteCalls
{
public:
    virtual ~StampPaletteCalls () = default;

    virtual void updateChordBuildTarget () = 0;
    /** True when a chord was written (or the target was dropped). */
    virtual bool turnSelectedNoteIntoChord () = 0;
    virtual bool dismissChordBuildTarget () = 0;
    /** The Stamp's ghosts for the pointer, in roll coordinates. */
    virtual void paintStampGhosts (StampPalette& palette, juce::Graphics& g, juce::Point<float> pointer) = 0;
    virtual void saveCustomChords () = 0;
    /** The note a key code plays while the computer keyboard plays MIDI; -1 when it plays none or
        the keyboard is off. */
    virtual int keyboardMidiNoteForKey (int keyCode) const = 0;
    /** The roll's keys for a held pattern, and its semitone steps. */
    virtual bool handleHeldPatternKey (const juce::KeyPress& key) = 0;
    virtual void transposeHeldPattern (int step) = 0;
};

} // namespace quirkstave
