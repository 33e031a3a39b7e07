/*
 * Turns a tool's JSON control description into a flat list, starting values and visibility
 * decisions. parsePanelControls dissolves rows into marked members, and defaultControlValues runs
 * the same flattening before it collects a value per id. showIfHolds then tests a condition
 * against such an object of values. The small readers underneath answer a missing or mistyped
 * property with a fallback or empty text, so a bad description doesn't stop the parse. Nothing is
 * kept between calls.
 */
#include "gui/extensions/panels/PanelControls.h"

#include <cmath>

namespace quirkstave
{

namespace
{
bool isNeedingWidth (const juce::var& control)
{
    const auto type = controlText (control, "type");
    return type == "slider" || type == "xy" || type == "curve" || type == "canvas"
           || (type == "label" && controlText (control, "style") == "heading");
}

// A juce::var shares its object by reference, so marking a row member without cloning it would
// write into the caller's description.
juce::var copyOf (const juce::var& object)
{
    if (auto* dynamic = object.getDynamicObject ())
        return juce::var (dynamic->clone ().get ());
    return object;
}
} // namespace

double controlNumber (const juce::var& object, const juce::Identifier& key, double fallback)
{
    if (! object.isObject () || ! object.hasProperty (key))
        return fallback;
    // A description's number is a JSON number; text or a boolean there is of the wrong type.
    const auto& value = object[key];
    if (value.isDouble () || value.isInt () || value.isInt64 ())
        return (double) value;
    return fallback;
}

bool controlFlag (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    if (! object.isObject ())
        return fallback;
    const auto& value = object[key];
    return value.isBool () ? (bool) value : fallback;
}

// The fallback is bounded too, so a missing key can't return a number outside lo to hi. NaN is
// caught first because a clamp lets it through and its conversion to int is undefined. With 0 to
// 10, 3.9 gives 3 and infinity gives 10. lo must not exceed hi.
int controlInt (const juce::var& object, const juce::Identifier& key, int fallback, int lo, int hi)
{
    const double value = controlNumber (object, key, (double) fallback);
    if (std::isnan (value))
        return juce::jlimit (lo, hi, fallback);
    return (int) juce::jlimit ((double) lo, (double) hi, value);
}

// " 2.7 " gives 2, true gives 1 and text without a number gives 0. The bound of a billion fits an
// int.
int controlIndex (const juce::var& value)
{
    double v = 0.0;
    if (value.isString ())
        v = value.toString ().trim ().getDoubleValue ();
    else if (value.isDouble () || value.isInt () || value.isInt64 () || value.isBool ())
        v = (double) value;
    return std::isnan (v) ? 0 : (int) juce::jlimit (-1.0e9, 1.0e9, v);
}

// Unlike controlString, this also accepts numbers, so an id written as 5 reads as "5".
juce::String controlText (const juce::var& object, const juce::Identifier& key)
{
    if (! object.isObject ())
        return {};
    const auto& value = object[key];
    if (value.isVoid () || value.isUndefined () || value.isObject () || value.isArray ())
        return {};
    return value.toString ();
}

juce::String controlString (const juce::var& object, const juce::Identifier& key)
{
    return object.isObject () && object[key].isString () ? object[key].toString () : juce::String ();
}

juce::var parsePanelControls (const juce::var& controls, juce::StringArray* warnings)
{
    juce::Array<juce::var> out;
    if (! controls.isArray ())
        return juce::var (out);

    auto warn = [warnings] (const juce::String& text)
    {
        if (warnings != nullptr)
            warnings->add (text);
    };

    // Group numbers run on through the whole list, so members of neighbouring rows never share
    // one.
    int rowGroup = 0;
    for (const auto& entry : *controls.getArray ())
    {
        if (out.size () >= maxPanelControls)
            break;
        // Anything but a row passes through unchanged, even an entry that is no object; callers
        // must check for that.
        if (controlText (entry, "type") != "row")
        {
            out.add (entry);
            continue;
        }
        const auto& row = entry;
        const auto rowShowIf = row["showIf"];
        const auto rowLabel = controlText (row, "label");
        bool labelPending = true;
        int inGroup = 0;
        // Closes the current group. The label is dropped here because it belongs to the first
        // group only.
        auto startGroup = [&]
        {
            ++rowGroup;
            inGroup = 0;
            labelPending = false;
        };
        if (const auto* children = row["controls"].getArray ())
        {
            for (const auto& child : *children)
            {
                if (out.size () >= maxPanelControls)
                    break;
                const auto childType = controlText (child, "type");
                if (! child.isObject () || childType == "row" || childType == "tab")
                {
                    warn ("a row can't hold a " + childType + " - left out");
                    continue;
                }
                auto copy = copyOf (child);
                if (isNeedingWidth (child))
                {
                    warn ("\"" + controlText (child, "id") + "\" (" + childType
                          + ") needs the width: put on its own line");
                    // The control no longer belongs to a group, so it takes over the row's
                    // condition itself, unless it has its own.
                    if (rowShowIf.isObject () && ! copy.hasProperty ("showIf"))
                        copy.getDynamicObject ()->setProperty ("showIf", rowShowIf);
                    out.add (copy);
                    // A wide control splits the row around it: knob, slider, knob become group 0,
                    // a plain slider and group 1. When it comes first nothing is split, and the
                    // label still waits for the first real member.
                    if (inGroup > 0)
                        startGroup ();
                    continue;
                }
                // Checked before adding, so a group is opened only for a member that needs it: ten
                // knobs give groups of 8 and 2.
                if (inGroup == maxRowGroupSize)
                    startGroup ();
                auto* object = copy.getDynamicObject ();
                object->setProperty ("_row", rowGroup);
                // Kept beside the member's own showIf, so neither replaces the other. It is void
                // when the row has no condition, which showIfHolds accepts.
                object->setProperty ("_rowShowIf", rowShowIf);
                if (labelPending && rowLabel.isNotEmpty ())
                    object->setProperty ("_rowLabel", rowLabel.substring (0, 200));
                ++inGroup;
                out.add (copy);
            }
        }
        ++rowGroup;
    }
    return juce::var (out);
}

juce::var defaultControlValues (const juce::var& controls)
{
    auto* result = new juce::DynamicObject ();
    // The var takes shared ownership of the new object at once, and result stays valid as long as
    // it lives.
    juce::var resultVar (result);
    const auto flat = parsePanelControls (controls);
    for (const auto& entry : *flat.getArray ())
    {
        if (! entry.isObject ())
            continue;
        const auto id = controlText (entry, "id");
        const auto type = controlText (entry, "type");
        // Labels and tabs hold no value, and without an id there is no key to store one under.
        // Where an id occurs twice, the later control wins.
        if (id.isEmpty () || type == "label" || type == "tab")
            continue;
        if (entry.hasProperty ("value"))
        {
            // A declared value is taken as it stands, with no check against the control's type or
            // range.
            result->setProperty (id, entry["value"]);
            continue;
        }
        // Types not named in this chain, such as canvas, get no entry at all, while a curve gets
        // an explicit void.
        if (type == "slider" || type == "knob")
            result->setProperty (id, controlNumber (entry, "min", 0.0));
        else if (type == "toggle")
            result->setProperty (id, false);
        else if (type == "text")
            result->setProperty (id, juce::String ());
        else if (type == "button" || type == "pills" || type == "choice")
            result->setProperty (id, 0);
        else if (type == "xy")
        {
            auto* xy = new juce::DynamicObject ();
            // The start is the centre of each axis: xMin -1 and xMax 3 give 1.
            xy->setProperty ("x", (controlNumber (entry, "xMin", 0.0) + controlNumber (entry, "xMax", 1.0)) / 2.0);
            xy->setProperty ("y", (controlNumber (entry, "yMin", 0.0) + controlNumber (entry, "yMax", 1.0)) / 2.0);
            result->setProperty (id, juce::var (xy));
        }
        else if (type == "curve")
            result->setProperty (id, juce::var ());
    }
    return resultVar;
}

// The types are tried in a fixed order. A boolean on either side makes both count as truth values,
// so true matches 1 and false matches a missing value. Otherwise the expected type decides: a
// string compares as text, with a missing value read as empty, and the rest compares as numbers,
// with a missing value read as 0.
bool showIfValueMatches (const juce::var& expected, const juce::var& actual)
{
    if (expected.isBool () || actual.isBool ())
    {
        auto truth = [] (const juce::var& v)
        {
            if (v.isString ())
                return v.toString ().getDoubleValue () != 0.0 || v.toString ().trim ().equalsIgnoreCase ("true");
            if (v.isVoid () || v.isUndefined () || v.isObject () || v.isArray ())
                return false;
            return (bool) v;
        };
        return truth (expected) == truth (actual);
    }
    if (expected.isString ())
        return (actual.isVoid () || actual.isUndefined () ? juce::String () : actual.toString ())
               == expected.toString ();
    auto number = [] (const juce::var& v)
    {
        if (v.isString ())
            return v.toString ().trim ().getDoubleValue ();
        if (v.isVoid () || v.isUndefined () || v.isObject () || v.isArray ())
            return 0.0;
        return (double) v;
    };
    return std::abs (number (expected) - number (actual)) < 1e-9;
}

// All properties must hold, while an array means any one of its options: {"mode": [1, 2], "on":
// true} needs mode 1 or 2 and on set. Under "not", none of the listed values may match. An empty
// array therefore never holds, and an empty "not" list always does.
bool showIfHolds (const juce::var& condition, const juce::var& values)
{
    auto* object = condition.getDynamicObject ();
    if (object == nullptr || condition.isArray ())
        return true;
    for (const auto& property : object->getProperties ())
    {
        // An id without a value is compared as void instead of failing outright.
        const auto actual = values.isObject () ? values[property.name] : juce::var ();
        const auto& wanted = property.value;
        bool holds = false;
        if (const auto* options = wanted.getArray ())
        {
            for (const auto& option : *options)
                holds = holds || showIfValueMatches (option, actual);
        }
        else if (wanted.getDynamicObject () != nullptr && wanted.hasProperty ("not"))
        {
            const auto& excluded = wanted["not"];
            if (const auto* list = excluded.getArray ())
            {
                holds = true;
                for (const auto& option : *list)
                    holds = holds && ! showIfValueMatches (option, actual);
            }
            else
                holds = ! showIfValueMatches (excluded, actual);
        }
        else
            holds = showIfValueMatches (wanted, actual);
        if (! holds)
            return false;
    }
    return true;
}

} // namespace quirkstave
