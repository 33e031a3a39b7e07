/*
 * Makes sound files for the sampler tests and measures what comes out of them. The makers run sox
 * through runTool, then patch or write FLAC bytes by hand where the stream must be unusual. When
 * sox fails, the failure is reported to the running test but the file name still comes back, so
 * the test goes on and has to check its own load. The pitch measurement hands the samples to
 * Python in a temporary file, and a scratch folder owns everything made inside it.
 */
#include "tests/instruments/sampler/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quirkstave::test
{

int runTool (const juce::StringArray& command, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    // The output is read to its end before waiting, as a child whose pipe is full would block and
    // not exit. The exit code is asked for after the wait.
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
    // With bits at 0 the -b option is left out and the file type picks its own sample format, as
    // .f32 and .ogg do.
    if (bits > 0)
        command.addArray ({"-b", juce::String (bits)});
    // sox reads its arguments in order: the output file has to come before the synth effect.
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

juce::File flacClaimingFrames (const juce::File& file, juce::int64 frames)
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
    // The upper half of this byte belongs to the sample size and is kept; the lower half takes
    // bits 32 to 35. For 200,000,000 that half is 0 and the next four bytes become 0b eb c2 00,
    // high byte first.
    total[0] = (juce::uint8) ((total[0] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 1; i < 5; ++i)
        total[i] = (juce::uint8) (frames >> (8 * (4 - i)));
    EXPECT_TRUE (file.replaceWithData (bytes.getData (), bytes.getSize ()));
    return file;
}

juce::File flacOfFourBillionFrames (const juce::File& file)
{
    // Written frame by frame: 65,536 frames of 65,535 silent mono samples, each a constant
    // subframe, with the two checksums the format asks for.
    constexpr int blockSize = 65535, blocks = 65536;
    auto crc8 = [] (const std::vector<juce::uint8>& d)
    {
        juce::uint8 c = 0;
        for (auto v : d)
        {
            c ^= v;
            for (int k = 0; k < 8; ++k)
                c = (juce::uint8) ((c & 0x80) != 0 ? (c << 1) ^ 0x07 : c << 1);
        }
        return c;
    };
    auto crc16 = [] (const std::vector<juce::uint8>& d)
    {
        juce::uint16 c = 0;
        for (auto v : d)
        {
            c ^= (juce::uint16) (v << 8);
            for (int k = 0; k < 8; ++k)
                c = (juce::uint16) ((c & 0x8000) != 0 ? (c << 1) ^ 0x8005 : c << 1);
        }
        return c;
    };
    std::vector<juce::uint8> out{'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    // 65,535 * 65,536 overflows an int, so one factor is widened before the product.
    const juce::uint64 total = (juce::uint64) blockSize * blocks;
    // A frame takes 12 bytes plus one to three for its number, hence the 13 and 15.
    const juce::uint8 info[] = {0xff, 0xff, 0xff, 0xff, 0, 0, 13, 0, 0, 15};
    out.insert (out.end (), info, info + 10);
    // 48000 Hz (20 bits), one channel (3 bits: 0), 16 bits (5 bits: 15), then the 36-bit total.
    const juce::uint64 packed = ((juce::uint64) 48000 << 44) | ((juce::uint64) 15 << 36) | total;
    for (int i = 7; i >= 0; --i)
        out.push_back ((juce::uint8) (packed >> (8 * i)));
    out.insert (out.end (), 16, 0); // no checksum of the audio
    for (juce::uint32 n = 0; n < (juce::uint32) blocks; ++n)
    {
        std::vector<juce::uint8> f{0xff, 0xf8, 0x7a, 0x08};
        // The frame number is coded as UTF-8 codes a character: 0x7f stays one byte, 0x80 becomes
        // c2 80.
        if (n < 0x80)
            f.push_back ((juce::uint8) n);
        else if (n < 0x800)
            f.insert (f.end (), {(juce::uint8) (0xc0 | (n >> 6)), (juce::uint8) (0x80 | (n & 0x3f))});
        else if (n < 0x10000)
            f.insert (f.end (), {(juce::uint8) (0xe0 | (n >> 12)), (juce::uint8) (0x80 | ((n >> 6) & 0x3f)),
                                 (juce::uint8) (0x80 | (n & 0x3f))});
        else
            f.insert (f.end (), {(juce::uint8) (0xf0 | (n >> 18)), (juce::uint8) (0x80 | ((n >> 12) & 0x3f)),
                                 (juce::uint8) (0x80 | ((n >> 6) & 0x3f)), (juce::uint8) (0x80 | (n & 0x3f))});
        f.insert (f.end (), {(juce::uint8) ((blockSize - 1) >> 8), (juce::uint8) ((blockSize - 1) & 0xff)});
        // Order matters: the 8-bit checksum covers the header just built, and the 16-bit one below
        // covers the whole frame so far, with this byte in it.
        f.push_back (crc8 (f));
        f.insert (f.end (), {0x00, 0x00, 0x00}); // a constant subframe of 0
        const auto c = crc16 (f);
        f.insert (f.end (), {(juce::uint8) (c >> 8), (juce::uint8) (c & 0xff)});
        out.insert (out.end (), f.begin (), f.end ());
    }
    EXPECT_TRUE (file.replaceWithData (out.data (), out.size ()));
    return file;
}

double numpyF0 (const std::vector<float>& signal, double sampleRate)
{
    const auto raw = juce::File::createTempFile (".f32");
    raw.replaceWithData (signal.data (), signal.size () * sizeof (float));
    // The script removes the mean, windows, pads to 2^22 points and fits a parabola to the log of
    // the three bins at the peak. A bin is 0.0114 Hz at 48 kHz, and the fit goes finer than that.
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
    // -1 is no possible pitch, so a failed script cannot pass for a measurement.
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
