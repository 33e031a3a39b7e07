/*
 * Answers what a note's pitch, pressure, slide, pan and velocity are at a given moment. A beat
 * becomes a position 0..1, the position picks either an LFO's rendered points or the plain curve,
 * and expression layers are then combined on top. The queries only read the note.
 */
#include "model/NoteQueries.h"
#include "model/CurveMath.h"
#include "model/detail/CurveTemplates.h"
#include "model/detail/NoteLanes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
using detail::clampUnit;
using detail::lanePoints;

// First expression LFO of the lane whose rendered points cover the position.
const ExpressionLfo* coveringExpressionLfo (const NoteData& note, int lane, double position) noexcept
{
    // Both ends of the span count, so where two LFOs touch, the earlier one in the list wins.
    for (const auto& lfo : note.ExprLFO)
        if (lfo.type == lane && lfo.t0 <= position && position <= lfo.t1 && ! lfo.EAP.empty ())
            return &lfo;

    return nullptr;
}

double laneAtBeat (const NoteData& note, int lane, double beat, bool withLayers, double neutral) noexcept
{
    const double position = note.positionAtBeat (beat);
    const auto& points = lanePoints (note, lane);
    // Stays in use when the lane has no points and no LFO of this lane covers the position.
    double c = neutral;

    if (! points.empty () || ! note.ExprLFO.empty ())
    {
        if (const auto* lfo = coveringExpressionLfo (note, lane, position))
            c = evaluateUnitCurve (lfo->EAP, position);
        else if (! points.empty ())
            c = evaluateUnitCurve (points, position);
    }

    if (withLayers && ! note.ExprLayer.empty ())
        return note.applyExpressionLayers (lane, position, c);

    return c;
}
} // namespace

double combineModulation (int mode, double base, double v) noexcept
{
    switch (mode)
    {
        case 1:
            return clampUnit (base + v);
        case 2:
            return clampUnit (v);
        default:
            // A base of 0.5 with v = 0.5 gives 0.75, and v = -1 silences it to 0.
            return clampUnit (base * (1.0 + v));
    }
}

double roundHalfToEven (double x) noexcept
{
    const double down = std::floor (x);
    const double fraction = x - down;

    if (fraction > 0.5)
        return down + 1.0;

    if (fraction < 0.5)
        return down;

    // Exactly halfway: 2.5 has the even floor 2 and stays there, 3.5 has the odd floor 3 and goes
    // to 4.
    return std::fmod (down, 2.0) == 0.0 ? down : down + 1.0;
}

int unitToVelocity (double unitValue) noexcept
{
    const double rounded = roundHalfToEven (clampUnit (unitValue) * 127.0);
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    return std::clamp (static_cast<int> (rounded), 1, 127);
}

//==============================================================================
double NoteData::positionAtBeat (double beat) const noexcept
{
    // The guard the pitch query has, for every query: a zero-length note would divide by zero.
    if (! (len >= 1e-4))
        return 0.0;

    // Beats before the origin give 0 and beats past the end give 1, so the curves hold their end
    // values outside the note.
    return clampUnit ((beat - curveOrigin ()) / len);
}

double NoteData::pitchOffsetAtBeat (double beat) const noexcept
{
    // Repeated here because position 0 alone would still return the curve's first value; a note
    // this short gets no bend at all. The negated test also catches a NaN length.
    if (! (len >= 1e-4))
        return 0.0;

    return pitchOffsetAt (positionAtBeat (beat));
}

double NoteData::pitchOffsetAt (double position) const noexcept
{
    position = clampUnit (position);

    for (const auto& lfo : LFO)
        if (lfo.t0 <= position && position <= lfo.t1 && ! lfo.GP.empty ())
            return evaluatePitchCurve (lfo.GP, position);

    return evaluatePitchCurve (PP, position);
}

double NoteData::pressureAtBeat (double beat, bool withLayers) const noexcept
{
    // Without pressure points an expression LFO of another lane still leaves pressure at 1.
    return laneAtBeat (*this, 0, beat, withLayers, 1.0);
}

double NoteData::slideAtBeat (double beat, bool withLayers) const noexcept
{
    return laneAtBeat (*this, 1, beat, withLayers, 0.5);
}

double NoteData::panAtBeat (double beat, bool withLayers) const noexcept
{
    return laneAtBeat (*this, 2, beat, withLayers, 0.5);
}

double NoteData::applyExpressionLayers (int lane, double position, double base) const noexcept
{
    // Layers apply in stored order and each step clamps, so reordering them can change the result.
    for (const auto& layer : ExprLayer)
        if (layer.ln == lane && ! layer.XG.empty ())
            base = combineModulation (layer.cb, base, evaluatePitchCurve (layer.XG, position));

    return base;
}

int NoteData::velocityAt (double position, double scale) const noexcept
{
    // The first velocity layer with a generated curve decides alone; unlike the other lanes, later
    // ones are not combined.
    for (const auto& layer : ExprLayer)
    {
        if (layer.ln != 3 || layer.XG.empty ())
            continue;

        // With ov = -1 and scale 1 the base is 100 / 127; a scaling v of 0 then gives 100 back.
        // Replace mode ignores both ov and scale.
        const double b = (layer.ov >= 1 ? layer.ov : 100) / 127.0 * scale;
        const double v = evaluatePitchCurve (layer.XG, clampUnit (position));
        const double combined = layer.cb == 1 ? v + b : (layer.cb == 2 ? v : (v + 1.0) * b);
        return unitToVelocity (combined);
    }

    // Returns the stored velocity as it is, without limiting it to 1..127.
    if (scale == 1.0)
        return vel;

    // Halves go away from zero here: velocity 100 at scale 0.125 is 12.5 and becomes 13, where
    // unitToVelocity's rounding would give 12.
    const double scaled = std::round (vel * scale);
    return scaled >= 127.0 ? 127 : (scaled > 1.0 ? static_cast<int> (scaled) : 1);
}

} // namespace quirkstave
