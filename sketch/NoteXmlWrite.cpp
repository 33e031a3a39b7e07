/*
 * Turns notes into their stored XML, as an element tree or as text, both through writeNotes. Long
 * single-line text is split instead: stretches of the list go into separate memory blocks, which
 * are then joined in list order inside one Notes element. Curve points can also be added on their
 * own to a parent the caller supplies.
 */
#include "sketch/NoteXml.h"

#include "model/WorkerPool.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/StoredFormWriting.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace quirkstave
{
using namespace sketchxml;

std::unique_ptr<juce::XmlElement> writeNotesXml (const std::vector<NoteData>& notes)
{
    XmlTreeWriter tree;
    writeNotes (tree, notes);
    return tree.take ();
}

void writeNotesXml (XmlTextWriter& writer, const std::vector<NoteData>& notes)
{
    // A long list is written in up to four stretches, on the calling thread and the process's
    // helpers; a note's single-line text is the same wherever it stands.
    constexpr std::size_t notesPerHelper = 2000;
    // hardware_concurrency may return 0 when the count is unknown; that then counts as one core
    // and keeps the plain path.
    const auto cores = std::max (1u, std::thread::hardware_concurrency ());
    // With 8 cores, 3999 notes give 1 stretch and take the plain path, 7000 give 3.
    const auto stretches = std::min<std::size_t> ({notes.size () / notesPerHelper, cores, 4});

    if (! writer.isSingleLine () || stretches < 2)
    {
        writeNotes (writer, notes);
        return;
    }

    std::vector<juce::MemoryBlock> written (stretches);
    std::vector<std::exception_ptr> failures (stretches);
    shareOut (static_cast<int> (stretches),
              [&] (int stretch)
              {
                  const auto i = static_cast<std::size_t> (stretch);
                  try
                  {
                      // Multiplying before dividing makes each end the next start: 7000 notes in 3
                      // stretches split at 2333 and 4666.
                      const auto from = notes.size () * i / stretches, to = notes.size () * (i + 1) / stretches;
                      XmlTextWriter w (written[i], XmlTextWriter::Layout::singleLine, (to - from) * 640);

                      for (auto n = from; n < to; ++n)
                          writeNoteXml (w, notes[n]);

                      w.finish ();
                  }
                  catch (...)
                  {
                      failures[i] = std::current_exception ();
                  }
              });

    // Rethrown before the element is opened, so a failed stretch leaves writer untouched.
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
