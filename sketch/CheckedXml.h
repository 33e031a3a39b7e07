#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace quirkstave
{

/** JUCE's reader pools every tag and attribute name in one sorted array, so each new name moves
    all the others: a text of a million different names would take hours. The program's files use
    a few hundred. */
constexpr std::size_t maxXmlNames = 4096;

/** True when JUCE's XML reader would end on the text without recursing deeper than maxDepth,
    and the text holds nothing the walk cannot follow exactly (a document type or entity
    declaration anywhere, a malformed entity, a stray character in a tag, a processing instruction
    before text inside an element, more than maxXmlNames different names). Never recurses; linear
    in the text. Any thread. */
bool xmlNestingWithin (const juce::String& text, int maxDepth);

/** JUCE's reading of text from outside (a sketch, a kit, a voice preset), or null when the text
    fails xmlNestingWithin or is not XML. Any thread. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, int maxDepth);

} // namespace quirkstave
