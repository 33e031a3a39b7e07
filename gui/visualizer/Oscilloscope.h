#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quirkstave
{

class ScopeCapture;

/** What a Visualizer reads of the processor, given by the editor: the capture rings and a few
    values the audio thread writes and the window reads without locking. Each function may be
    empty. Message thread. */
struct ScopeFeed
{
    const ScopeCapture* capture = nullptr;
    std::function<double ()> sampleRate, tempo;
    std::function<std::pair<int, int> ()> timeSignature;
    /** The position in beats while that transport plays, else nothing. */
    std::function<std::optional<double> ()> hostPlayingBeat, ownPlayingBeat;
    /** The note's name in the processor's current key. */
    std::function<juce::String (int)> noteName;
};

/** The Visualizer: a small floating window inside the roll that draws what plays as a wave, an
    XY figure, a groove clock or a chord figure. The roll creates it, gives it its callbacks and
    removes it; several may be open, each on its own 16 ms timer that rests while nothing changes
    and returns at once while the window is off screen. Message thread. */
class Oscilloscope : public juce::Component, public juce::TooltipClient, public juce::Timer
{
public:
    enum class Mode
    {
        Wave,
        XY,
        Groove,
        Chord,
        Cymatics
    };
    enum class WaveSync
    {
        Follow,
        MIDI,
        Snap,
        Free
    };

    /** One note start for the Groove mode. */
    struct GrooveHit
    {
        float phase = 0.0f, velocity = 0.0f;
        double start = 0.0, end = 0.0;
    };

    struct State;

    Oscilloscope ();
    ~Oscilloscope () override;

    // Given by the roll at creation; each may be empty.
    std::function<float (int)> getNoteFrequency;
    std::function<void ()> onClose;
    std::function<std::vector<GrooveHit> (double, double)> getGrooveHits;
    std::function<double ()> getPlayheadBeat;
    std::function<std::vector<double> ()> getChordPitches;
    std::function<std::pair<int, int> ()> focusNote;
    /** Strength of the sounding notes, 0..1 (0.5 while stopped). */
    std::function<float ()> levelNow;

    /** Set by the roll while the window is listed; cleared when it removes it. */
    bool active = false;
    double bpm = 120.0, sampleRate = 44100.0;

    void setFeed (ScopeFeed feed);
    /** Locks the MIDI timebase to a note (the roll's focused or first selected note). */
    void setLockedNote (int noteId, int pitch);
    void setNoteFrequency (float hz);
    /** Only while learning: takes the note, ends learning and switches to the MIDI timebase. */
    void lockToNote (int noteId, int pitch);

    static juce::String modeName (Mode mode);
    void setMode (Mode mode);

    /** Everything the window draws from and remembers; its painters and tests read it. */
    State& state () noexcept { return *st; }
    const State& state () const noexcept { return *st; }

    /** One timer step with the given clock (milliseconds); the timer passes the real one. */
    void tick (double nowMs);
    /** Repaints asked for since creation (the idle policy's count). */
    int repaintsAsked () const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void parentSizeChanged () override;
    juce::String getTooltip () override;
    void timerCallback () override;

private:
    std::unique_ptr<State> st;
    ScopeFeed feed;

    void requestRepaint (bool force);
    void captureStep ();
    void waveStep ();
    void xyStep ();
    void grooveStep (double nowMs);
    void chordStep (double nowMs);
    void cymaticsStep (double nowMs);
    void showContextMenu ();
    void showModeMenu ();
    void setBackgroundHidden (bool hidden);
    void passToParent (const juce::MouseEvent& e, int kind);
    juce::Rectangle<int> constrainBounds (juce::Rectangle<int> r) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Oscilloscope)
    JUCE_DECLARE_NON_COPYABLE (Oscilloscope)
};

} // namespace quirkstave
