/*
 * Stands in for a loaded plug-in where a test needs a juce::AudioPluginInstance. The parameters
 * made in the constructor are the whole saved state: getStateInformation writes their values in
 * index order and setStateInformation reads them back the same way. processBlock outputs silence
 * and records the short MIDI it was given. Each atomic flag makes its matching call throw before
 * it changes anything.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace quirkstave::test
{

/** A hosted plug-in stand-in with a number of plain parameters, named "Fake 1", "Fake 2", ...
    It makes no sound. Its state is the parameter values, one float each. */
class FakePluginInstance : public juce::AudioPluginInstance
{
public:
    explicit FakePluginInstance (int parameterCount, juce::String pluginName = "Fake Synth")
        : name (std::move (pluginName))
    {
        for (int i = 0; i < parameterCount; ++i)
            addHostedParameter (std::make_unique<Parameter> (i));
    }

    // i must be an existing index, from 0 to the parameter count less one, since the pointer found
    // is dereferenced.
    float valueOf (int i) const { return getParameters ()[i]->getValue (); }

    /** A plug-in that fails: its state calls or its release throw. */
    std::atomic<bool> throwOnGetState{false}, throwOnSetState{false}, throwOnRelease{false};
    /** A plug-in that fails inside its render. */
    std::atomic<bool> throwOnProcess{false};

    /** The short MIDI events of the last block, in order (at most 64; no allocation). */
    struct Short
    {
        juce::uint8 bytes[3]{};
        int size = 0;
    };
    // Only the first lastBlockMidiCount entries belong to the last block; later ones may be left
    // over from a busier block.
    std::array<Short, 64> lastBlockMidi{};
    int lastBlockMidiCount = 0;

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = name;
        d.pluginFormatName = "Fake";
        d.isInstrument = true;
        d.fileOrIdentifier = "fake:" + name;
    }
    const juce::String getName () const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources () override
    {
        if (throwOnRelease)
            throw std::runtime_error ("the plug-in failed to release");
    }
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        if (throwOnProcess)
            throw std::runtime_error ("the plug-in failed inside its render");
        // Reset after the throw above, so a block that fails keeps the record of the one before
        // it.
        lastBlockMidiCount = 0;
        // Messages longer than three bytes, such as most SysEx, are passed over without taking a
        // slot. Once 64 events are recorded the rest are dropped.
        for (const auto m : midi)
            if (lastBlockMidiCount < (int) lastBlockMidi.size () && m.numBytes <= 3)
            {
                auto& e = lastBlockMidi[(size_t) lastBlockMidiCount++];
                std::memcpy (e.bytes, m.data, (size_t) m.numBytes);
                e.size = m.numBytes;
            }
        audio.clear ();
    }
    double getTailLengthSeconds () const override { return 0.0; }
    bool acceptsMidi () const override { return true; }
    bool producesMidi () const override { return false; }
    juce::AudioProcessorEditor* createEditor () override { return nullptr; }
    bool hasEditor () const override { return false; }
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& b) override
    {
        if (throwOnGetState)
            throw std::runtime_error ("the plug-in failed to give its state");
        for (auto* p : getParameters ())
        {
            // Values go out as raw native floats, so three parameters append 12 bytes to the
            // block.
            const float v = p->getValue ();
            b.append (&v, sizeof (v));
        }
    }
    void setStateInformation (const void* data, int size) override
    {
        if (throwOnSetState)
            throw std::runtime_error ("the plug-in failed to take its state");
        const auto& params = getParameters ();
        // Takes whole floats only: with three parameters and 10 bytes, the first two are set and
        // the third keeps its value, as it would need 12. Surplus bytes are ignored.
        for (int i = 0; i < params.size () && (i + 1) * (int) sizeof (float) <= size; ++i)
        {
            float v = 0.0f;
            // Copied with memcpy because data carries no promise of float alignment.
            std::memcpy (&v, static_cast<const char*> (data) + i * sizeof (float), sizeof (v));
            params[i]->setValue (v);
        }
    }

private:
    struct Parameter : HostedParameter
    {
        explicit Parameter (int i) : index (i) {}
        float getValue () const override { return value.load (); }
        void setValue (float v) override { value = v; }
        float getDefaultValue () const override { return 0.0f; }
        juce::String getName (int maximumLength) const override
        {
            return ("Fake " + juce::String (index + 1)).substring (0, maximumLength);
        }
        juce::String getLabel () const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue (); }
        // IDs count from 0 while names count from 1: index 0 is "Fake 1" with the ID "fake0".
        juce::String getParameterID () const override { return "fake" + juce::String (index); }

        const int index;
        // Atomic, so one thread can read it while another sets it. Values are stored as given,
        // without clamping.
        std::atomic<float> value{0.0f};
    };

    juce::String name;
};

} // namespace quirkstave::test
