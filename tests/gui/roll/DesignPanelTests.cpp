/*
 * Drives the roll's design panel the way a user would and checks the theme, settings, notes and
 * pixels that result. A paint records where each control lies in panel.areas, a press is aimed at
 * one of those rectangles, and another paint must follow before a moved or newly shown control is
 * read. The theme, AppSettings and the saved theme list are shared by the whole process, so cases
 * start from known values and many put back what they changed. The DesignPanelWindow cases send
 * real clicks to an X server and skip without one; the last case calls the roll's own entry points
 * directly.
 */
#include "appearance/PlayheadPicture.h"
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "tests/appearance/AppearanceTestSupport.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using Scale = test::UiScale;

// Members are built in this order and destroyed in reverse: JUCE and the theme exist before the
// roll, and the roll, which holds on to the sequence, is gone before it. The panel is only a
// reference into the roll.
struct DesignPanelFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The panel edits the process's one theme: each case starts from a fresh one, whatever the
    // cases before it left in the Custom skin.
    test::FreshTheme freshTheme;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    DesignPanel& panel = roll.designPanel;

    DesignPanelFixture ()
    {
        roll.setBounds (0, 0, 1200, 800);
        panel.show ();
    }

    // Two paints: the first measures the content, the second lays the panel out at its height.
    juce::Image paint (float scale = 1.0f)
    {
        test::paintRoll (roll, scale);
        return test::paintRoll (roll, scale);
    }
    // The rectangle is taken by value because callers pass members of panel.areas, which the
    // closing paint lays out anew. That paint also means the next line of a test can read the
    // areas as they are after the click.
    void click (juce::Rectangle<float> r, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // An empty rectangle means that the control is not laid out at present. The failure leaves
        // this helper only; the calling test runs on.
        ASSERT_FALSE (r.isEmpty ());
        panel.press (r.getCentre (), mods);
        panel.release ();
        paint ();
    }
};

juce::String panelOcr (const juce::Image& image, const juce::String& name)
{
    // The text reader takes a file and not an image, so the picture goes over the disk. The name
    // has to be one that no other snapshot uses, or one would overwrite the other.
    const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    test::writePng (image, name);
    return test::readPictureText (file);
}
// The grid shades its rows and bands of bars a few steps off the skin's background.
bool isShadeOf (juce::Colour pixel, juce::Colour background)
{
    // The limit of 10 is inclusive and holds per channel: on a white background, 245 still counts
    // as a shade and 244 does not.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 10; };
    // Full opacity is required because an image answers transparent black for a pixel outside it,
    // which would otherwise pass as a shade of a very dark background.
    return pixel.getAlpha () == 255 && near (pixel.getRed (), background.getRed ())
           && near (pixel.getGreen (), background.getGreen ()) && near (pixel.getBlue (), background.getBlue ());
}

} // namespace

TEST_F (DesignPanelFixture, ThePanelStaysInsideTheRollAndKeepsItsTopAcrossTabs)
{
    paint ();
    // A copy, since the paint after the change of tab overwrites panel.areas.
    const auto themesBounds = panel.areas.bounds;
    EXPECT_FLOAT_EQ (themesBounds.getWidth (), 480.0f);
    EXPECT_NEAR (themesBounds.getCentreX (), 600.0f, 0.5f);
    panel.selectTab (DesignPanel::notes);
    paint ();
    EXPECT_FLOAT_EQ (panel.areas.bounds.getY (), themesBounds.getY ()) << "the top edge stays where it was";
    EXPECT_LT (panel.areas.bounds.getHeight (), themesBounds.getHeight ()) << "a shorter tab, a shorter panel";

    // Far more than the roll's width, so that only the clamp decides where the panel ends up.
    panel.offset = {-5000.0f, 0.0f};
    paint ();
    EXPECT_NEAR (panel.areas.bounds.getRight (), 60.0f, 0.5f) << "60 px stay inside the roll";

    // Too low a roll for the whole panel: the scrolled content has to give way while the fixed
    // rows keep their heights.
    roll.setBounds (0, 0, 1200, 300);
    panel.offset = {};
    paint ();
    // The height of the tab row, which follows the font but is never under 22. With 44 for the
    // header and 44 for the footer, the panel may not shrink below 110 px, less half a pixel for
    // rounding.
    const float T = juce::jmax (22.0f, makeUiFont (10.5f).getHeight () + 8.0f);
    EXPECT_GE (panel.areas.bounds.getY (), 4.0f);
    EXPECT_GE (panel.areas.bounds.getHeight (), 44.0f + T + 44.0f - 0.5f) << "header, tabs and footer stay";
}

TEST_F (DesignPanelFixture, ScrollingIsClampedAndTabsResetIt)
{
    // Low enough for the themes tab to be taller than its viewport; without that there would be
    // nothing to scroll.
    roll.setBounds (0, 0, 1200, 420);
    paint ();
    EXPECT_GT (panel.contentHeight, (float) panel.areas.viewport.getHeight ());
    // A turn far beyond the content. The furthest scroll allowed is the content's height less the
    // viewport's, and it is read after a paint, when both are up to date.
    EXPECT_TRUE (panel.wheel (-100.0f));
    paint ();
    EXPECT_FLOAT_EQ (panel.scroll, panel.contentHeight - (float) panel.areas.viewport.getHeight ())
        << "scrolled to the end, no further";
    // Set by hand so that the two calls of selectTab can be told apart: the first names the tab
    // already shown and must leave everything, the second changes tabs and must reset both the
    // entry and the scroll.
    panel.saveEntryOpen = true;
    panel.selectTab (DesignPanel::themes);
    EXPECT_TRUE (panel.saveEntryOpen) << "the tab already shown keeps its name entry";
    EXPECT_GT (panel.scroll, 0.0f) << "and its scroll";
    panel.selectTab (DesignPanel::grid);
    EXPECT_FALSE (panel.saveEntryOpen);
    EXPECT_EQ (panel.scroll, 0.0f);
    paint ();
    roll.setBounds (0, 0, 1200, 900);
    paint ();
    EXPECT_EQ (panel.scroll, 0.0f) << "content that fits cannot scroll";
}

// Skins 4, 5 and 10 have no card unless they are the current skin. The case makes 5 current, so
// that only its card appears, and then 0, so that none of the three does.
TEST_F (DesignPanelFixture, ThemeCardsHideThreeDarkSkinsUnlessCurrent)
{
    Theme::get ().setSkinIndex (5); // Slate
    paint ();
    for (int i : {4, 10})
        EXPECT_TRUE (panel.areas.themeCards[(size_t) i].isEmpty ()) << i;
    EXPECT_FALSE (panel.areas.themeCards[5].isEmpty ());
    EXPECT_EQ (panel.areas.themeCardCount, 18);
    // The cards are indexed by skin and not by place, so the lowest row has to be searched for.
    // Custom is index 12, yet it must lie in that row, below skins with higher numbers.
    float lastCardY = 0.0f;
    for (int i = 0; i < 18; ++i)
        lastCardY = juce::jmax (lastCardY, panel.areas.themeCards[(size_t) i].getY ());
    EXPECT_FLOAT_EQ (panel.areas.themeCards[12].getY (), lastCardY) << "Custom comes last";

    Theme::get ().setSkinIndex (0);
    paint ();
    for (int i : {4, 5, 10})
        EXPECT_TRUE (panel.areas.themeCards[(size_t) i].isEmpty ()) << i;
}

TEST_F (DesignPanelFixture, ACardClickChangesTheSkinAndTheRollsBackground)
{
    paint ();
    click (panel.areas.themeCards[1]);
    EXPECT_EQ (Theme::get ().skinIndex (), 1);
    const auto image = paint ();
    // The panel is 480 px wide and centred in 1200, so it begins at x = 360; the pixel at x = 60
    // lies well left of it and shows the roll itself.
    EXPECT_TRUE (isShadeOf (image.getPixelAt (60, 300), juce::Colour (0xffffffff)))
        << "Verdant's white roll (its rows shaded)";
    EXPECT_FLOAT_EQ (roll.rollView.perThemeOpacity, 0.3f) << "the light skin's grid opacity";
}

// A built-in skin is not edited in place. The first change copies the skin shown into Custom,
// makes Custom current and changes the one colour there, so the background must still be the white
// of skin 1 while the playhead has the picked colour.
TEST_F (DesignPanelFixture, PickingAColourEditsCustomFromTheSkinShown)
{
    Theme::get ().setSkinIndex (1);
    paint ();
    // Rows and colour targets are numbered apart: row 7 selects target 6.
    click (panel.areas.colourRows[7]); // "Playhead"
    EXPECT_EQ (roll.design.themeColours.target, 6);
    // The hue bar is copied once, as press, drag and release follow each other without a paint and
    // so refer to the same layout.
    const auto hue = panel.areas.hueBar;
    ASSERT_FALSE (hue.isEmpty ());
    panel.press ({hue.getX () + hue.getWidth () * 0.66f, hue.getCentreY ()}, juce::ModifierKeys::leftButtonModifier);
    // The drag ends at 0.7 of the bar, and that is the hue expected below, not the 0.66 of the
    // press.
    panel.drag ({hue.getX () + hue.getWidth () * 0.7f, hue.getCentreY ()});
    panel.release ();
    EXPECT_EQ (Theme::get ().skinIndex (), 12) << "Verdant was copied into Custom";
    EXPECT_EQ (Theme::get ().customSkin ().background, 0xffffffffu);
    EXPECT_EQ (Theme::get ().customSkin ().playheadColor, roll.design.themeColours.pickerColour ().getARGB ());
    EXPECT_EQ (roll.rollView.playheadColour, roll.design.themeColours.pickerColour ().getARGB ())
        << "the roll's playhead at once";
    EXPECT_NEAR (roll.design.themeColours.hue, 0.7f, 0.01f);
}

TEST_F (DesignPanelFixture, TheNotesGradientIsEditedThroughItsBarAndMarkers)
{
    // Custom is current from the start, so the edits go straight into it and no skin is copied
    // first.
    Theme::get ().setSkinIndex (12);
    paint ();
    click (panel.areas.colourRows[3]); // "Notes"
    ASSERT_EQ (panel.areas.gradientStops.size (), 2u);
    const auto bar = panel.areas.gradientBar;
    // A rectangle one pixel wide puts the press half a pixel from the bar's left end. The new stop
    // is not placed there but held at 0.02, so it sorts in as the second of three and the end stop
    // stays first.
    click ({bar.getX (), bar.getY (), 1.0f, bar.getHeight ()}); // the very left edge
    auto stops = Theme::get ().currentSkin ().noteGradientStops ();
    ASSERT_EQ (stops.size (), 3u);
    EXPECT_FLOAT_EQ (stops[1].position, 0.02f);
    ASSERT_EQ (panel.areas.gradientStops.size (), 3u);
    // The right button removes a stop. The marker's rectangle comes from the paint inside the
    // click before, which is why the count of markers is checked first.
    click (panel.areas.gradientStops[1], juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (Theme::get ().currentSkin ().noteGradientStops ().size (), 2u);
    // With two stops left the same click has to do nothing, as a gradient needs both its ends.
    click (panel.areas.gradientStops[0], juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (Theme::get ().currentSkin ().noteGradientStops ().size (), 2u) << "two stops stay";
    click (panel.areas.gradientModes[0]); // Solid
    EXPECT_FALSE (Theme::get ().customSkin ().noteGradient);
    EXPECT_TRUE (panel.areas.gradientBar.isEmpty ());
}

// A dragged inner stop stops 0.01 short of its neighbours, so the stops never change places.
TEST_F (DesignPanelFixture, ADraggedGradientStopStaysBetweenItsNeighbours)
{
    Theme::get ().setSkinIndex (12);
    paint ();
    click (panel.areas.colourRows[3]); // "Notes"
    const auto bar = panel.areas.gradientBar;
    // Turns a fraction of the bar into a point on it. It uses the copy of the bar taken above, so
    // the mapping stays the same through the paints that follow.
    const auto onBar = [&bar] (float f)
    { return juce::Point<float> (bar.getX () + f * bar.getWidth (), bar.getCentreY ()); };
    test::PointerDriver pointer{roll};
    // A press on a free part of the bar adds a stop there. The two presses turn the two end stops
    // into four, at 0, 0.3, 0.6 and 1.
    for (const float f : {0.3f, 0.6f})
    {
        pointer.press (onBar (f));
        pointer.release (onBar (f));
        paint ();
    }
    ASSERT_EQ (Theme::get ().currentSkin ().noteGradientStops ().size (), 4u);
    const auto colourOf = [] (int i) { return Theme::get ().currentSkin ().noteGradientStops ()[(size_t) i].colour; };
    // The colour identifies the stop: had two stops changed places during a drag, the colour at
    // index 1 would be another one.
    const auto dragged = colourOf (1);
    ASSERT_EQ (panel.areas.gradientStops.size (), 4u);

    // Where the pointer lets go, and where the stop must then be. Its neighbours lie at 0 and 0.6,
    // so a drag to 0.0 ends at 0.01, one to 0.9 ends at 0.59, and 0.45 is free to take.
    struct Case
    {
        float to, position;
    } const cases[] = {{0.0f, 0.01f}, {0.45f, 0.45f}, {0.9f, 0.59f}};
    for (const auto& c : cases)
    {
        // Each case starts from where the last one left the stop, so its marker is read again from
        // the latest paint.
        pointer.press (panel.areas.gradientStops[1].getCentre ());
        pointer.dragTo (onBar (c.to));
        pointer.release (onBar (c.to));
        paint ();
        const auto stops = Theme::get ().currentSkin ().noteGradientStops ();
        ASSERT_EQ (stops.size (), 4u) << c.to;
        EXPECT_NEAR (stops[1].position, c.position, 1.0e-4f) << c.to;
        EXPECT_EQ (stops[1].colour, dragged) << c.to;
        EXPECT_NEAR (stops[2].position, 0.6f, 0.005f) << c.to;
    }
}

// Releasing a dragged stop of the theme's note gradient re-colours the notes that follow the theme,
// so they keep its stops and are saved with them; a note with colours of its own keeps them.
TEST_F (DesignPanelFixture, ReleasingADraggedNoteGradientStopRecoloursTheNotesThatFollowTheTheme)
{
    // The test's own theme: Custom from the first skin, with one inner stop at 0.3.
    auto& theme = Theme::get ();
    theme.copySkinToCustom (0);
    theme.setCustomNoteGradient (true);
    theme.setCustomNoteStops ({{0.0f, 0xff1d4ed8u}, {0.3f, 0xffa855f7u}, {1.0f, 0xfff97316u}});
    theme.setSkinIndex (Theme::customSkinIndex ());
    const int follows = sequence.addNoteAt (60, 0.0, 2.0);
    const int own = sequence.addNoteAt (64, 2.0, 2.0);
    // Colours of its own take this note out of the theme's following; the other note is left as it
    // was added.
    sequence.setNoteColours (own, 0xff00ff00u, 0xff008000u);
    // The notes went into the sequence behind the roll's back, so the roll first reads the model
    // again and only then hands the theme's gradient to the notes that follow it.
    roll.syncFromModel ();
    roll.syncThemeNoteGradient ();
    // Answers -1 unless the note has exactly three stops, so a note without a gradient fails the
    // comparison and is never indexed past its end.
    const auto innerStopOf = [this] (int id)
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n.colStops.size () == 3 ? n.colStops[1].position : -1.0f;
    };
    ASSERT_NEAR (innerStopOf (follows), 0.3f, 1e-4f) << "the note follows the theme's gradient";

    paint ();
    click (panel.areas.colourRows[3]); // "Notes"
    ASSERT_EQ (panel.areas.gradientStops.size (), 3u);
    const auto bar = panel.areas.gradientBar;
    const juce::Point<float> to (bar.getX () + 0.45f * bar.getWidth (), bar.getCentreY ());
    test::PointerDriver pointer{roll};
    pointer.press (panel.areas.gradientStops[1].getCentre ());
    pointer.dragTo (to);
    // Checked before the release: the theme itself changes while the drag is still going on.
    ASSERT_NEAR (theme.currentSkin ().noteGradientStops ()[1].position, 0.45f, 1e-3f);
    pointer.release (to);
    EXPECT_NEAR (innerStopOf (follows), 0.45f, 1e-3f) << "the release gives the note the theme's new stop";
    NoteData n;
    ASSERT_TRUE (sequence.getNote (follows, n));
    // The note has been given new stops but is still marked as following the theme, so later
    // changes of the theme can reach it as well.
    EXPECT_TRUE (n.desDef);
    ASSERT_TRUE (sequence.getNote (own, n));
    EXPECT_EQ (n.colA, 0xff00ff00u) << "a note with its own colours keeps them";
    EXPECT_TRUE (n.colStops.empty ());
}

TEST_F (DesignPanelFixture, SavingAThemeFromTheEntryListsIt)
{
    // The list belongs to the process and not to the fixture. It is emptied so that the size of 1
    // and the index 0 used below mean this test's theme.
    savedThemeList ().clear ();
    paint ();
    click (panel.areas.savedThemes); // nothing saved: nothing happens
    click (panel.areas.saveTheme);
    EXPECT_TRUE (panel.saveEntryOpen);
    // The key code is 0 and only the text character is set, so the entry has to take its letters
    // from the character.
    for (auto c : juce::String ("Dusk"))
        panel.key (juce::KeyPress (0, {}, c));
    paint ();
    click (panel.areas.saveThemeOk);
    EXPECT_FALSE (panel.saveEntryOpen);
    ASSERT_EQ (savedThemeList ().size (), 1u);
    EXPECT_EQ (savedThemeList ()[0].name, "Dusk");
    EXPECT_TRUE (juce::File (savedThemeList ()[0].file).existsAsFile ());
    // Removes the theme again, so that cases run later do not find it.
    deleteSavedTheme (savedThemeList (), 0);

    // Twenty-four characters at most; Escape forgets what was typed.
    click (panel.areas.saveTheme);
    // Thirty characters are typed, 26 letters and 4 digits; the first 24, a to x, are kept and the
    // rest are dropped.
    for (auto c : juce::String ("abcdefghijklmnopqrstuvwxyz0123"))
        panel.key (juce::KeyPress (0, {}, c));
    EXPECT_EQ (panel.saveEntryText, "abcdefghijklmnopqrstuvwx");
    panel.key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panel.saveEntryOpen);
    EXPECT_TRUE (panel.saveEntryText.isEmpty ());
}

// Goes through the tabs in one run, each step relying on the paint before it. Slider positions are
// given as fractions of the slider's rectangle, and the settings are read back directly.
TEST_F (DesignPanelFixture, NotesGridAndMoreControls)
{
    auto& settings = AppSettings::instance ();
    panel.selectTab (DesignPanel::notes);
    paint ();
    const auto depth = panel.areas.shadingDepthRect;
    // One hundredth right of the middle: near enough to snap to the neutral value, yet not on it,
    // so the exact 1 below can only come from the snap.
    panel.press ({depth.getX () + depth.getWidth () * 0.51f, depth.getCentreY ()},
                 juce::ModifierKeys::leftButtonModifier);
    panel.release ();
    EXPECT_FLOAT_EQ (settings.noteShadingDepth, 1.0f) << "within 2 % of the middle it is exactly 1";
    click (panel.areas.noteShadingRects[3]);
    EXPECT_EQ (settings.noteShading, 3);
    const auto point = panel.areas.pointSizeRect;
    // A rectangle does not contain its own right edge, so the press stays a hundredth of a pixel
    // inside. The size is read before the release, because the press alone already sets it.
    panel.press ({point.getRight () - 0.01f, point.getCentreY ()}, {});
    EXPECT_NEAR (roll.rollView.pointSize, 24.0f, 0.01f);
    panel.release ();

    panel.selectTab (DesignPanel::grid);
    paint ();
    // The advanced sliders have empty rectangles until this is pressed. Subdivisions is slider 1
    // and its advanced partner slider 4, so pressing the one and reading the other shows that they
    // share a value.
    click (panel.areas.gridAdvancedRect);
    ASSERT_FALSE (panel.areas.gridParamRects[4].isEmpty ());
    const auto sub = panel.areas.gridParamRects[1];
    panel.press ({sub.getX () + sub.getWidth () * 0.25f, sub.getCentreY ()}, {});
    panel.release ();
    EXPECT_NEAR (roll.gridSliderPosition (4), 0.25f, 1e-3)
        << "the Subdivisions slider and the first advanced one move together";
    // The slider is logarithmic: half the detail lies at 0, the plain value 1 in the middle and
    // twice the detail at 1, so halving and doubling are equally far from the centre.
    settings.gridDetail = 0.5f;
    EXPECT_FLOAT_EQ (roll.gridSliderPosition (3), 0.0f);
    settings.gridDetail = 2.0f;
    EXPECT_FLOAT_EQ (roll.gridSliderPosition (3), 1.0f);
    settings.gridDetail = 1.0f;
    EXPECT_NEAR (roll.gridSliderPosition (3), 0.5f, 1e-6);
    // 10 and 4000 are the two ends of this slider's range.
    settings.gridAppear[0] = 10.0f;
    EXPECT_FLOAT_EQ (roll.gridSliderPosition (9), 0.0f);
    settings.gridAppear[0] = 4000.0f;
    EXPECT_NEAR (roll.gridSliderPosition (9), 1.0f, 1e-6);
    // Turned off by hand first, or the check after the reset would pass without the reset doing
    // anything.
    settings.autoGridDensity = 0;
    click (panel.areas.gridResetRect);
    EXPECT_FLOAT_EQ (settings.gridAppear[0], 56.0f);
    EXPECT_EQ (settings.autoGridDensity, 1) << "Reset turns the automatic density back on";

    panel.selectTab (DesignPanel::more);
    // The picture is kept in the settings, which outlive a test, so it is removed first to be sure
    // of the state without one.
    roll.playheadPicture.removePlayheadImage ();
    paint ();
    EXPECT_TRUE (panel.areas.pictureSizeRect.isEmpty () && panel.areas.pictureTintRect.isEmpty ())
        << "without a picture there is no size slider and no tint switch";
    // The picture's controls lie at the tab's end, under the roll's switches.
    panel.wheel (-100.0f);
    // Scrolling moves the controls, so their rectangles are valid only after this paint.
    paint ();
    click (panel.areas.shapeTileRects[1]);
    EXPECT_TRUE (roll.playheadPicture.playheadPicture.hasPicture ());
    ASSERT_FALSE (panel.areas.pictureTintRect.isEmpty ());
    // The press sets the anchor as a fraction of the picture as drawn: half across and 0.4 of the
    // way down give 0.5 and 0.4.
    const auto image = panel.areas.pictureImageRect;
    panel.press ({image.getCentreX (), image.getY () + image.getHeight () * 0.4f}, {});
    panel.release ();
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 0.5f);
    EXPECT_NEAR (settings.playheadImageAnchorY, 0.4f, 1e-4);
    // Back to the top, as the clean view's switch is not among the controls at the tab's end.
    panel.wheel (100.0f);
    paint ();
    click (panel.areas.cleanUiRect);
    EXPECT_TRUE (roll.rollView.cleanMode);
    roll.playheadPicture.removePlayheadImage ();
}

// The switch is pressed through the roll's own press handler, and the grid behind the closed
// panel then tints every other group of bars.
TEST_F (DesignPanelFixture, TheBarGroupsSwitchShadesEveryOtherGroupOfBars)
{
    auto& settings = AppSettings::instance ();
    const bool saved = settings.barGroupShading;
    settings.barGroupShading = false;
    roll.setView (0.0f, 50.0f, 1.0f, 3.0f); // the whole timeline: four groups of four bars
    panel.selectTab (DesignPanel::more);
    paint ();
    // This switch is recorded with the roll's edge controls and not in panel.areas, but the same
    // paint lays it out.
    const auto knob = edgeControls (roll).barGroupsSwitch;
    ASSERT_FALSE (knob.isEmpty ());
    EXPECT_GT (knob.getY (), panel.areas.realisticKeysRect.getY ()) << "the fourth ROLL switch, under Realistic Keys";
    EXPECT_LT (knob.getY (), panel.areas.playheadOpacityRect.getY ());
    // Reads one pixel just inside the right end of the switch's track, where the knob rests when
    // it is on and which it leaves free when it is off.
    const auto knobAt = [&] (const juce::Image& image)
    {
        const auto track = knob.reduced (10.0f, 4.0f);
        return image.getPixelAt ((int) track.getRight () - 3, (int) track.getCentreY ());
    };
    const auto offLook = knobAt (paint ());

    test::PointerDriver pointer{roll};
    pointer.press (knob.getCentre ());
    pointer.release (knob.getCentre ());
    EXPECT_TRUE (settings.barGroupShading);
    // Read back from the file on disk with false as the fallback, so a setting that was changed
    // but never written fails here.
    EXPECT_TRUE ((bool) juce::JSON::parse (settings.getSettingsFile ()).getProperty ("barGroupShading", false))
        << "saved";
    const auto accent = Theme::get ().accent ();
    const auto onLook = knobAt (paint ());
    // The sum of the three channel differences, 0 for the accent itself. On and off are only
    // compared with each other, so no exact colour has to be known.
    const auto distance = [&accent] (juce::Colour c)
    {
        return std::abs (c.getRed () - accent.getRed ()) + std::abs (c.getGreen () - accent.getGreen ())
               + std::abs (c.getBlue () - accent.getBlue ());
    };
    EXPECT_LT (distance (onLook), distance (offLook)) << "the knob moves right in the accent";

    // The panel would hide the part of the grid that is compared below. The two paints that follow
    // differ in this one setting alone.
    panel.close ();
    const auto shaded = paint ();
    settings.barGroupShading = false;
    const auto plain = paint ();
    settings.barGroupShading = saved;
    const auto& g = roll.getGeometry ();
    const int y = (int) g.noteArea ().getCentreY ();
    // Walks one row of pixels through the middle of the note area and counts where the two
    // pictures differ. Of the four groups the second and the fourth are tinted, about half the
    // width, so anything from a quarter to three quarters passes and grid lines cannot upset the
    // count.
    int changed = 0, lighter = 0, first = -1;
    for (int x = g.keysWidth; x < roll.getWidth (); ++x)
    {
        const auto a = shaded.getPixelAt (x, y), b = plain.getPixelAt (x, y);
        if (a == b)
            continue;
        ++changed;
        lighter += a.getBrightness () > b.getBrightness () ? 1 : 0;
        if (first < 0)
            first = x;
    }
    const int span = roll.getWidth () - g.keysWidth;
    EXPECT_GT (changed, span / 4) << "every other group is tinted";
    EXPECT_LT (changed, span * 3 / 4);
    EXPECT_GT (lighter, changed * 9 / 10) << "lighter on a dark skin";
    // The first changed pixel has to lie clear of the keys, which shows that the tinting starts
    // with the second group and not with the first.
    EXPECT_GT (first, g.keysWidth + 20) << "the first group is left as it was";
}

// The empty picture box and "Change picture..." open the roll's picture chooser, and the file
// chosen becomes the playhead's picture, kept as the roll's own copy.
TEST_F (DesignPanelFixture, TheEmptyPictureBoxAndChangePictureOpenTheChooser)
{
    auto& settings = AppSettings::instance ();
    test::ScratchDir dir;
    const auto chosen = dir.file ("Logo.png");
    {
        juce::Image image (juce::Image::ARGB, 12, 6, true);
        image.clear (image.getBounds (), juce::Colours::orange);
        juce::MemoryOutputStream out;
        ASSERT_TRUE (juce::PNGImageFormat ().writeImageToStream (image, out));
        ASSERT_TRUE (chosen.replaceWithData (out.getData (), out.getDataSize ()));
    }
    int asked = 0;
    // Stands in for the file dialog and answers at once, so the picture is already in place when
    // the release returns.
    roll.launchers.pictureChooserOverride = [&] (std::function<void (const juce::File&)> take)
    {
        ++asked;
        take (chosen);
    };
    roll.playheadPicture.removePlayheadImage ();
    panel.selectTab (DesignPanel::more);
    paint ();
    panel.wheel (-100.0f); // the picture's controls lie at the tab's end
    paint ();

    test::PointerDriver pointer{roll};
    // The point is taken before the press, because a picture changes the layout of this part of
    // the tab.
    const auto box = panel.areas.pictureBoxRect.getCentre ();
    pointer.press (box);
    pointer.release (box);
    EXPECT_EQ (asked, 1) << "a press on the empty box asks for a picture";
    EXPECT_TRUE (roll.playheadPicture.playheadPicture.hasPicture ());
    // The setting names the roll's own copy, head.png, and not the chosen Logo.png, so the picture
    // does not depend on the user's file staying where it was.
    EXPECT_EQ (settings.playheadImageFile, "head.png");
    EXPECT_TRUE (PlayheadPicture::folder ().getChildFile ("head.png").existsAsFile ());

    // The button for another picture gets its place only now that there is one, so it takes a
    // paint before it can be pressed.
    paint ();
    const auto change = panel.areas.pictureChooseRect.getCentre ();
    ASSERT_FALSE (panel.areas.pictureChooseRect.isEmpty ());
    pointer.press (change);
    pointer.release (change);
    EXPECT_EQ (asked, 2) << "\"Change picture...\" asks again";
    roll.playheadPicture.removePlayheadImage ();
}

TEST_F (DesignPanelFixture, APictureThreeTimesAsWideAsHighFitsTheBox)
{
    panel.selectTab (DesignPanel::more);
    ASSERT_TRUE (roll.playheadPicture.playheadPicture.loadSvgText (
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 10"><rect width="30" height="10"/></svg>)"));
    paint ();
    // The width is what limits a picture of 30 by 10: it fills the 64 px and the height follows as
    // 64 / 3 = 21.33.
    EXPECT_NEAR (panel.areas.pictureImageRect.getWidth (), 64.0f, 0.01f);
    EXPECT_NEAR (panel.areas.pictureImageRect.getHeight (), 21.33f, 0.01f);
    roll.playheadPicture.playheadPicture.clear ();
}

TEST_F (DesignPanelFixture, TheUiScaleChooserMarksTheCurrentScale)
{
    // Pairs a scale with the segment that must be marked. 110 is not one of the six choices, so -1
    // matches no index and every segment has to be dark.
    for (auto [percent, segment] : {std::pair<int, int> (75, 0), {110, -1}, {200, 5}})
    {
        Scale scale (percent);
        const auto image = paint ();
        for (int i = 0; i < 6; ++i)
        {
            // A point near the segment's top left corner, away from its label. The marked segment
            // is told from the others by its brighter green channel.
            const auto c = image.getPixelAt ((int) panel.areas.uiScale[(size_t) i].getX () + 3,
                                             (int) panel.areas.uiScale[(size_t) i].getY () + 4);
            EXPECT_EQ (c.getGreen () > 100, i == segment) << percent << " segment " << i;
        }
    }
    int changes = 0;
    // Counts how often the roll reports a new scale to the outside; choosing the scale already set
    // must not report again.
    roll.preferences.outside.uiScaleChanged = [&changes] { ++changes; };
    paint ();
    click (panel.areas.uiScale[2]);
    EXPECT_EQ (AppSettings::instance ().uiScalePercent (), 125);
    EXPECT_EQ (changes, 1);
    EXPECT_FLOAT_EQ (roll.getGeometry ().uiScale, 1.25f) << "the roll's own sizes follow the pill";
    EXPECT_EQ (roll.getGeometry ().headerToolRowHeight, 50);
    click (panel.areas.uiScale[2]);
    EXPECT_EQ (changes, 1) << "the same scale only repaints";
    // The click changed the setting of the whole process, so it is put back to 100 for the cases
    // that follow.
    AppSettings::instance ().setUiScalePercent (100);
}

TEST_F (DesignPanelFixture, APressOutsideClosesThePanel)
{
    paint ();
    // The result says whether the panel took the press. The first press lies outside, closes the
    // panel and is used up by that; the second finds it closed and is left to the roll.
    EXPECT_TRUE (panel.press ({2.0f, 2.0f}, {}));
    EXPECT_FALSE (panel.open);
    EXPECT_FALSE (panel.press ({2.0f, 2.0f}, {})) << "closed: the press is the roll's";
    paint ();
    EXPECT_TRUE (panel.areas.bounds.isEmpty ());
}

// Every tab at 100 and 200 %, kept as pictures; the tab labels read back by OCR.
TEST_F (DesignPanelFixture, SnapshotsOfEveryTab)
{
    // Indexed by tab number, which is not the order on the screen: MORE is number 2 but stands at
    // the right end, after GRID.
    const char* names[] = {"themes", "notes", "more", "grid"};
    for (int percent : {100, 200})
    {
        Scale scale (percent);
        roll.setBounds (0, 0, 1200, 900);
        for (int t = 0; t < 4; ++t)
        {
            panel.selectTab (t);
            // At 200 % the picture has two pixels to a unit, while the areas stay in the roll's
            // own units; that is why the cut below is multiplied by 2.
            const auto image = paint ((float) percent / 100.0f);
            const auto name = "design-panel-" + juce::String (names[t]) + "-" + juce::String (percent);
            test::writePng (image, name);
            if (percent == 200 && t == 0)
            {
                // The union of tabs 0 and 2 spans the whole row, so all four labels are in the
                // cut.
                const auto text = panelOcr (
                    image.getClippedImage ((panel.areas.tabs[0].getUnion (panel.areas.tabs[2]) * 2.0f).toNearestInt ()),
                    "design-panel-tabs-200");
                for (auto* label : {"THEMES", "NOTES", "GRID", "MORE"})
                    EXPECT_TRUE (text.containsIgnoreCase (label)) << label << " in: " << text;
            }
        }
    }
}

// A real window on the X server and a real click: the card's skin becomes current and the roll
// repaints in it.
TEST (DesignPanelWindow, AClickOnASkinCardChangesTheBackground)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    roll.designPanel.show ();
    // The areas are filled by painting, and the first paint only measures the content. The second
    // repaint and turn are needed before a card's rectangle can be trusted.
    screen.turn (400);
    roll.repaint ();
    screen.turn (400);
    const auto card = roll.designPanel.areas.themeCards[8]; // "Notebook"
    ASSERT_FALSE (card.isEmpty ());
    ASSERT_TRUE (screen.click (roll, card.getCentre ()));
    // A real click arrives through the message loop, so the result is waited for: the loop ends as
    // soon as the skin changes and gives up after 20 turns.
    for (int i = 0; i < 20 && Theme::get ().skinIndex () != 8; ++i)
        screen.turn (400);
    EXPECT_EQ (Theme::get ().skinIndex (), 8);
    // A strip of the roll left of the panel, from x = 50 and y = 100. Column 3 of it is x = 53 in
    // the roll, the same column that is read from the screen further down.
    const auto image = roll.createComponentSnapshot ({50, 100, 60, 600});
    int background = 0;
    for (int y = 0; y < image.getHeight (); y += 7)
        background +=
            isShadeOf (image.getPixelAt (3, y), juce::Colour (Theme::get ().currentSkin ().background)) ? 1 : 0;
    // Every seventh of the 600 rows is read, 86 samples in all. 600 / 14 gives 42, so at least 43
    // of them, half, must show the background; the others may fall on lines.
    EXPECT_GT (background, image.getHeight () / 14) << "the roll is painted in Notebook's paper colour";
    // And on the screen itself, left of the panel.
    screen.screenshot ("design-panel-window-notebook");
    int onScreen = 0;
    // A pixel that cannot be read gives no value and simply does not count as background.
    for (int y = 100; y < 700; y += 7)
        if (const auto pixel = screen.pixel (roll, {53.0f, (float) y}))
            onScreen += isShadeOf (*pixel, juce::Colour (Theme::get ().currentSkin ().background)) ? 1 : 0;
    EXPECT_GT (onScreen, 600 / 14) << "the screen shows Notebook's paper colour";
}

// A real drag of a note gradient stop in a window on the X server: the note that follows the
// theme keeps its stop while the button is held and takes the theme's new one when it is released.
TEST (DesignPanelWindow, ARealDragOfAGradientStopRecoloursTheFollowingNoteOnRelease)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme fresh;
    auto& theme = Theme::get ();
    NoteSequence sequence;
    // The note is in the sequence before the roll is built, so the roll starts out with it and
    // does not have to read the model again.
    const int id = sequence.addNoteAt (60, 0.5, 2.0);
    PianoRollEditor roll (sequence);
    // The test's own theme, taken up by the note: Custom with one inner stop at 0.3.
    theme.copySkinToCustom (0);
    theme.setCustomNoteGradient (true);
    theme.setCustomNoteStops ({{0.0f, 0xff1d4ed8u}, {0.3f, 0xffa855f7u}, {1.0f, 0xfff97316u}});
    theme.setSkinIndex (Theme::customSkinIndex ());
    roll.syncThemeNoteGradient ();
    // As -1 stands for a missing note or a wrong number of stops, neither can pass for a position.
    const auto innerStop = [&sequence, id]
    {
        NoteData n;
        return sequence.getNote (id, n) && n.colStops.size () == 3 ? n.colStops[1].position : -1.0f;
    };
    ASSERT_NEAR (innerStop (), 0.3f, 1e-4f);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    auto& panel = roll.designPanel;
    panel.show ();
    screen.turn (300);
    roll.repaint ();
    screen.turn (300);
    ASSERT_FALSE (panel.areas.colourRows[3].isEmpty ());
    ASSERT_TRUE (screen.click (roll, panel.areas.colourRows[3].getCentre ())); // "Notes"
    roll.repaint ();
    screen.turn (300);
    ASSERT_EQ (panel.areas.gradientStops.size (), 3u);

    const auto bar = panel.areas.gradientBar;
    // Worked out before the button goes down. moveTo takes a pixel of the screen, whereas the
    // press is given in the roll's coordinates, hence the conversion.
    const auto to = test::XScreen::screenPixel (roll, {bar.getX () + 0.45f * bar.getWidth (), bar.getCentreY ()});
    // Presses without letting go: the button stays down over the move and the two checks, until
    // the release is sent by itself.
    ASSERT_TRUE (screen.at (roll, panel.areas.gradientStops[1].getCentre (), test::Steps ().press ()));
    ASSERT_TRUE (screen.moveTo (to));
    EXPECT_NEAR (theme.currentSkin ().noteGradientStops ()[1].position, 0.45f, 0.01f) << "the drag moved the stop";
    EXPECT_NEAR (innerStop (), 0.3f, 1e-4f) << "the note waits for the release";
    ASSERT_TRUE (screen.run (test::Steps ().release ()));
    // Compared with the theme's actual stop and not with 0.45, because the pointer moves in whole
    // pixels and may miss 0.45 slightly; the two positions must still agree closely.
    EXPECT_NEAR (innerStop (), theme.currentSkin ().noteGradientStops ()[1].position, 1e-4f)
        << "the release gives the note the theme's stop";
    EXPECT_NEAR (innerStop (), 0.45f, 0.01f);
}

// In a real window: two saved themes of the same colours, "Cobalt" applied from the box's menu by a
// real click; the box on the screen names "Amber", the first of them.
TEST (DesignPanelWindow, TheSavedThemesBoxNamesTheFirstThemeOfTheseColours)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    savedThemeList ().clear ();
    // Both themes are saved from the same current colours, so the colours alone cannot tell them
    // apart.
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Amber").wasOk ());
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Cobalt").wasOk ());
    std::function<void (int)> answer;
    // Takes the place of the popup menu and keeps its callback, so that the test can give the
    // answer itself: 1 is the first theme in the list and 2 the second.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> f)
    { answer = std::move (f); };
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    auto& panel = roll.designPanel;
    panel.show ();
    screen.turn (300);
    roll.repaint ();
    screen.turn (300);
    ASSERT_TRUE (screen.click (roll, panel.areas.savedThemes.getCentre ()));
    for (int i = 0; i < 20 && answer == nullptr; ++i)
        screen.turn (100);
    ASSERT_TRUE (answer != nullptr);
    answer (2); // "Cobalt"
    roll.repaint ();
    screen.turn (400);
    // The name, right of the five swatches.
    const auto box = panel.areas.savedThemes.getSmallestIntegerContainer ().withTrimmedLeft (54).withTrimmedRight (14);
    // A picture of the screen and not of the roll, so the box is moved to its place on the screen
    // before its words are read.
    const auto picture = screen.screenshot ("design-panel-window-saved-box");
    ASSERT_TRUE (picture.image.isValid ());
    // Small light text on the dark box: read enlarged, dark on light.
    const auto words = test::readAreaWords (
        picture.file, box.withPosition (test::XScreen::screenPixel (roll, box.getPosition ().toFloat ())), 4,
        [&screen] { screen.turn (10); });
    EXPECT_TRUE (test::findWord (words, "Amber").has_value ()) << "read: " << test::wordsAsText (words);
    EXPECT_FALSE (test::hasWordStartingWith (words, "Cobalt")) << "read: " << test::wordsAsText (words);
    // Deleting shortens the list, so the first entry is deleted until none is left; the files go
    // with them.
    while (! savedThemeList ().empty ())
        deleteSavedTheme (savedThemeList (), 0);
}

// Real clicks on the NOTES tab's Point Size and the MORE tab's Flat Background: the roll's pitch
// points grow and shrink with the slider, and the black-key rows take the white-key rows' colour.
TEST (DesignPanelWindow, PointSizeAndFlatBackgroundChangeTheRoll)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    NoteData note;
    note.nn = 84, note.start = 0.5, note.len = 2.0, note.vel = 100; // in the first view
    // Pitch points count their beats from the note's start: 1.0 in a note that starts at 0.5 is
    // beat 1.5, the middle of its two beats and the point looked at below.
    note.PP = {PitchPoint{0.5, 0.0}, PitchPoint{1.0, 0.0}};
    sequence.addNote (note);
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    const auto settle = [&screen] { screen.turn (300); };
    // A lambda without a result of its own, because a fatal assertion can only stand in a function
    // that returns nothing; markWith returns an image and could not hold one.
    const auto clickAt = [&] (juce::Point<float> local) { ASSERT_TRUE (screen.click (roll, local)); };
    auto& panel = roll.designPanel;
    panel.show ();
    settle ();
    roll.repaint ();
    settle ();
    clickAt (panel.areas.tabs[DesignPanel::notes].getCentre ());
    for (int i = 0; i < 20 && panel.tab != DesignPanel::notes; ++i)
        settle ();
    ASSERT_EQ (panel.tab, (int) DesignPanel::notes);
    roll.repaint ();
    settle ();

    // The point at the note's middle, left of the panel; the marks are counted against the roll
    // with its points off.
    const auto& geo = roll.getGeometry ();
    // noteNumberToY gives the top of a row, so half a row is added to reach its middle.
    const juce::Point<float> point (geo.beatToX (1.5), geo.noteNumberToY (84) + geo.pixelsPerRow () * 0.5f);
    // The snapshot reaches 16 px to each side of the point; 20 px of room keep the panel out of
    // it.
    ASSERT_LT (point.x + 20.0f, panel.areas.bounds.getX ());
    const juce::Rectangle<int> around (juce::roundToInt (point.x) - 16, juce::roundToInt (point.y) - 16, 32, 32);
    // Presses the slider at a fraction of its width, waits until the size has followed and takes
    // the picture around the point. The slider runs to 24, so 0.33 gives about 8 px and 0.97 about
    // 23.
    const auto markWith = [&] (float position)
    {
        const auto slider = panel.areas.pointSizeRect;
        clickAt ({slider.getX () + slider.getWidth () * position, slider.getCentreY ()});
        for (int i = 0; i < 20 && std::abs (roll.rollView.pointSize - 24.0f * position) > 1.0f; ++i)
            settle ();
        EXPECT_NEAR (roll.rollView.pointSize, 24.0f * position, 1.0f);
        roll.repaint ();
        settle ();
        return roll.createComponentSnapshot (around);
    };
    // 0.02 of 24 is 0.48 px, under the half pixel from which points are drawn, so this picture
    // serves as the empty one.
    const auto off = markWith (0.02f); // below half a pixel: off
    const auto small = markWith (0.33f), large = markWith (0.97f);
    // How wide the drawn mark is: the columns where the picture differs from the one without points.
    const auto markWidth = [&off] (const juce::Image& with)
    {
        // Starting from an impossible span means that two equal pictures give a negative width,
        // which fails the lower bounds below and is not mistaken for a small mark.
        int left = with.getWidth (), right = -1;
        for (int y = 0; y < with.getHeight (); ++y)
            for (int x = 0; x < with.getWidth (); ++x)
                if (with.getPixelAt (x, y) != off.getPixelAt (x, y))
                    left = std::min (left, x), right = std::max (right, x);
        return right - left + 1;
    };
    const int smallMark = markWidth (small), largeMark = markWidth (large);
    EXPECT_GE (smallMark, 6) << "an 8 px point is drawn";
    EXPECT_LE (smallMark, 12);
    EXPECT_GE (largeMark, 22) << "a 24 px point";
    EXPECT_LE (largeMark, 28);

    // Two neighbouring rows, one of a black key, in a stretch of grid without notes.
    const auto rowsPicture = [&]
    {
        roll.repaint ();
        settle ();
        // Beat 3.3 lies past the note's end at 2.5 and off the whole beat, so neither the note nor
        // a beat line colours the pixel.
        const int x = juce::roundToInt (geo.beatToX (3.3));
        const auto picture = roll.createComponentSnapshot (roll.getLocalBounds ());

        const auto at = [&] (int row)
        { return picture.getPixelAt (x, juce::roundToInt (geo.noteNumberToY (row) + geo.pixelsPerRow () * 0.5f)); };
        return std::pair (at (76), at (78)); // E and F#
    };
    const auto shaded = rowsPicture ();
    EXPECT_NE (shaded.first, shaded.second) << "a black-key row is shaded apart";
    clickAt (panel.areas.tabs[DesignPanel::more].getCentre ());
    for (int i = 0; i < 20 && panel.tab != DesignPanel::more; ++i)
        settle ();
    roll.repaint ();
    settle ();
    ASSERT_FALSE (panel.areas.flatBackgroundRect.isEmpty ());
    clickAt (panel.areas.flatBackgroundRect.getCentre ());
    for (int i = 0; i < 20 && ! roll.rollView.flatBackground; ++i)
        settle ();
    ASSERT_TRUE (roll.rollView.flatBackground);
    const auto flat = rowsPicture ();
    EXPECT_EQ (flat.first, flat.second) << "with Flat Background every row looks alike";
}

TEST_F (DesignPanelFixture, TheSavedThemesMenuAppliesOrDeletesTheChosenTheme)
{
    savedThemeList ().clear ();
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dusk").wasOk ());
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dawn").wasOk ());
    juce::PopupMenu shown;
    std::function<void (int)> answer;
    // The menu is copied, since the reference may not outlive this call and its items are read
    // only later.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind kind, std::function<void (int)> f)
    {
        EXPECT_EQ (kind, RollMenus::Kind::savedThemes);
        shown = m;
        answer = std::move (f);
    };
    paint ();
    click (panel.areas.savedThemes);
    ASSERT_TRUE (answer != nullptr);
    juce::StringArray top, deletes;
    // Sorts the items into those that apply a theme and those in the submenu that delete one, each
    // noted as text and number so that one comparison covers the order, the wording and the
    // numbers.
    for (juce::PopupMenu::MenuItemIterator it (shown); it.next ();)
    {
        const auto& item = it.getItem ();
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next ();)
                deletes.add (sub.getItem ().text + "=" + juce::String (sub.getItem ().itemID));
        else if (! item.isSeparator)
            top.add (item.text + "=" + juce::String (item.itemID));
    }
    EXPECT_EQ (top.joinIntoString ("|"), "Dusk=1|Dawn=2");
    // A delete item has the number of its theme plus 1000: 1002 deletes the second theme, index 1.
    EXPECT_EQ (deletes.joinIntoString ("|"), "Delete \"Dusk\"=1001|Delete \"Dawn\"=1002");
    // The path is taken before the answer, because the entry that holds it is gone afterwards.
    const auto dawnFile = juce::File (savedThemeList ()[1].file);
    answer (1002);
    ASSERT_EQ (savedThemeList ().size (), 1u);
    EXPECT_EQ (savedThemeList ()[0].name, "Dusk");
    EXPECT_FALSE (dawnFile.existsAsFile ()) << "its file goes with it";
    deleteSavedTheme (savedThemeList (), 0);
}

TEST_F (DesignPanelFixture, TheSavedThemesMenuTicksTheThemeTheCustomColoursCameFrom)
{
    savedThemeList ().clear ();
    // Two themes of the same colours: only the one applied is the current one.
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dusk").wasOk ());
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dawn").wasOk ());
    juce::PopupMenu shown;
    std::function<void (int)> answer;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind, std::function<void (int)> f)
    {
        shown = m;
        answer = std::move (f);
    };
    // Joins the names of the ticked items, so a second tick would show up as well and not only a
    // wrong one.
    const auto ticked = [&]
    {
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next ();)
            if (it.getItem ().isTicked)
                names.add (it.getItem ().text);
        return names.joinIntoString ("|");
    };
    paint ();
    click (panel.areas.savedThemes);
    EXPECT_EQ (ticked (), "") << "a built-in skin is no saved theme";
    // Applies the second theme. The tick follows the theme applied last even though both have the
    // same colours, so it cannot come from comparing colours.
    answer (2);
    paint ();
    click (panel.areas.savedThemes);
    EXPECT_EQ (ticked (), "Dawn");
    answer (1);
    paint ();
    click (panel.areas.savedThemes);
    EXPECT_EQ (ticked (), "Dusk");
    // 0 is what a popup menu reports when it is dismissed without a choice.
    answer (0);
    while (! savedThemeList ().empty ())
        deleteSavedTheme (savedThemeList (), 0);
}

TEST_F (DesignPanelFixture, APressAnywhereButTheHexEntryClosesItUnapplied)
{
    paint ();
    click (panel.areas.hexField);
    ASSERT_NE (roll.design.hexColourEntry, nullptr);
    // Built the way the field shows it, with a hash, six capital digits and no alpha, as in
    // #A855F7.
    const auto shown = "#" + roll.design.themeColours.pickerColour ().toDisplayString (false).toUpperCase ();
    EXPECT_EQ (roll.design.hexColourEntry->getText (), shown);
    EXPECT_EQ (roll.design.hexColourEntry->getHighlightedText (), shown) << "all of it selected";
    // The text is changed without a notification, so the entry holds something not yet applied
    // when the presses follow.
    roll.design.hexColourEntry->setText ("#123456", false);
    click (panel.areas.hexField);
    EXPECT_NE (roll.design.hexColourEntry, nullptr) << "a press on the entry keeps it";
    click (panel.areas.hueBar);
    EXPECT_EQ (roll.design.hexColourEntry, nullptr) << "a press elsewhere closes it";
}

TEST_F (DesignPanelFixture, TheThemesGridOpacityIsAlsoTheGridOpacity)
{
    auto& settings = AppSettings::instance ();
    // Both are kept whole: the opacity per theme is a map keyed by the skin's name, and looking up
    // a missing name adds it, so only restoring the full map undoes the case.
    const auto keptOpacity = settings.gridOpacity;
    const auto keptThemes = settings.themeGridOpacity;
    panel.selectTab (DesignPanel::grid);
    paint ();
    const auto slider = panel.areas.gridOpacityRect;
    ASSERT_FALSE (slider.isEmpty ());
    // One press at a quarter of the slider has to set the current theme's value and the general
    // one alike.
    panel.press ({slider.getX () + slider.getWidth () * 0.25f, slider.getCentreY ()}, {});
    panel.release ();
    EXPECT_NEAR (settings.themeGridOpacity[Theme::get ().currentSkin ().name], 0.25f, 1e-3);
    EXPECT_NEAR (settings.gridOpacity, 0.25f, 1e-3);
    settings.gridOpacity = keptOpacity;
    settings.themeGridOpacity = keptThemes;
}

namespace
{
// How much of a colour lies over a background inside a rectangle, in pixels of full coverage,
// read from one channel (0 red, 1 green, 2 blue) where the two differ most.
float inkIn (const juce::Image& image, juce::Rectangle<float> area, juce::Colour ink, juce::Colour background,
             int channel)
{
    auto value = [channel] (juce::Colour c) {
        return (float) (channel == 0 ? c.getRed () : channel == 1 ? c.getGreen () : c.getBlue ());
    };
    // Each pixel counts as its place between background and ink, held to 0..1. With a green of 17
    // behind and 163 for the ink, a pixel of 90 counts as 0.5. The two colours must differ in the
    // chosen channel, as their difference is the divisor.
    const float from = value (background), to = value (ink);
    float sum = 0.0f;
    const auto r = area.toNearestInt ();
    for (int y = r.getY (); y < r.getBottom (); ++y)
        for (int x = r.getX (); x < r.getRight (); ++x)
            sum += juce::jlimit (0.0f, 1.0f, (value (image.getPixelAt (x, y)) - from) / (to - from));
    return sum;
}

// A larger roll than the base fixture's, which leaves the panel room when the interface is drawn
// at 200 %.
struct ScaledDesignPanel : DesignPanelFixture
{
    ScaledDesignPanel () { roll.setBounds (0, 0, 1600, 1400); }

    // Scrolls the tab until what get returns lies wholly inside the viewport; the frame showing it.
    juce::Image reveal (const std::function<juce::Rectangle<float> ()>& get)
    {
        // Tries one position every 10 px from the top. The rectangle is asked for through a
        // function because each paint moves it, and the image returned belongs to the areas as
        // they then stand. Something taller than the viewport never fits and ends in the failure
        // below.
        for (float scroll = 0.0f; scroll < 4000.0f; scroll += 10.0f)
        {
            panel.scroll = scroll;
            auto image = paint ();
            const auto r = get ();
            if (! r.isEmpty () && panel.areas.viewport.toFloat ().contains (r))
                return image;
        }
        ADD_FAILURE () << "not shown";
        return {};
    }
};
} // namespace

// The eyedropper's pipette is drawn in a 24-unit box fitted to 14 px at 100 %: its strokes thin
// with the box, and box and strokes grow with the interface scale.
TEST_F (ScaledDesignPanel, TheEyedroppersPipetteFollowsTheScaleWithThinStrokes)
{
    float ink[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        Scale scale (k == 0 ? 100 : 200);
        // Choosing the tab already shown would keep its scroll and entry; going by way of another
        // tab resets it for each pass.
        panel.selectTab (DesignPanel::notes);
        panel.selectTab (DesignPanel::themes);
        const auto image = reveal ([this] { return panel.areas.eyedropper; });
        // The inset grows with the scale, 2 px and then 4, so the same share of the button's rim
        // is left out in both passes.
        ink[k] = inkIn (image, panel.areas.eyedropper.reduced (2.0f * (float) (k + 1)), juce::Colour (0xff94a3b8),
                        juce::Colour (0xff0d1117), 1);
    }
    EXPECT_GT (ink[0], 15.0f);
    EXPECT_LT (ink[0], 42.0f) << "strokes 1.4 and 3 units of the 24-unit box";
    // Ink is an area: doubling both the strokes' length and their width makes four times as much.
    // Strokes that kept their width would only double it.
    EXPECT_NEAR (ink[1] / ink[0], 4.0f, 0.8f) << "twice as wide and high at 200 %";
}

// At 200 % the gradient markers hang 2 px below the bar and the "Gradient" button's corners are
// rounded by 6 px.
TEST_F (ScaledDesignPanel, TheGradientRowFollowsTheScale)
{
    Scale scale (200);
    Theme::get ().setSkinIndex (12);
    panel.selectTab (DesignPanel::notes);
    panel.selectTab (DesignPanel::themes);
    reveal ([this] { return panel.areas.colourRows[3]; });
    click (panel.areas.colourRows[3]); // "Notes"
    // The button and the bar must be visible in one frame, because both are measured in the same
    // image and layout.
    const auto image = reveal ([this] { return panel.areas.gradientModes[1].getUnion (panel.areas.gradientBar); });
    const auto bar = panel.areas.gradientBar;
    ASSERT_EQ (panel.areas.gradientStops.size (), 2u);
    // The marker's area has a margin of 2 px all round. It hangs 2 px below the bar and the margin
    // takes that back, so the area starts right at the bar's bottom; its height is 9 px doubled
    // plus both margins, 22.
    EXPECT_FLOAT_EQ (panel.areas.gradientStops[0].getY (), bar.getBottom () + 2.0f - 2.0f);
    EXPECT_FLOAT_EQ (panel.areas.gradientStops[0].getHeight (), 9.0f * 2.0f + 4.0f);

    const auto gradient = panel.areas.gradientModes[1];
    const auto inside = image.getPixelAt ((int) gradient.getX () + 12, (int) gradient.getY () + 3);
    // The middle of this pixel is 1.5 px from both edges. With a radius of 6 it lies 4.5 px each
    // way from the corner's centre, about 6.4 in all, and so just outside the curve.
    const auto corner = image.getPixelAt ((int) gradient.getRight () - 2, (int) gradient.getY () + 1);
    EXPECT_LT (corner.getBrightness (), 0.6f * inside.getBrightness ()) << "outside the rounded corner";
}

// The shape presets are fitted 8 px inside their tiles at 100 % and 16 px inside at 200 %.
TEST_F (ScaledDesignPanel, TheShapeTilesFitTheirShapesByTheScale)
{
    // A pure red playhead, so the shape stands out in the red channel, the one that is measured.
    roll.rollView.playheadColour = 0xffff0000;
    float ink[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        Scale scale (k == 0 ? 100 : 200);
        panel.selectTab (DesignPanel::notes);
        panel.selectTab (DesignPanel::more);
        const auto image = reveal ([this] { return panel.areas.shapeTileRects[3]; }); // the circle
        // The shape is drawn at nine tenths over the tile's dark ground, so full coverage is that
        // mixture and not the pure red.
        ink[k] = inkIn (image, panel.areas.shapeTileRects[3].reduced (2.0f),
                        juce::Colour (0xff0d1117).interpolatedWith (juce::Colour (0xffff0000), 0.9f),
                        juce::Colour (0xff0d1117), 0);
    }
    ASSERT_GT (ink[0], 20.0f);
    // The circle grows from 18 to 36 px, which is four times the area. Had the margin stayed at 8
    // px in all, it would be 44 px wide and the ratio about 6.
    EXPECT_NEAR (ink[1] / ink[0], 4.0f, 0.7f) << "36 px of a 52 px tile at 200 %, 18 of 26 at 100 %";
}

// A theme that cannot be written says so for a few seconds, not for hours.
TEST_F (DesignPanelFixture, AThemeThatCannotBeSavedIsNoticedBriefly)
{
    const auto folder = currentAppDataFolder ().getChildFile ("Themes");
    const auto aside = folder.getSiblingFile ("Themes-aside");
    if (folder.isDirectory ())
    {
        ASSERT_TRUE (folder.moveFileTo (aside));
    }
    // A plain file in the place of the folder makes the save fail. A folder already there was
    // moved aside first, so its themes survive the test.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    paint ();
    click (panel.areas.saveTheme);
    click (panel.areas.saveThemeOk);
    EXPECT_EQ (roll.rollView.notice.title, "The theme could not be saved");
    EXPECT_TRUE (roll.notices.isVisible ());
    int ticks = 0;
    while (roll.notices.isVisible () && ticks < 100000)
    {
        // The notice is aged by hand, one tick a call, so no real time passes; the limit in the
        // loop's condition ends it should the notice never fade.
        roll.notices.age ();
        ++ticks;
    }
    // Four seconds held, then a fade that loses 0.0055 a tick and so takes about 182 ticks. Both
    // are turned into milliseconds through the tick's interval.
    EXPECT_NEAR ((double) ticks * RollTick::intervalMs, 4000.0 + 1.0 / 0.0055 * RollTick::intervalMs, 700.0)
        << "held about four seconds, then the usual fade";
    folder.deleteFile ();
    if (aside.isDirectory ())
        aside.moveFileTo (folder);
}

// Two saved themes of the same colours: the box names the first of the list whichever was applied.
TEST_F (DesignPanelFixture, TheSavedThemesBoxNamesTheFirstThemeOfTheseColours)
{
    savedThemeList ().clear ();
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dusk").wasOk ());
    ASSERT_TRUE (saveThemeFile (savedThemeList (), "Dawn").wasOk ());
    std::function<void (int)> answer;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> f)
    { answer = std::move (f); };
    Scale scale (200);
    roll.setBounds (0, 0, 1600, 1400);
    paint (2.0f);
    // Pressed directly, so the next picture taken is the one at double size after the answer.
    panel.press (panel.areas.savedThemes.getCentre (), juce::ModifierKeys::leftButtonModifier);
    panel.release ();
    ASSERT_TRUE (answer != nullptr);
    answer (2); // apply "Dawn"
    const auto image = paint (2.0f);
    // The box's area is in the roll's units and the image has two pixels to each, hence the factor
    // of 2 for the cut.
    const auto text =
        panelOcr (image.getClippedImage ((panel.areas.savedThemes * 2.0f).toNearestInt ()), "saved-themes-box-first");
    EXPECT_TRUE (text.contains ("Dusk")) << "read: " << text;
    EXPECT_FALSE (text.contains ("Dawn")) << "read: " << text;
    while (! savedThemeList ().empty ())
        deleteSavedTheme (savedThemeList (), 0);
}

// The roll answers for the picture, the IMAGE panel, the playback strip and the picker's colour
// under the names its callers use, each doing its part's work.
TEST (RollEntryPoints, ThePictureImagePanelStripAndPickerHaveTheirRollForwards)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    // Kept because the calls below write to the process's settings; the end of the test puts them
    // back.
    const float anchorX = settings.playheadImageAnchorX, anchorY = settings.playheadImageAnchorY,
                size = settings.playheadImageSize;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1000, 600);
    test::paintRoll (roll, 1.0f);

    // The area is set by hand to give round numbers: x = 120 is 20 into a width of 40, so 0.5, and
    // y = 100 is the top edge, so 0.
    roll.designPanel.areas.pictureImageRect = {100.0f, 100.0f, 40.0f, 40.0f};
    roll.applyAppearancePad (120.0f, 100.0f, false);
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 0.5f) << "applyAppearancePad";
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorY, 0.0f);
    // Again a made-up area: 60 of 120 is the slider's middle, which stands for a size of 68.
    roll.designPanel.areas.pictureSizeRect = {0.0f, 0.0f, 120.0f, 10.0f};
    roll.applyAppearanceSlider (60.0f, false);
    EXPECT_FLOAT_EQ (settings.playheadImageSize, 68.0f) << "applyAppearanceSlider";
    // Raised by hand so that the call has something to clear.
    roll.playheadPicture.playheadPictureFailed = true;
    roll.removePlayheadImage ();
    EXPECT_FALSE (roll.playheadPicture.playheadPictureFailed) << "removePlayheadImage";
    EXPECT_EQ (settings.playheadImageFile, "");

    // A software image, so that the drawing and the pixels stay in ordinary memory on every
    // platform.
    juce::Image frame (juce::Image::ARGB, 1000, 600, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (frame);
        roll.rollView.imagePanelOpen = false;
        EXPECT_EQ (roll.paintImagePanel (g), 0.0f) << "paintImagePanel: a closed panel";
        juce::Image picture (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType ());
        picture.clear (picture.getBounds (), juce::Colours::red);
        roll.imagePanel.adoptPicture (picture);
        roll.rollView.imagePanelOpen = true;
        const float width = roll.paintImagePanel (g);
        EXPECT_FLOAT_EQ (width, 150.0f * currentUiScale ()) << "paintImagePanel";
        // The width returned must be exactly the one the painter recorded, since both describe the
        // same panel.
        EXPECT_EQ (width, roll.painter.painted.imagePanelBounds.getWidth ());
    }

    // Centred in the roll: (1000 - 280) / 2 = 360. The strip ends at 570 + 22 = 592, and when
    // expanded at 492 + 100 = 592 too, so it grows upwards from a fixed lower edge.
    EXPECT_EQ (roll.playbackStripBounds (), juce::Rectangle<int> (360, 570, 280, 22)) << "playbackStripBounds";
    edgeControls (roll).boxExpanded = true;
    EXPECT_EQ (roll.playbackStripBounds (), juce::Rectangle<int> (360, 492, 280, 100));

    auto& design = roll.noteDesignPanel.design;
    // With no stop selected and the end colour not being edited, the picker's colour has to land
    // in the first colour, designColourA.
    design.designTab = 1;
    design.designSelectedStop = -1;
    design.designEditingEnd = false;
    design.designHue = 0.5f;
    design.designSaturation = 1.0f;
    design.designBrightness = 1.0f;
    roll.applyDesignColour ();
    EXPECT_EQ (design.designColourA, design.pickerColour ().getARGB ()) << "applyDesignColour";

    settings.playheadImageAnchorX = anchorX;
    settings.playheadImageAnchorY = anchorY;
    settings.playheadImageSize = size;
}
