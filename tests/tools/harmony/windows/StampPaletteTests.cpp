/*
 * Drives the stamp palette without a window on screen: the fixture places it in a 1200 by 800 area
 * and sends made-up presses and wheel moves straight to its mouse handlers. A press aims at a
 * rectangle from layOut, so the layout has to be read again once a press or a tab change has
 * altered what is shown. The results are read from the palette's public choice fields and from two
 * counters fed by its change callbacks. The last test paints both tabs and compares pixels.
 */
#include "tests/tools/timing/windows/TimingWindowSupport.h"
#include "tools/harmony/windows/StampPalette.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct Palette : ::testing::Test
{
    // Declared before the palette because members are built in order: the scale is 100 percent
    // when the palette is constructed, and is restored only after it is gone.
    test::ScopedUiScale scale{100};
    StampPalette palette;
    StampLibrary library;
    int chordChanges = 0, patternChanges = 0;

    Palette ()
    {
        palette.onChordChange = [this] { ++chordChanges; };
        palette.onPatternChange = [this] { ++patternChanges; };
        // The last two numbers are the top and the right limit of the area the palette may occupy.
        palette.place (1200, 800, 40.0f, 1160.0f);
    }
    void press (juce::Rectangle<float> r) { palette.mouseDown (test::pressAtLogical (palette, r.getCentre (), 1.0f)); }
    void wheel (float dy, juce::ModifierKeys mods = {})
    {
        // The braces zero the other wheel fields, so only the vertical delta carries a value.
        juce::MouseWheelDetails w{};
        w.deltaY = dy;
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        // The pointer position is fixed, so in these tests the modifiers alone decide what a wheel
        // step changes.
        const juce::Point<float> p (100.0f, 100.0f);
        palette.mouseWheelMove (
            juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &palette, &palette, now, p, now, 0, false),
            w);
    }
};

TEST_F (Palette, DocksFiftyTwoFromTheRightAndStopsAtTheLeftEdge)
{
    EXPECT_EQ (palette.getBounds ().getRight (), 1200 - 52);
    EXPECT_EQ (palette.getY (), 46);
    // The offset is added to the docked position at the next place call: 1148 + 500 would be 1648,
    // which is cut to 1160.
    palette.dragOffset = {500.0f, 0.0f};
    palette.place (1200, 800, 40.0f, 1160.0f);
    EXPECT_EQ (palette.getBounds ().getRight (), 1160) << "no further right than the area";
    palette.dragOffset = {-5000.0f, -5000.0f};
    palette.place (1200, 800, 40.0f, 1160.0f);
    EXPECT_EQ (palette.getPosition (), juce::Point<int> (0, 40));
}

TEST_F (Palette, FamilyChordAndInversionLimitEachOther)
{
    auto layout = palette.layOut ();
    press (layout.families[3]); // 7ths
    EXPECT_EQ (palette.choice.chordFamilyIndex, 3);
    EXPECT_TRUE (palette.choice.chordPaletteChanged);
    // Read again because the number of inversion rectangles depends on the chosen family.
    layout = palette.layOut ();
    EXPECT_EQ (layout.inversions.size (), 4u) << "a seventh offers Root to 3rd";
    press (layout.inversions[3]);
    EXPECT_EQ (palette.choice.chordInversion, 3);
    press (layout.families[2]); // back to triads
    EXPECT_EQ (palette.choice.chordInversion, 2) << "third inversion of a triad is the 2nd";
    layout = palette.layOut ();
    press (layout.chords[1]);
    EXPECT_EQ (palette.choice.chordTypeIndex, 1);
    // One call for each press so far: two families, one inversion and one chord.
    EXPECT_EQ (chordChanges, 4);

    press (palette.layOut ().families[customChordFamily]);
    EXPECT_EQ (palette.choice.chordTypeIndex, -1) << "an empty custom family lights no chord";
    EXPECT_TRUE (palette.layOut ().chords.empty ());
}

TEST_F (Palette, TheChordAreaKeepsItsHeightForEveryFamily)
{
    std::vector<float> inversionRows;
    for (int family = 0; family < chordFamilyCount; ++family)
    {
        palette.choice.chordFamilyIndex = family;
        inversionRows.push_back (palette.layOut ().inversionLabelY);
    }
    // Compared exactly, not within a tolerance: the row below the chords may not shift at all when
    // the family changes.
    for (const float y : inversionRows)
        EXPECT_EQ (y, inversionRows.front ());
}

TEST_F (Palette, TheWheelStepsChordInversionAndFamily)
{
    palette.choice.chordTypeIndex = 0;
    wheel (1.0f);
    EXPECT_EQ (palette.choice.chordTypeIndex, 1);
    wheel (-1.0f);
    // From 1 the first step down reaches 0 and the second goes round to the last chord of family
    // 2.
    wheel (-1.0f);
    EXPECT_EQ (palette.choice.chordTypeIndex, (int) chordFamilyTable (2, {}).size () - 1) << "wraps";
    wheel (1.0f, juce::ModifierKeys::shiftModifier);
    wheel (1.0f, juce::ModifierKeys::shiftModifier);
    wheel (1.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (palette.choice.chordInversion, palette.toneCount () - 1) << "no wrap";
    wheel (-1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (palette.choice.chordFamilyIndex, 1);
    EXPECT_FALSE (palette.choice.chordPaletteChanged) << "the wheel does not mark the ghost";
    wheel (0.0005f);
    EXPECT_EQ (palette.choice.chordFamilyIndex, 1);
}

TEST_F (Palette, BassPillsAndThePatternsTab)
{
    press (palette.layOut ().bassPill);
    EXPECT_TRUE (palette.bassOn);
    press (palette.layOut ().bassPositionPill);
    EXPECT_FALSE (palette.bassBelow);

    palette.library = &library;
    Stamp a, b;
    a.name = "Riff";
    b.name = "Fill";
    // The same stamp is listed twice and still gets a card of its own, so a selection is an index,
    // not a name.
    library.stamps = {a, b, a};
    palette.tab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    auto layout = palette.layOut ();
    const auto cards = palette.cardRects (layout);
    ASSERT_EQ (cards.size (), 3u);
    // Two cards fit in a row: the second sits 8 to the right of the first, and the third starts a
    // new row 128 below it.
    EXPECT_EQ (cards[1].getX (), cards[0].getRight () + 8.0f);
    EXPECT_EQ (cards[2].getY (), cards[0].getY () + 128.0f);
    press (cards[1]);
    EXPECT_EQ (palette.selectedPatternIndex, 1);
    EXPECT_EQ (patternChanges, 1);
    juce::File revealed;
    // The callback stands in for opening a folder and records the path. It holds a reference to a
    // local, so it may only run inside this test.
    palette.revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    press (layout.openFolder);
    EXPECT_EQ (revealed, StampLibrary::stampsFolder ());
}

TEST_F (Palette, PaintsBothTabsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        // Set on each pass, because the previous pass ends on the patterns tab.
        palette.tab = 0;
        palette.place (2400, 1600, 40.0f, 2360.0f);
        const auto image = test::paintWindow (palette, "stamp-palette-" + juce::String (percent) + ".png");
        const auto layout = palette.layOut ();
        const auto triads = layout.families[2], single = layout.families[0];
        // Family 2 is selected by default and family 0 is not. Both are sampled 3 pixels inside
        // the left edge at mid-height, and the selected one must be brighter by more than 0.1 on a
        // scale of 0 to 1.
        const auto lit = image.getPixelAt ((int) triads.getX () + 3, (int) triads.getCentreY ());
        const auto dark = image.getPixelAt ((int) single.getX () + 3, (int) single.getCentreY ());
        EXPECT_GT (lit.getBrightness (), dark.getBrightness () + 0.1f) << percent;
        palette.tab = 1;
        palette.place (2400, 1600, 40.0f, 2360.0f);
        test::paintWindow (palette, "stamp-palette-patterns-" + juce::String (percent) + ".png");
    }
}
} // namespace
} // namespace quirkstave
