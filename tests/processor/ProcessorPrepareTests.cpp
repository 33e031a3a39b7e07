/*
 * Calls prepareToPlay on a running processor with other rates and block sizes and checks what each
 * call changes: the input recorder, the LFO rate cap and the record offset. A rig comes already
 * prepared at 48000 Hz, so these calls are changes and not first starts. The recorder's rate may
 * only move once its analysis thread has ended, so the first two tests check both the rate and the
 * thread.
 */
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace quirkstave;

using quirkstave::test::ProcessorRig;

TEST (ProcessorPrepare, InputRecorderFollowsTheHostRate)
{
    struct Case
    {
        const char* name;
        bool take;
        double rate;
        double rateAfter; // the rate the recorder and its tracker run at afterwards
    };
    const Case cases[] = {
        {"new rate: analysis restarted at it", false, 44100.0, 44100.0},
        {"under 1 Hz: analysis keeps running", false, 48000.5, 48000.0},
        {"during a take: nothing is prepared", true, 44100.0, 48000.0},
        {"no rate: nothing restarted", false, 0.0, 48000.0},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig; // prepared at 48000 Hz
        auto& recorder = rig.processor.getParts ().getInputRecorder ();
        EXPECT_TRUE (recorder.isRunning ()) << c.name;
        EXPECT_TRUE (recorder.isAnalysisActive ()) << c.name;
        EXPECT_TRUE (recorder.isAnalysisThreadRunning ()) << c.name;
        EXPECT_EQ (recorder.getSampleRate (), 48000.0) << c.name;
        // Set by hand, with no real take running: the flag alone must keep the recorder at 48000
        // although 44100 is asked for.
        recorder.recordingTake = c.take;

        rig.processor.prepareToPlay (c.rate, 128);

        EXPECT_EQ (recorder.getSampleRate (), c.rateAfter) << c.name;
        EXPECT_EQ (recorder.tracker.getSampleRate (), c.rateAfter) << c.name;
        EXPECT_TRUE (recorder.isRunning ()) << c.name;
        EXPECT_TRUE (recorder.isAnalysisThreadRunning ()) << c.name;
        recorder.recordingTake = false;
    }
}

TEST (ProcessorPrepare, AnAnalysisThreadThatWillNotEndIsKeptRatherThanWaitedFor)
{
    // Declared before the rig and so destroyed after it, because the listener holds references to
    // both.
    std::atomic<bool> release{false}, entered{false};
    ProcessorRig rig;
    auto& recorder = rig.processor.getParts ().getInputRecorder ();
    recorder.setFrameListener (
        [&] (const PitchTracker::Frame&)
        {
            entered = true;
            while (! release.load ())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    std::vector<float> block (2048, 0.25f);
    const float* channels[] = {block.data ()};
    recorder.processPluginInput (channels, 1, (int) block.size ());
    // The prepare may only come once the thread sits inside the listener; earlier, the thread
    // could still end in time and the refusal would not be reached.
    while (! entered.load ())
        std::this_thread::yield ();

    rig.processor.prepareToPlay (44100.0, 128); // waits its 500 ms, then gives up

    EXPECT_TRUE (recorder.isAnalysisThreadRunning ());
    EXPECT_TRUE (recorder.isRunning ());
    EXPECT_EQ (recorder.getSampleRate (), 48000.0) << "nothing was reset under the running thread";
    // The thread has to be let go first, or the stop below could only run out its 2000 ms.
    release = true;
    EXPECT_TRUE (recorder.stopAnalysisThread (2000));
    EXPECT_FALSE (recorder.isAnalysisThreadRunning ());
}

TEST (ProcessorPrepare, TheLfoRateCapFollowsTheRateAndTheBlock)
{
    ProcessorRig rig;
    rig.processor.prepareToPlay (48000.0, 512);
    const RollHost& host = rig.processor.getParts ().getRollHost ();
    // 48000 * 16 / 512 / 6 is 250 Hz; the second prepare, with its shorter block, raises the cap
    // to 1837.5 Hz.
    EXPECT_DOUBLE_EQ (host.engineRateCapHz (), 48000.0 * 16.0 / 512.0 / 6.0);
    rig.processor.prepareToPlay (44100.0, 64);
    EXPECT_DOUBLE_EQ (host.engineRateCapHz (), 44100.0 * 16.0 / 64.0 / 6.0);
}

TEST (ProcessorPrepare, EachPrepareTakesTheRecordOffsetTheSettingsHoldThen)
{
    ProcessorRig rig;
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process, so the old value is put back at the end.
    // The checks are EXPECT and not ASSERT, so a failed one still reaches that line.
    const int before = settings.recordOffsetMs;
    // Another instance's record panel moved the offset after this one was made.
    settings.recordOffsetMs = 40;
    rig.processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (rig.processor.recordOffsetMs.load (), 40) << "a prepare reads the offset the settings hold now";
    settings.recordOffsetMs = -25;
    rig.processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (rig.processor.recordOffsetMs.load (), -25);
    settings.recordOffsetMs = before;
}
