// The built standalone program as a new user meets it: the help it shows, the hint line under the
// roll and an export from an empty roll, driven with the pointer and the keys on an X server with a
// window manager, judged by the words on the screen and the files written.
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/NoteXml.h"
#include "sketch/SketchContainer.h"
#include "tests/plugin/StandaloneDesk.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace quirkstave::test;

juce::var hintsOn ()
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("showStatusHints", true);
    return juce::var (object);
}

/** The roll's corner buttons as a picture of the screen shows them: the icons of "?" at the foot
    and of the clock above it are drawn in the one blue-grey of the dark skin; the export button sits
    above the clock, as far again. Screen pixels; nothing when the two icons are not found in the
    window's lower right. */
struct CornerButtons
{
    juce::Point<int> help, clock, exportButton;
};

std::optional<CornerButtons> findCornerButtons (const juce::Image& shot, juce::Rectangle<int> w)
{
    const auto icon = [] (juce::Colour c)
    {
        const int r = c.getRed (), g = c.getGreen (), b = c.getBlue ();
        // The grip in the corner is a neutral grey of about the same brightness.
        return std::abs (r - 0xb0) <= 12 && std::abs (g - 0xbe) <= 12 && std::abs (b - 0xc5) <= 12 && b - r >= 10;
    };
    const auto strip =
        w.withTrimmedLeft (w.getWidth () - 90).withTrimmedTop (w.getHeight () / 2).getIntersection (shot.getBounds ());
    std::vector<juce::Rectangle<int>> found; // bottom up
    int lastRow = -1000;
    for (int y = strip.getBottom () - 1; y >= strip.getY () && found.size () < 3; --y)
        for (int x = strip.getX (); x < strip.getRight (); ++x)
            if (icon (shot.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> dot (x, y, 1, 1);
                // A gap of more than a few rows starts the next button's icon ("?" has its dot).
                if (found.empty () || lastRow - y > 8)
                    found.push_back (dot);
                else
                    found.back () = found.back ().getUnion (dot);
                lastRow = y;
            }
    if (found.size () < 2)
        return std::nullopt;
    CornerButtons buttons;
    buttons.help = found[0].getCentre ();
    buttons.clock = found[1].getCentre ();
    buttons.exportButton = buttons.clock + (buttons.clock - buttons.help);
    return buttons;
}

/** The line under the roll, right of the EXPRESSION tab, where the hints are written. */
juce::Rectangle<int> hintLine (juce::Rectangle<int> w)
{
    return {w.getX () + 130, w.getBottom () - 38, 560, 32};
}

/** The window's place once it has painted and its focus has come through the window manager,
    which also tells the program where its frame put it. */
juce::Rectangle<int> settle (StandaloneDesk& desk)
{
    juce::Thread::sleep (2500);
    if (const auto shown = desk.window ())
        desk.screen ().focus (shown->id);
    juce::Thread::sleep (500);
    return desk.inside ();
}

/** A window of the program by name, as it comes up wherever the window manager puts it. */
std::optional<ScreenWindow> waitForWindowNamed (XScreen& screen, const juce::String& regex, int ms)
{
    std::optional<ScreenWindow> found;
    for (int waited = 0; waited < ms && ! found; waited += 200)
        if (! (found = screen.findWindow (regex)))
            juce::Thread::sleep (200);
    return found;
}
/** Ctrl+S in the window: the first time it asks for a name, which is typed, then it saves where it
    saved before. The notes of the file once it is written (or written again); nothing when it is
    not. */
std::optional<std::vector<quirkstave::NoteData>> saveWithCtrlS (StandaloneDesk& desk, juce::Point<int> inWindow,
                                                                const juce::String& name)
{
    const auto before = desk.homeFolder ().findChildFiles (juce::File::findFiles, true, name + ".qv");
    juce::MemoryBlock last;
    if (! before.isEmpty ())
        before[0].loadFileAsData (last);
    if (! desk.screen ().moveTo (inWindow) || ! desk.screen ().key ("ctrl+s"))
        return std::nullopt;
    if (before.isEmpty ())
    {
        const auto chooser = waitForWindowNamed (desk.screen (), "^Save Sketch$", 15000);
        if (! chooser)
            return std::nullopt;
        const auto dialog = desk.waitForWords (
            chooser->inside, "save-dialog", 15000,
            [] (const auto& words) { return findWordHolding (words, "file:").has_value (); }, 2);
        if (! dialog)
            return std::nullopt;
        const auto label = *findWordHolding (*dialog, "file:");
        if (! desk.screen ().click ({label.getRight () + 60, label.getCentreY ()}) || ! desk.screen ().type (name)
            || ! desk.screen ().key ("Return"))
            return std::nullopt;
    }
    for (int waited = 0; waited < 15000; waited += 200)
    {
        juce::Thread::sleep (200);
        const auto found = desk.homeFolder ().findChildFiles (juce::File::findFiles, true, name + ".qv");
        juce::MemoryBlock bytes;
        // Every save is a new revision of the sketch, so its bytes differ.
        if (found.isEmpty () || ! found[0].loadFileAsData (bytes) || bytes == last)
            continue;
        const auto root = quirkstave::readSketchContainer (bytes.getData (), bytes.getSize ());
        const auto* notes = root != nullptr ? root->getChildByName ("Notes") : nullptr;
        if (notes != nullptr)
            return quirkstave::readNotesXml (*notes);
    }
    return std::nullopt;
}
} // namespace

// The Quick Start's note on the right button says what a right click does (a menu on a note, an
// eraser stroke elsewhere); the shortcuts list says a plain drag moves the note just drawn; and the
// hint line that runs under the roll is not written over the shortcuts list.
TEST (StandaloneTourWindow, TheHelpTellsTheGesturesAndTheHintLineLeavesTheShortcutsAlone)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("tour-help");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState (), hintsOn ());
    ASSERT_TRUE (desk.start ());
    const auto w = settle (desk);

    // Over the roll, the hint line names the Pencil's gestures there.
    ASSERT_TRUE (desk.screen ().moveTo (w.getCentre ()));
    const auto line = hintLine (w);
    const auto hinted = desk.waitForWords (
        line, "hint-line", 15000, [] (const auto& words) { return findWordHolding (words, "Place").has_value (); });
    ASSERT_TRUE (hinted.has_value ()) << "the hint line reads: " << wordsAsText (desk.wordsIn (line, "hint-line"));

    // "?" opens the Quick Start on its Notes tab.
    const auto corner = findCornerButtons (desk.image ("corner"), w);
    ASSERT_TRUE (corner.has_value ()) << "the corner buttons are drawn";
    ASSERT_TRUE (desk.screen ().click (corner->help));
    ASSERT_TRUE (desk.moveAway ());
    const auto panel = w.withTrimmedLeft (w.getWidth () / 3).withTrimmedTop (w.getHeight () / 3);
    const auto quick =
        desk.waitForWords (panel, "quick-start", 15000,
                           [] (const auto& words) { return findText (words, "Quick", "Start").has_value (); });
    ASSERT_TRUE (quick.has_value ()) << "the Quick Start opens: " << wordsAsText (desk.wordsIn (panel, "quick-start"));
    const auto said = wordsAsText (*quick);
    EXPECT_TRUE (findWordHolding (*quick, "Right-click").has_value ()) << said;
    EXPECT_TRUE (findText (*quick, "note", "=").has_value () || findWordHolding (*quick, "menu,").has_value ()) << said;
    EXPECT_TRUE (findWordHolding (*quick, "erase").has_value ()) << "a right drag erases: " << said;
    EXPECT_FALSE (findWordHolding (*quick, "context").has_value ()) << "no context menu on empty space: " << said;

    // ALL SHORTCUTS closes it and opens the list; typed words search it.
    const auto all = findText (*quick, "ALL", "SHORTCUTS");
    ASSERT_TRUE (all.has_value ()) << said;
    ASSERT_TRUE (desk.screen ().click (all->getCentre ()));
    ASSERT_TRUE (desk.screen ().moveTo (w.getCentre ()));
    ASSERT_TRUE (desk.screen ().type ("create"));
    const auto list = desk.waitForWords (
        w, "shortcuts", 15000, [] (const auto& words) { return findText (words, "Create", "note").has_value (); });
    ASSERT_TRUE (list.has_value ()) << "the list finds the row: " << wordsAsText (desk.wordsIn (w, "shortcuts"));
    const auto rows = wordsAsText (*list);
    EXPECT_TRUE (findText (*list, "move", "it").has_value ()) << "a plain drag moves the new note: " << rows;
    EXPECT_TRUE (findWordHolding (*list, "Shift").has_value ()) << "Shift sets its length: " << rows;

    // With the pointer over the list the hint line under it stays away.
    const auto covered = desk.wordsIn (line, "hint-line-under-shortcuts");
    EXPECT_FALSE (findWordHolding (covered, "pitch").has_value ()) << wordsAsText (covered);
    EXPECT_FALSE (findWordHolding (covered, "Place").has_value ()) << wordsAsText (covered);

    // Closed again, the hint comes back.
    ASSERT_TRUE (desk.screen ().key ("Escape"));
    ASSERT_TRUE (desk.screen ().moveTo (w.getCentre ().translated (40, 0)));
    EXPECT_TRUE (desk.waitForWords (line, "hint-line-back", 15000,
                                    [] (const auto& words) { return findWordHolding (words, "Place").has_value (); })
                     .has_value ());
    ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
}

// An export from an empty roll, through the export options and the save dialog, says there is
// nothing to export and writes nothing, instead of blaming the folder or the disk.
TEST (StandaloneTourWindow, AnEmptyRollsExportSaysThereIsNothingToExport)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("tour-empty-export");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    ASSERT_TRUE (desk.start ());
    const auto w = settle (desk);

    ASSERT_TRUE (desk.moveAway ());
    const auto corner = findCornerButtons (desk.image ("corner"), w);
    ASSERT_TRUE (corner.has_value ()) << "the corner buttons are drawn";
    ASSERT_TRUE (desk.screen ().click (corner->exportButton));
    ASSERT_TRUE (desk.moveAway ());
    // The options' foot, read apart: white on green is lost in a reading of the whole window.
    const auto foot = w.withTrimmedTop (w.getHeight () / 2);
    const auto options =
        desk.waitForWords (foot, "export-options", 15000,
                           [] (const auto& words) { return findText (words, "EXPORT", "TO").has_value (); });
    ASSERT_TRUE (options.has_value ()) << "the export options open: "
                                       << wordsAsText (desk.wordsIn (foot, "export-options"));
    ASSERT_TRUE (desk.screen ().click (findText (*options, "EXPORT", "TO")->getCentre ()));

    const auto chooser = waitForWindowNamed (desk.screen (), "^Export MIDI File", 15000);
    ASSERT_TRUE (chooser.has_value ()) << "the save dialog opens";
    const auto dialog = desk.waitForWords (
        chooser->inside, "export-dialog", 15000,
        [] (const auto& words) { return findWordHolding (words, "file:").has_value (); }, 2);
    ASSERT_TRUE (dialog.has_value ()) << "the dialog has its name field";
    const auto label = *findWordHolding (*dialog, "file:");
    ASSERT_TRUE (desk.screen ().click ({label.getRight () + 60, label.getCentreY ()}));
    ASSERT_TRUE (desk.screen ().type ("empty"));
    ASSERT_TRUE (desk.screen ().key ("Return"));

    const auto message = waitForWindowNamed (desk.screen (), "^Export MIDI$", 15000);
    ASSERT_TRUE (message.has_value ()) << "the export answers in a message";
    const auto words =
        desk.waitForWords (message->inside, "export-message", 15000,
                           [] (const auto& said) { return findWordHolding (said, "export").has_value (); });
    ASSERT_TRUE (words.has_value ()) << wordsAsText (desk.wordsIn (message->inside, "export-message"));
    const auto text = wordsAsText (*words);
    EXPECT_TRUE (findText (*words, "Nothing", "to").has_value ()) << text;
    EXPECT_FALSE (findWordHolding (*words, "permissions").has_value ()) << text;
    EXPECT_FALSE (findWordHolding (*words, "could").has_value ()) << text;
    EXPECT_TRUE (desk.homeFolder ().findChildFiles (juce::File::findFiles, true, "empty*").isEmpty ())
        << "nothing is written";

    ASSERT_TRUE (desk.screen ().key ("Return")); // OK
    ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
}

// The shortcuts list covers the notes: a double click on it, over a note, gives that note no pitch
// point. The same double click with the list closed gives it one, so the gesture is one that counts.
TEST (StandaloneTourWindow, ADoubleClickOnTheShortcutsListLeavesTheNoteUnderItAlone)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("tour-shortcuts-double-click");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    ASSERT_TRUE (desk.start ());
    const auto w = settle (desk);

    // A note in the middle of the roll, where the list will lie over it.
    const auto onNote = w.getCentre ();
    ASSERT_TRUE (desk.screen ().click (onNote));
    ASSERT_TRUE (desk.moveAway ());
    const auto corner = findCornerButtons (desk.image ("corner"), w);
    ASSERT_TRUE (corner.has_value ()) << "the corner buttons are drawn";
    ASSERT_TRUE (desk.screen ().click (corner->help));
    ASSERT_TRUE (desk.moveAway ());
    const auto quick = desk.waitForWords (
        w, "quick-start", 15000, [] (const auto& words) { return findText (words, "ALL", "SHORTCUTS").has_value (); });
    ASSERT_TRUE (quick.has_value ()) << "the Quick Start opens: " << wordsAsText (desk.wordsIn (w, "quick-start"));
    ASSERT_TRUE (desk.screen ().click (findText (*quick, "ALL", "SHORTCUTS")->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    const auto list =
        desk.waitForWords (w, "shortcuts", 15000,
                           [] (const auto& words) { return findText (words, "QUIRKSTAVE", "SHORTCUTS").has_value (); });
    ASSERT_TRUE (list.has_value ()) << "the list opens: " << wordsAsText (desk.wordsIn (w, "shortcuts"));

    ASSERT_TRUE (desk.screen ().at (onNote, Steps ().click (1, 2, 80)));
    juce::Thread::sleep (500);
    ASSERT_TRUE (desk.screen ().key ("Escape"));
    ASSERT_TRUE (desk.moveAway ());
    ASSERT_TRUE (desk.waitForWords (w, "list-closed", 15000,
                                    [] (const auto& words)
                                    { return ! findText (words, "QUIRKSTAVE", "SHORTCUTS").has_value (); })
                     .has_value ());
    const juce::Point<int> aside (w.getX () + w.getWidth () / 5, w.getY () + w.getHeight () / 4);
    const auto covered = saveWithCtrlS (desk, aside, "covered");
    ASSERT_TRUE (covered.has_value ()) << "the sketch is saved";
    ASSERT_EQ (covered->size (), 1u);
    EXPECT_TRUE (covered->front ().PP.empty ()) << covered->front ().PP.size () << " pitch points";

    ASSERT_TRUE (desk.screen ().at (onNote, Steps ().click (1, 2, 80)));
    juce::Thread::sleep (500);
    const auto open = saveWithCtrlS (desk, aside, "covered");
    ASSERT_TRUE (open.has_value ()) << "the sketch is saved again";
    ASSERT_EQ (open->size (), 1u);
    EXPECT_FALSE (open->front ().PP.empty ()) << "a double click on the note adds its pitch point";
    ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
}
