#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace quirkstave
{

/** Up to four effect plug-ins in series after the instrument, plus the MIDI-generator slot that
    rewrites incoming MIDI. The message thread loads and edits; the audio thread only try-locks. */
class FxChain
{
public:
    static constexpr int numSlots = 4;

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String name, file;
        std::atomic<bool> bypass{false}, recvMidi{false};
        std::atomic<float> mix{1.0f}, gain{1.0f};
        bool missing = false;
        juce::String savedState;
    };

    class FxLearnGesture : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;

        std::atomic<int>* target = nullptr;
        int slot = 0;
    };

    struct GeneratorSlot
    {
        std::function<void ()> onWillChange;
        std::atomic<bool> bypass{false};
        std::atomic<juce::uint32> lastProcessedMs{0};
        std::atomic<int> version{0};
        juce::SpinLock lock;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String name, file;
        juce::AudioBuffer<float> scratch;
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool prepared = false;
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    };

    using LoadCallback = std::function<void (bool ok, const juce::String& error)>;

    FxChain ();
    ~FxChain ();

    // message thread
    void loadSlotPlugin (int slot, const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback);
    void loadGeneratorPlugin (const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback);
    void unloadSlot (int slot);
    void unloadGenerator ();
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources ();
    void prepareGenerator (double sampleRate, int blockSize);
    void releaseGenerator ();
    int computeLatency (bool waitForLock, int fallback);

    // audio thread
    void processBlock (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead, const juce::MidiBuffer* midi);
    void processGenerator (juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, int numSamples);

    bool anySlotWantsMidi () const noexcept; // any thread

    std::unique_ptr<juce::XmlElement> writeXml ();
    std::unique_ptr<juce::XmlElement> writeGeneratorXml ();
    void readXml (const juce::XmlElement&, juce::AudioPluginFormatManager&, std::function<void ()> onRestored);
    void readGeneratorXml (const juce::XmlElement&, juce::AudioPluginFormatManager&, std::function<void ()> onRestored);

    /** Sketch values are clamped to what the mixer can set; anything not finite is the default. */
    /** Decodes a plug-in state stored as "size.base64"; false (and an empty block) when the size
        prefix does not fit the text, so a damaged sketch cannot make us reserve memory. */
    static bool decodeStoredState (const juce::String& text, juce::MemoryBlock& block);
    static float sanitiseGain (double value) noexcept;
    static float sanitiseMix (double value) noexcept;

    std::atomic<float> masterGain{1.0f}, generatorGain{1.0f};
    std::atomic<int> version{0};
    std::function<void (int)> onSlotWillChange;
    std::function<void (int, const juce::String&)> onMissingPlugin;
    std::array<Slot, numSlots> slots;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::array<std::atomic<juce::uint64>, numSlots> loadGeneration{};
    juce::SpinLock lock;
    bool learning = false;
    std::atomic<int> learnTarget{-1};
    std::array<FxLearnGesture, numSlots> learnListeners;
    std::array<juce::AudioPluginInstance*, numSlots> learnAttached{};
    GeneratorSlot generator;

    double getSampleRate () const noexcept { return sampleRate; }
    int getBlockSize () const noexcept { return blockSize; }
    bool isPrepared () const noexcept { return prepared; }

private:
    static void enter (juce::SpinLock&);
    static bool findDescription (const juce::String& file, juce::AudioPluginFormatManager&, juce::PluginDescription&);
    void emptySlot (int slot);

    juce::AudioBuffer<float> dry;
    juce::MidiBuffer scratchMidi;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;
};

} // namespace quirkstave
