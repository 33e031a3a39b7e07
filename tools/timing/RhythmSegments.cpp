/*
 * Cuts a note into pieces by repeating a rhythm's hits along it, after checking that the rhythm is
 * usable and the piece count bounded.
 */
#include "tools/timing/RhythmSegments.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

std::vector<std::pair<double, double>> rhythmSegments (const std::vector<RhythmPattern>& rhythms, int chosen,
                                                       double gapPercent, double noteStart, double noteLength)
{
    std::vector<std::pair<double, double>> segments;
    if (chosen < 0 || chosen >= (int) rhythms.size ())
        return segments;
    const auto& rhythm = rhythms[(size_t) chosen];
    if (rhythm.hits.empty () || ! (rhythm.loopBeats >= 0.001))
        return segments;
    // Counted before any piece is made: a rhythm that would cut more than the guard leaves the
    // note whole rather than losing its tail.
    const double passes = std::ceil (noteLength / rhythm.loopBeats);
    // The negated comparison also turns away a count that is not a number.
    if (! (passes * (double) rhythm.hits.size () <= (double) maxRhythmSegments))
        return segments;
    const double keep = 1.0 - gapPercent / 100.0;
    for (int pass = 0;; ++pass)
    {
        const double o = pass * rhythm.loopBeats;
        if (! (o < noteLength))
            break;
        for (const auto& [s, e] : rhythm.hits)
        {
            const double d = o + s;
            // Leaving at the first hit past the note's end relies on hits being sorted by start.
            if (! (d < noteLength))
                break;
            // The hit is clipped to the note's end before the gap is taken: a hit from 0 to 0.5 at
            // 25 % gap lasts 0.375.
            const double length = std::max (keep * (std::min (noteLength, o + e) - d), 0.01);
            segments.emplace_back (noteStart + d, noteStart + d + length);
        }
    }
    return segments;
}

} // namespace quirkstave
