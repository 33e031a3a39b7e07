#include "processor/FxChain.h"

#include <cmath>

namespace
{
constexpr float maxGain = 16.0f; // +24 dB, far beyond what the mixer offers

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

juce::String displayNameOf (const juce::String& path)
{
    return fileNameOf (path).upToLastOccurrenceOf (".", false, false);
}

void applyGain (juce::AudioBuffer<float>& b, int channels, float g)
{
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::multiply (b.getWritePointer (c), g, b.getNumSamples ());
}

bool existingFile (const juce::String& path)
{
    return path.isNotEmpty () && juce::File::isAbsolutePath (path)
           && (juce::File (path).existsAsFile () || juce::File (path).isDirectory ());
}
} // namespace

void FxChain::FxLearnGesture::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (target != nullptr)
    {
        int expected = -1;
        target->compare_exchange_strong (expected, slot * 100000 + parameterIndex);
    }
}

FxChain::FxChain ()
{
    for (int i = 0; i < numSlots; ++i)
        learnListeners[(size_t) i].slot = i;
}

FxChain::~FxChain ()
{
    alive->store (false);
    generator.alive->store (false);
    for (int i = 0; i < numSlots; ++i)
        if (auto* p = learnAttached[(size_t) i])
            p->removeListener (&learnListeners[(size_t) i]);
}

float FxChain::sanitiseGain (double value) noexcept
{
    if (! std::isfinite (value))
        return 1.0f;
    return (float) juce::jlimit (0.0, (double) maxGain, value);
}

float FxChain::sanitiseMix (double value) noexcept
{
    if (! std::isfinite (value))
        return 1.0f;
    return (float) juce::jlimit (0.0, 1.0, value);
}

void FxChain::enter (juce::SpinLock& l)
{
    for (int i = 0; i < 21; ++i)
        if (l.tryEnter ())
            return;
    while (! l.tryEnter ())
        juce::Thread::yield ();
}

bool FxChain::findDescription (const juce::String& file, juce::AudioPluginFormatManager& fm,
                               juce::PluginDescription& out)
{
    for (auto* format : fm.getFormats ())
    {
        if (! format->fileMightContainThisPluginType (file))
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, file);
        if (! found.isEmpty ())
        {
            out = *found[0];
            return true;
        }
    }
    return false;
}

void FxChain::loadSlotPlugin (int slot, const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb)
{
    if (slot < 0 || slot >= numSlots)
    {
        if (cb)
            cb (false, "bad slot");
        return;
    }
    juce::PluginDescription desc;
    if (! findDescription (file, fm, desc))
    {
        if (cb)
            cb (false, "No plugin found in " + fileNameOf (file));
        return;
    }
    const auto token = ++loadGeneration[(size_t) slot];
    auto aliveFlag = alive;
    fm.createPluginInstanceAsync (desc, sampleRate > 0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512,
                                  [this, slot, cb, file, aliveFlag,
                                   token] (std::unique_ptr<juce::AudioPluginInstance> inst, const juce::String& error)
                                  {
                                      if (! aliveFlag->load () || loadGeneration[(size_t) slot].load () != token)
                                          return; // the instance dies with this scope
                                      if (inst == nullptr)
                                      {
                                          if (cb)
                                              cb (false, error);
                                          return;
                                      }
                                      inst->setPlayConfigDetails (2, 2, sampleRate, blockSize);
                                      if (prepared)
                                      {
                                          inst->setRateAndBufferSizeDetails (sampleRate, blockSize);
                                          inst->prepareToPlay (sampleRate, blockSize);
                                      }
                                      if (onSlotWillChange)
                                          onSlotWillChange (slot);
                                      auto& s = slots[(size_t) slot];
                                      enter (lock);
                                      std::swap (s.instance, inst);
                                      lock.exit ();
                                      inst.reset ();
                                      s.name = s.instance->getPluginDescription ().name;
                                      s.file = file;
                                      s.missing = false;
                                      s.savedState.clear ();
                                      s.bypass = false;
                                      s.recvMidi = false;
                                      s.mix = 1.0f;
                                      s.gain = 1.0f;
                                      ++version;
                                      if (cb)
                                          cb (true, {});
                                  });
}

void FxChain::loadGeneratorPlugin (const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb)
{
    juce::PluginDescription desc;
    if (! findDescription (file, fm, desc))
    {
        if (cb)
            cb (false, "No plugin found in " + fileNameOf (file));
        return;
    }
    auto aliveFlag = generator.alive;
    fm.createPluginInstanceAsync (
        desc, sampleRate > 0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512,
        [this, cb, file, aliveFlag] (std::unique_ptr<juce::AudioPluginInstance> inst, const juce::String& error)
        {
            if (! aliveFlag->load ())
                return;
            if (inst == nullptr)
            {
                if (cb)
                    cb (false, error);
                return;
            }
            auto& g = generator;
            inst->setPlayConfigDetails (2, 2, g.sampleRate, g.blockSize);
            if (g.prepared)
            {
                inst->setRateAndBufferSizeDetails (g.sampleRate, g.blockSize);
                inst->prepareToPlay (g.sampleRate, g.blockSize);
            }
            if (g.instance != nullptr && g.onWillChange)
                g.onWillChange ();
            enter (g.lock);
            std::swap (g.instance, inst);
            g.lock.exit ();
            inst.reset ();
            g.name = g.instance->getPluginDescription ().name;
            g.file = file;
            g.bypass = false;
            ++g.version;
            if (cb)
                cb (true, {});
        });
}

void FxChain::emptySlot (int slot)
{
    auto& s = slots[(size_t) slot];
    if (auto* p = learnAttached[(size_t) slot])
    {
        p->removeListener (&learnListeners[(size_t) slot]);
        learnAttached[(size_t) slot] = nullptr;
    }
    if (onSlotWillChange)
        onSlotWillChange (slot);
    std::unique_ptr<juce::AudioPluginInstance> old;
    enter (lock);
    std::swap (old, s.instance);
    lock.exit ();
    old.reset ();
    s.name.clear ();
    s.file.clear ();
    s.missing = false;
    s.savedState.clear ();
    ++version;
}

void FxChain::unloadSlot (int slot)
{
    if (slot >= 0 && slot < numSlots)
        emptySlot (slot);
}

void FxChain::unloadGenerator ()
{
    auto& g = generator;
    if (g.instance == nullptr && g.name.isEmpty ())
        return;
    if (g.onWillChange)
        g.onWillChange ();
    std::unique_ptr<juce::AudioPluginInstance> old;
    enter (g.lock);
    std::swap (old, g.instance);
    g.lock.exit ();
    old.reset ();
    g.name.clear ();
    g.file.clear ();
    ++g.version;
}

void FxChain::prepareToPlay (double rate, int block)
{
    sampleRate = rate;
    blockSize = juce::jmax (block, 16);
    if (dry.getNumSamples () != blockSize || dry.getNumChannels () != 2)
    {
        dry.setSize (2, blockSize);
        dry.clear ();
    }
    if (scratchMidi.data.size () < 65536)
        scratchMidi.ensureSize (65536);
    enter (lock);
    for (auto& s : slots)
        if (s.instance != nullptr)
        {
            s.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            s.instance->prepareToPlay (sampleRate, blockSize);
        }
    lock.exit ();
    prepared = true;
}

void FxChain::releaseResources ()
{
    enter (lock);
    for (auto& s : slots)
        if (s.instance != nullptr)
            s.instance->releaseResources ();
    lock.exit ();
    prepared = false;
}

void FxChain::prepareGenerator (double rate, int block)
{
    auto& g = generator;
    g.sampleRate = rate;
    const int size = juce::jmax (block, 16);
    if (size != g.blockSize || g.scratch.getNumSamples () != size)
    {
        g.blockSize = size;
        g.scratch.setSize (2, (size + 3) & ~3);
        g.scratch.clear ();
    }
    enter (g.lock);
    if (g.instance != nullptr)
    {
        g.instance->setRateAndBufferSizeDetails (g.sampleRate, g.blockSize);
        g.instance->prepareToPlay (g.sampleRate, g.blockSize);
    }
    g.lock.exit ();
    g.prepared = true;
}

void FxChain::releaseGenerator ()
{
    auto& g = generator;
    enter (g.lock);
    if (g.instance != nullptr)
        g.instance->releaseResources ();
    g.lock.exit ();
    g.prepared = false;
}

int FxChain::computeLatency (bool waitForLock, int fallback)
{
    if (waitForLock)
        enter (lock);
    else if (! lock.tryEnter ())
        return fallback;
    int sum = 0;
    for (auto& s : slots)
        if (s.instance != nullptr && ! s.bypass.load ())
            sum += s.instance->getLatencySamples ();
    lock.exit ();
    return sum;
}

bool FxChain::anySlotWantsMidi () const noexcept
{
    for (auto& s : slots)
        if (s.recvMidi.load (std::memory_order_relaxed) && ! s.bypass.load (std::memory_order_relaxed))
            return true;
    return false;
}

void FxChain::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead,
                            const juce::MidiBuffer* midi)
{
    const int channels = juce::jmin (buffer.getNumChannels (), 2);
    const float inGain = generatorGain.load (std::memory_order_relaxed);
    if (inGain != 1.0f)
        applyGain (buffer, buffer.getNumChannels (), inGain);

    if (lock.tryEnter ())
    {
        const int n = buffer.getNumSamples ();
        if (n <= blockSize && channels > 0)
        {
            for (auto& s : slots)
            {
                if (s.instance == nullptr || s.bypass.load (std::memory_order_relaxed))
                    continue;
                for (int c = 0; c < channels; ++c)
                    dry.copyFrom (c, 0, buffer, c, 0, n);
                s.instance->setPlayHead (playHead);
                scratchMidi.clear ();
                if (midi != nullptr && s.recvMidi.load (std::memory_order_relaxed))
                    for (const auto m : *midi)
                        if (m.samplePosition >= 0)
                            scratchMidi.addEvent (m.data, m.numBytes, m.samplePosition);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers (), channels, n);
                s.instance->processBlock (view, scratchMidi);
                const float mix = s.mix.load (std::memory_order_relaxed);
                if (mix < 0.999f)
                    for (int c = 0; c < channels; ++c)
                    {
                        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), mix, n);
                        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (c),
                                                                      dry.getReadPointer (c), 1.0f - mix, n);
                    }
                const float g = s.gain.load (std::memory_order_relaxed);
                if (g != 1.0f)
                    applyGain (view, channels, g);
            }
        }
        lock.exit ();
    }

    const float outGain = masterGain.load (std::memory_order_relaxed);
    if (outGain != 1.0f)
        applyGain (buffer, buffer.getNumChannels (), outGain);
}

void FxChain::processGenerator (juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, int numSamples)
{
    auto& g = generator;
    if (g.bypass.load (std::memory_order_relaxed) || ! g.lock.tryEnter ())
        return;
    if (g.instance != nullptr && numSamples > 0 && numSamples <= g.blockSize)
    {
        juce::AudioBuffer<float> view (g.scratch.getArrayOfWritePointers (), 2, numSamples);
        view.clear ();
        g.instance->setPlayHead (playHead);
        g.instance->processBlock (view, midi);
        g.lastProcessedMs = juce::Time::getMillisecondCounter ();
    }
    g.lock.exit ();
}

std::unique_ptr<juce::XmlElement> FxChain::writeXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("FxChain");
    e->setAttribute ("masterGain", (double) masterGain.load ());
    e->setAttribute ("generatorGain", (double) generatorGain.load ());
    enter (lock);
    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = slots[(size_t) i];
        const bool placeholder = s.missing && s.file.isNotEmpty ();
        if (s.instance == nullptr && ! placeholder)
            continue;
        auto* c = e->createNewChildElement ("Slot");
        c->setAttribute ("index", i);
        c->setAttribute ("file", s.file);
        c->setAttribute ("name", s.name);
        c->setAttribute ("bypass", s.bypass.load () ? "1" : "0");
        c->setAttribute ("recvMidi", s.recvMidi.load () ? "1" : "0");
        c->setAttribute ("mix", (double) s.mix.load ());
        c->setAttribute ("gain", (double) s.gain.load ());
        if (s.instance != nullptr)
        {
            juce::MemoryBlock state;
            s.instance->getStateInformation (state);
            c->setAttribute ("state", state.toBase64Encoding ());
        }
        else
        {
            c->setAttribute ("state", s.savedState);
        }
    }
    lock.exit ();
    return e;
}

std::unique_ptr<juce::XmlElement> FxChain::writeGeneratorXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("MidiGenerator");
    e->setAttribute ("bypass", generator.bypass.load () ? "1" : "0");
    if (generator.instance != nullptr)
    {
        e->setAttribute ("file", generator.file);
        e->setAttribute ("name", generator.name);
        juce::MemoryBlock state;
        enter (generator.lock);
        generator.instance->getStateInformation (state);
        generator.lock.exit ();
        e->setAttribute ("state", state.toBase64Encoding ());
    }
    return e;
}

void FxChain::readXml (const juce::XmlElement& e, juce::AudioPluginFormatManager& fm, std::function<void ()> onRestored)
{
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
        auto& s = slots[(size_t) index];

        if (! existingFile (file))
        {
            ++loadGeneration[(size_t) index]; // an earlier load of this slot must not land over it
            s.missing = true;
            s.file = file;
            s.name = c->getStringAttribute ("name");
            s.savedState = state;
            s.bypass = bypass;
            s.recvMidi = recvMidi;
            s.mix = mix;
            s.gain = gain;
            if (onMissingPlugin)
                onMissingPlugin (index, s.name.isNotEmpty () ? s.name : displayNameOf (file));
            ++version;
            continue;
        }

        loadSlotPlugin (index, file, fm,
                        [this, index, bypass, recvMidi, mix, gain, state, onRestored] (bool ok, const juce::String&)
                        {
                            if (! ok)
                                return;
                            auto& slot = slots[(size_t) index];
                            juce::MemoryBlock block;
                            if (block.fromBase64Encoding (state) && block.getSize () > 0)
                            {
                                enter (lock);
                                slot.instance->setStateInformation (block.getData (), (int) block.getSize ());
                                lock.exit ();
                            }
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
    const bool bypass = e.getIntAttribute ("bypass") != 0;
    generator.bypass = bypass;
    if (generator.name.isNotEmpty () || generator.instance != nullptr)
        unloadGenerator ();
    const auto file = e.getStringAttribute ("file");
    if (! existingFile (file))
        return;
    const auto state = e.getStringAttribute ("state");
    loadGeneratorPlugin (file, fm,
                         [this, bypass, state, onRestored] (bool ok, const juce::String&)
                         {
                             if (! ok)
                                 return;
                             juce::MemoryBlock block;
                             if (block.fromBase64Encoding (state) && block.getSize () > 0)
                             {
                                 enter (generator.lock);
                                 generator.instance->setStateInformation (block.getData (), (int) block.getSize ());
                                 generator.lock.exit ();
                             }
                             generator.bypass = bypass;
                             ++generator.version;
                             if (onRestored)
                                 onRestored ();
                         });
}
