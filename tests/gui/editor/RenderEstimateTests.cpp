/*
 * Compares the export panel's one-line estimate and the audio send hint with the exact text a user
 * reads. One base set of inputs is copied and changed for each case, so a failure points at the
 * fields that differ. The plain WAV figure is also held against a file sox writes, as a witness
 * from outside the estimate's own arithmetic.
 */
#include "gui/editor/RenderEstimate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

/** The size sox gives a stereo WAV of this length, rate and depth (-1 without sox). */
juce::int64 soxWavBytes (double seconds, int rate, int bits)
{
    const auto file = juce::File::createTempFile (".wav");
    juce::ChildProcess sox;
    const juce::StringArray args{"/usr/bin/sox",
                                 "-n",
                                 "-r",
                                 juce::String (rate),
                                 "-c",
                                 "2",
                                 "-b",
                                 juce::String (bits),
                                 file.getFullPathName (),
                                 "synth",
                                 juce::String (seconds),
                                 "sine",
                                 "440"};
    if (! sox.start (args) || ! sox.waitForProcessToFinish (20000) || sox.getExitCode () != 0)
        return -1;
    const auto size = file.getSize ();
    file.deleteFile ();
    return size;
}
} // namespace

TEST (RenderEstimate, LengthSizeAndSuffixesAsTheExportPanelShowsThem)
{
    RenderEstimateInputs wav; // 8 beats at 120 BPM with a 2 s tail, 48 kHz, 24-bit, through effects
    // 8 beats at 120 BPM last 4 s, and the tail makes 6 s. 6 x 48000 x 2 channels x 3 bytes is
    // 1,728,000 bytes, or 1.65 MB at 1,048,576 bytes each, shown as 1.6.
    wav.beats = 8.0;
    EXPECT_EQ (renderEstimateText (wav), "8 beats" + dot + "0:06" + dot + "~1.6 MB");
    auto flacDry = wav;
    flacDry.compressed = true, flacDry.throughEffects = false;
    EXPECT_EQ (renderEstimateText (flacDry), "8 beats" + dot + "0:06" + dot + "~1.0 MB (est.)" + dot + "dry");

    auto long16 = wav;
    // 600 beats at the fallback tempo last 300 s. At 2 bytes a sample that is 57,600,000 bytes, or
    // 54.9 MB, shown without a decimal.
    long16.beats = 600.0, long16.tempoBpm = 0.0, long16.bitDepth = 16, long16.tailSeconds = 0.0;
    EXPECT_EQ (renderEstimateText (long16), "600 beats" + dot + "5:00" + dot + "~55 MB") << "120 BPM when unknown";
    auto float32 = wav;
    float32.bitDepth = 32;
    EXPECT_EQ (renderEstimateText (float32), "8 beats" + dot + "0:06" + dot + "~2.2 MB");

    // The 24-bit size against the file sox writes for the same six seconds.
    const auto bytes = soxWavBytes (6.0, 48000, 24);
    // Stops here on the -1 of a failed sox run, before the size is compared.
    ASSERT_GT (bytes, 0) << "sox";
    EXPECT_EQ (juce::String ((double) bytes / 1048576.0, 1), "1.6");
    EXPECT_NEAR ((double) bytes, 6.0 * 48000.0 * 2.0 * 3.0, 100.0) << "the estimate leaves out only the header";
}

TEST (RenderEstimate, TheAudioSendHintNamesTheBusAndFitsTheHost)
{
    const juce::PluginHostType none;
    // Bus numbers count from 0 and are held to A to H: 9 gives H, -3 gives A, 2 gives C.
    EXPECT_EQ (
        audioSendRoutingHint (9, none),
        "Side-chain your mic into this instrument if your host offers it, or add Quirkstave Audio Send on bus H");
    EXPECT_TRUE (audioSendRoutingHint (-3, none).endsWith ("bus A"));
    EXPECT_TRUE (audioSendRoutingHint (2, none).endsWith ("bus C"));
}
