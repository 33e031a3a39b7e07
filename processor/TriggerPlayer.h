#pragma once

#include "engine/MidiEngine.h"
#include "engine/NoteView.h"
#include "model/NoteData.h"
#include "processor/TriggerCues.h"
#include "sketch/SketchDocument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quirkstave
{
class MidiInputRecord;

/** One trigger cue as the editors and the sketch keep it. */
using TriggerCue = TriggerCueRecord;

/** The id a note gets when trigger playback plays it: the pass k and the slot in bits 20..30,
    the note's own id in bits 0..19. k is taken modulo 256, so however long a key is held the id
    stays a positive 32-bit value; a block plays at most five passes of a note, so its copies stay
    distinct. The slot (0..7) stays readable as bits 20..22. Any thread. */
int packTriggerNoteId (int k, int slot, int id) noexcept;

/** What a cue note needs for its passes (see emitTriggerCue). Times are beats: note times relative to
    the cue's beat, the rest on the play timeline. */
struct TriggerNoteContext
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

/** Who a pass of a cue note is asked of: the processor that owns the merged list, or the list itself. */
struct TriggerCueEmitter
{
    virtual ~TriggerCueEmitter () = default;
    virtual bool emitTriggerCue (const TriggerNoteContext& context, int k, double b, double passStart,
                                 double passEnd) noexcept = 0; // audio thread
};

/** The notes trigger playback plays in one block, and what the block prepares for each cue note
    before asking for its passes. Audio thread only; the list holds copies in storage kept from
    block to block, so once every entry has grown to the notes it holds nothing allocates. */
class TriggerMergedNotes final : public TriggerCueEmitter
{
public:
    /** The most notes one block plays; further copies are dropped and counted. */
    static constexpr int capacity = 4096;

    using NoteContext = TriggerNoteContext;

    using Emitter = TriggerCueEmitter;

    TriggerMergedNotes ();

    /** Control thread: every entry made, so the block only assigns into them. */
    void reserve ();

    void clear () noexcept { count = 0; } // audio thread

    /** Audio thread: one pass of the prepared note, k = 0 first, b the offset inside the region at
        which the pass starts (0 first, the loop-back offset for repeats), over [passStart, passEnd)
        of the timeline. Appends at most one copy; true when it did. */
    bool emitTriggerCue (const NoteContext& context, int k, double b, double passStart,
                         double passEnd) noexcept override;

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

/** Where a lane position e beats after a slot's origin falls inside a region of the given length
    starting at offset, looping back to loopBack (beats after offset). */
double wrapLoopBeat (double e, double offset, double length, double loopBack) noexcept;

/** Trigger playback: incoming keys fire cues (eight slots at once in poly mode, one cue moving the
    own transport in mono mode), incoming controllers are captured for the modulation routes, and
    each block's cue regions become the merged notes the engine plays.

    Everything runs on the audio thread inside the processing lock unless it says otherwise; the
    slot view and the held count are read by the interface. Nothing allocates. */
class TriggerPlayer
{
public:
    static constexpr int numSlots = 8;

    struct Slot
    {
        bool active = false;
        int cue = -1;
        double origin = 0.0, start = 0.0, cueBeat = 0.0, length = 0.0, loopBack = 0.0;
        int keyNote = 0, keyChannel = 0;
        int bend = 8192, pressure = 0, cc74 = 64, velocity = 100;
        int spareVelocity = 100, spareController = 64; // kept from the sketch's reset record; unread
    };

    /** One slot as the trigger strip paints it: the interface reads active first (acquire). */
    struct SlotView
    {
        std::atomic<bool> active{false};
        std::atomic<double> origin{0.0}, cueBeat{0.0}, length{0.0}, loopBack{0.0};
        std::atomic<int> cue{-1}, colour{0};
    };

    /** The own transport as trigger keys drive it. */
    struct Transport
    {
        virtual ~Transport () = default;
        virtual bool isPlaying () const noexcept = 0;
        virtual double position () const noexcept = 0;
        /** Plays from the beat, a stop request cleared. */
        virtual void start (double beat) noexcept = 0;
        /** Stops, a stop request raised. */
        virtual void stop () noexcept = 0;
    };

    /** What one block gives the trigger phase. */
    struct Block
    {
        const PublishedTriggerCues* cues = nullptr;
        const PublishedTriggerModRoutes* routes = nullptr;
        NoteView notes;
        bool poly = true, loopWhileHeld = true, tieAtLoop = false;
        int triggerNote = -1;
        bool hostPlaying = false, hostHasPosition = false;
        double hostPosition = 0.0;
        double beatsPerBar = 4.0;
        bool songKeys = false;                 // the song's trigger clips play keys on channel 14
        MidiInputRecord* routeLearn = nullptr; // where an armed route learn takes its control
    };

    // Settings of the sketch (any thread).
    std::atomic<int> polyMode{1};     // 1 poly, else mono
    std::atomic<int> triggerNote{-1}; // key that plays from beat 0 while there are no cues; -1 any key

    /** The per-key lateness the channel-14 player leaves for keys on channel 14 (beats). */
    std::array<double, 128>& phaseTable () noexcept { return notePhase; }

    /** The key pass: fires and releases cues, captures controllers and replaces hostMidi by the
        messages it did not consume (through passThrough, reserved by the caller). Releases of
        poly slots go to engineOut through the engine. */
    void keyPass (juce::MidiBuffer& hostMidi, juce::MidiBuffer& passThrough, const Block& block, Transport& transport,
                  MidiEngine& engine, juce::MidiBuffer& engineOut) noexcept;

    /** A block outside trigger playback: keys still counted are forgotten. True when that
        happened; the caller then sends a CC 123 on channel 1 and resets the voice engine's view. */
    bool forgetKeys () noexcept;

    /** Prepare: the key tables, slots and captures back to their start values (under the
        processing lock). */
    void resetInput () noexcept;

    /** A stop request from elsewhere (the block's stop step): every slot and its view reset. */
    void resetSlots () noexcept;

    /** Moves every active slot back by the amount a loop wrap of a transport not started by a
        trigger moved the position back. */
    void addPendingShift (double beats) noexcept { pendingShift += beats; }
    void applyPendingShift () noexcept;

    /** Poly windows and passes of [blockStart, blockEnd) into merged (cleared first), each pass
        asked of emit, which appends to merged. */
    void buildWindows (const Block& block, double blockStart, double blockEnd, TriggerMergedNotes& merged,
                       TriggerMergedNotes::Emitter& emit) noexcept;

    /** Mono: the notes of the current cue's region into merged (cleared first), unchanged. */
    void collectMonoRegion (const Block& block, TriggerMergedNotes& merged) noexcept;

    /** The routes of the block, into the engine's modulation records: reset and applied while a key
        is held; left as they are otherwise. */
    void applyRoutes (const Block& block, MidiEngine::Modulation& modulation) noexcept;
    static void resetModulation (MidiEngine::Modulation& modulation) noexcept;

    /** The own transport's next position while a trigger started it: mono wraps inside the current
        cue's region (or asks for a stop past the last note); poly only keeps time. Sets wrapped
        when the position moved back. */
    double advanceOwnTransport (const Block& block, double next, bool& wrapped, bool& stop) const noexcept;

    /** Mono, with loop-while-held: the loop a split block renders, false when none. */
    bool monoLoop (const Block& block, double& loopStart, double& loopEnd) const noexcept;

    /** Poly: where the CC lanes play from in a block starting at blockStart; false to leave them. */
    bool laneStart (double blockStart, double& beat) const noexcept;

    bool hasActiveSlot () const noexcept;
    bool isHeld () const noexcept { return triggerHeld; }
    bool isTransportStartedByTrigger () const noexcept { return startedByTrigger; }
    /** The transport stopped by itself (past the last note without loop-while-held). */
    void clearTransportStartedByTrigger () noexcept { startedByTrigger = false; }
    void transportStopped () noexcept
    {
        startedByTrigger = false;
        triggerHeld = false;
    }
    int getCurrentCue () const noexcept { return currentCue; }
    const Slot& slot (int i) const noexcept { return slots[(size_t) i]; }
    const SlotView& view (int i) const noexcept { return views[(size_t) i]; }
    int heldCount () const noexcept { return publishedHeld.load (std::memory_order_relaxed); } // any thread
    bool hasHeldTriggerNotes () const noexcept { return heldCount () > 0; }                    // any thread

    struct Captures
    {
        int bend = 8192, pressure = 0, cc74 = 64, channelOneBend = 8192;
        std::array<int, 128> controllers{};
        int velocity = 100;
    };
    const Captures& captures () const noexcept { return global; }
    int getLastTriggerChannel () const noexcept { return lastTriggerChannel; }

    /** The region a cue plays (beats after its beat): the end beat, else the loop length, else the
        notes' reach rounded up to bars; mono asks for the loop length first. */
    static double regionLength (const PublishedTriggerCues::Entry& cue, NoteView notes, double beatsPerBar,
                                bool loopLengthFirst) noexcept;

private:
    int matchCue (const Block& block, int key, PublishedTriggerCues::Entry& entry) const noexcept;
    double phaseFor (const Block& block, const PublishedTriggerCues::Entry& cue, int channel, int key,
                     const Transport& transport) const noexcept;
    void publishView (int i, int colour) noexcept;
    void clearView (int i) noexcept;
    bool routeWithSource (const Block& block, int source, int controller) const noexcept;
    void releaseAll () noexcept;

    std::array<Slot, numSlots> slots{};
    std::array<SlotView, numSlots> views{};
    std::array<std::uint8_t, 128> noteToSlot{};
    std::array<int, 128> noteToCue{};
    int heldKeys = 0;
    std::atomic<int> publishedHeld{0};
    int currentCue = -1;
    PublishedTriggerCues::Entry currentEntry{};
    int lastTriggerChannel = -1;
    bool triggerHeld = false;
    bool startedByTrigger = false;
    bool songKeysHeld = false; // a key of the held ones came from the song's trigger clips
    Captures global;
    std::array<double, 128> notePhase{};
    double pendingShift = 0.0;

    // Tie tables of the slot being windowed.
    std::array<bool, 128> heldAcrossEnd{};
    std::array<double, 128> tieEnd{};

public:
    TriggerPlayer () noexcept;
};

} // namespace quirkstave
