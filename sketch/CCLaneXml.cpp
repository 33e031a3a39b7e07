/*
 * Converts CC lanes to XML and back. Writing hands the lanes to writeLane or writeLanes along with
 * a writer, which builds either an element tree or text. Reading descends from the list to each
 * lane and then to its points and LFOs, filling a fresh lane each time, so calls share no lane
 * data.
 */
#include "sketch/CCLaneXml.h"

#include "sketch/XmlNames.h"
#include "sketch/XmlValues.h"
#include "sketch/detail/NoteModulationXml.h"
#include "sketch/detail/StoredFormReading.h"
#include "sketch/detail/StoredFormWriting.h"

#include <algorithm>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
// The fallback also replaces a value that was read but is not finite: a defVal of infinity gives
// 0.5.
double readFinite (const juce::XmlElement& e, juce::StringRef name, double fallback)
{
    return finiteOr (readReal (e, name, fallback), fallback);
}

/** Lane values reach the audio thread as controller values: nothing non-finite gets in. */
AutomationPoint readFinitePoint (const juce::XmlElement& e, juce::StringRef valueName, bool readBroken)
{
    auto point = readAutomationPoint (e, valueName, 0.0, readBroken);

    // The pointers let the loop change point itself. A number missing from this list would go
    // unfiltered. A point with an infinite t moves to beat 0 and is not dropped.
    for (double* value : {&point.t, &point.v, &point.hix, &point.hiy, &point.hox, &point.hoy})
        *value = finiteOr (*value, 0.0);

    return point;
}

} // namespace

std::unique_ptr<juce::XmlElement> writeCCLaneXml (const CCAutomationLane& lane)
{
    XmlTreeWriter tree;
    writeLane (tree, lane);
    return tree.take ();
}

CCAutomationLane readCCLaneXml (const juce::XmlElement& e)
{
    const auto& n = names ();
    CCAutomationLane lane;
    lane.id = readInt (e, n.id, 1);
    // Kept as stored: the players map a channel outside 1..16, and a controller that names nothing sends nothing.
    lane.cc = readInt (e, n.cc, 11);
    lane.ch = readInt (e, n.ch, 1);
    lane.name = e.getStringAttribute (n.name);
    lane.color = readColour (e, n.color, 0xFF22C55Eu);
    lane.defVal = readFinite (e, n.defVal, 0.5);

    // Points and LFOs may be interleaved: each list keeps document order and has its own cap.
    // Other tags are skipped.
    for (auto* child : e.getChildIterator ())
    {
        if (isTag (*child, n.CCP))
            appendCapped (lane.CCP, readFinitePoint (*child, n.v, true), maxLanePointsRead);
        else if (isTag (*child, n.CCLFO))
            appendCapped (lane.CCLFO, readLfo (*child, laneLfoForm ()), maxModulatorsRead);
    }

    return lane;
}

std::unique_ptr<juce::XmlElement> writeCCLanesXml (const std::vector<CCAutomationLane>& lanes)
{
    XmlTreeWriter tree;
    writeLanes (tree, lanes);
    return tree.take ();
}

void writeCCLanesXml (XmlTextWriter& writer, const std::vector<CCAutomationLane>& lanes)
{
    writeLanes (writer, lanes);
}

// Lanes keep document order, and repeated ids are not merged.
std::vector<CCAutomationLane> readCCLanesXml (const juce::XmlElement& lanesElement)
{
    std::vector<CCAutomationLane> lanes;

    for (auto* child : lanesElement.getChildIterator ())
        if (isTag (*child, names ().CCLane))
            lanes.push_back (readCCLaneXml (*child));

    return lanes;
}

} // namespace quirkstave
