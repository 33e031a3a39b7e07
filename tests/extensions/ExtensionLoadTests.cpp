/*
 * Writes extensions into a temporary home, loads them with loadExtension and checks either the
 * error text or what the script registered. Refusals are compared by message; successful loads are
 * followed into the entries, their presets and the results of running commands and previews.
 * ExtensionLoad is an alias of the shared fixture, so each test gets a home of its own.
 */
#include "tests/extensions/ExtensionFixtures.h"

#include "settings/Folders.h"

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// About the least a script needs to load: one command with an id and a run function.
const char* const oneCommand = "qvz.command({id: 'c', run: function () { return {}; }});";

// Returns "loaded" or the error, so a table row needs a single expected text for both outcomes.
// The counter gives each call a new folder, so no file from an earlier row is found.
juce::String loadError (const juce::String& manifest, const juce::String& script,
                        const juce::String& mainName = "main.js")
{
    static int n = 0;
    const auto folder = writeExtension ("load" + juce::String (++n), manifest, script, mainName);
    Extension e;
    juce::String error;
    return loadExtension (e, folder, {}, error) ? juce::String ("loaded") : error;
}
} // namespace

using ExtensionLoad = ExtensionTest;

TEST_F (ExtensionLoad, EveryCheckHasItsMessage)
{
    // mainName is the file written to disk, whatever the manifest's "main" says. An id may start
    // with a digit but not with a dash, and 65 characters are too many. "../other/x.js" passes the
    // check for a .js name and fails only when the file is looked up, hence its different message.
    // A backslash in "main" works as a folder separator. The endless loop returns only because the
    // runtime interrupts it.
    struct Case
    {
        juce::String manifest, script, mainName, expected;
    } cases[] = {
        {"[1]", oneCommand, "main.js", "manifest.json is missing or not valid JSON"},
        {"{\"id\": \"Trust\", \"name\": \"n\"}", oneCommand, "main.js",
         "manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")"},
        {"{\"id\": \"-x\", \"name\": \"n\"}", oneCommand, "main.js",
         "manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")"},
        {"{\"id\": \"" + juce::String::repeatedString ("a", 65) + "\", \"name\": \"n\"}", oneCommand, "main.js",
         "manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")"},
        {"{\"id\": \"9lives\", \"name\": \"n\"}", oneCommand, "main.js", "loaded"},
        {"{\"id\": \"x\"}", oneCommand, "main.js", "manifest.json needs an id and a name"},
        {manifestFor ("x", "\"api\": 3"), oneCommand, "main.js",
         "needs a newer Quirkstave (it uses extension API 3, this version has 2)"},
        {manifestFor ("x", "\"api\": -1"), oneCommand, "main.js", "manifest.json: api must be 0 or more"},
        {manifestFor ("x", "\"api\": \"2\""), oneCommand, "main.js", "loaded"},
        {manifestFor ("x", "\"main\": \"C:/x.js\""), oneCommand, "main.js",
         "manifest.json: \"main\" must name a .js file in the extension's folder"},
        {manifestFor ("x", "\"main\": \"main.txt\""), oneCommand, "main.js",
         "manifest.json: \"main\" must name a .js file in the extension's folder"},
        {manifestFor ("x", "\"main\": \"../other/x.js\""), oneCommand, "main.js",
         "../other/x.js not found in the extension's folder"},
        {manifestFor ("x", "\"main\": \"lib/code.js\""), oneCommand, "lib/code.js", "loaded"},
        {manifestFor ("x", "\"main\": \"lib\\\\code.js\""), oneCommand, "lib/code.js", "loaded"},
        {manifestFor ("x"), "var x = 1;", "main.js", "registers no command or tool (qvz.command / qvz.tool)"},
        {manifestFor ("x"), "qvz.command('x')", "main.js", "TypeError: expects one object"},
        {manifestFor ("x"), "qvz.tool({id: 't', preview: 5})", "main.js",
         "TypeError: a tool needs preview(state, ctx)"},
        {manifestFor ("x"), "qvz.command({title: 'x', run: function () {}})", "main.js", "TypeError: needs an id"},
        {manifestFor ("x"), "for (;;) {}", "main.js", "InternalError: interrupted"},
    };
    for (const auto& c : cases)
    {
        const auto error = loadError (c.manifest, c.script, c.mainName);
        // Only the first line is compared, as a script error may go on with further lines.
        EXPECT_EQ (error.upToFirstOccurrenceOf ("\n", false, false), c.expected) << c.manifest << " / " << c.script;
    }
}

TEST_F (ExtensionLoad, AMainScriptOverTwoMegabytesIsRefused)
{
    // Pads the command with spaces to 2097152 bytes, which is 2 * 1024 * 1024. Spaces keep the
    // script valid, so size alone decides: the exact limit loads and one more byte is refused.
    const auto exact =
        juce::String (oneCommand) + juce::String::repeatedString (" ", 2097152 - (int) strlen (oneCommand));
    EXPECT_EQ (loadError (manifestFor ("big"), exact), "loaded");
    EXPECT_EQ (loadError (manifestFor ("big"), exact + " "), "main.js is larger than 2 MB");
}

TEST_F (ExtensionLoad, ALinkedMainScriptIsNotFound)
{
    const auto outside = home.path ().getChildFile ("outside.js");
    outside.replaceWithText (oneCommand);
    const auto folder = writeExtension ("linked", manifestFor ("linked"), "");
    // writeExtension always creates the main script, so the empty one has to go before a link can
    // take its name.
    folder.getChildFile ("main.js").deleteFile ();
    // Has to stop the test on failure: without the link, main.js would simply be missing and give
    // the same message that is expected below.
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("main.js"), true));
    Extension e;
    juce::String error;
    EXPECT_FALSE (loadExtension (e, folder, {}, error));
    EXPECT_EQ (error, "main.js not found in the extension's folder");
}

TEST_F (ExtensionLoad, RegistrationReplacesInPlaceAndReadsTheSpec)
{
    juce::String error;
    // Four registrations leave three entries. The second tool 'a' takes the place of the first at
    // index 0, while the command 'a' stays, as tools and commands with the same id are kept apart.
    // Nothing is merged: the controls and noteMenu of the first tool are gone. Command 'b' has no
    // title and shows its id.
    auto e = loadScript (R"JS(
        qvz.tool({id: 'a', title: 'First', preview: function () { return 1; }, controls: [{id: 'k'}], noteMenu: 1});
        qvz.command({id: 'a', import: '*.mid', binary: true, run: function (ctx, file) { return typeof file; }});
        qvz.tool({id: 'a', title: 'Second', preview: function (s, c, ev) { return ev; }});
        qvz.command({id: 'b', run: function () {}});
    )JS",
                         error);
    ASSERT_NE (e, nullptr) << error;
    ASSERT_EQ (e->entries.size (), 3u);
    EXPECT_TRUE (e->entries[0].isTool);
    EXPECT_EQ (e->entries[0].title, "Second");
    EXPECT_FALSE (e->entries[0].noteMenu);
    EXPECT_TRUE (e->entries[0].controls.isVoid ());
    EXPECT_EQ (e->entries[1].import, "*.mid");
    EXPECT_TRUE (e->entries[1].binary);
    EXPECT_EQ (e->entries[2].title, "b");
    // A void event reaches preview as {}, a void file reaches run as undefined.
    EXPECT_EQ (juce::JSON::toString (e->runToolPreview ("a", {}, {}, {}, error), true), "{}");
    EXPECT_EQ (e->runCommand ("a", {}, {}, error).toString (), "undefined");
}

TEST_F (ExtensionLoad, ShippedPresetsFollowTheScriptsOwn)
{
    const auto folder =
        writeExtension ("presets", manifestFor ("presets"),
                        "qvz.tool({id: 't', presets: [{name: 'mine', values: {}}], preview: function () {}});");
    const auto presets = folder.getChildFile ("presets");
    presets.createDirectory ();
    // Has no name, so it takes the file's name without the last extension: "soft.pad". It names no
    // tool either and still reaches 't'.
    presets.getChildFile ("soft.pad.json").replaceWithText ("{\"values\": {\"k\": 1}}");
    presets.getChildFile ("named.json").replaceWithText ("{\"name\": \"Named\", \"tool\": \"t\", \"values\": {}}");
    // Names a tool that this extension does not have, so it must not show up under 't'.
    presets.getChildFile ("other.json").replaceWithText ("{\"tool\": \"zz\", \"values\": {}}");
    presets.getChildFile ("bad.json").replaceWithText ("{\"values\": 3}");
    // Valid JSON, but the padding alone is 65536 characters, and a preset file of this size is
    // left out.
    presets.getChildFile ("huge.json")
        .replaceWithText ("{\"values\": {}, \"pad\": \"" + juce::String::repeatedString ("x", 65536) + "\"}");
    Extension e;
    juce::String error;
    ASSERT_TRUE (loadExtension (e, folder, {}, error)) << error;
    juce::StringArray names;
    for (const auto& p : *e.entries[0].presets.getArray ())
        names.add (p["name"].toString ());
    // Sorted without regard to case, so the comparison does not depend on the order in which the
    // folder lists its files. The check after it reads the unsorted array to show that the
    // script's own preset comes first.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString (","), "mine,Named,soft.pad");
    EXPECT_EQ (e.entries[0].presets[0]["name"].toString (), "mine");
}

TEST_F (ExtensionLoad, TheOldStoreFileMovesToStores)
{
    const auto old = extensionsAppDataFolder ().getChildFile ("mover.json");
    old.getParentDirectory ().createDirectory ();
    // The store keeps key 'k' under the name "k_", which is why the script below asks for 'k' and
    // gets 7.
    old.replaceWithText ("{\"k_\": 7}");
    juce::String error;
    const auto folder = writeExtension ("mover", manifestFor ("mover"),
                                        "qvz.command({id: 'c', run: function () { return qvz.store.get('k'); }});");
    Extension e;
    ASSERT_TRUE (loadExtension (e, folder, {}, error)) << error;
    // Loading alone moves the file, before any command has run. The 7 read back afterwards shows
    // that its content went along.
    EXPECT_FALSE (old.exists ());
    EXPECT_EQ ((int) e.runCommand ("c", {}, {}, error), 7);
}
