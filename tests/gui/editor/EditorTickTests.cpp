/*
 * Checks the plug-in window and its piano roll against a real processor, mostly by calling the
 * window's tick by hand and reading what it carried between the two. A typical test builds a
 * processor and an editor over it, changes state on one side, runs a tick and compares the other
 * side. The very first tick of a window does less than later ones, so tests of the later steps run
 * one tick before the change they examine. Application settings, the theme and a few static values
 * are shared by the whole process, so tests that change them put the old values back. Some tests
 * also drive audio blocks, the message loop or a real X screen, and the screen tests skip
 * themselves when none is ready.
 */
#include "appearance/Theme.h"
#include "engine/EngineDebugLog.h"
#include "engine/MidiEngine.h"
#include "gui/app/RoutingDialog.h"
#include "gui/editor/AudioExportCard.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/HeaderLayout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/RenderEstimate.h"
#include "gui/editor/ScanEntryCard.h"
#include "gui/editor/SketchOpenDialog.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/kit/HouseModal.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEquation.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "model/Arrangement.h"
#include "model/CCAutomationLane.h"
#include "model/NoteSequence.h"
#include "model/NoteSequenceEdit.h"
#include "processor/EditorHandOver.h"
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "sketch/SketchContainer.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"
#include "tests/voice/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

using namespace quirkstave;

namespace
{
/** A mouse event on the roll at p with the given modifiers, as its handlers receive one. */
juce::MouseEvent rollEvent (juce::Component& roll, juce::Point<float> p, juce::ModifierKeys mods)
{
    // One time stamp and one position serve both as the event's own and as those of the
    // mouse-down, so every event claims to sit where the press was and not to be a drag. A drag
    // built from these events therefore depends on what the roll remembered from its own
    // mouseDown, not on the event's distance from the press.
    const auto time = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                             time, 1, false);
}

/** A host's play head that reports whatever the test puts in info. */
struct ReportedPlayHead : juce::AudioPlayHead
{
    // getPosition returns a copy of this, so a test changes the fields between blocks and the
    // processor sees the change only when it next asks. Fields left unset stay at JUCE's defaults,
    // which include a host that is not playing.
    PositionInfo info;
    juce::Optional<PositionInfo> getPosition () const override { return info; }
};
} // namespace

// The tick's return value is the interval until the next one, so the rate is decided anew on every
// run. Two conditions have to hold together for the fast rate: playback runs and the roll is the
// visible tab. The steps switch one of them at a time, so a rate tied to playback alone or to the
// tab alone would fail one of them.
TEST (EditorTick, PlayingOnTheRollTicksAt60HzAndEverythingElseAt30)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    EXPECT_EQ (tick.run (), EditorTick::normalMs);
    processor.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (tick.run (), EditorTick::fastMs) << "playing on the roll";
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_EQ (tick.run (), EditorTick::normalMs) << "playing behind the synth view";
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_EQ (tick.run (), EditorTick::fastMs);
    processor.getTransportAndPreview ().stop ();
    EXPECT_EQ (tick.run (), EditorTick::normalMs) << "stopped";
}

// A host may load a sketch between the window's construction and its first tick. The test gives
// the first tick two things it could act on, a section set in the window and a loaded state, and
// expects both to wait. The second tick then restores the load, and only after that does a section
// set in the window travel to the processor.
TEST (EditorTick, TheFirstTickLeavesTheSketchsViewStateAloneTheSecondMirrorsIt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    // The three section fields come from one readCurrent call, so they belong to the same
    // published state and can be compared as one value.
    const auto section = [&]
    {
        const auto v = processor.getTransport ().readCurrent ();
        return std::make_tuple (v.sectionOn, v.sectionStart, v.sectionEnd);
    };
    const auto before = section ();
    // A section set and a sketch loaded before the window's first tick.
    editor.loop.sectionOn = true, editor.loop.sectionStart = 2.0, editor.loop.sectionEnd = 6.0;
    // The counter of loads must change when a state arrives, and the assertion after
    // setStateInformation confirms it did. Without that the later checks could pass simply because
    // nothing had been loaded.
    const auto loads = processor.getParts ().getEditorHandOver ().sketchStateLoads.load ();
    QuirkstaveAudioProcessor other;
    // The value written here as loopStartBar on another processor comes back in the window as the
    // roll's firstBarNumber. The state passes through getStateInformation and setStateInformation,
    // the same pair a host uses.
    other.getParts ().getSketchSettings ().loopStartBar = 3.0;
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData (), (int) state.getSize ());
    ASSERT_NE (processor.getParts ().getEditorHandOver ().sketchStateLoads.load (), loads);
    const double barsBefore = editor.getPianoRoll ().firstBarNumber;
    // If the roll already stood at 3.0 the restore on the second tick could not be told from no
    // restore at all.
    ASSERT_NE (barsBefore, 3.0);

    tick.run ();
    EXPECT_EQ (section (), before) << "the first tick pushes nothing";
    EXPECT_EQ (editor.getPianoRoll ().firstBarNumber, barsBefore) << "nor restores the loaded sketch";
    tick.run ();
    EXPECT_EQ (editor.getPianoRoll ().firstBarNumber, 3.0) << "the second restores it";
    // The section is written again because a loaded sketch was taken over in between. The test
    // does not count on the values set before the load having outlived it.
    editor.loop.sectionOn = true, editor.loop.sectionStart = 2.0, editor.loop.sectionEnd = 6.0;
    tick.run ();
    EXPECT_EQ (section (), std::make_tuple (true, 2.0, 6.0)) << "and the views reach the processor";
}

// The strip's height is 48 times the scale, cut to a whole number: 48, 52, 60 and 84 pixels for
// the four percentages. Only 110 % separates cutting from rounding, since 52.8 becomes 52 one way
// and 53 the other, so that case must stay in the list.
TEST (EditorTick, TransportStartsRepaintTheHeaderStripOfTheTruncatedScaledHeight)
{
    for (const int percent : {100, 110, 125, 175})
    {
        test::ScopedUiScale scale (percent);
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        editor.setVisible (true);
        auto& tick = editor.getTick ();
        // The first tick is spent before the recorder goes in, so what is recorded afterwards
        // comes from an ordinary later tick that notices the start of playback.
        tick.run ();
        test::SeenRepaints seen;
        // The editor owns the recorder from here on, while the recorder writes into seen, which is
        // destroyed before the editor. Setting the cached image back to null below is therefore
        // needed before the loop body ends, or the editor would be left with a recorder pointing
        // at a list that is gone.
        editor.setCachedComponentImage (new test::RepaintRecorder (seen));
        // Putting the recorder in may itself cause repaints, so the list is emptied before the
        // transport starts.
        seen = {};
        processor.getTransportAndPreview ().start (0.0);
        tick.run ();
        processor.getTransportAndPreview ().stop ();
        editor.setCachedComponentImage (nullptr);
        // The expected rectangle has to appear exactly in the list. Other repaints may stand
        // beside it, but a strip one pixel taller or a repaint of the whole window does not count.
        const juce::Rectangle<int> strip (0, 0, 1200, (int) (48.0f * (float) percent / 100.0f));
        EXPECT_NE (std::find (seen.areas.begin (), seen.areas.end (), strip), seen.areas.end ())
            << percent << " %: " << strip.toString ();
    }
}

// The buttons are only compared after a tick, since it is the tick that reads the sequence and
// sets them. The three stages are a fresh sequence with nothing to undo or redo, one edit that can
// be undone, and the same edit undone and waiting to be redone.
TEST (EditorTick, TheUndoAndRedoButtonsFollowTheSequence)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& header = editor.getHeader ();
    auto& sequence = editor.getPianoRoll ().getSequence ();
    editor.getTick ().run ();
    EXPECT_FALSE (header.undoButton.enabled);
    EXPECT_FALSE (header.redoButton.enabled);
    // The snapshot is pushed before the note goes in, so undo returns to the empty sequence and
    // the added note becomes what redo would bring back.
    sequence.pushUndoSnapshot ();
    sequence.addNoteAt (60, 0.0, 1.0);
    editor.getTick ().run ();
    EXPECT_TRUE (header.undoButton.enabled);
    EXPECT_FALSE (header.redoButton.enabled);
    sequence.undo ();
    editor.getTick ().run ();
    EXPECT_FALSE (header.undoButton.enabled);
    EXPECT_TRUE (header.redoButton.enabled);
}

// Which skin is light is found by measuring, not by index, so the test goes on working when skins
// are reordered or added, as long as one of each kind exists. The theme is a single object for the
// whole process, which is why the index it had is put back at the end.
TEST (EditorTick, MenusTakeFixedColoursOnALightThemeAndTheThemesOwnOnADarkOne)
{
    auto& theme = Theme::get ();
    const int before = theme.skinIndex ();
    // Both start at -1, which no skin can have, so the two assertions below tell a kind that was
    // never found from one found at index 0. Later skins overwrite earlier ones, and the last of
    // each kind is used.
    int light = -1, dark = -1;
    for (int i = 0; i < Theme::numSkins; ++i)
    {
        theme.setSkinIndex (i);
        (theme.background ().getBrightness () > 0.5f ? light : dark) = i;
    }
    ASSERT_GE (light, 0);
    ASSERT_GE (dark, 0);
    // A look and feel of the test's own keeps the colours away from the one the program uses, and
    // whatever is read from it below was put there by applyMenuColours or is JUCE's default.
    juce::LookAndFeel_V4 lf;
    theme.setSkinIndex (light);
    EditorTick::applyMenuColours (lf, theme);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xfff0f0f0));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xff111111));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff333333));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::headerTextColourId), juce::Colour (0xff444444));
    // The same look and feel is reused for the dark skin, so this also proves that every colour
    // the light theme fixed is replaced again and none of them lingers.
    theme.setSkinIndex (dark);
    EditorTick::applyMenuColours (lf, theme);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), theme.surfaceColour ());
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), theme.textColour ());
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), theme.accent ());
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::headerTextColourId), theme.secondaryTextColour ());
    theme.setSkinIndex (before);
}

// The notice is due but cannot be seen while a modal covers the roll, so the tick has to keep it
// waiting instead of using it up. Another notice is put in its place each time, which makes the
// title show whether the tick wrote to it.
TEST (EditorTick, TheFolderNoticeComesBackOnceAModalThatCoveredItCloses)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    // The current millisecond counter is passed as the time, so the notice is due at once and the
    // next tick can show it without any wait.
    tick.scheduleFolderMovedNotice (juce::Time::getMillisecondCounter ());
    tick.run ();
    ASSERT_TRUE (roll.notices.isVisible ());
    EXPECT_EQ (roll.notices.title (), "Your Quirkstave files moved to Documents > Corvantis > Quirkstave");
    EXPECT_EQ (roll.notices.detail (), "File > Show Quirkstave Folder opens it");

    editor.showConfirm ("Title", "Message", "OK", false, "Cancel", nullptr);
    roll.showNotice ("other", "", 0.0f);
    tick.run (); // busy: re-armed, not shown
    EXPECT_EQ (roll.notices.title (), "other");
    ASSERT_NE (editor.getConfirmDialog (), nullptr);
    // The dialog is answered through its own callback, and the messages pumped after it let the
    // closing finish. The assertion that no modal is left must hold first, as the tick would
    // otherwise still count the window as busy.
    editor.getConfirmDialog ()->onResult (false);
    test::pumpMessages (50);
    ASSERT_FALSE (editor.isModalOverlayShowing ());
    tick.run ();
    EXPECT_EQ (roll.notices.title (), "Your Quirkstave files moved to Documents > Corvantis > Quirkstave");
    // The notice is overwritten a second time to catch a tick that shows it again. One return is
    // expected, after which the notice is used up.
    roll.showNotice ("other", "", 0.0f);
    tick.run ();
    EXPECT_EQ (roll.notices.title (), "other") << "it comes back once, not every tick";
}

// The status line and a floating tool window would overlap on the roll. The test shows that the
// window's visibility alone decides it: the dialog object exists in both halves, and merely hiding
// it brings the line back.
TEST (EditorTick, TheStatusLineStepsAsideWhileAToolWindowFloatsOverTheRoll)
{
    auto& settings = AppSettings::instance ();
    const bool hintsBefore = settings.showStatusHints;
    // The line shows only with hints switched on, and the setting is shared by the whole process.
    // The inner block destroys the editor before the old value returns, so no window of this test
    // sees the setting change back.
    settings.showStatusHints = true;
    {
        test::ScopedUiScale scale (100);
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        ASSERT_TRUE (roll.onStatusBarAreaChanged);
        // The area is handed over directly instead of waiting for the roll to paint and offer one.
        // It reaches the window through the onStatusBarAreaChanged callback checked just above, so
        // without that hook the bar would have no place to appear.
        roll.setStatusBarArea ({200, 300, 400, 40});
        tick.run ();
        ASSERT_TRUE (editor.statusBar.isVisible ());
        roll.launchers.showKeyboardMidiDialog ();
        ASSERT_NE (roll.toolWindows.keyboardMidiDialog, nullptr);
        ASSERT_TRUE (roll.toolWindows.keyboardMidiDialog->isVisible ());
        EXPECT_FALSE (roll.anyOverlayOpen ()) << "no in-canvas panel: the window alone keeps the line back";
        tick.run ();
        EXPECT_FALSE (editor.statusBar.isVisible ());
        roll.toolWindows.keyboardMidiDialog->setVisible (false);
        tick.run ();
        EXPECT_TRUE (editor.statusBar.isVisible ()) << "a hidden window no longer counts";
    }
    settings.showStatusHints = hintsBefore;
}

// The status line stays under a modal of the window and under a panel open over the roll, a
// toast of the roll or not; a toast still lasting when it closes shows then.
TEST (EditorTick, TheStatusLineStaysUnderAModalWhileAToastLasts)
{
    auto& settings = AppSettings::instance ();
    const bool hintsBefore = settings.showStatusHints;
    settings.showStatusHints = true;
    // Opening and closing are stored as functions so that a modal of the window and a panel
    // floating over the roll go through identical steps. Each close has to undo exactly what its
    // open did, as the last checks expect the line to be visible again.
    struct Case
    {
        const char* name;
        std::function<void (QuirkstaveAudioProcessorEditor&)> open, close;
    };
    const std::vector<Case> cases{
        {"the guide", [] (QuirkstaveAudioProcessorEditor& e) { e.showGuide ("Guide", "Some steps"); },
         [] (QuirkstaveAudioProcessorEditor& e) { e.getModals ().getGuide ()->onClose (); }},
        {"the keyboard MIDI panel",
         [] (QuirkstaveAudioProcessorEditor& e) { e.getPianoRoll ().launchers.showKeyboardMidiDialog (); },
         [] (QuirkstaveAudioProcessorEditor& e)
         { e.getPianoRoll ().toolWindows.keyboardMidiDialog->setVisible (false); }},
    };
    for (const auto& c : cases)
    {
        test::ScopedUiScale scale (100);
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        roll.setStatusBarArea ({200, 300, 400, 40});
        tick.run ();
        ASSERT_TRUE (editor.statusBar.isVisible ()) << c.name;
        c.open (editor);
        // The two cases are noticed in different ways: one may count as a modal of the window, the
        // other as an overlay of the roll. Either is enough here, and the tick has to respect
        // both.
        ASSERT_TRUE (editor.isModalOverlayShowing () || roll.hasOpenOverlay ()) << c.name;
        tick.run ();
        ASSERT_FALSE (editor.statusBar.isVisible ()) << c.name;
        // The toast lasts 4000 ms, far longer than the steps that follow, so it is still running
        // when the cover closes. A toast that ended earlier would leave the last check with the
        // wrong message for the wrong reason.
        roll.showToast ("Retuned 2 notes", 4000);
        tick.run ();
        EXPECT_FALSE (editor.statusBar.isVisible ()) << "the line came up over " << c.name;
        c.close (editor);
        test::pumpMessages (20);
        tick.run ();
        EXPECT_TRUE (editor.statusBar.isVisible ()) << c.name;
        EXPECT_EQ (editor.statusBar.getWantedMessage (), "Retuned 2 notes") << "the toast still lasting shows";
    }
    settings.showStatusHints = hintsBefore;
}

// The window's full-window overlays count as modals for the tick and take the whole window when
// it is resized: the MIDI settings, the sketch-open question, the export cards.
TEST (EditorTick, TheMidiSettingsDialogIsAModalOverlayThatTakesTheWholeWindow)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.getTick ().run ();
    editor.showMidiSettingsDialog (0);
    // The dialog is looked up by its type in the editor's component tree, which also proves that
    // it was added inside this window and not as a window of its own.
    auto* dialog = test::findInTree<RoutingDialog> (&editor);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isVisible ());
    EXPECT_TRUE (editor.isModalOverlayShowing ()) << "the tick does not see the MIDI settings as a modal";
    // The size changes only after the dialog is open. A dialog that took its bounds once on
    // opening would stay at 1200 by 800 here.
    editor.setSize (1000, 700);
    EXPECT_EQ (dialog->getBounds (), juce::Rectangle<int> (0, 0, 1000, 700)) << "the dialog kept its old size";
}

// The other full-window overlays are modals too, and follow the window's size while they are up.
TEST (EditorTick, EveryFullWindowOverlayIsAModalThatFollowsTheWindowsSize)
{
    // A random 64-bit number in the name keeps test processes running side by side from writing
    // and deleting each other's file.
    const auto sketch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-overlay-" + juce::String (juce::Random ().nextInt64 ()) + ".qv");
    {
        // The question on opening needs a real sketch on disk, so one is saved by a processor and
        // an editor used for nothing else. The block closes both before any case opens the file.
        QuirkstaveAudioProcessor writer;
        QuirkstaveAudioProcessorEditor editor (writer);
        editor.getFileCommands ().saveSketchAs (sketch);
    }
    ASSERT_TRUE (sketch.existsAsFile ());
    struct Case
    {
        const char* name;
        std::function<juce::Component*(QuirkstaveAudioProcessorEditor&)> open;
    };
    // Each opener returns a plain pointer to a component the editor's parts keep. It is valid only
    // while that overlay is up, so the loop compares its bounds and does not hold on to it
    // afterwards.
    const std::vector<Case> cases{
        {"the sketch-open question",
         [&sketch] (QuirkstaveAudioProcessorEditor& e) -> juce::Component*
         {
             e.getFileCommands ().openSketchFile (sketch);
             return e.getFileCommands ().getSketchOpenDialog ();
         }},
        {"the scan card",
         [] (QuirkstaveAudioProcessorEditor& e) -> juce::Component*
         {
             showScanAudioDialog (e);
             return e.getAudioExportState ().scanEntryModal.get ();
         }},
        {"the export progress card",
         [] (QuirkstaveAudioProcessorEditor& e) -> juce::Component*
         {
             e.getPianoRoll ().onExportAudio ();
             return e.getAudioExportState ().renderProgressModal.get ();
         }},
        {"the export result card",
         [] (QuirkstaveAudioProcessorEditor& e) -> juce::Component*
         {
             // The result card exists only once a whole render has finished, so this opener pumps
             // messages until the render has stopped and the card is there, for 20 seconds at
             // most. On a timeout it returns whatever the pointer holds, and the null check in the
             // loop reports the case by name.
             e.getPianoRoll ().onExportAudio ();
             auto& state = e.getAudioExportState ();
             test::pumpUntil ([&] { return ! e.isRenderRunning () && state.renderResultModal != nullptr; }, 20000);
             return state.renderResultModal.get ();
         }},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.setInstrumentMode (InstrumentMode::synth);
        // The export cases render something real: an instrument in synth mode at 48000 Hz with one
        // note of one beat. The other cases get the same set-up, which keeps the loop free of
        // branches.
        processor.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0)});
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        editor.getTick ().run ();
        ASSERT_FALSE (editor.isModalOverlayShowing ()) << c.name;
        auto* overlay = c.open (editor);
        ASSERT_NE (overlay, nullptr) << c.name;
        ASSERT_TRUE (overlay->isVisible ()) << c.name;
        EXPECT_TRUE (editor.isModalOverlayShowing ()) << c.name << " is not seen as a modal";
        editor.setSize (1000, 700);
        EXPECT_EQ (overlay->getBounds (), juce::Rectangle<int> (0, 0, 1000, 700)) << c.name << " kept its old size";
        // The window first shrinks from 1200 by 800 and then grows past its first size. An overlay
        // that follows in one direction only, or that is laid out just once more, fails one of the
        // two comparisons.
        editor.setSize (1300, 900);
        EXPECT_EQ (overlay->getBounds (), juce::Rectangle<int> (0, 0, 1300, 900)) << c.name << " kept its old size";
        // A render begun by an export case must have ended before the next round destroys the
        // editor and the processor. For the cases that start none the condition already holds and
        // the wait ends at once.
        test::pumpUntil ([&] { return ! editor.isRenderRunning (); }, 20000);
        test::pumpMessages (50);
    }
    sketch.deleteFile ();
}

// Growing the real window through X while the MIDI settings are up: the dialog takes the new
// area too, where the bare roll showed before.
TEST (EditorOverlayWindow, TheMidiSettingsFollowTheWindowThatXResizes)
{
    test::XScreen screen (test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    QuirkstaveAudioProcessor processor;
    // Marking the output mode as chosen keeps the chooser of a first start from coming up. It
    // would otherwise stand in the window while this test reads pixels from it.
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 600);
    const auto shown =
        screen.show (editor, juce::Rectangle<int> (20, 20, 900, 600), juce::ComponentPeer::windowIsResizable);
    test::pumpMessages (300);
    // xdotool takes its window as text, so the number is written out in decimal. A zero means
    // there is no X window for the editor, and every resize below would then go nowhere.
    const auto window = juce::String ((juce::int64) test::XScreen::windowOf (editor));
    ASSERT_NE (window, "0");
    // The resize goes through X and not through setSize, so the new size travels the way it does
    // when a user drags the frame. The tool returns before the editor has heard of it, hence the
    // wait of up to 5 seconds for both dimensions to match.
    const auto resize = [&] (int w, int h)
    {
        screen.tool ({"xdotool", "windowsize", window, juce::String (w), juce::String (h)});
        return test::pumpUntil ([&] { return editor.getWidth () == w && editor.getHeight () == h; }, 5000);
    };
    test::pumpMessages (1800); // the start-up sizing, notices and help bar come and settle first
    ASSERT_TRUE (resize (900, 600)) << "the window took the size X gave it";
    test::pumpMessages (300);
    editor.showMidiSettingsDialog (0);
    auto* dialog = test::findInTree<RoutingDialog> (&editor);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (resize (1100, 760));
    test::pumpMessages (400);
    EXPECT_EQ (dialog->getBounds (), editor.getLocalBounds ()) << "the dialog kept its old size";
    // The grown corner, under the dialog and then bare once it closed.
    const juce::Point<float> corner (1050.0f, 300.0f);
    // The point at x 1050 lies beyond the old width of 900 and inside the new width of 1100. Only
    // a dialog that really grew can cover it, and the same spot is read again after the dialog
    // closes to learn what lies beneath.
    const auto covered = screen.pixel (editor, corner);
    dialog->onClose ();
    test::pumpMessages (400);
    const auto bare = screen.pixel (editor, corner);
    ASSERT_TRUE (bare.has_value () && covered.has_value ());
    // The dialog dims what lies under it to a fifth.
    const auto dimmed = [] (juce::Colour under, juce::Colour over)
    {
        // The limit is looser than a fifth: a quarter of the colour beneath plus 3 for each
        // channel. With 100 beneath, a fifth is 20 and anything up to 28 passes, which leaves room
        // for rounding on the screen.
        return over.getRed () <= under.getRed () / 4 + 3 && over.getGreen () <= under.getGreen () / 4 + 3
               && over.getBlue () <= under.getBlue () / 4 + 3;
    };
    // The bare pixel must be brighter than 0.05, because on a nearly black roll any dark pixel
    // would pass as dimmed and the comparison would prove nothing.
    EXPECT_TRUE (bare->getPerceivedBrightness () > 0.05f && dimmed (*bare, *covered))
        << "the grown corner showed the roll bare beside the dialog: " << covered->toDisplayString (false) << " over "
        << bare->toDisplayString (false);
    test::pumpMessages (50);
}

// Voices that sound while a trigger key is held are the key's, not stuck notes: the watch starts
// counting once the key is up.
TEST (EditorTick, VoicesUnderAHeldTriggerKeyAreNotStuckNotes)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 128);
    processor.prepareToPlay (48000.0, 128);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    // The title is compared as well as the visibility, since other notices can use the same place
    // on the roll.
    const auto stuckShown = [&roll]
    { return roll.notices.isVisible () && roll.notices.title () == "Stuck notes detected"; };

    // One voice sounds, both transports stand still.
    std::vector<NoteData> notes (1);
    notes[0].id = 1;
    notes[0].nn = 60;
    notes[0].len = 8.0;
    juce::MidiBuffer out;
    // The note lasts 8 beats and only this one short block is rendered, so its start has sounded
    // and its end has not come. That leaves one voice counted in the engine while no transport
    // runs, which is just the state the stuck-note watch looks for.
    processor.getParts ().getMidiEngine ().renderBlock (out, NoteView (notes), 0.0, 0.01, 128, true);
    ASSERT_EQ (processor.getParts ().getMidiEngine ().getActiveVoiceCount (), 1);
    ASSERT_FALSE (processor.getTransportAndPreview ().isPlaying ());

    // A trigger key goes down (its pass is handed a transport of its own, so the processor's
    // stays stopped).
    struct StillTransport final : TriggerPlayer::Transport
    {
        bool isPlaying () const noexcept override { return false; }
        double position () const noexcept override { return 0.0; }
        void start (double) noexcept override {}
        void stop () noexcept override {}
    } transport;
    PublishedTriggerCues cues;
    PublishedTriggerModRoutes routes;
    TriggerPlayer::Block block;
    block.cues = &cues;
    block.routes = &routes;
    // The trigger key plays into an engine of its own. The processor's engine therefore keeps
    // exactly the one voice made above, and the count read after the key is released is not
    // disturbed by the key's sound.
    MidiEngine keysEngine;
    keysEngine.prepare (48000.0, 128);
    juce::MidiBuffer pass, engineOut;
    pass.ensureSize (4096);
    engineOut.ensureSize (4096);
    // Each call passes a single message through keyPass as a block would. It is the processor's
    // own trigger player that takes it, so the held count changes where the tick reads it, while
    // the transport and the buffers belong to the test.
    auto key = [&] (const juce::MidiMessage& m)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        processor.getParts ().getTriggerPlayer ().keyPass (midi, pass, block, transport, keysEngine, engineOut);
    };
    key (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
    ASSERT_EQ (processor.getParts ().getTriggerPlayer ().heldCount (), 1);

    // Two ticks more than the watch's count and its pause together, so a watch that ignored the
    // held key would certainly have spoken within the first loop.
    const int enough = EditorTick::stuckNotesTicks + EditorTick::stuckNotesPause + 2;
    for (int i = 0; i < enough; ++i)
    {
        tick.run ();
        ASSERT_FALSE (stuckShown ()) << "tick " << i << " with the trigger key held";
    }

    key (juce::MidiMessage::noteOff (1, 48));
    ASSERT_EQ (processor.getParts ().getTriggerPlayer ().heldCount (), 0);
    ASSERT_EQ (processor.getParts ().getMidiEngine ().getActiveVoiceCount (), 1);
    // The voice has been sounding all along, so a count that had run on under the held key would
    // make the notice appear after very few ticks. Needing more than stuckNotesTicks from here
    // shows that it began afresh at the release.
    int ticks = 0;
    while (ticks < enough && ! stuckShown ())
    {
        tick.run ();
        ++ticks;
    }
    EXPECT_TRUE (stuckShown ());
    EXPECT_GT (ticks, EditorTick::stuckNotesTicks) << "the count starts again once the key is up";
}

// Notes from a take wait in a queue until a tick moves them into the sequence. The first tick of a
// window leaves the queue alone, so the count stays 0 and the note must still be there for the
// second tick, not dropped.
TEST (EditorTick, TheFirstTickLeavesRecordedNotesToTheSecond)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    NoteData note;
    note.nn = 61;
    ASSERT_TRUE (processor.getParts ().getRecordedNotes ().push (std::move (note)));
    editor.getTick ().run ();
    EXPECT_EQ (processor.getParts ().getMainSequence ().getNoteCount (), 0);
    editor.getTick ().run ();
    EXPECT_EQ (processor.getParts ().getMainSequence ().getNoteCount (), 1);
}

// The factor is the target tempo over the source tempo, here 60 / 120 = 0.5, and it applies to
// every position and length alike. The note goes from 2 to 1 with its length from 1 to 0.5, the
// lane point from 4 to 2, the cue from 8..12 to 4..6 and the loop from 4..16 to 2..8.
TEST (EditorStretch, StretchingScalesNotesLanesCuesAndTheLoopAsOneUndoStep)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& live = processor.getParts ().getMainSequence ();
    live.addNoteAt (60, 2.0, 1.0);
    const int lane = live.addCCLane (1, "Mod", 0, 1);
    live.appendCCLanePoints (lane, {AutomationPoint{4.0, 0.5}});
    {
        // The cues are changed under their lock, as other threads may read them. The braces
        // release it before the stretch is called.
        const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
        processor.sketchDoc.cues.resize (1);
        processor.sketchDoc.cues[0].beat = 8.0;
        processor.sketchDoc.cues[0].endBeat = 12.0;
    }
    processor.setLoopRange (4.0, 16.0);
    // The count is read after all the set-up, so the difference at the end belongs to the stretch
    // alone. Exactly one more push means one undo takes back the whole change to the sequence,
    // lanes and notes together.
    const auto undo = live.getUndoPushCount ();
    editor.stretchMidiToTempo (120.0, 60.0, false); // to / from: half the beats
    const auto notes = live.getNotesWithoutPreview ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (notes[0].len, 0.5);
    EXPECT_DOUBLE_EQ (live.getCCLanesCopy ()[0].CCP[0].t, 2.0);
    EXPECT_DOUBLE_EQ (processor.sketchDoc.cues[0].beat, 4.0);
    EXPECT_DOUBLE_EQ (processor.sketchDoc.cues[0].endBeat, 6.0);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopStart, 2.0);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 8.0);
    EXPECT_EQ (live.getUndoPushCount (), undo + 1);
    EXPECT_EQ (editor.getPianoRoll ().notices.toastText (), "Stretched 120.0 -> 60.0 BPM");
    live.undo ();
    EXPECT_DOUBLE_EQ (live.getNotesWithoutPreview ()[0].start, 2.0);
}

// The pairs are equal tempos, a NaN source, an infinite target, a zero on either side and a
// negative source. For each of them the stretch has to return before it pushes an undo step, since
// an empty step would cost the user one press of undo. No toast may claim a stretch either.
TEST (EditorStretch, EqualNonFiniteOrNonPositiveTemposChangeNothing)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& live = processor.getParts ().getMainSequence ();
    live.addNoteAt (60, 2.0, 1.0);
    const auto undo = live.getUndoPushCount ();
    const double nan = std::numeric_limits<double>::quiet_NaN (), inf = std::numeric_limits<double>::infinity ();
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{
             {100.0, 100.0}, {nan, 120.0}, {120.0, inf}, {0.0, 120.0}, {120.0, 0.0}, {-60.0, 120.0}})
    {
        editor.stretchMidiToTempo (from, to, true);
        EXPECT_EQ (live.getUndoPushCount (), undo) << from << " -> " << to;
        EXPECT_DOUBLE_EQ (live.getNotesWithoutPreview ()[0].start, 2.0);
    }
    EXPECT_TRUE (editor.getPianoRoll ().notices.toastText ().isEmpty ());
}

// At a quarter of the tempo 0.01 beat would shrink to 0.0025, which is under the least length of
// 1/64 beat, 0.015625, so the note stops there. The second stretch starts from that stored length
// and not from the original: twice 1/64 is 2/64.
TEST (EditorStretch, ShortNotesKeepASixtyFourthOfABeat)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& live = processor.getParts ().getMainSequence ();
    live.addNoteAt (60, 0.0, 0.01);
    editor.stretchMidiToTempo (120.0, 30.0, false);
    EXPECT_DOUBLE_EQ (live.getNotesWithoutPreview ()[0].len, 1.0 / 64.0);
    // A slow tempo is a tempo: from half a beat a minute to one doubles every beat.
    editor.stretchMidiToTempo (0.5, 1.0, false);
    EXPECT_DOUBLE_EQ (live.getNotesWithoutPreview ()[0].len, 2.0 / 64.0);
}

// Through the real stretch and a reload: a note taken to the farthest start a sketch keeps is
// still there after the reload, and the stretch that would take it one step past is refused.
TEST (EditorStretch, AStretchToTheFarthestKeptStartSurvivesAReloadAndOnePastItIsRefused)
{
    // The note stands at beat 1000 and the source tempo is typed as 1, so the typed target is the
    // factor. With 1000 it lands on beat 1000000 and is kept. With 1001 it would land on 1001000,
    // and the note has to stay at 1000.
    for (const auto& [performed, stretched] : std::vector<std::pair<double, bool>>{{1000.0, true}, {1001.0, false}})
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& live = processor.getParts ().getMainSequence ();
        live.addNoteAt (60, 1000.0, 1.0);
        editor.getHeader ().bpmDisplay.onStretchMidi ();
        auto& roll = editor.getPianoRoll ();
        ASSERT_NE (roll.modals.toField, nullptr);
        roll.modals.fromField->setText ("1", true);
        roll.modals.toField->setText (juce::String (performed, 2), true);
        // The dialog's button rectangle is read right after this paint and pressed at its centre.
        // Painting into an image gives it a place without a window on the screen.
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true);
        {
            juce::Graphics g (image);
            roll.paintEntireComponent (g, false);
        }
        ASSERT_TRUE (roll.settingsModals.pressStretch (roll.settingsModals.stretch.stretch.getCentre ()));
        const double start = live.getNotesWithoutPreview ()[0].start;
        EXPECT_DOUBLE_EQ (start, stretched ? 1000000.0 : 1000.0) << performed;
        juce::MemoryBlock saved;
        // The state is saved and read into a second processor, so the check covers what a reopened
        // project holds and not just what is in memory. In the refused case the unchanged note has
        // to come back as well.
        processor.getStateInformation (saved);
        QuirkstaveAudioProcessor reloaded;
        reloaded.setStateInformation (saved.getData (), (int) saved.getSize ());
        const auto back = reloaded.getParts ().getMainSequence ().getNotesCopy ();
        ASSERT_EQ (back.size (), 1u) << performed;
        EXPECT_DOUBLE_EQ (back[0].start, start);
    }
}

// One callback both starts and stops, depending on whether playback runs. The second call names
// beat 8 but only stops, and the third has to start at the beat it is given and not at the earlier
// 4.5.
TEST (EditorTransport, PlayFromStartsAtTheBeatAndAClickWhilePlayingStops)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    ASSERT_TRUE (roll.onPlayFrom);
    roll.onPlayFrom (4.5);
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    EXPECT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 4.5);
    roll.onPlayFrom (8.0);
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ());
    roll.onPlayFrom (8.0);
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    EXPECT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 8.0);
    processor.getTransportAndPreview ().stop ();
}

// A standalone without an output renders no block: Space must say what is missing, not claim to play.
TEST (EditorTransport, WithoutAnAudioDeviceSpaceSaysSoAndTheHeaderStaysIdle)
{
    // A device manager that was never initialised has no current device, which stands for a
    // machine without an output. The holder is how the editor reaches the standalone's manager, so
    // it is registered before the editor exists.
    juce::AudioDeviceManager none;
    StandaloneHolder holder;
    holder.deviceManager = &none;
    StandaloneHolder::set (&holder);
    // JUCE gives this type to the processors constructed after the call. It is put back straight
    // after the construction so that processors built later are ordinary plug-ins again.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        juce::Colour colour;
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ());
        EXPECT_EQ (editor.getHeader ().stateWord (colour), "IDLE");
        EXPECT_EQ (roll.rollView.notice.title, "No audio device open");
        EXPECT_EQ (roll.rollView.notice.detail, "Choose an output in gear > Audio Settings...");

        // Swapping the manager under the same editor shows that the device is looked up at each
        // press and not remembered from the first one. The notice is emptied by hand, so a title
        // found afterwards could only come from the second press.
        test::FakeAudioSetup card{0};
        holder.deviceManager = &card.manager;
        roll.rollView.notice.title = {};
        roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
        EXPECT_EQ (editor.getHeader ().stateWord (colour), "PLAYING");
        EXPECT_TRUE (roll.rollView.notice.title.isEmpty ());
        processor.getTransportAndPreview ().stop ();
    }
    // The holder is a local object and its address is kept globally, so the registration has to be
    // cleared before the test returns.
    StandaloneHolder::set (nullptr);
}

// Space that reaches the window, not the roll, goes where the roll's Space goes: to the host when
// Space is set to drive the DAW, else to the roll's playback.
TEST (EditorTransport, SpaceAtTheWindowGoesToTheHostOrPlaysAsTheRollsSpace)
{
    QuirkstaveAudioProcessor processor; // a plug-in
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    int forwards = 0;
    // The hook is replaced so that the key only counts here and no real host is needed. Returning
    // true reports that the host took the key.
    roll.keyDispatch.forwardSpaceToHost = [&forwards]
    {
        ++forwards;
        return true;
    };
    // Both rows start from a stopped transport. With the DAW driven, one forward and no playback
    // are expected, and otherwise no forward and playback. Either way the window reports the key
    // as used.
    const struct
    {
        bool daw;
        int forwards;
        bool plays;
    } cases[] = {{true, 1, false}, {false, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.daw);
        forwards = 0;
        roll.playbackHeader.spaceDrivesDaw = c.daw;
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_EQ (forwards, c.forwards);
        EXPECT_EQ (processor.getTransportAndPreview ().isPlaying (), c.plays);
        processor.getTransportAndPreview ().stop ();
    }
    // F11 is the window's own key: a plug-in's window has no full screen, and the key is still used.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_FALSE (editor.isFullscreen ());
}

// The window's Space in a plug-in, case by case: handed to the host first whenever Space drives
// the DAW (even with the output off), then the output-off notice, then a playing host outside
// TRIGGER is stopped with its notice, else the roll's playback.
TEST (EditorTransport, SpaceAtTheWindowTakesItsStepsInOrder)
{
    // The play head starts with a tempo and a position and no playing flag. It is declared before
    // the processor, so it outlives it, and is detached at the end as well.
    ReportedPlayHead head;
    head.info.setBpm (120.0);
    head.info.setPpqPosition (0.0);
    QuirkstaveAudioProcessor processor; // a plug-in
    processor.prepareToPlay (48000.0, 256);
    processor.setPlayHead (&head);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& host = processor.getParts ().getRollHost ();
    int forwards = 0;
    roll.keyDispatch.forwardSpaceToHost = [&forwards]
    {
        ++forwards;
        return true;
    };
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
    struct Case
    {
        bool daw, outputOn, hostPlays, trigger;
        int forwards;
        const char* notice;
        bool plays;
    };
    // Two rows forward the key for different reasons. In the second, Space is set to drive the DAW
    // and the key is simply handed over. In the fourth it is not, but the host is playing, so it
    // is forwarded to stop the host and a notice says so. The fifth differs from the fourth only
    // by the trigger mode, and there the roll plays and the host is left alone.
    const Case cases[] = {
        {true, false, false, false, 1, "", false},
        {true, true, true, false, 1, "", false},
        {false, false, false, false, 0, "Output is disabled", false},
        {false, true, true, false, 1, "Stopped your DAW", false},
        {false, true, true, true, 0, "", true},
        {false, true, false, false, 0, "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("daw ") + (c.daw ? "1" : "0") + " output " + (c.outputOn ? "1" : "0") + " host "
                      + (c.hostPlays ? "1" : "0") + " trigger " + (c.trigger ? "1" : "0"));
        // The loop shares one editor, so the count and the notice are reset for every row, and the
        // transport is stopped at its end. Otherwise a row could pass on what the row before it
        // left.
        forwards = 0;
        roll.rollView.notice.title = {};
        roll.playbackHeader.spaceDrivesDaw = c.daw;
        host.setPlaybackMode (c.trigger ? PlaybackMode::trigger : PlaybackMode::pattern);
        head.info.setIsPlaying (c.hostPlays);
        // Two blocks: the first may take the stop request the case before left.
        for (int block = 0; block < 2; ++block)
        {
            // The output is held enabled for the two blocks so that the processor takes in the
            // host's playing state, and only afterwards set as the row wants it. The assertion
            // that follows makes sure the host state really arrived.
            juce::MidiBuffer midi;
            host.setOutputEnabled (true);
            processor.processBlock (audio, midi);
        }
        host.setOutputEnabled (c.outputOn);
        ASSERT_EQ (host.isHostPlaying (), c.hostPlays);
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_EQ (forwards, c.forwards);
        EXPECT_TRUE (roll.rollView.notice.title.startsWith (c.notice)) << roll.rollView.notice.title;
        // Every string starts with an empty one, so the comparison above cannot fail for rows that
        // expect no notice. They need this separate check.
        if (*c.notice == 0)
        {
            EXPECT_TRUE (roll.rollView.notice.title.isEmpty ()) << roll.rollView.notice.title;
        }
        EXPECT_EQ (processor.getTransportAndPreview ().isPlaying (), c.plays);
        processor.getTransportAndPreview ().stop ();
    }
    processor.setPlayHead (nullptr);
}

// The same press is offered to the roll and, if unused, to the window, as JUCE passes a key up
// from the focused component. Were both to act on it, playback would start and stop within one
// press. Two presses that start and then stop rule that out.
TEST (EditorTransport, ShiftSpacePassesTheRollByAndPlaysFromTheWindow)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    roll.playbackHeader.spaceDrivesDaw = false;
    const juce::KeyPress shiftSpace (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ');
    // As a window hands a key on: first the focused roll, then, unused, its window.
    const auto pressInWindow = [&]
    {
        if (! roll.keyPressed (shiftSpace))
            return editor.keyPressed (shiftSpace);
        return true;
    };
    EXPECT_EQ (roll.rollView.currentTool, 0);
    EXPECT_FALSE (roll.keyPressed (shiftSpace)) << "the roll's own Space is plain Space";
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ());
    EXPECT_TRUE (pressInWindow ());
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ()) << "the window's Space takes it";
    EXPECT_TRUE (pressInWindow ());
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ()) << "once, not twice per press";
}

// Nothing here calls the roll or the button directly: the tick reads the transport and writes to
// both. No audio block runs, so the position stays at the 3.0 the start was given.
TEST (EditorTransport, TheRollsPlayheadAndThePlayButtonFollowTheOwnTransport)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& view = editor.getPianoRoll ().rollView;
    tick.run (); // the first tick
    processor.getTransportAndPreview ().start (3.0);
    tick.run ();
    EXPECT_TRUE (view.isPlaying.load ());
    EXPECT_NEAR (view.playheadBeat.load (), 3.0, 1e-9);
    EXPECT_TRUE (editor.getHeader ().playButton.playing);
    processor.getTransportAndPreview ().stop ();
    tick.run ();
    EXPECT_FALSE (view.isPlaying.load ());
    EXPECT_FALSE (editor.getHeader ().playButton.playing);
}

// Covers where playback begins: at the marker when no loop stands in the way, here beat 6, and at
// the loop's start when the marker is outside. With a loop of 8 to 12 the marker at 6 is outside,
// so playback starts at 8.
TEST (EditorTransport, PlayStartsAtTheMarkerOrTheLoopStartAndStopsWhilePlaying)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& play = editor.getHeader ().playButton;
    roll.playheadMarker = 6.0;
    // The button is driven by a press and a release with the left button, the whole click, and
    // later starts go through togglePlayback. Both reach the same behaviour.
    play.mouseDown (test::leftClickAt (play, play.getLocalBounds ().getCentre ().toFloat ()));
    play.mouseUp (test::leftClickAt (play, play.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    EXPECT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 6.0);
    editor.togglePlayback ();
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ()) << "Play while playing stops";

    // A loop that leaves the marker outside: play starts at the loop's start.
    editor.loop.markerGhosted = false, editor.loop.wrapStart = 8.0;
    editor.loop.endBeat = 12.0, editor.loop.endManual = true;
    // The window's loop fields are plain values, and changing them reaches the processor only when
    // they are published. Without this call the toggle could start by the loop that held before.
    editor.getTransport ().publishLoop ();
    editor.togglePlayback ();
    EXPECT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 8.0);
    editor.togglePlayback ();

    // Recording playback keeps the timeline length it started with; stopping forgets it.
    auto& settings = AppSettings::instance ();
    const bool countInWas = settings.recordCountIn;
    // With the count-in on, an armed start would not play at once and there would be no length to
    // read yet. The setting is saved above and put back at the end.
    settings.recordCountIn = false;
    editor.loop.sectionOn = false, editor.loop.markerGhosted = false, editor.loop.endManual = false;
    editor.getTransport ().publishLoop ();
    roll.getSequence ().addNoteAt (60, 0.0, 3.0);
    roll.syncFromModel ();
    processor.recordArmed = true;
    editor.togglePlayback ();
    // The note ends at beat 3, which fills up to one 4-beat bar, so the remembered length is 4.
    // The value 0 after stopping means that no length is held.
    EXPECT_DOUBLE_EQ (editor.getTransport ().playStartLength, 4.0);
    editor.togglePlayback ();
    EXPECT_DOUBLE_EQ (editor.getTransport ().playStartLength, 0.0);
    processor.recordArmed = false;
    settings.recordCountIn = countInWas;
}

// Three paths lead through the count-in: a press begins it, a second press abandons it, and left
// alone it turns into playback. During all of the first two the transport must stand still.
TEST (EditorTransport, ThePlayButtonCountsInBeforeARecordingStart)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& keys = roll.keyDispatch;
    auto& settings = AppSettings::instance ();
    const bool countInWas = settings.recordCountIn;
    settings.recordCountIn = true;
    juce::int64 now = 1000;
    // The count-in reads its time through this hook, so the test can move the clock without
    // waiting. The lambda refers to the local variable, and each later change of it is seen at the
    // next reading.
    keys.msCounter = [&now] { return now; };
    roll.playheadMarker = 2.0;
    processor.recordArmed = true;

    auto& play = editor.getHeader ().playButton;
    const auto centre = play.getLocalBounds ().getCentre ().toFloat ();
    play.mouseDown (test::leftClickAt (play, centre));
    play.mouseUp (test::leftClickAt (play, centre));
    EXPECT_TRUE (keys.countInActive) << "an armed take counts in first";
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ());

    // A second press cancels the count-in; nothing plays.
    play.mouseDown (test::leftClickAt (play, centre));
    play.mouseUp (test::leftClickAt (play, centre));
    EXPECT_FALSE (keys.countInActive);
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ());

    // Left to run, the count-in ends in playback from the marker.
    editor.togglePlayback ();
    ASSERT_TRUE (keys.countInActive);
    // Each round moves the false clock on by a second and gives the message loop 40 ms for its
    // timers. The count-in needs both: time that has passed and a callback that notices. The limit
    // of 200 rounds ends the loop if playback never comes.
    for (int i = 0; i < 200 && ! processor.getTransportAndPreview ().isPlaying (); ++i)
    {
        now += 1000;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (40);
    }
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    EXPECT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 2.0);
    editor.togglePlayback ();
    processor.recordArmed = false;
    settings.recordCountIn = countInWas;
}

// The note lasts from beat 9 to 11, so a loop to the end of its bar runs from 0 to 12. With
// markerGhosted true the loop is off at first, and an endBeat of -1 with endManual false leaves
// the end to be taken from the notes.
TEST (EditorTransport, TheLoopButtonMakesALoopToTheLastBarThenFlipsIt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& button = editor.getHeader ().loopButton;
    editor.loop.wrapStart = 0.0, editor.loop.endBeat = -1.0, editor.loop.endManual = false;
    editor.loop.markerGhosted = true;
    roll.getSequence ().addNoteAt (60, 9.0, 2.0);
    roll.syncFromModel ();

    button.mouseDown (test::leftClickAt (button, button.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_EQ (roll.notices.toastText (), "Loop 0.00 - 12.00 b");
    EXPECT_TRUE (button.loopOn);
    EXPECT_EQ (button.getTooltip (), "Loop off  (0.0 - 12.0 b)");
    EXPECT_TRUE (roll.rollView.loopRangeOn);
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeEnd, 12.0);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 12.0) << "the processor loops there";

    editor.toggleLoopPlayback ();
    EXPECT_EQ (roll.notices.toastText (), "Loop off");
    EXPECT_FALSE (button.loopOn);
    EXPECT_FALSE (roll.rollView.loopRangeOn);
    // A loop that is off is still published as a range, one whose end lies far beyond any music.
    // Readers of loopEnd can therefore wrap against it without a separate flag.
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 999999.0) << "unbounded";

    // A section that differs from the loop is marked on the button as something it could loop. The
    // next press adopts 2 to 4 as the loop, and since the two then agree the mark goes.
    editor.loop.sectionStart = 2.0, editor.loop.sectionEnd = 4.0;
    editor.getTransport ().showLoop ();
    EXPECT_TRUE (button.hasLoopRange) << "the section mark";
    editor.toggleLoopPlayback ();
    EXPECT_FALSE (button.hasLoopRange) << "gone once the section is the loop";
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopStart, 2.0);
}

// Follows a range from the mouse to the processor: the drag makes a selection, the tick shows it
// on the button and the ruler, and the button turns it into the loop. Until the button is pressed
// the processor's loop is not expected to follow the selection.
TEST (EditorTransport, ARangeMadeOnTheRulerIsTheSelectionTheLoopButtonLoops)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    auto& button = editor.getHeader ().loopButton;
    editor.loop.wrapStart = 0.0, editor.loop.endBeat = -1.0, editor.loop.endManual = false;
    editor.loop.markerGhosted = true;
    tick.run ();

    using Mods = juce::ModifierKeys;
    auto event = [&] (juce::Point<float> p, Mods mods) { return rollEvent (roll, p, mods); };
    const Mods left (Mods::leftButtonModifier);
    const float y = (float) roll.getGeometry ().headerHeight - 6.0f;
    const float fromX = (float) roll.getKeysWidth () + 100.0f, toX = fromX + 300.0f;
    // The expected beats are computed with the roll's own pixel conversion and grid snapping, so
    // the comparison holds whatever the zoom and the grid are. The assertion after it makes sure
    // the two ends did not snap together.
    auto beatAt = [&] (float x) { return roll.snapBeatToGridNonNegative (roll.getGeometry ().xToBeat (x), false); };
    const double from = beatAt (fromX), to = beatAt (toX);
    ASSERT_LT (from + 1.0, to);

    roll.setTool (2, 0);
    roll.mouseDown (event ({fromX, y}, left));
    // The drag arrives in eight steps, as a real one does, the last of them exactly at the end
    // point. The release carries no button, since the button is already up by then.
    for (int i = 1; i <= 8; ++i)
        roll.mouseDrag (event ({fromX + (toX - fromX) * (float) i / 8.0f, y}, left));
    roll.mouseUp (event ({toX, y}, {}));
    ASSERT_TRUE (roll.ruler.selection.exists);
    tick.run ();
    // The tooltip gives both beats with one decimal, so the expected text is built from the same
    // snapped values instead of being written out.
    EXPECT_EQ (button.getTooltip (),
               "Loop the selection (" + juce::String (from, 1) + " - " + juce::String (to, 1) + " b)");
    EXPECT_TRUE (button.hasLoopRange);
    EXPECT_TRUE (roll.rollView.loopSectionDiffers) << "the ruler flags the selection";
    EXPECT_DOUBLE_EQ (roll.rollView.loopSectionStart, from);

    button.mouseDown (test::leftClickAt (button, button.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (button.loopOn);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopStart, from);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, to);
    EXPECT_FALSE (button.hasLoopRange) << "the selection is the loop now";

    // A click with the Select tool leaves no selection: nothing more to loop.
    editor.toggleLoopPlayback ();
    // A press and a release on one spot without a drag between them clear the selection. The loop
    // is already off here, so the button falls back to its plain wording.
    roll.mouseDown (event ({fromX, y}, left));
    roll.mouseUp (event ({fromX, y}, {}));
    ASSERT_FALSE (roll.ruler.selection.exists);
    tick.run ();
    EXPECT_FALSE (button.hasLoopRange);
    EXPECT_EQ (button.getTooltip (), "Loop on");
}

// The loop is published at each step of the drag and not only on release, so what the user hears
// follows the flag. The end is read in three places: the ruler's copy, the processor's and, after
// the release, the sketch's own.
TEST (EditorTransport, DraggingTheLoopEndFlagMovesTheLoopThatPlaysBeforeTheRelease)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    editor.loop.wrapStart = 0.0, editor.loop.endBeat = 8.0, editor.loop.endManual = true;
    editor.loop.markerGhosted = false;
    editor.getTransport ().publishLoop ();
    tick.run ();
    ASSERT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 8.0);

    using Mods = juce::ModifierKeys;
    auto event = [&] (juce::Point<float> p, Mods mods) { return rollEvent (roll, p, mods); };
    const Mods left (Mods::leftButtonModifier);
    roll.setTool (0, 0);
    const auto& geo = roll.getGeometry ();
    const float y = (float) geo.headerHeight - 3.0f;
    // The press lands at beat 8, exactly where the loop ends, and three pixels above the header's
    // lower edge. The assertion confirms that it took hold of the flag, since a press that began
    // something else would make the steps below meaningless.
    roll.mouseDown (event ({geo.beatToX (8.0), y}, left));
    ASSERT_TRUE (roll.ruler.loopEndDrag) << "the press takes the end flag";

    // Each step of the drag is heard at once: the processor loops where the flag stands now.
    for (const double beat : {9.0, 10.0, 11.0, 12.0})
    {
        roll.mouseDrag (event ({geo.beatToX (beat), y}, left));
        tick.run ();
        EXPECT_DOUBLE_EQ (roll.rollView.loopRangeEnd, beat);
        EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, beat) << "before the release";
    }
    roll.mouseUp (event ({geo.beatToX (12.0), y}, {}));
    tick.run ();
    EXPECT_FALSE (roll.ruler.loopEndDrag);
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 12.0);
    EXPECT_DOUBLE_EQ (editor.loop.endBeat, 12.0) << "the sketch keeps the end the drag left";
}

// While a range is dragged its half-made bounds are not to be heard. The processor keeps the
// section it has on every tick until the button is released, and the first tick after that sends
// whatever the section is by then.
TEST (EditorTransport, TheLoopSectionWaitsWhileARangeIsDraggedOnTheRulerAndPlaysFromTheRelease)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    const auto playing = [&]
    {
        const auto v = processor.getTransport ().readCurrent ();
        return std::make_tuple (v.sectionOn, v.sectionStart, v.sectionEnd);
    };
    tick.run (); // the window's first tick mirrors nothing yet
    editor.loop.sectionOn = true, editor.loop.sectionStart = 2.0, editor.loop.sectionEnd = 6.0;
    tick.run ();
    ASSERT_EQ (playing (), std::make_tuple (true, 2.0, 6.0));

    using Mods = juce::ModifierKeys;
    auto event = [&] (juce::Point<float> p, Mods mods) { return rollEvent (roll, p, mods); };
    const Mods left (Mods::leftButtonModifier);
    roll.setTool (2, 0); // the Highlight tool marks a range with a plain press on the ruler
    const auto& geo = roll.getGeometry ();
    const float y = (float) geo.headerToolRowHeight + 2.0f;

    // The section changes while a range is dragged (a state the host loads, say): the processor
    // keeps what it plays until the release, then takes the section as it stands.
    struct Case
    {
        double start, end;
        std::tuple<bool, double, double> afterRelease;
    };
    // In the second row the section is only 0.01 beat long, under the least length of 1/32, which
    // is 0.03125. It is sent as switched off, and the processor keeps the bounds 10 to 14 that the
    // first row left. The rows therefore have to run in this order.
    const Case cases[] = {
        {10.0, 14.0, {true, 10.0, 14.0}},
        {10.0, 10.01, {false, 10.0, 14.0}}, // under 1/32 beat: off, at the bounds it had
    };
    for (const auto& c : cases)
    {
        const auto before = playing ();
        roll.mouseDown (event ({geo.beatToX (16.0), y}, left));
        ASSERT_TRUE (roll.ruler.rangeDragActive) << "the press starts a range";
        // The section changes after the press, so the processor still plays the old one when the
        // drag begins. Changing it earlier would let a tick send it before there was any drag to
        // wait for.
        editor.loop.sectionStart = c.start, editor.loop.sectionEnd = c.end;
        for (const double beat : {17.0, 18.0, 19.0})
        {
            roll.mouseDrag (event ({geo.beatToX (beat), y}, left));
            tick.run ();
            EXPECT_EQ (playing (), before) << "nothing is sent while the range is dragged (" << beat << ")";
        }
        roll.mouseUp (event ({geo.beatToX (19.0), y}, {}));
        EXPECT_FALSE (roll.ruler.rangeDragActive);
        tick.run ();
        EXPECT_EQ (playing (), c.afterRelease) << c.start << " - " << c.end;
    }
}

// The hint line sits at the roll's foot inside the window, with nothing but the window's own
// layout placing it: its pill (the bar's lowest int(22 s)) ends int(24 s) - int(22 s) above the bottom.
TEST (EditorTick, TheStatusBarTakesTheStretchTheRollOffersBesideTheExpressionTab)
{
    auto& settings = AppSettings::instance ();
    const bool hintsBefore = settings.showStatusHints;
    settings.showStatusHints = true;
    // The heights are cut to whole pixels at each scale: the pill is 22, 33 or 44 pixels high and
    // the part above it 20, 30 or 40. All other expected positions in the loop are derived from
    // these two numbers and the area the roll offered.
    for (const int percent : {100, 150, 200})
    {
        test::ScopedUiScale scale (percent);
        const float s = (float) percent / 100.0f;
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        auto& roll = editor.getPianoRoll ();
        editor.hoverHintText = "File menu - load, save, import, undo/redo";
        const auto snapshot = [&] { return editor.createComponentSnapshot (editor.getLocalBounds ()); };
        // The free area is worked out while the roll paints. Without this snapshot the tick would
        // still find an empty area and keep the bar hidden.
        snapshot (); // the roll's paint offers the area
        editor.getTick ().run ();
        const auto area = roll.lanePanel.state ().stripFreeArea.toNearestInt ();
        ASSERT_FALSE (area.isEmpty ()) << percent;
        const auto& bar = editor.statusBar;
        const auto bounds = bar.getBounds ();
        const int a = (int) (22.0f * s), b = (int) (20.0f * s);
        EXPECT_TRUE (bar.isVisible ()) << percent;
        // The pill, the bar's lowest a pixels, stands in the header row inside the window.
        EXPECT_TRUE (editor.getLocalBounds ().contains (juce::Point<int> (bounds.getX (), bounds.getBottom () - a / 2)))
            << percent << "%: " << bounds.toString ();
        // The pill is centred in the offered row and the rest of the bar rises above it. In a row
        // 24 pixels high at 100 % the top lies at (24 - 22) / 2 - 20 = -19 from the row's top, and
        // the pill begins one pixel below it. The width follows the area but never falls below 100
        // scaled pixels.
        EXPECT_EQ (bounds, juce::Rectangle<int> (roll.getX () + area.getX (),
                                                 roll.getY () + area.getY () + (area.getHeight () - a) / 2 - b,
                                                 juce::jmax (area.getWidth (), (int) (100.0f * s)), a + b))
            << percent;
        EXPECT_GT ((float) area.getX (), 12.0f * s + 43.0f * s) << percent << "%: right of the EXPRESSION tab";

        // And the hint is drawn there: the pill darkens the header row it covers.
        const juce::Point<int> middle (bounds.getX () + (int) (6.0f * s), bounds.getBottom () - a / 2);
        // One pixel near the pill's left end is read with the hint on and again with hints off.
        // The setting goes back on before the next step, because the bar would stay hidden for the
        // open panel even if that check were broken.
        const auto shownPixel = snapshot ().getPixelAt (middle.x, middle.y);
        settings.showStatusHints = false;
        editor.getTick ().run ();
        EXPECT_FALSE (bar.isVisible ()) << percent;
        const auto bare = snapshot ().getPixelAt (middle.x, middle.y);
        EXPECT_NE (shownPixel, bare) << percent << "%: the hint's pill shows in the header row";
        settings.showStatusHints = true;

        // The open panel offers nothing: the line goes.
        roll.setExpressionPanelOpen (true);
        snapshot ();
        editor.getTick ().run ();
        EXPECT_TRUE (roll.lanePanel.state ().stripFreeArea.isEmpty ()) << percent;
        EXPECT_FALSE (bar.isVisible ()) << percent << "%: no hint over the open lanes";
        roll.setExpressionPanelOpen (false);
        // The strip's free area comes back with the paint after the panel has closed, which a
        // loaded machine may take more than one round to reach.
        EXPECT_TRUE (test::pumpUntil ([&] { return snapshot (), editor.getTick ().run (), bar.isVisible (); }, 5000))
            << percent;
    }
    settings.showStatusHints = hintsBefore;
}

// Three sources compete for one line: a hint for what the mouse is over comes first, the roll's
// own hint fills in when there is none, and behind the synth view nothing is wanted at all. Each
// change is seen only after a tick.
TEST (EditorTick, TheStatusBarShowsHintsThenTheRollsHintAndHidesBehindTheSynthView)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tick = editor.getTick ();
    auto& bar = editor.statusBar;
    ASSERT_TRUE (editor.getPianoRoll ().onStatusBarAreaChanged);
    editor.getPianoRoll ().setStatusBarArea ({200, 300, 400, 40});
    tick.run ();
    juce::String rollHint;
    const juce::Drawable* icon = nullptr;
    // The roll is asked for its hint directly, so the expected text is whatever it would give now
    // and the test does not depend on the wording.
    editor.getPianoRoll ().updateEraserHint (rollHint, icon);
    EXPECT_EQ (bar.getShownMessage (), rollHint);
    EXPECT_TRUE (bar.isVisible ());

    editor.hoverHintText = "File menu - load, save, import, undo/redo";
    tick.run ();
    EXPECT_EQ (bar.getShownMessage (), editor.hoverHintText) << "a hover hint comes first";
    editor.hoverHintText.clear ();
    tick.run ();
    EXPECT_EQ (bar.getShownMessage (), rollHint);

    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    tick.run ();
    EXPECT_FALSE (bar.isVisible ());
    EXPECT_TRUE (bar.getWantedMessage ().isEmpty ()) << "cleared in other tabs";
}

// The expected text comes from the same formatting function, fed with inputs set by hand. What is
// tested is therefore which range, tempo and options the panel's estimate picks, not how the text
// is laid out.
TEST (EditorTransport, TheRenderEstimateTakesTheExportPanelsRangeAndOptions)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    ASSERT_TRUE (roll.renderEstimateText);
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    editor.loop.markerGhosted = true, editor.loop.endManual = false;
    auto& options = roll.exportOverlay.audioOptions;
    options.sampleRate = 44100, options.bitDepth = 24, options.tailSeconds = 2.0, options.format = 0;
    options.range = 0; // the whole song, unbounded while the loop is off: the loop range, four bars
    // The host may report no tempo, in which case the estimate falls back to 120. The expected
    // value repeats that choice, as a tempo of 0 would give no time at all.
    const double tempo = processor.getParts ().getRollHost ().tempoBpm () > 0.0
                             ? processor.getParts ().getRollHost ().tempoBpm ()
                             : 120.0;
    RenderEstimateInputs want;
    want.beats = 16.0, want.tempoBpm = tempo, want.sampleRate = 44100.0;
    EXPECT_EQ (roll.renderEstimateText (), renderEstimateText (want));

    // Only the first note is selected, from beat 2 to 6, so the selection is 4 beats long. The
    // second ends at beat 10, which would fill three bars or 12 beats, but the least range is four
    // bars, hence the 16 expected once the selection is cleared.
    const int id = roll.getSequence ().addNoteAt (60, 2.0, 4.0);
    roll.getSequence ().addNoteAt (64, 9.0, 1.0);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    options.range = 2, options.format = 1, options.includeEffects = false;
    want.beats = 4.0, want.compressed = true, want.throughEffects = false;
    EXPECT_EQ (roll.renderEstimateText (), renderEstimateText (want)) << "the selected notes";
    EXPECT_TRUE (roll.renderEstimateText ().startsWith ("4 beats" + dot));
    roll.rollView.selectedNoteIds.clear ();
    want.beats = 16.0; // nothing selected: the notes' bars as the render takes them, at least four
    EXPECT_EQ (roll.renderEstimateText (), renderEstimateText (want));
}

// The estimate and the render must agree on the beats they cover. Each row asks the render for its
// range and expects the estimate's text for that many beats, so a range rule changed in one place
// only fails here.
TEST (EditorTransport, TheRenderEstimateCountsTheBeatsTheRenderTakes)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& options = roll.exportOverlay.audioOptions;
    options.sampleRate = 44100, options.bitDepth = 24, options.tailSeconds = 0.0, options.format = 0;
    const int id = roll.getSequence ().addNoteAt (60, 2.0, 4.0);
    roll.getSequence ().addNoteAt (64, 17.0, 1.0); // past the hand-set loop below
    roll.syncFromModel ();
    const double tempo = processor.getParts ().getRollHost ().tempoBpm () > 0.0
                             ? processor.getParts ().getRollHost ().tempoBpm ()
                             : 120.0;

    struct Case
    {
        const char* what;
        int range;
        bool loopOn, selected;
    };
    const Case cases[] = {
        {"the notes, with a loop 4..8 set by hand", 0, true, false},
        {"the timeline, with that loop: from 0", 1, true, false},
        {"the timeline, unbounded: the notes", 1, false, false},
        {"the selection", 2, true, true},
        {"no selection: the notes", 2, true, false},
    };
    for (const auto& c : cases)
    {
        auto& loop = editor.loop;
        // The loop's bounds stay at 4 to 8 in every row, and only the two flags say whether it is
        // on. A row with the loop off thus also shows that leftover bounds are ignored.
        loop.markerGhosted = ! c.loopOn, loop.endManual = c.loopOn, loop.wrapStart = 4.0, loop.endBeat = 8.0;
        roll.rollView.selectedNoteIds.clear ();
        if (c.selected)
            roll.rollView.selectedNoteIds = {id};
        options.range = c.range;
        const auto [start, end] = editor.renderRangeBeats (c.range);
        RenderEstimateInputs want;
        want.beats = end - start, want.tempoBpm = tempo, want.sampleRate = 44100.0, want.tailSeconds = 0.0;
        EXPECT_EQ (roll.renderEstimateText (), renderEstimateText (want)) << c.what;
    }
    // The render's own figures for two of them, so that both could not drift together.
    editor.loop.markerGhosted = false, editor.loop.endManual = true;
    // Worked through: the timeline with a loop ending at 8 is rendered from beat 0 up to 8, not
    // from the loop's start at 4. The notes end at beat 18, which fills up to 20, and the loop
    // does not shorten them.
    EXPECT_EQ (editor.renderRangeBeats (1), std::make_pair (0.0, 8.0));
    EXPECT_EQ (editor.renderRangeBeats (0), std::make_pair (0.0, 20.0));
}

// Three kinds of state pass to the processor on a tick without any call from the test: the view, a
// loop end that follows the notes, and the section. A host can save between two ticks, so what the
// processor holds may be at most one tick old.
TEST (EditorViewState, EachTickHandsTheLiveViewToTheProcessor)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    tick.run ();
    roll.setView (3.0f, roll.getView ().scrollY, 4.0f, roll.getView ().zoomY);
    roll.rollView.revealMode = true;
    tick.run ();
    const auto vs = processor.copyEditorViewState ();
    EXPECT_FLOAT_EQ (vs.view.zoomX, 4.0f) << "a host saving now gets the view the user sees";
    EXPECT_FLOAT_EQ (vs.view.scrollX, 3.0f);
    EXPECT_TRUE (vs.uiReveal);

    // A loop to the timeline's end follows the notes as they grow.
    editor.loop.markerGhosted = false, editor.loop.endManual = false, editor.loop.wrapStart = 0.0;
    // The end is the last note's end filled up to a bar: 0 + 3 gives 3 and so 4, then 9 + 2 gives
    // 11 and so 12.
    roll.getSequence ().addNoteAt (60, 0.0, 3.0);
    roll.syncFromModel ();
    tick.run ();
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 4.0);
    roll.getSequence ().addNoteAt (62, 9.0, 2.0);
    roll.syncFromModel ();
    tick.run ();
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 12.0);

    // A section shorter than a 32nd of a beat reaches the processor as none.
    struct Case
    {
        double start, end;
        bool sent;
    };
    // The limit itself is allowed: 2.03 is 0.03 beat after the start and is dropped, while 2.03125
    // is exactly 1/32 beat and is sent. All these numbers but 2.03 are exact in binary, so the
    // comparison at the limit does not hang on rounding.
    for (const auto c : {Case{2.0, 2.03, false}, Case{2.0, 2.03125, true}, Case{1.0, 5.0, true}})
    {
        editor.loop.sectionOn = true, editor.loop.sectionStart = c.start, editor.loop.sectionEnd = c.end;
        tick.run ();
        const auto t = processor.getTransport ().readCurrent ();
        EXPECT_EQ (t.sectionOn, c.sent) << c.start << " - " << c.end;
        if (c.sent)
        {
            EXPECT_DOUBLE_EQ (t.sectionEnd, c.end);
        }
    }
}

// The LFO window keeps a copy of the pitch curve to preview against. Were that copy to grow stale,
// the next preview or a cancel would write old points back over an edit made elsewhere. The tick
// has to refresh it.
TEST (EditorViewState, TheOpenLfoWindowFollowsEditsOutsideItsSpanOnTheNextTick)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    auto& sequence = roll.getSequence ();
    NoteData n;
    n.nn = 60;
    n.len = 2.0;
    // Four points at 0, 1/3, 2/3 and 1, all at the default pitch. The window is opened on the
    // points with index 1 and 2, so the last point, changed below, lies outside the span the
    // window works on.
    for (int i = 0; i < 4; ++i)
    {
        PitchPoint p;
        p.t = i / 3.0;
        n.PP.push_back (p);
    }
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    roll.lfoWindow.showLfoDialog (id, 1, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    tick.run ();
    ASSERT_TRUE (window->basePitchAt);
    EXPECT_NEAR (window->basePitchAt (1.0), 0.0, 1e-9);

    // The note's last point moves by a path that does not tell the window (a linked instance's edit).
    NoteData live;
    ASSERT_TRUE (sequence.getNote (id, live));
    live.PP.back ().p = 2.0;
    sequence.setPitchPoints (id, live.PP);
    roll.syncFromModel ();
    EXPECT_NEAR (window->basePitchAt (1.0), 0.0, 1e-9) << "not before the tick";
    tick.run ();
    EXPECT_NEAR (window->basePitchAt (1.0), 2.0, 1e-9) << "the window previews against the edited curve";
    EXPECT_NEAR (window->basePitchAt (0.0), 0.0, 1e-9);

    // The slider notifies synchronously, so the preview has been written to the note before the
    // next line reads it. The last point must still hold the edited 2.0 then.
    window->depthSlider.setValue (5.0, juce::sendNotificationSync);
    ASSERT_TRUE (sequence.getNote (id, live));
    EXPECT_DOUBLE_EQ (live.PP.back ().p, 2.0) << "the next preview keeps the edit";
    // Cancel restores what the window remembers. Only because the tick renewed that memory does
    // the edit from outside survive, and the point count of 4 shows that nothing was added or lost
    // either.
    window->cancel ();
    ASSERT_TRUE (sequence.getNote (id, live));
    EXPECT_EQ (live.PP.size (), 4u);
    EXPECT_DOUBLE_EQ (live.PP.back ().p, 2.0) << "Cancel keeps it too";
}

// Some of the stored values lie outside what the roll accepts: an area height of 100 comes back as
// 150 and 400 divisions as 128. The rest has to arrive as it was. The last check, after the window
// has closed, makes sure the closing window saved the loaded view and not the one before.
TEST (EditorViewState, ASketchLoadedWhileTheWindowIsOpenShowsItsOwnViewAndKeepsIt)
{
    juce::MemoryBlock state;
    {
        QuirkstaveAudioProcessor source;
        source.getParts ().getEditorHandOver ().editorViewState.view.zoomX = 6.0f;
        source.getParts ().getEditorHandOver ().editorViewState.view.scrollX = 2.0f;
        source.getParts ().getEditorHandOver ().editorViewState.uiExprH = 100; // below the lane area's least height
        source.getParts ().getEditorHandOver ().editorViewState.uiEDO = 400;
        source.getParts ().getEditorHandOver ().editorViewState.uiReveal = true;
        source.getParts ().getMainSequence ().addNoteAt (60, 0.0, 40.0);
        source.getStateInformation (state);
    }
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        auto& tick = editor.getTick ();
        tick.run ();
        // The window gets a view of its own that reaches the processor on the next tick. The load
        // must then win over it, although the window holds a newer value than the one it last
        // handed over.
        roll.setView (0.0f, roll.getView ().scrollY, 2.0f, roll.getView ().zoomY);
        tick.run ();

        processor.setStateInformation (state.getData (), (int) state.getSize ());
        tick.run ();
        EXPECT_FLOAT_EQ (roll.getView ().zoomX, 6.0f) << "the loaded sketch's view, not the old one";
        EXPECT_FLOAT_EQ (roll.getView ().scrollX, 2.0f);
        EXPECT_EQ (roll.exprAreaHeight, 150);
        EXPECT_EQ (roll.snapEdoDivisions (), 128);
        EXPECT_TRUE (roll.rollView.revealMode);
        EXPECT_EQ (&roll.getSequence (), &processor.getParts ().getMainSequence ());
        EXPECT_EQ (roll.getNotes ().size (), 1u);
    }
    // The window closed after the load: what it saved is the loaded view.
    EXPECT_FLOAT_EQ (processor.copyEditorViewState ().view.zoomX, 6.0f);
}

// The saved view is of the timeline it was saved with: an editor opened on it paints it as it was,
// so each opening of the window leaves the view a host saves (and so the project) as it was.
TEST (EditorViewState, EachOpeningOfTheWindowKeepsTheSavedView)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getMainSequence ().addNoteAt (60, 100.0, 1.0); // a timeline past the first paint's 64 beats
    processor.getParts ().getEditorHandOver ().editorViewState.view.zoomX = 2.0f;
    // Three rounds are made because a small change at each opening would add up. The paint comes
    // before the tick on purpose: it is the paint that could fit the zoom to a shorter timeline,
    // and the tick that would then store the changed value.
    for (int opening = 0; opening < 3; ++opening)
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        ASSERT_GT (editor.getPianoRoll ().timelineViewBeats (), 64);
        juce::ignoreUnused (editor.createComponentSnapshot (editor.getLocalBounds ()));
        editor.getTick ().run ();
        EXPECT_FLOAT_EQ (editor.getPianoRoll ().getView ().zoomX, 2.0f) << "opening " << opening;
        EXPECT_FLOAT_EQ (processor.copyEditorViewState ().view.zoomX, 2.0f) << "opening " << opening;
    }
}

// The window holds a view the processor has not seen, zoom 2, when a state with zoom 5 is loaded.
// Closing writes the window's view back unless a load came after the last tick, so the stored zoom
// has to remain 5.
TEST (EditorViewState, AWindowNeverOverwritesAViewLoadedAfterItsLastTick)
{
    juce::MemoryBlock state;
    {
        QuirkstaveAudioProcessor source;
        source.getParts ().getEditorHandOver ().editorViewState.view.zoomX = 5.0f;
        source.getStateInformation (state);
    }
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.getTick ().run ();
        editor.getPianoRoll ().setView (0.0f, 40.0f, 2.0f, 1.0f);
        processor.setStateInformation (state.getData (), (int) state.getSize ());
    } // closes before any tick took the load
    EXPECT_FLOAT_EQ (processor.copyEditorViewState ().view.zoomX, 5.0f);
}

// The log is controlled by files a user puts on the desktop, and each one is removed as soon as it
// is acted on, or every further tick would act on it again. The folder comes from the same
// function the engine uses, so the test writes where the tick looks.
TEST (EditorTick, DesktopMarkerFilesStartAndStopTheEngineLog)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& log = engineDebugLogStream ();
    const auto desktop = engineDebugLogDesktopFolder ();
    ASSERT_TRUE (desktop.createDirectory ());
    editor.getTick ().run ();
    ASSERT_FALSE (log.isEnabled ());

    ASSERT_TRUE (desktop.getChildFile ("MPE_RECORD_LOG").create ());
    editor.getTick ().run ();
    EXPECT_TRUE (log.isEnabled ());
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_LOG").exists ()) << "the marker is taken";
    EXPECT_TRUE (currentAppDataFolder ().getChildFile ("mpe_record.log").existsAsFile ());

    ASSERT_TRUE (desktop.getChildFile ("MPE_RECORD_STOP").create ());
    editor.getTick ().run ();
    EXPECT_FALSE (log.isEnabled ());
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_STOP").exists ());
    EXPECT_TRUE (currentAppDataFolder ().getChildFile ("mpe_record.log").loadFileAsString ().contains ("STOPPED"));
}

// A stored view may hold anything, so each value is limited on its own. The beat zoom is raised to
// at least 1 and held at the longest timeline, while a row zoom of zero or less becomes 5.12.
// Positive row zooms are kept even when they are huge, and the row scroll must stay a finite
// number regardless.
TEST (RollRestoreView, StoredZoomsAndScrollsComeBackInsideTheirLimits)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    // The upper limit is 128 or the length of the timeline in beats, whichever is greater, so it
    // is computed here as the sketch in this window has it.
    const float maxZoomX = juce::jmax (128.0f, (float) roll.timelineViewBeats ());
    struct Case
    {
        float scrollX, scrollY, zoomX, zoomY;
        float wantZoomX, wantZoomY;
    };
    for (const auto c : {Case{0.0f, 40.0f, 0.5f, 2.0f, 1.0f, 2.0f}, Case{0.0f, 40.0f, 500.0f, 2.0f, maxZoomX, 2.0f},
                         Case{0.0f, 40.0f, 3.0f, 0.0f, 3.0f, 5.12f}, Case{0.0f, 40.0f, 3.0f, -2.0f, 3.0f, 5.12f},
                         Case{0.0f, 40.0f, 3.0f, 1.0e9f, 3.0f, 1.0e9f}, Case{0.0f, 40.0f, 1.0f, 0.25f, 1.0f, 0.25f},
                         Case{0.0f, 40.0f, 1.0f, 60.0f, 1.0f, 60.0f}})
    {
        roll.restoreView (c.scrollX, c.scrollY, c.zoomX, c.zoomY);
        EXPECT_FLOAT_EQ (roll.getView ().zoomX, c.wantZoomX) << c.zoomX;
        EXPECT_FLOAT_EQ (roll.getView ().zoomY, c.wantZoomY) << c.zoomY;
        EXPECT_TRUE (std::isfinite (roll.getView ().scrollY));
    }
    // The default row scroll centres pitch 72; its neighbours stay where they were.
    roll.restoreView (0.0f, 55.0f, 1.0f, 5.12f);
    // At a zoom of 5.12 there are 128 / 5.12 = 25 rows in view. The stored 55 becomes 55 - 12.5 +
    // 0.5 = 43, while 54 and 56 are taken as they stand. The value 55 is thus treated as a mark
    // for the default and not as a position.
    const float rows = 128.0f / 5.12f;
    EXPECT_NEAR (roll.getView ().scrollY, 55.0f - rows / 2.0f + 0.5f, 1e-4);
    roll.restoreView (0.0f, 54.0f, 1.0f, 5.12f);
    EXPECT_FLOAT_EQ (roll.getView ().scrollY, 54.0f);
    roll.restoreView (0.0f, 56.0f, 1.0f, 5.12f);
    EXPECT_FLOAT_EQ (roll.getView ().scrollY, 56.0f);
}

// At zoom 2 the view shows 64 / 2 = 32 of the 64 beats. With the setting on, a scroll of -50 is
// held at a quarter of that before the start, -8, and with it off at 0. At the other end the last
// allowed scroll is 64 - 32 = 32, where the view's right edge meets the end.
TEST (RollRestoreView, AStoredScrollStaysInsideTheTimeline)
{
    // Never scrolled past the end or before the start, but for the margin of a quarter of the
    // visible beats that "View Before Bar 1" allows (64 beats for an empty sketch in a new window).
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    const float base = 64.0f;
    auto& settings = AppSettings::instance ();
    const bool kept = settings.viewBeforeBarOne;
    for (const bool before : {false, true})
    {
        settings.viewBeforeBarOne = before;
        roll.createComponentSnapshot ({0, 0, 8, 8}); // a frame takes the setting in
        roll.restoreView (-50.0f, 56.0f, 2.0f, 5.12f);
        EXPECT_FLOAT_EQ (roll.getView ().scrollX, before ? -(base / 2.0f) / 4.0f : 0.0f) << before;
    }
    settings.viewBeforeBarOne = kept;
    roll.restoreView (1.0e6f, 56.0f, 2.0f, 5.12f);
    EXPECT_FLOAT_EQ (roll.getView ().scrollX, base - base / 2.0f) << "a view past the end stops where it ends";
}

namespace
{
/** An editor over two patterns, A and B. */
struct TwoPatterns
{
    // The order of the members matters: the editor refers to the processor and must be built after
    // it and destroyed before it. The tests unpack the struct by position, so a member added or
    // moved changes what their names refer to. The reference to the first pattern is taken before
    // the second is added, and relies on the arrangement not moving its patterns.
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor{processor};
    PianoRollEditor& roll = editor.getPianoRoll ();
    ArrangementPattern& a = processor.getParts ().getArrangement ().addPattern ("A", 16.0);
    ArrangementPattern& b = processor.getParts ().getArrangement ().addPattern ("B", 16.0);
};
} // namespace

// A tool's preview changes the sequence and keeps the originals to put back. They are matched by
// note id, and ids are only unique within one sequence, so putting them back after the switch
// would change the wrong pattern's note.
TEST (EditorPatterns, SwitchingPatternsPutsAToolsPreviewBackOnThePatternItWasMadeOn)
{
    TwoPatterns two;
    auto& [processor, editor, roll, a, b] = two;
    juce::ignoreUnused (processor);
    const int idA = a.getSequence ().addNoteAt (60, 0.1, 1.0);
    const int idB = b.getSequence ().addNoteAt (72, 2.0, 1.0);
    ASSERT_EQ (idA, idB) << "the fault needs two notes of one id in two patterns";
    editor.openPatternInRoll (a.id, 0.0);
    ASSERT_EQ (&roll.getSequence (), &a.getSequence ());

    // A Quantize preview moved A's note and keeps its original to put back.
    roll.launchers.quantizeOriginals = a.getSequence ().getNotesCopy ();
    {
        NoteSequence::ScopedEdit edit (a.getSequence ());
        edit.findNoteForEdit (idA)->start = 0.0;
        edit.publish ();
    }
    editor.openPatternInRoll (b.id, 0.0);
    EXPECT_DOUBLE_EQ (a.getSequence ().getNotesCopy ().front ().start, 0.1) << "the preview is undone on A";
    EXPECT_DOUBLE_EQ (b.getSequence ().getNotesCopy ().front ().start, 2.0);
    EXPECT_EQ (b.getSequence ().getNotesCopy ().front ().nn, 72) << "B's note of the same id is untouched";
    EXPECT_TRUE (roll.launchers.quantizeOriginals.empty ());

    // Opening the pattern already shown keeps what is open.
    roll.launchers.quantizeOriginals = b.getSequence ().getNotesCopy ();
    editor.openPatternInRoll (b.id, 0.0);
    EXPECT_FALSE (roll.launchers.quantizeOriginals.empty ());
    EXPECT_EQ (roll.notices.toastText (), "Editing B");
    roll.launchers.quantizeOriginals.clear ();
}

// Another pattern opened while the equation panel is open: the panel goes, and playback goes back
// to the pattern, not to the old pattern with the equation's notes mixed in.
TEST (EditorPatterns, SwitchingPatternsWithTheEquationPanelOpenEndsItsOverlay)
{
    TwoPatterns two;
    auto& [processor, editor, roll, a, b] = two;
    a.getSequence ().addNoteAt (60, 0.0, 1.0);
    b.getSequence ().addNoteAt (72, 2.0, 1.0);
    editor.openPatternInRoll (a.id, 0.0);
    ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    ASSERT_TRUE (processor.isEditOverlayActive ()) << "the preview plays with pattern A";
    editor.openPatternInRoll (b.id, 0.0);
    // The panel may be removed by a message and not within the call itself, so the loop is given
    // 10 ms before its pointer is checked.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (roll.toolWindows.equationDialog, nullptr);
    EXPECT_FALSE (processor.isEditOverlayActive ()) << "A with the equation's notes still plays in place of B";
}

// The groove is set on the window while it edits a pattern other than the main sequence, and the
// state is written only after the window has closed. The value must have left the window by then,
// or the saved sketch would hold the main sequence's groove.
TEST (EditorPatterns, TheSketchKeepsTheGrooveOfThePatternTheRollEdits)
{
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& b = processor.getParts ().getArrangement ().addPattern ("B", 16.0);
        b.getSequence ().addNoteAt (60, 0.0, 1.0);
        editor.openPatternInRoll (b.id, 0.0);
        ASSERT_EQ (&editor.getPianoRoll ().getSequence (), &b.getSequence ());
        GrooveSettings swung;
        swung.on = true;
        swung.swing = 0.5f;
        swung.division = 2;
        editor.getPianoRoll ().setGrooveSettings (swung); // the live groove, kept live on B
    }
    juce::MemoryBlock state;
    processor.writeCurrentState (state);
    // The stored state is a container around an XML tree, so it is unpacked with the program's own
    // reader and the attributes are read from the root. That shows what is in the file, without
    // relying on a second load to interpret it.
    const auto root = readSketchContainer (state.getData (), state.getSize ());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->getBoolAttribute ("grooveOn")) << "the live groove is stored";
    EXPECT_DOUBLE_EQ (root->getDoubleAttribute ("grooveSwing"), 0.5);
    EXPECT_EQ (root->getIntAttribute ("grooveDiv"), 2);
}

TEST (EditorTick, KeyboardNotesWhoseKeyUpWasLostEndOnTheNextTick)
{
    struct Case
    {
        const char* what;
        bool synthView, keyDown, keyboardMidi, foreground, kept;
    };
    // The rows differ between the two views. On the roll a held note ends only when its key is no
    // longer down, and another program in front does not matter. On the synth view it also ends
    // when another program comes to the front or keyboard MIDI is switched off, even though the
    // key still reads as down.
    const Case cases[] = {
        {"roll, key still down", false, true, true, true, true},
        {"roll, key-up lost", false, false, true, true, false},
        {"roll, another program in front", false, true, true, false, true},
        {"synth view, key still down", true, true, true, true, true},
        {"synth view, key-up lost", true, false, true, true, false},
        {"synth view, another program in front", true, true, true, false, false},
        {"synth view, keyboard MIDI switched off", true, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& keys = editor.getPianoRoll ().keyboardNotes;
        bool down = true;
        // Key state and foreground are read through hooks, so no real keyboard or window focus is
        // involved. Both lambdas refer to values of this round, and the change made after the note
        // has started is seen by the next tick.
        keys.keyHeld = [&down] (int) { return down; };
        tick.foregroundProbe = [&c] { return c.foreground; };
        tick.run ();
        keys.computerKeyboardMidiOn = true;
        if (c.synthView)
            editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        ASSERT_TRUE (editor.getPianoRoll ().playComputerKeyboardNote (juce::KeyPress ('z', {}, 'z'))) << c.what;
        ASSERT_EQ (keys.heldKeyboardNotes.size (), 1u) << c.what;
        // The note has to start under normal conditions, with the key down and keyboard MIDI on.
        // Only then is the row's state applied, since a note refused at the start would look the
        // same as one that the tick ended.
        down = c.keyDown;
        keys.computerKeyboardMidiOn = c.keyboardMidi;
        tick.run ();
        EXPECT_EQ (keys.heldKeyboardNotes.size (), c.kept ? 1u : 0u) << c.what;
        // Notes that a row keeps are released by hand before the editor goes.
        keys.releaseAllPreviewNotes ();
    }
}

// A note played on the computer keyboard during a take is recorded from its key-down to its
// key-up, once; armed without the transport running, or not armed, nothing is recorded.
TEST (EditorTick, AKeyboardNotePlayedDuringATakeIsRecordedFromKeyDownToKeyUp)
{
    struct Case
    {
        const char* what;
        bool armed, playing;
        int recorded;
    };
    const Case cases[] = {
        {"armed and playing", true, true, 1},
        {"armed, transport stopped", true, false, 0},
        {"not armed, playing", false, true, 0},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        QuirkstaveAudioProcessorEditor editor (processor);
        processor.getParts ().getSketchSettings ().metronomeOn = false;
        juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
        // The helper stands in for the host's audio callback. The transport's beat only moves when
        // blocks are processed, so the lengths below follow from the number of blocks and not from
        // real time, and a slow machine gets the same result.
        const auto blocks = [&] (int count)
        {
            for (int i = 0; i < count; ++i)
            {
                juce::MidiBuffer midi;
                audio.clear ();
                processor.processBlock (audio, midi);
            }
        };
        auto& roll = editor.getPianoRoll ();
        auto& keys = roll.keyboardNotes;
        bool down = true;
        keys.keyHeld = [&down] (int) { return down; };
        keys.computerKeyboardMidiOn = true;
        processor.recordArmed = c.armed;
        if (c.playing)
            processor.getTransportAndPreview ().start (0.0);
        // Forty blocks move the transport well away from beat 0 before the key goes down. A note
        // recorded from the start of the take instead of the key press would then be seen by its
        // start.
        blocks (40);
        editor.getTick ().run ();
        const double pressedAt = processor.getParts ().getRollHost ().ownTransportBeat ();
        ASSERT_TRUE (roll.playComputerKeyboardNote (juce::KeyPress ('z', {}, 'z'))) << c.what;
        // 94 blocks of 256 samples are 24064 samples, 0.501 seconds at 48000 Hz and so about 1.003
        // beats, which is why the note's length has to be above 0.9.
        blocks (94); // about one beat at 120 beats per minute
        const double releasedAt = processor.getParts ().getRollHost ().ownTransportBeat ();
        down = false;
        // The roll is told only that some key changed. It finds out which one through the keyHeld
        // hook, so that has to answer false before this call.
        EXPECT_TRUE (roll.keyStateChanged (false)) << c.what;
        blocks (4);
        // A finished note passes from the audio side to a queue and from there to the sequence on
        // a tick. A few blocks and three ticks leave room for each step, and they would also
        // expose a note that was recorded twice.
        for (int i = 0; i < 3; ++i)
            editor.getTick ().run ();
        const auto notes = processor.getParts ().getMainSequence ().getNotesCopy ();
        ASSERT_EQ ((int) notes.size (), c.recorded) << c.what;
        if (c.recorded == 0)
            continue;
        EXPECT_EQ (notes[0].nn, keys.keyboardNoteForKey ('Z'));
        EXPECT_EQ (notes[0].vel, 100);
        EXPECT_NEAR (notes[0].start, pressedAt, 1e-6);
        EXPECT_NEAR (notes[0].len, releasedAt - pressedAt, 1e-6);
        EXPECT_GT (notes[0].len, 0.9);
    }
}

// "Auto (follow host)" takes the meter the host reports: at once while nothing plays, and a change
// the host makes while it plays once it stops, without a toast on every tick meanwhile.
TEST (EditorTick, TheTimeSignatureFollowsTheHostsMeterOnceNothingPlays)
{
    ReportedPlayHead head;
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{7, 8});
    head.info.setBpm (120.0);
    head.info.setPpqPosition (0.0);
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setPlayHead (&head);
    QuirkstaveAudioProcessorEditor editor (processor);
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
    const auto block = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
    };
    // The meter is only known after a block, since the processor asks the play head while
    // processing. Without this one the menu choice below would have nothing to follow.
    block ();
    ASSERT_EQ (processor.getParts ().getRollHost ().hostTimeSignature (), std::make_pair (7, 8));
    auto& roll = editor.getPianoRoll ();
    ASSERT_FALSE (processor.getParts ().getRollHost ().followsHostTimeSignature ());
    roll.menus.handleGridMenuResult (700); // "Auto (follow host)"
    EXPECT_TRUE (processor.getParts ().getRollHost ().followsHostTimeSignature ());
    EXPECT_EQ (processor.getTimeSignature (), std::make_pair (7, 8)) << "taken at once while stopped";

    head.info.setIsPlaying (true);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{3, 4});
    block ();
    ASSERT_TRUE (processor.getParts ().getRollHost ().isHostPlaying ());
    editor.getTick ().run ();
    // The roll has a tick of its own beside the window's. Both are run, because the meter must
    // wait and the toast must stay away whichever of the two looks at it.
    roll.tick.step ();
    EXPECT_EQ (processor.getTimeSignature (), std::make_pair (7, 8)) << "not while the host plays";
    EXPECT_FALSE (roll.notices.toastText ().contains ("Host changed")) << "the tick waits without a toast";

    head.info.setIsPlaying (false);
    block ();
    editor.getTick ().run ();
    roll.tick.step ();
    EXPECT_EQ (processor.getTimeSignature (), std::make_pair (3, 4)) << "once it stops";
    EXPECT_TRUE (processor.getParts ().getRollHost ().followsHostTimeSignature ())
        << "a meter from the host keeps following on";

    // The same menu entry switches following off again, and it did not switch itself off when the
    // meter from the host was taken.
    roll.menus.handleGridMenuResult (700);
    EXPECT_FALSE (processor.getParts ().getRollHost ().followsHostTimeSignature ());
    processor.setPlayHead (nullptr);
}

// The synth button goes both ways, to the synth view and back. Notes held for the synth view have
// to end on the way back, with a real note-off in the next block's output, or the synth would go
// on sounding with no key left to stop it.
TEST (EditorTick, KeysHeldForTheSynthViewEndWhenTheSynthTabSwitchesBackToTheRoll)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
    // The MIDI buffer is filled by the processor in place, so the messages are copied out before
    // it goes out of scope. The copies let the caller look for a note-off afterwards.
    const auto block = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
        std::vector<juce::MidiMessage> out;
        for (const auto m : midi)
            out.push_back (m.getMessage ());
        return out;
    };
    auto& keys = editor.getPianoRoll ().keyboardNotes;
    keys.keyHeld = [] (int) { return true; }; // the key is still down: nothing else ends the note
    keys.computerKeyboardMidiOn = true;
    auto& tab = editor.getHeader ().synthTabButton;
    tab.onClick ();
    ASSERT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::synthView);
    ASSERT_TRUE (editor.getPianoRoll ().playComputerKeyboardNote (juce::KeyPress ('z', {}, 'z')));
    ASSERT_EQ (keys.heldKeyboardNotes.size (), 1u);
    // This block carries the start of the note. Only then can the note-off expected later belong
    // to a note that has sounded.
    block ();
    tab.onClick ();
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_TRUE (keys.heldKeyboardNotes.empty ()) << "the roll holds no note the user no longer plays";
    const auto out = block ();
    EXPECT_TRUE (std::any_of (out.begin (), out.end (), [] (const juce::MidiMessage& m) { return m.isNoteOff (); }))
        << "its note-off goes out";

    // The roll shown again while it already shows (a plug-in load that failed) silences it too.
    ASSERT_TRUE (editor.getPianoRoll ().playComputerKeyboardNote (juce::KeyPress ('x', {}, 'x')));
    block ();
    // The roll is already the active tab here, so a call that returned early for an unchanged tab
    // would leave the second note held.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_TRUE (keys.heldKeyboardNotes.empty ()) << "showing the roll releases every preview note";
    const auto again = block ();
    EXPECT_TRUE (std::any_of (again.begin (), again.end (), [] (const juce::MidiMessage& m) { return m.isNoteOff (); }))
        << "and its note-off goes out";
}

// The hint's visibility is decided again on each tick: shown while nothing covers the window and
// the user has not dismissed it. A hint hidden by any other path therefore returns by itself, one
// under a modal waits, and a dismissed one stays away for good.
TEST (EditorTick, TheViewSwitchHintComesBackOnAnyTickWithoutAModal)
{
    auto& settings = AppSettings::instance ();
    const bool dismissed = settings.viewTipDismissed;
    settings.viewTipDismissed = false;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        auto& tick = editor.getTick ();
        auto& tip = editor.getHeader ().viewSwitchTip;
        tick.run ();
        ASSERT_TRUE (tip.isVisible ());
        tip.setVisible (false); // hidden while nothing covers it
        tick.run ();
        EXPECT_TRUE (tip.isVisible ()) << "no modal and a hidden hint: the tick asks again";
        editor.showConfirm ("Q", "M", "OK", false, "Cancel", [] (bool) {});
        tick.run ();
        EXPECT_FALSE (tip.isVisible ()) << "a modal hides it";
        tick.run ();
        EXPECT_FALSE (tip.isVisible ());
        // The hint is marked as dismissed while the modal still hides it. When the modal then
        // closes, the only thing left to keep it hidden is this setting.
        settings.viewTipDismissed = true;
        editor.getConfirmDialog ()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::pumpMessages (50);
        tick.run ();
        EXPECT_FALSE (tip.isVisible ()) << "once dismissed the tick leaves it hidden";
    }
    settings.viewTipDismissed = dismissed;
}

// The output mode is changed in the sketch's settings, without telling the header. The tick has to
// notice it, renew the pill's text and lay the header out again, since the new text is of another
// width.
TEST (EditorTick, TheOutputPillFollowsTheOutputModeChangedBehindIt)
{
    struct Case
    {
        const char* what;
        int mode, monoRange, mpeRange;
        bool wheel;
        int managerRange;
        bool multi;
        int lo, hi;
        const char* text;
    };
    // Only the values that the mode uses reach the text. The first row shows the mono range of 12
    // and leaves out the MPE range of 48, and the second shows the manager's range of 2 beside the
    // MPE range of 24 and leaves out the mono range.
    const Case cases[] = {
        {"MonoBend", 1, 12, 48, false, 2, false, 1, 8, "PW: 12st"},
        {"MPE with the manager wheel", 0, 12, 24, true, 2, false, 1, 8, "PW: 2st   MPE: 24st"},
        {"MPE over channels 3 to 6", 0, 12, 48, false, 2, true, 3, 6, "MULTI 3-4: 48st"},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        auto& tick = editor.getTick ();
        auto& pill = editor.getHeader ().outputModePill;
        tick.run ();
        const auto before = outputPillText (pill.state);
        const int widthBefore = pill.getWidth ();
        auto& sketch = processor.getParts ().getSketchSettings ();
        sketch.midiOutputMode = c.mode;
        sketch.monoBendRange = c.monoRange;
        sketch.mpePitchBendRange = c.mpeRange;
        sketch.mpeWheelEnabled = c.wheel;
        sketch.mpeManagerBendRange = c.managerRange;
        sketch.multiChannelOut = c.multi;
        sketch.multiChLo = c.lo;
        sketch.multiChHi = c.hi;
        tick.run ();
        EXPECT_EQ (outputPillText (pill.state), juce::String (c.text)) << c.what << " (was " << before << ")";
        // The pill is as wide as its text in the 15 point UI font plus 24 scaled pixels, each part
        // cut to a whole number on its own. Adding first and cutting afterwards could differ by a
        // pixel.
        const auto measured = (int) makeUiFont (15.0f).getStringWidthFloat (c.text) + (int) (24.0f * currentUiScale ());
        EXPECT_EQ (pill.getWidth (), measured)
            << c.what << ": laid out again for the new text (was " << widthBefore << ")";
    }
}

// The times are passed in, so the limit can be tested to the millisecond: with now at 1000, a host
// last seen at 550 stood still for 450 ms and does not count as stopped yet, while 549 makes 451
// and does. A chord audition uses the own transport but is not counted as playing at all.
TEST (EditorTransport, WhoPlaysHoldsTheOwnTransportAloneApartOnceTheHostHasStoodStill)
{
    struct Case
    {
        const char* what;
        bool own, chordOnly, host;
        juce::uint32 hostLastMs, nowMs;
        bool ownPlays, playing, alone;
    };
    const Case cases[] = {
        {"nothing plays", false, false, false, 0, 1000, false, false, false},
        {"a chord audition plays no song", true, true, false, 0, 1000, false, false, false},
        {"own transport, host never played", true, false, false, 0, 1000, true, true, true},
        {"own transport, host stopped 450 ms ago", true, false, false, 550, 1000, true, true, false},
        {"own transport, host stopped 451 ms ago", true, false, false, 549, 1000, true, true, true},
        {"own transport while the host plays", true, false, true, 1000, 1000, true, true, false},
        {"the host alone", false, false, true, 1000, 1000, false, true, false},
    };
    for (const auto& c : cases)
    {
        const auto w = playhead::whoPlays (c.own, c.chordOnly, c.host, c.hostLastMs, c.nowMs);
        EXPECT_EQ (w.own, c.ownPlays) << c.what;
        EXPECT_EQ (w.playing, c.playing) << c.what;
        EXPECT_EQ (w.ownWhileHostStopped, c.alone) << c.what;
    }
}

// The notice needs three things: the MIDI effect edition, the own transport playing for at least
// 600 ms and a window that is really showing. The instrument edition goes through the same steps
// and must stay quiet.
TEST (EditorTransport, AMidiEffectPlayingAloneSaysOnceThatItsTrackIsNotPlaying)
{
    for (const bool fx : {false, true})
    {
        QuirkstaveAudioProcessor processor (fx ? QuirkstaveAudioProcessor::Edition::midiEffect
                                               : QuirkstaveAudioProcessor::Edition::instrument);
        processor.getParts ().getEditorHandOver ().outputModeChosen = true;
        QuirkstaveAudioProcessorEditor editor (processor);
        // A component only counts as showing when its top parent is visible on the desktop. The
        // editor therefore becomes a window itself here, and the assertion below checks that the
        // roll sees it.
        editor.addToDesktop (0);
        editor.setVisible (true);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        ASSERT_TRUE (roll.isShowing ());
        tick.run ();
        processor.getTransportAndPreview ().start (0.0);
        tick.run ();
        EXPECT_NE (roll.notices.title (), "This track isn't playing") << "not before 600 ms";
        juce::Thread::sleep (650);
        tick.run ();
        EXPECT_EQ (roll.notices.title () == "This track isn't playing", fx) << (fx ? "MIDI effect" : "instrument");
        // The notice is cleared while the conditions still hold, so a tick that asked only whether
        // they hold would show it again at once.
        roll.rollView.notice = {};
        tick.run ();
        EXPECT_NE (roll.notices.title (), "This track isn't playing") << "once per window";
        processor.getTransportAndPreview ().stop ();
    }
}

// Follows the switches between song and pattern playback. A seek on the playlist's ruler selects
// the song, a marker set in the roll selects the roll's pattern, and a hidden playlist never plays
// its song. In each mode the roll's playhead has to be translated to the beats of the pattern it
// shows.
TEST (EditorSong, TheShownPlaylistsSongPlaysFromItsRulerAndTheRollFollowsItsOwnPattern)
{
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        auto& playlist = editor.getPlaylistView ();
        auto& arrangement = processor.getParts ().getArrangement ();
        auto& b = arrangement.addPattern ("B", 8.0);
        b.getSequence ().addNoteAt (64, 1.0, 1.0);
        ASSERT_FALSE (arrangement.tracks ().empty ());
        // The clip starts at song beat 8 and lasts 8 beats. B's note at beat 1 is therefore
        // expected at song beat 9, and song beat 10 is beat 2 on the roll.
        arrangement.placeClip (arrangement.tracks ().front (), b.id, 8.0, 8.0);
        editor.openPatternInRoll (b.id, 0.0);
        tick.run ();
        ASSERT_TRUE (editor.isPlaylistShown ());
        tick.run ();
        EXPECT_TRUE (processor.getSongMode ()) << "a window that opens on its playlist starts in the song";
        roll.playheadMarker = 4.0; // a start set in the roll
        tick.run ();
        EXPECT_FALSE (editor.isSongMode ());
        EXPECT_FALSE (processor.getSongMode ());

        ASSERT_TRUE (playlist.onSeek);
        playlist.onSeek (10.0);
        tick.run ();
        EXPECT_TRUE (processor.getSongMode ());
        // The song is put together apart from the tick that asks for it. The notes and the playing
        // state are only read after this wait, and a further tick then takes up the finished song.
        ASSERT_TRUE (processor.waitForSongBuild (5000));
        tick.run ();
        EXPECT_TRUE (processor.songPlaybackActive ()) << "the built song plays";
        auto songNotes = processor.getParts ().getSongSequence ().getNotesCopy ();
        ASSERT_EQ (songNotes.size (), 1u);
        EXPECT_DOUBLE_EQ (songNotes.front ().start, 9.0) << "B's note where its clip places it";

        processor.getTransportAndPreview ().start (roll.playheadMarker);
        tick.run ();
        EXPECT_NEAR (roll.rollView.playheadBeat.load (), 2.0, 1e-6) << "song beat 10 is beat 2 of B's clip at 8";
        EXPECT_TRUE (roll.rollView.isPlaying.load ());
        EXPECT_NEAR (playlist.getPlayheadBeat (), 10.0, 1e-6);
        processor.getTransportAndPreview ().stop ();
        tick.run ();

        // Beat 3 lies before the clip, so the song plays while the roll has nothing of its own to
        // show. Its playhead must count as stopped instead of standing at a negative beat.
        processor.getTransportAndPreview ().start (3.0); // before B's clip
        tick.run ();
        EXPECT_FALSE (roll.rollView.isPlaying.load ()) << "no clip of B plays at song beat 3";
        processor.getTransportAndPreview ().stop ();
        tick.run ();

        settings.playlistOpen = false;
        tick.run ();
        EXPECT_FALSE (processor.getSongMode ()) << "a hidden playlist's song is silent";
        settings.playlistOpen = true;
        tick.run ();
        EXPECT_TRUE (processor.getSongMode ());

        // The marker moves from where the seek left it, and that change is what the tick reads as
        // a start set in the roll. The song sequence is then built again with the pattern alone,
        // its note back at beat 1.
        roll.playheadMarker = 5.0;
        tick.run ();
        EXPECT_FALSE (editor.isSongMode ()) << "a start set in the roll plays the roll's pattern again";
        EXPECT_FALSE (processor.getSongMode ());
        ASSERT_TRUE (processor.waitForSongBuild (5000));
        songNotes = processor.getParts ().getSongSequence ().getNotesCopy ();
        ASSERT_EQ (songNotes.size (), 1u);
        EXPECT_DOUBLE_EQ (songNotes.front ().start, 1.0) << "B alone, as the roll shows it";
    }
    settings.playlistOpen = playlistWasOpen;
}

// Two things can be left hanging by the voice input: a live preview whose analysis thread was
// stopped from outside, and the last pitch of a file whose playback has ended. The tick repairs
// the first while the preview is wanted and clears the second.
TEST (EditorTick, ALivePreviewGetsItsAnalysisBackAndAFilesNoteEndsWithItsPlayback)
{
    // The MIDI effect's plug-in takes the voice bus as the instrument's does.
    for (const auto edition :
         {QuirkstaveAudioProcessor::Edition::instrument, QuirkstaveAudioProcessor::Edition::midiEffect})
    {
        SCOPED_TRACE (edition == QuirkstaveAudioProcessor::Edition::midiEffect ? "MIDI effect" : "instrument");
        QuirkstaveAudioProcessor processor (edition);
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& recorder = processor.getParts ().getInputRecorder ();
        auto& engine = processor.getParts ().getVoiceEngine ();
        tick.run ();
        editor.setVoiceInputActive (true);
        ASSERT_TRUE (recorder.isAnalysisThreadRunning ());
        // Lost again right after a restart, it comes back at the next tick all the same.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (recorder.stopAnalysisThread (2000)) << "what a host's prepare may leave behind";
            tick.run ();
            EXPECT_TRUE (recorder.isAnalysisThreadRunning ()) << "the preview's analysis runs again, round " << round;
        }

        recorder.fileMode = true;
        recorder.filePlaying = true;
        // The note is set by hand, as nothing is being analysed. While filePlaying is true the
        // tick must leave it alone, and once it turns false the note goes to -1, which stands for
        // no note.
        engine.currentNote = 62;
        tick.run ();
        EXPECT_EQ (engine.getCurrentNote (), 62) << "the file still plays";
        recorder.filePlaying = false;
        tick.run ();
        EXPECT_EQ (engine.getCurrentNote (), -1) << "its playback ended";
        recorder.fileMode = false;
        editor.setVoiceInputActive (false);
    }
}

// The roll shows the position within the current repetition of the pattern. The clip spans song
// beats 2 to 14 and B is 4 beats long. The loop value limits how many repetitions sound, with 0
// for as many as fit, and patOff moves the point each repetition starts from.
TEST (EditorSong, EachRepetitionOfAClipShowsThePatternFromItsStart)
{
    struct Case
    {
        int loop;
        double patOff, songBeat;
        bool playing;
        double rollBeat;
    };
    // B is 4 beats long; its clip starts at song beat 2 and lasts 12 (inside the sketch's loop).
    const Case cases[] = {
        {0, 0.0, 3.0, true, 1.0}, {0, 0.0, 7.5, true, 1.5}, {0, 0.0, 13.0, true, 3.0}, {2, 0.0, 7.0, true, 1.0},
        {2, 0.0, 11.0, false, 0}, {1, 0.0, 6.5, false, 0},  {0, 1.0, 2.5, true, 1.5},  {0, 1.0, 5.5, true, 1.5},
    };
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        editor.loop.markerGhosted = false; // a fresh sketch's loop is off
        auto& arrangement = processor.getParts ().getArrangement ();
        auto& b = arrangement.addPattern ("B", 4.0);
        b.getSequence ().addNoteAt (64, 0.0, 1.0);
        auto& clip = arrangement.placeClip (arrangement.tracks ().front (), b.id, 2.0, 12.0);
        clip.loop = c.loop;
        clip.patOff = c.patOff;
        editor.openPatternInRoll (b.id, 0.0);
        tick.run ();
        editor.getPlaylistView ().onSeek (c.songBeat);
        tick.run ();
        processor.getTransportAndPreview ().start (c.songBeat);
        tick.run ();
        const auto what = "loop " + std::to_string (c.loop) + " offset " + std::to_string (c.patOff) + " at "
                          + std::to_string (c.songBeat);
        EXPECT_EQ (roll.rollView.isPlaying.load (), c.playing) << what;
        if (c.playing)
        {
            EXPECT_NEAR (roll.rollView.playheadBeat.load (), c.rollBeat, 1e-6) << what;
        }
        processor.getTransportAndPreview ().stop ();
    }
    settings.playlistOpen = playlistWasOpen;
}

// A loop whose end follows the notes has to wrap the playhead at the end in force now, not at the
// stored endBeat. With notes to beat 29 the end is 32, so 20 stays 20 and 50 becomes 50 - 32 = 18.
// The stored 16 would have turned 20 into 4. A manual end at 12 does wrap, and 20 shows as 8.
TEST (EditorTransport, TheRollsPlayheadWrapsWhereTheLoopThatPlaysEnds)
{
    struct Case
    {
        const char* what;
        double endBeat;
        bool manual;
        double at, shown;
    };
    // Notes up to beat 29 in 4/4: a loop whose end follows them ends at beat 32.
    const Case cases[] = {
        {"the end follows the notes", 16.0, false, 20.0, 20.0},
        {"past the notes' last bar", 16.0, false, 50.0, 18.0},
        {"an end set by hand", 12.0, true, 20.0, 8.0},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& view = editor.getPianoRoll ().rollView;
        editor.getPianoRoll ().getSequence ().addNoteAt (60, 28.0, 1.0);
        editor.getPianoRoll ().syncFromModel ();
        editor.loop.markerGhosted = false, editor.loop.wrapStart = 0.0;
        editor.loop.endBeat = c.endBeat, editor.loop.endManual = c.manual;
        tick.run ();
        processor.getTransportAndPreview ().start (c.at);
        tick.run ();
        EXPECT_NEAR (view.playheadBeat.load (), c.shown, 1e-6) << c.what;
        processor.getTransportAndPreview ().stop ();
    }
}

// The same loop and start are used in both modes, so the mode alone makes the difference. A start
// at beat 5 with the loop's end at 4 shows as 1 in mode 0, and stays 5 in mode 1.
TEST (EditorTransport, TriggerPlaybackShowsTheOwnPositionUnwrapped)
{
    for (const int mode : {0, 1})
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        auto& view = editor.getPianoRoll ().rollView;
        editor.loop.markerGhosted = false; // the loop on, ending at beat 4
        editor.loop.endBeat = 4.0, editor.loop.endManual = true;
        editor.playbackMode = mode;
        tick.run ();
        processor.getTransportAndPreview ().start (5.0);
        tick.run ();
        EXPECT_TRUE (view.isPlaying.load ()) << mode;
        EXPECT_NEAR (view.playheadBeat.load (), mode == 1 ? 5.0 : 1.0, 1e-6)
            << (mode == 1 ? "the cues wrap themselves" : "a pattern's playhead wraps at the loop end");
        processor.getTransportAndPreview ().stop ();
    }
}

// The loop's end depends on what plays. In the song it is the end of the last clip, 36 + 6 = 42,
// filled up to 44, and in the pattern it is the end of the bar that holds its one note, 4.
// Switching between the two must change the published loop without any edit.
TEST (EditorSong, TheSongsLoopRunsToItsLastClipAndThePatternsToItsNotes)
{
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        editor.loop.markerGhosted = false; // a fresh sketch's loop is off
        auto& arrangement = processor.getParts ().getArrangement ();
        auto& b = arrangement.addPattern ("B", 4.0);
        b.getSequence ().addNoteAt (64, 0.0, 1.0);
        arrangement.placeClip (arrangement.tracks ().front (), b.id, 36.0, 6.0);
        editor.openPatternInRoll (b.id, 0.0);
        editor.getPlaylistView ().onSeek (0.0);
        tick.run ();
        tick.run ();
        ASSERT_TRUE (editor.isSongMode ());
        EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 44.0)
            << "the clip ends at 42: whole bars to 44, not B's one bar";
        editor.getPianoRoll ().playheadMarker = 1.0; // back to the pattern
        tick.run ();
        ASSERT_FALSE (editor.isSongMode ());
        tick.run (); // the loop follows on the next tick
        EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 4.0);
    }
    settings.playlistOpen = playlistWasOpen;
}

// Only the standalone may change the frame around it, as a plug-in's window belongs to the host.
// It does so a single time, and the frame is switched back by hand here to show that the tick does
// not insist on it.
TEST (EditorTick, TheStandalonesWindowTakesTheWindowSystemsTitleBarOnce)
{
    for (const bool standalone : {false, true})
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        QuirkstaveAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.getParts ().getEditorHandOver ().outputModeChosen = true;
        // The frame takes ownership through setContentOwned, which is why the editor is made with
        // new and never deleted here. Clearing the content at the end destroys it while the
        // processor it refers to is still alive.
        auto* editor = new QuirkstaveAudioProcessorEditor (processor);
        juce::DocumentWindow frame ("Quirkstave", juce::Colours::black, juce::DocumentWindow::closeButton, false);
        frame.setUsingNativeTitleBar (false);
        frame.setContentOwned (editor, true);
        auto& tick = editor->getTick ();
        tick.run ();
        EXPECT_EQ (frame.isUsingNativeTitleBar (), standalone) << (standalone ? "standalone" : "plug-in");
        frame.setUsingNativeTitleBar (false);
        tick.run ();
        EXPECT_FALSE (frame.isUsingNativeTitleBar ()) << "once: a later choice stands";
        frame.clearContentComponent ();
    }
}

// The drawn title bar and border go when the window system's frame comes: the editor keeps its
// size and the window its top left, or the window grows and moves at every start.
TEST (EditorTick, TakingTheTitleBarLeavesTheEditorItsSizeAndTheWindowItsPlace)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    auto* editor = new QuirkstaveAudioProcessorEditor (processor);
    juce::DocumentWindow frame ("Quirkstave", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    frame.setUsingNativeTitleBar (false);
    frame.setResizable (true, false); // as the standalone's: a border to resize by
    frame.setContentOwned (editor, true);
    // The frame was told to follow its content's size, so it grows with the editor. Its height is
    // then 700 plus what the drawn bar and border need, which the assertion below relies on.
    editor->setSize (1000, 700);
    frame.setTopLeftPosition (40, 60);
    ASSERT_GT (frame.getHeight (), 700) << "the drawn title bar adds to the window";

    editor->getTick ().run ();
    ASSERT_TRUE (frame.isUsingNativeTitleBar ());
    EXPECT_EQ (editor->getWidth (), 1000);
    EXPECT_EQ (editor->getHeight (), 700);
    // With the system's frame the window's bounds hold the content alone, so width and height
    // equal the editor's and the corner stays at 40, 60. Left-over border pixels would show in the
    // size, and a frame laid out afresh in the corner.
    EXPECT_EQ (frame.getBounds (), juce::Rectangle<int> (40, 60, 1000, 700)) << frame.getBounds ().toString ();
    frame.clearContentComponent ();
}

// The arrangement's lock can be held for long by a thread that loads a project. The tick runs on
// the message thread, so it has to skip its work on the song when the lock is taken and try again
// on a later tick, instead of freezing the window.
TEST (EditorSong, AHostThreadHoldingTheArrangementDoesNotHoldUpTheSongsTick)
{
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& tick = editor.getTick ();
        tick.run ();
        editor.getPlaylistView ().onSeek (0.0);
        tick.run ();
        processor.getTransportAndPreview ().start (0.0);
        juce::WaitableEvent held, release;
        // The lock is taken on another thread because JUCE's critical section lets the same thread
        // enter again, and the tick would then not be blocked at all. The first event tells the
        // test that the lock is held, the second tells the thread to let go.
        std::thread loader (
            [&]
            {
                const juce::ScopedLock sl (processor.sketchDoc.arrangementLock);
                held.signal ();
                release.wait (5000);
            });
        ASSERT_TRUE (held.wait (5000));
        // The thread would hold on for up to 5 seconds, so a tick that waited for it could not
        // finish within the second allowed. The thread is released and joined before the time is
        // checked, so it has ended whatever the result.
        const double start = juce::Time::getMillisecondCounterHiRes ();
        tick.run ();
        const double elapsed = juce::Time::getMillisecondCounterHiRes () - start;
        release.signal ();
        loader.join ();
        EXPECT_LT (elapsed, 1000.0) << "the tick went on without the arrangement";
        tick.run ();
        EXPECT_TRUE (processor.getSongMode ());
        processor.getTransportAndPreview ().stop ();
    }
    settings.playlistOpen = playlistWasOpen;
}

namespace
{
/** Ticks the window as its timer would until the condition holds or the deadline passes. */
template <typename Condition>
bool tickUntil (QuirkstaveAudioProcessorEditor& editor, int milliseconds, Condition condition)
{
    // The condition is tested before the first tick, so one that already holds costs no tick.
    // Between ticks the message loop runs for 20 ms, which lets timers and paints take part. False
    // means that the time ran out, and callers that only want to spend time ignore it.
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
    while (! condition ())
    {
        if (juce::Time::getMillisecondCounter () > end)
            return false;
        editor.getTick ().run ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
    return true;
}
} // namespace

// Three windows are opened in turn: the first shows the bar after a delay, the second finds the
// process flag already set, and the third has the flag cleared but the setting off. Each is thus
// held back by one reason alone.
TEST (EditorTick, TheQuickHelpBarOpensByItselfOnceAProcessWhenShowOnStartupIsOn)
{
    auto& settings = AppSettings::instance ();
    const bool kept = settings.showQuickStartOnOpen;
    settings.showQuickStartOnOpen = true;
    PianoRollEditor::quickStartShownThisProcess = false; // as at the program's start
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen =
        true; // the first start's chooser comes before the bar
    // The roll is painted straight into an image, since the area of the bar is filled in by the
    // paint. It tells whether the bar is really drawn and not just marked as open.
    const auto paintedBar = [] (QuirkstaveAudioProcessorEditor& editor)
    {
        auto& roll = editor.getPianoRoll ();
        roll.setBounds (0, 0, 1200, 700);
        juce::Image image (juce::Image::ARGB, 1200, 700, true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        roll.paint (g);
        return ! roll.menus.helpBarArea.isEmpty ();
    };
    {
        const auto opened = juce::Time::getMillisecondCounter ();
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.getTick ().run ();
        EXPECT_FALSE (editor.getPianoRoll ().panels.helpBarOpen) << "not before the window has been up a while";
        ASSERT_TRUE (tickUntil (editor, 20000, [&] { return editor.getPianoRoll ().panels.helpBarOpen; }));
        // The time was taken before the editor was built, so it covers its whole life. The bar may
        // not open earlier than 1400 ms after that.
        EXPECT_GE (juce::Time::getMillisecondCounter () - opened, 1400u);
        EXPECT_TRUE (paintedBar (editor)) << "the roll paints the bar";
        EXPECT_TRUE (PianoRollEditor::quickStartShownThisProcess);
    }
    {
        QuirkstaveAudioProcessorEditor second (processor);
        const auto opened = juce::Time::getMillisecondCounter ();
        // The condition here is only the passing of 1800 ms, more than the delay after which the
        // first window opened its bar. A second window that was going to open it would have done
        // so by the end.
        tickUntil (second, 20000, [&] { return juce::Time::getMillisecondCounter () - opened > 1800; });
        EXPECT_FALSE (second.getPianoRoll ().panels.helpBarOpen) << "a second window of the process leaves it closed";
        EXPECT_FALSE (paintedBar (second));
    }
    settings.showQuickStartOnOpen = false;
    // Without clearing the flag the bar would stay closed because of the windows before, and the
    // setting would go untested.
    PianoRollEditor::quickStartShownThisProcess = false;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        const auto opened = juce::Time::getMillisecondCounter ();
        tickUntil (editor, 20000, [&] { return juce::Time::getMillisecondCounter () - opened > 1800; });
        EXPECT_FALSE (editor.getPianoRoll ().panels.helpBarOpen) << "\"Show on Startup\" off";
    }
    settings.showQuickStartOnOpen = kept;
}

// With Reveal on, the display's refresh runs the playhead ahead of the transport's beat by the
// frames a repaint takes to reach the screen: the roll draws it there.
TEST (EditorTransport, TheDisplaysRefreshDrawsTheRevealedPlayheadAheadOfTheTransport)
{
    struct PlayingHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition () const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            // At 600 beats per minute the host moves 10 beats a second, so one frame at 60 Hz is a
            // sixth of a beat. The high tempo makes the lead of a few frames wide enough to
            // measure in pixels.
            info.setBpm (600.0);
            info.setPpqPosition (beat);
            return info;
        }
        double beat = 2.0;
    } host;
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    processor.getParts ().getSketchSettings ().tempoBpm = 600.0;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlayHead (&host);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    const auto block = [&]
    {
        audio.clear ();
        midi.clear ();
        processor.processBlock (audio, midi);
    };
    block ();

    // The size the editor takes once it is on the screen.
    processor.getParts ().getEditorHandOver ().editorViewState.editorW = 1200;
    processor.getParts ().getEditorHandOver ().editorViewState.editorH = 800;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.addToDesktop (0); // the display's refresh reaches a roll on the screen only
    editor.setVisible (true);
    auto& roll = editor.getPianoRoll ();
    auto& view = roll.rollView;
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    // One row of pixels through the middle of the note area is enough, since the playhead is a
    // vertical line that crosses it.
    const auto row = [&] (const juce::Image& image)
    {
        std::vector<juce::Colour> colours;
        const int y = (int) roll.getGeometry ().noteArea ().getCentreY ();
        for (int x = 0; x < image.getWidth (); ++x)
            colours.push_back (image.getPixelAt (x, y));
        return colours;
    };
    // This row is taken before Reveal is switched on and before anything has moved. It serves as
    // the background against which the playhead's columns stand out later.
    const auto before = row (roll.createComponentSnapshot (roll.getLocalBounds ()));

    editor.getHeader ().revealButton.onClick ();
    ASSERT_TRUE (view.revealMode);
    // The host plays on at its tempo; the editor's tick and the display's refresh run meanwhile.
    const auto started = juce::Time::getMillisecondCounterHiRes ();
    const bool led = test::pumpUntil (
        [&]
        {
            host.beat = 2.0 + (juce::Time::getMillisecondCounterHiRes () - started) / 1000.0 * 10.0;
            if (host.beat > 14.0)
                host.beat = 2.0; // a host loop keeps the playhead in view
            block ();
            // The wait is for a lead that is both active and longer than a tenth of a beat. A lead
            // that exists but is close to zero would put both possible positions on nearly the
            // same column.
            return view.playheadLeadActive && view.playheadLeadBeats > 0.1;
        },
        20000);
    ASSERT_TRUE (led) << "the refresh's follow results reach the roll";

    const double transport = view.playheadBeat.load (), shown = view.ledPlayheadBeat (transport);
    const auto& g = roll.getGeometry ();
    const auto now = row (roll.createComponentSnapshot (roll.getLocalBounds ()));
    ASSERT_EQ (now.size (), before.size ());
    // What changed along the row, in runs of columns: the playhead is one of them.
    std::vector<float> runs;
    // Changed columns that touch are joined into one run, of which the centre is kept: columns 400
    // to 402 give 401. Other things may have changed as well, so the list is searched for the
    // playhead instead of being expected to hold it alone.
    for (int x = (int) g.noteArea ().getX (); x < (int) now.size (); ++x)
    {
        if (now[(size_t) x] == before[(size_t) x])
            continue;
        int end = x;
        while (end + 1 < (int) now.size () && now[(size_t) end + 1] != before[(size_t) end + 1])
            ++end;
        runs.push_back ((float) (x + end) / 2.0f);
        x = end;
    }
    const auto drawnNear = [&runs] (float x, float within)
    { return std::any_of (runs.begin (), runs.end (), [=] (float r) { return std::abs (r - x) <= within; }); };
    // The two beats must lie more than 3 pixels apart because the checks below allow 2 pixels
    // around one and 1 around the other. Any closer and a single line could satisfy both.
    ASSERT_GT (g.beatToX (shown) - g.beatToX (transport), 3.0f) << "the lead is wide enough to tell";
    EXPECT_TRUE (drawnNear (g.beatToX (shown), 2.0f)) << "drawn at the beat the refresh leads to";
    EXPECT_FALSE (drawnNear (g.beatToX (transport), 1.0f))
        << "not at the transport's own beat; transport x " << g.beatToX (transport) << ", shown x " << g.beatToX (shown)
        << ", runs " << ::testing::PrintToString (runs);

    // The editor leaves the desktop before the play head is detached, so no refresh of the display
    // reaches it while the test takes things down.
    editor.setVisible (false);
    editor.removeFromDesktop ();
    processor.setPlayHead (nullptr);
}

// The opacity belongs to the theme and the roll keeps its own copy for painting. The tick compares
// the theme in use and renews that copy, so a control that changes the theme need not know about
// the roll. The check goes from the stored value down to the pixels.
TEST (EditorTick, AThemeChangedFromAnyControlDrawsTheGridAtThatThemesOpacity)
{
    auto& theme = Theme::get ();
    auto& settings = AppSettings::instance ();
    const int before = theme.skinIndex ();
    const auto savedOpacities = settings.themeGridOpacity;
    theme.setSkinIndex (0);
    const auto target = theme.skins ()[1].name;
    // The two themes get opacities far apart, 0.05 and 0.9. A roll that kept the old one would
    // differ both in its value and in what it paints.
    settings.themeGridOpacity[theme.currentSkin ().name] = 0.05f;
    settings.themeGridOpacity[target] = 0.9f;

    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1100, 700);
    auto& roll = editor.getPianoRoll ();
    editor.getTick ().run ();
    EXPECT_FLOAT_EQ (roll.rollView.perThemeOpacity, 0.05f);

    // The Help bar's light/dark button and a loaded sketch change the theme without the Design
    // panel; the next tick hands the grid the new theme's opacity.
    theme.setSkinIndex (1);
    editor.getTick ().run ();
    EXPECT_FLOAT_EQ (roll.rollView.perThemeOpacity, 0.9f);

    // What the roll then paints is what a window opened on that theme paints.
    QuirkstaveAudioProcessor freshProcessor;
    QuirkstaveAudioProcessorEditor fresh (freshProcessor);
    fresh.setSize (1100, 700);
    auto& freshRoll = fresh.getPianoRoll ();
    ASSERT_EQ (freshRoll.getBounds (), roll.getBounds ());
    // The compared area leaves out the keys and a margin of 40 pixels, so the grid is what counts.
    // Both rolls have the same bounds, asserted above, and so the same rectangle covers the same
    // content in each.
    const auto area = roll.getLocalBounds ().withTrimmedLeft (roll.getGeometry ().keysWidth + 10).reduced (40);
    const auto shown = roll.createComponentSnapshot (area, false);
    const auto expected = freshRoll.createComponentSnapshot (area, false);
    int differing = 0;
    for (int y = 0; y < shown.getHeight (); ++y)
        for (int x = 0; x < shown.getWidth (); ++x)
            differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // The grid does draw at the opacity: another value for the theme paints other pixels.
    settings.themeGridOpacity[target] = 0.05f;
    // The theme goes to the other skin and back with a tick at each step, so that the tick sees a
    // change of theme and fetches the new opacity. The count above zero proves that the comparison
    // before was able to fail.
    theme.setSkinIndex (0);
    editor.getTick ().run ();
    theme.setSkinIndex (1);
    editor.getTick ().run ();
    const auto fainter = roll.createComponentSnapshot (area, false);
    differing = 0;
    for (int y = 0; y < shown.getHeight (); ++y)
        for (int x = 0; x < shown.getWidth (); ++x)
            differing += fainter.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 0);

    settings.themeGridOpacity = savedOpacities;
    theme.setSkinIndex (before);
}

// Learn on a lane's menu gives the lane the next controller the processor hears, at the tick
// after it arrived; a controller from before the learn does not count.
TEST (EditorTick, ALaneLearningItsControllerTakesTheNextOneTheProcessorHears)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    const int laneId = roll.getSequence ().addCCLane (1, "Mod Wheel", 0);
    roll.syncLanesFromModel ();
    // Controllers are fed through processBlock, the way a host delivers them. The channel and
    // number that the lane takes later are those the processor noted while processing.
    const auto block = [&processor] (const juce::MidiMessage& m)
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear ();
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        processor.processBlock (audio, midi);
    };
    // The lane is looked up by its id in a fresh copy each time, since the tick changes the model.
    // A lane that has gone missing gives a default one, and the comparisons would then fail.
    const auto lane = [&roll, laneId]
    {
        for (const auto& l : roll.getSequence ().getCCLanesCopy ())
            if (l.id == laneId)
                return l;
        return CCAutomationLane{};
    };
    block (juce::MidiMessage::controllerEvent (2, 7, 10)); // before the learn
    tick.run ();

    // The launcher is replaced so that no popup opens. It searches the menu for the entry by the
    // end of its text and answers with that entry's id, as a click would, and a menu without such
    // an entry fails the test instead of passing in silence.
    roll.ccLaneMenus.menuLauncher = [] (const juce::PopupMenu& menu, std::function<void (int)> done)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (it.getItem ().text.endsWith (" Learn"))
                return done (it.getItem ().itemID);
        FAIL () << "no Learn item";
    };
    roll.ccLaneMenus.showCcLaneMenu (laneId);
    // A tick is run with no new controller. The one heard before the learn, number 7 on channel 2,
    // is still the last the processor knows, and a learn that simply took the latest would pick it
    // up here.
    tick.run ();
    EXPECT_EQ (lane ().cc, 1) << "nothing arrived since the learn started";

    block (juce::MidiMessage::controllerEvent (3, 74, 90));
    tick.run ();
    EXPECT_EQ (lane ().cc, 74);
    EXPECT_EQ (lane ().ch, 3);
    EXPECT_EQ (lane ().name, ccControllerName (74));
    // The id of -1 marks that no lane is learning. The next controller then passes by, which keeps
    // an ordinary movement during playing from reassigning the lane.
    EXPECT_EQ (roll.ccLaneMenus.learnLaneId, -1) << "the learn is over";

    block (juce::MidiMessage::controllerEvent (4, 20, 5));
    tick.run ();
    EXPECT_EQ (lane ().cc, 74) << "a controller after the learn changes nothing";
}

// A loop whose end follows the notes: when the notes grow past it, the ruler's loop and the Loop
// button's tooltip follow the range the processor now loops, on the next tick.
TEST (EditorTransport, ALoopThatFollowsTheNotesShowsItsNewEndOnTheRulerAndTheButton)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& button = editor.getHeader ().loopButton;
    auto& tick = editor.getTick ();
    editor.loop.wrapStart = 0.0, editor.loop.endBeat = -1.0, editor.loop.endManual = false;
    editor.loop.markerGhosted = false;
    // The end again comes from the bar that holds the last note: 1 + 2 = 3 gives 4, and later 9 +
    // 2 = 11 gives 12. The processor, the ruler and the tooltip each hold their own copy, and all
    // three have to move in the same tick.
    roll.getSequence ().addNoteAt (60, 1.0, 2.0);
    roll.syncFromModel ();
    tick.run ();
    tick.run ();
    ASSERT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 4.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeEnd, 4.0);
    EXPECT_TRUE (button.getTooltip ().contains ("4.0 b")) << button.getTooltip ();

    roll.getSequence ().addNoteAt (62, 9.0, 2.0);
    roll.syncFromModel ();
    tick.run ();
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 12.0) << "the processor loops there";
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeEnd, 12.0) << "the ruler shows it";
    EXPECT_TRUE (button.getTooltip ().contains ("12.0 b")) << button.getTooltip ();
}

// Another instance of the process changes its notes while this window rests: the ghost of its
// new note comes onto the screen without anything touching this window, and the roll's own tick
// stays asleep.
TEST (EditorLinkScreen, AnIdleRollShowsTheNewNotesOfAnotherInstanceOnTheScreen)
{
    test::XScreen screen (test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    QuirkstaveAudioProcessor processor, other;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    test::pumpMessages (100);
    editor.setBounds (0, 0, 1100, 720);
    auto& roll = editor.getPianoRoll ();
    roll.link.toggleHidden (&other); // its notes show as ghosts here
    const auto& g = roll.getGeometry ();
    const int pitch = g.yToNoteNumber (g.noteArea ().getCentreY ());
    // The point is chosen inside a note that does not exist yet: beat 2 is the middle of the note
    // from 1 to 3 added below, half a row down from the top of its pitch. The pitch is the one at
    // the centre of the view, so the spot is visible.
    const juce::Point<float> inGhost (g.beatToX (2.0), g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f);
    const auto onScreen = test::XScreen::screenPixel (roll, inGhost.roundToInt ().toFloat ());
    test::pumpMessages (2000); // first paints, start-up notices and the help bar, ticks falling asleep
    // The roll's timer has to be at rest before the baseline is taken. Otherwise the new note
    // could appear thanks to a timer that was still running from the start-up.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.isTimerRunning (); }, 10000)) << "the roll comes to rest";
    test::pumpMessages (600);
    const auto before = screen.pixel (onScreen);
    ASSERT_TRUE (before.has_value ());
    test::pumpMessages (1000);
    // The pixel is watched for a second without any change. Only then does a different colour
    // after the other instance's edit mean that the edit caused it.
    ASSERT_EQ (screen.pixel (onScreen), before) << "nothing else paints there meanwhile";

    other.getParts ().getMainSequence ().setNotes ({test::noteOf (pitch, 1.0, 2.0)});
    const bool shown = test::pumpUntil (
        [&]
        {
            const auto now = screen.pixel (onScreen);
            return now.has_value () && *now != *before;
        },
        3000);
    EXPECT_TRUE (shown) << "the other instance's new note is seen as a ghost";
    EXPECT_FALSE (roll.isTimerRunning ()) << "nothing polls in the roll for it";
    editor.removeFromDesktop ();
}

// While the playhead overlay runs it can cover the status bar, and when it ends the bar has to be
// painted by the ordinary way before the overlay disappears, or it would flash. The hand-over goes
// from waiting for the roll's paint, to waiting for the bar's paint, to a few ticks more, and then
// ends.
TEST (EditorTick, WhenPlaybackEndsTheRollWaitsForTheStatusBarToRepaintBeforeLettingGo)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    auto& bar = editor.statusBar;
    roll.setStatusBarArea ({200, 300, 400, 40});
    tick.run ();
    ASSERT_TRUE (bar.isVisible ());
    ASSERT_TRUE (bar.getBounds ().intersects (roll.getBounds ()));
    auto& handOver = roll.handOver;
    auto& timer = handOver.overlayHandOver;

    processor.getTransportAndPreview ().start (0.0);
    tick.run ();
    ASSERT_EQ (handOver.pendingOccluders.size (), 1u) << "the playhead overlay opened over the status bar";
    EXPECT_EQ (handOver.pendingOccluders.front ().getComponent (), &bar);
    bar.setAlpha (0.4f); // whatever lowered it while the overlay ran

    processor.getTransportAndPreview ().stop ();
    tick.run ();
    EXPECT_FALSE (timer.isTimerRunning ()) << "the hand-over starts at the roll's next paint";
    // This paint of the roll is what begins the hand-over: it gives the bar its full alpha back,
    // empties the list of covered components and starts the timer that watches them.
    juce::ignoreUnused (roll.createComponentSnapshot (roll.getLocalBounds ()));
    EXPECT_TRUE (handOver.pendingOccluders.empty ());
    EXPECT_EQ (bar.getAlpha (), 1.0f);
    ASSERT_TRUE (timer.isTimerRunning ());
    ASSERT_EQ (timer.watched.size (), 1u);

    // The bar has not painted since: the roll keeps waiting; one paint of it, and three ticks later
    // the roll lets go.
    timer.timerCallback ();
    timer.timerCallback ();
    EXPECT_EQ (timer.readyTick, -1);
    juce::ignoreUnused (bar.createComponentSnapshot (bar.getLocalBounds ()));
    timer.timerCallback ();
    EXPECT_EQ (timer.readyTick, 3);
    timer.timerCallback ();
    timer.timerCallback ();
    EXPECT_TRUE (timer.isTimerRunning ());
    timer.timerCallback ();
    EXPECT_FALSE (timer.isTimerRunning ());
    EXPECT_TRUE (timer.watched.empty ());
}

// A view that follows the playhead repaints the whole roll, which is costly. If each paint is
// slow, asking for one every frame leaves no time for anything else, so the number of whole
// repaints has to fall with the time a paint takes.
TEST (EditorTick, AFollowedPlayheadRepaintsEveryFewFramesWhileTheRollPaintsSlowly)
{
    auto& settings = AppSettings::instance ();
    const int keptNative = settings.nativePlayback;
    settings.nativePlayback = 1;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    roll.rollView.followMode = 1;
    juce::ignoreUnused (roll.createComponentSnapshot (roll.getLocalBounds ()));
    EXPECT_GT (roll.profile.lastPaintMs, 0.0) << "every paint is measured";

    tick.anchor = {1.0, 0.0, 2.0, -1.0, 0};
    // Time is simulated at 144 frames a second, with the paint's length written in as though
    // measured. The first 300 of 400 frames let the clock settle, and only the last 100 count. One
    // 40 ms paint lasts almost six such frames.
    const auto frames = [&] (double paintMs)
    {
        roll.profile.lastPaintMs = paintMs; // as a paint of that length leaves it
        tick.frameClock = {};
        double now = 0.0;
        int repaints = 0;
        for (int i = 0; i < 400; ++i)
        {
            tick.runFrameStep (now += 1.0 / 144.0);
            if (i >= 300 && tick.lastFrame.repaint == playhead::FrameResult::Repaint::whole)
                ++repaints;
        }
        return repaints;
    };
    const int fast = frames (1.0), slow = frames (40.0);
    // The setting goes back before the possible skip, because GTEST_SKIP returns from the test at
    // once.
    settings.nativePlayback = keptNative;
    // The frame clock may settle on the rate of a real display. When its period is longer than a
    // hundredth of a second the counts expected below no longer apply.
    if (tick.frameClock.period > 1.0 / 100.0)
        GTEST_SKIP () << "the display reports a rate of its own";
    EXPECT_GE (fast, 95) << "a fast paint: every frame";
    EXPECT_LE (slow, 40) << "a 40 ms paint: every third frame or fewer";
}

// Two loops compete while the host plays, and the one that ends first decides. The sketch's loop
// ends at 16: a host loop to 8 is in charge, one to 64 is not. The host's loop counts only while
// the host both plays and loops, and the last steps take away one condition after the other.
TEST (EditorTick, TheLoopButtonSaysTheHostsLoopIsInChargeWhileTheHostPlaysLooping)
{
    ReportedPlayHead head;
    head.info.setBpm (120.0);
    head.info.setPpqPosition (0.0);
    head.info.setLoopPoints (juce::AudioPlayHead::LoopPoints{0.0, 8.0});
    head.info.setIsLooping (true);
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setPlayHead (&head);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.loop.markerGhosted = false; // the sketch's own loop on, to beat 16
    editor.loop.endBeat = 16.0, editor.loop.endManual = true;
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
    // The block lets the processor read the play head and the tick passes the result to the
    // button, so both are needed, in this order, before the tooltip says anything about the new
    // state.
    const auto blockThenTick = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
        editor.getTick ().run ();
        return editor.getHeader ().loopButton.getTooltip ();
    };
    const auto daw = juce::String ("Loop: your DAW's loop is in charge while it plays");
    EXPECT_NE (blockThenTick (), daw) << "a stopped host leaves the loop to the sketch";
    head.info.setIsPlaying (true);
    EXPECT_EQ (blockThenTick (), daw) << "the host's loop ends before the sketch's";
    head.info.setLoopPoints (juce::AudioPlayHead::LoopPoints{0.0, 64.0});
    EXPECT_NE (blockThenTick (), daw) << "the sketch's own loop wraps first";
    head.info.setLoopPoints (juce::AudioPlayHead::LoopPoints{0.0, 8.0});
    EXPECT_EQ (blockThenTick (), daw);
    head.info.setIsLooping (false);
    EXPECT_NE (blockThenTick (), daw) << "a host playing without its loop";
    head.info.setIsPlaying (false);
    EXPECT_NE (blockThenTick (), daw);
    processor.setPlayHead (nullptr);
}

// The roll may edit a pattern other than the main sequence, and the stretch has to change that one
// and push its undo step there. At half the tempo the note goes from 4 to 2 and its length from 1
// to 0.5.
TEST (EditorStretch, TheStretchActsOnThePatternTheRollEdits)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& b = processor.getParts ().getArrangement ().addPattern ("B", 16.0);
    b.getSequence ().addNoteAt (60, 4.0, 1.0);
    editor.openPatternInRoll (b.id, 0.0);
    ASSERT_EQ (&roll.getSequence (), &b.getSequence ());
    ASSERT_NE (&roll.getSequence (), &processor.getParts ().getMainSequence ());
    const auto undo = b.getSequence ().getUndoPushCount ();
    editor.stretchMidiToTempo (120.0, 60.0, false);
    const auto notes = b.getSequence ().getNotesWithoutPreview ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 2.0) << "the edited pattern's note moves";
    EXPECT_DOUBLE_EQ (notes[0].len, 0.5);
    EXPECT_EQ (b.getSequence ().getUndoPushCount (), undo + 1) << "one undo step on the edited pattern";
}

TEST (EditorTransport, TheStandalonesOwnTransportShowsItsPositionWithoutRunningAhead)
{
    // The standalone's host never plays: its own transport counts as playing alone, and the roll's
    // playhead shows the position as it is instead of predicting it at the tempo.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    // The wrapper type is in force only while this processor is built. The editor made afterwards
    // learns from the processor that it belongs to a standalone.
    QuirkstaveAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& view = editor.getPianoRoll ().rollView;
    tick.run ();
    processor.getTransportAndPreview ().start (2.0);
    tick.run ();
    // Less than a quarter beat at 120 bpm: a prediction would still be taken.
    juce::Thread::sleep (50);
    // The 50 ms slept are a tenth of a beat at 120 beats per minute. No audio block has run, so
    // the transport still stands at 2.0, and a playhead that ran on by the clock would show about
    // 2.1, far outside the tolerance.
    tick.run ();
    EXPECT_NEAR (view.playheadBeat.load (), 2.0, 1e-6);
    processor.getTransportAndPreview ().stop ();
}

// A stopped transport runs nothing on: the roll's playhead is the transport's position on every
// tick, where the own transport stopped, not beat 0.
TEST (EditorTransport, AStoppedTransportLeavesTheRollsPlayheadWhereItStopped)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& view = editor.getPianoRoll ().rollView;
    tick.run ();
    // Beat 6 is well away from 0, so a playhead that falls back to the start is easy to see. The
    // transport's own position is asserted first, which leaves the roll's copy as the only thing
    // in question.
    processor.getTransportAndPreview ().start (6.0);
    tick.run ();
    processor.getTransportAndPreview ().stop ();
    ASSERT_DOUBLE_EQ (processor.getTransportAndPreview ().getPosition (), 6.0);
    // Two ticks are run because the first after a stop may still handle the change from playing to
    // stopped, while the second sees an ordinary resting transport.
    tick.run ();
    tick.run ();
    EXPECT_NEAR (view.playheadBeat.load (), 6.0, 1e-6) << "the stopped playhead went back to the start";
}

// The first tick hands over the hosted synth and goes straight to its end; the playlist's
// visibility, like the rest of the later steps, follows from the second tick.
TEST (EditorTick, TheFirstTickLeavesThePlaylistToTheSecond)
{
    auto& settings = AppSettings::instance ();
    const bool before = settings.playlistOpen;
    settings.playlistOpen = false;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        ASSERT_FALSE (editor.playlistView.isVisible ());
        settings.playlistOpen = true; // another window of the process opened it
        // The request to repaint is made before the first tick, so it must wait as well and not be
        // lost. Exactly one repaint of the whole roll is expected, on the second tick.
        processor.requestRollRepaint ();
        std::vector<juce::Rectangle<int>> rollRepaints;
        editor.getTick ().rollRepaintProbe = [&rollRepaints] (juce::Rectangle<int> r) { rollRepaints.push_back (r); };
        const auto whole = editor.getPianoRoll ().getLocalBounds ();
        // Only repaints that cover the whole roll are counted, as the ticks may also repaint
        // smaller parts for reasons of their own.
        const auto wholeRollRepainted = [&] { return std::count (rollRepaints.begin (), rollRepaints.end (), whole); };
        editor.getTick ().run ();
        EXPECT_FALSE (editor.playlistView.isVisible ()) << "the first tick ran the playlist step";
        EXPECT_EQ (wholeRollRepainted (), 0) << "the first tick followed another thread's repaint";
        editor.getTick ().run ();
        EXPECT_TRUE (editor.playlistView.isVisible ());
        EXPECT_EQ (wholeRollRepainted (), 1);
    }
    settings.playlistOpen = before;
}

// A ruler press while nothing plays moves the playhead there: the lane paste, the equation tool
// and the overview's line find it at the press, not where the transport last stopped.
TEST (EditorTransport, ARulerPressWhileStoppedKeepsThePlayheadWhereItWasPressed)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    auto& view = roll.rollView;
    tick.run ();
    processor.getTransportAndPreview ().start (6.0);
    tick.run ();
    // The transport is stopped at beat 6 before the press, which gives the tick a position it
    // could wrongly return to. Two ticks let that stop settle first.
    processor.getTransportAndPreview ().stop ();
    tick.run ();
    tick.run ();

    using Mods = juce::ModifierKeys;
    roll.setTool (0, 0);
    const auto& geo = roll.getGeometry ();
    const float y = (float) geo.headerHeight - 6.0f;
    const float x = geo.beatToX (10.0);
    roll.mouseDown (rollEvent (roll, {x, y}, Mods (Mods::leftButtonModifier)));
    roll.mouseUp (rollEvent (roll, {x, y}, {}));
    // The marker is read back instead of assuming beat 10, because the press may snap to the grid.
    // It only has to lie clearly beyond the 6 where the transport stopped.
    const double pressed = roll.playheadMarker;
    ASSERT_GT (pressed, 8.0) << "the press moves the marker";
    ASSERT_NEAR (view.playheadBeat.load (), pressed, 1e-9);
    // The transport itself still reports its old position here. The tick must notice that it has
    // not moved since and leave the pressed playhead alone, on the first tick and on the one after
    // it.
    tick.run ();
    tick.run ();
    EXPECT_NEAR (view.playheadBeat.load (), pressed, 1e-9) << "the tick took the playhead back to the stop";
}
