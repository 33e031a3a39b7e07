#pragma once

#include "gui/paint/RollPass.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollPainter;
class RollToolWindows;
class RollViewCalls;
struct RollPointerContext;
struct RollToolState;
struct DetuneToolState;

/** The Detune tool: a pull on the top or bottom middle handle of one selected note's box turns
    the note into a detuned unison in place. While armed the voices are real notes of the
    sequence; the wheel and the arrow keys set their count, a depth rail over the note shapes the
    detune along it, APPLY keeps them as one undo step and CANCEL gives the note back. The roll
    offers its events here first; each handler returns true when it took the event.
    Message thread. */
class RollDetune
{
public:
    RollDetune (RollPainter& painter, const RollPointerContext& c, RollToolState& tools, RollToolWindows& windows,
                RollViewCalls& vc);

    DetuneToolState& state () noexcept;
    const DetuneToolState& state () const noexcept;
    bool isActive () const noexcept;

    /** A press on selection-box handle 0..7; false leaves the handle its ordinary drag. */
    bool startDetunePull (int handle);
    bool detuneMouseDown (const juce::MouseEvent& e);
    bool detuneMouseDrag (const juce::MouseEvent& e);
    /** Also takes the release of a press it took (the tool may have ended on that press). */
    bool detuneMouseUp ();
    bool detuneMouseMove (const juce::MouseEvent& e);
    bool detuneMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    bool detuneKeyPressed (const juce::KeyPress& key);

    /** Puts a fresh set of voices in place of the ones in the sequence. */
    void rebuildDetunePreview ();
    /** Keeps the voices and ends the tool. */
    void applyDetune ();
    /** Takes the voices out, gives the note back and leaves no undo step; nothing when idle. */
    void cancel ();
    /** The rail and the strip while armed; records their rectangles for the hit tests. */
    void drawDetunePanel (juce::Graphics& g);

private:
    const RollPointerContext& ctx;
    RollToolState& toolState;
    RollToolWindows& toolWindows;
    RollViewCalls& viewCalls;
    bool pressTaken = false;
    /** The pull's spread for a pointer at y, in half semitones unless free. */
    double spreadAt (float y, bool free) const;
    void setHint (const juce::String& hint);
    void addVoices (int delta);
    juce::String spreadText () const;

private:
    OwnerPass<RollDetune, &RollDetune::drawDetunePanel> panelPass{*this};
};

} // namespace quirkstave
