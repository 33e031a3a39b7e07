/*
 * Drives the roll's saved note states through their panel and checks the sequence, the notices and
 * the painted result. Mouse events are built by hand and given to the roll's handlers at
 * rectangles taken from its last paint, so a change has to be painted before the next press. While
 * the roll plays, a switch stays pending until pollStateSwitch finds that the fake host has
 * reported the landing or that the transport has stopped. Chip menus never open: the fixture
 * records their items and callback, and a test chooses an item by calling that callback.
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
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A painted roll with the STATES panel open, pressed through its own mouse handlers. */
struct StatesFixture : test::RollFixture
{
    test::FakeRollHost host;
    std::vector<juce::String> menuItems;
    std::function<void (int)> menuDone;

    StatesFixture ()
    {
        roll.setHost (&host);
        // Replaces the popup with a recorder. Separators are skipped so that menuItems holds just
        // the texts a user could choose, and a new menu overwrites the items and callback of the
        // one before.
        roll.states.menuLauncher = [this] (const juce::PopupMenu& menu, std::function<void (int)> done)
        {
            menuItems.clear ();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
                if (! it.getItem ().isSeparator)
                    menuItems.push_back (it.getItem ().text);
            menuDone = std::move (done);
        };
        // The panel has to be open before this first paint, which gives the tests the rectangles
        // they press.
        roll.panels.statesPanelOpen = true;
        paintOnce ();
    }

    juce::MouseEvent event (juce::Point<float> p, Mods mods, int clicks) const
    {
        // One time and one point serve for both the event and its mouse-down, so it reads as a
        // press without a drag. The click count is passed in, so a double click needs no second
        // press or timing.
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, clicks, false);
    }
    void click (juce::Rectangle<float> r, Mods mods = left, int clicks = 1)
    {
        // An empty rectangle means the target was not laid out. ASSERT leaves just this helper and
        // not the calling test, but the failure is still recorded.
        ASSERT_FALSE (r.isEmpty ());
        roll.mouseDown (event (r.getCentre (), mods, clicks));
        roll.mouseUp (event (r.getCentre (), {}, clicks));
        // Brings the chips and rectangles up to date for the next click.
        paintOnce ();
    }
    // Replaces the live notes with one-beat notes placed end to end and logs them as a state: {60,
    // 64} puts 60 at beat 0 and 64 at beat 1.
    void logNotes (std::initializer_list<int> pitches)
    {
        std::vector<NoteData> notes;
        double t = 0.0;
        for (const int p : pitches)
            notes.push_back (noteOf (p, t++, 1.0));
        sequence.setNotes (notes);
        // The roll keeps its own copy of the notes, which must follow after the sequence is set
        // directly.
        roll.syncFromModel ();
        // A result above 0 means the state was logged; 0 is a refusal, as when Free Transform is
        // pending.
        ASSERT_GT (roll.states.logState ({}), 0);
        paintOnce ();
    }
    // Rows shift when a state is deleted, and the sequence names its current and playing states by
    // id, so tests compare ids. A missing row throws instead of reading past the end.
    int chipId (int row) const { return roll.states.chips.at ((size_t) row).id; }
    std::vector<int> pitches () const
    {
        std::vector<int> out;
        for (const auto& n : sequence.getNotesCopy ())
            out.push_back (n.nn);
        return out;
    }
};
} // namespace

TEST_F (StatesFixture, LogFillsTheListAndTheNinthSaysFull)
{
    EXPECT_EQ (roll.states.chips.size (), 0u);
    const auto emptyHeight = roll.states.panelRect.getHeight ();
    click (roll.states.logRect);
    ASSERT_EQ (sequence.getStates ()->size (), 1u);
    EXPECT_EQ ((*sequence.getStates ())[0].name, "A");
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Logged state A"));
    EXPECT_FLOAT_EQ (roll.states.panelRect.getHeight (), emptyHeight) << "one row, empty or not";
    click (roll.states.logRect, right);
    EXPECT_EQ (sequence.getStates ()->size (), 1u) << "a right press on + LOG does nothing";
    // One state is already there, so seven more clicks reach the limit of eight.
    for (int i = 1; i < 8; ++i)
        click (roll.states.logRect);
    EXPECT_EQ (roll.states.chips.size (), 8u);
    click (roll.states.logRect);
    EXPECT_EQ (sequence.getStates ()->size (), 8u);
    EXPECT_EQ (roll.notices.title (), "States are full");
    EXPECT_EQ (roll.notices.detail (), "8 per pattern - delete one first.");
    EXPECT_FALSE (roll.rollView.notice.hasCloseBox) << "a passing notice, not one to close";
}

TEST_F (StatesFixture, AChipWaitsForTheLoopWhilePlayingAndLandsOnTheReportOrTheStop)
{
    logNotes ({60});
    logNotes ({60, 64});
    // Logging made the second state current, so a click on the first chip is a real switch.
    const int a = chipId (0), b = chipId (1);
    EXPECT_EQ (sequence.getCurrentStateId (), b);

    roll.rollView.isPlaying = true;
    click (roll.states.chips[0].box);
    EXPECT_EQ (sequence.getPlayingStateId (), a) << "pending";
    EXPECT_EQ (host.loopAims, 1) << "the roll's switch waits for the wrap, not the DAW timing";
    EXPECT_EQ (sequence.getCurrentStateId (), b);
    // A poll without a report from the host must leave the switch pending.
    roll.states.pollStateSwitch ();
    EXPECT_EQ (sequence.getCurrentStateId (), b) << "nothing landed yet";
    // The host now reports the landing, but it is the poll after it that makes the state current
    // and loads its notes.
    host.stateLanded = true;
    roll.states.pollStateSwitch ();
    EXPECT_EQ (sequence.getCurrentStateId (), a);
    EXPECT_EQ (pitches (), std::vector<int>{60});
    EXPECT_EQ (roll.getNotes ().size (), 1u) << "the roll's copy follows";

    // This switch is finished the other way: the transport stops while it is pending, and the next
    // poll commits it.
    click (roll.states.chips[1].box);
    EXPECT_EQ (sequence.getPlayingStateId (), b);
    roll.rollView.isPlaying = false;
    roll.states.pollStateSwitch ();
    EXPECT_EQ (sequence.getCurrentStateId (), b) << "a stopped transport commits at the next tick";

    click (roll.states.chips[0].box);
    EXPECT_EQ (sequence.getCurrentStateId (), a) << "stopped: at once";
    // The count stays at 2, one for each click made while playing; the stopped click committed
    // without a poll and aimed at no loop.
    EXPECT_EQ (host.loopAims, 2);

    // isPlaying alone made the earlier clicks wait. With songPlaying set as well, the same click
    // commits at once.
    roll.rollView.isPlaying = true;
    host.songPlaying = true;
    click (roll.states.chips[1].box);
    EXPECT_EQ (sequence.getCurrentStateId (), b) << "the song plays: the switch does not wait";
}

TEST_F (StatesFixture, BlockedModesPauseStatesAndLooseNotesAreKeptOnASwitch)
{
    roll.toolWindows.freeTransformPending = true;
    EXPECT_EQ (roll.states.logState ({}), 0);
    EXPECT_EQ (roll.notices.title (), "States are paused");
    EXPECT_EQ (roll.notices.detail (), "Apply or cancel Free Transform first (Enter / Esc)");
    EXPECT_FALSE (roll.rollView.notice.hasCloseBox);
    // Cleared so that the switches below are not refused for the same reason.
    roll.toolWindows.freeTransformPending = false;

    // Builds logged states with ids from 1 and one note each: state 1 is named A and holds pitch
    // 60, state 8 holds 67. The live pitch 71 used below therefore matches none of them.
    const auto stored = [] (int count)
    {
        NoteSequence::StateList list;
        for (int i = 1; i <= count; ++i)
        {
            NoteSequence::SequenceState st;
            st.id = i;
            st.name = stateDefaultName (i - 1);
            // The notes sit behind a shared pointer to const data, so copying a state into the
            // list shares them and does not duplicate them.
            st.notes = std::make_shared<const std::vector<NoteData>> (std::vector<NoteData>{noteOf (59 + i, 0.0, 1.0)});
            st.logged = true;
            list.push_back (st);
        }
        return list;
    };
    // No state is current and the live notes are stored nowhere: the switch keeps them.
    sequence.setStates (stored (1), 0, 2);
    sequence.setNotes ({noteOf (71, 0.0, 1.0)});
    paintOnce ();
    click (roll.states.chips[0].box);
    EXPECT_EQ (sequence.getCurrentStateId (), 1);
    // A is taken by the stored state, so the kept notes get the next default name.
    EXPECT_EQ (roll.notices.toastText (), "Your notes were kept as state B before switching");

    // With eight states there is no room to keep pitch 71, so the switch is refused as a whole and
    // the current id stays 0.
    sequence.setStates (stored (8), 0, 9);
    sequence.setNotes ({noteOf (71, 0.0, 1.0)});
    paintOnce ();
    click (roll.states.chips[3].box);
    EXPECT_EQ (sequence.getCurrentStateId (), 0);
    EXPECT_EQ (roll.notices.title (), "States are full");
    EXPECT_EQ (roll.notices.detail (), "Your current notes would have nowhere to go - delete a state first.");
    EXPECT_FALSE (roll.rollView.notice.hasCloseBox);
}

TEST_F (StatesFixture, TheChipMenuSwitchesKeepsOneDeletesAndRenames)
{
    // Gives three states, A, B and C, with one note each; C is current as the last one logged.
    logNotes ({60});
    logNotes ({62});
    logNotes ({64});
    click (roll.states.chips[0].box, right);
    EXPECT_EQ (menuItems,
               (std::vector<juce::String>{"Switch now", "Rename...", "Keep this one (drop the others)", "Delete"}));
    roll.rollView.isPlaying = true;
    // The callback takes the item's place in the list above, counted from 1: 1 switches, 3 keeps
    // one and 4 deletes.
    menuDone (1);
    EXPECT_EQ (sequence.getCurrentStateId (), chipId (0)) << "Switch now does not wait";
    roll.rollView.isPlaying = false;
    paintOnce ();

    // Row 2 is C, so A and B are left and A stays current.
    click (roll.states.chips[2].box, right);
    menuDone (4);
    EXPECT_EQ (sequence.getStates ()->size (), 2u);
    paintOnce ();

    // B is now row 1. Keeping it drops A, the current state, so B's note 62 has to become the live
    // one.
    click (roll.states.chips[1].box, right);
    menuDone (3);
    EXPECT_EQ (sequence.getStates ()->size (), 1u);
    EXPECT_EQ (pitches (), std::vector<int>{62});
    paintOnce ();

    // Rename through a double click: Return applies, Escape and blanks leave the name.
    const int id = chipId (0);
    click (roll.states.chips[0].box, left, 2);
    ASSERT_NE (roll.states.renameEditor, nullptr);
    EXPECT_EQ (roll.states.renameEditor->getName (), "stateRename");
    EXPECT_EQ (roll.states.renameEditor->getText (), "B");
    roll.states.renameEditor->setText ("   ");
    // The argument says whether to apply the text. Blank text leaves the name even when it is
    // true.
    roll.states.commitStateRename (true);
    EXPECT_EQ ((*sequence.getStates ())[0].name, "B");
    roll.states.beginStateRename (id);
    // Selecting everything makes the insertion replace the old name. The text is 45 characters
    // long and the field keeps 24.
    roll.states.renameEditor->selectAll ();
    roll.states.renameEditor->insertTextAtCaret ("A much longer name than fits the field at all");
    EXPECT_EQ (roll.states.renameEditor->getText ().length (), 24);
    roll.states.renameEditor->setText ("Chorus");
    // With false the typed name is thrown away, as Escape would do.
    roll.states.commitStateRename (false);
    EXPECT_EQ ((*sequence.getStates ())[0].name, "B");
    roll.states.beginStateRename (id);
    roll.states.renameEditor->setText ("Chorus");
    click (roll.states.helpRect); // a click in the panel applies the open rename first
    EXPECT_EQ (roll.states.renameEditor, nullptr);
    EXPECT_EQ ((*sequence.getStates ())[0].name, "Chorus");
    EXPECT_TRUE (roll.states.helpOpen);
}

TEST_F (StatesFixture, TimingButtonsStoreTheDawLandingAndThePanelPaintsItsState)
{
    click (roll.states.timingRects[1]);
    EXPECT_EQ (host.stateTiming, 1);
    EXPECT_EQ (roll.notices.toastText (), "DAW switches land on the next bar line");

    logNotes ({60, 64, 67});
    logNotes ({48});
    // The second state is current and the roll plays, so the click on the first chip leaves it
    // pending, which is the look the images below must show.
    roll.rollView.isPlaying = true;
    click (roll.states.chips[0].box);
    // Two eighths is 0.25, the value the panel must have drawn by the end of the loop.
    host.stateValue = 2.0f / 8.0f;
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = test::paintRoll (roll, scale);
        juce::PNGImageFormat png;
        const auto file = juce::File (QUIRKSTAVE_BUILD_DIR)
                              .getChildFile ("roll-states-panel-" + juce::String ((int) scale) + "x.png");
        // A JUCE FileOutputStream writes at the end of an existing file, so an old image has to go
        // first.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (png.writeImageToStream (
            image.getClippedImage ((roll.states.panelRect * scale).getSmallestIntegerContainer ()), out));
        const auto box = roll.states.chips[0].box * scale;
        juce::Colour edge;
        // Scans down from the chip's top edge at its middle and keeps the reddest pixel, so the
        // outline need not sit on an exact row. That is 3 rows at scale 1 and 5 at scale 2.
        for (int dy = 0; dy <= (int) (2 * scale); ++dy)
            if (const auto c = image.getPixelAt ((int) (box.getX () + box.getWidth () / 2), (int) box.getY () + dy);
                c.getRed () > edge.getRed ())
                edge = c;
        EXPECT_GT (edge.getRed (), 200) << "the pending chip's amber outline at " << scale;
        EXPECT_GT (edge.getGreen (), 120);
        EXPECT_LT (edge.getBlue (), 80);
    }
    EXPECT_FLOAT_EQ (roll.states.drawnParameterValue, 0.25f);
    // The paints above have already made the thumbnails, so one more paint of unchanged states
    // must not raise the count.
    const int renders = roll.states.thumbnailRenders;
    paintOnce ();
    EXPECT_EQ (roll.states.thumbnailRenders, renders) << "thumbnails are cached";
}

TEST (StateThumbnails, BarsFillTheirRowsAndTheEndIsTheLatestNoteEnd)
{
    const std::vector<NoteData> notes{noteOf (60, 0.0, 2.0), noteOf (72, 2.0, 2.0)};
    EXPECT_DOUBLE_EQ (notesEndBeat (notes), 4.0);
    // Without notes there is no latest end, and the result is 0.
    EXPECT_DOUBLE_EQ (notesEndBeat ({}), 0.0);
    // The image starts fully transparent, so alpha 0 below means that nothing was drawn there.
    // Each note fills half of the four beats, which puts x = 10 in the first and x = 45 in the
    // second.
    juce::Image image (juce::Image::ARGB, 56, 22, true);
    renderStateThumbnail (image, notes, 4.0, juce::Colours::red);
    // Range 60..72 (13 rows), inner height 18: note 60 at the bottom on the left, 72 at the top right.
    EXPECT_GT (image.getPixelAt (10, 19).getAlpha (), 200);
    EXPECT_EQ (image.getPixelAt (10, 3).getAlpha (), 0);
    EXPECT_GT (image.getPixelAt (45, 2).getAlpha (), 200);
    EXPECT_EQ (image.getPixelAt (45, 19).getAlpha (), 0);
}

// At 200 % the chips' corner radius is 4 x 2: the box's corner pixel shows the panel behind it, as
// the gap just above the box does.
TEST_F (StatesFixture, AChipsCornersAreRoundedAtTheUiScale)
{
    const test::UiScale scale (200);
    roll.setBounds (0, 0, 2000, 1400);
    paintOnce ();
    logNotes ({60, 62});
    const auto image = paintOnce ();
    ASSERT_FLOAT_EQ (roll.getGeometry ().uiScale, 2.0f);
    const auto box = roll.states.chips.at (0).box;
    // The centre of this pixel is about 6.5 x 1.41 = 9.2 from the centre of an arc of radius 8, so
    // it lies outside the chip. With an unscaled radius of 4 the distance would be about 3.5, and
    // the chip would cover it.
    const auto corner = image.getPixelAt ((int) box.getX () + 1, (int) box.getY () + 1);
    const auto gap = image.getPixelAt ((int) box.getX () + 1, (int) box.getY () - 1);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) <= 3 && std::abs (a.getGreen () - b.getGreen ()) <= 3
               && std::abs (a.getBlue () - b.getBlue ()) <= 3;
    };
    EXPECT_TRUE (near (corner, gap)) << "corner " << corner.toString () << ", the gap above " << gap.toString ();
}

// At 200 % the rename box starts 70 x 2 into the chip and stops 50 pixels short of its right edge.
TEST_F (StatesFixture, AtTwiceTheSizeTheRenameBoxStopsFiftyPixelsShortOfTheChipsEnd)
{
    const test::UiScale scale (200);
    roll.setBounds (0, 0, 2000, 1400);
    paintOnce ();
    logNotes ({60, 62});
    paintOnce ();
    const auto box = roll.states.chips.at (0).box;
    roll.states.beginStateRename (roll.states.chips.at (0).id);
    ASSERT_NE (roll.states.renameEditor, nullptr);
    const auto bounds = roll.states.renameEditor->getBounds ();
    EXPECT_EQ (bounds.getX (), juce::roundToInt (box.getX () + 140.0f));
    // The 140 is scaled but the 50 is not: a chip 400 wide gives a box of 400 - 140 - 50 = 210.
    EXPECT_EQ (bounds.getWidth (), juce::roundToInt (box.getRight () - (box.getX () + 140.0f) - 50.0f));
    // Closes the editor without changing the name.
    roll.states.commitStateRename (false);
}

// At 200 % the timing buttons sit 1 x 2 right of the label and their slots keep a 2 x 2 gap.
TEST_F (StatesFixture, AtTwiceTheSizeTheTimingButtonsKeepTheirScaledGaps)
{
    const test::UiScale scale (200);
    roll.setBounds (0, 0, 2000, 1400);
    paintOnce ();
    // The pixel sums below hold at scale 2 alone, so the test stops here at another scale.
    ASSERT_FLOAT_EQ (roll.getGeometry ().uiScale, 2.0f);
    const auto row = roll.states.automationRowRect;
    const float labelRight = row.getX () + 140.0f;
    // A row 600 wide leaves 600 - 140 - 32 - 8 = 420, so each slot is 140. The buttons then start
    // 142, 282 and 422 from the row's left edge and are 136 wide, with 4 pixels between them.
    const float slot = (row.getWidth () - 140.0f - 32.0f - 8.0f) / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto r = roll.states.timingRects[(size_t) i];
        EXPECT_NEAR (r.getX (), labelRight + 2.0f + (float) i * slot, 0.01f) << "button " << i;
        EXPECT_NEAR (r.getWidth (), slot - 4.0f, 0.01f) << "button " << i;
    }
}
