#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class PianoRollEditor;
class StampPalette;

/** What a Stamp click would write, drawn under the pointer before anything is written: the chord
    (its arpeggio in green, its bass in amber) with the gesture hints and the chord's name, the
    chord a hovered note would become, the chord built on the target with its "Add chord" button
    (whose place it records in the palette), or the chosen pattern with its name and note count. The painter of the
   Stamp palette's ghost layer; the layer covers the note area in roll coordinates and lets clicks through. Message
   thread. */
void paintStampGhosts (PianoRollEditor& roll, StampPalette& palette, juce::Graphics& g, juce::Point<float> pointer);

/** The chord ghost's tooltip text: the root's name, the chord, its inversion and its length. */
juce::String stampChordGhostText (const juce::String& rootName, const juce::String& chordName, int inversion,
                                  double lengthBeats);

} // namespace quirkstave
