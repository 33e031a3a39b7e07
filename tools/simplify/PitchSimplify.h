#pragma once

#include "model/NoteData.h"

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

/** What the polish pass is given besides the grid: the level snap (capture as a fraction of the step,
    the step, its offset), shape tolerances, and the time-snap reach last. */
struct PolishSettings
{
    double values[13] = {};
};

/** One keep flag per pair: the ends, and the farthest point from the line through each span's ends
    while it lies farther than the tolerance (the plain distance from the first point for a span
    shorter than 1e-12). Works through a stack of spans. Any thread. */
std::vector<bool> douglasPeuckerKeepMask (const std::vector<std::pair<double, double>>& pairs, double tolerance);

/** Held levels joined by glides from dense curve samples. */
std::vector<PitchPoint> fitMusicalCurve (const std::vector<PitchPoint>& samples, double levelBand, double shortestLevel,
                                         double levelTolerance, double tolerance, double grid, double durationThreshold,
                                         double gridPull, double noteStart, double noteLength, double last);

/** Rebuilds the note's pitch points as held levels joined by easy glides; false without change for
    fewer than 3 points. */
bool polishPitchCurve (NoteData& note, double grid, const PolishSettings& settings);

/** A simpler curve close to the note's own: fewer points, levels joined by glides, optionally
    quantized and snapped, every LFO and chop anchor kept. The note is only read. Any thread. */
std::vector<PitchPoint> simplifyPitchEngine (const NoteData& note, const PitchSimplifySettings& settings,
                                             PitchSimplifyStats* stats = nullptr);

} // namespace quirkstave
