#include "model/SharedNotes.h"

namespace quirkstave
{

SharedNote::SharedNote (NoteData note) : piece (std::make_shared<NoteData> (std::move (note))) {}

NoteData& SharedNote::edit ()
{
    // Every holder of a piece lives on the message thread (the audio thread reads snapshots by raw
    // pointer and never copies a piece), so the count is exact under the sequence's mutex.
    if (piece.use_count () != 1)
        piece = std::make_shared<NoteData> (*piece);

    stripped.reset ();
    strippedKnown = false;

    // Pieces are always created non-const, and this one is held by nobody else.
    return const_cast<NoteData&> (*piece);
}

const NoteList::Piece& SharedNote::publishedPiece () const
{
    if (! strippedKnown)
    {
        if (needsPublishStripping (*piece))
            stripped = std::make_shared<NoteData> (stripForPublishing (*piece));

        strippedKnown = true;
    }

    return stripped != nullptr ? stripped : piece;
}

NoteList::Piece SharedNote::publishedCopy () const
{
    stripped.reset ();
    strippedKnown = false;

    return std::make_shared<NoteData> (needsPublishStripping (*piece) ? stripForPublishing (*piece) : *piece);
}

bool needsPublishStripping (const NoteData& note) noexcept
{
    for (const auto& layer : note.ExprLayer)
        if (! layer.XS.empty () || ! layer.XD.empty () || ! layer.XV.empty ())
            return true;

    return false;
}

NoteData stripForPublishing (const NoteData& note)
{
    NoteData copy (note);

    for (auto& layer : copy.ExprLayer)
    {
        layer.XS = {};
        layer.XD = {};
        layer.XV = {};
    }

    return copy;
}

} // namespace quirkstave
