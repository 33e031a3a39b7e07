#pragma once

namespace quirkstave
{

class BuiltInSynth;

/** A host parameter mapped onto built-in synth knob k (0..19) with value v (0..1): cutoff,
    resonance, envelope, detune, level, the four macros, glide, the filter envelope and the
    velocity settings, each through its curve. Other knob numbers do nothing. Runs on the thread
    that applies the parameter (audio or host); it only stores single values. */
void applySynthKnob (BuiltInSynth& synth, int knob, double value) noexcept;

} // namespace quirkstave
