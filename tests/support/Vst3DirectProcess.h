#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave::test
{
/** Calls the process function of a VST3 plug-in that JUCE's hosting loaded (PluginTestHost), past
    JUCE's host: as a host that bends the rules would, with any block size, any number of events
    (JUCE's host hands on at most 2,048) and any event times. The plug-in stays set up and active
    as JUCE's host left it. The test's thread, never while JUCE's host runs a block. */
class Vst3DirectProcess
{
public:
    explicit Vst3DirectProcess (juce::AudioPluginInstance& instance);
    ~Vst3DirectProcess ();

    bool isValid () const noexcept;

    /** One event as MIDI bytes: note on and off, poly pressure, a controller (as VST3's legacy
        controller event), or a sysex (as a data event); sampleOffset is passed on as given. */
    struct Event
    {
        std::vector<uint8_t> bytes;
        int32_t sampleOffset = 0;
    };

    struct Block
    {
        std::vector<Event> events;
        juce::AudioBuffer<float> audio;
        int result = 0; // the plug-in's tresult
    };

    /** Whether a call hands the plug-in its audio buses' buffers; a host that only flushes
        parameters or events gives a call of no frames, no inputs and no outputs. */
    enum class Buffers
    {
        given,
        noneWhenEmpty
    };

    /** One process call of the given frames with the given events. */
    Block process (int frames, const std::vector<Event>& in, Buffers buffers = Buffers::given);

    // VST3's tresult values for success and for a refusal.
    static constexpr int resultTrue = 0, resultFalse = 1;

    /** The component's setState with these bytes, as a host restoring a project calls it; the
        plug-in's tresult. The message thread. */
    int setState (const juce::MemoryBlock& state);

    /** Sets the plug-in up again as a host does: processing and activation off, setupProcessing
        with this rate and maximum block, then on again. The tresult of setupProcessing. The
        message thread. */
    int setupProcessing (double sampleRate, int maxSamplesPerBlock);

    /** The events once as the plug-in reads them, for calls that keep no output. */
    void setCountingInput (const std::vector<Event>& in);
    /** A process call with the events given to setCountingInput, keeping no output: returns how
        many events the plug-in added. Reuses its buffers, so a benchmark sees the plug-in's cost. */
    int processCounting (int frames);

    static Event noteOn (int channel, int key, int velocity, int32_t time);
    static Event noteOff (int channel, int key, int32_t time);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace quirkstave::test
