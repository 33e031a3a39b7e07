#include "VideoFixtures.h"
#include "tests/support/Waits.h"
#include "video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace quirkstave
{
namespace
{

using test::waitUntil;

// 440 Hz for the first 1.5 s, 880 Hz after, at half scale.
juce::File twoTones ()
{
    return test::videoFixture ("two-tones.mp4",
                               {"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=3", "-f", "lavfi", "-i",
                                "aevalsrc=if(lt(t\\,1.5)\\,0.5*sin(2*PI*440*t)\\,0.5*sin(2*PI*880*t)):s=48000:d=3",
                                "-c:v", "libx264", "-c:a", "aac", "-shortest"});
}

struct Heard
{
    int taken = 0;
    double rms = 0.0, hz = 0.0;
};

// Reads the sound as a 48 kHz device would, a 480-sample block every 10 ms, for ms milliseconds,
// and measures what the last two thirds of it held.
Heard listen (video::VideoEngine& engine, int ms)
{
    constexpr int block = 480;
    constexpr double rate = 48000.0;
    std::vector<float> left (block), right (block), kept;
    Heard heard;
    const int blocks = ms / 10;
    for (int i = 0; i < blocks; ++i)
    {
        heard.taken += engine.readAudio (left.data (), right.data (), block, rate);
        EXPECT_EQ (left, right) << "a mono track plays on both sides";
        if (i >= blocks / 3)
            kept.insert (kept.end (), left.begin (), left.end ());
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    double sum = 0.0;
    int rises = 0;
    for (size_t i = 1; i < kept.size (); ++i)
    {
        sum += kept[i] * kept[i];
        rises += kept[i - 1] <= 0.0f && kept[i] > 0.0f ? 1 : 0;
    }
    if (! kept.empty ())
    {
        heard.rms = std::sqrt (sum / (double) kept.size ());
        heard.hz = rises / ((double) kept.size () / rate);
    }
    return heard;
}

void finish (VideoPlayerWin& player)
{
    player.releaseEngine ();
    EXPECT_TRUE (waitUntil ([] { return videoModule ()->liveThreads () == 0; }));
}

} // namespace

// The clip's own sound follows the video's clock: it starts where the video plays, goes on from a
// seek, and is silent while paused or muted (as the window starts).
TEST (ClipSound, PlaysFromWhereTheVideoPlaysAndIsSilentPausedOrMuted)
{
    const auto file = twoTones ();
    ASSERT_TRUE (file.existsAsFile ());
    juce::AudioDeviceManager devices; // no device opened: the test reads the engine itself
    VideoPlayerWin player;
    player.soundDevice = &devices;
    player.muted = true;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }));
    auto& engine = *player.engine;

    player.play ();
    auto heard = listen (engine, 300);
    EXPECT_EQ (heard.taken, 0) << "muted";
    EXPECT_EQ (heard.rms, 0.0);

    player.setMuted (false);
    heard = listen (engine, 450);
    EXPECT_GT (heard.taken, 48000 * 2 / 10);
    EXPECT_NEAR (heard.hz, 440.0, 440.0 * 0.04);
    EXPECT_NEAR (heard.rms, 0.5 / std::sqrt (2.0), 0.05);

    player.seek (2.0);
    heard = listen (engine, 450);
    EXPECT_NEAR (heard.hz, 880.0, 880.0 * 0.04) << "the sound goes on from the seek";
    EXPECT_GT (engine.currentTime (), 2.4) << "the clock went on from the seek";

    player.pause ();
    heard = listen (engine, 200);
    EXPECT_EQ (heard.taken, 0) << "paused";
    EXPECT_EQ (heard.rms, 0.0);

    // Back before the change of tone: the sound starts again from there.
    player.seek (0.5);
    player.play ();
    heard = listen (engine, 450);
    EXPECT_NEAR (heard.hz, 440.0, 440.0 * 0.04);
    finish (player);
}

TEST (ClipSound, AVideoWithoutASoundTrackIsSilent)
{
    const auto file = test::numberedFrames ();
    ASSERT_TRUE (file.existsAsFile ());
    juce::AudioDeviceManager devices;
    VideoPlayerWin player;
    player.soundDevice = &devices;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load (); }));
    player.setMuted (false);
    player.play ();
    const auto heard = listen (*player.engine, 200);
    EXPECT_EQ (heard.taken, 0);
    EXPECT_EQ (heard.rms, 0.0);
    finish (player);
}

// A float sound track whose samples go NaN and infinite in turn: the clip's sound carries the
// tone between them and nothing that is not a number.
TEST (ClipSound, SamplesThatAreNotNumbersPlayAsSilence)
{
    const auto file = test::videoFixture (
        "nan-sound.mov", {"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=2", "-f", "lavfi", "-i",
                          "aevalsrc=if(lt(mod(n\\,96)\\,48)\\,0.5*sin(2*PI*500*t)\\,if(lt(mod(n\\,96)\\,72)\\,1/"
                          "0\\,0/0)):s=48000:d=2",
                          "-c:v", "libx264", "-c:a", "pcm_f32le", "-shortest"});
    ASSERT_TRUE (file.existsAsFile ());
    juce::AudioDeviceManager devices;
    VideoPlayerWin player;
    player.soundDevice = &devices;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }));
    player.setMuted (false);
    player.play ();
    std::vector<float> left (480), right (480);
    int taken = 0, notNumbers = 0;
    float peak = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        taken += player.engine->readAudio (left.data (), right.data (), 480, 48000.0);
        for (size_t k = 0; k < left.size (); ++k)
        {
            notNumbers += std::isfinite (left[k]) && std::isfinite (right[k]) ? 0 : 1;
            if (std::isfinite (left[k]))
                peak = std::max (peak, std::abs (left[k]));
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_GT (taken, 48000 / 5);
    EXPECT_EQ (notNumbers, 0);
    EXPECT_GT (peak, 0.3f) << "the tone between them sounds";
    finish (player);
}

// A player given no device and opening none keeps the clip muted.
TEST (ClipSound, APlayerWithoutADeviceKeepsTheClipMuted)
{
    const auto file = twoTones ();
    ASSERT_TRUE (file.existsAsFile ());
    VideoPlayerWin player;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }));
    player.setMuted (false);
    player.play ();
    EXPECT_EQ (listen (*player.engine, 300).taken, 0);
    EXPECT_EQ (player.sound, nullptr);
    finish (player);
}

namespace
{
// A device that only says what it is: the output takes its rate and block size from it.
struct FakeDevice final : juce::AudioIODevice
{
    FakeDevice () : juce::AudioIODevice ("fake", "fake") {}
    juce::StringArray getOutputChannelNames () override { return {"out"}; }
    juce::StringArray getInputChannelNames () override { return {}; }
    juce::Array<double> getAvailableSampleRates () override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes () override { return {480}; }
    int getDefaultBufferSize () override { return 480; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close () override {}
    bool isOpen () override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop () override {}
    bool isPlaying () override { return true; }
    juce::String getLastError () override { return {}; }
    int getCurrentBufferSizeSamples () override { return 480; }
    double getCurrentSampleRate () override { return 48000.0; }
    int getCurrentBitDepth () override { return 32; }
    juce::BigInteger getActiveOutputChannels () const override { return 1; }
    juce::BigInteger getActiveInputChannels () const override { return 0; }
    int getOutputLatencyInSamples () override { return 0; }
    int getInputLatencyInSamples () override { return 0; }
};
} // namespace

// In the standalone program the player hands the engine's sound to the device manager while an
// engine exists; a one-channel device gets both sides mixed into its channel, further channels
// silence.
TEST (ClipSound, TheStandalonesDeviceCarriesTheSoundWhileAnEngineExists)
{
    const auto file = twoTones ();
    ASSERT_TRUE (file.existsAsFile ());
    juce::AudioDeviceManager devices;
    VideoPlayerWin player;
    player.soundDevice = &devices;
    player.muted = false;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    ASSERT_NE (player.sound, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }));
    player.play ();

    FakeDevice device;
    player.sound->audioDeviceAboutToStart (&device);
    std::vector<float> one (480), two (480), extra (480, 1.0f);
    float* outputs[] = {one.data (), two.data (), extra.data ()};
    double mono = 0.0, left = 0.0;
    for (int i = 0; i < 40; ++i)
    {
        // A device of one channel, then one of three whose third channel only gets silence.
        const bool single = i % 2 == 0;
        player.sound->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, single ? 1 : 3, 480, {});
        for (auto v : one)
            (single ? mono : left) += v * v;
        if (! single)
        {
            EXPECT_EQ (extra, std::vector<float> (480, 0.0f));
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // Past the first blocks (the sound starting) both carry the half-scale tone.
    EXPECT_GT (std::sqrt (mono / (20.0 * 480.0)), 0.2);
    EXPECT_GT (std::sqrt (left / (20.0 * 480.0)), 0.2);

    player.releaseEngine ();
    EXPECT_EQ (player.sound, nullptr) << "the device lets go before the engine goes";
    finish (player);
}

} // namespace quirkstave
