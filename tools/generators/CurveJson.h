#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace quirkstave
{

/** A curve as an array of point objects {"t", "v", "hix", "hiy", "hox", "hoy", "hb"}. Any thread. */
juce::var curvePointsToJson (const std::vector<AutomationPoint>& points);
/** Every element as a point, in order; not an array: none. Nothing is sorted or checked here. */
std::vector<AutomationPoint> curvePointsFromJson (const juce::var& json);

/** A curve read from a file kept as it was written, only made safe to hold: points that are not
    finite dropped and at most maxPoints kept (by default every one: the file's size already bounds
    the count), in their order, nothing clamped. Any thread. */
std::vector<AutomationPoint> finiteCurvePoints (std::vector<AutomationPoint> points,
                                                size_t maxPoints = std::numeric_limits<size_t>::max ());

/** A ".qvwav" document: {"points": ..., "version": 1}, CRLF lines through a temporary file. */
juce::Result writeWaveformFile (const juce::File& file, const std::vector<AutomationPoint>& points);
/** The points of a waveform file (size-capped), unchecked; empty when it holds none. */
std::vector<AutomationPoint> readWaveformFile (const juce::File& file);

} // namespace quirkstave
