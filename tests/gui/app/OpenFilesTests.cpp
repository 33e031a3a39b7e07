/*
 * Checks which files a command line or a list of handed paths really names, using real files in a
 * temporary folder. Parsing keeps existing files with absolute paths in their given order, and a
 * second step picks the first sketch among them.
 */
#include "gui/app/OpenFiles.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The temporary name is used as a folder, so it is created and removed recursively here. make ()
// also creates the folders above the file; the content is a dummy, since only names and existence
// matter.
struct Folder
{
    juce::TemporaryFile temp{"openfiles"};
    juce::File root = temp.getFile ();
    Folder () { root.createDirectory (); }
    ~Folder () { root.deleteRecursively (); }
    juce::File make (const juce::String& name)
    {
        auto f = root.getChildFile (name);
        f.getParentDirectory ().createDirectory ();
        f.replaceWithText ("x");
        return f;
    }
};
} // namespace

TEST (OpenFiles, ACommandLineNamesOnlyExistingAbsoluteFiles)
{
    Folder folder;
    const auto spaced = folder.make ("with space/a b.qv").getFullPathName ();
    const auto plain = folder.make ("plain.qv").getFullPathName ();
    const auto midi = folder.make ("take.mid").getFullPathName ();
    const auto dir = folder.root.getFullPathName ();

    // In the unquoted row the path falls into three pieces, ending in "with", "space/a" and
    // "b.qv", none of which names an existing absolute file, so the result is empty.
    const struct
    {
        juce::String commandLine;
        juce::StringArray expected;
    } table[] = {
        {"\"" + spaced + "\"", {spaced}},                         // quoted, with a space
        {spaced, {}},                                             // unquoted: split, nothing exists
        {"'" + plain + "'", {plain}},                             // single quotes around one token
        {"\"" + plain, {plain}},                                  // an opening quote only
        {"--selftest " + plain + " -x", {plain}},                 // switches dropped
        {plain + " " + midi + " " + plain, {plain, midi, plain}}, // order and duplicates kept
        {"plain.qv ./plain.qv", {}},                              // relative paths dropped
        {"\"" + dir + "\"", {}},                                  // folders dropped
        {"\"" + dir + "/missing.qv\"", {}},                       // missing files dropped
        {"", {}},
    };
    for (const auto& row : table)
    {
        juce::StringArray got;
        for (const auto& f : parseCommandLineFiles (row.commandLine))
            got.add (f.getFullPathName ());
        EXPECT_EQ (got, row.expected) << row.commandLine;
    }
}

TEST (OpenFiles, TheFirstSketchAmongHandedFilesIsTheOneOpened)
{
    Folder folder;
    const auto midi = folder.make ("a.mid"), first = folder.make ("B.QV"), second = folder.make ("c.qv");
    // The MIDI file stands first and is passed over, and B.QV is found despite its capitals. With
    // no sketch in the list the result is an empty File.
    EXPECT_EQ (firstSketchFile ({midi, first, second}), first);
    EXPECT_EQ (firstSketchFile ({midi}), juce::File ());
    // Unlike firstSketchFile, this keeps the MIDI file; only the relative path and the folder are
    // dropped.
    EXPECT_EQ (openableFiles ({midi.getFullPathName (), "relative.qv", folder.root.getFullPathName ()}),
               juce::Array<juce::File> ({midi}));
}
