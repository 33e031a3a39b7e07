/*
 * Checks where the program's folders lie below the user's home and how stored paths are carried
 * between the old layout and the new one. The folder functions follow HOME and the desktop's
 * user-dirs.dirs file, so each test that asks for a folder works in a TempHome and writes that
 * file itself where it matters. Translation works on the text of a path, while relocateLegacyPath
 * () also looks at which files exist; the JSON and file versions apply the translation to the
 * strings they hold. The last test covers the suffix that gives a separate settings folder.
 */
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SettingsLocation.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quirkstave;

using quirkstave::test::TempHome;
using quirkstave::test::writeText;

TEST (Folders, LayoutUnderTheUserRoots)
{
    TempHome home;
    const auto h = home.path ().getFullPathName ();

    // Both layouts share the two roots. The new one adds a maker folder, and the templates move
    // from beside the old documents folder to inside the new one, which matters when paths are
    // translated back.
    const std::pair<juce::File, juce::String> cases[] = {
        {appDataRoot (), h + "/.config"},
        {documentsRoot (), h + "/Documents"},
        {oldAppDataFolder (), h + "/.config/Quirkstave"},
        {appDataFolder (), h + "/.config/Corvantis/Quirkstave"},
        {documentsFolder (), h + "/Documents/Corvantis/Quirkstave"},
        {templatesFolder (), h + "/Documents/Corvantis/Quirkstave/Templates"},
        {oldDocumentsFolder (), h + "/Documents/Quirkstave"},
        {oldTemplatesFolder (), h + "/Documents/Quirkstave Templates"},
        {oldRecordingsFolder (), h + "/Documents/Quirkstave Recordings"},
    };

    for (const auto& [folder, expected] : cases)
        EXPECT_EQ (folder.getFullPathName (), expected);

    EXPECT_FALSE (appDataFolder ().exists ()) << "asking for a folder does not create it";
}

TEST (Folders, DocumentsFollowTheUserDirsFile)
{
    TempHome home;
    home.path ().getChildFile ("Papers").createDirectory ();
    writeText (home.path ().getChildFile (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");

    EXPECT_EQ (documentsRoot (), home.path ().getChildFile ("Papers"));
    EXPECT_EQ (documentsFolder (), home.path ().getChildFile ("Papers/Corvantis/Quirkstave"));
}

// The video choosers start in the user's own Videos folder, wherever the desktop puts it.
TEST (Folders, TheVideosFolderIsTheDesktopsOwn)
{
    TempHome home;
    // Unlike appDataFolder (), which returns a path that does not exist yet, this one returns an
    // empty file until the folder is there.
    EXPECT_EQ (userVideosFolder (), juce::File ()) << "no such folder yet";
    home.path ().getChildFile ("Videos").createDirectory ();
    EXPECT_EQ (userVideosFolder (), home.path ().getChildFile ("Videos"));

    home.path ().getChildFile ("Filme").createDirectory ();
    writeText (home.path ().getChildFile (".config/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    // The same call gives a new answer in the same process, so the location is not kept from an
    // earlier call.
    EXPECT_EQ (userVideosFolder (), home.path ().getChildFile ("Filme"));

    ::setenv ("HOME", "/", 1);
    EXPECT_EQ (userVideosFolder (), juce::File ());
}

// With no usable home every folder is empty, never a folder under "/".
TEST (Folders, NoUsableHomeGivesEmptyFolders)
{
    for (const char* value : {"", "/", "relative/home"})
    {
        TempHome home;
        ::setenv ("HOME", value, 1);
        SCOPED_TRACE (value);

        // An empty parent has to stay empty through settingsFolderFor () and checkedChild (),
        // where plain joining could produce a bare -x or /Extensions/Stores.
        for (const auto& folder :
             {appDataRoot (), documentsRoot (), oldAppDataFolder (), appDataFolder (), documentsFolder (),
              templatesFolder (), oldDocumentsFolder (), oldTemplatesFolder (), oldRecordingsFolder (),
              settingsFolderFor (appDataFolder (), "-x"), checkedChild (appDataFolder (), "Extensions/Stores"),
              userFolder (juce::File::userHomeDirectory), userFolder (juce::File::userDesktopDirectory)})
            EXPECT_EQ (folder.getFullPathName (), "");

        // With an empty root, a prefix built by plain joining would be /Quirkstave or
        // /Corvantis/Quirkstave and match these paths, so they must come back unchanged.
        EXPECT_EQ (translateLegacyPath ("/Quirkstave/x", LegacyDirection::oldToNew), "/Quirkstave/x");
        EXPECT_EQ (translateLegacyPath ("/Corvantis/Quirkstave/x", LegacyDirection::newToOld),
                   "/Corvantis/Quirkstave/x");
    }
}

TEST (Folders, TranslatingStoredPaths)
{
    TempHome home;
    const auto docs = home.path ().getFullPathName () + "/Documents";
    const auto config = home.path ().getFullPathName () + "/.config";
    const auto oldDocs = docs + "/Quirkstave";
    const auto newDocs = docs + "/Corvantis/Quirkstave";

    struct Case
    {
        juce::String path;
        LegacyDirection direction;
        juce::String expected;
    };

    // The new Templates folder lies inside the new documents folder, so on the way back both
    // prefixes match and the longer one has to win; otherwise t.qvt would end in
    // Quirkstave/Templates instead of Quirkstave Templates. A prefix counts only up to a
    // separator, so Quirkstave TemplatesX and QuirkstaveOther stay as they are. A backslash is
    // accepted as a separator and kept.
    const Case cases[] = {
        {oldDocs, LegacyDirection::oldToNew, newDocs},
        {oldDocs + "/a/b/song.qv", LegacyDirection::oldToNew, newDocs + "/a/b/song.qv"},
        {oldDocs + "\\a\\song.qv", LegacyDirection::oldToNew, newDocs + "\\a\\song.qv"},
        {newDocs + "/Templates/t.qvt", LegacyDirection::newToOld, docs + "/Quirkstave Templates/t.qvt"},
        {newDocs + "/x.qv", LegacyDirection::newToOld, oldDocs + "/x.qv"},
        {docs + "/Quirkstave Templates/t.qvt", LegacyDirection::oldToNew, newDocs + "/Templates/t.qvt"},
        {docs + "/Quirkstave TemplatesX/t.qvt", LegacyDirection::oldToNew, docs + "/Quirkstave TemplatesX/t.qvt"},
        {docs + "/QuirkstaveOther/t.qvt", LegacyDirection::oldToNew, docs + "/QuirkstaveOther/t.qvt"},
        {config + "/Quirkstave/settings.json", LegacyDirection::oldToNew,
         config + "/Corvantis/Quirkstave/settings.json"},
        {config + "/Corvantis/Quirkstave/x", LegacyDirection::newToOld, config + "/Quirkstave/x"},
        // Linux file names are case-sensitive: another case is another folder.
        {docs + "/QUIRKSTAVE/Song.qv", LegacyDirection::oldToNew, docs + "/QUIRKSTAVE/Song.qv"},
        {"/elsewhere/song.qv", LegacyDirection::oldToNew, "/elsewhere/song.qv"},
        {"", LegacyDirection::oldToNew, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (translateLegacyPath (c.path, c.direction), c.expected) << c.path;

    // On a case-insensitive system the folder part matches in any case and the rest keeps its own.
    EXPECT_EQ (folders_detail::translatePath (docs + "/QUIRKSTAVE/Song.qv", legacyFolderPairs (),
                                              LegacyDirection::oldToNew, false),
               newDocs + "/Song.qv");
}

TEST (Folders, RelocatingMissingPaths)
{
    TempHome home;
    documentsDataFolder (); // the process's one-time documents move runs before the files exist

    const auto oldFile = oldDocumentsFolder ().getChildFile ("old-only.qv");
    const auto newFile = documentsFolder ().getChildFile ("new-only.qv");
    const auto recording = documentsFolder ().getChildFile ("Recordings/take.wav");
    writeText (oldFile, "o");
    writeText (newFile, "n");
    writeText (recording, "r");

    // A path changes only when its own file is missing and the counterpart in the other layout
    // exists. old-only.qv asked for in the new folder is found in the old one, new-only.qv the
    // other way round, and an old recording in Recordings below the new documents folder. With no
    // file on either side the path comes back as given.
    const std::pair<juce::String, juce::String> cases[] = {
        {oldFile.getFullPathName (), oldFile.getFullPathName ()}, // exists: unchanged even in the old layout
        {documentsFolder ().getChildFile ("old-only.qv").getFullPathName (), oldFile.getFullPathName ()},
        {oldDocumentsFolder ().getChildFile ("new-only.qv").getFullPathName (), newFile.getFullPathName ()},
        {oldRecordingsFolder ().getChildFile ("take.wav").getFullPathName (), recording.getFullPathName ()},
        {oldDocumentsFolder ().getChildFile ("nowhere.qv").getFullPathName (),
         oldDocumentsFolder ().getChildFile ("nowhere.qv").getFullPathName ()},
        {"", ""},
        {"relative/old-only.qv", "relative/old-only.qv"},
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (relocateLegacyPath (path), expected) << path;
}

TEST (Folders, TranslatingJsonValuesAndFiles)
{
    TempHome home;
    const auto oldDocs = oldDocumentsFolder ().getFullPathName ();
    const auto newDocs = documentsFolder ().getFullPathName ();

    // Strings inside arrays and nested objects are translated too, and p, which is the folder
    // itself with nothing after it, becomes the new folder. Numbers pass through.
    const auto value = juce::JSON::parse ("{\"recent\":[\"" + oldDocs + "/a.qv\",3],\"nested\":{\"p\":\"" + oldDocs
                                          + "\"},\"n\":1.5,\"other\":\"/x\"}");
    const auto translated = translateLegacyPathsInVar (value);
    EXPECT_EQ (translated["recent"][0].toString (), newDocs + "/a.qv");
    EXPECT_EQ ((int) translated["recent"][1], 3);
    EXPECT_EQ (translated["nested"]["p"].toString (), newDocs);
    EXPECT_EQ (translated["other"].toString (), "/x");

    const auto file = home.path ().getChildFile ("paths.json");
    writeText (file, "{\n  \"last\": \"" + oldDocs + "/b.qv\"\n}\n");
    translateLegacyPathsInFile (file);
    // A changed file is written anew in compact form: the line breaks and the indent are gone. The
    // first text below relies on this, since its line breaks would vanish if the file were
    // rewritten.
    EXPECT_EQ (file.loadFileAsString (), "{\"last\": \"" + newDocs + "/b.qv\"}");

    // Nothing to translate, or not an object: the file is left as it was.
    for (const char* text : {"{\n \"last\": \"/x\"\n}",
                             "[\""
                             "/x"
                             "\"]",
                             "not json"})
    {
        writeText (file, text);
        translateLegacyPathsInFile (file);
        EXPECT_EQ (file.loadFileAsString (), text);
    }
}

TEST (SettingsLocation, IsolationSuffix)
{
    // Only ASCII letters and digits are kept, at most 24 of them, with a dash in front. The 30
    // characters of the fifth row are cut after x, the 24th letter; where nothing is left, as for
    // !!! ///, there is no dash either.
    const std::pair<const char*, const char*> cases[] = {
        {"my test/2", "-mytest2"},
        {"test 2!", "-test2"},
        {"!!! ///", ""},
        {"", ""},
        {"abcdefghijklmnopqrstuvwxyz0123", "-abcdefghijklmnopqrstuvwx"},
        {"Ünïcode9", "-ncode9"},
    };

    for (const auto& [value, suffix] : cases)
        EXPECT_EQ (isolationSuffixFor (juce::String::fromUTF8 (value)), suffix) << value;

    const juce::File normal ("/home/u/.config/Corvantis/Quirkstave");
    // The suffix is joined to the folder's own name, which gives a sibling of the normal folder
    // and not a subfolder.
    EXPECT_EQ (settingsFolderFor (normal, "-mytest2"), juce::File ("/home/u/.config/Corvantis/Quirkstave-mytest2"));
    EXPECT_EQ (settingsFolderFor (normal, ""), normal);
}
