/*
 * Builds real processors and editor windows and drives them through the widgets' mouse handlers,
 * the callbacks the editor installed on them, or its tick, then checks what arrived in the
 * processor, the piano roll, the settings and the status bar. A processor is declared before its
 * editor throughout, because the editor refers to it and has to be destroyed first. Inner blocks
 * close a window early where a test looks at what the processor keeps afterwards. AppSettings is
 * one instance shared by all these tests, so guard objects save the values a test changes and
 * restore them when it ends.
 */
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/RecordingDrain.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/NoteSequence.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The same point and time serve as the current and the mouse-down values, with one click and no
// drag, so a handler sees a still single click. Passing the component as both event component and
// originator keeps the position in its own coordinates.
juce::MouseEvent wiringEventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}

juce::MouseEvent clickInside (juce::Component& c, juce::ModifierKeys mods = {})
{
    return wiringEventAt (c, c.getLocalBounds ().getCentre ().toFloat (), mods);
}

/** A press and a release in the middle of the widget, through its own handlers. */
void click (juce::Component& c)
{
    // The handlers are called directly, past JUCE's own dispatch, so the widget need not be on
    // screen, and a refusal to act has to come from the widget or its callback. The press carries
    // the left button, while the release carries no modifiers.
    c.mouseDown (clickInside (c, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (clickInside (c));
}

/** Keeps the settings the wiring writes, and puts them back. */
struct ScopedPanelSettings
{
    // Reads the values at construction, so the guard has to be declared before the test changes a
    // setting and before it builds an editor.
    ScopedPanelSettings ()
    {
        auto& s = AppSettings::instance ();
        mixer = s.mixerPanelOpen, playlist = s.playlistOpen, tip = s.viewTipDismissed;
        x = s.mixerPanelX, y = s.mixerPanelY;
    }
    // Declared first in a test, the guard is destroyed last, after the editor, so nothing the
    // closing window does can overwrite the restored values. Saving again matters because a
    // callback under test may already have written the changed ones to disk.
    ~ScopedPanelSettings ()
    {
        auto& s = AppSettings::instance ();
        s.mixerPanelOpen = mixer, s.playlistOpen = playlist, s.viewTipDismissed = tip;
        s.mixerPanelX = x, s.mixerPanelY = y;
        s.save ();
    }
    bool mixer, playlist, tip;
    int x, y;
};
} // namespace

TEST (EditorWiring, EveryHintedWidgetSetsAndClearsTheHoverHint)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // The pointers lead into the editor's header, so the table is valid while this editor lives.
    // The texts are matched in full, which means a reworded hint has to be changed here as well.
    const std::vector<std::pair<juce::Component*, const char*>> table{
        {&editor.getHeader ().recordButton, "Record - capture MIDI input as you play"},
        {&editor.getHeader ().micButton,
         "Mic - voice input on/off: sing or play into Quirkstave and it writes notes. Right-click for voice settings"},
        {&editor.getHeader ().loopButton,
         "Loop - click: loop on/off. Drag on the ruler to set the range, right-click the ruler for loop options"},
        {&editor.getHeader ().followButton,
         "Follow playback - click: on/off. Right-click a note > Follow Note to set a camera path"},
        {&editor.getHeader ().revealButton, "Reveal mode - highlights active notes during playback"},
        {&editor.getHeader ().fileButton, "File menu - load, save, import, undo/redo"},
        {&editor.getHeader ().undoButton, "Undo last action (Ctrl+Z)"},
        {&editor.getHeader ().redoButton, "Redo last undone action (Ctrl+Shift+Z)"},
        {&editor.getHeader ().synthTabButton, "Switch between Piano Roll and Synth view - right-click to unload"},
        {&editor.getHeader ().playButton, "Play/Pause - toggle local playback from the playhead marker"},
        {&editor.getHeader ().soundButton, "Mute/unmute audio output"},
        {&editor.getHeader ().metronomeButton,
         "Metronome - toggle click track during playback. Right-click: sound (click / tone / MIDI note), volume"},
    };
    for (const auto& [widget, hint] : table)
    {
        // The hint comes from a separate listener attached to the widget, not from the widget's
        // own mouseEnter, so the test asks the editor for that listener. The assertion stops the
        // test before a null pointer is used.
        auto* listener = editor.getHoverHintListener (*widget);
        ASSERT_NE (listener, nullptr) << hint;
        listener->mouseEnter (clickInside (*widget));
        EXPECT_EQ (editor.hoverHintText, juce::String (hint));
        EXPECT_EQ (editor.statusBar.getShownMessage (), juce::String (hint));
        EXPECT_TRUE (editor.statusBar.getShownGlyph ().isEmpty ());
        listener->mouseExit (clickInside (*widget));
        EXPECT_TRUE (editor.hoverHintText.isEmpty ()) << hint;
        // The wanted message is checked here instead of the shown one, because the old text may
        // still be on display while it fades.
        EXPECT_TRUE (editor.statusBar.getWantedMessage ().isEmpty ()) << hint; // it fades out
    }
    EXPECT_EQ (editor.getHoverHintListener (editor.getHeader ().bpmDisplay), nullptr)
        << "the tempo display has no hint";
    EXPECT_EQ (editor.getHoverHintListener (editor.getHeader ().settingsButton), nullptr);
}

TEST (EditorWiring, TooltipsReplaceTheWidgetDefaultsAndTheTempoTipIsForPlugIns)
{
    // JUCE reads this preset in the AudioProcessor constructor, so it has to be set before the
    // processor is built. Going back to Undefined gives the second processor its plug-in role and
    // also leaves the default for processors built later.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor standaloneProcessor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    QuirkstaveAudioProcessor pluginProcessor;
    QuirkstaveAudioProcessorEditor standalone (standaloneProcessor), plugin (pluginProcessor);

    for (auto* editor : {&standalone, &plugin})
    {
        EXPECT_EQ (editor->getHeader ().undoButton.getTooltip (), "Undo (Ctrl+Z)");
        EXPECT_EQ (editor->getHeader ().redoButton.getTooltip (), "Redo (Ctrl+Shift+Z)");
        // The tooltip has a character outside ASCII, so it goes through fromUTF8; the plain
        // juce::String constructor expects ASCII text.
        EXPECT_EQ (editor->getHeader ().recordButton.getTooltip (),
                   juce::String::fromUTF8 ("Arm MIDI recording \xe2\x80\x94 right-click for record options"));
        EXPECT_EQ (editor->getHeader ().micButton.getTooltip (), "Voice input on/off - right-click for voice settings");
        EXPECT_EQ (editor->getHeader ().fileButton.getTooltip (), "File menu") << "a default the window keeps";
        EXPECT_EQ (editor->getHeader ().fullscreenButton.getTooltip (), "Fullscreen (F11)");
    }
    EXPECT_EQ (plugin.getHeader ().bpmDisplay.getTooltip (), "Tempo - follows your DAW");
    EXPECT_EQ (standalone.getHeader ().bpmDisplay.getTooltip (), "Tempo - click the number to type one");
}

TEST (EditorWiring, HeaderButtonsChangeTheProcessorAndTheRoll)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();

    // A real click through each widget's own mouse handling.
    click (editor.getHeader ().followButton);
    // The click is checked at both ends: the roll's view state has changed, and the button's own
    // flag, which it is drawn from, agrees with it.
    EXPECT_EQ (roll.rollView.followMode, 1);
    EXPECT_TRUE (editor.getHeader ().followButton.on);
    // Stands for a mode set somewhere other than this button. A click from 3 has to give 0, not
    // step on to another mode or fall back to 1.
    roll.rollView.followMode = 3;
    click (editor.getHeader ().followButton);
    EXPECT_EQ (roll.rollView.followMode, 0) << "any follow mode goes off";
    EXPECT_FALSE (editor.getHeader ().followButton.on);

    click (editor.getHeader ().revealButton);
    EXPECT_TRUE (roll.rollView.revealMode);
    EXPECT_TRUE (editor.getHeader ().revealButton.on);

    click (editor.getHeader ().recordButton);
    EXPECT_TRUE (processor.recordArmed.load ());
    EXPECT_TRUE (editor.getHeader ().recordButton.armed);
    // The second click has to disarm again, which shows that the button toggles the processor's
    // flag and does not merely set it.
    click (editor.getHeader ().recordButton);
    EXPECT_FALSE (processor.recordArmed.load ());

    // The button's flag is the inverse of the processor's: soundOn is false while audioMuted is
    // true. Mixing up the two senses would show the wrong icon state.
    click (editor.getHeader ().soundButton);
    EXPECT_TRUE (processor.getParts ().getObservation ().audioMuted.load ());
    EXPECT_FALSE (editor.getHeader ().soundButton.soundOn);
    click (editor.getHeader ().soundButton);
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ());
    EXPECT_TRUE (editor.getHeader ().soundButton.soundOn);

    // The starting value is read, not assumed, so the check holds whether the metronome starts on
    // or off.
    const bool metronome = processor.getParts ().getSketchSettings ().metronomeOn.load ();
    click (editor.getHeader ().metronomeButton);
    EXPECT_EQ (processor.getParts ().getSketchSettings ().metronomeOn.load (), ! metronome);
    EXPECT_EQ (editor.getHeader ().metronomeButton.on, ! metronome);

    // A release outside the button is no click.
    editor.getHeader ().revealButton.mouseUp (wiringEventAt (editor.getHeader ().revealButton, {-5.0f, -5.0f}));
    // Reveal mode was switched on further up, so a release wrongly counted as a click would have
    // turned it off here.
    EXPECT_TRUE (roll.rollView.revealMode);
}

TEST (EditorWiring, UndoAndRedoStepTheRollSequenceOnlyWhenEnabledAndPossible)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& sequence = editor.getPianoRoll ().getSequence ();

    click (editor.getHeader ().undoButton); // nothing to undo: nothing happens
    EXPECT_EQ (sequence.getNoteCount (), 0);

    // The snapshot has to be taken before the note is added, since undo returns to the state it
    // holds: here, an empty sequence.
    sequence.pushUndoSnapshot ();
    sequence.addNoteAt (60, 0.0, 1.0);
    // The note went straight into the model, and the roll shows its own list of notes, so it has
    // to be told to read the model again.
    editor.getPianoRoll ().syncFromModel ();
    ASSERT_EQ (editor.getPianoRoll ().getNotes ().size (), 1u);

    // The history now has a step to undo, so only the button's flag can stop this click. Without
    // the snapshot above, the check would pass for the wrong reason.
    editor.getHeader ().undoButton.enabled = false;
    click (editor.getHeader ().undoButton);
    EXPECT_EQ (sequence.getNoteCount (), 1) << "a disabled button ignores the click";

    editor.getHeader ().undoButton.enabled = true;
    click (editor.getHeader ().undoButton);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    // The test does not call syncFromModel after the undo, so an empty list shows that the
    // button's wiring does it.
    EXPECT_TRUE (editor.getPianoRoll ().getNotes ().empty ()) << "the roll re-read its model";

    // Redo is possible because nothing was edited after the undo. The count goes from 0 back to 1
    // in the model and in the roll alike.
    click (editor.getHeader ().redoButton);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (editor.getPianoRoll ().getNotes ().size (), 1u);
}

TEST (EditorWiring, TempoDisplayStoresTheTempoAndALockedClickOnlyExplains)
{
    QuirkstaveAudioProcessor processor; // a plug-in: the tempo is the host's
    QuirkstaveAudioProcessorEditor editor (processor);
    // A processor built without a wrapper type counts as a plug-in, so its tempo display starts
    // locked. The rest of the test rests on this, hence the assertion.
    ASSERT_TRUE (editor.getHeader ().bpmDisplay.lockedToHost);
    const double before = processor.getParts ().getSketchSettings ().tempoBpm.load ();
    click (editor.getHeader ().bpmDisplay);
    EXPECT_EQ (editor.getPianoRoll ().notices.toastText (), "Tempo follows your DAW - change it there");
    EXPECT_EQ (processor.getParts ().getSketchSettings ().tempoBpm.load (), before);

    // The lock guards the click, not the callback: called directly, onBpmChanged stores its value
    // although the display is still locked. 97.5 has an exact binary form, so it can be compared
    // without a tolerance.
    editor.getHeader ().bpmDisplay.onBpmChanged (97.5);
    EXPECT_EQ (processor.getParts ().getSketchSettings ().tempoBpm.load (), 97.5);
}

TEST (EditorWiring, NavigationButtonsOpenAndRememberTheirPanels)
{
    ScopedPanelSettings keep;
    auto& s = AppSettings::instance ();
    // Both panels are marked closed before the editor is built, because it takes their first
    // visibility from the settings. Set afterwards, the values would not describe the window that
    // is already open.
    s.mixerPanelOpen = false;
    s.playlistOpen = false;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    ASSERT_FALSE (editor.getMixerPanel ().isVisible ());
    ASSERT_FALSE (editor.playlistView.isVisible ());
    EXPECT_FALSE (editor.getHeader ().mixerNavButton.isActive ());

    click (editor.getHeader ().mixerNavButton);
    EXPECT_TRUE (s.mixerPanelOpen);
    EXPECT_TRUE (editor.getMixerPanel ().isVisible ());
    EXPECT_TRUE (editor.getHeader ().mixerNavButton.isActive ());

    click (editor.getHeader ().playlistNavButton);
    EXPECT_TRUE (s.playlistOpen);
    EXPECT_TRUE (editor.playlistView.isVisible ());
    EXPECT_TRUE (editor.getHeader ().playlistNavButton.isActive ());
    // Compares addresses: the playlist works on the processor's own arrangement, not on a copy, so
    // edits made in the view are edits to the song.
    EXPECT_EQ (editor.playlistView.getArrangement (), &processor.getParts ().getArrangement ());
    EXPECT_FALSE (processor.getParts ().getArrangement ().getPatterns ().empty ()) << "a pattern exists";

    click (editor.getHeader ().playlistNavButton);
    EXPECT_FALSE (s.playlistOpen);
    EXPECT_FALSE (editor.playlistView.isVisible ());

    // The panel's own close, and its moves: stored, saved only when the move ends.
    auto& mixer = const_cast<FxMixerPanel&> (editor.getMixerPanel ());
    // Calls the panel's callbacks as a drag would: onMoved while it is under way, then onMoveEnded
    // with the final place. Both have to update the stored position, so x goes from 40 to 44.
    mixer.onMoved (40, 70);
    EXPECT_EQ (s.mixerPanelX, 40);
    EXPECT_EQ (s.mixerPanelY, 70);
    mixer.onMoveEnded (44, 77);
    EXPECT_EQ (s.mixerPanelX, 44);
    // Closing from within the panel has to clear the setting as well as hide the panel, or the
    // next window would open it again.
    mixer.onClose ();
    EXPECT_FALSE (s.mixerPanelOpen);
    EXPECT_FALSE (mixer.isVisible ());
    EXPECT_EQ (mixer.pulseLevel (), -1.0f) << "no pulse unless asked";
}

TEST (EditorWiring, TheViewSwitchTipAndTheSynthTabToggleTheView)
{
    ScopedPanelSettings keep;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    ASSERT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll);
    click (editor.getHeader ().synthTabButton);
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::synthView);
    // The first toggle came from the synth tab button and this one comes from the tip. Both work
    // on the same view state, so the second brings back the piano roll.
    editor.getHeader ().viewSwitchTip.onClick ();
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll);

    // An earlier run may have stored the tip as dismissed. Clearing the flag and showing the tip
    // by hand makes both checks below depend on onClose alone.
    AppSettings::instance ().viewTipDismissed = false;
    editor.getHeader ().viewSwitchTip.setVisible (true);
    editor.getHeader ().viewSwitchTip.onClose ();
    EXPECT_TRUE (AppSettings::instance ().viewTipDismissed);
    EXPECT_FALSE (editor.getHeader ().viewSwitchTip.isVisible ());
}

TEST (EditorWiring, PlaylistCallbacksOpenPatternsSeekAndRememberSongMode)
{
    QuirkstaveAudioProcessor processor;
    processor.ensurePatternExists ();
    auto& arrangement = processor.getParts ().getArrangement ();
    auto& second = arrangement.addPattern ("Verse", 16.0);
    arrangement.addTrack ("A");
    arrangement.addTrack ("B"); // tracks live in a vector: take references only once both exist
    // Two clips of the same pattern on different tracks, with different starts and offsets, so the
    // time offset found later tells which clip was used.
    auto& early = arrangement.addClip (arrangement.tracks ()[0], 1, second.id);
    early.start = 8.0, early.patOff = 2.0;
    auto& later = arrangement.addClip (arrangement.tracks ()[1], 2, second.id);
    later.start = 32.0, later.patOff = 4.0;

    {
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_FALSE (editor.isSongMode ());
        editor.playlistView.onPatternClicked (second.id);
        EXPECT_EQ (editor.playlistView.getOpenPatternId (), second.id);
        // The offset is the clip's start less its patOff. The clip on track B gives 32 - 4 = 28,
        // while the one on track A would give 8 - 2 = 6.
        EXPECT_EQ (editor.getPianoRoll ().getTimeOffset (), 28.0) << "the last track holding a clip decides";
        EXPECT_EQ (editor.getPianoRoll ().notices.toastText (), "Editing Verse");

        // Here the caller names the offset, and 3.0 is taken as it is; the 28 worked out from the
        // clips no longer counts.
        editor.playlistView.onOpenPattern (second.id, 3.0);
        EXPECT_EQ (editor.getPianoRoll ().getTimeOffset (), 3.0);

        // One negative seek covers two rules: seeking in the playlist turns song mode on, and the
        // position is held at 0. The marker and the remembered seek beat have to agree on the
        // clamped value.
        editor.playlistView.onSeek (-4.0);
        EXPECT_TRUE (editor.isSongMode ());
        EXPECT_EQ (editor.getPianoRoll ().playheadMarker, 0.0) << "no seek before the song's start";
        EXPECT_EQ (editor.getLastSeekBeat (), 0.0);
        editor.playlistView.onSeek (12.5);
        EXPECT_EQ (editor.getPianoRoll ().playheadMarker, 12.5);
    }
    // The editor is gone by now, so the value can only come from the processor, which outlives its
    // windows. The next editor starts from it.
    EXPECT_EQ (processor.getParts ().getEditorHandOver ().rememberedSongMode.load (), 1);
    QuirkstaveAudioProcessorEditor reopened (processor);
    EXPECT_TRUE (reopened.isSongMode ()) << "a later window starts in the song mode the last one left";
}

TEST (EditorWiring, TheTickKeepsTheRememberedSongModeCurrent)
{
    QuirkstaveAudioProcessor processor;
    // -1 means that no window has set the mode yet, which is different from 0, song mode off. The
    // ticks below have to turn the first into the second.
    ASSERT_EQ (processor.getParts ().getEditorHandOver ().rememberedSongMode.load (), -1);
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        // Here the ticks come from the running message loop, so the test also shows that the
        // editor starts its own timer. Elsewhere getTick ().run () is called by hand.
        test::pumpMessages (120); // a few ticks
    }
    EXPECT_EQ (processor.getParts ().getEditorHandOver ().rememberedSongMode.load (), 0)
        << "once a window ticked, the value is set";
}

TEST (EditorWiring, ThePlaylistSyncTakesTheSongModeTheProcessorKeepsNotItsTriggerPlayback)
{
    auto& settings = AppSettings::instance ();
    // Set before the editor is built, so that the window opens with the playlist showing; the song
    // is expected to play while it does.
    settings.playlistOpen = true;
    QuirkstaveAudioProcessor processor;
    // Gives the processor a known mode of 0 in place of the initial -1, so a change to song mode
    // could only come from the trigger playback set below.
    processor.getParts ().getEditorHandOver ().rememberedSongMode = 0;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.playbackMode = 1;
        // Ticks are run by hand, without the message loop, so it is known exactly how many have
        // passed at each check. Several in a row would also reveal a mode that creeps in late.
        for (int i = 0; i < 3; ++i)
            editor.getTick ().run ();
        EXPECT_EQ (processor.getParts ().getRollHost ().playbackMode (), PlaybackMode::trigger);
        EXPECT_FALSE (editor.isSongMode ()) << "trigger playback starts no song";
        EXPECT_FALSE (processor.getSongMode ());

        // The value is changed in the processor, not in the window. A single tick has to carry it
        // over to the editor and to the processor's playing state.
        processor.getParts ().getEditorHandOver ().rememberedSongMode = 1;
        editor.getTick ().run ();
        EXPECT_TRUE (editor.isSongMode ());
        EXPECT_TRUE (processor.getSongMode ()) << "the song plays while the playlist shows";

        editor.playbackMode = 0;
        editor.getTick ().run ();
        EXPECT_TRUE (editor.isSongMode ()) << "nor does leaving trigger playback end it";
        // The seek puts the marker at beat 4 in song mode; the next line then moves it to 9
        // without a seek. That difference is what tells a start set on the roll from one set in
        // the playlist.
        editor.playlistView.onSeek (4.0);
        editor.getPianoRoll ().playheadMarker = 9.0; // a start set on the roll plays the pattern again
        editor.getTick ().run ();
        EXPECT_EQ (processor.getParts ().getEditorHandOver ().rememberedSongMode.load (), 0);
        // The change takes two steps: the tick before wrote 0 to the remembered mode, and this one
        // brings the editor and the processor in line with it. Checking the editor one tick
        // earlier would be too soon.
        editor.getTick ().run ();
        EXPECT_FALSE (editor.isSongMode ());
        EXPECT_FALSE (processor.getSongMode ());
    }
    settings.playlistOpen = false;
}

TEST (EditorWiring, TheProcessorsModalQueryFollowsTheRollsBlocksAndEndsWithIt)
{
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        // A reference to the processor's function, which looks at the roll anew at each call. That
        // is why the answers below change without the query being fetched again.
        const auto& query = processor.getParts ().getEditorHandOver ().modalQuery;
        ASSERT_TRUE (query != nullptr);
        EXPECT_FALSE (query ());
        EXPECT_FALSE (editor.isModalOverlayShowing ());
        // A question of the window covers it, yet a state switch may still land under it.
        editor.showConfirm ("Title", "Message", "OK", false, "Cancel", nullptr);
        // The two questions are separate: the window reports an overlay while the processor's
        // query still answers false. Merging them would hold back state switches during a plain
        // confirmation.
        EXPECT_TRUE (editor.isModalOverlayShowing ());
        EXPECT_FALSE (query ());
        auto& roll = editor.getPianoRoll ();
        // Sets the flag directly, without opening the tool. The assertion that follows makes sure
        // the roll really gives a reason to block before the query is tested against it.
        roll.toolWindows.freeTransformPending = true;
        ASSERT_TRUE (roll.modalBlockReason ().isNotEmpty ());
        EXPECT_TRUE (query ()) << "what the roll refuses blocks it";
        roll.toolWindows.freeTransformPending = false;
        EXPECT_FALSE (query ());
    }
    // The function reaches into the editor's roll, so it has to be emptied when the window closes;
    // a later call would otherwise use a destroyed object.
    EXPECT_TRUE (processor.getParts ().getEditorHandOver ().modalQuery == nullptr);
}

TEST (EditorWiring, SynthSideControlsLiveInTheAutomationPanelWhileItShowsElseInTheMixer)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& strip = editor.getMappingStrip ();
    const auto controls = strip.getSideControls ();
    const auto& mixer = editor.getMixerPanel ();
    const auto& side = editor.getAutomationPanel ();

    // 2 stands for the mixer panel and 1 for the automation panel, as the parent checks in this
    // test show.
    EXPECT_EQ (editor.getSynthControlsPlacement (), 2);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (mixer.synthSideControls[i], controls[i]);
        // Being listed in a panel's array is not enough for a control to be drawn there. It also
        // has to be that panel's child, and a JUCE component has one parent at a time.
        EXPECT_EQ (controls[i]->getParentComponent (), &mixer);
    }

    // The counter catches needless moves, which the parent checks cannot see: taking the controls
    // out and putting them back in the same panel would look the same afterwards.
    const int moves = strip.getControlMoves ();
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_FALSE (side.isVisible ()) << "the automation switch is off";
    EXPECT_EQ (strip.getControlMoves (), moves) << "already in the mixer: nothing moves";

    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    // The switch is set while the piano roll shows and takes effect with the next change of view,
    // so the controls move once: moves + 1, not one count for each control.
    strip.automationOn = true;
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_TRUE (side.isVisible ());
    EXPECT_EQ (editor.getSynthControlsPlacement (), 1);
    EXPECT_EQ (strip.getControlMoves (), moves + 1);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (side.synthSideControls[i], controls[i]);
        // The panel that gave the controls up has to clear its pointers, or both panels would go
        // on laying out the same components.
        EXPECT_EQ (mixer.synthSideControls[i], nullptr);
        EXPECT_EQ (controls[i]->getParentComponent (), &side);
    }

    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_FALSE (side.isVisible ()) << "only in the synth view";
    EXPECT_EQ (editor.getSynthControlsPlacement (), 2);
    EXPECT_EQ (side.synthSideControls[0], nullptr);
    EXPECT_EQ (controls[0]->getParentComponent (), &mixer);
}

TEST (EditorWiring, TheOnDemandObjectAndTheVBlankAttachmentGoFirstAtClose)
{
    struct Watched : juce::Component
    {
        // Has to be set before the object dies, because calling an empty std::function throws, and
        // an exception leaving a destructor ends the program.
        std::function<void ()> onDeath;
        ~Watched () override { onDeath (); }
    };
    QuirkstaveAudioProcessor processor;
    // Declared outside the inner block, because onDeath writes to them while the editor is being
    // destroyed and they are read after that.
    bool queryStillSetAtDeath = false, died = false;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto watched = std::make_unique<Watched> ();
        watched->onDeath = [&]
        {
            died = true;
            // Records the state at the moment of destruction. An on-demand object may still need
            // the processor's callbacks, so finding the query already emptied would mean the wrong
            // order.
            queryStillSetAtDeath = processor.getParts ().getEditorHandOver ().modalQuery != nullptr;
        };
        editor.keepOnDemandObject (std::move (watched));
        int frames = 0;
        // The attachment listens to the roll component, so it has to be destroyed while the roll
        // still exists. No check names it: the test simply runs this teardown.
        editor.setRollVBlank (
            std::make_unique<juce::VBlankAttachment> (&editor.getPianoRoll (), [&frames] { ++frames; }));
    }
    EXPECT_TRUE (died);
    EXPECT_TRUE (queryStillSetAtDeath) << "destroyed before the processor's callbacks are emptied";
}

namespace
{
/** Keeps the recording settings the record panel writes, and puts them back. */
struct ScopedRecordPanelSettings
{
    // Besides keeping the old values, this sets a fixed starting point, so that two takes differ
    // by the presses made and not by settings left over from elsewhere.
    ScopedRecordPanelSettings ()
    {
        auto& s = AppSettings::instance ();
        offset = s.recordOffsetMs, high = s.mpeHighSampleRecording, raw = s.recordRawAndSimplified;
        mode = s.recordSimplifyMode, lfos = s.recordCaptureLFOs;
        s.recordOffsetMs = 0, s.mpeHighSampleRecording = false, s.recordRawAndSimplified = false;
        s.recordSimplifyMode = 1, s.recordCaptureLFOs = false; // a plain reduction of the take
    }
    ~ScopedRecordPanelSettings ()
    {
        auto& s = AppSettings::instance ();
        s.recordOffsetMs = offset, s.mpeHighSampleRecording = high, s.recordRawAndSimplified = raw;
        s.recordSimplifyMode = mode, s.recordCaptureLFOs = lfos;
        s.save ();
    }
    int offset, mode;
    bool high, raw, lfos;
};

} // namespace

TEST (EditorWiring, TheRecordPanelsPressesReachTheNextTake)
{
    using Record = SettingsModalClicks::Record;
    using Control = juce::Rectangle<float> (*) (const Record&);
    // Lambdas without captures convert to plain function pointers, so the controls to press can be
    // passed as a list. Each returns the rectangle the panel has stored for its control.
    const Control plus = [] (const Record& r) { return r.offsetPlus; };
    const Control raw = [] (const Record& r) { return r.rawAndSimplified; };
    const Control high = [] (const Record& r) { return r.capture[1]; };
    struct Result
    {
        int notes = 0, ghosts = 0;
        // Stays at -1 if no unghosted note turns up, which keeps a missing take from passing for
        // one that starts at beat 0.
        double start = -1.0;
        size_t bendPoints = 0;
    };
    const auto take = [] (std::vector<Control> presses)
    {
        // Fresh settings, processor and editor for each take. The guard comes first, so its
        // baseline is in place before the editor is built and the old values return after the
        // window is gone.
        ScopedRecordPanelSettings keep;
        QuirkstaveAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        roll.showMpeRecordModal ();
        for (const auto control : presses)
        {
            // Each press hits what the panel drew last.
            juce::ignoreUnused (roll.createComponentSnapshot (roll.getLocalBounds ()));
            // Read again after each snapshot, since painting fills in the rectangles. A position
            // taken before the first paint would not lie on the control.
            const auto at = control (roll.settingsModals.record).getCentre ();
            roll.mouseDown (wiringEventAt (roll, at, juce::ModifierKeys::leftButtonModifier));
            roll.mouseUp (wiringEventAt (roll, at));
        }
        // The presses must leave the panel open. One that missed its control and closed the panel
        // would otherwise show up only as a puzzling take.
        EXPECT_TRUE (roll.panels.mpeRecordModalOpen);
        Result r;
        for (const auto& n : test::recordBendTake (processor, editor.getTick ().getRecording ()))
        {
            ++r.notes;
            // Ghosted notes are merely counted; start and bend points come from the note that will
            // sound.
            if (n.ghosted)
                ++r.ghosts;
            else
                r.start = n.start, r.bendPoints = n.PP.size ();
        }
        processor.releaseResources ();
        return r;
    };

    const auto plain = take ({});
    ASSERT_EQ (plain.notes, 1);
    EXPECT_EQ (plain.ghosts, 0);

    // Ten presses of "+" make +50 ms: the take lands a tenth of a beat later at 120 bpm.
    const auto later = take (std::vector<Control> (10, plus));
    ASSERT_EQ (later.notes, 1);
    // Comparing two takes cancels whatever delay both share. The tolerance of 0.005 beats is 2.5
    // ms at 120 bpm, half of what one press adds.
    EXPECT_NEAR (later.start - plain.start, 0.1, 0.005);

    // "Record raw and simplified": the untouched take is kept beside the simplified one.
    const auto both = take ({raw});
    EXPECT_EQ (both.notes, 2);
    EXPECT_EQ (both.ghosts, 1);

    // High sample: the recorder captures densely and the take is kept almost as played.
    const auto dense = take ({high});
    ASSERT_EQ (dense.notes, 1);
    // Measured against the plain take instead of a fixed number, so the check survives changes to
    // how strongly the simplifier reduces a curve.
    EXPECT_GT (dense.bendPoints, 2 * plain.bendPoints) << plain.bendPoints;
}

TEST (EditorWiring, InBitwigThePreferencesCountTheNotesSentWithPerNoteExpressions)
{
    QuirkstaveAudioProcessor processor;
    clap_juce_extensions::clap_juce_audio_processor_capabilities& caps = processor;
    // The name is set before the window is built, so the editor finds Bitwig as its host from its
    // constructor on.
    caps.setClapHostName ("Bitwig Studio");
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& outside = editor.getPianoRoll ().preferences.outside;
    ASSERT_TRUE (outside.perNoteNotesSent != nullptr) << "the Bitwig row's suffix has its count";
    ASSERT_TRUE (outside.applyBitwigPerNote != nullptr);
    (void) outside.applyBitwigPerNote (true);
    // With the option on and nothing played yet, the count is a real 0, which the preferences row
    // words differently from a missing count.
    EXPECT_EQ (outside.perNoteNotesSent (), 0) << "\"(on: play something)\"";

    struct Host
    {
        // Returning true tells the sender that the event was accepted. The events themselves are
        // dropped, because the test looks at the processor's count and not at the queue.
        static bool push (const clap_output_events_t*, const clap_event_header_t*) { return true; }
        clap_output_events_t queue{this, &Host::push};
    } host;
    juce::MidiBuffer out;
    out.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    out.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), 1);
    caps.addOutboundEventsToQueue (&host.queue, out, 0);
    // Two note-ons on channels 2 and 3 went out after the option was switched on, so the count
    // rises from 0 to 2.
    EXPECT_EQ (outside.perNoteNotesSent (), 2);
    (void) outside.applyBitwigPerNote (false);
}
