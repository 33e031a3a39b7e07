/*
 * Feeds notes with impossible times, keys, velocities and curves to three players and checks that
 * what comes out is still sound MIDI. The harness plays a quarter beat of 128 samples at a time,
 * inspects each event and keeps a tally of notes switched on and off. A test fails on a malformed
 * event, on a note left sounding after it should have ended, or on a voice the player still holds.
 * Every test runs once for each player.
 */
#include "engine/Channel14Player.h"
#include "engine/MidiEngine.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

using namespace quirkstave;

using namespace enginetest;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN ();
constexpr double inf = std::numeric_limits<double>::infinity ();

enum class Player
{
    mpe,
    monoBend,
    channel14
};

const char* nameOf (Player p)
{
    return p == Player::mpe ? "MPE" : (p == Player::monoBend ? "MonoBend" : "channel 14");
}

/** Broken notes of every kind the model could hand over, among a few sound ones. */
std::vector<NoteData> hostileSketch ()
{
    std::vector<NoteData> notes{note (1, 60, 0.3, 1.0), note (2, 64, 1.1, 2.0)};

    const auto add = [&notes] (NoteData n) { notes.push_back (std::move (n)); };
    add (note (10, 61, notANumber, 1.0));
    add (note (11, 62, 0.4, notANumber));
    add (note (12, 63, inf, 1.0));
    add (note (13, 65, -inf, 1.0));
    add (note (14, 66, 0.5, inf));
    add (note (15, 67, 0.5, -inf));
    // These three keys lie outside 0 to 127, while all the others are from 60 to 70. That gap is
    // what lets check () recognise a masked key.
    add (note (16, 128, 0.6, 1.0));
    add (note (17, -5, 0.6, 1.0));
    add (note (18, 300, 0.0, 8.0)); // under every chase

    auto curves = note (19, 68, 0.7, 2.0, 1000);
    // Finite but far beyond what MIDI can carry, so converting the value without limiting it first
    // would go wrong. The curves below add ends that are not numbers.
    curves.PP = pitchLine (1e300, -1e300);
    curves.PressP = line (1e300, -1e300);
    curves.SlideP = line (-1e300, notANumber);
    curves.PanP = line (notANumber, 1e300);
    curves.prEd = curves.slEd = curves.paEd = true;
    curves.relVel = -40;
    add (curves);

    auto offset = note (20, 69, 0.8, 2.0, -7);
    offset.mp = notANumber;
    add (offset);

    auto farOffset = note (21, 70, 0.9, 2.0);
    // Still finite, as a double reaches about 1.8e308, but multiplying it by 2 already gives
    // infinity. A check of the input alone would let it pass.
    farOffset.mp = 1e308;
    farOffset.cutEndBeat = notANumber;
    add (farOffset);
    return notes;
}

/** Drives one player block by block and keeps everything it sends. */
struct Harness
{
    Player player;
    MidiEngine engine;
    Channel14Player channel14;
    Channel14Player::StartOffsets offsets{};
    juce::MidiBuffer out;
    std::vector<std::string> problems;
    std::map<int, int> sounding; // channel * 128 + key -> note-ons minus note-offs
    int noteOns = 0;

    explicit Harness (Player p) : player (p)
    {
        engine.prepare (48000.0, 512);
        // Channel14Player has no part in this; for that player the engine is prepared but never
        // rendered.
        engine.setOutputMode (p == Player::monoBend ? 1 : 0);
        out.ensureSize (65536);
    }

    void play (const std::vector<NoteData>& notes, double start, bool playing = true)
    {
        // Emptied for every block, so each event is checked and counted just once.
        out.clear ();

        if (player == Player::channel14)
            channel14.process (playing, start, 0.25, 128, notes, out, offsets);
        else
            engine.renderBlock (out, notes, start, start + 0.25, 128, playing);

        for (const auto e : out)
            check (e.data, e.numBytes, e.samplePosition);
    }

    void check (const uint8_t* data, int size, int sample)
    {
        const auto what = describe (sample, data, size);

        // Only channel messages of two or three bytes are accepted, so system messages (0xf0 and
        // up) count as malformed. The last valid sample is 127, as a block has 128.
        if (size < 2 || size > 3 || (data[0] & 0x80) == 0 || data[0] >= 0xf0 || sample < 0 || sample > 127)
            problems.push_back ("malformed " + what);

        for (int i = 1; i < size; ++i)
            if (data[i] > 127)
                problems.push_back ("data byte out of range " + what);

        // One number for each channel and key: 0x91 with key 60 gives 1 * 128 + 60 = 188.
        const int kind = data[0] & 0xf0, slot = (data[0] & 0x0f) * 128 + (data[1] & 0x7f);

        if (kind == 0x90 && data[2] > 0)
        {
            ++sounding[slot];
            ++noteOns;

            // 128, -5 and 300 would come out masked as 0, 123 and 44.
            if (data[1] < 60 || data[1] > 70)
                problems.push_back ("a key outside 0..127 played " + what);
        }
        else if (kind == 0x80 || kind == 0x90)
            sounding[slot] = std::max (0, sounding[slot] - 1);
    }

    bool anyVoice () const
    {
        // Asks the player itself, whereas soundingCount () goes by the events sent. Checking both
        // catches a voice dropped without a note-off as well as one kept after it.
        return player == Player::channel14 ? channel14.anyActive () : engine.getActiveVoiceCount () > 0;
    }

    int soundingCount () const
    {
        int n = 0;

        for (const auto& [slot, count] : sounding)
            n += count;

        return n;
    }
};

class HostileNotes : public ::testing::TestWithParam<Player>
{
};
} // namespace

TEST_P (HostileNotes, BrokenNotesNeverCorruptTheOutputOrOutliveTheStop)
{
    Harness h (GetParam ());
    auto notes = hostileSketch ();

    for (double b = 0.0; b < 2.0; b += 0.25)
        h.play (notes, b);

    // A jump back chases over the broken notes, a stop ends everything.
    for (double b = 0.25; b < 1.5; b += 0.25)
        h.play (notes, b);

    h.play (notes, 1.5, false);

    // The message is put together only when the check fails, so front () is never called on an
    // empty list.
    EXPECT_TRUE (h.problems.empty ()) << nameOf (GetParam ()) << ": " << h.problems.front ();
    // Notes 1 and 2 start at 0.3 and 1.1. Both passes cover these beats, the second running from
    // 0.25 to 1.5, which makes at least four.
    EXPECT_GE (h.noteOns, 4) << nameOf (GetParam ()) << ": the sound notes play, and again after the jump";
    EXPECT_FALSE (h.anyVoice ()) << nameOf (GetParam ());
    EXPECT_EQ (h.soundingCount (), 0) << nameOf (GetParam ());
    // Key 128 masked to seven bits is 0, so a stray write would show in this entry.
    EXPECT_EQ (h.offsets[0], 0.0) << "no key outside 0..127 reached the start-offset table";
}

TEST_P (HostileNotes, VoiceWhoseEndStopsBeingANumberEnds)
{
    Harness h (GetParam ());
    std::vector<NoteData> notes{note (1, 60, 0.0, 8.0)};
    h.play (notes, 0.0);
    h.play (notes, 0.25);
    ASSERT_EQ (h.soundingCount (), 1) << nameOf (GetParam ());

    // Comparisons with NaN are false, so a voice that only waits for the beat to reach its end
    // would sound for ever.
    notes[0].len = notANumber;
    h.play (notes, 0.5);

    EXPECT_TRUE (h.problems.empty ()) << nameOf (GetParam ());
    EXPECT_EQ (h.soundingCount (), 0) << nameOf (GetParam ());
    EXPECT_FALSE (h.anyVoice ()) << nameOf (GetParam ());
}

TEST_P (HostileNotes, NotesThatEndWhereTheyStartOrBeforeSoundNothing)
{
    Harness h (GetParam ());
    // The blocks pass all three starts, and not even a note-on followed at once by its note-off is
    // accepted.
    std::vector<NoteData> notes{note (1, 60, 0.1, 0.0), note (2, 62, 0.3, -0.5), note (3, 64, 0.6, -1e5)};

    for (double b = 0.0; b < 1.0; b += 0.25)
        h.play (notes, b);

    EXPECT_TRUE (h.problems.empty ()) << nameOf (GetParam ()) << ": " << h.problems.front ();
    EXPECT_EQ (h.noteOns, 0) << nameOf (GetParam ());
    EXPECT_FALSE (h.anyVoice ()) << nameOf (GetParam ());
}

std::string playerName (const ::testing::TestParamInfo<Player>& param)
{
    // GoogleTest allows no spaces in these names, so the "channel 14" of nameOf () cannot serve
    // here.
    return param.param == Player::mpe ? "Mpe" : (param.param == Player::monoBend ? "MonoBend" : "Channel14");
}

INSTANTIATE_TEST_SUITE_P (Players, HostileNotes, ::testing::Values (Player::mpe, Player::monoBend, Player::channel14),
                          playerName);
