/*
 * Drives ThemeColourEditor without showing a window and reads the results back from the Theme
 * singleton. Selecting a row sets the editor's target and, for a gradient, its stop; a picked
 * colour or a stop action then writes to the Custom skin. A pick made on a built-in skin first
 * copies that skin into Custom and switches to it. The fixture resets Custom and the current skin
 * before each of its tests, and the last test checks colour interpolation alone.
 */
#include "appearance/ThemeColourEditor.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct ColourEditor : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the guard is in place before
    // the editor exists and is released after it.
    test::ThemeGuard guard;
    Theme& theme = Theme::get ();
    ThemeColourEditor editor;

    ColourEditor ()
    {
        theme.setCustomSkin (buildSkins ()[12]);
        theme.setSkinIndex (0);
    }
};
} // namespace

TEST_F (ColourEditor, APickOnABuiltInSkinStartsFromThatSkin)
{
    theme.setSkinIndex (1);
    // Rows and colour slots are numbered differently: row 7 of the panel edits slot 6, the
    // playhead.
    editor.selectThemeColourSlot (7);
    EXPECT_EQ (editor.target, 6);
    EXPECT_EQ (editor.pickerColour (), juce::Colour (0xfffbbf24)) << "the picker shows Verdant's playhead";
    editor.applyPickedColour (juce::Colour (0xff123456));
    EXPECT_EQ (theme.skinIndex (), 12);
    EXPECT_EQ (theme.customSkin ().playheadColor, 0xff123456u);
    EXPECT_EQ (theme.customSkin ().background, 0xffffffffu) << "the rest is Verdant's";
    EXPECT_EQ (theme.customSkin ().name, "Custom");
}

TEST_F (ColourEditor, RowsShowTheirColoursAsTheSkinDrawsThem)
{
    struct
    {
        int row;
        juce::uint32 shown;
    } rows[] = {
        {13, 0xff0a0f18}, // Midnight's navigation bar
        {2, 0xff0d1016},  // its lanes
        {11, 0xff000000}, // no ruler colour: the header's
        {9, 0xff060b11},  // its toolbar
        {12, 0xff0a0e18}, // no button colour: the dark default
        {8, 0xff060b11u}, // no top bar colour: the toolbar's darkened
    };
    for (const auto& r : rows)
    {
        editor.selectThemeColourSlot (r.row);
        auto want = juce::Colour (r.shown);
        // Midnight stores no top bar colour, so the toolbar's is drawn darker: 0xff060b11 becomes
        // 0xff050a10, as 17 / 1.05 gives 16 in the blue channel.
        if (r.row == 8)
            want = want.darker (0.05f);
        EXPECT_EQ (editor.pickerColour ().getARGB (), want.getARGB ()) << r.row;
    }
    // Rows beyond either end are clamped into 0..13, not rejected.
    editor.selectThemeColourSlot (-3);
    EXPECT_EQ (editor.row, 0);
    editor.selectThemeColourSlot (40);
    EXPECT_EQ (editor.row, 13);
}

TEST_F (ColourEditor, GradientRowsPickStopsOrTheirSingleColour)
{
    theme.setSkinIndex (12);
    editor.selectThemeColourSlot (0);
    EXPECT_EQ (editor.target, 0) << "a one-stop roll gradient edits the background";
    EXPECT_EQ (editor.editedThemeGradient ().size (), 1u);

    editor.stop = 5;
    editor.selectThemeColourSlot (3);
    EXPECT_EQ (editor.target, ThemeColourEditor::stopTarget);
    EXPECT_EQ (editor.stop, 1) << "clamped to the two-stop note gradient";

    // Set after the selection, so nothing clamps it. The pick still copies skin 4 into Custom, but
    // index 7 names no stop, and noteDefault keeps that skin's value instead of turning green.
    editor.stop = 7;
    theme.setSkinIndex (4);
    editor.applyPickedColour (juce::Colour (0xff00ff00));
    EXPECT_EQ (theme.skinIndex (), 12) << "a stop beyond the list changes only the current skin";
    EXPECT_EQ (theme.customSkin ().noteDefault, theme.skins ()[4].noteDefault);
}

TEST_F (ColourEditor, SolidAndGradientButtons)
{
    theme.setSkinIndex (12);
    editor.selectThemeColourSlot (3);
    // Notes collapse to their last stop, which is noteDefault, so the target becomes slot 4.
    editor.makeSolid ();
    ASSERT_EQ (editor.editedThemeGradient ().size (), 1u);
    EXPECT_EQ (editor.editedThemeGradient ()[0].colour, 0xff52ba63u) << "notes keep their bottom colour";
    EXPECT_FALSE (theme.customSkin ().noteGradient);
    EXPECT_EQ (editor.target, 4);

    editor.makeGradient ();
    const auto notes = editor.editedThemeGradient ();
    ASSERT_EQ (notes.size (), 2u);
    EXPECT_EQ (notes[0].colour, juce::Colour (0xff52ba63).brighter (0.35f).getARGB ());
    EXPECT_EQ (notes[1].colour, 0xff52ba63u);

    // The roll works the other way round: its first stop is the background, which stays, and the
    // bottom colour is derived from it.
    editor.selectThemeColourSlot (0);
    editor.makeGradient ();
    const auto roll = editor.editedThemeGradient ();
    ASSERT_EQ (roll.size (), 2u);
    EXPECT_EQ (roll[1].colour, juce::Colour (0xff0f172a).brighter (0.45f).getARGB ()) << "a dark roll brightens";
    editor.makeSolid ();
    EXPECT_EQ (editor.editedThemeGradient ()[0].colour, 0xff0f172au) << "the roll keeps its top colour";
}

TEST_F (ColourEditor, StopsAreAddedSelectedMovedAndRemoved)
{
    theme.setSkinIndex (12);
    editor.selectThemeColourSlot (3);
    // The position is pulled in to 0.02, so the new stop lands between the two ends as index 1,
    // selected and ready to drag.
    editor.addStopAt (-1.0f);
    auto stops = editor.editedThemeGradient ();
    ASSERT_EQ (stops.size (), 3u);
    EXPECT_FLOAT_EQ (stops[1].position, 0.02f) << "never at the very end";
    EXPECT_EQ (editor.stop, 1);
    EXPECT_EQ (editor.draggedStop, 1);
    EXPECT_EQ (editor.target, ThemeColourEditor::stopTarget);

    editor.moveDraggedStop (0.6f);
    stops = editor.editedThemeGradient ();
    EXPECT_FLOAT_EQ (stops[1].position, 0.6f);
    editor.addStopAt (0.3f);
    stops = editor.editedThemeGradient ();
    ASSERT_EQ (stops.size (), 4u);
    EXPECT_EQ (editor.stop, 1);
    // The last argument works out to 0.3, halfway between the neighbours at 0 and 0.6: a new stop
    // takes the colour the gradient already had there.
    EXPECT_EQ (juce::Colour (stops[1].colour), colourAtPosition ({stops[0], stops[2]}, 0.3f / 0.6f * 0.6f));

    editor.selectStop (0);
    EXPECT_EQ (editor.draggedStop, -1) << "end stops are selected, not dragged";
    editor.applyPickedColour (juce::Colour (0xffff0000));
    EXPECT_EQ (theme.customSkin ().noteTop, 0xffff0000u);

    // Index 2 is the stop dragged to 0.6. Once index 1 goes too, only the end stops remain, and
    // those cannot be removed.
    EXPECT_TRUE (editor.removeStop (2));
    EXPECT_EQ (editor.stop, 1) << "the stop before the removed one";
    EXPECT_TRUE (editor.removeStop (1));
    stops = editor.editedThemeGradient ();
    ASSERT_EQ (stops.size (), 2u);
    EXPECT_FLOAT_EQ (stops[0].position, 0.0f);
    EXPECT_FLOAT_EQ (stops[1].position, 1.0f);
    EXPECT_FALSE (editor.removeStop (0)) << "two stops stay";
}

TEST (ColourAtPosition, FollowsTheStops)
{
    EXPECT_EQ (colourAtPosition ({}, 0.5f), juce::Colours::black);
    const std::vector<ColourStop> stops{{0.25f, 0xff000000}, {0.75f, 0xffffffff}};
    EXPECT_EQ (colourAtPosition (stops, 0.0f), juce::Colour (0xff000000)) << "before the first stop";
    EXPECT_EQ (colourAtPosition (stops, 0.9f), juce::Colour (0xffffffff));
    // 0.5 lies halfway between the stops at 0.25 and 0.75, so both colours count equally.
    EXPECT_EQ (colourAtPosition (stops, 0.5f), juce::Colour (0xff000000).interpolatedWith (juce::Colours::white, 0.5f));
}
