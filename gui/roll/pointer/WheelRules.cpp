/*
 * Turns wheel movement into steps of the chord choice. chordWheelStep reduces a raw wheel delta to
 * -1, 0 or +1, with the running total held by the caller; stepChordChoiceByWheel applies a step to
 * the palette's family, chord or inversion and reports whether the choice moved.
 */
#include "gui/roll/pointer/WheelRules.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

int chordWheelStep (float& total, float d, bool smooth) noexcept
{
    if (smooth)
    {
        // A turn in the opposite direction drops what was gathered. Deltas of 0.06, 0.06 and 0.06
        // return 0, 0 and then 1, as the total reaches 0.18; 0.1 followed by -0.05 restarts at
        // -0.05.
        total = (std::signbit (total) == std::signbit (d) ? total : 0.0f) + d;
        if (std::abs (total) < 0.15f)
            return 0;
        d = total;
    }
    total = 0.0f;
    return d > 0.0f ? 1 : -1;
}

bool stepChordChoiceByWheel (ChordPaletteState& choice, const std::vector<ChordType>& custom, bool shift, bool ctrl,
                             int step)
{
    const auto before = choice;
    if (ctrl)
    {
        // The remainder of a negative number is negative in C++, so the count is added before the
        // second remainder: family 0 with step -1 becomes the last family.
        const int family = ((choice.chordFamilyIndex + step) % chordFamilyCount + chordFamilyCount) % chordFamilyCount;
        const int size = (int) chordFamilyTable (family, custom).size ();
        choice.chordFamilyIndex = family;
        // An empty family (Custom before any chord is made) is shown as it is: the rest stays.
        if (size == 0)
            return true;
        choice.chordTypeIndex = std::clamp ((int) choice.chordTypeIndex, 0, size - 1);
    }
    else if (shift)
    {
        const int count = (int) choice.currentChordIntervals (custom).size ();
        choice.chordInversion = std::clamp ((int) choice.chordInversion + step, 0, std::max (0, count - 1));
    }
    else
    {
        const int count = (int) chordFamilyTable (choice.chordFamilyIndex, custom).size ();
        if (count == 0)
            return false;
        const int index = std::clamp ((int) choice.chordTypeIndex, 0, count - 1);
        // With five chords, index 0 and step -1 give (5 - 1) % 5 = 4.
        choice.chordTypeIndex = (count + (index + step) % count) % count;
    }
    const int intervals = (int) choice.currentChordIntervals (custom).size ();
    // A new chord may have fewer notes than the old one, so the inversion is limited again after
    // each kind of step.
    choice.chordInversion = std::clamp ((int) choice.chordInversion, 0, std::max (0, intervals - 1));
    // The wheel leaves the palette's change mark alone: the chord it sounds follows the choice itself.
    return choice.chordFamilyIndex != before.chordFamilyIndex || choice.chordTypeIndex != before.chordTypeIndex
           || choice.chordInversion != before.chordInversion;
}

} // namespace quirkstave
