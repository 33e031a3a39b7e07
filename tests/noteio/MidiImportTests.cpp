#include "model/CurveMath.h"
#include "noteio/MidiImport.h"
#include "noteio/NotesJson.h"
#include "tests/noteio/NoteIoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
class MidiImportFixtures : public ::testing::Test
{
protected:
    static void SetUpTestSuite ()
    {
        folder = std::make_unique<ScratchFolder> ("import-fixtures");
        runTool ({"/usr/bin/python3", noteioScript ("make_import_fixtures.py").getFullPathName (),
                  folder->path ().getFullPathName ()});
        expected = juce::JSON::parse (folder->file ("expected.json"));
    }

    static void TearDownTestSuite () { folder.reset (); }

    static MidiImportResult import (const char* name)
    {
        juce::MidiFile midi;
        const auto read = readMidiData (folder->file (juce::String (name) + ".mid"), midi);
        EXPECT_TRUE (read.wasOk ()) << read.getErrorMessage ();
        return importMidiFile (midi);
    }

    static inline std::unique_ptr<ScratchFolder> folder;
    static inline juce::var expected;
};

const NoteData* findNote (const MidiImportResult& r, int key, double start)
{
    for (const auto& n : r.notes)
        if (n.nn == key && std::abs (n.start - start) < 1e-9)
            return &n;
    return nullptr;
}

juce::MidiFile fileOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events, int ppq = 480)
{
    juce::MidiMessageSequence track;
    for (auto [tick, m] : events)
        track.addEvent (m, tick);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ppq);
    file.addTrack (track);
    return file;
}
} // namespace

TEST_F (MidiImportFixtures, NotesMatchWhatMidoReads)
{
    ASSERT_TRUE (expected.isObject ()) << "fixture script failed";

    for (const char* name : {"single", "multi", "running", "crossTrack"})
    {
        const auto result = import (name);
        const auto& wanted = expected[name];
        const double ppq = (double) wanted["ticksPerBeat"];
        const auto* notes = wanted["notes"].getArray ();
        ASSERT_NE (notes, nullptr);
        ASSERT_EQ ((int) result.notes.size (), notes->size ()) << name;

        for (int i = 0; i < notes->size (); ++i)
        {
            const auto& w = (*notes)[i];
            const auto& n = result.notes[(size_t) i];
            const double start = (int) w["startTick"] / ppq;
            double length = ((int) w["endTick"] - (int) w["startTick"]) / ppq;
            if (length < 0.01)
                length = 0.25;
            EXPECT_EQ (n.nn, (int) w["key"]) << name << " note " << i;
            EXPECT_DOUBLE_EQ (n.start, start) << name << " note " << i;
            EXPECT_DOUBLE_EQ (n.len, length) << name << " note " << i;
            EXPECT_EQ (n.vel, std::clamp ((int) w["velocity"], 1, 127)) << name << " note " << i;
        }
    }
}

TEST_F (MidiImportFixtures, BendRangeIsTheOneCurrentAtEachNote)
{
    const auto single = import ("single");
    // RPN 12 before the first note, 24 before the second: each note scales by its own.
    const auto* first = findNote (single, 60, 0.0);
    const auto* second = findNote (single, 62, 3.0);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_NEAR (first->pitchOffsetAt (0.25), 6.0, 1e-6);
    EXPECT_NEAR (first->pitchOffsetAt (0.9), 0.0, 1e-6);
    EXPECT_NEAR (second->pitchOffsetAt (0.2), 6.0, 1e-6);
    EXPECT_NEAR (second->pitchOffsetAt (0.9), 24.0 * 8191.0 / 8192.0, 1e-6);
    EXPECT_DOUBLE_EQ (single.bendRange, 24.0);

    // Poly pressure reaches only its key's note; channel pressure and slide the sounding one.
    ASSERT_GE (second->PressP.size (), 2u);
    EXPECT_NEAR (second->PressP.front ().v, 30.0 / 127.0, 1e-9);
    EXPECT_NEAR (second->PressP.back ().v, 90.0 / 127.0, 1e-9);
    EXPECT_TRUE (second->prEd);
    EXPECT_NEAR (evaluateUnitCurve (first->SlideP, 0.9), 100.0 / 127.0, 1e-9);
    EXPECT_NEAR (evaluateUnitCurve (first->PressP, 0.9), 64.0 / 127.0, 1e-9);

    // Several channels, but one of them sounds a key twice at once, so the file is not MPE: no RPN
    // before the notes means 2 semitones, and the late RPN changes nothing.
    const auto multi = import ("multi");
    const auto* held = findNote (multi, 60, 0.0);
    ASSERT_NE (held, nullptr);
    const NoteData* up = nullptr;
    const NoteData* down = nullptr;
    for (const auto& n : multi.notes)
        if (n.nn == 60 && n.start == 0.0)
            (n.vel == 100 ? up : down) = &n;
    ASSERT_TRUE (up != nullptr && down != nullptr);
    EXPECT_NEAR (up->pitchOffsetAt (0.5), 2.0 * 8191.0 / 8192.0, 1e-6);
    EXPECT_NEAR (down->pitchOffsetAt (0.9), -2.0, 1e-6);
    EXPECT_FALSE (up->PanP.size () > 0);
}

TEST_F (MidiImportFixtures, TwoTracksOnOneChannelKeepTheirOwnNotes)
{
    // Track 1 holds 60 over beats 0-2, track 2 over 1-4: neither ends the other's note.
    const auto result = import ("crossTrack");
    ASSERT_EQ (result.notes.size (), 2u);
    const auto* first = findNote (result, 60, 0.0);
    const auto* second = findNote (result, 60, 1.0);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_DOUBLE_EQ (first->len, 2.0);
    EXPECT_DOUBLE_EQ (second->len, 3.0);
}

TEST_F (MidiImportFixtures, AnUnsetBendRangeIs48OnlyInMpeFiles)
{
    struct Case
    {
        const char* file;
        int key;
        double semitones; // the chord's bend of -2867 at beat 0.5, read at the note's end
    };
    const double bend = -2867.0 / 8192.0;
    for (const auto& c : {Case{"gmBend", 60, 2.0 * bend}, Case{"gmBend", 64, 2.0 * bend},
                          Case{"mcmBend", 60, 48.0 * bend}, Case{"voicePerChannel", 60, 48.0 * bend}})
    {
        const auto result = import (c.file);
        const auto* note = findNote (result, c.key, 0.0);
        ASSERT_NE (note, nullptr) << c.file;
        EXPECT_NEAR (note->pitchOffsetAt (0.9), c.semitones, 1e-6) << c.file << " key " << c.key;
    }

    // The bass on the unbent channel stays straight.
    const auto gm = import ("gmBend");
    const auto* bass = findNote (gm, 40, 0.0);
    ASSERT_NE (bass, nullptr);
    EXPECT_TRUE (bass->PP.empty ());
}

TEST_F (MidiImportFixtures, CurvesRunALastRampOnToTheNoteEndButNotAStepAndHoldRepeatedOnes)
{
    // Down to -47 semitones, back to centre 0.146 beat before the end: a lone jump back, whose
    // one gap is the typical spacing, is no ramp: the curve ends at 0 and never rises above it.
    const auto sparse = import ("sparseBend");
    ASSERT_EQ (sparse.notes.size (), 1u);
    const auto& s = sparse.notes[0];
    EXPECT_NEAR (s.pitchOffsetAt (0.25), -8021.0 / 8192.0 * 48.0, 1e-6);
    EXPECT_NEAR (s.pitchOffsetAt (370.0 / 384.0), 0.0, 1e-9);
    EXPECT_NEAR (s.pitchOffsetAt (1.0), 0.0, 1e-9);
    for (const auto& p : s.PP)
        EXPECT_LE (p.p, 1e-9) << "at " << p.t;

    // A ramp of 1/8 semitone every 12 ticks ends at 1 semitone 4 ticks before the note-off: it
    // goes on rising by a third of a step.
    const auto ramp = import ("rampCutShort");
    ASSERT_EQ (ramp.notes.size (), 1u);
    EXPECT_NEAR (ramp.notes[0].pitchOffsetAt (0.96), 1.0, 1e-9);
    EXPECT_NEAR (ramp.notes[0].pitchOffsetAt (1.0), 1.0 + 0.125 / 3.0, 1e-9);

    // A step to 1 semitone after a held centre, as near the end: the curve ends on the step's
    // value, never above it.
    const auto step = import ("lateStep");
    ASSERT_EQ (step.notes.size (), 1u);
    const auto& late = step.notes[0];
    EXPECT_NEAR (late.pitchOffsetAt (0.8), 0.0, 1e-9);
    EXPECT_NEAR (late.pitchOffsetAt (1.0), 1.0, 1e-9);
    for (const auto& p : late.PP)
        EXPECT_LE (p.p, 1.0 + 1e-9) << "at " << p.t;

    // One semitone sent again every quarter beat until 3.0, released at 3.125: flat until one
    // spacing before the release, not a slide from the start.
    const auto held = import ("heldBend");
    ASSERT_EQ (held.notes.size (), 1u);
    const auto& h = held.notes[0];
    for (double beat : {0.0, 1.0, 2.0, 2.5, 2.875})
        EXPECT_NEAR (h.pitchOffsetAt (beat / 4.0), 4096.0 / 8192.0 * 2.0, 1e-9) << "beat " << beat;
    EXPECT_NEAR (h.pitchOffsetAt (3.5 / 4.0), 0.0, 1e-9);
}

TEST_F (MidiImportFixtures, SmpteSkipsAZeroTempo)
{
    const auto result = import ("smpte");
    ASSERT_EQ (result.notes.size (), 2u);
    // 1000 ticks a second at 100 bpm.
    EXPECT_NEAR (result.notes[0].start, 0.0, 1e-9);
    EXPECT_NEAR (result.notes[0].len, 1.0, 1e-9);
    EXPECT_NEAR (result.notes[1].start, 1.0, 1e-9);
    EXPECT_NEAR (result.notes[1].len, 0.5, 1e-9);
}

TEST (MidiImport, SmpteFilesKeepTheirOwnTempoHoweverSlowOrFast)
{
    // 25 frames of 40 ticks: 1000 ticks a second. A note from 1 s to 2.5 s at the file's tempo.
    struct Case
    {
        int microsPerQuarter;
        double bpm;
    };
    ScratchFolder folder ("smpte-tempo");
    for (const auto& c : {Case{6000000, 10.0}, Case{50000, 1200.0}, Case{1000000, 60.0}})
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (c.microsPerQuarter), 0);
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 1000);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 2500);
        juce::MidiFile midi;
        midi.setSmpteTimeFormat (25, 40);
        midi.addTrack (track);
        const auto file = folder.file ("smpte" + juce::String (c.microsPerQuarter) + ".mid");
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk ());
            midi.writeTo (out, 1);
        }

        // The Import command's reader, which hands a ".mid" to the MIDI import.
        const auto notes = readMpeFile (file);
        ASSERT_EQ (notes.size (), 1u) << c.bpm;
        EXPECT_NEAR (notes[0].start, 1.0 * c.bpm / 60.0, 1e-9) << c.bpm << " bpm";
        EXPECT_NEAR (notes[0].len, 1.5 * c.bpm / 60.0, 1e-9) << c.bpm << " bpm";
    }
}

TEST (MidiImport, EdgeCases)
{
    using M = juce::MidiMessage;

    EXPECT_TRUE (importMidiFile (fileOf ({{0, M::controllerEvent (1, 7, 100)}})).notes.empty ());

    // Short notes come in a quarter beat long; velocity 0 ends a note; no note-off, no note.
    auto r = importMidiFile (fileOf ({{0, M::noteOn (1, 60, (juce::uint8) 100)},
                                      {2, M::noteOn (1, 60, (juce::uint8) 0)},
                                      {10, M::noteOn (1, 61, (juce::uint8) 1)}}));
    ASSERT_EQ (r.notes.size (), 1u);
    EXPECT_DOUBLE_EQ (r.notes[0].len, 0.25);
    EXPECT_EQ (r.bendRange, 2.0);

    // One channel: bends at 2 semitones, pan ignored, an unchanging pressure is two points.
    r = importMidiFile (fileOf ({{0, M::channelPressureChange (1, 64)},
                                 {0, M::controllerEvent (1, 10, 20)},
                                 {0, M::noteOn (1, 60, (juce::uint8) 90)},
                                 {240, M::pitchWheel (1, 16383)},
                                 {480, M::noteOff (1, 60)}}));
    ASSERT_EQ (r.notes.size (), 1u);
    EXPECT_EQ (r.notesWithPitchCurve, 1);
    EXPECT_NEAR (r.notes[0].pitchOffsetAt (0.9), 2.0 * 8191.0 / 8192.0, 1e-9);
    ASSERT_EQ (r.notes[0].PressP.size (), 2u);
    EXPECT_NEAR (r.notes[0].PressP[0].t, 0.0, 1e-12);
    EXPECT_NEAR (r.notes[0].PressP[1].t, 1.0, 1e-12);
    EXPECT_NEAR (r.notes[0].PressP[1].v, 64.0 / 127.0, 1e-12);
    EXPECT_TRUE (r.notes[0].PanP.empty ());
    EXPECT_FALSE (r.notes[0].paEd);

    // Bends within 1e-4 of centre make no curve.
    r = importMidiFile (
        fileOf ({{0, M::noteOn (1, 60, (juce::uint8) 90)}, {100, M::pitchWheel (1, 8192)}, {480, M::noteOff (1, 60)}}));
    EXPECT_EQ (r.notesWithPitchCurve, 0);
    EXPECT_TRUE (r.notes.at (0).PP.empty ());

    // PPQ files ignore tempo changes.
    r = importMidiFile (fileOf ({{0, M::tempoMetaEvent (1000000)},
                                 {0, M::noteOn (1, 60, (juce::uint8) 90)},
                                 {240, M::tempoMetaEvent (250000)},
                                 {960, M::noteOff (1, 60)}}));
    EXPECT_DOUBLE_EQ (r.notes.at (0).len, 2.0);
}

TEST (MidiImport, ImportCurveHoldsStepsAndThinsRamps)
{
    // A step at beat 1 of a two-beat note after a quiet stretch: the old value holds until one
    // typical spacing (1/8 beat) before it.
    const std::vector<ImportPoint> steps{{0.0, 0.0}, {0.125, 0.0}, {0.25, 0.0}, {1.0, 1.0}, {1.125, 1.0}, {1.25, 1.0}};
    const auto curve = buildImportCurve (0.0, 2.0, 0.0, steps, 0.01);
    const std::vector<ImportPoint> expected{{0.0, 0.0}, {0.875 / 2.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}};
    ASSERT_EQ (curve.size (), expected.size ());
    for (size_t i = 0; i < curve.size (); ++i)
    {
        EXPECT_NEAR (curve[i].first, expected[i].first, 1e-12);
        EXPECT_NEAR (curve[i].second, expected[i].second, 1e-12);
    }

    // A dense straight ramp thins to its two ends; cut short one spacing before the note's end,
    // it runs on to 1 there.
    std::vector<ImportPoint> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back ({i / 100.0, i / 100.0});
    const auto thinned = buildImportCurve (0.0, 1.0, 0.0, ramp, 0.01);
    ASSERT_EQ (thinned.size (), 2u);
    EXPECT_NEAR (thinned[1].first, 1.0, 1e-12);
    EXPECT_NEAR (thinned[1].second, 1.0, 1e-9);

    // The same lone jump back as a sparse bend, with a centre sent at the start too: two gaps, the
    // typical spacing is still the last one, and the curve still ends on the file's centre.
    const auto jump = buildImportCurve (0.0, 4.0, 0.0, {{0.0, 0.0}, {1.0, -47.0}, {370.0 / 96.0, 0.0}}, 0.01);
    ASSERT_FALSE (jump.empty ());
    EXPECT_NEAR (jump.back ().first, 1.0, 1e-12);
    EXPECT_NEAR (jump.back ().second, 0.0, 1e-9);
}

TEST (MidiImport, TempoReaderAndDamagedFiles)
{
    ScratchFolder folder ("tempo");
    auto write = [&] (const char* name, const juce::MidiFile& midi)
    {
        const auto f = folder.file (name);
        juce::FileOutputStream out (f);
        out.setPosition (0);
        out.truncate ();
        midi.writeTo (out, 1);
        out.flush ();
        return f;
    };

    using M = juce::MidiMessage;
    EXPECT_EQ (readMidiFile (write ("slow.mid", fileOf ({{0, M::tempoMetaEvent (6000000)}}))).bpm, 20.0);
    EXPECT_EQ (readMidiFile (write ("fast.MIDI", fileOf ({{0, M::tempoMetaEvent (50000)}}))).bpm, 999.0);
    EXPECT_FALSE (readMidiFile (write ("zero.mid", fileOf ({{0, M::tempoMetaEvent (0)}}))).found);
    EXPECT_FALSE (readMidiFile (write ("tempo.txt", fileOf ({{0, M::tempoMetaEvent (500000)}}))).found);

    auto second = fileOf ({{0, M::noteOn (1, 60, (juce::uint8) 90)}});
    juce::MidiMessageSequence later;
    later.addEvent (M::tempoMetaEvent (500000), 0);
    second.addTrack (later);
    EXPECT_FALSE (readMidiFile (write ("later.mid", second)).found);

    const auto good =
        write ("good.mid", fileOf ({{0, M::noteOn (1, 60, (juce::uint8) 90)}, {480, M::noteOff (1, 60)}}));
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);

    for (size_t cut : {(size_t) 0, (size_t) 5, (size_t) 13, (size_t) 20, bytes.getSize () - 3})
    {
        const auto damaged = folder.file ("cut" + juce::String ((int) cut) + ".mid");
        damaged.replaceWithData (bytes.getData (), cut);
        juce::MidiFile midi;
        const auto read = readMidiData (damaged, midi);
        if (read.wasOk ())
            EXPECT_LE (importMidiFile (midi).notes.size (), 1u);
        else
            EXPECT_TRUE (read.getErrorMessage ().isNotEmpty ());
        EXPECT_LE (readMidiFileNotes (damaged).size (), 1u);
    }

    const auto text = folder.file ("text.mid");
    text.replaceWithText ("not a midi file at all");
    juce::MidiFile midi;
    EXPECT_EQ (readMidiData (text, midi).getErrorMessage (), "The file is not a Standard MIDI File.");
    EXPECT_TRUE (readMidiFileNotes (text).empty ());

    // Notes move to beat 0.
    const auto late = write ("late.mid", fileOf ({{960, M::noteOn (1, 60, (juce::uint8) 90)},
                                                  {1440, M::noteOff (1, 60)},
                                                  {1920, M::noteOn (1, 62, (juce::uint8) 90)},
                                                  {2400, M::noteOff (1, 62)}}));
    const auto shifted = readMidiFileNotes (late);
    ASSERT_EQ (shifted.size (), 2u);
    EXPECT_DOUBLE_EQ (shifted[0].start, 0.0);
    EXPECT_DOUBLE_EQ (shifted[1].start, 2.0);
}

// What a reader cannot time or read whole is refused with its reason, as mido refuses it too:
// nothing of a track is dropped unseen. The same file with honest bytes reads.
TEST (MidiImport, AFileThatCannotBeTimedOrReadWholeIsRefused)
{
    ScratchFolder folder ("damaged-tracks");
    const auto smf = [] (int division, std::vector<juce::uint8> track)
    {
        std::vector<juce::uint8> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
        out.push_back ((juce::uint8) (division >> 8));
        out.push_back ((juce::uint8) division);
        out.insert (out.end (), {'M', 'T', 'r', 'k', 0, 0, 0, (juce::uint8) track.size ()});
        out.insert (out.end (), track.begin (), track.end ());
        return out;
    };
    const std::vector<juce::uint8> notes{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,
                                         0x00, 0x90, 62, 100, 0x60, 0x80, 62, 0};
    auto with = [&] (std::vector<juce::uint8> before)
    {
        before.insert (before.end (), notes.begin (), notes.end ());
        before.insert (before.end (), {0x00, 0xff, 0x2f, 0x00});
        return before;
    };
    const juce::String damaged = "Track 1 of the file is damaged: an event in it runs past the end of the track.";
    const juce::String untimed = "The file gives its time division as 0, so its notes have no timing.";
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> bytes;
        juce::String error; // empty: reads
    };
    const Case cases[] = {
        {"honest.mid", smf (480, with ({0x00, 0xff, 0x01, 0x03, 'a', 'b', 'c'})), {}},
        {"meta.mid", smf (480, with ({0x00, 0xff, 0x01, 0x40, 'a', 'b', 'c'})), damaged},
        {"sysex.mid", smf (480, with ({0x00, 0xf0, 0x7f, 0x01, 0xf7})), damaged},
        {"status.mid", smf (480, with ({0x00, 60, 100})), damaged},
        {"division.mid", smf (0, with ({})), untimed},
        {"smpte.mid", smf (0xe700, with ({})), untimed},
    };
    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data (), c.bytes.size ()));
        juce::MidiFile midi;
        const auto read = readMidiData (file, midi);
        EXPECT_EQ (read.getErrorMessage (), c.error) << c.name;
        EXPECT_EQ (readMidiFileNotes (file).size (), c.error.isEmpty () ? 2u : 0u) << c.name;
        juce::ChildProcess mido;
        ASSERT_TRUE (mido.start (juce::StringArray{
            "/usr/bin/python3", "-c", "import mido, sys; mido.MidiFile(sys.argv[1])", file.getFullPathName ()}));
        mido.readAllProcessOutput ();
        ASSERT_TRUE (mido.waitForProcessToFinish (60000));
        // mido reads a division of 0 and leaves its timing to the caller.
        if (c.error != untimed)
        {
            EXPECT_EQ (mido.getExitCode () == 0, c.error.isEmpty ()) << c.name << ": mido agrees";
        }
    }
}
