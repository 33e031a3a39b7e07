#pragma once

#include <utility>
#include <vector>

namespace quirkstave
{

/** A rhythm of the Rhythm tool: a loop and its hits, (start, end) offsets in beats from the loop's start. */
struct RhythmPattern
{
    double loopBeats = 4.0;
    std::vector<std::pair<double, double>> hits;
};

/** The pieces a note is cut into: the rhythm laid over it from its start and repeated until it ends,
    each hit shortened by the gap percentage (to no less than 0.01 beat). Absolute beats, pass by pass
    in hit order; empty without a usable rhythm, or when it would make more than maxRhythmSegments
    pieces (the note is then left whole). Any thread. */
std::vector<std::pair<double, double>> rhythmSegments (const std::vector<RhythmPattern>& rhythms, int chosen,
                                                       double gapPercent, double noteStart, double noteLength);

/** Far above any note a user cuts (1/64 steps over 15,000 beats stay under it): only a hostile
    rhythm, a tiny loop over a huge note, reaches it. */
constexpr int maxRhythmSegments = 1 << 20;

} // namespace quirkstave
