#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

void NoteSequence::publishLocked()
{
    if (batchDepth >= 1)
    {
        publishPending = true;
        return;
    }

    if (resolveOnPublish)
        resolveJustIntonationLocked();

    refitLayerGroupsLocked();

    // One pointer per note: unchanged notes are the very pieces the previous snapshot held.
    std::vector<NoteList::Piece> pieces;
    pieces.reserve (notes.size());

    for (const auto& n : notes)
        pieces.push_back (isHandedOut (n) ? n.publishedCopy() : n.publishedPiece());

    auto next = std::make_shared<PublishedNotes>();
    next->version = version.load() + 1;
    next->notes = NoteList (std::move (pieces));
    next->playingStateNotes = playingStateNotes;

    retiredNotes.reserve (retiredNotes.size() + 1);

    if (currentNotes != nullptr)
        retiredNotes.push_back (std::move (currentNotes));

    currentNotes = std::move (next);
    publishedNotes.exchange (currentNotes.get());
    version.store (currentNotes->version);
    releaseRetiredNotes();
}

void NoteSequence::publishCCLanesLocked (std::uint64_t newVersion)
{
    auto next = std::make_shared<const PublishedCCLanes> (newVersion, shareableLanesLocked());
    retiredLanes.reserve (retiredLanes.size() + 1);

    if (currentLanes != nullptr)
        retiredLanes.push_back (std::move (currentLanes));

    currentLanes = std::move (next);
    publishedLanes.exchange (currentLanes.get());
    releaseRetiredCCLanes();
}

void NoteSequence::republishCCLanesLocked()
{
    publishCCLanesLocked (++ccLanesVersion);
}

// The exchange of the published pointer above comes before this load, so an announcement that
// this load misses is re-checked by the reader against the new pointer and retried.
void NoteSequence::releaseRetiredNotes()
{
    const auto* inUse = notesInUse.load();
    retiredNotes.erase (std::remove_if (retiredNotes.begin(), retiredNotes.end(),
                                        [inUse] (const auto& s) { return s.get() != inUse; }),
                        retiredNotes.end());
}

void NoteSequence::releaseRetiredCCLanes()
{
    const auto* inUse = lanesInUse.load();
    retiredLanes.erase (std::remove_if (retiredLanes.begin(), retiredLanes.end(),
                                        [inUse] (const auto& s) { return s.get() != inUse; }),
                        retiredLanes.end());
}

//==============================================================================
namespace
{
// Announces the published snapshot as in use and re-checks that it is still the published one, so
// that a release step that missed the announcement cannot have freed it.
template <typename Snapshot>
const Snapshot* announceInUse (const std::atomic<const Snapshot*>& published, std::atomic<const Snapshot*>& inUse) noexcept
{
    // One in-use slot per sequence: a second guard held at once would clear the first's
    // announcement when released.
    jassert (inUse.load (std::memory_order_relaxed) == nullptr);

    for (;;)
    {
        const auto* p = published.load();
        inUse.exchange (p);

        if (published.load() == p)
            return p;
    }
}
} // namespace

PublishedNotesGuard NoteSequence::acquirePublishedNotes() noexcept
{
    return PublishedNotesGuard (notesInUse, announceInUse (publishedNotes, notesInUse));
}

PublishedCCLanesGuard NoteSequence::acquirePublishedCCLanes() noexcept
{
    return PublishedCCLanesGuard (lanesInUse, announceInUse (publishedLanes, lanesInUse));
}

//==============================================================================
void NoteSequence::syncPlaybackSlots (const PublishedCCLanes& lanes) noexcept
{
    if (lanes.version == laneSlotsVersion)
        return;

    laneSlotsVersion = lanes.version;
    laneSlotCount = std::min<std::uint64_t> (lanes.lanes.size(), maxLaneSlots);

    for (std::uint64_t i = 0; i < laneSlotCount; ++i)
        laneSlots[(size_t) i] = LanePlaybackSlot { lanes.lanes[(size_t) i].id, -1 };
}

void NoteSequence::resetPlaybackSlots() noexcept
{
    for (std::uint64_t i = 0; i < laneSlotCount; ++i)
        laneSlots[(size_t) i].lastValue = -1;
}

} // namespace quirkstave
