#include "tests/instruments/sampler/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quirkstave::test
{

int runTool (const juce::StringArray& command, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto text = process.readAllProcessOutput ();
    process.waitForProcessToFinish (60000);
    if (output != nullptr)
        *output = text;
    return (int) process.getExitCode ();
}

juce::File soxSound (const juce::File& folder, const juce::String& name, double rate, int channels,
                     const juce::StringArray& synthArgs, int bits)
{
    const auto file = folder.getChildFile (name);
    juce::StringArray command{"sox", "-n", "-r", juce::String ((int) rate), "-c", juce::String (channels)};
    if (bits > 0)
        command.addArray ({"-b", juce::String (bits)});
    command.add (file.getFullPathName ());
    command.add ("synth");
    command.addArray (synthArgs);
    juce::String output;
    if (runTool (command, &output) != 0)
        ADD_FAILURE_AT (__FILE__, __LINE__);
    return file;
}

juce::File longSilence (const juce::File& file)
{
    EXPECT_EQ (runTool ({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", "-C", "0", file.getFullPathName (), "trim",
                         "0", "700"}),
               0);
    return file;
}

juce::File flacClaimingFourBillionFrames (const juce::File& file)
{
    soxSound (file.getParentDirectory (), file.getFileName (), 48000.0, 2, {"1", "sine", "440"});
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    auto* b = static_cast<juce::uint8*> (bytes.getData ());
    if (bytes.getSize () < 26 || juce::String::fromUTF8 ((const char*) b, 4) != "fLaC")
    {
        ADD_FAILURE () << "no FLAC stream in " << file.getFullPathName ();
        return file;
    }
    // The stream info follows the 4-byte mark and a 4-byte block header; its total frame count is
    // the low 36 bits of its bytes 10..17.
    auto* total = b + 8 + 13;
    total[0] = (juce::uint8) (total[0] & 0xf0);
    total[1] = total[2] = total[3] = total[4] = 0xff;
    EXPECT_TRUE (file.replaceWithData (bytes.getData (), bytes.getSize ()));
    return file;
}

double numpyF0 (const std::vector<float>& signal, double sampleRate)
{
    const auto raw = juce::File::createTempFile (".f32");
    raw.replaceWithData (signal.data (), signal.size () * sizeof (float));
    const char* script = R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
x = x - x.mean()
n = 1 << 22
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
k = int(np.argmax(spectrum[1:])) + 1
a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-30)
offset = 0.5 * (a - c) / (a - 2 * b + c)
print(repr((k + offset) * rate / n))
)PY";
    juce::String output;
    const int code =
        runTool ({QUIRKSTAVE_SYSTEM_PYTHON, "-c", script, raw.getFullPathName (), juce::String (sampleRate)}, &output);
    raw.deleteFile ();
    return code == 0 ? output.trim ().getDoubleValue () : -1.0;
}

int firstOnset (const float* data, int n, float threshold)
{
    for (int i = 0; i < n; ++i)
        if (std::abs (data[i]) > threshold)
            return i;
    return -1;
}

ScratchFolder::ScratchFolder ()
    // A fresh name per folder: test programs run side by side and a shared one is deleted under
    // the other's feet.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quirkstave-sampler-test-" + juce::Uuid ().toString ()))
{
    folder.createDirectory ();
}

ScratchFolder::~ScratchFolder ()
{
    folder.deleteRecursively ();
}

} // namespace quirkstave::test
