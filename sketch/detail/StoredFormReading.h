#pragma once

#include "model/NoteData.h"
#include "sketch/FastXml.h"
#include "sketch/LfoKeys.h"
#include "sketch/NoteValidation.h"
#include "sketch/XmlNames.h"
#include "sketch/XmlValues.h"
#include "sketch/detail/NoteModulationXml.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

// The stored form of a note read once, from two kinds of element: juce::XmlElement and
// FastXmlElement, which share the accessors used here. Any thread.

namespace quirkstave::sketchxml
{

inline bool isTag (const FastXmlElement& element, const juce::Identifier& tag) noexcept
{
    return element.isTag (tag.toString ().toRawUTF8 ());
}

template <typename Element>
double readRealOf (const Element& e, juce::StringRef name, double fallback)
{
    return e.getDoubleAttribute (name, fallback);
}

template <typename Element>
int readIntOf (const Element& e, juce::StringRef name, int fallback)
{
    return e.getIntAttribute (name, fallback);
}

template <typename Element>
bool readFlagOf (const Element& e, juce::StringRef name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}

template <typename Element>
std::uint32_t readColourOf (const Element& e, juce::StringRef name, std::uint32_t fallback)
{
    return static_cast<std::uint32_t> (e.getIntAttribute (name, static_cast<int> (fallback)));
}

/** "t", the value under valueName and the four handles (each 0 when absent), "broken". */
template <typename Element>
AutomationPoint readPoint (const Element& element, juce::StringRef valueName, double valueDefault,
                           bool readBroken = true)
{
    const auto& n = names ();
    AutomationPoint point;
    point.t = readRealOf (element, n.t, 0.0);
    point.v = readRealOf (element, valueName, valueDefault);
    point.hix = readRealOf (element, n.hix, 0.0);
    point.hiy = readRealOf (element, n.hiy, 0.0);
    point.hox = readRealOf (element, n.hox, 0.0);
    point.hoy = readRealOf (element, n.hoy, 0.0);
    point.broken = readBroken && readFlagOf (element, n.broken, false);
    return point;
}

template <typename Element>
AutomationPoint readCurvePoint (const Element& element)
{
    return readPoint (element, names ().p, 0.0);
}

//============================================================================== modulation
/** An LFO from its form's table (LfoKeys.h). At most maxCurvePointsRead points per curve. */
template <typename Element, typename Lfo>
Lfo readLfo (const Element& e, const LfoForm<Lfo>& form)
{
    Lfo lfo;

    for (const auto& key : form.keys)
    {
        std::visit (
            [&] (auto member)
            {
                auto& value = lfo.*member;
                using T = std::decay_t<decltype (value)>;

                if constexpr (std::is_same_v<T, double>)
                {
                    value = readRealOf (e, key.name, key.fallback);

                    if (form.finiteOnly)
                        value = finiteOr (value, key.fallback);
                }
                else if constexpr (std::is_same_v<T, bool>)
                    value = readFlagOf (e, key.name, key.fallback != 0.0);
                else
                {
                    value = readIntOf (e, key.name, static_cast<int> (key.fallback));

                    if (key.clamps ())
                        value = std::clamp (value, key.lo, key.hi);
                }
            },
            key.field);
    }

    for (auto* child : e.getChildIterator ())
    {
        for (const auto& curve : form.curves)
        {
            if (! isTag (*child, curve.tag))
                continue;

            auto point = readPoint (*child, curve.valueName, curve.valueFallback);

            if (form.finiteOnly)
                for (double* number : {&point.t, &point.v, &point.hix, &point.hiy, &point.hox, &point.hoy})
                    *number = finiteOr (*number, 0.0);

            std::visit (
                [&] (auto member)
                {
                    auto& list = lfo.*member;
                    using Point = typename std::decay_t<decltype (list)>::value_type;

                    if constexpr (std::is_same_v<Point, PitchPoint>)
                        appendCapped (list, toPitchPoint (point));
                    else
                        appendCapped (list, point);
                },
                curve.field);
            break;
        }
    }

    return lfo;
}

template <typename Element>
PitchLfo readPitchLfoOf (const Element& e)
{
    return readLfo (e, pitchLfoForm ());
}

template <typename Element>
ExpressionLfo readExpressionLfoOf (const Element& e)
{
    return readLfo (e, expressionLfoForm ());
}

/** False when the layer names an unknown lane and is dropped. */
template <typename Element>
bool readExpressionLayerOf (const Element& e, ExpressionLayer& layer)
{
    const auto& n = names ();
    layer = ExpressionLayer ();
    layer.g = readIntOf (e, n.g, 0);

    const auto lane = e.getStringAttribute (n.ln);

    if (lane.isEmpty ())
        layer.ln = std::clamp (readIntOf (e, n.tg, 0), 0, 2);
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
    { return std::clamp (readIntOf (e, name, fallback), 0, hi); };

    layer.ov = readIntOf (e, n.ov, -1);
    layer.cb = mode (n.cb, 0, 2);
    layer.sp = mode (n.sp, 1, 2);
    layer.ds = mode (n.ds, 0, 2);
    layer.ss = mode (n.ss, 0, 2);
    layer.dp = readRealOf (e, n.dp, 1.0);
    layer.cy = readRealOf (e, n.cy, 1.0);
    layer.u0 = readRealOf (e, n.u0, 0.0);
    layer.u1 = readRealOf (e, n.u1, 1.0);
    layer.lk = readFlagOf (e, n.lk, false);
    layer.pa = readRealOf (e, n.pa, 0.0);
    layer.pl = readRealOf (e, n.pl, 0.0);
    layer.h0 = readRealOf (e, n.h0, -1e9);
    layer.h1 = readRealOf (e, n.h1, -1e9);
    layer.kp = readRealOf (e, n.kp, -1000.0);
    layer.an = mode (n.an, 0, 2);
    layer.dr = mode (n.dr, 0, 2);
    layer.vo = readIntOf (e, n.vo, 0) != 0 ? 1 : 0;
    layer.pc = readIntOf (e, n.pc, 0) != 0 ? 1 : 0;
    layer.p0 = readRealOf (e, n.p0, 0.0);
    layer.p1 = readRealOf (e, n.p1, 1.0);
    layer.ft = mode (n.ft, 0, 1);
    layer.lb = readRealOf (e, n.lb, 0.25);
    layer.lp = readFlagOf (e, n.lp, false);
    layer.ae = readFlagOf (e, n.ae, false);

    for (auto* child : e.getChildIterator ())
    {
        if (isTag (*child, n.XS))
            appendCapped (layer.XS, readCurvePoint (*child));
        else if (isTag (*child, n.XD))
            appendCapped (layer.XD, readCurvePoint (*child));
        else if (isTag (*child, n.XV))
            appendCapped (layer.XV, readCurvePoint (*child));
        else if (isTag (*child, n.XG))
            appendCapped (layer.XG, toPitchPoint (readCurvePoint (*child)));
    }

    return true;
}

template <typename Element>
ChopSettings readChopOf (const Element& e)
{
    const auto& n = names ();
    ChopSettings chop;
    // The mode is kept as read (above 0 plays the rhythm); a slice count from a file drives loops
    // in the chop tools, so it stays small.
    chop.mode = readIntOf (e, n.mode, 0);
    chop.slices = std::clamp (readIntOf (e, n.slices, 4), 1, 256);
    chop.gap = readRealOf (e, n.gap, 0.1);
    chop.curve = readFlagOf (e, n.curve, true);
    chop.xw = readFlagOf (e, n.xw, true);
    chop.rs = readRealOf (e, n.rs, 0.0);
    chop.re = readRealOf (e, n.re, 1.0);
    chop.ra0 = readIntOf (e, n.ra0, -1);
    chop.ra1 = readIntOf (e, n.ra1, -1);
    chop.rlen = readRealOf (e, n.rlen, 4.0);
    chop.rrate = readRealOf (e, n.rrate, 1.0);

    for (auto* child : e.getChildIterator ())
    {
        if (isTag (*child, n.CSP))
            appendCapped (chop.CSP, readPoint (*child, n.p, 0.0, false));
        else if (isTag (*child, n.CVP))
            appendCapped (chop.CVP, readPoint (*child, n.p, 1.0, false));
        else if (isTag (*child, n.CGP))
            appendCapped (chop.CGP, readPoint (*child, n.p, 1.0, false));
        else if (isTag (*child, n.CSlice))
            appendCapped (chop.CSlice, readRealOf (*child, n.t, 0.0));
        else if (isTag (*child, n.CRG))
            appendCapped (chop.CRG, ChopRange{readRealOf (*child, n.s, 0.0), readRealOf (*child, n.e, 0.0)});
    }

    return chop;
}

//============================================================================== note
namespace detail
{
/** "0.0000:ff22c55e,...": entries without a ":" after their first character are skipped, and so
    are entries whose position is not a finite number. The position is the text before the first
    ":" (":5:ff" is position 0, colour 0x5ff). One or two stops mean none. */
std::vector<ColourStop> parseColourStops (const juce::String& text);

/** A pitch point with the end-marker value its file stored (the low 8 bits of "org"): validation
    tells 1 from larger values, which the model's flag cannot. */
struct StoredPitchPoint
{
    PitchPoint point;
    int marker = 0;
};

} // namespace detail

/** How a note's text is taken. */
enum class StoredRead
{
    asStored,  // the numbers as they stand, the layers generated at once
    checked,   // the program's documents: checkStoredNote follows and generates the layers
    extraction // validateNote follows, and a pitch point keeps its end marker only for a stored 1
};

namespace detail
{
/** Sorts the points, repairs the end marker of old files and stores them in the curve. */
void storePitchPoints (std::vector<StoredPitchPoint>& points, StoredRead read, PitchCurve& curve);

template <typename Element>
int readLinkKey (const Element& e, juce::StringRef name)
{
    const int key = readIntOf (e, name, 0);
    return key < 1 ? 0 : key;
}

template <typename Element>
int readRatioTerm (const Element& e, juce::StringRef name)
{
    const int term = readIntOf (e, name, 1);
    return term <= 0 ? 1 : std::min (term, 1000000);
}

/** impliedWidthSource: the "wSrc" an old sketch's "assignWidthSrc" gives notes without one. */
template <typename Element>
void readNoteAttributes (const Element& e, NoteData& note, int impliedWidthSource)
{
    const auto& n = names ();

    note.nn = readIntOf (e, n.nn, 60);
    note.mp = readRealOf (e, n.mp, 0.0);
    note.start = readRealOf (e, n.start, 0.0);
    note.len = readRealOf (e, n.len, 1.0);
    note.vel = readIntOf (e, n.vel, 100);
    note.sgrp = readIntOf (e, n.sgrp, 0);
    note.jik = readLinkKey (e, n.jik);
    note.jif = readLinkKey (e, n.jif);
    note.jin = readRatioTerm (e, n.jin);
    note.jid = readRatioTerm (e, n.jid);
    note.jim = readIntOf (e, n.jim, 0) != 0;
    note.och = std::clamp (readIntOf (e, n.och, 0), 0, 15);
    note.relVel = readIntOf (e, n.relVel, 64);

    if (e.hasAttribute (n.colA))
    {
        note.hasCustomColours = true;
        note.colA = readColourOf (e, n.colA, note.colA);
        note.colB = readColourOf (e, n.colB, 0xFF16A34Au);
        note.colStops = parseColourStops (e.getStringAttribute (n.colStops));
        note.desDef = readFlagOf (e, n.desDef, false);
    }

    note.ghosted = readFlagOf (e, n.ghosted, false);
    note.solo = readFlagOf (e, n.solo, false);
    note.prEd = readFlagOf (e, n.prEd, false);
    note.slEd = readFlagOf (e, n.slEd, false);
    note.paEd = readFlagOf (e, n.paEd, false);

    if (e.hasAttribute (n.lineW))
        note.lineW = toFloat (readRealOf (e, n.lineW, -1.0));

    if (e.hasAttribute (n.opac))
        note.opac = toFloat (readRealOf (e, n.opac, 1.0));

    if (e.hasAttribute (n.ptCol))
    {
        note.hasPointColour = true;
        note.ptCol = readColourOf (e, n.ptCol, note.ptCol);
    }

    const bool storedWidthSource = e.hasAttribute (n.wSrc);

    if (storedWidthSource || impliedWidthSource != 0)
    {
        const int source = storedWidthSource ? readIntOf (e, n.wSrc, 0) : impliedWidthSource;

        if (source >= 0 && source <= 7)
            note.wSrc = source;

        note.wCC = readIntOf (e, n.wCC, -1);
        note.wRng = std::clamp (readIntOf (e, n.wRng, 0), 0, 2);
        note.wInv = readFlagOf (e, n.wInv, false);
    }

    if (e.hasAttribute (n.exprCol))
    {
        if (const int source = readIntOf (e, n.exprCol, 0); source >= 0 && source <= 7)
            note.exprCol = source;

        note.exprGrad = readIntOf (e, n.exprGrad, 0);
        note.exprCCLane = readIntOf (e, n.exprCCLane, -1);
    }
}

template <typename Element>
void readNoteChildren (const Element& e, NoteData& note, std::vector<StoredPitchPoint>& pitchPoints,
                       bool regenerateLayers)
{
    const auto& n = names ();

    for (auto* child : e.getChildIterator ())
    {
        const auto& c = *child;

        if (isTag (c, n.PP))
            appendCapped (pitchPoints,
                          StoredPitchPoint{toPitchPoint (readCurvePoint (c)), readIntOf (c, n.org, 0) & 0xff});
        else if (isTag (c, n.PressP))
            appendCapped (note.PressP, readPoint (c, n.v, 0.0));
        else if (isTag (c, n.SlideP))
            appendCapped (note.SlideP, readPoint (c, n.v, 0.0));
        else if (isTag (c, n.PanP))
            appendCapped (note.PanP, readPoint (c, n.v, 0.0));
        else if (isTag (c, n.ExprGS))
            appendCapped (note.ExprGS,
                          ColourStop{toFloat (readRealOf (c, n.p, 0.0)), readColourOf (c, n.c, 0xFFFFFFFFu)},
                          maxModulatorsRead);
        else if (isTag (c, n.LFO))
            appendCapped (note.LFO, readPitchLfoOf (c), maxModulatorsRead);
        else if (isTag (c, n.ExprLFO))
            appendCapped (note.ExprLFO, readExpressionLfoOf (c), maxModulatorsRead);
        else if (isTag (c, n.ExprLayer))
        {
            // Only kept layers are generated: the hook's work is not spent on ignored ones.
            ExpressionLayer layer;

            if (readExpressionLayerOf (c, layer) && appendCapped (note.ExprLayer, std::move (layer), maxModulatorsRead)
                && regenerateLayers)
                generateMissingLayerCurve (note.ExprLayer.back (), note.len);
        }
        else if (isTag (c, n.Chop))
        {
            note.hasChop = true;
            note.Chop = readChopOf (c);
        }
    }
}
} // namespace detail

/** A checked read generates the layers later, from checked numbers only. scratch holds the pitch
    points while they are sorted; a reader of many notes passes the same one to each. */
template <typename Element>
void readStoredNoteInto (const Element& element, NoteData& note, StoredRead read, int impliedWidthSource,
                         std::vector<detail::StoredPitchPoint>& scratch)
{
    scratch.clear ();
    detail::readNoteAttributes (element, note, impliedWidthSource);
    detail::readNoteChildren (element, note, scratch, read == StoredRead::asStored);
    detail::storePitchPoints (scratch, read, note.PP);
    note.resolveAnchorIndices ();
}

template <typename Element>
NoteData readStoredNote (const Element& element, StoredRead read, int impliedWidthSource = 0)
{
    NoteData note;
    std::vector<detail::StoredPitchPoint> pitchPoints;
    readStoredNoteInto (element, note, read, impliedWidthSource, pitchPoints);
    return note;
}

/** readValidNoteXml for either kind of element. */
template <typename Element>
bool readValidStoredNote (const Element& element, NoteData& note, std::size_t& pointBudget, juce::String& reason,
                          const NoteLimits& limits, int impliedWidthSource = 0)
{
    note = readStoredNote (element, StoredRead::extraction, impliedWidthSource);
    return validateNote (note, pointBudget, reason, limits);
}

} // namespace quirkstave::sketchxml
