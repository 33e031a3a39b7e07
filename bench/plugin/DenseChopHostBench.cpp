// A hostile state, 15,500 minimal notes each chopped into the most rhythm ranges a note plays, as a
// host reopens a project that holds it: our CLAP bundle in the test CLAP host and our VST3 bundle
// in JUCE's VST3 hosting, given the state, run for a second, then saved. Each run is a process of its own, so its time
// and peak memory are the whole host's and nothing of the run before.

#include "tests/support/ClapTestHost.h"
#include "tests/support/PluginTestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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
    std::vector<char> state (8 + text.size () + 1, 0);
    const std::uint32_t magic = 0x21324356, size = (std::uint32_t) text.size () + 1;
    std::memcpy (state.data (), &magic, 4);
    std::memcpy (state.data () + 4, &size, 4);
    std::memcpy (state.data () + 8, text.data (), text.size ());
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

// A second of the host's main thread and blocks, as a host runs while the project opens.
template <typename Block, typename Pump>
void runAWhile (Block block, Pump pump)
{
    for (int i = 0; i < 100; ++i)
    {
        block ();
        pump ();
        usleep (10000);
    }
}

// In the child: the host's part, from opening the bundle to the saved state.
Run clapRun (const std::vector<char>& state)
{
    Run run;
    const auto start = std::chrono::steady_clock::now ();
    test::ClapTestHost host;
    std::string error;
    // Another build's bundle may be measured against this one's.
    const char* other = std::getenv ("QUIRKSTAVE_BENCH_CLAP_BUNDLE");
    const auto bundle = other != nullptr ? std::string (other) : test::builtClapBundle ("Quirkstave");
    if (! host.open (bundle, error) || ! host.create ("com.corvantis.quirkstave", error)
        || ! host.activate (48000.0, 256))
        return run;
    auto at = std::chrono::steady_clock::now ();
    if (! host.load (state, 1 << 16))
        return run;
    run.loadSeconds = since (at);
    runAWhile ([&] { host.process (256); }, [&] { host.pump (); });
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

Run vst3Run (const std::vector<char>& state)
{
    Run run;
    const auto start = std::chrono::steady_clock::now ();
    test::PluginTestHost host;
    const char* other = std::getenv ("QUIRKSTAVE_BENCH_VST3_BUNDLE");
    const auto bundle = other != nullptr ? juce::File (other) : test::builtInstrumentBundle ();
    juce::String error;
    if (! host.load (bundle, 48000.0, 256, error))
        return run;
    auto* plugin = host.instance ();
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto project =
        test::PluginTestHost::withProcessorState (hostState, juce::MemoryBlock (state.data (), state.size ()));
    auto at = std::chrono::steady_clock::now ();
    plugin->setStateInformation (project.getData (), (int) project.getSize ());
    run.loadSeconds = since (at);
    runAWhile ([&] { host.process ({}); }, [] { juce::MessageManager::getInstance ()->runDispatchLoopUntil (1); });
    juce::MemoryBlock saved;
    at = std::chrono::steady_clock::now ();
    plugin->getStateInformation (saved);
    run.saveSeconds = since (at);
    run.ok = saved.getSize () > state.size ();
    run.seconds = since (start);
    run.savedMB = (double) saved.getSize () / 1.0e6;
    return run;
}

Run runInChild (Run (*hostRun) (const std::vector<char>&), const std::vector<char>& state)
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

void measure (benchmark::State& benchState, Run (*hostRun) (const std::vector<char>&))
{
    const auto state = denseChopState ((int) benchState.range (0), 256);
    Run worst;
    for (auto _ : benchState)
    {
        const auto run = runInChild (hostRun, state);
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

void BM_DenseChopStateThroughClap (benchmark::State& state)
{
    measure (state, clapRun);
}

void BM_DenseChopStateThroughVst3 (benchmark::State& state)
{
    measure (state, vst3Run);
}
} // namespace

// Goal: under 5 s and under 1 GB (peakMiB below 953) in either host.
BENCHMARK (BM_DenseChopStateThroughClap)->Arg (15500)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_DenseChopStateThroughVst3)->Arg (15500)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);
