/*
 * Tests how extension folders are fingerprinted, held to limits, scanned, trusted and loaded, with
 * real files on disk. The usual path is to write a folder, scan, pass its review entry to
 * trustCurrent and scan again; the second scan is what fills loaded. The registry's loaded, review
 * and errors lists show the state at the last scan, so an edit on disk appears in them after the
 * next one. In developer mode, checkLoadedForChanges comes between the edit and that scan and
 * decides whether the extension stays on.
 */
#include "tests/extensions/ExtensionFixtures.h"

#include <juce_cryptography/juce_cryptography.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
const char* const command = "qvz.command({id: 'c', title: 'Go', run: function () { return {ran: true}; }});";

// Hashes with JUCE directly, so the expected value doesn't come from the function under test. The
// fingerprint is compared as text, hence the lower case.
juce::String sha256Hex (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes.getData (), bytes.getSize ()).toHexString ().toLowerCase ();
}

// Returns a copy, which stays usable after a later scan changes the list. An id that isn't in
// review gives a default ExtensionInfo instead of a read past the end.
ExtensionInfo reviewed (ExtensionRegistry& registry, const juce::String& id)
{
    for (const auto& r : registry.review)
        if (r.id == id)
            return r;
    return {};
}
} // namespace

using ExtensionRegistryTest = ExtensionTest;

TEST_F (ExtensionRegistryTest, TheFingerprintHashesSortedPathsAndBytes)
{
    const auto folder = extensionsFolder ().getChildFile ("fp");
    folder.createDirectory ();
    folder.getChildFile ("main.js").replaceWithText ("x");
    folder.getChildFile ("manifest.json").replaceWithText ("{}");
    // Spells out the hashed stream: for each file its path, a zero byte, its bytes and another
    // zero byte. The zeros stop a name running into contents, so a file ab holding c can't hash
    // like a file a holding bc. main.js goes first because i sorts before n.
    juce::MemoryOutputStream expected;
    expected << "main.js";
    expected.writeByte (0);
    expected << "x";
    expected.writeByte (0);
    expected << "manifest.json";
    expected.writeByte (0);
    expected << "{}";
    expected.writeByte (0);
    juce::StringArray files;
    juce::uint64 total = 0;
    const auto first = computeExtensionFingerprint (folder, &files, &total);
    EXPECT_EQ (first, sha256Hex (expected.getMemoryBlock ()));
    EXPECT_EQ (files.joinIntoString (","), "main.js,manifest.json");
    EXPECT_EQ (total, 3u);

    folder.getChildFile (".DS_Store").replaceWithText ("junk");
    folder.getChildFile ("sub/Thumbs.db").create ();
    folder.getChildFile ("empty").createDirectory ();
    EXPECT_EQ (computeExtensionFingerprint (folder), first);
    // Needs a case-sensitive file system: elsewhere this would rewrite main.js with the same x and
    // the fingerprint wouldn't change.
    folder.getChildFile ("Main.js").replaceWithText ("x");
    EXPECT_NE (computeExtensionFingerprint (folder, &files), first);
    EXPECT_EQ (files[0], "Main.js"); // upper case sorts first
}

TEST_F (ExtensionRegistryTest, FolderLimits)
{
    const auto folder = extensionsFolder ().getChildFile ("lim");
    // The 500 empty files below sit exactly on the limit, and the folder a isn't counted as one of
    // them; extra is the 501st.
    folder.getChildFile ("a").createDirectory ();
    for (int i = 0; i < 500; ++i)
        folder.getChildFile ("a/f" + juce::String (i)).create ();
    EXPECT_EQ (checkExtensionFolderLimits (folder), "");
    folder.getChildFile ("a/extra").create ();
    EXPECT_EQ (checkExtensionFolderLimits (folder), "it has more than 500 files");
    folder.getChildFile ("a").deleteRecursively ();
    // 52428800 is 50 * 1024 * 1024, which is still allowed, so the one-byte file added below is
    // what goes over. Removing a first keeps the file count from being the reason.
    juce::MemoryBlock block (52428800, true);
    folder.getChildFile ("big").replaceWithData (block.getData (), block.getSize ());
    EXPECT_EQ (checkExtensionFolderLimits (folder), "");
    folder.getChildFile ("one").replaceWithText ("1");
    EXPECT_EQ (checkExtensionFolderLimits (folder), "it's over 50 MB");
    folder.getChildFile ("one").deleteFile ();
    ASSERT_TRUE (home.path ().createSymbolicLink (folder.getChildFile ("link"), true));
    EXPECT_EQ (checkExtensionFolderLimits (folder), "it holds a link (link) - an extension holds only its own files");
}

TEST_F (ExtensionRegistryTest, ANewFolderWaitsForReviewAndRunsOnlyOnceTrusted)
{
    ExtensionRegistry registry;
    registry.scan ({});
    EXPECT_TRUE (registry.loaded.empty () && registry.errors.empty () && registry.review.empty ());

    // The manifest asks for clipboard twice and for net; the review entry lists clipboard once and
    // leaves net out.
    writeExtension ("one", manifestFor ("one", "\"permissions\": [\"clipboard\", \"clipboard\", \"net\"]"),
                    "globalThis.ranAtAll = true;" + juce::String (command));
    registry.scan ({});
    ASSERT_EQ (registry.review.size (), 1u);
    EXPECT_TRUE (registry.loaded.empty ());
    auto info = reviewed (registry, "one");
    EXPECT_FALSE (info.changedSinceTrusted);
    EXPECT_EQ (info.permissions, juce::StringArray ("clipboard"));

    ASSERT_TRUE (registry.trustCurrent (info));
    registry.scan ({});
    ASSERT_EQ (registry.loaded.size (), 1u);
    juce::String error;
    EXPECT_TRUE ((bool) registry.loaded[0]->runCommand ("c", {}, {}, error)["ran"]);
    EXPECT_TRUE (trustFilePath ().loadFileAsString ().contains ("\r\n  \"one\": \""));

    // A change sends it back to review, marked as changed.
    juce::File (info.folder).getChildFile ("main.js").appendText ("\n// edited");
    registry.scan ({});
    EXPECT_TRUE (registry.loaded.empty ());
    ASSERT_EQ (registry.review.size (), 1u);
    EXPECT_TRUE (registry.review[0].changedSinceTrusted);

    // Turn On refuses a folder that changed after it was reviewed.
    info = registry.review[0];
    juce::File (info.folder).getChildFile ("main.js").appendText ("\n// again");
    EXPECT_FALSE (registry.trustCurrent (info));
}

TEST_F (ExtensionRegistryTest, TurnOnFailsWhenTrustCannotBeWritten)
{
    writeExtension ("w", manifestFor ("w"), command);
    ExtensionRegistry registry;
    registry.scan ({});
    ASSERT_EQ (registry.review.size (), 1u);
    trustFilePath ().createDirectory (); // a folder where the file should go
    // The folder is unchanged since the scan, so the failed save is the reason for the refusal.
    // Returning true would promise a trust that no later scan could read back.
    EXPECT_FALSE (registry.trustCurrent (registry.review[0]));
}

TEST_F (ExtensionRegistryTest, ScanErrorsAndSkips)
{
    // This script's error never shows, whichever dup folder wins: the winner is untrusted, so it
    // waits in review without being run.
    writeExtension ("a-first", manifestFor ("dup"), "throw new Error('broken')");
    writeExtension ("b-second", manifestFor ("dup"), command);
    writeExtension ("c-noid", "{\"name\": \"x\"}", command);
    writeExtension ("d-badid", manifestFor ("Bad"), command);
    writeExtension ("e-spaces", "{\"id\": \"  spaced  \", \"name\": \"S\"}", command);
    extensionsFolder ().getChildFile ("f-nomanifest").createDirectory ();
    // If the scan followed the link, g-link would be reported as a second folder with the id
    // spaced.
    ASSERT_TRUE (extensionsFolder ()
                     .getChildFile ("e-spaces")
                     .createSymbolicLink (extensionsFolder ().getChildFile ("g-link"), true));
    ExtensionRegistry registry;
    registry.scan ({});
    // Indexing this map adds an empty entry for a missing key, so presence is tested with count,
    // and for b-second before that key is indexed.
    std::map<juce::String, juce::String> errors;
    for (const auto& e : registry.errors)
        errors[e.folderName] = e.message;
    EXPECT_EQ (errors["c-noid"], "manifest.json is missing an id, or is not valid JSON");
    EXPECT_EQ (errors["d-badid"], "manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")");
    // Listing order decides which folder keeps the id.
    const bool firstKept = errors.count ("b-second") > 0;
    EXPECT_EQ (errors[firstKept ? "b-second" : "a-first"], "another extension folder already has the id \"dup\"");
    EXPECT_EQ (errors.count ("f-nomanifest") + errors.count ("g-link"), 0u);
    EXPECT_EQ (reviewed (registry, "spaced").id, "spaced");
    EXPECT_EQ (registry.review.size (), 2u); // the dup winner and spaced; the link is skipped
}

TEST_F (ExtensionRegistryTest, ALoadedExtensionRunsTheBytesThatWereHashed)
{
    const auto folder = writeExtension ("h", manifestFor ("h"), command);
    ExtensionRegistry registry;
    registry.scan ({});
    ASSERT_TRUE (registry.trustCurrent (registry.review[0]));
    Extension extension;
    // These bytes differ from the script on disk, which registers c. Loading from memory closes
    // the gap between hashing and loading, in which the file could change.
    extension.hashedBytes["manifest.json"].append ("{\"id\": \"h\", \"name\": \"H\"}", 25);
    const juce::String hashed = "qvz.command({id: 'hashed', run: function () { return 1; }});";
    extension.hashedBytes["main.js"].append (hashed.toRawUTF8 (), hashed.getNumBytesAsUTF8 ());
    juce::String error;
    ASSERT_TRUE (loadExtension (extension, folder, {}, error)) << error;
    ASSERT_EQ (extension.entries.size (), 1u);
    EXPECT_EQ (extension.entries[0].id, "hashed"); // not the file on disk
}

TEST_F (ExtensionRegistryTest, DeveloperModeKeepsOnlyTheSameExtensionTrusted)
{
    const auto folder = writeExtension ("dev", manifestFor ("dev"), command);
    ExtensionRegistry registry;
    registry.scan ({});
    ASSERT_TRUE (registry.trustCurrent (registry.review[0]));
    registry.scan ({});
    ASSERT_EQ (registry.loaded.size (), 1u);
    EXPECT_TRUE (registry.checkLoadedForChanges ("dev")); // nothing changed
    folder.getChildFile ("main.js").appendText ("\n// edit");
    // This call is what keeps the edited script trusted. Without it, as in
    // ANewFolderWaitsForReviewAndRunsOnlyOnceTrusted, such an edit sends the folder to review at
    // the next scan.
    EXPECT_TRUE (registry.checkLoadedForChanges ("dev"));
    registry.scan ({});
    EXPECT_EQ (registry.loaded.size (), 1u);

    // These changes go beyond editing the script, so the check must refuse them. The version case
    // needs manifestFor to write 1.0, or replace would change nothing and the check would return
    // true.
    struct Change
    {
        const char* what;
        std::function<void ()> apply;
    } changes[] = {
        {"a new file", [&] { folder.getChildFile ("more.js").replaceWithText ("1"); }},
        {"a new version",
         [&] { folder.getChildFile ("manifest.json").replaceWithText (manifestFor ("dev").replace ("1.0", "2.0")); }},
        {"a new permission",
         [&] {
             folder.getChildFile ("manifest.json")
                 .replaceWithText (manifestFor ("dev", "\"permissions\": [\"clipboard\"]"));
         }},
    };
    for (const auto& change : changes)
    {
        // Undoes the previous round's change. The restored folder may or may not match the
        // recorded trust, so it is trusted again when the scan leaves it out of loaded.
        folder.getChildFile ("more.js").deleteFile ();
        folder.getChildFile ("manifest.json").replaceWithText (manifestFor ("dev"));
        registry.scan ({});
        if (registry.loaded.empty ())
        {
            ASSERT_TRUE (registry.trustCurrent (registry.review[0]));
            registry.scan ({});
        }
        ASSERT_EQ (registry.loaded.size (), 1u) << change.what;
        change.apply ();
        EXPECT_FALSE (registry.checkLoadedForChanges ("dev")) << change.what;
    }
}

TEST_F (ExtensionRegistryTest, DeveloperModeKeepsAManifestThatNamesAnotherMainOfTheSameFiles)
{
    const auto folder = writeExtension ("devm", manifestFor ("devm"), command);
    folder.getChildFile ("other.js").replaceWithText (command);
    // main may point at another file that was already in the folder, while an added permission
    // needs a fresh approval. keptOn is expected both from the check and from the scan after it.
    struct Change
    {
        const char* what;
        juce::String manifest;
        bool keptOn;
    } changes[] = {
        {"main names another file of the folder", manifestFor ("devm", "\"main\": \"other.js\""), true},
        {"a permission added", manifestFor ("devm", "\"permissions\": [\"clipboard\"]"), false},
    };
    for (const auto& change : changes)
    {
        folder.getChildFile ("manifest.json").replaceWithText (manifestFor ("devm"));
        ExtensionRegistry registry;
        registry.scan ({});
        if (registry.loaded.empty ())
        {
            ASSERT_TRUE (registry.trustCurrent (reviewed (registry, "devm")));
            registry.scan ({});
        }
        ASSERT_EQ (registry.loaded.size (), 1u) << change.what;
        folder.getChildFile ("manifest.json").replaceWithText (change.manifest);
        EXPECT_EQ (registry.checkLoadedForChanges ("devm"), change.keptOn) << change.what;
        registry.scan ({});
        EXPECT_EQ (registry.loaded.size (), change.keptOn ? 1u : 0u) << change.what << ": after the reload";
        if (change.keptOn)
        {
            ASSERT_EQ (registry.loaded.size (), 1u);
            EXPECT_EQ (registry.loaded[0]->main, "other.js");
        }
    }
}
