/*
 * Checks the header's drawing helpers by reading back the path elements, rectangles and pixels
 * they produce. Arcs are tested twice, against hand-derived values and against a Python script run
 * as a separate process. The divider test switches the process-wide skin and relies on a guard to
 * put it back.
 */
#include "appearance/HeaderDrawing.h"
#include "appearance/Theme.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Returns both control points and the end point of the one cubic that addArcSegment appends. The
// iterator's first step yields the sub-path start and the second the segment itself, which is why
// next is called twice.
std::vector<float> cubicOf (float x0, float y0, float x1, float y1, float r, bool sweep)
{
    juce::Path p;
    p.startNewSubPath (x0, y0);
    addArcSegment (p, x0, y0, x1, y1, r, sweep);
    juce::Path::Iterator it (p);
    it.next ();
    it.next ();
    EXPECT_EQ (it.elementType, juce::Path::Iterator::cubicTo);
    return {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};
}
} // namespace

TEST (HeaderDrawing, ArcSegmentsAreOneCubicWithTheRightArms)
{
    // A quarter circle about (10, 10) bulging towards the origin.
    const auto q = cubicOf (0.0f, 10.0f, 10.0f, 0.0f, 10.0f, true);
    EXPECT_NEAR (q[0], 0.0f, 1e-3);
    // An arm is 0.5523 times the radius, so the first control point sits 5.523 above the start: 10
    // - 5.523 = 4.477.
    EXPECT_NEAR (q[1], 4.477f, 1e-3);
    EXPECT_NEAR (q[2], 4.477f, 1e-3);
    EXPECT_NEAR (q[3], 0.0f, 1e-3);
    // A cubic at its halfway parameter weighs its four points 1/8, 3/8, 3/8, 1/8. In x that is
    // 0.375 * 4.477 + 1.25 = 2.929, which equals 10 - 10 / sqrt(2), the circle's own point at 45
    // degrees.
    const float mid = 0.125f * 0.0f + 0.375f * q[0] + 0.375f * q[2] + 0.125f * 10.0f;
    EXPECT_NEAR (mid, 2.929f, 1e-3) << "the midpoint lies on the circle";

    // From (10, 0) to (0, 10) about the origin: both arms 4/3 tan(pi/8) r long.
    const auto o = cubicOf (10.0f, 0.0f, 0.0f, 10.0f, 10.0f, true);
    const float arm = 4.0f / 3.0f * std::tan (juce::MathConstants<float>::pi / 8.0f) * 10.0f;
    EXPECT_NEAR (o[0], 10.0f, 1e-4);
    EXPECT_NEAR (o[1], arm, 1e-4);
    EXPECT_NEAR (o[2], arm, 1e-4);
    EXPECT_NEAR (o[3], 10.0f, 1e-4);
    EXPECT_NEAR (o[4], 0.0f, 1e-4);
    EXPECT_NEAR (o[5], 10.0f, 1e-4);

    // A radius under half the chord puts the centre on the chord's midpoint; arms keep the radius.
    const auto half = cubicOf (0.0f, 0.0f, 20.0f, 0.0f, 2.0f, true);
    // The arc is a half turn, so the arm factor is 4/3 tan(pi/4) = 4/3, and the length 2.667 comes
    // from the given radius 2, not from the half chord of 10. The absolute value leaves the side
    // of the bulge open.
    EXPECT_NEAR (std::abs (half[1]), 4.0f / 3.0f * 2.0f, 1e-3);
    EXPECT_NEAR (half[4], 20.0f, 1e-4);
}

// The same construction written independently in Python, over a table of arcs.
TEST (HeaderDrawing, ArcSegmentsMatchAnIndependentReference)
{
    // The columns are start x and y, end x and y, radius and sweep flag. The first two rows run
    // the same chord both ways round. The fourth has radius 0.1 under half its chord (0.25), which
    // reaches the case where the centre falls back to the chord's midpoint.
    const float cases[][6] = {{0, 10, 10, 0, 10, 1},    {0, 10, 10, 0, 10, 0}, {3, 4, 12, 9, 7, 1},
                              {5, 5, 5.5f, 5, 0.1f, 0}, {-4, 2, 6, -8, 30, 1}, {12, 2, 2, 12, 10, 0}};
    juce::String script = R"(
import math, sys
for line in sys.argv[1:]:
    x1, y1, x2, y2, r, sw = map(float, line.split(','))
    dx, dy = (x1 - x2) / 2, (y1 - y2) / 2
    q = dx * dx + dy * dy
    m = math.sqrt(max(0.0, (max(q, r * r) - q) / q))
    s = m if sw else -m
    cx, cy = (x1 + x2) / 2 + s * dy, (y1 + y2) / 2 - s * dx
    a1, a2 = math.atan2(y1 - cy, x1 - cx), math.atan2(y2 - cy, x2 - cx)
    d = a2 - a1
    if sw and d < 0: d += 2 * math.pi
    if not sw and d > 0: d -= 2 * math.pi
    t = math.tan(d / 4) * 4 / 3 * r
    print(x1 - math.sin(a1) * t, y1 + math.cos(a1) * t, x2 + math.sin(a2) * t, y2 - math.cos(a2) * t)
)";
    // With -c, Python puts "-c" in sys.argv[0], so the arcs added below start at sys.argv[1], one
    // comma-separated argument each.
    juce::StringArray command{"/usr/bin/python3", "-c", script};
    for (const auto& c : cases)
        command.add (juce::String (c[0]) + "," + juce::String (c[1]) + "," + juce::String (c[2]) + ","
                     + juce::String (c[3]) + "," + juce::String (c[4]) + "," + juce::String (c[5]));
    juce::String out;
    ASSERT_EQ (test::runProgram (command, &out), 0) << out;
    // Without the trim the final newline would give one empty line more, and the count below would
    // not match.
    const auto lines = juce::StringArray::fromLines (out.trim ());
    ASSERT_EQ (lines.size (), (int) std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto got = cubicOf (c[0], c[1], c[2], c[3], c[4], c[5] != 0);
        const auto want = juce::StringArray::fromTokens (lines[(int) i], " ", "");
        // The script prints only the two control points, so the end point in got[4] and got[5] is
        // left out.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (got[(size_t) k], want[k].getFloatValue (), 2e-3) << "case " << i << " value " << k;
    }
}

TEST (HeaderDrawing, PlaybackStripBounds)
{
    // The strip is 280 wide, centred, with 8 px below it: x is (1000 - 280) / 2 = 360, and y is
    // 600 - 100 - 8 = 492, or 600 - 22 - 8 = 570 for the low form.
    EXPECT_EQ (playbackStripBounds (1000, 600, true), juce::Rectangle<int> (360, 492, 280, 100));
    EXPECT_EQ (playbackStripBounds (1000, 600, false), juce::Rectangle<int> (360, 570, 280, 22));
    // The one spare pixel is halved in integers, 1 / 2 = 0, so the strip starts at the edge.
    EXPECT_EQ (playbackStripBounds (281, 100, false).getX (), 0);
}

TEST (HeaderDrawing, ShadowedLabelsAndReadableText)
{
    EXPECT_EQ (readableTextColour (juce::Colour (0xff000000)), juce::Colour (0xffffffff));
    EXPECT_EQ (readableTextColour (juce::Colour (0xffffffff)), juce::Colour (0xff05070a));
    EXPECT_EQ (readableTextColour (juce::Colour (0xfffbbf24)), juce::Colour (0xff05070a));

    juce::Image image (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (image);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        // Upright bars give strokes with fully covered pixels, where the exact label colour can be
        // found.
        drawShadowedLabel (g, "||||", {0, 0, 60, 18}, false, {});
    }
    bool grey = false, shadow = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            grey = grey || (p.getAlpha () == 255 && p.getRed () == 0x94 && p.getBlue () == 0xb8);
            // Soft edges of the label also have low alpha but keep its red of 0x94, so the
            // near-black test picks out the shadow alone.
            shadow = shadow || (p.getAlpha () > 0 && p.getAlpha () < 0x70 && p.getRed () < 8);
        }
    EXPECT_TRUE (grey) << "uncoloured labels are slate grey";
    EXPECT_TRUE (shadow) << "a light label gets its shadow";
}

TEST (HeaderDrawing, DividerTakesTheSecondaryTextTone)
{
    // Restores the skin when the test ends, also after a failed check, so later tests do not
    // inherit the last one set here.
    test::ThemeGuard guard;
    for (int skin : {0, 1})
    {
        Theme::get ().setSkinIndex (skin);
        juce::Image image (juce::Image::ARGB, 20, 40, true);
        {
            juce::Graphics g (image);
            // x = 10.4 has to settle on whole column 10, with nothing spilling into 11. The 16 px
            // line is centred in the height of 40, so it starts at row (40 - 16) / 2 = 12.
            drawHeaderDivider (g, 10.4f, 0.0f, 40.0f, 1.0f);
        }
        const auto want = juce::Colour (skin == 0 ? 0x59b0bec5 : 0x59555555);
        EXPECT_EQ (image.getPixelAt (10, 20).getAlpha (), want.getAlpha ()) << skin;
        EXPECT_EQ (image.getPixelAt (10, 12).getAlpha (), want.getAlpha ()) << "from 12";
        EXPECT_EQ (image.getPixelAt (10, 11).getAlpha (), 0) << "16 px tall";
        EXPECT_EQ (image.getPixelAt (11, 20).getAlpha (), 0) << "1 px wide";
    }
    const IconBoxMapping map{{10.0f, 20.0f}, 0.5f};
    // Scale first, then offset: 10 + 24 * 0.5 = 22 and 20 + 12 * 0.5 = 26.
    EXPECT_EQ (map.mapIconPoint (24.0f, 12.0f), juce::Point<float> (22.0f, 26.0f));
}
