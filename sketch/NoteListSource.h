#pragma once

#include "sketch/FastXml.h"

#include <juce_core/juce_core.h>

#include <unordered_map>

namespace quirkstave
{

/** The notes lists of a sketch read by the fast reader. The element tree holds each of them as an
    empty "Notes" element with its attributes; this holds the parsed text behind each, so that
    20,000 notes are read straight from the text into notes without an element per point.
    Filled by readSketchContainer; read only afterwards, from any thread. */
struct NoteListSource
{
    sketchxml::FastXmlDocument document;
    std::unordered_map<const juce::XmlElement*, const sketchxml::FastXmlElement*> lists;

    /** The document's old "assignWidthSrc" (1..3) or 0: the notes lists in the text have not
        had migrateAssignWidthSource applied, so their readers apply it. */
    int widthSource = 0;

    /** The parsed list behind a "Notes" element of the tree, or null. */
    const sketchxml::FastXmlElement* find (const juce::XmlElement& notesElement) const
    {
        const auto found = lists.find (&notesElement);
        return found != lists.end () ? found->second : nullptr;
    }
};

} // namespace quirkstave
