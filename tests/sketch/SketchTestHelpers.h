#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace quirkstave::test
{

/** A fixture element from trusted XML text written in the test. */
inline std::unique_ptr<juce::XmlElement> xml (const char* text)
{
    auto element = juce::parseXML (juce::String::fromUTF8 (text));
    jassert (element != nullptr);
    return element;
}

/** One line, no header: what a single element writes. */
inline std::string text (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat ().singleLine ().withoutHeader ()).toStdString ();
}

inline std::string text (const std::unique_ptr<juce::XmlElement>& element)
{
    return text (*element);
}

inline std::string attribute (const juce::XmlElement& element, const char* name)
{
    return element.hasAttribute (name) ? element.getStringAttribute (name).toStdString () : std::string ("<absent>");
}

/** A note with every stored field away from its default, and every child kind. */
NoteData makeFullNote ();

inline double pointValueOf (const PitchPoint& point)
{
    return point.p;
}
inline double pointValueOf (const AutomationPoint& point)
{
    return point.v;
}

/** Every field the stored form carries, one expectation each (reals within a few ulps). */
void expectSameStoredNote (const NoteData& expected, const NoteData& actual);

} // namespace quirkstave::test
