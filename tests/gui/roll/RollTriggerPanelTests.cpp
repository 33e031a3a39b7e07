/*
 * Opens the roll's trigger window, presses its painted areas and checks what reaches the
 * processor, played here by a fake host. The window works on its own list of cues: the first edit
 * hands that list to the host, and a cue made from the ruler menu replaces what the window shows.
 * Its areas come from painting, so a press is preceded by a paint into an image. The last test
 * puts a roll on a real screen and drags a cue with the pointer, and it is skipped where no screen
 * is ready.
 */
#include "gui/roll/PianoRollEditor.h"

#include "gui/tools/triggers/MidiTriggerDialog.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct TriggerPanelFixture : test::RollFixture
{
    test::FakeRollHost host;
    // The base class, and roll with it, is built before this member, so the reference can be bound
    // here.
    RollTriggerPanel& panel = roll.triggerPanel;

    TriggerPanelFixture ()
    {
        roll.setHost (&host);
        // Trigger is already the playback mode, so a press on the header's trigger segment counts
        // as a second one and opens the window.
        host.playback = PlaybackMode::trigger;
        paintOnce ();
    }
    MidiTriggerDialog& window ()
    {
        // The window must be open when this is called. ASSERT_NE cannot be used in a function that
        // returns a value, which is why the check is an EXPECT.
        auto* w = panel.window ();
        EXPECT_NE (w, nullptr);
        return *w;
    }
    /** The window's areas after a fresh paint. */
    const MidiTriggerDialog::Areas& painted ()
    {
        auto& w = window ();
        juce::Image image (juce::Image::ARGB, w.getWidth (), w.getHeight (), true);
        juce::Graphics g (image);
        w.paint (g);
        return w.areas ();
    }
    void pressInWindow (juce::Rectangle<float> r, bool right = false)
    {
        auto& w = window ();
        w.pressAt (r.getCentre (), right, ! w.isPoppedOut);
    }
};
} // namespace

TEST_F (TriggerPanelFixture, TheTriggerSegmentPressedAgainOpensTheWindowDockedWithTheFirstCue)
{
    ASSERT_TRUE (roll.playbackHeader.press (roll.playbackHeader.triggerRect.getCentre ()));
    auto& w = window ();
    EXPECT_EQ (w.getParentComponent (), &roll);
    // The left edge comes to 656, and the window is centred in a height of 700.
    EXPECT_EQ (w.getX (), 1200 - 492 - 52);
    EXPECT_EQ (w.getY (), (700 - w.getHeight ()) / 2);
    ASSERT_EQ (w.cues.size (), 1u);
    EXPECT_EQ (w.cues[0].name, "Trigger 1");
    EXPECT_TRUE (w.cues[0].anyKey && w.cues[0].allOctaves);
    EXPECT_TRUE (host.cues.empty ()) << "the processor has no cue until the first edit";

    // The first edit hands the processor the list, the switches and the learn cue.
    pressInWindow (painted ().tieAtLoop);
    ASSERT_EQ (host.cues.size (), 1u);
    EXPECT_TRUE (host.tieAtLoop);
    EXPECT_EQ (host.playback, PlaybackMode::pattern) << "triggers off and nothing listening: AUTO";

    // The ruler strip shows the window's working list with its selected row.
    pressInWindow (painted ().rows[0].row.withTrimmedLeft (200.0f));
    EXPECT_EQ (w.state.selectedRow, 0);
    // The press painted nothing on the roll, and painted() draws the window alone, so the ruler
    // still has the old selection.
    EXPECT_EQ (roll.rollView.timeline.selectedCue, -1) << "not painted yet";
}

TEST_F (TriggerPanelFixture, ListeningKeepsTriggerModeAndClosingDropsTheLearn)
{
    panel.showTriggerList ();
    // A right press on the key starts learning for cue 0. Listening alone is enough to hold
    // trigger mode, with the triggers still off.
    pressInWindow (painted ().rows[0].key, true);
    EXPECT_EQ (host.learnCue, 0);
    EXPECT_EQ (host.playback, PlaybackMode::trigger);
    // Earlier steps may have dropped learns too, so the test looks for one more and not for a
    // total.
    const int drops = host.droppedLearns;
    panel.showTriggerList (); // toggles it closed
    EXPECT_EQ (panel.window (), nullptr);
    EXPECT_EQ (host.learnCue, -1);
    EXPECT_EQ (host.droppedLearns, drops + 1);
    EXPECT_EQ (host.playback, PlaybackMode::pattern);
    // Lets messages posted by the close run while the roll still exists.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (TriggerPanelFixture, ARouteLearnsItsSourceFromTheHostAndClosingDisarmsIt)
{
    host.routes.push_back ({});
    panel.showTriggerList ();
    auto& w = window ();
    ASSERT_EQ (w.routes.size (), 1u);
    // Choice 1 arms the learn for route 0 instead of setting a source directly.
    w.applySourceChoice (0, 1);
    EXPECT_TRUE (host.modLearnArmed);
    // The audio thread took controller 7.
    host.modLearnArmed = false;
    host.modLearnedSource = 5;
    host.modLearnedCc = 7;
    // The window picks up the learned source in its timer; calling it by hand avoids waiting for
    // the timer.
    w.timerTick ();
    EXPECT_EQ (w.routes[0].source, 5);
    EXPECT_EQ (w.routes[0].sourceCC, 7);
    ASSERT_EQ (host.routes.size (), 1u);
    EXPECT_EQ (host.routes[0].source, 5) << "the learned source reaches the processor's routes";
    // Live values are looked up by source and controller, here 5 and 7. The full 127 reads as 1.0.
    host.liveInputs[{5, 7}] = 127;
    EXPECT_DOUBLE_EQ (w.liveInputValue (0), 1.0);

    // Armed again so that closing the window has something to disarm.
    w.applySourceChoice (0, 1);
    EXPECT_TRUE (host.modLearnArmed);
    panel.showTriggerList (); // closes it
    EXPECT_FALSE (host.modLearnArmed);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (TriggerPanelFixture, TheRangeComesFromTheRulerThenTheSelectedNotes)
{
    // With neither a ruler selection nor selected notes, both ends are -1.
    EXPECT_EQ (panel.triggerRangeForSelection (), std::make_pair (-1.0, -1.0));
    sequence.setNotes ({test::noteOf (60, 2.0, 3.0).withId (7), test::noteOf (62, 6.0, 1.0).withId (8),
                        test::noteOf (64, 20.0, 1.0).withId (9)});
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {7, 8};
    // The selected notes cover beats 2 to 5 and 6 to 7, so the range runs from the first start to
    // the last end. Note 9 at beat 20 is not selected and does not stretch it.
    EXPECT_EQ (panel.triggerRangeForSelection (), std::make_pair (2.0, 7.0));
    // The notes stay selected, so this shows that the ruler goes first.
    roll.ruler.selection = {true, 8.0, 16.0};
    EXPECT_EQ (panel.triggerRangeForSelection (), std::make_pair (8.0, 16.0));

    panel.showTriggerList ();
    pressInWindow (painted ().addTrigger);
    // The window's own first cue is sent along with the new one, which therefore sits at index 1.
    // Its length is 16 - 8 = 8 beats.
    ASSERT_EQ (host.cues.size (), 2u);
    EXPECT_DOUBLE_EQ (host.cues[1].beat, 8.0);
    EXPECT_DOUBLE_EQ (host.cues[1].loopDur, 8.0);
}

TEST_F (TriggerPanelFixture, PopsOutOnTopAndDocksBackKeepingTheWindow)
{
    test::makeXErrorsLenient (); // a bare X server lacks the window manager's atoms
    panel.showTriggerList ();
    auto* w = panel.window ();
    // Set by hand so that the end of the test can show the window kept its state while it moved
    // out and back.
    w->state.selectedRow = 0;
    panel.toggleTriggerPopout ();
    ASSERT_NE (panel.popoutWindow (), nullptr);
    EXPECT_TRUE (w->isPoppedOut);
    // The popout holds the same window object and not a copy, as the pointer comparison after
    // docking shows again.
    EXPECT_EQ (panel.popoutWindow ()->getContentComponent (), w);
    EXPECT_EQ (panel.popoutWindow ()->getName (), "MIDI Triggers - Quirkstave");
    EXPECT_EQ (panel.popoutWindow ()->isAlwaysOnTop (), AppSettings::instance ().detachedSynthOnTop);
    panel.popoutWindow ()->closeButtonPressed (); // docks back, does not close
    EXPECT_EQ (panel.popoutWindow (), nullptr);
    EXPECT_EQ (panel.window (), w);
    EXPECT_FALSE (w->isPoppedOut);
    EXPECT_EQ (w->getParentComponent (), &roll);
    EXPECT_EQ (w->state.selectedRow, 0);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (TriggerPanelFixture, ACueMadeFromTheRulerMenuReachesTheOpenWindow)
{
    panel.showTriggerList ();
    roll.ruler.selection = {true, 4.0, 8.0};
    ASSERT_TRUE (roll.loopMenu.makeTriggerFromSelection (50));
    auto& w = window ();
    ASSERT_EQ (w.cues.size (), 1u) << "the processor's list replaces the unsaved first cue";
    EXPECT_EQ (w.cues[0].note, 50);
    // Making the cue also switches the triggers on and selects its row.
    EXPECT_TRUE (w.state.triggerEnabled);
    EXPECT_EQ (w.state.selectedRow, 0);
}

// Under the real pointer: a cue's start dragged past its loop-back leaves the loop-back where it
// was when the button comes up, so the cue loops whole.
TEST (RollClicksWindow, ACueStartDraggedPastItsLoopBackKeepsItWhenTheButtonComesUp)
{
    test::XScreen screen;
    // Leaves before JUCE's GUI is started, which would need the screen.
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Declared after the screen and before the roll, so JUCE shuts down once the roll is gone and
    // while the screen still exists.
    juce::ScopedJuceInitialiser_GUI juce;
    test::FakeRollHost host; // outlives the roll
    host.playback = PlaybackMode::trigger;
    TriggerCueRecord cue;
    // The cue covers beats 2 to 3 and loops back to 2.5, so a start dragged to beat 5 ends up well
    // past the loop-back.
    cue.beat = 2.0, cue.endBeat = 3.0, cue.loopDur = 1.0, cue.loopBack = 2.5;
    host.cues = {cue};
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setHost (&host);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.setTool (0, 0);
    roll.ruler.setLoop (60.0, 64.0, true); // its flags out of the way
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    ASSERT_TRUE (screen.click (roll, {20.0f, 400.0f})); // brings the window to the pointer
    const auto& g = roll.getGeometry ();
    const float y = (float) g.headerHeight - 6.0f;
    // Selects the cue by a click 6 pixels right of its start; the drag below begins on the start
    // itself.
    ASSERT_TRUE (screen.click (roll, {g.beatToX (2.0) + 6.0f, y}));
    ASSERT_EQ (roll.ruler.selectedCue, 0);
    screen.turn (500); // no double click
    // Press, moves and release in runs of their own, the loop turning between them.
    ASSERT_TRUE (screen.at (roll, {g.beatToX (2.0), y}, test::Steps ().press (1)));
    // Moves through beats 3, 4 and 5; the first move already passes the loop-back at 2.5.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE (screen.at (roll, {g.beatToX (2.0 + i), y}, test::Steps ()));
    ASSERT_TRUE (screen.at (roll, {g.beatToX (5.0), y}, test::Steps ().release (1)));
    ASSERT_EQ (host.cues.size (), 1u);
    // Pixels limit how exactly the pointer can hit a beat, so the start gets some room. The length
    // must stay at 1 beat whatever the start turns out to be.
    EXPECT_NEAR (host.cues[0].beat, 5.0, 0.05);
    EXPECT_NEAR (host.cues[0].endBeat, host.cues[0].beat + 1.0, 1e-9);
    EXPECT_DOUBLE_EQ (host.cues[0].loopBack, 2.5) << "the release moved the loop-back into the cue";
    roll.setHost (nullptr);
}
