#include "gui/editor/MainEditor.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiScale.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/PluginLoadBreadcrumbs.h"
#include "processor/BlockObservation.h"
#include "processor/EditorFactory.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/VoiceInput.h"
#include "settings/Folders.h"
#include "sketch/SketchContainer.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cstring>

#include <thread>

using namespace quirkstave;

namespace
{
juce::Rectangle<int> userArea ()
{
    const auto* d = displayUnderMouse ();
    return d != nullptr ? d->userArea : juce::Rectangle<int> ();
}
} // namespace

TEST (EditorLifecycle, AnInstanceAHostMakesTakesTheScaleItsDisplayFits)
{
    const auto area = userArea ();
    ASSERT_GT (area.getWidth (), 200) << "needs a display";
    auto& settings = AppSettings::instance ();
    const juce::ScopedValueSetter<bool> context (settings.pluginContext, false);
    const juce::ScopedValueSetter<int> fit (settings.uiScaleFit, 0);

    QuirkstaveAudioProcessor processor; // outside the standalone, as a host makes it

    EXPECT_TRUE (settings.pluginContext);
    EXPECT_EQ (settings.uiScaleFit, uiScaleFitForDisplay (area.getWidth (), area.getHeight ()));
}

TEST (EditorLifecycle, OpensAtTheStoredSizeWithinTheDisplay)
{
    const auto area = userArea ();
    ASSERT_GT (area.getWidth (), 200) << "needs a display";
    const struct
    {
        int percent, storedW, storedH;
    } table[] = {{100, 1400, 850}, {100, 0, 0}, {100, 5000, 4000}, {200, 0, 0}, {100, 900, 600}};
    for (const auto& row : table)
    {
        test::ScopedUiScale scale (row.percent);
        QuirkstaveAudioProcessor processor;
        processor.getParts ().getEditorHandOver ().editorViewState.editorW = row.storedW;
        processor.getParts ().getEditorHandOver ().editorViewState.editorH = row.storedH;
        QuirkstaveAudioProcessorEditor editor (processor);
        const float s = row.percent / 100.0f;
        const int minW = (int) (600 * s), minH = (int) (400 * s);
        const int w = juce::jmin (juce::jmax (row.storedW, minW), area.getWidth ());
        const int h = juce::jmin (juce::jmax (row.storedH, minH), area.getHeight () - 40);
        EXPECT_EQ (editor.getWidth (), w) << row.storedW << " at " << row.percent;
        EXPECT_EQ (editor.getHeight (), h) << row.storedH << " at " << row.percent;
        EXPECT_GE (editor.getConstrainer ()->getMinimumWidth (), 320);
        EXPECT_LE (editor.getConstrainer ()->getMinimumWidth (), juce::jmax (320, area.getWidth ()));
    }
}

TEST (EditorLifecycle, APlugInHasNoFullscreenButtonAndALockedTempo)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getHeader ().fullscreenButton.getParentComponent (), nullptr);
    EXPECT_NE (editor.getHeader ().synthTabButton.getParentComponent (), nullptr);
    EXPECT_TRUE (editor.getHeader ().bpmDisplay.lockedToHost);

    QuirkstaveAudioProcessor fx (QuirkstaveAudioProcessor::Edition::midiEffect);
    QuirkstaveAudioProcessorEditor fxEditor (fx);
    EXPECT_EQ (fxEditor.getHeader ().synthTabButton.getParentComponent (), nullptr);
    EXPECT_EQ (fxEditor.getHeader ().mixerNavButton.getParentComponent (), nullptr);
    EXPECT_EQ (fxEditor.getHeader ().soundButton.getParentComponent (), nullptr);
    auto& settings = AppSettings::instance ();
    const bool mixerOpen = settings.mixerPanelOpen;
    settings.mixerPanelOpen = true; // left open by the instrument edition, which shares the settings
    fxEditor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_EQ (fxEditor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_FALSE (fxEditor.getMixerPanel ().isVisible ()) << "the effect edition shows no mixer";
    settings.mixerPanelOpen = mixerOpen;
}

TEST (EditorLifecycle, TheFactoryTheDeliverablesRegisterBuildsTheEditor)
{
    QuirkstaveAudioProcessor processor;
    const auto saved = getEditorFactory ();
    setEditorFactory (nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> bare (processor.createEditor ());
    EXPECT_EQ (dynamic_cast<QuirkstaveAudioProcessorEditor*> (bare.get ()), nullptr) << "headless: a bare window";
    bare.reset ();
    setEditorFactory (&createMainEditor);
    std::unique_ptr<juce::AudioProcessorEditor> real (processor.createEditor ());
    EXPECT_NE (dynamic_cast<QuirkstaveAudioProcessorEditor*> (real.get ()), nullptr);
    real.reset ();
    setEditorFactory (saved);
}

TEST (EditorLifecycle, ViewStateRoundTripsThroughTheProcessor)
{
    QuirkstaveAudioProcessor processor;
    auto& vs = processor.getParts ().getEditorHandOver ().editorViewState;
    vs.view = {12.0f, 30.0f, 2.0f, 1.5f};
    vs.uiTool = 3;
    vs.uiTool2 = 1;
    vs.grid.triplet = true;
    vs.grid.fixed = 8;
    vs.uiFollow = 2;
    vs.uiMarker = 7.5;
    vs.loop.endBeat = 32.0;
    vs.loop.endManual = true;
    vs.loop.count = 3.0;
    vs.scale.highlight = true;
    vs.scale.root = 5;
    vs.scale.lock = true;
    vs.join.length = 0.5;
    vs.ramp.ext = true;
    vs.strum.direction = 1;
    vs.uiNoteLen = 0.25;
    vs.uiKbOctave = 6;
    vs.uiClean = true;
    vs.uiReveal = true;
    vs.uiExprH = 260;
    vs.uiLinkPanel = true;
    vs.noteNaming[5] = 42;
    vs.look.playheadThickness = 3.0f;
    processor.getParts ().getSketchLists ().savedDesigns.push_back ({"Warm", 0xffff0000, 0xff00ff00, 1, {}});
    const auto before = vs;

    KeySpelling spelling;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        EXPECT_EQ (roll.getView (), before.view);
        EXPECT_EQ (roll.getTool (), 3);
        EXPECT_EQ (roll.getGrid (), before.grid);
        EXPECT_EQ (roll.rollView.followMode, 2);
        EXPECT_EQ (roll.playheadMarker, 7.5);
        EXPECT_EQ (roll.getScale (), before.scale);
        EXPECT_EQ (roll.getJoin (), before.join);
        EXPECT_EQ (roll.exprAreaHeight, 260);
        EXPECT_TRUE (editor.linkPanelOpen) << "a plug-in keeps the Link panel";
        EXPECT_TRUE (roll.panels.linkPanelOpen) << "and the roll shows it";
        EXPECT_EQ (editor.loop, before.loop);
        ASSERT_EQ (roll.design.savedDesigns.size (), 1u);

        // The user changes the view and empties the design list.
        roll.setView (40.0f, 20.0f, 4.0f, 2.0f);
        roll.setTool (1, 0);
        roll.rollView.followMode = 0;
        roll.design.savedDesigns.clear ();
        spelling = roll.getNaming ().noteNaming ();
    }
    EXPECT_EQ (vs.view, (EditorViewState::View{40.0f, 20.0f, 4.0f, 2.0f}));
    EXPECT_EQ (vs.uiTool, 1);
    EXPECT_EQ (vs.uiFollow, 0);
    EXPECT_TRUE (processor.getParts ().getSketchLists ().savedDesigns.empty ()) << "an emptied list is stored empty";
    EXPECT_NE (vs.noteNaming[5], 42) << "the window stores its own note naming, not the one it was given";
    EXPECT_EQ (std::memcmp (vs.noteNaming.data (), spelling.letters.data (), sizeof (spelling.letters)), 0);
    EXPECT_EQ (vs.scale, before.scale);
    EXPECT_EQ (vs.ramp, before.ramp);
    EXPECT_EQ (vs.strum, before.strum);
    EXPECT_EQ (vs.uiNoteLen, 0.25);
    EXPECT_EQ (vs.uiKbOctave, 6);
    EXPECT_EQ (vs.loop, before.loop);
    EXPECT_EQ (vs.look, before.look);

    // Reopening shows what the last editor left.
    QuirkstaveAudioProcessorEditor again (processor);
    EXPECT_EQ (again.getPianoRoll ().getView (), vs.view);
    EXPECT_EQ (again.getPianoRoll ().getTool (), 1);
}

TEST (EditorLifecycle, RestoredValuesAreClamped)
{
    const struct
    {
        int edo, exprH, edoShown, exprShown;
    } table[] = {{0, 40, 1, 150}, {500, 150, 128, 150}, {19, 300, 19, 300}};
    for (const auto& row : table)
    {
        QuirkstaveAudioProcessor processor;
        processor.getParts ().getEditorHandOver ().editorViewState.uiEDO = row.edo;
        processor.getParts ().getEditorHandOver ().editorViewState.uiExprH = row.exprH;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getPianoRoll ().snapEdoDivisions (), row.edoShown);
        EXPECT_EQ (editor.getPianoRoll ().exprAreaHeight, row.exprShown);
    }
}

TEST (EditorLifecycle, TeardownWhileARenderAFrameListenerAndATakeRunLeavesNothingBehind)
{
    QuirkstaveAudioProcessor processor;
    auto& recorder = processor.getParts ().getInputRecorder ();
    auto& voice = processor.getParts ().getVoiceEngine ();
    std::vector<juce::MidiMessage> sent;
    voice.prepare (48000.0, 128, 48.0, [&sent] (const juce::MidiMessage& m) { sent.push_back (m); });
    voice.currentNote = 60;
    const bool outputBefore = ! processor.getParts ().getObservation ().audioMuted.load ();

    std::atomic<bool> framesRun{true};
    std::atomic<int> renderLoops{0}, framesSent{0};
    std::atomic<bool> renderSawStop{false}, finishedRan{false};
    std::thread frames;
    {
        auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
        ASSERT_TRUE (editor->startRenderJob (
            [&] (const std::atomic<bool>& stop)
            {
                while (! stop.load ())
                {
                    ++renderLoops;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                renderSawStop = true;
            },
            [&] { finishedRan = true; }));
        EXPECT_FALSE (editor->startRenderJob ([] (const std::atomic<bool>&) {}, {})) << "one render at a time";
        EXPECT_TRUE (processor.getParts ().getObservation ().audioMuted.load ())
            << "the render holds the own output off";
        EXPECT_TRUE (processor.renderHoldOff.load ());

        // Frames keep arriving from the analysis side, right through the teardown.
        frames = std::thread (
            [&]
            {
                PitchTracker::Frame f;
                while (framesRun.load ())
                {
                    f.pitchNote = 60.5f;
                    recorder.deliverFrame (f);
                    ++framesSent;
                }
            });
        recorder.recordingTake = true;
        processor.getParts ().getTriggerLearn ().triggerLearnSlot = 3;
        while (framesSent.load () < 3)
            std::this_thread::yield ();
        while (renderLoops.load () < 3)
            std::this_thread::yield ();
        editor.reset ();
    }
    EXPECT_TRUE (renderSawStop.load ()) << "the render was told to stop and joined";
    EXPECT_EQ (! processor.getParts ().getObservation ().audioMuted.load (), outputBefore)
        << "the output flag the render saved is back";
    EXPECT_FALSE (processor.renderHoldOff.load ());
    EXPECT_FALSE (recorder.recordingTake.load ());
    EXPECT_EQ (processor.getParts ().getTriggerLearn ().triggerLearnSlot.load (), -1) << "no learn is left pending";
    EXPECT_EQ (processor.getParts ().getTriggerLearn ().triggerLearnSequence.load () % 2, 0u);
    EXPECT_FALSE (processor.getParts ().getEditorHandOver ().modalQuery)
        << "the processor holds no callback into the dead editor";
    ASSERT_EQ (sent.size (), 2u);
    EXPECT_TRUE (sent[0].isNoteOff () && sent[0].getChannel () == 16 && sent[0].getNoteNumber () == 60);
    EXPECT_TRUE (sent[1].isPitchWheel () && sent[1].getChannel () == 16 && sent[1].getPitchWheelValue () == 8192);

    // Frames still flow, to nobody; the render's finish message finds no editor.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    test::pumpMessages (50);
    EXPECT_FALSE (finishedRan.load ());
    framesRun = false;
    frames.join ();
}

TEST (EditorLifecycle, AFinishedRenderRestoresTheOutputOnTheMessageThread)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    bool finished = false;
    ASSERT_TRUE (editor.startRenderJob ([] (const std::atomic<bool>&) {}, [&] { finished = true; }));
    test::pumpUntil ([&] { return finished; });
    EXPECT_TRUE (finished);
    EXPECT_FALSE (editor.isRenderRunning ());
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ());
    EXPECT_FALSE (processor.renderHoldOff.load ());
}

TEST (EditorLifecycle, ReopeningFiftyTimesLeavesNothingBehind)
{
    QuirkstaveAudioProcessor processor;
    const int desktopBefore = juce::Desktop::getInstance ().getNumComponents ();
    for (int i = 0; i < 50; ++i)
    {
        auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        test::pumpMessages (i % 10 == 0 ? 40 : 2); // let the delayed start-up steps run now and then
        editor->getPianoRoll ().setTool (i % 4, 0);
        editor.reset ();
    }
    test::pumpMessages (500); // every delayed step of every editor finds its editor gone
    EXPECT_EQ (juce::Desktop::getInstance ().getNumComponents (), desktopBefore);
    EXPECT_EQ (processor.getParts ().getEditorHandOver ().editorViewState.uiTool, 49 % 4);
    EXPECT_FALSE (processor.getParts ().getEditorHandOver ().modalQuery);
    EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ());
}

TEST (EditorLifecycle, TheFolderMovedNoticeComesOnce)
{
    const auto marker = appDataFolder ().getChildFile (".documents-moved-notice");
    marker.getParentDirectory ().createDirectory ();
    ASSERT_TRUE (marker.replaceWithText ("moved"));
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_FALSE (marker.exists ());
    }
    EXPECT_FALSE (marker.exists ());
}

TEST (EditorLifecycle, TheStatusBarFollowsTheRollsAnchor)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    ASSERT_TRUE (editor.getPianoRoll ().onStatusBarAreaChanged);
    editor.getPianoRoll ().setStatusBarArea ({200, 300, 60, 40});
    editor.getTick ().run (); // the tick shows the line once it has a place
    const auto& bar = editor.statusBar;
    EXPECT_TRUE (bar.isVisible ());
    EXPECT_EQ (bar.getBounds (),
               juce::Rectangle<int> (200, editor.getPianoRoll ().getY () + 300 + (40 - 22) / 2 - 20, 100, 42));
    EXPECT_FLOAT_EQ (bar.centreX, 600.0f - 200.0f);
    editor.getPianoRoll ().setStatusBarArea ({});
    EXPECT_FALSE (bar.isVisible ());
}

namespace
{
void expectSameViewState (const EditorViewState& a, const EditorViewState& b)
{
    EXPECT_EQ (a.loop, b.loop);
    EXPECT_EQ (a.playbackMode, b.playbackMode);
    EXPECT_EQ (a.triggerNote, b.triggerNote);
    EXPECT_EQ (a.scale, b.scale);
    EXPECT_EQ (a.look, b.look);
    EXPECT_EQ (a.spaceBarDAW, b.spaceBarDAW);
    EXPECT_EQ (a.autoColor, b.autoColor);
    EXPECT_EQ (a.exprPitch, b.exprPitch);
    EXPECT_EQ (a.groove, b.groove);
    EXPECT_EQ (a.tuneSnap, b.tuneSnap);
    EXPECT_EQ (a.view, b.view);
    EXPECT_EQ (a.exprPanelOpen, b.exprPanelOpen);
    EXPECT_EQ (a.join, b.join);
    EXPECT_EQ (a.uiTool, b.uiTool);
    EXPECT_EQ (a.uiTool2, b.uiTool2);
    EXPECT_EQ (a.grid, b.grid);
    EXPECT_EQ (a.uiEDO, b.uiEDO);
    EXPECT_EQ (a.uiTab, b.uiTab);
    EXPECT_EQ (a.uiClean, b.uiClean);
    EXPECT_EQ (a.uiLinkPanel, b.uiLinkPanel);
    EXPECT_EQ (a.uiReveal, b.uiReveal);
    EXPECT_EQ (a.uiFollow, b.uiFollow);
    EXPECT_EQ (a.uiMarker, b.uiMarker);
    EXPECT_EQ (a.uiExprH, b.uiExprH);
    EXPECT_EQ (a.ramp, b.ramp);
    EXPECT_EQ (a.strum, b.strum);
    EXPECT_EQ (a.uiNoteLen, b.uiNoteLen);
    EXPECT_EQ (a.uiKbOctave, b.uiKbOctave);
    EXPECT_EQ (a.noteNaming, b.noteNaming);
}
} // namespace

TEST (EditorLifecycle, EveryValueOfTheTableSurvivesOpenAndClose)
{
    QuirkstaveAudioProcessor processor;
    auto& vs = processor.getParts ().getEditorHandOver ().editorViewState;
    // Every row away from its default (sizes stay: the layout stores those itself).
    vs.loop = {2.0, 24.0, 1.5, 4.0, true, true, true, 4.0, 12.0};
    vs.triggerNote = 40;
    vs.scale = {true, 3, 2, true, true, true, true, true};
    vs.look = {1.5f, 2.0f, 0xff00ff00, 0.5f, 3.0f};
    vs.spaceBarDAW = vs.autoColor = true;
    vs.exprPitch = {true, -7.0, 5.0, true};
    vs.groove = {true, 0.3f, 0.8f, 0.2f, 0.1f, 8};
    vs.tuneSnap = {true, 4, 432.0, 2};
    vs.view = {20.0f, 60.0f, 3.0f, 2.0f}; // inside the limits an empty sketch's timeline gives
    vs.exprPanelOpen = true;
    vs.join = {0.125, true, true, 0.1, 0.9};
    vs.uiTool = 5;
    vs.uiTool2 = 2;
    vs.grid = {true, 16, true, false, 0.4f};
    vs.uiEDO = 31;
    vs.uiClean = vs.uiLinkPanel = vs.uiReveal = true;
    vs.uiFollow = 3;
    vs.uiMarker = 9.25;
    vs.uiExprH = 321;
    vs.ramp = {0.25, 0.75, true, true};
    vs.strum = {0.2, 2, true};
    vs.uiNoteLen = 0.5;
    vs.uiKbOctave = 2;
    for (size_t i = 0; i < vs.noteNaming.size (); ++i)
        vs.noteNaming[i] = (juce::uint8) (i * 3);
    auto before = vs;

    for (int round = 0; round < 3; ++round)
    {
        {
            QuirkstaveAudioProcessorEditor editor (processor);
        }
        SCOPED_TRACE (round);
        if (round == 0)
            before.noteNaming = vs.noteNaming; // the roll rebuilds it from the scale and stores its own
        expectSameViewState (vs, before);
    }
}

TEST (EditorLifecycle, ThePitchColourRangeTheRollChangedIsStoredWithTheSketch)
{
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        // A new sketch's range is the whole keyboard, as the sketch's defaults have it.
        EXPECT_DOUBLE_EQ (editor.getPianoRoll ().getExprPitch ().min, 0.0);
        EXPECT_DOUBLE_EQ (editor.getPianoRoll ().getExprPitch ().max, 127.0);
        // What the Note Design card writes: "Global", MIN 60, a typed 20 kHz as MAX, "Hz".
        editor.getPianoRoll ().setExprPitch ({true, 60.0, 135.08, true});
    }
    const auto& kept = processor.getParts ().getEditorHandOver ().editorViewState.exprPitch;
    EXPECT_TRUE (kept.global);
    EXPECT_DOUBLE_EQ (kept.min, 60.0);
    EXPECT_DOUBLE_EQ (kept.max, 135.08);
    EXPECT_TRUE (kept.hz);
}

TEST (EditorLifecycle, ThePillCalloutUpdateArrivesLaterAndOnlyForALiveEditor)
{
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.getCallout ().postHitUpdate ({300, 50, 200, 60}, {180.0f, 4.0f, 16.0f, 16.0f});
        EXPECT_FALSE (editor.getCallout ().getHit ().isVisible ()) << "not before the message runs";
        test::pumpMessages (20);
        EXPECT_TRUE (editor.getCallout ().getHit ().isVisible ());
        EXPECT_EQ (editor.getCallout ().getHit ().getBounds (), juce::Rectangle<int> (300, 50, 200, 60));
        EXPECT_EQ (editor.getCallout ().getHit ().closeArea, juce::Rectangle<float> (180.0f, 4.0f, 16.0f, 16.0f));
        editor.getCallout ().postHitUpdate ({300, 50, 0, 60}, {});
        test::pumpMessages (20);
        EXPECT_FALSE (editor.getCallout ().getHit ().isVisible ());
        editor.getCallout ().postHitUpdate ({1, 1, 5, 5}, {});
    }
    test::pumpMessages (20); // the last update finds the editor gone
}

TEST (EditorLifecycle, ViewStateTravelsInTheSavedSketchToAnotherInstance)
{
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessor processor;
        {
            QuirkstaveAudioProcessorEditor editor (processor);
            auto& roll = editor.getPianoRoll ();
            roll.setView (30.0f, 22.0f, 3.0f, 1.25f); // inside an empty sketch's limits
            roll.setTool (4, 1);
            roll.rollView.followMode = 2;
            roll.exprAreaHeight = 240;
            roll.setPitchDivision (19);
            test::pumpMessages (100); // the tick stores the pitch division
        }
        processor.getStateInformation (saved); // the host saves after the window closed
    }
    QuirkstaveAudioProcessor restored;
    restored.setStateInformation (saved.getData (), (int) saved.getSize ());
    QuirkstaveAudioProcessorEditor editor (restored);
    auto& roll = editor.getPianoRoll ();
    EXPECT_EQ (roll.getView (), (EditorViewState::View{30.0f, 22.0f, 3.0f, 1.25f}));
    EXPECT_EQ (roll.getTool (), 4);
    EXPECT_EQ (roll.getSecondaryTool (), 0) << "the second tool stays with the instance, not the file";
    EXPECT_EQ (roll.rollView.followMode, 2);
    EXPECT_EQ (roll.exprAreaHeight, 240);
    EXPECT_EQ (roll.snapEdoDivisions (), 19);
}

// A new instance, as a host inserts it or the standalone starts without a saved state: 25 rows with
// pitch 72 in the middle, and the state saved from it (with or without a window) carries that view.
TEST (EditorLifecycle, AFreshInstanceCarriesTheSketchDefaultsAndAReloadedOneKeepsWhatItSaved)
{
    struct Key
    {
        const char* name;
        double fresh, saved;
    };
    const Key keys[] = {{"noteWidthFactor", 0.35, 0.6}, {"pitchPointSize", 10.0, 6.0},   {"joinLen", 0.5, 0.75},
                        {"joinRand", 0.0, 1.0},         {"joinSmart", 1.0, 0.0},         {"joinRMin", 0.01, 0.1},
                        {"joinRMax", 1.0, 2.0},         {"uiGridOp", 0.5, 0.8},          {"uiExprH", 150.0, 240.0},
                        {"uiRampD", 7.0, 3.0},          {"uiRampT", 0.25, 0.5},          {"uiStrumAmt", 0.125, 0.25},
                        {"uiStrumKeep", 1.0, 0.0},      {"uiKbOctave", 3.0, 5.0},        {"autoColor", 1.0, 0.0},
                        {"triggerNote", -1.0, 40.0},    {"loopMarkerGhosted", 1.0, 0.0}, {"loopEndBeat", -1.0, -1.0}};
    const auto stateOf = [] (QuirkstaveAudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return readSketchContainer (state.getData (), state.getSize ());
    };
    const auto expectAll = [&] (const juce::XmlElement& root, bool fresh, const char* when)
    {
        for (const auto& k : keys)
            EXPECT_NEAR (root.getDoubleAttribute (k.name, -99.0), fresh ? k.fresh : k.saved, 1e-6)
                << k.name << " " << when;
    };

    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor fresh;
    auto root = stateOf (fresh);
    ASSERT_NE (root, nullptr);
    expectAll (*root, true, "before any window opened");
    {
        // What the roll is handed is what it works with, and it hands it back unchanged.
        QuirkstaveAudioProcessorEditor editor (fresh);
        const auto& roll = editor.getPianoRoll ();
        EXPECT_EQ (roll.getJoin (), (EditorViewState::Join{0.5, false, true, 0.01, 1.0}));
        EXPECT_EQ (roll.getStrum (), (EditorViewState::Strum{0.125, 0, true}));
        EXPECT_EQ (roll.getRamp (), (EditorViewState::Ramp{7.0, 0.25, false, false}));
        EXPECT_EQ (roll.exprAreaHeight, 150);
        EXPECT_EQ (roll.keyboardNotes.computerKeyboardOctave, 3);
        EXPECT_TRUE (roll.autoColour);
    }
    root = stateOf (fresh);
    ASSERT_NE (root, nullptr);
    expectAll (*root, true, "after a window opened and closed");

    // A sketch that saved other values keeps them through a window and the next save.
    for (const auto& k : keys)
        root->setAttribute (k.name, k.saved);
    juce::MemoryBlock saved;
    writeSketchContainer (*root, saved);
    QuirkstaveAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData (), (int) saved.getSize ());
    {
        QuirkstaveAudioProcessorEditor editor (reloaded);
        const auto& roll = editor.getPianoRoll ();
        EXPECT_EQ (roll.getJoin (), (EditorViewState::Join{0.75, true, false, 0.1, 2.0}));
        EXPECT_EQ (roll.getStrum (), (EditorViewState::Strum{0.25, 0, false}));
        EXPECT_EQ (roll.exprAreaHeight, 240);
        EXPECT_EQ (roll.keyboardNotes.computerKeyboardOctave, 5);
    }
    root = stateOf (reloaded);
    ASSERT_NE (root, nullptr);
    expectAll (*root, false, "saved again");
}

TEST (EditorLifecycle, AFreshInstanceOpensAtTwentyFiveRowsAroundPitch72AndSavesThatView)
{
    // The zooms as the document holds them (a float written out), to a hundredth.
    const auto viewOfState = [] (const juce::MemoryBlock& state)
    {
        const auto root = readSketchContainer (state.getData (), state.getSize ());
        if (root == nullptr)
            return juce::String ("no sketch");
        const auto hundredths = [&] (const char* name)
        { return juce::String (root->getDoubleAttribute (name, -1.0), 2); };
        return hundredths ("viewZoomY") + " " + hundredths ("viewZoomX");
    };
    {
        QuirkstaveAudioProcessor neverShown;
        juce::MemoryBlock state;
        neverShown.getStateInformation (state);
        EXPECT_EQ (viewOfState (state), "5.12 2.00") << "a host saving before any window opened";
    }

    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        auto& roll = editor.getPianoRoll ();
        ASSERT_GT (roll.getHeight (), 200);
        const auto view = roll.getView ();
        EXPECT_FLOAT_EQ (view.zoomY, 5.12f);
        EXPECT_FLOAT_EQ (view.zoomX, 2.0f);
        EXPECT_FLOAT_EQ (view.scrollY, 43.0f) << "55 - 25/2 + 0.5: pitch 72 in the middle";

        const auto& g = roll.getGeometry ();
        const float rowHeight = g.pixelsPerRow ();
        EXPECT_NEAR (rowHeight, (float) (roll.getHeight () - g.headerHeight) / 25.0f, 0.01f);
        EXPECT_GT (rowHeight, 12.0f) << "a note is a bar one can see and grab, not a line";
        const float middle = (float) g.headerHeight + 12.5f * rowHeight;
        EXPECT_EQ (g.yToNoteNumber (middle - 0.5f * rowHeight), 72);
        EXPECT_EQ (g.yToNoteNumber ((float) g.headerHeight + 0.5f * rowHeight), 84) << "the top row";
    }
    processor.getStateInformation (saved);
    const auto root = readSketchContainer (saved.getData (), saved.getSize ());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (viewOfState (saved), "5.12 2.00");
    EXPECT_EQ (root->getDoubleAttribute ("viewScrollY"), 43.0) << "the view the user saw, not the mark";

    // Opened again from that state, the instance keeps the saved view instead of the default.
    QuirkstaveAudioProcessor restored;
    {
        QuirkstaveAudioProcessor other;
        {
            QuirkstaveAudioProcessorEditor editor (other);
            editor.getPianoRoll ().setView (8.0f, 30.0f, 4.0f, 2.56f);
        }
        juce::MemoryBlock state;
        other.getStateInformation (state);
        restored.setStateInformation (state.getData (), (int) state.getSize ());
    }
    QuirkstaveAudioProcessorEditor editor (restored);
    editor.setSize (1400, 850);
    EXPECT_EQ (editor.getPianoRoll ().getView (), (EditorViewState::View{8.0f, 30.0f, 4.0f, 2.56f}));
}

TEST (EditorLifecycle, ArmingRecordWakesTheRollsSleepingTick)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    test::pumpUntil ([&] { return ! roll.isTimerRunning (); });
    ASSERT_FALSE (roll.isTimerRunning ()) << "nothing moves, so the roll's tick sleeps";

    processor.recordArmed = true; // as the header's record button does
    test::pumpUntil ([&] { return roll.panels.recArmPanelOpen; });
    EXPECT_TRUE (roll.panels.recArmPanelOpen) << "the roll's tick saw the arm";
    processor.recordArmed = false;
}

TEST (EditorLifecycle, TheRecordModalShowsAndSetsTheProcessorsMidiFacts)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& roll = editor.getPianoRoll ();

    processor.getParts ().getObservation ().recordBendRange = 24;
    auto f = roll.recordPanels.currentFacts ();
    EXPECT_TRUE (f.hasProcessor);
    EXPECT_EQ (f.bendRangeChoice, 24);
    EXPECT_EQ (f.effectiveBendRange, 24);
    processor.getParts ().getObservation ().recordBendRange = 0;
    processor.getParts ().getSketchSettings ().midiOutputMode = 0;
    processor.getParts ().getSketchSettings ().mpePitchBendRange = 36;
    EXPECT_EQ (roll.recordPanels.currentFacts ().effectiveBendRange, 36) << "Auto reads bends at the output's range";
    processor.getParts ().getSketchSettings ().mpePitchBendRange = 48;

    // MIDI from the host half a second ago: the card's dot is live.
    EXPECT_LT (roll.recordPanels.currentFacts ().msSinceMidiInput, 0.0) << "nothing came yet";
    processor.getParts ().getObservation ().lastHostNoteMs = juce::Time::getMillisecondCounter () - 500;
    const double since = roll.recordPanels.currentFacts ().msSinceMidiInput;
    EXPECT_GE (since, 500.0);
    EXPECT_LT (since, 2000.0);

    // The PITCH BEND RANGE segments write the processor's range.
    roll.showMpeRecordModal ();
    roll.createComponentSnapshot (roll.getLocalBounds ());
    const auto cell = roll.settingsModals.record.bendRanges[3];
    ASSERT_FALSE (cell.isEmpty ());
    EXPECT_TRUE (roll.settingsModals.pressRecord (cell.getCentre ()));
    EXPECT_EQ (processor.getParts ().getObservation ().recordBendRange.load (), 96);
}

// The standalone keeps its inputs by name (an older sketch, by identifier); a plug-in opens its
// own by identifier. Either way the record card names the inputs that are on.
TEST (EditorLifecycle, TheRecordModalNamesTheEnabledInputsAsTheirListKeepsThem)
{
    juce::Array<juce::MidiDeviceInfo> devices;
    devices.add (juce::MidiDeviceInfo ("Keys", "hw-keys-1"), juce::MidiDeviceInfo ("Pads", "hw-pads-2"),
                 juce::MidiDeviceInfo ("Foot", "hw-foot-3"));
    const struct
    {
        bool standalone;
        juce::StringArray kept, shown;
    } cases[] = {
        {true, {"Keys", "Pads"}, {"Keys", "Pads"}},
        {true, {"hw-pads-2"}, {"Pads"}},
        {true, {"Gone"}, {}},
        {false, {"hw-foot-3", "hw-keys-1"}, {"Keys", "Foot"}},
        {false, {"Keys"}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kept.joinIntoString (",") + (c.standalone ? " standalone" : " plug-in"));
        if (c.standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        QuirkstaveAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.midiInputDevicesForTest = [&devices] { return devices; };
        processor.setEnabledMidiInputIds (c.kept);
        const auto f = editor.getPianoRoll ().recordPanels.currentFacts ();
        EXPECT_EQ (f.isPlugin, ! c.standalone);
        EXPECT_EQ (f.directInputNames, c.shown);
    }
}

TEST (EditorLifecycle, TheHeldPreviewsRestartsGoToTheBreadcrumbLog)
{
    test::TempHome home;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.getPianoRoll ().audition.restartAudition ();
    const auto log = pluginLoadBreadcrumbFile ().loadFileAsString ();
    EXPECT_TRUE (log.contains ("restartAudition: playing=")) << log;
}
