/*
 * Looks up the roll's fonts in a table of provider functions shared by all rolls: install fills a
 * slot, installed copies the table, and get reads that copy, so later installs miss it.
 */
#include "gui/paint/RollFonts.h"

namespace quirkstave
{

namespace
{
std::array<RollFonts::Provider, RollFonts::numFaces> installedFaces{};
}

juce::Font RollFonts::get (Face face, float height) const
{
    if (face >= 0 && face < numFaces && providers[(size_t) face] != nullptr)
        return providers[(size_t) face](height);
    // With height 10 and uiScale 1.5, ui comes out at 17.1 and the others at 15.
    return juce::Font (height * uiScale * (face == ui ? 1.14f : 1.0f),
                       face == app ? juce::Font::plain : juce::Font::bold);
}

void RollFonts::install (Face face, Provider provider) noexcept
{
    if (face >= 0 && face < numFaces)
        installedFaces[(size_t) face] = provider;
}

RollFonts RollFonts::installed (float scale) noexcept
{
    RollFonts fonts;
    fonts.providers = installedFaces;
    fonts.uiScale = scale;
    return fonts;
}

} // namespace quirkstave
