#include "processor/VoiceInput.h"

#include <cstring>

namespace quirkstave
{

InputRecorder::~InputRecorder ()
{
    if (worker != nullptr)
        worker->stopThread (-1);
}

void InputRecorder::runWorker (std::unique_ptr<juce::Thread> thread)
{
    stopWorker (-1);
    worker = std::move (thread);
    if (worker == nullptr)
        return;
    lastRunRate = lastRate;
    running = true;
    worker->startThread ();
}

bool InputRecorder::stopWorker (int timeoutMs)
{
    if (worker == nullptr)
        return true;
    // Not Thread::stopThread: after its timeout it kills the thread, wherever it is.
    worker->signalThreadShouldExit ();
    worker->notify ();
    if (! worker->waitForThreadToExit (timeoutMs))
        return false;
    worker.reset ();
    running = false;
    return true;
}

VoiceEngine::VoiceEngine ()
    : routes{{{"loud", {true}, {-1}, {0.35f}},
              {"mouth", {true}, {74}, {0.1f}},
              {"jaw", {false}, {76}, {0.1f}},
              {"tongue", {false}, {75}, {0.1f}},
              {"noise", {false}, {2}, {0.25f}},
              {"pitch", {false}, {11}, {0.15f}},
              {"growl", {false}, {16}, {0.15f}},
              {"reso", {false}, {3}, {0.3f}},
              {"bend", {false}, {1}, {0.25f}},
              {"clip", {false}, {2}, {0.35f}},
              {"punch", {false}, {16}, {0.2f}}}}
{
}

float VoiceEngine::defaultSmoothing (const char* routeName) noexcept
{
    static const VoiceEngine defaults;
    for (const auto& r : defaults.routes)
        if (std::strcmp (r.name, routeName) == 0)
            return r.smoothing.load ();
    return 0.1f;
}

void InputRecorder::setFrameListener (std::function<void (const PitchTracker::Frame&)> listener)
{
    // Holding the lock means no call is running; the old listener dies outside it.
    std::function<void (const PitchTracker::Frame&)> previous;
    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        previous.swap (frameListener);
        frameListener = std::move (listener);
    }
}

void InputRecorder::deliverFrame (const PitchTracker::Frame& frame)
{
    const std::lock_guard<std::mutex> lock (listenerLock);
    if (frameListener)
        frameListener (frame);
}

void VoiceEngine::releaseNote (int sampleOffset)
{
    juce::ignoreUnused (sampleOffset);
    const int note = soundingNote.exchange (-1);
    if (note < 0 || ! midiOutput)
        return;
    midiOutput (juce::MidiMessage::noteOff (16, note));
    midiOutput (juce::MidiMessage::pitchWheel (16, 8192));
}

} // namespace quirkstave
