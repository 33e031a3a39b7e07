#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quirkstave::test
{

/** Loads one of our built VST3 bundles through JUCE's own VST3 hosting, the way a DAW would,
    and runs blocks through it. Owns the JUCE GUI initialiser that hosting needs; works with no
    display. Message thread only (the test's main thread). */
class PluginTestHost
{
public:
    PluginTestHost ();
    ~PluginTestHost ();

    /** Finds the single plug-in class in the bundle; fails the load with a message otherwise. */
    bool load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    juce::AudioPluginInstance* instance () const noexcept { return plugin.get (); }
    const juce::PluginDescription& description () const noexcept { return desc; }

    struct BlockResult
    {
        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
    };

    /** Runs one block of blockSize samples with the given MIDI input. */
    BlockResult process (const juce::MidiBuffer& midiIn);
    /** The same with the given audio on the inputs (its channels first, the rest silent). */
    BlockResult process (const juce::AudioBuffer<float>& audioIn, const juce::MidiBuffer& midiIn);

    int getBlockSize () const noexcept { return blockSize; }

    /** How often the plug-in told the host that its state changed (VST3's setDirty, which JUCE's
        hosting hands on as a non-parameter state change). */
    int stateChangeNotices () const noexcept { return notices.stateChanged; }
    /** How often the plug-in began a parameter change of its own (VST3's beginEdit), which a host
        records as an edit. */
    int parameterGestures () const noexcept { return notices.gestures; }

    /** A VST3 host's state wraps the plug-in's own block: this swaps that block for another
        (our processor's own state), keeping what the wrapper adds. Empty if hostBlock is not one. */
    static juce::MemoryBlock withProcessorState (const juce::MemoryBlock& hostBlock,
                                                 const juce::MemoryBlock& processorState);
    /** Our processor's own state inside a VST3 host's block; empty if hostBlock is not one. */
    static juce::MemoryBlock processorStateOf (const juce::MemoryBlock& hostBlock);

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    juce::VST3PluginFormat format;
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int blockSize = 0;

    struct Notices : juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            stateChanged += details.nonParameterStateChanged ? 1 : 0;
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        int stateChanged = 0, gestures = 0;
    } notices;
};

/** The bundles of this build tree, as CMake placed them. */
juce::File builtInstrumentBundle ();
juce::File builtMidiEffectBundle ();
juce::File builtStandaloneApp ();

} // namespace quirkstave::test
