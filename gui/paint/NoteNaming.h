#pragma once

#include "gui/paint/PitchRows.h"
#include "model/KeySpelling.h"
#include "tools/generators/speller/NoteSpeller.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace quirkstave
{

/** One step of an equal division: "^" per up (or "v" per down), the letter of C..B (0..6) and its
    accidental (-2..2: "bb", "b", "", "#", "x"), e.g. ^F# or vvEb. Any thread. */
juce::String edoStepName (int letter, int accidental, int ups);

/** A user's name and colour for one pitch row. */
struct RowInfo
{
    juce::String name;
    bool autoColour = false;
    juce::uint32 colour = 0xff22c55e;
};

/** How the roll names pitches: note names in the current key, scale degrees, EDO step names,
    frequencies and cents. Holds the key spelling it last built, rebuilding it when the key
    changes. Message thread. */
/** A pitch as a frequency over an A4 of a4Hz: one decimal below 100 Hz, whole hertz from there up,
    then " Hz". Any thread. */
juce::String frequencyLabel (double pitch, double a4Hz);

class RollNaming
{
public:
    RollPitchGrid grid;
    bool nameRowsByDegree = false;
    bool pitchInHz = false;
    double tuneSnapHz = 440.0;
    std::map<int, RowInfo> rowInfo;

    /** The spelling of the current key; rebuilt when its inputs changed. */
    const KeySpelling& noteNaming ();
    /** Told of every rebuilt spelling with the packed key it was built from. Message thread: set
        there, and called there from noteNaming(). */
    std::function<void (const KeySpelling&, int key)> onSpellingRebuilt;
    /** The packed inputs of the current spelling, -1 before the first build. */
    int spellingKey () const noexcept { return keySpellingKey; }

    juce::String noteName (int n);
    juce::String rowLabel (int n);
    juce::String scaleDegreeLabel (int n) const;
    juce::String edoNoteName (double pitch) const;
    juce::String pitchLabel (double pitch);

    static bool isBlackKey (int n) noexcept;

private:
    KeySpelling keySpelling;
    int keySpellingKey = -1;
};

} // namespace quirkstave
