/*
 * Pins down what the exporter writes for channel modes 0 to 4, time ranges, controller lanes, meta
 * events and temporary files. Tests on content start from optionsFor, pass notes through
 * renderMidiExport and readTracks, then filter the Event lists by tick, status or channel. The
 * range test looks one stage earlier, at prepareExportNotes, and those with a ScratchFolder follow
 * the file on disk. The tests share no changing state, just the constants and small builders
 * below.
 */
#include "noteio/MidiExport.h"
#include "tests/noteio/NoteIoTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <map>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
using Bytes = std::vector<int>;

struct Event
{
    int tick;
    Bytes bytes;
};

// Gives one list per track. End-of-track markers are left out but other meta events stay, so
// callers have to tell them apart by status.
std::vector<std::vector<Event>> readTracks (const juce::MemoryBlock& file)
{
    juce::MemoryInputStream in (file, false);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (in, false));
    std::vector<std::vector<Event>> tracks;

    for (int t = 0; t < midi.getNumTracks (); ++t)
    {
        std::vector<Event> events;
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            if (m.isEndOfTrackMetaEvent ())
                continue;
            events.push_back (
                {(int) m.getTimeStamp (), Bytes (m.getRawData (), m.getRawData () + m.getRawDataSize ())});
        }
        tracks.push_back (events);
    }

    return tracks;
}

std::vector<Bytes> eventsAtTick (const std::vector<Event>& events, int tick)
{
    std::vector<Bytes> result;
    for (const auto& e : events)
        if (e.tick == tick)
            result.push_back (e.bytes);
    return result;
}

NoteData plainNote (int key, double start, double length)
{
    return test::noteOf (key, start, length);
}

NoteData bentNote (int key, double start, double length, double fromOffset, double toOffset)
{
    PitchPoint a, b;
    a.t = 0.0;
    a.p = fromOffset;
    b.t = 1.0;
    b.p = toOffset;
    return test::noteOf (key, start, length).withPitch ({a, b});
}

// Builds six controller messages end to end: 101 and 100 select the parameter, 6 and 38 set its
// value, and 127 on both selectors deselects it so that later data entries change nothing. rpn (2,
// 0, 48) sets channel 2's bend range to 48 semitones with status 0xB1.
Bytes rpn (int channel, int lsb, int value)
{
    const int s = 0xB0 + channel - 1;
    return {s, 101, 0, s, 100, lsb, s, 6, value, s, 38, 0, s, 101, 127, s, 100, 127};
}

// Expects a length that is a multiple of three, as rpn gives: 18 values become 6 messages.
std::vector<Bytes> split3 (const Bytes& flat)
{
    std::vector<Bytes> out;
    for (size_t i = 0; i < flat.size (); i += 3)
        out.push_back ({flat[i], flat[i + 1], flat[i + 2]});
    return out;
}

const Bytes tempo120{0xFF, 0x51, 3, 0x07, 0xA1, 0x20};
// The denominator is stored as a power of two, so 4 is written as 2.
const Bytes fourFour{0xFF, 0x58, 4, 4, 2, 1, 0x60};
const Bytes nameT{0xFF, 0x03, 1, 'T'};

MidiExportOptions optionsFor (int mode)
{
    MidiExportOptions o;
    o.channelMode = mode;
    o.trackName = "T";
    return o;
}

// Counts channels from 1: 0x91 is channel 2. A meta event's 0xFF would read as 16, so callers test
// the status first.
int channelOf (const Bytes& b)
{
    return (b[0] & 0x0F) + 1;
}
// The size test comes first because channel pressure has just two bytes; velocity 0 is excluded
// because MIDI treats it as a note-off.
bool isNoteOn (const Bytes& b)
{
    return b.size () == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0;
}
} // namespace

//==============================================================================
TEST (MidiExport, TickZeroEventsOfEveryMode)
{
    std::vector<Bytes> common{tempo120, fourFour, nameT};
    auto with = [&] (std::vector<Bytes> tail)
    {
        auto all = common;
        all.insert (all.end (), tail.begin (), tail.end ());
        return all;
    };

    // Two RPNs on channel 1 and one on each of channels 2 to 16 make 17 x 6 = 102 messages ahead
    // of the note.
    std::vector<Bytes> mpe;
    for (auto& b : split3 (rpn (1, 6, 15)))
        mpe.push_back (b);
    for (auto& b : split3 (rpn (1, 0, 2)))
        mpe.push_back (b);
    for (int ch = 2; ch <= 16; ++ch)
        for (auto& b : split3 (rpn (ch, 0, 48)))
            mpe.push_back (b);
    // The opening values come before the strike, so the note starts with its own bend, slide (74),
    // pressure and pan (10) and not with what an earlier note left on the channel.
    for (Bytes b : std::vector<Bytes>{{0xE1, 0, 0x40}, {0xB1, 74, 64}, {0xD1, 127}, {0xB1, 10, 64}, {0x91, 60, 100}})
        mpe.push_back (b);

    std::vector<Bytes> bendLane = split3 (rpn (1, 0, 48));
    bendLane.push_back ({0xE0, 0, 0x40});
    bendLane.push_back ({0x90, 60, 100});

    std::vector<Bytes> multi = split3 (rpn (1, 0, 48));
    for (Bytes b : std::vector<Bytes>{{0xE0, 0, 0x40}, {0xB0, 74, 64}, {0xD0, 127}, {0xB0, 10, 64}, {0x90, 60, 100}})
        multi.push_back (b);

    const std::map<int, std::vector<Bytes>> expected{
        {0, with ({{0x90, 60, 100}})},
        {1, with ({{0x90, 60, 100}})},
        {2, with (bendLane)},
        {3, with (mpe)},
        {4, with (multi)},
    };

    for (const auto& [mode, events] : expected)
    {
        const auto file = renderMidiExport (optionsFor (mode), {plainNote (60, 0.0, 1.0)}, {});
        const auto tracks = readTracks (file);
        ASSERT_EQ (tracks.size (), 1u) << mode;
        EXPECT_EQ (eventsAtTick (tracks[0], 0), events) << "mode " << mode;
    }
}

TEST (MidiExport, FileBytesUseFormatOneAndRunningStatus)
{
    const auto file = renderMidiExport (optionsFor (0), {plainNote (60, 0.0, 1.0), plainNote (62, 0.0, 1.0)}, {});
    const auto* b = static_cast<const std::uint8_t*> (file.getData ());
    // The header chunk takes 14 bytes, and the track's tag and length 8 more, so its events start
    // at 22. 0x01E0 is 480 ticks per beat.
    const std::vector<int> header (b, b + 14);
    EXPECT_EQ (header, (std::vector<int>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0}));

    // Track body: metas, 90 3C 64, then 3E 64 under running status, then the two note-offs.
    const std::vector<int> body (b + 22, b + (int) file.getSize ());
    // A delta time byte with its top bit set is continued by the next: 0x83 0x60 is 3 x 128 + 96 =
    // 480 ticks.
    const std::vector<int> expected{0,   0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0,  0xFF, 0x58, 4,    4,    2,
                                    1,   0x60, 0,    0xFF, 0x03, 1,    'T',  0,  0x90, 60,   100,  0,    62,
                                    100, 0x83, 0x60, 0x80, 60,   0,    0,    62, 0,    0,    0xFF, 0x2F, 0};
    EXPECT_EQ (body, expected);
}

TEST (MidiExport, NothingToExportWritesNoFile)
{
    ScratchFolder folder ("nothing");
    auto ghost = plainNote (60, 0.0, 1.0);
    ghost.ghosted = true;
    // This note ends 1e-10 beats after it starts; the next begins after rangeEnd, and tiny lasts
    // half a tick, so none of them leaves anything to write.
    auto cut = plainNote (62, 2.0, 1.0);
    cut.cutEndBeat = 2.0 + 1e-10;
    auto outside = plainNote (64, 10.0, 1.0);
    auto tiny = plainNote (65, 1.0, 0.5 / 480.0);

    // The lane has points inside the range, which shows that controller data alone does not bring
    // about a file.
    CCAutomationLane lane;
    lane.cc = 1;
    lane.ch = 1;
    lane.CCP = {{0.0, 0.2}, {4.0, 0.8}};

    auto options = optionsFor (3);
    options.rangeStart = 0.5;
    options.rangeEnd = 8.0;

    const std::vector<std::vector<NoteData>> cases{{}, {ghost}, {cut}, {outside}, {tiny}, {ghost, cut, outside, tiny}};
    for (const auto& notes : cases)
    {
        EXPECT_EQ (renderMidiExportFile (options, notes, {lane}, "Quirkstave_export", folder.path ()), juce::File ());
        EXPECT_EQ (folder.path ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (MidiExport, TempoAndTimeSignatureMetaEvents)
{
    struct Case
    {
        double bpm;
        int numerator, denominator;
        Bytes tempo, signature;
    };

    // Tempo is stored as 60,000,000 / bpm after limiting bpm to 20 to 999. A denominator of 6 goes
    // up to 8, the next power of two, and 0/0 becomes 1/1.
    const Case cases[]{
        {10.0, 4, 4, {0xFF, 0x51, 3, 0x2D, 0xC6, 0xC0}, fourFour},                         // 20 bpm: 3,000,000
        {2000.0, 6, 8, {0xFF, 0x51, 3, 0x00, 0xEA, 0x9C}, {0xFF, 0x58, 4, 6, 3, 1, 0x60}}, // 999 bpm: 60060
        {120.0, 5, 6, tempo120, {0xFF, 0x58, 4, 5, 3, 1, 0x60}},
        {120.0, 0, 0, tempo120, {0xFF, 0x58, 4, 1, 0, 1, 0x60}},
    };

    for (const auto& c : cases)
    {
        auto o = optionsFor (0);
        o.tempo = c.bpm;
        o.timeSigNumerator = c.numerator;
        o.timeSigDenominator = c.denominator;
        const auto tick0 = eventsAtTick (readTracks (renderMidiExport (o, {plainNote (60, 0, 1)}, {}))[0], 0);
        ASSERT_GE (tick0.size (), 2u);
        EXPECT_EQ (tick0[0], c.tempo) << c.bpm;
        EXPECT_EQ (tick0[1], c.signature) << c.numerator << "/" << c.denominator;
    }
}

TEST (MidiExport, RangeDropsAndCutsNotes)
{
    auto o = optionsFor (0);
    o.rangeStart = 2.0;
    o.rangeEnd = 6.0;
    // Key 60 is dropped because it starts before the range, though it sounds until beat 4; 65
    // starts on the end, which is exclusive. 64 starts at 5, so it moves to 5 - 2 = 3 and keeps 1
    // of its 3 beats.
    const std::vector<NoteData> notes{plainNote (60, 1.0, 3.0), plainNote (62, 2.0, 1.0), plainNote (64, 5.0, 3.0),
                                      plainNote (65, 6.0, 1.0)};
    const auto list = prepareExportNotes (notes, o);
    const auto& prepared = list.notes;
    ASSERT_EQ (prepared.size (), 2u);
    EXPECT_EQ (prepared[0].note ().nn, 62);
    EXPECT_DOUBLE_EQ (prepared[0].exportStart, 0.0);
    EXPECT_EQ (prepared[1].note ().nn, 64);
    EXPECT_DOUBLE_EQ (prepared[1].exportStart, 3.0);
    EXPECT_DOUBLE_EQ (prepared[1].exportLength, 1.0);

    // With the range switched off by -1, a cut can shorten a note but not lengthen it: 9 leaves
    // the 4 beats, 1.5 leaves 1.5.
    auto overridden = plainNote (67, 0.0, 4.0);
    overridden.cutEndBeat = 9.0;
    o.rangeStart = o.rangeEnd = -1.0;
    EXPECT_DOUBLE_EQ (prepareExportNotes ({overridden}, o).notes.at (0).exportLength, 4.0);
    overridden.cutEndBeat = 1.5;
    EXPECT_DOUBLE_EQ (prepareExportNotes ({overridden}, o).notes.at (0).exportLength, 1.5);
}

TEST (MidiExport, MpeSharesAChannelOnlyWhenAllFifteenSound)
{
    std::vector<NoteData> notes;
    // Sixteen notes at once are one more than the member channels 2 to 16 can keep apart, so the
    // last has to share.
    for (int i = 0; i < 16; ++i)
        notes.push_back (plainNote (40 + i, 0.0, 2.0));
    notes.push_back (plainNote (80, 2.0 + 5e-7, 1.0)); // starts as the others end

    const auto tracks = readTracks (renderMidiExport (optionsFor (3), notes, {}));
    std::vector<int> channels;
    for (const auto& e : tracks[0])
        if (isNoteOn (e.bytes))
            channels.push_back (channelOf (e.bytes));

    std::vector<int> expected;
    for (int i = 0; i < 15; ++i)
        expected.push_back (i + 2);
    expected.push_back (2); // the rotation is back at the first slot
    expected.push_back (3); // freed channels: the rotation moved on to slot 1
    EXPECT_EQ (channels, expected);
}

TEST (MidiExport, MultiChannelRangeAndFixedChannels)
{
    auto o = optionsFor (4);
    // Bounds given in reverse are taken as 3 to 5, so the four free notes go to 3, 4, 5 and 3
    // again.
    o.firstChannel = 5;
    o.lastChannel = 3;
    auto fixed = plainNote (70, 0.0, 1.0);
    // A note's own channel overrides the rotation, even outside the range.
    fixed.och = 12;
    const std::vector<NoteData> notes{plainNote (60, 0.0, 1.0), plainNote (61, 0.0, 1.0), plainNote (62, 0.0, 1.0),
                                      plainNote (63, 0.0, 1.0), fixed};

    CCAutomationLane lane;
    lane.cc = 7;
    // Channel 0 sends the lane to the channels the notes use, 12 included; its two equal values
    // make one message on each.
    lane.ch = 0;
    lane.CCP = {{0.0, 0.5}, {0.01, 0.5}};

    const auto tracks = readTracks (renderMidiExport (o, notes, {lane}));
    std::vector<int> noteChannels, laneChannels;
    for (const auto& e : tracks[0])
    {
        if (isNoteOn (e.bytes))
            noteChannels.push_back (channelOf (e.bytes));
        if ((e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 7)
            laneChannels.push_back (channelOf (e.bytes));
    }

    EXPECT_EQ (noteChannels, (std::vector<int>{3, 4, 5, 3, 12}));
    EXPECT_EQ (laneChannels, (std::vector<int>{3, 4, 5, 12}));
}

TEST (MidiExport, LanesWhoseControllerNamesNothingSendNothing)
{
    const auto laneOf = [] (int cc, int ch)
    {
        CCAutomationLane lane;
        lane.cc = cc;
        lane.ch = ch;
        lane.CCP = {{0.0, 0.5}, {0.01, 0.5}};
        return lane;
    };

    // As a sketch may hold them: kept as stored, so only the lane that names a controller is heard.
    const std::vector<CCAutomationLane> lanes{laneOf (200, 1), laneOf (-3, 1), laneOf (-999, 1), laneOf (7, 20)};
    // Mode 0 writes no RPN setup, so controller messages found here come from the lanes. Channel
    // 20 does not silence the last lane; the controller number decides.
    const auto tracks = readTracks (renderMidiExport (optionsFor (0), {plainNote (60, 0.0, 1.0)}, lanes));
    std::vector<std::pair<int, int>> controllers;
    for (const auto& track : tracks)
        for (const auto& e : track)
            if ((e.bytes[0] & 0xF0) == 0xB0 || (e.bytes[0] & 0xF0) == 0xD0 || (e.bytes[0] & 0xF0) == 0xE0)
                if (e.bytes[0] != 0xE0 || e.bytes.size () < 3 || e.bytes[2] != 64) // the note's own centred bend
                    controllers.push_back ({e.bytes[0] & 0xF0, e.bytes.size () > 1 ? e.bytes[1] : -1});

    ASSERT_EQ (controllers.size (), 1u);
    EXPECT_EQ (controllers[0], (std::pair<int, int>{0xB0, 7}));
}

TEST (MidiExport, PointsBeyondTheirRangesLeaveAsValidMessages)
{
    // As a sketch may hold them: times before and after the note, a bend far past the range,
    // pressure, slide and pan above 1 and below 0.
    auto note = plainNote (60, 0.0, 2.0);
    // At a bend range of 48, an offset of 300 would give 8192 + 300 / 48 x 8192 = 59392, far over
    // the 14-bit top of 16383, so values have to be limited before they are packed into bytes.
    note.PP = {{-0.5, 300.0}, {0.5, -300.0}, {1.7, 0.0}};
    note.PressP = {{-1.0, 2.5}, {2.0, -1.0}};
    note.SlideP = {{0.5, 3.0}};
    note.PanP = {{0.5, -2.0}};
    for (const int mode : {0, 1, 2, 3, 4})
    {
        const auto tracks = readTracks (renderMidiExport (optionsFor (mode), {note}, {}));
        ASSERT_FALSE (tracks.empty ()) << mode;
        int notesOn = 0;
        for (const auto& track : tracks)
            for (const auto& e : track)
            {
                // Meta events are skipped because they may hold data above 127, such as the 0xA1
                // in the tempo.
                if (e.bytes[0] < 0xF0)
                {
                    for (std::size_t i = 1; i < e.bytes.size (); ++i)
                        EXPECT_LT (e.bytes[i], 128) << "mode " << mode << ": a data byte keeps its top bit clear";
                }
                notesOn += (e.bytes[0] & 0xF0) == 0x90 && e.bytes.size () > 2 && e.bytes[2] > 0 ? 1 : 0;
            }
        EXPECT_GE (notesOn, 1) << mode; // the note-steps mode splits the curve into its steps
    }
}

TEST (MidiExport, BendLaneFollowsTheBentNoteAndEndsCentred)
{
    auto o = optionsFor (2);
    o.bendRange = 2;
    // A plain note from 0 to 2, a bent note (+1 semitone throughout) from 0.5 to 1, silence from
    // 2 to 3, a last plain note from 3 to 4.
    const std::vector<NoteData> notes{plainNote (60, 0.0, 2.0), bentNote (64, 0.5, 0.5, 1.0, 1.0),
                                      plainNote (67, 3.0, 1.0)};
    const auto tracks = readTracks (renderMidiExport (o, notes, {}));

    std::vector<std::pair<int, int>> bends;
    for (const auto& e : tracks[0])
        if ((e.bytes[0] & 0xF0) == 0xE0)
            bends.push_back ({e.tick, e.bytes[1] | (e.bytes[2] << 7)});

    // With a range of 2, +1 semitone is half of 8192, or 4096. The bend returns to centre at 480,
    // where the bent note ends and the plain one sounds on. Nothing is sent at 1440 because the
    // value is unchanged, yet the centre is written once more when the last note ends at 1920.
    const std::vector<std::pair<int, int>> expected{{0, 8192}, {240, 8192 + 4096}, {480, 8192}, {1920, 8192}};
    EXPECT_EQ (bends, expected);
}

TEST (MidiExport, OneTrackPerChannel)
{
    auto o = optionsFor (0);
    o.oneTrackPerChannel = true;
    const auto tracks = readTracks (renderMidiExport (o, {plainNote (60, 0.0, 1.0)}, {}));
    ASSERT_EQ (tracks.size (), 2u);
    // The first track holds just tempo, time signature and name; the note moves to its channel's
    // track, whose name follows the strike at tick 0.
    EXPECT_EQ (tracks[0].size (), 3u);
    const auto second = eventsAtTick (tracks[1], 0);
    ASSERT_EQ (second.size (), 2u);
    EXPECT_EQ (second[0], (Bytes{0x90, 60, 100}));
    EXPECT_EQ (second[1], (Bytes{0xFF, 0x03, 4, 'C', 'h', ' ', '1'}));
}

TEST (MidiExport, ReStruckKeyGetsANoteOffBeforeTheNewStrike)
{
    const auto tracks =
        readTracks (renderMidiExport (optionsFor (0), {plainNote (60, 0.0, 2.0), plainNote (60, 1.0, 2.0)}, {}));
    std::vector<std::pair<int, Bytes>> notes;
    // Masking with 0xE0 drops the bit that separates 0x80 from 0x90, so one test catches note-offs
    // and note-ons.
    for (const auto& e : tracks[0])
        if ((e.bytes[0] & 0xE0) == 0x80)
            notes.push_back ({e.tick, e.bytes});

    // The first note spans ticks 0 to 960 and the second 480 to 1440. The extra release at 480
    // ends the first strike, and that note's own release at 960 is still written.
    const std::vector<std::pair<int, Bytes>> expected{{0, {0x90, 60, 100}},
                                                      {480, {0x80, 60, 0}},
                                                      {480, {0x90, 60, 100}},
                                                      {960, {0x80, 60, 0}},
                                                      {1440, {0x80, 60, 0}}};
    EXPECT_EQ (notes, expected);
}

TEST (MidiExport, FailedWriteLeavesNothing)
{
    ScratchFolder folder ("failed");
    // A plain file in the folder's place makes the write fail whatever rights the user has.
    const auto blocker = folder.file ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_EQ (renderMidiExportFile (optionsFor (3), {plainNote (60, 0, 1)}, {}, "Quirkstave_export", blocker),
               juce::File ());
    EXPECT_EQ (folder.path ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (MidiExport, TemporaryFilesOlderThanAWeekAreRemoved)
{
    ScratchFolder folder ("temp");
    const auto now = juce::Time::getCurrentTime ();
    const auto old = folder.file ("Quirkstave_export_old.mid");
    const auto recent = folder.file ("Quirkstave_export_recent.mid");
    const auto other = folder.file ("Other_export.mid");
    for (const auto& f : {old, recent, other})
        ASSERT_TRUE (f.replaceWithText ("x"));
    // Times are set after the writes, since writing a file renews them. 8 and 6 days fall either
    // side of the week; other is past it but lacks the prefix, so it has to survive.
    old.setLastModificationTime (now - juce::RelativeTime::days (8));
    recent.setLastModificationTime (now - juce::RelativeTime::days (6));
    other.setLastModificationTime (now - juce::RelativeTime::days (8));

    const auto made = makeExportTempFile ("Quirkstave_export", folder.path ());
    EXPECT_FALSE (old.exists ());
    EXPECT_TRUE (recent.exists ());
    EXPECT_TRUE (other.exists ());
    EXPECT_TRUE (made.getFileName ().matchesWildcard ("Quirkstave_export_*.mid", false));
    EXPECT_EQ (made.getFileNameWithoutExtension ().length (), juce::String ("Quirkstave_export_").length () + 32);
    EXPECT_TRUE (
        made.getFileNameWithoutExtension ().fromLastOccurrenceOf ("_", false, false).containsOnly ("0123456789abcdef"));
}

TEST (MidiExport, ChannelModeFollowsTheOutput)
{
    // A first argument of 1 is taken as it is, while -1 lets the other three decide. 7 lies
    // outside modes 0 to 4 and gives 3, as -1 does with the same three.
    EXPECT_EQ (getExportChannelMode (1, true, 1, true), 1);
    EXPECT_EQ (getExportChannelMode (-1, true, 1, true), 2);
    EXPECT_EQ (getExportChannelMode (-1, true, 0, true), 4);
    EXPECT_EQ (getExportChannelMode (-1, true, 0, false), 3);
    EXPECT_EQ (getExportChannelMode (-1, false, 1, true), 3);
    EXPECT_EQ (getExportChannelMode (7, true, 0, false), 3);
    EXPECT_EQ (exportChannelModeName (9), "Multi-channel");
}
