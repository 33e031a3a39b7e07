#pragma once

#include "instruments/BuiltInInstruments.h"

namespace quirkstave
{

/** The built-in instruments the processor plays when no plug-in is hosted: the synth, the
    sampler, the SoundFont player and the kit. Each states its own threads. */
struct InstrumentPart
{
    BuiltInSynth builtInSynth;
    BuiltInSampler builtInSampler;
    SoundFontPlayer soundFontPlayer;
    BuiltInKit builtInKit;
};

} // namespace quirkstave
