/*
 * Presses and paints the roll's playback header, the floating playback box and the ruler's sound
 * button, then checks the fake host, the settings and the pixels. Painting lays out the control
 * rectangles, so a test paints after each change of size or host before it reads or clicks one.
 * Presses go through the roll's own mouse handlers at a rectangle's centre, which tests the hit
 * areas as well as the actions. Looks are checked by counting pixels of a colour, by sampling
 * brightness or by reading the painted text back from a snapshot.
 */
#include "appearance/HeaderDrawing.h"
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "settings/AppSettings.h"
#include "tools/timing/Groove.h"

#include "tests/appearance/AppearanceTestSupport.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"

#include "tests/support/InkRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace quirkstave;

namespace
{
// The host has to be set before the first paint, since the layout depends on it: the Space chip,
// for one, has a rectangle only in a plug-in.
struct HeaderFixture : test::RollFixture
{
    test::FakeRollHost host;
    HeaderFixture ()
    {
        roll.setHost (&host);
        paintOnce ();
    }
    // The press position and time equal the event's own, with a click count of one and no drag.
    // The const_cast is needed because the method is const while MouseEvent takes plain component
    // pointers.
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods) const
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, 1, false);
    }
    // The rectangle is passed by value, so a press that changes the layout cannot move the point
    // of release. An empty one fails here, as its centre would press on some other control. The
    // paint at the end brings the rectangles up to date for the next click.
    void click (juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty ());
        roll.mouseDown (event (r.getCentre (), juce::ModifierKeys::leftButtonModifier));
        roll.mouseUp (event (r.getCentre (), {}));
        paintOnce ();
    }
};

// The picture must be written before it is read, and the path here has to match the place where
// writePng puts its files. The mode is handed on to the reader as it is.
juce::String ocr (const juce::Image& image, const juce::String& name, const char* mode = "11")
{
    const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    test::writePng (image, name);
    return test::readPictureText (file, mode);
}
} // namespace

TEST (PlaybackHeader, LabelsAccidentalsAndPillTones)
{
    // The first argument is the root as a pitch class and the flag picks flats over sharps: 3
    // gives D# or Eb.
    EXPECT_EQ (keyScaleLabel (3, false, 1), "D# Min");
    EXPECT_EQ (keyScaleLabel (3, true, 1), "Eb Min");
    EXPECT_EQ (keyScaleLabel (0, false, 7), "C HMi");
    EXPECT_EQ (keyScaleLabel (11, false, 11), "B Blu");
    for (const auto& [code, text] :
         std::vector<std::pair<int, const char*>>{{1, "#"}, {2, "x"}, {-1, "b"}, {-2, "bb"}, {0, ""}, {5, ""}})
        EXPECT_EQ (accidentalText (code), text) << code;
    const juce::Colour dark (0xFF203040), light (0xFFE0E0E0);
    EXPECT_EQ (headerPillColour (dark, true, false), dark);
    // The red channel 0x20 is 32, and 32 * 0.7407 is about 23.7; the tolerance of one allows for
    // rounding to a whole channel value.
    EXPECT_NEAR (headerPillColour (dark, true, true).getRed (), 0x20 * 0.7407f, 1.0f);
    EXPECT_EQ (headerPillColour (light, true, true), juce::Colour (0xF0040810)) << "a light one falls back";
    // An unselected pill has one fixed colour, whatever colour is passed in.
    EXPECT_EQ (headerPillColour (dark, false, false), juce::Colour (0xE0080C14));
}

TEST_F (HeaderFixture, TheSegmentsSwitchTheModeAndTheOutputAndTheSpaceChipShowsInAPluginOnly)
{
    auto& header = roll.playbackHeader;
    ASSERT_FALSE (header.spaceRect.isEmpty ()) << "a plug-in with room";
    click (header.triggerRect);
    EXPECT_EQ (host.playback, PlaybackMode::trigger);
    // OFF switches the output and not the mode, so AUTO afterwards has two things to do: set the
    // pattern mode and turn the output on again.
    click (header.offRect);
    EXPECT_FALSE (host.isOutputEnabled ());
    click (header.autoRect);
    EXPECT_EQ (host.playback, PlaybackMode::pattern);
    EXPECT_TRUE (host.isOutputEnabled ());
    bool told = false;
    // The flag must flip and the listener must hear the new value; both are checked together
    // below.
    header.onSpaceTargetChanged = [&told] (bool daw) { told = daw; };
    click (header.spaceRect);
    EXPECT_TRUE (header.spaceDrivesDaw && told);
    // In AUTO mode the chip opens the loop entry holding the values in force: APPLY keeps them.
    roll.settingsModals.playback.loopCount = 3;
    click (header.cogRect);
    EXPECT_TRUE (roll.panels.playbackSettingsOpen);
    // The field belongs to the open dialog, so its pointer is checked before the text is read
    // through it.
    ASSERT_NE (roll.modals.loopCountField, nullptr);
    EXPECT_EQ (roll.modals.loopCountField->getText (), "3");
    click (roll.settingsModals.playback.apply);
    EXPECT_FALSE (roll.panels.playbackSettingsOpen);
    EXPECT_EQ (roll.settingsModals.playback.loopCount, 3) << "the loop count survives an unchanged APPLY";

    // The host's kind is read at layout time, so the chip goes away only with the next paint.
    host.plugin = false;
    paintOnce ();
    EXPECT_TRUE (header.spaceRect.isEmpty ()) << "the standalone program has no Space chip";
    host.plugin = true;
    // Back in a plug-in, so that only the narrow width can be the reason for the missing chip. The
    // settings cog keeps its place at this width.
    roll.setBounds (0, 0, 760, 700);
    paintOnce ();
    EXPECT_TRUE (header.spaceRect.isEmpty ()) << "too narrow for it";
    EXPECT_FALSE (header.cogRect.isEmpty ());
}

TEST_F (HeaderFixture, ARightOrMiddlePressOnASegmentChoosesItAsALeftPressDoes)
{
    auto& header = roll.playbackHeader;
    for (const auto button : {juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::middleButtonModifier})
    {
        SCOPED_TRACE (button == juce::ModifierKeys::rightButtonModifier ? "right" : "middle");
        // Like click but with the button under test. The pan flag is read between press and
        // release, because a pan would be active only while the button is held.
        const auto pressOn = [this, button] (juce::Rectangle<float> r)
        {
            ASSERT_FALSE (r.isEmpty ());
            roll.mouseDown (event (r.getCentre (), button));
            EXPECT_FALSE (roll.clicks.records.viewPanActive) << "the view does not pan";
            roll.mouseUp (event (r.getCentre (), {}));
            paintOnce ();
        };
        // Each button starts from the pattern mode, so the first press has a change to make.
        host.setPlaybackMode (PlaybackMode::pattern);
        pressOn (header.triggerRect);
        EXPECT_EQ (host.playback, PlaybackMode::trigger);
        pressOn (header.offRect);
        EXPECT_FALSE (host.isOutputEnabled ());
        pressOn (header.autoRect);
        EXPECT_EQ (host.playback, PlaybackMode::pattern);
        EXPECT_TRUE (host.isOutputEnabled ());
    }
}

TEST_F (HeaderFixture, APressOnAnEmptyStretchOfTheRowEndsThereWhateverTheButtonButTheToolButtonsAnswer)
{
    auto& header = roll.playbackHeader;
    // One layout serves the whole test, as the roll's size does not change in it.
    const auto layout = roll.clicks.toolButtons ();
    const float rowMiddle = header.rowRect.getCentreY ();
    ASSERT_FALSE (header.rowRect.isEmpty ());
    roll.setTool (0, 0);
    // A reference, so the scroll values compared below are the live ones.
    auto& geometry = roll.getGeometry ();
    // Scrolled away from the origin, so that a pan either way would show.
    geometry.scrollX = 8.0f, geometry.scrollY = 40.0f;
    paintOnce ();
    // Checked after the paint: had the layout pulled the scroll back to zero, a pan towards the
    // origin could go unseen.
    ASSERT_GT (geometry.scrollX, 0.0f);
    ASSERT_GT (geometry.scrollY, 0.0f);
    // The stretches are the gap just right of OFF and the gap just left of the tool buttons, the
    // latter at mid-height and again one pixel below the top edge.
    const std::vector<juce::Point<float>> stretches{
        {header.offRect.getRight () + 4.0f, rowMiddle}, {layout.left - 6.0f, rowMiddle}, {layout.left - 6.0f, 1.0f}};
    struct Button
    {
        const char* name;
        juce::ModifierKeys mods;
    };
    for (const auto& [name, mods] : {Button{"left", juce::ModifierKeys::leftButtonModifier},
                                     Button{"right", juce::ModifierKeys::rightButtonModifier},
                                     Button{"middle", juce::ModifierKeys::middleButtonModifier}})
        for (const auto p : stretches)
        {
            SCOPED_TRACE (juce::String (name) + " at " + p.toString ());
            ASSERT_TRUE (header.rowRect.contains (p));
            // A negative index means no tool button lies under the point; otherwise the press
            // would rightly change the tool.
            ASSERT_LT (layout.buttonAt (p), 0);
            const auto mode = host.playback;
            const float scrollX = geometry.scrollX, scrollY = geometry.scrollY;
            roll.mouseDown (event (p, mods));
            EXPECT_FALSE (roll.clicks.records.viewPanActive) << "the view does not pan";
            // The drag runs 120 to the right and 90 down, out of the spot pressed, so a press that
            // had started any gesture would show in the scroll values.
            roll.mouseDrag (event (p + juce::Point<float> (120.0f, 90.0f), mods));
            roll.mouseUp (event (p + juce::Point<float> (120.0f, 90.0f), {}));
            EXPECT_FLOAT_EQ (geometry.scrollX, scrollX);
            EXPECT_FLOAT_EQ (geometry.scrollY, scrollY);
            EXPECT_EQ (roll.getTool (), 0);
            EXPECT_EQ (host.playback, mode);
            paintOnce ();
        }
    // The tool buttons at the row's end still take their presses.
    for (const int tool : {2, 6})
    {
        // Without this check a header that swallowed every press would pass the loop above.
        const auto at = layout.button (tool).getCentre ();
        roll.mouseDown (event (at, juce::ModifierKeys::leftButtonModifier));
        roll.mouseUp (event (at, {}));
        EXPECT_EQ (roll.getTool (), tool);
    }
}

TEST_F (HeaderFixture, TheHeaderPaintsAtBothScalesAndReadsAsText)
{
    auto scale = roll.getScale ();
    scale.highlight = true;
    scale.root = 3;
    scale.mode = 1;
    roll.setScale (scale);
    host.playback = PlaybackMode::trigger;
    for (const float k : {1.0f, 2.0f})
    {
        const auto image = test::paintRoll (roll, k);
        // Cut down to the header row, so that the note grid adds no stray marks to the text that
        // is read.
        const auto strip = image.getClippedImage (
            juce::Rectangle<int> (0, 0, image.getWidth (), (int) (roll.getGeometry ().headerToolRowHeight * k)));
        // Both scales are brought to two pixels per interface unit before reading: at 1x the strip
        // is doubled, at 2x it keeps its size.
        const auto text = ocr (strip.rescaled (strip.getWidth () * 2 / (int) k, strip.getHeight () * 2 / (int) k),
                               "roll-playback-header-" + juce::String ((int) k) + "x");
        const auto segment = (roll.playbackHeader.triggerRect * k).getSmallestIntegerContainer ();
        const auto word = image.getClippedImage (segment);
        // The single word is small, so it is read alone at four pixels per unit, with a reader
        // mode of its own.
        const auto read = ocr (word.rescaled (word.getWidth () * 4 / (int) k, word.getHeight () * 4 / (int) k),
                               "roll-playback-trigger-" + juce::String ((int) k) + "x", "7");
        EXPECT_TRUE (read.contains ("TRIGGER")) << read;
        EXPECT_TRUE (text.contains ("Playback")) << text;
        // The selected TRIGGER segment is lit in the second accent, AUTO is not.
        const auto t = (roll.playbackHeader.triggerRect * k).getTopLeft ().translated (6.0f * k, 5.0f * k);
        // Both samples lie 6 across and 5 down from their segment's corner, on the fill and clear
        // of the rounded corner and the centred label.
        const auto a = (roll.playbackHeader.autoRect * k).getTopLeft ().translated (6.0f * k, 5.0f * k);
        EXPECT_GT (image.getPixelAt ((int) t.x, (int) t.y).getBrightness (),
                   image.getPixelAt ((int) a.x, (int) a.y).getBrightness ());
    }
}

TEST_F (HeaderFixture, ASelectedSegmentsLabelReadsOnItsFillAndTheOthersAreSlateGrey)
{
    test::ThemeGuard guard;
    // Counts exact matches only. The blended edges of the letters do not count, which is why a
    // threshold as low as 8 is enough to show the label.
    const auto inkOf = [] (const juce::Image& image, juce::Rectangle<float> r, juce::Colour colour)
    {
        int n = 0;
        const auto area = r.getSmallestIntegerContainer ();
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    for (int skin = 0; skin < Theme::numSkins; ++skin)
    {
        Theme::get ().setSkinIndex (skin);
        // AUTO is the selected segment here, so its label must use the text colour that suits the
        // fill, while TRIGGER keeps the grey of an unselected one.
        host.playback = PlaybackMode::pattern;
        const auto image = paintOnce ();
        const auto& header = roll.playbackHeader;
        const auto fill = Theme::get ().playColour ().brighter (0.1f);
        EXPECT_GT (inkOf (image, header.autoRect, readableTextColour (fill)), 8) << "AUTO on skin " << skin;
        EXPECT_GT (inkOf (image, header.triggerRect, juce::Colour (0xff94a3b8)), 8) << "TRIGGER on skin " << skin;
        // The Space chip's own fill, the accent at 0.909 of its strength. The label colour is
        // derived from this and not from the accent, since the two could lead to different choices
        // of text colour.
        const auto chip =
            juce::Colour::fromFloatRGBA (juce::jmin (1.0f, Theme::get ().accent ().getFloatRed () * 0.909f),
                                         juce::jmin (1.0f, Theme::get ().accent ().getFloatGreen () * 0.909f),
                                         juce::jmin (1.0f, Theme::get ().accent ().getFloatBlue () * 0.909f),
                                         Theme::get ().accent ().getFloatAlpha ());
        EXPECT_GT (inkOf (image, header.spaceRect, readableTextColour (chip)), 8) << "PLUGIN on skin " << skin;
    }
}

TEST_F (HeaderFixture, TheDropdownAndTheIconButtonsOpenTheirMenusAndDialogs)
{
    auto& header = roll.playbackHeader;
    std::vector<RollMenus::Kind> shown;
    // Takes the place of showing the popup, so the test neither opens a window nor waits. The
    // result callback is ignored, which means that no item is chosen.
    roll.menus.menuShownOverride = [&shown] (const juce::PopupMenu&, RollMenus::Kind kind, std::function<void (int)>)
    { shown.push_back (kind); };

    click (header.menuRect);
    click (header.iconRects[1]);
    EXPECT_EQ (shown, (std::vector<RollMenus::Kind>{RollMenus::Kind::grid, RollMenus::Kind::snap}));
    // The menu is placed in screen coordinates, so the button's corner is converted from the
    // roll's. The target is a single pixel there.
    const auto corner = roll.localPointToGlobal (header.iconRects[1].getBottomLeft ().toInt ());
    EXPECT_EQ (roll.menus.lastTargetScreenArea, juce::Rectangle<int> (corner.x, corner.y, 1, 1))
        << "the snapping menu hangs from the button's bottom-left corner";
    EXPECT_EQ (roll.menus.lastMinimumWidth, 180);

    click (header.iconRects[2]);
    EXPECT_NE (roll.toolWindows.grooveDialog, nullptr);
    click (header.iconRects[3]);
    EXPECT_NE (roll.toolWindows.scaleHighlightDialog, nullptr);
    // A press that fell through the header onto the roll could have added a note.
    EXPECT_EQ (roll.getSequence ().getNoteCount (), 0) << "no press reached the grid";
}

namespace
{
/** The rows of a painted rectangle that hold some of its label's ink (pixels brighter than the
    pill's dark fill and its outline), from the first such row to the last. */
int inkHeight (const juce::Image& image, juce::Rectangle<float> area)
{
    // The inset of two pixels cuts off the outline, which could otherwise count as ink above and
    // below the letters.
    return test::inkHeight (image, area.reduced (2.0f).getSmallestIntegerContainer (), 0.5f);
}
} // namespace

// At twice the interface scale the header's texts are twice as tall, not four times: the font
// functions already take the scale.
TEST_F (HeaderFixture, AtTwiceTheScaleTheLabelsAreTwiceAsTall)
{
    auto& settings = AppSettings::instance ();
    // Outside a plug-in the stored interface scale applies, as the assertion in the loop confirms.
    // Both setters put the old values back when they go out of scope.
    const juce::ScopedValueSetter<bool> inPlugin (settings.pluginContext, false);
    auto& header = roll.playbackHeader;
    std::map<int, std::pair<int, int>> heights; // scale -> (OFF, the end of "Playback:")
    for (const int percent : {100, 200})
    {
        const juce::ScopedValueSetter<int> scale (settings.uiScale, percent);
        ASSERT_EQ (settings.uiScalePercent (), percent);
        // The width grows with the scale, so the header has the same room for its controls in both
        // rounds: 1200 units at 100 and at 200 percent.
        roll.setBounds (0, 0, 1200 * percent / 100, 700);
        // The first paint settles the layout for the new size, and the second gives the picture
        // that is measured.
        paintOnce ();
        const auto image = paintOnce ();
        ASSERT_FALSE (header.offRect.isEmpty ());
        const float k = (float) percent / 100.0f;
        EXPECT_NEAR (header.offRect.getHeight (), 24.0f * k, 0.01f);
        // "back:", the label's last letters, just left of AUTO.
        const juce::Rectangle<float> label (header.autoRect.getX () - 8.0f - 28.0f * k, 0.0f, 28.0f * k,
                                            (float) roll.getGeometry ().headerToolRowHeight);
        heights[percent] = {inkHeight (image, header.offRect), inkHeight (image, label)};
    }
    const auto [off1, label1] = heights[100];
    const auto [off2, label2] = heights[200];
    // Two empty measurements would also fit the rule of double height, so the labels must first be
    // seen to have some.
    ASSERT_GT (off1, 5);
    ASSERT_GT (label1, 5);
    // A label scaled twice over would come out at four times the height, far beyond the tolerance
    // of two pixels.
    EXPECT_NEAR (off2, 2 * off1, 2) << "OFF";
    EXPECT_NEAR (label2, 2 * label1, 2) << "Playback:";
}

// The settings chip draws the header's six-toothed gear, and the divider before "Space:" is one
// whole pixel column wherever the layout puts it.
TEST_F (HeaderFixture, TheGearHasSixTeethAndTheDividerIsOneColumn)
{
    auto& header = roll.playbackHeader;
    // Painted at four times the size so that each flank of a tooth covers several pixels.
    // Rectangles are in interface units and have to be multiplied by this before they index the
    // image.
    const float k = 4.0f;
    const auto image = test::paintRoll (roll, k);
    const auto centre = header.cogRect.getCentre () * k;
    // Derived from the chip's width, so the circle keeps crossing the teeth if the chip changes
    // size.
    const float radius = 0.7f * header.cogRect.getWidth () / 24.0f * 8.7f * k;
    // Runs of ink along a circle between the roots and the tips; a speck of edge shading is no run.
    int runs = 0, length = 0;
    // Steps of half a degree go once round the circle.
    for (int i = 0; i <= 720; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 720.0f;
        const auto pixel =
            image.getPixelAt ((int) (centre.x + radius * std::cos (a)), (int) (centre.y + radius * std::sin (a)));
        length = pixel.getBrightness () > 0.6f ? length + 1 : 0;
        // A run is counted at the moment it reaches four bright samples: a run of ten adds one, at
        // its fourth, and a run of three adds none.
        runs += length == 4 ? 1 : 0;
    }
    test::writePng (image.getClippedImage ((header.cogRect * k).getSmallestIntegerContainer ()), "roll-playback-gear");
    EXPECT_EQ (runs, 12) << "two flanks for each of six teeth";

    // Even and odd widths move the centred parts by half pixels, which is where a divider could
    // fall between two columns.
    for (const int width : {1200, 1201, 1203, 1205})
    {
        roll.setBounds (0, 0, width, 700);
        paintOnce ();
        const auto shot = paintOnce ();
        ASSERT_FALSE (header.spaceRect.isEmpty ()) << width;
        const int y = roll.getGeometry ().headerToolRowHeight / 2;
        // The scan starts 3 pixels right of the cog and covers the gap before the Space label. Its
        // first pixel serves as the plain background that the others are compared with.
        const int from = (int) header.cogRect.getRight () + 3, to = (int) header.cogRect.getRight () + 28;
        const auto plain = shot.getPixelAt (from, y);
        int marked = 0;
        for (int x = from; x < to; ++x)
            marked += shot.getPixelAt (x, y) != plain ? 1 : 0;
        // A divider at a fractional position would be smeared over two columns and give 2; a
        // missing one would give 0.
        EXPECT_EQ (marked, 1) << width;
    }
}

TEST_F (HeaderFixture, ThePlaybackBoxOpensFromItsStripAndItsButtonsChooseTheModeButLeaveTheOutput)
{
    // A reference to the roll's own controls, so the rectangles read from it follow each paint and
    // click.
    auto& box = edgeControls (roll);
    const auto before = paintOnce ();
    // On a roll of 1200 by 700 this is (1200 - 280) / 2 = 460 across and 700 - 30 = 670 down.
    EXPECT_EQ (box.boxFrame, juce::Rectangle<float> (460.0f, 670.0f, 280.0f, 22.0f))
        << "collapsed, 30 px above the bottom";
    EXPECT_TRUE (box.boxModes[0].isEmpty () && box.boxModes[1].isEmpty ());
    // The box is a dark panel with its label lit on it.
    int lit = 0;
    for (int x = 470; x < 560; ++x)
        for (int y = 672; y < 690; ++y)
            lit += before.getPixelAt (x, y).getBrightness () > 0.45f ? 1 : 0;
    EXPECT_GT (lit, 20) << "the strip's label";
    EXPECT_LT (before.getPixelAt (600, 688).getBrightness (), 0.2f);

    // Turned off first, so that the later check can tell the box's TRIGGER button from the
    // header's segments, where AUTO turns the output on.
    host.setOutputEnabled (false);
    click (box.boxStrip);
    ASSERT_TRUE (box.boxExpanded);
    // The box grows upwards: 592 + 100 and 670 + 22 both end at 692, so its bottom edge stays
    // where it was.
    EXPECT_EQ (box.boxFrame, juce::Rectangle<float> (460.0f, 592.0f, 280.0f, 100.0f));
    EXPECT_EQ (box.boxModes[0], juce::Rectangle<float> (550.0f, 634.0f, 65.0f, 20.0f));
    EXPECT_EQ (box.boxModes[1], juce::Rectangle<float> (619.0f, 634.0f, 65.0f, 20.0f));
    // Paints anew on each call, so it shows the state after the latest click. The sample lies near
    // the button's corner, on the fill and away from the label.
    const auto brightness = [this] (int i)
    {
        const auto image = paintOnce ();
        const auto r = edgeControls (roll).boxModes[(size_t) i];
        return image.getPixelAt ((int) r.getX () + 5, (int) r.getY () + 4).getBrightness ();
    };
    EXPECT_GT (brightness (0), brightness (1) + 0.1f) << "AUTO is lit";

    click (box.boxModes[1]);
    EXPECT_EQ (host.playback, PlaybackMode::trigger);
    EXPECT_FALSE (host.isOutputEnabled ()) << "the box does not turn the output back on";
    EXPECT_GT (brightness (1), brightness (0) + 0.1f) << "now TRIGGER is lit";
    test::writePng (paintOnce (), "roll-playback-box-open");

    // Elsewhere in the open box a press reaches no note.
    roll.setTool (0, 0);
    // A tiny rectangle near the lower left corner of the open box, below the mode buttons, used
    // only to give click a centre to press on.
    click ({box.boxFrame.getX () + 4.0f, box.boxFrame.getBottom () - 6.0f, 2.0f, 2.0f});
    EXPECT_TRUE (sequence.getNotesCopy ().empty ());
    EXPECT_EQ (host.playback, PlaybackMode::trigger);
    click (box.boxStrip);
    EXPECT_FALSE (box.boxExpanded);
    EXPECT_TRUE (box.boxModes[0].isEmpty ()) << "collapsed, the buttons are gone";
}

// On a roll of odd width the box still starts on a whole pixel (its left is (width - 280) / 2 in
// whole pixels), so a press on its first column opens it.
TEST_F (HeaderFixture, ThePlaybackBoxSitsOnWholePixelsOnARollOfOddWidth)
{
    roll.setSize (1201, roll.getHeight ());
    paintOnce ();
    auto& box = edgeControls (roll);
    // In whole pixels (1201 - 280) / 2 is 460; with fractions it would be 460.5.
    EXPECT_EQ (box.boxFrame, juce::Rectangle<float> (460.0f, (float) roll.getHeight () - 30.0f, 280.0f, 22.0f));
    // The point lies exactly on the left edge. A box starting at 460.5 would not contain it, and
    // the press would go past.
    const juce::Point<float> firstColumn (460.0f, box.boxFrame.getY () + 5.0f);
    roll.mouseDown (event (firstColumn, juce::ModifierKeys::leftButtonModifier));
    roll.mouseUp (event (firstColumn, {}));
    EXPECT_TRUE (box.boxExpanded) << "a press on the box's first whole column opens it";
}

TEST_F (HeaderFixture, TheRulerSoundButtonShowsItsStateAndAPressTogglesItAndSilencesTheRuler)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole program, so the value found here is put back at
    // the end.
    const bool saved = settings.rulerSound;
    settings.rulerSound = true;
    // Sums the differences of the three colour channels and accepts a pixel below 60, so slightly
    // blended edges of the icon count as accent too.
    const auto accentPixels = [this]
    {
        const auto image = paintOnce ();
        const auto r = edgeControls (roll).rulerSound.getSmallestIntegerContainer ();
        const auto accent = Theme::get ().accent ();
        int n = 0;
        for (int y = r.getY (); y < r.getBottom (); ++y)
            for (int x = r.getX (); x < r.getRight (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += std::abs (c.getRed () - accent.getRed ()) + std::abs (c.getGreen () - accent.getGreen ())
                                 + std::abs (c.getBlue () - accent.getBlue ())
                             < 60
                         ? 1
                         : 0;
            }
        return n;
    };
    EXPECT_GT (accentPixels (), 12) << "on, the speaker is lit";
    const auto& g = roll.getGeometry ();
    const auto button = edgeControls (roll).rulerSound;
    ASSERT_FALSE (button.isEmpty ());
    EXPECT_LE (button.getRight (), (float) g.keysWidth) << "left of the ruler, above the keys";
    EXPECT_GE (button.getY (), (float) (g.headerHeight - g.headerTimelineRowHeight));
    EXPECT_LE (button.getBottom (), (float) g.headerHeight);
    // The hint and the cursor follow the pointer, so a move over the button is needed before
    // either can be read.
    roll.mouseMove (event (button.getCentre (), {}));
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Hear the ruler: ON  |  Click: toggle"))
        << roll.gestures.contextHint;
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // A drag audition sounds; turning the ruler's sound off ends it.
    sequence.addNoteAt (60, 0.0, 4.0);
    roll.syncFromModel ();
    // Starts the notes that sound during a drag, without any drag taking place. The assertion
    // below makes sure there is something to silence.
    roll.auditionDraggedNotes (1.0);
    ASSERT_FALSE (roll.dragAudition.dragAuditionNotes.empty ());
    // Emptied after the audition has begun, so that a note-off found later comes from the press on
    // the button.
    host.guiMidi.clear ();
    // The button sits beside the ruler, where a press would move the playhead; an unchanged
    // position shows that the ruler did not get it.
    const double playhead = roll.rollView.playheadBeat.load ();
    click (button);
    EXPECT_FALSE (settings.rulerSound);
    // Read from the file itself. The fallback is true, so a missing entry fails the check as
    // surely as a wrong one.
    EXPECT_FALSE ((bool) juce::JSON::parse (settings.getSettingsFile ()).getProperty ("rulerSound", true)) << "saved";
    EXPECT_TRUE (roll.dragAudition.dragAuditionNotes.empty ());
    // Clearing the list of auditioned notes is not enough, as the note would keep sounding; its
    // note-off has to reach the host as well.
    EXPECT_TRUE (std::any_of (host.guiMidi.begin (), host.guiMidi.end (),
                              [] (const juce::MidiMessage& m) { return m.isNoteOff () && m.getNoteNumber () == 60; }));
    EXPECT_EQ (roll.rollView.playheadBeat.load (), playhead) << "the press is the button's, not the ruler's";
    EXPECT_EQ (accentPixels (), 0) << "off, the speaker is grey and crossed";

    // The sound is off at this point, so a right press that did toggle would show as true.
    roll.mouseDown (event (button.getCentre (), juce::ModifierKeys::rightButtonModifier));
    roll.mouseUp (event (button.getCentre (), {}));
    EXPECT_FALSE (settings.rulerSound) << "a right press toggles nothing";
    click (button);
    EXPECT_TRUE (settings.rulerSound);
    settings.rulerSound = saved;
}

// The groove button lights when the groove changes something, not merely when it is switched on.
TEST_F (HeaderFixture, TheGrooveButtonLightsOnlyForAGrooveThatChangesSomething)
{
    // Counts pixels close to the play colour, with a total channel difference below 24. That is
    // tight enough for the unlit icon to give exactly zero.
    const auto playInk = [this] (const juce::Image& image)
    {
        const auto play = Theme::get ().playColour ();
        const auto area = roll.playbackHeader.iconRects[2].getSmallestIntegerContainer ();
        int n = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += std::abs (c.getRed () - play.getRed ()) + std::abs (c.getGreen () - play.getGreen ())
                                 + std::abs (c.getBlue () - play.getBlue ())
                             < 24
                         ? 1
                         : 0;
            }
        return n;
    };
    GrooveSettings groove;
    groove.on = true; // switched on, but neither swing, accent nor a template: nothing to do
    // The roll is given the settings anew after each change, since editing the local object is not
    // relied on to reach it.
    roll.setGrooveSettings (groove);
    EXPECT_FALSE (groove.isActive ());
    const int idle = playInk (paintOnce ());
    // Only the swing differs between the two pictures, so it alone accounts for the button
    // lighting up.
    groove.swing = 0.5f;
    roll.setGrooveSettings (groove);
    ASSERT_TRUE (groove.isActive ());
    const int lit = playInk (paintOnce ());
    EXPECT_EQ (idle, 0) << "a groove that changes nothing leaves the button unlit";
    EXPECT_GT (lit, 6) << "an active groove draws the button in the play colour";
}
