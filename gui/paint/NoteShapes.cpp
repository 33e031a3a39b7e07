#include "gui/paint/NoteShapes.h"

#include <cstdint>

namespace quirkstave
{

void NoteShapes::sizeNoteTables ()
{
    noteTables.resize (notes.size ());
    noteTablesStamp.resize (notes.size ());
}

size_t NoteShapes::indexInNotes (const NoteData& note) const noexcept
{
    // Compared as addresses: a note of notes has tables, a copy (a preview, a part) has none.
    const auto at = reinterpret_cast<std::uintptr_t> (&note), from = reinterpret_cast<std::uintptr_t> (notes.data ());
    if (noteTables.size () != notes.size () || noteTablesStamp.size () != notes.size ()
        || view.noteStamps.size () != notes.size () || at < from || at >= from + notes.size () * sizeof (NoteData)
        || (at - from) % sizeof (NoteData) != 0)
        return notes.size ();
    return (at - from) / sizeof (NoteData);
}

const NotePitchTables* NoteShapes::tablesOf (const NoteData& note) const noexcept
{
    const size_t i = indexInNotes (note);
    return i < notes.size () && noteTablesStamp[i] != 0 && noteTablesStamp[i] == view.noteStamps[i]
                   && curveTablesRead.load (std::memory_order_relaxed)
               ? noteTables[i].get ()
               : nullptr;
}

void NoteShapes::makeTablesOf (const NoteData& note)
{
    const size_t i = indexInNotes (note);
    if (i >= notes.size () || (noteTablesStamp[i] != 0 && noteTablesStamp[i] == view.noteStamps[i]))
        return;
    noteTablesStamp[i] = 0; // first: a build cut short by memory leaves no tables marked made
    if (noteTables[i] == nullptr)
        noteTables[i] = std::make_unique<NotePitchTables> ();
    noteTables[i]->build (notes[i]);
    noteTablesStamp[i] = view.noteStamps[i];
}

} // namespace quirkstave
