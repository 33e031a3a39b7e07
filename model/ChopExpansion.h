#pragma once

#include "model/NoteData.h"
#include "model/SharedNotes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace quirkstave
{

//==============================================================================
// Piece identity. Pieces of a chopped note get two identities:
//  - id (int): the legacy value, lead -1000*id-900, tail -1000*id-901, slice k -100*id-1-k,
//    computed in 64 bits and kept only where no other piece of any note can carry the same value
//    and it fits a negative int; otherwise chopPieceIdUnavailable.
//  - pieceKey (int64): always unique, never equal to any int id; 0 on every other note. Match
//    voices by the id and the piece key together.

/** Piece indices: 0 the lead part, 1 the tail part, 2 + k slice k. */
constexpr int chopLeadPiece = 0;
constexpr int chopTailPiece = 1;
constexpr int chopSlicePiece (int k) noexcept
{
    return 2 + k;
}

constexpr int chopPieceIdUnavailable = std::numeric_limits<int>::min ();

int chopPieceId (int sourceId, int pieceIndex) noexcept;
std::int64_t chopPieceKey (int sourceId, int pieceIndex) noexcept;
bool isChopPieceKey (std::int64_t key) noexcept;
int chopPieceSourceId (std::int64_t key) noexcept;
int chopPieceIndex (std::int64_t key) noexcept;

//==============================================================================
/** Working lists for the curve cuts of an expansion; keep one beside the destination. */
struct ChopScratch
{
    PitchCurve pitch;
    AutomationCurve automation;

    /** Room for every cut of this source's chopped notes. Message thread. */
    void reserveFor (const std::vector<NoteData>& source);
};

/** What one expansion of a whole list may make, far above any real sketch, so that a small file
    of many chopped notes cannot ask for gigabytes. A chopped note whose pieces would pass either
    limit plays whole instead. */
struct ChopBudget
{
    std::size_t maxPieces = 65536;    // lead parts, slices and tail parts together
    std::size_t maxPoints = 1u << 22; // curve points carried by those pieces
};

struct ChopExpansionResult
{
    std::size_t emitted = 0;
    std::size_t notesPlayedWhole = 0;   // chopped notes left whole because the budget ran out
    std::size_t pieces = 0, points = 0; // what the chopped notes took of the budget
};

/** Writes the playable notes into destination, every chopped note replaced by its lead part,
    slices and tail part, reusing destination's elements (copy-assigned in place) and cutting it to
    the notes emitted. Audio thread: allocates nothing once destination and scratch hold what this
    source needs (see reserveChopExpansion); new storage only when the output outgrows them, or
    when source and destination are the same list (it is then expanded from a copy). */
ChopExpansionResult expandChoppedNotesInto (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                                            ChopScratch& scratch, const ChopBudget& budget = {});

/** The same with a scratch of the calling thread's own, which is created on that thread's first
    call and grows as it goes: it allocates, so it is not for the audio thread. The audio thread
    uses the form above with a scratch it owns, sized beforehand by reserveChopExpansion.
    Message thread or worker threads. */
ChopExpansionResult expandChoppedNotesInto (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                                            const ChopBudget& budget = {});

/** The same from a published list of shared notes. Message thread or worker threads (allocates). */
ChopExpansionResult expandChoppedNotesInto (const NoteList& source, std::vector<NoteData>& destination,
                                            const ChopBudget& budget = {});

/** Into a fresh list. Any thread (allocates). */
std::vector<NoteData> expandChoppedNotes (const std::vector<NoteData>& source);

/** Sizes destination and scratch for this source by expanding it once. Message thread, or
    wherever the destination is prepared before the audio thread takes it over. */
void reserveChopExpansion (const std::vector<NoteData>& source, std::vector<NoteData>& destination,
                           ChopScratch& scratch);

} // namespace quirkstave
