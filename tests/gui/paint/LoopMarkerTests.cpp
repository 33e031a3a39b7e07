/*
 * Paints the roll with loop, section and strike-label state set on a shared view, then reads
 * pixels back to check the markers. The tests work mostly by difference: paint, change some view
 * fields, paint again, and compare the pictures at positions computed from the geometry. View
 * fields keep their values between paints, so each step in a test builds on the ones before it,
 * and scale or scroll must be set before a position is computed. The PNG files written along the
 * way are not read by the checks.
 */
#include "tests/gui/paint/PassFixture.h"

using namespace quirkstave;

namespace
{
struct LoopMarkerFixture : test::PassFixture
{
    LoopMarkerFixture ()
    {
        // The note covers beats 2 to 4, so its end falls on the content length set below.
        setNotes ({test::noteOf (64, 2.0, 2.0).withId (1)});
        view.timeline.loopOrContentLengthBeats = 4.0;
    }
    float rulerTop () { return (float) (geometry ().headerHeight - geometry ().headerTimelineRowHeight); }
    // The pixel inside a flag at x pointing in direction d (4 px in, at its middle height).
    juce::Colour flagPixel (const juce::Image& image, float x, int d)
    {
        // A flag is 14 px high with its tip at row 7, where it is widest. Four pixels in is
        // therefore inside the fill and clear of the dark line drawn 2 px from the pole.
        return image.getPixelAt ((int) (x + 4.0f * (float) d), (int) rulerTop () + 7);
    }
    // The share is applied to brightness, not to the pixel's alpha: 0.4 accepts a faint flag
    // blended into the ruler, 0.8 asks for a nearly full accent.
    static bool accentLike (juce::Colour c, float minAlphaShare)
    {
        const auto a = Theme::get ().accent ();
        return std::abs (c.getHue () - a.getHue ()) < 0.06f && c.getBrightness () >= a.getBrightness () * minAlphaShare;
    }
};
} // namespace

TEST_F (LoopMarkerFixture, WithoutALoopOneEndFlagWaitsRightOfTheStart)
{
    const auto image = paint ();
    // The waiting flag stands 16 px right of beat 0 and points left, so the probe lands at 12 px.
    const float x = geometry ().beatToX (0.0) + 16.0f;
    EXPECT_TRUE (accentLike (flagPixel (image, x, -1), 0.4f)) << "the faint end flag";
    const float below = geometry ().beatToX (3.0);
    const auto plainNoteArea = image.getPixelAt ((int) below, 500);
    // Loop on from 0 to 4: the start flag at 0, the end at 4, and the shade from there on.
    view.loopRangeOn = true;
    view.loopRangeStart = 0.0, view.loopRangeEnd = 4.0, view.loopEndBeat = 4.0;
    const auto looped = paint ();
    test::writePng (looped, "loop-markers-on");
    const float end = geometry ().beatToX (4.0);
    EXPECT_TRUE (accentLike (flagPixel (looped, end, -1), 0.8f));
    EXPECT_TRUE (accentLike (flagPixel (looped, geometry ().beatToX (0.0), 1), 0.8f));
    // The same pixel is read with and without the loop, so grid and row colours cancel out and
    // only the shade can darken it.
    const auto past = looped.getPixelAt ((int) end + 40, 500), before = image.getPixelAt ((int) end + 40, 500);
    EXPECT_LT (past.getBrightness (), before.getBrightness ()) << "shaded past the end";
    EXPECT_GT (looped.getPixelAt ((int) below, 500).getBrightness (), past.getBrightness () + 0.02f)
        << "not inside the loop";
    juce::ignoreUnused (plainNoteArea);
}

TEST_F (LoopMarkerFixture, AStoppedPinnedLoopIsFaintTheHostChipAndTheSectionFlags)
{
    view.loopEndBeat = 8.0; // pinned, loop off
    const auto off = paint ();
    view.loopRangeOn = true;
    // The range now ends where loopEndBeat already stood, so one x serves for both the off and the
    // on picture.
    view.loopRangeEnd = 8.0;
    const auto on = paint ();
    const float end = geometry ().beatToX (8.0);
    EXPECT_LT (flagPixel (off, end, -1).getBrightness (), flagPixel (on, end, -1).getBrightness ())
        << "a loop that is off shows its end at a fifth";
    view.hostLoopInCharge = true;
    const auto host = paint ();
    test::writePng (host, "loop-markers-host");
    int changed = 0;
    // Only hostLoopInCharge changed since the previous paint, so a differing pixel in this strip
    // of the ruler comes from the chip.
    for (int x = (int) end + 4; x < (int) end + 30; ++x)
        for (int y = (int) rulerTop (); y < geometry ().headerHeight; ++y)
            changed += host.getPixelAt (x, y) != on.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 10) << "the HOST chip right of the end flag";

    view.loopSectionDiffers = true;
    view.loopSectionStart = 2.0, view.loopSectionEnd = 5.0;
    const auto section = paint ();
    // A start flag points right (1) and an end flag left (-1), so both probes fall between beats 2
    // and 5.
    for (const auto& [beat, d] : {std::pair{2.0, 1}, std::pair{5.0, -1}})
    {
        const auto c = flagPixel (section, geometry ().beatToX (beat), d);
        EXPECT_NE (c, flagPixel (host, geometry ().beatToX (beat), d)) << beat;
        EXPECT_GT (c.getRed (), c.getBlue ()) << "amber";
    }
    // Scrolled past, the section's flags are not drawn.
    geometry ().scrollX = 20.0f;
    const auto scrolled = paint ();
    view.loopSectionDiffers = false;
    EXPECT_EQ (differingPixels (paint (), scrolled), 0);
}

TEST_F (LoopMarkerFixture, TheHostChipKeepsItsWholeTextAtTwiceTheInterfaceScale)
{
    geometry ().uiScale = 2.0f;
    // Runs after the scale change and before rulerTop () is used, because that reads the header
    // heights from the geometry.
    geometry ().updateHeaderLayout ();
    view.fonts = RollFonts::installed (2.0f);
    view.loopRangeOn = true;
    view.loopRangeEnd = 8.0, view.loopEndBeat = 8.0;
    const auto without = paint ();
    view.hostLoopInCharge = true;
    const auto host = paint ();
    test::writePng (host, "loop-markers-host-200");
    const float end = geometry ().beatToX (8.0);
    const float textWidth = view.fonts.get (RollFonts::ui, 8.0f).getStringWidthFloat ("HOST");
    // The last letter's columns, right of where a fixed 40 px box ended.
    int inked = 0;
    // Scans the last fifth of the text, which starts 4 px past the end: for a width of 50 px that
    // is 44 to 54 px right of it.
    for (int x = (int) (end + 4.0f + textWidth * 0.8f); x < (int) (end + 4.0f + textWidth); ++x)
        for (int y = (int) rulerTop (); y < geometry ().headerHeight; ++y)
            inked += host.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    // With a text of 40 px or less, the scan would not reach past the old box and the ink count
    // would prove nothing.
    EXPECT_GT (textWidth, 40.0f);
    EXPECT_GT (inked, 5) << "the T of HOST";
}

TEST_F (LoopMarkerFixture, AStruckNotesLabelIsDrawnInTheAccentAndFades)
{
    view.frameMs = 10000.0; // the clock of a roll that has run for a while (0 marks "not fading")
    const auto plain = paint ();
    StrikeLabel label;
    label.noteId = 1, label.startBeat = 2.0, label.endBeat = 4.0, label.strikePitch = 64.0;
    label.currentPitch = 64.3; // with "+30¢"
    // With frameMs at 10000 this gives 9716: the label is 300 ms old on a frame 16 ms later.
    label.birthMs = view.frameMs + 16.0 - 300.0;
    view.strikeLabels = {label};
    const auto image = paint ();
    test::writePng (image, "strike-label");
    float a = 0.0f;
    const auto r = strikeLabelBounds (label, view.frameMs, geometry (), a).toNearestInt ();
    int accent = 0;
    // A pixel counts only if it is accent coloured and also differs from the picture without the
    // label, so accent already on the roll is left out. The same rectangle is scanned again after
    // the fade.
    for (int y = r.getY (); y < r.getBottom (); ++y)
        for (int x = r.getX (); x < r.getRight (); ++x)
            accent += image.getPixelAt (x, y) != plain.getPixelAt (x, y) && accentLike (image.getPixelAt (x, y), 0.7f);
    EXPECT_GT (accent, 20);
    view.strikeLabels[0].fadeStartMs = view.frameMs + 16.0 - 600.0; // faded out
    const auto faded = paint ();
    int left = 0;
    for (int y = r.getY (); y < r.getBottom (); ++y)
        for (int x = r.getX (); x < r.getRight (); ++x)
            left += accentLike (faded.getPixelAt (x, y), 0.7f) && faded.getPixelAt (x, y) != plain.getPixelAt (x, y);
    EXPECT_EQ (left, 0);
}

// A selection flag is drawn at alpha 0.55 and filled 0x2EFBBF24, its outline 0xE6FBBF24 as the
// colour is given: the picture matches the flag drawn by hand with that outline.
TEST_F (LoopMarkerFixture, ASelectionFlagsOutlineIsItsGivenColour)
{
    const auto without = paint (1.0f, 0.0);
    view.loopSectionDiffers = true;
    view.loopSectionStart = 2.0, view.loopSectionEnd = 5.0;
    const auto shown = paint (1.0f, 0.0);
    // Copies of a juce::Image share their pixels; createCopy gives the hand drawing its own.
    auto expected = without.createCopy ();
    {
        juce::Graphics g (expected);
        const float top = rulerTop (), alpha = 0.55f;
        const auto dark = juce::Colour (0xff0b1220);
        for (const auto& [beat, d] : {std::pair{2.0, 1.0f}, std::pair{5.0, -1.0f}})
        {
            const float x = geometry ().beatToX (beat);
            juce::Path flag;
            flag.addTriangle (x, top, x + 13.0f * d, top + 7.0f, x, top + 14.0f);
            // The layers are translucent, so their order matters: shadow, fill, dark lines, then
            // the outline on top. Swapping two that overlap would change the blend, and the final
            // check allows no differing pixel.
            g.setColour (juce::Colours::black.withAlpha (alpha * 0.35f));
            g.fillPath (flag, juce::AffineTransform::translation (d, 1.0f));
            // Multiplying keeps the colour's own alpha in play: 0x2e is 46, and 46 x 0.55 x 0.9 is
            // about 23. withAlpha would replace it with 0.495, a far stronger fill.
            g.setColour (juce::Colour (0x2efbbf24).withMultipliedAlpha (alpha * 0.9f));
            g.fillPath (flag);
            g.setColour (dark.withAlpha (alpha * 0.55f));
            g.drawLine (x, top, x, top + 14.0f, 1.0f);
            g.setColour (dark.withAlpha (alpha * 0.45f));
            g.drawLine (x + 2.0f * d, top + 4.0f, x + 2.0f * d, top + 10.0f, 1.0f);
            // Alpha 0xe6 is 230 and is not scaled; multiplied by 0.55 it would fall to about 126
            // and the pictures would differ.
            g.setColour (juce::Colour (0xe6fbbf24));
            g.strokePath (flag, juce::PathStrokeType (1.2f));
        }
    }
    EXPECT_EQ (differingPixels (shown, expected), 0) << "pixels of the selection flags that differ";
}
