#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (AboutExtensions, TheGuideStartsWithTheVersionAndItsSectionsInOrder)
{
    const auto guide = buildDeveloperGuide ("1.2.3.4");
    EXPECT_TRUE (guide.startsWith ("Quirkstave Extensions - developer guide (API level 2, Quirkstave 1.2.3.4)\n"));
    const auto guideAt = guide.indexOf ("\n===== Guide =====\n");
    const auto typesAt = guide.indexOf ("\n===== qvz.d.ts =====\n");
    const auto lastAt = guide.indexOf ("\n===== examples/step-grid/main.js =====\n");
    EXPECT_GT (guideAt, 0);
    EXPECT_GT (typesAt, guideAt);
    EXPECT_GT (lastAt, typesAt);
    EXPECT_EQ (guide.indexOf ("AGENTS.md"), -1);
}

TEST (AboutExtensions, CopyPutsTheGuideOnTheClipboardAndEscapeCloses)
{
    test::ScopedSkin dark (0);
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    int closed = 0;
    page.onClose = [&] { ++closed; };
    page.getCopyButton ().onClick ();
    page.getCopyButton ().onClick ();
    EXPECT_TRUE (page.isGuideCopied ());
    // Read back by another program, as a user's editor would paste it.
    juce::ChildProcess xclip;
    if (xclip.start (juce::StringArray{"xclip", "-o", "-selection", "clipboard"}))
    {
        const auto pasted = xclip.readAllProcessOutput ();
        if (pasted.isNotEmpty ())
        {
            EXPECT_EQ (pasted, buildDeveloperGuide ("0.9.10.6"));
        }
    }
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard (), buildDeveloperGuide ("0.9.10.6"));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closed, 0);
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    const auto image = test::paintOf (page);
    test::writePng (image, "about-extensions");
    // The footer after copying is in the accent.
    int accentPixels = 0;
    const auto accent = Theme::get ().accent ();
    for (int y = 440 - 94; y < 440 - 60; ++y)
        for (int x = 18; x < 540; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            accentPixels += std::abs (p.getGreen () - accent.getGreen ()) < 40 && p.getGreen () > 120;
        }
    EXPECT_GT (accentPixels, 50);

    juce::Component parent;
    parent.setSize (800, 600);
    parent.addAndMakeVisible (page);
    page.setTopLeftPosition (100, 100);
    page.mouseDown (test::mouseAt (page, {200.0f, 52.0f}));
    page.mouseDrag (test::mouseAt (page, {220.0f, 60.0f}, {200.0f, 52.0f}));
    EXPECT_EQ (page.getPosition (), juce::Point<int> (100, 100));
}
