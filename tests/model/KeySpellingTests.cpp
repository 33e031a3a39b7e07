/*
 * Checks how pitch classes get a letter and an accidental, alone and within a key. A SpellingKey
 * goes into makeKeySpelling, which gives arrays indexed by absolute pitch class (0 is C), with
 * letter -1 where the scale names nothing. Accidentals are counted in semitones, 1 for a sharp and
 * -1 for a flat. The later tests call the helpers for flat preference, degree spelling and masks
 * directly.
 */
#include "model/KeySpelling.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The order matters: these values, C = 0 to B = 6, are compared directly with the integer letters
// the spelling code returns.
enum Letter
{
    C,
    D,
    E,
    F,
    G,
    A,
    B
};

// Takes the mask before the flat preference, the reverse of the field order in SpellingKey, so
// that most cases can leave out the last two arguments.
SpellingKey key (int root, std::uint16_t mask, bool preferFlats = false, bool active = true)
{
    return {root, preferFlats, mask, active};
}
} // namespace

TEST (KeySpelling, SinglePitchClasses)
{
    struct Case
    {
        int pc;
        bool flats;
        int letter, accidental;
    };

    // Pitch classes outside 0 to 11 wrap round: -2 is 10, spelled A sharp, and 13 is 1, spelled D
    // flat when flats are asked for.
    for (const auto c : {Case{-2, false, A, 1}, Case{13, true, D, -1}, Case{-1, true, B, 0}, Case{6, false, F, 1},
                         Case{6, true, G, -1}, Case{4, true, E, 0}})
    {
        // 99 is no real accidental, so a call that left the output unset would show up.
        int accidental = 99;
        EXPECT_EQ (spellPitchClass (c.pc, c.flats, accidental), c.letter) << c.pc;
        EXPECT_EQ (accidental, c.accidental) << c.pc;
    }
}

TEST (KeySpelling, Keys)
{
    struct Named
    {
        int pc, letter, accidental;
    };

    struct Case
    {
        const char* what;
        SpellingKey key;
        std::vector<Named> named;
        bool prefersFlats;
    };

    // A seven-note scale uses each letter once, so C sharp major calls pitch class 5 E sharp and 0
    // B sharp. Masks count from the root: 0x295 has bits 0, 2, 4, 7 and 9, which on root 7 are G,
    // A, B, D and E.
    const Case cases[] = {
        {"F major", key (5, ScaleMasks::major), {{10, B, -1}, {5, F, 0}}, true},
        {"C sharp major", key (1, ScaleMasks::major), {{5, E, 1}, {0, B, 1}, {1, C, 1}}, false},
        {"D flat major", key (1, ScaleMasks::major, true), {{1, D, -1}, {6, G, -1}, {0, C, 0}}, true},
        {"C major", key (0, ScaleMasks::major), {{0, C, 0}, {11, B, 0}}, false},
        {"C minor", key (0, ScaleMasks::naturalMinor), {{3, E, -1}, {8, A, -1}, {10, B, -1}}, true},
        {"E major", key (4, ScaleMasks::major), {{6, F, 1}, {1, C, 1}}, false},
        {"G major pentatonic borrows major names", key (7, 0x295), {{11, B, 0}, {4, E, 0}}, false},
    };

    for (const auto& c : cases)
    {
        const auto spelling = makeKeySpelling (c.key);
        EXPECT_EQ (spelling.prefersFlats, c.prefersFlats) << c.what;

        for (const auto& n : c.named)
        {
            EXPECT_EQ (spelling.letters[(size_t) n.pc], n.letter) << c.what << " pc " << n.pc;
            EXPECT_EQ (spelling.accidentals[(size_t) n.pc], n.accidental) << c.what << " pc " << n.pc;
        }
    }

    const auto pentatonic = makeKeySpelling (key (7, 0x295));
    EXPECT_EQ (pentatonic.letters[0], -1) << "C is not in G major pentatonic";
    EXPECT_EQ (pentatonic.letters[6], -1);

    const auto cMajor = makeKeySpelling (key (0, ScaleMasks::major));
    for (const int a : cMajor.accidentals)
        EXPECT_EQ (a, 0);
}

TEST (KeySpelling, InactiveScaleNamesNothing)
{
    // Root 13 folds to 1 and is still spelled D flat, but the inactive key drops both the mask and
    // the flat preference that were passed in.
    const auto spelling = makeKeySpelling (key (13, ScaleMasks::major, true, false));
    EXPECT_EQ (spelling.root, 1);
    EXPECT_EQ (spelling.rootLetter, D);
    EXPECT_EQ (spelling.rootAccidental, -1);
    EXPECT_EQ (spelling.scaleMask, 0);
    EXPECT_FALSE (spelling.prefersFlats);

    for (const int l : spelling.letters)
        EXPECT_EQ (l, -1);

    const KeySpelling fresh;
    EXPECT_EQ (fresh.letters[5], -1);
    EXPECT_EQ (fresh.root, 0);
}

TEST (KeySpelling, FlatSpellingOfBlackKeyRoots)
{
    struct Case
    {
        int pc;
        std::uint16_t mask;
        bool flats;
    };

    for (const auto c : {Case{10, ScaleMasks::major, true}, Case{6, ScaleMasks::major, false},
                         Case{1, ScaleMasks::naturalMinor, false}, Case{3, 0, true}, Case{2, 0, false},
                         Case{8, ScaleMasks::major, true}})
        EXPECT_EQ (prefersFlatSpelling (c.pc, c.mask), c.flats) << c.pc << " " << c.mask;
}

TEST (KeySpelling, ScaleDegreesAndMasks)
{
    std::array<int, 12> letters;
    std::array<int, 12> accidentals;
    letters.fill (-1);
    accidentals.fill (0);
    EXPECT_EQ (spellScaleDegrees (0, C, 0x0B5, letters, accidentals), -1) << "six notes";
    // The result is the total of accidental signs, a double sharp counting as two. A sharp major
    // has four single and three double sharps, 4 + 6 = 10; D major has F sharp and C sharp, so 2.
    EXPECT_EQ (spellScaleDegrees (10, A, ScaleMasks::major, letters, accidentals), 10);
    EXPECT_EQ (spellScaleDegrees (2, D, ScaleMasks::major, letters, accidentals), 2);

    std::array<bool, 12> toggles{};
    toggles[0] = toggles[4] = toggles[7] = true;
    // Toggles 0, 4 and 7 set bits worth 1 + 16 + 128 = 145, which is 0x91.
    EXPECT_EQ (pitchClassMask (toggles), 0x91);

    bool flats = true;
    std::array<int, 12> none;
    none.fill (-1);
    // With no letter named there is nothing to compare, whatever the calls above left in
    // accidentals.
    EXPECT_FALSE (compareAccidentals (none, accidentals, flats));
}
