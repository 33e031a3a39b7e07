/*
 * Paints the frame, title band, grip, rules and segmented controls of tool windows, and works out
 * the cells and texts that go with them. The functions keep no state: drawTitle returns its text
 * width, which drawShortcutReminder takes to start after the title. equalCells makes rectangles
 * that drawSegments can paint and segmentAt can test, so one list serves both painting and clicks.
 * Where a scale s is passed, it affects vertical positions and heights only; font heights and side
 * margins are fixed numbers.
 */
#include "gui/tools/generators/WindowPaint.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/ShortcutRegistry.h"

#include <cmath>

namespace quirkstave::windowpaint
{

void drawFrame (juce::Graphics& g, int width, int height)
{
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f,
                                             (float) height, false));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRect (juce::Rectangle<float> (5.0f, 0.0f, (float) width - 10.0f, 1.0f));
}

float drawTitle (juce::Graphics& g, const juce::String& title, int width, float s)
{
    const auto font = appBoldFont (20.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawFittedText (title, 14, (int) (6 * s), width - 28, (int) (26 * s), juce::Justification::centredLeft, 1);
    // Measured on the whole text in this font, not on what drawFittedText drew, so a title too
    // long for the window returns more than its visible width.
    return font.getStringWidthFloat (title);
}

void drawShortcutReminder (juce::Graphics& g, float titleWidth, int width, float s, const juce::String& keyText)
{
    // 26 is the title's left inset of 14 plus a gap of 12. A title 180 wide puts the line at x =
    // 206; a window 400 wide then leaves 400 - 14 - 206 = 180 for it, and std::max turns a
    // negative rest into zero.
    const int x = (int) titleWidth + 26;
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawFittedText ("Quick Apply: " + keyText + "   Settings: Ctrl+" + keyText, x, (int) (15 * s),
                      std::max (0, width - 14 - x), (int) (14 * s), juce::Justification::centredLeft, 1);
}

void drawGrip (juce::Graphics& g, int width)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));

    // Offsets count back from the right edge, so the grip stays in its corner at any width; the
    // last column ends 24 - 4 = 20 pixels from that edge.
    for (const int column : {44, 34, 24})
        for (const int row : {14, 22})
            g.fillRect (width - column, row, 4, 4);
}

void drawCanvasHint (juce::Graphics& g, const juce::String& hint, int width, float s)
{
    g.setFont (appFont (13.0f));
    g.setColour (Theme::get ().accent ());
    g.drawFittedText (hint, 14, (int) (36 * s), width - 28, (int) (18 * s), juce::Justification::centredLeft, 1);
}

void drawSeparator (juce::Graphics& g, int y, int width)
{
    g.setColour (Theme::get ().accent ().withAlpha ((juce::uint8) 0x33));
    g.fillRect (12, y, width - 24, 1);
    g.fillRect (12, y + 2, width - 24, 1);
}

void drawSegments (juce::Graphics& g, const std::vector<juce::Rectangle<int>>& segments,
                   const juce::StringArray& labels, int selected, float fontHeight, float labelShadowAlpha)
{
    if (segments.empty ())
        return;

    const auto accent = Theme::get ().accent ();
    const auto first = segments.front ().toFloat (), last = segments.back ().toFloat ();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    // One shadow spans the whole row, from the first segment's left to the last one's right, so
    // the list must run from left to right.
    g.fillRoundedRectangle (juce::Rectangle<float>::leftTopRightBottom (first.getX () + 0.5f, first.getY (),
                                                                        last.getRight () - 0.5f, last.getBottom ())
                                .translated (0.0f, 2.0f),
                            4.0f);

    for (size_t i = 0; i < segments.size (); ++i)
    {
        const auto r = segments[i].toFloat ();
        const bool roundLeft = i == 0, roundRight = i + 1 == segments.size ();
        const bool isSelected = (int) i == selected;
        juce::Path shape;
        // Only the row's outer corners are round: the first segment curves on its left, the last
        // on its right, a single segment on both sides.
        shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), 3.0f, 3.0f, roundLeft,
                                   roundRight, roundLeft, roundRight);
        // The highlight strip stays 3 pixels, the corner radius, away from a rounded end, or it
        // would stick out past the curve.
        const float stripLeft = r.getX () + (roundLeft ? 3.0f : 0.0f);
        const float stripRight = r.getRight () - (roundRight ? 3.0f : 0.0f);

        if (isSelected)
        {
            g.setGradientFill (juce::ColourGradient (darkerBy (accent, 0.1f), 0.0f, r.getY (), darkerBy (accent, 0.4f),
                                                     0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (juce::Rectangle<float> (stripLeft, r.getY (), stripRight - stripLeft, 1.2f));
            g.setColour (darkerBy (accent, 0.5f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14), 0.0f, r.getY (),
                                                     juce::Colour (0xF0040810), 0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x15));
            g.fillRect (juce::Rectangle<float> (stripLeft, r.getY (), stripRight - stripLeft, 1.0f));
            g.setColour (juce::Colour (0xFF475569));
        }

        g.strokePath (shape, juce::PathStrokeType (0.8f));

        if (! roundRight)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (juce::Rectangle<float> (r.getRight (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
        }

        const auto label = labels[(int) i];
        g.setFont (isSelected ? appBoldFont (fontHeight) : appFont (fontHeight));
        g.setColour (juce::Colours::black.withAlpha (labelShadowAlpha));
        g.drawText (label, segments[i].translated (0, 1), juce::Justification::centred, false);
        g.setColour (isSelected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (label, segments[i], juce::Justification::centred, false);
    }
}

std::vector<juce::Rectangle<int>> equalCells (juce::Rectangle<int> row, int n)
{
    std::vector<juce::Rectangle<int>> cells;

    if (n <= 0 || row.getWidth () <= 0 || row.getHeight () <= 0)
        return cells;

    for (int i = 0; i < n; ++i)
    {
        // Multiplying before dividing spreads the rounding: width 100 in 3 cells gives edges 0,
        // 33, 66 and 100, so widths 33, 33 and 34, with no gap and no lost pixel.
        const int x0 = row.getX () + row.getWidth () * i / n, x1 = row.getX () + row.getWidth () * (i + 1) / n;
        cells.emplace_back (x0, row.getY (), x1 - x0, row.getHeight ());
    }

    return cells;
}

int segmentAt (const std::vector<juce::Rectangle<int>>& segments, juce::Point<int> at)
{
    for (size_t i = 0; i < segments.size (); ++i)
        if (segments[i].contains (at))
            return (int) i;

    return -1;
}

juce::String durationText (double bpm, double beats)
{
    // A tempo below 1 counts as 1, which also keeps zero out of the division. At 120 BPM, 0.125
    // beats are 60 / 120 * 0.125 * 1000 = 62.5 ms, written as 63ms.
    const double ms = 60.0 / std::max (1.0, bpm) * beats * 1000.0;

    // From 999.5 on, rounding would give 1000ms, so the text changes to seconds there.
    if (ms < 999.5)
        return juce::String ((long long) std::round (ms)) + "ms";

    const double sec = ms / 1000.0;

    if (sec >= 10.0)
        return juce::String (sec, 1) + "s";

    auto text = juce::String (sec, 2);

    // Drops trailing zeros: 1.50 becomes 1.5, and 1.00 stops at 1.0 because three characters are
    // kept.
    while (text.length () > 3 && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    return text + "s";
}

juce::String shortcutKeyText (int actionId)
{
    return ShortcutRegistry::instance ().bindingKeyText (actionId);
}

} // namespace quirkstave::windowpaint
