/*
 * Feeds notes and controller moves to a RecordingDrain, calls its tick by hand and checks what
 * reaches the sequences, the toasts and the log. Most tests push records straight into the
 * processor's queues, while a few run audio blocks so that the recorder produces the data itself.
 * Time is a number given to each tick, so idle periods and one-second checks need no waiting.
 * Recording settings and the log file are shared by the process, so tests that change them put
 * them back or start from a deleted log. The point reduction is compared with a separate Python
 * script.
 */
#include "gui/editor/RecordingDrain.h"
#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** Keeps the recording settings a test changes, and puts them back. */
struct ScopedRecordSettings
{
    // Reads the current values, so it has to be declared before the test changes a setting.
    ScopedRecordSettings ()
    {
        auto& s = AppSettings::instance ();
        mode = s.recordSimplifyMode, strength = s.recordSimplifyStrength, expr = s.recordSimplifyStrengthExpr;
        lfos = s.recordCaptureLFOs, crumbs = s.recordDrainBreadcrumbs, raw = s.recordRawAndSimplified;
    }
    // Runs on an early return from a failed ASSERT as well, so a failing test does not pass its
    // settings on. Only the six values held here are restored; a test that changes others has to
    // save them itself.
    ~ScopedRecordSettings ()
    {
        auto& s = AppSettings::instance ();
        s.recordSimplifyMode = mode, s.recordSimplifyStrength = strength, s.recordSimplifyStrengthExpr = expr;
        s.recordCaptureLFOs = lfos, s.recordDrainBreadcrumbs = crumbs, s.recordRawAndSimplified = raw;
    }
    int mode;
    float strength, expr;
    bool lfos, crumbs, raw;
};

/** A drain over a fresh processor that keeps its toasts. */
struct DrainRig
{
    // The callbacks capture this, so a rig must not be moved. The drain is created in the body,
    // once the processor is complete, and is declared after it so that it is destroyed first.
    DrainRig ()
    {
        RecordingDrain::Window w;
        w.toast = [this] (const juce::String& text, int) { toasts.add (text); };
        w.repaintRoll = [this] { ++repaints; };
        drain = std::make_unique<RecordingDrain> (processor, w);
    }
    // Queues a half-beat note as the recorder would; nothing reaches a sequence until the next
    // tick. A failed ASSERT here leaves only this helper, and the test that called it carries on.
    void pushNote (int pitch, double start, bool fresh = false)
    {
        NoteData n;
        n.nn = pitch;
        n.start = start;
        n.len = 0.5;
        n.freshTake = fresh;
        ASSERT_TRUE (processor.getParts ().getRecordedNotes ().push (std::move (n)));
    }
    // Takes the beat first and then the value, which runs from 0 to 1 and not from 0 to 127.
    void pushCc (int controller, double beat, double value, int channel = 1)
    {
        ASSERT_TRUE (processor.pushAudioToGuiMidiEvent (CCEventRecord{controller, channel, beat, value}));
    }
    // Works on a copy of the lanes, so the result does not change with later ticks. An unknown id
    // gives an empty list, the same as a lane without points.
    std::vector<AutomationPoint> lanePoints (int id)
    {
        for (const auto& lane : processor.getParts ().getMainSequence ().getCCLanesCopy ())
            if (lane.id == id)
                return {lane.CCP.begin (), lane.CCP.end ()};
        return {};
    }

    QuirkstaveAudioProcessor processor;
    std::unique_ptr<RecordingDrain> drain;
    juce::StringArray toasts;
    int repaints = 0;
    // A made-up clock in milliseconds. Tests move it on by 33 for an ordinary tick.
    juce::uint32 now = 1000;
};

/** The number of points a plain Douglas-Peucker pass keeps, worked out by Python. */
int pythonDouglasPeuckerCount (const std::vector<AutomationPoint>& points, double tolerance)
{
    juce::String data;
    for (const auto& p : points)
        data << juce::String (p.t, 12) << " " << juce::String (p.v, 12) << "\n";
    const auto input = juce::File::createTempFile (".txt");
    input.replaceWithText (data);
    const auto script = juce::File::createTempFile (".py");
    // The script measures how far each point lies from the straight line between two kept ends,
    // keeps the furthest one if it is beyond the tolerance, and repeats on both halves. For a line
    // from (0, 0) to (1, 0) the point (0.5, 0.1) is at distance 0.1. Where the ends coincide it
    // uses the plain distance to the first end, to avoid dividing by zero. The first and last
    // points are always kept.
    script.replaceWithText (R"(import sys, math
pts = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
tol = float(sys.argv[2])
def dp(a, b, keep):
    (x0, y0), (x1, y1) = pts[a], pts[b]
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    best, at = -1.0, -1
    for i in range(a + 1, b):
        x, y = pts[i]
        d = abs((x - x0) * dy - (y - y0) * dx) / n if n >= 1e-12 else math.hypot(x - x0, y - y0)
        if d > best:
            best, at = d, i
    if at >= 0 and best > tol:
        keep.add(at)
        dp(a, at, keep)
        dp(at, b, keep)
keep = {0, len(pts) - 1}
dp(0, len(pts) - 1, keep)
print(len(keep))
)");
    juce::ChildProcess python;
    if (! python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName (), input.getFullPathName (),
                                          juce::String (tolerance, 12)}))
        return -1;
    // Reading waits until the script has finished, so the input file must not be deleted before
    // this.
    const auto out = python.readAllProcessOutput ().trim ();
    input.deleteFile ();
    script.deleteFile ();
    return out.getIntValue ();
}
} // namespace

TEST (RecordingDrain, ATickTakesAtMost48NotesAsOneUndoStepInTheSequenceThatReceivesThem)
{
    struct Case
    {
        const char* what;
        int bound; // 0 none, 1 an existing pattern, 2 a pattern that is gone
    };
    for (const auto& c : {Case{"no bound pattern", 0}, Case{"a bound pattern", 1}, Case{"a missing pattern", 2}})
    {
        SCOPED_TRACE (c.what);
        DrainRig rig;
        auto& p = rig.processor;
        // Notes belong in the main sequence unless a bound pattern exists; the binding to 999
        // matches no pattern and falls back to it.
        NoteSequence* expected = &p.getParts ().getMainSequence ();
        if (c.bound == 1)
        {
            p.ensurePatternExists ();
            auto& pattern = p.getParts ().getArrangement ().addPattern ("Take", 4.0);
            // The new pattern must not be the live one, otherwise its notes could not be told
            // apart from those in the main sequence.
            ASSERT_FALSE (pattern.isLive ());
            const int id = pattern.id;
            expected = &pattern.getSequence ();
            p.setBoundPattern (id);
        }
        else if (c.bound == 2)
            p.setBoundPattern (999);
        // All 60 notes are waiting before the first tick. It takes 48 and leaves 12 for the
        // second, and each of the two batches is one undo step.
        for (int i = 0; i < 60; ++i)
            rig.pushNote (40 + i % 40, i * 0.25);
        const auto undoBefore = expected->getUndoPushCount ();
        rig.drain->tick (rig.now);
        EXPECT_EQ (expected->getNoteCount (), RecordingDrain::notesPerTick);
        EXPECT_EQ (expected->getUndoPushCount (), undoBefore + 1);
        rig.drain->tick (rig.now += 33);
        EXPECT_EQ (expected->getNoteCount (), 60);
        EXPECT_EQ (expected->getUndoPushCount (), undoBefore + 2);
        EXPECT_TRUE (expected->canUndo ());
        rig.drain->tick (rig.now += 33);
        EXPECT_EQ (expected->getUndoPushCount (), undoBefore + 2) << "a tick without notes takes no undo step";
        if (expected != &p.getParts ().getMainSequence ())
        {
            // The main sequence must stay empty when the bound pattern takes the notes, so nothing
            // is written twice.
            EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 0);
        }
    }
}

TEST (RecordingDrain, RawAndSimplifiedKeepsARedGhostOfEachFreshTakeInTheLiveSequence)
{
    ScopedRecordSettings keep;
    AppSettings::instance ().recordSimplifyMode = 1;
    DrainRig rig;
    AppSettings::instance ().recordRawAndSimplified = true;
    NoteData n;
    n.nn = 64;
    n.len = 1.0;
    n.freshTake = true;
    // Makes 101 points from 0 to 1 whose values alternate between 0 and 0.001. Simplifying can
    // drop nearly all of them, which makes the raw and the reduced curve easy to tell apart.
    for (int i = 0; i <= 100; ++i)
        n.PP.push_back (PitchPoint{i / 100.0, 0.001 * (i % 2)}); // a flat curve with a little noise
    ASSERT_TRUE (rig.processor.getParts ().getRecordedNotes ().push (std::move (n)));
    rig.pushNote (50, 2.0, false); // not fresh: no ghost
    rig.drain->tick (rig.now);

    const auto notes = rig.processor.getParts ().getMainSequence ().getNotesWithoutPreview ();
    // Three notes from two: the fresh take, its ghost, and the note that was not fresh.
    ASSERT_EQ (notes.size (), 3u);
    int ghosts = 0;
    for (const auto& note : notes)
    {
        // The mark is used up by the tick. If it stayed on, the note would still count as a fresh
        // take afterwards.
        EXPECT_FALSE (note.freshTake);
        if (! note.ghosted)
            continue;
        ++ghosts;
        EXPECT_EQ (note.nn, 64);
        // The copy has to be made before the simplifying, or the ghost would carry the reduced
        // curve as well.
        EXPECT_EQ (note.PP.size (), 101u) << "the ghost keeps the raw take";
        EXPECT_FLOAT_EQ (note.opac, 0.12f);
        EXPECT_TRUE (note.hasCustomColours);
        EXPECT_EQ (note.colA, 0xffef4444u);
        EXPECT_EQ (note.colB, 0xffb91c1cu);
    }
    EXPECT_EQ (ghosts, 1);
    for (const auto& note : notes)
        if (! note.ghosted && note.nn == 64)
        {
            EXPECT_LT (note.PP.size (), 10u) << "the kept note is simplified";
        }
}

TEST (RecordingDrain, AProcessorMadeWithoutAWindowRecordsWithTheSavedOffsetAndCapture)
{
    ScopedRecordSettings keep;
    auto& settings = AppSettings::instance ();
    // These two are not covered by ScopedRecordSettings, so they are saved here and written back
    // after the loop.
    const bool keptHigh = settings.mpeHighSampleRecording;
    const int keptOffset = settings.recordOffsetMs;
    settings.recordSimplifyMode = 1, settings.recordCaptureLFOs = false;
    struct Case
    {
        bool high;
        int offsetMs;
        // The last two fields are results, filled in by the loop so that the two runs can be
        // compared afterwards.
        double start = 0.0;
        size_t bendPoints = 0;
    };
    Case cases[] = {{false, 0}, {true, 50}};
    for (auto& c : cases)
    {
        settings.mpeHighSampleRecording = c.high, settings.recordOffsetMs = c.offsetMs;
        // Built after the settings are in place and without an editor, so the processor has to
        // pick them up by itself. The drain gets an empty Window, so it must also work with no
        // callbacks set.
        QuirkstaveAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        RecordingDrain drain (processor, {});
        const auto notes = test::recordBendTake (processor, drain);
        processor.releaseResources ();
        ASSERT_EQ (notes.size (), 1u) << c.high;
        c.start = notes.front ().start, c.bendPoints = notes.front ().PP.size ();
    }
    settings.mpeHighSampleRecording = keptHigh, settings.recordOffsetMs = keptOffset;
    // At 120 BPM a beat lasts 500 ms, so 50 ms is a tenth of a beat. The positive difference means
    // the offset moves the note later, and the tolerance of 0.005 beats is 2.5 ms.
    EXPECT_NEAR (cases[1].start - cases[0].start, 0.1, 0.005) << "50 ms at 120 bpm";
    EXPECT_GT (cases[1].bendPoints, 2 * cases[0].bendPoints) << "High sample keeps the take almost as played";
}

TEST (RecordingDrain, SixtyOneNotesInASecondRaiseTheRunawayToastAndSixtyDoNot)
{
    for (const int count : {60, 61})
    {
        DrainRig rig;
        // Without this tick the one-second window would begin only when the notes arrive, and the
        // check at 2000 ms would come too early.
        rig.drain->tick (rig.now); // the first tick starts the watch
        for (int i = 0; i < count; ++i)
            rig.pushNote (60, i * 0.1);
        // One tick takes at most 48 notes, so two are needed: 48 at 1500 ms, then the other 12 or
        // 13 at 2000 ms, in time for the check.
        rig.drain->tick (rig.now += 500);
        rig.drain->tick (rig.now += 500); // 1000 ms after the start: the check runs
        const bool raised = rig.toasts.joinIntoString ("|").contains ("runaway capture");
        EXPECT_EQ (raised, count == 61) << count;
        if (count == 61)
        {
            EXPECT_TRUE (rig.toasts.contains ("Recorder emitted 61 notes/s - runaway capture, stop recording"));
        }
    }
}

TEST (RecordingDrain, ControllerMovesCloserThanAMillisecondAndHalfAStepMakeOnePoint)
{
    struct Case
    {
        double gapMs, dv;
        // Half a step is about 0.0039. A move 0.5 ms later by 0.003 is below both limits and
        // merges. At 2 ms the time is enough for a second point, and at 0.5 ms a change of 0.01 is
        // enough. An unchanged value adds no point even after 5 ms.
        size_t points;
    };
    // At 120 BPM a millisecond is 0.002 beats; half a step of 127 is 1/254.
    for (const auto& c : {Case{0.5, 0.003, 1}, Case{2.0, 0.003, 2}, Case{0.5, 0.01, 2}, Case{5.0, 0.0, 1}})
    {
        SCOPED_TRACE (juce::String (c.gapMs) + " ms, " + juce::String (c.dv));
        DrainRig rig;
        // Fixes the tempo that turns the distance in beats back into milliseconds.
        rig.processor.getParts ().getSketchSettings ().tempoBpm = 120.0;
        // The last argument is the channel, which the moves below have to match.
        const int lane = rig.processor.getParts ().getMainSequence ().addCCLane (74, "Brightness", 0, 3);
        rig.pushCc (74, 1.0, 0.5, 3);
        // A gap of 0.5 ms becomes 0.001 beats.
        rig.pushCc (74, 1.0 + c.gapMs * 0.002, 0.5 + c.dv, 3);
        rig.pushCc (74, 1.0, 0.9, 4); // another channel: no lane
        rig.drain->tick (rig.now);
        EXPECT_EQ (rig.lanePoints (lane).size (), c.points);
        // The first controller move starts a take although the transport is not recording.
        EXPECT_TRUE (rig.drain->isCcTakeActive ());
        EXPECT_TRUE (rig.toasts.contains ("[diag] CC take started"));
    }
}

TEST (RecordingDrain, ATakeWithoutRecordingEndsAfter150IdleTicksAndReducesToWhatPythonKeeps)
{
    ScopedRecordSettings keep;
    auto& s = AppSettings::instance ();
    s.recordSimplifyMode = 1;
    // The same 0.75 appears in the tolerance further down; the two have to be changed together.
    s.recordSimplifyStrengthExpr = 0.75f;
    DrainRig rig;
    auto& live = rig.processor.getParts ().getMainSequence ();
    const int lane = live.addCCLane (1, "Modulation Wheel", 0, 1);
    // A zigzag of 50 corners with 150 points on its straight runs: only the corners matter.
    std::vector<AutomationPoint> sent;
    std::vector<int> corners;
    // Spreads 50 corners over the indexes 0 to 199. They are 4 or 5 apart after rounding (0, 4, 8
    // and so on), so no two fall on the same index.
    for (int k = 0; k < 50; ++k)
        corners.push_back ((int) std::lround (k * 199.0 / 49.0));
    for (int i = 0; i < 200; ++i)
    {
        // Finds the corners on either side of i and draws a straight line between them, from 0.1
        // at even corners to 0.9 at odd ones. For i = 2 the corners are 0 and 4, so the value is
        // 0.1 + 0.8 * 2 / 4 = 0.5. At the last index there is no next corner, so both ends are the
        // same and the division is skipped.
        const auto next = std::upper_bound (corners.begin (), corners.end (), i);
        const int b = next == corners.end () ? corners.back () : *next;
        const int a = *(next - 1);
        const auto value = [] (int k) { return k % 2 == 0 ? 0.1 : 0.9; };
        const int ka = (int) (next - 1 - corners.begin ());
        const double v = a == b ? value (ka) : value (ka) + (value (ka + 1) - value (ka)) * (i - a) / (double) (b - a);
        sent.push_back (AutomationPoint{i * 0.01, v});
    }
    // Comes to 0.0455 * 0.4875, about 0.022. Points on a straight run are practically at distance
    // 0, while the corners stand out by far more.
    const double tolerance = (0.05 * 0.75 + 0.008) * (0.75 * 0.45 + 0.15);
    const int pythonKeeps = pythonDouglasPeuckerCount (sent, tolerance);
    // Checks the test data before the drain is judged by it; a Python that did not start gives -1
    // and stops the test here.
    ASSERT_EQ (pythonKeeps, 50);

    for (const auto& pt : sent)
        rig.pushCc (1, pt.t, pt.v);
    rig.drain->tick (rig.now);
    ASSERT_EQ (rig.lanePoints (lane).size (), 200u) << "the take writes the raw points while it runs";
    // The tick that wrote the points was not idle, so counting starts with the first one here. The
    // take is still open after 150 and ends on the 151st.
    for (int i = 0; i < RecordingDrain::idleTicksToEnd; ++i)
        rig.drain->tick (rig.now += 33);
    EXPECT_TRUE (rig.drain->isCcTakeActive ()) << "150 idle ticks do not end it yet";
    rig.drain->tick (rig.now += 33);
    EXPECT_FALSE (rig.drain->isCcTakeActive ());
    EXPECT_EQ ((int) rig.lanePoints (lane).size (), pythonKeeps);
    EXPECT_TRUE (rig.toasts.contains ("CC take reduced: 200 -> 50 points (-75%)")) << rig.toasts.joinIntoString ("|");
}

TEST (RecordingDrain, TheTakeReplacesTheSpanItCoveredAndKeepsThePointsAroundIt)
{
    ScopedRecordSettings keep;
    AppSettings::instance ().recordSimplifyMode = 1;
    DrainRig rig;
    auto& live = rig.processor.getParts ().getMainSequence ();
    const int lane = live.addCCLane (11, "Expression", 0, 1);
    // Before the take: points before, exactly at both cover ends, inside and after.
    std::vector<AutomationPoint> before{{0.5, 0.2}, {1.0, 0.3}, {1.5, 0.9}, {2.0, 0.4}, {3.0, 0.6}};
    // The take will cover beats 1.0 to 2.0 with both ends included. The old points at 1.0, 1.5 and
    // 2.0 are replaced, and those at 0.5 and 3.0 stay.
    live.appendCCLanePoints (lane, before);
    rig.pushCc (11, 1.0, 0.1);
    rig.pushCc (11, 1.5, 0.5);
    rig.pushCc (11, 2.0, 0.7);
    rig.drain->tick (rig.now);
    // Ends the take at once instead of waiting for the idle ticks. The middle point is 0.1 above
    // the straight line from 0.1 to 0.7, which is 0.4 at beat 1.5, so the reduction keeps it.
    rig.drain->ccTake ();
    const auto after = rig.lanePoints (lane);
    std::vector<std::pair<double, double>> got;
    for (const auto& p : after)
        got.emplace_back (p.t, p.v);
    const std::vector<std::pair<double, double>> want{{0.5, 0.2}, {1.0, 0.1}, {1.5, 0.5}, {2.0, 0.7}, {3.0, 0.6}};
    EXPECT_EQ (got, want);
}

TEST (RecordingDrain, ALaneWithASinglePointStaysAndTheToastSaysWhy)
{
    ScopedRecordSettings keep;
    struct Case
    {
        // Mode 1 reduces and explains why it could not; mode 2 ends the take without a message.
        // The single point survives in both.
        int mode;
        const char* toast; // empty: none
    };
    for (const auto& c : {Case{1, "CC take: no reduction (no written pts)"}, Case{2, ""}})
    {
        AppSettings::instance ().recordSimplifyMode = c.mode;
        DrainRig rig;
        const int lane = rig.processor.getParts ().getMainSequence ().addCCLane (7, "Volume", 0, 1);
        rig.pushCc (7, 1.0, 0.25);
        rig.drain->tick (rig.now);
        // Drops the message about the start of the take, so that only what ccTake says is left to
        // compare.
        rig.toasts.clear ();
        rig.drain->ccTake ();
        EXPECT_EQ (rig.lanePoints (lane).size (), 1u);
        EXPECT_EQ (rig.toasts.joinIntoString ("|"), juce::String (c.toast));
    }
}

TEST (RecordingDrain, TheBreadcrumbLogStartsAgainOnlyAboveOneMebibyte)
{
    ScopedRecordSettings keep;
    auto& s = AppSettings::instance ();
    const auto log = recordDrainBreadcrumbFile ();
    s.recordDrainBreadcrumbs = false;
    // The log is a real file that may be left from an earlier run, and the next check needs it to
    // be absent.
    log.deleteFile ();
    appendRecordDrainBreadcrumb ("off");
    EXPECT_FALSE (log.exists ()) << "nothing is written while the switch is off";
    s.recordDrainBreadcrumbs = true;
    // 1048576 bytes is exactly 1024 * 1024 and still counts as within the limit; one byte more
    // starts the log again.
    for (const juce::int64 size : {(juce::int64) 1048576, (juce::int64) 1048577})
    {
        ASSERT_TRUE (log.getParentDirectory ().createDirectory ());
        {
            // A JUCE file stream adds to the end of an existing file, so the old log has to go
            // first to get the exact size. The inner block closes the stream, which puts the bytes
            // on disk before the next append looks at them.
            log.deleteFile ();
            juce::FileOutputStream out (log);
            for (juce::int64 i = 0; i < size; ++i)
                out.writeByte ('x');
        }
        appendRecordDrainBreadcrumb ("next");
        const auto text = log.loadFileAsString ();
        if (size == 1048576)
        {
            // The new line was added behind the filler.
            EXPECT_GT (log.getSize (), size) << "not rotated";
        }
        else
        {
            EXPECT_TRUE (text.startsWith ("(rotated)\r\n")) << text.substring (0, 20);
            EXPECT_TRUE (text.endsWith (" next\r\n"));
            // Only the rotation mark and the new line are left; the million filler bytes are gone.
            EXPECT_LT (log.getSize (), 100);
        }
    }
}

TEST (RecordingDrain, NoteNamesUseSharpsAndMiddleCIsC4)
{
    // The octave is the number divided by 12, less 1: 60 / 12 - 1 = 4. For 127 the division gives
    // 10 with 7 left over, which is G in octave 9.
    EXPECT_EQ (RecordingDrain::noteName (60), "C4");
    EXPECT_EQ (RecordingDrain::noteName (61), "C#4");
    EXPECT_EQ (RecordingDrain::noteName (0), "C-1");
    EXPECT_EQ (RecordingDrain::noteName (127), "G9");
}

// A key held as recording starts is named once, by the first tick after the start; a start with
// nothing held, or with the key let go before it, says nothing.
TEST (RecordingDrain, AKeyHeldAsRecordingStartsIsNamedInAToast)
{
    struct Case
    {
        const char* what;
        bool press, releaseBeforeStart;
        // Null means that no toast may appear.
        const char* toast;
    };
    const Case cases[] = {
        {"held", true, false, "Recording started with C#4 held (ch 3)"},
        {"nothing held", false, false, nullptr},
        {"let go before the start", true, true, nullptr},
    };
    for (const auto& c : cases)
    {
        DrainRig rig;
        auto& p = rig.processor;
        // Tells the processor its rate and block size, which prepareToPlay alone does not store in
        // the base class.
        p.setRateAndBufferSizeDetails (48000.0, 128);
        p.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> audio (2, 128);
        // Plays one block of 128 samples from silence. The buffer is taken by value, so whatever
        // the processor does to it does not reach the caller.
        auto run = [&] (juce::MidiBuffer midi)
        {
            audio.clear ();
            p.processBlock (audio, midi);
        };
        // Armed while the transport stands still, so the key goes down before recording has begun.
        p.recordArmed = true;
        run ({});
        juce::MidiBuffer keys;
        if (c.press)
            keys.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 100), 0);
        run (keys);
        if (c.releaseBeforeStart)
        {
            juce::MidiBuffer off;
            off.addEvent (juce::MidiMessage::noteOff (3, 61), 0);
            run (off);
        }
        rig.drain->tick (rig.now);
        EXPECT_TRUE (rig.toasts.isEmpty ()) << c.what << ": nothing before the start";
        p.getTransportAndPreview ().start (0.0);
        // The start takes effect in the audio block, so one has to run before the drain can hear
        // of it.
        run ({});
        rig.drain->tick (rig.now += 33);
        // A second tick shows that the message is not repeated.
        rig.drain->tick (rig.now += 33);
        if (c.toast != nullptr)
        {
            // Compares the whole list, so a second toast of any kind would fail as well.
            EXPECT_EQ (rig.toasts, juce::StringArray (c.toast)) << c.what;
        }
        else
        {
            EXPECT_TRUE (rig.toasts.isEmpty ()) << c.what << ": " << rig.toasts.joinIntoString ("|");
        }
        p.getTransportAndPreview ().stop ();
        p.releaseResources ();
    }
}

// The trace line follows a recorded note from its key-down to its key-up: the keys the
// recorder saw, the notes it opened and closed, and its scans.
TEST (RecordingDrain, TheTraceLineCountsTheKeysAndTheNotesTheRecorderOpenedAndClosed)
{
    ScopedRecordSettings keep;
    AppSettings::instance ().recordDrainBreadcrumbs = true;
    const auto log = recordDrainBreadcrumbFile ();
    log.deleteFile ();
    DrainRig rig;
    auto& p = rig.processor;
    p.setRateAndBufferSizeDetails (48000.0, 128);
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> audio (2, 128);
    auto run = [&] (juce::MidiMessage message)
    {
        juce::MidiBuffer midi;
        if (message.getRawDataSize () > 0)
            midi.addEvent (message, 0);
        audio.clear ();
        p.processBlock (audio, midi);
    };
    p.recordArmed = true;
    p.getTransportAndPreview ().start (0.0);
    run ({});
    run (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    // Holds the key for 20 blocks, about 53 ms at 48 kHz, so the recorder has time to scan the
    // open note repeatedly.
    for (int i = 0; i < 20; ++i)
        run ({});
    run (juce::MidiMessage::noteOff (1, 64));
    rig.drain->tick (rig.now);
    juce::StringArray traces;
    // Keeps each matching line from "trace: " onwards, without whatever the log writes in front of
    // it.
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString ()))
        if (line.contains ("trace: "))
            traces.add (line.fromFirstOccurrenceOf ("trace: ", true, false));
    ASSERT_FALSE (traces.isEmpty ()) << log.loadFileAsString ();
    // The newest line is the one that has seen both the key-down and the key-up.
    const auto last = traces[traces.size () - 1];
    EXPECT_TRUE (last.startsWith ("trace: noteOn=1 noteOff=1 opened=1 closed=1 scanRan=")) << last;
    // Reads the digits that follow scanRan=. The exact number is left open, but it must exceed 10
    // for the blocks played.
    EXPECT_GT (last.fromFirstOccurrenceOf ("scanRan=", false, false).getIntValue (), 10) << last;
    const auto count = traces.size ();
    // Nothing was played since the last tick, so the counters are the same and the number of trace
    // lines must not grow.
    rig.drain->tick (rig.now += 33);
    traces.clear ();
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString ()))
        if (line.contains ("trace: "))
            traces.add (line);
    EXPECT_EQ (traces.size (), count) << "nothing changed, nothing logged";
    p.getTransportAndPreview ().stop ();
    p.releaseResources ();
}
