/*
 * Drives the Rhythm window through a real roll and checks that its live preview, which rewrites
 * the notes in the sequence itself, can be taken back completely. The tests take a text snapshot
 * of the notes, launch the window over the selected notes, then end the preview by Cancel, Apply
 * plus undo, Escape, destroying the roll or showing another pattern, and compare with the
 * snapshot. The undo step count is followed alongside: one step while the window is open, none
 * after a cancel. A selection must be set before a launch, since an empty one opens nothing.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "sketch/NoteXml.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
constexpr int offBeat = 2; // hits at 0.5 + i .. 0.9 + i over four beats

// Holds one long note that the off-beat rhythm cuts and one short note that it misses, on
// different pitches so that notesAt can tell their results apart.
struct RhythmToolFixture : test::RollFixture
{
    juce::TemporaryFile folderName;
    int bent = 0, shortNote = 0;

    RhythmToolFixture ()
    {
        roll.launchers.rhythmsFolder = folderName.getFile ();
        // TemporaryFile picks a name without creating anything, so the folder has to be made here.
        roll.launchers.rhythmsFolder.createDirectory ();
        NoteData a;
        a.nn = 60;
        a.len = 4.0;
        a.vel = 90;
        a.PP = {{0.0, 0.0}, {1.0, 2.0}}; // a ramp up two semitones over the note
        bent = sequence.addNote (a);
        NoteData b;
        b.nn = 64;
        b.start = 8.0;
        b.len = 0.25; // ends before Off-Beat's first hit
        shortNote = sequence.addNote (b);
        roll.syncFromModel ();
        roll.rollView.selectedNoteIds = {bent, shortNote};
    }
    // This body runs before the base fixture's members are destroyed, so the roll is still there
    // to be used. The folder goes recursively because a plain delete fails on one with files in
    // it.
    ~RhythmToolFixture () override
    {
        // Closed windows go on a posted call: let it run while this test's display is still up.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        roll.launchers.rhythmsFolder.deleteRecursively ();
    }

    // Reads the slot afresh on each call, so a null result shows that the roll has let go of the
    // window.
    RhythmDialog* window () const { return roll.toolWindows.rhythmDialog.get (); }
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }
    // The id is part of the text and the notes keep their given order, so notes restored with
    // equal content but new ids or another order would not match.
    static juce::String xmlOf (const std::vector<NoteData>& notes)
    {
        juce::String all;
        for (const auto& n : notes)
            all << test::storedNoteXml (n)->toString () << "|" << n.id << "\n";
        return all;
    }
    // Sorted by start, so that index i is the piece in beat i whatever order the sequence stores
    // them in.
    std::vector<NoteData> notesAt (int pitch) const
    {
        std::vector<NoteData> out;
        for (const auto& n : sequence.getNotesCopy ())
            if (n.nn == pitch)
                out.push_back (n);
        std::sort (out.begin (), out.end (), [] (const auto& x, const auto& y) { return x.start < y.start; });
        return out;
    }
};
} // namespace

TEST_F (RhythmToolFixture, PreviewsTheCutCancelsBackAndAppliesAsOneStep)
{
    const auto before = xmlOf (sequence.getNotesCopy ());
    roll.launchers.showRhythmDialog ();
    ASSERT_NE (window (), nullptr);
    EXPECT_EQ (window ()->getParentComponent (), &roll);
    EXPECT_TRUE (window ()->isVisible ());
    EXPECT_GT (notesAt (60).size (), 1u) << "the first preview comes with the window";

    // A synchronous notification runs the slider's callback before setValue returns, so the
    // preview can be read without running the message loop. Gap 0 keeps each hit at its full 0.4
    // beats.
    window ()->gapSlider.setValue (0.0, juce::sendNotificationSync);
    window ()->chooseRhythm (offBeat);
    const auto pieces = notesAt (60);
    ASSERT_EQ (pieces.size (), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (pieces[(size_t) i].start, 0.5 + i, 1e-9) << i;
        EXPECT_NEAR (pieces[(size_t) i].len, 0.4, 1e-9) << i;
        EXPECT_EQ (pieces[(size_t) i].vel, 90);
        // Each piece bends as the note bent over its part.
        EXPECT_NEAR (pieces[(size_t) i].pitchOffsetAt (0.0), 2.0 * (0.5 + i) / 4.0, 1e-6) << i;
        // For i = 1 the piece covers beats 1.5 to 1.9 of the four-beat ramp, so it runs from 0.75
        // to 0.95 semitones.
        EXPECT_NEAR (pieces[(size_t) i].pitchOffsetAt (1.0), 2.0 * (0.9 + i) / 4.0, 1e-6) << i;
    }
    ASSERT_EQ (notesAt (64).size (), 1u) << "a note the rhythm does not reach stays whole";
    EXPECT_DOUBLE_EQ (notesAt (64)[0].len, 0.25);
    // Counts the notes that were cut, not the two selected. The selection below holds the four
    // pieces plus the uncut note, hence 5.
    EXPECT_EQ (window ()->noteCount, 1);
    EXPECT_EQ (window ()->pieceCount, 4);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 5u) << "the pieces show selected";
    EXPECT_EQ (undoSteps (), 1u) << "the launch's step only";

    window ()->cancel ();
    EXPECT_EQ (window (), nullptr);
    EXPECT_EQ (xmlOf (sequence.getNotesCopy ()), before) << "Cancel leaves the sketch as it was";
    EXPECT_EQ (undoSteps (), 0u);
    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{bent, shortNote}));

    roll.launchers.showRhythmDialog ();
    ASSERT_NE (window (), nullptr);
    window ()->gapSlider.setValue (50.0, juce::sendNotificationSync);
    window ()->chooseRhythm (offBeat);
    window ()->apply ();
    EXPECT_EQ (window (), nullptr);
    ASSERT_EQ (notesAt (60).size (), 4u);
    // With a gap of 50 the 0.4-beat hit keeps 0.2.
    EXPECT_NEAR (notesAt (60)[1].len, 0.2, 1e-9) << "half of each hit gapped";
    EXPECT_EQ (undoSteps (), 1u) << "Apply is one undo step";
    sequence.undo ();
    EXPECT_EQ (xmlOf (sequence.getNotesCopy ()), before);
}

// Escape at the roll is no cancel of the Rhythm window (the roll's list of windows it cancels has
// no Rhythm): the window stays; its own Escape cancels it.
TEST_F (RhythmToolFixture, WhileOpenOtherToolsWaitUndoPausesAndEscapeCancels)
{
    const auto before = xmlOf (sequence.getNotesCopy ());
    roll.launchers.showRhythmDialog ();
    ASSERT_NE (window (), nullptr);
    auto* first = window ();
    roll.launchers.showRhythmDialog ();
    EXPECT_EQ (window (), first) << "a second launch brings the open window forward";

    EXPECT_TRUE (roll.toolWindows.blockIfToolWindowOpen ("Join"));
    EXPECT_EQ (roll.notices.title (), "Join waits while Rhythm is open");
    // False asks for undo. The true result means the request was taken here, and the step count
    // below stays at 1 because the sequence was not undone.
    EXPECT_TRUE (roll.toolWindows.undoRedo (false));
    EXPECT_EQ (roll.notices.toastText (), "Undo is paused while this window is open - Cancel to revert");
    EXPECT_EQ (undoSteps (), 1u);

    roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (window (), first) << "the roll's Escape leaves the window";
    EXPECT_TRUE (first->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (window (), nullptr);
    EXPECT_EQ (xmlOf (sequence.getNotesCopy ()), before);

    // Nothing selected: nothing opens.
    roll.rollView.selectedNoteIds.clear ();
    roll.launchers.showRhythmDialog ();
    EXPECT_EQ (window (), nullptr);
    EXPECT_EQ (undoSteps (), 0u);
}

// A second roll edits the same sequence and is destroyed with its window still open. The check
// follows without a message loop run, so the notes must be back by the time the destructor
// returns.
TEST_F (RhythmToolFixture, ARollThatGoesTakesItsPreviewWithIt)
{
    const auto before = xmlOf (sequence.getNotesCopy ());
    {
        PianoRollEditor other (sequence);
        other.setBounds (0, 0, 800, 500);
        other.launchers.rhythmsFolder = roll.launchers.rhythmsFolder;
        other.syncFromModel ();
        other.rollView.selectedNoteIds = {bent, shortNote};
        other.launchers.showRhythmDialog ();
        ASSERT_NE (other.toolWindows.rhythmDialog, nullptr);
        // Proves that the preview did change the notes, without which the final comparison would
        // pass trivially.
        ASSERT_NE (xmlOf (sequence.getNotesCopy ()), before);
    }
    EXPECT_EQ (xmlOf (sequence.getNotesCopy ()), before);
}

TEST_F (RhythmToolFixture, AnotherPatternTakesBackTheOpenPreviews)
{
    const auto before = xmlOf (sequence.getNotesCopy ());
    NoteSequence other;
    for (const bool arp : {false, true})
    {
        if (arp)
            roll.launchers.showArpDialog ();
        else
            roll.launchers.showRhythmDialog ();
        ASSERT_NE (xmlOf (sequence.getNotesCopy ()), before) << arp;
        roll.showSequence (other, 0.0);
        EXPECT_EQ (roll.toolWindows.rhythmDialog, nullptr);
        EXPECT_EQ (roll.toolWindows.arpDialog, nullptr);
        // Both this and the step count read the pattern the roll has just left, not the one it now
        // shows.
        EXPECT_EQ (xmlOf (sequence.getNotesCopy ()), before) << "the old pattern as it was, " << arp;
        EXPECT_EQ (undoSteps (), 0u) << arp;
        // Readies the roll for the next pass. The last pass needs it too: the other pattern is a
        // local that dies before the fixture's roll.
        roll.showSequence (sequence, 0.0);
        roll.rollView.selectedNoteIds = {bent, shortNote};
    }
}
