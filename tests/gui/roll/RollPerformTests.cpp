#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
struct PerformFixture : test::RollFixture
{
    juce::Point<float> mouse;
    juce::ModifierKeys keys;
    PerformFixture ()
    {
        roll.perform.pointer = [this] { return mouse; };
        roll.perform.modifiers = [this] { return keys; };
        roll.rollView.currentTool = 6;
        roll.rollView.isPlaying = true;
        pointAt (62.0);
    }
    void pointAt (double pitch)
    {
        const auto& g = roll.rollView.geometry;
        mouse = {300.0f, g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f};
    }
    bool at (double beat)
    {
        roll.rollView.playheadBeat = beat;
        return roll.perform.step ();
    }
    std::size_t undoDepth ()
    {
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    }
};
} // namespace

TEST_F (PerformFixture, AStrokeBecomesABentNoteWhenThePlayheadJumpsBack)
{
    EXPECT_FALSE (at (1.0)) << "no stroke asked for";
    roll.perform.strokeStartRequest = true;
    EXPECT_TRUE (at (1.0));
    EXPECT_FALSE (roll.perform.strokeStartRequest);
    ASSERT_EQ (roll.perform.stroke.size (), 1u);
    EXPECT_NEAR (roll.perform.stroke[0].pitch, 62.0, 0.05);
    at (1.005); // not 0.01 on: no sample
    EXPECT_EQ (roll.perform.stroke.size (), 1u);
    pointAt (63.0);
    at (1.5);
    pointAt (64.0);
    at (2.0);
    ASSERT_EQ (roll.perform.stroke.size (), 3u);
    const auto depth = undoDepth ();
    at (0.25); // a loop's wrap
    EXPECT_EQ (undoDepth (), depth + 1);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 63) << "the mean pitch";
    EXPECT_DOUBLE_EQ (notes[0].start, 1.0);
    EXPECT_NEAR (notes[0].len, 1.0, 1e-9);
    EXPECT_NEAR (notes[0].exactPitch () + notes[0].pitchOffsetAt (1.0), 64.0, 0.05) << "ends where the stroke did";
    ASSERT_EQ (roll.perform.stroke.size (), 1u) << "a new stroke from the wrap";
    EXPECT_DOUBLE_EQ (roll.perform.stroke[0].beat, 0.25);

    // A stroke shorter than 0.05 beat is dropped; a stopped transport or another tool paints nothing.
    at (0.28);
    at (0.1);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u);
    roll.rollView.isPlaying = false;
    EXPECT_FALSE (at (0.5));
    roll.perform.endStroke ();
    EXPECT_FALSE (roll.perform.strokeActive);
}

TEST_F (PerformFixture, ATakeBeingPaintedBlocksStateSwitchesUntilItEnds)
{
    EXPECT_EQ (roll.modalBlockReason (), "");
    roll.perform.strokeStartRequest = true; // what the tool's press asks for
    ASSERT_TRUE (at (1.0));
    EXPECT_EQ (roll.modalBlockReason (), "Stop recording first");
    pointAt (63.0);
    at (1.5);
    roll.perform.finishStroke (); // the release
    EXPECT_EQ (roll.modalBlockReason (), "");
}

TEST_F (PerformFixture, ShiftRoundsAndScaleLockSnaps)
{
    pointAt (62.3);
    EXPECT_NEAR (roll.perform.pitchAtY (mouse.y, false), 62.3, 0.05);
    EXPECT_DOUBLE_EQ (roll.perform.pitchAtY (mouse.y, true), 62.0);
}

namespace
{
struct StrikeFixture : test::RollFixture
{
    void at (double beat, double now, bool enabled = true)
    {
        roll.rollView.playheadBeat = beat;
        roll.strikeLabels.update (now, enabled);
    }
    std::vector<int> labelled () const
    {
        std::vector<int> ids;
        for (const auto& l : roll.rollView.strikeLabels)
            ids.push_back (l.noteId);
        return ids;
    }
};
} // namespace

TEST_F (StrikeFixture, TheNotesThePlayheadCrossesGetLabelsThatFadeOut)
{
    const int a = sequence.addNoteAt (60, 1.0, 1.0);
    const int bent = sequence.addNoteAt (62, 1.5, 2.0);
    sequence.setPitchPoints (bent, {{0.0, 0.0}, {1.0, 1.0}});
    const int far = sequence.addNoteAt (64, 9.9, 1.0);
    sequence.addNoteAt (65, 5.0, 1.0);
    roll.syncFromModel ();
    roll.rollView.isPlaying = true;
    at (0.9, 0.0);
    EXPECT_TRUE (labelled ().empty ());
    at (1.0, 30.0);
    at (1.6, 60.0);
    EXPECT_EQ (labelled (), (std::vector<int>{a, bent}));
    EXPECT_EQ (roll.rollView.strikeLabels[0].name, "C5");
    // The bent note's label follows its curve but keeps its row.
    at (3.2, 90.0);
    const auto& l = roll.rollView.strikeLabels[1];
    EXPECT_NEAR (l.currentPitch, 62.85, 0.01);
    EXPECT_DOUBLE_EQ (l.strikePitch, 62.0);
    EXPECT_GT (roll.rollView.strikeLabels[0].fadeStartMs, 0.0) << "its note ended";
    // A jump labels only what starts just before where it lands.
    at (9.95, 120.0);
    EXPECT_EQ (labelled ().back (), far);
    EXPECT_EQ (labelled ().size (), 3u);
    // Stopping fades them all; 550 ms later they are gone; the setting off clears at once.
    roll.rollView.isPlaying = false;
    at (9.95, 150.0);
    at (9.95, 699.0);
    EXPECT_EQ (labelled ().size (), 1u) << "the first faded at 90 ms";
    at (9.95, 701.0);
    EXPECT_TRUE (labelled ().empty ());
    roll.rollView.isPlaying = true;
    at (1.0, 800.0);
    at (1.2, 830.0);
    EXPECT_FALSE (labelled ().empty ());
    at (1.3, 860.0, false);
    EXPECT_TRUE (labelled ().empty ());
}

TEST_F (StrikeFixture, NotesAddedOrMovedWhilePlayingAreLabelledWhereTheyNowStart)
{
    const int a = sequence.addNoteAt (60, 1.0, 1.0);
    const int b = sequence.addNoteAt (62, 4.0, 1.0);
    roll.syncFromModel ();
    roll.rollView.isPlaying = true;
    at (0.5, 0.0);
    at (0.6, 30.0);
    // A note recorded just behind the playhead is labelled; one far from it is not.
    const int behind = sequence.addNoteAt (64, 0.55, 1.0);
    sequence.addNoteAt (65, 3.0, 1.0);
    roll.syncFromModel ();
    at (0.8, 60.0);
    EXPECT_EQ (labelled (), (std::vector<int>{behind}));
    // A note moved ahead of the playhead is struck where it now starts, in the notes' order.
    sequence.moveNote (b, 62, 0.9);
    roll.syncFromModel ();
    at (1.0, 90.0);
    EXPECT_EQ (labelled (), (std::vector<int>{behind, a, b}));
    // After a stop nothing counts as new: a note added then is labelled only when crossed.
    roll.rollView.isPlaying = false;
    at (1.0, 120.0);
    const int added = sequence.addNoteAt (67, 0.9, 1.0);
    roll.syncFromModel ();
    roll.rollView.isPlaying = true;
    at (1.2, 150.0);
    const auto ids = labelled ();
    EXPECT_EQ (std::count (ids.begin (), ids.end (), added), 0);
}

TEST_F (StrikeFixture, ALabelRisesOver220MsThenDrifts)
{
    StrikeLabel l;
    l.startBeat = 2.0;
    l.strikePitch = 60.4;
    const auto& g = roll.rollView.geometry;
    float a = 0.0f;
    auto r = strikeLabelBounds (l, 0.0, g, a);
    EXPECT_FLOAT_EQ (a, 1.0f);
    EXPECT_FLOAT_EQ (r.getX (), g.beatToX (2.0) + 2.0f);
    EXPECT_FLOAT_EQ (r.getY (), g.noteNumberToY (60) - 18.0f);
    r = strikeLabelBounds (l, 220.0, g, a);
    EXPECT_NEAR (r.getY (), g.noteNumberToY (60) - 18.0f - 22.0f - 1.98f, 1e-3);
    l.fadeStartMs = 220.0;
    strikeLabelBounds (l, 495.0, g, a);
    EXPECT_NEAR (a, 0.75f, 1e-6) << "1 - (275 / 550)^2";
}

// A stroke cut by the wrap becomes a note that reaches the timeline's end, whether the playhead
// comes back while painting or the button is let go after it came back; the timeline is the
// loop's end (pinned or following the notes) while the marker is live. With the marker ghosted the
// timeline is unbounded: the note ends where the stroke did, not a million beats on, and a release
// after the wrap leaves nothing.
TEST_F (PerformFixture, AStrokeCutByTheWrapReachesTheTimelinesEnd)
{
    struct Case
    {
        const char* what;
        bool loopOn;
        double timelineEnd, pinnedEnd;
        bool releasedAfterWrap;
        double expectedLength; // 0: no note
    };
    const Case cases[] = {
        {"pinned end, wrap while painting", true, 4.0, 4.0, false, 3.0},
        {"end following the notes", true, 8.0, -1.0, false, 7.0},
        {"pinned end, released after the wrap", true, 4.0, 4.0, true, 3.0},
        {"marker ghosted", false, 0.0, 4.0, false, 2.9},
        {"marker ghosted, released after the wrap", false, 0.0, 4.0, true, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sequence.clear ();
        auto& view = roll.rollView;
        view.loopEndBeat = c.pinnedEnd;
        view.loopRangeOn = c.loopOn;
        view.loopRangeStart = 0.0;
        view.loopRangeEnd = c.timelineEnd; // what the editor pushes: its timeline length, the start while ghosted
        roll.perform.strokeStartRequest = true;
        at (1.0);
        pointAt (63.0);
        at (2.0);
        at (3.9);
        if (c.releasedAfterWrap)
        {
            view.playheadBeat = 0.2;
            roll.perform.finishStroke ();
        }
        else
        {
            at (0.0); // the wrap at the loop end
            roll.perform.endStroke ();
        }
        const auto notes = sequence.getNotesCopy ();
        if (c.expectedLength == 0.0)
        {
            EXPECT_TRUE (notes.empty ());
            continue;
        }
        ASSERT_EQ (notes.size (), 1u);
        EXPECT_DOUBLE_EQ (notes[0].start, 1.0);
        EXPECT_NEAR (notes[0].len, c.expectedLength, 1e-9);
        EXPECT_NEAR (notes[0].exactPitch () + notes[0].pitchOffsetAt (1.0), 63.0, 0.05) << "the last pitch carried on";
    }
}

namespace
{
struct PerformPointerFixture : PerformFixture
{
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};
    PerformPointerFixture () { roll.setHost (&host); }
    ~PerformPointerFixture () override { roll.setHost (nullptr); }
    void wheel (float dy)
    {
        juce::MouseWheelDetails w{};
        w.deltaY = dy;
        roll.mouseWheelMove (pointer.event (mouse, {}, false), w);
    }
};
} // namespace

// A release ends the preview as every release of the roll does: the note off and the bend back
// at the centre on channel 16.
TEST_F (PerformPointerFixture, AReleaseEndsThePaintedPreviewWithTheBendCentred)
{
    roll.rollView.playheadBeat = 1.0;
    pointer.press (mouse);
    ASSERT_TRUE (roll.perform.strokeActive);
    pointAt (63.4);
    at (1.5);
    host.guiMidi.clear ();
    pointer.release (mouse);
    bool noteOff = false, centred = false;
    for (const auto& m : host.guiMidi)
    {
        noteOff = noteOff || (m.isNoteOff () && m.getChannel () == 16);
        centred = centred || (noteOff && m.isPitchWheel () && m.getChannel () == 16 && m.getPitchWheelValue () == 8192);
    }
    EXPECT_TRUE (noteOff);
    EXPECT_TRUE (centred) << "channel 16 stays bent after the release";
}

// The wheel sets the expression level only while a take is painted; otherwise it is the roll's.
TEST_F (PerformPointerFixture, TheWheelSetsTheLevelOnlyWhileATakeIsPainted)
{
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('W', {}, 'w')));
    ASSERT_EQ (roll.perform.expressionTarget, 1);
    ASSERT_FALSE (roll.perform.strokeActive);
    wheel (1.0f);
    EXPECT_DOUBLE_EQ (roll.perform.expressionValue, 0.0) << "the level moved with no take being painted";
}
