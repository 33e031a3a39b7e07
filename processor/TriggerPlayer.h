#pragma once

#include "model/NoteData.h"
#include "processor/TriggerCues.h"
#include "sketch/SketchDocument.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** One trigger cue as the editors and the sketch keep it. */
using TriggerCue = TriggerCueRecord;

/** The id a note gets when trigger playback plays it: the pass k and the slot in bits 20..30,
    the note's own id in bits 0..19. k is taken modulo 256, so however long a key is held the id
    stays a positive 32-bit value; a block plays at most five passes of a note, so its copies stay
    distinct. The slot (0..7) stays readable as bits 20..22. Any thread. */
int packTriggerNoteId (int k, int slot, int id) noexcept;

/** The notes trigger playback plays in one block, and what the block prepares for each cue note
    before asking for its passes. Audio thread only; the list holds copies in storage kept from
    block to block, so once every entry has grown to the notes it holds nothing allocates. */
class TriggerMergedNotes
{
public:
    /** The most notes one block plays; further copies are dropped and counted. */
    static constexpr int capacity = 4096;

    /** What a cue note needs for its passes (see emit). Times are beats: note times relative to
        the cue's beat, the rest on the play timeline. */
    struct NoteContext
    {
        const NoteData* note = nullptr;
        double noteStart = 0.0, noteEnd = 0.0, headClip = 0.0;
        double regionLength = 0.0, loopPeriod = 0.0, loopBack = 0.0;
        double slotStart = 0.0, blockStart = 0.0, blockEnd = 0.0;
        int slot = 0;
        bool tieMode = false;
        const std::array<bool, 128>* heldAcrossEnd = nullptr; // in tie mode
        const std::array<double, 128>* tieEnd = nullptr;      // in tie mode; -1 none
    };

    TriggerMergedNotes ();

    /** Control thread: every entry made, so the block only assigns into them. */
    void reserve ();

    void clear () noexcept { count = 0; } // audio thread

    /** Audio thread: one pass of the prepared note, k = 0 first, b the offset inside the region at
        which the pass starts (0 first, the loop-back offset for repeats), over [passStart, passEnd)
        of the timeline. Appends at most one copy; true when it did. */
    bool emit (const NoteContext& context, int k, double b, double passStart, double passEnd) noexcept;

    /** Audio thread: a copy placed as it is (a slot without a region), id packed with the slot. */
    bool appendPlaced (const NoteData& note, double start, int slot) noexcept;

    int size () const noexcept { return count; }
    const NoteData* data () const noexcept { return notes.data (); }
    const NoteData& operator[] (int i) const noexcept { return notes[(size_t) i]; }
    std::uint64_t getDroppedCount () const noexcept { return dropped; }

private:
    NoteData* next () noexcept;

    std::vector<NoteData> notes;
    int count = 0;
    std::uint64_t dropped = 0;
};

} // namespace quirkstave
