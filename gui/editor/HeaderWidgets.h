#pragma once

#include "gui/editor/PlaylistView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class Arrangement;

/** What the header's small custom-painted buttons share: their click callbacks and the rule by
    which their class turns presses and releases into clicks. The editor writes the public state
    members directly and repaints. Every widget here is for the message thread. */
class HeaderButtonBase : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** When a class fires onClick: on the press (with any button), or on a release inside. */
    enum class Fires
    {
        onPress,
        onReleaseInside
    };
    struct Rules
    {
        Fires fires = Fires::onReleaseInside;
        bool hoverRepaints = true;  // pointer enter and leave repaint
        bool pressRepaints = false; // a press repaints
        bool splitsRight = false;   // a right release fires onRightClick instead of onClick
        bool releaseRepaints = false;
    };

    HeaderButtonBase (juce::String labelText, const juce::String& defaultTooltip, Rules rules);
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Inside: x and y at least 0 and less than the width and height. */
    bool isInside (const juce::MouseEvent&) const noexcept;
    static bool isRightClick (const juce::MouseEvent& e) noexcept { return e.mods.isRightButtonDown (); }

    juce::String label;
    bool flat = false; // a segment of the transport group: no background of its own
    bool on = false;
    /** A click; skipped when empty. */
    std::function<void ()> onClick;
    /** A right click, for the classes that have one; skipped when empty. */
    std::function<void ()> onRightClick;

protected:
    void fire (const std::function<void ()>& callback) const
    {
        if (callback)
            callback ();
    }
    Rules rules;
};

/** The standard background of the header's text and icon buttons: the header button shape (top
    left and bottom right rounded by 4, the other corners cut by 7) over the area inset by half a
    pixel, with the theme's button gradient and a one-pixel top highlight. Returns the shape for
    the border. Message thread (paint). */
juce::Path paintHeaderChrome (juce::Graphics&, int width, int height, bool hover);
/** The chrome's border: the shape stroked with mitred joins and flat ends. */
void strokeHeaderChrome (juce::Graphics&, const juce::Path& shape, juce::Colour colour, float width);
/** The chrome's default border colour (the theme's button hover colour, else slate). */
juce::Colour headerChromeBorderColour ();

/** Strokes a path given on a 24-unit grid at size z, centred in the area, at 2 grid units with
    curved joins and round ends. Message thread (paint). */
void strokeIcon (juce::Graphics&, const juce::Path& path, juce::Rectangle<float> area, float size, juce::Colour colour);
/** The same, clipped to the left or the right half of the area (whole pixels). */
void strokeIconInHalf (juce::Graphics&, const juce::Path& path, juce::Rectangle<float> area, float size,
                       juce::Colour colour, bool leftHalf);

class SynthTabButton : public HeaderButtonBase
{
public:
    SynthTabButton ();
    void setText (const juce::String& t) { label = t, repaint (); }
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
struct FileButton : HeaderButtonBase
{
    FileButton ();
    void paint (juce::Graphics&) override;
};
struct UndoRedoButton : HeaderButtonBase
{
    UndoRedoButton ();
    bool isRedo = false;
    bool enabled = true; // a disabled button ignores clicks
    void setRedo (bool redo) { isRedo = redo, label = redo ? ">" : "<"; }
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
struct SettingsButton : HeaderButtonBase
{
    SettingsButton ();
    void paint (juce::Graphics&) override;
};
struct FullscreenButton : HeaderButtonBase
{
    FullscreenButton ();
    std::function<bool ()> isFullscreen;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
};
struct MixerNavButton : HeaderButtonBase
{
    MixerNavButton ();
    /** Whether the mixer is open; empty counts as false. */
    std::function<bool ()> isActive;
    void paint (juce::Graphics&) override;
};
struct PlaylistNavButton : HeaderButtonBase
{
    PlaylistNavButton ();
    /** Whether the playlist is open; empty counts as false. */
    std::function<bool ()> isActive;
    void paint (juce::Graphics&) override;
};
struct FollowButton : HeaderButtonBase
{
    FollowButton ();
    void paint (juce::Graphics&) override;
};
struct RevealButton : HeaderButtonBase
{
    RevealButton ();
    void paint (juce::Graphics&) override;
};
struct RecordButton : HeaderButtonBase
{
    RecordButton ();
    bool armed = false, recording = false, paintedHover = false;
    float pulsePhase = 0.0f; // radians
    void paint (juce::Graphics&) override;
};
struct MicButton : HeaderButtonBase
{
    MicButton ();
    bool voiceOn = false, monitoring = false;
    void paint (juce::Graphics&) override;
};
struct PlayButton : HeaderButtonBase
{
    PlayButton ();
    bool playing = false;
    void paint (juce::Graphics&) override;
};
struct LoopButton : HeaderButtonBase
{
    LoopButton ();
    bool loopOn = false, hasLoopRange = false;
    void paint (juce::Graphics&) override;

    /** The glyph snapped to whole pixels: stroke width, half-pixel offset, half width and height,
        corner cut, arrow size and gap, for W and H (the size less two) at the UI scale. */
    struct Glyph
    {
        float stroke, offset, halfWidth, halfHeight, cut, arrow, gap;
    };
    static Glyph glyphFor (float W, float H, float scale) noexcept;
};
struct SoundButton : HeaderButtonBase
{
    SoundButton ();
    bool soundOn = false, hasSignal = false; // the editor copies the processor's mute in
    void paint (juce::Graphics&) override;
};
struct MetronomeButton : HeaderButtonBase
{
    MetronomeButton ();
    double lastBeatMs = -1.0e9; // the high-resolution millisecond counter at the last beat
    bool downbeat = false;
    void paint (juce::Graphics&) override;
};

/** The metronome's sound pop-up: CLICK, TONE or MIDI, a volume of 0..200 %, and the MIDI click's
    note and channel. It stores nothing itself: its callbacks write the processor's settings.
    In the MIDI-effect edition only the MIDI note section is there. Message thread. */
class MetronomeVolumePopup : public juce::Component
{
public:
    struct MidiClick
    {
        int channel = 10, note = 37;
    };
    MetronomeVolumePopup (float initialVolume, int initialMode, MidiClick click, bool midiEffectEdition);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override { repaint (); }
    void mouseExit (const juce::MouseEvent&) override { repaint (); }

    /** The height of the audio section (0 in the MIDI-effect edition). */
    float audioSectionHeight () const noexcept;
    /** The note's name with sharps, middle C (60) being "C4". */
    static juce::String noteName (int note);

    float volume = 1.0f; // 1 = 100 %
    int mode = 0;        // 0 CLICK, 1 TONE, 2 MIDI
    MidiClick midiClick;
    bool midiEffectEdition = false;
    std::function<void (float)> onVolumeChanged;
    std::function<void (int)> onModeChanged;
    std::function<void (const MidiClick&)> onMidiClickChanged;

    // Where paint put the controls.
    juce::Rectangle<float> modeButtons[3];
    juce::Rectangle<float> noteMinus, notePlus, noteBox, channelMinus, channelPlus, channelBox;
    juce::Rectangle<float> noteLabel, channelLabel;

private:
    void layoutControls ();
    void setVolumeFromX (float x);
    void stepNote (int delta);
    void stepChannel (int delta);
    bool pressInAudioSection = false;
};

/** The call-out look of the metronome pop-up: a dark gradient with a thin outline. */
class GlassCallOutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path& outline,
                                   juce::Image& cached) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
};

/** The tempo field: a "-" zone, the number and a "+" zone, with a dot per beat while the transport
    runs. It reports every tempo chosen in it through onBpmChanged and never reads the processor:
    the editor's tick copies the processor's tempo and beat in. Message thread. */
class BpmDisplay : public juce::Component,
                   public juce::SettableTooltipClient,
                   private juce::Timer,
                   private juce::FocusChangeListener
{
public:
    BpmDisplay ();
    ~BpmDisplay () override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override { repaint (); }
    void mouseEnter (const juce::MouseEvent&) override { repaint (); }
    void mouseExit (const juce::MouseEvent&) override { repaint (); }

    /** Shows the text field over the number, holding the shown tempo, all selected. */
    void startEditing ();
    /** Ends typing; with commit a value of 20..999 becomes the display's own tempo. */
    void finishEditing (bool commit);
    /** The tempo shown: the followed one while following the processor, else the own one. */
    double shownBpm () const noexcept { return followsProcessor ? followedBpm : ownBpm; }
    /** The number as painted: four decimals at most, trailing zeros and point dropped. */
    static juce::String numberText (double bpm);
    bool isEditing () const noexcept { return field->isVisible (); }
    /** The text field, a hidden child until a tempo is typed. */
    juce::TextEditor& getTextField () noexcept { return *field; }

    /** The tap pad its menu opens in a call-out box. */
    class TapTempoComp : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        /** One tap at a time on the high-resolution millisecond counter (the handler's "now"). */
        void tapAt (double nowMs);
        std::function<void (double)> onTempo;
        double bpm = 0.0;
        juce::Array<double> tapTimes;
    };
    /** Opens the tap pad in a call-out box pointing at the display. */
    void openTapTempo ();
    /** The right-click menu: type, tap, and the MIDI stretch. */
    juce::PopupMenu buildMenu () const;
    /** What a chosen entry of that menu does (0: nothing). */
    void handleMenuResult (int id);

    double followedBpm = 120.0, ownBpm = 120.0;
    bool followsProcessor = true;
    bool lockedToHost = false, highlightOwnTempo = false;
    int beatIndex = -1, beatsPerBar = 4;
    std::function<void (double)> onBpmChanged;
    std::function<void ()> onStretchMidi, onLockedClick;
    int flashZone = 0; // -1 the "-" zone flashes, +1 the "+" zone
    juce::Rectangle<int> numberArea;
    float numberFontHeight = 14.0f;

    /** The zone of a display x: -1 "-", +1 "+", 0 the number. */
    int zoneAt (float x) const noexcept;

private:
    void timerCallback () override;
    void step (double delta);
    void applyOwn (double bpm);
    const std::unique_ptr<juce::TextEditor> field;
    // The field opened while the window had not the system's focus, or before it has taken it
    // back from a menu: the window then gives the focus to what had it, and the field takes it
    // from there, unless a click chose where it goes (a press after the field opened).
    bool focusComingBack = false;
    juce::Time pressBeforeEditing;
    juce::uint32 focusWaitStartedMs = 0;
    void globalFocusChanged (juce::Component* focused) override;
    void handOverQueuedWindowEvents ();
    static juce::Time lastPress ();
};

/** The header's small oscilloscope of the program's output, with the state label the editor gives
    it. While a note sounds it locks to the chosen note's pitch (and widens to a chord's repeat when
    the chord is near just ratios); otherwise it scrolls, or shows a picture per beat while the
    transport plays. While shown it asks the processor for its output capture and follows the ring
    on a 16 ms timer, resting once the ring stands still. A click opens the Visualizer, a right click
    its settings. Message thread. */
class HeaderScope : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    static constexpr int bufferSize = 16384;

    HeaderScope ();
    ~HeaderScope () override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint (); }
    void mouseExit (const juce::MouseEvent&) override { repaint (); }
    void mouseDown (const juce::MouseEvent&) override;
    void setProcessor (QuirkstaveAudioProcessor* p) noexcept { processor = p; }
    QuirkstaveAudioProcessor* getProcessor () const noexcept { return processor; }

    /** Raises the processor's capture flag, forgets the ring position and starts the timer. */
    void startCapture ();
    /** Stops the timer; the capture flag drops unless the note visualiser still wants audio. */
    void stopCapture ();
    bool isFollowingRing () const noexcept { return isTimerRunning (); }
    int getTimerIntervalMs () const noexcept { return getTimerInterval (); }

    /** What one capture step reads of the processor: the ring (16384 samples of channel 0) and its
        write index, the rate, the note frequencies, the beat counter and ring index. */
    struct Feed
    {
        const float* ring = nullptr;
        juce::uint32 writeIndex = 0;
        double sampleRate = 44100.0;
        double lowest = 0.0, highest = 0.0, last = 0.0;
        juce::uint32 beatCounter = 0, beatRingIndex = 0;
        bool playing = false;
    };
    /** One capture step at a time on the high-resolution millisecond counter. */
    void step (const Feed&, double nowMs);
    /** The chord factor for a locked frequency and the sounding pitches (1 unless near just ratios). */
    static int chordFactorFor (double frequency, const std::vector<double>& pitches);

    /** The settings menu, ticked as the settings stand, and what an entry does (0 nothing). */
    juce::PopupMenu buildMenu () const;
    void handleMenuResult (int id);

    juce::String label;
    juce::Colour labelColour;
    float labelWidth = 0.0f;
    bool shown = false;
    std::function<bool ()> isVisualizerOpen;
    /** The pitches (MIDI note numbers with fraction) sounding at the roll's playhead. */
    std::function<std::vector<double> ()> soundingPitches;
    std::function<void ()> onOpenVisualizer, onOpenTuningSnap;
    /** The scope changed what it needs of the header (the editor lays out again). */
    std::function<void ()> onLayoutChanged;

    // The step's state, read by the paint (and by tests).
    std::vector<float> buffer = std::vector<float> (bufferSize);
    int count = 0;
    double bufferStart = 0.0;
    juce::int64 totalSamples = 0, lastRingIndex = -1; // -1: no ring position seen
    float heldFrequency = 0.0f;
    double heldAt = 0.0;
    bool locked = false;
    double trigger = -1.0, previousPeriod = 0.0;
    int chordFactor = 1;
    int lastBeatCount = 0;
    double beatPosition = 0.0;
    bool snapshotPending = false, snapshotExists = false;
    double windowStart = 0.0, period = 0.0;
    int windowLength = 0;
    float peak = 0.0f, autoGain = 1.0f;
    bool quietPainted = false;
    int repaintsAsked = 0;

private:
    void timerCallback () override;
    void copyNewest (const Feed&, int n);
    void measureLevel (int from, int n);
    void decideRepaint (bool newData);
    void askRepaint ();
    void lockedStep (const Feed&, double f, double sr);
    QuirkstaveAudioProcessor* processor = nullptr;
    std::vector<double> cachedPitches;
    double cachedFrequency = 0.0;
    int cachedFactor = 1;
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

} // namespace quirkstave
