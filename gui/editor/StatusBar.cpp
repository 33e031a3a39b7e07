#include "gui/editor/StatusBar.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{
namespace
{
constexpr juce::uint32 lineText = 0xffe2e8f0;

juce::StringArray trimmedParts (const juce::String& message)
{
    juce::StringArray parts;
    parts.addTokens (message, "|", "");
    parts.trim ();
    parts.removeEmptyStrings ();
    return parts;
}

std::uint64_t mix (std::uint64_t h, std::uint64_t value) noexcept
{
    constexpr std::uint64_t prime = 0x100000001b3ull;
    return (h ^ value) * prime;
}

void fillCard (juce::Graphics& g, juce::Rectangle<float> card, float radius, float opacity)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::jmin (255, (int) (217.0f * opacity))));
    g.fillRoundedRectangle (card, radius);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::jmin (255, (int) (48.0f * opacity))));
    g.drawRoundedRectangle (card.reduced (0.5f), radius, 1.0f);
}
} // namespace

StatusBar::StatusBar ()
{
    setInterceptsMouseClicks (false, false);
}

void StatusBar::setStatus (const juce::String& glyph, const juce::String& message, const juce::Image& icon)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    wantedGlyph = glyph;
    wantedMessage = message;
    wantedIcon = icon;
    if (shownGlyph == glyph && shownMessage == message && shownIcon == icon)
        return;
    shownGlyph = glyph;
    shownMessage = message;
    shownIcon = icon;
    fade = 1.0f;
    repaint ();
}

void StatusBar::clearStatus ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    wantedGlyph.clear ();
    wantedMessage.clear ();
    wantedIcon = {};
}

void StatusBar::tick ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const float target = hovered ? 1.0f : 0.0f;
    if (hoverEase != target)
    {
        hoverEase += (target - hoverEase) * 0.25f;
        if (std::abs (hoverEase - target) < 0.001f)
            hoverEase = target;
    }
    if (wantedMessage.isNotEmpty ())
        fade = juce::jmin (1.0f, fade + 0.1f);
    else if (fade > 0.0f)
    {
        fade = juce::jmax (0.0f, fade - 0.06f);
        if (fade <= 0.0f)
        {
            shownGlyph.clear ();
            shownMessage.clear ();
        }
    }
    // Every tick: a message that stays still follows the scale, the accent and the centre.
    repaint ();
}

float StatusBar::cardOpacity () const noexcept
{
    return shownGlyph == noteGlyph () ? fade * (0.5f + 0.5f * hoverEase) : fade;
}

std::uint64_t StatusBar::contentHash () const noexcept
{
    auto h = mix (0x14650fb0739d0383ull, (std::uint64_t) shownMessage.hashCode64 ());
    h = mix (h, (std::uint64_t) shownGlyph.hashCode64 ());
    h = mix (h, (std::uint64_t) (std::int64_t) std::nearbyint (cardOpacity () * 1000.0));
    h = mix (h, (std::uint64_t) (std::int64_t) std::nearbyint ((double) centreX));
    h = mix (h, (std::uint64_t) (shownIcon.isValid () ? shownIcon.getWidth () : 0));
    return h | 1u;
}

juce::Colour StatusBar::readableAccent (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    if (std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) >= 0.45f)
        return c;
    const auto lighten = [] (juce::uint8 v)
    { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * 0.5263158f); };
    return juce::Colour (lighten (c.getRed ()), lighten (c.getGreen ()), lighten (c.getBlue ()), c.getAlpha ());
}

void StatusBar::paint (juce::Graphics& g)
{
    ++paintCount;
    if (shownMessage.isEmpty () || fade <= 0.0f)
    {
        drawnCard = {};
        widestCard = 0.0f;
        return;
    }
    const float s = currentUiScale ();
    if (shownGlyph == noteGlyph ())
        paintNoteCard (g, s, cardOpacity ());
    else
        paintPill (g, s);
}

void StatusBar::paintNoteCard (juce::Graphics& g, float s, float opacity)
{
    juce::StringArray first, second;
    for (const auto& part : trimmedParts (shownMessage))
        (part.startsWith ("Key") ? second : first).add (part);
    juce::String line1 = first.joinIntoString ("   "), line2 = second.joinIntoString ("   ");
    if (line1.isEmpty ())
        line1 = juce::String::charToString ((juce::juce_wchar) 0x2014);
    const auto font1 = appBoldFont (11.5f), font2 = appFont (10.5f);
    const float textWidth = juce::jmax (font1.getStringWidthFloat (line1), font2.getStringWidthFloat (line2));
    const float w = juce::jmax (widestCard, 24.0f * s + textWidth);
    widestCard = w;
    const float h = 2.0f * 3.0f * s + 2.0f * 16.0f * s;
    const float barW = (float) getWidth ();
    const float centre = centreX >= 0.0f ? centreX : barW * 0.5f;
    const float x = juce::jlimit (0.0f, juce::jmax (0.0f, barW - w), centre - w * 0.5f);
    const float y = (float) getHeight () - h - 1.0f;
    drawnCard = {x, y, w, h};
    fillCard (g, drawnCard, 4.0f * s, opacity);

    const float inset = 8.0f * s, lineH = 16.0f * s;
    g.setFont (font1);
    g.setColour (juce::Colour (lineText).withAlpha (opacity));
    g.drawText (line1, juce::Rectangle<float> (x + inset, y + 3.0f * s, w - 2.0f * inset, lineH),
                juce::Justification::centred, false);
    g.setFont (font2);
    g.setColour (readableAccent (Theme::get ().accent ()).withMultipliedAlpha (0.9f * opacity));
    g.drawText (line2, juce::Rectangle<float> (x + inset, y + 3.0f * s + lineH, w - 2.0f * inset, lineH),
                juce::Justification::centred, false);
}

void StatusBar::paintPill (juce::Graphics& g, float s)
{
    const float height = (float) getHeight ();
    const float b = juce::jmin (22.0f * s, height), top = height - b;
    const bool withIcon = shownIcon.isValid (), withGlyph = ! withIcon && shownGlyph.isNotEmpty ();
    const float lead = withIcon ? 16.0f * s + 10.0f : (withGlyph ? 20.0f * s + 6.0f : 0.0f);

    const bool split = shownMessage.contains ("|");
    const auto bodyFont = appFont (11.0f), labelFont = uiFont (11.5f);
    juce::String label, rest = shownMessage;
    if (split)
    {
        label = shownMessage.upToFirstOccurrenceOf ("|", false, false).trim () + ":";
        juce::StringArray others;
        others.addTokens (shownMessage.fromFirstOccurrenceOf ("|", false, false), "|", "");
        others.trim ();
        rest = others.joinIntoString ("  |  ");
    }
    const float messageWidth =
        split ? labelFont.getStringWidthFloat (label) + 7.0f * s + bodyFont.getStringWidthFloat (rest)
              : bodyFont.getStringWidthFloat (rest);
    const float content = 8.0f * s + lead + messageWidth;
    const float w = juce::jmin (12.0f * s + content, (float) getWidth ());
    drawnCard = {0.0f, top, w, b};
    fillCard (g, drawnCard, 4.0f * s, fade);

    float x = 4.0f * s;
    if (withIcon)
    {
        const float side = 16.0f * s;
        g.setOpacity (fade);
        g.drawImage (shownIcon, juce::Rectangle<float> (x + 6.0f, top + (b - side) * 0.5f, side, side),
                     juce::RectanglePlacement::centred);
        x += lead;
    }
    else if (withGlyph)
    {
        g.setFont (appFont (13.0f));
        g.setColour (juce::Colour (0xff94a3b8).withMultipliedAlpha (fade));
        g.drawText (shownGlyph, juce::Rectangle<float> (x, top, lead, b), juce::Justification::centred, false);
        x += lead;
    }
    else
        x += 8.0f;

    const auto row = [&] (float width) { return juce::Rectangle<float> (x, top, juce::jmax (0.0f, width), b); };
    if (! split)
    {
        g.setFont (bodyFont);
        g.setColour (juce::Colour (lineText).withAlpha (fade));
        g.drawText (rest, row (w - x), juce::Justification::centredLeft, true);
        return;
    }
    g.setFont (labelFont);
    g.setColour (readableAccent (Theme::get ().accent ()).withMultipliedAlpha (0.9f * fade));
    const float labelWidth = labelFont.getStringWidthFloat (label);
    g.drawText (label, row (labelWidth + 1.0f), juce::Justification::centredLeft, false);
    x += labelWidth + 7.0f * s;
    g.setFont (bodyFont);
    g.setColour (juce::Colour (lineText).withAlpha (fade));
    g.drawText (rest, row (w - x), juce::Justification::centredLeft, true);
}

} // namespace quirkstave
