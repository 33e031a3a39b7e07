#pragma once

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"
#include "voice/bus/VoiceBus.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Stand-in: the voice profile (vowel and shape templates, ranges) is not built yet; only its name. */
struct VoiceProfile
{
    juce::String name{"Default"};
};

} // namespace quirkstave
