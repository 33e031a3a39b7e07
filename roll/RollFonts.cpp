/*
 * Serves fonts from one provider slot per face, filled by install and read by get, with a default
 * font wherever a slot is empty.
 */
#include "roll/RollFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
RollFonts::Provider providers[RollFonts::numFaces]{};
}

juce::Font RollFonts::get (Face face, float height)
{
    // The provider receives the height unscaled; only the fallback below applies the UI scale.
    if (face >= 0 && face < numFaces && providers[face] != nullptr)
        return providers[face](height);
    return juce::Font (height * uiScaleFactor (), face == app ? juce::Font::plain : juce::Font::bold);
}

void RollFonts::install (Face face, Provider provider) noexcept
{
    if (face >= 0 && face < numFaces)
        providers[face] = provider;
}

} // namespace quirkstave
