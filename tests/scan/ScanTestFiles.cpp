/*
 * Supplies the helpers the scan tests share: WAV fixtures, runs of outside programs, polling for
 * background work, sine tones and a lookup of a column's loudest peak. Failure comes back as a
 * value, an empty File or false, so the calling test decides whether to stop.
 */
#include "tests/scan/ScanTestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace quirkstave::test
{

juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate, int bits)
{
    file.deleteFile ();
    juce::WavAudioFormat wav;
    // The unique_ptr keeps the stream until the writer exists. createWriterFor takes the stream
    // over when it succeeds, hence the release() below; without it the stream would be deleted
    // twice.
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream ().release ());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get (), rate, (unsigned) channels.size (), bits, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release ();
    const int n = channels.empty () ? 0 : (int) channels[0].size ();
    std::vector<const float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data ());
    writer->writeFromFloatArrays (pointers.data (), (int) pointers.size (), n);
    return file;
}

bool runTool (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess p;
    if (! p.start (arguments))
        return false;
    // Output is drained before the wait, because a child that fills its pipe blocks until somebody
    // reads it.
    const auto text = p.readAllProcessOutput ();
    p.waitForProcessToFinish (60000);
    if (output != nullptr)
        *output = text;
    return p.getExitCode () == 0;
}

bool waitFor (const std::function<bool ()>& done, double seconds)
{
    const auto until = std::chrono::steady_clock::now () + std::chrono::duration<double> (seconds);
    // The condition is tested before the clock, so even a limit of 0 seconds gets one check.
    while (! done ())
    {
        if (std::chrono::steady_clock::now () > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

std::vector<float> sine (double hz, double rate, int count, float amplitude)
{
    std::vector<float> v ((size_t) count);
    for (int i = 0; i < count; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return v;
}

float strongestPeakPitch (const std::vector<scan::SpectralPeak>& peaks, const std::vector<int>& offsets, int column)
{
    // Starting below zero lets a peak of level 0 win; on equal levels the earlier peak stays.
    float best = -1.0f, pitch = 0.0f;
    for (int k = offsets[(size_t) column]; k < offsets[(size_t) column + 1]; ++k)
        if (peaks[(size_t) k].level > best)
            best = peaks[(size_t) k].level, pitch = peaks[(size_t) k].pitch;
    return pitch;
}

} // namespace quirkstave::test
