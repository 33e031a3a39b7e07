/*
 * Converts between the model's notes and CC lanes and the juce::var objects that scripts read and
 * write. Going out, fresh objects are built from the model, with enum-like numbers turned into
 * words. Coming in, scriptJsonToNote copies the keys that are present onto an existing note and
 * clamps numbers that are out of range instead of refusing them. Numeric fields are read through
 * scriptNumber, directly or by way of scriptInt and clampNumber, so they are finite before they
 * are clamped. The two directions are not mirror images: id, selected and solo, for example, are
 * written out but not read back.
 */
#include "extensions/script/ScriptNoteJson.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
using Object = juce::DynamicObject;

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var returned below takes a counted reference to the object, so the raw new needs no
    // matching delete.
    auto* o = new Object ();
    for (const auto& [k, v] : members)
        o->setProperty (k, v);
    return juce::var (o);
}

// Leaves zero handles out to keep the output small. With split, each side stands alone: an outX of
// 0.1 writes outX and outY but no in keys. Without it, one nonzero value brings out all four keys.
void setHandles (Object& o, double ix, double iy, double ox, double oy, bool split)
{
    if (split)
    {
        if (ix != 0.0 || iy != 0.0)
        {
            o.setProperty ("inX", ix);
            o.setProperty ("inY", iy);
        }
        if (ox != 0.0 || oy != 0.0)
        {
            o.setProperty ("outX", ox);
            o.setProperty ("outY", oy);
        }
    }
    else if (ix != 0.0 || iy != 0.0 || ox != 0.0 || oy != 0.0)
    {
        o.setProperty ("inX", ix);
        o.setProperty ("inY", iy);
        o.setProperty ("outX", ox);
        o.setProperty ("outY", oy);
    }
}

// An index outside the list is pulled to the nearest end, so with three names -1 gives the first
// and 7 the last. The list must not be empty, or the clamp's upper bound would fall below its
// lower one.
const char* pick (std::initializer_list<const char*> names, int index)
{
    const int i = std::clamp (index, 0, (int) names.size () - 1);
    return *(names.begin () + i);
}

// Values scriptNumber cannot read become 0 and are then clamped as well, so an object given as a
// note's length ends up as the minimum, 0.015625.
double clampNumber (const juce::var& v, double lo, double hi)
{
    return std::clamp (scriptNumber (v), lo, hi);
}
} // namespace

// The fallback also serves objects, arrays and functions. Null does not use it, nor does text
// without a leading number, which reads as 0.
double scriptNumber (const juce::var& value, double fallback)
{
    if (value.isVoid () || value.isUndefined ())
        return 0.0;
    double d = 0.0;
    if (value.isBool ())
        d = (bool) value ? 1.0 : 0.0;
    else if (value.isString ())
        d = value.toString ().trim ().getDoubleValue ();
    else if (value.isInt () || value.isInt64 () || value.isDouble ())
        d = (double) value;
    else
        return fallback;
    return std::isfinite (d) ? d : fallback;
}

int scriptInt (const juce::var& value, int lo, int hi, int fallback)
{
    // Clamped while still a double: converting an out-of-range double to int is undefined.
    const double d = scriptNumber (value, (double) fallback);
    // The fallback is clamped like other values. With limits 0..127, 12.9 gives 12, -0.7 gives 0
    // and 1e12 gives 127. A double holds INT_MIN and INT_MAX exactly, so the full int range works
    // as limits too.
    return (int) std::trunc (std::clamp (d, (double) lo, (double) hi));
}

// Stricter than a plain bool cast: text and objects count as false here, even the string "true".
bool scriptFlag (const juce::var& value)
{
    if (value.isBool ())
        return (bool) value;
    if (value.isInt () || value.isInt64 () || value.isDouble ())
        return (double) value != 0.0;
    return false;
}

// Lets callers tell a missing key, which leaves a field alone, from an explicit null, which is
// read as a value.
bool scriptHasKey (const juce::var& value, const char* key)
{
    auto* o = value.getDynamicObject ();
    return o != nullptr && o->hasProperty (key) && ! o->getProperty (key).isMethod ();
}

bool parseScriptHexColour (const juce::var& value, std::uint32_t& colour)
{
    if (value.isVoid () || value.isObject () || value.isArray ())
        return false;
    // Numbers go through text as well, so the number 123456 reads as the colour #123456.
    // "##ff8000" gives 0xFFFF8000.
    auto text = value.toString ().trim ();
    while (text.startsWithChar ('#'))
        text = text.substring (1);
    if (text.length () != 6 || ! text.containsOnly ("0123456789abcdefABCDEF"))
        return false;
    colour = 0xFF000000u | (std::uint32_t) text.getHexValue32 ();
    return true;
}

juce::String colourToScriptHex (std::uint32_t colour)
{
    // The alpha byte is masked off, and padding restores the leading zeros that toHexString omits:
    // 0xFF00000A becomes "#00000a".
    return "#" + juce::String::toHexString ((int) (colour & 0xFFFFFFu)).paddedLeft ('0', 6);
}

// Used for curves whose points have handles; each side's handle is written only where it is set.
// Contrast scriptLanePointsToJson, which gives out bare t and v.
juce::var scriptCurveToJson (const AutomationCurve& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size ());
    for (const auto& p : points)
    {
        auto* o = new Object ();
        o->setProperty ("t", p.t);
        o->setProperty ("v", p.v);
        setHandles (*o, p.hix, p.hiy, p.hox, p.hoy, true);
        list.add (juce::var (o));
    }
    return list;
}

juce::var scriptLanePointsToJson (const AutomationCurve& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size ());
    for (const auto& p : points)
        list.add (makeObject ({{"t", p.t}, {"v", p.v}}));
    return list;
}

// A value that is not an array gives an empty curve. An element that is not an object still adds a
// point, at t 0 and v 0, because its missing properties read as 0.
AutomationCurve scriptLanePointsFromJson (const juce::var& value)
{
    AutomationCurve out;
    if (const auto* list = value.getArray ())
    {
        out.reserve ((size_t) list->size ());
        for (const auto& e : *list)
        {
            AutomationPoint p;
            p.t = clampNumber (e.getProperty ("t", {}), 0.0, 1.0);
            p.v = clampNumber (e.getProperty ("v", {}), 0.0, 1.0);
            out.push_back (p);
        }
        // The stable sort keeps points that share a time in the script's order, which matters for
        // a vertical jump. Cutting to 4096 after sorting means the latest points in time are the
        // ones dropped.
        std::stable_sort (out.begin (), out.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
        if (out.size () > 4096)
            out.resize (4096);
    }
    return out;
}

juce::var noteToScriptJson (const NoteData& note, bool selected)
{
    auto* o = new Object ();
    o->setProperty ("id", note.id);
    o->setProperty ("pitch", note.nn);
    o->setProperty ("micro", note.mp);
    o->setProperty ("start", note.start);
    o->setProperty ("length", note.len);
    o->setProperty ("velocity", note.vel);
    o->setProperty ("release", note.relVel);
    o->setProperty ("channel", note.och);
    o->setProperty ("selected", selected);
    o->setProperty ("ghost", note.ghosted);
    o->setProperty ("solo", note.solo);
    juce::Array<juce::var> points;
    for (const auto& p : note.PP)
    {
        auto* po = new Object ();
        po->setProperty ("t", p.t);
        po->setProperty ("semi", p.p);
        // Pitch points write all four handle keys or none, unlike the other curves.
        setHandles (*po, p.hix, p.hiy, p.hox, p.hoy, false);
        if (p.broken)
            po->setProperty ("broken", true);
        if (p.org)
            po->setProperty ("auto", true);
        points.add (juce::var (po));
    }
    o->setProperty ("pitchPoints", points);
    o->setProperty ("pressure", scriptLanePointsToJson (note.PressP));
    o->setProperty ("slide", scriptLanePointsToJson (note.SlideP));
    o->setProperty ("pan", scriptLanePointsToJson (note.PanP));
    // Without a colour of its own the note reports color as null. scriptJsonToNote takes that null
    // as a reset, so the value survives a round trip.
    const bool ownColour = note.hasCustomColours && ! note.desDef;
    o->setProperty ("color", ownColour ? juce::var (colourToScriptHex (note.colA)) : juce::var ());
    // Compared without alpha. When colorEnd is absent the reader uses color for both ends, so
    // nothing is lost by leaving it out.
    if (ownColour && (note.colB & 0xFFFFFFu) != (note.colA & 0xFFFFFFu))
        o->setProperty ("colorEnd", colourToScriptHex (note.colB));
    juce::Array<juce::var> lfos, laneLfos, layers;
    for (const auto& l : note.LFO)
        lfos.add (makeObject ({{"t0", l.t0},
                               {"t1", l.t1},
                               {"cycles", l.cy},
                               {"depth", l.dp},
                               {"shape", scriptCurveToJson (l.SP)},
                               {"depthEnv", scriptCurveToJson (l.DP)},
                               {"speedEnv", scriptCurveToJson (l.EP)},
                               {"tied", l.tied},
                               {"speedAnchor", pick ({"start", "end", "both"}, l.sa)}}));
    // Depth is scaled on the way out: a stored 6 appears to the script as 0.5.
    for (const auto& l : note.ExprLFO)
        laneLfos.add (makeObject ({{"lane", pick ({"pressure", "slide", "pan"}, l.type)},
                                   {"t0", l.t0},
                                   {"t1", l.t1},
                                   {"cycles", l.cy},
                                   {"depth", l.dp / 12.0},
                                   {"shape", scriptCurveToJson (l.ESP)},
                                   {"depthEnv", scriptCurveToJson (l.EDP)},
                                   {"speedEnv", scriptCurveToJson (l.EEP)},
                                   {"tied", l.tied}}));
    for (const auto& l : note.ExprLayer)
    {
        auto* lo = new Object ();
        lo->setProperty ("group", l.g);
        lo->setProperty ("target", pick ({"pressure", "slide", "pan", "velocity"}, l.ln));
        lo->setProperty ("combine", pick ({"scale", "add", "replace"}, l.cb));
        lo->setProperty ("spread", pick ({"same", "phrase", "pitch"}, l.sp));
        lo->setProperty ("depth", l.dp);
        lo->setProperty ("cycles", l.cy);
        lo->setProperty ("shape", scriptCurveToJson (l.XS));
        lo->setProperty ("depthEnv", scriptCurveToJson (l.XD));
        lo->setProperty ("speedEnv", scriptCurveToJson (l.XV));
        lo->setProperty ("fit", l.ft == 1 ? "time" : "stretch");
        // These keys appear only for the "time" fit, the same condition under which
        // parseScriptExpression reads them.
        if (l.ft == 1)
        {
            lo->setProperty ("length", l.lb);
            lo->setProperty ("loop", l.lp);
            lo->setProperty ("atEnd", l.ae);
        }
        lo->setProperty ("anchor", pick ({"bottom", "middle", "top"}, l.an));
        lo->setProperty ("direction", pick ({"both", "boost", "cut"}, l.dr));
        // Clamped the way pick clamps, so an out-of-range 5, shown as "pitch" above, also gets the
        // two keys that go with that spread.
        if (std::clamp (l.sp, 0, 2) == 2)
        {
            lo->setProperty ("byOrder", l.vo != 0);
            lo->setProperty ("perStack", l.pc != 0);
        }
        lo->setProperty ("from", l.u0);
        lo->setProperty ("to", l.u1);
        layers.add (juce::var (lo));
    }
    o->setProperty ("lfos", lfos);
    o->setProperty ("laneLfos", laneLfos);
    o->setProperty ("layers", layers);
    // The chop key is present either way, null when the note has none, so scripts can test its
    // value directly.
    if (note.hasChop)
    {
        const auto& c = note.Chop;
        o->setProperty ("chop", makeObject ({{"mode", c.mode == 0 ? "slices" : "rhythm"},
                                             {"slices", c.slices},
                                             {"gap", c.gap},
                                             {"t0", c.rs},
                                             {"t1", c.re},
                                             {"followCurve", c.curve},
                                             {"exprWhole", c.xw},
                                             {"speedEnv", scriptCurveToJson (c.CSP)},
                                             {"velocityEnv", scriptCurveToJson (c.CVP)},
                                             {"gapEnv", scriptCurveToJson (c.CGP)}}));
    }
    else
        o->setProperty ("chop", juce::var ());
    return juce::var (o);
}

// Touches only fields whose keys are present; something that is not an object changes nothing.
// Null counts as 0 for the numbers, so a null velocity becomes 1 after clamping.
void scriptJsonToNote (NoteData& note, const juce::var& object)
{
    if (object.getDynamicObject () == nullptr)
        return;
    auto get = [&] (const char* key) { return object.getProperty (key, {}); };
    if (scriptHasKey (object, "pitch"))
        note.nn = scriptInt (get ("pitch"), 0, 127);
    if (scriptHasKey (object, "micro"))
        note.mp = clampNumber (get ("micro"), -0.999, 0.999);
    if (scriptHasKey (object, "start"))
        note.start = clampNumber (get ("start"), 0.0, 100000.0);
    if (scriptHasKey (object, "length"))
        note.len = clampNumber (get ("length"), 0.015625, 10000.0);
    if (scriptHasKey (object, "velocity"))
        note.vel = scriptInt (get ("velocity"), 1, 127);
    if (scriptHasKey (object, "release"))
        note.relVel = scriptInt (get ("release"), 0, 127);
    // A value that is not an array leaves the existing curve in place, whereas an empty array
    // clears it. The list pointer outlives the temporary var from get because object still holds
    // the same array.
    if (scriptHasKey (object, "pitchPoints"))
        if (const auto* list = get ("pitchPoints").getArray ())
        {
            note.PP.clear ();
            for (const auto& e : *list)
            {
                // The limit applies in the script's order, before sorting, so it is the last
                // points listed that are left out.
                if (note.PP.size () >= 4096)
                    break;
                PitchPoint p;
                p.t = clampNumber (e.getProperty ("t", {}), 0.0, 1.0);
                p.p = clampNumber (e.getProperty ("semi", {}), -96.0, 96.0);
                // The in handle may only reach back in time and the out handle only forward: an
                // inX of 0.3 becomes 0, and so does an outX of -0.3.
                p.hix = std::min (0.0, clampNumber (e.getProperty ("inX", {}), -4.0, 4.0));
                p.hiy = clampNumber (e.getProperty ("inY", {}), -96.0, 96.0);
                p.hox = std::max (0.0, clampNumber (e.getProperty ("outX", {}), -4.0, 4.0));
                p.hoy = clampNumber (e.getProperty ("outY", {}), -96.0, 96.0);
                p.broken = scriptFlag (e.getProperty ("broken", {}));
                p.org = scriptFlag (e.getProperty ("auto", {}));
                note.PP.push_back (p);
            }
            std::sort (note.PP.begin (), note.PP.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
            // A note left with no pitch points loses its LFO entries too.
            if (note.PP.empty ())
                note.LFO.clear ();
            // Has to follow the sort and the clearing above, once the points have their final
            // order.
            note.resolveAnchorIndices ();
        }
    if (scriptHasKey (object, "channel"))
        note.och = scriptInt (get ("channel"), 0, 15);
    if (scriptHasKey (object, "ghost"))
        note.ghosted = scriptFlag (get ("ghost"));
    if (scriptHasKey (object, "color"))
    {
        std::uint32_t a = 0, b = 0;
        if (parseScriptHexColour (get ("color"), a))
        {
            // colorEnd is looked at only once color has parsed; if it is missing or unreadable,
            // both ends get the same colour.
            if (! parseScriptHexColour (get ("colorEnd"), b))
                b = a;
            note.hasCustomColours = true;
            note.desDef = false;
            note.colA = a;
            note.colB = b;
            note.colStops.clear ();
            note.exprCol = 0;
        }
        else if (get ("color").isVoid ())
        {
            // Only an explicit null returns the note to its default colouring. Unreadable text
            // matches neither branch and leaves the colours as they are.
            note.hasCustomColours = false;
            note.desDef = true;
            note.colStops.clear ();
        }
    }
    // Pairs each script key with its curve and the flag that goes with it, so the three lanes
    // share one loop. The flag is set even if the new curve is empty, as it is for a null or an
    // empty array.
    const std::pair<const char*, std::pair<AutomationCurve*, bool*>> lanes[] = {
        {"pressure", {&note.PressP, &note.prEd}},
        {"slide", {&note.SlideP, &note.slEd}},
        {"pan", {&note.PanP, &note.paEd}}};
    for (const auto& [key, target] : lanes)
        if (scriptHasKey (object, key))
        {
            *target.first = scriptLanePointsFromJson (get (key));
            *target.second = true;
        }
}

juce::var ccLanesToScriptJson (const std::vector<CCAutomationLane>& lanes)
{
    juce::Array<juce::var> out;
    // Shared by the lanes in order. If six lanes hold 20000 points each, the first five use it up
    // and the sixth is listed with no points but marked as truncated.
    int budget = 100000;
    for (const auto& lane : lanes)
    {
        auto* o = new Object ();
        o->setProperty ("id", lane.id);
        if (lane.cc == CCAutomationLane::pitchBend)
            o->setProperty ("cc", "pitchBend");
        else if (lane.cc == CCAutomationLane::channelPressure)
            o->setProperty ("cc", "aftertouch");
        else if (lane.cc <= CCAutomationLane::firstParameter)
        {
            // Parameter lanes are numbered downwards from firstParameter: a cc equal to it gives
            // param 0, and one below gives 1. A null cc tells the script that this is not a
            // controller.
            o->setProperty ("cc", juce::var ());
            o->setProperty ("param", CCAutomationLane::firstParameter - lane.cc);
        }
        else
            o->setProperty ("cc", lane.cc);
        // A stored name wins; the built-in names only fill in for an empty one.
        o->setProperty ("name", lane.name.isNotEmpty ()                        ? lane.name
                                : lane.cc == CCAutomationLane::pitchBend       ? juce::String ("Pitch Bend")
                                : lane.cc == CCAutomationLane::channelPressure ? juce::String ("Aftertouch")
                                                                               : ccControllerName (lane.cc));
        o->setProperty ("channel", lane.ch);
        o->setProperty ("color", colourToScriptHex (lane.color));
        o->setProperty ("default", lane.defVal);
        const int total = (int) lane.CCP.size ();
        // The smallest of what the lane has, the limit per lane and what is left of the budget. It
        // cannot go negative, since budget falls by no more than its own value.
        const int n = std::min ({total, 20000, budget});
        budget -= n;
        if (n < total)
            o->setProperty ("truncated", true);
        juce::Array<juce::var> points;
        for (int i = 0; i < n; ++i)
        {
            const auto& p = lane.CCP[(size_t) i];
            auto* po = new Object ();
            po->setProperty ("beat", p.t);
            po->setProperty ("v", p.v);
            setHandles (*po, p.hix, p.hiy, p.hox, p.hoy, true);
            points.add (juce::var (po));
        }
        o->setProperty ("points", points);
        juce::Array<juce::var> lfos;
        for (const auto& l : lane.CCLFO)
            lfos.add (makeObject ({{"start", l.t0}, {"end", l.t1}, {"cycles", l.cy}, {"depth", l.dp}}));
        o->setProperty ("lfos", lfos);
        out.add (juce::var (o));
    }
    return out;
}

NoteData defaultScriptNote ()
{
    // Fields not set below keep whatever NoteData itself starts with.
    NoteData note;
    note.nn = 60;
    note.start = 0.0;
    note.len = 1.0;
    note.vel = 100;
    return note;
}

} // namespace quirkstave
