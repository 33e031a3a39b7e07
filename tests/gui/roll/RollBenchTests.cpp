/*
 * Steps the piano roll's bench by hand, one numbered step and tick at a time, and checks what that
 * does to the view, the notes, the delete effect and the reference picture. Most tests call
 * runBenchStep directly, so its effects can be read straight away; benchTick posts its work and
 * needs the message loop to run before anything can be seen. finishBenchRun and benchEnd have to
 * undo what a run leaves behind, such as a held note or a sweep in progress. The later tests check
 * which areas a wheel or pinch repaints and that the roll itself offers the bench's entry points.
 */
#include "gui/roll/PianoRollEditor.h"

#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Starts each test from the same view with one frame already painted. The tests reach sequence
// (the model) and roll (the editor) through the base fixture.
struct BenchFixture : test::RollFixture
{
    BenchFixture ()
    {
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        paintOnce ();
    }
    /** Notes a press lands on, in the middle rows of the view. */
    void placeNotes (int count)
    {
        const auto& g = roll.getGeometry ();
        // The pitch is read back from the view at the note area's vertical centre, so the notes
        // sit on a visible row whatever the view's settings are.
        const int pitch = g.yToNoteNumber (g.noteArea ().getCentreY ());
        std::vector<NoteData> list;
        // For three notes the middle argument runs 2, 6, 10. A spacing of 4 against a length of 2
        // keeps notes on this one row apart, so a press can mean only one of them.
        for (int i = 0; i < count; ++i)
            list.push_back (test::noteOf (pitch, 2.0 + 4.0 * i, 2.0));
        // The model is filled first and the roll synced after it; roll.getNotes() and the hit
        // tests work on what the sync brought over.
        sequence.setNotes (list);
        roll.syncFromModel ();
    }
    // Runs the message loop for the given time so that posted calls and timers get their turn;
    // without it they would stay queued.
    void pump (int ms) { juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms); }
};
} // namespace

TEST_F (BenchFixture, TheViewStepsGoOneWayForNinetyTicksAndBack)
{
    // A reference to the live geometry, so the starting values below have to be copied out before
    // the ticks change them.
    auto& g = roll.getGeometry ();
    const float startX = g.scrollX, startZoom = g.zoomX;
    for (int tick = 0; tick < 90; ++tick)
        roll.benchSteps.runBenchStep (0, tick);
    // The step's distance scales with the visible span in beats: 0.008 of it per tick, so 90 ticks
    // cover 0.72 of the span. Ticks 90 to 179 take the same distance back.
    const float span = (float) g.timelineBeats / g.zoomX;
    EXPECT_NEAR (g.scrollX, startX + 90 * span * 0.008f, 1e-3f);
    for (int tick = 90; tick < 180; ++tick)
        roll.benchSteps.runBenchStep (0, tick);
    EXPECT_NEAR (g.scrollX, startX, 1e-3f) << "and back, unclamped";

    // Step 2 does the same with the zoom. The tolerance is a thousandth of the starting zoom,
    // leaving room for rounding over 180 changes.
    for (int tick = 0; tick < 180; ++tick)
        roll.benchSteps.runBenchStep (2, tick);
    EXPECT_NEAR (g.zoomX, startZoom, startZoom * 1e-3f);
    roll.benchSteps.runBenchStep (9, 0); // no such step: nothing happens
    EXPECT_NEAR (g.zoomX, startZoom, startZoom * 1e-3f);
}

TEST_F (BenchFixture, TargetsAreNotesAPressLandsOnTakenInTurn)
{
    // A start value no real target would give, so the check below can tell that a roll without
    // notes leaves the output point alone.
    juce::Point<float> at{-1.0f, -1.0f};
    EXPECT_EQ (roll.benchSteps.benchTargetNote (0, at), -1);
    EXPECT_EQ (at, juce::Point<float> (-1.0f, -1.0f)) << "untouched";

    placeNotes (2);
    const auto notes = roll.getNotes ();
    EXPECT_EQ (roll.benchSteps.benchTargetNote (0, at), notes[0].id);
    // The returned point is put through the roll's own hit test, which proves that a press there
    // would land on the note whose id came back.
    EXPECT_EQ (roll.noteAt (at.x, at.y), notes[0].id);
    EXPECT_EQ (roll.benchSteps.benchTargetNote (3, at), notes[1].id) << "n mod the kept count";

    // Step 5 on tick 16 asks for targets 6, 7 and 8: with two notes the burst holds two ids.
    roll.tick.assumeShowing = true; // pops are made only for a roll on screen
    // Modulo two notes, targets 6, 7 and 8 become 0, 1 and 0. The third repeats the first id, so
    // two pops remain.
    roll.benchSteps.runBenchStep (5, 16);
    EXPECT_EQ (roll.rollView.deletePops.size (), 2u);
    roll.benchSteps.finishBenchRun (5);
    EXPECT_TRUE (roll.rollView.deletePops.empty ());
    EXPECT_EQ (sequence.getNoteCount (), 2) << "the effect only";
}

TEST_F (BenchFixture, APressDragReleaseCycleMovesTheNoteAndRecordsThePress)
{
    placeNotes (3);
    // The loop includes tick 48, where the release happens; stopping at 47 would leave the note
    // held.
    for (int tick = 0; tick <= 48; ++tick)
        roll.benchSteps.runBenchStep (6, tick);
    EXPECT_EQ (roll.benchSteps.benchPressTimes.size (), 1u);
    EXPECT_EQ (roll.benchSteps.benchNoteId, -1) << "released at c = 48";
    EXPECT_EQ (sequence.getNoteCount (), 3);
    // Ticks 49 to 79 are skipped. Tick 80 alone starts the next press, seen as a second recorded
    // time, and finishBenchRun then has to let go of a note in mid-cycle.
    roll.benchSteps.runBenchStep (6, 80);
    EXPECT_EQ (roll.benchSteps.benchPressTimes.size (), 2u);
    roll.benchSteps.finishBenchRun (6);
    EXPECT_EQ (roll.benchSteps.benchNoteId, -1);
}

TEST_F (BenchFixture, ATickPostedBeforeTheRunEndedPressesNothing)
{
    placeNotes (1);
    // benchTick numbers its runs differently from runBenchStep: 7 leads to step 4 here, while
    // runBenchStep (7, ...) starts the sweep.
    roll.benchSteps.benchTick (7, 0); // step 4, posted and after 8 ms
    // The run ends while its tick is still queued. The callback arrives during the pump and has to
    // notice that, or it would press a note nobody releases.
    roll.benchSteps.benchEnd (7);
    pump (60);
    EXPECT_EQ (roll.benchSteps.benchNoteId, -1) << "no press left held after the run";

    // The counterpart: the same tick and the same wait without an end in between do press, so the
    // -1 above cannot come from pumping too briefly.
    roll.benchSteps.benchTick (7, 0);
    pump (60);
    EXPECT_GE (roll.benchSteps.benchNoteId, 0) << "a live run presses";
    roll.benchSteps.benchEnd (7);
    EXPECT_EQ (roll.benchSteps.benchNoteId, -1);
}

TEST_F (BenchFixture, AnEmptyRollsSweepHasTheNineFixedSteps)
{
    // createTempFile only picks an unused name and creates nothing. It is set before the step
    // runs, so pictures go there and not to the usual folder.
    roll.benchSteps.snapshotFolderOverride = juce::File::createTempFile ("sweep");
    roll.benchSteps.runBenchStep (7, 0);
    EXPECT_TRUE (roll.benchSnapshot.sweepActive);
    ASSERT_EQ (roll.benchSteps.sweepSteps.size (), 9u);
    EXPECT_EQ (roll.benchSteps.sweepSteps[6].label, "piano keys");
    // The first tick already carries out the first step, so its label and info are set as soon as
    // the sweep has been built.
    EXPECT_EQ (roll.benchSteps.sweepStepLabel, "grid point 0");
    EXPECT_TRUE (roll.benchSteps.sweepInfo.startsWith ("grid "));
    roll.benchSteps.finishBenchRun (7);
    EXPECT_FALSE (roll.benchSnapshot.sweepActive);
    EXPECT_FALSE (roll.benchSnapshot.staleReference.isValid ());
}

// Three calls in a row must find the same tile different from the reference before a record is
// made. The test paints on the reference itself, which stands for what the screen shows.
TEST_F (BenchFixture, ATileThatDiffersThreeChecksInARowIsRecordedOnceWithItsPicture)
{
    roll.setBounds (0, 0, 800, 400);
    const auto folder = juce::File::createTempFile ("sweep");
    roll.benchSteps.snapshotFolderOverride = folder;
    auto& bench = roll.benchSteps;
    bench.writeBenchSnapshot (); // adopts the reference
    // Tiles are 16 pixels wide: 800 / 16 = 50 columns.
    ASSERT_EQ (bench.staleTileColumns, 50);
    // The screen shows something a full repaint would not: the tile at column 1, row 0.
    {
        // The inner block ends the Graphics context before the picture is compared.
        juce::Graphics g (roll.benchSnapshot.staleReference);
        g.setColour (juce::Colour (0xff00ff00));
        g.fillRect (16, 0, 16, 16);
    }
    // Set before the checks, because the record's "where" is taken from the current step label.
    bench.sweepStepLabel = "note 12: hover right edge";
    bench.writeBenchSnapshot ();
    bench.writeBenchSnapshot ();
    EXPECT_EQ (bench.staleRecords.size (), 0) << "two checks are not enough";
    bench.writeBenchSnapshot ();
    ASSERT_EQ (bench.staleRecords.size (), 1);
    const auto& record = bench.staleRecords[0];
    EXPECT_EQ (record["where"].toString (), "note 12: hover right edge");
    EXPECT_EQ (record["rect"].toString (), "16,0 16x16");
    const juce::File shot (record["shot"].toString ());
    EXPECT_EQ (shot, folder.getChildFile ("stale-0.png"));
    const auto picture = juce::ImageFileFormat::loadFrom (shot);
    EXPECT_EQ (picture.getWidth (), 118);
    EXPECT_EQ (picture.getHeight (), 40);
    bench.writeBenchSnapshot ();
    EXPECT_EQ (bench.staleRecords.size (), 1) << "reported once";

    // After sixteen pictures a record carries none.
    bench.staleShotCount = 16;
    // With no reference, the next call adopts a fresh picture and compares nothing. That also
    // drops the first green tile, so only the new one at column 4, row 4 differs.
    roll.benchSnapshot.staleReference = {};
    bench.writeBenchSnapshot ();
    {
        juce::Graphics g (roll.benchSnapshot.staleReference);
        g.setColour (juce::Colour (0xff00ff00));
        g.fillRect (64, 64, 16, 16);
    }
    for (int i = 0; i < 3; ++i)
        bench.writeBenchSnapshot ();
    ASSERT_EQ (bench.staleRecords.size (), 2);
    EXPECT_FALSE (bench.staleRecords[1].hasProperty ("shot"));
    EXPECT_FALSE (folder.getChildFile ("stale-16.png").exists ());
    folder.deleteRecursively ();
}

// The bench's reference picture is taken without rebuilding the children over the playhead: while
// that list waits, the picture holds no cursor and the cursor's last strip is painted again;
// with the list known the picture holds the cursor and the screen's cursor keeps its place.
TEST_F (BenchFixture, TheBenchPictureLeavesTheCursorOutWhileTheOccludersWait)
{
    roll.setBounds (0, 0, 800, 400);
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 4.0;
    // The cursor's place is known only after a frame has drawn it while playing, so this paint
    // comes before lastPlayheadX is read.
    paintOnce ();
    auto& cursor = roll.painter.playbackCursor;
    const int x = cursor.lastPlayheadX;
    ASSERT_GE (x, 0) << "the screen's frame drew the cursor";
    const int y = (int) roll.getGeometry ().noteArea ().getCentreY ();

    auto& bench = roll.benchSteps;
    bench.writeBenchSnapshot ();
    const auto withCursor = roll.benchSnapshot.staleReference.getPixelAt (x, y);
    EXPECT_EQ (cursor.lastPlayheadX, x) << "the bench's frame leaves the screen cursor's place alone";

    roll.handOver.occludersDirty = true;
    // Emptied so that the next call takes a new picture under the changed flag instead of
    // comparing with the one that holds the cursor.
    roll.benchSnapshot.staleReference = {};
    bench.writeBenchSnapshot ();
    EXPECT_NE (roll.benchSnapshot.staleReference.getPixelAt (x, y), withCursor) << "no cursor in the picture";
    EXPECT_EQ (cursor.lastPlayheadX, -1) << "its strip is painted again";
    roll.handOver.occludersDirty = false;
    roll.rollView.isPlaying = false;
}

namespace
{
/** Records what the roll asks to repaint, without a window. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // JUCE hands a component's repaints to its cached image: partial ones arrive in invalidate and
    // whole ones in invalidateAll. Keeping them apart lets a test tell a limited repaint from a
    // full one.
    juce::RectangleList<int> areas;
    int whole = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll () override
    {
        ++whole;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources () override {}
};
} // namespace

// A wheel step or a pinch moves the view under the header's top row, which shows nothing of it:
// only the area below that row is repainted.
TEST_F (BenchFixture, AWheelScrollOrZoomRepaintsOnlyBelowTheHeadersTopRow)
{
    placeNotes (3);
    paintOnce ();
    // JUCE ignores repaint calls on a component that is not visible, so nothing would be recorded
    // without this.
    roll.setVisible (true);
    // The roll takes ownership. Setting the image to nullptr at the end deletes the recorder, so
    // it must not be used after that.
    auto* recorder = new RepaintRecorder ();
    roll.setCachedComponentImage (recorder);
    const auto at = roll.getGeometry ().noteArea ().getCentre ();
    const int topRow = juce::roundToInt (40.0f * roll.getGeometry ().uiScale);
    recorder->whole = 0; // installing it asked for a whole repaint
    // A check of the recorder itself: a known partial repaint has to show up, starting exactly at
    // the row's lower edge, which is 40 at a scale of 1.
    roll.repaintViewArea ();
    ASSERT_EQ (recorder->whole, 0);
    ASSERT_EQ (recorder->areas.getBounds ().getY (), topRow) << "the recorder sees the bench's own repaint";
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool pinch;
    };
    for (const auto& c :
         {Case{"plain wheel", {}, false}, Case{"ctrl wheel (zoom X)", juce::ModifierKeys::ctrlModifier, false},
          Case{"alt wheel (zoom Y)", juce::ModifierKeys::altModifier, false},
          Case{"shift wheel (scroll X)", juce::ModifierKeys::shiftModifier, false}, Case{"pinch", {}, true}})
    {
        recorder->areas.clear ();
        recorder->whole = 0;
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        const juce::MouseEvent e (source, at, c.mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, at, now, 1,
                                  false);
        if (c.pinch)
            roll.mouseMagnify (e, 1.25f);
        else
        {
            juce::MouseWheelDetails wheel{};
            // The wheel only ever turns vertically; the modifier keys alone decide between
            // scrolling and zooming on either axis.
            wheel.deltaY = -0.25f;
            roll.mouseWheelMove (e, wheel);
        }
        EXPECT_EQ (recorder->whole, 0) << c.what << ": not the whole roll";
        EXPECT_TRUE (! recorder->areas.isEmpty ()) << c.what;
        // getBounds spans all recorded areas, so a single one reaching into the top row pulls its
        // top above topRow and fails the check.
        EXPECT_GE (recorder->areas.getBounds ().getY (), topRow) << c.what << ": the header's top row is left alone";
    }
    roll.setCachedComponentImage (nullptr);
}

namespace
{
template <typename T, typename = void>
struct HasBenchForwards : std::false_type
{
};
// Chosen only if each listed call compiles for T; otherwise substitution fails quietly and the
// false version above is used. The calls sit inside decltype and are never run.
template <typename T>
struct HasBenchForwards<
    T,
    std::void_t<decltype (std::declval<T&> ().runBenchStep (0, 0)), decltype (std::declval<T&> ().finishBenchRun (0)),
                decltype (std::declval<T&> ().benchTargetNote (0, std::declval<juce::Point<float>&> ())),
                decltype (std::declval<T&> ().makeBenchMouseEvent ({}, false, false))>> : std::true_type
{
};
template <typename T, typename = void>
struct HasSweepForwards : std::false_type
{
};
template <typename T>
struct HasSweepForwards<T, std::void_t<decltype (std::declval<T&> ().runScriptedHover ()),
                                       decltype (std::declval<T&> ().addHoverStep ({}, {})),
                                       decltype (std::declval<T&> ().sendSyntheticMouse ({}, 0)),
                                       decltype (std::declval<T&> ().runLfoSweepAction (0, 0)),
                                       decltype (std::declval<T&> ().writeBenchSnapshot ())>> : std::true_type
{
};
} // namespace

// The bench drives the roll through the roll's own entry points, not through its parts.
TEST_F (BenchFixture, TheBenchReachesTheRollThroughItsOwnNamedEntryPoints)
{
    EXPECT_TRUE (HasBenchForwards<PianoRollEditor>::value)
        << "runBenchStep, finishBenchRun, benchTargetNote and makeBenchMouseEvent on the roll itself";
    EXPECT_TRUE (HasSweepForwards<PianoRollEditor>::value)
        << "runScriptedHover, addHoverStep, sendSyntheticMouse, runLfoSweepAction and writeBenchSnapshot on the roll";
    // Having the functions is not enough: step 0 has to change the scroll position when called
    // through the roll.
    const float before = roll.getGeometry ().scrollX;
    roll.runBenchStep (0, 0);
    EXPECT_NE (roll.getGeometry ().scrollX, before) << "the roll's step scrolled its view";
    roll.finishBenchRun (0);
}
