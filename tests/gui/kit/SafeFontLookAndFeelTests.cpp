#include "gui/kit/SafeFontLookAndFeel.h"
#include "gui/kit/UiFonts.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (SafeFontLookAndFeel, IsTheDefaultOnceForTheProcess)
{
    auto& look = installSafeFontLookAndFeel ();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel (), &look);
    EXPECT_EQ (&installSafeFontLookAndFeel (), &look) << "one for the process";

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName (), 14.0f, juce::Font::plain);
    EXPECT_NE (look.getTypefaceForFont (mono), appTypeface ()) << "other faces are the system's";
}

TEST (SafeFontLookAndFeel, ComesBackWhenAnotherTookItsPlace)
{
    auto& look = installSafeFontLookAndFeel ();
    {
        // Another plug-in in the process sets its own default; the next editor brings ours back.
        juce::LookAndFeel_V4 other;
        juce::LookAndFeel::setDefaultLookAndFeel (&other);
        installSafeFontLookAndFeel ();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel (), &look);
        if (&juce::LookAndFeel::getDefaultLookAndFeel () == &other)
            juce::LookAndFeel::setDefaultLookAndFeel (&look); // never leave a dead default behind
    }
    const juce::Font missing ("No Such Face Anywhere", 14.0f, juce::Font::plain);
    EXPECT_NE (look.getTypefaceForFont (missing), nullptr) << "text is drawn whatever the machine has";
}

// Text in the default sans-serif face is drawn in the machine's own sans-serif face where it has
// one, as JUCE's look-and-feel gives it; the embedded face stands in only when it has none.
TEST (SafeFontLookAndFeel, DefaultSansTextIsTheSystemsFaceWhereThereIsOne)
{
    auto& look = installSafeFontLookAndFeel ();
    for (const auto style : {juce::Font::plain, juce::Font::bold})
    {
        const juce::Font font (juce::Font::getDefaultSansSerifFontName (), 14.0f, style);
        const auto system = juce::Font::getDefaultTypefaceForFont (font);
        if (system == nullptr || system->getName ().isEmpty ())
            GTEST_SKIP () << "this machine has no sans-serif face";
        const auto face = look.getTypefaceForFont (font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName (), system->getName ()) << (style == juce::Font::bold ? "bold" : "plain");
    }
}
