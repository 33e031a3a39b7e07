/*
 * Drives the extract command as a separate process and checks where its clip lands on disk, both
 * at a path the caller names and in a cache folder. The fixture writes two sketches into a new
 * folder, and its helpers turn a sketch and a target into a tool call. Tests then compare the exit
 * code and reply with the disk: content hash, inode, file kind and leftover temporary names. Exit
 * code 0 is success, 5 goes with output_exists and 2 with a refusal. Later tests add a full disk
 * and runs that compete for one target.
 */
#include "tests/extract/ExtractToolSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// GoogleTest builds a new fixture for each test, so every test has its own folder and may leave
// files there. The two sketches hold different notes, which lets a clip made from one be told from
// a clip made from the other by its hash.
class Publish : public ::testing::Test
{
protected:
    // Must stay declared ahead of the sketch paths: members are initialised in declaration order
    // and both paths are built from this one.
    juce::File folder = freshFolder ("publish");
    juce::File sketchA = folder.getChildFile ("a.qv");
    juce::File sketchB = folder.getChildFile ("b.qv");

    Publish ()
    {
        writeBytes (sketchA, sketchContainer (*sketchRoot ({richNote (0), richNote (1)})));
        writeBytes (sketchB, sketchContainer (*sketchRoot ({richNote (2)})));
    }

    ~Publish () override { folder.deleteRecursively (); }

    // The hash is taken from the sketch as it is on disk at this moment, so a test may rewrite a
    // sketch between calls and still pass a matching value.
    static std::vector<std::string> extractArguments (const juce::File& sketch, std::vector<std::string> target)
    {
        std::vector<std::string> arguments{"extract", sketch.getFullPathName ().toStdString (), "--source-sha256",
                                           fileSha256 (sketch).toStdString ()};
        arguments.insert (arguments.end (), target.begin (), target.end ());
        return arguments;
    }

    static ToolCall toOut (const juce::File& sketch, const juce::File& out, bool overwrite = false)
    {
        std::vector<std::string> target{"--out", out.getFullPathName ().toStdString ()};

        if (overwrite)
            target.push_back ("--overwrite");

        return callTool (extractArguments (sketch, target));
    }

    // The folder passed here is the root; the clip itself is expected further down, in
    // cache/clips.
    static ToolCall toCache (const juce::File& sketch, const juce::File& cache)
    {
        return callTool (extractArguments (sketch, {"--cache-dir", cache.getFullPathName ().toStdString ()}));
    }
};

// Follows links, unlike kindOf further down. Callers use the inode number to tell an untouched
// file from one that was replaced by another with the same bytes.
struct stat statOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::stat (file.getFullPathName ().toRawUTF8 (), &info);
    return info;
}

TEST_F (Publish, OutCreatesFoldersAndReplacesOnlyWithOverwrite)
{
    // Neither new nor deeper exists yet, so a successful run shows that the missing parents were
    // made.
    const auto out = folder.getChildFile ("new/deeper/clip.qvnotes");
    auto first = toOut (sketchA, out);
    ASSERT_EQ (first.run.exitCode, 0) << first.run.out;
    EXPECT_FALSE (static_cast<bool> (first.reply["cached"]));
    EXPECT_FALSE (static_cast<bool> (first.reply["repaired"]));
    EXPECT_EQ (fileSha256 (out), first.text ("clip_sha256"));

    // The other sketch is used on purpose: if the refused run had written anything, the hash
    // compared below would no longer be the first clip's.
    const auto refused = toOut (sketchB, out);
    EXPECT_EQ (refused.run.exitCode, 5);
    EXPECT_EQ (refused.code (), "output_exists");
    EXPECT_EQ (refused.error (), out.getFullPathName () + " exists - pass overwrite to replace it");
    EXPECT_EQ (fileSha256 (out), first.text ("clip_sha256"));

    // Equal bytes are still rewritten, and never reported as cached, for a caller's own file.
    const auto again = toOut (sketchA, out, true);
    ASSERT_EQ (again.run.exitCode, 0);
    EXPECT_FALSE (static_cast<bool> (again.reply["cached"]));

    const auto replaced = toOut (sketchB, out, true);
    ASSERT_EQ (replaced.run.exitCode, 0);
    EXPECT_EQ (fileSha256 (out), replaced.text ("clip_sha256"));
    // The search goes through subfolders, so it also covers new/deeper, where the clip was
    // written.
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}

TEST_F (Publish, TheCacheKeepsEqualClipsAndRepairsOthers)
{
    const auto cache = folder.getChildFile ("cache root");
    const auto first = toCache (sketchA, cache);
    ASSERT_EQ (first.run.exitCode, 0) << first.run.out;

    // The file name is the hash of the clip's own bytes, so extracting the same sketch again leads
    // to the same path.
    const auto clip = juce::File (first.text ("out"));
    EXPECT_EQ (clip, cache.getChildFile ("cache/clips/" + first.text ("clip_sha256") + ".qvnotes"));
    EXPECT_FALSE (static_cast<bool> (first.reply["cached"]));
    EXPECT_FALSE (static_cast<bool> (first.reply["repaired"]));

    // Taken before the second run. A clip written anew and moved into place would carry another
    // inode even with equal bytes, which a hash comparison could not show.
    const auto before = statOf (clip);
    const auto second = toCache (sketchA, cache);
    ASSERT_EQ (second.run.exitCode, 0);
    EXPECT_TRUE (static_cast<bool> (second.reply["cached"]));
    EXPECT_FALSE (static_cast<bool> (second.reply["repaired"]));
    EXPECT_EQ (statOf (clip).st_ino, before.st_ino); // untouched

    // Shorter, then the same size with one byte changed near the start and at the very end.
    constexpr int shorter = -1, lastByte = -2;

    // Each round damages the clip the round before it repaired, so the hash check at the end of a
    // round also guarantees a sound starting point for the next.
    for (const int flipped : {shorter, 10, lastByte})
    {
        juce::MemoryBlock bad ("short", 5);

        if (flipped != shorter)
        {
            clip.loadFileAsData (bad);
            // The two markers are negative so they cannot be mistaken for an offset. For a clip of
            // 500 bytes, lastByte gives 499, while 10 is used as it stands.
            const auto at = flipped == lastByte ? bad.getSize () - 1 : static_cast<std::size_t> (flipped);
            // Flipping one bit always changes the byte, whatever it was, and keeps the size, so a
            // check of the length alone would miss the damage.
            static_cast<char*> (bad.getData ())[at] ^= 1;
        }

        writeBytes (clip, bad);
        const auto repaired = toCache (sketchA, cache);
        ASSERT_EQ (repaired.run.exitCode, 0);
        EXPECT_FALSE (static_cast<bool> (repaired.reply["cached"]));
        EXPECT_TRUE (static_cast<bool> (repaired.reply["repaired"]));
        EXPECT_EQ (fileSha256 (clip), first.text ("clip_sha256"));
    }

    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}

TEST_F (Publish, AFolderThatCannotBeMadeIsRefused)
{
    // A regular file cannot have children, so creating cache/clips below it fails even for root,
    // which a test based on folder permissions could not rely on.
    const auto blocker = folder.getChildFile ("plain file");
    writeBytes (blocker, juce::MemoryBlock ("x", 1));

    const auto call = toCache (sketchA, blocker);
    EXPECT_EQ (call.run.exitCode, 2);
    EXPECT_EQ (call.code (), "refused");
    EXPECT_EQ (call.error (), "cannot create " + blocker.getChildFile ("cache/clips").getFullPathName ());
}

TEST_F (Publish, AMoveTheSystemRefusesIsReportedWithItsReason)
{
    // A folder stands where the clip should go: replacing it is refused with EISDIR, without
    // overwrite the no-replace move finds it existing.
    const auto out = folder.getChildFile ("taken");
    // Creates the outer folder too. The inner one keeps it from being empty and is looked for
    // again at the end, to show that neither run disturbed it.
    out.getChildFile ("inside").createDirectory ();

    const auto replacing = toOut (sketchA, out, true);
    EXPECT_EQ (replacing.run.exitCode, 2) << replacing.run.out;
    // The reason is looked up from the error number, because its wording belongs to the C library
    // and not to the tool.
    EXPECT_EQ (replacing.error (), "cannot publish the clip at " + out.getFullPathName () + ": move failed ("
                                       + juce::String (std::strerror (EISDIR)) + ")");

    const auto keeping = toOut (sketchA, out);
    EXPECT_EQ (keeping.run.exitCode, 5) << keeping.run.out;
    EXPECT_EQ (keeping.code (), "output_exists");

    EXPECT_TRUE (out.getChildFile ("inside").isDirectory ());
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}

// Only a regular file is replaced: a link is followed to the file it names and stays a link; a
// named pipe or a device node is refused as a target the clip may not be written to, and stays.
TEST_F (Publish, OverwriteReplacesOnlyARegularFileAndFollowsLinks)
{
    const auto pipe = folder.getChildFile ("pipe.qvnotes");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName ().toRawUTF8 (), 0600), 0);
    const auto device = folder.getChildFile ("null.qvnotes");
    // Making a device node takes privileges an ordinary user lacks, so a failure here only drops
    // that case and the rest of the test still runs.
    const bool haveDevice = ::mknod (device.getFullPathName ().toRawUTF8 (), S_IFCHR | 0600, makedev (1, 3)) == 0;
    const auto linkedPipe = folder.getChildFile ("to-pipe.qvnotes");
    ASSERT_TRUE (pipe.createSymbolicLink (linkedPipe, true));

    // Uses lstat so that a link is reported as a link and not as what it points to. The result is
    // 0 when nothing is there, which matches none of the expected kinds.
    const auto kindOf = [] (const juce::File& f)
    {
        struct stat info
        {
        };
        return ::lstat (f.getFullPathName ().toRawUTF8 (), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
    };
    // The kind is what must still be found at the target after the refused run; for the linked
    // pipe that is the link itself.
    struct Refused
    {
        juce::File target;
        int kind;
    };
    std::vector<Refused> refused{{pipe, S_IFIFO}, {linkedPipe, S_IFLNK}};
    if (haveDevice)
        refused.push_back ({device, S_IFCHR});
    for (const auto& r : refused)
    {
        const auto call = toOut (sketchA, r.target, true);
        EXPECT_EQ (call.run.exitCode, 2) << r.target.getFileName () << ": " << call.run.out;
        EXPECT_EQ (call.code (), "refused") << r.target.getFileName ();
        EXPECT_EQ (call.error (),
                   "cannot publish the clip at " + r.target.getFullPathName () + ": it is not a regular file");
        EXPECT_EQ (kindOf (r.target), r.kind) << r.target.getFileName () << " stays as it was";
    }
    // The loop looked only at the link for the linked case, so the pipe is checked once more after
    // both runs that could have reached it.
    EXPECT_EQ (kindOf (pipe), S_IFIFO);
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());

    // A link to a file, and a link to a file not there yet: the file gets the clip, the link stays.
    const auto real = folder.getChildFile ("real.qvnotes"), later = folder.getChildFile ("later.qvnotes");
    writeBytes (real, juce::MemoryBlock ("old", 3));
    const auto toReal = folder.getChildFile ("to-real.qvnotes"), toLater = folder.getChildFile ("to-later.qvnotes");
    ASSERT_TRUE (real.createSymbolicLink (toReal, true));
    // The link is made while its target is missing. The run below must create the file at the far
    // end instead of putting a regular file in the link's place.
    ASSERT_TRUE (later.createSymbolicLink (toLater, true));
    for (const auto& [link, file] : {std::pair{toReal, real}, std::pair{toLater, later}})
    {
        const auto call = toOut (sketchA, link, true);
        ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
        EXPECT_EQ (kindOf (link), S_IFLNK) << link.getFileName ();
        EXPECT_EQ (kindOf (file), S_IFREG) << file.getFileName ();
        EXPECT_EQ (fileSha256 (file), call.text ("clip_sha256")) << file.getFileName ();
    }

    // Without overwrite a link to an existing file is an existing target.
    const auto keeping = toOut (sketchB, toReal);
    EXPECT_EQ (keeping.run.exitCode, 5);
    EXPECT_EQ (keeping.error (), toReal.getFullPathName () + " exists - pass overwrite to replace it");
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}

/** A small tmpfs for the life of the test; skipped where mounting is not allowed. */
class SmallDisk
{
public:
    // The folder has to exist before anything can be mounted on it. A refused mount is only
    // recorded, and the test asks isMounted before going on.
    explicit SmallDisk (const juce::File& where) : mountPoint (where)
    {
        mountPoint.createDirectory ();
        mounted = ::mount ("quirkstave-test", mountPoint.getFullPathName ().toRawUTF8 (), "tmpfs", 0, "size=64k") == 0;
    }

    // Undoes only a mount that succeeded. The lazy detach works even if something on the disk is
    // still in use.
    ~SmallDisk ()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName ().toRawUTF8 (), MNT_DETACH);
    }

    bool isMounted () const { return mounted; }

    /** Fills what is left, so the next write fails. */
    void fill () const
    {
        juce::FileOutputStream filler (mountPoint.getChildFile ("filler"));
        const std::string block (1024, 'f');

        // The limit is 256 blocks of 1 KiB, or 256 KiB, four times the 64 KiB the disk holds, so
        // space runs out before the count does. The loop body is empty because the writing happens
        // in the condition.
        for (int i = 0; i < 256 && filler.write (block.data (), block.size ()); ++i)
        {
        }

        // The stream buffers its writes, so the last blocks may reach the disk only here.
        filler.flush ();
    }

    const juce::File mountPoint;

private:
    bool mounted = false;
};

TEST_F (Publish, AFullDiskLeavesTheOldClipAndTheCodeFollowsWhetherItStoodThere)
{
    // A local of the test body, so it is unmounted before the fixture's destructor deletes the
    // folder around it.
    SmallDisk disk (folder.getChildFile ("disk"));

    if (! disk.isMounted ())
        GTEST_SKIP () << "cannot mount a tmpfs here (needs root)";

    // The old files are small; the new clip needs more room than the full disk has.
    std::vector<NoteData> many (60, richNote (3));
    const auto big = folder.getChildFile ("big.qv");
    writeBytes (big, sketchContainer (*sketchRoot (many)));
    // A first run where there is room yields the clip's hash. Without it the cached clip's path,
    // which contains that hash, could not be prepared on the small disk.
    const auto elsewhere = toCache (big, folder.getChildFile ("roomy"));
    ASSERT_EQ (elsewhere.run.exitCode, 0) << elsewhere.run.out;
    const auto out = disk.mountPoint.getChildFile ("clip.qvnotes");
    const auto cache = disk.mountPoint.getChildFile ("cache");
    const auto cachedClip = cache.getChildFile ("cache/clips/" + elsewhere.text ("clip_sha256") + ".qvnotes");
    ASSERT_TRUE (writeBytes (out, juce::MemoryBlock ("old clip", 8)));
    ASSERT_TRUE (cachedClip.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (writeBytes (cachedClip, juce::MemoryBlock ("old clip", 8)));
    // Has to come after the old clips and their folders are in place, since they would find no
    // room afterwards.
    disk.fill ();

    struct Case
    {
        const char* what;
        bool toCacheFolder, removeCachedClip;
        int exitCode;
        const char* code;
    };
    // An existing target (replaced with overwrite, or a cache clip with other bytes) gives
    // output_exists whatever failed after; only a new one is refused.
    const Case cases[] = {{"--out with overwrite over a file", false, false, 5, "output_exists"},
                          {"a cache clip with other bytes", true, false, 5, "output_exists"},
                          {"a new cache clip", true, true, 2, "refused"}};

    // The order of the cases matters: the last one deletes the cached clip that the second one
    // needs to find.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.removeCachedClip)
            cachedClip.deleteFile ();

        const auto target = c.toCacheFolder ? cachedClip : out;
        const auto call = c.toCacheFolder ? toCache (big, cache) : toOut (big, out, true);
        ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;
        EXPECT_EQ (call.run.exitCode, c.exitCode) << call.run.out;
        EXPECT_EQ (call.code (), juce::String (c.code));
        // The temporary file sits beside its target under a hidden name. For clip.qvnotes it
        // begins with .clip.qvnotes.tmp- and the rest varies, so only the start of the message is
        // compared.
        const auto temporary = target.getSiblingFile ("." + target.getFileName () + ".tmp-").getFullPathName ();
        EXPECT_TRUE (call.error ().startsWith ("cannot write " + temporary)) << call.error ();
        // Where no clip stood before, none may appear: a write that failed halfway must not show
        // up under the final name.
        EXPECT_EQ (target.existsAsFile (), ! c.removeCachedClip);

        if (target.existsAsFile ())
        {
            juce::MemoryBlock kept;
            target.loadFileAsData (kept);
            EXPECT_EQ (kept.toString (), "old clip");
        }

        EXPECT_TRUE (temporaryFilesIn (target.getParentDirectory ()).isEmpty ());
    }
}

TEST_F (Publish, TwentyRacesIntoOneCacheWriteOneClipAndAMoveThatMeetsItIsOutputExists)
{
    for (int race = 0; race < 20; ++race)
    {
        const auto cache = folder.getChildFile ("race cache " + juce::String (race));
        // Each thread fills its own element and the results are read only after both joins, so no
        // lock is needed.
        ToolCall calls[2];
        std::thread first ([&] { calls[0] = toCache (sketchA, cache); });
        std::thread second ([&] { calls[1] = toCache (sketchA, cache); });
        first.join ();
        second.join ();

        // One run writes the clip. The other found it ("cached"), or found nothing and its move
        // met the clip the first had just put there (output_exists).
        int wrote = 0;
        juce::File clip;

        for (const auto& call : calls)
        {
            ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;

            if (call.run.exitCode == 0)
            {
                // Counts only runs that succeeded without finding the clip. A writer with a cached
                // run gives 1, and so does a writer with an output_exists run; two writers would
                // give 2.
                wrote += static_cast<bool> (call.reply["cached"]) ? 0 : 1;
                clip = juce::File (call.text ("out"));
                EXPECT_EQ (fileSha256 (clip), call.text ("clip_sha256"));
                continue;
            }

            ASSERT_EQ (call.run.exitCode, 5) << call.run.out;
            EXPECT_EQ (call.code (), "output_exists");
            // The failed call may be the first one looked at, when the clip's path is not known
            // yet, so only the end of the message is compared.
            EXPECT_TRUE (call.error ().endsWith (".qvnotes exists - pass overwrite to replace it")) << call.error ();
        }

        EXPECT_EQ (wrote, 1);
        ASSERT_TRUE (clip.existsAsFile ());
        // Folders and temporary files would be counted as well, so 1 means the clip is alone in
        // its folder.
        EXPECT_EQ (clip.getParentDirectory ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}

// Another run's clip is put in place the moment this run starts its temporary file: this run
// found no clip, and its move then meets one.
TEST_F (Publish, AMoveThatMeetsAClipAnotherRunJustWroteIsOutputExists)
{
    // Supplies the exact name and bytes the later runs will produce, so that a finished clip can
    // be staged under the name they are going to use.
    const auto reference = toCache (sketchA, folder.getChildFile ("reference"));
    ASSERT_EQ (reference.run.exitCode, 0) << reference.run.out;
    const auto referenceClip = juce::File (reference.text ("out"));
    bool met = false;

    // The timing cannot be forced, so a round in which the link came too late is repeated in a new
    // cache, up to ten times.
    for (int attempt = 0; attempt < 10 && ! met; ++attempt)
    {
        const auto cache = folder.getChildFile ("met " + juce::String (attempt));
        const auto clips = cache.getChildFile ("cache/clips");
        ASSERT_TRUE (clips.createDirectory ());
        const auto target = clips.getChildFile (referenceClip.getFileName ());
        // Kept in the same folder as the target because a hard link cannot cross file systems. It
        // is copied before the watch starts, so it raises no event.
        const auto theirs = clips.getChildFile ("their clip");
        ASSERT_TRUE (referenceClip.copyFileTo (theirs));

        const int watch = ::inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        // The watch is set before the tool starts. Events queue up in the descriptor, so the
        // temporary file's creation is not lost even if the thread is slow to begin reading.
        ASSERT_GE (::inotify_add_watch (watch, clips.getFullPathName ().toRawUTF8 (), IN_CREATE), 0);
        // Stays -1 until a temporary file is seen, then becomes 1 if the link was made or 0 if it
        // failed. The main thread reads it only after the join.
        int placed = -1;
        std::thread other (
            [&]
            {
                const auto prefix = "." + target.getFileName () + ".tmp-";
                // The bytes are read in place as inotify_event structures, so the buffer needs
                // their alignment.
                alignas (inotify_event) char events[4096];
                pollfd ready{watch, POLLIN, 0};

                // Ten seconds without an event end the loop, so the join cannot wait forever when
                // no temporary file appears.
                while (placed < 0 && ::poll (&ready, 1, 10000) > 0)
                {
                    const auto got = ::read (watch, events, sizeof (events));

                    // One read can return several events of different lengths; a failed or empty
                    // read skips the walk.
                    for (auto at = events; got > 0 && at < events + got;)
                    {
                        const auto* event = reinterpret_cast<const inotify_event*> (at);

                        // A link never replaces: it lands only when this run's move has not yet.
                        if (placed < 0 && event->len > 0 && juce::String (event->name).startsWith (prefix))
                            placed =
                                ::link (theirs.getFullPathName ().toRawUTF8 (), target.getFullPathName ().toRawUTF8 ())
                                        == 0
                                    ? 1
                                    : 0;

                        // The name follows the fixed part and its length includes padding. With a
                        // 16-byte structure and a len of 32, the next event starts 48 bytes on.
                        at += sizeof (inotify_event) + event->len;
                    }
                }
            });
        const auto call = toCache (sketchA, cache);
        other.join ();
        ::close (watch);

        if (placed != 1)
            continue;

        met = true;
        ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;
        EXPECT_EQ (call.run.exitCode, 5) << call.run.out;
        EXPECT_EQ (call.code (), "output_exists");
        EXPECT_EQ (call.error (), target.getFullPathName () + " exists - pass overwrite to replace it");
        // A hard link shares its inode with the file it was made from, so equal numbers prove that
        // the clip was not replaced, not even by equal bytes.
        EXPECT_EQ (statOf (target).st_ino, statOf (theirs).st_ino) << "their clip stays";
        EXPECT_TRUE (temporaryFilesIn (cache).isEmpty ());
    }

    // If the link lost in every round, nothing was checked above, so the test fails instead of
    // passing without proof.
    EXPECT_TRUE (met) << "the other run's clip never came first";
}

TEST_F (Publish, TwentyRacesForOneOutFileReplaceNothing)
{
    for (int race = 0; race < 20; ++race)
    {
        // The parent folder is missing as well, so both runs may also compete to create it.
        const auto out = folder.getChildFile ("race " + juce::String (race) + "/clip.qvnotes");
        ToolCall calls[2];
        std::thread first ([&] { calls[0] = toOut (sketchA, out); });
        // Uses the other sketch, so the hash tells whose clip is in place. It is compared after
        // both runs have ended, when a late replacement by the loser would show.
        std::thread second ([&] { calls[1] = toOut (sketchB, out); });
        first.join ();
        second.join ();

        int winners = 0;

        for (const auto& call : calls)
        {
            ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;

            if (call.run.exitCode == 0)
            {
                ++winners;
                EXPECT_EQ (fileSha256 (out), call.text ("clip_sha256"));
            }
            else
            {
                EXPECT_EQ (call.run.exitCode, 5) << call.run.out;
                EXPECT_EQ (call.code (), "output_exists");
            }
        }

        EXPECT_EQ (winners, 1);
    }

    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty ());
}
} // namespace
