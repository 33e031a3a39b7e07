/*
 * Checks the controller lanes of a note sequence: their names and defaults, their points, and the
 * LFOs anchored to those points by index. Edits go to a working copy, and the audio side reads a
 * published snapshot, so many tests compare version numbers to see whether a call published. Since
 * anchors are indices, a change to the points must also move or drop the LFOs attached to them;
 * several tests follow an anchor by the beat it stood on.
 */
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using quirkstave::test::ap;

namespace
{
// Sets just the two anchor indices. An index of -1 stands for an end that is tied to no point.
LaneLfo lfoBetween (int a0, int a1)
{
    LaneLfo lfo;
    lfo.ai0 = a0;
    lfo.ai1 = a1;
    return lfo;
}

// Replaces all lanes of the sequence with a single one. Its id is fixed at 1, which is what the
// caller gets back.
int laneWithPoints (NoteSequence& seq, const std::vector<AutomationPoint>& points, std::vector<LaneLfo> lfos)
{
    CCAutomationLane lane;
    lane.id = 1;
    lane.CCP = points;
    lane.CCLFO = std::move (lfos);
    seq.setCCLanes ({lane});
    return 1;
}
} // namespace

TEST (CCLanes, ControllerNames)
{
    // Numbers without a name in the table become "CC" and the number, and that also covers values
    // outside 0 to 127 such as 200 and -1.
    const std::pair<int, const char*> cases[] = {
        {0, "Bank Select"},     {1, "Modulation Wheel"}, {3, "CC3"},     {64, "Sustain Pedal"}, {101, "RPN MSB"},
        {120, "All Sound Off"}, {121, "Reset All Ctrl"}, {126, "CC126"}, {200, "CC200"},        {-1, "CC-1"},
    };

    for (const auto& [cc, name] : cases)
        EXPECT_EQ (ccControllerName (cc), juce::String (name)) << cc;
}

TEST (CCLanes, PaletteAndNewLanes)
{
    EXPECT_EQ (laneColourForIndex (0), 0xFF22C55Eu);
    EXPECT_EQ (laneColourForIndex (9), 0xFFF59E0Bu);
    EXPECT_EQ (laneColourForIndex (7), 0xFFA3E635u);

    NoteSequence seq;

    for (int i = 0; i < 3; ++i)
        seq.addCCLane (1, "Mod", 5);

    const auto version = seq.getCCLanesVersion ();
    // Three lanes exist at this point, so the index -1 takes the colour of index 3. Adding a lane
    // raises the version by one.
    const int id = seq.addCCLane (-1, "Bend", -1);
    EXPECT_EQ (id, 4);
    EXPECT_EQ (seq.getCCLanesVersion (), version + 1);

    const auto lanes = seq.getCCLanesCopy ();
    const auto& lane = lanes.back ();
    EXPECT_EQ (lane.color, 0xFFEC4899u) << "a negative index takes the lane count";
    EXPECT_EQ (lane.cc, -1);
    EXPECT_EQ (lane.ch, 1);
    EXPECT_EQ (lane.defVal, 0.5);
    EXPECT_EQ (lane.name, "Bend");
    EXPECT_TRUE (lane.CCP.empty () && lane.CCLFO.empty ());

    auto guard = seq.acquirePublishedCCLanes ();
    EXPECT_EQ (guard.version (), seq.getCCLanesVersion ());
    EXPECT_EQ (guard.lanes ().size (), 4u);
}

TEST (CCLanes, SetLanesRaisesTheNextId)
{
    NoteSequence seq;
    std::vector<CCAutomationLane> lanes (2);
    lanes[0].id = 3;
    lanes[1].id = 9;
    seq.setCCLanes (lanes);
    // The next id follows the highest one loaded, not the number of lanes: 9 gives 10.
    EXPECT_EQ (seq.addCCLane (1, "", 0), 10);
}

TEST (CCLanes, AppendingNothingChangesNothing)
{
    NoteSequence seq;
    const int id = seq.addCCLane (1, "Mod", 0);
    const auto version = seq.getCCLanesVersion ();
    // Neither an empty list nor an unknown lane id raises the version, so readers that compare
    // versions see no change.
    seq.appendCCLanePoints (id, {});
    seq.appendCCLanePoints (99, {ap (1, 1)});
    EXPECT_EQ (seq.getCCLanesVersion (), version);
}

TEST (CCLanes, AppendedPointsMoveLfoAnchors)
{
    struct Case
    {
        const char* what;
        std::vector<AutomationPoint> added;
        int expected0, expected1;
    };

    // Old points at beats 1, 2, 3, 4; the LFO is anchored on 2 and 4 (indices 1 and 3).
    const Case cases[] = {
        {"later points", {ap (5, 0)}, 1, 3},
        {"one earlier point", {ap (0.5, 0)}, 2, 4},
        {"earlier and between", {ap (0.5, 0), ap (1.5, 0), ap (3.5, 0)}, 3, 6},
        {"inserted at the anchor's time sorts after it", {ap (2, 0)}, 1, 4},
        {"given out of order", {ap (3.5, 0), ap (0.2, 0), ap (0.1, 0)}, 3, 6},
    };

    for (const auto& c : cases)
    {
        NoteSequence seq;
        // The second LFO has no anchors, and its -1 must not be shifted as if it were an index.
        const int id = laneWithPoints (seq, {ap (1, 0), ap (2, 0), ap (3, 0), ap (4, 0)},
                                       {lfoBetween (1, 3), lfoBetween (-1, -1)});
        seq.appendCCLanePoints (id, c.added);
        const auto lane = seq.getCCLanesCopy ()[0];

        EXPECT_EQ (lane.CCLFO[0].ai0, c.expected0) << c.what;
        EXPECT_EQ (lane.CCLFO[0].ai1, c.expected1) << c.what;
        EXPECT_EQ (lane.CCP[(size_t) c.expected0].t, 2.0) << c.what << ": still on its point";
        EXPECT_EQ (lane.CCP[(size_t) c.expected1].t, 4.0) << c.what;
        EXPECT_EQ (lane.CCLFO[1].ai0, -1) << c.what;
        EXPECT_TRUE (std::is_sorted (lane.CCP.begin (), lane.CCP.end (), [] (auto& a, auto& b) { return a.t < b.t; }));
    }
}

TEST (CCLanes, FirstPointsOnAnEmptyLaneLeaveAnchorsAlone)
{
    NoteSequence seq;
    const int id = laneWithPoints (seq, {}, {lfoBetween (0, 1)});
    // With no points yet, the anchors 0 and 1 refer to nothing that could move, so they keep their
    // values. The added points are still sorted by time.
    seq.appendCCLanePoints (id, {ap (2, 0), ap (1, 0)});
    const auto lane = seq.getCCLanesCopy ()[0];
    EXPECT_EQ (lane.CCLFO[0].ai0, 0);
    EXPECT_EQ (lane.CCLFO[0].ai1, 1);
    EXPECT_EQ (lane.CCP[0].t, 1.0);
}

TEST (CCLanes, ReanchoringKeepsOrDropsLfosByTheirPoints)
{
    NoteSequence seq;
    const int id = laneWithPoints (seq, {ap (1, 0), ap (2, 0), ap (3, 0)},
                                   {lfoBetween (0, 2), lfoBetween (1, 2), lfoBetween (-1, -1), lfoBetween (0, 7)});
    const auto version = seq.getCCLanesVersion ();

    // The point at beat 2 is gone; 3 moved by less than 1e-6; a point was added in front.
    seq.reanchorCCLaneLfos (id, {ap (0.5, 0), ap (1, 0), ap (3.0000005, 0)});
    const auto lane = seq.getCCLanesCopy ()[0];

    // Only the first LFO survives: its beats 1 and 3 are now at indices 1 and 2. The second lost
    // its point at beat 2, the third had no anchors, and the fourth pointed at index 7 of a
    // three-point lane.
    ASSERT_EQ (lane.CCLFO.size (), 1u);
    EXPECT_EQ (lane.CCLFO[0].ai0, 1);
    EXPECT_EQ (lane.CCLFO[0].ai1, 2);
    EXPECT_EQ (lane.CCP.size (), 3u);
    EXPECT_EQ (seq.getCCLanesVersion (), version + 1);
}

TEST (CCLanes, EditInPlaceReachesTheAudioThreadWithTheNextPublication)
{
    NoteSequence seq;
    const int id = seq.addCCLane (11, "Expression", 0);
    const auto version = seq.getCCLanesVersion ();

    {
        NoteSequence::ScopedEdit edit (seq);
        EXPECT_EQ (edit.editCCLane (99), nullptr);
        EXPECT_EQ (seq.getCCLanesVersion (), version);
        auto* lane = edit.editCCLane (id);
        ASSERT_NE (lane, nullptr);
        lane->defVal = 0.8;
        // Asking for an existing lane raises the version at once, before anything is written,
        // while an unknown id does not. The write stays out of the published snapshot until
        // republishCCLanes, which raises the version again.
        EXPECT_EQ (seq.getCCLanesVersion (), version + 1);
        EXPECT_EQ (seq.acquirePublishedCCLanes ().lanes ()[0].defVal, 0.5) << "the snapshot is untouched";
        edit.republishCCLanes ();
    }

    EXPECT_EQ (seq.acquirePublishedCCLanes ().lanes ()[0].defVal, 0.8);
    EXPECT_EQ (seq.acquirePublishedCCLanes ().version (), version + 2);
}

TEST (CCLanes, ValueAt)
{
    CCAutomationLane lane;
    lane.defVal = 0.3;
    // A lane with neither points nor LFOs gives its default value.
    EXPECT_EQ (lane.valueAt (1.0), 0.3);

    lane.CCP = {ap (0, 0.2), ap (4, 0.6)};
    // Straight line between the points: halfway from 0.2 to 0.6.
    EXPECT_NEAR (lane.valueAt (2.0), 0.4, 1e-9);

    LaneLfo lfo;
    lfo.t0 = 1;
    lfo.t1 = 2;
    lfo.CGP = {ap (1, 0.9), ap (2, 0.9)};
    lane.CCLFO.push_back (lfo);
    // Inside its span from beat 1 to 2, the LFO's own curve replaces the lane's points. Beat 3
    // lies outside, so the line applies again: 0.2 + 0.4 * 3/4 = 0.5.
    EXPECT_NEAR (lane.valueAt (1.5), 0.9, 1e-9);
    EXPECT_NEAR (lane.valueAt (3.0), 0.5, 1e-9);
}

TEST (CCLanes, UndoRestoresLanesWithoutCopyingThem)
{
    NoteSequence seq;
    const int id = seq.addCCLane (1, "Mod", 0);
    seq.appendCCLanePoints (id, {ap (0, 0.1)});
    seq.pushUndoSnapshot ();
    seq.appendCCLanePoints (id, {ap (1, 0.9)});
    const auto version = seq.getCCLanesVersion ();

    seq.undo ();
    // Undo brings the old points back under a new, higher version. Going back to the old number
    // could make a reader that compares versions miss the change.
    EXPECT_EQ (seq.getCCLanesVersion (), version + 1);
    EXPECT_EQ (seq.acquirePublishedCCLanes ().lanes ()[0].CCP.size (), 1u);
}

TEST (CCLanes, RenamingALanePublishesItUnderTheNextVersion)
{
    NoteSequence seq;
    const int id = seq.addCCLane (1, "Mod", 0);
    const auto before = seq.getCCLanesVersion ();

    // An unknown id changes no name and publishes nothing.
    seq.setLaneName (id + 100, "Nobody");
    EXPECT_EQ (seq.getCCLanesVersion (), before);
    EXPECT_EQ (seq.getCCLanesCopy ()[0].name, "Mod");

    seq.setLaneName (id, "Filter");
    EXPECT_EQ (seq.getCCLanesVersion (), before + 1);
    EXPECT_EQ (seq.getCCLanesCopy ()[0].name, "Filter");

    // The rename is already in the snapshot, with no separate call to republish as an edit in
    // place needs.
    auto published = seq.acquirePublishedCCLanes ();
    ASSERT_TRUE (published);
    EXPECT_EQ (published.version (), before + 1);
    EXPECT_EQ (published.lanes ()[0].name, "Filter");
}
