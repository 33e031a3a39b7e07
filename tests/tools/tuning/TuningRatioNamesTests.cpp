/*
 * Checks when a pitch is given the name of a just ratio such as 5/4, and when it is left without
 * one. Presets come from the built-in list or are made from cents, scale degrees or equal
 * divisions. Pitches are MIDI note numbers with fractions, so 64.0 is the equal-tempered E and
 * 63.863 the just third over C. The same sounds are then asked for through a twelve-tone root and
 * through the rows of an equal grid, where a root degree takes the place of the root note.
 */
#include "tools/tuning/TuningRatioNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace quirkstave
{
namespace
{
// ADD_FAILURE records the missing name without leaving the function, which must return a value.
// The test then goes on with a default-made preset, so later failures in it may only follow from
// this one.
TuningPreset named (const char* name)
{
    for (const auto& p : builtInTuningPresets ())
        if (p.name == name)
            return p;
    ADD_FAILURE () << name;
    return {};
}

// The preset gets nothing but its cents, so a ratio name has to be worked out from them.
TuningPreset bareCents (std::vector<double> cents)
{
    return makeCentsPreset ("Bare", "Custom", cents, {});
}

// Cents of the just intervals, from python3: 1200 * math.log2 (5 / 4) and so on.
constexpr double third = 386.3137138648348, fifth = 701.9550008653874, tone = 203.91000173077484;
// The cases at A = 432 shift the whole keyboard by this, so their root is 59.68232 rather than 60.
const double flatAt432 = 12.0 * std::log2 (432.0 / 440.0); // -0.31767 semitones

TEST (TuningRatioNames, WhichTuningsCanNameTheirPitches)
{
    // The cents are rounded to three decimals, such as 315.641 for 6/5, and must still be known as
    // ratios.
    std::vector<double> equal,
        just{0.0, 111.731, tone, 315.641, third, 498.045, 590.224, fifth, 813.686, 884.359, 1017.596, 1088.269};
    for (int i = 0; i < 12; ++i)
        equal.push_back (100.0 * i);
    // Its copy of the preset has a pitch for each of the 128 keys. The pitch asked for below is
    // 63.863, which the same preset without the table names 5/4.
    auto keyTable = named ("5-Limit Major");
    keyTable.keyPitches.assign (128, 60.0);
    const std::vector<std::tuple<const char*, TuningPreset, bool>> cases{
        {"named degrees", named ("5-Limit Major"), true},
        {"just cents", bareCents (just), true},
        {"equal cents", bareCents (equal), false},
        {"an equal division", makeEdoPreset (31), false},
        {"an octave scale", makeScalePreset ("S", "Custom", {0.0, third, fifth}, 1200.0, true), true},
        {"a scale of fifths", makeScalePreset ("S", "Custom", {0.0, third}, 2.0 * fifth, true), false},
        {"a scale of one degree", makeScalePreset ("S", "Custom", {0.0}, 1200.0, true), false},
    };
    for (const auto& [what, tuning, expected] : cases)
    {
        // The free function and the member must give the same answer.
        EXPECT_EQ (hasRatioNames (tuning), expected) << what;
        EXPECT_EQ (tuning.hasRatioNames (), expected) << what;
    }
    EXPECT_EQ (tuningRatioName (keyTable, 64.0 + (third - 400.0) / 100.0, 0, 440.0, 0.01), "")
        << "a key table never names a pitch";
}

TEST (TuningRatioNames, TwelveToneNamesFromTheRoot)
{
    const auto major = named ("5-Limit Major");
    const auto scale = makeScalePreset ("S", "Custom", {0.0, third, fifth}, 1200.0, true);
    const std::vector<std::tuple<const char*, TuningPreset, double, int, double, const char*>> cases{
        {"the tuned third over C", major, 64.0 + (third - 400.0) / 100.0, 0, 440.0, "5/4"},
        {"the plain third", major, 64.0, 0, 440.0, ""},
        {"the tuned third over D", major, 66.0 + (third - 400.0) / 100.0, 2, 440.0, "5/4"},
        {"the root at A = 432", major, 60.0 + flatAt432, 0, 432.0, "1/1"},
        {"the fifth at A = 432", major, 67.0 + (fifth - 700.0) / 100.0 + flatAt432, 0, 432.0, "3/2"},
        {"bare cents: the ratio of the degree",
         bareCents (
             {0.0, 111.731, tone, 315.641, third, 498.045, 590.224, fifth, 813.686, 884.359, 1017.596, 1088.269}),
         67.0 + (fifth - 700.0) / 100.0, 0, 440.0, "3/2"},
        {"a scale's degree over D", scale, 62.0 + third / 100.0, 2, 440.0, "5/4"},
        {"a cent beside it", scale, 62.0 + (third + 1.0) / 100.0, 2, 440.0, ""},
    };
    for (const auto& [what, tuning, pitch, root, hz, text] : cases)
        EXPECT_EQ (tuningRatioName (tuning, pitch, root, hz, 0.01), text) << what;
}

TEST (TuningRatioNames, EqualDivisionNamesAndRootDegrees)
{
    const auto major = named ("5-Limit Major");
    // Both grids have row 0 at note 60; their rows are 1 semitone and 12 / 19 = 0.632 semitones
    // apart.
    const EdoGrid twelve{12, 60.0}, nineteen{19, 60.0};
    EXPECT_EQ (edoRatioName (major, twelve, 64.0 + (third - 400.0) / 100.0, 0, 440.0, 0.01), "5/4");
    // Root degree 2 on this grid is note 62, and 65.863 lies 386.3 cents above it.
    EXPECT_EQ (edoRatioName (major, twelve, 66.0 + (third - 400.0) / 100.0, 2, 440.0, 0.01), "5/4");
    EXPECT_EQ (edoRatioName (major, twelve, 64.0, 0, 440.0, 0.01), "");
    EXPECT_EQ (edoRatioName (major, nineteen, 64.0, 0, 440.0, 0.01), "") << "twelve degrees do not fit 19 rows";
    EXPECT_EQ (edoRatioName (makeEdoPreset (19), nineteen, 60.0 + 12.0 / 19.0, 0, 440.0, 0.01), "")
        << "an equal division has no ratio names";

    // A copy, since the preset without a mapped note is needed again below.
    auto mapped = major;
    mapped.kbmMiddleNote = 67;
    EXPECT_EQ (edoRootDegree (mapped, nineteen, 3), 11) << "(67 - 60) / (12 / 19) = 11.08";
    // An equal division keeps degree 0 though 3 is asked for.
    EXPECT_EQ (edoRootDegree (makeEdoPreset (19), nineteen, 3), 0);
    // Without a mapped note the root asked for counts, wrapped into the grid: -3 + 19 = 16.
    EXPECT_EQ (edoRootDegree (major, nineteen, -3), 16);
    // Note 62 is two rows above 60, so the third over D is found though the root passed is 0.
    mapped.kbmMiddleNote = 62;
    EXPECT_EQ (edoRatioName (mapped, twelve, 66.0 + (third - 400.0) / 100.0, 0, 440.0, 0.01), "5/4")
        << "the map's note is degree 0 whatever root is asked for";
}

// Whether the tuning answers the question itself.
template <typename T, typename = void>
struct AnswersRatioNames : std::false_type
{
};
// Chosen only if hasRatioNames () can be called on a const T; otherwise the substitution fails
// quietly and the false case above stands.
template <typename T>
struct AnswersRatioNames<T, std::void_t<decltype (std::declval<const T&> ().hasRatioNames ())>> : std::true_type
{
};

TEST (TuningRatioNames, TheTuningItselfSaysWhetherItNamesRatios)
{
    EXPECT_TRUE (AnswersRatioNames<TuningPreset>::value);
}

} // namespace
} // namespace quirkstave
