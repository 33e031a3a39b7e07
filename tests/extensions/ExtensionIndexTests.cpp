/*
 * Checks version order, digests, the reading of index entries and the decoding of pictures. Index
 * tests build a document as JSON text, let parseIndexEntry fill a LibraryItem and look at which
 * fields were set. Picture tests have ImageMagick write files to the temporary folder, then pass
 * their bytes to decodeCheckedImage or their paths to loadExtensionImage. The commands sha256sum
 * and convert must be installed, as they supply the reference digest and the pictures.
 */
#include "extensions/files/ExtensionImages.h"
#include "extensions/files/ExtensionIndex.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quirkstave;

namespace
{
// The arguments go to the program without a shell, so none needs quoting. Reading the output
// blocks until the program closes it, and the wait of up to 20 seconds then lets it exit before
// its files are used.
juce::String run (const juce::StringArray& args)
{
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (args)) << args.joinIntoString (" ");
    auto out = process.readAllProcessOutput ();
    process.waitForProcessToFinish (20000);
    return out;
}

/** A picture made by ImageMagick in a temporary folder. */
juce::File magickTo (const juce::File& file, const juce::StringArray& args)
{
    // The output path has to come last, and its extension tells ImageMagick which format to write.
    juce::StringArray command{"convert"};
    command.addArray (args);
    command.add (file.getFullPathName ());
    run (command);
    return file;
}

juce::File magick (const juce::String& name, const juce::StringArray& args)
{
    return magickTo (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name), args);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

TEST (ExtensionIndex, VersionsOrderByNumbersThenPreReleases)
{
    struct Case
    {
        const char *a, *b;
        bool newer;
    };
    // Parts compare as numbers, so 1.10 is above 1.9 and rc10 above rc2. A missing part counts as
    // zero, which makes 1.2 and 1.2.0 equal in both directions. A pre-release ranks below its
    // release. "v1.2" is not read as 1.2, since 1.0 counts as newer than it.
    for (const auto& c :
         {Case{"1.10", "1.9", true}, Case{"1.9", "1.10", false}, Case{"1.2", "1.2.0", false},
          Case{"1.2.0", "1.2", false}, Case{"1.2.0", "1.2.0-beta", true}, Case{"1.2.0-beta", "1.2.0", false},
          Case{"2.0.0-rc10", "2.0.0-rc2", true}, Case{"1.0", "v1.2", true}, Case{"", "", false}})
        EXPECT_EQ (versionIsNewer (c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST (ExtensionIndex, DigestsAreNormalisedLikeSha256sum)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("digest.bin");
    file.replaceWithText ("quirkstave extension zip");
    // sha256sum prints the digest, a space and then the file name, so the text before the first
    // space is the digest.
    const auto reference = run ({"sha256sum", file.getFullPathName ()}).upToFirstOccurrenceOf (" ", false, false);
    // The cases below cut and alter this text, so they mean something only if it is a full digest.
    ASSERT_EQ (reference.length (), 64);
    EXPECT_EQ (normalizeSha256Hex ("  " + reference.toUpperCase () + " "), reference);
    EXPECT_EQ (normalizeSha256Hex (reference.substring (1)), "");
    EXPECT_EQ (normalizeSha256Hex (juce::var (5)), "");
    // Swaps every occurrence of the first digit for g. The length stays 64, so only the character
    // check can refuse it.
    EXPECT_EQ (normalizeSha256Hex (reference.replaceCharacter (reference[0], 'g')), "");
}

TEST (ExtensionIndex, TheUpdateOfferRule)
{
    const juce::String sha (juce::String::repeatedString ("ab", 32)), fp (juce::String::repeatedString ("cd", 32));
    // The number 3 in front of the entry is not an object, and the search has to step over it to
    // reach "x". Anything in extra becomes further members of the entry, so it must begin with a
    // comma.
    auto document = [&] (const juce::String& latest, const juce::String& extra = {})
    { return juce::JSON::parse (R"({"format":1,"extensions":[3,{"id":"x","latest":)" + latest + extra + "}]}"); };
    const juce::String good =
        R"({"version":"1.3","download":"https://e.example/x.zip","sha256":")" + sha + R"(","api":2})";
    struct Case
    {
        const char* what;
        juce::var doc;
        juce::String installedFingerprint;
        bool offered;
    };
    // Each refused row changes one thing in a release that would otherwise be offered over the
    // installed 1.2. Only text counts as a withdrawal, so true has no effect. In the "same files"
    // row, 1.3 is newer, but its fingerprint equals the installed one, so there is nothing to
    // update.
    const Case cases[] = {
        {"a newer release", document (good), "", true},
        {"withdrawn", document (good, R"(,"withdrawn":"broken")"), "", false},
        {"withdrawn true is not withdrawn", document (good, R"(,"withdrawn":true)"), "", true},
        {"needs api 3", document (juce::String (good).replace ("\"api\":2", "\"api\":3")), "", false},
        {"plain http", document (juce::String (good).replace ("https://", "http://")), "", false},
        {"short digest", document (juce::String (good).replace (sha, sha.substring (1))), "", false},
        {"same files", document (juce::String (good).replace ("\"api\":2", "\"api\":2,\"fingerprint\":\"" + fp + "\"")),
         fp, false},
        {"not newer", document (juce::String (good).replace ("1.3", "1.2")), "", false},
    };
    for (const auto& c : cases)
    {
        LibraryItem item;
        parseIndexEntry (c.doc, "x", c.installedFingerprint, "1.2", item);
        EXPECT_EQ (item.updateVersion.isNotEmpty (), c.offered) << c.what;
        // The entries have no page of their own, so the address is built from the service base and
        // the id, even when no update is offered.
        EXPECT_EQ (item.page, extensionServiceBase () + "/quirkstave/extensions/x") << c.what;
    }
    LibraryItem item;
    // With an empty latest release the rest of the entry is still read. The scheme may be in
    // capitals, 250 characters of reason are cut to 200, and the upper-case fingerprint still
    // matches the installed lower-case one.
    parseIndexEntry (document ("{}", R"(,"page":"HTTPS://Page","withdrawn":")" + juce::String::repeatedString ("w", 250)
                                         + R"(","versions":[{"fingerprint":")" + fp.toUpperCase () + "\"}]"),
                     "x", fp, "1.0", item);
    EXPECT_EQ (item.page, "HTTPS://Page");
    EXPECT_EQ (item.withdrawnReason.length (), 200);
    EXPECT_TRUE (item.listedRelease);

    // The format may be written as the text "1". A different format, a missing format or list, and
    // a document that is not an object each give void.
    EXPECT_TRUE (validatedIndexDocument (juce::JSON::parse (R"({"format":"1","extensions":[]})")).isObject ());
    for (const char* refused : {R"({"format":2,"extensions":[]})", R"({"extensions":[]})", R"({"format":1})", "[1]"})
        EXPECT_TRUE (validatedIndexDocument (juce::JSON::parse (refused)).isVoid ()) << refused;
}

TEST (ExtensionImages, HeadersAreMeasuredBeforeDecoding)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        bool decodes;
    };
    // A side of 4096 pixels is accepted and 4097 is refused, even though that picture is only one
    // pixel high. The long comment puts a large segment before the JPEG's frame header, so the
    // size is found only by stepping over segments.
    const Case cases[] = {
        {"one.png", {"-size", "1x1", "xc:red"}, true},
        {"big.png", {"-size", "4096x4096", "xc:blue"}, true},
        {"wide.png", {"-size", "4097x1", "xc:blue"}, false},
        {"commented.jpg",
         {"-size", "16x8", "xc:green", "-set", "comment", juce::String::repeatedString ("c", 3000)},
         true},
    };
    for (const auto& c : cases)
    {
        const auto image = decodeCheckedImage (bytesOf (magick (c.name, c.args)));
        EXPECT_EQ (image.isValid (), c.decodes) << c.name;
    }
    EXPECT_EQ (decodeCheckedImage (bytesOf (magick ("c2.jpg", {"-size", "16x8", "xc:green", "-set", "comment", "x"})))
                   .getWidth (),
               16);

    auto png = bytesOf (magick ("zero.png", {"-size", "3x3", "xc:red"}));
    // A PNG keeps its width big-endian in bytes 16 to 19. For a width of 3 only byte 19 is set, so
    // clearing it gives zero.
    static_cast<juce::uint8*> (png.getData ())[19] = 0; // width 0 in the header
    EXPECT_FALSE (decodeCheckedImage (png).isValid ());
    auto truncated = bytesOf (magick ("cut.png", {"-size", "64x64", "plasma:"}));
    // The header survives the cut and still says 64 by 64, so the failure has to come from
    // decoding the missing data.
    truncated.setSize (truncated.getSize () / 2);
    EXPECT_FALSE (decodeCheckedImage (truncated).isValid ()); // nothing crashes
    juce::MemoryBlock limit (maxExtensionImageBytes + 1, true);
    EXPECT_FALSE (decodeCheckedImage (limit).isValid ());
}

TEST (ExtensionImages, FilesMustStayInsideTheFolderAndTheCacheIsBounded)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ext-images");
    root.deleteRecursively ();
    const auto folder = root.getChildFile ("ext");
    folder.getChildFile ("pics").createDirectory ();
    magickTo (folder.getChildFile ("pics/a.png"), {"-size", "8x8", "xc:red"});
    magickTo (root.getChildFile ("outside.png"), {"-size", "8x8", "xc:red"});
    magickTo (folder.getChildFile ("pics/b.gif"), {"-size", "8x8", "xc:red"});
    // createSymbolicLink is called on the target and takes the place of the link. Both links lie
    // inside the extension's folder but lead out of it.
    root.getChildFile ("outside.png").createSymbolicLink (folder.getChildFile ("link.png"), true);
    root.createSymbolicLink (folder.getChildFile ("up"), true);

    EXPECT_TRUE (loadExtensionImage (folder, "pics/a.png").isValid ());
    // "up/outside.png" has no ".." and looks like a path inside the folder, so it can be refused
    // only by noticing the link. "pics" is a folder, and the GIF is a real picture inside the
    // folder but of a kind that is not accepted.
    for (const char* refused :
         {"", "../outside.png", "pics", "pics/b.gif", "link.png", "up/outside.png", "missing.png"})
        EXPECT_FALSE (loadExtensionImage (folder, refused).isValid ()) << refused;

    // Big pictures are kept at the largest size they are drawn at, and the cache stays within bounds.
    for (int i = 0; i < 12; ++i)
        magickTo (folder.getChildFile ("pics/big" + juce::String (i) + ".png"), {"-size", "4000x4000", "xc:blue"});
    // At 4000 pixels a side the pictures pass the 4096 limit, so they are decoded and then scaled
    // down.
    for (int i = 0; i < 12; ++i)
    {
        const auto image = loadExtensionImage (folder, "pics/big" + juce::String (i) + ".png");
        ASSERT_TRUE (image.isValid ()) << i;
        EXPECT_EQ (image.getWidth (), cachedExtensionImageSide);
    }
    EXPECT_LE (extensionImageCacheSize (), extensionImageCacheBytes);
    root.deleteRecursively ();
}

TEST (ExtensionIndex, AReleaseAskingForAnApiLevelPastAnIntOffersNoUpdate)
{
    const juce::String sha (juce::String::repeatedString ("ab", 32));
    // The first three lie above the largest int, 2147483647. Cut to 32 bits, 3000000000 would
    // become -1294967296 and pass as a level below 2. The quoted ones check that text is read as a
    // number as well.
    for (const char* api : {"3000000000", "3e9", "1e20", "\"3\"", "\"3000000000\""})
    {
        const auto doc = juce::JSON::parse (
            R"({"format":1,"extensions":[{"id":"x","latest":{"version":"2.0","download":"https://e.example/x.zip","sha256":")"
            + sha + R"(","api":)" + api + "}}]}");
        LibraryItem item;
        parseIndexEntry (doc, "x", "", "1.0", item);
        EXPECT_TRUE (item.updateVersion.isEmpty ()) << "api " << api << " is above 2";
    }
}

TEST (ExtensionIndex, AReleasesApiLevelIsReadAsAnInteger)
{
    // A missing level and text without a number count as 0, fractions are cut off, and spaces
    // around a number are ignored. Values outside the range of int stop at its nearest end instead
    // of wrapping.
    const struct
    {
        juce::var api;
        int level;
    } cases[] = {
        {{}, 0},
        {2, 2},
        {2.9, 2},
        {"3", 3},
        {" 2 ", 2},
        {"abc", 0},
        {juce::var ((juce::int64) 3000000000LL), std::numeric_limits<int>::max ()},
        {1e20, std::numeric_limits<int>::max ()},
        {-1e20, std::numeric_limits<int>::min ()},
    };
    for (const auto& c : cases)
        EXPECT_EQ (releaseApiLevel (c.api), c.level) << c.api.toString ();
}

TEST (ExtensionIndex, AnEntryIsFoundByItsIdReadAsText)
{
    // "123" is a valid extension id; an index may write it as a number, and the Online view lists it.
    const auto document = juce::JSON::parse (
        R"({"format":1,"extensions":[{"id":123,"page":"https://pages.example/123","latest":{"version":"2",
            "download":"https://e.example/123.zip","sha256":")"
        + juce::String::repeatedString ("ab", 32) + R"("}}]})");
    LibraryItem item;
    // The number 123 in the index has to match the text "123". The release names no api, which
    // reads as level 0 and so does not hold back the update from 1 to 2.
    parseIndexEntry (document, "123", {}, "1", item);
    EXPECT_EQ (item.page, "https://pages.example/123");
    EXPECT_EQ (item.updateVersion, "2") << "the installed card offers the update the Online card shows";
}
