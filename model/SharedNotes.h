#pragma once

#include "model/NoteData.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace quirkstave
{

/** A read-only list of notes held as shared immutable pieces.

    Published snapshots, undo steps and the live model hold the same piece for every note that did
    not change between them, so a snapshot costs one pointer per note instead of a deep copy.
    Reading it (size, indexing, iterating) touches no reference count, so the audio thread may walk
    it freely while it holds the snapshot. It cannot be copied by accident (a copy allocates and
    touches every reference count): bind it by reference, or call copy() on the message thread.
*/
class NoteList
{
public:
    using Piece = std::shared_ptr<const NoteData>;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NoteData;
        using difference_type = std::ptrdiff_t;
        using pointer = const NoteData*;
        using reference = const NoteData&;

        const_iterator () = default;
        explicit const_iterator (const Piece* p) noexcept : pos (p) {}

        pointer operator->() const noexcept { return pos->get (); }
        reference operator[] (difference_type n) const noexcept { return *pos[n]; }
        const_iterator& operator++ () noexcept
        {
            ++pos;
            return *this;
        }
        const_iterator operator++ (int) noexcept
        {
            auto old = *this;
            ++pos;
            return old;
        }
        const_iterator& operator-- () noexcept
        {
            --pos;
            return *this;
        }
        const_iterator operator-- (int) noexcept
        {
            auto old = *this;
            --pos;
            return old;
        }
        const_iterator& operator+= (difference_type n) noexcept
        {
            pos += n;
            return *this;
        }
        const_iterator& operator-= (difference_type n) noexcept
        {
            pos -= n;
            return *this;
        }
        const_iterator operator+ (difference_type n) const noexcept { return const_iterator (pos + n); }
        const_iterator operator- (difference_type n) const noexcept { return const_iterator (pos - n); }
        difference_type operator- (const_iterator other) const noexcept { return pos - other.pos; }
        bool operator== (const_iterator other) const noexcept { return pos == other.pos; }
        bool operator!= (const_iterator other) const noexcept { return pos != other.pos; }
        bool operator<(const_iterator other) const noexcept { return pos < other.pos; }
        bool operator> (const_iterator other) const noexcept { return pos > other.pos; }
        bool operator<= (const_iterator other) const noexcept { return pos <= other.pos; }
        bool operator>= (const_iterator other) const noexcept { return pos >= other.pos; }

    private:
        const Piece* pos = nullptr;
    };

    NoteList () = default;
    explicit NoteList (std::vector<Piece> pieces) noexcept : items (std::move (pieces)) {}

    NoteList (const NoteList&) = delete;
    NoteList& operator= (const NoteList&) = delete;
    NoteList (NoteList&&) noexcept = default;
    NoteList& operator= (NoteList&&) noexcept = default;

    const NoteData& operator[] (std::size_t index) const noexcept { return *items[index]; }
    const NoteData& front () const noexcept { return *items.front (); }
    const NoteData& back () const noexcept { return *items.back (); }
    const_iterator begin () const noexcept { return const_iterator (items.data ()); }
    const_iterator end () const noexcept { return const_iterator (items.data () + items.size ()); }

    /** The shared pieces themselves (for identity comparisons). */
    const std::vector<Piece>& pieces () const noexcept { return items; }

private:
    std::vector<Piece> items;
};

/** One note of a sequence's working model: a shared piece that is copied on its first change
    while anything else (a snapshot, an undo step) still holds it.

    Also caches the form the note takes in published snapshots (the layer descriptions that the
    audio thread never reads are left out), so a note that did not change is not stripped again.
    Only ever used under the owning sequence's mutex.
*/
class SharedNote
{
public:
    SharedNote () = default;
    explicit SharedNote (NoteData note);
    explicit SharedNote (NoteList::Piece shared) noexcept : piece (std::move (shared)) {}

    const NoteData& get () const noexcept { return *piece; }
    const NoteData* operator->() const noexcept { return piece.get (); }
    const NoteData& operator* () const noexcept { return *piece; }

    /** The note for changing in place; copies it first when the piece is shared. */
    NoteData& edit ();

    /** The piece that a published snapshot holds for this note. */
    const NoteList::Piece& publishedPiece () const;

    /** A new piece of the published form that nothing else holds, for a note that may still be
        written in place after the publication. Forgets the cached published form. */
    NoteList::Piece publishedCopy () const;

    const NoteList::Piece& sharedPiece () const noexcept { return piece; }

private:
    NoteList::Piece piece;
    mutable NoteList::Piece stripped; // null: not made yet, or the note needs no stripping
    mutable bool strippedKnown = false;
};

using SharedNotes = std::vector<SharedNote>;

/** A note as the audio thread sees it: every expression layer without its shape, depth and speed
    descriptions (the generated curve stays). */
bool needsPublishStripping (const NoteData& note) noexcept;
NoteData stripForPublishing (const NoteData& note);

} // namespace quirkstave
