#pragma once

#include "model/CurveSimplify.h"
#include "model/NoteData.h"
#include "model/Polish.h"

#include <utility>
#include <vector>

namespace quirkstave
{

/** How the Simplify Pitch dialog simplifies a curve; a value, copied freely. */
struct PitchSimplifySettings
{
    int mode = 0; // 0 Musical; anything else Geometric
    double strength = 0.5;
    bool curveFit = true;
    double quantizeStep = 0.0; // semitones; 0 off
    bool levelsOnly = false;
    double snapReach = 0.0; // beats; 0 off
    double snapGrid = 0.25;
    double quantizeOffset = 0.0;
};

struct PitchSimplifyStats
{
    int pointsBefore = 0, pointsAfter = 0;
    double maxErrorCents = 0.0, rmsErrorCents = 0.0;
};

/** A simpler curve close to the note's own: fewer points, levels joined by glides, optionally
    quantized and snapped, every LFO and chop anchor kept. The note is only read. Any thread. */
std::vector<PitchPoint> simplifyPitchEngine (const NoteData& note, const PitchSimplifySettings& settings,
                                             PitchSimplifyStats* stats = nullptr);

} // namespace quirkstave
