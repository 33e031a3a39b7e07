#include "processor/MidiBridgeOut.h"
#include "model/ThreadContract.h"

namespace quirkstave
{

MidiBridgeOut::MidiBridgeOut () : juce::Thread ("Quirkstave MIDI out"), streams ((size_t) numStreams) {}

MidiBridgeOut::~MidiBridgeOut ()
{
    closeOutput ();
    stopThread (500);
}

int MidiBridgeOut::streamKey (const juce::MidiMessage& m) noexcept
{
    const int c = m.getChannel ();
    if (c < 1)
        return -1;
    const int base = (c - 1) * 131;
    if (m.isController ())
        return base + m.getControllerNumber ();
    if (m.isPitchWheel ())
        return base + 128;
    if (m.isChannelPressure ())
        return base + 129;
    return -1;
}

bool MidiBridgeOut::neverThrottled (const juce::MidiMessage& m) noexcept
{
    if (! m.isController ())
        return false;
    const int n = m.getControllerNumber ();
    return n == 6 || (n >= 32 && n <= 69) || (n >= 98 && n <= 101) || n >= 120;
}

juce::uint32 MidiBridgeOut::spacingFor (const juce::MidiMessage& m, juce::uint32 d) noexcept
{
    if (m.isPitchWheel ())
        return d;
    if (m.isChannelPressure () || (m.isController () && m.getControllerNumber () == 74))
        return 2 * d;
    return 4 * d;
}

void MidiBridgeOut::resetStreams ()
{
    for (auto& s : streams)
    {
        s.pending = false;
        s.lastSent = 0;
    }
}

bool MidiBridgeOut::openOutput (const juce::String& identifier)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    closeOutput ();
    if (identifier.isEmpty ())
        return true;
    bool found = false;
    for (const auto& d : juce::MidiOutput::getAvailableDevices ())
        found = found || d.identifier == identifier;
    if (! found)
        return false;
    auto device = juce::MidiOutput::openDevice (identifier);
    if (device == nullptr)
        return false;
    {
        const juce::ScopedLock sl (idLock);
        output = std::move (device);
        outputId = identifier;
    }
    resetStreams ();
    outputOpen = true;
    if (! isThreadRunning ())
        startThread (juce::Thread::Priority::high);
    return true;
}

void MidiBridgeOut::setTestSink (std::function<void (const juce::MidiMessage&)> sink)
{
    closeOutput ();
    testSink = std::move (sink);
    resetStreams ();
    outputOpen = testSink != nullptr;
}

void MidiBridgeOut::closeOutput ()
{
    if (isThreadRunning ())
    {
        signalThreadShouldExit ();
        wake.signal ();
        stopThread (500);
    }
    outputOpen = false;
    {
        const juce::ScopedLock sl (idLock);
        if (output != nullptr)
            output->clearAllPendingMessages ();
        output.reset ();
        outputId.clear ();
    }
    // The audio thread may be writing: only the consumer side moves, so the writer's index is never reset under it.
    queue.discardAll ();
}

juce::String MidiBridgeOut::currentOutputId () const
{
    const juce::ScopedLock sl (idLock);
    return outputId;
}

void MidiBridgeOut::queueBlock (const juce::MidiBuffer& buffer, const juce::MidiBuffer& incoming) noexcept
{
    if (! outputOpen.load (std::memory_order_relaxed) || buffer.isEmpty ())
        return;
    const bool skipEchoes = ! passthrough.load (std::memory_order_relaxed) && ! incoming.isEmpty ();
    for (const auto m : buffer)
    {
        if (skipEchoes)
        {
            bool echoed = false;
            for (const auto in : incoming)
                if (in.numBytes == m.numBytes && std::memcmp (in.data, m.data, (size_t) m.numBytes) == 0)
                {
                    echoed = true;
                    break;
                }
            if (echoed)
                continue;
        }
        if (m.numBytes > 8
            || ! queue.push (juce::MidiMessage (m.data, m.numBytes), std::numeric_limits<float>::quiet_NaN (),
                             m.samplePosition))
        {
            if (m.numBytes <= 8)
            {
                ++heldBack;
                break;
            }
        }
    }
    wake.signal ();
}

void MidiBridgeOut::run ()
{
    while (! threadShouldExit ())
    {
        wake.wait (5);
        const juce::ScopedLock sl (idLock);
        pump (juce::Time::getMillisecondCounter (),
              [this] (const juce::MidiMessage& m)
              {
                  if (testSink)
                      testSink (m);
                  else if (output != nullptr)
                      output->sendMessageNow (m);
              });
    }
}

} // namespace quirkstave
