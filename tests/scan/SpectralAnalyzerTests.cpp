/*
 * Runs the scanner from an audio file to a published snapshot and picture, and tests the reader
 * that turns files into mono samples. The fixture gives each test a temporary folder, and scan()
 * starts a decode, waits for loading to end and returns whatever snapshot is then current. Options
 * such as fftDetail and ownBpm are set before the decode starts. Snapshots are shared pointers, so
 * comparing two of them tells whether a new one was published. Hostile files and extreme tempos
 * near the end check that lengths and times stay finite and follow the audio data.
 */
#include "scan/ScanAudioReader.h"
#include "scan/SpectralAnalyzer.h"
#include "tests/scan/ScanTestFiles.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
struct ScanFiles : ::testing::Test
{
    // Declared before folder, whose initialiser calls home.path().
    test::TempHome home;
    juce::File folder = home.path ().getChildFile ("audio");
    void SetUp () override { folder.createDirectory (); }

    // A snapshot returned here is not proof of success: after a file that can't be read it is
    // still the one from the previous scan, or null when there was none. The wait uses EXPECT
    // because ASSERT can't be used in a function that returns a value.
    std::shared_ptr<const SpectralAnalysisSnapshot> scan (SpectralAnalyzer& a, const juce::File& f, double bpm = 120.0,
                                                          double start = 0.0)
    {
        a.startDecode (f.getFullPathName (), bpm, start);
        EXPECT_TRUE (test::waitFor ([&] { return ! a.isLoading (); }));
        return a.analysisSnapshot ();
    }
};

float strongestPitch (const SpectralAnalysisSnapshot& s, int c)
{
    return test::strongestPeakPitch (s.peaks, s.peakOffsets, c);
}
} // namespace

TEST_F (ScanFiles, ASoxMadeToneIsFoundAtItsPitchAndTheLayerIsTimedInBeats)
{
    const auto file = folder.getChildFile ("tone.wav");
    // Needs the sox program on the machine. If it is absent or fails, runTool returns false and
    // the test stops here, before it scans a missing file.
    ASSERT_TRUE (test::runTool ({"sox", "-n", "-r", "48000", "-b", "24", file.getFullPathName (), "synth", "2", "sine",
                                 "445.3", "vol", "0.5"}));
    SpectralAnalyzer a;
    a.fftDetail = 2;
    const auto s = scan (a, file, 120.0, 4.0);
    ASSERT_NE (s, nullptr);
    EXPECT_TRUE (a.isAnalysisComplete ());
    EXPECT_FLOAT_EQ (a.loadProgress (), 1.0f);
    EXPECT_EQ (a.scannedFileName (), "tone.wav");
    EXPECT_NEAR (strongestPitch (*s, s->columns / 2), 69.207, 0.05);
    // The centre pitch is read from cells a quarter semitone apart. 69.207 is nearest to the cell
    // at 69.25, and 0.26 also admits the cell on either side.
    EXPECT_NEAR (a.centrePitch (), 69.25, 0.26) << "the loudest bin, a quarter semitone grid";
    EXPECT_DOUBLE_EQ (s->audioStartBeat, 4.0);
    // Four beats of audio placed at beat 4 end at beat 8.
    EXPECT_NEAR (s->audioEndBeat, 8.0, 1e-9) << "2 s at 120 BPM";
    EXPECT_NEAR (a.fileDurationSec (), 2.0, 1e-9);
    EXPECT_EQ (s->generation, 1);
    ASSERT_NE (s->source, nullptr);
    EXPECT_EQ (s->source->sampleCount, 96000);
    EXPECT_DOUBLE_EQ (s->source->sampleRate, 48000.0);
    EXPECT_EQ (s->source->fftSize, 4096);
    EXPECT_EQ (a.playbackLength (), 96000) << "no tempo of its own: the mono audio plays";
}

TEST_F (ScanFiles, AFileShorterThanOneTransformIsPaddedToOneColumn)
{
    const auto f = test::writeWav (folder.getChildFile ("short.wav"), {test::sine (440.0, 44100.0, 300)}, 44100.0);
    SpectralAnalyzer a;
    // Detail 0 is the 1024-point transform, so 300 samples can't fill even one frame.
    a.fftDetail = 0;
    const auto s = scan (a, f);
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->columns, 1);
    EXPECT_EQ (s->source->sampleCount, 300) << "the context keeps the unpadded samples";
}

TEST_F (ScanFiles, ChannelsSectionsAndCapsAreReadAsAsked)
{
    const double rate = 8000.0;
    // Different constants tell from a single sample what was read: 0.25 is the left channel, -0.5
    // the right and -0.125 their mean.
    const std::vector<float> left (8000, 0.25f), right (8000, -0.5f);
    const auto stereo = test::writeWav (folder.getChildFile ("stereo.wav"), {left, right}, rate);
    const auto mono = test::writeWav (folder.getChildFile ("mono.wav"), {left}, rate);
    struct Case
    {
        juce::File file;
        int channel;
        double start, end;
        float value;
        size_t count;
    };
    // Channel 0 means the mix, 1 the left and 2 the right, and a mono file asked for channel 2
    // gives its only channel. The section from 0.25 to 0.5 s is 2000 samples at 8000 Hz, while
    // 0.25 to 0.27 s is just 20 ms.
    for (const auto& c : {Case{stereo, 0, -1, -1, -0.125f, 8000}, Case{stereo, 1, -1, -1, 0.25f, 8000},
                          Case{stereo, 2, -1, -1, -0.5f, 8000}, Case{mono, 2, -1, -1, 0.25f, 8000},
                          Case{stereo, 2, 0.25, 0.5, -0.5f, 2000}, Case{stereo, 1, 0.25, 0.27, 0.25f, 8000}})
    {
        MonoAudio out;
        std::atomic<bool> cancel{false};
        ASSERT_EQ (readMonoAudio (c.file, c.channel, c.start, c.end, cancel, out), MonoRead::ok);
        ASSERT_EQ (out.samples.size (), c.count) << "a section under 50 ms reads the whole file";
        EXPECT_NEAR (out.samples[out.samples.size () / 2], c.value, 1e-4) << c.channel;
    }
    MonoAudio out;
    std::atomic<bool> cancel{false};
    const auto junk = folder.getChildFile ("junk.wav");
    // Starts like a WAV file but holds no valid chunks, so the content has to decide. A missing
    // file gives the same answer.
    junk.replaceWithText ("RIFF....WAVEfmt nonsense");
    EXPECT_EQ (readMonoAudio (junk, 0, -1, -1, cancel, out), MonoRead::unreadable);
    EXPECT_EQ (readMonoAudio (folder.getChildFile ("missing.wav"), 0, -1, -1, cancel, out), MonoRead::unreadable);
}

TEST_F (ScanFiles, AWideFileIsMixedBlockByBlockAndAnUnreadableOneLeavesTheOldSnapshot)
{
    // 12 channels, each a different constant: the mix is their mean.
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < 12; ++c)
        channels.push_back (std::vector<float> (40000, (float) c / 24.0f));
    const auto wide = test::writeWav (folder.getChildFile ("wide.wav"), channels, 8000.0);
    MonoAudio out;
    std::atomic<bool> cancel{false};
    ASSERT_EQ (readMonoAudio (wide, 0, -1, -1, cancel, out), MonoRead::ok);
    // The constants 0 to 11 average 5.5, and 5.5 / 24 = 11/48. The last sample is the one checked,
    // so the final block must have been mixed too.
    EXPECT_NEAR (out.samples[39999], 11.0f / 48.0f, 1e-4);

    SpectralAnalyzer a;
    const auto tone = test::writeWav (folder.getChildFile ("a.wav"), {test::sine (220.0, 44100.0, 44100)}, 44100.0);
    const auto first = scan (a, tone);
    ASSERT_NE (first, nullptr);
    const auto junk = folder.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    EXPECT_EQ (scan (a, junk), first) << "the previous snapshot stays";
    // A refused file shows as progress back at 0, not through loadFailed, which stays false.
    EXPECT_FLOAT_EQ (a.loadProgress (), 0.0f);
    EXPECT_FALSE (a.loadFailed ());
}

TEST_F (ScanFiles, AnOwnTempoStretchesThePlaybackCopyOnly)
{
    const auto f = test::writeWav (folder.getChildFile ("loop.wav"), {test::sine (330.0, 44100.0, 44100)}, 44100.0);
    struct Case
    {
        double own;
        int length;
    };
    // Audio at 100 BPM in a 120 BPM project plays 100/120 as long; within 0.5 % it is not
    // stretched.
    for (const auto& c : {Case{100.0, 36750}, Case{120.5, 44100}, Case{-1.0, 44100}})
    {
        // A new analyzer per case, so no snapshot or playback copy carries over from the previous
        // tempo.
        SpectralAnalyzer a;
        a.ownBpm = c.own;
        const auto s = scan (a, f);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (a.playbackLength (), c.length) << c.own;
        EXPECT_EQ (s->source->sampleCount, 44100) << "the analysis keeps the unstretched audio";
    }
}

TEST_F (ScanFiles, ANewScanCancelsTheRunningOneAndStopLeavesItUnpublished)
{
    // Twenty seconds of audio make it likely that this scan is still at work when the next call
    // comes.
    const auto f =
        test::writeWav (folder.getChildFile ("long.wav"), {test::sine (440.0, 48000.0, 48000 * 20)}, 48000.0);
    const auto g = test::writeWav (folder.getChildFile ("b.wav"), {test::sine (880.0, 48000.0, 48000)}, 48000.0);
    SpectralAnalyzer a;
    a.fftDetail = 4;
    a.startDecode (f.getFullPathName (), 120.0, 0.0);
    a.startDecode (g.getFullPathName (), 120.0, 0.0);
    ASSERT_TRUE (test::waitFor ([&] { return ! a.isLoading (); }));
    const auto s = a.analysisSnapshot ();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->source->sampleCount, 48000) << "only the second scan published";
    // The generation counts published scans, so 1 shows that the replaced scan never published.
    EXPECT_EQ (a.generation (), 1);

    a.startDecode (f.getFullPathName (), 120.0, 0.0);
    a.stop ();
    EXPECT_FALSE (a.isLoading ());
    // Leaves time for a late publication to appear, since checking straight after stop() could
    // miss it.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (a.analysisSnapshot (), s) << "a stopped scan publishes nothing";
}

TEST_F (ScanFiles, AnalysisEndsInAPictureAndTheCallbacksFire)
{
    const auto f = test::writeWav (folder.getChildFile ("p.wav"), {test::sine (440.0, 44100.0, 44100)}, 44100.0);
    SpectralAnalyzer a;
    // Atomic because the callbacks may run on another thread than the one that reads the counts.
    std::atomic<int> ready{0}, images{0};
    a.setAnalysisReadyCallback ([&] { ++ready; });
    a.setImageReadyCallback ([&] { ++images; });
    scan (a, f);
    // Loading ends with the analysis, and the picture is made after that, so it needs a wait of
    // its own.
    ASSERT_TRUE (test::waitFor ([&] { return a.colourImage () != nullptr; }));
    const auto picture = a.colourImage ();
    EXPECT_EQ (picture->image.getWidth (), a.analysisSnapshot ()->columns);
    EXPECT_EQ (picture->image.getHeight (), spectralBins);
    EXPECT_EQ (picture->analysis, a.analysisSnapshot ());
    EXPECT_EQ (ready.load (), 1);
    // Waits for the count instead of reading it once, as the picture can be visible before its
    // callback has run.
    EXPECT_TRUE (test::waitFor ([&] { return images.load () == 1; }));
    // A4 sits at bin 192: row 347 - 192 of the picture.
    const int x = picture->image.getWidth () / 2;
    EXPECT_GT (picture->image.getPixelAt (x, 347 - 192).getAlpha (), 200);
    // Row 10 is bin 337, about pitch 105, far above the tone, and has to be fully transparent.
    EXPECT_EQ (picture->image.getPixelAt (x, 10).getAlpha (), 0);

    a.setColourMap (2);
    // The old picture is still held by the local pointer, so a changed lookSerial shows that a
    // recoloured one has replaced it, and the same pixel can be compared in both.
    ASSERT_TRUE (test::waitFor ([&] { return a.colourImage ()->lookSerial != picture->lookSerial; }));
    EXPECT_NE (a.colourImage ()->image.getPixelAt (x, 347 - 192), picture->image.getPixelAt (x, 347 - 192));
}

TEST (SpectralAnalyzerNames, TheDetailLabels)
{
    EXPECT_EQ (SpectralAnalyzer::blendModeName (5), "BLEND");
    // An unlisted mode is labelled 2048, which matches the size that fftSizeForDetail falls back
    // to.
    EXPECT_EQ (SpectralAnalyzer::blendModeName (17), "2048");
    EXPECT_EQ (SpectralAnalyzer::blendModeName (4), "512");
}
// What a scan reads is what the file's data gives: junk that happens to sync as MP3 frames, or a
// header that claims millions of frames more, is no ten minutes of audio; a rate that is no rate
// is refused, and samples that are no numbers read as silence.
TEST_F (ScanFiles, TheAudioIsWhatTheDataGivesNotWhatTheHeaderClaims)
{
    // The fixed seed makes the same two mebibytes of noise on each run, so a failure can be
    // repeated.
    juce::Random random (3);
    juce::MemoryBlock noise (2 << 20);
    random.fillBitsRandomly (noise.getData (), noise.getSize ());
    const auto junk = folder.getChildFile ("junk.mp3");
    ASSERT_TRUE (junk.replaceWithData (noise.getData (), noise.getSize ()));
    const auto liar = test::mp3ClaimingFrames (test::ffmpegMp3 (folder.getChildFile ("liar.mp3")), 0x7fffffff);
    ASSERT_TRUE (liar.existsAsFile ());
    const auto slow = test::aiffAtRate (folder.getChildFile ("slow.aiff"), 1e-300);
    ASSERT_TRUE (slow.existsAsFile ());
    const auto nan = test::writeFloatWav (folder.getChildFile ("nan.wav"), test::sineWithNonFinite ());

    std::atomic<bool> cancel{false};
    MonoAudio out;
    const auto read = readMonoAudio (junk, 0, -1, -1, cancel, out);
    // Either answer is accepted, because a decoder may find a few frames in noise. The duration
    // counts only when the read succeeded.
    EXPECT_TRUE (read == MonoRead::unreadable || out.rangeSeconds < 1.0) << out.rangeSeconds << " s of junk";

    ASSERT_EQ (readMonoAudio (liar, 0, -1, -1, cancel, out), MonoRead::ok);
    EXPECT_NEAR (out.rangeSeconds, 1.0, 0.1) << "the second the file holds";
    // MP3 stores whole frames and encoders add padding, so the length is allowed to differ by a
    // tenth.
    EXPECT_NEAR ((double) out.samples.size (), 44100.0, 4410.0);

    EXPECT_EQ (readMonoAudio (slow, 0, -1, -1, cancel, out), MonoRead::unreadable);

    ASSERT_EQ (readMonoAudio (nan, 0, -1, -1, cancel, out), MonoRead::ok);
    EXPECT_TRUE (std::all_of (out.samples.begin (), out.samples.end (), [] (float v) { return std::isfinite (v); }));
    // An output of nothing but zeros would pass the finite check alone; this shows that the good
    // samples were kept.
    EXPECT_GT (*std::max_element (out.samples.begin (), out.samples.end ()), 0.4f);
}

TEST_F (ScanFiles, AnOwnTempoIsUsedAsTypedWhereverItLies)
{
    // 44100 samples in a 120 BPM project: an own tempo of 10 stretches by 10/120 (3675 samples);
    // one of 5000 asks for a ratio past 20, so the playback copy is the audio itself. Nonsense
    // tempos mean none, or ask for a ratio the stretch refuses.
    const auto f = test::writeWav (folder.getChildFile ("typed.wav"), {test::sine (330.0, 44100.0, 44100)}, 44100.0);
    struct Case
    {
        double own;
        int length;
    };
    for (const auto& c :
         {Case{10.0, 3675}, Case{5000.0, 44100}, Case{999999.0, 44100}, Case{0.0, 44100}, Case{-30.0, 44100},
          Case{std::nan (""), 44100}, Case{std::numeric_limits<double>::infinity (), 44100}, Case{1e308, 44100},
          Case{1e-300, 44100}})
    {
        SCOPED_TRACE (c.own);
        SpectralAnalyzer a;
        a.ownBpm = c.own;
        const auto s = scan (a, f);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (a.playbackLength (), c.length);
        EXPECT_EQ (s->source->sampleCount, 44100);
        // A NaN or infinite own tempo must not reach the beats, where it would spread to whatever
        // is placed by them.
        EXPECT_TRUE (std::isfinite (s->startBeat) && std::isfinite (s->endBeat) && std::isfinite (s->audioEndBeat));
        // The layer is timed by the project's tempo alone: one second at 120 BPM is 2 beats,
        // whatever own tempo was typed.
        EXPECT_NEAR (s->audioEndBeat - s->audioStartBeat, 2.0, 1e-9) << "one second at the project's tempo";
    }
}
