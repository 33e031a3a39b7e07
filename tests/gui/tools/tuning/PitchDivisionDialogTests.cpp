/*
 * Tests the dialog that asks for a number of divisions per octave: what its field accepts, how it
 * closes and how it looks at two scales. Results arrive through onResult, which the tests collect
 * in a vector so that a second or missing call shows up as well as a wrong number. The fixture
 * tests call the dialog's methods directly and paint it into images. The last test types into a
 * real X window and is skipped when that is not available.
 */
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/tuning/PitchDivisionDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// Gives each test a fresh dialog that starts at 19. The members are destroyed in reverse order, so
// the dialog goes before the scale and the temporary home it was built under.
struct DivisionWindow : ::testing::Test
{
    test::TempHome home;
    test::ScopedUiScale scale{100};
    std::unique_ptr<PitchDivisionDialog> dialog;
    std::vector<int> results;

    DivisionWindow ()
    {
        Theme::get ().setSkinIndex (0);
        dialog = std::make_unique<PitchDivisionDialog> (19);
        dialog->onResult = [this] (int n) { results.push_back (n); };
        dialog->setSize (900, 600);
    }
    // Typed as a user types: through the field's input rules.
    void type (const juce::String& text)
    {
        // Selecting everything first makes the insertion replace the old text; an empty string
        // therefore clears the field.
        dialog->field.selectAll ();
        dialog->field.insertTextAtCaret (text);
    }
    juce::Colour hintColour (const juce::Image& image)
    {
        // The hint's brightest, most saturated pixel: red for a number the grid will not take.
        const auto row = dialog->computeLayout ().hint.toNearestInt ().getIntersection (image.getBounds ());
        // Starts as transparent black with brightness 0, so the first lit pixel replaces it.
        // Brightness is the largest colour channel, which lets a pure red count as much as white.
        juce::Colour best;
        for (int y = row.getY (); y < row.getBottom (); ++y)
            for (int x = row.getX (); x < row.getRight (); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness () > best.getBrightness ())
                    best = c;
        return best;
    }
};

TEST_F (DivisionWindow, TheFieldTakesThreeDigitsAndTheHintTurnsRedOutsideTheRange)
{
    EXPECT_EQ (dialog->currentValue (), 19);
    type ("31");
    EXPECT_EQ (dialog->currentValue (), 31);
    dialog->field.insertTextAtCaret ("x");
    EXPECT_EQ (dialog->field.getText (), "31") << "a letter does nothing";
    // Only the first digit still fits: "31" plus "12" becomes "311" and the 2 is dropped.
    dialog->field.insertTextAtCaret ("12");
    EXPECT_EQ (dialog->field.getText (), "311") << "a fourth digit does nothing";

    // A table of typed texts: what the grid would get, and whether the hint warns.
    const std::vector<std::tuple<const char*, int, bool>> cases{
        {"31", 31, false}, {"2", 2, false}, {"128", 128, false}, {"1", 1, true}, {"129", 129, true}, {"", 0, true}};
    // 2 and 128 are the outermost accepted numbers, with 1 and 129 just beyond them. currentValue
    // returns the typed number even when the hint warns, without clamping it.
    for (const auto& [text, value, red] : cases)
    {
        type (text);
        EXPECT_EQ (dialog->currentValue (), value) << text;
        const auto hint = hintColour (test::paintWindow (*dialog, "pitch-division-hint.png"));
        // A neutral hint has nearly equal red and blue, so a lead of more than 60 out of 255 marks
        // the warning colour.
        EXPECT_EQ (hint.getRed () > hint.getBlue () + 60, red) << "'" << text << "' " << hint.toDisplayString (true);
    }
    EXPECT_TRUE (results.empty ()) << "typing never closes";
    // Relies on the empty text being the last row of the table. Whoever receives onResult must
    // expect numbers outside the range, since Apply does not hold them back.
    dialog->applyButton.onClick ();
    EXPECT_EQ (results, std::vector<int>{0}) << "Apply hands the empty field over as 0";
}

TEST_F (DivisionWindow, EveryWayOutHandsOneResultAndKeysStayInTheDialog)
{
    struct Way
    {
        const char* name;
        std::function<void (PitchDivisionDialog&)> close;
        int result;
    };
    // Leaving without a choice yields -1, while Return yields the starting value 19.
    const std::vector<Way> ways{
        {"Escape", [] (PitchDivisionDialog& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, -1},
        {"Return", [] (PitchDivisionDialog& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, 19},
        {"outside",
         [] (PitchDivisionDialog& d) {
             // This point near the corner lies outside the centred panel, where a press cancels.
             d.mouseDown (test::pressAt (d, {3, 3}));
         },
         -1},
        {"Cancel", [] (PitchDivisionDialog& d) { d.cancelButton.onClick (); }, -1},
    };
    for (const auto& way : ways)
    {
        results.clear ();
        // A closed dialog gives no further result, so each way needs a new one, and the new one
        // needs its callback and size set again.
        dialog = std::make_unique<PitchDivisionDialog> (19);
        dialog->onResult = [this] (int n) { results.push_back (n); };
        dialog->setSize (900, 600);
        // Returning true stops JUCE from passing the key on to parent components, even for a
        // letter the dialog has no use for.
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('a'))) << "consumed: " << way.name;
        dialog->mouseDown (test::pressAt (*dialog, dialog->computeLayout ().panel.getCentre ().toInt ()));
        EXPECT_TRUE (results.empty ()) << "a press inside the panel does nothing: " << way.name;
        way.close (*dialog);
        // Then everything else a user might still do.
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Calls the common exit directly as well. The list must still hold one entry, so for
        // Return the result is {19} and not {19, 19}.
        dialog->finish (dialog->currentValue ());
        EXPECT_EQ (results, std::vector<int>{way.result}) << way.name;
        EXPECT_FALSE (dialog->isVisible ()) << way.name;
    }
}

TEST_F (DivisionWindow, PaintsAtBothScalesAndReadsBackThroughOcr)
{
    type ("31");
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog->setSize (900 * percent / 100, 600 * percent / 100);
        // Called by hand because setSize does nothing when the size is unchanged, as in the first
        // pass at 900 by 600; the children would then keep their old layout.
        dialog->resized ();
        const auto layout = dialog->computeLayout ();
        EXPECT_GE (layout.panel.getWidth (), 380.0f * percent / 100) << percent;
        EXPECT_FLOAT_EQ (dialog->field.getFont ().getHeight (), appFont (14.0f).getHeight ())
            << "the typed number follows the scale: " << percent;
        // The gap between the buttons is 8 px at 100 % and 16 px at 200 %, and the right margin
        // below grows from 18 to 36 px. One pixel of tolerance absorbs rounding to whole
        // coordinates.
        EXPECT_NEAR (dialog->applyButton.getRight () + 8.0f * percent / 100, (float) dialog->cancelButton.getX (),
                     1.0f);
        EXPECT_NEAR ((float) dialog->cancelButton.getRight (), layout.panel.getRight () - 18.0f * percent / 100, 1.0f);
        const auto image = test::paintWindow (*dialog, "pitch-division-" + juce::String (percent) + ".png");
        EXPECT_LT (image.getPixelAt (2, 2).getBrightness (), 0.1f) << "the veil";
        // The readout is in the accent, right of the label row.
        const auto accent = Theme::get ().accent ();
        // Searches the right end of the row, four row heights wide, and stops at the first match.
        // Hue runs from 0 to 1, so 0.08 is about 29 degrees; the brightness limit keeps out dark
        // pixels, whose hue means little.
        bool readout = false;
        const auto row = layout.labelRow.toNearestInt ();
        for (int x = row.getRight () - row.getHeight () * 4; x < row.getRight () && ! readout; ++x)
            for (int y = row.getY (); y < row.getBottom () && ! readout; ++y)
                readout = image.getPixelAt (x, y).getBrightness () > 0.5f
                          && std::abs (image.getPixelAt (x, y).getHue () - accent.getHue ()) < 0.08f;
        EXPECT_TRUE (readout) << percent;

        // Text recognition runs only on the larger picture and only where tesseract is installed;
        // elsewhere the test passes without it.
        if (percent == 200 && juce::File ("/usr/bin/tesseract").existsAsFile ())
        {
            const auto panel = image.getClippedImage (layout.panel.toNearestInt ());
            const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("pitch-division-ocr.png");
            // A JUCE FileOutputStream appends to an existing file, so an old picture would
            // otherwise stay in front of the new one.
            file.deleteFile ();
            {
                // The inner block closes the stream, which flushes the picture to disk before it
                // is read back.
                juce::FileOutputStream out (file);
                juce::PNGImageFormat ().writeImageToStream (panel, out);
            }
            const auto text = test::readPictureText (file, "6");
            for (const auto* expected : {"Custom Pitch Division", "DIVISIONS PER OCTAVE", "31-EDO", "12 is standard"})
                EXPECT_TRUE (text.contains (expected)) << expected << " in:\n" << text;
        }
    }
    EXPECT_GE (dialog->computeLayout ().panel.getWidth (), 380.0f);
    {
        // Neither setSize nor resized is called here: computeLayout must pick up the current scale
        // itself, giving at least 380 * 2 = 760.
        test::ScopedUiScale scaled (200);
        EXPECT_GE (dialog->computeLayout ().panel.getWidth (), 760.0f);
    }
}

} // namespace
} // namespace quirkstave

namespace quirkstave
{
// A real window under the X server: a number typed with a stray letter, then Return.
TEST (PitchDivisionWindow, XdotoolTypesTheDivisionAndReturnHandsItOver)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Built without the fixture, so the home, scale and skin are set up here, before the dialog is
    // constructed.
    test::TempHome home;
    test::ScopedUiScale scale{100};
    Theme::get ().setSkinIndex (0);
    PitchDivisionDialog dialog (19);
    std::vector<int> results;
    dialog.onResult = [&results] (int n) { results.push_back (n); };
    const auto shown = screen.show (dialog, {40, 40, 700, 500});

    const auto inField = dialog.field.getLocalBounds ().getCentre ().toFloat ();
    ASSERT_TRUE (screen.click (dialog.field, inField)); // brings the window to the pointer
    // Clears the initial 19 with real key strokes, then types 3, x and 1. The refused x must not
    // disturb the caret, or the 1 would not land after the 3.
    ASSERT_TRUE (
        screen.at (dialog.field, inField, test::Steps ().click ().key ("ctrl+a").key ("BackSpace").type ("3x1")));
    EXPECT_EQ (dialog.field.getText (), "31") << "the letter is refused";
    EXPECT_TRUE (results.empty ());
    // Return is pressed while the text field has the focus and must still close the dialog with
    // the typed number, exactly once.
    ASSERT_TRUE (screen.at (dialog.field, inField, test::Steps ().key ("Return")));
    EXPECT_EQ (results, std::vector<int>{31});
}

} // namespace quirkstave
