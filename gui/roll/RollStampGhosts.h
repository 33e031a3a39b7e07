#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class StampPalette;
struct ChordBuildParts;
struct RollView;

/** What a Stamp click would write, drawn under the pointer before anything is written: the chord
    (its arpeggio in green, its bass in amber) with the gesture hints and the chord's name, the
    chord a hovered note would become, the chord built on the target with its "Add chord" button
    (whose place it records in the palette), or the chosen pattern with its name and note count. The painter of the
   Stamp palette's ghost layer; the layer covers the note area in roll coordinates and lets clicks through. Message
   thread. */
void paintStampGhosts (const ChordBuildParts& parts, StampPalette& palette, juce::Graphics& g,
                       juce::Point<float> pointer);

/** The outline of a note's body in roll coordinates, moved down by yOffset: a rounded row-high box,
    or with a pitch curve the band its centre line sweeps at the note's line width; a chopped note
    piece by piece with its gaps. Empty when the note lies wholly outside the note area's width. */
juce::Path noteShapePath (const RollView& view, const NoteData& note, float yOffset);

/** The chord ghost's tooltip text: the root's name, the chord, its inversion and its length. */
juce::String stampChordGhostText (const juce::String& rootName, const juce::String& chordName, int inversion,
                                  double lengthBeats);

} // namespace quirkstave
