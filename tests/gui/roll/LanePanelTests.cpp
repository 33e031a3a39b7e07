/*
 * Checks the value lanes under the piano roll on three levels: plain mapping and sizing functions,
 * a roll painted into an image and driven by a simulated pointer, and a real window under the real
 * pointer. The fixture tests paint before they read the layout's rectangles, and paint again after
 * a click so that the next rectangles match the new state. Edits are read back from the sequence
 * rather than from the roll, and undo is counted to show that one gesture leaves one step. A
 * sequence changed directly needs a sync before the roll follows it. The real-window tests skip
 * themselves when no screen is ready.
 */
#include "gui/paint/LanePanelPainter.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quirkstave;

//============================================================================== headless rules
TEST (LanePanelRules, ValueMappingsKeepTheMarginAndClamp)
{
    // The height of 110 is chosen for easy numbers: the lane spans 1.1 value units, from -0.1 at
    // the bottom to 1.0 at the top, so one unit is 100 px and value 0 lies 10 px above the bottom.
    const juce::Rectangle<float> r (0.0f, 100.0f, 500.0f, 110.0f); // bottom 210
    struct Case
    {
        // One pointer height with the two readings expected from it. Both functions get the same
        // y, but they use different scales: velocity has no margin under its lowest value.
        float y;
        double value;
        int velocity;
    };
    // Velocity runs from 1 at the bottom to 127 at the top. At y 200 the pointer is 10 of 110 px
    // up, 1 + 126 x 10 / 110 = 12.45, which gives 12; halfway up it is 1 + 63 = 64.
    const Case cases[] = {
        {210.0f, 0.0, 1},   // the bottom edge: -0.1 clamped
        {200.0f, 0.0, 12},  // 1/11 above the bottom: value 0
        {100.0f, 1.0, 127}, // the top edge
        {260.0f, 0.0, 1},   // below the lane
        {40.0f, 1.0, 127},  // above it
        {155.0f, 0.45, 64}, // halfway up: (55 / 110) x 1.1 - 0.1
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (expressionValueFromY (c.y, r), c.value, 1e-9) << c.y;
        EXPECT_EQ (velocityFromY (c.y, r), c.velocity) << c.y;
    }
    // The way back from value to pixel has to agree with the table above: value 0 returns to 200
    // and not to the lane's bottom at 210, or a point would jump when it is grabbed.
    EXPECT_NEAR (expressionYFromValue (0.0, r), 200.0f, 1e-4);
    EXPECT_NEAR (expressionYFromValue (1.0, r), 100.0f, 1e-4);
    EXPECT_NEAR (velocityToY (1, r), 210.0f, 1e-4);
    EXPECT_NEAR (velocityToY (127, r), 100.0f, 1e-4);
    EXPECT_NEAR (velocityToY (999, r), 100.0f, 1e-4) << "a stored velocity past 127 stands at the lane's top";
    EXPECT_NEAR (velocityToY (-40, r), velocityToY (0, r), 1e-4) << "and one below 0 at its foot";
    // A span is a difference, so the -0.1 offset drops out: 11 px of 110 is a tenth of 1.1, which
    // is 0.11.
    EXPECT_NEAR (expressionPixelsToValueSpan (11.0f, r), 0.11, 1e-9);
    // A lane without height has no scale to divide by; its span is exactly 0, not infinity or NaN.
    EXPECT_EQ (expressionPixelsToValueSpan (11.0f, {0.0f, 0.0f, 10.0f, 0.0f}), 0.0);
    EXPECT_NEAR (expressionValueSpanToPixels (0.11, r), 11.0f, 1e-4);
}

TEST (LanePanelRules, RevealStepsAreClampedAndStopAtTheirEnds)
{
    // A full reveal takes 0.17 s, so a frame of 0.04 s moves the fraction by 0.04 / 0.17, about
    // 0.235.
    EXPECT_NEAR (stepLaneReveal (0.0f, true, 0.04), 0.04f / 0.17f, 1e-6);
    EXPECT_NEAR (stepLaneReveal (0.0f, true, 0.25), 0.1f / 0.17f, 1e-6); // a stall moves at most 0.1 s
    EXPECT_EQ (stepLaneReveal (0.3f, true, 0.0), 0.3f);
    // 0.95 plus 0.1 / 0.17 would be about 1.54, and the closing step below would go under 0. Both
    // must land exactly on the end, hence the exact comparison.
    EXPECT_EQ (stepLaneReveal (0.95f, true, 0.1), 1.0f);
    EXPECT_EQ (stepLaneReveal (0.05f, false, 0.1), 0.0f);
    // The strip is 40 px at scale 1 and gains 16 px for each further unit of scale: 1.5 gives 48
    // and 2.0 gives 56. Scales below 1 do not shrink it.
    EXPECT_EQ (laneStripHeightFor (0.75f), 40);
    EXPECT_EQ (laneStripHeightFor (1.0f), 40);
    EXPECT_EQ (laneStripHeightFor (1.5f), 48);
    EXPECT_EQ (laneStripHeightFor (2.0f), 56);
    // 10,000 points on a 400 px lane: a dot for every 100th, about 100 dots.
    EXPECT_EQ (ccDotStride (10000, 400.0f), 100);
    // The stride is never below 1, so a sparse lane shows a dot for each point. A 400 px lane has
    // room for 100 dots, so the 101st point already raises the stride to 2.
    EXPECT_EQ (ccDotStride (90, 400.0f), 1);
    EXPECT_EQ (ccDotStride (101, 400.0f), 2);
}

TEST (LanePanelRules, NoteDesignPanelStaysInsideTheRoll)
{
    // A roll narrower than the panel keeps it 4 px from the left.
    EXPECT_EQ (noteDesignPanelBoundsFor (300, 800, 1.0f, 0.0f, 0.0f).getX (), 4);
    // 300 px high at 100 %: 280 high, 10 from the top.
    const auto low = noteDesignPanelBoundsFor (1200, 300, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (low.getHeight (), 280);
    EXPECT_EQ (low.getY (), 10);
    // Without an offset the panel is centred: it is 420 wide at this scale, and (1200 - 420) / 2 =
    // 390.
    EXPECT_EQ (low.getX (), 390);
    // An offset past the right edge stops at W - w - 4.
    EXPECT_EQ (noteDesignPanelBoundsFor (1200, 800, 1.0f, 2000.0f, 0.0f).getX (), 1200 - 420 - 4);
    // The 4 px margin holds at the top as well, however far up the offset points.
    EXPECT_EQ (noteDesignPanelBoundsFor (1200, 800, 2.0f, 0.0f, -900.0f).getY (), 4);
}

TEST (LanePanelRules, TabLabelsFollowTheOutput)
{
    // With the first flag off the label names the plain axis. With it on it names the message
    // sent, and the second flag then picks between the two kinds of aftertouch.
    EXPECT_EQ (laneTabLabel (pressureTab, false, false), "Pressure (Z)");
    EXPECT_EQ (laneTabLabel (pressureTab, true, false), "Pressure (AT)");
    EXPECT_EQ (laneTabLabel (pressureTab, true, true), "Pressure (Poly AT)");
    EXPECT_EQ (laneTabLabel (slideTab, true, false), "Slide (CC74)");
    EXPECT_EQ (laneTabLabel (panTab, false, false), "Pan (X)");
    // Velocity carries no suffix, even with both flags set.
    EXPECT_EQ (laneTabLabel (velocityTab, true, true), "Velocity");
}

//============================================================================== on the roll
namespace
{
struct LanePanelFixture : test::RollFixture
{
    // Adds a one-beat note at a fixed pitch and syncs the roll, so that the note can be painted
    // and hit at once. Only start, velocity and ghosting matter to these tests.
    int addNote (double start, int velocity, bool ghosted = false)
    {
        NoteData n;
        n.nn = 60;
        n.start = start;
        n.len = 1.0;
        n.vel = velocity;
        n.ghosted = ghosted;
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    // Reads the model, so it reports what an edit stored and not what the roll shows. A missing
    // note gives -1, which no velocity expected here can equal.
    int velocityOf (int id) const
    {
        NoteData n;
        return sequence.getNote (id, n) ? n.vel : -1;
    }
    juce::Rectangle<float> lane () const { return expressionLaneBounds (roll.rollView); }
    // Returns a reference to the live layout, not a snapshot. A rectangle that is needed after
    // another paint has to be copied first.
    const LanePanelLayout& layout () { return roll.lanePanel.state ().layout; }
    // Keeps a picture in the build directory for a person to look at; no test compares against it.
    void writePng (const juce::Image& image, const char* name)
    {
        auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name);
        file.getParentDirectory ().createDirectory ();
        // A FileOutputStream on an existing file writes on from its end, so a picture left from an
        // earlier run has to go first.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
    }
};
} // namespace

TEST_F (LanePanelFixture, TheNoteAreaGivesWayToTheStripAndTheOpenPanel)
{
    // The fixture's roll is 700 px high. What the header leaves is shared between the note area,
    // the 40 px tab strip and, when open, the panel.
    const float full = 700.0f - (float) roll.getGeometry ().headerHeight;
    EXPECT_EQ (roll.getGeometry ().noteArea ().getHeight (), full - 40.0f);
    roll.setExpressionPanelOpen (true);
    EXPECT_TRUE (roll.isExpressionPanelOpen ());
    // The 168 px are the lanes' starting height of 150 and the 18 px header above them.
    EXPECT_EQ (roll.getGeometry ().noteArea ().getHeight (), full - 40.0f - 168.0f);
    EXPECT_EQ (lane ().getBottom (), 700.0f);
}

TEST_F (LanePanelFixture, AClosedPanelLaysOutOnlyItsToggleWhichOpensIt)
{
    paintOnce ();
    EXPECT_FALSE (layout ().toggle.isEmpty ());
    // Controls of a closed panel are empty rectangles, so a click cannot land on a button that is
    // not shown.
    EXPECT_TRUE (layout ().rec.isEmpty ());
    EXPECT_TRUE (layout ().tabs[1].isEmpty ());
    EXPECT_FALSE (roll.lanePanel.state ().stripFreeArea.isEmpty ());

    test::PointerDriver pointer (roll);
    // Taken by value before the press: opening the panel changes the layout that the rectangle
    // comes from.
    const auto toggle = layout ().toggle.getCentre ();
    pointer.press (toggle);
    pointer.release (toggle);
    EXPECT_TRUE (roll.isExpressionPanelOpen ());
    EXPECT_TRUE (roll.exprPanelOpen) << "the editor saves the open flag";
}

TEST_F (LanePanelFixture, HeaderButtonsFollowTheTabAndTabsSwitchTheLane)
{
    roll.setExpressionPanelOpen (true);
    sequence.addCCLane (74, "Brightness", -1);
    // The roll keeps its own list of controller lanes; this brings the new one into it, so that
    // the paint below lays out a tab for it.
    roll.syncLanesFromModel ();
    paintOnce ();
    EXPECT_FALSE (layout ().rec.isEmpty ());
    EXPECT_TRUE (layout ().snap.isEmpty () && layout ().lock.isEmpty () && layout ().simp.isEmpty ());
    EXPECT_FALSE (layout ().strike.isEmpty ());

    test::PointerDriver pointer (roll);
    // Takes the rectangle by value, because the paint at the end refreshes the layout it was read
    // from. That paint also makes the checks after a click see the new state.
    auto click = [&] (juce::Rectangle<float> r)
    {
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
        paintOnce ();
    };
    click (layout ().release);
    // Sub-lane 1 is Release; the Velocity tab is still the active one here.
    EXPECT_EQ (roll.lanePanel.state ().velocitySubLane, 1);

    click (layout ().tabs[slideTab]);
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, slideTab);
    EXPECT_FALSE (layout ().snap.isEmpty () || layout ().simp.isEmpty ());
    EXPECT_TRUE (layout ().lock.isEmpty ());
    EXPECT_TRUE (layout ().strike.isEmpty ()) << "Strike and Release belong to the Velocity tab";
    EXPECT_FALSE (layout ().keep.isEmpty ()) << "a wide strip has room for RESIZE";
    // With the panel open no part of the strip is left to the roll, unlike in the closed state.
    EXPECT_TRUE (roll.lanePanel.state ().stripFreeArea.isEmpty ());

    ASSERT_EQ (layout ().ccTabs.size (), 1u);
    click (layout ().ccTabs[0]);
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, ccTab);
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, roll.getLanes ()[0].id);
    ASSERT_FALSE (layout ().lock.isEmpty ());
    EXPECT_LT (layout ().rec.getRight (), layout ().lock.getX ()) << "LOCK sits between REC and SNAP";
    EXPECT_LT (layout ().lock.getRight (), layout ().snap.getX ());

    // The armed state is read first and only its change is checked, so the test does not depend on
    // whether a new lane starts armed.
    const bool armed = roll.lanePanel.state ().isArmed (ccTab, roll.getLanes ()[0].id);
    click (layout ().rec);
    EXPECT_NE (roll.lanePanel.state ().isArmed (ccTab, roll.getLanes ()[0].id), armed);
    click (layout ().snap);
    // One click leaves snapping off while the lock below ends up on, so the two buttons are
    // checked in opposite directions.
    EXPECT_FALSE (roll.lanePanel.state ().laneSnap);
    click (layout ().lock);
    EXPECT_TRUE (roll.lanePanel.state ().ccLockToNotes);

    // The lane goes: the next paint falls back to Velocity.
    sequence.setCCLanes ({});
    paintOnce ();
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, velocityTab);
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, -1);
}

TEST_F (LanePanelFixture, VelocityHitTestsSeeOneStalkPerBeatButAnySelectedNote)
{
    // Two notes share beat 2, where a single stalk is drawn, and a ghosted one stands alone on
    // beat 4.
    const int first = addNote (2.0, 100), second = addNote (2.0, 40), ghost = addNote (4.0, 90, true);
    const float x = roll.getGeometry ().beatToX (2.0);
    // The note exists and x is exact, so the miss comes from the closed panel alone.
    EXPECT_EQ (roll.findVelocityStalkAt (x), -1) << "closed panel";
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    // A stalk is hit a few pixels beside its line too. Of the chord it is the first note that
    // answers.
    EXPECT_EQ (roll.findVelocityStalkAt (x + 4.0f), first);
    const float y2 = velocityToY (40, lane ());
    EXPECT_EQ (roll.findVelocityHandleAt (x, y2), -1) << "the second of a chord is not drawn, so not hit";
    // Selecting the second note turns the result round: its handle can now be hit, and the stalk
    // at the same x belongs to it instead of to the first.
    roll.rollView.selectedNoteIds = {second};
    EXPECT_EQ (roll.findVelocityHandleAt (x, y2), second);
    EXPECT_EQ (roll.findVelocityStalkAt (x), second) << "with a selection only its notes count";
    roll.rollView.selectedNoteIds.clear ();
    const float gx = roll.getGeometry ().beatToX (4.0);
    // A ghosted note has neither a stalk nor a handle to hit, even at its exact start and height.
    EXPECT_EQ (roll.findVelocityStalkAt (gx), -1);
    EXPECT_EQ (roll.findVelocityHandleAt (gx, velocityToY (90, lane ())), -1);
    (void) ghost;
}

TEST_F (LanePanelFixture, ARightOrMiddlePressOnAStalkSetsItsVelocityLikeALeftOne)
{
    const int id = addNote (2.0, 100);
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const auto r = lane ();
    const float x = roll.getGeometry ().beatToX (2.0);
    test::PointerDriver pointer (roll);
    int menus = 0;
    // Replaces the showing of a menu with a counter. A right press on a stalk must edit the
    // velocity and must not open a menu as well.
    roll.menus.menuShownOverride = [&menus] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>)
    { ++menus; };
    // The three velocities differ from the starting 100 and from one another, so each press makes
    // a real change and has something to undo.
    const struct
    {
        juce::ModifierKeys::Flags button;
        int velocity;
    } cases[] = {{juce::ModifierKeys::rightButtonModifier, 40},
                 {juce::ModifierKeys::middleButtonModifier, 90},
                 {juce::ModifierKeys::leftButtonModifier, 70}};
    for (const auto& c : cases)
    {
        pointer.press ({x, velocityToY (c.velocity, r)}, juce::ModifierKeys (c.button));
        pointer.release ();
        EXPECT_EQ (velocityOf (id), c.velocity) << "button " << (int) c.button;
    }
    EXPECT_EQ (menus, 0);
    // Three presses need exactly three undos to return to 100. If two presses shared a step, the
    // check before an undo would fail early.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (sequence.canUndo ());
        sequence.undo ();
    }
    EXPECT_EQ (velocityOf (id), 100) << "each press one undo step";
}

TEST_F (LanePanelFixture, AStalkDragIsOneUndoStepAndDrawsWhereTheValueIs)
{
    // This note is added first, so it is the one that the chord's single stalk stands for and that
    // the drag changes.
    const int id = addNote (2.0, 100);
    addNote (2.0, 20); // a chord: one stalk
    roll.setExpressionPanelOpen (true);
    auto before = paintOnce ();
    const auto r = lane ();
    const float x = roll.getGeometry ().beatToX (2.0);
    // Adding notes through the fixture leaves nothing to undo, so what is counted later comes from
    // the drag alone.
    EXPECT_FALSE (sequence.canUndo ());

    test::PointerDriver pointer (roll);
    pointer.press ({x, velocityToY (100, r)});
    EXPECT_TRUE (roll.isPointerDragActive ());
    // Five intermediate moves each change the velocity, yet the release must leave a single step
    // behind.
    pointer.dragAlong ({x, velocityToY (64, r)}, 5);
    pointer.release ();
    EXPECT_FALSE (roll.isPointerDragActive ());
    EXPECT_EQ (velocityOf (id), 64);
    ASSERT_TRUE (sequence.canUndo ());
    sequence.undo ();
    EXPECT_EQ (velocityOf (id), 100);
    EXPECT_FALSE (sequence.canUndo ()) << "the drag took one step";
    // Brings 64 back for the picture. The redo changes the sequence directly, so the roll has to
    // be synced before it is painted.
    sequence.redo ();
    roll.syncFromModel ();

    const auto image = paintOnce ();
    writePng (image, "lane-panel-velocity.png");
    // The stalk: drawn from its handle down to the lane's bottom, at the note's start only.
    const int sx = (int) std::lround (x), mid = (int) ((velocityToY (64, r) + r.getBottom ()) / 2.0f);
    const auto stalk = image.getPixelAt (sx, mid), beside = image.getPixelAt (sx + 6, mid);
    EXPECT_NE (stalk.getARGB (), beside.getARGB ());
    // In a row 12 px above the handle both columns must match: a stalk drawn over the full height
    // of the lane would show up here.
    const int above = (int) velocityToY (64, r) - 12;
    EXPECT_EQ (image.getPixelAt (sx, above).getARGB (), image.getPixelAt (sx + 6, above).getARGB ())
        << "nothing above the handle but its label's row";
}

TEST_F (LanePanelFixture, ADragAcrossFiveStalksPaintsEachInOneUndoStep)
{
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back (addNote (1.0 + i, 100));
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const auto r = lane ();
    const auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);
    pointer.press ({g.beatToX (1.0), velocityToY (30, r)});
    // Four beats in 40 moves is a tenth of a beat per move, so the pointer passes each of the
    // stalks in between on its way.
    pointer.dragAlong ({g.beatToX (5.0), velocityToY (30, r)}, 40);
    pointer.release ();
    for (int id : ids)
        EXPECT_EQ (velocityOf (id), 30) << "note " << id;
    // A single undo has to restore all five notes; a step per stalk would leave four of them at
    // 30.
    sequence.undo ();
    for (int id : ids)
        EXPECT_EQ (velocityOf (id), 100);
    EXPECT_FALSE (sequence.canUndo ()) << "one step for the whole stroke";
}

// A stroke gives each stalk the value it crossed it at: the pointer's height between stalks
// changes nothing. A note pressed by its handle beside its stalk follows alone until then.
TEST_F (LanePanelFixture, AStrokeSetsEachStalkWhereItCrossesItAndNothingBetween)
{
    const int first = addNote (1.0, 100), second = addNote (2.0, 100), third = addNote (3.0, 100);
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const auto r = lane ();
    const auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);
    pointer.press ({g.beatToX (1.0), velocityToY (30, r)});
    // Between the stalks the pointer is at 90 and later at 110. Neither value may turn up in a
    // note: the first keeps 30 and the second takes the 60 at which it is reached.
    pointer.dragTo ({g.beatToX (1.5), velocityToY (90, r)});
    pointer.dragTo ({g.beatToX (2.0), velocityToY (60, r)});
    pointer.dragTo ({g.beatToX (2.5), velocityToY (110, r)});
    pointer.release ();
    EXPECT_EQ (velocityOf (first), 30);
    EXPECT_EQ (velocityOf (second), 60);
    EXPECT_EQ (velocityOf (third), 100) << "never reached";

    // Selecting the third note alone makes the presses below concern only that note.
    roll.rollView.selectedNoteIds = {third};
    // 11 px to the side is too far for the stalk but still within reach of the handle, as the
    // assertion and the result below show together.
    const float beside = g.beatToX (3.0) + 11.0f;
    ASSERT_LT (roll.findVelocityStalkAt (beside), 0);
    pointer.press ({beside, velocityToY (100, r)});
    // The drag is purely vertical and so never crosses the stalk; the value can only follow
    // because the handle was grabbed.
    pointer.dragTo ({beside, velocityToY (50, r)});
    pointer.release ();
    EXPECT_EQ (velocityOf (third), 50) << "pressed by its handle, it follows the drag";
}

TEST_F (LanePanelFixture, AStrokeThatSetsShapedVelocitiesByHandSaysSoAndOneUndoPutsTheShapeBack)
{
    // Adds a note whose velocity belongs to a shape: it carries an expression layer numbered 3,
    // the number that the next helper asks for. It syncs the roll as the fixture's own helper
    // does.
    auto shaped = [this] (double start)
    {
        NoteData n;
        n.nn = 60, n.start = start, n.len = 1.0, n.vel = 100;
        ExpressionLayer layer;
        layer.ln = 3;
        layer.XG = {PitchPoint{0.0, 0.5}};
        n.ExprLayer.push_back (layer);
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    };
    // Asks the sequence whether the note still has its layer. A missing note also reads as not
    // layered, so the velocity is checked beside it.
    auto layered = [this] (int id)
    {
        NoteData n;
        return sequence.getNote (id, n) && n.hasExpressionLayer (3);
    };
    const std::vector<int> ids{shaped (1.0), shaped (2.0), shaped (3.0)};
    // A fourth note without a layer takes part in the same stroke. It must change its velocity but
    // not be counted in the notice.
    const int plain = addNote (4.0, 100);
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const auto r = lane ();
    const auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);

    // Pressed between stalks: the stroke starts all the same and its first stalk takes the step.
    pointer.press ({g.beatToX (0.5), velocityToY (30, r)});
    EXPECT_TRUE (roll.isPointerDragActive ());
    // Nothing has been changed yet, so no step may exist: a press that ends between stalks must
    // not leave an empty undo.
    EXPECT_FALSE (sequence.canUndo ());
    pointer.dragAlong ({g.beatToX (4.0), velocityToY (30, r)}, 40);
    pointer.release ();
    for (int id : ids)
    {
        EXPECT_EQ (velocityOf (id), 30) << id;
        EXPECT_FALSE (layered (id)) << id;
    }
    EXPECT_EQ (velocityOf (plain), 30);
    // Four notes were painted, but only the three that lost a layer are counted.
    EXPECT_EQ (roll.notices.title (), "3 notes left the velocity shape - their velocities are set by hand now");
    EXPECT_EQ (roll.notices.detail (), "Ctrl+Z puts them back");
    // One undo has to bring back the layers together with the velocities; otherwise the notice's
    // promise about Ctrl+Z would not hold.
    sequence.undo ();
    for (int id : ids)
        EXPECT_TRUE (layered (id)) << id;
    EXPECT_FALSE (sequence.canUndo ()) << "one step for the stroke";
    roll.syncFromModel ();

    // One note; a stroke over notes without a shape says nothing.
    roll.showNotice ("", "", 0.0f);
    // The note on beat 2 has its layer again after the undo, so this press takes exactly one note
    // out of the shape and gives the singular wording.
    pointer.press ({g.beatToX (2.0), velocityToY (90, r)});
    pointer.release ();
    EXPECT_EQ (roll.notices.title (), "This note left the velocity shape - its velocity is set by hand now");
    EXPECT_EQ (roll.notices.detail (), "Ctrl+Z puts it back");
    roll.showNotice ("", "", 0.0f);
    pointer.press ({g.beatToX (4.0), velocityToY (50, r)});
    pointer.release ();
    EXPECT_EQ (velocityOf (plain), 50);
    // The notice was emptied just before, so an empty title shows that a note without a layer
    // raises none.
    EXPECT_EQ (roll.notices.title (), "");
}

TEST_F (LanePanelFixture, TheHeaderEdgeResizesTheLanesWithinTheirLimits)
{
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const float edge = expressionHeaderBounds (roll.rollView).getY ();
    test::PointerDriver pointer (roll);
    // The press is 1 px below the edge and the drag goes to 49 px above it: 50 px up takes the
    // lanes from 150 to 200. The height follows the distance from the press, not the pointer's
    // absolute place.
    pointer.press ({600.0f, edge + 1.0f});
    EXPECT_TRUE (roll.isPointerDragActive ());
    pointer.dragTo ({600.0f, edge - 49.0f});
    EXPECT_EQ (roll.getGeometry ().expressionLaneHeight, 200);
    // Far overshoots stop at 400 and at 60. Both happen within one drag, so running into a limit
    // must not stop the edge from coming back.
    pointer.dragTo ({600.0f, edge - 900.0f});
    EXPECT_EQ (roll.getGeometry ().expressionLaneHeight, 400);
    pointer.dragTo ({600.0f, edge + 900.0f});
    EXPECT_EQ (roll.getGeometry ().expressionLaneHeight, 60);
    pointer.release ();
    EXPECT_FALSE (roll.isPointerDragActive ());

    // The edge reaches 3 px either side, from the strip above as from the header below.
    paintOnce ();
    // The lanes are now 60 px high, so the edge has moved and has to be measured again after the
    // paint.
    const float moved = expressionHeaderBounds (roll.rollView).getY ();
    // The limit is tested from both sides: 3 px still grabs the edge and 3.5 px no longer does,
    // above as well as below.
    for (const auto& [offset, resizes] :
         {std::pair{-3.0f, true}, {3.0f, true}, {-2.0f, true}, {-3.5f, false}, {3.5f, false}, {-4.0f, false}})
    {
        pointer.press ({600.0f, moved + offset});
        EXPECT_EQ (roll.gestures.activeGesture == (int) GestureKind::panelResize, resizes) << offset;
        pointer.release ();
        // A press that missed the edge may have begun something else; clearing it lets the next
        // offset start without a gesture.
        roll.clearActiveGesture ();
    }
}

TEST_F (LanePanelFixture, PressureLaneDrawsTheSelectedNotesCurveOrAsksForASelection)
{
    NoteData n;
    n.start = 1.0;
    n.len = 8.0;
    // Times are fractions of the note's length and values lie between 0 and 1, so this is a
    // straight rise from 0.2 to 0.8 over eight beats.
    n.PressP = {{0.0, 0.2}, {1.0, 0.8}};
    const int id = sequence.addNote (n);
    NoteData empty;
    empty.start = 10.0;
    const int bare = sequence.addNote (empty);
    sequence.setPressurePoints (bare, {}); // a new note gets a flat lane
    roll.syncFromModel ();
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeLaneTab = pressureTab;
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    // The baseline has the first note selected and the bare one not, so a later difference in the
    // bare note's span could only come from selecting it.
    const auto nothing = paintOnce ();
    const auto r = lane ();

    roll.rollView.selectedNoteIds = {id, bare};
    const auto image = paintOnce ();
    writePng (image, "lane-panel-pressure.png");
    const auto& g = roll.getGeometry ();
    // Halfway through the note the curve is at 0.5.
    const int x = (int) g.beatToX (5.0);
    const int y = (int) std::lround (expressionYFromValue (0.5, r));
    const juce::Colour orange (0xFFF97316);
    // Looks for the closest match to the lane colour in seven rows around the expected height. The
    // distance is the sum of the three channel differences, at most 765, so 1000 lies above any
    // real result. The wide limit leaves room for a blended, antialiased line.
    int best = 1000;
    for (int dy = -3; dy <= 3; ++dy)
    {
        const auto c = image.getPixelAt (x, y + dy);
        best =
            juce::jmin (best, std::abs (c.getRed () - orange.getRed ()) + std::abs (c.getGreen () - orange.getGreen ())
                                  + std::abs (c.getBlue () - orange.getBlue ()));
    }
    EXPECT_LT (best, 140) << "the curve crosses the middle there";
    // The note without pressure points shows nothing: its span looks as when it is not selected.
    const int bx = (int) g.beatToX (10.5);
    EXPECT_EQ (image.getPixelAt (bx, y).getARGB (), nothing.getPixelAt (bx, y).getARGB ());
}

TEST_F (LanePanelFixture, WithNothingSelectedTheExpressionLaneAsksForANote)
{
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeLaneTab = slideTab;
    const auto asking = paintOnce ();
    // The new note is only focused, not selected; that is enough to take the hint away in the
    // second picture.
    roll.rollView.focusedNoteId = addNote (1.0, 100);
    const auto quiet = paintOnce ();
    const auto centre = lane ().getCentre ().toInt ();
    int differing = 0;
    // Compares one row of 160 px through the lane's centre, where the hint's text would be.
    for (int x = centre.x - 80; x < centre.x + 80; ++x)
        differing += asking.getPixelAt (x, centre.y).getARGB () != quiet.getPixelAt (x, centre.y).getARGB () ? 1 : 0;
    EXPECT_GT (differing, 10) << "the hint's letters cross the lane's middle";
}

TEST_F (LanePanelFixture, AtTwiceTheScaleTheStripGrowsButTheHeaderDoesNot)
{
    // The scale is the settings' (each frame brings the roll's strips to it).
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process, so both setters put the old values back
    // when the test ends, also when an assertion leaves it early.
    const juce::ScopedValueSetter<bool> inPlugin (settings.pluginContext, false);
    const juce::ScopedValueSetter<int> scale (settings.uiScale, 200);
    ASSERT_EQ (settings.uiScalePercent (), 200);
    roll.getGeometry ().uiScale = 2.0f;
    // The tick is what carries the scale over to the strip; 56 is the height that
    // laneStripHeightFor gives for 2.0.
    roll.lanePanel.tick ();
    EXPECT_EQ (roll.getGeometry ().expressionTabStripHeight, 56);
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeLaneTab = panTab;
    paintOnce ();
    EXPECT_FLOAT_EQ (layout ().rec.getWidth (), 104.0f);
    EXPECT_FLOAT_EQ (layout ().snap.getWidth (), 96.0f);
    // The header keeps the 18 px it has at normal scale, while the strip and its buttons grow.
    EXPECT_FLOAT_EQ (expressionHeaderBounds (roll.rollView).getHeight (), 18.0f);
    writePng (test::paintRoll (roll, 2.0f), "lane-panel-pan-scale2.png");
}

TEST_F (LanePanelFixture, AClosedStripLeavesItsFreePartToTheRoll)
{
    paintOnce ();
    const auto free = roll.lanePanel.state ().stripFreeArea;
    ASSERT_FALSE (free.isEmpty ());
    // A refused press is the point here: returning false leaves the click to the rest of the roll.
    // Taking it would make part of the strip dead while the panel is closed.
    EXPECT_FALSE (roll.lanePanel.press (free.getCentre (), juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (roll.isExpressionPanelOpen ());
}

namespace
{
// A roll with its expression panel open, shown on the screen in front of the pointer.
struct PanelOnScreen
{
    // The order of the members matters, since they are destroyed in reverse: the window goes
    // before the roll it shows, the roll before its sequence, and JUCE and the screen last.
    test::XScreen screen;
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    std::optional<test::ShownWindow> shown;

    // Call it only after the screen has reported ready. It returns whether the first click went
    // through, and nothing that follows is meaningful if it did not.
    bool show ()
    {
        roll.setBounds (40, 40, 1100, 800);
        roll.setExpressionPanelOpen (true);
        shown.emplace (screen.show (roll, roll.getBounds ()));
        // A first click on the keys column brings the window to the pointer.
        return screen.click (roll, {20.0f, 300.0f});
    }
};
} // namespace

// Under the real pointer the header's top edge takes a press 3 px above it (in the strip) and 3 px
// below it (in the header), and the drag from there resizes the lanes.
TEST (RollRealWindow, TheLanesHeaderEdgeTakesTheRealPointerThreePixelsEitherSide)
{
    PanelOnScreen on;
    if (! on.screen.ready ())
        GTEST_SKIP () << on.screen.missing ();
    auto& roll = on.roll;
    auto& screen = on.screen;
    ASSERT_TRUE (on.show ());
    for (const int offset : {-3, 3})
    {
        // Measured anew in each round, because the first drag has moved the edge up by 30 px. It
        // is rounded so that the offsets are counted from a whole pixel.
        const float edge = std::round (expressionHeaderBounds (roll.rollView).getY ());
        const int before = roll.getGeometry ().expressionLaneHeight;
        ASSERT_TRUE (screen.at (roll, {600.0f, edge + (float) offset}, test::Steps ().press (1)));
        // The release takes place 30 px higher, which makes the move between the two calls the
        // drag.
        ASSERT_TRUE (screen.at (roll, {600.0f, edge + (float) offset - 30.0f}, test::Steps ().release (1)));
        EXPECT_EQ (roll.getGeometry ().expressionLaneHeight, before + 30) << offset;
    }
}

namespace
{
// The blue of a hovered, unselected Pressure tab a few pixels under its top: the hovered inactive
// gradient (0xFF141C28 down to 0xFF05080E) under the tab colour 0xFFF97316 at alpha 0.3.
double hoveredPressureTabBlue (const RollView& view, juce::Rectangle<float> tab, int py)
{
    const float s = view.geometry.uiScale;
    // The gradient starts 2 px, times the scale, below the top of the tab's rectangle and ends
    // just past the strip's bottom.
    const float tabTop = tab.getY () + 2.0f * s;
    const float bottom = view.geometry.noteArea ().getBottom () + (float) view.geometry.expressionTabStripHeight + 0.5f;
    // Uses the middle of the pixel row, so the fraction is the gradient's position at the place
    // where the pixel is sampled.
    const double f = ((double) py + 0.5 - tabTop) / (bottom - tabTop);
    // Blue alone is enough to tell the gradients apart here. At the top it is 40 x 0.7 + 22 x 0.3
    // = 34.6 and at the bottom 14 x 0.7 + 6.6 = 16.4.
    return (0x28 + (0x0E - 0x28) * f) * 0.7 + 0x16 * 0.3;
}
} // namespace

TEST_F (LanePanelFixture, AHoveredLaneTabUsesTheHoveredInactiveGradient)
{
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    const auto tab = layout ().tabs[pressureTab]; // not the active tab
    ASSERT_FALSE (tab.isEmpty ());
    // A software image keeps its pixels in ordinary memory, and it starts cleared, so nothing but
    // the panel painter's own output is read back.
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        // The painter takes the hover from the view's mouse position, so it has to be set before
        // the draw; no pointer event is needed.
        roll.rollView.mouse = tab.getCentre ();
        LanePanelPainter (roll.rollView, g).drawExpressionPanel ();
    }
    // A point near the tab's left edge, 4 px below where the gradient starts. The helper is given
    // the same row, so expected and painted colour refer to the same pixel.
    const int px = (int) (tab.getX () + 6.0f), py = (int) (tab.getY () + 2.0f * roll.rollView.geometry.uiScale + 4.0f);
    EXPECT_NEAR ((double) image.getPixelAt (px, py).getBlue (), hoveredPressureTabBlue (roll.rollView, tab, py), 3.0);
}

// The real pointer over an unselected lane tab lights its gradient on the screen.
TEST (RollRealWindow, TheRealPointerOverALaneTabLightsItsGradient)
{
    PanelOnScreen on;
    if (! on.screen.ready ())
        GTEST_SKIP () << on.screen.missing ();
    auto& roll = on.roll;
    auto& screen = on.screen;
    ASSERT_TRUE (on.show ());
    const auto tab = roll.lanePanel.state ().layout.tabs[pressureTab];
    ASSERT_FALSE (tab.isEmpty ());
    // The active tab is painted differently, so the expected gradient applies only while another
    // tab is active.
    ASSERT_NE (roll.lanePanel.state ().activeLaneTab, pressureTab);
    const int py = (int) (tab.getY () + 2.0f * roll.rollView.geometry.uiScale + 4.0f);
    // The added half aims at the centre of a pixel, in the same row that the expected blue is
    // worked out for.
    const juce::Point<float> probe (std::floor (tab.getX () + 6.0f) + 0.5f, (float) py + 0.5f);
    // The pointer rests on the tab's centre while the pixel is read near its left edge, so the
    // pointer's own image stays off the probe.
    ASSERT_TRUE (screen.moveTo (roll, tab.getCentre ()));
    const auto lit = screen.pixel (roll, probe);
    ASSERT_TRUE (lit.has_value ());
    EXPECT_NEAR ((double) lit->getBlue (), hoveredPressureTabBlue (roll.rollView, tab, py), 3.0);
}

namespace
{
// How many pixels of a 5 x 5 square around a point differ between two pictures.
int changedAround (const juce::Image& a, const juce::Image& b, juce::Point<float> at)
{
    // Each comparison adds 0 or 1, so the result lies between 0 and 25. The exact comparison
    // counts even a faint change, which is why callers ask for more than a few.
    int changed = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            changed +=
                a.getPixelAt ((int) at.x + dx, (int) at.y + dy) != b.getPixelAt ((int) at.x + dx, (int) at.y + dy);
    return changed;
}
} // namespace

TEST_F (LanePanelFixture, APointDragShowsTheHandlesOfItsNeighboursToo)
{
    NoteData n;
    n.start = 1.0;
    n.len = 8.0;
    // All three points sit at 0.5, so the handles that reach far up end well away from the flat
    // curve and its dots.
    AutomationPoint a{0.1, 0.5}, b{0.5, 0.5}, c{0.9, 0.5};
    a.hox = 0.08; // the first point's out-handle reaches up to the right
    a.hoy = 0.35;
    b.hox = 0.02;
    b.hoy = 0.01;
    c.hix = -0.08; // the last point's in-handle reaches up to the left
    c.hiy = 0.35;
    n.PressP = {a, b, c};
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeLaneTab = pressureTab;
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    const auto before = paintOnce ();
    const auto r = lane ();
    const auto& g = roll.getGeometry ();
    // Horizontal positions and handle lengths are fractions of the note's width, here the eight
    // beats from 1 to 9.
    const float x0 = g.beatToX (1.0), wn = g.beatToX (9.0) - x0;
    auto at = [&] (const AutomationPoint& p)
    { return juce::Point<float> (x0 + wn * (float) p.t, expressionYFromValue (p.v, r)); };
    // A handle is an offset from its point, in note widths across and in value units up. The
    // lane's height covers 1.1 units, so 0.35 rises 0.35 / 1.1, about 0.32 of the height; y grows
    // downwards, hence the minus sign.
    const auto tipOfA = at (a) + juce::Point<float> (wn * (float) a.hox, -r.getHeight () * (float) a.hoy / 1.1f);
    const auto tipOfC = at (c) + juce::Point<float> (wn * (float) c.hix, -r.getHeight () * (float) c.hiy / 1.1f);

    // A press on the middle point drags it and marks it with its two neighbours: their handle
    // stars show at the tips, their dots keep the lane colour, and the selection is the point alone.
    test::PointerDriver pointer (roll);
    pointer.press (at (b));
    // A small move is enough to make it a drag, and it keeps the middle point far from both tips
    // that are compared.
    pointer.dragTo (at (b) + juce::Point<float> (0.0f, -2.0f));
    ASSERT_EQ (roll.gestures.activeGesture, (int) GestureKind::laneValue);
    const auto during = paintOnce ();
    for (const auto& tip : {tipOfA, tipOfC})
        EXPECT_GT (changedAround (before, during, tip), 3) << tip.x << "," << tip.y;
    // The neighbour's dot keeps its exact colour: showing its handles must not make it look
    // selected.
    EXPECT_EQ (during.getPixelAt ((int) at (a).x, (int) at (a).y), before.getPixelAt ((int) at (a).x, (int) at (a).y));
    // The marks hold indices into the note's points, and 1 is the middle one.
    EXPECT_EQ (roll.lanePanel.state ().expressionMarks.selected, std::set<int> ({1}));
    pointer.release ();
    EXPECT_EQ (changedAround (before, paintOnce (), tipOfA), 0) << "the marks go with the release";
}

// Under the real pointer: while a lane point is held and dragged, its neighbours' handles show on the screen.
TEST (RollRealWindow, ALanePointHeldByTheRealPointerShowsItsNeighboursHandles)
{
    PanelOnScreen on;
    if (! on.screen.ready ())
        GTEST_SKIP () << on.screen.missing ();
    auto& roll = on.roll;
    auto& screen = on.screen;
    auto& sequence = on.sequence;
    NoteData n;
    n.start = 1.0;
    n.len = 8.0;
    AutomationPoint a{0.1, 0.5}, b{0.5, 0.5}, c{0.9, 0.5};
    a.hox = 0.08;
    a.hoy = 0.35;
    n.PressP = {a, b, c};
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    roll.lanePanel.state ().activeLaneTab = pressureTab;
    roll.rollView.focusedNoteId = id;
    // The selection is made before the window is shown, so the lane already has the curve when the
    // idle picture is taken.
    roll.rollView.selectedNoteIds = {id};
    ASSERT_TRUE (on.show ());
    const auto r = expressionLaneBounds (roll.rollView);
    const auto& g = roll.getGeometry ();
    const float x0 = g.beatToX (1.0), wn = g.beatToX (9.0) - x0;
    const juce::Point<float> pointB (x0 + wn * 0.5f, expressionYFromValue (0.5, r));
    // A 6 px square centred on the tip of the first point's handle, which lies at 0.1 + 0.08 =
    // 0.18 of the note's width.
    const juce::Rectangle<float> tip (x0 + wn * (float) (a.t + a.hox) - 3.0f,
                                      expressionYFromValue (a.v, r) - r.getHeight () * (float) a.hoy / 1.1f - 3.0f,
                                      6.0f, 6.0f);
    // The grab works in screen coordinates, so the roll's place on the screen is added.
    const auto area = tip.getSmallestIntegerContainer () + roll.getScreenPosition ();
    // Taken before the press; it is the picture without handles that the held one is compared
    // with.
    const auto idle = screen.grab (area);
    ASSERT_TRUE (idle.isValid ());
    ASSERT_TRUE (screen.at (roll, pointB, test::Steps ().press (1)));
    ASSERT_TRUE (screen.run (test::Steps ().by (0, -3)));
    const auto held = screen.grab (area);
    // The button is released before the grabbed picture is checked, so a failed grab does not end
    // the test with the button still held.
    ASSERT_TRUE (screen.run (test::Steps ().release (1)));
    ASSERT_TRUE (held.isValid ());
    int changed = 0;
    for (int y = 0; y < held.getHeight (); ++y)
        for (int x = 0; x < held.getWidth (); ++x)
            changed += held.getPixelAt (x, y) != idle.getPixelAt (x, y);
    EXPECT_GT (changed, 3) << "the first point's handle star shows while the middle one is held";
}
