/*
 * Checks the guide dialog from its comma-separated advice text to the pixels on its card. The text
 * is split into steps, the steps become the dialog's content component, and painted snapshots show
 * whether that component holds readable words. Closing is driven through the mouse and key
 * handlers directly, so no window has to be on screen.
 */
#include "gui/hosting/MpeGuideDialog.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (MpeGuideDialog, SplitsItsTextIntoTrimmedNumberedSteps)
{
    struct Case
    {
        const char* text;
        juce::StringArray steps;
    };
    // A comma ends a step, outer spaces are trimmed and empty pieces are dropped: " a ,, b ," has
    // a gap in the middle and one at the end, yet gives just "a" and "b". An empty text gives no
    // steps rather than one blank step.
    const Case cases[] = {
        {"Enable MPE in the synth's settings, Set its MPE pitch bend range to 48 (match the MPE pill)",
         {"Enable MPE in the synth's settings", "Set its MPE pitch bend range to 48 (match the MPE pill)"}},
        {"One", {"One"}},
        {" a ,, b ,", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MpeGuideDialog::splitSteps (c.text), c.steps) << c.text;
}

TEST (MpeGuideDialog, ClosesOnceByItsButtonOrEscape)
{
    const test::ScopedUiScale scale (100);
    for (const bool byKey : {false, true})
    {
        MpeGuideDialog dialog ("Surge XT", "Turn on MPE, Set bend to 48");
        dialog.setBounds (0, 0, 900, 600);
        int closes = 0;
        dialog.onClose = [&closes] { ++closes; };
        if (byKey)
            dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            dialog.mouseDown (test::leftClickAt (dialog, dialog.confirmButtonBounds ().getCentre ()));
        // By now the dialog has been closed by one way or the other, so this extra Escape must not
        // call onClose again: a second call would make the count 2.
        dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (closes, 1) << (byKey ? "Escape" : "button");
    }
}

TEST (MpeGuideDialog, PaintsEveryStepInsideTheCardAtBothScales)
{
    for (const int percent : {100, 200})
    {
        const test::ScopedUiScale scale (percent);
        MpeGuideDialog dialog ("Vital", "Click the MPE button in the top bar, Set its pitch bend range to 48, Play");
        // The size grows with the scale, 1000 x 700 at 100 and 2000 x 1400 at 200, so the layout
        // keeps its proportions.
        dialog.setBounds (0, 0, 1000 * percent / 100, 700 * percent / 100);
        ASSERT_EQ (dialog.getSteps ().size (), 3);
        auto* steps = dialog.getContent ();
        ASSERT_NE (steps, nullptr);
        const auto card = dialog.cardBounds ();
        EXPECT_TRUE (card.contains (steps->getBounds ().toFloat ())) << percent;
        // The bound is 42 px at 100 percent and 84 px at 200.
        EXPECT_GT (steps->getHeight (), 3 * 14 * percent / 100) << "three lines at least";

        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds (), true, 1.0f);
        image.getPixelAt (0, 0);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("mpe-guide-" + juce::String (percent) + ".png"));
        if (out.openedOk ())
        {
            // A FileOutputStream opens an existing file at its end, so without the rewind and the
            // truncate a second run would leave the old picture in front of the new one.
            out.setPosition (0);
            out.truncate ();
            png.writeImageToStream (image, out);
        }
        // The steps' area holds text: some pixel there differs from the card behind it.
        const auto area = steps->getBounds ();
        const auto behind = image.getPixelAt (area.getX () - 2, area.getY () - 2);
        int inked = 0;
        for (int y = area.getY (); y < area.getBottom (); y += 2)
            for (int x = area.getX (); x < area.getRight (); x += 2)
                inked += image.getPixelAt (x, y) != behind ? 1 : 0;
        EXPECT_GT (inked, 50) << percent;
    }
}

// The card stays dark in both themes, so the steps' words read light on it in both.
TEST (MpeGuideDialog, StepsReadLightOnTheDarkCardInBothThemes)
{
    const test::ScopedUiScale scale (100);
    for (const int skin : {0, 1})
    {
        const test::ScopedSkin look (skin);
        MpeGuideDialog dialog ("MPE", "Enable MPE in the synth's settings, Set its MPE pitch bend range to 48");
        dialog.setBounds (0, 0, 1000, 700);
        auto* steps = dialog.getContent ();
        ASSERT_NE (steps, nullptr);
        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds (), true, 1.0f);
        const auto area = steps->getBounds ();
        int words = 0; // light, unsaturated pixels: the step texts, not the numbers in the accent
        // Starting 30 px in skips the column of step numbers. A white pixel (brightness 1,
        // saturation 0) counts as a word, while dark text fails the brightness test in either
        // theme.
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX () + 30; x < area.getRight (); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness () > 0.6f && c.getSaturation () < 0.3f)
                    ++words;
        EXPECT_GT (words, 100) << (skin == 0 ? "Dark" : "Light");
    }
}
