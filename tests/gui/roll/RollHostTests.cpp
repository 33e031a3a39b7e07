/*
 * Checks both directions between the roll and its host by way of a fake. Tests set the fake's
 * fields, then run a tick, a paint, a gesture or a readout, and look at what the roll took over or
 * at what the fake recorded of the calls it got. The fixture connects the fake before each test
 * and disconnects it afterwards, and its tick() stands in for one timer interval without waiting.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
/** A roll whose only way to the processor is a fake host the test sets up and watches. */
struct HostFixture : test::RollFixture
{
    test::FakeRollHost host;

    HostFixture () { roll.setHost (&host); }
    // The fake is a member of this class and is destroyed before the base's roll, so the roll must
    // drop its pointer here.
    ~HostFixture () override { roll.setHost (nullptr); }

    // Moves the panel animation's last time back by one interval, so the roll sees that much time
    // gone by, and then calls the timer's callback directly.
    void tick ()
    {
        roll.tick.bottomPanelAnimMs -= (juce::uint32) RollTick::intervalMs;
        roll.timerCallback ();
    }
};
} // namespace

TEST_F (HostFixture, TheTickTellsTheHostWhatTheRollKnowsAndReadsWhatItHolds)
{
    sequence.addNote (noteOf (60, 0.0, 1.0).soloed ());
    sequence.addNote (noteOf (64, 1.0, 1.0));
    roll.syncFromModel ();
    tick ();
    EXPECT_EQ (host.soloCountsSet, std::vector<int> ({1})) << "the solo count is told once, when it changes";
    tick ();
    EXPECT_EQ (host.soloCountsSet.size (), 1u);
    ASSERT_FALSE (host.draggingSet.empty ());
    EXPECT_FALSE (host.draggingSet.back ()) << "no gesture: nothing is being dragged";
    EXPECT_GE (host.linkFollows, 2) << "an idle roll lets the Link follow its edits";

    EXPECT_FALSE (roll.isTimerRunning ()) << "idle";
    host.armed = true;
    host.heldNotes = {(juce::uint64) 1 << 62, (juce::uint64) 1 << 3};
    // The idle roll stopped its timer above, so a change in the host is noticed only after the
    // tick is started again.
    roll.tick.restart ();
    tick ();
    EXPECT_TRUE (roll.panels.recArmPanelOpen);
    EXPECT_EQ (roll.tick.heldInputNotes, host.heldNotes);
    EXPECT_TRUE (roll.isTimerRunning ()) << "held keys keep the tick going";

    // A gesture keeps the Link where it is until the gesture ends.
    const int follows = host.linkFollows;
    roll.setActiveGesture (4);
    tick ();
    EXPECT_EQ (host.linkFollows, follows);
    roll.setActiveGesture (0);

    host.armed = false;
    host.heldNotes = {};
    tick ();
    EXPECT_FALSE (roll.panels.recArmPanelOpen);
    EXPECT_FALSE (roll.isTimerRunning ());
}

TEST_F (HostFixture, TheHostsPositionMarksTheRollOnlyInAPlugin)
{
    for (const auto& [plugin, marked] : {std::pair{false, false}, std::pair{true, true}})
    {
        host.plugin = plugin;
        host.hostBeats = 9.0;
        // A value no host position here could have, so the 9.0 of one round can't be mistaken for
        // a result of the next.
        roll.tick.hostMarkerBeat = -1.0e9;
        tick ();
        EXPECT_EQ (roll.tick.hostMarkerBeat == 9.0, marked) << plugin;
    }
    host.hostBeats.reset (); // a host that tells no position leaves the marker alone
    tick ();
    EXPECT_EQ (roll.tick.hostMarkerBeat, 9.0);
}

TEST_F (HostFixture, FollowingTheHostsMarkerRecentresWithinTheScrollLimits)
{
    host.plugin = true;
    roll.rollView.followMode = 1;
    auto& geo = roll.getGeometry ();
    const float v = geo.visibleBeats ();
    // Centring asks for beat - v / 2, and in a view of more than four beats that lies left of the
    // limit in both rounds. The limit is 0, or a quarter of the view before bar one when that is
    // allowed.
    for (const auto& [beforeBarOne, expected] : {std::pair{false, 0.0f}, std::pair{true, -v / 4.0f}})
    {
        geo.viewBeforeBarOne = beforeBarOne;
        geo.scrollX = 40.0f;
        host.hostBeats = beforeBarOne ? 1.0 : 1.5; // a new position each round
        tick ();
        EXPECT_FLOAT_EQ (geo.scrollX, expected)
            << "the marker near beat 1, the view as far left as it may go, " << beforeBarOne;
    }
    // Far enough from the start that no limit applies: the view begins half its width before beat
    // 40.
    host.hostBeats = 40.0;
    tick ();
    EXPECT_FLOAT_EQ (geo.scrollX, 40.0f - v / 2.0f) << "a marker out of the band comes to the middle";
    geo.viewBeforeBarOne = false;
}

TEST_F (HostFixture, GesturesTellTheHostWhenNotesAreDragged)
{
    for (const auto& [kind, dragging] :
         {std::pair{3, true}, std::pair{4, true}, std::pair{12, false}, std::pair{2, false}, std::pair{0, false}})
    {
        roll.setActiveGesture (kind);
        ASSERT_FALSE (host.draggingSet.empty ());
        EXPECT_EQ (host.draggingSet.back (), dragging) << kind;
    }
}

TEST_F (HostFixture, ReadoutsTimelineAndBlocksAskTheHost)
{
    // Bit n of the first word is note n, so bits 60 and 55 are C4 and G3; the notes are listed
    // from the lowest up.
    host.heldNotes = {((juce::uint64) 1 << 60) | ((juce::uint64) 1 << 55), 0};
    EXPECT_EQ (roll.readouts.soundingChordText (), "Chord: C5  |  Notes: G3 C4");
    host.heldNotes = {(juce::uint64) 1 << 60, 0};
    // Bit 0 of the mask makes channel 0 count. Its first note is 60 but it sounds at 62, and the
    // readout names the sounding pitch, D4.
    host.heldChannels.mask = 1;
    host.heldChannels.firstNotes[0] = 60;
    host.heldChannels.pitches[0] = 62.0f; // the channel bent two semitones up
    EXPECT_EQ (roll.readouts.soundingChordText (), "Note: D4");
    host.playback = PlaybackMode::trigger;
    EXPECT_EQ (roll.readouts.soundingChordText (), "") << "trigger playback shows no chord";
    host.heldNotes = {};
    host.heldChannels = {};

    // The host's position stretches the timeline while the pattern plays against it.
    host.hostBeats = 300.0;
    // Playback is still on trigger from above, so the host's 300 beats must not count yet.
    EXPECT_EQ (roll.timelineContentBeats (), 0.0);
    host.playback = PlaybackMode::pattern;
    EXPECT_EQ (roll.timelineContentBeats (), 300.0);

    EXPECT_EQ (roll.modalBlockReason (), "");
    host.recordingTake = true;
    EXPECT_EQ (roll.modalBlockReason (), "Stop recording first");
    // The take is still recording, so this also shows that the Link's reason comes before the
    // recording's.
    host.linked = true;
    EXPECT_EQ (roll.modalBlockReason (), "Switch back from the Link edit first - states are per instance");
}

TEST_F (HostFixture, TheSketchRecordsTheRollChangesReachTheHost)
{
    EXPECT_GE (host.namingCopies, 1) << "the host gets the roll's spelling when it is set";
    EXPECT_EQ (host.namingKey, roll.getNaming ().spellingKey ());
    const int copies = host.namingCopies;
    PianoRollEditor::Scale scale;
    scale.highlight = true;
    scale.root = 3;
    scale.flats = true;
    roll.setScale (scale);
    roll.getNaming ().noteNaming (); // what every label and readout asks first
    EXPECT_GT (host.namingCopies, copies) << "and again whenever the roll spells anew";
    EXPECT_EQ (host.namingKey, roll.getNaming ().spellingKey ());

    roll.rowCard.apply (61, {"Snare", false, 0xFF22C55Eu, false});
    ASSERT_EQ (host.customNotes.count (61), 1u);
    EXPECT_EQ (host.customNotes[61].name, "Snare");

    // Only parameter 6 has a name in the host. Parameter 7 falls back to a number counted from
    // one, hence Param 8.
    host.parameterNames[6] = "Cutoff";
    roll.showParameterLane (6, {});
    roll.showParameterLane (7, {});
    juce::StringArray names;
    for (const auto& lane : roll.getLanes ())
        names.add (lane.name);
    EXPECT_EQ (names, juce::StringArray ({"Cutoff", "Param 8"}));
}

TEST_F (HostFixture, PaintDrawsTheTakesAndTheLinkColourTheHostGives)
{
    roll.setView (0.0f, 40.0f, 4.0f, 4.0f);
    auto& take = host.takes[0];
    take.active = true;
    take.note = 67;
    take.velocity = 100;
    take.startBeat = 0.0;
    take.currentBeat = 4.0;
    const auto& geo = roll.getGeometry ();
    // The middle of the take in both directions: beat 2 of 0 to 4, and the centre of the row of
    // note 67.
    const int x = (int) geo.beatToX (2.0), y = (int) (geo.noteNumberToY (67) + geo.pixelsPerRow () / 2.0f);

    const auto unarmed = paintOnce ().getPixelAt (x, y);
    EXPECT_EQ (host.takeReads, 0) << "nothing is read while the host is not armed";
    host.armed = true;
    const auto armed = paintOnce ().getPixelAt (x, y);
    EXPECT_GT (host.takeReads, 0);
    EXPECT_GT (armed.getGreen (), unarmed.getGreen () + 40) << armed.toString ();
    // The host stays armed, so the take vanishes only because it can't be read; the pixel has to
    // equal the unarmed one.
    host.takesReadable = false; // a take being written while the roll reads draws nothing
    EXPECT_EQ (paintOnce ().getPixelAt (x, y), unarmed);

    host.linked = true;
    host.linkColour = 0xFF3366CCu;
    paintOnce ();
    EXPECT_EQ (roll.rollView.linkEditTint, 0xFF3366CCu);
    host.linked = false;
    paintOnce ();
    EXPECT_EQ (roll.rollView.linkEditTint, 0u);
}

TEST_F (HostFixture, TheHostsTimingFlagTimesThePaint)
{
    // With timing off a paint leaves no record at all, so the entries found after the second paint
    // come from the host's flag.
    paintOnce ();
    EXPECT_TRUE (roll.profile.stepTimes.empty ());
    host.timing = true;
    paintOnce ();
    EXPECT_FALSE (roll.profile.stepTimes.empty ());
    EXPECT_TRUE (roll.tick.timingOn ());
}
