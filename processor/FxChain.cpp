#include "processor/FxChain.h"

#include <cmath>

namespace quirkstave
{

namespace
{
constexpr float maxGain = 16.0f; // +24 dB, far beyond what the mixer offers

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}


void applyGain (juce::AudioBuffer<float>& b, int channels, float g)
{
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::multiply (b.getWritePointer (c), g, b.getNumSamples ());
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
    const int size = juce::jmax (block, 16);
    // The block may be running the generator with this scratch: resize only under its lock.
    enter (g.lock);
    g.sampleRate = rate;
    if (size != g.blockSize || g.scratch.getNumSamples () < size)
    {
        g.blockSize = size;
        g.scratch.setSize (2, (size + 3) & ~3);
        g.scratch.clear ();
    }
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

} // namespace quirkstave
