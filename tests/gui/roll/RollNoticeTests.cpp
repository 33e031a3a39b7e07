/*
 * Puts notices and toasts on a roll that is painted straight into images, then checks them by
 * pixel and by state. Time passes only as the tests let it: each call of tickNoticeFade is one
 * step of a notice's life, so its length can be counted exactly. A notice's close box comes from
 * the paint that drew the card, so a test paints before it clicks the box. The last test layers
 * the card with two modals and compares pictures to find which one is on top.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace quirkstave;

namespace
{
struct NoticeFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: JUCE's GUI must be up before the
    // editor exists and outlive it, and the roll is built on the sequence.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    // With 1000 by 600 the centre of the roll is (500, 300), the pixel that the tests sample.
    NoticeFixture () { roll.setBounds (0, 0, 1000, 600); }

    // Calls paint directly, so child components are not drawn. The image starts out transparent,
    // and two calls differ only where the roll's own state changed.
    juce::Image paintOnce ()
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        roll.paint (g);
        return image;
    }
};
} // namespace

TEST_F (NoticeFixture, AHoldZeroNoticeFadesOutAfter182Ticks)
{
    const auto background = paintOnce ().getPixelAt (500, 300);
    roll.showNotice ("Saved", "All notes are in the file", 0.0f);
    EXPECT_NE (paintOnce ().getPixelAt (500, 300), background) << "the card darkens the centre";

    int ticks = 0;
    // The bound of 1000 turns a notice that does not end into a failed count instead of a hang.
    // The last sample is taken at tick 181, where the card has risen 72 px and the test reads y =
    // 228.
    while (roll.notices.isVisible () && ticks < 1000)
    {
        // The card drifts up 0.4 px a tick; its middle stays covered until the end.
        EXPECT_NE (paintOnce ().getPixelAt (500, 300 - (int) (0.4f * (float) ticks)), background) << ticks;
        roll.tickNoticeFade ();
        ++ticks;
    }
    EXPECT_EQ (ticks, 182);
    EXPECT_EQ (paintOnce ().getPixelAt (500, 300), background);
}

TEST_F (NoticeFixture, AHoldKeepsTheCardStillAndGivesItACloseBox)
{
    const auto background = paintOnce ().getPixelAt (500, 300);
    roll.showNotice ("Scan finished", "3 layers", 2.0f);
    paintOnce ();
    // 120 ticks of full life: the card neither fades nor rises.
    const auto first = paintOnce ();
    // A hold of 2.0 lasts 120 ticks; 119 stop one short of the end, so the picture must still be
    // the first one.
    for (int i = 0; i < 119; ++i)
        roll.tickNoticeFade ();
    const auto still = paintOnce ();
    EXPECT_EQ (first.getPixelAt (500, 300), still.getPixelAt (500, 300));

    // The close box sits in the card's top-right corner; a click there hides the notice.
    const float cardRight = 500.0f + (520.0f + 40.0f) / 2.0f;
    // With these numbers cardRight is 780, and the point is (764.5, 276.5), the middle of a 9 px
    // box.
    const juce::Point<float> box (cardRight - 9.0f - 11.0f + 4.5f, 300.0f - 39.0f + 11.0f + 4.5f);
    EXPECT_FALSE (roll.notices.handleClick ({100.0f, 100.0f}));
    EXPECT_TRUE (roll.notices.handleClick (box));
    EXPECT_EQ (paintOnce ().getPixelAt (500, 300), background);
    EXPECT_FALSE (roll.notices.handleClick (box)) << "a hidden notice has no close box";
}

// The fade that hides a notice takes its close box along, before any paint comes to clear it.
TEST_F (NoticeFixture, AFadedNoticeLeavesNoCloseBoxBehind)
{
    roll.showNotice ("Scan finished", "3 layers", 2.0f);
    paintOnce ();
    // Makes sure that the paint did record a box; otherwise the final check would pass without
    // testing anything.
    ASSERT_FALSE (roll.painter.painted.noticeClose.isEmpty ());
    while (roll.notices.isVisible ())
        roll.tickNoticeFade ();
    EXPECT_TRUE (roll.painter.painted.noticeClose.isEmpty ()) << roll.painter.painted.noticeClose.toString ();
}

TEST_F (NoticeFixture, ANewNoticeReplacesAFadingOneAtFullOpacity)
{
    roll.showNotice ("One", "", 0.0f);
    const auto fresh = paintOnce ().getPixelAt (500, 300);
    // 150 of the 182 ticks leave the card partly faded but still showing, which the next check
    // confirms.
    for (int i = 0; i < 150; ++i)
        roll.tickNoticeFade ();
    EXPECT_NE (paintOnce ().getPixelAt (500, 300), fresh);
    // Replaces the old notice while it is fading. The centre matches the fresh card only if the
    // fade starts over, and a negative hold must look like a hold of zero.
    roll.showNotice ("Two", "", -3.0f);
    EXPECT_EQ (roll.notices.title (), "Two");
    EXPECT_EQ (paintOnce ().getPixelAt (500, 300), fresh);
    EXPECT_FALSE (roll.notices.handleClick ({500.0f + 280.0f - 15.5f, 300.0f - 23.5f}))
        << "a negative hold has no close box";
}

TEST_F (NoticeFixture, FixedNoticesCarryTheirTexts)
{
    struct Case
    {
        // A pointer to member, so that one loop can call each of the fixed notices on
        // roll.notices.
        void (RollNotices::*show) ();
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {&RollNotices::showStuckNotes, "Stuck notes detected", "Press ESC to kill all notes"},
        {&RollNotices::showPolyphony, "Max polyphony reached (15 voices)",
         "Some notes may be cut off -- reduce overlapping notes at the playhead"},
        {&RollNotices::showOutputDisabled, "Output is disabled", "Click AUTO or TRIGGER to turn it back on"},
        {&RollNotices::showStoppedDaw, "Stopped your DAW",
         "Space is set to PLUGIN - press Space again to play Quirkstave"},
    };
    for (const auto& c : cases)
    {
        (roll.notices.*c.show) ();
        EXPECT_EQ (roll.notices.title (), c.title);
        EXPECT_EQ (roll.notices.detail (), c.detail);
    }
}

TEST_F (NoticeFixture, AToastLastsItsDurationAndIsEmptiedAfterwards)
{
    roll.showToast ("Copied 3 notes", 60000);
    EXPECT_EQ (roll.notices.currentToast (), "Copied 3 notes");
    // A duration of 0 is already over at the next read, whereas the 60000 above cannot run out
    // during the test.
    roll.showToast ("Pasted", 0);
    EXPECT_EQ (roll.notices.currentToast (), "");
    // toastText is what is stored, and the currentToast call above is the read that clears it, so
    // these two checks must keep their order.
    EXPECT_EQ (roll.notices.toastText (), "") << "the first read after the end empties it";
}

// The card sits above the Design modal and below User Preferences, where both overlap it.
TEST_F (NoticeFixture, TheCardCoversTheDesignModalAndPreferencesCoverTheCard)
{
    struct Case
    {
        const char* name;
        std::function<void (bool)> open;
        // A function and not a stored rectangle, because the frame is known only after the modal
        // has been painted.
        std::function<juce::Rectangle<float> ()> frame; // as its last paint left it
        bool cardOnTop;
    };
    const Case cases[] = {
        {"Design",
         [this] (bool on)
         {
             if (on)
                 roll.designPanel.show (); // as the Options menu's "Design" does
             else
                 roll.designPanel.open = false;
         },
         [this] { return roll.designPanel.areas.bounds; }, true},
        {"User Preferences", [this] (bool on) { roll.panels.preferencesOpen = on; },
         [this] { return roll.preferences.layout.frame; }, false},
    };
    // Sums the differences of the three colour channels, from 0 to 765; alpha is left out.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
               + std::abs (a.getBlue () - b.getBlue ());
    };
    const auto plain = paintOnce ();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Three pictures are needed: the modal alone, the modal with the card, and the card alone.
        // No tick runs between them, so the card has not faded when the modal closes. The frame is
        // read right after the modal's own paint, and 3 px are cut off each side to keep its edge
        // out of the count.
        c.open (true);
        const auto modal = paintOnce ();
        const auto frame = c.frame ().getSmallestIntegerContainer ().reduced (3);
        roll.showNotice ("Saved", "All notes are in the file", 2.0f);
        const auto both = paintOnce ();
        c.open (false);
        const auto card = paintOnce ();
        // Over the card's pixels inside the modal: the one on top decides what shows there.
        int overlap = 0, changed = 0;
        for (int y = frame.getY (); y < frame.getBottom (); ++y)
            for (int x = frame.getX (); x < frame.getRight (); ++x)
            {
                // Compared with the plain roll, this picks the pixels that the card really covers.
                // The lower limit of 12 below then asks whether adding the card changed the
                // modal's picture there.
                if (distance (card.getPixelAt (x, y), plain.getPixelAt (x, y)) <= 24)
                    continue;
                ++overlap;
                changed += distance (both.getPixelAt (x, y), modal.getPixelAt (x, y)) > 12 ? 1 : 0;
            }
        // Without enough shared pixels, the check for preferences would pass with 0 changed out of
        // 0.
        ASSERT_GT (overlap, 500) << "the card lies inside the modal";
        // A card on top may miss a tenth of the pixels, where its colour is close to the modal's:
        // 1000 shared pixels need 900 changed. A card underneath may not change a single one.
        if (c.cardOnTop)
            EXPECT_GE (changed, overlap * 9 / 10) << changed << " of " << overlap << ": the card shows over the modal";
        else
            EXPECT_EQ (changed, 0) << "the modal hides the card";
        // The held card would otherwise still be up in the next case's picture of the modal alone.
        // A notice with no hold takes its place and is gone after 182 ticks, well within the 400.
        roll.showNotice ("Gone", "", 0.0f);
        for (int i = 0; i < 400 && roll.notices.isVisible (); ++i)
            roll.tickNoticeFade ();
        ASSERT_FALSE (roll.notices.isVisible ());
    }
}
