#include "model/ThreadContract.h"
#include "processor/FxChain.h"

#include "hosting/PluginLocations.h"

namespace quirkstave
{

// The chain's elements in the sketch document.

namespace
{
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

juce::String displayNameOf (const juce::String& path)
{
    return fileNameOf (path).upToLastOccurrenceOf (".", false, false);
}

bool existingFile (const juce::String& path)
{
    return path.isNotEmpty () && juce::File::isAbsolutePath (path)
           && (juce::File (path).existsAsFile () || juce::File (path).isDirectory ());
}
} // namespace

bool FxChain::decodeStoredState (const juce::String& text, juce::MemoryBlock& block)
{
    block.reset ();
    const int dot = text.indexOfChar ('.');
    if (dot <= 0)
        return false;
    const auto prefix = text.substring (0, dot);
    if (! prefix.containsOnly ("0123456789") || prefix.length () > 10)
        return false;
    const auto size = prefix.getLargeIntValue ();
    const auto encoded = (juce::int64) (text.length () - dot - 1);
    if (size <= 0 || size > encoded * 3 / 4 + 3)
        return false;
    if (! block.fromBase64Encoding (text) || block.getSize () == 0)
    {
        block.reset ();
        return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> FxChain::writeXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("FxChain");
    e->setAttribute ("masterGain", (double) masterGain.load ());
    e->setAttribute ("generatorGain", (double) generatorGain.load ());
    // The states are asked for outside the lock (a host may save on its own thread, and a plug-in
    // may need the message thread to answer); the block skips the effects meanwhile.
    lendSlots (
        [this, &e] (const auto& instances)
        {
            for (int i = 0; i < numSlots; ++i)
            {
                auto& s = slots[(size_t) i];
                auto* instance = instances[(size_t) i];
                const bool placeholder = s.missing && s.file.isNotEmpty ();
                if (instance == nullptr && ! placeholder)
                    continue;
                auto* c = e->createNewChildElement ("Slot");
                c->setAttribute ("index", i);
                c->setAttribute ("file", s.file);
                c->setAttribute ("name", s.name);
                c->setAttribute ("bypass", s.bypass.load () ? "1" : "0");
                c->setAttribute ("recvMidi", s.recvMidi.load () ? "1" : "0");
                c->setAttribute ("mix", (double) s.mix.load ());
                c->setAttribute ("gain", (double) s.gain.load ());
                if (instance != nullptr)
                {
                    juce::MemoryBlock state;
                    instance->getStateInformation (state);
                    c->setAttribute ("state", state.toBase64Encoding ());
                }
                else
                {
                    c->setAttribute ("state", s.savedState);
                }
            }
        });
    return e;
}

std::unique_ptr<juce::XmlElement> FxChain::writeGeneratorXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("MidiGenerator");
    e->setAttribute ("bypass", generator.bypass.load () ? "1" : "0");
    lendGenerator (
        [this, &e] (juce::AudioPluginInstance* instance)
        {
            if (instance != nullptr)
            {
                e->setAttribute ("file", generator.file);
                e->setAttribute ("name", generator.name);
                juce::MemoryBlock state;
                instance->getStateInformation (state);
                e->setAttribute ("state", state.toBase64Encoding ());
            }
            else if (generator.refused)
            {
                e->setAttribute ("file", generator.file);
                e->setAttribute ("name", generator.name);
                e->setAttribute ("state", generator.savedState);
            }
        });
    return e;
}

void FxChain::makePlaceholder (int index, const juce::XmlElement& c, const juce::String& notice)
{
    ++loadGeneration[(size_t) index]; // an earlier load of this slot must not land over it
    auto& s = slots[(size_t) index];
    const auto file = c.getStringAttribute ("file");
    s.missing = true;
    s.file = file;
    s.name = c.getStringAttribute ("name");
    s.savedState = c.getStringAttribute ("state");
    s.notice = notice;
    s.bypass = c.getIntAttribute ("bypass") != 0;
    s.recvMidi = c.getIntAttribute ("recvMidi") != 0;
    s.mix = sanitiseMix (c.getDoubleAttribute ("mix", 1.0));
    s.gain = sanitiseGain (c.getDoubleAttribute ("gain", 1.0));
    if (notice.isNotEmpty ())
        juce::Logger::writeToLog ("Effect slot " + juce::String (index + 1) + " (" + file + "): " + notice);
    if (onMissingPlugin)
        onMissingPlugin (index, s.name.isNotEmpty () ? s.name : displayNameOf (file));
    ++version;
}

void FxChain::readXml (const juce::XmlElement& e, juce::AudioPluginFormatManager& fm, std::function<void ()> onRestored)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    masterGain = sanitiseGain (e.hasAttribute ("masterGain") ? e.getDoubleAttribute ("masterGain") : 1.0);
    generatorGain = sanitiseGain (e.hasAttribute ("generatorGain") ? e.getDoubleAttribute ("generatorGain") : 1.0);

    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].instance != nullptr)
            emptySlot (i);

    for (auto* c : e.getChildWithTagNameIterator ("Slot"))
    {
        const int index = c->hasAttribute ("index") ? c->getIntAttribute ("index") : -1;
        if (index < 0 || index >= numSlots)
            continue;
        const bool bypass = c->getIntAttribute ("bypass") != 0;
        const bool recvMidi = c->getIntAttribute ("recvMidi") != 0;
        const float mix = sanitiseMix (c->getDoubleAttribute ("mix", 1.0));
        const float gain = sanitiseGain (c->getDoubleAttribute ("gain", 1.0));
        const auto state = c->getStringAttribute ("state");
        const auto file = c->getStringAttribute ("file");

        if (! existingFile (file))
        {
            makePlaceholder (index, *c, {});
            continue;
        }
        // A plug-in that may not be loaded from here keeps its place, settings and state, so that
        // saving writes them back as they came.
        juce::String loadable;
        if (auto refusal = refusalFor (file, c->getStringAttribute ("name"), fm, loadable); refusal.isNotEmpty ())
        {
            makePlaceholder (index, *c, refusal);
            continue;
        }
        juce::PluginDescription desc;
        if (findDescription (loadable, fm, desc) && ownnesting::isOwnPlugin (desc)
            && nestingDepth >= ownnesting::maxDepth)
        {
            makePlaceholder (index, *c, nestedTooDeep);
            continue;
        }

        loadSlotPlugin (index, loadable, fm,
                        [this, index, bypass, recvMidi, mix, gain, state, onRestored] (bool ok, const juce::String&)
                        {
                            if (! ok)
                                return;
                            auto& slot = slots[(size_t) index];
                            juce::MemoryBlock block;
                            if (decodeStoredState (state, block))
                                lendSlots (
                                    [index, &block] (const auto& instances)
                                    {
                                        if (auto* instance = instances[(size_t) index])
                                            instance->setStateInformation (block.getData (), (int) block.getSize ());
                                    });
                            slot.bypass = bypass;
                            slot.recvMidi = recvMidi;
                            slot.mix = mix;
                            slot.gain = gain;
                            ++version;
                            if (onRestored)
                                onRestored ();
                        });
    }
}

void FxChain::readGeneratorXml (const juce::XmlElement& e, juce::AudioPluginFormatManager& fm,
                                std::function<void ()> onRestored)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool bypass = e.getIntAttribute ("bypass") != 0;
    generator.bypass = bypass;
    if (generator.name.isNotEmpty () || generator.instance != nullptr || generator.refused)
        unloadGenerator ();
    const auto file = e.getStringAttribute ("file");
    if (! existingFile (file))
        return;

    juce::String loadable;
    auto refusal = refusalFor (file, e.getStringAttribute ("name"), fm, loadable);
    juce::PluginDescription desc;
    if (refusal.isEmpty () && findDescription (loadable, fm, desc) && ownnesting::isOwnPlugin (desc)
        && nestingDepth >= ownnesting::maxDepth)
        refusal = nestedTooDeep;
    if (refusal.isNotEmpty ())
    {
        generator.refused = true;
        generator.file = file;
        generator.name = e.getStringAttribute ("name");
        generator.savedState = e.getStringAttribute ("state");
        generator.notice = refusal;
        juce::Logger::writeToLog ("MIDI generator (" + file + "): " + refusal);
        ++generator.version;
        return;
    }

    const auto state = e.getStringAttribute ("state");
    loadGeneratorPlugin (loadable, fm,
                         [this, bypass, state, onRestored] (bool ok, const juce::String&)
                         {
                             if (! ok)
                                 return;
                             juce::MemoryBlock block;
                             if (decodeStoredState (state, block))
                                 lendGenerator (
                                     [&block] (juce::AudioPluginInstance* instance)
                                     {
                                         if (instance != nullptr)
                                             instance->setStateInformation (block.getData (), (int) block.getSize ());
                                     });
                             generator.bypass = bypass;
                             ++generator.version;
                             if (onRestored)
                                 onRestored ();
                         });
}

} // namespace quirkstave
