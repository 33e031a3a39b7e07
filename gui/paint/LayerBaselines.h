#pragma once

#include "gui/paint/LayerRows.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <optional>
#include <vector>

namespace quirkstave
{

/** The dashed baselines of the bent notes in the notes layer, and the clear of the layer's rows
    they are written with: gathered over the clip (in parts by the painting threads, or at once),
    then written into the layer's rows strip by strip, or drawn through the context when they are
    not in the layer. Message thread unless a comment says otherwise. */
class LayerBaselines final : protected RollViewReader
{
public:
    explicit LayerBaselines (const RollView& v) noexcept : RollViewReader (v) {}

    /** Draws the baselines over g's clip, unless they are in the layer already. */
    void drawBaselines (juce::Graphics& g);
    /** Strip index of the rows' job (any of the painting threads, while the message thread waits). */
    void writeLayerRows (int index);
    /** The rows' job in device rows top..bottom of the layer (any of the painting threads, one
        per row). */
    void writeLayerRowsBetween (int top, int bottom);
    // Written by the message thread; read by the painting threads during its run (so are
    // layerBaselines).
    struct LayerRowsJob
    {
        juce::Image::BitmapData* bits = nullptr;
        juce::Rectangle<int> clip, baselineClip;
        juce::Rectangle<float> userClip; // the clip the baselines are gathered over
        bool clear = false;
        int strips = 1;
        std::optional<DeviceMapping> mapping;
    } layerRowsJob;
    std::vector<DashedLine> layerBaselines;
    bool baselinesWritten = false; // the baselines are in the layer already
    /** The baselines over the clip (user area) as dashed lines, with their device rows when a
        mapping is given; only notes from..to (indices) when given. Message thread, or the
        painting threads while the notes and the view stay as they are. */
    void collectBaselines (juce::Rectangle<float> clipBounds, const DeviceMapping* mapping,
                           std::vector<DashedLine>& lines, size_t from = 0,
                           size_t to = std::numeric_limits<size_t>::max ()) const;
    // The baselines gathered in parts by the painting threads (baselineParts of them, in the
    // notes' order), for the layer's rows. Written by the painting threads until the next run
    // or finish; read by them after.
    std::vector<std::vector<DashedLine>> baselinePartLines;
    int baselineParts = 0;

    JUCE_DECLARE_NON_COPYABLE (LayerBaselines)
};

} // namespace quirkstave
