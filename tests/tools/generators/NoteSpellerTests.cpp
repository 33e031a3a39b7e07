#include "tools/generators/speller/NoteSpeller.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quirkstave;

TEST (NoteSpeller, SpellsNotesWithTheWrittenLettersOctave)
{
    KeySpelling none;
    struct Case
    {
        int note, offset;
        bool flats;
        const char* expected;
    };
    const Case plain[] = {
        {60, -1, false, "C4"},   {63, -1, false, "D#4"}, {69, -1, false, "A4"}, {0, -1, false, "C-1"},
        {127, -1, false, "G9"},  {61, -1, true, "Db4"},  {70, -1, true, "Bb4"}, {-1, -1, false, "B-2"},
        {-12, -1, false, "C-2"}, {60, 0, false, "C5"},
    };

    for (const auto& c : plain)
    {
        none.prefersFlats = c.flats;
        EXPECT_EQ (spellNoteName (none, c.note, c.offset), c.expected) << c.note;
    }

    KeySpelling odd;
    odd.letters[0] = 6, odd.accidentals[0] = 1;    // B#
    odd.letters[11] = 0, odd.accidentals[11] = -1; // Cb
    odd.letters[7] = 3, odd.accidentals[7] = 2;    // Fx
    odd.letters[2] = 2, odd.accidentals[2] = -2;   // Ebb
    EXPECT_EQ (spellNoteName (odd, 60, -1), "B#3");
    EXPECT_EQ (spellNoteName (odd, 59, -1), "Cb4");
    EXPECT_EQ (spellNoteName (odd, 67, -1), "Fx4");
    EXPECT_EQ (spellNoteName (odd, 62, -1), "Ebb4");
}

TEST (NoteSpeller, NotesAtTheEndsOfIntStillGetAnOctave)
{
    KeySpelling spelling;
    // Spellings whose accidentals push the written pitch past the ends of int.
    spelling.letters[4] = 1, spelling.accidentals[4] = 2;  // E as Dx
    spelling.letters[7] = 5, spelling.accidentals[7] = -2; // G as Abb
    constexpr int low = std::numeric_limits<int>::min (), high = std::numeric_limits<int>::max ();
    EXPECT_EQ (spellNoteName (spelling, low, 0), "Dx-178956971");  // -2^31 is an E
    EXPECT_EQ (spellNoteName (spelling, high, 0), "Abb178956970"); // 2^31 - 1 is a G
    // A garbage accidental that a stored key might carry adds no text but still moves the octave.
    spelling.letters[0] = 6, spelling.accidentals[0] = 7;
    EXPECT_EQ (spellNoteName (spelling, 60, 0), "B4");
}
