/*
 * Checks how themes travel between the Theme singleton, a list of SavedTheme entries and .qvztheme
 * files on disk. Saving takes the current skin, writes one file and appends an entry; loading
 * rebuilds the list from the themes folder; applying copies an entry into the Custom skin;
 * matching finds the entry whose colours equal the current ones. Theme is one shared object, so
 * tests that change it hold a ThemeGuard first.
 */
#include "appearance/SavedThemes.h"
#include "settings/Folders.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Creates the parent folder first, so a test can name a file in a subfolder that does not exist
// yet, and returns the file so that the call can sit inside a read.
juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory ().createDirectory ();
    file.replaceWithText (text);
    return file;
}

// Reads a theme file with Python's own JSON reader: what the program writes is plain JSON.
juce::String pythonJson (const juce::File& file, const char* expression)
{
    juce::String out;
    // The expression is pasted in as Python source with d bound to the parsed file. One with
    // commas becomes several print arguments, which come out separated by spaces.
    const auto script = juce::String ("import json,sys\nd=json.load(open(sys.argv[1]))\nprint(") + expression + ")";
    EXPECT_EQ (test::runProgram ({"/usr/bin/python3", "-c", script, file.getFullPathName ()}, &out), 0) << out;
    return out.trim ();
}
} // namespace

// A character that cannot stay becomes one underscore each, so "Dusk-2 <x>|y" gets two on either
// side of the x. Accented letters leave no underscore: a name made only of them gets the same
// fallback as an empty one.
TEST (SavedThemes, FileNamesFromThemeNames)
{
    struct
    {
        const char* name;
        const char* base;
    } cases[] = {
        {"My Theme", "My_Theme"},      {"a/b:c", "a_b_c"}, {"???", "___"},
        {"\xc3\xa9\xc3\xa8", "theme"}, {"", "theme"},      {"Dusk-2 <x>|y", "Dusk-2__x__y"},
    };
    for (const auto& k : cases)
        EXPECT_EQ (themeFileBaseName (juce::String::fromUTF8 (k.name)), k.base) << k.name;
}

TEST (SavedThemes, SavingNumbersNamesAndListsOnlyWrittenFiles)
{
    test::ThemeGuard guard;
    Theme::get ().setSkinIndex (0);
    std::vector<SavedTheme> list;
    // The same name three times: the first file gets the bare base name, and the counter for later
    // ones starts at 2.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (saveThemeFile (list, "My Theme").wasOk ());
    ASSERT_EQ (list.size (), 3u);
    const auto folder = themesFolder ();
    EXPECT_EQ (juce::File (list[0].file), folder.getChildFile ("My_Theme.qvztheme"));
    EXPECT_EQ (juce::File (list[1].file), folder.getChildFile ("My_Theme_2.qvztheme"));
    EXPECT_EQ (juce::File (list[2].file), folder.getChildFile ("My_Theme_3.qvztheme"));
    EXPECT_EQ (list[0].name, "My Theme");
    // fromISO8601 gives time zero for text it cannot parse, so a positive value shows that the
    // date is well formed.
    EXPECT_TRUE (juce::Time::fromISO8601 (list[0].createdDate).toMilliseconds () > 0);

    // A folder in the way is skipped rather than "replaced", which could never succeed.
    folder.getChildFile ("Dusk.qvztheme").createDirectory ();
    ASSERT_TRUE (saveThemeFile (list, "Dusk").wasOk ());
    EXPECT_EQ (juce::File (list.back ().file).getFileName (), "Dusk_2.qvztheme");

    // A Midnight file, read by an independent JSON reader.
    const juce::File midnight (list[0].file);
    // Python dictionaries keep insertion order, so this fixes the order of the keys as well as
    // their set. Midnight stores no gradient stops, and no key for them is written.
    EXPECT_EQ (pythonJson (midnight, "list(d.keys())"),
               "['name', 'version', 'background', 'headerBg', 'accent', 'accent2', 'noteDefault', 'gridLine', "
               "'playheadColor', 'playColor', 'buttonBg', 'noteTop', 'navBar', 'laneBg', 'rulerBg', 'toolbarBg', "
               "'topBarBg', 'noteGradient', 'rollBottom', 'rollSpan', 'createdDate']");
    // An opaque colour is written as eight hex digits with alpha first and an unset one as 0. The
    // gradient flag is a JSON boolean, which Python prints as True.
    EXPECT_EQ (
        pythonJson (midnight, "d['background'], d['buttonBg'], d['rollBottom'], d['noteGradient'], d['rollSpan']"),
        "ff11151f 0 0 True 0");
    EXPECT_FALSE (midnight.loadFileAsString ().containsChar ('\n')) << "one line";
}

TEST (SavedThemes, AReadOnlyFolderListsNothingAndSaysSo)
{
    if (geteuid () == 0)
        GTEST_SKIP () << "root writes into read-only folders";
    test::ThemeGuard guard;
    const auto folder = themesFolder ();
    // The folder has to exist before it can be made read-only.
    folder.createDirectory ();
    folder.setReadOnly (true);
    std::vector<SavedTheme> list;
    const auto saved = saveThemeFile (list, "Blocked");
    // Write permission comes back before the checks, so that the folder is usable again for
    // whatever runs next.
    folder.setReadOnly (false);
    EXPECT_TRUE (saved.failed ());
    EXPECT_TRUE (list.empty ()) << "a theme whose file was not written is not listed";
}

TEST (SavedThemes, AFolderThatCannotBeWrittenListsNothing)
{
    // Running as root, a read-only mode does not stop a write: a file where the folder should be does.
    test::ThemeGuard guard;
    const auto folder = themesFolder ();
    folder.deleteRecursively ();
    // A plain file now holds the folder's path, so no folder can be created there, whoever runs
    // the test.
    writeText (folder, "not a folder");
    std::vector<SavedTheme> list;
    const auto saved = saveThemeFile (list, "Blocked");
    EXPECT_TRUE (saved.failed ());
    EXPECT_TRUE (list.empty ());
    // Clears the path again so that later saves can create their folder.
    folder.deleteFile ();
}

TEST (SavedThemes, ReadingTakesDefaultsForWhatIsMissingOrWrong)
{
    test::ScratchDir dir;
    auto read = [&] (const char* name, const char* text) { return readThemeFile (writeText (dir.file (name), text)); };

    // 4279179050 is 0xff0f172a in decimal, above the signed 32-bit maximum of 2147483647. The
    // accent uses the string form, whose leading # is accepted.
    const auto numeric = read ("a.qvztheme", R"({"name":"A","background":4279179050,"accent":"#FF00FF00"})");
    EXPECT_EQ (numeric.background, 0xff0f172au);
    EXPECT_EQ (numeric.accent, 0xff00ff00u);
    EXPECT_EQ (numeric.file, dir.file ("a.qvztheme").getFullPathName ());
    for (auto* text : {R"({"background":1.5})", R"({"background":true})", R"({"background":[1]})"})
        EXPECT_EQ (read ("b.qvztheme", text).background, 0xff0f172au) << text;

    // Without a name key the theme is called after its file. A rollSpan of 7 is clamped to 1, just
    // as -3 further down is clamped to 0.
    const auto dusk = read ("Dusk.qvztheme", R"({"rollSpan":7,"noteStops":"0:ff,1:ff00"})");
    EXPECT_EQ (dusk.name, "Dusk");
    EXPECT_EQ (dusk.rollSpan, 1);
    EXPECT_TRUE (dusk.noteStops.empty ()) << "two stops read as none";
    EXPECT_EQ (dusk.gridLine, 0xff1e293bu);
    EXPECT_EQ (dusk.headerBg, 0xff0a0f1au);
    EXPECT_TRUE (dusk.noteGradient);
    EXPECT_FLOAT_EQ (dusk.gridOpacityLight, 0.65f);

    EXPECT_EQ (read ("c.qvztheme", "[1, 2]").name, "c") << "valid JSON that is no object: named after the file";
    // Text that does not parse and an explicitly empty name both give an empty name, not the
    // file's name. Folder reading drops such themes.
    EXPECT_EQ (read ("d.qvztheme", "not json").name, "");
    EXPECT_EQ (read ("e.qvztheme", R"({"name":""})").name, "");
    EXPECT_EQ (read ("f.qvztheme", "").name, "");
    EXPECT_EQ (read ("g.qvztheme", R"({"rollSpan":-3,"noteGradient":false})").rollSpan, 0);
}

// A name or date of another JSON type reads as its default: the file's name and no date.
TEST (SavedThemes, ANameOrDateOfTheWrongTypeReadsAsItsDefault)
{
    test::ScratchDir dir;
    // Each call overwrites the same file, so the default name to expect is Dusk throughout.
    auto read = [&] (const char* text) { return readThemeFile (writeText (dir.file ("Dusk.qvztheme"), text)); };
    for (auto* text : {R"({"name":7})", R"({"name":null})", R"({"name":[1]})", R"({"name":true})"})
        EXPECT_EQ (read (text).name, "Dusk") << text;
    EXPECT_EQ (read (R"({"name":"A","createdDate":5})").createdDate, "");
}

TEST (SavedThemes, FolderReadingSkipsSubfoldersOtherFilesAndNamelessThemes)
{
    test::ScratchDir dir;
    writeText (dir.file ("One.qvztheme"), R"({"name":"One"})");
    // An object without a name still counts: it is listed as "Two" after its file, unlike the
    // empty name below.
    writeText (dir.file ("Two.qvztheme"), R"({})");
    writeText (dir.file ("bad.qvztheme"), "{");
    writeText (dir.file ("empty.qvztheme"), R"({"name":""})");
    writeText (dir.file ("note.txt"), R"({"name":"Text"})");
    writeText (dir.file ("sub").getChildFile ("Deep.qvztheme"), R"({"name":"Deep"})");
    dir.file ("Folder.qvztheme").createDirectory ();
    std::vector<SavedTheme> list;
    readThemeFolder (list, dir.path ());
    juce::StringArray names;
    for (const auto& t : list)
        names.add (t.name);
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "One,Two");
}

TEST (SavedThemes, WrittenThemesReadBackWithTheirGradients)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.copySkinToCustom (6);
    // Three stops are needed here, since shorter lists are folded into single colours and not
    // stored as stops.
    theme.setCustomNoteStops ({{0.0f, 0xff000001}, {0.3f, 0xff000002}, {1.0f, 0xff000003}});
    theme.setCustomRollStops ({{0.0f, 0xff000004}, {0.6f, 0xff000005}, {1.0f, 0xff000006}});
    theme.setCustomColour (12, 0xffabcdef);
    // Saving writes the current skin, so Custom must be selected before its edits can reach the
    // file.
    theme.setSkinIndex (12);
    std::vector<SavedTheme> list;
    ASSERT_TRUE (saveThemeFile (list, "Round Trip").wasOk ());

    // A second list makes sure that what is compared came from disk and not from the entry that
    // saving appended.
    std::vector<SavedTheme> again;
    loadSavedThemes (again);
    ASSERT_EQ (again.size (), 1u);
    EXPECT_TRUE (sameThemeColours (again[0], theme.customSkin ()));
    EXPECT_EQ (again[0].name, "Round Trip");
    EXPECT_EQ (again[0].createdDate, list[0].createdDate);
    EXPECT_EQ (again[0].noteStops.size (), 3u);
    EXPECT_EQ (matchingSavedTheme (again), 0);
    // Changing one colour, the accent, is enough to end the match; -1 stands for no match.
    theme.setCustomColour (2, 0xff000000);
    EXPECT_EQ (matchingSavedTheme (again), -1);
}

TEST (SavedThemes, ApplyingCopiesIntoCustomAndDeletingRemovesTheFile)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setSkinIndex (17);
    std::vector<SavedTheme> list;
    ASSERT_TRUE (saveThemeFile (list, "Neon Night").wasOk ());
    // Moves away from the saved skin, so that the colours found in Custom below can only come from
    // applying the entry.
    theme.setSkinIndex (0);
    const auto identity = theme.identity ();

    applySavedTheme (list[0]);
    EXPECT_EQ (theme.skinIndex (), 12);
    EXPECT_EQ (theme.customSkin ().name, "Neon Night");
    EXPECT_EQ (theme.customSkin ().background, theme.skins ()[17].background);
    EXPECT_EQ (theme.customSkin ().noteTop, theme.skins ()[17].noteTop);
    EXPECT_NE (theme.identity (), identity);
    EXPECT_EQ (matchingSavedTheme (list), 0) << "an applied theme is recognised";

    // Copied out before the delete, because list[0] no longer exists afterwards.
    const juce::File file (list[0].file);
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (deleteSavedTheme (list, 0));
    EXPECT_TRUE (list.empty ());
    EXPECT_FALSE (file.exists ());
    // Index 0 of an empty list is out of range and is answered with false.
    EXPECT_FALSE (deleteSavedTheme (list, 0));
}

TEST (SavedThemes, LoadingCreatesTheFolder)
{
    // The list starts with one blank entry to show that loading replaces the contents and does not
    // append to them.
    std::vector<SavedTheme> list{SavedTheme{}};
    themesFolder ().deleteRecursively ();
    loadSavedThemes (list);
    EXPECT_TRUE (list.empty ());
    EXPECT_TRUE (themesFolder ().isDirectory ());
    EXPECT_EQ (themesFolder ().getParentDirectory (), currentAppDataFolder ());
}

TEST (SavedThemes, WithoutAHomeFolderNothingIsWrittenUnderTheRoot)
{
    test::ThemeGuard guard;
    // Copied into a String because setenv may invalidate the pointer that getenv returned.
    const juce::String home (std::getenv ("HOME"));
    setenv ("HOME", "", 1);
    std::vector<SavedTheme> list;
    const bool folderEmpty = themesFolder () == juce::File ();
    const auto saved = saveThemeFile (list, "Nowhere");
    loadSavedThemes (list);
    // HOME is put back before the checks, so the rest of the run sees the real folder even if one
    // of them fails.
    setenv ("HOME", home.toRawUTF8 (), 1);
    EXPECT_TRUE (folderEmpty);
    EXPECT_TRUE (saved.failed ());
    EXPECT_TRUE (list.empty ());
    // A path joined to an empty home would begin at the root, which is where stray files would
    // turn up.
    EXPECT_FALSE (juce::File ("/Themes").exists ());
    EXPECT_FALSE (juce::File ("/Nowhere.qvztheme").exists ());
}
