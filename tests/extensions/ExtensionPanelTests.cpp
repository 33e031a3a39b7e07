/*
 * Builds panels from JSON descriptions and checks what a user or a script would get back: widgets,
 * values, events, sizes and pixels. Most tests go through panelOf, which parses the controls and
 * constructs an ExtensionPanel, then look a widget up by its id and cast it to the class they
 * expect. Input is simulated by calling widget callbacks or by handing made-up mouse events to the
 * panel or its body, so no real window is needed. The panel's values object and its pending event
 * are the state shared between widgets and the onChange callback, and a callback has to take the
 * event to learn what caused it. Scale and skin are set by scoped objects that are created before
 * the panel they are meant to affect.
 */
#include "appearance/Theme.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/CurveField.h"
#include "gui/extensions/panels/ExtButton.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/PillRow.h"
#include "settings/SafeJson.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quirkstave;

namespace
{
// Bad JSON marks the running test as failed and shows the text, but does not stop it: the caller
// goes on with whatever the parser left in v.
juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return v;
}

// The defaults give a panel with no options, no remembered values and the first tab. The title is
// the same for each panel made here, so a test that needs another title or a void remembered value
// calls the constructor itself.
std::unique_ptr<ExtensionPanel> panelOf (const juce::String& controls, const juce::String& options = "{}",
                                         const juce::String& remembered = "{}", int tab = 0)
{
    return std::make_unique<ExtensionPanel> (parsePanelControls (json (controls)), "Shape Velocities",
                                             json (remembered), juce::StringArray (), json (options), tab);
}

// One description with the control types these tests use, except tabs. Several controls leave out
// their value on purpose of the next test: decay, mode, wrap, scale, name, pos and curve show what
// a missing value becomes.
const char* everyControl = R"([
    {"type":"label","style":"heading","label":"Shape","color":"teal"},
    {"type":"slider","id":"amount","label":"Amount","min":0,"max":100,"unit":"%","value":40},
    {"type":"row","label":"Envelope","controls":[
        {"type":"knob","id":"attack","label":"Attack","max":2,"value":0.5},
        {"type":"knob","id":"decay","label":"Decay","bipolar":true,"min":-1,"max":1},
        {"type":"button","id":"roll","text":"Roll","icon":"dice","style":"primary"}]},
    {"type":"pills","id":"mode","label":"Mode","options":["Up","Down","Both"]},
    {"type":"toggle","id":"wrap","label":"Wrap"},
    {"type":"choice","id":"scale","label":"Scale","options":["Major","Minor"]},
    {"type":"text","id":"name","label":"Name","placeholder":"untitled"},
    {"type":"label","label":"Curves","text":"Drag the points; right-click removes one."},
    {"type":"xy","id":"pos","label":"Position","xLabel":"time","yLabel":"level","height":90},
    {"type":"curve","id":"curve","label":"Curve","height":90},
    {"type":"canvas","id":"grid","label":"Grid","height":80}])";
} // namespace

// Without a value, a knob starts at its minimum (decay reads -1 although it is bipolar), a choice
// or pills at option 0, a toggle at false, a pad at its middle and a curve as a straight line from
// (0, 0) to (1, 1).
TEST (ExtensionPanel, BuildsEveryControlWithItsInitialValue)
{
    test::ScopedSkin dark (0);
    auto panel = panelOf (everyControl);
    // Comparing the one-line text checks the order and the number types as well as the values: the
    // row's members stand where the row stood, and 40 comes back as 40.0. Labels and the canvas
    // hold no value, so they must not appear.
    const auto values = juce::JSON::toString (panel->values, true);
    EXPECT_EQ (values, R"({"amount": 40.0, "attack": 0.5, "decay": -1.0, "roll": 0, "mode": 0, "wrap": false, )"
                       R"("scale": 0, "name": "", "pos": {"x": 0.5, "y": 0.5}, "curve": [{"t": 0.0, "v": 0.0}, )"
                       R"({"t": 1.0, "v": 1.0}]})");
    EXPECT_NE (dynamic_cast<PillRow*> (panel->widgetFor ("mode")), nullptr);
    // A toggle is a PillRow too, but its value is a boolean and not an option index.
    EXPECT_NE (dynamic_cast<PillRow*> (panel->widgetFor ("wrap")), nullptr);
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (panel->widgetFor ("scale")), nullptr);
    auto* roll = dynamic_cast<ExtButton*> (panel->widgetFor ("roll"));
    ASSERT_NE (roll, nullptr);
    EXPECT_TRUE (roll->primary);
    EXPECT_EQ (roll->icon, "dice");
    // The row of two knobs and a button fits in the normal width, so it does not widen the panel.
    EXPECT_EQ (panel->getPanelWidth (), 300);

    for (const float scale : {1.0f, 2.0f})
    {
        // The scale has to be in force before the panel is built and until it has been painted, so
        // the panel is made anew in each pass.
        test::ScopedUiScale ui ((int) (scale * 100));
        auto scaled = panelOf (everyControl);
        scaled->extensionName = "Velocity Tools";
        scaled->setStatusText ("12 notes shaped");
        const auto image = test::paintOf (*scaled);
        test::writePng (image, "extension-panel-" + juce::String ((int) (scale * 100)));
        const auto edge = image.getPixelAt (2, image.getHeight () / 2); // the panel's own background
        // The background is slightly translucent, 242 of 255. Blue gets a tolerance of 2 because a
        // translucent pixel is stored premultiplied, and reading it back can round.
        EXPECT_EQ (edge.getAlpha (), 0xf2);
        EXPECT_LE (std::abs (edge.getBlue () - 0x16), 2);
    }
}

TEST (ExtensionPanel, PanelWidthFollowsTheControls)
{
    // Describes one row of n knobs with ids k0, k1 and so on, all with the same label, so that the
    // count and the label's length can be varied separately.
    auto knobs = [] (int n, const char* label)
    {
        juce::StringArray parts;
        for (int i = 0; i < n; ++i)
            parts.add (juce::String (R"({"type":"knob","id":"k)") + juce::String (i) + R"(","label":")" + label
                       + "\"}");
        return "[{\"type\":\"row\",\"controls\":[" + parts.joinIntoString (",") + "]}]";
    };
    EXPECT_EQ (panelOf ("[]", R"({"width":"wide"})")->getPanelWidth (), 600);
    EXPECT_EQ (panelOf ("[]")->getPanelWidth (), 300);
    // 504 in all: eight steps of 60 without the gap after the last knob make 472, and the two side
    // margins of 16 add 32.
    EXPECT_EQ (panelOf (knobs (8, "x"))->getPanelWidth (), 8 * 60 - 8 + 32); // 52 wide + 8 each
    // Longer labels ask for wider knobs, but the panel stops growing at 600, the width that the
    // wide option gives.
    EXPECT_EQ (panelOf (knobs (8, "A much longer knob label"))->getPanelWidth (), 600);
    auto empty = panelOf ("[]");
    // The two heights differ by 136, the part of the panel outside its body. Other tests add the
    // same 136 to the body height when they check onHeightChanged.
    EXPECT_EQ (empty->getBodyHeight (), 4);
    EXPECT_EQ (empty->preferredHeight (), 140);
}

// Values a script sets must not come back to it as changes, or each preview would start another
// one. The callback here acts as that script and counts any call that begins while an earlier one
// is still running.
TEST (ExtensionPanel, OpeningSendsOneOpenEventAndSetRaisesNone)
{
    auto panel = panelOf (R"([{"type":"slider","id":"s","max":10},{"type":"knob","id":"k","max":10},
                              {"type":"canvas","id":"c"},{"type":"button","id":"b"}])");
    juce::StringArray events;
    int nested = 0;
    bool running = false;
    panel->onChange = [&] (const juce::var&)
    {
        // A second onChange raised from inside applySetAndDraw would find running still true and
        // be counted.
        nested += running ? 1 : 0;
        running = true;
        // The event is taken before anything is set. The set then mixes good and bad targets: a
        // number, a number as text, a button, an id that does not exist, and a drawing sent to a
        // slider.
        const auto event = panel->takePendingEvent ();
        events.add (event["type"].toString () + ":" + event["id"].toString ());
        // The fake script moves the slider and the knob and draws on the canvas.
        panel->applySetAndDraw (json (R"({"set":{"s":7,"k":"3","b":99,"nobody":1},
                                          "draw":{"c":[{"type":"rect"}],"s":[{"type":"rect"}]}})"));
        running = false;
    };
    // No control has been touched yet, so nothing is pending and the event reads as "open" with an
    // empty id.
    panel->onChange (panel->values); // the opener's first preview
    EXPECT_EQ (events, juce::StringArray ({"open:"}));
    EXPECT_DOUBLE_EQ ((double) panel->values["s"], 7.0);
    // The text "3" is accepted for a knob and stored as a number.
    EXPECT_DOUBLE_EQ ((double) panel->values["k"], 3.0);
    // A script cannot set a button's click count: the 99 is ignored.
    EXPECT_EQ ((int) panel->values["b"], 0);
    EXPECT_EQ (dynamic_cast<CanvasField*> (panel->widgetFor ("c"))->getDrawList ().size (), 1);

    auto* button = dynamic_cast<ExtButton*> (panel->widgetFor ("b"));
    // Each click adds one and runs the callback, which tries to set 99 again. The count still ends
    // at 3, and each click is reported once.
    for (int i = 0; i < 3; ++i)
        button->onClick ();
    EXPECT_EQ ((int) panel->values["b"], 3);
    EXPECT_EQ (events, juce::StringArray ({"open:", "button:b", "button:b", "button:b"}));
    EXPECT_EQ (nested, 0);

    // With no callback nobody takes the events. Only one is kept: after both changes the slider's
    // is the one read, and taking it clears it, so the next read gives "open" again.
    panel->onChange = nullptr;
    dynamic_cast<KnobField*> (panel->widgetFor ("k"))->setValue (5.0);
    dynamic_cast<juce::Slider*> (panel->widgetFor ("s"))->setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (panel->takePendingEvent ()["id"].toString (), "s");
    EXPECT_EQ (panel->takePendingEvent ()["type"].toString (), "open");

    int presets = 0;
    panel->onChange = [&] (const juce::var&) { presets += panel->takePendingEvent ()["type"] == juce::var ("preset"); };
    // A preset, unlike a script's set, does raise an event and may write a button's count. The
    // array that follows is not an object of values and is ignored without an event, so the total
    // stays at 1.
    panel->applyPreset (json (R"({"b":7,"k":1})"));
    panel->applyPreset (json ("[1,2]"));
    EXPECT_EQ (presets, 1);
    EXPECT_EQ ((int) panel->values["b"], 7);
}

// The preview must see the panel as the user will. If the layout ran after onChange, a control
// revealed by the change would still be hidden during the callback.
TEST (ExtensionPanel, ConditionsRelayoutBeforeThePreviewRuns)
{
    auto panel = panelOf (R"([{"type":"toggle","id":"more","label":"More"},
                              {"type":"slider","id":"depth","label":"Depth","showIf":{"more":true}}])");
    auto* depth = panel->widgetFor ("depth");
    // The toggle starts as false, so the condition does not hold and the slider is hidden from the
    // start.
    EXPECT_FALSE (depth->isVisible ());
    int heightAsked = 0;
    panel->onHeightChanged = [&] (int h) { heightAsked = h; };
    bool visibleInPreview = false;
    // Visibility is recorded during the callback, since looking after setSelected returns could
    // not tell which of the two came first.
    panel->onChange = [&] (const juce::var&) { visibleInPreview = depth->isVisible (); };
    // The second pill of a toggle stands for true.
    dynamic_cast<PillRow*> (panel->widgetFor ("more"))->setSelected (1);
    EXPECT_TRUE (visibleInPreview);
    EXPECT_TRUE ((bool) panel->values["more"]);
    // The owner is asked for the height of the whole panel: the new body height plus the 136
    // outside the body.
    EXPECT_EQ (heightAsked, panel->getBodyHeight () + 136);
}

TEST (ExtensionPanel, RowMembersShareTheWidthByGrowth)
{
    auto panel = std::make_unique<ExtensionPanel> (
        parsePanelControls (json (R"([{"type":"row","controls":[{"type":"toggle","id":"a","grow":1},
            {"type":"toggle","id":"b","grow":2},{"type":"toggle","id":"c","grow":1}]}])")),
        "T", juce::var (), juce::StringArray (), json (R"({"width":"wide"})"), 0);
    // The 600 px panel leaves 568 between its margins and 552 after two gaps of 8. With growths 1,
    // 2 and 1, one share is 552 / 4 = 138, so the middle member gets 276.
    EXPECT_EQ (panel->widgetFor ("a")->getWidth (), 138);
    EXPECT_EQ (panel->widgetFor ("b")->getWidth (), 276);
    EXPECT_EQ (panel->widgetFor ("c")->getWidth (), 138);
    EXPECT_EQ (panel->widgetFor ("b")->getX (), 16 + 138 + 8);
}

TEST (ExtensionPanel, TabsFoldsAndTheRememberedTab)
{
    const juce::String controls = R"([{"type":"tab","label":"Main"},{"type":"label","style":"heading","label":"Deep"},
        {"type":"slider","id":"a"},{"type":"tab","label":"Extra","color":"red"},{"type":"slider","id":"b"}])";
    // A remembered tab may no longer exist. Tab 5 of a two-tab description opens the last one,
    // index 1.
    EXPECT_EQ (panelOf (controls, "{}", "{}", 5)->getCurrentTab (), 1);
    auto panel = panelOf (controls);
    EXPECT_TRUE (panel->widgetFor ("a")->isVisible ());
    EXPECT_FALSE (panel->widgetFor ("b")->isVisible ());
    int tabChanged = -1;
    panel->onTabChanged = [&] (int t) { tabChanged = t; };
    const auto bar = panel->getTabBarBounds ();
    // Five pixels from the bar's right end falls on the last tab. The press goes to the body
    // because the tab bar's bounds are in the body's coordinates.
    panel->getBody ().mouseDown (test::mouseAt (panel->getBody (), {bar.getRight () - 5.0f, bar.getCentreY ()}));
    EXPECT_EQ (tabChanged, 1);
    EXPECT_TRUE (panel->widgetFor ("b")->isVisible ());
    // Going back to the first tab matters for the fold check below: on the second tab the slider
    // would be hidden anyway and the check would prove nothing.
    EXPECT_TRUE (panel->selectTab (0));
    // There are two tabs, so index 2 is refused; the current tab stays as it was.
    EXPECT_FALSE (panel->selectTab (2));
    // Sections are folded by their heading's label. Folding hides the controls that follow the
    // heading, and a label that no heading has returns false.
    EXPECT_TRUE (panel->toggleFold ("Deep"));
    EXPECT_FALSE (panel->widgetFor ("a")->isVisible ());
    EXPECT_EQ (panel->foldedSectionLabels (), juce::StringArray ("Deep"));
    EXPECT_FALSE (panel->toggleFold ("Shallow"));
}

// The line under the title names the extension in the skin's accent; a tool's own accent colours
// its controls and tabs, not that line.
TEST (ExtensionPanel, TheExtensionLineTakesTheSkinsAccentNotTheTools)
{
    test::ScopedSkin dark (0);
    auto panel = panelOf (R"([{"type":"slider","id":"a"}])", R"({"accent":"red"})");
    panel->extensionName = "Velocity Tools";
    const auto image = test::paintOf (*panel);
    const auto skin = Theme::get ().accent ();
    // Counts two colours as alike when their red, green and blue differences add up to less than
    // 60, which lets partly blended text edges count.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
                   + std::abs (a.getBlue () - b.getBlue ())
               < 60;
    };
    // The two colours must be clearly apart, or one pixel could count for both and the totals
    // below would say nothing.
    ASSERT_FALSE (near (skin, juce::Colour (0xfff87171)));
    int skinPixels = 0, toolPixels = 0;
    // Scans the strip that holds the extension's line, rows 32 to 47, from the left margin to 112
    // px before the right edge.
    for (int y = 32; y < 48; ++y)
        for (int x = 16; x < panel->getWidth () - 112; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            skinPixels += near (pixel, skin) ? 1 : 0;
            toolPixels += near (pixel, juce::Colour (0xfff87171)) ? 1 : 0;
        }
    EXPECT_GT (skinPixels, 10);
    EXPECT_EQ (toolPixels, 0);
}

TEST (ExtensionPanel, HeaderPressesMoveThePanelOrOpenPresets)
{
    test::ScopedSkin dark (0);
    juce::Component parent;
    parent.setBounds (0, 0, 800, 600);
    auto panel = panelOf (R"([{"type":"slider","id":"a"}])");
    parent.addAndMakeVisible (*panel);
    panel->setTopLeftPosition (100, 100);
    test::paintOf (*panel); // lays out the Presets button
    juce::Rectangle<int> presetsAt;
    panel->onPresets = [&] (juce::Rectangle<int> r) { presetsAt = r; };
    const auto presets = panel->getPresetsBounds ().getCentre ().toFloat ();
    panel->mouseDown (test::mouseAt (*panel, presets));
    // The callback gets the button's own rectangle, in the panel's coordinates, so that the owner
    // can place something beside it.
    EXPECT_EQ (presetsAt, panel->getPresetsBounds ());
    // The strip that moves the panel covers rows 0 to 51. A press at 52 is the first row below it,
    // so dragging by (20, 10) from there must leave the panel at (100, 100).
    panel->mouseDown (test::mouseAt (*panel, {40.0f, 52.0f}));
    panel->mouseDrag (test::mouseAt (*panel, {60.0f, 62.0f}, {40.0f, 52.0f}));
    EXPECT_EQ (panel->getPosition (), juce::Point<int> (100, 100));
    // Row 51 is inside the strip, but a press without a drag moves nothing.
    panel->mouseDown (test::mouseAt (*panel, {40.0f, 51.0f}));
    EXPECT_TRUE (panel->getBounds ().getPosition () == juce::Point<int> (100, 100));
    bool heard = false;
    panel->onHear = [&] (bool on) { heard = on; };
    // The click is made by calling the handler. It reports true, for on, and the button then
    // offers the opposite action.
    panel->getHearButton ().onClick ();
    EXPECT_TRUE (heard);
    EXPECT_EQ (panel->getHearButton ().text, "Stop");
}

// Whole-number settings and option values of a description are bounded before they become ints: a
// number past any int (1e300) takes the upper bound, its negative the lower one. A plain cast made
// them wrap to the lower bound (a text field of one character, a one-column curve, the first pill).
TEST (ExtensionPanel, WholeNumberSettingsPastAnyIntTakeTheirBounds)
{
    // One row per input: the same text is put into each whole-number key, and the other fields are
    // what each key must become.
    struct Case
    {
        const char* given;
        int xyHeight, curveHeight, canvasHeight, columns, typed;
        // The slider's text for 1.23456, which reveals the decimals in use: "1.235" means the
        // upper bound of 3 and "1" means none.
        const char* shown;
        int pill;
    };
    // A setting given as text is of the wrong JSON type and reads as its default; the pill's
    // value is still read as a number.
    const Case cases[] = {
        {"1e300", 220, 260, 320, 64, 4000, "1.235", 2}, {"-1e300", 80, 80, 80, 1, 1, "1", 0},
        {"\"1e400\"", 130, 130, 160, 8, 500, "1", 2},   {"\"-1e400\"", 130, 130, 160, 8, 500, "1", 0},
        {"\"nan\"", 130, 130, 160, 8, 500, "1", 0},     {"100", 100, 100, 100, 64, 100, "1.235", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        const juce::String n (c.given);
        auto panel = panelOf ("[{\"type\":\"xy\",\"id\":\"xy\",\"height\":" + n
                              + "},"
                                "{\"type\":\"curve\",\"id\":\"curve\",\"height\":"
                              + n + ",\"xDivisions\":" + n
                              + "},"
                                "{\"type\":\"canvas\",\"id\":\"canvas\",\"height\":"
                              + n
                              + "},"
                                "{\"type\":\"text\",\"id\":\"name\",\"maxLength\":"
                              + n
                              + "},"
                                "{\"type\":\"slider\",\"id\":\"s\",\"max\":10,\"decimals\":"
                              + n
                              + "},"
                                "{\"type\":\"pills\",\"id\":\"mode\",\"options\":[\"A\",\"B\",\"C\"],\"value\":"
                              + n + "}]");
        std::map<juce::String, int> heights;
        for (const auto& entry : panel->getEntries ())
            heights[entry.id] = entry.height;
        EXPECT_EQ (heights["xy"], c.xyHeight);
        EXPECT_EQ (heights["curve"], c.curveHeight);
        EXPECT_EQ (heights["canvas"], c.canvasHeight);
        auto* curve = dynamic_cast<CurveField*> (panel->widgetFor ("curve"));
        ASSERT_NE (curve, nullptr);
        EXPECT_EQ (curve->canvas.gridColumns, c.columns);

        auto* name = dynamic_cast<juce::TextEditor*> (panel->widgetFor ("name"));
        ASSERT_NE (name, nullptr);
        // The paste is longer than the largest limit of 4000, so the length that remains is the
        // limit in force.
        name->insertTextAtCaret (juce::String::repeatedString ("a", 5000)); // a paste
        EXPECT_EQ (name->getText ().length (), c.typed);
        auto* slider = dynamic_cast<juce::Slider*> (panel->widgetFor ("s"));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getTextFromValue (1.23456), c.shown);
        auto* pills = dynamic_cast<PillRow*> (panel->widgetFor ("mode"));
        ASSERT_NE (pills, nullptr);
        // The pill shown and the value stored are checked separately, as a bounded widget beside
        // an unbounded value would mislead the script.
        EXPECT_EQ (pills->selected, c.pill);
        EXPECT_EQ ((int) panel->values["mode"], c.pill);
    }
}

// A note-named value far past the keyboard reads as its last note, not as a wrapped conversion.
TEST (ExtensionPanel, ANoteValuePastTheKeyboardShowsTheEndNote)
{
    auto panel = panelOf (R"([{"type":"slider","id":"n","min":0,"max":1e300,"format":"note"}])");
    auto* slider = dynamic_cast<juce::Slider*> (panel->widgetFor ("n"));
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getTextFromValue (1.0e300), "G10");
    EXPECT_EQ (slider->getTextFromValue (-1.0e300), "C0");
    // The value is rounded, not cut: 61.6 becomes 62, which is D5 when 0 is C0. Cutting to 61
    // would give a C sharp. The top note 127 is G10 by the same count.
    EXPECT_EQ (slider->getTextFromValue (61.6), "D5");
}

// The panel's geometry is given at 100 % and grows with the interface scale, as its fonts do: at
// 200 % an empty panel is twice as wide and tall, and its foot buttons and rows twice as high.
TEST (ExtensionPanel, SizesFollowTheUiScale)
{
    for (const int percent : {100, 200})
    {
        SCOPED_TRACE (percent);
        test::ScopedUiScale ui (percent);
        // Factor by which each 100 % size below is multiplied: 1, then 2.
        const int s = percent / 100;
        auto empty = std::make_unique<ExtensionPanel> (parsePanelControls (json ("[]")), "T", juce::var (),
                                                       juce::StringArray (), json ("{}"), 0);
        EXPECT_EQ (empty->getPanelWidth (), 300 * s);
        EXPECT_EQ (empty->preferredHeight (), 140 * s);
        // Gives the panel the size it asks for before its Apply button is measured.
        empty->setSize (empty->getPanelWidth (), empty->preferredHeight ());
        EXPECT_EQ (empty->getApplyButton ().getHeight (), 30 * s);

        auto one = panelOf (R"([{"type":"pills","id":"p","options":["A","B"]}])");
        ASSERT_NE (one->widgetFor ("p"), nullptr);
        EXPECT_EQ (one->widgetFor ("p")->getHeight (), 26 * s);
    }
}

// A description's number given as text or as a boolean is of the wrong JSON type and reads as the
// key's default, as every other key of the description does.
TEST (ExtensionPanel, DescriptionNumbersOfAnotherJsonTypeReadAsTheirDefaults)
{
    // The values given would be valid as numbers: 200 and 100 are inside the height limits. If the
    // text were converted, the results would be 200 and 100 and not the defaults 130 and 160, so
    // no limit can hide a conversion.
    auto panel = panelOf (R"([{"type":"slider","id":"s","min":true,"max":"10"},
                              {"type":"xy","id":"xy","height":"200"},
                              {"type":"canvas","id":"c","height":"100"},
                              {"type":"knob","id":"k","bipolar":"true"}])");
    auto* knob = dynamic_cast<KnobField*> (panel->widgetFor ("k"));
    ASSERT_NE (knob, nullptr);
    EXPECT_FALSE (knob->bipolar);
    auto* slider = dynamic_cast<juce::Slider*> (panel->widgetFor ("s"));
    ASSERT_NE (slider, nullptr);
    EXPECT_DOUBLE_EQ (slider->getMinimum (), 0.0);
    // The slider's range falls back to 0..1, not to a maximum of 10.
    EXPECT_DOUBLE_EQ (slider->getMaximum (), 1.0);
    std::map<juce::String, int> heights;
    for (const auto& entry : panel->getEntries ())
        heights[entry.id] = entry.height;
    EXPECT_EQ (heights["xy"], 130);
    EXPECT_EQ (heights["c"], 160);
}

// A hand-written row group that is not a JSON number is of the wrong type: the control keeps its
// own line and its width is not counted as a row's.
TEST (ExtensionPanel, OnlyANumberRowGroupJoinsARow)
{
    struct Case
    {
        const char* row;
        bool grouped;
    };
    // Any JSON number makes a group, including 0 and a fraction. Text and booleans do not, even
    // where they could be converted to one.
    for (const auto& c : {Case{"1", true}, Case{"0", true}, Case{"2.5", true}, Case{"\"1\"", false},
                          Case{"\"0\"", false}, Case{"true", false}, Case{"false", false}})
    {
        SCOPED_TRACE (c.row);
        // Eight knobs are enough to show the difference in width: together in a row they need 504
        // px, while on lines of their own they leave the panel at 300.
        juce::StringArray knobs;
        for (int i = 0; i < 8; ++i)
            knobs.add (R"({"type":"knob","label":"x","id":"k)" + juce::String (i) + R"(","_row":)" + c.row + "}");
        auto panel = panelOf ("[" + knobs.joinIntoString (",") + "]");
        EXPECT_EQ (panel->getPanelWidth (), c.grouped ? 8 * 60 - 8 + 32 : 300);
        // Collects the distinct tops of the knobs. One value means that they share a line, eight
        // that each has its own.
        std::set<int> lines;
        for (int i = 0; i < 8; ++i)
            lines.insert (panel->widgetFor ("k" + juce::String (i))->getY ());
        EXPECT_EQ (lines.size (), c.grouped ? 1u : 8u);
        // A negative group marks a control that belongs to no row.
        for (const auto& entry : panel->getEntries ())
            EXPECT_EQ (entry.rowGroup >= 0, c.grouped);
    }
}

// A colour name, a hint or an accent is read only from a string: a hand-written description that
// gives a number or a flag there gets the default, not the value turned into text (a tab's colour
// is read by the same rule).
TEST (ExtensionPanel, NamesAndHintsOfAnotherJsonTypeReadAsAbsent)
{
    struct Case
    {
        const char* value;
        bool taken;
    };
    for (const auto& c : {Case{"\"teal\"", true}, Case{"5", false}, Case{"true", false}, Case{"0.5", false}})
    {
        SCOPED_TRACE (c.value);
        const juce::String v (c.value);
        // The same value goes to the colours, the hint and the accent. "teal" serves them all,
        // being a colour name as well as a hint that is not empty.
        auto panel = panelOf (R"([{"type":"tab","label":"A","color":)" + v + R"(},
            {"type":"label","style":"heading","label":"H","color":)"
                                  + v + R"(},
            {"type":"slider","id":"s","hint":)"
                                  + v + R"(},{"type":"knob","id":"k"}])",
                              R"({"accent":)" + v + "}");
        for (const auto& entry : panel->getEntries ())
        {
            if (entry.isHeading)
            {
                EXPECT_EQ (entry.hasColour, c.taken) << "the heading's colour";
            }
        }
        auto* slider = dynamic_cast<juce::Slider*> (panel->widgetFor ("s"));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getTooltip ().isNotEmpty (), c.taken) << "the hint";
        auto* knob = dynamic_cast<KnobField*> (panel->widgetFor ("k"));
        ASSERT_NE (knob, nullptr);
        // A fully transparent accent is how a knob records that none was named.
        EXPECT_EQ (knob->accent.getAlpha () != 0, c.taken) << "a knob follows the skin unless an accent is named";
    }
}

// A hint shows where the pointer rests: JUCE's tooltip window asks the component under the mouse,
// so every widget's hint must answer from the part of it a user points at.
TEST (ExtensionPanel, EveryWidgetsHintAnswersUnderThePointer)
{
    auto panel = panelOf (R"([{"type":"slider","id":"s","hint":"Hint s"},{"type":"knob","id":"k","hint":"Hint k"},
        {"type":"pills","id":"p","options":["A","B"],"hint":"Hint p"},{"type":"choice","id":"c","options":["A"],"hint":"Hint c"},
        {"type":"text","id":"t","hint":"Hint t"},{"type":"xy","id":"xy","hint":"Hint xy"},
        {"type":"curve","id":"cv","hint":"Hint cv"},{"type":"canvas","id":"cn","hint":"Hint cn"}])");
    for (const auto* id : {"s", "k", "p", "c", "t", "xy", "cv", "cn"})
    {
        SCOPED_TRACE (id);
        auto* widget = panel->widgetFor (id);
        ASSERT_NE (widget, nullptr);
        // Finds the deepest child at the widget's centre, as the mouse would. For a widget built
        // from children this may be a child, which then has to answer with the hint itself.
        auto* under = widget->getComponentAt (widget->getLocalBounds ().getCentre ());
        ASSERT_NE (under, nullptr);
        auto* client = dynamic_cast<juce::TooltipClient*> (under);
        // A component that cannot give tooltips counts as an empty hint, so it fails the
        // comparison and is not dereferenced.
        EXPECT_EQ (client != nullptr ? client->getTooltip () : juce::String (), "Hint " + juce::String (id));
    }
    // The slider's number box is part of the slider a user points at too.
    auto* slider = panel->widgetFor ("s");
    auto* box = slider->getComponentAt (juce::Point<int> (slider->getWidth () - 10, slider->getHeight () / 2));
    ASSERT_NE (box, nullptr);
    // Makes sure that the point, 10 px from the right edge, hit the child and not the slider,
    // whose own hint is checked above.
    EXPECT_NE (box, slider);
    auto* boxClient = dynamic_cast<juce::TooltipClient*> (box);
    EXPECT_EQ (boxClient != nullptr ? boxClient->getTooltip () : juce::String (), "Hint s");
}

// The banner: 240 / 920 of the content width, a 22-pixel bar when folded, folded and unfolded by
// a press on it, which tells the owner; a press across the body's width on a heading folds it.
TEST (ExtensionPanel, TheBannerFoldsByAPressAndHeadingsFoldAcrossTheWidth)
{
    test::ScopedSkin dark (0);
    auto panel = panelOf (R"([{"type":"label","style":"heading","label":"Deep","color":"red"},
                              {"type":"slider","id":"a"}])",
                          R"({"width":"wide"})");
    // The image has the 920 to 240 shape at a tenth of the size. Its plain orange is easy to tell
    // from the folded bar's colour.
    juce::Image banner (juce::Image::ARGB, 92, 24, true);
    banner.clear (banner.getBounds (), juce::Colours::orange);
    panel->setBanner (banner, false);
    // The content is 600 - 32 = 568 px wide, and 568 * 240 / 920 is 148.2, which gives a height of
    // 148.
    EXPECT_EQ (panel->getBannerBounds (), juce::Rectangle<float> (16.0f, 4.0f, 568.0f, 148.0f));
    int heightAsked = 0;
    panel->onHeightChanged = [&] (int h) { heightAsked = h; };
    std::vector<bool> told;
    panel->onBannerToggled = [&] (bool collapsed) { told.push_back (collapsed); };
    auto& body = panel->getBody ();
    body.mouseDown (test::mouseAt (body, panel->getBannerBounds ().getCentre ()));
    // One press gives exactly one call, with true for folded.
    EXPECT_EQ (told, std::vector<bool> ({true}));
    EXPECT_FLOAT_EQ (panel->getBannerBounds ().getHeight (), 22.0f);
    EXPECT_EQ (heightAsked, panel->getBodyHeight () + 136);

    const auto image = test::paintOf (body);
    const auto chip = panel->getBannerBounds ();
    // Two pixels inside its left end the folded bar shows its own dark colour, not the orange of
    // the image.
    EXPECT_EQ (image.getPixelAt ((int) chip.getX () + 2, (int) chip.getCentreY ()).getARGB (), 0xff0d1320u);

    const juce::Rectangle<float> heading = [&]
    {
        for (const auto& e : panel->getEntries ())
            if (e.isHeading)
                return e.labelBounds;
        return juce::Rectangle<float> ();
    }();
    // An empty rectangle would mean that no heading was found, and the press below would land
    // somewhere meaningless.
    ASSERT_FALSE (heading.isEmpty ());
    // The press is far to the right of the text and 2 px above the label's bounds, and must still
    // count as being on the heading.
    body.mouseDown (test::mouseAt (body, {(float) body.getWidth () - 2.0f, heading.getY () - 2.0f}));
    EXPECT_FALSE (panel->widgetFor ("a")->isVisible ());
}

TEST (ExtensionPanel, EachControlWritesItsValueAndRaisesItsEvent)
{
    auto panel = panelOf (R"([{"type":"slider","id":"s","max":10,"unit":"%"},
                              {"type":"knob","id":"k","min":0,"max":10,"step":1,"value":4},
                              {"type":"choice","id":"c","options":["A","B","C"]},
                              {"type":"toggle","id":"t"},
                              {"type":"button","id":"b"},
                              {"type":"canvas","id":"cv"}])");
    juce::StringArray events;
    // Taking the event in each call keeps the list exact: one entry for each change, in order.
    panel->onChange = [&] (const juce::var&)
    {
        const auto event = panel->takePendingEvent ();
        events.add (event["type"].toString () + ":" + event["id"].toString ());
    };
    auto* slider = dynamic_cast<juce::Slider*> (panel->widgetFor ("s"));
    ASSERT_NE (slider, nullptr);
    slider->setValue (3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) panel->values["s"], 3.0);
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("abc"), 3.0) << "typing abc keeps the slider's value";

    auto* choice = dynamic_cast<juce::ComboBox*> (panel->widgetFor ("c"));
    ASSERT_NE (choice, nullptr);
    // ComboBox ids start at 1 because 0 means that nothing is selected, so the stored index is the
    // id less one.
    choice->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) panel->values["c"], 2) << "the third option writes 2";

    auto* knob = dynamic_cast<KnobField*> (panel->widgetFor ("k"));
    ASSERT_NE (knob, nullptr);
    knob->openValueEditor ();
    // The text is set without a change message and the key handler is called directly, so the
    // value is committed by Return alone: 40 is brought down to 10, and the 2 below is dropped by
    // Escape.
    knob->valueEditor->setText ("40", false);
    knob->valueEditor->onReturnKey ();
    EXPECT_DOUBLE_EQ ((double) panel->values["k"], 10.0) << "above max: the knob's max";
    knob->openValueEditor ();
    knob->valueEditor->setText ("2", false);
    knob->valueEditor->onEscapeKey ();
    EXPECT_DOUBLE_EQ ((double) panel->values["k"], 10.0) << "Escape leaves the knob";
    // Forgets the earlier events, so that an empty list can show that committing the same 10 again
    // is silent.
    events.clear ();
    knob->openValueEditor ();
    knob->valueEditor->setText ("10", false);
    knob->valueEditor->onReturnKey ();
    EXPECT_TRUE (events.isEmpty ()) << "the value it already has raises no event";

    auto* button = dynamic_cast<ExtButton*> (panel->widgetFor ("b"));
    ASSERT_NE (button, nullptr);
    // Clicks continue from a preset's count: 10, then 11.
    panel->applyPreset (json (R"({"b":10})"));
    button->onClick ();
    EXPECT_EQ ((int) panel->values["b"], 11);

    auto* canvas = dynamic_cast<CanvasField*> (panel->widgetFor ("cv"));
    ASSERT_NE (canvas, nullptr);
    EXPECT_DOUBLE_EQ (canvas->playPosition (), -1.0) << "a host without a play position reads -1";
    // The text of all values before the pointer event, to show that the event reaches onChange
    // without changing any of them.
    const auto before = juce::JSON::toString (panel->values);
    events.clear ();
    canvas->onPointer (json (R"({"phase":"down","x":1,"y":2})"));
    EXPECT_EQ (events, juce::StringArray ("pointer:cv"));
    EXPECT_EQ (juce::JSON::toString (panel->values), before) << "a pointer writes no state";
    test::pumpMessages (50);
}
