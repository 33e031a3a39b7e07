/*
 * Drives the editor window from outside, with synthesized mouse and key events and by calling the
 * callbacks its child components expose, then checks what came of it. Results are read from the
 * editor's request log, from the processor's parts and from component state. Whatever is posted to
 * the message thread shows only after messages are pumped, so checks placed before a pump prove
 * that nothing happened too early. The processor is declared ahead of the editor, so the window is
 * destroyed first while the processor it refers to still lives. Settings are shared by the whole
 * process, and the tests that change them put the old values back.
 */
#include "gui/app/GamepadManager.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/hosting/MpeGuideDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "processor/EditorHandOver.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "processor/VoiceInput.h"
#include "scan/AudioLayerSet.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace quirkstave;

namespace
{
// Builds the event by hand: the component is both target and originator, the press position equals
// the current position, both times are the same, the click count is 1 and the drag flag is false.
// A handler therefore reads it as one click that did not move. The position is in the component's
// own coordinates.
juce::MouseEvent handlerEventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

/** A press and a release in the middle of the widget. */
void release (juce::Component& c, juce::ModifierKeys mods)
{
    // The handlers are called directly, so JUCE's own search for the component under the pointer
    // is bypassed and the widget gets the click even if something covers it. The release carries
    // the same modifiers as the press, so a handler that looks for the right button in either one
    // finds it.
    c.mouseDown (handlerEventAt (c, c.getLocalBounds ().getCentre ().toFloat (), mods));
    c.mouseUp (handlerEventAt (c, c.getLocalBounds ().getCentre ().toFloat (), mods));
}

// An empty log gives an empty string instead of an index of -1, so a comparison with an expected
// request fails with a readable message.
juce::String lastRequest (const QuirkstaveAudioProcessorEditor& editor)
{
    const auto& r = editor.getRequestLog ();
    return r.isEmpty () ? juce::String () : r[r.size () - 1];
}

/** The processor a standalone application makes. */
std::unique_ptr<QuirkstaveAudioProcessor> makeStandaloneProcessor ()
{
    // A juce::AudioProcessor picks up its wrapper type while it is being constructed, so the type
    // has to be set before make_unique. It is put back straight afterwards, or the next processor
    // created would take itself for a standalone application too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<QuirkstaveAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Remembers the mixer panel setting and writes it back, to disk as well, when the scope ends,
// which also covers a test left early by a failed ASSERT. Declare it before the processor and the
// editor: it is then destroyed after them, and nothing the window does while it lives or closes
// can overwrite the restored value.
struct ScopedMixerSetting
{
    ScopedMixerSetting () : open (AppSettings::instance ().mixerPanelOpen) {}
    ~ScopedMixerSetting ()
    {
        AppSettings::instance ().mixerPanelOpen = open;
        AppSettings::instance ().save ();
    }
    bool open;
};
} // namespace

TEST (EditorHandlers, HeaderClicksReachTheirActions)
{
    auto processor = makeStandaloneProcessor ();
    QuirkstaveAudioProcessorEditor editor (*processor);
    // Both switches are read before the first click and compared with these values at the end, so
    // the test does not depend on how a new processor starts.
    const bool armed = processor->recordArmed.load ();
    const bool metronome = processor->getParts ().getSketchSettings ().metronomeOn.load ();

    struct Case
    {
        juce::Component* widget;
        juce::ModifierKeys mods;
        // A null request marks a widget that opens a popup menu: the log must stay as it was and
        // one modal component must be up. Any other value is the single log entry the click has to
        // add.
        const char* request;
    };
    const std::vector<Case> table{
        {&editor.getHeader ().fileButton, leftButton, nullptr}, // a menu
        {&editor.getHeader ().settingsButton, leftButton, nullptr},
        {&editor.getHeader ().fullscreenButton, leftButton, "toggleFitMode"},
        {&editor.getHeader ().recordButton, rightButton, nullptr},
        {&editor.getHeader ().micButton, rightButton, "showVoiceSettingsDialog"},
        {&editor.getHeader ().metronomeButton, rightButton, "showMetronomePopup"},
    };
    for (const auto& c : table)
    {
        const int before = editor.getRequestLog ().size ();
        release (*c.widget, c.mods);
        if (c.request == nullptr)
        {
            // The count is taken straight after the click without pumping messages, so the menu
            // has to be modal by the time the handler returns. Expecting exactly 1 also shows that
            // the menu of an earlier row has gone.
            EXPECT_EQ (juce::ModalComponentManager::getInstance ()->getNumModalComponents (), 1)
                << c.widget->getName () << ": its menu is up";
            // Dismissing only starts the close; the pump lets the modal state end. A menu left
            // over here would make the next menu row count 2, and would still be up during the
            // clicks that follow.
            juce::PopupMenu::dismissAllActiveMenus ();
            test::pumpMessages (50);
            EXPECT_EQ (editor.getRequestLog ().size (), before);
            continue;
        }
        // The log must grow by exactly one, so a click that asks for the right action twice fails,
        // and so does one that logs a second action on the way.
        EXPECT_EQ (editor.getRequestLog ().size (), before + 1) << c.request;
        EXPECT_EQ (lastRequest (editor), c.request);
    }
    release (editor.getHeader ().outputModePill, leftButton);
    ASSERT_NE (editor.getMidiSettings ().getDialog (), nullptr) << "the output pill opens the MIDI Settings";
    EXPECT_EQ (editor.getMidiSettings ().getDialog ()->currentPage, 0);
    EXPECT_EQ (processor->recordArmed.load (), armed) << "a right click on Record does not arm";
    EXPECT_EQ (processor->getParts ().getSketchSettings ().metronomeOn.load (), metronome)
        << "nor does one on the metronome switch it";
    EXPECT_FALSE (editor.getHeader ().fullscreenButton.isFullscreen ());

    // The mic switches voice input on, and off again while it is on; a standalone application
    // without an input device says so instead of opening the voice window.
    const int requests = editor.getRequestLog ().size ();
    release (editor.getHeader ().micButton, leftButton);
    EXPECT_TRUE (editor.isVoiceInputOn ());
    EXPECT_TRUE (editor.getHeader ().micButton.voiceOn);
    EXPECT_EQ (editor.getRequestLog ().size (), requests) << "no voice window without an input";
    release (editor.getHeader ().micButton, leftButton);
    EXPECT_FALSE (editor.isVoiceInputOn ());
    EXPECT_FALSE (editor.getHeader ().micButton.voiceOn);
    EXPECT_FALSE (editor.isVoicePreviewOn ());

    // Without a plug-in the synth tab's right click opens no menu and changes nothing.
    const int before = editor.getRequestLog ().size ();
    const auto tab = editor.getActiveTab ();
    release (editor.getHeader ().synthTabButton, rightButton);
    // dismissAllActiveMenus returns whether there was a menu to dismiss, so false is the proof
    // that the right click opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus ());
    EXPECT_EQ (editor.getRequestLog ().size (), before);
    EXPECT_EQ (editor.getActiveTab (), tab);
}

// Starts on the synth view with the roll hidden, because the stretch dialog belongs to the roll:
// the callback has to change the tab before the dialog can be seen. The second half then checks
// that switching follow off clears the note it was following.
TEST (EditorHandlers, StretchShowsTheRollFirstAndFollowOffForgetsItsNote)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    ASSERT_FALSE (editor.getPianoRoll ().isVisible ());
    editor.getHeader ().bpmDisplay.onStretchMidi ();
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_TRUE (editor.getPianoRoll ().isVisible ());
    EXPECT_TRUE (editor.getPianoRoll ().menus.overlays.stretchToBpm) << "the stretch entry is up";
    {
        // Both tempo fields start at the tempo playing now, and the modal's apply stretches.
        auto& entry = editor.getPianoRoll ().settingsModals.stretch;
        EXPECT_DOUBLE_EQ (entry.recordedText.getDoubleValue (), processor.getParts ().getRollHost ().tempoBpm ());
        EXPECT_DOUBLE_EQ (entry.performedText.getDoubleValue (), processor.getParts ().getRollHost ().tempoBpm ());
        ASSERT_TRUE (entry.apply);
        // The note starts at beat 2.0. Going from 120 to 60 gives the ratio 60 / 120 = 0.5, so its
        // start moves to 2.0 * 0.5 = 1.0, which is read back from the processor's sequence and not
        // from the roll's view of it.
        editor.getPianoRoll ().getSequence ().addNoteAt (60, 2.0, 1.0);
        entry.apply (120.0, 60.0, false);
        EXPECT_DOUBLE_EQ (processor.getParts ().getMainSequence ().getNotesWithoutPreview ()[0].start, 1.0)
            << "r = to / from";
        editor.getPianoRoll ().getSequence ().undo ();
    }

    auto& roll = editor.getPianoRoll ();
    // Follow mode and followed note are set by hand to values other than their off values, 0 and
    // -1. One click on the button has to reset both; a remembered id of 17 would otherwise outlive
    // the mode it belongs to.
    roll.rollView.followMode = 3;
    roll.followNoteId = 17;
    release (editor.getHeader ().followButton, leftButton);
    EXPECT_EQ (roll.rollView.followMode, 0);
    EXPECT_EQ (roll.followNoteId, -1);

    EXPECT_TRUE (editor.getHeader ().headerScope.soundingPitches ().empty ());
    editor.getHeader ().headerScope.onOpenVisualizer ();
    EXPECT_EQ (lastRequest (editor), "openNoteVisualiser");
    editor.getHeader ().headerScope.onOpenTuningSnap ();
    EXPECT_EQ (lastRequest (editor), "openTuningSnap");
}

TEST (EditorHandlers, PanelAndSynthViewCallbacksReachTheirActions)
{
    // The mixer callback further down flips a stored setting. Being the first object in the test,
    // this guard restores it after the editor and the processor are gone.
    ScopedMixerSetting keep;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = editor.getSynthView ();
    auto& shell = editor.getSynthShell ();
    auto& strip = editor.getMappingStrip ();

    struct Case
    {
        std::function<void ()> call;
        const char* request;
    };
    // The rows run in order on one editor, so state carries over: the second row docks what the
    // first one floated. A log entry is the action's name followed by its arguments in short form,
    // for example only the file name of the path given to onLoadFile, the two deltas of a drag, or
    // the title of a guide without its text.
    const std::vector<Case> table{
        {[&] { shell.onDetach (); }, "floatBuiltInShell"},
        {[&] { shell.onRedock (); }, "redockBuiltInShell"},
        {[&] { view.onShowSynthMenu (); }, "showSynthMenu"},
        {[&] { view.onLoadFile (juce::File ("/tmp/Some Synth.vst3")); }, "loadPluginFile Some Synth.vst3"},
        {[&] { view.onScanMenu (); }, "showPluginScanMenu"},
        {[&] { view.onUnload (); }, "returnToBuiltInSynth"},
        {[&] { view.onUnloadForward (); }, "returnToBuiltInSynth"},
        {[&] { view.onQuickStart (); }, "showQuickStartFromSynthView"},
        {[&] { view.onFitWindow (); }, "fitWindowToPlugin"},
        {[&] { view.onDragStart (); }, "beginSynthDrag"},
        {[&] { view.onDragMove (5, -3); }, "dragSynth 5 -3"},
        {[&] { view.onDragEnd (); }, "endSynthDrag"},
        {[&] { view.onMpeGuide (); }, "showGuide Quirkstave Synth"},
        {[&] { view.onCheckMpe (); }, "runMpeCheck"},
        {[&] { view.onMappingValue (true); }, "applyMappingValue floating"},
        {[&] { EXPECT_EQ (view.onCreateEditor (), nullptr); }, "createEditor"},
        {[&] { strip.onGuide ("Parameter Automation", "text"); }, "showGuide Parameter Automation"},
        {[&] { strip.onCheckMpe (); }, "runMpeCheck"},
        {[&] { strip.onAutomationHelp (); }, "showAutomationGuide"},
        {[&] { strip.onDetach (); }, "floatBuiltInShell"}, // the built-in page shows: it floats
        {[&] { strip.onFit (); }, "fitWindowToPlugin"},
        {[&] { editor.getPianoRoll ().onExportMidi (); }, "showExportMidiChooser"},
    };
    for (const auto& c : table)
    {
        // The size is read afresh for each row, so an entry from an earlier row cannot satisfy a
        // later one. This matters where neighbouring rows expect the same request, as the two
        // unload callbacks do.
        const int before = editor.getRequestLog ().size ();
        c.call ();
        EXPECT_EQ (editor.getRequestLog ().size (), before + 1) << c.request;
        EXPECT_EQ (lastRequest (editor), c.request);
    }

    // The synth view's MPE guide is the strip's: the built-in synth's own words, and the general
    // tips once no synth is named.
    view.onMpeGuide ();
    ASSERT_NE (editor.getModals ().getGuide (), nullptr);
    EXPECT_EQ (editor.getModals ().getGuide ()->getSteps (), juce::StringArray ("Fully MPE compatible out of the box"));
    // Clears the synth's name and verdict in the strip. The synth view's callback takes no
    // arguments, so the guide it opens next can only get its text from what the strip now holds,
    // and with no name that is the three general tips.
    strip.setSynthInfo ({}, {}, 0);
    view.onMpeGuide ();
    ASSERT_NE (editor.getModals ().getGuide (), nullptr);
    EXPECT_EQ (editor.getModals ().getGuide ()->getSteps ()[0], "No specific MPE guide for this synth yet");
    EXPECT_EQ (editor.getModals ().getGuide ()->getSteps ().size (), 3);

    // What is built behind the callbacks: the MIDI Settings open on the page each caller names,
    const struct
    {
        std::function<void ()> call;
        // Page 1 is MIDI IN and page 2 is MIDI OUT. The dialog is not closed between the rows, so
        // each callback must also turn the page of a dialog that is already open: 2, then 1, then
        // 2 again.
        int page;
    } midiSettings[] = {{[&] { shell.getPanels ()[0]->onMidiSettings (); }, 2},
                        {[&] { editor.getPianoRoll ().onOpenMidiSettings (); }, 1},
                        {[&] { strip.onMidiSettings (); }, 2}};
    for (const auto& c : midiSettings)
    {
        c.call ();
        ASSERT_NE (editor.getMidiSettings ().getDialog (), nullptr);
        EXPECT_EQ (editor.getMidiSettings ().getDialog ()->currentPage, c.page);
    }

    // the roll's save asks for a file while the sketch has none, and a dropped sketch is read and
    // asked about.
    auto& files = editor.getFileCommands ();
    // The chooser is cleared before each callback, so a non-null pointer afterwards can only come
    // from that call. Without the reset between them, Save As would pass on the chooser that Save
    // left behind.
    files.saveChooser.reset ();
    editor.getPianoRoll ().onSave ();
    EXPECT_NE (files.saveChooser, nullptr);
    files.saveChooser.reset ();
    editor.getPianoRoll ().onSaveAs ();
    EXPECT_NE (files.saveChooser, nullptr);
    files.saveChooser.reset ();
    const auto sketch = juce::File::createTempFile (".qv");
    {
        // The file is filled with the processor's own saved state, so the drop handler gets real
        // sketch data to parse. The open question must already be up when the callback returns,
        // since it is checked without a pump and the file is deleted right after.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData (), state.getSize ()));
    }
    editor.getPianoRoll ().onSketchFileDropped (sketch);
    EXPECT_NE (files.getSketchOpenDialog (), nullptr);
    sketch.deleteFile ();

    // The callbacks from the shell and from the synth view must each refresh the mapping strip
    // once, which makes two refreshes in total.
    const int refreshes = strip.getRefreshCount ();
    shell.onChanged ();
    view.onMappingChanged ();
    EXPECT_EQ (strip.getRefreshCount (), refreshes + 2);

    // The stored setting may start either way, so both the setting and the panel's visibility are
    // compared with the opposite of what was found and not with a fixed value.
    const bool open = AppSettings::instance ().mixerPanelOpen;
    strip.onMixer ();
    EXPECT_EQ (AppSettings::instance ().mixerPanelOpen, ! open);
    EXPECT_EQ (editor.getMixerPanel ().isVisible (), ! open);

    strip.onViewChanged (2);
    EXPECT_EQ (view.viewValue, 2);

    // Shell and strip are made visible by hand so that there is something to hide. Browsing from
    // the second panel must dock the shell, hide it and the strip, and leave the synth view with
    // its browser showing.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    shell.setVisible (true);
    strip.setVisible (true);
    shell.getPanels ()[1]->onBrowse ();
    EXPECT_EQ (lastRequest (editor), "redockBuiltInShell");
    EXPECT_FALSE (shell.isVisible ());
    EXPECT_TRUE (view.isVisible ());
    EXPECT_FALSE (strip.isVisible ());

    // The synth view is still the active tab here, so the change to the roll is the callback's own
    // doing. The log entry carries the parameter index and the name, in that order.
    editor.getMixerPanel ().onMapToLane (12, "Cutoff");
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll) << "the lane is shown in the roll";
    EXPECT_EQ (lastRequest (editor), "addParameterLane 12 Cutoff");

    // The synth and scan menus opened above stay modal after this window: the tests after this one
    // would find a modal component and keep the floating window where it is.
    juce::PopupMenu::dismissAllActiveMenus ();
    test::pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr);
}

// Follows the instrument choice both ways: a click in a panel changes the processor's mode and the
// shell's tab, and the pointer checks prove that the panels edit the processor's own instruments
// and not copies of them.
TEST (EditorHandlers, TheBuiltInPanelsEditTheProcessorsInstrumentsAndSwitchBetweenThem)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // One numbering serves the panel list, the shell's tab and the argument of onSelectInstrument:
    // 0 is the synth, 1 the sampler, 2 the SoundFont and 3 the kit. Changing the order of the
    // panels would break all three uses.
    auto* panel = dynamic_cast<BuiltInSynthPanel*> (editor.getSynthShell ().getPanels ()[0]);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSynth (), &processor.getParts ().getBuiltInSynth ());

    // The header selector's SAMPLER segment asks the window for the sampler.
    panel->setSize (960, 756);
    juce::Image image (juce::Image::ARGB, 960, 756, true);
    juce::Graphics g (image);
    panel->paint (g);
    panel->mouseDown (test::leftClickAt (*panel, {700.0f + 72.0f + 36.0f, 21.0f}));
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::sampler);
    EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 1);
    auto* sampler = dynamic_cast<BuiltInSamplerPanel*> (editor.getSynthShell ().getPanels ()[1]);
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (sampler->getSampler (), &processor.getParts ().getBuiltInSampler ());
    // The sampler's SYNTH segment comes back; the SoundFont tab keeps a hosted plug-in loaded.
    sampler->setSize (960, 600);
    juce::Image samplerImage (juce::Image::ARGB, 960, 600, true);
    juce::Graphics sg (samplerImage);
    sampler->paint (sg);
    // Here the x is 698 + 36 = 734, the middle of the first segment, SYNTH. The press alone
    // switches the instrument; no release is sent.
    sampler->mouseDown (test::leftClickAt (*sampler, {698.0f + 36.0f, 21.0f}));
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
    EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 0);
    editor.getSynthShell ().getPanels ()[2]->onSelectInstrument (2);
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::soundFont);

    // A panel's kit choice shows the kit panel, bound to the processor's kit; its SAMPLER segment
    // switches on.
    editor.getSynthShell ().getPanels ()[0]->onSelectInstrument (3);
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::kit);
    EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 3);
    auto* kit = dynamic_cast<BuiltInKitPanel*> (editor.getSynthShell ().getPanels ()[3]);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->getKit (), &processor.getParts ().getBuiltInKit ());
    kit->setSize (960, 600);
    juce::Image kitImage (juce::Image::ARGB, 960, 600, true);
    juce::Graphics kg (kitImage);
    kit->paint (kg);
    // The point comes from the kit panel's own regionBounds, so it follows the layout, unlike the
    // literal positions used for the other two panels. A press and a release are both sent here.
    kit->mouseDown (test::leftClickAt (*kit, kit->regionBounds (5, 1).getCentre ()));
    kit->mouseUp (test::leftClickAt (*kit, kit->regionBounds (5, 1).getCentre ()));
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::sampler);

    // A double-click on LEVEL resets the processor's synth.
    processor.getParts ().getBuiltInSynth ().setLevel (0.0f);
    const auto level = panel->knobCentre (3);
    const auto now = juce::Time::getCurrentTime ();
    // This event is built by hand because the shared helper produces a click count of 1; here the
    // count is 2, as a double-click has.
    panel->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), level, {}, 1.0f,
                                               0.0f, 0.0f, 0.0f, 0.0f, panel, panel, now, level, now, 2, false));
    EXPECT_FLOAT_EQ (processor.getParts ().getBuiltInSynth ().getLevelDb (), -8.0f);
}

TEST (EditorHandlers, TheRollsPreviewAndWindowCallbacksReachTheirOwners)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();

    // An empty note list is refused with false and starts nothing, so a caller can tell it from a
    // preview that really runs.
    EXPECT_FALSE (roll.onStartPreview ({}, 0.0, 4.0)) << "nothing to play";
    EXPECT_TRUE (roll.onStartPreview ({test::noteOf (60, 0.0, 1.0).build ()}, 0.0, 4.0));
    EXPECT_TRUE (roll.onIsPreviewPlaying ()) << "the roll's own preview plays the transport";
    // Past its four beats (two seconds at 120) it goes round again until the roll stops it.
    processor.getParts ().getSketchSettings ().tempoBpm = 120.0;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // 48000 * 3 / 512 is 281 in whole blocks, or 143872 samples, just under three seconds. At 120
    // beats per minute that is about 5.99 beats, so a preview of four beats has wrapped once and
    // stands near beat 2. Without the loop the position would be past 4 or the preview would have
    // ended.
    for (int i = 0; i < 48000 * 3 / 512; ++i)
    {
        block.clear ();
        midi.clear ();
        processor.processBlock (block, midi);
    }
    EXPECT_TRUE (roll.onIsPreviewPlaying ()) << "the preview loops";
    EXPECT_LT (processor.getTransportAndPreview ().getPosition (), 4.0);
    roll.onStopPreview ();
    EXPECT_FALSE (roll.onIsPreviewPlaying ());

    // The roll's layout requests and arrangement changes lay the window out again.
    editor.setSize (editor.getWidth () + 10, editor.getHeight ());
    // Empty bounds are forced before each callback, so bounds that are no longer empty prove that
    // the callback laid the window out again.
    roll.setBounds ({});
    roll.onLayoutChanged ();
    EXPECT_FALSE (roll.getBounds ().isEmpty ());
    roll.setBounds ({});
    roll.onArrangementChanged ();
    EXPECT_FALSE (roll.getBounds ().isEmpty ());

    roll.onClosePluginWindows (); // with no plug-in: nothing to close, nothing breaks
    // This tests whether the std::function is set and does not call it. The processor was made
    // without the standalone wrapper type, so the roll must get neither the switch nor the query
    // for it.
    EXPECT_FALSE (roll.onToggleFullScreen) << "a plug-in has no full-screen switch";
    EXPECT_FALSE (roll.isFullScreenQuery);

    // The roll reaches the processor through its host, which answers with the processor's own state.
    ASSERT_EQ (roll.getHost (), &processor.getParts ().getRollHost ());
    EXPECT_EQ (&roll.getHost ()->getAudioLayers (), &processor.getParts ().getAudioLayers ());
    // 97.5 can be held exactly in binary floating point, so a plain equality check is enough here.
    processor.getParts ().getSketchSettings ().tempoBpm = 97.5;
    EXPECT_EQ (roll.getHost ()->tempoBpm (), 97.5);
    processor.hostBypassed = true;
    EXPECT_TRUE (roll.getHost ()->isHostBypassed ());
    processor.hostBypassed = false;
    EXPECT_EQ (roll.getHost ()->isTransportRunning (), processor.getTransportAndPreview ().playingFlag ().load ());
}

TEST (EditorHandlers, SwitchingSynthAsksFirstAndOnlySwitchLeavesTheBrowser)
{
    QuirkstaveAudioProcessor processor;
    // The mode is set before the window exists, so the editor opens with the sampler already
    // chosen and Cancel has an instrument to keep.
    processor.setInstrumentMode (InstrumentMode::sampler);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1000, 700);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    auto& strip = editor.getMappingStrip ();
    strip.setSynthInfo ("Quirkstave Sampler", "Fully MPE compatible out of the box", 0);

    // Cancel has to come first: it must leave the sampler in place, which the second round then
    // gives up. After a confirmed switch there would be no built-in instrument left to test Cancel
    // on.
    for (const bool confirm : {false, true})
    {
        // The synth view's request goes through the strip's.
        editor.getSynthView ().onSwitchSynth ();
        auto* dialog = editor.getConfirmDialog ();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTitle (), "Switch Synth?");
        EXPECT_EQ (dialog->getMessage (), "Your current synth settings will be lost.");
        // Return and Escape stand for the two buttons. The outcome is looked at only after a pump,
        // which also lets the closed dialog go before the next round asks for a new one.
        dialog->keyPressed (juce::KeyPress (confirm ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        test::pumpMessages (50);
        if (! confirm)
        {
            EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::sampler) << "Cancel keeps the instrument";
            EXPECT_TRUE (editor.getSynthShell ().isVisible ());
            continue;
        }
        // Nothing plays until a synth is chosen: the browser shows, not the built-in synth.
        EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::hostedPlugin);
        EXPECT_FALSE (processor.usesBuiltInInstrument ());
        EXPECT_FALSE (editor.getSynthShell ().isVisible ());
        EXPECT_TRUE (editor.getSynthView ().isVisible ());
        // The switch also clears the synth's name in the strip, and with no name to show, the
        // header tab falls back to the plain label checked below.
        EXPECT_TRUE (strip.getSynthName ().isEmpty ());
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
        EXPECT_EQ (editor.getHeader ().synthTabButton.label, "Synth");
    }
}

TEST (EditorHandlers, TheScannerListReachesTheSynthViewOnTheMessageThreadWhileItLives)
{
    QuirkstaveAudioProcessor processor;
    auto& scanner = processor.getPluginScanner ();
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& view = editor.getSynthView ();

        // The join guarantees that setEntries has returned before the counter is read. A count of
        // 0 therefore means that the rebuild was posted and not done on the worker, where touching
        // components is not allowed; the pump then carries out exactly one.
        std::thread worker ([&scanner] { scanner.setEntries ({{"Surge XT", "MPE"}, {"Vital", ""}}); });
        worker.join ();
        EXPECT_EQ (view.getBrowserRebuilds (), 0) << "not on the scanner's thread";
        test::pumpMessages (50);
        EXPECT_EQ (view.getBrowserRebuilds (), 1);
        // The browser lists them (the guide table knows both as MPE synths), and a click on one
        // loads its file.
        auto& mpe = view.browser.getColumn (0);
        // The three entries are the program's own synth followed by the two set above, which puts
        // Vital at index 2. It is in this column although its second field is empty.
        ASSERT_EQ (mpe.getEntries ().size (), 3u); // after the own synth
        EXPECT_EQ (mpe.getEntries ()[2].name, "Vital");
        PluginScanner::PluginEntry pick;
        pick.name = "Omega";
        // The path leads to no file, so the request is logged with the file's name but the load
        // cannot succeed. Waiting for isLoading to turn false keeps a load from still running when
        // the window closes.
        pick.file = "/tmp/no-such-folder/Omega.vst3";
        view.browser.onChoose (pick);
        EXPECT_EQ (lastRequest (editor), "loadPluginFile Omega.vst3");
        test::pumpUntil ([&] { return ! editor.getSynthLoads ().isLoading (); });

        scanner.setEntries ({});
        test::pumpMessages (50);
        EXPECT_EQ (view.getBrowserRebuilds (), 1) << "an empty list leaves the browser alone";

        // A change posted just before the window closes finds no view.
        scanner.setEntries ({{"Dexed", ""}});
    }
    test::pumpMessages (50);
    scanner.setEntries ({{"Dexed", ""}, {"Vital", ""}}); // nobody listens now
    test::pumpMessages (50);
    EXPECT_TRUE (scanner.hasEntries ());
    EXPECT_FALSE (scanner.loadResults ());
}

// The host may report from its own thread, while windows may be touched only on the message
// thread. Each worker is joined before the first check, so what is still unchanged at that point
// was posted and not merely late.
TEST (EditorHandlers, SynthHostCallbacksActOnTheMessageThreadAndGoWithTheWindow)
{
    QuirkstaveAudioProcessor processor;
    auto& host = processor.getParts ().getSynthHost ();
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& view = editor.getSynthView ();

        // A plain component stands for the plug-in's window, and the flag is set by hand since no
        // plug-in is loaded. A close request has to undo both.
        view.openFloatingWindow (std::make_unique<juce::Component> ());
        view.hasPluginEditor = true;
        std::thread worker ([&host] { host.notifyCloseEditorWindows (); });
        worker.join ();
        EXPECT_TRUE (view.isFloating ()) << "not closed on the host's thread";
        test::pumpMessages (30);
        EXPECT_FALSE (view.isFloating ()) << "another thread's request is carried out on the message thread";
        EXPECT_FALSE (view.hasPluginEditor);

        view.openFloatingWindow (std::make_unique<juce::Component> ());
        view.hasPluginEditor = true;
        host.notifyCloseEditorWindows (); // on the message thread: at once
        EXPECT_FALSE (view.isFloating ());
        EXPECT_FALSE (view.hasPluginEditor);

        // A close posted while the window closes finds no window.
        std::thread late ([&host] { host.notifyCloseEditorWindows (); });
        late.join ();

        // Hosted mode is set first so that the fall back to the built-in synth after the crash is
        // a visible change.
        processor.setInstrumentMode (InstrumentMode::hostedPlugin);
        std::thread crash ([&host] { host.notifyPluginCrashed ("Surge XT"); });
        crash.join ();
        EXPECT_NE (lastRequest (editor), "handlePluginCrash Surge XT") << "not handled on the host's thread";
        test::pumpMessages (50);
        EXPECT_EQ (lastRequest (editor), "handlePluginCrash Surge XT");
        EXPECT_TRUE (
            editor.getPianoRoll ().notices.toastText ().startsWith ("Surge XT crashed while processing audio"));
        EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth) << "the built-in synth plays on";
        EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Quirkstave Synth");
        EXPECT_TRUE (editor.getPianoRoll ().isVisible ()) << "a crash behind the roll leaves the roll showing";

        // A crash while the synth view shows the plug-in puts the built-in synth's page there.
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        // The shell and the view are switched by hand to look like a loaded plug-in's page.
        // Together with hosted mode this is the case in which the crash handler must swap the
        // pages, and not only the instrument.
        editor.getSynthShell ().setVisible (false);
        view.setVisible (true);
        processor.setInstrumentMode (InstrumentMode::hostedPlugin);
        host.notifyPluginCrashed ("Vital");
        test::pumpMessages (50);
        EXPECT_FALSE (view.isVisible ());
        EXPECT_TRUE (editor.getSynthShell ().isVisible ());
        EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 0);
        EXPECT_FALSE (editor.getMappingStrip ().isVisible ());
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);

        // A crash reported while the window closes is dropped on the message thread.
        host.notifyPluginCrashed ("Vital");
    }
    test::pumpMessages (50);
    // The processor and its host outlive the window, so reports can arrive when nobody receives
    // them. Both calls must return normally, and the pump shows that they left nothing behind that
    // needs a window.
    host.notifyPluginCrashed ("Dexed");
    host.notifyCloseEditorWindows ();
    test::pumpMessages (30);
}

TEST (EditorHandlers, StartUpStoresTheVoiceSettingTheSynthTextAndChecksForUpdatesOnce)
{
    auto& services = onlineServices ();
    QuirkstaveAudioProcessor processor;
    // The text has to be in place before the editor is built, because the editor takes it over
    // while it is being constructed. The window setting is checked to be 0 first, so the 1 found
    // later must have been stored by the editor.
    processor.getParts ().getEditorHandOver ().editorViewState.synthViewText = "Restoring Surge XT";
    ASSERT_EQ (processor.getParts ().getVoiceEngine ().triggerShortWindow.load (), 0);
    {
        QuirkstaveAudioProcessorEditor first (processor);
        EXPECT_EQ (processor.getParts ().getVoiceEngine ().triggerShortWindow.load (), 1);
        EXPECT_EQ (first.getSynthView ().pendingText, "Restoring Surge XT");
        // What an audio export renders until the user changes it.
        const auto& options = first.getPianoRoll ().exportOverlay.audioOptions;
        EXPECT_EQ (options.sampleRate, 48000);
        EXPECT_EQ (options.bitDepth, 24);
        EXPECT_EQ (options.range, 1) << "the loop";
        EXPECT_DOUBLE_EQ (options.tailSeconds, 2.0);
        EXPECT_EQ (first.getAudioExportState ().scanRenderRange, 1) << "Scan renders the loop";
        EXPECT_EQ (first.getAudioExportState ().scanAddMode, 0) << "as a new layer";
        EXPECT_FALSE (first.exportInProgress.load ());
    }
    // Set back to 0 so that a second window's store can be seen. The first window is gone by now;
    // the next line opens one on the same processor and one on another.
    processor.getParts ().getVoiceEngine ().triggerShortWindow = 0;
    QuirkstaveAudioProcessor other;
    QuirkstaveAudioProcessorEditor second (processor), third (other);
    EXPECT_EQ (processor.getParts ().getVoiceEngine ().triggerShortWindow.load (), 1) << "every window stores it";

    // The counter belongs to services shared by the whole process, so it must read 1 after the
    // three windows opened here and also after those of tests that ran earlier.
    EXPECT_EQ (services.checksStarted.load (), 1) << "one check per process, however many windows";
    // The check finishes in the background, so its result may be read only after checkDone turns
    // true.
    EXPECT_TRUE (test::waitUntil ([&] { return services.checkDone.load (); }));
    EXPECT_FALSE (services.updateAvailable.load ()) << "no service asked: nothing newer";
}

// The editor of a standalone application installs itself as the receiver of controller updates.
// The test plays the part of the polling loop and calls that receiver directly, so no controller
// is needed.
TEST (EditorHandlers, TheStandaloneControllerPollsReachTheWindowWithTheirEdges)
{
    auto& gamepad = gamepadManager ();
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto& roll = editor.getPianoRoll ();
        ASSERT_TRUE (gamepad.onUpdate != nullptr);
        GamepadState before, state;
        // Works as a poll does: the edges are computed from the previous state to the new one, and
        // only then does the new state become the previous one. Updating it earlier would make
        // every edge empty.
        auto deliver = [&]
        {
            gamepad.onUpdate (state, ButtonEdges::between (before, state));
            before = state;
        };
        state.connected = true;
        state.setHeldButtons (padA | padX);
        deliver ();
        EXPECT_EQ (roll.gamepad.lastEdges.pressedButtons (), padA | padX);
        EXPECT_TRUE (roll.gamepad.lastState.connected);
        // A is let go while X stays held, so the edges must show no press and a release of A
        // alone. A button that is merely held causes no edge.
        state.setHeldButtons (padX);
        deliver ();
        EXPECT_EQ (roll.gamepad.lastEdges.pressedButtons (), 0u);
        EXPECT_EQ (roll.gamepad.lastEdges.releasedButtons (), (juce::uint32) padA);
        ASSERT_FALSE (gamepad.isCalibrating ());
        // X is still held, so the touchpad is the only new press, and that edge is what starts the
        // calibration.
        state.setHeldButtons (padX | padTouchpad);
        deliver ();
        EXPECT_TRUE (gamepad.isCalibrating ()) << "the touchpad re-centres the sticks";
        EXPECT_EQ (roll.notices.toastText (), "Sticks re-centred - keep them still for a moment");
        // An empty state is what a disconnected controller looks like. X and the touchpad were
        // both held before it, yet the roll is told of the release of X only. The count of 4 shows
        // that each deliver call reached the roll, the touchpad poll and the disconnect included.
        state = {};
        deliver ();
        EXPECT_FALSE (roll.gamepad.lastState.connected);
        EXPECT_EQ (roll.gamepad.lastEdges.releasedButtons (), (juce::uint32) padX);
        EXPECT_EQ (roll.gamepad.polls, 4);
    }
    // The manager outlives the window, so a receiver left installed would call into a destroyed
    // editor at the next poll.
    EXPECT_TRUE (gamepad.onUpdate == nullptr) << "the closed window took its receiver with it";
}

TEST (EditorHandlers, TheStandaloneApplicationsDeviceManagerIsFoundThroughItsProvider)
{
    // Both objects are static because the provider is a lambda without captures and can name only
    // variables that live as long as the program.
    static juce::AudioDeviceManager devices;
    static StandaloneHolder holder;
    holder.deviceManager = &devices;
    // Clears any holder that was set directly, so that the lookup has to go through the provider.
    StandaloneHolder::set (nullptr);
    StandaloneHolder::setProvider ([] () noexcept { return &holder; });
    {
        auto processor = makeStandaloneProcessor ();
        QuirkstaveAudioProcessorEditor editor (*processor);
        // The synchronous variant calls the listeners before it returns, so the count can be read
        // without a pump.
        devices.sendSynchronousChangeMessage ();
        EXPECT_EQ (editor.getDeviceChangesHeard (), 1);
    }
    // The device manager is still alive while the editor is not. Had the editor stayed registered
    // as a listener, this call would reach a destroyed object.
    devices.sendSynchronousChangeMessage (); // the saver left with the window
    StandaloneHolder::setProvider (nullptr);
    EXPECT_EQ (StandaloneHolder::get (), nullptr);
}

namespace
{
/** Whether the floating window ends up above (or below) the editor: the X server restacks when it
    gets round to it, so this pumps messages until it has or two seconds have passed. */
bool floatsAbove (test::XScreen& screen, juce::Component& window, juce::Component& editor, bool above)
{
    // The order is checked before any waiting, so the function returns at once when it is already
    // right. Otherwise it pumps in steps of 10 up to 2000 and returns the result of one last
    // check, so a timeout comes back as false and not as a hang.
    for (int waited = 0;; waited += 10)
    {
        const bool isAbove = screen.stackingIndex (test::XScreen::windowOf (window))
                             > screen.stackingIndex (test::XScreen::windowOf (editor));
        if (isAbove == above || waited >= 2000)
            return isAbove == above;
        test::pumpMessages (10);
    }
}

/** The pointer arrives at a point of the window's peer (negative: it left the window), through
    JUCE's own mouse-input path, as the X server's crossing and motion events do. Tests that run
    beside this one share the X server, so its real pointer is not used. */
void movePointer (juce::Component& window, int x, int y)
{
    // A component has a peer only while it, or a parent of it, is on the desktop. The ASSERT
    // leaves just this helper, so the calling test goes on and fails at its own checks.
    auto* peer = window.getPeer ();
    ASSERT_NE (peer, nullptr);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, {(float) x, (float) y}, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis ());
    test::pumpMessages (60);
}
} // namespace

TEST (EditorHandlers, TheFloatingSynthGoesBehindTheWindowUnderThePointerAndComesBack)
{
    // "Keep on Top" off, so that the window may go behind (on, the user's default, it stays in front).
    struct KeptOffTop
    {
        // The member initializer runs before the constructor's body, so the old value is read
        // before the body sets false. The destructor puts it back even when an ASSERT ends the
        // test early.
        bool was = AppSettings::instance ().detachedSynthOnTop;
        KeptOffTop () { AppSettings::instance ().detachedSynthOnTop = false; }
        ~KeptOffTop () { AppSettings::instance ().detachedSynthOnTop = was; }
    } keptOffTop;
    test::XScreen screen;
    ASSERT_TRUE (screen.ready ()) << screen.missing ();

    const int screenW = screen.bounds ().getWidth (), screenH = screen.bounds ().getHeight ();
    // The editor is 900 wide at the left edge, and the floating window starts at screenW - 320. At
    // 1240 that is x = 920, which leaves 20 pixels between the two, so neither window covers the
    // other and a point over the editor is never over the floating one.
    ASSERT_GE (screenW, 1240) << "room for both windows side by side";
    // The server's own pointer stays out of both windows, so only the events below move them. It is
    // moved before the editor exists: other tests' windows come and go over it, and each time the
    // server would tell a window under it that the pointer entered or left.
    ASSERT_TRUE (screen.moveTo ({screenW - 5, screenH - 5}));

    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen =
        true; // the first-run chooser is a modal: nothing would move behind it
    QuirkstaveAudioProcessorEditor editor (processor);
    // Both windows go on the desktop as real windows, which gives them the peers that the pointer
    // events and the stacking order depend on.
    editor.addToDesktop (0);
    editor.setVisible (true);
    test::pumpMessages (100); // the start-up size step
    editor.setBounds (0, 0, 900, 600);
    test::pumpMessages (100); // crossings the start-up size may have caused arrive before a window floats

    auto floating = std::make_unique<juce::Component> ();
    // The raw pointer is taken before ownership moves to the view. It stays valid until
    // destroyFloatingWindow at the end of the test.
    auto* window = floating.get ();
    window->setBounds (screenW - 320, 0, 300, 200);
    window->addToDesktop (0);
    window->setVisible (true);
    auto& view = editor.getSynthView ();
    view.openFloatingWindow (std::move (floating));
    // The starting position: the pointer is over neither window and the floating one is in front.
    // This is asserted because the checks below are about changes from it.
    movePointer (editor, -20, -20); // over neither
    window->toFront (false);
    ASSERT_TRUE (floatsAbove (screen, *window, editor, true));

    // Over a child of the window (the roll): the floating window goes behind the main window.
    movePointer (editor, 400, 300);
    EXPECT_TRUE (view.floatingSentBack);
    EXPECT_TRUE (floatsAbove (screen, *window, editor, false));

    movePointer (editor, -20, -20); // out of the window: raised again
    EXPECT_FALSE (view.floatingSentBack);
    EXPECT_TRUE (floatsAbove (screen, *window, editor, true));

    // Pinned, wanted on top, or under a confirmation, it stays where it is.
    struct Case
    {
        const char* name;
        // set establishes one reason for the floating window to stay in front and reset removes it
        // again, so that each row tests its reason alone.
        std::function<void ()> set, reset;
    };
    const std::vector<Case> cases{
        {"pinned", [&] { view.floatingPinned = true; }, [&] { view.floatingPinned = false; }},
        {"on top", [&] { AppSettings::instance ().detachedSynthOnTop = true; },
         [&] { AppSettings::instance ().detachedSynthOnTop = false; }},
        {"modal", [&] { editor.showConfirm ("Q", "M", "OK", false, "Cancel", [] (bool) {}); },
         [&] { editor.getConfirmDialog ()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }},
    };
    for (const auto& c : cases)
    {
        c.set ();
        // This is the same point that sent the window back before, so the condition just set is
        // the only difference.
        movePointer (editor, 400, 300);
        EXPECT_FALSE (view.floatingSentBack) << c.name;
        // The pointer leaves before the condition is lifted. In the other order it would still be
        // over the editor with nothing left to hold the floating window in front, and the next row
        // would not begin with a fresh entry.
        movePointer (editor, -20, -20);
        c.reset ();
        test::pumpMessages (30);
    }

    view.destroyFloatingWindow ();
    editor.removeFromDesktop ();
}

TEST (EditorHandlers, TheViewSwitchHintHangsUnderTheSynthTabUntilItIsDismissed)
{
    auto& settings = AppSettings::instance ();
    const bool dismissed = settings.viewTipDismissed;
    // The user may have dismissed the hint already, so it is switched on again for the test. The
    // setting found here is written back and saved at the end.
    settings.viewTipDismissed = false;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        auto& tip = editor.getHeader ().viewSwitchTip;
        ASSERT_TRUE (tip.isVisible ());
        const auto tab = editor.getHeader ().synthTabButton.getBounds ();
        // The hint sits 2 pixels below the tab. anchorX is the stem's position inside the bubble,
        // so adding it to the bubble's x must give the tab's centre, even where the bubble itself
        // is shifted to keep 4 pixels from the window's edges.
        EXPECT_EQ (tip.getY (), tab.getBottom () + 2);
        EXPECT_FLOAT_EQ ((float) tip.getX () + tip.anchorX, (float) tab.getCentreX ())
            << "the stem starts under the tab";
        EXPECT_GE (tip.getX (), 4);
        EXPECT_LE (tip.getRight (), editor.getWidth () - 4);

        // Painted over the roll: the bubble's dark body, the accent stem, the close square.
        auto image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
        test::writePng (image, "view-switch-tip");
        // Trims the stem and 8 more pixels off the top and then 3 off each side, which leaves an
        // area well inside the bubble's body. The sampled pixel lies 2 further in, that is 5
        // pixels from the hint's left edge.
        const auto body = tip.getBounds ().toFloat ().withTrimmedTop (tip.stemLength + 8.0f).reduced (3.0f);
        const auto bodyPixel = image.getPixelAt ((int) body.getX () + 2, (int) body.getCentreY ());
        EXPECT_LT (bodyPixel.getBrightness (), 0.2f);
        const auto stemPixel = image.getPixelAt (tab.getCentreX (), tip.getY () + 2);
        const auto accent = Theme::get ().accent ();
        EXPECT_NEAR (stemPixel.getGreen (), accent.getGreen (), 60) << "the stem is the accent";
        // When hitTest returns false, JUCE passes the click on to whatever lies behind. The strip
        // on either side of the stem belongs to the hint's rectangle but looks empty, so it must
        // not swallow clicks. Coordinates are local to the hint, hence the subtraction of its y in
        // the next check.
        EXPECT_FALSE (tip.hitTest ((int) tip.anchorX + 20, 3)) << "clicks beside the stem reach the header";
        EXPECT_TRUE (tip.hitTest (20, (int) body.getCentreY () - tip.getY ()));

        // A modal hides it, and it comes back after.
        editor.showConfirm ("Q", "M", "OK", false, "Cancel", [] (bool) {});
        // Called by hand so that the result does not depend on when the editor updates the hint by
        // itself.
        editor.updateViewSwitchTip ();
        EXPECT_FALSE (tip.isVisible ());
        editor.getConfirmDialog ()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::pumpMessages (50);
        editor.updateViewSwitchTip ();
        EXPECT_TRUE (tip.isVisible ());

        // A click on the bubble switches the view; one in the close square dismisses it for good.
        const auto local = [&tip] (juce::Point<float> p) { return handlerEventAt (tip, p); };
        // Both clicks are at the height of the close square and differ only in x: 20 is on the
        // bubble but outside the square, the second is at its centre. This shows that the square
        // alone decides between switching the view and dismissing the hint.
        const auto square = tip.closeSquareForSize ();
        tip.mouseUp (local ({20.0f, square.getCentreY ()}));
        EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::synthView);
        tip.mouseUp (local (square.getCentre ()));
        EXPECT_TRUE (settings.viewTipDismissed);
        EXPECT_FALSE (tip.isVisible ());
        editor.resized ();
        EXPECT_FALSE (tip.isVisible ()) << "a layout does not bring it back";
    }
    // The click above left the setting dismissed. It is cleared again, since otherwise the hint
    // would be hidden for that reason and the check on the MIDI effect edition would prove
    // nothing.
    settings.viewTipDismissed = false;
    {
        QuirkstaveAudioProcessor fx (QuirkstaveAudioProcessor::Edition::midiEffect);
        QuirkstaveAudioProcessorEditor editor (fx);
        EXPECT_FALSE (editor.getHeader ().viewSwitchTip.isVisible ()) << "no synth tab, no hint";
    }
    settings.viewTipDismissed = dismissed;
    settings.save ();
}

namespace
{
/** The synth view with a plug-in's window floating and shown. */
HostedPluginEditor& withFloatingPlugin (QuirkstaveAudioProcessorEditor& editor)
{
    // The view takes ownership of the floating component, and the returned reference is to a part
    // of the editor, so it must not be used after the editor is gone. The component is made
    // visible first, so that hiding it later is a real change.
    auto& view = editor.getSynthView ();
    auto floating = std::make_unique<juce::Component> ();
    floating->setVisible (true);
    view.openFloatingWindow (std::move (floating));
    return view;
}
} // namespace

TEST (EditorHandlers, AGuideCoversTheWindowHidesTheFloatingPluginAndGoesWhenClosed)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = withFloatingPlugin (editor);

    editor.getMappingStrip ().onAutomationHelp ();
    auto* guide = editor.getModals ().getGuide ();
    ASSERT_NE (guide, nullptr);
    EXPECT_EQ (guide->getTitle (), "Parameter Automation");
    EXPECT_EQ (guide->getSteps ().size (), 7);
    EXPECT_EQ (guide->getBounds (), editor.getLocalBounds ());
    EXPECT_TRUE (view.floatingHidden);
    EXPECT_TRUE (editor.isModalOverlayShowing ());

    // Escape must clear the guide and bring the floating window back before the call returns. Only
    // the component's deletion waits for the message loop, so the old pointer must not be used
    // from here on.
    guide->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor.getModals ().getGuide (), nullptr);
    EXPECT_FALSE (view.floatingHidden);
    EXPECT_FALSE (editor.isModalOverlayShowing ());
    test::pumpMessages (30); // its deletion runs later
}

TEST (EditorHandlers, OnlyTheNewWorkspaceQuestionHidesTheFloatingPlugin)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = withFloatingPlugin (editor);
    const struct
    {
        // The id is handed to the menu's result handler directly, so no menu has to be opened. The
        // title serves as the label in failure messages, and hides says whether the plug-in's
        // window has to give way to the question.
        int fileMenuId;
        const char* title;
        bool hides;
    } cases[] = {{8, "Clear all scan layers?", false}, {16, "New Workspace?", true}};
    for (const auto& c : cases)
    {
        editor.getMenus ().handleFileMenuResult (c.fileMenuId);
        auto* dialog = editor.getConfirmDialog ();
        ASSERT_NE (dialog, nullptr) << c.title;
        EXPECT_EQ (view.floatingHidden, c.hides) << c.title;
        // Answers no through the dialog's own callback, so neither question carries out its
        // action, and the floating window must be showing again in both cases.
        dialog->onResult (false);
        EXPECT_FALSE (view.floatingHidden) << c.title;
        test::pumpMessages (30); // its deletion runs later
    }
}

TEST (EditorHandlers, ClosedMidiSettingsGiveTheFloatingPluginBackOnlyOverTheSynthView)
{
    auto& settings = AppSettings::instance ();
    const bool quickStart = settings.showSynthQuickStart;
    settings.showSynthQuickStart = false; // its card would cover the plug-in's window as well
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = editor.getSynthView ();
    auto floating = std::make_unique<juce::Component> ();
    floating->setVisible (true);
    view.openFloatingWindow (std::move (floating));
    // Opens the settings through the output pill's callback and closes them again. It checks only
    // that the plug-in's window is hidden while they are up; whether it returns depends on the
    // active tab, so the caller checks that.
    const auto openAndClose = [&editor, &view]
    {
        editor.getHeader ().outputModePill.onClick ();
        auto* dialog = editor.getMidiSettings ().getDialog ();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (view.floatingHidden) << "the settings cover it";
        dialog->onClose ();
    };

    // With the roll active, closing the dialog must not bring the plug-in's window up over the
    // notes. It stays hidden until the tab changes, and the second round, on the synth view, gets
    // it back at once.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    openAndClose ();
    EXPECT_TRUE (view.floatingHidden) << "over the roll it waits";
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_FALSE (view.floatingHidden) << "the synth view brings it back";
    openAndClose ();
    EXPECT_FALSE (view.floatingHidden) << "over the synth view it comes back at once";
    test::pumpMessages (30);
    settings.showSynthQuickStart = quickStart;
}

TEST (EditorHandlers, AppliedMidiSettingsTellAHostedSynthItsMemberChannels)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& host = processor.getParts ().getSynthHost ();
    editor.getHeader ().outputModePill.onClick ();
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    struct Case
    {
        int mode;
        bool multi;
        // 15 is the 16 MIDI channels less the one that manages an MPE zone. Either the
        // multi-channel option or output mode 1 takes the count to 0. The last row repeats the
        // first to show that the count returns after it has been 0.
        int members;
    };
    for (const auto& c : {Case{0, false, 15}, Case{0, true, 0}, Case{1, false, 0}, Case{0, false, 15}})
    {
        // The dialog's fields are written as its controls would leave them. Nothing reaches the
        // host until onApply is called.
        dialog->midiOutputMode = c.mode;
        dialog->multiChannelOut = c.multi;
        dialog->onApply ();
        EXPECT_EQ (host.getAnnouncedMemberChannels (), c.members) << c.mode << " " << c.multi;
    }
    dialog->onClose ();
    test::pumpMessages (30);
}

TEST (EditorHandlers, TheMetronomePopupWritesTheProcessorAtOnce)
{
    // The clicks below use positions inside the popup, one of them literal, so the scale is fixed
    // for the length of the test.
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    auto& sketch = processor.getParts ().getSketchSettings ();
    sketch.metroVol = 0.7f;
    sketch.metroSound = 0;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        release (editor.getHeader ().metronomeButton, rightButton);
        auto* box = editor.getHeader ().getMetronomePopupBox ();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent (), &editor);
        // The header hands out only the box around the popup, so the popup itself is looked up
        // among the box's children. If there were several, the last one would be taken.
        MetronomeVolumePopup* popup = nullptr;
        for (auto* child : box->getChildren ())
            if (auto* p = dynamic_cast<MetronomeVolumePopup*> (child))
                popup = p;
        ASSERT_NE (popup, nullptr);
        EXPECT_FLOAT_EQ (popup->volume, 0.7f);
        // Each control writes straight to the sketch settings, so every click is followed by a
        // check with no pump and no apply in between. The double-click at (20, 45) returns the
        // volume from 0.7 to 1.0.
        popup->mouseDown (handlerEventAt (*popup, popup->modeButtons[1].getCentre (), leftButton));
        EXPECT_EQ (sketch.metroSound.load (), 1);
        popup->mouseDoubleClick (handlerEventAt (*popup, {20.0f, 45.0f}, leftButton));
        EXPECT_EQ (sketch.metroVol.load (), 1.0f);
        popup->mouseDown (handlerEventAt (*popup, popup->notePlus.getCentre (), leftButton));
        EXPECT_EQ (sketch.midiClickNote.load (), 38);
    }
    test::pumpMessages (50); // a box still open when its editor closes goes quietly
}

TEST (EditorMidiSettings, ChangesReachTheProcessorAndTheLastPageComesBack)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& settings = processor.getParts ().getSketchSettings ();
    editor.showMidiSettingsDialog (2);
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->currentPage, 2);
    EXPECT_EQ (dialog->getBounds (), editor.getLocalBounds ()) << "it covers the whole window";
    EXPECT_FALSE (dialog->hideWhereNotesGo);

    // The fields of the dialog are its own copy of the settings and take effect together in
    // onApply. The playback offset below is different: its callback carries the value and writes
    // it at once.
    dialog->midiOutputMode = 1;
    dialog->monoBendRange = 24;
    dialog->multiChLo = 3;
    dialog->onApply ();
    EXPECT_EQ (settings.midiOutputMode.load (), 1);
    EXPECT_EQ (settings.monoBendRange.load (), 24);
    EXPECT_EQ (settings.multiChLo.load (), 3);
    dialog->onPlaybackOffsetChanged (-11);
    EXPECT_EQ (settings.playOffsetMs.load (), -11);
    // The callback takes no argument and reads this field, so the field has to be set before the
    // call.
    dialog->midiInIgnoreHost = true;
    dialog->onHostInputToggled ();
    EXPECT_TRUE (settings.midiInIgnoreHost.load ());

    // No port has this name, so opening it fails. The failure must be recorded with the dialog and
    // also told to the user through the roll's notice.
    dialog->onInputToggled ("No Such Port", true);
    EXPECT_TRUE (dialog->failedInputs.contains ("No Such Port"));
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Could not open No Such Port");

    dialog->onPageChanged (1);
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor.getMidiSettings ().getDialog (), nullptr);
    test::pumpMessages (20);

    // Changed while no dialog is open, so the value found after reopening must have been read from
    // the processor anew. The page argument -1 asks for the remembered page, which is the 1
    // reported through onPageChanged and not the 2 it was first opened on.
    settings.mpePitchBendRange = 12;
    editor.showMidiSettingsDialog (-1);
    dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->currentPage, 1) << "the page it was left on";
    EXPECT_EQ (dialog->mpePitchBendRange, 12) << "a new opening mirrors the processor again";
    EXPECT_EQ (dialog->playOffsetMs, -11);
    EXPECT_FALSE (dialog->isPlugin == editor.isStandaloneWrapper ());
}

// The MIDI settings' "DAW input (host MIDI)" switch is what the record panel's MIDI card reports:
// "DAW MIDI: ignored" in a plug-in while it is off, and on again after the next click.
TEST (EditorMidiSettings, TheDawInputSwitchReachesTheRecordPanelsMidiCard)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 1000);
    auto& roll = editor.getPianoRoll ();
    ASSERT_TRUE (roll.recordPanels.currentFacts ().isPlugin);
    EXPECT_FALSE (roll.recordPanels.currentFacts ().ignoreHostMidi);
    editor.showMidiSettingsDialog (1); // MIDI IN
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    for (const bool ignored : {true, false})
    {
        dialog->createComponentSnapshot (dialog->getLocalBounds ()); // lays out the rows it hit-tests
        // Row 2 is the host input switch. An empty rectangle would mean that the row was not laid
        // out, and the click at its centre would then hit something else.
        const auto row = dialog->getHits ().switchRows[2];
        ASSERT_FALSE (row.isEmpty ()) << "the HOST section of a plug-in";
        dialog->mouseDown (test::leftClickAt (*dialog, row.getCentre ()));
        // The click must show in two places: in the processor's setting and in the facts the
        // record panel works out from it. The second round clicks the same row again and expects
        // both to go back.
        EXPECT_EQ (processor.getParts ().getSketchSettings ().midiInIgnoreHost.load (), ignored);
        EXPECT_EQ (roll.recordPanels.currentFacts ().ignoreHostMidi, ignored);
    }
}

// With passthrough off the port's echo guard keeps the DAW's own MIDI from going back out; the
// MIDI OUT page then says the DAW routes the port back in.
TEST (EditorMidiSettings, WhatTheEchoGuardKeepsFromThePortShowsTheEchoWarning)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 1000);
    editor.showMidiSettingsDialog (2);
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    // The warning's amber ink: warm pixels, red well above blue (the page has no other).
    const auto amberPixels = [dialog]
    {
        juce::Image image (juce::Image::ARGB, dialog->getWidth (), dialog->getHeight (), true);
        {
            juce::Graphics g (image);
            dialog->paint (g);
        }
        int amber = 0;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
            {
                // A pixel counts when red is above green, green above blue, and red more than 80
                // (0x50) above blue. For example (255, 180, 60) counts, while a grey such as (200,
                // 200, 200) does not because its channels are equal. The comparison adds 0 or 1 to
                // the sum.
                const auto c = image.getPixelAt (x, y);
                amber +=
                    c.getRed () > c.getGreen () && c.getGreen () > c.getBlue () && c.getRed () > c.getBlue () + 0x50;
            }
        return amber;
    };
    EXPECT_EQ (amberPixels (), 0) << "nothing echoed yet";
    ASSERT_TRUE (dialog->passthroughOn);
    // The pixel count above has also painted the page, and painting is what lays out the switch
    // rows, so the row's rectangle can be used here. Row 3 is passthrough, which starts on and is
    // off after this click.
    dialog->mouseDown (test::leftClickAt (*dialog, dialog->getHits ().switchRows[3].getCentre ()));
    ASSERT_FALSE (processor.getParts ().getMidiBridge ().getThrottle ().getPassthrough ());

    processor.getParts ().getMidiBridge ().getThrottle ().open (); // as an opened port has it; nothing pumps it here
    juce::AudioBuffer<float> audio (2, 512);
    for (int block = 0; block < 4; ++block)
    {
        // The controller's value runs from 90 to 93, so no two blocks send the same one.
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90 + block), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        processor.processBlock (audio, midi);
    }
    const auto until = juce::Time::getMillisecondCounter () + 5000;
    // The dialog learns of the echo through the message loop, so the test pumps until the flag is
    // set, for at most five seconds. After a timeout the check below fails instead of the test
    // hanging.
    while (! dialog->echoBlocked && juce::Time::getMillisecondCounter () < until)
        test::pumpMessages (20);
    EXPECT_TRUE (dialog->echoBlocked);
    EXPECT_GT (amberPixels (), 20) << "the warning is drawn";
    processor.getParts ().getMidiBridge ().getThrottle ().close ();
}

// A project keeps its own per-note mode: the window's switch shows that mode, not the default
// for new instances, and its click turns that project's mode off.
TEST (EditorMidiSettings, PerNoteBendsShowTheProjectsOwnModeAndTheirSwitchTurnsItOff)
{
    auto& settings = AppSettings::instance ();
    const bool defaultBefore = settings.clapNoteExpressions;
    // The default for new instances is off while the saved project has the mode on, so a switch
    // that reads on can only have got that from the project's state.
    settings.clapNoteExpressions = false;
    juce::MemoryBlock state;
    {
        QuirkstaveAudioProcessor saved;
        saved.setClapHostName ("Bitwig Studio");
        saved.applyBitwigPerNoteSetting (true);
        saved.getStateInformation (state);
    }
    QuirkstaveAudioProcessor processor;
    processor.setClapHostName ("Bitwig Studio");
    processor.setStateInformation (state.getData (), (int) state.getSize ());
    ASSERT_TRUE (processor.getBitwigPerNote ()) << "the project restored its per-note mode";

    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 1000);
    editor.showMidiSettingsDialog (2);
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->showBitwigSection);
    EXPECT_TRUE (dialog->bitwigPerNote) << "the switch shows this project's mode";
    {
        // Painted into a throwaway image because painting lays out the switch rows. Row 4, used
        // below, is the per-note switch.
        juce::Image image (juce::Image::ARGB, dialog->getWidth (), dialog->getHeight (), true);
        juce::Graphics g (image);
        dialog->paint (g);
    }
    dialog->mouseDown (test::leftClickAt (*dialog, dialog->getHits ().switchRows[4].getCentre ()));
    EXPECT_FALSE (processor.getBitwigPerNote ()) << "one click on a switch that reads on turns the mode off";
    EXPECT_FALSE (dialog->bitwigPerNote);
    settings.clapNoteExpressions = defaultBefore;
    test::pumpMessages (20);
}

// The per-note switch that moves the sound between the program's own synth and the Bitwig
// device after it stops what the synth held, from the MIDI settings and from the preferences.
TEST (EditorMidiSettings, ThePerNoteSwitchThatMovesTheSoundStopsTheHeldNotes)
{
    auto& settings = AppSettings::instance ();
    const bool defaultBefore = settings.clapNoteExpressions;
    settings.clapNoteExpressions = false;
    QuirkstaveAudioProcessor processor;
    processor.setClapHostName ("Bitwig Studio");
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.setInstrumentMode (InstrumentMode::synth);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 900);
    // One block, with a key pressed on the input or none; whether a note-off for the key left it.
    const auto block = [&processor] (int key, bool press)
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear ();
        juce::MidiBuffer midi;
        if (press)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        // processBlock hands its output back in the buffer that brought the input, so the loop
        // reads what left the processor.
        processor.processBlock (audio, midi);
        for (const auto m : midi)
            if (m.getMessage ().isNoteOff () && m.getMessage ().getNoteNumber () == key)
                return true;
        return false;
    };
    const auto held = [&processor] (int key)
    {
        // The keys are a bit set in 64-bit words. Key 67 is in word 67 / 64 = 1 at bit 67 % 64 =
        // 3, and key 64 is bit 0 of the same word.
        const auto keys = processor.getParts ().getRollHost ().instrumentKeys ();
        return ((keys[(size_t) (key / 64)] >> (key % 64)) & 1u) != 0;
    };
    const auto sketchAudio = [&processor]
    { return processor.getParts ().getSketchSettings ().internalAudioEnabled.load (); };
    ASSERT_TRUE (sketchAudio ());

    // The MIDI settings' switch turns per-note on: the program's own synth goes quiet.
    block (64, true);
    ASSERT_TRUE (held (64));
    ASSERT_FALSE (block (64, false)) << "the key is held";
    editor.showMidiSettingsDialog (2);
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->showBitwigSection);
    {
        juce::Image image (juce::Image::ARGB, dialog->getWidth (), dialog->getHeight (), true);
        juce::Graphics g (image);
        dialog->paint (g);
    }
    dialog->mouseDown (test::leftClickAt (*dialog, dialog->getHits ().switchRows[4].getCentre ()));
    ASSERT_TRUE (processor.getBitwigPerNote ());
    ASSERT_FALSE (sketchAudio ());
    EXPECT_TRUE (block (64, false)) << "the MIDI settings end what was held";

    // The preferences' row turns it off (the synth sounds again) and on again.
    auto& roll = editor.getPianoRoll ();
    auto& prefs = roll.preferences;
    prefs.open ();
    // The layout is filled in by hand, so the preferences need not be painted before the click.
    // The row's centre is (120 + 150, 150 + 12) = (270, 162), which lies inside both the viewport
    // and the frame. The clicks go to the roll, which passes them on to its preferences.
    prefs.layout.frame = {100.0f, 50.0f, 600.0f, 500.0f};
    prefs.layout.viewport = {110.0f, 120.0f, 560.0f, 400.0f};
    prefs.layout.bitwigPerNote = {120.0f, 150.0f, 300.0f, 24.0f};
    const auto pressRow = [&]
    {
        roll.mouseDown (test::leftClickAt (roll, prefs.layout.bitwigPerNote.getCentre ()));
        roll.mouseUp (test::leftClickAt (roll, prefs.layout.bitwigPerNote.getCentre ()));
    };
    pressRow ();
    ASSERT_TRUE (sketchAudio ());
    EXPECT_EQ (roll.rollView.notice.title, "Quirkstave's own synth is back on");
    block (0, false);
    // A different key from the first half, so a late note-off for 64 could not be mistaken for the
    // one expected here.
    block (67, true);
    ASSERT_TRUE (held (67));
    pressRow ();
    ASSERT_FALSE (sketchAudio ());
    EXPECT_EQ (roll.rollView.notice.title, "Quirkstave's own synth is off");
    EXPECT_TRUE (block (67, false)) << "the preferences end what was held";
    settings.clapNoteExpressions = defaultBefore;
    test::pumpMessages (20);
}

TEST (EditorMidiSettings, RoutingsThatWouldLoopOurOwnMidiAreRefusedWithTheirReason)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.showMidiSettingsDialog (2);
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    auto& roll = editor.getPianoRoll ();
    struct Case
    {
        std::function<void ()> act;
        // An empty title means that the choice goes through without a notice. The rows share one
        // dialog, so the fields an earlier row sets are still there for the later ones.
        juce::String title;
    };
    const Case cases[] = {
        {[dialog]
         {
             // The port is first made the selected output, so enabling the same name as an input
             // would feed the program its own MIDI. The next row tests the conflict from the other
             // side, choosing an output that is already an enabled input.
             dialog->selectedOutput = "Loop Port";
             dialog->onInputToggled ("Loop Port", true);
         },
         "That port is our MIDI OUTPUT"},
        {[dialog]
         {
             dialog->enabledInputs = juce::StringArray ("Keys");
             dialog->onOutputChosen ("Keys");
         },
         "That port is already a MIDI INPUT"},
        {[dialog] { dialog->onOutputChosen ({}); }, {}}, // "None - host only": closed without a word
        {[dialog] { dialog->onPassthroughChanged (true); }, "Passthrough on - watch for loops"},
        {[dialog] { dialog->onPassthroughChanged (false); }, {}},
        {[dialog] { dialog->onPassthroughChanged (true); }, "Passthrough on - watch for loops"}, // every time
    };
    int index = 0;
    for (const auto& c : cases)
    {
        // Cleared before each row so that an empty title proves silence. It also makes the last
        // row count: its text equals that of an earlier one, and without the reset it would pass
        // even if the notice came up only the first time.
        roll.rollView.notice.title = {};
        c.act ();
        EXPECT_EQ (roll.notices.title (), c.title) << "case " << index;
        if (c.title.isNotEmpty ())
        {
            EXPECT_FALSE (roll.rollView.notice.hasCloseBox) << "case " << index << ": a passing notice";
        }
        ++index;
    }
    EXPECT_TRUE (dialog->enabledInputs.isEmpty () || ! dialog->enabledInputs.contains ("Loop Port"))
        << "the refused input was not enabled";
}

TEST (EditorHandlers, TheBuiltInPanelFloatsInItsOwnWindowAndComesBack)
{
    test::makeXErrorsLenient (); // Xvfb has no window manager
    ScopedMixerSetting keep;
    const bool onTop = AppSettings::instance ().detachedSynthOnTop;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    // The kit chosen from the built-in panels: its page takes the browser's place on the synth view.
    editor.selectBuiltInInstrument (3, false);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_TRUE (editor.getSynthShell ().isVisible ());
    EXPECT_FALSE (editor.getSynthView ().isVisible ());
    auto& strip = editor.getMappingStrip ();
    EXPECT_EQ (strip.getSynthName (), "Quirkstave Kit");
    EXPECT_EQ (strip.getVerdict (), "Fully MPE compatible out of the box");
    auto& shell = editor.getSynthShell ();
    // This pointer is used again after docking. Floating moves the panel to another parent without
    // making a new one, so the same object must be back under the shell at the end.
    auto* kit = shell.getCurrentPanel ();
    ASSERT_NE (dynamic_cast<BuiltInKitPanel*> (kit), nullptr);

    // The strip's Detach floats the shown panel in a window named after it; asking twice keeps one.
    strip.onDetach ();
    auto* window = editor.getBuiltInFloatWindow ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName (), "Quirkstave Kit");
    EXPECT_TRUE (shell.isFloating ());
    EXPECT_NE (kit->getParentComponent (), &shell);
    EXPECT_TRUE (kit->isShowing ());
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");
    // A second request while the panel already floats must keep the window there is, which
    // comparing the pointers shows.
    editor.floatBuiltInShell ();
    EXPECT_EQ (editor.getBuiltInFloatWindow (), window);

    // Another instrument chosen meanwhile shows in the same window.
    editor.selectBuiltInInstrument (1, false);
    EXPECT_EQ (window->getName (), "Quirkstave Sampler");
    EXPECT_EQ (shell.getCurrentPanel ()->getParentComponent (), window->getContentComponent ());

    // The stay-on-top toggle writes the setting and the window.
    auto* host = dynamic_cast<FloatContentHost*> (window->getContentComponent ());
    ASSERT_NE (host, nullptr);
    // triggerClick posts the click instead of carrying it out, so the pump is needed before the
    // setting is read. The expected value is the opposite of the one found at the start, whatever
    // that was.
    host->keepOnTopButton.triggerClick ();
    test::pumpMessages (30);
    EXPECT_EQ (AppSettings::instance ().detachedSynthOnTop, ! onTop);
    EXPECT_EQ (window->isAlwaysOnTop (), ! onTop);
    // The click changed a stored setting, so the old value is written back and saved before the
    // window is closed.
    AppSettings::instance ().detachedSynthOnTop = onTop;
    AppSettings::instance ().save ();

    // The close button docks it again: the panels are the shell's once more.
    window->closeButtonPressed ();
    test::pumpMessages (50);
    EXPECT_EQ (editor.getBuiltInFloatWindow (), nullptr);
    EXPECT_FALSE (shell.isFloating ());
    // The kit was floated first and then replaced by the sampler, so both panels are checked: the
    // one that gave up its place in the window as well as the one that was showing when it closed.
    EXPECT_EQ (kit->getParentComponent (), &shell);
    EXPECT_EQ (shell.getCurrentPanel ()->getParentComponent (), &shell);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Detach");
    editor.redockBuiltInShell (); // nothing to dock: nothing happens
    EXPECT_EQ (editor.getBuiltInFloatWindow (), nullptr);
}

TEST (EditorHandlers, ADeepScanAsksFirstAndTheSynthViewSaysWhileItRuns)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    std::vector<juce::String> files;
    // The menu's result is passed in directly with an empty file list, since a deep scan needs no
    // entry from it. The scan may start only after the question is confirmed, so the scanner is
    // checked both while the question is up and after Escape.
    editor.getMenus ().handleSynthMenuResult (3, files);
    auto* dialog = editor.getConfirmDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle (), "Deep Scan?");
    EXPECT_FALSE (processor.getPluginScanner ().isScanning ());
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpMessages (50);
    EXPECT_FALSE (processor.getPluginScanner ().isScanning ()) << "cancelled: no scan";
    EXPECT_TRUE (editor.getSynthView ().scanRunning != nullptr);
}

TEST (EditorHandlers, APluginEditorDocksInTheSynthViewAndGoesBeforeItsInstance)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = editor.getSynthView ();
    view.setSize (1000, 700);
    auto pluginEditor = std::make_unique<juce::Component> ();
    pluginEditor->setSize (600, 400);
    // A SafePointer turns null when its component is deleted. It can therefore tell an editor that
    // was destroyed from one that was merely taken off the view.
    juce::Component::SafePointer<juce::Component> docked (pluginEditor.get ());
    view.setPluginEditor (std::move (pluginEditor), "Some Synth");
    EXPECT_TRUE (view.hasPluginEditor);
    EXPECT_EQ (docked->getParentComponent (), &view);
    EXPECT_FALSE (view.browser.isVisible ());
    EXPECT_EQ (view.getPluginEditorName (), "Some Synth");
    // The view is 1000 wide and the editor 600, so it is centred from x = 200 to 800 with its
    // middle at 500, and it keeps its own size because it fits.
    EXPECT_EQ (docked->getBounds ().getCentreX (), 500);
    EXPECT_EQ (docked->getWidth (), 600);
    EXPECT_EQ (docked->getHeight (), 400);
    // Too large for the view: it is given what room there is.
    auto big = std::make_unique<juce::Component> ();
    big->setSize (3000, 3000);
    juce::Component::SafePointer<juce::Component> large (big.get ());
    view.setPluginEditor (std::move (big), "Big");
    EXPECT_EQ (docked.getComponent (), nullptr) << "the first editor went";
    EXPECT_LE (large->getRight (), 1000);
    EXPECT_LE (large->getBottom (), 700);
    // Unloading the hosted synth takes the editor away first, and the browser comes back.
    editor.getSynthLoads ().unloadHostedSynth ();
    EXPECT_EQ (large.getComponent (), nullptr);
    EXPECT_FALSE (view.hasPluginEditor);
    EXPECT_TRUE (view.browser.isVisible ());
}

// A new MIDI output is a new receiver: the block after the choice announces the bend ranges
// again and starts the sounding notes afresh, without waiting for the transport to stop.
TEST (EditorMidiSettings, ChoosingAnOutputResendsTheBendRangesInTheNextBlock)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 1000);
    // The note lasts 64 beats, so it is still sounding through the few blocks of about 10.7 ms
    // that follow, and the output is changed in the middle of it.
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 64.0).withId (1)});
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 512);
    const auto block = [&]
    {
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
        int rangeChannels = 0;
        for (const auto m : midi)
        {
            const auto msg = m.getMessage ();
            // Controller 100 with value 0 selects the registered parameter for the pitch bend
            // range. Counting it on channels 2 to 15 gives 14 when each of them is set up once;
            // channels 1 and 16, which can manage an MPE zone, are left out of the count.
            rangeChannels += msg.isControllerOfType (100) && msg.getControllerValue () == 0 && msg.getChannel () >= 2
                             && msg.getChannel () <= 15;
        }
        return rangeChannels;
    };
    EXPECT_EQ (block (), 14) << "the first block sets the zone up";
    // The blocks after the first must not repeat the ranges. Without this check the 14 found after
    // the choice could just as well come from ranges that are sent in every block.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (block (), 0);
    editor.showMidiSettingsDialog (2); // MIDI OUT
    auto* dialog = editor.getMidiSettings ().getDialog ();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->onOutputChosen);
    // An empty choice closes the port, and even that counts as a new receiver. The transport keeps
    // running, so the 14 range messages in the next block are due to the choice alone.
    dialog->onOutputChosen ({}); // the output menu's "None - host only"
    EXPECT_EQ (block (), 14) << "the ranges go out again after the output changed";
}
