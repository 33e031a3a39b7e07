/*
 * Checks the online services against a local server: version and link rules, capped fetches, the
 * update check, the usage ping, release notes, news with their pictures, and the start of outside
 * programs. A typical test puts a file in the folder of a FakeServices, calls the program's own
 * function and looks at the store, the cache file or the message that results. The tests share the
 * process's environment, the one AppSettings and the cache folder, so they set the services
 * address back to off when done and clear cache files that could reach a later test. A second
 * store or services object is made where a result must not come from an earlier step.
 */
#include "services/online/HttpFetch.h"
#include "services/online/NewsStore.h"
#include "services/online/OnlineServices.h"
#include "services/online/OpenInBrowser.h"
#include "services/online/RevealInFileManager.h"
#include "services/online/ServiceAddresses.h"
#include "settings/AppSettings.h"
#include "tests/services/online/FakeServices.h"
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quirkstave
{
namespace
{
// The true asks JUCE for everything on one line, so the served text has no line breaks of its own.
juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // DynamicObject is reference counted: the var returned below takes hold of it and deletes it
    // with the last reference, so the raw pointer must end up in a var.
    auto* o = new juce::DynamicObject ();
    for (const auto& [k, v] : properties)
        o->setProperty (k, v);
    return juce::var (o);
}

using test::waitUntil;
} // namespace

TEST (OnlineVersions, CompareByFourNumbersAsAtoiReadsThem)
{
    struct Case
    {
        const char* other;
        int expected; // sign of compareVersions (running, other)
    } cases[] = {
        {"0.9.10.6", 0}, {"0.9.10.7", -1}, {"0.9.11", -1}, {"0.10", -1}, {"1", -1},    {"0.9.10", 1},
        {"0.9.9.99", 1}, {"v1.0", 1},      {"", 1},        {"0..10", 1}, {" 1.0", -1}, {"0.9.10.6.9", 0},
    };
    for (const auto& c : cases)
    {
        const int got = compareVersions (programVersionText, c.other);
        // Only the sign of the result counts. A result of 5 gives 1 - 0 = 1 and one of -3 gives 0
        // - 1 = -1.
        EXPECT_EQ ((got > 0) - (got < 0), c.expected) << c.other;
    }
    // An empty part keeps its place as 0, which leaves the 10 third. Below, the minus sign is read
    // and "3x" stops at the x and gives 3.
    EXPECT_EQ (versionValue ("0..10"), (std::array<int, 4>{0, 0, 10, 0}));
    EXPECT_EQ (versionValue ("-2.3x.y"), (std::array<int, 4>{-2, 3, 0, 0}));
}

// The host alone decides, in any case of letters: user information before the "@" and a port after
// the host are allowed and take no part in the match.
TEST (OnlineLinks, OnlyHttpsToTheMakersDomainsAndTheirSubdomains)
{
    // The domains are asked of the program, so the table tests the rule and not particular names.
    const auto d1 = serviceaddresses::makerDomain (0), d2 = serviceaddresses::makerDomain (1);
    // A subdomain must be parted from the domain by a dot, so "x" put straight before it fails.
    // The host ends at "?", "#" or a backslash, so an address that merely ends with the maker's
    // domain after one of these fails too. Line breaks and tabs are refused anywhere, even in the
    // path.
    struct Case
    {
        juce::String address;
        bool allowed;
    } cases[] = {
        {"https://" + d1 + "/download", true},
        {"https://www." + d2, true},
        {"HTTPS://WWW." + d1.toUpperCase () + "/X", true},
        {"https://user:pw@news." + d1 + ":8443/a", true},
        {"https://evil.test@" + d1 + "/", true},
        {"http://" + d1 + "/download", false},
        {"https://x" + d1 + "/", false},
        {"https://" + d1 + ".evil.test/", false},
        {"https://evil.test?." + d1, false},
        {"https://evil.test#." + d1, false},
        {"https://evil.test\\." + d1, false},
        {"https://" + d1 + "/\n$(touch x)", false},
        {"https://" + d1 + "/a\tb", false},
        {"ftp://" + d1, false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAllowedLinkUrl (c.address), c.allowed) << c.address;

    // Pictures may come from a subdomain of the picture domain or from a maker's domain, and again
    // only by https.
    const auto img = serviceaddresses::newsImageDomain ();
    EXPECT_TRUE (isAllowedNewsImageUrl ("https://cdn." + img + "/p.png"));
    EXPECT_FALSE (isAllowedNewsImageUrl ("https://" + img + "/p.png")) << "the bare picture domain is refused";
    EXPECT_FALSE (isAllowedNewsImageUrl ("http://cdn." + img + "/p.png"));
    EXPECT_FALSE (isAllowedNewsImageUrl ("https://evil.test?.cdn." + img));
    EXPECT_TRUE (isAllowedNewsImageUrl ("https://" + d1 + "/p.png"));
}

// An empty base address is the program's sign for no services: "off" in any case, an empty value
// and every refused value all end there, and an endpoint built on it is empty as well.
TEST (OnlineAddresses, OffOrEmptyMeansNoRequestAndPlainHttpOnlyToThisMachine)
{
    struct Case
    {
        const char* value;
        const char* base;
    } cases[] = {
        {"off", ""},
        {"", ""},
        {"OFF", ""},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://127.0.0.10:80", ""},
        {"http://example.org", ""},
        {"https://api.example.org/v2//", "https://api.example.org/v2"},
        {"https://a b", ""},
        {"http://127.0.0.1:1@127.0.0.2:8080", ""},
        {"http://127.0.0.1@127.0.0.2", ""},
        {"https://user:pw@api.example.org/v1", ""},
        {"http://127.0.0.1.example.org", ""},
        {"http://127.0.0.1:99999", ""},
        {"http://127.0.0.1\\@127.0.0.2", ""},
        {"HTTP://127.0.0.1:8080/v1", "HTTP://127.0.0.1:8080/v1"},
    };
    for (const auto& c : cases)
    {
        ::setenv ("QUIRKSTAVE_SERVICES_URL", c.value, 1);
        EXPECT_EQ (serviceaddresses::baseAddress (), juce::String (c.base)) << c.value;
    }
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
    // The variable is read anew at each call, so the change to off just above already counts here.
    EXPECT_TRUE (serviceaddresses::endpoint ("update").isEmpty ());
}

// curl sends "http://127.0.0.1:1@127.0.0.2:PORT" to 127.0.0.2 with the text before the "@" as a
// password; neither the services address nor any request may reach another host that way.
TEST (OnlineAddresses, UserInformationNeverTakesARequestToAnotherHost)
{
    juce::StreamingSocket elsewhere;
    ASSERT_TRUE (elsewhere.createListener (0, "127.0.0.2"));
    const auto hostile = "http://127.0.0.1:1@127.0.0.2:" + juce::String (elsewhere.getBoundPort ());

    ::setenv ("QUIRKSTAVE_SERVICES_URL", hostile.toRawUTF8 (), 1);
    EXPECT_EQ (serviceaddresses::baseAddress (), "");
    OnlineServices services;
    // With the base address refused there is nothing to ask, so the check must return with the
    // flag still down.
    checkForUpdates (services);
    EXPECT_FALSE (services.updateAvailable.load ());
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);

    // The same address is now handed straight to the fetch, past the rule for the services
    // address, because the fetch has to refuse it by itself.
    HttpRequest request;
    request.address = hostile + "/update";
    request.connectTimeoutMs = 2000;
    request.deadlineMs = 4000;
    EXPECT_FALSE (fetchBytes (request, 100).opened);
    // A listening socket becomes readable when a connection waits to be accepted. A result of 0
    // with no waiting time therefore means that none has arrived from either attempt.
    EXPECT_EQ (elsewhere.waitUntilReady (true, 0), 0) << "no connection came to the other host";
}

TEST (OnlineTasks, StartOneThreadEachJoinInOrderAndRunNothingAfterStopping)
{
    // Both live outside the block with the services, since the tasks use them until the services'
    // destructor has joined the threads.
    std::vector<int> ran;
    std::mutex m;
    {
        OnlineServices services;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (runInBackground (services,
                                          [&, i]
                                          {
                                              // The three sleep 300, 200 and 100 ms. Run one after
                                              // another on a single thread they would finish as 0,
                                              // 1, 2; on threads of their own they finish as 2, 1,
                                              // 0.
                                              juce::Thread::sleep (
                                                  100 * (3 - i)); // far apart: a busy machine may start a thread late
                                              const std::lock_guard<std::mutex> lock (m);
                                              ran.push_back (i);
                                          }));
        // Tasks that have nothing to do with updates leave the version text and the flag at their
        // starting values.
        EXPECT_EQ (services.copyLatestVersion (), "");
        EXPECT_FALSE (services.updateAvailable.load ());
        // Each on a thread of its own: the last started, sleeping least, ends first.
        ASSERT_TRUE (waitUntil (
            [&]
            {
                // The tasks may still be adding to the vector, so its size is read under the same
                // lock.
                const std::lock_guard<std::mutex> lock (m);
                return ran.size () == 3;
            }));
        EXPECT_EQ (ran, (std::vector<int>{2, 1, 0}));
    } // the destructor joins all three

    OnlineServices stopped;
    // Joining also closes the services to new tasks. A task accepted after this would have nobody
    // to join it.
    stopped.joinBackgroundTasks ();
    bool late = false;
    EXPECT_FALSE (runInBackground (stopped, [&] { late = true; }));
    // A second join is allowed. It also makes the check below certain: a task started by mistake
    // would have finished by now and set the flag.
    stopped.joinBackgroundTasks ();
    EXPECT_FALSE (late);
}

// The answer's two fields are judged apart. A link that is not allowed is dropped while the
// version is still kept, and a link without a version is kept while the flag stays down.
TEST (OnlineUpdateCheck, ANewerAnswerRaisesTheFlagAndKeepsOnlyAnAllowedAddress)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    const auto d1 = serviceaddresses::makerDomain (0);
    struct Case
    {
        juce::var answer;
        bool newer;
        juce::String latest, url;
    } cases[] = {
        {object ({{"latest", "0.9.10.7"}, {"url", "https://dl." + d1 + "/q.deb"}}), true, "0.9.10.7",
         "https://dl." + d1 + "/q.deb"},
        {object ({{"latest", "0.9.10.6"}, {"url", "http://dl." + d1 + "/q.deb"}}), false, "0.9.10.6", ""},
        {object ({{"latest", 1}}), true, "1", ""},
        {object ({{"url", "https://" + d1}}), false, "", "https://" + d1},
        {juce::var (juce::Array<juce::var>{1, 2}), false, "", ""},
    };
    for (const auto& c : cases)
    {
        server.serve ("update", json (c.answer));
        // New services for each case, so that a flag or link from the case before cannot pass for
        // this one's.
        OnlineServices services;
        checkForUpdates (services);
        EXPECT_EQ (services.updateAvailable.load (), c.newer) << json (c.answer);
        EXPECT_EQ (services.copyLatestVersion (), c.latest);
        EXPECT_EQ (services.copyDownloadUrl (), c.url);
        // Without a kept link the download page falls back to the maker's own page, so the user
        // always has somewhere to go.
        EXPECT_EQ (downloadPageUrl (services), c.url.isNotEmpty () ? c.url : "https://www." + d1 + "/download");
    }
}

TEST (OnlineFetch, CapsAtAndOneOverDeadlineAndRedirects)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    HttpRequest request;
    request.connectTimeoutMs = 2000;
    // Short, because the trickling reply below lasts until this deadline.
    request.deadlineMs = 1500;
    // Agrees to every redirect, so the refusal of plain http further down comes from the fetch
    // itself and not from this callback.
    request.redirectAllowed = [] (const juce::String&) { return true; };

    // Code points, not bytes: 10 two-byte characters fit a cap of 10.
    server.serve ("ten", juce::String::fromUTF8 (
                             "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
    request.address = server.address ("ten");
    // A reply exactly as long as the cap is whole; with a cap of 9 the tenth character makes it
    // incomplete.
    EXPECT_TRUE (fetchText (request, 10).complete);
    EXPECT_EQ (fetchText (request, 10).text.length (), 10);
    EXPECT_FALSE (fetchText (request, 9).complete);

    // The same text is 20 bytes, since fetchBytes counts bytes where fetchText counts characters.
    auto bytes = fetchBytes (request, 19);
    EXPECT_FALSE (bytes.complete) << "one byte over the cap";
    // The third argument accepts a reply cut at the cap: the first 19 of the 20 bytes then count
    // as complete.
    bytes = fetchBytes (request, 19, true);
    EXPECT_TRUE (bytes.complete);
    EXPECT_EQ (bytes.bytes.getSize (), 19u) << "cut at the cap";

    // A server that never stops trickling is left at the deadline.
    request.address = server.address ("trickle");
    const auto start = juce::Time::getMillisecondCounter ();
    EXPECT_FALSE (fetchText (request, 1'000'000).complete);
    // Well above the 1500 ms deadline, to leave a busy machine some room, yet low enough to show
    // that the deadline ended the wait.
    EXPECT_LT (juce::Time::getMillisecondCounter () - start, 4000u);

    // Redirects only to https: a 302 to plain http gives nothing.
    server.serve ("update", R"({"latest":"9"})");
    request.address = server.address ("redirect-http");
    const auto redirected = fetchText (request, 1000);
    EXPECT_FALSE (redirected.opened);
    // The status of the refused redirect is still reported, so a caller can tell it from a server
    // that could not be reached.
    EXPECT_EQ (redirected.status, 302);
    request.address = server.address ("update");
    EXPECT_EQ (fetchText (request, 1000).text, R"({"latest":"9"})");
}

TEST (OnlineFetch, AReplyCutShortIsNeverComplete)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    HttpRequest request;
    request.connectTimeoutMs = 2000; // the transfer's own stall limit: two seconds under 100 bytes a second
    // Longer than the stall limit, so that a stalled reply is ended by that limit and not by this
    // deadline.
    request.deadlineMs = 8000;

    const struct
    {
        const char* path;
        const char* what;
        bool held; // the server keeps the connection: the reply surely opened first
    } cut[] = {{"short-silent", "1 of 100 promised bytes, then silence", true},
               {"short-close", "a close after 10 of 10^12 bytes", false},
               {"huge-chunk", "a chunk of 2^60 bytes with 10 in it", false},
               {"stall-trickle", "a trickle that stalls under the transfer's limit", true}};
    for (const auto& c : cut)
    {
        request.address = server.address (c.path);
        // A cap of 1,048,576 bytes is far more than these replies deliver, so an incomplete result
        // comes from the cut and not from the cap.
        const auto bytes = fetchBytes (request, 1 << 20);
        // A reply that ends at once may end before the stream has opened: either way it is no reply.
        EXPECT_TRUE (bytes.opened || ! c.held) << c.what;
        EXPECT_FALSE (bytes.complete) << c.what;
        // Leave to cut at the cap excuses only a reply that reached the cap. One that broke off
        // before it stays incomplete.
        EXPECT_FALSE (fetchBytes (request, 1 << 20, true).complete) << c.what << " (cut at the cap)";
        const auto text = fetchText (request, 1 << 20);
        EXPECT_FALSE (text.complete) << c.what;
        // fetchText hands out no part of a broken reply, so a caller cannot parse half a document
        // by mistake.
        EXPECT_TRUE (text.text.isEmpty ()) << c.what;
    }

    // The counterpart to the cut replies: chunked encoding states no total length, and its proper
    // end is what makes the reply whole.
    request.address = server.address ("chunked");
    const auto whole = fetchText (request, 100);
    EXPECT_TRUE (whole.complete) << "chunks that end properly are a whole reply";
    EXPECT_EQ (whole.text, "hello world");
}

// With no usable home there is no data folder: the picture still comes, but no cache file is
// read from or written to the top of the file system.
TEST (News, WithoutADataFolderAPictureIsShownButNotCachedUnderTheRoot)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    juce::MemoryOutputStream png;
    {
        juce::Image picture (juce::Image::ARGB, 8, 6, true);
        juce::PNGImageFormat ().writeImageToStream (picture, png);
    }
    server.getFolder ().getChildFile ("rootless.png").replaceWithData (png.getData (), png.getDataSize ());

    // Kept to be put back at the end, since the tests that follow find their data folder through
    // it.
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    NewsEntry entry;
    entry.id = "rootless";
    entry.imageUrl = server.address ("rootless.png");
    // The name the cache file would get if an empty folder path were joined with it: the hash of
    // id, "|" and picture address between a fixed prefix and ending. A file left from an earlier
    // run is removed first, as it would fail the check.
    const juce::File underRoot ("/news_img_" + juce::String (hashCode64 (entry.id + "|" + entry.imageUrl)) + ".bin");
    underRoot.deleteFile ();
    for (const char* value : {"/", ""})
    {
        SCOPED_TRACE (value);
        ::setenv ("HOME", value, 1);
        // An empty File stands for no cache, and loadNewsImage has to go on without one.
        EXPECT_EQ (newsImageCacheFile (entry), juce::File ());
        NewsStore store;
        // The loader is called directly here, without startFetchOnce. With stopping set it would
        // not download.
        store.stopping = false;
        // The entry serves both rounds, so the picture of the first must not pass for one loaded
        // in the second.
        entry.image = {};
        store.loadNewsImage (entry);
        EXPECT_TRUE (entry.image.isValid ()) << "the picture is downloaded and shown";
        EXPECT_FALSE (underRoot.exists ()) << "nothing is cached at the top of the file system";
        underRoot.deleteFile ();
    }
    ::setenv ("HOME", home.toRawUTF8 (), 1);
}

TEST (News, APictureCutShortIsNotCachedAndComesWholeNextTime)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    juce::MemoryOutputStream png;
    {
        juce::Image picture (juce::Image::ARGB, 64, 48, true);
        picture.clear (picture.getBounds (), juce::Colours::orange);
        juce::PNGImageFormat ().writeImageToStream (picture, png);
    }
    server.getFolder ().getChildFile ("picture.png").replaceWithData (png.getData (), png.getDataSize ());
    // While a file of this name lies beside the picture, the server breaks the picture off
    // partway. Deleting it further down makes the next reply whole.
    server.serve ("picture.png.cut", "");

    NewsEntry entry;
    entry.id = "cut";
    entry.imageUrl = server.address ("picture.png");
    const auto cache = newsImageCacheFile (entry);
    // The folder must exist before the load. Otherwise a missing cache file would only show that
    // it could not be written.
    cache.getParentDirectory ().createDirectory ();
    cache.deleteFile ();
    NewsStore store;
    store.stopping = false;
    store.loadNewsImage (entry);
    EXPECT_FALSE (entry.image.isValid ());
    EXPECT_FALSE (cache.exists ()) << "half a picture is not kept";

    server.getFolder ().getChildFile ("picture.png.cut").deleteFile ();
    // The same entry and store are used again: a failed load leaves nothing behind that would stop
    // a second try.
    store.loadNewsImage (entry);
    ASSERT_TRUE (entry.image.isValid ()) << "the picture is fetched again";
    EXPECT_EQ (entry.image.getWidth (), 64);
    // The cache holds the bytes as they came, not a picture encoded again, so the sizes match
    // exactly.
    EXPECT_EQ (cache.getSize (), (juce::int64) png.getDataSize ());
    cache.deleteFile ();

    // One byte past the cap is cut as surely as a reply the server ended early.
    juce::MemoryBlock big (maxNewsImageBytes + 1, true);
    // The picture stands at the front with zeros after it, so its first bytes are a good PNG and
    // only the size can keep it out of the cache.
    big.copyFrom (png.getData (), 0, png.getDataSize ());
    server.getFolder ().getChildFile ("big.png").replaceWithData (big.getData (), big.getSize ());
    NewsEntry bigEntry;
    bigEntry.id = "big";
    bigEntry.imageUrl = server.address ("big.png");
    newsImageCacheFile (bigEntry).deleteFile ();
    store.loadNewsImage (bigEntry);
    EXPECT_FALSE (newsImageCacheFile (bigEntry).exists ()) << "the first 2 MB of a bigger picture are not kept";
}

TEST (OnlineProbe, ReportsStatusCharactersAndAMissingLatest)
{
    {
        // The server lives in a block of its own because its destructor sets the services address
        // to off, which would undo the address set after the block.
        test::FakeServices server;
        ASSERT_TRUE (server.isRunning ());
        juce::String message;
        // One of the 14 characters takes two bytes, so a count of bytes would give 15.
        server.serve ("update", juce::String::fromUTF8 ("{\"latest\":\"\xc3\xa9\"}"));
        EXPECT_TRUE (probeNetwork (message));
        EXPECT_EQ (message, "HTTP 200, 14 bytes") << "characters, not bytes";
        server.serve ("update", R"({"other":1})");
        // A whole reply with status 200 still fails the probe when "latest" is missing, and the
        // message says why.
        EXPECT_FALSE (probeNetwork (message));
        EXPECT_EQ (message, "HTTP 200, 11 bytes, no \"latest\"");
        server.getFolder ().getChildFile ("update").deleteFile ();
        EXPECT_FALSE (probeNetwork (message));
        EXPECT_TRUE (message.startsWith ("HTTP 404")) << message;
    }
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "http://127.0.0.1:1", 1);
    juce::String message;
    // With no connection there is no reply to take a status from, so the message gives 0.
    EXPECT_FALSE (probeNetwork (message));
    EXPECT_EQ (message, "no stream (networking unavailable, status 0)");
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
}

TEST (OnlinePing, PostsOneJsonLineAndExitCancelsTheWait)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    // An empty host name is sent as "Unknown DAW", as the record received below shows.
    const auto body = usagePingBody ("abc-123", "");
    EXPECT_FALSE (body.containsChar ('\n'));
    // Posts at once, without the wait that sendUsagePingOnce puts before it.
    postUsagePing (body, nullptr);
    const auto received = server.getFolder ().getChildFile ("ping-received.json");
    // The server writes what it received to this file, so its appearance is the sign that the ping
    // has arrived.
    ASSERT_TRUE (waitUntil ([&] { return received.existsAsFile (); }));
    const auto record = juce::JSON::parse (received.loadFileAsString ());
    EXPECT_EQ (record["path"].toString (), "/ping");
    EXPECT_EQ (record["content_type"].toString (), "application/json");
    EXPECT_EQ (record["body"]["session_id"].toString (), "abc-123");
    EXPECT_EQ (record["body"]["version"].toString (), "0.9.10.6");
    EXPECT_EQ (record["body"]["daw"].toString (), "Unknown DAW");
    // Removed so that the last check of this test can only find a ping sent after this point.
    received.deleteFile ();

    // Switched off: nothing starts, and the once flag stays free for a later switch on.
    auto& settings = AppSettings::instance ();
    settings.usageTelemetryEnabled = false;
    {
        OnlineServices services;
        // This call comes while the setting is off and must not use up the one ping; the next
        // starts the task, and the third finds it already started.
        sendUsagePingOnce (services);
        settings.usageTelemetryEnabled = true;
        sendUsagePingOnce (services);
        sendUsagePingOnce (services);
        const auto start = juce::Time::getMillisecondCounter ();
        // The join has to wake the waiting task. If the task slept its time out, this would take
        // ten seconds and not the 400 ms allowed below.
        services.joinBackgroundTasks (); // exit within the ten seconds' wait
        EXPECT_LT (juce::Time::getMillisecondCounter () - start, 400u);
    }
    settings.usageTelemetryEnabled = false;
    // Gives a ping sent by mistake the time to reach the server and be written, before the file is
    // looked for.
    juce::Thread::sleep (200);
    EXPECT_FALSE (received.existsAsFile ()) << "exit before the wait ended sends nothing";
}

TEST (OnlineBrowser, TheAddressReachesXdgOpenAsOneUntouchedArgument)
{
    const auto folder = juce::File::createTempFile ("stub");
    folder.createDirectory ();
    const auto log = folder.getChildFile ("args.txt"), marker = folder.getChildFile ("ran");
    const auto stub = folder.getChildFile ("xdg-open");
    // The stub writes the number of its arguments and then the first one, each on its own line. An
    // address split at its space would show a count above 1.
    stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.getFullPathName () + "'\n", false, false,
                          "\n");
    stub.setExecutePermission (true);
    // Kept to be put back. The stub's folder goes in front of it, so the stub is found before an
    // installed xdg-open while the other programs stay within reach.
    const juce::String oldPath = std::getenv ("PATH");
    ::setenv ("PATH", (folder.getFullPathName () + ":" + oldPath).toRawUTF8 (), 1);

    // If a shell read the address, "$(...)" or the backticks would run touch and create the
    // marker. The space, the dollar sign and the backticks do not make the link itself refused.
    const auto address = "https://www." + serviceaddresses::makerDomain (0) + "/$(touch " + marker.getFullPathName ()
                         + ")`touch " + marker.getFullPathName () + "`;x";
    EXPECT_TRUE (openInBrowser (address));
    // The shell creates the log before printf has written to it, so existing is not enough. The
    // line end at the close shows that both lines are there.
    ASSERT_TRUE (waitUntil ([&] { return log.existsAsFile () && log.loadFileAsString ().endsWithChar ('\n'); }));
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString ().trimEnd ());
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], address);
    EXPECT_FALSE (marker.exists ()) << "no shell read the address";
    // Addresses the link rule refuses are turned down before any program is started: plain http
    // here, a line break in the next.
    EXPECT_FALSE (openInBrowser ("http://www." + serviceaddresses::makerDomain (0)));
    EXPECT_FALSE (openInBrowser ("https://a\n-b"));

    ::setenv ("PATH", oldPath.toRawUTF8 (), 1);
    folder.deleteRecursively ();
}

//==================================================================================================
TEST (ReleaseNotes, BodyLinesHeadingsItemsAndLimits)
{
    // The lines end in three ways: CR LF, LF and a lone CR. A heading or an item needs text after
    // its mark, so a bare "##" and a "-" with only spaces become plain items; spaces around the
    // text and empty lines are dropped.
    auto sections = parseReleaseNotesBody ("## Added\r\n- first  \n second\r##\n-   \n\n");
    ASSERT_EQ (sections.size (), 1u);
    EXPECT_EQ (sections[0].title, "Added");
    EXPECT_EQ (sections[0].items, (juce::StringArray{"first", "second", "##", "-"}));

    // Items that come before any heading go into a section with an empty title.
    sections = parseReleaseNotesBody ("a\nb");
    ASSERT_EQ (sections.size (), 1u);
    EXPECT_EQ (sections[0].title, "");
    EXPECT_EQ (sections[0].items.size (), 2);

    juce::String body;
    for (int i = 0; i < 35; ++i)
        body << "## H" << i << "\nitem\n";
    // H0 to H29 are thirty full sections. H30 still opens the thirty-first, but its item and the
    // headings H31 to H34 are left out.
    sections = parseReleaseNotesBody (body);
    ASSERT_EQ (sections.size (), 31u);
    EXPECT_EQ (sections.back ().title, "H30");
    EXPECT_TRUE (sections.back ().items.isEmpty ());

    // 450 lines in one section are cut to the first 400.
    body = {};
    for (int i = 0; i < 450; ++i)
        body << "line " << i << "\n";
    sections = parseReleaseNotesBody (body);
    ASSERT_EQ (sections.size (), 1u);
    EXPECT_EQ (sections[0].items.size (), 400);
    // A heading of 50 characters is cut to 40.
    EXPECT_EQ (parseReleaseNotesBody ("## " + juce::String::repeatedString ("t", 50))[0].title.length (), 40);
}

TEST (ReleaseNotes, DocumentsKeepFifteenUsableVersionsAndCutTexts)
{
    juce::Array<juce::var> versions;
    // The first three are skipped as they have no object, no version or no body. They take up none
    // of the fifteen places.
    versions.add ("not an object");
    versions.add (object ({{"version", ""}, {"body", "x"}}));
    versions.add (object ({{"version", "no body"}}));
    for (int i = 0; i < 20; ++i)
        versions.add (object ({{"version", i == 0 ? juce::String::repeatedString ("9", 30) : juce::String (i)},
                               {"released_on", "2026-01-0" + juce::String (i % 10)},
                               {"body", "## New\n- thing"}}));
    NewsStore store;
    EXPECT_TRUE (parseReleaseNotes (store, json (object ({{"versions", versions}}))));
    ASSERT_EQ (store.releaseNoteVersions.size (), 15u);
    // The version text of 30 characters is cut to 24. That this one stands first also shows that
    // the document's order is kept.
    EXPECT_EQ (store.releaseNoteVersions[0].version.length (), 24);
    EXPECT_EQ (store.releaseNoteVersions[1].version, "1");

    // A document without one usable version counts as a failure, just like broken JSON, and the
    // store keeps the fifteen it had. Parsing therefore must not clear the store before it knows
    // the outcome.
    for (const auto* bad : {"[]", "{\"versions\":{}}", "{\"versions\":[{\"version\":\"1\"}]}", "not json", "[[[[[["})
    {
        EXPECT_FALSE (parseReleaseNotes (store, bad)) << bad;
        EXPECT_EQ (store.releaseNoteVersions.size (), 15u) << "unchanged";
    }
    // A lone LF gains a CR, an existing CR LF is not doubled, and a lone CR stays as it is.
    EXPECT_EQ (withCrLfLineEnds ("a\nb\r\nc\rd"), "a\r\nb\r\nc\rd");
}

TEST (ReleaseNotes, BuiltInNotesStandInWhenNothingCame)
{
    NewsStore store;
    const auto notes = store.releaseNotes ("0.9.10.6");
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].version, "0.9.10.6");
    EXPECT_EQ (notes[0].releasedOn, "");
    // The titles and counts follow the built-in text, so a change to that text has to be matched
    // here.
    ASSERT_EQ (notes[0].sections.size (), 3u);
    EXPECT_EQ (notes[0].sections[0].title, "Highlights");
    EXPECT_EQ (notes[0].sections[0].items.size (), 4);
    EXPECT_EQ (notes[0].sections[1].items.size (), 5);
    EXPECT_EQ (notes[0].sections[2].items.size (), 3);
    // The built-in notes are only handed out, not stored, so the store still reports that it has
    // none.
    EXPECT_FALSE (store.hasReleaseNotes ());
}

TEST (ReleaseNotes, FetchCachesAUsableAnswerWithCrLfAndLeavesTheCacheOtherwise)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    const auto cache = releaseNotesCacheFile ();
    cache.deleteFile ();
    // The two line breaks stand between JSON values, where they mean nothing to the parser but do
    // show how the cache file is written.
    const juce::String document = "{\"versions\":\n[{\"version\":\"0.9.11\",\"body\":\"## A\\n- b\"}]}\n";
    server.serve ("release-notes", document);
    NewsStore store;
    fetchReleaseNotes (store);
    ASSERT_TRUE (cache.existsAsFile ());
    EXPECT_EQ (cache.loadFileAsString (), document.replace ("\n", "\r\n"));
    EXPECT_TRUE (store.hasReleaseNotes ());

    const auto before = cache.loadFileAsString ();
    // A version without a body leaves nothing usable, so this answer must not replace the good
    // cache.
    server.serve ("release-notes", "{\"versions\":[{\"version\":\"1\"}]}");
    // A new store, because the first one still holds the notes of the good answer.
    NewsStore other;
    fetchReleaseNotes (other);
    EXPECT_EQ (cache.loadFileAsString (), before) << "nothing usable: the cache stays byte for byte";
    EXPECT_FALSE (other.hasReleaseNotes ());

    // At the cap and one over it, in characters.
    const auto padded = [] (int chars)
    {
        const juce::String head = "{\"versions\":[{\"version\":\"7\",\"body\":\"x\"}],\"pad\":\"";
        // The padding makes the text exactly as long as asked; the 2 leaves room for the closing
        // quote and brace.
        return head + juce::String::repeatedString ("p", chars - head.length () - 2) + "\"}";
    };
    for (const int chars : {maxReleaseNotesChars, maxReleaseNotesChars + 1})
    {
        server.serve ("release-notes", padded (chars));
        NewsStore third;
        fetchReleaseNotes (third);
        // Only the document of exactly the cap is taken and cached. The longer one leaves that
        // cache alone, which is why version 7 is found below.
        EXPECT_EQ (third.hasReleaseNotes (), chars == maxReleaseNotesChars) << chars;
    }
    // The next start fills itself from the cache before any download.
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
    NewsStore next;
    next.startFetchOnce ();
    // The second call must do nothing. With the services off, the notes can only have come from
    // the cache file.
    next.startFetchOnce ();
    EXPECT_TRUE (next.hasReleaseNotes ());
    EXPECT_EQ (next.releaseNotes ("x")[0].version, "7");
    cache.deleteFile ();
}

TEST (ReleaseNotes, TheCacheIsReadUpToTwoMegabytesAtTheFirstStart)
{
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
    const auto cache = releaseNotesCacheFile ();
    ASSERT_TRUE (cache.getParentDirectory ().createDirectory ());
    const auto writeCacheOf = [&] (juce::int64 bytes)
    {
        // The text is plain ASCII, so its length in characters is also the size of the file in
        // bytes.
        const juce::String head = "{\"versions\":[{\"version\":\"cached\",\"body\":\"x\"}],\"pad\":\"";
        const auto text = head + juce::String::repeatedString ("p", (int) bytes - head.length () - 2) + "\"}";
        // The null line ending writes the text unchanged, which keeps the size exact.
        cache.replaceWithText (text, false, false, nullptr);
        // An ASSERT inside a lambda leaves only the lambda; the test itself goes on after a
        // failure here.
        ASSERT_EQ (cache.getSize (), bytes);
    };

    writeCacheOf (2'097'152);
    {
        NewsStore store;
        store.startFetchOnce ();
        EXPECT_TRUE (store.hasReleaseNotes ());
        EXPECT_EQ (store.releaseNotes ("0.9.10.6")[0].version, "cached");
    }
    // One byte more than 2 x 1024 x 1024. The file is left unread as a whole, not cut, and the
    // built-in notes stand in.
    writeCacheOf (2'097'153);
    {
        NewsStore store;
        store.startFetchOnce ();
        EXPECT_FALSE (store.hasReleaseNotes ()) << "one byte over: not read";
        EXPECT_EQ (store.releaseNotes ("0.9.10.6")[0].version, "0.9.10.6");
    }
    cache.deleteFile ();
}

//==================================================================================================
TEST (News, EntriesAreCutCheckedAndAtMostTwentyFive)
{
    const auto d1 = serviceaddresses::makerDomain (0), img = serviceaddresses::newsImageDomain ();
    juce::Array<juce::var> list;
    // This entry lacks an id and the next a title. Both are needed, so neither takes one of the
    // twenty-five places.
    list.add (object ({{"id", ""}, {"title", "no id"}}));
    list.add (object ({{"id", "no title"}}));
    // Long texts are cut, the id from 70 to 64 characters and the picture address to 400, while a
    // link that is not allowed is emptied together with its label. The entry itself stays.
    list.add (object ({{"id", juce::String::repeatedString ("i", 70)},
                       {"title", "t"},
                       {"cta_label", "Go"},
                       {"cta_url", "http://" + d1},
                       {"image_url", "https://cdn." + img + "/" + juce::String::repeatedString ("a", 500)}}));
    list.add (object ({{"id", "b"},
                       {"title", "t"},
                       {"cta_label", "Go"},
                       {"cta_url", "https://" + d1 + "/x"},
                       {"image_url", "https://" + img + "/p.png"}}));
    for (int i = 0; i < 30; ++i)
        list.add (object ({{"id", "n" + juce::String (i)}, {"title", "t"}}));
    std::vector<NewsEntry> entries;
    ASSERT_TRUE (parseNewsDocument (json (object ({{"entries", list}})), entries));
    ASSERT_EQ (entries.size (), 25u);
    EXPECT_EQ (entries[0].id.length (), 64);
    EXPECT_EQ (entries[0].ctaUrl, "") << "plain http loses the link";
    EXPECT_EQ (entries[0].ctaLabel, "") << "and its label";
    EXPECT_EQ (entries[0].imageUrl.length (), 400);
    EXPECT_EQ (entries[1].ctaLabel, "Go");
    EXPECT_EQ (entries[1].imageUrl, "") << "the bare picture domain";
    // Two entries from above and n0 to n22 make 2 + 23 = 25, so n23 to n29 are left out.
    EXPECT_EQ (entries.back ().id, "n22");
    // An object where the list should be makes the whole document unusable. An empty list, by
    // contrast, is a valid answer.
    EXPECT_FALSE (parseNewsDocument ("{\"entries\":{}}", entries));
    EXPECT_FALSE (parseNewsDocument ("{\"x\":" + juce::String::repeatedString (" ", maxNewsChars) + "1}", entries))
        << "over the cap";
}

TEST (News, ThePictureCacheIsNamedByHashAndPicturesAreBounded)
{
    // The hash names files that outlive a run, so these values must not change; a different hash
    // would leave the cached pictures unfound.
    EXPECT_EQ (hashCode64 ("a"), 97);
    EXPECT_EQ (hashCode64 ("news-1|https://cdn.newsimages.example/a.png"), 6007222457366187013);
    // Long texts overflow 64 bits and wrap around, so a negative hash is normal and gives a file
    // name with a minus sign.
    EXPECT_EQ (hashCode64 (juce::String::repeatedString ("x", 20) + "|https://q"), -1970357934640496828);
    // Each step multiplies by 101 and adds the next code point: 233 x 101 + 8364 = 31897. Going
    // over the UTF-8 bytes would give another number.
    EXPECT_EQ (hashCode64 (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac")), 31897) << "code points";

    NewsEntry entry;
    entry.id = "news-1";
    entry.imageUrl = "https://cdn.newsimages.example/a.png";
    EXPECT_EQ (newsImageCacheFile (entry).getFileName (), "news_img_6007222457366187013.bin");
    const auto file = newsImageCacheFile (entry);
    file.getParentDirectory ().createDirectory ();

    juce::MemoryOutputStream png;
    {
        juce::Image picture (juce::Image::ARGB, 6, 4, true);
        juce::PNGImageFormat ().writeImageToStream (picture, png);
    }
    NewsStore store;
    store.stopping = true; // nothing is downloaded in this test
    file.replaceWithData (png.getData (), png.getDataSize ());
    store.loadNewsImage (entry);
    // With downloads ruled out, a valid picture can only have been read from the cache file.
    ASSERT_TRUE (entry.image.isValid ());
    EXPECT_EQ (entry.image.getWidth (), 6);

    // A picture whose header states 5000 x 5000 is not decoded: no allocation of its size.
    juce::MemoryBlock bomb (png.getData (), png.getDataSize ());
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk type, so the width
    // stands at byte 16 and the height at byte 20.
    auto* ihdr = static_cast<juce::uint8*> (bomb.getData ()) + 16;
    for (int i = 0; i < 2; ++i)
    {
        // Writes 5000 into the width and then the height, highest byte first: 0x1388 is 19 x 256 +
        // 136 = 5000.
        ihdr[i * 4 + 0] = 0, ihdr[i * 4 + 1] = 0, ihdr[i * 4 + 2] = 0x13, ihdr[i * 4 + 3] = 0x88;
    }
    file.replaceWithData (bomb.getData (), bomb.getSize ());
    // A copy with its picture cleared, because the first load left a valid one in the entry.
    NewsEntry again = entry;
    again.image = {};
    store.loadNewsImage (again);
    EXPECT_FALSE (again.image.isValid ());

    file.replaceWithData ("", 0);
    again.image = {};
    store.loadNewsImage (again);
    EXPECT_FALSE (again.image.isValid ()) << "an empty cache file is not used";
    file.deleteFile ();
}

TEST (News, FetchReplacesTheNewsAndRemovesPicturesNoLongerNamed)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    // The pictures are cached in the same folder as the release notes, so the cleaning must touch
    // nothing but its own files.
    const auto folder = releaseNotesCacheFile ().getParentDirectory ();
    folder.createDirectory ();
    // Both names begin like a cached picture, but only the first also ends in ".bin", so only that
    // one may be removed.
    const auto stale = folder.getChildFile ("news_img_123.bin"), other = folder.getChildFile ("news_img_note.txt");
    stale.replaceWithText ("x");
    other.replaceWithText ("x");
    NewsEntry kept;
    kept.id = "k";
    kept.imageUrl = "https://cdn." + serviceaddresses::newsImageDomain () + "/k.png";
    const auto keptFile = newsImageCacheFile (kept);
    // The file stays because the news still names its entry, even though its content cannot be
    // shown.
    keptFile.replaceWithText ("not a picture");

    server.serve ("news",
                  json (object ({{"entries", juce::Array<juce::var>{object (
                                                 {{"id", "k"}, {"title", "Kept"}, {"image_url", kept.imageUrl}})}}})));
    NewsStore store;
    store.stopping = false;
    fetchNews (store);
    const auto news = store.copyNews ();
    ASSERT_EQ (news.size (), 1u);
    EXPECT_FALSE (news[0].image.isValid ()) << "cached bytes that do not decode give no picture";
    EXPECT_FALSE (stale.exists ());
    EXPECT_TRUE (other.exists ()) << "other names are not touched";
    EXPECT_TRUE (keptFile.exists ());

    // An empty list is a proper answer: it replaces the news, and with no entry left each cached
    // picture is one no longer named.
    server.serve ("news", "{\"entries\":[]}");
    fetchNews (store);
    EXPECT_TRUE (store.copyNews ().empty ());
    EXPECT_FALSE (keptFile.exists ()) << "an empty answer empties the picture cache";
    other.deleteFile ();
}

TEST (News, UnseenCountAndMarkAllSeenKeepTheNewestTwoHundred)
{
    auto& settings = AppSettings::instance ();
    NewsStore store;
    settings.seenNewsIds = {"a"};
    EXPECT_EQ (store.unseenCount (), 0);
    // The text of the settings file is compared before and after, so a save that altered it would
    // show.
    const auto before = settings.getSettingsFile ().loadFileAsString ();
    store.markAllSeen ();
    EXPECT_EQ (settings.getSettingsFile ().loadFileAsString (), before) << "no news: nothing saved";

    // With "a" already seen, "A" and "b" are the two unseen.
    for (const auto* id : {"a", "A", "b"})
    {
        NewsEntry e;
        e.id = id;
        e.title = "t";
        store.newsEntries.push_back (e);
    }
    EXPECT_EQ (store.unseenCount (), 2) << "ids compare with their case";

    juce::StringArray old;
    for (int i = 0; i < 195; ++i)
        old.add ("old" + juce::String (i));
    settings.seenNewsIds = old;
    store.newsEntries.clear ();
    for (int i = 0; i < 10; ++i)
    {
        NewsEntry e;
        e.id = "new" + juce::String (i);
        e.title = "t";
        store.newsEntries.push_back (e);
    }
    // The same id twice must take one place only. As a second entry it would push out one more old
    // id, and the list below would begin with old6.
    store.newsEntries.push_back (store.newsEntries[0]);
    store.markAllSeen ();
    ASSERT_EQ (settings.seenNewsIds.size (), 200);
    // 195 old and 10 new ids make 205, so the five oldest, old0 to old4, are dropped from the
    // front and the new ones stand at the end.
    EXPECT_EQ (settings.seenNewsIds[0], "old5");
    EXPECT_EQ (settings.seenNewsIds[199], "new9");
    EXPECT_EQ (store.unseenCount (), 0);
    settings.seenNewsIds.clear ();
}

} // namespace quirkstave

namespace quirkstave
{
TEST (News, DownloadsStillWaitingAtExitEndWithTheProcessNotInAnUnloadedLibrary)
{
    // A fresh process: the first network request of this one would load the library early.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    juce::StreamingSocket silent; // accepts connections and never answers
    // The system completes connections to a listening socket by itself, so the downloads connect
    // and then wait for a reply.
    ASSERT_TRUE (silent.createListener (0, "127.0.0.1"));
    // In the threadsafe style the child runs this test again from its top, so it sets up a
    // listener and an address of its own before it reaches the statement below.
    const auto base = "http://127.0.0.1:" + juce::String (silent.getBoundPort ());
    ::setenv ("QUIRKSTAVE_SERVICES_URL", base.toRawUTF8 (), 1);
    // std::exit runs the exit handlers and static destructors while both downloads still wait. A
    // crash in that phase ends the child by a signal, not with code 0.
    EXPECT_EXIT (
        {
            newsStore ().startFetchOnce ();
            juce::Thread::sleep (300); // both downloads are inside a request now
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
}

// The cached notes are in the store as soon as the first start returns, before any download.
TEST (ReleaseNotes, TheCachedNotesAreThereWhenTheFirstStartReturns)
{
    ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
    const auto cache = releaseNotesCacheFile ();
    ASSERT_TRUE (cache.getParentDirectory ().createDirectory ());
    const juce::String head = "{\"versions\":[{\"version\":\"cached\",\"body\":\"x\"}],\"pad\":\"";
    // Under the limit of 2,097,152 bytes, but long enough that a read left to a background thread
    // would hardly be done by the time of the check.
    cache.replaceWithText (head + juce::String::repeatedString ("p", 1'900'000) + "\"}", false, false, nullptr);
    {
        NewsStore store;
        store.startFetchOnce ();
        EXPECT_TRUE (store.hasReleaseNotes ()) << "the cache is read by the first start itself";
        EXPECT_EQ (store.releaseNotes ("0.9.10.6")[0].version, juce::String ("cached"));
    }
    cache.deleteFile ();
}

// An allowed link is kept whole, however long.
TEST (News, AnAllowedLinkIsKeptWholeHoweverLong)
{
    // Unlike an id or a picture address, a link is not cut to a length: a shortened one would lead
    // to a different page.
    const auto link =
        "https://www." + serviceaddresses::makerDomain (0) + "/" + juce::String::repeatedString ("a", 5000);
    ASSERT_TRUE (isAllowedLinkUrl (link));
    auto* entry = new juce::DynamicObject ();
    entry->setProperty ("id", "long");
    entry->setProperty ("title", "t");
    entry->setProperty ("cta_label", "Go");
    entry->setProperty ("cta_url", link);
    auto* root = new juce::DynamicObject ();
    root->setProperty ("entries", juce::Array<juce::var>{juce::var (entry)});
    std::vector<NewsEntry> entries;
    ASSERT_TRUE (parseNewsDocument (juce::JSON::toString (juce::var (root), true), entries));
    ASSERT_EQ (entries.size (), 1u);
    // The lengths are compared first, so that a cut link fails with two numbers as well as with
    // the comparison of the whole text.
    EXPECT_EQ (entries[0].ctaUrl.length (), link.length ());
    EXPECT_TRUE (entries[0].ctaUrl == link);
    EXPECT_EQ (entries[0].ctaLabel, "Go");
}

// The probe counts the characters of any answer and passes on a whole one holding "latest".
TEST (OnlineProbe, ALongAnswerIsCountedAndRead)
{
    test::FakeServices server;
    ASSERT_TRUE (server.isRunning ());
    // 21 characters before the padding and 2 after it make 70,023, which is the number the message
    // must give.
    const juce::String answer = "{\"latest\":\"1\",\"pad\":\"" + juce::String::repeatedString ("p", 70000) + "\"}";
    server.serve ("update", answer);
    juce::String message;
    EXPECT_TRUE (probeNetwork (message));
    EXPECT_EQ (message, "HTTP 200, " + juce::String (answer.length ()) + " bytes");
}

namespace
{
// The general case is false. The specialisation below is chosen only if both members can be named
// on T, so a renamed member fails the test with a message and does not stop the build.
template <typename T, typename = void>
struct HasTaskMembers : std::false_type
{
};
template <typename T>
struct HasTaskMembers<T, std::void_t<decltype (&T::tasksMutex), decltype (&T::taskThreads)>> : std::true_type
{
};
template <typename T, typename = void>
struct HasLoadNewsImageMember : std::false_type
{
};
// Asks whether the call itself compiles with a NewsEntry that may be changed, so a loader taking
// its argument in another usable way passes too.
template <typename T>
struct HasLoadNewsImageMember<T,
                              std::void_t<decltype (std::declval<T&> ().loadNewsImage (std::declval<NewsEntry&> ()))>>
    : std::true_type
{
};
template <typename T, typename = void>
struct HasSendUsagePing : std::false_type
{
};
// The call depends on T, so the name is looked up only when the template is used, and a missing
// function gives false and no compile error.
template <typename T>
struct HasSendUsagePing<T, std::void_t<decltype (sendUsagePing (std::declval<T&> ()))>> : std::true_type
{
};
} // namespace

// The services and the store keep their task threads and their lock under the names they are
// known by; the picture loader is the store's own; the usage ping's task has its own name.
TEST (OnlineTasks, TheTaskMembersAndTheTasksGoByTheirNames)
{
    EXPECT_TRUE (HasTaskMembers<OnlineServices>::value) << "OnlineServices::tasksMutex and taskThreads";
    EXPECT_TRUE (HasTaskMembers<NewsStore>::value) << "NewsStore::tasksMutex and taskThreads";
    EXPECT_TRUE (HasLoadNewsImageMember<NewsStore>::value) << "NewsStore::loadNewsImage";
    EXPECT_TRUE (HasSendUsagePing<OnlineServices>::value) << "sendUsagePing (OnlineServices&)";
}
// The file manager's fallback opener is started with no wait, and a dbus call can outlive its
// wait: each must be reaped once it ends, not left a zombie for the rest of the session.
TEST (OutsideProgram, OnesNobodyWaitsForAreReapedOnceTheyHaveEnded)
{
    // Other tests may have left ended children behind, so only the growth of this count is judged.
    const auto before = test::zombieChildren ();
    // 0.2 s against a wait of 20 ms: the wait gives up, but the program goes on and ends later
    // with nobody waiting for it.
    EXPECT_FALSE (runOutsideProgram ({"sleep", "0.2"}, 20)) << "still running when its wait ran out";
    for (int i = 0; i < 5; ++i)
    {
        // With a wait of 0 the result says only that the program was started, not how it ended.
        EXPECT_TRUE (runOutsideProgram ({"true"}, 0));
        juce::Thread::sleep (60);
    }
    // The loop has already taken 5 x 60 = 300 ms, more than the sleep of 0.2 s, so by now all six
    // programs have ended.
    juce::Thread::sleep (200);
    EXPECT_TRUE (runOutsideProgram ({"true"}, 0));
    // Only the last one may not have been waited for yet.
    EXPECT_LE (test::zombieChildren () - before, 1);
    EXPECT_TRUE (runOutsideProgram ({"true"}, 1000)) << "waited for, it ends with code 0";
    // The program false ends with code 1, so waiting for it in full still gives false.
    EXPECT_FALSE (runOutsideProgram ({"false"}, 1000));
}

} // namespace quirkstave
