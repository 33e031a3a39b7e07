/*
 * Pins down the arithmetic behind the roll's painting: grid density and labels, bar and beat
 * numbers, tool bar layout, and the cutting of long lines before they are dashed. No painter or
 * image takes part; the functions get plain values and return numbers, strings or paths. The grid
 * and button tests run tables of inputs in a loop, with many rows placed just on or past a
 * threshold. A change to a threshold, margin or cap therefore shows up as a failing row or
 * expectation.
 */
#include "gui/paint/GridRules.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/ToolBarLayout.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (GridRules, SubdivisionsFollowTheChoiceAndTheZoom)
{
    struct
    {
        // -1 is Auto and 0 draws bar lines only. From 1 up, n gives 2^(n - 1) lines per beat, half
        // as many again as a triplet and twice as many when dotted. So 3 gives 4 lines, 6 as a
        // triplet and 8 dotted, since 1.5 steps only land on a grid twice as fine.
        int division;
        bool triplet, dotted;
        // Pixels per beat, with any density factor already multiplied in. Straight Auto compares
        // it with 14, 56, 130, 220, 500 and 1100, and the lines double past each threshold after
        // the first.
        double detailPx;
        int lines;
    } cases[] = {
        // Fixed divisions ignore the zoom.
        {0, false, false, 500.0, 0},
        {1, false, false, 1.0, 1},
        {2, false, false, 1.0, 2},
        {3, false, false, 1.0, 4},
        {4, false, false, 1.0, 8},
        {5, false, false, 1.0, 16},
        {2, true, false, 1.0, 3},
        {3, true, false, 1.0, 6},
        {4, true, false, 1.0, 12},
        {5, true, false, 1.0, 24},
        {1, false, true, 1.0, 2},
        {2, false, true, 1.0, 4},
        {3, false, true, 1.0, 8},
        {4, false, true, 1.0, 16},
        {0, false, true, 300.0, 0},
        // Auto, straight: strict thresholds, except the beat lines at exactly 14.
        {-1, false, false, 13.99, 0},
        {-1, false, false, 14.0, 1},
        {-1, false, false, 56.0, 1},
        {-1, false, false, 56.01, 2},
        {-1, false, false, 130.0, 2},
        {-1, false, false, 130.5, 4},
        {-1, false, false, 220.5, 8},
        {-1, false, false, 500.5, 16},
        {-1, false, false, 1100.0, 16},
        {-1, false, false, 1100.5, 32},
        // Auto, triplet: 80, 180, 320 and 720 px per beat with the default widths.
        {-1, true, false, 80.0, 1},
        {-1, true, false, 80.01, 3},
        {-1, true, false, 180.01, 6},
        {-1, true, false, 320.01, 12},
        {-1, true, false, 720.0, 12},
        {-1, true, false, 720.01, 24},
        {-1, true, false, 13.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (gridSubdivisionsPerBeat ({c.division, c.triplet, c.dotted}, c.detailPx), c.lines)
            << c.division << (c.triplet ? "T" : "") << (c.dotted ? "D" : "") << " at " << c.detailPx;

    // "Sparse" (0.75) needs 56 / 0.75 px per beat before eighths, "Dense" (1.6) 35.
    EXPECT_EQ (gridSubdivisionsPerBeat ({}, 0.75 * 74.6), 1);
    // 0.75 * 74.6 is 55.95 and stays under 56, while 0.75 * 74.7 is 56.025 and crosses it.
    EXPECT_EQ (gridSubdivisionsPerBeat ({}, 0.75 * 74.7), 2);
    // 1.6 * 35 lands on 56 itself, which is not enough because the comparison is strict; 35.01
    // gives 56.016.
    EXPECT_EQ (gridSubdivisionsPerBeat ({}, 1.6 * 35.0), 1);
    EXPECT_EQ (gridSubdivisionsPerBeat ({}, 1.6 * 35.01), 2);
    // The user's own widths.
    EXPECT_EQ (gridSubdivisionsPerBeat ({}, 40.0, {30.0f, 130.0f, 220.0f, 500.0f, 1100.0f}), 2);
}

TEST (GridRules, DivisionLabels)
{
    struct
    {
        int division;
        bool triplet, dotted;
        // Lines per beat. Auto takes its name from this number: 4 reads 1/16, 6 reads 1/16T and 0
        // reads Bar. A fixed choice keeps the name of its division, so 16 lines can read 1/64 or
        // 1/32D. At one line per beat the triplet mark is dropped.
        int d;
        const char* label;
    } cases[] = {
        {0, false, false, 0, "Bar"},        {1, false, false, 1, "1/4"},        {2, false, false, 2, "1/8"},
        {5, false, false, 16, "1/64"},      {2, true, false, 3, "1/8T"},        {4, true, false, 12, "1/32T"},
        {1, true, false, 1, "1/4"},         {1, false, true, 2, "1/4D"},        {4, false, true, 16, "1/32D"},
        {-1, false, false, 4, "Auto 1/16"}, {-1, true, false, 6, "Auto 1/16T"}, {-1, false, false, 0, "Auto Bar"},
        {-1, true, true, 1, "Auto 1/4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (gridDivisionLabel ({c.division, c.triplet, c.dotted}, c.d), c.label);
}

TEST (GridRules, BeatAndBarNumbersCountFromTheStartBar)
{
    // Four quarter beats to the bar, the first bar numbered 3. Positions count quarter beats from
    // time zero, so 5.0 is one whole bar and one beat on: "4.2".
    const BarCounting fromThree{4, 4, 3.0};
    EXPECT_EQ (barNumberLabel (fromThree, 0), "3");
    EXPECT_EQ (barNumberLabel (fromThree, 1), "4");
    EXPECT_EQ (beatNumberLabel (fromThree, 1.0), "3.2");
    EXPECT_EQ (beatNumberLabel (fromThree, 2.0), "3.3");
    EXPECT_EQ (beatNumberLabel (fromThree, 3.0), "3.4");
    EXPECT_EQ (beatNumberLabel (fromThree, 5.0), "4.2");

    // A fractional start bar puts the beat on the bar labels too.
    const BarCounting halfway{4, 4, 2.5};
    // Half of a 4/4 bar is two beats, so time zero is already the third beat of bar 2 and bar 3
    // begins at 2.0.
    EXPECT_EQ (barNumberLabel (halfway, 0), "2.3");
    EXPECT_EQ (barNumberLabel (halfway, 1), "3.3");
    EXPECT_EQ (beatNumberLabel (halfway, 1.0), "2.4");
    EXPECT_EQ (beatNumberLabel (halfway, 2.0), "3.1");

    // 6/8 counts eighths: .2 to .6 within each bar.
    const BarCounting sixEight{6, 8, 1.0};
    juce::StringArray labels;
    // A 6/8 bar lasts three quarter beats, so 3.0 opens bar 2 and each 0.5 is one eighth. The loop
    // starts at 1 because 3.0 itself is the bar line.
    for (int i = 1; i < 6; ++i)
        labels.add (beatNumberLabel (sixEight, 3.0 + i * 0.5));
    EXPECT_EQ (labels.joinIntoString (" "), "2.2 2.3 2.4 2.5 2.6");
    EXPECT_EQ (barNumberLabel (sixEight, 0), "1");

    // Time before the first bar counts down from it.
    EXPECT_EQ (barNumberLabel ({4, 4, 1.0}, -1), "0");
}

TEST (GridRules, BarNumbersThinOutByPowersOfTwo)
{
    // 20 px labels (+8) against bars of 30, 20, 5 and 0.01 px.
    EXPECT_EQ (barNumberStep (20.0f, 1.0f, 30.0, false), 1);
    // 28 px do not fit in one 20 px bar, but two bars give 40.
    EXPECT_EQ (barNumberStep (20.0f, 1.0f, 20.0, false), 2);
    // With the last argument true, a 20 px label may fill a 20 px bar exactly.
    EXPECT_EQ (barNumberStep (20.0f, 1.0f, 20.0, true), 1);
    // Four bars give only 20 px, so the step doubles once more, to 8 bars and 40 px.
    EXPECT_EQ (barNumberStep (20.0f, 1.0f, 5.0, false), 8);
    EXPECT_EQ (barNumberStep (20.0f, 2.0f, 5.0, false), 8);
    // 28 / 0.01 is 2800 bars, which would call for 4096; the step stops at 1024.
    EXPECT_EQ (barNumberStep (20.0f, 1.0f, 0.01, false), 1024);
}

TEST (ToolBarLayout, SevenButtonsRightAlignedAndCentred)
{
    ToolBarFacts facts;
    facts.playbackLabelWidth = 60.0f;
    struct
    {
        int width;
        float scale;
        int toolBar;
        float buttonWidth;
    } cases[] = {
        {1280, 1.0f, 40, 36.0f},                   // room: the widest buttons
        {700, 1.0f, 40, (664.0f - 481.0f) / 7.0f}, // between 26 and 36
        {600, 1.0f, 40, 26.0f},                    // never below 26
        {1280, 2.0f, 80, 58.0f},                   // (1244 - (410 - 62 + 490)) / 7
    };
    // The same facts object serves each row, so a field added to the table must be set here too.
    // At 600 px the room is 564 - 481 = 83, or 11.9 a button, which the lower limit raises to 26.
    // The 58 px row shows that the upper limit of 36 grows with the scale.
    for (const auto& c : cases)
    {
        facts.rollWidth = c.width;
        facts.uiScale = c.scale;
        facts.toolBarHeight = c.toolBar;
        const auto layout = layoutToolButtons (facts);
        EXPECT_NEAR (layout.width, c.buttonWidth, 1e-3) << c.width;
        EXPECT_FLOAT_EQ (layout.height, 24.0f * c.scale);
        // The right margin stays 6 px at both scales, unlike the button height.
        EXPECT_FLOAT_EQ (layout.button (6).getRight (), (float) c.width - 6.0f);
        EXPECT_FLOAT_EQ (layout.top + layout.height / 2.0f, c.toolBar / 2.0f);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (layout.buttonAt (layout.button (i).getCentre ()), i);
        EXPECT_EQ (layout.buttonAt ({layout.button (0).getRight () + 2.5f, layout.top + 4.0f}), -1); // the gap
    }
}

TEST (ToolBarLayout, AHostNarrowsTheButtonsOnlyWhenThatFits)
{
    ToolBarFacts facts;
    facts.playbackLabelWidth = 60.0f;
    facts.rollWidth = 1100;
    // Measured before the plugin flag is set, so that flag is the only difference between the two
    // widths compared.
    const float standalone = layoutToolButtons (facts).width;
    facts.plugin = true;
    // o = 151, H = 264, m = (1100 - 415) / 2 - 31 = 311.5, avail = 1064 - 605.5 - 30 = 428.5:
    // 7 x 36 fits, so nothing changes.
    EXPECT_FLOAT_EQ (layoutToolButtons (facts).width, standalone);

    facts.rollWidth = 900; // m = 211.5, avail = 864 - 211.5 - 264 - 151 - 30 = 207.5
    // 283 / 7 is about 40.4, so the cap applies and the standalone width is 36.
    const float wide = juce::jmin (36.0f, ((864.0f) - (318.0f - 31.0f + 294.0f)) / 7.0f);
    facts.plugin = false;
    EXPECT_NEAR (layoutToolButtons (facts).width, wide, 1e-3);
    facts.plugin = true;
    // 206.5 / 7 is 29.5, narrower than standalone yet still above the 26 px minimum.
    EXPECT_NEAR (layoutToolButtons (facts).width, (207.5f - 1.0f) / 7.0f, 1e-3);
    // Not when the header's own controls reach that far.
    facts.playbackHeaderRight = 205.0f;
    // With the header ending at 205, against m = 211.5, the narrowing is given up and the full 36
    // px return.
    EXPECT_NEAR (layoutToolButtons (facts).width, wide, 1e-3);
}

TEST (DashedPolyline, AShortLineStaysWholeAndALongOneKeepsOnlyWhatShows)
{
    const juce::Rectangle<float> clip (0.0f, 0.0f, 100.0f, 100.0f);
    // Reaches 50 px past the clip on both sides, yet must come back uncut.
    const juce::Point<float> shortLine[] = {{-50.0f, 10.0f}, {50.0f, 20.0f}, {150.0f, 10.0f}};
    EXPECT_EQ (quirkstave::polylineForDashing (shortLine, 3, clip).getBounds (),
               juce::Rectangle<float> (-50.0f, 10.0f, 200.0f, 10.0f))
        << "whole, so its dashes do not move as the view scrolls";

    // A point stored far outside its note: a million pixels across, and far above and below.
    const juce::Point<float> farLine[] = {
        {-1.0e6f, 50.0f}, {50.0f, 50.0f}, {60.0f, -1.0e6f}, {70.0f, 1.0e6f}, {1.0e6f, 50.0f}};
    const auto cut = quirkstave::polylineForDashing (farLine, 5, clip);
    EXPECT_TRUE (clip.expanded (0.01f).contains (cut.getBounds ())) << cut.getBounds ().toString ();
    // About 200 px should remain: 50 along the first segment, 50 up the second and 100 down the
    // third. The fourth passes outside the clip. The iterator yields drawn segments only, so jumps
    // between the cut pieces add nothing.
    float length = 0.0f;
    for (juce::PathFlatteningIterator it (cut); it.next ();)
        if (! it.isLastInSubpath () || it.x1 != it.x2 || it.y1 != it.y2)
            length += juce::Point<float> (it.x1, it.y1).getDistanceFrom ({it.x2, it.y2});
    EXPECT_LT (length, 500.0f) << "only the stretches inside are left to dash";
    EXPECT_GT (length, 150.0f);
    // A single point has no stretch to dash.
    EXPECT_TRUE (quirkstave::polylineForDashing (farLine, 1, clip).isEmpty ());

    // Any path: a closed outline whole while short, cut to the clip once far longer.
    juce::Path box;
    box.addRectangle (10.0f, 10.0f, 50.0f, 50.0f);
    EXPECT_EQ (quirkstave::pathForDashing (box, clip).getBounds (), box.getBounds ());
    juce::Path tall;
    // Two strokes of two million pixels each cross the clip near x = 25 and x = 35.
    tall.startNewSubPath (20.0f, -1.0e6f);
    tall.lineTo (30.0f, 1.0e6f);
    tall.lineTo (40.0f, -1.0e6f);
    const auto cutTall = quirkstave::pathForDashing (tall, clip);
    // The 0.01 px margin allows for float rounding where such long segments are cut.
    EXPECT_TRUE (clip.expanded (0.01f).contains (cutTall.getBounds ())) << cutTall.getBounds ().toString ();
    EXPECT_FALSE (cutTall.isEmpty ());
}
