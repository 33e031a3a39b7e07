#include "tests/support/NoteBuilder.h"
#include "tools/ChordNaming.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
std::uint16_t mask (std::initializer_list<int> classes)
{
    std::uint16_t m = 0;
    for (int c : classes)
        m |= (std::uint16_t) (1u << c);
    return m;
}

juce::String plainName (int p)
{
    return pitchClassName (p) + juce::String (p / 12);
}

struct NoSpelling : ::testing::Test
{
    void SetUp () override { setNamingKeySpelling (nullptr); }
    void TearDown () override { setNamingKeySpelling (nullptr); }
};
} // namespace

using ChordNaming = NoSpelling;

TEST_F (ChordNaming, PitchClassNamesWithAndWithoutASpelling)
{
    EXPECT_EQ (pitchClassName (-1), "B");
    EXPECT_EQ (pitchClassName (13), "C#");

    KeySpelling flats;
    flats.prefersFlats = true;
    flats.letters[3] = 2, flats.accidentals[3] = -1; // Eb
    flats.letters[0] = 6, flats.accidentals[0] = 1;  // B#
    flats.letters[7] = 3, flats.accidentals[7] = 2;  // Fx
    setNamingKeySpelling (&flats);
    EXPECT_EQ (pitchClassName (10), "Bb"); // no letter given: the flat the spelling prefers
    EXPECT_EQ (pitchClassName (3), "Eb");
    EXPECT_EQ (pitchClassName (12), "B#");
    EXPECT_EQ (pitchClassName (7), "Fx");
    EXPECT_EQ (pitchClassName (4), "E");
    EXPECT_EQ (spellPitchClassWithSpelling (KeySpelling{}, 6), "F#");
}

TEST_F (ChordNaming, ChordNamesAndRoots)
{
    struct Case
    {
        std::initializer_list<int> classes;
        const char* name;
        int root;
    };
    const Case cases[] = {
        {{0, 4, 7}, "Cmaj", 0},
        {{0, 4, 7, 10}, "C7", 0},
        {{9, 0, 4, 7}, "Amin7", 9},
        {{0, 7}, "C5", 0},
        {{0, 2, 7}, "Csus2", 0},
        {{0, 4, 8}, "Caug", 0},
        {{0, 4}, "C E", -1},
        {{}, "", -1},
        {{5}, "F", -1},
        {{0, 4, 7, 11, 2}, "Cmaj9", 0},
        {{2, 5, 9}, "Dmin", 2},
        {{11, 2, 5, 8}, "Ddim7", 2},
    };
    for (const auto& c : cases)
    {
        int root = 99;
        EXPECT_EQ (chordName (mask (c.classes), &root), c.name);
        EXPECT_EQ (root, c.root) << c.name;
    }
}

TEST_F (ChordNaming, KeysOfCountedPitchClasses)
{
    EXPECT_TRUE (keyOf ({}, 3).empty ());

    std::array<int, 12> ceg{};
    ceg[0] = ceg[4] = ceg[7] = 1;
    const auto keys = keyOf (ceg, 24);
    ASSERT_EQ (keys.size (), 24u);
    // Six keys hold all three: those on a sounding root first, majors before minors in each group.
    const juce::StringArray counted{"C maj", "G maj", "E min"}, others{"F maj", "A min", "D min"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE ((i < 3 ? counted : others).contains (keys[(size_t) i].name)) << i << " " << keys[(size_t) i].name;
        EXPECT_FLOAT_EQ (keys[(size_t) i].score, 100.0f);
    }
    EXPECT_EQ (keys[2].name, "E min");
    EXPECT_EQ (keys[3].name, "F maj");
    EXPECT_LT (keys[6].score, 100.0f);
    EXPECT_EQ (keyOf (ceg, 1).size (), 1u);
}

TEST_F (ChordNaming, NotesReadout)
{
    EXPECT_EQ (chordReadoutText ({}, plainName), "");
    EXPECT_EQ (chordReadoutText ({52, 55, 60}, plainName), "Chord: Cmaj/E  |  Notes: E4 G4 C5");
    EXPECT_EQ (chordReadoutText ({60}, plainName), "Note: C5");
    EXPECT_EQ (chordReadoutText ({60, 72}, plainName), "Notes: C5 C6");
    EXPECT_EQ (chordReadoutText ({60, 64}, plainName), "Notes: C5 E5");
    // Two classes a fifth apart are a power chord on C, with no slash bass for two classes.
    EXPECT_EQ (chordReadoutText ({55, 60}, plainName), "Chord: C5  |  Notes: G4 C5");
}

TEST_F (ChordNaming, KeyReadoutAtTheBeat)
{
    std::vector<NoteData> notes;
    const int scale[] = {60, 62, 64, 65, 67, 69, 71};
    for (int i = 0; i < 7; ++i)
        notes.push_back (noteOf (scale[i], (double) i * 0.25, 0.25));
    for (int p : {48, 52, 55})
        notes.push_back (noteOf (p, 4.0, 2.0));

    // C, E and G count twice: G major (all but F) beats E minor on the mode.
    const auto text = keyReadoutText (notes, 5.0);
    EXPECT_EQ (text, "Chord: Cmaj  |  Key: C maj 100%  A min 100%  G maj 90%");

    // A ghost neither sounds nor counts.
    notes.push_back (noteOf (61, 4.0, 2.0).with ([] (NoteData& n) { n.ghosted = true; }));
    EXPECT_EQ (keyReadoutText (notes, 5.0), text);

    EXPECT_EQ (keyReadoutText ({}, 1.0), "");
    // A bent note sounds where its curve is, and counts its points once reached.
    const NoteData bent = noteOf (60, 0.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 2.0}});
    EXPECT_EQ (keyReadoutText ({bent}, 3.0), "Chord: D  |  Key: C maj 100%  C min 100%  D min 100%");
}
