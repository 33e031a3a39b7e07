/*
 * Checks the loudness envelope of a clip's sound track: 1200 peaks spread evenly over its length,
 * however long it is. Clips are made with ffmpeg, decoded by the video module and compared with
 * peaks worked out apart from it in Python, or with the known level of a tone. Media Foundation
 * has to load before a decode, so the tests assert that first. Damaged, silent, missing and
 * cancelled inputs are covered too.
 */
#include "VideoFixtures.h"
#include "video/VideoPlayer.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

juce::File rampClip (int seconds)
{
    const auto s = juce::String (seconds);
    return test::videoFixture ("ramp" + s + ".mp4",
                               {"-f", "lavfi", "-i", "testsrc=s=32x24:r=2:d=" + s, "-f", "lavfi", "-i",
                                "aevalsrc=0.9*sin(2*PI*440*t)*t/" + s + ":d=" + s + ":s=22050", "-c:v", "libx264",
                                "-c:a", "aac", "-shortest"});
}

// numpy's peak per bucket of the decoded PCM, as the envelope lays them out.
std::vector<float> referencePeaks (const juce::File& clip, double duration)
{
    // A sample's bucket is its time / duration * 1200, held to 0..1199 so that samples at or past
    // the end fall in the last one. In a clip of 180 s a bucket spans 0.15 s, and the sample at 90
    // s goes to bucket 600.
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(import subprocess, sys, numpy as np
pcm = subprocess.run(['ffmpeg', '-v', 'error', '-i', sys.argv[1], '-f', 's16le', '-ac', '1', '-ar', '22050', '-'],
                     check=True, capture_output=True).stdout
x = np.abs(np.frombuffer(pcm, dtype=np.int16).astype(np.float64)) / 32768.0
b = np.clip((np.arange(len(x)) / 22050.0 / float(sys.argv[2]) * 1200).astype(int), 0, 1199)
peaks = np.zeros(1200)
np.maximum.at(peaks, b, x)
print(' '.join('%.5f' % v for v in peaks))
)");
    const auto out = test::runForOutput (
        {"/usr/bin/python3", script.getFullPathName (), clip.getFullPathName (), juce::String (duration, 6)});
    script.deleteFile ();
    std::vector<float> peaks;
    // The newline after the last number may leave an empty token, which would otherwise count as a
    // peak of 0. If the script fails and prints nothing, the list is empty and the caller's size
    // check stops the test.
    for (const auto& v : juce::StringArray::fromTokens (out, " \n", ""))
        if (v.isNotEmpty ())
            peaks.push_back (v.getFloatValue ());
    return peaks;
}

TEST (VideoEnvelope, PeaksMatchNumpyForDecodedAndSampledTracks)
{
    ASSERT_TRUE (loadMediaFoundation ());
    // 179 s is decoded whole; 181 s is sampled at 1200 seek positions.
    for (const int seconds : {179, 181})
    {
        const auto clip = rampClip (seconds);
        ASSERT_TRUE (clip.existsAsFile ());
        std::atomic<bool> cancel{false};
        video::EnvelopeResult result;
        // The true asks for the frame rate as well; the tests that pass false do not get one.
        videoModule ()->decodeAudioTrack (clip.getFullPathName ().toStdString (), &cancel, true, result);
        EXPECT_EQ (result.error, "");
        ASSERT_EQ (result.envelope.size (), 1200u);
        EXPECT_NEAR (result.duration, seconds, 0.1);
        EXPECT_NEAR (result.fps, 2.0, 1e-9) << "asked for: read from the video stream";
        // Uses the duration the module found, not the nominal seconds, so both sides cut the track
        // into the same buckets.
        const auto expected = referencePeaks (clip, result.duration);
        ASSERT_EQ (expected.size (), 1200u);
        // Counts each peak that is more than 0.02 out, but the test off++ < 5 prints only the
        // first five, so a bad envelope does not flood the log.
        int off = 0;
        for (size_t i = 2; i < 1200; ++i) // the encoder's first frames ramp in
            if (std::abs (result.envelope[i] - expected[i]) > 0.02f && off++ < 5)
                ADD_FAILURE () << i << ": " << result.envelope[i] << " vs " << expected[i];
        EXPECT_EQ (off, 0) << seconds << " s";
    }
}

TEST (VideoEnvelope, ADamagedStretchOfTheTrackLeavesTheRestOfIt)
{
    ASSERT_TRUE (loadMediaFoundation ());
    const auto clip = test::videoFixture ("tone20.mp4", {"-f", "lavfi", "-i", "testsrc=s=32x24:r=2:d=20", "-f", "lavfi",
                                                         "-i", "sine=f=440:d=20:r=22050,volume=0.8", "-c:v", "libx264",
                                                         "-c:a", "aac", "-shortest"});
    ASSERT_TRUE (clip.existsAsFile ());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (clip.loadFileAsData (bytes));
    // Garbage over a stretch in the middle of the media data.
    auto* data = static_cast<juce::uint8*> (bytes.getData ());
    juce::Random random (7);
    // From 40% to 45% of the file, which leaves its start and end whole: in 1,000,000 bytes,
    // 400,000 up to 449,999.
    for (size_t i = bytes.getSize () * 2 / 5; i < bytes.getSize () * 9 / 20; ++i)
        data[i] = (juce::uint8) random.nextInt (256);
    const auto damaged = juce::File::createTempFile (".mp4");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData (), bytes.getSize ()));
    std::atomic<bool> cancel{false};
    video::EnvelopeResult result;
    videoModule ()->decodeAudioTrack (damaged.getFullPathName ().toStdString (), &cancel, false, result);
    // Deleted before the checks, as a failed ASSERT returns from the test at once.
    damaged.deleteFile ();
    EXPECT_EQ (result.error, "");
    ASSERT_EQ (result.envelope.size (), 1200u);
    int heard = 0;
    // Buckets 900 to 1189 cover 15 s to about 19.8 s of the 20, well past the damage and short of
    // the very end. More than 280 of these 290 must be heard, so at most nine may be missing.
    for (size_t i = 900; i < 1190; ++i)
        heard += result.envelope[i] > 0.05f ? 1 : 0; // the tone peaks at 0.1
    EXPECT_GT (heard, 280) << "the last quarter is heard";
}

TEST (VideoEnvelope, FailuresGiveTheirTexts)
{
    ASSERT_TRUE (loadMediaFoundation ());
    const auto silent = test::videoFixture ("silent.mp4", {"-f", "lavfi", "-i", "testsrc=s=32x24:r=5:d=2", "-f",
                                                           "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "2", "-c:v",
                                                           "libx264", "-c:a", "aac", "-shortest"});
    const auto mute = test::numberedFrames ();
    const auto clip = rampClip (179);
    std::atomic<bool> no{false}, yes{true};
    struct Case
    {
        juce::File file;
        const std::atomic<bool>* cancel;
        juce::String error;
    };
    // The two texts ending in "(0x" stop before the error code, so only the start of the message
    // is compared and the code may vary.
    const Case cases[] = {{silent, &no, "audio decoded but silent"},
                          {mute, &no, "audio output type refused (0x"},
                          {juce::File ("/nonexistent/a.mp4"), &no, "source reader failed (0x"},
                          // Cancelled before its first read (the next file opened first).
                          {clip, &yes, "cancelled"}};
    for (const auto& c : cases)
    {
        video::EnvelopeResult result;
        videoModule ()->decodeAudioTrack (c.file.getFullPathName ().toStdString (), c.cancel, false, result);
        EXPECT_TRUE (juce::String (result.error).startsWith (c.error)) << result.error;
        // A failure must leave no part of an envelope behind, also when the track was decoded and
        // found silent.
        EXPECT_TRUE (result.envelope.empty ());
        EXPECT_EQ (result.fps, 0.0);
    }
}

} // namespace
} // namespace quirkstave
