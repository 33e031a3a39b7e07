/*
 * Turns notes, automation lanes and States into their stored XML through one set of templates that
 * know only the writer's calls, so tree and text output get the same tags, attributes and order.
 * Control runs downwards: writeStates calls writeNotes and writeLanes, these call the writer of
 * one note or lane, and that one reaches the modulation, chop and point writers. An element's
 * attributes go out before its first child, and open and close calls must pair up. Many values are
 * left out when they match what the reader in StoredFormReading.h assumes for a missing attribute,
 * so a default changed on one side must change on the other.
 */
#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"
#include "model/NoteSequence.h"
#include "sketch/LfoKeys.h"
#include "sketch/XmlNames.h"
#include "sketch/XmlTextWriter.h"
#include "sketch/XmlValues.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The stored forms of notes, lanes and States written once, for two destinations: an XmlElement
// tree (XmlTreeWriter) and text straight away (XmlTextWriter). A writer offers open (tag),
// attribute (name, int or String), real (name, finite double) and close (). Any thread.

namespace quirkstave::sketchxml
{

/** Builds an XmlElement tree from the same calls as XmlTextWriter, in linear time (children are
    collected per level and prepended back to front when the level closes). */
class XmlTreeWriter
{
public:
    void open (const juce::Identifier& tag)
    {
        // The raw pointer stays usable after the move, because root or the parent's child list
        // then owns the element at the same address. An open at depth 0 starts a new tree and
        // replaces a root that was not taken.
        auto element = std::make_unique<juce::XmlElement> (tag);
        auto* raw = element.get ();

        if (depth == 0)
            root = std::move (element);
        else
            levels[depth - 1].children.push_back (std::move (element));

        // Levels are added but not removed, so siblings at the same depth reuse one entry and the
        // storage of its child list.
        if (depth == levels.size ())
            levels.emplace_back ();

        levels[depth].element = raw;
        levels[depth].children.clear ();
        ++depth;
    }

    void attribute (const juce::Identifier& name, int value) { top ().setAttribute (name, value); }
    void attribute (const juce::Identifier& name, const juce::String& value) { top ().setAttribute (name, value); }
    void real (const juce::Identifier& name, double value) { top ().setAttribute (name, formatReal (value)); }

    void close ()
    {
        // Needs an open element: depth drops first, so the index is that of the level being
        // closed.
        auto& level = levels[--depth];

        // Prepending reverses the order, so the walk runs backwards: for children A, B, C it
        // prepends C, then B, then A, and the element ends up with A, B, C. Each release hands the
        // child over to the element.
        for (auto it = level.children.rbegin (); it != level.children.rend (); ++it)
            level.element->prependChildElement (it->release ());

        // Only emptied pointers are left here, since the element now owns the children.
        level.children.clear ();
    }

    // Call after the outermost close. The tree moves to the caller, so a second call returns null
    // until another element is opened.
    std::unique_ptr<juce::XmlElement> take ()
    {
        jassert (depth == 0);
        return std::move (root);
    }

private:
    struct Level
    {
        // Not owning: the element belongs to root or to the child list of the level above while it
        // is open.
        juce::XmlElement* element = nullptr;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // Valid only between an open and its close, since it needs a depth of at least 1.
    juce::XmlElement& top () { return *levels[depth - 1].element; }

    std::unique_ptr<juce::XmlElement> root;
    std::vector<Level> levels;
    // The number of open elements, not the size of levels, which may still hold entries from
    // deeper elements closed earlier.
    std::size_t depth = 0;
};

/** Attribute calls onto an element that already exists. */
struct ElementAttributeWriter
{
    // Held by reference, so the element must outlive this writer.
    juce::XmlElement& element;

    void attribute (const juce::Identifier& name, int value) { element.setAttribute (name, value); }
    void attribute (const juce::Identifier& name, const juce::String& value) { element.setAttribute (name, value); }
    void real (const juce::Identifier& name, double value) { element.setAttribute (name, formatReal (value)); }
};

template <typename Writer>
void writeFlag (Writer& w, const juce::Identifier& name)
{
    w.attribute (name, 1); // flags are written only when set, as 1
}

template <typename Writer>
void writeColour (Writer& w, const juce::Identifier& name, std::uint32_t argb)
{
    // The reader casts the int back, so all 32 bits survive: 0xFF16A34A is stored as -15293622.
    w.attribute (name, static_cast<int> (argb)); // ARGB as a signed decimal int
}

//============================================================================== points
/** "t", the value, the four handles together when any is not 0, then "broken" (only with the
    handles, and only where the list stores it). Non-finite numbers are written as the reader's
    defaults: handles 0, "t" 0, the value valueDefault. */
template <typename Writer, typename Point>
void writePointAttributes (Writer& w, const juce::Identifier& valueName, double value, const Point& point,
                           bool withBroken, double valueDefault)
{
    const auto& n = names ();
    // Cleaned before the test below, because NaN compares unequal to 0 and would otherwise bring
    // in the whole handle block.
    const double hix = finiteOr (point.hix, 0.0), hiy = finiteOr (point.hiy, 0.0);
    const double hox = finiteOr (point.hox, 0.0), hoy = finiteOr (point.hoy, 0.0);

    w.real (n.t, finiteOr (point.t, 0.0));
    w.real (valueName, finiteOr (value, valueDefault));

    // One handle that is not 0 writes all four: hox = 0.25 with the rest 0 gives three zeros and
    // 0.25. With none written, the reader fills in 0 for each and takes broken as false.
    if (hix != 0.0 || hiy != 0.0 || hox != 0.0 || hoy != 0.0)
    {
        w.real (n.hix, hix);
        w.real (n.hiy, hiy);
        w.real (n.hox, hox);
        w.real (n.hoy, hoy);

        if (withBroken && point.broken)
            writeFlag (w, n.broken);
    }
}

/** One child named tag per point, in the list's order. */
template <typename Writer, typename Curve>
void writePoints (Writer& w, const juce::Identifier& tag, const juce::Identifier& valueName, const Curve& points,
                  bool withBroken, double valueDefault = 0.0)
{
    for (const auto& point : points)
    {
        w.open (tag);
        writePointAttributes (w, valueName, pointValue (point), point, withBroken, valueDefault);
        w.close ();
    }
}

//============================================================================== note modulation
namespace detail
{
// Gives the names that readExpressionLayerOf turns back into 0 to 3. Numbers outside that range
// take the nearest end: -2 is written as "pressure", and 7 as "velocity", which reads back as 3.
inline const char* laneName (int lane) noexcept
{
    switch (lane)
    {
        case 1:
            return "slide";
        case 2:
            return "pan";
        default:
            return lane <= 0 ? "pressure" : "velocity";
    }
}

/** "0.0000:ff22c55e,0.5000:ff3b82f6,1.0000:ff16a34a"; positions limited to 0..1 as they are read. */
inline juce::String colourStopsText (const std::vector<ColourStop>& stops)
{
    juce::String text;
    // A full entry such as "0.0000:ff22c55e," takes 16 characters. This is only a reservation, as
    // the hex digits carry no leading zeros.
    text.preallocateBytes (stops.size () * 16);

    for (const auto& stop : stops)
    {
        if (text.isNotEmpty ())
            text << ',';

        // The finite check must come before the clamp, which would let NaN through. An infinite
        // position therefore becomes 0, not 1.
        const double position = std::clamp (finiteOr (static_cast<double> (stop.position), 0.0), 0.0, 1.0);
        text << juce::String (position, 4) << ':' << juce::String::toHexString (stop.colour);
    }

    return text;
}
} // namespace detail

/** An LFO from its form's table (LfoKeys.h): attributes, then curves, in the table's order. */
template <typename Writer, typename Lfo>
void writeLfo (Writer& w, const LfoForm<Lfo>& form, const Lfo& lfo)
{
    // Uses the same table as readLfo, so a key or curve added to the form is both read and
    // written.
    w.open (form.tag);

    for (const auto& key : form.keys)
    {
        std::visit (
            [&] (auto member)
            {
                // The field is a variant of member pointers, and the visit gives each value its
                // own type, which selects the branch below at compile time.
                const auto& value = lfo.*member;
                using T = std::decay_t<decltype (value)>;

                // Real numbers are always written, with the table's fallback in place of a
                // non-finite one. Integers follow the key's write rule: under whenNotNegative, -1
                // is left out and 0 written, while whenNotZero does the opposite.
                if constexpr (std::is_same_v<T, double>)
                    w.real (key.name, finiteOr (value, key.fallback));
                else if constexpr (std::is_same_v<T, bool>)
                {
                    // The reader takes a missing flag as key.fallback != 0.0, so a flag whose
                    // fallback is true needs the always rule for its false to be kept.
                    if (key.write == LfoWrite::always)
                        w.attribute (key.name, value ? 1 : 0);
                    else if (value)
                        writeFlag (w, key.name);
                }
                else if (key.write == LfoWrite::always || (key.write == LfoWrite::whenNotZero && value != 0)
                         || (key.write == LfoWrite::whenNotNegative && value >= 0))
                    w.attribute (key.name, value);
            },
            key.field);
    }

    for (const auto& curve : form.curves)
        std::visit (
            [&] (auto member)
            { writePoints (w, curve.tag, curve.valueName, lfo.*member, curve.writesBroken, curve.valueFallback); },
            curve.field);

    w.close ();
}

template <typename Writer>
void writePitchLfo (Writer& w, const PitchLfo& lfo)
{
    writeLfo (w, pitchLfoForm (), lfo);
}

template <typename Writer>
void writeExpressionLfo (Writer& w, const ExpressionLfo& lfo)
{
    writeLfo (w, expressionLfoForm (), lfo);
}

template <typename Writer>
void writeExpressionLayer (Writer& w, const ExpressionLayer& layer)
{
    const auto& n = names ();
    w.open (n.ExprLayer);
    w.attribute (n.g, layer.g);
    w.attribute (n.ln, juce::String (detail::laneName (layer.ln)));

    // In other cases the attribute is missing and the reader sets ov to -1.
    if (layer.ln >= 3 && layer.ov > 0)
        w.attribute (n.ov, layer.ov);

    // Both are written even at 0: the reader assumes 1 for a missing sp, so leaving out a 0 would
    // change it.
    w.attribute (n.cb, layer.cb);
    w.attribute (n.sp, layer.sp);

    if (layer.ds != 0)
        w.attribute (n.ds, layer.ds);

    if (layer.ss != 0)
        w.attribute (n.ss, layer.ss);

    w.real (n.dp, finiteOr (layer.dp, 1.0));
    w.real (n.cy, finiteOr (layer.cy, 1.0));
    w.real (n.u0, finiteOr (layer.u0, 0.0));
    w.real (n.u1, finiteOr (layer.u1, 1.0));

    if (layer.lk)
        writeFlag (w, n.lk);

    // pa is stored only along with a pl above 1e-9; otherwise both read back as 0.
    if (const double pl = finiteOr (layer.pl, 0.0); pl > 1e-9)
    {
        w.real (n.pa, finiteOr (layer.pa, 0.0));
        w.real (n.pl, pl);
    }

    // -1e9 marks an unset h0, and the test at -1e8 leaves a wide margin around it. h1 depends on
    // h0, so it is not stored when h0 is unset.
    if (const double h0 = finiteOr (layer.h0, -1e9); h0 > -1e8)
    {
        w.real (n.h0, h0);
        w.real (n.h1, finiteOr (layer.h1, -1e9));
    }

    // The unset marker is -1000, which a non-finite kp also becomes, so neither is written.
    if (const double kp = finiteOr (layer.kp, -1000.0); kp > -500.0)
        w.real (n.kp, kp);

    // All four read as 0 when missing, so only other values are written, in this fixed order.
    const std::pair<int, const juce::Identifier*> options[] = {
        {layer.an, &n.an}, {layer.dr, &n.dr}, {layer.vo, &n.vo}, {layer.pc, &n.pc}};

    for (const auto& [value, name] : options)
        if (value != 0)
            w.attribute (*name, value);

    const double p0 = finiteOr (layer.p0, 0.0), p1 = finiteOr (layer.p1, 1.0);

    // The range is stored as a pair once either end leaves the default 0 to 1: p0 = 0 with p1 =
    // 0.5 writes both.
    if (p0 > 1e-12 || p1 < 0.999999999999)
    {
        w.real (n.p0, p0);
        w.real (n.p1, p1);
    }

    // With ft at 0 the other three are not stored, and they read back as lb 0.25 and both flags
    // false.
    if (layer.ft != 0)
    {
        w.attribute (n.ft, layer.ft);
        w.real (n.lb, finiteOr (layer.lb, 0.25));

        if (layer.lp)
            writeFlag (w, n.lp);

        if (layer.ae)
            writeFlag (w, n.ae);
    }

    // The reader also accepts XG children, but that curve is not written here.
    writePoints (w, n.XS, n.p, layer.XS, true);
    writePoints (w, n.XD, n.p, layer.XD, true);
    writePoints (w, n.XV, n.p, layer.XV, true);
    w.close ();
}

/** Chop velocity and gap curves write each handle on its own, and never "broken". */
template <typename Writer>
void writeChopPoints (Writer& w, const juce::Identifier& tag, const AutomationCurve& points)
{
    const auto& n = names ();

    for (const auto& point : points)
    {
        w.open (tag);
        w.real (n.t, finiteOr (point.t, 0.0));
        // The fallback is 1 because the reader assumes 1 for a missing value in both CVP and CGP,
        // unlike CSP, where it is 0.
        w.real (n.p, finiteOr (point.v, 1.0));

        const std::pair<double, const juce::Identifier*> handles[] = {
            {point.hix, &n.hix}, {point.hiy, &n.hiy}, {point.hox, &n.hox}, {point.hoy, &n.hoy}};

        // A missing handle reads as 0, so zero and non-finite ones can be skipped singly: hix =
        // 0.2 alone adds only that attribute.
        for (const auto& [value, name] : handles)
            if (std::isfinite (value) && value != 0.0)
                w.real (*name, value);

        w.close ();
    }
}

template <typename Writer>
void writeChop (Writer& w, const ChopSettings& chop)
{
    const auto& n = names ();
    w.open (n.Chop);
    w.attribute (n.mode, chop.mode);
    w.attribute (n.slices, chop.slices);
    w.real (n.gap, finiteOr (chop.gap, 0.1));
    // Written as 0 or 1 either way, since a missing curve reads as true. xw has the same default,
    // so only its false is stored.
    w.attribute (n.curve, chop.curve ? 1 : 0);

    if (! chop.xw)
        w.attribute (n.xw, 0);

    // Values within 0.001 of the full range are dropped and snap to its ends: rs = 0.0005 reads
    // back as 0, and re = 0.9995 as 1.
    if (const double rs = finiteOr (chop.rs, 0.0); rs > 0.001)
        w.real (n.rs, rs);

    if (const double re = finiteOr (chop.re, 1.0); re < 0.999)
        w.real (n.re, re);

    // 0 is a real value here and is written; a missing ra0 or ra1 reads as -1.
    if (chop.ra0 >= 0)
        w.attribute (n.ra0, chop.ra0);

    if (chop.ra1 >= 0)
        w.attribute (n.ra1, chop.ra1);

    // Rhythm settings are stored only while the mode is above 0. In other modes rlen and rrate
    // read back as 4 and 1, whatever the model held.
    if (chop.mode > 0)
    {
        w.real (n.rlen, finiteOr (chop.rlen, 4.0));
        w.real (n.rrate, finiteOr (chop.rrate, 1.0));
    }

    for (const auto& point : chop.CSP)
    {
        w.open (n.CSP);
        w.real (n.t, finiteOr (point.t, 0.0));
        w.real (n.p, finiteOr (point.v, 0.0));
        w.close ();
    }

    writeChopPoints (w, n.CVP, chop.CVP);
    writeChopPoints (w, n.CGP, chop.CGP);

    for (const double time : chop.CSlice)
    {
        w.open (n.CSlice);
        w.real (n.t, finiteOr (time, 0.0));
        w.close ();
    }

    // The mode is tested a second time because these are child elements, which have to follow the
    // attributes written above.
    if (chop.mode > 0)
    {
        for (const auto& range : chop.CRG)
        {
            w.open (n.CRG);
            w.real (n.s, finiteOr (range.s, 0.0));
            w.real (n.e, finiteOr (range.e, 0.0));
            w.close ();
        }
    }

    w.close ();
}

//============================================================================== note
template <typename Writer>
void writeNoteAttributes (Writer& w, const NoteData& note)
{
    const auto& n = names ();

    w.attribute (n.nn, note.nn);

    if (std::isfinite (note.mp) && note.mp != 0.0)
        w.real (n.mp, note.mp);

    w.real (n.start, finiteOr (note.start, 0.0));
    w.real (n.len, finiteOr (note.len, 1.0));
    w.attribute (n.vel, note.vel);

    if (note.sgrp > 0)
        w.attribute (n.sgrp, note.sgrp);

    // Keys below 1 mean no link, and readLinkKey turns a missing one into 0.
    if (note.jik > 0)
        w.attribute (n.jik, note.jik);

    // The ratio has meaning only with its key. Without jif, the reader gives 1 for jin and jid and
    // false for jim.
    if (note.jif > 0)
    {
        w.attribute (n.jif, note.jif);
        w.attribute (n.jin, note.jin);
        w.attribute (n.jid, note.jid);

        if (note.jim)
            writeFlag (w, n.jim);
    }

    if (note.och > 0)
        w.attribute (n.och, note.och);

    w.attribute (n.relVel, note.relVel);

    if (note.hasCustomColours)
    {
        // The presence of colA is what makes the reader set hasCustomColours and look at the other
        // colour attributes, so it is written whatever its value.
        writeColour (w, n.colA, note.colA);
        writeColour (w, n.colB, note.colB);

        // One or two stops count as none when read, so they are not stored.
        if (note.colStops.size () >= 3)
            w.attribute (n.colStops, detail::colourStopsText (note.colStops));

        if (note.desDef)
            writeFlag (w, n.desDef);
    }

    const std::pair<bool, const juce::Identifier*> flags[] = {
        {note.ghosted, &n.ghosted}, {note.solo, &n.solo}, {note.prEd, &n.prEd},
        {note.slEd, &n.slEd},       {note.paEd, &n.paEd},
    };

    for (const auto& [set, name] : flags)
        if (set)
            writeFlag (w, *name);

    // A negative width is not stored, and the reader then leaves the field as NoteData sets it.
    if (std::isfinite (note.lineW) && note.lineW >= 0.0f)
        w.real (n.lineW, static_cast<double> (note.lineW));

    if (std::isfinite (note.opac) && note.opac < 0.999f)
        w.real (n.opac, static_cast<double> (note.opac));

    if (note.hasPointColour)
        writeColour (w, n.ptCol, note.ptCol);

    // Without wSrc the reader falls back on impliedWidthSource, and if that is 0 too, it leaves
    // all four width fields untouched.
    if (note.wSrc != 0)
    {
        w.attribute (n.wSrc, note.wSrc);

        if (note.wCC >= 0)
            w.attribute (n.wCC, note.wCC);

        if (note.wRng != 0)
            w.attribute (n.wRng, note.wRng);

        if (note.wInv)
            writeFlag (w, n.wInv);
    }

    if (note.exprCol != 0)
    {
        w.attribute (n.exprCol, note.exprCol);
        w.attribute (n.exprGrad, note.exprGrad);

        if (note.exprCCLane >= 0)
            w.attribute (n.exprCCLane, note.exprCCLane);
    }
}

/** The one stored form of a note (see writeNotesXml). */
template <typename Writer>
void writeNoteXml (Writer& w, const NoteData& note)
{
    const auto& n = names ();
    w.open (n.Note);
    writeNoteAttributes (w, note);

    // The same condition as for the exprCol attribute, so gradient stops are stored only for a
    // note that has an expression colour source.
    if (note.exprCol != 0)
    {
        for (const auto& stop : note.ExprGS)
        {
            w.open (n.ExprGS);
            w.real (n.p, finiteOr (static_cast<double> (stop.position), 0.0));
            writeColour (w, n.c, stop.colour);
            w.close ();
        }
    }

    // Not done through writePoints, because the end marker org must be added before each element
    // closes.
    for (const auto& point : note.PP)
    {
        w.open (n.PP);
        writePointAttributes (w, n.p, point.p, point, true, 0.0);

        if (point.org)
            writeFlag (w, n.org);

        w.close ();
    }

    writePoints (w, n.PressP, n.v, note.PressP, true);
    writePoints (w, n.SlideP, n.v, note.SlideP, true);
    writePoints (w, n.PanP, n.v, note.PanP, true);

    for (const auto& lfo : note.LFO)
        writePitchLfo (w, lfo);

    for (const auto& lfo : note.ExprLFO)
        writeExpressionLfo (w, lfo);

    for (const auto& layer : note.ExprLayer)
        writeExpressionLayer (w, layer);

    // The reader sets hasChop as soon as it meets a Chop element, so writing one without the flag
    // would switch the chop on.
    if (note.hasChop)
        writeChop (w, note.Chop);

    w.close ();
}

template <typename Writer>
void writeNotes (Writer& w, const std::vector<NoteData>& notes)
{
    // The element is written even for an empty list.
    w.open (names ().Notes);

    for (const auto& note : notes)
        writeNoteXml (w, note);

    w.close ();
}

//============================================================================== lanes and States
template <typename Writer>
void writeLaneLfo (Writer& w, const LaneLfo& lfo)
{
    writeLfo (w, laneLfoForm (), lfo);
}

template <typename Writer>
void writeLane (Writer& w, const CCAutomationLane& lane)
{
    const auto& n = names ();
    w.open (n.CCLane);
    w.attribute (n.id, lane.id);
    w.attribute (n.cc, lane.cc);
    w.attribute (n.ch, lane.ch);
    w.attribute (n.name, lane.name);
    writeColour (w, n.color, lane.color);
    // A non-finite default value is stored as 0.5.
    w.real (n.defVal, finiteOr (lane.defVal, 0.5));
    writePoints (w, n.CCP, n.v, lane.CCP, true);

    for (const auto& lfo : lane.CCLFO)
        writeLaneLfo (w, lfo);

    w.close ();
}

template <typename Writer>
void writeLanes (Writer& w, const std::vector<CCAutomationLane>& lanes)
{
    w.open (names ().CCLanes);

    for (const auto& lane : lanes)
        writeLane (w, lane);

    w.close ();
}

/** Nothing for an empty list (see writeStatesXml). */
template <typename Writer>
void writeStates (Writer& w, const NoteSequence::StateList& states, int currentId, int nextId)
{
    if (states.empty ())
        return;

    const auto& n = names ();
    w.open (n.States);
    w.attribute (n.current, currentId);
    w.attribute (n.next, nextId);

    for (const auto& state : states)
    {
        w.open (n.State);
        w.attribute (n.id, state.id);
        w.attribute (n.name, state.name);
        // Stands in for a null note list, so such a State still gets an empty Notes element.
        static const std::vector<NoteData> none;
        writeNotes (w, state.notes != nullptr ? *state.notes : none);

        // Null and empty lane lists are stored alike, with no CCLanes element, though writeLanes
        // itself would write an empty one.
        if (state.ccLanes != nullptr && ! state.ccLanes->empty ())
            writeLanes (w, *state.ccLanes);

        w.close ();
    }

    w.close ();
}

} // namespace quirkstave::sketchxml
