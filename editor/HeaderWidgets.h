#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class Arrangement;

/** Until the header's own widgets are built: one small labelled button that paints its state and
    reports clicks through stored callbacks. The real widgets keep these public members (callbacks,
    state flags, the default tooltip). Every widget here is for the message thread. */
class HeaderButtonBase : public juce::Component, public juce::SettableTooltipClient
{
public:
    HeaderButtonBase (juce::String labelText, const juce::String& defaultTooltip);
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::String label;
    bool flat = false; // a segment of the transport group: no background of its own
    bool on = false;
    /** A click inside; skipped when empty. */
    std::function<void ()> onClick;
    /** A right click inside, for the buttons that have one; without it a right click is a click. */
    std::function<void ()> onRightClick;
    /** Whether the view this button opens is open (navigation buttons); empty counts as false. */
    std::function<bool ()> isActive;
};

class SynthTabButton : public HeaderButtonBase
{
public:
    SynthTabButton () : HeaderButtonBase ("SYNTH", "Switch between Piano Roll and Synth view") {}
    void setText (const juce::String& t) { label = t, repaint (); }
};
struct FileButton : HeaderButtonBase
{
    FileButton () : HeaderButtonBase ("FILE", "File menu") {}
};
struct UndoRedoButton : HeaderButtonBase
{
    UndoRedoButton () : HeaderButtonBase ("<", {}) {}
    bool isRedo = false;
    bool enabled = true; // a disabled button ignores clicks
    void setRedo (bool redo) { isRedo = redo, label = redo ? ">" : "<"; }
    void mouseUp (const juce::MouseEvent&) override;
};
struct SettingsButton : HeaderButtonBase
{
    SettingsButton () : HeaderButtonBase ("*", "Preferences") {}
};
struct FullscreenButton : HeaderButtonBase
{
    FullscreenButton () : HeaderButtonBase ("[]", "Fullscreen (F11)") {}
    std::function<bool ()> isFullscreen;
};
struct MixerNavButton : HeaderButtonBase
{
    MixerNavButton () : HeaderButtonBase ("MIX", "Mixer") {}
};
struct PlaylistNavButton : HeaderButtonBase
{
    PlaylistNavButton () : HeaderButtonBase ("PL", "Playlist") {}
};
struct FollowButton : HeaderButtonBase
{
    FollowButton () : HeaderButtonBase ("F", "Follow playback") {}
};
struct RevealButton : HeaderButtonBase
{
    RevealButton ()
        : HeaderButtonBase ("R",
                            juce::String::fromUTF8 ("Reveal mode \xe2\x80\x94 highlights active notes during playback"))
    {
    }
};
struct RecordButton : HeaderButtonBase
{
    RecordButton () : HeaderButtonBase ("o", "Arm recording. Red ring = armed, filled + pulsing = recording now.") {}
    bool armed = false, recording = false, paintedHover = false;
    float pulsePhase = 0.0f; // radians
};
struct MicButton : HeaderButtonBase
{
    MicButton () : HeaderButtonBase ("m", "Voice / audio recording - click to enable, right-click for settings") {}
    bool voiceOn = false, monitoring = false;
};
struct PlayButton : HeaderButtonBase
{
    PlayButton () : HeaderButtonBase (">", "Play / Pause") {}
    bool playing = false;
};
struct LoopButton : HeaderButtonBase
{
    LoopButton () : HeaderButtonBase ("L", {}) {}
    bool loopOn = false, hasLoopRange = false;
};
struct SoundButton : HeaderButtonBase
{
    SoundButton () : HeaderButtonBase ("S", "Toggle audio output") {}
    bool soundOn = true, hasSignal = false;
};
struct MetronomeButton : HeaderButtonBase
{
    MetronomeButton () : HeaderButtonBase ("M", {}) {}
    double lastBeatMs = 0.0;
    bool downbeat = false;
};

// Stand-in: tempo editing waits for the header widgets.
/** The tempo display: shows its tempo; the editor keeps it current. A click while it is locked
    to the host reports onLockedClick. */
class BpmDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    double bpm = 120.0;
    bool lockedToHost = false, highlightOwnTempo = false;
    int beatIndex = -1, beatsPerBar = 4;
    std::function<void (double)> onBpmChanged;
    std::function<void ()> onStretchMidi, onLockedClick;
};

/** The state strip beside the logo: draws the state label the editor gives it. While shown it
    asks the processor for its output capture and follows the capture ring on a 16 ms timer (the
    ring is read without a lock) while the ring moves. Message thread. */
class HeaderScope : public juce::Component, private juce::Timer
{
public:
    ~HeaderScope () override;
    void paint (juce::Graphics&) override;
    void setProcessor (QuirkstaveAudioProcessor* p) noexcept { processor = p; }
    QuirkstaveAudioProcessor* getProcessor () const noexcept { return processor; }

    /** Raises the processor's capture flag, forgets the ring position and starts the timer. */
    void startCapture ();
    /** Follows the ring again when it moved while the scope rested (it rests once the ring has
        stood still for half a second). Message thread. */
    void wakeIfRingMoved ();
    /** Stops the timer; the capture flag drops unless the note visualiser still wants audio. */
    void stopCapture ();
    bool isFollowingRing () const noexcept { return isTimerRunning (); }
    int getTimerIntervalMs () const noexcept { return getTimerInterval (); }

    juce::String label;
    juce::Colour labelColour;
    float labelWidth = 0.0f;
    bool shown = false;
    std::function<bool ()> isVisualizerOpen;
    /** The pitches sounding at the roll's playhead. */
    std::function<std::vector<int> ()> soundingPitches;
    std::function<void ()> onOpenVisualizer, onOpenTuningSnap;
    /** The scope changed what it needs of the header (the editor lays out again). */
    std::function<void ()> onLayoutChanged;
    juce::int64 lastRingIndex = -1; // the capture ring's write index last seen, -1 none
    double triggerTime = -1.0;

private:
    void timerCallback () override;
    QuirkstaveAudioProcessor* processor = nullptr;
    int stillTicks = 0; // ticks since the ring last moved
};

/** The hint bubble under the synth tab: a click switches the view, its close square dismisses
    it. The window places it and sets its anchor and stem. */
class ViewSwitchTip : public juce::Component
{
public:
    static constexpr const char* text = "Click here to switch between the synth and the piano roll";
    void paint (juce::Graphics&) override;
    /** The stem and the room beside it let clicks through to the header. */
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The close square at the current size and stem. */
    juce::Rectangle<float> closeSquareForSize () const noexcept;

    float anchorX = 0.0f, stemLength = 0.0f;
    juce::Rectangle<float> closeSquare; // as the last paint drew it
    std::function<void ()> onClick, onClose;
};

/** The pattern playlist: as tall as its tracks; shows the tracks' names. */
class PlaylistView : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void setArrangement (Arrangement* a) noexcept { arrangement = a; }
    Arrangement* getArrangement () const noexcept { return arrangement; }
    int getTrackCount () const;

    // Stand-in: the playlist's gestures wait for the playlist. What it reports:
    std::function<int ()> getOpenPatternId;
    std::function<void (int id, double beat)> onOpenPattern;
    std::function<void ()> onArrangementChanged, onPatternsChanged;
    std::function<void (double beat)> onSeek;
    std::function<void (int id)> onPatternClicked;

private:
    Arrangement* arrangement = nullptr;
};

} // namespace quirkstave
