/*
 * Drives a RhythmDialog through its own fields and handlers, with no real mouse, keyboard or
 * window on screen. The fixture gives each test a fresh temporary folder, builds a dialog over it
 * and counts the preview, apply and cancel callbacks. The tests write MIDI files into that folder
 * and reload, compare computed segments with a table, send presses, keys and wheel turns, and read
 * pixels from a painted image. The interface scale must be set before a dialog is made, because
 * the dialog takes its size from functions that depend on it.
 */
#include "appearance/Theme.h"
#include "gui/tools/generators/RhythmDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tools/edits/RhythmFile.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct RhythmWindow : ::testing::Test
{
    // Declared before the dialog, so the scale is in force while the dialog is built and is
    // released only after the dialog is destroyed.
    test::ScopedUiScale scale{100};
    // Supplies an unused path in the temp area. The constructor turns that path into a directory,
    // and the destructor removes it with whatever the test wrote there.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile ();
    std::unique_ptr<RhythmDialog> dialog;
    int previews = 0, applies = 0, cancels = 0;

    RhythmWindow ()
    {
        folder.createDirectory ();
        makeDialog ();
    }
    ~RhythmWindow () override { folder.deleteRecursively (); }

    void makeDialog ()
    {
        // A new dialog starts without callbacks, so all three are set again each time. The
        // counters belong to the fixture and carry on from the old dialog to the new one.
        dialog = std::make_unique<RhythmDialog> (folder);
        dialog->setSize (rhythmDialogWidth (), rhythmDialogHeight ());
        dialog->onPreview = [this] { ++previews; };
        dialog->onApply = [this] { ++applies; };
        dialog->onCancel = [this] { ++cancels; };
    }
    juce::Point<int> rowCentre (int visibleRow) const
    {
        const auto& list = dialog->listArea;
        // The row is counted from the top of what is shown, not from the first rhythm: with
        // firstVisibleRow at 2, row 0 here lies over rhythm 2.
        return {list.getCentreX (), list.getY () + visibleRow * dialog->rowHeight + dialog->rowHeight / 2};
    }
    void press (juce::Point<int> at) { dialog->mouseDown (test::pressAt (*dialog, at)); }
};

TEST_F (RhythmWindow, ListsTheBuiltInsThenTheUsersRhythmsAndKeepsTheChoiceByName)
{
    // The built-ins fill indexes 0 to 8, so the first file of the user's lands at 9. These are
    // assertions that stop the test, since the lines below index into the lists.
    ASSERT_EQ (dialog->builtInCount, 9);
    ASSERT_EQ (dialog->rhythms.size (), 9u);
    EXPECT_EQ (dialog->rhythmNames[0], "Dotted 8th");
    EXPECT_EQ (dialog->rhythmNames[2], "Off-Beat");
    EXPECT_EQ (dialog->rhythmIndex, 0);

    ASSERT_TRUE (writeRhythmMidiFile (folder.getChildFile ("Mine.mid"), {{0.0, 1.0}, {2.0, 3.0}}));
    dialog->reloadRhythms ();
    ASSERT_EQ (dialog->rhythms.size (), 10u);
    EXPECT_EQ (dialog->rhythmNames[9], "Mine");
    // The second hit ends at beat 3, but the loop is expected to last the full four beats.
    EXPECT_DOUBLE_EQ (dialog->rhythms[9].loopBeats, 4.0);
    ASSERT_EQ (dialog->rhythms[9].hits.size (), 2u);

    dialog->chooseRhythm (9);
    ASSERT_TRUE (writeRhythmMidiFile (folder.getChildFile ("Another.mid"), {{0.0, 2.0}}));
    // Taken after chooseRhythm, which may itself preview, so that only the reload's own preview is
    // measured.
    const int before = previews;
    dialog->reloadRhythms ();
    EXPECT_EQ (dialog->rhythmNames[dialog->rhythmIndex], "Mine") << "kept by name past the new file";
    EXPECT_EQ (previews, before + 1) << "a reload previews the list as it now is";

    folder.getChildFile ("Mine.mid").deleteFile ();
    // With the chosen name gone, the old number must not be kept, as it could now point at another
    // rhythm or past the end.
    dialog->reloadRhythms ();
    EXPECT_EQ (dialog->rhythmIndex, 0) << "gone: back to the first";

    // A file that is no rhythm is left out; the list still opens.
    folder.getChildFile ("Broken.mid").replaceWithText ("not a MIDI file");
    // The constructor reads the folder by itself, with no reload here. Nine built-ins and Another
    // make ten; Broken adds nothing.
    makeDialog ();
    EXPECT_EQ (dialog->rhythms.size (), 10u);
}

TEST_F (RhythmWindow, SegmentsFollowTheChosenRhythmAndTheGap)
{
    // Off-Beat: hits at 0.5 + i .. 0.9 + i over four beats.
    struct Case
    {
        // Rhythm is an index, gap a percentage, and the rest are beats. With a gap of 50 the
        // 0.4-beat hit at 0.5 keeps 0.2, so from a start of 8 it runs 8.5 to 8.7. The indexes -1
        // and 99 lie outside the list and must give no segments.
        int rhythm;
        double gap, start, length;
        std::vector<std::pair<double, double>> expected;
    } cases[] = {
        {2, 0.0, 8.0, 4.0, {{8.5, 8.9}, {9.5, 9.9}, {10.5, 10.9}, {11.5, 11.9}}},
        {2, 50.0, 8.0, 2.0, {{8.5, 8.7}, {9.5, 9.7}}},
        {2, 0.0, 0.0, 1.7, {{0.5, 0.9}, {1.5, 1.7}}}, // cut at the note's end
        {2, 100.0, 0.0, 1.0, {{0.5, 0.51}}},          // never shorter than 0.01 beat
        {2, 0.0, 0.0, 0.25, {}},                      // before the first hit
        {-1, 0.0, 0.0, 4.0, {}},
        {99, 0.0, 0.0, 4.0, {}},
    };
    for (const auto& c : cases)
    {
        // Written straight to the field, so that the out-of-range indexes reach rhythmSegments as
        // they are.
        dialog->rhythmIndex = c.rhythm;
        // Sent synchronously, so the dialog has handled the new gap before the segments are asked
        // for.
        dialog->gapSlider.setValue (c.gap, juce::sendNotificationSync);
        const auto got = dialog->rhythmSegments (c.start, c.length);
        ASSERT_EQ (got.size (), c.expected.size ()) << c.rhythm << " " << c.gap << " " << c.length;
        for (size_t i = 0; i < got.size (); ++i)
        {
            EXPECT_NEAR (got[i].first, c.expected[i].first, 1e-9) << i;
            EXPECT_NEAR (got[i].second, c.expected[i].second, 1e-9) << i;
        }
    }
    // The last gap in the table is 0, after rows with 50 and 100, so the readout must have
    // followed the slider back down.
    EXPECT_EQ (dialog->gapReadout.getText (), "0%");
}

TEST_F (RhythmWindow, RowsKeysAndButtonsChooseApplyAndCancel)
{
    dialog->resized ();
    EXPECT_EQ (dialog->rowAt (rowCentre (2)), 2);
    press (rowCentre (2));
    EXPECT_EQ (dialog->rhythmIndex, 2);
    EXPECT_EQ (previews, 1);
    press (rowCentre (2));
    EXPECT_EQ (previews, 1) << "the same row again previews nothing new";
    press ({dialog->listArea.getCentreX (), dialog->listArea.getBottom () + 4});
    EXPECT_EQ (dialog->rhythmIndex, 2) << "below the list";

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (dialog->rhythmIndex, 3);
    EXPECT_EQ (previews, 2);

    // Nine rows in a list that shows seven: the wheel scrolls, and the rows under the pointer follow.
    ASSERT_EQ (dialog->visibleRows (), 7);
    // Nine rhythms less seven visible rows leave 2 as the highest possible first row, however many
    // turns follow.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    for (int i = 0; i < 5; ++i)
        dialog->mouseWheelMove (test::pressAt (*dialog, rowCentre (0)), wheel);
    EXPECT_EQ (dialog->firstVisibleRow, 2) << "stops with the last row at the bottom";
    EXPECT_EQ (dialog->rowAt (rowCentre (0)), 2);
    // From rhythm 3, three presses reach the top. The other seven are still answered as handled
    // and must stay at 0; wrapping round nine rows would end on 2.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (dialog->rhythmIndex, 0);
    EXPECT_EQ (dialog->firstVisibleRow, 0) << "the chosen row scrolls into view";

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (applies, 1);
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (cancels, 1);
    // The buttons are separate components that act on release, so the event goes to each one
    // directly, at a point in its own coordinates.
    dialog->applyButton.mouseUp (test::pressAt (dialog->applyButton, {4, 4}));
    dialog->cancelButton.mouseUp (test::pressAt (dialog->cancelButton, {4, 4}));
    EXPECT_EQ (applies, 2);
    EXPECT_EQ (cancels, 2);
    EXPECT_EQ (dialog->stepHistory (false), false) << "no history of its own";
}

TEST_F (RhythmWindow, PaintsTheChosenRowWithItsHitsAtEachScale)
{
    for (const int percent : {100, 200})
    {
        // Comes before makeDialog, which asks for the width and height at the current scale: 420
        // wide at 100, 840 at 200.
        test::ScopedUiScale at{percent};
        makeDialog ();
        dialog->chooseRhythm (2);
        dialog->setSummary (3, 12);
        const float s = (float) percent / 100.0f;
        EXPECT_EQ (dialog->getWidth (), (int) (420 * s));
        EXPECT_EQ (dialog->listArea.getY (), (int) (62 * s));
        EXPECT_EQ (dialog->applyButton.getHeight (), (int) (34 * s));
        EXPECT_LE (dialog->applyButton.getBottom (), dialog->getHeight () - (int) (8 * s));

        const auto image = test::paintWindow (*dialog, "rhythm-window-" + juce::String (percent) + ".png");
        // The chosen row is lit; the row above it is not.
        const auto chosen = rowCentre (2), other = rowCentre (1);
        const int nameX = dialog->listArea.getX () + (int) (4 * s);
        EXPECT_NE (image.getPixelAt (nameX, chosen.y), image.getPixelAt (nameX, other.y));
        // Off-Beat's first hit, 0.5..0.9 of a four-beat loop, is an accent bar in its strip.
        const float nameW = std::min (150.0f * s, ((float) dialog->listArea.getWidth () - 4.0f) * 0.4f);
        const float stripX = (float) dialog->listArea.getX () + 2.0f + nameW + 16.0f;
        const float stripW = (float) dialog->listArea.getRight () - 2.0f - 8.0f - stripX;
        // Beat 0.7, the middle of the hit, is 0.7 / 4 = 0.175 of the strip. The next sample, at
        // 0.05, is beat 0.2, before the hit starts.
        const auto hit = image.getPixelAt ((int) (stripX + stripW * 0.175f), chosen.y);
        const auto gap = image.getPixelAt ((int) (stripX + stripW * 0.05f), chosen.y);
        const auto accent = Theme::get ().accent ();
        // The distance is the sum of the three channel differences. The wide space between 40 and
        // 100 leaves room for slight blending without letting a bar and a gap be confused.
        EXPECT_LT (std::abs (hit.getRed () - accent.getRed ()) + std::abs (hit.getGreen () - accent.getGreen ())
                       + std::abs (hit.getBlue () - accent.getBlue ()),
                   40);
        EXPECT_GT (std::abs (gap.getRed () - accent.getRed ()) + std::abs (gap.getGreen () - accent.getGreen ())
                       + std::abs (gap.getBlue () - accent.getBlue ()),
                   100);
    }
}

} // namespace
} // namespace quirkstave
