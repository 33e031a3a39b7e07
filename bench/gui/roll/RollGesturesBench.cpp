/*
 * Times the roll's pointer gestures and a few direct calls into its parts: moving, hovering,
 * erasing, performing, repeating, MIDI drag-out and a CC lane drag. A fixture holds the sequence
 * and the roll, turns beats and pitches into points and builds the mouse events. Cases that change
 * notes for good prepare and undo with the timer paused, then sync the roll so the next iteration
 * finds the same notes. Several also compare the sequence's version before and after the gesture
 * and report how many publications it caused.
 */
#include "appearance/Theme.h"
#include "gui/paint/LanePanelState.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** A roll of 1200 x 700 over a list of notes, driven by mouse events as the toolkit sends them. */
struct GestureBenchRoll
{
    // JUCE comes first so that it outlives the roll, and the sequence comes before the roll that
    // is constructed from it.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    explicit GestureBenchRoll (const std::vector<NoteData>& notes)
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1200, 700);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        sequence.setNotes (notes);
        roll.syncFromModel ();
    }
    // The press point is passed apart from the current one: a drag gives the point where the
    // button went down, while a press passes the same point twice with dragged false.
    juce::MouseEvent event (juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods, bool dragged)
    {
        const auto t = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, t, down,
                                 t, 1, dragged);
    }
    // Uses the roll's current geometry, so a point holds only for the bounds and view set when it
    // was taken. Half a row is added to aim inside the row.
    juce::Point<float> at (double beat, double pitch) const
    {
        const auto& g = roll.getGeometry ();
        return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f};
    }
};

// A note every quarter beat over pitches 48..72, the first at beat 2.
std::vector<NoteData> spreadNotes (int count)
{
    std::vector<NoteData> list;
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        // Stepping by 7 modulo 25 visits each of the 25 pitches once before repeating. Note 16,
        // for example, starts at 2 + 4 = beat 6 with pitch 48 + 112 % 25 = 60.
        n.nn = 48 + (i * 7) % 25;
        n.start = 2.0 + 0.25 * i;
        n.len = 0.25;
        list.push_back (n);
    }
    return list;
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

// One drag event of a note move among N notes with S of them selected (goal: 4 ms, one
// publication per event).
void noteMoveDragEvent (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes ((int) state.range (0)));
    auto& view = bench.roll.rollView;
    // Selects the first S notes in the view's order; once the set is full the loop runs on without
    // adding.
    for (const auto& n : view.notes)
        if ((int) view.selectedNoteIds.size () < state.range (1))
            view.selectedNoteIds.insert (n.id);
    const auto down = bench.at (6.1, 60.0); // the note at beat 6 on pitch 60
    // One press opens the gesture before the loop, so the timed part holds drag events and no
    // press or release.
    bench.roll.mouseDown (bench.event (down, down, leftButton, false));
    bool right = false;
    std::uint64_t publications = 0, events = 0;
    for (auto _ : state)
    {
        // Two grid steps apart, so that every event moves the notes.
        right = ! right;
        // Offsets are taken from the press point, so they alternate between (60, -20) and (120,
        // -40) and the notes do not drift away over many iterations.
        const auto p = down + juce::Point<float> (right ? 60.0f : 120.0f, right ? -20.0f : -40.0f);
        const auto version = bench.sequence.getVersion ();
        bench.roll.mouseDrag (bench.event (p, down, leftButton, true));
        publications += bench.sequence.getVersion () - version;
        ++events;
    }
    // The jmax keeps the divisor at 1 or more if no event ran.
    state.counters["publications per event"] = (double) publications / (double) juce::jmax<std::uint64_t> (1, events);
    bench.roll.mouseUp (bench.event (down, down, {}, true));
}

// The pointer moving over a busy roll (goal: 2 ms an event).
void hoverOver (benchmark::State& state, const std::vector<NoteData>& notes, double beat, double pitch)
{
    GestureBenchRoll bench (notes);
    const auto p = bench.at (beat, pitch);
    bool odd = false;
    for (auto _ : state)
    {
        // Switches between p and a point 3 px right and 2 px down, so no two events in a row have
        // the same position.
        odd = ! odd;
        const auto q = p + juce::Point<float> (odd ? 3.0f : 0.0f, odd ? 2.0f : 0.0f);
        bench.roll.mouseMove (bench.event (q, q, {}, false));
    }
}

void hoverTenThousandNotes (benchmark::State& state)
{
    hoverOver (state, spreadNotes (10000), 3.1, 55.0);
}

// 128 notes on one row, each with 16 pitch points, all over the pointer.
void hoverOverlappingCurvedNotes (benchmark::State& state)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 128; ++i)
    {
        NoteData n;
        n.nn = 60;
        n.start = 2.0 + 0.01 * i;
        n.len = 4.0;
        for (int k = 0; k < 16; ++k)
        {
            PitchPoint p;
            // t runs from 0 to 1 and p cycles through -0.75, -0.25, 0.25 and 0.75; point 6 gets t
            // = 0.4 and p = 0.25.
            p.t = k / 15.0, p.p = (k % 4) * 0.5 - 0.75;
            n.PP.push_back (p);
        }
        notes.push_back (n);
    }
    hoverOver (state, notes, 3.0, 60.0);
}

// 200 notes each carrying a pitch LFO.
void hoverTwoHundredLfos (benchmark::State& state)
{
    auto notes = spreadNotes (200);
    for (auto& n : notes)
    {
        // The longer length puts a note under the pointer: note 1, on pitch 55, now lasts from
        // beat 2.25 to 4.25 and so covers beat 3.
        n.len = 2.0;
        PitchPoint a, b;
        b.t = 1.0;
        n.PP = {a, b};
        PitchLfo lfo;
        lfo.ai0 = 0, lfo.ai1 = 1;
        n.LFO.push_back (lfo);
    }
    hoverOver (state, notes, 3.0, 55.0);
}

// One eraser event of 400 steps across the roll's 10,000 notes (goal: 4 ms).
void eraserEventOf400Steps (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (10000));
    // The stroke is about 1,204 px long, so 400 steps are roughly 3 px apart.
    const auto from = bench.at (2.0, 72.0), to = from + juce::Point<float> (1180.0f, 240.0f);
    bool erased = false;
    for (auto _ : state)
    {
        state.PauseTiming ();
        // eraseAlong is given only the end point, so the stroke's start is written into the eraser
        // state by hand. It has to be reset for each iteration, or the stroke would not begin at
        // from again.
        bench.roll.gestures.eraser = {};
        bench.roll.gestures.eraser.strokeActive = true;
        bench.roll.gestures.eraser.lastValid = true;
        bench.roll.gestures.eraser.last = from;
        // No press opens this stroke, so the snapshot that the undo below returns to is pushed
        // here.
        bench.sequence.pushUndoSnapshot ();
        state.ResumeTiming ();
        bench.roll.gestures.eraseAlong (to.x, to.y, erased);
        state.PauseTiming ();
        state.counters["steps"] = bench.roll.gestures.eraser.lastSteps;
        bench.sequence.undo ();
        bench.roll.syncFromModel ();
        state.ResumeTiming ();
    }
}

// A Perform take of 400 samples closed by the release: one publication for the note it makes.
void performTakeRelease (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (10000));
    auto& roll = bench.roll;
    roll.setTool (6, 0);
    auto& view = roll.rollView;
    const auto p = bench.at (3.0, 64.0);
    // Gives the take a fixed pointer position instead of the real mouse; p is captured by value.
    roll.perform.pointer = [p] { return p; };
    std::uint64_t publications = 0, takes = 0;
    for (auto _ : state)
    {
        state.PauseTiming ();
        view.isPlaying = true;
        // No transport runs here, so the playhead is moved by hand. It starts at beat 1 and gains
        // 0.02 a step, reaching beat 9 after 400 steps.
        view.playheadBeat = 1.0;
        roll.mouseDown (bench.event (p, p, leftButton, false));
        for (int i = 1; i <= 400; ++i)
        {
            view.playheadBeat = 1.0 + 0.02 * i;
            roll.perform.step ();
        }
        // Read after the samples are in, so the count covers the release alone.
        const auto version = bench.sequence.getVersion ();
        state.ResumeTiming ();
        roll.mouseUp (bench.event (p, p, {}, false));
        state.PauseTiming ();
        publications += bench.sequence.getVersion () - version;
        ++takes;
        view.isPlaying = false;
        bench.sequence.undo ();
        roll.syncFromModel ();
        state.ResumeTiming ();
    }
    state.counters["publications per take"] = (double) publications / (double) juce::jmax<std::uint64_t> (1, takes);
}

// The repeat span's Duplicate making 64 copies of 8 selected notes: one publication.
void repeatSixtyFourCopies (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (10000));
    auto& roll = bench.roll;
    roll.setTool (2, 0);
    std::uint64_t publications = 0, runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto& view = roll.rollView;
        view.selectedNoteIds.clear ();
        for (int i = 0; i < 8; ++i)
            view.selectedNoteIds.insert (view.notes[(size_t) i].id);
        // The selection was written straight into the view, so the repeat span is brought up to
        // date by hand before the timed call.
        roll.gestures.syncRepeatSpan ();
        const auto version = bench.sequence.getVersion ();
        state.ResumeTiming ();
        roll.gestures.repeatSelection (64);
        state.PauseTiming ();
        publications += bench.sequence.getVersion () - version;
        ++runs;
        // A single undo has to take back all 64 copies; if they made more than one undo step,
        // notes would pile up from run to run.
        bench.sequence.undo ();
        roll.syncFromModel ();
        state.ResumeTiming ();
    }
    state.counters["publications"] = (double) publications / (double) juce::jmax<std::uint64_t> (1, runs);
}

// A Select-tool press on one of 500 selected notes among 10,000: the group move starts (goal 4 ms).
void selectPressStartingAGroupMove (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (10000));
    auto& roll = bench.roll;
    roll.setTool (2, 0);
    auto& view = roll.rollView;
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.size () < 500)
            view.selectedNoteIds.insert (n.id);
    // The note at beat 12 (pitch 53), well inside the selection's box and away from its handles.
    const auto p = bench.at (12.1, 53.0);
    for (auto _ : state)
    {
        roll.mouseDown (bench.event (p, p, leftButton, false));
        state.PauseTiming ();
        // Read before the release, which ends the gesture. The release is at the press point, so
        // the notes stay put and no undo is needed.
        const bool started = roll.gestures.groupMove.active;
        roll.mouseUp (bench.event (p, p, {}, false));
        state.ResumeTiming ();
        if (! started)
        {
            state.SkipWithError ("the press started no group move");
            break;
        }
    }
}

// The MIDI drag-out's file for 10,000 notes (goal: 100 ms).
void dragOutFileOfTenThousandNotes (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (10000));
    for (auto _ : state)
    {
        const auto file = bench.roll.dragOut.startMidiDragOut (2);
        if (! file.existsAsFile ())
            state.SkipWithError ("no file written");
        // Holds the size of the last file written; a missing file marks the run as failed.
        state.counters["bytes"] = (double) file.getSize ();
    }
}

// A CC lane point dragged at 1 kHz, one event a millisecond on the throttle's clock: at most 60
// publications a second.
void ccLaneDragAtOneKilohertz (benchmark::State& state)
{
    GestureBenchRoll bench (spreadNotes (1000));
    auto& roll = bench.roll;
    roll.setExpressionPanelOpen (true);
    const int lane = bench.sequence.addCCLane (74, "Brightness", -1);
    // The lane is added to the sequence directly, so the roll has to sync its lanes before the
    // panel can show it.
    roll.syncLanesFromModel ();
    roll.lanePanel.showCcLane (lane);
    juce::uint32 now = 1000;
    // The clock reads now by reference, so each ++now in the loop passes one millisecond for the
    // throttle without any real waiting.
    roll.ccLane.msCounter = [&now] { return now; };
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        roll.paint (g); // lays out the lane area
    }
    // Needs the paint above, since the lane's bounds depend on that layout.
    const auto area = expressionLaneBounds (roll.rollView);
    const juce::Point<float> down{roll.getGeometry ().beatToX (3.0), area.getCentreY ()};
    roll.mouseDown (bench.event (down, down, leftButton, false));
    if (! roll.ccLane.dragActive ())
        state.SkipWithError ("the press grabbed no lane point");
    std::uint64_t publications = 0, seconds = 0;
    for (auto _ : state)
    {
        // Counts the lane's own publishes rather than the sequence's version.
        const auto before = roll.ccLane.publishes;
        for (int i = 0; i < 1000; ++i)
        {
            ++now;
            // Moves the point from 20 px above the press to 19 px below it, then starts over:
            // event 45 gives 5 - 20 = -15.
            const float dy = (float) (i % 40) - 20.0f;
            roll.mouseDrag (bench.event (down + juce::Point<float> (0.0f, dy), down, leftButton, true));
        }
        publications += (std::uint64_t) (roll.ccLane.publishes - before);
        ++seconds;
    }
    roll.mouseUp (bench.event (down, down, {}, true));
    // An iteration is 1,000 events one simulated millisecond apart, so iterations count as seconds
    // here.
    state.counters["publications per second"] = (double) publications / (double) juce::jmax<std::uint64_t> (1, seconds);
}
} // namespace

// The time shown is for 1,000 drag events: 5 ms would mean 5 microseconds an event.
BENCHMARK (ccLaneDragAtOneKilohertz)->Unit (benchmark::kMillisecond);
BENCHMARK (performTakeRelease)->Unit (benchmark::kMillisecond);
BENCHMARK (repeatSixtyFourCopies)->Unit (benchmark::kMillisecond);
BENCHMARK (selectPressStartingAGroupMove)->Unit (benchmark::kMillisecond);
BENCHMARK (dragOutFileOfTenThousandNotes)->Unit (benchmark::kMillisecond);
// The pairs are the note count and the selected count, so the cost of either can be compared with
// the other held fixed.
BENCHMARK (noteMoveDragEvent)
    ->Args ({10000, 1})
    ->Args ({10000, 500})
    ->Args ({50000, 1})
    ->Args ({50000, 500})
    ->Unit (benchmark::kMillisecond);
BENCHMARK (hoverTenThousandNotes)->Unit (benchmark::kMillisecond);
BENCHMARK (hoverOverlappingCurvedNotes)->Unit (benchmark::kMillisecond);
BENCHMARK (hoverTwoHundredLfos)->Unit (benchmark::kMillisecond);
BENCHMARK (eraserEventOf400Steps)->Unit (benchmark::kMillisecond);
