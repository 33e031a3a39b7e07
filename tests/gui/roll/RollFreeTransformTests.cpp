/*
 * Drives the Free Transform tool of the piano roll: a mesh laid over the selected notes, which
 * warps them as its nodes, handles and slices are edited. Most tests send made-up mouse and key
 * events through the roll or its tool, then read back the mesh, the notes as XML and the painted
 * pixels. Mesh nodes are held in beats and pitch, so tests turn them into pixels through the
 * current view just before aiming the pointer. Two undo histories are kept apart: the roll's,
 * which gains one step per transform, and the mesh's own, which counts gestures. The last kind of
 * test opens a real window under an X server and is skipped when none is ready.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollFreeTransform.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
PitchPoint pitchPoint (double t, double p)
{
    PitchPoint point;
    point.t = t;
    point.p = p;
    return point;
}

// The base class is built first, so roll exists by the time pointer and ft bind to it. The
// settings object is shared by the whole process, so anything a test changes there must be put
// back by the destructor or it would leak into later tests.
struct FreeTransformFixture : test::RollNotesFixture
{
    test::TempHome home;
    test::PointerDriver pointer{roll};
    // A reference to the roll's own tool, not a second one: events sent to roll and state read
    // from ft concern the same mesh.
    RollFreeTransform& ft = *roll.paintTools.freeTransform;
    AppSettings& settings = AppSettings::instance ();
    // Default member initialisers run before the constructor body, so these hold the values from
    // before the body overwrites them.
    bool savedShortcut = settings.freeTransformShortcut, savedX = settings.freeTransformSnapX2,
         savedY = settings.freeTransformSnapY2, savedHint = settings.shiftScaleHintDismissed2;

    FreeTransformFixture ()
    {
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        // With snapping off on both axes a drag of two beats' worth of pixels moves a node by two
        // beats, which the near-exact comparisons below depend on.
        settings.freeTransformSnapX2 = settings.freeTransformSnapY2 = false;
        // Several tests start or apply the transform with Ctrl+T, so the shortcut is switched on
        // whatever the stored setting was.
        settings.freeTransformShortcut = true;
    }
    ~FreeTransformFixture () override
    {
        settings.freeTransformShortcut = savedShortcut;
        settings.freeTransformSnapX2 = savedX;
        settings.freeTransformSnapY2 = savedY;
        settings.shiftScaleHintDismissed2 = savedHint;
    }
    int selected (int nn, double start, double len, PitchCurve points = {})
    {
        const int id = add (nn, start, len, points);
        roll.rollView.selectedNoteIds.insert (id);
        return id;
    }
    // Column 0 is the left side and row 0 the bottom, so on an unsliced mesh (1, 1) is the top
    // right corner. The result holds only for the present scroll and node position; ask again
    // after a pan or a drag.
    juce::Point<float> nodeOnScreen (int c, int r)
    {
        const auto n = ft.mesh.node (c, r);
        return ft.beatPitchToScreen (n.x, n.y);
    }
    // The start point is read once, before the press, because the node moves with the drag;
    // reading it again midway would add the travel twice. Two moves make one gesture, so a step
    // count taken afterwards shows whether the whole drag was recorded as one.
    void dragNode (int c, int r, juce::Point<float> by)
    {
        const auto from = nodeOnScreen (c, r);
        pointer.press (from);
        pointer.dragTo (from + by * 0.5f);
        pointer.dragTo (from + by);
        pointer.release ();
    }
    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar c = 0)
    {
        return roll.keyPressed (juce::KeyPress (code, mods, c));
    }
};
} // namespace

// The transform's single roll undo step is taken when it starts, not when it is applied: the depth
// is already one higher while the mesh is up, and Enter adds nothing to it.
TEST_F (FreeTransformFixture, StartingLaysABoxOverTheSelectionAndTakesOneUndoStep)
{
    selected (60, 2.0, 4.0);
    const auto depth = undoDepth ();
    roll.menus.requestLauncher ("Free Transform");
    ASSERT_TRUE (ft.isActive ());
    EXPECT_TRUE (roll.toolWindows.freeTransformPending);
    EXPECT_EQ (roll.modalBlockReason (), "Apply or cancel Free Transform first (Enter / Esc)");
    EXPECT_EQ (undoDepth (), depth + 1);
    // One note from beat 2 with length 4 gives a box from 2 to 6. A flat note has no pitch extent
    // of its own, so the box is widened to 60 - 0.5 and 60 + 0.5.
    EXPECT_DOUBLE_EQ (ft.mesh.boxLeft, 2.0);
    EXPECT_DOUBLE_EQ (ft.mesh.boxRight, 6.0);
    EXPECT_DOUBLE_EQ (ft.mesh.boxBottom, 59.5) << "a flat note: one semitone centred on it";
    EXPECT_DOUBLE_EQ (ft.mesh.boxTop, 60.5);
    EXPECT_EQ (ft.mesh.nodes.size (), 4u);
    // The projection reads back what it draws; a row's centre is its whole pitch.
    const auto s = ft.beatPitchToScreen (3.25, 61.0);
    EXPECT_NEAR (ft.screenToBeatPitch (s).x, 3.25, 1e-4);
    EXPECT_NEAR (ft.screenToBeatPitch (s).y, 61.0, 1e-4);
    // noteNumberToY gives the upper edge of a row, so half a row is added to reach the centre,
    // where the whole pitch 61.0 is drawn.
    EXPECT_NEAR (s.y, roll.getGeometry ().noteNumberToY (61) + roll.getGeometry ().pixelsPerRow () / 2.0f, 1e-3);

    // Apply right away leaves the note as it was and the one undo step.
    const auto before = notesXml ();
    key (juce::KeyPress::returnKey);
    EXPECT_FALSE (ft.isActive ());
    EXPECT_FALSE (roll.toolWindows.freeTransformPending);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (notesXml (), before);

    // Nothing selected: nothing starts, no step.
    roll.rollView.selectedNoteIds.clear ();
    // The focused note is cleared along with the selection, so that no note is left for the tool
    // to start on.
    roll.rollView.focusedNoteId = -1;
    key ('T', juce::ModifierKeys::ctrlModifier, 't');
    EXPECT_FALSE (ft.isActive ());
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (roll.notices.toastText (), "Select notes first - Free Transform works on a selection");
}

// The saved XML is taken before start, so the last comparison covers the whole round trip:
// starting, warping and cancelling must together leave no trace in the notes, the pitch curve of
// the first one included.
TEST_F (FreeTransformFixture, ANodeDragWarpsTheNotesAndCancelRestoresThemExactly)
{
    selected (60, 2.0, 4.0, {pitchPoint (0.0, 0.0), pitchPoint (0.5, 1.0), pitchPoint (1.0, 0.0)});
    selected (62, 3.0, 2.0);
    const auto before = notesXml ();
    ft.start ();
    ASSERT_TRUE (ft.isActive ());
    test::writePng (paintOnce (), "roll-free-transform-1x");
    test::writePng (test::paintRoll (roll, 2.0f), "roll-free-transform-2x");
    ASSERT_FALSE (ft.rects.panel.isEmpty ());
    EXPECT_EQ (ft.rects.panel.getWidth (), 451.0f);

    const auto corner = ft.mesh.node (1, 1);
    // The offset is in pixels: two beats times pixelsPerBeat. Only this corner moves, so the box
    // turns into a slanted shape rather than a wider rectangle.
    dragNode (1, 1, {roll.getGeometry ().pixelsPerBeat () * 2.0f, 0.0f}); // the top right corner two beats on
    EXPECT_NEAR (ft.mesh.node (1, 1).x, corner.x + 2.0, 1e-3);
    EXPECT_NE (notesXml (), before) << "every step rewrites the notes";
    // The drag had two moves, yet the mesh history grows by one: steps are counted per gesture.
    EXPECT_EQ (ft.mesh.undoSteps.size (), 1u);
    EXPECT_EQ (ft.lastColumn, 1);

    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (ft.isActive ());
    EXPECT_EQ (notesXml (), before) << "Cancel writes the saved notes back";
}

// Panning changes only the view. The nodes are compared for exact equality because their
// coordinates are beats, which a scroll must not touch, even by rounding.
TEST_F (FreeTransformFixture, TheMiddleButtonOffTheMeshPansTheViewAndLeavesTheMesh)
{
    selected (60, 2.0, 4.0);
    selected (64, 3.0, 2.0);
    ft.start ();
    const auto before = notesXml ();
    const auto nodes = ft.mesh.nodes;
    auto& g = roll.getGeometry ();
    // The scroll is set by hand to give the pan room both ways and round numbers to check: 4 - 2 =
    // 2 horizontally and 60 + 3 = 63 vertically, since dragging up by three rows brings higher
    // pitches into view at the top edge.
    g.scrollX = 4.0f;
    g.scrollY = 60.0f;
    const float ppb = g.pixelsPerBeat (), ppr = g.pixelsPerRow ();
    const juce::Point<float> from (g.beatToX (4.5), g.pitchToY (45.0)); // well below the mesh
    pointer.press (from, juce::ModifierKeys::middleButtonModifier);
    pointer.dragTo (from + juce::Point<float> (ppb, 0.0f));
    pointer.dragTo (from + juce::Point<float> (2.0f * ppb, -3.0f * ppr));
    EXPECT_NEAR (g.scrollX, 2.0f, 1e-3f) << "dragged two beats right: the view went two beats back";
    EXPECT_NEAR (g.scrollY, 63.0f, 1e-3f);
    pointer.release ();
    EXPECT_TRUE (ft.isActive ());
    EXPECT_EQ (notesXml (), before);
    EXPECT_TRUE (ft.mesh.undoSteps.empty ()) << "a pan is no mesh step";
    ASSERT_EQ (ft.mesh.nodes.size (), nodes.size ());
    for (std::size_t i = 0; i < nodes.size (); ++i)
        EXPECT_EQ (ft.mesh.nodes[i].x, nodes[i].x);

    // Afterwards a left drag of a node still warps.
    const auto corner = ft.mesh.node (1, 1);
    // ppb from before the pan still applies because a pan leaves the zoom alone, while dragNode
    // works out the node's new place on screen from the scrolled view.
    dragNode (1, 1, {ppb, 0.0f});
    EXPECT_NEAR (ft.mesh.node (1, 1).x, corner.x + 1.0, 1e-3);
}

// Covers the mesh's own history: its limit, what counts as a step, and how the roll's undo and the
// keys reach it while the mesh is up.
TEST_F (FreeTransformFixture, MeshStepsUndoAndRedoAndKeepAtMostSixtyFour)
{
    selected (60, 2.0, 4.0);
    ft.start ();
    const float beat = roll.getGeometry ().pixelsPerBeat ();
    for (int i = 0; i < 65; ++i)
    {
        const auto steps = ft.mesh.undoSteps.size ();
        // The corner goes half a beat out and then back, so it never strays far however many
        // gestures are made, and each of them changes the mesh.
        dragNode (0, 0, {i % 2 == 0 ? beat * 0.5f : -beat * 0.5f, 0.0f});
        // Growth is demanded only below the limit. Once 64 steps are held, a new one pushes out an
        // old one and the size stays the same, which is no failure.
        if (ft.mesh.undoSteps.size () == steps && steps < 64u)
            ADD_FAILURE () << "gesture " << i << " left no step";
    }
    EXPECT_EQ (ft.mesh.undoSteps.size (), 64u) << "65 gestures leave 64 steps";
    // A gesture that changes nothing leaves no step.
    pointer.press (nodeOnScreen (1, 0));
    pointer.release ();
    EXPECT_EQ (ft.mesh.undoSteps.size (), 64u);

    // The last gesture has i = 64, an even number, so the corner rests half a beat out: 33 moves
    // right and 32 left take it from beat 2.0 to about 2.5. Undoing one step must therefore change
    // its x.
    const auto moved = ft.mesh.node (0, 0);
    roll.undoRedo (false); // the roll's undo goes to the mesh
    EXPECT_EQ (ft.mesh.undoSteps.size (), 63u);
    EXPECT_EQ (ft.statusText, "Undo (mesh step)");
    EXPECT_NE (ft.mesh.node (0, 0).x, moved.x);
    key ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'Z');
    EXPECT_EQ (ft.mesh.node (0, 0).x, moved.x) << "Ctrl+Shift+Z redoes";
    EXPECT_EQ (ft.statusText, "Redo (mesh step)");

    // Tab switches the mode as a step of its own; clicking REFIT does not.
    const auto steps = ft.mesh.undoSteps.size ();
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (ft.mesh.mode, FreeTransformMesh::modeRefit);
    // The history may already be full here, so the expected size is capped: 64 steps plus one
    // still make 64.
    EXPECT_EQ (ft.mesh.undoSteps.size (), std::min<std::size_t> (steps + 1, 64u));
    key ('Z', juce::ModifierKeys::ctrlModifier, 'z');
    EXPECT_EQ (ft.mesh.mode, FreeTransformMesh::modeMovePoints);
    paintOnce ();
    // The Ctrl+Z just before has left a step to redo. Comparing both sizes shows that the click
    // neither records a step nor throws away what can be redone. The frame is painted first so
    // that the button's rectangle matches the present mode.
    const auto undoSteps = ft.mesh.undoSteps.size (), redoSteps = ft.mesh.redoSteps.size ();
    pointer.press (ft.rects.refit.getCentre ());
    pointer.release ();
    EXPECT_EQ (ft.mesh.mode, FreeTransformMesh::modeRefit);
    EXPECT_EQ (ft.mesh.undoSteps.size (), undoSteps);
    EXPECT_EQ (ft.mesh.redoSteps.size (), redoSteps);

    // Every key but Space is taken; Ctrl+T applies.
    EXPECT_TRUE (key ('A', {}, 'a'));
    // Space is given to the tool directly, because the roll's own return value would not tell
    // which of the two had taken the key.
    EXPECT_FALSE (ft.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '))) << "Space goes on to the roll";
    EXPECT_TRUE (ft.isActive ());
    key ('T', juce::ModifierKeys::ctrlModifier, 't');
    EXPECT_FALSE (ft.isActive ());
}

// Slices are stored as fractions of the box, from 0 at the left or bottom to 1 at the right or
// top. Each adds a line of nodes, so node indices shift once a slice is in: after the first
// vertical one the right side is column 2.
TEST_F (FreeTransformFixture, SlicesComeWithAltAndGoWithARightClickOrDelete)
{
    selected (60, 2.0, 4.0);
    selected (64, 2.0, 4.0);
    ft.start ();
    // Alt+click on the bottom line: a vertical slice where the pointer is.
    const auto a = nodeOnScreen (0, 0), b = nodeOnScreen (1, 0);
    // A quarter of the way along the bottom line, hence the fraction 0.25 expected below.
    const juce::Point<float> onBottom{a.x + (b.x - a.x) * 0.25f, a.y};
    pointer.press (onBottom, juce::ModifierKeys::altModifier);
    pointer.release ();
    ASSERT_EQ (ft.mesh.columns.size (), 1u);
    EXPECT_NEAR (ft.mesh.columns[0], 0.25, 0.01);
    // Alt within 16 px under the bottom line takes that line: the hover previews the slice.
    const juce::Point<float> below{a.x + (b.x - a.x) * 0.75f, a.y + 12.0f};
    roll.mouseMove (pointer.event (below, juce::ModifierKeys::altModifier, false));
    EXPECT_EQ (ft.hover.horizontalLine, 0);
    EXPECT_EQ (ft.slicePreview, 0) << "the point lies outside the mesh: nothing to preview";
    // Three pixels above the bottom line is inside the mesh and still near enough to take that
    // line, so here the preview appears.
    const juce::Point<float> above{a.x + (b.x - a.x) * 0.75f, a.y - 3.0f};
    roll.mouseMove (pointer.event (above, juce::ModifierKeys::altModifier, false));
    EXPECT_EQ (ft.slicePreview, 1);
    EXPECT_NEAR (ft.previewU, 0.75, 0.02);
    EXPECT_TRUE (ft.statusText.startsWith ("Alt+click: add a vertical slice here"));
    test::writePng (paintOnce (), "roll-free-transform-slice-preview");
    // Inside: both slices.
    const auto top = nodeOnScreen (2, 1);
    // Halfway between the first slice and the top right corner: (0.25 + 1) / 2 = 0.625 across and
    // 0.5 up. That is away from every line, so the click cuts both ways and the mesh has four
    // columns and three rows of nodes.
    pointer.press ({(onBottom.x + top.x) / 2.0f, (a.y + top.y) / 2.0f}, juce::ModifierKeys::altModifier);
    pointer.release ();
    EXPECT_EQ (ft.mesh.columns.size (), 2u);
    EXPECT_EQ (ft.mesh.rows.size (), 1u);

    // Delete after grabbing a corner removes nothing and says how.
    pointer.press (nodeOnScreen (0, 0));
    pointer.release ();
    key (juce::KeyPress::deleteKey);
    EXPECT_EQ (ft.mesh.columns.size (), 2u);
    EXPECT_TRUE (ft.statusText.startsWith ("Delete removes the slices"));
    // A right-click on an interior node removes its column's and row's slices; no menu opens.
    int menus = 0;
    // The override counts menus, so a right-click that fell through to the roll's own menu would
    // show up as a number above 0.
    roll.menus.menuShownOverride = [&menus] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>)
    { ++menus; };
    // Node (1, 1) is where the slices at 0.25 and 0.5 cross. Both go, which leaves the vertical
    // slice at 0.625 and no horizontal one.
    pointer.press (nodeOnScreen (1, 1), juce::ModifierKeys::rightButtonModifier);
    pointer.release ();
    EXPECT_EQ (ft.mesh.columns.size (), 1u);
    EXPECT_EQ (ft.mesh.rows.size (), 0u);
    EXPECT_EQ (menus, 0);
}

// Pins down the reach of each target in pixels, with offsets just inside and just outside the
// limits. Screen y grows downwards, so a positive y offset at the bottom line leads out of the
// mesh.
TEST_F (FreeTransformFixture, TheHitTestTellsNodesLinesTheInsideAndTheRotateZone)
{
    selected (60, 2.0, 4.0);
    selected (66, 2.0, 4.0);
    ft.start ();
    // True asks for a vertical slice. At 0.5 it puts column 1 in the middle and makes the right
    // side column 2.
    ft.mesh.addSlice (true, 0.5);
    const auto corner = nodeOnScreen (0, 0), inner = nodeOnScreen (1, 0);
    EXPECT_EQ (ft.hitTest (corner + juce::Point<float> (8.5f, 0.0f)).nodeColumn, 0) << "corners reach 9 px";
    EXPECT_EQ (ft.hitTest (inner + juce::Point<float> (0.0f, -8.5f)).nodeColumn, -1) << "inner nodes 8 px";
    EXPECT_EQ (ft.hitTest (inner + juce::Point<float> (0.0f, -7.5f)).nodeColumn, 1);
    // Diagonally outwards from the bottom left corner by 14 px each way is about 19.8 px: beyond
    // the corner's own 9 px, but within the rotate zone.
    const auto rotate = ft.hitTest (corner + juce::Point<float> (-14.0f, 14.0f));
    EXPECT_TRUE (rotate.rotateZone);
    EXPECT_FALSE (ft.hitTest (corner + juce::Point<float> (-22.0f, 22.0f)).rotateZone) << "31 px away";
    const auto mid = (corner + nodeOnScreen (2, 1)) * 0.5f;
    // The midpoint between the two corners falls right on the slice, so 20 px to the side are
    // needed to hit the inside instead of the line.
    EXPECT_TRUE (ft.hitTest (mid + juce::Point<float> (20.0f, 0.0f)).inside);
    EXPECT_EQ (ft.hitTest ({inner.x + 2.0f, mid.y}).verticalLine, 1);
    ft.cancel ();
}

// Handles come in opposite pairs, one pair along the columns and one along the rows. The test
// follows the column pair of the top right corner through its states: linked, broken by Alt,
// linked again by Shift.
TEST_F (FreeTransformFixture, AltCurvesANodeAndItsHandlesPairUpBreakAndRelink)
{
    selected (60, 2.0, 4.0);
    selected (64, 2.0, 4.0);
    ft.start ();
    const auto corner = nodeOnScreen (1, 1);
    // Alt+click: curved and straightened again.
    pointer.press (corner, juce::ModifierKeys::altModifier);
    // The press alone already curves the node; it is the release without a drag that takes the
    // curve away again.
    EXPECT_TRUE (ft.mesh.nodeHandlesAt (1, 1).custom);
    pointer.release ();
    EXPECT_FALSE (ft.mesh.nodeHandlesAt (1, 1).custom);
    EXPECT_TRUE (ft.mesh.undoSteps.empty ()) << "a click that changes nothing leaves no step";

    // Alt+drag right: the first 4 px pick the handle toward the next column (here the border's
    // mirror of the one toward the previous), and its twin is its exact opposite.
    pointer.press (corner, juce::ModifierKeys::altModifier);
    // Six pixels are enough to pass the 4 px threshold and are purely horizontal, so the column
    // pair is chosen. The later move may then go up as well without changing that choice.
    pointer.dragTo (corner + juce::Point<float> (6.0f, 0.0f));
    pointer.dragTo (corner + juce::Point<float> (30.0f, -10.0f));
    pointer.release ();
    // A copy, not a reference, so the twin's values taken from it remain those from before the
    // next gesture.
    auto h = ft.mesh.nodeHandlesAt (1, 1);
    ASSERT_TRUE (h.custom);
    EXPECT_GT (h.toNextColumn.x, 0.0);
    EXPECT_DOUBLE_EQ (h.toPrevColumn.x, -h.toNextColumn.x);
    EXPECT_DOUBLE_EQ (h.toPrevColumn.y, -h.toNextColumn.y);
    EXPECT_EQ (ft.mesh.undoSteps.size (), 1u);
    paintOnce ();

    // Alt on a handle breaks its pair: the twin stays.
    const auto twin = h.toPrevColumn;
    const auto end =
        ft.beatPitchToScreen (ft.mesh.node (1, 1).x + h.toNextColumn.x, ft.mesh.node (1, 1).y + h.toNextColumn.y);
    // Makes sure the press lands on the handle toward the next column; if another target took it,
    // the checks after it would prove nothing about breaking the pair.
    ASSERT_EQ (ft.hitTest (end).handle, 1);
    pointer.press (end, juce::ModifierKeys::altModifier);
    pointer.dragTo (end + juce::Point<float> (0.0f, 20.0f));
    pointer.release ();
    h = ft.mesh.nodeHandlesAt (1, 1);
    EXPECT_TRUE (h.columnPairBroken);
    EXPECT_DOUBLE_EQ (h.toPrevColumn.x, twin.x);
    EXPECT_DOUBLE_EQ (h.toPrevColumn.y, twin.y);
    test::writePng (paintOnce (), "roll-free-transform-handles");

    // Shift+click re-links: the twin turns opposite, keeping its length.
    const auto end2 =
        ft.beatPitchToScreen (ft.mesh.node (1, 1).x + h.toNextColumn.x, ft.mesh.node (1, 1).y + h.toNextColumn.y);
    pointer.press (end2, juce::ModifierKeys::shiftModifier);
    pointer.release ();
    const auto relinked = ft.mesh.nodeHandlesAt (1, 1);
    EXPECT_FALSE (relinked.columnPairBroken);
    EXPECT_NEAR (std::hypot (relinked.toPrevColumn.x, relinked.toPrevColumn.y), std::hypot (twin.x, twin.y), 1e-9);
    // A cross product of zero says that the two handles lie on one line, and the negative dot
    // product below says that they point opposite ways. Neither looks at length, which is compared
    // separately because relinking keeps it.
    const double cross =
        relinked.toPrevColumn.x * relinked.toNextColumn.y - relinked.toPrevColumn.y * relinked.toNextColumn.x;
    EXPECT_NEAR (cross, 0.0, 1e-9);
    EXPECT_LT (relinked.toPrevColumn.x * relinked.toNextColumn.x + relinked.toPrevColumn.y * relinked.toNextColumn.y,
               0.0);
    ft.cancel ();
}

// A node's handles dragged out over the header: the overlay is cut at the note area's edge, so
// nothing of it paints over the header (nor over the keys).
TEST_F (FreeTransformFixture, HandlesDraggedOverTheHeaderAreCutAtTheNoteArea)
{
    const auto& g = roll.getGeometry ();
    // A note two and a half rows below the top of the note area keeps the mesh's upper corner in
    // view yet close enough to the header for a handle to reach over it.
    const int top = g.yToNoteNumber (g.noteArea ().getY () + g.pixelsPerRow () * 2.5f);
    selected (top, 2.0, 4.0);
    selected (top - 4, 2.0, 4.0);
    ft.start ();
    const auto handleOrange = [] (juce::Colour c)
    { return c.getRed () > 200 && c.getGreen () > 70 && c.getGreen () < 200 && c.getBlue () < 90; };
    // Counts handle-coloured pixels over the keys or the header. Image coordinates are compared
    // directly with the roll's own, so the image must be painted at single scale.
    const auto outside = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
                if ((x < g.keysWidth || y < g.headerHeight) && handleOrange (image.getPixelAt (x, y)))
                    ++n;
        return n;
    };
    // Taken with the mesh up but no handle yet: anything in that colour range that the header or
    // keys show by themselves is in this count, so the later one is compared with it and not with
    // zero.
    const int before = outside (paintOnce ());

    // Alt+drag up from the top right node: one of its row handles ends over the header.
    const auto corner = nodeOnScreen (1, 1);
    // Chosen so that the pointer ends 30 px above the header's lower edge: corner.y - up =
    // headerHeight - 30.
    const float up = corner.y - (float) g.headerHeight + 30.0f;
    pointer.press (corner, juce::ModifierKeys::altModifier);
    pointer.dragTo (corner + juce::Point<float> (0.0f, -6.0f));
    pointer.dragTo (corner + juce::Point<float> (4.0f, -up));
    pointer.release ();
    const auto& h = ft.mesh.nodeHandlesAt (1, 1);
    ASSERT_TRUE (h.custom);
    const auto n = ft.mesh.node (1, 1);
    const auto upper = ft.beatPitchToScreen (n.x + h.toNextRow.x, n.y + h.toNextRow.y);
    const auto lower = ft.beatPitchToScreen (n.x + h.toPrevRow.x, n.y + h.toPrevRow.y);
    // Which of the two handles points up is read from the screen positions, so the test does not
    // depend on which one the drag picked.
    const bool nextIsUp = upper.y < lower.y;
    const auto over = nextIsUp ? upper : lower, under = nextIsUp ? lower : upper;
    ASSERT_LT (over.y, (float) g.headerHeight - 8.0f) << "one handle's end lies over the header";

    const auto image = paintOnce ();
    test::writePng (image, "roll-free-transform-handle-over-header");
    EXPECT_EQ (outside (image), before) << "no handle over the header or the keys";
    // Its twin lies over the notes and shows whole.
    const auto twin = under.toInt ();
    // Guards the pixel check: the twin must end well inside the note area, or its absence there
    // would be the cut at work.
    ASSERT_GT (twin.y, (int) g.noteArea ().getY () + 10);
    EXPECT_TRUE (handleOrange (image.getPixelAt (twin.x, twin.y))) << image.getPixelAt (twin.x, twin.y).toString ();
    ft.cancel ();
}

// The real pointer under the X server drags a mesh corner: the note under it stretches, and
// Escape puts it back.
TEST (RollPaintToolsWindow, XdotoolDragsAFreeTransformCornerAndEscapeRestores)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Objects are destroyed in reverse order, so JUCE, declared before the editor, outlives it,
    // and the sequence outlives the editor that was built on it.
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f})); // brings the window to the pointer

    const int id = sequence.addNoteAt (60, 2.0, 4.0);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    auto& ft = *roll.paintTools.freeTransform;
    ft.start ();
    ASSERT_TRUE (ft.isActive ());
    roll.repaint ();
    screen.turn (200);
    const auto n = ft.mesh.node (1, 1);
    const auto corner = ft.beatPitchToScreen (n.x, n.y);
    // The pointer moves by whole pixels, so the two beats are rounded. The second half is dx - dx
    // / 2 and not dx / 2 again, so that an odd distance such as 101 still adds up: 50 + 51.
    const int dx = (int) std::lround (roll.getGeometry ().pixelsPerBeat () * 2.0f);
    ASSERT_TRUE (screen.at (
        roll, corner,
        test::Steps ().press (1).wait (100).by (dx / 2, 0).wait (100).by (dx - dx / 2, 0).wait (100).release (1)));
    // The right side now slants from beat 6 at the bottom to beat 8 at the top, so at pitch 60, in
    // the middle, it stands at 7. The tolerance of 0.1 leaves room for the rounding to whole
    // pixels.
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));
    // The note lies half way up the box: its end moves half as far as the corner.
    EXPECT_NEAR (note.start + note.len, 7.0, 0.1) << "the note's end followed the corner";
    EXPECT_EQ (ft.mesh.undoSteps.size (), 1u);
    ASSERT_TRUE (screen.at (roll, corner, test::Steps ().key ("Escape")));
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_FALSE (ft.isActive ());
    EXPECT_NEAR (note.start + note.len, 6.0, 1e-9);
}

// In the real window: Alt+drag up from a node near the top pulls a handle out over the header;
// the screen the X server shows has no handle there, and the twin below shows whole.
TEST (RollPaintToolsWindow, AHandlePulledOverTheHeaderIsCutAtTheNoteArea)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f})); // brings the window to the pointer

    const auto& g = roll.getGeometry ();
    const int top = g.yToNoteNumber (g.noteArea ().getY () + g.pixelsPerRow () * 2.5f);
    const int a = sequence.addNoteAt (top, 2.0, 4.0), b = sequence.addNoteAt (top - 4, 2.0, 4.0);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    auto& ft = *roll.paintTools.freeTransform;
    ft.start ();
    ASSERT_TRUE (ft.isActive ());
    roll.repaint ();
    screen.turn (200);
    const auto n = ft.mesh.node (1, 1);
    const auto corner = ft.beatPitchToScreen (n.x, n.y);
    const auto onScreen = [&roll] (juce::Point<float> local)
    { return test::XScreen::screenPixel (roll, local.roundToInt ().toFloat ()); };
    // The drag first goes 6 px straight up, past the threshold that picks the handle pair, and
    // only then to the far end, so a row handle is chosen.
    const auto step = corner + juce::Point<float> (0.0f, -6.0f);
    const auto end = juce::Point<float> (corner.x + 4.0f, (float) g.headerHeight - 30.0f);
    ASSERT_TRUE (screen.at (roll, corner,
                            test::Steps ()
                                .keyDown ("alt")
                                .press (1)
                                .wait (100)
                                .to (onScreen (step))
                                .wait (100)
                                .to (onScreen (end))
                                .wait (100)
                                .release (1)
                                .keyUp ("alt")));
    const auto& h = ft.mesh.nodeHandlesAt (1, 1);
    ASSERT_TRUE (h.custom) << "Alt+drag curved the node";
    const auto upper = ft.beatPitchToScreen (n.x + h.toNextRow.x, n.y + h.toNextRow.y);
    const auto lower = ft.beatPitchToScreen (n.x + h.toPrevRow.x, n.y + h.toPrevRow.y);
    const auto over = upper.y < lower.y ? upper : lower, under = upper.y < lower.y ? lower : upper;
    // The margin of 8 px also keeps the search window of orangeAround, 4 px to each side, wholly
    // within the header.
    ASSERT_LT (over.y, (float) g.headerHeight - 8.0f) << "a handle's end lies over the header";
    // repaint only marks the roll as needing a redraw, so the screen is given time to catch up
    // before it is read.
    roll.repaint ();
    screen.turn (300);

    // The screen as the X server has it, read back around both handle ends.
    const auto picture = screen.screenshot ("roll-ft-handle-screen").image;
    ASSERT_TRUE (picture.isValid ());
    const auto handleOrange = [] (juce::Colour c)
    { return c.getRed () > 200 && c.getGreen () > 70 && c.getGreen () < 200 && c.getBlue () < 90; };
    // Looks at a square of 9 by 9 pixels, since the handle's end was rounded to whole pixels and
    // its exact centre may be off by one.
    const auto orangeAround = [&] (juce::Point<float> local)
    {
        int found = 0;
        const auto c = onScreen (local);
        for (int y = c.y - 4; y <= c.y + 4; ++y)
            for (int x = c.x - 4; x <= c.x + 4; ++x)
                found += handleOrange (picture.getPixelAt (x, y)) ? 1 : 0;
        return found;
    };
    EXPECT_EQ (orangeAround (over), 0) << "no handle over the header";
    EXPECT_GT (orangeAround (under), 0) << "its twin over the notes";
    ft.cancel ();
}

TEST_F (FreeTransformFixture, TheRulerStripKeepsItsPlayheadWhileTheMeshIsUp)
{
    selected (60, 2.0, 4.0);
    roll.startFreeTransform ();
    ASSERT_TRUE (ft.isActive ());
    const auto& g = roll.getGeometry ();
    // 200 px right of the keys and 6 px above the note area: within the ruler at the header's
    // lower edge.
    const juce::Point<float> onRuler ((float) g.keysWidth + 200.0f, (float) g.headerHeight - 6.0f);
    roll.mouseMove (pointer.event (onRuler, {}, false));
    EXPECT_EQ (ft.statusText, "Ruler: click to move the playhead  |  Enter: apply  |  Esc: cancel");
    EXPECT_EQ (roll.getMouseCursor (), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const auto nodes = ft.mesh.nodes;
    const double before = roll.playheadMarker;
    pointer.press (onRuler);
    pointer.release ();
    EXPECT_NE (roll.playheadMarker, before);
    // The playhead settles on the grid and not on the exact click position, so a difference of up
    // to one beat is accepted.
    EXPECT_NEAR (roll.playheadMarker, g.xToBeat (onRuler.x), 1.0) << "the roll moved its playhead (on the grid)";
    EXPECT_TRUE (ft.isActive ());
    EXPECT_TRUE (ft.mesh.undoSteps.empty ());
    ASSERT_EQ (ft.mesh.nodes.size (), nodes.size ());
    EXPECT_EQ (ft.mesh.nodes[0].x, nodes[0].x);
}

// With an overlay open the mesh under it does not hover: the roll's hover skips to the overlay.
TEST_F (FreeTransformFixture, AnOpenOverlayKeepsTheMeshFromHovering)
{
    selected (60, 2.0, 4.0);
    selected (64, 2.0, 4.0);
    ft.start ();
    const auto a = nodeOnScreen (0, 0), b = nodeOnScreen (1, 0);
    // The same kind of spot that previews a slice when no overlay is open, three quarters along
    // and 3 px above the bottom line, so a preview of 0 here is owed to the overlay.
    const juce::Point<float> above{a.x + (b.x - a.x) * 0.75f, a.y - 3.0f};
    roll.menus.overlays.mpeDefaults = true;
    roll.mouseMove (pointer.event (above, juce::ModifierKeys::altModifier, false));
    EXPECT_EQ (ft.slicePreview, 0) << "the mesh under the open modal previews a slice";
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // Cleared again so that the roll is not torn down with an overlay marked as open.
    roll.menus.overlays.mpeDefaults = false;
}

// While the mesh is up every key but Space belongs to it: Ctrl+Shift+T opens no Adjust Timing
// panel over the moved notes; it is the mesh's own Ctrl+T, which applies them.
TEST_F (FreeTransformFixture, WhileTheMeshIsUpCtrlShiftTOpensNoOtherTool)
{
    selected (60, 2.0, 4.0);
    ft.start ();
    ASSERT_TRUE (ft.isActive ());
    EXPECT_TRUE (key ('T', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'T'));
    EXPECT_FALSE (roll.adjustTiming.isOpen ()) << "another tool started over the transform";
    EXPECT_FALSE (ft.isActive ()) << "the transform's Ctrl+T applies it";
    // Runs only if the check above failed: it closes the panel so that the fixture is not torn
    // down with another tool still open.
    if (roll.adjustTiming.isOpen ())
        roll.adjustTiming.closeAdjustTimingPanel (false);
}
