/*
 * Checks the canvas control that paints a script's draw list and reports the pointer back to it.
 * The free functions for colours and lit shapes are tested by value, and painting by reading
 * single pixels from an image of the component. Other tests cover when it ticks with the play
 * position, how it treats odd or oversized lists, and how it merges drags.
 */
#include "appearance/Theme.h"
#include "gui/extensions/panels/CanvasField.h"
#include "settings/SafeJson.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// A parse failure is recorded but does not stop the test; the value is returned as the parser left
// it.
juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return v;
}
} // namespace

TEST (CanvasField, ColoursByNameAndHex)
{
    struct Case
    {
        const char* text;
        bool parsed;
        juce::uint32 argb;
    };
    // Names ignore case and outer spaces. Hex takes six digits, made opaque, or eight with alpha
    // last, while ARGB holds it first: "#ff000080" becomes 0x80ff0000. Repeated hashes are
    // accepted; three or seven digits, other letters and unknown names are refused.
    const Case cases[] = {
        {"ink", true, 0xffe2e8f0},       {" Well ", true, 0xf0040810},   {"#ff0000", true, 0xffff0000},
        {"#ff000080", true, 0x80ff0000}, {"##00ff00", true, 0xff00ff00}, {"#abc", false, 0},
        {"#1234567", false, 0},          {"#GG0000", false, 0},          {"teal", false, 0}};
    for (const auto& c : cases)
    {
        // Starts from a marker colour so that a refused text can be shown to leave the output
        // untouched.
        juce::Colour out (0x12345678);
        EXPECT_EQ (canvasColour (juce::var (c.text), out), c.parsed) << c.text;
        EXPECT_EQ (out.getARGB (), c.parsed ? c.argb : 0x12345678u) << c.text;
    }
    juce::Colour accent;
    EXPECT_TRUE (canvasColour (juce::var ("  ACCENT "), accent));
    EXPECT_EQ (accent, Theme::get ().accent ());
    EXPECT_FALSE (canvasColour (juce::var (3), accent));
}

TEST (CanvasField, ShapesLightInsideTheirBeatRange)
{
    // The range includes its start and excludes its end, so with [2,4] beat 2.0 is lit and 4.0 is
    // not. Neighbouring ranges thus do not light together at their shared beat. A "when" without
    // two entries is not lit.
    const auto shape = json (R"({"type":"rect","when":[2,4]})");
    EXPECT_TRUE (isShapeLit (shape, 2.0));
    EXPECT_TRUE (isShapeLit (shape, 3.999));
    EXPECT_FALSE (isShapeLit (shape, 4.0));
    EXPECT_FALSE (isShapeLit (shape, -1.0));
    EXPECT_FALSE (isShapeLit (json (R"({"when":[2]})"), 2.0));
}

TEST (CanvasField, ALitBlackRectBrightensAndIgnoresItsAlpha)
{
    test::ScopedSkin dark (0);
    CanvasField canvas;
    canvas.setBounds (0, 0, 200, 100);
    double position = 1.0;
    canvas.playPosition = [&] { return position; };
    canvas.setDrawList (json (R"([{"type":"rect","x":0,"y":0,"w":1,"h":1,"fill":"#000000","alpha":0.2,"when":[0,2]},
                                  {"type":"playhead","start":0,"end":8,"color":"#ff0000","alpha":1,"width":2}])"));
    EXPECT_TRUE (canvas.isTicking ());
    auto image = test::paintOf (canvas);
    // At beat 1 the black rect is lit: it paints as an opaque grey although its alpha is 0.2. This
    // pixel is clear of the playhead, which stands at 1/8 of 200, x = 25.
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB (), 0xff696969u);
    EXPECT_EQ (image.getPixelAt (25, 50).getARGB (), 0xffff0000u); // the playhead at beat 1 of 8
    test::writePng (image, "canvas-lit");

    // Beat 3 lies past the rect's range, so the check must report a change. The playhead moves to
    // x = 75, still clear of the pixel read at 100.
    position = 3.0;
    EXPECT_TRUE (canvas.checkPlayPosition ());
    image = test::paintOf (canvas);
    EXPECT_LT (image.getPixelAt (100, 50).getRed (), 0x30); // unlit: black at 20 % over the well
    canvas.setDrawList (json (R"([{"type":"rect","x":0,"y":0,"w":1,"h":1}])"));
    EXPECT_FALSE (canvas.isTicking ());
    EXPECT_FALSE (canvas.checkPlayPosition ()); // nothing timed: no repaint without change
}

TEST (CanvasField, KeepsTheFirst4000ShapesAndSurvivesMalformedPoints)
{
    CanvasField canvas;
    canvas.setBounds (0, 0, 100, 100);
    juce::Array<juce::var> shapes;
    // One shape more than the limit; the surplus one is dropped and the list is kept.
    for (int i = 0; i < 4001; ++i)
        shapes.add (json (R"({"type":"circle","x":0.5,"y":0.5})"));
    canvas.setDrawList (juce::var (shapes));
    EXPECT_EQ (canvas.getDrawList ().size (), 4000);
    // Points that are not pairs of numbers are passed over, never indexed blindly.
    canvas.setDrawList (json (R"([{"type":"path","points":[7,null,"x",[1],[0,0],{"a":1},[1,1],[0.5,"y"]],
                                   "stroke":"ink"},{"type":"path","points":{"0":[0,0]}},{"type":"path","points":3},
                                   {"type":"text","text":7,"size":"big"},{"type":"nothing"},5,null])"));
    const auto image = test::paintOf (canvas);
    // Of the first path's points just [0,0] and [1,1] are usable, and they join into a line
    // through the centre, so the bad entries between them do not break the path.
    EXPECT_GT (image.getPixelAt (50, 50).getRed (), 0x80); // the diagonal from (0,0) to (1,1) is drawn
}

TEST (CanvasField, DragsAreCoalescedAndNeverOvertakenByAnUp)
{
    CanvasField canvas;
    canvas.setBounds (0, 0, 200, 100);
    // The range -1 to 1 over 200 pixels puts x = 100 at 0.0 and x = 150 at 0.5, and x = -30 is
    // held at -1.0.
    canvas.xMin = -1.0;
    canvas.xMax = 1.0;
    juce::StringArray seen;
    canvas.onPointer = [&] (juce::var e) { seen.add (e["phase"].toString () + ":" + e["x"].toString ()); };
    canvas.mouseDown (test::mouseAt (canvas, {100.0f, 50.0f}));
    canvas.mouseDrag (test::mouseAt (canvas, {150.0f, 50.0f}, {100.0f, 50.0f}));
    canvas.mouseDrag (test::mouseAt (canvas, {-30.0f, 50.0f}, {100.0f, 50.0f}));
    // Two drags came before this pump, so only the later one, -1.0, is sent and 0.5 is dropped.
    // The next drag is still waiting when the button comes up and must go out before the "up".
    test::pumpMessages (20);
    canvas.mouseDrag (test::mouseAt (canvas, {200.0f, 50.0f}, {100.0f, 50.0f}));
    canvas.mouseUp (test::mouseAt (canvas, {200.0f, 50.0f}, {100.0f, 50.0f}));
    test::pumpMessages (20);
    EXPECT_EQ (seen, juce::StringArray ({"down:0.0", "drag:-1.0", "drag:1.0", "up:1.0"}));
    const auto right = canvas.makePointerEvent (
        "down",
        test::mouseAt (canvas, {0.0f, 0.0f}, {0.0f, 0.0f},
                       juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier)));
    EXPECT_EQ (right["button"].toString (), "right");
    EXPECT_TRUE ((bool) right["alt"]);
    // The y axis points upwards: the top edge of the component gives 1.0.
    EXPECT_DOUBLE_EQ ((double) right["y"], 1.0);
}

// A shape's value of another kind is converted: a number for a flag reads as that flag (1 is
// true), and a boolean where a number belongs is no number and reads as 0.
TEST (CanvasField, ValuesOfAnotherKindAreConverted)
{
    test::ScopedSkin dark (0);
    auto paintList = [] (const char* list)
    {
        CanvasField canvas;
        canvas.setBounds (0, 0, 100, 100);
        canvas.setDrawList (json (list));
        return test::paintOf (canvas);
    };
    // The closing edge runs from (0.9, 0.9) back to (0.1, 0.1), through the middle.
    const auto closedByFlag = paintList (
        R"([{"type":"path","points":[[0.1,0.1],[0.9,0.1],[0.9,0.9]],"closed":true,"stroke":"#ff0000","width":4}])");
    // Asserted first because it is the reference: an open path would run along the top and right
    // and leave the middle unpainted.
    ASSERT_EQ (closedByFlag.getPixelAt (50, 50).getARGB (), 0xffff0000u);
    const auto closedByNumber = paintList (
        R"([{"type":"path","points":[[0.1,0.1],[0.9,0.1],[0.9,0.9]],"closed":1,"stroke":"#ff0000","width":4}])");
    EXPECT_EQ (closedByNumber.getPixelAt (50, 50).getARGB (), 0xffff0000u);
    // Read as 0, x makes the rect cover the left half, including pixel 25. Read as 1, it would
    // start at the right edge and leave that pixel unpainted.
    const auto boolAsX = paintList (R"([{"type":"rect","x":true,"y":0,"w":0.5,"h":1,"fill":"#ff0000"}])");
    EXPECT_EQ (boolAsX.getPixelAt (25, 50).getARGB (), 0xffff0000u);
}
