/*
 * Builds the immutable snapshots that playback reads and hands them over through two exchanges,
 * one for notes and one for CC lanes. An edit made under the lock ends in publishLocked, which
 * gathers the notes, expands the chopped ones and only then publishes and raises the version.
 * Readers take a guard through the acquire methods. The playback slots follow the lane snapshot by
 * its version, so syncPlaybackSlots has to see the current lanes before the slots match them.
 */
#include "model/ChopExpansion.h"
#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

void NoteSequence::publishLocked ()
{
    // Inside a batch nothing is built and the version stays put; the pending flag records that a
    // snapshot is still owed.
    if (batchDepth >= 1)
    {
        publishPending = true;
        return;
    }

    // This step and the refit run before the pieces are gathered, so whatever they change in the
    // notes is part of this snapshot.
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
    expandChopsLocked (*next);

    const auto newVersion = next->version;
    notesExchange.publish (std::move (next));
    // Stored after the exchange has the snapshot, so a reader that sees the new number can already
    // acquire the notes that belong to it.
    version.store (newVersion);
}

static bool anyChopped (const NoteList& notes) noexcept
{
    return std::any_of (notes.pieces ().begin (), notes.pieces ().end (),
                        [] (const NoteList::Piece& n) { return n->hasChop; });
}

// Needs next.notes filled in. Without a chopped note, choppedNotes stays unset and no expansion is
// paid for.
void NoteSequence::expandChopsLocked (PublishedNotes& next)
{
    std::size_t playedWhole = 0;

    if (anyChopped (next.notes))
    {
        auto expanded = std::make_shared<std::vector<NoteData>> ();
        playedWhole += expandChoppedNotesInto (next.notes, *expanded).notesPlayedWhole;
        next.choppedNotes = std::move (expanded);
    }

    // A State does not change while it plays, so its pieces are made once.
    if (playingStateNotes != expandedStateFrom)
    {
        expandedStateFrom = playingStateNotes;
        expandedState.reset ();

        if (playingStateNotes != nullptr
            && std::any_of (playingStateNotes->begin (), playingStateNotes->end (),
                            [] (const NoteData& n) { return n.hasChop; }))
        {
            auto expanded = std::make_shared<std::vector<NoteData>> ();
            expandChoppedNotesInto (*playingStateNotes, *expanded);
            expandedState = std::move (expanded);
        }
    }
    next.choppedStateNotes = expandedState;

    // Logs only when the count changes to another non-zero value: 3, 3, 3 logs once, while 3, 0, 3
    // logs twice because the zero is remembered too.
    if (playedWhole > 0 && playedWhole != lastNotesPlayedWhole)
        juce::Logger::writeToLog ("Chopped notes play whole past the playback budget of "
                                  + juce::String (ChopBudget{}.maxPieces) + " pieces: " + juce::String (playedWhole)
                                  + " of the sequence's " + juce::String (next.notes.pieces ().size ()) + " notes");
    lastNotesPlayedWhole = playedWhole;
    next.notesPlayedWhole = playedWhole;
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
    // With an unchanged version the slots keep their lastValue; a new version rebuilds them all at
    // -1. Lanes past maxLaneSlots get no slot.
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
