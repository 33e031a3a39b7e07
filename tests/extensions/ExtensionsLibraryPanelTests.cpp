/*
 * Tests the extensions library: the words and badges made for an item, then the panel that lays
 * items out and reports clicks, keys and drops through callbacks. Tests put LibraryItem values
 * straight into panel.itemsView and call layoutItems, which works out the bounds that are then
 * measured or clicked. Mouse and key handlers are called directly, without a real window. Text
 * changes and notice expiry need the message loop, so those tests pump it. Pictures are saved as
 * PNG files, and one test has Tesseract read them back.
 */
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/extensions/library/LibraryItemsView.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
LibraryItem itemNamed (const juce::String& name)
{
    LibraryItem item;
    item.id = name.toLowerCase ().replaceCharacter (' ', '-');
    item.name = name;
    return item;
}

// Runs the message loop for ms milliseconds so that timers and posted messages are handled;
// without it they would stay queued while the test runs.
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}
} // namespace

TEST (LibraryItems, StatusWordsFollowTheirOrder)
{
    struct Case
    {
        bool online;
        juce::String indexStatus, localState, withdrawn, update;
        int tools;
        juce::String badge, action;
        bool hasUpdate;
    };
    // The rows fix which state wins. An online item goes by indexStatus. A local one goes by
    // localState, then withdrawal, then update, then tool count: the row with changed, gone and
    // 2.0 shows CHANGED - REVIEW and reports no update. A tool count gives action words but no
    // badge.
    const Case cases[] = {
        {true, "", "", "", "", 0, "", "Install", false},
        {true, "installed", "", "", "", 0, "INSTALLED", "Installed", false},
        {true, "review", "", "", "", 0, "INSTALLED - REVIEW", "Installed - review", false},
        {true, "update", "", "", "2.0", 0, "UPDATE TO 2.0", "Update to 2.0", true},
        {true, "newer", "", "", "", 0, "NEEDS NEWER QUIRKSTAVE", "Needs newer Quirkstave", false},
        {false, "", "error", "", "", 0, "ERROR", "Error", false},
        {false, "", "changed", "gone", "2.0", 0, "CHANGED - REVIEW", "Changed", false},
        {false, "", "review", "", "", 0, "NEW - REVIEW", "Review", false},
        {false, "", "", "gone", "2.0", 0, "WITHDRAWN", "Withdrawn", false},
        {false, "", "", "", "2.0", 0, "UPDATE TO 2.0", "Update to 2.0", true},
        {false, "", "", "", "", 1, "", "1 tool", false},
        {false, "", "", "", "", 3, "", "3 tools", false},
    };
    for (const auto& c : cases)
    {
        LibraryItem item;
        item.online = c.online;
        item.indexStatus = c.indexStatus;
        item.localState = c.localState;
        item.withdrawnReason = c.withdrawn;
        item.updateVersion = c.update;
        item.toolCount = c.tools;
        EXPECT_EQ (statusBadgeText (item), c.badge) << c.indexStatus << c.localState;
        EXPECT_EQ (statusActionText (item), c.action) << c.indexStatus << c.localState;
        EXPECT_EQ (item.hasUpdate (), c.hasUpdate) << c.indexStatus << c.localState;
    }
    // The parts between separators give their first letters in upper case; a name of separators
    // alone falls back to a question mark.
    EXPECT_EQ (libraryInitials ("velocity-shape"), "VS");
    EXPECT_EQ (libraryInitials (" -_ "), "?");
    LibraryItem meta;
    meta.author = "Ann";
    meta.version = "1.2";
    EXPECT_EQ (libraryMetaLine (meta), juce::String (juce::CharPointer_UTF8 ("Ann  \xc2\xb7  v1.2")));
}

TEST (LibraryPanel, TheGridAndListLayoutsFollowTheVisibleWidth)
{
    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    for (int i = 0; i < 3; ++i)
        panel.itemsView.items.push_back (itemNamed ("Card " + juce::String (i)));
    struct Case
    {
        int visible, columns, width;
    };
    // The side margins take 32 and the gap between cards 14, so 500 gives (500 - 32 - 14) / 2 =
    // 227. At 486 two cards are 220 wide; at 485 they would be 219, so one column of 485 - 32 =
    // 453 is used.
    for (const auto& c : {Case{500, 2, 227}, Case{485, 1, 453}, Case{486, 2, 220}, Case{200, 1, 168}})
    {
        // A height of 2000 holds all three cards, so no vertical scroll bar takes away from the
        // width.
        panel.getViewport ().setSize (c.visible, 2000);
        panel.layoutItems ();
        const auto& cards = panel.itemsView.cardBounds;
        ASSERT_EQ (cards.size (), 3u);
        EXPECT_EQ (cards[0].getWidth (), c.width) << c.visible;
        EXPECT_EQ (cards[0].getHeight (), c.width * 9 / 16 + 76) << c.visible;
        EXPECT_EQ (cards[1].getY () == cards[0].getY (), c.columns > 1) << c.visible;
    }
    panel.getViewport ().setSize (500, 2000);
    panel.layoutItems ();
    // The column step is 227 + 14 = 241. The row step is the card height, 227 * 9 / 16 = 127 in
    // whole numbers plus 76, and the gap of 14, which makes 217.
    EXPECT_EQ (panel.itemsView.cardBounds[1].getX () - panel.itemsView.cardBounds[0].getX (), 241);
    EXPECT_EQ (panel.itemsView.cardBounds[2].getY () - panel.itemsView.cardBounds[0].getY (), 217);
    panel.itemsView.gridMode = false;
    panel.layoutItems ();
    EXPECT_EQ (panel.itemsView.cardBounds[1], juce::Rectangle<int> (16, 76, 500 - 32, 54));
    panel.itemsView.items.clear ();
    panel.layoutItems ();
    EXPECT_EQ (panel.itemsView.getHeight (), 120);
}

TEST (LibraryPanel, APanel700WideKeepsItsSixButtonsOnOneRowAboveTheBottom)
{
    ExtensionsLibraryPanel panel;
    panel.setSize (700, 520);
    // At 100 %: the left row (18, H - 44, W - 264) and the right row (W - 246, H - 44, 228); the
    // viewport H - 154 high.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel.getButton (i).getY (), 520 - 44) << panel.getButton (i).text;
    EXPECT_EQ (panel.getViewport ().getHeight (), 520 - 154);
    // Buttons 0 to 3 form the left row. Its limit, 18 + 436 = 454, is also where the right row
    // starts, 700 - 246, so a wider left row would run into it.
    EXPECT_LE (panel.getButton (3).getRight (), 18 + 700 - 264);
    EXPECT_EQ (panel.getButton (5).getRight (), 700 - 18);
    EXPECT_EQ (panel.getButton (0).getX (), 18);
    EXPECT_LT (panel.getButton (0).getWidth (), 140) << "the left row's buttons narrow to fit it";
    EXPECT_EQ (panel.getButton (4).getWidth (), 132) << "the right row fits as it is";
}

TEST (LibraryPanel, FilterStateSourceNoticesDropsAndKeys)
{
    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    int changes = 0;
    panel.onFiltersChanged = [&] { ++changes; };
    // The last argument is the category index, held to the list: 7 with three names becomes 2, and
    // 5 with one name becomes 0. The box's ids are one higher than the index, since a ComboBox
    // keeps 0 for no selection.
    panel.setFilterState (1, 1, {"All", "Drums", "Bass"}, 7);
    EXPECT_EQ (panel.categoryIndex, 2);
    EXPECT_FALSE (panel.itemsView.gridMode);
    EXPECT_EQ (panel.getCategoryBox ().getSelectedId (), 3);
    panel.setFilterState (0, 0, {"All"}, 5);
    EXPECT_EQ (panel.categoryIndex, 0);
    EXPECT_EQ (changes, 0) << "set from outside: no callbacks";

    // Set by hand so that the reset can be seen. A new source puts the category back to 0, because
    // the index belongs to the old source's list, and reports the change once.
    panel.categoryIndex = 1;
    panel.getSourcePills ().setSelected (1);
    EXPECT_EQ (panel.source, 1);
    EXPECT_EQ (panel.categoryIndex, 0);
    EXPECT_FALSE (panel.getStarPills ().isVisible ());
    EXPECT_EQ (changes, 1);
    panel.categoryIndex = 1;
    panel.setSource (1);
    EXPECT_EQ (panel.categoryIndex, 1) << "the same source keeps the category";

    // A drop must be one file whose name ends in .zip, in upper or lower case; two zips are
    // refused together.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({"/tmp/a.ZIP"}));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({"/tmp/a.zip", "/tmp/b.zip"}));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({"/tmp/a.ZIP.txt"}));
    juce::File dropped;
    panel.onZipDropped = [&] (const juce::File& f) { dropped = f; };
    panel.fileDragEnter ({"/tmp/a.zip"}, 0, 0);
    EXPECT_TRUE (panel.isDropHovering ());
    panel.filesDropped ({"/tmp/a.zip"}, 0, 0);
    EXPECT_FALSE (panel.isDropHovering ());
    EXPECT_EQ (dropped, juce::File ("/tmp/a.zip"));

    int closes = 0;
    panel.onClose = [&] { ++closes; };
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);

    panel.summaryText = "summary";
    panel.showNotice ("first");
    // The check falls about 3.3 s after the first notice and 2.3 s after the second. It proves its
    // point when a notice lasts between those times, so that the first has run out and the second
    // hasn't.
    pump (1000);
    panel.showNotice ("second");
    pump (2300);
    EXPECT_EQ (panel.noticeText, "second") << "the first notice's expiry leaves the newer one";
    test::pumpUntil ([&] { return panel.noticeText.isEmpty (); });
    EXPECT_TRUE (panel.noticeText.isEmpty ());
}

TEST (LibraryPanel, TheToggleAndTheCardsReportTheirClicks)
{
    ViewToggle toggle;
    toggle.setSize (72, 32);
    int changes = 0;
    toggle.onChange = [&] { ++changes; };
    // The point (2, 2) is outside segmentBounds (0), and a click that misses that segment counts
    // as the list.
    toggle.mouseDown (test::mouseAt (toggle, {2.0f, 2.0f}));
    EXPECT_EQ (toggle.mode, 1) << "the border selects the list";
    toggle.mouseDown (test::mouseAt (toggle, toggle.segmentBounds (0).getCentre ()));
    EXPECT_EQ (toggle.mode, 0);
    EXPECT_EQ (changes, 2);

    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    auto online = itemNamed ("Online one");
    online.online = true;
    online.indexStatus = "update";
    online.updateVersion = "2";
    panel.itemsView.items = {itemNamed ("Installed one"), online};
    panel.layoutItems ();
    juce::StringArray calls;
    panel.onStarClick = [&] (int i) { calls.add ("star " + juce::String (i)); };
    panel.onActionClick = [&] (int i) { calls.add ("action " + juce::String (i)); };
    panel.onItemClick = [&] (int i, juce::Rectangle<int>)
    { calls.add ("item " + juce::String (i) + (panel.itemsView.popupClick ? " popup" : "")); };
    auto& view = panel.itemsView;
    // A star click counts for the installed item, but on the online one the same spot falls
    // through to the card. A left click on the badge is the action, while a right click there
    // reports the card, with popupClick set during the callback.
    view.mouseDown (test::mouseAt (view, view.starBounds[0].getCentre ().toFloat ()));
    view.mouseDown (test::mouseAt (view, view.starBounds[1].getCentre ().toFloat ()));
    const auto badge = view.actionBounds (1).getCentre ().toFloat ();
    view.mouseDown (test::mouseAt (view, badge));
    view.mouseDown (test::mouseAt (view, badge, badge, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (calls, juce::StringArray ({"star 0", "item 1", "action 1", "item 1 popup"}));

    test::ScopedSkin dark (0);
    for (auto grid : {true, false})
    {
        view.gridMode = grid;
        panel.layoutItems ();
        test::writePng (test::paintOf (panel), grid ? "library-grid" : "library-list");
    }
}

namespace
{
juce::String readByTesseract (const juce::Image& image, const juce::String& name)
{
    test::writePng (image, name);
    // This path has to match the place where writePng puts its files.
    const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    return test::readPictureText (file);
}
} // namespace

// The cards as a person reads them at 200 %: names, the grid's badge and the list's action words.
TEST (LibraryPanel, TesseractReadsTheCardsNamesBadgesAndActions)
{
    test::ScopedSkin dark (0);
    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    auto update = itemNamed ("Velocity Shaper");
    update.author = "Ann";
    update.version = "1.2";
    update.updateVersion = "2.0";
    auto broken = itemNamed ("Groove Brush");
    broken.localState = "error";
    broken.errorMessage = "main.js line 3: missing bracket";
    panel.itemsView.items = {update, broken};
    panel.layoutItems ();
    const auto gridImage = test::paintOf (panel, 2.0f);
    const auto grid = readByTesseract (gridImage, "library-cards-ocr-grid");
    for (const char* word : {"Velocity Shaper", "Groove Brush", "UPDATE TO 2.0", "missing bracket", "Extensions"})
        EXPECT_TRUE (grid.contains (word)) << word << " in: " << grid;
    // The small red ERROR badge is below what the reader takes in: its outline is probed instead.
    const auto& view = panel.itemsView;
    const auto card = view.cardBounds[1].toFloat ();
    // The badge sits in the card's 16:9 picture (0.5625 is 9 / 16), taken 1 in from the card's
    // edges. The result is in the view's coordinates, so the positions of the view and the
    // viewport are added to reach the panel's.
    const auto badge = statusBadgeBounds (broken, {card.getX () + 1.0f, card.getY () + 1.0f, card.getWidth () - 2.0f,
                                                   card.getWidth () * 0.5625f - 2.0f})
                       + view.getPosition ().toFloat () + panel.getViewport ().getPosition ().toFloat ();
    // The image is drawn at scale 2, so coordinates double; the extra 1 moves the probe off the
    // edge and into the outline's stroke.
    EXPECT_EQ (gridImage.getPixelAt ((int) (badge.getCentreX () * 2.0f), (int) (badge.getY () * 2.0f + 1.0f)),
               juce::Colour (0xffef4444));
    panel.itemsView.gridMode = false;
    panel.layoutItems ();
    const auto list = readByTesseract (test::paintOf (panel, 2.0f), "library-cards-ocr-list");
    for (const char* word : {"Velocity Shaper", "Update to 2.0", "Groove Brush", "missing bracket"})
        EXPECT_TRUE (list.contains (word)) << word << " in: " << list;
}

TEST (LibraryPanel, EachControlReachesItsCallback)
{
    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    juce::StringArray calls;
    panel.onFiltersChanged = [&] { calls.add ("filters:" + panel.query + ":" + juce::String (panel.categoryIndex)); };
    panel.getSearchBox ().setText ("drum", true);
    // The editor posts its text change as a message, which arrives during the pump. That first
    // report is then cleared, to leave the one for the emptied box.
    pump (50);
    calls.clear ();
    panel.getSearchBox ().setText ({}, true);
    pump (50);
    EXPECT_EQ (calls, juce::StringArray ("filters::0")) << "clearing the search reports once, with no text";

    panel.setFilterState (0, 0, {"All", "Drums"}, 1);
    calls.clear ();
    // Drums is selected beforehand, so choosing id 1, which is index 0, is a real change and gets
    // reported.
    panel.getCategoryBox ().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (calls, juce::StringArray ("filters::0")) << "the first category is no selection";

    const char* names[] = {"zip", "folder", "guide", "reload", "online", "close"};
    panel.onInstallFromZip = [&] { calls.add ("zip"); };
    panel.onOpenFolder = [&] { calls.add ("folder"); };
    panel.onDeveloperGuide = [&] { calls.add ("guide"); };
    panel.onReload = [&] { calls.add ("reload"); };
    panel.onBrowseOnline = [&] { calls.add ("online"); };
    panel.onClose = [&] { calls.add ("close"); };
    const juce::StringArray texts{juce::String (juce::CharPointer_UTF8 ("Install from Zip\xe2\x80\xa6")),
                                  "Open Folder",
                                  "Developer Guide",
                                  "Reload",
                                  "Browse Online",
                                  "Close"};
    // names, texts and the button numbers share one order. calls is emptied each round, so a
    // button that also fired another callback would fail.
    for (int i = 0; i < 6; ++i)
    {
        calls.clear ();
        EXPECT_EQ (panel.getButton (i).text, texts[i]);
        panel.getButton (i).onClick ();
        EXPECT_EQ (calls, juce::StringArray (names[i])) << texts[i];
    }
}
