/*
 * Maps a knob position of 0..1 to the unit and range of one synth setting and passes it to that
 * setter. Times use a square law, which gives short ones finer control.
 */
#include "instruments/SynthKnobs.h"

#include "instruments/BuiltInSynth.h"

#include <cmath>

namespace quirkstave
{

void applySynthKnob (BuiltInSynth& s, int knob, double v) noexcept
{
    // Must precede the limit, which NaN would pass.
    if (! std::isfinite (v))
        return;
    v = juce::jlimit (0.0, 1.0, v);
    switch (knob)
    {
        case 0:
            // Equal knob steps are equal ratios: 0 gives 20 Hz, 0.5 about 632 Hz, 1 gives 20 kHz.
            s.setFilterCutoff (20.0 * std::pow (1000.0, v));
            break;
        case 1:
            s.setFilterResonance (v);
            break;
        case 2:
            s.setAttack (32.0 * v * v);
            break;
        case 3:
            s.setDecay (32.0 * v * v);
            break;
        case 4:
            s.setSustain (v);
            break;
        case 5:
            s.setRelease (32.0 * v * v);
            break;
        case 6:
            s.setDetune (100.0 * v, 0);
            break;
        case 7:
            // Linear from −60 to +6; the middle gives −27.
            s.setLevel ((float) (66.0 * v - 60.0));
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            // Knobs 8..11 become macros 0..3.
            s.setMacro (knob - 8, v);
            break;
        case 12:
            s.setGlide (2.0 * v * v);
            break;
        case 13:
            // Bipolar, −4..4, with no envelope effect at 0.5.
            s.setFilterEnvAmount ((2.0 * v - 1.0) * 4.0);
            break;
        case 14:
            s.setFilterEnvAttack (4.0 * v * v);
            break;
        case 15:
            s.setFilterEnvDecay (4.0 * v * v);
            break;
        case 16:
            s.setFilterEnvSustain (v);
            break;
        case 17:
            s.setFilterEnvRelease (4.0 * v * v);
            break;
        case 18:
            s.setVelocityAmount (v);
            break;
        case 19:
            s.setVelocityToCutoff (3.0 * v);
            break;
        default:
            break;
    }
}

} // namespace quirkstave
