// The tables the message thread swaps under a running analysis: trigger pads, route curves and the
// frame listener. Meant for the thread sanitizer as much as for their own checks.

#include "tests/voice/VoiceTestSignals.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
/** Runs frames through the engine on its own thread, as the analysis thread does, until stopped. */
struct AnalysisLoop
{
    VoiceEngine& engine;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread thread;

    explicit AnalysisLoop (VoiceEngine& e) : engine (e)
    {
        thread = std::thread (
            [this]
            {
                PitchTracker::Frame f;
                for (std::int64_t i = 0; ! stop.load (); ++i)
                {
                    f.startSample = i * 128;
                    const bool loud = i % 12 < 3; // bursts that the matcher measures
                    f.rms = loud ? 0.3f : 0.001f;
                    f.peak = loud ? 0.6f : 0.002f;
                    f.clarity = i % 40 < 20 ? 0.9f : 0.1f;
                    f.pitchNote = 57.0f + (float) (i % 24);
                    f.punch = loud ? 0.8f : 0.0f;
                    f.brightness = 0.5f;
                    f.shapeValid = true;
                    for (size_t k = 0; k < f.shape.size (); ++k)
                        f.shape[k] = (float) ((i + (std::int64_t) k) % 5) / 5.0f;
                    engine.processFrame (f);
                    frames.fetch_add (1);
                }
            });
    }
    ~AnalysisLoop ()
    {
        stop = true;
        thread.join ();
    }
    void waitFrames (int more)
    {
        const int until = frames.load () + more;
        while (frames.load () < until)
            std::this_thread::yield ();
    }
};
} // namespace

TEST (VoiceSwaps, PadTablesAndRouteCurvesSwapUnderRunningFrames)
{
    VoiceEngine engine;
    engine.triggersActive = true;
    for (auto& route : engine.routes)
        route.on = true;
    std::vector<VoiceEngine::TriggerPad> pads (VoiceEngine::maxTriggerPads);
    for (size_t i = 0; i < pads.size (); ++i)
    {
        pads[i].note = 36 + (int) i;
        pads[i].templateCount = 0;
        pads[i].levelDb = -20.0f;
        pads[i].simThreshold = 0.0f;
        for (auto& w : pads[i].weights)
            w = 1.0f;
    }
    AnalysisLoop loop (engine);
    float curve[5] = {0.0f, 0.2f, 0.5f, 0.7f, 1.0f};
    for (int round = 0; round < 400; ++round)
    {
        engine.setTriggerPads (pads.data (), 1 + round % VoiceEngine::maxTriggerPads);
        curve[2] = (float) (round % 10) / 10.0f;
        for (auto& c : engine.curves)
            writeCurveTable (c, curve, 5);
        if (round % 50 == 0)
            loop.waitFrames (20);
    }
    engine.setTriggerPads (nullptr, 0);
    loop.waitFrames (20);
    // Every curve ends on the last table written.
    for (const auto& c : engine.curves)
        EXPECT_NEAR (readCurveTable (c, 0.5f), curve[2], 1e-6);
    EXPECT_GT (loop.frames.load (), 40);
}

TEST (VoiceSwaps, AReplacedFrameListenerIsNeverCalledOnceTheSwapReturns)
{
    InputRecorder r;
    r.hopSize = 128;
    ASSERT_TRUE (r.prepare (48000.0, true));
    std::atomic<bool> feeding{true};
    std::thread audio (
        [&]
        {
            const auto tone = test::sine (220.0, 48000.0, 4800, 0.3f);
            while (feeding.load ())
            {
                for (size_t at = 0; at + 480 <= tone.size () && feeding.load (); at += 480)
                {
                    const float* channels[] = {tone.data () + at};
                    r.processPluginInput (channels, 1, 480);
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            }
        });
    std::atomic<int> calls{0};
    for (int round = 0; round < 200; ++round)
    {
        // Each listener owns state that dies as soon as it is replaced.
        auto owned = std::make_shared<std::vector<int>> (64, round);
        std::weak_ptr<std::vector<int>> watch = owned;
        r.setFrameListener (
            [owned, &calls] (const PitchTracker::Frame&)
            {
                (*owned)[0] += 1;
                calls.fetch_add (1);
            });
        owned.reset ();
        if (round % 20 == 0)
        {
            // Now and then the listener hears a frame before it is replaced (a slow machine or a
            // sanitizer may take a while).
            const int before = calls.load ();
            const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (2);
            while (calls.load () == before && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        r.setFrameListener ({});
        EXPECT_TRUE (watch.expired ()) << "the old listener is gone once the swap returns";
    }
    feeding = false;
    audio.join ();
    EXPECT_GT (calls.load (), 0) << "the listeners did hear frames";
}
