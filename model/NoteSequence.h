#pragma once

#include "model/CCAutomationLane.h"
#include "model/CheckedMutex.h"
#include "model/ExpressionPreview.h"
#include "model/SharedNotes.h"
#include "model/SnapshotExchange.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quirkstave
{

class PublishedNotesGuard;
class PublishedCCLanesGuard;

/** The editable model of one pattern: its notes, CC lanes, States and undo history, and the
    immutable snapshots it publishes to the audio thread.

    Every edit runs on the message thread under the one mutex, is preceded by an undo snapshot and
    ends with a publication. The mutex is not recursive: the public operations below take it
    themselves, and everything that expects it held lives on ScopedEdit, so holding the lock and
    calling those is the same thing.

    Notes are held as shared immutable pieces (SharedNote): undo steps and published snapshots
    share every note that did not change, and a note is copied only on its first change while
    something else holds it. The behaviour is that of whole-model copies.
*/
class NoteSequence
{
public:
    using StateNotes = std::shared_ptr<const std::vector<NoteData>>;
    using StateLanes = std::shared_ptr<const std::vector<CCAutomationLane>>;
    using LaneList = std::vector<CCAutomationLane>;

    /** A named, stored version of the pattern's notes and lanes. Copies share the two vectors. */
    struct SequenceState
    {
        int id = 0;
        juce::String name;
        StateNotes notes;
        StateLanes ccLanes;
        bool logged = false; // made by LOG or read from a sketch; not stored in the sketch
    };

    using StateList = std::vector<SequenceState>;
    using StatesPtr = std::shared_ptr<const StateList>;

    /** Live layer preview of one note, so that saves, States and undo steps can strip it. */
    struct PreviewOriginal
    {
        std::vector<ExpressionLayer> layers;
        int savedVelocity = 0; // 0 = none
        int previewVelocity = 0;
    };

    struct GrooveValues
    {
        float grooveSwing = 0.0f;
        float grooveTighten = 0.0f;
        int grooveStepsPerBeat = 4;
        bool grooveActive = false;
    };

    /** One undo or redo step: the whole model, sharing every unchanged note and lane list. */
    struct UndoSnapshot
    {
        SharedNotes notes;
        StateLanes ccLanes;
        GrooveValues groove;
        StatesPtr states;
        int currentStateId = 0;
        int nextStateId = 1;
        std::uint64_t serial = 0; // which push made it
    };

    /** Immutable once built. The audio thread reads it through PublishedNotesGuard. `notes` reads
        like a vector of NoteData (size, [], range-for) without touching any reference count;
        every expression layer in it comes without its XS, XD and XV descriptions. */
    struct PublishedNotes
    {
        std::uint64_t version = 0;
        NoteList notes;
        StateNotes playingStateNotes; // a State played instead of the notes, null when none

        // The same as they play, every chopped note in its lead part, slices and tail part. Made
        // at publication so that the block plays the pieces from the first block on without
        // expanding (and allocating) itself. Null when nothing in that list is chopped.
        StateNotes choppedNotes;
        StateNotes choppedStateNotes;
        std::size_t notesPlayedWhole = 0; // chopped notes past the expansion budget
    };

    /** Immutable once built. `lanes` refers into storage shared with the model and undo steps. */
    struct PublishedCCLanes
    {
        PublishedCCLanes (std::uint64_t v, StateLanes shared) noexcept
            : version (v), storage (std::move (shared)), lanes (*storage)
        {
        }

        PublishedCCLanes (const PublishedCCLanes&) = delete;
        PublishedCCLanes& operator= (const PublishedCCLanes&) = delete;

        const std::uint64_t version;

    private:
        const StateLanes storage;

    public:
        const std::vector<CCAutomationLane>& lanes;
    };

    /** Audio-thread state of the CC lane playback, kept with the lanes it plays. */
    struct LanePlaybackSlot
    {
        std::int32_t laneId = -1;
        std::int32_t lastValue = -1; // last value sent in the lane's own range, -1 = none
    };

    static constexpr int maxStates = 8;
    static constexpr std::size_t maxUndoSteps = 100;
    static constexpr std::size_t maxLaneSlots = 1024;

    class ScopedEdit;

    NoteSequence ();
    ~NoteSequence ();

    NoteSequence (const NoteSequence&) = delete;
    NoteSequence& operator= (const NoteSequence&) = delete;

    //==============================================================================
    // Queries: message thread, each takes the mutex unless stated.
    std::vector<NoteData> getNotesCopy () const;
    /** The notes as shared pieces: a note that did not change since an earlier call comes back as
        the same piece, so a reader can refresh only what changed. Holding a piece makes the next
        edit of that note copy it first. Message thread. */
    NoteList getNoteList () const;
    int getNoteCount () const;
    int countSoloNotes () const;
    /** A copy of the note with that id. There is no pointer form outside a ScopedEdit. */
    bool getNote (int id, NoteData& out) const;
    std::uint64_t getVersion () const noexcept { return version.load (); } // any thread, no lock
    /** The latest notes snapshot as the blocks play it (null before the first). The publishing thread. */
    const PublishedNotes* latestPublishedNotes () const noexcept { return notesExchange.latest (); }
    std::int32_t getClearCount () const noexcept { return clearCount.load (); } // any thread, no lock
    int getInstanceSerial () const noexcept { return instanceSerial; }
    std::vector<NoteData> getNotesWithoutPreview () const;
    NoteData getNoteWithoutPreview (NoteData note) const;
    std::uint64_t getUndoPushCount () const;
    GrooveValues getGroove () const;

    //==============================================================================
    // Edit operations: message thread; each takes the mutex and publishes. An operation on one
    // note changes and publishes nothing when no note has the id.
    int addNote (NoteData note);
    int addNoteAt (int pitch, double start, double length);
    std::set<int> replaceNotesById (const std::set<int>& idsToRemove, std::vector<NoteData>& newNotes);
    void setNotes (const std::vector<NoteData>& newNotes);
    void replaceNotesWithNewIds (const std::vector<NoteData>& newNotes);
    void clear ();
    void setPitchPoints (int id, const PitchCurve& points);
    /** Inserts a plain point before the first one at the time or later and keeps the LFO anchors
        and chop range indices on their points; returns its index, or -1 when no note has the id. */
    int insertPitchPointAt (int id, double t, double semitones);
    void setNoteVelocity (int id, int velocity);
    void setChop (int id, const ChopSettings& chop);
    void clearPitchLfos (int id);
    void clearExpressionLfos (int id);
    void addPressureValue (int id, double t, double v);
    void addSlideValue (int id, double t, double v);
    void addPanValue (int id, double t, double v);
    void scaleTime (double origin, double factor);
    /** Splits the note at an absolute beat into two notes with everything attached to them,
        which replace it at the end of the list; returns their ids (left, right), or (-1, -1)
        when no note has the id or the beat is not more than 0.01 inside both ends. Publishes;
        takes no undo step (the caller's gesture does). */
    std::pair<int, int> splitNote (int id, double beat);
    void setGroove (const GrooveValues& groove); // no publication: the notes do not change
    void setResolveOnPublish (bool shouldResolve);
    /** Every note that is the only member of its smart-link group leaves it (group 0). Publishes
        and returns true when any note changed. */
    bool dissolveLoneSmartLinks ();

    //==============================================================================
    // Tool edits (NoteSequenceToolEdits.cpp): message thread; each takes the mutex, publishes and
    // records no undo step (a caller that wants one pushes it first). An unknown id is a no-op.

    /** Copies the data over the note; the note keeps its own id. */
    void replaceNote (int id, const NoteData& data);
    /** Sets a pitch point's time (clamped to 0..1) and value, re-sorting the points and carrying
        the LFO and chop anchors when it passed a neighbour; the point's new index, or -1. */
    int movePitchPoint (int id, int index, double time, double semitones);
    /** Moves and resizes a note; its curves keep their beat positions, edge points stay at the
        edges. Length at least 1/64 beat, start at least 0. */
    void setNoteSpan (int id, double newStart, double newLength);
    void clearNoteChop (int id);
    /** The note's smart-link group, giving it a fresh one first when it has none; 0 without
        the note. */
    int ensureSmartLinkGroup (int id);
    void setNoteOutputChannel (int id, int channel);
    /** Restores the newest undo step and drops it, adding no redo step: the way a previewing tool
        cancels; only while the newest step is the one with that serial (see getTopUndoSerial), so
        a cancel never takes an edit made after its preview began; false, changing nothing, otherwise. */
    bool revertToLastSnapshot (std::uint64_t serial);
    /** The serial of the newest undo step, 0 without one. Each push gets a new serial. */
    std::uint64_t getTopUndoSerial () const;
    /** (index, time) of every point of the CC lane with from <= time <= to, in point order. */
    std::vector<std::pair<int, double>> ccPointsInSpan (int laneId, double from, double to) const;
    /** Moves the listed points (found by index, as ccPointsInSpan gave them) from their listed
        time plus the old shift to it plus the new shift, then the lane LFO spans anchored on
        them. Publishes the lanes. */
    void shiftCcPoints (int laneId, const std::vector<std::pair<int, double>>& points, double oldShift,
                        double newShift);
    /** Copies every point of the CC lane inside the spans (from, to; ends included), each just
        after its original (1e-7 beat per copy), the lane LFOs' anchors kept on their points.
        (index, time) of the copies; publishes the lanes when it copied any. */
    std::vector<std::pair<int, double>> duplicateCCPointsInRange (int laneId,
                                                                  const std::vector<std::pair<double, double>>& spans);
    /** Turns the note's chop into ordinary notes (head, slices, tail), which replace it; their
        ids, empty when the note has no usable chop (nothing changes then). */
    std::set<int> bakeChopIntoNotes (int id);

    // The roll's single-note edits (NoteSequenceRollEdits.cpp): message thread; each takes the
    // mutex and publishes; an id no note has changes and publishes nothing (removeNote and
    // setSoloNotes always publish). None takes an undo step: the caller's gesture does.
    void removeNote (int id);
    /** Keeps the curves at their beats: points past the new end gather at 1, points pinned to the
        start or end stay pinned; untouched lanes return to flat. At least 1/64 beat. */
    void setNoteLength (int id, double length);
    void setNoteLengthOnly (int id, double length);
    /** The note number is kept where the whole bent curve fits 0..127; the start is 0 or later. */
    void moveNote (int id, int noteNumber, double start);
    void setNoteFineTune (int id, double semitones);
    void setNoteReleaseVelocity (int id, int velocity);
    void setNoteGhost (int id, bool ghosted);
    void setSoloNotes (const std::set<int>& ids);
    /** Adds the offset to every pitch point (and the pitch LFOs' baselines). */
    void addToPitchPoints (int id, double semitones);
    /** A note without pitch points gets a flat one at its start. */
    void ensurePitchStartPoint (int id);
    /** One handle of a pitch point (in or out), or all four at once (note time, semitones). */
    void setPitchPointHandle (int id, int pointIndex, bool inHandle, double x, double y);
    void setPitchPointHandles (int id, int pointIndex, double hix, double hiy, double hox, double hoy);
    /** Moves one pitch point, its time kept 0.001 from its neighbours (the order never changes). */
    void movePitchPointClamped (int id, int pointIndex, double time, double semitones);
    struct PitchPointMove
    {
        double offset = 0.0, time = 0.0;
        int index = -1;
    };
    /** Moves several points at once: a moved point stays 0.001 inside the nearest unmoved
        neighbours but may pass other moved ones; the points are re-sorted and the LFO and chop
        anchors follow them. Publishes once. */
    void movePitchPoints (int id, const std::vector<PitchPointMove>& moves);
    /** Whether the point's handles move apart; publishes nothing (the next publication carries it). */
    void setPitchPointHandlesBroken (int id, int pointIndex, bool broken);
    /** Folds the curve's whole semitones at the start into the note number; false when refused. */
    bool rebaseNoteOnFirstPoint (int id);
    /** Folds the first point's whole semitones into the note number, as far as 0..127 allow. */
    void rebaseNoteOnFirstPointClamped (int id);
    /** Puts back the expression of a copy taken before a span change: laid over the new span
        (stretch) or kept at its beats, cut and filled to the new span (keep). */
    void copyExpressionFrom (int id, const NoteData& source, bool stretch);

    /** Own colours A and B (the gradient stops go). */
    void setNoteColours (int id, std::uint32_t colourA, std::uint32_t colourB);
    /** Own gradient, sorted: A and B from its ends, the stops kept with three or more. Ignored
        when empty. */
    void setNoteGradient (int id, std::vector<ColourStop> stops);
    void setNoteDesignDefault (int id, bool followsTheme);
    /** Colour by expression: the source kind (0 off) and the gradient preset index (-1 the note's
        own stops). */
    void setNoteExpressionColour (int id, int source, int gradientIndex);
    /** The note's own expression gradient; the preset index becomes -1. */
    void setNoteDesignVector (int id, std::vector<ColourStop> stops);
    /** The CC lane that colour by expression follows. */
    void setNoteExpressionCcLane (int id, int laneId);
    /** Width by expression: source kind (0 fixed), CC lane, range (clamped to 0..2), invert. */
    void setNoteExpressionWidth (int id, int source, int ccLane, int range, bool invert);
    /** Line thickness; -1 follows the theme. */
    void setNoteThickness (int id, float width);
    void setNotePointColour (int id, std::uint32_t colour);
    /** Points take the theme's colour again; the colour is kept for a later Custom. */
    void clearNotePointColour (int id);

    /** Holds a batch open on one sequence: its edits publish once, when the scope ends. */
    class BatchScope
    {
    public:
        BatchScope () = default;
        explicit BatchScope (NoteSequence& s) { attach (s); }
        ~BatchScope () { release (); }
        BatchScope (const BatchScope&) = delete;
        BatchScope& operator= (const BatchScope&) = delete;
        void attach (NoteSequence& s)
        {
            release ();
            sequence = &s;
            s.beginBatch ();
        }
        void release ()
        {
            if (auto* s = std::exchange (sequence, nullptr))
                s->endBatch ();
        }

    private:
        NoteSequence* sequence = nullptr;
    };

    void beginBatch ();
    void endBatch ();

    //==============================================================================
    // Id allocators: message thread, take the mutex.
    void updateNextSmartLinkGroup ();
    int allocateJustIntonationKey ();
    int allocateLayerGroupId ();

    //==============================================================================
    // Undo, redo and States: message thread, take the mutex.
    void pushUndoSnapshot ();
    bool canUndo () const;
    bool canRedo () const;
    void undo ();
    void redo ();

    StatesPtr getStates () const;
    int getCurrentStateId () const;
    int getPlayingStateId () const;
    int getNextStateId () const;
    int getKeptStateId () const;
    bool playStateNotes (int id);
    void stopPlayingState ();
    bool commitPlayingState ();
    bool switchToState (int id);
    /** Stores the live notes and lanes as a new State, which becomes the current one; 0 when
        maxStates exist. An empty name takes the default name of its position. */
    int logCurrentAsState (const juce::String& name);
    /** Removes a State (one undo step); its live notes stay, now of no State. */
    bool deleteState (int id);
    /** Drops every other State (one undo step), switching to this one first when it is not the
        current one; false when it is missing or the switch is refused. */
    bool keepOnlyState (int id);
    /** Names a State; no undo step, nothing published. False when missing. */
    bool renameState (int id, const juce::String& name);
    /** Installs the States as given (any count, repeated ids kept); their notes get fresh ids. */
    void setStates (StateList states, int currentId, int nextId);
    /** Takes the other's mutex, releases it, then takes this one's (never both). */
    void shareStatesFrom (const NoteSequence& other);

    //==============================================================================
    // CC lanes: message thread, take the mutex.
    int addCCLane (int cc, const juce::String& name, int colourIndex, int channel = 1);
    void setCCLanes (std::vector<CCAutomationLane> lanes);
    std::vector<CCAutomationLane> getCCLanesCopy () const;
    std::uint64_t getCCLanesVersion () const noexcept { return ccLanesVersion.load (); } // any thread
    void appendCCLanePoints (int id, const std::vector<AutomationPoint>& points);
    void reanchorCCLaneLfos (int id, const std::vector<AutomationPoint>& newPoints);
    /** Renames the lane and publishes the lanes under a version one higher; an id that no lane
        has changes nothing. */
    void setLaneName (int id, const juce::String& name);
    /** One CC lane point (no handles), value clamped to 0..1, time as given, put before the first
        point at that time or later; the lane LFOs' anchors follow. The new point's index, -1
        without the lane. */
    int addCCPoint (int laneId, double time, double value);
    /** Removes a lane point: lane LFOs anchored on it go, anchors above it move down. */
    void deleteCCPoint (int laneId, int pointIndex);
    /** Sets a lane point's time as given (no clamp, no re-sort) and its value clamped to 0..1;
        the lanes publish. Nothing without the lane or the point. */
    void moveCCPoint (int laneId, int pointIndex, double time, double value);

    //==============================================================================
    // Pitch points, lanes and LFOs of one note (NoteSequencePointEdits.cpp): message thread; each
    // takes the mutex for the whole change and publishes; an unknown id or an index out of range
    // changes and publishes nothing. None takes an undo step: the caller pushes one first.

    /** A start point at 0 unless the first lies within 0.01, surplus trailing end markers dropped
        unless an LFO or the chop range is anchored on them, an end marker at 1 with the last
        ordinary value unless the last point lies past 0.99. Publishes only when it changed. */
    void ensurePitchEndpoints (int id);
    /** Drops the note's pitch LFOs that overlap the new one's span (touching ones stay), appends it. */
    void addPitchLfo (int id, const PitchLfo& lfo);
    /** The note's own points show again under the span. */
    void removePitchLfo (int id, int lfoIndex);
    /** The rendered points replace the note's own points inside the span (1e-4 margins), then the LFO
        goes and the others re-find their anchors by time. */
    void bakePitchLfoIntoPoints (int id, int lfoIndex);
    void setPitchLfoRenderedPoints (int id, int lfoIndex, const PitchCurve& points);
    /** One parameter of a pitch LFO: cycles, depth (semitones), or a copy of its shape, depth or
        rate curve. Nothing is clamped. */
    void setPitchLfoCycles (int id, int lfoIndex, double cycles);
    void setPitchLfoDepth (int id, int lfoIndex, double depth);
    void setPitchLfoShapeCurve (int id, int lfoIndex, const AutomationCurve& points);
    void setPitchLfoDepthCurve (int id, int lfoIndex, const AutomationCurve& points);
    void setPitchLfoRateCurve (int id, int lfoIndex, const AutomationCurve& points);
    void setPitchLfoSpeedAnchor (int id, int lfoIndex, int anchor);
    /** As addPitchLfo, comparing only LFOs of the same lane. */
    void addExpressionLfo (int id, const ExpressionLfo& lfo);
    void deleteExpressionLfo (int id, int lfoIndex);
    /** Replace the whole lane (sorted by time) and mark it edited. */
    void setPressurePoints (int id, const std::vector<AutomationPoint>& points);
    void setSlidePoints (int id, const std::vector<AutomationPoint>& points);
    void setPanPoints (int id, const std::vector<AutomationPoint>& points);
    /** Replaces the pressure (0), slide (1) or pan (2) lane, sorted and marked edited; the lane's
        expression LFOs follow a point deleted at `deleted` (LFOs anchored on it go, anchors above
        move down); -1 none. Message thread. */
    void setExpressionLane (int id, int lane, const std::vector<AutomationPoint>& points, int deleted);
    /** After a point was inserted at index `firstIndex` of the pressure (0), slide (1) or pan (2)
        lane: that lane's expression LFO anchors at or above it move up by one. Publishes only when
        an anchor moved. Message thread. */
    void shiftExpressionLfoAnchors (int id, int lane, int firstIndex);
    /** Moves one pressure, slide or pan point: its time kept 0.001 inside its neighbours (the
        order never changes), its value 0..1; the lane counts as edited. */
    void movePressurePoint (int id, int pointIndex, double time, double value);
    void moveSlidePoint (int id, int pointIndex, double time, double value);
    void movePanPoint (int id, int pointIndex, double time, double value);
    /** Removes one pressure, slide or pan point (the lane counts as edited): the lane's LFOs
        anchored on it go, anchors above it move down. */
    void deletePressurePoint (int id, int pointIndex);
    void deleteSlidePoint (int id, int pointIndex);
    void deletePanPoint (int id, int pointIndex);
    /** Removing the first or last point trims the note to the curve that is left (never below 1/64
        beat); LFOs anchored on the point go, other anchors and the chop range follow. */
    void deletePitchPoint (int id, int pointIndex);
    void setPitchPointValue (int id, int pointIndex, double semitones);
    /** Copies the note's shape to the other notes of its smart-link group; each keeps its own start,
        note number and velocity layers. Publishes when any note changed. */
    void syncSmartLinkedNotes (int id);
    /** Forgets every note's layers from before a live preview, so that saves and copies no longer
        swap them back in: the preview became final or was dropped. */
    void forgetPreviewOriginals ();
    /** Puts the Expression panel's unshaped copies back (NoteSequenceExpressionEdits.cpp), in one
        batch: each keeps what the roll changed meanwhile (timing, pitch, the sequence's refits of
        its group layer, a velocity typed over a velocity preview); copies whose note is gone are
        dropped from the list. The copies are updated in place. */
    void commitExpressionEdits (std::vector<NoteData>& unshaped, const ExprPreviewVelocityMap& previewVelocity,
                                const ExprPreviewGeometryMap& previewGeometry);
    /** Swaps in the layers (and velocities) a save or snapshot stores in place of a live preview. */
    void setPreviewOriginals (std::map<int, PreviewOriginal> originals);

    //==============================================================================
    // Audio thread: lock-free, allocation-free.

    /** The latest notes snapshot, announced as in use until the guard is released.

        Each sequence has one in-use slot per kind of snapshot, so one reader per sequence may hold
        a guard of each kind at a time: release a guard before acquiring the next one (also when
        refreshing it), and release every guard before the sequence is destroyed. */
    PublishedNotesGuard acquirePublishedNotes () noexcept;
    PublishedCCLanesGuard acquirePublishedCCLanes () noexcept;

    /** Rebuilds the lane slots when the snapshot's version differs from the one they were built
        from. Call after acquiring the lanes. */
    void syncPlaybackSlots (const PublishedCCLanes& lanes) noexcept;
    /** Marks every used slot as having sent nothing, so that each lane sends again. */
    void resetPlaybackSlots () noexcept;
    LanePlaybackSlot* getPlaybackSlots () noexcept { return laneSlots.data (); }
    std::uint64_t getPlaybackSlotCount () const noexcept { return laneSlotCount; }
    std::uint64_t getPlaybackSlotsVersion () const noexcept { return laneSlotsVersion; }

private:
    friend class ScopedEdit;

    // One point of lane 0 (pressure), 1 (slide) or 2 (pan); each takes the mutex.
    void moveExpressionPoint (int id, int lane, int pointIndex, double time, double value);
    void deleteExpressionPoint (int id, int lane, int pointIndex);

    // Everything below expects the mutex held.
    void publishLocked ();
    void expandChopsLocked (PublishedNotes& next);
    void publishCCLanesLocked (std::uint64_t newVersion);
    void republishCCLanesLocked ();
    void resolveJustIntonationLocked ();
    void refitLayerGroups (); // under the mutex, like the *Locked ones
    void pushUndoSnapshotLocked ();
    UndoSnapshot makeUndoSnapshotLocked () const;
    void stepThroughHistory (std::deque<UndoSnapshot>& from, std::deque<UndoSnapshot>& onto);
    /** Installs a step of the history: its notes, lanes and groove, the States list worked out
        for it (statesAfterInstalling) and its current State when that is still in the list. */
    void restoreUndoSnapshot (UndoSnapshot& snapshot, StatesPtr installedStates, StateLanes installedLanes);
    StatesPtr statesAfterInstalling (const UndoSnapshot& snapshot) const;
    void endBatchLocked ();
    bool switchToStateLocked (int id);
    void storeIntoStateLocked (StateList& list, int id) const;
    StateNotes makeSharedNotesCopyLocked () const;
    void restorePreviewedLayers (NoteData& note) const;
    void restorePreviewedNotesIn (SharedNotes& list) const;
    int indexOfNote (int id) const noexcept;
    NoteData* editNoteById (int id);
    /** Under the mutex: edits pitch LFO lfoIndex of the note and publishes; nothing for a bad id or index. */
    void editPitchLfo (int id, int lfoIndex, const std::function<void (PitchLfo&)>& edit);
    LaneList& editLanes ();
    CCAutomationLane* editLaneById (int id);
    void setLanesLocked (StateLanes lanes) noexcept;
    void raiseNextLaneId (const LaneList& lanes) noexcept;
    bool isHandedOut (const SharedNote& note) const noexcept;
    StateLanes shareableLanesLocked () const;
    void raiseIdsAfterReplacement ();
    void updateNextSmartLinkGroupLocked ();
    int allocateLayerGroupIdLocked ();
    int allocateJustIntonationKeyLocked ();
    int appendNewNote (NoteData note);
    static void fillDefaultCurves (NoteData& note);
    void addLaneValue (int id, int lane, double t, double v);

    int nextSmartLinkGroup = 1;
    bool resolveOnPublish = true;
    int keptStateId = 0;
    StatesPtr states;
    int currentStateId = 0;
    int nextStateId = 1;
    StateNotes playingStateNotes;
    int playingStateId = 0;
    StateNotes expandedStateFrom, expandedState; // the playing State's pieces, made once per State
    std::size_t lastNotesPlayedWhole = 0;

    mutable CheckedMutex mutex;

    SharedNotes notes;
    std::atomic<std::uint64_t> version{0};
    SnapshotExchange<PublishedNotes> notesExchange;

    int nextNoteId = 1;
    std::atomic<std::int32_t> clearCount{0};
    int nextLayerGroupId = 0;
    int nextJustIntonationKey = 0;
    int instanceSerial = 0;
    std::uint64_t undoPushCount = 0;
    std::map<int, PreviewOriginal> previewOriginals;
    int batchDepth = 0;
    bool publishPending = false;
    GrooveValues groove;
    std::deque<UndoSnapshot> undoStack;
    std::deque<UndoSnapshot> redoStack;

    // Notes and the lane list that a ScopedEdit handed out for writing: while it lives, every
    // snapshot, undo step and State gets its own copy of them instead of sharing them.
    std::unordered_set<const NoteData*> handedOutNotes;
    bool lanesHandedOut = false;

    // What the model reads and shares; ownLanes is the same list when the model made it itself
    // (so it may write it once nothing else holds it).
    StateLanes ccLanes;
    std::shared_ptr<LaneList> ownLanes;
    std::atomic<std::uint64_t> ccLanesVersion{1};
    int nextLaneId = 1;
    SnapshotExchange<PublishedCCLanes> lanesExchange;

    std::array<LanePlaybackSlot, maxLaneSlots> laneSlots{};
    std::uint64_t laneSlotCount = 0;
    std::uint64_t laneSlotsVersion = 0;
};

using SequenceState = NoteSequence::SequenceState;
using UndoSnapshot = NoteSequence::UndoSnapshot;

/** New shared list of copies of the States (sharing their note and lane vectors). */
std::shared_ptr<NoteSequence::StateList> copyStates (const NoteSequence::StatesPtr& states);

/** "A".."Z" for 0..25, then "S27" for 26 and so on. */
juce::String stateDefaultName (int index);

} // namespace quirkstave

#include "model/NoteSequenceEdit.h"
#include "model/PublishedGuards.h"
