#pragma once

#include "model/NoteData.h"
#include "sketch/XmlValues.h"

namespace quirkstave::sketchxml
{

// Helpers of the note readers (StoredFormReading.h) and writers (StoredFormWriting.h). Any thread.

/** Generates the layer's curve through the model's hook when the file carried none and the shape
    has more than one point. */
void generateMissingLayerCurve (ExpressionLayer& layer, double noteLength);

/** Appends while the list holds fewer than limit items; false when the item was left out. */
template <typename List, typename Item>
bool appendCapped (List& list, Item&& item, std::size_t limit = maxCurvePointsRead)
{
    if (list.size () >= limit)
        return false;

    list.push_back (std::forward<Item> (item));
    return true;
}

/** Exact, case-sensitive tag comparison (XmlElement::hasTagName ignores case). */
inline bool isTag (const juce::XmlElement& element, const juce::Identifier& tag) noexcept
{
    return element.getTagName () == tag.toString ();
}

/** The first child with exactly this tag, or null. */
inline const juce::XmlElement* firstChildTagged (const juce::XmlElement& parent, const juce::Identifier& tag) noexcept
{
    for (auto* child : parent.getChildIterator ())
        if (isTag (*child, tag))
            return child;

    return nullptr;
}

/** Double to float without the undefined conversion of out-of-range values. */
float toFloat (double value) noexcept;

PitchPoint toPitchPoint (const AutomationPoint& point) noexcept;

} // namespace quirkstave::sketchxml
