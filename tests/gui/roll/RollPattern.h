#pragma once

#include "model/NoteData.h"
#include "tests/support/NoteBuilder.h"

#include <cmath>
#include <vector>

namespace quirkstave::rollpattern
{

inline PitchLfo vibrato (double t0, double t1, double cycles, double depth, int pointsPerCycle = 24)
{
    PitchLfo lfo;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.cy = cycles;
    const int n = (int) (cycles * pointsPerCycle);
    for (int i = 0; i <= n; ++i)
    {
        const double t = t0 + (t1 - t0) * i / n;
        lfo.GP.push_back ({t, depth * std::sin (2.0 * M_PI * cycles * (t - t0) / (t1 - t0)), 0, 0, 0, 0, false, false});
    }
    return lfo;
}

/** Twelve notes that show every look the roll gives a note: flat, bent, vibrato, layered,
    chopped, ghosted, faded (muted), custom coloured, coloured by velocity, micro-tuned, a long
    bend with vibrato, and a flat-curve ribbon. Beats 0..24, pitches 55..79. */
inline std::vector<NoteData> twelveNotePattern ()
{
    std::vector<NoteData> v;
    auto note = [&] (int nn, double start, double len) -> NoteData&
    {
        v.push_back (test::noteOf (nn, start, len));
        return v.back ();
    };

    note (60, 0.0, 2.0);              // 0 flat
    auto& bend = note (64, 2.5, 2.0); // 1 bend up a tone
    bend.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false},
               {0.5, 0.0, 0, 0, 0, 0, false, false},
               {1.0, 2.0, 0, 0, 0, 0, false, false}};
    auto& vib = note (67, 5.0, 3.0); // 2 vibrato LFO
    vib.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false}, {1.0, 0.0, 0, 0, 0, 0, false, false}};
    vib.LFO.push_back (vibrato (0.2, 1.0, 6.0, 0.5));
    auto& layered = note (62, 8.5, 3.0); // 3 pressure layer drives the width
    ExpressionLayer layer;
    layer.ln = 0;
    layer.cy = 3.0;
    layer.cb = 2; // the layer replaces the pressure
    layer.XS = {{0.0, 0.1, 0, 0, 0, 0, false}, {0.5, 1.0, 0, 0, 0, 0, false}, {1.0, 0.1, 0, 0, 0, 0, false}};
    for (int i = 0; i <= 16; ++i)
        layer.XG.push_back ({i / 16.0, 0.5 + 0.5 * std::sin (i * 0.8), 0, 0, 0, 0, false, false});
    layered.ExprLayer.push_back (layer);
    layered.wSrc = 4;
    auto& chop = note (57, 12.0, 3.0); // 4 chopped into four
    chop.hasChop = true;
    chop.Chop.CSlice = {0.0, 0.25, 0.5, 0.75, 1.0};
    chop.Chop.gap = 0.2;
    auto& ghost = note (69, 12.5, 2.0); // 5 ghosted
    ghost.ghosted = true;
    auto& faded = note (72, 15.5, 2.0); // 6 faded out (muted look)
    faded.opac = 0.35f;
    auto& custom = note (74, 18.0, 2.0); // 7 own colours
    custom.hasCustomColours = true;
    custom.colA = 0xFFE11D48u;
    custom.colB = 0xFF7C3AEDu;
    auto& byVelocity = note (55, 18.5, 2.0); // 8 coloured by velocity
    byVelocity.exprCol = 1;
    byVelocity.vel = 30;
    auto& micro = note (65, 21.0, 2.5); // 9 a quarter tone up
    micro.mp = 0.25;
    auto& longBend = note (76, 21.0, 3.0); // 10 bend and vibrato
    longBend.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false},
                   {0.3, -1.0, 0, 0, 0, 0, false, false},
                   {1.0, 1.0, 0, 0, 0, 0, false, false}};
    longBend.LFO.push_back (vibrato (0.5, 1.0, 4.0, 0.4));
    auto& flatRibbon = note (79, 0.5, 3.0); // 11 a ribbon on a flat curve
    flatRibbon.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false}, {1.0, 0.0, 0, 0, 0, 0, false, false}};
    return v;
}

} // namespace quirkstave::rollpattern
