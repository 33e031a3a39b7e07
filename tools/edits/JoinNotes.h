#pragma once

#include "model/NoteSequence.h"
#include "tools/timing/JoinSettings.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace quirkstave
{

/** The 16-bit hash behind the per-note randomness of a join and of the ramp's random depth. */
std::uint32_t joinHash (std::uint32_t x) noexcept;

/** The layers of the notes to be joined as the layers of the joined note: a lane whose layers all
    share one group is merged, any other lane is baked into the notes' own lane points (velocity
    layers are dropped). Sets baked (never clears it) when anything was baked or dropped. */
std::vector<ExpressionLayer> mergeJoinLayers (std::vector<NoteData>& notes, double joinedLengthBeats, bool& baked);

/** Lane points of the sources whose lane was edited, mapped into the joined span, with ends at
    0 and 1; empty when no source edited that lane (0 pressure, 1 slide, 2 pan). */
AutomationCurve joinedLanePoints (const std::vector<NoteData>& sorted, int lane, double joinedStart,
                                  double joinedLength);

struct JoinOutcome
{
    int newId = -1;       // -1: nothing joined, nothing changed
    bool baked = false;   // layers of different groups were baked into lanes
    bool hasLfos = false; // the joined note carries pitch LFOs (their rendering needs a refresh)
};

/** Replaces the notes (copies of notes in the sequence) by one note whose pitch curve walks from
    note to note with glides. Fewer than two notes, or no span: -1, nothing changes. Records no
    undo step. Message thread. */
JoinOutcome joinNoteList (NoteSequence& sequence, std::vector<NoteData> notes, const JoinSettings& settings,
                          std::uint32_t seed);

/** The sorted notes (by start, then pitch) split into melodic voices, each in note order. */
std::vector<std::vector<NoteData>> assignJoinVoices (const std::vector<NoteData>& sorted);

struct JoinSelectionOutcome
{
    std::vector<int> resultIds; // the joined notes, and notes of one-note voices
    bool baked = false;
    std::vector<int> withLfos;     // joined notes that carry pitch LFOs
    std::vector<int> sourceIds;    // the notes that were joined away
    std::map<int, int> joinedInto; // each of those and the note it went into
    bool tooFew = false;           // fewer than two selected notes exist: nothing was looked at
};

/** Joins the selected notes: all into one, or one note per voice with smart voices. Records no
    undo step. Message thread. */
JoinSelectionOutcome joinSelectedNotes (NoteSequence& sequence, const std::set<int>& selected,
                                        const JoinSettings& settings, std::uint32_t seed);

} // namespace quirkstave
