/*
 * Checks the roll's help bar by painting it, pressing the rectangles that the paint left in its
 * layout, and painting again to see the result. The fixture tests do this in-process with
 * synthetic mouse events, and two of them record the glyphs drawn to measure text. The
 * RollHelpBarWindow tests show a real window and send it clicks and keys, so they wait for each
 * effect by pumping messages. The current tab, settings, theme and shortcut bindings outlive a
 * single test, so what a test changes in them is put back.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
// Opens the bar on tab 0 and paints once, since the layout's rectangles are filled by painting.
// The tab is static, so it is reset on the way out too, or the next test would begin on the tab
// left here.
struct HelpBarFixture : test::RollFixture
{
    test::PointerDriver pointer{roll};
    HelpBarClicks& bar = roll.helpBar;

    HelpBarFixture ()
    {
        HelpBarClicks::currentTab = 0;
        roll.panels.helpBarOpen = true;
        paintOnce ();
    }
    ~HelpBarFixture () override { HelpBarClicks::currentTab = 0; }

    // Takes the rectangle by value: callers pass members of the layout, which the closing paint
    // may rewrite. That paint is what lets a test read the new layout straight after a click. An
    // empty rectangle means the control was not laid out and fails here, but the assertion returns
    // from this helper only, not from the calling test.
    void click (juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty ());
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
        paintOnce ();
    }
    // Builds an event with no clicks and no drag, with the roll as both the event's component and
    // its originator, so the position is read in the roll's own coordinates.
    juce::MouseEvent moveEvent (juce::Point<float> at)
    {
        const auto t = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &roll, &roll, t, at, t, 0, false);
    }
};

/** A software renderer that keeps the font of every glyph drawn and the glyph's origin. */
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // The third column of the transform, mat02 and mat12, is its translation, which is where
        // the glyph's origin lands. The font is read before drawing because it is the one in force
        // for this glyph.
        glyphs.push_back ({getFont (), {t.mat02, t.mat12}});
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }
    struct Drawn
    {
        juce::Font font;
        juce::Point<float> at;
    };
    std::vector<Drawn> glyphs;
};

/** The roll's condensed face replaced, for its lifetime, by one that carries no kerning of its own. */
struct PlainUiFace
{
    // Initialised before the constructor's body runs, so it holds the provider that was there
    // before the replacement. The destructor installs it again; copying is deleted so that this
    // happens once.
    const RollFonts::Provider kept = RollFonts::installed (1.0f).providers[RollFonts::ui];
    PlainUiFace ()
    {
        RollFonts::install (RollFonts::ui, [] (float h) { return juce::Font (h * 1.14f, juce::Font::bold); });
    }
    ~PlainUiFace () { RollFonts::install (RollFonts::ui, kept); }
    PlainUiFace (const PlainUiFace&) = delete;
    PlainUiFace& operator= (const PlainUiFace&) = delete;
};
} // namespace

TEST_F (HelpBarFixture, RowsFollowTheBindings)
{
    using A = ShortcutAction;
    auto& registry = ShortcutRegistry::instance ();
    EXPECT_EQ (HelpBarClicks::rowsFor (1)[3], "J = join notes/points");
    EXPECT_EQ (HelpBarClicks::rowsFor (3)[4], "Z = zoom to fit all notes");
    EXPECT_EQ (HelpBarClicks::rowsFor (5)[3], "//? = shortcuts reference");
    EXPECT_EQ (HelpBarClicks::rowsFor (5)[6], "V=Pencil P=Point E=Select");
    EXPECT_EQ (HelpBarClicks::rowsFor (0)[3], "Ctrl+drag to highlight");
    EXPECT_TRUE (HelpBarClicks::rowsFor (1)[8].isEmpty ()) << "Curves has eight rows";
    EXPECT_EQ (HelpBarClicks::rowsFor (9), HelpBarClicks::rowsFor (6)) << "a tab past the end reads as the last";

    // A copy, not a reference, so it still holds the default key after the rebinding below. The
    // registry is shared by the whole process, so the key has to go back.
    const auto old = registry.binding (A::quickJoin);
    registry.setPrimaryKey (A::quickJoin, 'k');
    EXPECT_EQ (HelpBarClicks::rowsFor (1)[3], "K = join notes/points");
    registry.setPrimaryKey (A::quickJoin, old.key);
}

TEST_F (HelpBarFixture, ThePanelGrowsUpFromTheHelpButtonAndItsControlsAct)
{
    for (const int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        const float s = (float) percent / 100.0f;
        for (const int tab : {0, 1})
        {
            HelpBarClicks::currentTab = tab;
            const auto image = paintOnce ();
            juce::PNGImageFormat png;
            const auto file =
                juce::File (QUIRKSTAVE_BUILD_DIR)
                    .getChildFile ("test-snapshots")
                    .getChildFile ("help-bar-" + juce::String (tab) + "-" + juce::String (percent) + ".png");
            file.getParentDirectory ().createDirectory ();
            // A JUCE FileOutputStream opens an existing file at its end, so without the delete a
            // second run would append its PNG to the old one.
            file.deleteFile ();
            juce::FileOutputStream out (file);
            png.writeImageToStream (image, out);
            const auto area = roll.menus.helpBarArea;
            // 560 wide at 100 percent and 1120 at 200 percent, so neither size reaches the 1160
            // cap.
            EXPECT_EQ (area.getWidth (), juce::jmin (1160.0f, 560.0f * s));
            EXPECT_EQ (area.getHeight (), 279.0f * s) << tab << ": every tab has the tallest's height";
            const auto button = roll.painter.painted.helpButtonRect;
            // The two share their bottom right corner, so a larger panel extends up and to the
            // left.
            EXPECT_EQ (area.getBottomRight (), button.getBottomRight ());
        }
    }
    // The rectangles left by the loop belong to its last scale and tab, so the bar is laid out
    // afresh before anything is clicked.
    paintOnce ();
    click (bar.layout.tabs[3]);
    EXPECT_EQ (HelpBarClicks::currentTab, 3);

    auto& settings = AppSettings::instance ();
    const bool startup = settings.showQuickStartOnOpen;
    click (bar.layout.showOnStartup);
    EXPECT_EQ (settings.showQuickStartOnOpen, ! startup);
    // The second press undoes the first, leaving the setting as it was found. The renderer setting
    // below is treated the same way.
    click (bar.layout.showOnStartup);

    // Kept before the click, because the click's own paint changes the area. The renderer
    // rectangle is empty until its row opens, so the row has to be opened first.
    const float height = roll.menus.helpBarArea.getHeight ();
    EXPECT_TRUE (bar.layout.renderer.isEmpty ());
    click (bar.layout.laggy);
    EXPECT_EQ (roll.menus.helpBarArea.getHeight (), height + 30.0f) << "the renderer row opens under the footer";
    const bool renderer = settings.useSoftwareRenderer;
    click (bar.layout.renderer);
    EXPECT_EQ (settings.useSoftwareRenderer, ! renderer);
    click (bar.layout.renderer);

    roll.mouseMove (moveEvent (bar.layout.allShortcuts.getCentre ()));
    EXPECT_EQ (bar.hoverButton, 2);
    roll.mouseMove (moveEvent (bar.layout.docsLink.getCentre ()));
    EXPECT_EQ (bar.hoverButton, 1);
    roll.mouseMove (moveEvent ({5.0f, 300.0f}));
    EXPECT_EQ (bar.hoverButton, 1) << "moves outside leave the hover as it was";

    // A tiny square 40 pixels below the panel's centre, where this tab has no control to hit.
    click (roll.menus.helpBarArea.withSizeKeepingCentre (2.0f, 2.0f).translated (0.0f, 40.0f));
    EXPECT_TRUE (roll.panels.helpBarOpen) << "a press inside on nothing is taken and changes nothing";
    click (bar.layout.allShortcuts);
    EXPECT_FALSE (roll.panels.helpBarOpen);
    EXPECT_TRUE (roll.panels.shortcutsOverlayOpen);
    EXPECT_TRUE (roll.menus.helpBarArea.isEmpty ());
}

// The scale buttons' labels are spaced out by 0.01 of their height, whatever face the roll's
// condensed text was given.
TEST_F (HelpBarFixture, TheScaleButtonsLabelsAreSpacedOut)
{
    // With a face that brings no kerning, a factor of 0.01 on a glyph can only have been added
    // while the labels were drawn.
    const PlainUiFace plain;
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    // The recorder renders in software into the image, so painting the roll through it captures
    // the glyphs without a window.
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        roll.paint (g);
    }
    int inButtons = 0;
    for (const auto& drawn : recorder.glyphs)
        for (const auto& button : bar.layout.uiScalePills)
            if (button.contains (drawn.at))
            {
                ++inButtons;
                EXPECT_FLOAT_EQ (drawn.font.getExtraKerningFactor (), 0.01f) << drawn.at.toString ();
            }
    // "75%" has three glyphs and the five other labels have four each, 23 in total. The count also
    // keeps the loop above from passing because no glyph fell inside a button.
    EXPECT_EQ (inButtons, 3 + 5 * 4) << "every glyph of 75% .. 200%";
}

// The title's pieces are spaced as the rest of the bar is: at twice the size, "Help" starts twice
// as far from the panel's edge.
TEST_F (HelpBarFixture, TheTitlesPiecesSpaceOutWithTheUiScale)
{
    // Paints at the given scale and returns how far the "H" of "Help" lies from the panel's left
    // edge, or -1 if the title was not found.
    const auto helpStart = [this] (int percent)
    {
        const test::UiScale scale (percent);
        const float s = (float) percent / 100.0f;
        paintOnce ();
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            roll.paint (g);
        }
        const auto area = roll.menus.helpBarArea;
        // The title is the row's largest text; "Help" is its last four glyphs.
        const auto inRow = [&] (const GlyphRecorder::Drawn& d)
        { return d.at.y > area.getY () + 8.0f * s && d.at.y < area.getY () + 34.0f * s; };
        // The title is picked out by size among the glyphs whose origin is 8 to 34 pixels below
        // the panel's top, or 16 to 68 at twice the size. Comparing heights with == is exact here,
        // since the maximum is itself one of the heights compared.
        float largest = 0.0f;
        for (const auto& drawn : recorder.glyphs)
            if (inRow (drawn))
                largest = juce::jmax (largest, drawn.font.getHeight ());
        std::vector<float> title;
        for (const auto& drawn : recorder.glyphs)
            if (inRow (drawn) && drawn.font.getHeight () == largest)
                title.push_back (drawn.at.x - area.getX ());
        // Sorting by x makes the result independent of the order of drawing; the fourth value from
        // the end is then the "H".
        std::sort (title.begin (), title.end ());
        return title.size () >= 4 ? title[title.size () - 4] : -1.0f;
    };
    const float once = helpStart (100), twice = helpStart (200);
    // Rules out the -1 of a title not found. The comparison after it allows one pixel of
    // difference.
    ASSERT_GT (once, 0.0f);
    EXPECT_NEAR (twice, 2.0f * once, 1.0f) << once << " " << twice;
}

// The Dark/Light switch lights the half of the background's HSB brightness, and a press moves to
// the other one: a saturated blue background (bright by HSB, dark to the eye) shows "Light" lit, so
// the press turns it dark. Judged by the perceived brightness instead, the press kept it light.
TEST_F (HelpBarFixture, TheThemeSwitchMovesToTheHalfThatIsNotLit)
{
    struct Case
    {
        juce::uint32 background;
        int skinAfter;
    };
    // HSB brightness is the largest channel over 255: 0x18 gives 0.09, 0xf9 gives 0.98 and 0x8a
    // gives 0.54. The last colour therefore counts as light and the press goes to skin 0, although
    // its weighted luminance is only about 0.23.
    const Case cases[] = {{0xff0a0e18, 1}, {0xfff1f5f9, 0}, {0xff1e3a8a, 0}};
    auto& theme = Theme::get ();
    const int savedSkin = theme.skinIndex ();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.background));
        // Copying skin 0 first gives each case the same starting colours, whatever the previous
        // one left. The custom skin is selected before its colour 0, the background, is replaced.
        theme.copySkinToCustom (0);
        theme.setSkinIndex (Theme::customSkinIndex ());
        theme.setCustomColour (0, c.background);
        paintOnce ();
        click (bar.layout.themeButton);
        EXPECT_EQ (theme.skinIndex (), c.skinAfter);
    }
    theme.setSkinIndex (savedSkin);
}

TEST_F (HelpBarFixture, TheThemeSwitchGivesTheNotesThatFollowTheThemeItsColours)
{
    auto& theme = Theme::get ();
    const int savedSkin = theme.skinIndex ();
    const int id = sequence.addNoteAt (60, 1.0, 1.0);
    roll.syncFromModel ();
    theme.setSkinIndex (3);
    roll.syncThemeNoteGradient ();
    const auto before = themeNoteGradientStops ();
    paintOnce ();
    click (bar.layout.themeButton);
    ASSERT_NE (theme.skinIndex (), 3);
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    const auto stops = themeNoteGradientStops ();
    ASSERT_FALSE (stops.empty ());
    // Needed before the comparison below: if both skins had the same first stop, a note the switch
    // never touched would match as well.
    ASSERT_NE (stops.front ().colour, before.front ().colour) << "the switch changes the note colours";
    EXPECT_EQ (juce::String::toHexString ((juce::int64) n.colA),
               juce::String::toHexString ((juce::int64) stops.front ().colour));
    EXPECT_TRUE (n.desDef) << "it goes on following the theme";
    theme.setSkinIndex (savedSkin);
}

TEST_F (HelpBarFixture, ADoubleClickOnTheOpenBarLeavesTheNoteUnderItAlone)
{
    // A selected note with a point right under the bar.
    const auto area = roll.menus.helpBarArea;
    ASSERT_FALSE (area.isEmpty ());
    const auto& g = roll.getGeometry ();
    const auto inside = area.getCentre ().translated (0.0f, 40.0f);
    const double beat = g.xToBeat (inside.x), pitch = g.yToPitch (inside.y);
    // The note starts one beat before the clicked beat and lasts two, so its middle point, at 0.5,
    // falls on beat - 1 + 0.5 * 2, right under the pointer.
    const int id = sequence.addNoteAt ((int) pitch, beat - 1.0, 2.0);
    sequence.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    // Counted after the setup, so an edit that the double click pushes would show as a difference.
    const auto undos = sequence.getUndoPushCount ();
    roll.mouseDoubleClick (moveEvent (inside));
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_EQ (n.PP.size (), 3u) << "no point added or deleted through the bar";
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
    EXPECT_TRUE (roll.panels.helpBarOpen);
}

// A real window with the Quick Start help open, its seven tabs clicked in turn by xdotool: the bar
// keeps its top edge, so every click lands on a tab, and none falls through to draw a note.
TEST (RollHelpBarWindow, TabClicksInTurnLandOnTheTabsAndDrawNoNote)
{
    // Declared before JUCE is initialised, and so destroyed after it: the window goes first, then
    // the roll and its sequence, then JUCE, and the display last.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    HelpBarClicks::currentTab = 0;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    roll.panels.helpBarOpen = true;
    roll.repaint ();
    auto& layout = roll.helpBar.layout;
    // repaint only asks for a paint. The last tab having a rectangle shows that the paint has
    // happened and the layout can be clicked.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! layout.tabs[6].isEmpty (); }));
    // A copy of the first layout, used for each click below. If a tab moved the bar, later clicks
    // would go to the old places and the comparison would fail.
    const auto tabs = layout.tabs;
    // Goes through the tabs in order, then makes the long jumps from 0 to 6 and from 6 to 2.
    for (const int t : {1, 2, 3, 4, 5, 6, 0, 6, 2})
    {
        ASSERT_TRUE (screen.click (roll, tabs[(size_t) t].getCentre ()));
        // The result is not checked here: after a timeout the expectations below report which part
        // did not happen.
        test::pumpUntil ([&] { return HelpBarClicks::currentTab == t && layout.tabs == tabs; });
        EXPECT_EQ (HelpBarClicks::currentTab, t) << "the click reached tab " << t;
        EXPECT_EQ (layout.tabs, tabs) << "tab " << t << " keeps the tabs in place";
        EXPECT_TRUE (roll.panels.helpBarOpen);
    }
    EXPECT_EQ (sequence.getNoteCount (), 0) << "no tab click drew a note";
    HelpBarClicks::currentTab = 0;
}

// The shortcut list searched by real keys and closed, then opened again by each way there is to it
// in the real window: VIEW ALL and EDIT KEYS in the User Preferences, ALL SHORTCUTS on the help
// bar. Each time the user gets the whole list with nothing in its search; after EDIT KEYS, once
// Done leaves the editor for it.
TEST (RollHelpBarWindow, EveryWayToTheShortcutListOpensItWithAnEmptySearch)
{
    const test::TempFolder home; // outlives the screen: the window manager's log is in it
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    if (! screen.manage (home.path ().getChildFile ("wm")))
        GTEST_SKIP () << "needs a window manager (openbox)";
    juce::ScopedJuceInitialiser_GUI juce;
    // The test presses slash to open and close the list, so the bindings must be the defaults.
    ShortcutRegistry::instance ().resetToDefaults ();
    auto& settings = AppSettings::instance ();
    const int savedTab = settings.prefsTab2;
    HelpBarClicks::currentTab = 0;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    auto& panels = roll.panels;
    const auto& painted = roll.painter.painted;
    const auto& prefs = roll.preferences.layout;
    ASSERT_TRUE (screen.focus (roll));
    // Returns false for an empty rectangle, so that a control not yet laid out fails the caller's
    // assertion instead of sending a click to the origin.
    const auto click = [&] (juce::Rectangle<float> r) { return ! r.isEmpty () && screen.click (roll, r.getCentre ()); };

    // The whole list, as its key opens it.
    ASSERT_TRUE (screen.key ("slash"));
    ASSERT_TRUE (test::pumpUntil ([&] { return panels.shortcutsOverlayOpen && painted.shortcutScrollMax > 0.0f; }));
    // How far the unfiltered list scrolls in this window. A smaller value later means a search is
    // narrowing the list, and the same value means the whole list is back.
    const float whole = painted.shortcutScrollMax;
    ASSERT_TRUE (screen.key ("Escape"));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! panels.shortcutsOverlayOpen; }));

    enum Way
    {
        viewAll,
        editKeys,
        allShortcuts
    };
    for (const Way way : {viewAll, editKeys, allShortcuts})
    {
        SCOPED_TRACE (way == viewAll ? "VIEW ALL" : way == editKeys ? "EDIT KEYS" : "ALL SHORTCUTS");
        ASSERT_TRUE (screen.key ("slash"));
        ASSERT_TRUE (test::pumpUntil ([&] { return panels.shortcutsOverlayOpen; }));
        ASSERT_TRUE (screen.type ("lfo"));
        ASSERT_TRUE (test::pumpUntil ([&] { return panels.shortcutSearchText == "lfo"; }, 5000))
            << "the search reads " << panels.shortcutSearchText;
        // The text alone would not show that the list was filtered. Waiting for the shorter scroll
        // range makes sure there is a search in effect to be cleared.
        ASSERT_TRUE (test::pumpUntil ([&] { return painted.shortcutScrollMax < whole; }, 5000))
            << "the search left " << painted.shortcutScrollMax << " of " << whole << " to scroll";
        // Closed by Escape, by its CLOSE button, or by its key again.
        if (way == viewAll)
            ASSERT_TRUE (screen.key ("Escape"));
        else if (way == editKeys)
            ASSERT_TRUE (click (painted.shortcutCloseButtonRect));
        else
            ASSERT_TRUE (screen.key ("slash"));
        ASSERT_TRUE (test::pumpUntil ([&] { return ! panels.shortcutsOverlayOpen; }, 5000));

        if (way == allShortcuts)
        {
            ASSERT_TRUE (click (painted.helpButtonRect));
            ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.helpBar.layout.allShortcuts.isEmpty (); }, 5000));
            ASSERT_TRUE (click (roll.helpBar.layout.allShortcuts));
        }
        else
        {
            roll.preferences.open (); // as the settings menu's User Preferences does
            ASSERT_TRUE (test::pumpUntil ([&] { return ! prefs.tabs[1].isEmpty (); }, 5000));
            ASSERT_TRUE (click (prefs.tabs[1]));
            const auto& row = way == editKeys ? prefs.editKeys : prefs.viewAllShortcuts;
            // The row may be laid out but outside the visible part of the page, so the click waits
            // until its centre is within the viewport.
            ASSERT_TRUE (test::pumpUntil ([&] { return prefs.viewport.contains (row.getCentre ()); }, 5000));
            ASSERT_TRUE (click (row));
        }
        ASSERT_TRUE (test::pumpUntil ([&] { return panels.shortcutsOverlayOpen; }, 5000));
        EXPECT_FALSE (panels.preferencesOpen);
        EXPECT_FALSE (panels.helpBarOpen);
        // EDIT KEYS opens the same overlay with the editor on top, so both flags are set for it;
        // the other two ways leave the editor closed.
        EXPECT_EQ (panels.shortcutEditorOpen, way == editKeys);
        EXPECT_EQ (panels.shortcutSearchText, "");
        if (way == editKeys)
        {
            // Done closes only the editor. The overlay stays open, and the list it returns to is
            // what the scroll range below is compared on.
            ASSERT_TRUE (test::pumpUntil ([&] { return ! painted.shortcutDoneRect.isEmpty (); }, 5000));
            ASSERT_TRUE (click (painted.shortcutDoneRect));
            ASSERT_TRUE (test::pumpUntil ([&] { return ! panels.shortcutEditorOpen; }, 5000));
        }
        EXPECT_TRUE (test::pumpUntil ([&] { return painted.shortcutScrollMax == whole; }, 5000))
            << "the list shows " << painted.shortcutScrollMax << " of " << whole << " to scroll";
        ASSERT_TRUE (screen.key ("Escape"));
        ASSERT_TRUE (test::pumpUntil ([&] { return ! panels.shortcutsOverlayOpen; }, 5000));
    }
    // Clicking the preferences' tabs is part of two of the ways, so the tab saved at the start is
    // put back.
    settings.set (&AppSettings::prefsTab2, savedTab);
    HelpBarClicks::currentTab = 0;
}
