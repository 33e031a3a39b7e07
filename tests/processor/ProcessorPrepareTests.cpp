#include "tests/processor/ProcessorTestSupport.h"

#include <optional>

using namespace quirkstave;

using quirkstave::test::ProcessorRig;

namespace
{
class IdleWorker : public juce::Thread
{
public:
    IdleWorker () : juce::Thread ("test recorder worker") {}
    void run () override
    {
        while (! threadShouldExit ())
            wait (5);
    }
};

/** Ignores the request to end until the test lets it go. */
class StubbornWorker : public juce::Thread
{
public:
    explicit StubbornWorker (std::atomic<bool>& r) : juce::Thread ("stubborn recorder worker"), release (r) {}
    void run () override
    {
        while (! release.load ())
            sleep (1);
    }
    std::atomic<bool>& release;
};
} // namespace

TEST (ProcessorPrepare, InputRecorderFollowsTheHostRate)
{
    struct Case
    {
        const char* name;
        bool worker, take;
        double rate;
        int prepares; // added by this prepare
        bool workerAfter;
        std::optional<double> runRate; // the rate it last ran at, where the case checks it
    };
    const Case cases[] = {
        {"new rate, worker running: restarted", true, false, 44100.0, 2, false, std::nullopt},
        {"new rate, no worker: only remembered", false, false, 44100.0, 1, false, 44100.0},
        {"under 1 Hz: the worker keeps running", true, false, 48000.5, 1, true, 48000.0},
        {"during a take: nothing is prepared", true, true, 44100.0, 0, true, 48000.0},
        {"no rate: prepared, nothing restarted", true, false, 0.0, 1, true, 48000.0},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig; // prepared at 48000 Hz
        auto& recorder = rig.processor.getInputRecorder ();
        EXPECT_EQ (recorder.getLastRunRate (), 48000.0) << c.name;
        if (c.worker)
            recorder.runWorker (std::make_unique<IdleWorker> ());
        recorder.recordingTake = c.take;
        const int before = recorder.prepareCount;

        rig.processor.prepareToPlay (c.rate, 128);

        EXPECT_EQ (recorder.prepareCount - before, c.prepares) << c.name;
        EXPECT_EQ (recorder.isWorkerRunning (), c.workerAfter) << c.name;
        EXPECT_EQ (recorder.running.load (), c.workerAfter) << c.name;
        if (c.prepares > 0)
        {
            EXPECT_EQ (recorder.lastRate, c.rate) << c.name;
        }
        if (c.runRate)
        {
            EXPECT_EQ (recorder.getLastRunRate (), *c.runRate) << c.name;
        }
        recorder.recordingTake = false;
    }
}

TEST (ProcessorPrepare, AWorkerThatWillNotEndIsKeptRatherThanWaitedFor)
{
    std::atomic<bool> release{false};
    ProcessorRig rig;
    auto& recorder = rig.processor.getInputRecorder ();
    recorder.runWorker (std::make_unique<StubbornWorker> (release));
    const int before = recorder.prepareCount;

    rig.processor.prepareToPlay (44100.0, 128); // waits its 500 ms, then gives up

    EXPECT_TRUE (recorder.isWorkerRunning ());
    EXPECT_TRUE (recorder.running.load ());
    EXPECT_EQ (recorder.prepareCount - before, 1);
    release = true;
    EXPECT_TRUE (recorder.stopWorker (2000));
    EXPECT_FALSE (recorder.running.load ());
}
