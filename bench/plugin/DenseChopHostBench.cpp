// A hostile state, 15,500 minimal notes each chopped into the most rhythm ranges a note plays, as a
// host reopens a project that holds it: our CLAP bundle in the test CLAP host, given the state,
// run until it is quiet, then saved. Each run is a process of its own, so its time and peak memory
// are the whole host's and nothing of the run before.

#include "tests/support/ClapTestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
std::vector<char> denseChopState (int notes, int ranges)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quirkstave tempoBpm=\"120.0\"><Notes>";
    std::string chop;
    for (int k = 0; k < ranges; ++k)
        chop += "<CRG e=\"1\"/>";
    for (int i = 0; i < notes; ++i)
        text += "<Note nn=\"60\" start=\"" + std::to_string (i * 0.25) + "\" len=\"1\"><Chop mode=\"1\">" + chop
                + "</Chop></Note>";
    text += "</Notes></Quirkstave>";

    // The framework's XML-to-binary layout.
    std::vector<char> state (8);
    const std::uint32_t magic = 0x21324356, size = (std::uint32_t) text.size () + 1;
    std::memcpy (state.data (), &magic, 4);
    std::memcpy (state.data () + 4, &size, 4);
    state.insert (state.end (), text.begin (), text.end ());
    state.push_back (0);
    return state;
}

struct Run
{
    double seconds = 0.0, loadSeconds = 0.0, saveSeconds = 0.0, peakMiB = 0.0, savedMB = 0.0;
    bool ok = false;
};

double since (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
}

// In the child: the host's part, from opening the bundle to the saved state.
Run hostRun (const std::vector<char>& state)
{
    Run run;
    const auto start = std::chrono::steady_clock::now ();
    test::ClapTestHost host;
    std::string error;
    if (! host.open (test::builtClapBundle ("Quirkstave"), error) || ! host.create ("com.corvantis.quirkstave", error)
        || ! host.activate (48000.0, 256))
        return run;
    auto at = std::chrono::steady_clock::now ();
    if (! host.load (state, 1 << 16))
        return run;
    run.loadSeconds = since (at);
    // A second of the host's main thread and blocks, as a host runs while the project opens.
    for (int i = 0; i < 100; ++i)
    {
        host.process (256);
        host.pump ();
        usleep (10000);
    }
    std::vector<char> saved;
    at = std::chrono::steady_clock::now ();
    run.ok = host.save (saved);
    run.saveSeconds = since (at);
    host.deactivate ();
    host.destroy ();
    run.seconds = since (start);
    run.savedMB = (double) saved.size () / 1.0e6;
    return run;
}

Run runInChild (const std::vector<char>& state)
{
    int pipeFds[2];
    if (pipe (pipeFds) != 0)
        return {};
    const pid_t child = fork ();
    if (child == 0)
    {
        ::close (pipeFds[0]);
        auto run = hostRun (state);
        rusage usage{};
        getrusage (RUSAGE_SELF, &usage);
        run.peakMiB = (double) usage.ru_maxrss / 1024.0;
        [[maybe_unused]] const auto written = write (pipeFds[1], &run, sizeof (run));
        _exit (0);
    }
    ::close (pipeFds[1]);
    Run run;
    if (child < 0 || read (pipeFds[0], &run, sizeof (run)) != (ssize_t) sizeof (run))
        run.ok = false;
    ::close (pipeFds[0]);
    if (child > 0)
        waitpid (child, nullptr, 0);
    return run;
}

void BM_DenseChopStateInAHost (benchmark::State& benchState)
{
    const auto state = denseChopState ((int) benchState.range (0), 256);
    Run worst;
    for (auto _ : benchState)
    {
        const auto run = runInChild (state);
        if (! run.ok)
        {
            benchState.SkipWithError ("the host run failed");
            return;
        }
        benchState.SetIterationTime (run.seconds);
        if (run.seconds > worst.seconds)
            worst.seconds = run.seconds;
        worst.loadSeconds = std::max (worst.loadSeconds, run.loadSeconds);
        worst.saveSeconds = std::max (worst.saveSeconds, run.saveSeconds);
        worst.peakMiB = std::max (worst.peakMiB, run.peakMiB);
        worst.savedMB = run.savedMB;
    }
    benchState.counters["worstSeconds"] = worst.seconds;
    benchState.counters["loadSeconds"] = worst.loadSeconds;
    benchState.counters["saveSeconds"] = worst.saveSeconds;
    benchState.counters["peakMiB"] = worst.peakMiB;
    benchState.counters["MBsaved"] = worst.savedMB;
}
} // namespace

// Goal: under 5 s and under 1 GB (peakMiB below 953).
BENCHMARK (BM_DenseChopStateInAHost)->Arg (15500)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);
