/*
 * Feeds hand-made controller states and times into the roll and checks how the cursor, notes,
 * menus, history and animated background answer. The pad cases run on a fixture whose clock moves
 * on 16 ms with each poll, so holds and repeats are counted in polls. A button named in two polls
 * running is held, so a fresh press needs a poll without it in between. Menus are captured with
 * their callbacks, and a case picks an entry by calling the callback. The animation cases leave
 * the pad alone and step the roll by a millisecond counter of their own.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct PadFixture : test::RollFixture
{
    // The time in ms that the gamepad code reads through its clock hook. It moves when poll adds
    // to it, so the length of each hold is known exactly.
    juce::int64 now = 100000;
    GamepadState state;
    std::vector<juce::StringArray> menus;
    // The callback of the menu captured last. It stays empty until a menu has been shown, so a
    // case checks menus before calling it.
    std::function<void (int)> menuResult;

    PadFixture ()
    {
        // The lambda reads the member each time it is called, so advancing now is enough to move
        // the gamepad's time on.
        roll.gamepad.clock = [this] { return now; };
        // Takes the menu as it would be shown, keeps the texts of its entries without the
        // separators, and holds on to the callback. An index into menus therefore counts entries,
        // while menuResult takes the entry's id.
        roll.menus.menuShownOverride =
            [this] (const juce::PopupMenu& menu, RollMenus::Kind, std::function<void (int)> f)
        {
            juce::StringArray items;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
                if (! it.getItem ().isSeparator)
                    items.add (it.getItem ().text);
            menus.push_back (items);
            menuResult = std::move (f);
        };
        state.connected = true;
        roll.getGeometry ().scrollX = 0.0f;
    }

    /** One poll 16 ms after the last with these buttons held. */
    void poll (juce::uint32 buttons)
    {
        // The old state is copied before the buttons change, so the edges hold just what this poll
        // pressed or let go. Polling the same buttons twice gives no new press, which is how a
        // hold is played. The trigger lives in the same state and keeps its value from poll to
        // poll.
        now += 16;
        const auto before = state;
        state.setHeldButtons (buttons);
        roll.handleGamepad (state, ButtonEdges::between (before, state));
    }
    GamepadCursor& cursor () { return roll.toolState.gamepadCursor; }
    /** Puts the cursor at a beat and note with the D-pad's own placement. */
    void placeCursor (double beat, int note)
    {
        // A press and release of the D-pad bring the cursor up, and the values that follow
        // overwrite wherever that step put it. Both the running position and the snapped beat and
        // pitch are set, since the cursor keeps the two apart.
        poll (padUp);
        poll (0);
        cursor ().beatPos = beat, cursor ().pitchPos = note;
        cursor ().beat = beat, cursor ().pitch = note;
    }
};
} // namespace

TEST (GamepadCursorStep, TheLeftStickShowsMovesAndHidesTheCursor)
{
    // The time of last activity stays at its initial 0 too, so a stick that trembles near its
    // centre does not keep the cursor awake.
    GamepadCursor c;
    c.update (0.01f, 0.01f, true, 10.0, 30.0, 80, 40, 1.0f, 1000);
    EXPECT_FALSE (c.visible) << "a deflection of 0.01 is no activity";
    EXPECT_EQ (c.lastActivityMs, 0);

    struct Case
    {
        float x, y;
        double beatMove, pitchMove;
    };
    // The cursor first appears at the middle of the view, beat 20 of 10..30 and pitch 60 of
    // 40..80, and moves from there. Speed goes with the square of the deflection: half a
    // deflection gives 0.05 * 0.25 = 0.0125 beats. Stick up is negative y and raises the pitch.
    for (const auto& k : {Case{1.0f, 0.0f, 0.05, 0.0}, Case{0.5f, 0.0f, 0.0125, 0.0}, Case{-1.0f, 0.0f, -0.05, 0.0},
                          Case{0.0f, -1.0f, 0.0, 0.08}, Case{0.0f, 0.5f, 0.0, -0.02}})
    {
        GamepadCursor d;
        d.update (k.x, k.y, true, 10.0, 30.0, 80, 40, 1.0f, 1000);
        ASSERT_TRUE (d.visible);
        EXPECT_NEAR (d.beatPos, 20.0 + k.beatMove, 1e-9) << k.x;
        EXPECT_NEAR (d.pitchPos, 60.0 + k.pitchMove, 1e-6) << k.y;
    }

    // A multiplier of 100 asks for 5 beats left and 8 semitones down at each call, so beat and
    // pitch are pressed against 0. The later call with 10000 asks for 800 semitones up and stops
    // at 127.
    GamepadCursor e;
    e.update (-1.0f, 1.0f, true, 0.0, 0.0, 0, 0, 100.0f, 1000);
    for (int i = 0; i < 10; ++i)
        e.update (-1.0f, 1.0f, true, 0.0, 0.0, 0, 0, 100.0f, 1000);
    EXPECT_EQ (e.beatPos, 0.0);
    EXPECT_EQ (e.pitchPos, 0.0);
    e.update (0.0f, -1.0f, true, 0.0, 0.0, 0, 0, 10000.0f, 1000);
    EXPECT_EQ (e.pitchPos, 127.0);
    EXPECT_EQ (e.pitch, 127);

    // The last activity was at 1000, so 6000 is exactly 5000 ms later and still shows the cursor;
    // one millisecond more hides it.
    e.update (0.0f, 0.0f, true, 0.0, 0.0, 0, 0, 1.0f, 6000);
    EXPECT_TRUE (e.visible) << "5000 ms is not yet past the timeout";
    e.update (0.0f, 0.0f, true, 0.0, 0.0, 0, 0, 1.0f, 6001);
    EXPECT_FALSE (e.visible);
    // The third argument is false here, and the position is exactly the centre of 40..60 and
    // 50..70 although the stick is at 0.2. With true, as in the cases above, the movement is added
    // on top of the centring.
    e.update (0.2f, 0.0f, false, 40.0, 60.0, 70, 50, 1.0f, 7000);
    EXPECT_TRUE (e.visible);
    EXPECT_EQ (e.beatPos, 50.0) << "shown again at the view's centre";
    EXPECT_EQ (e.pitchPos, 60.0);
}

TEST (GamepadCursorStep, TheLabelNamesTheNoteAndTheBeat)
{
    // The octave number is the pitch divided by 12, less one: 60 gives 4, 0 gives -1, and 127 is
    // 10 * 12 + 7, so G9.
    EXPECT_EQ (gamepadCursorLabel (60, 1.5), "C4  1.50b");
    EXPECT_EQ (gamepadCursorLabel (61, 0.0), "C#4  0.00b");
    EXPECT_EQ (gamepadCursorLabel (0, 12.25), "C-1  12.25b");
    EXPECT_EQ (gamepadCursorLabel (127, 3.0), "G9  3.00b");
}

TEST (GamepadStep, TheStepFollowsTheZoom)
{
    // The cases sit on the limits. 200, 100 and 40 pixels a beat still belong to the coarser step,
    // while 6 belongs to the finer one and 5.9 falls to four beats.
    struct Case
    {
        float ppb;
        double step;
    };
    for (const auto& k : {Case{250, 1 / 16.0}, Case{200, 1 / 8.0}, Case{101, 1 / 8.0}, Case{100, 0.25}, Case{41, 0.25},
                          Case{40, 1.0}, Case{6, 1.0}, Case{5.9f, 4.0}})
        EXPECT_EQ (RollGamepad::stepBeats (k.ppb), k.step) << k.ppb;
}

TEST_F (PadFixture, AHeldPadMovesOnceThenRepeatsAfter350MsEvery70Ms)
{
    poll (padRight);
    ASSERT_TRUE (cursor ().visible);
    // The step depends on the zoom, so it is read from the view and not written down. The starting
    // position is taken after the first poll, which has already moved the cursor once.
    const double h = RollGamepad::stepBeats (roll.getGeometry ().pixelsPerBeat ());
    const double start = cursor ().beatPos;
    // Polls every 16 ms with the button held: moves at 0, then at the first poll at or past 350,
    // then every 70 ms after that move.
    std::vector<int> movesAt;
    double last = start;
    for (int t = 16; t <= 600; t += 16)
    {
        poll (padRight);
        if (cursor ().beatPos != last)
            movesAt.push_back (t), last = cursor ().beatPos;
    }
    // 352 is the first multiple of 16 at or past 350. The next moves are due at 352 + 70 = 422 and
    // 432 + 70 = 502, and are seen at the polls at 432 and 512.
    ASSERT_GE (movesAt.size (), 3u);
    EXPECT_EQ (movesAt[0], 352);
    EXPECT_EQ (movesAt[1], 432);
    EXPECT_EQ (movesAt[2], 512);
    EXPECT_NEAR (cursor ().beatPos - start, h * (double) movesAt.size (), 1e-9);
    EXPECT_EQ (cursor ().beat, std::round (cursor ().beatPos / h) * h);
}

TEST_F (PadFixture, APlacesANoteWhichAHeldALengthensByTheStepButNeverBelowIt)
{
    placeCursor (4.0, 62);
    const double h = RollGamepad::stepBeats (roll.getGeometry ().pixelsPerBeat ());
    roll.setNoteLength (2.0);
    const auto undos = sequence.getUndoPushCount ();
    poll (padA);
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    const auto made = roll.getNotes ()[0];
    EXPECT_EQ (made.nn, 62);
    EXPECT_EQ (made.start, 4.0);
    EXPECT_EQ (made.len, 2.0);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_TRUE (roll.isNoteSelected (made.id));

    // The press was the first poll, so these eleven make twelve with A down. From then on the pad
    // changes the length of the note and no longer moves the cursor.
    for (int i = 2; i <= 12; ++i)
        poll (padA);
    EXPECT_EQ (roll.gamepad.holdMode, 1) << "the twelfth poll with A held";
    poll (padA | padRight);
    poll (padA);
    EXPECT_EQ (roll.getNotes ()[0].len, 2.0 + h);
    // Each pair of polls lets the left pad go again, so all six count as fresh presses and no
    // repeat delay comes in. With a step of one beat the length goes 3, 2, 1 and then stays at 1.
    for (int i = 0; i < 6; ++i)
        poll (padA | padLeft), poll (padA);
    EXPECT_EQ (roll.getNotes ()[0].len, h);
    EXPECT_EQ (roll.getNoteLength (), h) << "the length becomes the next note's";
    EXPECT_EQ (roll.getNotes ()[0].start, 4.0) << "lengthening moves nothing";
    poll (0);
    EXPECT_EQ (roll.gamepad.holdMode, 0);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
}

TEST_F (PadFixture, AHeldOnANoteMovesItWithThePad)
{
    const int id = sequence.addNoteAt (62, 4.0, 1.0);
    roll.syncFromModel ();
    placeCursor (4.0, 62);
    poll (padA);
    EXPECT_EQ (roll.getNotes ().size (), 1u) << "A on a note grabs it";
    EXPECT_TRUE (roll.isNoteSelected (id));
    for (int i = 2; i <= 12; ++i)
        poll (padA);
    ASSERT_EQ (roll.gamepad.holdMode, 2);
    const double h = RollGamepad::stepBeats (roll.getGeometry ().pixelsPerBeat ());
    // Both directions act in one poll: the note goes one step later and one semitone up, and the
    // cursor goes with it, so the two stay together for the next step.
    poll (padA | padRight | padUp);
    poll (padA);
    NoteData moved;
    ASSERT_TRUE (sequence.getNote (id, moved));
    EXPECT_EQ (moved.start, 4.0 + h);
    EXPECT_EQ (moved.nn, 63);
    EXPECT_EQ (cursor ().pitch, 63);
    EXPECT_EQ (cursor ().beat, 4.0 + h);
    poll (padA | padLeft | padRight | padDown | padUp);
    ASSERT_TRUE (sequence.getNote (id, moved));
    EXPECT_EQ (moved.start, 4.0) << "left wins over right";
    EXPECT_EQ (moved.nn, 62) << "down wins over up";
}

TEST_F (PadFixture, AOnANoteBentAwayFromTheCursorPlacesANewNote)
{
    // Four beats long from beat 4, the note reaches its offset of 3 at beat 6. At beat 7 it
    // therefore sounds 65, too far from a cursor on 62 to be grabbed.
    NoteData bent;
    bent.nn = 62, bent.start = 4.0, bent.len = 4.0;
    bent.PP = {{0.0, 0.0}, {0.5, 3.0}, {1.0, 3.0}};
    sequence.addNote (bent);
    NoteData near;
    near.nn = 70, near.start = 4.0, near.len = 4.0;
    near.PP = {{0.0, 0.9}, {1.0, 0.9}}; // drawn most of a row up, where the press misses it
    sequence.addNote (near);
    NoteData ghost;
    ghost.nn = 66, ghost.start = 4.0, ghost.len = 4.0, ghost.ghosted = true;
    sequence.addNote (ghost);
    roll.syncFromModel ();

    placeCursor (7.0, 62); // the bent note sounds 3 semitones up here
    poll (padA);
    ASSERT_EQ (roll.getNotes ().size (), 4u);
    poll (0);
    placeCursor (5.0, 70); // sounds within a semitone of 70: no second note
    poll (padA);
    EXPECT_EQ (roll.getNotes ().size (), 4u);
    poll (0);
    placeCursor (5.0, 66);
    poll (padA);
    EXPECT_EQ (roll.getNotes ().size (), 5u) << "a ghost on the pitch does not count";
}

TEST_F (PadFixture, TheBumpersStepTheToolsAndWrap)
{
    struct Case
    {
        int tool;
        juce::uint32 bumper;
        int expected;
    };
    // The ring has tools 0 to 5. Tool 6 lies outside it and steps as tool 0 would: 6 + 1 gives 1
    // and 6 - 1 gives 5, both taken modulo 6.
    for (const auto& k : {Case{5, padRightBumper, 0}, Case{0, padLeftBumper, 5}, Case{6, padRightBumper, 1},
                          Case{6, padLeftBumper, 5}, Case{2, padRightBumper, 3}})
    {
        roll.setTool (k.tool, 0);
        poll (k.bumper);
        poll (0);
        EXPECT_EQ (roll.getTool (), k.expected) << k.tool;
    }
}

TEST_F (PadFixture, BDeletesTheSelectionAsOneStepAndTheQuickMenuCountsIt)
{
    const int a = sequence.addNoteAt (60, 0.0, 1.0);
    const int b = sequence.addNoteAt (64, 1.0, 1.0);
    roll.syncFromModel ();
    poll (0);

    roll.rollView.selectedNoteIds = {a};
    poll (padY);
    poll (0);
    ASSERT_EQ (menus.size (), 1u);
    EXPECT_EQ (menus[0], juce::StringArray (
                             {"Delete 1 note", "Copy 1 note", "Ghost 1 note", "Simplify Pitch Points", "Join notes"}));
    roll.rollView.selectedNoteIds = {a, b};
    poll (padY);
    poll (0);
    ASSERT_EQ (menus.size (), 2u);
    EXPECT_EQ (menus[1][0], "Delete 2 notes");
    EXPECT_EQ (menus[1][2], "Ghost 2 notes");
    // The callback belongs to the second menu, whose selection is both notes. Id 3 is its Ghost
    // entry, third in the list.
    menuResult (3);
    for (const auto& n : roll.getNotes ())
        EXPECT_TRUE (n.ghosted);

    roll.rollView.selectedNoteIds.clear ();
    poll (padY);
    EXPECT_EQ (menus.size (), 2u) << "no menu without a selection";
    poll (0);

    roll.rollView.selectedNoteIds = {a, b};
    poll (padB);
    poll (0);
    EXPECT_TRUE (roll.getNotes ().empty ());
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ());
    poll (padLeftStick);
    poll (0);
    EXPECT_EQ (roll.getNotes ().size (), 2u) << "the left stick button undoes the delete in one step";
}

TEST_F (PadFixture, TheLeftTriggerSelectsABoxAndOpensTheMenuOnRelease)
{
    const int a = sequence.addNoteAt (60, 2.0, 1.0);
    sequence.addNoteAt (72, 2.0, 1.0);
    const int c = sequence.addNoteAt (62, 5.0, 1.0);
    roll.syncFromModel ();
    // The box starts where the cursor is when the trigger goes down, at beat 2 and pitch 59. Moved
    // to beat 5 and pitch 64 it takes in the notes at 60 and 62 and leaves out the one at 72.
    placeCursor (2.0, 59);
    state.leftTrigger = 0.8f;
    poll (0);
    cursor ().beatPos = 5.0, cursor ().pitchPos = 64, cursor ().pitch = 64;
    poll (0);
    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{a, c}));
    EXPECT_TRUE (menus.empty ());
    state.leftTrigger = 0.3f;
    poll (0);
    EXPECT_FALSE (roll.gamepad.boxSelecting);
    ASSERT_EQ (menus.size (), 1u);
    EXPECT_EQ (menus[0][0], "Delete 2 notes");
}

TEST_F (PadFixture, TheCursorIsPaintedOnlyWhileTheControllerIsInUse)
{
    paintOnce (); // the first frame lays the quick bar out before its Extensions button
    const auto before = paintOnce ();
    placeCursor (4.0, 60);
    cursor ().pulsePhase = 0.25f; // full strength
    const auto painted = paintOnce ();
    test::writePng (painted, "gamepad-cursor");
    const auto& geo = roll.getGeometry ();
    const int x = (int) geo.beatToX (4.0);
    const float rowH = geo.pixelsPerRow ();
    const int cy = (int) (geo.noteNumberToY (60) + rowH / 2.0f);
    // The same gap between the cursor's centre and its arms that the painted cross has, kept
    // between 3 and 8 px. The probe lies 4 px further out, on the left arm. Its distance from the
    // accent is summed over the three channels, which leaves room for blending.
    const float gap = juce::jlimit (3.0f, 8.0f, rowH * 0.3f);
    const auto accent = Theme::get ().accent ();
    const auto arm = painted.getPixelAt (x - (int) gap - 4, cy);
    EXPECT_LT (std::abs (arm.getRed () - accent.getRed ()) + std::abs (arm.getGreen () - accent.getGreen ())
                   + std::abs (arm.getBlue () - accent.getBlue ()),
               60)
        << "the left arm in the accent";
    EXPECT_GT (test::differingPixels (before, painted), 40);

    state.connected = false;
    poll (0);
    EXPECT_FALSE (cursor ().visible);
    EXPECT_EQ (test::differingPixels (before, paintOnce ()), 0) << "a controller gone leaves no cursor";
}

TEST_F (PadFixture, AnAnimatedPictureStepsOneFrameAtATimeAtItsFramesPace)
{
    // Frames of no stated time show for 100 ms: a 30 Hz tick moves ten frames a second, never two
    // at once, not even to catch up after a stall.
    juce::uint32 ms = 5000;
    roll.tick.msCounter = [&ms] { return ms; };
    auto& frames = roll.toolState.backgroundFrames;
    for (int i = 0; i < 4; ++i)
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        // Red levels of 0, 60, 120 and 180 tell the four frames apart, so one pixel shows which
        // frame the roll has on screen.
        image.setPixelAt (0, 0, juce::Colour ((juce::uint8) (i * 60), 0, 0));
        frames.push_back ({image, 0});
    }
    roll.rollView.backgroundImage = frames[0].image;
    roll.rollView.backgroundImageShown = true;
    int steps = 0, last = 0;
    for (int tickIndex = 0; tickIndex <= 30; ++tickIndex, ms += 33)
    {
        roll.advanceOverlayAnimation ();
        const int shown = roll.toolState.overlayFrameIndex;
        if (shown != last)
        {
            EXPECT_EQ (shown, (last + 1) % 4) << "one frame a tick";
            ++steps, last = shown;
        }
    }
    // Thirty ticks of 33 ms cover 990 ms. Time left over after a frame has to be carried on: if it
    // were dropped, each frame would take four ticks, 132 ms, and just seven steps would fit.
    EXPECT_NEAR (steps, 10, 1);
    EXPECT_EQ (roll.rollView.backgroundImage.getPixelAt (0, 0), frames[(size_t) last].image.getPixelAt (0, 0));
    ms += 60000; // no tick for a minute
    for (int tickIndex = 0; tickIndex < 3; ++tickIndex, ms += 33)
    {
        const int before = roll.toolState.overlayFrameIndex;
        roll.advanceOverlayAnimation ();
        EXPECT_EQ (roll.toolState.overlayFrameIndex, (before + 1) % 4) << "one frame a tick after a stall";
    }
    const int after = roll.toolState.overlayFrameIndex;
    roll.rollView.backgroundImageShown = false;
    ms += 1000;
    roll.advanceOverlayAnimation ();
    EXPECT_EQ (roll.toolState.overlayFrameIndex, after) << "nothing steps without the picture shown";
}

// A late tick keeps the time it was late by: the picture catches up one frame a tick until it is
// back on its frames' pace, so a 350 ms gap over 100 ms frames is made good over the next ticks.
TEST_F (PadFixture, AnAnimatedPictureCatchesUpALateTickOneFrameATick)
{
    juce::uint32 ms = 5000;
    roll.tick.msCounter = [&ms] { return ms; };
    auto& frames = roll.toolState.backgroundFrames;
    for (int i = 0; i < 8; ++i)
        frames.push_back ({juce::Image (juce::Image::ARGB, 4, 4, true), 100});
    roll.rollView.backgroundImage = frames[0].image;
    roll.rollView.backgroundImageShown = true;
    roll.advanceOverlayAnimation (); // the clock starts
    const int start = roll.toolState.overlayFrameIndex;
    ms += 350;
    roll.advanceOverlayAnimation (); // 350 ms: one frame now, 250 ms still owed
    for (int i = 0; i < 3; ++i)
    {
        ms += 33;
        roll.advanceOverlayAnimation (); // 283, 216, 149: a frame each
    }
    // Four frames in all: 350 leaves 250, then 283 leaves 183, 216 leaves 116 and 149 leaves 49.
    // Eight frames in the list keep a count of four from being mistaken for a wrap round.
    EXPECT_EQ ((roll.toolState.overlayFrameIndex - start + 8) % 8, 4) << "the late time was dropped";
    roll.rollView.backgroundImageShown = false;
}

// Every step of an animated picture, in any roll, stamps the one last-animation time the rolls
// share: it moves on with the clock, holds against a tick less than a second behind it, and starts
// again after the counter wraps round.
TEST_F (PadFixture, EveryRollsAnimatedPictureStampsOneSharedLastAnimationTime)
{
    // Declared before the editor built on it, so it is destroyed after that editor.
    NoteSequence otherSequence;
    PianoRollEditor other{otherSequence};
    juce::uint32 ms = 0;
    for (auto* r : {&roll, &other})
    {
        r->tick.msCounter = [&ms] { return ms; };
        auto& frames = r->toolState.backgroundFrames;
        for (int i = 0; i < 2; ++i)
            frames.push_back ({juce::Image (juce::Image::ARGB, 4, 4, true), 100});
        r->rollView.backgroundImage = frames[0].image;
        r->rollView.backgroundImageShown = true;
    }
    // Close to the top of the 32-bit counter: 4096 ms later it starts again at 0, which the step
    // to 200 below relies on.
    ms = 0xfffff000u;
    roll.advanceOverlayAnimation ();
    EXPECT_EQ (RollFileDrops::lastAnimationMs (), ms);
    ms += 40;
    other.advanceOverlayAnimation ();
    EXPECT_EQ (RollFileDrops::lastAnimationMs (), ms) << "the other roll stamps the same time";
    const juce::uint32 stamped = ms;
    ms -= 500;
    roll.advanceOverlayAnimation ();
    EXPECT_EQ (RollFileDrops::lastAnimationMs (), stamped) << "an earlier tick within a second leaves it";
    ms = 200; // the counter wrapped round
    roll.advanceOverlayAnimation ();
    EXPECT_EQ (RollFileDrops::lastAnimationMs (), 200u);
    other.rollView.backgroundImageShown = false;
    ms = 900;
    other.advanceOverlayAnimation ();
    EXPECT_EQ (RollFileDrops::lastAnimationMs (), 200u) << "a roll without its picture shown stamps nothing";
    roll.rollView.backgroundImageShown = false;
}

TEST_F (PadFixture, TheStickButtonsReachAnOpenToolsHistoryBeforeTheSketchs)
{
    sequence.pushUndoSnapshot ();
    sequence.addNoteAt (60, 0.0, 1.0);
    roll.syncFromModel ();
    poll (0);

    // A pending Free Transform takes the undo as its own step; the sketch keeps its note.
    std::vector<bool> steps;
    // The pending tool is asked first and is told false for undo. The note count shows that the
    // sequence's own history did not step as well.
    roll.toolWindows.freeTransformPending = true;
    roll.toolWindows.freeTransformUndoStep = [&steps] (bool redo) { steps.push_back (redo); };
    poll (padLeftStick);
    poll (0);
    EXPECT_EQ (steps, std::vector<bool> ({false}));
    EXPECT_EQ (roll.getNotes ().size (), 1u);

    roll.toolWindows.freeTransformPending = false;
    poll (padLeftStick);
    poll (0);
    EXPECT_TRUE (roll.getNotes ().empty ()) << "with no tool open the sketch's history steps";
    EXPECT_EQ (steps.size (), 1u);
}

// Each way to undo gives the grid the groove the sketch steps back to, as the header's buttons do:
// a grid left swinging after its swing was undone would write the undone swing back with the next
// groove edit.
TEST_F (PadFixture, EveryUndoAndRedoGivesTheGridTheSketchsGroove)
{
    struct Way
    {
        const char* name;
        std::function<void (bool redo)> step;
    };
    const Way ways[] = {
        {"stick buttons",
         [this] (bool redo)
         {
             poll (redo ? padRightStick : padLeftStick);
             poll (0);
         }},
        {"keys",
         [this] (bool redo)
         {
             const auto mods = juce::ModifierKeys::ctrlModifier | (redo ? juce::ModifierKeys::shiftModifier : 0);
             EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', mods, 0)));
         }},
    };
    poll (0);
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        // The snapshot holds the groove as it was while still off, so one step back has to turn
        // off both the sequence's groove and the grid's copy of it.
        sequence.pushUndoSnapshot ();
        auto swung = roll.grooveSettings ();
        swung.on = true;
        swung.swing = 0.4f;
        roll.setGrooveSettings (swung);

        way.step (false);
        EXPECT_FALSE (sequence.getGroove ().grooveActive);
        EXPECT_FALSE (roll.grooveSettings ().on);
        EXPECT_EQ (roll.grooveSettings ().swing, 0.0f);
        way.step (true);
        EXPECT_TRUE (roll.grooveSettings ().on);
        EXPECT_EQ (roll.grooveSettings ().swing, 0.4f);

        // Puts the groove back to its starting values, so the second way begins from the same
        // state as the first.
        swung.on = false;
        swung.swing = 0.0f;
        roll.setGrooveSettings (swung);
    }
}
