/*
 * Drives the tuning dialog through its own fields and handlers and compares the resulting text,
 * selection, layout, pixels and saved files with values worked out by hand. The fixture builds a
 * fresh dialog for a test inside a temporary home, collects its toasts and offers helpers that
 * press at a point or write a Scala file. Fixture tests call the handlers directly, so where a
 * change is made silently the matching refresh or commit has to be called afterwards. The last
 * test sends real clicks and keys to a shown window instead, and is skipped when no X server is
 * ready.
 */
#include "gui/tools/tuning/TuneDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"
#include "tools/tuning/TuningFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
// Start and length are in beats. A point's first number is a fraction of the note's length, so
// {1.0, 0.0} on a note of 4 beats from beat 0 lies at beat 4.
NoteData noteAt (int id, int key, double start, double length, PitchCurve points = {})
{
    NoteData n;
    n.id = id;
    n.nn = key;
    n.start = start;
    n.len = length;
    n.PP = std::move (points);
    return n;
}

juce::StringArray previewLines (const TuneDialog& dialog)
{
    juce::StringArray lines;
    // The trailing line break is trimmed first, because addLines would turn it into an extra empty
    // entry and the comparison with the expected list would fail.
    lines.addLines (dialog.previewBox.getText ().trimEnd ());
    return lines;
}

// The cent sign takes two bytes in UTF-8, and a juce::String made from a plain char pointer
// expects ASCII, so the text has to pass through CharPointer_UTF8.
juce::String cents (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

struct TuneWindow : ::testing::Test
{
    test::TempHome home;
    // The pixel sums in the tests, such as 12 + 38 + 56, are written for 100 percent. The scale is
    // a member declared before the dialog, so it is in force when the dialog is built and laid
    // out.
    test::ScopedUiScale scale{100};
    std::unique_ptr<TuneDialog> dialog;
    juce::StringArray toasts;

    TuneWindow () { open (); }
    void open ()
    {
        dialog = std::make_unique<TuneDialog> ();
        dialog->setSize (460, 480);
        // Only the text of a toast is kept; the int argument is ignored.
        dialog->onToast = [this] (const juce::String& text, int) { toasts.add (text); };
    }
    // Returns the first preset of that name, or -1 when there is none. Two presets may share a
    // name, and the import tests rely on getting the earlier one.
    int indexOf (const juce::String& name) const
    {
        for (int i = 0; i < (int) dialog->presets.size (); ++i)
            if (dialog->presets[(size_t) i].name == name)
                return i;
        return -1;
    }
    // Hands a single, undragged press straight to the dialog's mouseDown. No hit test takes place,
    // so this reaches what the dialog handles itself, such as tabs, rows and the Auto toggle, and
    // not its child components.
    void press (juce::Point<float> at, bool right = false)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        const juce::MouseEvent ev (source, at,
                                   juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier
                                                             : juce::ModifierKeys::leftButtonModifier),
                                   1.0f, 0.0f, 0.0f, 0.0f, 0.0f, dialog.get (), dialog.get (), now, at, now, 1, false);
        dialog->mouseDown (ev);
    }
    juce::File writeScale (const juce::String& name, const juce::String& text)
    {
        auto file = home.path ().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }
};

TEST_F (TuneWindow, TabsWithoutSavedTuningsAndTheFirstPresetChosen)
{
    EXPECT_EQ (dialog->categories.joinIntoString ("|"), "EDO|Historical|Just Intonation|Special|World");
    EXPECT_EQ (dialog->currentCategory, 0);
    EXPECT_EQ (dialog->chosenPreset ().name, "5-Limit Major");
    // The tab names and the row lists run in parallel, so one index serves both. The sum below
    // shows that the tabs together hold as many rows as there are presets.
    ASSERT_EQ (dialog->categoryEntries.size (), (size_t) dialog->categories.size ());
    size_t rows = 0;
    for (const auto& tab : dialog->categoryEntries)
        rows += tab.size ();
    EXPECT_EQ (rows, dialog->presets.size ());
}

// The preview's lines against cents worked out by hand: 5/4 is 386.3137 cents, 13.6863 below 400.
TEST_F (TuneWindow, PreviewLinesFollowTheBassTheRootAndTheReference)
{
    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        bool autoRoot;
        int rootId;
        juce::StringArray expected;
    };
    // Key 64 lies 4 semitones, or 400 cents, above key 60, and 386.3 - 400 gives -13.7. Key 60 is
    // printed as C5 here, so key 64 is E5.
    const auto flat = cents ("E5   -13.7\xc2\xa2  (flatter)");
    // The E is listed before the C in the two-note cases, while the expected lines start with C:
    // the preview sorts its lines and does not follow the order of the input. With the E moved to
    // beat 2 nothing sounds below it, so under Auto it becomes its own root and needs no change.
    const Case cases[] = {
        {"a chord: the bass is the root",
         {noteAt (1, 64, 0, 1), noteAt (2, 60, 0, 1)},
         true,
         1,
         {"C5   no change", flat}},
        {"apart: each note its own bass",
         {noteAt (1, 64, 2, 1), noteAt (2, 60, 0, 1)},
         true,
         1,
         {"C5   no change", "E5   no change"}},
        {"Auto off: the chosen root", {noteAt (1, 64, 2, 1), noteAt (2, 60, 0, 1)}, false, 1, {"C5   no change", flat}},
        {"one note: the chosen root", {noteAt (1, 64, 0, 1)}, true, 1, {flat}},
    };
    dialog->selectedPreset = indexOf ("5-Limit Major");
    for (const auto& k : cases)
    {
        // Auto is set before setNotes, because setNotes rebuilds the preview and the cases with
        // two notes read it without another refresh.
        dialog->autoRoot = k.autoRoot;
        dialog->setNotes (k.notes);
        // With one note setNotes puts the selector on that note's own pitch class: 64 mod 12 is 4,
        // and ids start at 1, so the id is 5. The case wants C, id 1. The selector is moved
        // without a notification, so the preview has to be refreshed by hand.
        if (k.notes.size () == 1)
        {
            EXPECT_EQ (dialog->rootId (), 5) << "the lowest note's pitch class, E";
            dialog->rootSelector.setSelectedId (k.rootId, juce::dontSendNotification);
            dialog->refreshPreview ();
        }
        EXPECT_EQ (previewLines (*dialog), k.expected) << k.what;
    }
}

TEST_F (TuneWindow, PointsAreGroupedUnderBeatHeadings)
{
    dialog->selectedPreset = indexOf ("5-Limit Major");
    // At beat 4 both notes end: the end counts for the point there, so C is still the bass.
    dialog->setNotes ({noteAt (1, 60, 0, 4, {{0.0, 0.0}}), noteAt (2, 64, 0, 4, {{0.0, 0.0}, {1.0, 0.0}})});
    const auto rule = juce::String (juce::CharPointer_UTF8 ("\xe2\x94\x80\xe2\x94\x80"));
    // The E has points at fractions 0.0 and 1.0 of its 4 beats and is listed under beats 0.0 and
    // 4.0. The C has one point at its start, so it has no line under beat 4.0, though it still
    // gives the root there.
    const juce::StringArray expected{rule + " Beat 0.0: Root C " + rule, "C5   no change",
                                     cents ("E5   -13.7\xc2\xa2  (flatter)"), rule + " Beat 4.0: Root C " + rule,
                                     cents ("E5   -13.7\xc2\xa2  (flatter)")};
    EXPECT_EQ (previewLines (*dialog), expected) << previewLines (*dialog).joinIntoString ("|");
}

TEST_F (TuneWindow, TheReferenceIsClampedAndWrittenBack)
{
    // Values are held between 200 and 600, and text without a number ends at the lower limit. The
    // field shows one decimal, so 415.35 reads 415.4.
    const std::pair<const char*, const char*> cases[] = {
        {"1000", "600.0"}, {".", "200.0"}, {"", "200.0"}, {"432", "432.0"}, {"415.35", "415.4"}};
    for (const auto& [typed, shown] : cases)
    {
        // The text is set without a notification, so nothing is taken over until commitReference
        // runs.
        dialog->referenceField.setText (typed, false);
        dialog->commitReference ();
        EXPECT_EQ (dialog->referenceField.getText (), shown) << typed;
    }
    // The last case leaves its exact value behind: rounding touches the shown text, not the stored
    // reference.
    EXPECT_NEAR (dialog->referenceHz, 415.35, 1e-9);
}

TEST_F (TuneWindow, AutoTogglesTheRootSelectorAndMovesTheReference)
{
    dialog->setNotes ({noteAt (1, 60, 0, 1), noteAt (2, 64, 0, 1)});
    dialog->resized ();
    EXPECT_FALSE (dialog->rootSelector.isVisible ());
    // The label starts at 106 while the root selector is hidden and at 178 once it is shown.
    EXPECT_EQ (dialog->refLabel.getX (), 12 + 38 + 56);
    press (dialog->autoRect.getCentre ());
    EXPECT_FALSE (dialog->autoRoot);
    EXPECT_TRUE (dialog->rootSelector.isVisible ());
    EXPECT_EQ (dialog->refLabel.getX (), 12 + 38 + 54 + 74);

    // A preset that is not root dependent hides both and puts Ref: at the margin.
    for (int i = 0; i < (int) dialog->presets.size (); ++i)
        if (! dialog->presets[(size_t) i].rootDependent)
            dialog->selectedPreset = i;
    ASSERT_FALSE (dialog->selectedIsRootDependent ());
    // selectedPreset was written directly, which moves nothing, so the layout is asked for by
    // hand.
    dialog->resized ();
    EXPECT_FALSE (dialog->rootLabel.isVisible ());
    EXPECT_EQ (dialog->refLabel.getX (), 12);
    const bool before = dialog->autoRoot;
    press (dialog->autoRect.getCentre ());
    EXPECT_EQ (dialog->autoRoot, before) << "no toggle while hidden";
}

TEST_F (TuneWindow, TabsAndRowsSelectAndTheWheelStaysInsideTheList)
{
    const auto tabs = dialog->tabRects ();
    const int edo = dialog->categories.indexOf ("EDO");
    press (tabs[(size_t) edo].getCentre ());
    EXPECT_EQ (dialog->currentCategory, edo);
    const auto& rows = dialog->currentCategoryEntries ();
    ASSERT_GT (rows.size (), 4u);
    // Choosing a tab also selects its first row. The second part of a row entry is an index into
    // presets, not a position within the tab.
    EXPECT_EQ (dialog->selectedPreset, rows.front ().second);
    press (dialog->rowRect (2).getCentre ());
    EXPECT_EQ (dialog->selectedPreset, rows[2].second);

    juce::MouseWheelDetails wheel{};
    // The wheel step is far larger than the list needs, so the result shows the limit at the end
    // and not the distance scrolled.
    wheel.deltaY = -10.0f;
    const auto inList = test::pressAt (*dialog, dialog->listBox.getCentre ().roundToInt ());
    dialog->mouseWheelMove (inList, wheel);
    // The 4 stands for a gap of 2 above the first row and 2 below the last. At full scroll the
    // last row therefore ends 2 above the bottom of the box, as the next check but one confirms.
    const float most = (float) dialog->rowHeight () * (float) rows.size () - dialog->listBox.getHeight () + 4.0f;
    EXPECT_FLOAT_EQ (dialog->listScroll, most);
    EXPECT_NEAR (dialog->rowRect ((int) rows.size () - 1).getBottom (), dialog->listBox.getBottom () - 2.0f, 1e-3);
    wheel.deltaY = 10.0f;
    dialog->mouseWheelMove (inList, wheel);
    EXPECT_EQ (dialog->listScroll, 0.0f);
}

TEST_F (TuneWindow, ImportSelectsTheNewFileAndDeleteRemovesTheFileItWasReadFrom)
{
    // Lines starting with an exclamation mark are comments in a Scala file. The first other line
    // is the description, which becomes the preset's name, followed by the number of pitches and
    // the pitches.
    const auto sevenFile =
        writeScale ("seven.scl", "! seven.scl\nSeven Steps\n 7\n!\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n");
    dialog->importScalaFile (sevenFile);
    ASSERT_EQ (dialog->categories[dialog->currentCategory], "Custom");
    EXPECT_EQ (dialog->chosenPreset ().name, "Seven Steps");
    // The preset points at the copy saved in the tunings folder, not at the file that was
    // imported.
    const juce::File first (dialog->chosenPreset ().filePath);
    EXPECT_TRUE (first.existsAsFile ());
    EXPECT_TRUE (first.isAChildOf (tuningsFolder ()));

    // The same name with other pitches: a second file, and the new one is chosen.
    dialog->importScalaFile (writeScale ("other.scl", "Seven Steps\n 2\n700.0\n2/1\n"));
    const juce::File second (dialog->chosenPreset ().filePath);
    EXPECT_NE (second, first);
    EXPECT_EQ (dialog->chosenPreset ().scaleCents.size (), 2u);
    ASSERT_EQ (dialog->currentCategoryEntries ().size (), 2u);

    // A file that holds no pitch is refused with a message, and nothing is saved.
    dialog->importScalaFile (writeScale ("empty.scl", "Nothing\n 0\n"));
    // The joined list holds exactly one message, so the two successful imports before it raised no
    // toast.
    EXPECT_EQ (toasts.joinIntoString ("|"), "Not a readable Scala file: empty.scl");
    EXPECT_EQ (readTuningFile ().size (), 2u);

    // Deleting the second row removes the file it was read from, not the file its name gives.
    const auto& rows = dialog->currentCategoryEntries ();
    // indexOf finds the earlier of the two equal names, so this picks the row of the other one,
    // whichever way the tab orders them.
    const int row = rows[1].second == indexOf ("Seven Steps") ? 0 : 1;
    // The path is copied before the press, because deleting changes the preset list it is read
    // from.
    const juce::File target (dialog->presets[(size_t) rows[(size_t) row].second].filePath);
    press (dialog->rowRect (row).getCentre (), true);
    EXPECT_FALSE (target.existsAsFile ());
    EXPECT_EQ (readTuningFile ().size (), 1u);
    EXPECT_EQ (dialog->currentCategoryEntries ().size (), 1u);

    // The cross deletes the last one; the tab is gone with it.
    const auto last = dialog->rowRect (0);
    // The cross is hit 13 from the row's right edge, with the left button; elsewhere on the row a
    // left press selects.
    press ({last.getRight () - 13.0f, last.getCentreY ()});
    EXPECT_TRUE (readTuningFile ().empty ());
    EXPECT_EQ (dialog->categories.indexOf ("Custom"), -1);

    // A right press on a row of another tab only selects it.
    press (dialog->tabRects ()[0].getCentre ());
    press (dialog->rowRect (1).getCentre (), true);
    EXPECT_EQ (dialog->selectedPreset, dialog->currentCategoryEntries ()[1].second);
}

// A scale named like a built-in is saved under Custom, and the built-in, first in the list, is
// the one chosen.
TEST_F (TuneWindow, ImportNamedLikeABuiltInChoosesTheBuiltIn)
{
    dialog->importScalaFile (writeScale ("twelve.scl", "12-EDO\n 12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n"
                                                       "700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n"));
    ASSERT_EQ (readTuningFile ().size (), 1u);
    EXPECT_EQ (readTuningFile ().front ().name, "12-EDO");
    ASSERT_EQ (dialog->categories[dialog->currentCategory], "Custom");
    EXPECT_EQ (dialog->currentCategoryEntries ().size (), 1u);
    // The open tab is Custom while the chosen preset belongs to EDO, so code that reads the
    // selection must not assume that it lies in the current tab.
    EXPECT_EQ (dialog->selectedPreset, indexOf ("12-EDO"));
    EXPECT_TRUE (dialog->chosenPreset ().builtIn);
    EXPECT_EQ (dialog->chosenPreset ().category, "EDO");
}

TEST_F (TuneWindow, PaintsAtBothScales)
{
    dialog->setNotes ({noteAt (1, 60, 0, 1), noteAt (2, 64, 0, 1)});
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog->setSize (460 * percent / 100, 480 * percent / 100);
        // At 100 percent setSize changes nothing, since the fixture already gave this size, and
        // JUCE then skips resized. The explicit call lays the window out for the scale in both
        // rounds.
        dialog->resized ();
        const auto image = test::paintWindow (*dialog, "tune-window-" + juce::String (percent) + ".png");
        const auto tabs = dialog->tabRects ();
        const auto accent = Theme::get ().accent ();
        // The current tab is washed in the accent, the next one is slate.
        const auto current = image.getPixelAt ((int) tabs[0].getX () + 3, (int) tabs[0].getCentreY () - 6);
        const auto other = image.getPixelAt ((int) tabs[1].getX () + 3, (int) tabs[1].getCentreY () - 6);
        EXPECT_NE (current, other) << percent;
        // Green and blue are weighted by the accent's own share of them, so the higher sum is the
        // colour closer to the accent, without fixing an exact shade.
        EXPECT_GT (current.getFloatGreen () * accent.getFloatGreen ()
                       + current.getFloatBlue () * accent.getFloatBlue (),
                   other.getFloatGreen () * accent.getFloatGreen () + other.getFloatBlue () * accent.getFloatBlue ())
            << percent;
        // The Import button's outline is in the accent; the Auto toggle is lit.
        const auto importEdge =
            image.getPixelAt ((int) dialog->importRect.getCentreX (), (int) dialog->importRect.getY ());
        EXPECT_GT (importEdge.getBrightness (), 0.3f) << percent;
        const auto autoFace = image.getPixelAt ((int) dialog->autoRect.getX () + 4, (int) dialog->autoRect.getY () + 3);
        EXPECT_GT (autoFace.getBrightness (), image.getPixelAt (4, 200 * percent / 100).getBrightness ()) << percent;
        // Two buttons of 100 with a gap of 6 and a margin of 12 put Apply at x = 460 - 12 - 200 -
        // 6 = 242 and y = 434. At 200 percent the same sums give 484 and 868.
        EXPECT_EQ (dialog->applyButton.getBounds (),
                   juce::Rectangle<int> (
                       460 * percent / 100 - 12 * percent / 100 - 2 * 100 * percent / 100 - 6 * percent / 100,
                       480 * percent / 100 - 46 * percent / 100, 100 * percent / 100, 32 * percent / 100));
    }
}

} // namespace

// A real window under the X server: a click on a tab, a click on a row, then 1000 typed into the
// reference field and Return.
TEST (TuneDialogWindow, XdotoolPicksATabARowAndTypesTheReference)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::TempHome home;
    test::ScopedUiScale scale{100};
    TuneDialog dialog;
    const auto shown = screen.show (dialog, {60, 60, 460, 480});
    // A failed ASSERT inside the lambda leaves the lambda and not the test, so the steps after it
    // still run.
    const auto click = [&] (juce::Point<float> local) { ASSERT_TRUE (screen.click (dialog, local)); };
    const int edo = dialog.categories.indexOf ("EDO");
    click (dialog.tabRects ()[(size_t) (edo + 1)].getCentre ()); // brings the window to the pointer
    click (dialog.tabRects ()[(size_t) edo].getCentre ());
    EXPECT_EQ (dialog.currentCategory, edo);
    click (dialog.rowRect (1).getCentre ());
    EXPECT_EQ (dialog.selectedPreset, dialog.currentCategoryEntries ()[1].second);

    // The click gives the field the keyboard focus. The old text is selected and erased before
    // typing, as otherwise 1000 would be added to it, and Return then commits and clamps the
    // value.
    click (dialog.referenceField.getBounds ().getCentre ().toFloat ());
    ASSERT_TRUE (screen.run (test::Steps ().key ("ctrl+a").key ("BackSpace").type ("1000")));
    ASSERT_TRUE (screen.key ("Return"));
    EXPECT_EQ (dialog.referenceField.getText (), "600.0");
    EXPECT_EQ (dialog.referenceHz, 600.0);
}

} // namespace quirkstave
