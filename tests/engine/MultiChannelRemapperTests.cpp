/*
 * Feeds small MIDI buffers, written by hand or rendered by MidiEngine, through
 * MultiChannelRemapper and checks on which channel and in which order the events come out.
 * Configure sets the output range first; remap then rewrites the buffer in place, moving notes
 * from their source channels onto that range and putting a bend range set-up before a channel's
 * first note. The remapper keeps its channel map, its counts of held notes and the channels
 * already set up between calls, so later buffers in a test depend on earlier ones.
 */
#include "engine/MidiEngine.h"
#include "engine/MultiChannelRemapper.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using namespace enginetest;

namespace
{
// Events listed for the same sample keep their order in the JUCE buffer, and several tests rely on
// that.
juce::MidiBuffer buffer (std::initializer_list<std::pair<int, std::vector<int>>> events)
{
    juce::MidiBuffer b;

    for (const auto& [sample, bytes] : events)
    {
        std::vector<uint8_t> raw (bytes.begin (), bytes.end ());
        b.addEvent (raw.data (), (int) raw.size (), sample);
    }

    return b;
}

// The channel counts from 1, while the status bytes in the tests count from 0: channel 3 goes with
// 0x92.
std::vector<std::string> rpnOn (int sample, int channel, int value)
{
    std::vector<std::string> out;
    appendRpn (out, sample, channel, value, false);
    return out;
}
} // namespace

TEST (MultiChannelRemapper, ConfigureClampsTheRangeAndSpreadsTheMemberChannels)
{
    MultiChannelRemapper remapper;
    remapper.configure (3, 8);
    // Channels 1 and 16 map to themselves. Those between start at the low end and wrap: source 7
    // is the sixth member and gets 8, source 8 starts again at 3.
    EXPECT_EQ (remapper.getOutputChannel (1), 1);
    EXPECT_EQ (remapper.getOutputChannel (2), 3);
    EXPECT_EQ (remapper.getOutputChannel (7), 8);
    EXPECT_EQ (remapper.getOutputChannel (8), 3);
    EXPECT_EQ (remapper.getOutputChannel (16), 16);

    remapper.configure (0, 20);
    EXPECT_EQ (remapper.getLowChannel (), 1);
    EXPECT_EQ (remapper.getHighChannel (), 15);
    remapper.configure (9, 4);
    // A high end below the low end is raised to it, which leaves a range of one channel.
    EXPECT_EQ (remapper.getHighChannel (), 9);
}

TEST (MultiChannelRemapper, MasterRpnsStayBehindAndOtherTrafficKeepsItsChannel)
{
    MultiChannelRemapper remapper;
    remapper.configure (3, 8);
    // The first four events set a bend range on channel 1 and are removed. Controller 7 shares
    // their status byte and stays, so the controller number decides.
    auto b = buffer ({{0, {0xb0, 101, 0}},
                      {0, {0xb0, 100, 0}},
                      {0, {0xb0, 6, 2}},
                      {0, {0xb0, 38, 0}},
                      {0, {0xe0, 0, 64}},
                      {0, {0xb0, 7, 100}},
                      {3, {0x9f, 60, 100}},
                      {4, {0xf8}}});
    remapper.remap (b, 48);
    EXPECT_EQ (events (b), (std::vector<std::string>{ev (0, {0xe0, 0, 64}), ev (0, {0xb0, 7, 100}),
                                                     ev (3, {0x9f, 60, 100}), ev (4, {0xf8})}));
}

TEST (MultiChannelRemapper, NewNoteTakesItsPreNoteExpressionAndTheRangeSetUpAlong)
{
    MultiChannelRemapper remapper;
    remapper.configure (3, 8);
    auto b = buffer ({{5, {0xd1, 30}}, {9, {0xe1, 0x10, 0x41}}, {9, {0xd1, 127}}, {10, {0x91, 60, 100}}});
    remapper.remap (b, 48);

    // Before the note's pre-sample the source's old channel (3 as well, by the initial map).
    auto expected = std::vector<std::string>{ev (5, {0xd2, 30}), ev (9, {0xe2, 0x10, 0x41}), ev (9, {0xd2, 127})};
    // The set-up goes one sample before the note, behind the expression already there. At sample 0
    // there is no earlier sample, so the next buffer has it at 0, ahead of the note.
    expected = concat (expected, rpnOn (9, 3, 48));
    expected.push_back (ev (10, {0x92, 60, 100}));
    EXPECT_EQ (events (b), expected);
    EXPECT_EQ (remapper.getBusyCount (3), 1);

    // The next note on another source goes round robin to 4, which is set up first; a note that
    // comes back to an output channel already set up gets no second set-up.
    auto c = buffer ({{0, {0x92, 62, 100}}});
    remapper.remap (c, 48);
    EXPECT_EQ (events (c), concat (rpnOn (0, 4, 48), {ev (0, {0x93, 62, 100})}));

    // Channel 4 was set up above, yet after configure it is set up again, with the range of 200
    // held to 96.
    remapper.configure (4, 4);
    auto d = buffer ({{7, {0x91, 64, 90}}});
    remapper.remap (d, 200);
    EXPECT_EQ (events (d), concat (rpnOn (6, 4, 96), {ev (7, {0x93, 64, 90})}));
    auto e = buffer ({{7, {0x92, 65, 90}}});
    // The range passed here differs from the last one, but that alone brings no new set-up.
    remapper.remap (e, 48);
    EXPECT_EQ (events (e), (std::vector<std::string>{ev (7, {0x93, 65, 90})}));
}

TEST (MultiChannelRemapper, OneChannelRangeTakesEveryNote)
{
    MultiChannelRemapper remapper;
    remapper.configure (5, 5);
    auto b = buffer ({{1, {0x91, 60, 100}}, {1, {0x92, 64, 100}}, {2, {0x93, 67, 100}}});
    remapper.remap (b, 48);

    for (const auto& s : eventsOfKind (b, 0x90))
        EXPECT_NE (s.find (" 94 "), std::string::npos) << s;

    // The count is of held notes, so three sources sharing one output channel add up.
    EXPECT_EQ (remapper.getBusyCount (5), 3);
    EXPECT_EQ (remapper.getOutputChannel (2), 5);
    EXPECT_EQ (remapper.getOutputChannel (4), 5);
}

TEST (MultiChannelRemapper, NoteOffAndNewNoteAtOneSampleSplitBetweenOldAndNewChannel)
{
    MultiChannelRemapper remapper;
    remapper.configure (3, 8);
    auto first = buffer ({{0, {0x91, 60, 100}}});
    remapper.remap (first, 48);
    ASSERT_EQ (remapper.getOutputChannel (2), 3);

    // All three events come from source channel 2 at one sample, so only their order in the buffer
    // tells which belong to the old note. The map must not move to channel 4 before the note-on,
    // or key 60 would never get its note-off on channel 3.
    auto b = buffer ({{20, {0x81, 60, 0}}, {20, {0xe1, 0x00, 0x40}}, {20, {0x91, 62, 100}}});
    remapper.remap (b, 48);
    // The set-up of the new channel (at 19), then the old note's off and centre, then the new note.
    const auto expected =
        concat (rpnOn (19, 4, 48), {ev (20, {0x82, 60, 0}), ev (20, {0xe2, 0x00, 0x40}), ev (20, {0x93, 62, 100})});
    EXPECT_EQ (events (b), expected);
    EXPECT_EQ (remapper.getBusyCount (3), 0);
    EXPECT_EQ (remapper.getBusyCount (4), 1);
    EXPECT_EQ (remapper.getOutputChannel (2), 4);
}

TEST (MultiChannelRemapper, EngineZoneSetUpConfiguresTheWholeRange)
{
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    std::vector<NoteData> notes;
    juce::MidiBuffer b;
    // With no notes the block holds only the zone set-up, whose 14 member channels have to fold
    // onto the four of the range.
    engine.renderBlock (b, notes, 0.0, 0.25, 128, true);

    MultiChannelRemapper remapper;
    remapper.configure (3, 6);
    remapper.remap (b, 48);

    for (int ch = 3; ch <= 6; ++ch)
        EXPECT_TRUE (remapper.isConfigured (ch));

    // Low nibble 0 is channel 1, and 2 to 5 are output channels 3 to 6.
    for (const auto e : b)
        EXPECT_TRUE ((e.data[0] & 0x0f) == 0 || ((e.data[0] & 0x0f) >= 2 && (e.data[0] & 0x0f) <= 5));
}

TEST (MultiChannelRemapper, NoteWithItsOwnOutputChannelGoesThere)
{
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    auto n = note (1, 60, 0.0, 1.0);
    // Channel 11 lies outside the range of 3 to 6 on purpose.
    n.och = 11;
    std::vector<NoteData> notes{n, note (2, 62, 0.0, 1.0)};
    juce::MidiBuffer b;
    b.ensureSize (65536);
    engine.renderBlock (b, notes, 0.0, 0.25, 128, true);

    MultiChannelRemapper remapper;
    remapper.configure (3, 6);
    // The buffer carries no note ids, so the notes and the engine that rendered them go along with
    // it.
    remapper.remapWithVoices (b, notes, 48, engine);
    // Both notes start at sample 1. The second comes from source 3, which the initial map sends to
    // 4, but goes out on 3: the note with its own channel took no turn in the range.
    EXPECT_EQ (eventsOfKind (b, 0x90), (std::vector<std::string>{ev (1, {0x9a, 60, 100}), ev (1, {0x92, 62, 100})}));
}

TEST (MultiChannelRemapper, ResetListGoesBeforeEverything)
{
    MultiChannelRemapper remapper;
    auto b = buffer ({{0, {0x91, 60, 100}}});
    remapper.prependResetList (b);
    const auto out = events (b);
    // Two messages for each of 15 channels and the note itself make 31. Channel n has its pair at
    // 2 * (n - 1), so entry 29 is the centred wheel of channel 15.
    ASSERT_EQ (out.size (), 31u);
    EXPECT_EQ (out[0], ev (0, {0xb0, 123, 0}));
    EXPECT_EQ (out[1], ev (0, {0xe0, 0x00, 0x40}));
    EXPECT_EQ (out[29], ev (0, {0xee, 0x00, 0x40}));
    // The note was at sample 0 as well and still comes last, on its own channel, since nothing was
    // remapped.
    EXPECT_EQ (out[30], ev (0, {0x91, 60, 100}));
}
