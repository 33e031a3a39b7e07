#pragma once

#include "gui/editor/EditorTickPlayhead.h"
#include "gui/editor/MidiInputs.h"
#include "gui/editor/RecordingDrain.h"
#include "gui/paint/RollQueries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;
class Theme;

/** The window's 30 Hz tick: what follows the processor and the roll between user actions (the
    header's tempo and state label, the pitch division and song mode handed back, the roll's
    notice and wake-up, the view-switch hint under modals, the quick-start card's appearance, the
    timed notices). The window's timer runs it; each theme of the tick lives in its own function
    here. Message thread. */
class EditorTick
{
public:
    explicit EditorTick (QuirkstaveAudioProcessorEditor& window);

    /** One tick; while the performance trace is on it also times itself and repaints the overlay
        at most every 200 ms. Returns the interval the tick wants next (targetInterval; the first
        tick keeps normalMs, the rate the window starts at). */
    int run ();
    /** The "files moved" notice, shown by the first tick at or after the given time while nothing
        covers the roll; a modal or the help bar within 8 s after it showed brings it back after. */
    void scheduleFolderMovedNotice (juce::uint32 dueMs) noexcept;
    /** A decaying maximum of the tick's work after the trace's own step (ms), kept on every tick so
        that the trace shows it from its first second. */
    float getTickMs () const noexcept { return tickMs; }
    /** The notice throttles, in ticks (process-wide: every window shares them). */
    static constexpr int polyphonyPause = 180, stuckNotesPause = 300, stuckNotesTicks = 90;
    /** The popup-menu colours for a theme: fixed light ones on a bright background, the theme's
        own on a dark one (highlighted text white on both). */
    static void applyMenuColours (juce::LookAndFeel& lf, const Theme& theme);
    /** The interval the tick wants: fastMs (60 Hz) while the transport plays or a button is held
        on the roll with the roll's tab showing, else normalMs (30 Hz). */
    int targetInterval () const;
    static constexpr int normalMs = 33, fastMs = 16;
    /** The MIDI inputs the first tick of a standalone window switches on (gui/editor/MidiInputs.h);
        the device manager's unless a test set its own before that tick. */
    void setMidiInputs (std::unique_ptr<MidiInputAccess> access) { midiInputs = std::move (access); }
    /** The hosted synth as the window shows it now: a load or unload the window made itself is
        not followed again. */
    void noteHostedSynthShown () noexcept;
    /** Once every 30 ticks: whether the voice input hears the program's own output (a notice,
        then 20 checks of quiet). Tests call it. */
    void checkFeedbackLoop ();
    static constexpr int feedbackCheckTicks = 30, feedbackCooldownChecks = 20;
    /** The correlation above which the input counts as the output. */
    static constexpr float feedbackThreshold = 0.72f;
    /** With "synthSpaceLock" on and a plug-in loaded, a Space press that the plug-in's own window
        took (it holds the focus) reaches the roll. The probes ask the window system; tests
        replace them. */
    void handOverSpace ();
    std::function<bool ()> spaceDownProbe;
    std::function<bool (void* nativeWindow)> focusInsideProbe;
    /** Computer-keyboard notes whose key-up never arrived end: the roll asks the keyboard again
        on each tick; behind the synth view they all end once keyboard MIDI is off or another
        program has the keyboard. The probe asks the window system; tests replace it. */
    void releaseLostKeyboardNotes ();
    std::function<bool ()> foregroundProbe;
    /** Standalone, once the window is in its frame: the window system's title bar, unless the
        window is in full screen. The editor keeps its size. */
    void useNativeTitleBarOnce ();
    /** Live recording's way into the sketch: recorded notes and CC takes. */
    RecordingDrain& getRecording () noexcept { return recording; }
    /** Where the tick's narrow repaints of the roll go (the key column, the playheads' and the
        host cursor's strips); tests replace it to see them. Null repaints the roll. */
    std::function<void (juce::Rectangle<int>)> rollRepaintProbe;

    /** One display refresh: the playhead run on from the last transport reading (vblank). */
    void smoothPlayheadTick ();

    /** Where a song position falls in the pattern the roll shows; none when no clip plays it,
        or while a host thread loading a sketch holds the arrangement. Message thread. */
    std::optional<double> songPatternBeat (double songBeat);

private:
    void tick ();
    /** Restarts the roll's tick when the processor or the notes start to move; whether they do. */
    bool wakeRollTick ();
    /** While the roll's own tick sleeps, the other instances of the process are watched at this
        tick's pace: a change of their notes, names or colours, or one coming or going, repaints
        the roll, so its ghosts, Link panel and badge follow them. Whether one changed. */
    bool followOtherInstances ();
    juce::uint64 otherInstancesSeen = 0;
    // Whether the header changed (gui/editor/EditorTickHeader.cpp).
    bool followHeader ();
    /** The popup menus take the theme's colours once per theme change. */
    bool followTheme ();
    // The timed notices (gui/editor/EditorTickNotices.cpp).
    void raiseDueNotices (juce::uint32 nowMs);
    /** The polyphony and stuck-notes notices; whether voices sound. */
    bool followVoices ();
    /** The voice input between takes: a file's sounding note ends with its playback; in plug-ins
        a live preview whose analysis stopped is started again. */
    void followVoiceInput ();
    bool nativeTitleBarDone = false;
    /** Opens the first sketch handed to the standalone application, once the window shows. */
    void openHandedOverFiles ();
    /** 1400 ms after the window opened, once a process: the quick help bar, when "Show on
        Startup" asks for it and no start-up dialog is up. */
    void openQuickStartOnce (juce::uint32 nowMs);
    /** While the window has the system's focus and nothing inside it has the keys, they go to the
        roll (or to the open sketch question over it), as a click on it would give them. */
    void focusRollOnOpen ();
    juce::uint32 openedMs = 0;
    /** Who plays and where the playhead is, pushed to the roll and the play and sound buttons
        (gui/editor/EditorTickPlayhead.cpp); whether it moves. */
    bool followPlayhead ();
    /** The playhead between ticks, on the display's own refresh while the roll plays: the
        attachment comes with playback and goes with it. */
    void attachFrameStep (bool playing);
    /** The own transport playing while the host stands still; the MIDI-effect edition's notice
        once per window after a while of it. */
    void followLonePlay (bool alone, juce::uint32 nowMs);
    /** The playlist's song (gui/editor/EditorTickSong.cpp): it plays while the song mode is on and
        the playlist shows; a start set outside the playlist's ruler ends the song mode. The
        processor is told and brings its song up to the arrangement. Whether the song plays. */
    bool followSongMode ();
    /** The clips of the shown pattern that play at the song position, each with its repetition's
        start, for the roll's cursors (at most 8, in the arrangement's order). */
    SongPlayback songCursorsAt (double songBeat);
    /** The key column's marks of the input and of the built-in instrument
        (gui/editor/EditorTickMarks.cpp); whether keys are held or playing. */
    bool followInputMarks ();
    /** The whole roll repainted once another thread asked for it. */
    void followRollRepaints ();
    /** The key column's playhead marks, each clip's or cue voice's playhead and the host's
        cursor, repainted where they moved. */
    void repaintPlayingMarks (bool playing, bool triggers);
    void repaintRollArea (juce::Rectangle<int> area);
    juce::Rectangle<int> keyColumnStrip (int extra) const;
    struct InputMarks
    {
        juce::uint64 lo = 0, hi = 0;
        juce::uint32 bendMask = 0;
        float bendSum = 0.0f;
    } inputSeen;
    std::array<juce::uint64, 2> instrumentKeysSeen{};
    juce::uint32 rollRepaintsSeen = 0;
    std::uint64_t playheadKeysHash = 0;
    std::vector<SoundingPair> soundingScratch;
    static constexpr int noX = std::numeric_limits<int>::min ();
    std::array<int, 8> slotX{noX, noX, noX, noX, noX, noX, noX, noX};
    int hostCursorX = noX;
    double markerSeen = std::numeric_limits<double>::quiet_NaN (); // NaN: not seen yet
    juce::uint64 songVersionsSeen = 0;
    juce::uint32 hostLastPlayedMs = 0, lonePlaySinceMs = 0; // 0: never, not now
    bool lonePlayNoticeShown = false;
    /** Standalone, once: the first run's MIDI inputs, or the saved ones again. */
    void followMidiInputs ();
    /** The standalone's MIDI inputs (null in plug-ins and the MIDI-effect edition). */
    MidiInputAccess* standaloneMidiInputs ();
    /** Once a second: the devices into the engine log when it was switched on
        (gui/editor/MidiInputs.cpp). */
    void followMidiDevices (juce::uint32 nowMs);
    /** Once a second while the MPE record window is open: the inputs that are on into the
        processor, and the roll repainted. */
    void watchMpeRecordInputs (juce::uint32 nowMs);
    juce::uint32 lastMidiLogMs = 0, lastMpeWatchMs = 0;
    bool midiLogWasOn = false;
    int feedbackCooldown = 0, feedbackTicks = 0;
    int latencyPollTicks = 0; // the device's output latency is read again every 60 ticks
    bool spaceWasDown = false;
    /** The synth view follows loads and unloads of the hosted synth made elsewhere
        (gui/editor/EditorTickSynth.cpp); whether it changed. */
    bool followHostedSynth ();
    struct HostedSeen
    {
        bool started = false, loaded = false;
        juce::uint32 generation = 0;
    } hostedSeen;
    /** The sketch's view state: taken from the processor once after each load, handed back on
        every tick so that a state saved at any moment holds the live view
        (gui/editor/EditorTickViewState.cpp). Whether a load was taken. */
    bool followViewState ();
    void pushViewState ();
    int patternToShowAfterLoad () const;
    /** The engine log's desktop marker files: one to start it, one to stop it; queued lines are
        written. */
    void pollDebugLogMarkers ();
    juce::File debugLogDesktop, debugLogFolder;
    /** The status bar's message, hover and visibility (gui/editor/EditorTickStatus.cpp); whether it
        changed. */
    bool followStatusBar ();
    juce::Image statusIconFor (const juce::Drawable* icon);

    QuirkstaveAudioProcessorEditor& window;
    RecordingDrain recording;
    bool rollWakeArmed = false;
    juce::uint64 rollWakeVersion = 0;
    juce::String lastStateText;
    int themeIdentity = -1;
    bool firstTick = true;
    double heldPosition = 0.0;
    bool heldPlaying = false;
    double stoppedPlayheadWritten = std::numeric_limits<double>::quiet_NaN (); // NaN: none yet
    playhead::Smoother smoother;
    int lastPlayheadX = -1;
    int anchorResyncs = 0;
    std::pair<bool, bool> playingSeen{false, false}; // own transport, host
    bool folderMovedNotice = false;
    juce::uint32 folderMovedNoticeDue = 0, folderMovedShownMs = 0;
    float tickMs = 0.0f;
    juce::uint32 lastOverlayRepaintMs = 0;
    const juce::Drawable* statusIconSource = nullptr;
    juce::Image statusIcon;
    int statusTicks = 0, statusRefreshTick = -100;
    std::unique_ptr<MidiInputAccess> midiInputs;
    bool midiFirstRunDone = false;

public:
    /** The reading the display-refresh step runs on from, and its frame clock. */
    playhead::Anchor anchor;
    playhead::FrameClock frameClock;
    playhead::FrameResult lastFrame;
    /** One display frame's playhead step, as the attachment runs it (tests call it). */
    void runFrameStep (double nowSeconds);

    /** The processor's load count the window's view was last taken from. */
    juce::uint32 viewStateLoadsSeen = 0;
    /** A marked section shorter than this reaches the processor as no section (beats). */
    static constexpr double minSectionBeats = 0.03125;

private:
    bool lastTimeSnapping = false, lastPitchSnapping = false;
    std::pair<double, double> pushedLoopRange{-1.0, -1.0};
    bool shownHostLoopInCharge = false;
    bool pushedSectionOn = false;
    double pushedSectionStart = 0.0, pushedSectionEnd = 0.0;
    /** The roll's time selection as last seen (exists, start, end): a new one marks the section. */
    std::tuple<bool, double, double> seenTimeSelection{false, 0.0, 0.0};
};

} // namespace quirkstave
