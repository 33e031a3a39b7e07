/*
 * Spawns delete pops on a roll editor and checks their number, timing, pictures, rim and end. Most
 * tests put notes into a shared NoteSequence, sync the roll from it, hand note ids to
 * spawnDeletePop and read roll.rollView.deletePops. Spawning comes before the notes are removed,
 * because the picture is taken from the notes the roll still holds. Time in the fixture is a
 * hand-moved clock, so ages are exact and a pop ends only once the clock has been advanced and the
 * roll has stepped. Two plain tests check the geometry and mask helpers without a roll.
 */
#include "appearance/Theme.h"
#include "gui/paint/DeletePopBudget.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPaintAccess.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct PopFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: JUCE must be running before the
    // editor exists and until it is gone, and the editor refers to the sequence, so the sequence
    // has to outlive it.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    // Milliseconds, as the roll's high-resolution clock reports them. It moves only when a test
    // adds to it.
    double clock = 1000.0;

    // The roll is never put in a window here, so it is told to count itself as showing; without
    // that, spawnDeletePop adds nothing. The clock lambda reads the member at each call, so later
    // changes to it reach the roll.
    PopFixture ()
    {
        roll.setBounds (0, 0, 1600, 900);
        roll.tick.assumeShowing = true;
        roll.tick.hiResClock = [this] { return clock; };
    }

    // Replaces the notes in the sequence, syncs the roll and returns the ids of every note the
    // roll then holds. Pops from an earlier batch are left alone, which lets a test pile up
    // several batches.
    std::vector<int> addNotes (int count, double length = 0.5, bool wildCurves = false)
    {
        std::vector<NoteData> notes;
        for (int i = 0; i < count; ++i)
        {
            NoteData n;
            // Twenty pitches to a column, with a new column every 0.25. Integer division picks the
            // column: note 45 gets pitch 55 and start 0.5.
            n.nn = 50 + i % 20;
            n.start = (i / 20) * 0.25;
            n.len = length;
            if (wildCurves)
                n.PP = {{0.0, -60.0, 0, 0, 0, 0, false, false}, {1.0, 60.0, 0, 0, 0, 0, false, false}};
            notes.push_back (n);
        }
        sequence.setNotes (notes);
        roll.syncFromModel ();
        // Fixes the view so that boxes come out the same in every test. The third value is the
        // horizontal zoom: doubling it doubles a pop's width.
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        std::vector<int> ids;
        for (const auto& n : roll.getNotes ())
            ids.push_back (n.id);
        return ids;
    }
};
} // namespace

TEST_F (PopFixture, SixtyFourNotesPopAndSixtyFiveDoNot)
{
    // One note over the limit gives no pops at all, rather than the first 64. Dropping the last id
    // then gives exactly 64, and the same notes can be used again since spawning does not remove
    // them.
    auto ids = addNotes (65);
    roll.spawnDeletePop (ids);
    EXPECT_TRUE (roll.rollView.deletePops.empty ()) << "a mass delete is not animated";

    ids.pop_back ();
    roll.spawnDeletePop (ids);
    EXPECT_EQ (roll.rollView.deletePops.size (), 64u);
}

TEST_F (PopFixture, AChordPopsLowestFirstTwelveMillisecondsApart)
{
    std::vector<NoteData> chord (3);
    // Entered out of pitch order, so the ascending order expected below cannot simply be the order
    // of entry.
    chord[0].nn = 67, chord[1].nn = 60, chord[2].nn = 64;
    sequence.setNotes (chord);
    roll.syncFromModel ();
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    std::vector<int> ids;
    for (const auto& n : roll.getNotes ())
        ids.push_back (n.id);

    roll.spawnDeletePop (ids);
    // A reference to the live list, so the size checks after each step see what that step removed.
    const auto& pops = roll.rollView.deletePops;
    ASSERT_EQ (pops.size (), 3u);
    const double pitches[] = {60.0, 64.0, 67.0};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (pops[i].pitch, pitches[i]);
        // With the clock at 1000 the starts are 1000, 1012 and 1024.
        EXPECT_EQ (pops[i].startMs, clock + 12.0 * (double) i);
        EXPECT_EQ (pops[i].alpha, 1.0f);
    }

    // Each lives 240 ms from its own start.
    clock += 239.0;
    // At 1239 the oldest pop is 239 ms old and stays. At 1240 it reaches 240 and goes, while the
    // second is 228. At 1264 the last reaches 240 and the second is 252, so both go in one step.
    roll.stepDeletePops ();
    EXPECT_EQ (pops.size (), 3u);
    clock += 1.0;
    roll.stepDeletePops ();
    EXPECT_EQ (pops.size (), 2u);
    clock += 24.0;
    roll.stepDeletePops ();
    EXPECT_TRUE (pops.empty ());
}

// While solo is in force the pitch-point marks show on soloed notes only, in the pictures of
// deleted notes too.
TEST_F (PopFixture, ANoteOutOfTheSoloPopsWithoutItsPointMarks)
{
    NoteData bent;
    bent.nn = 60, bent.len = 2.0;
    bent.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false},
               {0.5, 1.0, 0, 0, 0, 0, false, false},
               {1.0, 0.0, 0, 0, 0, 0, false, false}};
    auto soloed = bent;
    soloed.solo = true;
    test::FakeRollHost host;
    roll.setHost (&host);
    // Pops one note with solo in force or not and returns its picture. Note and view are set
    // afresh each time so that the pictures can be compared pixel by pixel, and the pop is cleared
    // so that none carries over to the next call.
    const auto snapshotOf = [&] (const NoteData& n, bool soloInForce)
    {
        sequence.setNotes ({n});
        roll.syncFromModel ();
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        // The host's count alone puts solo in force; the note's own flag says whether it belongs
        // to the solo. The two are varied separately.
        host.soloCount = soloInForce ? 1 : 0;
        roll.spawnDeletePop ({roll.getNotes ().front ().id});
        const auto image = roll.rollView.deletePops.back ().snapshot;
        roll.clearDeletePops ();
        return image;
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    const auto marked = snapshotOf (bent, false);
    const auto outOfSolo = snapshotOf (bent, true);
    // The pixel count reads both pictures at the same coordinates, so it means something only if
    // their sizes agree.
    ASSERT_EQ (marked.getBounds (), outOfSolo.getBounds ());
    EXPECT_GT (differing (marked, outOfSolo), 20) << "its three point marks are left out";
    const auto inSolo = snapshotOf (soloed, true);
    EXPECT_EQ (differing (snapshotOf (soloed, false), inSolo), 0) << "a soloed note keeps them";
    // The host is local to this test and is destroyed before the fixture's roll, so the roll must
    // let go of it first.
    roll.setHost (nullptr);
}

TEST_F (PopFixture, NothingPopsWithTheAnimationOffOrWhenHidden)
{
    const auto ids = addNotes (3);
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process. The old value is put back before the
    // check, so a failed expectation cannot leave the animation off for later tests.
    const bool before = settings.deleteAnimation;
    settings.deleteAnimation = false;
    roll.spawnDeletePop (ids);
    settings.deleteAnimation = before;
    EXPECT_TRUE (roll.rollView.deletePops.empty ());

    roll.tick.assumeShowing = false; // never put on screen
    roll.spawnDeletePop (ids);
    EXPECT_TRUE (roll.rollView.deletePops.empty ());
}

TEST_F (PopFixture, ACraftedSelectionStaysInsideThePixelBudgets)
{
    // 64 notes as wide as the roll with curves that span the whole pitch range: each capture box
    // is the whole note area, far beyond the per-note budget at full scale.
    roll.painter.lastPaintPixelScale = 3.0f;
    const auto ids = addNotes (64, 64.0, true);
    roll.spawnDeletePop (ids);

    double total = 0.0;
    for (const auto& pop : roll.rollView.deletePops)
    {
        const double pixels = (double) pop.snapshot.getWidth () * pop.snapshot.getHeight ();
        // The factor 1.01 allows one percent over the budget, for the picture as for the batch
        // total below.
        EXPECT_LE (pixels, deletePopNotePixels * 1.01);
        EXPECT_EQ (pop.rimMask.getBounds (), pop.snapshot.getBounds ());
        total += pixels;
    }
    EXPECT_LE (total, deletePopBatchPixels * 1.01);
}

TEST_F (PopFixture, AtMost128PopsLiveAndClearEmptiesThem)
{
    // Three batches of 60 each stay under the limit of 64 notes per delete but come to 180
    // together. The clock stands still, so no pop ends by age and only the cap can bring the list
    // down to 128.
    for (int batch = 0; batch < 3; ++batch)
    {
        const auto ids = addNotes (60);
        roll.spawnDeletePop (ids);
    }
    EXPECT_EQ (roll.rollView.deletePops.size (), 128u);
    roll.clearDeletePops ();
    EXPECT_TRUE (roll.rollView.deletePops.empty ());
}

TEST_F (PopFixture, APopFollowsTheZoomOfTheGrid)
{
    const auto ids = addNotes (1, 1.0);
    roll.spawnDeletePop (ids);
    ASSERT_EQ (roll.rollView.deletePops.size (), 1u);
    // A copy, because the step below rewrites the pop's lastRect.
    const auto captured = roll.rollView.deletePops[0].lastRect;
    roll.setView (0.0f, 55.0f, 4.0f, 5.12f);
    // Ten milliseconds keep the pop well inside its 240 ms life, so the step moves it instead of
    // removing it. The check allows 2 pixels either way.
    clock += 10.0;
    roll.stepDeletePops ();
    const auto moved = roll.rollView.deletePops[0].lastRect;
    EXPECT_NEAR (moved.getWidth (), captured.getWidth () * 2, 2);
}

TEST (DeletePopReach, TheRepaintedAreaHoldsTheSwellAndTheGlow)
{
    // The glow grows to 1.12 times the box about its centre, the body to 1.05.
    for (const auto& box : {juce::Rectangle<float> (10.5f, 20.25f, 3.0f, 2.0f), juce::Rectangle<float> (0, 0, 400, 24),
                            juce::Rectangle<float> (-50.0f, 300.7f, 1000.0f, 5.5f)})
    {
        const auto reach = deletePopReach (box);
        const auto glow = box.withSizeKeepingCentre (box.getWidth () * 1.12f, box.getHeight () * 1.12f);
        EXPECT_TRUE (reach.toFloat ().contains (glow)) << box.toString ();
        EXPECT_TRUE (reach.contains (box.getSmallestIntegerContainer ()));
        // An upper bound, so that a needlessly large repaint fails too. For the box 3 wide, 3 *
        // 1.14 + 4 is 7.42, rounded up to 8, plus 1: at most 9.
        EXPECT_LE (reach.getWidth (), (int) std::ceil (box.getWidth () * 1.14f + 4.0f) + 1) << "no more than that";
    }
}

TEST_F (PopFixture, AHeaderUndoEndsThePopsOfTheNotesItBringsBack)
{
    auto ids = addNotes (3);
    roll.spawnDeletePop (ids);
    ASSERT_EQ (roll.rollView.deletePops.size (), 3u);
    roll.syncGrooveFromModel (); // what the header runs after its undo and redo
    EXPECT_TRUE (roll.rollView.deletePops.empty ());
}

// The undo and redo keys end the pops too, as the header's buttons do.
TEST_F (PopFixture, TheUndoAndRedoKeysEndThePopsOfTheNotesTheyBringBack)
{
    for (const bool redo : {false, true})
    {
        SCOPED_TRACE (redo ? "Ctrl+Shift+Z" : "Ctrl+Z");
        auto ids = addNotes (3);
        roll.spawnDeletePop (ids); // as a delete does, before the notes go
        ASSERT_EQ (roll.rollView.deletePops.size (), 3u);
        sequence.pushUndoSnapshot ();
        sequence.setNotes ({});
        // Undoing first leaves a deletion to be redone, so that Ctrl+Shift+Z has something to act
        // on. This goes straight to the sequence, so it is the key press below that has to end the
        // pops.
        if (redo)
            sequence.undo ();
        roll.syncFromModel ();
        const auto mods = juce::ModifierKeys::ctrlModifier | (redo ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', mods, 0)));
        EXPECT_TRUE (roll.rollView.deletePops.empty ());
    }
}

// The rim is a ring on the note's outline, not its whole body, in the accent brightened by 0.5
// when it is dark and as it is when it is light.
TEST_F (PopFixture, TheRimRingsTheNoteInTheAccentBrightenedOnlyWhenDark)
{
    auto& theme = Theme::get ();
    // The theme is shared as well, so the skin and the custom accent are kept here and restored at
    // the end of the test.
    const int skinBefore = theme.skinIndex ();
    const auto accentBefore = theme.customSkin ().accent;
    theme.setSkinIndex (Theme::customSkinIndex ());
    struct Case
    {
        // The accent that is set and the rim colour expected from it. For the dark one, red 0x20
        // is 32: 255 - 223 / 1.5 is 106.3, cut to 106, which is 0x6a.
        juce::uint32 accent, rim;
    };
    // 0xff203040: each channel 255 - (255 - c) / 1.5, truncated.
    for (const auto& c : {Case{0xff203040u, 0xff6a757fu}, Case{0xfffbbf24u, 0xfffbbf24u}})
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.accent).toStdString ());
        theme.setCustomColour (2, c.accent);
        const auto ids = addNotes (1, 4.0);
        roll.spawnDeletePop (ids);
        ASSERT_EQ (roll.rollView.deletePops.size (), 1u);
        // The note is removed so that only its pop is painted at that place. The pop outlives the
        // sync, as it holds its own picture.
        sequence.setNotes ({});
        roll.syncFromModel ();

        // At its start the rim is at 0.9 over the picture: what it adds is the frame with it less
        // the frame without it.
        const auto withRim = test::paintRoll (roll);
        auto& pop = roll.rollView.deletePops.front ();
        // Copying a juce::Image shares its pixels, so this handle keeps the real mask while a
        // clear one of the same size stands in for a frame. The clock does not move, so both
        // frames show the pop at the same age.
        const auto mask = pop.rimMask;
        pop.rimMask = juce::Image (juce::Image::ARGB, mask.getWidth (), mask.getHeight (), true);
        const auto withoutRim = test::paintRoll (roll);
        pop.rimMask = mask;

        const auto box = deletePopArea (pop, roll.getGeometry ());
        // The box can be taller than the note, since it also takes in what is drawn around it, so
        // the height comes from the pitch: the row's top edge plus half a row.
        const auto noteCentre =
            juce::Point<float> (box.getCentreX (), (float) roll.getGeometry ().pitchToY (pop.pitch)
                                                       + roll.getGeometry ().pixelsPerRow () * 0.5f);
        // From roll coordinates to picture pixels. The picture has its own scale, found here from
        // the widths and used for both axes.
        const auto inPicture = (noteCentre - box.getPosition ()) * ((float) pop.snapshot.getWidth () / box.getWidth ());
        ASSERT_GE (pop.snapshot.getPixelAt ((int) inPicture.x, (int) inPicture.y).getAlpha (), 250)
            << "the probe lies on the note's body";
        EXPECT_EQ (withRim.getPixelAt ((int) noteCentre.x, (int) noteCentre.y),
                   withoutRim.getPixelAt ((int) noteCentre.x, (int) noteCentre.y))
            << "the middle of the note gets no rim";

        // The rim touches far fewer pixels than the note covers; where it touches most, it moves
        // the pixel towards its colour in every channel alike.
        int ringed = 0, body = 0, most = 0;
        juce::Point<int> strongest;
        const auto area = box.getSmallestIntegerContainer ().expanded (2);
        const auto rim = juce::Colour (c.rim);
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
            {
                const auto a = withRim.getPixelAt (x, y), b = withoutRim.getPixelAt (x, y);
                const int change = std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
                                   + std::abs (a.getBlue () - b.getBlue ());
                // A summed change of 6 or less over the three channels is not counted as rim.
                ringed += change > 6 ? 1 : 0;
                if (change > most)
                    most = change, strongest = {x, y};
            }
        for (int y = 0; y < pop.snapshot.getHeight (); ++y)
            for (int x = 0; x < pop.snapshot.getWidth (); ++x)
                body += pop.snapshot.getPixelAt (x, y).getAlpha () >= 128 ? 1 : 0;
        ASSERT_GT (ringed, 0) << "the rim shows";
        EXPECT_LT (ringed, body / 2) << "a ring, not the whole note";
        const auto a = withRim.getPixelAt (strongest.x, strongest.y);
        const auto b = withoutRim.getPixelAt (strongest.x, strongest.y);
        // One row per channel: with the rim, without it, and the rim's own colour.
        const int channels[3][3] = {{a.getRed (), b.getRed (), rim.getRed ()},
                                    {a.getGreen (), b.getGreen (), rim.getGreen ()},
                                    {a.getBlue (), b.getBlue (), rim.getBlue ()}};
        // The share is measured on the channel where rim and background lie furthest apart, which
        // keeps the divisor large and the rounding error small.
        int widest = 0;
        for (int k = 1; k < 3; ++k)
            if (std::abs (channels[k][2] - channels[k][1]) > std::abs (channels[widest][2] - channels[widest][1]))
                widest = k;
        // How far the pixel has moved towards the rim colour. From 100 to 150 with a rim of 200
        // gives 0.5; a channel at 40 with a rim of 60 should then read 50, give or take 6.
        const float share =
            (float) (channels[widest][0] - channels[widest][1]) / (float) (channels[widest][2] - channels[widest][1]);
        EXPECT_GT (share, 0.3f) << "the rim's colour reaches the pixel";
        for (const auto& ch : channels)
            EXPECT_NEAR ((float) ch[0], (float) ch[1] + share * (float) (ch[2] - ch[1]), 6.0f)
                << "towards the rim's colour";
        roll.clearDeletePops ();
    }
    theme.setCustomColour (2, accentBefore);
    theme.setSkinIndex (skinBefore);
}

// A pop faded below 0.004 draws nothing, its glow included.
TEST_F (PopFixture, AFadedPopDrawsNothing)
{
    const auto ids = addNotes (1, 4.0);
    test::paintRoll (roll); // the first frame lays the quick bar out before its Extensions button
    const auto empty = test::paintRoll (roll);
    roll.spawnDeletePop (ids);
    // f = 0.15 leaves opacity 0.0034 but a glow alpha of 0.02.
    clock += 240.0 * 0.85;
    // The notes stay in the sequence, so both frames hold them and any difference can come only
    // from the pop. At 204 ms it has not yet reached the end of its 240 ms.
    const auto faded = test::paintRoll (roll);
    int differing = 0;
    for (int y = 0; y < empty.getHeight (); ++y)
        for (int x = 0; x < empty.getWidth (); ++x)
            differing += empty.getPixelAt (x, y) != faded.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// The display-refresh attachment, once made, stays for the roll's life; with no pops its step does nothing.
TEST_F (PopFixture, TheRefreshAttachmentStaysOnceThePopsAreDone)
{
    const auto ids = addNotes (2);
    roll.spawnDeletePop (ids);
    ASSERT_FALSE (roll.rollView.deletePops.empty ());
    ASSERT_TRUE (RollPaintAccess::deletePopRefreshAttached (roll));
    // Past the end of both pops, even if the second starts 12 ms after the first.
    clock += 400.0;
    roll.stepDeletePops ();
    EXPECT_TRUE (roll.rollView.deletePops.empty ());
    // Runs the message loop for 30 ms, so that pending callbacks get a chance to run before the
    // attachment is looked at again.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_TRUE (RollPaintAccess::deletePopRefreshAttached (roll));
}

// The rim is the picture's outline: opaque pixels with a clear (or outside) neighbour within
// round(scale) pixels; the note's inside is left clear.
TEST_F (PopFixture, TheRimMaskHoldsOnlyTheOutline)
{
    const auto ids = addNotes (1, 4.0);
    roll.spawnDeletePop (ids);
    ASSERT_EQ (roll.rollView.deletePops.size (), 1u);
    const auto& pop = roll.rollView.deletePops.front ();
    const auto box = deletePopArea (pop, roll.getGeometry ());
    const auto noteCentre = juce::Point<float> (box.getCentreX (), roll.getGeometry ().pitchToY (pop.pitch)
                                                                       + roll.getGeometry ().pixelsPerRow () * 0.5f);
    const auto inPicture = (noteCentre - box.getPosition ()) * ((float) pop.snapshot.getWidth () / box.getWidth ());
    ASSERT_GE (pop.snapshot.getPixelAt ((int) inPicture.x, (int) inPicture.y).getAlpha (), 250);
    EXPECT_EQ (pop.rimMask.getPixelAt ((int) inPicture.x, (int) inPicture.y).getAlpha (), 0)
        << "the middle of the note is no outline pixel";
    // Up the picture's middle column: the first solid pixel from the top is outline, white.
    const int x = (int) inPicture.x;
    int top = 0;
    while (top < pop.snapshot.getHeight () && pop.snapshot.getPixelAt (x, top).getAlpha () < 128)
        ++top;
    // The loop also stops at the bottom of the picture. This makes sure it found a solid pixel,
    // and one above the note's middle.
    ASSERT_LT (top, (int) inPicture.y);
    EXPECT_EQ (pop.rimMask.getPixelAt (x, top), juce::Colours::white);
    EXPECT_EQ (pop.rimMask.getPixelAt (x, juce::jmax (0, top - 1)).getAlpha (), 0) << "nothing outside the note";
}

// The mask's rule on a small picture: a solid 5 x 5 square, reach 1 and 2.
TEST (DeletePopRim, TheOutlineReachesRoundScalePixelsIn)
{
    // The square fills 1 to 5 on both axes, which leaves a clear border one pixel wide around it.
    juce::Image square (juce::Image::ARGB, 7, 7, true);
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            square.setPixelAt (x, y, juce::Colours::red);
    struct Case
    {
        int reach, ringPixels;
    };
    // Reach 1 leaves the inner 3 x 3 clear, 25 - 9 = 16. Reach 2 leaves only the centre, 25 - 1 =
    // 24, as it lies 3 pixels from the nearest clear one.
    for (const auto c : {Case{1, 16}, Case{2, 24}})
    {
        SCOPED_TRACE (c.reach);
        const auto mask = deletePopRimMask (square, c.reach);
        int ring = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                ring += mask.getPixelAt (x, y).getAlpha () == 255 ? 1 : 0;
        EXPECT_EQ (ring, c.ringPixels);
        EXPECT_EQ (mask.getPixelAt (0, 0).getAlpha (), 0) << "outside the square";
        EXPECT_EQ (mask.getPixelAt (3, 3).getAlpha (), 0) << "its middle";
    }
}
