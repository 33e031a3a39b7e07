/*
 * Drives the status bar and the output-mode pill by hand, with no window or running timer.
 * setStatus and clearStatus choose the message, tick advances the fade and the hover ease by one
 * step, and paint lays out the card that getDrawnCard then reports, so a geometry check has to
 * follow a paint. The pill tests fill an OutputPillState and read back the text pieces made from
 * it. The last test hangs a counter on the bar to see its repaint requests.
 */
#include "gui/editor/StatusBar.h"
#include "gui/editor/WindowParts.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::String joined (const std::vector<OutputModePill::Piece>& pieces)
{
    juce::String s;
    for (const auto& p : pieces)
        s << p.text;
    return s;
}
} // namespace

TEST (StatusBar, AClearedMessageFadesOutOverSeventeenTicksAndEmptiesOnlyAtTheEnd)
{
    StatusBar bar;
    bar.setStatus ({}, "Draw notes");
    EXPECT_FLOAT_EQ (bar.getFade (), 1.0f);
    bar.clearStatus ();
    // Sixteen of the seventeen ticks run here. The last one comes at the end of the test, so the
    // text is seen to survive the whole partial fade.
    for (int tick = 1; tick < 17; ++tick)
    {
        bar.tick ();
        ASSERT_GT (bar.getFade (), 0.0f) << tick;
        ASSERT_EQ (bar.getShownMessage (), "Draw notes") << tick;
    }
    // The same message again mid-fade is not new: the fade climbs back instead of jumping.
    StatusBar again;
    again.setStatus ({}, "Hint");
    again.clearStatus ();
    for (int i = 0; i < 5; ++i)
        again.tick ();
    // The step checked below needs faded + 0.1 to fit under full opacity, so the message has to
    // fade for a few ticks first.
    const float faded = again.getFade ();
    again.setStatus ({}, "Hint");
    EXPECT_FLOAT_EQ (again.getFade (), faded);
    again.tick ();
    EXPECT_NEAR (again.getFade (), faded + 0.1f, 1e-6);
    again.setStatus ({}, "Other");
    EXPECT_FLOAT_EQ (again.getFade (), 1.0f) << "a new message shows at once";

    bar.tick ();
    EXPECT_FLOAT_EQ (bar.getFade (), 0.0f);
    EXPECT_TRUE (bar.getShownMessage ().isEmpty ()) << "emptied at the seventeenth tick";
}

TEST (StatusBar, TheHashFollowsWhatShowsAndTheNoteCardDimsUntilHovered)
{
    StatusBar bar;
    bar.setStatus ({}, "One");
    const auto one = bar.contentHash ();
    EXPECT_EQ (one & 1u, 1u);
    bar.setStatus ({}, "One");
    EXPECT_EQ (bar.contentHash (), one);
    bar.setStatus ({}, "Two");
    EXPECT_NE (bar.contentHash (), one);

    bar.setStatus (StatusBar::noteGlyph (), "C E G");
    EXPECT_FLOAT_EQ (bar.cardOpacity (), 0.5f);
    // The same text is hashed dimmed and again fully lit, so the hash has to cover the hover as
    // well as the message.
    const auto dim = bar.contentHash ();
    bar.hovered = true;
    for (int i = 0; i < 40; ++i)
        bar.tick ();
    EXPECT_FLOAT_EQ (bar.getHoverEase (), 1.0f) << "eased and snapped";
    EXPECT_FLOAT_EQ (bar.cardOpacity (), 1.0f);
    EXPECT_NE (bar.contentHash (), dim);
}

TEST (StatusBar, PillsSplitAtBarsAndCardsPutKeyPartsOnTheSecondLine)
{
    // Pins the UI scale, because the sizes expected below, such as 22 and 38 pixels, hold at this
    // scale.
    test::ScopedUiScale scale (100);
    StatusBar bar;
    bar.setSize (600, 60);
    // The image starts out transparent, so an alpha of 0 to the right of the pill shows that
    // nothing was painted there.
    juce::Image image (juce::Image::ARGB, 600, 60, true);
    {
        juce::Graphics g (image);
        bar.setStatus ({}, "Brush | drag to paint | Alt erases");
        bar.paint (g);
    }
    const auto pill = bar.getDrawnCard ();
    EXPECT_FLOAT_EQ (pill.getX (), 0.0f);
    // A height of 22 with the bottom at 60 puts the pill on rows 38 to 59, so both probes at y =
    // 50 fall within its height.
    EXPECT_FLOAT_EQ (pill.getHeight (), 22.0f);
    EXPECT_FLOAT_EQ (pill.getBottom (), 60.0f);
    EXPECT_GT (pill.getWidth (), 100.0f);
    EXPECT_LT (pill.getWidth (), 600.0f);
    EXPECT_GT (image.getPixelAt (2, 50).getAlpha (), 150) << "the black card";
    EXPECT_EQ (image.getPixelAt ((int) pill.getRight () + 4, 50).getAlpha (), 0);

    // A note card of Key parts only: the em dash above, the card centred where the layout says.
    bar.centreX = 300.0f;
    {
        juce::Graphics g (image);
        bar.setStatus (StatusBar::noteGlyph (), "Key: C major | Key hint");
        bar.paint (g);
    }
    const auto card = bar.getDrawnCard ();
    EXPECT_FLOAT_EQ (card.getHeight (), 38.0f);
    EXPECT_NEAR (card.getCentreX (), 300.0f, 0.01f);
    EXPECT_FLOAT_EQ (card.getBottom (), 59.0f);
    const float wide = card.getWidth ();
    {
        juce::Graphics g (image);
        // "E" alone needs less room than the Key line, yet the card keeps the width it had. That
        // memory lasts until the status has faded out, when the widest card reads 0 again.
        bar.setStatus (StatusBar::noteGlyph (), "E");
        bar.paint (g);
    }
    EXPECT_FLOAT_EQ (bar.getDrawnCard ().getWidth (), wide) << "never narrower while it stays";
    bar.clearStatus ();
    for (int i = 0; i < 20; ++i)
        bar.tick ();
    {
        juce::Graphics g (image);
        bar.paint (g);
    }
    EXPECT_TRUE (bar.getDrawnCard ().isEmpty ());
    EXPECT_FLOAT_EQ (bar.getWidestCard (), 0.0f);

    // Dark blue moves towards white: 0 becomes 121 and 128 becomes 188, each about 47% of the way
    // to 255. The green below is readable already and comes back unchanged.
    EXPECT_EQ (StatusBar::readableAccent (juce::Colour (0xff000080)), juce::Colour (0xff7979bc)) << "lightened";
    EXPECT_EQ (StatusBar::readableAccent (juce::Colour (0xff22c55e)), juce::Colour (0xff22c55e));
}

TEST (OutputModePill, PiecesSpellTheModeAndDimTheMasterRange)
{
    OutputPillState mpe;
    auto pieces = OutputModePill::pieces (mpe, false);
    EXPECT_EQ (joined (pieces), "MPE: 48st");
    mpe.managerRange = 2;
    pieces = OutputModePill::pieces (mpe, false);
    EXPECT_EQ (joined (pieces), "PW: 2st   MPE: 48st");
    ASSERT_EQ (pieces.size (), 4u);
    // The first two pieces spell the master range and are dimmed; the third begins the MPE part at
    // full strength.
    EXPECT_FLOAT_EQ (pieces[0].alpha, 0.62f);
    EXPECT_FLOAT_EQ (pieces[1].alpha, 0.62f);
    EXPECT_FLOAT_EQ (pieces[2].alpha, 1.0f);
    EXPECT_EQ (joined (pieces), outputPillText (mpe)) << "the label the layout sizes by";

    OutputPillState pw;
    // Both channel flags are set on purpose: the single-channel mode wins, and the label shows its
    // own bend range of 12.
    pw.singleChannel = true, pw.bendRange = 12, pw.multiChannel = true;
    EXPECT_EQ (joined (OutputModePill::pieces (pw, false)), "PW: 12st");
    OutputPillState multi;
    multi.multiChannel = true, multi.firstChannel = 2, multi.channelCount = 9;
    EXPECT_EQ (joined (OutputModePill::pieces (multi, false)), "MULTI 2-9: 48st");
    EXPECT_EQ (joined (OutputModePill::pieces (multi, true)), "48st");
}

namespace
{
/** Counts the bar's repaint requests: a cached image hears every one. */
struct RepaintCounter : juce::CachedComponentImage
{
    int requests = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll () override
    {
        // Returning true lets JUCE pass the request on as usual, so counting does not swallow the
        // repaint.
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources () override {}
};
} // namespace

// Each 30 Hz step repaints the bar, also while a message stays as it is.
TEST (StatusBar, EveryTickRepaints)
{
    StatusBar bar;
    bar.setBounds (0, 0, 400, 40);
    // JUCE drops the repaint requests of an invisible component, which would leave the counter at
    // 0.
    bar.setVisible (true);
    auto* counter = new RepaintCounter ();
    bar.setCachedComponentImage (counter); // the bar owns it from here
    bar.setStatus ({}, "Draw notes");
    ASSERT_GT (counter->requests, 0) << "a new message repaints";
    for (int i = 0; i < 3; ++i)
        bar.tick (); // fades up to full
    // Requests made by the new message and the first ticks are set aside here, so the difference
    // is one request for each of the five ticks that follow.
    const int before = counter->requests;
    for (int i = 0; i < 5; ++i)
        bar.tick ();
    EXPECT_EQ (counter->requests - before, 5);
}
