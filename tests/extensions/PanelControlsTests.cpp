/*
 * Checks how a panel's JSON list of controls is flattened, when a showIf condition holds and which
 * starting value each control type gets. The fixtures are JSON text that json turns into a
 * juce::var; that goes straight into parsePanelControls, showIfHolds or defaultControlValues, and
 * no component is built. Results are compared as strings, sizes or booleans, and the table cases
 * print their own text when they fail.
 */
#include "gui/extensions/panels/PanelControls.h"
#include "settings/SafeJson.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::var json (const char* text)
{
    // The first character picks the parser: lists and objects must get through parseJsonSafely,
    // while a bare value such as "7" goes to JUCE's own parser with no check that it succeeded.
    if (text[0] != '{' && text[0] != '[')
        return juce::JSON::parse (text);
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (juce::String::fromUTF8 (text), v).wasOk ()) << text;
    return v;
}

// Makes the text of a JSON array from n copies of item, with every # replaced by the copy's index:
// "k#" with n = 3 gives k0, k1 and k2. With n = 0 the text is "[]".
juce::String repeated (const char* item, int n)
{
    juce::StringArray parts;
    for (int i = 0; i < n; ++i)
        parts.add (juce::String (item).replace ("#", juce::String (i)));
    return "[" + parts.joinIntoString (",") + "]";
}
} // namespace

TEST (PanelControls, RowsAreFlattenedIntoGroupsWithTheirWarnings)
{
    struct Case
    {
        const char* what;
        juce::String controls;
        juce::String rows;   // "_row" of each output entry, "-" for none
        juce::String labels; // "L" where "_rowLabel" is set, "." otherwise
        juce::StringArray warnings;
    };
    const auto tenKnobs = "[{\"type\":\"row\",\"label\":\"Mix\",\"controls\":"
                          + repeated ("{\"type\":\"knob\",\"id\":\"k#\"}", 10) + "}]";
    // A member that needs the width closes the group before it. In the slider case a is in group
    // 0, s has no "_row", and b opens group 1; the label stays with group 0 alone. The child 3 has
    // no type to name, hence the two spaces in its expected warning.
    const Case cases[] = {
        {"ten knobs: eight, then two without the label", tenKnobs, "0000000011", "LLLLLLLL..", {}},
        {"a slider needs the width",
         "[{\"type\":\"row\",\"label\":\"R\",\"controls\":[{\"type\":\"knob\",\"id\":\"a\"},{\"type\":\"slider\","
         "\"id\":\"s\"},{\"type\":\"knob\",\"id\":\"b\"}]}]",
         "0-1",
         "L..",
         {"\"s\" (slider) needs the width: put on its own line"}},
        {"a number child and a nested row are left out",
         "[{\"type\":\"row\",\"controls\":[3,{\"type\":\"row\"},{\"type\":\"toggle\",\"id\":\"t\"}]}]",
         "0",
         ".",
         {"a row can't hold a  - left out", "a row can't hold a row - left out"}},
        {"a heading leaves, a note stays",
         "[{\"type\":\"row\",\"controls\":[{\"type\":\"label\",\"style\":\"heading\",\"label\":\"H\"},{\"type\":"
         "\"label\",\"style\":\"note\",\"label\":\"n\"}]}]",
         "-0",
         "..",
         {"\"\" (label) needs the width: put on its own line"}},
        {"two rows are two groups",
         "[{\"type\":\"row\",\"controls\":[{\"type\":\"knob\",\"id\":\"a\"}]},{\"type\":\"row\",\"controls\":[{"
         "\"type\":\"knob\",\"id\":\"b\"}]}]",
         "01",
         "..",
         {}},
    };
    for (const auto& c : cases)
    {
        // A new list for each case, so the comparison below covers the wording, order and number
        // of this case's warnings only.
        juce::StringArray warnings;
        const auto flat = parsePanelControls (json (c.controls.toRawUTF8 ()), &warnings);
        juce::String rows, labels;
        for (const auto& entry : *flat.getArray ())
        {
            // Group numbers are joined without a separator, so a character stands for one entry
            // only while the numbers stay below ten.
            rows += entry.hasProperty ("_row") ? juce::String ((int) entry["_row"]) : juce::String ("-");
            labels += entry.hasProperty ("_rowLabel") ? "L" : ".";
        }
        EXPECT_EQ (rows, c.rows) << c.what;
        EXPECT_EQ (labels, c.labels) << c.what;
        EXPECT_EQ (warnings, c.warnings) << c.what;
    }
}

TEST (PanelControls, TheRowConditionGoesToAMemberThatLeavesTheRowOnlyWhenItHasNoneOfItsOwn)
{
    // Slider a takes over the row's condition and slider b keeps its own, with nothing merged in.
    // The knob stays in the row, so the condition is found under "_rowShowIf" instead of "showIf".
    const auto flat = parsePanelControls (json (R"([{"type":"row","showIf":{"mode":1},"controls":[
        {"type":"slider","id":"a"},{"type":"slider","id":"b","showIf":{"x":2}},{"type":"knob","id":"k"}]}])"));
    EXPECT_EQ (juce::JSON::toString (flat[0]["showIf"], true), "{\"mode\": 1}");
    EXPECT_EQ (juce::JSON::toString (flat[1]["showIf"], true), "{\"x\": 2}");
    EXPECT_EQ (juce::JSON::toString (flat[2]["_rowShowIf"], true), "{\"mode\": 1}");
}

TEST (PanelControls, AtMostTwoHundredEntriesAndOtherValuesGiveNothing)
{
    juce::StringArray warnings;
    // 250 toggles go in and the 50 past the cap are dropped without a warning.
    EXPECT_EQ (parsePanelControls (json (repeated ("{\"type\":\"toggle\",\"id\":\"t#\"}", 250).toRawUTF8 ()), &warnings)
                   .size (),
               200);
    EXPECT_TRUE (warnings.isEmpty ());
    // An object, a number, a string and a void var. A var that is not an array also has size 0, so
    // this does not tell an empty list from no list.
    for (const auto& notAList : {json ("{}"), juce::var (3), juce::var ("row"), juce::var ()})
        EXPECT_EQ (parsePanelControls (notAList).size (), 0) << notAList.toString ();
}

TEST (PanelControls, ShowIfRules)
{
    struct Case
    {
        const char* condition;
        const char* values;
        bool holds;
    };
    // Several keys must all hold. A list holds when the value is one of its members, so an empty
    // list fails and its "not" passes. A missing value matches 0, "" and false; true matches any
    // non-zero number tried here. Numbers are compared with a small tolerance: a difference of
    // 1e-10 passes, 0.01 does not. Text is compared with its case.
    const Case cases[] = {
        {R"({"mode":[1,2]})", R"({"mode":2})", true},
        {R"({"mode":[1,2]})", R"({"mode":3})", false},
        {R"({"amount":{"not":0}})", R"({"amount":0.5})", true},
        {R"({"amount":{"not":0}})", R"({"amount":0})", false},
        {R"({"flag":true})", R"({"flag":3})", true},
        {R"({"flag":true})", R"({"flag":0})", false},
        {R"({"name":"Lead"})", R"({"name":"lead"})", false},
        {R"({"mode":[]})", R"({"mode":1})", false},
        {R"({"mode":{"not":[]}})", R"({"mode":1})", true},
        {R"({"missing":0})", R"({})", true},
        {R"({"missing":""})", R"({})", true},
        {R"({"missing":false})", R"({})", true},
        {R"({"v":2})", R"({"v":2.0000000001})", true},
        {R"({"v":2})", R"({"v":2.01})", false},
        {R"({"m":["a","b"]})", R"({"m":"b"})", true},
        {R"({"m":{"not":"a"}})", R"({"m":"c"})", true},
        {R"({"a":1,"b":2})", R"({"a":1,"b":3})", false},
        {"[1]", R"({})", true},
        {"7", R"({})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ (showIfHolds (json (c.condition), json (c.values)), c.holds) << c.condition << " on " << c.values;
}

TEST (PanelControls, DefaultValuesByType)
{
    // The pad's x starts in the middle of its range, (-1 + 3) / 2 = 1, and y at 0.5. An explicit
    // null is kept, and a knob without a value starts at its min. The label and the canvas get no
    // entry, while the button inside the row does.
    const auto values = defaultControlValues (json (R"([
        {"type":"xy","id":"p","xMin":-1,"xMax":3},
        {"type":"slider","id":"s","value":null},
        {"type":"knob","id":"k","min":2},
        {"type":"toggle","id":"t"},{"type":"text","id":"x"},{"type":"pills","id":"pl","options":["a"]},
        {"type":"curve","id":"c"},{"type":"label","id":"l","label":"L"},{"type":"canvas","id":"cv"},
        {"type":"row","controls":[{"type":"button","id":"b"}]}])"));
    // Compared as text, so the order of the keys and the number type count as well: 0 and 0.0
    // would differ.
    EXPECT_EQ (juce::JSON::toString (values, true),
               R"({"p": {"x": 1.0, "y": 0.5}, "s": null, "k": 2.0, "t": false, "x": "", "pl": 0, "c": null, "b": 0})");
}
