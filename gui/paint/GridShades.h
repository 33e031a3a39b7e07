#pragma once

#include "appearance/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** The shade of a grid row: kind = 2 x (the row lies in an odd band of bars) + (it is a shaded
    black-key row), applied to a base colour, lighter on dark skins and darker on light ones.
    Any thread. */
juce::Colour rowShade (int kind, juce::Colour base, bool lightSkin) noexcept;

/** "barGroupShading": every other band of bars is tinted over the whole note area. The roll sets
    it from the settings as each frame starts (message thread); the grid reads it while its strips
    paint (any thread). */
void setBarGroupShading (bool on) noexcept;
bool barGroupShading () noexcept;

/** The skin's roll background gradient as the grid reads it, taken once per paint. */
struct RollGradient
{
    std::vector<ColourStop> stops;
    juce::Colour background;

    explicit RollGradient (const Skin& skin);
    /** The gradient has at least two stops. */
    bool hasRollGradient () const noexcept { return stops.size () >= 2; }
    /** The colour at a position clamped to 0..1: the stops' linear blend, the first and last stop's
        colour beyond them, the background without a gradient. Any thread. */
    juce::Colour rollGradientColourAt (float position) const noexcept;
};

/** rowShade of kinds 1, 2 and 3 on the current skin's background. Message thread. */
juce::Colour blackKeyRowShade ();
juce::Colour oddBandRowShade ();
juce::Colour oddBandBlackKeyRowShade ();

/** The theme's grid tone applied to a colour: towards white for a positive tone, black for a
    negative one, alpha kept. Message thread. */
juce::Colour applyGridBrightness (juce::Colour colour);

} // namespace quirkstave
