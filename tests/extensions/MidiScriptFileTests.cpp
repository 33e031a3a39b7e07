/*
 * Checks the conversion between a script's JSON form of a MIDI file and the file's bytes, in both
 * directions. The two functions under test return an error text that is empty on success and hand
 * their result back through the second argument. Writing is checked against literal hex dumps and
 * fixed error texts, and by letting mido, run through Python, open the result. Reading is checked
 * against mido's output and then against juce::MidiFile: the same bytes go to both readers, each
 * event becomes one line of text, and the joined lines must match. The last test repeats that
 * comparison on generated, often damaged files.
 */
#include "extensions/script/MidiScriptFile.h"
#include "settings/SafeJson.h"
#include "tests/support/TempHome.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>

using namespace quirkstave;

namespace
{
// Bytes come out as two digits with a space between them, so byte n starts at character n * 3 and
// the last byte has no space after it. The substring offsets in the tests below rest on this
// spacing.
juce::String hexOf (const juce::MemoryBlock& b)
{
    return juce::String::toHexString (b.getData (), (int) b.getSize ());
}

// Gives the written file as hex, or the error behind a "! " prefix, which no hex dump can start
// with. A parse failure is recorded without stopping, so the writer still runs on whatever spec
// holds.
juce::String writeHex (const juce::String& json)
{
    juce::var spec;
    EXPECT_TRUE (parseJsonSafely (json, spec).wasOk ()) << json;
    juce::MemoryBlock bytes;
    const auto error = scriptJsonToMidiFile (spec, bytes);
    return error.isNotEmpty () ? "! " + error : hexOf (bytes);
}

/** The track chunk's events after the header (without "MTrk" and its length). */
juce::String trackHex (const juce::String& eventsJson)
{
    // The file header takes 14 bytes and the track's tag and length 8 more, so the events start at
    // character 22 * 3 = 66. An error passes through whole, which lets a failed case show its
    // message.
    const auto all = writeHex ("{\"tracks\": [" + eventsJson + "]}");
    return all.startsWith ("!") ? all : all.substring ((14 + 8) * 3);
}

// Runs a script and gives its trimmed output. ChildProcess captures the error stream too by
// default, so a Python traceback ends up in the result and shows in the failed comparison.
juce::String runPython (const juce::String& script)
{
    juce::ChildProcess python;
    if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script}))
        return "! no python";
    // Reading comes before waiting: a child that fills the pipe while nobody reads would block and
    // never finish.
    auto out = python.readAllProcessOutput ();
    python.waitForProcessToFinish (10000);
    return out.trim ();
}
} // namespace

TEST (MidiScriptFile, WritingFollowsTheTable)
{
    // Pins defaults and limits. 120 bpm is 60,000,000 / 120 = 500,000 microseconds, 07 a1 20; 1
    // bpm would need 60,000,000, more than three bytes hold, so it stops at ff ff ff. Channels 0
    // and 20 become 1 and 16 (b0, bf). A denominator of 3 is stored as exponent 2, which means 4.
    // Ticks 5, 2 and -4 are sorted with -4 raised to 0, giving deltas 0, 2 and 3. Tick 200 is 1 *
    // 128 + 72, so its delta is 81 48.
    struct Case
    {
        const char* events;
        const char* hex;
    } cases[] = {
        {"[]", "00 ff 2f 00"},
        {"[{\"type\": \"tempo\", \"bpm\": 120}]", "00 ff 51 03 07 a1 20 00 ff 2f 00"},
        {"[{\"type\": \"tempo\", \"bpm\": 1}]", "00 ff 51 03 ff ff ff 00 ff 2f 00"},
        {"[{\"type\": \"pitchBend\"}]", "00 e0 00 40 00 ff 2f 00"},
        {"[{\"type\": \"noteOn\"}, {\"type\": \"noteOff\"}]", "00 90 3c 64 00 80 3c 00 00 ff 2f 00"},
        {"[{\"type\": \"cc\", \"channel\": 0}, {\"type\": \"cc\", \"channel\": 20}]",
         "00 b0 07 00 00 bf 07 00 00 ff 2f 00"},
        {"[{\"type\": \"timeSignature\", \"num\": 3, \"den\": 3}]", "00 ff 58 04 03 02 18 08 00 ff 2f 00"},
        {"[{\"type\": \"program\", \"tick\": 5}, {\"type\": \"pressure\", \"tick\": 2}, {\"type\": \"polyPressure\", "
         "\"tick\": -4}]",
         "00 a0 3c 00 02 d0 00 03 c0 00 00 ff 2f 00"},
        {"[{\"type\": \"noteOn\", \"tick\": 200}]", "81 48 90 3c 64 00 ff 2f 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (trackHex (c.events), c.hex) << c.events;
    // The 14 header bytes without the trailing space: format 1, one track, and 01 e0 = 480 ticks
    // per quarter note when the spec names no ppq.
    EXPECT_EQ (writeHex ("{\"tracks\": [[]]}").substring (0, 14 * 3 - 1), "4d 54 68 64 00 00 00 06 00 00 00 01 01 e0");
    // From byte 8 on: format, track count, ticks per quarter note. A ppq of 10 is raised to 00 18
    // = 24.
    EXPECT_EQ (writeHex ("{\"ppq\": 10, \"tracks\": [[], []]}").substring (8 * 3, 14 * 3 - 1), "00 01 00 02 00 18");
    // At the other end, 20000 is lowered to 3c 00 = 15360, which keeps the top bit clear; that bit
    // would mark the file as SMPTE-timed.
    EXPECT_EQ (writeHex ("{\"ppq\": 20000, \"tracks\": [[]]}").substring (12 * 3, 14 * 3 - 1), "3c 00");
}

TEST (MidiScriptFile, WritingRefusesBadSpecs)
{
    EXPECT_EQ (writeHex ("{}"), "! midi.write needs tracks: [[events...]]");
    EXPECT_EQ (writeHex ("{\"tracks\": []}"), "! midi.write needs tracks: [[events...]]");
    // 64 repeats plus the closing one make 65 tracks, one over the limit.
    EXPECT_EQ (writeHex ("{\"tracks\": [" + juce::String::repeatedString ("[],", 64) + "[]]}"), "! at most 64 tracks");
    EXPECT_EQ (writeHex ("{\"tracks\": [3]}"), "! each track is an array of events");
    EXPECT_EQ (writeHex ("{\"tracks\": [[{\"type\": \"sysex\"}]]}"),
               "! unknown event type 'sysex' (noteOn, noteOff, pitchBend, cc, program, pressure, polyPressure, tempo, "
               "timeSignature, trackName)");
    // An element that is no object has no type, so it is reported as an unknown type with an empty
    // name. The 23 characters compared are just that beginning; the list of known types after it
    // is covered by the case above.
    EXPECT_EQ (writeHex ("{\"tracks\": [[null]]}").substring (0, 23), "! unknown event type ''");
}

TEST (MidiScriptFile, TrackNamesAreCutAtAWholeCharacter)
{
    // 126 letters plus one character of two UTF-8 bytes make 128 bytes. A cut after 127 would
    // leave a lone c3 at the end, so the whole character has to go and 126 letters remain.
    juce::String name = juce::String::repeatedString ("a", 126) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // DynamicObject is reference-counted: once wrapped in a var, the object is freed with its last
    // holder, so the raw new needs no delete.
    auto* e = new juce::DynamicObject ();
    e->setProperty ("type", "trackName");
    e->setProperty ("text", name);
    auto* spec = new juce::DynamicObject ();
    spec->setProperty ("tracks", juce::Array<juce::var>{juce::Array<juce::var>{juce::var (e)}});
    juce::MemoryBlock bytes;
    ASSERT_EQ (scriptJsonToMidiFile (juce::var (spec), bytes), "");
    juce::var file;
    // Reading the bytes back also shows that the length stored with the name fits the shortened
    // text.
    ASSERT_EQ (midiFileToScriptJson (bytes, file), "");
    EXPECT_EQ (file["tracks"][0][0]["text"].toString (), juce::String::repeatedString ("a", 126));
}

TEST (MidiScriptFile, ReadsWhatMidoWrites)
{
    quirkstave::test::TempHome home;
    const auto path = home.path ().getChildFile ("m.mid");
    // mido counts time as the delta from the previous message and channels from 0. The script side
    // uses absolute ticks and channels from 1, so the deltas 10, 20 and 5 become ticks 10, 30 and
    // 35, and channel 2 becomes 3.
    const auto out = runPython ("import mido\n"
                                "f = mido.MidiFile(ticks_per_beat=96)\n"
                                "t = mido.MidiTrack(); f.tracks.append(t)\n"
                                "t.append(mido.MetaMessage('track_name', name='Lead', time=0))\n"
                                "t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))\n"
                                "t.append(mido.MetaMessage('time_signature', numerator=6, denominator=8, time=0))\n"
                                "t.append(mido.Message('note_on', note=64, velocity=90, channel=2, time=10))\n"
                                "t.append(mido.Message('sysex', data=[1, 2, 3], time=0))\n"
                                "t.append(mido.Message('note_on', note=64, velocity=0, channel=2, time=20))\n"
                                "t.append(mido.Message('pitchwheel', pitch=100, channel=0, time=5))\n"
                                "f.save('"
                                + path.getFullPathName () + "')\nprint('ok')");
    // The script prints ok only after saving, so this stops the test when Python or mido is
    // missing or the save fails, before a missing file can confuse the later checks.
    ASSERT_EQ (out, "ok");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (path.loadFileAsData (bytes));
    juce::var file;
    ASSERT_EQ (midiFileToScriptJson (bytes, file), "");
    // Comparing the JSON text fixes the order of the properties as well as their values. The sysex
    // message leaves no event, the note-on with velocity 0 reads as a noteOff, 500,000
    // microseconds read as 120 bpm, and mido's pitch of 100 around a centre of 0 becomes 8192 +
    // 100 = 8292.
    EXPECT_EQ (
        toJsonText (file, true),
        "{\"ppq\": 96, \"format\": 1, \"tracks\": [[{\"tick\": 0, \"type\": \"trackName\", \"text\": \"Lead\"}, "
        "{\"tick\": 0, \"type\": \"tempo\", \"bpm\": 120.0}, {\"tick\": 0, \"type\": \"timeSignature\", \"num\": 6, "
        "\"den\": 8}, {\"tick\": 10, \"type\": \"noteOn\", \"note\": 64, \"velocity\": 90, \"channel\": 3}, "
        "{\"tick\": 30, \"type\": \"noteOff\", \"note\": 64, \"velocity\": 0, \"channel\": 3}, {\"tick\": 35, "
        "\"type\": \"pitchBend\", \"value\": 8292, \"channel\": 1}]]}");
}

TEST (MidiScriptFile, MidoReadsWhatWeWrite)
{
    quirkstave::test::TempHome home;
    juce::MemoryBlock bytes;
    ASSERT_EQ (writeHex ("{}").substring (0, 1), "!");
    juce::var spec;
    ASSERT_TRUE (
        parseJsonSafely ("{\"ppq\": 240, \"tracks\": [[{\"type\": \"noteOn\", \"note\": 61, \"tick\": 480, "
                         "\"channel\": 10}, {\"type\": \"noteOff\", \"note\": 61, \"tick\": 960, \"channel\": 10}]]}",
                         spec)
            .wasOk ());
    ASSERT_EQ (scriptJsonToMidiFile (spec, bytes), "");
    const auto path = home.path ().getChildFile ("w.mid");
    path.replaceWithData (bytes.getData (), bytes.getSize ());
    // Times come back as deltas, so the note-off at tick 960 shows 960 - 480 = 480, and channel 10
    // shows as 9. The getattr defaults are needed because end_of_track has neither a note nor a
    // channel and would otherwise raise an error.
    EXPECT_EQ (runPython ("import mido\nf = mido.MidiFile('" + path.getFullPathName ()
                          + "')\nprint(f.ticks_per_beat, [(m.type, getattr(m, 'note', None), m.time, getattr(m, "
                            "'channel', None)) for m in f.tracks[0]])"),
               "240 [('note_on', 61, 480, 9), ('note_off', 61, 480, 9), ('end_of_track', None, 0, None)]");
}

TEST (MidiScriptFile, ReadingRefusesWhatIsNotAFile)
{
    juce::var file;
    // 13 zero bytes are one short of a complete header, so a reader that fetched the header fields
    // without checking the size would run past the end.
    EXPECT_EQ (midiFileToScriptJson (juce::MemoryBlock (13, true), file), "not a standard MIDI file");
    // The division E7 28 has its top bit set, which marks SMPTE timing. The rest is a well-formed
    // file with one empty track, so the division alone causes the refusal.
    const unsigned char smpte[] = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0xE7,
                                   0x28, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    EXPECT_EQ (midiFileToScriptJson (juce::MemoryBlock (smpte, sizeof (smpte)), file),
               "SMPTE-timed MIDI files are not supported");
    // What the toolkit's reader refuses: its header's track missing, bytes after the last chunk, a
    // chunk longer than the file, a format 0 file of two tracks.
    const unsigned char noTrack[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    EXPECT_EQ (midiFileToScriptJson (juce::MemoryBlock (noTrack, sizeof (noTrack)), file), "not a standard MIDI file");
    for (const char* hex : {"4d546864000000060000000101e0"
                            "4d54726b0000000400ff2f00"
                            "00",
                            "4d546864000000060000000101e0"
                            "4d54726b0000000500ff2f00",
                            "4d546864000000060000000201e0"
                            "4d54726b0000000400ff2f00"
                            "4d54726b0000000400ff2f00"})
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (hex);
        juce::MidiFile reference;
        // The false tells the stream not to copy the data, so the block has to outlive it. The
        // later tests do the same.
        juce::MemoryInputStream in (bytes, false);
        // Asking the toolkit first shows that the refusal below agrees with it. Should its reader
        // begin to take one of these files, this line fails and points to the changed reference.
        EXPECT_FALSE (reference.readFrom (in)) << hex;
        EXPECT_EQ (midiFileToScriptJson (bytes, file), "not a standard MIDI file") << hex;
    }
    // And what it takes: a file wrapped in RIFF.
    juce::MemoryBlock riff;
    // The wrapper's two length fields are zero here, and the file is still taken.
    riff.loadFromHexString ("52494646"
                            "00000000"
                            "524d4944"
                            "64617461"
                            "00000000"
                            "4d546864000000060000000101e0"
                            "4d54726b0000000800903c6400ff2f00");
    ASSERT_EQ (midiFileToScriptJson (riff, file), "");
    EXPECT_EQ (file["tracks"][0][0]["type"].toString (), "noteOn");
    // 2,000,001 events, counted while reading.
    juce::MemoryOutputStream track;
    // Four bytes each: a delta of 0 and a controller message, about 8 MB in all and one event over
    // the limit. The explicit length is needed because the literal contains zero bytes, at which a
    // plain C string would end.
    for (int i = 0; i < 2000001; ++i)
        track.write ("\x00\xb0\x07\x00", 4);
    juce::MemoryOutputStream whole;
    whole.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk", 18);
    // MIDI chunk lengths are big-endian, and the track is built first because its length stands
    // before its data.
    whole.writeIntBigEndian ((int) track.getDataSize ());
    whole << track.getMemoryBlock ();
    EXPECT_EQ (midiFileToScriptJson (whole.getMemoryBlock (), file), "more than 2,000,000 events");
}

// A track reads as the toolkit's file reader gives it: at one tick a note-off comes before a
// note-on, and a note-on that repeats a sounding note first ends it.
TEST (MidiScriptFile, ATrackReadsInTheOrderTheToolkitsReaderGivesIt)
{
    // (delta, status, data 1, data 2), in file order.
    const std::vector<std::array<int, 4>> track = {{0, 0x90, 60, 100}, {480, 0x90, 60, 90}, {0, 0xB0, 60, 5},
                                                   {0, 0x80, 60, 40},  {480, 0x91, 62, 70}, {0, 0x91, 62, 71},
                                                   {0, 0x90, 62, 72},  {480, 0x81, 62, 0},  {0, 0x91, 64, 0},
                                                   {0, 0x80, 60, 0},   {10, 0x90, 60, 1}};
    juce::MemoryOutputStream body;
    for (const auto& [delta, status, a, b] : track)
    {
        // Deltas are stored seven bits at a time, with the top bit set on all bytes but the last:
        // 480 = 3 * 128 + 96 becomes 83 60. Two bytes reach 16383, enough for this table.
        if (delta > 127)
            body.writeByte ((char) (0x80 | (delta >> 7)));
        body.writeByte ((char) (delta & 0x7F));
        body.writeByte ((char) status);
        body.writeByte ((char) a);
        body.writeByte ((char) b);
    }
    body.write ("\x00\xff\x2f\x00", 4);
    juce::MemoryOutputStream file;
    file.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
    file.write ("MTrk", 4);
    file.writeIntBigEndian ((int) body.getDataSize ());
    file << body.getMemoryBlock ();
    const auto bytes = file.getMemoryBlock ();

    juce::MidiFile reference;
    juce::MemoryInputStream in (bytes, false);
    // By default readFrom also pairs note-ons with note-offs, and that step adds the missing
    // note-offs expected here.
    ASSERT_TRUE (reference.readFrom (in));
    juce::StringArray expected;
    const auto& events = *reference.getTrack (0);
    for (int i = 0; i < events.getNumEvents (); ++i)
    {
        const auto& m = events.getEventPointer (i)->message;
        // The filter drops the end-of-track event, for which the script gets no event. isNoteOn is
        // false at velocity 0, so such a note-on is listed as off.
        if (m.isNoteOnOrOff () || m.isController ())
            expected.add (juce::String (juce::roundToInt (m.getTimeStamp ())) + " "
                          + (m.isNoteOn ()    ? "on"
                             : m.isNoteOff () ? "off"
                                              : "cc")
                          + " " + juce::String (m.getRawData ()[1]) + " " + juce::String (m.getRawData ()[2]) + " "
                          + juce::String (m.getChannel ()));
    }
    // Note 62 struck twice on channel 2 makes the toolkit insert a note-off, so its list must be
    // longer than the table. Without this check the test could pass while that rule went unused.
    ASSERT_GT (expected.size (), (int) track.size ()) << "the reference ends repeated notes";

    juce::var read;
    ASSERT_EQ (midiFileToScriptJson (bytes, read), "");
    juce::StringArray got;
    for (const auto& e : *read["tracks"][0].getArray ())
    {
        const auto type = e["type"].toString ();
        got.add (juce::String ((int) e["tick"]) + " "
                 + (type == "noteOn"    ? "on"
                    : type == "noteOff" ? "off"
                                        : "cc")
                 + " " + juce::String ((int) (type == "cc" ? e["cc"] : e["note"])) + " "
                 + juce::String ((int) (type == "cc" ? e["value"] : e["velocity"])) + " "
                 + juce::String ((int) e["channel"]));
    }
    EXPECT_EQ (got.joinIntoString (" | "), expected.joinIntoString (" | "));
}

namespace
{
/** One line per event the script sees: the toolkit's message, or the script's event object. */
juce::String lineOf (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData ();
    // The toolkit keeps time stamps as doubles, the script has whole ticks; rounding makes the two
    // print alike.
    const auto tick = juce::String (juce::roundToInt (m.getTimeStamp ())) + " ";
    if (m.isNoteOn ())
        return tick + "noteOn " + juce::String (d[1]) + " " + juce::String (d[2]) + " "
               + juce::String (m.getChannel ());
    if (m.isNoteOff ())
        return tick + "noteOff " + juce::String (d[1]) + " " + juce::String (d[2]) + " "
               + juce::String (m.getChannel ());
    if (m.isController ())
        return tick + "cc " + juce::String (d[1]) + " " + juce::String (d[2]) + " " + juce::String (m.getChannel ());
    if (m.isProgramChange ())
        return tick + "program " + juce::String (d[1]) + " " + juce::String (m.getChannel ());
    if (m.isTrackNameEvent ())
        return tick + "trackName " + m.getTextFromTextMetaEvent ();
    return {};
}

// A type it does not know gives a visible line, not an empty one, so a surplus event from the
// reader under test breaks the comparison.
juce::String lineOf (const juce::var& e)
{
    const auto type = e["type"].toString ();
    const auto tick = juce::String ((int) e["tick"]) + " " + type + " ";
    const auto channel = " " + e["channel"].toString ();
    if (type == "noteOn" || type == "noteOff")
        return tick + e["note"].toString () + " " + e["velocity"].toString () + channel;
    if (type == "cc")
        return tick + e["cc"].toString () + " " + e["value"].toString () + channel;
    if (type == "program")
        return tick + e["value"].toString () + channel;
    if (type == "trackName")
        return tick + e["text"].toString ();
    return tick + "(unexpected)";
}

// Builds a format 0 file at 480 ticks per quarter note. Each int is written as one byte, so the
// chunk length is the list's size. Deltas and the end-of-track event are up to the caller, which
// lets a case leave the latter out or put events after it.
juce::MemoryBlock oneTrackFile (std::initializer_list<int> body)
{
    juce::MemoryOutputStream file;
    file.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk", 18);
    file.writeIntBigEndian ((int) body.size ());
    for (int b : body)
        file.writeByte ((char) b);
    return file.getMemoryBlock ();
}
} // namespace

// Events the script never sees still stand where the reader sorts a track, and the reader reads a
// track to its chunk's end: the script's events come in the toolkit's order all the same.
TEST (MidiScriptFile, EventsTheScriptDoesNotSeeLeaveTheToolkitsOrderAsItIs)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // In the song position case the bytes 10, 60, 0 have no status of their own: they are a delta
    // of 10 and note 60 at velocity 0, using the 0x90 from before the 0xF2 message. The last case
    // ends after the note number, without a velocity, so a reader has to stop at the chunk's end.
    const Case cases[] = {
        {"a system-exclusive event between a note-on and its note-off at one tick",
         oneTrackFile (
             {0, 0xB0, 7, 90, 0, 0x90, 60, 100, 0, 0xF0, 3, 0x7E, 0x7F, 0xF7, 0, 0x80, 60, 0, 0, 0xFF, 0x2F, 0})},
        {"a marker between them",
         oneTrackFile ({0, 0xB0, 7, 90, 0, 0x90, 60, 100, 0, 0xFF, 0x06, 1, 'm', 0, 0x80, 60, 0, 0, 0xFF, 0x2F, 0})},
        {"a track name, a key signature and notes at one tick",
         oneTrackFile ({0, 0xFF, 0x03, 1,    'k', 0, 0x90, 62,   80, 0, 0xFF, 0x59, 2,
                        0, 0,    0,    0x80, 62,  0, 0,    0xC0, 5,  0, 0xFF, 0x2F, 0})},
        {"events after the end-of-track event",
         oneTrackFile ({0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0, 5, 0x90, 64, 90, 5, 0x80, 64, 0})},
        {"a song position between running-status notes",
         oneTrackFile ({0, 0x90, 60, 100, 0, 0xF2, 0, 0, 10, 60, 0, 0, 0xFF, 0x2F, 0})},
        {"a note-on cut off by the chunk's end", oneTrackFile ({0, 0x90, 60, 100, 10, 0x90, 60})},
    };
    for (const auto& c : cases)
    {
        juce::MidiFile reference;
        juce::MemoryInputStream in (c.bytes, false);
        ASSERT_TRUE (reference.readFrom (in)) << c.name;
        juce::StringArray expected;
        // Iterating a sequence gives pointers to its event holders, already sorted and with
        // note-offs added.
        for (const auto* holder : *reference.getTrack (0))
            if (const auto line = lineOf (holder->message); line.isNotEmpty ())
                expected.add (line);

        juce::var read;
        ASSERT_EQ (midiFileToScriptJson (c.bytes, read), "") << c.name;
        juce::StringArray got;
        for (const auto& e : *read["tracks"][0].getArray ())
            got.add (lineOf (e));
        EXPECT_EQ (got.joinIntoString (" | "), expected.joinIntoString (" | ")) << c.name;
    }
}

// A track name is the file's bytes: one that is not UTF-8 reads with U+FFFD for the damaged byte.
TEST (MidiScriptFile, TrackNamesThatAreNotUtf8ReadWithTheReplacementCharacter)
{
    juce::var read;
    // F0 announces a character of four bytes, but the b after it cannot continue one. Only the F0
    // may be replaced; a decoder that skipped the announced length would lose the b.
    ASSERT_EQ (midiFileToScriptJson (oneTrackFile ({0, 0xFF, 0x03, 3, 'a', 0xF0, 'b', 0, 0xFF, 0x2F, 0}), read), "");
    EXPECT_EQ (read["tracks"][0][0]["text"].toString (),
               juce::String ("a") + juce::String::charToString (0xfffd) + "b");
}

namespace
{
/** What a script should see of one event the toolkit's reader gives, as one line. */
juce::String referenceLine (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData ();
    const auto tick = juce::String (juce::roundToInt (m.getTimeStamp ())) + " ";
    if (m.isMetaEvent ())
    {
        const auto* data = m.getMetaEventData ();
        const int length = m.getMetaEventLength ();
        switch (m.getMetaEventType ())
        {
            case 0x51:
                // The lower bound avoids a division by zero for a tempo of 0 microseconds, which
                // random files can contain; it then counts as 1 microsecond, 60,000,000 bpm.
                return tick + "tempo "
                       + juce::String (60.0 / std::max (0.000001, m.getTempoSecondsPerQuarterNote ()), 6);
            case 0x58:
                // The denominator is stored as a power of two, so a data byte of 3 means 1 << 3 =
                // 8. An event too short to hold both values is expected to read as -1 and -1.
                return tick + "timeSignature " + juce::String (length >= 2 ? data[0] : -1) + " "
                       + juce::String (length >= 2 ? 1 << data[1] : -1);
            case 0x03:
                // The length has to be passed along because the name in the file has no
                // terminating zero.
                return tick + "trackName " + juce::String::fromUTF8 ((const char*) data, length);
            default:
                return {};
        }
    }
    if (d[0] >= 0xF0)
        return {};
    // The high four bits give the kind, the low four the channel counted from 0: 0x92 is a note-on
    // on channel 3.
    const int kind = d[0] >> 4, channel = (d[0] & 15) + 1;
    // A message can be shorter than its kind calls for, at a chunk's end for example, or carry one
    // data byte by design, as program changes do; an absent byte counts as 0. For a note-on cut
    // off before its velocity that means a noteOff.
    const int a = m.getRawDataSize () > 1 ? d[1] : 0, b = m.getRawDataSize () > 2 ? d[2] : 0;
    juce::String line;
    if (kind == 0x9 && b > 0)
        line = "noteOn " + juce::String (a) + " " + juce::String (b);
    else if (kind == 0x8 || kind == 0x9)
        line = "noteOff " + juce::String (a) + " " + juce::String (kind == 0x9 ? 0 : b);
    else if (kind == 0xE)
        line = "pitchBend " + juce::String (b * 128 + a);
    else if (kind == 0xB)
        line = "cc " + juce::String (a) + " " + juce::String (b);
    else if (kind == 0xC)
        line = "program " + juce::String (a);
    else if (kind == 0xD)
        line = "pressure " + juce::String (a);
    else
        line = "polyPressure " + juce::String (a) + " " + juce::String (b);
    return tick + line + " " + juce::String (channel);
}

// Counterpart of referenceLine for the script's events. Both must print the same fields in the
// same order, with tempo at six decimals on either side.
juce::String scriptLine (const juce::var& e)
{
    const auto type = e["type"].toString ();
    const auto tick = juce::String ((int) e["tick"]) + " " + type + " ";
    const auto channel = " " + e["channel"].toString ();
    if (type == "noteOn" || type == "noteOff")
        return tick + e["note"].toString () + " " + e["velocity"].toString () + channel;
    if (type == "pitchBend" || type == "program" || type == "pressure")
        return tick + e["value"].toString () + channel;
    if (type == "cc")
        return tick + e["cc"].toString () + " " + e["value"].toString () + channel;
    if (type == "polyPressure")
        return tick + e["note"].toString () + " " + e["value"].toString () + channel;
    if (type == "tempo")
        return tick + juce::String ((double) e["bpm"], 6);
    if (type == "timeSignature")
        return tick + e["num"].toString () + " " + e["den"].toString ();
    if (type == "trackName")
        return tick + e["text"].toString ();
    return tick + "(unexpected)";
}

// Appends a delta and one event, or at times bytes that form no proper event. Later events may
// then be read out of step, which is fine: the expected result comes from the toolkit's reading of
// the same bytes.
void randomEvent (juce::Random& r, juce::MemoryOutputStream& out)
{
    // Three deltas in four are 0 to 2, so many events share a tick and the sorting rules come into
    // play. The others reach 19999 and need up to three bytes.
    const int delta = r.nextInt (4) == 0 ? r.nextInt (20000) : r.nextInt (3);
    // 19999 = 1 * 16384 + 28 * 128 + 31 becomes 81 9c 1f. A value over 16383 also passes the next
    // test, so the bytes come out highest part first.
    if (delta > 16383)
        out.writeByte ((char) (0x80 | (delta >> 14)));
    if (delta > 127)
        out.writeByte ((char) (0x80 | ((delta >> 7) & 0x7F)));
    out.writeByte ((char) (delta & 0x7F));
    // Twelve of twenty picks are channel messages. The others get one each: tempo, time signature,
    // track name, sysex, marker, an end-of-track in mid-track, a lone status byte from F1 to FE,
    // and one arbitrary byte.
    const int pick = r.nextInt (20);
    if (pick < 12)
    {
        // Note-on is listed three times, so notes often start again while still sounding.
        const int kinds[] = {0x80, 0x90, 0x90, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
        const int kind = kinds[r.nextInt (9)];
        // Without a status byte the event takes the status before it, whatever kind was drawn
        // here. Two data bytes are written in that case; after a program change or pressure the
        // second one is read as the next delta.
        const bool running = r.nextInt (5) == 0;
        if (! running)
            out.writeByte ((char) (kind | r.nextInt (3)));
        // Only four notes on three channels, so repeats and matching note-offs are frequent.
        out.writeByte ((char) (60 + r.nextInt (4)));
        // A third of the values are forced to 0 to produce plenty of note-ons that mean note-off.
        if (running || (kind != 0xC0 && kind != 0xD0))
            out.writeByte ((char) (r.nextInt (3) == 0 ? 0 : r.nextInt (128)));
    }
    else if (pick == 12)
        out.write ("\xff\x51\x03", 3), out.writeByte ((char) r.nextInt (256)), out.writeByte ((char) r.nextInt (256)),
            out.writeByte ((char) r.nextInt (256));
    else if (pick == 13)
        out.write ("\xff\x58\x04", 3), out.writeByte ((char) (1 + r.nextInt (12))),
            out.writeByte ((char) r.nextInt (7)), out.write ("\x18\x08", 2);
    else if (pick == 14)
    {
        const int n = r.nextInt (6);
        out.write ("\xff\x03", 2);
        out.writeByte ((char) n);
        for (int i = 0; i < n; ++i)
            out.writeByte ((char) ('a' + r.nextInt (26)));
    }
    else if (pick == 15)
        out.write ("\xf0\x03\x7e\x7f\xf7", 5);
    else if (pick == 16)
        out.write ("\xff\x06\x01m", 4);
    else if (pick == 17)
        out.write ("\xff\x2f\x00", 3);
    else if (pick == 18)
        out.writeByte ((char) (0xF1 + r.nextInt (14)));
    else
        out.writeByte ((char) r.nextInt (256));
}
} // namespace

// Whatever a file holds, a script reads what the toolkit's reader gives: the same files taken or
// refused, and in every track the same events in the same order.
TEST (MidiScriptFile, RandomFilesReadAsTheToolkitsReaderGivesThem)
{
    // The fixed seed gives the same files on each run, and a failure prints the file as hex, so it
    // can be replayed on its own.
    juce::Random r (20270103);
    int compared = 0, refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryOutputStream file;
        const int tracks = 1 + r.nextInt (3);
        // Several tracks always get format 1, since the toolkit refuses a format 0 file of more
        // than one track and too many rounds would end there.
        const int format = tracks == 1 ? r.nextInt (2) : 1;
        file.write ("MThd\x00\x00\x00\x06", 8);
        file.writeShortBigEndian ((short) format);
        file.writeShortBigEndian ((short) tracks);
        // One file in forty gets a negative division, meaning SMPTE timing; the others get 96 to
        // 995 ticks per quarter note.
        file.writeShortBigEndian ((short) (r.nextInt (40) == 0 ? -0x1978 : 96 + r.nextInt (900)));
        for (int t = 0; t < tracks; ++t)
        {
            juce::MemoryOutputStream body;
            const int events = r.nextInt (30);
            for (int i = 0; i < events; ++i)
                randomEvent (r, body);
            // A quarter of the tracks get no closing end-of-track event and simply stop at the
            // chunk's end.
            if (r.nextInt (4) != 0)
                body.write ("\x00\xff\x2f\x00", 4);
            // Now and then a chunk has an unknown tag, claims one byte more than it holds, or,
            // further down, a stray byte follows the last chunk. What should come of it is not
            // written here: the toolkit's answer decides.
            file.write (r.nextInt (30) == 0 ? "XTrk" : "MTrk", 4);
            file.writeIntBigEndian ((int) body.getDataSize () + (r.nextInt (40) == 0 ? 1 : 0));
            file << body.getMemoryBlock ();
        }
        if (r.nextInt (40) == 0)
            file.writeByte (0);
        const auto bytes = file.getMemoryBlock ();

        juce::MidiFile reference;
        juce::MemoryInputStream in (bytes, false);
        int fileType = -1;
        const bool taken = reference.readFrom (in, true, &fileType);
        juce::var read;
        const auto error = midiFileToScriptJson (bytes, read);
        const auto hex = juce::String::toHexString (bytes.getData (), (int) bytes.getSize ());
        // Refusal is checked before timing because the time format means something only after a
        // successful read. SMPTE files are counted neither as refused nor as compared.
        if (! taken)
        {
            EXPECT_EQ (error, "not a standard MIDI file") << hex;
            ++refused;
            continue;
        }
        if (reference.getTimeFormat () <= 0)
        {
            EXPECT_EQ (error, "SMPTE-timed MIDI files are not supported") << hex;
            continue;
        }
        ASSERT_EQ (error, "") << hex;
        EXPECT_EQ ((int) read["ppq"], (int) reference.getTimeFormat ()) << hex;
        EXPECT_EQ ((int) read["format"], fileType) << hex;
        ASSERT_EQ (read["tracks"].size (), reference.getNumTracks ()) << hex;
        for (int t = 0; t < reference.getNumTracks (); ++t)
        {
            juce::StringArray expected, got;
            for (const auto* holder : *reference.getTrack (t))
                if (const auto line = referenceLine (holder->message); line.isNotEmpty ())
                    expected.add (line);
            for (const auto& e : *read["tracks"][t].getArray ())
                got.add (scriptLine (e));
            EXPECT_EQ (got.joinIntoString (" | "), expected.joinIntoString (" | ")) << hex;
            // Stops at the first track that differs, so one fault does not flood the output with
            // thousands of dumps. The counts at the end are then not checked.
            if (got != expected)
                return;
        }
        ++compared;
    }
    // Guards against a hollow pass: if the generator changed so that nearly all files were
    // refused, or hardly any, the loop would still succeed but prove little.
    EXPECT_GT (compared, 1000);
    EXPECT_GT (refused, 10);
}
