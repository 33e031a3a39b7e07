/*
 * Drives the roll's extension support from files on disk to menu entries and open panels. The
 * tests write manifests into the extensions folder, have the roll build its note menu, and pass
 * item ids to handleExtensionMenuCommand. Ids from 30000 to 30993 stand for tools in the order of
 * the menu, while some ids above them are the menu's own commands. Scripts are replaced by a
 * function that records events and returns a fixed reply.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/panels/ExtensionPanel.h"
#include "extensions/panels/KnobField.h"
#include "roll/PianoRollEditor.h"
#include "settings/Folders.h"
#include "tests/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct ExtensionsFixture : test::RollFixture
{
    juce::File folder = documentsDataFolder ().getChildFile ("Extensions");

    // Emptied before the test as well as after it, since the folder has a fixed place and a run
    // that was cut short may have left extensions behind.
    ExtensionsFixture () { folder.deleteRecursively (); }
    ~ExtensionsFixture () override { folder.deleteRecursively (); }

    // The tools text goes into the manifest as it is, so it must be a complete JSON array. The id
    // serves as folder name too.
    void writeExtension (const juce::String& id, const juce::String& tools)
    {
        const auto dir = folder.getChildFile (id);
        dir.createDirectory ();
        dir.getChildFile ("manifest.json")
            .replaceWithText ("{\"id\":\"" + id + "\",\"name\":\"" + id + " tools\",\"tools\":" + tools + "}");
    }

    std::vector<std::pair<int, juce::String>> extensionItems (juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> items;
        // The true makes the iterator enter submenus, so entries are found at whatever depth they
        // sit.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
            if (it.getItem ().itemID >= 30000)
                items.emplace_back (it.getItem ().itemID, it.getItem ().text);
        return items;
    }
};

// Three tools, of which two ask for a place in the note menu. The one without noteMenu takes up no
// id, which makes "go" 30001 and not 30002.
const char* shapeTool = R"([{"id":"shape","title":"Shape Velocities","noteMenu":true,
    "controls":[{"type":"knob","id":"amount","label":"Amount","max":10,"value":2}]},
    {"id":"hidden","title":"Not in the menu"},{"id":"go","title":"Go","command":true,"noteMenu":true}])";
} // namespace

TEST_F (ExtensionsFixture, TheNoteMenuListsEntriesAndTheirIdsOpenTheToolPanel)
{
    writeExtension ("a.velocity", shapeTool);
    juce::PopupMenu menu;
    roll.addExtensionNoteMenuItems (menu);
    const auto items = extensionItems (menu);
    ASSERT_EQ (items.size (), 2u);
    EXPECT_EQ (items[0], std::make_pair (30000, juce::String ("Shape Velocities...")));
    EXPECT_EQ (items[1], std::make_pair (30001, juce::String ("Go")));
    // The first load stars what it found.
    EXPECT_EQ (starredExtensionIds (loadLibraryState ()), juce::StringArray ("a.velocity"));

    juce::StringArray events;
    roll.extensions.runScript = [&] (const juce::var&, const juce::var& event, juce::String&)
    {
        events.add (event["type"].toString ());
        // The same reply answers both "open" and "change". On opening it lifts the knob from its
        // default of 2 to 3.
        return juce::JSON::parse (R"({"status":"shaped","set":{"amount":3}})");
    };
    EXPECT_TRUE (roll.handleExtensionMenuCommand (30000));
    ASSERT_TRUE (roll.hasOpenToolPanel ());
    auto* panel = roll.extensions.getToolPanel ();
    EXPECT_EQ (panel->getParentComponent (), &roll);
    EXPECT_EQ (events, juce::StringArray ("open"));
    EXPECT_EQ (panel->getStatusText (), "shaped");
    EXPECT_DOUBLE_EQ ((double) panel->values["amount"], 3.0);

    dynamic_cast<KnobField*> (panel->widgetFor ("amount"))->setValue (7.0);
    EXPECT_EQ (events, juce::StringArray ({"open", "change"}));

    // Closing remembers the values; the next opening starts from them.
    roll.extensions.runScript = nullptr;
    roll.closeToolPanel (false);
    EXPECT_FALSE (roll.hasOpenToolPanel ());
    // The knob was moved to 7, but the reply to that change set it to 3 again, and 3 is what gets
    // stored.
    EXPECT_DOUBLE_EQ ((double) loadToolUiState ("a.velocity")["shape"]["last"]["amount"], 3.0);
    roll.handleExtensionMenuCommand (30000);
    ASSERT_TRUE (roll.hasOpenToolPanel ());
    // No script is left to reply, so the 3 can come just from the stored values; the manifest's
    // default would give 2.
    EXPECT_DOUBLE_EQ ((double) roll.extensions.getToolPanel ()->values["amount"], 3.0);
    roll.closeExtensionUi ();
    EXPECT_FALSE (roll.hasOpenToolPanel ());
}

TEST_F (ExtensionsFixture, AThousandEntriesStayBelowTheMenusOwnIds)
{
    juce::StringArray tools;
    for (int i = 0; i < 1000; ++i)
        tools.add ("{\"id\":\"t" + juce::String (i) + "\",\"title\":\"T" + juce::String (i) + "\",\"noteMenu\":true}");
    writeExtension ("many", "[" + tools.joinIntoString (",") + "]");
    juce::PopupMenu menu;
    roll.addExtensionNoteMenuItems (menu);
    const auto items = extensionItems (menu);
    // Ids 30000 to 30993 hold 994 entries, and 30994 is already the developer mode command. Of
    // 1000 tools, 6 therefore find no place, and the log says so.
    EXPECT_EQ (items.size (), 994u);
    for (const auto& [id, text] : items)
        EXPECT_LT (id, 30994) << text;
    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("6 more are left out"));
}

TEST_F (ExtensionsFixture, ReloadCountsErrorsAndOtherIdsAreNotOurs)
{
    writeExtension ("good", "[]");
    folder.getChildFile ("broken").createDirectory ();
    folder.getChildFile ("broken/manifest.json").replaceWithText ("{ not json");
    EXPECT_FALSE (roll.handleExtensionMenuCommand (29999));
    EXPECT_FALSE (roll.handleExtensionMenuCommand (32000));
    // This command reloads the folder. The broken manifest is logged and skipped without stopping
    // the good one, which counts as loaded although its tool list is empty.
    EXPECT_TRUE (roll.handleExtensionMenuCommand (30999));
    EXPECT_EQ (roll.extensions.registry.loaded.size (), 1u);
    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("broken did not load: "));
    EXPECT_TRUE (roll.chrome.extensionsButtonShown);
    EXPECT_TRUE (roll.handleExtensionMenuCommand (30993)); // past the list: handled, nothing happens
    EXPECT_FALSE (roll.hasOpenToolPanel ());

    EXPECT_TRUE (roll.handleExtensionMenuCommand (30994));
    EXPECT_TRUE ((bool) loadLibraryState ()["devMode"]);
    // The signature is taken before main.js is written, so the new file must show up as a
    // difference.
    const auto before = extensionFolderSignature ();
    folder.getChildFile ("good/main.js").replaceWithText ("// edited");
    EXPECT_NE (extensionFolderSignature (), before);
}

TEST_F (ExtensionsFixture, TheAboutPageOpensOverTheRollAndClosesWithEscape)
{
    EXPECT_TRUE (roll.handleExtensionMenuCommand (30997));
    auto* page = roll.extensions.getAboutPanel ();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getParentComponent (), &roll);
    // Centred in a roll of 1200 x 700: (1200 - 560) / 2 = 320 and (700 - 440) / 2 = 130.
    EXPECT_EQ (page->getBounds (), juce::Rectangle<int> (320, 130, 560, 440));
    page->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // After Escape the page goes away through the message loop, so the loop has to run before the
    // check. closeExtensionUi below needs no such wait.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (roll.extensions.getAboutPanel (), nullptr);
    roll.handleExtensionMenuCommand (30997);
    roll.closeExtensionUi ();
    EXPECT_EQ (roll.extensions.getAboutPanel (), nullptr);
}
