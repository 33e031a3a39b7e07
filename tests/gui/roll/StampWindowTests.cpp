#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/tools/harmony/StampPalette.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace quirkstave;

namespace
{
/** The roll with the Stamp tool in a real window on the X server, over a fake host whose own
    transport the roll's play requests start and stop, typed on through the screen. */
struct StampWindow
{
    test::XScreen& screen;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    test::FakeRollHost host;
    int plays = 0;
    std::optional<test::ShownWindow> shown;

    explicit StampWindow (test::XScreen& s) : screen (s)
    {
        roll.setHost (&host);
        roll.onPlayFrom = [this] (double)
        {
            host.transportRunning = ! host.transportRunning;
            ++plays;
        };
        roll.setBounds (40, 40, 1000, 700);
        roll.setTool (5, 0);
        shown.emplace (screen.show (roll, roll.getBounds ()));
        // A press on the keys column (a key's audition), the pointer over the grid, then the
        // window takes the keyboard focus.
        hover ({20.0f, 300.0f}, test::Steps ().click ());
        const auto& g = roll.getGeometry ();
        hover ({g.beatToX (2.0) + 3.0f, g.noteArea ().getCentreY ()});
        EXPECT_TRUE (screen.focus (roll));
        host.guiMidi.clear ();
    }
    ~StampWindow ()
    {
        roll.onPlayFrom = nullptr;
        shown.reset ();
        roll.setHost (nullptr);
    }
    void pump (int ms) { screen.turn (ms); }
    /** The pointer to a point of the roll, and the steps there (by default, a rest). */
    void hover (juce::Point<float> at, const test::Steps& steps = test::Steps ().wait (50))
    {
        ASSERT_TRUE (screen.at (roll, at, steps));
    }
    void keys (const test::Steps& steps) { ASSERT_TRUE (screen.run (steps)); }
    int count (bool on) const
    {
        int n = 0;
        for (const auto& m : host.guiMidi)
            n += (on ? m.isNoteOn () : m.isNoteOff ()) ? 1 : 0;
        return n;
    }
};
} // namespace

// Space tapped arms the play-along over the song it starts; Shift+Space held then sounds the chord
// at the pointer, and while the song plays on past that chord's place the held chord keeps
// sounding until the keys are let go.
TEST (RollKeysWindow, TheAuditionKeyHeldDuringThePlayAlongSoundsUntilItIsLetGo)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    const bool kept = settings.auditionWhilePlaying;
    settings.auditionWhilePlaying = true;
    StampWindow w (screen);
    w.host.ownBeat = 100.0; // far past the chord at the pointer

    w.keys (test::Steps ().key ("space"));
    ASSERT_EQ (w.plays, 1) << "the tap starts the song";
    ASSERT_TRUE (w.roll.stampSound.auditionArmed);
    EXPECT_EQ (w.count (true), 0) << "the playhead is nowhere near the chord";

    w.keys (test::Steps ().keyDown ("shift").keyDown ("space").wait (600));
    EXPECT_FALSE (w.roll.stampSound.auditionArmed) << "the audition key took over";
    EXPECT_EQ (w.count (true), 3) << "the held chord";
    EXPECT_EQ (w.count (false), 0) << "no tick of the play-along ended it while held";
    w.keys (test::Steps ().keyUp ("space").keyUp ("shift"));
    EXPECT_EQ (w.count (false), 3) << "let go, it ends";
    EXPECT_EQ (w.plays, 1);
    settings.auditionWhilePlaying = kept;
}

// Space held past 300 ms auditions the chord through the preview (the song the tap started gives
// way to it); the key's repeats, which the X server sends while it is held, leave the preview and
// the song alone; the key-up ends it.
TEST (RollKeysWindow, SpaceHeldAuditionsThroughThePreviewAndItsRepeatsChangeNothing)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    StampWindow w (screen);
    w.host.chordPreviewAccepted = true;

    w.keys (test::Steps ().keyDown ("space").wait (500));
    ASSERT_EQ (w.plays, 1) << "the press starts the song";
    ASSERT_TRUE (w.host.chordPreviewPlaying) << "held: the preview took over";
    ASSERT_TRUE (w.roll.stampSound.auditionByKey);
    // Repeats are presses without a release between them.
    w.keys (test::Steps ().keyDown ("space").wait (300).keyDown ("space").wait (300));
    EXPECT_EQ (w.plays, 1) << "the repeats neither stopped nor started the song";
    EXPECT_EQ (w.host.chordPreviewStops, 0);
    EXPECT_TRUE (w.host.chordPreviewPlaying);
    w.keys (test::Steps ().keyUp ("space"));
    EXPECT_EQ (w.host.chordPreviewStops, 1) << "let go, the preview ends";
}

// With a build target, Shift+Space held and a palette chord clicked with the real pointer
// meanwhile: the chord on the target changes at once, and the old third stops sounding.
TEST (RollKeysWindow, AHeldAuditionOnATargetFollowsAPaletteClick)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    StampWindow w (screen);
    const int id = w.sequence.addNoteAt (60, 4.0, 2.0);
    w.roll.syncFromModel ();
    w.roll.rollView.selectedNoteIds = {id};
    w.roll.rollView.focusedNoteId = id;
    w.roll.stampPalette.sync ();
    w.pump (200);
    auto* palette = w.roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto minor =
        palette->getBoundsInParent ().toFloat ().getTopLeft () + palette->layOut ().chords[1].getCentre ();
    w.host.guiMidi.clear ();
    const auto sounding = [&w]
    {
        std::vector<int> on;
        for (const auto& m : w.host.guiMidi)
            if (m.isNoteOn ())
                on.push_back (m.getNoteNumber ());
            else if (m.isNoteOff ())
                on.erase (std::remove (on.begin (), on.end (), m.getNoteNumber ()), on.end ());
        std::sort (on.begin (), on.end ());
        return on;
    };

    // Each look waits for the events it follows: under load they reach the window late.
    const std::vector<int> major{60, 64, 67}, minorChord{60, 63, 67};
    w.keys (test::Steps ().keyDown ("shift").keyDown ("space"));
    test::pumpUntil ([&] { return sounding () == major; });
    ASSERT_EQ (sounding (), major) << "the major chord on the target";
    w.hover (minor, test::Steps ().click ());
    test::pumpUntil ([&] { return sounding () == minorChord; });
    EXPECT_EQ (sounding (), minorChord) << "the minor chord while the keys are held";
    w.keys (test::Steps ().keyUp ("space").keyUp ("shift"));
    test::pumpUntil ([&] { return sounding ().empty (); });
    EXPECT_TRUE (sounding ().empty ());
    palette->mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance ().getMainMouseSource (), palette->layOut ().chords[0].getCentre (),
        juce::ModifierKeys (), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, palette, palette, juce::Time::getCurrentTime (),
        palette->layOut ().chords[0].getCentre (), juce::Time::getCurrentTime (), 1, false));
}

// The processor refuses the chord preview (as it does with recording armed; the fake host refuses
// it unless told otherwise): Space held over the song it started stops that song all the same and
// sounds the chord as plain MIDI until Space is let go.
TEST (RollKeysWindow, SpaceHeldWithThePreviewRefusedStopsTheSongAndSoundsPlainMidi)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    const bool kept = settings.auditionWhilePlaying;
    settings.auditionWhilePlaying = false;
    StampWindow w (screen);

    w.keys (test::Steps ().keyDown ("space").wait (500));
    EXPECT_EQ (w.plays, 2) << "the press started the song, the hold stopped it";
    EXPECT_FALSE (w.host.transportRunning);
    EXPECT_EQ (w.count (true), 3) << "plain MIDI, now that nothing plays";
    w.keys (test::Steps ().keyUp ("space"));
    EXPECT_EQ (w.count (false), 3);
    settings.auditionWhilePlaying = kept;
}

// The real pointer over the grid on the Patterns tab: a bent note of the pattern shows on screen
// from its curve's first point to its end, and nothing of it before that point.
TEST (RollGesturesWindow, ABentPatternNoteShowsFromItsFirstPointUnderTheRealPointer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& library = stampLibrary ();
    const auto kept = library.stamps;
    Stamp bend;
    bend.name = "Bend";
    bend.notes.resize (1);
    bend.notes[0].lengthBeats = 4.0;
    bend.notes[0].pitchPoints = {PitchPoint{0.5, 0.0}, PitchPoint{1.0, 0.0}};
    bend.recomputeExtent ();
    library.stamps = {bend};
    {
        StampWindow w (screen);
        auto* palette = w.roll.stampPalette.get ();
        ASSERT_NE (palette, nullptr);
        palette->stampPaletteTab = 1;
        palette->selectedPatternIndex = 0;
        const auto& g = w.roll.getGeometry ();
        const int row = g.yToNoteNumber (g.noteArea ().getCentreY ());
        const float centre = g.pitchToY (RollStampPalette::anchorAtRow (row, 0)) + g.pixelsPerRow () / 2.0f;
        const auto onScreen = [&] (double beat)
        {
            return juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (
                w.roll.localPointToGlobal (juce::Point<float> (g.beatToX (beat), centre).roundToInt ()));
        };

        // Over the grid at beat 2 the pattern shows there (beats 2 to 6); over the keys it does not.
        w.hover ({g.beatToX (2.0) + 3.0f, g.noteNumberToY (row) + g.pixelsPerRow () / 2.0f});
        w.pump (300);
        const auto shown = screen.screenshot ("stamp-window-bent-pattern").image;
        w.hover ({10.0f, g.noteNumberToY (row)});
        w.pump (300);
        const auto hidden = screen.screenshot ("stamp-window-no-pattern").image;
        ASSERT_TRUE (shown.isValid () && hidden.isValid ());
        const auto differs = [&] (double beat)
        {
            const auto p = onScreen (beat);
            return shown.getPixelAt (p.x, p.y) != hidden.getPixelAt (p.x, p.y);
        };
        EXPECT_FALSE (differs (3.0)) << "nothing before the curve's first point, at beat 4";
        EXPECT_TRUE (differs (5.0)) << "its band after it";
    }
    library.stamps = kept;
}

// With the Stamp tool's palette showing, Save as Pattern is open over the roll: a real press on the
// palette lies outside the panel, so it closes the panel and changes nothing on the palette.
TEST (RollClicksWindow, APressOnThePaletteClosesSaveAsPatternAndLeavesThePaletteAlone)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    StampWindow w (screen);
    const int id = w.sequence.addNoteAt (60, 4.0, 2.0);
    w.roll.syncFromModel ();
    w.roll.rollView.selectedNoteIds = {id};
    w.roll.stampPalette.sync ();
    w.pump (200);
    auto* palette = w.roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    ASSERT_EQ (palette->stampPaletteTab, 0);
    const int chord = palette->state.chordTypeIndex;

    w.roll.menus.handleNoteMenuResult (25, id); // "Save as Pattern..."
    ASSERT_TRUE (w.roll.saveAsPattern.isOpen ());
    w.pump (100);
    const auto pill =
        palette->getBoundsInParent ().toFloat ().getTopLeft () + palette->layOut ().chords[1].getCentre ();
    ASSERT_FALSE (w.roll.saveAsPattern.layout ().panel.contains (pill));
    w.hover (pill, test::Steps ().click ().wait (300));
    EXPECT_FALSE (w.roll.saveAsPattern.isOpen ()) << "a press outside the panel closes it";
    EXPECT_EQ (palette->state.chordTypeIndex, chord) << "and reaches nothing behind it";
}

// A press on an empty spot inside Save as Pattern does nothing: a name typed and the focus given
// back to the roll stay as they are, and the panel stays open.
TEST (RollClicksWindow, APressOnAnEmptySpotOfSaveAsPatternLeavesTheFocusWhereItWas)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    StampWindow w (screen);
    const int id = w.sequence.addNoteAt (60, 4.0, 2.0);
    w.roll.syncFromModel ();
    w.roll.rollView.selectedNoteIds = {id};
    w.roll.menus.handleNoteMenuResult (25, id); // "Save as Pattern..."
    ASSERT_TRUE (w.roll.saveAsPattern.isOpen ());
    w.pump (100);
    juce::TextEditor* name = nullptr;
    for (auto* child : w.roll.getChildren ())
        if (child->getName () == "stampName")
            name = dynamic_cast<juce::TextEditor*> (child);
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (name->hasKeyboardFocus (false));
    w.keys (test::Steps ().type ("Riff"));
    ASSERT_EQ (name->getText (), "Riff");
    w.roll.grabKeyboardFocus ();
    w.pump (50);
    ASSERT_FALSE (name->hasKeyboardFocus (false));

    const auto panel = w.roll.saveAsPattern.layout ().panel;
    w.hover ({panel.getX () + 8.0f, panel.getY () + 8.0f}, test::Steps ().click ().wait (200));
    EXPECT_TRUE (w.roll.saveAsPattern.isOpen ());
    EXPECT_FALSE (name->hasKeyboardFocus (false)) << "the empty spot gives the name field no focus";
    EXPECT_EQ (name->getText (), "Riff");
    w.roll.saveAsPattern.closeSaveAsPatternPanel ();
}

// While the play-along's block chord sounds, the real pointer moved to another row of the grid
// moves the chord there at once (the old notes let go, the new root sounds from channel 2 at
// velocity 100) and the ghost's place goes with it; so does a move over the timeline strip, to
// the row there clamped to the keys; a move the quick bar takes leaves the chord on its row.
TEST (RollGesturesWindow, ThePlayAlongChordMovesToTheRealPointersRow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    StampWindow w (screen);
    auto& roll = w.roll;
    auto& sound = roll.stampSound;
    const auto& g = roll.getGeometry ();
    const int root = g.yToNoteNumber (g.noteArea ().getCentreY ());
    const float x = std::floor (g.noteArea ().getCentreX ());
    const auto rowCentre = [&] (int row) { return std::floor (g.noteNumberToY (row) + g.pixelsPerRow () / 2.0f); };
    const auto sent = [&] (bool on, int channel, int note)
    {
        return std::any_of (w.host.guiMidi.begin (), w.host.guiMidi.end (),
                            [&] (const juce::MidiMessage& m)
                            {
                                return (on ? m.isNoteOn () : m.isNoteOff ()) && m.getNoteNumber () == note
                                       && (channel == 0 || m.getChannel () == channel)
                                       && (! on || m.getVelocity () == 100);
                            });
    };
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        bool moves;
    };
    const Case cases[] = {
        {"a row of the grid", {x + 1.0f, rowCentre (root + 4)}, true},
        {"the timeline strip", {x + 1.0f, std::floor ((float) (g.headerHeight - g.headerTimelineRowHeight / 2))}, true},
        {"a quick bar button", roll.painter.painted.quickBarButtonRects[2].getCentre ().toInt ().toFloat (), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        w.hover ({x, rowCentre (root)});
        sound.chordIntervals = {0, 4, 7};
        sound.auditionArmed = true;
        roll.rollView.isPlaying = true;
        roll.rollView.playheadBeat = g.xToBeat (x);
        sound.step ();
        ASSERT_TRUE (sound.auditionSounding);
        ASSERT_EQ (sound.auditionNotes.front (), root);
        const int row = juce::jlimit (0, 127, g.yToNoteNumber (c.at.y));
        ASSERT_NE (row, root);
        w.host.guiMidi.clear ();
        w.hover (c.at);
        EXPECT_EQ (sent (false, 0, root), c.moves) << "the old root lets go";
        EXPECT_EQ (sent (true, 2, row), c.moves) << "the new root sounds from channel 2";
        ASSERT_FALSE (sound.auditionNotes.empty ());
        EXPECT_EQ (sound.auditionNotes.front (), c.moves ? row : root);
        EXPECT_EQ (sound.chordMouseY == c.at.y, c.moves) << "the ghost's place goes with the chord";
        sound.releaseAuditionNotes ();
        sound.auditionArmed = false;
        roll.rollView.isPlaying = false;
    }
}

// Through the real window: with the key chip waiting (clicked with the real pointer), Ctrl+T goes
// to the chip and starts no Free Transform over the selection; the new key then typed into the
// Design panel's theme name is a letter of the name, not an audition.
TEST (RollKeysWindow, TheKeyChipTakesCtrlTAndANameFieldKeepsTheAuditionKey)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    struct Restore
    {
        bool shortcut = AppSettings::instance ().freeTransformShortcut;
        ~Restore ()
        {
            AppSettings::instance ().freeTransformShortcut = shortcut;
            AppSettings::instance ().set (&AppSettings::stampAuditionKey, juce::String ());
        }
    } restore;
    settings.freeTransformShortcut = true;
    StampWindow w (screen);
    const int id = w.sequence.addNoteAt (60, 4.0, 2.0);
    w.roll.syncFromModel ();
    w.roll.rollView.selectedNoteIds = {id};
    w.roll.stampPalette.sync ();
    w.pump (200);
    auto* palette = w.roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto chip = palette->getBoundsInParent ().toFloat ().getTopLeft () + palette->layOut ().keyChip.getCentre ();

    w.hover (chip, test::Steps ().click ().wait (100));
    ASSERT_TRUE (palette->capturingKey);
    w.keys (test::Steps ().key ("ctrl+t").wait (100));
    EXPECT_FALSE (w.roll.toolWindows.freeTransformPending) << "Free Transform started under the chip";
    if (w.roll.toolWindows.freeTransformPending)
        w.roll.cancelFreeTransform ();
    if (! palette->capturingKey)
        w.hover (chip, test::Steps ().click ().wait (100));
    ASSERT_TRUE (palette->capturingKey);
    w.keys (test::Steps ().key ("h").wait (100));
    ASSERT_FALSE (palette->capturingKey);

    w.roll.designPanel.show ();
    w.roll.designPanel.saveEntryOpen = true;
    w.roll.designPanel.saveEntryText = "Dus";
    w.host.guiMidi.clear ();
    w.keys (test::Steps ().key ("h").wait (100));
    EXPECT_EQ (w.roll.designPanel.saveEntryText, "Dush");
    EXPECT_EQ (w.count (true), 0) << "the key auditioned the chord";
    w.roll.designPanel.saveEntryOpen = false;
    w.roll.designPanel.close ();
}

// Through the real window: Shift+Up on the Stamp's build target with the chord preview on moves the
// note and sounds the chord on it through the preview; the moved note's own arrow preview stays
// silent, also after the next ticks.
TEST (RollKeysWindow, AnArrowTransposeUnderTheChordPreviewSoundsOnlyTheChord)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    const bool arrows = settings.previewOnArrows;
    settings.previewOnArrows = true;
    StampWindow w (screen);
    w.host.chordPreviewAccepted = true;
    const int id = w.sequence.addNoteAt (60, 4.0, 2.0);
    w.roll.syncFromModel ();
    w.roll.rollView.selectedNoteIds = {id};
    w.roll.rollView.focusedNoteId = id;
    w.roll.stampPalette.sync ();
    w.pump (200);
    ASSERT_NE (chordBuildTarget (w.roll.chordBuild), nullptr);
    ASSERT_TRUE (w.roll.chordPaletteState.chordPreviewOn);
    w.host.guiMidi.clear ();
    const int starts = w.host.chordPreviewStarts;

    w.keys (test::Steps ().key ("shift+Up").wait (300));
    ASSERT_EQ (w.sequence.getNotesCopy ().front ().nn, 61);
    EXPECT_EQ (w.host.chordPreviewStarts, starts + 1) << "the chord on the moved note, once";
    EXPECT_TRUE (w.roll.keyboardNotes.arrowAuditionNotes.empty ());
    EXPECT_EQ (w.count (true), 0) << "no plain note of the arrow preview";
    settings.previewOnArrows = arrows;
}
