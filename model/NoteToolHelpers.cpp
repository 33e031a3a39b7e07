/*
 * Helpers on a single note that copy its display settings, keep its anchors and end markers in
 * step with edited points, and derive its velocity from a layer.
 */
#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "model/NoteQueries.h"

#include <algorithm>

namespace quirkstave
{

void NoteData::copyDisplayFrom (const NoteData& source)
{
    ghosted = source.ghosted;
    solo = source.solo;
    hasCustomColours = source.hasCustomColours;
    colA = source.colA;
    colB = source.colB;
    och = source.och;
    desDef = source.desDef;
    colStops = source.colStops;
    ExprGS = source.ExprGS;
    hasPointColour = source.hasPointColour;
    ptCol = source.ptCol;
    lineW = source.lineW;
    exprCol = source.exprCol;
    exprGrad = source.exprGrad;
    exprCCLane = source.exprCCLane;
    wSrc = source.wSrc;
    wCC = source.wCC;
    wRng = source.wRng;
    wInv = source.wInv;
}

// oldToNew is indexed by the old point index. With point 1 of four removed it is {0, -1, 1, 2}:
// anchor 3 becomes 2 and anchor 1 becomes -1. Indices outside the table, such as -1, stay, and a
// second call would map the result again.
void NoteData::remapLfoAnchorIndices (const std::vector<int>& oldToNew) noexcept
{
    auto remap = [&] (int& index)
    {
        if (index >= 0 && index < (int) oldToNew.size ())
            index = oldToNew[(std::size_t) index];
    };

    for (auto& lfo : LFO)
    {
        remap (lfo.ai0);
        remap (lfo.ai1);
    }

    if (hasChop)
    {
        remap (Chop.ra0);
        remap (Chop.ra1);
    }
}

// Only the markers after the last ordinary point move; a curve of nothing but markers is left
// alone.
void NoteData::pinEndMarkers () noexcept
{
    int lastOrdinary = -1;

    for (int i = (int) PP.size () - 1; i >= 0; --i)
        if (! PP[(std::size_t) i].org)
        {
            lastOrdinary = i;
            break;
        }

    if (lastOrdinary < 0)
        return;

    for (auto i = (std::size_t) lastOrdinary + 1; i < PP.size (); ++i)
    {
        PP[i].p = PP[(std::size_t) lastOrdinary].p;
        PP[i].t = 1.0;
    }
}

// The first layer with ln 3 decides, even when its curve is empty: the value is then 0, which
// gives the plain base unless cb is 2.
void NoteData::applyVelocityLayer () noexcept
{
    for (auto& layer : ExprLayer)
    {
        if (layer.ln != 3)
            continue;

        const double base = (layer.ov > 0 ? layer.ov : 100) / 127.0;
        const double v = layer.XG.empty () ? 0.0 : evaluatePitchCurve (layer.XG, 0.0);
        const double combined = layer.cb == 1 ? v + base : (layer.cb == 2 ? v : (v + 1.0) * base);
        vel = unitToVelocity (combined);
        layer.boundVelocity = vel;
        return;
    }
}

} // namespace quirkstave
