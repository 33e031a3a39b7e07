#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace quirkstave
{

class RollIconArt;
struct ToolButtonLayout;

/** The roll's own entry points the pointer gestures call besides the edit sink and the pointer
    calls: grid and pitch snapping, the bend range, the box selection, zoom, the drag cursor, the
    tooltip and where the hover tip was painted, the tool icons, the note and pitch point under the
    pointer, the delete pops and the note menu's long press, and the LFO window's and the note
    design's steps after an edit. Each forwards to the roll. Message thread. */
class GestureCalls
{
public:
    virtual ~GestureCalls () = default;

    /** 8192 / the host's bend range (48 without a host, at most 96). */
    virtual double pitchBendUnitsPerSemitone () const noexcept = 0;
    /** The bend range point offsets are kept within: the output mode's, 48 without a host. */
    virtual double bendRangeSemitones () const noexcept = 0;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    virtual int snapPitchToScale (int pitch) const noexcept = 0;
    /** A value rounded to the nearest grid step (always), and the step in beats. */
    virtual double snapTimeToGrid (double beats) const noexcept = 0;
    virtual double gridStepBeats () const noexcept = 0;
    /** Tuning Snap is on and its tuning fits the grid. */
    virtual bool usesTwelveToneNames () const = 0;
    virtual bool anyOverlayOpen () const noexcept = 0;
    /** Whether an open overlay keeps the pointer at p from the roll's hover: any overlay, but the
        MPE record settings modal and the Set Pitch panel only over their own frames. */
    virtual bool overlayTakesHover (juce::Point<float> p) const noexcept = 0;
    /** Without additive the selections empty first; the notes the rectangle touches join. */
    virtual void selectNotesInBox (float x1, float y1, float x2, float y2, bool additive) = 0;
    /** Zoom keeping the beat under x (the row under y) where it is. */
    virtual void zoomXAt (float x, float factor) = 0;
    virtual void zoomYAt (float y, float factor) = 0;
    /** The view drag's left-right or up-down cursor, held 450 ms past the last call, with the
        pointer's screen position then. */
    virtual void holdDragCursor (bool horizontal, juce::Point<int> screenPosition) = 0;
    virtual void setTooltip (const juce::String& text) = 0;
    /** The icons the tool cursors are drawn from, and where the tool icons sit in the header. */
    virtual const RollIconArt& iconArt () const noexcept = 0;
    virtual ToolButtonLayout toolIconLayout () const = 0;
    virtual juce::Rectangle<int> noteDesignPanelBounds () const noexcept = 0;
    /** Pictures of notes about to be deleted (still in the roll's copy) that fade out. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
    /** The note menu a completed long press opens. */
    virtual void postNoteMenuLongPress () = 0;
    /** The open LFO window takes the note's edits outside its own points (push: at once); true
        when something changed. */
    virtual bool captureLfoDialogBase (bool push) = 0;
    /** The LFO window's edited run follows the note's new length. */
    virtual void rescaleLfoEditRange (int noteId, double newLength) = 0;
    /** A new or duplicated note takes its design and its expression defaults. */
    virtual void copySourceDesignToNote (int noteId) = 0;
    virtual void applyExpressionDefaults (int noteId) = 0;
    /** Where the hover tooltip was last painted. */
    virtual juce::Rectangle<int> hoverTipBounds () const = 0;
    /** The note under the point (-1 for none), and the pitch point there as (note id, index). */
    virtual int noteAt (float x, float y) const = 0;
    virtual std::pair<int, int> pitchPointAt (float x, float y) const = 0;
};

} // namespace quirkstave
