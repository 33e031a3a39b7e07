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
        pieces.push_back (n.publishedPiece());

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
    auto next = std::make_shared<const PublishedCCLanes> (newVersion, ccLanes);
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
PublishedNotesGuard NoteSequence::acquirePublishedNotes() noexcept
{
    for (;;)
    {
        const auto* p = publishedNotes.load();
        notesInUse.exchange (p);

        if (publishedNotes.load() == p)
            return PublishedNotesGuard (this, p);
    }
}

PublishedCCLanesGuard NoteSequence::acquirePublishedCCLanes() noexcept
{
    for (;;)
    {
        const auto* p = publishedLanes.load();
        lanesInUse.exchange (p);

        if (publishedLanes.load() == p)
            return PublishedCCLanesGuard (this, p);
    }
}

void PublishedNotesGuard::release() noexcept
{
    if (seq != nullptr)
        seq->notesInUse.store (nullptr, std::memory_order_release);

    seq = nullptr;
    snapshot = nullptr;
}

PublishedNotesGuard& PublishedNotesGuard::operator= (PublishedNotesGuard&& other) noexcept
{
    if (this != &other)
    {
        release();
        seq = other.seq;
        snapshot = other.snapshot;
        other.seq = nullptr;
        other.snapshot = nullptr;
    }

    return *this;
}

void PublishedCCLanesGuard::release() noexcept
{
    if (seq != nullptr)
        seq->lanesInUse.exchange (nullptr);

    seq = nullptr;
    snapshot = nullptr;
}

PublishedCCLanesGuard& PublishedCCLanesGuard::operator= (PublishedCCLanesGuard&& other) noexcept
{
    if (this != &other)
    {
        release();
        seq = other.seq;
        snapshot = other.snapshot;
        other.seq = nullptr;
        other.snapshot = nullptr;
    }

    return *this;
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
