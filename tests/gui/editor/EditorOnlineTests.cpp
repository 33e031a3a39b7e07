/*
 * Runs a real editor over a real processor and checks the What's New dialog, its menu labels and
 * the update banner. The tests call the menu handler and the online tick directly, then read the
 * editor's state and painted pixels. They work on process-wide objects (news store, online
 * services, settings), so much of that state is set by hand before the step that reads it.
 */
#include "gui/editor/EditorMenus.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/online/WhatsNewDialog.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "services/online/NewsStore.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"
#include "settings/FirstRun.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Searches sub-menus too and returns the first match; an unknown id gives an empty string, which
// fails a comparison with the expected label.
juce::String menuText (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (it.getItem ().itemID == id)
            return it.getItem ().text;
    return {};
}

/** The label of the top-level sub-menu whose label starts with the given text. */
juce::String subMenuLabel (const juce::PopupMenu& menu, const juce::String& start)
{
    // Without the recursive flag the iterator stays on the top level. The prefix match finds the
    // label with or without a trailing dot.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (it.getItem ().subMenu != nullptr && it.getItem ().text.startsWith (start))
            return it.getItem ().text;
    return {};
}

// Swaps the whole list under the store's own mutex; an empty list takes all news away.
void setNews (std::vector<NewsEntry> entries)
{
    const std::lock_guard<std::mutex> lock (newsStore ().mutex);
    newsStore ().newsEntries = std::move (entries);
}
} // namespace

TEST (EditorOnline, TheFileMenuOpensWhatsNewOnceAndClosingRemovesIt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    NewsEntry entry;
    entry.id = "editor-news";
    entry.title = "Hello";
    setNews ({entry});
    // An id left here as seen would suppress the dot expected below.
    AppSettings::instance ().seenNewsIds.clear ();
    // fromUTF8 is needed because a plain char literal given to juce::String must be ASCII.
    const auto dotted = juce::String::fromUTF8 ("   \xe2\x97\x8f");
    EXPECT_EQ (menuText (editor.getMenus ().buildFileMenu (), 28), "What's New" + dotted) << "the unseen dot";
    EXPECT_EQ (subMenuLabel (editor.getMenus ().buildFileMenu (), "Help"), "Help" + dotted) << "on its sub-menu too";

    // Passes the item's id straight to the handler, so no popup has to open.
    editor.getMenus ().handleFileMenuResult (28);
    auto* dialog = editor.getWhatsNewDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds (), editor.getLocalBounds ());
    EXPECT_EQ (dialog->activeTab, 0) << "news present: the News tab";
    EXPECT_TRUE (editor.isModalOverlayShowing ()) << "hints and the callout hide under it";
    EXPECT_EQ (menuText (editor.getMenus ().buildFileMenu (), 28), "What's New") << "seen once shown";
    EXPECT_EQ (subMenuLabel (editor.getMenus ().buildFileMenu (), "Help"), "Help");
    editor.getMenus ().handleFileMenuResult (28);
    EXPECT_EQ (editor.getWhatsNewDialog (), dialog) << "one dialog at a time";

    editor.setSize (1000, 700);
    EXPECT_EQ (dialog->getBounds (), editor.getLocalBounds ()) << "it follows the window";
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth (), editor.getHeight (), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        test::writePng (image, "editor-whats-new");
        // The backdrop dims the window and the card sits in the middle.
        const auto card = dialog->cardBounds ().toNearestInt ();
        // Three pixels in from the left at mid-height lies on the backdrop, outside the centred
        // card.
        EXPECT_LT (image.getPixelAt (3, editor.getHeight () / 2).getBrightness (), 0.35f);
        EXPECT_EQ (image.getPixelAt (card.getCentreX (), card.getBottom () - 3).getAlpha (), 255);
    }
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor.getWhatsNewDialog (), nullptr);
    // The pointer serves only as an address to compare after the close; it is not dereferenced.
    EXPECT_EQ (editor.getIndexOfChildComponent (dialog), -1);
    EXPECT_FALSE (editor.isModalOverlayShowing ());
    // Lets messages posted by the close run while the editor still exists.
    test::pumpMessages (50);
    setNews ({});
    AppSettings::instance ().seenNewsIds.clear ();
}

TEST (EditorOnline, TheTickShowsTheBannerOnceANewerVersionIsKnown)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    EXPECT_FALSE (editor.getUpdateBanner ().isVisible ());
    editor.tickOnlineServices ();
    EXPECT_FALSE (editor.getUpdateBanner ().isVisible ());
    EXPECT_TRUE (newsStore ().fetchStarted.load ()) << "the tick starts the downloads";
    // Set by hand, so the result does not hang on a download.
    onlineServices ().updateAvailable = true;
    EXPECT_TRUE (editor.tickOnlineServices ());
    EXPECT_TRUE (editor.getUpdateBanner ().isVisible ());
    EXPECT_EQ (editor.getUpdateBanner ().getWidth (), editor.getWidth ());
    EXPECT_GT (editor.getUpdateBanner ().getHeight (), 0);
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth (), editor.getHeight (), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        test::writePng (image, "editor-update-banner");
        const auto b = editor.getUpdateBanner ().getBounds ();
        EXPECT_EQ (image.getPixelAt (b.getCentreX (), b.getY () + 2), juce::Colour (0xff0f172a)) << "the banner's fill";
    }
    onlineServices ().updateAvailable = false;
    // With the flag off again a tick leaves the banner up: showing it is one-way.
    editor.tickOnlineServices ();
    EXPECT_TRUE (editor.getUpdateBanner ().isVisible ()) << "never hidden again";
}

TEST (EditorOnline, AtStartUpWhatsNewOpensForANewVersionButNotOnAFirstRun)
{
    auto& settings = AppSettings::instance ();
    const bool firstRun = settingsFileWasNew ();
    for (const bool first : {true, false})
    {
        noteSettingsFileWasNew (first);
        settings.lastSeenWhatsNewVersion = "0.9.9";
        settings.showWhatsNewOnStartup = true;
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        editor.tickOnlineServices ();
        EXPECT_EQ (editor.getWhatsNewDialog (), nullptr) << "not before 1400 ms";
        juce::Thread::sleep (1450);
        // The sleep dispatches no messages, so this tick is the one that finds the delay over.
        editor.tickOnlineServices ();
        EXPECT_EQ (editor.getWhatsNewDialog () != nullptr, ! first) << first;
        // Recorded in both passes: a first run marks the version as seen without opening the
        // dialog.
        EXPECT_EQ (settings.lastSeenWhatsNewVersion, "0.9.10.6");
        if (auto* dialog = editor.getWhatsNewDialog ())
            dialog->closeDialog ();
        // Acted once: the same editor does not open it again.
        settings.lastSeenWhatsNewVersion = "0.9.9";
        editor.tickOnlineServices ();
        EXPECT_EQ (editor.getWhatsNewDialog (), nullptr);
        test::pumpMessages (30);
    }
    noteSettingsFileWasNew (firstRun);
}
