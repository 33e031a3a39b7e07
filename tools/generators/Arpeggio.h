#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quirkstave
{

/** How an arpeggio is built; fields in the order callers fill them. */
struct ArpSettings
{
    double stepBeats = 0.25;
    int noteType = 0; // 0 straight, 1 dotted, 2 triplet
    double gate = 0.8;
    int pattern = 0; // 0 Up, 1 Down, 2 U/D, 3 D/U, 4 Conv, 5 Rand
    int octaves = 1;
    int exprMode = 0; // 0 Off, 1 Slice, 2 Hold, 3 Glide
    double glide = 0.35;
    int velocityMode = 0; // 0 Source, 1 Fixed, 2 Accent
    double swing = 0.0;
    int seed = 42;
};

/** The notes as an arpeggio across their span: one note a step, or one legato note in Glide. Ids -1.
    Pure; the same input gives the same output. Message thread (allocates). */
std::vector<NoteData> buildArpeggio (const std::vector<NoteData>& notes, const ArpSettings& settings);

/** A copy without id, pitch points, pitch LFOs, expression curves and layers, chop and smart link. */
NoteData bareNoteCopy (const NoteData& source);

/** Nine pressure, slide and pan samples of the source under a step (Hold: the whole source squeezed
    into it), and its pitch when it moves more than 0.005 semitones. */
void sampleArpStepExpression (const NoteData& source, double stepStart, double stepLength, bool hold, NoteData& step);

} // namespace quirkstave
