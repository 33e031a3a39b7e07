#pragma once

#include "gui/paint/RollGeometry.h"
#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <set>
#include <utility>

namespace quirkstave
{

/** Where a note's pitch LFOs put their controls on screen: the painter draws them there and the
    pointer hits them there, so both ask these. Reads only what it is given; message thread (the
    band tops are the painter's, written while it paints). */
struct LfoGeometry
{
    const RollGeometry& geometry;
    /** Top y of each LFO's drawn band by (note id, LFO index), where the last frame recorded one
        (a handle drag may hold its own there). */
    const std::map<std::pair<int, int>, float>& bandTops;
    /** The note width used where a note's own is unset, a fraction of the row height. */
    float defaultLineWidth = 0.35f;
    /** The open speed panel, which the rate handle stays below (empty when none). */
    juce::Rectangle<float> speedPanel;
    /** The selected LFO's button as last painted (empty when none); it counts as that LFO's handle. */
    juce::Rectangle<float> selectedButton;
    /** The LFO the open Generator window edits in place (-1 none): it holds no rendered points
        meanwhile, the note's points over its span carrying the window's preview, and its depth
        edge follows the window's base curve (when not empty). */
    int windowNoteId = -1, windowLfoIndex = -1;
    const PitchCurve* windowBase = nullptr;

    /** x of a note position (0..1) of the note. */
    float xAt (const NoteData& note, double t) const noexcept;
    /** y of the note's curve line at a pitch offset (semitones). */
    float curveY (const NoteData& note, double offset) const noexcept;

    /** The topmost rendered point of LFO i (of the preview over its span for the window's LFO),
        18 px above it: false for a bad index or an LFO without rendered points. x is held at the keys edge + 16 while
       the span runs on past it. */
    bool lfoSegmentGeometry (const NoteData& note, int i, float& x, float& y, double& t) const noexcept;
    /** The span's x range and its handle height; false where lfoSegmentGeometry fails. */
    bool lfoSegmentSpan (const NoteData& note, int i, float& x0, float& x1, float& handleY) const noexcept;
    /** y of the depth edge at x: the base curve raised by depth x depth curve, the whole edge lifted
        when its top would lie below the handle height; the handle height without a depth curve;
        0 without a span. */
    float lfoEnvelopeY (const NoteData& note, int i, float x) const noexcept;
    /** The curve LFO i's depth edge and its points ride on: the window's base curve for the
        window's LFO (when not empty), else the note's own points. */
    const PitchCurve& depthBase (const NoteData& note, int i) const noexcept;
    /** A depth-curve point on the depth edge; false for a bad index. */
    bool lfoPointPosition (const NoteData& note, int i, int k, float& x, float& y) const noexcept;
    /** The rate handle: x at the span's centre kept 16 px inside the note area, the stem from top
        to bottom; false when the span starts or ends outside those 16 px. */
    bool lfoHandlePosition (const NoteData& note, int i, float& x, float& top, float& bottom) const noexcept;

private:
    bool inWindow (const NoteData& note, int i) const noexcept
    {
        return note.id == windowNoteId && i == windowLfoIndex;
    }
    float depthEdgeLift (const NoteData& note, const PitchLfo& lfo, float handleY) const noexcept;
    float depthEdgeAtU (const NoteData& note, const PitchLfo& lfo, double u) const noexcept;
};

/** The depth curve's factor at a span position u (0..1): 1 without a curve, else its value
    clamped to 0..1, its end values held past its ends. Any thread. */
double lfoDepthFactor (const AutomationCurve& depth, double u) noexcept;

/** The depth readout: the deepest the LFO goes, "±0.50 st", or "±50.0¢" in cents. Any thread. */
juce::String lfoDepthReadout (const PitchLfo& lfo, bool cents);
/** The readout of a dragged depth-curve point of value v: "-0.25 st", or "-25.00¢" in cents. */
juce::String lfoPointReadout (const PitchLfo& lfo, double v, bool cents);

/** Who the LFO controls are for: the selected LFO (last picked, or the edited one) and the
    grabbed one (under a press or drag), and the selected curve segments. */
struct LfoSelection
{
    int activeNoteId = -1, activeIndex = -1, grabbedNoteId = -1, grabbedIndex = -1;
    const std::set<std::pair<int, int>>* selectedSegments = nullptr;
};

/** Whether LFO i of the note shows its depth handles: the selected and the grabbed LFO, and one
    whose range holds a selected segment of its note (its anchors' segments when both are set,
    else the segments overlapping its span). Any thread. */
bool showsLfoDepthHandles (const NoteData& note, int i, const LfoSelection& selection) noexcept;

} // namespace quirkstave
