/*
 * Records takes and plays files through the recorder, then compares what ends up on disk, in its
 * rings and in its counters with the signal that went in. In the take tests the fake device's pump
 * runs the audio callback on the test's own thread, while a separate writer thread stores the
 * samples, so a file is read back only after stopTakeRecording. In the file tests a WAV is
 * written, decoded into the recorder and examined through its overview, through processPluginInput
 * or by offline analysis. Decoding N samples at an unchanged rate leaves N - 1 playable ones,
 * which explains the odd lengths throughout. Conditioning is set up before the audio runs.
 */
#include "voice/InputRecorder.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/HostileAudio.h"
#include "tests/voice/FakeAudioDevice.h"
#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace quirkstave;
using quirkstave::test::FakeAudioSetup;
using quirkstave::test::sine;

namespace
{
// The name comes from a millisecond counter, so two calls within one millisecond return the same
// folder; files meant to stay apart need names of their own.
juce::File scratchFolder ()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("voice-file-tests-" + juce::String (juce::Time::getMillisecondCounter ()));
    folder.createDirectory ();
    return folder;
}

// With the low cut and the curve off, samples leave the conditioning as they went in, which lets
// the tests compare a recording or a ring with the source signal.
void passThrough (InputRecorder& r)
{
    r.conditioning.lowCutHz = 0.0f;
    r.conditioning.curveEnabled = false;
}

// A WAV file of the given channels (each its own signal) at rate.
juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                     int bits = 24)
{
    file.deleteFile ();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get (), rate, (unsigned int) channels.size (), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    // The writer owns the stream from here on. Without the release both would delete it.
    stream.release ();
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data ());
    // The first channel's length is used for all, so there must be at least one channel and none
    // may be shorter than it. The header is completed when the writer goes out of scope, before
    // the caller can open the returned file.
    writer->writeFromFloatArrays (pointers.data (), (int) pointers.size (), (int) channels[0].size ());
    return file;
}

// Each sample has a value of its own, i / count, so a value read back tells which position it came
// from. It stays below 1: sample 100 of ramp (2001) is 100 / 2001.
std::vector<float> ramp (int count)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = (float) i / (float) count;
    return x;
}

// Loads samples by way of a real file, stored as 32-bit float so that values beyond 1 are not
// clipped. The file's rate is also the rate asked for, so nothing is resampled. The ASSERT ends
// only this helper, not the test that called it.
void decode (InputRecorder& r, const std::vector<float>& samples, double rate = 48000.0)
{
    // Counts across all tests in the process, so every slot file gets a new name even when two
    // calls share a folder.
    static int serial = 0;
    const auto file =
        writeWav (scratchFolder ().getChildFile ("slot" + juce::String (++serial) + ".wav"), {samples}, rate, 32);
    juce::String message;
    ASSERT_TRUE (r.decodeFileIntoSlot (file, rate, message)) << message;
}

// Runs the message loop in slices of 5 ms between checks, because a callback posted to the message
// thread could not arrive while that thread merely slept. The limit of 20 seconds turns a job that
// never ends into a failed test.
bool waitUntil (const std::function<bool ()>& done)
{
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    while (! done ())
    {
        if (std::chrono::steady_clock::now () > until)
            return false;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace

TEST (VoiceTake, AFailedStartSaysWhyAndLeavesNothingRunning)
{
    const auto folder = scratchFolder ();
    InputRecorder r;
    {
        // Never initialised, so it has no current device.
        juce::AudioDeviceManager none;
        EXPECT_FALSE (r.startTakeRecording (none, folder.getChildFile ("a.wav"), nullptr, true));
        EXPECT_EQ (r.lastError, "No audio device open");
    }
    // Here a device is open, but with an empty set of active inputs, which has to give a different
    // message from having no device.
    FakeAudioSetup deaf (0);
    EXPECT_FALSE (r.startTakeRecording (deaf.manager, folder.getChildFile ("b.wav"), nullptr, true));
    EXPECT_EQ (r.lastError, "No input channels enabled");

    FakeAudioSetup one (1);
    // An ordinary file stands where the take's parent folder would have to be, so neither the
    // folder nor the take can be created.
    const auto blocked = folder.getChildFile ("file-not-folder");
    blocked.replaceWithText ("x");
    const auto target = blocked.getChildFile ("take.wav");
    EXPECT_FALSE (r.startTakeRecording (one.manager, target, nullptr, true));
    EXPECT_EQ (r.lastError, "Could not create " + target.getFullPathName ());

    EXPECT_FALSE (r.isRecordingTake ());
    EXPECT_FALSE (r.isAnalysisThreadRunning ());
    one.device ().pump (std::vector<float> (480, 0.5f));
    EXPECT_EQ (r.getTakeSamplesWritten (), 0) << "a refused take is not attached to the device";

    // The same device without inputs that was refused above is accepted now, since the sound comes
    // from the file slot.
    r.fileMode = true;
    EXPECT_TRUE (r.startTakeRecording (deaf.manager, folder.getChildFile ("c.wav"), nullptr, false))
        << "in FILE mode a take needs no input channel";
    EXPECT_TRUE (r.stopTakeRecording ().file == juce::File ()) << "nothing written: no file kept";
    EXPECT_FALSE (folder.getChildFile ("c.wav").exists ());
}

TEST (VoiceTake, ATakeWritesTheConditionedInputAsOneChannel24BitWav)
{
    const auto folder = scratchFolder ();
    FakeAudioSetup setup (1);
    InputRecorder r;
    passThrough (r);
    std::atomic<double> beat{12.5};
    // The Recordings folder does not exist yet, so the recorder has to create it before it opens
    // the file.
    const auto file = folder.getChildFile ("Recordings").getChildFile ("take.wav");
    ASSERT_TRUE (r.startTakeRecording (setup.manager, file, &beat, false)) << r.lastError;
    EXPECT_TRUE (r.isRecordingTake ());
    EXPECT_TRUE (r.startTakeRecording (setup.manager, file, &beat, false)) << "a second start changes nothing";
    // Asks for another rate in the middle of the take; the 48000 read from the finished file shows
    // that it had no effect.
    EXPECT_TRUE (r.prepare (44100.0, true)) << "prepare keeps its hands off a take";
    EXPECT_FALSE (r.isAnalysisThreadRunning ());

    beat = 13.0; // the take starts at the beat of its first block
    const auto tone = sine (440.0, 48000.0, 48000, 0.5f);
    for (size_t i = 0; i < tone.size (); i += 480)
    {
        setup.device ().pump (std::vector<float> (tone.begin () + (long) i, tone.begin () + (long) i + 480));
        // Once the first block is in, the beat jumps away. A start beat of 12.5 would mean it was
        // read at the start call, and 99 that it was read at a later block.
        beat = 99.0;
    }
    const auto result = r.stopTakeRecording ();
    EXPECT_FALSE (r.isRecordingTake ());
    ASSERT_EQ (result.file, file);
    EXPECT_DOUBLE_EQ (result.startBeat, 13.0);
    EXPECT_DOUBLE_EQ (result.length, 1.0);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    ASSERT_EQ (reader->lengthInSamples, 48000);
    juce::AudioBuffer<float> back (1, 48000);
    reader->read (&back, 0, 48000, 0, true, false);
    // A 24-bit step is about 1.2e-7, so the tolerance leaves room for rounding but none for a
    // shift or a change of gain.
    for (int i = 0; i < 48000; i += 97)
        ASSERT_NEAR (back.getSample (0, i), tone[(size_t) i], 1.0e-5) << "sample " << i;

    // sox reads it as the same file
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "--i", "-s", file.getFullPathName ()}));
    EXPECT_EQ (sox.readAllProcessOutput ().trim (), "48000");

    EXPECT_EQ (r.stopTakeRecording ().length, 0.0) << "stopping without a take gives the empty result";
}

TEST (VoiceTake, ATakeOfFiftyMillisecondsOrLessIsDeleted)
{
    const auto folder = scratchFolder ();
    FakeAudioSetup setup (1);
    struct Case
    {
        int samples;
        bool kept;
    };
    // At 48 kHz, 50 ms is 2400 samples: exactly that many are still thrown away and one more is
    // kept.
    for (const auto c : {Case{2400, false}, Case{2401, true}, Case{0, false}})
    {
        InputRecorder r;
        const auto file = folder.getChildFile ("take" + juce::String (c.samples) + ".wav");
        ASSERT_TRUE (r.startTakeRecording (setup.manager, file, nullptr, false));
        if (c.samples > 0)
            setup.device ().pump (std::vector<float> ((size_t) c.samples, 0.1f));
        const auto result = r.stopTakeRecording ();
        EXPECT_EQ (result.file == file, c.kept) << c.samples;
        EXPECT_EQ (file.existsAsFile (), c.kept) << c.samples;
        // The length is reported for a deleted take as well: 2400 samples give 0.05 s along with
        // an empty file.
        EXPECT_DOUBLE_EQ (result.length, c.samples / 48000.0);
    }
}

TEST (VoiceTake, ATakeTakesLiveInputOverWithItsOwnAnalysisAndCapturesFrames)
{
    const auto folder = scratchFolder ();
    FakeAudioSetup setup (1);
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.startDeviceInput (setup.manager, true));
    EXPECT_TRUE (r.isRunning ());
    ASSERT_TRUE (r.startTakeRecording (setup.manager, folder.getChildFile ("t.wav"), nullptr, true));
    EXPECT_FALSE (r.isRunning ()) << "the take has the device now";
    EXPECT_TRUE (r.isAnalysisThreadRunning ());
    // Returns true although nothing is started, so the result alone does not say that live input
    // runs; isRunning does.
    EXPECT_TRUE (r.startDeviceInput (setup.manager, true)) << "live input waits for the take";
    EXPECT_FALSE (r.isRunning ());

    const auto tone = sine (220.0, 48000.0, 24000, 0.5f);
    for (size_t i = 0; i < tone.size (); i += 480)
        setup.device ().pump (std::vector<float> (tone.begin () + (long) i, tone.begin () + (long) i + 480));
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
    // The analysis works on its own thread and may lag behind the pumped blocks, so the count is
    // polled. It is read directly, without a callback, so a plain sleep is enough here.
    while (r.getCapturedFrameCount () < 40 && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_GE (r.getCapturedFrameCount (), 40);
    const auto result = r.stopTakeRecording ();
    EXPECT_DOUBLE_EQ (result.length, 0.5);
    EXPECT_FALSE (r.isAnalysisThreadRunning ()) << "a stopped take leaves the recorder detached";
    // The counter moves with each block the recorder receives, so an unchanged value after another
    // pump proves that it left the device.
    const auto count = r.inputSampleCount.load ();
    setup.device ().pump (std::vector<float> (480, 0.5f));
    EXPECT_EQ (r.inputSampleCount.load (), count);
}

TEST (VoiceTake, BlocksADiskThatFellBehindCouldNotTakeAreCountedAndTheFileKeepsTheRest)
{
    const auto folder = scratchFolder ();
    FakeAudioSetup setup (1);
    InputRecorder r;
    passThrough (r);
    const auto file = folder.getChildFile ("stalled.wav");
    ASSERT_TRUE (r.startTakeRecording (setup.manager, file, nullptr, false)) << r.lastError;
    test::ThreadStall stall;
    r.getTakeWriterThread ().addTimeSliceClient (&stall);
    // The writer thread must be held before the first block. Otherwise it would empty part of the
    // buffer meanwhile and the counts below would depend on timing.
    ASSERT_TRUE (stall.entered.wait (10000));

    const auto tone = sine (330.0, 48000.0, 600 * 480, 0.5f);
    for (size_t i = 0; i < tone.size (); i += 480)
        setup.device ().pump (std::vector<float> (tone.begin () + (long) i, tone.begin () + (long) i + 480));
    // The writer's buffer keeps 262,143 of its 262,144 samples: 546 whole blocks of 480.
    EXPECT_EQ (r.getTakeSamplesWritten (), 546 * 480);
    // Blocks are taken whole or not at all: after 546 * 480 = 262,080 samples only 63 places are
    // free, so the remaining 54 of the 600 blocks are dropped.
    EXPECT_EQ (r.getTakeSamplesDropped (), 54 * 480);

    // Released before it is removed, because removing a client waits for the slice it is in. It
    // must be gone from the thread before the take is finished and before stall goes out of scope.
    stall.release.signal ();
    r.getTakeWriterThread ().removeTimeSliceClient (&stall);
    const auto result = r.stopTakeRecording ();
    ASSERT_EQ (result.file, file);
    EXPECT_EQ (result.droppedSamples, 54 * 480);
    // 262,080 samples are 5.46 s, although 6 s were played.
    EXPECT_DOUBLE_EQ (result.length, 546 * 480 / 48000.0) << "the length is the file's";

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 546 * 480);
    juce::AudioBuffer<float> back (1, 546 * 480);
    reader->read (&back, 0, 546 * 480, 0, true, false);
    for (int i = 0; i < 546 * 480; i += 1013)
        ASSERT_NEAR (back.getSample (0, i), tone[(size_t) i], 1.0e-5) << "what was kept is the take's start, in order";

    // The next take starts with nothing dropped.
    ASSERT_TRUE (r.startTakeRecording (setup.manager, folder.getChildFile ("next.wav"), nullptr, false));
    // 4800 samples are 100 ms, long enough for the take to be kept.
    setup.device ().pump (std::vector<float> (4800, 0.1f));
    EXPECT_EQ (r.stopTakeRecording ().droppedSamples, 0);
}

TEST (VoiceTake, TheTakeBlockAllocatesNothing)
{
    const auto folder = scratchFolder ();
    FakeAudioSetup setup (1);
    InputRecorder r;
    ASSERT_TRUE (r.startTakeRecording (setup.manager, folder.getChildFile ("a.wav"), nullptr, true));
    const std::vector<float> block (480, 0.25f);
    // One block runs ahead of the count, so that set-up done on the first callback is left out.
    // The conditioning keeps its default stages here, and the analysis is on as well.
    setup.device ().pump (block);
    test::AllocationScope scope;
    for (int i = 0; i < 50; ++i)
        setup.device ().pump (block);
    EXPECT_EQ (scope.count (), 0u);
    r.stopTakeRecording ();
}

TEST (VoiceFile, DecodingMixesChannelsResamplesAndCutsAtFortyFiveMinutes)
{
    const auto folder = scratchFolder ();
    InputRecorder r;
    juce::String message;
    // Two channels averaged, 44.1 kHz at 48 kHz: trunc(L * 48000 / 44100) samples at most.
    const int length = 44100;
    // The average is (0.5 - 0.25) / 2 = 0.125, which neither channel alone nor their sum would
    // give.
    std::vector<float> left ((size_t) length, 0.5f), right ((size_t) length, -0.25f);
    const auto stereo = writeWav (folder.getChildFile ("stereo.wav"), {left, right}, 44100.0);
    ASSERT_TRUE (r.decodeFile (stereo, 48000.0, message)) << message;
    const auto n = r.fileLength.load ();
    // 44100 samples become 48000 at the new rate; one fewer is allowed, since interpolating the
    // last one may lack a right-hand neighbour.
    EXPECT_LE (n, (std::int64_t) length * 48000 / 44100);
    EXPECT_GE (n, (std::int64_t) length * 48000 / 44100 - 1);
    std::vector<float> overview;
    r.fileOverview (0.0, 1.0, 4, overview);
    for (const float v : overview)
        EXPECT_NEAR (v, 0.125f, 1.0e-4f);

    // A ramp at the same rate comes back sample for sample.
    const auto line = ramp (70000); // crosses a 65,536-sample block
    decode (r, line);
    ASSERT_EQ (r.fileLength.load (), 69999) << "the last sample has no successor";
    std::vector<float> columns;
    // As many columns as playable samples, so column i shows sample i and nothing else.
    r.fileOverview (0.0, 1.0, 69999, columns);
    for (int i = 0; i < 69999; i += 101)
        ASSERT_NEAR (columns[(size_t) i], line[(size_t) i], 1.0e-6f) << i;
    // The last sample of the first block and the first of the second: a sample lost or doubled at
    // the seam would show here.
    EXPECT_NEAR (columns[65535], line[65535], 1.0e-6f);
    EXPECT_NEAR (columns[65536], line[65536], 1.0e-6f);

    struct Bad
    {
        const char* name;
        const char* content;
    };
    for (const auto b : {Bad{"noise.wav", "RIFF\x10\0\0\0WAVEjunk"}, Bad{"empty.wav", ""}, Bad{"text.flac", "hello"}})
    {
        const auto f = folder.getChildFile (b.name);
        f.replaceWithText (b.content);
        EXPECT_FALSE (r.decodeFile (f, 48000.0, message)) << b.name;
        EXPECT_EQ (message, "Unreadable audio file") << b.name;
        EXPECT_EQ (r.fileLength.load (), 69999) << "a failed decode keeps the file that plays";
    }
    EXPECT_FALSE (r.decodeFile (folder.getChildFile ("missing.wav"), 48000.0, message));
    EXPECT_EQ (message, "Unreadable audio file");

    // 46 minutes at 100 Hz: cut at 45 minutes of source audio.
    const auto longFile = writeWav (folder.getChildFile ("long.wav"), {std::vector<float> (276000, 0.1f)}, 100.0, 16);
    // 276,000 samples at 100 Hz are 2760 s; the cut falls at 2700 s, or 270,000 samples. The
    // source goes on past that point, so the last one kept has its successor and the count is not
    // one short. The low rate keeps the file small.
    ASSERT_TRUE (r.decodeFile (longFile, 100.0, message)) << message;
    EXPECT_EQ (r.fileLength.load (), 270000);
}

TEST (VoiceFile, PlaybackLoopsStopsAndFeedsTheChainLikeAMicrophone)
{
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.prepare (48000.0, false));
    decode (r, ramp (2001)); // 2000 playable samples
    r.fileMode = true;
    const std::vector<float> silence (512, 0.0f);
    const float* in[] = {silence.data ()};

    r.processPluginInput (in, 1, 512);
    EXPECT_EQ (r.inputSampleCount.load (), 0) << "paused: no input counted";
    r.filePlaying = true;
    r.processPluginInput (in, 1, 512);
    EXPECT_EQ (r.filePosition.load (), 512);
    EXPECT_EQ (r.inputSampleCount.load (), 512);
    std::vector<float> recent (512);
    r.copyRecentInput (recent.data (), 512);
    // The 512 newest samples are exactly the block just played, so index 100 is file sample 100.
    // The input was silent and would have left 0.
    EXPECT_FLOAT_EQ (recent[100], 100.0f / 2001.0f) << "the file, not the input, went through the chain";

    // Four blocks make 2048 samples against 2000 in the file, so the end comes 464 samples into
    // the fourth.
    for (int i = 0; i < 3; ++i)
        r.processPluginInput (in, 1, 512);
    EXPECT_FALSE (r.filePlaying.load ()) << "the end of the file stops playback";
    EXPECT_EQ (r.inputSampleCount.load (), 4 * 512) << "the block with the file's end still counts";

    struct LoopCase
    {
        std::int64_t start, end, expectedAfterFirstBlock;
    };
    // Loop start 1000 and end 500 make every block start again at 1000 (the end becomes 1001).
    for (const auto c : {LoopCase{1000, 500, 1000}, LoopCase{0, 256, 0}, LoopCase{100, 5000, 612}})
    {
        // The recorder is kept from above, where playback ran off the end, so each case seeks and
        // starts it again. With 0 to 256 a block goes round exactly twice and ends at 0; from 100
        // to 5000 the loop end lies past the file, and the block ends at 612 without turning back.
        r.fileLoop = true;
        r.fileLoopStart = c.start;
        r.fileLoopEnd = c.end;
        r.seekFileSample (c.start);
        r.filePlaying = true;
        r.processPluginInput (in, 1, 512);
        EXPECT_EQ (r.filePosition.load (), c.expectedAfterFirstBlock) << c.start << ".." << c.end;
        EXPECT_TRUE (r.filePlaying.load ());
    }
}

TEST (VoiceFile, SeeksClampAndAPausedSeekShowsTheAudioBeforeIt)
{
    InputRecorder r;
    ASSERT_TRUE (r.prepare (48000.0, false));
    r.seekFileSample (-5);
    EXPECT_EQ (r.filePosition.load (), 0) << "an empty file seeks to 0";
    EXPECT_EQ (r.fileLengthSeconds (), 0.0);

    // Values start at 1, so a 0 in the ring below can only be a place the file did not fill, and
    // each value gives its index plus one.
    std::vector<float> file (48001);
    for (size_t i = 0; i < file.size (); ++i)
        file[i] = (float) (i + 1);
    decode (r, file);
    r.seekFileSample (-5);
    EXPECT_EQ (r.filePosition.load (), 0);
    r.seekFileSample (1000000);
    EXPECT_EQ (r.filePosition.load (), 47999);
    // Half of the last playable index, 47999, is 23999.5, cut to 23999.
    r.seekFileFraction (0.5);
    EXPECT_EQ (r.filePosition.load (), 23999);
    EXPECT_DOUBLE_EQ (r.fileLengthSeconds (), 1.0);
    EXPECT_NEAR (r.filePositionSeconds (), 23999.0 / 48000.0, 1.0e-12);

    // Playback is off, so the seek itself has to fill the ring: file samples 0 to 99, with values
    // 1 to 100, end up in its newest places and the rest is 0.
    r.seekFileSample (100);
    std::vector<float> ring (InputRecorder::recentRingSize);
    r.copyRecentInput (ring.data (), InputRecorder::recentRingSize);
    EXPECT_EQ (std::count (ring.begin (), ring.end () - 100, 0.0f), InputRecorder::recentRingSize - 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (ring[(size_t) (InputRecorder::recentRingSize - 100 + i)], (float) (i + 1));
}

TEST (VoiceFile, TheOverviewFollowsItsColumnRules)
{
    InputRecorder r;
    std::vector<float> out;
    r.fileOverview (0.0, 1.0, 0, out);
    EXPECT_EQ (out, std::vector<float> (1, 0.0f)) << "a count of 0 leaves one zero";

    std::vector<float> ten (11);
    // Signs alternate and the size grows with the index, so the test sees that a column shows the
    // magnitude: sample 8 is -0.8 and appears as 0.8.
    for (size_t i = 0; i < ten.size (); ++i)
        ten[i] = (i % 2 == 0 ? -1.0f : 1.0f) * (float) i / 10.0f;
    decode (r, ten); // 10 playable samples
    r.fileOverview (0.0, 1.0, 10, out);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], (float) i / 10.0f) << "one sample per column";

    // The start is past the end, so the range shrinks to the sample at 0.8 * 10 = 8, and all three
    // columns repeat it.
    r.fileOverview (0.8, 0.2, 3, out);
    for (const float v : out)
        EXPECT_FLOAT_EQ (v, 0.8f) << "a reversed range covers the one sample at 0.8";
}

// The file print's tracker: a tone above its range is no pitch, never an octave or more low.
TEST (VoiceFile, AFileToneAboveTheRangeIsNoPitchNeverAnOctaveLow)
{
    struct Case
    {
        double hz;
        bool heard;
    };
    for (const auto c : {Case{1046.5, false}, Case{1396.9, false}, Case{2500.0, false}, Case{880.0, true}})
    {
        InputRecorder r;
        passThrough (r);
        ASSERT_TRUE (r.prepare (48000.0, false));
        decode (r, sine (c.hz, 48000.0, 48000, 0.5f));
        std::vector<PitchTracker::Frame> frames;
        r.analyseLoadedFile (frames, 128);
        // A hop of 128 gives at most 375 frames for one second.
        ASSERT_GT (frames.size (), 300u);
        int voiced = 0, wrong = 0;
        // The first 20 frames, 2560 samples at this hop, are left out as the tone's onset. A
        // pitchNote of 0 marks a frame without pitch.
        for (size_t i = 20; i < frames.size (); ++i)
            if (frames[i].pitchNote > 0.0f)
            {
                ++voiced;
                // The note expected is 69 + 12 * log2 (hz / 440), so 880 Hz is 81. A frame more
                // than half a semitone away counts as wrong, and an octave error would be 12 away.
                wrong += std::abs (frames[i].pitchNote - 69.0f - 12.0f * std::log2 ((float) c.hz / 440.0f)) > 0.5f;
            }
        EXPECT_EQ (wrong, 0) << c.hz << " Hz";
        if (c.heard)
            EXPECT_GT (voiced, (int) frames.size () * 3 / 4) << c.hz << " Hz";
        else
            EXPECT_EQ (voiced, 0) << c.hz << " Hz";
    }
}

TEST (VoiceFile, OfflineAnalysisFindsTheSungPitchAndTheJobSlotRefusesASecondJob)
{
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.prepare (48000.0, false));
    std::vector<PitchTracker::Frame> frames;
    r.analyseLoadedFile (frames, 256);
    EXPECT_TRUE (frames.empty ()) << "no file, no frames";

    decode (r, sine (220.0, 48000.0, 48000, 0.5f));
    r.analyseLoadedFile (frames, 256);
    ASSERT_GT (frames.size (), 150u);
    // 220 Hz lies an octave under 440 Hz, so the note is 69 - 12 = 57. A quarter of the frames may
    // miss it, which leaves room for the tone's edges.
    int near = 0;
    for (const auto& f : frames)
        near += std::abs (f.pitchNote - 57.0f) < 0.1f ? 1 : 0;
    EXPECT_GT (near, (int) frames.size () * 3 / 4) << "A3 through the offline chain";

    std::atomic<bool> release{false};
    // Keeps the single job slot occupied until release is set. The job refers to a local variable,
    // so it has to finish before the test returns.
    ASSERT_TRUE (r.runFileJob (
        [&]
        {
            while (! release.load ())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }));
    bool refused = false;
    // No message loop runs between this call and the check, so the refusal has to come from within
    // the call itself.
    r.analyseLoadedFileAsync (128, [&] (std::shared_ptr<std::vector<PitchTracker::Frame>> list)
                              { refused = list == nullptr; });
    EXPECT_TRUE (refused) << "busy: answered at once with no list";
    juce::String busy;
    // The empty file is never the reason given: the busy slot is reported first.
    r.loadFileAsync ({}, 48000.0, [&] (bool ok, juce::String m) { busy = ok ? "ok" : m; });
    EXPECT_EQ (busy, "Still busy with the previous file - try again in a moment");
    release = true;
    // The slot has to be free again, or the next request would be refused with a null list and the
    // wait for result would run out.
    ASSERT_TRUE (waitUntil ([&] { return ! r.isJobBusy (); }));

    std::shared_ptr<std::vector<PitchTracker::Frame>> result;
    r.analyseLoadedFileAsync (128, [&] (std::shared_ptr<std::vector<PitchTracker::Frame>> list) { result = list; });
    ASSERT_TRUE (waitUntil ([&] { return result != nullptr; }));
    EXPECT_GT (result->size (), 300u) << "a 128-sample hop";

    juce::String loaded;
    const auto file =
        writeWav (scratchFolder ().getChildFile ("async.wav"), {std::vector<float> (4800, 0.2f)}, 48000.0);
    r.loadFileAsync (file, 48000.0, [&] (bool ok, juce::String m) { loaded = ok ? "ok" : m; });
    // Both outcomes put text into loaded, so the wait ends on an error message too, and the check
    // below then prints it.
    ASSERT_TRUE (waitUntil ([&] { return loaded.isNotEmpty (); }));
    EXPECT_EQ (loaded, "ok");
    EXPECT_EQ (r.fileLength.load (), 4799);
}

namespace
{
// A PCM WAV whose header claims what it likes, with a few bytes of data.
juce::File writeClaimingWav (const juce::File& file, int channels, int rate)
{
    juce::MemoryOutputStream out;
    // Two bytes for each channel and 4096 frames, so the number of frames stays the same whatever
    // the channel count.
    const int bits = 16, dataBytes = channels * 2 * 4096;
    out.write ("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data chunk's header make 36, plus the samples.
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    // Bytes per second. The product is formed in bits first and has to fit an int: 48000 * 2048 *
    // 16 is 1,572,864,000, still below the limit.
    out.writeInt (rate * channels * bits / 8);
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i * 7));
    file.replaceWithData (out.getData (), out.getDataSize ());
    return file;
}
} // namespace

// A well-formed file decodes whatever its channel count or rate: a 96-channel take and a 1 MHz one
// become mono at the recorder's rate.
TEST (VoiceFile, WideAndFastButWellFormedFilesDecode)
{
    const auto folder = scratchFolder ();
    struct Case
    {
        int channels, rate;
    };
    for (const auto& c : {Case{2, 44100}, Case{64, 48000}, Case{65, 48000}, Case{96, 48000}, Case{200, 48000},
                          Case{2048, 48000}, Case{1, 768000}, Case{1, 1000000}})
    {
        // A new recorder for each case, so a length left by the previous file cannot pass for this
        // one.
        InputRecorder recorder;
        juce::String message;
        const auto file = writeClaimingWav (folder.getChildFile ("claim.wav"), c.channels, c.rate);
        ASSERT_TRUE (recorder.decodeFile (file, 48000.0, message)) << c.channels << " " << c.rate << ": " << message;
        // 4096 frames, resampled; the last one can be missing since its neighbour must exist.
        EXPECT_NEAR ((double) recorder.fileLength.load (), 4096.0 * 48000.0 / c.rate, 1.0)
            << c.channels << " " << c.rate;
    }
    folder.deleteRecursively ();
}

// A float file's NaN and infinity feed the chain as silence, and a rate that is no rate (an AIFF
// header holds any float) is refused rather than stretched over hours.
TEST (VoiceFile, NoNumbersReachTheChainAndARateThatIsNoneIsUnreadable)
{
    const auto folder = scratchFolder ();
    InputRecorder r;
    juce::String message;
    const auto nan = test::writeFloatWav (folder.getChildFile ("nan.wav"), test::sineWithNonFinite ());
    ASSERT_TRUE (r.decodeFile (nan, 48000.0, message)) << message;
    // One column per sample, so a bad value cannot hide behind a good neighbour in the same
    // column.
    const auto n = (int) r.fileLength.load ();
    std::vector<float> columns;
    r.fileOverview (0.0, 1.0, n, columns);
    EXPECT_TRUE (std::all_of (columns.begin (), columns.end (), [] (float v) { return std::isfinite (v); }));
    // Pure silence would be finite too, so the peak shows that only the bad samples were silenced
    // and not the whole file.
    EXPECT_GT (*std::max_element (columns.begin (), columns.end ()), 0.4f) << "the sine between them is there";

    const auto slow = test::aiffAtRate (folder.getChildFile ("slow.aiff"), 1e-300);
    ASSERT_TRUE (slow.existsAsFile ());
    EXPECT_FALSE (r.decodeFile (slow, 48000.0, message));
    EXPECT_EQ (message, "Unreadable audio file");
    folder.deleteRecursively ();
}

TEST (VoiceFile, APausedFileBlockStillFillsTheTeachRingButCountsNothing)
{
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.prepare (48000.0, false));
    const std::vector<float> loud (512, 0.5f);
    const float* in[] = {loud.data ()};
    // fileMode is still off, so this block is live input and reaches both the recent-input ring
    // and the teach ring.
    r.processPluginInput (in, 1, 512);
    ASSERT_EQ (r.inputSampleCount.load (), 512);

    decode (r, ramp (4001));
    r.fileMode = true; // loaded, not playing
    // The input is loud again, yet the paused file supplies silence: the teach ring moves on by
    // 512 zeros while the recent-input ring and the counter stand still.
    r.processPluginInput (in, 1, 512);
    EXPECT_EQ (r.inputSampleCount.load (), 512) << "a paused file advances no counter";
    std::vector<float> recent (512);
    r.copyRecentInput (recent.data (), 512);
    EXPECT_FLOAT_EQ (recent.back (), 0.5f) << "the recent-input ring keeps the live block";

    // A trigger's take: the newest 24000 samples, oldest first, the silent block last.
    std::vector<float> teach (InputRecorder::teachAudioSize + 1, -1.0f);
    // The buffer has one place more than the copy should fill, set to -1, so a write past the end
    // would show.
    r.copyTeachAudio (teach.data ());
    const auto end = teach.begin () + InputRecorder::teachAudioSize;
    // From the end backwards the take holds 512 zeros of the paused block, 512 samples of 0.5 and
    // then only zeros, as the ring was empty before.
    EXPECT_EQ (std::count (teach.begin (), end - 1024, 0.0f), InputRecorder::teachAudioSize - 1024)
        << "nothing before the first block";
    EXPECT_EQ (std::count (end - 1024, end - 512, 0.5f), 512);
    EXPECT_EQ (std::count (end - 512, end, 0.0f), 512) << "the teach ring takes the silent block";
    EXPECT_EQ (teach.back (), -1.0f) << "no more than the take";
    std::vector<float> hit (InputRecorder::teachAudioSize);
    // Nothing was recorded between the two copies, so the hit audio has to be the same samples in
    // the same order.
    r.copyRecentHitAudio (hit.data ());
    EXPECT_TRUE (std::equal (hit.begin (), hit.end (), teach.begin ()));
}
