/*
 * These tests feed the player consecutive blocks of beats and compare the MIDI it writes, with
 * sample positions, on channel 14. The player remembers its sounding voices and where the last
 * block ended, so a block that doesn't follow on is treated as a jump. Notes already under way are
 * then chased, and their lateness is reported per key.
 */
#include "engine/Channel14Player.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quirkstave;

using namespace enginetest;

namespace
{
class Channel14 : public ::testing::Test
{
protected:
    Channel14Player player;
    std::vector<NoteData> notes;
    Channel14Player::StartOffsets offsets{};
    juce::MidiBuffer out;

    // With the defaults a block is one beat in 100 samples, so beat 0.25 falls on sample 25. The
    // offsets are reset to -1 first, which marks keys that did not start in this block.
    std::vector<std::string> play (double start, double length = 1.0, int samples = 100, bool playing = true)
    {
        out.clear ();
        offsets.fill (-1.0);
        player.process (playing, start, length, samples, notes, out, offsets);
        return events (out);
    }
};
} // namespace

TEST_F (Channel14, ShortNoteStartsAndEndsInsideOneBlock)
{
    notes = {note (1, 60, 0.25, 0.5, 90)};
    // The low nibble d is channel 14, counted from 0. The note ends at 0.25 + 0.5 = 0.75, hence
    // sample 75.
    EXPECT_EQ (play (0.0), (std::vector<std::string>{ev (25, {0x9d, 60, 90}), ev (75, {0x8d, 60, 0})}));
    EXPECT_EQ (offsets[60], 0.0);
    EXPECT_FALSE (player.anyActive ());
}

TEST_F (Channel14, SecondNoteOnAKeyEndsTheFirstAtItsStart)
{
    // The first note ends at 0.1 + 0.4 = 0.5, just where the second starts. The note-off has to
    // come first, or it would cut the new note.
    notes = {note (1, 60, 0.1, 0.4), note (2, 60, 0.5, 0.2)};
    EXPECT_EQ (play (0.0), (std::vector<std::string>{ev (10, {0x9d, 60, 100}), ev (50, {0x8d, 60, 0}),
                                                     ev (50, {0x9d, 60, 100}), ev (70, {0x8d, 60, 0})}));
}

TEST_F (Channel14, StartingInsideALongNoteChasesItWithItsLateness)
{
    notes = {note (1, 64, 1.0, 4.0)};
    // The note began at 1.0, so it is 1.5 beats late at 2.5. The next block follows on and must
    // not chase it again; the end at 5.0 is sample 50 of the last block.
    EXPECT_EQ (play (2.5), (std::vector<std::string>{ev (0, {0x9d, 64, 100})}));
    EXPECT_DOUBLE_EQ (offsets[64], 1.5);
    EXPECT_TRUE (play (3.5).empty ());
    EXPECT_EQ (play (4.5), (std::vector<std::string>{ev (50, {0x8d, 64, 0})}));
}

TEST_F (Channel14, SeventeenthNoteAndEmptyNotesAreNotPlayed)
{
    // All 17 notes overlap, which exceeds the 16 voices.
    for (int i = 0; i < 17; ++i)
        notes.push_back (note (i + 1, 40 + i, 0.1, 4.0));

    notes.push_back (note (99, 90, 0.2, 0.0));
    play (0.0);
    EXPECT_EQ (eventsOfKind (out, 0x90).size (), 16u);
}

TEST_F (Channel14, KeysOutsideTheTableAreNeverTouched)
{
    // Valid keys run from 0 to 127, and the key is the index into the offsets. The last note ends
    // at 1.1, which is sample 60 of a block from 0.5.
    notes = {note (1, -3, 0.1, 1.0), note (2, 128, 0.1, 1.0), note (3, 500, 0.0, 4.0), note (4, 61, 0.1, 1.0)};
    play (0.5); // a chase start, so the long bad note is a candidate too
    EXPECT_EQ (events (out), (std::vector<std::string>{ev (0, {0x9d, 61, 100}), ev (60, {0x8d, 61, 0})}));
    EXPECT_DOUBLE_EQ (offsets[61], 0.4);
}

TEST_F (Channel14, StoppingAndJumpingEndWhatSounds)
{
    notes = {note (1, 60, 0.0, 8.0)};
    play (0.0);
    EXPECT_EQ (play (1.0, 1.0, 100, false), (std::vector<std::string>{ev (0, {0x8d, 60, 0})}));
    play (0.0);
    // A jump: the voice ends at 0 and the note is chased again.
    EXPECT_EQ (play (5.0), (std::vector<std::string>{ev (0, {0x8d, 60, 0}), ev (0, {0x9d, 60, 100})}));
    EXPECT_DOUBLE_EQ (offsets[60], 5.0);
}

TEST_F (Channel14, NotesWithoutAFiniteEndNeverStartAndAVoiceLosingItsEndStops)
{
    const double infinite = std::numeric_limits<double>::infinity ();
    notes = {note (1, 60, 0.1, infinite), note (2, 61, 0.1, std::numeric_limits<double>::quiet_NaN ()),
             note (3, 62, -infinite, 1.0), note (4, 63, 0.0, 8.0)};
    EXPECT_EQ (play (0.0), (std::vector<std::string>{ev (0, {0x9d, 63, 100})}));

    // The length changes while the note sounds. Without a finite end no note-off could ever be
    // scheduled, so the voice ends at the start of the next block and is not chased again.
    notes[3].len = infinite;
    EXPECT_EQ (play (1.0), (std::vector<std::string>{ev (0, {0x8d, 63, 0})}));
    EXPECT_FALSE (player.anyActive ());
}
