#pragma once

#include "model/NoteSequence.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The main sequence's notes with every chopped note expanded into its parts and slices, built on
    the message thread (expansion is too slow for a block) and read by the audio thread without
    locks, allocation or reference counts: an in-use slot, with replaced lists freed on the
    message thread only, like the model's own snapshots. */
class ExpandedNotes
{
public:
    /** Immutable once published. */
    struct List
    {
        std::uint64_t version = 0; // of the sequence's snapshot it was made from
        bool hasChops = false;     // when false, notes is empty: the snapshot plays as it is
        std::vector<quirkstave::NoteData> notes;
    };

    using Guard = quirkstave::PublishedGuard<List>;

    ExpandedNotes() = default;
    ExpandedNotes (const ExpandedNotes&) = delete;
    ExpandedNotes& operator= (const ExpandedNotes&) = delete;

    /** Rebuilds the list when the sequence's published version has moved on. Message thread. */
    void refresh (const quirkstave::NoteSequence& sequence);

    /** The latest list (null guard before the first refresh); one guard at a time. Audio thread. */
    Guard acquire() noexcept;

private:
    void publish (std::shared_ptr<const List> next);
    void releaseRetired();

    std::shared_ptr<const List> current;
    std::vector<std::shared_ptr<const List>> retired;
    std::atomic<const List*> published { nullptr };
    std::atomic<const List*> inUse { nullptr };
};
