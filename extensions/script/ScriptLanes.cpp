/*
 * Applies script entries to CC automation lanes and to the expression layers of notes. Both entry
 * points take one loosely typed juce::var, check and clamp it, and answer with an empty string on
 * success or an error text for the script. Lane edits go straight into the caller's vector, with
 * new points passed through mergeCCLaneRange. Expression edits collect the named notes into a
 * group, build one ExpressionLayerSpec for it, work out each note's span of the shape, and write
 * changed copies back through the NoteSequence, reporting their ids in changedIds.
 */
#include "extensions/script/ScriptCarried.h"
#include "extensions/script/ScriptNoteJson.h"
#include "model/LayerGroupRefit.h"
#include "model/ThreadContract.h"
#include "tools/expression/ExpressionPresets.h"

#include <climits>
#include <cmath>
#include <set>
#include <unordered_map>

namespace quirkstave
{

namespace
{
// pointLimit caps the points taken from one cc entry as well as the note ids of one expression.
// The figure 64 is also spelled out in an error text below, so a new laneLimit means changing
// both.
constexpr int pointLimit = 20000, laneLimit = 64;

bool isNumber (const juce::var& v)
{
    return v.isInt () || v.isInt64 () || v.isDouble ();
}

// The finite test has to come first: jlimit works by comparisons, and a NaN would pass through
// them unclamped.
double clampedOr0 (const juce::var& object, const char* key, double lo, double hi)
{
    const double v = scriptNumberOr (object, key, 0.0);
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : 0.0;
}
} // namespace

// Finds the lane by id or by controller, then removes it, or creates it if needed and sets what
// the entry names. When both keys are given, lane does the choosing and cc is merely checked for
// validity.
juce::String applyScriptCcLanes (std::vector<CCAutomationLane>& lanes, const juce::var& entry, int& nextLaneId)
{
    if (entry.getDynamicObject () == nullptr || entry.isArray ())
        return "each cc entry must be an object";
    bool hasController = false;
    int controller = 0;
    if (scriptHasKey (entry, "cc"))
    {
        const auto cc = entry["cc"];
        // The two names map to negative controller numbers, and the numbers -1 and -2 are accepted
        // as well. The range test runs on the truncated value, so 127.9 becomes 127 and -2.5
        // becomes -2, while 128 is refused.
        if (cc.isString () && cc.toString () == "pitchBend")
            controller = -1;
        else if (cc.isString () && cc.toString () == "aftertouch")
            controller = -2;
        else if (isNumber (cc) && std::isfinite ((double) cc) && std::trunc ((double) cc) >= -2.0
                 && std::trunc ((double) cc) <= 127.0)
            controller = (int) std::trunc ((double) cc);
        else
            return "cc: 0..127, \"pitchBend\" or \"aftertouch\"";
        hasController = true;
    }
    CCAutomationLane* lane = nullptr;
    if (scriptHasKey (entry, "lane"))
    {
        const int id = scriptInt (entry["lane"], INT_MIN, INT_MAX);
        for (auto& l : lanes)
            if (l.id == id)
            {
                lane = &l;
                break;
            }
        if (lane == nullptr)
            return "no lane " + entry["lane"].toString ();
    }
    else if (! hasController)
        return "a cc entry names its lane (lane: id) or its cc";
    else
        for (auto& l : lanes)
            if (l.cc == controller)
            {
                lane = &l;
                break;
            }
    if (scriptFlag (entry["remove"]))
    {
        // Removing a controller that has no lane succeeds and changes nothing; an unknown lane id
        // was already refused above.
        if (lane != nullptr)
        {
            // The id is copied out because lane points into the vector whose elements the erase
            // moves about.
            const int id = lane->id;
            lanes.erase (
                std::remove_if (lanes.begin (), lanes.end (), [id] (const CCAutomationLane& l) { return l.id == id; }),
                lanes.end ());
        }
        return {};
    }
    if (lane == nullptr)
    {
        // Only a search by cc gets here without a lane. Existing lanes can be found by -1, -2 or
        // 120..127, but a new one must be 0..119.
        if (controller < 0 || controller > 119)
            return "a new lane needs cc 0..119";
        if ((int) lanes.size () >= laneLimit)
            return "at most 64 CC lanes";
        // The new id lies above both the counter and each id in use: with nextLaneId 3 and lanes 1
        // and 7, the lane gets 8 and the counter moves to 9.
        int id = nextLaneId;
        for (const auto& l : lanes)
            id = std::max (id, l.id + 1);
        nextLaneId = id + 1;
        CCAutomationLane fresh;
        fresh.id = id;
        fresh.cc = controller;
        fresh.name = ccControllerName (controller);
        fresh.ch = 1;
        fresh.color = laneColourForIndex ((int) lanes.size ());
        fresh.defVal = 0.5;
        fresh.auxIndex = -1;
        lanes.push_back (fresh);
        // Taken after push_back, which may reallocate the vector and leave earlier pointers
        // dangling.
        lane = &lanes.back ();
    }
    if (scriptHasKey (entry, "name"))
        lane->name = entry["name"].toString ().substring (0, 64);
    if (scriptHasKey (entry, "channel"))
        lane->ch = scriptInt (entry["channel"], 0, 16);
    if (scriptHasKey (entry, "points"))
    {
        const auto* list = entry["points"].getArray ();
        if (list == nullptr)
            return "points must be an array of {beat, v}";
        // Without a range these bounds take in each beat the loop accepts (0 to 1000000), so no
        // point is dropped for its position.
        double start = -1.0, end = 1.0e12;
        const auto range = entry["range"];
        const bool ranged = range.getDynamicObject () != nullptr && ! range.isArray ();
        if (ranged)
        {
            // The fallback of -1 cannot pass the test below, since start must be at least 0 and
            // end must lie beyond start.
            start = scriptNumberOr (range, "start", -1.0);
            end = scriptNumberOr (range, "end", -1.0);
            if (! std::isfinite (start) || ! std::isfinite (end) || start < 0.0 || end <= start)
                return "range: {start, end} with end after start";
        }
        std::vector<AutomationPoint> fresh;
        for (int i = 0; i < list->size () && (int) fresh.size () < pointLimit; ++i)
        {
            const auto& e = list->getReference (i);
            const double beat = scriptNumberOr (e, "beat", -1.0), v = scriptNumberOr (e, "v", 0.0);
            // Unusable points are skipped without an error and do not count towards pointLimit.
            // NaN needs the explicit finite test, as it would fail none of the comparisons.
            if (! std::isfinite (beat) || ! std::isfinite (v) || beat < 0.0 || beat > 1000000.0)
                continue;
            // Both ends of the range are included, with a tiny tolerance so that a beat carrying
            // rounding error at the edge is kept.
            if (ranged && (beat < start - 1e-9 || beat > end + 1e-9))
                continue;
            AutomationPoint p;
            p.t = beat;
            p.v = juce::jlimit (0.0, 1.0, v);
            p.hix = clampedOr0 (e, "inX", -64.0, 0.0);
            p.hiy = clampedOr0 (e, "inY", -1.0, 1.0);
            p.hox = clampedOr0 (e, "outX", 0.0, 64.0);
            p.hoy = clampedOr0 (e, "outY", -1.0, 1.0);
            fresh.push_back (p);
        }
        auto merged = mergeCCLaneRange (*lane, start, end, fresh);
        lane->CCP = std::move (merged.points);
        lane->CCLFO = std::move (merged.lfos);
    }
    return {};
}

// Works on copies of the notes and hands them back with replaceNote. The checks that can refuse an
// entry come before the first replaceNote, so a refused entry leaves the sequence's notes as they
// were.
juce::String parseScriptExpression (NoteSequence& sequence, const juce::var& entry, const std::vector<int>& addedIds,
                                    std::vector<int>& changedIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (entry.getDynamicObject () == nullptr || entry.isArray ())
        return "each expression must be an object";
    std::vector<int> ids;
    // Declared outside the block below because list may point at it for the whole loop.
    juce::Array<juce::var> single;
    const auto* list = entry["notes"].getArray ();
    if (list == nullptr)
    {
        single.add (entry["notes"]);
        list = &single;
    }
    for (int i = 0; i < std::min (pointLimit, list->size ()); ++i)
    {
        // Text other than "added" is ignored, so a quoted id such as "12" selects nothing even
        // though scriptInt could read it.
        const auto& e = list->getReference (i);
        if (e.isString () && e.toString () == "added")
            ids.insert (ids.end (), addedIds.begin (), addedIds.end ());
        else if (isNumber (e))
            ids.push_back (scriptInt (e, INT_MIN, INT_MAX));
    }
    if ((int) ids.size () > pointLimit)
        ids.resize ((size_t) pointLimit);
    std::unordered_map<int, NoteData> byId;
    for (auto& note : sequence.getNotesCopy ())
        byId.emplace (note.id, note);
    // Keeps the order of the request, drops repeats and passes over unknown ids: 4, 4, 9 with no
    // note 9 gives a group of just note 4.
    std::vector<NoteData> group;
    std::set<int> taken;
    for (int id : ids)
        if (auto it = byId.find (id); it != byId.end () && taken.insert (id).second)
            group.push_back (it->second);
    // Naming no existing note counts as success, and target and the other options then go
    // unchecked.
    if (group.empty ())
        return {};

    const auto targetText = scriptHasKey (entry, "target") ? entry["target"].toString () : juce::String ("pressure");
    const int target = targetText == "pressure"   ? 0
                       : targetText == "slide"    ? 1
                       : targetText == "pan"      ? 2
                       : targetText == "velocity" ? 3
                                                  : -1;
    if (target < 0)
        return "expression: target is pressure, slide, pan or velocity";
    // An earlier velocity layer carries the velocity the note had before shaping, so a new shape
    // starts from that value. With ov 90 on the layer and vel now 60, the result is 90.
    auto baseVelocity = [target] (const NoteData& note)
    {
        int velocity = note.vel;
        for (const auto& layer : note.ExprLayer)
            if (layer.ln == target && layer.ov >= 1)
                velocity = layer.ov;
        return velocity;
    };
    auto dropTarget = [target] (NoteData& note)
    {
        note.ExprLayer.erase (std::remove_if (note.ExprLayer.begin (), note.ExprLayer.end (),
                                              [target] (const ExpressionLayer& l) { return l.ln == target; }),
                              note.ExprLayer.end ());
    };
    // These flags read the way the host's own values do: "true", "yes" and any object count too.
    if ((bool) entry["remove"])
    {
        for (auto note : group)
        {
            // The velocity must be restored before dropTarget, which erases the layer that holds
            // it.
            if (target == 3)
                note.vel = baseVelocity (note);
            dropTarget (note);
            sequence.replaceNote (note.id, note);
            changedIds.push_back (note.id);
        }
        return {};
    }

    ExpressionLayerSpec spec;
    spec.ln = target;
    const auto combine = entry["combine"].toString ();
    // Unknown words fall back to a default here. The numbers for combine, spread, anchor and
    // direction follow the order of the word lists in noteToScriptJson, so the two places must
    // change together.
    spec.cb = combine == "scale" ? 0 : combine == "add" ? 1 : 2;
    const auto spread = entry["spread"].toString ();
    // For velocity, "same" is turned into 1, the phrase spread.
    spec.sp = spread == "same" && target != 3 ? 0 : spread == "pitch" ? 2 : 1;
    spec.dp = scriptNumberOr (entry, "depth", 1.0);
    spec.cy = scriptNumberOr (entry, "cycles", 1.0);
    if (! std::isfinite (spec.dp) || spec.dp < 0.0 || spec.dp > 1.0)
        return "expression: depth is 0..1";
    if (! std::isfinite (spec.cy) || spec.cy < 0.25 || spec.cy > 128.0)
        return "expression: cycles is 0.25..128";
    juce::String message;
    const auto shape = entry["shape"];
    // Preset names match in either case, so "Arch" gives preset 3. A missing or null shape gives
    // preset 1, and other values, unknown names included, go to parseScriptShape.
    const auto shapeName = shape.isString () ? shape.toString ().toLowerCase () : juce::String ();
    const int preset = shapeName == "flat"    ? 0
                       : shapeName == "swell" ? 1
                       : shapeName == "pluck" ? 2
                       : shapeName == "arch"  ? 3
                                              : -1;
    if (preset >= 0)
        spec.XS = layerShapePreset (preset);
    else if (shape.isVoid () || shape.isUndefined ())
        spec.XS = layerShapePreset (1);
    else
        spec.XS = parseScriptShape (shape, layerShapePreset (1), message, "expression's shape");
    spec.XD = parseScriptShape (entry["depthEnv"], {}, message, "expression's depthEnv");
    spec.XV = parseScriptShape (entry["speedEnv"], {}, message, "expression's speedEnv");
    // The parses above share one message, so a single test covers them.
    if (message.isNotEmpty ())
        return message;
    spec.ft = entry["fit"].toString () == "time" ? 1 : 0;
    if (spec.ft == 1)
    {
        spec.lb = scriptNumberOr (entry, "length", 0.25);
        if (! std::isfinite (spec.lb) || spec.lb < 0.015625 || spec.lb > 64.0)
            return "expression: length is 1/64..64 beats";
        spec.lp = (bool) entry["loop"];
        spec.ae = (bool) entry["atEnd"];
    }
    const auto anchor = entry["anchor"].toString ();
    spec.an = anchor == "middle" ? 1 : anchor == "top" ? 2 : 0;
    const auto direction = entry["direction"].toString ();
    spec.dr = direction == "boost" ? 1 : direction == "cut" ? 2 : 0;
    spec.vo = (bool) entry["byOrder"];
    spec.pc = (bool) entry["perStack"];

    // A note that has a curve origin is placed by it instead of by its start. For one-beat notes
    // at beats 0 and 3 the phrase runs 0..4, and the second note covers 0.75..1 of it.
    auto curveStart = [] (const NoteData& n) { return n.curveOriginBeat >= 0.0 ? n.curveOriginBeat : n.start; };
    double phraseStart = 1.0e300, phraseEnd = -1.0e300;
    for (const auto& n : group)
    {
        phraseStart = std::min (phraseStart, curveStart (n));
        phraseEnd = std::max (phraseEnd, curveStart (n) + n.len);
    }
    double phraseLength = phraseEnd - phraseStart;
    // Written as a negation so that a NaN length is caught too; the notes then keep the full 0..1
    // span.
    if (! (phraseLength > 0.0))
        phraseStart = phraseLength = 0.0;
    std::map<int, double> positions;
    if (spec.sp == 2)
        positions = notePositionsInSelection (group, spec.vo, spec.pc);
    // One id ties together the layers made by this entry. It is allocated after validation, so
    // refused entries use none up.
    const int groupId = sequence.allocateLayerGroupId ();
    for (auto note : group)
    {
        double u0 = 0.0, u1 = 1.0;
        if (phraseLength >= 1e-9)
        {
            u0 = (curveStart (note) - phraseStart) / phraseLength;
            u1 = (curveStart (note) + note.len - phraseStart) / phraseLength;
        }
        // With the pitch spread both ends are equal: the note sits at one point of the shape, or
        // at the middle if it has no position.
        if (spec.sp == 2)
            u0 = u1 = positions.count (note.id) > 0 ? positions[note.id] : 0.5;
        // Read before dropTarget, for the same reason as in the removal above.
        const int base = baseVelocity (note);
        dropTarget (note);
        auto layer = makeExpressionLayer (groupId, spec, u0, u1, note.len, 0.0, 1.0);
        if (target == 3)
            layer.ov = base;
        layer.pa = phraseStart;
        layer.pl = phraseLength;
        layer.h0 = u0;
        layer.h1 = u1;
        layer.kp = note.exactPitch ();
        note.ExprLayer.push_back (layer);
        // The call gets nothing but the note, so the finished layer must already be on it.
        note.applyVelocityLayer ();
        sequence.replaceNote (note.id, note);
        changedIds.push_back (note.id);
    }
    return {};
}

} // namespace quirkstave
