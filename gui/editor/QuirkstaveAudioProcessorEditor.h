#pragma once

#include "gui/editor/AudioExportCard.h"
#include "gui/editor/BuiltInSynthShell.h"
#include "gui/editor/EditorHeader.h"
#include "gui/editor/EditorModals.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/EditorTransport.h"
#include "gui/editor/VoiceTakes.h"
#include "gui/editor/WindowParts.h"
#include "gui/hosting/AutomationSidePanel.h"
#include "gui/hosting/FxMixerPanel.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "gui/hosting/ParamMappingStrip.h"
#include "gui/hosting/SynthListBox.h"
#include "gui/online/UpdateBanner.h"
#include "gui/roll/GamepadInput.h"
#include "gui/voice/VoicePanelHost.h"
#include "model/PlaybackModes.h"
#include "model/WorkerPool.h"
#include "processor/VoiceInput.h"
#include "voice/VoiceCalibrator.h"
#include "voice/print/VoicePrint.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quirkstave
{
class DetachedSynthWindow;
class EditorFileCommands;
class EditorMenus;
class EditorMidiSettings;
class EditorPerfTrace;
class EditorSynthLoads;
class EditorVoiceSetup;
class EditorWindowFit;
class FloatContentHost;
class OutputModeCallout;
class PianoRollEditor;
class QuirkstaveAudioProcessor;
class SynthQuickStartCard;
class WhatsNewDialog;
struct EditorVideoState;
namespace test
{
struct PrivateAccess;
}

/** The one window of the program. A host may destroy and rebuild it many times while the processor runs, so it
    keeps nothing that must outlive it: it holds a plain pointer to the processor, owns its views and parts (by
    pointer where their headers stay out of this one) and hands its view state back to the processor when it
    closes. Every member is for the message thread unless it says otherwise.

    Its parts: the header (EditorHeader), the pop-up menus (EditorMenus), the file commands (EditorFileCommands),
    the modal overlays (EditorModals), the 30 Hz tick (EditorTick), the output-mode callout (OutputModeCallout),
    the synth quick-start card (SynthQuickStartCard), the performance trace (EditorPerfTrace), fit mode and the
    resize limits (EditorWindowFit), the hosted-synth loads (EditorSynthLoads), the voice setup (EditorVoiceSetup)
    and the small window parts (WindowParts.h); the newer ones get only the references they need, not the whole
    editor. The members named by the window's users stay here as forwards. */
class QuirkstaveAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    enum Tab
    {
        pianoRoll = 0,
        synthView = 1
    };

    explicit QuirkstaveAudioProcessorEditor (QuirkstaveAudioProcessor&);
    ~QuirkstaveAudioProcessorEditor () override;

    void paint (juce::Graphics&) override;
    /** Draws what lies above every child: the output-mode callout, the window frame, the
        performance overlay while the trace is on, the synth quick-start card while it is up. */
    void paintOverChildren (juce::Graphics&) override;
    /** F10 switches the performance trace (and its overlay) on and off. */
    bool keyPressed (const juce::KeyPress&) override;
    /** Key-ups end the roll's keyboard notes wherever the focus is. */
    bool keyStateChanged (bool isKeyDown) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** The host's scale factor; each call is kept in hostScaleCallsLog for the window report. */
    void setScaleFactor (float newScale) override;

    /** What the window report tells of the host: the synth view's fits and the scale calls. */
    juce::String hostFitLog, hostScaleCallsLog;

    // The window's small parts, under the names its users know them by.
    using WindowGrip = quirkstave::WindowGrip;
    using OutputModePill = quirkstave::OutputModePill;
    using PillCalloutHit = quirkstave::PillCalloutHit;
    using StatusBar = quirkstave::StatusBar;
    using WindowDragFlush = quirkstave::WindowDragFlush;

    //==================================================================== tabs and views
    Tab getActiveTab () const noexcept { return activeTab; }
    void setActiveTab (Tab tab);
    PianoRollEditor& getPianoRoll () noexcept { return roll; }
    QuirkstaveAudioProcessor& getProcessor () noexcept { return *processorPtr; }
    /** Shows a pattern of the arrangement in the roll at a time offset (beats); an unknown id
        changes nothing. */
    void openPatternInRoll (int patternId, double offsetBeats);
    bool isSongMode () const noexcept { return songMode; }
    double getLastSeekBeat () const noexcept { return lastSeekBeat; }
    /** Standalone: the audio device changes the device-state saver heard (-1 without one). */
    int getDeviceChangesHeard () const noexcept;
    bool isRollPatternTrigger () const noexcept { return rollPatternTrigger; }
    /** The header: its widgets, layout and band. */
    EditorHeader& getHeader () noexcept { return header; }
    const EditorHeader& getHeader () const noexcept { return header; }
    void updateSynthTabLabel (const juce::String& name);
    void updateViewSwitchTip ();
    bool isPlaylistShown () const noexcept { return playlistView.isVisible (); }
    PlaylistView& getPlaylistView () noexcept { return playlistView; }
    /** Places the hover-hint bar over the roll where the roll asked for it (hidden without an
        anchor), with its text centred on the window. */
    void positionStatusBar ();
    /** The output-mode callout beside the pill (gui/editor/OutputModeCallout.h). */
    OutputModeCallout& getCallout () noexcept { return *callout; }
    /** Hides the output-mode callout for good (its close box or a press on it). Message thread. */
    void dismissPillCallout ();
    const OutputModeCallout& getCallout () const noexcept { return *callout; }
    bool isMidiEffectEdition () const noexcept;
    bool isStandaloneWrapper () const noexcept;

    /** Sizes and places the floating mixer panel inside the window ("mixerPanelX"/"mixerPanelY"). */
    void placeMixerPanel ();
    /** The automation side panel shows exactly while the synth view is up and the mapping
        strip's automation switch is on; then the synth side controls are placed. */
    void updateSynthViewVisibility ();
    /** Puts the mapping strip's four side controls into the automation side panel when it is
        visible, else into the mixer panel; nothing moves when they are there already. */
    void placeSynthControls ();
    /** Where the side controls are: 0 nowhere yet, 1 the automation side panel, 2 the mixer. */
    int getSynthControlsPlacement () const noexcept { return synthControlsPlacement; }
    const AutomationSidePanel& getAutomationPanel () const noexcept { return automationPanel; }
    ParamMappingStrip& getMappingStrip () noexcept { return mappingStrip; }
    /** The video window and what the window remembers for it (made on first use). Message thread. */
    EditorVideoState& videoState ();
    /** Tests answer the "Import Video" chooser here instead of a dialog. */
    std::function<void (std::function<void (const juce::File&)>)> chooseVideoForTest;
    /** Tests list the MIDI inputs the recording panel names here; null asks the system. Message
        thread. */
    std::function<juce::Array<juce::MidiDeviceInfo> ()> midiInputDevicesForTest;
    /** Keeps an object the window made on demand; it is destroyed first when the window closes. */
    void keepOnDemandObject (std::unique_ptr<juce::Component> object);
    /** The roll's vertical-blank attachment of the playhead display; dropped first at close. */
    void setRollVBlank (std::unique_ptr<juce::VBlankAttachment> attachment);
    /** An attachment to the component's display refresh that runs the editor's smooth-playhead
        step; the tick keeps it while the roll plays. */
    static std::unique_ptr<juce::VBlankAttachment> makePlayheadVBlank (juce::Component& component,
                                                                       QuirkstaveAudioProcessorEditor& editor);
    /** One display refresh of the playhead (the vblank attachment's callback). */
    void smoothPlayheadTick ();
    /** The window grip's drag: the press remembers the bounds and the pointer (and forgets the
        pending size and the last resize); a drag by the pointer's offset from the press resizes
        within the constrainer, at most once per 25 ms while a docked plug-in editor shows (the
        timer applies what is left pending); the release applies what is pending and ends the
        drag. Nothing happens while not dragging or in fit mode. */
    void beginWindowResize (juce::Point<int> screenPointer);
    void dragWindowResize (int dx, int dy);
    void applyPendingWindowSize ();
    /** The grip's press, drag and apply: the same as the three above. Message thread. */
    void beginGripResize (juce::Point<int> screenPointer);
    void gripResizeBy (juce::Point<int> offset);
    void flushGripResize ();
    void endWindowResize ();
    /** Fit mode, resize limits, the synth view's fit and drag (gui/editor/EditorWindowFit.h). */
    EditorWindowFit& getWindowFit () noexcept { return *windowFit; }

    /** Opens or closes the mixer panel and remembers it in "mixerPanelOpen" (saved). */
    void setMixerPanelOpen (bool open);
    /** Shows or hides the playlist and remembers it in "playlistOpen" (saved). */
    void setPlaylistOpen (bool open);
    /** Each tick: the playlist shows exactly while "playlistOpen" is on, and its button shows. */
    void syncPlaylistPanel ();
    /** The saved "playlistOpen". Message thread. */
    bool isPlaylistOpen () const noexcept;
    /** An in-window modal is up (the house modals, What's New, the MIDI settings, the sketch-open
        question, the export and scan cards): hints, notices and callouts hide under it. Message thread. */
    bool isModalOverlayShowing () const noexcept;
    /** The output-mode chooser or What's New is open: nothing else offers itself at start-up. */
    bool isStartupOverlayShowing () const noexcept { return whatsNewDialog != nullptr || getModeChooser () != nullptr; }
    /** Brings the piano roll to the front when another tab hides it. Message thread. */
    void showRollTab ();
    /** The playlist's pattern click: opens the pattern where the last track holding a clip of it
        places it (offset 0 without one). */
    void openPatternFromPlaylist (int patternId);
    /** The mixer and automation panels' pulse: 0.3 + 0.25 sin(phase) while pulsing, else -1. */
    float pulseLevel () const noexcept;
    /** The hover hint listener the window attached to a widget (null: none). Message thread. */
    juce::MouseListener* getHoverHintListener (const juce::Component& widget) const;
    const FxMixerPanel& getMixerPanel () const noexcept { return mixerPanel; }

    //==================================================================== parts
    EditorMenus& getMenus () noexcept { return *menus; }
    EditorTick& getTick () noexcept { return tick; }
    EditorTransport& getTransport () noexcept { return transport; }
    EditorFileCommands& getFileCommands () noexcept { return *files; }

    // The menus (gui/editor/EditorMenus.h).
    void showFileMenu ();
    void showOptionsMenu ();
    void showRecordMenu ();
    void showSynthTabMenu ();
    void showSynthMenu ();
    void showPluginScanMenu ();

    // The file commands (gui/editor/EditorFileCommands.h).
    void saveSketch ();
    void showSaveSketchAsChooser ();
    void openSketchFile (const juce::File& file);
    void showOpenSketchChooser ();
    void autosaveTick ();
    void showExportMidiChooser ();

    //==================================================================== actions
    // The window's dialogs and synth handling (gui/editor/EditorActions.cpp) each note their name in
    // the request log as they act, which the tests read. Message thread.
    /** Notes a request (the newest 64 kept). */
    void noteRequest (const juce::String& what);
    /** The standalone's fit mode (F11, the full-screen button) is on. */
    bool isFullscreen () const noexcept;
    /** The header's fullscreen button, F11, Escape and the roll's toggle: fit mode on or off. Message thread. */
    void toggleFitMode ();
    /** The gear menu's Fullscreen item: the same switch. Message thread. */
    void toggleFullscreen ();
    /** Keeps the fullscreen bounds once, from the message loop (after a state restore). Message thread. */
    void postFullscreenRefit ();
    /** Switches voice input on or off with its checks and notices; in a plug-in on also starts
        analysis. openWindow brings up the voice window. */
    void checkVoiceInput (bool turnOn, bool openWindow);
    /** Opens the "Voice / Input Settings" window, or brings the open one to the front. */
    void showVoiceSettingsDialog ();
    /** Deletes the voice window (its close button asks for it later). */
    void closeVoiceSettingsDialog ();
    juce::DocumentWindow* getVoiceSettingsWindow () const noexcept { return voiceWindow.get (); }
    /** Starts or stops voice analysis and routes its frames to the voice engine, whose MIDI goes
        to the processor's timed ring. */
    void setVoiceInputActive (bool on);
    /** Silences the sounding voice note through the interface ring (note-off, bend and pressure). */
    void releaseVoiceNote ();
    void showVoiceNotice (const juce::String& title, const juce::String& detail);
    bool isVoiceInputOn () const noexcept { return voiceModeOn; }
    bool isVoicePreviewOn () const noexcept { return previewMonitor; }
    /** The voice takes that playback records (gui/editor/VoiceTakes.h). */
    VoiceTakes& getVoiceTakes () noexcept { return takes; }
    /** The frame listener of a voice take: the engine plays each frame at the transport's beat. */
    std::function<void (const PitchTracker::Frame&)> takeFrameListener ();
    /** Standalone: the application's device manager (null in a plug-in). */
    juce::AudioDeviceManager* getStandaloneDevices () const noexcept { return standaloneDevices; }
    /** Play starts a voice take; switching it on switches voice input on, without the window. */
    void setRecordTakesOnPlay (bool on);
    bool isRecordingTakesOnPlay () const noexcept { return recordTakesOnPlay; }
    void refreshVoiceButtons ();
    /** True while the voice bus carries another layout; a bus abandoned for two seconds is reset. */
    bool checkVoiceBusMismatch ();
    /** Note 81 at full velocity on channel 16 (with a centred bend first), or its note-off. */
    void sendLatencyTestNote (bool on);
    double voiceBusSenderSampleRate ();
    std::uint64_t voiceBusSenderCounter ();
    int voiceBusConflictCount ();
    void selectVoiceBus (int bus);
    int selectedVoiceBus ();
    bool isPluginInstance () const noexcept { return ! isStandaloneWrapper (); }
    int hostBlockSize ();
    double hostSampleRate ();
    /** The hosted instrument's reported latency in samples; 0 with none loaded. Any thread. */
    int hostedInstrumentLatency () const noexcept;
    /** The name of the arrangement pattern the roll edits; empty when no pattern has its id.
        Message thread. */
    juce::String currentPatternName () const;
    VoiceCalibrator& getVoiceCalibrator () noexcept { return voiceCalibrator; }

    // Voice turned into notes and lanes (EditorVoicePrint.cpp).
    int voiceRouteCc (int route);
    void updateVoicePrintRates (double bpm);
    VoiceRouteValueFn makeVoiceRouteValueFn (int route);
    VoiceRouteValueFn makeVoiceTargetValueFn (int target);
    void addVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames);
    /** Analyses the loaded FILE input in the background and prints it at the playhead. */
    void printFileInBackground ();
    /** The print's completion: places the frames at the playhead with their lanes and notices. */
    static void placeAudioAsNotes (juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor,
                                   std::shared_ptr<std::vector<PitchTracker::Frame>> frames);
    VoicePrintSpacing voicePrintSpacing;
    VoicePrintRates voicePrintRates;
    RenoteSettings voiceRenote;
    /** Play and stop of the own transport, for the Play button and Space (gui/editor/EditorTransport.h). */
    void togglePlayback ();
    /** The Loop button's click. */
    void toggleLoopPlayback ();
    /** The roll's two-field "from"/"to" tempo entry of the MIDI stretch. */
    void openStretchPanel ();
    /** Rescales the live pattern in time by to / from (notes, lanes, cues and the loop) as one undo
        step; setTempo also makes the tempo the new one (the host's in a plug-in: a toast says so).
        Tempos below 1 BPM or not finite, or equal ones, change nothing. */
    void stretchMidiToTempo (double fromBpm, double toBpm, bool setTempo);
    /** The MIDI Settings window on a page (-1: the one last shown). */
    void showMidiSettingsDialog (int page);
    EditorMidiSettings& getMidiSettings () noexcept { return *midiSettings; }
    /** Export Audio (gui/editor/EditorAudioExport.cpp): renders the sketch offline with the Export
        overlay's options into the temporary export folder, then shows the result card. */
    void exportAudio ();
    /** Starts a render for export or for a new scan layer; nothing while one runs. */
    void startAudioExportRender (bool forScan);
    /** The beats a render covers: kind 0 the whole track, 1 the loop, 2 the selection. */
    std::pair<double, double> renderRangeBeats (int kind);
    /** The whole track's end: the sounding notes' end in whole bars, at least 4 bars; with
        useTimeline the bounded timeline's length instead, when there is one. */
    double wholeTrackBeats (bool useTimeline);
    AudioExportState& getAudioExportState () noexcept { return audioExport; }
    juce::String estimateRenderText ();
    /** The loaded plug-in's name, MPE verdict and guide text on the mapping strip (the synth loads'). */
    void updateSynthMpeVerdict ();
    void showMetronomePopup ();
    void openNoteVisualiser ();
    void openTuningSnap ();
    /** Gives a mapped host parameter an automation lane named after it. */
    void addParameterLane (int parameter, const juce::String& name);
    /** Floats the built-in shell's current panel in a window of its own; re-docks it. */
    void floatBuiltInShell ();
    void redockBuiltInShell ();
    /** Leaves the built-in instrument page (docked again first when it floats). */
    void showHostedSynthView ();
    DetachedSynthWindow* getBuiltInFloatWindow () const noexcept { return builtInFloatWindow.get (); }
    void selectBuiltInInstrument (int index, bool unloadHosted);
    /** The synth tab and the built-in shell show the instrument the processor plays: the hosted
        plug-in's name, else the built-in instrument's, on its own page. The window opening and
        every sketch load call it. Message thread. */
    void showPlayingInstrument ();
    /** The hosted synth's loads and unloads, the browser's column choice (gui/editor/EditorSynthLoads.h). */
    EditorSynthLoads& getSynthLoads () noexcept { return *synthLoads; }
    /** The window grows (within its display) until the docked plug-in editor fits; nothing in full
        screen or with no docked editor. */
    void growToHostedEditor ();
    /** The resize limits for the current display, leaving room beyond a wanted size (0: none). */
    void setEditorResizeLimits (int wantWidth, int wantHeight);
    /** The fit's resize limits for a width and height (0, 0: the defaults). Message thread. */
    void updateResizeLimits (int wantWidth, int wantHeight);
    /** fitWindowToDisplay with the window's own size and limits, margin 8; nothing in full screen. */
    void fitEditorWindow ();
    void showMpeGuide ();
    void runMpeCheck ();
    /** The hosted plug-in's editor floated or docked again: the strip's Detach / Re-dock follows. */
    void applyMappingValue (bool floating);
    void showGuide (const juce::String& title, const juce::String& text);
    void showAutomationGuide ();
    void toggleSynthDetached ();
    /** Starts or stops local playback at a beat. */
    void playFrom (double beat);
    /** The tick's once-per-instance Vital MPE offer (the synth loads'). */
    void checkVitalSetup ();
    const juce::StringArray& getRequestLog () const noexcept { return requestLog; }

    /** The plug-in name the synth view last asked an editor for. */
    juce::String getLoadedPluginName () const { return loadedPluginName; }

    /** Keeps a floating plug-in window behind the main window while the pointer is over the
        window, unless it is pinned, already behind, a modal is up or the user wants it on top. */
    void keepFloatingSynthBehind ();
    void raiseFloatingSynth ();
    HostedPluginEditor& getSynthView () noexcept { return hostedView; }
    BuiltInSynthShell& getSynthShell () noexcept { return synthShell; }

    //==================================================================== synth quick-start card
    /** The card (gui/editor/SynthQuickStartCard.h): its paint and its click. */
    void paintSynthQuickStart (juce::Graphics&);
    void handleQuickStartClick (juce::Point<float> position);
    SynthQuickStartCard& getQuickStart () noexcept { return *quickStart; }
    /** True over the quick-start card's button or tick box. Message thread. */
    bool isQuickStartHotspot (juce::Point<float> position) const;
    bool quickStartHotSpotAt (juce::Point<float> position) const;

    //==================================================================== modals (gui/editor/EditorModals.h)
    EditorModals& getModals () noexcept { return modals; }
    /** Message thread. */
    ConfirmDialog& showConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                bool destructive, const juce::String& cancelText, std::function<void (bool)> onAnswer,
                                bool hidesFloatingWindow = false);
    ConfirmDialog* getConfirmDialog () const noexcept { return modals.getConfirmDialog (); }
    /** The "New Workspace?" answer (gui/editor/EditorMenus.h). Message thread. */
    void resetWorkspace (bool confirmed);
    /** Empties the instance as a fresh start would leave it (gui/editor/EditorMenus.h). Message thread. */
    void newWorkspace ();
    void showOutputModeChooser ();
    /** The first-run offer, 600 ms after the window opens: the chooser when it is still due. */
    void offerOutputModeChooser ();
    /** The MIDI routing window's refresh: its port lists and states again. Message thread. */
    void refreshMidiPortLists ();
    ModeOnboardingDialog* getModeChooser () const noexcept { return modals.getModeChooser (); }

    /** Opens What's New over the whole window, unless it is open. Message thread. */
    void showWhatsNew (bool openOnNews);
    WhatsNewDialog* getWhatsNewDialog () const noexcept { return whatsNewDialog.get (); }
    UpdateBanner& getUpdateBanner () noexcept { return updateBanner; }
    /** The tick's part for the online services: the news downloads, the banner, What's New at
        start-up. True when it showed something. Message thread. */
    bool tickOnlineServices ();

    /** F10: the performance trace (the processor's counters, the summary each second into
        "perf-trace.txt", the overlay) on or off. Message thread. */
    void togglePerfTrace ();
    /** Every tick while the trace is on: once a second, one summary. Message thread. */
    void perfTraceTick ();
    /** The C key's report. Message thread. */
    juce::String perfReportText ();
    /** The trace, its history and its overlay (gui/editor/EditorPerfTrace.h). */
    EditorPerfTrace& getPerfTrace () noexcept { return *perfTrace; }

    //==================================================================== workers
    /** Runs an offline job (the audio export's render) on the editor's worker thread with the
        processor's own audio output switched off; the job must return once the stop flag is set.
        The finish step runs on the message thread, only while the editor exists. False while one
        runs. */
    bool startRenderJob (std::function<void (const std::atomic<bool>& stop)> job, std::function<void ()> onFinished);
    bool isRenderRunning () const noexcept { return renderRunning.load (); }

    /** The voice profile and its store, the voice panel's options and the voice routes shown as rows
        (gui/editor/EditorVoiceSetup.h). */
    EditorVoiceSetup& getVoiceSetup () noexcept { return *voiceSetup; }
    /** Reads the kept voice profile ("VoiceProfile.xml" in the voice presets folder) and applies
        it; the named profile it mentions wins when the profiles folder lists it. A missing or
        unreadable file changes nothing. */
    void loadStartupVoiceProfile ();
    // Voice presets, profiles and route lists (gui/editor/VoicePresets.cpp); message thread.
    /** A new voice panel in the open voice window; nothing while it is closed. */
    void rebuildVoicePanel ();
    juce::String routeSlotsText () const;
    /** Mirrors the route rows and per-route print spacings into the sketch's texts. */
    void storeRoutePrintRates ();
    void setRouteSlotsFromText (const juce::String& text);
    /** A sketch's restored route rows and spacings, once per restore (the tick polls). */
    void applyRestoredVoiceRoutes ();
    void pollRestoredVoiceRoutes ();
    /** A listed profile by name: read, applied and kept as the current profile. */
    bool loadVoiceProfile (const juce::String& name);
    /** The voice panel's save choosers (one at a time). */
    std::unique_ptr<juce::FileChooser> voiceFileChooser;

    /** The pitch of the last frame that reached the live voice (-1 none). Any thread. */
    float getLastVoicePitch () const noexcept { return lastVoicePitch.load (); }

    // Editor-side copies of the view state (the rest lives in the roll).
    EditorViewState::Loop loop;
    int playbackMode = 0, triggerNote = 36;
    /** The synth view shows the built-in shell's page instead of the plug-in browser: set when a
        built-in instrument is chosen in this window, cleared when the browser is asked for.
        Message thread. */
    bool builtInPageShowing = false;
    bool spaceBarDAW = false;
    bool linkPanelOpen = false;

private:
    friend class EditorTick;           // the window's own tick reads and moves its state
    friend struct test::PrivateAccess; // reads and restarts the window's own timer

    void timerCallback () override
    {
        // A difference of 5 ms or less keeps the timer as it runs.
        if (const int next = tick.run (); std::abs (next - getTimerInterval ()) > 5)
            startTimer (next);
    }
    /** The full-window overlays held outside the house modals (each null when absent). */
    std::array<juce::Component*, 5> heldWindowOverlays () const noexcept;
    void restoreViewStateGroupA ();
    void restoreViewStateGroupB ();
    /** Hands the view state to the processor unless a load came after the given load count
        (that load's view is not taken yet and must not be overwritten). */
    void saveViewState (juce::uint32 loadsSeen);
    void runDelayedStartUpSteps ();
    void scheduleBitwigTip ();
    void reopenLastPattern ();
    double patternOffsetInSong (int patternId) const;

    // Members in construction order; destruction runs in reverse.
    std::unique_ptr<OutputModeCallout> callout;
    QuirkstaveAudioProcessor* processorPtr;
    FxMixerPanel mixerPanel;
    AutomationSidePanel automationPanel;
    std::array<std::unique_ptr<WindowGrip>, 3> grips;
    /** The bottom-right resize grip, on top of every other child. */
    void makeWindowGrip ();
    /** Posts the start-up size: once delivered to a placed editor it takes w x h, kept inside its
        display (margin 8, the minimum size), and checks that fit again 400 ms later. */
    static void postStartupSize (juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor, int w, int h,
                                 int minW, int minH);

public:
    WindowDragFlush windowDragFlush{*this};

    EditorHeader header{*this};
    PlaylistView playlistView;
    int rollPatternId = 1;
    bool rollPatternTrigger = false;
    StatusBar statusBar;
    juce::String hoverHintText;

private:
    // One hover-hint listener per hinted widget; they die before the widgets they listen to.
    std::vector<std::unique_ptr<juce::MouseListener>> hintListeners;
    std::unique_ptr<juce::MouseListener> smartZOrderListener, tooltipListener;
    void attachHoverHint (juce::Component& widget, const juce::String& hint);
    void wireViewCallbacks ();
    void wirePanelCallbacks ();
    /** Fills the roll's callbacks; teardown empties them. Message thread. */
    void wireRollCallbacks ();
    juce::StringArray requestLog;
    std::unique_ptr<EditorWindowFit> windowFit;
    juce::String loadedPluginName;
    juce::AudioDeviceManager* standaloneDevices = nullptr; // found once, at construction
    bool pulsing = false;
    double lastSeekBeat = -1.0;
    float pulsePhase = 0.0f;

public:
    /** While an export runs (any thread reads it). */
    std::atomic<bool> exportInProgress{false};

private:
    // Audio export: the render's queue on the process's helpers and the audio-output flag it
    // switched off.
    JobQueue renders;
    std::atomic<bool> renderStop{false}, renderRunning{false};
    friend void requestRenderCancel (QuirkstaveAudioProcessorEditor&);
    bool savedAudioOutput = true;
    /** As the window closes: the render is told to stop and joined, and the processor gets its
        own output back. Message thread. */
    void cancelAllJobs ();
    AudioExportState audioExport;
    void finishAudioExport (bool success, const juce::File& output, double totalSeconds,
                            const juce::String& description, bool forScan, double startBeat, double tempoBpm,
                            const juce::String& label);

    // Made where a by-value roll would be, so it is built and torn down in the same order.
    std::unique_ptr<PianoRollEditor> rollOwner;
    PianoRollEditor& roll;
    HostedPluginEditor hostedView;
    BuiltInSynthPanel synthPanel;
    BuiltInSamplerPanel samplerPanel;
    BuiltInSoundFontPanel soundFontPanel;
    BuiltInKitPanel kitPanel;
    BuiltInSynthShell synthShell{synthPanel, samplerPanel, soundFontPanel, kitPanel};
    ParamMappingStrip mappingStrip;
    // The built-in shell's floating window and its content; both empty while the shell is docked.
    std::unique_ptr<FloatContentHost> builtInFloatContent;
    std::unique_ptr<DetachedSynthWindow> builtInFloatWindow;
    InputRecorder* inputRecorder;
    VoiceEngine* voiceEngine;
    double takeBpm = 120.0;
    std::unique_ptr<EditorVoiceSetup> voiceSetup;
    std::atomic<float> lastVoicePitch{-1.0f};
    bool previewMonitor = false, voiceModeOn = false, voiceInputArmed = false, recordTakesOnPlay = false;
    VoiceCalibrator voiceCalibrator;
    std::function<void (const PitchTracker::Frame&)> liveVoiceListener ();
    std::unique_ptr<juce::ChangeListener> deviceStateSaver;
    UpdateBanner updateBanner;
    std::unique_ptr<WhatsNewDialog> whatsNewDialog;
    bool whatsNewStartUpActed = false;

    int synthControlsPlacement = 0;
    std::unique_ptr<juce::Component> onDemandObject;
    std::unique_ptr<juce::VBlankAttachment> rollVBlank;

    EditorModals modals{*this};

    Tab activeTab = pianoRoll;
    /** The synth view's page: the built-in page asked for, the loaded plug-in, the page of a
        built-in instrument other than the synth, else the browser. */
    void showSynthViewPage ();
    bool firstEditorOfProcessor = false;
    bool songMode = false;
    juce::uint32 constructedAtMs = 0;

    void paintWindowFrame (juce::Graphics&);
    std::unique_ptr<SynthQuickStartCard> quickStart;
    juce::Rectangle<int> statusAnchor;
    EditorTick tick{*this};
    std::unique_ptr<EditorPerfTrace> perfTrace;
    EditorTransport transport{*this};
    VoiceTakes takes{*this};
    std::unique_ptr<juce::DocumentWindow> voiceWindow;
    std::unique_ptr<EditorVideoState> videoStatePtr;
    std::unique_ptr<EditorMenus> menus;
    std::unique_ptr<EditorFileCommands> files;
    std::unique_ptr<EditorMidiSettings> midiSettings;
    std::unique_ptr<EditorSynthLoads> synthLoads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuirkstaveAudioProcessorEditor)
};

} // namespace quirkstave
