/*
 * Hosts a built VST3 bundle in the test process and edits the state blocks such a host saves. A
 * successful load must come before process, which hands the plug-in one buffer for input and
 * output and returns what it left there. The two state functions need no loaded plug-in: both
 * unpack the host's block through componentBlockOf, and one packs it again.
 */
#include "tests/support/PluginTestHost.h"

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#ifndef QUIRKSTAVE_ARTEFACTS_DIR
#    error "QUIRKSTAVE_ARTEFACTS_DIR must name the build's artefacts folder"
#endif

namespace quirkstave::test
{
PluginTestHost::PluginTestHost () : juceInit (std::make_unique<juce::ScopedJuceInitialiser_GUI> ()) {}

PluginTestHost::~PluginTestHost ()
{
    // The listener is a member of this object, so it is detached first; the instance then goes
    // while the GUI initialiser is still alive.
    if (plugin != nullptr)
    {
        plugin->removeListener (&notices);
        plugin->releaseResources ();
    }

    plugin.reset ();
    juceInit.reset ();
}

// A failure at any step leaves the block size as it was and returns false.
bool PluginTestHost::load (const juce::File& bundle, double sampleRate, int block, juce::String& error)
{
    if (! bundle.exists ())
    {
        error = "no bundle at " + bundle.getFullPathName ();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName ());

    if (found.size () != 1)
    {
        error = "expected one plug-in class in " + bundle.getFileName () + ", found " + juce::String (found.size ());
        return false;
    }

    // Copied because the array deletes its descriptions when load returns.
    desc = *found[0];
    plugin = format.createInstanceFromDescription (desc, sampleRate, block, error);

    if (plugin == nullptr)
        return false;

    blockSize = block;
    // Listening starts before preparation, so notices sent during prepareToPlay are counted too.
    plugin->addListener (&notices);
    plugin->setRateAndBufferSizeDetails (sampleRate, block);
    plugin->prepareToPlay (sampleRate, block);
    return true;
}

PluginTestHost::BlockResult PluginTestHost::process (const juce::MidiBuffer& midiIn)
{
    // A buffer without channels copies nothing, so the inputs are silent.
    return process (juce::AudioBuffer<float> (), midiIn);
}

PluginTestHost::BlockResult PluginTestHost::process (const juce::AudioBuffer<float>& audioIn,
                                                     const juce::MidiBuffer& midiIn)
{
    jassert (plugin != nullptr);
    // JUCE processes in place, so the buffer must hold the larger side: no inputs and two outputs
    // need 2 channels.
    const int channels = juce::jmax (plugin->getTotalNumInputChannels (), plugin->getTotalNumOutputChannels ());

    BlockResult result;
    result.audio.setSize (channels, blockSize);
    // setSize does not clear the samples, and whatever the copy below does not reach must be
    // silent: 100 samples given to a block of 512 leave 412 zeros. Extra channels or samples are
    // cut off.
    result.audio.clear ();
    for (int c = 0; c < juce::jmin (channels, audioIn.getNumChannels ()); ++c)
        result.audio.copyFrom (c, 0, audioIn, c, 0, juce::jmin (blockSize, audioIn.getNumSamples ()));
    // The plug-in reads its MIDI from this copy and leaves its output in it; the caller's buffer
    // stays unchanged.
    result.midi = midiIn;
    plugin->processBlock (result.audio, result.midi);
    return result;
}

juce::File builtInstrumentBundle ()
{
    return juce::File (QUIRKSTAVE_ARTEFACTS_DIR).getChildFile ("VST3/Quirkstave.vst3");
}

juce::File builtMidiEffectBundle ()
{
    return juce::File (QUIRKSTAVE_ARTEFACTS_DIR).getChildFile ("VST3/Quirkstave MIDI FX.vst3");
}

juce::File builtStandaloneApp ()
{
    return juce::File (QUIRKSTAVE_ARTEFACTS_DIR).getChildFile ("Standalone/Quirkstave");
}
namespace
{
/** The component block of a VST3 host's state and the size of our processor's part at its start:
    4 magic bytes, a 4-byte length, the XML; whatever follows is the wrapper's. */
struct ComponentBlock
{
    std::unique_ptr<juce::XmlElement> xml;
    // Points into the tree that xml owns, so it is valid only as long as xml lives.
    juce::XmlElement* component = nullptr;
    juce::MemoryBlock inner;
    size_t ownSize = 0;
};

std::optional<ComponentBlock> componentBlockOf (const juce::MemoryBlock& hostBlock)
{
    ComponentBlock b;
    b.xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData (), (int) hostBlock.getSize ());
    b.component = b.xml != nullptr ? b.xml->getChildByName ("IComponent") : nullptr;
    if (b.component == nullptr)
        return std::nullopt;
    b.inner.fromBase64Encoding (b.component->getAllSubText ());
    if (b.inner.getSize () < 8)
        return std::nullopt;
    // A stated length of 100 gives 108 with the 8 header bytes. It is not compared with the real
    // size here; callers do that.
    b.ownSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (b.inner.getData (), 4));
    return b;
}
} // namespace

juce::MemoryBlock PluginTestHost::processorStateOf (const juce::MemoryBlock& hostBlock)
{
    const auto b = componentBlockOf (hostBlock);
    // A length that runs past the data gives an empty block instead of a read beyond its end.
    if (! b || b->ownSize > b->inner.getSize ())
        return {};
    return {b->inner.getData (), b->ownSize};
}

juce::MemoryBlock PluginTestHost::withProcessorState (const juce::MemoryBlock& hostBlock,
                                                      const juce::MemoryBlock& sketch)
{
    auto b = componentBlockOf (hostBlock);
    if (! b)
        return {};
    auto& [xml, component, inner, ownSize] = *b;
    juce::MemoryBlock replaced (sketch);
    // The wrapper's tail moves behind the new state: with 150 bytes inside, 108 of them ours, a
    // new state of 60 gives 60 + 42 = 102.
    if (ownSize < inner.getSize ())
        replaced.append (juce::addBytesToPointer (inner.getData (), ownSize), inner.getSize () - ownSize);
    // The old text must go first, since adding text appends and a later read joins all of it.
    component->deleteAllTextElements ();
    component->addTextElement (replaced.toBase64Encoding ());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}
} // namespace quirkstave::test
