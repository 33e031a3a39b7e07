#include "appearance/Theme.h"

#include <cmath>

namespace quirkstave
{
namespace
{
juce::uint8 channel (float v) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, (int) v);
}

float hsvBrightness (juce::Colour c) noexcept
{
    return (float) juce::jmax (c.getRed (), c.getGreen (), c.getBlue ()) / 255.0f;
}

float perceivedBrightness (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

juce::Colour darkerBy (juce::Colour c, float k) noexcept
{
    const float d = 1.0f + k;
    return juce::Colour (channel (c.getRed () / d), channel (c.getGreen () / d), channel (c.getBlue () / d),
                         c.getAlpha ());
}

juce::Colour brighterBy (juce::Colour c, float k) noexcept
{
    const float d = 1.0f + k;
    auto up = [d] (juce::uint8 v) { return channel (255.0f - (255.0f - v) / d); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

juce::Colour scaledChannels (juce::Colour c, float f) noexcept
{
    return juce::Colour (channel (c.getRed () * f), channel (c.getGreen () * f), channel (c.getBlue () * f),
                         c.getAlpha ());
}

juce::Colour ensureContrast (juce::Colour colour, juce::Colour background) noexcept
{
    if (std::abs (perceivedBrightness (colour) - perceivedBrightness (background)) >= 0.3f)
        return colour;
    return perceivedBrightness (background) >= 0.5f ? juce::Colour (0xff1e293b) : juce::Colour (0xffe2e8f0);
}

juce::Path makeRoundedRectPath (juce::Rectangle<float> r, float a, float b)
{
    const auto x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    juce::Path p;
    p.startNewSubPath (x + a, y);
    p.lineTo (x + w - b, y);
    p.lineTo (x + w, y + b);
    p.lineTo (x + w, y + h - a);
    p.quadraticTo (x + w, y + h, x + w - a, y + h);
    p.lineTo (x + b, y + h);
    p.lineTo (x, y + h - b);
    p.lineTo (x, y + a);
    p.quadraticTo (x, y, x + a, y);
    p.closeSubPath ();
    return p;
}

//==================================================================================================
bool Skin::isLight () const noexcept
{
    return hsvBrightness (juce::Colour (background)) > 0.5f;
}

bool Skin::isToolbarLight () const noexcept
{
    return hsvBrightness (toolbarBackground ()) > 0.5f;
}

juce::Colour Skin::toolbarBackground () const noexcept
{
    return juce::Colour (toolbarBg != 0 ? toolbarBg : background);
}

juce::Colour Skin::topBarBackground () const noexcept
{
    return topBarBg != 0 ? juce::Colour (topBarBg) : darkerBy (toolbarBackground (), 0.05f);
}

juce::Colour Skin::shadedBackground () const noexcept
{
    return scaledChannels (juce::Colour (background), isLight () ? 0.952381f : 0.869565f);
}

juce::Colour Skin::noteBaseColour () const noexcept
{
    return noteTop != 0 ? juce::Colour (noteTop) : brighterBy (juce::Colour (noteDefault), 0.2f);
}

//==================================================================================================
Theme::Theme ()
{
    Skin midnight;
    midnight.name = "Midnight";
    midnight.toolbarBg = 0xff060b11;
    skins.push_back (midnight);

    Skin verdant;
    verdant.name = "Verdant";
    verdant.background = 0xffffffff;
    verdant.playColor = 0xff1fe000;
    skins.push_back (verdant);
}

Theme& Theme::get ()
{
    static Theme theme;
    return theme;
}

void Theme::setSkinIndex (int index) noexcept
{
    if (index < 0 || index >= getNumSkins () || index == skinIndex)
        return;
    skinIndex = index;
    ++skinIdentity;
}

juce::Colour Theme::surfaceColour () const noexcept
{
    return isLight () ? darkerBy (background (), 0.08f) : brighterBy (background (), 0.08f);
}

juce::Colour Theme::raisedBackground () const noexcept
{
    return isLight () ? darkerBy (background (), 0.12f) : brighterBy (background (), 0.1f);
}

juce::Colour Theme::textColour () const noexcept
{
    return juce::Colour (isLight () ? 0xff111111 : 0xfff1f5f9);
}

juce::Colour Theme::secondaryTextColour () const noexcept
{
    return juce::Colour (isLight () ? 0xff555555 : 0xffb0bec5);
}

juce::Colour Theme::buttonColour (juce::Colour fallback, bool highlighted) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    const juce::Colour c (bg);
    if (! highlighted)
        return c;
    auto up = [] (juce::uint8 v) { return channel (255.0f - (255.0f - v) * 0.89285713f); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

juce::Colour Theme::buttonBorderColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    const juce::Colour c (bg);
    return scaledChannels (c, hsvBrightness (c) > 0.5f ? 0.9090909f : 0.7407407f);
}

juce::Colour Theme::buttonHoverColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    const juce::Colour c (bg);
    return hsvBrightness (c) > 0.5f ? scaledChannels (c, 0.7407407f) : c.interpolatedWith (juce::Colours::white, 0.26f);
}

juce::Colour Theme::buttonOverlayColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    return juce::Colour (hsvBrightness (juce::Colour (bg)) > 0.5f ? 0x10000000u : 0x15ffffffu);
}

} // namespace quirkstave
