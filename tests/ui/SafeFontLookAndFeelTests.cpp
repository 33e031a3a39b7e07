/*
 * Installs the app's look and feel as JUCE's default and checks which typefaces it hands out for
 * the default sans and monospaced names. The test leaves it installed, so later tests in the same
 * process find it there.
 */
#include "ui/SafeFontLookAndFeel.h"
#include "ui/UiFonts.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (SafeFontLookAndFeel, DefaultSansTextUsesTheEmbeddedFaces)
{
    auto& look = SafeFontLookAndFeel::installAsDefault ();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel (), &look);
    EXPECT_EQ (&SafeFontLookAndFeel::installAsDefault (), &look) << "one for the process";

    const juce::Font plain (juce::Font::getDefaultSansSerifFontName (), 14.0f, juce::Font::plain);
    const juce::Font bold (juce::Font::getDefaultSansSerifFontName (), 14.0f, juce::Font::bold);
    EXPECT_EQ (look.getTypefaceForFont (plain), appTypeface ());
    EXPECT_EQ (look.getTypefaceForFont (bold), uiTypeface (UiFace::juraBold));
    // Shows that the embedded face replaces the sans name, not whatever font is asked for.
    const juce::Font mono (juce::Font::getDefaultMonospacedFontName (), 14.0f, juce::Font::plain);
    EXPECT_NE (look.getTypefaceForFont (mono), appTypeface ()) << "other faces are the system's";
}
