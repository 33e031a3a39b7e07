#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class Arrangement;

/** Until the header's own widgets are built: one small labelled button that paints its state and
    reports clicks through a stored callback. The real widgets keep these public members. Every
    widget here is for the message thread. */
class HeaderButtonBase : public juce::Component
{
public:
    explicit HeaderButtonBase (juce::String labelText);
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::String label;
    bool flat = false; // a segment of the transport group: no background of its own
    bool on = false;
    std::function<void ()> onClick;
};

class SynthTabButton : public HeaderButtonBase
{
public:
    SynthTabButton () : HeaderButtonBase ("SYNTH") {}
    void setText (const juce::String& t) { label = t, repaint (); }
};
struct FileButton : HeaderButtonBase { FileButton () : HeaderButtonBase ("FILE") {} };
struct UndoRedoButton : HeaderButtonBase
{
    UndoRedoButton () : HeaderButtonBase ("<") {}
    bool isRedo = false;
    void setRedo (bool redo) { isRedo = redo, label = redo ? ">" : "<"; }
};
struct SettingsButton : HeaderButtonBase { SettingsButton () : HeaderButtonBase ("*") {} };
struct FullscreenButton : HeaderButtonBase { FullscreenButton () : HeaderButtonBase ("[]") {} };
struct MixerNavButton : HeaderButtonBase { MixerNavButton () : HeaderButtonBase ("MIX") {} };
struct PlaylistNavButton : HeaderButtonBase { PlaylistNavButton () : HeaderButtonBase ("PL") {} };
struct FollowButton : HeaderButtonBase { FollowButton () : HeaderButtonBase ("F") {} };
struct RevealButton : HeaderButtonBase { RevealButton () : HeaderButtonBase ("R") {} };
struct RecordButton : HeaderButtonBase { RecordButton () : HeaderButtonBase ("o") {} };
struct MicButton : HeaderButtonBase { MicButton () : HeaderButtonBase ("m") {} };
struct PlayButton : HeaderButtonBase { PlayButton () : HeaderButtonBase (">") {} };
struct LoopButton : HeaderButtonBase { LoopButton () : HeaderButtonBase ("L") {} };
struct SoundButton : HeaderButtonBase
{
    SoundButton () : HeaderButtonBase ("S") {}
    bool soundOn = true;
};
struct MetronomeButton : HeaderButtonBase
{
    MetronomeButton () : HeaderButtonBase ("M") {}
    double lastBeatMs = 0.0;
    bool downbeat = false;
};

/** The tempo display: shows its tempo; the editor keeps it current. */
class BpmDisplay : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    double bpm = 120.0;
    bool lockedToHost = false, highlightOwnTempo = false;
    int beatIndex = -1, beatsPerBar = 4;
};

/** The state strip beside the logo: draws the state label the editor gives it. While shown it
    asks the processor for its output capture and follows the capture ring on a 16 ms timer (the
    ring is read without a lock; the trace itself comes with the scope). Message thread. */
class HeaderScope : public juce::Component, private juce::Timer
{
public:
    ~HeaderScope () override;
    void paint (juce::Graphics&) override;
    void setProcessor (QuirkstaveAudioProcessor* p) noexcept { processor = p; }
    QuirkstaveAudioProcessor* getProcessor () const noexcept { return processor; }

    /** Raises the processor's capture flag, forgets the ring position and starts the timer. */
    void startCapture ();
    /** Stops the timer; the capture flag drops unless the note visualiser still wants audio. */
    void stopCapture ();
    bool isFollowingRing () const noexcept { return isTimerRunning (); }
    int getTimerIntervalMs () const noexcept { return getTimerInterval (); }

    juce::String label;
    juce::Colour labelColour;
    float labelWidth = 0.0f;
    bool shown = false;
    std::function<bool ()> isVisualizerOpen;
    juce::int64 lastRingIndex = -1; // the capture ring's write index last seen, -1 none
    double triggerTime = -1.0;

private:
    void timerCallback () override;
    QuirkstaveAudioProcessor* processor = nullptr;
};

/** The hint under the synth tab; hidden until the view switch exists. */
struct ViewSwitchTip : juce::Component {};

/** The pattern playlist: as tall as its tracks; shows the tracks' names. */
class PlaylistView : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void setArrangement (Arrangement* a) noexcept { arrangement = a; }
    int getTrackCount () const;

private:
    Arrangement* arrangement = nullptr;
};

} // namespace quirkstave
