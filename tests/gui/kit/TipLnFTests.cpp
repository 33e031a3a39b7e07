/*
 * Checks the tooltip look from single lines up to the painted card: how a line is classified, how
 * its parts are styled, how large the tooltip is, where it opens and what it draws. Tests that
 * expect pixel sizes set the UI scale first, because the sizes grow with it. The painting test
 * takes its image size from the computed bounds, so layout and drawing are checked together.
 */
#include "gui/kit/VoiceStyle.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using Kind = VoiceStyle::TipLnF::LineKind;

// A key needs its colon at index 13 or earlier. "Tipping:" has it at index 7 and is still expected
// to be a title, so the early colon alone does not decide.
TEST (TipLnF, LinesAreTitlesKeysOrTips)
{
    const struct
    {
        const char* line;
        Kind kind;
    } table[] = {
        {"TIP: drag to preview", Kind::tip},
        {"tip: lower case too", Kind::tip},
        {"Lowest: C2", Kind::key},
        {"Thirteen char: at 13", Kind::key},    // ':' at index 13
        {"Fourteen chars: at 14", Kind::title}, // ':' at index 14
        {"Tipping: starts like a tip", Kind::title},
        {"Groove", Kind::title},
        {"", Kind::title},
    };
    for (const auto& row : table)
        EXPECT_EQ (VoiceStyle::TipLnF::classify (row.line), row.kind) << row.line;
}

TEST (TipLnF, KeyAndTipLinesAreStyledInTheirParts)
{
    test::ScopedUiScale scale (100);
    // The extra spaces after the colon and at the end must go. The two attributes are the label
    // and the value, in different colours.
    const auto key = VoiceStyle::TipLnF::tooltipLineText ("Lowest:   C2 ", Kind::key);
    ASSERT_EQ (key.getNumAttributes (), 2);
    EXPECT_EQ (key.getText (), "Lowest: C2");
    EXPECT_EQ (key.getAttribute (0).colour, juce::Colour (0xff7c8aa0));
    EXPECT_EQ (key.getAttribute (1).colour, juce::Colour (0xffcbd5e1));

    // The marker itself is not shown; just the words after it remain.
    const auto tip = VoiceStyle::TipLnF::tooltipLineText ("TIP:  hold Shift", Kind::tip);
    EXPECT_EQ (tip.getText (), "hold Shift");
    EXPECT_EQ (tip.getAttribute (0).colour, juce::Colour (0xffeab308));

    const auto title = VoiceStyle::TipLnF::tooltipLineText ("Groove", Kind::title);
    EXPECT_EQ (title.getAttribute (0).colour, juce::Colours::white);
    EXPECT_EQ (title.getWordWrap (), juce::AttributedString::byWord);
}

// At 100 percent the width lies between 170 and 340, and both limits scale: 170 * 1.5 = 255 and
// 340 * 2 = 680. In the 150-pixel area, 150 - 20 = 130 falls below the minimum of 170, which in
// turn exceeds the area, so the area's 150 is expected.
TEST (TipLnF, WidthIsHeldBetweenItsLimitsAndTheArea)
{
    VoiceStyle::TipLnF look;
    const juce::Rectangle<int> area (0, 0, 1600, 1000);
    const juce::String longLine ("A title line that goes on and on and on, far wider than any tooltip may ever be");
    const struct
    {
        int percent;
        juce::String text;
        juce::Rectangle<int> area;
        int width;
    } table[] = {
        {100, "Short", area, 170},
        {150, "Short", area, 255},
        {100, longLine, area, 340},
        {200, longLine, area, 680},
        {100, longLine, {0, 0, 300, 1000}, 280}, // never wider than the area less 20
        {100, longLine, {0, 0, 150, 1000}, 150}, // nor than the area itself
    };
    for (const auto& row : table)
    {
        test::ScopedUiScale scale (row.percent);
        EXPECT_EQ (look.getTooltipBounds (row.text, {10, 10}, row.area).getWidth (), row.width)
            << row.percent << " " << row.text;
    }
}

TEST (TipLnF, BlankLinesAddNothingAndTipsAddTheirRule)
{
    test::ScopedUiScale scale (100);
    VoiceStyle::TipLnF look;
    const juce::Rectangle<int> area (0, 0, 1600, 1000);
    auto height = [&] (const juce::String& text) { return look.getTooltipBounds (text, {10, 10}, area).getHeight (); };
    // A line of spaces counts as blank.
    EXPECT_EQ (height ("Groove\nSwing: 54%"), height ("Groove\n   \nSwing: 54%"));
    // A tip line takes its own text, its 8-pixel gap and the 3 + 3 around its rule.
    const int withTip = height ("Groove\nTIP: Swing"), withKey = height ("Groove\nKey: Swing");
    // The text heights cancel out, which leaves the tip's 14 pixels less the 3 that belong to the
    // key line: 11.
    EXPECT_EQ (withTip - withKey, (8 + 6) - 3);
}

TEST (TipLnF, ItOpensAwayFromThePointerAndStaysInsideTheArea)
{
    test::ScopedUiScale scale (100);
    VoiceStyle::TipLnF look;
    const juce::Rectangle<int> area (100, 50, 800, 600); // centre (500, 350)
    // The pointer is left of and above the centre, so the tooltip opens to the right and below, 14
    // and 18 pixels away.
    const auto topLeft = look.getTooltipBounds ("Groove", {200, 100}, area);
    EXPECT_EQ (topLeft.getPosition (), juce::Point<int> (214, 118));
    const auto bottomRight = look.getTooltipBounds ("Groove", {800, 600}, area);
    // Past the centre it opens the other way: its right edge is 10 pixels left of the pointer, its
    // bottom 6 above it. 170 is the minimum width, which this short text gets.
    EXPECT_EQ (bottomRight.getX (), 800 - 170 - 10);
    EXPECT_EQ (bottomRight.getBottom (), 600 - 6);
    // In a small area it is pushed back inside.
    const juce::Rectangle<int> small (0, 0, 200, 100);
    // Opening at 90 + 14 = 104 would end at 274, beyond the area's 200, so the left edge moves to
    // 200 - 170 = 30.
    const auto pushed = look.getTooltipBounds ("Groove", {90, 40}, small);
    EXPECT_EQ (pushed.getX (), 30);
    EXPECT_TRUE (small.contains (pushed)) << pushed.toString ();
}

TEST (TipLnF, PaintsItsCardTheRuleAndTheAmberTip)
{
    test::ScopedUiScale scale (100);
    VoiceStyle::TipLnF look;
    const juce::String text ("Groove\nSwing: 54%\nTIP: Shift-drag for fine steps");
    const auto bounds = look.getTooltipBounds (text, {10, 10}, {0, 0, 1600, 1000});
    juce::Image image (juce::Image::ARGB, bounds.getWidth (), bounds.getHeight (), true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, text, bounds.getWidth (), bounds.getHeight ());
    }
    test::writePng (image, "ui_tooltip");

    EXPECT_EQ (image.getPixelAt (bounds.getWidth () / 2, 0).getRed (), 0x3a) << "the outline";
    // The rule: a row of 0xff262630 between the padding, below the first two lines.
    int ruleRow = -1;
    // Both ends of the row must have the colour, so one matching pixel in a line of text is not
    // taken for the rule.
    for (int y = 20; y < image.getHeight () && ruleRow < 0; ++y)
        if (image.getPixelAt (12, y) == juce::Colour (0xff262630)
            && image.getPixelAt (bounds.getWidth () - 12, y) == juce::Colour (0xff262630))
            ruleRow = y;
    ASSERT_GT (ruleRow, 0);
    // Anti-aliased glyphs blend with the card behind them, so ranges are tested instead of the
    // exact 0xffeab308.
    bool amber = false;
    for (int y = ruleRow + 1; y < image.getHeight () && ! amber; ++y)
        for (int x = 10; x < image.getWidth () - 10 && ! amber; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            amber = c.getRed () > 160 && c.getGreen () > 110 && c.getBlue () < 60;
        }
    EXPECT_TRUE (amber) << "the tip's text is amber";
}
