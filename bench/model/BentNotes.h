#pragma once

#include "model/NoteData.h"

#include <cmath>

namespace quirkstave::bench
{
/** The bend the curve and roll benchmarks give note i: a 50-point pitch curve and one rendered
    vibrato of 121 points over its last 70 %, so reads cross many segments. Any thread. */
inline void addBend (NoteData& note, size_t i)
{
    PitchCurve pitch;
    for (int p = 0; p < 50; ++p)
        pitch.push_back ({p / 49.0, 0.8 * std::sin (p * 0.37 + (double) i), 0, 0, 0, 0, false, false});
    note.PP = std::move (pitch);
    PitchLfo lfo;
    lfo.t0 = 0.3;
    lfo.t1 = 1.0;
    lfo.cy = 5.0;
    for (int k = 0; k <= 120; ++k)
    {
        const double t = lfo.t0 + (lfo.t1 - lfo.t0) * k / 120.0;
        lfo.GP.push_back (
            {t, 0.35 * std::sin (2.0 * M_PI * lfo.cy * (t - lfo.t0) / (lfo.t1 - lfo.t0)), 0, 0, 0, 0, false, false});
    }
    note.LFO.push_back (std::move (lfo));
}
} // namespace quirkstave::bench
