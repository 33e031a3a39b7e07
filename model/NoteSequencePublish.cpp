#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

void NoteSequence::publishLocked ()
{
    if (batchDepth >= 1)
    {
        publishPending = true;
        return;
    }

    if (resolveOnPublish)
        resolveJustIntonationLocked ();

    refitLayerGroups ();

    // One pointer per note: unchanged notes are the very pieces the previous snapshot held.
    std::vector<NoteList::Piece> pieces;
    pieces.reserve (notes.size ());

    for (const auto& n : notes)
        pieces.push_back (isHandedOut (n) ? n.publishedCopy () : n.publishedPiece ());

    auto next = std::make_shared<PublishedNotes> ();
    next->version = version.load () + 1;
    next->notes = NoteList (std::move (pieces));
    next->playingStateNotes = playingStateNotes;

    const auto newVersion = next->version;
    notesExchange.publish (std::move (next));
    version.store (newVersion);
}

void NoteSequence::publishCCLanesLocked (std::uint64_t newVersion)
{
    lanesExchange.publish (std::make_shared<const PublishedCCLanes> (newVersion, shareableLanesLocked ()));
}

void NoteSequence::republishCCLanesLocked ()
{
    publishCCLanesLocked (++ccLanesVersion);
}

PublishedNotesGuard NoteSequence::acquirePublishedNotes () noexcept
{
    return notesExchange.acquire<PublishedNotesGuard> ();
}

PublishedCCLanesGuard NoteSequence::acquirePublishedCCLanes () noexcept
{
    return lanesExchange.acquire<PublishedCCLanesGuard> ();
}

//==============================================================================
void NoteSequence::syncPlaybackSlots (const PublishedCCLanes& lanes) noexcept
{
    if (lanes.version == laneSlotsVersion)
        return;

    laneSlotsVersion = lanes.version;
    laneSlotCount = std::min<std::uint64_t> (lanes.lanes.size (), maxLaneSlots);

    for (std::uint64_t i = 0; i < laneSlotCount; ++i)
        laneSlots[(size_t) i] = LanePlaybackSlot{lanes.lanes[(size_t) i].id, -1};
}

void NoteSequence::resetPlaybackSlots () noexcept
{
    for (std::uint64_t i = 0; i < laneSlotCount; ++i)
        laneSlots[(size_t) i].lastValue = -1;
}

} // namespace quirkstave
