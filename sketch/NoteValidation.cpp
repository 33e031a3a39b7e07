#include "sketch/NoteValidation.h"

#include "model/ModelHooks.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
/** Not-finite first, then lo..hi. */
bool clampReal (double& value, double lo, double hi) noexcept
{
    if (! std::isfinite (value))
        return false;

    value = std::clamp (value, lo, hi);
    return true;
}

void clampInt (int& value, int lo, int hi) noexcept
{
    value = std::clamp (value, lo, hi);
}

/** The program's own documents keep a modulator's number as stored: one that is not finite
    refuses the note, and one beyond a million either way is held there (far stands for "unset"
    where a field's own default lies further out), so the renderers' products stay finite. */
bool checkReal (double& value, double lo, double hi, bool stored, double far = 1000000.0) noexcept
{
    return stored ? clampReal (value, -far, far) : clampReal (value, lo, hi);
}

void clampAnchor (int& index, std::size_t pointCount) noexcept
{
    if (index < -1 || (index >= 0 && static_cast<std::size_t> (index) >= pointCount))
        index = -1;
}

/** The points an expression LFO's anchors index, as the model's anchor following picks them:
    velocity LFOs take the pan points, and a code that names no lane has none. */
const AutomationCurve& anchorLane (const NoteData& note, int type) noexcept
{
    static const AutomationCurve none;
    return type == 0 ? note.PressP : type == 1 ? note.SlideP : type == 2 || type == 3 ? note.PanP : none;
}

/** value is the point's own "v" or "p". */
template <typename Point>
bool applyRule (Point& point, double& value, PointRule rule) noexcept
{
    if (rule == PointRule::stored)
    {
        // Ten thousand semitones or note lengths away: the paths drawn along such a curve stay
        // short enough to stroke and dash.
        constexpr double far = 10000.0;
        return clampReal (point.t, -far, far) && clampReal (value, -far, far) && clampReal (point.hix, -far, far)
               && clampReal (point.hiy, -far, far) && clampReal (point.hox, -far, far)
               && clampReal (point.hoy, -far, far);
    }

    const bool unit = rule == PointRule::unit;
    const double yLimit = unit ? 1.0 : 128.0;

    return clampReal (point.t, 0.0, 1.0) && clampReal (value, unit ? 0.0 : -128.0, unit ? 1.0 : 128.0)
           && clampReal (point.hix, -8.0, 8.0) && clampReal (point.hiy, -yLimit, yLimit)
           && clampReal (point.hox, -8.0, 8.0) && clampReal (point.hoy, -yLimit, yLimit);
}

template <typename Point>
bool checkCurve (std::vector<Point>& curve, PointRule rule, std::size_t& pointBudget, const NoteLimits& limits) noexcept
{
    if (curve.size () > limits.maxCurvePoints || curve.size () > pointBudget)
        return false;

    pointBudget -= curve.size ();

    for (auto& point : curve)
        if (! applyPointRule (point, rule))
            return false;

    return true;
}

bool fail (juce::String& reason, const char* text)
{
    reason = text;
    return false;
}

bool validatePitchLfo (PitchLfo& lfo, std::size_t pitchPointCount, std::size_t& budget, const NoteLimits& limits,
                       juce::String& reason, bool stored)
{
    if (! (checkReal (lfo.t0, 0.0, 1.0, stored) && checkReal (lfo.t1, 0.0, 1.0, stored)
           && checkReal (lfo.p0, -128.0, 128.0, stored) && checkReal (lfo.p1, -128.0, 128.0, stored)
           && checkReal (lfo.cy, 0.01, 10000.0, stored) && checkReal (lfo.dp, -128.0, 128.0, stored)))
        return fail (reason, "LFO settings out of bounds");

    clampAnchor (lfo.ai0, pitchPointCount);
    clampAnchor (lfo.ai1, pitchPointCount);
    clampInt (lfo.sa, 0, 2);

    const auto wide = stored ? PointRule::stored : PointRule::wide;
    if (! (checkPointBudget (lfo.SP, wide, budget, limits) && checkPointBudget (lfo.DP, wide, budget, limits)
           && checkPointBudget (lfo.EP, wide, budget, limits) && checkPointBudget (lfo.GP, wide, budget, limits)))
        return fail (reason, "LFO curves out of bounds");

    return true;
}

bool validateExpressionLfo (ExpressionLfo& lfo, const NoteData& note, std::size_t& budget, const NoteLimits& limits,
                            juce::String& reason, bool stored)
{
    if (! (checkReal (lfo.t0, 0.0, 1.0, stored) && checkReal (lfo.t1, 0.0, 1.0, stored)
           && checkReal (lfo.v0, 0.0, 1.0, stored) && checkReal (lfo.v1, 0.0, 1.0, stored)
           && checkReal (lfo.cy, 0.01, 10000.0, stored) && checkReal (lfo.dp, -128.0, 128.0, stored)))
        return fail (reason, "expression LFO settings out of bounds");

    // Anchors index the LFO's own lane, not the pitch points.
    const auto laneSize = anchorLane (note, lfo.type).size ();
    clampAnchor (lfo.ai0, laneSize);
    clampAnchor (lfo.ai1, laneSize);

    const auto wide = stored ? PointRule::stored : PointRule::wide;
    if (! (checkPointBudget (lfo.ESP, wide, budget, limits) && checkPointBudget (lfo.EDP, wide, budget, limits)
           && checkPointBudget (lfo.EEP, wide, budget, limits)
           && checkPointBudget (lfo.EAP, stored ? PointRule::stored : PointRule::unit, budget, limits)))
        return fail (reason, "expression LFO curves out of bounds");

    return true;
}

bool validateLayer (ExpressionLayer& layer, double noteLength, std::size_t& budget, const NoteLimits& limits,
                    juce::String& reason, bool stored)
{
    clampInt (layer.ln, 0, 3);

    for (int* mode : {&layer.cb, &layer.sp, &layer.ds, &layer.ss, &layer.an, &layer.dr})
        clampInt (*mode, 0, 2);

    for (int* option : {&layer.vo, &layer.pc, &layer.ft})
        clampInt (*option, 0, 1);

    if (stored)
        clampInt (layer.ov, -1000000, 1000000); // a velocity: its sums stay inside an int
    else
        layer.ov = layer.ov < 1 ? -1 : std::min (layer.ov, 127);

    if (! (checkReal (layer.dp, 0.0, 2.0, stored) && checkReal (layer.cy, 0.05, 128.0, stored)
           && checkReal (layer.lb, 0.015625, 64.0, stored) && checkReal (layer.u0, -1000.0, 1000.0, stored)
           && checkReal (layer.u1, -1000.0, 1000.0, stored) && checkReal (layer.p0, 0.0, 1.0, stored)
           && checkReal (layer.p1, 0.0, 1.0, stored) && clampReal (layer.pa, -1000000.0, 1000000.0)
           && checkReal (layer.pl, 0.0, 1000000.0, stored) && checkReal (layer.kp, -1000.0, 1000.0, stored)
           && checkReal (layer.h0, -1.0e9, 1000.0, stored, 1.0e9)
           && checkReal (layer.h1, -1.0e9, 1000.0, stored, 1.0e9)))
        return fail (reason, "expression layer settings out of bounds");

    const auto wide = stored ? PointRule::stored : PointRule::wide;
    if (! (checkPointBudget (layer.XS, wide, budget, limits) && checkPointBudget (layer.XD, wide, budget, limits)
           && checkPointBudget (layer.XV, wide, budget, limits) && checkPointBudget (layer.XG, wide, budget, limits)))
        return fail (reason, "expression layer curves out of bounds");

    // A document keeps its curves in its own order and its generated curve where it has one.
    if (! stored)
    {
        sketchxml::sortByTime (layer.XS);
        sketchxml::sortByTime (layer.XD);
        sketchxml::sortByTime (layer.XV);
        layer.XG.clear ();
    }

    if (layer.XG.empty () && layer.XS.size () >= 2)
        if (auto regenerate = layerRegenerator ())
            regenerate (layer, noteLength);

    return true;
}

bool validateChop (ChopSettings& chop, std::size_t pitchPointCount, std::size_t& budget, const NoteLimits& limits,
                   juce::String& reason, bool stored)
{
    // The slice count is a loop count of every render.
    clampInt (chop.slices, 1, 256);

    if (! (checkReal (chop.gap, 0.0, 1.0, stored) && checkReal (chop.rlen, 0.01, 100000.0, stored)
           && checkReal (chop.rrate, 0.01, 1000.0, stored) && checkReal (chop.rs, 0.0, 1.0, stored)
           && checkReal (chop.re, 0.0, 1.0, stored)))
        return fail (reason, "chop settings out of bounds");

    clampAnchor (chop.ra0, pitchPointCount);
    clampAnchor (chop.ra1, pitchPointCount);

    const auto wide = stored ? PointRule::stored : PointRule::wide;
    if (! (checkPointBudget (chop.CSP, wide, budget, limits) && checkPointBudget (chop.CVP, wide, budget, limits)
           && checkPointBudget (chop.CGP, wide, budget, limits)))
        return fail (reason, "chop curves out of bounds");

    if (chop.CSlice.size () > limits.maxCurvePoints || chop.CRG.size () > limits.maxCurvePoints)
        return fail (reason, "too many chop slices");

    for (auto& time : chop.CSlice)
        if (! checkReal (time, 0.0, 1.0, stored))
            return fail (reason, "chop slice out of bounds");

    for (auto& range : chop.CRG)
        if (! (clampReal (range.s, stored ? -1000000.0 : 0.0, 1000000.0)
               && clampReal (range.e, stored ? -1000000.0 : 0.0, 1000000.0)))
            return fail (reason, "chop gate out of bounds");

    return true;
}
} // namespace

bool applyPointRule (AutomationPoint& point, PointRule rule) noexcept
{
    return applyRule (point, point.v, rule);
}

bool applyPointRule (PitchPoint& point, PointRule rule) noexcept
{
    // The model holds the marker as a flag; the validating reader, which still sees the stored
    // value, is what turns values above 1 off.
    return applyRule (point, point.p, rule);
}

bool checkPointBudget (std::vector<AutomationPoint>& curve, PointRule rule, std::size_t& pointBudget,
                       const NoteLimits& limits) noexcept
{
    return checkCurve (curve, rule, pointBudget, limits);
}

bool checkPointBudget (std::vector<PitchPoint>& curve, PointRule rule, std::size_t& pointBudget,
                       const NoteLimits& limits) noexcept
{
    return checkCurve (curve, rule, pointBudget, limits);
}

namespace
{
/** The extraction tool's own ranges for the note's numbers. */
bool clampNoteNumbers (NoteData& note, juce::String& reason)
{
    if (! (std::isfinite (note.start) && note.start >= 0.0 && note.start <= 1000000.0 && std::isfinite (note.len)
           && note.len > 0.0 && note.len <= 100000.0))
        return fail (reason, "impossible timing");

    clampInt (note.nn, 0, 127);

    if (! clampReal (note.mp, -12.0, 12.0))
        return fail (reason, "non-finite micro tuning");

    clampInt (note.vel, 1, 127);
    clampInt (note.relVel, 0, 127);

    if (! std::isfinite (note.lineW))
        note.lineW = -1.0f;

    note.opac = std::isfinite (note.opac) ? std::clamp (note.opac, 0.0f, 1.0f) : 1.0f;
    return true;
}

/** The program's documents keep every number as stored; only what no consumer can hold is
    refused: a number that is not finite, or a time so far out that the timeline would follow it.
    A key, velocity or micro-offset beyond a million either way is held there, so that the sums
    every edit and painter makes of them stay inside an int and a float. */
bool guardNoteNumbers (NoteData& note, juce::String& reason)
{
    if (! keepsNoteTiming (note.start, note.len))
        return fail (reason, "impossible timing");

    if (! clampReal (note.mp, -1000000.0, 1000000.0))
        return fail (reason, "non-finite micro tuning");

    for (int* value : {&note.nn, &note.vel, &note.relVel})
        clampInt (*value, -1000000, 1000000);

    if (! std::isfinite (note.lineW))
        note.lineW = -1.0f;

    if (! std::isfinite (note.opac))
        note.opac = 1.0f;

    return true;
}

/** stored: the note's own points and stops as the document holds them (validateNote's ranges
    otherwise). */
bool checkNoteParts (NoteData& note, std::size_t& budget, juce::String& reason, const NoteLimits& limits, bool stored)
{
    // The extraction tool's counts; the program's own documents keep every modulator they hold
    // (the reader's own caps bound them).
    if (! stored && note.ExprGS.size () > maxGradientStops)
        return fail (reason, "too many gradient stops");

    for (auto& stop : note.ExprGS)
    {
        if (! std::isfinite (stop.position))
            return fail (reason, "non-finite gradient stop");

        stop.position =
            stored ? std::clamp (stop.position, -10000.0f, 10000.0f) : std::clamp (stop.position, 0.0f, 1.0f);
    }

    if (note.PP.size () > limits.maxCurvePoints)
        return fail (reason, "more pitch points than allowed");

    if (! checkPointBudget (note.PP, stored ? PointRule::stored : PointRule::wide, budget, limits))
        return fail (reason, "pitch points out of bounds");

    // The curve's evaluation searches the points by time.
    sketchxml::sortByTime (note.PP);

    for (auto* lane : {&note.PressP, &note.SlideP, &note.PanP})
        if (! checkPointBudget (*lane, stored ? PointRule::stored : PointRule::unit, budget, limits))
            return fail (reason, "expression points out of bounds");

    if (! stored && (note.LFO.size () > maxLfosPerKind || note.ExprLFO.size () > maxLfosPerKind))
        return fail (reason, "too many LFOs");

    for (auto& lfo : note.LFO)
        if (! validatePitchLfo (lfo, note.PP.size (), budget, limits, reason, stored))
            return false;

    for (auto& lfo : note.ExprLFO)
        if (! validateExpressionLfo (lfo, note, budget, limits, reason, stored))
            return false;

    if (! stored && note.ExprLayer.size () > maxExpressionLayers)
        return fail (reason, "too many expression layers");

    for (auto& layer : note.ExprLayer)
        if (! validateLayer (layer, note.len, budget, limits, reason, stored))
            return false;

    if (note.hasChop && ! validateChop (note.Chop, note.PP.size (), budget, limits, reason, stored))
        return false;

    return true;
}
} // namespace

bool validateNote (NoteData& note, std::size_t& budget, juce::String& reason, const NoteLimits& limits)
{
    if (! clampNoteNumbers (note, reason))
        return false;
    // A clip holds only codes that name something; the program's own documents keep theirs.
    for (auto& lfo : note.ExprLFO)
        clampInt (lfo.type, 0, 7);
    if (note.hasChop)
        clampInt (note.Chop.mode, 0, 64);
    return checkNoteParts (note, budget, reason, limits, false);
}

bool checkStoredNote (NoteData& note, std::size_t& budget, juce::String& reason, const NoteLimits& limits)
{
    return guardNoteNumbers (note, reason) && checkNoteParts (note, budget, reason, limits, true);
}

} // namespace quirkstave
