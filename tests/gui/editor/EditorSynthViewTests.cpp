/*
 * Runs real processor and editor pairs through the synth view: parameter lanes, the effects mixer,
 * window fitting, built-in instrument pages, and loading, docking and floating a hosted plug-in.
 * Fake plug-in instances go straight into the synth host and bare components stand for plug-in
 * editors, so a test decides when a synth appears and how large its editor is. Where the editor
 * follows the processor by polling, a test makes its change, runs the editor's tick by hand and
 * then checks. Application settings and the list of hosted editor windows are shared by the whole
 * process, so tests that touch them put them back or clear them before they end.
 */
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/FileWriting.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "gui/hosting/HostedEditorWindows.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "model/NoteSequence.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/FakePluginInstance.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Filters a copy of the sequence's lanes by controller number. The result is a snapshot: after
// another lane is added it must be fetched again, as the first test does for its second parameter.
std::vector<CCAutomationLane> lanesDriving (const NoteSequence& seq, int controller)
{
    std::vector<CCAutomationLane> found;
    for (const auto& lane : seq.getCCLanesCopy ())
        if (lane.cc == controller)
            found.push_back (lane);
    return found;
}

struct MenuItem
{
    juce::String text;
    bool enabled;
};
// Separators are left out, so an index into the result counts the choices a user can see. Texts
// are copied, which lets callers pass a temporary menu and keep the result after it is gone.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (! it.getItem ().isSeparator)
            items.push_back ({it.getItem ().text, it.getItem ().isEnabled});
    return items;
}
} // namespace

// Adding a lane has three effects that are checked together: the roll comes to the front, the
// expression panel opens, and the lane becomes the panel's active one. Asking again for the same
// parameter must repeat these without a second lane.
TEST (EditorSynthView, AParameterLaneIsMadeOnceAndShownInTheLanePanel)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    auto& roll = editor.getPianoRoll ();
    // Parameter lanes are numbered downwards from firstParameter, so parameter 100 has
    // firstParameter - 100 and parameter 101 has one less. That is why the second parameter's lane
    // is looked up under controller - 1.
    const int controller = CCAutomationLane::firstParameter - 100;
    editor.addParameterLane (100, {});
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll) << "the roll shows the lane";
    auto lanes = lanesDriving (roll.getSequence (), controller);
    ASSERT_EQ (lanes.size (), 1u);
    // The index counts from 0 and the default name from 1, so parameter 100 with an empty name
    // becomes "Param 101".
    EXPECT_EQ (lanes[0].name, "Param 101") << "an unmapped parameter without a name";
    EXPECT_TRUE (roll.isExpressionPanelOpen ());
    EXPECT_EQ (roll.rollView.lanePanel.activeCcLaneId, lanes[0].id);

    // The panel is closed first, so finding it open afterwards proves that the repeated call
    // opened it even though it made no lane.
    roll.setExpressionPanelOpen (false);
    editor.addParameterLane (100, "Cutoff");
    EXPECT_EQ (lanesDriving (roll.getSequence (), controller).size (), 1u) << "the same lane again";
    EXPECT_TRUE (roll.isExpressionPanelOpen ());

    editor.addParameterLane (101, "Resonance");
    lanes = lanesDriving (roll.getSequence (), controller - 1);
    ASSERT_EQ (lanes.size (), 1u);
    EXPECT_EQ (lanes[0].name, "Resonance");
    EXPECT_EQ (roll.rollView.lanePanel.activeCcLaneId, lanes[0].id);

    // The count covers every lane instead of one controller, so a lane made under an unexpected
    // number would be noticed too. The two indexes tried, 128 and -1, are the nearest ones outside
    // 0 to 127.
    const auto before = roll.getSequence ().getCCLanesCopy ().size ();
    editor.addParameterLane (128, "none");
    editor.addParameterLane (-1, "none");
    EXPECT_EQ (roll.getSequence ().getCCLanesCopy ().size (), before) << "only the 128 mappable parameters";
}

// The row count is tested first as a plain function of the four loaded flags, then through a panel
// whose processor has no effects loaded.
TEST (EditorSynthView, TheMixerShowsItsSlotsUpToOneEmptyRowAfterTheLastLoaded)
{
    struct Case
    {
        std::array<bool, 4> loaded;
        int rows;
    };
    // The expected count is the last loaded index plus 2, capped at the four slots. With slots 0
    // and 2 loaded that is 4, and the empty slot 1 between them still has its row; with slot 3
    // loaded the sum would be 5 and the cap gives 4; with nothing loaded one empty row remains.
    for (const auto& c : {Case{{false, false, false, false}, 1}, Case{{true, false, false, false}, 2},
                          Case{{false, true, false, false}, 3}, Case{{true, false, true, false}, 4},
                          Case{{false, false, false, true}, 4}, Case{{true, true, true, true}, 4}})
        EXPECT_EQ (FxMixerPanel::visibleSlotRows (c.loaded), c.rows);

    QuirkstaveAudioProcessor processor;
    FxMixerPanel panel (processor);
    EXPECT_EQ (panel.visibleSlotRows (), 1);
    // The sum is scaled first and then cut to a whole number. At a scale of 1 it is 291, and the
    // two extra rows below add 30 each after the scaling, which makes 351.
    EXPECT_EQ (panel.preferredHeight (), (int) ((44 + 247) * currentUiScale ()));
    panel.extraRows = 2;
    EXPECT_EQ (panel.preferredHeight (), (int) ((44 + 247) * currentUiScale ()) + 60) << "extra rows unscaled";
}

// Follows one request from the mixer through the processor's mapping table to a lane in the roll,
// then repeats it by the menu to show that neither a second parameter nor a second lane is made.
TEST (EditorSynthView, AutomatingASlotsMixMapsOneParameterAndOpensItsLane)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& mixer = const_cast<FxMixerPanel&> (editor.getMixerPanel ());

    const auto items = itemsOf (mixer.slotMenu (1));
    // The order matters beyond looks: the choices 1, 3 and 4 applied further down are the places
    // of Automate, Enable and Bypass in this list, counted from 1.
    const std::vector<juce::String> texts{"Automate Mix in Expression Lane",
                                          "Open Editor",
                                          "Enable",
                                          "Bypass",
                                          "Move Up",
                                          "Move Down",
                                          "Replace...",
                                          "Remove"};
    ASSERT_EQ (items.size (), texts.size ());
    for (size_t i = 0; i < texts.size (); ++i)
        EXPECT_EQ (items[i].text, texts[i]);

    // A parameter that drives another slot's mix is not free; an unmapped one is.
    int firstFree = -1;
    // A hosted parameter of -1 marks an entry as unmapped. The second condition ends the loop at
    // the first such entry, and firstFree stays -1 if all 128 are taken.
    for (int i = 0; i < 128 && firstFree < 0; ++i)
        if (processor.getMappableParameter (i)->getHostedParam () == -1)
            firstFree = i;
    ASSERT_GE (firstFree, 0);
    // Slots count from 0 here and from 1 in names, so slot 3 is "FX 4 Mix". Occupying the first
    // free entry forces the mixer to look further for slot 1.
    processor.setParamMapping (firstFree, -2, "FX 4 Mix", 3);

    const int index = mixer.automateSlotMix (1);
    // Equality would mean that the mixer had taken over the entry just given to slot 3, and a
    // negative index that it had found none.
    ASSERT_GT (index, firstFree);
    // In a target the first number, -2, says that an effect slot's mix is driven, and the second
    // is the slot counted from 0.
    EXPECT_EQ (processor.getMappableParameter (index)->getTarget (), std::make_pair (-2, 1));
    EXPECT_EQ (processor.getMappableParameter (index)->getMappedName (), "FX 2 Mix");
    EXPECT_EQ (mixer.automateSlotMix (1), index) << "the slot's parameter again";

    // The mixer's callback gives the parameter its lane, named after the mix, in the roll.
    const auto lanes = lanesDriving (editor.getPianoRoll ().getSequence (), CCAutomationLane::firstParameter - index);
    ASSERT_EQ (lanes.size (), 1u);
    EXPECT_EQ (lanes[0].name, "FX 2 Mix");

    // The menu's answer does the same, once; Bypass and Enable follow the slot's state.
    mixer.applySlotMenuChoice (1, 1);
    EXPECT_EQ (lanesDriving (editor.getPianoRoll ().getSequence (), CCAutomationLane::firstParameter - index).size (),
               1u);
    mixer.applySlotMenuChoice (1, 4);
    EXPECT_TRUE (mixer.isRowBypassed (1));
    // Bypass is chosen a second time because a choice that toggled would switch the slot back on
    // here. Bypass and Enable each set a state, whatever the state was.
    mixer.applySlotMenuChoice (1, 4);
    EXPECT_TRUE (mixer.isRowBypassed (1)) << "Bypass twice stays bypassed";
    mixer.applySlotMenuChoice (1, 3);
    EXPECT_FALSE (mixer.isRowBypassed (1));
}

// Uses a real window on the desktop, because fitting and dragging work on the window around the
// editor and on the display it is on. Fitting is tried without a docked editor first, then with
// one that the window is too small to show.
TEST (EditorSynthView, FitWindowSizesTheWindowAroundTheDockedEditorAndTheSynthViewDragsIt)
{
    QuirkstaveAudioProcessor processor;
    auto* editor = new QuirkstaveAudioProcessorEditor (processor);
    juce::DocumentWindow window ("Quirkstave", juce::Colours::black, juce::DocumentWindow::allButtons);
    // JUCE then draws the title bar itself, so the frame belongs to the window's own bounds.
    window.setUsingNativeTitleBar (false);
    // The window takes ownership of the editor and deletes it when the test ends. It is declared
    // after the processor, so the editor is gone before the processor it refers to.
    window.setContentOwned (editor, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.addToDesktop ();
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (window.getScreenBounds ());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    editor->setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    editor->getWindowFit ().fitToPlugin ();
    EXPECT_LE (editor->getScreenBounds ().getRight (), area.getRight ())
        << "no docked editor: 1400 x 850, then into the display";
    EXPECT_LE (editor->getScreenBounds ().getBottom (), area.getBottom ());
    EXPECT_GE (editor->getWidth (), 600);

    auto& view = editor->getSynthView ();
    auto plugin = std::make_unique<juce::Component> ();
    plugin->setSize (700, 500);
    // The view takes ownership of the component below. This pointer serves to read its size for as
    // long as it stays docked.
    auto* shown = plugin.get ();
    view.setPluginEditor (std::move (plugin), "Docked");
    editor->setSize (700, 450); // too small to show it
    editor->getWindowFit ().fitToPlugin ();
    EXPECT_EQ (shown->getWidth (), 700) << "the plug-in editor shows whole";
    EXPECT_EQ (shown->getHeight (), 500);
    // The plug-in's 700 pixels need 754 with the chrome, so the editor cannot have stayed at the
    // 700 set just above.
    EXPECT_GE (editor->getWidth (), 700 + 28 + 26) << "the editor and the view's chrome";

    // A drag on the synth view's own background moves the window by the pointer's way.
    const auto start = window.getPosition ();
    // A drag has to be begun before it moves anything and ends with endSynthDrag. The start
    // position was read after the fit, since fitting may itself move the window.
    editor->getWindowFit ().beginSynthDrag ();
    editor->getWindowFit ().dragSynth (30, 20);
    EXPECT_EQ (window.getPosition (), start + juce::Point<int> (30, 20));
    editor->getWindowFit ().endSynthDrag ();
    editor->getWindowFit ().dragSynth (90, 90);
    EXPECT_EQ (window.getPosition (), start + juce::Point<int> (30, 20)) << "no drag after the release";
    view.clearPluginEditor ();
}

// The Fit button around a small docked editor keeps the least size of 900 x 400 at the interface
// scale, fractional or below 100 %, within the room the display leaves.
TEST (EditorSynthView, FitWindowAroundASmallDockedEditorKeepsTheScaledLeastWidth)
{
    for (const int percent : {75, 150})
    {
        // The scale is set before the editor is built, so its layout is made at this scale, and it
        // is given back at the end of each round of the loop.
        test::ScopedUiScale scale (percent);
        QuirkstaveAudioProcessor processor;
        auto* editor = new QuirkstaveAudioProcessorEditor (processor);
        juce::DocumentWindow window ("Quirkstave", juce::Colours::black, juce::DocumentWindow::allButtons);
        window.setUsingNativeTitleBar (false);
        window.setContentOwned (editor, true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        window.addToDesktop ();
        const auto* display =
            juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (window.getScreenBounds ());
        ASSERT_NE (display, nullptr);
        const auto area = display->userArea;

        editor->setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        auto& view = editor->getSynthView ();
        auto plugin = std::make_unique<juce::Component> ();
        plugin->setSize (120, 80);
        view.setPluginEditor (std::move (plugin), "Docked");
        // The test goes through the view's callback instead of calling the window fit directly, so
        // the connection between the two is covered as well.
        ASSERT_TRUE (view.onFitWindow != nullptr);
        view.onFitWindow ();

        // Gives 675 at 75 % and 1350 at 150 %.
        const int least = (int) (900 * percent / 100.0);
        // The window, frame and all, is kept 8 px inside the display on each side.
        const int room = area.getWidth () - 2 * 8 - (window.getWidth () - editor->getWidth ());
        // A display can be too narrow for the least width. If the room is 1200 at 150 %, the
        // editor has to reach 1200 and not 1350.
        EXPECT_GE (editor->getWidth (), juce::jmin (least, room)) << percent << " %";
        // The least width is the larger term in both rounds, 675 against 450 and 1350 against 900.
        // A plug-in of 120 x 80 therefore must not leave the window any wider than the least
        // width.
        EXPECT_LE (editor->getWidth (), juce::jmax (least, (int) (600 * percent / 100.0))) << percent << " %";
        view.clearPluginEditor ();
    }
}

// A choice has to reach two places, the application settings and the scanner's own map, and the
// browser has to be rebuilt after it. The cases run on one editor in order, each starting from the
// map the last one left.
TEST (EditorSynthView, ASynthsColumnChoiceIsKeptByNameAndTheBrowserIsRebuilt)
{
    auto& settings = AppSettings::instance ();
    // The user's own choices are set aside here, so the expected maps below can be compared whole.
    const auto kept = settings.synthTierOverrides;
    settings.synthTierOverrides.clear ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = editor.getSynthView ();

    const auto items = itemsOf (EditorSynthLoads::synthColumnMenu ());
    ASSERT_EQ (items.size (), 3u);
    EXPECT_EQ (items[0].text, "Move to MPE COMPATIBLE");
    EXPECT_EQ (items[1].text, "Move to BASIC MIDI ONLY");
    EXPECT_EQ (items[2].text, "Use the database's rating");

    struct Case
    {
        const char* name;
        int item;
        std::map<juce::String, int> after;
    };
    // Names are trimmed and put in lower case to form the key: "  Some Synth " is stored as "some
    // synth". Item 1 stores 0, item 2 stores 1 in the same entry, and item 3 erases the entry,
    // here found although the name is given in capitals.
    for (const auto& c : {Case{"  Some Synth ", 1, {{"some synth", 0}}}, Case{"Some Synth", 2, {{"some synth", 1}}},
                          Case{"Other", 3, {{"some synth", 1}}}, // nothing to forget
                          Case{"   ", 1, {{"some synth", 1}}},   // no name: no setting
                          Case{"SOME SYNTH", 3, {}}})
    {
        // Read anew for each case, so one rebuild is expected per choice, even where the map does
        // not change.
        const int rebuilds = view.getBrowserRebuilds ();
        editor.getSynthLoads ().applySynthColumnChoice (c.name, c.item);
        EXPECT_EQ (settings.synthTierOverrides, c.after) << c.name << " " << c.item;
        EXPECT_EQ (view.getBrowserRebuilds (), rebuilds + 1) << "rebuilt in every case";
        // The scanner's map is read under the scanner's mutex. The lock ends with the loop's body
        // and so is released before the next choice is applied.
        const std::lock_guard<std::mutex> lock (processor.getPluginScanner ().getMutex ());
        EXPECT_EQ (processor.getPluginScanner ().tierOverrides, c.after);
    }
    // The map from before the test is put back and then saved, so the entries made by the cases do
    // not stay in the stored settings.
    settings.synthTierOverrides = kept;
    settings.save ();
}

// The plug-in comes and goes through the processor's host without any call to the editor, so a
// tick is what lets the editor notice.
TEST (EditorSynthView, TheSynthViewFollowsAPluginLoadedOrUnloadedElsewhere)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    // This tick settles the editor on the empty host. The refresh count is read after it, so a
    // later rise comes from the plug-in and not from start-up.
    tick.run ();
    auto& tab = editor.getHeader ().synthTabButton;
    const auto refreshes = editor.getMappingStrip ().getRefreshCount ();
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (
        std::make_unique<test::FakePluginInstance> (4, "Far Synth")));
    tick.run ();
    EXPECT_EQ (tab.label, "Far Synth");
    EXPECT_GT (editor.getMappingStrip ().getRefreshCount (), refreshes);
    processor.getParts ().getSynthHost ().unloadPlugin ();
    tick.run ();
    EXPECT_EQ (tab.label, "Synth");
}

// No tick is run here: both the editor and the voice panel's host must give the current latency
// whenever they are asked, after a load and after an unload alike.
TEST (EditorSynthView, TheHostedSynthsLatencyReachesTheVoicePanel)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    EditorVoicePanelHost host (editor);
    EXPECT_EQ (editor.hostedInstrumentLatency (), 0);
    auto fake = std::make_unique<test::FakePluginInstance> (1, "Slow Synth");
    fake->setLatencySamples (4800);
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (std::move (fake)));
    EXPECT_EQ (editor.hostedInstrumentLatency (), 4800);
    EXPECT_EQ (host.liveStatus ().hostedSynthLatency, 4800);
    processor.getParts ().getSynthHost ().unloadPlugin ();
    EXPECT_EQ (editor.hostedInstrumentLatency (), 0);
    EXPECT_EQ (host.liveStatus ().hostedSynthLatency, 0);
}

// The processor's reported latency changes on a tick, and its listeners hear of a change once.
// Ticks that find the same latency must stay silent.
TEST (EditorSynthView, TheHostIsToldTheHostedSynthsLatencyOnTheNextTick)
{
    // Counts the notices that carry a latency change and passes over those about anything else. It
    // is declared before the processor, so it outlives it, and it is removed again at the end.
    struct LatencyNotices final : juce::AudioProcessorListener
    {
        int count = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            count += details.latencyChanged ? 1 : 0;
        }
    } notices;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    processor.addListener (&notices);
    auto& tick = editor.getTick ();
    tick.run ();
    EXPECT_EQ (processor.getLatencySamples (), 0);
    // Notices from the first tick are left out by comparing with this count instead of with zero.
    const int before = notices.count;

    auto fake = std::make_unique<test::FakePluginInstance> (1, "Slow Synth");
    fake->setLatencySamples (4800);
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (std::move (fake)));
    tick.run ();
    EXPECT_EQ (processor.getLatencySamples (), 4800);
    EXPECT_EQ (notices.count, before + 1);
    tick.run ();
    EXPECT_EQ (notices.count, before + 1) << "told once, not at every tick";

    // Not heard, the synth delays nothing.
    processor.getParts ().getSketchSettings ().internalAudioEnabled = false;
    tick.run ();
    EXPECT_EQ (processor.getLatencySamples (), 0);
    processor.getParts ().getSketchSettings ().internalAudioEnabled = true;
    tick.run ();
    EXPECT_EQ (processor.getLatencySamples (), 4800);
    processor.getParts ().getSynthHost ().unloadPlugin ();
    tick.run ();
    EXPECT_EQ (processor.getLatencySamples (), 0);
    // The four notices are the four changes: 0 to 4800 on loading, back to 0 with the internal
    // audio off, 4800 with it on again, and 0 after the unload. The tick that changed nothing
    // added none.
    EXPECT_EQ (notices.count, before + 4);
    processor.removeListener (&notices);
}

// The offer depends on the plug-in's name, compared without regard to case, and on output mode 0.
// It is made once for a loaded instance, and the next load brings it back.
TEST (EditorSynthView, AHostedVitalIsOfferedItsMpeStepsOncePerLoad)
{
    const struct
    {
        const char* name;
        int outputMode;
        bool offered;
    } cases[] = {{"Vital", 0, true}, {"vital", 0, true}, {"Dexed", 0, false}, {"Vital", 1, false}};
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        processor.getParts ().getSketchSettings ().midiOutputMode = c.outputMode;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        // A check with nothing hosted must show no dialog, and must not use up the offer due to
        // the instance adopted next.
        editor.checkVitalSetup ();
        EXPECT_EQ (editor.getConfirmDialog (), nullptr) << "nothing hosted";
        ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (
            std::make_unique<test::FakePluginInstance> (1, c.name)));
        ++processor.getParts ().getSynthHost ().generation; // as a finished load leaves it
        editor.getTick ().run ();
        auto* dialog = editor.getConfirmDialog ();
        ASSERT_EQ (dialog != nullptr, c.offered) << c.name << " " << c.outputMode;
        // Where no offer was expected the round ends here, since the rest needs a dialog.
        if (dialog == nullptr)
            continue;
        EXPECT_EQ (dialog->getTitle (), juce::String ("Set up ") + c.name + " for MPE?");
        // Escape declines the offer. Messages are pumped before the next tick so that the dialog
        // has closed, and a dialog found then would be a new one.
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::pumpMessages (20);
        editor.getTick ().run ();
        EXPECT_EQ (editor.getConfirmDialog (), nullptr) << "asked once for this instance";
        processor.getParts ().getSynthHost ().unloadPlugin ();
        ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (
            std::make_unique<test::FakePluginInstance> (1, c.name)));
        // The second instance has the same name as the first. The generation is raised again, as
        // after the first load, so that it counts as a new one.
        ++processor.getParts ().getSynthHost ().generation;
        editor.checkVitalSetup ();
        ASSERT_NE (editor.getConfirmDialog (), nullptr) << "and again for the next one";
        editor.getConfirmDialog ()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::pumpMessages (20);
    }
}

// A tick that finds the offer blocked has to put it off, not drop it: the same load is offered on
// a later tick, with no new instance and no new generation.
TEST (EditorSynthView, TheVitalOfferWaitsForAToolWindowOverTheRollToClose)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getSketchSettings ().midiOutputMode = 0;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& roll = editor.getPianoRoll ();
    roll.launchers.showKeyboardMidiDialog ();
    ASSERT_NE (roll.toolWindows.keyboardMidiDialog, nullptr);
    ASSERT_TRUE (
        processor.getParts ().getSynthHost ().adoptInstance (std::make_unique<test::FakePluginInstance> (1, "Vital")));
    ++processor.getParts ().getSynthHost ().generation;
    editor.getTick ().run ();
    EXPECT_EQ (editor.getConfirmDialog (), nullptr) << "not over the window";
    // Hiding the dialog is enough to let the offer through; the object itself need not be
    // destroyed.
    roll.toolWindows.keyboardMidiDialog->setVisible (false);
    editor.getTick ().run ();
    ASSERT_NE (editor.getConfirmDialog (), nullptr) << "asked once it is gone";
    editor.getConfirmDialog ()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpMessages (20);
}

// The view learns this on a tick, from the strip's visibility and its status text together.
TEST (EditorSynthView, TheSynthViewKnowsWhetherTheMappingStripShowsOverIt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& strip = editor.getMappingStrip ();
    strip.setVisible (true);
    editor.getTick ().run ();
    // A visible strip counts as shown when its status text is empty. The expected value is taken
    // from the strip, so the test holds whether or not there is a status at that moment.
    EXPECT_EQ (editor.getSynthView ().isStripShown (), strip.getStatus ().isEmpty ());
    strip.setVisible (false);
    editor.getTick ().run ();
    EXPECT_FALSE (editor.getSynthView ().isStripShown ());
}

// The entry has to follow the docking itself: it is made when the view is given the component and
// is gone once the view is cleared.
TEST (EditorSynthView, ADockedPluginEditorsWindowIsListedWhileItShows)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& view = editor.getSynthView ();
    auto plugin = std::make_unique<juce::Component> ();
    auto* shown = plugin.get ();
    view.setPluginEditor (std::move (plugin), "Docked");
    EXPECT_TRUE (hostededitors::isRegistered (shown));
    view.clearPluginEditor ();
    EXPECT_FALSE (hostededitors::isRegistered (shown));
    // A count of zero also rules out an entry left under another component. The list is shared by
    // the process, so this relies on other tests clearing the editors they docked.
    EXPECT_EQ (hostededitors::registeredCount (), 0u);
}

TEST (EditorSynthView, ThePlaylistFollowsItsSettingOnEveryTick)
{
    auto& settings = AppSettings::instance ();
    const bool kept = settings.playlistOpen;
    // Closed before the editor is built, so the first tick has a known state to show whatever the
    // user's setting was.
    settings.playlistOpen = false;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.getTick ().run ();
    EXPECT_FALSE (editor.playlistView.isVisible ());
    settings.playlistOpen = true; // another window of the process opened it
    editor.getTick ().run ();
    EXPECT_TRUE (editor.playlistView.isVisible ());
    settings.playlistOpen = false;
    editor.getTick ().run ();
    EXPECT_FALSE (editor.playlistView.isVisible ());
    settings.playlistOpen = kept;
}

// Space is polled: every call to handOverSpace compares the key with its state at the last call,
// and a change from up to down counts as a press. The press reaches the roll if a plug-in is
// hosted and the focus is inside its window.
TEST (EditorSynthView, ASpacePressThePluginsWindowTookReachesTheRollOnce)
{
    auto& settings = AppSettings::instance ();
    const bool kept = settings.synthSpaceLock;
    settings.synthSpaceLock = true;
    QuirkstaveAudioProcessor processor;
    auto* editor = new QuirkstaveAudioProcessorEditor (processor);
    juce::DocumentWindow window ("Quirkstave", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setContentOwned (editor, true);
    window.setVisible (true);
    window.addToDesktop ();
    auto& tick = editor->getTick ();
    // The probes below capture these two by reference, so changing a variable changes what the
    // next poll sees without a real key or focus.
    bool down = false, inside = true;
    tick.spaceDownProbe = [&] { return down; };
    // A null native handle counts as no focus. The window is therefore put on the desktop first,
    // since that is what gives it a handle.
    tick.focusInsideProbe = [&] (void* native) { return inside && native != nullptr; };
    const auto press = [&] (bool nowDown)
    {
        down = nowDown;
        tick.handOverSpace ();
    };
    press (true);
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ())
        << "no plug-in: Space is the plug-in's own business";
    // The key is let go before the plug-in arrives. Without this the next call would see a key
    // still held and not a new press.
    press (false);
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (std::make_unique<test::FakePluginInstance> (2)));
    press (true);
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ()) << "the roll's Space plays";
    press (true);
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ()) << "held: one press";
    press (false);
    // With the focus elsewhere the press must not be handed over. Playback goes on; a press that
    // reached the roll would have stopped it.
    inside = false; // the focus is on the window itself
    press (true);
    EXPECT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    press (false);
    inside = true;
    // This is the second press to reach the roll, so it stops playback. It would start it again if
    // the press made outside had been counted.
    press (true);
    EXPECT_FALSE (processor.getTransportAndPreview ().isPlaying ()) << "the second press stops";
    processor.getParts ().getSynthHost ().unloadPlugin ();
    settings.synthSpaceLock = kept;
}

// The strip's Detach with a hosted plug-in's editor showing floats that editor in its own window
// and the strip's button says Re-dock; pressed again it docks and says Detach. The automation
// switch shows the side panel beside the synth view with the strip's slot controls in it.
TEST (EditorSynthView, DetachFloatsTheHostedEditorAndAutomationShowsTheSidePanel)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    // The built-in page is hidden, and the view shown below, by hand, so the docked editor is on
    // the visible page whichever one the tab had chosen.
    editor.getSynthShell ().setVisible (false);
    auto& view = editor.getSynthView ();
    auto& strip = editor.getMappingStrip ();
    view.setVisible (true);
    strip.setSynthInfo ("Some Synth", "MPE ready", 0);
    auto plugin = std::make_unique<juce::Component> ();
    plugin->setSize (500, 300);
    // Ownership moves to the view in the next line. A SafePointer turns null if the component is
    // deleted, so finding it set after re-docking shows that the same component came back.
    juce::Component::SafePointer<juce::Component> shown (plugin.get ());
    view.setPluginEditor (std::move (plugin), "Some Synth");
    ASSERT_TRUE (strip.onDetach);
    strip.onDetach ();
    EXPECT_TRUE (view.isFloating ());
    EXPECT_TRUE (strip.isFloating ());
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");
    // The same callback works both ways and goes by whether the editor floats at the moment.
    strip.onDetach ();
    EXPECT_FALSE (view.isFloating ());
    ASSERT_NE (shown.getComponent (), nullptr);
    EXPECT_EQ (shown->getParentComponent (), &view);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Detach");

    // A triggered click is delivered by the message loop and not inside this call, so the loop
    // runs for a moment before the result is checked.
    strip.automationButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_TRUE (strip.automationOn);
    EXPECT_TRUE (editor.getAutomationPanel ().isVisible ());
    // The strip's slot box is one component that changes parents: it sits in the side panel while
    // automation is on and returns to the mixer afterwards.
    EXPECT_EQ (strip.slotBox.getParentComponent (), &editor.getAutomationPanel ());
    EXPECT_EQ (view.getX (), editor.getAutomationPanel ().getRight ()) << "the synth view moves over";
    strip.automationButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_FALSE (editor.getAutomationPanel ().isVisible ());
    EXPECT_EQ (strip.slotBox.getParentComponent (), &editor.getMixerPanel ()) << "back in the mixer";
    view.clearPluginEditor ();
}

// The SF Loader page is the SoundFont panel bound to the processor's player; its selector switches
// to the other built-in instruments through the window.
TEST (EditorSynthView, TheSfLoaderPageIsTheSoundFontPanelOfTheProcessorsPlayer)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    editor.selectBuiltInInstrument (2, false);
    auto& shell = editor.getSynthShell ();
    EXPECT_EQ (shell.getCurrentTab (), 2);
    EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Quirkstave SF Loader");
    // The cast gives null if the shell shows any other kind of panel, so the assertion below also
    // checks which page was built.
    auto* panel = dynamic_cast<BuiltInSoundFontPanel*> (shell.getCurrentPanel ());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isAttached ());
    EXPECT_EQ (panel->fontLine (), "No SoundFont loaded");
    ASSERT_TRUE (panel->onSelectInstrument);
    // The panel passes the index to the editor, which switches the shell's page and the strip's
    // name together: 1 is the sampler, as 2 was the SoundFont loader. The old panel is not read
    // after the switch.
    panel->onSelectInstrument (1);
    EXPECT_EQ (shell.getCurrentTab (), 1);
    EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Quirkstave Sampler");
}

// Docking, floating and re-docking a plug-in's editor each leave a line in the host breadcrumbs.
TEST (EditorSynthView, DockingFloatingAndRedockingLeaveHostBreadcrumbs)
{
    const auto log = hostBreadcrumbFile ();
    log.getParentDirectory ().createDirectory ();
    // An old log is removed, so the counts below start from nothing.
    log.deleteFile ();
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& view = editor->getSynthView ();
    // Reads the file afresh at every call. The trim matters for counting: the line break at the
    // end would otherwise add an empty last line.
    auto lines = [&] { return juce::StringArray::fromLines (log.loadFileAsString ().trim ()); };
    auto plugin = std::make_unique<juce::Component> ();
    plugin->setSize (400, 300);
    view.setPluginEditor (std::move (plugin), "Docked");
    // A missing file counts as no lines, so the check fails with its message instead of reading
    // nothing. Later stages must exceed the count before them, which leaves room for more than one
    // line per step.
    const auto docked = log.existsAsFile () ? lines ().size () : 0;
    EXPECT_GE (docked, 1) << "docking writes a breadcrumb";
    view.detachEditor (true);
    test::pumpMessages (20);
    ASSERT_TRUE (view.isFloating ());
    const auto floated = log.existsAsFile () ? lines ().size () : 0;
    EXPECT_GT (floated, docked) << "floating writes a breadcrumb";
    view.detachEditor (false);
    test::pumpMessages (20);
    EXPECT_FALSE (view.isFloating ());
    EXPECT_GT (log.existsAsFile () ? lines ().size () : 0, floated) << "re-docking writes a breadcrumb";
    if (log.existsAsFile ())
    {
        for (const auto& line : lines ())
        {
            EXPECT_TRUE (line.contains ("  [host] ")) << line;
        }
    }
    view.destroyFloatingWindow ();
    view.clearPluginEditor ();
    editor.reset ();
    // Deleted last, so lines written while the floating window and the editor are taken down go
    // with it.
    log.deleteFile ();
}

// A window opened over a synth that is already loaded shows its editor docked; only a load seen
// later asks for the floating window the synth's choice names.
TEST (EditorSynthView, AWindowOpenedOverALoadedSynthShowsItsEditorDocked)
{
    auto& settings = AppSettings::instance ();
    const bool floatsBefore = settings.synthOpensDetached;
    // Turned on so that a load would float its editor. A docked editor at the end then shows that
    // a synth found at opening is treated differently.
    settings.synthOpensDetached = true;
    QuirkstaveAudioProcessor processor;
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (
        std::make_unique<test::FakePluginInstance> (4, "Docked Synth")));
    {
        // The editor lives in a block of its own, so it is gone before the setting is put back.
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        editor.addToDesktop (0);
        editor.setVisible (true);
        auto& view = editor.getSynthView ();
        // Set before the first tick, because that tick creates the editor for the synth it finds.
        view.onCreateEditor = []
        {
            auto c = std::make_unique<juce::Component> ();
            c->setSize (400, 300);
            return c;
        };
        editor.getTick ().run ();
        ASSERT_NE (view.getPluginEditor (), nullptr);
        // Messages run for 900 ms before the check, because a floating window that was asked for
        // later, through the message loop, would not show right after the tick.
        const auto until = juce::Time::getMillisecondCounter () + 900;
        while (juce::Time::getMillisecondCounter () < until)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        EXPECT_FALSE (view.isFloating ()) << "the first tick floated the editor it found";
    }
    settings.synthOpensDetached = floatsBefore;
}

TEST (EditorSynthView, AFreshEditorOpensTheSynthViewOnTheBrowserWhileTheBuiltInSynthPlays)
{
    // A new instance plays the built-in synth; no built-in page was asked for in this window, so
    // the synth view offers the plug-in browser.
    QuirkstaveAudioProcessor processor;
    ASSERT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_TRUE (editor.getSynthView ().isVisible ());
    EXPECT_FALSE (editor.getSynthShell ().isVisible ());
}

// Which page the synth tab shows depends on the instrument that plays and on what was last asked
// for in this window. The steps share one editor and run in order, so each depends on the state
// the last one left.
TEST (EditorSynthView, TheBuiltInPageShowsOnceAskedForUntilTheBrowserIsAskedFor)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& shell = editor.getSynthShell ();
    // Leaves the synth tab and returns, so the page is chosen anew and not just left over from the
    // step. Comparing the two visibilities as unequal demands exactly one page.
    const auto revisit = [&]
    {
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        EXPECT_NE (editor.getSynthView ().isVisible (), shell.isVisible ()) << "one page at a time";
        return shell.isVisible ();
    };
    std::vector<juce::String> files;
    struct Step
    {
        std::function<void ()> act;
        bool builtInPage;
        // The value -1 stands for steps that end on the browser, where the shell is hidden and its
        // tab is not checked.
        int shellTab;
        const char* what;
    };
    // The built-in synth still plays in the third step, so browsing has to cancel the request made
    // in the second. A change to the sampler, SoundFont or kit mode brings up its page without a
    // request, while the hosted mode with nothing loaded gives the browser.
    const std::vector<Step> steps{
        {[] {}, false, -1, "the built-in synth plays: the browser"},
        {[&] { editor.getMenus ().handleSynthMenuResult (50, files); }, true, 0, "the synth chosen: its page"},
        {[&] { shell.onBrowse (); }, false, -1, "the shell's browse: the browser again"},
        {[&] { processor.setInstrumentMode (InstrumentMode::sampler); }, true, 1, "a sampler plays: its page"},
        {[&] { processor.setInstrumentMode (InstrumentMode::soundFont); }, true, 2, "the SoundFont player's page"},
        {[&] { processor.setInstrumentMode (InstrumentMode::kit); }, true, 3, "the kit's page"},
        {[&] { processor.setInstrumentMode (InstrumentMode::hostedPlugin); }, false, -1, "nothing chosen: browser"},
        {[&] { editor.selectBuiltInInstrument (0, false); }, true, 0, "a panel's choice asks for the page"},
    };
    for (const auto& step : steps)
    {
        step.act ();
        EXPECT_EQ (revisit (), step.builtInPage) << step.what;
        if (step.shellTab >= 0)
        {
            EXPECT_EQ (shell.getCurrentTab (), step.shellTab) << step.what;
        }
    }
}

// The built-in synth keeps sounding while a plug-in file loads, from the browser or from its own
// page; the synth view shows the load meanwhile, and a failed load leaves the synth and its page.
TEST (EditorSynthView, TheBuiltInSynthPlaysOnWhileAPluginFileLoads)
{
    for (const bool fromItsPage : {false, true})
    {
        SCOPED_TRACE (fromItsPage ? "from the synth's page" : "from the browser");
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        ASSERT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
        std::vector<juce::String> files;
        // Asking by the menu makes the synth's page the one shown. Without it the same instrument
        // plays behind the browser, which is the other starting point.
        if (fromItsPage)
            editor.getMenus ().handleSynthMenuResult (50, files);
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        ASSERT_EQ (editor.getSynthShell ().isVisible (), fromItsPage);

        // No such file exists, so the load is bound to fail, but not within this call: the checks
        // that follow see it under way. The name shown is the file's name without its extension,
        // "Cool Synth".
        editor.getSynthLoads ().loadPluginFile (juce::File ("/nonexistent/folder/Cool Synth.vst3"));
        EXPECT_EQ (editor.getSynthLoads ().getLoadingName (), "Cool Synth");
        EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth) << "the load has not finished";
        EXPECT_TRUE (processor.usesBuiltInInstrument ());
        EXPECT_TRUE (editor.getSynthView ().isVisible ()) << "the synth view shows the load";
        EXPECT_FALSE (editor.getSynthShell ().isVisible ());
        EXPECT_EQ (editor.getSynthView ().pendingText, "Loading Cool Synth...");

        // The load ends while messages are pumped, for up to ten seconds. The assertion stops the
        // test if it is still running then, as the checks below describe a finished load.
        ASSERT_TRUE (test::pumpUntil ([&] { return ! editor.getSynthLoads ().isLoading (); }, 10000));
        EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth) << "no plug-in came: the synth plays on";
        EXPECT_EQ (editor.getSynthShell ().isVisible (), fromItsPage) << "the page shown before the load";
        EXPECT_NE (editor.getSynthView ().isVisible (), editor.getSynthShell ().isVisible ());
    }
}

// The plug-in is in place before the editor exists, so the editor saw no load take place. The
// strip's name and verdict have to come from what the first tick finds.
TEST (EditorSynthView, AReopenedEditorWithAPluginLoadedShowsItsMpeVerdictOnTheSynthView)
{
    QuirkstaveAudioProcessor processor;
    ASSERT_TRUE (processor.getParts ().getSynthHost ().adoptInstance (
        std::make_unique<test::FakePluginInstance> (4, "Nobody Knows Synth")));
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.getTick ().run ();
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Nobody Knows Synth");
    // The made-up name leads to the undecided verdict. Part of the text is compared, so the
    // wording around it may change.
    EXPECT_TRUE (editor.getMappingStrip ().getVerdict ().contains ("may or may not be MPE compatible"))
        << editor.getMappingStrip ().getVerdict ();
}
