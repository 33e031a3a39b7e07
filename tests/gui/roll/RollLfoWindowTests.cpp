/*
 * Drives the piano roll's LFO window end to end on a small note: a test opens the window directly,
 * from a menu, from the quick bar or by key, changes its controls or drags in the roll, and then
 * reads the results back. What is checked is the note in the sequence, the window's own copy of
 * the curve (the pitch session), and the undo step count. Previews are written into the note while
 * the window is open, so the starting points have to be copied before it opens. After writing to
 * the sequence directly, a test has to refresh the roll before it uses the roll's cached notes.
 * Pointer positions are worked out from the roll's geometry.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"

#include "gui/roll/pointer/RollHitTests.h"
#include "gui/tools/generators/LFODialog.h"
#include "model/CurveMath.h"
#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// GoogleTest builds a fresh fixture for each test, so the tests start from the same note and an
// undo count of 0. The tests find that note's points at beat 2 * t: it is two beats long and
// starts at beat 0.
struct LfoWindowFixture : test::RollFixture
{
    // Id of the note the constructor adds. The helpers below act on this note, and id + 99 serves
    // as an id that no note has.
    int id = 0;

    /** Tall rows (a press can miss the note's curves), a fixed grid of thirds, and the LFO window
        open on the note's run of points 0..2, painted once. */
    bool openRunOnAFixedGrid ()
    {
        roll.setView (0.0f, 60.0f, 2.0f, 10.24f);
        EditorViewState::Grid grid;
        grid.fixed = 3;
        roll.setGrid (grid);
        roll.lfoWindow.showLfoDialog (id, 0, 2);
        // Reported as a bool because the ASSERT macros of GoogleTest work only in functions that
        // return void. The caller wraps the call in ASSERT_TRUE.
        if (roll.lfoWindow.dialog () == nullptr)
            return false;
        paintOnce ();
        return true;
    }

    /** An applied LFO opened again through "Edit LFO...", its depth changed in the window, and its
        start anchor dragged to 2 semitones while the window stays open: the open window. */
    LFODialog* editedLfoWithItsAnchorMovedMeanwhile ()
    {
        // The first open and apply give the note an LFO with the window's default settings. The
        // sync then brings it into the roll, so that the menu command below has an LFO at index 0
        // to edit.
        roll.lfoWindow.showLfoDialog (id, 0, 2);
        roll.lfoWindow.dialog ()->apply ();
        roll.syncFromModel ();
        // A null result stands for a failed setup, here and below. Callers have to check it with
        // ASSERT_NE before they touch the window.
        if (note ().LFO.size () != 1u)
            return nullptr;
        auto context = contextFor ();
        context.lfoIndex = 0;
        roll.noteMenu.runNoteMenuCommand (context, 11); // Edit LFO...
        auto* window = roll.lfoWindow.dialog ();
        if (window == nullptr)
            return nullptr;
        // Setting the depth first puts a preview into the note, so the copy of the points taken
        // next already holds previewed points. Changing just the front point of that copy and
        // writing it back is then an edit of the anchor alone, made on top of a running preview.
        window->depthSlider.setValue (4.0, juce::sendNotificationSync);
        auto live = note ().PP;
        live.front ().p = 2.0;
        sequence.setPitchPoints (id, live);
        roll.pitchOps.refreshNoteAfterEdit (id);
        return window;
    }

    /** An LFO from 0.25 to the note's end: its start lies off every point of the note. */
    void addLfoOffThePoints ()
    {
        // The note has points at 0, 0.5 and 1. The start at 0.25 falls between the first two,
        // while the end at 1 coincides with the last. No anchor indices are set, so the LFO is
        // placed by its times alone.
        PitchLfo lfo;
        lfo.t0 = 0.25;
        lfo.t1 = 1.0;
        lfo.GP = {PitchPoint{}, PitchPoint{}};
        lfo.GP[0].t = 0.25;
        lfo.GP[1].t = 1.0;
        sequence.addPitchLfo (id, lfo);
    }

    /** "Edit LFO" from the menu of the note's first LFO; false when no menu was shown. */
    bool editLfoFromItsMenu ()
    {
        // The override catches the menu's callback instead of showing a menu, so the choice can be
        // made in code. If showPitchLfoMenu returns without reaching the override, result stays
        // empty and the helper returns false.
        std::function<void (int)> result;
        roll.menus.menuShownOverride = [&result] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> r)
        { result = std::move (r); };
        roll.lfoGestures.showPitchLfoMenu (id, 0, {100, 100});
        // The override has to go before this function returns: it holds a reference to the local
        // result, which would dangle if a later menu called it.
        roll.menus.menuShownOverride = nullptr;
        if (result == nullptr)
            return false;
        result (1);
        return true;
    }

    // Builds a two-beat note at pitch 60 with points at t 0, 0.5 and 1 and values 0, +1 and 0
    // semitones. In beats that is a peak at beat 1 between flat ends at 0 and 2. Many tests below
    // aim the pointer at that peak.
    LfoWindowFixture ()
    {
        NoteData n;
        n.nn = 60;
        n.len = 2.0;
        for (int i = 0; i < 3; ++i)
        {
            PitchPoint p;
            // Dividing by 2.0 keeps this in floating point; i / 2 would give 0, 0, 1. The three
            // results 0, 0.5 and 1 are exact doubles, so tests can compare span times with ==.
            p.t = i / 2.0;
            p.p = i == 1 ? 1.0 : 0.0;
            n.PP.push_back (p);
        }
        id = sequence.addNote (n);
        roll.syncFromModel ();
    }

    // Reads the note from the sequence anew at every call, so the result shows the model as it is
    // now, live preview included. It is a copy: changing it has no effect until it is written back
    // with setPitchPoints. An unknown id would give a default NoteData, because the result of
    // getNote is not looked at.
    NoteData note () const
    {
        NoteData n;
        sequence.getNote (id, n);
        return n;
    }
    // The count is read through a temporary ScopedEdit, which ends with the return expression, so
    // no edit stays open between two checks.
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }
    // Compares with != and no tolerance, so it is true only for values that came back bit for bit
    // equal. It looks at the time, the pitch and the horizontal handle offsets; tests that care
    // about hiy compare it themselves.
    static bool samePoints (const PitchCurve& a, const PitchCurve& b)
    {
        if (a.size () != b.size ())
            return false;
        for (size_t i = 0; i < a.size (); ++i)
            if (a[i].t != b[i].t || a[i].p != b[i].p || a[i].hox != b[i].hox || a[i].hix != b[i].hix)
                return false;
        return true;
    }
    // The least a note menu command needs here: the note and the roll. Callers add what their
    // command works on, such as lfoIndex for editing or baking, or the segment fields for a new
    // LFO.
    NoteMenuContext contextFor ()
    {
        NoteMenuContext context;
        context.noteId = id;
        context.roll = &roll;
        return context;
    }
};
} // namespace

TEST_F (LfoWindowFixture, PreviewsLiveCancelsBackAndAppliesAsOneStep)
{
    // Taken before the window opens, because opening it already writes a first preview into the
    // note. Copied later, it would hold preview points and the checks after Cancel and undo would
    // prove nothing.
    const auto before = note ().PP;
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getParentComponent (), &roll);
    // The window is expected at x = 1200 - 480 - 20 = 700 and y = 700 - 430 - 70 = 200, which
    // leaves 20 pixels to x 1200 on the right and 70 to y 700 below.
    EXPECT_EQ (window->getBounds (), juce::Rectangle<int> (1200 - 480 - 20, 700 - 430 - 70, 480, 430));
    EXPECT_EQ (window->noteBeats, 2.0);
    EXPECT_FALSE (window->deleteButton.isVisible ());
    EXPECT_GT (note ().PP.size (), before.size ()) << "the first preview is in the note";
    EXPECT_EQ (undoSteps (), 0u) << "previews take no undo step";

    window->depthSlider.setValue (6.0, juce::sendNotificationSync);
    const auto previewed = note ().PP;
    window->cancel ();
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
    EXPECT_TRUE (samePoints (note ().PP, before)) << "Cancel leaves the sketch as it was";
    EXPECT_TRUE (note ().LFO.empty ());
    EXPECT_EQ (undoSteps (), 0u);

    roll.lfoWindow.showLfoDialog (id, 0, 2);
    // The pointer has to be fetched again after every opening. Once a window is cancelled or
    // applied, dialog () is null and the old pointer must not be used.
    window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    window->cyclesSlider.setValue (6.0, juce::sendNotificationSync);
    window->apply ();
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
    ASSERT_EQ (note ().LFO.size (), 1u);
    EXPECT_EQ (note ().LFO[0].cy, 6.0);
    EXPECT_FALSE (note ().LFO[0].GP.empty ());
    EXPECT_EQ (undoSteps (), 1u) << "Apply is one undo step";
    // One undo has to bring back the points from before the window opened, not the previewed ones.
    // This shows that the step Apply takes holds the note without its preview.
    sequence.undo ();
    EXPECT_TRUE (note ().LFO.empty ());
    EXPECT_TRUE (samePoints (note ().PP, before));
}

// Laid on the other selected notes, the LFO takes each one's own selected points as its span and,
// with match speed on, the cycles per beat of the window's cycles over the edited span (speed
// curves apply to every span again). Apply leaves nothing selected.
TEST_F (LfoWindowFixture, OtherNotesTakeTheirSelectedRunAndTheMatchedSpeed)
{
    // AppSettings::instance () is shared by the whole test program, so the old value is kept and
    // put back once Apply has used the setting.
    auto& settings = AppSettings::instance ();
    const bool kept = settings.lfoMatchSpeed;
    settings.lfoMatchSpeed = true;
    auto flatNote = [this] (double start, double len, int points)
    {
        NoteData n;
        n.nn = 48;
        n.start = start;
        n.len = len;
        for (int i = 0; i < points; ++i)
        {
            PitchPoint p;
            // Spreads the points evenly from 0 to 1: two points give 0 and 1, three give 0, 0.5
            // and 1. It needs at least two, since one point would divide 0 by 0.
            p.t = i / (points - 1.0);
            n.PP.push_back (p);
        }
        return sequence.addNote (n);
    };
    const int a = flatNote (8.0, 0.5, 2);
    const int b = flatNote (10.0, 0.25, 2);
    const int c = flatNote (12.0, 1.0, 3);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b, c};
    // Only the third note has points selected, and their times 0.5 and 1 should become its span.
    // The first two notes have none selected and their two points are the whole curve.
    roll.rollView.selectedPoints = {{c, 1}, {c, 2}};

    roll.lfoWindow.showLfoDialog (a, 0, 1);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    // The window edits a half-beat note, so 4 cycles make 4 / 0.5 = 8 cycles a beat. On the
    // quarter-beat note that comes to 8 * 0.25 = 2 cycles. The flat speed curve of 2 set below
    // must not be multiplied into this, or the expected 2 would come out doubled.
    window->cyclesSlider.setValue (4.0, juce::sendNotificationSync);
    window->speedAnchor = 2;
    window->speedCanvas.points = {{0.0, 2.0}, {1.0, 2.0}};
    window->apply ();
    settings.lfoMatchSpeed = kept;

    NoteData out;
    ASSERT_TRUE (sequence.getNote (b, out));
    ASSERT_EQ (out.LFO.size (), 1u);
    EXPECT_EQ (out.LFO[0].cy, 2.0) << "8 cycles a beat over a quarter beat";
    ASSERT_TRUE (sequence.getNote (c, out));
    ASSERT_EQ (out.LFO.size (), 1u);
    EXPECT_EQ (out.LFO[0].t0, 0.5) << "from its lowest selected point";
    EXPECT_EQ (out.LFO[0].t1, 1.0);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ());
    EXPECT_TRUE (roll.rollView.selectedPoints.empty ());
}

// The note menu's "Bake LFO to Points" puts the rendered points in place of the note's points
// over the span and 0.0001 beyond each end; a point further out stays.
TEST_F (LfoWindowFixture, TheNoteMenusBakeReplacesThePointsOverTheSpanAndItsMargin)
{
    NoteData n;
    n.nn = 64;
    n.start = 6.0;
    n.len = 2.0;
    // With a span from 0.3 to 0.7 the bake clears 0.2999 to 0.7001. So 0.29995 goes although it
    // lies before the span, 0.2998 stays, and the point at 0.5 is replaced by a rendered one.
    for (const double t : {0.0, 0.2998, 0.29995, 0.5, 1.0})
    {
        PitchPoint p;
        p.t = t;
        n.PP.push_back (p);
    }
    PitchLfo lfo;
    lfo.t0 = 0.3, lfo.t1 = 0.7;
    // Only the first element names std::pair. It fixes the element type of the list, so the other
    // two can be written as plain braces.
    for (const auto& [t, v] : {std::pair{0.3, 1.0}, {0.5, 2.0}, {0.7, 1.0}})
    {
        PitchPoint p;
        p.t = t, p.p = v;
        lfo.GP.push_back (p);
    }
    n.LFO.push_back (lfo);
    const int baked = sequence.addNote (n);
    roll.syncFromModel ();
    auto context = contextFor ();
    context.noteId = baked;
    context.lfoIndex = 0;
    roll.noteMenu.runNoteMenuCommand (context, 12); // Bake LFO to Points
    NoteData out;
    ASSERT_TRUE (sequence.getNote (baked, out));
    EXPECT_TRUE (out.LFO.empty ());
    std::vector<double> times;
    for (const auto& p : out.PP)
        times.push_back (p.t);
    // Compared exactly: kept times and rendered times have to pass through the bake unrounded.
    // Index 3 is the point at 0.5, and its value of 2 shows that it comes from the LFO's
    // rendering, since the note's own point there had pitch 0.
    EXPECT_EQ (times, (std::vector<double>{0.0, 0.2998, 0.3, 0.5, 0.7, 1.0}));
    EXPECT_EQ (out.PP[3].p, 2.0);
    // Adding notes straight to the sequence takes no undo step, so the single step counted here
    // belongs to the bake.
    EXPECT_EQ (undoSteps (), 1u);
}

// Applies an LFO with 7 cycles, a value other than the 4 a new window starts with, then opens it
// again from the note menu. Reading 7 back therefore shows that the window loaded the LFO and did
// not just come up with its defaults.
TEST_F (LfoWindowFixture, EditingAnLfoLoadsItAndDeleteRemovesIt)
{
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    roll.lfoWindow.dialog ()->cyclesSlider.setValue (7.0, juce::sendNotificationSync);
    roll.lfoWindow.dialog ()->apply ();
    roll.syncFromModel ();

    auto context = contextFor ();
    context.lfoIndex = 0;
    roll.noteMenu.runNoteMenuCommand (context, 11); // Edit LFO...
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->cyclesSlider.getValue (), 7.0) << "the window shows the LFO it edits";
    EXPECT_TRUE (window->editingExisting);
    EXPECT_TRUE (window->deleteButton.isVisible ());
    // Four buttons of 96 with three gaps of 6 take 402 of the window's 480 pixels, which leaves
    // (480 - 402) / 2 = 39 on the left. Delete is third in the row, so it starts at 39 + 2 * 102 =
    // 243.
    EXPECT_EQ (window->deleteButton.getX (), 39 + 2 * (96 + 6)) << "four buttons centred as a group";

    // Counted after the earlier Apply and with the window already open again, so the one step that
    // follows is the delete's own.
    const auto steps = undoSteps ();
    window->onDelete ();
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
    EXPECT_TRUE (note ().LFO.empty ());
    EXPECT_EQ (undoSteps (), steps + 1);
}

// A note with no pitch points has nothing for a run to start or end on. The command therefore has
// to create the end points first, and points 0 and 1 then span the note from 0 to 1.
TEST_F (LfoWindowFixture, TheNoteMenuOpensItOverTheWholeNoteOfAPlainNote)
{
    NoteData plain;
    plain.nn = 64;
    plain.start = 4.0;
    plain.len = 1.0;
    const int plainId = sequence.addNote (plain);
    roll.syncFromModel ();
    auto context = contextFor ();
    context.noteId = plainId;
    context.segmentStart = 0, context.segmentEnd = 1, context.wholeNoteSegment = true;
    roll.noteMenu.runNoteMenuCommand (context, 8); // LFO...  (Ctrl+L)
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "a note without pitch points gets its ends and the window";
    EXPECT_EQ (window->spanStart, 0.0);
    EXPECT_EQ (window->spanEnd, 1.0);
    EXPECT_TRUE (roll.menus.launcherRequests.contains ("LFO"));
    window->cancel ();
}

// The quick bar falls back on the focused note when nothing is selected. The selection is cleared
// first so that the focus alone decides which note the window opens over.
TEST_F (LfoWindowFixture, TheQuickBarsLfoButtonOpensItOverTheFocusedNote)
{
    NoteData plain;
    plain.nn = 64;
    plain.start = 4.0;
    plain.len = 1.0;
    const int plainId = sequence.addNote (plain);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds.clear ();
    roll.rollView.focusedNoteId = plainId;
    roll.quickBar.runQuickAction (1);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->spanStart, 0.0);
    EXPECT_EQ (window->spanEnd, 1.0) << "the whole note";
    window->cancel ();

    roll.rollView.focusedNoteId = -1;
    roll.rollView.selectedNoteIds.clear ();
    // The window was cancelled above, so this is null. The comparison after the click therefore
    // says that no window opens when there is neither a focused nor a selected note.
    const auto* before = roll.lfoWindow.dialog ();
    roll.quickBar.runQuickAction (1);
    EXPECT_EQ (roll.lfoWindow.dialog (), before) << "nothing to edit without a note";
}

TEST_F (LfoWindowFixture, ThePitchLfoWindowKnowsTheEnginesRateCap)
{
    // The host is local to this test and is destroyed before the roll in the fixture. That is why
    // the roll is detached from it again at the end. The cap is set before the window opens.
    test::FakeRollHost host;
    host.rateCap = 1.5;
    roll.setHost (&host);
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_DOUBLE_EQ (window->engineRateCapHz, 1.5);
    window->cancel ();
    roll.setHost (nullptr);
}

TEST_F (LfoWindowFixture, UndoWhileOpenStepsTheWindowNotTheNotes)
{
    // Gives the notes an undo step of their own. Without it, an undo that wrongly reached the
    // notes would find nothing to take back and the step count could not show it.
    sequence.pushUndoSnapshot ();
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    // Answers for the real mouse, so the result does not depend on whether a button happens to be
    // held on the machine that runs the test.
    window->anyMouseButtonDown = [] { return false; };
    // Records the window as it opened, with 4 cycles. The change to 9 comes after it, so an undo
    // has a state to return to and a redo has one to go forward to.
    window->recordHistory ();
    window->cyclesSlider.setValue (9.0, juce::sendNotificationSync);
    const auto steps = undoSteps ();
    EXPECT_TRUE (roll.toolWindows.undoRedo (false));
    EXPECT_EQ (window->cyclesSlider.getValue (), 4.0) << "the window's own step";
    EXPECT_EQ (undoSteps (), steps) << "the notes are not undone";
    EXPECT_TRUE (roll.toolWindows.undoRedo (true));
    EXPECT_EQ (window->cyclesSlider.getValue (), 9.0);
    window->cancel ();
}

// The key goes to the roll, not to the window, so this covers the roll's own handling of Escape.
// It has to end like Cancel, with the note's points as they were before the preview.
TEST_F (LfoWindowFixture, EscapeCancelsTheOpenWindow)
{
    const auto before = note ().PP;
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
    EXPECT_TRUE (samePoints (note ().PP, before));
}

// The note's points have the indices 0 to 2. The three calls try an index below the first, an
// index past the last, and a note that does not exist. Each has to be turned down without leaving
// a window open.
TEST_F (LfoWindowFixture, RefusesWhatItCannotOpen)
{
    roll.lfoWindow.showLfoDialog (id, -1, 2);
    roll.lfoWindow.showLfoDialog (id, 0, 3);
    roll.lfoWindow.showLfoDialog (id + 99, 0, 1);
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
}

TEST_F (LfoWindowFixture, EditsOutsideTheSpanSurviveTheNextPreview)
{
    // Four points; the LFO covers the middle segment.
    {
        // Inserting at position 2 keeps the points in time order: 0, 0.5, 0.75, 1. The window then
        // opens over indices 1 to 2, that is 0.5 to 0.75, and leaves the last point outside its
        // span.
        auto n = note ();
        PitchPoint p;
        p.t = 0.75, p.p = 0.5;
        n.PP.insert (n.PP.begin () + 2, p);
        sequence.setPitchPoints (id, n.PP);
        roll.syncFromModel ();
    }
    // Runs once with tied ends and once without, and each pass also takes a different way of
    // telling the window about the edit. The values 3 and -2 differ so that the second pass cannot
    // succeed on what the first one left in the note.
    for (const bool tied : {true, false})
    {
        roll.lfoWindow.showLfoDialog (id, 1, 2);
        auto* window = roll.lfoWindow.dialog ();
        ASSERT_NE (window, nullptr);
        window->shapeCanvas.tiedEndpoints = tied;
        window->updateCycleLabels ();
        EXPECT_FALSE (roll.captureLfoDialogBase (true)) << "the preview alone is no edit";

        // The user drags the note's last point while the window is open.
        auto live = note ().PP;
        // The copy holds the preview's points as well, but back () is still the note's own last
        // point, because it lies past the span the preview fills.
        live.back ().p = tied ? 3.0 : -2.0;
        sequence.setPitchPoints (id, live);
        if (tied)
            roll.pitchOps.refreshNoteAfterEdit (id);
        else
        {
            roll.syncFromModel ();
            roll.refreshLfoDialogFromNote ();
        }
        window->depthSlider.setValue (5.0, juce::sendNotificationSync);
        EXPECT_EQ (note ().PP.back ().p, tied ? 3.0 : -2.0) << "the preview keeps the edit, tied " << tied;
        window->cancel ();
        // Four again: Cancel takes the preview's points out of the middle segment and keeps the
        // edit made outside it. Restoring the curve as it was at opening would give the right
        // count but lose the edit.
        EXPECT_EQ (note ().PP.size (), 4u);
        EXPECT_EQ (note ().PP.back ().p, tied ? 3.0 : -2.0) << "Cancel keeps it too, tied " << tied;
    }
}

// An LFO edited in its window follows its anchor point when the user moves that point meanwhile:
// Cancel gives the LFO its points back rendered over the note as it now stands.
TEST_F (LfoWindowFixture, CancellingAnEditedLfoKeepsItOnAnAnchorMovedMeanwhile)
{
    // The front point stood at 0 when the LFO was first applied and was moved to 2 while the
    // window was open. An LFO restored simply as it had been stored would thus start at 0 and not
    // on its anchor.
    auto* window = editedLfoWithItsAnchorMovedMeanwhile ();
    ASSERT_NE (window, nullptr);
    window->cancel ();
    roll.syncFromModel ();

    const auto n = note ();
    ASSERT_EQ (n.LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (n.PP.front ().p, 2.0) << "the user's edit stays";
    EXPECT_DOUBLE_EQ (n.LFO[0].p0, 2.0) << "the LFO starts on its anchor";
    ASSERT_FALSE (n.LFO[0].GP.empty ());
    EXPECT_NEAR (n.LFO[0].GP.front ().p, 2.0, 1e-6) << "its rendering starts there too";
}

// The undo step an Apply takes holds the note as the Apply found it: an LFO edited in its window
// whose anchor the user moved meanwhile sits on that anchor when the Apply is undone.
TEST_F (LfoWindowFixture, UndoingAnApplyKeepsTheEditedLfoOnAnAnchorMovedMeanwhile)
{
    auto* window = editedLfoWithItsAnchorMovedMeanwhile ();
    ASSERT_NE (window, nullptr);
    window->apply ();
    roll.syncFromModel ();
    EXPECT_DOUBLE_EQ (note ().LFO[0].p0, 2.0) << "the applied LFO starts on its anchor";

    const auto steps = undoSteps ();
    // Sent after Apply has closed the window, so Ctrl+Z reaches the notes. With a window open, the
    // tool windows' undo steps the window's own history instead.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0))); // Ctrl+Z
    ASSERT_EQ (undoSteps (), steps - 1) << "the Apply is undone";
    const auto n = note ();
    ASSERT_EQ (n.LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (n.PP.front ().p, 2.0) << "the user's edit was made before the Apply";
    EXPECT_DOUBLE_EQ (n.LFO[0].p0, 2.0) << "the LFO of the undone state starts on its anchor";
    // The undone LFO may come back without a rendering, so its first point is checked only when
    // there is one. The stored start p0 is checked either way.
    if (! n.LFO[0].GP.empty ())
    {
        EXPECT_NEAR (n.LFO[0].GP.front ().p, 2.0, 1e-6) << "and so does its rendering";
    }
}

// Each preview first carries the user's edits of the note into the window's copy of its points:
// a point moved while the window is open stays moved when the window previews again.
TEST_F (LfoWindowFixture, APreviewKeepsAPointTheUserMovedSinceTheLastOne)
{
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);

    auto live = note ().PP;
    live.front ().p = 2.0;
    // Unlike the helper above, this writes only to the sequence and does not refresh the roll or
    // the window. The next preview has to find the moved point in the note by itself.
    sequence.setPitchPoints (id, live);
    window->depthSlider.setValue (4.0, juce::sendNotificationSync); // the next preview
    EXPECT_DOUBLE_EQ (note ().PP.front ().p, 2.0) << "the preview keeps the moved anchor";
    window->cancel ();
    EXPECT_DOUBLE_EQ (note ().PP.front ().p, 2.0) << "and so does Cancel";
}

// "Edit LFO" from an LFO's own menu opens the window over the points nearest its span; when those
// points are not the LFO's own ends, the window works as for a new LFO and lays it on the other
// selected notes too.
TEST_F (LfoWindowFixture, EditingAnLfoOffItsPointsFromItsMenuTakesTheOtherSelectedNotesAlong)
{
    // The LFO starts at 0.25, between two points, so the run the menu picks cannot match it. The
    // window then counts the selected notes as it does for a new LFO, which is why noteCount is 2
    // here.
    addLfoOffThePoints ();
    NoteData other;
    other.nn = 64;
    other.start = 4.0;
    other.len = 2.0;
    for (const double t : {0.0, 1.0})
    {
        PitchPoint p;
        p.t = t;
        other.PP.push_back (p);
    }
    const int otherId = sequence.addNote (other);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id, otherId};

    ASSERT_TRUE (editLfoFromItsMenu ());
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->noteCount, 2) << "the other selected note is in the edit";
    window->apply ();

    NoteData laid;
    ASSERT_TRUE (sequence.getNote (otherId, laid));
    EXPECT_EQ (laid.LFO.size (), 1u) << "Apply lays the LFO on the other selected note";
}

// Grabbing a point of the run lights that point alone: a pitch point hovered on the way is let go.
TEST_F (LfoWindowFixture, GrabbingAPointOfTheRunLetsGoOfTheHoveredPitchPoint)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    NoteData other;
    other.nn = 64;
    other.start = 4.0;
    other.len = 2.0;
    for (const double t : {0.0, 0.5, 1.0})
    {
        PitchPoint p;
        p.t = t;
        other.PP.push_back (p);
    }
    const int otherId = sequence.addNote (other);
    roll.syncFromModel ();
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    // pitchToY gives the edge of a row, and half a row more gives the line on which a point
    // without pitch offset is drawn. The offset of a bent point is added separately with
    // pitchOffsetToDeltaY.
    const auto rowCentre = [&g] (double pitch) { return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f; };

    test::PointerDriver pointer (roll);
    // The other note starts at beat 4 and lasts two beats, so its middle point at t 0.5 sits at
    // beat 5. It has to be lit first: otherwise the -1 checks after the press would pass without
    // anything having been let go.
    const juce::Point<float> over{g.beatToX (5.0), rowCentre (64.0)};
    ASSERT_EQ (hit::pitchPointAt (roll.rollView, over.x, over.y).first, otherId);
    roll.mouseMove (pointer.event (over, {}, false));
    ASSERT_EQ (roll.gestures.hoverPointNoteId, otherId) << "the other note's point is lit under the pointer";
    ASSERT_EQ (roll.gestures.hoverPointIndex, 1);

    const juce::Point<float> at{g.beatToX (1.0), rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 1.0)};
    pointer.press (at);
    EXPECT_EQ (roll.gestures.rangePointDragIndex, 1);
    EXPECT_EQ (roll.gestures.hoverPointNoteId, -1);
    EXPECT_EQ (roll.gestures.hoverPointIndex, -1);
    pointer.release ();
}

TEST_F (LfoWindowFixture, ThePointUnderTheRunDragsInTheRollAndTheWindowPreviewsOverIt)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    EditorViewState::Grid grid;
    grid.fixed = 3; // four lines a beat
    roll.setGrid (grid);
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    // A reference, so the checks below see the session change as the drag goes on. originalPoints
    // is the window's copy of the curve without the LFO, while note ().PP holds the previewed
    // result.
    const auto& session = roll.lfoWindow.pitchSession ();
    ASSERT_EQ (session.originalPoints.size (), 3u);
    const auto previewed = note ().PP;
    const auto rowCentre = [&g] (double pitch) { return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f; };
    // The run's inner point (t 0.5, +1 st) sits where the painter draws it, under the LFO.
    const juce::Point<float> at{g.beatToX (1.0), rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 1.0)};
    ASSERT_EQ (roll.gestures.rangePointAt (at.x, at.y), 1);
    EXPECT_EQ (hit::pitchPointAt (roll.rollView, at.x, at.y).first, -1) << "the LFO's own points are not grabbed";

    test::PointerDriver pointer (roll);
    pointer.press (at);
    EXPECT_EQ (roll.gestures.rangePointDragIndex, 1);
    // Beat 1.5 of a two-beat note is t 0.75 and lies on one of the four lines a beat. The 2 extra
    // pixels put the pointer slightly off that line, so landing on exactly 0.75 shows that the
    // drag snaps.
    const juce::Point<float> to{g.beatToX (1.5) + 2.0f, rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 3.0)};
    pointer.dragAlong (to, 4);
    pointer.release ();
    EXPECT_EQ (roll.gestures.rangePointDragIndex, -1);
    EXPECT_EQ (roll.gestures.activeGesture, 0);
    EXPECT_NEAR (session.originalPoints[1].t, 0.75, 1e-9) << "on the grid";
    EXPECT_NEAR (session.originalPoints[1].p, 3.0, 1e-9) << "on a whole semitone";
    EXPECT_FALSE (samePoints (note ().PP, previewed)) << "the window previews over the new curve";
    EXPECT_EQ (undoSteps (), 0u) << "the run is the window's until Apply";

    // The point stays between its neighbours.
    pointer.press ({g.beatToX (1.5), rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 3.0)});
    // The pointer goes to beat 2.5, past the end of the note. The run's last point is at 1, and a
    // dragged point stops 0.001 short of its neighbour, so 0.999 is expected.
    pointer.dragAlong ({g.beatToX (2.5), rowCentre (60.0)}, 4);
    pointer.release ();
    EXPECT_NEAR (session.originalPoints[1].t, 1.0 - 0.001, 1e-9);
    roll.lfoWindow.dialog ()->apply ();
    EXPECT_EQ (undoSteps (), 1u);
}

TEST_F (LfoWindowFixture, AnEndOfTheRunStaysBetweenItsNeighboursEvenWithAlt)
{
    PitchCurve curve (5);
    for (int i = 0; i < 5; ++i)
        curve[(size_t) i] = {i == 4 ? 1.0 : i * 0.2, 0.0};
    sequence.setPitchPoints (id, curve);
    roll.syncFromModel ();
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.lfoWindow.showLfoDialog (id, 1, 3);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto before = note ().PP;
    const float y = g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f;
    const juce::Point<float> at{g.beatToX (2.0 * before[1].t), y};
    ASSERT_EQ (hit::pitchPointAt (roll.rollView, at.x, at.y).second, 1) << "the run's first point";

    // Alt would let a plain point pass its neighbours; the run's end stops short of the next one.
    test::PointerDriver pointer (roll);
    pointer.press (at);
    // Alt goes down only after the press. Held during the press, it would add a point or start a
    // bend instead of grabbing this one.
    pointer.setModifiers (juce::ModifierKeys::altModifier);
    // Beat 1.6 is t 0.8, beyond the run's end at 0.6. The point may move towards it but has to
    // stay below 0.6.
    pointer.dragAlong ({g.beatToX (1.6), y}, 4);
    pointer.release ();
    const auto after = note ().PP;
    ASSERT_EQ (after.size (), before.size ()) << "no point came or went";
    EXPECT_GT (after[1].t, before[1].t) << "it moved";
    EXPECT_LT (after[1].t, curve[3].t) << "still the run's start, before its end";
    // Past the run's end the note should have just its last point at 1. A point found between 0.61
    // and 0.99 would mean that something had been pushed over the end; the margins leave room for
    // rounding.
    for (const auto& point : after)
        EXPECT_FALSE (point.t > curve[3].t + 0.01 && point.t < 0.99) << "nothing passed the run's end: " << point.t;
}

TEST_F (LfoWindowFixture, ADoubleClickTakesAnInnerPointOffTheRunButNeverItsEnds)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto& session = roll.lfoWindow.pitchSession ();
    const auto rowCentre = [&g] (double pitch) { return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f; };
    const juce::Point<float> inner{g.beatToX (1.0), rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 1.0)};
    ASSERT_EQ (roll.gestures.rangePointAt (inner.x, inner.y), 1);
    const auto previewed = note ().PP;

    test::PointerDriver pointer (roll);
    // A full double click as the roll receives it: a complete first click, a second press with a
    // click count of 2, the double click event, and then the release.
    pointer.press (inner);
    pointer.release (inner);
    pointer.press (inner, {}, 2);
    roll.mouseDoubleClick (pointer.event (inner, pointer.held, false, 2));
    pointer.release (inner);
    ASSERT_EQ (session.originalPoints.size (), 2u);
    // The run covered 0..2. Without its middle point the former third point moves to index 1, and
    // endIndex has to follow or it would point past the end of the curve.
    EXPECT_EQ (session.endIndex, 1) << "the run ends one point earlier";
    EXPECT_DOUBLE_EQ (session.originalPoints[1].t, 1.0);
    EXPECT_FALSE (samePoints (note ().PP, previewed)) << "the window previews over the straight curve";
    EXPECT_EQ (undoSteps (), 0u) << "the run is the window's until Apply";

    // The run's ends stay: the second is no inner point any more.
    EXPECT_FALSE (roll.gestures.deleteRangePoint (1));
    EXPECT_FALSE (roll.gestures.deleteRangePoint (0));
    EXPECT_EQ (session.originalPoints.size (), 2u);
    roll.lfoWindow.dialog ()->apply ();
    EXPECT_EQ (undoSteps (), 1u);
    // While the window was open the note held more points for the preview. Apply puts the run's
    // own two in place, so the point removed in the roll is gone from the note too.
    EXPECT_EQ (note ().PP.size (), 2u) << "Apply keeps the run as the window left it";
}

TEST_F (LfoWindowFixture, AltOnTheRunSetsAPointOffItsCurveAndBendsItsSegmentOnIt)
{
    ASSERT_TRUE (openRunOnAFixedGrid ());
    const auto& g = roll.getGeometry ();
    auto& gestures = roll.gestures;
    const auto& session = roll.lfoWindow.pitchSession ();
    test::PointerDriver pointer (roll);

    // On the note at beat 0.5 but away from both curves: Alt sets a point of the run there.
    const float x = g.beatToX (0.5);
    juce::Point<float> off;
    int segment = -1;
    bool onCurve = true, found = false;
    for (float y = 0.0f; y < (float) roll.getHeight () && ! found; y += 1.0f)
        if (gestures.rangeCurveAt (x, y, segment, onCurve) && ! onCurve)
            off = {x, y}, found = true;
    ASSERT_TRUE (found) << "a place on the note off the curves";
    pointer.press (off, juce::ModifierKeys::altModifier);
    pointer.release (off);
    ASSERT_EQ (session.originalPoints.size (), 4u);
    EXPECT_EQ (session.endIndex, 3) << "the run grows by the point";
    EXPECT_NEAR (session.originalPoints[1].t, 0.25, 1e-9);
    EXPECT_NEAR (session.originalPoints[1].p, std::round (session.originalPoints[1].p), 1e-9) << "whole semitones";
    EXPECT_EQ (undoSteps (), 0u);

    // Alt on the run's curve between its last two points bends that segment through the pointer.
    const auto& range = session.originalPoints;
    const auto rowCentre = g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f;
    const juce::Point<float> on{g.beatToX (1.5),
                                rowCentre + g.pitchOffsetToDeltaY (60.0, evaluatePitchCurve (range, 0.75))};
    ASSERT_TRUE (gestures.rangeCurveAt (on.x, on.y, segment, onCurve));
    EXPECT_TRUE (onCurve);
    EXPECT_EQ (segment, 2);
    pointer.press (on, juce::ModifierKeys::altModifier);
    EXPECT_TRUE (gestures.rangeBend.active);
    pointer.dragAlong (on + juce::Point<float> (0.0f, -g.pixelsPerRow ()), 4);
    pointer.release ();
    EXPECT_FALSE (gestures.rangeBend.active);
    // An out-handle with hox above 0 on the left point and an in-handle with hix below 0 on the
    // right one both reach into the bent segment. Marking the points as broken lets these handles
    // differ from those on the other side.
    EXPECT_TRUE (range[2].broken && range[3].broken);
    EXPECT_GT (range[2].hox, 0.0);
    EXPECT_LT (range[3].hix, 0.0);
    EXPECT_GT (evaluatePitchCurve (range, 0.75), 0.6) << "the segment bends up towards the pointer";
    roll.lfoWindow.dialog ()->cancel ();
}

TEST_F (LfoWindowFixture, AHandleDragPastTheSpanReachesTheWindowAtOnce)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    // The run 0..1 ends at t 0.5, which leaves the note's last point outside the span. An edit of
    // that point is the user's and not part of the preview.
    roll.lfoWindow.showLfoDialog (id, 0, 1);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& session = roll.lfoWindow.pitchSession ();
    ASSERT_EQ (session.originalPoints.size (), 3u);
    const auto& g = roll.getGeometry ();
    const auto rowCentre = [&g] (double pitch) { return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f; };
    test::PointerDriver pointer (roll);

    // The last point lies past the LFO's span: the middle button pulls its handles, and the
    // window's copy of the curve has them before the next tick.
    roll.rollView.focusedNoteId = id;
    const juce::Point<float> last{g.beatToX (2.0), rowCentre (60.0)};
    pointer.press (last, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    ASSERT_TRUE (roll.gestures.handleDragActive);
    pointer.dragAlong (last + juce::Point<float> (-30.0f, -20.0f), 4);
    pointer.release ();
    const auto dragged = note ().PP.back ();
    EXPECT_NE (dragged.hix, 0.0);
    // Read straight after the release, with no call to refreshLfoDialogFromNote in between. The
    // window has to learn of the handles from the drag itself.
    EXPECT_EQ (session.originalPoints.back ().hix, dragged.hix);
    EXPECT_EQ (session.originalPoints.back ().hiy, dragged.hiy);
    roll.lfoWindow.cancel ();
    EXPECT_EQ (note ().PP.size (), 3u);
    EXPECT_EQ (note ().PP.back ().hix, dragged.hix) << "Cancel keeps the handles";
}

TEST_F (LfoWindowFixture, AnAnchorsOuterHandleOutlivesTheNextPreview)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    // The run 1..2 starts at the middle point. Its out-handle belongs to the LFO's span, but its
    // in-handle shapes the curve before the span, so a preview that rewrites the anchor has to
    // carry the in-handle over.
    roll.lfoWindow.showLfoDialog (id, 1, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    paintOnce ();
    const auto& session = roll.lfoWindow.pitchSession ();
    ASSERT_EQ (session.startIndex, 1);
    const auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);

    // The middle button pulls the start anchor's handles; the one towards the note's start is
    // outside the LFO's span.
    roll.rollView.focusedNoteId = id;
    const juce::Point<float> anchor{g.beatToX (1.0),
                                    g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f + g.pitchOffsetToDeltaY (60.0, 1.0)};
    pointer.press (anchor, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    ASSERT_TRUE (roll.gestures.handleDragActive);
    pointer.dragAlong (anchor + juce::Point<float> (-30.0f, 20.0f), 4);
    pointer.release ();
    const auto pulled = note ().PP[1];
    ASSERT_LT (pulled.hix, 0.0);
    EXPECT_EQ (session.originalPoints[1].hix, pulled.hix) << "the window's copy has it";
    EXPECT_EQ (session.originalPoints[1].hiy, pulled.hiy);

    window->depthSlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (note ().PP[1].hix, pulled.hix) << "the preview keeps the handle outside its span";
    EXPECT_EQ (note ().PP[1].hiy, pulled.hiy);
    // At t 0.3 the curve depends on the first segment alone, from point 0 to the anchor at 0.5.
    // Evaluating a curve made of just those two points gives the user's shape, and the previewed
    // note has to agree with it there.
    EXPECT_NEAR (evaluatePitchCurve (note ().PP, 0.3), evaluatePitchCurve (PitchCurve{note ().PP[0], pulled}, 0.3),
                 1e-9)
        << "the curve before the span is the user's";
    roll.lfoWindow.cancel ();
    EXPECT_EQ (note ().PP[1].hix, pulled.hix) << "Cancel keeps it too";
    EXPECT_EQ (note ().PP[1].hiy, pulled.hiy);
}

TEST_F (LfoWindowFixture, AKeepTimeResizeKeepsTheWindowsCopyOfTheCurveInItsBeats)
{
    // With stretching off, a resize keeps the points at their beats, so their times shrink as the
    // note grows.
    AppSettings::instance ().resizeStretchCurves = false;
    // The curve ends halfway, so the note's end is free to take the resize.
    auto curve = note ().PP;
    for (auto& p : curve)
        p.t *= 0.5;
    sequence.setPitchPoints (id, curve);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.syncFromModel ();
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    paintOnce ();
    const auto& session = roll.lfoWindow.pitchSession ();
    const auto& g = roll.getGeometry ();
    // One pixel inside the right edge, so that the press takes hold of the end of the note. The
    // drag then moves it by exactly two beats, from length 2 to length 4.
    const juce::Point<float> end{g.beatToX (2.0) - 1.0f, g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f};
    test::PointerDriver pointer (roll);
    pointer.press (end);
    pointer.dragAlong (end + juce::Point<float> (2.0f * g.pixelsPerBeat (), 0.0f), 3);
    ASSERT_EQ (roll.gestures.activeGesture, (int) GestureKind::noteResize);
    ASSERT_DOUBLE_EQ (note ().len, 4.0);
    EXPECT_DOUBLE_EQ (window->noteBeats, 4.0);
    roll.refreshLfoDialogFromNote (); // what the tick does
    pointer.release ();
    roll.refreshLfoDialogFromNote ();

    // The points keep their beats (0, 0.5 and 1 of the now four-beat note); the resize's new end
    // point follows them instead of taking the span's end.
    const auto& base = session.originalPoints;
    ASSERT_EQ (base.size (), 4u);
    EXPECT_EQ (session.endIndex, 2);
    EXPECT_NEAR (base[0].t, 0.0, 1e-9);
    EXPECT_NEAR (base[1].t, 0.125, 1e-9);
    EXPECT_NEAR (base[2].t, 0.25, 1e-9);
    EXPECT_NEAR (base[3].t, 1.0, 1e-9);
    EXPECT_NEAR (session.spanEndTime, 0.25, 1e-9);
    // The second to last point is the span's end, because the resize has added a new last point at
    // 1. Stretching the span out to that new point would put preview points much closer to the
    // end.
    EXPECT_NEAR (note ().PP[note ().PP.size () - 2].t, 0.25, 1e-9) << "the note's span ends where the copy's does";
    roll.lfoWindow.cancel ();
    EXPECT_EQ (note ().PP.size (), 4u);
    EXPECT_NEAR (note ().PP[2].t, 0.25, 1e-9);
    EXPECT_NEAR (note ().PP[2].p, 0.0, 1e-9) << "the span's end anchor kept its value";
}

TEST_F (LfoWindowFixture, TheRunsFirstPointsOuterHandleDragsInTheRollAndReachesTheWindow)
{
    // Four points; the window's run is 1..3, so point 1's in-handle bends the curve before the run.
    PitchCurve curve (4);
    curve[0] = {0.0, 0.0};
    curve[1] = {0.25, 1.0};
    curve[2] = {0.5, 2.0};
    curve[3] = {1.0, 0.0};
    // The negative hix points back towards the note's start, out of the window's run. Handle
    // offsets are fractions of the note's length: -0.1 from t 0.25 puts the tip at t 0.15, which
    // is beat 0.3.
    curve[1].hix = -0.1, curve[1].hiy = 0.5, curve[1].hox = 0.05, curve[1].hoy = 0.25, curve[1].broken = true;
    sequence.setPitchPoints (id, curve);
    roll.syncFromModel ();
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.lfoWindow.showLfoDialog (id, 1, 3);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedPoints = {{id, 1}};
    paintOnce ();
    const auto& g = roll.getGeometry ();
    // A copy, not the cached note itself, so the position worked out below stays valid when the
    // roll refreshes its notes during the drag.
    const auto n = *roll.findCachedNote (id);
    const auto& p = n.PP[1];
    const float x0 = g.beatToX (n.start), w = (float) (g.pixelsPerBeat () * n.len);
    const float centre = g.pitchToY (n.exactPitch ()) + g.pixelsPerRow () * 0.5f;
    // The vertical handle offset is scaled by a uniform row height: the area under the header
    // divided by 128 / zoomY rows. The point itself is placed with pitchOffsetToDeltaY. The handle
    // part is subtracted because y grows downwards while pitch grows upwards.
    const float straightRowH = (float) (g.height - g.headerHeight) / (128.0f / g.zoomY);
    const juce::Point<float> tip (x0 + w * (float) (p.t + p.hix),
                                  centre + g.pitchOffsetToDeltaY (n.exactPitch (), p.p) - straightRowH * (float) p.hiy);
    ASSERT_TRUE (hit::bezierHandleAtAnyNote (roll.rollView, tip.x, tip.y).found ());

    test::PointerDriver pointer (roll);
    pointer.press (tip);
    ASSERT_TRUE (roll.gestures.handleDragActive);
    pointer.dragAlong (tip + juce::Point<float> (-20.0f, 15.0f), 4);
    pointer.release ();
    const auto& session = roll.lfoWindow.pitchSession ();
    const auto dragged = note ().PP[1];
    EXPECT_NE (dragged.hix, -0.1);
    EXPECT_DOUBLE_EQ (session.originalPoints[1].hix, dragged.hix) << "the window's curve has the new handle";
    EXPECT_DOUBLE_EQ (session.originalPoints[1].hiy, dragged.hiy);
    roll.lfoWindow.cancel ();
    EXPECT_DOUBLE_EQ (note ().PP[1].hix, dragged.hix) << "Cancel keeps the handle";
}

// The stretching counterpart of the resize test above. With Shift held, the points keep their
// times, so a span ending at t 0.5 lasts two beats of the longer note instead of one. The same
// cycles then run slower and the rate readout has to change.
TEST_F (LfoWindowFixture, AResizedNoteGivesTheWindowItsNewLengthAtOnce)
{
    // The curve ends halfway, so the note's end is free to take the resize.
    auto curve = note ().PP;
    for (auto& p : curve)
        p.t *= 0.5;
    sequence.setPitchPoints (id, curve);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.syncFromModel ();
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    paintOnce ();
    const auto rate = window->rateReadout.getText ();
    const auto& g = roll.getGeometry ();
    const juce::Point<float> end{g.beatToX (2.0) - 1.0f, g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f};
    test::PointerDriver pointer (roll);
    pointer.press (end);
    pointer.setModifiers (juce::ModifierKeys::shiftModifier); // stretched: the span keeps its place
    pointer.dragTo (end + juce::Point<float> (2.0f * g.pixelsPerBeat (), 0.0f));
    ASSERT_EQ (roll.gestures.activeGesture, (int) GestureKind::noteResize);
    ASSERT_DOUBLE_EQ (note ().len, 4.0);
    // Checked before the release: the window and its session have to follow the length during the
    // drag, not only when it ends.
    EXPECT_DOUBLE_EQ (window->noteBeats, 4.0);
    EXPECT_DOUBLE_EQ (roll.lfoWindow.pitchSession ().noteLength, 4.0);
    EXPECT_NE (window->rateReadout.getText (), rate) << "the rate is over the longer note";
    pointer.release ();
    roll.lfoWindow.cancel ();
    EXPECT_DOUBLE_EQ (note ().len, 4.0);
}

// The second note has no pitch points and overlaps the time range from beat 3 to 5. Its preview
// lives only in the view, in lfoPreviewLfos, while the edited note's preview is written to the
// model. That difference is what keeps the other note unchanged until Apply.
TEST_F (LfoWindowFixture, TheOtherSelectedNotesShowTheLfoTheyWillGet)
{
    NoteData plain;
    plain.nn = 64;
    plain.start = 3.0;
    plain.len = 2.0;
    const int other = sequence.addNote (plain);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id, other};

    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    window->depthSlider.setValue (3.0, juce::sendNotificationSync);
    // A reference into the view, so each read shows the previews as they are at that moment.
    const auto& previews = roll.rollView.lfoPreviewLfos;
    ASSERT_EQ (previews.count (other), 1u) << "the other selected note previews the LFO";
    ASSERT_EQ (previews.at (other).size (), 1u);
    EXPECT_DOUBLE_EQ (previews.at (other)[0].dp, 3.0) << "each change of the window previews again";
    EXPECT_EQ (previews.count (id), 0u) << "the edited note shows its preview in the model";
    EXPECT_TRUE (note ().LFO.empty ());
    NoteData untouched;
    sequence.getNote (other, untouched);
    EXPECT_TRUE (untouched.PP.empty () && untouched.LFO.empty ()) << "the other note is not written to";

    // The other note is drawn wobbling where its curve would be.
    const auto& g = roll.getGeometry ();
    // The rectangle runs over the note's length and from four rows above its row to four below,
    // nine rows in all. A wobble of 3 semitones fits inside it. Clipping to the roll keeps the
    // area within the painted images.
    const auto area = juce::Rectangle<float> (g.beatToX (3.0), g.pitchToY (64.0) - 4.0f * g.pixelsPerRow (),
                                              g.beatToX (5.0) - g.beatToX (3.0), 9.0f * g.pixelsPerRow ())
                          .getSmallestIntegerContainer ()
                          .getIntersection (roll.getLocalBounds ());
    ASSERT_FALSE (area.isEmpty ());
    const auto shown = paintOnce ();
    test::writePng (shown, "lfo-other-notes-preview");
    // The previews are copied, cleared for one painting and put back, so the two images differ by
    // the previews alone and Apply still starts from the state the window set up.
    const auto kept = previews;
    roll.rollView.lfoPreviewLfos.clear ();
    const auto bare = paintOnce ();
    roll.rollView.lfoPreviewLfos = kept;
    EXPECT_GT (test::differingPixels (shown.getClippedImage (area), bare.getClippedImage (area)), 50);

    window->apply ();
    EXPECT_TRUE (roll.rollView.lfoPreviewLfos.empty ()) << "closing the window ends the preview";
    sequence.getNote (other, untouched);
    ASSERT_EQ (untouched.LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (untouched.LFO[0].dp, 3.0) << "Apply lays what was shown";

    // Cancel is tried on a second opening, since the preview has to end whichever way the window
    // closes.
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    roll.lfoWindow.dialog ()->cancel ();
    EXPECT_TRUE (roll.rollView.lfoPreviewLfos.empty ());
}

TEST_F (LfoWindowFixture, TheLfoKeyOpensTheWindowUntilAnLfoIsAppliedThenLaysItAgain)
{
    using Mods = juce::ModifierKeys;
    // Goes through the roll's own key handling. The returned bool matters: false means the key was
    // not used and is passed on.
    const auto lfoKey = [this] (int mods) { return roll.keyPressed (juce::KeyPress ('l', Mods (mods), 'l')); };
    roll.rollView.selectedNoteIds.clear ();
    roll.rollView.focusedNoteId = -1;
    EXPECT_FALSE (lfoKey (0)) << "without a note the key goes on";

    roll.rollView.focusedNoteId = id;
    ASSERT_TRUE (lfoKey (0));
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "nothing applied yet: the window opens";
    EXPECT_EQ (window->spanStart, 0.0);
    EXPECT_EQ (window->spanEnd, 1.0) << "over the whole note";
    // Deliberately not a whole number: when the key lays the LFO again, the cycles are expected as
    // 6.
    window->cyclesSlider.setValue (5.6, juce::sendNotificationSync);
    window->apply ();
    ASSERT_EQ (note ().LFO.size (), 1u);

    NoteData plain;
    plain.nn = 64;
    plain.start = 4.0;
    plain.len = 2.0;
    const int other = sequence.addNote (plain);
    roll.syncFromModel ();
    // One of the two notes already has an LFO over its whole span and must not get a second. The
    // other is plain, so it also needs end points before an LFO can be laid on it.
    roll.rollView.selectedNoteIds = {id, other};
    const auto steps = undoSteps ();
    ASSERT_TRUE (lfoKey (0));
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr) << "the key lays the last LFO without a window";
    NoteData laid;
    sequence.getNote (other, laid);
    ASSERT_EQ (laid.LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (laid.LFO[0].cy, 6.0) << "cycles rounded";
    EXPECT_EQ (laid.PP.size (), 2u) << "the plain note got its end points";
    EXPECT_EQ (note ().LFO.size (), 1u) << "a note whose LFO covers the span keeps it alone";
    EXPECT_EQ (undoSteps (), steps + 1) << "one undo step";

    // The quick bar's button repeats too; Ctrl with the key opens the window over selected segments.
    sequence.undo ();
    roll.syncFromModel ();
    roll.quickBar.runQuickAction (1);
    sequence.getNote (other, laid);
    EXPECT_EQ (laid.LFO.size (), 1u);
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);

    roll.rollView.selectedNoteIds = {id};
    // Segment 1 runs from point 1 to point 2, that is from t 0.5 to 1. Ctrl is needed because an
    // LFO has been applied by now, and the plain key would lay it again without opening a window.
    roll.rollView.selectedSegments = {{id, 1}};
    ASSERT_TRUE (lfoKey (Mods::ctrlModifier));
    window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->spanStart, 0.5);
    EXPECT_EQ (window->spanEnd, 1.0) << "the run of the selected segment";
    window->cancel ();
}

// A curve the window took in as written (a waveform file imported into DEPTH, values below 0 and
// one point out of order) comes back unchanged when the LFO is edited again.
TEST_F (LfoWindowFixture, EditingAnLfoShowsItsCurvesAsTheyWereApplied)
{
    // juce::TemporaryFile deletes its file when it is destroyed, so both objects have to live
    // until the imports are done.
    const juce::TemporaryFile wave (".qvwav");
    ASSERT_TRUE (wave.getFile ().replaceWithText (
        R"({"points": [{"t": 0, "v": -0.5}, {"t": 0.7, "v": 0.9}, {"t": 0.4, "v": 0.2}, {"t": 1, "v": 0.6}]})"));
    const juce::TemporaryFile shape (".qvwav");
    ASSERT_TRUE (shape.getFile ().replaceWithText (R"({"points": [{"t": 0.5, "v": 1.5}]})"));

    roll.lfoWindow.showLfoDialog (id, 0, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    // importWaveform fills the curve of the tab that is showing. Tab 1 is selected for the depth
    // curve and tab 0 for the shape curve; in the wrong order the two files would change places.
    window->setTab (1);
    ASSERT_TRUE (window->importWaveform (wave.getFile ()));
    window->setTab (0);
    ASSERT_TRUE (window->importWaveform (shape.getFile ()));
    // Copied before Apply, because the window and its canvases are gone afterwards.
    const auto depth = window->depthCanvas.points, shapePoints = window->shapeCanvas.points;
    ASSERT_EQ (depth.size (), 4u);
    ASSERT_EQ (shapePoints.size (), 1u);
    window->apply ();
    roll.syncFromModel ();

    auto context = contextFor ();
    context.lfoIndex = 0;
    roll.noteMenu.runNoteMenuCommand (context, 11); // Edit LFO...
    window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (curvePointsEqual (window->depthCanvas.points, depth)) << "not clamped to 0..1, not re-sorted";
    EXPECT_TRUE (curvePointsEqual (window->shapeCanvas.points, shapePoints)) << "one point is a shape too";
}

TEST_F (LfoWindowFixture, ARunPointDraggedToTheNoteAreasEdgeScrollsTheView)
{
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto rowCentre = [&g] (double pitch) { return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f; };
    const juce::Point<float> at{g.beatToX (1.0), rowCentre (60.0) + g.pitchOffsetToDeltaY (60.0, 1.0)};
    ASSERT_EQ (roll.gestures.rangePointAt (at.x, at.y), 1);
    test::PointerDriver pointer (roll);
    pointer.press (at);
    // g refers to the live geometry, so the scroll position is copied by value before and after
    // the drag. The second copy is taken before the release, which shows that the view moves
    // during the drag.
    const float scrollBefore = g.scrollY;
    // Within 60 px of the note area's top edge, as every point drag of the roll scrolls.
    const juce::Point<float> nearTop{at.x, g.noteArea ().getY () + 5.0f};
    pointer.dragAlong (nearTop, 4);
    const float scrollAfter = g.scrollY;
    pointer.release ();
    EXPECT_NE (scrollAfter, scrollBefore) << "the view scrolls while the run's point is dragged at its edge";
}

// Alt on the run's curve starts the bend at once and, as on any curve, arms the add-point
// candidate on the run's note at the press: a click there that never moves adds a point.
TEST_F (LfoWindowFixture, AnAltClickOnTheRunsCurveAddsAPointToTheRun)
{
    roll.setView (0.0f, 60.0f, 2.0f, 10.24f);
    roll.lfoWindow.showLfoDialog (id, 0, 2);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    auto& gestures = roll.gestures;
    const auto& session = roll.lfoWindow.pitchSession ();
    const auto rowCentre = g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f;
    const juce::Point<float> on{
        g.beatToX (1.5), rowCentre + g.pitchOffsetToDeltaY (60.0, evaluatePitchCurve (session.originalPoints, 0.75))};
    int segment = -1;
    bool onCurve = false;
    ASSERT_TRUE (gestures.rangeCurveAt (on.x, on.y, segment, onCurve));
    ASSERT_TRUE (onCurve);
    test::PointerDriver pointer (roll);
    // Shift keeps the time off the grid, which would move it onto the run's middle point.
    pointer.press (on, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (gestures.rangeBend.active);
    EXPECT_EQ (roll.clicks.records.addPointNoteId, id) << "the add-point candidate is armed on the run's note";
    // The candidate keeps whole pixels, so it may be up to half a pixel away from the pointer's
    // exact position.
    EXPECT_NEAR (roll.clicks.records.addPointX, on.x, 0.5f) << "at the press (a whole pixel)";
    // Counted after the press, with the bend already started. The added point is therefore the
    // work of the release: the bend never moved, so the click counts as an add. With points at 0,
    // 0.5 and 1, the new one at 0.75 gets index 2.
    const auto before = session.originalPoints.size ();
    pointer.release (on);
    ASSERT_EQ (session.originalPoints.size (), before + 1) << "the click adds a point to the run there";
    EXPECT_NEAR (session.originalPoints[2].t, 0.75, 0.01);
    EXPECT_EQ (roll.clicks.records.addPointNoteId, -1);
    roll.lfoWindow.dialog ()->cancel ();
}

// An Alt point off the curves whose snapped time would fall on the run's first point keeps the
// pointer's own time: the snap is taken only inside the run.
TEST_F (LfoWindowFixture, AnAltPointWhoseSnapLeavesTheRunKeepsThePointersTime)
{
    ASSERT_TRUE (openRunOnAFixedGrid ());
    const auto& g = roll.getGeometry ();
    auto& gestures = roll.gestures;
    const auto& session = roll.lfoWindow.pitchSession ();
    // About t = 0.05, on a whole pixel as presses come; the grid snaps the beat back to 0, the run's start.
    const float x = std::round (g.beatToX (0.1));
    const auto* note = roll.findCachedNote (id);
    ASSERT_NE (note, nullptr);
    const double pointerT = (g.xToBeat (x) - note->start) / note->len;
    // Confirms the case under test: the snap lands on beat 0, where the run's first point already
    // is. Taking it would put two points at the same time.
    ASSERT_NEAR (roll.snapBeatToGrid (g.xToBeat (x), false), 0.0, 1e-9);
    juce::Point<float> off;
    int segment = -1;
    bool onCurve = true, found = false;
    for (float y = 0.0f; y < (float) roll.getHeight () && ! found; y += 1.0f)
        if (gestures.rangeCurveAt (x, y, segment, onCurve) && ! onCurve)
            off = {x, y}, found = true;
    ASSERT_TRUE (found) << "a place on the note off the curves";
    const auto before = session.originalPoints.size ();
    test::PointerDriver pointer (roll);
    pointer.press (off, juce::ModifierKeys::altModifier);
    pointer.release (off);
    ASSERT_EQ (session.originalPoints.size (), before + 1) << "the point is set";
    EXPECT_NEAR (session.originalPoints[1].t, pointerT, 1e-6) << "at the pointer's time";
    roll.lfoWindow.dialog ()->cancel ();
}

// The reuse rule alone tells the window whether an existing LFO is edited: "Edit LFO" from the menu
// of an LFO whose ends lie off the points it picks opens the window as for a new LFO, without its
// Delete button, yet still edits that LFO (loaded, its rendering held while the preview shows).
TEST_F (LfoWindowFixture, EditingAnLfoOffItsPointsFromItsMenuShowsNoDeleteButton)
{
    addLfoOffThePoints ();
    {
        // The inner block ends the edit before the roll syncs, and publish makes the change
        // visible to readers. Five cycles differ from the 4 of a new window, so finding 5 in the
        // slider shows that this LFO was loaded.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (id)->LFO.at (0).cy = 5.0;
        edit.publish ();
    }
    roll.syncFromModel ();

    ASSERT_TRUE (editLfoFromItsMenu ());
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->editingExisting) << "no LFO lies on the points the window opened over";
    EXPECT_FALSE (window->deleteButton.isVisible ());
    EXPECT_EQ (roll.lfoWindow.editedLfoIndex (), 0) << "the named LFO is still the one edited";
    EXPECT_EQ (window->cyclesSlider.getValue (), 5.0) << "the window shows the LFO it edits";
    EXPECT_TRUE (note ().LFO.at (0).GP.empty ()) << "its rendering is held while the preview shows";

    window->cancel ();
    ASSERT_EQ (note ().LFO.size (), 1u);
    EXPECT_EQ (note ().LFO[0].cy, 5.0) << "Cancel leaves the LFO as it was";
}

// Every way into the window shows Delete exactly when the run it opens over ends on an LFO of the
// note, also when a window is opened again over another run or after a Cancel.
TEST_F (LfoWindowFixture, DeleteShowsOnlyWhereTheRunEndsOnAnLfo)
{
    const auto addLfoOnPointsOneToTwo = [this]
    {
        // Sets the anchor indices along with the times, so the LFO sits on points 1 and 2 of the
        // note. This is what separates it from addLfoOffThePoints, whose start lies on no point.
        PitchLfo lfo;
        lfo.t0 = 0.5;
        lfo.t1 = 1.0;
        lfo.ai0 = 1;
        lfo.ai1 = 2;
        sequence.addPitchLfo (id, lfo);
    };
    const auto byNoteMenu = [this]
    {
        auto context = contextFor ();
        context.lfoIndex = 0;
        roll.noteMenu.runNoteMenuCommand (context, 11); // Edit LFO...
    };
    const std::function<void ()> none = [] {};
    // One way into the window: lay prepares the note, open gets the window up, and deleteShown is
    // the expected result. The text is added to each check, so a failure names its case.
    struct Case
    {
        const char* what;
        std::function<void ()> lay, open;
        bool deleteShown;
    };
    const std::vector<Case> cases = {
        {"a new LFO over the whole curve", none, [this] { roll.lfoWindow.showLfoDialog (id, 0, 2); }, false},
        {"the LFO menu on an LFO on its points", addLfoOnPointsOneToTwo, [this] { editLfoFromItsMenu (); }, true},
        {"the note menu on an LFO on its points", addLfoOnPointsOneToTwo, byNoteMenu, true},
        {"the LFO menu on an LFO off its points", [this] { addLfoOffThePoints (); }, [this] { editLfoFromItsMenu (); },
         false},
        {"a new run while an LFO's window is open", addLfoOnPointsOneToTwo,
         [this]
         {
             // Opens a second run over a window that is still up, without cancelling first. The
             // state of the LFO's window must not carry over to the new run.
             editLfoFromItsMenu ();
             roll.lfoWindow.showLfoDialog (id, 0, 1);
         },
         false},
        {"an LFO on its points again after a Cancel", addLfoOnPointsOneToTwo,
         [this]
         {
             roll.lfoWindow.showLfoDialog (id, 0, 1);
             roll.lfoWindow.dialog ()->cancel ();
             editLfoFromItsMenu ();
         },
         true},
        {"an LFO off its points again after a Cancel of its edit", [this] { addLfoOffThePoints (); },
         [this]
         {
             editLfoFromItsMenu ();
             roll.lfoWindow.dialog ()->cancel ();
             editLfoFromItsMenu ();
         },
         false},
    };
    for (const auto& c : cases)
    {
        // The cases share one note, so LFOs left by the case before are removed first. Removing
        // index 0 until the list is empty works for any number of them, as the rest move down each
        // time.
        while (! note ().LFO.empty ())
            sequence.removePitchLfo (id, 0);
        c.lay ();
        roll.syncFromModel ();
        c.open ();
        auto* window = roll.lfoWindow.dialog ();
        ASSERT_NE (window, nullptr) << c.what;
        EXPECT_EQ (window->deleteButton.isVisible (), c.deleteShown) << c.what;
        EXPECT_EQ (window->editingExisting, c.deleteShown) << c.what;
        // Closes the window so that the next case starts without one and without preview points in
        // the note.
        window->cancel ();
    }
}
