/*
 * Opens the ratio tuning window on notes in the roll and checks what it proposes, applies, refuses
 * and lists. The tests add notes through the shared fixture, pass their ids to the function that
 * opens the window, then read its rows or press its controls and look at the notes, the undo depth
 * and the toast. The window belongs to the roll's tool windows and is looked up anew through them,
 * because applying or cancelling can take it away. Closing runs partly on the message loop, which
 * the fixture lets run once more at the end.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollRatioTuning.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/tuning/JiRatioDialog.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;

namespace
{
struct RatioFixture : test::RollNotesFixture
{
    // Closed windows go on the message loop; they are deleted before the loop itself goes.
    ~RatioFixture () override { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
    // Null when no window is open or the cast fails, so the tests assert on it before they read
    // rows.
    JiRatioDialog* window () { return dynamic_cast<JiRatioDialog*> (roll.toolWindows.jiRatioDialog.get ()); }
    juce::StringArray proposals ()
    {
        juce::StringArray out;
        // A negative root row marks a note that hangs on no other. Otherwise the number is the
        // index of the row the ratio is measured from, as in "5/4 from 0".
        for (const auto& r : window ()->rows)
            out.add (r.rootRow < 0 ? juce::String ("root") : r.ratioText + " from " + juce::String (r.rootRow));
        return out;
    }
};

TEST_F (RatioFixture, AChordProposesItsBassAndAMelodyEachNoteFromTheOneBefore)
{
    const int c = add (60, 0.0, 1.0), e = add (64, 0.0, 1.0), g = add (67, 0.0, 1.0);
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {c, e, g});
    ASSERT_NE (window (), nullptr);
    EXPECT_EQ (proposals (), (juce::StringArray{"root", "5/4 from 0", "3/2 from 0"}));
    // 1200 log2 (3 / 2) = 701.955, shown with one decimal as 702.0.
    EXPECT_EQ (window ()->centsText (2), juce::String (juce::CharPointer_UTF8 ("702.0\xc2\xa2")));
    EXPECT_EQ (window ()->getBounds (), roll.getLocalBounds ());

    sequence.clear ();
    // The same outer pitches, now one after the other: 67 is measured from 62, five semitones
    // down, which gives 4/3 from row 1 instead of 3/2 from row 0.
    const int a = add (60, 0.0, 1.0), b = add (62, 1.0, 1.0), d = add (67, 2.0, 1.0);
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {a, b, d});
    EXPECT_EQ (proposals (), (juce::StringArray{"root", "9/8 from 0", "4/3 from 1"}));
}

TEST_F (RatioFixture, ApplyIsOneStepAndTheLinksHold)
{
    const int c = add (60, 0.0, 1.0), g = add (67, 0.0, 1.0);
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {c, g});
    const auto depth = undoDepth ();
    // Return applies the proposals as they stand; a second Return does nothing.
    EXPECT_TRUE (window ()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (roll.notices.toastText (), "1 note tuned by ratio");
    // Either outcome counts as closed: the window is already gone, or it is hidden and still waits
    // to be deleted.
    EXPECT_FALSE (window () != nullptr && window ()->isVisible ());
    const auto fifth = note (g);
    EXPECT_EQ (fifth.jin, 3);
    EXPECT_EQ (fifth.jid, 2);
    // 1200 log2 (3 / 2) = 701.955 cents: 2 cents above the tempered fifth (python3 math).
    EXPECT_NEAR ((fifth.nn + fifth.mp - 60.0) * 100.0, 701.955, 1e-3);

    // Opened on the linked note alone, its root comes in and the link shows.
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {g});
    ASSERT_NE (window (), nullptr);
    EXPECT_EQ (proposals (), (juce::StringArray{"root", "3/2 from 0"}));
    window ()->cancel ();

    ratiotuning::clearRatioTuning (roll.pointerContext, {c, g});
    // Two ids go in but one note is counted: c was the root and carried no ratio of its own.
    EXPECT_EQ (roll.notices.toastText (), "1 note back to plain tuning (they keep their pitch)");
    EXPECT_EQ (note (g).jif, 0);
}

TEST_F (RatioFixture, AnInvalidRatioGreysApplyAndRefusesIt)
{
    const int c = add (60, 0.0, 1.0), e = add (64, 0.0, 1.0);
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {c, e});
    auto* w = window ();
    const auto type = [w] (const juce::String& text)
    {
        // The text is set without a notification and the handler is called by hand, so the change
        // takes effect once and before the next line.
        w->ratioFields[1]->setText (text, false);
        w->ratioFields[1]->onTextChange (); // typing reports on the message loop; here at once
    };
    type ("five");
    EXPECT_EQ (w->centsText (1), "not a ratio");
    EXPECT_FALSE (w->allRowsValid ());
    // Taken after the bad text is typed, so that a refused apply has to leave the count exactly
    // here and the window unfinished.
    const auto depth = undoDepth ();
    w->apply ();
    EXPECT_EQ (undoDepth (), depth);
    EXPECT_FALSE (w->finished);

    // An empty field and another root: the proposal fills in.
    type ({});
    // A combo box reports a change only when the selected id differs. Going to 1 first makes sure
    // that choosing 2 is a change, whatever was selected before.
    w->rootChoosers[1]->setSelectedId (1, juce::sendNotificationSync);
    w->rootChoosers[1]->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (w->rows[1].ratioText, "5/4");
    EXPECT_TRUE (w->allRowsValid ());

    const auto image = paintOnce ();
    test::writePng (image, "tune-from-window");
    // The window is painted alone into an image of its own size, so the button's bounds can be
    // used as pixel positions without an offset.
    juce::Image own (juce::Image::ARGB, w->getWidth (), w->getHeight (), true);
    {
        juce::Graphics g (own);
        w->paintEntireComponent (g, false);
    }
    const auto apply = w->applyButtonBounds ();
    const auto face = own.getPixelAt ((int) apply.getX () + 4, (int) apply.getCentreY ());
    EXPECT_GT (face.getBrightness (), 0.2f) << "the accent face of a valid Apply";
}

// Thirty notes selected out of time order: the first 24 by start come in, and a toast says so. A
// note off its key by a fraction of a semitone is named with its cents.
TEST_F (RatioFixture, ThirtyNotesListTheFirstTwentyFourInTimeAndLabelsCarryCents)
{
    std::set<int> ids;
    std::vector<int> byStart;
    // Added from the latest to the earliest, from beat 14.5 down to 0, so the order of adding is
    // the reverse of the order in time.
    for (int i = 29; i >= 0; --i)
        ids.insert (add (60 + i % 12, 0.5 * i, 0.5));
    for (const auto& n : sequence.getNotesCopy ())
        byStart.push_back (n.id);
    // The starts are half a beat apart and none repeats, so this order has one possible result to
    // compare the rows with.
    std::sort (byStart.begin (), byStart.end (), [this] (int a, int b) { return note (a).start < note (b).start; });
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, ids);
    ASSERT_NE (window (), nullptr);
    // The loop below indexes up to row 23, so a wrong count has to end the test here.
    ASSERT_EQ (window ()->rows.size (), 24u);
    for (size_t r = 0; r < 24; ++r)
        EXPECT_EQ (window ()->rows[r].noteId, byStart[r]) << r;
    EXPECT_EQ (roll.notices.toastText (), "Tune from... shows the first 24 notes");
    window ()->cancel ();

    sequence.clear ();
    const int sharp = add (64, 0.0, 1.0), flat = add (67, 1.0, 1.0), plain = add (60, 2.0, 1.0);
    // Fine tune is in semitones: 0.14 reads as +14 cents and -0.2 as -20. The third note is off by
    // 0.4 cents, which rounds to nothing, so its label stays bare.
    sequence.setNoteFineTune (sharp, 0.14);
    sequence.setNoteFineTune (flat, -0.2);
    sequence.setNoteFineTune (plain, 0.004);
    roll.syncFromModel ();
    ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows, {sharp, flat, plain});
    ASSERT_NE (window (), nullptr);
    juce::StringArray labels;
    for (const auto& r : window ()->rows)
        labels.add (r.label);
    const auto cent = juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (labels,
               (juce::StringArray{roll.getNaming ().rowLabel (64) + " +14" + cent,
                                  roll.getNaming ().rowLabel (67) + " -20" + cent, roll.getNaming ().rowLabel (60)}));
}
} // namespace
