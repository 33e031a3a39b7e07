#include "sketch/NoteXml.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

#include <algorithm>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
/** "0.0000:ff22c55e,0.5000:ff3b82f6,1.0000:ff16a34a"; positions limited to 0..1 as they are read. */
juce::String colourStopsText (const std::vector<ColourStop>& stops)
{
    juce::String text;
    text.preallocateBytes (stops.size() * 16);

    for (const auto& stop : stops)
    {
        if (text.isNotEmpty())
            text << ',';

        const double position = std::clamp (finiteOr (static_cast<double> (stop.position), 0.0), 0.0, 1.0);
        text << juce::String (position, 4) << ':' << juce::String::toHexString (stop.colour);
    }

    return text;
}

void writeAttributes (juce::XmlElement& e, const NoteData& note)
{
    const auto& n = names();

    e.setAttribute (n.nn, note.nn);

    if (std::isfinite (note.mp) && note.mp != 0.0)
        setReal (e, n.mp, note.mp);

    setReal (e, n.start, finiteOr (note.start, 0.0));
    setReal (e, n.len, finiteOr (note.len, 1.0));
    e.setAttribute (n.vel, note.vel);

    if (note.sgrp > 0)
        e.setAttribute (n.sgrp, note.sgrp);

    if (note.jik > 0)
        e.setAttribute (n.jik, note.jik);

    if (note.jif > 0)
    {
        e.setAttribute (n.jif, note.jif);
        e.setAttribute (n.jin, note.jin);
        e.setAttribute (n.jid, note.jid);

        if (note.jim)
            setFlag (e, n.jim);
    }

    if (note.och > 0)
        e.setAttribute (n.och, note.och);

    e.setAttribute (n.relVel, note.relVel);

    if (note.hasCustomColours)
    {
        setColour (e, n.colA, note.colA);
        setColour (e, n.colB, note.colB);

        if (note.colStops.size() >= 3)
            e.setAttribute (n.colStops, colourStopsText (note.colStops));

        if (note.desDef)
            setFlag (e, n.desDef);
    }

    const std::pair<bool, const juce::Identifier*> flags[] = {
        { note.ghosted, &n.ghosted }, { note.solo, &n.solo }, { note.prEd, &n.prEd },
        { note.slEd, &n.slEd },       { note.paEd, &n.paEd },
    };

    for (const auto& [set, name] : flags)
        if (set)
            setFlag (e, *name);

    if (std::isfinite (note.lineW) && note.lineW >= 0.0f)
        setReal (e, n.lineW, static_cast<double> (note.lineW));

    if (std::isfinite (note.opac) && note.opac < 0.999f)
        setReal (e, n.opac, static_cast<double> (note.opac));

    if (note.hasPointColour)
        setColour (e, n.ptCol, note.ptCol);

    if (note.wSrc != 0)
    {
        e.setAttribute (n.wSrc, note.wSrc);

        if (note.wCC >= 0)
            e.setAttribute (n.wCC, note.wCC);

        if (note.wRng != 0)
            e.setAttribute (n.wRng, note.wRng);

        if (note.wInv)
            setFlag (e, n.wInv);
    }

    if (note.exprCol != 0)
    {
        e.setAttribute (n.exprCol, note.exprCol);
        e.setAttribute (n.exprGrad, note.exprGrad);

        if (note.exprCCLane >= 0)
            e.setAttribute (n.exprCCLane, note.exprCCLane);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> writeNoteXml (const NoteData& note)
{
    const auto& n = names();
    auto e = std::make_unique<juce::XmlElement> (n.Note);
    writeAttributes (*e, note);

    ChildListBuilder children (*e);
    children.reserve ((note.exprCol != 0 ? note.ExprGS.size() : 0) + note.PP.size() + note.PressP.size()
                      + note.SlideP.size() + note.PanP.size() + note.LFO.size() + note.ExprLFO.size()
                      + note.ExprLayer.size() + 1);

    if (note.exprCol != 0)
    {
        for (const auto& stop : note.ExprGS)
        {
            auto& child = children.create (n.ExprGS);
            setReal (child, n.p, finiteOr (static_cast<double> (stop.position), 0.0));
            setColour (child, n.c, stop.colour);
        }
    }

    for (const auto& point : note.PP)
    {
        auto& child = children.create (n.PP);
        writePointAttributes (child, n.p, point.p, point, true, 0.0);

        if (point.org)
            setFlag (child, n.org);
    }

    writePointList (children, n.PressP, n.v, note.PressP, true);
    writePointList (children, n.SlideP, n.v, note.SlideP, true);
    writePointList (children, n.PanP, n.v, note.PanP, true);

    for (const auto& lfo : note.LFO)
        writePitchLfo (children, lfo);

    for (const auto& lfo : note.ExprLFO)
        writeExpressionLfo (children, lfo);

    for (const auto& layer : note.ExprLayer)
        writeExpressionLayer (children, layer);

    if (note.hasChop)
        writeChop (children, note.Chop);

    children.finish();
    return e;
}

std::unique_ptr<juce::XmlElement> writeNotesXml (const std::vector<NoteData>& notes)
{
    auto list = std::make_unique<juce::XmlElement> (names().Notes);
    ChildListBuilder children (*list);
    children.reserve (notes.size());

    for (const auto& note : notes)
        children.add (writeNoteXml (note));

    children.finish();
    return list;
}

void writeCurvePointsXml (ChildListBuilder& parent, const juce::Identifier& tag,
                          const std::vector<AutomationPoint>& points)
{
    writePointList (parent, tag, names().p, points, true);
}

} // namespace quirkstave
