#pragma once

#include "sketch/FastXml.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** Sketch files the tool will look at: no larger than this. */
constexpr std::int64_t maxSketchFileBytes = 64 * 1024 * 1024;

/** Elements with content may nest this deep; the deepest a sketch writes. */
constexpr int maxSketchNesting = 8;

/** The outcome of checking a sketch file's bytes before any XML parser sees them. */
struct SketchContainerCheck
{
    bool ok = false;
    juce::String text;  // the XML text when ok
    juce::String error; // the refusal when not
};

/** The binary container ("VC2!", a little-endian length, the UTF-8 text), no DOCTYPE or ENTITY,
    and no nesting beyond maxSketchNesting. Builds no tree: the XML parser recurses once per level
    and would overflow the stack on a hostile file. Any thread. */
SketchContainerCheck checkSketchContainer (const void* data, std::size_t size);

/** The deepest nesting of elements that have a separate closing tag. Walks the text the way JUCE's
    XML parser reads it (processing instructions end at the first "?>", comments at "-->", only
    "<![CDATA[" opens a character section, quotes count only in attribute values, entities are
    skipped as the parser skips them), so a file cannot look shallow here and then recurse deeply
    there. A text whose reading the walk cannot vouch for (a document type, an escape that runs
    off the end of the text, more than maxXmlNames different names) measures as unbounded
    (INT_MAX). Linear in the text; any thread. */
int measureXmlNesting (const juce::String& text, std::size_t* namesFound = nullptr);

/** The fast reading of a container whose text is plain ASCII in the form the program writes
    (FastXmlDocument) and nests no deeper than maxSketchNesting: for such a file
    checkSketchContainer says ok and JUCE's reader gives the document's tree. False when the file
    is anything else; checkSketchContainer and JUCE's reader then decide. Any thread. */
bool readPlainSketch (const void* data, std::size_t size, sketchxml::FastXmlDocument& document);

namespace detail
{
/** The element scanner alone: tags, quoted values, comments, character sections. */
int measureTagNesting (const juce::String& text);

/** How deep JUCE's XmlDocument would recurse on the text (see ParserDepthWalk.cpp); unbounded
    (INT_MAX) also when it would pool more than maxXmlNames different names, and then namesFound
    is more than that. */
int measureParserNesting (const juce::String& text, std::size_t* namesFound = nullptr);
} // namespace detail

} // namespace quirkstave
