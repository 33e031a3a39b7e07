#pragma once

#include "model/LiveTake.h"
#include "model/NoteData.h"
#include "processor/SpscRing.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** Live recording: turns the host's MIDI of the playing blocks into finished notes, with pitch,
    pressure, slide and pan curves.

    The block (audio thread, inside the processing lock) runs process(); it never allocates. Every
    curve a voice records into was reserved on the message thread and handed over through a pool:
    room for startPoints when the voice starts, and a curve that fills it moves into a curve
    reserved to the point cap, which the message thread prepares while the curve is still half way
    through its room (a curve that finds none left halves at the room it has, and is counted). A
    finished note takes its curves with it, and the message thread tops the pools up again (topUp:
    the editor tick and the processor's own timer). A voice that finds no starting room is not recorded and is counted.
 */
class Recorder
{
public:
    static constexpr int numVoices = 32;
    /** A curve holding more points than this drops every second point before it grows. */
    static constexpr int curveCap = 24000;
    static constexpr int curveCapacity = curveCap + 2;
    /** The room a curve has when its voice starts. */
    static constexpr int startPoints = 2048;
    static constexpr int startCapacity = startPoints + 2;
    /** Curves reserved to the cap at all times, for the curves that outgrow their start: pitch and
        value. Beyond them, each curve that has filled askAtPoints of its starting room asks for
        one, which the message thread's topUp prepares before the curve needs it. */
    static constexpr int fullPitchCurves = 8, fullValueCurves = 24;
    static constexpr int askAtPoints = startPoints / 2;

    /** One note being recorded with its curves; point times are beats until the note is built. */
    struct LiveVoice
    {
        bool active = false;
        int channel = 0, note = 0, velocity = 100;
        double start = 0.0, baseOffset = 0.0;
        /** Every curve of every voice keeps curveCap points before it halves. */
        int limit (int) const noexcept { return curveCap; }
        PitchCurve pitch;
        AutomationCurve pressure, slide, pan;

        /** Empties the curves (their storage stays) and clears the record. */
        void reset () noexcept;
    };

    /** Appends (beat, value) under the cap and spacing rules. Any thread; never grows past
        curveCapacity, so a reserved curve never allocates. */
    static void appendCurvePoint (AutomationCurve& curve, double beat, double value, double minSpacing,
                                  double minChange, int limit = curveCap) noexcept;
    static void appendCurvePoint (PitchCurve& curve, double beat, double value, double minSpacing, double minChange,
                                  int limit = curveCap) noexcept;

    /** Moves the switched-on curves that carry something into the note, times as positions 0..1 of
        length. Curves left behind keep their storage. */
    static void copyCurvesToNote (LiveVoice& voice, NoteData& note, double length, bool pitch, bool pressure,
                                  bool slide, bool pan) noexcept;

    //============================================================================== settings (any thread)
    // What a take writes: its notes (off, a take overdubs and writes none) and, into them, the
    // streams the REC panel arms.
    std::atomic<bool> recordNotes{true};
    std::atomic<bool> recordPitch{true}, recordPressure{true}, recordSlide{true}, recordPan{false};
    std::atomic<bool> highSampleRecording{false}; // "mpeHighSampleRecording"

    /** The controllers whose moves go to the CC lanes being recorded: controller numbers, -1 pitch
        bend, -2 channel pressure, with a channel (0 any). Message thread; the block copies the
        list whenever it finds it unlocked. */
    struct LaneTarget
    {
        int code = 0, channel = 0;
    };
    void setLaneTargets (const LaneTarget* targets, int count) noexcept;
    static constexpr int maxLaneTargets = 1024;

    //============================================================================== the block (audio thread)
    struct Block
    {
        bool armed = false, playing = false, preview = false, outputEnabled = true;
        double start = 0.0, length = 0.0, tempo = 120.0;
        int numSamples = 0;
        // Where a loop wrap cuts the takes.
        bool sectionOn = false;
        double sectionEnd = 0.0, loopEnd = 0.0;
        // Input bend.
        bool wheelEnabled = false;
        int managerBendRange = 2;
        double recordBendRange = 48.0;
        int offsetMs = 0;
        const std::array<float, 16>* liveBend = nullptr; // normalised bend per channel, 1..16 at 0..15
        juce::uint32 nowMs = 0;
    };

    /** What the recorder asks of the processor. Audio thread. */
    struct Sink
    {
        virtual ~Sink () = default;
        /** A finished note; false when the interface's ring was full. */
        virtual bool pushNote (NoteData&& note) noexcept = 0;
        /** A key held as recording starts sounds again from the block start. */
        virtual void restartKey (int channel, int note, int velocity) noexcept = 0;
        /** The exact value the program itself sent (kind 0 bend, 1 pressure, 2 slide, 3 pan), NaN when none. */
        virtual float exactValue (int kind, int channel, int raw, int tolerance) noexcept = 0;
        /** A controller move of a recorded lane; false when the ring was full. */
        virtual bool pushLaneEvent (int code, int channel, double beat, double value) noexcept = 0;
        /** A line for the engine debug log (the caller formats nothing when it is off). */
        virtual void log (const char* line) noexcept = 0;
        virtual bool logging () const noexcept = 0;
    };

    void process (const juce::MidiBuffer& hostMidi, const Block& block, Sink& sink) noexcept;

    Recorder () noexcept;

    //============================================================================== message thread
    /** Fills the curve pool so that every voice can start and restart once. */
    void prepare ();
    /** Replaces what finished notes took from the pool. */
    void topUp ();
    bool isPrepared () const noexcept { return prepared; } // message thread
    /** Curves of the voices in progress that have asked for full-size room (as the last block saw them). */
    int getPitchCurvesNearingRoom () const noexcept { return pitchCurvesNearingRoom.load (std::memory_order_relaxed); }
    int getValueCurvesNearingRoom () const noexcept { return valueCurvesNearingRoom.load (std::memory_order_relaxed); }

    //============================================================================== counters (any thread)
    int getRecordedBlocks () const noexcept { return recordedBlocks.load (std::memory_order_relaxed); }
    int getNoteOnCount () const noexcept { return noteOns.load (std::memory_order_relaxed); }
    int getNoteOffCount () const noexcept { return noteOffs.load (std::memory_order_relaxed); }
    /** Recorded notes started and finished (a take cut at a loop's end finishes and starts again). */
    int getNotesOpened () const noexcept { return notesOpened.load (std::memory_order_relaxed); }
    int getNotesClosed () const noexcept { return notesClosed.load (std::memory_order_relaxed); }
    /** The keys held as a recording started: a count that moves on at each start, and the lowest
        key held then (note | channel 1..16 << 8; -1 none). Read the count first. */
    int getRecordStartCount () const noexcept { return recordStarts.load (std::memory_order_acquire); }
    int getHeldAtRecordStart () const noexcept { return heldAtStart.load (std::memory_order_relaxed); }
    /** Notes lost: the interface's ring was full, or no curve storage was left for a voice. */
    std::uint64_t getDroppedNotes () const noexcept { return droppedNotes.load (std::memory_order_relaxed); }
    /** Curves that found no full-size curve left and halved at their starting room. */
    std::uint64_t getCurvesHalvedEarly () const noexcept { return halvedEarly.load (std::memory_order_relaxed); }
    std::uint64_t getDroppedLaneEvents () const noexcept { return droppedLaneEvents.load (std::memory_order_relaxed); }
    /** The last controller seen (code: number, -1 bend, -2 pressure), with a counter that moves on each. */
    int getLastControllerCode () const noexcept { return lastControllerCode.load (std::memory_order_relaxed); }
    int getLastControllerChannel () const noexcept { return lastControllerChannel.load (std::memory_order_relaxed); }
    juce::uint32 getLastControllerCount () const noexcept
    {
        return lastControllerCount.load (std::memory_order_acquire);
    }

    // audio thread: the tests' view of the voices
    const LiveVoice& voice (int i) const noexcept { return voices[(size_t) i]; }
    bool isRecording () const noexcept { return wasRecording; }

    /** The voices in progress as the roll draws them: published every eighth block while armed,
        under a sequence counter that is odd while it is written. */
    using ViewEntry = LiveTakeView;
    /** Message thread: a copy of the view; false when a write was under way in every try. */
    bool readView (std::array<ViewEntry, 16>& out) const noexcept;

private:
    struct HeldKey
    {
        bool held = false;
        int velocity = 0, channel = 1;
    };
    struct Pending
    {
        float pressure = std::numeric_limits<float>::quiet_NaN ();
        float slide = std::numeric_limits<float>::quiet_NaN ();
        float pan = std::numeric_limits<float>::quiet_NaN ();
        juce::uint32 timeMs = 0;
    };

    bool giveStorage (LiveVoice& v) noexcept;
    LiveVoice* startVoice (int channel, int note, int velocity, double beat, double pressure, double slide, double pan,
                           double pitch) noexcept;
    void finishVoice (LiveVoice& v, double length, int releaseVelocity, Sink& sink) noexcept;
    void pushRecordedNote (NoteData&& note, Sink& sink) noexcept;
    LiveVoice* findVoice (int channel, int note) noexcept;
    LiveVoice* findNewestVoice (int channel) noexcept;
    LiveVoice* findFreeVoice () noexcept;
    void wrapTakes (const Block& block, double cut, Sink& sink) noexcept;
    void endTakes (Sink& sink) noexcept;
    void expressionMessage (const juce::MidiMessageMetadata& m, double beat, const Block& block, Sink& sink) noexcept;
    void laneEvents (const juce::MidiMessageMetadata& m, double beat, Sink& sink) noexcept;
    void publishView (const Block& block) noexcept;

    std::array<LiveVoice, numVoices> voices{};
    std::array<HeldKey, 128> heldKeys{};
    std::array<bool, 128> heldBefore{};
    std::array<Pending, 17> pending{};
    double monoBendOffset = 0.0;
    bool wasRecording = false, wasArmed = false;
    double lastRecorded = -1.0;
    int blockCount = 0;

    SpscRing<PitchCurve, 128> pitchPool;
    SpscRing<AutomationCurve, 256> valuePool;
    // Full-size curves (message thread to block), and the starting room they replaced (back).
    SpscRing<PitchCurve, 64> fullPitchPool;       // holds every voice's curve and a few kept ready
    SpscRing<AutomationCurve, 128> fullValuePool; // the same for the three value curves of each voice
    std::atomic<int> pitchCurvesNearingRoom{0}, valueCurvesNearingRoom{0};
    bool prepared = false; // message thread: the pools exist, so topping them up costs only what was used
    void processMessages (const juce::MidiBuffer& hostMidi, const Block& block, Sink& sink) noexcept;
    void countCurvesNearingTheirRoom () noexcept;
    SpscRing<PitchCurve, 64> spentPitch;
    SpscRing<AutomationCurve, 128> spentValue;
    template <typename Curve, typename Full, typename Spent>
    void append (Curve& curve, Full& full, Spent& spent, double beat, double value, double minSpacing, double minChange,
                 int limit) noexcept;
    void appendPitch (LiveVoice& v, double beat, double value, double minSpacing, double minChange) noexcept;
    void appendValue (AutomationCurve& c, int limit, double beat, double value, double minSpacing,
                      double minChange) noexcept;

    juce::SpinLock laneLock; // the message thread holds it while it writes the list
    std::array<LaneTarget, maxLaneTargets> sharedTargets{}, blockTargets{};
    int sharedTargetCount = 0, blockTargetCount = 0;

    std::atomic<int> recordedBlocks{0}, noteOns{0}, noteOffs{0}, notesOpened{0}, notesClosed{0};
    std::atomic<int> recordStarts{0}, heldAtStart{-1};
    std::atomic<std::uint64_t> droppedNotes{0}, droppedLaneEvents{0}, halvedEarly{0};
    std::atomic<int> lastControllerCode{0}, lastControllerChannel{0};
    std::atomic<juce::uint32> lastControllerCount{0};

    std::array<ViewEntry, 16> view{};
    std::atomic<juce::uint32> viewSequence{0};
    bool viewHasEntries = false;
};

} // namespace quirkstave
