/*
 * Tests the preferences modal painted over the roll, chiefly by pointer presses on the rectangles
 * that its last paint laid out. The open tab is itself a stored setting, so showTab writes that
 * setting, opens the modal and paints; prefs.layout then describes the tab. After a change to a
 * setting, the scroll position or the roll's bounds, the tests paint again before they rely on the
 * layout. The settings object is shared by the whole process, and the fixture puts the tab back at
 * the end.
 */
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "settings/SettingsLocation.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct PreferencesFixture : test::RollFixture
{
    test::PointerDriver pointer{roll};
    AppSettings& settings = AppSettings::instance ();
    PreferencesClicks& prefs = roll.preferences;
    // Has to stay below settings, from which it is initialised, since members are built in the
    // order of their declaration. It is read before a test can change the tab.
    const int savedTab = settings.prefsTab2;

    PreferencesFixture () { prefs.open (); }
    ~PreferencesFixture () override { settings.set (&AppSettings::prefsTab2, savedTab); }

    void showTab (int tab)
    {
        settings.set (&AppSettings::prefsTab2, tab);
        prefs.open ();
        paintOnce ();
    }
    // The rectangle is taken by value because press, release and paint may rebuild the layout it
    // came from. An empty one marks a control that is not laid out; the ASSERT then ends this
    // helper, not the test.
    void click (juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty ());
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
        paintOnce ();
    }
    void savePng (const juce::Image& image, const juce::String& name)
    {
        const auto file =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
        file.getParentDirectory ().createDirectory ();
        file.deleteFile ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
    }
    // A negative dy scrolls towards the end of the content. The event is aimed at the middle of
    // the modal's frame, so the modal must have been painted before this is called.
    void wheel (float dy, float dx = 0.0f)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaX = dx;
        wheel.deltaY = dy;
        const auto at = prefs.layout.frame.getCentre ();
        roll.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, &roll, &roll, juce::Time::getCurrentTime (), at,
                                               juce::Time::getCurrentTime (), 1, false),
                             wheel);
    }
};
} // namespace

TEST_F (PreferencesFixture, EveryTabPaintsItsRowsAtBothScalesAndOnlyItsOwnControlsCanBeHit)
{
    using P = PreferencesClicks;
    // One control each tab lays out, and one it must leave empty.
    const auto mine = [this] (int tab) -> juce::Rectangle<float>
    {
        const auto& l = prefs.layout;
        switch (tab)
        {
            case 0:
                return l.uiScalePills[5];
            case 1:
                return l.sliders[P::middleDragZoom];
            case 2:
                // Choices are lists that can be empty on a tab that does not lay them out, so they
                // are tested before being indexed. The other controls are single rectangles that
                // simply come back empty.
                return l.choices[P::pitchLabels].empty () ? juce::Rectangle<float> () : l.choices[P::pitchLabels][1];
            case 3:
                return l.sliders[P::metronomeVolume];
            case 4:
                return l.choices[P::smoothPlayhead].empty () ? juce::Rectangle<float> ()
                                                             : l.choices[P::smoothPlayhead][2];
            default:
                return l.folders[P::autosaves];
        }
    };
    for (const int percent : {100, 200})
    {
        // The scale belongs to this pass of the loop, and the two tabs of different scale are
        // never compared with each other.
        const test::UiScale scale (percent);
        const float s = (float) percent / 100.0f;
        for (int tab = 0; tab < 6; ++tab)
        {
            showTab (tab);
            const auto image = paintOnce ();
            savePng (image, "preferences-tab" + juce::String (tab) + "-" + juce::String (percent));
            const auto& l = prefs.layout;
            // The roll is 1200 wide. At 100 percent the panel takes min (1168, 580) = 580 and
            // starts at x = 310; at 200 percent it takes min (1136, 1160) = 1136 and starts at 32.
            EXPECT_EQ (l.frame.getWidth (), juce::jmin (1200.0f - 32.0f * s, 580.0f * s)) << tab;
            EXPECT_EQ (l.frame.getX (), std::floor ((1200.0f - l.frame.getWidth ()) / 2.0f));
            // The tabs use slots 0 to 5, so slot 6 has to stay empty.
            EXPECT_TRUE (l.tabs[6].isEmpty ());
            EXPECT_FALSE (mine (tab).isEmpty ()) << "tab " << tab << " at " << percent;
            EXPECT_TRUE (mine ((tab + 1) % 6).isEmpty ()) << "tab " << tab << " leaves others' controls empty";
            // The panel is painted over a dimmed roll; its title row is lighter than the dim.
            const auto inside = image.getPixelAt ((int) l.frame.getCentreX (), (int) l.frame.getY () + 3);
            const auto outside = image.getPixelAt (2, 2);
            EXPECT_NE (inside, outside);
        }
    }
}

TEST_F (PreferencesFixture, PaintedControlsChangeTheirSettingsThroughRealPresses)
{
    using P = PreferencesClicks;
    showTab (0);
    const bool hints = settings.showStatusHints;
    click (prefs.layout.toggles[P::statusHints]);
    EXPECT_EQ (settings.showStatusHints, ! hints);
    click (prefs.layout.toggles[P::statusHints]);
    EXPECT_EQ (settings.showStatusHints, hints);

    click (prefs.layout.tabs[1]);
    EXPECT_EQ (settings.prefsTab2, 1);
    const auto value = prefs.layout.sliderValues[P::wheelSpeed];
    ASSERT_FALSE (value.isEmpty ());
    // The press alone already sets the value, before any drag.
    pointer.press ({value.getX (), value.getCentreY ()});
    EXPECT_NEAR (settings.mouseWheelSpeed, 0.25f, 1e-4f) << "the knob's left end is the lowest value";
    // The pointer ends 30 pixels beyond the slider, and the value stops at its upper limit of 4.
    pointer.dragAlong ({value.getRight () + 30.0f, value.getCentreY ()}, 10);
    EXPECT_NEAR (settings.mouseWheelSpeed, 4.0f, 1e-4f);
    // The scale is not linear: halfway between 0.25 and 4 a linear slider would read 2.125.
    pointer.dragAlong ({value.getCentreX (), value.getCentreY ()}, 10);
    EXPECT_NEAR (settings.mouseWheelSpeed, 1.0f, 1e-4f) << "the middle snaps to 1";
    pointer.release ();

    click (prefs.layout.tabs[2]);
    // Starts from a known 0, so that the click on the third choice has to make a real change. The
    // paint lays the tab out again with that value.
    settings.set (&AppSettings::transposeFollow, 0);
    paintOnce ();
    ASSERT_EQ (prefs.layout.choices[P::transposeFollow].size (), 3u);
    click (prefs.layout.choices[P::transposeFollow][2]);
    EXPECT_EQ (settings.transposeFollow, 2);

    click (prefs.layout.tabs[3]);
    const bool draw = settings.previewOnDraw;
    click (prefs.layout.toggles[P::previewOnDraw]);
    EXPECT_EQ (settings.previewOnDraw, ! draw) << "a chip toggles its key";
    click (prefs.layout.toggles[P::previewOnDraw]);
    // Both choices are clicked in turn, which leaves the setting at true, so the value from before
    // is kept and written back afterwards.
    const bool audition = settings.auditionWhilePlaying;
    ASSERT_EQ (prefs.layout.choices[P::duringPlayback].size (), 2u);
    click (prefs.layout.choices[P::duringPlayback][1]);
    EXPECT_FALSE (settings.auditionWhilePlaying) << "Silent";
    click (prefs.layout.choices[P::duringPlayback][0]);
    EXPECT_TRUE (settings.auditionWhilePlaying) << "Hear edits";
    settings.set (&AppSettings::auditionWhilePlaying, audition);

    click (prefs.layout.tabs[4]);
    // A choice's index is not its stored value: choice 1 stores 1 but choice 0 stores -1.
    click (prefs.layout.choices[P::smoothPlayhead][1]);
    EXPECT_EQ (settings.nativePlayback, 1);
    click (prefs.layout.choices[P::smoothPlayhead][0]);
    EXPECT_EQ (settings.nativePlayback, -1);

    click (prefs.layout.tabs[5]);
    const int every = settings.autosaveIntervalMin;
    click (prefs.layout.choices[P::autosaveEvery][2]);
    EXPECT_EQ (settings.autosaveIntervalMin, 5);
    settings.set (&AppSettings::autosaveIntervalMin, every);

    click (prefs.layout.closeBox);
    EXPECT_FALSE (prefs.isOpen ());
    EXPECT_TRUE (prefs.layout.frame.isEmpty ()) << "closed, nothing can be hit";
}

TEST_F (PreferencesFixture, ALowRollScrollsTheContentByWheelAndThumb)
{
    roll.setBounds (0, 0, 900, 300);
    showTab (1);
    // Held by reference, so that it shows the layout of the latest paint throughout the test.
    auto& l = prefs.layout;
    ASSERT_GT (l.maxScroll, 0.0f);
    ASSERT_FALSE (l.scrollThumb.isEmpty ());
    wheel (0.0f, 1.0f);
    EXPECT_EQ (prefs.scroll, 0.0f) << "a horizontal wheel leaves the modal alone";
    {
        const test::UiScale scale (150);
        paintOnce ();
        wheel (-1.0f);
        EXPECT_FLOAT_EQ (prefs.scroll, juce::jmin (90.0f, l.maxScroll)) << "60 x 1.5 per wheel step";
    }
    // The layout still comes from the 150 percent scale that has just ended, so paint again before
    // taking the thumb. The thumb is copied because it moves while it is dragged.
    paintOnce ();
    const auto thumb = l.scrollThumb;
    pointer.press (thumb.getCentre ());
    pointer.dragAlong ({thumb.getCentreX (), 2000.0f}, 8);
    EXPECT_FLOAT_EQ (prefs.scroll, l.maxScroll) << "past the end pins at the end";
    pointer.dragAlong ({thumb.getCentreX (), -500.0f}, 8);
    EXPECT_FLOAT_EQ (prefs.scroll, 0.0f);
    pointer.release ();
    // Scrolls away from the top first, to give the click on the current tab something to reset.
    wheel (-5.0f);
    paintOnce ();
    click (l.tabs[1]);
    EXPECT_EQ (prefs.scroll, 0.0f) << "the current tab clicked again goes back to the top";
}

TEST_F (PreferencesFixture, ContentThatFitsHasNoScrollBarAndANarrowRollGetsTheSmallestPanel)
{
    roll.setBounds (0, 0, 1400, 1100);
    showTab (2);
    EXPECT_EQ (prefs.layout.maxScroll, 0.0f);
    EXPECT_TRUE (prefs.layout.scrollTrack.isEmpty ());
    wheel (-1.0f);
    EXPECT_EQ (prefs.scroll, 0.0f);

    // Width less the margin would be 200 - 32 = 168, so the minimum of 240 applies, and centring
    // gives (200 - 240) / 2 = -20.
    roll.setBounds (0, 0, 200, 600);
    paintOnce ();
    EXPECT_EQ (prefs.layout.frame.getWidth (), 240.0f);
    EXPECT_EQ (prefs.layout.frame.getX (), -20.0f) << "centred, overhanging both edges";

    // The tabs end at 5, so 6 is out of range; it falls to the last tab instead of leaving the
    // modal without content.
    settings.set (&AppSettings::prefsTab2, 6);
    paintOnce ();
    EXPECT_FALSE (prefs.layout.folders[PreferencesClicks::autosaves].isEmpty ()) << "a stored 6 shows FILES";
}

TEST_F (PreferencesFixture, TheFilesTabListsOldFoldersOffThePaintAndSkipsClutter)
{
    const auto old = oldDocumentsFolder ();
    const auto templates = oldTemplatesFolder ();
    ASSERT_TRUE (old.createDirectory ());
    ASSERT_TRUE (templates.createDirectory ());
    // The first folder holds two real files, one of them a level down, so the walk has to go into
    // subfolders to reach the count of 2.
    ASSERT_TRUE (old.getChildFile ("a.qv").replaceWithText ("x"));
    ASSERT_TRUE (old.getChildFile ("deeper").getChildFile ("b.qv").create ());
    for (const char* junk : {".DS_Store", "desktop.ini", "Thumbs.db"})
        ASSERT_TRUE (templates.getChildFile (junk).create ());
    // A link back to its own folder makes no endless walk.
    ASSERT_TRUE (old.createSymbolicLink (old.getChildFile ("loop"), true));

    showTab (5);
    // Holds because the message loop has not been run since the paint: the entries arrive later,
    // once the listing is done.
    EXPECT_TRUE (prefs.oldFolderEntries.empty ()) << "the paint only asks for the listing";
    test::pumpUntil ([&] { return ! prefs.listingOldFolders; });
    // Two folders exist but one entry is expected, as the templates folder holds nothing except
    // clutter.
    ASSERT_EQ (prefs.oldFolderEntries.size (), 1u) << "clutter alone is no file";
    EXPECT_EQ (prefs.oldFolderEntries[0].folder, old);
    // A lower bound and not an exact count, which leaves open whether the link itself is counted.
    EXPECT_GE (prefs.oldFolderEntries[0].fileCount, 2);
    savePng (paintOnce (), "preferences-files-old-folders");
    // Read after the new paint inside savePng's argument; the rows for old folders appear once the
    // listing has ended.
    EXPECT_FALSE (prefs.layout.moveThemIn.isEmpty ());
    ASSERT_EQ (prefs.layout.oldFolders.size (), 1u) << "one entry, one Show link";
    EXPECT_EQ (prefs.layout.oldFolders[0].folder, old);

    old.deleteRecursively ();
    templates.deleteRecursively ();
}

// "Open the autosave folder" shows the folder autosaves are written into: "Autosaves" in the
// settings folder, which an isolated run keeps beside the application-data folder.
TEST_F (PreferencesFixture, TheAutosaveLinkOpensTheFolderAutosavesGoTo)
{
    // The folder's path is caught here, so the click opens no file manager.
    juce::String shown;
    prefs.outside.reveal = [&shown] (const juce::String& path) { shown = path; };
    settings.set (&AppSettings::autosaveNextToSketch, false);
    showTab (5);
    prefs.scroll = prefs.layout.maxScroll; // the link ends the tab
    paintOnce ();
    // Makes sure that the scrolling really brought the link into the visible part, since the click
    // goes to its painted position.
    ASSERT_TRUE (prefs.layout.viewport.contains (prefs.layout.folders[PreferencesClicks::autosaves]));
    click (prefs.layout.folders[PreferencesClicks::autosaves]);
    const auto expected = settingsFolder ().getChildFile ("Autosaves");
    EXPECT_EQ (shown, expected.getFullPathName ());
    EXPECT_TRUE (expected.isDirectory ()) << "made when missing";
    // The callback refers to the local shown, which ends with the test, so it is removed before
    // that.
    prefs.outside.reveal = nullptr;
}

// VIEW ALL and EDIT KEYS open the shortcut list afresh: no search left from before, no status line.
TEST_F (PreferencesFixture, ViewAllAndEditKeysOpenTheListWithAnEmptySearch)
{
    for (const bool edit : {false, true})
    {
        SCOPED_TRACE (edit ? "EDIT KEYS" : "VIEW ALL");
        // Leftovers are planted in both strings, because the checks for empty text would otherwise
        // pass even if nothing had been cleared.
        roll.panels.shortcutSearchText = "lf";
        roll.panels.shortcutEditorStatus = "Removed alt key";
        showTab (1);
        click (edit ? prefs.layout.editKeys : prefs.layout.viewAllShortcuts);
        // Opening the list closes the preferences, which is why showTab opens them anew in the
        // second pass.
        EXPECT_FALSE (roll.panels.preferencesOpen);
        EXPECT_TRUE (roll.panels.shortcutsOverlayOpen);
        EXPECT_EQ (roll.panels.shortcutEditorOpen, edit);
        EXPECT_EQ (roll.panels.shortcutSearchText, "");
        EXPECT_EQ (roll.panels.shortcutEditorStatus, "");
        // Closes the list again, so that the second pass begins without the overlay that the first
        // one opened.
        roll.panels.shortcutsOverlayOpen = roll.panels.shortcutEditorOpen = false;
    }
}
