/*
 * Writes a four-second WAV of constant 0.5, loads it as an audio layer and compares the
 * processor's output with what that constant predicts. The layer has to be decoded and selected
 * before the transport starts, since a stopped transport gives the baseline level that the mixed
 * block is measured against. The last part switches to the layer alone and counts memory
 * allocations block by block.
 */
#include "processor/ProcessorParts.h"
#include "processor/TransportAndPreview.h"
#include "scan/AudioLayerSet.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
juce::File constantWav (const juce::File& file, float value, int samples)
{
    juce::WavAudioFormat wav;
    std::vector<float> data ((size_t) samples, value);
    const float* channels[] = {data.data ()};
    // The writer takes over the released stream and completes the file when it is destroyed on
    // return, so the caller gets a finished WAV.
    std::unique_ptr<juce::AudioFormatWriter> w (
        wav.createWriterFor (file.createOutputStream ().release (), 48000.0, 1, 32, {}, 0));
    w->writeFromFloatArrays (channels, 1, samples);
    return file;
}
} // namespace

TEST (ProcessorLayerPlayback, ThePlayingLayerIsMixedInOrHeardAloneWithoutAllocating)
{
    TempHome home;
    ProcessorRig rig;
    auto& p = rig.processor;
    auto& layers = p.getParts ().getAudioLayers ();
    auto* layer = layers.addLayer (
        constantWav (home.path ().getChildFile ("dc.wav"), 0.5f, 48000 * 4).getFullPathName (), {}, 0, false);
    ASSERT_NE (layer, nullptr);
    layer->analyzer->fftDetail = 4;
    layer->analyzer->startDecode (layer->filePath, 120.0, 0.0);
    // Decoding runs in the background; the deadline turns a stalled decode into a failed length
    // check instead of an endless wait.
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    while (layer->analyzer->isLoading () && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_GT (layer->analyzer->playbackLength (), 0);
    layers.selectLayer (layer->id);

    rig.run ();
    const float quiet = rig.audio.getSample (0, 64); // stopped: the layer stays out

    p.getTransportAndPreview ().start (0.0);
    rig.run ();
    rig.run ();
    // The layer adds its 0.5 at gain 0.5 to whatever the block holds.
    EXPECT_NEAR (rig.audio.getSample (0, 64), quiet + 0.25f, 1e-4);
    EXPECT_NEAR (rig.audio.getSample (1, 64), quiet + 0.25f, 1e-4);

    p.setLayerAudioOnly (true);
    std::size_t allocations = 0;
    for (int b = 0; b < 50; ++b)
    {
        // A fresh scope per block keeps the count to what happens around the processing call,
        // outside the test macros.
        AllocationScope scope;
        rig.run ();
        allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    for (int i = 0; i < rig.audio.getNumSamples (); ++i)
        ASSERT_NEAR (rig.audio.getSample (0, i), 0.25f, 1e-4) << "only the layer's audio";
    layers.clear ();
}
