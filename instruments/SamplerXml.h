#pragma once

#include "instruments/BuiltInSampler.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Applies the sound settings of a sketch root through the sampler's setters, in the order the
    document keeps them; a root without "bisSmpLevel" (an older sketch) changes nothing. Damaged
    numbers take their defaults. Message thread. */
void readSamplerSoundXml (BuiltInSampler& sampler, const juce::XmlElement& root);

} // namespace quirkstave
