// Notes files: the short notes list (".json") and MPE-JSON (".mpe"). Every file gives notes or a
// message; the notes an MPE-JSON file gave are written and read back to as many notes.

#include "fuzz/FuzzSupport.h"
#include "noteio/NotesJson.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    readNotesJsonFileChecked (fuzz::inputFile (data, size, "notes.json"));
    const auto mpe = readMpeFileChecked (fuzz::inputFile (data, size, "notes.mpe"));

    if (! mpe.error.isEmpty () || mpe.notes.empty ())
        return 0;

    const auto written = fuzz::scratchFolder ().getChildFile ("written.mpe");
    fuzz::require (writeMpeFile (written, mpe.notes, 4.0, false, 1.0).wasOk (), "the notes are written");
    const auto back = readMpeFileChecked (written);
    fuzz::require (back.error.isEmpty (), "a written MPE-JSON file reads");
    fuzz::require (back.notes.size () == mpe.notes.size () && back.refused == 0, "every written note reads back");
    return 0;
}
