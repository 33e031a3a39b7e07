/*
 * Moves finished notes and controller events out of the processor on the message thread and writes
 * them into note sequences and controller lanes. Each tick raises notices, republishes armed lanes
 * if the lanes changed, drains a limited number of notes, then takes in controller events. A note
 * is finished in one pass: cleaned up, then added to the bound pattern or the live sequence.
 * Controller points are appended to their lanes as they arrive and also kept aside, so that when
 * the take ends the covered stretch can be rebuilt from a reduced copy. Both paths take an undo
 * snapshot before their first change.
 */
#include "gui/editor/RecordingDrain.h"
#include "model/Arrangement.h"
#include "model/CurveSimplify.h"
#include "model/NoteSequence.h"
#include "model/Polish.h"
#include "model/ThreadContract.h"
#include "model/VibratoCapture.h"
#include "processor/EditorHandOver.h"
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/Recorder.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "tools/simplify/PitchSimplify.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quirkstave
{

namespace
{
juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}
} // namespace

juce::File recordDrainBreadcrumbFile ()
{
    return checkedChild (currentAppDataFolder (), "record_drain_breadcrumbs.log");
}

// Does nothing unless the setting is on. With it on, the file is opened and closed again for each
// line, so the text written so far is on disk even if the next step never returns.
void appendRecordDrainBreadcrumb (const juce::String& text)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! AppSettings::instance ().recordDrainBreadcrumbs)
        return;
    // Resolved once, on the first call that gets past the setting check; a later change of the app
    // data folder is not followed.
    static const juce::File log = recordDrainBreadcrumbFile ();
    if (log == juce::File () || ! log.getParentDirectory ().createDirectory ())
        return;
    // Past 1 MiB the log is replaced by a one-line file, written beside it first and then moved
    // over it. The move is tried up to five times with 100 ms between tries, which can hold the
    // message thread for about half a second. The delete below clears the temporary file if no
    // move succeeded.
    if (log.getSize () > 1048576)
    {
        const auto temp = log.getSiblingFile (log.getFileName () + ".rotate");
        if (temp.replaceWithText ("(rotated)\r\n"))
            for (int attempt = 0; attempt < 5 && ! temp.moveFileTo (log); ++attempt)
                juce::Thread::sleep (100);
        temp.deleteFile ();
    }
    // An existing file is opened at its end, so lines are appended.
    juce::FileOutputStream out (log, 16384);
    if (out.openedOk ())
        out << juce::Time::getCurrentTime ().formatted ("%H:%M:%S ") << text << "\r\n";
}

// Note 60 gives names[0] and 60 / 12 - 1 = 4, so "C4". Values outside 0..127 are clamped first,
// which keeps the result between "C-1" and "G9".
juce::String RecordingDrain::noteName (int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int n = std::clamp (note, 0, 127);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

RecordingDrain::RecordingDrain (QuirkstaveAudioProcessor& p, Window w) : processor (p), window (std::move (w))
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The ring keeps finished notes only while someone drains it.
    processor.getParts ().getRecordedNotes ().setCaptureEnabled (true);
    // A start from before this window opened is not told again.
    recordStartsSeen = processor.getParts ().getRecorder ().getRecordStartCount ();
}

// The processor is held by reference and used here, so it must outlive this object.
RecordingDrain::~RecordingDrain ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.getParts ().getRecordedNotes ().setCaptureEnabled (false);
}

// The window's callbacks are optional; an empty one is skipped here and at the other places that
// use them.
void RecordingDrain::toast (const juce::String& text, int milliseconds) const
{
    if (window.toast)
        window.toast (text, milliseconds);
}

void RecordingDrain::repaintRoll () const
{
    if (window.repaintRoll)
        window.repaintRoll ();
}

// Must be called regularly: the runaway check, the per-tick note limit and the idle count that
// ends a controller take all advance only here.
void RecordingDrain::tick (juce::uint32 nowMs)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    raiseNotices (nowMs);
    if (! armedLanes.empty () && processor.getParts ().getMainSequence ().getCCLanesVersion () != targetsLaneVersion)
        publishLaneTargets (); // a lane's controller or channel changed, or it went
    drainNotes ();
    captureControllers ();
}

void RecordingDrain::raiseNotices (juce::uint32 nowMs)
{
    auto& recorder = processor.getParts ().getRecorder ();
    const int emitted = processor.getParts ().getRecordedNotes ().getPushedCount ();
    // The first call only stores a baseline; otherwise all notes pushed before this window opened
    // would count as growth.
    if (! runawayStarted)
    {
        runawayStarted = true;
        runawayCheckMs = nowMs;
        runawayTotal = emitted;
    }
    else if (nowMs - runawayCheckMs > 999)
    {
        if (const int growth = emitted - runawayTotal; growth >= 61)
            toast ("Recorder emitted " + juce::String (growth) + " notes/s - runaway capture, stop recording", 6000);
        runawayCheckMs = nowMs;
        runawayTotal = emitted;
    }

    // Compared by count, so several starts between two ticks give a single notice, about the
    // latest state.
    if (const int starts = recorder.getRecordStartCount (); starts != recordStartsSeen)
    {
        recordStartsSeen = starts;
        // A negative value means no note was held. Otherwise the low byte is the note and the next
        // byte the channel: 0x13C gives note 60 and channel 1, shown as "C4 held (ch 1)".
        if (const int held = recorder.getHeldAtRecordStart (); held >= 0)
            toast ("Recording started with " + noteName (held & 0xff) + " held (ch " + juce::String ((held >> 8) & 0xff)
                       + ")",
                   5000);
    }

    const std::array<int, 4> trace{recorder.getNoteOnCount (), recorder.getNoteOffCount (), recorder.getNotesOpened (),
                                   recorder.getNotesClosed ()};
    // A trace line is written only when one of these four counters moved. The block count is added
    // to the text but not compared, so it cannot cause a line by itself.
    if (trace != traceCounters)
    {
        traceCounters = trace;
        appendRecordDrainBreadcrumb ("trace: noteOn=" + juce::String (trace[0]) + " noteOff=" + juce::String (trace[1])
                                     + " opened=" + juce::String (trace[2]) + " closed=" + juce::String (trace[3])
                                     + " scanRan=" + juce::String (recorder.getRecordedBlocks ()));
    }
}

NoteSequence& RecordingDrain::targetSequence () const
{
    // A bound pattern that no longer exists sends the notes to the live sequence.
    const int bound = processor.getBoundPattern ();
    // Zero means that no pattern is bound.
    if (bound != 0)
        if (auto* pattern = processor.getParts ().getArrangement ().findPattern (bound))
            return pattern->getSequence ();
    return processor.getParts ().getMainSequence ();
}

void RecordingDrain::drainNotes ()
{
    const auto& settings = AppSettings::instance ();
    auto& live = processor.getParts ().getMainSequence ();
    int lfoTotal = 0, drained = 0;
    NoteData note;
    // The limit is tested before the call, so no note is taken from the processor and then dropped
    // when the tick's quota is used up. Notes left over wait for the next tick.
    while (drained < notesPerTick && processor.applyPendingTriggerLearn (note))
    {
        auto& target = targetSequence ();
        // The tick's notes are one undo step, in the sequence that receives them.
        if (drained++ == 0)
            target.pushUndoSnapshot ();
        const bool fresh = note.freshTake;
        const bool keepRaw = settings.recordRawAndSimplified && fresh;
        NoteData raw;
        // Copied before the detection and simplification below, which change the note in place.
        if (keepRaw)
            raw = note;
        appendRecordDrainBreadcrumb ("drain: note pts=" + juce::String ((int) note.PP.size ())
                                     + " pressure=" + juce::String ((int) note.PressP.size ()) + " slide="
                                     + juce::String ((int) note.SlideP.size ()) + " len=" + fixed (note.len, 2));
        int captured = 0;
        if (fresh && settings.recordCaptureLFOs)
        {
            appendRecordDrainBreadcrumb ("  -> LFODetect::run");
            // Runs before simplification, while the curve still has all its recorded points.
            // Whether something was captured is passed on to the simplifier.
            captured = LFODetect::run (note, LFODetect::Settings::standard ());
            appendRecordDrainBreadcrumb ("  <- LFODetect ok, captured=" + juce::String (captured));
        }
        lfoTotal += captured;
        appendRecordDrainBreadcrumb ("  -> RecordSimplify");
        // Applied to every drained note, fresh or not; only detection, polishing and the raw copy
        // are limited to fresh takes.
        note.simplifyRecordedTake (processor.getParts ().getEditorHandOver ().highSampleRateRecording.load (),
                                   settings.recordSimplifyMode, 0.25, settings.recordSimplifyStrength,
                                   settings.recordSimplifyStrengthExpr, captured > 0);
        appendRecordDrainBreadcrumb ("  <- RecordSimplify ok pts=" + juce::String ((int) note.PP.size ()));
        // Polishing is kept for fresh takes in mode 0 at practically full strength; at lower
        // strengths the simplified curve is stored as it is.
        if (fresh && settings.recordSimplifyMode == 0 && settings.recordSimplifyStrength >= 0.999f)
        {
            // Without a callback the pitch division falls back to 12.
            const int division = window.pitchDivision ? window.pitchDivision () : 12;
            auto polish = PolishSettings::forPitchDivision (division, note.nn + note.mp);
            if (window.polishReferenceOffset)
                polish.referenceOffset = window.polishReferenceOffset (note);
            // With fine tuning preserved the snap fraction drops from 0.35 to 0.02.
            polish.snapFraction = settings.preserveFineTuning ? 0.02 : 0.35;
            appendRecordDrainBreadcrumb ("  -> TakePolish");
            polishPitchCurve (note, 0.25, polish);
            appendRecordDrainBreadcrumb ("  <- TakePolish ok");
        }
        appendRecordDrainBreadcrumb ("  -> addNoteWithData");
        // The id exists only once the note is in the sequence, so the design is given afterwards,
        // by sequence and id.
        const int id = target.addNote (note);
        appendRecordDrainBreadcrumb ("  <- note added id=" + juce::String (id));
        if (window.giveDesign)
            window.giveDesign (target, id);
        // The raw copy becomes a faint ghost for comparison. It always goes into the live
        // sequence, even when the finished note went to a pattern.
        if (keepRaw)
        {
            raw.freshTake = false;
            raw.LFO.clear ();
            raw.ghosted = true;
            raw.hasCustomColours = true;
            raw.colA = 0xffef4444u;
            raw.colB = 0xffb91c1cu;
            raw.hasPointColour = true;
            raw.ptCol = 0xffef4444u;
            raw.opac = 0.12f;
            // The snapshot above belongs to the receiving sequence. If that is a pattern, the live
            // sequence needs its own before the ghost is added; if both are the same, the earlier
            // one already covers it.
            if (&target != &live && drained == 1)
                live.pushUndoSnapshot ();
            live.addNote (raw);
        }
    }
    if (lfoTotal > 0)
        toast (juce::String (lfoTotal)
                   + (lfoTotal == 1 ? " LFO captured from the take" : " LFOs captured from the take"),
               4000);
    if (drained > 0)
        repaintRoll ();
}

// Handles all waiting events first and touches the lanes afterwards, then decides whether the take
// is over. That order lets the last events before a stop still belong to the take.
void RecordingDrain::captureControllers ()
{
    auto& live = processor.getParts ().getMainSequence ();
    bool received = false;
    CCEventRecord event;
    bool first = true;
    while (processor.popAudioToGuiMidiEvent (event))
    {
        // Checked at the first event of a tick only, so the lanes are not copied for each event.
        // If two lanes share controller and channel, emplace keeps the first one.
        if (first && live.getCCLanesVersion () != laneLookupVersion)
        {
            laneLookupVersion = live.getCCLanesVersion ();
            laneLookup.clear ();
            for (const auto& lane : live.getCCLanesCopy ())
                laneLookup.emplace (std::make_pair (lane.cc, lane.ch), lane.id);
        }
        first = false;
        auto found = laneLookup.find ({event.controller, event.channel});
        if (found == laneLookup.end ())
            found = laneLookup.find ({event.controller, 0}); // a lane of any channel
        if (found == laneLookup.end ())
            continue;
        const int laneId = found->second;
        const double tempo = std::clamp (processor.getParts ().getSketchSettings ().tempoBpm.load (), 20.0, 400.0);
        if (const auto last = lastPoint.find (laneId); last != lastPoint.end ())
        {
            const double dv = std::abs (event.value - last->second.value);
            const double dt = event.beat - last->second.beat;
            // Drops a repeated value, or a tiny change within one millisecond of the last kept
            // point; at 120 BPM that is 0.002 beats. The comparison is with the last kept point,
            // so a slow drift still gets through once it adds up. A negative dt, after a jump back
            // in time, skips the time test.
            if (dv < 1e-9 || (dt >= 0.0 && dt < tempo / 60.0 * 0.001 && dv < 0.003937007874015748))
                continue;
        }
        lastPoint[laneId] = {event.beat, event.value};
        // Saved once per lane and take, before any of the take's points reach the lane. ccTake
        // rebuilds the lane from this copy.
        if (preTakePoints.find (laneId) == preTakePoints.end ())
        {
            std::vector<AutomationPoint> before;
            for (const auto& lane : live.getCCLanesCopy ())
                if (lane.id == laneId)
                    before.assign (lane.CCP.begin (), lane.CCP.end ());
            preTakePoints[laneId] = std::move (before);
        }
        AutomationPoint pt;
        pt.t = event.beat;
        pt.v = std::clamp (event.value, 0.0, 1.0);
        takePoints[laneId].push_back (pt);
        touchedLanes.insert (laneId);
        if (! ccTakeActive)
        {
            // Taken before the first points are appended, so undo returns to the lanes as they
            // were before the take.
            live.pushUndoSnapshot ();
            ccTakeActive = true;
            toast ("[diag] CC take started", 4000);
            repaintRoll ();
        }
        // Pending points hold only this tick's share for the lane; takePoints collects the whole
        // take.
        pendingPoints[laneId].push_back (pt);
        received = true;
    }
    for (auto& [laneId, points] : pendingPoints)
        if (! points.empty ())
            live.appendCCLanePoints (laneId, points);
    pendingPoints.clear ();

    const bool recording = processor.getParts ().getRollHost ().isRecordingTake ();
    // The maximum keeps the farthest beat reached, even if the transport jumps back.
    if (recording)
        coverEnd = std::max (coverEnd, processor.getParts ().getRollHost ().ownTransportBeat ());
    if (ccTakeActive)
    {
        bool end = false;
        // A take made while recording ends on the first tick after recording stops. Without
        // recording, it ends after more than idleTicksToEnd ticks in a row with no accepted event.
        if (wasRecording)
            end = ! recording;
        else if (recording || received)
            idleTicks = 0;
        else
            end = ++idleTicks > idleTicksToEnd;
        if (end)
        {
            ccTake ();
            ccTakeActive = false;
            idleTicks = 0;
        }
    }
    wasRecording = recording;
    if (received)
        repaintRoll ();
}

void RecordingDrain::ccTake ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The take's state is moved into locals first, so each return below leaves the members ready
    // for the next take.
    const auto lanes = std::exchange (touchedLanes, {});
    const auto before = std::exchange (preTakePoints, {});
    const auto written = std::exchange (takePoints, {});
    const double end = std::exchange (coverEnd, -1.0);
    lastPoint.clear ();
    pendingPoints.clear ();
    appendRecordDrainBreadcrumb ("ccTake: lanes=" + juce::String ((int) lanes.size ())
                                 + " written=" + juce::String ((int) written.size ()) + " coverEnd=" + fixed (end, 3));
    const auto& settings = AppSettings::instance ();
    if (lanes.empty ())
    {
        appendRecordDrainBreadcrumb ("ccTake: ABORT no lanes");
        return;
    }
    // In this mode the points already appended during the take stay in the lanes unreduced.
    if (settings.recordSimplifyMode == 2)
    {
        appendRecordDrainBreadcrumb ("ccTake: ABORT mode=Raw");
        return;
    }
    auto& live = processor.getParts ().getMainSequence ();
    const auto current = live.getCCLanesCopy ();
    const double strength = settings.recordSimplifyStrengthExpr;
    // Maps strength 0..1 to 0.15..0.60; a strength of 0.5 gives 0.375.
    const double scale = std::clamp (strength, 0.0, 1.0) * 0.45 + 0.15;
    int totalBefore = 0, totalAfter = 0;
    juce::String reason;
    for (const int laneId : lanes)
    {
        const auto lane =
            std::find_if (current.begin (), current.end (), [laneId] (const auto& l) { return l.id == laneId; });
        if (lane == current.end ())
            continue; // deleted during the take
        const bool hasLfo = ! lane->CCLFO.empty ();
        const auto w = written.find (laneId);
        // A single point cannot be reduced; the lane keeps what was appended live.
        if (w == written.end () || w->second.size () < 2)
        {
            reason = "no written pts";
            appendRecordDrainBreadcrumb ("  skip: nothing written");
            continue;
        }
        auto points = w->second;
        // Beats can run backwards within a take. The stable sort keeps the arrival order of points
        // on the same beat.
        std::stable_sort (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
        const double coverStart = points.front ().t;
        // With no recorded end the value is -1, so the last point decides.
        const double coverStop = std::max (end, points.back ().t);
        appendRecordDrainBreadcrumb ("ccTake: lane " + juce::String (laneId) + " written="
                                     + juce::String ((int) points.size ()) + " cover " + fixed (coverStart, 3) + ".."
                                     + fixed (coverStop, 3) + " lfo=" + (hasLfo ? "1" : "0"));
        // With the last point at beat 3.5 and the take ending at 4.0, a copy with zeroed handles
        // is added at 4.0.
        if (points.back ().t < coverStop - 1e-6)
        {
            auto hold = points.back ();
            hold.t = coverStop;
            hold.hix = hold.hiy = hold.hox = hold.hoy = 0.0;
            points.push_back (hold); // the last value holds to the end of the take
        }
        // Older points inside the covered range are replaced by the take. With old points at 0, 2
        // and 5 and a take covering 1 to 4, those at 0 and 5 are kept and 2 is dropped.
        std::vector<AutomationPoint> keptBefore, keptAfter;
        if (const auto b = before.find (laneId); b != before.end ())
            for (const auto& pt : b->second)
            {
                if (pt.t < coverStart - 1e-9)
                    keptBefore.push_back (pt);
                else if (pt.t > coverStop + 1e-9)
                    keptAfter.push_back (pt);
            }
        appendRecordDrainBreadcrumb ("  kept before=" + juce::String ((int) keptBefore.size ())
                                     + " after=" + juce::String ((int) keptAfter.size ()));
        const int n = (int) points.size ();
        auto reduced = points;
        simplifyCurvePoints (reduced, settings.recordSimplifyMode, strength, 0.0, 1.0, 0.25, hasLfo, false, scale,
                             0.75);
        // A result too short to form a curve is discarded in favour of the full take.
        if (reduced.size () < 2)
            reduced = points;
        const int m = (int) reduced.size ();
        if (m >= n)
        {
            reason = "reducer kept " + juce::String (m) + "/" + juce::String (n) + " tol " + fixed (scale, 2) + " str "
                     + fixed (strength, 2);
            appendRecordDrainBreadcrumb ("  reducer no-op: " + reason);
        }
        // Joined in time order: older points before the take, the reduced take, older points after
        // it. This also happens when the reducer removed nothing.
        std::vector<AutomationPoint> merged (keptBefore);
        merged.insert (merged.end (), reduced.begin (), reduced.end ());
        merged.insert (merged.end (), keptAfter.begin (), keptAfter.end ());
        appendRecordDrainBreadcrumb ("  REDUCED " + juce::String (n) + " -> " + juce::String (m) + " (tol "
                                     + fixed (scale, 2) + ")");
        live.reanchorCCLaneLfos (laneId, merged);
        totalBefore += n;
        totalAfter += m;
    }
    if (totalBefore >= 1)
    {
        // Dividing as double avoids integer division; 200 points reduced to 30 give 85 percent.
        // The check above keeps the divisor from being zero.
        const auto percent = (int) std::round ((1.0 - (double) totalAfter / totalBefore) * 100.0);
        toast ("CC take reduced: " + juce::String (totalBefore) + " -> " + juce::String (totalAfter) + " points (-"
                   + juce::String (percent) + "%)",
               4000);
    }
    else
        toast ("CC take: no reduction ("
                   + (reason.isNotEmpty () ? reason : "lanes " + juce::String ((int) lanes.size ())) + ")",
               4000);
    repaintRoll ();
}

// Builds the list from the lanes that exist now, so a deleted lane drops out even if its id is
// still in armedLanes. The tick calls this only for a changed lane version, so a change to
// armedLanes alone needs a direct call.
void RecordingDrain::publishLaneTargets ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<Recorder::LaneTarget> targets;
    for (const auto& lane : processor.getParts ().getMainSequence ().getCCLanesCopy ())
        if (const auto a = armedLanes.find (lane.id); a != armedLanes.end () && a->second)
            targets.push_back ({lane.cc, lane.ch});
    // Armed lanes beyond the recorder's maximum are left out, in lane order. The pointer passed
    // next refers to a local vector and is valid only until this method returns.
    const int count = std::min ((int) targets.size (), Recorder::maxLaneTargets);
    processor.getParts ().getRecorder ().setLaneTargets (targets.data (), count);
    // Remembering the version stops the tick from publishing again until the lanes change.
    targetsLaneVersion = processor.getParts ().getMainSequence ().getCCLanesVersion ();
}

} // namespace quirkstave
