#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include "sketch/SketchDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

class RollClicks;
class RollDragAudition;
class RollLoopMenu;

/** The ruler's presses (the header under its tool row, right of the keys column) and what they
    start: the playhead scrub and the time selection, with its clear button and edge handles on
    the rectangles the ruler's painter records, the loop flags (and the waiting end flag beside
    the start flag while there is no loop) and the selected trigger cue's handles. Message thread. */
class RulerClicks
{
public:
    RulerClicks (const RollPointerContext& c, RollClicks& clicks_, RollDragAudition& dragAudition_,
                 RollLoopMenu& loopMenu_) noexcept
        : ctx (c), clicks (clicks_), dragAudition (dragAudition_), loopMenu (loopMenu_)
    {
    }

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

    /** Where the loop flags stand (x): the end flag waits 16 px right of the start flag while no
        loop end is set and the loop is off. */
    struct LoopFlags
    {
        float startX = 0.0f, endX = 0.0f;
        bool waiting = false;
    };
    LoopFlags loopFlags () const;
    /** A loop end is set, or the loop is on. */
    bool loopMarkersActive () const noexcept;
    /** The loop's start, the beat its end flag stands at, and whether it is off. */
    double loopStart () const noexcept;
    double loopEndFlagBeat () const;
    bool loopDisabled () const noexcept;
    /** Sets the loop (end 0 or less keeps the pinned end there was) and tells the window. */
    void setLoop (double start, double end, bool disabled);
    /** Turns the loop off, or on again; with no loop yet, on from its start to the song's end. */
    void toggleLoop ();
    /** No loop: off, from 0, no end pinned. */
    void clearLoop ();

    /** Loop flag drags: the start flag, the end flag (or the waiting flag), the loop's state at
        the press (a click restores the end and flips the loop), and a right press on a flag with
        the Pencil or Point tool whose loop toggle waits for the release. */
    bool loopStartDrag = false, loopEndDrag = false, waitingFlagDrag = false, disabledAtPress = false;
    double endAtPress = -1.0;
    bool loopTogglePending = false;

    /** The trigger strip: the cues as the roll edits them, the selected one (-1 none) and the
        handle being dragged (0 beat, 1 end, 2 loop-back). */
    std::vector<TriggerCueRecord> cues;
    int selectedCue = -1;
    bool cueDragActive = false;
    int cueDragMode = 0;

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
    const RollPointerContext ctx;
    RollClicks& clicks;
    RollDragAudition& dragAudition;
    RollLoopMenu& loopMenu;

    double beatAt (float x, bool alt) const;
    void startRange (double beat, bool rightPress);
    bool triggerStripShown () const;
    bool nearSelectedCue (float x) const;
    bool loopPresses (juce::Point<float> p, const juce::ModifierKeys& mods, bool flagZone, bool nearCue);
    bool cuePress (float x, bool alt, bool nearCue);
    /** Moves the dragged handle to x; settled, the others keep the cue whole. */
    void dragCue (float x, bool alt, bool settle);
    void publishCues ();
    bool releaseLoop ();

    JUCE_DECLARE_NON_COPYABLE (RulerClicks)
};

} // namespace quirkstave
