#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace quirkstave
{

class NoteSequence;
class PianoRollEditor;

/** The kind of pointer gesture under way, as the roll stores it in activeGesture. The values are
    the stored ints. */
enum class GestureKind : int
{
    none = 0,
    rulerScrub = 1,
    pointEdit = 2,
    noteResize = 3,
    noteMove = 4,
    curveHandle = 5,
    rulerRange = 6,
    laneValue = 7,
    pressurePoint = 8,
    slidePoint = 9,
    panPoint = 10,
    loopMarker = 11,
    boxSelect = 12,
    ghostSweep = 13,
    brushStroke = 14,
    panelResize = 15,
    scanMove = 16
};

/** The roll's pointer gestures: the gesture under way, the presses held for a long-press action,
    the hovered point and the hover tip. The press and drag chains keep their per-gesture state
    here, and the roll's mouse handlers forward to them; what a frame shows of a gesture (the
    selection, the hovered segment, the hold ring) is the view's. Message thread. */
class RollGestures
{
public:
    explicit RollGestures (PianoRollEditor& r) noexcept : modTipPoll (r), roll (r) {}

    //==================================================================== the gesture kind
    int activeGesture = 0; // a GestureKind
    bool is (GestureKind kind) const noexcept { return activeGesture == (int) kind; }
    /** Whether the gesture moves or resizes notes. */
    bool movesNotes () const noexcept { return is (GestureKind::noteMove) || is (GestureKind::noteResize); }
    /** Stores the kind and tells the host whether notes are being dragged; a box selection also
        records whether the camera followed and the scroll it started from. */
    void setActiveGesture (int kind);
    void clearActiveGesture () { setActiveGesture ((int) GestureKind::none); }
    bool gestureStartedWithoutCamera = false;
    float gestureStartScrollX = 0.0f, gestureStartScrollY = 0.0f;

    //==================================================================== press and hold
    /** The handle of a pitch point being dragged, which a hold there links or breaks. */
    bool handleDragActive = false;
    int handleDragNoteId = -1, handleDragPointIndex = -1;
    /** A long press on a note opens its menu; one on a curve segment selects all the note's
        points (both timed on the ms counter). */
    bool noteMenuHoldArmed = false, pointSelectHoldArmed = false;
    int noteMenuHoldNoteId = -1, pointSelectHoldNoteId = -1;
    float noteMenuHoldX = 0.0f, noteMenuHoldY = 0.0f, pointSelectHoldX = 0.0f, pointSelectHoldY = 0.0f;
    juce::uint32 noteMenuHoldStartMs = 0;
    juce::uint32 pointSelectHoldStartMs = 0;
    /** Whether a press waits for its hold to complete (the tick keeps running meanwhile). */
    bool holdPending () const noexcept;
    /** Completes the holds whose time has come: a handle hold links or breaks the handles, a note
        hold opens the note's menu, a segment hold selects the note's points. The tick's step. */
    void completeHolds (juce::uint32 nowMsCounter);

    //==================================================================== hover
    /** The hovered pitch point (note id, index) with the sequence and id generation it was
        taken in. */
    int hoverPointNoteId = -1, hoverPointIndex = -1;
    const NoteSequence* hoverPointSequence = nullptr;
    std::int32_t hoverPointGeneration = 0;
    /** Forgets the hovered point when its note is gone, the roll shows another sequence or the
        sequence handed out new ids. */
    void dropStaleHoverPoint ();
    /** Forgets everything hovered (another pattern is shown). */
    void forgetHover () noexcept;
    /** The hover tip the poll shows after its delay. */
    juce::String hoverTipText, hoverTipDetail;
    bool hoverTipRed = false, hoverTipPainted = false;
    double hoverTipShowMs = 0.0; // high-resolution clock
    juce::Rectangle<int> hoverTipPaintedBounds;
    void clearHoverTip ();
    juce::Rectangle<int> hoverTipBounds () const { return hoverTipPaintedBounds; }
    /** The tool hint of the status line, rebuilt when the modifier keys change. */
    void updateToolHint ();
    int toolHintBuilds = 0;

    /** While the pointer is over the roll: rebuilds the tool hint when the modifier keys change
        and shows the hover tip once its delay has passed; stops when the pointer has left. */
    struct ModTipPoll : juce::Timer
    {
        explicit ModTipPoll (PianoRollEditor& r) noexcept : roll (r) {}
        void timerCallback () override;
        PianoRollEditor& roll;
        int lastModifiers = -1; // shift, ctrl, alt in the low three bits
    };
    ModTipPoll modTipPoll;

private:
    PianoRollEditor& roll;
    JUCE_DECLARE_NON_COPYABLE (RollGestures)
};

} // namespace quirkstave
