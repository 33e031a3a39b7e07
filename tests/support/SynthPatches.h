#pragma once

#include "instruments/BuiltInSynth.h"

namespace quirkstave::test
{
/** The heaviest patch the synth plays: both oscillators folding 16-voice stacks that modulate each
    other, sub and noise, a driven filter, six voice shapers and a reverb. Message thread. */
inline void worstSynthPatch (BuiltInSynth& s)
{
    for (int o = 0; o < 2; ++o)
    {
        s.setOscillatorEnabled (true, o);
        s.loadFactoryWavetable (0, o);
        s.setUnison (16, o);
        s.setShapeMode (5, o);
        s.setShapeAmount (0.6, o);
        s.setCrossMode (1, o);
        s.setCrossAmount (0.5, o);
        s.setWavetablePosition (0.4, o);
    }
    s.setSub (true, 3, -1, 0.5);
    s.setNoise (true, 1, 0.3);
    s.setFilterEnabled (true);
    s.setFilterType (1);
    s.setFilterCutoff (2000.0);
    s.setFilterResonance (0.5);
    s.setFilterDrive (1.0);
    for (int i = 0; i < 6; ++i)
        s.addEffect (0, 0);
    const int reverb = s.addEffect (1, 4);
    s.effectSlot (1, reverb)->preset = 3;
    s.publishEffects ();
}
} // namespace quirkstave::test
