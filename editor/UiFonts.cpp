/*
 * Turns font bytes compiled into the program into typefaces, builds the interface's scaled fonts
 * from them and strokes its icons. A font request goes through one shared helper, which multiplies
 * the design height by the face's factor and the UI scale and takes the cached typeface for the
 * face. The scale is read anew on each request, so a font object kept by a caller does not follow
 * a later change of the setting. The icon functions map a 24-unit grid onto the given area.
 */
#include "editor/UiFonts.h"
#include "settings/AppSettings.h"

#include "UiFontData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quirkstave
{
namespace
{
constexpr float sairaSizeFactor = 1.14f;

juce::Typeface::Ptr makeTypeface (UiFace face)
{
    const auto bytes = uiFaceBytes (face);
    return juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);
}

juce::Font fontFor (UiFace face, float height, float factor)
{
    // A height of 10 at 150 % gives 15 with factor 1, and 10 * 1.14 * 1.5 = 17.1 with the Saira
    // factor.
    const float scaled = height * factor * (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    juce::Font font (uiTypeface (face));
    // The finite check comes before the clamp because a NaN compares false with both limits and
    // would pass through. Zero and negative heights end at 0.1 as well.
    font.setHeight (juce::jlimit (0.1f, 10000.0f, std::isfinite (scaled) ? scaled : 0.1f));
    font.setExtraKerningFactor (0.01f);
    return font;
}
} // namespace

EmbeddedBytes uiFaceBytes (UiFace face) noexcept
{
    switch (face)
    {
        case UiFace::juraMedium:
            return {UiFontData::Jura_500Medium_ttf, (size_t) UiFontData::Jura_500Medium_ttfSize};
        case UiFace::juraSemiBold:
            return {UiFontData::Jura_600SemiBold_ttf, (size_t) UiFontData::Jura_600SemiBold_ttfSize};
        case UiFace::juraBold:
            return {UiFontData::Jura_700Bold_ttf, (size_t) UiFontData::Jura_700Bold_ttfSize};
        case UiFace::sairaRegular:
            return {UiFontData::SairaSemiCondensed_400Regular_ttf,
                    (size_t) UiFontData::SairaSemiCondensed_400Regular_ttfSize};
        case UiFace::sairaSemiBold:
            return {UiFontData::SairaSemiCondensed_600SemiBold_ttf,
                    (size_t) UiFontData::SairaSemiCondensed_600SemiBold_ttfSize};
        case UiFace::sairaBold:
            return {UiFontData::SairaSemiCondensed_700Bold_ttf,
                    (size_t) UiFontData::SairaSemiCondensed_700Bold_ttfSize};
    }
    // Reached only with a value outside the enum: null data and size 0.
    return {};
}

juce::Typeface::Ptr uiTypeface (UiFace face)
{
    // One function-local static per face: thread-safe first creation, alive until exit.
    switch (face)
    {
        case UiFace::juraMedium:
        {
            // Each case needs a static of its own. A single one shared by the whole switch would
            // be initialised by the first face asked for and then returned for every other.
            static auto t = makeTypeface (face);
            return t;
        }
        case UiFace::juraSemiBold:
        {
            static auto t = makeTypeface (face);
            return t;
        }
        case UiFace::juraBold:
        {
            static auto t = makeTypeface (face);
            return t;
        }
        case UiFace::sairaRegular:
        {
            static auto t = makeTypeface (face);
            return t;
        }
        case UiFace::sairaSemiBold:
        {
            static auto t = makeTypeface (face);
            return t;
        }
        case UiFace::sairaBold:
        {
            static auto t = makeTypeface (face);
            return t;
        }
    }
    return {};
}

juce::Typeface::Ptr appTypeface ()
{
    return uiTypeface (UiFace::juraMedium);
}

float currentUiScale ()
{
    return (float) AppSettings::instance ().uiScalePercent () / 100.0f;
}

juce::Font appFont (float height)
{
    return fontFor (UiFace::juraMedium, height, 1.0f);
}
juce::Font appBoldFont (float height)
{
    return fontFor (UiFace::juraSemiBold, height, 1.0f);
}
juce::Font uiFont (float height)
{
    return fontFor (UiFace::juraBold, height, 1.0f);
}
juce::Font readoutFont (float height)
{
    return fontFor (UiFace::sairaRegular, height, sairaSizeFactor);
}
juce::Font makeUiFont (float height)
{
    return fontFor (UiFace::sairaSemiBold, height, sairaSizeFactor);
}
juce::Font displayFont (float height)
{
    return fontFor (UiFace::sairaBold, height, sairaSizeFactor);
}

void drawIconPath (juce::Graphics& g, const juce::String& pathData, juce::Rectangle<float> area, juce::Colour colour,
                   float strokeWidth)
{
    auto path = juce::Drawable::parseSVGPath (pathData);
    bool anyLine = false;
    for (juce::Path::Iterator it (path); it.next ();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
            anyLine = true;
    // Path data that parses to nothing ends here too, since the loop then finds no element at all.
    if (! anyLine)
        return;

    const float m = juce::jmin (area.getWidth (), area.getHeight ());
    // The shorter side sets the scale for both axes. In a 48 x 30 area at the origin, m is 30 and
    // k is 1.25; the offsets are 24 - 15 = 9 and 15 - 15 = 0, so the grid's middle (12, 12) lands
    // on (24, 15), the area's centre. The same k scales the stroke width.
    const float k = m / 24.0f;
    path.applyTransform (
        juce::AffineTransform (k, 0.0f, area.getCentreX () - m * 0.5f, 0.0f, k, area.getCentreY () - m * 0.5f));
    g.setColour (colour);
    g.strokePath (path,
                  juce::PathStrokeType (strokeWidth * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawCloseGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool hovered)
{
    juce::Colour cross (0xff7c8aa0);
    if (hovered)
    {
        g.setColour (juce::Colour (0x18ffffff));
        g.fillRoundedRectangle (area, 4.0f);
        cross = juce::Colours::white;
    }
    const float w = area.getWidth (), h = area.getHeight ();
    // The inset is a fifth of the width on all four sides, the height's included. A 20 x 20 area
    // leaves 12 x 12 at (4, 4), so the grid scale is 0.5 and the stroke 1 unit wide. An area lower
    // than 0.4 of its width is held at height 0 instead of going negative.
    const juce::Rectangle<float> inner (area.getX () + 0.2f * w, area.getY () + 0.2f * w, juce::jmax (0.6f * w, 0.0f),
                                        juce::jmax (h - 0.4f * w, 0.0f));
    drawIconPath (g, "M18 6 L6 18 M6 6 L18 18", inner, cross, 2.0f);
}

} // namespace quirkstave
