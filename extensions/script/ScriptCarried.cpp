/*
 * Turns the LFO, lane LFO and chop parts of a script's note entry into checked specs, then writes
 * them on a note of a NoteSequence. applyScriptLfos drives this in two phases: the parse functions
 * read the whole entry first, and only then do the apply helpers change the note. Those helpers
 * first resolve a span's two ends to real points on the curve, because a stored LFO or chop refers
 * to its anchors by index as well as by time. The curve reader and the equality test also stand on
 * their own, and mergeCCLaneRange builds a merged CC lane without touching its input.
 */
#include "extensions/script/ScriptCarried.h"
#include "model/AutomationPointMaker.h"

#include "extensions/script/ScriptNoteJson.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quirkstave
{

namespace
{
// Points past the 512th accepted one are ignored without a message, while a 33rd LFO refuses the
// entry. The density limit holds for one LFO and is separate from the budget that applyScriptLfos
// draws on.
constexpr int pointLimit = 512, lfoLimit = 32;
constexpr double lfoDensityLimit = 100000.0;

// The default for the depth, speed, velocity and gap envelopes: 1 from start to end.
AutomationCurve flatOne ()
{
    return {automationPoint (0, 1), automationPoint (1, 1)};
}

// Booleans are left out on purpose; a reader that takes true as 1 adds its own isBool test.
bool isNumber (const juce::var& v)
{
    return v.isInt () || v.isInt64 () || v.isDouble ();
}

// One bezier handle offset. A missing, non-numeric or non-finite value gives 0 rather than an
// error, and the rest is clamped: outX 1.7 becomes 1.
double handle (const juce::var& object, const char* key, double lo, double hi)
{
    const auto v = object.getProperty (key, {});
    if (! isNumber (v) || ! std::isfinite ((double) v))
        return 0.0;
    return juce::jlimit (lo, hi, (double) v);
}

/** A number, or a numeric text, as a double; NaN otherwise. */
double numberOrText (const juce::var& v)
{
    if (isNumber (v) || v.isBool ())
        return (double) v;
    const auto nan = std::numeric_limits<double>::quiet_NaN ();
    if (! v.isString ())
        return nan;
    // The whole text must parse: "e", "-" or "." alone would otherwise read as 0.
    const auto text = v.toString ().trim ();
    // strtod would also take "inf", "nan" and hex text, so other characters are turned away before
    // it runs.
    if (text.isEmpty () || ! text.containsOnly ("0123456789.-+eE"))
        return nan;
    const std::string utf8 = text.toStdString ();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str (), &end);
    // strtod stops at the first character it can't use. For "1.5e" it reads 1.5 and stops before
    // the "e", so the end doesn't match and the result is NaN.
    return end == utf8.c_str () + utf8.size () ? value : nan;
}
} // namespace

double scriptNumberOr (const juce::var& object, const char* key, double fallback)
{
    auto* o = object.getDynamicObject ();
    if (o == nullptr || ! o->hasProperty (key))
        return fallback;
    const auto v = o->getProperty (key);
    if (isNumber (v) || v.isBool ())
        return (double) v;
    // A key that is present but null or text gives NaN, not the fallback, so a caller's isfinite
    // test can tell a wrong value from an absent one.
    return std::numeric_limits<double>::quiet_NaN ();
}

// Expects a name already normalised by parseScriptShape, and leaves the points untouched when it
// returns false. Each table runs from t = 0 to t = 1 in rising order.
bool scriptNamedShape (const juce::String& n, AutomationCurve& points)
{
    constexpr double k = 0.087899, s = 0.552285;
    // Jumps are drawn as short steep ramps, so no two points of a table share a time: the square
    // falls from 1 to -1 between 0.495 and 0.505.
    if (n == "sine" || n == "sin")
        points = {automationPoint (0, 0, 0, 0, k, s), automationPoint (0.25, 1, -k, 0, k, 0),
                  automationPoint (0.5, 0, -k, s, k, -s), automationPoint (0.75, -1, -k, 0, k, 0),
                  automationPoint (1, 0, -k, -s)};
    else if (n == "triangle" || n == "tri")
        points = {automationPoint (0, 0), automationPoint (0.25, 1), automationPoint (0.75, -1),
                  automationPoint (1, 0)};
    else if (n == "saw" || n == "sawtooth" || n == "ramp")
        points = {automationPoint (0, 0), automationPoint (0.48, 1), automationPoint (0.52, -1),
                  automationPoint (1, 0)};
    else if (n == "square")
        points = {automationPoint (0, 1), automationPoint (0.495, 1), automationPoint (0.505, -1),
                  automationPoint (0.995, -1), automationPoint (1, 1)};
    else if (n == "pluck" || n == "pluck_down")
        points = {automationPoint (0, 0, 0, 0, 0.005, 0), automationPoint (0.02, -1, 0, 0, 0.25, 0.9),
                  automationPoint (1, 0, -0.3, 0)};
    else if (n == "dome")
        points = {automationPoint (0, 0, -0.25, 0, 0.25, 0), automationPoint (0.5, 1, -0.25, 0, 0.25, 0),
                  automationPoint (1, 0, -0.25, 0, 0.25, 0)};
    else if (n == "pulse" || n == "pulse25")
        points = {automationPoint (0, 1), automationPoint (0.245, 1), automationPoint (0.255, -1),
                  automationPoint (0.995, -1), automationPoint (1, 1)};
    else if (n == "sine_unipolar" || n == "unipolar_sine")
        points = {automationPoint (0, 0, -k, 0, k, 0), automationPoint (0.25, 0.5, -k, -0.276142, k, 0.276142),
                  automationPoint (0.5, 1, -k, 0, k, 0), automationPoint (0.75, 0.5, -k, 0.276142, k, -0.276142),
                  automationPoint (1, 0, -k, 0, k, 0)};
    else if (n == "flat" || n == "none" || n == "constant")
        points = flatOne ();
    else if (n == "fade_in" || n == "rise" || n == "ramp_up")
        points = {automationPoint (0, 0), automationPoint (1, 1)};
    else if (n == "fade_out" || n == "fall" || n == "ramp_down")
        points = {automationPoint (0, 1), automationPoint (1, 0)};
    else if (n == "decay" || n == "env_decay")
        points = {automationPoint (0, 1, 0, 0, 0.12, -0.8), automationPoint (1, 0, -0.45, 0)};
    else if (n == "swell" || n == "env_swell")
        points = {automationPoint (0, 0, 0, 0, 0.18, 0.55), automationPoint (0.5, 1, -0.18, 0, 0.18, 0),
                  automationPoint (1, 0, -0.18, 0.55)};
    else if (n == "tent" || n == "env_triangle")
        points = {automationPoint (0, 0), automationPoint (0.5, 1), automationPoint (1, 0)};
    else if (n == "soft_fade_in" || n == "env_fade_in")
        points = {automationPoint (0, 0, 0, 0, 0.45, 0.08), automationPoint (1, 1, -0.22, -0.6)};
    else
        return false;
    return true;
}

// An absent or null value gives the fallback in silence; a wrong one gives the fallback and a
// message. The message is the only sign of failure, and it isn't cleared here, so callers must
// pass it in empty and test it afterwards.
AutomationCurve parseScriptShape (const juce::var& value, const AutomationCurve& fallback, juce::String& message,
                                  const juce::String& prefix)
{
    if (value.isVoid () || value.isUndefined ())
        return fallback;
    if (value.isString ())
    {
        // Trimming comes before the replacement, otherwise outer blanks would turn into
        // underscores: " Fade-In " becomes "fade_in".
        const auto name =
            value.toString ().toLowerCase ().trim ().replaceCharacter ('-', '_').replaceCharacter (' ', '_');
        AutomationCurve points;
        if (scriptNamedShape (name, points))
            return points;
        message = prefix + ": no shape called \"" + value.toString ().substring (0, 40)
                  + "\" (sine, triangle, saw, square, pluck, dome, pulse, flat, fade_in, fade_out, decay, swell, tent "
                    "- or points)";
        return fallback;
    }
    if (const auto* list = value.getArray ())
    {
        AutomationCurve points;
        // Only accepted points count towards the limit, so skipped entries don't use it up.
        for (int i = 0; i < list->size () && (int) points.size () < pointLimit; ++i)
        {
            const auto& e = list->getReference (i);
            AutomationPoint p;
            // A pair is [t, v] with no handles. Further elements are ignored, and numeric text is
            // accepted here, unlike in the object form below.
            if (const auto* pair = e.getArray (); pair != nullptr && pair->size () >= 2)
            {
                p.t = numberOrText (pair->getReference (0));
                p.v = numberOrText (pair->getReference (1));
            }
            else if (e.getDynamicObject () != nullptr && ! e.isArray ())
            {
                // The t and v keys win over x and y. When both spellings are missing the
                // coordinate is 0.
                p.t = scriptNumberOr (e, e.hasProperty ("t") ? "t" : "x", 0.0);
                p.v = scriptNumberOr (e, e.hasProperty ("v") ? "v" : "y", 0.0);
                p.hix = handle (e, "inX", -1.0, 0.0);
                p.hiy = handle (e, "inY", -8.0, 8.0);
                p.hox = handle (e, "outX", 0.0, 1.0);
                p.hoy = handle (e, "outY", -8.0, 8.0);
            }
            else
                continue;
            // A bad coordinate drops this point only. The list as a whole fails just when fewer
            // than two points are left.
            if (! std::isfinite (p.t) || ! std::isfinite (p.v))
                continue;
            // Out-of-range coordinates are pulled in rather than refused: [1.2, 9] becomes t = 1,
            // v = 8.
            p.t = juce::jlimit (0.0, 1.0, p.t);
            p.v = juce::jlimit (-8.0, 8.0, p.v);
            points.push_back (p);
        }
        if (points.size () < 2)
        {
            message = prefix + " needs at least two points";
            return fallback;
        }
        // Sorting follows the clamping, which can move points onto the same time. Being stable, it
        // keeps the script's order for equal times, so a step written as [0.5, 1], [0.5, 0] still
        // goes down.
        std::stable_sort (points.begin (), points.end (),
                          [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
        return points;
    }
    message = prefix + " must be a shape name or points";
    return fallback;
}

bool scriptValuesEqual (const juce::var& a, const juce::var& b)
{
    const bool aNull = a.isVoid () || a.isUndefined (), bNull = b.isVoid () || b.isUndefined ();
    // Null and undefined count as the same value, and neither equals anything else.
    if (aNull || bNull)
        return aNull && bNull;
    if (const auto* la = a.getArray ())
    {
        const auto* lb = b.getArray ();
        if (lb == nullptr || lb->size () != la->size ())
            return false;
        for (int i = 0; i < la->size (); ++i)
            if (! scriptValuesEqual (la->getReference (i), lb->getReference (i)))
                return false;
        return true;
    }
    if (auto* oa = a.getDynamicObject ())
    {
        auto* ob = b.getDynamicObject ();
        // Equal property counts, together with each name of the first found in the second, mean
        // the key sets match. The order of the keys plays no part.
        if (ob == nullptr || b.isArray () || oa->getProperties ().size () != ob->getProperties ().size ())
            return false;
        for (const auto& property : oa->getProperties ())
        {
            // A missing key differs from a key holding null, which the value comparison alone
            // would not show.
            if (! ob->hasProperty (property.name) || ob->getProperty (property.name).isMethod ())
                return false;
            if (! scriptValuesEqual (property.value, ob->getProperty (property.name)))
                return false;
        }
        return true;
    }
    // Tested before the numbers, so true doesn't equal 1. The string test below likewise keeps "1"
    // apart from 1.
    if (a.isBool () || b.isBool ())
        return a.isBool () && b.isBool () && (bool) a == (bool) b;
    if (a.isString () || b.isString ())
        return a.isString () && b.isString () && a.toString () == b.toString ();
    if (isNumber (a) && isNumber (b))
    {
        const double x = a, y = b;
        // The tolerance is relative for magnitudes above 1 and a flat 1e-9 below: 480 allows a
        // difference of 4.8e-7. Integers and doubles compare by value, and NaN equals nothing.
        return std::abs (x - y) <= std::max (std::abs (x), 1.0) * 1e-9;
    }
    return false;
}

// Shared by the LFOs and the chop. The span must be wider than 0.01, well over the 0.001 within
// which the anchor helpers reuse a point, so both ends can't land on the same one. Both outputs
// are overwritten even when it fails.
bool parseNoteSpan (const juce::var& object, double& t0, double& t1, juce::String& message, const juce::String& prefix)
{
    t0 = scriptNumberOr (object, "t0", 0.0);
    t1 = scriptNumberOr (object, "t1", 1.0);
    if (std::isfinite (t0) && std::isfinite (t1) && t0 >= -1e-9 && t1 <= 1.000000001 && t1 > t0 + 0.01)
    {
        // The test lets rounding errors through at both ends; this brings 1.0000000005 back to 1.
        t0 = juce::jlimit (0.0, 1.0, t0);
        t1 = juce::jlimit (0.0, 1.0, t1);
        return true;
    }
    message = prefix + ": t0 / t1 must be 0..1 across the note, t1 after t0";
    return false;
}

// Fills the spec step by step, so after a false return it is only partly written and must be
// dropped. Missing keys take defaults, while values out of range are refused rather than clamped.
bool parseScriptLfo (const juce::var& value, bool lane, ScriptLfoSpec& spec, juce::String& message)
{
    const juce::String prefix = lane ? "a lane LFO" : "an LFO";
    if (value.getDynamicObject () == nullptr || value.isArray ())
    {
        message = prefix + " must be an object";
        return false;
    }
    if (! parseNoteSpan (value, spec.t0, spec.t1, message, prefix))
        return false;
    spec.cycles = scriptNumberOr (value, "cycles", 2.0);
    if (! std::isfinite (spec.cycles) || spec.cycles < 0.05 || spec.cycles > 2000.0)
    {
        message = prefix + ": cycles must be 0.05..2000";
        return false;
    }
    spec.depth = scriptNumberOr (value, "depth", lane ? 0.25 : 1.0);
    if (! std::isfinite (spec.depth) || spec.depth <= 0.0 || spec.depth > (lane ? 1.0 : 48.0))
    {
        message = prefix + (lane ? ": depth is 0..1 of the lane" : ": depth is in semitones, 0..48");
        return false;
    }
    // Lane LFOs are rendered by the pitch LFO code on a scale where the lane's 0..1 spans 12
    // units, so a depth of 0.25 becomes 3. applyScriptExpressionLfoToNote divides the rendered
    // points by 12 again.
    if (lane)
        spec.depth *= 12.0;
    spec.tied = scriptHasKey (value, "tied") ? scriptFlag (value["tied"]) : true;
    const auto anchor = value["speedAnchor"].toString ();
    // Any other text, or none, means 0. The lane LFO path doesn't use this value and renders with
    // 0.
    spec.speedAnchor = anchor == "end" ? 1 : anchor == "both" ? 2 : 0;
    // One message serves all three curves, so a single test covers them. If several are wrong, the
    // last one read is reported.
    juce::String shapeMessage;
    AutomationCurve sine;
    scriptNamedShape ("sine", sine);
    spec.shape = parseScriptShape (value["shape"], sine, shapeMessage, prefix + "'s shape");
    spec.depthEnv = parseScriptShape (value["depthEnv"], flatOne (), shapeMessage, prefix + "'s depthEnv");
    spec.speedEnv = parseScriptShape (value["speedEnv"], flatOne (), shapeMessage, prefix + "'s speedEnv");
    if (shapeMessage.isNotEmpty ())
    {
        message = shapeMessage;
        return false;
    }
    // The five-point sine at the full 2000 cycles costs 10,000 and passes; a shape of 512 points
    // reaches the limit just above 195 cycles.
    if ((double) spec.shape.size () * spec.cycles > lfoDensityLimit)
    {
        message = prefix + " is too dense (cycles x shape points over 100,000)";
        return false;
    }
    return true;
}

// Adds up the speed over 256 equal steps, then finds where the running total reaches each k /
// slices share of the whole. With speed 3 in the first half and 1 in the second the total is 2;
// for two slices the middle target is 1, reached a third of the way in, so the boundaries are
// about 0, 0.333 and 1.
std::vector<double> computeChopSliceTimes (int slices, const AutomationCurve& speedEnv)
{
    std::array<double, 257> c{};
    for (int i = 0; i < 256; ++i)
    {
        // Sampled at the middle of each step. The floor of 0.05 keeps the running total rising, so
        // the search below has no flat stretch to divide by. An empty envelope counts as a steady
        // 1.
        const double rate =
            speedEnv.empty () ? 1.0 : juce::jlimit (0.05, 4.0, evaluateCurve (speedEnv, (i + 0.5) / 256.0));
        c[(size_t) i + 1] = c[(size_t) i] + rate / 256.0;
    }
    std::vector<double> times;
    if (c[256] < 0.001 || slices <= 0)
        return times;
    for (int k = 0; k <= slices; ++k)
    {
        const double target = c[256] * k / slices;
        // Stays 1 if rounding puts the last target a hair above the final total, when no step
        // matches.
        double boundary = 1.0;
        for (int j = 0; j < 256; ++j)
            if (c[(size_t) j + 1] >= target)
            {
                // Interpolates linearly inside the step that crosses the target. The tiny term
                // guards the division.
                boundary = (j + (target - c[(size_t) j]) / (c[(size_t) j + 1] - c[(size_t) j] + 1e-12)) / 256.0;
                break;
            }
        times.push_back (boundary);
    }
    return times;
}

// Null doesn't get this far from applyScriptLfos, which treats it as a removal. As with the LFO
// parser, a false return leaves the spec half filled.
bool parseScriptChop (const juce::var& value, ScriptChopSpec& spec, juce::String& message)
{
    if (value.getDynamicObject () == nullptr || value.isArray ())
    {
        message = "chop must be an object, or null to remove it";
        return false;
    }
    const double slices = scriptNumberOr (value, "slices", 4.0);
    if (! std::isfinite (slices) || slices < 2.0 || slices > 256.0)
    {
        message = "chop: slices must be 2..256";
        return false;
    }
    // Rounded after the range test, whose whole-number limits keep the result in 2..256: 7.5 gives
    // 8 slices.
    spec.slices = (int) std::round (slices);
    spec.gap = scriptNumberOr (value, "gap", 0.1);
    if (! std::isfinite (spec.gap) || spec.gap < 0.0 || spec.gap > 1.0)
    {
        message = "chop: gap is 0..1 of each slice";
        return false;
    }
    spec.followCurve = scriptHasKey (value, "followCurve") ? scriptFlag (value["followCurve"]) : true;
    spec.exprWhole = scriptHasKey (value, "exprWhole") ? scriptFlag (value["exprWhole"]) : true;
    if (! parseNoteSpan (value, spec.t0, spec.t1, message, "chop"))
        return false;
    juce::String shapeMessage;
    spec.speedEnv = parseScriptShape (value["speedEnv"], flatOne (), shapeMessage, "chop's speedEnv");
    spec.velocityEnv = parseScriptShape (value["velocityEnv"], flatOne (), shapeMessage, "chop's velocityEnv");
    spec.gapEnv = parseScriptShape (value["gapEnv"], flatOne (), shapeMessage, "chop's gapEnv");
    if (shapeMessage.isNotEmpty ())
    {
        message = shapeMessage;
        return false;
    }
    spec.sliceTimes = computeChopSliceTimes (spec.slices, spec.speedEnv);
    if (spec.sliceTimes.empty ())
    {
        message = "chop: the speedEnv leaves no slices";
        return false;
    }
    return true;
}

bool hasCarriedFields (const juce::var& entry)
{
    return scriptHasKey (entry, "lfos") || scriptHasKey (entry, "laneLfos") || scriptHasKey (entry, "chop");
}

// Works on a clone, so the caller's entry keeps its keys. applyScriptLfos leaves alone what an
// entry doesn't name, so dropping an equal key spares the note from being cleared and rendered
// again with the same content.
juce::var stripUnchangedCarriedFields (const juce::var& entry, const NoteData& note)
{
    auto copy = entry.clone ();
    auto* object = copy.getDynamicObject ();
    if (object == nullptr)
        return copy;
    const auto own = noteToScriptJson (note, false);
    for (const char* key : {"lfos", "laneLfos", "chop"})
        if (scriptHasKey (copy, key) && scriptValuesEqual (copy[key], own[key]))
            object->removeProperty (key);
    return copy;
}

namespace
{
// Gives the index of the pitch point within 0.001 of t, inserting one if there is none, or -1 when
// the note doesn't exist. This edits the sequence, so copies of the note taken earlier are out of
// date afterwards.
int resolvePitchAnchor (NoteSequence& sequence, int id, double t)
{
    NoteData note;
    if (! sequence.getNote (id, note))
        return -1;
    for (size_t i = 0; i < note.PP.size (); ++i)
        if (std::abs (note.PP[i].t - t) <= 0.001)
        {
            if (note.PP[i].org)
            {
                // The note above is a local copy, so the flag has to be cleared on the live note
                // through an edit and then published.
                NoteSequence::ScopedEdit edit (sequence);
                if (auto* live = edit.findNoteForEdit (id); live != nullptr && i < live->PP.size ())
                    live->PP[i].org = false;
                edit.publish ();
            }
            return (int) i;
        }
    // The new point takes the curve's own value at t, so the pitch there stays as it was.
    return sequence.insertPitchPointAt (id, t, evaluatePitchCurve (note.PP, t));
}

// The result refers into the note passed in and lives no longer than it. Any lane other than 0 or
// 1 gives pan.
AutomationCurve& laneOf (NoteData& note, int lane)
{
    return lane == 0 ? note.PressP : lane == 1 ? note.SlideP : note.PanP;
}

// The lane counterpart of resolvePitchAnchor, with the same 0.001 tolerance and -1 on failure.
int resolveLaneAnchor (NoteSequence& sequence, int id, int lane, double t)
{
    NoteData note;
    if (! sequence.getNote (id, note))
        return -1;
    auto find = [&] (const AutomationCurve& points)
    {
        for (size_t i = 0; i < points.size (); ++i)
            if (std::abs (points[i].t - t) <= 0.001)
                return (int) i;
        return -1;
    };
    if (const int found = find (laneOf (note, lane)); found >= 0)
        return found;
    const double v = evaluateUnitCurve (laneOf (note, lane), t);
    if (lane == 0)
        sequence.addPressureValue (id, t, v);
    else if (lane == 1)
        sequence.addSlideValue (id, t, v);
    else
        sequence.addPanValue (id, t, v);
    // The add calls above aren't asked for an index, so the note is read again and searched for
    // the new point.
    if (! sequence.getNote (id, note))
        return -1;
    return find (laneOf (note, lane));
}

bool applyScriptLfoToNote (NoteSequence& sequence, int id, const ScriptLfoSpec& spec, juce::String& message)
{
    // Runs before any index is taken, so nothing it does to the points can make a0 or a1 stale.
    sequence.ensurePitchStartPoint (id);
    // The earlier end goes first: a point then inserted for t1 lies after it and leaves a0 valid.
    // The other order could shift a1.
    const int a0 = resolvePitchAnchor (sequence, id, spec.t0);
    const int a1 = resolvePitchAnchor (sequence, id, spec.t1);
    NoteData note;
    // Read only after both anchors are settled, so the indices and this copy belong to the same
    // list of points.
    if (! sequence.getNote (id, note) || a0 < 0 || a1 <= a0 || a1 >= (int) note.PP.size ())
    {
        message = "lfo anchors did not resolve on note " + juce::String (id);
        return false;
    }
    PitchLfo lfo;
    // Times come from the anchors, not the spec, since a reused point may sit up to 0.001 away
    // from the time asked for.
    lfo.t0 = note.PP[(size_t) a0].t;
    lfo.t1 = note.PP[(size_t) a1].t;
    lfo.p0 = note.PP[(size_t) a0].p;
    lfo.p1 = note.PP[(size_t) a1].p;
    lfo.ai0 = a0;
    lfo.ai1 = a1;
    lfo.cy = spec.cycles;
    lfo.dp = spec.depth;
    lfo.tied = spec.tied;
    lfo.sa = spec.speedAnchor;
    lfo.perp = false;
    lfo.SP = spec.shape;
    lfo.DP = spec.depthEnv;
    lfo.EP = spec.speedEnv;
    const auto points = note.PP;
    // Renders against the note's own pitch curve. If no points come out the LFO isn't added,
    // though the anchors resolved above stay on the note.
    lfo.GP = renderPitchLfo (lfo, [&points] (double t) { return evaluatePitchCurve (points, t); });
    if (lfo.GP.empty ())
    {
        message = "the LFO produced no points (cycles too low, depth zero, or an empty shape)";
        return false;
    }
    sequence.addPitchLfo (id, lfo);
    return true;
}

// Does for a lane what applyScriptLfoToNote does for pitch: it borrows the pitch renderer on a
// shifted scale and converts the outcome back to 0..1.
bool applyScriptExpressionLfoToNote (NoteSequence& sequence, int id, int lane, const ScriptLfoSpec& spec,
                                     juce::String& message)
{
    const int a0 = resolveLaneAnchor (sequence, id, lane, spec.t0);
    const int a1 = resolveLaneAnchor (sequence, id, lane, spec.t1);
    NoteData note;
    if (! sequence.getNote (id, note) || a0 < 0 || a1 <= a0 || a1 >= (int) laneOf (note, lane).size ())
    {
        message = "expression lfo anchors did not resolve on note " + juce::String (id);
        return false;
    }
    const auto points = laneOf (note, lane);
    ExpressionLfo lfo;
    lfo.type = lane;
    lfo.t0 = points[(size_t) a0].t;
    lfo.t1 = points[(size_t) a1].t;
    lfo.v0 = points[(size_t) a0].v;
    lfo.v1 = points[(size_t) a1].v;
    lfo.ai0 = a0;
    lfo.ai1 = a1;
    lfo.cy = spec.cycles;
    lfo.dp = spec.depth;
    lfo.tied = spec.tied;
    lfo.perp = false;
    lfo.ESP = spec.shape;
    lfo.EDP = spec.depthEnv;
    lfo.EEP = spec.speedEnv;
    PitchLfo scaled;
    scaled.t0 = lfo.t0;
    scaled.t1 = lfo.t1;
    // Maps 0..1 to -6..6, so the lane's middle, 0.5, is 0. The base curve passed to the renderer
    // must use the same mapping.
    scaled.p0 = lfo.v0 * 12.0 - 6.0;
    scaled.p1 = lfo.v1 * 12.0 - 6.0;
    scaled.cy = lfo.cy;
    scaled.dp = lfo.dp;
    scaled.tied = lfo.tied;
    scaled.sa = 0;
    scaled.SP = lfo.ESP;
    scaled.DP = lfo.EDP;
    scaled.EP = lfo.EEP;
    const auto rendered =
        renderPitchLfo (scaled, [&points] (double t) { return evaluateUnitCurve (points, t) * 12.0 - 6.0; });
    for (const auto& p : rendered)
    {
        AutomationPoint a;
        a.t = p.t;
        // Undoes the mapping: 3 becomes (3 + 6) / 12 = 0.75. A swing beyond the lane's range is
        // cut off at 0 or 1.
        a.v = juce::jlimit (0.0, 1.0, (p.p + 6.0) / 12.0);
        a.hix = p.hix;
        a.hox = p.hox;
        // Handles are offsets from their point, so the vertical ones are only divided, without the
        // shift by 6. The horizontal ones are in note time and need no change.
        a.hiy = p.hiy / 12.0;
        a.hoy = p.hoy / 12.0;
        a.broken = p.broken;
        lfo.EAP.push_back (a);
    }
    if (lfo.EAP.empty ())
    {
        message = "the expression LFO produced no points";
        return false;
    }
    sequence.addExpressionLfo (id, lfo);
    return true;
}

// Anchors the span on the pitch curve, as a pitch LFO does, and stores it both as times and as
// point indices.
bool applyScriptChopToNote (NoteSequence& sequence, int id, const ScriptChopSpec& spec, juce::String& message)
{
    sequence.ensurePitchStartPoint (id);
    const int a0 = resolvePitchAnchor (sequence, id, spec.t0);
    const int a1 = resolvePitchAnchor (sequence, id, spec.t1);
    NoteData note;
    if (! sequence.getNote (id, note) || a0 < 0 || a1 <= a0 || a1 >= (int) note.PP.size ())
    {
        message = "chop anchors did not resolve on note " + juce::String (id);
        return false;
    }
    ChopSettings chop;
    chop.mode = 0;
    chop.slices = spec.slices;
    chop.gap = spec.gap;
    chop.curve = spec.followCurve;
    chop.xw = spec.exprWhole;
    chop.CSP = spec.speedEnv;
    chop.CVP = spec.velocityEnv;
    chop.CGP = spec.gapEnv;
    // Already worked out from the speed envelope by parseScriptChop; the two must stay in step if
    // either is changed.
    chop.CSlice = spec.sliceTimes;
    chop.rlen = 4.0;
    chop.rrate = 1.0;
    chop.rs = note.PP[(size_t) a0].t;
    chop.re = note.PP[(size_t) a1].t;
    chop.ra0 = a0;
    chop.ra1 = a1;
    sequence.setChop (id, chop);
    return true;
}
} // namespace

// Everything is parsed and priced before the first write, so a malformed entry or one over budget
// leaves both note and budget as they were. A failure while writing comes later: the budget is
// then spent and the earlier writes remain.
juce::String applyScriptLfos (NoteSequence& sequence, int noteId, const juce::var& entry, double& budget)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool hasLfos = scriptHasKey (entry, "lfos"), hasLane = scriptHasKey (entry, "laneLfos"),
               hasChop = scriptHasKey (entry, "chop");
    const auto chopValue = entry["chop"];
    // Null and false both remove the chop. True doesn't, and is then refused by the parser because
    // it isn't an object.
    const bool removeChop =
        hasChop && (chopValue.isVoid () || chopValue.isUndefined () || (chopValue.isBool () && ! (bool) chopValue));
    juce::String message;
    std::vector<ScriptLfoSpec> pitch;
    std::vector<ScriptLaneLfoSpec> lanes;
    // A present key whose value isn't an array leaves this list empty, which clears the note's
    // pitch LFOs below. An absent key leaves them alone. The lane LFOs follow the same rule.
    if (const auto* list = entry["lfos"].getArray (); hasLfos && list != nullptr)
        for (const auto& e : *list)
        {
            if ((int) pitch.size () >= lfoLimit)
                return "more than 32 LFOs on one note";
            ScriptLfoSpec spec;
            if (! parseScriptLfo (e, false, spec, message))
                return message;
            pitch.push_back (spec);
        }
    if (const auto* list = entry["laneLfos"].getArray (); hasLane && list != nullptr)
        for (const auto& e : *list)
        {
            if ((int) lanes.size () >= lfoLimit)
                return "more than 32 lane LFOs on one note";
            const auto name = scriptHasKey (e, "lane") ? e["lane"].toString () : juce::String ("pressure");
            // Lane names must match exactly, in lower case; a missing lane means pressure.
            const int lane = name == "pressure" ? 0 : name == "slide" ? 1 : name == "pan" ? 2 : -1;
            if (lane < 0)
                return "a lane LFO's lane is pressure, slide or pan";
            ScriptLfoSpec spec;
            if (! parseScriptLfo (e, true, spec, message))
                return message;
            lanes.push_back ({lane, spec});
        }
    ScriptChopSpec chop;
    if (hasChop && ! removeChop)
    {
        if (chopValue["mode"].toString () == "rhythm")
            return "a Rhythm chop (made in the Chop dialog) can't be written - leave chop out to keep it";
        if (! parseScriptChop (chopValue, chop, message))
            return message;
    }
    // Only LFOs cost work, and a chop is free. The five-point sine at 100 cycles uses 500.
    double work = 0.0;
    for (const auto& spec : pitch)
        work += (double) spec.shape.size () * spec.cycles;
    for (const auto& [lane, spec] : lanes)
        work += (double) spec.shape.size () * spec.cycles;
    if (work > budget)
        return "too much LFO work in one result (cycles x shape points over 2,000,000 in all) - skipped";
    // Charged only once the note passes, so a refused note takes nothing from those that follow.
    budget -= work;

    if (hasLfos)
    {
        // The entry's list replaces the old LFOs instead of adding to them, so they are cleared
        // first.
        sequence.clearPitchLfos (noteId);
        for (const auto& spec : pitch)
            if (! applyScriptLfoToNote (sequence, noteId, spec, message))
                return message;
    }
    if (hasLane)
    {
        sequence.clearExpressionLfos (noteId);
        for (const auto& [lane, spec] : lanes)
            if (! applyScriptExpressionLfoToNote (sequence, noteId, lane, spec, message))
                return message;
    }
    if (removeChop)
        sequence.clearNoteChop (noteId);
    else if (hasChop && ! applyScriptChopToNote (sequence, noteId, chop, message))
        return message;
    return {};
}

// The new points are taken as given, without a check that they lie inside the range.
CCLaneMerge mergeCCLaneRange (const CCAutomationLane& lane, double start, double end,
                              const std::vector<AutomationPoint>& newPoints)
{
    CCLaneMerge merge;
    for (const auto& p : lane.CCP)
    {
        // Both ends belong to the replaced range, with a small margin for rounding, so a point
        // exactly on start or end is removed.
        if (p.t < start - 1e-9 || p.t > end + 1e-9)
            merge.points.push_back (p);
        else
            ++merge.removedPoints;
    }
    merge.points.insert (merge.points.end (), newPoints.begin (), newPoints.end ());
    // At equal beats the stable sort puts kept points before new ones, as they were appended.
    std::stable_sort (merge.points.begin (), merge.points.end (),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
    // Merging shifts indices, so LFO anchors are found again by their beat. The first match wins.
    auto findBeat = [&merge] (double beat)
    {
        for (size_t i = 0; i < merge.points.size (); ++i)
            if (std::abs (merge.points[i].t - beat) <= 1e-6)
                return (int) i;
        return -1;
    };
    // Taken by value, so new indices can be written without altering the lane passed in.
    for (auto lfo : lane.CCLFO)
    {
        // Merely touching the range isn't an overlap. For a range of 4..8, an LFO over 0..4 passes
        // here, but its anchor at beat 4 was removed, so it survives only if the new points
        // include one at that beat.
        if (lfo.t0 < end && start < lfo.t1)
        {
            ++merge.droppedLfos;
            continue;
        }
        const int n = (int) lane.CCP.size ();
        // The indices are checked against the old points before they are used to look up a beat
        // there.
        if (lfo.ai0 < 0 || lfo.ai0 >= n || lfo.ai1 < 0 || lfo.ai1 >= n)
        {
            ++merge.droppedLfos;
            continue;
        }
        const int a0 = findBeat (lane.CCP[(size_t) lfo.ai0].t), a1 = findBeat (lane.CCP[(size_t) lfo.ai1].t);
        if (a0 < 0 || a1 < 0)
        {
            ++merge.droppedLfos;
            continue;
        }
        lfo.ai0 = a0;
        lfo.ai1 = a1;
        merge.lfos.push_back (lfo);
    }
    return merge;
}

} // namespace quirkstave
