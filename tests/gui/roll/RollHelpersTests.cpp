/*
 * Exercises the roll's helper functions on a real roll: each test writes the roll's public fields,
 * calls one helper or paints once, then reads the fields back. Timers and mouse events are mostly
 * driven by calling their callbacks by hand, so ticks can be counted without waiting; where a
 * posted message matters, the dispatch loop runs for some milliseconds. Several tests change the
 * shared AppSettings instance and put the old values back, because later tests read the same
 * object. Objects local to a test that the roll points at have to be detached, or be deleted on
 * purpose, while the roll is still alive.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/equation/EquationDialog.h"
#include "processor/BlockObservation.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Adds nothing to RollFixture; it gives these tests a suite name of their own while the roll, the
// sequence and paintOnce come from the base.
struct HelperFixture : test::RollFixture
{
};

/** A plain child that counts its own paints, as the editor's status bar does. */
struct CountingOccluder : juce::Component, NativePlayheadOccluder
{
    int paints = 0;
    // The hand-over watches this number for a change, so a test can raise paints by hand and have
    // it count as a repaint.
    int occluderPaintCount () const override { return paints; }
};

// The FloatingToolDialog base is what makes the roll keep a child inside its area; a component
// without it may lie anywhere.
struct Dialog : juce::Component, FloatingToolDialog
{
};
} // namespace

TEST_F (HelperFixture, ChordOctavePairs)
{
    // root and count go in, root2 and extra are expected back. An extra of -1 means that no octave
    // note is added.
    struct Case
    {
        bool doubling, below, lock;
        int root, count, root2, extra;
    };
    // Above, root2 is the root plus 12 and extra is the old root: 60 gives 72 and 60. Below, root2
    // stays and extra is the root minus 12, held at 0 or more: 5 - 12 = -7 becomes 0. Scale Lock
    // moves the extra note only, so 61 still gives 73 while its extra goes to 60.
    const Case cases[] = {
        {true, false, false, 60, 3, 72, 60},  // doubled above: the chord moves up, the root stays
        {true, false, false, 60, 1, 60, -1},  // a single note is never doubled
        {true, true, false, 60, 3, 60, 48},   // the below variant adds the octave under it
        {true, true, false, 5, 3, 5, 0},      // clamped at the bottom
        {false, false, false, 60, 3, 60, -1}, // option off
        {true, false, true, 61, 3, 73, 60},   // Scale Lock on C major: C# lands on its lower neighbour
        {true, true, true, 66, 3, 66, 55},    // F#4-12 = F#3: F and G tie, the fifth wins
    };
    for (const auto& c : cases)
    {
        roll.chordPaletteState.chordBassOn = c.doubling;
        roll.chordPaletteState.chordBassBelow = c.below;
        // Works on a copy of the scale and changes just these two flags, so its root and notes
        // stay as the fixture left them.
        auto s = roll.getScale ();
        s.lock = c.lock;
        s.highlight = c.lock;
        roll.setScale (s);
        const auto [root2, extra] = roll.chordOctavePair (c.root, c.count);
        EXPECT_EQ (root2, c.root2) << c.root << " " << c.count;
        EXPECT_EQ (extra, c.extra) << c.root << " " << c.count;
    }
}

TEST_F (HelperFixture, BarOffsetFollowsTheTimeSignature)
{
    struct Case
    {
        int num, den;
        double firstBar, offset;
    };
    // The offset is (first bar - 1) times the beats in a bar, and a bar has num * 4 / den beats.
    // Bar 3 in 7/8 gives 2 * 3.5 = 7, and bar 0 in 3/4 gives -3. A numerator of 0 or a denominator
    // of 99 counts as four beats a bar, so bar 2 starts at 4 in both.
    for (const auto& c : {Case{4, 4, 1.0, 0.0}, Case{4, 4, 3.0, 8.0}, Case{7, 8, 3.0, 7.0}, Case{3, 4, 0.0, -3.0},
                          Case{0, 4, 2.0, 4.0}, Case{5, 99, 2.0, 4.0}})
    {
        roll.timeSigNumerator = c.num;
        roll.timeSigDenominator = c.den;
        roll.firstBarNumber = c.firstBar;
        EXPECT_DOUBLE_EQ (roll.barOffsetBeats (), c.offset) << c.num << "/" << c.den << " bar " << c.firstBar;
    }
}

TEST_F (HelperFixture, FloatingDialogsArePulledBackOneAxisAtATime)
{
    // Lays the roll out before the area is read, since the positions below are all taken from that
    // area.
    roll.resized ();
    const auto area = roll.getGeometry ().floatingPanelArea ();
    Dialog dialog;
    juce::Component plain;
    // Added without being shown: the roll corrects a dialog's bounds even while it is hidden, so
    // it is in place when it appears.
    roll.addChildComponent (dialog);
    roll.addChildComponent (plain);

    // 150 of its 200 pixels hang over the right edge. Only x is corrected, to right - 200; y keeps
    // its 30 pixels from the top.
    dialog.setBounds (area.getRight () - 50, area.getY () + 30, 200, 100); // off the right edge only
    EXPECT_EQ (dialog.getBounds (), juce::Rectangle<int> (area.getRight () - 200, area.getY () + 30, 200, 100));

    dialog.setBounds (-500, -500, 200, 100);
    EXPECT_EQ (dialog.getPosition (), area.getPosition ());

    // Wider than the area: it keeps its size and is drawn smaller, inside the area, so its
    // buttons can be reached.
    dialog.setBounds (-10, 5, area.getWidth () + 1, 100);
    // getBounds leaves the component's transform out and getBoundsInParent applies it. The first
    // therefore shows the size kept, one pixel too wide, and the second shows the shrunken picture
    // that lies inside the area.
    EXPECT_EQ (dialog.getBounds ().getWidth (), area.getWidth () + 1);
    EXPECT_EQ (dialog.getPosition (), area.getPosition ());
    EXPECT_TRUE (area.contains (dialog.getBoundsInParent ())) << dialog.getBoundsInParent ().toString ();
    dialog.setBounds (-10, 5, 200, 100); // fitting again, it is drawn at its own size
    EXPECT_TRUE (dialog.getTransform ().isIdentity ());

    plain.setBounds (-500, -500, 20, 20);
    EXPECT_EQ (plain.getPosition (), juce::Point<int> (-500, -500));

    // A smaller roll pulls a fitting dialog back in.
    dialog.setBounds (area.getRight () - 200, area.getBottom () - 100, 200, 100);
    // The dialog sits in the bottom right corner of the old area, so a smaller roll leaves it
    // outside on both axes. setSize calls resized at once, and the correction has to happen there
    // without another setBounds.
    roll.setSize (900, 500);
    const auto smaller = roll.getGeometry ().floatingPanelArea ();
    EXPECT_TRUE (smaller.contains (dialog.getBounds ()));
    // Both children live on this test's stack while the roll belongs to the fixture, so they are
    // taken off before they go.
    roll.removeAllChildren ();
}

TEST_F (HelperFixture, TheHandOverWaitsForEveryOccluderToRepaint)
{
    // Held by a unique_ptr because the test deletes it while a hand-over is watching it.
    auto occluder = std::make_unique<CountingOccluder> ();
    roll.addAndMakeVisible (*occluder);
    // An occluder waiting for the hand-over is transparent; starting the hand-over has to bring it
    // back to full alpha.
    occluder->setAlpha (0.0f);
    roll.handOver.pendingOccluders.emplace_back (occluder.get ());
    roll.startOverlayHandOver ();
    auto& h = roll.handOver.overlayHandOver;

    EXPECT_EQ (occluder->getAlpha (), 1.0f); // released at the start
    EXPECT_TRUE (roll.handOver.pendingOccluders.empty ());
    ASSERT_EQ (h.watched.size (), 1u);
    EXPECT_TRUE (h.isTimerRunning ());

    // It never repaints: ready once tick 24 has passed, stopped three ticks later.
    for (int i = 1; i <= 24; ++i)
        h.timerCallback ();
    EXPECT_EQ (h.readyTick, -1);
    h.timerCallback ();
    EXPECT_EQ (h.readyTick, 25);
    h.timerCallback ();
    h.timerCallback ();
    EXPECT_TRUE (h.isTimerRunning ());
    h.timerCallback ();
    EXPECT_FALSE (h.isTimerRunning ());
    EXPECT_TRUE (h.watched.empty ());

    // A repaint makes it ready at once; a deleted occluder counts as repainted.
    roll.handOver.pendingOccluders.emplace_back (occluder.get ());
    // A new start counts from zero again and forgets the earlier readyTick of 25: after one tick
    // it reads -1, and the repaint seen on the second tick makes it 2.
    roll.startOverlayHandOver ();
    h.timerCallback ();
    EXPECT_EQ (h.readyTick, -1);
    ++occluder->paints;
    h.timerCallback ();
    EXPECT_EQ (h.readyTick, 2);

    roll.handOver.pendingOccluders.emplace_back (occluder.get ());
    // The hand-over before this one is still running. With an occluder pending it is started over,
    // which is why the tick that finds the occluder gone is number 1.
    roll.startOverlayHandOver ();
    occluder.reset ();
    h.timerCallback ();
    EXPECT_EQ (h.readyTick, 1);

    // With nothing pending a running hand-over is left alone.
    h.tick = 7;
    roll.startOverlayHandOver ();
    EXPECT_EQ (h.tick, 7);
    // Keeps the still running timer from firing when a later part of the run turns the message
    // loop.
    h.stopTimer ();
}

TEST_F (HelperFixture, HidingTheRollEndsTheOverlayAndLetsGoOfItsOccluders)
{
    CountingOccluder occluder;
    roll.addAndMakeVisible (occluder);
    occluder.setAlpha (0.0f);
    roll.handOver.pendingOccluders.emplace_back (&occluder);
    roll.handOver.handOverPending = true;
    // Pretends that a playhead was drawn at x 120. In both fields -1 stands for nothing drawn, and
    // that is what hiding has to leave.
    roll.painter.playbackCursor.lastPlayheadBeat = 3.0;
    roll.painter.playbackCursor.lastPlayheadX = 120;
    // JUCE reports a visibility change only when the flag really changes, so the roll is shown
    // first to make the hiding count.
    roll.setVisible (true);
    roll.setVisible (false);
    EXPECT_EQ (roll.painter.playbackCursor.lastPlayheadX, -1);
    EXPECT_EQ (roll.painter.playbackCursor.lastPlayheadBeat, -1.0);
    EXPECT_EQ (occluder.getAlpha (), 1.0f);
    EXPECT_TRUE (roll.handOver.pendingOccluders.empty ());
    EXPECT_FALSE (roll.handOver.handOverPending);
    // Letting the occluders go may have started the hand-over's timer, and the occluder is a local
    // that ends with this test.
    roll.handOver.overlayHandOver.stopTimer ();
    roll.resetOverlayState (); // nothing drawn: nothing to do
    EXPECT_EQ (roll.painter.playbackCursor.lastPlayheadX, -1);
}

TEST_F (HelperFixture, OccludersOverThePlayheadAreFoundBeforeThePaint)
{
    CountingOccluder over, beside;
    juce::Component notAnOccluder;
    roll.addAndMakeVisible (over);
    roll.addAndMakeVisible (beside);
    roll.addAndMakeVisible (notAnOccluder);
    roll.resized ();
    const auto strip = roll.playheadStripArea ().toNearestInt ();
    // Lies across the lower 20 pixels of the strip, starting 10 pixels in from its left edge.
    over.setBounds (strip.getX () + 10, strip.getBottom () - 20, 200, 20);
    beside.setBounds (0, 0, 5, 5); // the keys column's corner, above the strip
    // Covers the same pixels as the first child but is no NativePlayheadOccluder, so position
    // alone does not put a child on the list.
    notAnOccluder.setBounds (over.getBounds ());

    // The search runs inside the paint and only its result is kept. The flag asks for a new
    // search, and the paint clears it once the list is up to date.
    roll.handOver.occludersDirty = true;
    paintOnce ();
    EXPECT_FALSE (roll.handOver.occludersDirty);
    ASSERT_EQ (roll.handOver.playheadOccluders.size (), 1u);
    EXPECT_EQ (roll.handOver.playheadOccluders[0].getComponent (), &over);
    roll.removeAllChildren ();
}

TEST_F (HelperFixture, AStaleHoverPointIsDropped)
{
    sequence.setNotes (rollpattern::twelveNotePattern ());
    const int id = sequence.getNotesCopy ()[0].id;
    // Sets a hover point that is valid in every respect. It is described by note id, point index,
    // sequence and the sequence's clear count; each case below spoils one part, and one mismatch
    // is enough to drop it.
    auto hover = [&]
    {
        roll.gestures.hoverPointNoteId = id;
        roll.gestures.hoverPointIndex = 2;
        roll.gestures.hoverPointSequence = &sequence;
        roll.gestures.hoverPointGeneration = sequence.getClearCount ();
    };

    hover ();
    roll.dropStaleHoverPoint ();
    EXPECT_EQ (roll.gestures.hoverPointNoteId, id); // still there

    NoteSequence other;
    roll.gestures.hoverPointSequence = &other;
    roll.dropStaleHoverPoint ();
    EXPECT_EQ (roll.gestures.hoverPointNoteId, -1);
    EXPECT_EQ (roll.gestures.hoverPointIndex, -1);

    hover ();
    // The notes are the same, but the clear count stored by hover() is now out of date, so an id
    // from before can't be taken for a new note.
    sequence.replaceNotesWithNewIds (sequence.getNotesCopy ()); // a new id generation
    roll.dropStaleHoverPoint ();
    EXPECT_EQ (roll.gestures.hoverPointNoteId, -1);

    hover ();
    roll.gestures.hoverPointNoteId = 987654; // a note that is gone
    roll.dropStaleHoverPoint ();
    EXPECT_EQ (roll.gestures.hoverPointIndex, -1);

    // The paint drops it before anything else.
    hover ();
    roll.gestures.hoverPointNoteId = 987654;
    paintOnce ();
    EXPECT_EQ (roll.gestures.hoverPointNoteId, -1);
}

TEST_F (HelperFixture, TheReleaseWatcherRefoldsTheRows)
{
    sequence.setNotes (rollpattern::twelveNotePattern ());
    roll.syncFromModel ();
    auto s = roll.getScale ();
    s.highlight = s.fold = true;
    roll.setScale (s);
    // Asking for the fold does not fold yet: the rows stay where they are until the mouse button
    // is released.
    ASSERT_FALSE (roll.getGeometry ().rowsFolded);

    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    // A release at 0, 0 with no modifier keys, one click and no drag, handed straight to the
    // watcher; no real pointer is involved.
    const juce::MouseEvent up (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                               juce::Time::getCurrentTime (), {}, juce::Time::getCurrentTime (), 1, false);
    roll.foldReleaseWatcher.mouseUp (up);
    EXPECT_TRUE (roll.getGeometry ().rowsFolded);
}

TEST_F (HelperFixture, TheModifierPollStopsOnceThePointerHasLeft)
{
    roll.gestures.hoverTipText = "Tip";
    roll.gestures.hoverTipPainted = true;
    roll.gestures.modTipPoll.startTimer (40);
    // No pointer is over the roll in a test, so a single poll finds it gone, clears the tip and
    // stops its own timer.
    roll.gestures.modTipPoll.timerCallback ();
    EXPECT_FALSE (roll.gestures.modTipPoll.isTimerRunning ());
    EXPECT_TRUE (roll.gestures.hoverTipText.isEmpty ());
    EXPECT_FALSE (roll.gestures.hoverTipPainted);
}

TEST_F (HelperFixture, TheLongPressMenuOpensOnlyWhileTheRollExists)
{
    roll.postNoteMenuLongPress ();
    EXPECT_EQ (roll.menus.noteMenuRequests, 0); // not before the message is delivered
    // Runs the message loop for 20 ms so that the posted call arrives; until then the request
    // count has to stay at 0.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (roll.menus.noteMenuRequests, 1);

    // A second roll on the same sequence, deleted between posting the message and its delivery.
    // The message must notice that its roll is gone.
    auto doomed = std::make_unique<PianoRollEditor> (sequence);
    doomed->postNoteMenuLongPress ();
    doomed.reset ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); // must not touch the gone roll
}

TEST_F (HelperFixture, ACameraDragRemembersWhereItStarted)
{
    roll.getGeometry ().scrollX = 12.0f;
    roll.getGeometry ().scrollY = 40.0f;
    roll.rollView.followMode = 1;
    // Starting gesture 12 stores the scroll position and whether followMode was 0 at that moment.
    // Starting it again with followMode 0 turns the flag on.
    roll.setActiveGesture (12);
    EXPECT_FALSE (roll.gestures.gestureStartedWithoutCamera);
    EXPECT_EQ (roll.gestures.gestureStartScrollX, 12.0f);
    EXPECT_EQ (roll.gestures.gestureStartScrollY, 40.0f);
    roll.rollView.followMode = 0;
    roll.setActiveGesture (12);
    EXPECT_TRUE (roll.gestures.gestureStartedWithoutCamera);
    // Moves the view away from the stored 12, so that a gesture of kind 3 writing the record would
    // show up as 1.
    roll.getGeometry ().scrollX = 1.0f;
    roll.setActiveGesture (3); // other kinds leave the record alone
    EXPECT_EQ (roll.gestures.gestureStartScrollX, 12.0f);
}

TEST_F (HelperFixture, TheBottomPanelSettlesAtItsTarget)
{
    auto& g = roll.getGeometry ();
    // Settled means that the reveal has reached its end: 1 for an open panel, 0 for a closed one.
    // Flipping the open flag at reveal 1 therefore unsettles it until the reveal is back at 0.
    g.expressionPanelOpen = true;
    g.expressionPanelReveal = 0.5f;
    EXPECT_FALSE (roll.bottomPanelSettled ());
    g.expressionPanelReveal = 1.0f;
    EXPECT_TRUE (roll.bottomPanelSettled ());
    g.expressionPanelOpen = false;
    EXPECT_FALSE (roll.bottomPanelSettled ());
    g.expressionPanelReveal = 0.0f;
    EXPECT_TRUE (roll.bottomPanelSettled ());

    EXPECT_FALSE (roll.isExpressionPanelVisible ());
    auto panel = std::make_unique<juce::Component> ();
    roll.addChildComponent (*panel);
    // The roll does not own this panel. Once the panel is deleted the roll has to report it as not
    // visible, not follow a dead pointer.
    roll.toolWindows.expressionPanel = panel.get ();
    EXPECT_FALSE (roll.isExpressionPanelVisible ());
    panel->setVisible (true);
    EXPECT_TRUE (roll.isExpressionPanelVisible ());
    panel.reset ();
    EXPECT_FALSE (roll.isExpressionPanelVisible ());
}

TEST_F (HelperFixture, PlayheadStripAndRepaintWidth)
{
    roll.resized ();
    const auto strip = roll.playheadStripArea ();
    const auto area = roll.getGeometry ().noteArea ();
    EXPECT_EQ (strip.getX (), area.getX ());
    EXPECT_EQ (strip.getWidth (), area.getWidth ());
    // The strip starts above the notes, at the header's timeline row, so the playhead's part in
    // the timeline is repainted along with the line.
    EXPECT_EQ (strip.getY (), (float) (roll.getGeometry ().headerHeight - roll.getGeometry ().headerTimelineRowHeight));
    EXPECT_EQ (strip.getBottom (), 700.0f);
    EXPECT_GE (roll.playheadHalfWidth (), 2);
}

// The strip repainted around the moving playhead must hold all it draws, a picture hung from it
// too, or copies of the picture stay behind.
TEST_F (HelperFixture, ThePlayheadStripHoldsItsPicture)
{
    // The settings object is shared by the whole test run, so the two values are saved here and
    // put back at the end.
    auto& settings = AppSettings::instance ();
    const auto savedSize = settings.playheadImageSize;
    const auto savedAnchor = settings.playheadImageAnchorX;
    EXPECT_EQ (roll.playheadHalfWidth (), 16) << "the line width 2 without a picture";

    struct Case
    {
        const char* svg;
        float size, anchorX;
        int halfWidth;
    };
    const char* wide =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24'><rect width='48' height='24'/></svg>";
    const char* tall =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 12 24'><rect width='12' height='24'/></svg>";
    // The size is the picture's longer side: at 28 the wide one is 28 across and the tall one 14.
    // The half width is the larger part beside the line plus 3, but at least the 16 of the bare
    // line. Anchor 0.25 at size 120 leaves 90 on the right, so 93; the tall picture needs only 7 +
    // 3 = 10 and gets 16.
    const Case cases[] = {
        {wide, 28.0f, 0.5f, 17},   // 14 either side of the line, 3 to spare
        {wide, 28.0f, 0.0f, 31},   // hung by its left edge: all of it to the right
        {wide, 120.0f, 0.25f, 93}, // three quarters of 120 on one side
        {tall, 28.0f, 0.5f, 16},   // 14 wide: the line's own strip is wider
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (roll.playheadPicture.playheadPicture.loadSvgText (c.svg));
        settings.playheadImageSize = c.size;
        settings.playheadImageAnchorX = c.anchorX;
        EXPECT_EQ (roll.playheadHalfWidth (), c.halfWidth) << c.size << " at " << c.anchorX;
    }
    roll.playheadPicture.playheadPicture.clear ();
    settings.playheadImageSize = savedSize;
    settings.playheadImageAnchorX = savedAnchor;
    EXPECT_EQ (roll.playheadHalfWidth (), 16);
}

TEST_F (HelperFixture, TheLinkTintIsTheLinkedInstancesColourAndTheDragFlagReachesTheProcessor)
{
    // A processor sets the interface scale for its kind of host; the later tests expect 100 %.
    auto& settings = AppSettings::instance ();
    const auto keep =
        std::tuple{settings.pluginContext, settings.uiScale, settings.uiScaleFit, settings.uiScaleDefault};
    // Runs when the test ends, also after a failed assertion. It is declared before the two
    // processors, so they are destroyed first and can't change the settings after they were put
    // back.
    const auto restore = juce::ScopeGuard{[&] {
        std::tie (settings.pluginContext, settings.uiScale, settings.uiScaleFit, settings.uiScaleDefault) = keep;
    }};
    QuirkstaveAudioProcessor own, other;
    roll.setHost (&own.getParts ().getRollHost ());
    paintOnce ();
    EXPECT_EQ (roll.rollView.linkEditTint, 0u);

    // The tint is brought up to date by the paint, not by starting or ending the Link, hence a
    // paint before each check.
    own.startNoteLink (&other);
    paintOnce ();
    EXPECT_EQ (roll.rollView.linkEditTint, instanceRegistry ().getInstanceColour (&other));
    EXPECT_NE (roll.rollView.linkEditTint, 0u);
    own.endNoteLink ();
    paintOnce ();
    EXPECT_EQ (roll.rollView.linkEditTint, 0u);

    // The order matters: 12 comes straight after 4, so it also shows that the flag falls back to
    // false when a gesture that drags no notes takes over.
    for (const auto& [kind, dragging] :
         {std::pair{3, true}, std::pair{4, true}, std::pair{12, false}, std::pair{0, false}})
    {
        roll.setActiveGesture (kind);
        EXPECT_EQ (own.getParts ().getObservation ().notesBeingDragged.load (), dragging) << kind;
    }
    // The processors are locals and go before the fixture's roll, so the roll has to let go of the
    // host here.
    roll.setHost (nullptr);
}

TEST_F (HelperFixture, AProfileScopeTimesOnlyWhileTimingIsOn)
{
    std::atomic<bool> timing{false};
    // The roll keeps a pointer to this local flag, so it is set back to nullptr before the test
    // ends.
    roll.tick.timingFlagOverride = &timing;
    static const char* const label = "timer: test scope";
    auto recorded = [&]
    {
        for (const auto& s : roll.profile.stepTimes)
            if (s.label == label)
                return true;
        return false;
    };
    {
        // The braces end the scope before recorded() looks, since a duration exists only once the
        // scope has closed.
        const ProfileScope scope (roll.tick, roll.profile, label);
        EXPECT_FALSE (scope.isActive ());
    }
    EXPECT_FALSE (recorded ());
    timing = true;
    {
        const ProfileScope scope (roll.tick, roll.profile, label);
        EXPECT_TRUE (scope.isActive ());
    }
    EXPECT_TRUE (recorded ());
    roll.tick.timingFlagOverride = nullptr;
}

TEST_F (HelperFixture, TheKeysColumnFitsTheLongestRowName)
{
    auto& settings = AppSettings::instance ();
    const int userWidth = settings.pianoKeyUserWidth;
    // 0 means that the user has set no width, so the column is fitted to the names. With no long
    // names that gives its smallest width, 46.
    settings.pianoKeyUserWidth = 0;
    roll.updateKeysWidth ();
    EXPECT_EQ (roll.getKeysWidth (), 46);

    const juce::String longName ("Floor tom, rimshot and a very long row name");
    roll.rowCard.customNoteSettings[40] = {longName, false, 0xff22c55eu};
    roll.rowCard.customNoteSettings[41] = {"", true, 0xff22c55eu}; // no name: no width
    roll.rowCard.customNoteSettings[42] = {"Kick", false, 0xff22c55eu};
    roll.updateKeysWidth ();
    EXPECT_EQ (roll.getNaming ().rowLabel (42), "Kick"); // the row labels follow the stored settings
    // Measured with the font the labels use, cut to whole pixels and then widened by 10: a text of
    // 201.7 pixels would give 211.
    const int expected =
        (int) RollFonts::installed (currentUiScale ()).get (RollFonts::appBold, 10.0f).getStringWidthFloat (longName)
        + 10;
    // If the name were no wider than the minimum, the next check would pass without any fitting.
    ASSERT_GT (expected, 46);
    EXPECT_EQ (roll.getKeysWidth (), expected);
    EXPECT_EQ (roll.getGeometry ().beatToX (roll.getGeometry ().scrollX), (float) expected); // the grid starts after it

    // A name far wider than any window (a damaged sketch, a pasted text) stops at the limit.
    roll.rowCard.customNoteSettings[43] = {juce::String::repeatedString ("Crash cymbal ", 2000), false, 0xff22c55eu};
    roll.updateKeysWidth ();
    EXPECT_EQ (roll.getKeysWidth (), RollGeometry::keysWidthForNamesMax);
    roll.rowCard.customNoteSettings.erase (43);

    settings.pianoKeyUserWidth = 90; // the width the user dragged wins
    roll.updateKeysWidth ();
    EXPECT_EQ (roll.getKeysWidth (), 90);
    settings.pianoKeyUserWidth = userWidth;
}

TEST_F (HelperFixture, ShowingAnotherSequenceClearsTheSelectionAndStopsTheOldState)
{
    sequence.setNotes (rollpattern::twelveNotePattern ());
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = roll.getNotes ()[0].id;
    roll.rollView.selectedNoteIds = {roll.getNotes ()[1].id};
    roll.rollView.selectedPoints = {{roll.getNotes ()[1].id, 0}};
    roll.gestures.hoverPointNoteId = roll.getNotes ()[1].id;

    // The selection set above has to survive this call, so showing the same sequence again must
    // not run the clearing that a real change does.
    roll.showSequence (sequence, 0.0); // the same pattern at the same start: nothing happens
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 1u);

    NoteSequence::SequenceState state;
    state.id = 3;
    state.notes = std::make_shared<const std::vector<NoteData>> (sequence.getNotesCopy ());
    state.ccLanes = std::make_shared<const std::vector<CCAutomationLane>> ();
    sequence.setStates ({state}, 0, 4);
    // The id is read back from the sequence and not assumed to be the 3 given above.
    const int stateId = sequence.getStates ()->front ().id;
    ASSERT_TRUE (sequence.playStateNotes (stateId));
    ASSERT_EQ (sequence.getPlayingStateId (), stateId);

    NoteSequence other;
    other.addNoteAt (30, 0.0, 1.0);
    roll.showSequence (other, 16.0);
    EXPECT_EQ (&roll.getSequence (), &other);
    EXPECT_EQ (roll.getTimeOffset (), 16.0);
    EXPECT_EQ (roll.rollView.focusedNoteId, -1);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ());
    EXPECT_TRUE (roll.rollView.selectedPoints.empty ());
    EXPECT_EQ (roll.gestures.hoverPointNoteId, -1);
    // 0 means that no state is playing. The sequence the roll has left is the one that must be
    // stopped.
    EXPECT_EQ (sequence.getPlayingStateId (), 0);
    // The roll's notes come from the new sequence without a syncFromModel call by the test.
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    EXPECT_EQ (roll.getNotes ()[0].nn, 30);
}

// The roll's time snap: dotted steps restart at every bar line and never pass it, subdivisions and
// bars round halves away from zero, and a triplet grid lands on k / 3 exactly.
TEST_F (HelperFixture, TheTimeSnapRestartsDottedStepsAtBarsAndRoundsByLinesABeat)
{
    struct Case
    {
        int numerator, division;
        bool triplet, dotted;
        double beat, snapped;
    };
    // Dotted division 1 steps by 1.5 beats from each bar line: 0, 1.5, 3, then 4, 5.5, 7. So 3.9
    // goes to the bar at 4, and 5.0 goes to 5.5, where steps counted on from 0 would give 4.5.
    // Division 3 steps by 0.25: -0.125 is half a step and goes to -0.25. Division 0 is a whole
    // bar: in 3/4, 4.4 is 1.47 bars and gives 3.
    const Case cases[] = {
        {4, 1, false, true, 3.2, 3.0},        {4, 1, false, true, 3.9, 4.0},     {4, 1, false, true, 5.0, 5.5},
        {4, 3, false, false, 1.13, 1.25},     {4, 3, false, false, 1.125, 1.25}, {4, 3, false, false, -0.125, -0.25},
        {3, 0, false, false, 4.4, 3.0},       {3, 0, false, false, 4.6, 6.0},    {4, 2, true, false, 1.6, 5.0 / 3.0},
        {4, 2, true, false, 3.4, 10.0 / 3.0},
    };
    roll.timeSnapping = true;
    roll.timeSigDenominator = 4;
    for (const auto& c : cases)
    {
        roll.timeSigNumerator = c.numerator;
        roll.rollView.gridDivision = c.division;
        roll.rollView.gridTriplet = c.triplet;
        roll.rollView.gridDotted = c.dotted;
        // Compared for exact equality, so a triplet line has to be computed as k / 3; adding up
        // rounded thirds could miss it by the last bit.
        EXPECT_EQ (roll.snapBeatToGrid (c.beat, false), c.snapped) << c.beat << " on division " << c.division;
    }

    // The equation window starts at the playhead snapped the same way.
    roll.timeSigNumerator = 4;
    roll.rollView.gridDivision = 2;
    roll.rollView.gridTriplet = true;
    roll.rollView.gridDotted = false;
    // 1.6 * 3 = 4.8 rounds to 5, so the window has to start at 5 / 3.
    roll.rollView.playheadBeat = 1.6;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('y')));
    auto* panel = dynamic_cast<EquationDialog*> (roll.toolWindows.equationDialog.get ());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->settings.startBeat, 5.0 / 3.0);
    // Closes the window through its own button, then lets the message loop run so that what the
    // closing posted is handled while the roll still exists.
    panel->cancelButton.onClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
}
