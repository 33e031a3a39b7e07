/*
 * Turns a note's LFOs, expression layers and chop settings into child elements of the note. Each
 * writer creates its element through the caller's ChildListBuilder, sets the attributes, then
 * opens a second builder on that element for the curves. Real numbers pass through finiteOr or a
 * finite test, so NaN and infinity are not stored. Many attributes are left out in their neutral
 * state, so a reader's default for an absent one has to agree with that state.
 */
#include "sketch/NoteXml.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

namespace quirkstave::sketchxml
{
namespace
{
/** Chop velocity and gap curves write each handle on its own, and never "broken". */
void writeChopPoints (ChildListBuilder& parent, const juce::Identifier& tag, const AutomationCurve& points)
{
    const auto& n = names();

    for (const auto& point : points)
    {
        auto& e = parent.create (tag);
        setReal (e, n.t, finiteOr (point.t, 0.0));
        setReal (e, n.p, finiteOr (point.v, 1.0));

        const std::pair<double, const juce::Identifier*> handles[] = {
            { point.hix, &n.hix }, { point.hiy, &n.hiy }, { point.hox, &n.hox }, { point.hoy, &n.hoy }
        };

        // Each handle is tested alone: hix 0.1 with the other three at 0 writes only hix.
        for (const auto& [value, name] : handles)
            if (std::isfinite (value) && value != 0.0)
                setReal (e, *name, value);
    }
}

// Codes outside 0..3 still get a name: -1 is stored as pressure and 7 as velocity, so the number
// itself is not kept.
const char* laneName (int lane) noexcept
{
    switch (lane)
    {
        case 1: return "slide";
        case 2: return "pan";
        default: return lane <= 0 ? "pressure" : "velocity";
    }
}
} // namespace

// Order, defaults and omissions match the rows of pitchLfoForm(), so a change to one needs the
// same change in the other.
void writePitchLfo (ChildListBuilder& note, const PitchLfo& lfo)
{
    const auto& n = names();
    auto& e = note.create (n.LFO);
    setReal (e, n.t0, finiteOr (lfo.t0, 0.0));
    setReal (e, n.t1, finiteOr (lfo.t1, 1.0));
    setReal (e, n.p0, finiteOr (lfo.p0, 0.0));
    setReal (e, n.p1, finiteOr (lfo.p1, 0.0));
    setReal (e, n.cy, finiteOr (lfo.cy, 2.0));
    setReal (e, n.dp, finiteOr (lfo.dp, 2.0));
    e.setAttribute (n.tied, lfo.tied ? 1 : 0);

    if (lfo.perp)
        setFlag (e, n.perp);

    if (lfo.sa != 0)
        e.setAttribute (n.sa, lfo.sa);

    if (lfo.xe)
        setFlag (e, n.xe);

    // Index 0 is a real anchor, so only negative values are left out.
    if (lfo.ai0 >= 0)
        e.setAttribute (n.ai0, lfo.ai0);

    if (lfo.ai1 >= 0)
        e.setAttribute (n.ai1, lfo.ai1);

    ChildListBuilder children (e);
    writePointList (children, n.SP, n.p, lfo.SP, true);
    writePointList (children, n.DP, n.p, lfo.DP, false);
    writePointList (children, n.EP, n.p, lfo.EP, false);
    writePointList (children, n.GP, n.p, lfo.GP, true);
}

// Matches expressionLfoForm() row by row, which puts the anchors before cy here but last in a
// pitch LFO.
void writeExpressionLfo (ChildListBuilder& note, const ExpressionLfo& lfo)
{
    const auto& n = names();
    auto& e = note.create (n.ExprLFO);
    e.setAttribute (n.type, lfo.type);
    setReal (e, n.t0, finiteOr (lfo.t0, 0.0));
    setReal (e, n.t1, finiteOr (lfo.t1, 1.0));
    setReal (e, n.v0, finiteOr (lfo.v0, 0.5));
    setReal (e, n.v1, finiteOr (lfo.v1, 0.5));

    if (lfo.ai0 >= 0)
        e.setAttribute (n.ai0, lfo.ai0);

    if (lfo.ai1 >= 0)
        e.setAttribute (n.ai1, lfo.ai1);

    setReal (e, n.cy, finiteOr (lfo.cy, 2.0));
    setReal (e, n.dp, finiteOr (lfo.dp, 2.0));
    e.setAttribute (n.tied, lfo.tied ? 1 : 0);

    if (lfo.perp)
        setFlag (e, n.perp);

    if (lfo.xe)
        setFlag (e, n.xe);

    ChildListBuilder children (e);
    writePointList (children, n.ESP, n.p, lfo.ESP, true);
    writePointList (children, n.EDP, n.p, lfo.EDP, false);
    writePointList (children, n.EEP, n.p, lfo.EEP, false);
    writePointList (children, n.EAP, n.v, lfo.EAP, true, 0.5);
}

void writeExpressionLayer (ChildListBuilder& note, const ExpressionLayer& layer)
{
    const auto& n = names();
    auto& e = note.create (n.ExprLayer);
    e.setAttribute (n.g, layer.g);
    e.setAttribute (n.ln, laneName (layer.ln));

    // ov is stored only for the velocity lane, and only above 0.
    if (layer.ln >= 3 && layer.ov > 0)
        e.setAttribute (n.ov, layer.ov);

    e.setAttribute (n.cb, layer.cb);
    e.setAttribute (n.sp, layer.sp);

    if (layer.ds != 0)
        e.setAttribute (n.ds, layer.ds);

    if (layer.ss != 0)
        e.setAttribute (n.ss, layer.ss);

    setReal (e, n.dp, finiteOr (layer.dp, 1.0));
    setReal (e, n.cy, finiteOr (layer.cy, 1.0));
    setReal (e, n.u0, finiteOr (layer.u0, 0.0));
    setReal (e, n.u1, finiteOr (layer.u1, 1.0));

    if (layer.lk)
        setFlag (e, n.lk);

    // pl decides for both: at 1e-9 or less, neither it nor pa is written.
    if (const double pl = finiteOr (layer.pl, 0.0); pl > 1e-9)
    {
        setReal (e, n.pa, finiteOr (layer.pa, 0.0));
        setReal (e, n.pl, pl);
    }

    // An h0 of -1e9 stands for unset, and h1 depends on it: with h0 unset a set h1 is dropped,
    // while h0 at 60 with a non-finite h1 writes h1 as -1e9.
    if (const double h0 = finiteOr (layer.h0, -1e9); h0 > -1e8)
    {
        setReal (e, n.h0, h0);
        setReal (e, n.h1, finiteOr (layer.h1, -1e9));
    }

    if (const double kp = finiteOr (layer.kp, -1000.0); kp > -500.0)
        setReal (e, n.kp, kp);

    const std::pair<int, const juce::Identifier*> options[] = {
        { layer.an, &n.an }, { layer.dr, &n.dr }, { layer.vo, &n.vo }, { layer.pc, &n.pc }
    };

    for (const auto& [value, name] : options)
        if (value != 0)
            e.setAttribute (*name, value);

    // The pair is left out only when it spans 0..1 to within rounding. With p0 at 0.25 and p1 at
    // 1, both are written.
    const double p0 = finiteOr (layer.p0, 0.0), p1 = finiteOr (layer.p1, 1.0);

    if (p0 > 1e-12 || p1 < 0.999999999999)
    {
        setReal (e, n.p0, p0);
        setReal (e, n.p1, p1);
    }

    // lb, lp and ae are stored only while ft is set, so saving with ft at 0 loses them.
    if (layer.ft != 0)
    {
        e.setAttribute (n.ft, layer.ft);
        setReal (e, n.lb, finiteOr (layer.lb, 0.25));

        if (layer.lp)
            setFlag (e, n.lp);

        if (layer.ae)
            setFlag (e, n.ae);
    }

    // XG is not written; generateMissingLayerCurve() can rebuild it from two or more XS points.
    ChildListBuilder children (e);
    writeCurvePointsXml (children, n.XS, layer.XS);
    writeCurvePointsXml (children, n.XD, layer.XD);
    writeCurvePointsXml (children, n.XV, layer.XV);
}

void writeChop (ChildListBuilder& note, const ChopSettings& chop)
{
    const auto& n = names();
    auto& e = note.create (n.Chop);
    e.setAttribute (n.mode, chop.mode);
    e.setAttribute (n.slices, chop.slices);
    setReal (e, n.gap, finiteOr (chop.gap, 0.1));
    e.setAttribute (n.curve, chop.curve ? 1 : 0);

    // Written only when false, so absence has to read as true.
    if (! chop.xw)
        e.setAttribute (n.xw, 0);

    if (const double rs = finiteOr (chop.rs, 0.0); rs > 0.001)
        setReal (e, n.rs, rs);

    if (const double re = finiteOr (chop.re, 1.0); re < 0.999)
        setReal (e, n.re, re);

    if (chop.ra0 >= 0)
        e.setAttribute (n.ra0, chop.ra0);

    if (chop.ra1 >= 0)
        e.setAttribute (n.ra1, chop.ra1);

    if (chop.mode > 0)
    {
        setReal (e, n.rlen, finiteOr (chop.rlen, 4.0));
        setReal (e, n.rrate, finiteOr (chop.rrate, 1.0));
    }

    ChildListBuilder children (e);
    // An upper bound, since the CRG children are added only when mode is above 0.
    children.reserve (chop.CSP.size() + chop.CVP.size() + chop.CGP.size() + chop.CSlice.size() + chop.CRG.size());

    // CSP points keep time and value alone; their handles and broken flag are not stored.
    for (const auto& point : chop.CSP)
    {
        auto& child = children.create (n.CSP);
        setReal (child, n.t, finiteOr (point.t, 0.0));
        setReal (child, n.p, finiteOr (point.v, 0.0));
    }

    writeChopPoints (children, n.CVP, chop.CVP);
    writeChopPoints (children, n.CGP, chop.CGP);

    for (const double time : chop.CSlice)
        setReal (children.create (n.CSlice), n.t, finiteOr (time, 0.0));

    // As with rlen and rrate above, the ranges are not kept by a save at mode 0.
    if (chop.mode > 0)
    {
        for (const auto& range : chop.CRG)
        {
            auto& child = children.create (n.CRG);
            setReal (child, n.s, finiteOr (range.s, 0.0));
            setReal (child, n.e, finiteOr (range.e, 0.0));
        }
    }
}

} // namespace quirkstave::sketchxml
