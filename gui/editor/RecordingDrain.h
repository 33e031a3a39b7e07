#pragma once

#include "model/CurvePoints.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace quirkstave
{
class NoteSequence;
class QuirkstaveAudioProcessor;

/** The interface side of live recording: what the audio thread recorded reaches the sketch here,
    once per tick. Finished notes are finished (vibrato, simplification, Polish) and added to the
    pattern being recorded, at most notesPerTick a tick, one undo step per tick; controller moves
    become points of their CC lanes while a CC take runs, and the take's end reduces each written
    lane and merges it with what the lane held outside the span the take covered. Message thread
    only; it reads the processor's rings, of which it is the only consumer. */
class RecordingDrain
{
public:
    /** What the drain asks of the window around it; every member may stay empty. */
    struct Window
    {
        std::function<void (const juce::String& text, int milliseconds)> toast;
        std::function<void ()> repaintRoll;
        /** Gives a note just added to a sequence the design of the roll's design-source note. */
        std::function<void (NoteSequence& sequence, int noteId)> giveDesign;
        /** The roll's pitch division (the n of n-EDO; below 2 or 12 the 12-tone grid). */
        std::function<int ()> pitchDivision;
        /** Where the roll's grid puts a polished take's pitch levels for this note (semitones). */
        std::function<double (const NoteData& note)> polishReferenceOffset;
    };

    RecordingDrain (QuirkstaveAudioProcessor& processor, Window window);
    ~RecordingDrain ();

    /** One tick: the recording notices, the note drain, the CC-take capture (and its end); the
        roll's lane learn follows it in the editor tick. nowMs is the millisecond clock. */
    void tick (juce::uint32 nowMs);

    /** Finishes the open CC take: reduces each written lane and merges it with its points from
        before the take; reports the result in a toast. */
    void ccTake ();

    bool isCcTakeActive () const noexcept { return ccTakeActive; }

    /** The CC lanes a take records (lane id -> armed; a missing lane is not armed). */
    std::map<int, bool> armedLanes;
    /** Hands the recorder the controllers of the armed lanes that still exist. */
    void publishLaneTargets ();

    static constexpr int notesPerTick = 48;
    /** A take that never saw recording ends after this many ticks without a point. */
    static constexpr int idleTicksToEnd = 150;

    /** "Recording started with C4 held (ch 1)": sharp names, note 60 is C4. */
    static juce::String noteName (int note);

private:
    void raiseNotices (juce::uint32 nowMs);
    void drainNotes ();
    void captureControllers ();
    NoteSequence& targetSequence () const;
    void toast (const juce::String& text, int milliseconds) const;
    void repaintRoll () const;

    QuirkstaveAudioProcessor& processor;
    Window window;

    // Notices.
    juce::uint32 runawayCheckMs = 0;
    int runawayTotal = 0;
    bool runawayStarted = false;
    std::array<int, 4> traceCounters{-1, -1, -1, -1}; // note-ons, note-offs, opened, closed
    int recordStartsSeen = 0;                         // the recorder's count of record starts at the last tick

    // The CC take, keyed by lane id.
    struct LastPoint
    {
        double beat = 0.0, value = 0.0;
    };
    std::uint64_t laneLookupVersion = ~std::uint64_t{0};
    std::map<std::pair<int, int>, int> laneLookup; // (controller, channel) -> lane id
    std::map<int, LastPoint> lastPoint;
    std::map<int, std::vector<AutomationPoint>> preTakePoints, takePoints, pendingPoints;
    std::set<int> touchedLanes;
    bool ccTakeActive = false, wasRecording = false;
    int idleTicks = 0;
    double coverEnd = -1.0;

    std::uint64_t targetsLaneVersion = 0;
};

/** One line of the recording breadcrumb log ("%H:%M:%S " + text, CR LF), while
    AppSettings::recordDrainBreadcrumbs is on; a log above 1 MiB starts again from "(rotated)". A
    log that cannot be written loses the line. Message thread. */
void appendRecordDrainBreadcrumb (const juce::String& text);
juce::File recordDrainBreadcrumbFile ();

} // namespace quirkstave
