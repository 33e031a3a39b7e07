#include "sketch/NoteXml.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/StoredFormWriting.h"

namespace quirkstave
{
using namespace sketchxml;

std::unique_ptr<juce::XmlElement> writeNoteXml (const NoteData& note)
{
    XmlTreeWriter tree;
    writeNote (tree, note);
    return tree.take ();
}

std::unique_ptr<juce::XmlElement> writeNotesXml (const std::vector<NoteData>& notes)
{
    XmlTreeWriter tree;
    writeNotes (tree, notes);
    return tree.take ();
}

void writeNotesXml (XmlTextWriter& writer, const std::vector<NoteData>& notes)
{
    writeNotes (writer, notes);
}

void writeCurvePointsXml (ChildListBuilder& parent, const juce::Identifier& tag,
                          const std::vector<AutomationPoint>& points)
{
    for (const auto& point : points)
    {
        ElementAttributeWriter element{parent.create (tag)};
        writePointAttributes (element, names ().p, point.v, point, true, 0.0);
    }
}

} // namespace quirkstave
