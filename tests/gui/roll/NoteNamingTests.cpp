/*
 * Checks the text RollNaming gives for rows, notes and pitches, and the step names edoStepName
 * builds. A RollNaming is set up through its public fields, and its labels follow those fields as
 * they stand at the call. Notes count 12 to the octave with 60 as C5, so the octave is the number
 * divided by 12.
 */
#include "gui/paint/NoteNaming.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The plain const char* constructor of juce::String is meant for ASCII; bytes above 127 need
// CharPointer_UTF8 to be read as characters.
juce::String utf8 (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}
const char* const flatSign = "\xe2\x99\xad";
const char* const dot = "\xc2\xb7";
} // namespace

TEST (NoteNaming, RowLabelsByDegreeAndCustomNames)
{
    RollNaming naming;
    naming.grid.scaleHighlight = true;
    naming.grid.scaleRoot = 2; // D major
    naming.nameRowsByDegree = true;

    // The degree comes from the semitones above the root: (63 - 2) % 12 is 1, the lowered second,
    // and (61 - 2) % 12 is 11, the seventh.
    EXPECT_EQ (naming.rowLabel (63), utf8 (flatSign) + "2" + utf8 (dot) + naming.noteName (63));
    EXPECT_EQ (naming.rowLabel (61), "7" + utf8 (dot) + "C#5");
    EXPECT_EQ (naming.scaleDegreeLabel (62), "1");

    naming.grid.scaleRoot = 0;
    EXPECT_EQ (naming.rowLabel (64), "3" + utf8 (dot) + "E5");

    naming.rowInfo[64] = {"Snare", false, 0xff000000};
    naming.rowInfo[65] = {"", true, 0xff000000};
    EXPECT_EQ (naming.rowLabel (64), "Snare");
    EXPECT_EQ (naming.rowLabel (65), "4" + utf8 (dot) + "F5");

    naming.nameRowsByDegree = false;
    EXPECT_EQ (naming.rowLabel (65), "F5");
}

TEST (NoteNaming, SpellingIsRebuiltOnlyWhenTheKeyChanges)
{
    RollNaming naming;
    EXPECT_EQ (naming.spellingKey (), -1);
    naming.grid.scaleHighlight = true;
    naming.grid.scaleRoot = 5; // F major reads Bb
    EXPECT_EQ (naming.noteName (70), "Bb5");
    // Read after noteName, when the F major spelling is in place; another name in the same scale
    // must leave it alone.
    const int key = naming.spellingKey ();
    naming.noteName (71);
    EXPECT_EQ (naming.spellingKey (), key);
    naming.grid.scaleRoot = 7; // G major reads F#
    EXPECT_EQ (naming.noteName (66), "F#5");
    EXPECT_NE (naming.spellingKey (), key);
}

TEST (NoteNaming, EdoNames)
{
    struct Case
    {
        int division;
        double pitch;
        const char* expected;
    };
    // One step is 12 / division semitones, and the octave goes with the letter written: in 19
    // divisions B and C are two steps apart, so one step below C5 is B#4. Pitches between steps
    // take the nearest: 67.0 in 31 is 18.08 steps above C5 and reads as step 18, G5.
    const Case cases[] = {
        {12, 61.0, "C#5"},
        {12, 60.0, "C5"},
        {12, 70.0, "A#5"},
        {12, 59.0, "B4"},
        {24, 60.5, "^C5"},
        {24, 61.0, "C#5"},
        {24, 71.5, "vC6"},
        {19, 60.0, "C5"},
        {19, 60.0 + 12.0 / 19.0, "C#5"},
        {19, 60.0 + 24.0 / 19.0, "Db5"},
        {19, 60.0 - 12.0 / 19.0, "B#4"},
        {19, 60.0 - 24.0 / 19.0, "B4"},
        {31, 60.0 + 12.0 / 31.0, "^C5"},
        {31, 60.0 + 24.0 / 31.0, "C#5"},
        {31, 67.0, "G5"},
        {53, 60.0 + 12.0 / 53.0 * 31.0, "G5"},
        {53, 60.0 + 12.0 / 53.0, "^C5"},
        {0, 60.0, ""},
        {-5, 60.0, ""},
    };

    for (const auto& c : cases)
    {
        RollNaming naming;
        naming.grid.pitchDivision = c.division;
        EXPECT_EQ (naming.edoNoteName (c.pitch), c.expected) << c.division << " " << c.pitch;
    }
}

TEST (NoteNaming, PitchLabelsInCentsAndHertz)
{
    RollNaming naming;
    struct Case
    {
        double pitch;
        const char* expected;
    };
    // 60.004 is 0.4 cents off and rounds to no suffix, 61.5 goes up to D5, and 200.0 is held at
    // note 127, G10.
    for (const auto& c :
         {Case{60.25, "C5 +25c"}, Case{59.9, "C5 -10c"}, Case{60.004, "C5"}, Case{200.0, "G10"}, Case{61.5, "D5 -50c"}})
        EXPECT_EQ (naming.pitchLabel (c.pitch), c.expected) << c.pitch;

    naming.pitchInHz = true;
    EXPECT_EQ (naming.pitchLabel (69.0), "440 Hz");
    EXPECT_EQ (naming.pitchLabel (33.0), "55.0 Hz");
}

TEST (NoteNaming, BlackKeys)
{
    // The first pair fixes the list's element type, which the braced entries after it need.
    for (auto [n, black] : {std::pair{61, true}, {60, false}, {70, true}, {71, false}, {-1, false}, {66, true}})
        EXPECT_EQ (RollNaming::isBlackKey (n), black) << n;
}

TEST (EdoStepName, WritesUpsLetterAndAccidental)
{
    struct Case
    {
        int letter, accidental, ups;
        const char* name;
    };
    // Letters run from 0 for C to 6 for B, and negative ups are written as v.
    const Case cases[] = {{3, -2, -1, "vFbb"}, {0, 0, 0, "C"}, {3, 1, 1, "^F#"}, {2, -1, -2, "vvEb"}, {6, 2, 0, "Bx"}};
    for (const auto& c : cases)
        EXPECT_EQ (edoStepName (c.letter, c.accidental, c.ups), c.name);
}

// From 100 Hz up a frequency label is a whole number of hertz, rounded; below it has one decimal.
TEST (NoteNaming, FrequencyLabelsFromAHundredHertzUpAreWholeNumbers)
{
    RollNaming naming;
    naming.pitchInHz = true;
    EXPECT_EQ (naming.pitchLabel (60.0), "262 Hz");  // 261.63
    EXPECT_EQ (naming.pitchLabel (72.0), "523 Hz");  // 523.25
    EXPECT_EQ (naming.pitchLabel (84.0), "1047 Hz"); // 1046.50
    EXPECT_EQ (naming.pitchLabel (45.0), "110 Hz");
    EXPECT_EQ (naming.pitchLabel (40.0), "82.4 Hz"); // 82.41
}
