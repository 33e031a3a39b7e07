/*
 * Converts the document's smaller parts between plain values and XML: parameter mappings, saved
 * designs and gradients, video markers, extension entries, custom note settings, trigger routes
 * and trigger cues. Readers give a missing attribute its default and bound how much they keep, so
 * a damaged list yields fewer or plainer entries, not a failure. Routes are spread over the root:
 * their values are numbered attributes and their curves are children with the same number in the
 * tag. Cues are added to a list that the caller holds, because their default names and colours
 * depend on how many are already there.
 */
#include "sketch/detail/SketchDocumentParts.h"

#include <cmath>

namespace quirkstave::parts
{
using namespace sketchxml;

namespace
{
// The finite test comes before the clamp because a NaN compares false with both limits and would
// pass through jlimit. An infinity gives 0, not 1; a finite 1.7 gives 1.
float readUnitFloat (double value) noexcept
{
    return std::isfinite (value) ? (float) juce::jlimit (0.0, 1.0, value) : 0.0f;
}

// The fallback serves twice: for an attribute that is absent and for one whose number is not
// finite.
double finiteAttribute (const juce::XmlElement& e, const char* name, double fallback)
{
    return finiteOr (e.getDoubleAttribute (name, fallback), fallback);
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> writeParamMappings (const std::vector<ParamMapping>& mappings)
{
    auto e = std::make_unique<juce::XmlElement> ("ParamMappings");
    ChildListBuilder children (*e);

    for (const auto& m : mappings)
    {
        auto& slot = children.create ("Slot");
        slot.setAttribute ("index", m.index);
        slot.setAttribute ("hostedParam", m.hostedParam);
        slot.setAttribute ("fxSlot", m.fxSlot);
        slot.setAttribute ("name", m.name);
        setReal (slot, "value", finiteOr (m.value, 0.0));
    }

    return e;
}

std::vector<ParamMapping> readParamMappings (const juce::XmlElement& element)
{
    std::vector<ParamMapping> list;

    for (auto* c : element.getChildIterator ())
    {
        // The cap is checked before each entry, so the first 128 children are kept and the rest is
        // left out. The child's tag is not checked.
        if (list.size () >= 128)
            break;

        ParamMapping m;
        // The three numbers are taken as stored, without a range check; -1 stands for a missing
        // one.
        m.index = c->getIntAttribute ("index", -1);
        m.hostedParam = c->getIntAttribute ("hostedParam", -1);
        m.name = c->getStringAttribute ("name");
        m.value = finiteAttribute (*c, "value", 0.0);
        m.fxSlot = c->getIntAttribute ("fxSlot", -1);
        list.push_back (m);
    }

    return list;
}

//==============================================================================
juce::String formatColourStops (const std::vector<ColourStop>& stops)
{
    juce::StringArray parts;

    // Each stop becomes position, colon, colour in hex, such as "0.5000:ff22c55e". Four decimals
    // are kept, so 0.33333 is stored as 0.3333 and reads back as that.
    for (const auto& s : stops)
        parts.add (juce::String ((double) s.position, 4) + ":" + juce::String::toHexString ((int) s.colour));

    return parts.joinIntoString (",");
}

std::vector<ColourStop> parseColourStops (const juce::String& text)
{
    std::vector<ColourStop> stops;
    juce::StringArray parts;
    parts.addTokens (text, ",", "");

    for (const auto& part : parts)
    {
        const int colon = part.indexOfChar (':');

        // A part without a colon gives -1 and one with nothing before it gives 0; both are
        // skipped, while the rest of the text is still read. In "0.25:ff00ff00" the colon is at 4,
        // which gives position 0.25 and colour 0xFF00FF00.
        if (colon < 1 || stops.size () >= sketchlimits::maxColourStops)
            continue;

        stops.push_back ({readUnitFloat (part.substring (0, colon).getDoubleValue ()),
                          (std::uint32_t) part.substring (colon + 1).getHexValue32 ()});
    }

    // Counted after the broken parts are gone: a text of three stops with one unreadable leaves
    // two, and the design then has no stops at all, just its two colours. The stops keep the order
    // of the text; nothing sorts them.
    if (stops.size () < 3)
        stops.clear ();

    return stops;
}

std::unique_ptr<juce::XmlElement> writeSavedDesigns (const std::vector<SavedDesign>& designs)
{
    auto e = std::make_unique<juce::XmlElement> ("SavedDesigns");
    ChildListBuilder children (*e);

    for (const auto& d : designs)
    {
        auto& c = children.create ("Design");
        c.setAttribute ("name", d.name);
        setColour (c, "colA", d.colourA);
        setColour (c, "colB", d.colourB);
        c.setAttribute ("grad", d.gradient ? 1 : 0);

        // Two stops or fewer are not worth writing, since parseColourStops would clear them again.
        if (d.stops.size () > 2)
            c.setAttribute ("colStops", formatColourStops (d.stops));
    }

    return e;
}

std::vector<SavedDesign> readSavedDesigns (const juce::XmlElement& element)
{
    std::vector<SavedDesign> list;

    for (auto* c : element.getChildIterator ())
    {
        if (list.size () >= sketchlimits::maxListEntries)
            break;

        SavedDesign d;
        d.name = c->getStringAttribute ("name", "Design");
        d.colourA = readColour (*c, "colA", 0xFF22C55Eu);
        d.colourB = readColour (*c, "colB", 0xFF16A34Au);
        d.gradient = c->getBoolAttribute ("grad", false);
        // A missing attribute arrives as empty text and so gives no stops.
        d.stops = parseColourStops (c->getStringAttribute ("colStops"));
        list.push_back (std::move (d));
    }

    return list;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> writeVideoMarkers (const std::vector<VideoMarker>& markers)
{
    auto e = std::make_unique<juce::XmlElement> ("videoMarkers");
    ChildListBuilder children (*e);

    for (const auto& m : markers)
    {
        auto& c = children.create ("m");
        // A time that is not finite is stored as 0, so the marker and its label are kept.
        setReal (c, "t", finiteOr (m.t, 0.0));
        c.setAttribute ("label", m.label);
    }

    return e;
}

std::vector<VideoMarker> readVideoMarkers (const juce::XmlElement& element)
{
    std::vector<VideoMarker> list;

    for (auto* c : element.getChildIterator ())
    {
        if (list.size () >= sketchlimits::maxListEntries)
            break;

        list.push_back ({finiteAttribute (*c, "t", 0.0), c->getStringAttribute ("label")});
    }

    return list;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> writeSavedExprGrads (const std::vector<SavedExprGradient>& gradients)
{
    auto e = std::make_unique<juce::XmlElement> ("SavedExprGrads");
    ChildListBuilder children (*e);

    for (const auto& g : gradients)
    {
        auto& c = children.create ("ExprGrad");
        c.setAttribute ("name", g.name);
        // A builder for each gradient's own stops; it must end with this pass of the loop, before
        // the next gradient starts.
        ChildListBuilder stops (c);

        for (const auto& s : g.stops)
        {
            auto& stop = stops.create ("S");
            setReal (stop, "p", finiteOr ((double) s.position, 0.0));
            setColour (stop, "c", s.colour);
        }
    }

    return e;
}

std::vector<SavedExprGradient> readSavedExprGrads (const juce::XmlElement& element)
{
    std::vector<SavedExprGradient> list;

    for (auto* c : element.getChildIterator ())
    {
        if (list.size () >= sketchlimits::maxListEntries)
            break;

        SavedExprGradient g;
        g.name = c->getStringAttribute ("name", "Gradient");

        for (auto* s : c->getChildIterator ())
        {
            if (g.stops.size () >= sketchlimits::maxColourStops)
                break;

            // The limit of 1e30 lies well inside the range of a float, because converting a double
            // beyond that range is undefined. Unlike the stops of a design, these positions are
            // not clamped to 0..1, and a gradient with fewer than three stops is kept.
            const double p = s->getDoubleAttribute ("p", 0.0);
            g.stops.push_back (
                {std::isfinite (p) && std::abs (p) < 1.0e30 ? (float) p : 0.0f, readColour (*s, "c", 0xFFFFFFFFu)});
        }

        list.push_back (std::move (g));
    }

    return list;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> writeExtensionData (const std::map<juce::String, juce::String>& data)
{
    auto e = std::make_unique<juce::XmlElement> ("ExtSketchData");
    ChildListBuilder children (*e);

    // The map is sorted by key, so the same data gives the same order of elements in each save.
    for (const auto& [key, value] : data)
    {
        auto& c = children.create ("E");
        c.setAttribute ("id", key);
        c.addTextElement (value);
    }

    return e;
}

std::map<juce::String, juce::String> readExtensionData (const juce::XmlElement& element)
{
    std::map<juce::String, juce::String> data;
    int seen = 0;

    for (auto* c : element.getChildIterator ())
    {
        // Counts the children looked at, not the entries kept, so that skipped ones also use up
        // the cap and the work stays bounded. The 4,096th child is still read; the next one ends
        // the loop.
        if (++seen > (int) sketchlimits::maxListEntries)
            break;

        const auto id = c->getStringAttribute ("id");
        auto value = c->getAllSubText ();

        // A value that is too long is dropped whole, not cut, since a shortened one could mean
        // something else to its owner. The limit is in characters, not bytes.
        if (id.isEmpty () || value.length () > (int) sketchlimits::maxExtensionValueChars)
            continue;

        // When an id occurs twice, the later value replaces the earlier one.
        data[id] = std::move (value);
    }

    return data;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> writeCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings)
{
    auto e = std::make_unique<juce::XmlElement> ("CustomNoteSettings");
    ChildListBuilder children (*e);

    for (const auto& [nn, s] : settings)
    {
        auto& c = children.create ("CNS");
        c.setAttribute ("nn", nn);

        if (s.name.isNotEmpty ())
            c.setAttribute ("name", s.name);

        // The colour is stored only together with the flag. Without the flag it is lost in the
        // file and reads back as the default.
        if (s.autoColour)
        {
            setFlag (c, "autoCol");
            setColour (c, "col", s.colour);
        }
    }

    return e;
}

std::map<int, CustomNoteSetting> readCustomNoteSettings (const juce::XmlElement& element)
{
    std::map<int, CustomNoteSetting> settings;

    for (auto* c : element.getChildIterator ())
    {
        const int nn = c->getIntAttribute ("nn", -1);

        // A missing number reads as -1 and is dropped here too. As the keys are limited to 0..127,
        // the map needs no cap of its own: it cannot hold more than 128 entries, and a repeated
        // number replaces the earlier setting.
        if (nn < 0 || nn > 127)
            continue;

        CustomNoteSetting s;
        s.name = c->getStringAttribute ("name");
        s.autoColour = c->getBoolAttribute ("autoCol", false);
        // Looks for "col" first, then for "colA", and takes the fixed colour when neither gives
        // one.
        s.colour = readColour (*c, "col", readColour (*c, "colA", 0xFF22C55Eu));
        settings[nn] = s;
    }

    return settings;
}

//==============================================================================
namespace
{
// Index 2 with "Curve" gives "triggerModRoute2Curve". The same scheme names the attributes on the
// root and the curve elements under it.
juce::String routeName (int index, const char* suffix)
{
    return "triggerModRoute" + juce::String (index) + suffix;
}

AutomationPoint readRoutePoint (const juce::XmlElement& pt)
{
    AutomationPoint p;
    p.t = finiteAttribute (pt, "t", 0.0);
    // The point's v is stored under the name "p", here and in writeTriggerRoutes.
    p.v = finiteAttribute (pt, "p", 0.0);
    p.hix = finiteAttribute (pt, "hix", 0.0);
    p.hiy = finiteAttribute (pt, "hiy", 0.0);
    p.hox = finiteAttribute (pt, "hox", 0.0);
    p.hoy = finiteAttribute (pt, "hoy", 0.0);
    p.broken = pt.getBoolAttribute ("hb", false);
    return p;
}

// Expects a route whose curve is still empty, since points are appended. A missing element, or one
// without any "Pt" child, gives the default curve, so a route does not leave here without points.
void readRouteCurve (const juce::XmlElement& root, int index, TriggerRouteRecord& route)
{
    if (auto* curve = root.getChildByName (routeName (index, "Curve")))
        for (auto* pt : curve->getChildIterator ())
            if (pt->getTagName () == "Pt" && route.curve.size () < maxCurvePointsRead)
                route.curve.push_back (readRoutePoint (*pt));

    if (route.curve.empty ())
        route.curve = TriggerRouteRecord::defaultCurve ();
}
} // namespace

void writeTriggerRoutes (const std::vector<TriggerRouteRecord>& routes, juce::XmlElement& root,
                         ChildListBuilder& children)
{
    // Written for an empty list as well: readTriggerRoutes takes the presence of this attribute as
    // the sign of the numbered form and then ignores the older ones.
    root.setAttribute ("triggerModRouteCount", (int) routes.size ());

    for (int i = 0; i < (int) routes.size (); ++i)
    {
        const auto& r = routes[(std::size_t) i];
        root.setAttribute (routeName (i, "En"), r.enabled ? 1 : 0);
        root.setAttribute (routeName (i, "Src"), r.source);
        root.setAttribute (routeName (i, "CC"), r.sourceCC);
        root.setAttribute (routeName (i, "Tgt"), r.target);
        root.setAttribute (routeName (i, "TgtCC"), r.targetCC);
        root.setAttribute (routeName (i, "Ovr"), r.override ? 1 : 0);
        setReal (root, routeName (i, "Anchor"), finiteOr (r.anchor, 0.5));
        setReal (root, routeName (i, "OutMin"), finiteOr (r.outMin, -12.0));
        setReal (root, routeName (i, "OutMax"), finiteOr (r.outMax, 12.0));
        root.setAttribute (routeName (i, "Bind"), r.bind);
        root.setAttribute (routeName (i, "BndCue"), r.boundCue);

        // One point is no curve: left out, the route reads back with the default one. The curve
        // editor never leaves fewer than its two end points.
        if (r.curve.size () < 2)
            continue;

        // The curve goes into the caller's child list, not straight onto the root, so that it
        // takes its place in the order of the document's other children.
        auto& curve = children.create (routeName (i, "Curve"));
        ChildListBuilder points (curve);

        for (const auto& p : r.curve)
        {
            auto& pt = points.create ("Pt");
            setReal (pt, "t", finiteOr (p.t, 0.0));
            setReal (pt, "p", finiteOr (p.v, 0.0));
            setReal (pt, "hix", finiteOr (p.hix, 0.0));
            setReal (pt, "hiy", finiteOr (p.hiy, 0.0));
            setReal (pt, "hox", finiteOr (p.hox, 0.0));
            setReal (pt, "hoy", finiteOr (p.hoy, 0.0));

            if (p.broken)
                setFlag (pt, "hb");
        }
    }
}

std::unique_ptr<juce::XmlElement> writeTriggerCues (const std::vector<TriggerCueRecord>& cues)
{
    auto e = std::make_unique<juce::XmlElement> ("TriggerCues");
    ChildListBuilder children (*e);

    for (const auto& cue : cues)
    {
        auto& c = children.create ("Cue");
        c.setAttribute ("note", cue.note);
        setReal (c, "beat", finiteOr (cue.beat, 0.0));
        setReal (c, "endBeat", finiteOr (cue.endBeat, -1.0));
        c.setAttribute ("allOctaves", cue.allOctaves ? 1 : 0);
        c.setAttribute ("anyKey", cue.anyKey ? 1 : 0);
        c.setAttribute ("enabled", cue.enabled ? 1 : 0);
        c.setAttribute ("colorIndex", cue.colorIndex);

        // No loop length is the default of -1, so a value that is not positive is left out and
        // reads back as -1. A NaN fails the comparison, and an infinity fails the second test.
        if (cue.loopDur > 0.0 && std::isfinite (cue.loopDur))
            setReal (c, "loopDur", cue.loopDur);

        // Zero is a value of its own here, unlike for loopDur, so it is written; negative values
        // mean none.
        if (cue.loopBack >= 0.0 && std::isfinite (cue.loopBack))
            setReal (c, "loopBack", cue.loopBack);

        if (cue.sync > 0)
            c.setAttribute ("sync", cue.sync);

        if (cue.name.isNotEmpty ())
            c.setAttribute ("name", cue.name);
    }

    return e;
}

} // namespace quirkstave::parts

namespace quirkstave
{
using parts::readRouteCurve;

void appendTriggerCues (const juce::XmlElement* element, std::vector<TriggerCueRecord>& list)
{
    if (element == nullptr)
        return;

    for (auto* c : element->getChildIterator ())
    {
        // The cap covers the whole list, including cues that were in it before the call: with 14
        // present, two more are taken.
        if (list.size () >= sketchlimits::maxTriggerCues)
            break;

        if (c->getTagName () != "Cue")
            continue;

        TriggerCueRecord cue;
        // Kept as stored: no key outside 0..127 arrives, so such a cue answers only in every octave or to any key.
        cue.note = c->getIntAttribute ("note", 60);
        cue.beat = sketchxml::finiteOr (c->getDoubleAttribute ("beat", 0.0), 0.0);
        cue.endBeat = sketchxml::finiteOr (c->getDoubleAttribute ("endBeat", -1.0), -1.0);
        cue.allOctaves = c->getBoolAttribute ("allOctaves", false);
        cue.anyKey = c->getBoolAttribute ("anyKey", false);
        cue.enabled = c->getBoolAttribute ("enabled", true);
        cue.colorIndex = c->getIntAttribute ("colorIndex", (int) (list.size () % 8));
        cue.loopDur = sketchxml::finiteOr (c->getDoubleAttribute ("loopDur", -1.0), -1.0);
        cue.loopBack = sketchxml::finiteOr (c->getDoubleAttribute ("loopBack", -1.0), -1.0);
        cue.sync = juce::jlimit (0, 7, c->getIntAttribute ("sync", 0));
        cue.name = c->getStringAttribute ("name");

        // Older data may give a length without an end: beat 4 with a loopDur of 2 and no endBeat
        // ends at 6. An end of 0 or more is kept as stored.
        if (cue.endBeat < 0.0 && cue.loopDur > 0.0)
            cue.endBeat = cue.beat + cue.loopDur;

        if (cue.name.isEmpty ())
            cue.name = "Trigger " + juce::String ((int) list.size () + 1);

        list.push_back (cue);
    }
}

std::vector<TriggerRouteRecord> readTriggerRoutes (const juce::XmlElement& root)
{
    std::vector<TriggerRouteRecord> routes;
    // Must build the same names as routeName, because readRouteCurve finds the curve through that
    // one while the attributes are read through this.
    const auto name = [] (int i, const char* suffix) { return "triggerModRoute" + juce::String (i) + suffix; };
    const auto real = [&root] (const juce::String& key, double fallback)
    { return sketchxml::finiteOr (root.getDoubleAttribute (key, fallback), fallback); };

    // The three forms exclude each other and the newest is tried first. A count of 0 also ends the
    // search: the result is then an empty list, even if attributes of an older form are present.
    if (root.hasAttribute ("triggerModRouteCount"))
    {
        // A negative count becomes 0 and a count of 40 becomes 16. Routes within the count whose
        // attributes are missing get the defaults of a new route.
        const int count =
            juce::jlimit (0, (int) sketchlimits::maxTriggerRoutes, root.getIntAttribute ("triggerModRouteCount"));

        for (int i = 0; i < count; ++i)
        {
            TriggerRouteRecord r;
            r.enabled = root.getBoolAttribute (name (i, "En"), true);
            r.source = root.getIntAttribute (name (i, "Src"), 0);
            r.sourceCC = root.getIntAttribute (name (i, "CC"), 1);
            r.target = root.getIntAttribute (name (i, "Tgt"), 0);
            r.targetCC = root.getIntAttribute (name (i, "TgtCC"), 1);
            r.override = root.getBoolAttribute (name (i, "Ovr"), false);
            r.anchor = real (name (i, "Anchor"), 0.5);
            r.outMin = real (name (i, "OutMin"), -12.0);
            r.outMax = real (name (i, "OutMax"), 12.0);
            r.bind = root.getIntAttribute (name (i, "Bind"), 0);
            r.boundCue = root.getIntAttribute (name (i, "BndCue"), -1);
            readRouteCurve (root, i, r);
            routes.push_back (std::move (r));
        }
    }
    else if (root.hasAttribute ("triggerModRoute0En"))
    {
        // The source follows from the position, 1 to 4, and a missing flag means off here, while
        // the numbered form takes it as on. Routes that are off are dropped, so if only the second
        // and fourth are on, the result holds two routes with sources 2 and 4. The curve is
        // therefore looked up by i, not by the place in the result.
        for (int i = 0; i < 4; ++i)
        {
            TriggerRouteRecord r;
            r.source = i + 1;
            r.enabled = root.getBoolAttribute (name (i, "En"), false);
            r.target = root.getIntAttribute (name (i, "Tgt"), 0);
            r.targetCC = root.getIntAttribute (name (i, "TgtCC"), 1);
            r.override = root.getBoolAttribute (name (i, "Ovr"), false);
            r.anchor = real (name (i, "Anchor"), 0.5);
            r.outMin = real (name (i, "OutMin"), -12.0);
            r.outMax = real (name (i, "OutMax"), 12.0);
            readRouteCurve (root, i, r);

            if (r.enabled)
                routes.push_back (std::move (r));
        }
    }
    else if (root.hasAttribute ("triggerModPitch"))
    {
        // The flags carry no details, so each becomes a route whose source and target are the same
        // kind, with default range and curve. The curve is set here because this form does not go
        // through readRouteCurve. Pitch has no override attribute and is added with false.
        const auto add = [&routes] (int kind, bool override)
        {
            TriggerRouteRecord r;
            r.source = kind;
            r.target = kind;
            r.override = override;
            r.curve = TriggerRouteRecord::defaultCurve ();
            routes.push_back (std::move (r));
        };

        if (root.getBoolAttribute ("triggerModPitch", false))
            add (1, false);
        if (root.getBoolAttribute ("triggerModPressure", false))
            add (2, root.getBoolAttribute ("triggerModPressureOvr", false));
        if (root.getBoolAttribute ("triggerModSlide", false))
            add (3, root.getBoolAttribute ("triggerModSlideOvr", false));
    }

    return routes;
}

} // namespace quirkstave
