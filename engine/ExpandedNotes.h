#pragma once

#include "model/NoteSequence.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The main sequence's notes with every chopped note expanded into its parts and slices, built on
    the message thread (expansion is too slow for a block) and read by the audio thread through the
    same lock-free exchange as the model's own snapshots. */
class ExpandedNotes
{
public:
    /** Immutable once published. */
    struct List
    {
        std::uint64_t version = 0; // of the sequence's snapshot it was made from
        bool hasChops = false;     // when false, notes is empty: the snapshot plays as it is
        std::vector<quirkstave::NoteData> notes;
        std::size_t notesPlayedWhole = 0; // chopped notes past the expansion budget
    };

    using Guard = quirkstave::PublishedGuard<List>;

    ExpandedNotes () = default;
    ExpandedNotes (const ExpandedNotes&) = delete;
    ExpandedNotes& operator= (const ExpandedNotes&) = delete;

    /** Rebuilds the list when the sequence's published version has moved on. Message thread. */
    void refresh (const quirkstave::NoteSequence& sequence);

    /** The latest list, null before the first refresh. Message thread. */
    const List* latest () const noexcept { return exchange.latest (); }

    /** The latest list (null guard before the first refresh); one guard at a time. Audio thread. */
    Guard acquire () noexcept { return exchange.acquire (); }

private:
    quirkstave::SnapshotExchange<List> exchange;
};

} // namespace quirkstave
