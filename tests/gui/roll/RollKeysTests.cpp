/*
 * Drives the piano roll by keys, and in places by pointer, and checks the notes, MIDI, undo steps,
 * panels and play requests that follow. The KeysFixture cases call the roll directly: press() puts
 * a key in a set of held keys and calls keyPressed, release() takes it out and calls
 * keyStateChanged, and the roll asks that set which keys are down. A fake host collects the MIDI
 * and transport calls. The RollKeysWindow cases type into a real window on an X server and skip
 * without one. Settings and shortcut bindings belong to the whole process, so a case must leave
 * them as the next one expects.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/RhythmDialog.h"
#include "gui/tools/tuning/TuneDialog.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "sketch/NoteXml.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"
#include "tools/expression/ExpressionPresets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;

// The character serves as both key code and text, in the case given: typed ('p') has the code 'p',
// while press() files it under 'P'. Shift is not implied by an upper case letter and has to be
// passed in mods.
juce::KeyPress typed (juce::juce_wchar c, int mods = 0)
{
    return juce::KeyPress ((int) c, Mods (mods), c);
}

// For keys that type nothing, such as the arrows, Escape or Delete. With a text character of 0,
// code that looks for typed text finds none.
juce::KeyPress code (int keyCode, int mods = 0)
{
    return juce::KeyPress (keyCode, Mods (mods), 0);
}

/** What a list of messages is, read back by python3-mido from a MIDI file: "type channel data". */
juce::StringArray decodedByMido (const std::vector<juce::MidiMessage>& messages, const juce::String& name)
{
    // addEvent files each message by its time stamp, behind those with an equal or earlier one, so
    // messages that share a stamp are written, and read back, in the order they were sent.
    juce::MidiMessageSequence track;
    for (const auto& m : messages)
        track.addEvent (m);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto path = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".mid");
    path.getParentDirectory ().createDirectory ();
    // A JUCE file stream opens an existing file at its end. Without the delete, an earlier run's
    // bytes would stay in front and mido would read that old song.
    path.deleteFile ();
    {
        // The stream lives in its own block so that it is flushed and closed before Python opens
        // the file.
        juce::FileOutputStream out (path);
        file.writeTo (out);
    }
    juce::ChildProcess python;
    // mido counts channels from 0 and bends from -8192, so the script adds 1 and 8192 to give
    // JUCE's numbers: a centred bend on JUCE's channel 2 arrives as channel 1, pitch 0 and prints
    // "bend 2 8192". Types the script does not name, such as the end of the track, print nothing.
    const juce::String script =
        "import mido,sys\n"
        "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
        "  if m.type in ('note_on','note_off'): print(m.type, m.channel+1, m.note, m.velocity)\n"
        "  elif m.type=='pitchwheel': print('bend', m.channel+1, m.pitch+8192)\n"
        "  elif m.type=='control_change': print('cc', m.channel+1, m.control, m.value)\n";
    // Without Python the result is an empty list, so a caller that expects lines fails on its
    // comparison instead of passing by accident.
    if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script, path.getFullPathName ()}))
        return {};
    // Reading comes before waiting: it drains the pipe until the child closes it, so a long output
    // cannot block the child. The error stream is read along with it, so a Python error shows up
    // in the text of the failed comparison.
    const auto output = python.readAllProcessOutput ();
    python.waitForProcessToFinish (20000);
    // Trimming keeps the line break after the last print from counting as a line, which matters
    // where a case checks the number of lines.
    return juce::StringArray::fromLines (output.trim ());
}

// Puts a fake host and a fake keyboard on the roll of the base fixture. The base is built first
// and destroyed last, so the roll outlives the host and the other members declared here; the
// destructor has to take the host off again for that reason.
struct KeysFixture : test::RollFixture
{
    test::FakeRollHost host;
    // Refers to the roll's own object, so a setting changed through it is the one the roll uses.
    RollKeyboardNotes& notes = roll.keyboardNotes;
    std::set<int> down; // keys physically held
    int layout = 0;
    // The clock of the edit commands, in milliseconds. It moves only when a case adds to it, so
    // time limits such as the 1.5 s for repeated copies are tested without waiting. The key
    // dispatcher has a clock of its own, which a case sets when it needs it.
    juce::uint32 now = 100000;

    KeysFixture ()
    {
        // The registry is one object for the whole process. It is reset here and in the
        // destructor, so neither a binding left by an earlier case nor one made by this case
        // reaches another.
        ShortcutRegistry::instance ().resetToDefaults ();
        roll.setHost (&host);
        // The note player and the key dispatcher further down read the same set, so both see a key
        // go up at the same moment.
        notes.keyHeld = [this] (int key) { return down.count (key) > 0; };
        notes.layout = [this] { return layout; };
        roll.keyDispatch.keyHeld = [this] (int key) { return down.count (key) > 0; };
        roll.editCommands.msCounter = [this] { return now; };
        paintOnce ();
    }
    ~KeysFixture () override
    {
        // The roll lives on in the base class after host is destroyed, so its pointer to the host
        // has to go first.
        roll.setHost (nullptr);
        ShortcutRegistry::instance ().resetToDefaults ();
    }

    bool press (const juce::KeyPress& key)
    {
        // Letters are held under their upper case code, so typed ('z') and typed ('Z') are one
        // key, and pressing either twice leaves one entry, as an auto-repeat does. Codes from
        // 0x10000 up, such as the arrows, are not recorded as held.
        if (key.getKeyCode () < 0x10000)
            down.insert (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode ()));
        // The set is filled before this call, so if the roll asks during the press whether the key
        // is down, the answer is yes.
        return roll.keyPressed (key);
    }
    // Takes the upper case code that press() stored: release ('Z') ends typed ('z'), while release
    // ('z') would remove nothing.
    bool release (int keyCode)
    {
        down.erase (keyCode);
        // keyStateChanged does not say which key moved. The roll finds out by asking keyHeld about
        // the keys it has on record, so the key must be out of the set before the call. The result
        // tells whether the roll acted on the change.
        return roll.keyStateChanged (false);
    }
    int addNote (int pitch, double start, double length)
    {
        const int id = sequence.addNote (noteOf (pitch, start, length));
        // The roll draws and hit-tests its own copy of the notes, which has to be brought in line
        // after a note is put straight into the sequence.
        roll.syncFromModel ();
        return id;
    }
    std::vector<NoteData> model () const { return sequence.getNotesCopy (); }
    NoteData noteById (int id) const
    {
        NoteData n;
        // The result of the lookup is dropped, so ask only for an id that the sequence holds;
        // otherwise the returned note says nothing about the model.
        sequence.getNote (id, n);
        return n;
    }
};
} // namespace

//==================================================================== the layouts

TEST (KeyboardLayouts, EachLayoutNamesItsNotesByKey)
{
    // Each row gives a layout, the key code as it arrives and the semitone above the octave's C,
    // or -1 for no note. A shifted character counts as the key it is typed with: '<' gives 12 like
    // ',' and '?' gives 16 like '/'. The lowest note moves with the layout, from Z in layout 0 to
    // W in layout 1 and Y in layout 2. Layout 7 answers for Z as layout 0 does.
    struct Case
    {
        int layout, keyCode, semitone;
    } cases[] = {
        {0, 'Z', 0},  {0, 'z', 0},  {0, '/', 16},
        {0, 'P', 28}, {0, 'Q', 12}, {0, ',', 12},
        {0, '<', 12}, {0, '?', 16}, {0, '@', 13},
        {0, 'A', -1}, {1, 'W', 0},  {1, ':', 14},
        {1, '!', 16}, {1, 'A', 12}, {1, 'M', 15},
        {1, 'Q', -1}, {2, 'Y', 0},  {2, 'Z', 21},
        {2, 'y', 0},  {7, 'Z', 0},  {0, juce::KeyPress::numberPad5, -1},
    };
    for (const auto& c : cases)
    {
        // Two lookups in a row: the character becomes a key of the layout, then the key a
        // semitone. A negative key is not passed on to the second lookup but counts as -1, the
        // same answer as a key without a note.
        const int key = RollKeyboardNotes::layoutKeyCode (c.layout, c.keyCode);
        EXPECT_EQ (key < 0 ? -1 : RollKeyboardNotes::semitoneForKey (c.layout, key), c.semitone)
            << "layout " << c.layout << " key " << c.keyCode;
    }
}

TEST_F (KeysFixture, OctaveEightTopsOutAtOneHundredTwentyFourAndOctaveZeroStartsAtZero)
{
    // The note is octave * 12 plus the key's semitone: 8 * 12 + 28 = 124 for P and 8 * 12 + 16 =
    // 112 for '/'. The highest key at the highest octave therefore still fits below 127.
    notes.computerKeyboardOctave = 8;
    EXPECT_EQ (notes.keyboardNoteForKey ('P'), 124);
    EXPECT_EQ (notes.keyboardNoteForKey ('/'), 112);
    notes.computerKeyboardOctave = 0;
    EXPECT_EQ (notes.keyboardNoteForKey ('z'), 0);
}

//==================================================================== keyboard notes

TEST_F (KeysFixture, AKeyPlaysACentredNoteOnItsOwnChannelAndItsReleaseEndsIt)
{
    notes.computerKeyboardMidiOn = true;
    notes.computerKeyboardOctave = 8;
    // At octave 8 the P key is 96 + 28 = 124 and goes to channel 2, the first one given out; Z is
    // 96 + 0 = 96 on channel 3. Each press sends a centred bend ahead of its note-on, so a bend
    // left on the channel does not detune the note.
    EXPECT_TRUE (press (typed ('p')));
    EXPECT_TRUE (press (typed ('p'))) << "auto-repeat is taken";
    EXPECT_TRUE (press (typed ('Z', Mods::shiftModifier))) << "Shift keeps the note key";
    // Q was not in the set, so P and Z are still held when the roll looks, and it reports that
    // nothing ended.
    EXPECT_FALSE (release ('Q')) << "no held key went up";
    EXPECT_TRUE (release ('P'));
    EXPECT_TRUE (release ('Z'));
    // One note-on for P although it was pressed twice. Each release sends the note-off first and
    // then centres the bend again on that note's own channel.
    EXPECT_EQ (decodedByMido (host.guiMidi, "keyboard-notes").joinIntoString (" | "),
               "bend 2 8192 | note_on 2 124 100 | bend 3 8192 | note_on 3 96 100 | "
               "note_off 2 124 0 | bend 2 8192 | note_off 3 96 0 | bend 3 8192");
    // Outside trigger mode the notes go out through guiMidi alone; a copy here would sound them
    // twice.
    EXPECT_TRUE (host.injectedMidi.empty ());
}

TEST_F (KeysFixture, TheFifteenthNoteInARowReusesChannelTwo)
{
    notes.computerKeyboardMidiOn = true;
    // Fifteen different keys, since pressing a held key again would play nothing. All of them stay
    // down, so the channel is reused while its first note is still held.
    const char keys[] = "ZSXDCVGBHNJM,L.";
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE (press (typed ((juce::juce_wchar) keys[i])));
    // Each press makes two messages, a bend and a note-on, so key i (from 0) has its note-on at
    // index 2 * i + 1. Key 13 is at 27 on channel 15, the last of the fourteen channels 2 to 15,
    // and key 14 is at 29, back on channel 2. The next press would take 3.
    ASSERT_EQ (host.guiMidi.size (), 30u);
    EXPECT_EQ (host.guiMidi[27].getChannel (), 15);
    EXPECT_EQ (host.guiMidi[29].getChannel (), 2);
    EXPECT_EQ (notes.nextKeyboardChannel, 3);
}

TEST_F (KeysFixture, AnOctaveKeySilencesHeldKeysWhoseReleaseThenSendsNothing)
{
    notes.computerKeyboardMidiOn = true;
    press (typed ('z'));
    press (typed ('x'));
    // Drops the messages of the two presses, so the list then holds just what the octave key
    // sends.
    host.guiMidi.clear ();
    EXPECT_TRUE (press (typed ('=')));
    // The octave started at 3, which the notes confirm: Z gave 3 * 12 = 36 and X gave 38. The
    // note-offs must carry those old numbers, not the ones the same keys have at octave 4.
    EXPECT_EQ (notes.computerKeyboardOctave, 4);
    EXPECT_EQ (decodedByMido (host.guiMidi, "keyboard-octave").joinIntoString (" | "),
               "note_off 3 38 0 | note_off 2 36 0")
        << "by key code: X before Z; no bends";
    host.guiMidi.clear ();
    // The octave key already ended both notes and took them off the record, so letting go finds
    // nothing to end and must not send a second note-off.
    EXPECT_FALSE (release ('Z'));
    EXPECT_FALSE (release ('X'));
    EXPECT_TRUE (host.guiMidi.empty ());
    // '+' is taken as octave up just like '='. At both ends, 8 and 0, the key is still taken but
    // the octave stays, so it does not fall through to another shortcut.
    notes.computerKeyboardOctave = 8;
    EXPECT_TRUE (press (typed ('+')));
    EXPECT_EQ (notes.computerKeyboardOctave, 8);
    notes.computerKeyboardOctave = 0;
    EXPECT_TRUE (press (typed ('-')));
    EXPECT_EQ (notes.computerKeyboardOctave, 0);
}

TEST_F (KeysFixture, TriggerPlaybackSendsNotesAsInputAndAKeyEndsOnThePathItStartedOn)
{
    notes.computerKeyboardMidiOn = true;
    host.playback = PlaybackMode::trigger;
    // Z starts in trigger mode and X in pattern mode, and the mode is trigger again when both go
    // up. If the mode at release chose the path, the note-off of X would go out as injected input
    // and the note would hang in the preview.
    press (typed ('z'));
    ASSERT_EQ (host.injectedMidi.size (), 1u) << "the bend is dropped: trigger input takes notes only";
    EXPECT_TRUE (host.injectedMidi[0].isNoteOn ());
    EXPECT_TRUE (host.guiMidi.empty ());
    host.playback = PlaybackMode::pattern;
    press (typed ('x'));
    host.playback = PlaybackMode::trigger;
    release ('Z');
    release ('X');
    // The note-on and the note-off of Z and nothing more: the bend after the release is dropped
    // just like the one before the press.
    ASSERT_EQ (host.injectedMidi.size (), 2u);
    EXPECT_TRUE (host.injectedMidi[1].isNoteOff ());
    EXPECT_EQ (host.injectedMidi[1].getNoteNumber (), 36);
    // X is on channel 3 because Z took channel 2, even though no bend for Z went out.
    EXPECT_EQ (decodedByMido (host.guiMidi, "keyboard-paths").joinIntoString (" | "),
               "bend 3 8192 | note_on 3 38 100 | note_off 3 38 0 | bend 3 8192")
        << "the key pressed in AUTO still ends through the preview ring";
}

TEST_F (KeysFixture, WithKeyboardMidiOnOtherLettersAreTakenButShiftedOnesReachTheShortcuts)
{
    notes.computerKeyboardMidiOn = true;
    // A known start value, so that a change made by the F key can be told from no change.
    roll.rollView.followMode = 0;
    EXPECT_TRUE (press (typed ('f'))) << "a plain letter that plays nothing is still taken";
    EXPECT_EQ (roll.rollView.followMode, 0);
    EXPECT_TRUE (press (typed ('F', Mods::shiftModifier)));
    EXPECT_EQ (roll.rollView.followMode, 1) << "Shift+F follows the view";
    EXPECT_TRUE (host.guiMidi.empty ());
    // The same plain letter reaches the shortcuts once keyboard MIDI is off: P picks tool 1, the
    // Point tool.
    notes.computerKeyboardMidiOn = false;
    EXPECT_TRUE (press (typed ('p')));
    EXPECT_EQ (roll.getTool (), 1) << "off again, the letters are the tools' keys";
}

TEST_F (KeysFixture, FocusLeavingTheWindowEndsKeyboardNotesAndSilencesTheChannels)
{
    notes.computerKeyboardMidiOn = true;
    press (typed ('z'));
    // The argument says whether the focus left the whole window. With false it went to another
    // control in it, so the held note goes on.
    roll.keyDispatch.focusLost (false);
    EXPECT_EQ (notes.heldKeyboardNotes.size (), 1u) << "another control of the window keeps the note";
    host.guiMidi.clear ();
    // Once the focus is out of the window the key-up may not arrive here, so the notes are ended
    // now rather than at a release.
    roll.keyDispatch.focusLost (true);
    EXPECT_TRUE (notes.heldKeyboardNotes.empty ());
    const auto lines = decodedByMido (host.guiMidi, "keyboard-focus");
    // The held note gives two lines, its note-off and its bend. After them come two messages for
    // each of the 14 channels 2 to 15, which makes 2 + 28 = 30. Each pair starts with controller
    // 123, All Notes Off, so the first pair is at index 2 and the last one at 30 - 2 = 28.
    ASSERT_EQ (lines.size (), 2 + 14 * 2);
    EXPECT_EQ (lines[0], "note_off 2 36 0");
    EXPECT_EQ (lines[2], "cc 2 123 0");
    EXPECT_EQ (lines[lines.size () - 2], "cc 15 123 0");
}

//==================================================================== the chain

TEST_F (KeysFixture, EscapeWithShiftIsNoEscapeAndPlainEscapeStopsEverything)
{
    // A false result tells JUCE that the key was not used, so it is offered to the parent
    // components. Shift makes this a different key press, and the host must not be asked to
    // silence anything.
    EXPECT_FALSE (press (code (juce::KeyPress::escapeKey, Mods::shiftModifier)));
    EXPECT_EQ (host.allNotesOffRequests, 0);
    EXPECT_TRUE (press (code (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.allNotesOffRequests, 1);
    roll.setHost (nullptr);
    EXPECT_FALSE (press (code (juce::KeyPress::escapeKey))) << "without a processor Escape goes on";
    roll.setHost (&host);
}

TEST_F (KeysFixture, KeysThatFindNothingToDoGoOn)
{
    // Taking a key without acting on it would hide it from the window around the roll. Each of
    // these needs a selection or a binding that is absent here, while the plain Left arrow has
    // work even with nothing selected, since it scrolls.
    EXPECT_FALSE (press (typed ('n'))) << "rebase with nothing selected";
    EXPECT_FALSE (press (typed ('q', Mods::ctrlModifier)));
    EXPECT_FALSE (press (code (juce::KeyPress::leftKey, Mods::ctrlModifier)));
    EXPECT_TRUE (press (code (juce::KeyPress::leftKey))) << "scrolls the view";
    EXPECT_FALSE (press (typed ('%')));
}

TEST_F (KeysFixture, TheShortcutsOverlayTakesEveryKeyAndSlashClosesItsSearch)
{
    // The same key opens and closes the overlay. In between, letters go into the search text in
    // the case they were typed and do not pick tools or play notes.
    EXPECT_TRUE (press (typed ('/')));
    ASSERT_TRUE (roll.panels.shortcutsOverlayOpen);
    press (typed ('z'));
    press (typed ('o'));
    press (typed ('X'));
    EXPECT_EQ (roll.panels.shortcutSearchText, "zoX");
    press (code (juce::KeyPress::backspaceKey));
    EXPECT_EQ (roll.panels.shortcutSearchText, "zo");
    EXPECT_TRUE (press (code (juce::KeyPress::leftKey))) << "taken, with no effect";
    // '/' is not added to the search text. It closes the overlay and empties the text, so the next
    // opening starts with a blank search.
    EXPECT_TRUE (press (typed ('/')));
    EXPECT_FALSE (roll.panels.shortcutsOverlayOpen);
    EXPECT_EQ (roll.panels.shortcutSearchText, "");
}

TEST_F (KeysFixture, ACapturedKeyIsTakenFromItsOldActionAndSaid)
{
    auto& panels = roll.panels;
    auto& registry = ShortcutRegistry::instance ();
    // The overlay, its editor and the armed capture are set by hand, which stands in for the
    // clicks that lead there. shortcutCaptureAlt chooses the slot that is filled: false for the
    // main key, true for the second one.
    panels.shortcutsOverlayOpen = panels.shortcutEditorOpen = panels.shortcutCaptureArmed = true;
    panels.shortcutEditAction = ShortcutAction::toolPoint;
    panels.shortcutCaptureAlt = false;
    EXPECT_TRUE (press (typed (' ')));
    EXPECT_TRUE (panels.shortcutCaptureArmed) << "space is refused, the capture stays armed";
    // V belongs to the Pencil. It is stored in lower case for the Point tool and cleared from the
    // Pencil, whose second key 'm' stays, so one key does not run two actions. The status line
    // shows the key in upper case.
    EXPECT_TRUE (press (typed ('V', Mods::shiftModifier)));
    EXPECT_FALSE (panels.shortcutCaptureArmed);
    EXPECT_EQ (panels.shortcutEditorStatus,
               "Unbound \"" + registry.actionName (ShortcutAction::toolPencil) + "\" (was V)");
    EXPECT_EQ (registry.binding (ShortcutAction::toolPoint).key, 'v');
    EXPECT_EQ (registry.binding (ShortcutAction::toolPencil).key, 0);
    EXPECT_EQ (registry.binding (ShortcutAction::toolPencil).altKey, 'm');

    // Arms the capture again for the second slot. There, Delete is not bound as a key but empties
    // the slot.
    panels.shortcutCaptureArmed = panels.shortcutCaptureAlt = true;
    panels.shortcutEditAction = ShortcutAction::toolSelect;
    press (code (juce::KeyPress::deleteKey));
    EXPECT_EQ (panels.shortcutEditorStatus, "Removed alt key");
    EXPECT_EQ (registry.binding (ShortcutAction::toolSelect).altKey, 0);

    // Escape goes back one level: the editor closes and the overlay below it stays open.
    press (code (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panels.shortcutEditorOpen) << "Escape leaves the editor";
    EXPECT_TRUE (panels.shortcutsOverlayOpen);
}

TEST (ShortcutRegistryConflicts, FindConflictNamesTheFirstOtherHolder)
{
    // A registry of its own, so bindings changed in the shared one have no part in the result.
    ShortcutRegistry registry;
    // The Pencil holds 'v' as its main key and 'm' as its second, and both count as conflicts,
    // also in upper case. 'p' is the Point tool's own key, which is no conflict with itself, and
    // 'a' is free. Space, tab and 0 are not valid keys at all. Where there is no conflict,
    // otherAction is expected to be 25.
    struct Case
    {
        int action;
        juce::juce_wchar c;
        bool valid, conflict;
        int other;
    } cases[] = {
        {ShortcutAction::toolPoint, 'v', true, true, ShortcutAction::toolPencil},
        {ShortcutAction::toolPoint, 'M', true, true, ShortcutAction::toolPencil},
        {ShortcutAction::toolPoint, 'p', true, false, 25},
        {ShortcutAction::toolPoint, 'a', true, false, 25},
        {ShortcutAction::toolPoint, ' ', false, false, 25},
        {ShortcutAction::toolPoint, '\t', false, false, 25},
        {ShortcutAction::toolPoint, 0, false, false, 25},
    };
    for (const auto& c : cases)
    {
        const auto r = registry.findConflict (c.action, c.c);
        EXPECT_EQ (r.valid, c.valid) << (int) c.c;
        EXPECT_EQ (r.conflict, c.conflict) << (int) c.c;
        EXPECT_EQ (r.otherAction, c.other) << (int) c.c;
    }
}

//==================================================================== edit commands

TEST_F (KeysFixture, EachEditKeyIsOneUndoStep)
{
    const int a = addNote (60, 1.0, 1.0), b = addNote (64, 2.0, 1.0);
    juce::ignoreUnused (a, b);
    // Rows run in order on the same notes. Selecting and copying two notes push no undo step.
    // Ctrl+B adds two, giving 4, and leaves the copies selected for the two moves. Ctrl+V adds the
    // two copied notes, giving 6, and Delete takes those pasted notes away again. Nothing is
    // selected after that, so Ctrl+X is taken but changes nothing and pushes no step.
    struct Step
    {
        juce::KeyPress key;
        int notesAfter;
        int undoSteps;
    } steps[] = {
        {typed ('a', Mods::ctrlModifier), 2, 0},
        {typed ('c', Mods::ctrlModifier), 2, 0},
        {typed ('b', Mods::ctrlModifier), 4, 1},
        {code (juce::KeyPress::rightKey), 4, 1},
        {code (juce::KeyPress::upKey, Mods::shiftModifier), 4, 1},
        {typed ('v', Mods::ctrlModifier), 6, 1},
        {code (juce::KeyPress::deleteKey), 4, 1},
        {typed ('x', Mods::ctrlModifier), 4, 0},
    };
    for (const auto& step : steps)
    {
        // The counter is read before each key, so a row checks only its own pushes and not the sum
        // so far.
        const auto before = sequence.getUndoPushCount ();
        EXPECT_TRUE (press (step.key)) << step.key.getTextDescription ();
        EXPECT_EQ ((int) model ().size (), step.notesAfter) << step.key.getTextDescription ();
        EXPECT_EQ ((int) (sequence.getUndoPushCount () - before), step.undoSteps) << step.key.getTextDescription ();
    }
    // The cut at the end pushed nothing, so the last step on the undo stack is the Delete, and
    // undoing it brings two notes back.
    const auto count = model ().size ();
    EXPECT_TRUE (press (typed ('z', Mods::ctrlModifier)));
    EXPECT_EQ (model ().size (), count + 2) << "undo puts the deleted copies back";
}

TEST_F (KeysFixture, TheMenusAndTheKeysShareOneClipboard)
{
    const int a = addNote (60, 1.0, 1.0), b = addNote (64, 2.5, 1.0);
    // A paste leaves the pasted notes selected, so the selection shows where they landed. The
    // starts are sorted because the order of the model's list is not what is tested.
    const auto startsOfSelection = [this]
    {
        std::vector<double> starts;
        for (const auto& n : model ())
            if (roll.rollView.selectedNoteIds.count (n.id) > 0)
                starts.push_back (n.start);
        std::sort (starts.begin (), starts.end ());
        return starts;
    };

    // Copy from the selection menu, paste with Ctrl+V.
    roll.rollView.selectedNoteIds = {a, b};
    // Result 14 is the selection menu's Copy and 16, used below, its Paste.
    roll.menus.handleNoteMenuResult (14, a);
    roll.ruler.setPlayhead (8.0);
    auto before = sequence.getUndoPushCount ();
    EXPECT_TRUE (press (typed ('v', Mods::ctrlModifier)));
    EXPECT_EQ (model ().size (), 4u);
    EXPECT_EQ (sequence.getUndoPushCount (), before + 1);
    // The block starts at the playhead and keeps its inner spacing: starts of 1.0 and 2.5 become
    // 8.0 and 8.0 + 1.5 = 9.5.
    EXPECT_EQ (startsOfSelection (), std::vector<double> ({8.0, 9.5}));

    // Copy with Ctrl+C, paste from the selection menu.
    roll.rollView.selectedNoteIds = {a};
    EXPECT_TRUE (press (typed ('c', Mods::ctrlModifier)));
    roll.ruler.setPlayhead (20.0);
    before = sequence.getUndoPushCount ();
    roll.menus.handleNoteMenuResult (16, a);
    EXPECT_EQ (model ().size (), 5u);
    EXPECT_EQ (sequence.getUndoPushCount (), before + 1);
    EXPECT_EQ (startsOfSelection (), std::vector<double> ({20.0}));
}

TEST_F (KeysFixture, ACopyTakesTheRulerRangesStartAsItsBaseAndNeverTheLoops)
{
    const int a = addNote (60, 8.0, 1.0);
    // Expects the pasted note to be the only one selected and returns its start.
    const auto pastedStart = [this]
    {
        EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
        NoteData n;
        EXPECT_TRUE (sequence.getNote (*roll.rollView.selectedNoteIds.begin (), n));
        return n.start;
    };
    // The loop is on from beat 0: it is no ruler range, so the block starts at the note.
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 0.0, roll.rollView.loopRangeEnd = 16.0;
    // A paste puts the copy's base at the playhead and keeps each note's distance from that base.
    // Without a range the base is the note itself at 8, so it lands on 4. With a range from 6 the
    // note is 2 beats in, so it lands on 4 + 2 = 6. A range from 6 to 6 is empty and counts as
    // none, which gives 4 again.
    struct Case
    {
        bool menu;                 // the selection menu's Copy, else Ctrl+C
        bool range;                // a ruler range is made
        double rangeFrom, rangeTo; // its beats
        double pastedAt;           // at playhead 4
    };
    for (const auto& c :
         {Case{true, false, 0.0, 0.0, 4.0}, Case{false, false, 0.0, 0.0, 4.0}, Case{true, true, 6.0, 10.0, 6.0},
          Case{false, true, 6.0, 10.0, 6.0}, Case{false, true, 6.0, 6.0, 4.0}})
    {
        SCOPED_TRACE (juce::String (c.menu ? "menu " : "key ") + juce::String (c.rangeFrom));
        roll.ruler.selection = {c.range, c.rangeFrom, c.rangeTo};
        // Each paste moves the selection to the pasted note, so the first note has to be selected
        // again before the next copy.
        roll.rollView.selectedNoteIds = {a};
        if (c.menu)
            roll.menus.handleNoteMenuResult (14, a);
        else
            EXPECT_TRUE (press (typed ('c', Mods::ctrlModifier)));
        roll.ruler.setPlayhead (4.0);
        roll.menus.handleNoteMenuResult (16, a);
        EXPECT_DOUBLE_EQ (pastedStart (), c.pastedAt);
    }
}

TEST_F (KeysFixture, HoldingTheEraseKeyTurnsPressesIntoEraserStrokesAndHoverErasesWhenAsked)
{
    auto& settings = AppSettings::instance ();
    // The settings are shared by the whole process, so the user's value is kept here and put back
    // at the end.
    const bool keptHover = settings.holdEraseHover;
    settings.holdEraseHover = false;
    roll.setTool (2, 0);
    const auto& g = roll.getGeometry ();
    const float y = 400.0f;
    // The row is worked out from the pixel height used by the pointer, so the three notes lie on
    // its path whatever the view's scroll position is.
    const int pitch = g.yToNoteNumber (y);
    for (double start : {1.0, 2.0, 3.0})
        addNote (pitch, start, 0.5);
    const auto mouse = [this] (juce::Point<float> p, Mods mods)
    {
        const auto time = juce::Time::getCurrentTime ();
        // Both the event component and the original one are the roll, so the position is already
        // in its coordinates. The last two arguments make it a single click that has not been
        // dragged.
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, 1, false);
    };
    const Mods left (Mods::leftButtonModifier);
    // Built as a real key arrives: the code is the upper case letter and the text the lower case
    // one.
    const juce::KeyPress holdKey ('X', Mods (), 'x');

    EXPECT_TRUE (press (holdKey));
    ASSERT_TRUE (roll.keyDispatch.holdEraseActive);
    // Moving over a note with the key held erases nothing while the hover eraser is off.
    roll.mouseMove (mouse ({g.beatToX (1.25), y}, {}));
    EXPECT_EQ (model ().size (), 3u);
    const auto statusLine = [this]
    {
        juce::String text;
        const juce::Drawable* icon = nullptr;
        roll.updateEraserHint (text, icon);
        EXPECT_EQ (icon, nullptr);
        return text;
    };
    EXPECT_EQ (statusLine (), "Eraser (X held)  |  Click: Delete note  |  Drag: Erase  |  Release X: Back to tool");

    // A press and drag across the row erases every note on the path, one undo step, whatever
    // the tool.
    const auto undos = sequence.getUndoPushCount ();
    roll.stopTimer (); // as the roll's tick stops itself at rest
    roll.mouseDown (mouse ({g.beatToX (0.5), y}, left));
    EXPECT_TRUE (roll.isTimerRunning ()) << "the stroke's press wakes the roll's animation timer";
    // A single drag event jumps from beat 0.5 to 3.4, past all three notes. They go only if the
    // eraser works along the line between the two positions and not just at its ends.
    roll.mouseDrag (mouse ({g.beatToX (3.4), y}, left));
    roll.mouseUp (mouse ({g.beatToX (3.4), y}, {}));
    EXPECT_TRUE (model ().empty ());
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    // Brings the three notes back for the hover part. The undo works on the sequence, so the
    // roll's copy has to be synced before the pointer is tested against it.
    sequence.undo ();
    roll.syncFromModel ();
    ASSERT_EQ (model ().size (), 3u);

    // With the hover eraser on, passing over the notes erases them without a button.
    settings.holdEraseHover = true;
    // The key goes up and down again, so the hover part starts as a new hold with no position left
    // from the stroke before.
    release ('X');
    EXPECT_FALSE (roll.keyDispatch.holdEraseActive);
    EXPECT_TRUE (press (holdKey));
    EXPECT_EQ (statusLine (), "Eraser (X held)  |  Hover: Erase  |  Drag: Erase  |  Release X: Back to tool");
    roll.mouseMove (mouse ({g.beatToX (0.5), y}, {}));
    // The path from 0.5 to 2.25 crosses the note at 1.0 and ends inside the one from 2.0 to 2.5.
    // The note at 3.0 lies beyond it and stays.
    roll.mouseMove (mouse ({g.beatToX (2.25), y}, {}));
    EXPECT_EQ (model ().size (), 1u) << "the two notes passed are gone";
    // The counter counts pushes and does not go back on an undo: one for the stroke and one for
    // the whole hover, though it erased two notes.
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 2);

    // Without the key a press is the tool's again: no note goes.
    release ('X');
    roll.mouseDown (mouse ({g.beatToX (3.25), y}, left));
    roll.mouseUp (mouse ({g.beatToX (3.25), y}, {}));
    EXPECT_EQ (model ().size (), 1u);
    settings.holdEraseHover = keptHover;
}

TEST_F (KeysFixture, TheHoverEraserStartsAfreshWhereThePointerComesBack)
{
    auto& settings = AppSettings::instance ();
    const bool keptHover = settings.holdEraseHover;
    settings.holdEraseHover = true;
    const auto& g = roll.getGeometry ();
    const auto mouse = [this] (juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, Mods (),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, 1, false);
    };
    // Notes along the roll's right edge, between the row the pointer leaves at and the one it
    // comes back in at.
    const float right = g.noteArea ().getRight () - 2.0f;
    const double lastBeat = g.xToBeat (right);
    const float leaveY = 200.0f, backY = 520.0f;
    // A column of notes on every second row between the two heights, each one beat long and ending
    // at the right edge. The margins of 2 and 1 keep them off the rows that the pointer itself
    // touches.
    for (int pitch = g.yToNoteNumber (backY) + 2; pitch < g.yToNoteNumber (leaveY) - 1; pitch += 2)
        addNote (pitch, lastBeat - 1.0, 1.0);
    const auto added = model ().size ();
    // Proves that a line from one row to the other would meet notes; with none in between, the
    // case would pass without testing anything.
    ASSERT_GE (added, 3u);

    ASSERT_TRUE (press (juce::KeyPress ('X', Mods (), 'x')));
    roll.mouseMove (mouse ({right, leaveY}));
    // Leaving the roll has to clear the eraser's last position. Otherwise the next move would be
    // joined to it by a line straight down the edge, through the whole column.
    roll.mouseExit (mouse ({right + 10.0f, leaveY}));
    roll.mouseMove (mouse ({right, backY}));
    EXPECT_EQ (model ().size (), added) << "the pointer passed over none of them";
    release ('X');
    settings.holdEraseHover = keptHover;
}

TEST_F (KeysFixture, TheHoldEraserLeavesWhatLiesUnderAnOpenPanel)
{
    auto& settings = AppSettings::instance ();
    const bool keptHover = settings.holdEraseHover;
    settings.holdEraseHover = true;
    const auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    const auto mouse = [this] (juce::Point<float> p, Mods mods)
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, 1, false);
    };
    const juce::KeyPress holdKey ('X', Mods (), 'x');
    juce::Component dialog; // any window the roll holds over its notes

    // open shows something over the notes and returns its bounds in the roll's coordinates; close
    // takes it away before the next row. The two panels are painted first because their rectangles
    // are filled in by the paint, while the floating window has its bounds at once.
    struct Case
    {
        const char* name;
        std::function<juce::Rectangle<float> ()> open;
        std::function<void ()> close;
    };
    const Case cases[] = {
        {"STATES panel",
         [&]
         {
             roll.panels.statesPanelOpen = true;
             paintOnce ();
             return roll.states.panelRect;
         },
         [&] { roll.panels.statesPanelOpen = false; }},
        {"BRUSH panel",
         [&]
         {
             roll.setTool (4, 0);
             paintOnce ();
             return roll.paintTools.brushRects.panel;
         },
         [&] { roll.setTool (0, 0); }},
        {"a floating window",
         [&]
         {
             roll.addAndMakeVisible (dialog);
             dialog.setBounds (area.getCentre ().toInt ().x - 100, area.getCentre ().toInt ().y - 60, 200, 120);
             return dialog.getBounds ().toFloat ();
         },
         [&] { roll.removeChildComponent (&dialog); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sequence.clear ();
        roll.syncFromModel ();
        const auto panel = c.open ();
        ASSERT_FALSE (panel.isEmpty ());
        ASSERT_TRUE (area.intersects (panel));
        // The middle of the part of the panel that covers notes. A panel may reach past the note
        // area, and its own centre might then lie over no note.
        const auto under = panel.getIntersection (area).getCentre ();
        // Picks a point 90 px left of the panel if that stays more than 20 px inside the note
        // area, else 90 px right of it. With the area starting at 60, a panel at 300 gives 210,
        // which is past 80; a panel at 160 gives 70, which is not, so the right side is taken.
        const float besideX =
            panel.getX () - 90.0f > area.getX () + 20.0f ? panel.getX () - 90.0f : panel.getRight () + 90.0f;
        const juce::Point<float> beside (besideX, under.y);
        ASSERT_FALSE (panel.contains (beside));
        const int pitch = g.yToNoteNumber (under.y);
        // Both notes are on the pointer's row and 0.2 beats long, centred on their points.
        const int hidden = addNote (pitch, g.xToBeat (under.x) - 0.1, 0.2);
        const int shown = addNote (pitch, g.xToBeat (beside.x) - 0.1, 0.2);

        ASSERT_TRUE (press (holdKey));
        // First a hover and then a full click on the covered spot. Neither may reach the note, and
        // the press must not start an eraser stroke there either.
        roll.mouseMove (mouse (under, {}));
        roll.mouseDown (mouse (under, Mods (Mods::leftButtonModifier)));
        roll.mouseUp (mouse (under, {}));
        NoteData n;
        EXPECT_TRUE (sequence.getNote (hidden, n)) << "the note under the panel stays";
        EXPECT_TRUE (sequence.getNote (shown, n));
        // The pointer comes from under the panel, so this also shows that the eraser does not draw
        // its line back from here to the covered note.
        roll.mouseMove (mouse (beside, {}));
        EXPECT_FALSE (sequence.getNote (shown, n)) << "beside the panel the hover erases";
        EXPECT_TRUE (sequence.getNote (hidden, n));
        release ('X');
        c.close ();
    }
    settings.holdEraseHover = keptHover;
}

// Beside the open Set Pitch panel the held eraser erases on; one of the panel's targets goes, and
// the panel still sets the one left.
TEST_F (KeysFixture, BesideTheSetPitchPanelTheHoldEraserErasesAndThePanelSetsWhatIsLeft)
{
    auto& settings = AppSettings::instance ();
    const bool keptHover = settings.holdEraseHover;
    settings.holdEraseHover = true;
    const auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    const auto mouse = [this] (juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, Mods (),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, 1, false);
    };
    // Opened without targets just to learn where the panel lies, since the notes have to be placed
    // under it and beside it. Its frame is known after a paint.
    roll.pointEditing.showSetPitchPanel ({}, {});
    paintOnce ();
    const auto panel = roll.menus.frames.setPitch;
    ASSERT_FALSE (panel.isEmpty ());
    // Under the panel's body, away from its fields and buttons.
    const juce::Point<float> under (panel.getX () + 6.0f, panel.getBottom () - 6.0f);
    const float besideX =
        panel.getX () - 90.0f > area.getX () + 20.0f ? panel.getX () - 90.0f : panel.getRight () + 90.0f;
    const juce::Point<float> beside (besideX, under.y);
    ASSERT_TRUE (area.contains (under) && area.contains (beside));
    const int pitch = g.yToNoteNumber (under.y);
    const int hidden = addNote (pitch, g.xToBeat (under.x) - 0.05, 0.1);
    const int erased = addNote (pitch, g.xToBeat (beside.x) - 0.1, 0.2);
    // Four beats to the right on the same row, well away from the pointer, so that one of the two
    // targets is left when the other is erased.
    const int kept = addNote (pitch, g.xToBeat (beside.x) + 4.0, 1.0);
    roll.pointEditing.showSetPitchPanel ({}, {erased, kept});
    paintOnce ();
    // The notes were placed by the first frame. If the panel opened elsewhere the second time,
    // "under" and "beside" would no longer be true.
    ASSERT_EQ (roll.menus.frames.setPitch, panel);

    ASSERT_TRUE (press (juce::KeyPress ('X', Mods (), 'x')));
    roll.mouseMove (mouse (under));
    NoteData n;
    EXPECT_TRUE (sequence.getNote (hidden, n)) << "the note under the panel stays";
    roll.mouseMove (mouse (beside));
    EXPECT_FALSE (sequence.getNote (erased, n)) << "beside the panel the hover erases";
    // Beside the panel the roll shows the eraser's crosshair even though the panel is still open.
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    release ('X');

    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    // E5 is pitch 64 in the names the field reads. The erased target's id is still among those the
    // panel was opened with, and applying must pass over it and not bring the note back.
    roll.pointEditing.pitchField->setText ("E5");
    roll.pointEditing.applySetPitch ();
    EXPECT_FALSE (roll.pointEditing.isSetPitchOpen ());
    ASSERT_TRUE (sequence.getNote (kept, n));
    EXPECT_NEAR (n.exactPitch (), 64.0, 1e-9) << "the target left takes the pitch";
    EXPECT_FALSE (sequence.getNote (erased, n));
    ASSERT_TRUE (sequence.getNote (hidden, n));
    EXPECT_EQ (n.nn, pitch) << "only the targets move";
    settings.holdEraseHover = keptHover;
}

TEST_F (KeysFixture, DuplicateBeforeTheStartIsRefusedWithAHint)
{
    const int id = addNote (60, 1.0, 2.0);
    roll.rollView.selectedNoteIds = {id};
    const auto before = sequence.getUndoPushCount ();
    // The copy would have to start at 1.0 - 2.0 = -1.0. The key is taken and answered with a hint,
    // and an undo step must not be pushed for an edit that did not happen.
    EXPECT_TRUE (press (typed ('b', Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (model ().size (), 1u);
    EXPECT_EQ (sequence.getUndoPushCount (), before);
    EXPECT_EQ (roll.gestures.contextHint, "No room before the song start for a copy");
}

TEST_F (KeysFixture, CtrlShiftUpTwiceQuicklyMakesOneSetOfCopiesTwoSemitonesUp)
{
    const int id = addNote (60, 0.0, 1.0);
    roll.rollView.selectedNoteIds = {id};
    const auto upKey = code (juce::KeyPress::upKey, Mods::ctrlModifier | Mods::shiftModifier);
    press (upKey);
    // The first press made a copy at 61. This one comes 1000 ms later, inside the 1.5 s, so it
    // moves that copy on to 62 and adds no third note.
    now += 1000;
    press (upKey);
    auto notesNow = model ();
    ASSERT_EQ (notesNow.size (), 2u);
    EXPECT_EQ (notesNow[1].nn, 62);
    // 1600 ms is past the limit, so the press makes a new copy. It is made from the selected copy
    // at 62 and so lands on 63, not on 61.
    now += 1600;
    press (upKey);
    EXPECT_EQ (model ().size (), 3u) << "after 1.5 s it copies again";
    EXPECT_EQ (model ()[2].nn, 63);
}

TEST_F (KeysFixture, NotesAtTheStartDoNotMoveLeftAndATransposeOffTheKeyboardIsRefused)
{
    const int a = addNote (127, 0.0, 1.0), b = addNote (60, 2.0, 1.0);
    roll.rollView.selectedNoteIds = {a, b};
    EXPECT_TRUE (press (code (juce::KeyPress::leftKey)));
    // One selected note is already at 0, so the group stays where it is. Moving only the later
    // note would change the distance between them.
    EXPECT_EQ (model ()[1].start, 2.0);
    // The upper note would go to 128, so the lower one must not move either.
    EXPECT_TRUE (press (code (juce::KeyPress::upKey, Mods::shiftModifier)));
    EXPECT_EQ (model ()[1].nn, 60) << "one note would leave 0..127: nothing moves";
    // Ctrl+Down is an octave: 127 - 12 = 115 and 60 - 12 = 48, both on the keyboard, so the same
    // selection now moves.
    EXPECT_TRUE (press (code (juce::KeyPress::downKey, Mods::ctrlModifier)));
    EXPECT_EQ (model ()[0].nn, 115);
    EXPECT_EQ (model ()[1].nn, 48);
}

TEST_F (KeysFixture, MovesReachTheSelectedAndTheFocusedNoteWhateverTheirIds)
{
    // Ids close together and ids far apart are looked up in different ways.
    for (const int far : {4, 90000})
    {
        std::vector<NoteData> start;
        // The starts are 0, 2, 4 and 6, taken from the size of the list so far, and all pitches
        // are 60, so each note's move can be read from its index.
        for (const int id : {1, 2, 3, far})
            start.push_back (noteOf (60, 2.0 * (double) start.size (), 1.0).withId (id));
        sequence.setNotes (start);
        roll.syncFromModel ();
        // Ids 1 and far are selected and 2 has only the focus, so the moves must reach three
        // notes. Id 3 is neither and is the one that shows a move gone too far.
        roll.rollView.selectedNoteIds = {1, far};
        roll.rollView.focusedNoteId = 2;
        const auto undos = sequence.getUndoPushCount ();
        // Shift+Right moves by one beat and Shift+Up by one semitone, with an undo step each.
        EXPECT_TRUE (press (code (juce::KeyPress::rightKey, Mods::shiftModifier)));
        EXPECT_TRUE (press (code (juce::KeyPress::upKey, Mods::shiftModifier)));
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 2);
        const auto after = model ();
        ASSERT_EQ (after.size (), 4u);
        for (size_t i = 0; i < after.size (); ++i)
        {
            const bool chosen = after[i].id != 3;
            EXPECT_EQ (after[i].start, 2.0 * (double) i + (chosen ? 1.0 : 0.0)) << "id " << after[i].id;
            EXPECT_EQ (after[i].nn, chosen ? 61 : 60) << "id " << after[i].id;
        }
        EXPECT_EQ (roll.rollView.notes.size (), 4u);
        // No sync is called here, so this checks that the key handlers themselves brought the
        // roll's list up to date.
        for (const auto& n : roll.rollView.notes)
            EXPECT_EQ (n.nn, n.id != 3 ? 61 : 60) << "the roll's copy follows, id " << n.id;
    }
}

TEST_F (KeysFixture, TheViewFollowsTransposesAndTheirCopiesAsTheSettingSays)
{
    auto& settings = AppSettings::instance ();
    const int kept = settings.transposeFollow;
    const int id = addNote (60, 0.0, 1.0);
    // Rows count from the top, so pitch 60 is on row 127 - 60 = 67. Follow 2 scrolls with each
    // semitone and 0 not at all. Follow 1 scrolls only when the note would leave the view: at
    // scroll 67 it is on the top row, moves to row 66 and pulls the view up by 1, while at scroll
    // 60 row 66 is still in sight.
    struct Case
    {
        int follow;
        int mods;
        float scrollY;   // 67 puts the note on the top row shown, 60 and 40 lower in the view
        float rowsMoved; // scrollY change for one semitone up: rows count down from the top
    } cases[] = {
        {2, Mods::shiftModifier, 40.0f, -1.0f},
        {2, Mods::ctrlModifier | Mods::shiftModifier, 40.0f, -1.0f},
        {0, Mods::shiftModifier, 40.0f, 0.0f},
        {0, Mods::ctrlModifier | Mods::shiftModifier, 40.0f, 0.0f},
        {1, Mods::shiftModifier, 60.0f, 0.0f},
        {1, Mods::shiftModifier, 67.0f, -1.0f},
        {1, Mods::ctrlModifier | Mods::shiftModifier, 60.0f, 0.0f},
        {1, Mods::ctrlModifier | Mods::shiftModifier, 67.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        settings.transposeFollow = c.follow;
        // The clock stands still between the rows, so the 1.5 s for repeated copies never run out.
        // With the old ids still there, Ctrl+Shift+Up would move the copies of an earlier row and
        // not make new ones.
        roll.editCommands.lastDuplicateIds.clear ();
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        auto& g = roll.getGeometry ();
        g.scrollY = c.scrollY;
        const float before = g.scrollY;
        EXPECT_TRUE (press (code (juce::KeyPress::upKey, c.mods)));
        EXPECT_FLOAT_EQ (g.scrollY - before, c.rowsMoved)
            << "follow " << c.follow << " mods " << c.mods << " scroll " << c.scrollY;
        // Takes the move or the copy back, so each row starts from the same single note at 60.
        sequence.undo ();
        roll.syncFromModel ();
    }
    settings.transposeFollow = kept;
}

TEST_F (KeysFixture, ShiftUpUnderScaleLockGoesToTheNextPitchOfTheScale)
{
    const int e = addNote (64, 0.0, 1.0), b = addNote (71, 1.0, 1.0);
    auto scale = roll.getScale ();
    scale.lock = scale.highlight = true;
    scale.root = 0;
    scale.mode = 0;
    roll.setScale (scale);
    // Shows that the scale has taken effect: 64 is in it and 66 is not. The next pitches of the
    // scale above 64 and 71 are 65 and 72.
    ASSERT_TRUE (roll.getNaming ().grid.isPitchInScale (64));
    ASSERT_FALSE (roll.getNaming ().grid.isPitchInScale (66));
    roll.rollView.selectedNoteIds = {e, b};
    press (code (juce::KeyPress::upKey, Mods::shiftModifier));
    EXPECT_EQ (model ()[0].nn, 65);
    EXPECT_EQ (model ()[1].nn, 72);
}

//==================================================================== Space

TEST_F (KeysFixture, SpacePlaysFromThePlayheadOrTheRangeAndStopsARunningTransport)
{
    std::vector<double> requests;
    roll.onPlayFrom = [&requests] (double beat) { requests.push_back (beat); };
    // The playhead at 6 is used as it stands while no range is on. Once the range from 8 to 12 is
    // on, 6 lies outside it and playback starts at 8.
    roll.playheadMarker = 6.0;
    EXPECT_TRUE (press (code (juce::KeyPress::spaceKey)));
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 8.0, roll.rollView.loopRangeEnd = 12.0;
    press (code (juce::KeyPress::spaceKey));
    // A running transport also gets its press through onPlayFrom, which is why three requests are
    // counted although the last one is there to stop it.
    host.transportRunning = true;
    press (code (juce::KeyPress::spaceKey));
    ASSERT_EQ (requests.size (), 3u);
    EXPECT_EQ (requests[0], 6.0);
    EXPECT_EQ (requests[1], 8.0) << "a playhead outside the range starts at the range";
    // The callback refers to a local vector, and the roll lives longer than this body, so it is
    // taken off before the vector goes.
    roll.onPlayFrom = nullptr;
}

TEST_F (KeysFixture, ThePerformToolCountsInABarBeforePlaying)
{
    roll.setTool (6, 0);
    // At 3/4 a bar is three beats of 500 ms. The first count sounds with the press, so two are
    // left, and the next is due at 5000 + 500 = 5500.
    roll.timeSigNumerator = 3, roll.timeSigDenominator = 4;
    juce::int64 clock = 5000;
    roll.keyDispatch.msCounter = [&clock] { return clock; };
    press (code (juce::KeyPress::spaceKey));
    auto& k = roll.keyDispatch;
    EXPECT_TRUE (k.countInActive);
    EXPECT_EQ (k.countInBeatMs, 500.0);
    EXPECT_EQ (k.countInTicksLeft, 2);
    EXPECT_EQ (k.countInNextTickMs, 5500);
    press (code (juce::KeyPress::spaceKey));
    EXPECT_FALSE (k.countInActive) << "Space again cancels the count-in";
    // In 6/8 the count goes in eighths, so a beat is 500 * 4 / 8 = 250 ms.
    roll.timeSigNumerator = 6, roll.timeSigDenominator = 8;
    press (code (juce::KeyPress::spaceKey));
    EXPECT_EQ (k.countInBeatMs, 250.0);
}

TEST_F (KeysFixture, EveryCountOfTheCountInIsHeardAndPlaybackStartsOnTheBarAfter)
{
    roll.setTool (6, 0);
    roll.timeSigNumerator = 3, roll.timeSigDenominator = 4;
    juce::int64 clock = 5000;
    auto& k = roll.keyDispatch;
    k.msCounter = [&clock] { return clock; };
    std::vector<juce::int64> playsAt;
    roll.onPlayFrom = [&] (double) { playsAt.push_back (clock); };
    host.countInClicks = 0;
    press (code (juce::KeyPress::spaceKey));
    EXPECT_EQ (host.countInClicks, 1) << "the first count sounds with the press";
    // The clock moves in steps of half a beat from 5000, so a click is added on every second step
    // only: at 5500 and 6000. The step to 6500 is where the fourth beat would be, and there the
    // music starts without another click.
    const int expected[] = {1, 2, 2, 3, 3, 3};
    for (int i = 0; i < 6; ++i)
    {
        clock += 250;
        k.countInTick ();
        EXPECT_EQ (host.countInClicks, expected[i]) << "at " << clock;
    }
    ASSERT_EQ (playsAt.size (), 1u);
    EXPECT_EQ (playsAt[0], 6500) << "three counts of 500 ms, then the music";
    roll.onPlayFrom = nullptr;
}

// Where Space goes: the roll's own playback, the host (its Space choice DAW, or a playing host that
// the press stops) or a count-in that ends in one of the two.
TEST_F (KeysFixture, SpaceGoesToTheHostWhenItsChoiceIsTheDawOrTheHostPlays)
{
    // plugin, daw, hostPlaying, trigger and tool set the scene, and the rest is expected: how
    // often the roll plays itself, how often Space is handed to the host, whether the notice about
    // a stopped host appears and whether a count-in starts. With the Perform tool, 6, a playing
    // host is stopped at once, without a count-in.
    struct Case
    {
        bool plugin, daw, hostPlaying, trigger;
        int tool;
        int plays, forwards;
        bool stoppedNotice, countIn;
    };
    const Case cases[] = {
        {true, false, false, false, 0, 1, 0, false, false},
        {true, true, false, false, 0, 0, 1, false, false},
        {false, true, false, false, 0, 1, 0, false, false}, // the standalone has no host
        {true, false, true, false, 0, 0, 1, true, false},
        {true, false, true, true, 0, 1, 0, false, false}, // TRIGGER plays along a playing host
        {true, true, true, false, 0, 0, 1, false, false},
        {true, false, true, false, 6, 0, 1, true, false},
        {true, true, false, false, 6, 0, 0, false, true},
        {true, false, false, false, 6, 0, 0, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << "plugin " << c.plugin << " daw " << c.daw << " playing " << c.hostPlaying
                                          << " trigger " << c.trigger << " tool " << c.tool);
        int plays = 0, forwards = 0;
        roll.onPlayFrom = [&plays] (double) { ++plays; };
        // Stands in for passing the key to the host's window. It returns true, as if the host had
        // taken it.
        roll.keyDispatch.forwardSpaceToHost = [&forwards]
        {
            ++forwards;
            return true;
        };
        host.plugin = c.plugin;
        host.hostPlaying = c.hostPlaying;
        host.playback = c.trigger ? PlaybackMode::trigger : PlaybackMode::pattern;
        roll.playbackHeader.spaceDrivesDaw = c.daw;
        roll.setTool (c.tool, 0);
        // The roll is the same for all rows, so a title left by an earlier row would count as this
        // row's notice.
        roll.rollView.notice.title.clear ();
        auto& k = roll.keyDispatch;
        juce::int64 clock = 1000;
        k.msCounter = [&clock] { return clock; };
        // Each row starts its clock at 1000 again, so the time stored by an earlier press is
        // cleared along with it.
        k.lastStampSpaceMs = 0;
        press (code (juce::KeyPress::spaceKey));
        EXPECT_EQ (plays, c.plays);
        EXPECT_EQ (forwards, c.forwards);
        EXPECT_EQ (roll.rollView.notice.title == "Stopped your DAW", c.stoppedNotice);
        EXPECT_EQ (k.countInActive, c.countIn);
        if (c.countIn)
        {
            // The bar of clicks ends where Space would have gone without one.
            for (int step = 0; step < 20 && k.countInActive; ++step)
            {
                clock += 600;
                k.countInTick ();
            }
            EXPECT_FALSE (k.countInActive);
            EXPECT_EQ (plays, c.daw ? 0 : 1);
            EXPECT_EQ (forwards, c.daw ? 1 : 0);
        }
        // The transport buttons never hand the press on.
        forwards = plays = 0;
        // The host is stopped and a plain tool chosen, so what is left to tell the rows apart is
        // mainly the Space choice. With the DAW chosen the button must still play in the roll and
        // forward nothing.
        host.hostPlaying = false;
        roll.setTool (0, 0);
        roll.togglePlayback ();
        EXPECT_EQ (forwards, 0);
        EXPECT_EQ (plays, 1);
    }
    roll.onPlayFrom = nullptr;
    roll.playbackHeader.spaceDrivesDaw = false;
}

//==================================================================== real keys

// A real window on the X server, typed on through it: the key-down plays, a held key's repeats
// play nothing more, and only the key-up the system reports ends the note.
TEST (RollKeysWindow, XdotoolKeysPlayAndTheirReleaseEndsTheNote)
{
    test::XScreen screen;
    // Skipped rather than failed on a machine without the display or its tools, and before JUCE's
    // own GUI is started.
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    test::FakeRollHost host;
    roll.setHost (&host);
    // Fixes the layout, so that the key z is semitone 0 whatever the keyboard of the machine is.
    roll.keyboardNotes.layout = [] { return 0; };
    roll.keyboardNotes.computerKeyboardMidiOn = true;
    const auto shown = screen.show (roll, {40, 40, 900, 600});
    // A click on the keys column (an audition), then the window takes the keyboard focus.
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    ASSERT_TRUE (screen.focus (roll));
    // The click on the keys column sounded a note, and its messages must not be counted among
    // those of the typed key.
    host.guiMidi.clear ();

    // Held for 800 ms to give the X server time to send its auto-repeats.
    ASSERT_TRUE (screen.run (test::Steps ().keyDown ("z").wait (800)));
    const auto noteOns = [&host]
    {
        int n = 0;
        for (const auto& m : host.guiMidi)
            n += m.isNoteOn () ? 1 : 0;
        return n;
    };
    EXPECT_EQ (noteOns (), 1) << "repeats of a held key play nothing more";
    EXPECT_EQ (roll.keyboardNotes.heldKeyboardNotes.size (), 1u);
    ASSERT_TRUE (screen.run (test::Steps ().keyUp ("z")));
    ASSERT_FALSE (host.guiMidi.empty ());
    EXPECT_TRUE (roll.keyboardNotes.heldKeyboardNotes.empty ()) << "the key-up ended it";
    const auto& last = host.guiMidi.back ();
    // The release ends with the bend that centres the channel, after the note-off, so the last
    // message is the bend and the note-off has to be searched for. Its number is 36, from octave
    // 3.
    EXPECT_TRUE (last.isPitchWheel () && last.getPitchWheelValue () == 8192);
    bool ended = false;
    for (const auto& m : host.guiMidi)
        ended = ended || (m.isNoteOff () && m.getNoteNumber () == 36);
    EXPECT_TRUE (ended);
    // host is declared after the roll and so is destroyed before it; the roll must not keep a
    // pointer to it.
    roll.setHost (nullptr);
}

// The hold-to-erase key pressed in a real window with the pointer resting on a note: with the
// hover eraser on the key-down erases it without any movement; with it off nothing goes.
TEST (RollKeysWindow, TheHoldEraseKeyErasesWhereThePointerRestsWhenTheHoverEraserIsOn)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    ShortcutRegistry::instance ().resetToDefaults ();
    auto& settings = AppSettings::instance ();
    const bool keptHover = settings.holdEraseHover;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 900, 600});
    const auto& g = roll.getGeometry ();
    const juce::Point<float> rest (g.noteArea ().getCentreX (), g.noteArea ().getCentreY ());
    const int pitch = g.yToNoteNumber (rest.y);
    const double beat = g.xToBeat (rest.x);
    // Off comes first. In both rounds a fresh note is placed half a beat wide around the resting
    // pointer.
    for (const bool hover : {false, true})
    {
        SCOPED_TRACE (hover ? "hover eraser on" : "hover eraser off");
        settings.holdEraseHover = hover;
        sequence.clear ();
        const int id = sequence.addNote (test::noteOf (pitch, beat - 0.25, 0.5));
        roll.syncFromModel ();
        ASSERT_TRUE (screen.moveTo (roll, rest.toInt ().toFloat ()));
        ASSERT_TRUE (screen.focus (roll));
        NoteData n;
        // The pointer has already moved onto the note by now, so this separates the effect of that
        // move from the effect of the key.
        ASSERT_TRUE (sequence.getNote (id, n)) << "resting on the note before the key erases nothing";
        ASSERT_TRUE (screen.run (test::Steps ().keyDown ("x").wait (300)));
        EXPECT_TRUE (roll.keyDispatch.holdEraseActive);
        // getNote returns whether the note is still there, which is expected exactly when the
        // hover eraser is off.
        EXPECT_EQ (sequence.getNote (id, n), ! hover);
        // Without the key-up the X server would still hold x down in the next round, and the
        // key-down there would be no new press.
        ASSERT_TRUE (screen.run (test::Steps ().keyUp ("x")));
    }
    settings.holdEraseHover = keptHover;
}

// The hold-to-erase key held in a real window with the Set Pitch panel open, the real pointer
// moved beside the panel, over it and beside it on the other side: the notes beside it go, the
// note under it stays (the eraser does not join the two sides across the panel).
TEST (RollKeysWindow, TheHeldEraserCrossingTheSetPitchPanelErasesOnlyBesideIt)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    ShortcutRegistry::instance ().resetToDefaults ();
    auto& settings = AppSettings::instance ();
    const bool keptHover = std::exchange (settings.holdEraseHover, true);
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    const auto& g = roll.getGeometry ();
    roll.pointEditing.showSetPitchPanel ({}, {});
    roll.repaint ();
    // Lets the message loop run so that the window paints, since the panel's frame is filled in by
    // a paint.
    screen.turn (200);
    const auto panel = roll.menus.frames.setPitch;
    ASSERT_FALSE (panel.isEmpty ());
    // Rounded down to whole pixels, the only places where the real pointer can be put, so the
    // notes are centred exactly where it will go. The line runs 6 px above the panel's lower edge.
    const float y = std::floor (panel.getBottom () - 6.0f);
    const juce::Point<float> left (std::floor (panel.getX () - 12.0f), y), under (std::floor (panel.getCentreX ()), y),
        right (std::floor (panel.getRight () + 12.0f), y);
    ASSERT_TRUE (g.noteArea ().contains (left) && g.noteArea ().contains (right));
    const int pitch = g.yToNoteNumber (y);
    const auto noteAt = [&] (float x, double length)
    { return sequence.addNote (test::noteOf (pitch, g.xToBeat (x) - length / 2.0, length)); };
    const int besideLeft = noteAt (left.x, 0.1), hidden = noteAt (under.x, 0.1), besideRight = noteAt (right.x, 0.1);
    // The panel's target is an octave above the row that the pointer crosses, so the eraser cannot
    // reach it and the panel keeps its target.
    const int target = sequence.addNote (test::noteOf (pitch + 12, 1.0, 1.0));
    roll.syncFromModel ();
    roll.pointEditing.showSetPitchPanel ({}, {target});
    roll.repaint ();
    screen.turn (200);
    ASSERT_EQ (roll.menus.frames.setPitch, panel);

    // The panel's field holds the keys; a click on the panel's body hands them to the roll.
    ASSERT_TRUE (roll.pointEditing.pitchField != nullptr && roll.pointEditing.pitchField->hasKeyboardFocus (true));
    ASSERT_TRUE (screen.click (roll, {std::floor (panel.getX () + 6.0f), y}));
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ()) << "the click on the panel's body closed it";
    ASSERT_TRUE (roll.hasKeyboardFocus (false)) << "the field keeps the keys";
    ASSERT_TRUE (screen.run (test::Steps ().keyDown ("x").wait (200)));
    for (const auto p : {left, under, right})
        EXPECT_TRUE (screen.moveTo (roll, p)); // the key comes up whatever happens
    ASSERT_TRUE (screen.run (test::Steps ().keyUp ("x")));
    NoteData n;
    EXPECT_FALSE (sequence.getNote (besideLeft, n)) << "beside the panel the held eraser erases";
    EXPECT_FALSE (sequence.getNote (besideRight, n)) << "and again beside it on the other side";
    EXPECT_TRUE (sequence.getNote (hidden, n)) << "the path across the panel erased the note under it";
    EXPECT_TRUE (roll.pointEditing.isSetPitchOpen ());
    settings.holdEraseHover = keptHover;
}

// Ctrl+K typed on the X server opens the Chop window 20 px from the roll's right and 70 from its
// bottom, by the height the window gives itself; Strum's Ctrl+G then waits while it is open.
TEST (RollKeysWindow, ChopOpensAtTheLowerRightAndStrumWaitsWhileItIsOpen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    ShortcutRegistry::instance ().resetToDefaults ();
    NoteSequence sequence;
    const int a = sequence.addNote (test::noteOf (60, 1.0, 1.0));
    const int b = sequence.addNote (test::noteOf (64, 1.0, 1.0));
    PianoRollEditor roll (sequence);
    // Replaces the showing of popup menus with nothing, so a menu cannot open and take the
    // keyboard or the pointer from the roll.
    roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    const auto shown = screen.show (roll, {40, 40, 900, 700});
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    ASSERT_TRUE (screen.focus (roll));

    ASSERT_TRUE (screen.key ("ctrl+k", true));
    auto& windows = roll.toolWindows;
    // The window opens in answer to a real key event, so the message loop has to run until it is
    // on the screen. The reference to toolWindows lets the condition look at the pointer afresh
    // each time.
    ASSERT_TRUE (test::pumpUntil ([&] { return windows.chopDialog != nullptr && windows.chopDialog->isShowing (); }));
    test::pumpMessagesFor (100);
    const auto chop = windows.chopDialog->getScreenBounds (), area = roll.getScreenBounds ();
    EXPECT_EQ (chop.getHeight (), 438) << "Slices mode at 100 %";
    // Both edges are compared in screen coordinates. The top edge is not checked by itself: it
    // follows from the bottom edge and the height.
    EXPECT_EQ (chop.getRight (), area.getRight () - 20);
    EXPECT_EQ (chop.getBottom (), area.getBottom () - 70) << chop.toString () << " in " << area.toString ();

    // The window took the keyboard; a click on the keys column gives it back to the roll.
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    ASSERT_TRUE (roll.hasKeyboardFocus (true));
    // The click that fetched the focus must not have cleared the selection, or Strum would have
    // had nothing to work on and its absence would prove nothing.
    ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 2u);
    ASSERT_TRUE (screen.key ("ctrl+g", true));
    test::pumpMessagesFor (200);
    EXPECT_EQ (windows.strumDialog, nullptr) << "no second tool window beside Chop";
    EXPECT_EQ (roll.notices.title (), "Strum waits while Chop is open");
    // A cancelled window is deleted later, on the message loop, so the loop runs once more before
    // the roll and the display go.
    windows.chopDialog->cancel ();
    test::pumpMessagesFor (100);
}

// Ctrl+R typed on the X server opens the Ramp window; the Unison key then waits while it is open,
// with its notice, and leaves the note in the pattern.
TEST (RollKeysWindow, UnisonsKeyWaitsWhileTheRampWindowIsOpen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    ShortcutRegistry::instance ().resetToDefaults ();
    NoteSequence sequence;
    const int a = sequence.addNote (test::noteOf (60, 1.0, 1.0));
    PianoRollEditor roll (sequence);
    roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    const auto shown = screen.show (roll, {40, 40, 900, 700});
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    ASSERT_TRUE (screen.focus (roll));

    ASSERT_TRUE (screen.key ("ctrl+r", true));
    auto& windows = roll.toolWindows;
    ASSERT_TRUE (test::pumpUntil ([&] { return windows.rampDialog != nullptr && windows.rampDialog->isShowing (); }));

    // The window took the keyboard; a click on the keys column gives it back to the roll.
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    ASSERT_TRUE (roll.hasKeyboardFocus (true));
    ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
    // A plain u, with the note still selected, so the open Ramp window is the reason that nothing
    // opens. The 200 ms after it give a window that opened wrongly time to appear.
    ASSERT_TRUE (screen.key ("u", true));
    test::pumpMessagesFor (200);
    EXPECT_EQ (windows.unisonDialog, nullptr) << "no second tool window beside Ramp";
    EXPECT_EQ (roll.notices.title (), "Unison waits while Ramp is open");
    NoteData kept;
    EXPECT_TRUE (sequence.getNote (a, kept)) << "the note stays in the pattern";
    windows.rampDialog->cancel ();
    test::pumpMessagesFor (100);
}

// Through the real window: Ctrl+B with the loop on steps the copy by the note's own span, and by
// the ruler's range once one is made; the loop sets no step.
TEST (RollKeysWindow, CtrlBStepsByTheSpanOrTheRulerRangeWithTheLoopOn)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    ShortcutRegistry::instance ().resetToDefaults ();
    NoteSequence sequence;
    const int a = sequence.addNote (test::noteOf (60, 8.0, 1.0));
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 900, 700});
    roll.syncFromModel ();
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 0.0, roll.rollView.loopRangeEnd = 16.0;
    ASSERT_TRUE (screen.focus (roll));
    // The step is the note's own length without a range, 8 + 1 = 9, and the range's length with
    // one, 8 + (10 - 6) = 12. If the loop of 16 beats set the step, the copy would be at 24.
    struct Case
    {
        bool range;
        double copyAt;
    };
    for (const auto& c : {Case{false, 9.0}, Case{true, 12.0}})
    {
        SCOPED_TRACE (c.range ? "a ruler range 6..10" : "no ruler range");
        roll.ruler.selection = {c.range, 6.0, 10.0};
        roll.rollView.selectedNoteIds = {a};
        ASSERT_TRUE (screen.key ("ctrl+b", true));
        // The duplicate takes over the selection, so the first note's id leaving it is the sign
        // that the typed key has been handled.
        ASSERT_TRUE (test::pumpUntil ([&] { return roll.rollView.selectedNoteIds.count (a) == 0; }));
        ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
        NoteData copy;
        ASSERT_TRUE (sequence.getNote (*roll.rollView.selectedNoteIds.begin (), copy));
        EXPECT_DOUBLE_EQ (copy.start, c.copyAt);
    }
}

// Through the real window: Ctrl held with the pointer over the Point tool shows its snapped ghost
// point; letting go of Ctrl hides it while the pointer rests.
TEST (RollKeysWindow, LettingGoOfCtrlHidesThePointToolsGhostWhileThePointerRests)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 900, 700});
    roll.setTool (1, 0);
    ASSERT_TRUE (screen.focus (roll));
    const auto& g = roll.getGeometry ();
    const juce::Point<float> at (g.beatToX (6.0) + 5.0f, g.noteArea ().getCentreY ());
    // Ctrl goes down first and then the pointer moves by 3 px, so the roll gets a real move with
    // Ctrl held. The key-up below is sent without any movement.
    ASSERT_TRUE (screen.at (roll, at, test::Steps ().keyDown ("ctrl").wait (100).by (3, 0).wait (200)));
    EXPECT_TRUE (roll.gestures.ghostPointShown) << "Ctrl over the roll shows the snapped point";
    ASSERT_TRUE (screen.run (test::Steps ().keyUp ("ctrl").wait (200)));
    EXPECT_FALSE (roll.gestures.ghostPointShown) << "let go, the ghost point stays until the pointer moves";
}

//==================================================================== the order of the claimants

TEST_F (KeysFixture, TheTuneKeyOpensTuneForTheSelectionThenRepeatsWhatWasApplied)
{
    // A reference to the roll's own pointer, so it shows the window as it opens and closes and is
    // null while there is none.
    auto& tune = roll.toolWindows.tuneDialog;
    const int first = addNote (60, 0.0, 1.0), second = addNote (64, 2.0, 1.0);
    EXPECT_FALSE (press (typed ('t'))) << "nothing selected: the key goes on";
    EXPECT_EQ (tune, nullptr);

    roll.rollView.selectedNoteIds = {first};
    EXPECT_TRUE (press (typed ('t')));
    ASSERT_NE (tune, nullptr);
    ASSERT_NE (tune->selectedPresetPointer (), nullptr);
    // Applies as the window would, which stores the tuning in lastTune. That stored tuning is what
    // makes the next plain t repeat it without a window.
    tune->onApply ();
    ASSERT_TRUE (roll.launchers.lastTune.valid);
    roll.toolWindows.closeToolDialog (tune);

    const auto undos = sequence.getUndoPushCount ();
    roll.rollView.selectedNoteIds = {second};
    EXPECT_TRUE (press (typed ('t')));
    EXPECT_EQ (tune, nullptr) << "the applied tuning is repeated, no window";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << "the repeat is one undo step";

    // Ctrl+T can also belong to Free Transform. With that setting off the key goes to Tune, and
    // the setting is switched on again afterwards.
    AppSettings::instance ().freeTransformShortcut = false;
    EXPECT_TRUE (press (typed ('t', Mods::ctrlModifier)));
    EXPECT_NE (tune, nullptr) << "Ctrl with the key always opens the window";
    AppSettings::instance ().freeTransformShortcut = true;
    roll.toolWindows.closeToolDialog (tune);
    // A closed window is deleted on the message loop: before the loop and the display go.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (KeysFixture, APlainQuantizeKeyComesBeforeAShortcutBoundToQ)
{
    // Quick LFO now has q as its main key, but the roll looks at its own quantize key before the
    // shortcuts. A note is selected because with nothing selected these keys would not be taken.
    ShortcutRegistry::instance ().setPrimaryKey (ShortcutAction::quickLFO, 'q');
    roll.rollView.selectedNoteIds = {addNote (60, 0.0, 1.0)};
    EXPECT_TRUE (press (typed ('q')));
    EXPECT_EQ (roll.toolWindows.lfoDialog, nullptr);
    EXPECT_TRUE (press (typed ('q', Mods::ctrlModifier)));
    EXPECT_EQ (roll.toolWindows.lfoDialog, nullptr) << "Ctrl+Q simplifies the selection";
}

TEST_F (KeysFixture, TheAdjustTimingPanelTakesEveryKeyEvenOverTheShortcutsOverlay)
{
    std::vector<double> plays;
    roll.onPlayFrom = [&plays] (double beat) { plays.push_back (beat); };
    roll.rollView.selectedNoteIds = {addNote (60, 0.0, 1.0)};
    press (typed ('/'));
    ASSERT_TRUE (roll.panels.shortcutsOverlayOpen);
    // The overlay is open and takes typed keys, yet this key has to get past it to open the panel,
    // and the letter must not land in the search text.
    EXPECT_TRUE (press (typed ('t', Mods::ctrlModifier | Mods::shiftModifier)));
    ASSERT_TRUE (roll.adjustTiming.isOpen ());
    EXPECT_EQ (roll.panels.shortcutSearchText, "") << "the overlay's search did not get the key";

    roll.grabKeyboardFocus (); // a click on the roll takes the focus from the panel
    // From here keys go to the open panel. They come back as taken but neither start playback nor
    // reach the overlay's search.
    EXPECT_TRUE (press (code (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (press (typed ('z')));
    EXPECT_TRUE (plays.empty ());
    EXPECT_EQ (roll.panels.shortcutSearchText, "");
    EXPECT_TRUE (press (code (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (roll.adjustTiming.isOpen ());
    EXPECT_TRUE (roll.panels.shortcutsOverlayOpen) << "Escape went to the panel only";
    roll.onPlayFrom = nullptr;
}

TEST_F (KeysFixture, EnterSettlesTheCutChip)
{
    NoteData n;
    n.len = 2.0;
    auto spec = defaultExpressionToolSpec (0);
    spec.sp = 0;
    n.ExprLayer.push_back (makeExpressionLayer (0, spec, 0.0, 1.0, 2.0, 0.0, 1.0));
    // Cuts the two-beat note at beat 1 and keeps the ids of both halves, which are the pieces the
    // chip asks about.
    const auto [left, right] = sequence.splitNote (sequence.addNote (n), 1.0);
    roll.syncFromModel ();
    // The last choice is static and outlives the panel, so it is set to a known value here instead
    // of taking what an earlier case left.
    RollExpressionPanel::lastCutMode () = 0;
    roll.expression.showCutShapeChip ({{left, right}}, {300.0f, 300.0f});
    ASSERT_NE (roll.expression.exprCutChip, nullptr);
    EXPECT_TRUE (press (code (juce::KeyPress::returnKey)));
    EXPECT_EQ (roll.expression.exprCutChip, nullptr);
    EXPECT_TRUE (roll.expression.exprCutPieces.empty ());
    EXPECT_DOUBLE_EQ (noteById (left).ExprLayer[0].p1, 1.0) << "the pieces keep the chip's whole shape";
    EXPECT_FALSE (press (code (juce::KeyPress::returnKey))) << "without the chip Enter goes on";
}

TEST_F (KeysFixture, CtrlShiftArrowsStepTheStatesWhileTheirPanelIsOpenAndNothingIsSelected)
{
    addNote (60, 0.0, 1.0);
    const int a = roll.states.logState ("A");
    addNote (62, 1.0, 1.0);
    const int b = roll.states.logState ("B");
    ASSERT_TRUE (a > 0 && b > 0);
    // Read after both states were logged. With the panel closed the key must leave this id alone
    // and transpose by an octave.
    const int current = sequence.getCurrentStateId ();
    roll.rollView.selectedNoteIds.clear ();
    roll.rollView.focusedNoteId = -1;

    const int lowBefore = sequence.getNotesCopy ().front ().nn;
    EXPECT_TRUE (press (code (juce::KeyPress::downKey, Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (sequence.getCurrentStateId (), current);
    EXPECT_EQ (sequence.getNotesCopy ().front ().nn, lowBefore - 12) << "the panel is closed: every note goes down";

    // Nothing is selected, so with the panel open the same key now steps from B down to A, stays
    // at A on the second press because nothing comes before it, and goes up to B again.
    roll.panels.statesPanelOpen = true;
    EXPECT_TRUE (press (code (juce::KeyPress::downKey, Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (sequence.getCurrentStateId (), a);
    EXPECT_TRUE (press (code (juce::KeyPress::downKey, Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (sequence.getCurrentStateId (), a) << "the first State is the last step down";
    EXPECT_TRUE (press (code (juce::KeyPress::upKey, Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (sequence.getCurrentStateId (), b);

    const auto count = sequence.getNotesCopy ().size ();
    // Stepping through the states has replaced the notes, so the roll's copy is renewed before an
    // id is taken from it for the selection.
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {roll.getNotes ().front ().id};
    EXPECT_TRUE (press (code (juce::KeyPress::upKey, Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_EQ (sequence.getCurrentStateId (), b) << "with a selection the key copies notes instead";
    // One note was selected, so one copy is added.
    EXPECT_EQ (sequence.getNotesCopy ().size (), count + 1);
}

TEST_F (KeysFixture, WithTheOutputOffSpaceOnlySaysSoAndTheStampsSpaceSoundsOnlyWithItsPreviewOn)
{
    std::vector<double> requests;
    roll.onPlayFrom = [&requests] (double beat) { requests.push_back (beat); };
    host.outputOn = false;
    // A running transport makes the check stronger: normally either call would stop it, but with
    // the output off neither may send a request.
    host.transportRunning = true;
    EXPECT_TRUE (press (code (juce::KeyPress::spaceKey)));
    roll.togglePlayback ();
    EXPECT_TRUE (requests.empty ()) << "not even the running playback is stopped";
    EXPECT_EQ (roll.rollView.notice.title, "Output is disabled");
    EXPECT_EQ (roll.rollView.notice.detail, "Click AUTO or TRIGGER to turn it back on");
    host.outputOn = true;
    host.transportRunning = false;

    roll.setTool (5, 0);
    roll.keyDispatch.msCounter = [this] { return (juce::int64) now; };
    for (const bool previewOn : {false, true})
    {
        roll.chordPaletteState.chordPreviewOn = previewOn;
        roll.stampSound.spaceAuditionArmed = false;
        requests.clear ();
        // Puts a second between the presses, so the press of the second round is not taken for a
        // repeat of the first.
        now += 1000;
        EXPECT_TRUE (press (code (juce::KeyPress::spaceKey)));
        EXPECT_EQ (roll.stampSound.spaceAuditionArmed, previewOn);
        EXPECT_EQ (requests.size (), 1u) << "Space still plays";
    }
    // Clears the armed audition and sets the preview back on, then removes the callback that
    // refers to the local vector.
    roll.stampSound.spaceAuditionArmed = false;
    roll.chordPaletteState.chordPreviewOn = true;
    roll.onPlayFrom = nullptr;
}

TEST_F (KeysFixture, AToolWindowOpenedByItsKeyTakesTheHelpBarsPlace)
{
    const int id = addNote (60, 0.0, 2.0);
    struct Case
    {
        const char* name;
        juce::KeyPress key;
    } cases[] = {
        {"chop", typed ('k')},
        {"strum", typed ('g')},
        {"ramp window", typed ('r', Mods::ctrlModifier)},
        {"LFO window", typed ('l', Mods::ctrlModifier)},
    };
    for (const auto& c : cases)
    {
        roll.rollView.selectedNoteIds = {id};
        // Opened again for each row, because the window opened in the row before has closed it.
        roll.panels.helpBarOpen = true;
        EXPECT_TRUE (press (c.key)) << c.name;
        EXPECT_FALSE (roll.panels.helpBarOpen) << c.name;
        // The window has to be closed before the next row, since a second tool window waits while
        // one is open.
        press (code (juce::KeyPress::escapeKey)); // the window cancels
    }
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (KeysFixture, NotesWithNumbersNoKeyHoldsPaintCopyPasteAndUndoAsStored)
{
    const auto stored =
        juce::parseXML ("<Notes>"
                        "<Note nn='130' vel='0' relVel='200' start='-1.0' len='2.0' mp='20.0' opac='1.5'/>"
                        "<Note nn='-3' vel='300' start='0.5' len='0.0' opac='-0.25'/>"
                        "<Note nn='64' vel='0' start='-1.0' len='3.0' mp='-20.0'><PP t='0' p='0' org='2'/>"
                        "<PP t='1' p='1'/></Note>"
                        "<Note nn='67' vel='999' start='0.25' len='-0.5'/>"
                        "<Note nn='2147483647' mp='1e300' start='1.0' len='1e-300'/>"
                        "</Notes>");
    auto read = readNotesXml (*stored);
    ASSERT_EQ (read.size (), 5u);
    sequence.setNotes (read);
    roll.syncFromModel ();
    // Lists the stored numbers of each note without its id, sorted, so that two lists compare
    // equal whatever order the notes come in.
    const auto asStored = [] (const std::vector<NoteData>& list)
    {
        std::vector<std::tuple<int, int, int, double, double, double, float>> out;
        for (const auto& n : list)
            out.emplace_back (n.nn, n.vel, n.relVel, n.start, n.len, n.mp, n.opac);
        std::sort (out.begin (), out.end ());
        return out;
    };
    const auto before = asStored (model ());

    paintOnce ();
    roll.getGeometry ().scrollY = -20.0f; // the rows above the highest key, where pitch 130 would be
    paintOnce ();
    // Select all, copy and paste must also work on notes whose pitch or length cannot be shown:
    // the five notes become ten.
    EXPECT_TRUE (press (typed ('a', Mods::ctrlModifier)));
    EXPECT_TRUE (press (typed ('c', Mods::ctrlModifier)));
    roll.ruler.setPlayhead (4.0);
    EXPECT_TRUE (press (typed ('v', Mods::ctrlModifier)));
    paintOnce ();
    EXPECT_EQ (model ().size (), 10u);
    EXPECT_TRUE (press (code (juce::KeyPress::upKey)));
    paintOnce ();
    // More than one undo, because the list has to be back at the five notes from before the paste
    // and not only before the Up key.
    EXPECT_TRUE (press (typed ('z', Mods::ctrlModifier)));
    EXPECT_TRUE (press (typed ('z', Mods::ctrlModifier)));
    roll.syncFromModel ();
    paintOnce ();
    EXPECT_EQ (asStored (model ()), before) << "undo brings back every number as it was read";
}

TEST_F (KeysFixture, PointsBeyondTheirRangesPaintEditUndoAndSaveAsStored)
{
    const auto stored = juce::parseXML (
        "<Notes>"
        "<Note nn='60' start='1' len='2' exprCol='1' exprGrad='-1'>"
        "<ExprGS p='-0.5' c='ff00ff00'/><ExprGS p='1.5' c='ffff0000'/>"
        "<PP t='-0.5' p='300' hix='3' hiy='-200' hox='3' hoy='200'/><PP t='0.5' p='-300'/><PP t='1.7' p='0' org='1'/>"
        "<PressP t='-1' v='2.5'/><PressP t='2' v='-1'/><SlideP t='0.5' v='3' hix='-20' hiy='9' hox='20' hoy='-9'/>"
        "<PanP t='0.5' v='-2'/></Note>"
        "<Note nn='62' start='4' len='1'><PP t='-1e4' p='0'/><PP t='1e4' p='1e4'/>"
        "<LFO t0='0' t1='1' ai0='0' ai1='1' dp='2' cy='4'/><Chop slices='4' rs='0' re='1'/></Note>"
        "</Notes>");
    auto read = readNotesXml (*stored);
    ASSERT_EQ (read.size (), 2u);
    sequence.setNotes (read);
    roll.syncFromModel ();
    // Flattens each note into one row: six numbers for each pitch, pressure, slide and pan point
    // (position, value and the two handles), then the positions of its colour stops. The rows are
    // sorted, so the order of the notes does not matter. Comparing exactly shows whether a value
    // was clamped on the way.
    const auto pointsOf = [] (const std::vector<NoteData>& list)
    {
        std::vector<std::vector<double>> out;
        for (const auto& n : list)
        {
            auto& row = out.emplace_back ();
            for (const auto& p : n.PP)
                row.insert (row.end (), {p.t, p.p, p.hix, p.hiy, p.hox, p.hoy});
            for (const auto* lane : {&n.PressP, &n.SlideP, &n.PanP})
                for (const auto& p : *lane)
                    row.insert (row.end (), {p.t, p.v, p.hix, p.hiy, p.hox, p.hoy});
            for (const auto& stop : n.ExprGS)
                row.push_back (stop.position);
        }
        std::sort (out.begin (), out.end ());
        return out;
    };
    const auto before = pointsOf (model ());
    ASSERT_EQ (before.size (), 2u);

    // Painted with the expression panel open, selected, with its points, hovered and scrolled.
    auto& g = roll.getGeometry ();
    g.expressionPanelOpen = true;
    paintOnce ();
    EXPECT_TRUE (press (typed ('a', Mods::ctrlModifier)));
    paintOnce ();
    roll.setTool (1, 0);
    EXPECT_TRUE (press (typed ('a', Mods::ctrlModifier)));
    paintOnce ();
    test::PointerDriver pointer (roll);
    // Moves along the row of the first note and past its end, so that hover drawing also meets the
    // points that lie outside the note.
    for (const double beat : {1.0, 1.5, 2.0, 3.0, 4.5})
        roll.mouseMove (pointer.event ({g.beatToX (beat), g.noteNumberToY (60)}, {}, false));
    paintOnce ();
    g.scrollY = -20.0f;
    paintOnce ();

    // The LFO on the far points, active, and the LFO Generator's span over them: drawn where they show.
    const auto wide = std::find_if (roll.rollView.notes.begin (), roll.rollView.notes.end (),
                                    [] (const NoteData& n) { return n.nn == 62; });
    ASSERT_NE (wide, roll.rollView.notes.end ());
    // The id is kept because the iterator points into the roll's own list, which a later sync
    // fills anew.
    const int wideId = wide->id;
    // Marks the first LFO of the far-bent note as the one being edited, so the paint draws its
    // controls. Both values go back to -1, meaning none, before the generator window is opened.
    roll.rollView.lfo.lfoEditNoteId = wideId;
    roll.rollView.lfo.lfoEditIndex = 0;
    paintOnce ();
    roll.rollView.lfo.lfoEditNoteId = roll.rollView.lfo.lfoEditIndex = -1;
    roll.lfoWindow.showLfoDialog (wideId, 0, 1);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    EXPECT_TRUE (roll.rollView.lfoDialogShown && roll.rollView.lfoDialogNoteId == wideId);
    EXPECT_EQ (roll.rollView.lfo.generatorFirstIndex, 0);
    roll.lfoWindow.cancel ();
    roll.syncFromModel ();

    // The Stamp's chord ghost over the far-bent note.
    roll.setTool (5, 0);
    for (const double beat : {4.25, 4.5, 4.75})
        roll.mouseMove (pointer.event ({g.beatToX (beat), g.noteNumberToY (62)}, {}, false));
    paintOnce ();
    roll.setTool (1, 0);

    // An edit of the selected points and its undo; then the note saved and read again.
    EXPECT_TRUE (press (code (juce::KeyPress::upKey)));
    paintOnce ();
    EXPECT_TRUE (press (typed ('z', Mods::ctrlModifier)));
    roll.syncFromModel ();
    paintOnce ();
    EXPECT_EQ (pointsOf (model ()), before) << "undo brings back every point as it was read";
    // Goes through the writer and the reader, so numbers outside the usual ranges must survive
    // saving too, without being clamped or rounded.
    EXPECT_EQ (pointsOf (readNotesXml (*writeNotesXml (model ()))), before) << "saved as read";
}

// A held-eraser path that crosses the open Set Pitch panel (beside it, under it, beside it on the
// other side) leaves the notes under the panel: the eraser does not join the two sides across it.
TEST_F (KeysFixture, TheHoldEraserPathAcrossTheSetPitchPanelLeavesWhatLiesUnderIt)
{
    auto& settings = AppSettings::instance ();
    const bool keptHover = std::exchange (settings.holdEraseHover, true);
    const auto& g = roll.getGeometry ();
    const test::PointerDriver pointer (roll);
    // The first opening, without targets, tells where the panel lies. The second one, with a
    // target, has to give the same frame, or the note would no longer be under it.
    roll.pointEditing.showSetPitchPanel ({}, {});
    paintOnce ();
    const auto panel = roll.menus.frames.setPitch;
    ASSERT_FALSE (panel.isEmpty ());
    const float y = panel.getBottom () - 6.0f;
    const juce::Point<float> left (panel.getX () - 12.0f, y), under (panel.getCentreX (), y),
        right (panel.getRight () + 12.0f, y);
    ASSERT_TRUE (g.noteArea ().contains (left) && g.noteArea ().contains (right));
    const int hidden = addNote (g.yToNoteNumber (y), g.xToBeat (under.x) - 0.05, 0.1);
    const int target = addNote (g.yToNoteNumber (y) + 12, 1.0, 1.0);
    roll.pointEditing.showSetPitchPanel ({}, {target});
    paintOnce ();
    ASSERT_EQ (roll.menus.frames.setPitch, panel);

    ASSERT_TRUE (press (juce::KeyPress ('X', Mods (), 'x')));
    // Three single moves: 12 px left of the panel, its middle and 12 px right of it. If the eraser
    // kept the left position while the pointer was over the panel, the line to the right one would
    // cross the hidden note.
    for (const auto p : {left, under, right})
        roll.mouseMove (pointer.event (p, {}, false));
    release ('X');
    NoteData n;
    EXPECT_TRUE (sequence.getNote (hidden, n)) << "the path across the panel erased the note under it";
    EXPECT_TRUE (roll.pointEditing.isSetPitchOpen ());
    settings.holdEraseHover = keptHover;
}

// The Point tool's ghost point follows Ctrl or Alt held over the roll; letting go of them hides it
// at once, without waiting for the pointer to move.
TEST_F (KeysFixture, LettingGoOfCtrlOverThePointToolHidesItsGhostPoint)
{
    roll.setTool (1, 0);
    const auto& g = roll.getGeometry ();
    // Half a row is added to reach the middle of the row of pitch 64, away from the border with
    // its neighbour.
    const juce::Point<float> at (g.beatToX (6.0), g.noteNumberToY (64) + g.pixelsPerRow () / 2.0f);
    ASSERT_TRUE (g.noteArea ().contains (at));
    const auto t = juce::Time::getCurrentTime ();
    roll.mouseMove (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at,
                                      Mods (Mods::ctrlModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, t, at, t,
                                      0, false));
    ASSERT_TRUE (roll.gestures.ghostPointShown) << "Ctrl over the roll shows the snapped point";
    // Called directly with no modifiers and with no mouse event after it, so the ghost can only go
    // because of the key change itself.
    roll.modifierKeysChanged (Mods ());
    EXPECT_FALSE (roll.gestures.ghostPointShown) << "released, the ghost point stays until the next move";
}

// Ctrl+B measures its step by the ruler's time range when one is made, else by the selection's own
// span: a loop that is on is no time range.
TEST_F (KeysFixture, DuplicateStepsByTheRulerRangeOrTheSpanNeverByTheLoop)
{
    const int a = addNote (60, 8.0, 1.0);
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 0.0, roll.rollView.loopRangeEnd = 16.0;
    // Without a range the copy follows the note's end, 8 + 1 = 9. The range from 6 to 10 is 4
    // beats long, so the copy is at 8 + 4 = 12. The loop's 16 beats would put it at 24.
    struct Case
    {
        bool range;
        double rangeFrom, rangeTo, copyAt;
    };
    for (const auto& c : {Case{false, 0.0, 0.0, 9.0}, Case{true, 6.0, 10.0, 12.0}})
    {
        SCOPED_TRACE (c.range ? "a ruler range" : "no ruler range");
        roll.ruler.selection = {c.range, c.rangeFrom, c.rangeTo};
        roll.rollView.selectedNoteIds = {a};
        // An edit also reaches the focused note, and the duplicate may have moved the focus, so it
        // is cleared to leave the selected note alone.
        roll.rollView.focusedNoteId = -1;
        EXPECT_TRUE (press (typed ('b', Mods::ctrlModifier)));
        ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
        EXPECT_DOUBLE_EQ (noteById (*roll.rollView.selectedNoteIds.begin ()).start, c.copyAt);
    }
}

// Escape cancels the tool windows its list names; the Rhythm window is not among them, so with it
// open Escape still stops every note, and the window stays.
TEST_F (KeysFixture, EscapeWithTheRhythmWindowOpenStopsEveryNote)
{
    roll.rollView.selectedNoteIds = {addNote (60, 0.0, 1.0)};
    roll.launchers.showRhythmDialog ();
    ASSERT_TRUE (RollToolWindows::isToolWindowShowing (roll.toolWindows.rhythmDialog.get ()));
    EXPECT_TRUE (press (code (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.allNotesOffRequests, 1);
    EXPECT_TRUE (RollToolWindows::isToolWindowShowing (roll.toolWindows.rhythmDialog.get ()));
    // Escape leaves this window open, so the case closes it itself by releasing the pointer that
    // owns it.
    roll.toolWindows.rhythmDialog.reset ();
}
