#pragma once

#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

class NoteShapes;

/** Paints a note as the notes layer draws it, for passes that draw copies of notes. Message thread. */
class NoteDrawer
{
public:
    virtual ~NoteDrawer () = default;
    virtual void paintNote (juce::Graphics& g, const NoteData& note, bool selected) = 0;
};

/** Under the notes: the notes the Expression panel edits, tinted in the colour of its lane. */
class NotesUnderlayPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    /** Whether it draws anything now. */
    bool draws () const;
};

/** What the notes layer draws over its notes, each at its place among the layer's marks: the open
    equation panel's preview notes (under the soloed notes), the press-and-hold ring of a pitch
    point's handle, where Adjust Timing and Quantize found the notes they move, and the live takes
    being recorded. Message thread (paint). */
class NotesOverlays final : protected RollViewReader
{
public:
    /** previewNotes: the equation panel's preview notes (empty while no panel is open). */
    NotesOverlays (const RollView& v, const NoteShapes& s, const std::vector<NoteData>& previewNotes) noexcept
        : RollViewReader (v), shapes (s), equationPreviewNotes (previewNotes)
    {
    }
    /** Whether any of them draws now (the layer is then drawn afresh, not from its picture). */
    bool draws () const;
    void drawEquationPreview (juce::Graphics& g);
    void drawPointHoldRing (juce::Graphics& g);
    void drawOriginGhosts (juce::Graphics& g);
    void drawLiveTakes (juce::Graphics& g);

private:
    const NoteShapes& shapes;
    const std::vector<NoteData>& equationPreviewNotes;
    const std::vector<NoteData>* originSnapshot () const;
};

/** The pictures of deleted notes fading out. */
class DeletePopsPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    /** Each pop's picture, swollen and fading with its age, with its glow. Message thread. */
    void drawDeletePops (juce::Graphics& g);
};

/** The selection's repeat span: the bracket handles on dashed lines, the badge and, while the
    badge is dragged, the faded copies (drawn as the notes are) and the count. Records the three
    hit rectangles. */
class RepeatSpanPass final : public ViewPass
{
public:
    RepeatSpanPass (const RollView& v, RollFrame& f, NoteDrawer& d) noexcept : ViewPass (v, f), drawer (d) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawRepeatSpan"; }
    /** Paints the span and records its hit rectangles. Message thread. */
    void drawRepeatSpan (juce::Graphics& g);

private:
    NoteDrawer& drawer;
};

/** The expression lane panel at the bottom (LanePanelPainter). */
class ExpressionPanelPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawVelocityPanel"; }
};

} // namespace quirkstave
