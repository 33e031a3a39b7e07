/*
 * Turns the font files compiled into the program into ready-to-use fonts at the current UI scale.
 * A request such as readoutFont goes through fontFor, which asks uiTypeface for the face's cached
 * typeface and then sets height and letter spacing. On a face's first use makeTypeface builds it
 * from its bytes and joins it to a DejaVu Sans typeface of matching weight, with glyph coverage
 * tables for both. Typefaces live in function-local statics, while the fonts are made anew on each
 * call, so a changed UI scale shows only in fonts requested afterwards.
 */
#include "gui/kit/UiFonts.h"
#include "gui/kit/FallbackTypeface.h"
#include "settings/AppSettings.h"

#include "UiFontData.h"

#include <cmath>

namespace quirkstave
{
namespace
{
constexpr float sairaSizeFactor = 1.14f;

// Semi-bold counts as bold here, because the fallback has just two weights; juraMedium and
// sairaRegular take the regular one.
bool isBold (UiFace face) noexcept
{
    return face == UiFace::juraSemiBold || face == UiFace::juraBold || face == UiFace::sairaSemiBold
           || face == UiFace::sairaBold;
}

// The typeface and its coverage must come from the same bytes, or the table would describe another
// font's glyphs. The coverage is held by shared_ptr so that the faces of one weight can share one
// table.
struct Fallback
{
    juce::Typeface::Ptr typeface;
    std::shared_ptr<const GlyphCoverage> coverage;
};

Fallback makeFallback (bool bold)
{
    const auto bytes = fallbackFaceBytes (bold);
    return {juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size),
            std::make_shared<const GlyphCoverage> (GlyphCoverage::of (bytes.data, bytes.size))};
}

const Fallback& fallbackFor (bool bold)
{
    // Both weights are built on the first call, whichever is asked for.
    static const Fallback regular = makeFallback (false);
    static const Fallback heavy = makeFallback (true);
    return bold ? heavy : regular;
}

juce::Typeface::Ptr makeTypeface (UiFace face)
{
    const auto bytes = uiFaceBytes (face);
    auto own = juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);
    if (own == nullptr)
        return own;
    const auto& fallback = fallbackFor (isBold (face));
    // The coverage is read from the raw bytes and not from own, so moving own in the same argument
    // list does no harm.
    return new FallbackTypeface (std::move (own), GlyphCoverage::of (bytes.data, bytes.size), fallback.typeface,
                                 fallback.coverage);
}

// For example, a readout of design height 10 becomes 10 * 1.14 = 11.4, and at a UI scale of 150 %
// the font is 17.1 high.
juce::Font fontFor (UiFace face, float height, float factor)
{
    const float scaled = uiScaled (height * factor);
    juce::Font font (uiTypeface (face));
    // A NaN or infinite height is replaced by 0.1 before the limits apply, so infinity gives the
    // smallest font and not the largest.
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
    // Reached only by a value outside the enum; the result is a null pointer with size 0.
    return {};
}

EmbeddedBytes fallbackFaceBytes (bool bold) noexcept
{
    if (bold)
        return {UiFontData::DejaVuSansBold_ttf, (size_t) UiFontData::DejaVuSansBold_ttfSize};
    return {UiFontData::DejaVuSans_ttf, (size_t) UiFontData::DejaVuSans_ttfSize};
}

// Each case needs a static of its own: a single one ahead of the switch would be initialised by
// the first call and then returned for every other face too.
juce::Typeface::Ptr uiTypeface (UiFace face)
{
    // One function-local static per face: thread-safe first creation, alive until exit.
    switch (face)
    {
        case UiFace::juraMedium:
        {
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

} // namespace quirkstave
