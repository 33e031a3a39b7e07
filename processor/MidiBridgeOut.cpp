/*
 * Owns the open MIDI device and the thread that pumps the throttle into it. Opening closes the old
 * device first, stores the new one under idLock, then opens the throttle and starts the thread;
 * closing stops the thread before the device goes.
 */
#include "processor/MidiBridgeOut.h"
#include "model/ThreadContract.h"

namespace quirkstave
{

MidiBridgeOut::MidiBridgeOut () : juce::Thread ("Quirkstave MIDI out") {}

MidiBridgeOut::~MidiBridgeOut ()
{
    closeOutput ();
    stopThread (500);
}

bool MidiBridgeOut::openOutput (const juce::String& identifier)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    closeOutput ();
    // An empty identifier just closes the output and counts as success. A failed open also leaves
    // the output closed.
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
    throttle.open ();
    if (! isThreadRunning ())
        startThread (juce::Thread::Priority::high);
    return true;
}

void MidiBridgeOut::closeOutput ()
{
    if (isThreadRunning ())
    {
        // The thread is stopped before idLock is taken: run needs that lock for each pass, so
        // holding it here could stall the exit until the timeout.
        signalThreadShouldExit ();
        throttle.wakeConsumer ();
        stopThread (500);
    }
    throttle.close ();
    const juce::ScopedLock sl (idLock);
    if (output != nullptr)
        output->clearAllPendingMessages ();
    output.reset ();
    outputId.clear ();
}

juce::String MidiBridgeOut::currentOutputId () const
{
    const juce::ScopedLock sl (idLock);
    return outputId;
}

void MidiBridgeOut::run ()
{
    while (! threadShouldExit ())
    {
        throttle.waitForBlocks (5);
        const juce::ScopedLock sl (idLock);
        throttle.pump (juce::Time::getMillisecondCounter (),
                       [this] (const juce::MidiMessage& m)
                       {
                           if (output != nullptr)
                               output->sendMessageNow (m);
                       });
    }
}

} // namespace quirkstave
