/*
 * Checks how chords are looked up, inverted, spelled and stored. The palette tests set the family
 * and type indices directly and read names and intervals back. Each such call is handed the list
 * of custom chords, so the same indices can resolve differently once that list changes. The custom
 * chord tests send chords through a JSON file and back, or feed parsed JSON straight to the
 * reader.
 */
#include "tools/harmony/ChordTypes.h"
#include "tools/harmony/CustomChords.h"
#include "tools/harmony/PitchNames.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using Intervals = std::vector<std::int32_t>;
const std::vector<ChordType> noCustom;
} // namespace

TEST (ChordTypes, FamiliesAndReading)
{
    EXPECT_EQ (chordFamilyTable (2, noCustom).size (), 6u);
    EXPECT_EQ (chordFamilyTable (4, noCustom)[8].intervals, (Intervals{0, 4, 7, 10, 14, 21}));
    // Family 9 is past the last one and falls back to the "Single" table, as -1 does for the name
    // below.
    EXPECT_EQ (chordFamilyTable (9, noCustom)[0].name, "Single");
    EXPECT_EQ (chordFamilyName (-1), "Single");
    EXPECT_EQ (chordFamilyName (6), "Custom");

    ChordPaletteState choice;
    EXPECT_EQ (choice.currentChordName (noCustom), "Major");
    choice.chordTypeIndex = 7;
    EXPECT_EQ (choice.currentChordName (noCustom), "Sus4");
    // A negative type reads as the first entry of the family. The index stays at -3 for the rest
    // of the test, so the custom lookups below rely on the same rule: with no custom chords they
    // fall back to "Single" and {0}, and with one they find "Mine".
    choice.chordTypeIndex = -3;
    EXPECT_EQ (choice.currentChordName (noCustom), "Major");
    choice.chordFamilyIndex = customChordFamily;
    EXPECT_EQ (choice.currentChordName (noCustom), "Single");
    EXPECT_EQ (choice.currentChordIntervals (noCustom), Intervals{0});
    const std::vector<ChordType> custom{{"Mine", {0, 5, 9}}};
    EXPECT_EQ (choice.currentChordName (custom), "Mine");
}

TEST (ChordTypes, Inversions)
{
    struct Case
    {
        Intervals in;
        int count;
        Intervals out;
    };
    // The expected values follow from raising the lowest note by 12 once per inversion, sorting,
    // then moving everything down by 12. So {0, 4, 7} once gives {4, 7, 12} and then {-8, -5, 0}.
    // Counts stop at one less than the number of notes, which is why 5 acts like 2 here. Zero and
    // negative counts change nothing, and {0, 12} keeps its doubled note as {0, 0}.
    const Case cases[] = {
        {{0, 4, 7}, 1, {-8, -5, 0}},       {{0, 4, 7}, 2, {-5, 0, 4}},         {{0, 4, 7}, 5, {-5, 0, 4}},
        {{0, 4, 7, 10}, 3, {-2, 0, 4, 7}}, {{0, 4, 7, 14}, 1, {-8, -5, 0, 2}}, {{0, 12}, 1, {0, 0}},
        {{0, 4, 7}, 0, {0, 4, 7}},         {{0, 4, 7}, -2, {0, 4, 7}},         {{0}, 3, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (invertChordIntervals (c.in, c.count), c.out) << c.count;
}

TEST (ChordTypes, SteppingTheCrumbs)
{
    ChordPaletteState choice;
    choice.chordFamilyIndex = 5;
    // The first argument picks what is stepped: 0 the family, 1 the type, 2 the inversion.
    choice.stepPaletteCrumb (0, 1, noCustom);
    EXPECT_EQ (choice.chordFamilyIndex, 0) << "the empty custom family is skipped";
    EXPECT_TRUE (choice.chordPaletteChanged);
    choice.stepPaletteCrumb (0, -1, noCustom);
    EXPECT_EQ (choice.chordFamilyIndex, 5);
    const std::vector<ChordType> custom{{"Mine", {0, 5}}};
    choice.stepPaletteCrumb (0, 1, custom);
    EXPECT_EQ (choice.chordFamilyIndex, 6);

    choice = {};
    choice.chordFamilyIndex = 3;
    // Stepping back from type 0 wraps to the last type of the family.
    choice.stepPaletteCrumb (1, -1, noCustom);
    EXPECT_EQ (choice.chordTypeIndex, 8);
    EXPECT_EQ (choice.currentChordName (noCustom), "Min6");
    choice.chordTypeIndex = 8;
    choice.stepPaletteCrumb (0, 1, noCustom);
    EXPECT_EQ (choice.chordFamilyIndex, 4);
    EXPECT_EQ (choice.chordTypeIndex, 8) << "limited to the new family's size";

    // The inversion is recorded after each step, so the first value is already one step on from 0
    // and a later 0 marks the wrap.
    auto cycle = [] (int family, int type, int steps)
    {
        ChordPaletteState c;
        c.chordFamilyIndex = family;
        c.chordTypeIndex = type;
        std::vector<int> seen;
        for (int i = 0; i < steps; ++i)
        {
            c.stepPaletteCrumb (2, 1, noCustom);
            seen.push_back (c.chordInversion);
        }
        return seen;
    };
    EXPECT_EQ (cycle (4, 1, 4), (std::vector<int>{1, 2, 3, 0})) << "Maj9";
    EXPECT_EQ (cycle (1, 0, 2), (std::vector<int>{1, 0})) << "Power";
    EXPECT_EQ (cycle (0, 0, 2), (std::vector<int>{0, 0})) << "Single";
}

TEST (PitchNames, BlackKeysFollowTheKeysAccidental)
{
    const char* sharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const char* flats[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    for (int pc = 0; pc < 12; ++pc)
    {
        EXPECT_EQ (spellPitchClassInKey (pc, false), sharps[pc]);
        EXPECT_EQ (spellPitchClassInKey (pc, true), flats[pc]);
    }
    // 18 wraps to pitch class 6.
    EXPECT_EQ (spellPitchClassInKey (18, true), "Gb") << "any integer";
}

TEST (CustomChords, FileRoundTripLimitsAndFailures)
{
    const auto folder = juce::File::createTempFile ("chords");
    ASSERT_TRUE (folder.createDirectory ());
    const auto file = folder.getChildFile ("custom_chords.json");
    // The second chord is left at its defaults, so the text below also pins down what a default
    // chord looks like on disk.
    std::vector<CustomChord> chords{{"Mine", {0, 5, 9}, "Custom", false}, {}};
    ASSERT_TRUE (saveCustomChordsFile (file, chords).wasOk ());
    // The text is compared exactly, so key order and spacing are part of the format; only
    // whitespace around the whole is ignored.
    EXPECT_EQ (file.loadFileAsString ().trim (),
               R"([{"name": "Mine", "family": "Custom", "allowInversions": false, "intervals": [0, 5, 9]}, )"
               R"({"name": "Custom", "family": "Custom", "allowInversions": true, "intervals": [0]}])");
    std::vector<CustomChord> back;
    ASSERT_TRUE (loadCustomChordsFile (file, back));
    ASSERT_EQ (back.size (), 2u);
    EXPECT_EQ (back[0].intervals, (std::vector<int>{0, 5, 9}));
    EXPECT_FALSE (back[0].allowInversions);
    EXPECT_EQ (customChordTypes (back)[0].name, "Mine");

    // Ten intervals more than the limit. Taking i % 12 keeps each value inside one octave, so the
    // length alone is out of bounds.
    juce::String runaway = "[{\"intervals\":[";
    for (int i = 0; i < maxCustomChordIntervals + 10; ++i)
        runaway << (i ? "," : "") << i % 12;
    runaway << "]}]";
    file.replaceWithText (runaway);
    ASSERT_TRUE (loadCustomChordsFile (file, back));
    EXPECT_EQ ((int) back[0].intervals.size (), maxCustomChordIntervals) << "only a runaway list is cut short";

    // A folder already sitting at the target path makes the write fail without depending on file
    // permissions.
    const auto blocked = folder.getChildFile ("is-a-folder");
    ASSERT_TRUE (blocked.createDirectory ());
    EXPECT_TRUE (saveCustomChordsFile (blocked, chords).failed ()) << "a failed write is reported";
    folder.deleteRecursively ();
}

TEST (CustomChords, AFileChordKeepsEveryIntervalItLists)
{
    juce::String many = "[{\"intervals\":[";
    for (int i = 0; i < 40; ++i)
        many << (i ? "," : "") << i;
    many << "]}]";
    std::vector<CustomChord> back;
    ASSERT_TRUE (readCustomChords (juce::JSON::parse (many), back));
    ASSERT_EQ (back.size (), 1u);
    EXPECT_EQ ((int) back[0].intervals.size (), 40) << "read as listed: not sorted, de-duplicated or limited";
}
