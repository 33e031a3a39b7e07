#include "tools/tuning/KeyDegreeTexts.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
TuningPreset named (const char* name)
{
    for (const auto& p : builtInTuningPresets ())
        if (p.name == name)
            return p;
    ADD_FAILURE () << name;
    return {};
}

// A just major scale written as bare cents: the ratios come from the nearest just interval.
TuningPreset unnamedJust ()
{
    return makeCentsPreset (
        "Bare", "Custom",
        {0.0, 111.731, 203.91, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269}, {});
}

TEST (KeyDegreeText, NamesRatiosAndTheirAbsence)
{
    auto countless = unnamedJust ();
    countless.numIntervals = 0; // a table without its count
    auto nineteen = unnamedJust ();
    nineteen.numIntervals = 19; // degrees past the table take the equal step's interval
    const auto scale = makeScalePreset ("Scale", "Custom", {0.0, 386.314, 701.955}, 1200.0, true);
    struct Case
    {
        const char* what;
        TuningPreset tuning;
        int degree;
        const char* text;
    };
    const std::vector<Case> cases{
        {"named degree", named ("5-Limit Major"), 4, "5/4"},
        {"named degree", named ("5-Limit Major"), 10, "16/9"},
        {"bare cents", unnamedJust (), 1, "16/15"},
        {"bare cents", unnamedJust (), 6, "45/32"},
        {"no count", countless, 7, "3/2"},
        {"past the table", nineteen, 14, "5/3"}, // 884.21 cents
        {"past the table", nineteen, 15, ""},    // 947.37: no just interval within 3 cents
        {"no table", scale, 1, ""},
        {"out of range", unnamedJust (), 12, ""},
        {"out of range", unnamedJust (), -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (keyDegreeText (c.tuning, c.degree), c.text) << c.what << " " << c.degree;
    // 12-TET's fifth lies within the table's 3 cents of 3/2, so the keys call it that.
    EXPECT_EQ (keyDegreeText (named ("12-EDO"), 7), "3/2");
}

TEST (KeyDegreeTexts, EveryKeyFromTheRootAndAgainWhenTheTableChanges)
{
    KeyDegreeTexts texts;
    std::array<juce::String, 128> keys;
    auto tuning = named ("5-Limit Major");
    texts.fill (tuning, 2, keys); // D
    EXPECT_EQ (keys[62], "1/1");
    EXPECT_EQ (keys[66], "5/4");
    EXPECT_EQ (keys[61], "15/8");
    EXPECT_EQ (keys[0], "16/9"); // C is degree 10 above D
    texts.fill (tuning, 0, keys);
    EXPECT_EQ (keys[64], "5/4");

    tuning.intervalLabels.set (4, "third");
    texts.fill (tuning, 0, keys);
    EXPECT_EQ (keys[76], "third") << "a renamed degree is read again";
    texts.fill (makeScalePreset ("Scale", "Custom", {0.0, 701.955}, 1200.0, true), 0, keys);
    for (const auto& k : keys)
        EXPECT_TRUE (k.isEmpty ());
}

} // namespace
} // namespace quirkstave
