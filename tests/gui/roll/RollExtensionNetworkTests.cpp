/*
 * Runs the extensions library against a small web server on the same machine and checks what ends
 * up on disk, in the notices and in the library's state. The server is a python3 child process
 * that reports its port through a file, and an environment variable then points the service
 * address at it. Transfers run as background jobs whose results arrive through the message loop,
 * so a test starts an action and then pumps until some state shows that it has ended. Two tests
 * destroy an editor in the middle of a transfer and time it, and the last one exercises the job
 * runner without a network.
 */
#include "extensions/files/ExtensionFiles.h"
#include "gui/extensions/library/ExtensionNetwork.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "settings/Folders.h"
#include "sketch/Sha256.h"
#include "tests/gui/roll/RollExtensionFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quirkstave;

namespace
{
// Takes the folder to serve and the file that receives the port. Binding to port 0 lets the system
// choose a free one, and the number is written only after the socket is bound, so whoever reads it
// can connect. Each request has its own thread, so a handler that sleeps doesn't hold up the
// others. The slow path sends 1000 x 100 bytes with 0.05 s between them, about 50 s in all, so a
// test can count on stopping it midway.
const char* const serverScript = R"PY(
import http.server, sys, time
root, portfile = sys.argv[1], sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        if self.path.startswith('/redirect'):
            self.send_response(302)
            self.send_header('Location', 'ftp://127.0.0.1/beat.zip')
            self.end_headers()
            return
        if self.path.startswith('/error'):
            self.send_response(500)
            self.send_header('Content-Type', 'text/html')
            self.end_headers()
            self.wfile.write(b'<html><body>Service unavailable</body></html>')
            return
        if self.path.startswith('/slow'):
            self.send_response(200)
            self.send_header('Content-Length', '100000')
            self.end_headers()
            try:
                for i in range(1000):
                    self.wfile.write(b'x' * 100)
                    self.wfile.flush()
                    time.sleep(0.05)
            except Exception:
                pass
            return
        if self.path.startswith('/silent'):
            self.send_response(200)
            self.send_header('Content-Length', '100000')
            self.end_headers()
            self.wfile.write(b'x' * 100)
            self.wfile.flush()
            time.sleep(30)
            return
        if self.path.startswith('/mute'):
            time.sleep(30)
            return
        return super().do_GET()
    def log_message(self, *a):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
open(portfile, 'w').write(str(server.server_address[1]))
server.serve_forever()
)PY";

/** A python3 web server on 127.0.0.1 serving a folder, with a redirect, an error page, a trickle
    and two that go silent (after the headers, before them); the extension service address points at it while it lives.
 */
struct LocalServer
{
    juce::File root = test::makeTempFolder ("ext-server");
    // Lies beside the served folder and not in it, so it is never served itself. It is built from
    // root, which therefore has to be declared first.
    juce::File portFile = root.getSiblingFile (root.getFileName () + "-port");
    juce::ChildProcess process;
    int port = 0;

    LocalServer ()
    {
        root.getChildFile ("go").createDirectory ();
        // The flag 0 asks for no output pipes: nothing here reads them, and a full pipe could
        // stall the server.
        EXPECT_TRUE (process.start (juce::StringArray{"/usr/bin/python3", "-c", serverScript, root.getFullPathName (),
                                                      portFile.getFullPathName ()},
                                    0));
        // The lambda stores the port as well as testing it. As long as the file is missing or
        // empty its text has the integer value 0, so the wait goes on until the server has written
        // its number.
        test::waitUntil ([this] { return (port = portFile.loadFileAsString ().getIntValue ()) > 0; });
        // The address put into the environment next is built from this port, so it can't be set
        // any earlier.
        EXPECT_GT (port, 0);
        ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", address ("").toRawUTF8 (), 1);
    }
    ~LocalServer ()
    {
        ::unsetenv ("QUIRKSTAVE_EXTENSIONS_URL");
        // The server is stopped before its folder is deleted, so it can't serve from a folder that
        // is half gone.
        process.kill ();
        root.deleteRecursively ();
        portFile.deleteFile ();
    }
    juce::String address (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }
};

// Writes the archive with Python's zipfile, so the app unpacks something that its own code didn't
// make. Manifest and script are passed as arguments, so their quotes need no escaping. The wait of
// up to 20 s matters because callers hash the file as soon as this returns.
juce::File zipOf (const juce::File& zip, const juce::String& manifest, const juce::String& script)
{
    const auto py = "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('manifest.json', "
                    "sys.argv[2])\nz.writestr('main.js', sys.argv[3])\nz.close()\n";
    juce::ChildProcess p;
    EXPECT_TRUE (p.start (juce::StringArray{"/usr/bin/python3", "-c", py, zip.getFullPathName (), manifest, script}));
    p.waitForProcessToFinish (20000);
    return zip;
}

// Hashes the stored bytes, which are the ones the server sends, so the file has to be complete
// before this is called.
juce::String sha256Of (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return sha256Hex (bytes.getData (), bytes.getSize ());
}

using test::pumpUntil;

struct NetworkTest : test::RollExtensionFixture
{
    // Built after the base fixture with its roll but before the constructor body, so the service
    // address is already set when the extensions are reloaded there.
    LocalServer server;
    juce::StringArray pagesOpened;
    NetworkTest ()
    {
        roll.extensions.reloadExtensions (false);
        // Records the pages that the library asks for instead of opening them.
        roll.extensions.library ().openPage = [this] (const juce::String& page) { pagesOpened.add (page); };
    }
    // Lists one release, version 2 of beat. The download address contains the port, which differs
    // from run to run, so the list is written by each test and not kept as a fixed file. The hash
    // is a parameter so that a test can also give one that fits no file.
    void writeIndex (const juce::String& sha256)
    {
        server.root.getChildFile ("go")
            .getChildFile ("app-extensions-index")
            .replaceWithText ("{\"format\": 1, \"extensions\": [{\"id\": \"beat\", \"name\": \"Beat\", "
                              "\"page\": \"https://pages.example/beat\", \"latest\": {\"version\": \"2\", "
                              "\"download\": \""
                              + server.address ("/beat.zip") + "\", \"sha256\": \"" + sha256 + "\"}}]}\n");
    }
};
} // namespace

TEST_F (NetworkTest, TheOnlineListIsFetchedCachedAndItsReleaseInstallsForReview)
{
    const auto zip = zipOf (server.root.getChildFile ("beat.zip"), R"({"id": "beat", "name": "Beat", "version": "2"})",
                            "qvz.command({id: 'c', title: 'Go', run: function () { return {}; }});");
    // The zip has to exist first, since the list carries its hash.
    writeIndex (sha256Of (zip));
    auto& library = roll.extensions.library ();
    library.open ();
    auto* panel = library.getPanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->source, 1) << "nothing installed: the Online list";
    // The list stays void until the fetch has delivered it, so this waits for the result and not
    // just for the request.
    ASSERT_TRUE (pumpUntil ([&] { return ! library.onlineIndex.isVoid (); }));
    EXPECT_FALSE (library.indexRefreshRunning);
    ASSERT_EQ (library.libraryItems.size (), 1u);
    EXPECT_EQ (library.libraryItems[0].name, "Beat");
    EXPECT_EQ (indexFilePath ().loadFileAsString (),
               server.root.getChildFile ("go").getChildFile ("app-extensions-index").loadFileAsString ())
        << "the cache holds the document as it was served";
    // Stored as a point in time and not as a length: 900000 ms is 15 minutes from now, with 10 s
    // allowed for the test's own running time.
    const auto next = (juce::int64) loadLibraryState ()["indexNext"];
    EXPECT_NEAR ((double) (next - juce::Time::currentTimeMillis ()), 900000.0, 10000.0);

    // Within the 15 minutes an unforced refresh asks nothing; an HTML error page changes nothing.
    const auto held = juce::JSON::toString (library.onlineIndex);
    roll.refreshExtensionIndexIfDue (false);
    EXPECT_FALSE (library.indexRefreshRunning);
    // With the file gone the server answers with its HTML "not found" page, and the forced refresh
    // has to keep the list it already holds.
    server.root.getChildFile ("go").getChildFile ("app-extensions-index").deleteFile ();
    roll.refreshExtensionIndexIfDue (true);
    EXPECT_TRUE (library.indexRefreshRunning);
    ASSERT_TRUE (pumpUntil ([&] { return ! library.indexRefreshRunning; }));
    EXPECT_EQ (juce::JSON::toString (library.onlineIndex), held);

    library.runCardAction (0);
    // The id stays in this list from the press until the download has ended, which is how a
    // running download can be told from an idle card.
    EXPECT_TRUE (library.downloadingIds.contains ("beat"));
    library.runCardAction (0); // a second press while the first runs does nothing
    EXPECT_EQ (roll.notices.toastText (), "Downloading Beat 2...");
    // The review page marks the end of the chain: by then the zip has been fetched, compared,
    // unpacked into the extensions folder and deleted.
    ASSERT_TRUE (pumpUntil ([&] { return roll.extensions.getPage (RollExtensions::Page::review) != nullptr; }))
        << roll.rollView.notice.title << " / " << roll.rollView.notice.detail;
    EXPECT_TRUE (library.downloadingIds.isEmpty ());
    EXPECT_FALSE (currentAppDataFolder ().getChildFile ("Extensions/Downloads/beat.zip").exists ())
        << "the saved zip goes after the install";
    EXPECT_TRUE (extensionsFolder ().getChildFile ("beat").isDirectory ());
    EXPECT_TRUE (pagesOpened.isEmpty ());
}

TEST_F (NetworkTest, TheCachedIndexHoldsTheDocumentExactlyAsFetched)
{
    // 64 characters, the length of a SHA-256 in hex. Nothing is downloaded in this test, so it
    // needn't match a file.
    writeIndex (juce::String::repeatedString ("ab", 32));
    const auto served = server.root.getChildFile ("go").getChildFile ("app-extensions-index");
    // The service's own line ends: LF only.
    served.replaceWithText (served.loadFileAsString ().replace ("\r\n", "\n").replace (", ", ",\n"), false, false,
                            "\n");
    // Compared as raw bytes: a cache written as text with JUCE's default line ends, CRLF, would
    // differ from the LF document at the end of each line.
    juce::MemoryBlock sent;
    served.loadFileAsData (sent);
    auto& library = roll.extensions.library ();
    library.open ();
    ASSERT_TRUE (pumpUntil ([&] { return ! library.onlineIndex.isVoid (); }));
    juce::MemoryBlock cached;
    indexFilePath ().loadFileAsData (cached);
    EXPECT_EQ (cached, sent) << "cached: " << cached.toString ();
}

TEST_F (NetworkTest, ARefusedDownloadInstallsNothingAndOpensThePage)
{
    // The archive is well formed, but its manifest names other while the download is asked for as
    // beat.
    const auto zip = zipOf (server.root.getChildFile ("beat.zip"), R"({"id": "other", "name": "Other"})",
                            "qvz.command({id: 'c', run: function () {}});");
    auto& library = roll.extensions.library ();
    // One byte more than 6 MiB, as 6 x 1024 x 1024 = 6291456.
    juce::MemoryBlock big (6291457, true);
    server.root.getChildFile ("big.zip").replaceWithData (big.getData (), big.getSize ());
    struct Case
    {
        juce::String path, sha256, reason;
    };
    // The first two rows fetch the same file. With a hash that doesn't match, the reason given is
    // the hash although the id is wrong too; with the right hash it is the id. So the hash is
    // compared before the manifest counts.
    const Case cases[] = {
        {"/beat.zip", juce::String::repeatedString ("0", 64), "the download didn't match the reviewed release"},
        {"/beat.zip", sha256Of (zip), "it's a different extension (other)"},
        {"/missing.zip", sha256Of (zip), "couldn't download it"},
        {"/error", sha256Of (zip), "couldn't download it"},
        {"/big.zip", sha256Of (zip), "the download didn't finish"},
        {"/redirect", sha256Of (zip), "couldn't download it"},
    };
    for (const auto& c : cases)
    {
        // The wait below ends as soon as a page has been recorded, so an entry left by the row
        // before would end it too early.
        pagesOpened.clear ();
        library.downloadExtension ("beat", "Beat", "2", server.address (c.path), c.sha256, "https://pages.example/b");
        ASSERT_TRUE (pumpUntil ([&] { return ! pagesOpened.isEmpty (); })) << c.path;
        EXPECT_EQ (roll.rollView.notice.title, "Couldn't update Beat") << c.path;
        EXPECT_EQ (roll.rollView.notice.detail, "Opening its page so you can download it (" + c.reason + ").")
            << c.path;
        EXPECT_EQ (pagesOpened[0], "https://pages.example/b");
    }
    // In the second row the hash was right, so this shows that the id is checked before anything
    // is put in the extensions folder.
    EXPECT_FALSE (extensionsFolder ().getChildFile ("other").exists ());
    // Without a hash nothing is fetched: the notice and the page are there as soon as the call
    // returns, with no pumping. As no page is given either, one is built from the id.
    library.downloadExtension ("beat", "Beat", "2", server.address ("/beat.zip"), {}, {});
    EXPECT_EQ (roll.rollView.notice.title, "Can't install Beat here");
    EXPECT_TRUE (pagesOpened.contains ("https://quirkstave.example/quirkstave/extensions/beat"));
}

TEST_F (NetworkTest, FetchesStopAtTheSizeLimitAndGoOnlyWhereAllowed)
{
    const auto edge = server.root.getChildFile ("edge.bin");
    juce::MemoryBlock bytes (6291456, true);
    edge.replaceWithData (bytes.getData (), bytes.getSize ());
    std::atomic<bool> stopping{false};
    // The limit is inclusive: 6291456 bytes pass, and the one byte appended next makes the same
    // fetch fail.
    EXPECT_TRUE (fetchExtensionAddress (server.address ("/edge.bin"), 6291456, 2000, 20000, stopping).ok);
    edge.appendData ("x", 1);
    EXPECT_FALSE (fetchExtensionAddress (server.address ("/edge.bin"), 6291456, 2000, 20000, stopping).ok);
    EXPECT_FALSE (isAllowedExtensionAddress ("http://example.com/x.zip"));
    // This host begins with the same text as the local server's and has one digit more, so only a
    // comparison of the whole host tells them apart.
    EXPECT_FALSE (isAllowedExtensionAddress ("http://127.0.0.10/x.zip"));
    EXPECT_TRUE (isAllowedExtensionAddress (server.address ("/x.zip")));
    // The host is the one after the user information, which a prefix check never sees.
    EXPECT_FALSE (isAllowedExtensionAddress ("http://127.0.0.1:1@127.0.0.2:9/x.zip"));
    // User information rules an address out even over https.
    EXPECT_FALSE (isAllowedExtensionAddress ("https://user:pw@downloads.example/x.zip"));
    // The same rule holds for the address in the environment: a host that only looks local, or one
    // behind user information, leaves both the service address and the index address empty.
    for (const char* hostile : {"http://127.0.0.1:1@127.0.0.2:9", "http://127.0.0.1.example", "https://a@b.example"})
    {
        ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", hostile, 1);
        EXPECT_EQ (extensionServiceAddress (), "") << hostile;
        EXPECT_EQ (extensionIndexAddress (), "") << hostile;
    }
    ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", "https://service.example", 1);
    EXPECT_FALSE (isAllowedExtensionAddress (server.address ("/x.zip"))) << "local http only with a local service";
    ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", server.address ("").toRawUTF8 (), 1);
}

TEST_F (NetworkTest, ClosingTheRollMidDownloadEndsTheTransferAtOnce)
{
    // A second editor over the fixture's sequence, held by pointer so that the test can destroy it
    // while the transfer runs. It has its own library, so openPage has to be replaced again.
    auto other = std::make_unique<PianoRollEditor> (sequence);
    other->setBounds (0, 0, 800, 600);
    auto& library = other->extensions.library ();
    library.openPage = [] (const juce::String&) {};
    library.downloadExtension ("slow", "Slow", "1", server.address ("/slow"), juce::String::repeatedString ("0", 64),
                               {});
    ASSERT_EQ (library.jobs.running (), 1);
    // Leaves the job time to connect and begin reading. At 100 bytes each 50 ms only some 600 of
    // the promised 100000 bytes can have arrived, so the transfer is far from done.
    juce::Thread::sleep (300);
    const auto started = juce::Time::getMillisecondCounterHiRes ();
    // The destructor is what gets timed, as it has to end the running job before the library goes
    // away.
    other.reset ();
    const auto took = juce::Time::getMillisecondCounterHiRes () - started;
    EXPECT_LT (took, 1000.0) << "the job sees the stop between reads";
    // Goes into the test report only; it decides nothing.
    RecordProperty ("closeMs", juce::String (took, 1).toStdString ());
    pumpUntil ([] { return false; }, 200); // a posted completion of the closed roll does nothing
}

TEST_F (NetworkTest, ClosingTheRollEndsADownloadWaitingOnASilentServer)
{
    // The server stops sending: a read waits until the connection's own time-out (8 s for a
    // download) unless the close cancels it; the network layer looks at a cancel about once a second.
    for (const char* path : {"/silent", "/mute"})
    {
        auto other = std::make_unique<PianoRollEditor> (sequence);
        auto& library = other->extensions.library ();
        library.openPage = [] (const juce::String&) {};
        library.downloadExtension ("quiet", "Quiet", "1", server.address (path), juce::String::repeatedString ("0", 64),
                                   {});
        ASSERT_EQ (library.jobs.running (), 1) << path;
        // Long enough for the server to fall quiet: after 100 bytes of the body on the first path,
        // before any header on the second.
        juce::Thread::sleep (400);
        const auto started = juce::Time::getMillisecondCounterHiRes ();
        other.reset ();
        const auto took = juce::Time::getMillisecondCounterHiRes () - started;
        // Far below the 8 s time-out, so only a cancelled read gets here in time, yet above 1 s,
        // because a cancel may go unseen for about that long.
        EXPECT_LT (took, 1500.0) << path;
        // path + 1 skips the slash, which gives the two names closeMssilent and closeMsmute.
        RecordProperty (std::string ("closeMs") + (path + 1), juce::String (took, 1).toStdString ());
    }
    pumpUntil ([] { return false; }, 200);
}

TEST_F (NetworkTest, OnlinePicturesAreFetchedOnceAndKeptOnDiskForADay)
{
    // Puts an orange picture of the given size into the served folder and returns its address.
    // Writing to memory first means the file holds exactly the encoded bytes.
    auto writePng = [this] (const juce::String& name, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds (), juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat ().writeImageToStream (image, out);
        server.root.getChildFile (name).replaceWithData (out.getData (), out.getDataSize ());
        return server.address ("/" + name);
    };
    const auto picture = writePng ("thumb.png", 64, 36);
    const auto wide = writePng ("wide.png", 5000, 300);
    auto& library = roll.extensions.library ();
    // The call doesn't wait for the network: on a miss it returns an invalid image and starts a
    // fetch, and a later call finds the result.
    EXPECT_FALSE (library.thumbnailCache (picture).isValid ()) << "missing at first: a fetch starts";
    EXPECT_EQ (library.thumbnailFetches.count (picture), 1u);
    library.thumbnailCache (picture);
    // At most 1 and not exactly 1, since the first fetch may have ended by now.
    EXPECT_EQ (library.jobs.running () <= 1, true) << "a second request starts no second fetch";
    ASSERT_TRUE (pumpUntil ([&] { return library.thumbnails[picture].isValid (); }));
    const auto file = RollExtensionLibrary::thumbnailFile (picture);
    EXPECT_TRUE (file.existsAsFile ());
    EXPECT_EQ (file.getParentDirectory (), currentAppDataFolder ().getChildFile ("Extensions/Images"));

    // Named by h x 101 + each code point (64 bits), in hex without leading zeros (python3 gave these).
    const std::pair<const char*, const char*> names[] = {
        {"a", "61.img"},
        {"https://corvantis.com/x.png", "f643e5d255e7ed5f.img"},
        {"https://corvantis.com/bild-\xc3\xbc.png", "176f205b9c9c1517.img"},
        {"https://corvantis.com/\xf0\x9f\x8e\xb5.png", "f643f1eada46aacc.img"},
    };
    // For "a", code point 97, the sum is 0 x 101 + 97 = 97, hex 61, hence 61.img. The last two
    // addresses hold characters of two and four UTF-8 bytes; each counts as one step, so hashing
    // bytes would give other names, and pictures already on disk would no longer be found.
    for (const auto& [address, name] : names)
        EXPECT_EQ (RollExtensionLibrary::thumbnailFile (juce::String::fromUTF8 (address)).getFileName (),
                   juce::String (name))
            << address;

    EXPECT_FALSE (library.thumbnailCache (wide).isValid ());
    // Waits for an entry, valid or not, since a picture that is too wide never becomes valid. It
    // asks with count because operator[] would add the entry itself and end the wait.
    pumpUntil ([&] { return library.thumbnails.count (wide) > 0; });
    EXPECT_FALSE (library.thumbnails[wide].isValid ()) << "5000 px wide is never shown";

    // Another roll: a fresh disk copy serves at once; a stale one serves and fetches again.
    PianoRollEditor other (sequence);
    other.extensions.reloadExtensions (false);
    auto& second = other.extensions.library ();
    // This library is new and has nothing in memory, so a valid picture can only come from the
    // disk.
    EXPECT_TRUE (second.thumbnailCache (picture).isValid ());
    EXPECT_TRUE (second.thumbnailFetches.empty ());
    PianoRollEditor third (sequence);
    third.extensions.reloadExtensions (false);
    // Two days old is past the one day for which a copy counts as fresh. The time is changed only
    // after the second library's checks, which need the copy to be fresh.
    file.setLastModificationTime (juce::Time::getCurrentTime () - juce::RelativeTime::days (2.0));
    EXPECT_TRUE (third.extensions.library ().thumbnailCache (picture).isValid ());
    // The old copy is shown at once and the fetch runs behind it, so the user sees no gap while
    // the picture is renewed.
    EXPECT_EQ (third.extensions.library ().thumbnailFetches.count (picture), 1u);
    // Lets the new fetch end while the roll and the server are both still alive.
    pumpUntil ([&] { return third.extensions.library ().jobs.running () == 0; });
}

TEST (ExtensionJobsRunner, ASeventhJobIsRefusedUntilOneOfTheSixHasEnded)
{
    ExtensionJobs jobs;
    std::atomic<int> ran{0};
    // The gates are shared with the jobs, which hold their own copies, so a gate lives as long as
    // either side needs it.
    std::vector<std::shared_ptr<std::atomic<bool>>> gates;
    for (int i = 0; i < 6; ++i)
    {
        auto gate = std::make_shared<std::atomic<bool>> (false);
        gates.push_back (gate);
        EXPECT_TRUE (jobs.startBackgroundJob (
            [gate, &ran] (const std::atomic<bool>& stopping)
            {
                ++ran;
                // Each job also watches the stop flag; with the gate alone, stopping the runner
                // would have to wait for a gate that nobody opens.
                while (! gate->load () && ! stopping.load ())
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }));
    }
    bool seventhRan = false;
    EXPECT_FALSE (jobs.startBackgroundJob ([&] (const std::atomic<bool>&) { seventhRan = true; }));
    gates[0]->store (true);
    // One deadline of 5 s for both waits below, so a job that never ends fails the test instead of
    // hanging it.
    const auto until = juce::Time::getMillisecondCounter () + 5000;
    // The count falls from 6 to 5 only when the first job has really ended; opening its gate alone
    // doesn't free the place yet.
    while (jobs.running () > 5 && juce::Time::getMillisecondCounter () < until)
        juce::Thread::sleep (2);
    // Atomic because the job's thread writes it while this one reads it.
    std::atomic<bool> eighthRan{false};
    EXPECT_TRUE (jobs.startBackgroundJob ([&] (const std::atomic<bool>&) { eighthRan = true; }))
        << "the ended job is reaped and makes room";
    while (! eighthRan.load () && juce::Time::getMillisecondCounter () < until)
        juce::Thread::sleep (2);
    // Opens the remaining five gates, so those jobs can end by themselves as well as through the
    // stop.
    for (auto& g : gates)
        g->store (true);
    jobs.stop ();
    EXPECT_FALSE (seventhRan) << "a refused job never runs";
    EXPECT_TRUE (eighthRan.load ());
    EXPECT_FALSE (jobs.startBackgroundJob ([] (const std::atomic<bool>&) {})) << "none starts once stopping";
}
