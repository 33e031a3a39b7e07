#pragma once

#include "gui/paint/NoteDesign.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace quirkstave
{

class NoteShapes;
class PaintWorkers;
class RowStrips;
struct RibbonCanvas;

/** The marks drawn on a note through the context, over its body: the handles of its selected
    pitch points, the band where a single bend channel cannot follow its curve, the handle at the
    end of a selected bent note, and the dashed range of a chopped note's curve. A caller drawing
    over the notes layer settles its held strips first. Message thread. */
class NoteMarks final : protected RollViewReader
{
public:
    NoteMarks (const RollView& v, const NoteShapes& s) noexcept : RollViewReader (v), shapes (s) {}

    void drawPointHandles (juce::Graphics& g, const NoteData& note, bool selected);
    void drawMonoBendConflict (juce::Graphics& g, const NoteData& note);
    void drawEndHandle (juce::Graphics& g, const NoteData& note);
    void drawChopRangeMarks (juce::Graphics& g, const NoteData& note);

private:
    const NoteShapes& shapes;
};

/** The marks of the notes' pitch points (and the LFO Generator's span on the note it edits):
    into the notes layer's canvas while it is drawn, as sprites stamped by strips of rows, else
    through the context. Message thread unless a comment says otherwise. */
class PitchPointMarks final : protected RollViewReader
{
public:
    /** canvas: the notes layer's canvas while it is drawn (else null); sharesWork: the layer is
        written by strips; workers: the painting threads, once made; strips: who writes rows. */
    PitchPointMarks (const RollView& v, const NoteShapes& s, const RibbonCanvas* const& canvas, const bool& sharesWork,
                     const std::unique_ptr<PaintWorkers>& workers, RowStrips& strips) noexcept
        : RollViewReader (v), shapes (s), ribbonCanvas (canvas), stripsWanted (sharesWork), paintWorkers (workers),
          rowStrips (strips)
    {
    }

    /** Whether the note's points are looked at (and drawn) this frame; soloOnly: nothing unless
        the note is solo. Any thread that may read the view. */
    bool pointsInReach (const NoteData& note, const NotePaintGeometry& metrics, bool soloOnly) const;
    /** The marks of a note's points, drawn over the notes layer's held strips: the caller
        settles them first when the note's points are in reach. */
    void paintPitchPoints (juce::Graphics& g, const NoteData& note, const NotePaintGeometry& metrics, bool soloOnly);
    /** Gathers every note's point marks for the notes layer on the painting threads, as
        paintPitchPoints would note by note; false (nothing gathered) when some mark of this
        frame must go through the context. reachedAny: some note's points were in reach (the
        caller then settles the held strips). */
    bool gatherPitchPoints (const NotePaintGeometry& metrics, bool soloOnly, bool& reachedAny);
    /** Writes the point marks gathered for the notes layer (its canvas). */
    void writePointStamps ();

private:
    const NoteShapes& shapes;
    const RibbonCanvas* const& ribbonCanvas;
    const bool& stripsWanted;
    const std::unique_ptr<PaintWorkers>& paintWorkers;
    RowStrips& rowStrips;
    // Each of note's marks in order, as emit (mark, x, y); spanSkips: the open LFO Generator
    // span's points are its own. Any thread.
    template <typename Emit>
    void forEachPointMark (const NoteData& note, const NotePaintGeometry& metrics,
                           const juce::ColourGradient* byExpression, bool spanSkips, Emit&& emit) const;
    // The chunks of notes whose marks the painting threads gathered, and what they read meanwhile.
    int pointChunksGathered = 0;
    const NotePaintGeometry* pointGatherMetrics = nullptr;
    bool pointGatherSoloOnly = false;
};

} // namespace quirkstave
