#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class PianoRollEditor;

/** The ruler's presses (the header under its tool row, right of the keys column) and what they
    start: the playhead scrub and the time selection, with its clear button and edge handles on
    the rectangles the ruler's painter records. Message thread. */
class RulerClicks
{
public:
    explicit RulerClicks (PianoRollEditor& r) noexcept : roll (r) {}

    /** The time selection in beats (start <= end while it exists). */
    struct TimeSelection
    {
        bool exists = false;
        double start = 0.0, end = 0.0;
    };
    TimeSelection selection;
    /** The selection's clear button and its start and end handles as last painted. */
    juce::Rectangle<float> clearButtonRect, startHandleRect, endHandleRect;

    /** A range drag under way: the edge that stays, whether the release selects the notes in it,
        whether it reshapes the existing selection (a right press on one) or drags one of its edges,
        and the selection before the press. */
    bool rangeDragActive = false, selectNotes = false, modifyExisting = false, edgeDrag = false, rightPress = false;
    double rangeAnchorBeat = 0.0;
    TimeSelection previous;
    /** The playhead follows the pointer until the release. */
    bool scrubActive = false;

    /** Whether a point lies on the ruler. */
    bool contains (juce::Point<float> p) const noexcept;
    /** Takes a press on the ruler (true). */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount);
    /** Carries the scrub or the range to the pointer; false when neither is under way. */
    bool drag (juce::Point<float> p, bool alt);
    /** Ends the scrub; a range selects the notes it overlaps and moves the playhead to its start,
        one too short to be a range is none. False when neither was under way. */
    bool release ();

    /** Moves the playhead while the transport stands (playing, the transport places it). */
    void setPlayhead (double beat);

private:
    PianoRollEditor& roll;

    double beatAt (float x, bool alt) const;
    void startRange (double beat, bool rightPress);

    JUCE_DECLARE_NON_COPYABLE (RulerClicks)
};

} // namespace quirkstave
