/*
 * Checks the window that tunes notes by just ratios from one another: what its rows say about a
 * ratio, when Apply is lit and accepted, and what it hands back. A row names its root by row
 * index, while the edits passed to onApply name it by note id. Fixture tests type into a field by
 * setting its text and calling its change handler, then press keys through keyPressed; a list with
 * an unreadable ratio blocks Apply, and after the first Apply or Cancel further input has no
 * effect. The last test repeats the retyping with a real keyboard.
 */
#include "appearance/Theme.h"
#include "gui/tools/tuning/JiRatioDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using Row = JiRatioDialog::Row;

// A C major triad over its root, and a fourth note whose ratio the user mistyped.
std::vector<Row> triadRows ()
{
    // The fields are the note's id, its name, its pitch in semitones, the index of its root row
    // and the ratio's text. An index of -1 marks a note that is its own root, which needs no
    // ratio. "15/" has no denominator, so it does not read.
    return {{1, "C5", 60.0, -1, ""}, {2, "E5", 64.0, 0, "5/4"}, {3, "G5", 67.0, 0, "3/2"}, {4, "B5", 71.0, 0, "15/"}};
}

struct TuneFromWindow : ::testing::Test
{
    test::TempHome home;
    test::ScopedUiScale scale{100};
    std::unique_ptr<JiRatioDialog> dialog;
    // Holds one list for each call of onApply, so its size tells how often Apply went through.
    std::vector<std::vector<jilink::Edit>> applied;
    int cancels = 0;

    void open (std::vector<Row> rows)
    {
        // The skin is fixed before the dialog is built, because the pixel checks compare with the
        // theme's accent.
        Theme::get ().setSkinIndex (0);
        dialog = std::make_unique<JiRatioDialog> (std::move (rows));
        dialog->onApply = [this] (std::vector<jilink::Edit> edits) { applied.push_back (std::move (edits)); };
        dialog->onCancel = [this] { ++cancels; };
        dialog->setSize (1000, 700);
    }
    // Returns whether the dialog consumed the key; an unconsumed key would travel on to the
    // parent.
    bool key (int code) { return dialog->keyPressed (juce::KeyPress (code)); }
    // A field reports its change asynchronously; the test delivers it at once.
    void type (int row, const juce::String& text)
    {
        auto& field = *dialog->ratioFields[(size_t) row];
        // The text is set without a notification, so the direct call below is the one change the
        // dialog hears of at this point.
        field.setText (text, false);
        field.onTextChange ();
    }

    // Reads a painted image through OCR; empty when tesseract is missing.
    static juce::String ocr (const juce::Image& image, const juce::String& name)
    {
        const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile (name);
        // A juce::FileOutputStream appends to a file that exists, so the picture of an earlier run
        // is removed first.
        file.deleteFile ();
        {
            // The inner block closes the stream, which writes out what it still buffers, before
            // the picture is read back.
            juce::FileOutputStream out (file);
            juce::PNGImageFormat ().writeImageToStream (image, out);
        }
        return test::readPictureText (file, "6");
    }
};

TEST_F (TuneFromWindow, CentsCellsAndTheApplyButtonTellAValidListFromAMistypedOne)
{
    open (triadRows ());
    // 1200 * log2 (5/4) is 386.31 and 1200 * log2 (3/2) is 701.96, shown with one decimal. The
    // last row keeps its place in the list and shows a message instead of cents.
    const juce::StringArray cells{"root", juce::String (juce::CharPointer_UTF8 ("386.3\xc2\xa2")),
                                  juce::String (juce::CharPointer_UTF8 ("702.0\xc2\xa2")), "not a ratio"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dialog->centsText (i), cells[i]) << i;
    EXPECT_FALSE (dialog->allRowsValid ());

    const auto accent = Theme::get ().accent ();
    // Samples the middle of the button's width, 4 pixels below its top edge and so above the
    // middle, where the caption would disturb the colour.
    const auto faceOf = [] (const juce::Image& image, juce::Rectangle<float> r)
    { return image.getPixelAt ((int) r.getCentreX (), (int) r.getY () + 4); };
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog->setSize (1000 * percent / 100, 700 * percent / 100);
        // Called by hand because the first round sets the size the dialog already has, and JUCE
        // does not lay out again for an unchanged size.
        dialog->resized ();
        // The first round ends with a valid ratio in this row, so the mistyped one is put back for
        // the second.
        type (3, "15/");
        const auto panel = dialog->panelBounds ();
        EXPECT_NEAR (panel.getWidth (), 520.0f * percent / 100, 0.5f) << percent;
        // Four rows of 32 give 128 at 100 percent and 256 at 200.
        EXPECT_NEAR (dialog->listHeight (), 4 * 32.0f * percent / 100, 0.5f) << percent;
        const auto apply = dialog->applyButtonBounds ();
        EXPECT_NEAR (apply.getRight (), panel.getRight () - 18.0f * percent / 100, 0.5f) << percent;
        EXPECT_NEAR (apply.getBottom (), panel.getBottom () - 18.0f * percent / 100, 0.5f) << percent;

        const auto greyed = test::paintWindow (*dialog, "tune-from-invalid-" + juce::String (percent) + ".png");
        const auto greyFace = faceOf (greyed, apply);
        // Blue must lie between 38 and 132, a band around 0x55 that leaves room for shading.
        EXPECT_LT (std::abs (greyFace.getBlue () - 0x55), 0x30) << "slate while a ratio does not read";
        // Outside the panel the roll lies under the dark veil.
        EXPECT_LT (greyed.getPixelAt (4, 4).getBrightness (), 0.1f) << percent;

        type (3, "15/8");
        EXPECT_TRUE (dialog->allRowsValid ());
        const auto valid = test::paintWindow (*dialog, "tune-from-" + juce::String (percent) + ".png");
        const auto lit = faceOf (valid, apply);
        // Adds up the differences of red, green and blue, so a smaller sum means a colour closer
        // to the accent. The lit face is compared with the greyed one and not with an exact
        // colour.
        const auto towardsAccent = [&accent] (juce::Colour c)
        {
            return std::abs (c.getFloatRed () - accent.getFloatRed ())
                   + std::abs (c.getFloatGreen () - accent.getFloatGreen ())
                   + std::abs (c.getFloatBlue () - accent.getFloatBlue ());
        };
        EXPECT_LT (towardsAccent (lit), towardsAccent (greyFace)) << "the accent once every row reads";

        // The text is read at 200 percent, where the letters are larger, and this part is passed
        // over without a message where tesseract is not installed.
        if (percent == 200 && juce::File ("/usr/bin/tesseract").existsAsFile ())
        {
            // The row was valid a moment ago; the mistyped ratio has to return for "not a ratio"
            // to be in the picture.
            type (3, "15/");
            const auto shot = test::paintWindow (*dialog, "tune-from-ocr.png");
            // Without blanks: OCR runs short words together ("not aratio").
            const auto text =
                ocr (shot.getClippedImage (panel.toNearestInt ()), "tune-from-ocr-panel.png").removeCharacters (" ");
            for (const auto* expected : {"Tune from", "NOTE", "RATIO", "FROM", "CENTS", "root", "386.3", "702.0",
                                         "not a ratio", "Cancel", "Apply"})
                EXPECT_TRUE (text.contains (juce::String (expected).removeCharacters (" "))) << expected << " in:\n"
                                                                                             << text;
        }
    }
}

TEST_F (TuneFromWindow, ReturnAppliesOnceAndEveryKeyStaysInTheWindow)
{
    auto rows = triadRows ();
    rows[3].ratioText = "15/8";
    open (rows);
    ASSERT_TRUE (dialog->allRowsValid ());
    EXPECT_TRUE (key ('x')) << "a letter never reaches the roll";
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (applied.empty ());

    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    ASSERT_EQ (applied.size (), 1u);
    // The order is note id, root id, numerator, denominator. The root row yields -1 and 1/1, and
    // root row 0 of the others has become note id 1.
    const std::vector<std::tuple<int, int, int, int>> expected{
        {1, -1, 1, 1}, {2, 1, 5, 4}, {3, 1, 3, 2}, {4, 1, 15, 8}};
    ASSERT_EQ (applied[0].size (), expected.size ());
    for (size_t i = 0; i < expected.size (); ++i)
    {
        const auto& e = applied[0][i];
        EXPECT_EQ (std::make_tuple (e.noteId, e.rootId, e.num, e.den), expected[i]) << i;
    }
    key (juce::KeyPress::returnKey);
    // Escape after Apply must not cancel either, which the count of cancels below confirms.
    key (juce::KeyPress::escapeKey);
    EXPECT_EQ (applied.size (), 1u) << "a second Return after Apply does nothing";
    EXPECT_EQ (cancels, 0);
}

TEST_F (TuneFromWindow, AMistypedRatioRefusesApplyAndANewRootProposesOnlyIntoAnEmptyField)
{
    open (triadRows ());
    // Both ways to apply are tried, the key and the button, as either has to respect the
    // unreadable row.
    key (juce::KeyPress::returnKey);
    dialog->mouseDown (test::pressAt (*dialog, dialog->applyButtonBounds ().getCentre ().toInt ()));
    EXPECT_TRUE (applied.empty ()) << "Apply is ignored while a row does not read";

    // The mistyped row cleared, then tuned from G: the field was empty, so G's proposal fills it.
    type (3, "");
    EXPECT_EQ (dialog->centsText (3), "not a ratio");
    // Id 1 in the chooser means a root of its own and row r has id r + 2, so 2 + 2 is the G row.
    // The synchronous notification lets the dialog react before the next line reads the result.
    dialog->rootChoosers[3]->setSelectedId (2 + 2, juce::sendNotificationSync);
    EXPECT_EQ (dialog->rows[3].rootRow, 2);
    EXPECT_EQ (dialog->ratioFields[3]->getText (), dialog->rows[3].ratioText);
    // B at 71 over G at 67 makes 4 semitones; the proposal is worked out from the new root and not
    // from the C the row started with.
    EXPECT_EQ (dialog->rows[3].ratioText, suggestJustRatio (71.0 - 67.0));
    // A typed ratio stays when the root changes.
    dialog->rootChoosers[2]->setSelectedId (1 + 2, juce::sendNotificationSync);
    EXPECT_EQ (dialog->rows[2].ratioText, "3/2");
    // A root of its own needs no ratio.
    dialog->rootChoosers[1]->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (dialog->centsText (1), "root");

    // A press outside the panel cancels, once.
    dialog->mouseDown (test::pressAt (*dialog, {2, 2}));
    dialog->mouseDown (test::pressAt (*dialog, {2, 2}));
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (applied.empty ());
}

} // namespace
} // namespace quirkstave

namespace quirkstave
{
// A real window under the X server: the mistyped ratio retyped through the keyboard, then Return.
TEST (TuneFromDialogWindow, XdotoolRetypesARatioAndReturnApplies)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::TempHome home;
    test::ScopedUiScale scale{100};
    Theme::get ().setSkinIndex (0);
    JiRatioDialog dialog (triadRows ());
    std::vector<std::vector<jilink::Edit>> applied;
    dialog.onApply = [&applied] (std::vector<jilink::Edit> edits) { applied.push_back (std::move (edits)); };
    const auto shown = screen.show (dialog, {40, 40, 700, 560});

    auto& field = *dialog.ratioFields[3];
    const auto inField = field.getLocalBounds ().getCentre ().toFloat ();
    ASSERT_TRUE (screen.click (field, inField)); // brings the window to the pointer
    // The old text is erased first, or the new one would be added to "15/". The keys pass through
    // the real editor, so the checks below also cover its own change report.
    ASSERT_TRUE (screen.at (field, inField, test::Steps ().click ().key ("ctrl+a").key ("BackSpace").type ("15/8")));
    EXPECT_EQ (dialog.rows[3].ratioText, "15/8");
    EXPECT_TRUE (dialog.allRowsValid ());
    // Return is typed while the ratio field has the focus, so this shows that the key takes effect
    // from inside the editor.
    ASSERT_TRUE (screen.at (field, inField, test::Steps ().key ("Return")));
    ASSERT_EQ (applied.size (), 1u);
    EXPECT_EQ (applied[0][3].num, 15);
    EXPECT_EQ (applied[0][3].den, 8);
    // This is the id of the C note; its row index would be 0.
    EXPECT_EQ (applied[0][3].rootId, 1);
}

} // namespace quirkstave
