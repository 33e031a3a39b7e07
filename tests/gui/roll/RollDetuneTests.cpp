/*
 * Drives the roll's Detune tool through presses, drags, wheel turns and keys, and checks the
 * notes, the undo depth and the painted controls. The usual path is to select one note, pull a
 * handle of its selection box, which arms the tool and replaces the note with voices, and release,
 * which leaves it armed. From there the voice count and the depth rail can be changed until the
 * tool is applied or cancelled. Both the tool's state and the sequence are read directly, so the
 * tests see the voices before they are applied. Rail and strip positions are read after a paint,
 * because painting lays them out.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quirkstave;

namespace
{
// The roll and the sequence come from the base, which is built first, so the pointer and the
// detune reference can bind to them here. The reference shows the live state of the tool, not a
// copy.
struct DetuneFixture : test::RollNotesFixture
{
    test::TempHome home;
    test::PointerDriver pointer{roll};
    DetuneToolState& detune = roll.toolState.detune;

    DetuneFixture ()
    {
        // Sets the voice count a pull starts with; the expected three notes in the tests below
        // rest on it.
        AppSettings::instance ().quickDetuneVoices = 3;
        roll.setTool (2, 0);                     // Select: the box and its handles
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // beats 0..32, pitch 72 on top, 60 in the middle
    }

    // Adds a note and makes it the whole selection. Notes already in the sequence stay, so a
    // second call leaves two notes with only the new one selected.
    int selectNote (int nn = 60, double start = 2.0, double len = 4.0)
    {
        const int id = add (nn, start, len);
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        roll.syncFromModel ();
        return id;
    }
    /** Where the selection box's handle lies: searched down the box's middle column. */
    juce::Point<float> handle (int which)
    {
        const auto& view = roll.rollView;
        const auto box = hit::selectionBoundsRect (view);
        // Scans in half-pixel steps and goes 2 pixels past the first hit, so that the press lands
        // inside the handle and not on its rim. Handles away from the middle column cannot be
        // found this way; the test then fails and gets the origin.
        for (float y = 0.0f; y < (float) roll.getHeight (); y += 0.5f)
            if (hit::selectionBoxHandleAt (view, box.getCentreX (), y) == which)
                return {box.getCentreX (), y + 2.0f};
        ADD_FAILURE () << "no handle " << which;
        return {};
    }
    /** The y of a fractional pitch: a row's centre is its whole pitch. */
    float yOf (double pitch)
    {
        const auto& g = roll.getGeometry ();
        // pitchToY gives the top of the row, so half a row is added. Pitch 60.5 then lies half a
        // row above the centre of row 60.
        return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f;
    }
    std::vector<double> soundingPitches ()
    {
        std::vector<double> out;
        // A voice's detune may sit in the note number, in mp or in the bend, so the sum is
        // compared and not one field. Sorting lets a test index the voices from the lowest up.
        for (const auto& n : sequence.getNotesCopy ())
            out.push_back (n.nn + n.mp + n.pitchOffsetAt (0.5));
        std::sort (out.begin (), out.end ());
        return out;
    }
    // Needs a selected note, or there is no handle to press. The drag goes straight up or down
    // from the press point and leaves the button held, so the caller has to release before it
    // tests the armed state at rest.
    void pull (double toPitch, juce::ModifierKeys mods = {})
    {
        pointer.press (handle (1), mods);
        pointer.dragTo ({pointer.down.x, yOf (toPitch)});
    }
    void wheelAt (juce::Point<float> at, float dy)
    {
        juce::MouseWheelDetails w{};
        w.deltaY = dy;
        // Goes to the roll itself and not to the tool, so the test also covers who gets the wheel
        // at that position.
        roll.mouseWheelMove (pointer.event (at, {}, false), w);
    }
    bool key (int code, juce::ModifierKeys mods = {}) { return roll.keyPressed (juce::KeyPress (code, mods, 0)); }
};

TEST_F (DetuneFixture, ThePullSetsTheSpreadInHalfStepsOrFreeWithCtrl)
{
    struct Case
    {
        double to;
        bool ctrl;
        double spread;
    };
    // The spread is the distance from the note's pitch, 60. 0.74 snaps to 0.5 but stays 0.74 with
    // Ctrl; 20 semitones are held at 12; 1.2 below the note snaps to 1.0, so the direction of the
    // pull does not matter.
    for (const auto& c :
         {Case{60.74, false, 0.5}, Case{60.74, true, 0.74}, Case{80.0, false, 12.0}, Case{58.8, false, 1.0}})
    {
        sequence.clear ();
        selectNote ();
        pull (c.to, c.ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys ());
        EXPECT_TRUE (detune.armed && detune.pulling) << c.to;
        EXPECT_NEAR (detune.spread, c.spread, c.ctrl ? 0.02 : 1e-9) << c.to << (c.ctrl ? " ctrl" : "");
        pointer.release ();
        EXPECT_TRUE (detune.armed && ! detune.pulling);
        // Disarms the tool before the next case clears the sequence, so no case starts with the
        // voices of the last one.
        roll.detuneTool.cancel ();
    }
}

TEST_F (DetuneFixture, APressWithoutAPullGivesTheNoteBackAndNoUndoStep)
{
    const int id = selectNote ();
    const auto before = notesXml ();
    const auto depth = undoDepth ();
    pointer.press (handle (1));
    // The press alone arms the tool; only the release tells whether a pull took place. Without one
    // the note comes back under its old id, still selected.
    EXPECT_TRUE (detune.armed);
    pointer.release (pointer.down);
    EXPECT_FALSE (detune.armed);
    EXPECT_EQ (notesXml (), before);
    EXPECT_EQ (undoDepth (), depth);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{id});
}

TEST_F (DetuneFixture, ThreeVoicesOfOneSemitoneApplyAsOneUndoStep)
{
    selectNote ();
    const auto before = notesXml ();
    const auto depth = undoDepth ();
    pull (61.0);
    pointer.release ();
    ASSERT_TRUE (detune.armed);
    const auto pitches = soundingPitches ();
    ASSERT_EQ (pitches.size (), 3u);
    // Three voices are spread evenly from one spread below the note to one above: 60 - 1, 60 and
    // 60 + 1.
    EXPECT_NEAR (pitches[0], 59.0, 1e-9);
    EXPECT_NEAR (pitches[1], 60.0, 1e-9);
    EXPECT_NEAR (pitches[2], 61.0, 1e-9);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 3u) << "the voices are selected";
    EXPECT_EQ (detune.statusHint, "Detune armed  |  drag rail points: depth  |  click rail: add  |  wheel: voices  "
                                  "|  Enter: apply  |  Esc: cancel");

    // Fills in the rects and rail points that are read below.
    const auto image = paintOnce ();
    test::writePng (image, "detune-armed");
    ASSERT_FALSE (detune.railRect.isEmpty ());
    ASSERT_FALSE (detune.applyRect.isEmpty ());
    EXPECT_FLOAT_EQ (detune.panelRect.getWidth (), 300.0f);
    EXPECT_EQ (detune.railPoints.size (), 2u);
    // The rail's body and its amber curve at full depth along the top.
    const auto railPixel = image.getPixelAt ((int) detune.railRect.getCentreX (), (int) detune.railRect.getY () + 1);
    // Compares red with blue instead of asking for one exact colour, as the curve's edge may be
    // blended with the rail.
    EXPECT_GT (railPixel.getRed (), railPixel.getBlue ()) << "amber";

    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_FALSE (detune.armed);
    // Applying stores the voices and the spread as the quick detune settings.
    EXPECT_EQ (AppSettings::instance ().quickDetuneVoices, 3);
    EXPECT_DOUBLE_EQ (AppSettings::instance ().quickDetuneSpread, 1.0);
    // The pull, the voices and the apply together cost one step, so a single undo is enough.
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (sequence.getNoteCount (), 3);
    sequence.undo ();
    // The undo goes to the sequence directly, past the roll, so the roll has to be told to read
    // the notes again.
    roll.syncFromModel ();
    EXPECT_EQ (notesXml (), before) << "one undo brings the note back whole";
}

TEST_F (DetuneFixture, WheelArrowsAndTheStripSetTheVoicesWithinTwoToNine)
{
    selectNote ();
    pull (62.0);
    pointer.release ();
    paintOnce ();
    const auto rail = detune.railRect.getCentre ();
    for (int i = 0; i < 10; ++i)
        wheelAt (rail, 1.0f);
    // Ten steps up from 3 would give 13 and stop at 9; ten down from 9 would pass zero and stop at
    // 2.
    EXPECT_EQ (detune.voices, 9);
    // The notes follow the count at once, while the tool is still armed.
    EXPECT_EQ (sequence.getNoteCount (), 9);
    EXPECT_EQ (detune.statusHint, "Detune  2.00 st  |  9 voices");
    for (int i = 0; i < 10; ++i)
        wheelAt (rail, -1.0f);
    EXPECT_EQ (detune.voices, 2);
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (detune.voices, 3);
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    // The first press goes from 3 to 2, the second stays at the lower limit. The key still counts
    // as used, so it does not go on to the roll.
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (detune.voices, 2);
    // The strip is painted again before its buttons are pressed, so that their rects are current.
    paintOnce ();
    roll.mouseDown (pointer.event (detune.plusRect.getCentre (), juce::ModifierKeys::leftButtonModifier, false));
    EXPECT_EQ (detune.voices, 3);
    roll.mouseDown (pointer.event (detune.minusRect.getCentre (), juce::ModifierKeys::leftButtonModifier, false));
    EXPECT_EQ (detune.voices, 2);
    // Away from the rail and the strip the wheel is the roll's.
    wheelAt ({5.0f, 5.0f}, 1.0f);
    EXPECT_EQ (detune.voices, 2);
}

TEST_F (DetuneFixture, RailPointsAreAddedDraggedWithinTheirNeighboursAndOnlyMiddleOnesDeleted)
{
    selectNote ();
    pull (61.0);
    pointer.release ();
    paintOnce ();
    const auto rail = detune.railRect;
    auto click = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        roll.mouseDown (pointer.event (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), false));
        // Each click may add or remove a point, and the painted railPoints have to match depthRail
        // before the next click aims at one.
        paintOnce ();
    };
    // Alt on an end point does nothing.
    click (detune.railPoints.front (), juce::ModifierKeys::altModifier);
    click (detune.railPoints.back (), juce::ModifierKeys::altModifier);
    EXPECT_EQ (detune.depthRail.size (), 2u);

    // A click on the rail adds a point at half depth there, and it is dragged at once.
    click ({rail.getX () + rail.getWidth () * 0.5f, rail.getBottom () - rail.getHeight () * 0.5f}, {});
    ASSERT_EQ (detune.depthRail.size (), 3u);
    EXPECT_NEAR (detune.depthRail[1].t, 0.5, 0.01);
    EXPECT_NEAR (detune.depthRail[1].v, 0.5, 0.03);
    EXPECT_EQ (detune.draggedPoint, 1);
    roll.mouseDrag (
        pointer.event ({rail.getRight () + 50.0f, rail.getY ()}, juce::ModifierKeys::leftButtonModifier, true));
    // A gap of 0.005 is kept to the next point, so however far the drag goes, the points stay in
    // order: here 0.995 is the limit, and 0.005 on the way back. The depth reaches its full range
    // from 0 to 1.
    EXPECT_NEAR (detune.depthRail[1].t, 1.0 - 0.005, 1e-9) << "stops short of its neighbour";
    EXPECT_DOUBLE_EQ (detune.depthRail[1].v, 1.0);
    roll.mouseDrag (
        pointer.event ({rail.getX () - 50.0f, rail.getBottom ()}, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_NEAR (detune.depthRail[1].t, 0.005, 1e-9);
    EXPECT_DOUBLE_EQ (detune.depthRail[1].v, 0.0);
    roll.mouseUp (pointer.event ({rail.getX (), rail.getBottom ()}, {}, true));
    // -1 means that no point is held.
    EXPECT_EQ (detune.draggedPoint, -1);
    // The drag moved the point, so its painted position is brought up to date before the click
    // aims at it. It is now only 0.005 from the left end point but at the bottom of the rail,
    // while that end point is at the top, so the click can still tell the two apart.
    paintOnce ();

    // Alt on the middle point removes it.
    click (detune.railPoints[1], juce::ModifierKeys::altModifier);
    EXPECT_EQ (detune.depthRail.size (), 2u);
    EXPECT_TRUE (detune.armed);
}

// The hand over a rail point shows wherever a press would take that point, at any scale.
TEST_F (DetuneFixture, ARailPointIsHoveredAsFarAsAPressReachesIt)
{
    selectNote ();
    pull (61.0);
    pointer.release ();
    for (const int percent : {100, 200})
    {
        test::UiScale scale (percent);
        paintOnce ();
        ASSERT_FALSE (detune.railPoints.empty ());
        // A point is reached within 8 pixels at 100 % and 16 at 200 %. The test stays one pixel
        // inside, at 7 and 15, and moves along the rail, where a press that missed the point would
        // add a new one.
        const float reach = 8.0f * (float) percent / 100.0f;
        const auto near = detune.railPoints.front ().translated (reach - 1.0f, 0.0f);
        roll.mouseMove (pointer.event (near, {}, false));
        EXPECT_EQ (detune.hoveredPoint, 0) << percent;
        EXPECT_EQ (roll.getMouseCursor (), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << percent;
        roll.mouseDown (pointer.event (near, juce::ModifierKeys::leftButtonModifier, false));
        EXPECT_EQ (detune.draggedPoint, 0) << "the press takes the point it hovers: " << percent;
        // Ends the drag before the next pass changes the scale; the tool itself stays armed
        // through both passes.
        roll.mouseUp (pointer.event (near, {}, false));
    }
}

TEST_F (DetuneFixture, TwoNotesOrABendOverASemitoneScaleTheSelectionAsUsual)
{
    const int a = selectNote (60);
    const int b = add (64, 2.0, 4.0);
    // With two notes selected the same handle does not arm the tool.
    roll.rollView.selectedNoteIds = {a, b};
    pointer.press (handle (1));
    EXPECT_FALSE (detune.armed);
    pointer.release ();

    sequence.clear ();
    // The bend climbs 1.5 semitones, past the one semitone up to which a single note can be
    // detuned.
    const int bent = add (60, 2.0, 4.0, {{0.0, 0.0}, {1.0, 1.5}});
    roll.rollView.selectedNoteIds = {bent};
    roll.rollView.focusedNoteId = bent;
    pointer.press (handle (5));
    EXPECT_FALSE (detune.armed);
    pointer.release ();
}

TEST_F (DetuneFixture, CancelRevertsOnlyItsOwnStep)
{
    const int id = selectNote ();
    pull (61.0);
    pointer.release ();
    ASSERT_EQ (sequence.getNoteCount (), 3);
    EXPECT_TRUE (detune.armed);

    // A step taken meanwhile (a host edit, say) is not the tool's to drop.
    const auto depth = undoDepth ();
    sequence.pushUndoSnapshot ();
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (detune.armed);
    EXPECT_EQ (undoDepth (), depth + 1);
    ASSERT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (sequence.getNotesCopy ().front ().nn, 60);
    (void) id;
}

TEST_F (DetuneFixture, UndoWhileArmedCancelsAndAClickAwayApplies)
{
    selectNote ();
    const auto before = notesXml ();
    const auto depth = undoDepth ();
    pull (61.0);
    pointer.release ();
    // No snapshot is pushed before this pull, so Ctrl+Z has only the tool to cancel and the depth
    // ends where it began.
    EXPECT_TRUE (key ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (detune.armed);
    EXPECT_EQ (notesXml (), before);
    EXPECT_EQ (undoDepth (), depth);

    // The note at 60 from the first half is still there, which is why four notes are expected at
    // the end: that one and three voices.
    selectNote (72, 10.0, 2.0);
    pull (73.0);
    pointer.release ();
    ASSERT_TRUE (detune.armed);
    paintOnce ();
    // Near the lower right corner of the roll, away from the rail and the strip, where a press
    // applies the tool.
    pointer.press ({(float) roll.getWidth () - 40.0f, (float) roll.getHeight () - 60.0f});
    pointer.release ();
    EXPECT_FALSE (detune.armed);
    EXPECT_EQ (sequence.getNoteCount (), 4) << "the first note and three voices of the second";
}

// The open help bar lies over the armed Detune: a press on the bar is the bar's and leaves the
// Detune armed; a press away from both applies it.
TEST_F (DetuneFixture, APressOnTheOpenHelpBarLeavesTheDetuneArmed)
{
    selectNote (72, 10.0, 2.0);
    pull (73.0);
    pointer.release ();
    ASSERT_TRUE (detune.armed);
    roll.panels.helpBarOpen = true;
    paintOnce ();
    const auto bar = roll.menus.helpBarArea;
    // The press has to hit the part of the bar that covers the notes, and outside the strip, or it
    // would not show which of the two takes it.
    const auto over = bar.getIntersection (roll.getGeometry ().noteArea ());
    ASSERT_FALSE (over.isEmpty ()) << bar.toString ();
    ASSERT_FALSE (detune.panelRect.contains (over.getCentre ()));
    pointer.press (over.getCentre ());
    pointer.release ();
    EXPECT_TRUE (detune.armed) << "not applied";

    roll.panels.helpBarOpen = false;
    paintOnce ();
    // The same point as before, now with the bar closed: only the bar made the difference.
    pointer.press (over.getCentre ());
    pointer.release ();
    EXPECT_FALSE (detune.armed);
    EXPECT_EQ (sequence.getNoteCount (), 3) << "applied: three voices";
}

// The rail and the strip as a user sees them, at both interface scales: the rail's points are
// white discs ringed in amber, the VOICES chip and APPLY amber, and the strip
// stays inside the note area. Its sizes grow with the scale as its labels do, so the voice count
// still fits its chip at 200 %.
TEST_F (DetuneFixture, TheRailAndTheStripPaintAtBothScales)
{
    selectNote ();
    pull (62.0);
    pointer.release ();
    for (const int percent : {100, 200})
    {
        test::UiScale scale (percent);
        const auto image = paintOnce ();
        test::writePng (image, "detune-panel-" + juce::String (percent));
        const auto what = juce::String (percent) + "%";
        const float s = (float) percent / 100.0f;
        EXPECT_FLOAT_EQ (detune.panelRect.getWidth (), 300.0f * s) << what;
        EXPECT_FLOAT_EQ (detune.panelRect.getHeight (), 26.0f * s) << what;
        EXPECT_FLOAT_EQ (detune.railRect.getHeight (), 18.0f * s) << what;
        // The chip fills the gap between minus and plus except for 4 pixels on either side, both
        // scaled: 60 wide at 100 % and 120 at 200 %.
        const float voicesWidth = detune.plusRect.getX () - detune.minusRect.getRight () - 2.0f * 4.0f * s;
        EXPECT_FLOAT_EQ (voicesWidth, 60.0f * s) << what;
        EXPECT_LE (roll.rollView.fonts.get (RollFonts::ui, 9.5f).getStringWidthFloat ("3 VOICES"), voicesWidth)
            << "the voice count fits its chip: " << what;
        EXPECT_FLOAT_EQ (detune.applyRect.getHeight (), 18.0f * s) << what;
        EXPECT_TRUE (roll.getGeometry ().noteArea ().contains (detune.panelRect)) << what;
        ASSERT_FALSE (detune.railPoints.empty ()) << what;
        const auto at = [&image] (juce::Point<float> p) { return image.getPixelAt ((int) p.x, (int) p.y); };
        for (const auto& point : detune.railPoints)
            EXPECT_GT (at (point).getBrightness (), 0.9f) << "a white disc: " << what;
        // Five pixels above the point's centre, times the scale, lies on the ring and no longer on
        // the disc. White has equal red and blue, so a lead of 40 for red rules it out.
        const auto ring = at (detune.railPoints.front ().translated (0.0f, -5.0f * s));
        EXPECT_GT (ring.getRed (), ring.getBlue () + 40) << "ringed in amber: " << what;
        // The VOICES chip lies between minus and plus.
        const juce::Point<float> chip ((detune.minusRect.getRight () + detune.plusRect.getX ()) * 0.5f,
                                       detune.minusRect.getY () + 2.0f);
        EXPECT_GT (at (chip).getRed (), at (chip).getBlue ()) << "amber: " << what;
        // APPLY is marked as the VOICES chip is, whatever the skin's accent: the same spot of each
        // chip shows the same colour, and CANCEL stays plain.
        const auto spot = [&at] (const juce::Rectangle<float>& r) { return at ({r.getX () + 3.0f, r.getY () + 2.0f}); };
        const auto voices = spot ({detune.minusRect.getRight () + 4.0f * s, detune.minusRect.getY (), 60.0f * s,
                                   detune.minusRect.getHeight ()});
        const auto apply = spot (detune.applyRect), cancel = spot (detune.cancelRect);
        // Adds up the differences of the three channels, from 0 for equal colours to 3 for black
        // against white. APPLY has to be almost equal to the VOICES chip and CANCEL clearly apart
        // from it.
        const auto distance = [&voices] (juce::Colour c)
        {
            return std::abs (c.getFloatRed () - voices.getFloatRed ())
                   + std::abs (c.getFloatGreen () - voices.getFloatGreen ())
                   + std::abs (c.getFloatBlue () - voices.getFloatBlue ());
        };
        EXPECT_LT (distance (apply), 0.05f) << "APPLY in amber: " << what;
        EXPECT_GT (distance (cancel), 0.2f) << what;
    }
}
// A key the armed tool does not use is the roll's: Delete takes the selected voices out.
TEST_F (DetuneFixture, AKeyTheToolDoesNotUseGoesOnToTheRoll)
{
    selectNote ();
    pull (61.0);
    pointer.release ();
    ASSERT_TRUE (detune.armed);
    // Asks the tool alone: false means that it leaves the key to the roll, and the count of three
    // shows that it changed nothing while refusing.
    EXPECT_FALSE (roll.detuneTool.detuneKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (roll.detuneTool.detuneKeyPressed (juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_EQ (sequence.getNoteCount (), 3);
    // The same key through the roll removes all three, since the voices are the selection.
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the roll deleted the voices";
}

// Redo while armed, by its keys or the dispatcher (the toolbar's and the menu's way in), gives
// the note back as undo does; the redo itself then goes on to the roll.
TEST_F (DetuneFixture, RedoWhileArmedCancelsTheTool)
{
    struct Way
    {
        const char* name;
        std::function<bool (DetuneFixture&)> redo;
        // What the call returns, not whether the tool was cancelled: the keys count as used, while
        // undoRedo returns false here, although the tool is disarmed all the same.
        bool consumed;
    };
    const Way ways[] = {
        {"Ctrl+Y", [] (DetuneFixture& f) { return f.key ('y', juce::ModifierKeys::ctrlModifier); }, true},
        {"Ctrl+Shift+Z",
         [] (DetuneFixture& f)
         { return f.key ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier); },
         true},
        {"dispatcher", [] (DetuneFixture& f) { return f.roll.undoRedo (true); }, false},
    };
    for (const auto& way : ways)
    {
        // Starts each way from a single note, so that the XML taken before the pull describes the
        // same situation.
        sequence.clear ();
        selectNote ();
        const auto before = notesXml ();
        const auto depth = undoDepth ();
        pull (61.0);
        pointer.release ();
        ASSERT_TRUE (detune.armed) << way.name;
        EXPECT_EQ (way.redo (*this), way.consumed) << way.name;
        EXPECT_FALSE (detune.armed) << way.name;
        EXPECT_EQ (notesXml (), before) << "the source note is back: " << way.name;
        EXPECT_EQ (undoDepth (), depth) << way.name;
    }
}

// Undo while armed gives the note back first and then undoes the step before the tool, which
// redo brings back.
TEST_F (DetuneFixture, UndoWhileArmedCancelsAndThenUndoes)
{
    selectNote ();
    const auto onlyTheNote = notesXml ();
    // The snapshot holds the first note alone, as the second is added after it. This is the
    // earlier step that the undo has to reach.
    sequence.pushUndoSnapshot ();
    add (72, 20.0, 1.0);
    const auto withBoth = notesXml ();
    const auto depth = undoDepth ();
    // Selects the first note only; with both selected the handle would scale them instead of
    // arming the tool.
    roll.rollView.selectedNoteIds = {sequence.getNotesCopy ().front ().id};
    roll.rollView.focusedNoteId = sequence.getNotesCopy ().front ().id;
    pull (61.0);
    pointer.release ();
    ASSERT_TRUE (detune.armed);
    EXPECT_TRUE (key ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (detune.armed);
    // The tool's own voices leave no trace in the count: one less than before the pull means that
    // exactly the earlier step was undone.
    EXPECT_EQ (undoDepth (), depth - 1) << "the earlier step is undone too";
    EXPECT_EQ (notesXml (), onlyTheNote);
    EXPECT_TRUE (key ('y', juce::ModifierKeys::ctrlModifier));
    // Redo leads to the two notes and not to the voices, so the cancelled pull is not in the redo
    // history either.
    EXPECT_EQ (notesXml (), withBoth) << "and redone";
}
} // namespace
