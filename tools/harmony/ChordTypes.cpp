/*
 * Holds the built-in chord tables and answers what chord a palette state currently selects.
 * Lookups go from the family index to a table, then from the type index to an entry, limiting bad
 * indices as they read without changing the stored state. Stepping is the part that writes: it
 * moves one index, then brings the inversion back within the resulting chord.
 */
#include "tools/harmony/ChordTypes.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
const std::vector<std::vector<ChordType>>& builtInFamilies ()
{
    // Both indices in the palette state are positions in this table, so reordering or inserting
    // entries changes which chord a number selects. Intervals beyond 12 reach into the next
    // octave, as 14 does for a ninth.
    static const std::vector<std::vector<ChordType>> families{
        {{"Single", {0}}},
        {{"Power", {0, 7}}, {"Octave", {0, 12}}},
        {{"Major", {0, 4, 7}},
         {"Minor", {0, 3, 7}},
         {"Dim", {0, 3, 6}},
         {"Aug", {0, 4, 8}},
         {"Sus2", {0, 2, 7}},
         {"Sus4", {0, 5, 7}}},
        {{"Dom7", {0, 4, 7, 10}},
         {"Maj7", {0, 4, 7, 11}},
         {"Min7", {0, 3, 7, 10}},
         {"m7b5", {0, 3, 6, 10}},
         {"Dim7", {0, 3, 6, 9}},
         {"MinMaj7", {0, 3, 7, 11}},
         {"Aug7", {0, 4, 8, 10}},
         {"Maj6", {0, 4, 7, 9}},
         {"Min6", {0, 3, 7, 9}}},
        {{"Add9", {0, 4, 7, 14}},
         {"Maj9", {0, 4, 7, 11, 14}},
         {"Min9", {0, 3, 7, 10, 14}},
         {"Dom9", {0, 4, 7, 10, 14}},
         {"7#9", {0, 4, 7, 10, 15}},
         {"Add11", {0, 4, 7, 17}},
         {"Maj11", {0, 4, 7, 11, 14, 17}},
         {"Min11", {0, 3, 7, 10, 14, 17}},
         {"Dom13", {0, 4, 7, 10, 14, 21}},
         {"Min13", {0, 3, 7, 10, 14, 21}}},
        {{"Quartal", {0, 5, 10}}, {"Quintal", {0, 7, 14}}, {"Cluster", {0, 2, 4}}, {"So What", {0, 5, 10, 15, 19}}},
    };
    return families;
}

// Also wraps negative values: -1 with n 7 gives 6. n must be above zero.
int wrap (int value, int n) noexcept
{
    return ((value % n) + n) % n;
}
} // namespace

const std::vector<ChordType>& chordFamilyTable (int family, const std::vector<ChordType>& custom)
{
    // This is a reference to the caller's list, so it must outlive the use of the result, as must
    // a type taken from it.
    if (family == customChordFamily)
        return custom;
    const auto& families = builtInFamilies ();
    return family >= 1 && family <= 5 ? families[(size_t) family] : families[0];
}

juce::String chordFamilyName (int family)
{
    // The order must match the family numbers of the tables.
    static const char* const names[] = {"Single", "Intervals", "Triads", "7ths", "Extended", "Special", "Custom"};
    return family >= 0 && family < chordFamilyCount ? names[family] : names[0];
}

std::vector<std::int32_t> invertChordIntervals (const std::vector<std::int32_t>& intervals, int count)
{
    auto out = intervals;
    if (out.size () < 2 || count <= 0)
        return out;
    const int k = std::min (count, (int) out.size () - 1);
    for (int i = 0; i < k; ++i)
    {
        // Raising the front note and sorting again puts the next lowest note in front for the
        // following pass. {0, 4, 7} with count 1 becomes {4, 7, 12}, and after the octave down
        // {-8, -5, 0}.
        out.front () += 12;
        std::sort (out.begin (), out.end ());
    }
    for (auto& v : out)
        v -= 12;
    return out;
}

const ChordType& ChordPaletteState::currentChordType (const std::vector<ChordType>& custom) const
{
    const auto& list = chordFamilyTable (chordFamilyIndex, custom);
    if (list.empty ())
        return builtInFamilies ()[0][0];
    if (chordTypeIndex < 0)
        return list.front ();
    return list[(size_t) std::min ((int) chordTypeIndex, (int) list.size () - 1)];
}

std::vector<std::int32_t> ChordPaletteState::currentChordIntervals (const std::vector<ChordType>& custom) const
{
    return currentChordType (custom).intervals;
}

juce::String ChordPaletteState::currentChordName (const std::vector<ChordType>& custom) const
{
    return currentChordType (custom).name;
}

void ChordPaletteState::stepPaletteCrumb (int what, int delta, const std::vector<ChordType>& custom)
{
    if (what == 0)
    {
        // Tries further steps until a family has types. From family 5 with delta 1 and no custom
        // chords, 6 is passed over and 0 is chosen.
        for (int i = 1; i <= chordFamilyCount; ++i)
        {
            const int f = wrap (chordFamilyIndex + delta * i, chordFamilyCount);
            if (! chordFamilyTable (f, custom).empty ())
            {
                chordFamilyIndex = f;
                break;
            }
        }
        const int size = (int) chordFamilyTable (chordFamilyIndex, custom).size ();
        // The type position carries over to the new family where it fits: 9 in Extended becomes 4
        // in Special.
        chordTypeIndex = chordTypeIndex < 0 ? 0 : std::min ((int) chordTypeIndex, std::max (size - 1, 0));
    }
    else if (what == 1)
    {
        const int n = (int) chordFamilyTable (chordFamilyIndex, custom).size ();
        if (n > 0)
            chordTypeIndex = wrap (chordTypeIndex + delta, n);
    }
    else
    {
        // The count includes the uninverted chord, so a triad cycles through 0..2 and chords of
        // four or more notes through 0..3.
        const int c = std::clamp ((int) currentChordType (custom).intervals.size (), 1, 4);
        chordInversion = wrap (chordInversion + delta, c);
    }
    // A family or type step can leave fewer notes; inversion 3 of a seventh chord becomes 2 on a
    // triad.
    chordInversion =
        std::min ((int) chordInversion, std::max ((int) currentChordType (custom).intervals.size () - 1, 0));
    chordPaletteChanged = true;
}

double ChordPaletteState::chordArpStepBeats (int rate) noexcept
{
    static constexpr double steps[] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625};
    return steps[juce::jlimit (0, 6, rate)];
}

} // namespace quirkstave
