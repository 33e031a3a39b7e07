#pragma once

#include "model/CCAutomationLane.h"
#include "sketch/XmlTextWriter.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace quirkstave
{

/** The stored form of one CC lane: a "CCLane" element with its points and lane LFOs, times in
    beats. Nothing non-finite is written. Any thread. */
std::unique_ptr<juce::XmlElement> writeCCLaneXml (const CCAutomationLane& lane);

/** Reads an element of any tag; never fails. The controller is kept when it is 0..127 or one of
    the special codes (pitch bend, channel pressure, mapped parameter 0..127): above 127 reads 127,
    any other code reads the default 11. The channel is limited to 0..16. A non-finite number reads
    as its default. At most maxLanePointsRead lane points, maxModulatorsRead LFOs and
    maxCurvePointsRead points per LFO curve are kept. Any thread. */
CCAutomationLane readCCLaneXml (const juce::XmlElement& element);

/** A "CCLanes" element with one "CCLane" per lane, built in linear time. */
std::unique_ptr<juce::XmlElement> writeCCLanesXml (const std::vector<CCAutomationLane>& lanes);

/** The same element written as text. */
void writeCCLanesXml (sketchxml::XmlTextWriter& writer, const std::vector<CCAutomationLane>& lanes);

/** The children tagged "CCLane" of a "CCLanes" element. */
std::vector<CCAutomationLane> readCCLanesXml (const juce::XmlElement& lanesElement);

} // namespace quirkstave
