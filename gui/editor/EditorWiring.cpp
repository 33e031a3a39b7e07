// The handlers the window installs in its children. Children never call each other: each reports
// through a stored callback, and the handlers here decide what the window does with it.
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/FileWriting.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/NoteNaming.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/visualizer/Oscilloscope.h"
#include "hosting/PluginLoadBreadcrumbs.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/HardwareMidiInput.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/Recorder.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quirkstave
{
namespace
{
/** Sets the window's hover hint while the pointer is over one widget, and clears it on the way
    out. Removes itself from the widget when it goes (the window's listeners die before the
    widgets they watch). */
class HL : public juce::MouseListener
{
public:
    HL (QuirkstaveAudioProcessorEditor& e, juce::Component& w, juce::String hintText)
        : editor (e), widget (w), text (std::move (hintText))
    {
        widget.addMouseListener (this, false);
    }
    ~HL () override { widget.removeMouseListener (this); }

    void mouseEnter (const juce::MouseEvent&) override
    {
        editor.hoverHintText = text;
        editor.statusBar.setStatus ({}, text);
    }
    void mouseExit (const juce::MouseEvent&) override
    {
        editor.hoverHintText.clear ();
        editor.statusBar.clearStatus ();
    }

    juce::Component& getWidget () const noexcept { return widget; }

private:
    QuirkstaveAudioProcessorEditor& editor;
    juce::Component& widget;
    juce::String text;
};
} // namespace

void QuirkstaveAudioProcessorEditor::attachHoverHint (juce::Component& widget, const juce::String& hint)
{
    if (getHoverHintListener (widget) != nullptr)
        return; // one listener per widget
    hintListeners.push_back (std::make_unique<HL> (*this, widget, hint));
}

juce::MouseListener* QuirkstaveAudioProcessorEditor::getHoverHintListener (const juce::Component& widget) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    for (const auto& listener : hintListeners)
        if (&static_cast<const HL&> (*listener).getWidget () == &widget)
            return listener.get ();
    return nullptr;
}

void QuirkstaveAudioProcessorEditor::wireViewCallbacks ()
{
    auto& p = *processorPtr;

    playlistView.getOpenPatternId = [this] { return rollPatternId; };
    playlistView.onOpenPattern = [this] (int id, double beat) { openPatternInRoll (id, beat); };
    playlistView.onArrangementChanged = [&p] { p.rebuildSongSequence (); };
    playlistView.onSeek = [this] (double beat)
    {
        songMode = true;
        processorPtr->getParts ().getEditorHandOver ().rememberedSongMode = 1;
        roll.playheadMarker = juce::jmax (beat, 0.0);
        lastSeekBeat = roll.playheadMarker;
        roll.repaint ();
    };
    playlistView.onPatternClicked = [this] (int id) { openPatternFromPlaylist (id); };
    playlistView.onPatternsChanged = [this, &p]
    {
        p.rebuildSongSequence ();
        resized ();
    };

    mixerPanel.onClose = [this]
    {
        auto& s = AppSettings::instance ();
        s.mixerPanelOpen = false;
        s.save ();
        placeMixerPanel ();
        mixerPanel.setVisible (false);
        header.mixerNavButton.repaint ();
    };
    mixerPanel.onShowSynth = [this] { setActiveTab (synthView); };
    mixerPanel.onMoved = [] (int x, int y)
    {
        auto& s = AppSettings::instance ();
        s.mixerPanelX = x;
        s.mixerPanelY = y;
    };
    mixerPanel.onMoveEnded = [] (int x, int y)
    {
        auto& s = AppSettings::instance ();
        s.mixerPanelX = x;
        s.mixerPanelY = y;
        s.save ();
    };
    mixerPanel.pulseLevel = [this] { return pulseLevel (); };
    automationPanel.pulseLevel = [this] { return pulseLevel (); };
    automationPanel.onLayoutRequest = [this] { resized (); };

    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    // Only what the roll would refuse blocks a state switch: an open question of the window asks
    // about something else, and a host's state step refused under it would be lost.
    p.getParts ().getEditorHandOver ().modalQuery = [safe]
    {
        auto* e = safe.getComponent ();
        return e != nullptr && e->roll.modalBlockReason ().isNotEmpty ();
    };

    roll.onPlayFrom = [this] (double beat) { playFrom (beat); };
    roll.onLoopEdited = [this] (double start, double end, bool off)
    {
        loop.wrapStart = start;
        if (end > 0.0)
        {
            loop.endBeat = end;
            loop.endManual = true;
        }
        else if (end == 0.0)
            loop.endManual = false;
        loop.markerGhosted = off;
        transport.publishLoop ();
    };
    // The REC panel's lane switches and the Record menu's are one set: a take records what either armed.
    // Its stream switches are the recorder's own, which outlive the window: the panel shows them.
    {
        auto& recorder = processorPtr->getParts ().getRecorder ();
        using Arm = RecordArmClicks;
        const std::array<std::pair<int, std::atomic<bool>*>, 5> streams{{{Arm::notes, &recorder.recordNotes},
                                                                         {Arm::pitchBend, &recorder.recordPitch},
                                                                         {Arm::pressure, &recorder.recordPressure},
                                                                         {Arm::slide, &recorder.recordSlide},
                                                                         {Arm::pan, &recorder.recordPan}}};
        for (const auto& [stream, flag] : streams)
            roll.recordArm.armed[(size_t) stream] = flag->load ();
        roll.recordArm.mirror = [this, streams] (int stream, int laneId, bool on)
        {
            if (laneId < 0)
            {
                for (const auto& [s, flag] : streams)
                    if (s == stream)
                        flag->store (on);
                return;
            }
            auto& recording = getTick ().getRecording ();
            recording.armedLanes[laneId] = on;
            recording.publishLaneTargets ();
        };
    }
    roll.playbackHeader.onSpaceTargetChanged = [this] (bool daw) { spaceBarDAW = daw; };
    roll.onPlaybackModeChosen = [this] (int mode)
    {
        playbackMode = mode;
        processorPtr->getParts ().getSketchSettings ().playbackMode = mode;
    };
    // Playback Settings: APPLY stores its values at once (the sketch's values come in with the view state).
    {
        auto& sketchSettings = processorPtr->getParts ().getSketchSettings ();
        // The window's own loop record follows too: the playhead wraps and numbers its bars from it.
        roll.settingsModals.outside.loopCountChanged = [this, &sketchSettings] (double count)
        {
            loop.count = juce::jmax (0.0, playableLoopCount (count));
            sketchSettings.loopCount = loop.count;
        };
        roll.settingsModals.outside.startBarChanged = [this, &sketchSettings] (double bar)
        {
            loop.startBar = playableStartBar (bar);
            sketchSettings.loopStartBar = loop.startBar;
        };
    }
    wireRollCallbacks ();

    // The host calls these from any thread: they touch the window only on the message thread. A
    // close asked from elsewhere is posted there, never dropped, or an editor would stay open on
    // an instance about to go.
    p.getParts ().getSynthHost ().setWindowCallbacks (
        [safe]
        {
            const auto close = [safe]
            {
                if (auto* e = safe.getComponent ())
                {
                    e->hostedView.destroyFloatingWindow ();
                    e->hostedView.clearPluginEditor ();
                }
            };
            if (juce::MessageManager::existsAndIsCurrentThread ())
                close ();
            else
                juce::MessageManager::callAsync (close);
        },
        [safe] (const juce::String& name)
        {
            juce::MessageManager::callAsync (
                [safe, name]
                {
                    if (auto* e = safe.getComponent ())
                        e->getSynthLoads ().handlePluginCrash (name);
                });
        });

    wirePanelCallbacks ();
}

namespace
{
/** The names of the direct MIDI inputs, looked up again at most once a second: listing the
    devices asks the system, and the record panels paint on every pointer move. */
struct InputNames
{
    juce::StringArray ids, names, identifiers;
    juce::uint32 readAt = 0;
    bool read = false;
};

RecordPanelFacts recordPanelFacts (QuirkstaveAudioProcessor& p, InputNames& cache,
                                   const std::function<juce::Array<juce::MidiDeviceInfo> ()>& devices)
{
    RecordPanelFacts f;
    f.hasProcessor = true;
    f.isPlugin = p.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
    f.ignoreHostMidi = p.getParts ().getSketchSettings ().midiInIgnoreHost.load ();
    f.recordArmed = p.recordArmed.load ();
    f.mpeOutput = p.getParts ().getRollHost ().outputMode () == OutputMode::mpe;
    // 0 is Auto, which records with the output mode's range.
    f.bendRangeChoice = p.getParts ().getObservation ().recordBendRange.load ();
    f.effectiveBendRange = p.getParts ().getRollHost ().inputBendRange ();

    const auto now = juce::Time::getMillisecondCounter ();
    auto& input = p.getParts ().getHardwareInput ();
    const auto ids = input.getEnabledIds ();
    if (! cache.read || ids != cache.ids || now - cache.readAt > 1000u)
    {
        cache.ids = ids;
        cache.names.clear ();
        cache.identifiers.clear ();
        // A plug-in opens its inputs by identifier; the standalone's device manager opens them and
        // the sketch keeps their names (an older sketch, their identifiers).
        for (const auto& device : devices ? devices () : juce::MidiInput::getAvailableDevices ())
            if (ids.contains (device.identifier) || (! f.isPlugin && ids.contains (device.name)))
            {
                cache.names.add (device.name);
                cache.identifiers.add (device.identifier);
            }
        cache.readAt = now;
        cache.read = true;
    }
    f.directInputNames = cache.names;

    // The youngest message from a direct input or the host.
    double since = -1.0;
    const auto younger = [&since] (double ms)
    {
        if (ms >= 0.0 && (since < 0.0 || ms < since))
            since = ms;
    };
    for (const auto& id : cache.identifiers)
        younger ((double) input.millisecondsSince (id, true));
    if (const auto host = p.getParts ().getObservation ().lastHostNoteMs.load (); host != 0)
        younger ((double) (now - host));
    f.msSinceMidiInput = since;
    return f;
}
} // namespace

void QuirkstaveAudioProcessorEditor::wireRollCallbacks ()
{
    auto& p = *processorPtr;
    roll.onSave = [this] { saveSketch (); };
    // A borrowed or restored synth replaces the hosted plug-in: its editor window must not outlive it.
    roll.link.onBeforeSynthSwap = [this]
    {
        hostedView.destroyFloatingWindow ();
        hostedView.clearPluginEditor ();
    };
    roll.onSaveAs = [this] { showSaveSketchAsChooser (); };
    roll.onSketchFileDropped = [this] (const juce::File& file) { openSketchFile (file); };
    roll.onExportMidi = [this] { showExportMidiChooser (); };
    roll.onExportAudio = [this] { exportAudio (); };
    // A new editor renders audio at 48 kHz over the loop; the choices last as long as the editor.
    roll.exportOverlay.audioOptions.sampleRate = 48000;
    roll.exportOverlay.audioOptions.range = 1;
    roll.exportOverlay.canRender = [this]
    { return processorPtr->getParts ().getSynthHost ().isPluginLoaded () || processorPtr->usesBuiltInInstrument (); };
    roll.renderEstimateText = [this] { return estimateRenderText (); };
    // The Scan panel's monitor choice: the layer's audio alone, or with the instruments.
    scanPanelState (roll.scans).setLayerAudioOnly = [&p] (bool only) { p.setLayerAudioOnly (only); };
    // The Scan Audio dialog's "Match project tempo" (standalone only; the roll checks).
    roll.scans.setTransportTempo = [this, &p] (double bpm)
    {
        p.getParts ().getSketchSettings ().tempoBpm.exchange (juce::jlimit (20.0, 999.0, bpm));
        header.bpmDisplay.followsProcessor = false;
        header.bpmDisplay.ownBpm = juce::jlimit (20.0, 999.0, bpm);
        header.bpmDisplay.repaint ();
    };
    // The roll's scope windows and the header's scope read one capture: neither turns it off
    // while the other still shows.
    roll.toolWindows.setScopeCapture = [this, &p] (bool on)
    { p.getParts ().getObservation ().scope.active = on || header.headerScope.shown; };
    header.headerScope.isVisualizerOpen = [this] { return ! roll.toolWindows.oscilloscopes.empty (); };
    roll.toolWindows.connectScope = [&p] (Oscilloscope& window)
    {
        ScopeFeed feed;
        feed.capture = &p.getParts ().getObservation ().scope;
        feed.sampleRate = [&p] { return p.getSampleRate () > 0.0 ? p.getSampleRate () : 44100.0; };
        feed.tempo = [&p] { return p.getParts ().getRollHost ().tempoBpm (); };
        feed.timeSignature = [&p] { return p.getTimeSignature (); };
        feed.hostPlayingBeat = [&p] () -> std::optional<double>
        {
            if (! p.getParts ().getObservation ().hostPlayingView.load ())
                return std::nullopt;
            return p.getParts ().getRollHost ().hostPositionBeats ();
        };
        feed.ownPlayingBeat = [&p] () -> std::optional<double>
        {
            auto& own = p.getTransportAndPreview ();
            if (! own.isPlaying ())
                return std::nullopt;
            return own.getPositionSource ().load (std::memory_order_relaxed);
        };
        feed.noteName = [&p] (int pitch)
        { return spellNoteName (p.getParts ().getEditorHandOver ().processorNaming, pitch, 0); };
        window.sampleRate = feed.sampleRate ();
        window.setFeed (std::move (feed));
    };
    roll.recordPanels.facts = [this, &p, names = std::make_shared<InputNames> ()]
    { return recordPanelFacts (p, *names, midiInputDevicesForTest); };
    roll.settingsModals.outside.recordBendRange = [&p] (int range)
    { p.getParts ().getObservation ().recordBendRange = range; };
    // The next take records as the panel says, not only after the device restarts.
    roll.settingsModals.outside.recordOffset = [&p] (int ms) { p.recordOffsetMs = ms; };
    roll.settingsModals.outside.highSampleRecording = [&p] (int segment)
    { p.getParts ().getEditorHandOver ().highSampleRateRecording = segment == 1; };
    // The held preview's restarts go to the log the previews and plug-in loads write.
    roll.audition.trace = [] (const juce::String& line) { appendPluginLoadBreadcrumb (line); };
    // The roll's preview loops over its span until the roll stops it.
    roll.onStartPreview = [&p] (const std::vector<NoteData>& notes, double beat, double length)
    { return p.startPreview (notes, beat, length, 1, 0); };
    roll.onStopPreview = [&p] { p.stopPreview (0); };
    // The roll's own previews start with id 0; a chord audition or an extension's Hear is not the
    // roll's transport.
    roll.onIsPreviewPlaying = [&p]
    { return p.getTransportAndPreview ().isPreviewPlaying (PreviewId::toolHear, PreviewId::toolHear); };
    roll.extensions.startHear = [&p] (const std::vector<NoteData>& notes, double beat, double length)
    { return p.startPreview (notes, beat, length, 1, (int) PreviewId::extensionHear); };
    roll.extensions.updateHear = [&p] (const std::vector<NoteData>& notes, double beat, double length)
    { return p.updatePreview (notes, beat, length, (int) PreviewId::extensionHear); };
    roll.extensions.stopHear = [&p] { p.stopPreview ((int) PreviewId::extensionHear); };
    roll.extensions.isHearPlaying = [&p]
    { return p.getTransportAndPreview ().isPreviewPlaying (PreviewId::extensionHear, PreviewId::extensionHear); };
    roll.extensions.hearBeat = [&p] { return p.getTransportAndPreview ().getPosition (); };
    roll.onClosePluginWindows = [this]
    {
        hostedView.destroyFloatingWindow ();
        hostedView.clearPluginEditor ();
    };
    roll.onArrangementChanged = [this, &p]
    {
        p.rebuildSongSequence ();
        playlistView.repaint ();
        resized ();
    };
    roll.onOpenPattern = [this] (int id)
    {
        if (playlistView.onPatternClicked)
            playlistView.onPatternClicked (id);
    };
    roll.onOpenMidiSettings = [this] { showMidiSettingsDialog (1); };
    roll.onLayoutChanged = [this] { resized (); };
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        roll.onToggleFullScreen = [this] { toggleFitMode (); };
        roll.isFullScreenQuery = [this] { return isFullscreen (); };
    }
}

void QuirkstaveAudioProcessorEditor::wirePanelCallbacks ()
{
    auto& p = *processorPtr;

    mixerPanel.onMapToLane = [this] (int parameter, const juce::String& name)
    {
        showRollTab ();
        addParameterLane (parameter, name);
    };

    synthShell.onDetach = [this] { floatBuiltInShell (); };
    synthShell.onRedock = [this] { redockBuiltInShell (); };
    synthShell.onChanged = [this] { mappingStrip.refreshParameters (); };
    auto browse = [this]
    {
        showHostedSynthView ();
        builtInPageShowing = false;
        placeSynthControls ();
        hostedView.setVisible (true);
        mappingStrip.setVisible (false);
        resized ();
        repaint ();
    };
    synthShell.onBrowse = browse;
    synthPanel.onBrowse = samplerPanel.onBrowse = soundFontPanel.onBrowse = browse;
    for (auto* panel : synthShell.getPanels ())
        panel->onSelectInstrument = [this] (int index) { selectBuiltInInstrument (index, false); };
    synthPanel.onMidiSettings = [this] { showMidiSettingsDialog (2); };

    hostedView.onShowSynthMenu = [this] { showSynthMenu (); };
    hostedView.onLoadFile = [this] (const juce::File& file) { synthLoads->loadPluginFile (file); };
    hostedView.onSynthColumnMenu = [this] (const juce::String& name) { synthLoads->showSynthColumnMenu (name); };
    hostedView.onScanMenu = [this] { showPluginScanMenu (); };
    hostedView.onUnload = [this] { synthLoads->returnToBuiltInSynth (); };
    hostedView.onUnloadForward = [this]
    {
        if (hostedView.onUnload)
            hostedView.onUnload ();
    };
    hostedView.onQuickStart = [this]
    {
        noteRequest ("showQuickStartFromSynthView");
        quickStart->open ();
        repaint ();
    };
    hostedView.onFitWindow = [this] { windowFit->fitToPlugin (); };
    hostedView.onDragStart = [this] { windowFit->beginSynthDrag (); };
    hostedView.onDragMove = [this] (int dx, int dy) { windowFit->dragSynth (dx, dy); };
    hostedView.onDragEnd = [this] { windowFit->endSynthDrag (); };
    hostedView.onCreateEditor = [this] () -> std::unique_ptr<juce::Component>
    {
        auto& host = processorPtr->getParts ().getSynthHost ();
        noteRequest ("createEditor");
        if (! host.isPluginLoaded ())
            return nullptr;
        loadedPluginName = host.getPluginName ();
        return host.createEditor ();
    };
    hostedView.onSwitchSynth = [this]
    {
        if (mappingStrip.onSwitchSynth)
            mappingStrip.onSwitchSynth ();
    };
    hostedView.onMpeGuide = [this] { showMpeGuide (); };
    hostedView.onCheckMpe = [this] { runMpeCheck (); };
    hostedView.onMappingChanged = [this] { mappingStrip.refreshParameters (); };
    hostedView.onMappingValue = [this] (bool floating) { applyMappingValue (floating); };
    hostedView.onBreadcrumb = [] (const juce::String& line) { appendHostBreadcrumb (line); };

    // The scanner may change its list on its own threads: the synth view hears of it later, on
    // the message thread, while it still exists.
    juce::Component::SafePointer<HostedPluginEditor> view (&hostedView);
    auto* scanner = &p.getPluginScanner ();
    hostedView.browserEntries = [scanner] { return scanner->getEntries (); };
    hostedView.scanRunning = [scanner] { return scanner->isScanning (); };
    hostedView.scanProgress = [scanner]
    { return std::make_pair (scanner->getFilesDone (), scanner->getFilesTotal ()); };
    hostedView.browser.setEntries (scanner->getEntries ());
    scanner->setOnListChanged (
        [view, scanner]
        {
            juce::MessageManager::callAsync (
                [view, scanner]
                {
                    if (auto* v = view.getComponent ())
                        if (scanner->hasEntries ())
                            v->rebuildBrowserList ();
                });
        });

    mappingStrip.onGuide = [this] (const juce::String& title, const juce::String& text) { showGuide (title, text); };
    mappingStrip.onMidiSettings = [this] { showMidiSettingsDialog (2); };
    mappingStrip.onSwitchSynth = [this] { synthLoads->confirmSwitchSynth (); };
    mappingStrip.onCheckMpe = [this] { runMpeCheck (); };
    mappingStrip.onMixer = [this] { setMixerPanelOpen (! AppSettings::instance ().mixerPanelOpen); };
    mappingStrip.onAutomationHelp = [this] { showAutomationGuide (); };
    mappingStrip.onDetach = [this] { toggleSynthDetached (); };
    mappingStrip.onFit = [this]
    {
        if (hostedView.onFitWindow)
            hostedView.onFitWindow ();
    };
    mappingStrip.onViewChanged = [this] (int value)
    {
        hostedView.viewValue = value;
        hostedView.repaint ();
        updateSynthViewVisibility ();
    };
}

void QuirkstaveAudioProcessorEditor::updateSynthViewVisibility ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool wanted = activeTab == synthView && mappingStrip.automationOn;
    if (automationPanel.isVisible () != wanted)
    {
        automationPanel.setVisible (wanted);
        resized ();
    }
    placeSynthControls ();
}

void QuirkstaveAudioProcessorEditor::placeSynthControls ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int wanted = automationPanel.isVisible () ? 1 : 2;
    if (wanted == synthControlsPlacement)
        return;
    if (synthControlsPlacement == 1)
        automationPanel.synthSideControls.fill (nullptr);
    else if (synthControlsPlacement == 2)
        mixerPanel.releaseSynthControls ();
    synthControlsPlacement = wanted;
    mappingStrip.markControlsMoved ();

    juce::Component& container = wanted == 1 ? static_cast<juce::Component&> (automationPanel) : mixerPanel;
    auto& slots = wanted == 1 ? automationPanel.synthSideControls : mixerPanel.synthSideControls;
    const auto controls = mappingStrip.getSideControls ();
    for (size_t i = 0; i < controls.size (); ++i)
    {
        slots[i] = controls[i];
        if (controls[i] != nullptr)
            container.addAndMakeVisible (controls[i]);
    }
    container.resized ();
    container.repaint ();
}

float QuirkstaveAudioProcessorEditor::pulseLevel () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return pulsing ? 0.3f + 0.25f * std::sin (pulsePhase) : -1.0f;
}

void QuirkstaveAudioProcessorEditor::setMixerPanelOpen (bool open)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = AppSettings::instance ();
    s.mixerPanelOpen = open;
    s.save ();
    placeMixerPanel ();
    mixerPanel.setVisible (open);
    if (open)
        mixerPanel.toFront (false);
    header.mixerNavButton.repaint ();
}

bool QuirkstaveAudioProcessorEditor::isPlaylistOpen () const noexcept
{
    return AppSettings::instance ().playlistOpen;
}

void QuirkstaveAudioProcessorEditor::setPlaylistOpen (bool open)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = AppSettings::instance ();
    s.playlistOpen = open;
    s.save ();
    processorPtr->ensurePatternExists ();
    playlistView.setArrangement (&processorPtr->getParts ().getArrangement (),
                                 &processorPtr->sketchDoc.arrangementLock);
    playlistView.setVisible (open);
    if (open && playlistView.isVisible ())
        playlistView.toFront (false);
    header.playlistNavButton.repaint ();
    resized ();
}

void QuirkstaveAudioProcessorEditor::syncPlaylistPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The song mode the processor keeps, not its playback mode: playback mode 1 is trigger
    // playback, which neither starts nor ends the song.
    songMode = processorPtr->getParts ().getEditorHandOver ().rememberedSongMode.load () == 1;
    auto& button = header.playlistNavButton;
    if (button.getParentComponent () != nullptr && ! button.isVisible ())
    {
        button.setVisible (true);
        button.repaint ();
    }
    // "playlistOpen" may change behind the window (another window of the process, a preference).
    if (const bool open = isPlaylistOpen (); playlistView.isVisible () != open)
    {
        if (open)
            playlistView.setArrangement (&processorPtr->getParts ().getArrangement (),
                                         &processorPtr->sketchDoc.arrangementLock);
        playlistView.setVisible (open);
        if (open)
            playlistView.toFront (false);
        resized ();
    }
}

double QuirkstaveAudioProcessorEditor::patternOffsetInSong (int patternId) const
{
    // The last track that plays the pattern decides where it sits in the song.
    double offset = 0.0;
    for (const auto& track : processorPtr->getParts ().getArrangement ().tracks ())
        for (const auto& clip : track.clips)
            if (clip.pat == patternId)
            {
                offset = clip.start - clip.patOff;
                break;
            }
    return offset;
}

void QuirkstaveAudioProcessorEditor::openPatternFromPlaylist (int patternId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    openPatternInRoll (patternId, patternOffsetInSong (patternId));
}

} // namespace quirkstave
