/*
 * Evaluates an automation lane at a beat and supplies controller names and lane colours. A lane's
 * value comes from the first LFO span that covers the beat, else from its drawn points, else from
 * its default value. The name and colour lookups use fixed tables and depend on no lane.
 */
#include "model/CCAutomationLane.h"

#include "model/CurveMath.h"

namespace quirkstave
{

double CCAutomationLane::valueAt (double beat) const noexcept
{
    if (CCP.empty () && CCLFO.empty ())
        return defVal;

    // An LFO replaces the drawn points rather than adding to them. Both ends of its span count, so
    // where two spans meet at a beat, the one earlier in the vector wins. One without a rendered
    // curve is skipped.
    for (const auto& lfo : CCLFO)
        if (lfo.t0 <= beat && beat <= lfo.t1 && ! lfo.CGP.empty ())
            return evaluateUnitCurve (lfo.CGP, beat);

    // The curve is evaluated directly in beats, since the times of CCP are beats too.
    return CCP.empty () ? defVal : evaluateUnitCurve (CCP, beat);
}

juce::String ccControllerName (int cc)
{
    static const std::pair<int, const char*> names[] = {
        {0, "Bank Select"},
        {1, "Modulation Wheel"},
        {2, "Breath Controller"},
        {4, "Foot Pedal"},
        {5, "Portamento Time"},
        {6, "Data Entry"},
        {7, "Volume"},
        {8, "Balance"},
        {10, "Pan Position"},
        {11, "Expression"},
        {12, "Effect Control 1"},
        {13, "Effect Control 2"},
        {16, "Gen Purpose 1"},
        {17, "Gen Purpose 2"},
        {18, "Gen Purpose 3"},
        {19, "Gen Purpose 4"},
        {32, "Bank Select LSB"},
        {33, "Mod Wheel LSB"},
        {34, "Breath LSB"},
        {36, "Foot Pedal LSB"},
        {37, "Portamento LSB"},
        {38, "Data Entry LSB"},
        {39, "Volume LSB"},
        {40, "Balance LSB"},
        {42, "Pan LSB"},
        {43, "Expression LSB"},
        {44, "Effect 1 LSB"},
        {45, "Effect 2 LSB"},
        {48, "GP 1 LSB"},
        {49, "GP 2 LSB"},
        {50, "GP 3 LSB"},
        {51, "GP 4 LSB"},
        {64, "Sustain Pedal"},
        {65, "Portamento On/Off"},
        {66, "Sostenuto"},
        {67, "Soft Pedal"},
        {68, "Legato Footswitch"},
        {69, "Hold 2"},
        {70, "Sound Variation"},
        {71, "Resonance"},
        {72, "Release Time"},
        {73, "Attack Time"},
        {74, "Brightness"},
        {75, "Decay Time"},
        {76, "Vibrato Rate"},
        {77, "Vibrato Depth"},
        {78, "Vibrato Delay"},
        {79, "Sound Ctrl 10"},
        {80, "GP 5"},
        {81, "GP 6"},
        {82, "GP 7"},
        {83, "GP 8"},
        {84, "Portamento Ctrl"},
        {91, "Reverb Depth"},
        {92, "Tremolo Depth"},
        {93, "Chorus Depth"},
        {94, "Detune Depth"},
        {95, "Phaser Depth"},
        {96, "Data Increment"},
        {97, "Data Decrement"},
        {98, "NRPN LSB"},
        {99, "NRPN MSB"},
        {100, "RPN LSB"},
        {101, "RPN MSB"},
        {120, "All Sound Off"},
        {121, "Reset All Ctrl"},
    };

    for (const auto& entry : names)
        if (entry.first == cc)
            return entry.second;

    // Numbers absent from the table fall through to here, so 3 gives "CC3".
    return "CC" + juce::String (cc);
}

std::uint32_t laneColourForIndex (int index) noexcept
{
    static constexpr std::uint32_t palette[8] = {0xFF22C55Eu, 0xFFF59E0Bu, 0xFF8B5CF6u, 0xFFEC4899u,
                                                 0xFF06B6D4u, 0xFFEF4444u, 0xFF3B82F6u, 0xFFA3E635u};
    // In C++ the remainder keeps the sign of the index: -1 gives -1, which becomes entry 7, while
    // -8 gives 0 and needs no shift.
    const int m = index % 8;
    return palette[m < 0 ? m + 8 : m];
}

} // namespace quirkstave
