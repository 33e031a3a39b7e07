#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace quirkstave::test
{

/** A sound card the test drives by hand: pump() runs one device callback on the calling thread
    with the given input, so sample counts are exact. Opened at 48 kHz, two inputs, two outputs. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice () : juce::AudioIODevice ("Fake device", "Fake") {}

    juce::StringArray getOutputChannelNames () override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames () override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates () override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes () override { return {480}; }
    int getDefaultBufferSize () override { return 480; }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        activeInputs.setRange (2, 1000, false);
        activeOutputs = outputs;
        activeOutputs.setRange (2, 1000, false);
        opened = true;
        return {};
    }
    void close () override { opened = false; }
    bool isOpen () override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        callback = cb;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    void stop () override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped ();
        callback = nullptr;
    }
    bool isPlaying () override { return callback != nullptr; }
    juce::String getLastError () override { return {}; }
    int getCurrentBufferSizeSamples () override { return 480; }
    double getCurrentSampleRate () override { return rate; }
    int getCurrentBitDepth () override { return 32; }
    juce::BigInteger getActiveOutputChannels () const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels () const override { return activeInputs; }
    int getOutputLatencyInSamples () override { return 0; }
    int getInputLatencyInSamples () override { return 0; }

    /** One callback of input.size () samples on every active input; outputs are kept. */
    void pump (const std::vector<float>& input)
    {
        if (callback == nullptr)
            return;
        const int n = (int) input.size ();
        output.setSize (2, n, false, false, true);
        const float* ins[] = {input.data (), input.data ()};
        float* outs[] = {output.getWritePointer (0), output.getWritePointer (1)};
        callback->audioDeviceIOCallbackWithContext (ins, activeInputs.countNumberOfSetBits (), outs, 2, n, {});
    }

    double rate = 48000.0;
    juce::AudioBuffer<float> output;

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType () : juce::AudioIODeviceType ("Fake") {}
    void scanForDevices () override {}
    juce::StringArray getDeviceNames (bool) const override { return {"Fake device"}; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs () const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        last = new FakeAudioDevice ();
        return last;
    }

    FakeAudioDevice* last = nullptr; // owned by the device manager
};

/** A device manager whose only device is the fake one, opened with inputs input channels. */
struct FakeAudioSetup
{
    explicit FakeAudioSetup (int inputs)
    {
        auto type = std::make_unique<FakeAudioDeviceType> ();
        fakeType = type.get ();
        manager.addAudioDeviceType (std::move (type));
        manager.initialise (inputs, 2, nullptr, false);
    }
    FakeAudioDevice& device () { return *fakeType->last; }

    juce::AudioDeviceManager manager;
    FakeAudioDeviceType* fakeType = nullptr;
};

/** Holds a time-slice thread inside one of its slices until released, as a stalled disk write
    would hold a file writer's thread. Add it to the thread, wait for entered, release, remove. */
struct ThreadStall : juce::TimeSliceClient
{
    int useTimeSlice () override
    {
        if (! released)
        {
            entered.signal ();
            release.wait (20000);
            released = true;
        }
        return 500;
    }
    juce::WaitableEvent entered, release;
    bool released = false;
};

} // namespace quirkstave::test
