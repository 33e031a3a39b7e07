/*
 * Sizes, places and paints tooltips whose lines are each styled by their own text. One pass
 * computes the bounds and another draws; both classify, wrap and space the lines through the same
 * helpers and the current UI scale. The height is counted in one and used up in the other, so a
 * spacing change in either must be made in both.
 */
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave::VoiceStyle
{
namespace
{
int scaled (float v, float s)
{
    return juce::roundToInt (v * s);
}

juce::Font measuringFont (TipLnF::LineKind kind)
{
    return kind == TipLnF::LineKind::title ? appBoldFont (12.0f) : appFont (11.0f);
}

/** The wrapped height of a line's styled text at a width, rounded up. */
int wrappedHeight (const juce::String& line, TipLnF::LineKind kind, int width)
{
    juce::TextLayout layout;
    layout.createLayout (TipLnF::tooltipLineText (line, kind), (float) width);
    return (int) std::ceil (layout.getHeight ());
}

/** What a line adds below itself: a tip line has room for its rule above too. */
int lineGap (TipLnF::LineKind kind, float s)
{
    return kind == TipLnF::LineKind::tip ? scaled (8.0f, s) : scaled (3.0f, s);
}

int textWidthFor (int tipWidth, float s)
{
    // At scale 1 a tip 340 wide wraps its text at 318. The floor of 40 keeps a usable wrap width
    // for a very narrow tip.
    return juce::jmax (tipWidth - 2 * scaled (10.0f, s) - 2, 40);
}
} // namespace

TipLnF::LineKind TipLnF::classify (const juce::String& line)
{
    // Tested first, because "TIP: drag" also has an early colon and would otherwise pass for a key
    // line but for the TIP check below.
    if (line.startsWithIgnoreCase ("TIP:"))
        return LineKind::tip;
    const int colon = line.indexOfChar (':');
    // A colon at index 13 or earlier makes a key line, as in "Range: 0-10" with its colon at 5.
    // Other text starting with TIP in any case, such as "Tips: more", falls through to title, as
    // does a line without a colon.
    if (colon >= 0 && colon <= 13 && ! line.startsWithIgnoreCase ("TIP"))
        return LineKind::key;
    return LineKind::title;
}

juce::AttributedString TipLnF::tooltipLineText (const juce::String& line, LineKind kind)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    switch (kind)
    {
        case LineKind::title:
            text.append (line, appBoldFont (12.0f), juce::Colours::white);
            break;
        case LineKind::key:
        {
            const int colon = line.indexOfChar (':');
            text.append (line.substring (0, colon + 1) + " ", appFont (11.0f), juce::Colour (0xff7c8aa0));
            text.append (line.substring (colon + 1).trim (), appFont (11.0f), juce::Colour (0xffcbd5e1));
            break;
        }
        case LineKind::tip:
            text.append (line.fromFirstOccurrenceOf (":", false, false).trim (), appFont (11.0f),
                         juce::Colour (0xffeab308));
            break;
    }
    return text;
}

juce::Rectangle<int> TipLnF::getTooltipBounds (const juce::String& tipText, juce::Point<int> pointer,
                                               juce::Rectangle<int> area)
{
    const float s = currentUiScale ();
    const auto lines = juce::StringArray::fromLines (tipText);

    float widest = 0.0f;
    // A tip line is measured with its prefix, which is not drawn, so it may come out a little
    // wider than it needs.
    for (const auto& line : lines)
        widest =
            juce::jmax (widest, (float) scaled (22.0f, s) + measuringFont (classify (line)).getStringWidthFloat (line));
    const int narrowest = scaled (170.0f, s);
    // At scale 1 in a wide area, a line of 100 gives the minimum 170, one of 250 gives 272, and
    // one of 500 stops at 340 and wraps. An area 300 wide lowers that limit to 280.
    const int width =
        widest < (float) narrowest
            ? narrowest
            : (int) std::ceil (juce::jmin (
                widest, (float) juce::jmax (narrowest, juce::jmin (scaled (340.0f, s), area.getWidth () - 20))));

    int height = 2 * scaled (8.0f, s);
    const int wrapWidth = textWidthFor (width, s);
    for (const auto& line : lines)
    {
        if (line.trim ().isEmpty ())
            continue;
        const auto kind = classify (line);
        height += wrappedHeight (line, kind, wrapWidth) + lineGap (kind, s);
        // Room for the rule that drawTooltip puts above a tip line: 3 before it and 3 after, at
        // scale 1.
        if (kind == LineKind::tip)
            height += 2 * scaled (3.0f, s);
    }

    const int w = juce::jmin (width, area.getWidth ()), h = juce::jmin (height, area.getHeight ());
    // The tip opens towards the roomier side: in an area from 0 to 1000 with a width of 170, a
    // pointer at 900 puts it at 720 and one at 100 puts it at 114.
    int x = pointer.x > area.getCentreX () ? pointer.x - width - 10 : pointer.x + 14;
    int y = pointer.y > area.getCentreY () ? pointer.y - height - 6 : pointer.y + 18;
    x = juce::jlimit (area.getX (), juce::jmax (area.getX (), area.getRight () - w), x);
    y = juce::jlimit (area.getY (), juce::jmax (area.getY (), area.getBottom () - h), y);
    return {x, y, w, h};
}

void TipLnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float s = currentUiScale ();
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff15151d), 0.0f, juce::Colour (0xff0a0a11), (float) height));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xff3a3a48));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const int padX = scaled (10.0f, s);
    const int boxWidth = width - 2 * padX - 2;
    const int wrapWidth = textWidthFor (width, s);
    int y = scaled (8.0f, s);
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // Must skip the same lines as the height count.
        if (line.trim ().isEmpty ())
            continue;
        const auto kind = classify (line);
        if (kind == LineKind::tip)
        {
            y += scaled (3.0f, s);
            g.setColour (juce::Colour (0xff262630));
            g.fillRect (padX, y, width - 2 * padX, 1);
            y += scaled (3.0f, s);
        }
        // The gap is part of the box, so advancing by the box alone reaches the next line.
        const int box = wrappedHeight (line, kind, wrapWidth) + lineGap (kind, s);
        tooltipLineText (line, kind).draw (g, juce::Rectangle<int> (padX, y, boxWidth, box).toFloat ());
        y += box;
    }
}

} // namespace quirkstave::VoiceStyle
