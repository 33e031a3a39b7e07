/*
 * Checks what the Stamp tool plays by stepping its sound object by hand and comparing the MIDI
 * that reaches a fake host. The fixture replaces the object's clocks, key query and mouse query,
 * so time and the Space key change when a test says so. The messages pile up in the host's list
 * from the fixture's start, and each decode covers that whole list. Expected texts therefore hold
 * the earlier messages of a test as well as the latest.
 */
#include "roll/PianoRollEditor.h"
#include "tests/roll/FakeRollHost.h"
#include "tests/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
/** The Stamp tool over a fake host, with the clocks and the keys in the test's hands. */
struct StampFixture : test::RollFixture
{
    test::FakeRollHost host;
    StampSound& sound = roll.stampSound;
    juce::uint32 now = 100000;
    bool spaceDown = false;

    StampFixture ()
    {
        roll.setHost (&host);
        roll.setTool (5, 0);
        paintOnce ();
        sound.msCounter = [this] { return now; };
        sound.hiResMs = [this] { return (double) now; };
        sound.keyHeld = [this] (int key) { return key == 32 && spaceDown; };
        sound.mouseButtonHeld = [] { return false; };
        // Puts the pointer one pixel right of beat 8 and halfway down the row of note 60, clear of
        // both edges. That is why the chords below are built on 60 and start at beat 8.
        const auto& g = roll.getGeometry ();
        sound.chordMouseX = g.beatToX (8.0) + 1.0f;
        sound.chordMouseY = g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f;
    }
    // The host is a member of this fixture and is destroyed before the roll in the base class, so
    // the roll must let go of its pointer first.
    ~StampFixture () override { roll.setHost (nullptr); }

    void playAt (double beat)
    {
        roll.rollView.isPlaying = true;
        roll.rollView.playheadBeat = beat;
        sound.step ();
    }
    /** The messages sent so far, read back by python3-mido from a MIDI file: "type channel data". */
    juce::StringArray decodedByMido (const juce::String& name)
    {
        juce::MidiMessageSequence track;
        for (const auto& m : host.guiMidi)
            track.addEvent (m);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        const auto path =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".mid");
        path.getParentDirectory ().createDirectory ();
        // A JUCE FileOutputStream opens an existing file at its end, so a file left by an earlier
        // decode of the same name would otherwise be appended to.
        path.deleteFile ();
        {
            // The inner scope closes the stream, which flushes the file before Python opens it.
            juce::FileOutputStream out (path);
            file.writeTo (out);
        }
        juce::ChildProcess python;
        // mido counts channels from 0 and centres the pitch wheel on 0. Adding 1 and 8192 gives
        // the numbering JUCE uses: channels 1 to 16, wheel 0 to 16383.
        const juce::String script =
            "import mido,sys\n"
            "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
            "  if m.type=='note_on' or m.type=='note_off': print(m.type, m.channel+1, m.note, m.velocity)\n"
            "  elif m.type=='pitchwheel': print('bend', m.channel+1, m.pitch+8192)\n";
        if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script, path.getFullPathName ()}))
            return {};
        // Reads until the script closes its output, so a long listing can't block it on a full
        // pipe; the wait after it is then short.
        const auto output = python.readAllProcessOutput ();
        python.waitForProcessToFinish (20000);
        return juce::StringArray::fromLines (output.trim ());
    }
    // Leaves out the bend lines, so that a test can compare the exact order of note messages
    // alone.
    static juce::StringArray onlyNotes (const juce::StringArray& lines)
    {
        juce::StringArray notes;
        for (const auto& l : lines)
            if (l.startsWith ("note"))
                notes.add (l);
        return notes;
    }
};
} // namespace

TEST_F (StampFixture, ABlockChordSoundsThroughItsSpanOneChannelANoteFromFifteenDown)
{
    sound.chordIntervals = {0, 4, 7, 10};
    // With this option the expected list gains note 48, an octave below the root 60, after the
    // four chord notes.
    sound.chordBassOption = 1;
    sound.auditionArmed = true;
    playAt (7.9);
    EXPECT_TRUE (host.guiMidi.empty ()) << "before the chord's span";
    playAt (8.0);
    // Further steps inside the span must not start the chord again: the list below has each
    // note_on once, although three steps fall between beats 8 and 12.
    playAt (10.0);
    playAt (11.99);
    EXPECT_TRUE (sound.auditionSounding);
    playAt (12.0);
    EXPECT_FALSE (sound.auditionSounding) << "the span ends before beat 12";
    const auto notes = onlyNotes (decodedByMido ("stamp-block-chord"));
    // The bass goes one channel below the next unused one: 15, 14, 13, 12 for the chord, 10 for it.
    EXPECT_EQ (notes.joinIntoString (" | "), "note_on 15 60 100 | note_on 14 64 100 | note_on 13 67 100 | "
                                             "note_on 12 70 100 | note_on 10 48 100 | "
                                             "note_off 15 60 0 | note_off 14 64 0 | note_off 13 67 0 | "
                                             "note_off 12 70 0 | note_off 10 48 0")
        << "python3-mido reads what the ring was given";
}

TEST_F (StampFixture, ASpaceTapShorterThanThreeHundredMillisecondsIsSilent)
{
    sound.spaceAuditionArmed = true;
    sound.spaceAuditionStartMs = now;
    spaceDown = true;
    // Space is down for 250 ms at the first step and up at the second, 283 ms after the start.
    // Neither step may send a message, not even a release.
    now += 250;
    sound.step ();
    spaceDown = false;
    now += 33;
    sound.step ();
    EXPECT_TRUE (host.guiMidi.empty ());
    EXPECT_FALSE (sound.spaceAuditionArmed);

    // Held past 300 ms, the chord under the pointer sounds until Space is let go.
    sound.spaceAuditionArmed = true;
    sound.spaceAuditionStartMs = now;
    spaceDown = true;
    // One millisecond past the limit. No intervals were set in this test, so the expected 60, 64,
    // 67 is the chord the sound object starts with.
    now += 301;
    sound.step ();
    EXPECT_EQ (onlyNotes (decodedByMido ("stamp-space")).joinIntoString (" | "),
               "note_on 15 60 100 | note_on 14 64 100 | note_on 13 67 100");
    EXPECT_TRUE (sound.keepsTickRunning ());
    spaceDown = false;
    sound.step ();
    // Three starts from before plus three releases, since the host's list is never emptied.
    EXPECT_EQ (onlyNotes (decodedByMido ("stamp-space")).size (), 6);
    EXPECT_FALSE (sound.keepsTickRunning ());
}

TEST_F (StampFixture, GhostNotesSoundAfreshWhenTheirListChanges)
{
    std::vector<NoteData> ghost{noteOf (62, 0.0, 4.0), noteOf (65, 0.0, 4.0)};
    EXPECT_EQ (StampSound::ghostHash (ghost), StampSound::ghostHash (ghost));
    auto moved = ghost;
    // A change of 1/4096 in pitch or in length is enough to alter the hash, so a slight drag of a
    // ghost note is noticed too.
    moved[1].mp = 1.0 / 4096.0;
    EXPECT_NE (StampSound::ghostHash (moved), StampSound::ghostHash (ghost));
    moved = ghost;
    moved[0].len += 1.0 / 4096.0;
    EXPECT_NE (StampSound::ghostHash (moved), StampSound::ghostHash (ghost));

    sound.hoverTarget = true;
    sound.hoverGhost = ghost;
    sound.auditionArmed = true;
    playAt (1.0);
    EXPECT_EQ (sound.auditionChannels, std::vector<int> ({15, 14}));
    // The edit leaves the note numbers as they were, and the next step must still notice it.
    // Channels 15 and 14 come back because the old notes are released before the new ones take
    // theirs.
    sound.hoverGhost[1].mp = 0.5;
    playAt (1.5);
    EXPECT_EQ (sound.auditionChannels, std::vector<int> ({15, 14})) << "released and started again";
    const auto lines = decodedByMido ("stamp-ghost");
    // The shift is 0.5 / 48 * 8192 = 85.3, added to the centre 8192.
    EXPECT_TRUE (lines.contains ("note_off 14 65 0"));
    // A half semitone on a 48-semitone bend range: 8192 + 85.
    EXPECT_TRUE (lines.contains ("bend 14 8277"));
}

TEST_F (StampFixture, TheTickKeepsRunningWhileAManualAuditionSounds)
{
    roll.rollView.isPlaying = false;
    sound.auditionCurrentChord (false);
    ASSERT_TRUE (sound.chordAuditionManual);
    roll.timerCallback ();
    EXPECT_TRUE (roll.isTimerRunning ());
    // Another tool ends everything, and the tick stops after one idle tick.
    roll.setTool (0, 0);
    // The first callback after the tool change ends the audition and empties its notes; the second
    // finds nothing sounding and stops the timer.
    roll.timerCallback ();
    EXPECT_FALSE (sound.chordAuditionManual);
    EXPECT_TRUE (sound.auditionNotes.empty ());
    roll.timerCallback ();
    EXPECT_FALSE (roll.isTimerRunning ());
}
