/*
 * Drives the piano roll's Stamp tool against a fake host and checks which chord sounds, which
 * ghost is painted and which notes are written. Control enters through synthetic key presses,
 * mouse events and palette clicks, or through fields set by hand. StampSound::step or the roll's
 * timerCallback then acts on the new state, and the results are read from the host's recorded
 * MIDI, its chord preview fields, the sequence or a painted image. A note becomes the build target
 * once it is the single selected note and the palette has been synced, so the order is add,
 * syncFromModel, select, sync. Application settings, the stamp library and the custom chord file
 * outlive a test, so a test that changes them puts them back.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollStampGhosts.h"
#include "gui/tools/harmony/CustomChordEditor.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/visualizer/Oscilloscope.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/TuningChoice.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;
using test::noteOf;

namespace
{
/** The Stamp tool over a fake host, with the clocks and the keys in the test's hands. */
struct StampFixture : test::RollFixture
{
    // Declared here while the roll lives in the base class, so it is destroyed before the roll.
    // The destructor therefore detaches it first; otherwise the roll would keep a pointer to a
    // dead host during its own teardown.
    test::FakeRollHost host;
    // Refers to the roll's own StampSound, not to a copy, so a field set here is what the palette,
    // the key handler and the timer see as well.
    StampSound& sound = roll.stampSound;
    // Milliseconds, standing still until a test adds to them. Both clocks installed in the
    // constructor read this value, so a hold or a preview can be aged by an exact amount without
    // waiting.
    juce::uint32 now = 100000;
    // What keyHeld answers for Space. A test raises it with the press and lowers it before the
    // step that should notice the release.
    bool spaceDown = false;

    // Puts the roll into the state the tests start from: fake host attached, Stamp tool chosen,
    // one paint done, then the clocks and input queries replaced. The replacements capture this or
    // nothing, so they hold as long as the fixture does.
    StampFixture ()
    {
        roll.setHost (&host);
        roll.setTool (5, 0);
        paintOnce ();
        sound.msCounter = [this] { return now; };
        sound.hiResMs = [this] { return (double) now; };
        // Keys other than Space read as not held. A test that picks another audition key therefore
        // has to look at the sound before the next step polls the key.
        sound.keyHeld = [this] (int key) { return key == 32 && spaceDown; };
        sound.mouseButtonHeld = [] { return false; };
        const auto& g = roll.getGeometry ();
        // One pixel right of beat 8 and in the middle of row 60, clear of the grid line and of the
        // row's edges. The default chord at the pointer is therefore rooted at 60 and spans beats
        // 8 to 12.
        sound.chordMouseX = g.beatToX (8.0) + 1.0f;
        sound.chordMouseY = g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f;
    }
    ~StampFixture () override { roll.setHost (nullptr); }

    // Moves the playhead straight to the beat and runs a single step, so nothing between two calls
    // is seen. The playing flag stays set afterwards; a test that needs a stopped song clears it
    // itself.
    void playAt (double beat)
    {
        roll.rollView.isPlaying = true;
        roll.rollView.playheadBeat = beat;
        sound.step ();
    }
    /** The messages sent so far, read back by python3-mido from a MIDI file: "type channel data". */
    juce::StringArray decodedByMido (const juce::String& name)
    {
        // The host's messages are read and not removed, so a further call decodes from the
        // beginning again: after a chord of three starts and stops, the first call gave 3 note
        // lines and the later one gives 6. Tests clear host.guiMidi where they want just the newer
        // ones.
        juce::MidiMessageSequence track;
        for (const auto& m : host.guiMidi)
            track.addEvent (m);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        const auto path =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".mid");
        path.getParentDirectory ().createDirectory ();
        // A FileOutputStream on an existing file writes at its end, so an older file of the same
        // name has to go first or the new MIDI data would follow the old.
        path.deleteFile ();
        {
            // The inner scope closes the stream, which flushes it, before Python opens the same
            // path.
            juce::FileOutputStream out (path);
            file.writeTo (out);
        }
        juce::ChildProcess python;
        // mido counts channels from 0 and centres the pitch wheel on 0, so the script adds 1 and
        // 8192 to get the numbers JUCE uses: channel 14 with pitch -23 prints as "bend 15 8169".
        // Message types other than notes and bends print nothing.
        const juce::String script =
            "import mido,sys\n"
            "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
            "  if m.type=='note_on' or m.type=='note_off': print(m.type, m.channel+1, m.note, m.velocity)\n"
            "  elif m.type=='pitchwheel': print('bend', m.channel+1, m.pitch+8192)\n";
        // An interpreter that cannot be started gives an empty list, the same result as a file
        // without notes or bends.
        if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script, path.getFullPathName ()}))
            return {};
        // The output is drained before the wait for the exit. In the other order a process blocked
        // on a full pipe could not finish.
        const auto output = python.readAllProcessOutput ();
        python.waitForProcessToFinish (20000);
        // The trim removes the newline of the last print, which would otherwise add an empty entry
        // and upset the size checks.
        return juce::StringArray::fromLines (output.trim ());
    }
    /** The pitches of the notes handed to the host's chord preview, lowest first. */
    std::vector<int> previewPitches () const
    {
        // Sorted so that a test can name a chord from its lowest note up. Tests that care about
        // the order in which the host received the notes read host.chordPreviewNotes directly.
        std::vector<int> pitches;
        for (const auto& n : host.chordPreviewNotes)
            pitches.push_back (n.nn);
        std::sort (pitches.begin (), pitches.end ());
        return pitches;
    }
    /** A press on one of the shown palette's controls. */
    void clickPalette (juce::Rectangle<float> StampPalette::Layout::*control);
    /** A note at 60 from beat 0 to 4, selected alone: the Stamp's build target. */
    int targetANoteAt60 ()
    {
        // The first sync brings the palette up to date before anything is selected; the second,
        // after the selection, makes the note the target. The note covers beats 0 to 4, well away
        // from the pointer's chord at 8 to 12, so a sound at beat 1 can come just from the target.
        const int id = sequence.addNote (noteOf (60, 0.0, 4.0));
        roll.syncFromModel ();
        roll.stampPalette.sync ();
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        roll.stampPalette.sync ();
        return id;
    }
    static juce::StringArray onlyNotes (const juce::StringArray& lines)
    {
        // Drops the bend lines, so an expected text can list starts and stops without the pitch
        // wheel messages sent around them.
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
    roll.chordPaletteState.chordBassOn = true;
    sound.auditionArmed = true;
    playAt (7.9);
    EXPECT_TRUE (host.guiMidi.empty ()) << "before the chord's span";
    playAt (8.0);
    // Further steps inside the span must not start the chord again; the expected text holds one
    // note_on for a pitch.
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

// Times a Space press by hand through the armed flag and its start time. Below 300 ms it counts as
// a tap, which stays silent and disarms the hold; beyond that the chord sounds as long as keyHeld
// reports Space.
TEST_F (StampFixture, ASpaceTapShorterThanThreeHundredMillisecondsIsSilent)
{
    sound.spaceAuditionArmed = true;
    sound.spaceAuditionStartMs = now;
    spaceDown = true;
    now += 250;
    sound.step ();
    spaceDown = false;
    // The release is noticed at 250 + 33 = 283 ms, still under the limit, so the press ends as a
    // tap.
    now += 33;
    sound.step ();
    EXPECT_TRUE (host.guiMidi.empty ());
    EXPECT_FALSE (sound.spaceAuditionArmed);

    // Held past 300 ms, the chord under the pointer sounds until Space is let go.
    sound.spaceAuditionArmed = true;
    sound.spaceAuditionStartMs = now;
    spaceDown = true;
    // One millisecond past the limit is enough. This audition uses channels 2 upward at velocity
    // 80, which tells it apart from the play-along on channels 15 downward at velocity 100.
    now += 301;
    sound.step ();
    EXPECT_EQ (onlyNotes (decodedByMido ("stamp-space")).joinIntoString (" | "),
               "note_on 2 60 80 | note_on 3 64 80 | note_on 4 67 80");
    EXPECT_TRUE (sound.keepsTickRunning ());
    spaceDown = false;
    sound.step ();
    // The whole recording is decoded again, so the count is the three starts from before plus
    // their three releases.
    EXPECT_EQ (onlyNotes (decodedByMido ("stamp-space")).size (), 6);
    EXPECT_FALSE (sound.keepsTickRunning ());
}

TEST_F (StampFixture, GhostNotesSoundAfreshWhenTheirListChanges)
{
    // Equal lists have to hash equally, and a change of 1/4096 in a micro-pitch or a length has to
    // change the hash. A hash that missed such a change would leave the old notes sounding under a
    // ghost that has already moved.
    std::vector<NoteData> ghost{noteOf (62, 0.0, 4.0), noteOf (65, 0.0, 4.0)};
    EXPECT_EQ (StampSound::ghostHash (ghost), StampSound::ghostHash (ghost));
    auto moved = ghost;
    moved[1].mp = 1.0 / 4096.0;
    EXPECT_NE (StampSound::ghostHash (moved), StampSound::ghostHash (ghost));
    moved = ghost;
    moved[0].len += 1.0 / 4096.0;
    EXPECT_NE (StampSound::ghostHash (moved), StampSound::ghostHash (ghost));

    // The play-along sounds the chord built on the selected note; a target moved up a tone
    // builds new ghost notes, which sound afresh.
    const int id = targetANoteAt60 ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    sound.auditionArmed = true;
    playAt (1.0);
    // Two channels for the two built notes, 64 and 67. The target itself is left out, since the
    // song already plays it.
    EXPECT_EQ (sound.auditionChannels, std::vector<int> ({15, 14}));
    // The built note just gives getNote an object to fill. Pitch 62 is then written back under the
    // same id, so the selection, and with it the target, stays on the note.
    auto target = noteOf (60, 0.0, 4.0).build ();
    ASSERT_TRUE (sequence.getNote (id, target));
    target.nn = 62;
    sequence.replaceNote (id, target);
    roll.syncFromModel ();
    // Still inside the note's span from 0 to 4, so the difference comes from the pitch alone: 62 +
    // 4 = 66 and 62 + 7 = 69. The channels are again 15 and 14 because the old notes were released
    // before the new ones took their place.
    playAt (1.5);
    EXPECT_EQ (sound.auditionNotes, std::vector<int> ({66, 69}));
    EXPECT_EQ (sound.auditionChannels, std::vector<int> ({15, 14})) << "released and started again";
    const auto lines = decodedByMido ("stamp-ghost");
    EXPECT_TRUE (lines.contains ("note_off 14 67 0")) << lines.joinIntoString (" | ");
    EXPECT_TRUE (lines.contains ("note_on 14 69 100")) << lines.joinIntoString (" | ");
}

// A sounding audition needs the timer, since the steps it runs are what end the audition. Passing
// false starts an audition that is not held by a key, and the timer must keep running although no
// song plays.
TEST_F (StampFixture, TheTickKeepsRunningWhileAManualAuditionSounds)
{
    roll.rollView.isPlaying = false;
    sound.auditionCurrentChord (false);
    ASSERT_TRUE (sound.chordAuditionManual);
    roll.timerCallback ();
    EXPECT_TRUE (roll.isTimerRunning ());
    // Another tool ends everything, and the tick stops after one idle tick.
    roll.setTool (0, 0);
    // The first callback under the other tool ends the audition and still counts as busy; the
    // second finds nothing to do and stops the timer. Checking after the first alone would find it
    // running.
    roll.timerCallback ();
    EXPECT_FALSE (sound.chordAuditionManual);
    EXPECT_TRUE (sound.previewMidiNotes.empty ());
    roll.timerCallback ();
    EXPECT_FALSE (roll.isTimerRunning ());
}

namespace
{
juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    // Builds a single left click without a drag, using the same point for the position and for the
    // place where the button went down. The point is in the component's own coordinates, so
    // palette layout rectangles can be passed for the palette and roll geometry for the roll.
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

std::vector<juce::String> placedText (const std::vector<StampSound::Placed>& placed)
{
    std::vector<juce::String> out;
    for (const auto& p : placed)
        out.push_back (juce::String (p.pitch) + "@" + juce::String (p.start, 2) + "+" + juce::String (p.length, 2));
    return out;
}

int countNotes (const std::vector<juce::MidiMessage>& messages, bool on)
{
    // JUCE counts a note-on with velocity 0 as a note-off, so such a message goes to the releases
    // here.
    int n = 0;
    for (const auto& m : messages)
        n += (on ? m.isNoteOn () : m.isNoteOff ()) ? 1 : 0;
    return n;
}
// Takes a pointer to a Layout member, so the rectangle is looked up in the layout as it is at the
// moment of the click. A failed ASSERT leaves this helper and not the calling test.
void StampFixture::clickPalette (juce::Rectangle<float> StampPalette::Layout::*control)
{
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, (palette->layOut ().*control).getCentre ()));
}
} // namespace

// Compares block and arpeggiated placements as text. With the arpeggio on, the span is filled with
// steps that run through the chord again until it ends.
TEST_F (StampFixture, TheArpeggioShapesThePlacedChordAndItsBass)
{
    sound.chordIntervals = {0, 4, 7};
    using V = std::vector<juce::String>;
    EXPECT_EQ (placedText (sound.chordPlacement (60, 0.0, 1.0)), (V{"60@0.00+1.00", "64@0.00+1.00", "67@0.00+1.00"}));
    roll.chordPaletteState.chordArpOn = true;
    roll.chordPaletteState.chordArpRate = 4; // 1/16: a quarter beat
    // The gate is a share of the step: a quarter beat times 0.8 gives notes 0.20 long. One beat
    // holds four such steps, so after 60, 64 and 67 the fourth returns to 60.
    roll.chordPaletteState.chordArpGate = 0.8;
    EXPECT_EQ (placedText (sound.chordPlacement (60, 0.0, 1.0)),
               (V{"60@0.00+0.20", "64@0.25+0.20", "67@0.50+0.20", "60@0.75+0.20"}));

    roll.chordPaletteState.chordBassOn = true; // an octave below, held under the arpeggio
    // Four arpeggio steps and the held bass make five entries. The bass comes last in the list and
    // covers the whole beat.
    auto placed = placedText (sound.chordPlacement (60, 2.0, 1.0));
    ASSERT_EQ (placed.size (), 5u);
    EXPECT_EQ (placed.back (), "48@2.00+1.00");
    // Taking part, the bass fills the first step and moves the chord's notes one step on. The four
    // steps then hold 48, 60, 64 and 67, with no room for a repeat and no held bass beside them.
    roll.chordPaletteState.chordBassInArp = true;
    placed = placedText (sound.chordPlacement (60, 2.0, 1.0));
    EXPECT_EQ (placed, (V{"48@2.00+0.20", "60@2.25+0.20", "64@2.50+0.20", "67@2.75+0.20"})) << "the bass takes part";

    sound.chordIntervals = {0};
    EXPECT_EQ (placedText (sound.chordPlacement (60, 0.0, 1.0)).front (), "60@0.00+1.00") << "one note is no arpeggio";
}

// Arms the play-along through the real key path and then drives the playhead by hand. The roll's
// key handler and StampSound both act on the same Space press here, so they have to agree on who
// arms and who disarms.
TEST_F (StampFixture, SpaceArmsThePlayAlongAndWithTheArpeggioOnItSoundsItsStepsOneAtATime)
{
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, palette->layOut ().arpPill.getCentre ()));
    ASSERT_TRUE (roll.chordPaletteState.chordArpOn) << "the palette's arpeggio reaches the Stamp";
    ASSERT_EQ (roll.chordPaletteState.chordArpRate, 3) << "eighths";
    // Cleared so that the decoded text starts with the play-along and holds nothing from the click
    // on the palette.
    host.guiMidi.clear ();

    // The key handler keeps a clock of its own. Pointing it at the same time lets the test decide
    // how far apart two presses are.
    roll.keyDispatch.msCounter = [this] { return (juce::int64) now; };
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (sound.auditionArmed) << "the Space that starts playback arms the play-along";
    // The chord at the pointer spans beats 8 to 12; its arpeggio steps each half a beat, 0.4 long.
    for (const double beat : {7.9, 8.0, 8.2, 8.45, 8.5, 9.0, 12.0})
        playAt (beat);
    EXPECT_EQ (onlyNotes (decodedByMido ("stamp-arpeggio")).joinIntoString (" | "),
               "note_on 15 60 100 | note_off 15 60 0 | note_on 15 64 100 | note_off 15 64 0 | "
               "note_on 15 67 100 | note_off 15 67 0")
        << "one step at a time, never the block chord";

    // A stop that was no Space leaves it armed for the next start; the next Space lets it go and
    // the tick may rest.
    roll.rollView.isPlaying = false;
    sound.step ();
    EXPECT_TRUE (sound.auditionArmed);
    EXPECT_TRUE (sound.keepsTickRunning ());
    // Well past the 200 ms within which a further Space is taken for a repeat of the last press,
    // so this one counts as new.
    now += 1000;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    sound.step ();
    EXPECT_FALSE (sound.auditionArmed);
    EXPECT_FALSE (sound.keepsTickRunning ());
}

// Checks the brief audition that follows a click on a chord. Its release is a real timed callback,
// so the message loop has to run; moving the fixture's clock would not fire it.
TEST_F (StampFixture, APaletteChangeSoundsTheChordForAMoment)
{
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // Stands for a button held down on the roll. While it is true the release is put off, and it
    // goes through once the flag drops.
    bool held = true;
    sound.mouseHeldOnRoll = [&held] { return held; };
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    EXPECT_EQ (countNotes (host.guiMidi, true), 3) << "the minor chord sounds";
    // Runs longer than the 450 ms a brief audition lasts, so the release has had its turn and was
    // held back by the button.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (700);
    EXPECT_EQ (countNotes (host.guiMidi, false), 0) << "held while a button is down on the roll";
    held = false;
    // Polls instead of sleeping a fixed time, since the postponed release comes at a moment the
    // test does not control.
    test::pumpUntil ([&] { return countNotes (host.guiMidi, false) >= 3; });
    EXPECT_EQ (countNotes (host.guiMidi, false), 3);

    // The preview switch silences the Stamp.
    host.guiMidi.clear ();
    palette->mouseDown (pressAt (*palette, palette->layOut ().speaker.getCentre ()));
    EXPECT_FALSE (roll.chordPaletteState.chordPreviewOn);
    EXPECT_EQ (roll.notices.toastText (), "Chord preview off (the song still plays)");
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[2].getCentre ()));
    EXPECT_EQ (countNotes (host.guiMidi, true), 0);
    palette->mouseDown (pressAt (*palette, palette->layOut ().speaker.getCentre ()));
    EXPECT_EQ (roll.notices.toastText (), "Chord preview on");
    EXPECT_EQ (countNotes (host.guiMidi, true), 0) << "turning it on makes no sound by itself";
}

// Follows the audition key from the click on the chip to its use and its reset. While the palette
// captures, a key press goes to the capture first: it is refused with a notice and the wait goes
// on, or it is taken and the wait ends.
TEST_F (StampFixture, TheAuditionKeyIsPickedOnTheChipAndHeldToHear)
{
    struct Restore
    {
        // The key is stored in settings shared by the whole test process. Restoring it in a
        // destructor also covers an ASSERT that leaves the test early; an empty string brings back
        // Shift+Space.
        ~Restore () { AppSettings::instance ().set (&AppSettings::stampAuditionKey, juce::String ()); }
    } restore;
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    EXPECT_EQ (palette->auditionKeyText, "Shift+Space");
    palette->mouseDown (pressAt (*palette, palette->layOut ().keyChip.getCentre ()));
    ASSERT_TRUE (palette->capturingKey);

    // The refused press still returns true, so it is used up and does not also act as the roll's
    // own Return command.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (roll.notices.title (), "Pick another key");
    EXPECT_EQ (roll.notices.detail (), "That key edits the roll everywhere. Esc keeps Shift+Space.");
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')));
    EXPECT_TRUE (roll.notices.detail ().startsWith ("Ctrl shortcuts"));
    EXPECT_TRUE (palette->capturingKey) << "the capture goes on";

    // Without the focus no further key press would arrive, so the wait is ended here and the chip
    // has to be clicked again before the next pick.
    roll.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (palette->capturingKey) << "the roll's focus went, the capture with it";
    palette->mouseDown (pressAt (*palette, palette->layOut ().keyChip.getCentre ()));
    ASSERT_TRUE (palette->capturingKey);

    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('h', 0, 'h')));
    EXPECT_FALSE (palette->capturingKey);
    EXPECT_TRUE (AppSettings::instance ().stampAuditionKey.isNotEmpty ());
    EXPECT_EQ (palette->auditionKeyText, "H");
    EXPECT_EQ (roll.notices.title (), "Audition key: H");
    EXPECT_TRUE (palette->auditionKeyCustom);
    // The Stamp tool's icon in the header names the key it now listens to.
    roll.mouseMove (pressAt (roll, roll.toolIconLayout ().button (5).getCentre ()));
    EXPECT_TRUE (roll.gestures.hoverHint.contains ("]  |  H / Hold Space: Preview active chord  |  Scroll: Chord"))
        << roll.gestures.hoverHint;

    // Held with the Stamp tool, the new key sounds the chord at the pointer.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('h', 0, 'h')));
    EXPECT_TRUE (sound.auditionByKey);
    EXPECT_EQ (countNotes (host.guiMidi, true), 3);

    palette->mouseDown (pressAt (*palette, palette->layOut ().resetButton.getCentre ()));
    EXPECT_TRUE (AppSettings::instance ().stampAuditionKey.isEmpty ());
    EXPECT_EQ (roll.notices.detail (), "Back to the default.");
    EXPECT_EQ (RollStampPalette::stampAuditionKeyText (
                   juce::KeyPress (juce::KeyPress::F5Key, juce::ModifierKeys::altModifier, 0)),
               "Alt+F5");

    // A press on the roll outside the field ends the wait too; the next key is no pick.
    palette->mouseDown (pressAt (*palette, palette->layOut ().keyChip.getCentre ()));
    ASSERT_TRUE (palette->capturingKey);
    const juce::Point<float> keys (4.0f, (float) roll.getHeight () * 0.5f);
    roll.mouseDown (pressAt (roll, keys));
    roll.mouseUp (pressAt (roll, keys));
    EXPECT_FALSE (palette->capturingKey);
    // With the wait over, J is an ordinary key for the roll and the stored setting has to stay
    // empty.
    roll.keyPressed (juce::KeyPress ('j', 0, 'j'));
    EXPECT_TRUE (AppSettings::instance ().stampAuditionKey.isEmpty ());
}

// Picks several keys in turn and reads the sentence shown for each. It names the commands the key
// gives up while the Stamp tool is active, or explains how to hold the key when there is no such
// command.
TEST_F (StampFixture, ANewAuditionKeyNamesWhatItNoLongerDoesInStamp)
{
    struct Restore
    {
        ~Restore () { AppSettings::instance ().set (&AppSettings::stampAuditionKey, juce::String ()); }
    } restore;
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // One complete pick: click the chip, press the key, check that the capture has ended and
    // return the notice's detail line. The key stays set until the next pick, so the comparisons
    // run against the roll's shortcuts while another audition key is in force.
    const auto pick = [&] (const juce::KeyPress& key)
    {
        palette->mouseDown (pressAt (*palette, palette->layOut ().keyChip.getCentre ()));
        EXPECT_TRUE (palette->capturingKey);
        EXPECT_TRUE (roll.keyPressed (key));
        EXPECT_FALSE (palette->capturingKey);
        return roll.notices.detail ();
    };
    const juce::String after = " (the rest of the time it works as before).";

    EXPECT_EQ (pick (juce::KeyPress ('b', 0, 'b')), "In Stamp it now auditions instead of Brush" + after);
    EXPECT_EQ (roll.notices.title (), "Audition key: B");
    EXPECT_EQ (pick (juce::KeyPress ('H', juce::ModifierKeys::shiftModifier, 'H')),
               "In Stamp it now auditions instead of Select" + after)
        << "the alternative key counts, compared in lower case";
    // F5 clashes with no command here, so the text falls back to the plain instruction.
    EXPECT_EQ (pick (juce::KeyPress (juce::KeyPress::F5Key)), "Hold it with the Stamp tool to hear the chord.");

    // With the computer keyboard playing notes, Z has two uses, a shortcut and a note. Both are
    // listed, joined by a comma.
    roll.keyboardNotes.computerKeyboardMidiOn = true;
    EXPECT_EQ (pick (juce::KeyPress ('z', 0, 'z')),
               "In Stamp it now auditions instead of Zoom to Fit, a Keyboard MIDI note" + after);
    roll.keyboardNotes.computerKeyboardMidiOn = false;
}

TEST_F (StampFixture, AReleaseEndsOnlyNotesOnAChannelAndAKeyThatExist)
{
    // The two lists are read side by side: pitch 60 goes with channel 2, 128 with 3, 61 with 0 and
    // 62 with 17. MIDI has pitches 0 to 127 and channels 1 to 16, so just the first pair may be
    // sent. The list is emptied even where an entry sent nothing.
    sound.auditionNotes = {60, 128, 61, 62};
    sound.auditionChannels = {2, 3, 0, 17};
    sound.releaseAuditionNotes ();
    EXPECT_EQ (decodedByMido ("stamp-release-range").joinIntoString (" | "), "note_off 2 60 0 | bend 2 8192")
        << "note 128, channel 0 and channel 17 send nothing";
    EXPECT_TRUE (sound.auditionNotes.empty ());
}

// With the preview switched off, a Space press reaches the song alone. Neither the play-along nor
// the timed hold may be armed, because either of them would sound the chord later from step.
TEST_F (StampFixture, WithTheChordPreviewOffSpaceOnlyPlaysAndStopsTheSong)
{
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, palette->layOut ().speaker.getCentre ()));
    ASSERT_FALSE (roll.chordPaletteState.chordPreviewOn);
    host.guiMidi.clear ();

    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (sound.auditionArmed) << "no play-along while the preview is off";
    EXPECT_FALSE (sound.spaceAuditionArmed) << "nor a hold to time";
    spaceDown = true;
    // Longer than the 300 ms hold limit, with the playhead then inside the span from 8 to 12. Both
    // ways to a sound are given their chance and stay silent.
    now += 400;
    for (const double beat : {8.0, 9.0, 10.0})
        playAt (beat);
    spaceDown = false;
    EXPECT_TRUE (onlyNotes (decodedByMido ("stamp-preview-off")).isEmpty ()) << "the chord at the pointer stays silent";
}

// Takes a custom chord from the editor into the tool state, the palette selection, the Stamp's
// intervals and the file. The file is removed before and after, so chords stored by an earlier run
// do not count and none are left behind.
TEST_F (StampFixture, CustomChordsAreMadeSavedAndDeletedFromThePalette)
{
    const auto file = settingsFolder ().getChildFile ("custom_chords.json");
    file.deleteFile ();
    roll.toolState.customChords.clear ();
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, palette->layOut ().createPill.getCentre ()));
    auto* editor = roll.stampPalette.editor ();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds (), roll.getLocalBounds ()) << "it dims the whole roll";
    // Name and intervals are set directly in place of typing and clicking; the save is what this
    // part is about.
    editor->name = "Dream";
    editor->intervals = {0, 5, 7, 11};
    const auto panel = editor->panelBounds ();
    // The point is an offset from the panel's corner that falls on Save. A change to the panel's
    // layout has to be matched here.
    editor->mouseDown (pressAt (*editor, panel.getPosition () + juce::Point<float> (275.0f, 242.0f)));
    // Gives the message loop 50 ms, so that a close carried out after the click has been handled
    // is done before the editor is looked up again.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (roll.stampPalette.editor (), nullptr) << "Save closes it";
    ASSERT_EQ (roll.toolState.customChords.size (), 1u);
    EXPECT_EQ (palette->state.chordFamilyIndex, customChordFamily);
    EXPECT_EQ (palette->state.chordTypeIndex, 0);
    EXPECT_EQ (sound.chordIntervals, (std::vector<int>{0, 5, 7, 11})) << "the Stamp places the new chord";
    std::vector<CustomChord> read;
    // Read back by the loader into a separate list, which shows that the chord was written to disk
    // and not merely kept in memory.
    ASSERT_TRUE (loadCustomChordsFile (file, read));
    ASSERT_EQ (read.size (), 1u);
    EXPECT_EQ (read[0].name, "Dream");

    // Edit keeps the place; Delete empties the family and keeps it selected.
    roll.stampPalette.openCustomChordEditor (0);
    ASSERT_NE (roll.stampPalette.editor (), nullptr);
    EXPECT_EQ (roll.stampPalette.editor ()->name, "Dream");
    roll.stampPalette.closeEditor ();
    // Deleting the last chord leaves the family selected with type index 0 although its list is
    // now empty, so code that uses this index has to allow for an empty family. The file remains
    // and loads as an empty list.
    roll.stampPalette.deleteCustomChord (0);
    EXPECT_TRUE (roll.toolState.customChords.empty ());
    EXPECT_EQ (palette->state.chordFamilyIndex, customChordFamily);
    EXPECT_EQ (palette->state.chordTypeIndex, 0);
    ASSERT_TRUE (loadCustomChordsFile (file, read));
    EXPECT_TRUE (read.empty ());
    file.deleteFile ();
}

namespace
{
juce::Image paintGhosts (PianoRollEditor& roll)
{
    auto* layer = roll.stampPalette.ghostLayer ();
    // The image starts fully transparent, so alpha 0 at a pixel means that nothing was painted
    // there. The lower bound of 1 keeps a layer without a size from asking for an empty image.
    // Pixels are in the layer's coordinates, so callers subtract the layer's position from roll
    // coordinates.
    juce::Image image (juce::Image::ARGB, std::max (1, layer->getWidth ()), std::max (1, layer->getHeight ()), true);
    juce::Graphics g (image);
    layer->paintEntireComponent (g, true);
    return image;
}
} // namespace

// Samples single pixels of the painted ghost layer where a chord note should or should not be. It
// covers the plain chord, bass and arpeggio colours, the pointer over the palette, and the pattern
// on the second tab.
TEST_F (StampFixture, TheGhostShowsTheChordAtThePointerAndThePatternOnItsTab)
{
    EXPECT_EQ (stampChordGhostText ("C4", "Major", 0, 4.0), "C4 Major | 4.00b");
    EXPECT_EQ (stampChordGhostText ("D4", "Minor", 2, 1.5), "D4 Minor (2nd Inv) | 1.50b");

    roll.stampPalette.sync ();
    auto* layer = roll.stampPalette.ghostLayer ();
    ASSERT_NE (layer, nullptr);
    EXPECT_TRUE (layer->isVisible ());
    // Both start as true, so a false for clicks must have been written by the call.
    bool clicks = true, childClicks = true;
    layer->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "clicks go through to the roll";
    const auto& g = roll.getGeometry ();
    // A root in the middle of the shown rows, so that its bass an octave down shows too.
    const int root = g.yToNoteNumber (g.noteArea ().getCentreY ()) + 6;
    // The root lies six rows above the middle. The samples reach from its third, ten rows above
    // the middle, to its bass, six rows below, and 21 rows leave 10.5 on either side.
    ASSERT_GT (g.noteArea ().getHeight (), 21.0f * g.pixelsPerRow ()) << g.pixelsPerRow ();
    const juce::Point<float> pointer (g.beatToX (2.0) + 3.0f, g.noteNumberToY (root) + g.pixelsPerRow () / 2.0f);
    roll.stampPalette.pointerMoved (pointer);
    const auto origin = layer->getPosition ().toFloat ();
    // Reads the pixel 6 px right of the beat and in the middle of the pitch's row, which keeps it
    // off the note's left edge and off the row lines.
    const auto at = [&] (const juce::Image& image, int pitch, double beat)
    {
        const auto p =
            juce::Point<float> (g.beatToX (beat) + 6.0f, g.noteNumberToY (pitch) + g.pixelsPerRow () / 2.0f) - origin;
        return image.getPixelAt ((int) p.x, (int) p.y);
    };
    auto image = paintGhosts (roll);
    EXPECT_GT (at (image, root + 4, 2.0).getAlpha (), 40) << "the major third is a ghost";
    EXPECT_EQ (at (image, root + 2, 2.0).getAlpha (), 0) << "nothing between the chord's notes";

    // The bass is amber, the arpeggio green.
    roll.chordPaletteState.chordBassOn = true;
    roll.chordPaletteState.chordArpOn = true;
    // One step a beat puts the root at beat 2 and the third at beat 3. The third therefore
    // disappears from the place where the block chord had shown it.
    roll.chordPaletteState.chordArpRate = 2; // a beat a step
    image = paintGhosts (roll);
    const auto bass = at (image, root - 12, 2.0);
    EXPECT_GT (bass.getRed (), bass.getBlue () + 40) << "amber bass";
    const auto step = at (image, root, 2.0);
    EXPECT_GT (step.getGreen (), step.getBlue ()) << "green arpeggio";
    EXPECT_EQ (at (image, root + 4, 2.0).getAlpha (), 0) << "the third sounds on the next step";
    EXPECT_GT (at (image, root + 4, 3.0).getAlpha (), 40);

    // Over the palette nothing is drawn.
    roll.stampPalette.pointerMoved (roll.stampPalette.get ()->getBounds ().getCentre ().toFloat ());
    image = paintGhosts (roll);
    EXPECT_EQ (at (image, root, 2.0).getAlpha (), 0);

    // The Patterns tab shows the picked pattern.
    auto& library = stampLibrary ();
    // The library is shared between tests, so its stamps are kept here and put back at the end.
    const auto kept = library.stamps;
    Stamp riff;
    riff.name = "Riff";
    // The first note keeps its default offsets, while the second lies one beat later and five
    // semitones lower. The extent is computed again after the edit because it is derived from the
    // notes.
    riff.notes.resize (2);
    riff.notes[1].beatOffset = 1.0;
    riff.notes[1].pitchOffset = -5;
    riff.recomputeExtent ();
    library.stamps = {riff};
    auto* palette = roll.stampPalette.get ();
    palette->stampPaletteTab = 1;
    palette->selectedPatternIndex = 0;
    roll.stampPalette.pointerMoved (pointer);
    image = paintGhosts (roll);
    // Held over the pointer's octave: the lowest note on its C, the others at their offsets above it.
    const int low = root / 12 * 12;
    EXPECT_GT (at (image, low + 5, 2.0).getAlpha (), 40) << "the pattern's first note";
    EXPECT_GT (at (image, low, 3.0).getAlpha (), 40) << "the pattern's second note, its lowest";
    EXPECT_EQ (at (image, low + 9, 2.0).getAlpha (), 0);
    library.stamps = kept;
    palette->stampPaletteTab = 0;
}

// Goes from a selected note through its ghost and the Add chord button to the written chord. The
// source note stays in the chord, and the new notes take its start and length.
TEST_F (StampFixture, TheSelectedNoteShowsItsChordAndAddChordWritesItAsOneStep)
{
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    auto& view = roll.rollView;
    view.selectedNoteIds = {id};
    view.focusedNoteId = id;
    roll.stampPalette.sync ();
    const auto* target = chordBuildTarget (roll.chordBuild);
    ASSERT_NE (target, nullptr) << "the single selected note is the target";
    const auto ghost = buildChordOnNote (roll.chordBuild, *target);
    ASSERT_EQ (ghost.size (), 2u);
    EXPECT_EQ (ghost[0].nn, 64);
    EXPECT_EQ (ghost[1].nn, 67);
    EXPECT_DOUBLE_EQ (ghost[1].start, 4.0);
    EXPECT_DOUBLE_EQ (ghost[1].len, 2.0);

    const auto& g = roll.getGeometry ();
    // The pointer is parked far from the note, so whatever is painted near beats 4 to 6 belongs to
    // the target. The same place is sampled later to show that the pointer's own chord gives way.
    roll.stampPalette.pointerMoved ({g.beatToX (12.0), g.noteNumberToY (40)});
    // The button's rectangle is read after this paint, since painting the ghost is what places it.
    auto image = paintGhosts (roll);
    const auto* palette = roll.stampPalette.get ();
    const auto button = palette->addChordButton;
    ASSERT_FALSE (button.isEmpty ()) << "the Add chord button is drawn";
    EXPECT_LE (button.getRight (), g.beatToX (6.0) + 0.5f) << "it ends at the note's end";
    EXPECT_LT (button.getBottom (), g.noteNumberToY (67)) << "above the highest ghost";
    const auto origin = roll.stampPalette.ghostLayer ()->getPosition ().toFloat ();
    const auto ghostPixel =
        image.getPixelAt ((int) (g.beatToX (5.0) - origin.x), (int) (g.noteNumberToY (64) + 4.0f - origin.y));
    EXPECT_GT (ghostPixel.getAlpha (), 20) << "the third's ghost";
    EXPECT_EQ (
        image.getPixelAt ((int) (g.beatToX (12.0) - origin.x), (int) (g.noteNumberToY (40) - origin.y)).getAlpha (), 0)
        << "no chord at the pointer while a target shows";

    // The button shows the pointing hand; off it, the Stamp cursor.
    const auto hover = [&] (juce::Point<float> at)
    {
        // Sends a move and then asks the roll for its cursor, which covers the hit test on the
        // button along with the cursor shape.
        roll.mouseMove (pressAt (roll, at).withNewPosition (at));
        return roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    };
    EXPECT_TRUE (hover (button.getCentre ()));
    EXPECT_FALSE (hover ({g.beatToX (12.0), g.noteNumberToY (40)}));

    // The count is compared with its value just before the click. A rise of exactly one means that
    // the chord can be undone in a single step, although two notes were added.
    const auto undos = sequence.getUndoPushCount ();
    roll.mouseDown (pressAt (roll, button.getCentre ()));
    roll.mouseUp (pressAt (roll, button.getCentre ()));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 3u);
    EXPECT_EQ (view.selectedNoteIds.size (), 3u);
    EXPECT_EQ (view.focusedNoteId, id) << "the source stays the primary";
    roll.stampPalette.sync ();
    EXPECT_EQ (chordBuildTarget (roll.chordBuild), nullptr) << "three selected notes are no target";
}

// Separates a target that appears from a target whose chord changes. The timer compares the chord
// with the one it noted last, so a tool switch stays silent, while a moved note, a palette choice
// or an explicit request sounds once.
TEST_F (StampFixture, TheTargetsChordSoundsAgainWhenItChangesButNotWhenTheTargetAppears)
{
    // Makes the fake host take chord previews. They are then counted in chordPreviewStarts and no
    // plain MIDI is sent in their place.
    host.chordPreviewAccepted = true;
    sound.mouseHeldOnRoll = [] { return false; };
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    // The note is selected under another tool and the Stamp comes back afterwards. In this order
    // the target arrives through the tool switch and not through a selection made while the Stamp
    // was active.
    roll.setTool (0, 0);
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.timerCallback ();
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    roll.timerCallback ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    EXPECT_EQ (host.chordPreviewStarts, 0) << "a target that a tool switch brought is only noted";

    // Shift+Up moves the target a semitone up: at rest the tick wakes and the chord on it sounds.
    roll.stopTimer ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_EQ (sequence.getNotesCopy ().front ().nn, 61);
    EXPECT_TRUE (roll.isTimerRunning ()) << "the edit wakes the sleeping tick";
    roll.timerCallback ();
    ASSERT_EQ (host.chordPreviewStarts, 1);
    // 60 moved up by one is 61, and the major chord on it adds 65 and 68. The preview includes the
    // target, unlike the ghost list.
    EXPECT_EQ (previewPitches (), (std::vector<int>{61, 65, 68})) << "the chord built on the moved note";
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 1) << "an unchanged chord stays quiet";

    // A palette choice with a target plays once, not again on the next tick.
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // The click plays the chord at once and also records it as noted. The callback that follows
    // therefore finds no difference, and the count rises by one and not by two.
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 2);
    EXPECT_FALSE (roll.chordPaletteState.chordPaletteChanged) << "the request was taken";
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    EXPECT_EQ (host.chordPreviewStarts, 3) << "the chosen chord picked again plays at once";
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 3);

    // A request alone (a setting that leaves the notes as they are) replays it on the tick.
    roll.chordPaletteState.chordPaletteChanged = true;
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 4);
}

// Runs through the ways in which a note can become selected: paste, a press with the Stamp, a
// direct change, and a choice made under another tool. A change seen while the Stamp is active
// sounds the chord once, and the ticks that follow stay quiet.
TEST_F (StampFixture, ASelectionChangeToANoteSoundsTheChordOnItOnce)
{
    host.chordPreviewAccepted = true;
    sound.mouseHeldOnRoll = [] { return false; };
    const auto& g = roll.getGeometry ();
    // Taken from the middle of the visible area, so that the later press at this row lands on the
    // grid.
    const int root = g.yToNoteNumber (g.noteArea ().getCentreY ());
    const int id = sequence.addNote (noteOf (root, 4.0, 2.0));
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    roll.timerCallback ();

    // A paste at the playhead selects the pasted note: the chord built on it sounds once.
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
    // Copying leaves the note selected. The selection is cleared and a tick is run so that the
    // paste is seen as a new selection.
    roll.rollView.selectedNoteIds.clear ();
    roll.rollView.focusedNoteId = -1;
    roll.timerCallback ();
    ASSERT_EQ (host.chordPreviewStarts, 0) << "nothing selected, nothing sounds";
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
    roll.timerCallback ();
    ASSERT_EQ (host.chordPreviewStarts, 1);
    EXPECT_EQ (previewPitches (), (std::vector<int>{root, root + 4, root + 7}));
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 1) << "an unchanged selection stays quiet";

    // A Stamp press on the first note sounds the chord on it itself, and the tick does not repeat it.
    const int pasted = *roll.rollView.selectedNoteIds.begin ();
    // Beat 4.5 lies inside the first note, which runs from 4 to 6, and half a row down is the
    // middle of its row.
    const juce::Point<float> at (g.beatToX (4.5), g.noteNumberToY (root) + g.pixelsPerRow () / 2.0f);
    roll.mouseDown (pressAt (roll, at));
    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{id}));
    EXPECT_EQ (host.chordPreviewStarts, 2) << "the press plays the chord on the note it chose";
    roll.mouseUp (pressAt (roll, at));
    roll.timerCallback ();
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 2) << "once, not again at the tick";

    // Back to the pasted note, a chord of the same shape: it sounds again.
    roll.rollView.selectedNoteIds = {pasted};
    roll.rollView.focusedNoteId = pasted;
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 3);

    // A note of another shape chosen under another tool is only noted when the Stamp comes back.
    const int other = sequence.addNote (noteOf (root + 3, 12.0, 1.0));
    roll.syncFromModel ();
    roll.timerCallback ();
    roll.setTool (0, 0);
    roll.rollView.selectedNoteIds = {other};
    roll.rollView.focusedNoteId = other;
    roll.timerCallback ();
    roll.setTool (5, 0);
    roll.timerCallback ();
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 3);

    // With the preview switch off a selection change is silent.
    roll.chordPaletteState.chordPreviewOn = false;
    roll.rollView.selectedNoteIds = {pasted};
    roll.rollView.focusedNoteId = pasted;
    roll.timerCallback ();
    EXPECT_EQ (host.chordPreviewStarts, 3);
}

// Escape puts the target aside without touching the selection, and a palette change takes it up
// again. Return then writes the arpeggio, whose notes replace the source note instead of joining
// it.
TEST_F (StampFixture, EscapeDismissesTheTargetAndEnterReplacesItByTheArpeggio)
{
    const int id = sequence.addNote (noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    auto& view = roll.rollView;
    view.selectedNoteIds = {id};
    view.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);

    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    roll.stampPalette.sync ();
    EXPECT_EQ (chordBuildTarget (roll.chordBuild), nullptr) << "dismissed with this palette";
    EXPECT_TRUE (view.selectedNoteIds.count (id) > 0) << "the note stays selected";
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr) << "a palette change brings it back";

    palette->mouseDown (pressAt (*palette, palette->layOut ().arpPill.getCentre ()));
    ASSERT_TRUE (roll.chordPaletteState.chordArpOn);
    // The note lasts one beat, so steps of a quarter beat give four notes. The second is the minor
    // third, 60 + 3 = 63, because the minor chord was chosen above.
    roll.chordPaletteState.chordArpRate = 4; // a quarter beat a step
    EXPECT_TRUE (chordOnNoteArpeggiates (roll.chordBuild));
    const auto undos = sequence.getUndoPushCount ();
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 4u) << "four steps of the minor arpeggio";
    for (const auto& n : notes)
        EXPECT_NE (n.id, id) << "the source note is replaced";
    EXPECT_EQ (notes[1].nn, 63);
    // The source note's id no longer exists, so the focus has to move to a note that does: the
    // first of the new ones.
    EXPECT_EQ (view.focusedNoteId, notes.front ().id);
}

TEST_F (StampFixture, AnAuditionSoundsEachPitchOnceOnChannelsTwoToNine)
{
    // Ten different pitches are asked for and eight sound, one each on channels 2 to 9. The rest
    // are left out and do not share a channel, where they would also share a bend.
    sound.chordIntervals = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    sound.auditionCurrentChord (true);
    EXPECT_EQ (sound.previewMidiChannels, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9})) << "at most eight notes";
    for (const auto& m : host.guiMidi)
    {
        if (m.isNoteOn ())
        {
            EXPECT_EQ (m.getVelocity (), 80);
        }
    }
    host.guiMidi.clear ();
    sound.releasePreviewNotes ();
    EXPECT_EQ (countNotes (host.guiMidi, false), 8) << "every sounding note is released";

    // Root and octave are different pitches and both count, while the second 0 repeats the root.
    // Four intervals therefore give three notes.
    sound.chordIntervals = {0, 12, 0, 4};
    sound.auditionCurrentChord (true);
    EXPECT_EQ (sound.previewMidiNotes.size (), 3u) << "a pitch sounds once";

    // A held audition follows the pointer to another row.
    const auto& g = roll.getGeometry ();
    // Space down and key code 32 together are what step reads as a held key. While they last, it
    // compares the pointer's row with the sounding chord and moves the chord when the row has
    // changed.
    spaceDown = true;
    sound.auditionKeyCode = 32;
    sound.chordMouseY = g.noteNumberToY (62) + g.pixelsPerRow () / 2.0f;
    sound.step ();
    EXPECT_EQ (sound.previewMidiNotes.front (), 62);
    spaceDown = false;
    sound.step ();
    EXPECT_TRUE (sound.previewMidiNotes.empty ());
}

// Before the roll has received a pointer move it has no stored position, so the audition asks
// pointerOnRoll for the present one. The held chord goes on asking at later steps.
TEST_F (StampFixture, WithNoPointerSeenYetTheAuditionKeyPlaysTheChordWhereThePointerIsNow)
{
    const auto& g = roll.getGeometry ();
    const auto rowY = [&g] (int note) { return g.noteNumberToY (note) + g.pixelsPerRow () / 2.0f; };
    juce::Point<float> pointerNow (g.beatToX (8.0) + 1.0f, rowY (64));
    sound.pointerOnRoll = [&pointerNow] { return pointerNow; };
    sound.chordMouseY = -1.0f; // the roll has seen no pointer move yet
    spaceDown = true;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    // Sets the code that step polls to Space, the one key the fixture can report as held, so that
    // the chord stays on until spaceDown drops.
    sound.auditionKeyCode = 32;
    ASSERT_FALSE (sound.previewMidiNotes.empty ());
    EXPECT_EQ (sound.previewMidiNotes.front (), 64) << "the row under the pointer now, not the middle";

    pointerNow.y = rowY (67);
    sound.step ();
    EXPECT_EQ (sound.previewMidiNotes.front (), 67) << "the held chord follows the pointer's row";

    // Over the header the pointer gives no row: the middle of the note area is used.
    pointerNow.y = 2.0f;
    sound.step ();
    const auto area = g.noteArea ();
    // The fallback is the row halfway between the top of the note area and the bottom edge of the
    // roll.
    EXPECT_EQ (sound.previewMidiNotes.front (), g.yToNoteNumber ((area.getY () + (float) roll.getHeight ()) / 2.0f));
    spaceDown = false;
    sound.step ();
    EXPECT_TRUE (sound.previewMidiNotes.empty ());
}

// Covers the held chord on its preferred path, the host's preview, which carries start, span and
// pitch curves. Plain MIDI is used while a host or the song is playing.
TEST_F (StampFixture, AHeldChordPlaysThroughTheNotePreviewWithItsCurvesUntilTheKeyLetsGo)
{
    host.chordPreviewAccepted = true;
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    // A curve from 0 to 1 semitone. The notes of the chord have to carry the same two points, so
    // that the whole chord bends with its target.
    sequence.setPitchPoints (id, PitchCurve{{0.0, 0.0}, {1.0, 1.0}});
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);

    spaceDown = true;
    sound.auditionKeyCode = 32;
    sound.auditionCurrentChord (true);
    ASSERT_EQ (host.chordPreviewStarts, 1);
    EXPECT_TRUE (host.chordPreviewLoops) << "a held key loops it";
    EXPECT_EQ (countNotes (host.guiMidi, true), 0) << "no plain MIDI while the preview plays";
    EXPECT_DOUBLE_EQ (host.chordPreviewStart, 4.0);
    EXPECT_DOUBLE_EQ (host.chordPreviewSpan, 2.0);
    std::vector<int> pitches;
    for (const auto& n : host.chordPreviewNotes)
    {
        pitches.push_back (n.nn);
        ASSERT_EQ (n.PP.size (), 2u) << "each note keeps the target's curve";
        EXPECT_DOUBLE_EQ (n.PP[1].p, 1.0);
    }
    EXPECT_EQ (pitches, (std::vector<int>{64, 67, 60})) << "the chord, then the target itself";

    // The keys of the notes sounding at the preview's position light.
    host.ownBeat = 5.0;
    sound.step ();
    EXPECT_EQ (sound.chordPreviewNotes, (std::vector<int>{64, 67, 60}));
    spaceDown = false;
    sound.step ();
    EXPECT_EQ (host.chordPreviewStops, 1);
    EXPECT_FALSE (sound.chordPreviewPlaying);
    EXPECT_TRUE (sound.chordPreviewNotes.empty ());

    // A playing host, or the own transport playing the song, leaves the preview alone: MIDI serves.
    for (const bool hostPlays : {true, false})
    {
        // One pass has the host playing and the other the roll's own transport. In both the number
        // of preview starts stays at 1 from before, and the three notes go out as MIDI.
        host.hostPlaying = hostPlays;
        host.transportRunning = ! hostPlays;
        host.guiMidi.clear ();
        spaceDown = true;
        sound.auditionCurrentChord (true);
        EXPECT_EQ (host.chordPreviewStarts, 1) << hostPlays;
        EXPECT_EQ (countNotes (host.guiMidi, true), 3) << hostPlays;
        spaceDown = false;
        sound.step ();
        sound.releaseAuditionNotes ();
    }
}

// Without a target, a click on a chord previews it once at the pointer's row and beat, without a
// loop. The check on the start allows a tenth of a beat because the pointer sits one pixel right
// of beat 8.
TEST_F (StampFixture, APaletteChangePlaysTheChordAtThePointerOnceThroughThePreview)
{
    host.chordPreviewAccepted = true;
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    sound.mouseHeldOnRoll = [] { return false; };
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    ASSERT_EQ (host.chordPreviewStarts, 1);
    EXPECT_FALSE (host.chordPreviewLoops);
    EXPECT_EQ (countNotes (host.guiMidi, true), 0);
    std::vector<int> pitches;
    for (const auto& n : host.chordPreviewNotes)
        pitches.push_back (n.nn);
    EXPECT_EQ (pitches, (std::vector<int>{60, 63, 67})) << "the minor chord at the pointer's row";
    EXPECT_NEAR (host.chordPreviewStart, 8.0, 0.1) << "at the pointer's beat";

    // This duration is measured on the fixture's clock by step, so 599 ms still plays and 600 ms
    // ends it. The plain MIDI audition is released by the message loop instead.
    now += 599;
    sound.step ();
    EXPECT_TRUE (sound.chordPreviewPlaying);
    now += 1;
    sound.step ();
    EXPECT_FALSE (sound.chordPreviewPlaying) << "a moment: 600 ms";
    EXPECT_EQ (host.chordPreviewStops, 1);
}

// Tests the outline that ghosts are drawn with, apart from any painting. A plain note gives its
// box, a bend gives a band, chops give holes, and a note outside the note area gives an empty
// path.
TEST_F (StampFixture, GhostOutlinesFollowTheNotesCurveAndChops)
{
    const auto& g = roll.getGeometry ();
    const float row = g.pixelsPerRow ();
    NoteData flat = noteOf (60, 2.0, 2.0);
    const auto box = noteShapePath (roll.rollView, flat, 0.0f).getBounds ();
    EXPECT_NEAR (box.getX (), g.beatToX (2.0), 0.01f);
    EXPECT_NEAR (box.getWidth (), g.pixelsPerBeat () * 2.0f, 0.01f);
    EXPECT_NEAR (box.getY (), g.noteNumberToY (60), 0.01f);
    EXPECT_NEAR (box.getHeight (), row, 0.01f);
    // The last argument shifts the outline down by that many pixels; the other calls pass 0 to
    // compare with the grid itself.
    EXPECT_NEAR (noteShapePath (roll.rollView, flat, 5.0f).getBounds ().getY (), g.noteNumberToY (60) + 5.0f, 0.01f);

    // A bend of two semitones: the band climbs to the row two up and leaves its own row at the end.
    NoteData bent = flat;
    bent.PP = {{0.0, 0.0}, {1.0, 2.0}};
    const auto band = noteShapePath (roll.rollView, bent, 0.0f);
    // Two pixels before the note's end at beat 4, where the bend has all but reached its two
    // semitones.
    const float endX = g.beatToX (4.0) - 2.0f;
    EXPECT_TRUE (band.contains (endX, g.noteNumberToY (62) + row / 2.0f));
    EXPECT_FALSE (band.contains (endX, g.noteNumberToY (60) + row / 2.0f));
    EXPECT_TRUE (band.contains (g.beatToX (2.0) + 2.0f, g.noteNumberToY (60) + row / 2.0f));

    // Four slices, each half silent: the gaps are holes in the outline.
    NoteData chopped = flat;
    chopped.hasChop = true;
    chopped.Chop.mode = 0;
    chopped.Chop.slices = 4;
    chopped.Chop.gap = 0.5;
    // Over two beats the slices begin at 2.0, 2.5, 3.0 and 3.5, and a gap of 0.5 leaves the first
    // quarter beat of each. So 2.1 lies in the first slice, 2.4 in its gap and 2.6 in the second
    // slice.
    chopped.Chop.CSlice = {0.0, 0.25, 0.5, 0.75, 1.0};
    const auto slices = noteShapePath (roll.rollView, chopped, 0.0f);
    const float y = g.noteNumberToY (60) + row / 2.0f;
    EXPECT_TRUE (slices.contains (g.beatToX (2.1), y));
    EXPECT_FALSE (slices.contains (g.beatToX (2.4), y)) << "in the first slice's gap";
    EXPECT_TRUE (slices.contains (g.beatToX (2.6), y));

    flat.start = 9000.0;
    EXPECT_TRUE (noteShapePath (roll.rollView, flat, 0.0f).isEmpty ()) << "outside the note area";
}

TEST_F (StampFixture, TheTargetsChordGhostSitsWhereTheTuningPutsIt)
{
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    const auto& g = roll.getGeometry ();
    // Keeps the pointer away from the column at beat 5 that is scanned below, so both images
    // differ there through the tuning alone.
    roll.stampPalette.pointerMoved ({g.beatToX (12.0), g.noteNumberToY (40)});
    const auto plain = paintGhosts (roll);

    test::chooseTuning (roll, "5-Limit Major");
    const auto tuned = paintGhosts (roll);
    test::writePng (tuned, "stamp-ghost-tuned");

    // The just third lies 13.7 cents below its row: its ghost's top edge moves down.
    const auto origin = roll.stampPalette.ghostLayer ()->getPosition ().toFloat ();
    // The just third is 386.31 cents against 400 on the grid, that is 0.1369 semitones lower.
    // Larger y lies further down, so the lower pitch gives the larger value.
    const float third = g.pitchToY (64.0 - 0.1369) - origin.y, x = g.beatToX (5.0) - origin.x;
    // Scans one pixel column from half a row above the expected edge to a row below it and returns
    // the first painted line. The result -1 means no edge at all, which is ruled out for the plain
    // image before the two are compared.
    const auto edgeAt = [&] (const juce::Image& image)
    {
        for (int y = (int) (third - 0.5f * g.pixelsPerRow ()); y < (int) (third + g.pixelsPerRow ()); ++y)
            if (image.getPixelAt ((int) x, y).getAlpha () > 20)
                return y;
        return -1;
    };
    ASSERT_GE (edgeAt (plain), 0);
    EXPECT_GE (edgeAt (tuned) - edgeAt (plain), 1) << "moved down by the third's offset";
}

namespace
{
/** A 19-step tuning on the 19-step grid whose degrees but the first sit 30 cents above the grid's,
    or the plain equal division. */
void useNineteenSteps (PianoRollEditor& roll, bool bent)
{
    roll.setPitchDivision (19);
    std::vector<double> cents;
    // Degree 6 of the plain division lies at 1200 * 6 / 19 = 378.9 cents and the bent one at
    // 408.9. Degree 0 stays at 0 in both, so the root does not move.
    for (int i = 0; i < 19; ++i)
        cents.push_back (1200.0 * i / 19.0 + (bent && i > 0 ? 30.0 : 0.0));
    auto state = roll.getTuneSnap ();
    state.on = true;
    // The index is set to -1 and the scale is supplied through loadedPreset, so a made-up tuning
    // can be used.
    state.index = -1;
    roll.setTuneSnap (state);
    roll.tuningSnap.loadedPreset = makeScalePreset (bent ? "Bent 19" : "Plain 19", "Test", cents, 1200.0, false);
    ASSERT_TRUE (roll.usesTwelveToneNames ());
}

double soundingPitch (const NoteData& n)
{
    // The row number plus the offset at the first pitch point. A note without pitch points sounds
    // on its row, so the empty case adds nothing.
    return n.nn + (n.PP.empty () ? 0.0 : n.PP.front ().p);
}
} // namespace

// Checks the same chord twice, as notes and as painted ghosts. Both have to follow the tuning when
// the grid has 19 steps to the octave and not 12.
TEST_F (StampFixture, OnAnEqualDivisionTheChordSoundsAndShowsWhereTheTuningPutsIt)
{
    roll.stampPalette.sync ();
    const auto& g = roll.getGeometry ();
    const auto paintAt = [&] (juce::Point<float> p)
    {
        roll.stampPalette.pointerMoved (p);
        return paintGhosts (roll);
    };

    // The chord at the pointer: C, E and G land on the 19 steps' C, sixth and eleventh degree.
    useNineteenSteps (roll, true);
    roll.stampPalette.pointerMoved ({g.beatToX (8.0) + 1.0f, g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f});
    // Computed again because the roll's division has changed since the constructor took its
    // coordinates.
    sound.chordMouseX = g.beatToX (8.0) + 1.0f;
    sound.chordMouseY = g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f;
    const auto notes = sound.chordPlacementNotes ();
    ASSERT_EQ (notes.size (), 3u);
    // A step is 0.6316 semitones. Degree 6 gives 60 + 3.789 + 0.3 = 64.089, and degree 11 gives 60
    // + 6.947 + 0.3 = 67.247. The last summand is the bend of 30 cents.
    const double step = 12.0 / 19.0;
    EXPECT_NEAR (soundingPitch (notes[0]), 60.0, 1e-6);
    EXPECT_NEAR (soundingPitch (notes[1]), 60.0 + 6 * step + 0.3, 1e-6) << "the sixth degree, bent";
    EXPECT_NEAR (soundingPitch (notes[2]), 60.0 + 11 * step + 0.3, 1e-6);
    EXPECT_EQ (tuneChordNotes (roll.chordBuild, buildChordNotes (roll.chordBuild, 60, 8.0, 4.0), nullptr).size (), 3u);

    // The ghost at the pointer follows the tuning: the bent degree moves its note's ghost.
    const juce::Point<float> over (g.beatToX (2.0) + 3.0f, g.noteArea ().getCentreY ());
    const auto bent = paintAt (over);
    test::writePng (bent, "stamp-ghost-edo");
    useNineteenSteps (roll, false);
    const auto plain = paintAt (over);
    // Bent and plain scales share the root and differ in the other degrees, so differing pixels
    // come from the third and the fifth.
    EXPECT_GT (test::differingPixels (bent, plain), 20) << "the third's ghost sits on its tuned degree";

    // So does the picked pattern's ghost on the Patterns tab.
    auto& library = stampLibrary ();
    const auto kept = library.stamps;
    Stamp riff;
    riff.name = "Riff";
    riff.notes.resize (2);
    riff.notes[1].pitchOffset = 4;
    riff.recomputeExtent ();
    library.stamps = {riff};
    auto* palette = roll.stampPalette.get ();
    palette->stampPaletteTab = 1;
    palette->selectedPatternIndex = 0;
    const auto plainPattern = paintAt (over + juce::Point<float> (1.0f, 0.0f));
    useNineteenSteps (roll, true);
    const auto bentPattern = paintAt (over);
    EXPECT_GT (test::differingPixels (bentPattern, plainPattern), 20);
    library.stamps = kept;
    palette->stampPaletteTab = 0;
    // Tab, picked pattern, library and division are put back, so nothing drawn or placed
    // afterwards uses this pattern or the 19-step grid.
    palette->selectedPatternIndex = -1;
    roll.setPitchDivision (12);
}

TEST_F (StampFixture, ThePlayAlongOnABuildTargetSoundsItsChordOnTheTuning)
{
    test::chooseTuning (roll, "5-Limit Major");
    targetANoteAt60 ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);

    // Beat 1 lies in the target's span from 0 to 4 and outside the span at the pointer, which
    // begins at 8. A chord that sounds here must therefore be the target's.
    sound.auditionArmed = true;
    playAt (1.0);
    // The chord built on the note, not the one at the pointer's row, and not the note itself.
    EXPECT_EQ (sound.auditionNotes, std::vector<int> ({64, 67}));
    // The just third lies 13.7 cents low: 8192 + 8192 / 48 x -0.137.
    const auto lines = decodedByMido ("stamp-target-playalong");
    EXPECT_TRUE (lines.contains ("bend 15 8169")) << lines.joinIntoString (" | ");
    EXPECT_TRUE (lines.contains ("note_on 15 64 100"));
}

// A row's colour passes to a new note when the row's autoColour flag is set. Row 67 has a colour
// but not the flag, so its note stays without one, and the source note at 60 is left as it was.
TEST_F (StampFixture, AddChordColoursTheNotesThatLandOnAColouredRow)
{
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    auto& rows = roll.getNaming ().rowInfo;
    rows[64].autoColour = true;
    rows[64].colour = 0xff123456;
    rows[67].autoColour = false;
    rows[67].colour = 0xff654321;
    roll.stampPalette.sync ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_TRUE (turnSelectedNoteIntoChord (roll.chordBuild));
    for (const auto& n : sequence.getNotesCopy ())
    {
        if (n.nn == 64)
        {
            EXPECT_TRUE (n.hasCustomColours);
            EXPECT_EQ (n.colA, 0xff123456u);
            EXPECT_EQ (n.colB, 0xff123456u);
        }
        else
            EXPECT_FALSE (n.hasCustomColours) << n.nn << ": its row keeps no colour of its own";
    }
    rows.clear ();
}

// The two panels exclude each other. Opening one closes the other, and closing the palette has to
// silence its chord too, since the controls that belong to it are gone.
TEST_F (StampFixture, ThePaletteAndTheStatesPanelGiveWayToEachOther)
{
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    ASSERT_TRUE (palette->isVisible ());
    sound.auditionCurrentChord (false);
    ASSERT_FALSE (sound.previewMidiNotes.empty ());

    // The STATES button opens its panel and closes the palette, silencing its chord.
    paintOnce ();
    const auto button = roll.painter.painted.statesButtonRect;
    ASSERT_FALSE (button.isEmpty ());
    // A complete click, down and up at the same point. The button toggles, so the first call opens
    // the panel and the next one closes it.
    const auto press = [&]
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto when = juce::Time::getCurrentTime ();
        const auto at = button.getCentre ();
        const juce::MouseEvent e (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &roll, &roll, when, at, when, 1, false);
        roll.mouseDown (e);
        roll.mouseUp (e.withNewPosition (at));
    };
    press ();
    EXPECT_TRUE (roll.panels.statesPanelOpen);
    EXPECT_FALSE (palette->isVisible ());
    EXPECT_TRUE (sound.previewMidiNotes.empty ()) << "the chord stopped";
    paintOnce ();
    EXPECT_FALSE (palette->isVisible ()) << "the palette stays closed while the panel is open";

    // Closing the panel brings the palette back.
    press ();
    EXPECT_FALSE (roll.panels.statesPanelOpen);
    paintOnce ();
    EXPECT_TRUE (palette->isVisible ());

    // Choosing the Stamp tool with the panel open opens the palette and closes the panel.
    roll.setTool (0, 0);
    paintOnce ();
    // Opens the panel without a click while another tool is active. Here the choice of the Stamp,
    // and not the button, has to settle which of the two stays.
    roll.panels.statesPanelOpen = true;
    roll.setTool (5, 0);
    paintOnce ();
    EXPECT_TRUE (palette->isVisible ());
    EXPECT_FALSE (roll.panels.statesPanelOpen);
}

// Two kept lists are tested alike, one for the selected target and one for the note under the
// pointer. A mark on the kept list survives as long as it is reused and vanishes when the chord is
// built again.
TEST_F (StampFixture, TheChordOnANoteIsBuiltAgainOnlyWhenWhatItIsBuiltFromChanges)
{
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto pitches = [] (const std::vector<NoteData>& notes)
    {
        std::vector<int> out;
        for (const auto& n : notes)
            out.push_back (n.nn);
        return out;
    };
    // Looks the note up afresh at each call, since a move followed by syncFromModel changes what
    // the roll has cached under this id.
    const auto target = [&] { return *roll.findCachedNote (id); };

    for (const bool hover : {false, true})
    {
        const auto build = [&] {
            return hover ? buildHoverChordGhost (roll.chordBuild, target ())
                         : buildChordGhost (roll.chordBuild, target ());
        };
        auto& cached = hover ? palette->hoverChordNotes : palette->targetChordNotes;
        roll.chordPaletteState.chordInversion = 0;
        ASSERT_EQ (pitches (build ()), std::vector<int> ({64, 67})) << hover;
        // Marked, the kept list shows that nothing was built while nothing changed.
        cached.front ().vel = 7;
        EXPECT_EQ (build ().front ().vel, 7) << hover;
        // The palette changed: built afresh.
        roll.chordPaletteState.chordInversion = 1;
        EXPECT_EQ (pitches (build ()), std::vector<int> ({52, 55})) << hover;
        EXPECT_NE (build ().front ().vel, 7) << hover;
        // The note moved: built afresh on its new pitch.
        cached.front ().vel = 7;
        sequence.moveNote (id, 62, 4.0);
        roll.syncFromModel ();
        EXPECT_EQ (pitches (build ()), std::vector<int> ({54, 57})) << hover;
        // Back to 60, so the second pass starts from the same note and expects the same numbers.
        sequence.moveNote (id, 60, 4.0);
        roll.syncFromModel ();
    }
    roll.chordPaletteState.chordInversion = 0;
}

TEST_F (StampFixture, TheHeldChordStartsOnTheSwungGridLineTheClickWouldUse)
{
    host.chordPreviewAccepted = true;
    roll.timeSnapping = true;
    roll.rollView.gridDivision = 3;
    roll.rollView.gridTriplet = roll.rollView.gridDotted = false;
    ASSERT_DOUBLE_EQ (roll.gridStepBeats (), 0.25);
    GrooveSettings groove;
    groove.on = true;
    groove.swing = 1.0f; // every odd sixteenth a third of a step late
    roll.setGrooveSettings (groove);
    // The line after 8 swings from 8.25 to 8.3333. The pointer at 8.3 is 0.9 of the way there,
    // which is 8.225 on the straight grid. That snaps to 8.25 and swings back to 8.3333. Snapping
    // 8.3 without undoing the swing first is not the same rule.
    sound.chordMouseX = roll.getGeometry ().beatToX (8.3);

    spaceDown = true;
    sound.auditionKeyCode = 32;
    sound.auditionCurrentChord (true);
    ASSERT_EQ (host.chordPreviewStarts, 1);
    // 8.3 lies in the swung step from 8 to 8 1/3: its straight place snaps to 8.25, which swings to 8 1/3.
    EXPECT_NEAR (host.chordPreviewStart, 8.0 + 1.0 / 3.0, 1e-6);
    roll.setGrooveSettings ({});
}

// A Space tap starts the song, and when the key stays down the same press turns into an audition.
// The song must then stop whether the host takes the preview or refuses it.
TEST_F (StampFixture, SpaceHeldOverTheSongItStartedStopsItAndTakesThePreviewOrPlainMidi)
{
    struct Case
    {
        // The first two members set a case up and the counts state what it must produce. In the
        // accepted case the roll stops nothing itself, because the preview takes the song's place.
        bool previewAccepted, auditionWhilePlaying;
        int previewStarts, noteOns, songStops;
    };
    // The tap started the own transport; the hold forces the preview, which replaces that song.
    // When the preview is refused (recording armed, say) the song stops all the same, and the chord
    // sounds as plain MIDI: a preview may sound now that nothing plays.
    const Case cases[] = {{true, true, 1, 0, 0}, {false, true, 0, 3, 1}, {false, false, 0, 3, 1}};
    auto& settings = AppSettings::instance ();
    const bool kept = settings.auditionWhilePlaying;
    int songStops = 0;
    // Stands in for the transport's toggle and records a stop. Calling it while nothing runs would
    // start a song, hence the check on the flag.
    roll.onPlayFrom = [&] (double)
    {
        ASSERT_TRUE (host.transportRunning) << "only a running song is toggled";
        host.transportRunning = false;
        ++songStops;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.previewAccepted) + juce::String ((int) c.auditionWhilePlaying));
        host.guiMidi.clear ();
        host.chordPreviewStarts = 0;
        songStops = 0;
        // Cleared for each case; a preview left marked as playing would change how the next hold
        // is treated.
        host.chordPreviewPlaying = host.notePreviewPlaying = false;
        host.chordPreviewAccepted = c.previewAccepted;
        host.armed = ! c.previewAccepted;
        host.transportRunning = true;
        settings.auditionWhilePlaying = c.auditionWhilePlaying;
        sound.spaceAuditionArmed = true;
        sound.spaceAuditionStartMs = now;
        spaceDown = true;
        // One millisecond over the hold limit, counted from the start time set just above.
        now += 301;
        sound.step ();
        EXPECT_EQ (host.chordPreviewStarts, c.previewStarts);
        EXPECT_EQ (countNotes (host.guiMidi, true), c.noteOns);
        EXPECT_EQ (songStops, c.songStops);
        EXPECT_TRUE (sound.auditionByKey) << "held by Space";
        spaceDown = false;
        now += 33;
        sound.step ();
        EXPECT_EQ (countNotes (host.guiMidi, false), c.noteOns) << "Space let go: the plain chord ends";
        sound.stopChordPreview ();
        sound.releaseAuditionNotes ();
    }
    roll.onPlayFrom = nullptr;
    settings.auditionWhilePlaying = kept;
    host.transportRunning = host.armed = false;
}

// The audition key pressed while the play-along sounds: the held chord takes over, and the
// play-along's next tick (the playhead outside the chord at the pointer) does not end it.
TEST_F (StampFixture, TheAuditionKeyDisarmsThePlayAlongSoItsTickLeavesTheHeldChordSounding)
{
    // Space on its own arms the play-along and Shift+Space holds the audition. The two keep
    // separate lists of notes, and a tick outside the span clears the play-along's, so the held
    // chord has to be free of it.
    auto& settings = AppSettings::instance ();
    const bool kept = settings.auditionWhilePlaying;
    settings.auditionWhilePlaying = true;
    int plays = 0;
    roll.onPlayFrom = [&] (double) { ++plays; };
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_EQ (plays, 1);
    ASSERT_TRUE (sound.auditionArmed);
    // Space is not reported as held here either, so the step sees a short tap and leaves the
    // play-along armed.
    now += 100; // a tap: let go before it counts as a hold
    sound.step ();
    playAt (9.0);
    ASSERT_EQ (countNotes (host.guiMidi, true), 3) << "the play-along's chord at the pointer";

    host.guiMidi.clear ();
    spaceDown = true;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (sound.auditionArmed) << "the audition key disarms the play-along";
    EXPECT_TRUE (sound.auditionByKey);
    EXPECT_EQ (countNotes (host.guiMidi, false), 3) << "the play-along's notes end first";
    EXPECT_EQ (countNotes (host.guiMidi, true), 3) << "then the held chord sounds";
    host.guiMidi.clear ();
    // Both beats lie past the pointer's span from 8 to 12, where an armed play-along would release
    // its chord.
    for (const double beat : {13.0, 14.0})
        playAt (beat);
    EXPECT_EQ (countNotes (host.guiMidi, false), 0) << "the held chord sounds on while the song plays past it";
    spaceDown = false;
    playAt (15.0);
    EXPECT_EQ (countNotes (host.guiMidi, false), 3) << "the key let go ends it";
    roll.onPlayFrom = nullptr;
    settings.auditionWhilePlaying = kept;
}

// With a build target the held chord is the chord on it: a palette choice changes what sounds at
// once, through the preview or as plain MIDI.
TEST_F (StampFixture, AHeldAuditionOnABuildTargetFollowsThePalette)
{
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // Replays the recorded messages: a start adds the pitch and a stop removes it, whatever the
    // channel. What remains is sounding now, which shows that the old chord was released as well
    // as that the new one began.
    const auto sounding = [this]
    {
        std::vector<int> on;
        for (const auto& m : host.guiMidi)
            if (m.isNoteOn ())
                on.push_back (m.getNoteNumber ());
            else if (m.isNoteOff ())
                on.erase (std::remove (on.begin (), on.end (), m.getNoteNumber ()), on.end ());
        std::sort (on.begin (), on.end ());
        return on;
    };
    for (const bool preview : {true, false})
    {
        SCOPED_TRACE (preview ? "through the preview" : "as plain MIDI");
        host.chordPreviewAccepted = preview;
        host.guiMidi.clear ();
        // Returns to the major chord, since the pass before leaves minor chosen. The tick that
        // follows uses up this change before the key goes down, so it cannot be mistaken for one
        // made during the hold.
        palette->mouseDown (pressAt (*palette, palette->layOut ().chords[0].getCentre ()));
        roll.timerCallback ();
        spaceDown = true;
        ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
        ASSERT_TRUE (sound.auditionByKey);
        if (preview)
            ASSERT_EQ (previewPitches (), (std::vector<int>{60, 64, 67}));
        else
            ASSERT_EQ (sounding (), (std::vector<int>{60, 64, 67}));

        // Minor, picked on the palette while the key is held: heard at once and after the tick.
        palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
        // The tick after the choice must neither end the held audition nor bring back the earlier
        // chord.
        roll.timerCallback ();
        EXPECT_TRUE (sound.auditionByKey) << "still held";
        if (preview)
            EXPECT_EQ (previewPitches (), (std::vector<int>{60, 63, 67}));
        else
            EXPECT_EQ (sounding (), (std::vector<int>{60, 63, 67}));
        spaceDown = false;
        roll.timerCallback ();
        EXPECT_FALSE (sound.auditionByKey);
        EXPECT_TRUE (sounding ().empty ());
    }
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[0].getCentre ()));
}

// A brief audition (a palette choice) releases its chord 450 ms later; the audition key held
// meanwhile starts an audition of its own, which that pending release leaves sounding.
TEST_F (StampFixture, AHeldAuditionOutlivesTheTimedReleaseOfTheBriefOneBeforeIt)
{
    // Reports no button on the roll, so nothing postpones the brief audition's release and it is
    // due while the key is held.
    sound.mouseHeldOnRoll = [] { return false; };
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    ASSERT_EQ (countNotes (host.guiMidi, true), 3) << "the minor chord for a moment";
    spaceDown = true;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (sound.auditionByKey);
    host.guiMidi.clear ();
    // Real time, longer than the 450 ms of the pending release. The audition that scheduled it is
    // no longer the current one, so it must send nothing.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (700);
    EXPECT_EQ (countNotes (host.guiMidi, false), 0) << "the earlier release is not this audition's";
    spaceDown = false;
    sound.step ();
    EXPECT_EQ (countNotes (host.guiMidi, false), 3) << "the key let go ends it";
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[0].getCentre ()));
}

// Space held over 300 ms auditions through the preview; its own repeats, arriving while it is
// held, neither stop the preview nor start or stop the song.
TEST_F (StampFixture, SpaceIsTakenWithoutEffectWhileAHeldPreviewSounds)
{
    host.chordPreviewAccepted = true;
    int plays = 0;
    roll.onPlayFrom = [&] (double) { ++plays; };
    // The key handler reads the fixture's clock here, which lets the test space the repeats
    // exactly.
    roll.keyDispatch.msCounter = [this] { return (juce::int64) now; };
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_EQ (plays, 1);
    spaceDown = true;
    now += 301;
    // At 301 ms the tap has become a hold. The preview starts and the audition counts as held by
    // the key.
    sound.step ();
    ASSERT_TRUE (host.chordPreviewPlaying);
    ASSERT_TRUE (sound.auditionByKey);
    // Each repeat comes more than 200 ms after the last press, so that rule does not take it.
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        now += 250;
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    }
    EXPECT_EQ (plays, 1) << "the song was not toggled";
    EXPECT_EQ (host.chordPreviewStops, 0);
    EXPECT_TRUE (sound.chordPreviewPlaying);
    spaceDown = false;
    sound.step ();
    EXPECT_EQ (host.chordPreviewStops, 1) << "letting go ends it";
    roll.onPlayFrom = nullptr;
    // The handler gets the real millisecond counter back in place of the lambda that reads the
    // fixture's time.
    roll.keyDispatch.msCounter = [] { return (juce::int64) juce::Time::getMillisecondCounter (); };
}

// Reads the chord from an open oscilloscope after each pointer or selection change. What it shows
// follows what the Stamp would place: the target's chord first, then the chord on a hovered note,
// then the chord at the row. When nothing would be placed, it falls back to a single note or to
// nothing.
TEST_F (StampFixture, TheVisualizerShowsTheChordTheStampWouldPlaceNow)
{
    // Opening the oscilloscope calls this to switch the capture of audio; an empty function keeps
    // the test to the pitches.
    roll.toolWindows.setScopeCapture = [] (bool) {};
    roll.stampPalette.sync ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('o', juce::ModifierKeys (), 0)));
    ASSERT_EQ (roll.toolWindows.oscilloscopes.size (), 1u);
    const auto& scope = *roll.toolWindows.oscilloscopes.back ();
    const auto chord = [&] { return scope.getChordPitches (); };
    // The sizes are compared with an ASSERT so that the loop cannot read past a shorter result.
    // The name of the case and the index are added to a failure.
    const auto expectPitches = [] (const std::vector<double>& got, const std::vector<double>& want, const char* what)
    {
        ASSERT_EQ (got.size (), want.size ()) << what;
        for (size_t i = 0; i < want.size (); ++i)
            EXPECT_NEAR (got[i], want[i], 1e-9) << what << " " << i;
    };
    const auto& g = roll.getGeometry ();
    auto& view = roll.rollView;
    const int root = g.yToNoteNumber (g.noteArea ().getCentreY ());
    const double r = root;
    const auto at = [&] (double pitch, double beat)
    { return juce::Point<float> (g.beatToX (beat) + 3.0f, g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f); };
    test::PointerDriver pointer (roll);
    const auto hover = [&] (juce::Point<float> p) { roll.mouseMove (pointer.event (p, {}, false)); };

    // Over the keys nothing would be placed, and nothing sounds.
    hover ({(float) g.keysWidth / 2.0f, at (r, 2.0).y});
    EXPECT_TRUE (chord ().empty ());

    // On empty grid: the chord a click would place there, then the one picked on the palette.
    hover (at (r, 2.0));
    expectPitches (chord (), {r, r + 4, r + 7}, "major at the pointer");
    auto* palette = roll.stampPalette.get ();
    palette->mouseDown (pressAt (*palette, palette->layOut ().chords[1].getCentre ()));
    expectPitches (chord (), {r, r + 3, r + 7}, "minor at the pointer");

    // Over a note: the chord built on it, each pitch with its micro-pitch and curve at its start.
    const int low = root - 5;
    // The note sounds at low + 0.2, from its micro-pitch of 0.1 and a curve held at 0.1. The chord
    // chosen above is minor, so its other notes lie on 3 and 7, each 0.1 higher.
    const int id = sequence.addNote (noteOf (low, 0.0, 4.0).withMicroPitch (0.1).withPitch ({{0.0, 0.1}, {1.0, 0.1}}));
    const int other = sequence.addNote (noteOf (root + 9, 6.0, 1.0));
    roll.syncFromModel ();
    hover (at (low + 0.2, 1.0));
    expectPitches (chord (), {low + 0.2, low + 3.1, low + 7.1}, "built on the hovered note");

    // A note of a larger selection would move with it: the chord placed at its row instead.
    view.selectedNoteIds = {id, other};
    view.focusedNoteId = id;
    hover (at (low + 0.2, 1.0));
    expectPitches (chord (), {(double) low, low + 3.0, low + 7.0}, "placed at the row");

    // The single selected note is the target: its chord, wherever the pointer is.
    view.selectedNoteIds = {id};
    roll.stampPalette.sync ();
    hover (palette->getBounds ().getCentre ().toFloat ());
    expectPitches (chord (), {low + 0.2, low + 3.1, low + 7.1}, "the target's chord");

    // Dismissed, with the pointer over the palette: the selected note as the playhead readout has it.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    expectPitches (chord (), {low + 0.2}, "the stopped transport's selected note");

    // While a press moves the note nothing would be placed; released, it is the target again.
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    // During the press the Stamp has nothing to place and its own list is empty. The oscilloscope
    // shows the grabbed note instead, so the two lists are checked separately.
    pointer.press (at (low + 0.2, 1.0));
    EXPECT_TRUE (roll.stampChordPitches ().empty ());
    expectPitches (chord (), {low + 0.2}, "the grabbed note");
    pointer.release (at (low + 0.2, 1.0));
    roll.stampPalette.sync ();
    expectPitches (chord (), {low + 0.2, low + 3.1, low + 7.1}, "the clicked note's chord");

    // A placement under way: the chord at its row, however far the pointer has gone since.
    pointer.press (at (r + 2, 5.0));
    pointer.release (at (r + 2, 5.0)); // empty grid drops the target
    pointer.press (at (r + 2, 5.0));
    // The chord was fixed by the press at r + 2. The drag ends four rows higher and two beats
    // later and must not change the root.
    pointer.dragTo (at (r + 6, 7.0));
    expectPitches (chord (), {r + 2, r + 5, r + 9}, "the chord being placed");
    pointer.release (at (r + 6, 7.0));

    roll.setTool (0, 0);
    EXPECT_TRUE (roll.stampChordPitches ().empty ()) << "only the Stamp tool places chords";
    roll.closeAllOscilloscopes ();
}

// Three gestures hide the ghost at the pointer while they run: moving notes, drawing a box and
// erasing. After each one a plain hover has to bring back both the painted ghost and the list of
// chord pitches.
TEST_F (StampFixture, TheChordAtThePointerComesBackWhenAMoveABoxOrAnEraseEnds)
{
    roll.stampPalette.sync ();
    const auto& g = roll.getGeometry ();
    auto& view = roll.rollView;
    const int root = g.yToNoteNumber (g.noteArea ().getCentreY ());
    const auto at = [&] (int pitch, double beat)
    { return juce::Point<float> (g.beatToX (beat) + 3.0f, g.noteNumberToY (pitch) + g.pixelsPerRow () / 2.0f); };
    const auto origin = roll.stampPalette.ghostLayer ()->getPosition ().toFloat ();
    // Whether the ghost's major third shows above a pointer at that row and beat.
    const auto thirdShownAbove = [&] (int pitch, double beat)
    {
        // The sample lies four rows above the pointer, on the major third, and a few pixels right
        // of the beat. It is above the pointer's own row, so a cursor mark or a note there does
        // not disturb it.
        const auto p = at (pitch + 4, beat) + juce::Point<float> (3.0f, 0.0f) - origin;
        return paintGhosts (roll).getPixelAt ((int) p.x, (int) p.y).getAlpha () > 40;
    };
    const auto majorAt = [&] (int pitch)
    {
        const auto got = roll.stampChordPitches ();
        // Whole semitones are represented exactly, so the lists can be compared without a
        // tolerance.
        return got == std::vector<double>{(double) pitch, pitch + 4.0, pitch + 7.0};
    };
    const int a = sequence.addNote (noteOf (root - 8, 1.0, 1.0));
    const int b = sequence.addNote (noteOf (root - 6, 1.0, 1.0));
    roll.syncFromModel ();
    test::PointerDriver pointer (roll);
    const auto hover = [&] (juce::Point<float> p) { roll.mouseMove (pointer.event (p, {}, false)); };
    hover (at (root, 10.0));
    ASSERT_TRUE (thirdShownAbove (root, 10.0));

    // Two notes selected by the Stamp's own clicks, then moved together from one of them.
    pointer.press (at (root - 8, 1.0));
    pointer.release (at (root - 8, 1.0));
    pointer.press (at (root - 6, 1.0), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    pointer.release (at (root - 6, 1.0));
    ASSERT_EQ (view.selectedNoteIds, (std::set<int>{a, b}));
    pointer.press (at (root - 8, 1.0));
    // Four moves on the way from beat 1 to beat 3, not one jump, so that the press is seen as a
    // drag.
    pointer.dragAlong (at (root - 8, 3.0), 4);
    EXPECT_TRUE (roll.stampChordPitches ().empty ()) << "nothing would be placed while the selection moves";
    pointer.release (at (root - 8, 3.0));
    NoteData moved;
    ASSERT_TRUE (sequence.getNote (a, moved));
    EXPECT_NEAR (moved.start, 3.0, 1e-9);
    hover (at (root, 10.0));
    EXPECT_TRUE (thirdShownAbove (root, 10.0)) << "the ghost is back once the move ends";
    EXPECT_TRUE (majorAt (root));

    // A box around both notes: no ghost under the frame's corner, the ghost back at its release.
    const juce::ModifierKeys box (juce::ModifierKeys::ctrlModifier);
    // Confirms first that Ctrl with the left button is the combination for a box; with another
    // binding the drag below would place or move notes instead.
    ASSERT_TRUE (RollClicks::modifierHeld (0, box.withFlags (juce::ModifierKeys::leftButtonModifier)));
    // After the move both notes start at beat 3 in the rows 8 and 6 below the root. The box from 3
    // to 10 rows below and from 2.5 to 4.5 encloses them.
    pointer.press (at (root - 3, 2.5), box);
    pointer.dragAlong (at (root - 10, 4.5), 4);
    EXPECT_FALSE (thirdShownAbove (root - 10, 4.5)) << "the frame is drawn alone";
    pointer.release (at (root - 10, 4.5));
    ASSERT_EQ (view.selectedNoteIds, (std::set<int>{a, b}));
    hover (at (root + 2, 12.0));
    EXPECT_TRUE (thirdShownAbove (root + 2, 12.0)) << "the ghost is back once the box ends";
    EXPECT_TRUE (majorAt (root + 2));

    // The right-button erase over empty grid hides it while it sweeps.
    pointer.press (at (root, 10.0), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    pointer.dragAlong (at (root, 14.0), 4);
    EXPECT_FALSE (thirdShownAbove (root, 14.0)) << "no ghost under the eraser";
    EXPECT_TRUE (roll.stampChordPitches ().empty ());
    pointer.release (at (root, 14.0));
    hover (at (root, 10.0));
    EXPECT_TRUE (thirdShownAbove (root, 10.0)) << "the ghost is back once the erase ends";
    EXPECT_TRUE (majorAt (root));
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u) << "the sweep met no note";
}

TEST_F (StampFixture, ThePlayAlongStaysArmedWhenTheSongStopsOtherwiseUntilTheNextSpace)
{
    roll.stampPalette.sync ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_TRUE (sound.auditionArmed);
    playAt (8.5);
    ASSERT_TRUE (sound.auditionSounding);

    // The song stopped by something other than Space (the header's stop, the host): still armed.
    roll.rollView.isPlaying = false;
    sound.step ();
    EXPECT_TRUE (sound.auditionArmed) << "only the next Space, the audition key or a Space hold disarm it";
    // The song started again plays the chord along: out of its span it ends, back in it sounds.
    host.guiMidi.clear ();
    // Beat 12.5 is past the span and releases the chord; 8.5 is inside it and starts the chord
    // again. No key press comes between, so the arming must have outlasted the stop.
    playAt (12.5);
    playAt (8.5);
    const auto notes = onlyNotes (decodedByMido ("stamp-playalong-restart")).joinIntoString (" | ");
    EXPECT_TRUE (notes.contains ("note_off 15 60 0")) << notes;
    EXPECT_TRUE (notes.contains ("note_on 15 60 100")) << notes;
}

TEST_F (StampFixture, ThePlayAlongArmedLongBeforeTheSongComesStillPlaysAlong)
{
    roll.stampPalette.sync ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_TRUE (sound.auditionArmed);
    roll.rollView.isPlaying = false;
    // Four seconds pass on the fixture's clock with the song stopped. Arming has no time limit, so
    // the chord still sounds when playback reaches beat 8.5.
    now += 4000;
    sound.step ();
    EXPECT_TRUE (sound.auditionArmed) << "four seconds without playback: no wait limit";
    playAt (8.5);
    EXPECT_TRUE (sound.auditionSounding);
}

// A channel keeps its last bend, and the arpeggio uses channel 15 for one step after another. The
// centred bend right before the note-on keeps a step from sounding with an offset left on that
// channel.
TEST_F (StampFixture, EachArpeggioPlayAlongStepStartsWithACentredBend)
{
    roll.stampPalette.sync ();
    clickPalette (&StampPalette::Layout::arpPill);
    ASSERT_TRUE (roll.chordPaletteState.chordArpOn);
    host.guiMidi.clear ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    playAt (8.0);
    const auto lines = decodedByMido ("stamp-arpeggio-bend");
    const int first = lines.indexOf ("note_on 15 60 100");
    // Greater than 0 covers both a missing note and a note on the first line, since the check
    // below reads the line before it.
    ASSERT_GT (first, 0) << lines.joinIntoString (" | ");
    EXPECT_EQ (lines[first - 1], "bend 15 8192") << lines.joinIntoString (" | ");
}

TEST_F (StampFixture, AuditionBendsUseTheMpeRangeAndOnlyThePlayAlongCentresInPitchWheelMode)
{
    test::chooseTuning (roll, "5-Limit Major");
    targetANoteAt60 ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);

    // The processor's MPE range is 24; the input's recording range (12) is another setting.
    host.bendRange = 12;
    host.outputBendRange = 24;
    sound.auditionArmed = true;
    playAt (1.0);
    // The just third lies 13.7 cents low: 8192 + 8192 / 24 x -0.137.
    auto lines = decodedByMido ("stamp-target-range");
    EXPECT_TRUE (lines.contains ("bend 15 8145")) << lines.joinIntoString (" | ");

    // Pitch Wheel output: the key-held plain-MIDI audition still bends each note by its own offset.
    sound.releaseAuditionNotes ();
    // Playback and arming are both ended, so the audition that follows comes from the key path
    // alone. It uses channels 2 upward, which is why the third's bend now appears on channel 2.
    sound.auditionArmed = false;
    roll.rollView.isPlaying = false;
    host.output = OutputMode::monoBend;
    host.bendRange = 48;
    host.outputBendRange = 48;
    host.guiMidi.clear ();
    // With a range of 48 the offset of 13.7 cents is 23 units, so the bend is 8169. A pitch wheel
    // output does not flatten it to the centre here.
    sound.auditionCurrentChord (true);
    lines = decodedByMido ("stamp-target-pitchwheel");
    EXPECT_TRUE (lines.contains ("bend 2 8169")) << lines.joinIntoString (" | ");
}

TEST_F (StampFixture, AWheelStepRevoicesTheSoundingPlayAlongChordAtOnce)
{
    roll.stampPalette.sync ();
    sound.auditionArmed = true;
    playAt (8.5);
    ASSERT_EQ (sound.auditionNotes, std::vector<int> ({60, 64, 67}));
    host.guiMidi.clear ();
    // One wheel step: Major to Minor.
    roll.stampPalette.chordWheel ({}, juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    ASSERT_EQ (roll.chordPaletteState.chordTypeIndex, 1);
    const auto lines = decodedByMido ("stamp-wheel-revoice");
    EXPECT_TRUE (lines.contains ("note_off 15 60 0")) << lines.joinIntoString (" | ");
    // The revoiced chord moves from channels 15 downward to 2 upward. Velocity 100 marks it as the
    // play-along's chord, as a brief audition would use 80.
    EXPECT_TRUE (lines.contains ("note_on 2 60 100") && lines.contains ("note_on 3 63 100")
                 && lines.contains ("note_on 4 67 100"))
        << "held at velocity 100 on channels 2 up, as the play-along holds them: " << lines.joinIntoString (" | ");
}

TEST_F (StampFixture, ABoxSelectionUnderWayMakesNoBuildTarget)
{
    roll.stampPalette.sync ();
    const auto& g = roll.getGeometry ();
    const auto at = [&] (int pitch, double beat)
    { return juce::Point<float> (g.beatToX (beat) + 3.0f, g.noteNumberToY (pitch) + g.pixelsPerRow () / 2.0f); };
    const int a = sequence.addNote (noteOf (60, 1.0, 1.0));
    roll.syncFromModel ();
    test::PointerDriver pointer (roll);
    const juce::ModifierKeys box (juce::ModifierKeys::ctrlModifier);
    // From row 62 at beat 0.5 to row 58 at beat 2.5, around the note at row 60 from 1 to 2. The
    // note is selected while the box is still being dragged, and a single selected note would
    // otherwise become the target.
    pointer.press (at (62, 0.5), box);
    pointer.dragAlong (at (58, 2.5), 4);
    roll.timerCallback ();
    paintOnce ();
    const auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.count (a) > 0) << "the box has taken the note";
    EXPECT_NE (palette->buildTargetId, a) << "no target while the box is still dragged";
    pointer.release (at (58, 2.5));
}

TEST_F (StampFixture, ACustomChordSaveThatFailsSaysNothing)
{
    const auto file = settingsFolder ().getChildFile ("custom_chords.json");
    file.deleteFile ();
    // A folder with the file's name makes the write fail without depending on permissions or a
    // full disk.
    ASSERT_TRUE (file.createDirectory ()) << "a folder where the file would go: the write fails";
    roll.toolState.customChords = {CustomChord{"Mine", {0, 5, 9}, "Custom", true}};
    roll.saveCustomChords ();
    EXPECT_TRUE (roll.notices.toastText ().isEmpty ())
        << "a failed save is not reported: " << roll.notices.toastText ();
    // The path is a folder now. Left there, it would block the custom chord file for tests that
    // run later.
    file.deleteRecursively ();
}

// While the play-along's block chord sounds, a move to another row moves the chord there at once:
// channels 2 and up at velocity 100, the old notes let go first.
TEST_F (StampFixture, ThePlayAlongChordMovesWithThePointersRowOnTheMove)
{
    // No step runs after the move, so the change of row must be handled by mouseMove itself. The
    // playhead stays at beat 8, inside the span, where a tick would have no reason to end the
    // chord.
    sound.chordIntervals = {0, 4, 7};
    sound.auditionArmed = true;
    playAt (8.0);
    ASSERT_TRUE (sound.auditionSounding);
    ASSERT_EQ (sound.auditionNotes.front (), 60);
    host.guiMidi.clear ();
    const auto& g = roll.getGeometry ();
    const test::PointerDriver pointer (roll);
    roll.mouseMove (
        pointer.event ({g.beatToX (8.0) + 1.0f, g.noteNumberToY (64) + g.pixelsPerRow () / 2.0f}, {}, false));
    const auto lines = onlyNotes (decodedByMido ("stamp-play-along-move"));
    EXPECT_TRUE (lines.contains ("note_off 15 60 0")) << lines.joinIntoString (" | ");
    EXPECT_TRUE (lines.contains ("note_on 2 64 100")) << lines.joinIntoString (" | ");
    ASSERT_FALSE (sound.auditionNotes.empty ());
    EXPECT_EQ (sound.auditionNotes.front (), 64) << "the chord stays on the old row until the span ends";
}

// While the play-along's block chord sounds, a move that an earlier region ends (an open
// modal, a quick bar button) leaves the chord on its row; on the timeline strip above the grid
// (no header widget there) the move reaches the chord, which moves to the pointer's row.
TEST_F (StampFixture, ThePlayAlongChordFollowsOnlyTheMovesTheEarlierRegionsLeave)
{
    const auto& g = roll.getGeometry ();
    const test::PointerDriver pointer (roll);
    const auto& buttons = roll.painter.painted.quickBarButtonRects;
    // A place is given as a function because the rectangles and the geometry are read when the
    // case runs. The open function switches an overlay on and off around the move, and moves tells
    // whether the chord should follow.
    struct Case
    {
        const char* name;
        std::function<juce::Point<float> ()> at;
        std::function<void (bool)> open;
        bool moves;
    };
    const Case cases[] = {
        {"under the open MPE defaults modal",
         [&] { return juce::Point<float> (g.beatToX (8.0) + 1.0f, g.noteNumberToY (64) + g.pixelsPerRow () / 2.0f); },
         [&] (bool on) { roll.menus.overlays.mpeDefaults = on; }, false},
        {"on a quick bar button", [&] { return buttons[2].getCentre (); }, [] (bool) {}, false},
        {"on the timeline strip",
         [&] {
             return juce::Point<float> (g.beatToX (8.0) + 1.0f,
                                        (float) (g.headerHeight - g.headerTimelineRowHeight / 2));
         },
         [] (bool) {}, true},
    };
    for (const auto& c : cases)
    {
        sound.chordIntervals = {0, 4, 7};
        sound.auditionArmed = true;
        sound.chordMouseX = g.beatToX (8.0) + 1.0f;
        sound.chordMouseY = g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f;
        playAt (8.0);
        ASSERT_TRUE (sound.auditionSounding) << c.name;
        ASSERT_EQ (sound.auditionNotes.front (), 60) << c.name;
        const auto at = c.at ();
        ASSERT_EQ (g.noteArea ().contains (at), ! c.moves) << c.name;
        // The strip lies above the grid, where the row number can come out beyond 127, so it is
        // limited to the MIDI range as the expected root.
        const int row = juce::jlimit (0, 127, g.yToNoteNumber (at.y));
        // On row 60 a chord that followed and one that stayed would look the same, and the case
        // would show nothing.
        ASSERT_NE (row, 60) << c.name;
        c.open (true);
        roll.mouseMove (pointer.event (at, {}, false));
        c.open (false);
        ASSERT_FALSE (sound.auditionNotes.empty ()) << c.name;
        EXPECT_EQ (sound.auditionNotes.front (), c.moves ? row : 60) << c.name;
        // An exact comparison, since the stored position is either the event's own y or the value
        // set at the top of the case.
        EXPECT_EQ (sound.chordMouseY == at.y, c.moves) << c.name << ": the ghost's place goes with the chord";
        // Notes released, disarmed and stopped, so the next case starts its own chord at beat 8
        // and not with the one left sounding here.
        sound.releaseAuditionNotes ();
        sound.auditionArmed = false;
        roll.rollView.isPlaying = false;
    }
}

// A palette choice while the play-along's block chord sounds: the brief audition of the new chord
// releases only its own notes, never the notes the play-along holds on channels 15 down.
TEST_F (StampFixture, APaletteChoiceUnderASoundingPlayAlongLeavesItsHeldNotesAlone)
{
    roll.stampPalette.sync ();
    ASSERT_TRUE (roll.chordPaletteState.chordPreviewOn);
    sound.auditionArmed = true;
    playAt (8.5);
    ASSERT_EQ (sound.auditionNotes, std::vector<int> ({60, 64, 67}));
    host.guiMidi.clear ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // The index is set and the callback called by hand in place of a click, which leaves out the
    // palette's own mouse handling.
    roll.chordPaletteState.chordTypeIndex = 1; // Major to Minor, as a click on its pill picks it
    ASSERT_TRUE (palette->onChordChange != nullptr);
    palette->onChordChange ();
    const auto lines = onlyNotes (decodedByMido ("stamp-palette-under-play-along"));
    for (const auto* held : {"note_off 15 60 0", "note_off 14 64 0", "note_off 13 67 0"})
        EXPECT_FALSE (lines.contains (held)) << held << " at the click: " << lines.joinIntoString (" | ");
    // Root, minor third and fifth go to channels 2, 3 and 4, so the third is on 3. Velocity 80
    // marks the brief audition, which sounds beside the play-along on 15, 14 and 13.
    EXPECT_TRUE (lines.contains ("note_on 3 63 80")) << "the new chord sounds beside: " << lines.joinIntoString (" | ");

    // Its release ends its own notes on channels 2 up, and the held chord sounds on.
    host.guiMidi.clear ();
    // Long enough for the timed release after 450 ms. From then on the brief audition's list is
    // empty, while the play-along's list is unchanged.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (700);
    const auto released = onlyNotes (decodedByMido ("stamp-palette-brief-release"));
    EXPECT_TRUE (released.contains ("note_off 3 63 0")) << released.joinIntoString (" | ");
    for (const auto& line : released)
        EXPECT_FALSE (line.startsWith ("note_off 15") || line.startsWith ("note_off 14")
                      || line.startsWith ("note_off 13"))
            << line;
    EXPECT_EQ (sound.auditionNotes, std::vector<int> ({60, 64, 67})) << "the play-along still holds its chord";
    EXPECT_TRUE (sound.previewMidiNotes.empty ());
}

// A wheel step while the play-along plays the chord built on the target: the release of the brief
// audition, 450 ms later, must not cut the play-along's new chord while the playhead is inside it.
TEST_F (StampFixture, TheBriefAuditionsReleaseLeavesTheTargetsPlayAlongChordSounding)
{
    targetANoteAt60 ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    roll.timerCallback (); // the tick has seen the selection and its brief audition has gone
    // Lets a brief audition caused by the new selection run out, so that its release does not fall
    // into the part that is checked.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (700);
    sound.auditionArmed = true;
    playAt (1.0);
    ASSERT_EQ (sound.auditionNotes, std::vector<int> ({64, 67}));
    roll.stampPalette.chordWheel ({}, juce::MouseWheelDetails{0.0f, 1.0f, false, false, false}); // to Minor
    ASSERT_EQ (roll.chordPaletteState.chordTypeIndex, 1);
    // The wheel changed the palette, and this step builds the ghost again and gives the play-along
    // its new notes: 60 + 3 = 63 in place of 64.
    playAt (1.1);
    ASSERT_EQ (sound.auditionNotes, std::vector<int> ({63, 67})) << "the play-along holds the new chord";
    host.guiMidi.clear ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (700);
    playAt (1.2);
    // The brief audition ends its own notes on channels 2 up; the held chord sounds on untouched.
    const auto lines = onlyNotes (decodedByMido ("stamp-target-playalong-release"));
    // The brief audition on a target plays the chord first, so 63 is on channel 2. Its release
    // must name that channel and leave 15 and 14, where the play-along holds 63 and 67, alone.
    EXPECT_TRUE (lines.contains ("note_off 2 63 0")) << lines.joinIntoString (" | ");
    for (const auto& line : lines)
        EXPECT_FALSE (line.startsWith ("note_on") || line.startsWith ("note_off 15") || line.startsWith ("note_off 14"))
            << "the held chord sounds on untouched: " << lines.joinIntoString (" | ");
    EXPECT_EQ (sound.auditionNotes, std::vector<int> ({63, 67}));
}

// With the Stamp's chord and its preview on, an arrow transpose refreshes the chord on the moved
// note and plays that alone: the arrow preview of the moved note itself stays silent.
TEST_F (StampFixture, AnArrowTransposeUnderTheStampsChordPreviewPlaysOnlyTheChord)
{
    auto& settings = AppSettings::instance ();
    const bool arrows = settings.previewOnArrows;
    // Turns the arrow preview on, so its silence below comes from the Stamp's chord taking over
    // and not from the setting.
    settings.previewOnArrows = true;
    host.chordPreviewAccepted = true;
    sound.mouseHeldOnRoll = [] { return false; };
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    roll.timerCallback ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    ASSERT_TRUE (roll.chordPaletteState.chordPreviewOn);
    host.guiMidi.clear ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_EQ (sequence.getNotesCopy ().front ().nn, 61);
    EXPECT_TRUE (roll.keyboardNotes.arrowAuditionNotes.empty ()) << "the moved note got its own arrow preview";
    int plain = 0;
    // The arrow preview would show up as a note-on for the moved pitch, 61, on channel 2. The
    // chord itself goes through the host's preview and adds nothing to this list.
    for (const auto& m : host.guiMidi)
        plain += m.isNoteOn () && m.getNoteNumber () == 61 && m.getChannel () == 2 ? 1 : 0;
    EXPECT_EQ (plain, 0);
    settings.previewOnArrows = arrows;
}

// While the Stamp waits for its audition key, the key goes to that capture before the keys of Free
// Transform and the Detune tool: Ctrl+T starts no Free Transform over the selection.
TEST_F (StampFixture, TheAuditionKeyCaptureTakesCtrlTBeforeFreeTransform)
{
    auto& settings = AppSettings::instance ();
    const bool shortcut = settings.freeTransformShortcut;
    settings.freeTransformShortcut = true;
    const int id = sequence.addNote (noteOf (60, 4.0, 2.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    ASSERT_TRUE (palette->isVisible ());
    // Starts the capture directly, without a click on the chip, since the order in which the roll
    // offers a key to its parts is what counts here.
    palette->capturingKey = true;
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 't')));
    EXPECT_FALSE (roll.toolWindows.freeTransformPending) << "Free Transform started under the capture";
    // Should Free Transform have started after all, Escape ends it, so that the failure does not
    // carry over into the teardown.
    if (roll.toolWindows.freeTransformPending)
        roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    palette->capturingKey = false;
    settings.freeTransformShortcut = shortcut;
}

// A name field that is being typed into keeps its keys: the Stamp's audition key typed into the
// Design panel's theme name is a letter of the name, not an audition.
TEST_F (StampFixture, ANameFieldKeepsTheStampsAuditionKey)
{
    // Puts the default key back even when an ASSERT ends the test early, because the setting is
    // shared by the whole process.
    struct Restore
    {
        ~Restore () { AppSettings::instance ().set (&AppSettings::stampAuditionKey, juce::String ()); }
    } restore;
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->mouseDown (pressAt (*palette, palette->layOut ().keyChip.getCentre ()));
    ASSERT_TRUE (palette->capturingKey);
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('h', 0, 'h')));
    ASSERT_FALSE (palette->capturingKey);
    roll.designPanel.show ();
    // Opens the theme name field with text already in it. The key has to be appended, giving
    // "Dush", and must not reach the audition, although H is the Stamp's key at this moment.
    roll.designPanel.saveEntryOpen = true;
    roll.designPanel.saveEntryText = "Dus";
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('h', 0, 'h')));
    EXPECT_EQ (roll.designPanel.saveEntryText, "Dush");
    EXPECT_FALSE (sound.auditionByKey) << "the key auditioned the chord";
    roll.designPanel.saveEntryOpen = false;
    roll.designPanel.close ();
}
