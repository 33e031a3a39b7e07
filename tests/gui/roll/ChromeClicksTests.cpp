/*
 * Drives a painted piano roll through its own mouse, key and timer handlers and checks what each
 * gesture does to the view, the notes and the recorded callbacks. The usual path is a paint that
 * lays out the hit rectangles, an event sent at one of them, and a look at the roll, the sequence
 * or the pixels of a new paint. Where a rectangle would not have been painted, the test writes it
 * by hand and then presses it. Notes added straight to the sequence reach the roll through
 * syncFromModel, so that call comes before the presses that need them. The settings and the stamp
 * library are shared between tests, so a test that changes them keeps the old value and puts it
 * back at its end.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/tools/launch/RollToolWindowTypes.h"

#include "gui/tools/harmony/StampPalette.h"
#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A painted roll pressed, dragged and released through its own mouse handlers, with the menus it
    opens recorded. */
struct ChromeFixture : test::RollFixture
{
    // Members are built in the order they are declared, so the temporary home exists before this
    // fixture asks for the settings instance on the next line. Swapping the two would reverse
    // that.
    test::TempHome home;
    AppSettings& settings = AppSettings::instance ();
    // One entry for each menu the roll shows, in the order shown. An empty list therefore proves
    // that a press opened no menu.
    std::vector<RollMenus::Kind> menusShown;

    ChromeFixture ()
    {
        // The override notes the kind and drops both the menu and its callback, so no item is ever
        // chosen from here. Tests that need a menu's effect call the handler with the item's
        // number themselves.
        roll.menus.menuShownOverride = [this] (const juce::PopupMenu&, RollMenus::Kind kind, std::function<void (int)>)
        { menusShown.push_back (kind); };
        // The tests read the button and pill rectangles from painter.painted without painting
        // first, so this paint has to come before any test body runs.
        paintOnce ();
    }

    // Builds an event addressed to the roll. The same point is passed as the current and as the
    // mouse-down position, and the dragged flag is false, so every event reports a drag distance
    // of zero. A handler that measures a drag has to do it from the position it kept at mouseDown.
    // The casts are there because the method is const while a MouseEvent takes non-const
    // components.
    juce::MouseEvent event (juce::Point<float> p, Mods mods, int clicks = 1) const
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, clicks, false);
    }
    // The release carries no buttons or modifiers, so what it does must follow from what the press
    // recorded. Nothing is painted in here: a rectangle set by hand before a click is still there
    // for the next one, and a layout change needs a paintOnce before it can be clicked.
    void click (juce::Point<float> p, Mods mods = left, int clicks = 1)
    {
        roll.mouseDown (event (p, mods, clicks));
        roll.mouseUp (event (p, {}));
    }
    void click (juce::Rectangle<float> r, Mods mods = left) { click (r.getCentre (), mods); }
    // Presses, moves in eight equal steps and releases on the end point. From x 300 to 600 the
    // steps are 37.5 px, and the eighth lands exactly on the end. The steps in between matter to
    // sweeps, which act on what they pass, and to thresholds, which may be crossed before the last
    // step.
    void drag (juce::Point<float> from, juce::Point<float> to, Mods mods = left, int clicks = 1)
    {
        roll.mouseDown (event (from, mods, clicks));
        for (int i = 1; i <= 8; ++i)
            roll.mouseDrag (event (from + (to - from) * ((float) i / 8.0f), mods, clicks));
        roll.mouseUp (event (to, {}));
    }
    // Snaps with the roll's own grid function, so that expected beats can be compared exactly and
    // no test has to know the grid step. The result is never below zero, which matters for points
    // at the left edge.
    double beatAt (float x) const { return roll.snapBeatToGridNonNegative (roll.getGeometry ().xToBeat (x), false); }
    // Six pixels above the header's bottom edge: the height at which these tests press the ruler,
    // its loop flags and its cues.
    float rulerY () const { return (float) roll.getGeometry ().headerHeight - 6.0f; }
};
} // namespace

//============================================================================== mode pills
TEST_F (ChromeFixture, ThePillsToggleTheirFlagsAndOpenTheirMenuAndModal)
{
    // The pills are told apart by index alone. As the clicks below show, 1 toggles time snapping,
    // 2 pitch snapping, 4 the pitch points and 7 opens the tuning window; a pill added in between
    // would shift the meaning of all that follow.
    const auto& pills = roll.painter.painted.pillRects;
    ASSERT_FALSE (pills[1].isEmpty ()) << "the Time Snap pill is painted";
    ASSERT_FALSE (pills[7].isEmpty ()) << "the pitch division pill is painted";

    // The flags are read before the first press and compared with their negation, so the test does
    // not depend on which way they start.
    const bool time = roll.timeSnapping, pitch = roll.pitchSnapping;
    click (pills[1]);
    EXPECT_EQ (roll.timeSnapping, ! time);
    EXPECT_TRUE (menusShown.empty ()) << "a left press toggles without a menu";
    click (pills[1], right);
    EXPECT_EQ (roll.timeSnapping, ! time) << "a right press leaves the flag alone";
    ASSERT_EQ (menusShown.size (), 1u);
    EXPECT_EQ (menusShown[0], RollMenus::Kind::snap);
    EXPECT_EQ (roll.menus.lastTargetScreenArea, roll.localAreaToGlobal (pills[1].toNearestInt ()))
        << "the menu hangs from the pressed pill";
    EXPECT_EQ (roll.menus.lastMinimumWidth, 180);
    click (pills[2], right);
    EXPECT_EQ (roll.menus.lastTargetScreenArea, roll.localAreaToGlobal (pills[2].toNearestInt ()));
    click (pills[2]);
    EXPECT_EQ (roll.pitchSnapping, ! pitch);

    // This flag lives in the settings and not in the roll, so it would outlast the fixture; the
    // old value is put back below. The look into the settings file shows that the click itself
    // saves it, without a separate save.
    const bool points = settings.showPitchPoints;
    click (pills[4]);
    EXPECT_EQ (settings.showPitchPoints, ! points);
    EXPECT_TRUE (settings.getSettingsFile ().loadFileAsString ().contains ("showPitchPoints")) << "saved";
    settings.showPitchPoints = points;

    click (pills[7]);
    EXPECT_TRUE (roll.panels.tuningSnapModalOpen);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "no press reached the grid";
}

TEST_F (ChromeFixture, APressOnThePillStripOutsideEveryPillEndsThere)
{
    const auto& painted = roll.painter.painted;
    ASSERT_FALSE (painted.statusPanelRect.isEmpty ());
    // The strip's padding left of the first pill.
    const juce::Point<float> p (painted.statusPanelRect.getX () + 1.0f, painted.statusPanelRect.getCentreY ());
    // Guards the premise. If the layout ever put a pill at this point, the click would test that
    // pill and not the strip, and the test stops here first.
    for (const auto& r : painted.pillRects)
        ASSERT_FALSE (r.contains (p));
    click (p);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the Pencil drew nothing under the pills";
}

//============================================================================== corner buttons
// The pointer over the Export button lightens it; leaving it puts the fill back.
TEST_F (ChromeFixture, TheExportButtonLightensUnderThePointer)
{
    sequence.addNoteAt (60, 0.0, 1.0); // audible notes give the button its fill
    paintOnce ();
    const auto r = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (r.isEmpty ());
    // Three pixels inside the left edge, clear of the middle of the button. The same pixel is read
    // in all three paints, so a difference can only come from the pointer's position.
    const juce::Point<int> probe ((int) r.getX () + 3, (int) r.getCentreY ());
    const auto away = r.getCentre () + juce::Point<float> (0.0f, 120.0f);
    roll.mouseMove (event (away, {}));
    const auto plain = paintOnce ().getPixelAt (probe.x, probe.y);
    roll.mouseMove (event (r.getCentre (), {}));
    const auto hovered = paintOnce ().getPixelAt (probe.x, probe.y);
    EXPECT_GT (hovered.getBrightness (), plain.getBrightness ()) << "lightened under the pointer";
    roll.mouseMove (event (away, {}));
    // Equality and not just a darker pixel: leaving the button must take the whole highlight away,
    // with no remainder.
    EXPECT_EQ (paintOnce ().getPixelAt (probe.x, probe.y), plain);
}

TEST_F (ChromeFixture, TheExportButtonOpensTheOverlayOnAClickReleasedInside)
{
    const auto r = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (r.isEmpty ());
    // The press and the release are sent one by one, not through click, because the armed state
    // exists only between them.
    roll.mouseDown (event (r.getCentre (), left));
    EXPECT_TRUE (roll.chrome.exportButtonPressed);
    EXPECT_FALSE (roll.exportOverlay.isOpen ()) << "it opens at the release";
    roll.mouseUp (event (r.getCentre (), {}));
    EXPECT_TRUE (roll.exportOverlay.isOpen ());
    EXPECT_FALSE (roll.chrome.exportButtonPressed);
    // Closed here so that the two checks below start from a closed overlay. Left open, they would
    // fail whatever the next presses did.
    roll.exportOverlay.close ();

    // Released outside the button: nothing opens; a right press arms nothing.
    roll.mouseDown (event (r.getCentre (), left));
    roll.mouseUp (event (r.getCentre () - juce::Point<float> (0.0f, 60.0f), {}));
    EXPECT_FALSE (roll.exportOverlay.isOpen ());
    click (r, right);
    EXPECT_FALSE (roll.exportOverlay.isOpen ());
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (ChromeFixture, TheHelpStatesAndLinkButtonsToggleTheirPanels)
{
    // Taken as a non-const reference because the test writes a rectangle of its own into the
    // painted layout further down.
    auto& painted = roll.painter.painted;
    auto& panels = roll.panels;
    ASSERT_FALSE (painted.helpButtonRect.isEmpty ());
    ASSERT_FALSE (painted.statesButtonRect.isEmpty ());

    click (painted.statesButtonRect);
    EXPECT_TRUE (panels.statesPanelOpen);
    // No paint has run since the panel opened, so its hit area is set by hand. It spans x 700 to
    // 900 and y 200 to 400, and the press at (800, 300) lands in its middle, over what would
    // otherwise be grid.
    panels.statesPanelHitRects[0] = {700.0f, 200.0f, 200.0f, 200.0f};
    click (juce::Point<float> (800.0f, 300.0f));
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the open STATES panel keeps its presses";
    click (painted.statesButtonRect);
    EXPECT_FALSE (panels.statesPanelOpen);

    // The Link button is painted inside a plug-in only.
    painted.linkButtonBounds = {1100.0f, 500.0f, 24.0f, 24.0f};
    // The bounds written above serve both clicks, since click paints nothing. The first opens the
    // panel and the second, at the same point, has to find the same button to close it.
    click (painted.linkButtonBounds);
    EXPECT_TRUE (panels.linkPanelOpen);
    click (painted.linkButtonBounds);
    EXPECT_FALSE (panels.linkPanelOpen);

    const auto help = painted.helpButtonRect;
    click (help);
    EXPECT_TRUE (panels.helpBarOpen);
    // The help bar makes the difference here: the same rectangle opened the STATES panel at the
    // start of the test and is ignored now. The help button itself must still answer, or the bar
    // could not be closed with it.
    click (painted.statesButtonRect);
    EXPECT_FALSE (panels.statesPanelOpen) << "with the help bar open the other buttons are not tested";
    click (help);
    EXPECT_FALSE (panels.helpBarOpen) << "the help button closes the open help bar";
}

TEST_F (ChromeFixture, TheKeyboardBannerAndTheWarpHintTakeTheirPresses)
{
    auto& painted = roll.painter.painted;
    roll.keyboardNotes.computerKeyboardMidiOn = true;
    // The banner covers x 400 to 720 and its close box the last 26 px of it, 694 to 720. A press
    // at 500 meets the banner alone, while the centre of the close box at 707 lies in both, so the
    // close box has to win where they overlap.
    painted.keyboardBannerRect = {400.0f, 600.0f, 320.0f, 26.0f};
    painted.keyboardBannerCloseRect = {694.0f, 600.0f, 26.0f, 26.0f};
    auto& requests = roll.menus.launcherRequests;
    // Emptied first, so that the comparison below proves exactly one request, with this text.
    requests.clear ();
    click (juce::Point<float> (500.0f, 610.0f));
    EXPECT_EQ (requests, juce::StringArray ("Computer Keyboard MIDI"));
    EXPECT_TRUE (roll.keyboardNotes.computerKeyboardMidiOn);
    click (painted.keyboardBannerCloseRect);
    EXPECT_FALSE (roll.keyboardNotes.computerKeyboardMidiOn);
    EXPECT_EQ (sequence.getNoteCount (), 0);

    const bool dismissed = settings.warpHintDismissed;
    // As with the banner, the close box at x 400 to 420 lies inside the hint at 300 to 420. The
    // rectangle is expected to be empty straight after the click, without a paint, so the
    // dismissed hint can take no further press.
    painted.warpHintRect = {300.0f, 300.0f, 120.0f, 24.0f};
    painted.warpHintCloseRect = {400.0f, 300.0f, 20.0f, 24.0f};
    click (painted.warpHintCloseRect);
    EXPECT_TRUE (settings.warpHintDismissed);
    EXPECT_TRUE (painted.warpHintRect.isEmpty ());
    settings.warpHintDismissed = dismissed;
}

//============================================================================== MIDI drag-out
TEST_F (ChromeFixture, DraggingTheExportButtonPastFourPixelsDragsTheNotesOutAsAMidiFile)
{
    const int keptFormat = settings.exportMidiFormat, keptRange = settings.exportMidiRange;
    settings.exportMidiFormat = 0; // notes only
    settings.exportMidiRange = 0;
    // The two notes differ in pitch, start and velocity, so the lines read back from the file show
    // which note is which and that their order was kept.
    sequence.addNote (noteOf (60, 0.0, 1.0).withVelocity (100));
    sequence.addNote (noteOf (64, 1.0, 1.0).withVelocity (90));
    roll.syncFromModel ();
    std::vector<juce::File> dragged;
    // Receives the file in place of a drag handed to the system, so the test can count the
    // drag-outs and open what they produced.
    roll.dragOut.externalDragOverride = [&dragged] (const juce::File& f) { dragged.push_back (f); };
    const auto from = roll.painter.painted.exportButtonRect.getCentre ();

    drag (from, from + juce::Point<float> (4.0f, 0.0f));
    EXPECT_TRUE (dragged.empty ()) << "4 px is a click";
    // A drag this short ends as a click on the button, which opens the overlay at the release. It
    // is closed so that the later check speaks of the 5 px drag alone.
    roll.exportOverlay.close ();
    drag (from, from + juce::Point<float> (5.0f, 0.0f));
    // Of the eight steps of a 5 px drag, the seventh is already at 4.375 px and the eighth at 5
    // px, both past the limit. One file is still all that comes out, so a gesture exports once
    // however long it goes on.
    ASSERT_EQ (dragged.size (), 1u);
    const auto file = dragged[0];
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (file.getFileName ().matchesWildcard ("Quirkstave_export_*.mid", false));
    EXPECT_EQ (file.getFileNameWithoutExtension ().fromLastOccurrenceOf ("_", false, false).length (), 32);
    EXPECT_FALSE (roll.exportOverlay.isOpen ()) << "a drag-out opens no overlay";

    // The file is read back by the mido module, independent of the code that wrote it. The machine
    // needs Python at this path with mido installed. Note-ons with velocity 0 are skipped because
    // in MIDI they mean note-off.
    juce::ChildProcess python;
    const juce::String script = "import mido,sys\n"
                                "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                                "  for m in t:\n"
                                "    if m.type=='note_on' and m.velocity>0: print(m.note, m.velocity)\n";
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}));
    // readAllProcessOutput waits for the script to end. The trim removes the last line break,
    // which would otherwise add an empty third line. Error output is collected as well, so a
    // failing script shows its message in the comparison.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    EXPECT_EQ (lines, juce::StringArray ({"60 100", "64 90"}));

    // The next drag-out leaves the last file where the DAW found it: only the week's sweep takes it.
    drag (from, from + juce::Point<float> (0.0f, 8.0f));
    ASSERT_EQ (dragged.size (), 2u);
    EXPECT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (dragged[1].existsAsFile ());
    // The files are still on disk after the drag-outs, as just checked, so the test removes both
    // itself.
    file.deleteFile ();
    dragged[1].deleteFile ();
    settings.exportMidiFormat = keptFormat;
    settings.exportMidiRange = keptRange;
}

//============================================================================== ruler
TEST_F (ChromeFixture, ARulerPressMovesThePlayheadAndADragScrubsIt)
{
    roll.setTool (0, 0);
    const float y = rulerY ();
    click (juce::Point<float> (300.0f, y));
    // The playhead is kept in two places, the marker and the view's atomic beat. A press has to
    // move both, or the drawn marker and the beat that others read would part.
    EXPECT_DOUBLE_EQ (roll.playheadMarker, beatAt (300.0f));
    EXPECT_DOUBLE_EQ (roll.rollView.playheadBeat.load (), beatAt (300.0f));

    drag ({300.0f, y}, {520.0f, y});
    EXPECT_DOUBLE_EQ (roll.playheadMarker, beatAt (520.0f));
    EXPECT_FALSE (roll.ruler.scrubActive);
    // With the Pencil the whole drag is a scrub. A time range left behind here would mean the
    // press was taken for a selection.
    EXPECT_FALSE (roll.ruler.selection.exists) << "a Pencil press scrubs, it selects no time";

    // One pixel right of the keys, with Alt held: the very start of the timeline, where a small
    // error could give a beat below zero. Only that bound is checked, not the exact beat.
    click (juce::Point<float> ((float) roll.getKeysWidth () + 1.0f, y),
           Mods (Mods::leftButtonModifier | Mods::altModifier));
    EXPECT_GE (roll.playheadMarker, 0.0);
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (ChromeFixture, TheStartMarkerStandsWherePlayStartsAndIsLitWhileARulerPressHoldsIt)
{
    roll.setTool (0, 0);
    const auto& g = roll.getGeometry ();
    const float y = rulerY ();
    // Reads the column nearest to the beat, four pixels above the header's bottom. The x is
    // rounded and not cut off, since a truncated value could fall one column left of the line.
    const auto markerPixel = [&] (const juce::Image& image, double beat)
    { return image.getPixelAt ((int) std::lround (g.beatToX (beat)), g.headerHeight - 4); };

    roll.mouseDown (event ({300.0f, y}, left));
    roll.mouseDrag (event ({420.0f, y}, left));
    const double beat = beatAt (420.0f);
    // Painted between the drag and the release, while the press still holds the marker. A paint
    // after mouseUp could show only the plain state.
    const auto held = paintOnce ();
    roll.mouseUp (event ({420.0f, y}, {}));
    const auto released = paintOnce ();

    const auto lit = markerPixel (held, beat), plain = markerPixel (released, beat);
    EXPECT_NE (lit, plain) << "the held marker is brighter";
    EXPECT_GT (lit.getRed () + lit.getGreen () + lit.getBlue (),
               plain.getRed () + plain.getGreen () + plain.getBlue ());
    // The pixel twelve columns to the left serves as background. Without this check both paints
    // could lack the marker at this place after the release and the test would not notice.
    EXPECT_NE (plain, released.getPixelAt ((int) g.beatToX (beat) - 12, g.headerHeight - 4))
        << "the marker is drawn where the press left the playhead";
}

TEST_F (ChromeFixture, TheLanePanelsTitleButtonAtTheKeysEdgeOpensThePanelAndLeavesTheKeysWidth)
{
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto title = roll.rollView.lanePanel.layout.toggle;
    // The test is about an overlap: the title button crosses the edge of the keys column, where a
    // drag would change the keys' width. If it ended before the edge, there would be no conflict
    // to decide.
    ASSERT_GT (title.getRight (), (float) g.keysWidth) << "the title reaches past the keys column";
    const juce::Point<float> edge ((float) g.keysWidth - 3.0f, title.getCentreY ());
    // Copies, because g is a reference to the roll's live geometry and would show the new values
    // after the click.
    const int keys = g.keysWidth;
    const bool wasOpen = g.expressionPanelOpen;

    roll.mouseMove (event (edge, {}));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor::PointingHandCursor);
    click (edge);
    EXPECT_NE (g.expressionPanelOpen, wasOpen);
    EXPECT_EQ (g.keysWidth, keys);

    // The same x as before, but at the height of the notes. The title button wins over the resize
    // edge only where it is drawn.
    roll.mouseMove (event ({(float) g.keysWidth - 3.0f, g.noteArea ().getCentreY ()}, {}));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor::LeftRightResizeCursor) << "the strip above it resizes";
}

TEST_F (ChromeFixture, TheSelectionMenuOffersToSimplifyTheLaneTheOpenPanelShows)
{
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    const auto laneItem = [this, a]
    {
        const auto menu = roll.menus.buildSelectionMenu (a);
        // The second argument makes the iterator walk into sub-menus too, so the item is found at
        // any depth. An empty string means that no item with this number exists.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
            if (it.getItem ().itemID == 21)
                return it.getItem ().text;
        return juce::String ();
    };
    EXPECT_TRUE (laneItem ().isEmpty ()) << "the panel is closed";
    roll.lanePanel.setOpen (true);
    // The tabs clicked next have their places only after a paint with the panel open.
    paintOnce ();
    click (roll.rollView.lanePanel.layout.tabs[1]);
    EXPECT_EQ (laneItem (), "Simplify Pressure Points  (Ctrl+Q)");
    click (roll.rollView.lanePanel.layout.tabs[3]);
    EXPECT_EQ (laneItem (), "Simplify Pan Points  (Ctrl+Q)");
    click (roll.rollView.lanePanel.layout.tabs[0]);
    EXPECT_TRUE (laneItem ().isEmpty ()) << "Velocity has no such item";
}

TEST_F (ChromeFixture, ARangeOnTheRulerSelectsTheNotesItOverlapsAndMovesThePlayheadToItsStart)
{
    const float y = rulerY ();
    const double from = beatAt (300.0f), to = beatAt (600.0f);
    // Makes sure the range is longer than a beat, since the notes below are placed by fixed
    // offsets from its ends: one must lie wholly inside, up to from + 1.
    ASSERT_LT (from + 1.0, to);
    const int inside = sequence.addNote (noteOf (60, from + 0.5, 0.5));
    // Starts half a beat before the range and ends half a beat into it. It is selected as well,
    // which shows that overlapping is enough and the note's start need not lie inside.
    const int across = sequence.addNote (noteOf (62, from - 0.5, 1.0));
    const int outside = sequence.addNote (noteOf (64, to + 1.0, 1.0));
    roll.syncFromModel ();

    // Table: tool, button, clicks -> whether a range starts (else the playhead scrubs).
    struct Case
    {
        int tool;
        Mods mods;
        int clicks;
        // The two differ for one row: tool 1 makes a range with a double press but leaves the
        // notes unselected. The other tools in the table either do both or neither.
        bool range, selects;
    };
    for (const auto& c : {Case{2, left, 1, true, true}, Case{0, right, 1, true, true}, Case{1, left, 2, true, false},
                          Case{0, left, 1, false, false}, Case{3, left, 1, false, false}})
    {
        // One roll goes through the whole table, so what the last row left is cleared first. The
        // playhead is set to 0 so that its later position can only come from this row's drag.
        roll.rollView.selectedNoteIds.clear ();
        roll.ruler.selection = {};
        roll.playheadMarker = 0.0;
        roll.setTool (c.tool, 0);
        drag ({300.0f, y}, {600.0f, y}, c.mods, c.clicks);
        SCOPED_TRACE (c.tool);
        EXPECT_EQ (roll.ruler.selection.exists, c.range);
        if (c.range)
        {
            EXPECT_DOUBLE_EQ (roll.ruler.selection.start, from);
            EXPECT_DOUBLE_EQ (roll.ruler.selection.end, to);
            EXPECT_DOUBLE_EQ (roll.playheadMarker, from) << "the playhead goes to the range's start";
        }
        else
        {
            EXPECT_DOUBLE_EQ (roll.playheadMarker, to) << "the playhead followed the drag";
        }
        EXPECT_EQ (roll.rollView.selectedNoteIds, c.selects ? std::set<int> ({inside, across}) : std::set<int> ());
    }
    EXPECT_EQ (roll.rollView.selectedNoteIds.count (outside), 0u);

    // A click with the Select tool is a range too short to be one.
    roll.setTool (2, 0);
    // The press and the release fall on the same point, so start and end snap to the same beat and
    // the range has no length.
    click (juce::Point<float> (300.0f, y));
    EXPECT_FALSE (roll.ruler.selection.exists);

    // A right click on the ruler keeps the selection there was.
    roll.ruler.selection = {true, 1.0, 3.0};
    roll.setTool (0, 0);
    // In the table above a right drag with this tool made a range. Without any movement it must
    // not touch the one that exists, so both ends are checked and not only that it is still there.
    click (juce::Point<float> (700.0f, y), right);
    EXPECT_TRUE (roll.ruler.selection.exists);
    EXPECT_DOUBLE_EQ (roll.ruler.selection.start, 1.0);
    EXPECT_DOUBLE_EQ (roll.ruler.selection.end, 3.0);
}

TEST_F (ChromeFixture, TheSelectionsClearButtonAndEdgeHandles)
{
    const float y = rulerY ();
    roll.setTool (0, 0);
    roll.ruler.selection = {true, beatAt (300.0f), beatAt (600.0f)};
    // Nothing is painted in this test, so the handle is placed by hand at x 596 to 604, around the
    // point where the drag presses. Without it the Pencil press would scrub the playhead.
    roll.ruler.endHandleRect = {596.0f, y - 6.0f, 8.0f, 12.0f};
    drag ({600.0f, y}, {700.0f, y});
    EXPECT_DOUBLE_EQ (roll.ruler.selection.start, beatAt (300.0f)) << "the start edge stays";
    EXPECT_DOUBLE_EQ (roll.ruler.selection.end, beatAt (700.0f));
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ()) << "an edge drag selects no notes";

    // Again placed by hand. The click has to empty this rectangle as well as the selection,
    // otherwise a button that is no longer shown would go on taking presses until the next paint.
    roll.ruler.clearButtonRect = {650.0f, y - 6.0f, 12.0f, 12.0f};
    click (roll.ruler.clearButtonRect);
    EXPECT_FALSE (roll.ruler.selection.exists);
    EXPECT_TRUE (roll.ruler.clearButtonRect.isEmpty ());
}

// A range made on the ruler is painted with a handle at each edge and a clear button inside its
// right end; the pointer finds them where they were painted, and they do what their hints say.
TEST_F (ChromeFixture, ThePaintedSelectionsHandlesAndClearButtonAnswerThePointer)
{
    const float y = rulerY ();
    const auto& g = roll.getGeometry ();
    auto move = [this] (juce::Point<float> p) { roll.mouseMove (event (p, {})); };
    auto cursorIs = [this] (juce::MouseCursor::StandardCursorType type)
    { return roll.getMouseCursor () == juce::MouseCursor (type); };
    const juce::Point<float> inBand (450.0f, y);
    // The ruler before any selection. It is compared with the painted band and, at the end, with
    // the ruler after clearing, which must give this pixel back exactly.
    const auto bare = paintOnce ();
    EXPECT_TRUE (roll.ruler.clearButtonRect.isEmpty ());
    EXPECT_TRUE (roll.ruler.startHandleRect.isEmpty ());

    roll.setTool (2, 0);
    drag ({300.0f, y}, {600.0f, y});
    ASSERT_TRUE (roll.ruler.selection.exists);
    const auto image = paintOnce ();
    // Copies of the three rectangles as first painted, because each later paint writes the members
    // anew.
    const auto start = roll.ruler.startHandleRect, end = roll.ruler.endHandleRect, clear = roll.ruler.clearButtonRect;
    ASSERT_FALSE (start.isEmpty ());
    ASSERT_FALSE (end.isEmpty ());
    ASSERT_FALSE (clear.isEmpty ());
    EXPECT_NEAR (start.getCentreX (), g.beatToX (roll.ruler.selection.start), 0.5f);
    EXPECT_NEAR (end.getCentreX (), g.beatToX (roll.ruler.selection.end), 0.5f);
    EXPECT_LT (clear.getRight (), end.getX () + 0.5f) << "the clear button sits inside the band";
    EXPECT_NE (image.getPixelAt ((int) inBand.x, (int) inBand.y), bare.getPixelAt ((int) inBand.x, (int) inBand.y))
        << "the band is drawn on the ruler";
    // The arms of the cross meet at the button's centre, so this pixel is bright as long as the
    // cross is drawn centred.
    const auto cross = image.getPixelAt ((int) clear.getCentreX (), (int) clear.getCentreY ());
    EXPECT_GT (cross.getBrightness (), 0.8f) << "the clear button's white cross";

    move (inBand);
    EXPECT_EQ (roll.gestures.hoverHint, "Time selection  |  Click: clear it");
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor));
    move (end.getCentre ());
    // 0 stands for the start handle, 1 for the end handle and -1 for neither, as the three moves
    // in this test show.
    EXPECT_EQ (roll.gestures.hoveredTimeSelectionHandle, 1);
    EXPECT_EQ (roll.gestures.hoverHint, "Time selection  |  Drag: extend or shorten it");
    EXPECT_TRUE (cursorIs (juce::MouseCursor::LeftRightResizeCursor));
    const auto lit = paintOnce ();
    EXPECT_NE (lit.getPixelAt ((int) end.getCentreX (), (int) end.getCentreY ()),
               image.getPixelAt ((int) end.getCentreX (), (int) end.getCentreY ()))
        << "the hovered handle lights up";
    move (start.getCentre ());
    EXPECT_EQ (roll.gestures.hoveredTimeSelectionHandle, 0);
    move ({150.0f, (float) g.headerHeight + 100.0f});
    EXPECT_EQ (roll.gestures.hoveredTimeSelectionHandle, -1);

    // The end handle drags the end; the start stays.
    const double from = roll.ruler.selection.start;
    drag (end.getCentre (), {700.0f, y});
    EXPECT_DOUBLE_EQ (roll.ruler.selection.start, from);
    EXPECT_DOUBLE_EQ (roll.ruler.selection.end, beatAt (700.0f));
    // The drag changes the selection only; the handle's rectangle follows at the next paint. The
    // clear button clicked below also comes from this paint, since the longer band moves it.
    paintOnce ();
    EXPECT_NEAR (roll.ruler.endHandleRect.getCentreX (), g.beatToX (beatAt (700.0f)), 0.5f);

    // The clear button, where it was painted last, removes the selection; the next paint shows none.
    click (roll.ruler.clearButtonRect);
    EXPECT_FALSE (roll.ruler.selection.exists);
    const auto after = paintOnce ();
    EXPECT_TRUE (roll.ruler.clearButtonRect.isEmpty ());
    EXPECT_TRUE (roll.ruler.endHandleRect.isEmpty ());
    EXPECT_EQ (after.getPixelAt ((int) inBand.x, (int) inBand.y), bare.getPixelAt ((int) inBand.x, (int) inBand.y));
}

//============================================================================== loop flags
namespace
{
/** The loop the roll last handed to its window. */
struct LoopSeen
{
    // Negative beats mark a record that no call has filled yet.
    double start = -1.0, end = -1.0;
    bool off = true;
    int calls = 0;
};
} // namespace

TEST_F (ChromeFixture, TheWaitingFlagBecomesTheLoopEndByADragOrAClick)
{
    LoopSeen seen;
    // Each call replaces the whole record. The new count is worked out from the old record before
    // the assignment, so it goes on counting while the other fields hold the last call.
    roll.onLoopEdited = [&seen] (double s, double e, bool off) { seen = {s, e, off, seen.calls + 1}; };
    roll.setTool (0, 0);
    const float y = rulerY ();
    // A value worked out for this moment and not a live view, so the test asks again after each
    // change of the loop.
    auto flags = roll.ruler.loopFlags ();
    ASSERT_TRUE (flags.waiting) << "no loop yet: the end flag waits beside the start flag";
    EXPECT_FLOAT_EQ (flags.endX, flags.startX + 16.0f);

    // A click on the waiting flag: the loop from its start to the song's end (4 bars, no notes).
    click (juce::Point<float> (flags.endX, y));
    EXPECT_TRUE (roll.rollView.loopRangeOn);
    // Four bars of four beats: 16. The loop starts at 0 here, so this is its length too.
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 16.0);
    EXPECT_EQ (seen.calls, 1);
    EXPECT_DOUBLE_EQ (seen.end, 16.0);
    EXPECT_FALSE (seen.off);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the click reached no grid";

    // The set flag dragged: the end follows the pointer, never within a beat of the start.
    flags = roll.ruler.loopFlags ();
    EXPECT_FALSE (flags.waiting);
    drag ({flags.endX, y}, {600.0f, y});
    // The loop starts at beat 0, so the earliest end allowed is 0 + 1 = 1. The larger of that and
    // the snapped pointer beat is what the drag must give.
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, juce::jmax (1.0, beatAt (600.0f)));
    EXPECT_DOUBLE_EQ (seen.end, roll.rollView.loopEndBeat);
    // Two pixels right of the keys the pointer is close to beat 0, which would leave the loop with
    // almost no length. The end stops at 1 and does not follow the pointer.
    drag ({roll.ruler.loopFlags ().endX, y}, {(float) roll.getKeysWidth () + 2.0f, y});
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 1.0) << "one beat after the start at least";

    // A click on the set flag turns the loop off and on again, the end kept.
    click (juce::Point<float> (roll.ruler.loopFlags ().endX, y));
    EXPECT_FALSE (roll.rollView.loopRangeOn);
    EXPECT_TRUE (seen.off);
    EXPECT_EQ (roll.notices.toastText (), "Loop off");
    click (juce::Point<float> (roll.ruler.loopFlags ().endX, y));
    EXPECT_TRUE (roll.rollView.loopRangeOn);
    EXPECT_EQ (roll.notices.toastText (), "Loop on");
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 1.0);
    // The callback refers to a local of this test, while the roll belongs to the fixture and lives
    // longer. It is removed before the local goes.
    roll.onLoopEdited = nullptr;
}

// The flag under the pointer, and the one a drag holds, are lit on the timeline.
TEST_F (ChromeFixture, TheHoveredAndTheDraggedLoopFlagAreLit)
{
    roll.setTool (0, 0);
    roll.ruler.setLoop (4.0, 8.0, false);
    const auto& g = roll.getGeometry ();
    // Paints afresh on each call, so the pixel shows the state at that moment. It reads two pixels
    // beside the flag's centre line, to the left for the start flag and to the right for the end
    // flag, at half height.
    const auto flagPixel = [this] (int i)
    {
        const auto image = paintOnce ();
        const auto r = roll.painter.painted.loopFlagRects[(size_t) i];
        const float side = i == 0 ? -2.0f : 2.0f;
        return image.getPixelAt ((int) (r.getCentreX () + side), (int) r.getCentreY ());
    };
    const juce::Point<float> away (g.beatToX (12.0), (float) g.headerHeight + 200.0f);
    roll.mouseMove (event (away, {}));
    const auto startPlain = flagPixel (0), endPlain = flagPixel (1);
    ASSERT_FALSE (roll.painter.painted.loopFlagRects[1].isEmpty ());

    // Five pixels under the header, outside the ruler itself: the pointer meets the flag in the
    // strip just below it as well.
    roll.mouseMove (event ({g.beatToX (8.0), (float) g.headerHeight + 5.0f}, {}));
    EXPECT_NE (flagPixel (1), endPlain) << "the end flag under the pointer";
    EXPECT_EQ (flagPixel (0), startPlain);
    roll.mouseMove (event (away, {}));
    EXPECT_EQ (flagPixel (1), endPlain);

    const float y = rulerY ();
    roll.mouseDown (event ({g.beatToX (4.0), y}, left));
    roll.mouseDrag (event ({g.beatToX (2.0), y}, left));
    // Painted before the release, because the light belongs to the held flag. Comparing the end
    // flag with its plain pixel shows that only the dragged one is lit.
    EXPECT_NE (flagPixel (0), startPlain) << "the start flag held by the drag";
    EXPECT_EQ (flagPixel (1), endPlain) << "the end flag stays as it was";
    roll.mouseUp (event ({g.beatToX (2.0), y}, {}));
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 2.0);
}

TEST_F (ChromeFixture, TheLoopStartFlagStaysABeatBeforeTheEnd)
{
    roll.setTool (0, 0);
    roll.ruler.setLoop (4.0, 8.0, false);
    const float y = rulerY ();
    const auto& g = roll.getGeometry ();
    const float startX = roll.ruler.loopFlags ().startX;
    ASSERT_FLOAT_EQ (startX, g.beatToX (4.0));
    drag ({startX, y}, {g.beatToX (2.0), y});
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 2.0);
    // Presses at beat 2, where the first drag left the flag, and pulls it past the end. With the
    // end at 8 it has to stop at 8 - 1 = 7, so the loop keeps at least one beat and the end does
    // not move.
    drag ({g.beatToX (2.0), y}, {g.beatToX (12.0), y});
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 7.0) << "the start never passes end - 1";
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 8.0);
    EXPECT_DOUBLE_EQ (roll.playheadMarker, 0.0) << "a flag drag moves no playhead";
}

TEST_F (ChromeFixture, ARightPressOnTheLoopEndFlagTogglesTheLoopByTool)
{
    const float y = rulerY ();
    const auto& g = roll.getGeometry ();
    // Table: tool, drag -> the loop's state after, whether a time range is selected.
    struct Case
    {
        int tool;
        // Zero means a click without movement. Only the row with 200 px drags, and there the right
        // button selects a time range and leaves the loop on; in the other rows the click switches
        // it off, whichever tool is set.
        float dragPx;
        bool loopOnAfter, range;
    };
    for (const auto& c : {Case{2, 0.0f, false, false}, Case{0, 0.0f, false, false}, Case{0, 200.0f, true, true},
                          Case{1, 0.0f, false, false}})
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + juce::String (c.dragPx));
        roll.setTool (c.tool, 0);
        roll.ruler.selection = {};
        // Sets the same loop again and turns it on, since the row before may have switched it off.
        // The end is checked after each row because switching off keeps the range.
        roll.ruler.setLoop (2.0, 6.0, false);
        const float x = g.beatToX (6.0);
        if (c.dragPx > 0.0f)
            drag ({x, y}, {x + c.dragPx, y}, right);
        else
            click (juce::Point<float> (x, y), right);
        EXPECT_EQ (roll.rollView.loopRangeOn, c.loopOnAfter);
        EXPECT_EQ (roll.ruler.selection.exists, c.range);
        EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 6.0);
    }
}

TEST_F (ChromeFixture, APressJustUnderTheRulerTakesTheLoopFlagAndNothingElse)
{
    roll.setTool (0, 0);
    roll.ruler.setLoop (0.0, 8.0, false);
    const auto& g = roll.getGeometry ();
    // Ten pixels below the header is already grid. The drag at the end flag must move the loop and
    // add no note, while the click further down, at the same height but three beats or more from
    // either flag, draws one.
    const float below = (float) g.headerHeight + 10.0f, endX = g.beatToX (8.0);
    drag ({endX, below}, {g.beatToX (12.0), below});
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 12.0) << "the grace strip grabbed the end flag";
    EXPECT_EQ (sequence.getNoteCount (), 0);

    click (juce::Point<float> (g.beatToX (5.0), below));
    EXPECT_EQ (sequence.getNoteCount (), 1) << "elsewhere 10 px under the header is the grid";
}

TEST_F (ChromeFixture, ClosingTheKeyboardBannerEndsTheNotesItsKeysStillHold)
{
    // The roll is given a pointer to this local, so the host is taken away again at the end of the
    // test, before it is destroyed. The other tests with a host do the same.
    test::FakeRollHost host;
    roll.setHost (&host);
    auto& keys = roll.keyboardNotes;
    auto& painted = roll.painter.painted;
    keys.computerKeyboardMidiOn = true;
    // Written as if the key had gone down earlier: the key Z holds note 48 and, in the second map,
    // channel 3. Closing the banner has to use both maps to end the note.
    keys.heldKeyboardNotes = {{'Z', 48}};
    keys.heldKeyboardChannels = {{'Z', 3}};
    painted.keyboardBannerRect = {400.0f, 600.0f, 320.0f, 26.0f};
    painted.keyboardBannerCloseRect = {694.0f, 600.0f, 26.0f, 26.0f};
    click (painted.keyboardBannerCloseRect);

    EXPECT_FALSE (keys.computerKeyboardMidiOn);
    EXPECT_TRUE (keys.heldKeyboardNotes.empty ());
    // The channel must match as well as the note number. A note-off on another channel would leave
    // the note sounding.
    const auto ended = std::any_of (host.guiMidi.begin (), host.guiMidi.end (),
                                    [] (const juce::MidiMessage& m)
                                    { return m.isNoteOff () && m.getNoteNumber () == 48 && m.getChannel () == 3; });
    EXPECT_TRUE (ended) << "the held key's note ends on its own channel";
    roll.setHost (nullptr);
}

TEST_F (ChromeFixture, TriggerCuesAreSelectedOnTheRulerAndTheirHandlesDragged)
{
    test::FakeRollHost host;
    // Trigger playback is what gives the ruler its cues here. The first cue spans beats 2 to 6, so
    // its loop length is 4, and it loops back to beat 3.
    host.playback = PlaybackMode::trigger;
    TriggerCueRecord first, second;
    first.beat = 2.0;
    first.endBeat = 6.0;
    first.loopDur = 4.0;
    first.loopBack = 3.0;
    second.beat = 10.0;
    host.cues = {first, second};
    roll.setHost (&host);
    roll.setTool (0, 0);
    // Far to the right and switched off: a loop flag near the cues could take the presses meant
    // for them.
    roll.ruler.setLoop (60.0, 64.0, true); // its flags out of the way
    const auto& g = roll.getGeometry ();
    const float y = rulerY ();

    // A press within 10 px of a cue's beat selects it; nothing else moves.
    click (juce::Point<float> (g.beatToX (2.0) + 6.0f, y));
    EXPECT_EQ (roll.ruler.selectedCue, 0);
    EXPECT_DOUBLE_EQ (roll.playheadMarker, 0.0);
    EXPECT_EQ (host.cuePublishes, 0);

    // The end handle dragged before the cue's start stays a beat after it; the loop-back stays
    // inside the cue.
    drag ({g.beatToX (6.0), y}, {g.beatToX (1.0), y});
    ASSERT_EQ (host.cues.size (), 2u);
    // Pulled to beat 1, the end stops one beat after the start: 2 + 1 = 3. The loop length follows
    // as end minus start, 3 - 2 = 1, and the loop-back is held between a quarter beat after the
    // start and the new end.
    EXPECT_DOUBLE_EQ (host.cues[0].endBeat, 3.0);
    EXPECT_DOUBLE_EQ (host.cues[0].loopDur, 1.0);
    EXPECT_GE (host.cues[0].loopBack, 2.25);
    EXPECT_LE (host.cues[0].loopBack, 3.0);
    EXPECT_GT (host.cuePublishes, 0);

    // The start handle dragged right carries the end a beat after it and leaves the loop-back
    // where it was, through the release too.
    const double loopBack = host.cues[0].loopBack;
    // Sent step by step, so the cue can be read before the release and again after it. The eight
    // steps go from beat 2.375 to 5.
    roll.mouseDown (event ({g.beatToX (2.0), y}, left));
    for (int i = 1; i <= 8; ++i)
        roll.mouseDrag (event ({g.beatToX (2.0 + 3.0 * i / 8.0), y}, left));
    EXPECT_DOUBLE_EQ (host.cues[0].beat, 5.0);
    // The old end at 3 would lie before the new start, so it is carried to one beat after it: 5 +
    // 1 = 6. The length stays 1.
    EXPECT_DOUBLE_EQ (host.cues[0].endBeat, 6.0);
    EXPECT_DOUBLE_EQ (host.cues[0].loopDur, 1.0);
    EXPECT_DOUBLE_EQ (host.cues[0].loopBack, loopBack) << "only the dragged handle and the end it carries move";
    const int dragPublishes = host.cuePublishes;
    roll.mouseUp (event ({g.beatToX (5.0), y}, {}));
    EXPECT_DOUBLE_EQ (host.cues[0].beat, 5.0);
    EXPECT_DOUBLE_EQ (host.cues[0].endBeat, 6.0);
    EXPECT_DOUBLE_EQ (host.cues[0].loopBack, loopBack) << "the release moves no handle";
    EXPECT_EQ (host.cuePublishes, dragPublishes) << "and publishes nothing new";

    // Far from every cue: neither a cue nor the playhead changes.
    const int publishes = host.cuePublishes;
    click (juce::Point<float> (g.beatToX (20.0), y));
    EXPECT_EQ (roll.ruler.selectedCue, 0);
    EXPECT_DOUBLE_EQ (roll.playheadMarker, 0.0);
    EXPECT_EQ (host.cuePublishes, publishes);
    roll.setHost (nullptr);
}

// The loop-back pill's arrow is laid out in the pill's rectangle taken to whole pixels, where
// ellipsis and clipping apply, and its ink stays inside the pill, at a fractional interface scale.
TEST_F (ChromeFixture, TheLoopBackArrowSitsInThePillTakenToWholePixels)
{
    const test::UiScale scale (125);
    test::FakeRollHost host;
    host.playback = PlaybackMode::trigger;
    TriggerCueRecord cue;
    cue.beat = 2.0;
    cue.endBeat = 8.0;
    cue.loopDur = 6.0;
    host.cues = {cue};
    roll.setHost (&host);
    roll.setTool (0, 0);
    roll.ruler.setLoop (60.0, 64.0, true); // its flags out of the way
    paintOnce ();
    const auto& g = roll.getGeometry ();
    click (juce::Point<float> (g.beatToX (2.0) + 6.0f, rulerY ()));
    ASSERT_EQ (roll.ruler.selectedCue, 0);

    // The pill as it is laid out: its arrow's face, its height and width.
    const float u = g.uiScale, header = (float) g.headerHeight;
    ASSERT_FLOAT_EQ (u, 1.25f);
    // The pill's height is that of the timeline row less 4 px, but at most 11 scaled pixels. At
    // the scale of 1.25 that limit is 13.75 px, a fractional height, which is what the test needs.
    const float h = juce::jmin ((float) g.headerTimelineRowHeight - 4.0f, 11.0f * u);
    // The face shrinks only when the pill is low. At the full 13.75 px, (13.75 - 3) / 1.25 gives
    // 8.6, so the limit of 8 applies.
    const auto font = roll.rollView.fonts.get (RollFonts::appBold, juce::jmin (8.0f, (h - 3.0f) / u));
    const auto arrow = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xa9"));
    const float W = juce::jmax (font.getStringWidthFloat (arrow) + 6.0f * u, 14.0f * u);
    // Centred on the beat, with its lower edge one pixel above the header's bottom.
    auto pillAt = [&] (double beat)
    { return juce::Rectangle<float> (g.beatToX (beat) - W / 2.0f, header - h - 1.0f, W, h); };
    // Cuts each of the four numbers towards zero, one by one. A pill at x 10.6 with width 17.5
    // becomes x 10 with width 17, and its centre moves from 19.35 to 18.5. That shift tells the
    // two layouts apart.
    auto whole = [] (juce::Rectangle<float> r)
    { return juce::Rectangle<int> ((int) r.getX (), (int) r.getY (), (int) r.getWidth (), (int) r.getHeight ()); };
    // A loop-back whose pill lies a good part of a pixel off the whole-pixel grid, away from the
    // name pill in the span's middle.
    double loopBack = 6.0;
    float off = 0.0f;
    // Tries the beats from 6 to 7.5 in steps of a hundredth and keeps the one with the largest
    // shift between the two centres.
    for (double b = 6.0; b < 7.5; b += 0.01)
    {
        const auto p = pillAt (b);
        const float o = std::abs (p.getCentreX () - whole (p).toFloat ().getCentreX ());
        if (o > off)
            off = o, loopBack = b;
    }
    // With a smaller shift the arrow would look nearly the same in both layouts, and the
    // comparison at the end could not decide between them.
    ASSERT_GT (off, 0.4f);
    host.cues[0].loopBack = loopBack;
    const auto shown = paintOnce ();
    test::writePng (shown, "loop-back-pill-125");

    // The arrow painted alone in black, laid out in the whole-pixel box and in the pill as it is.
    const auto pill = pillAt (loopBack);
    const auto box = whole (pill);
    // The area is a generic parameter because drawText takes whole and fractional rectangles
    // through different overloads, and the difference between them is what is compared. The image
    // starts transparent, so a pixel's alpha is the share of it that the arrow covers.
    auto alone = [&] (auto area)
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics ig (image);
        ig.setColour (juce::Colours::black);
        ig.setFont (font);
        ig.drawText (arrow, area, juce::Justification::centred, true);
        return image;
    };
    const auto inBox = alone (box), inPill = alone (pill);
    test::writePng (inBox, "loop-back-arrow-alone");

    // Ink: how much darker than the pill's own fill each pixel is.
    const auto probe = pill.getSmallestIntegerContainer ().expanded (3);
    auto lum = [&] (int x, int y) { return shown.getPixelAt (x, y).getPerceivedBrightness (); };
    // Brightness of the pill's own fill: pixels at least three pixels inside the edge that neither
    // version of the arrow touches.
    std::vector<float> plain;
    for (int y = probe.getY (); y < probe.getBottom (); ++y)
        for (int x = probe.getX (); x < probe.getRight (); ++x)
            if (pill.reduced (3.0f).contains ((float) x + 0.5f, (float) y + 0.5f)
                && inBox.getPixelAt (x, y).getAlpha () == 0 && inPill.getPixelAt (x, y).getAlpha () == 0)
                plain.push_back (lum (x, y));
    ASSERT_GT (plain.size (), 10u);
    // Puts the median in the middle of the list without sorting the rest. A few odd pixels, such
    // as those at a soft edge, then cannot shift the fill's brightness as they would shift a mean.
    std::nth_element (plain.begin (), plain.begin () + (long) plain.size () / 2, plain.end ());
    const float fillLum = plain[plain.size () / 2];

    double missBox = 0.0, missPill = 0.0, ink = 0.0;
    int outside = 0;
    for (int y = probe.getY (); y < probe.getBottom (); ++y)
        for (int x = probe.getX (); x < probe.getRight (); ++x)
        {
            // Scaled so that 0 is the fill and 1 a pixel at 15 percent of its brightness. With a
            // fill of 0.8, a pixel of 0.12 gives 0.68 / 0.68 = 1. Pixels lighter than the fill
            // count as 0.
            const float dark = juce::jmax (0.0f, fillLum - lum (x, y)) / (0.85f * fillLum);
            const float a = inBox.getPixelAt (x, y).getFloatAlpha (), b = inPill.getPixelAt (x, y).getFloatAlpha ();
            if (a > 0.0f || b > 0.0f)
            {
                // Squared differences between the ink seen and the ink each layout predicts,
                // summed over the pixels where either predicts some. The layout the roll used
                // comes out with the smaller sum.
                missBox += (dark - a) * (dark - a);
                missPill += (dark - b) * (dark - b);
                ink += a;
            }
            // Judged by the pixel's centre, so a pixel that the pill's edge cuts counts as outside
            // when less than about half of it is covered.
            if (a > 0.0f && ! pill.contains ((float) x + 0.5f, (float) y + 0.5f))
                ++outside;
        }
    EXPECT_GT (ink, 4.0) << "the arrow is drawn";
    // The whole-pixel layout must fit at least three times better, not merely better, so that
    // small differences in smoothing cannot decide the result.
    EXPECT_LT (missBox * 3.0, missPill) << "the arrow follows the whole-pixel box, not the fractional pill";
    EXPECT_EQ (outside, 0) << "the arrow stops inside the pill";
    roll.setHost (nullptr);
}

TEST_F (ChromeFixture, ADoubleClickOnTheTimelineBandClearsTheLoop)
{
    LoopSeen seen;
    roll.onLoopEdited = [&seen] (double s, double e, bool off) { seen = {s, e, off, seen.calls + 1}; };
    // Beat 10 lies outside the loop from 2 to 6 set below. The double click clears it from
    // anywhere on the band, not only between its flags.
    const juce::Point<float> band (roll.getGeometry ().beatToX (10.0), rulerY ());
    roll.mouseDoubleClick (event (band, left, 2));
    EXPECT_EQ (seen.calls, 0) << "no loop: nothing to clear";

    roll.ruler.setLoop (2.0, 6.0, false);
    roll.mouseDoubleClick (event (band, left, 2));
    EXPECT_FALSE (roll.ruler.loopMarkersActive ());
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 0.0);
    // A cleared loop is held as start 0 and end -1. The callback is handed 0 for the end and not
    // the -1, so a listener must not expect the roll's own marker for no end.
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, -1.0);
    EXPECT_TRUE (seen.off);
    EXPECT_DOUBLE_EQ (seen.end, 0.0) << "the window unpins the end";
    roll.onLoopEdited = nullptr;
}

//============================================================================== ghost sweep
TEST_F (ChromeFixture, ARightDoublePressSweepGhostsWhatItPassesOrUnghostsFromAGhost)
{
    roll.setTool (0, 0);
    const auto& g = roll.getGeometry ();
    const float y = 400.0f;
    const int pitch = g.yToNoteNumber (y);
    std::vector<int> ids;
    for (double start : {1.0, 3.0, 5.0})
        ids.push_back (sequence.addNote (noteOf (pitch, start, 1.0)));
    const int stacked = sequence.addNote (noteOf (pitch, 3.0, 1.0)); // an exact copy under the second
    // An octave lower at the same time as the second note. The sweep passes its beat but not its
    // row, so it must stay as it is.
    const int apart = sequence.addNote (noteOf (pitch - 12, 3.0, 1.0));
    roll.syncFromModel ();
    // Asks the model and not the roll's cached notes. A note that no longer exists counts as not
    // ghosted.
    const auto ghosted = [this] (int id)
    {
        NoteData n;
        return sequence.getNote (id, n) && n.ghosted;
    };
    const Mods rightDouble (Mods::rightButtonModifier);

    // Over empty space: no note changes; the press still takes the sweep's one undo step.
    auto undos = sequence.getUndoPushCount ();
    drag ({g.beatToX (8.0), y}, {g.beatToX (12.0), y}, rightDouble, 2);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    for (int id : ids)
        EXPECT_FALSE (ghosted (id));

    // The sweep shows the arrow with the ghost badge while it lasts.
    roll.mouseDown (event ({g.beatToX (8.0), y}, rightDouble, 2));
    // Looked at between press and release, since the badge belongs to the running sweep. This
    // press takes an undo step of its own, which is why the count is read anew before the next
    // sweep.
    EXPECT_TRUE (roll.getMouseCursor () == roll.cursors.ghostBadgeCursor ());
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    roll.mouseUp (event ({g.beatToX (8.0), y}, {}));

    // From a plain note: every note passed and the stacked copy become ghosts, in one undo step.
    undos = sequence.getUndoPushCount ();
    // Four beats in eight steps, so the pointer stops every half beat: 2, 2.5, 3, 3.5 and so on.
    // Each of the three notes is one beat long and is met at least once.
    drag ({g.beatToX (1.5), y}, {g.beatToX (5.5), y}, rightDouble, 2);
    for (int id : ids)
        EXPECT_TRUE (ghosted (id));
    EXPECT_TRUE (ghosted (stacked));
    EXPECT_FALSE (ghosted (apart)) << "off the path";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // From a ghost: the sweep unghosts.
    drag ({g.beatToX (5.5), y}, {g.beatToX (3.5), y}, rightDouble, 2);
    // The note under the press sets the direction: it was a ghost, so this sweep clears ghosts.
    // The path ends at beat 3.5 and never reaches the first note at beats 1 to 2, which stays a
    // ghost.
    EXPECT_TRUE (ghosted (ids[0]));
    EXPECT_FALSE (ghosted (ids[1]));
    EXPECT_FALSE (ghosted (ids[2]));
    EXPECT_FALSE (ghosted (stacked));
    sequence.undo ();
    EXPECT_TRUE (ghosted (ids[2])) << "one undo puts the sweep back";
}

//============================================================================== keys, quick actions
TEST_F (ChromeFixture, ARightPressOnAKeyOpensItsRowSettings)
{
    const float y = 300.0f;
    click (juce::Point<float> (10.0f, y), right);
    ASSERT_NE (roll.rowCard.dialog, nullptr);
    // The card must belong to the row under the pointer. The x of 10 only has to lie on the keys.
    EXPECT_EQ (roll.rowCard.dialog->midiNote, roll.getGeometry ().yToNoteNumber (y));
    roll.rowCard.close ();
}

TEST_F (ChromeFixture, QuickActionsRunTheToolsOnTheSelection)
{
    auto& bar = roll.quickBar;
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0));
    const int b = sequence.addNote (noteOf (64, 2.0, 1.0));
    roll.syncFromModel ();

    roll.rollView.selectedNoteIds = {a};
    // Action 3 joins notes. With one note selected it has nothing to join with, so it shows a
    // message and leaves the sequence alone.
    bar.runQuickAction (3);
    EXPECT_TRUE (roll.notices.isVisible ());
    EXPECT_EQ (roll.notices.detail (), "Select two or more notes to join them.");
    EXPECT_EQ (sequence.getNoteCount (), 2);

    roll.rollView.selectedNoteIds = {a, b};
    const auto undo = sequence.getUndoPushCount ();
    bar.runQuickAction (3);
    EXPECT_EQ (sequence.getNoteCount (), 1) << "joined";
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1);

    // The focused note joins an empty selection; Arpeggiate opens its window.
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds.clear ();
    // The id is read from the roll after the sync and not taken from a or b, because it has to
    // name the note that is left after the join.
    roll.rollView.focusedNoteId = roll.getNotes ().front ().id;
    bar.runQuickAction (6);
    EXPECT_NE (roll.toolWindows.arpDialog, nullptr) << "it opened on the focused note";
    // The focused note was put into the empty selection, so the tool and the view agree on what is
    // being worked on.
    EXPECT_FALSE (roll.rollView.selectedNoteIds.empty ());
    roll.launchers.arpCancel ();
}

TEST_F (ChromeFixture, AQuickActionWhoseWindowIsOpenBringsItForwardAndQuantizeAppliesIt)
{
    // Both notes start a tenth of a beat late on purpose: notes already on the grid would hide
    // whether the Quantize at the end did anything.
    const int a = sequence.addNote (noteOf (60, 0.1, 1.0));
    const int b = sequence.addNote (noteOf (64, 2.1, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    roll.rollView.focusedNoteId = a;
    paintOnce ();
    // A reference to the painted layout, so each paint below renews the places that are clicked.
    // The bar is painted after the notes are selected.
    const auto& buttons = roll.painter.painted.quickBarButtonRects;
    ASSERT_GE (buttons.size (), 9u);
    auto& windows = roll.toolWindows;

    // Chop: once applied, a click repeats it; with the window open a click only brings it forward.
    click (buttons[4]);
    ASSERT_NE (windows.chopDialog, nullptr);
    // Calls what the window's own Save would call. The message loop then runs for 20 ms, so that
    // work posted for later is done before the next checks.
    windows.chopDialog->onSave ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    ASSERT_TRUE (roll.launchers.hasLastChop);
    roll.rollView.selectedNoteIds = {a, b};
    // Opens the Chop window through the note menu's item and not through the quick bar. The click
    // that follows then meets an open window, although a last chop exists that it could repeat.
    roll.menus.handleNoteMenuResult (20, a);
    ASSERT_NE (windows.chopDialog, nullptr);
    const auto undos = sequence.getUndoPushCount ();
    const auto notes = sequence.getNotesCopy ();
    paintOnce ();
    click (buttons[4]);
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "no chop of its own";
    EXPECT_EQ (sequence.getNotesCopy ().size (), notes.size ());
    ASSERT_NE (windows.chopDialog, nullptr);
    EXPECT_TRUE (windows.chopDialog->isVisible ());
    roll.launchers.cancelChop ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // Quantize: the first click opens its window on the last settings (none yet); the next is the
    // window's Apply, which quantizes once, keeps the settings and closes the window.
    roll.rollView.selectedNoteIds = {a, b};
    paintOnce ();
    click (buttons[7]);
    ASSERT_NE (windows.quantizeDialog, nullptr);
    // Counted with the window open and nothing applied yet, so the single step seen later belongs
    // to the second click.
    const auto beforeApply = sequence.getUndoPushCount ();
    paintOnce ();
    click (buttons[7]);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (windows.quantizeDialog, nullptr) << "the window closed";
    EXPECT_TRUE (roll.launchers.hasLastQuantize);
    EXPECT_EQ (sequence.getUndoPushCount (), beforeApply + 1);
    NoteData first;
    ASSERT_TRUE (sequence.getNote (a, first));
    EXPECT_GT (std::abs (first.start - 0.1), 1e-3) << "pulled toward the grid";
}

TEST_F (ChromeFixture, SelectionMenuItemsOpenTheirTools)
{
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0));
    const int b = sequence.addNote (noteOf (64, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    // The item numbers go straight to the handler, because the fixture shows no menu to choose
    // from. 13 opens Strum and 20 Chop, and each window is cancelled, so the notes stay as they
    // were.
    roll.menus.handleNoteMenuResult (13, a);
    EXPECT_NE (roll.toolWindows.strumDialog, nullptr);
    roll.launchers.cancelStrum ();
    roll.menus.handleNoteMenuResult (20, a);
    EXPECT_NE (roll.toolWindows.chopDialog, nullptr);
    roll.launchers.cancelChop ();
}

//============================================================================== Stamp tool
TEST_F (ChromeFixture, AStampPressOnEmptyGridPlacesTheChordAtTheRelease)
{
    roll.setTool (5, 0);
    const auto& g = roll.getGeometry ();
    const float y = 300.0f;
    const int row = g.yToNoteNumber (y);
    const double beat = beatAt (400.0f);
    const auto undos = sequence.getUndoPushCount ();

    roll.mouseDown (event ({400.0f, y}, left));
    EXPECT_TRUE (roll.clicks.stamp.placementArmed);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "nothing is added until the release";
    roll.mouseUp (event ({400.0f, y}, {}));

    ASSERT_EQ (sequence.getNoteCount (), 3) << "the triad";
    // A multiset keeps repeated pitches. With a plain set, a chord with one note doubled could go
    // unseen.
    std::multiset<int> pitches;
    for (const auto& n : roll.getNotes ())
    {
        pitches.insert (n.nn);
        EXPECT_DOUBLE_EQ (n.start, beat);
        EXPECT_DOUBLE_EQ (n.len, roll.chordPaletteState.chordLength) << "a click takes the remembered length";
    }
    // A major triad with its root on the pressed row: four and seven semitones above it.
    EXPECT_EQ (pitches, (std::multiset<int>{row, row + 4, row + 7}));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 3u);
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0);

    // A drag sets the length, remembered for the next chord.
    roll.syncFromModel ();
    // The length runs from the snapped press to the snapped release, so the expected value is the
    // difference of two snapped beats.
    const double to = beatAt (700.0f);
    drag ({400.0f, y}, {700.0f, y});
    ASSERT_EQ (sequence.getNoteCount (), 3);
    for (const auto& n : roll.getNotes ())
        EXPECT_DOUBLE_EQ (n.len, to - beat);
    EXPECT_DOUBLE_EQ (roll.chordPaletteState.chordLength, to - beat);
}

TEST_F (ChromeFixture, AStampPressOnANoteSelectsAndMovesItInsteadOfPlacing)
{
    roll.setTool (5, 0);
    const auto& g = roll.getGeometry ();
    const int pitchA = g.yToNoteNumber (300.0f), pitchB = g.yToNoteNumber (400.0f);
    const int a = sequence.addNote (noteOf (pitchA, 1.0, 1.0));
    const int b = sequence.addNote (noteOf (pitchB, 1.0, 1.0));
    roll.syncFromModel ();
    // The middle of the note in time and two pixels below the top of its row: well inside the
    // body, away from both ends.
    const juce::Point<float> onA (g.beatToX (1.5), g.noteNumberToY (pitchA) + 2.0f);

    roll.mouseDown (event (onA, left));
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a}));
    // Read while the button is down: the press on a note picks it as the source for chords and
    // starts a move, and it arms no placement that the release could carry out.
    EXPECT_EQ (roll.clicks.stamp.chordSourceNote, a);
    EXPECT_TRUE (roll.clicks.records.moveActive);
    EXPECT_FALSE (roll.clicks.stamp.placementArmed);
    roll.mouseUp (event (onA, {}));
    EXPECT_EQ (sequence.getNoteCount (), 2) << "no chord";

    // Shift toggles the other note into the selection.
    const juce::Point<float> onB (g.beatToX (1.5), g.noteNumberToY (pitchB) + 2.0f);
    click (onB, Mods (Mods::leftButtonModifier | Mods::shiftModifier));
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a, b}));
    EXPECT_EQ (sequence.getNoteCount (), 2);
}

TEST_F (ChromeFixture, InThePatternsViewTheStampPlacesTheChosenPattern)
{
    auto& library = stampLibrary ();
    // A copy of the whole list, since the library is shared with other tests. It is put back at
    // the end.
    const auto kept = library.stamps;
    Stamp pattern;
    pattern.name = "two";
    // Two notes: the second starts one beat after the first and lies three semitones above it.
    pattern.notes = {StampNote{0.0, 0, 0.0, 1.0, 90, {}, {}, {}, {}}, StampNote{1.0, 3, 0.0, 0.5, 90, {}, {}, {}, {}}};
    library.stamps = {pattern};
    roll.saveAsPattern.patternsViewShown = true;
    roll.saveAsPattern.selectedPatternIndex = 0;
    roll.setTool (5, 0);

    const auto& g = roll.getGeometry ();
    const float y = 300.0f;
    click (juce::Point<float> (400.0f, y));
    ASSERT_EQ (sequence.getNoteCount (), 2);
    const auto notes = roll.getNotes ();
    EXPECT_DOUBLE_EQ (notes[0].start, beatAt (400.0f));
    // Integer division drops the position within the octave. A press on row 67 gives 67 / 12 = 5
    // and 5 * 12 = 60, so the pattern's first note stands on the C at or below the pointer.
    EXPECT_EQ (notes[0].nn, g.yToNoteNumber (y) / 12 * 12) << "whole octaves from the pattern's lowest note";
    EXPECT_EQ (notes[1].nn, g.yToNoteNumber (y) / 12 * 12 + 3);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ()) << "the selection stays as it was";

    // Without a chosen pattern the press arms a chord instead.
    roll.saveAsPattern.selectedPatternIndex = -1;
    roll.mouseDown (event ({800.0f, y}, left));
    EXPECT_TRUE (roll.clicks.stamp.placementArmed);
    roll.mouseUp (event ({800.0f, y}, {}));
    // The two notes of the pattern and the three of a chord: 2 + 3 = 5.
    EXPECT_EQ (sequence.getNoteCount (), 5);
    library.stamps = kept;
    roll.saveAsPattern.patternsViewShown = false;
}

TEST_F (ChromeFixture, APickedPatternMovesByWholeOctavesAndIsPlacedAndHeardWhereItsGhostStands)
{
    auto& library = stampLibrary ();
    const auto kept = library.stamps;
    Stamp pattern;
    pattern.name = "two";
    pattern.notes = {StampNote{0.0, 0, 0.0, 1.0, 90, {}, {}, {}, {}}, StampNote{1.0, 3, 0.0, 0.5, 90, {}, {}, {}, {}}};
    library.stamps = {pattern};
    roll.setTool (5, 0);
    // The palette belongs to the Stamp tool. This call brings it in line with the tool just set,
    // so it exists when it is fetched on the next line.
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->stampPaletteTab = 1;
    palette->repaint ();
    // The card is picked with the mouse, as the user does.
    const auto card = palette->cardRects (palette->layOut ()).at (0).getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    // Built here because the fixture's event function addresses the roll. This press goes to the
    // palette, in the palette's own coordinates.
    const juce::MouseEvent press (juce::Desktop::getInstance ().getMainMouseSource (), card, left,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, palette, palette,
                                  time, card, time, 1, false);
    palette->mouseDown (press);
    palette->mouseUp (press.withNewPosition (card));
    // Only after this sync does the roll take over the pattern that the click chose in the
    // palette.
    roll.stampPalette.sync ();
    ASSERT_TRUE (roll.stampPalette.holdsPattern ());
    ASSERT_NE (roll.audition.heldPreview, nullptr) << "the roll holds the picked pattern";
    EXPECT_EQ (roll.audition.heldPreview->caption, "two");

    bool playing = false;
    std::vector<NoteData> heard;
    double heardFrom = -1.0;
    // A small model of the window's player: one flag says whether it plays, stopping clears the
    // flag, and starting records the notes and the beat they start from.
    roll.onIsPreviewPlaying = [&playing] { return playing; };
    roll.onStopPreview = [&playing] { playing = false; };
    roll.onStartPreview = [&heard, &heardFrom] (const std::vector<NoteData>& notes, double from, double)
    {
        heard = notes;
        heardFrom = from;
        return true;
    };

    const auto& g = roll.getGeometry ();
    const float x = 400.0f;
    // The vertical middle of a row, so that rounding cannot push the pointer into the row beside
    // it.
    const auto yFor = [&g] (int pitch) { return g.noteNumberToY (pitch) + g.pixelsPerRow () * 0.5f; };
    // A C in the middle of the view, and how many whole octaves it lies from middle C.
    const int c = g.yToNoteNumber (g.noteArea ().getCentreY ()) / 12 * 12, o = c - 60;
    ASSERT_EQ (g.yToNoteNumber (yFor (c + 2)), c + 2);
    ASSERT_TRUE (g.noteArea ().contains (x, yFor (c + 12)) && g.noteArea ().contains (x, yFor (c - 1)))
        << "an octave and its neighbours are in view";
    const auto moveTo = [this] (juce::Point<float> p) { roll.mouseMove (event (p, {})); };
    const auto up = juce::KeyPress (juce::KeyPress::upKey, Mods (Mods::ctrlModifier | Mods::shiftModifier), 0);
    const auto down = juce::KeyPress (juce::KeyPress::downKey, Mods (Mods::ctrlModifier | Mods::shiftModifier), 0);

    // Rows inside one octave keep the transposition; crossing a C moves it by 12.
    struct Row
    {
        int pitch, shift;
    };
    // Rows 2, 3 and 11 lie in the same octave and give the same shift; 12 is the next C and adds
    // an octave, and -1 is the B below and takes one away. The return to row 2 shows that the
    // shift depends on where the pointer is and not on how it got there.
    for (const auto& r : {Row{2, 0}, Row{3, 0}, Row{11, 0}, Row{12, 12}, Row{-1, -12}, Row{2, 0}})
    {
        moveTo ({x, yFor (c + r.pitch)});
        EXPECT_EQ (roll.stampPalette.heldPatternShift (), o + r.shift) << "row " << c + r.pitch;
    }
    EXPECT_DOUBLE_EQ (roll.stampPalette.heldPatternBeat (), beatAt (x)) << "the ghost stands on the grid";

    // The ghost's lowest note stands on the C of the pointer's octave, not on the pointer's row.
    auto* layer = roll.stampPalette.ghostLayer ();
    ASSERT_NE (layer, nullptr);
    // Takes a picture of the ghost's layer alone and looks three pixels right of the note's start,
    // in the middle of its row. The point is worked out in the roll's coordinates, so the layer's
    // position is subtracted first. Any alpha at all means the ghost covers the point.
    const auto ghostAt = [&] (int pitch)
    {
        const auto image = layer->createComponentSnapshot (layer->getLocalBounds (), false, 1.0f);
        const juce::Point<float> p (g.beatToX (beatAt (x)) + 3.0f, yFor (pitch));
        const auto local = p - layer->getPosition ().toFloat ();
        return image.getPixelAt ((int) local.x, (int) local.y).getAlpha () > 0;
    };
    EXPECT_TRUE (ghostAt (c));
    EXPECT_FALSE (ghostAt (c + 2));

    // Semitone steps from the keyboard restart the audition where the ghost stands, within +-48.
    playing = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (roll.keyPressed (up));
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), o + 3);
    // Both notes are handed over, moved by the three steps: the first from c to c + 3, the second,
    // three semitones higher in the pattern, to c + 6. Times are on the song's beats, so the
    // second starts one beat after the ghost's.
    ASSERT_EQ (heard.size (), 2u);
    EXPECT_EQ (heard[0].nn, c + 3);
    EXPECT_EQ (heard[1].nn, c + 6);
    EXPECT_DOUBLE_EQ (heard[1].start, beatAt (x) + 1.0);
    EXPECT_DOUBLE_EQ (heardFrom, beatAt (x));
    EXPECT_TRUE (ghostAt (c + 3));
    for (int i = 0; i < 60; ++i)
        roll.keyPressed (up);
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), 48) << "four octaves at most";
    // The range from 48 down to -48 is 96 steps wide, so 200 presses reach the lower limit and
    // then push against it.
    for (int i = 0; i < 200; ++i)
        roll.keyPressed (down);
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), -48);

    // Over the keys the ghost stays where it was; in the note area the pointer's octave replaces the steps.
    moveTo ({(float) g.keysWidth * 0.5f, yFor (c + 2)});
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), -48);
    moveTo ({x, yFor (c + 2)});
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), o);

    // A click places what the ghost shows, keyboard steps included.
    roll.keyPressed (up);
    roll.keyPressed (up);
    // click sends no mouseMove, so the pointer's octave does not replace the two steps taken just
    // before. The pattern lands at c + 2 and c + 5.
    click (juce::Point<float> (x, yFor (c + 2)));
    ASSERT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.getNotes ()[0].nn, c + 2);
    EXPECT_EQ (roll.getNotes ()[1].nn, c + 5);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ()) << "the placement leaves the selection alone";

    // With notes selected the keys are theirs, not the pattern's.
    roll.rollView.selectedNoteIds = {roll.getNotes ()[0].id};
    const int shift = roll.stampPalette.heldPatternShift ();
    roll.keyPressed (up);
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), shift);
    roll.rollView.selectedNoteIds.clear ();
    // The focus is cleared together with the selection, so that neither is left over for the steps
    // that follow.
    roll.rollView.focusedNoteId = -1;

    // The Chords tab, picked with the mouse, holds no pattern; the roll lets it go 450 ms later.
    double now = 50000.0;
    // The roll reads this clock, so the test moves the 450 ms on by hand and calls the timer
    // callback itself. Nothing waits in real time and the limit can be met to the millisecond.
    roll.tick.hiResClock = [&now] { return now; };
    int stops = 0;
    roll.onStopPreview = [&playing, &stops]
    {
        playing = false;
        ++stops;
    };
    playing = true;
    const auto tab = palette->layOut ().chordsTab.getCentre ();
    const juce::MouseEvent tabPress (juce::Desktop::getInstance ().getMainMouseSource (), tab, left,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, palette, palette,
                                     time, tab, time, 1, false);
    palette->mouseDown (tabPress);
    palette->mouseUp (tabPress);
    roll.stampPalette.sync ();
    ASSERT_EQ (palette->stampPaletteTab, 0);
    EXPECT_FALSE (roll.stampPalette.holdsPattern ());
    // The key is refused at once, although the roll still keeps the old preview until its delay is
    // over. Whether keys go to a pattern depends on what the palette holds now.
    EXPECT_FALSE (roll.handleHeldPatternKey (up));
    EXPECT_TRUE (roll.isTimerRunning ()) << "the tick runs to clear it";
    now += 449.0;
    roll.timerCallback ();
    EXPECT_NE (roll.audition.heldPreview, nullptr) << "not before 450 ms";
    EXPECT_TRUE (playing);
    now += 1.0;
    roll.timerCallback ();
    // A second tick after the limit: the pattern is gone by then, and the stop must not be sent
    // again.
    roll.timerCallback ();
    EXPECT_EQ (roll.audition.heldPreview, nullptr);
    EXPECT_FALSE (playing) << "its audition stops";
    EXPECT_EQ (stops, 1) << "once";
    EXPECT_EQ (roll.audition.heldPreviewCaption, "two") << "the caption it had is restored";
    roll.tick.hiResClock = nullptr;
    library.stamps = kept;
    roll.saveAsPattern.patternsViewShown = false;
    roll.saveAsPattern.selectedPatternIndex = -1;
}

TEST_F (ChromeFixture, TheHeldPatternTakesRoutedKeysAndClosingThePaletteEndsItsAudition)
{
    auto& library = stampLibrary ();
    const auto kept = library.stamps;
    Stamp pattern;
    pattern.name = "one";
    // The second note's offset of 120 is there to leave the MIDI range: counted from 60 it would
    // be 180, so what is played must stop at 127.
    pattern.notes = {StampNote{0.5, 0, 0.0, 1.0, 90, {}, {}, {}, {}},
                     StampNote{0.5, 120, 0.0, 1.0, 90, {}, {}, {}, {}}};
    library.stamps = {pattern};
    roll.saveAsPattern.patternsViewShown = true;
    roll.saveAsPattern.selectedPatternIndex = 0;
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_TRUE (roll.stampPalette.holdsPattern ());
    const juce::Point<float> at (400.0f, 300.0f);
    roll.stampPalette.pointerMoved (at);
    // Row 67 gives (5 - 5) * 12 = 0 and row 50 gives (4 - 5) * 12 = -12: whole octaves between the
    // pointer's octave and the one that starts at 60.
    const int octaves = (roll.getGeometry ().yToNoteNumber (at.y) / 12 - 5) * 12;
    ASSERT_EQ (roll.stampPalette.heldPatternShift (), octaves);
    const auto up = juce::KeyPress (juce::KeyPress::upKey, Mods (Mods::ctrlModifier | Mods::shiftModifier), 0);

    // The roll's preview: what plays, how often it was stopped, what it was last handed.
    bool playing = false;
    int stops = 0;
    std::vector<NoteData> started;
    roll.onIsPreviewPlaying = [&playing] { return playing; };
    roll.onStopPreview = [&stops, &playing]
    {
        ++stops;
        playing = false;
    };
    // Starting does not set the playing flag; only the test does. Whether the roll restarts the
    // audition therefore depends on what the test says is playing.
    roll.onStartPreview = [&started] (const std::vector<NoteData>& notes, double, double)
    {
        started = notes;
        return true;
    };

    // With a note selected the keys are the note's.
    roll.rollView.selectedNoteIds = {1};
    // The sequence holds no notes at all here, so it is the non-empty selection itself that keeps
    // the key from the pattern.
    EXPECT_FALSE (roll.handleHeldPatternKey (up));
    roll.rollView.selectedNoteIds.clear ();
    EXPECT_TRUE (roll.handleHeldPatternKey (up));
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), octaves + 1);
    EXPECT_TRUE (started.empty ()) << "a step starts no audition that is not playing";

    // A playing audition restarts at the ghost's beat, transposed as the ghost is, inside 0..127.
    auto held = roll.audition.heldPreview;
    ASSERT_NE (held, nullptr);
    playing = true;
    roll.transposeHeldPattern (1);
    EXPECT_EQ (roll.stampPalette.heldPatternShift (), octaves + 2);
    EXPECT_EQ (roll.audition.heldPreviewSemitones, octaves + 2);
    ASSERT_EQ (started.size (), 2u);
    EXPECT_EQ (started[0].nn, 60 + octaves + 2);
    EXPECT_EQ (started[1].nn, 127);
    // The pattern's first note lies half a beat after the pattern's start. That gap is kept, so
    // the note begins half a beat after the ghost's beat.
    EXPECT_DOUBLE_EQ (started[0].start, beatAt (at.x) + 0.5);

    // Closing the palette stops the held audition and ends the drag.
    struct Case
    {
        // The audition is stopped only when both are true. A player that runs without a held
        // pattern belongs to something else and is left alone, and a silent one gets no stop call.
        bool held, playing;
        int stops;
    };
    for (const auto& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}})
    {
        SCOPED_TRACE (juce::String (c.held ? "held" : "none") + (c.playing ? " playing" : " quiet"));
        roll.panels.statesPanelOpen = false;
        // The round before closed the palette. With the STATES panel shut again, this brings it
        // back, so each row starts with a visible palette.
        roll.stampPalette.sync ();
        ASSERT_TRUE (palette->isVisible ());
        // Its header held: the palette is being moved when it closes.
        const juce::Point<float> header ((float) palette->getWidth () * 0.6f, 4.0f);
        // The point is given in the roll's coordinates and then converted for the palette. It lies
        // four pixels below the palette's top edge, on the strip by which it is moved.
        palette->mouseDown (event (header + palette->getPosition ().toFloat (), left).getEventRelativeTo (palette));
        ASSERT_TRUE (palette->isDragging ());
        roll.audition.heldPreview = c.held ? held : nullptr;
        playing = c.playing;
        stops = 0;
        roll.panels.statesPanelOpen = true;
        roll.closeChordsPalette ();
        EXPECT_FALSE (palette->isVisible ());
        EXPECT_EQ (stops, c.stops);
        EXPECT_FALSE (palette->isDragging ());
    }
    roll.audition.heldPreview = nullptr;
    roll.panels.statesPanelOpen = false;
    library.stamps = kept;
    roll.saveAsPattern.patternsViewShown = false;
}

//============================================================================== lane point menus
namespace
{
// The visible texts in their order. Separators are left out, and without the iterator's second
// argument items inside sub-menus are not listed.
juce::StringArray labelsOf (const juce::PopupMenu& menu)
{
    juce::StringArray labels;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (! it.getItem ().isSeparator)
            labels.add (it.getItem ().text);
    return labels;
}

// Makes lane points a quarter apart from time 0 with the given values, so four values lie at 0,
// 0.25, 0.5 and 0.75.
std::vector<AutomationPoint> lanePoints (std::initializer_list<double> values)
{
    std::vector<AutomationPoint> points;
    double t = 0.0;
    for (const double v : values)
    {
        AutomationPoint p;
        p.t = t, p.v = v;
        points.push_back (p);
        t += 0.25;
    }
    return points;
}
} // namespace

TEST_F (ChromeFixture, TheExpressionPointMenuOffersItsItemsByTheSelection)
{
    const int id = sequence.addNote (noteOf (60, 0.0, 2.0));
    sequence.setPressurePoints (id, lanePoints ({0.5, 0.2, 0.8, 1.0}));
    roll.syncFromModel ();
    auto& menus = roll.laneMenus;

    // Table: selected indexes -> the labels shown.
    struct Case
    {
        // How many points are chosen decides the items: one can have its value copied, two or more
        // can take an LFO, and from three on Simplify is offered as well.
        std::set<int> indexes;
        juce::StringArray labels;
    };
    // Values are stored from 0 to 1 and shown from 0 to 127. The first point's 0.5 is 63.5 on that
    // scale and appears as 64.
    for (const auto& c :
         {Case{{0}, {"Delete 1 point", "Copy value (64)", "Adjust Timing..."}},
          Case{{0, 1}, {"Delete 2 points", "Add LFO...", "Adjust Timing..."}},
          Case{{0, 1, 2}, {"Delete 3 points", "Add LFO...", "Simplify 3 points  (Ctrl+Q)", "Adjust Timing..."}}})
        EXPECT_EQ (labelsOf (menus.buildExpressionPointMenu ({id, 1, c.indexes})), c.labels);

    // Copy, then paste to two points: one undo step, times kept.
    menus.handleExpressionPointMenuResult (2, {id, 1, {3}});
    // The copied value is kept on the lane's own scale; only the label in the next check turns it
    // into 127.
    EXPECT_DOUBLE_EQ (menus.copiedValue, 1.0);
    EXPECT_TRUE (
        labelsOf (menus.buildExpressionPointMenu ({id, 1, {0, 1}})).contains ("Paste value (127) to 2 points"));
    auto undos = sequence.getUndoPushCount ();
    menus.handleExpressionPointMenuResult (3, {id, 1, {0, 1}});
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    const auto& pasted = roll.findCachedNote (id)->PressP;
    ASSERT_EQ (pasted.size (), 4u);
    EXPECT_DOUBLE_EQ (pasted[0].v, 1.0);
    EXPECT_DOUBLE_EQ (pasted[1].v, 1.0);
    EXPECT_DOUBLE_EQ (pasted[1].t, 0.25);
    EXPECT_DOUBLE_EQ (pasted[2].v, 0.8);

    // Deleting all four leaves the first two.
    auto& marks = roll.lanePanel.state ().expressionMarks;
    // Marks the same points as selected in the lane panel. After the delete these indexes would
    // point at other points or at none, so the handler has to clear them together with the owner.
    marks.selectedOwner = id;
    marks.selected = {0, 1, 2, 3};
    undos = sequence.getUndoPushCount ();
    menus.handleExpressionPointMenuResult (1, {id, 1, {0, 1, 2, 3}});
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    const auto& left = roll.findCachedNote (id)->PressP;
    // A pressure lane keeps at least two points. Of four chosen, the two earliest stay, at 0 and
    // 0.25, which the times below confirm.
    ASSERT_EQ (left.size (), 2u);
    EXPECT_DOUBLE_EQ (left[0].t, 0.0);
    EXPECT_DOUBLE_EQ (left[1].t, 0.25);
    EXPECT_TRUE (marks.selected.empty ()) << "the deleted points are no longer selected";
    EXPECT_EQ (marks.selectedOwner, -1);

    // Two points left: Delete does nothing; Add LFO asks for the lane's range.
    undos = sequence.getUndoPushCount ();
    menus.handleExpressionPointMenuResult (1, {id, 1, {0}});
    // A refused delete must not take an undo step either, or the user would undo something that
    // never happened.
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
    menus.handleExpressionPointMenuResult (4, {id, 1, {0, 1}});
    ASSERT_NE (roll.toolWindows.lfoDialog, nullptr) << "Add LFO opens the LFO window on the range";
    EXPECT_EQ (roll.laneLfos.session ().i0, 0);
    EXPECT_EQ (roll.laneLfos.session ().i1, 1);
    EXPECT_EQ (roll.laneLfos.session ().selector, 1);
    roll.lfoWindow.cancel ();

    // Adjust Timing moves the lane's points, not the notes.
    menus.handleExpressionPointMenuResult (6, {id, 1, {0, 1}});
    ASSERT_TRUE (roll.adjustTiming.isOpen ());
    EXPECT_EQ (roll.adjustTiming.selection.adjustTimingTarget, AdjustTimingTarget::expressionPoints);
    EXPECT_EQ (roll.adjustTiming.selection.adjustTimingPoints.size (), 2u);
    EXPECT_EQ (roll.adjustTiming.selection.adjustTimingLane, 1);
    roll.adjustTiming.closeAdjustTimingPanel (false);

    // A note that went makes every item do nothing.
    menus.handleExpressionPointMenuResult (1, {id + 100, 1, {0}});
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
}

TEST_F (ChromeFixture, TheCcPointMenuDeletesDownToOnePointAndAsksForItsLfo)
{
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, lanePoints ({0.1, 0.2, 0.3}));
    roll.syncLanesFromModel ();
    auto& menus = roll.laneMenus;
    EXPECT_EQ (labelsOf (menus.buildCcPointMenu ({lane, {0, 1, 2}})),
               juce::StringArray ({"Delete 3 points", "Add LFO..."}));

    // This goes through the same override as the other menus, so the kind turns up in the
    // fixture's list and nothing is shown.
    menus.showCcPointMenu ({lane, {0, 1, 2}});
    ASSERT_FALSE (menusShown.empty ());
    EXPECT_EQ (menusShown.back (), RollMenus::Kind::lanePoint);

    auto& marks = roll.lanePanel.state ().ccMarks;
    marks.selectedOwner = lane;
    marks.selected = {0, 1, 2};
    const auto undos = sequence.getUndoPushCount ();
    menus.handleCcPointMenuResult (1, {lane, {0, 1, 2}});
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_TRUE (marks.selected.empty ()) << "the deleted points are no longer selected";
    EXPECT_EQ (marks.selectedOwner, -1);
    const auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u);
    // A controller lane may go down to a single point, unlike a note's pressure lane, which keeps
    // two. The first point is the one that stays.
    ASSERT_EQ (lanes[0].CCP.size (), 1u) << "the lane keeps one point";
    EXPECT_DOUBLE_EQ (lanes[0].CCP[0].v, 0.1);

    {
        // The braces end the edit before the roll is synced below. The lane is refilled directly,
        // since the delete above left one point and an LFO range needs more.
        NoteSequence::ScopedEdit edit (sequence);
        edit.editCCLane (lane)->CCP = {{0.0, 0.1}, {1.0, 0.2}, {2.0, 0.3}};
        edit.republishCCLanes ();
    }
    roll.syncLanesFromModel ();
    menus.handleCcPointMenuResult (4, {lane, {0, 2}});
    ASSERT_NE (roll.toolWindows.lfoDialog, nullptr) << "Add LFO opens the LFO window on the lane";
    EXPECT_TRUE (roll.laneLfos.session ().isCcLane ());
    // Indexes 0 and 2 were chosen, without 1. The range runs from the lowest to the highest index,
    // so the point in between is covered too.
    EXPECT_EQ (roll.laneLfos.session ().i1, 2);
    roll.lfoWindow.cancel ();
    menus.handleLaneLfoMenuResult (1, LaneMenus::CcPoints{lane, {1, 2}});
    ASSERT_NE (roll.toolWindows.lfoDialog, nullptr);
    EXPECT_EQ (roll.laneLfos.session ().laneId, lane);
    EXPECT_EQ (roll.laneLfos.session ().i0, 1);
    roll.lfoWindow.cancel ();
}

//============================================================================== alt-click join
TEST_F (ChromeFixture, AltOnTheNextNotesHeadJoinsItToTheNoteWhoseLastPointIsSelected)
{
    roll.setTool (0, 0);
    const auto& g = roll.getGeometry ();
    const int pitch = g.yToNoteNumber (300.0f);
    const Mods altLeft (Mods::leftButtonModifier | Mods::altModifier);

    // Table: the second note's start, where the press lands in it (fraction of its width) -> outcome.
    struct Case
    {
        double secondStart;
        // A fraction of the second note's length, which is 2 beats: 0.1 presses 0.2 beats into it,
        // on its head, and 0.8 presses 1.6 beats in, past the head.
        double at;
        const char* toast;
        int notesAfter;
    };
    // The second row starts the other note two millionths of a beat before the first one ends.
    // Even that overlap is refused with a message, while a start exactly at the end is joined.
    for (const auto& c :
         {Case{1.0, 0.1, "Joined", 1},
          Case{1.0 - 0.000002, 0.1, "Join: the other note must start after this one ends", 2}, Case{1.0, 0.8, "", 2}})
    {
        sequence.clear ();
        const int a = sequence.addNote (noteOf (pitch, 0.0, 1.0));
        // A curve of two points that rises two semitones by the note's end, which is the row of
        // the second note. Index 1 is its last point, the one the join asks to be selected.
        PitchCurve curve (2);
        curve[0].t = 0.0, curve[1].t = 1.0, curve[1].p = 2.0;
        sequence.setPitchPoints (a, curve);
        const int b = sequence.addNote (noteOf (pitch + 2, c.secondStart, 2.0));
        // The view follows the second note, which the join takes up into the first. Afterwards the
        // followed id must name the note that is left.
        roll.followNoteId = b;
        roll.syncFromModel ();
        roll.rollView.selectedPoints = {{a, 1}};
        // Blanks the message, so that the text of the row before cannot satisfy this row's check.
        roll.showToast ("", 10);
        const auto undos = sequence.getUndoPushCount ();
        const float x = g.beatToX (c.secondStart + 2.0 * c.at);
        roll.mouseDown (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, altLeft));
        roll.mouseUp (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, {}));
        SCOPED_TRACE (c.toast);
        if (c.notesAfter == 1)
        {
            EXPECT_EQ (sequence.getNoteCount (), 1);
            EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
            EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 1u);
            EXPECT_TRUE (roll.rollView.selectedPoints.empty ());
            EXPECT_EQ (roll.notices.toastText (), c.toast);
            EXPECT_EQ (roll.followNoteId, *roll.rollView.selectedNoteIds.begin ())
                << "the camera follows the joined note";
        }
        else if (juce::String (c.toast).isNotEmpty ())
        {
            EXPECT_EQ (sequence.getNoteCount (), 2);
            EXPECT_EQ (roll.notices.toastText (), c.toast);
        }
        else
        {
            EXPECT_EQ (sequence.getNoteCount (), 2) << "beyond the head the press goes on";
            EXPECT_NE (roll.notices.toastText (), "Joined");
        }
    }

    // While an LFO of the first note is edited, the same press on the head joins nothing.
    sequence.clear ();
    const int a = sequence.addNote (noteOf (pitch, 0.0, 1.0));
    PitchCurve curve (2);
    curve[0].t = 0.0, curve[1].t = 1.0, curve[1].p = 2.0;
    sequence.setPitchPoints (a, curve);
    PitchLfo lfo;
    lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0, lfo.dp = 0.5;
    sequence.addPitchLfo (a, lfo);
    const int b = sequence.addNote (noteOf (pitch + 2, 1.0, 2.0));
    roll.syncFromModel ();
    roll.rollView.selectedPoints = {{a, 1}};
    // The edit state names the first note and its LFO with index 0. While that LFO exists, the
    // press must be left to the editing and not be taken as a join.
    roll.rollView.lfo.lfoEditNoteId = a, roll.rollView.lfo.lfoEditIndex = 0;
    roll.showToast ("", 10);
    const float x = g.beatToX (1.2);
    roll.mouseDown (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, altLeft));
    roll.mouseUp (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, {}));
    EXPECT_NE (roll.findCachedNote (b), nullptr) << "no join while the LFO is edited";
    EXPECT_NE (roll.notices.toastText (), "Joined");

    // An LFO edited on a note deleted since is no edit: the next press joins.
    const int gone = sequence.addNote (noteOf (pitch - 5, 4.0, 1.0));
    sequence.addPitchLfo (gone, lfo);
    roll.syncFromModel ();
    roll.rollView.lfo.lfoEditNoteId = gone, roll.rollView.lfo.lfoEditIndex = 0;
    // Removes the note but leaves the edit state pointing at it. The press has to notice that the
    // note is gone and reset the state to -1, or joins would stay blocked.
    sequence.removeNote (gone);
    roll.syncFromModel ();
    roll.rollView.selectedPoints = {{a, 1}};
    roll.mouseDown (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, altLeft));
    roll.mouseUp (event ({x, g.noteNumberToY (pitch + 2) + 2.0f}, {}));
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (roll.notices.toastText (), "Joined");
}

//============================================================================== Pencil lane sub-modes
TEST_F (ChromeFixture, InTheLaneSubModesThePencilAddsAndDragsLanePointsAndDrawsNoNotes)
{
    roll.setTool (0, 0);
    auto& clicks = roll.clicks;
    clicks.pencilSubMode = 2; // pressure
    const auto& g = roll.getGeometry ();
    const int pitch = g.yToNoteNumber (400.0f);
    const int a = sequence.addNote (noteOf (pitch, 1.0, 4.0));
    const int b = sequence.addNote (noteOf (pitch - 3, 6.0, 2.0));
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = a;

    const auto* note = roll.findCachedNote (a);
    // The baseline is where the value 0 lies, and the band above it is five rows high. The value
    // is the distance above the baseline divided by five rows, held between 0 and 1.
    const float y0 = clicks.laneBaseline (*note), r = g.pixelsPerRow ();
    const float x = g.beatToX (2.3);
    const auto undos = sequence.getUndoPushCount ();
    // The lane's point at a time (the lane keeps its own end points too), -1 when none.
    const auto pointAt = [this, a] (double t)
    {
        const auto& lane = roll.findCachedNote (a)->PressP;
        for (int k = 0; k < (int) lane.size (); ++k)
            if (std::abs (lane[(size_t) k].t - t) <= 0.002)
                return k;
        return -1;
    };
    roll.mouseDown (event ({x, y0 - 5.0f * r}, left));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    // Lane times run from 0 to 1 over the note. This one starts at beat 1 and is 4 beats long, so
    // beat 2.3 would be 1.3 / 4 = 0.325 before snapping.
    const double snapped = (roll.snapBeatToGrid (2.3, false) - 1.0) / 4.0;
    const int k = pointAt (snapped);
    ASSERT_GE (k, 0) << "the point lies at the snapped time";
    // Presses arrive on whole pixels: one pixel is 1 / (5 r) of the band.
    const double pixel = 1.0 / (5.0 * r) + 1e-6;
    EXPECT_NEAR (roll.findCachedNote (a)->PressP[(size_t) k].v, 1.0, pixel) << "the band's top edge is 1";
    EXPECT_TRUE (clicks.records.laneDrag.active);
    // The press takes hold of the point it has just added, so the same gesture goes on to drag it
    // without a second press.
    EXPECT_EQ (clicks.records.laneDrag.index, k);
    roll.mouseDrag (event ({x, y0 - 2.5f * r}, left));
    roll.mouseUp (event ({x, y0 - 2.5f * r}, {}));
    EXPECT_NEAR (roll.findCachedNote (a)->PressP[(size_t) k].v, 0.5, pixel) << "the drag sets the value";
    EXPECT_FALSE (clicks.records.laneDrag.active);

    // Shift on the current note's body adds a point; with Alt the time is the pointer's.
    const float x2 = std::round (g.beatToX (3.37));
    click (juce::Point<float> (x2, std::round (y0 + 0.25f * r)),
           Mods (Mods::leftButtonModifier | Mods::altModifier | Mods::shiftModifier));
    // Worked out from the rounded x and without the grid, since Alt switches snapping off.
    // Rounding the x beforehand makes this the same time that a whole-pixel press gives.
    const int k2 = pointAt ((g.xToBeat (x2) - 1.0) / 4.0);
    ASSERT_GE (k2, 0);
    EXPECT_DOUBLE_EQ (roll.findCachedNote (a)->PressP[(size_t) k2].v, 0.0) << "below the baseline the value is 0";

    // Another note's body makes it current; empty grid places nothing.
    click (juce::Point<float> (g.beatToX (7.0), g.noteNumberToY (pitch - 3) + 2.0f));
    // Here a press on a note only changes which note's lane is edited. In this mode the Pencil
    // places no notes, which the count and the message below confirm.
    EXPECT_EQ (roll.rollView.focusedNoteId, b);
    EXPECT_EQ (roll.rollView.selectedNoteIds.count (b), 1u);
    click (juce::Point<float> (g.beatToX (12.0), 300.0f));
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.notices.title (), "Switch to Pitch mode to place notes");
    clicks.pencilSubMode = 0;
}

TEST_F (ChromeFixture, ALanePointDragsInTimeBetweenItsNeighboursAndARightSweepErasesAllButTheFirst)
{
    roll.setTool (0, 0);
    auto& clicks = roll.clicks;
    clicks.pencilSubMode = 1; // pan
    const auto& g = roll.getGeometry ();
    const int pitch = g.yToNoteNumber (400.0f);
    NoteData n = noteOf (pitch, 1.0, 4.0);
    // Five points a quarter of the note apart, all at half height, so one straight line passes
    // through them all.
    n.PanP = {{0.0, 0.5}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}, {1.0, 0.5}};
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    // Returns a copy on purpose: each call looks up the note again, so no reference into the
    // roll's cached notes is held across an edit.
    const auto lane = [this, id] { return roll.findCachedNote (id)->PanP; };
    const float y0 = clicks.laneBaseline (*roll.findCachedNote (id)), r = g.pixelsPerRow ();
    // Where a point is drawn. Point 2 at time 0.5 and value 0.5 lies at beat 1 + 4 * 0.5 = 3, two
    // and a half rows above the baseline.
    const auto pointXY = [&] (int k)
    {
        const auto p = lane ()[(size_t) k];
        return juce::Point<float> (g.beatToX (1.0 + 4.0 * p.t), y0 - 5.0f * r * (float) p.v);
    };

    // Point 2 dragged far right stops short of point 3; the value follows the height: 5 rows
    // up is 1, below the baseline 0. With Alt the time is the pointer's.
    drag (pointXY (2), {g.beatToX (4.9), y0 - 6.0f * r});
    // Beat 4.9 would be time 0.975, beyond point 3 at 0.75. The point stops 0.001 short of it, so
    // the order of the lane is kept and no two points share a time.
    EXPECT_NEAR (lane ()[2].t, 0.749, 1e-9);
    EXPECT_DOUBLE_EQ (lane ()[2].v, 1.0);
    {
        // Alt from the first drag event (Alt at the press is the join's).
        const auto to = juce::Point<float> (std::round (g.beatToX (2.9)), y0 + 2.0f * r);
        const Mods altLeft (Mods::leftButtonModifier | Mods::altModifier);
        roll.mouseDown (event (pointXY (2), left));
        // A step half way, already with Alt held. The press before it has no Alt, since with Alt
        // it would be tried as a join.
        roll.mouseDrag (event ((pointXY (2) + to) * 0.5f, altLeft));
        roll.mouseDrag (event (to, altLeft));
        roll.mouseUp (event (to, {}));
        EXPECT_NEAR (lane ()[2].t, (g.xToBeat (to.x) - 1.0) / 4.0, 1e-6);
        EXPECT_DOUBLE_EQ (lane ()[2].v, 0.0);
    }
    // Two and a half rows up is value 0.5 again. This also brings the point back to the height of
    // the others, which the straight sweep below needs in order to pass over it.
    drag (pointXY (2), {g.beatToX (2.6), y0 - 2.5f * r});
    EXPECT_DOUBLE_EQ (lane ()[2].t, (roll.snapBeatToGrid (2.6, false) - 1.0) / 4.0) << "snapped through the grid";

    // A right sweep along the lane's height erases every point it passes but the first, in one
    // undo step.
    const auto undos = sequence.getUndoPushCount ();
    drag (pointXY (0), pointXY (4), right);
    // The sweep begins on the first point and still leaves it, so the lane never becomes empty.
    EXPECT_EQ (lane ().size (), 1u);
    EXPECT_DOUBLE_EQ (lane ()[0].t, 0.0);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (sequence.getNoteCount (), 1) << "the sweep erased no note";

    // A right click without a drag erases the point under it, never the first.
    sequence.setPanPoints (id, {{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}});
    roll.syncFromModel ();
    const auto before = sequence.getUndoPushCount ();
    click (pointXY (1), right);
    ASSERT_EQ (lane ().size (), 2u);
    EXPECT_DOUBLE_EQ (lane ()[1].t, 1.0);
    EXPECT_EQ (sequence.getUndoPushCount (), before + 1);
    click (pointXY (0), right);
    // The refused click takes no undo step, as the unchanged count on the next line shows.
    EXPECT_EQ (lane ().size (), 2u) << "the first point stays";
    EXPECT_EQ (sequence.getUndoPushCount (), before + 1);
    clicks.pencilSubMode = 0;
}

// The ghost sweep's undo step is taken by its press, over notes or not.
TEST_F (ChromeFixture, ARightDoublePressOnEmptyGridTakesTheSweepsUndoStep)
{
    roll.setTool (0, 0);
    const auto& g = roll.getGeometry ();
    const auto undos = sequence.getUndoPushCount ();
    // There are no notes at all here, so the step cannot come from a changed note. The click count
    // of 2 is what makes this a sweep.
    drag ({g.beatToX (8.0), 400.0f}, {g.beatToX (12.0), 400.0f}, Mods (Mods::rightButtonModifier), 2);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
}

// A cue's start dragged past its loop-back leaves the loop-back where it was, through the release
// too: the cue then loops whole, as the player reads a loop-back at or before the start.
TEST_F (ChromeFixture, ACueStartDraggedPastItsLoopBackKeepsItThroughTheRelease)
{
    test::FakeRollHost host;
    host.playback = PlaybackMode::trigger;
    TriggerCueRecord cue;
    cue.beat = 2.0;
    cue.endBeat = 3.0;
    cue.loopDur = 1.0;
    cue.loopBack = 2.5;
    host.cues = {cue};
    roll.setHost (&host);
    roll.setTool (0, 0);
    roll.ruler.setLoop (60.0, 64.0, true); // its flags out of the way
    const auto& g = roll.getGeometry ();
    const float y = rulerY ();
    // Six pixels beside the cue's beat is near enough to select it. The cue must be selected
    // before the press below can take hold of its start handle.
    click (juce::Point<float> (g.beatToX (2.0) + 6.0f, y));
    ASSERT_EQ (roll.ruler.selectedCue, 0);

    roll.mouseDown (event ({g.beatToX (2.0), y}, left));
    // The last step is at beat 5, past the loop-back at 2.5 and past the old end at 3. The end is
    // carried to 5 + 1 = 6, while the loop-back now lies before the start and keeps its value.
    for (int i = 1; i <= 8; ++i)
        roll.mouseDrag (event ({g.beatToX (2.0 + 3.0 * i / 8.0), y}, left));
    roll.mouseUp (event ({g.beatToX (5.0), y}, {}));
    ASSERT_EQ (host.cues.size (), 1u);
    EXPECT_DOUBLE_EQ (host.cues[0].beat, 5.0);
    EXPECT_DOUBLE_EQ (host.cues[0].endBeat, 6.0);
    EXPECT_DOUBLE_EQ (host.cues[0].loopBack, 2.5) << "the release moved the loop-back into the cue";
    roll.setHost (nullptr);
}
