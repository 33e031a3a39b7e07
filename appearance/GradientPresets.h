#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** A named list of colour stops that notes can be coloured through. */
struct GradientPreset
{
    juce::String name;
    std::vector<ColourStop> stops;
};

/** The eight note gradients the Note Design panel offers, from "Cool → Hot" to "Thermal". Any thread. */
std::vector<GradientPreset> buildGradientPresets ();

} // namespace quirkstave
