// A host state or sketch file as the plug-in restores it: read, then written and read again. What
// the program writes it must read back to the same document, and write again byte for byte.

#include "fuzz/FuzzSupport.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "sketch/SketchHeader.h"

namespace
{
using namespace quirkstave;

/** The document the container holds, as ProcessorState::load reads it. */
std::optional<SketchDocument> restore (const void* data, std::size_t size)
{
    NoteListSource lists;
    auto root = readSketchContainer (data, size, lists);

    if (root == nullptr)
        return std::nullopt;

    migrateAssignWidthSource (*root);
    return readSketchDocument (*root, false, &lists);
}

/** A route curve of one point is left out of the file and comes back as the default line, so a
    document holding one cannot write the same bytes twice; the check starts from what it reloads as. */
void asItReloads (SketchDocument& document)
{
    for (auto& route : document.routes)
        if (route.curve.size () < 2)
            route.curve = TriggerRouteRecord::defaultCurve ();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto read = restore (data, size);

    if (! read)
        return 0;

    asItReloads (*read);

    juce::MemoryBlock written, again;
    writeSketchContainer (*read, written);
    const auto reread = restore (written.getData (), written.getSize ());
    fuzz::require (reread.has_value (), "a written document reads back");
    fuzz::require (reread->refusedNotes == 0, "every written note is read back");
    writeSketchContainer (*reread, again);

    if (written != again)
    {
        // Both writes are left beside each other for a diff.
        fuzz::scratchFolder ().getChildFile ("written").replaceWithData (written.getData (), written.getSize ());
        fuzz::scratchFolder ().getChildFile ("again").replaceWithData (again.getData (), again.getSize ());
        std::fprintf (stderr, "see %s/{written,again}\n", fuzz::scratchFolder ().getFullPathName ().toRawUTF8 ());
    }

    fuzz::require (written == again, "the document read back writes the same bytes");
    return 0;
}
