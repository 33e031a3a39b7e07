#include "SynthTestSupport.h"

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
        events.clear ();
        left.insert (left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end (), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
}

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

} // namespace quirkstave::test
