/*
 * Gathers the state of view, host and editor for the roll's readouts, timeline and parameter
 * lanes, and leaves most of the deciding to free functions that get it as plain values. The live
 * readouts combine the host's held keys with the preview notes, while the playhead readouts work
 * from the view's notes and transport. The editor's methods follow the same pattern, except that
 * opening a parameter lane may also add one to the sequence. Methods that use the host test it for
 * null first and fall back to what the roll knows itself.
 */
#include "gui/roll/RollReadouts.h"
#include "gui/roles/RollHostSlot.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "model/ThreadContract.h"

#include "gui/roll/TimelineLength.h"
#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"
#include "tools/ChordNaming.h"

#include <cmath>

namespace quirkstave
{

//============================================================================== readouts
juce::String RollReadouts::soundingChordText ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollHost* host = hostSlot.host;
    if (host == nullptr || host->playbackMode () == PlaybackMode::trigger)
        return {};

    // The held keys come as two 64-bit masks, keys 0 to 63 in lo and 64 to 127 in hi: key 60 is
    // bit 60 of lo, key 72 is bit 8 of hi.
    const auto [lo, hi] = host->heldInputNotes ();
    if (lo == 0 && hi == 0 && heldPreviewNotes.empty ())
        return {};

    std::vector<int> pitches;
    auto add = [&pitches] (int p)
    {
        // A pitch is listed once, even when a held key and a preview note both sound it.
        if (std::find (pitches.begin (), pitches.end (), p) == pitches.end ())
            pitches.push_back (p);
    };
    // Held keys sound moved by their channel's bend: each channel's first key by its own, and
    // every key by the one channel's when a single channel holds them all.
    const auto input = host->heldInputPitches ();
    // Clearing the lowest set bit leaves zero only if it was the sole one: 0100 & 0011 is 0, while
    // 0110 & 0101 is 0100.
    const bool oneChannel = input.mask != 0 && (input.mask & (input.mask - 1)) == 0;
    auto bentKey = [&input, oneChannel] (int k)
    {
        // The first matching channel decides. If its first key 60 sounds at 61.6, key 60 reads as
        // 62; when that channel is the only one, key 64 moves as well, to 65.6, and reads as 66. A
        // key that matches no channel stays unbent.
        for (int ch = 0; ch < 16; ++ch)
            if (((input.mask >> ch) & 1u) != 0 && (oneChannel || input.firstNotes[(size_t) ch] == k))
                return (int) juce::jlimit (0L, 127L,
                                           std::lround ((double) input.pitches[(size_t) ch]
                                                        - (double) input.firstNotes[(size_t) ch] + (double) k));
        return k;
    };
    for (int k = 0; k < 128; ++k)
        if (((k < 64 ? lo >> k : hi >> (k - 64)) & 1u) != 0)
            add (bentKey (k));
    for (int p : heldPreviewNotes)
        if (p >= 0 && p <= 127)
            add (p);
    // Host keys were added before preview notes, so only the sort puts the pitches in ascending
    // order.
    std::sort (pitches.begin (), pitches.end ());

    const auto& spelling = view.naming.noteNaming ();
    setNamingKeySpelling (&spelling);
    return chordReadoutText (pitches, [&spelling] (int n) { return spellNoteName (spelling, n, -1); });
}

juce::String RollReadouts::playheadKeyText ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! view.isPlaying.load ())
        return {};
    setNamingKeySpelling (&view.naming.noteNaming ());
    return keyReadoutText (view.notes, view.playheadBeat.load ());
}

std::vector<SoundingPitch> RollReadouts::soundingPitchesAtPlayhead () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    HeldInputPitches held;
    if (const RollInputHost* host = hostSlot.host)
    {
        const auto input = host->heldInputPitches ();
        held.mask = input.mask;
        held.pitches = input.pitches;
    }
    // A null pointer stands for no held keys, so an empty mask is not passed on as live input.
    return quirkstave::soundingPitchesAtPlayhead (view.notes, view.isPlaying.load (), view.playheadBeat.load (),
                                                  held.mask != 0 ? &held : nullptr, view.selectedNoteIds,
                                                  view.focusedNoteId);
}

void PianoRollEditor::handleGamepad (const GamepadState& state, const ButtonEdges& edges)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // State, edges and count are stored first, so whatever reads them during handle() sees the
    // current poll.
    gamepad.lastState = state;
    gamepad.lastEdges = edges;
    ++gamepad.polls;
    gamepad.handle (state, edges);
}

//============================================================================== lanes
void PianoRollEditor::showParameterLane (int parameterIndex, const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    lanes = sequence->getCCLanesCopy ();
    // Parameter lanes share the cc field with real controllers by counting down from
    // firstParameter: index 0 gives that value itself, index 3 gives three less.
    const int cc = CCAutomationLane::firstParameter - parameterIndex;
    int laneId = -1;
    for (const auto& lane : lanes)
        if (lane.cc == cc)
        {
            laneId = lane.id;
            break;
        }

    if (laneId < 0)
    {
        // The name falls back from the caller's to the host's and then to a number counted from
        // one, so index 4 becomes "Param 5".
        auto laneName = name;
        if (laneName.isEmpty () && host != nullptr)
            laneName = host->parameterLaneName (parameterIndex);
        if (laneName.isEmpty ())
            laneName = "Param " + juce::String (parameterIndex + 1);
        sequence->addCCLane (cc, laneName, -1, -1);
        // The copy is read again to learn the new lane's id, which is taken from the last lane in
        // the list.
        lanes = sequence->getCCLanesCopy ();
        laneId = lanes.empty () ? -1 : lanes.back ().id;
        sequence->setLaneName (laneId, laneName);
    }
    // Marks the copy in lanes as matching this version of the sequence, whether the lane was found
    // or just added.
    frameState.syncedLanesVersion = sequence->getCCLanesVersion ();
    frameState.lanesSynced = true;
    if (laneId < 0)
        return;

    if (! lanePanel.isOpen ())
        markUserActivity ();
    lanePanel.showCcLane (laneId); // the panel slides in when it was closed
}

//============================================================================== timeline and blocks
double PianoRollEditor::timelineContentBeats () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    double content = juce::jmax (latestNoteEnd (notes), scans.contentBeats ());
    if (host != nullptr && host->playbackMode () != PlaybackMode::trigger)
    {
        // The -1 loses against any content length from zero up, so an unknown position leaves the
        // result alone.
        double at = -1.0;
        if (rollView.isPlaying.load ())
            at = rollView.playheadBeat.load ();
        else if (const auto beats = host->hostPositionBeats ())
            at = *beats - barOffsetBeats ();
        // An infinite or NaN position would otherwise end up as the timeline's length.
        if (std::isfinite (at))
            content = juce::jmax (content, at);
    }
    return content;
}

void PianoRollEditor::resetTimelineLength () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The base length and the geometry are reset together, so both start again from 64 beats.
    frameState.baseBeats = 64;
    frameState.restoredContentBeats = 0;
    geometry.timelineBeats = 64;
}

TimelineInputs PianoRollEditor::timelineInputs () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    TimelineInputs in;
    in.contentBeats = timelineContentBeats ();
    in.numerator = timeSigNumerator;
    in.denominator = timeSigDenominator;
    in.autoExpandTimeline = AppSettings::instance ().autoExpandTimeline;
    in.timelineBeats = geometry.timelineBeats;
    in.zoomX = geometry.zoomX;
    in.scrollX = geometry.scrollX;
    return in;
}

int PianoRollEditor::timelineViewBeats ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return quirkstave::timelineViewBeats (timelineInputs (), frameState.baseBeats);
}

juce::String PianoRollEditor::modalBlockReason () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ModalBlockState state;
    state.freeTransformPending = toolWindows.freeTransformPending;
    // A dialog that exists but is hidden does not block.
    state.lfoGeneratorOpen = toolWindows.lfoDialog != nullptr && toolWindows.lfoDialog->isVisible ();
    state.expressionPanelDirty = toolWindows.isExpressionPanelDirty ();
    state.linkEditingOtherInstance = host != nullptr && host->isNoteLinked ();
    // A stroke in the roll counts as recording just as a take on the host does.
    state.recording = perform.strokeActive || (host != nullptr && host->isRecordingTake ());
    return quirkstave::modalBlockReason (state);
}

} // namespace quirkstave
