/*
 * Checks the chop window's layout, painting, typed values, curves, rhythm list, presets and undo,
 * mostly by pressing rectangles the dialog itself publishes. A change made in the window ends in
 * onChange, which hands over slice boundaries as fractions of the note, both ends included, so n
 * even slices give n + 1 values. The fixture gives each test its own temporary folder for rhythms
 * and presets, which must be set before the rhythms are loaded. Some rectangles are filled in only
 * by painting, so those tests paint before they press. One test works the presets menu with a real
 * pointer and keyboard and is skipped without a screen.
 */
#include "gui/tools/generators/ChopDialog.h"
#include "settings/SafeJson.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/XScreen.h"
#include "tools/edits/RhythmFile.h"
#include "tools/generators/ChopRhythms.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct ChopWindow : ::testing::Test
{
    test::ScopedUiScale scale{100};
    // TemporaryFile only picks an unused path; the constructor below turns it into a directory.
    juce::TemporaryFile folder;
    ChopDialog dialog;
    std::vector<double> boundaries;
    int changes = 0;

    ChopWindow ()
    {
        folder.getFile ().createDirectory ();
        // Left uncreated on purpose, unlike the preset folder: loadRhythms makes it, and a test
        // checks that it did.
        dialog.userRhythmFolder = folder.getFile ().getChildFile ("Rhythms");
        dialog.presetFolder = folder.getFile ().getChildFile ("Chop Presets");
        dialog.presetFolder.createDirectory ();
        dialog.loadRhythms ();
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.setSize (520, 734);
        // Set after the loading and sizing above, so the count holds only what a test causes.
        dialog.onChange = [this] (std::vector<double> handed)
        {
            boundaries = std::move (handed);
            ++changes;
        };
    }
    // The folder has files in it by now, and TemporaryFile's own clean-up does not empty a
    // directory.
    ~ChopWindow () override { folder.getFile ().deleteRecursively (); }
    // Painting refreshes the rectangles of the chips and the shape switch, so a test calls this
    // after changing what they depend on and before pressing them. The image itself is not looked
    // at.
    void paint () { test::paintWindow (dialog, "chop-window-scratch.png"); }
    void press (juce::Rectangle<float> r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ().roundToInt ())); }
};

TEST_F (ChopWindow, LaysOutBothModesAtTheirHeights)
{
    EXPECT_EQ (dialog.getHeight (), 438);
    EXPECT_EQ (dialog.modeY, 82);
    EXPECT_EQ (dialog.slicesSlider.getY (), 178);
    EXPECT_EQ (dialog.tabs[0].getY (), 258);
    EXPECT_EQ (dialog.speedCanvas.getBounds ().getY (), 282);
    EXPECT_EQ (dialog.speedCanvas.getHeight (), 96);
    EXPECT_EQ (dialog.saveButton.getY (), 390);
    test::paintWindow (dialog, "chop-window-slices-100.png");

    press (dialog.modeSegments[1]);
    EXPECT_EQ (dialog.mode, 1);
    // Rhythm mode is 46 pixels taller than Slices mode, and the save button moves down by the same
    // 46, from 390 to 436.
    EXPECT_EQ (dialog.getHeight (), 484);
    EXPECT_EQ (dialog.rhythmViewport.getY (), 130);
    EXPECT_EQ (dialog.rateSlider.getY (), 224);
    EXPECT_EQ (dialog.saveButton.getY (), 436);
    test::paintWindow (dialog, "chop-window-rhythm-100.png");

    test::ScopedUiScale scaled (200);
    dialog.setSize (1040, 1000);
    dialog.resized ();
    // Twice the 484 of Rhythm mode; the 1000 asked for above is replaced just as it is at scale
    // 100.
    EXPECT_EQ (dialog.getHeight (), 968);
    test::paintWindow (dialog, "chop-window-rhythm-200.png");
}

TEST_F (ChopWindow, DivisionChipsFollowTheNoteLength)
{
    paint ();
    // This chip stands for a sixteenth, a quarter of a beat, so the 16 slices correspond to a note
    // of four beats.
    press (dialog.divisionChips[2]);
    EXPECT_EQ (dialog.slices (), 16);
    EXPECT_EQ (boundaries.size (), 17u);

    dialog.noteLengthBeats = 0.5;
    // Three is a count that none of the chips gives for this note, so a disabled chip that acted
    // after all would show.
    dialog.setSlices (3);
    paint ();
    press (dialog.divisionChips[0]);
    press (dialog.divisionChips[1]);
    EXPECT_EQ (dialog.slices (), 3) << "disabled chips do nothing";
    // A thirty-second is 0.125 beats, and 0.5 / 0.125 gives four slices.
    press (dialog.divisionChips[3]);
    EXPECT_EQ (dialog.slices (), 4);
}

TEST_F (ChopWindow, DivisionChipsArePaintedDisabledPlainOrSelected)
{
    // On a half-beat note "1/4" and "1/8" stand for one slice: dim labels; "1/32" is the four slices.
    dialog.noteLengthBeats = 0.5;
    dialog.setSlices (4);
    const auto image = test::paintWindow (dialog, "chop-window-chips-half-beat.png");
    // Takes the brightest pixel in the middle of a chip, since the edges of the letters blend into
    // the fill and an average would mix the two. A quarter of the width is cut from each side and
    // four pixels from top and bottom, which keeps the chip's border out.
    const auto brightestLabel = [&image] (juce::Rectangle<float> chip)
    {
        float most = 0.0f;
        const auto r = chip.reduced (chip.getWidth () / 4.0f, 4.0f).toNearestInt ();
        for (int x = r.getX (); x < r.getRight (); ++x)
            for (int y = r.getY (); y < r.getBottom (); ++y)
                most = std::max (most, image.getPixelAt (x, y).getPerceivedBrightness ());
        return most;
    };
    // The small margin allows for rounding in the drawing; an enabled label has to clear this
    // bound by a further 0.2.
    const float disabledMost = juce::Colour (0xFF3A4152).getPerceivedBrightness () + 0.05f;
    EXPECT_LT (brightestLabel (dialog.divisionChips[0]), disabledMost);
    EXPECT_LT (brightestLabel (dialog.divisionChips[1]), disabledMost);
    EXPECT_GT (brightestLabel (dialog.divisionChips[2]), disabledMost + 0.2f) << "two slices: enabled";
    EXPECT_LT (brightestLabel (dialog.divisionChips[2]), 0.9f) << "but not selected";
    EXPECT_GT (brightestLabel (dialog.divisionChips[3]), 0.9f) << "selected: white";

    dialog.mouseMove (test::pressAt (dialog, dialog.divisionChips[0].getCentre ().roundToInt ()));
    // The pointer is still tracked over a disabled chip; it is only the painting that ignores it,
    // which the pixel comparison below shows.
    EXPECT_EQ (dialog.hoveredChip, 0);
    const auto hovered = test::paintWindow (dialog, "chop-window-chips-half-beat.png");
    // A point just inside the chip's lower left corner, away from the label, so it shows the fill.
    const auto at = dialog.divisionChips[0].getBottomLeft ().translated (4.0f, -5.0f).roundToInt ();
    EXPECT_EQ (hovered.getPixelAt (at.x, at.y), image.getPixelAt (at.x, at.y)) << "a disabled chip is never hovered";
}

TEST_F (ChopWindow, TypedSlicesAndRatesAreChecked)
{
    dialog.slicesReadout.setText ("  000016 slices", juce::sendNotificationSync);
    EXPECT_EQ (dialog.slices (), 16) << "leading blanks and zeros are read past";
    // Reading stops at the first character that is not a digit, so "12abc" counts as 12.
    dialog.slicesReadout.setText ("12abc", juce::sendNotificationSync);
    EXPECT_EQ (dialog.slices (), 12);
    // Zeros in front do not hide the size: this reads as 1000, which is out of range, and the 12
    // stays.
    dialog.slicesReadout.setText ("0001000", juce::sendNotificationSync);
    EXPECT_EQ (dialog.slices (), 12);
    // A typed count that is too large is refused, not clamped, and the readout goes back to the
    // value in force. A preset behaves differently: there an oversized count loads as 256.
    dialog.slicesReadout.setText ("300", juce::sendNotificationSync);
    EXPECT_EQ (dialog.slices (), 12);
    EXPECT_EQ (dialog.slicesReadout.getText (), "12");
    // The suffix is accepted in either case and rewritten in the window's own form.
    dialog.rateReadout.setText ("2.5X", juce::sendNotificationSync);
    EXPECT_EQ (dialog.rate, 2.5);
    EXPECT_EQ (dialog.rateReadout.getText (), "2.5x");
    dialog.rateReadout.setText ("9", juce::sendNotificationSync);
    EXPECT_EQ (dialog.rate, 2.5);
    EXPECT_EQ (dialog.rateReadout.getText (), "2.5x");
}

TEST_F (ChopWindow, TheTitleBandAndTheHiddenShapeSwitch)
{
    paint ();
    // While the switch is hidden its rectangles are empty, so no press can land on them.
    EXPECT_TRUE (dialog.shapeSegments[0].isEmpty ());
    const int before = changes;
    dialog.mouseDown (test::pressAt (dialog, {400, 95}));
    EXPECT_TRUE (dialog.wholeEach);
    EXPECT_EQ (changes, before);
    dialog.showShapeSwitch = true;
    // Gives the switch its rectangles; without this paint the press below would aim at an empty
    // one.
    paint ();
    press (dialog.shapeSegments[1]);
    EXPECT_FALSE (dialog.wholeEach);
    EXPECT_EQ (changes, before + 1);
}

TEST_F (ChopWindow, UndoRestoresTheWholeCurveButNotTheTab)
{
    // Records the opening state, so the undo further down has something to return to.
    dialog.history.commit ();
    auto pts = dialog.speedCanvas.points;
    pts[1].v = 0.3;
    dialog.speedCanvas.setPoints (pts);
    press (dialog.tabs[2].toFloat ());
    EXPECT_EQ (dialog.curveTab, 2);
    EXPECT_TRUE (dialog.velocityCanvas.isVisible ());
    dialog.history.commit ();
    EXPECT_TRUE (dialog.stepHistory (false));
    // The point is back at 1.0 from 0.3, while the tab stays where it was put: it is a matter of
    // view and not part of an undo step.
    EXPECT_EQ (dialog.speedCanvas.points[1].v, 1.0);
    EXPECT_EQ (dialog.curveTab, 2);
}

TEST_F (ChopWindow, RhythmsListBuiltInsThenUserFilesAndKeepTheSelectionByName)
{
    ASSERT_EQ (dialog.rhythms.size (), 9u);
    EXPECT_EQ (dialog.rhythms[0].name, "Dotted 8th");
    EXPECT_EQ (dialog.rhythms[8].name, "VarnelRhythm");
    ASSERT_EQ (dialog.rhythms[8].hits.size (), 9u);
    EXPECT_NEAR (dialog.rhythms[8].hits[7].first, 3.3125, 1e-9);
    EXPECT_TRUE (dialog.userRhythmFolder.isDirectory ()) << "made on the first scan";

    // The nine built-in rhythms hold indices 0 to 8, so the first user file becomes number 9.
    ASSERT_TRUE (writeRhythmMidiFile (dialog.userRhythmFolder.getChildFile ("Mine.mid"), {{0, 1}, {2, 3}}));
    dialog.reloadUserRhythms ();
    ASSERT_EQ (dialog.rhythms.size (), 10u);
    dialog.rhythmIndex = 9;
    // A new file may shift the others in the list, so the check below goes by the name at the
    // selected index and not by the number.
    ASSERT_TRUE (writeRhythmMidiFile (dialog.userRhythmFolder.getChildFile ("Another.mid"), {{0, 2}}));
    dialog.reloadUserRhythms ();
    EXPECT_EQ (dialog.rhythms[(size_t) dialog.rhythmIndex].name, "Mine");
    dialog.userRhythmFolder.getChildFile ("Mine.mid").deleteFile ();
    dialog.reloadUserRhythms ();
    EXPECT_EQ (dialog.rhythmIndex, 0) << "gone: back to the first";

    // A row click picks Rhythm mode and that rhythm; Off-Beat lands on the quarters' off-beats.
    dialog.rhythmList.mouseDown (test::pressAt (dialog.rhythmList, {60, 30 * 2 + 15}));
    EXPECT_EQ (dialog.mode, 1);
    EXPECT_EQ (dialog.rhythmIndex, 2);
    // Four off-beat hits give a start and an end each, which with the two ends of the note makes
    // ten.
    ASSERT_EQ (boundaries.size (), 10u);
    // The first hit starts at beat 0.5 of four, which is 0.125 of the note, and ends at beat 0.9,
    // which is 0.225.
    EXPECT_NEAR (boundaries[1], 0.125, 1e-6);
    EXPECT_NEAR (boundaries[2], 0.225, 1e-6);
}

TEST_F (ChopWindow, PresetsRoundTripAndHostileOnesLoadClampedWithTheirCurvesAsWritten)
{
    dialog.setSlices (7);
    dialog.setGap (0.25);
    dialog.mode = 1;
    dialog.rhythmIndex = 3;
    const auto file = dialog.presetFolder.getChildFile ("Mine.qvchop");
    ASSERT_TRUE (ChopDialog::writeChopPreset (&dialog, toJsonText (dialog.presetJson (), false, 15), file).wasOk ());
    // Saving also makes the file the current preset, under its name without the extension.
    EXPECT_EQ (dialog.currentPresetName, "Mine");
    EXPECT_TRUE (file.loadFileAsString ().contains ("\r\n"));

    // A second window, so that values still set in the first one cannot pass for loaded ones.
    ChopDialog other;
    other.userRhythmFolder = dialog.userRhythmFolder;
    ASSERT_TRUE (other.loadPreset (file));
    EXPECT_EQ (other.slices (), 7);
    EXPECT_EQ (other.gap (), 0.25);
    EXPECT_EQ (other.mode, 1);
    EXPECT_EQ (other.rhythmIndex, 3);

    const auto hostile = dialog.presetFolder.getChildFile ("Hostile.qvchop");
    // Each number here is beyond its range, and 1e999 is too large for a double and becomes
    // infinite. Plain settings are pulled to the nearest limit: mode 7 to 1, slices to 256, gap
    // 1.5 to 0.99 and rate 0 to 0.1. Curve points follow another rule, checked below: finite ones
    // stay untouched.
    hostile.replaceWithText (R"({"mode": 7, "slices": 1e300, "gap": 1.5, "rate": 0,
        "speedEnv": [{"t": 0.5, "v": 1e999}, {"t": 2, "v": -3}, {"t": -1, "v": 0.5}]})");
    // Picked from the presets menu, as the user does: item 2 is the second file in the menu's order.
    ChopDialog::onPresetsMenuResult (&other, {file, hostile}, 2);
    EXPECT_EQ (other.currentPresetName, "Hostile");
    EXPECT_EQ (other.mode, 1);
    EXPECT_EQ (other.slices (), 256);
    EXPECT_EQ (other.gap (), 0.99);
    EXPECT_EQ (other.rate, 0.1);
    ASSERT_EQ (other.speedCanvas.points.size (), 2u) << "only the infinite point dropped";
    EXPECT_EQ (other.speedCanvas.points[0].t, 2.0) << "neither clamped nor sorted";
    EXPECT_EQ (other.speedCanvas.points[0].v, -3.0);
    EXPECT_EQ (other.speedCanvas.points[1].t, -1.0);
    EXPECT_EQ (other.speedCanvas.points[1].v, 0.5);
    EXPECT_FALSE (other.sliceBoundaries ().empty ()) << "the chop still slices over such a curve";
    const auto single = dialog.presetFolder.getChildFile ("Single.qvchop");
    // The infinite point is dropped and one is left, which is too few for a curve, so the default
    // of two points at 1.0 replaces it.
    single.replaceWithText (R"({"velocityEnv": [{"t": 0.3, "v": -0.5}, {"t": 0.1, "v": 1e999}]})");
    ASSERT_TRUE (other.loadPreset (single));
    ASSERT_EQ (other.velocityCanvas.points.size (), 2u) << "fewer than two left: the flat curve";
    EXPECT_EQ (other.velocityCanvas.points[0].v, 1.0);

    const auto empty = dialog.presetFolder.getChildFile ("Empty.qvchop");
    // Keys that are missing take their defaults instead of keeping what the window had: the 256
    // slices from the preset above become 4.
    empty.replaceWithText ("{}");
    ASSERT_TRUE (other.loadPreset (empty));
    EXPECT_EQ (other.mode, 0);
    EXPECT_EQ (other.slices (), 4);
    EXPECT_EQ (other.gapCanvas.points.size (), 2u);
    EXPECT_EQ (other.gapCanvas.points[0].v, 1.0);

    const auto broken = dialog.presetFolder.getChildFile ("Broken.qvchop");
    // The array is never closed, so the parse fails; the load returns false and the current preset
    // name stays as it was.
    broken.replaceWithText ("[1, 2");
    EXPECT_FALSE (other.loadPreset (broken));
    EXPECT_EQ (other.currentPresetName, "Empty");

    const auto files = dialog.presetFiles ();
    // Mine, Hostile, Single, Empty and Broken. The last one written comes first, so the list is in
    // name order and not in order of creation.
    ASSERT_EQ (files.size (), 5);
    EXPECT_EQ (files[0].getFileName (), "Broken.qvchop");
}
} // namespace

// A preset's curve loads with every point it was written with, however many.
TEST_F (ChopWindow, ALongPresetCurveLoadsWhole)
{
    // Builds 4100 points with t running evenly from 0 to 1 and v alternating between 0 and 0.5, so
    // that a cap or a thinning of the points would change the count.
    juce::StringArray objects;
    for (int i = 0; i < 4100; ++i)
        objects.add ("{\"t\": " + juce::String (i / 4099.0) + ", \"v\": " + juce::String ((i % 2) * 0.5) + "}");
    const auto file = dialog.presetFolder.getChildFile ("Long.qvchop");
    file.replaceWithText ("{\"speedEnv\": [" + objects.joinIntoString (", ") + "]}");
    ASSERT_TRUE (dialog.loadPreset (file));
    EXPECT_EQ (dialog.speedCanvas.points.size (), 4100u) << "the speed curve as written";
}

// Numbers written as text, by another tool say, read as a var converts them; only a missing key
// takes its default.
TEST_F (ChopWindow, NumbersWrittenAsTextLoadAsTheyRead)
{
    const auto file = dialog.presetFolder.getChildFile ("Text.qvchop");
    // The values differ from the defaults, so text that failed to convert would show: the slices
    // would not be 12, nor the mode 1.
    ASSERT_TRUE (file.replaceWithText (R"({"mode": "1", "slices": "12", "gap": "0.5", "rate": "2"})"));
    ASSERT_TRUE (dialog.loadPreset (file));
    EXPECT_EQ (dialog.mode, 1);
    EXPECT_EQ (dialog.slices (), 12);
    EXPECT_NEAR (dialog.gap (), 0.5, 1e-9);
    EXPECT_NEAR (dialog.rate, 2.0, 1e-9);
}

// The real pointer on the presets bar: the menu lists the folder's presets, ticks the one loaded
// and loads the one chosen.
TEST (ChopWindowScreen, XdotoolOpensThePresetsMenuFromItsBarAndLoadsTheChosenOne)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale scale{100};
    juce::TemporaryFile folder;
    folder.getFile ().createDirectory ();
    ChopDialog window;
    window.userRhythmFolder = folder.getFile ().getChildFile ("Rhythms");
    window.presetFolder = folder.getFile ().getChildFile ("Chop Presets");
    window.presetFolder.createDirectory ();
    window.loadRhythms ();
    // The pointer is real in this test, but the history is told that no button is down, as in the
    // fixture.
    window.history.anyMouseButtonDown = [] { return false; };
    // The only preset in the folder, so a single Down in the menu reaches it.
    window.presetFolder.getChildFile ("Fast.qvchop").replaceWithText (R"({"slices": 12, "gap": 0.5})");
    auto shownWindow = std::make_optional (screen.show (window, {80, 60, 520, 734}));
    ASSERT_TRUE (screen.moveTo (window, {260.0f, 40.0f})); // brings the window to the pointer
    screen.turn (200);
    // The bar gets its rectangle once the window is really shown; the click below needs it to have
    // a centre worth aiming at.
    ASSERT_FALSE (window.presetsBar.isEmpty ()) << window.getBounds ().toString ();

    ASSERT_TRUE (screen.click (window, window.presetsBar.getCentre ().toFloat ()));
    screen.turn (300);
    EXPECT_TRUE (window.presetMenuOpen) << "the bar shows the menu open";
    ASSERT_TRUE (screen.key ("Down"));
    ASSERT_TRUE (screen.key ("Return"));
    screen.turn (300);
    EXPECT_FALSE (window.presetMenuOpen);
    EXPECT_EQ (window.currentPresetName, "Fast");
    EXPECT_EQ (window.slices (), 12);
    EXPECT_NEAR (window.gap (), 0.5, 1e-9);
    // Closes a menu that might still be open before its window is taken down.
    juce::PopupMenu::dismissAllActiveMenus ();
    screen.turn (100);
    shownWindow.reset ();
    folder.getFile ().deleteRecursively ();
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
using ChopWindowCallbacks = ChopWindow;

// The roll hears of every change through onChange, with the new slice boundaries.
TEST_F (ChopWindowCallbacks, OnChangeCarriesTheBoundaries)
{
    const int before = changes;
    // Sent synchronously, so the callback has run by the time the next line counts.
    dialog.slicesSlider.setValue (8, juce::sendNotificationSync);
    EXPECT_EQ (changes, before + 1);
    ASSERT_EQ (boundaries.size (), 9u);
    // The second of nine boundaries over eight even slices lies at 1/8 of the note.
    EXPECT_NEAR (boundaries[1], 0.125, 1e-9);
    EXPECT_EQ (boundaries, dialog.lastBoundaries);

    // Calling an empty std::function throws, so the dialog has to test it first. The boundaries
    // are still worked out and kept in lastBoundaries: six slices, seven values.
    dialog.onChange = nullptr;
    dialog.slicesSlider.setValue (6, juce::sendNotificationSync); // an unset callback is skipped
    EXPECT_EQ (dialog.lastBoundaries.size (), 7u);
}

// The window takes a rhythm with the name it is listed under.
TEST_F (ChopWindowCallbacks, AddsARhythmUnderTheNameGiven)
{
    ChopRhythm rhythm;
    // Differs from the name passed to addRhythm, so the check shows which of the two wins.
    rhythm.name = "Stale";
    rhythm.hits = {{0.0, 0.5}};
    const auto count = dialog.rhythms.size ();
    dialog.addRhythm (std::string ("Mine"), rhythm);
    ASSERT_EQ (dialog.rhythms.size (), count + 1);
    EXPECT_EQ (dialog.rhythms.back ().name, "Mine");
    // The rhythm is appended, so its index equals the size of the list before the call.
    EXPECT_EQ (dialog.findRhythmByName ("Mine"), (int) count);
}
} // namespace
} // namespace quirkstave
