#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST (TempHome, RedirectsJuceUserFoldersAndRestoresThem)
{
    const juce::String outerHome = std::getenv ("HOME");
    // The test process already runs inside one; a nested one redirects again.
    EXPECT_TRUE (outerHome.startsWith ("/tmp/quirkstave-home-")) << outerHome;

    juce::File made;
    {
        quirkstave::test::TempHome home;
        made = home.path ();
        EXPECT_TRUE (made.isDirectory ());
        EXPECT_EQ (juce::File ("~").getFullPathName (), made.getFullPathName ());
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (made));
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).isAChildOf (made));
    }

    EXPECT_EQ (juce::String (std::getenv ("HOME")), outerHome);
    EXPECT_FALSE (made.exists ());
}
