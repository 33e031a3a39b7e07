#include "sketch/NoteXml.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

#include "model/ModelHooks.h"

#include <algorithm>
#include <limits>

namespace quirkstave::sketchxml
{
float toFloat (double value) noexcept
{
    constexpr double largest = std::numeric_limits<float>::max();

    if (value > largest)
        return std::numeric_limits<float>::infinity();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (value);
}

PitchPoint toPitchPoint (const AutomationPoint& a) noexcept
{
    PitchPoint point;
    point.t = a.t;
    point.p = a.v;
    point.hix = a.hix;
    point.hiy = a.hiy;
    point.hox = a.hox;
    point.hoy = a.hoy;
    point.broken = a.broken;
    return point;
}

//==============================================================================
PitchLfo readPitchLfo (const juce::XmlElement& e)
{
    const auto& n = names();
    PitchLfo lfo;
    lfo.t0 = readReal (e, n.t0, 0.0);
    lfo.t1 = readReal (e, n.t1, 1.0);
    lfo.p0 = readReal (e, n.p0, 0.0);
    lfo.p1 = readReal (e, n.p1, 0.0);
    lfo.cy = readReal (e, n.cy, 2.0);
    lfo.dp = readReal (e, n.dp, 2.0);
    lfo.tied = readFlag (e, n.tied, true);
    lfo.perp = readFlag (e, n.perp, false);
    lfo.sa = std::clamp (readInt (e, n.sa, 0), 0, 2);
    lfo.xe = readFlag (e, n.xe, false);
    lfo.ai0 = readInt (e, n.ai0, -1);
    lfo.ai1 = readInt (e, n.ai1, -1);

    for (auto* child : e.getChildIterator())
    {
        if (isTag (*child, n.SP))
            appendCapped (lfo.SP, readCurvePointsXml (*child));
        else if (isTag (*child, n.DP))
            appendCapped (lfo.DP, readCurvePointsXml (*child));
        else if (isTag (*child, n.EP))
            appendCapped (lfo.EP, readCurvePointsXml (*child));
        else if (isTag (*child, n.GP))
            appendCapped (lfo.GP, toPitchPoint (readCurvePointsXml (*child)));
    }

    return lfo;
}

ExpressionLfo readExpressionLfo (const juce::XmlElement& e)
{
    const auto& n = names();
    ExpressionLfo lfo;
    // Only four lanes exist; a wider code would be taken as pan by the renderers.
    lfo.type = std::clamp (readInt (e, n.type, 0), 0, 3);
    lfo.t0 = readReal (e, n.t0, 0.0);
    lfo.t1 = readReal (e, n.t1, 1.0);
    lfo.v0 = readReal (e, n.v0, 0.5);
    lfo.v1 = readReal (e, n.v1, 0.5);
    lfo.ai0 = readInt (e, n.ai0, -1);
    lfo.ai1 = readInt (e, n.ai1, -1);
    lfo.cy = readReal (e, n.cy, 2.0);
    lfo.dp = readReal (e, n.dp, 2.0);
    lfo.tied = readFlag (e, n.tied, true);
    lfo.perp = readFlag (e, n.perp, false);
    lfo.xe = readFlag (e, n.xe, false);

    for (auto* child : e.getChildIterator())
    {
        if (isTag (*child, n.ESP))
            appendCapped (lfo.ESP, readCurvePointsXml (*child));
        else if (isTag (*child, n.EDP))
            appendCapped (lfo.EDP, readCurvePointsXml (*child));
        else if (isTag (*child, n.EEP))
            appendCapped (lfo.EEP, readCurvePointsXml (*child));
        else if (isTag (*child, n.EAP))
            appendCapped (lfo.EAP, readAutomationPoint (*child, n.v, 0.5));
    }

    return lfo;
}

bool readExpressionLayer (const juce::XmlElement& e, ExpressionLayer& layer)
{
    const auto& n = names();
    layer = ExpressionLayer();
    layer.g = readInt (e, n.g, 0);

    const auto lane = e.getStringAttribute (n.ln);

    if (lane.isEmpty())
        layer.ln = std::clamp (readInt (e, n.tg, 0), 0, 2);
    else if (lane == "pressure")
        layer.ln = 0;
    else if (lane == "slide")
        layer.ln = 1;
    else if (lane == "pan")
        layer.ln = 2;
    else if (lane == "velocity")
        layer.ln = 3;
    else
        return false;

    const auto mode = [&e] (const juce::Identifier& name, int fallback, int hi)
    { return std::clamp (readInt (e, name, fallback), 0, hi); };

    layer.ov = readInt (e, n.ov, -1);
    layer.cb = mode (n.cb, 0, 2);
    layer.sp = mode (n.sp, 1, 2);
    layer.ds = mode (n.ds, 0, 2);
    layer.ss = mode (n.ss, 0, 2);
    layer.dp = readReal (e, n.dp, 1.0);
    layer.cy = readReal (e, n.cy, 1.0);
    layer.u0 = readReal (e, n.u0, 0.0);
    layer.u1 = readReal (e, n.u1, 1.0);
    layer.lk = readFlag (e, n.lk, false);
    layer.pa = readReal (e, n.pa, 0.0);
    layer.pl = readReal (e, n.pl, 0.0);
    layer.h0 = readReal (e, n.h0, -1e9);
    layer.h1 = readReal (e, n.h1, -1e9);
    layer.kp = readReal (e, n.kp, -1000.0);
    layer.an = mode (n.an, 0, 2);
    layer.dr = mode (n.dr, 0, 2);
    layer.vo = readInt (e, n.vo, 0) != 0 ? 1 : 0;
    layer.pc = readInt (e, n.pc, 0) != 0 ? 1 : 0;
    layer.p0 = readReal (e, n.p0, 0.0);
    layer.p1 = readReal (e, n.p1, 1.0);
    layer.ft = mode (n.ft, 0, 1);
    layer.lb = readReal (e, n.lb, 0.25);
    layer.lp = readFlag (e, n.lp, false);
    layer.ae = readFlag (e, n.ae, false);

    for (auto* child : e.getChildIterator())
    {
        if (isTag (*child, n.XS))
            appendCapped (layer.XS, readCurvePointsXml (*child));
        else if (isTag (*child, n.XD))
            appendCapped (layer.XD, readCurvePointsXml (*child));
        else if (isTag (*child, n.XV))
            appendCapped (layer.XV, readCurvePointsXml (*child));
        else if (isTag (*child, n.XG))
            appendCapped (layer.XG, toPitchPoint (readCurvePointsXml (*child)));
    }

    return true;
}

void generateMissingLayerCurve (ExpressionLayer& layer, double noteLength)
{
    if (layer.XG.empty() && layer.XS.size() > 1)
        if (auto generator = layerRegenerator())
            generator (layer, noteLength);
}

ChopSettings readChop (const juce::XmlElement& e)
{
    const auto& n = names();
    ChopSettings chop;
    // A slice count or mode from a file drives loops in the chop tools: keep both small.
    chop.mode = std::clamp (readInt (e, n.mode, 0), 0, 64);
    chop.slices = std::clamp (readInt (e, n.slices, 4), 1, 256);
    chop.gap = readReal (e, n.gap, 0.1);
    chop.curve = readFlag (e, n.curve, true);
    chop.xw = readFlag (e, n.xw, true);
    chop.rs = readReal (e, n.rs, 0.0);
    chop.re = readReal (e, n.re, 1.0);
    chop.ra0 = readInt (e, n.ra0, -1);
    chop.ra1 = readInt (e, n.ra1, -1);
    chop.rlen = readReal (e, n.rlen, 4.0);
    chop.rrate = readReal (e, n.rrate, 1.0);

    for (auto* child : e.getChildIterator())
    {
        if (isTag (*child, n.CSP))
            appendCapped (chop.CSP, readAutomationPoint (*child, n.p, 0.0, false));
        else if (isTag (*child, n.CVP))
            appendCapped (chop.CVP, readAutomationPoint (*child, n.p, 1.0, false));
        else if (isTag (*child, n.CGP))
            appendCapped (chop.CGP, readAutomationPoint (*child, n.p, 1.0, false));
        else if (isTag (*child, n.CSlice))
            appendCapped (chop.CSlice, readReal (*child, n.t, 0.0));
        else if (isTag (*child, n.CRG))
            appendCapped (chop.CRG, ChopRange { readReal (*child, n.s, 0.0), readReal (*child, n.e, 0.0) });
    }

    return chop;
}

} // namespace quirkstave::sketchxml
