/*
 * Plays short note lists through MidiEngine in output mode 1 and compares the MIDI it writes, byte
 * for byte and sample for sample. The fixture prepares one engine with a 12 semitone range, and
 * its render helper feeds consecutive quarter-beat blocks, so a test's first render sets the range
 * up and later ones carry the notes. Voices, wheel and pressure live on in the engine from block
 * to block, so the order of the renders matters. The tests cover glides, voice ends, the stop, the
 * flush and resyncs.
 */
#include "engine/MidiEngine.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using namespace enginetest;

namespace
{
// 128 samples per 0.25 beat make 512 samples a beat, so an offset in beats times 512 gives the
// expected sample.
constexpr int blockSamples = 128;
constexpr double blockBeats = 0.25;

class MonoBend : public ::testing::Test
{
protected:
    MidiEngine engine;
    std::vector<NoteData> notes;
    juce::MidiBuffer out;

    void SetUp () override
    {
        engine.prepare (48000.0, 512);
        engine.setOutputMode (1);
        engine.setMonoBendRange (12);
        out.ensureSize (65536);
        // The mode change flushes both paths once.
        out.clear ();
        // This empty, stopped block takes that flush, so a test's first render holds only what it
        // asked for.
        engine.renderBlock (out, notes, 0.0, 0.0, blockSamples, false);
    }

    // The events also stay in out, where eventsOfKind can filter the same block until the next
    // render clears it.
    std::vector<std::string> render (double start, bool playing = true, int samples = blockSamples)
    {
        out.clear ();
        engine.renderBlock (out, notes, start, start + blockBeats, samples, playing);
        return events (out);
    }

    static double beatOfSample (double blockStart, int sample)
    {
        return blockStart + sample * blockBeats / blockSamples;
    }
};
} // namespace

TEST_F (MonoBend, SetUpAnnouncesTheRangeAndCentresTheWheel)
{
    // RPN 0 is selected with controllers 101 and 100, then gets 12 semitones and 0 cents; 0x40 *
    // 128 is the centre, 8192.
    EXPECT_EQ (render (0.0),
               (std::vector<std::string>{ev (0, {0xb0, 101, 0}), ev (0, {0xb0, 100, 0}), ev (0, {0xb0, 6, 12}),
                                         ev (0, {0xb0, 38, 0}), ev (0, {0xe0, 0x00, 0x40})}));
    EXPECT_TRUE (render (blockBeats).empty ());
}

TEST_F (MonoBend, LateLeadNoteWithPitchPointsGlidesIntoItsBend)
{
    render (0.0);
    auto plain = note (1, 60, 0.25, 2.0);
    // The offset of 40 samples leaves room for the whole glide before the note.
    auto bent = note (2, 64, beatOfSample (0.25, 40), 2.0);
    bent.PP = pitchLine (1.0, 1.0); // +1 semitone: 1 / 12 * 8192 = 682.67 -> 683 -> 8875
    notes = {plain, bent};

    // 8 steps of k / 9 of 683 (truncated) before the new bend at p = 39, the note-on at 40.
    std::vector<std::string> expected{ev (0, {0xe0, 0x00, 0x40}), ev (1, {0x90, 60, 100})};
    // 683 * 1 / 9 = 75.89 is cut to 75, giving 8267, and 683 * 8 / 9 = 607.1 gives 8799; the last
    // entry is the full bend.
    const int steps[] = {8267, 8343, 8419, 8495, 8571, 8647, 8723, 8799, 8875};

    for (int k = 0; k < 9; ++k)
        expected.push_back (ev (31 + k, {0xe0, steps[k] & 0x7f, steps[k] >> 7}));

    expected.push_back (ev (40, {0x90, 64, 100}));
    EXPECT_EQ (render (0.25), expected);
    EXPECT_EQ (engine.getMonoWheel (), 8875);

    // A later note without pitch points never takes the wheel from one with them.
    notes.push_back (note (3, 67, 0.6, 1.0));
    render (0.5);
    EXPECT_TRUE (eventsOfKind (out, 0xe0).empty ());
    // (0.6 - 0.5) * 512 = 51.2, cut to 51.
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (51, {0x90, 67, 100})}));
}

TEST_F (MonoBend, LeadNoteNearTheBlockStartJumpsWithoutGlide)
{
    render (0.0);
    // Eight glide steps before the bend at sample 1 would have to begin in the previous block, so
    // the wheel goes there in one message.
    auto bent = note (1, 64, beatOfSample (0.25, 2), 2.0);
    bent.PP = pitchLine (1.0, 1.0);
    notes = {bent};

    EXPECT_EQ (render (0.25),
               (std::vector<std::string>{ev (1, {0xe0, 8875 & 0x7f, 8875 >> 7}), ev (2, {0x90, 64, 100})}));
}

TEST_F (MonoBend, VoicesRetriggerStealAndEndInsideTheBlock)
{
    render (0.0);

    // Retriggering a key: the old note ends one sample before the new one starts.
    notes = {note (1, 60, 0.25, 4.0), note (2, 60, beatOfSample (0.5, 50), 1.0)};
    render (0.25);
    render (0.5);
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (49, {0x80, 60, 0})}));
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (50, {0x90, 60, 100})}));

    // A note that ends inside a block ends at its own sample, with its release velocity.
    notes[1].relVel = 77;
    // The start at 0.5 plus 50 samples and a length of 0.25 put the end at 0.75 plus 50 samples.
    notes[1].len = blockBeats; // ends at sample 50 of the next block
    render (0.75);
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (50, {0x80, 60, 77})}));
    // Note 1 still covers this position, but its voice went with the retrigger and does not come
    // back.
    EXPECT_EQ (engine.getActiveVoiceCount (), 0);

    // A 17th simultaneous note steals the earliest-started voice.
    notes.clear ();

    // The keys differ, so nothing is retriggered and only the voice limit can end a note. The last
    // one starts 0.16 beat in: 0.16 * 512 = 81.92, hence sample 81 below.
    for (int i = 0; i < 17; ++i)
        notes.push_back (note (10 + i, 40 + i, 1.0 + i * 0.01, 4.0));

    render (1.0);
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (81, {0x80, 40, 0})}));
    EXPECT_EQ (engine.getActiveVoiceCount (), 16);
}

TEST_F (MonoBend, PressureFollowsTheLeadAndReturnsToRestAfterStopping)
{
    render (0.0);
    auto n = note (1, 60, 0.25, 1.0);
    n.PressP = line (0.8, 0.8);
    n.prEd = true;
    notes = {n};

    render (0.25);
    // The fraction is cut off here, unlike in the MPE output, where 63.5 becomes 64. The flat
    // curve gives one message, not one per step.
    EXPECT_EQ (eventsOfKind (out, 0xd0), (std::vector<std::string>{ev (0, {0xd0, 101})})); // 0.8 * 127 = 101.6

    // After the stop the pressure is put back once, about 1.5 seconds later.
    render (0.5, false);
    // The loop counts the block that brings the reset: 48000 * 1.5 / 512 = 140.6, so it is the
    // 141st after the stopping block. The limit of 1000 only keeps a missing reset from looping
    // forever.
    int resets = 0, blocks = 0;

    for (; blocks < 1000 && resets == 0; ++blocks)
    {
        render (0.5, false, 512);
        resets += (int) eventsOfKind (out, 0xd0).size ();
    }

    EXPECT_EQ (resets, 1);
    EXPECT_EQ (blocks, (int) std::ceil (48000.0 * 1.5 / 512.0));

    // 200 blocks last about 2.1 seconds, longer than the wait itself, so a countdown that started
    // again would show up.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE (render (0.5, false, 512).empty ());
}

TEST_F (MonoBend, FlushLeavesARecentreForTheNextNoteThroughTheProcessor)
{
    render (0.0);
    auto bent = note (1, 64, 0.25, 2.0);
    bent.PP = pitchLine (2.0, 2.0);
    notes = {bent};
    render (0.25);

    out.clear ();
    engine.allNotesOff (out);
    // The flush sends no wheel message although the wheel is still bent; the recentre is left
    // pending instead.
    EXPECT_EQ (events (out), (std::vector<std::string>{ev (0, {0x80, 64, 0}), ev (0, {0xb0, 123, 0})}));
    EXPECT_TRUE (engine.isRecentrePending ());

    const uint8_t noteOn[3] = {0x90, 62, 90};
    const uint8_t otherChannel[3] = {0x91, 62, 90};
    out.clear ();
    // A note-on on channel 2 and a note-on during playback both write nothing and must leave the
    // request pending for the calls below.
    engine.applyMonoBendRecentre (out, otherChannel, 3, 5, false);
    engine.applyMonoBendRecentre (out, noteOn, 3, 7, true); // only while stopped
    EXPECT_TRUE (out.isEmpty ());

    engine.applyMonoBendRecentre (out, noteOn, 3, 7, false);
    // The first call uses the request up, so the second adds nothing at sample 9.
    engine.applyMonoBendRecentre (out, noteOn, 3, 9, false);
    EXPECT_EQ (events (out), (std::vector<std::string>{ev (7, {0xe0, 0x00, 0x40})}));
    EXPECT_FALSE (engine.isRecentrePending ());
}

TEST_F (MonoBend, NewRangeIsAnnouncedAndTheWheelResent)
{
    render (0.0);
    auto bent = note (1, 64, 0.25, 4.0);
    bent.PP = pitchLine (1.0, 1.0);
    notes = {bent};
    render (0.25);
    render (0.5);

    engine.setMonoBendRange (24); // 1 / 24 * 8192 = 341.33 -> 8533
    const auto block = render (0.75);
    // Entries 0 to 3 are the range messages, so 2 is the semitone value; 4 centres the wheel and 5
    // bends it again for the new range.
    ASSERT_GE (block.size (), 6u);
    EXPECT_EQ (block[2], ev (0, {0xb0, 6, 24}));
    EXPECT_EQ (block[4], ev (0, {0xe0, 0x00, 0x40}));
    EXPECT_EQ (block[5], ev (0, {0xe0, 8533 & 0x7f, 8533 >> 7}));
    EXPECT_EQ (eventsOfKind (out, 0xe0).size (), 2u);
}

TEST_F (MonoBend, KeptVoicesSurviveAResyncButNeverAFullReset)
{
    struct Case
    {
        bool fullReset;
        std::vector<std::string> noteOffs, noteOns;
    };

    // A full reset ends the held note at sample 0 and starts it again at sample 1, so one voice is
    // active in both cases.
    const Case cases[] = {
        {false, {}, {}},
        {true, {ev (0, {0x80, 60, 0})}, {ev (1, {0x90, 60, 100})}},
    };

    for (const auto& c : cases)
    {
        // A fresh engine keeps one case's voices out of the next. What its mode change sends falls
        // into the first block, which is not checked.
        MidiEngine e;
        e.prepare (48000.0, 512);
        e.setOutputMode (1);
        e.setKeepVoicesOnJump (true);
        notes = {note (1, 60, 0.0, 4.0)};
        juce::MidiBuffer b;

        for (double start : {0.0, 0.25})
        {
            b.clear ();
            e.renderBlock (b, notes, start, start + blockBeats, blockSamples, true);
        }

        if (c.fullReset)
            e.requestFullReset ();
        else
            e.requestResync ();

        b.clear ();
        // The block follows directly on the last one, so the request is the only cause for a
        // restart.
        e.renderBlock (b, notes, 0.5, 0.5 + blockBeats, blockSamples, true);
        EXPECT_EQ (eventsOfKind (b, 0x80), c.noteOffs) << "full reset " << c.fullReset;
        EXPECT_EQ (eventsOfKind (b, 0x90), c.noteOns) << "full reset " << c.fullReset;
        EXPECT_EQ (e.getActiveVoiceCount (), 1);
    }
}
