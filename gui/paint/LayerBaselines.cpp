/*
 * Gathers a dashed line for each bent note that meets the clip, then either draws the dashes
 * through the context or writes them into the layer's pixel rows. The row path needs layerRowsJob
 * and the gathered lists filled first, with a mapping given so that the lines carry device rows.
 * Both paths share layerBaselines, so drawBaselines must not run while strips are being written.
 */
#include "gui/paint/LayerBaselines.h"

#include <cmath>

namespace quirkstave
{

namespace
{
juce::Colour baselineColour ()
{
    // Translucent, so dashes laid down twice would come out denser.
    return juce::Colour (0xFF334155).withAlpha (0.65f);
}

} // namespace

void LayerBaselines::collectBaselines (juce::Rectangle<float> clipBounds, const DeviceMapping* mapping,
                                       std::vector<DashedLine>& lines, size_t from, size_t to) const
{
    lines.clear ();
    const auto area = geometry.noteArea ().getIntersection (clipBounds.expanded (1.0f));
    if (area.isEmpty ())
        return;
    to = juce::jmin (to, notes.size ());
    for (size_t i = from; i < to; ++i)
    {
        const auto& n = notes[i];
        if (n.ghosted || n.PP.empty ())
            continue;
        const auto ng = noteGeometry (n);
        // Written as a negated comparison so that a NaN centre is skipped too, before the cast to
        // int.
        if (area.getX () > ng.x + ng.w || ng.x > area.getRight () || ! (std::abs (ng.centreY) < 1.0e9f))
            continue;
        const float y = (float) (int) ng.centreY;
        if (y + 1.0f < area.getY () || y > area.getBottom ())
            continue;
        DashedLine line;
        const float first = (float) n.PP.front ().t;
        line.start = ng.x + ng.w * first;
        line.length = ng.w - ng.w * first;
        line.stop = juce::jmin (area.getRight () - line.start, line.length);
        // Skips whole 8 px periods left of the area, so the dash pattern stays tied to the note
        // and not to the clip: a start of 100 and an area from 121 give 16.
        line.firstOffset = juce::jmax (0.0f, 8.0f * std::floor ((area.getX () - line.start) / 8.0f));
        line.y = y;
        if (mapping != nullptr)
            RectangleWriter::rowsOf (mapping->map (juce::Rectangle<float> (0.0f, y, 1.0f, 1.0f)), line.rowTop,
                                     line.rowBottom);
        lines.push_back (line);
    }
}

void LayerBaselines::drawBaselines (juce::Graphics& g)
{
    if (baselinesWritten)
        return; // the layer has them already
    collectBaselines (g.getClipBounds ().toFloat (), nullptr, layerBaselines);
    g.setColour (baselineColour ());
    for (const auto& line : layerBaselines)
        line.forEachDash ([&g] (float x, float y, float w, float h) { g.fillRect (x, y, w, h); });
}

void LayerBaselines::writeLayerRows (int index)
{
    const auto& job = layerRowsJob;
    const auto h = (std::int64_t) job.clip.getHeight ();
    // Neighbouring strips share the same rounded boundary, so no row is missed or written twice:
    // 10 rows in 3 strips split at 0, 3, 6 and 10.
    writeLayerRowsBetween (job.clip.getY () + (int) (h * index / job.strips),
                           job.clip.getY () + (int) (h * (index + 1) / job.strips));
}

void LayerBaselines::writeLayerRowsBetween (int top, int bottom)
{
    const auto& job = layerRowsJob;
    top = juce::jmax (top, job.clip.getY ());
    bottom = juce::jmin (bottom, job.clip.getBottom ());
    if (bottom <= top)
        return;
    // Must come before the dashes, which it would otherwise wipe out.
    if (job.clear)
        clearRows (*job.bits, job.clip, top, bottom);
    RectangleWriter writer;
    writer.bits = job.bits;
    writer.clip = job.baselineClip;
    writer.colour = baselineColour ().getPixelARGB ();
    writer.rowTop = top;
    writer.rowBottom = bottom;
    // The parts in the notes' order: the same dashes in the same order as one list.
    writer.fillDashes (*job.mapping, layerBaselines.data (), layerBaselines.size ());
    for (int part = 0; part < baselineParts; ++part)
        writer.fillDashes (*job.mapping, baselinePartLines[(size_t) part].data (),
                           baselinePartLines[(size_t) part].size ());
}

} // namespace quirkstave
