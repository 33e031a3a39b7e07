/*
 * Gives the tests a way to run single stages of a RollPainter and to look at the pictures it
 * keeps. The stage calls pass the painter's own view and frame as they stand and refresh neither,
 * so both must already describe the roll to be drawn.
 */
#pragma once

#include "gui/paint/RollPainter.h"

namespace quirkstave
{
// This program's way to single stages of the painter.
struct RollPaintAccess
{
    static void outlines (RollPainter& painter, juce::Graphics& g)
    {
        painter.channelOutlines.paint (g, painter.view, painter.frame);
    }
    static void repeatSpan (RollPainter& painter, juce::Graphics& g)
    {
        painter.repeatSpan.paint (g, painter.view, painter.frame);
    }
    // These getters return references into the painter: they must not outlive it, and they show
    // later changes.
    static const RollPainter::KeptPictures& keptPictures (const RollPainter& painter) { return painter.keptPictures; }
    static const BaseComposite& baseComposite (const RollPainter& painter) { return painter.baseComposite; }
    static const PictureRows& notesLayerRows (const RollPainter& painter) { return painter.notesLayerRows; }
    static const juce::Image& notesLayer (const RollPainter& painter) { return painter.notesLayerCache; }
    static void body (RollPainter& painter, juce::Graphics& g, const NoteData& note, juce::Rectangle<float> bounds,
                      bool selected, float u, float rowHeight)
    {
        painter.paintNoteBody (g, note, bounds, selected, u, rowHeight);
    }
};
} // namespace quirkstave
