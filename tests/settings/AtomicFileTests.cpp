/*
 * Exercises writeFileAtomically and its relatives on real files: text, finished files and streams
 * are first written to a temporary beside the target, which then replaces it. After a success or a
 * failure the tests look at the target's content, its inode or permissions, and the names left in
 * the folder. Links are followed to the file they lead to. A text write also sweeps old
 * temporaries that no writer has locked, which is tested with aged files and with a helper process
 * stopped or paused in mid-write. TargetLock guards a whole read, change and write against other
 * writers.
 */
#include "settings/AtomicFile.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quirkstave;

using quirkstave::test::allNames;
using quirkstave::test::FileSizeLimit;
using quirkstave::test::TempHome;
using quirkstave::test::TmpfsMount;

namespace
{
// The length is rounded down to a multiple of 16; the sizes passed in this file are all such
// multiples, so they come out exact.
juce::String bigText (int bytes)
{
    return juce::String::repeatedString ("0123456789abcdef", bytes / 16);
}
} // namespace

TEST (AtomicFile, WritesReplacesAndLeavesNoTemporaryBehind)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("doc.json");

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("first")).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "first");

    ::chmod (target.getFullPathName ().toRawUTF8 (), 0600);
    // The replacement is a new file, so the 0600 set above survives only if the write carries the
    // old permissions over. Without that, a private file would become readable to others after its
    // first save.
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("second, longer")).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "second, longer");

    struct stat info
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &info);
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";

    // The other names belong to the temporary home, so an additional entry here would be a
    // temporary left behind.
    EXPECT_EQ (allNames (home.path ()).joinIntoString (","), ".cache,.config,.local,Desktop,Documents,Music,doc.json");
}

TEST (AtomicFile, SameBytesAreNotRewrittenUnlessAsked)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("same.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc")).wasOk ());

    // The inode serves as evidence, since the content is the same either way: a replaced file has
    // a new number, an untouched one keeps its own.
    struct stat before
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &before);

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc")).wasOk ());
    struct stat same
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &same);
    EXPECT_EQ (same.st_ino, before.st_ino) << "identical bytes: the file was left alone";

    // With the option off, even identical bytes go through the full write and replacement.
    AtomicWriteOptions always;
    always.skipIfUnchanged = false;
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc"), always).wasOk ());
    struct stat rewritten
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &rewritten);
    EXPECT_NE (rewritten.st_ino, before.st_ino) << "asked to rewrite: a new file replaced it";
}

TEST (AtomicFile, CrlfTextEndsEveryLineInCrlfOnce)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("doc.json");
    // A line feed gets a carriage return in front unless it already has one, and a lone carriage
    // return is left as it is. In "\r\r\n\n" the first return stays alone, the following pair is
    // already complete, and the last line feed gains a return, which gives "\r\r\n\r\n".
    const struct
    {
        const char* text;
        const char* written;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n\n", "\r\r\n\r\n"},
        {"", ""},
        {"\xc3\xa9\n\xe2\x82\xac", "\xc3\xa9\r\n\xe2\x82\xac"},
    };
    for (const auto& c : cases)
    {
        // Read as UTF-8, so that the row with an accented letter and a euro sign shows multi-byte
        // characters passing through whole.
        ASSERT_TRUE (writeCrlfTextAtomically (target, juce::String::fromUTF8 (c.text)).wasOk ());
        // Loaded as raw bytes, because the line ends themselves are under test and must not pass
        // through any text conversion.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (target.loadFileAsData (bytes));
        EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData ()), bytes.getSize ()), c.written)
            << juce::String::fromUTF8 (c.text).replace ("\r", "\\r").replace ("\n", "\\n");
    }
}

TEST (AtomicFile, RefusesWhatCannotBeATarget)
{
    TempHome home;

    struct Case
    {
        const char* what;
        juce::File target;
    };

    // Opening a named pipe for writing normally blocks until someone reads from it, so a write
    // that just opened its target could hang here. Replacing the pipe by a regular file would be
    // wrong as well.
    const auto pipe = home.path ().getChildFile ("pipe.txt");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName ().toRawUTF8 (), 0600), 0);
    // The check has to follow the link, since the link itself looks like one to an ordinary file.
    const auto toPipe = home.path ().getChildFile ("to-pipe.txt");
    ASSERT_TRUE (pipe.createSymbolicLink (toPipe, true));

    const Case cases[] = {{"no file", juce::File ()},
                          {"a folder", home.path ().getChildFile ("Documents")},
                          {"a missing folder", home.path ().getChildFile ("missing/doc.txt")},
                          {"a named pipe", pipe},
                          {"a link to a named pipe", toPipe}};

    for (const auto& c : cases)
    {
        const auto result = writeFileAtomically (c.target, juce::String ("x"));
        EXPECT_TRUE (result.failed ()) << c.what;
        EXPECT_TRUE (result.getErrorMessage ().isNotEmpty ()) << c.what;
    }
    // lstat() looks at the name itself, so this fails if a regular file or a link has taken the
    // pipe's place.
    struct stat info
    {
    };
    EXPECT_TRUE (::lstat (pipe.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISFIFO (info.st_mode))
        << "the pipe stays";
    EXPECT_TRUE (toPipe.isSymbolicLink ());
}

// A write cut short by the file-size limit fails the way a full disk does; the old file stays.
TEST (AtomicFile, ShortWriteKeepsOldFileAndRemovesTemporary)
{
    TempHome home;
    // A folder of its own, so that the list of names can be compared with the target alone.
    const auto folder = home.path ().getChildFile ("limited");
    folder.createDirectory ();
    const auto target = folder.getChildFile ("big.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());

    // All three sizes exceed the limit of 1000 bytes, from twice as much to about 3 MB. The
    // failure must be reported whether the text goes out in one piece or in many.
    for (const int size : {2000, 40000, 3 * 1024 * 1024})
    {
        // juce::Result cannot be default-constructed from outside, and a starting value of ok
        // means that a failure seen below came from the write.
        juce::Result result = juce::Result::ok ();
        {
            FileSizeLimit limit (1000);
            result = writeFileAtomically (target, bigText (size));
        }

        EXPECT_TRUE (result.failed ()) << size;
        EXPECT_EQ (target.loadFileAsString (), "old contents") << size;
        EXPECT_EQ (allNames (folder).joinIntoString (","), "big.txt") << size;
    }
}

TEST (AtomicFile, FullDiskKeepsOldFile)
{
    TempHome home;
    TmpfsMount disk (home.path ().getChildFile ("small"), "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; the file-size-limit case covers the failure path";

    const auto target = home.path ().getChildFile ("small/doc.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());
    // Filled after the old file is in place. Since that file must be kept until the new one is
    // complete, its space cannot be reused, and there is no room for the temporary.
    disk.fill ();

    const auto result = writeFileAtomically (target, bigText (20000));
    EXPECT_TRUE (result.failed ());
    EXPECT_EQ (target.loadFileAsString (), "old contents");
    // The filler is still there; beyond it and the old file nothing may remain, not even an empty
    // temporary.
    EXPECT_EQ (allNames (target.getParentDirectory ()).joinIntoString (","), "doc.txt,filler");
}

TEST (AtomicFile, ReadOnlyFolderKeepsOldFile)
{
    TempHome home;
    TmpfsMount disk (home.path ().getChildFile ("ro"), "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; the file-size-limit case covers the failure path";

    const auto target = home.path ().getChildFile ("ro/doc.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());
    ASSERT_TRUE (disk.makeReadOnly ());

    const auto result = writeFileAtomically (target, juce::String ("new"));
    EXPECT_TRUE (result.failed ());
    // The operating system's reason has to come through to the caller, who may show it to the
    // user.
    EXPECT_TRUE (result.getErrorMessage ().contains ("Read-only")) << result.getErrorMessage ();
    EXPECT_EQ (target.loadFileAsString (), "old contents");
}

TEST (AtomicFile, TemporaryNamesFollowTheirStyle)
{
    // The folder need not exist, as the calls below only form names and create nothing.
    const juce::File target ("/some/folder/settings.json");

    const auto plain = atomic_file_detail::temporaryFileFor (target, false).getFileName ();
    EXPECT_TRUE (plain.startsWith ("settings.json.tmp-")) << plain;
    // The 32 lowercase hex digits are more than decoration: the sweep recognises temporaries by
    // exactly this form, as AWriteSweepsOnlyOrphanedTemporariesOfOurs shows. A change to the
    // naming must be made in both places, or orphans would stay for good.
    const auto hex = plain.fromFirstOccurrenceOf (".tmp-", false, false);
    EXPECT_EQ (hex.length (), 32) << plain;
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef")) << plain;
    // The temporary must lie in the target's own folder, because a rename replaces a file
    // atomically only within one file system.
    EXPECT_EQ (atomic_file_detail::temporaryFileFor (target, false).getParentDirectory (),
               target.getParentDirectory ());

    // The hidden style starts with a dot and keeps the extension at the end, so the target's stem
    // and extension can both be read from it.
    const auto hidden = atomic_file_detail::temporaryFileFor (target, true).getFileName ();
    EXPECT_TRUE (hidden.startsWith (".settings_temp") && hidden.endsWith (".json")) << hidden;

    EXPECT_EQ (atomic_file_detail::temporaryFileFor (target, true).getParentDirectory (), target.getParentDirectory ());
    // Two calls for the same target must differ, or two writers at work together would write into
    // one temporary.
    EXPECT_NE (atomic_file_detail::temporaryFileFor (target, false),
               atomic_file_detail::temporaryFileFor (target, false));
}

namespace
{
// A folder inside a temporary home for the tests that copy a finished file to its target. The
// order of the members counts: root is built from home, so home has to be declared first.
struct CopyFolder
{
    TempHome home;
    juce::File root = home.path ().getChildFile ("copies");
    CopyFolder () { root.createDirectory (); }
    // Creates the parent folders as needed, so a name like "Out/song.flac" works without
    // preparation.
    juce::File file (const juce::String& name, const juce::String& text) const
    {
        auto f = root.getChildFile (name);
        f.getParentDirectory ().createDirectory ();
        f.replaceWithText (text);
        return f;
    }
    // Searches subfolders too, because the targets lie at different depths. It matches the plain
    // ".tmp-" style alone.
    int leftoverTemporaries () const { return root.findChildFiles (juce::File::findFiles, true, "*.tmp-*").size (); }
};
} // namespace

TEST (AtomicFile, FinishedFileCopiesReplaceOrCreateAndLeaveNoTemporary)
{
    CopyFolder f;
    const auto source = f.file ("render.wav", "new bytes");
    // The third target lies in folders that do not exist. A copy from a finished file creates
    // them, whereas a text write to a missing folder is refused, as RefusesWhatCannotBeATarget
    // checks.
    const struct
    {
        const char* target;
        bool existing;
    } table[] = {{"Out/song.flac", true}, {"Out/new.flac", false}, {"Deeper/Still/new.flac", false}};
    for (const auto& row : table)
    {
        const auto target = f.root.getChildFile (row.target);
        // The old content is longer than the new, so writing over it in place without shortening
        // the file would leave a visible tail.
        if (row.existing)
            f.file (row.target, "old bytes, longer than the new ones");
        ASSERT_TRUE (writeFileAtomically (target, source).wasOk ()) << row.target;
        EXPECT_EQ (target.loadFileAsString (), "new bytes") << row.target;
        EXPECT_EQ (f.leftoverTemporaries (), 0) << row.target;
    }
    EXPECT_EQ (source.loadFileAsString (), "new bytes") << "the source stays";
}

TEST (AtomicFile, FinishedFileCopyFailuresLeaveTheTargetAndNoTemporary)
{
    CopyFolder f;
    const auto source = f.file ("render.wav", "new");
    const auto target = f.file ("Out/song.flac", "old");

    EXPECT_TRUE (writeFileAtomically (target, f.root.getChildFile ("missing.wav")).failed ());
    EXPECT_EQ (target.loadFileAsString (), "old");

    // A regular file stands where the target's folder should be. The folder cannot be created, and
    // the file must not be removed to make room for it.
    const auto plain = f.file ("plain", "not a folder");
    EXPECT_TRUE (writeFileAtomically (plain.getChildFile ("song.flac"), source).failed ());
    EXPECT_EQ (plain.loadFileAsString (), "not a folder");

    EXPECT_TRUE (writeFileAtomically (target, f.root.getChildFile ("Out")).failed ()) << "a folder is no source";
    EXPECT_EQ (f.leftoverTemporaries (), 0);
}

TEST (AtomicFile, FinishedFileCopyCutShortKeepsTheOldBytes)
{
    CopyFolder f;
    // 200000 bytes against a limit of 4096, so the copy fails partway. The source is written
    // before the limit applies, or it would be cut short itself.
    const auto source = f.file ("big.wav", juce::String::repeatedString ("0123456789", 20000));
    const auto target = f.file ("Out/song.flac", "the good old file");
    {
        FileSizeLimit full (4096);
        EXPECT_TRUE (writeFileAtomically (target, source).failed ());
    }
    EXPECT_EQ (target.loadFileAsString (), "the good old file");
    EXPECT_EQ (f.leftoverTemporaries (), 0);
    // The same call succeeds once the limit is lifted, so the failure left nothing behind that
    // blocks a later copy.
    EXPECT_TRUE (writeFileAtomically (target, source).wasOk ()) << "with room again it works";
    EXPECT_EQ (target.getSize (), 200000);
}

TEST (AtomicFile, AStreamIsHeldToTheLengthItStates)
{
    // An unpacked entry whose header says 10 bytes and that gives 64 MB (or, packed well, a disk's worth).
    struct Overflowing : juce::InputStream
    {
        // The cast comes before the shift, so the 64 MB are computed in 64 bits. "given" counts
        // the bytes handed out and doubles as the position.
        juce::int64 stated = 10, given = 0, ends = (juce::int64) 64 << 20;
        juce::int64 getTotalLength () override { return stated; }
        bool isExhausted () override { return given >= ends; }
        juce::int64 getPosition () override { return given; }
        // Refuses to move, so the writer has to do with a single pass from the start.
        bool setPosition (juce::int64) override { return false; }
        int read (void* buffer, int bytes) override
        {
            // Gives as much as is asked until "ends" is reached, and then 0, the usual sign that a
            // stream is finished.
            const auto n = (int) std::min<juce::int64> (bytes, ends - given);
            std::memset (buffer, 'z', (size_t) n);
            given += n;
            return n;
        }
    };
    TempHome home;
    const auto folder = home.path ().getChildFile ("Kit");
    ASSERT_TRUE (folder.createDirectory ());
    const auto target = folder.getChildFile ("kit.wav");
    target.replaceWithText ("old");
    Overflowing source;
    EXPECT_TRUE (writeFileAtomically (target, source).failed ());
    // One byte past the stated 10 is needed to find out that the stream goes on. Reading further
    // would let a false header fill the disk.
    EXPECT_LE (source.given, 11) << "nothing is read past the stated length and one byte";
    EXPECT_EQ (target.loadFileAsString (), "old");
    EXPECT_EQ (allNames (folder), juce::StringArray ("kit.wav"));

    // The same stream, now ending where it says: 10 bytes are given and then none, so the write
    // goes through. This shows that the refusal above was due to the length and not to the kind of
    // stream.
    Overflowing honest;
    honest.ends = honest.stated;
    EXPECT_TRUE (writeFileAtomically (target, honest).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "zzzzzzzzzz");
}

namespace
{
// Returns the link's text as stored, without resolving it. A name that is not a link makes
// readlink() fail and gives an empty string, so a comparison with the expected text fails too.
juce::String linkTarget (const juce::File& link)
{
    char buffer[4096] = {};
    const auto n = ::readlink (link.getFullPathName ().toRawUTF8 (), buffer, sizeof (buffer) - 1);
    return n < 0 ? juce::String () : juce::String::fromUTF8 (buffer, (int) n);
}

// Stores the text as given, so a link may be relative or point to nothing yet. It fails if the
// name is already taken.
bool makeLink (const juce::String& to, const juce::File& link)
{
    return ::symlink (to.toRawUTF8 (), link.getFullPathName ().toRawUTF8 ()) == 0;
}

/** Sets a file's times back, as a file left by a save long ago has them. */
void age (const juce::File& file, int seconds)
{
    const auto when = std::time (nullptr) - seconds;
    // Access and modification times are both set, and on a symbolic link it is the link's own
    // times that change, not those of the file behind it.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat (AT_FDCWD, file.getFullPathName ().toRawUTF8 (), times, AT_SYMLINK_NOFOLLOW);
}

// Looks for both naming styles and is deliberately looser than the sweep's own rule: any name
// containing either mark is listed.
juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& name : allNames (folder))
        if (name.contains (".tmp-") || name.contains ("_temp"))
            names.add (name);
    return names;
}
} // namespace

TEST (AtomicFile, ALinkStaysALinkAndItsFileIsReplacedWhereItLives)
{
    TempHome home;
    const auto elsewhere = home.path ().getChildFile ("Library"), here = home.path ().getChildFile ("Sketches");
    elsewhere.createDirectory ();
    here.createDirectory ();
    const auto real = elsewhere.getChildFile ("song.qv");
    real.replaceWithText ("old");
    ::chmod (real.getFullPathName ().toRawUTF8 (), 0600);

    struct Case
    {
        const char* what;
        juce::String linkText; // as the link holds it
        bool hidden;
    };
    // The relative text is read from the folder the link lies in: from Sketches,
    // "../Library/song.qv" leads to the same file as the absolute path.
    const Case cases[] = {{"absolute", real.getFullPathName (), false},
                          {"relative", "../Library/song.qv", false},
                          {"hidden temporary (settings, caches)", real.getFullPathName (), true}};
    for (const auto& c : cases)
    {
        const auto link = here.getChildFile ("song.qv");
        // Removes the link of the previous case so that makeLink() finds the name free; the file
        // it led to stays.
        link.deleteFile ();
        ASSERT_TRUE (makeLink (c.linkText, link)) << c.what;
        AtomicWriteOptions options;
        options.hiddenTemporary = c.hidden;
        // The text differs in each case, so content left by the case before cannot pass for a
        // successful write.
        const juce::String text = juce::String ("new ") + c.what;
        ASSERT_TRUE (writeFileAtomically (link, text, options).wasOk ()) << c.what;
        EXPECT_TRUE (link.isSymbolicLink ()) << c.what;
        // The stored text must be the same as before, so a relative link stays relative and does
        // not come back as an absolute path.
        EXPECT_EQ (linkTarget (link), c.linkText) << c.what;
        EXPECT_EQ (real.loadFileAsString (), text) << c.what;
        struct stat info
        {
        };
        ::stat (real.getFullPathName ().toRawUTF8 (), &info);
        EXPECT_EQ (info.st_mode & 0777, 0600u) << c.what;
        // Both folders are searched, the one with the link and the one with the real file, since a
        // temporary might be left in either.
        EXPECT_TRUE (temporariesIn (here).isEmpty ()) << c.what;
        EXPECT_TRUE (temporariesIn (elsewhere).isEmpty ()) << c.what;
    }

    // A chain of links ends at one file; a link to a file not made yet makes it there.
    const auto second = here.getChildFile ("via.qv"), first = here.getChildFile ("chain.qv");
    // Relies on the song.qv link left by the last case above. The chain runs from chain.qv to
    // via.qv to song.qv and ends at the file in Library.
    ASSERT_TRUE (makeLink ("song.qv", second) && makeLink ("via.qv", first));
    ASSERT_TRUE (writeFileAtomically (first, juce::String ("through two")).wasOk ());
    EXPECT_TRUE (first.isSymbolicLink () && second.isSymbolicLink ());
    EXPECT_EQ (real.loadFileAsString (), "through two");
    const auto dangling = here.getChildFile ("later.qv"), later = elsewhere.getChildFile ("later.qv");
    ASSERT_TRUE (makeLink (later.getFullPathName (), dangling));
    ASSERT_TRUE (writeFileAtomically (dangling, juce::String ("made")).wasOk ());
    EXPECT_TRUE (dangling.isSymbolicLink ());
    EXPECT_EQ (later.loadFileAsString (), "made");

    // A link reached through a linked folder reads its ".." from the folder it really lies in.
    const auto deep = home.path ().getChildFile ("Real/Sketches"), library = home.path ().getChildFile ("Real/Library");
    ASSERT_TRUE (deep.createDirectory () && library.createDirectory ());
    const auto alias = home.path ().getChildFile ("Alias");
    ASSERT_TRUE (makeLink (deep.getFullPathName (), alias));
    // Alias leads to Real/Sketches, so ".." there means Real, and the write belongs in
    // Real/Library. Working on the path's text alone would turn Alias/.. into the home folder and
    // give Library/tune.qv. That folder exists from the start of this test, so the mistake would
    // raise no error, and the file's absence there is checked as well.
    ASSERT_TRUE (makeLink ("../Library/tune.qv", deep.getChildFile ("tune.qv")));
    ASSERT_TRUE (writeFileAtomically (alias.getChildFile ("tune.qv"), juce::String ("where it lives")).wasOk ());
    EXPECT_EQ (library.getChildFile ("tune.qv").loadFileAsString (), "where it lives");
    EXPECT_FALSE (home.path ().getChildFile ("Library/tune.qv").exists ());
    EXPECT_TRUE (deep.getChildFile ("tune.qv").isSymbolicLink ());

    // A loop fails and leaves both links as they were.
    const auto a = here.getChildFile ("a.qv"), b = here.getChildFile ("b.qv");
    ASSERT_TRUE (makeLink ("b.qv", a) && makeLink ("a.qv", b));
    EXPECT_TRUE (writeFileAtomically (a, juce::String ("x")).failed ());
    EXPECT_EQ (linkTarget (a), "b.qv");
    EXPECT_EQ (linkTarget (b), "a.qv");
    EXPECT_TRUE (temporariesIn (here).isEmpty ());
}

TEST (AtomicFile, AWriteSweepsOnlyOrphanedTemporariesOfOurs)
{
    TempHome home;
    const auto folder = home.path ().getChildFile ("Data");
    folder.createDirectory ();
    const auto target = folder.getChildFile ("settings.json");
    // Creates a file of the given name and sets its age, because the sweep judges by name, age and
    // lock together.
    const auto make = [&] (const juce::String& name, int ageSeconds)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("left behind");
        age (f, ageSeconds);
        return f;
    };
    const juce::String hex32 ("0123456789abcdef0123456789abcdef");
    const auto orphan = make ("settings.json.tmp-" + hex32, 3600);
    const auto hiddenOrphan = make (".settings_temp1f2e3d.json", 3600);
    // Replacing a digit gives another valid name of 32 hex digits, so this file differs from the
    // orphan in age alone.
    const auto young = make ("settings.json.tmp-" + hex32.replace ("0", "1"), 0);
    const auto held = make ("settings.json.tmp-" + hex32.replace ("0", "2"), 3600);
    // A file whose save was killed and that is never written again: its name is ours all the same.
    const auto otherTargets = make ("theme.json.tmp-" + hex32, 3600);
    const auto noExtension = make ("notes.tmp-" + hex32.replace ("0", "4"), 3600);
    // Near misses, each failing the rule in one respect. Nearly all are an hour old, so it is
    // their names that must save them; the one starting with "theme.json.tmp-1" has a fitting name
    // and is made young in the loop below.
    const struct
    {
        const char* name;
    } others[] = {{"settings.json.tmp-0123"},                             // not 32 digits
                  {"settings.json.tmp-0123456789ABCDEF0123456789ABCDEF"}, // not ours: capitals
                  {".tmp-0123456789abcdef0123456789abcdef"},              // no name before the mark
                  {"theme.json.tmp-0123456789abcdef0123456789abcdef0"},   // 33 digits
                  {"theme.json.tmp-0123456789abcdef0123456789abcdef.qv"}, // not at the end
                  {"theme.json.tmp-1123456789abcdef0123456789abcdef"},    // young, below
                  {".theme_temp1f2e3d.json"},                             // hidden style: its own target only
                  {".settings_tempxyz.json"},
                  {"settings.json.bak-20240101-000000"}};
    for (const auto& o : others)
        make (o.name, juce::String (o.name).startsWith ("theme.json.tmp-1") ? 0 : 3600);
    const auto linked = folder.getChildFile ("settings.json.tmp-" + hex32.replace ("0", "3"));
    const auto precious = home.path ().getChildFile ("precious.txt");
    precious.replaceWithText ("keep");
    ASSERT_TRUE (makeLink (precious.getFullPathName (), linked));

    // Another writer's temporary: its lock is held on an open file of its own.
    const int holder = ::open (held.getFullPathName ().toRawUTF8 (), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    // The lock must be in place before the write below starts its sweep. The file is an hour old
    // and has a fitting name, so the lock is all that protects it.
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);

    // One write with the default options removes old temporaries of both styles. The plain style
    // goes for any target in the folder, the hidden one for this target's name alone.
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("{}")).wasOk ());
    EXPECT_FALSE (orphan.exists ());
    EXPECT_FALSE (hiddenOrphan.exists ());
    EXPECT_FALSE (otherTargets.exists ());
    EXPECT_FALSE (noExtension.exists ());
    EXPECT_TRUE (young.exists ()) << "a file just made may be a writer's before it took its lock";
    EXPECT_TRUE (held.exists ()) << "a live writer's temporary is never touched";
    for (const auto& o : others)
        EXPECT_TRUE (folder.getChildFile (o.name).exists ()) << o.name;
    EXPECT_TRUE (linked.isSymbolicLink ());
    EXPECT_EQ (precious.loadFileAsString (), "keep");
    ::close (holder);
}

namespace
{
/** The settings helper as a second process writing the same file. */
class SlowWriter
{
public:
    SlowWriter (const juce::File& target, const juce::File& release)
    {
        started = process.start (juce::StringArray{QUIRKSTAVE_SETTINGS_HELPER, "write-slow", target.getFullPathName (),
                                                   release.getFullPathName ()},
                                 juce::ChildProcess::wantStdOut);
    }
    // Reads one byte at a time, so nothing past the line end is taken from the pipe. It waits for
    // the helper's output, but returns what it has, perhaps nothing, if the helper did not start
    // or its output ends. A caller expecting "writing" then fails instead of waiting on.
    juce::String readLine ()
    {
        juce::String line;
        char c = 0;
        while (started && process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;
        return line;
    }
    void killNow () { process.kill (); }
    // Waits up to 20 seconds and succeeds only with exit code 0. After killNow() the result is of
    // no interest, but the wait still matters: a dead process no longer holds its lock.
    bool finish () { return process.waitForProcessToFinish (20000) && process.getExitCode () == 0; }

private:
    juce::ChildProcess process;
    bool started = false;
};
} // namespace

TEST (AtomicFile, AKilledSaveLeavesNoOrphanPastTheNextSaveAndALiveOneKeepsWriting)
{
    TempHome home;
    const auto folder = home.path ().getChildFile ("Sketches");
    folder.createDirectory ();
    const auto target = folder.getChildFile ("song.qv");
    target.replaceWithText ("whole");
    const auto release = home.path ().getChildFile ("release");

    {
        SlowWriter killed (target, release);
        // Waiting for this line ensures that the kill falls in the middle of the write and not
        // before it.
        ASSERT_EQ (killed.readLine (), "writing");
        killed.killNow ();
        killed.finish ();
    }
    const auto orphans = temporariesIn (folder);
    ASSERT_EQ (orphans.size (), 1) << "the killed save left its temporary";
    EXPECT_EQ (target.loadFileAsString (), "whole");

    // A second instance is saving the same sketch while this one saves.
    SlowWriter live (target, release);
    ASSERT_EQ (live.readLine (), "writing");
    const auto both = temporariesIn (folder);
    // The orphan is still there although a second writer has begun: it is too young to be swept.
    ASSERT_EQ (both.size (), 2);
    // Both files are made equally old, so the lock held by the live helper is all that tells them
    // apart.
    for (const auto& name : both)
        age (folder.getChildFile (name), 3600); // a slow writer's file can look old

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("saved here")).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "saved here");
    const auto left = temporariesIn (folder);
    ASSERT_EQ (left.size (), 1);
    EXPECT_FALSE (left.contains (orphans[0])) << "the orphan went";

    // The helper may now finish. Its 4096 bytes replace "saved here", because the save that
    // finishes last decides the content, whichever began first.
    release.create ();
    EXPECT_TRUE (live.finish ()) << "the live writer's save completes";
    EXPECT_EQ (target.getSize (), 4096);
    EXPECT_TRUE (temporariesIn (folder).isEmpty ());
}

// A save killed midway of a file that is never saved again (a Save As to a new name): its orphan
// goes with the next write of any file in that folder, and another file's live save goes on.
TEST (AtomicFile, AKilledSaveOfAFileNeverSavedAgainGoesWithTheNextWriteBesideIt)
{
    TempHome home;
    const auto folder = home.path ().getChildFile ("Sketches");
    folder.createDirectory ();
    const auto release = home.path ().getChildFile ("release");
    {
        // The name contains a space, and the target itself has never existed, so the orphan is the
        // sole trace of this save.
        SlowWriter killed (folder.getChildFile ("never again.qv"), release);
        ASSERT_EQ (killed.readLine (), "writing");
        killed.killNow ();
        killed.finish ();
    }
    const auto orphans = temporariesIn (folder);
    ASSERT_EQ (orphans.size (), 1);
    EXPECT_TRUE (orphans[0].startsWith ("never again.qv.tmp-")) << orphans[0];
    EXPECT_FALSE (folder.getChildFile ("never again.qv").exists ());

    SlowWriter live (folder.getChildFile ("busy.qv"), release);
    ASSERT_EQ (live.readLine (), "writing");
    // A write just now beside them leaves the orphan: it may be a writer's before it took its lock.
    ASSERT_TRUE (writeFileAtomically (folder.getChildFile ("other.qv"), juce::String ("first")).wasOk ());
    EXPECT_TRUE (temporariesIn (folder).contains (orphans[0]));
    // Ages the orphan and the live writer's file alike, so that this time age no longer protects
    // either.
    for (const auto& name : temporariesIn (folder))
        age (folder.getChildFile (name), 3600);

    // The text differs from "first", so the write is not skipped for unchanged content.
    ASSERT_TRUE (writeFileAtomically (folder.getChildFile ("other.qv"), juce::String ("second")).wasOk ());
    const auto left = temporariesIn (folder);
    ASSERT_EQ (left.size (), 1) << left.joinIntoString (", ");
    EXPECT_TRUE (left[0].startsWith ("busy.qv.tmp-")) << "a live save is never touched";
    release.create ();
    EXPECT_TRUE (live.finish ());
    // The live helper's temporary outlasted the sweep, so its rename still found the file and all
    // 4096 bytes arrived.
    EXPECT_EQ (folder.getChildFile ("busy.qv").getSize (), 4096);
    EXPECT_TRUE (temporariesIn (folder).isEmpty ());
}

// Each holder opens its own descriptor, so two threads exclude each other as two processes would.
TEST (AtomicFile, TwoLockedReadModifyWritersKeepEveryKey)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("shared.json");
    constexpr int perWriter = 150;
    // Counted atomically because both threads add to it; the count is checked after they have been
    // joined.
    std::atomic<int> failures{0};
    auto writer = [&] (juce::String prefix)
    {
        for (int i = 0; i < perWriter; ++i)
        {
            // Taken before the read and held until the end of this pass, past the write. If it
            // covered the write alone, both threads could read the same object, and the later
            // write would drop the key the other had just added.
            const TargetLock lock (target, 10000);
            if (! lock.isHeld ())
            {
                ++failures;
                continue;
            }
            auto value = juce::JSON::parse (target.loadFileAsString ());
            // On the first pass the file does not exist, so the parse gives no object and a new
            // one is started.
            if (! value.isObject ())
                value = juce::var (new juce::DynamicObject ());
            value.getDynamicObject ()->setProperty (prefix + juce::String (i), i);
            if (writeFileAtomically (target, juce::JSON::toString (value)).failed ())
                ++failures;
        }
    };
    std::thread a (writer, juce::String ("a")), b (writer, juce::String ("b"));
    a.join ();
    b.join ();
    EXPECT_EQ (failures.load (), 0);
    const auto value = juce::JSON::parse (target.loadFileAsString ());
    ASSERT_TRUE (value.isObject ());
    // Two writers with 150 keys each make 300. The prefixes keep the names apart, so a smaller
    // number means a lost update.
    EXPECT_EQ (value.getDynamicObject ()->getProperties ().size (), 2 * perWriter);
    for (const juce::String prefix : {"a", "b"})
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE (value.hasProperty (juce::Identifier (prefix + juce::String (i)))) << prefix << i;
}

TEST (AtomicFile, ALockHeldElsewhereIsRefusedAfterABoundedWait)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("held.json");
    // Held through a pointer so that it can be released in mid-test. A wait of 0 still has to
    // obtain a lock that is free.
    auto held = std::make_unique<TargetLock> (target, 0);
    ASSERT_TRUE (held->isHeld ());
    const auto start = std::chrono::steady_clock::now ();
    EXPECT_FALSE (TargetLock (target, 30).isHeld ());
    // The wait asked for is 30 ms; the much wider bound of two seconds allows for a busy machine
    // but still catches a wait without end.
    EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::seconds (2));
    held.reset ();
    // The temporary lock object lives to the end of this statement, which is enough to see that
    // the name is free again.
    EXPECT_TRUE (TargetLock (target, 0).isHeld ());
}

// Putting a finished render at its place touches only the render and the target.
TEST (AtomicFile, AFinishedFileCopyTouchesOnlyItsSourceAndItsTarget)
{
    TempHome home;
    const auto folder = home.path ().getChildFile ("Out");
    folder.createDirectory ();
    const auto source = home.path ().getChildFile ("render.flac");
    source.replaceWithText ("rendered");
    // By name and age this is just what the sweep of a text write would delete, and nobody has it
    // locked. It stays because copying a finished file does not sweep the target's folder.
    const auto other = folder.getChildFile ("take.flac.tmp-0123456789abcdef0123456789abcdef");
    other.replaceWithText ("someone else's");
    age (other, 3600);

    ASSERT_TRUE (writeFileAtomically (folder.getChildFile ("song.flac"), source).wasOk ());
    EXPECT_EQ (folder.getChildFile ("song.flac").loadFileAsString (), "rendered");
    EXPECT_TRUE (other.existsAsFile ()) << "a file beside the target that the call did not name stays";
}
