#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "appearance/Theme.h"
#include "gui/app/GamepadManager.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/EditorPreferences.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/EditorWiringWindow.h"
#include "gui/editor/MainEditor.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/RenderStart.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/editor/VoicePresets.h"
#include "gui/editor/WheelRedirectHook.h"
#include "gui/editor/WindowFit.h"
#include "gui/editor/WindowReport.h"
#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/kit/SafeFontLookAndFeel.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/UiScale.h"
#include "gui/online/WhatsNewDialog.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorServices.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/VoiceInput.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace quirkstave
{
namespace
{
/** Over the window or any child the floating plug-in window goes behind the main window, so
    that it does not cover what the pointer works on; leaving raises it again. */
struct SmartZOrderListener : juce::MouseListener
{
    explicit SmartZOrderListener (QuirkstaveAudioProcessorEditor& e) : editor (e) {}
    void mouseEnter (const juce::MouseEvent&) override { editor.keepFloatingSynthBehind (); }
    void mouseExit (const juce::MouseEvent&) override { editor.raiseFloatingSynth (); }
    QuirkstaveAudioProcessorEditor& editor;
};

/** The window's tooltips. A tooltip window looks at the pointer eight times a second, so it
    lives only while the pointer moves over the window: once the pointer has left, or rested
    without a tip for a moment (a shown tip a while longer), it goes, and a window at rest sleeps. */
struct TooltipsWhileHovered : juce::MouseListener
{
    explicit TooltipsWhileHovered (juce::Component& w) : window (w) {}
    void mouseEnter (const juce::MouseEvent&) override { moved (); }
    void mouseMove (const juce::MouseEvent&) override { moved (); }
    void mouseExit (const juce::MouseEvent&) override { checkAfter (0); }

    void moved ()
    {
        lastMoveMs = juce::Time::getMillisecondCounter ();
        if (tips == nullptr)
            tips = std::make_unique<juce::TooltipWindow> (&window, 700);
        if (! checkPending)
            checkAfter (restWithoutTipMs);
    }
    void checkAfter (int ms)
    {
        checkPending = true;
        juce::Timer::callAfterDelay (ms,
                                     [safe = juce::Component::SafePointer<juce::Component> (&window), this]
                                     {
                                         if (safe != nullptr)
                                             check ();
                                     });
    }
    void check ()
    {
        checkPending = false;
        if (tips == nullptr)
            return;
        const auto rested = (int) (juce::Time::getMillisecondCounter () - lastMoveMs);
        const int allowed = tips->isVisible () ? restWithTipMs : restWithoutTipMs;
        if (! window.isMouseOver (true) || rested >= allowed)
            tips.reset ();
        else
            checkAfter (allowed - rested);
    }

    static constexpr int restWithoutTipMs = 1500, restWithTipMs = 6000;
    juce::Component& window;
    std::unique_ptr<juce::TooltipWindow> tips;
    juce::uint32 lastMoveMs = 0;
    bool checkPending = false;
};

/** The standalone's properties file always holds the current audio device setup: each change
    the device manager announces is written there at once ("audioSetup", "shouldMuteInput"). */
struct DeviceStateSaver : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++changes;
        auto* holder = StandaloneHolder::get ();
        if (holder == nullptr || holder->properties == nullptr || holder->deviceManager == nullptr)
            return;
        const auto state = holder->deviceManager->createStateXml ();
        holder->properties->setValue ("audioSetup", state.get ());
        holder->properties->setValue ("shouldMuteInput", holder->shouldMuteInput && holder->shouldMuteInput ());
    }
    int changes = 0;
};

juce::AudioDeviceManager* standaloneDeviceManager ()
{
    auto* holder = StandaloneHolder::get ();
    return holder != nullptr ? holder->deviceManager : nullptr;
}

juce::String hostedPluginName (SynthHost& host)
{
    const auto node = host.getNode ();
    return node != nullptr && node->getProcessor () != nullptr ? node->getProcessor ()->getName () : juce::String ();
}

/** The synth tab's label for a built-in instrument mode when no plug-in is loaded. */
juce::String instrumentTabName (InstrumentMode mode)
{
    switch (mode)
    {
        case InstrumentMode::sampler:
            return "Sampler";
        case InstrumentMode::soundFont:
            return "SF Loader";
        case InstrumentMode::kit:
            return "Kit";
        case InstrumentMode::hostedPlugin:
        case InstrumentMode::synth:
            break;
    }
    return "Synth";
}

juce::Rectangle<int> allDisplaysBounds ()
{
    juce::Rectangle<int> box;
    for (const auto& d : juce::Desktop::getInstance ().getDisplays ().displays)
        box = box.isEmpty () ? d.totalArea : box.getUnion (d.totalArea);
    return box;
}
} // namespace

juce::AudioProcessorEditor* createMainEditor (QuirkstaveAudioProcessor& processor)
{
    return new QuirkstaveAudioProcessorEditor (processor);
}

void QuirkstaveAudioProcessorEditor::postStartupSize (juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe,
                                                      int w, int h, int minW, int minH)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Once the editor is placed in its window it takes the requested size, fitted to its display,
    // and checks that fit again 400 ms later (hosts resize their windows after opening them).
    const juce::Point<int> minimum (minW, minH);
    const auto fit = [minimum] (QuirkstaveAudioProcessorEditor& e, juce::Point<int> wanted)
    {
        const auto* shown = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (e.getScreenBounds ());
        if (shown == nullptr)
            return wanted;
        return clampSizeToDisplay (shown->userArea, e.getScreenPosition (), wanted, minimum);
    };
    juce::MessageManager::callAsync (
        [safe, w, h, fit]
        {
            auto* e = safe.getComponent ();
            // An editor that no window holds (yet) keeps whatever size its owner gave it.
            if (e == nullptr || (! e->isOnDesktop () && e->getParentComponent () == nullptr))
                return;
            if (e->getWidth () != w || e->getHeight () != h)
                e->setSize (w, h);
            if (const auto fitted = fit (*e, {w, h}); fitted != juce::Point<int> (w, h))
                e->setSize (fitted.x, fitted.y);
            juce::Timer::callAfterDelay (400,
                                         [safe, fit]
                                         {
                                             if (auto* again = safe.getComponent ())
                                             {
                                                 const juce::Point<int> now (again->getWidth (), again->getHeight ());
                                                 if (const auto fitted = fit (*again, now); fitted != now)
                                                     again->setSize (fitted.x, fitted.y);
                                             }
                                         });
            if (AppSettings::instance ().useSoftwareRenderer)
                if (auto* peer = e->getTopLevelComponent ()->getPeer ())
                    peer->setCurrentRenderingEngine (0);
        });
}

QuirkstaveAudioProcessorEditor::QuirkstaveAudioProcessorEditor (QuirkstaveAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      callout (std::make_unique<OutputModeCallout> (
          *this, header, [this] { return activeTab != pianoRoll || isModalOverlayShowing (); },
          [this] { dismissPillCallout (); })),
      processorPtr (&p), mixerPanel (p),
      rollOwner (std::make_unique<PianoRollEditor> (p.getParts ().getMainSequence ())), roll (*rollOwner),
      inputRecorder (&p.getParts ().getInputRecorder ()), voiceEngine (&p.getParts ().getVoiceEngine ()),
      voiceSetup (std::make_unique<EditorVoiceSetup> (p, voicePrintSpacing)),
      quickStart (std::make_unique<SynthQuickStartCard> (
          *this, hostedView, p, [this] (juce::Point<float> q) { return quickStartHotSpotAt (q); })),
      perfTrace (std::make_unique<EditorPerfTrace> (*this, p, roll, tick)),
      menus (std::make_unique<EditorMenus> (*this)), files (std::make_unique<EditorFileCommands> (*this)),
      midiSettings (std::make_unique<EditorMidiSettings> (*this)),
      synthLoads (std::make_unique<EditorSynthLoads> (*this, p, hostedView, mappingStrip, synthShell, tick, roll))
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    JUCE_ASSERT_MESSAGE_THREAD
    auto& settings = AppSettings::instance ();
    const bool standalone = isStandaloneWrapper ();
    const bool fx = isMidiEffectEdition ();
    // Made in the body: the header button it holds exists only once the members are made.
    windowFit = std::make_unique<EditorWindowFit> (
        EditorWindowFit::Parts{*this, hostedView, windowDragFlush, grips[0], header.fullscreenButton,
                               [this] (const juce::String& what) { noteRequest (what); }, standalone,
                               [this] (int wantWidth, int wantHeight) { updateResizeLimits (wantWidth, wantHeight); },
                               [this] { fitEditorWindow (); }, [this] { growToHostedEditor (); }});

    installSafeFontLookAndFeel ();
    if (! standalone)
        installWheelRedirectHook ();

    const auto vs = p.copyEditorViewState ();
    setSize (juce::jmax (1, vs.editorW), juce::jmax (1, vs.editorH));
    restoreViewStateGroupA ();

    // Size limits and the start size.
    const int percent = settings.uiScalePercent ();
    const float s = (float) percent / 100.0f;
    const int minW = (int) (600.0f * s), minH = (int) (400.0f * s);
    const auto& displays = juce::Desktop::getInstance ().getDisplays ();
    const auto* display = standalone ? displays.getPrimaryDisplay () : displayUnderMouse ();
    std::optional<juce::Rectangle<int>> usable;
    if (display != nullptr)
        usable = display->userArea;
    const auto limits = windowfit::resizeLimits (usable, allDisplaysBounds (), s, 0, 0);
    setResizable (true, false);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);

    int w = juce::jmax (vs.editorW, minW), h = juce::jmax (vs.editorH, minH);
    if (display != nullptr && display->userArea.getWidth () > 200 && display->userArea.getHeight () > 200)
    {
        w = juce::jmin (w, display->userArea.getWidth ());
        h = juce::jmin (h, display->userArea.getHeight () - 40);
    }

    makeWindowGrip ();

    setSize (w, h);
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    postStartupSize (safe, w, h, minW, minH);

    startUpdateCheckOnce (onlineServices ());
    addChildComponent (updateBanner);

    updateSynthTabLabel ("SYNTH");
    header.wire ();
    header.addWidgets (standalone, fx);
    addAndMakeVisible (statusBar);
    addChildComponent (callout->getHit ());
    callout->getHit ().setAlwaysOnTop (true);
    attachHoverHint (header.recordButton, "Record - capture MIDI input as you play");
    attachHoverHint (
        header.micButton,
        "Mic - voice input on/off: sing or play into Quirkstave and it writes notes. Right-click for voice settings");
    attachHoverHint (
        header.loopButton,
        "Loop - click: loop on/off. Drag on the ruler to set the range, right-click the ruler for loop options");
    attachHoverHint (header.followButton,
                     "Follow playback - click: on/off. Right-click a note > Follow Note to set a camera path");
    attachHoverHint (header.revealButton, "Reveal mode - highlights active notes during playback");
    attachHoverHint (header.fileButton, "File menu - load, save, import, undo/redo");
    attachHoverHint (header.undoButton, "Undo last action (Ctrl+Z)");
    attachHoverHint (header.redoButton, "Redo last undone action (Ctrl+Shift+Z)");
    attachHoverHint (header.synthTabButton, "Switch between Piano Roll and Synth view - right-click to unload");
    attachHoverHint (header.playButton, "Play/Pause - toggle local playback from the playhead marker");
    attachHoverHint (header.soundButton, "Mute/unmute audio output");
    attachHoverHint (
        header.metronomeButton,
        "Metronome - toggle click track during playback. Right-click: sound (click / tone / MIDI note), volume");
    header.initialiseState ();

    scheduleBitwigTip ();

    voiceEngine->triggerShortWindow.store (1);
    firstEditorOfProcessor = ! p.getParts ().getEditorHandOver ().firstEditorTaken.exchange (true);
    p.getParts ().getEditorHandOver ().highSampleRateRecording = settings.mpeHighSampleRecording;

    RollFonts::install (RollFonts::app, appFont);
    RollFonts::install (RollFonts::appBold, appBoldFont);
    RollFonts::install (RollFonts::display, displayFont);
    RollFonts::install (RollFonts::ui, makeUiFont);
    roll.setHost (&p.getParts ().getRollHost ());
    addAndMakeVisible (roll);
    addChildComponent (hostedView);
    addChildComponent (synthShell);
    synthPanel.setSynth (&p.getParts ().getBuiltInSynth ());
    samplerPanel.setSampler (&p.getParts ().getBuiltInSampler ());
    soundFontPanel.attach (&p.getParts ().getSoundFontPlayer ());
    kitPanel.bindKit (&p.getParts ().getBuiltInKit ());
    hostedView.pendingText = vs.synthViewText;
    if (! hostedView.hasPluginEditor)
        hostedView.repaint ();
    mixerPanel.setSynthView (&hostedView);
    addChildComponent (mixerPanel);
    mixerPanel.setBounds (mixerPanel.getX (), mixerPanel.getY (), (int) (330 * percent / 100),
                          mixerPanel.preferredHeight ());

    header.addNavigationButtons (fx);
    p.ensurePatternExists ();
    playlistView.setArrangement (&p.getParts ().getArrangement (), &p.sketchDoc.arrangementLock);
    addChildComponent (playlistView);
    playlistView.setVisible (settings.playlistOpen);
    {
        const int remembered = p.getParts ().getEditorHandOver ().rememberedSongMode.load ();
        songMode = remembered == 1 || (remembered < 0 && playlistView.isVisible ());
        p.getParts ().getEditorHandOver ().rememberedSongMode = songMode ? 1 : 0;
    }
    mixerPanel.setVisible (settings.mixerPanelOpen);

    addChildComponent (automationPanel);
    placeSynthControls ();
    mappingStrip.setProcessor (&p);

    smartZOrderListener = std::make_unique<SmartZOrderListener> (*this);
    addMouseListener (smartZOrderListener.get (), true);
    tooltipListener = std::make_unique<TooltipsWhileHovered> (*this);
    addMouseListener (tooltipListener.get (), true);
    addChildComponent (mappingStrip);

    showPlayingInstrument ();

    roll.refreshActiveScanLayer ();
    roll.onStatusBarAreaChanged = [this] (juce::Rectangle<int> anchor)
    {
        statusAnchor = anchor;
        positionStatusBar ();
    };
    wireViewCallbacks ();
    setWantsKeyboardFocus (true);

    restoreViewStateGroupB ();
    activeTab = p.copyEditorViewState ().uiTab == 1 && ! isMidiEffectEdition () ? synthView : pianoRoll;

    if (standalone)
    {
        auto& gamepad = gamepadManager ();
        gamepad.onUpdate = [safe] (const GamepadState& state, const ButtonEdges& edges)
        {
            if (auto* e = safe.getComponent ())
                e->roll.handleGamepad (state, edges);
        };
        roll.gamepad.onRecentreSticks = [] { gamepadManager ().restartCalibration (); };
        if (settings.gamepadEnabled)
            gamepad.start ();
        deviceStateSaver = std::make_unique<DeviceStateSaver> ();
        standaloneDevices = standaloneDeviceManager ();
        if (standaloneDevices != nullptr)
            standaloneDevices->addChangeListener (deviceStateSaver.get ());
    }

    // The preferences' switch starts and stops the controller at once, in every edition.
    roll.preferences.outside.gamepadEnabled = [] (bool on)
    {
        if (on)
            gamepadManager ().start ();
        else
            gamepadManager ().stop ();
    };

    wirePreferences (*this);

    inputRecorder->setFrameListener ({});

    runDelayedStartUpSteps ();

    if (firstEditorOfProcessor)
    {
        const auto preset = voicePresetsFolder ().getChildFile ("Default.qvp");
        if (preset.existsAsFile ())
            loadVoicePreset (*this, preset, true);
    }
    else
    {
        voiceSetup->takeEngineRoutes ();
    }
    loadStartupVoiceProfile ();

    if (vs.uiTab == 1)
        setActiveTab (synthView);

    reopenLastPattern ();

    mappingStrip.refreshParameters ();

    files->applyDefaultTemplateOnce ();

    // The folder-moved notice comes once per marker file: only a deletion that worked raises it.
    const auto marker = checkedChild (appDataFolder (), ".documents-moved-notice");
    if (marker.existsAsFile () && marker.deleteFile ())
        tick.scheduleFolderMovedNotice (juce::Time::getMillisecondCounter () + 2900);
    // A move of the host's cursor counts from the window's opening: the video follows it.
    followHostCursor (*this);
    resized ();
}

void QuirkstaveAudioProcessorEditor::runDelayedStartUpSteps ()
{
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    if (isStandaloneWrapper ())
        juce::Timer::callAfterDelay (400,
                                     [safe]
                                     {
                                         if (safe == nullptr)
                                             return;
                                         // The standalone frame's own "Options" button: its menu is ours (File and
                                         // Options menus).
                                         if (auto* top = safe->getTopLevelComponent ())
                                             for (auto* child : top->getChildren ())
                                                 if (auto* button = dynamic_cast<juce::TextButton*> (child))
                                                     if (button->getButtonText () == "Options")
                                                     {
                                                         button->setVisible (false);
                                                         break;
                                                     }
                                     });
    constructedAtMs = juce::Time::getMillisecondCounter ();
    startTimer (EditorTick::normalMs);
    juce::Timer::callAfterDelay (600,
                                 [safe]
                                 {
                                     if (auto* e = safe.getComponent ())
                                         e->offerOutputModeChooser ();
                                 });
    if (! isStandaloneWrapper ())
        juce::Timer::callAfterDelay (4000,
                                     [safe]
                                     {
                                         if (auto* e = safe.getComponent ())
                                             writeWindowReport (*e);
                                     });
}

int QuirkstaveAudioProcessorEditor::getDeviceChangesHeard () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return deviceStateSaver != nullptr ? static_cast<DeviceStateSaver*> (deviceStateSaver.get ())->changes : -1;
}

void QuirkstaveAudioProcessorEditor::setScaleFactor (float newScale)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A host may call this on every resize: the report keeps the newest 4 KB.
    hostScaleCallsLog << juce::String (newScale, 3) << " ";
    if (hostScaleCallsLog.length () > 4096)
        hostScaleCallsLog = hostScaleCallsLog.getLastCharacters (4096);
    juce::AudioProcessorEditor::setScaleFactor (newScale);
}

QuirkstaveAudioProcessorEditor::~QuirkstaveAudioProcessorEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    JUCE_ASSERT_MESSAGE_THREAD
    auto& p = *processorPtr;

    if (! isStandaloneWrapper ())
        removeWheelRedirectHook ();
    videoStatePtr.reset (); // its callbacks reach into this window
    voiceWindow.reset ();   // its panel edits this window's take settings
    onDemandObject.reset ();
    rollVBlank.reset ();

    p.getParts ().getObservation ().scope.active = false;
    p.getParts ().getEditorHandOver ().modalQuery = nullptr;

    mixerPanel.pulseLevel = nullptr;
    automationPanel.pulseLevel = nullptr;
    mixerPanel.synthSideControls.fill (nullptr);
    mixerPanel.repaint ();
    automationPanel.synthSideControls.fill (nullptr);

    if (auto* devices = isStandaloneWrapper () ? standaloneDevices : nullptr)
    {
        for (const auto& input : juce::MidiInput::getAvailableDevices ())
            devices->removeMidiInputDeviceCallback (input.identifier, &p);
        if (deviceStateSaver != nullptr)
            devices->removeChangeListener (deviceStateSaver.get ());
    }

    p.getParts ().getObservation ().performanceTrace = false;
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence; // odd while the learn target changes
    p.getParts ().getTriggerLearn ().triggerLearnSlot.exchange (-1);
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence;

    removeMouseListener (smartZOrderListener.get ());
    removeMouseListener (tooltipListener.get ());
    stopTimer ();

    cancelAllJobs ();

    // In every edition: a plug-in's preferences may have started the controller too.
    {
        auto& gamepad = gamepadManager ();
        gamepad.onUpdate = nullptr;
        gamepad.stop ();
    }

    auto& recorder = *inputRecorder;
    takes.abandon ();               // a take's file is finished, not left open under a detached flag
    recorder.setFrameListener ({}); // returns once no frame call is running
    voiceEngine->releaseNote (1024);

    saveViewState (tick.viewStateLoadsSeen);

    p.getParts ().getSynthHost ().setWindowCallbacks (nullptr, nullptr);
    roll.onPlayFrom = nullptr;
    roll.onLoopEdited = nullptr;
    roll.onPlaybackModeChosen = nullptr;
    roll.playbackHeader.onSpaceTargetChanged = nullptr;
    roll.onStatusBarAreaChanged = nullptr;
    roll.onSave = roll.onSaveAs = roll.onExportMidi = roll.onExportAudio = nullptr;
    roll.onSketchFileDropped = roll.onNotesFileDropped = nullptr;
    roll.onStartPreview = nullptr;
    roll.onStopPreview = roll.onClosePluginWindows = roll.onArrangementChanged = roll.onOpenMidiSettings = nullptr;
    roll.onLayoutChanged = roll.onToggleFullScreen = nullptr;
    roll.onIsPreviewPlaying = roll.isFullScreenQuery = nullptr;
    roll.onOpenPattern = nullptr;
    roll.renderEstimateText = nullptr;
    roll.exportOverlay.canRender = nullptr;
    p.getPluginScanner ().setOnListChanged (nullptr);
    hostedView.onShowSynthMenu = nullptr;
    hostedView.onLoadFile = nullptr;
    hostedView.destroyFloatingWindow ();
    hostedView.clearPluginEditor ();
    if (pulsing)
    {
        mappingStrip.stopPulse ();
        pulsing = false;
    }

    // An open question gets no answer: its continuation would run into this dying editor.
    modals.silence ();
    for (int i = getNumChildComponents (); --i >= 0;)
        removeChildComponent (i);
    setLookAndFeel (nullptr);
    if (isOnDesktop ())
        removeFromDesktop ();
    if (auto* parent = getParentComponent ())
        parent->removeChildComponent (this);
}

void QuirkstaveAudioProcessorEditor::scheduleBitwigTip ()
{
    auto& settings = AppSettings::instance ();
    if (! processorPtr->isClapWrapper () || ! processorPtr->isBitwigHost () || settings.bitwigTipShown
        || settings.clapNoteExpressions)
        return;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    juce::Timer::callAfterDelay (2500,
                                 [safe]
                                 {
                                     if (safe == nullptr)
                                         return;
                                     auto& s = AppSettings::instance ();
                                     s.bitwigTipShown = true;
                                     s.save ();
                                     safe->roll.showNotice (
                                         "Driving Polymer or another Bitwig synth?",
                                         "Turn on Per-note bends in MIDI Settings > MIDI OUT so each note bends there.",
                                         0.0f);
                                 });
}

void QuirkstaveAudioProcessorEditor::reopenLastPattern ()
{
    auto& p = *processorPtr;
    const int current = p.sketchDoc.editedPatternId.load ();
    if (current == rollPatternId)
        return;
    auto& arrangement = p.getParts ().getArrangement ();
    if (arrangement.findPattern (current) == nullptr)
        return;
    const double offset = patternOffsetInSong (current);
    openPatternInRoll (current, offset);
}

void QuirkstaveAudioProcessorEditor::openPatternInRoll (int patternId, double offsetBeats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = *processorPtr;
    auto* pattern = p.getParts ().getArrangement ().findPattern (patternId);
    if (pattern == nullptr)
        return;
    rollPatternId = patternId;
    p.sketchDoc.editedPatternId = patternId;
    rollPatternTrigger = pattern->trig;
    roll.rollView.editingTriggerPattern = pattern->trig;
    roll.repaint ();
    auto& sequence = pattern->getSequence ();
    if (&sequence != &roll.getSequence () || offsetBeats != roll.getTimeOffset ())
    {
        // A tool's preview goes back on the pattern it was made on: put back later, its saved notes
        // would land on notes of the same ids in the next pattern.
        roll.launchers.cancelAllPreviews ();
        roll.setSequence (sequence, offsetBeats);
        roll.syncFromModel ();
        roll.repaint ();
    }
    roll.showToast ("Editing " + currentPatternName (), 1400);
    playlistView.repaint ();
}

juce::String QuirkstaveAudioProcessorEditor::currentPatternName () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* pattern = processorPtr->getParts ().getArrangement ().findPattern (rollPatternId);
    return pattern != nullptr ? pattern->name : juce::String ();
}

bool QuirkstaveAudioProcessorEditor::isMidiEffectEdition () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processorPtr->getEdition () == QuirkstaveAudioProcessor::Edition::midiEffect;
}

bool QuirkstaveAudioProcessorEditor::isStandaloneWrapper () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processorPtr->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void QuirkstaveAudioProcessorEditor::showPlayingInstrument ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto mode = processorPtr->getInstrumentMode ();
    // The page of the built-in instrument that plays, as choosing it shows it.
    switch (mode)
    {
        case InstrumentMode::synth:
            synthShell.showSynthTab ();
            break;
        case InstrumentMode::sampler:
            synthShell.showSamplerTab ();
            break;
        case InstrumentMode::soundFont:
            synthShell.showSoundFontTab ();
            break;
        case InstrumentMode::kit:
            synthShell.showKitTab ();
            break;
        case InstrumentMode::hostedPlugin:
            break;
    }
    const auto name = hostedPluginName (processorPtr->getParts ().getSynthHost ());
    updateSynthTabLabel (name.isNotEmpty () ? name : instrumentTabName (mode));
}

void QuirkstaveAudioProcessorEditor::showSynthViewPage ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto showPage = [this] (bool hosted)
    {
        // A floating built-in panel comes home before the hosted view takes the page.
        if (hosted && builtInFloatWindow != nullptr)
            redockBuiltInShell ();
        hostedView.setVisible (hosted);
        synthShell.setVisible (! hosted);
    };
    const bool pluginLoaded = processorPtr->getParts ().getSynthHost ().isPluginLoaded ();
    if (builtInPageShowing && ! pluginLoaded)
        return showPage (false);
    if (pluginLoaded)
    {
        showPage (true);
        // A plug-in the host restored, or one still loaded when the window reopens, is named and
        // judged here: no load of this window did it.
        if (mappingStrip.getSynthName ().isEmpty ())
            updateSynthMpeVerdict ();
        return;
    }
    // The built-in synth plays on the browser until its page is asked for; the other built-in
    // instruments have only their page to show.
    switch (processorPtr->getInstrumentMode ())
    {
        case InstrumentMode::sampler:
            synthShell.showSamplerTab ();
            return showPage (false);
        case InstrumentMode::soundFont:
            synthShell.showSoundFontTab ();
            return showPage (false);
        case InstrumentMode::kit:
            synthShell.showKitTab ();
            return showPage (false);
        case InstrumentMode::synth:
        case InstrumentMode::hostedPlugin:
            break;
    }
    showPage (true);
}

void QuirkstaveAudioProcessorEditor::setActiveTab (Tab tab)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (isMidiEffectEdition ())
        tab = pianoRoll;
    activeTab = tab;
    auto& settings = AppSettings::instance ();
    if (tab == synthView && ! settings.viewTipArmed)
    {
        settings.viewTipArmed = true;
        settings.save ();
    }
    if (tab == pianoRoll && hostedView.hasPendingNotice ())
    {
        const auto [title, detail] = hostedView.takePendingNotice ();
        roll.showNotice (title, detail, 0.0f);
    }
    {
        const juce::ScopedLock sl (processorPtr->sketchDoc.viewStateLock);
        processorPtr->getParts ().getEditorHandOver ().editorViewState.uiTab = (int) tab;
    }
    // Keys held for the synth view would sound on under the roll with no key-up to end them; every
    // showing of the roll starts it silent, also when it already shows.
    if (tab == pianoRoll)
        roll.releaseAllPreviewNotes ();
    // The effect edition has no mixer to show.
    const bool mixerOpen = settings.mixerPanelOpen && ! isMidiEffectEdition ();
    if (tab == synthView)
    {
        quickStart->openIfDue (); // hides a floating plug-in window under its card
        if (! quickStart->isShown ())
            hostedView.restoreFloatingWindow ();
    }
    roll.setVisible (tab == pianoRoll);
    if (tab == synthView)
        showSynthViewPage ();
    else
    {
        hostedView.setVisible (false);
        synthShell.setVisible (false);
    }
    mappingStrip.setVisible (false);
    mixerPanel.setVisible (mixerOpen);
    if (tab == pianoRoll)
        mixerPanel.toFront (false);
    const auto name = hostedPluginName (processorPtr->getParts ().getSynthHost ());
    updateSynthTabLabel (name.isNotEmpty () ? name : instrumentTabName (processorPtr->getInstrumentMode ()));
    if (tab == synthView)
        placeSynthControls ();
    updateSynthViewVisibility ();
    resized ();
    repaint ();
    if (isMidiEffectEdition ())
        header.viewSwitchTip.setVisible (false);
    else
        updateViewSwitchTip ();
}

bool QuirkstaveAudioProcessorEditor::startRenderJob (std::function<void (const std::atomic<bool>&)> job,
                                                     std::function<void ()> onFinished)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (renderRunning.load () || job == nullptr)
        return false;
    auto& p = *processorPtr;
    savedAudioOutput = ! p.getParts ().getObservation ().audioMuted.exchange (true);
    p.renderHoldOff = true;
    renderStop = false;
    renderRunning = true;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    auto body = [this, safe, job = std::move (job), done = std::move (onFinished)]
    {
        job (renderStop);
        // The finish step touches the editor only on the message thread, and only while it lives.
        juce::MessageManager::callAsync (
            [safe, done]
            {
                auto* e = safe.getComponent ();
                if (e == nullptr)
                    return;
                if (e->renderRunning.exchange (false))
                {
                    e->processorPtr->getParts ().getObservation ().audioMuted.exchange (! e->savedAudioOutput);
                    e->processorPtr->renderHoldOff = false;
                }
                if (done)
                    done ();
            });
    };
    if (! renderStarter () (renders, std::move (body)))
    {
        // Nothing to run it: the output comes back on and the caller reports the failure.
        renderRunning = false;
        p.getParts ().getObservation ().audioMuted.exchange (! savedAudioOutput);
        p.renderHoldOff = false;
        return false;
    }
    return true;
}

void QuirkstaveAudioProcessorEditor::cancelAllJobs ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    renderStop.exchange (true);
    renders.end ();
    if (renderRunning.exchange (false))
    {
        processorPtr->getParts ().getObservation ().audioMuted.exchange (! savedAudioOutput);
        processorPtr->renderHoldOff = false;
        // A render that finished as the window closed never reaches its card: nobody could save it.
        audioExport.lastOutput.deleteFile ();
    }
}

RenderStarter& renderStarter ()
{
    static RenderStarter start = [] (JobQueue& renders, std::function<void ()> body)
    { return renders.post (std::move (body)); };
    return start;
}

} // namespace quirkstave
