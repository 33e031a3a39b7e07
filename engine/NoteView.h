#pragma once

#include "model/NoteData.h"
#include "model/SharedNotes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** A read-only, indexable view of the notes a player reads in one block: either a plain array of
    notes (the processor's chop-expanded or merged view) or an array of shared note pieces (a
    published snapshot read directly). It never owns the notes; the caller keeps them alive for
    the call. Cheap to copy.

    The generation is an optional promise from the caller: two views over the same storage with
    the same non-zero generation and size hold the same notes, so the generation must change
    whenever the notes behind that storage do. The engine then keeps what it derived from them
    (where each note starts and ends) instead of reading every note again; 0 promises nothing.
    Views over different storage (the main sketch and a preview) never share what was derived,
    even when their generations happen to agree. */
class NoteView
{
public:
    using Piece = std::shared_ptr<const quirkstave::NoteData>;

    NoteView () noexcept = default;
    NoteView (const std::vector<quirkstave::NoteData>& notes, std::uint64_t generation = 0) noexcept
        : array (notes.data ()), count (notes.size ()), gen (generation)
    {
    }

    NoteView (const quirkstave::NoteData* notes, std::size_t size, std::uint64_t generation = 0) noexcept
        : array (notes), count (size), gen (generation)
    {
    }

    NoteView (const std::vector<Piece>& notes, std::uint64_t generation = 0) noexcept
        : pieces (notes.data ()), count (notes.size ()), gen (generation)
    {
    }

    /** A published snapshot's notes, read in place. */
    NoteView (const quirkstave::NoteList& notes, std::uint64_t generation = 0) noexcept
        : NoteView (notes.pieces (), generation)
    {
    }

    std::uint64_t generation () const noexcept { return gen; }

    /** The storage the view reads: equal for views over the same array of notes or pieces. */
    const void* storage () const noexcept { return pieces != nullptr ? (const void*) pieces : (const void*) array; }

    std::size_t size () const noexcept { return count; }
    bool empty () const noexcept { return count == 0; }

    const quirkstave::NoteData& operator[] (std::size_t index) const noexcept
    {
        return pieces != nullptr ? *pieces[index] : array[index];
    }

private:
    const quirkstave::NoteData* array = nullptr;
    const Piece* pieces = nullptr;
    std::size_t count = 0;
    std::uint64_t gen = 0;
};

/** The terms every player uses for a note. */
namespace playednotes
{
/** Where a note stops sounding: its cut end when set, else start + length. */
inline double endOf (const quirkstave::NoteData& note) noexcept
{
    return note.cutEndBeat > 0.0 ? note.cutEndBeat : note.start + note.len;
}

/** Any rendered expression-LFO piece on the note. */
inline bool hasRenderedExpressionLfo (const quirkstave::NoteData& note) noexcept
{
    for (const auto& lfo : note.ExprLFO)
        if (! lfo.EAP.empty () && quirkstave::namesExpressionTarget (lfo.type))
            return true;

    return false;
}

/** Whether a lane (0 pressure, 1 slide, 2 pan) carries data of its own: edited by hand, shaped by
    a rendered expression LFO, or by a layer of that lane with points. */
inline bool hasLaneData (const quirkstave::NoteData& note, int lane) noexcept
{
    const bool edited = lane == 0 ? note.prEd : (lane == 1 ? note.slEd : note.paEd);
    return edited || hasRenderedExpressionLfo (note) || note.hasExpressionLayer (lane);
}

/** The same note as a voice remembers it: chop pieces carry a piece key beside their id. */
inline bool isSameNote (const quirkstave::NoteData& note, int id, std::int64_t pieceKey) noexcept
{
    return note.id == id && note.pieceKey == pieceKey;
}
} // namespace playednotes

} // namespace quirkstave
