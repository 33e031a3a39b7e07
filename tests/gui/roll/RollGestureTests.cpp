/*
 * Plays pointer, wheel and hover input into a piano roll and checks the notes, selection, view,
 * cursor and status texts that come out. GestureFixture turns beats and pitches into pixels
 * through the roll's own geometry, so cases aim at notes and not at fixed coordinates.
 * HoverFixture adds a clock the cases set by hand. Many hit areas are filled in by painting, so a
 * case paints first and reads the rectangle afterwards. The RollGesturesWindow and
 * RollClicksWindow cases repeat some checks with a real pointer under an X server and skip
 * themselves without one.
 */
#include "appearance/Theme.h"
#include "gui/paint/LanePanelState.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/PerformHover.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/TuningChoice.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/XScreen.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <tuple>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Builds a pitch point from its place along the note, 0 at the start and 1 at the end, and its
// offset in semitones from the note's pitch. The bezier handles keep their defaults, so a curve of
// these points is straight between them unless a case adds handles.
PitchPoint gesturePoint (double t, double p)
{
    PitchPoint point;
    point.t = t, point.p = p;
    return point;
}

/** A roll on a quarter-beat grid with a fake host, driven by real mouse events. */
struct GestureFixture : test::RollFixture
{
    // Records what the roll tells its host, such as drag state and MIDI sent for auditioning, and
    // supplies the playback mode and recording flags that hints depend on. Cases set its fields
    // directly and read its lists afterwards.
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};

    GestureFixture ()
    {
        roll.setHost (&host);
        // Scrolled to 55 at this vertical zoom, the view shows 25 rows from pitch 72 down to 48.
        // Cases put their notes inside that range; a row outside it may lie under the header or
        // the lower panels, where other controls take the pointer.
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        EditorViewState::Grid grid;
        grid.fixed = 3; // four lines a beat
        roll.setGrid (grid);
    }
    // roll belongs to the base class and outlives this class's members, so the host would be gone
    // while the roll still pointed at it. Detaching it here, before the members are destroyed,
    // prevents that.
    ~GestureFixture () override { roll.setHost (nullptr); }

    const RollGeometry& g () { return roll.getGeometry (); }
    // pitchToY gives the top edge of a row, so half a row is added. Aiming at the centre leaves
    // the most room to either side before a neighbouring row is hit.
    float rowCentre (double pitch) { return g ().pitchToY (pitch) + g ().pixelsPerRow () * 0.5f; }
    // The middle of the note in time, on the row of its exact pitch. The pitch curve is left out,
    // so on a bent note this point may lie away from the drawn curve.
    juce::Point<float> bodyOf (const NoteData& n)
    {
        return {g ().beatToX (n.start + n.len * 0.5), rowCentre (n.exactPitch ())};
    }
    // One pixel inside the note's end, at the height the pitch curve has there. A note that ends
    // two semitones up is therefore grabbed two rows above its own row, where its end is drawn.
    juce::Point<float> endOf (const NoteData& n)
    {
        const double offset = n.pitchOffsetAtBeat (n.start + n.len);
        return {g ().beatToX (n.start + n.len) - 1.0f,
                rowCentre (n.exactPitch ()) + g ().pitchOffsetToDeltaY (n.exactPitch (), offset)};
    }
    // One pixel inside the start, on the note's own row. Unlike endOf it leaves the curve out, so
    // it suits notes whose curve begins at offset 0.
    juce::Point<float> startOf (const NoteData& n)
    {
        return {g ().beatToX (n.start) + 1.0f, rowCentre (n.exactPitch ())};
    }
    // Turns a musical distance into a pixel offset to add to a pointer position. Rows count
    // upwards, so their sign is turned round for the screen: beats (1.0, 2.0) is one beat right
    // and two rows up.
    juce::Point<float> beats (double b, double rows)
    {
        return {(float) (b * g ().pixelsPerBeat ()), (float) (-rows * g ().pixelsPerRow ())};
    }
    // Reads the note from the sequence and not from the roll's synced list, so it shows the
    // model's state even in the middle of a drag. An unknown id fails the case and yields a
    // default note, since a fatal assertion cannot be used in a function that returns a value.
    NoteData note (int id)
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }
    // The roll works on its own list of the notes, so the sync has to follow before any hit test
    // or gesture can find the new note. Cases that change the sequence directly make the same call
    // themselves.
    int add (const NoteData& n)
    {
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    /** A point of a curved note's body at a beat, below its row centre and off the curve line. */
    juce::Point<float> bodyOffTheCurve (int id, double beat)
    {
        // Walks down pixel by pixel from the row's centre and takes the first place that still
        // hits the note but no curve segment. The two regions overlap near the line, so with low
        // rows there may be no such place, which is why some callers zoom in first.
        const auto n = note (id);
        const float x = g ().beatToX (beat);
        for (float y = rowCentre (n.exactPitch ()); y < rowCentre (n.exactPitch ()) + g ().pixelsPerRow (); y += 1.0f)
            if (roll.noteAt (x, y) == id && hit::curveSegmentAt (roll.rollView, x, y).first < 0)
                return {x, y};
        ADD_FAILURE () << "no place on the body off the curve";
        return {x, rowCentre (n.exactPitch ())};
    }
};

// What a note's edit may change, compared exactly.
std::string describe (const std::vector<NoteData>& notes)
{
    // Ids and list order are part of the text, so a deleted and re-created note shows up as a
    // difference. Bezier handles, LFOs and the selection are not written out, so a change to those
    // alone would go unnoticed here.
    juce::String s;
    for (const auto& n : notes)
    {
        s << n.id << ":" << n.nn << "/" << n.mp << "@" << n.start << "+" << n.len;
        for (const auto& p : n.PP)
            s << " p(" << p.t << "," << p.p << ")";
        for (const auto& p : n.PressP)
            s << " pr(" << p.t << "," << p.v << ")";
        s << "; ";
    }
    return s.toStdString ();
}
} // namespace

TEST_F (GestureFixture, EveryGestureIsOneUndoStepThatRestoresTheNotesExactly)
{
    // Each case gets the fixture and the ids of two notes: a, a plain note at beat 2 with a micro
    // offset, and b, a bent one at beat 4. It performs one complete gesture on them, press to
    // release.
    struct Case
    {
        const char* name;
        std::function<void (GestureFixture&, int, int)> run;
    };
    const Case cases[] = {
        {"move", [] (GestureFixture& f, int a, int)
         { f.pointer.gesture (f.bodyOf (f.note (a)), f.bodyOf (f.note (a)) + f.beats (2.0, 2.0)); }},
        {"copy",
         [] (GestureFixture& f, int a, int)
         {
             f.pointer.gesture (f.bodyOf (f.note (a)), f.bodyOf (f.note (a)) + f.beats (1.0, -1.0),
                                juce::ModifierKeys::shiftModifier);
         }},
        {"resize keep", [] (GestureFixture& f, int, int b)
         { f.pointer.gesture (f.endOf (f.note (b)), f.endOf (f.note (b)) + f.beats (1.0, 2.0)); }},
        {"resize stretch",
         [] (GestureFixture& f, int, int b)
         {
             // A Shift press on the note would copy it: Shift held from the first drag stretches.
             const auto from = f.endOf (f.note (b));
             // The press comes without a modifier and Shift is set before the first move, because
             // the mode is picked when the drag begins. The four drag steps play the stream of
             // events a hand would make.
             f.pointer.press (from);
             f.pointer.setModifiers (juce::ModifierKeys::shiftModifier);
             f.pointer.dragAlong (from + f.beats (1.0, 0.0), 4);
             f.pointer.release ();
         }},
        {"left edge", [] (GestureFixture& f, int a, int)
         { f.pointer.gesture (f.startOf (f.note (a)), f.startOf (f.note (a)) + f.beats (0.5, 0.0)); }},
        {"box scale",
         [] (GestureFixture& f, int a, int b)
         {
             f.roll.setTool (2, 0);
             f.roll.rollView.selectedNoteIds = {a, b};
             // The box is computed after the selection is set, as it encloses the selected notes.
             // Grabbing the middle of its right side scales the notes in time and leaves their
             // pitches alone.
             const auto box = hit::selectionBox (f.roll.rollView);
             f.pointer.gesture ({box.getRight (), box.getCentreY ()},
                                juce::Point<float> (box.getRight (), box.getCentreY ()) + f.beats (2.0, 0.0));
         }},
        {"select move",
         [] (GestureFixture& f, int a, int b)
         {
             f.roll.setTool (2, 0);
             f.roll.rollView.selectedNoteIds = {a, b};
             f.pointer.gesture (f.bodyOf (f.note (a)), f.bodyOf (f.note (a)) + f.beats (1.0, 1.0));
         }},
        {"select copy",
         [] (GestureFixture& f, int a, int b)
         {
             f.roll.setTool (2, 0);
             f.roll.rollView.selectedNoteIds = {a, b};
             f.pointer.gesture (f.bodyOf (f.note (a)), f.bodyOf (f.note (a)) + f.beats (1.0, 0.0),
                                juce::ModifierKeys::shiftModifier);
         }},
        {"draw drag",
         [] (GestureFixture& f, int, int)
         {
             // Beat 9 on row 70 is clear of both notes, so the press draws a new one and the drag
             // then works on it. Drawing and dragging together have to count as a single undo
             // step.
             const juce::Point<float> at{f.g ().beatToX (9.0), f.rowCentre (70.0)};
             f.pointer.gesture (at, at + f.beats (1.0, 1.0));
         }},
    };
    for (const auto& c : cases)
    {
        // Puts everything back that an earlier case may have left: notes, tool, selection and
        // current note. A leftover selection would turn the next single-note drag into a group
        // drag.
        sequence.clear ();
        roll.setTool (0, 0);
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        const int a = add (noteOf (60, 2.0, 1.0).withMicroPitch (0.25));
        const int b = add (noteOf (64, 4.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 1.0)}));
        const auto before = describe (sequence.getNotesCopy ());
        const auto pushes = sequence.getUndoPushCount ();
        c.run (*this, a, b);
        // Asked first, because a gesture that missed its target would change nothing and then pass
        // the comparison after the undo without having been exercised at all.
        EXPECT_NE (describe (sequence.getNotesCopy ()), before) << c.name << " changed nothing";
        EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u) << c.name;
        // Undoes on the sequence itself, so the comparison is with the model. The roll's own list
        // is behind until the next add syncs it.
        sequence.undo ();
        EXPECT_EQ (describe (sequence.getNotesCopy ()), before) << c.name;
        EXPECT_EQ (roll.gestures.activeGesture, 0) << c.name;
        EXPECT_FALSE (host.draggingSet.back ()) << c.name << ": the release tells the host the drag is over";
    }
}

TEST_F (GestureFixture, AMoveSnapsTheGrabbedStartAndOnlyAltFollowsThePointer)
{
    // The grid has lines every quarter beat, so a move has to pass an eighth of a beat before the
    // start goes to the next line. The first drag of 0.1 falls short; the second, of 0.6, aims at
    // 2.6 and lands on the nearer line, 2.5.
    const int id = add (noteOf (60, 2.0, 1.0));
    const auto from = bodyOf (note (id));
    pointer.gesture (from, from + beats (0.1, 0.0));
    EXPECT_DOUBLE_EQ (note (id).start, 2.0) << "less than half a grid step moves nothing";
    pointer.gesture (from, from + beats (0.6, 0.0));
    EXPECT_DOUBLE_EQ (note (id).start, 2.5);
    // Alt at the press would arm a pitch point; held while dragging it frees the time.
    const auto at = bodyOf (note (id));
    pointer.press (at);
    pointer.setModifiers (juce::ModifierKeys::altModifier);
    // From 2.5 the drag ends at 2.6, between two grid lines, so the value itself shows that no
    // snapping took place. The tolerance allows for pointer positions that are whole pixels.
    pointer.dragAlong (at + beats (0.1, 0.0), 4);
    pointer.release ();
    EXPECT_NEAR (note (id).start, 2.6, 0.01);
}

TEST_F (GestureFixture, AGroupDraggedPastBeatZeroStopsEachNoteAtZero)
{
    // The shift is -2.5 beats. The grabbed note at 3 goes to 0.5, while the other would go to -1.5
    // and is held at 0. The spacing between the two shrinks from 2 beats to 0.5, since each note
    // is limited on its own.
    const int a = add (noteOf (60, 1.0, 1.0));
    const int b = add (noteOf (62, 3.0, 1.0));
    roll.rollView.selectedNoteIds = {a, b};
    const auto from = bodyOf (note (b));
    pointer.gesture (from, from + beats (-2.5, 0.0), {}, 6);
    EXPECT_DOUBLE_EQ (note (a).start, 0.0) << "the earlier note stops at 0";
    EXPECT_DOUBLE_EQ (note (b).start, 0.5) << "the later one keeps the whole shift";
}

TEST_F (GestureFixture, AFreePitchMoveAndAShiftCopyUnderTuningSnapLandOnTheTuning)
{
    test::chooseTuning (roll, "5-Limit Major");
    roll.pitchSnapping = false;
    // A long C under the moving note gives the tuning something to tune against. The moved note
    // lies wholly within it, so at 64 it is heard as a third over that C.
    add (noteOf (60, 0.0, 8.0));
    const int id = add (noteOf (63, 2.0, 2.0));
    const auto from = bodyOf (note (id));
    pointer.gesture (from, from + beats (0.0, 1.0), {}, 1);
    auto moved = note (id);
    ASSERT_EQ (moved.nn, 64);
    ASSERT_FALSE (moved.PP.empty ()) << "with pitch snapping off the move still lands on the tuning";
    // A pure third, 5/4, is 3.8631 semitones, so the note keeps the number 64 and gets a curve
    // that starts 4 - 3.8631 = 0.1369 semitones lower.
    EXPECT_NEAR (moved.PP.front ().p, -0.1369, 0.002) << "the just third over the C";

    // A Shift copy dragged onto the third lands on the tuning at the release.
    sequence.clear ();
    add (noteOf (60, 0.0, 8.0));
    const int source = add (noteOf (63, 2.0, 2.0));
    roll.rollView.selectedNoteIds.clear ();
    const auto from2 = bodyOf (note (source));
    pointer.gesture (from2, from2 + beats (0.0, 1.0), juce::ModifierKeys::shiftModifier, 2);
    ASSERT_EQ (sequence.getNoteCount (), 3);
    EXPECT_EQ (note (source).nn, 63) << "the source stays where it was";
    // The copy's id is not known here, so all notes are searched for one on 64 that has been
    // lowered by the same 0.1369. The source on 63 has to stay out of it, which the check before
    // this makes sure of.
    bool copyTuned = false;
    for (const auto& n : sequence.getNotesCopy ())
        copyTuned = copyTuned || (n.nn == 64 && ! n.PP.empty () && std::abs (n.PP.front ().p + 0.1369) < 0.002);
    EXPECT_TRUE (copyTuned);
}

TEST_F (GestureFixture, AMoveAcrossASemitoneDropsTheMicroOffsetForGood)
{
    const int id = add (noteOf (60, 2.0, 1.0).withMicroPitch (0.3));
    const auto from = bodyOf (note (id));
    // Two separate moves in one drag. After the first the note is on 61 with its micro offset
    // gone; after the second it is back on 60. The offset is dropped from the note as soon as it
    // changes row, so returning within the same drag cannot restore it.
    pointer.press (from);
    pointer.dragTo (from + beats (0.0, 1.0));
    EXPECT_EQ (note (id).nn, 61);
    EXPECT_DOUBLE_EQ (note (id).mp, 0.0);
    pointer.dragTo (from);
    pointer.release ();
    EXPECT_EQ (note (id).nn, 60);
    EXPECT_DOUBLE_EQ (note (id).mp, 0.0) << "moving back does not bring the offset back";
}

TEST_F (GestureFixture, ShiftDuplicatesOnlyOnceThePointerHasGoneFivePixels)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const auto from = bodyOf (note (a));
    pointer.press (from, juce::ModifierKeys::shiftModifier);
    // Three pixels each way is a distance of about 4.24, still short of 5, so the press could yet
    // be a plain Shift click. The next move goes a whole beat and creates the copy.
    pointer.dragTo (from + juce::Point<float> (3.0f, 3.0f));
    EXPECT_EQ (sequence.getNoteCount (), 1) << "4.2 px: no copy yet";
    pointer.dragTo (from + beats (1.0, 0.0));
    pointer.release ();
    ASSERT_EQ (sequence.getNoteCount (), 2);
    EXPECT_DOUBLE_EQ (note (a).start, 2.0) << "the source stays";
    // The copy becomes the current note and the whole selection, so whatever the user does next
    // works on the copy and not on the source.
    const int copy = roll.primaryNoteId ();
    EXPECT_NE (copy, a);
    EXPECT_DOUBLE_EQ (note (copy).start, 3.0);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({copy}));
}

TEST_F (GestureFixture, ALeftEdgeDragNeverPushesAStartPastItsEnd)
{
    // The longer note covers beats 0 to 4 and the shorter one 1 to 2. A shift of 3 suits the
    // first, which becomes 3 to 4, but would carry the second's start to beat 4, past its end.
    // That start stops 1/64 beat before the end.
    const int longer = add (noteOf (60, 0.0, 4.0));
    const int shorter = add (noteOf (62, 1.0, 1.0));
    roll.rollView.selectedNoteIds = {longer, shorter};
    const auto from = startOf (note (longer));
    pointer.gesture (from, from + beats (3.0, 0.0), {}, 6);
    EXPECT_DOUBLE_EQ (note (longer).start, 3.0);
    EXPECT_DOUBLE_EQ (note (longer).len, 1.0);
    EXPECT_DOUBLE_EQ (note (shorter).start, 2.0 - 1.0 / 64.0) << "the shorter note keeps its end";
    // A left-edge drag trades start against length, so start plus length has to come out the same
    // as before, even where the start was held back.
    EXPECT_DOUBLE_EQ (note (shorter).start + note (shorter).len, 2.0);
}

TEST_F (GestureFixture, ResizeKeepPutsOneEndPointUnderThePointerAndMovesItAfterwards)
{
    const int id = add (noteOf (60, 2.0, 1.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 0.0)}));
    const auto from = endOf (note (id));
    pointer.press (from);
    // One beat right and two rows up. The length doubles to 2, and since neither existing point
    // lies at the note's end, a third is added there carrying the pointer's offset of 2 semitones.
    pointer.dragTo (from + beats (1.0, 2.0));
    auto n = note (id);
    EXPECT_DOUBLE_EQ (n.len, 2.0);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_DOUBLE_EQ (n.PP.back ().t, 1.0);
    EXPECT_DOUBLE_EQ (n.PP.back ().p, 2.0);
    // Positions are measured from the press, not from the move before, so three rows up gives an
    // offset of 3 and not 5. The point added earlier in this drag is used again.
    pointer.dragTo (from + beats (1.0, 3.0));
    pointer.release ();
    n = note (id);
    ASSERT_EQ (n.PP.size (), 3u) << "the same end point moves, none is added";
    EXPECT_DOUBLE_EQ (n.PP.back ().p, 3.0);
    EXPECT_DOUBLE_EQ (roll.getNoteLength (), 2.0) << "the grabbed length is the next note's length";
}

TEST_F (GestureFixture, ResizeKeepSnapsTheEndPointToTheDividedOctavesSteps)
{
    // One step of a 19-step octave is 12 / 19, about 0.632 semitones. Two steps are 1.263, far
    // enough from 1 to tell this snapping apart from rounding to semitones.
    roll.setPitchDivision (19);
    const int id = add (noteOf (60, 2.0, 1.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 0.0)}));
    const auto from = endOf (note (id));
    const double step = 12.0 / 19.0;
    pointer.press (from);
    // The vertical distance is worked out through the geometry from the offset wanted, so it
    // points up by exactly two steps. Horizontally the pointer goes one beat, which doubles the
    // note's length and calls for a new end point.
    pointer.dragTo (from
                    + juce::Point<float> (
                        (float) g ().pixelsPerBeat (),
                        -(float) (g ().pitchOffsetToDeltaY (60.0, 0.0) - g ().pitchOffsetToDeltaY (60.0, 2.0 * step))));
    pointer.release ();
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_NEAR (n.PP.back ().p, 2.0 * step, 1e-6) << "two steps of 19, not the nearest semitone";
}

TEST_F (GestureFixture, ShiftAtTheFirstResizeEventStretchesForTheWholeDrag)
{
    const int id = add (noteOf (60, 2.0, 1.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 1.0)}));
    const auto from = endOf (note (id));
    pointer.press (from);
    // Set after the press and before the first drag event, which is where the choice between
    // keeping and stretching the curve is made.
    pointer.setModifiers (juce::ModifierKeys::shiftModifier);
    pointer.dragTo (from + beats (0.5, 0.0));
    EXPECT_EQ (roll.notices.title (), "Resize: Stretch");
    // Shift is let go in the middle of the drag. The point at 0.5 shows which mode went on:
    // stretched it stays at 0.5, whereas a kept curve would hold it at beat 2.5, which is 0.25 of
    // the longer note.
    pointer.setModifiers ({});
    pointer.dragTo (from + beats (1.0, 0.0));
    pointer.release ();
    const auto n = note (id);
    EXPECT_DOUBLE_EQ (n.len, 2.0);
    EXPECT_DOUBLE_EQ (n.PP[1].t, 0.5) << "stretched: the curve keeps its shape over the note";
}

TEST_F (GestureFixture, ClickOrDragAtThreeFourAndFivePixels)
{
    // Distances of 3, 4 and 5 px meet three different results: a new note, nothing, and a resize.
    // The pixel in between belongs to neither, so a slightly unsteady click does not turn into an
    // edit.
    struct Case
    {
        float px;
        int notesAfter;
        bool resized;
    } cases[] = {{3.0f, 2, false}, {4.0f, 1, false}, {5.0f, 1, true}};
    for (const auto& c : cases)
    {
        sequence.clear ();
        const int id = add (noteOf (60, 2.0, 1.0));
        const auto at = endOf (note (id)) + juce::Point<float> (4.0f, 0.0f);
        pointer.press (at);
        // Clears whatever the press itself armed and arms the new-note zone by hand, so the
        // distances are judged for this zone alone and not for another target near the note's end.
        roll.gestures.resetNoteGestures ();
        roll.gestures.armNewNoteZone (id);
        pointer.dragTo (at + juce::Point<float> (c.px, 0.0f));
        if (c.resized)
        {
            EXPECT_EQ (roll.gestures.activeGesture, 3) << c.px;
        }
        pointer.dragTo (at + juce::Point<float> (c.px, 0.0f));
        // The release comes back to 3 px at most. In the 4 px case the pointer therefore lets go
        // within the click range and still adds nothing: what counts is how far the drag has been,
        // not where it ended.
        pointer.release (at + juce::Point<float> (juce::jmin (c.px, 3.0f), 0.0f));
        EXPECT_EQ (sequence.getNoteCount (), c.notesAfter) << c.px << " px";
    }
}

TEST_F (GestureFixture, ABoxSelectsWhatItTouchesAndPutsTheViewBack)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (62, 4.0, 1.0));
    // A note well outside the box in both time and pitch, which has to stay out of the selection.
    add (noteOf (70, 10.0, 1.0));
    const auto from = juce::Point<float> (g ().beatToX (1.5), rowCentre (63.0));
    // Lies between the two notes: the first ends at beat 3, the second starts at 4, and row 61
    // holds neither. A change of this pixel can therefore come from the band and not from a note's
    // selected look.
    const juce::Point<int> inside ((int) g ().beatToX (3.5), (int) rowCentre (61.0)); // no note there
    const auto before = test::paintRoll (roll).getPixelAt (inside.x, inside.y);
    pointer.press (from, juce::ModifierKeys::ctrlModifier); // the Highlight Select modifier
    EXPECT_EQ (roll.gestures.activeGesture, 12);
    pointer.dragTo ({g ().beatToX (5.5), rowCentre (59.0)});
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a, b}));
    EXPECT_EQ (roll.primaryNoteId (), a) << "the lowest selected id becomes the current note";
    // The rubber band shows over the grid in the note marquee's blue.
    const auto during = test::paintRoll (roll).getPixelAt (inside.x, inside.y);
    // The colour is translucent, so the expected pixel is the old one with the band laid over it.
    // The two units of tolerance allow for rounding in the blend.
    const auto expected = before.overlaidWith (juce::Colour (0x2052a0ffu));
    EXPECT_NEAR (during.getBlue (), expected.getBlue (), 2);
    EXPECT_NEAR (during.getRed (), expected.getRed (), 2);
    EXPECT_GT (during.getBlue (), before.getBlue ());
    // Near the bottom edge the view scrolls; the release puts it back.
    pointer.dragTo ({g ().beatToX (5.5), (float) roll.getHeight () - 5.0f});
    // Scrolling is needed to reach rows outside the view, but it belongs to the drag: the scroll
    // position has to differ now and be exactly the old value after the release.
    EXPECT_NE (g ().scrollY, 55.0f);
    pointer.release ();
    EXPECT_EQ (g ().scrollY, 55.0f);
    EXPECT_FALSE (roll.rollView.gestures.marqueeActive) << "the release takes the band away";
}

// With the Cut tool the pointer over the grid draws its crosshair: dashed guides through it
// down to the bottom and across the note area; leaving the roll or another tool takes it away.
TEST_F (GestureFixture, TheCutToolAimsAlongACrosshairThroughThePointer)
{
    roll.setTool (3, 0);
    const juce::Point<float> at (g ().beatToX (6.25), rowCentre (64.0));
    const auto plain = test::paintRoll (roll);
    const int x = (int) std::floor (at.x), y = (int) std::floor (at.y);
    const auto differing = [&plain] (const juce::Image& image, juce::Point<int> from, juce::Point<int> step)
    {
        int count = 0;
        for (int i = 0; i < 40; ++i)
            count += image.getPixelAt (from.x + step.x * i, from.y + step.y * i)
                     != plain.getPixelAt (from.x + step.x * i, from.y + step.y * i);
        return count;
    };
    // Sends the move straight to the roll, with no button pressed. The guides follow the hover and
    // need no cut stroke under way.
    roll.mouseMove (pointer.event (at, {}, false));
    const auto aimed = test::paintRoll (roll);
    EXPECT_GE (differing (aimed, {x, y + 20}, {0, 1}), 15) << "the vertical guide, dashed";
    EXPECT_GE (differing (aimed, {x + 20, y}, {1, 0}), 15) << "the horizontal guide, dashed";
    EXPECT_EQ (differing (aimed, {x + 12, y + 20}, {0, 1}), 0) << "nothing beside it";
    const auto onGuide = aimed.getPixelAt (x, y + 21);
    EXPECT_GT (onGuide.getRed (), onGuide.getBlue ()) << "in amber";

    roll.mouseExit (pointer.event ({-4.0f, -4.0f}, {}, false));
    EXPECT_EQ (differing (test::paintRoll (roll), {x, y + 20}, {0, 1}), 0) << "gone with the pointer";
    // Brings the crosshair back after the exit, so the change of tool that follows has something
    // to remove.
    roll.mouseMove (pointer.event (at, {}, false));
    EXPECT_TRUE (roll.rollView.overlays.guidesVisible);
    roll.setTool (0, 0);
    EXPECT_FALSE (roll.rollView.overlays.guidesVisible) << "the crosshair is the Cut tool's";
}

TEST_F (GestureFixture, APlainNoteGrazedByTwoPixelsIsNotBoxed)
{
    const int id = add (noteOf (60, 2.0, 1.0));
    // The box is measured from the note as drawn and each trial covers the full height of its row,
    // so the overlap in time alone decides. Two pixels of overlap are too few and three are
    // enough, which keeps a note that merely touches the band out of the selection.
    const auto box = hit::noteBox (g (), note (id));
    auto inBox = [&] (float x1, float x2)
    { return hit::notesInBox (roll.rollView, x1, box.rowY, x2, box.rowY + box.rowH).count (id) != 0; };
    EXPECT_FALSE (inBox (box.x + box.w - 2.0f, box.x + box.w + 30.0f));
    EXPECT_TRUE (inBox (box.x + box.w - 3.0f, box.x + box.w + 30.0f));
}

TEST_F (GestureFixture, NoteAtBreaksTiesAsTheUserExpects)
{
    // Every case puts two notes under one probe, at beat 3 on row 60, and names the one that has
    // to win. The notes are given by index, as their ids do not exist until they are added.
    struct Case
    {
        const char* name;
        std::vector<NoteData> notes;
        int selected; // index, -1 none
        int focused;  // index, -1 none
        int winner;   // index
    };
    // The first four cases differ in one property each. The last two set rules against each other:
    // a selected note beats one that starts later, and the current note beats one that is both
    // selected and starts later.
    const Case cases[] = {
        {"higher key", {noteOf (60, 2.0, 2.0), noteOf (60, 2.0, 2.0).withMicroPitch (0.4)}, -1, -1, 1},
        {"later start", {noteOf (60, 2.5, 2.0), noteOf (60, 2.0, 2.0)}, -1, -1, 0},
        {"shorter", {noteOf (60, 2.0, 1.5), noteOf (60, 2.0, 2.0)}, -1, -1, 0},
        {"later in list", {noteOf (60, 2.0, 2.0), noteOf (60, 2.0, 2.0)}, -1, -1, 1},
        {"selected", {noteOf (60, 2.0, 2.0), noteOf (60, 2.5, 2.0)}, 0, -1, 0},
        {"current", {noteOf (60, 2.0, 2.0), noteOf (60, 2.5, 2.0)}, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        sequence.clear ();
        std::vector<int> ids;
        // Translates the indices of the table into real ids: position i in ids belongs to note i
        // of the case.
        for (const auto& n : c.notes)
            ids.push_back (add (n));
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = c.focused >= 0 ? ids[(size_t) c.focused] : -1;
        if (c.selected >= 0)
            roll.rollView.selectedNoteIds.insert (ids[(size_t) c.selected]);
        EXPECT_EQ (roll.noteAt (g ().beatToX (3.0), rowCentre (60.0)), ids[(size_t) c.winner]) << c.name;
    }
    sequence.clear ();
    const int id = add (noteOf (60, 2.0, 1.0));
    // The hit area includes its right edge. At beat 3, where the note ends, it still answers; one
    // pixel further it does not.
    EXPECT_EQ (roll.noteAt (g ().beatToX (3.0), rowCentre (60.0)), id) << "the right edge belongs to the note";
    EXPECT_EQ (roll.noteAt (g ().beatToX (3.0) + 1.0f, rowCentre (60.0)), -1);
    // A ghosted note is passed over by an ordinary hit test and is found when the last argument
    // asks for ghosts, so a caller has to request them on purpose.
    const int ghost = add (noteOf (50, 2.0, 1.0));
    sequence.setNoteGhost (ghost, true);
    roll.syncFromModel ();
    EXPECT_EQ (roll.noteAt (g ().beatToX (2.5), rowCentre (50.0)), -1);
    EXPECT_EQ (roll.noteAt (g ().beatToX (2.5), rowCentre (50.0), false, true), ghost);
}

TEST_F (GestureFixture, PointRadiiFollowTheirNeighbours)
{
    // Two points 10 px apart: radius max(4, 5) = 5; an isolated point: 12.
    const double tenPx = 10.0 / g ().pixelsPerBeat ();
    // The note is 4 beats long, so a distance of 10 px in beats is divided by 4 to give the place
    // along the note. The third point stands alone at the end.
    const int id =
        add (noteOf (60, 2.0, 4.0)
                 .withPitch ({gesturePoint (0.0, 0.0), gesturePoint (tenPx / 4.0, 0.0), gesturePoint (1.0, 0.0)}));
    const float y = rowCentre (60.0), x0 = g ().beatToX (2.0);
    // The radius is half the distance to the neighbour, but at least 4 px, so that two close
    // points do not cover each other: 4.5 px is inside the 5, and 5.5 px is not. The lone point is
    // found 11 px away, within its larger 12.
    EXPECT_EQ (roll.pitchPointAt (x0 - 4.5f, y), std::make_pair (id, 0));
    EXPECT_EQ (roll.pitchPointAt (x0 - 5.5f, y), std::make_pair (-1, -1));
    const float x2 = g ().beatToX (6.0);
    EXPECT_EQ (roll.pitchPointAt (x2 + 11.0f, y), std::make_pair (id, 2));
}

TEST_F (GestureFixture, TheLfoGeneratorsRangeHidesOnlyThePointsWellInsideIt)
{
    // The range runs from point 1 to point 4; a point 0.00005 past its start is no interior point.
    const int id = add (noteOf (60, 2.0, 4.0)
                            .withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.25, 0.0), gesturePoint (0.25005, 2.0),
                                         gesturePoint (0.5, 2.0), gesturePoint (0.75, 0.0), gesturePoint (1.0, 0.0)}));
    // The dialog's state is filled in by hand: the generator covers points 1 to 4, from a quarter
    // to three quarters of the note. Points strictly inside it belong to the generated wave and
    // cannot be grabbed while the dialog shows.
    auto& view = roll.rollView;
    view.lfoDialogShown = true;
    view.lfoDialogNoteId = id;
    view.lfo.generatorFirstIndex = 1, view.lfo.generatorLastIndex = 4;
    view.lfo.generatorSpanStart = 0.25, view.lfo.generatorSpanEnd = 0.75;
    auto at = [&] (double t, double p) {
        return juce::Point<float> (g ().beatToX (2.0 + 4.0 * t), rowCentre (60.0) + g ().pitchOffsetToDeltaY (60.0, p));
    };
    // Point 2 sits just past the start of the range but two semitones higher than point 1, so the
    // two can be told apart on screen although their times are almost equal.
    const auto nearStart = at (0.25005, 2.0), inside = at (0.5, 2.0);
    EXPECT_EQ (hit::pitchPointAt (view, nearStart.x, nearStart.y), std::make_pair (id, 2));
    EXPECT_EQ (hit::pitchPointAt (view, inside.x, inside.y), std::make_pair (-1, -1));
    // With the dialog closed the same place gives point 3 again, which shows that the point was
    // hidden by the dialog and not out of reach.
    view.lfoDialogShown = false;
    EXPECT_EQ (hit::pitchPointAt (view, inside.x, inside.y), std::make_pair (id, 3));
    view.lfoDialogNoteId = -1;
}

//============================================================================== hover and the status line
namespace
{
struct HoverFixture : GestureFixture
{
    // The hover clock in ms, which moves when a case adds to it. Tip delays and fades can then be
    // crossed in one step.
    double now = 1000.0;
    HoverFixture ()
    {
        // The roll is never put on a screen in these cases. assumeShowing makes its timed work
        // treat it as visible all the same.
        roll.tick.hiResClock = [this] { return now; };
        roll.tick.assumeShowing = true;
    }
    // A move without a press, sent directly to the roll. Hints and cursors are set as a
    // consequence, so a case reads them straight after this call.
    void moveTo (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        roll.mouseMove (pointer.event (at, mods, false));
    }
    // The status text is built on demand from the current hints and the tool. Asking for it here
    // changes neither, so a case can call it as often as it likes, also in its failure message.
    juce::String status () const
    {
        juce::String text;
        const juce::Drawable* icon = nullptr;
        roll.updateEraserHint (text, icon);
        return text;
    }
};
} // namespace

TEST_F (HoverFixture, ANotesEdgesShowTheThemedResizeArrowAndAPressKeepsIt)
{
    // The first two notes share a row and meet at beat 4, so their edges lie on the same pixel.
    // The third stands alone and shows the ordinary case.
    const int a = add (noteOf (60, 2.0, 2.0));
    const int b = add (noteOf (60, 4.0, 2.0)); // starts where a ends
    const int alone = add (noteOf (67, 8.0, 2.0));
    const auto colour = Theme::get ().currentSkin ().noteColour ();
    // Side 1 stands for a note's end and 0 for its start; the second flag picks the form for two
    // notes that meet. The arrow is drawn in the theme's note colour, so the expected cursor is
    // built from that same colour.
    auto arrow = [&] (int side, bool junction) { return roll.cursors.toolCursor (side, junction, colour); };
    const float meet = g ().beatToX (4.0), y = rowCentre (60.0);
    struct Case
    {
        juce::Point<float> at;
        int side;
        bool junction;
        int pressedNote;
        bool leftEdge;
    } cases[] = {
        {endOf (note (alone)), 1, false, alone, false},
        {startOf (note (alone)), 0, false, alone, true},
        {{meet - 1.0f, y}, 1, true, a, false}, // left of where two notes meet: the first one's end
        {{meet + 1.0f, y}, 0, true, b, true},  // right of it: the second one's start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pressedNote);
        // Each press selects its note. Without this the next case would start with a selected
        // note, which changes which edge is preferred.
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        moveTo (c.at);
        EXPECT_TRUE (roll.getMouseCursor () == arrow (c.side, c.junction));
        pointer.press (c.at);
        EXPECT_TRUE (roll.clicks.records.resizeActive);
        EXPECT_EQ (roll.clicks.records.resizeNoteId, c.pressedNote);
        EXPECT_EQ (roll.clicks.records.resizeLeftEdge, c.leftEdge);
        EXPECT_TRUE (roll.getMouseCursor () == arrow (c.side, c.junction)) << "the press keeps the hover's arrow";
        pointer.release ();
    }
    // The count covers four hovers, four presses and the expected cursors: they all share one
    // drawn set, since the colour did not change in between.
    EXPECT_EQ (roll.cursors.resizeBuilds, 1) << "drawn once for the theme's colour";
}

TEST_F (HoverFixture, TwoEdgesInReachWellApartKeepTheEdgeThePointerCameFrom)
{
    const int a = add (noteOf (60, 2.0, 2.0));
    // Five pixels expressed in beats at this zoom. The point halfway lies 2.5 px from either edge,
    // within reach of both, so position alone cannot decide between them.
    const double gap = 5.0 / g ().pixelsPerBeat ();
    const int b = add (noteOf (60, 4.0 + gap, 2.0)); // starts 5 px after a ends
    const float endX = g ().beatToX (4.0), startX = g ().beatToX (4.0 + gap), y = rowCentre (60.0);
    const juce::Point<float> between{(endX + startX) * 0.5f, y};
    const auto endArrow = roll.cursors.toolCursor (1, false, Theme::get ().currentSkin ().noteColour ());
    struct Case
    {
        juce::Point<float> from;
        const char* hint;
        int pressedNote;
        bool leftEdge;
    } cases[] = {
        {{endX - 5.0f, y}, "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped", a, false},
        {{startX + 5.0f, y}, "Drag: Extend/shorten  |  Alt+Drag: Unsnapped", b, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hint);
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        // The first move touches one edge from its own side and the second goes to the middle. The
        // edge met first is remembered: the picture is the end arrow both times, but the hint and
        // the press follow the remembered edge.
        moveTo (c.from);
        moveTo (between);
        EXPECT_TRUE (roll.getMouseCursor () == endArrow);
        EXPECT_EQ (roll.gestures.contextHint, c.hint);
        pointer.press (between);
        EXPECT_TRUE (roll.clicks.records.resizeActive);
        EXPECT_EQ (roll.clicks.records.resizeNoteId, c.pressedNote);
        EXPECT_EQ (roll.clicks.records.resizeLeftEdge, c.leftEdge);
        pointer.release ();
    }
}

TEST_F (HoverFixture, MidiInputAsksForTheRecordDotOrExplainsTriggerPlayback)
{
    const juce::String pencil = "(V) Pencil  |  LClick: Draw";
    struct Case
    {
        bool input;
        PlaybackMode mode;
        bool recording;
        const char* hint;
        juce::String startsWith;
        bool icon;
    };
    // The order of precedence, from the top: a hover hint, then the MIDI message, then the tool's
    // own text. In trigger mode the message stays even while a take is being recorded, whereas in
    // pattern mode recording removes it.
    const Case cases[] = {
        {false, PlaybackMode::pattern, false, "", pencil, true},
        {true, PlaybackMode::pattern, false, "", "MIDI in - press the transport RECORD dot to capture what you play.",
         false},
        {true, PlaybackMode::trigger, false, "",
         "MIDI in - TRIGGER mode: notes launch cues. Switch to AUTO to play and record them.", false},
        {true, PlaybackMode::trigger, true, "",
         "MIDI in - TRIGGER mode: notes launch cues. Switch to AUTO to play and record them.", false},
        {true, PlaybackMode::pattern, true, "", pencil, true}, // recording: the tool's text again
        {true, PlaybackMode::pattern, false, "Drag: Trim start", "Drag: Trim start", false}, // a hint wins
    };
    for (const auto& c : cases)
    {
        host.midiInput = c.input;
        host.playback = c.mode;
        host.recordingTake = c.recording;
        roll.gestures.hoverHint = c.hint;
        juce::String text;
        // Starts empty for each case, so a non-null icon afterwards was set by this call. The icon
        // comes with the tool's text and is missing with the others.
        const juce::Drawable* icon = nullptr;
        roll.updateEraserHint (text, icon);
        EXPECT_TRUE (text.startsWith (c.startsWith)) << text;
        EXPECT_EQ (icon != nullptr, c.icon) << text;
    }
    roll.gestures.hoverHint = {};
}

TEST_F (HoverFixture, ThePencilNamesWhatLiesUnderThePointerInTheStatusLine)
{
    const int plain = add (noteOf (60, 2.0, 2.0));
    // Points at the start, middle and end give three different targets on one note: beat 7 is a
    // point, beat 6.5 lies on the line between two, and the rest of the row is body.
    add (noteOf (64, 6.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 0.0), gesturePoint (1.0, 0.0)}));
    const auto n = note (plain);
    struct Case
    {
        juce::Point<float> at;
        const char* startsWith;
    } cases[] = {
        {endOf (n), "Drag: Extend/shorten end"},
        {startOf (n), "Drag: Trim start"},
        {bodyOf (n), "(V) Pencil  |  Note: Drag to move"},
        {{g ().beatToX (7.0), rowCentre (64.0)}, "(V) Pencil  |  Pitch Point: Drag to bend"},
        {{g ().beatToX (6.5), rowCentre (64.0)}, "(V) Pencil  |  Segment: Hold+Drag"},
        {{g ().beatToX (12.0), rowCentre (50.0)}, "(V) Pencil  |  Click: Place note"},
    };
    for (const auto& c : cases)
    {
        moveTo (c.at);
        EXPECT_TRUE (status ().startsWith (c.startsWith)) << status ();
    }
    // Nothing hinted: the tool's own text.
    roll.gestures.contextHint = {};
    // Clearing the context hint by hand leaves nothing from the hover, so the line falls back to
    // the tool's standing text.
    EXPECT_TRUE (status ().startsWith ("(V) Pencil  |  LClick: Draw  |  Shift+Drag: Set length")) << status ();
    // The hover hint wins over the context hint.
    roll.gestures.contextHint = "context";
    roll.gestures.hoverHint = "hover";
    EXPECT_EQ (status (), "hover");
}

TEST_F (HoverFixture, TheEndChevronLightsUnderThePointerAndWhileItsEndIsDragged)
{
    PitchPoint a, b;
    b.t = 1.0;
    const int id = sequence.addNote (noteOf (60, 2.0, 1.0).withPitch ({a, b}));
    roll.syncFromModel ();
    // The chevron belongs to a note that is selected and current and has a pitch curve, so all of
    // that is set before its box is asked for.
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    juce::Rectangle<float> box, hitBox;
    ASSERT_TRUE (hit::noteEndChevronBox (roll.rollView, roll.getNotes ().front (), box, hitBox));
    // The chevron's body, where the shape is filled whether it is lit or not.
    const auto probe = juce::Point<float> (box.getX () + box.getWidth () * 0.55f, box.getCentreY ()).toInt ();
    // Adds up the three colour channels at one place inside the filled shape. Comparing the sums
    // shows lighting up without tying the case to a particular colour.
    auto brightness = [&probe] (const juce::Image& image)
    {
        const auto c = image.getPixelAt (probe.x, probe.y);
        return c.getRed () + c.getGreen () + c.getBlue ();
    };
    // Sixty pixels above the chevron, so the idle picture is taken with the pointer near but on
    // nothing that lights.
    moveTo ({box.getCentreX (), box.getY () - 60.0f});
    const auto idle = paintOnce ();
    moveTo (box.getCentre ());
    EXPECT_EQ (roll.gestures.hoveredChevronNoteId, id);
    const auto lit = paintOnce ();
    test::writePng (lit, "roll-end-chevron-hot");
    EXPECT_GT (brightness (lit), brightness (idle) + 60) << "full strength and brighter under the pointer";

    // Dragged from the chevron, the note's end moves and the chevron stays lit.
    pointer.press (box.getCentre ());
    pointer.dragAlong (box.getCentre () + juce::Point<float> (30.0f, 0.0f), 4);
    ASSERT_TRUE (roll.gestures.resize.active);
    // Takes the hover away by hand. What lights the chevron in the next picture can then be the
    // running resize alone.
    roll.gestures.hoveredChevronNoteId = -1;
    roll.repaint ();
    EXPECT_EQ (roll.getNotes ().size (), 1u);
    // The lit note's id is worked out while painting, so a paint has to come before the value is
    // read, here and after the release.
    paintOnce ();
    EXPECT_EQ (roll.rollView.gestures.endHandleHotNoteId, id);
    pointer.release ();
    moveTo ({box.getCentreX (), box.getY () - 60.0f});
    paintOnce ();
    EXPECT_EQ (roll.rollView.gestures.endHandleHotNoteId, -1);
}

TEST_F (HoverFixture, TheEndEdgeToleranceFollowsTheNoteWidth)
{
    // 20 px wide: tolerance 3; 60 px wide: 6.
    const double px = 1.0 / g ().pixelsPerBeat ();
    // The widths are given in pixels and turned into beats, so they hold at whatever scale the
    // fixture uses. The two notes lie on different rows, out of each other's reach.
    const int narrow = add (noteOf (60, 2.0, 20.0 * px));
    const int wide = add (noteOf (50, 6.0, 60.0 * px));
    auto endX = [&] (int id) { return g ().beatToX (note (id).start + note (id).len); };
    // The same 5 px past the end is beyond the tolerance of 3 for the narrow note and within the 6
    // of the wide one. A fixed reach would cover too much of a short note's surroundings.
    moveTo ({endX (narrow) + 5.0f, rowCentre (60.0)});
    EXPECT_FALSE (roll.gestures.contextHint.startsWith ("Drag: Extend"));
    moveTo ({endX (wide) + 5.0f, rowCentre (50.0)});
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Drag: Extend")) << roll.gestures.contextHint;
}

TEST_F (HoverFixture, TheCtrlTipShowsAfter450MsOverEmptyGridOnly)
{
    const auto empty = juce::Point<float> (g ().beatToX (12.0), rowCentre (50.0));
    roll.gestures.hoverTipAnchor = empty;
    // Proposes the tip the way a hover would, over a place with no note. commandModifier is Ctrl
    // on Linux and Windows, which matches the wording of the tip.
    auto propose = [&] (juce::ModifierKeys mods) { roll.gestures.updateToolHint (mods, empty); };
    propose (juce::ModifierKeys::commandModifier);
    EXPECT_EQ (roll.gestures.hoverTipText, "Ctrl + drag: select notes");
    EXPECT_EQ (roll.gestures.hoverTipDetail, "Ctrl + right-drag: select points");
    // The stored value is the time at which the tip is due and not a delay, so it can be compared
    // with the clock on every tick.
    EXPECT_DOUBLE_EQ (roll.gestures.hoverTipShowMs, now + 450.0);
    propose (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (roll.gestures.hoverTipText.isEmpty ()) << "Shift as well removes the tip";
}

TEST_F (HoverFixture, TheTipStaysInsideTheRoll)
{
    // An anchor close to the bottom right corner: the tip has to go to the left of it and above.
    // For an anchor at the top edge there is no room above, and the tip stops 2 px below the edge.
    roll.gestures.hoverTipAnchor = {1190.0f, 690.0f};
    const auto r = roll.gestures.tipBoundsFor ("Ctrl + drag: select notes", "Ctrl + right-drag: select points");
    EXPECT_LT (r.getRight (), 1190);
    EXPECT_LT (r.getBottom (), 690);
    roll.gestures.hoverTipAnchor = {10.0f, 0.0f};
    EXPECT_GE (roll.gestures.tipBoundsFor ("a", "b").getY (), 2);
}

TEST_F (HoverFixture, TheTipIsRepaintedWhereItIsDrawn)
{
    const auto empty = juce::Point<float> (g ().beatToX (12.0), rowCentre (50.0));
    roll.gestures.updateToolHint (juce::ModifierKeys::commandModifier, empty);
    ASSERT_EQ (roll.gestures.hoverTipText, "Ctrl + drag: select notes");
    now += 500.0;
    // The second call comes 500 ms later, past the delay of 450, so the tip is due and its area is
    // asked to be repainted. The first call had just set the text and the time.
    roll.gestures.updateToolHint (juce::ModifierKeys::commandModifier, empty);
    const auto asked = roll.gestures.hoverTipPaintedBounds;
    paintOnce ();
    ASSERT_TRUE (roll.gestures.hoverTipPainted);
    const auto drawn = roll.painter.painted.hoverTipBounds;
    // The area asked for has to hold the whole tip, or parts of it would stay on screen or be
    // missing. The two checks after it keep that area within 2 px of the drawn size.
    EXPECT_TRUE (asked.contains (drawn)) << "the tip's own font and scale";
    EXPECT_LE (asked.getWidth () - drawn.getWidth (), 2);
    EXPECT_LE (asked.getHeight () - drawn.getHeight (), 2);
}

TEST_F (HoverFixture, ThePlayheadEdgeTest)
{
    add (noteOf (60, 2.0, 1.0));
    // The method remembers the beat of the call before, so the order of these calls matters. It
    // looks at the stretch after the previous beat up to and including the new one: 1.5 to 2.0
    // meets the start at 2, and 2.0 to 2.5 does not count it again.
    EXPECT_TRUE (roll.gestures.playheadCrossedNoteEdge (0.5)) << "first call";
    EXPECT_FALSE (roll.gestures.playheadCrossedNoteEdge (1.5));
    EXPECT_TRUE (roll.gestures.playheadCrossedNoteEdge (2.0)) << "reaches the start exactly";
    EXPECT_FALSE (roll.gestures.playheadCrossedNoteEdge (2.5));
    EXPECT_TRUE (roll.gestures.playheadCrossedNoteEdge (1.0)) << "a jump back";
}

TEST_F (HoverFixture, TheStampsStatusLineNamesTheAuditionKeyAsSet)
{
    auto& settings = AppSettings::instance ();
    // The settings are shared by the whole process, so the old key is kept and written back at the
    // end; otherwise later cases would see the changed one.
    const auto saved = settings.stampAuditionKey;
    roll.setTool (5, 0);
    roll.gestures.hoverHint = roll.gestures.contextHint = {};
    EXPECT_TRUE (status ().contains ("  |  Click: Place  |  Shift+Space / Hold Space: Preview active chord  |  "))
        << status ();
    // The setting holds the key as JUCE's own text description. The status line shows it in its
    // own spelling, Alt+F2, and has to pick up the change with no further call.
    settings.stampAuditionKey =
        juce::KeyPress (juce::KeyPress::F2Key, juce::ModifierKeys::altModifier, 0).getTextDescription ();
    EXPECT_TRUE (status ().contains ("  |  Click: Place  |  Alt+F2 / Hold Space: Preview active chord  |  "))
        << status ();
    settings.stampAuditionKey = saved;
    roll.setTool (0, 0);
}

TEST_F (HoverFixture, TheDragMidiButtonsHintComesWithTheDragOutIcon)
{
    add (noteOf (60, 2.0, 1.0));
    // The button's rectangle is stored by the painter, so a paint is needed before it can be
    // pointed at.
    paintOnce ();
    const auto button = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (button.isEmpty ());
    const juce::Drawable* icon = nullptr;
    juce::String text;
    moveTo (button.getCentre ());
    roll.updateEraserHint (text, icon);
    EXPECT_TRUE (text.endsWith ("Click: export options")) << text;
    ASSERT_NE (roll.getIconArt ().dragOutIcon (), nullptr);
    EXPECT_EQ (icon, roll.getIconArt ().dragOutIcon ());
    EXPECT_NE (icon, roll.getIconArt ().icon (0));
    // The drag-out icon is drawn: some of its strokes cover an empty image.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        // The inner block ends the Graphics object before the pixels are read, so that all drawing
        // has reached the image.
        juce::Graphics gr (image);
        icon->draw (gr, 1.0f);
    }
    // Counts pixels that are more than half opaque. Over 40 of the 576 means that strokes are
    // really there, without fixing their exact shape.
    int covered = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            covered += image.getPixelAt (x, y).getAlpha () > 128 ? 1 : 0;
    EXPECT_GT (covered, 40);

    // Away from the button, the Pencil's hint has the Pencil's icon.
    moveTo ({g ().beatToX (12.0), rowCentre (50.0)});
    roll.updateEraserHint (text, icon);
    EXPECT_EQ (icon, roll.getIconArt ().icon (0)) << text;
}

TEST_F (HoverFixture, TheLaneSubModesPointAtLanePointsAndTrimNoStarts)
{
    const int id = add (noteOf (60, 2.0, 4.0));
    std::vector<AutomationPoint> lane (3);
    // Three points across the 4-beat note: 0.5 at its start, 0.8 in the middle at beat 4, and 0.5
    // at its end. The middle one is the target below.
    lane[0].v = 0.5, lane[1].t = 0.5, lane[1].v = 0.8, lane[2].t = 1.0, lane[2].v = 0.5;
    sequence.setPressurePoints (id, lane);
    roll.syncFromModel ();
    // The lane is five rows high above its baseline, so a value of 0.8 lies four rows up. The
    // probe uses the same arithmetic as the drawing and lands on the point.
    const juce::Point<float> onPoint{g ().beatToX (4.0),
                                     roll.clicks.laneBaseline (note (id)) - 5.0f * g ().pixelsPerRow () * 0.8f};
    const auto start = startOf (note (id));
    struct Case
    {
        int subMode;
        juce::Point<float> at;
        // The same place means different things by sub-mode: the lane point answers in sub-mode 2
        // and not in 0, and the note's start can be trimmed in 0 and in none of the others.
        bool pointing, trimsStart;
    } cases[] = {
        {2, onPoint, true, false}, {0, onPoint, false, false}, {0, start, false, true},
        {1, start, false, false},  {2, start, false, false},   {3, start, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.subMode);
        roll.clicks.pencilSubMode = c.subMode;
        roll.gestures.contextHint = {};
        moveTo (c.at);
        EXPECT_EQ (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.pointing);
        EXPECT_EQ (roll.gestures.contextHint.startsWith ("Drag: Trim start"), c.trimsStart)
            << roll.gestures.contextHint;
    }
    roll.clicks.pencilSubMode = 0;
}

TEST_F (HoverFixture, TheOpenSaveAsPatternPanelShowsWhichOfItsPartsTakeAClick)
{
    // The panel works with a pointer to this library, so the library has to exist before the panel
    // opens. Its one tag gives the panel a chip beside the one that adds a new tag.
    StampLibrary library;
    library.tagList = {"bass"};
    auto& panel = roll.saveAsPattern;
    panel.library = &library;
    const int a = add (noteOf (60, 0.0, 1.0));
    roll.rollView.selectedNoteIds = {a};
    // Opens the panel by the result id of the note menu, as a choice in the menu would, with the
    // note it was opened on.
    roll.menus.handleNoteMenuResult (25, a);
    ASSERT_TRUE (panel.isOpen ());
    const auto l = panel.layout ();
    using C = juce::MouseCursor;
    const struct
    {
        juce::Point<float> at;
        C::StandardCursorType cursor;
    } cases[] = {
        {l.save.getCentre (), C::PointingHandCursor},
        {l.cancel.getCentre (), C::PointingHandCursor},
        {l.tagChips.front ().getCentre (), C::PointingHandCursor},
        {l.tagChips.back ().getCentre (), C::PointingHandCursor}, // "+ Add"
        {l.nameField.getCentre (), C::IBeamCursor},
        {l.panel.getTopLeft () + juce::Point<float> (6.0f, 6.0f), C::NormalCursor},
        {l.panel.getTopLeft () - juce::Point<float> (20.0f, 0.0f), C::NormalCursor},
    };
    // Runs through the same places with two tools. The panel lies above the grid, so its cursors
    // must not depend on which tool is active underneath.
    for (const int tool : {0, 5})
    {
        roll.setTool (tool, 0);
        for (const auto& c : cases)
        {
            moveTo (c.at);
            EXPECT_TRUE (roll.getMouseCursor () == C (c.cursor)) << tool << " at " << c.at.toString ();
        }
    }
    panel.closeSaveAsPatternPanel ();
    roll.setTool (0, 0);
}

//============================================================================== wheel and zoom
TEST_F (GestureFixture, ThePointsBoxTakesItsCentreOrItsBorderToThePointer)
{
    roll.setTool (1, 0);
    const auto flat = [] (double t) { return gesturePoint (t, 0.0); };
    // Builds a flat note over beats 0 to 4 with a point on every beat and selects the three inner
    // ones, so the box runs from beat 1 to beat 3. It is called again before the second part,
    // because the first has moved the points.
    const auto make = [&]
    {
        sequence.clear ();
        const int id =
            add (noteOf (60, 0.0, 4.0).withPitch ({flat (0.0), flat (0.25), flat (0.5), flat (0.75), flat (1.0)}));
        roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}};
        roll.rollView.gestures.pointGroupSelected = true;
        return id;
    };
    // Turns the points into absolute beats and pitches. Moving points may refit the note's start
    // and length, so the fractions stored in the note would be hard to compare directly.
    const auto beatsAndPitches = [this] (int id)
    {
        std::vector<std::pair<double, double>> out;
        const auto n = note (id);
        for (const auto& p : n.PP)
            out.push_back ({n.start + n.len * p.t, n.exactPitch () + p.p});
        return out;
    };
    // Searches from a place in small steps until the wanted handle answers: 8 is the inside of the
    // box and 3 its right border. With a step of zero it simply checks the starting place, up to
    // 400 times.
    const auto handleNear = [this] (int which, juce::Point<float> from, juce::Point<float> step)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto at = from + step * (float) i;
            if (hit::pointBoxHandleAt (roll.rollView, at.x, at.y, true, roll.rollView.selectedSegments) == which)
                return at;
        }
        ADD_FAILURE () << "no handle " << which;
        return from;
    };

    // A move grabbed off the centre: the box's centre (beat 2, pitch 60) goes to the pointer.
    int id = make ();
    paintOnce ();
    const juce::Point<float> centre{g ().beatToX (2.0), rowCentre (60.0)};
    ASSERT_EQ (handleNear (8, centre, {}), centre);
    const auto offCentre = centre + juce::Point<float> (6.0f, 0.0f);
    ASSERT_EQ (handleNear (8, offCentre, {}), offCentre);
    // Alt frees the move from the grid, since 2.9 is no quarter beat. The grab is 6 px off the
    // centre, and that offset is dropped: the centre itself goes to the pointer, so each point
    // moves by 0.9 beats and up 2 semitones.
    pointer.press (offCentre, juce::ModifierKeys::altModifier);
    pointer.dragAlong ({g ().beatToX (2.9), rowCentre (62.0)}, 3);
    pointer.release ();
    auto moved = beatsAndPitches (id);
    ASSERT_EQ (moved.size (), 5u);
    for (int k = 1; k <= 3; ++k)
    {
        EXPECT_NEAR (moved[(size_t) k].first, 0.9 + k, 1e-4) << k;
        EXPECT_NEAR (moved[(size_t) k].second, 62.0, 1e-4) << k;
    }

    // A scale from the right border: the selection's right edge goes to the pointer's beat.
    id = make ();
    paintOnce ();
    // Looks to the right from the centre in steps of one pixel, as the border's distance depends
    // on the size of the points.
    const auto right = handleNear (3, centre, {1.0f, 0.0f});
    pointer.press (right);
    pointer.dragAlong ({g ().beatToX (3.5), right.y}, 3);
    pointer.release ();
    const auto scaled = beatsAndPitches (id);
    ASSERT_EQ (scaled.size (), 5u);
    // The left side stays at beat 1 while the right goes from 3 to 3.5, a factor of 2.5 / 2 =
    // 1.25. The middle point, one beat from the left, lands on 1 + 1.25 = 2.25.
    EXPECT_NEAR (scaled[1].first, 1.0, 1e-4);
    EXPECT_NEAR (scaled[2].first, 2.25, 1e-4);
    EXPECT_NEAR (scaled[3].first, 3.5, 1e-4);
    roll.rollView.selectedPoints.clear ();
    roll.setTool (0, 0);
}

TEST_F (GestureFixture, AFreeTransformStretchMultipliesPitchPointsPastTheBendRange)
{
    // Zoomed out to 64 rows with pitch 122 at the top, so that the box from 60 to 100 and the 20
    // rows above it are all on screen.
    roll.setView (0.0f, 5.0f, 2.0f, 2.0f);
    roll.setTool (2, 0);
    const int low = add (noteOf (60, 0.0, 2.0));
    const int bent = add (noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (1.0, 40.0)}));
    roll.rollView.selectedNoteIds = {low, bent};
    paintOnce ();
    // The case needs a result outside the bend range. If the range were 60 or more, the expected
    // offset would fit inside it and show nothing.
    ASSERT_LT (roll.bendRangeSemitones (), 60.0);
    const auto box = hit::selectionBoundsRect (roll.rollView);
    juce::Point<float> top;
    // Finds the top handle by trying heights every half pixel. The origin serves as the mark for
    // not found, and the extra pixel puts the grab inside the handle and not on its rim.
    for (float y = 0.0f; y < (float) roll.getHeight () && top.isOrigin (); y += 0.5f)
        if (hit::selectionBoxHandleAt (roll.rollView, box.getCentreX (), y) == 1)
            top = {box.getCentreX (), y + 1.0f};
    ASSERT_FALSE (top.isOrigin ());
    // The box spans 60..100; its top dragged 20 rows up makes it 1.5 times as tall.
    pointer.press (top);
    pointer.dragAlong (top - juce::Point<float> (0.0f, 20.0f * g ().pixelsPerRow ()), 4);
    pointer.release ();
    // The box grows from 40 to 60 semitones, so the point's offset of 40 becomes 60. The low note
    // at the bottom of the box is the fixed side.
    const auto n = note (bent);
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_NEAR (n.PP[1].p, 60.0, 1e-6) << "multiplied, not held inside the bend range";
}

TEST_F (GestureFixture, ZoomsStayInsideTheirLimitsAndKeepTheBeatUnderThePointer)
{
    // The pivot is the pixel where beat 10 lies. After a zoom by 1.5 the scroll has to have moved
    // so that the same pixel still shows that beat.
    const float x = g ().beatToX (10.0);
    roll.zoomXAt (x, 1.5f);
    EXPECT_NEAR (g ().xToBeat (x), 10.0, 1e-3);
    // Extreme factors drive each zoom to its limits: 1 to 128 across and 0.5 to 42 down. A request
    // beyond a limit stops at it exactly.
    roll.zoomXAt (x, 1.0e-6f);
    EXPECT_EQ (g ().zoomX, 1.0f);
    roll.zoomXAt (x, 1.0e6f);
    EXPECT_EQ (g ().zoomX, 128.0f);
    roll.zoomYAt (300.0f, 1.0e-6f);
    EXPECT_EQ (g ().zoomY, 0.5f);
    roll.zoomYAt (300.0f, 1.0e6f);
    EXPECT_EQ (g ().zoomY, 42.0f);
    // Left of the keys the grid's left edge stays put.
    roll.setView (4.0f, 55.0f, 2.0f, 5.12f);
    // x = 10 lies over the keys column, where there is no beat under the pointer. The pivot is
    // then the grid's left edge, so the scroll of 4 stays as it was.
    roll.zoomXAt (10.0f, 2.0f);
    EXPECT_NEAR (g ().scrollX, 4.0f, 1e-4);
}

TEST_F (GestureFixture, TheWheelScrollsZoomsAndIgnoresMomentumAfterAZoom)
{
    // The last flag marks an event as momentum, which some devices go on sending after the fingers
    // have left. The position is fixed over the grid, so the kind of event alone makes the
    // difference.
    auto wheel = [&] (float dx, float dy, juce::ModifierKeys mods, bool inertial = false)
    {
        juce::MouseWheelDetails w{dx, dy, false, false, inertial};
        roll.mouseWheelMove (pointer.event ({600.0f, 400.0f}, mods, false), w);
    };
    const auto view0 = roll.getView ();
    wheel (0.0005f, 0.0005f, {});
    EXPECT_EQ (roll.getView ().scrollY, view0.scrollY) << "below 0.001 nothing happens";
    wheel (0.0f, 1.0f, {});
    // 25 rows are visible, so one notch moves the view by 2.5 rows, from 55 to 52.5. Wheel up
    // lowers the scroll value and brings higher pitches into view.
    EXPECT_NEAR (g ().scrollY, 55.0f - 25.0f * 0.1f, 1e-4) << "a stepped wheel: a tenth of the visible rows";
    wheel (0.0f, 1.0f, juce::ModifierKeys::commandModifier);
    EXPECT_GT (g ().zoomX, 2.0f);
    const float zx = g ().zoomX;
    // An amount this small would otherwise alter the zoom by a hair at each event, so the value is
    // compared exactly.
    wheel (0.0f, 0.0002f, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (g ().zoomX, zx) << "a tiny zoom delta changes nothing";
    wheel (0.0f, 1.0f, juce::ModifierKeys::commandModifier, true);
    EXPECT_EQ (g ().zoomX, zx) << "momentum never zooms";
    const float sy = g ().scrollY;
    // Momentum that began with a zoom would go on as a scroll once the key is let go. It comes
    // right after a zoom here and has to be swallowed.
    wheel (0.0f, 1.0f, {}, true);
    EXPECT_EQ (g ().scrollY, sy) << "momentum right after a zoom does not scroll";
    wheel (0.0f, 1.0f, juce::ModifierKeys::altModifier);
    EXPECT_GT (g ().zoomY, 5.12f);

    // Shift scrolls sideways; past the end only a quarter of the overshoot.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    // At a horizontal zoom of 2 half the timeline is visible, so the last full view begins at its
    // middle.
    const double max = g ().timelineBeats - g ().timelineBeats / 2.0;
    roll.setView ((float) max, 55.0f, 2.0f, 5.12f);
    wheel (0.0f, -1.0f, juce::ModifierKeys::shiftModifier);
    // With 32 beats visible a notch is 8 % of them, 2.56 beats. Past the end a quarter of that is
    // left, 0.64 beats.
    EXPECT_NEAR (g ().scrollX, max + 32.0 * 0.08 * 0.25, 1e-3);
}

TEST_F (GestureFixture, OpenPanelsTakeTheWheelBeforeTheGrid)
{
    auto wheel = [&] (float dy)
    {
        juce::MouseWheelDetails w{0.0f, dy, false, false, false};
        roll.mouseWheelMove (pointer.event ({600.0f, 400.0f}, {}, false), w);
    };
    const float scrollY = g ().scrollY;
    struct Case
    {
        const char* name;
        std::function<void ()> open;
        std::function<float ()> offset;
        float afterDown, afterUp; // one notch down (dy -1), then three up
    };
    // The limits of the first two panels are set by hand, since nothing paints here. One notch
    // down moves the list by 80 of its 100 and would move the preferences by 60, but they stop at
    // their limit of 50.
    const Case cases[] = {
        {"shortcut list, 80 px a notch, 0..max",
         [&]
         {
             roll.panels.shortcutsOverlayOpen = true;
             roll.painter.painted.shortcutScrollMax = 100.0f;
         },
         [&] { return roll.panels.shortcutListScroll; }, 80.0f, 0.0f},
        {"preferences body, 60 px a notch at 100 %",
         [&]
         {
             roll.panels.preferencesOpen = true;
             roll.preferences.layout.maxScroll = 50.0f;
         },
         [&] { return roll.preferences.scroll; }, 50.0f, 0.0f},
        {"playback settings body, capped at its next paint", [&] { roll.panels.playbackSettingsOpen = true; },
         [&] { return roll.modals.playbackScroll; }, 60.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Closes all three before opening the next, so that the wheel can reach just the panel of
        // this case.
        roll.panels.shortcutsOverlayOpen = roll.panels.preferencesOpen = roll.panels.playbackSettingsOpen = false;
        c.open ();
        wheel (-1.0f);
        EXPECT_FLOAT_EQ (c.offset (), c.afterDown) << c.name;
        // Three notches up ask for more than was scrolled before, so the offset has to stop at 0
        // and not turn negative.
        wheel (3.0f);
        EXPECT_FLOAT_EQ (c.offset (), c.afterUp) << c.name;
        EXPECT_EQ (g ().scrollY, scrollY) << c.name << ": the grid stays";
    }
}

TEST_F (GestureFixture, TheSelectToolMovesTheSelectionByGridStepsAndShiftCopiesIt)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (64, 3.0, 1.0));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {a, b};
    auto pushes = sequence.getUndoPushCount ();
    const auto from = bodyOf (note (a));
    // The drag of 1.1 beats is rounded to 1.0 and the same change is given to both notes, so their
    // distance stays. The pitch goes up by the two rows.
    pointer.gesture (from, from + beats (1.1, 2.0));
    EXPECT_DOUBLE_EQ (note (a).start, 3.0) << "the change snaps to the grid";
    EXPECT_EQ (note (a).nn, 62);
    EXPECT_DOUBLE_EQ (note (b).start, 4.0);
    EXPECT_EQ (note (b).nn, 66);
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);

    pushes = sequence.getUndoPushCount ();
    const auto at = bodyOf (note (a));
    pointer.press (at, juce::ModifierKeys::shiftModifier);
    // About 4.24 px from the press, below the 5 px from which copies are made, so a Shift click
    // that trembles leaves the notes alone.
    pointer.dragTo (at + juce::Point<float> (3.0f, 3.0f));
    EXPECT_EQ (sequence.getNoteCount (), 2) << "4.2 px: no copies yet";
    // Five beats left would take the copies to -2 and -1. Each is held at 0 by itself, so both end
    // up at the same beat although their sources are a beat apart.
    pointer.dragAlong (at + beats (-5.0, 0.0), 4);
    pointer.release ();
    ASSERT_EQ (sequence.getNoteCount (), 4);
    EXPECT_DOUBLE_EQ (note (a).start, 3.0) << "the sources stay";
    EXPECT_DOUBLE_EQ (note (b).start, 4.0);
    ASSERT_EQ (roll.rollView.selectedNoteIds.size (), 2u);
    // The selection is a set ordered by id, which says nothing about time, so the starts are
    // collected and sorted before they are compared.
    std::vector<double> starts;
    for (int id : roll.rollView.selectedNoteIds)
        starts.push_back (note (id).start);
    std::sort (starts.begin (), starts.end ());
    EXPECT_EQ (starts, std::vector<double> ({0.0, 0.0})) << "each copy stops at beat 0 on its own";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
}

TEST_F (GestureFixture, APencilDragMovesTheNoteItDrewAndShiftLengthensIt)
{
    roll.setNoteLength (1.0);
    const auto pushes = sequence.getUndoPushCount ();
    // Beat 2.1 snaps to 2.0, and the note exists as soon as the button is down. Everything that
    // follows edits this note until the release, which is why the whole drag is one undo step.
    pointer.press ({g ().beatToX (2.1), rowCentre (60.0)});
    ASSERT_EQ (sequence.getNoteCount (), 1);
    const int id = roll.primaryNoteId ();
    EXPECT_DOUBLE_EQ (note (id).start, 2.0);
    pointer.dragTo ({g ().beatToX (3.1), rowCentre (62.0)});
    EXPECT_DOUBLE_EQ (note (id).start, 3.0);
    EXPECT_EQ (note (id).nn, 62);
    EXPECT_DOUBLE_EQ (note (id).len, 1.0) << "a plain drag moves";

    pointer.setModifiers (juce::ModifierKeys::shiftModifier);
    // Shift changes from moving to setting the length. The pointer is 0.05 beats after the start,
    // less than the smallest length on this grid, so the length is held at 0.25.
    pointer.dragTo ({g ().beatToX (3.05), rowCentre (62.0)});
    EXPECT_DOUBLE_EQ (note (id).len, 0.25) << "never below the grid's quarter beat";
    EXPECT_DOUBLE_EQ (note (id).start, 3.0) << "Shift keeps the start";
    pointer.setModifiers (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    pointer.dragTo ({g ().beatToX (3.01), rowCentre (62.0)});
    EXPECT_DOUBLE_EQ (note (id).len, 1.0 / 32.0) << "Alt: down to 1/32 beat";
    // Still with Alt, so the end follows the pointer freely: 4.5 - 3.0 gives 1.5 beats. The length
    // has to recover from the shortest value within the same drag.
    pointer.dragTo ({g ().beatToX (4.5), rowCentre (62.0)});
    pointer.release ();
    EXPECT_NEAR (note (id).len, 1.5, 1e-3);
    EXPECT_NEAR (roll.getNoteLength (), 1.5, 1e-3) << "a lengthened note's length is the next one's";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (GestureFixture, AltPullsMirroredHandlesOutOfAPointOnThePointersSide)
{
    const int id =
        add (noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0), gesturePoint (0.5, 0), gesturePoint (1.0, 0)}));
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0)};
    ASSERT_EQ (roll.pitchPointAt (at.x, at.y), std::make_pair (id, 1));
    // Handle lengths are stored as fractions of the note's width, so pixel distances are divided
    // by the width of the whole note, beats 2 to 4.
    const float width = g ().beatToX (4.0) - g ().beatToX (2.0);
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at, juce::ModifierKeys::altModifier);
    pointer.dragTo (at + juce::Point<float> (-2.0f, 0.0f));
    EXPECT_DOUBLE_EQ (note (id).PP[1].hix, 0.0) << "under 4 px nothing is pulled";
    // The side is chosen by the direction of the pull. To the left the in-handle goes to the
    // pointer at -20 px, and the out-handle takes the opposite value.
    pointer.dragTo (at + juce::Point<float> (-20.0f, 0.0f));
    auto p = note (id).PP[1];
    EXPECT_NEAR (p.hix, -20.0 / width, 1e-4) << "pulled left: the in-handle follows";
    EXPECT_NEAR (p.hox, 20.0 / width, 1e-4) << "and the out-handle mirrors it";
    pointer.setModifiers (juce::ModifierKeys::shiftModifier);
    // Crossing to the other side in the same drag changes which handle leads. The pull is 30 px
    // across and 6 px up, so Shift keeps the horizontal part and drops the vertical one from both
    // handles.
    pointer.dragTo (at + juce::Point<float> (30.0f, -6.0f));
    pointer.release ();
    p = note (id).PP[1];
    EXPECT_NEAR (p.hox, 30.0 / width, 1e-4) << "pulled right: the out-handle follows";
    EXPECT_DOUBLE_EQ (p.hoy, 0.0) << "Shift keeps the handle on its main axis";
    EXPECT_DOUBLE_EQ (p.hiy, 0.0);
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_DOUBLE_EQ (note (id).PP[1].hox, 0.0);
}

TEST_F (GestureFixture, AnAltDragOnASegmentBendsItThroughThePointer)
{
    const int id =
        add (noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0), gesturePoint (0.5, 0), gesturePoint (1.0, 0)}));
    // Beat 2.5 is the middle of the first segment, which covers beats 2 to 3. The check after it
    // makes sure that no point is hit there, as Alt on a point would pull handles out instead.
    const juce::Point<float> at{g ().beatToX (2.5), rowCentre (60.0)};
    ASSERT_EQ (roll.pitchPointAt (at.x, at.y).first, -1);
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at, juce::ModifierKeys::altModifier);
    pointer.dragTo (at + juce::Point<float> (0.0f, -2.0f * g ().pixelsPerRow ()));
    auto n = note (id);
    // The segment is half the note long, so its middle is 0.25 of the note from either end: 0.25
    // for the first point's out-handle and -0.25 for the second's in-handle. Both rise by the two
    // rows dragged.
    EXPECT_NEAR (n.PP[0].hox, 0.25, 1e-3) << "f = 0.5 of the 0.5 long segment";
    EXPECT_NEAR (n.PP[0].hoy, 2.0, 1e-3);
    EXPECT_NEAR (n.PP[1].hix, -0.25, 1e-3);
    EXPECT_NEAR (n.PP[1].hiy, 2.0, 1e-3);
    EXPECT_TRUE (n.PP[0].broken && n.PP[1].broken);
    EXPECT_EQ (roll.rollView.selectedSegments, (std::set<std::pair<int, int>> ({{id, 0}})));
    // Beat 1 lies before the note, so the share of the segment is held at 0.05, which gives 0.05 *
    // 0.5 = 0.025. A share of zero would fold the handle onto the point.
    pointer.dragTo ({g ().beatToX (1.0), at.y});
    pointer.release ();
    n = note (id);
    EXPECT_NEAR (n.PP[0].hox, 0.05 * 0.5, 1e-3) << "f stays at 0.05 or more";
    EXPECT_EQ (n.PP.size (), 3u) << "a drag adds no point";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
}

TEST_F (GestureFixture, AnAltClickOnANoteAddsAPitchPointWhereItWasPressed)
{
    const int id = add (noteOf (60, 2.0, 1.0));
    roll.pitchSnapping = false;
    const auto pushes = sequence.getUndoPushCount ();
    // A little off the grid and 0.3 rows above the centre: the time has to snap from 2.55 to 2.5,
    // and the pitch, with pitch snapping off, has to stay between the rows.
    const juce::Point<float> at{g ().beatToX (2.55), rowCentre (60.0) - 0.3f * g ().pixelsPerRow ()};
    pointer.press (at, juce::ModifierKeys::altModifier);
    pointer.release (at);
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 3u) << "the flat curve the press gave it and the point";
    EXPECT_NEAR (n.PP[1].t, 0.5, 1e-9) << "on the grid";
    EXPECT_NEAR (n.PP[1].p, 0.3, 0.05) << "where it was pressed (to the pixel)";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    // The undo happens on the sequence, so the roll is synced before the next press. Both the
    // point and the flat curve that the press created have to be gone.
    sequence.undo ();
    EXPECT_TRUE (note (id).PP.empty ());
    roll.syncFromModel ();

    // Moved more than 4 px, the press bends the flat curve it gave the note and adds no point.
    pointer.press (at, juce::ModifierKeys::altModifier);
    pointer.dragTo (at + juce::Point<float> (0.0f, 6.0f));
    pointer.release ();
    EXPECT_EQ (note (id).PP.size (), 2u);
    roll.pitchSnapping = true;
}

TEST_F (GestureFixture, ADoubleClickAddsAPointOnTheCurveAndDeletesAPointThatIsNotFresh)
{
    double now = 10000.0;
    // The clock reads a local variable by reference, so it is taken away again at the end of the
    // case before that variable is gone.
    roll.tick.hiResClock = [&now] { return now; };
    const int id = add (noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0), gesturePoint (1.0, 2.0)}));
    std::size_t pushes = 0; // by the double click itself (a press on a note takes its own)
    // Plays the full sequence of a double click: two presses and releases, the second marked as
    // click 2, and then the double-click event. The undo steps are counted around that last event.
    auto doubleClick = [&] (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        pointer.press (at, mods);
        pointer.release (at);
        pointer.press (at, mods, 2);
        pointer.release (at);
        const auto before = sequence.getUndoPushCount ();
        roll.mouseDoubleClick (pointer.event (at, mods, false, 2));
        pushes = sequence.getUndoPushCount () - before;
    };

    // The first press selects the unselected note: no point.
    const juce::Point<float> mid{g ().beatToX (3.0), rowCentre (60.0) - g ().pixelsPerRow ()};
    doubleClick (mid);
    EXPECT_EQ (note (id).PP.size (), 2u);

    // Selected: a point on the curve at the grid beat, whatever the pointer's height.
    doubleClick (mid + juce::Point<float> (0.0f, -5.0f));
    ASSERT_EQ (note (id).PP.size (), 3u);
    // Beat 3 is the middle of the note. The straight curve from 0 to 2 is at 1 there, and that
    // value is used although the pointer was 5 px higher.
    EXPECT_DOUBLE_EQ (note (id).PP[1].t, 0.5);
    EXPECT_NEAR (note (id).PP[1].p, 1.0, 1e-6) << "on the straight curve from 0 to 2";
    EXPECT_EQ (pushes, 1u);

    // At once on the new point: it stays; later, the double click deletes it.
    const juce::Point<float> onPoint{g ().beatToX (3.0), rowCentre (61.0)};
    ASSERT_EQ (roll.pitchPointAt (onPoint.x, onPoint.y), std::make_pair (id, 1));
    // The point was added at the same clock time, so it is now 300 ms old and protected against a
    // hurried second double click. After 600 ms more it is 900 ms old and is deleted.
    now += 300.0;
    doubleClick (onPoint);
    EXPECT_EQ (note (id).PP.size (), 3u) << "a point added 300 ms ago stays";
    now += 600.0;
    doubleClick (onPoint);
    EXPECT_EQ (note (id).PP.size (), 2u);
    EXPECT_EQ (pushes, 1u);
    roll.tick.hiResClock = nullptr;
}

TEST_F (GestureFixture, ADoubleClickDeletesAnEndPointTooAndKeepsTheOtherSelectedPoints)
{
    double now = 10000.0;
    roll.tick.hiResClock = [&now] { return now; };
    const int id = add (noteOf (60, 2.0, 2.0)
                            .withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.25, 1.0), gesturePoint (0.5, 1.0),
                                         gesturePoint (1.0, 0.0)}));
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    // Works out the place of a point from the note as it is now. Points change their index and
    // their fraction after a deletion, so a position kept from before would miss.
    auto pointAt = [&] (int i)
    {
        const auto n = note (id);
        return juce::Point<float> (g ().beatToX (n.start + n.len * n.PP[(size_t) i].t),
                                   rowCentre (60.0) + g ().pitchOffsetToDeltaY (60.0, n.PP[(size_t) i].p));
    };
    // Sends the double-click event alone and first moves the clock on by a second, so no point
    // counts as freshly added.
    auto doubleClick = [&] (juce::Point<float> at)
    {
        now += 1000.0;
        const auto before = sequence.getUndoPushCount ();
        roll.mouseDoubleClick (pointer.event (at, {}, false, 2));
        return sequence.getUndoPushCount () - before;
    };

    // A middle point goes; the selected points after it keep pointing at the same points.
    roll.rollView.selectedPoints = {{id, 0}, {id, 1}, {id, 2}};
    ASSERT_EQ (roll.pitchPointAt (pointAt (1).x, pointAt (1).y), std::make_pair (id, 1));
    EXPECT_EQ (doubleClick (pointAt (1)), 1u);
    ASSERT_EQ (note (id).PP.size (), 3u);
    // The second point is gone, so the one that had index 2 has index 1 now. The stored selection
    // has to be renumbered with it, or it would name a different point.
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
    EXPECT_DOUBLE_EQ (note (id).PP[1].t, 0.5);

    // The last point goes too: the note now ends at its new last point.
    ASSERT_EQ (roll.pitchPointAt (pointAt (2).x, pointAt (2).y), std::make_pair (id, 2));
    EXPECT_EQ (doubleClick (pointAt (2)), 1u);
    ASSERT_EQ (note (id).PP.size (), 2u);
    // The points left are at beats 2 and 3, so the note shrinks from 2 beats to 1. The fractions
    // are counted anew over the shorter note, and the last point is at 1 again.
    EXPECT_DOUBLE_EQ (note (id).len, 1.0);
    EXPECT_DOUBLE_EQ (note (id).PP.back ().t, 1.0);
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
    roll.tick.hiResClock = nullptr;
}

TEST_F (GestureFixture, ADoubleClickOnAFlatNoteGivesItAStartAPointAndAnEndMarker)
{
    roll.pitchSnapping = false;
    const int id = add (noteOf (60, 2.0, 2.0));
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    // The middle of the note and 0.3 rows above its centre. A flat note has no curve to take a
    // pitch from, so the new point gets the pointer's own pitch.
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0) - 0.3f * g ().pixelsPerRow ()};
    pointer.press (at);
    pointer.release (at);
    pointer.press (at, {}, 2);
    pointer.release (at);
    roll.mouseDoubleClick (pointer.event (at, {}, false, 2));
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_DOUBLE_EQ (n.PP[0].t, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[0].p, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[1].t, 0.5);
    EXPECT_NEAR (n.PP[1].p, 0.3, 0.05) << "the pointer's pitch with pitch snapping off";
    EXPECT_DOUBLE_EQ (n.PP[2].t, 1.0);
    EXPECT_DOUBLE_EQ (n.PP[2].p, n.PP[1].p) << "the end holds the new point's pitch";
    // The marker tells a point put in to close the curve from one the user placed. The start and
    // the new point must not carry it.
    EXPECT_TRUE (n.PP[2].org) << "as an end marker";
    EXPECT_FALSE (n.PP[0].org || n.PP[1].org);
}

TEST_F (GestureFixture, AnAltDoubleClickStraightensABentSegment)
{
    auto bent = gesturePoint (0.0, 0);
    // Both handles rise by 1.5, which bends the segment to three quarters of that, 1.125, in its
    // middle. The probe is 1.35 rows up, close enough to the line to hit the segment.
    bent.hox = 0.3, bent.hoy = 1.5;
    auto end = gesturePoint (1.0, 0);
    end.hix = -0.3, end.hiy = 1.5;
    const int id = add (noteOf (60, 2.0, 2.0).withPitch ({bent, end}));
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0) - 0.9f * 1.5f * g ().pixelsPerRow ()};
    ASSERT_EQ (hit::curveSegmentAt (roll.rollView, at.x, at.y), std::make_pair (id, 0));
    // A tied LFO over the segment, rendered on the bend.
    PitchLfo lfo;
    // The wave is tied to points 0 and 1 as its ends, has four cycles and a depth of 0.5. On a
    // level segment it can therefore not rise above 0.5.
    lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.ai0 = 0, lfo.ai1 = 1, lfo.cy = 4.0, lfo.dp = 0.5;
    lfo.SP = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}};
    sequence.addPitchLfo (id, lfo);
    roll.pitchOps.refreshNoteAfterEdit (id);
    // The top of the rendered wave, read anew from the note at each call. Asking for the LFO with
    // at fails loudly if the note has none.
    auto highest = [this, id]
    {
        double top = -1.0e9;
        const auto n = note (id);
        for (const auto& q : n.LFO.at (0).GP)
            top = std::max (top, q.p);
        return top;
    };
    ASSERT_GT (highest (), 1.0) << "the wave rides the bend";
    // Straightening the segment has to render the tied wave again as well. If just the handles
    // were cleared, the old wave would still be at the height of the bend.
    roll.mouseDoubleClick (pointer.event (at, juce::ModifierKeys::altModifier, false, 2));
    const auto n = note (id);
    EXPECT_DOUBLE_EQ (n.PP[0].hox, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[0].hoy, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[1].hix, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[1].hiy, 0.0);
    EXPECT_LE (highest (), 0.5 + 1.0e-6) << "the wave follows the straightened segment";
}

TEST_F (GestureFixture, AMiddleDragPansARubberBandPastTheEndAndZoomsWithCtrl)
{
    auto& geometry = roll.getGeometry ();
    const juce::Point<float> at{g ().beatToX (4.0), rowCentre (60.0)};
    // The middle button pans with any tool, so no tool is set. Moving the pointer two beats to the
    // left scrolls the view two beats on, as if the grid were held.
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    pointer.press (at, middle);
    pointer.dragTo (at + juce::Point<float> (-2.0f * g ().pixelsPerBeat (), 0.0f));
    EXPECT_NEAR (geometry.scrollX, 2.0f, 0.02f) << "the view follows the pointer (to the pixel)";
    pointer.release ();

    // Past the end the view moves a quarter of the overshoot.
    const float end = geometry.maxScrollX ();
    roll.setView (end, 55.0f, geometry.zoomX, geometry.zoomY);
    pointer.press (at, middle);
    pointer.dragTo (at + juce::Point<float> (-4.0f * g ().pixelsPerBeat (), 0.0f));
    // Four beats past the last view become one, a quarter. Inside the range the view would have
    // followed by the full four.
    EXPECT_NEAR (geometry.scrollX, end + 1.0f, 0.02f);
    pointer.release ();

    // Ctrl: 100 px to the right zooms in by 40 % (the speed setting at 1).
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    auto& settings = AppSettings::instance ();
    // The speed is a shared setting, so its value is kept and written back afterwards. At speed 1
    // the zoom goes from 2 to 2 * 1.4 = 2.8, and a purely horizontal drag leaves the rows alone.
    const float speed = settings.middleDragZoomSpeed;
    settings.middleDragZoomSpeed = 1.0f;
    pointer.press (at, middle.withFlags (juce::ModifierKeys::ctrlModifier));
    pointer.dragTo (at + juce::Point<float> (100.0f, 0.0f));
    EXPECT_NEAR (geometry.zoomX, 2.8f, 0.01f);
    EXPECT_NEAR (geometry.zoomY, 5.12f, 1e-3f);
    pointer.release ();
    settings.middleDragZoomSpeed = speed;
}

TEST_F (GestureFixture, AZoomDragKeepsTheBeatAndRowUnderItsPressInPlace)
{
    const auto middle =
        juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::Point<float> at{g ().beatToX (6.0), rowCentre (64.0)};
    const double beat = g ().xToBeat (at.x), pitch = g ().yToPitch (at.y);
    pointer.press (at, middle);
    // Two moves in a row, because a pivot taken from the previous pointer position would still
    // look right after the first and drift away with the second.
    pointer.dragTo (at + juce::Point<float> (40.0f, -30.0f));
    pointer.dragTo (at + juce::Point<float> (90.0f, -60.0f));
    EXPECT_NEAR (g ().xToBeat (at.x), beat, 0.01) << "the press, not the last pointer, is the pivot";
    EXPECT_NEAR (g ().yToPitch (at.y), pitch, 0.05);
    pointer.release ();
}

TEST_F (GestureFixture, ThePerformToolsHoverFollowsTheRowAndTheExitClearsIt)
{
    constexpr int none = PerformHoverMarks::none;
    roll.setTool (6, 0);
    paintOnce ();
    const auto move = [this] (juce::Point<float> at) { roll.mouseMove (pointer.event (at, {}, false)); };
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (64.0)};
    // The row is stored as a pitch and the label as the pointer's whole-pixel position, from which
    // the tag beside the pointer is placed.
    move (at);
    EXPECT_EQ (roll.gestures.performHover.row, 64);
    EXPECT_EQ (roll.gestures.performHover.label, at.roundToInt ());
    EXPECT_TRUE (roll.getMouseCursor () == roll.getIconArt ().cursorFor (6));
    move (at + juce::Point<float> (0.0f, -g ().pixelsPerRow ()));
    EXPECT_EQ (roll.gestures.performHover.row, 65) << "the highlight moves with the row";
    // The strip for a row reaches from the keys to the right border and covers the row's full
    // height. Its top and bottom are compared loosely, as the real edges fall between pixels.
    const auto area = performRowArea (roll.pointerContext, 65);
    EXPECT_EQ (area.getX (), g ().keysWidth);
    EXPECT_EQ (area.getRight (), roll.getWidth ()) << "the strip spans the grid";
    EXPECT_LE (area.getY (), (int) g ().noteNumberToY (65));
    EXPECT_GE (area.getBottom (), (int) (g ().noteNumberToY (65) + g ().pixelsPerRow ()));

    const auto gear = roll.paintTools.pitchRects.gear;
    ASSERT_FALSE (gear.isEmpty ());
    move (gear.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
        << "the REC settings button";

    move (at);
    // The exit sets both marks to the none value, so no highlighted row stays behind once the
    // pointer has gone.
    roll.mouseExit (pointer.event (at, {}, false));
    EXPECT_EQ (roll.gestures.performHover.row, none);
    EXPECT_EQ (roll.gestures.performHover.label, juce::Point<int> (none, none));
}

using test::RepaintRecorder;
using test::SeenRepaints;

TEST_F (GestureFixture, LeavingBareGridWithThePerformToolRepaintsOnlyItsRowStripAndPitchTag)
{
    // JUCE drops repaint requests of a component that is not visible, and the recorder would see
    // nothing.
    roll.setVisible (true);
    const auto move = [this] (juce::Point<float> at) { roll.mouseMove (pointer.event (at, {}, false)); };
    const auto exitFrom = [&] (juce::Point<float> at)
    {
        move (at);
        SeenRepaints seen;
        // The roll takes ownership of the recorder, which in turn writes to the local seen. It is
        // removed again before that variable goes out of scope, and the result is copied first.
        roll.setCachedComponentImage (new RepaintRecorder (seen));
        seen = {}; // the installation's own repaint
        roll.mouseExit (pointer.event (at, {}, false));
        const auto result = seen;
        roll.setCachedComponentImage (nullptr);
        return result;
    };
    roll.setTool (6, 0);
    paintOnce ();
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (64.0)};
    const auto row = performRowArea (roll.pointerContext, 64), tag = performLabelArea (at.roundToInt ());
    const auto bare = exitFrom (at);
    EXPECT_FALSE (bare.whole) << "not the whole roll";
    // The order counts as well: first the row's strip, then the tag. Repainting the whole roll
    // each time the pointer leaves would be far more costly.
    EXPECT_EQ (bare.areas, (std::vector<juce::Rectangle<int>>{row, tag}))
        << "the strip of row 64 and the tag beside the pointer";
    EXPECT_EQ (roll.gestures.performHover.row, PerformHoverMarks::none);

    const auto gear = roll.paintTools.pitchRects.gear;
    ASSERT_FALSE (gear.isEmpty ());
    EXPECT_FALSE (exitFrom (gear.getCentre ()).whole)
        << "the button's highlight stays until a later move: the exit repaints only what it clears";

    roll.setTool (0, 0);
    paintOnce ();
    EXPECT_FALSE (exitFrom (at).whole) << "nor does another tool's exit, with no read-out or repeat span hovered";
}

TEST_F (GestureFixture, ThePencilOverThePlayheadLineShowsTheGrabCursorAndNoHint)
{
    roll.setTool (0, 0);
    roll.rollView.playheadBeat.store (5.0);
    paintOnce ();
    const auto move = [this] (juce::Point<float> at) { roll.mouseMove (pointer.event (at, {}, false)); };
    const float px = g ().beatToX (5.0), y = rowCentre (70.0);
    // Two pixels off the line still grab it, and six do not. The line takes the place of the grid
    // hint, so the hint has to be empty and not merely different.
    move ({px + 2.0f, y});
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_TRUE (roll.gestures.contextHint.isEmpty ());
    move ({px + 6.0f, y});
    EXPECT_TRUE (roll.gestures.contextHint.contains ("Click: Place note")) << "off the line the grid hint is back";
    // The head of the marker is wider than the line, so the same 6 px hit it 9 px above the
    // header's lower edge. At 11 px above that edge it has ended.
    EXPECT_TRUE (hit::isOnPlayheadMarker (roll.rollView, px + 6.0f, (float) g ().headerHeight - 9.0f))
        << "the marker's head";
    EXPECT_FALSE (hit::isOnPlayheadMarker (roll.rollView, px + 6.0f, (float) g ().headerHeight - 11.0f));
}

TEST_F (GestureFixture, ACameraPathPointFollowsThePointerAndThePathStaysInOrder)
{
    roll.setTool (7, 0);
    roll.cameraPath.clear ();
    const auto& area = g ().noteArea ();
    const float centre = area.getY () + area.getHeight () * 0.5f;
    // Two clicks at the height of the centre add keyframes at beats 2 and 6 with value 0. The
    // third press lands on the second of them and drags it.
    pointer.press ({g ().beatToX (2.0), centre});
    pointer.release ();
    pointer.press ({g ().beatToX (6.0), centre});
    pointer.release ();
    ASSERT_EQ (roll.cameraPath.size (), 2u);
    pointer.press ({g ().beatToX (6.0), centre});
    pointer.dragTo ({g ().beatToX (1.1), centre - 3.0f * g ().pixelsPerRow ()});
    pointer.release ();
    ASSERT_EQ (roll.cameraPath.size (), 2u);
    // The point went from after its neighbour to before it: 1.1 snaps to 1.0, in front of beat 2.
    // The path is kept in time order, so the dragged point now has index 0.
    EXPECT_DOUBLE_EQ (roll.cameraPath[0].t, 1.0) << "on the grid, first now";
    // Three rows above the centre, where the painter draws it and where it steers the view.
    EXPECT_NEAR (roll.cameraPath[0].v, -3.0, 0.05);
    EXPECT_NEAR (cameraPathY (g (), roll.cameraPath[0].v), centre - 3.0f * g ().pixelsPerRow (), 0.5f);
    EXPECT_DOUBLE_EQ (roll.cameraPath[1].t, 2.0);

    // The Point tool pulls a mirrored pair of handles out of a point after 8 px, grabs one end
    // alone afterwards (the pair becomes independent) and a press on the point takes them off.
    roll.setTool (1, 0);
    const juce::Point<float> key{g ().beatToX (2.0), cameraPathY (g (), roll.cameraPath[1].v)};
    pointer.press (key);
    pointer.dragTo (key + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (roll.cameraPath[1].hix, 0.0) << "under 8 px nothing is pulled";
    pointer.dragTo (key + beats (1.0, 0.0));
    pointer.release ();
    // The first handle follows the pointer one beat to the right and the second mirrors it to the
    // left. These handles are in beats, not in fractions as those of notes are.
    EXPECT_NEAR (roll.cameraPath[1].hix, 1.0, 0.05);
    EXPECT_NEAR (roll.cameraPath[1].hox, -1.0, 0.05);
    EXPECT_FALSE (roll.cameraPath[1].broken);
    const auto outEnd = key - beats (1.0, 0.0);
    // Grabs the end of the mirrored handle, one beat before the key. From here the two are no
    // longer tied, so moving this one leaves the other where it was.
    pointer.press (outEnd);
    pointer.dragTo (outEnd + beats (0.0, 2.0));
    pointer.release ();
    EXPECT_TRUE (roll.cameraPath[1].broken);
    EXPECT_NEAR (roll.cameraPath[1].hox, -1.0, 0.05);
    EXPECT_NEAR (roll.cameraPath[1].hoy, -2.0, 0.05) << "rows count down, as the keyframes' values do";
    EXPECT_NEAR (roll.cameraPath[1].hix, 1.0, 0.05) << "the other handle stays";
    pointer.press (key);
    pointer.release ();
    EXPECT_EQ (roll.cameraPath[1].hox, 0.0);
    EXPECT_FALSE (roll.cameraPath[1].broken);
    roll.setTool (0, 0);
}

// The real pointer, moved by xdotool under the X server, tells a click from a drag as the
// synthetic events do: a press on a curved note's end chevron adds a note when released within
// 3 px, does nothing at 4 px and starts a resize (its undo step) from 5 px.
TEST (RollGesturesWindow, XdotoolClickOrDragOnTheEndChevronAtThreeFourAndFivePixels)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // JUCE has to be started before any component exists. Being declared first it is also shut
    // down last, after the window, the roll and the sequence.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    EditorViewState::Grid grid;
    grid.fixed = 3;
    roll.setGrid (grid);
    const auto shown = screen.show (roll, roll.getBounds ());

    // A first click on the keys column brings the window to the pointer.
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));

    // Each row gives the distance, the notes left and the undo steps taken. At 5 px the note count
    // stays at 1, and it is the undo step that shows that a resize took place.
    struct Case
    {
        int px, notesAfter;
        std::size_t undoSteps;
    } cases[] = {{3, 2, 1}, {4, 1, 0}, {5, 1, 1}};
    for (const auto& c : cases)
    {
        // Begins each case with one fresh selected note, since a selected note with a curve is
        // what shows the chevron. The undo count is read after this, so the setup does not count.
        sequence.clear ();
        PitchPoint a, b;
        b.t = 1.0;
        const int id = sequence.addNote (noteOf (60, 2.0, 1.0).withPitch ({a, b}));
        roll.syncFromModel ();
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        const auto pushes = sequence.getUndoPushCount ();
        juce::Rectangle<float> box, hitBox;
        ASSERT_TRUE (hit::noteEndChevronBox (roll.rollView, roll.getNotes ().front (), box, hitBox));
        // Press and release in separate runs, the message loop turning between them as a hand's
        // would: in one run the move went unseen now and then.
        ASSERT_TRUE (screen.at (roll, box.getCentre (), test::Steps ().press (1)));
        ASSERT_TRUE (
            screen.at (roll, box.getCentre () + juce::Point<float> ((float) c.px, 0.0f), test::Steps ().release (1)));
        EXPECT_EQ (sequence.getNoteCount (), c.notesAfter) << c.px << " px";
        EXPECT_EQ (sequence.getUndoPushCount () - pushes, c.undoSteps) << c.px << " px";
    }
}

// Under the real pointer: a pointer that leaves the window keeps the last hint on the status line,
// and the open Design panel points at its close box.
TEST (RollGesturesWindow, TheRealPointerLeavesTheHintAndPointsAtTheOpenDesignPanelsClose)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto shown = screen.show (roll, roll.getBounds ());
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    const auto status = [&roll]
    {
        juce::String text;
        const juce::Drawable* icon = nullptr;
        roll.updateEraserHint (text, icon);
        return text;
    };

    const auto& g = roll.getGeometry ();
    const juce::Point<float> body (g.beatToX (2.5), g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f);
    ASSERT_TRUE (screen.moveTo (roll, body));
    // The hint is kept as a text to compare with later. Over the note it names the drag; outside
    // the window no hover comes to replace it.
    const auto hint = status ();
    ASSERT_TRUE (hint.contains ("Note: Drag to move")) << hint;
    ASSERT_TRUE (screen.moveTo (roll, {-20.0f, 300.0f}));
    EXPECT_EQ (status (), hint) << "out of the window the hint stays";

    roll.designPanel.show ();
    roll.repaint ();
    // Moves away first, so that the move to the close box is a real one, and the panel has been
    // drawn by the time its areas are read.
    ASSERT_TRUE (screen.moveTo (roll, {550.0f, 700.0f}));
    const auto close = roll.designPanel.areas.close;
    ASSERT_FALSE (close.isEmpty ());
    ASSERT_TRUE (screen.moveTo (roll, close.getCentre ()));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The navigation bar beside the open panel shows no dragging hand of its own.
    const auto bar = roll.painter.painted.navViewportBounds;
    ASSERT_FALSE (bar.isEmpty ());
    ASSERT_FALSE (roll.designPanel.areas.bounds.contains (bar.getCentre ()));
    ASSERT_TRUE (screen.moveTo (roll, bar.getCentre ()));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (GestureFixture, TheDuplicateHandleAppendsCopiesAndTheSpanFollowsTheLastOne)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (64, 3.0, 1.0));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {a, b};
    paintOnce ();
    const auto& span = roll.rollView.repeatSpan;
    // The span is taken from the selection: the notes cover beats 2 to 4, so copies follow every 2
    // beats.
    ASSERT_TRUE (span.shown);
    EXPECT_EQ (span.start, 2.0);
    EXPECT_EQ (span.end, 4.0);
    // The badge moves with the span, so its centre is read from the last paint each time it is
    // needed.
    auto badge = [&] { return roll.painter.painted.repeatBadge.getCentre (); };
    ASSERT_FALSE (roll.painter.painted.repeatBadge.isEmpty ());

    // A click: one copy after the span, which becomes the selection.
    auto pushes = sequence.getUndoPushCount ();
    pointer.gesture (badge (), badge () + juce::Point<float> (2.0f, 0.0f), {}, 1);
    ASSERT_EQ (sequence.getNotesCopy ().size (), 4u);
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    EXPECT_EQ (span.start, 4.0);
    EXPECT_EQ (span.end, 6.0);
    for (int id : roll.rollView.selectedNoteIds)
        EXPECT_GE (note (id).start, 4.0);

    // Dragged right two span widths: two more copies, each a span later.
    paintOnce ();
    // One span is 2 beats wide on screen. The number of copies is the drag distance in whole
    // spans, so two widths give two copies of both notes.
    const float width = 2.0f * g ().pixelsPerBeat ();
    pointer.press (badge ());
    pointer.dragAlong (badge () + juce::Point<float> (2.0f * width, 0.0f), 4);
    EXPECT_EQ (roll.gestures.contextHint, "Release: 2 copies");
    pointer.release ();
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 8u);
    // The selection was at 4 and 5, so the copies begin at 6 and 7 and then at 8 and 9. Exactly
    // one note at 9 shows that the second copy went on from the first and not onto it.
    EXPECT_EQ (std::count_if (notes.begin (), notes.end (), [] (const NoteData& n) { return n.start == 9.0; }), 1);
    EXPECT_EQ (span.start, 8.0);

    // The end handle dragged far left stops one grid step after the start.
    paintOnce ();
    const auto end = roll.painter.painted.repeatRightHandle.getCentre ();
    pointer.press (end);
    // Three widths to the left would put the end far before the start. It stops a quarter beat
    // after the start, one step of the grid.
    pointer.dragAlong (end - juce::Point<float> (3.0f * width, 0.0f), 3);
    EXPECT_EQ (roll.gestures.contextHint, "Repeat span: 0.25 beats");
    pointer.release ();
    EXPECT_EQ (span.end - span.start, 0.25);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 8u) << "the span handle copies nothing";

    // Clicked twice quickly: the second press, a double press, copies once more as well.
    paintOnce ();
    // Counts are compared and not fixed numbers, because the shortened span and the current
    // selection decide how many notes one copy adds. The double press has to add as many as the
    // single one did.
    const auto before = sequence.getNotesCopy ().size ();
    pointer.press (badge ());
    pointer.release (badge ());
    const auto once = sequence.getNotesCopy ().size ();
    ASSERT_GT (once, before);
    paintOnce ();
    // Passes a click count of 2, as the system does for a quick second press. Treated as a double
    // click alone it would add nothing.
    pointer.press (badge (), {}, 2);
    pointer.release (badge ());
    EXPECT_EQ (sequence.getNotesCopy ().size (), once + (once - before));
}

TEST_F (GestureFixture, OnADottedGridTheRepeatSpanSnapsToTheStepsOfEachBarAndCopiesByThatSpan)
{
    struct Case
    {
        int division; // 1 "1/4D", 2 "1/8D"
        double start, length, spanStart, spanEnd;
    };
    // In 4/4 the dotted steps restart at every bar line, and the bar line ends a span.
    const Case cases[] = {{1, 5.6, 0.6, 5.5, 7.0}, {1, 4.2, 3.4, 4.0, 8.0}, {2, 9.0, 0.5, 8.75, 9.5}};
    // The Select tool is the one that shows the span. The pitch goes up by one for each case, so
    // its copies can be told from notes left by the cases before.
    roll.setTool (2, 0);
    int pitch = 48;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.division) + " at " + juce::String (c.start));
        EditorViewState::Grid grid;
        grid.fixed = c.division;
        grid.dotted = true;
        roll.setGrid (grid);
        const int id = add (noteOf (++pitch, c.start, c.length));
        roll.rollView.selectedNoteIds = {id};
        paintOnce ();
        const auto& span = roll.rollView.repeatSpan;
        ASSERT_TRUE (span.shown);
        // A dotted quarter is 1.5 beats. In the bar from 4 to 8 the steps are 4, 5.5 and 7, so a
        // note at 5.6 to 6.2 gets the span 5.5 to 7. The second note ends at 7.6, and the bar line
        // at 8 closes its span before the next full step.
        EXPECT_DOUBLE_EQ (span.start, c.spanStart);
        EXPECT_DOUBLE_EQ (span.end, c.spanEnd);

        // A click on Duplicate puts the copy one span length later.
        const auto badge = roll.painter.painted.repeatBadge.getCentre ();
        ASSERT_FALSE (roll.painter.painted.repeatBadge.isEmpty ());
        pointer.gesture (badge, badge + juce::Point<float> (1.0f, 0.0f), {}, 1);
        const auto notes = sequence.getNotesCopy ();
        // The copy keeps its distance from the grid. The note at 5.6 with a span of 1.5 is copied
        // to 7.1, and not to the line at 7.
        const double copyStart = c.start + c.spanEnd - c.spanStart;
        EXPECT_EQ (std::count_if (notes.begin (), notes.end (),
                                  [&] (const NoteData& n)
                                  { return n.nn == pitch && std::abs (n.start - copyStart) < 1e-9; }),
                   1);
    }

    // The end handle dragged far left stops one line of the straight grid under 1/4D after the start.
    paintOnce ();
    const auto end = roll.painter.painted.repeatRightHandle.getCentre ();
    ASSERT_FALSE (roll.painter.painted.repeatRightHandle.isEmpty ());
    EditorViewState::Grid grid;
    grid.fixed = 1;
    grid.dotted = true;
    roll.setGrid (grid);
    pointer.press (end);
    pointer.dragAlong (end - juce::Point<float> (8.0f * g ().pixelsPerBeat (), 0.0f), 3);
    EXPECT_EQ (roll.gestures.contextHint, "Repeat span: 0.5 beats");
    pointer.release ();
}

TEST_F (GestureFixture, EveryRepetitionOfTheRepeatSpanLandsOnTheTuningAndAPendingTransformHidesTheSpan)
{
    // The C sounds for 8 beats, so the original E and all three of its copies have it underneath.
    // Without it there would be nothing for the later copies to be tuned to.
    const int c = add (noteOf (60, 0.0, 8.0));
    const int e = add (noteOf (64, 0.0, 1.0));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {e};
    test::chooseTuning (roll, "5-Limit Major");
    paintOnce ();
    const auto badge = roll.painter.painted.repeatBadge.getCentre ();
    ASSERT_FALSE (roll.painter.painted.repeatBadge.isEmpty ());
    // The width comes from the span shown and the zoom, so three widths ask for exactly three
    // copies.
    const float width = (float) (roll.rollView.repeatSpan.end - roll.rollView.repeatSpan.start) * g ().pixelsPerBeat ();
    pointer.press (badge);
    pointer.dragAlong (badge + juce::Point<float> (3.0f * width, 0.0f), 6);
    ASSERT_EQ (roll.gestures.contextHint, "Release: 3 copies");
    pointer.release ();
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 5u);
    for (const auto& n : notes)
    {
        // Skips the two original notes, which were there before and are not retuned by the
        // copying. The three others have to carry the lowered start.
        if (n.id == e || n.id == c)
            continue;
        SCOPED_TRACE (n.start);
        ASSERT_FALSE (n.PP.empty ()) << "each copy is retuned, not only the last";
        EXPECT_NEAR (n.PP.front ().p, -0.1369, 0.002) << "the just third over the C";
    }

    // While a Free Transform is pending the span and its handles are gone.
    roll.rollView.selectedNoteIds = {e};
    paintOnce ();
    ASSERT_TRUE (roll.rollView.repeatSpan.shown);
    // Selecting the note again and seeing the span first makes sure that it is the transform which
    // hides it. A move to the badge's old place then has to find nothing.
    roll.startFreeTransform ();
    paintOnce ();
    EXPECT_FALSE (roll.rollView.repeatSpan.shown);
    EXPECT_TRUE (roll.painter.painted.repeatBadge.isEmpty ());
    roll.mouseMove (pointer.event (badge, {}, false));
    EXPECT_EQ (roll.rollView.repeatSpan.hoveredPart, 0);
}

TEST_F (HoverFixture, TheQuickActionBarNamesItsButtonsItsGearAndItsToggle)
{
    paintOnce ();
    // References into the roll, so each read below sees the state of the latest paint or move.
    const auto& painted = roll.painter.painted;
    const auto& bar = roll.rollView.quickBar;
    // Every text ends with this note while nothing is selected, as the buttons need notes to work
    // on.
    const juce::String first = "  |  (Select notes first)";
    const char* texts[] = {"Ramp  |  Click: ramp the selection  |  Gear: settings",
                           "LFO  |  Click: add the last LFO  |  Gear: settings",
                           "Strum  |  Click: strum with the last settings  |  Gear: settings",
                           "Join  |  Click: join the selected notes  |  Gear: settings",
                           "Chop  |  Click: chop with the last settings  |  Gear: settings",
                           "Detune  |  Click: detuned unison with the last settings  |  Gear: settings",
                           "Arpeggiate  |  Generate arpeggiation from selected notes",
                           "Quantize  |  Click: quantize with the last settings  |  Gear: settings",
                           "Expression  |  Click: shape Velocity / Pressure / Slide / Pan across the selection"};
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_FALSE (painted.quickBarButtonRects[(size_t) i].isEmpty ()) << i;
        moveTo (painted.quickBarButtonRects[(size_t) i].getCentre ());
        EXPECT_EQ (roll.gestures.hoverHint, texts[i] + first) << i;
        EXPECT_EQ (bar.hoveredButton, i);
        EXPECT_EQ (bar.opacity, 1.0f);
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    // With a selection the suffix goes.
    const int id = add (noteOf (60, 2.0, 1.0));
    roll.rollView.selectedNoteIds = {id};
    moveTo (painted.quickBarButtonRects[2].getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, texts[2]);
    EXPECT_EQ (bar.gearFlyoutButton, 2);

    // The Strum gear slides out beside its button, names itself and opens the Strum window.
    now += 500.0;
    paintOnce ();
    now += 500.0;
    paintOnce ();
    ASSERT_FALSE (painted.gearFlyoutRect.isEmpty ());
    const auto gear = painted.gearFlyoutRect.getCentre ();
    moveTo (gear);
    EXPECT_EQ (roll.gestures.hoverHint, "Strum settings");
    // The gear is not one of the bar's nine buttons, so none of them counts as hovered and the bar
    // goes back to half strength.
    EXPECT_EQ (bar.hoveredButton, -1);
    EXPECT_EQ (bar.opacity, 0.5f);
    roll.rollView.selectedNoteIds.clear ();
    pointer.press (gear);
    pointer.release ();
    EXPECT_EQ (roll.rollView.notice.title, "Select notes first") << "the gear needs notes to open on";

    moveTo (painted.quickBarChevronRect.getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Collapse toolbar  |  Hide action buttons");
    EXPECT_TRUE (bar.chevronHovered);
    // A click collapses the bar and forgets the hovered button.
    const bool kept = AppSettings::instance ().quickBarCollapsed;
    // Sets a hovered button by hand, so the check after the click shows that collapsing clears it.
    // A hidden button must not stay lit.
    roll.rollView.quickBar.hoveredButton = 4;
    pointer.press (painted.quickBarChevronRect.getCentre ());
    pointer.release ();
    EXPECT_TRUE (roll.quickBarCollapsed);
    EXPECT_EQ (bar.hoveredButton, -1);
    paintOnce ();
    moveTo (painted.quickBarChevronRect.getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Expand toolbar  |  Show RAMP / LFO / STRUM / JOIN / CHOP / UNISON");
    pointer.press (painted.quickBarChevronRect.getCentre ());
    pointer.release ();
    AppSettings::instance ().set (&AppSettings::quickBarCollapsed, kept);
    moveTo ({g ().beatToX (1.0), rowCentre (40.0)});
    EXPECT_FALSE (bar.chevronHovered);
    EXPECT_EQ (roll.gestures.hoverHint, "");
}

TEST_F (HoverFixture, TheRecChipTheCuesTheStatesRowsTheLegendAndTheShortcutBarNameThemselves)
{
    const auto cursorIs = [this] (juce::MouseCursor::StandardCursorType type)
    { return roll.getMouseCursor () == juce::MouseCursor (type); };
    const auto& painted = roll.painter.painted;

    // The REC chip of an armed recording.
    host.armed = true;
    paintOnce ();
    ASSERT_FALSE (painted.recArmChipBounds.isEmpty ());
    moveTo (painted.recArmChipBounds.getCentre ());
    EXPECT_EQ (status (), "Click: what gets recorded  |  Right-click: capture + reduction settings");
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    host.armed = false;
    paintOnce ();

    // The curve legend's four rows, right-aligned under the tool icons (the quick action bar, which
    // comes first, folded away).
    const bool folded = std::exchange (roll.quickBarCollapsed, true);
    paintOnce ();
    const float s = g ().uiScale, right = (float) roll.getWidth () - 1.0f;
    const char* const legend[] = {"Pitch - note pitch bend curve (semitones)", "MPE (X) - Pan / stereo position",
                                  "MPE (Y) - Slide / Timbre (CC74)", "MPE (Z) - Pressure / Aftertouch"};
    for (int i = 0; i < 4; ++i)
    {
        // Inside the row, clear of the folded bar's toggle.
        const float y = (float) g ().headerHeight + 4.0f + (float) i * (20.0f * s + 2.0f) + 10.0f * s;
        float x = right - 48.0f * s;
        while (x < right && painted.quickBarChevronRect.expanded (2.0f).contains (x, y))
            x += 1.0f;
        ASSERT_LT (x, right) << i;
        moveTo ({x, y});
        EXPECT_EQ (status (), legend[i]) << i;
    }
    roll.quickBarCollapsed = folded;

    // A cue of the trigger strip, by its number.
    host.playback = PlaybackMode::trigger;
    TriggerCueRecord first, second;
    first.beat = 2.0, second.beat = 6.0;
    host.cues = {first, second};
    paintOnce ();
    // Halfway between the tool row and the header's lower edge, which is where the trigger strip
    // lies.
    const float strip = (float) (g ().headerToolRowHeight + g ().headerHeight) * 0.5f;
    // The second cue is at beat 6 and is named by its place in the list, counted from 1. Its flag
    // is hit 8 px to the right of the beat and no longer at 12.
    moveTo ({g ().beatToX (6.0) + 8.0f, strip});
    EXPECT_EQ (status (), "Cue 2  |  Click to select, drag to move start point");
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    moveTo ({g ().beatToX (6.0) + 12.0f, strip});
    EXPECT_NE (status (), "Cue 2  |  Click to select, drag to move start point");
    host.playback = PlaybackMode::pattern;
    host.cues.clear ();

    // The STATES panel's DAW switch row and its three timing buttons.
    roll.panels.statesPanelOpen = true;
    paintOnce ();
    const auto& states = roll.states;
    ASSERT_FALSE (states.automationRowRect.isEmpty ());
    moveTo ({states.automationRowRect.getX () + 4.0f, states.automationRowRect.getCentreY ()});
    EXPECT_EQ (status (), "States from your DAW: automate the \"State\" parameter - Off, 1, 2, 3... picks the "
                          "numbered row (click for more)");
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    moveTo (states.timingRects[1].getCentre ());
    EXPECT_EQ (status (),
               "When a DAW-automated state change lands: instantly, on the next bar line, or at the next loop");
    roll.panels.statesPanelOpen = false;

    // The shortcut list's scroll thumb lights and takes the pointing hand 4 px around it.
    roll.shortcutEditor.open (true);
    // The picture before the hover, to compare one pixel of the thumb with. Three pixels beside
    // the thumb count as on it, six do not, and the last comparison shows the light going out
    // again.
    const auto unlit = paintOnce ();
    const auto thumb = painted.shortcutScrollThumb;
    ASSERT_FALSE (thumb.isEmpty ());
    moveTo ({thumb.getRight () + 3.0f, thumb.getCentreY ()});
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    const auto lit = paintOnce ();
    const auto at = thumb.getCentre ().toInt ();
    EXPECT_NE (lit.getPixelAt (at.x, at.y), unlit.getPixelAt (at.x, at.y)) << "the hovered thumb lights";
    moveTo ({thumb.getRight () + 6.0f, thumb.getCentreY ()});
    EXPECT_EQ (paintOnce ().getPixelAt (at.x, at.y), unlit.getPixelAt (at.x, at.y));
    roll.shortcutEditor.close ();

    // The list's Customize button, outside the editing view.
    roll.shortcutEditor.open (false);
    paintOnce ();
    ASSERT_FALSE (painted.shortcutCustomizeButtonRect.isEmpty ());
    moveTo (painted.shortcutCustomizeButtonRect.getCentre ());
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    roll.shortcutEditor.close ();
}

TEST_F (HoverFixture, AMoveNearWhereTheViewDragsArrowWasPutUpKeepsIt)
{
    const juce::Point<float> at{g ().beatToX (4.0), rowCentre (60.0)};
    pointer.press (at, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    // The drag goes mostly sideways, so the held cursor is the left-right arrow. The hold
    // remembers the pointer's place, from which the next moves are measured.
    pointer.dragTo (at + juce::Point<float> (-30.0f, 4.0f));
    const juce::MouseCursor across (juce::MouseCursor::LeftRightResizeCursor);
    ASSERT_TRUE (roll.dragCursor.isHeld ());
    ASSERT_TRUE (roll.getMouseCursor () == across);
    const auto held = at + juce::Point<float> (-30.0f, 4.0f);
    moveTo (held + juce::Point<float> (2.0f, 2.0f)); // 2.8 px away
    EXPECT_TRUE (roll.dragCursor.isHeld ());
    EXPECT_TRUE (roll.getMouseCursor () == across) << "3 px or less keeps the arrow up";
    // The button is still down in the driver, but the move comes as a plain hover. Past 3 px it
    // ends the hold, and the ordinary hover picks the cursor.
    moveTo (held + juce::Point<float> (3.0f, 3.0f)); // 4.2 px away
    EXPECT_FALSE (roll.dragCursor.isHeld ());
    EXPECT_FALSE (roll.getMouseCursor () == across) << "further away the hover sets its own cursor";
    pointer.release ();
}

TEST_F (HoverFixture, TheLoopFlagTellsWhatAClickAndADragDoByTheLoopsState)
{
    add (noteOf (60, 0.0, 9.0));
    // The middle dot is two bytes in UTF-8, so the text is marked as such. A plain char pointer
    // would be read as ASCII by juce::String.
    const juce::String dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    struct Case
    {
        double start, end;
        bool disabled;
        juce::String hint;
    };
    // An end of -1 stands for no loop at all, which is different from a loop that is switched off.
    // Each state has its own wording, since a click does something else in each.
    const Case cases[] = {
        {0.0, -1.0, true, "Loop  |  Click the flag = loop to the last bar" + dot + "Drag it right = set the end"},
        {0.0, 8.0, false, "Loop end  |  Click = off" + dot + "Drag = move" + dot + "Right-click = menu"},
        {0.0, 8.0, true, "Loop (off)  |  Click = on" + dot + "Drag = move the end"},
    };
    for (const auto& c : cases)
    {
        if (c.end < 0.0)
            roll.ruler.clearLoop ();
        else
            roll.ruler.setLoop (c.start, c.end, c.disabled);
        paintOnce ();
        // The flag's place is asked for after the loop has been set and painted. Four pixels left
        // of the end is on the flag, 30 px to the right is well off it.
        const float x = roll.ruler.loopFlags ().endX;
        moveTo ({x - 4.0f, (float) g ().headerHeight + 6.0f});
        EXPECT_EQ (roll.gestures.hoverHint, c.hint);
        EXPECT_TRUE (roll.gestures.loopFlagHovered);
        moveTo ({x + 30.0f, (float) g ().headerHeight + 6.0f});
        EXPECT_FALSE (roll.gestures.loopFlagHovered) << "13 px either side";
    }
    roll.ruler.clearLoop ();
}

TEST_F (HoverFixture, TheHeaderWidgetsAndTheDragMidiButtonExplainThemselves)
{
    paintOnce ();
    const auto& header = roll.playbackHeader;
    moveTo (header.autoRect.getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Auto Mode  |  Playback follows DAW transport automatically");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    moveTo (header.menuRect.getCentre ());
    // The current division is part of the text, so the expected hint is put together from the same
    // label the menu uses.
    EXPECT_EQ (roll.gestures.hoverHint, "Grid settings  |  Current: " + roll.menus.gridDivisionLabel ());
    moveTo (header.iconRects[0].getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Tuning  |  just intonation, scales and reference pitch  -  click to open");
    roll.timeSnapping = roll.pitchSnapping = false;
    moveTo (header.iconRects[1].getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Snapping  (Off)  |  Click to configure");
    roll.timeSnapping = true;
    moveTo (header.iconRects[1].getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Snapping  (On)  |  Click to configure");
    moveTo (header.iconRects[2].getCentre ());
    EXPECT_EQ (roll.gestures.hoverHint, "Groove  |  swing, accent and feel  (Shift+G)");

    const auto button = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (button.isEmpty ());
    moveTo (button.getCentre ());
    EXPECT_EQ (roll.getTooltip (), "Drag MIDI into your DAW - uses your last export settings (or the defaults). "
                                   "Click for all export options.");
    EXPECT_EQ (roll.gestures.contextHint, "DRAG MIDI  |  Nothing to export yet  |  Click: export options");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Notes give the button something to export: its text now names the whole sketch and the
    // cursor turns into the dragging hand. With a selection the text counts those notes instead.
    const int a = add (noteOf (60, 0.0, 1.0)), b = add (noteOf (62, 1.0, 1.0));
    moveTo (button.getCentre () + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Drag into your DAW: the whole sketch, "))
        << roll.gestures.contextHint;
    EXPECT_TRUE (roll.gestures.contextHint.endsWith ("  |  Click: export options"));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    roll.rollView.selectedNoteIds = {a, b};
    moveTo (button.getCentre ());
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Drag into your DAW: 2 selected notes, "));
    moveTo ({g ().beatToX (4.0), rowCentre (40.0)});
    EXPECT_EQ (roll.getTooltip (), "");
}

TEST_F (HoverFixture, ACutStrokeTellsAtOnceWhatItsReleaseDeletes)
{
    roll.setTool (3, 0);
    const juce::Point<float> from{g ().beatToX (2.0), rowCentre (66.0)};
    pointer.press (from);
    // The first move of the stroke already shows the tip. Its due time lies at or before the
    // current time, unlike the Ctrl tip over the grid, which waits 450 ms.
    pointer.dragTo (from + juce::Point<float> (0.0f, 40.0f));
    EXPECT_EQ (roll.gestures.hoverTipText, "Ctrl at release: delete after");
    EXPECT_EQ (roll.gestures.hoverTipDetail, "Shift at release: delete before");
    EXPECT_LE (roll.gestures.hoverTipShowMs, now) << "no delay";
    // The tip follows the keys held at the moment, because it is the state at the release that
    // decides which side of the cut is deleted.
    pointer.setModifiers (juce::ModifierKeys::commandModifier);
    pointer.dragTo (from + juce::Point<float> (0.0f, 50.0f));
    EXPECT_EQ (roll.gestures.hoverTipText, "Release: delete the part after the cut");
    EXPECT_EQ (roll.gestures.hoverTipDetail, "");
    pointer.setModifiers (juce::ModifierKeys::shiftModifier);
    pointer.dragTo (from + juce::Point<float> (0.0f, 60.0f));
    EXPECT_EQ (roll.gestures.hoverTipText, "Release: delete the part before the cut");
    pointer.setModifiers ({});
    pointer.release ();
    EXPECT_EQ (roll.gestures.hoverTipText, "") << "the release clears the tip";
}

TEST_F (HoverFixture, ThePerformToolsStatusLineNamesItsWheelLaneAndTheTakeUnderWay)
{
    roll.setTool (6, 0);
    auto& perform = roll.perform;
    // Three fields of the tool are kept together and written back in one line at the end, as the
    // case sets them directly.
    const auto kept = std::make_tuple (perform.expressionTarget, perform.expressionValue, perform.strokeActive);
    perform.expressionTarget = 2;
    EXPECT_EQ (status (), "Perform  |  Press Play, then click+drag to record sliding pitch  |  Scroll: Slide");
    perform.strokeActive = true;
    // Shown as a whole percentage that is cut off and not rounded: 0.427 gives 42. With target 0
    // the wheel controls nothing, and that part of the line is left out.
    perform.expressionValue = 0.427;
    EXPECT_EQ (status (), "REC  |  Release to place note  |  +RClick: Lock to note  |  Esc: Cancel  |  Wheel: 42%");
    perform.expressionTarget = 0;
    EXPECT_EQ (status (), "REC  |  Release to place note  |  +RClick: Lock to note  |  Esc: Cancel");
    std::tie (perform.expressionTarget, perform.expressionValue, perform.strokeActive) = kept;
}

TEST_F (HoverFixture, TheExpressionPanelAndTheModePillsNameWhatAClickDoes)
{
    roll.setTool (0, 0);
    paintOnce ();
    const auto& painted = roll.painter.painted;
    ASSERT_FALSE (painted.pillRects[1].isEmpty ());
    moveTo (painted.pillRects[1].getCentre ());
    EXPECT_EQ (roll.gestures.contextHint, "Time Snap  |  Click to toggle snapping options");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    roll.lanePanel.setOpen (true);
    paintOnce ();
    const auto& layout = roll.rollView.lanePanel.layout;
    ASSERT_FALSE (layout.toggle.isEmpty ());
    moveTo (layout.toggle.getCentre ());
    EXPECT_EQ (roll.gestures.contextHint, "Expression  |  Click to collapse the panel");
    // The middle of the lane's drawing area, worked out from the state the last paint left, so the
    // panel has to be open and painted before.
    const auto body = expressionLaneBounds (roll.rollView).getCentre ();
    moveTo (body);
    EXPECT_EQ (roll.gestures.contextHint, "Velocity  |  Click/Drag: Set velocity  |  Ctrl+A: Select all");

    roll.lanePanel.state ().activeLaneTab = pressureTab;
    paintOnce ();
    ASSERT_FALSE (layout.snap.isEmpty ());
    moveTo (layout.snap.getCentre ());
    EXPECT_EQ (roll.gestures.contextHint, "Snap expression points to beat grid");
    EXPECT_EQ (roll.panels.headerTip.heading, "Snap");
    EXPECT_EQ (roll.panels.headerTip.body, "Expression points land on the beat grid as you draw and drag them.");
    // This tip waits 500 ms and is stored with the time it is due. Moving to a tab clears its
    // heading at once, before that time has come.
    EXPECT_DOUBLE_EQ (roll.panels.headerTip.showAt, now + 500.0);
    moveTo (layout.tabs[2].getCentre ());
    EXPECT_EQ (roll.gestures.contextHint, "Slide / MPE Y  |  Timbre control per note (CC74 or MPE Y-axis)");
    EXPECT_EQ (roll.panels.headerTip.heading, "") << "the tip goes with the pointer off its chip";
    moveTo (body + juce::Point<float> (1.0f, 0.0f));
    EXPECT_EQ (roll.gestures.contextHint, "Pressure / Z (Aftertouch)  |  Select a note to edit expression");
    // The pressure lane edits one note, the current one. Without it the hint asks for a note; with
    // it, it names the ways to add points.
    roll.rollView.focusedNoteId = add (noteOf (60, 0.0, 4.0));
    moveTo (body);
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Pressure / Z (Aftertouch)  |  Click: Add point  |  "));
    roll.lanePanel.state ().activeLaneTab = velocityTab;
    roll.lanePanel.setOpen (false);
}

// In the EXPRESSION panel a note's lane point and the curve between its points say how to edit
// them, with the grab cursor; off both the lane body's own hint stays.
TEST_F (HoverFixture, ANoteLanesPointsAndCurveInTheExpressionPanelSayHowToEditThem)
{
    roll.setTool (0, 0);
    roll.lanePanel.setOpen (true);
    roll.lanePanel.state ().activeLaneTab = pressureTab;
    const int id = add (noteOf (60, 0.0, 4.0));
    std::vector<AutomationPoint> lane (2);
    // A straight line from 0.2 at the start to 0.8 at the end, so the value halfway is 0.5. That
    // makes the height of the curve in the middle easy to aim at.
    lane[0].v = 0.2, lane[1].t = 1.0, lane[1].v = 0.8;
    sequence.setPressurePoints (id, lane);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto area = expressionLaneBounds (roll.rollView);
    const float l = g ().beatToX (0.0), r = g ().beatToX (4.0), middle = (l + r) * 0.5f;
    const auto grab = juce::MouseCursor (juce::MouseCursor::DraggingHandCursor);

    moveTo ({l + 2.0f, expressionYFromValue (0.2, area) + 1.0f});
    EXPECT_EQ (roll.gestures.contextHint, "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu");
    EXPECT_TRUE (roll.getMouseCursor () == grab);
    // Eight pixels below the line is still within reach of the segment, and 30 px is not. The
    // point at the start is tried 2 px to the side and 1 px down.
    moveTo ({middle, expressionYFromValue (0.5, area) + 8.0f});
    EXPECT_EQ (roll.gestures.contextHint,
               "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point");
    EXPECT_TRUE (roll.getMouseCursor () == grab);
    moveTo ({middle, expressionYFromValue (0.5, area) + 30.0f});
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Pressure / Z (Aftertouch)  |  Click: Add point  |  "));
    EXPECT_FALSE (roll.getMouseCursor () == grab);
    roll.lanePanel.state ().activeLaneTab = velocityTab;
    roll.lanePanel.setOpen (false);
}

TEST_F (HoverFixture, ABezierHandleUnderThePointerSaysHowToAdjustIt)
{
    auto bent = gesturePoint (0.5, 0.0);
    // The out-handle reaches 0.1 of the note past the point at 0.5. Its tip is thus at 0.6 of 4
    // beats, beat 4.4, level with the note.
    bent.hix = -0.1, bent.hox = 0.1;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({gesturePoint (0.0, 0.0), bent, gesturePoint (1.0, 0.0)}));
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    // The point is selected before its handles are looked for. The loop then checks that the Point
    // tool and the Pencil say the same about them.
    roll.rollView.selectedPoints = {{id, 1}};
    const juce::Point<float> tip{g ().beatToX (2.0 + 4.0 * 0.6), rowCentre (60.0)};
    for (const int tool : {1, 0})
    {
        roll.setTool (tool, 0);
        ASSERT_TRUE (hit::bezierHandleAt (roll.rollView, id, tip.x, tip.y).found ()) << tool;
        moveTo (tip);
        EXPECT_EQ (roll.gestures.contextHint, "Drag to adjust bezier handle  |  Alt+Click point: reset handles")
            << tool;
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << tool;
    }
    roll.rollView.selectedPoints.clear ();
}

TEST_F (HoverFixture, ThePointsBoxAndTheRepeatSpanNameTheirHandles)
{
    const int id = add (noteOf (60, 0.0, 4.0)
                            .withPitch ({gesturePoint (0.0, 0), gesturePoint (0.25, 0), gesturePoint (0.5, 0),
                                         gesturePoint (0.75, 0), gesturePoint (1.0, 0)}));
    roll.setTool (1, 2);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}};
    // The box stands off its points by half a point's size and 4 px more. Its right border is that
    // far to the right of the last selected point, at beat 3.
    const float y = rowCentre (60.0), m = roll.rollView.pointSize * 0.5f + 4.0f;
    moveTo ({g ().beatToX (2.0), y});
    EXPECT_EQ (roll.gestures.contextHint, "Drag to move selected points");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    moveTo ({g ().beatToX (3.0) + m, y});
    EXPECT_EQ (roll.gestures.contextHint, "Drag to scale selected points");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    roll.setTool (2, 0);
    roll.rollView.selectedPoints.clear ();
    roll.rollView.selectedNoteIds = {id};
    paintOnce ();
    moveTo (roll.painter.painted.repeatBadge.getCentre ());
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Duplicate  |  Click: one copy after the span"));
    EXPECT_EQ (roll.rollView.repeatSpan.hoveredPart, 3);
}

TEST_F (GestureFixture, LockedCcPointsUnderAMovedNoteMoveWithIt)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, {{2.0, 0.1}, {2.5, 0.2}, {3.0, 0.3}, {6.0, 0.6}});
    roll.syncFromModel ();
    roll.lanePanel.showCcLane (lane);
    // The times of the lane's points, read from a fresh copy each time, because an edit or an undo
    // replaces them in the model.
    auto times = [&]
    {
        std::vector<double> out;
        const auto lanes = sequence.getCCLanesCopy ();
        for (const auto& p : lanes[0].CCP)
            out.push_back (p.t);
        return out;
    };

    const auto from = bodyOf (note (a));
    // Without the lock, moving the note leaves the lane as it was. The same gesture is repeated
    // after the undo with the lock on, so the lock is the one difference.
    pointer.gesture (from, from + beats (1.0, 0.0));
    EXPECT_EQ (times (), (std::vector<double>{2.0, 2.5, 3.0, 6.0})) << "unlocked: the lane stays";
    sequence.undo ();
    roll.syncFromModel ();

    roll.lanePanel.state ().ccLockToNotes = true; // the CC lane header's LOCK
    pointer.gesture (from, from + beats (1.0, 0.0));
    EXPECT_EQ (note (a).start, 3.0);
    // The note covers beats 2 to 3 with both ends counted in, so three points go along and the one
    // at 6 stays.
    EXPECT_EQ (times (), (std::vector<double>{3.0, 3.5, 4.0, 6.0}));
    // Dragged far left the note stops at beat 0 and its points with it.
    const auto again = bodyOf (note (a));
    // Ten beats are asked for, but the note at 3 can go back by 3. The points take that real shift
    // and not the one asked for, so they stay under the note.
    pointer.gesture (again, again - beats (10.0, 0.0));
    EXPECT_EQ (note (a).start, 0.0);
    EXPECT_EQ (times (), (std::vector<double>{0.0, 0.5, 1.0, 6.0}));
}

TEST_F (GestureFixture, ASelectToolCopyTakesCopiesOfTheLockedCcPointsUnderTheNotes)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (64, 2.5, 1.0));
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, {{1.0, 0.05}, {2.0, 0.1}, {3.0, 0.3}, {6.0, 0.6}});
    roll.syncFromModel ();
    roll.lanePanel.showCcLane (lane);
    roll.lanePanel.state ().ccLockToNotes = true;
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {a, b};
    const auto undos = sequence.getUndoPushCount ();
    const auto from = bodyOf (note (a));
    // The two notes overlap, so their spans join into one from 2 to 3.5. The point at 3 lies under
    // both and must be copied once, not twice.
    pointer.gesture (from, from + beats (4.0, 0.0), juce::ModifierKeys::shiftModifier, 8);
    ASSERT_EQ (sequence.getNoteCount (), 4);
    std::vector<double> times;
    const auto lanes = sequence.getCCLanesCopy ();
    for (const auto& p : lanes[0].CCP)
        times.push_back (p.t);
    // The points at 2 and 3 (under the merged span 2..3.5) stay; their copies moved 4 beats,
    // past the point at 6.
    ASSERT_EQ (times.size (), 6u);
    // Sorted by time the list is 1, 2, 3, then the copy of 2 and the old point, both at 6, and
    // last the copy of 3 at 7.
    EXPECT_DOUBLE_EQ (times[0], 1.0);
    EXPECT_DOUBLE_EQ (times[1], 2.0);
    EXPECT_DOUBLE_EQ (times[2], 3.0);
    EXPECT_NEAR (times[3], 6.0, 1e-6);
    EXPECT_NEAR (times[4], 6.0, 1e-6);
    EXPECT_NEAR (times[5], 7.0, 1e-6);
    EXPECT_EQ (sequence.getUndoPushCount () - undos, 1u);
}

TEST_F (GestureFixture, ADragOnACurvedNoteMovesTheSegmentUnderThePressAndRefitsTheNote)
{
    // Rows tall enough for the note's body to reach past the curve line's 12 px.
    roll.setView (0.0f, 60.0f, 2.0f, 10.24f);
    roll.pitchSnapping = true;
    const int id = add (
        noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 2.0), gesturePoint (1.0, 0.0)}));
    // Pressed on the body in the first half, away from the curve above it: segment 0..1.
    const auto from = bodyOffTheCurve (id, 2.5);
    const auto pushes = sequence.getUndoPushCount ();
    // Selects the two points at the ends of the segment. A short press could still turn into a
    // hold on the whole note, which stays pending until the pointer has moved far enough.
    pointer.press (from);
    EXPECT_TRUE (roll.gestures.segmentHold.active);
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
    pointer.dragAlong (from + beats (0.0, 2.0), 4);
    EXPECT_FALSE (roll.gestures.segmentHold.pending) << "past 3 px the hold can no longer grab the note";
    pointer.release ();

    const auto n = note (id);
    EXPECT_EQ (n.nn, 60) << "the note itself stays";
    EXPECT_DOUBLE_EQ (n.start, 2.0);
    EXPECT_DOUBLE_EQ (n.len, 2.0);
    ASSERT_EQ (n.PP.size (), 3u);
    // The offsets of 0 and 2 become 2 and 4. The note's own pitch stays at 60 because the segment
    // is moved and not the note.
    EXPECT_NEAR (n.PP[0].p, 2.0, 1e-9) << "both points of the segment move by exactly two semitones";
    EXPECT_NEAR (n.PP[1].p, 4.0, 1e-9);
    EXPECT_NEAR (n.PP[2].p, 0.0, 1e-9) << "the other point keeps its offset";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_NEAR (note (id).PP[1].p, 2.0, 1e-9);

    // Sideways the pair moves in time and the note refits around its points.
    pointer.gesture (from, from + beats (-1.0, 0.0), {}, 4);
    auto moved = note (id);
    // The pair goes from beats 2 and 3 to 1 and 2, while the last point stays at 4. The note has
    // to cover them all, so it starts at 1 and is 3 beats long.
    EXPECT_DOUBLE_EQ (moved.start, 1.0);
    EXPECT_DOUBLE_EQ (moved.len, 3.0);
    EXPECT_NEAR (moved.start + moved.len * moved.PP[1].t, 2.0, 1e-9);
    EXPECT_NEAR (moved.start + moved.len * moved.PP[2].t, 4.0, 1e-9);
    sequence.undo ();
    roll.syncFromModel ();
    pointer.gesture (from, from + beats (5.0, 0.0), {}, 4);
    moved = note (id);
    ASSERT_EQ (moved.PP.size (), 3u);
    // Five beats to the right bring the pair to 7 and 8, past the point at 4. The points are
    // sorted again, so that one comes first and the note begins there.
    EXPECT_NEAR (moved.start + moved.len * moved.PP[0].t, 4.0, 1e-9) << "the pair passed the point after it";
    EXPECT_NEAR (moved.start + moved.len * moved.PP[1].t, 7.0, 1e-9);
    EXPECT_NEAR (moved.start + moved.len * moved.PP[2].t, 8.0, 1e-9);
}

TEST_F (GestureFixture, ThePointToolMovesTheSegmentUnderAPressOnACurvedNoteAsThePencilDoes)
{
    // The same tall rows as in the case before, for the same reason: the body has to reach beyond
    // the curve's own hit area.
    roll.setView (0.0f, 60.0f, 2.0f, 10.24f);
    roll.pitchSnapping = true;
    for (const int tool : {0, 1})
    {
        SCOPED_TRACE (tool);
        roll.setTool (tool, 0);
        const int id =
            add (noteOf (60, 2.0, 2.0)
                     .withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 2.0), gesturePoint (1.0, 0.0)}));
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.selectedPoints.clear ();
        const auto from = bodyOffTheCurve (id, 2.5);
        pointer.press (from);
        EXPECT_TRUE (roll.gestures.segmentHold.active);
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
        pointer.dragAlong (from + beats (0.0, 2.0), 4);
        pointer.release ();
        const auto n = note (id);
        EXPECT_EQ (n.nn, 60);
        ASSERT_EQ (n.PP.size (), 3u);
        EXPECT_NEAR (n.PP[0].p, 2.0, 1e-9) << "the segment's two points moved, the note did not";
        EXPECT_NEAR (n.PP[1].p, 4.0, 1e-9);
        EXPECT_NEAR (n.PP[2].p, 0.0, 1e-9);
        // The note goes before the second tool has its turn, so both find the same single note in
        // the same place.
        sequence.removeNote (id);
        roll.syncFromModel ();
    }
}

TEST_F (GestureFixture, HeldStillOnACurvedNoteThePressGrabsTheWholeNote)
{
    roll.pitchSnapping = true;
    const int id = add (
        noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 2.0), gesturePoint (1.0, 0.0)}));
    // Pressed on the curve line itself, where a drag would bend the segment.
    const auto on = note (id);
    const juce::Point<float> from{g ().beatToX (2.5),
                                  rowCentre (60.0) + g ().pitchOffsetToDeltaY (60.0, on.pitchOffsetAtBeat (2.5))};
    pointer.press (from);
    ASSERT_TRUE (roll.gestures.segmentHold.active);
    ASSERT_TRUE (roll.gestures.segmentBend.pending);
    // Moves less than the distance that would settle the press as a drag, so the hold is still
    // possible.
    pointer.dragTo (from + juce::Point<float> (0.0f, -2.0f)); // a tremble, under 3 px
    // Hands over a time 300 ms after the press began, in place of waiting for it. The hold then
    // takes over and drops the bend that the press on the line had armed.
    roll.gestures.completeHolds (roll.gestures.pointSelectHoldStartMs + 300);
    EXPECT_FALSE (roll.gestures.segmentHold.active);
    EXPECT_FALSE (roll.gestures.segmentBend.pending) << "the held press no longer bends";
    EXPECT_EQ (roll.rollView.selectedPoints.size (), 3u) << "the hold selects every point of the note";
    // One beat right and two rows up, now for the note as a whole. The distance is measured from
    // the press, so the tremble before does not add to it.
    pointer.dragAlong (from + beats (1.0, 2.0), 4);
    pointer.release ();
    const auto n = note (id);
    EXPECT_EQ (n.nn, 62) << "the note moved whole";
    EXPECT_DOUBLE_EQ (n.start, 3.0);
    EXPECT_NEAR (n.PP[1].p, 2.0, 1e-9) << "its curve kept its shape";

    // Two notes selected: no hold, the drag moves the group.
    const int other = add (noteOf (67, 2.0, 1.0));
    roll.rollView.selectedNoteIds = {id, other};
    const auto moved = note (id);
    // The note has moved to beat 3 and pitch 62, so the place on its curve is worked out again:
    // beat 3.5 is a quarter of the way along.
    const juce::Point<float> again{g ().beatToX (3.5),
                                   rowCentre (62.0) + g ().pitchOffsetToDeltaY (62.0, moved.pitchOffsetAtBeat (3.5))};
    pointer.press (again);
    EXPECT_FALSE (roll.gestures.segmentHold.active);
    pointer.release ();
}

TEST_F (GestureFixture, ABrushStrokeBecomesANoteAtItsPitchWithOneUndoStep)
{
    roll.setTool (4, 0);
    const auto pushes = sequence.getUndoPushCount ();
    const juce::Point<float> from{g ().beatToX (2.0), rowCentre (67.0)};
    pointer.press (from);
    ASSERT_TRUE (roll.gestures.brush.active);
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::brushStroke);
    // The stroke is heard while it is painted, on channel 16 with the pitch of the row under the
    // press.
    ASSERT_FALSE (host.guiMidi.empty ());
    EXPECT_TRUE (host.guiMidi.back ().isNoteOn ());
    EXPECT_EQ (host.guiMidi.back ().getChannel (), 16);
    EXPECT_EQ (host.guiMidi.back ().getNoteNumber (), 67);
    EXPECT_EQ (host.guiMidi.back ().getVelocity (), 80);
    // Shift from the first move keeps the stroke flat on the rounded pitch.
    pointer.setModifiers (juce::ModifierKeys::shiftModifier);
    // Two beats to the right and three rows up in 16 steps. With Shift held the rise is ignored,
    // so the offsets of the finished note stay near 0.
    pointer.dragAlong (from + beats (2.0, 3.0), 16);
    pointer.release ();

    EXPECT_FALSE (roll.gestures.brush.active);
    EXPECT_EQ (roll.gestures.activeGesture, 0);
    // Searches all messages for the matching note-off, as others may follow it. Without one the
    // audition would go on sounding.
    bool noteOff = false;
    for (const auto& m : host.guiMidi)
        noteOff = noteOff || (m.isNoteOff () && m.getChannel () == 16 && m.getNoteNumber () == 67);
    EXPECT_TRUE (noteOff) << "the stroke's audition ends";
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 67);
    EXPECT_NEAR (notes[0].start, 2.0, 0.01);
    EXPECT_NEAR (notes[0].len, 2.0, 0.01);
    ASSERT_GE (notes[0].PP.size (), 2u);
    for (const auto& p : notes[0].PP)
        EXPECT_NEAR (p.p, 0.0, 0.05) << "a flat stroke (the first point is where it was pressed)";
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{notes[0].id});
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_TRUE (sequence.getNotesCopy ().empty ());

    // A click makes no note; a press on a pitch point edits the point instead of painting.
    pointer.press (from);
    pointer.release (from);
    EXPECT_TRUE (sequence.getNotesCopy ().empty ());
    const int bent = add (noteOf (60, 6.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 1.0)}));
    const auto n = note (bent);
    const juce::Point<float> point{g ().beatToX (7.0), rowCentre (60.0) + g ().pitchOffsetToDeltaY (60.0, 1.0)};
    // The Brush paints on empty grid, but a pitch point under the press comes first and is
    // dragged, as it would be with other tools. The note count stays at 1.
    pointer.press (point);
    EXPECT_FALSE (roll.gestures.brush.active);
    EXPECT_TRUE (roll.gestures.pointDrag.active);
    pointer.release (point);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u);
    juce::ignoreUnused (n);
}

TEST_F (GestureFixture, ThePerformToolSoundsWhenStoppedAndRecordsATakeWhilePlaying)
{
    roll.setTool (6, 0);
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (64.0)};
    // The tool reads the pointer's position through this hook while a take runs, so the case needs
    // no real mouse.
    roll.perform.pointer = [&at] { return at; };
    pointer.press (at);
    ASSERT_FALSE (host.guiMidi.empty ());
    EXPECT_TRUE (host.guiMidi.back ().isNoteOn ());
    EXPECT_EQ (host.guiMidi.back ().getChannel (), 16);
    EXPECT_EQ (host.guiMidi.back ().getNoteNumber (), 64);
    EXPECT_EQ (host.guiMidi.back ().getVelocity (), 100);
    EXPECT_FALSE (roll.perform.strokeActive) << "stopped: an audition only";
    // Remembers how many messages there were before the release, so the note-off found below is
    // one that the release sent.
    const auto sent = host.guiMidi.size ();
    pointer.release (at);
    bool noteOff = false;
    for (auto i = sent; i < host.guiMidi.size (); ++i)
        noteOff = noteOff || (host.guiMidi[i].isNoteOff () && host.guiMidi[i].getNoteNumber () == 64);
    EXPECT_TRUE (noteOff);
    EXPECT_TRUE (sequence.getNotesCopy ().empty ());

    // Playing makes the press a recording. The playhead supplies the times from now on, and the
    // case moves it by hand between the steps.
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 1.0;
    pointer.press (at);
    ASSERT_TRUE (roll.perform.strokeActive);
    ASSERT_EQ (roll.perform.stroke.size (), 1u);
    EXPECT_DOUBLE_EQ (roll.perform.stroke[0].beat, 1.0) << "the take starts at the playhead";
    roll.rollView.playheadBeat = 1.5;
    roll.perform.step ();
    roll.rollView.playheadBeat = 2.0;
    // The release reads the playhead once more, at 2.0. The take from 1.0 to 2.0 becomes a note of
    // one beat, although the last step was at 1.5.
    pointer.release (at);
    roll.rollView.isPlaying = false;
    EXPECT_FALSE (roll.perform.strokeActive);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 64);
    EXPECT_NEAR (notes[0].start, 1.0, 1e-9);
    EXPECT_NEAR (notes[0].len, 1.0, 1e-9) << "the release closes the take";
}

// The view drag shows the arrow of its main direction, kept 450 ms past the last drag event (two
// quick drags do not flicker back); still for longer, the hand from before comes back; the release
// ends the hold and gives the tool's cursor.
TEST_F (GestureFixture, TheViewDragHoldsItsArrowCursorUntilThePointerRestsOrLetsGo)
{
    juce::uint32 now = 50000;
    auto& hold = roll.dragCursor;
    // The hold's clock is a local counter, and tick is called by hand, so the 450 ms can be
    // approached from both sides.
    hold.msCounter = [&now] { return now; };
    const juce::Point<float> at{g ().beatToX (4.0), rowCentre (60.0)};
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    const juce::MouseCursor hand (juce::MouseCursor::DraggingHandCursor),
        across (juce::MouseCursor::LeftRightResizeCursor), upDown (juce::MouseCursor::UpDownResizeCursor);
    pointer.press (at, middle);
    EXPECT_TRUE (roll.getMouseCursor () == hand);
    pointer.dragTo (at + juce::Point<float> (-30.0f, 4.0f));
    EXPECT_TRUE (roll.getMouseCursor () == across);
    now += 300;
    hold.tick ();
    // Measured from the press the pointer is now 30 px across and 60 px down, so the arrow turns.
    // The event also restarts the waiting time, so the 300 ms before it no longer count.
    pointer.dragTo (at + juce::Point<float> (-30.0f, 60.0f));
    EXPECT_TRUE (roll.getMouseCursor () == upDown) << "further down than across now";
    now += 440;
    hold.tick ();
    EXPECT_TRUE (roll.getMouseCursor () == upDown) << "440 ms after the last drag event";
    // Now 460 ms after the last drag event, just past the 450. The button is still down, so the
    // hand shown at the press comes back.
    now += 20;
    hold.tick ();
    EXPECT_FALSE (hold.isHeld ());
    EXPECT_TRUE (roll.getMouseCursor () == hand) << "the cursor from before the drag";

    // Moving on takes up the hold again within the same drag, which gives the release something to
    // end.
    pointer.dragTo (at + juce::Point<float> (10.0f, 60.0f));
    EXPECT_TRUE (hold.isHeld ());
    pointer.release ();
    EXPECT_FALSE (hold.isHeld ());
    EXPECT_FALSE (roll.getMouseCursor () == upDown) << "the release gives the tool's cursor back";
    EXPECT_FALSE (roll.getMouseCursor () == hand);
    now += 1000;
    hold.tick ();
    EXPECT_FALSE (roll.getMouseCursor () == hand) << "and no late hold takes it again";
}

TEST_F (GestureFixture, APointDraggedWhileTheTuningAppliesIsNotRoundedToTheRow)
{
    struct Case
    {
        bool tuneSnap;
        double expected; // the dragged point's offset after 0.4 rows up
    };
    // Tuning Snap on the 12-note grid with no tuning loaded applies no tuning of its own: the
    // point keeps where it was dropped; otherwise pitch snapping rounds it to the row.
    for (const auto& c : {Case{false, 0.0}, Case{true, 0.4}})
    {
        sequence.clear ();
        roll.pitchSnapping = true;
        // Takes the current state, switches Tuning Snap as the case asks and chooses no tuning.
        // The preset loaded earlier is cleared as well, so nothing is left to tune to.
        auto state = roll.getTuneSnap ();
        state.on = c.tuneSnap;
        state.index = -1;
        roll.setTuneSnap (state);
        roll.tuningSnap.loadedPreset.reset ();
        const int id =
            add (noteOf (60, 2.0, 2.0)
                     .withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 0.0), gesturePoint (1.0, 0.0)}));
        const juce::Point<float> point{g ().beatToX (3.0), rowCentre (60.0)};
        pointer.press (point);
        ASSERT_TRUE (roll.gestures.pointDrag.active) << c.tuneSnap;
        // Up by 0.4 rows, less than half of one. Pitch snapping alone therefore takes the point
        // back to 0, and a free point stays at 0.4.
        pointer.dragAlong (point - juce::Point<float> (0.0f, 0.4f * g ().pixelsPerRow ()), 4);
        pointer.release ();
        const auto n = note (id);
        ASSERT_EQ (n.PP.size (), 3u);
        EXPECT_NEAR (n.PP[1].p, c.expected, 0.02) << "Tuning Snap " << c.tuneSnap;
    }
}

TEST_F (GestureFixture, AMovedNoteLabelsItsTwoPointsWhileItMoves)
{
    const int id = add (noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (1.0, 0.5)}));
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    // The still picture is the one to compare with. The note is already selected in it, so its
    // selected look does not count as a difference.
    const auto still = paintOnce ();
    EXPECT_FALSE (roll.rollView.gestures.noteMoveActive);

    // The note move the body press arms: its two points are labelled while it runs.
    roll.gestures.armNoteMove (id, bodyOf (note (id)), false);
    ASSERT_TRUE (roll.gestures.move.active);
    const auto moving = paintOnce ();
    test::writePng (moving, "note-move-labels");
    EXPECT_TRUE (roll.rollView.gestures.noteMoveActive);
    EXPECT_EQ (roll.rollView.gestures.movedNoteId, id);
    // Two small labels change more than 40 pixels. The number is low on purpose, as fonts differ
    // from system to system.
    EXPECT_GT (test::differingPixels (moving, still), 40) << "the two point labels";

    roll.gestures.resetNoteGestures ();
    paintOnce ();
    EXPECT_FALSE (roll.rollView.gestures.noteMoveActive);
    EXPECT_EQ (roll.rollView.gestures.movedNoteId, -1);
}

// The span's handles stand above the selection's highest pitch, its pitch curve included.
TEST_F (GestureFixture, TheRepeatSpanHandlesStandAboveTheSelectionsPitchCurve)
{
    PitchPoint a, b;
    b.t = 1.0;
    b.p = 6.0;
    const int id = add (noteOf (60, 2.0, 1.0).withPitch ({a, b}));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {id};
    paintOnce ();
    const auto handle = roll.painter.painted.repeatLeftHandle;
    ASSERT_FALSE (handle.isEmpty ());
    // The curve ends 6 semitones above 60, so the top of the selection is row 66. The handle sits
    // 17 px above the note's top, but not closer than 10.5 px to the upper edge of the note area.
    const float yTop = g ().pitchToY (66.0) + 0.15f * g ().pixelsPerRow ();
    const float yh = std::max (yTop - 17.0f, g ().noteArea ().getY () + 10.5f);
    EXPECT_NEAR (handle.getCentreY (), yh, 0.5f) << "the curve rises six semitones over the note";
}

// A selection whose rows lie below the note area (behind the lane strip) shows no span to grab.
TEST_F (GestureFixture, ASelectionBelowTheNoteAreaShowsNoRepeatSpan)
{
    const auto area = g ().noteArea ();
    // Looks down from the highest pitch for a row that begins below the note area but still within
    // the roll. Such a note is inside the window and yet covered, which an ordinary check against
    // the window would miss.
    int pitch = -1;
    for (int p = 127; p >= 0; --p)
        if (g ().pitchToY (p) > area.getBottom () + 1.0f && g ().pitchToY (p) < (float) roll.getHeight () - 4.0f)
        {
            pitch = p;
            break;
        }
    ASSERT_GE (pitch, 0) << "a row under the note area, above the roll's bottom";
    const int id = add (noteOf (pitch, 2.0, 1.0));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {id};
    paintOnce ();
    const auto& painted = roll.painter.painted;
    EXPECT_TRUE (painted.repeatLeftHandle.isEmpty ());
    EXPECT_TRUE (painted.repeatRightHandle.isEmpty ());
    EXPECT_TRUE (painted.repeatBadge.isEmpty ())
        << "badge at y " << painted.repeatBadge.getY () << ", note area ends at " << area.getBottom ();
}

namespace
{
// The heights the roll asked each face for since the last reset.
std::array<std::vector<float>, RollFonts::numFaces> askedHeights;
// A font provider is a plain function pointer and cannot carry any state. Making the face a
// template argument gives each face its own function, which knows where to log; the log is global
// for the same reason.
template <RollFonts::Face face>
juce::Font loggedFace (float height)
{
    askedHeights[(size_t) face].push_back (height);
    return juce::Font (height);
}
// Compares floats for equality, which works because 12 and 11.5 are exact in binary and are
// recorded just as they were asked for.
int askedFor (RollFonts::Face face, float height)
{
    const auto& heights = askedHeights[(size_t) face];
    return (int) std::count (heights.begin (), heights.end (), height);
}
} // namespace

// The handles' brackets and the dragged badge's caption are set in the UI face (the condensed
// semibold one), at 12 and 11.5.
TEST_F (GestureFixture, TheRepeatSpansBracketsAndCaptionAreSetInTheUiFace)
{
    // Keeps the installed providers, which are shared by everything drawn afterwards, to put them
    // back below.
    const auto before = RollFonts::installed (1.0f).providers;
    RollFonts::install (RollFonts::ui, &loggedFace<RollFonts::ui>);
    RollFonts::install (RollFonts::display, &loggedFace<RollFonts::display>);
    const int id = add (noteOf (60, 2.0, 1.0));
    roll.setTool (2, 0);

    // Paints once in the given state and returns how often each face was asked for at the two
    // heights. Other text may use the same heights, so the checks compare two states and do not
    // look at the bare numbers.
    const auto countsOfOnePaint = [this, id] (bool selected, bool dragged)
    {
        roll.rollView.selectedNoteIds.clear ();
        if (selected)
            roll.rollView.selectedNoteIds.insert (id);
        roll.rollView.repeatSpan.activePart = dragged ? 3 : 0;
        roll.rollView.repeatSpan.count = 0;
        for (auto& heights : askedHeights)
            heights.clear ();
        paintOnce ();
        return std::array<int, 4>{askedFor (RollFonts::ui, 12.0f), askedFor (RollFonts::display, 12.0f),
                                  askedFor (RollFonts::ui, 11.5f), askedFor (RollFonts::display, 11.5f)};
    };
    const auto none = countsOfOnePaint (false, false);
    const auto shown = countsOfOnePaint (true, false);
    const bool handlesShown = ! roll.painter.painted.repeatLeftHandle.isEmpty ();
    const auto dragged = countsOfOnePaint (true, true);
    // The real faces go back before anything can end the case.
    for (int face = 0; face < RollFonts::numFaces; ++face)
        RollFonts::install ((RollFonts::Face) face, before[(size_t) face]);
    roll.rollView.repeatSpan.activePart = 0;
    ASSERT_TRUE (handlesShown);

    EXPECT_GE (shown[0] - none[0], 2) << "\"[\" and \"]\" in the UI face at 12";
    EXPECT_EQ (shown[1] - none[1], 0) << "no bracket in the display face";
    EXPECT_GE (dragged[2] - shown[2], 1) << "the caption in the UI face at 11.5";
    EXPECT_EQ (dragged[3] - shown[3], 0) << "no caption in the display face";
}

TEST_F (GestureFixture, AHeldSegmentDraggedPastTheNextPointPassesItAndTheCurveReSorts)
{
    roll.setView (0.0f, 60.0f, 2.0f, 10.24f);
    roll.pitchSnapping = true;
    const int id = add (
        noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 2.0), gesturePoint (1.0, 0.0)}));
    // The pair under the press lies at beats 2 and 3 and the third point at beat 4. The drag is
    // long enough to carry the whole pair beyond that point.
    const auto from = bodyOffTheCurve (id, 2.5);
    pointer.press (from);
    ASSERT_TRUE (roll.gestures.segmentHold.active);
    pointer.dragAlong (from + beats (5.0, 0.0), 4);
    pointer.release ();
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 3u);
    // The held pair moved five beats (to beats 7 and 8); the point at beat 4 stays and the note refits.
    EXPECT_DOUBLE_EQ (n.start, 4.0) << "the unheld point at beat 4 is now the earliest";
    EXPECT_DOUBLE_EQ (n.len, 4.0) << "the pair was carried past the point after it";
    // Sorted by time, each point keeping its own offset: the unheld one first, then the pair.
    EXPECT_NEAR (n.PP[0].t, 0.0, 1e-9);
    EXPECT_NEAR (n.PP[0].p, 0.0, 1e-9);
    // The first of the pair is at beat 7 in a note from 4 to 8, so 3 / 4 = 0.75. Its offset of 0
    // and the other's 2 have gone with them.
    EXPECT_NEAR (n.PP[1].t, 0.75, 1e-9);
    EXPECT_NEAR (n.PP[1].p, 0.0, 1e-9);
    EXPECT_NEAR (n.PP[2].t, 1.0, 1e-9);
    EXPECT_NEAR (n.PP[2].p, 2.0, 1e-9);
}

TEST_F (GestureFixture, ACtrlPencilDragToARowsCentreSoundsThatRowsPitch)
{
    roll.setNoteLength (1.0);
    pointer.press ({g ().beatToX (2.1), rowCentre (60.0)});
    ASSERT_EQ (sequence.getNoteCount (), 1);
    const int id = roll.primaryNoteId ();
    // Ctrl is added after the press, so the drag moves the new note by fine pitch and does not
    // start a box selection.
    pointer.setModifiers (juce::ModifierKeys::commandModifier);
    pointer.dragTo ({g ().beatToX (2.1), rowCentre (64.0)});
    const auto n = note (id);
    pointer.release ();
    EXPECT_EQ (n.nn, 64);
    // The row's centre is where a note of that pitch is drawn: the fine pitch there is the row's own.
    EXPECT_NEAR (n.exactPitch () + n.pitchOffsetAt (0.0), 64.0, 0.05);
    // Looked at in two places, at the start and in the middle, so a curve that begins right and
    // then drifts would be noticed.
    EXPECT_NEAR (n.exactPitch () + n.pitchOffsetAt (0.5), 64.0, 0.05);
}

// The in-canvas panels that the hover reaches only while they are open.
TEST_F (HoverFixture, TheOpenDesignPanelAndPlaybackSettingsPointAtTheirControls)
{
    roll.setBounds (0, 0, 1200, 800);
    add (noteOf (60, 2.0, 1.0));
    const auto grid = juce::Point<float> (g ().beatToX (12.0), rowCentre (50.0));
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);

    roll.designPanel.show ();
    paintOnce ();
    const auto close = roll.designPanel.areas.close;
    ASSERT_FALSE (close.isEmpty ());
    // Sets a neutral cursor first, so a hand seen afterwards has to come from the move. The other
    // cases that do this rely on the same.
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    moveTo (close.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == hand) << "the Design panel's close box";
    // The eyedropper takes colours from anywhere, so its crosshair comes before the hand, even
    // over the close box.
    roll.design.eyedropperActive = true;
    moveTo (close.getCentre () + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor))
        << "the eyedropper picks";
    roll.design.eyedropperActive = false;
    roll.designPanel.open = false;
    paintOnce ();

    roll.modals.showLoopNumberEntry ();
    paintOnce ();
    const auto cancel = roll.settingsModals.playback.cancel;
    ASSERT_FALSE (cancel.isEmpty ());
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    moveTo (cancel.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == hand) << "the playback settings' Cancel";
    roll.settingsModals.closePlayback ();
    moveTo (grid);

    // The MPE defaults modal shows the normal arrow wherever the pointer is.
    roll.menus.overlays.mpeDefaults = true;
    // Starts from the hand here, to show that the modal really sets the normal arrow and does not
    // just leave the cursor alone.
    roll.setMouseCursor (hand);
    moveTo (grid + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    roll.menus.overlays.mpeDefaults = false;
}

TEST_F (HoverFixture, TheDragMidiTooltipGoesOnceTheExportOverlayIsOpen)
{
    add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    const auto button = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (button.isEmpty ());
    // The tooltip is seen first, so its absence later is due to the overlay. The button's
    // rectangle stays known even when the overlay lies over it.
    moveTo (button.getCentre ());
    ASSERT_TRUE (roll.getTooltip ().startsWith ("Drag MIDI into your DAW"));
    roll.exportOverlay.open ();
    paintOnce ();
    moveTo (button.getCentre () + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (roll.getTooltip ().isEmpty ()) << roll.getTooltip ();
    roll.exportOverlay.close ();
}

TEST_F (HoverFixture, LeavingTheRollLeavesTheLastHintOnTheStatusLine)
{
    const int id = add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    moveTo (bodyOf (note (id)));
    const auto hint = status ();
    ASSERT_TRUE (hint.contains ("Note: Drag to move")) << hint;
    roll.mouseExit (pointer.event ({-5.0f, -5.0f}, {}, false));
    EXPECT_EQ (status (), hint);
}

TEST_F (HoverFixture, ThePencilTrimsTheStartOfASelectedNoteWhileNoSelectionBoxShows)
{
    const int id = add (noteOf (60, 2.0, 2.0));
    paintOnce ();
    moveTo (startOf (note (id)));
    ASSERT_EQ (status (), juce::String ("Drag: Trim start  |  Alt+Drag: Unsnapped")) << "unselected";
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    // The Pencil can also show a box around its selection, whose border would take the pointer at
    // the note's edge. That box is off, so the start keeps its own hint.
    ASSERT_FALSE (roll.rollView.gestures.pencilBoxSelected);
    paintOnce ();
    moveTo (startOf (note (id)));
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (status (), juce::String ("Drag: Trim start  |  Alt+Drag: Unsnapped"));
}

// With the Design panel open nothing under it hovers: the navigation bar beside the panel shows no
// hand of its own.
TEST_F (HoverFixture, TheOpenDesignPanelLeavesTheNavigationBarWithoutAHand)
{
    roll.setBounds (0, 0, 1200, 800);
    add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    const auto bar = roll.painter.painted.navViewportBounds;
    ASSERT_FALSE (bar.isEmpty ());
    roll.designPanel.show ();
    paintOnce ();
    const auto at = bar.getCentre ();
    // Makes sure the probe is beside the panel. Under it the bar would be covered anyway and the
    // check would say nothing about the rest of the roll.
    ASSERT_FALSE (roll.designPanel.areas.bounds.contains (at)) << "beside the panel, not under it";
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    moveTo (at);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor))
        << "the bar's dragging hand shows through the open panel";
    roll.designPanel.open = false;
}

//============================================================================== hands, edges and the LFO edit
// The STATES and help buttons in the note area's corner point at their click.
TEST_F (HoverFixture, TheCornerButtonsPointAtTheirClick)
{
    add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    const auto& painted = roll.painter.painted;
    // Copies the two rectangles into the list, so the loop uses the places of this one paint for
    // both buttons.
    for (const auto button : {painted.statesButtonRect, painted.helpButtonRect})
    {
        ASSERT_FALSE (button.isEmpty ());
        roll.setMouseCursor (juce::MouseCursor::NormalCursor);
        moveTo (button.getCentre ());
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
            << button.toString ();
    }
}

// The computer keyboard's banner and the warp hint's button point at their click.
TEST_F (HoverFixture, TheKeyboardBannerAndTheWarpHintPointAtTheirClick)
{
    auto& painted = roll.painter.painted;
    roll.keyboardNotes.computerKeyboardMidiOn = true;
    // The rectangles are written by hand, as no paint has placed the banner. The probe at 500 lies
    // on the banner but left of its close box, which begins at 694.
    painted.keyboardBannerRect = {400.0f, 600.0f, 320.0f, 26.0f};
    painted.keyboardBannerCloseRect = {694.0f, 600.0f, 26.0f, 26.0f};
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    moveTo ({500.0f, 610.0f});
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << "banner";
    roll.keyboardNotes.computerKeyboardMidiOn = false;
    painted.keyboardBannerRect = painted.keyboardBannerCloseRect = {};

    painted.warpHintRect = {300.0f, 300.0f, 120.0f, 24.0f};
    painted.warpHintCloseRect = {400.0f, 300.0f, 20.0f, 24.0f};
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    // Inside the hint, which covers 300 to 420, and before its close box at 400, so the button
    // part answers.
    moveTo ({340.0f, 310.0f});
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
        << "warp hint button";
}

// The tool icons count their right and bottom edges as inside.
TEST_F (HoverFixture, AToolIconsRightEdgeIsInside)
{
    // The active tool is another one, so the Pencil's text can come only from the icon under the
    // pointer.
    roll.rollView.currentTool = 2;
    paintOnce ();
    const auto layout = roll.toolIconLayout ();
    moveTo ({layout.left + layout.width * 0.5f, layout.top + layout.height * 0.5f});
    ASSERT_TRUE (status ().contains ("LClick: Draw")) << status ();
    // The exact lower and right borders are tried, which a usual rectangle test would count as
    // outside.
    moveTo ({layout.left + layout.width * 0.5f, layout.top + layout.height});
    EXPECT_TRUE (status ().contains ("LClick: Draw")) << "bottom edge: " << status ();
    moveTo ({layout.left + layout.width, layout.top + layout.height * 0.5f});
    EXPECT_TRUE (status ().contains ("LClick: Draw")) << "right edge: " << status ();
}

// With an LFO edited, a press on a tool icon only ends the edit.
TEST_F (GestureFixture, WhileAnLfoIsEditedAToolIconPressOnlyEndsTheEdit)
{
    test::addEditedLfoNote (sequence, roll);
    paintOnce ();
    // Another tool than the one clicked on. If the press went through to the icon, the tool would
    // change to 2 and give it away.
    roll.rollView.currentTool = 0;
    const auto icon = roll.toolIconLayout ().button (2).getCentre ();
    pointer.press (icon);
    pointer.release ();
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the press ends the LFO edit";
    EXPECT_EQ (roll.rollView.currentTool, 0) << "and goes no further";
}

// A press that a stage after the Scan Audio dialog takes wakes the roll's animation timer first.
TEST_F (GestureFixture, APointBoxPressWakesTheAnimationTimer)
{
    add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    // The timer is stopped by hand, so it can be running afterwards only if the press has started
    // it.
    roll.stopTimer ();
    const juce::Point<float> at{g ().beatToX (8.0), rowCentre (50.0)};
    pointer.press (at, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (roll.gestures.activeGesture, 12) << "the point box starts";
    EXPECT_TRUE (roll.isTimerRunning ()) << "the press wakes the timer";
    pointer.release ();
}

// An LFO edit whose roll gained a note since is no edit at the next press: the Pencil draws.
TEST_F (GestureFixture, AfterTheNoteCountChangedAPressIsAsIfNoLfoWereEdited)
{
    test::addEditedLfoNote (sequence, roll);
    sequence.addNoteAt (72, 8.0, 1.0);
    // The sync tells the roll of the added note, so the count no longer matches the one the edit
    // began with. The edit is dropped and does not swallow the press.
    roll.syncFromModel ();
    paintOnce ();
    roll.rollView.currentTool = 0;
    const auto count = sequence.getNoteCount ();
    const juce::Point<float> at{g ().beatToX (12.0), rowCentre (50.0)};
    pointer.press (at);
    pointer.release ();
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
    EXPECT_EQ (sequence.getNoteCount (), count + 1) << "the press draws a note";
}

// On the export overlay's MIDI tab a move outside the overlay leaves the cursor as it was.
TEST_F (HoverFixture, OutsideTheExportOverlaysMidiTabTheCursorStaysAsItWas)
{
    add (noteOf (60, 2.0, 1.0));
    roll.exportOverlay.open ();
    paintOnce ();
    const auto frame = roll.exportOverlay.layout ().frame;
    ASSERT_FALSE (frame.isEmpty ());
    // The hand is set before the move, and it has to be there still. Any cursor the overlay or the
    // grid picked would replace it.
    roll.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    moveTo ({frame.getX () - 20.0f, frame.getCentreY ()});
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    roll.exportOverlay.close ();
}

namespace
{
/** The roll in a real window at 40, 40 (1100 x 800) in the usual view, the window brought to the
    pointer. */
[[nodiscard]] test::ShownWindow showRoll (test::XScreen& screen, PianoRollEditor& roll)
{
    // The view of the fixture, for cases that build their own roll. The click on the keys column
    // brings the window under the pointer, and the pause lets its messages through. It checks with
    // EXPECT, because a fatal check cannot stand in a function that returns a value; callers keep
    // the result until they end.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    auto shown = screen.show (roll, {40, 40, 1100, 800});
    EXPECT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    screen.turn (200);
    return shown;
}
} // namespace

// Under the real pointer: the STATES and help buttons in the note area's corner show the pointing
// hand, and the tool icons' right edge still gives the tool's hint.
TEST (RollGesturesWindow, TheRealPointerPointsAtTheCornerButtonsAndAToolIconsRightEdge)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto shown = showRoll (screen, roll);
    const auto& painted = roll.painter.painted;
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    for (const auto button : {painted.statesButtonRect, painted.helpButtonRect})
    {
        ASSERT_FALSE (button.isEmpty ());
        // Back to the grid before each button, so the hand from the first cannot be taken for that
        // of the second.
        ASSERT_TRUE (screen.moveTo (roll, {550.0f, 400.0f}));
        ASSERT_FALSE (roll.getMouseCursor () == hand) << "the grid shows the tool's cursor";
        ASSERT_TRUE (screen.moveTo (roll, button.getCentre ()));
        EXPECT_TRUE (roll.getMouseCursor () == hand) << button.toString ();
    }
    const auto icon = roll.toolIconLayout ().button (0);
    ASSERT_TRUE (screen.moveTo (roll, {icon.getRight (), icon.getCentreY ()}));
    EXPECT_TRUE (roll.getMouseCursor () == hand) << "the icon's right edge is the icon's";
}

// Under the real pointer: with an LFO edited, a click on a tool icon only ends the edit; the next
// click picks the tool.
TEST (RollClicksWindow, WhileAnLfoIsEditedTheFirstClickOnAToolIconOnlyEndsTheEdit)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = showRoll (screen, roll);
    roll.setTool (0, 0);
    test::addEditedLfoNote (sequence, roll);
    roll.repaint ();
    // Gives the window time to draw the edited note and handle the repaint before the real click
    // arrives.
    screen.turn (200);
    const auto select = roll.toolIconLayout ().button (2).getCentre ();
    ASSERT_TRUE (screen.click (roll, select));
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the click ends the LFO edit";
    EXPECT_EQ (roll.rollView.currentTool, 0) << "and goes no further";
    // A pause between the clicks keeps them apart as two clicks. The first has closed the edit,
    // and the second reaches the icon.
    screen.turn (200);
    ASSERT_TRUE (screen.click (roll, select));
    EXPECT_EQ (roll.rollView.currentTool, 2) << "the next click is the icon's";
}

// A dragged pitch point lands on the tuning when the drag ends; while it runs it follows the
// pointer (here rounded to the row by pitch snapping).
TEST_F (GestureFixture, ADraggedPointLandsOnTheTuningAtTheRelease)
{
    roll.pitchSnapping = true;
    const auto list = builtInTuningPresets ();
    // The setting wants an index into the list of built-in tunings, so the index is looked up by
    // name and does not depend on their order.
    int slendro = -1;
    for (int i = 0; i < (int) list.size (); ++i)
        if (list[(size_t) i].name == "Slendro (Gamelan)")
            slendro = i;
    ASSERT_GE (slendro, 0);
    auto state = roll.getTuneSnap ();
    state.on = true;
    state.index = slendro;
    state.hz = 440.0;
    roll.setTuneSnap (state);
    roll.syncTuning ();
    const int id = add (
        noteOf (60, 2.0, 2.0).withPitch ({gesturePoint (0.0, 0.0), gesturePoint (0.5, 0.0), gesturePoint (1.0, 0.0)}));
    const juce::Point<float> point{g ().beatToX (3.0), rowCentre (60.0)};
    pointer.press (point);
    ASSERT_TRUE (roll.gestures.pointDrag.active);
    pointer.dragAlong (point - juce::Point<float> (0.0f, 2.0f * g ().pixelsPerRow ()), 4);
    // Two rows up, rounded to 2 semitones while the button is down. The tuning's nearest step is
    // at 2.31, and the point goes there once the drag is over.
    EXPECT_NEAR (note (id).PP[1].p, 2.0, 0.02) << "during the drag";
    pointer.release ();
    EXPECT_NEAR (note (id).PP[1].p, 2.31, 0.02) << "after the release";
}

//============================================================================== beside an open overlay
// Beside the export overlay, the playback settings, the preferences and the camera settings the
// quick bar still answers the pointer; beside the last two the header's tool icons do too.
TEST_F (HoverFixture, BesideAnOpenOverlayTheQuickBarAndTheLaterModalsHeaderStillAnswer)
{
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    struct Case
    {
        const char* name;
        std::function<void (bool)> open;
        std::function<juce::Rectangle<float> ()> frame;
        bool header;
    };
    // Each case opens and closes one overlay and says where its frame is and whether the header
    // answers beside it. The frame is asked for after a paint, since the layout may not be known
    // before.
    const Case cases[] = {
        {"export", [&] (bool on) { on ? roll.exportOverlay.open () : roll.exportOverlay.close (); },
         [&] { return roll.exportOverlay.layout ().frame; }, false},
        {"playback settings", [&] (bool on) { roll.panels.playbackSettingsOpen = on; },
         [&] { return roll.settingsModals.playback.frame; }, false},
        {"preferences", [&] (bool on) { roll.panels.preferencesOpen = on; },
         [&] { return roll.preferences.layout.frame; }, true},
        {"camera settings", [&] (bool on) { roll.panels.cameraSettingsOpen = on; },
         [&] { return roll.settingsModals.camera.frame; }, true},
    };
    const auto& painted = roll.painter.painted;
    const auto strum =
        juce::String ("Strum  |  Click: strum with the last settings  |  Gear: settings") + "  |  (Select notes first)";
    for (const auto& c : cases)
    {
        paintOnce ();
        const auto icon = roll.toolIconLayout ().button (2).getCentre ();
        moveTo ({600.0f, 400.0f});
        c.open (true);
        paintOnce ();
        const auto frame = c.frame ();
        ASSERT_FALSE (frame.isEmpty ()) << c.name;
        ASSERT_FALSE (frame.contains (icon)) << c.name;
        // The first of the bar's buttons the overlay leaves free.
        int free = 0;
        // Skips the buttons whose centre the overlay covers. If all nine were covered there would
        // be nothing to point at, which the check after the loop rules out.
        while (free < 9 && frame.contains (painted.quickBarButtonRects[(size_t) free].getCentre ()))
            ++free;
        ASSERT_LT (free, 9) << c.name;
        const auto button = painted.quickBarButtonRects[(size_t) free].getCentre ();

        moveTo (button);
        EXPECT_EQ (roll.rollView.quickBar.hoveredButton, free) << c.name;
        EXPECT_TRUE (roll.gestures.hoverHint.endsWith ("  |  (Select notes first)")) << c.name;
        EXPECT_TRUE (roll.getMouseCursor () == hand) << c.name;

        // The tool icons' step comes after the first three overlays' own.
        moveTo (icon);
        EXPECT_EQ (roll.rollView.quickBar.hoveredButton, -1) << c.name << ": the bar lets go";
        // Compares both answers at once: the icon's hint has to appear exactly in the cases that
        // allow the header.
        EXPECT_EQ (roll.gestures.hoverHint == roll.gestures.toolIconHint (2), c.header) << c.name;
        EXPECT_TRUE (! c.header || roll.getMouseCursor () == hand) << c.name;

        // Under the overlay the bar lets go.
        moveTo (button);
        moveTo (frame.getCentre ());
        EXPECT_EQ (roll.rollView.quickBar.hoveredButton, -1) << c.name;
        EXPECT_EQ (roll.rollView.quickBar.opacity, 0.5f) << c.name;
        c.open (false);
        moveTo ({600.0f, 400.0f});
    }
}

// Beside the MPE record settings panel the grid hovers as if the modal were closed; over the
// panel, the panel's own cursor.
TEST_F (HoverFixture, BesideTheRecordSettingsPanelTheGridHoversOn)
{
    roll.setTool (0, 0);
    paintOnce ();
    auto& r = roll.settingsModals.record;
    roll.panels.mpeRecordModalOpen = true;
    // The panel's places are set by hand without a paint, so the probe on the grid can be chosen
    // clear of the frame.
    r.frame = {200.0f, 100.0f, 400.0f, 500.0f};
    r.offsetPlus = {400.0f, 400.0f, 24.0f, 24.0f};
    const juce::Point<float> bare{g ().beatToX (20.0), rowCentre (50.0)};
    ASSERT_FALSE (r.frame.contains (bare));
    ASSERT_TRUE (g ().noteArea ().contains (bare));
    moveTo (bare);
    EXPECT_TRUE (status ().startsWith ("(V) Pencil  |  Click: Place note")) << status ();
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    moveTo (r.offsetPlus.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The middle of the frame, at 400 by 350, lies above the plus button. It shows the panel's
    // plain cursor there and not that of the grid below.
    moveTo (r.frame.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    roll.panels.mpeRecordModalOpen = false;
}

// Under the real pointer: with the export overlay open, the quick bar beside it lights its button
// and shows the pointing hand.
TEST (RollGesturesWindow, BesideTheOpenExportOverlayTheRealPointerLightsTheQuickBar)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto shown = showRoll (screen, roll);
    // A copy, taken while the bar is drawn and before the overlay opens, so the place is fixed for
    // the rest of the case.
    const auto button = roll.painter.painted.quickBarButtonRects[2];
    ASSERT_FALSE (button.isEmpty ());
    roll.exportOverlay.open ();
    roll.repaint ();
    screen.turn (200);
    ASSERT_FALSE (roll.exportOverlay.layout ().frame.contains (button.getCentre ()));
    // Comes from the middle of the roll, so the pointer really travels to the button and a move
    // event is sent.
    ASSERT_TRUE (screen.moveTo (roll, {550.0f, 400.0f}));
    ASSERT_TRUE (screen.moveTo (roll, button.getCentre ()));
    EXPECT_EQ (roll.rollView.quickBar.hoveredButton, 2);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    roll.exportOverlay.close ();
}

// Adjust Timing's panel lies over the whole roll and hands on the moves beside its frame: the quick
// bar beside it lights and its hand shows through; over the panel the bar lets go.
TEST_F (HoverFixture, BesideTheAdjustTimingPanelTheQuickBarStillAnswers)
{
    const int id = add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    roll.rollView.selectedNoteIds = {id};
    roll.adjustTiming.showAdjustTimingPanel (AdjustTimingTarget::notes);
    auto* panel = roll.adjustTiming.getPanel ();
    ASSERT_NE (panel, nullptr);
    // Lays the panel out directly, as it is not painted here and its frame would still be empty.
    panel->layOut ();
    const auto frame = panel->panel;
    ASSERT_FALSE (frame.isEmpty ());
    const auto& buttons = roll.painter.painted.quickBarButtonRects;
    int free = 0;
    while (free < 9 && frame.contains (buttons[(size_t) free].getCentre ()))
        ++free;
    ASSERT_LT (free, 9);
    // The panel covers the roll, so it is the one that gets the move. It has to pass it on, and
    // the cursor is read from the panel, as that is what the pointer is over.
    const auto moveOver = [&] (juce::Point<float> at) { panel->mouseMove (pointer.event (at, {}, false)); };
    moveOver (buttons[(size_t) free].getCentre ());
    EXPECT_EQ (roll.rollView.quickBar.hoveredButton, free);
    EXPECT_TRUE (roll.gestures.hoverHint.isNotEmpty ());
    EXPECT_TRUE (panel->getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    moveOver (frame.getCentre ());
    EXPECT_EQ (roll.rollView.quickBar.hoveredButton, -1);
    roll.adjustTiming.closeAdjustTimingPanel (false);
}

// Beside the open Set Pitch panel the notice's close box still points at its click (the
// press closes the notice whatever is open).
TEST_F (HoverFixture, BesideTheSetPitchPanelTheNoticesCloseBoxPointsAtItsClick)
{
    const int id = add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    roll.pointEditing.showSetPitchPanel ({}, {id});
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    paintOnce ();
    const auto panel = roll.pointEditing.rects.panel;
    ASSERT_FALSE (panel.isEmpty ());
    roll.showNotice ("Heads up", "detail", 2.0f);
    const juce::Point<float> close{g ().beatToX (30.0), rowCentre (40.0)};
    ASSERT_FALSE (panel.contains (close));
    // Puts the close box at a place of our choosing, clear of the panel, so the case does not
    // depend on where the notice is drawn.
    roll.painter.painted.noticeClose = juce::Rectangle<float> (close.x - 5.0f, close.y - 5.0f, 10.0f, 10.0f);
    moveTo (close);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
        << "beside the panel the close box shows no hand";
    // Past the notice the hover ends at the panel: no tool cursor on the grid beside it.
    const juce::Point<float> grid{close.x, rowCentre (44.0)};
    ASSERT_FALSE (panel.contains (grid));
    // Four rows higher on the same beat: off the box and off the panel. It shows the normal arrow,
    // because an open panel keeps the tools from hovering.
    moveTo (grid);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    moveTo (close);
    pointer.press (close);
    pointer.release ();
    EXPECT_FALSE (roll.notices.isVisible ()) << "the press closes the notice";
}

// The flip pair unfolded beside the open export overlay starts folding when the pointer
// leaves it for the overlay, as it does when it leaves it for the grid.
TEST_F (HoverFixture, TheFlipPairLeftForTheExportOverlayStartsToFold)
{
    add (noteOf (60, 2.0, 1.0));
    paintOnce ();
    roll.exportOverlay.open ();
    paintOnce ();
    const auto frame = roll.exportOverlay.layout ().frame;
    // A copy of the button's place, which opens the pair when pointed at. It has to lie beside the
    // overlay, or the pair could not be opened at all.
    const auto flip = roll.painter.painted.flipButtonRect;
    ASSERT_FALSE (flip.isEmpty ());
    ASSERT_FALSE (frame.contains (flip.getCentre ()));
    moveTo (flip.getCentre ());
    const auto& q = roll.rollView.quickBar;
    ASSERT_TRUE (q.flipPairOpen);
    moveTo (frame.getCentre ());
    // Either result is right: the pair may fold at once or be marked to fold a little later.
    // Staying open with nothing pending is not.
    EXPECT_TRUE (! q.flipPairOpen || q.flipPairClosePending) << "the pair stays unfolded with no fold pending";
    roll.exportOverlay.close ();
}

// Under the real pointer: beside the open Set Pitch panel the notice's close box shows the
// pointing hand and the grid beside it no tool cursor; a real click there closes the notice.
TEST (RollGesturesWindow, BesideTheSetPitchPanelTheRealPointerPointsAtTheNoticesCloseBox)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const int id = sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto shown = showRoll (screen, roll);
    roll.pointEditing.showSetPitchPanel ({}, {id});
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    // Shown for 30 seconds, so the notice is still there after all the moves of the real pointer.
    roll.showNotice ("Heads up", "detail", 30.0f);
    roll.repaint ();
    screen.turn (300);
    const auto panel = roll.menus.frames.setPitch;
    const auto close = roll.painter.painted.noticeClose;
    ASSERT_FALSE (panel.isEmpty ());
    ASSERT_FALSE (close.isEmpty ()) << "the notice shows its close box";
    ASSERT_FALSE (panel.intersects (close));
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    // Sixty pixels below the close box, to see the neutral cursor first and then the change to the
    // hand.
    ASSERT_TRUE (screen.moveTo (roll, {close.getCentreX (), close.getBottom () + 60.0f}));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor))
        << "beside the panel the grid shows no tool cursor";
    ASSERT_TRUE (screen.moveTo (roll, close.getCentre ()));
    EXPECT_TRUE (roll.getMouseCursor () == hand) << "beside the panel the close box shows no hand";
    ASSERT_TRUE (screen.click (roll, close.getCentre ()));
    EXPECT_FALSE (roll.notices.isVisible ()) << "the real click closes the notice";
}

// Under the real pointer: with the export overlay open, the flip pair unfolded beside it folds
// once the pointer moves on over the overlay.
TEST (RollGesturesWindow, TheFlipPairLeftForTheOpenExportOverlayFoldsUnderTheRealPointer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto shown = showRoll (screen, roll);
    roll.exportOverlay.open ();
    roll.repaint ();
    screen.turn (200);
    const auto frame = roll.exportOverlay.layout ().frame;
    const auto flip = roll.painter.painted.flipButtonRect;
    ASSERT_FALSE (flip.isEmpty ());
    ASSERT_FALSE (frame.contains (flip.getCentre ()));
    const auto& q = roll.rollView.quickBar;
    ASSERT_TRUE (screen.moveTo (roll, flip.getCentre ()));
    ASSERT_TRUE (q.flipPairOpen) << "the pair unfolds under the pointer";
    ASSERT_TRUE (screen.moveTo (roll, frame.getCentre ()));
    // Time for a delayed fold to run out. The small move after it gives the roll one more event
    // over the overlay before the state is read.
    screen.turn (300);
    ASSERT_TRUE (screen.moveTo (roll, frame.getCentre () + juce::Point<float> (6.0f, 6.0f)));
    EXPECT_FALSE (q.flipPairOpen) << "the pair stays unfolded over the overlay";
    roll.exportOverlay.close ();
}
