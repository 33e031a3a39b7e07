#pragma once

// The four built-in instruments the processor renders when no hosted synth is active.
#include "instruments/BuiltInKit.h"
#include "instruments/BuiltInSampler.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/soundfont/SoundFontPlayer.h"

namespace quirkstave
{

} // namespace quirkstave
