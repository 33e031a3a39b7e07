#include "instruments/BuiltInSynth.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

double BuiltInSynth::soundingOffsetSemitones () const noexcept
{
    double lowest = std::numeric_limits<double>::infinity ();
    for (const auto& osc : oscillators)
        if (osc.on.load ())
            lowest = juce::jmin (lowest, osc.octave.load () * 12.0 + osc.semitone.load () + osc.cents.load () / 100.0);
    if (subOn.load ())
        lowest = juce::jmin (lowest, subOctave.load () * 12.0);
    if (! std::isfinite (lowest))
        lowest = 0.0; // nothing sounds; the played note is shown as it is

    // A reference that is not a frequency leaves the tuning at 440 Hz.
    const double reference = tuningReferenceHz.load ();
    const double tuning = (std::isfinite (reference) && reference > 0.0) ? 12.0 * std::log2 (reference / 440.0) : 0.0;
    return lowest + tuning + transposeSemitones.load () + octaveShift.load () * 12.0;
}

} // namespace quirkstave
