/*
 * Paints the update banner and the what's-new dialog into images, sends them made-up clicks and
 * keys, and checks geometry, pixels and stored state. The dialog reads two objects shared by the
 * whole process, the news store and the AppSettings instance, so a test fills them before it
 * builds a view and empties the store again when done. Hooks such as openAddress and onClose are
 * replaced by lambdas that record the call, so a click is judged by what it asked for. Sizes are
 * set before bounds are read, because the layout follows the size.
 */
#include "gui/online/UpdateBanner.h"
#include "gui/online/WhatsNewDialog.h"
#include "services/online/NewsStore.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// Keeps JUCE's GUI side running for the whole test run. The initialiser is held by pointer so that
// it starts in SetUp and ends in TearDown, not during static construction and destruction.
class OnlineViewEnvironment : public ::testing::Environment
{
public:
    void SetUp () override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> (); }
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// The variable exists so that registration happens during static initialisation, before the tests
// run. GoogleTest owns the object from here on and deletes it, so nothing in this code may.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new OnlineViewEnvironment);

// Paints the component with its children into a cleared image of the same size, so pixel (x, y) is
// the component's own point (x, y). The component needs a size first.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// A plain hover: no button held, no clicks, no drag, and the press position equal to the current
// one.
juce::MouseEvent moveAt (juce::Component& c, juce::Point<float> at)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, at, juce::ModifierKeys (), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 0,
                             false);
}

// Replaces the whole list under the store's lock. The mutex is not recursive, so a caller must not
// already hold it.
void setNews (std::vector<NewsEntry> entries)
{
    const std::lock_guard<std::mutex> lock (newsStore ().mutex);
    newsStore ().newsEntries = std::move (entries);
}
} // namespace

TEST (UpdateBannerView, StripButtonTitleAndAClickAnywhereOpensTheDownloadPage)
{
    test::ScopedUiScale scale (100);
    OnlineServices services;
    UpdateBanner banner (services);
    juce::StringArray opened;
    banner.openAddress = [&] (const juce::String& a) { opened.add (a); };
    banner.setSize (900, 26);
    const auto image = paintOf (banner);
    test::writePng (image, "update-banner");
    // In a strip 26 high, a button 18 high starts at (26 - 18) / 2 = 4.
    EXPECT_EQ (banner.buttonBounds.getWidth (), 88.0f);
    EXPECT_EQ (banner.buttonBounds.getHeight (), 18.0f);
    EXPECT_EQ (banner.buttonBounds.getY (), 4.0f);
    EXPECT_EQ (image.getPixelAt (1, 13), Theme::get ().accent ()) << "the accent edge";
    // Row 2 lies above the button's top at 4, so this is plain background wherever the button
    // sits.
    EXPECT_EQ (image.getPixelAt (600, 2), juce::Colour (0xff0f172a));
    EXPECT_LE (banner.buttonBounds.getRight (), 900.0f - 8.0f);

    banner.mouseDown (test::leftClickAt (banner, {30.0f, 10.0f}));
    ASSERT_EQ (opened.size (), 1);
    EXPECT_EQ (opened[0], downloadPageUrl (services));

    banner.mouseMove (moveAt (banner, banner.buttonBounds.getCentre ()));
    EXPECT_TRUE (banner.buttonHovered);
    // The sample point is 30 left of the centre of a button 88 wide, so 14 inside its left edge,
    // and 2 below its top.
    const auto hovered = paintOf (banner);
    EXPECT_NE (hovered.getPixelAt ((int) banner.buttonBounds.getCentreX () - 30, 6),
               image.getPixelAt ((int) banner.buttonBounds.getCentreX () - 30, 6))
        << "the hovered face is the accent";

    // Narrow: the button stays inside, short of the right edge.
    banner.setSize (200, 26);
    paintOf (banner);
    EXPECT_LE (banner.buttonBounds.getRight (), 200.0f - 8.0f);
}

TEST (WhatsNewView, GeometryTabsAndClosingRecordWhatWasSeen)
{
    test::ScopedUiScale scale (100);
    // Must come before the dialog is built, since the opening tab is already chosen when the
    // constructor returns.
    setNews ({});
    auto& settings = AppSettings::instance ();
    // Starts empty so that the version found after Escape must have been written by this dialog.
    settings.lastSeenWhatsNewVersion = "";
    {
        WhatsNewDialog dialog (true, programVersionText);
        EXPECT_EQ (dialog.activeTab, 1) << "no news: Release Notes";
        // The card takes 92 % of the width up to 680: 739 gives 679.88, still under the cap, while
        // 740 would give 680.8 and is cut to 680.
        dialog.setSize (739, 700);
        EXPECT_FLOAT_EQ (dialog.cardBounds ().getWidth (), 739.0f * 0.92f);
        dialog.setSize (740, 608);
        EXPECT_FLOAT_EQ (dialog.cardBounds ().getWidth (), 680.0f);
        EXPECT_FLOAT_EQ (dialog.cardBounds ().getHeight (), 608.0f * 0.92f);
        dialog.setSize (1000, 700);
        EXPECT_TRUE (dialog.getNotesViewport ().isVisible ());
        EXPECT_FALSE (dialog.getNewsViewport ().isVisible ());

        auto& notes = dialog.getNotesContent ();
        ASSERT_EQ (notes.versions.size (), 1u);
        EXPECT_TRUE (notes.expanded[0]);
        EXPECT_EQ (notes.sectionExpanded[0], (std::vector<bool>{true, false, false}));
        test::writePng (paintOf (dialog), "whats-new-notes");

        // The handler just counts, so the dialog stays alive and can be asked to close again by
        // the backdrop click.
        int closes = 0;
        dialog.onClose = [&] { ++closes; };
        EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
        EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (closes, 1);
        EXPECT_EQ (settings.lastSeenWhatsNewVersion, "0.9.10.6");

        const auto card = dialog.cardBounds ();
        dialog.mouseDown (test::leftClickAt (dialog, card.getCentre ()));
        EXPECT_EQ (closes, 1) << "inside the card, on no part";
        dialog.mouseDown (test::leftClickAt (dialog, {2.0f, 2.0f}));
        EXPECT_EQ (closes, 2) << "the backdrop closes";

        const bool startup = settings.showWhatsNewOnStartup;
        dialog.mouseDown (test::leftClickAt (dialog, dialog.startupCheckBoxBounds ().getCentre ()));
        EXPECT_NE (settings.showWhatsNewOnStartup, startup);
        // Read back from disk, so a change made in memory alone would not pass.
        const auto saved = juce::JSON::parse (settings.getSettingsFile ().loadFileAsString ());
        EXPECT_EQ ((bool) saved["showWhatsNewOnStartup"], ! startup) << "saved at the click";
        settings.set (&AppSettings::showWhatsNewOnStartup, startup);
    }

    // News present: the News tab opens and marks everything seen at once.
    NewsEntry entry;
    entry.id = "n1";
    entry.title = "A new sampler";
    entry.body = "It plays.";
    entry.ctaLabel = "Read";
    entry.ctaUrl = "https://www.quirkstave.example/n1";
    entry.dateLabel = "June";
    setNews ({entry});
    // Without this an id left in the shared settings could make the entry count as seen already.
    settings.seenNewsIds.clear ();
    EXPECT_EQ (newsStore ().unseenCount (), 1);
    {
        WhatsNewDialog dialog (true, programVersionText);
        EXPECT_EQ (dialog.activeTab, 0);
        EXPECT_EQ (newsStore ().unseenCount (), 0);
        dialog.setSize (900, 700);
        auto& news = dialog.getNewsContent ();
        ASSERT_EQ (news.ctaBounds.size (), 1u);
        const auto b = news.ctaBounds[0];
        EXPECT_EQ (b.getHeight (), 28.0f);
        // A row is a pair of top and height. For a row at 10 with height 120 the button would end
        // at 10 + 120 - 14 = 116.
        EXPECT_FLOAT_EQ (b.getBottom (), news.rowBounds[0].first + news.rowBounds[0].second - 14.0f);
        juce::StringArray opened;
        news.openAddress = [&] (const juce::String& a) { opened.add (a); };
        news.mouseDown (test::leftClickAt (news, b.getCentre ()));
        EXPECT_EQ (opened, juce::StringArray (entry.ctaUrl));
        test::writePng (paintOf (dialog), "whats-new-news");
    }
    settings.seenNewsIds.clear ();
    setNews ({});
}

TEST (WhatsNewView, NotesOpenTheCurrentAndTheFirstNewerVersion)
{
    test::ScopedUiScale scale (100);
    NewsStore& store = newsStore ();
    const auto version = [] (const char* v, int items)
    {
        ReleaseNoteVersion r;
        r.version = v;
        ReleaseNoteSection section;
        section.title = "Added";
        for (int i = 0; i < items; ++i)
            section.items.add ("Faster export: twice as quick");
        r.sections = {section};
        return r;
    };
    {
        // The lock ends with this block, so the view is built without it; one thread cannot take a
        // std::mutex twice.
        const std::lock_guard<std::mutex> lock (store.mutex);
        store.releaseNoteVersions = {version ("0.9.11", 1), version ("0.9.10.7", 1), version ("0.9.10.6", 2),
                                     version ("0.9.10.06", 1)};
    }
    WhatsNewDialog::NotesContent notes (programVersionText);
    EXPECT_EQ (notes.expanded, (std::vector<bool>{true, false, true, false}));
    notes.layoutRows (600);
    EXPECT_FALSE (notes.updateButtons[0].isEmpty ());
    EXPECT_FALSE (notes.updateButtons[1].isEmpty ());
    EXPECT_TRUE (notes.updateButtons[2].isEmpty ());
    EXPECT_TRUE (notes.updateButtons[3].isEmpty ()) << "equal in value is not newer";
    const int before = notes.getHeight ();
    // A click on the second version's header opens it and the view grows.
    for (const auto& row : notes.rows)
        if (row.version == 1 && row.section < 0)
        {
            notes.mouseDown (test::leftClickAt (notes, row.bounds.getCentre ()));
            // Leaving at once means the loop does not go on over rows that the click may have laid
            // out again.
            break;
        }
    EXPECT_TRUE (notes.expanded[1]);
    EXPECT_GT (notes.getHeight (), before);
    notes.setSize (600, notes.getHeight ());
    test::writePng (paintOf (notes), "whats-new-versions");
    const std::lock_guard<std::mutex> lock (store.mutex);
    store.releaseNoteVersions.clear ();
}

TEST (WhatsNewView, PictureHeightsAndTheEmptyNews)
{
    // The height follows the picture's proportions within limits. At width 300, 2000x100 would
    // give 15 and is raised to 40, 100x400 would give 1200 and is cut to 225, and 300x150 keeps
    // its 150.
    struct Case
    {
        int w, h;
        float width, expected;
    } cases[] = {
        {2000, 100, 300.0f, 40.0f}, {100, 400, 300.0f, 225.0f}, {1, 10, 300.0f, 225.0f}, {300, 150, 300.0f, 150.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (newsImageHeight (juce::Image (juce::Image::RGB, c.w, c.h, false), c.width), c.expected)
            << c.w << "x" << c.h;
    setNews ({});
    WhatsNewDialog::NewsContent news;
    news.layout (500);
    EXPECT_EQ (news.getHeight (), 140);
    EXPECT_EQ (news.ctaIndexAt ({10.0f, 10.0f}), -1);
}

} // namespace quirkstave
