/*
 * Gives the synth tests a way to render a synth into growing left and right vectors, hand samples
 * to a Python script through a file, and measure spectra by direct summation.
 */
#include "SynthTestSupport.h"

#include <cmath>

namespace quirkstave::test
{

SynthRig::SynthRig (double rate, int block) : sampleRate (rate), blockSize (block), buffer (2, block)
{
    synth.prepareToPlay (rate);
}

void SynthRig::send (const juce::MidiMessage& message, int position)
{
    pending.addEvent (message, position);
}

// Appends to left and right, with a shorter last block if needed: 300 samples at block size 128
// run as 128, 128 and 44. Queued events are used up by this call, even when samples is 0.
void SynthRig::render (int samples, const juce::MidiBuffer& firstBlockEvents)
{
    juce::MidiBuffer events (firstBlockEvents);
    events.addEvents (pending, 0, -1, 0);
    pending.clear ();
    for (int done = 0; done < samples; done += blockSize)
    {
        const int n = std::min (blockSize, samples - done);
        buffer.setSize (2, n, false, false, true);
        synth.renderBlock (buffer, events);
        // Otherwise every later block would play the same events again.
        events.clear ();
        left.insert (left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end (), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
}

// Blocks until the script ends. A failed start is reported as text too, so callers must judge by
// the returned string.
juce::String runPython (const juce::String& script, const juce::StringArray& arguments)
{
    juce::StringArray command{QUIRKSTAVE_SYSTEM_PYTHON, "-c", script};
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command))
        return "could not start python";
    return process.readAllProcessOutput ();
}

juce::File writeFloats (const juce::String& name, const std::vector<float>& samples)
{
    auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("synth-test-output").getChildFile (name);
    file.getParentDirectory ().createDirectory ();
    file.replaceWithData (samples.data (), samples.size () * sizeof (float));
    return file;
}

// The sums are not scaled, so a cosine of amplitude 1 on bin k, with 0 < k < n/2, gives n/2. first
// must not be negative.
std::vector<std::complex<double>> directSpectrum (const double* samples, int n, int first, int last)
{
    std::vector<double> cosine ((size_t) n), sine ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double a = -2.0 * 3.14159265358979323846 * (double) i / (double) n;
        cosine[(size_t) i] = std::cos (a);
        sine[(size_t) i] = std::sin (a);
    }
    std::vector<std::complex<double>> bins;
    for (int k = first; k <= last; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The angle repeats every n steps, so one table of a single turn serves all bins: n =
            // 8, k = 3, i = 5 gives 15 % 8 = 7. The product is taken in 64 bits to avoid int
            // overflow.
            const auto turn = (size_t) (((long long) k * i) % n);
            re += samples[i] * cosine[turn];
            im += samples[i] * sine[turn];
        }
        bins.emplace_back (re, im);
    }
    return bins;
}

} // namespace quirkstave::test
