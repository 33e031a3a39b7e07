/*
 * Checks the SoundFont panel against a real player, using small font files written to a temporary
 * folder. Most tests call the panel's methods or trigger its buttons, with callbacks taking the
 * place of menus and file choosers, and then compare the panel's texts and list with the player's
 * state. Button triggers and the panel's polling timer need the message loop, so those tests run
 * it for a short while. The last test puts the panel in a window and clicks where other pages draw
 * their instrument selector.
 */
#include "gui/instruments/BuiltInSoundFontPanel.h"
#include "instruments/soundfont/SoundFontPlayer.h"
#include "tests/support/Snapshots.h"
#include "tests/support/SoundFontFixtures.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::SoundFontFixture;

/** A font of three presets whose names do not come in their sorted order. */
juce::File threePresetFont (const juce::File& folder)
{
    // The three presets share one instrument and one sample. In file order they are Strings 0,
    // Bass 1, Organ 2; sorted by name they are Bass, Organ, Strings, so every row number differs
    // from its preset index and a mix-up of the two shows.
    SoundFontFixture f;
    f.samples = {SoundFontFixture::sine (100, 8, 44100, 60)};
    f.instruments.push_back ({"sine", {{{{test::genSampleModes, 1}}, 0}}});
    f.presets.push_back ({"Strings", 0, 0, {{{}, 0}}});
    f.presets.push_back ({"Bass", 1, 0, {{{}, 0}}});
    f.presets.push_back ({"Organ", 2, 0, {{{}, 0}}});
    return f.write (folder.getChildFile ("three.sf2"));
}

// Members are built in the order folder, player, panel and destroyed in reverse, so the panel goes
// before the player it was attached to.
struct Fixture
{
    Fixture ()
    {
        // createTempFile only picks an unused name, so the folder has to be made here before a
        // font can be written into it.
        folder.createDirectory ();
        player.prepareToPlay (48000.0, 256);
        panel.setSize (900, 560);
        panel.attach (&player);
    }
    ~Fixture () { folder.deleteRecursively (); }
    juce::File folder = juce::File::createTempFile ("sfpanel");
    SoundFontPlayer player;
    BuiltInSoundFontPanel panel;
};

juce::Image paintOf (juce::Component& c, float scale)
{
    // Paints children too, which the preset list needs. At scale 2 the 900 x 560 panel becomes an
    // 1800 x 1120 image, with the drawing itself enlarged and not the finished pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth () * scale),
                       juce::roundToInt ((float) c.getHeight () * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (BuiltInSoundFontPanel, ShowsTheFontItsSortedPresetsAndPlaysTheOneClicked)
{
    Fixture f;
    EXPECT_EQ (f.panel.fontLine (), "No SoundFont loaded");
    EXPECT_TRUE (f.panel.footerLine ().startsWith ("0 presets"));
    ASSERT_TRUE (f.panel.loadFontFile (threePresetFont (f.folder)));
    const auto& listed = f.panel.getListedPresets ();
    ASSERT_EQ (listed.size (), 3u);
    EXPECT_EQ (listed[0].name, "Bass");
    EXPECT_EQ (listed[0].index, 1);
    EXPECT_EQ (listed[1].name, "Organ");
    EXPECT_EQ (listed[2].name, "Strings");
    EXPECT_EQ (f.panel.presetList.getModel ()->getNumRows (), 3);
    // The two escaped bytes are the UTF-8 form of the middle dot, so the text has to go through
    // fromUTF8.
    EXPECT_EQ (f.panel.footerLine (), juce::String::fromUTF8 ("3 presets  \xc2\xb7  Voices 0 / 256"));
    // Row 0 is Bass, whose index in the font is 1. This choice also decides which row the pixel
    // check below expects to be marked.
    f.panel.chooseRow (0);
    EXPECT_EQ (f.player.getPresetIndex (), 1) << "the row's preset, by its index in the font";
    f.panel.chooseRow (7); // past the list: nothing
    EXPECT_EQ (f.player.getPresetIndex (), 1);

    // PNGs at scale 1 and 2: the playing preset's row is marked in green.
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = paintOf (f.panel, scale);
        const auto file =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("soundfont_panel_" + juce::String ((int) scale) + "x.png");
        juce::FileOutputStream out (file);
        if (out.openedOk ())
        {
            // A FileOutputStream opens an existing file at its end, so without the rewind and
            // truncate a second run would append to the old PNG.
            out.setPosition (0);
            out.truncate ();
            juce::PNGImageFormat ().writeImageToStream (image, out);
        }
        // One unit in from the list's left edge and 11 down, inside the first row. The point is in
        // panel units and is scaled along with the image.
        const auto row = f.panel.presetList.getBoundsInParent ().getTopLeft () + juce::Point<int> (1, 11);
        const auto marker =
            image.getPixelAt (juce::roundToInt ((float) row.x * scale), juce::roundToInt ((float) row.y * scale));
        EXPECT_GT (marker.getGreen (), 150) << scale;
        EXPECT_LT (marker.getRed (), 100) << scale;
    }
}

TEST (BuiltInSoundFontPanel, ABadFileSaysWhyAndTheMenuResetsAndUnloads)
{
    Fixture f;
    const auto bad = f.folder.getChildFile ("bad.sf2");
    // Begins like a RIFF file but holds no font, so the load has to fail on the content and not on
    // the name.
    bad.replaceWithText ("RIFF but not a font");
    EXPECT_FALSE (f.panel.loadFontFile (bad));
    EXPECT_TRUE (f.panel.fontLine ().startsWith ("Could not load: ")) << f.panel.fontLine ();

    ASSERT_TRUE (f.panel.loadFontFile (threePresetFont (f.folder)));
    EXPECT_EQ (f.panel.fontLine (), f.player.getFontName ()) << "a good load clears the failure";
    // Moves every control the reset covers away from its reset value, so that each check after the
    // reset can fail.
    f.player.setLevelDb (-12.0f);
    f.player.setPressureToVolume (0.5f);
    f.player.setBendAuto (false);
    f.player.setPitchMode (1);
    f.player.setBendMode (1);
    f.panel.crossfade.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.player.getCrossfadeMs (), 300.0f);
    // The slider's 0..1 maps to 50..300 ms: 50 + 0.5 * 250 = 175. The synchronous notification has
    // the player updated before the next line reads it.
    f.panel.crossfade.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.player.getCrossfadeMs (), 175.0f);

    std::vector<juce::String> items;
    const auto menu = BuiltInSoundFontPanel::gearMenu ();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        items.push_back (it.getItem ().text);
    ASSERT_EQ (items.size (), 2u);
    EXPECT_EQ (items[0], "Reset controls  (level 0 dB, pressure off, bend Auto, Resample, Smooth)");
    EXPECT_EQ (items[1], "Unload SoundFont");
    int shown = 0;
    // Answers at once with item 1, the reset, as if the user had chosen it.
    f.panel.menuLauncher = [&] (const juce::PopupMenu&, std::function<void (int)> done)
    {
        ++shown;
        done (1);
    };
    // triggerClick only posts the click, so nothing happens until the message loop runs.
    f.panel.gearButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_EQ (shown, 1);
    EXPECT_FLOAT_EQ (f.player.getLevelDb (), 0.0f);
    EXPECT_FLOAT_EQ (f.player.getPressureToVolume (), 0.0f);
    EXPECT_TRUE (f.player.getBendAuto ());
    EXPECT_EQ (f.player.getPitchMode (), 0);
    EXPECT_EQ (f.player.getBendMode (), 0);
    EXPECT_FLOAT_EQ (f.player.getCrossfadeMs (), 50.0f);

    // Item 2 unloads the font, and both the font line and the list have to follow.
    f.panel.onGearMenuResult (2);
    EXPECT_FALSE (f.player.isFontLoaded ());
    EXPECT_EQ (f.panel.fontLine (), "No SoundFont loaded");
    EXPECT_TRUE (f.panel.getListedPresets ().empty ());
}

TEST (BuiltInSoundFontPanel, ADroppedFontLoadsAndLoadAsksForAFile)
{
    Fixture f;
    const auto font = threePresetFont (f.folder);
    EXPECT_TRUE (f.panel.isInterestedInFileDrag ({font.getFullPathName ()}));
    EXPECT_FALSE (f.panel.isInterestedInFileDrag ({"/tmp/song.mid"}));
    // The unwanted file comes first and must not keep the font behind it from loading.
    f.panel.filesDropped ({"/tmp/song.mid", font.getFullPathName ()}, 10, 10);
    EXPECT_TRUE (f.player.isFontLoaded ());
    // Unloads again, so that a font loaded at the end can only have come from the LOAD button.
    f.panel.onGearMenuResult (2);

    bool asked = false;
    f.panel.chooserOverride = [&] (std::function<void (const juce::File&)> done)
    {
        asked = true;
        done (font);
    };
    f.panel.loadButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_TRUE (asked);
    EXPECT_TRUE (f.player.isFontLoaded ());
    // Positions outside 0..1 are held to the ends of the range and not extrapolated.
    EXPECT_EQ (BuiltInSoundFontPanel::crossfadeForPosition (-1.0), 50.0f);
    EXPECT_EQ (BuiltInSoundFontPanel::crossfadeForPosition (2.0), 300.0f);
}

TEST (BuiltInSoundFontPanel, AHiddenPanelRestsAndItsNextPaintFollowsTheFontLoadedMeanwhile)
{
    Fixture f; // attached, never on screen
    // The timer is reached through a C-style cast, which ignores the access of the base class.
    auto polls = [&f] { return ((juce::Timer&) f.panel).isTimerRunning (); };
    auto pump = [] { juce::MessageManager::getInstance ()->runDispatchLoopUntil (300); };
    ASSERT_TRUE (polls ());
    pump ();
    EXPECT_FALSE (polls ()) << "nothing shown, nothing polled";

    juce::String error;
    // Loads through the player and not the panel, so the panel can learn of the font only by
    // polling.
    ASSERT_TRUE (f.player.loadFont (threePresetFont (f.folder), error)) << error;
    pump ();
    EXPECT_TRUE (f.panel.getListedPresets ().empty ()) << "a resting panel does not look";

    // The paint restarts the timer but does not itself refresh the list; the poll run by the next
    // pump does. As the panel is still not showing, the timer then stops again.
    paintOf (f.panel, 1.0f);
    EXPECT_TRUE (polls ()) << "a paint means it shows again";
    pump ();
    EXPECT_EQ (f.panel.getListedPresets ().size (), 3u) << "its first poll follows the player";
    EXPECT_FALSE (polls ()) << "and, still hidden, it rests again";

    // Without a player a paint must not start the timer, or it would run with nothing to read.
    f.panel.attach (nullptr);
    paintOf (f.panel, 1.0f);
    EXPECT_FALSE (polls ()) << "a panel with no player has nothing to follow";
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
// The SF LOADER page in a real window at two sizes of the instrument area, clicked by xdotool where
// the other pages draw their instrument selector (the synth page in its 960 x 756 design, the
// sampler and kit pages in their 960 x 600 one, each scaled to fit): a second click on "SF LOADER",
// from whichever page it came, falls on no button of this page, and SYNTH and SAMPLER switch.
TEST (SoundFontPanelWindow, TheSelectorIsWhereThePagesHaveItAndNoButtonLiesUnderTheirs)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    for (const auto size : {juce::Point<int> (1024, 560), juce::Point<int> (1200, 900)})
    {
        // A new panel and new counters for each size, so clicks at one size cannot count at the
        // other.
        Fixture f;
        int chooser = 0, menu = 0;
        std::vector<int> chosen;
        // Neither callback passes a result back, so a click that hits a button is counted and has
        // no further effect.
        f.panel.chooserOverride = [&] (auto) { ++chooser; };
        f.panel.menuLauncher = [&] (const juce::PopupMenu&, auto) { ++menu; };
        f.panel.onSelectInstrument = [&] (int i) { chosen.push_back (i); };
        const auto shown = screen.show (f.panel, {40, 40, size.x, size.y});
        // Maps the centre of a selector segment from another page's design to this panel. Segments
        // are 72 wide, so segment 2 of the synth page lies at 700 + 144 + 36 = 880, 21 in its
        // design.
        const auto segmentCentre = [&] (float designHeight, float x, int segment)
        {
            DesignFit fit;
            fit.fit ((float) size.x, (float) size.y, 960.0f, designHeight);
            return fit.toLocal ({x + 72.0f * (float) segment + 36.0f, 9.0f + 12.0f});
        };
        const auto synthSf = segmentCentre (756.0f, 700.0f, 2), samplerSf = segmentCentre (600.0f, 698.0f, 2);
        const auto click = [&] (juce::Point<float> at)
        {
            // A failed ASSERT here leaves only this lambda, so the clicks that follow would still
            // be made.
            ASSERT_TRUE (screen.click (f.panel, at));
            screen.turn (100);
        };
        click (synthSf);
        click (samplerSf);
        EXPECT_EQ (chooser, 0) << "no file chooser at " << size.toString ();
        EXPECT_EQ (menu, 0) << "no menu at " << size.toString ();
        EXPECT_TRUE (chosen.empty ()) << "SF LOADER stays chosen at " << size.toString ();
        click (segmentCentre (756.0f, 700.0f, 1));
        click (segmentCentre (756.0f, 700.0f, 0));
        EXPECT_EQ (chosen, (std::vector<int>{1, 0})) << size.toString ();
        // The lit segment is drawn where the synth page has "SF LOADER": green over the panel's blue.
        const auto image = f.panel.createComponentSnapshot (f.panel.getLocalBounds (), true, 1.0f);
        test::writePng (image, "sf-loader-header-" + juce::String (size.x));
        // Both pixels have the same offset from their segment's centre, so the comparison is
        // between a lit and an unlit segment. SYNTH was clicked last, yet SF LOADER stays lit: the
        // click is only reported through the callback.
        const auto lit = image.getPixelAt ((int) synthSf.x - 12, (int) synthSf.y + 6);
        const auto plain = image.getPixelAt ((int) segmentCentre (756.0f, 700.0f, 1).x - 12, (int) synthSf.y + 6);
        EXPECT_GT (lit.getGreen (), plain.getGreen () + 8) << size.toString ();
        EXPECT_LT (chooser + menu, 1);
        // Shows that clicks in this window do reach the buttons, which gives the zero counts above
        // their meaning.
        ASSERT_TRUE (screen.click (f.panel, f.panel.loadButton.getBounds ().getCentre ().toFloat ()));
        screen.turn (100);
        EXPECT_EQ (chooser, 1) << "LOAD itself still asks for a file";
    }
}
} // namespace
} // namespace quirkstave
