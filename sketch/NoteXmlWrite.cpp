#include "sketch/NoteXml.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/StoredFormWriting.h"

#include <algorithm>
#include <exception>
#include <thread>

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
    // A long list is written in stretches on the calling thread and up to three more; a note's
    // single-line text is the same wherever it stands.
    constexpr std::size_t notesPerHelper = 2000;
    const auto cores = std::max (1u, std::thread::hardware_concurrency ());
    const auto stretches = std::min<std::size_t> ({notes.size () / notesPerHelper, cores, 4});

    if (! writer.isSingleLine () || stretches < 2)
    {
        writeNotes (writer, notes);
        return;
    }

    std::vector<juce::MemoryBlock> written (stretches);
    std::vector<std::exception_ptr> failures (stretches);
    const auto writeStretch = [&] (std::size_t i)
    {
        try
        {
            const auto from = notes.size () * i / stretches, to = notes.size () * (i + 1) / stretches;
            XmlTextWriter w (written[i], XmlTextWriter::Layout::singleLine, (to - from) * 640);

            for (auto n = from; n < to; ++n)
                writeNote (w, notes[n]);

            w.finish ();
        }
        catch (...)
        {
            failures[i] = std::current_exception ();
        }
    };

    std::vector<std::thread> helpers;

    for (std::size_t i = 1; i < stretches; ++i)
    {
        try
        {
            helpers.emplace_back (writeStretch, i);
        }
        catch (const std::exception&)
        {
            writeStretch (i); // no thread to be had: written here
        }
    }

    writeStretch (0);

    for (auto& helper : helpers)
        helper.join ();

    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);

    writer.open (names ().Notes);

    for (const auto& block : written)
        writer.childrenWritten (block.getData (), block.getSize ());

    writer.close ();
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
