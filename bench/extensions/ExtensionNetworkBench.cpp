#include "gui/extensions/library/ExtensionNetwork.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
/** A local web server whose every answer is 100,000 bytes that never finish: a trickle of 100 bytes
    every 50 ms, or the headers and then nothing. */
class StallingServer
{
public:
    explicit StallingServer (bool trickle) : trickles (trickle)
    {
        // Its writes to a closed connection must not end the program.
        std::signal (SIGPIPE, SIG_IGN);
        listener.createListener (0, "127.0.0.1");
        accepting = std::thread ([this] { acceptLoop (); });
        ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", address ("").toRawUTF8 (), 1);
    }

    ~StallingServer ()
    {
        quit = true;
        listener.close ();
        accepting.join ();
        for (auto& t : answering)
            t.join ();
    }

    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort ()) + path;
    }

private:
    void acceptLoop ()
    {
        while (! quit)
            if (auto* raw = listener.waitForNextConnection ())
            {
                std::shared_ptr<juce::StreamingSocket> socket (raw);
                answering.emplace_back ([this, socket] { answer (*socket); });
            }
    }

    void answer (juce::StreamingSocket& socket)
    {
        juce::String request;
        char c = 0;
        while (! request.endsWith ("\r\n\r\n") && socket.waitUntilReady (true, 1000) == 1
               && socket.read (&c, 1, true) == 1)
            request += c;
        const juce::String head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        socket.write (head.toRawUTF8 (), (int) head.getNumBytesAsUTF8 ());
        const juce::String bytes = juce::String::repeatedString ("x", 100);
        while (! quit)
        {
            if (trickles)
                socket.write (bytes.toRawUTF8 (), 100);
            juce::Thread::sleep (50);
        }
    }

    const bool trickles;
    std::atomic<bool> quit{false};
    juce::StreamingSocket listener;
    std::thread accepting;
    std::vector<std::thread> answering;
};

/** Closing what runs a download mid-transfer: the time from the stop to every job joined, as a roll's
    close waits for it. Arg 1: the server trickles; 0: it went silent after the headers. */
void BM_StopMidDownload (benchmark::State& state)
{
    StallingServer server (state.range (0) == 1);
    for (auto _ : state)
    {
        ExtensionJobs jobs;
        std::atomic<bool> started{false};
        jobs.startBackgroundJob (
            [&] (const std::atomic<bool>& stopping)
            {
                started = true;
                benchmark::DoNotOptimize (
                    fetchExtensionAddress (server.address ("/x.zip"), 6291456, 8000, 60000, stopping));
            });
        while (! started)
            juce::Thread::sleep (1);
        juce::Thread::sleep (300);
        const auto begin = juce::Time::getMillisecondCounterHiRes ();
        jobs.stop ();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes () - begin) / 1000.0);
    }
}
BENCHMARK (BM_StopMidDownload)->Arg (1)->Arg (0)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace
