// The built standalone program's screens as a user meets them: the tempo field, the Recording
// panel, the instrument page, the UI scale, Tuning Snap's RETUNE and a paste, driven with the
// pointer and the keys on an X server of the test's own and judged by what the screen shows.
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/SketchContainer.h"
#include "tests/plugin/StandaloneDesk.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace quirkstave::test;

/** A sketch file: a new processor's, with the settings given written over it. */
bool writeSketch (const juce::File& file, const juce::StringPairArray& settings)
{
    const auto state = freshProcessorState ();
    auto root = quirkstave::readSketchContainer (state.getData (), state.getSize ());
    if (root == nullptr)
        return false;
    for (const auto& key : settings.getAllKeys ())
        root->setAttribute (key, settings[key]);
    juce::MemoryBlock bytes;
    quirkstave::writeSketchContainer (*root, bytes);
    return file.getParentDirectory ().createDirectory () && file.replaceWithData (bytes.getData (), bytes.getSize ());
}

juce::var settingsWith (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    auto* object = new juce::DynamicObject ();
    for (const auto& [name, value] : values)
        object->setProperty (name, value);
    return juce::var (object);
}

/** How many pixels of an area are the tempo field's amber (0xfff59e0b), its frame and digits. */
int amberPixels (const juce::Image& shot, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (shot.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            if (c.getRed () > 200 && c.getGreen () > 120 && c.getGreen () < 185 && c.getBlue () < 60)
                ++count;
        }
    return count;
}

/** The header's words: the strip across the window's top, its height scaled with the interface. */
juce::Rectangle<int> headerOf (juce::Rectangle<int> inside, int percent)
{
    return inside.withHeight (60 * percent / 100);
}
} // namespace

// "Type BPM..." from the tempo's right-click menu: the digits typed go into its field and Return
// sets the tempo; typed again and left with Escape, the tempo stays and the field's amber frame
// goes; typed and left with a click elsewhere, the tempo is taken and the frame goes, at 125 % and
// at 200 %.
class StandaloneTempoWindow : public testing::TestWithParam<int>
{
};

TEST_P (StandaloneTempoWindow, TypeBpmTakesTheTypedDigitsAndEscapeLeavesNoFrame)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const int percent = GetParam ();
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("tempo-" + juce::String (percent));
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState (), settingsWith ({{"uiScale", percent}, {"uiScaleChosen", true}}));
    ASSERT_TRUE (desk.start ());
    auto& screen = desk.screen ();
    juce::Thread::sleep (2500);
    const auto w = desk.inside ();
    const auto header = headerOf (w, percent);

    const auto tempoAt = [&] (const juce::String& shown) -> std::optional<juce::Rectangle<int>>
    {
        const auto words = desk.waitForWords (header, "header-" + shown, 15000,
                                              [&] (const auto& ws) { return findText (ws, shown).has_value (); });
        return words ? findText (*words, shown) : std::nullopt;
    };
    const auto typeBpm = [&] (const juce::Rectangle<int>& number, const juce::String& typed, const juce::String& key)
    {
        ASSERT_TRUE (screen.click (number.getCentre (), 3));
        // Off the menu, so that no entry is lit (a lit entry reads poorly).
        ASSERT_TRUE (screen.moveTo (number.getCentre ().translated (0, 260 * percent / 100)));
        // The menu opens beside the pointer, on whichever side it has room.
        const auto menuArea = juce::Rectangle<int> (number.getCentreX () - 300 * percent / 100, number.getY (),
                                                    600 * percent / 100, 200 * percent / 100);
        const auto menu = desk.waitForWords (menuArea, "menu", 10000,
                                             [] (const auto& ws) { return findText (ws, "Type").has_value (); });
        ASSERT_TRUE (menu.has_value ()) << "the tempo's menu offers Type BPM...";
        ASSERT_TRUE (screen.click (findText (*menu, "Type")->getCentre ()));
        ASSERT_TRUE (screen.type (typed));
        // The field shows while typing: its amber digits and frame.
        EXPECT_GE (
            amberPixels (desk.image ("typing-" + typed), number.expanded (30 * percent / 100, 10 * percent / 100)), 40);
        if (key.isNotEmpty ())
        {
            ASSERT_TRUE (screen.key (key));
        }
        ASSERT_TRUE (desk.moveAway ());
    };

    const auto first = tempoAt ("120");
    ASSERT_TRUE (first.has_value ()) << "the header shows the tempo 120";
    typeBpm (*first, "96", "Return");
    const auto set = tempoAt ("96");
    ASSERT_TRUE (set.has_value ()) << "Return set the typed tempo";
    const auto field = set->expanded (30 * percent / 100, 10 * percent / 100);
    EXPECT_LT (amberPixels (desk.image ("set"), field), 8) << "the field has closed";

    typeBpm (*set, "150", "Escape");
    const auto kept = tempoAt ("96");
    EXPECT_TRUE (kept.has_value ()) << "Escape keeps the tempo";
    juce::Thread::sleep (500);
    EXPECT_LT (amberPixels (desk.image ("escaped"), field), 8) << "Escape closes the field and its frame";

    // Typed and left with a click on the header's empty middle: the typed tempo is taken and the
    // field goes; a field left without a key never stays behind.
    const juce::Point<int> empty (header.getX () + header.getWidth () * 36 / 100, header.getCentreY ());
    typeBpm (*set, "77", {});
    ASSERT_TRUE (screen.click (empty));
    ASSERT_TRUE (desk.moveAway ());
    EXPECT_TRUE (tempoAt ("77").has_value ()) << "the click took the typed tempo";
    juce::Thread::sleep (500);
    EXPECT_LT (amberPixels (desk.image ("clicked-away"), field), 8) << "the click closed the field";
    EXPECT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
}

INSTANTIATE_TEST_SUITE_P (Scales, StandaloneTempoWindow, testing::Values (125, 200));

// A sketch that plays through the SoundFont player, opened in a window that showed the synth: the
// synth tab names the SoundFont player at once and opens on its page; at the next start, which
// restores that sketch, it does the same.
TEST (StandaloneInstrumentWindow, ASketchPlayingThroughTheSoundFontShowsItsPlayer)
{
    const juce::File font ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (! standaloneToolsPresent () || ! font.existsAsFile ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick, tesseract and TimGM6mb.sf2";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("instrument");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    const auto sketch = desk.homeFolder ().getChildFile ("Music/soundfont.qv");
    juce::StringPairArray settings;
    settings.set ("useBuiltInSynth", "1");
    settings.set ("useSoundFontMode", "1");
    settings.set ("bisSfFile", font.getFullPathName ());
    settings.set ("bisSfPreset", "0");
    ASSERT_TRUE (writeSketch (sketch, settings));
    auto& screen = desk.screen ();

    const auto pageShown = [&] (const juce::String& name)
    {
        const auto w = desk.inside ();
        return desk
            .waitForWords (w.withHeight (w.getHeight () / 4), name, 15000,
                           [] (const auto& words) { return findWordHolding (words, "TimGM").has_value (); })
            .has_value ();
    };
    const auto tabWords = [&] (const juce::String& name, const juce::String& first, const juce::String& second)
    {
        return desk.waitForWords (headerOf (desk.inside (), 125), name, 20000,
                                  [&] (const auto& words) { return findText (words, first, second).has_value (); });
    };
    ASSERT_TRUE (desk.start ({sketch.getFullPathName ()}));
    const auto asked =
        desk.waitForWords (desk.inside (), "asked", 30000,
                           [] (const auto& words) { return findText (words, "Open", "Sketch").has_value (); });
    ASSERT_TRUE (asked.has_value ()) << "the window asks what to open";
    ASSERT_TRUE (screen.key ("Return"));
    const auto tab = tabWords ("opened-header", "SF", "Loader");
    ASSERT_TRUE (tab.has_value ()) << "the synth tab names the SoundFont player";
    ASSERT_TRUE (screen.click (findText (*tab, "SF", "Loader")->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    EXPECT_TRUE (pageShown ("opened-page")) << "the instrument view opens on the SoundFont player's page";
    ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));

    // The window closed on the instrument view: it opens there, on the same page.
    ASSERT_TRUE (desk.start ());
    EXPECT_TRUE (pageShown ("restarted-page")) << "the restored sketch's instrument page";
    const auto back = tabWords ("restarted-header", "Piano", "Roll");
    ASSERT_TRUE (back.has_value ());
    ASSERT_TRUE (screen.click (findText (*back, "Piano", "Roll")->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    EXPECT_TRUE (tabWords ("restarted-roll", "SF", "Loader").has_value ()) << "back at the roll, the tab names it";
    EXPECT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
}

// User Preferences, UI Scale 200 %: the window grows as far as the display lets it with its
// frame, so its title bar stays on the screen and its close button takes the click; back at
// 125 % it has the size it had before.
TEST (StandaloneScaleWindow, TwoHundredPercentKeepsTheTitleBarOnTheScreenAndTheWayBackKeepsTheSize)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("scale");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    ASSERT_TRUE (desk.start ());
    auto& screen = desk.screen ();
    juce::Thread::sleep (2500);
    const auto before = desk.inside ();
    const auto display = screen.bounds ();
    ASSERT_FALSE (display.isEmpty ());

    // The gear button, the header's second from the right at 125 %.
    const juce::Point<int> gear (before.getRight () - 71, before.getY () + 28);
    ASSERT_TRUE (screen.click (gear));
    // The menu is a window of its own, beside the button, past the window's edge where it must.
    const auto menuArea = juce::Rectangle<int> (gear.x - 400, gear.y, 800, 350).getIntersection (display);
    const auto menu =
        desk.waitForWords (menuArea, "menu", 10000,
                           [] (const auto& words) { return findText (words, "User", "Preferences...").has_value (); });
    ASSERT_TRUE (menu.has_value ()) << "the gear's menu offers User Preferences...";
    ASSERT_TRUE (screen.click (findText (*menu, "User", "Preferences...")->getCentre ()));
    const auto choose = [&] (const juce::String& percent)
    {
        const auto w = desk.inside ();
        const auto words = desk.waitForWords (
            w, "choose-" + percent, 15000, [&] (const auto& ws) { return findWordHolding (ws, percent).has_value (); });
        ASSERT_TRUE (words.has_value ()) << "the UI Scale row shows " << percent;
        ASSERT_TRUE (screen.click (findWordHolding (*words, percent)->getCentre ()));
        ASSERT_TRUE (desk.moveAway ());
        juce::Thread::sleep (1500);
    };

    choose ("200%");
    const auto grown = desk.window ();
    ASSERT_TRUE (grown.has_value ());
    EXPECT_GT (grown->inside.getWidth (), before.getWidth ()) << "the window grew";
    EXPECT_GE (grown->inside.getY () - grown->titleHeight, display.getY ()) << "its title bar is on the screen";
    EXPECT_GE (grown->inside.getX (), display.getX ());
    EXPECT_LE (grown->inside.getRight () + grown->rightBorder, display.getRight ());
    EXPECT_LE (grown->inside.getBottom (), display.getBottom ());
    EXPECT_TRUE (display.contains (grown->closeButton ())) << "its close button can be clicked";

    choose ("125%");
    const auto back = desk.inside ();
    EXPECT_EQ (back.getWidth (), before.getWidth ()) << "back at 125 % the window has its old size";
    EXPECT_EQ (back.getHeight (), before.getHeight ());
    ASSERT_TRUE (screen.key ("Escape")); // the preferences go
    ASSERT_TRUE (desk.closeWithTheButton ().has_value ());
}

// Two notes drawn in 12-TET a major third apart, "5-Limit Major" chosen in Tuning Snap, RETUNE
// pressed and the panel closed: the status line, which stays under the open panel, then says what
// RETUNE did.
TEST (StandaloneTuningWindow, RetuneSaysWhatItDidOnceThePanelCloses)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("retune");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState (), settingsWith ({{"showStatusHints", true}}));
    ASSERT_TRUE (desk.start ());
    auto& screen = desk.screen ();
    juce::Thread::sleep (2500);
    const auto w = desk.inside ();

    // The rows of C6 and E6, read off the keys (a small key name's capital now and then reads as
    // a small letter).
    const auto row = [] (const std::vector<ScreenWord>& words,
                         const juce::String& name) -> std::optional<juce::Rectangle<int>>
    {
        for (const auto& word : words)
            if (word.text.equalsIgnoreCase (name))
                return word.box;
        return std::nullopt;
    };
    const auto keys = desk.waitForWords (
        w.withWidth (70).withTrimmedTop (90), "keys", 15000,
        [&] (const auto& words) { return row (words, "C6").has_value () && row (words, "E6").has_value (); }, 4);
    ASSERT_TRUE (keys.has_value ()) << "the keys name their rows";
    const int x = w.getX () + w.getWidth () * 3 / 10;
    ASSERT_TRUE (screen.click ({x, row (*keys, "C6")->getCentreY ()}));
    ASSERT_TRUE (screen.click ({x, row (*keys, "E6")->getCentreY ()}));
    ASSERT_TRUE (desk.moveAway ());

    // Tuning Snap from the pitch grid's pill, the first of the strip at the roll's foot, left of
    // "Time Snap" and "Auto 1/4" (the hint line lies over its left end).
    const auto foot = w.withTrimmedTop (w.getHeight () - 56).withTrimmedLeft (w.getWidth () / 2);
    const auto pills = desk.waitForWords (
        foot, "foot", 15000, [] (const auto& words) { return findText (words, "Auto", "1/4").has_value (); });
    ASSERT_TRUE (pills.has_value ()) << "the snap pills show";
    const auto autoPill = *findText (*pills, "Auto", "1/4");
    ASSERT_TRUE (screen.click ({autoPill.getX () - 128, autoPill.getCentreY ()}));
    ASSERT_TRUE (desk.moveAway ());
    const auto panel = w.reduced (w.getWidth () / 4, 40);
    const auto listed = desk.waitForWords (
        panel, "panel", 15000, [] (const auto& words) { return findText (words, "5-Limit", "Major").has_value (); });
    ASSERT_TRUE (listed.has_value ()) << "the Tuning Snap panel lists 5-Limit Major";
    ASSERT_TRUE (screen.click (findText (*listed, "5-Limit", "Major")->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    juce::Thread::sleep (800); // the panel lays itself out for the chosen tuning (a status line may come)
    const auto chosen = desk.wordsIn (panel, "chosen");
    // The RETUNE button, between IMPORT and CLOSE on the panel's last row (its amber-framed
    // label reads poorly; a status line above it may name RETUNE too).
    const auto import = findText (chosen, "IMPORT"), closeWord = findText (chosen, "CLOSE");
    ASSERT_TRUE (import.has_value () && closeWord.has_value ()) << wordsAsText (chosen);
    const auto retune = juce::Rectangle<int>::leftTopRightBottom (import->getRight (), closeWord->getY (),
                                                                  closeWord->getX (), closeWord->getBottom ());
    ASSERT_TRUE (screen.click (retune.getCentre ()));
    // The toast lasts 3 s: the panel closes at once, and the line then says it.
    ASSERT_TRUE (screen.click (closeWord->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    const auto line = w.withTrimmedTop (w.getHeight () - 56).withWidth (w.getWidth () * 2 / 3);
    const auto said = desk.waitForWords (line, "said", 2500,
                                         [] (const auto& words) { return findText (words, "Retuned").has_value (); });
    EXPECT_TRUE (said.has_value ()) << "the status line says what RETUNE did once the panel has closed";
    EXPECT_TRUE (desk.closeWithTheButton ().has_value ());
}

// The very first start, in a home of its own, with a sketch named on the command line that lies
// in the documents folder the first start moves: once the output mode is chosen the window asks
// what to open of it, opens it, and Ctrl+S saves it where it now lies, asking for no name.
TEST (StandaloneOpenWindow, AFirstStartOffersItsSketchOnceTheOutputModeIsChosen)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("first-start-sketch");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    const auto sketch = desk.homeFolder ().getChildFile ("Documents/Quirkstave/song.qv");
    {
        quirkstave::QuirkstaveAudioProcessor writer;
        writer.getParts ().getMainSequence ().addNoteAt (64, 0.0, 1.0);
        juce::MemoryBlock state;
        writer.getStateInformation (state);
        ASSERT_TRUE (sketch.getParentDirectory ().createDirectory ());
        ASSERT_TRUE (sketch.replaceWithData (state.getData (), state.getSize ()));
    }
    ASSERT_TRUE (desk.start ({sketch.getFullPathName ()}));
    auto& screen = desk.screen ();
    const auto w = desk.inside ();
    // The question's small button labels read best in a reading of the whole screen.
    std::optional<juce::Rectangle<int>> selectMpe;
    for (int look = 0; look < 60 && ! selectMpe; ++look)
        if (! (selectMpe = findPhrase (readEditorPicture (desk.picture ("chooser").file, w).screen, "Select", "MPE")))
            juce::Thread::sleep (300);
    ASSERT_TRUE (selectMpe.has_value ()) << "a first start asks for the output mode";
    ASSERT_TRUE (screen.click (selectMpe->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    // A first start's What's New comes too; closed, it leaves the question.
    const auto shown = desk.waitForWords (w, "shown", 20000,
                                          [] (const auto& words)
                                          {
                                              return findText (words, "Open", "Sketch").has_value ()
                                                     || findWordHolding (words, "Highlights").has_value ()
                                                     || findWordHolding (words, "Version").has_value ();
                                          });
    ASSERT_TRUE (shown.has_value ());
    if (! findText (*shown, "Open", "Sketch"))
    {
        const auto close = findText (*shown, "Close");
        ASSERT_TRUE (close.has_value ()) << wordsAsText (*shown);
        ASSERT_TRUE (screen.click (close->getCentre ()));
        ASSERT_TRUE (desk.moveAway ());
    }
    const auto asked = desk.waitForWords (
        w, "asked", 20000, [] (const auto& words) { return findText (words, "Open", "Sketch").has_value (); });
    ASSERT_TRUE (asked.has_value ()) << "then it asks what to open of the sketch it was started with";
    ASSERT_TRUE (screen.key ("Return"));
    juce::Thread::sleep (1500);

    ASSERT_TRUE (screen.moveTo (w.getCentre ()));
    ASSERT_TRUE (screen.key ("ctrl+s"));
    juce::Thread::sleep (2000);
    EXPECT_FALSE (screen.findWindow ("^Save Sketch$").has_value ()) << "the opened sketch saves without a name asked";
    const auto moved = desk.homeFolder ().getChildFile ("Documents/Corvantis/Quirkstave/song.qv");
    ASSERT_TRUE (moved.existsAsFile ()) << "the first start moved the sketch with its folder";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (moved.loadFileAsData (bytes));
    const auto root = quirkstave::readSketchContainer (bytes.getData (), bytes.getSize ());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("revisionKind"), "save") << "Ctrl+S saved it where it lies now";
    EXPECT_EQ (root->getIntAttribute ("noteCount"), 1) << "with its note";
    EXPECT_TRUE (desk.closeWithTheButton ().has_value ());
}

namespace
{
/** The Recording panel's Done button: the lowest band of rows that are bright green over a wide
    stretch of an area (its white label on the green reads poorly; the ticked boxes above it are
    narrow). */
std::optional<juce::Rectangle<int>> doneButtonIn (const juce::Image& shot, juce::Rectangle<int> area)
{
    area = area.getIntersection (shot.getBounds ());
    juce::Rectangle<int> box;
    for (int y = area.getBottom () - 1; y >= area.getY (); --y)
    {
        int count = 0, left = area.getRight (), right = area.getX ();
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            if (c.getGreen () > 170 && c.getRed () < 90 && c.getBlue () < 110)
                ++count, left = juce::jmin (left, x), right = juce::jmax (right, x + 1);
        }
        if (count >= 60)
            box = box.isEmpty () ? juce::Rectangle<int> (left, y, right - left, 1)
                                 : box.getUnion ({left, y, right - left, 1});
        else if (! box.isEmpty ())
            break;
    }
    return box.getHeight () > 6 ? std::optional<juce::Rectangle<int>> (box) : std::nullopt;
}
} // namespace

// The Recording panel at the default window size is taller than the roll, so its foot with
// "Done" meets the window's lower edge, as the panel's own size has it: the shown part of "Done"
// closes it, and the wheel lifts the panel until "Done" shows whole and closes it too.
TEST (StandaloneRecordingWindow, AtTheDefaultSizeDoneIsReachedAndClosesThePanel)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("recording");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    ASSERT_TRUE (desk.start ());
    auto& screen = desk.screen ();
    juce::Thread::sleep (2500);
    const auto w = desk.inside ();
    const auto display = screen.bounds ();

    const auto open = [&] (const juce::String& name) -> std::optional<juce::Rectangle<int>>
    {
        const juce::Point<int> gear (w.getRight () - 71, w.getY () + 28); // the gear, at 125 %
        if (! screen.click (gear))
            return std::nullopt;
        const auto menuArea = juce::Rectangle<int> (gear.x - 400, gear.y, 800, 350).getIntersection (display);
        const auto menu = desk.waitForWords (menuArea, name + "-menu", 10000,
                                             [] (const auto& words)
                                             { return findText (words, "Recording", "Settings...").has_value (); });
        if (! menu || ! screen.click (findText (*menu, "Recording", "Settings...")->getCentre ()) || ! desk.moveAway ())
            return std::nullopt;
        const auto panel = desk.waitForWords (
            w, name, 15000, [] (const auto& words) { return findWordHolding (words, "COUNT-IN").has_value (); });
        if (! panel)
            return std::nullopt;
        return doneButtonIn (desk.image (name + "-done"), w.withTrimmedTop (w.getHeight () * 3 / 4));
    };
    const auto closed = [&] (const juce::String& name)
    {
        return desk
            .waitForWords (w, name, 10000,
                           [] (const auto& words) { return ! findWordHolding (words, "COUNT-IN").has_value (); })
            .has_value ();
    };

    const auto done = open ("opened");
    ASSERT_TRUE (done.has_value ()) << "Recording Settings opens with its Done button";
    EXPECT_GT (done->getBottom () + 12, w.getBottom ()) << "the panel's foot meets the window's edge";
    ASSERT_TRUE (screen.click (done->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    EXPECT_TRUE (closed ("closed")) << "the shown part of Done closes it";

    ASSERT_TRUE (open ("reopened").has_value ());
    ASSERT_TRUE (desk.wheel (w.getCentre (), 6));
    ASSERT_TRUE (desk.moveAway ());
    juce::Thread::sleep (500);
    const auto lifted = doneButtonIn (desk.image ("lifted"), w.withTrimmedTop (w.getHeight () / 2));
    ASSERT_TRUE (lifted.has_value ());
    const auto whole = *lifted;
    EXPECT_LT (whole.getBottom () + 12, w.getBottom ()) << "the wheel lifted Done whole into the window";
    ASSERT_TRUE (screen.click (whole.getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    EXPECT_TRUE (closed ("closed-again"));
    EXPECT_TRUE (desk.closeWithTheButton ().has_value ());
}

namespace
{
/** How many pixels of a note's green in the first picture the second shows darker by a good
    third: the hatching of a note that lies under another of the same sound. */
int darkenedNotePixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (before.getBounds ()).getIntersection (after.getBounds ());
    const auto light = [] (juce::Colour c) { return c.getRed () + c.getGreen () + c.getBlue (); };
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const auto c = before.getPixelAt (x, y);
            if (c.getGreen () > c.getRed () + 40 && c.getGreen () > c.getBlue () + 30
                && light (after.getPixelAt (x, y)) * 3 < light (c) * 2)
                ++count;
        }
    return count;
}
} // namespace

// Twenty notes, some bent, all selected, copied and pasted with the playhead at their start: the
// copies lie exactly on the originals, and the roll shows it, the covered notes hatched under the
// selected copies; a second paste stacks a third layer the same way, and undo takes both away.
TEST (StandalonePasteWindow, APasteOntoTheOriginalsShowsTheStackedNotes)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("paste");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    juce::MemoryBlock state;
    {
        quirkstave::QuirkstaveAudioProcessor writer;
        auto& sequence = writer.getParts ().getMainSequence ();
        const int melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74, 76, 74, 72, 71, 69, 71, 72, 72};
        for (int i = 0; i < 20; ++i)
        {
            const int id = sequence.addNoteAt (melody[i], i * 0.5, 0.5);
            if (i % 3 != 1)
                continue;
            quirkstave::PitchCurve vibrato;
            for (int k = 0; k <= 8; ++k)
            {
                quirkstave::PitchPoint point;
                point.t = k / 8.0;
                point.p = k % 2 != 0 ? 0.4 : -0.4;
                vibrato.push_back (point);
            }
            sequence.setPitchPoints (id, vibrato);
        }
        writer.getStateInformation (state);
    }
    desk.seedReturningUser (state);
    ASSERT_TRUE (desk.start ());
    auto& screen = desk.screen ();
    juce::Thread::sleep (2500);
    const auto w = desk.inside ();
    // The roll below the header, its toolbars and ruler, left of the tool strip.
    const auto roll = w.withTrimmedTop (110).withTrimmedBottom (60).withTrimmedRight (60);
    ASSERT_TRUE (screen.moveTo (roll.getCentre ().translated (roll.getWidth () / 4, 0)));
    const auto after = [&] (const juce::String& key, const juce::String& name)
    {
        EXPECT_TRUE (screen.key (key));
        juce::Thread::sleep (700);
        return desk.image (name);
    };
    juce::Thread::sleep (500);
    const auto drawn = desk.image ("drawn");
    const auto selected = after ("ctrl+a", "selected");
    ASSERT_TRUE (screen.key ("ctrl+c"));
    const auto pasted = after ("ctrl+v", "pasted");
    const auto again = after ("ctrl+v", "pasted-again");
    after ("ctrl+z", "undone");
    const auto undone = after ("ctrl+z", "undone-twice");
    // Twenty notes of some 25 x 10 pixels at the default zoom: hatched, a third of them darkens;
    // a change of selection alone darkens a few edge pixels.
    const int selecting = darkenedNotePixels (drawn, selected, roll),
              pasting = darkenedNotePixels (selected, pasted, roll), twice = darkenedNotePixels (selected, again, roll),
              back = darkenedNotePixels (drawn, undone, roll);
    EXPECT_LT (selecting, 400) << "selecting darkens no note";
    EXPECT_GT (pasting, 900) << "the paste hatches the covered originals";
    EXPECT_GT (twice, 900) << "and a second paste both covered layers";
    EXPECT_LT (back, 400) << "two undos leave the originals as they were";
    EXPECT_TRUE (desk.closeWithTheButton ().has_value ());
}
