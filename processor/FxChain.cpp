/*
 * Runs a row of effect plug-ins in series over each block and one generator plug-in over the
 * block's MIDI, and exchanges them while audio runs. A load finds the description, has the
 * instance created, then lands it: setup and state go in while nobody else sees the instance, and
 * a spin lock covers the swap. The block only tries that lock and skips the plug-ins when it is
 * taken or when instances are lent out. Load counters drop loads overtaken by a newer load or an
 * unload, prepare counters reveal a changed rate, and shared alive flags stop callbacks that
 * outlive the chain.
 */
#include "processor/FxChain.h"

#include "hosting/PluginLocations.h"
#include "model/ThreadContract.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quirkstave
{

namespace
{
juce::String fileNameOf (const juce::String& path)
{
    // Cuts after the last backslash, then after the last slash, so paths of either style work:
    // "C:\FX\Echo.vst3" gives "Echo.vst3", and a name without separators comes back whole.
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
        // Only the first gesture after arming gets in: once the target holds a code, the expected
        // -1 no longer matches. Slot 2 with parameter 37 is stored as 200037, which splits back
        // without doubt while parameter indices stay below 100000.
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
    // The flags fall first, so landings, timers and posted messages that still hold them return
    // before touching this object. The listeners are members, so the instances must let go of them
    // before they are destroyed.
    alive->store (false);
    generator.alive->store (false);
    for (int i = 0; i < numSlots; ++i)
        detachLearn (i);
}

void FxChain::armLearn ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Arming twice starts over: the earlier listeners come off, and the -1 below opens the target
    // to the next first gesture.
    disarmLearn ();
    learnTarget.store (-1);
    learning = true;
    for (int i = 0; i < numSlots; ++i)
        if (auto* instance = slots[(size_t) i].instance.get ())
        {
            auto& listener = learnListeners[(size_t) i];
            listener.target = &learnTarget;
            instance->addListener (&listener);
            // Remembers which instance got the listener, so that a later detach can tell it from
            // another one that has since landed in the same slot.
            learnAttached[(size_t) i] = instance;
        }
}

void FxChain::disarmLearn ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The learn target keeps its value, so a gesture caught before the disarm can still be read
    // after it.
    learning = false;
    for (int i = 0; i < numSlots; ++i)
    {
        auto& listener = learnListeners[(size_t) i];
        listener.target = nullptr;
        // An instance taken out of its slot meanwhile is gone; its listener went with it.
        if (auto* p = learnAttached[(size_t) i]; p != nullptr && p == slots[(size_t) i].instance.get ())
            p->removeListener (&listener);
        learnAttached[(size_t) i] = nullptr;
    }
}

// For example 8.0 stays 8.0, while -0.5, NaN and 1e300 each become 1.0.
float FxChain::sanitiseGain (double value) noexcept
{
    // A level louder than the mixer offers is still the sketch's own; only one no float holds,
    // or a negative one, is refused.
    if (! std::isfinite (value) || value < 0.0 || value > (double) std::numeric_limits<float>::max ())
        return 1.0f;
    return (float) value;
}

float FxChain::sanitiseMix (double value) noexcept
{
    // Tested before the clamp, which has no useful answer for NaN: that gives the full effect,
    // while 1.4 becomes 1.0 and -0.2 becomes 0.0.
    if (! std::isfinite (value))
        return 1.0f;
    return (float) juce::jlimit (0.0, 1.0, value);
}

// Takes the lock however long it is held: 21 quick tries, then a yield between tries. For threads
// that may wait; the block uses tryEnter instead. The spin lock is not re-entrant, so calling this
// with the lock already held would hang.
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
    // The first format that finds a type in the file wins, and of a file with several types the
    // first one is taken.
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

const char* const FxChain::notInPluginFolder = "Not loaded: plug-ins named by a sketch load only from the VST3 "
                                               "and CLAP folders, the plug-in scan folders or the scanned list";
const char* const FxChain::nestedTooDeep = "Not loaded: Quirkstave hosts itself only one level deep";

// An empty result means the file may load, and the path to open is then in loadable; otherwise the
// result is the notice that says why not.
juce::String FxChain::refusalFor (const juce::String& file, const juce::String& name, juce::AudioPluginFormatManager&,
                                  juce::String& loadable)
{
    // Decided before the file is opened: looking inside a bundle already runs its code.
    // The CLAP folders too: an effect or a generator may come in either format.
    auto folders = pluginlocations::allowedFolders ();
    for (const auto& folder : pluginlocations::standardClapFolders ())
        folders.addIfNotAlreadyThere (folder);
    loadable = pluginlocations::resolve (file, name, folders, scannedPlugins);
    return loadable.isEmpty () ? juce::String (notInPluginFolder) : juce::String ();
}

void FxChain::createInstance (const juce::PluginDescription& desc, juce::AudioPluginFormatManager& fm, double rate,
                              int block, Creation completion)
{
    if (! ownnesting::isOwnPlugin (desc))
    {
        // The completion runs later, after this call has returned; the branch below keeps to the
        // same order by posting a message.
        fm.createPluginInstanceAsync (desc, rate, block, std::move (completion));
        return;
    }
    // Our own plug-in is made here, synchronously on the message thread, so that the new instance
    // learns how deep it sits while it is constructed.
    const int depth = nestingDepth + 1;
    auto aliveFlag = alive;
    // The format manager is captured by reference, so it must still exist when the message runs.
    // The alive flag is a shared copy and can be read even after the chain is gone.
    juce::MessageManager::callAsync (
        [&fm, desc, rate, block, depth, aliveFlag, completion]
        {
            if (! aliveFlag->load ())
                return;
            juce::String error;
            std::unique_ptr<juce::AudioPluginInstance> instance;
            {
                // The depth applies only while the instance is constructed; the inner block ends
                // it before the completion runs.
                const ownnesting::ScopedCreation scope (depth);
                instance = fm.createPluginInstance (desc, rate, block, error);
            }
            completion (std::move (instance), error);
        });
}

void FxChain::restoreState (juce::AudioPluginInstance& instance, const StoredSlot& stored)
{
    juce::MemoryBlock block;
    // A stored state that does not decode leaves the instance with the settings it was created
    // with.
    if (decodeStoredState (stored.state, block))
        instance.setStateInformation (block.getData (), (int) block.getSize ());
}

// One load on its way into a slot, shared by the creation callback and the retry timer. Its flags
// let land() be entered again and again while the state is restored once and the change is
// announced once.
struct FxChain::Landing
{
    int slot = 0;
    juce::uint64 token = 0;
    juce::String file;
    LoadCallback callback;
    std::shared_ptr<std::atomic<bool>> alive;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // Starts at the largest value, which differs from a real prepare count, so the first pass sets
    // the instance up.
    juce::uint64 readyFor = ~(juce::uint64) 0; // the prepare count the instance was set up for
    bool announced = false;
    std::shared_ptr<const StoredSlot> restore;
    bool restored = false;
};

void FxChain::loadSlotPlugin (int slot, const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb)
{
    loadSlot (slot, file, fm, std::move (cb), nullptr);
}

void FxChain::loadSlot (int slot, const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb,
                        std::shared_ptr<const StoredSlot> restore)
{
    if (slot < 0 || slot >= numSlots)
    {
        if (cb)
            cb (false, "bad slot");
        return;
    }
    // The user's own choice is looked into wherever it lies; a sketch's file was checked against
    // the plug-in folders before it came here.
    const juce::String& loadable = file;
    juce::PluginDescription desc;
    if (! findDescription (loadable, fm, desc))
    {
        if (cb)
            cb (false, "No plugin found in " + fileNameOf (file));
        return;
    }
    // The new instance would sit one level below this chain, so a chain already at the limit
    // refuses our own plug-in; other plug-ins are not affected.
    if (ownnesting::isOwnPlugin (desc) && nestingDepth >= ownnesting::maxDepth)
    {
        if (cb)
            cb (false, nestedTooDeep);
        return;
    }
    auto landing = std::make_shared<Landing> ();
    landing->slot = slot;
    // The newest load owns the slot. If loads 5 and 6 are both under way, number 5 finds the
    // counter at 6 and drops out, whichever of them is created first. A file without a plug-in
    // returned above, so it does not cancel an earlier load.
    landing->token = ++loadGeneration[(size_t) slot];
    landing->file = loadable;
    landing->callback = std::move (cb);
    landing->alive = alive;
    landing->restore = std::move (restore);
    // Before the first prepare there is no rate yet, so the creation gets 44100 Hz and 512
    // samples; land() sets the instance up again from the current values.
    createInstance (desc, fm, sampleRate > 0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512,
                    [this, landing] (std::unique_ptr<juce::AudioPluginInstance> inst, const juce::String& error)
                    {
                        // The alive flag has to be read first, because the counter belongs to the
                        // chain. An overtaken load ends without its callback being called.
                        if (! landing->alive->load ()
                            || loadGeneration[(size_t) landing->slot].load () != landing->token)
                            return; // the instance dies with this scope
                        if (inst == nullptr)
                        {
                            if (landing->callback)
                                landing->callback (false, error);
                            return;
                        }
                        landing->instance = std::move (inst);
                        land (landing);
                    });
}

void FxChain::land (std::shared_ptr<Landing> p)
{
    // Each pass does one piece of work and then reads the shared values afresh, since a prepare
    // may have run meanwhile. Undisturbed, a sketch's plug-in takes three passes (set up, restore,
    // swap) and a user's choice takes two. The limit of eight keeps a stream of prepares from
    // holding the message thread here; the timer below carries on.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (! p->alive->load () || loadGeneration[(size_t) p->slot].load () != p->token)
            return;
        if (! lock.tryEnter ())
            break;
        // These values are copied under one lock, so rate, block size and count belong to the same
        // prepare.
        const bool busy = lent > 0;
        const bool isPrepared = prepared;
        const double rate = sampleRate;
        const int block = blockSize;
        const auto count = prepareCount;
        lock.exit ();
        if (busy)
            break;

        if (p->readyFor != count)
        {
            // Outside the lock, so a plug-in that wants the message thread (this one) never stalls
            // a prepare that holds it; the count is checked again before the swap.
            p->instance->setPlayConfigDetails (2, 2, rate, block);
            if (isPrepared)
            {
                p->instance->setRateAndBufferSizeDetails (rate, block);
                p->instance->prepareToPlay (rate, block);
            }
            // If the instance was set up for count 4 and a prepare has since made it 5, the next
            // pass sets it up again.
            p->readyFor = count;
            continue;
        }
        if (p->restore != nullptr && ! p->restored)
        {
            // Still ours alone: the sketch's state goes in before a block or a save can see it.
            restoreState (*p->instance, *p->restore);
            // Marked before the next pass, so a later prepare sets the instance up again but does
            // not write the state a second time.
            p->restored = true;
            continue;
        }

        if (! p->announced)
        {
            // The announcement goes out once per landing, with no lock held and the previous
            // instance still in its slot, even if the swap then has to be retried.
            p->announced = true;
            if (onSlotWillChange)
                onSlotWillChange (p->slot);
        }
        // Asked for before the lock, so that no call into the plug-in happens while the block is
        // kept out.
        const auto name = p->instance->getPluginDescription ().name;
        const auto* restore = p->restore.get ();
        if (! lock.tryEnter ())
            break;
        // Checked again under the lock that also covers the swap: a prepare that slipped in since
        // the copy would otherwise leave an instance in the slot set up for the old rate.
        if (lent > 0 || prepareCount != count)
        {
            lock.exit ();
            continue;
        }
        auto& s = slots[(size_t) p->slot];
        // Only pointers change places here; the previous instance moves into the landing, and its
        // destructor, which may be slow, runs after the lock is released.
        std::swap (s.instance, p->instance);
        s.name = name;
        s.file = p->file;
        s.missing = false;
        s.pending = false;
        s.savedState.clear ();
        s.notice.clear ();
        // A sketch's plug-in takes its stored settings. One chosen by the user starts switched on,
        // without MIDI, fully wet and at unity gain, whatever the slot held before.
        s.bypass = restore != nullptr && restore->bypass;
        s.recvMidi = restore != nullptr && restore->recvMidi;
        s.mix = restore != nullptr ? restore->mix : 1.0f;
        s.gain = restore != nullptr ? restore->gain : 1.0f;
        lock.exit ();
        // A learn armed over the previous instance listens to it no more: it is about to go.
        if (learnAttached[(size_t) p->slot] == p->instance.get ())
            detachLearn (p->slot);
        p->instance.reset (); // the previous instance: lent to nobody, deleted after the lock
        ++version;
        if (p->callback)
            p->callback (true, {});
        return;
    }
    // The slots are busy: land in a moment, from the message thread, rather than wait here.
    juce::Timer::callAfterDelay (2,
                                 [this, p]
                                 {
                                     if (p->alive->load ())
                                         land (p);
                                 });
}

// The generator's counterpart of Landing. It needs no slot number, and its token and alive flag
// come from the generator, so slot loads and generator loads do not cancel each other.
struct FxChain::GeneratorLanding
{
    juce::uint64 token = 0;
    juce::String file;
    LoadCallback callback;
    std::shared_ptr<std::atomic<bool>> alive;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::uint64 readyFor = ~(juce::uint64) 0;
    bool announced = false;
    std::shared_ptr<const StoredSlot> restore;
    bool restored = false;
};

void FxChain::loadGeneratorPlugin (const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb)
{
    loadGenerator (file, fm, std::move (cb), nullptr);
}

void FxChain::loadGenerator (const juce::String& file, juce::AudioPluginFormatManager& fm, LoadCallback cb,
                             std::shared_ptr<const StoredSlot> restore)
{
    // The user's own choice is looked into wherever it lies; a sketch's file was checked against
    // the plug-in folders before it came here.
    const juce::String& loadable = file;
    juce::PluginDescription desc;
    if (! findDescription (loadable, fm, desc))
    {
        if (cb)
            cb (false, "No plugin found in " + fileNameOf (file));
        return;
    }
    if (ownnesting::isOwnPlugin (desc) && nestingDepth >= ownnesting::maxDepth)
    {
        if (cb)
            cb (false, nestedTooDeep);
        return;
    }
    auto landing = std::make_shared<GeneratorLanding> ();
    landing->token = ++generator.loadGeneration;
    landing->file = loadable;
    landing->callback = std::move (cb);
    landing->alive = generator.alive;
    landing->restore = std::move (restore);
    // The chain's rate and block size serve the creation only; landGenerator() sets the instance
    // up for the generator's own values.
    createInstance (desc, fm, sampleRate > 0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512,
                    [this, landing] (std::unique_ptr<juce::AudioPluginInstance> inst, const juce::String& error)
                    {
                        if (! landing->alive->load () || generator.loadGeneration.load () != landing->token)
                            return;
                        if (inst == nullptr)
                        {
                            if (landing->callback)
                                landing->callback (false, error);
                            return;
                        }
                        landing->instance = std::move (inst);
                        landGenerator (landing);
                    });
}

// Goes through the same steps as land(), in the same order, but under the generator's lock and
// with its lent and prepare counts. A slot that is lent out therefore does not hold up a
// generator, nor the other way round.
void FxChain::landGenerator (std::shared_ptr<GeneratorLanding> p)
{
    auto& g = generator;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (! p->alive->load () || g.loadGeneration.load () != p->token)
            return;
        if (! g.lock.tryEnter ())
            break;
        const bool busy = g.lent > 0;
        const bool isPrepared = g.prepared;
        const double rate = g.sampleRate;
        const int block = g.blockSize;
        const auto count = g.prepareCount;
        g.lock.exit ();
        if (busy)
            break;

        if (p->readyFor != count)
        {
            p->instance->setPlayConfigDetails (2, 2, rate, block);
            if (isPrepared)
            {
                p->instance->setRateAndBufferSizeDetails (rate, block);
                p->instance->prepareToPlay (rate, block);
            }
            p->readyFor = count;
            continue;
        }
        if (p->restore != nullptr && ! p->restored)
        {
            restoreState (*p->instance, *p->restore);
            p->restored = true;
            continue;
        }

        if (! p->announced)
        {
            p->announced = true;
            // Announced only when there is an instance to replace; a first generator lands without
            // this call.
            if (g.instance != nullptr && g.onWillChange)
                g.onWillChange ();
        }
        const auto name = p->instance->getPluginDescription ().name;
        if (! g.lock.tryEnter ())
            break;
        if (g.lent > 0 || g.prepareCount != count)
        {
            g.lock.exit ();
            continue;
        }
        std::swap (g.instance, p->instance);
        g.name = name;
        g.file = p->file;
        g.refused = false;
        g.pending = false;
        g.savedState.clear ();
        g.notice.clear ();
        g.bypass = p->restore != nullptr && p->restore->bypass;
        g.lock.exit ();
        p->instance.reset ();
        ++g.version;
        if (p->callback)
            p->callback (true, {});
        return;
    }
    juce::Timer::callAfterDelay (2,
                                 [this, p]
                                 {
                                     if (p->alive->load ())
                                         landGenerator (p);
                                 });
}

// The slot number must be in range; unloadSlot() checks it before coming here.
void FxChain::emptySlot (int slot)
{
    ++loadGeneration[(size_t) slot]; // a load on its way no longer lands here
    auto& s = slots[(size_t) slot];
    // Must come before the swap, while the remembered instance still exists to take its listener
    // off.
    detachLearn (slot);
    if (onSlotWillChange)
        onSlotWillChange (slot);
    std::unique_ptr<juce::AudioPluginInstance> old;
    enter (lock);
    std::swap (old, s.instance);
    // Whoever borrowed the instances holds plain pointers to them, so deleting one now would pull
    // it away in the middle of a call. It waits in the retired list, old becomes null, and the
    // reset below then does nothing.
    const bool stillLent = lent > 0 && old != nullptr;
    if (stillLent)
        retired.push_back (std::move (old)); // a prepare on another thread is still calling it
    s.name.clear ();
    s.file.clear ();
    s.missing = false;
    s.pending = false;
    s.savedState.clear ();
    s.notice.clear ();
    lock.exit ();
    old.reset ();
    if (stillLent)
        retireLater ();
    ++version;
}

void FxChain::detachLearn (int slot)
{
    // The entry is cleared as it is read, so a second detach finds null and does nothing.
    if (auto* p = std::exchange (learnAttached[(size_t) slot], nullptr))
        p->removeListener (&learnListeners[(size_t) slot]);
}

void FxChain::retireLater ()
{
    auto aliveFlag = alive;
    juce::MessageManager::callAsync (
        [this, aliveFlag]
        {
            if (aliveFlag->load ())
                collectRetired ();
        });
}

void FxChain::collectRetired ()
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> dead, deadGenerators;
    enter (lock);
    // Nothing lent means no borrower can still hold a retired instance. The list is emptied under
    // the lock, but the instances are destroyed after it is released, so their destructors do not
    // keep the block out.
    if (lent == 0)
        dead.swap (retired);
    bool again = ! retired.empty ();
    lock.exit ();
    // The first lock is already released: the two are taken one after the other, not nested, so
    // there is no lock order to keep.
    enter (generator.lock);
    if (generator.lent == 0)
        deadGenerators.swap (generator.retired);
    again = again || ! generator.retired.empty ();
    generator.lock.exit ();
    dead.clear ();
    deadGenerators.clear ();
    if (again)
    {
        // Something is still lent, so look again in 2 ms; the chain of timers ends once both lists
        // are empty.
        auto aliveFlag = alive;
        juce::Timer::callAfterDelay (2,
                                     [this, aliveFlag]
                                     {
                                         if (aliveFlag->load ())
                                             collectRetired ();
                                     });
    }
}

void FxChain::unloadSlot (int slot)
{
    if (slot >= 0 && slot < numSlots)
        emptySlot (slot);
}

void FxChain::unloadGenerator ()
{
    auto& g = generator;
    // Counted even when no generator is loaded, because the early return below must still cancel a
    // load on its way.
    ++g.loadGeneration;
    if (g.instance == nullptr && g.name.isEmpty () && ! g.refused && ! g.pending)
        return;
    if (g.onWillChange)
        g.onWillChange ();
    std::unique_ptr<juce::AudioPluginInstance> old;
    enter (g.lock);
    std::swap (old, g.instance);
    const bool stillLent = g.lent > 0 && old != nullptr;
    if (stillLent)
        g.retired.push_back (std::move (old));
    g.name.clear ();
    g.file.clear ();
    g.refused = false;
    g.pending = false;
    g.savedState.clear ();
    g.notice.clear ();
    g.lock.exit ();
    old.reset ();
    if (stillLent)
        retireLater ();
    ++g.version;
}

void FxChain::prepareToPlay (double rate, int block)
{
    // Very small blocks are rounded up, so a host asking for 8 samples gets plug-ins prepared for
    // 16.
    const int size = juce::jmax (block, 16);
    enter (lock);
    sampleRate = rate;
    blockSize = size;
    if (dry.getNumSamples () != blockSize || dry.getNumChannels () != 2)
    {
        // Sized here, under the lock, so that the block can copy into it without allocating.
        dry.setSize (2, blockSize);
        dry.clear ();
    }
    // Reserves room for the events that the block copies for each slot.
    if (scratchMidi.data.size () < 65536)
        scratchMidi.ensureSize (65536);
    prepared = true;
    // Raised under the same lock as the new values: a landing that sees the old count also saw the
    // old rate, and its check before the swap sends it back to set up again.
    ++prepareCount;
    lock.exit ();
    // A plug-in may wait for the message thread here, so no lock is held: the message thread may
    // be landing another plug-in meanwhile, and that one prepares itself as it lands.
    lendSlots (
        [rate, size] (const auto& instances)
        {
            for (auto* instance : instances)
                if (instance != nullptr)
                {
                    instance->setRateAndBufferSizeDetails (rate, size);
                    instance->prepareToPlay (rate, size);
                }
        });
}

void FxChain::releaseResources ()
{
    enter (lock);
    prepared = false;
    // A release counts as well, so an instance that was prepared while landing goes through its
    // setup again and sees that the chain is no longer prepared.
    ++prepareCount;
    lock.exit ();
    lendSlots (
        [] (const auto& instances)
        {
            for (auto* instance : instances)
                if (instance != nullptr)
                    instance->releaseResources ();
        });
}

void FxChain::prepareGenerator (double rate, int block)
{
    auto& g = generator;
    const int size = juce::jmax (block, 16);
    // The block may be running the generator with this scratch: resize only under its lock.
    enter (g.lock);
    g.sampleRate = rate;
    // An unchanged size leaves the scratch alone. A changed one replaces it, even when smaller,
    // because the block size is also the limit that processGenerator() checks.
    if (size != g.blockSize || g.scratch.getNumSamples () < size)
    {
        g.blockSize = size;
        // Rounded up to a multiple of four: 441 samples get 444, and 512 stay 512. The usable
        // block size remains 441.
        g.scratch.setSize (2, (size + 3) & ~3);
        g.scratch.clear ();
    }
    g.prepared = true;
    ++g.prepareCount;
    // Copied while the lock is held, because the lending below happens after it is released.
    const int preparedSize = g.blockSize;
    g.lock.exit ();
    lendGenerator (
        [rate, preparedSize] (juce::AudioPluginInstance* instance)
        {
            if (instance != nullptr)
            {
                instance->setRateAndBufferSizeDetails (rate, preparedSize);
                instance->prepareToPlay (rate, preparedSize);
            }
        });
}

void FxChain::releaseGenerator ()
{
    auto& g = generator;
    enter (g.lock);
    g.prepared = false;
    ++g.prepareCount;
    g.lock.exit ();
    lendGenerator (
        [] (juce::AudioPluginInstance* instance)
        {
            if (instance != nullptr)
                instance->releaseResources ();
        });
}

int FxChain::computeLatency (bool waitForLock, int fallback)
{
    // A caller that must not wait passes false and gets its fallback back when the lock is taken;
    // the others wait for a fresh sum.
    if (waitForLock)
        enter (lock);
    else if (! lock.tryEnter ())
        return fallback;
    // The slots run one after another, so their delays add up: 64 and 256 samples with a bypassed
    // 128 between them give 320.
    int sum = 0;
    for (auto& s : slots)
        if (s.instance != nullptr && ! s.bypass.load ())
            sum += s.instance->getLatencySamples ();
    lock.exit ();
    return sum;
}

bool FxChain::anySlotWantsMidi () const noexcept
{
    // Reads only atomics, so it needs no lock and can be asked while a plug-in is landing.
    for (auto& s : slots)
        if (s.recvMidi.load (std::memory_order_relaxed) && ! s.bypass.load (std::memory_order_relaxed))
            return true;
    return false;
}

void FxChain::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead,
                            const juce::MidiBuffer* midi)
{
    // The plug-ins and the dry copy work on two channels at most; further channels get only the
    // two chain gains.
    const int channels = juce::jmin (buffer.getNumChannels (), 2);
    const float inGain = generatorGain.load (std::memory_order_relaxed);
    if (inGain != 1.0f)
        applyGain (buffer, buffer.getNumChannels (), inGain);

    if (lock.tryEnter ())
    {
        // A block larger than the prepared size would overrun the dry copy, so it passes through
        // without effects, as it does while instances are lent. The gains before and after the
        // lock still apply then, which keeps the level steady.
        const int n = buffer.getNumSamples ();
        // Lent-out instances are being prepared, released or asked for their state elsewhere.
        if (n <= blockSize && channels > 0 && lent == 0)
        {
            for (auto& s : slots)
            {
                if (s.instance == nullptr || s.bypass.load (std::memory_order_relaxed))
                    continue;
                // The plug-in overwrites the buffer in place, so its input is kept first for the
                // mix below.
                for (int c = 0; c < channels; ++c)
                    dry.copyFrom (c, 0, buffer, c, 0, n);
                s.instance->setPlayHead (playHead);
                // Cleared for each slot, since a plug-in may leave its own events in the buffer
                // and the next slot must not receive them.
                scratchMidi.clear ();
                if (midi != nullptr && s.recvMidi.load (std::memory_order_relaxed))
                    for (const auto m : *midi)
                        if (m.samplePosition >= 0)
                            scratchMidi.addEvent (m.data, m.numBytes, m.samplePosition);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers (), channels, n);
                s.instance->processBlock (view, scratchMidi);
                const float mix = s.mix.load (std::memory_order_relaxed);
                // From 0.999 upwards the effect counts as fully wet and the blend is skipped. A
                // mix of 0.25 gives a quarter of the effect plus 0.75 of the dry copy.
                if (mix < 0.999f)
                    for (int c = 0; c < channels; ++c)
                    {
                        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), mix, n);
                        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (c),
                                                                      dry.getReadPointer (c), 1.0f - mix, n);
                    }
                // Applied after the blend, so the slot's gain scales the dry share as well as the
                // effect.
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
    // Bypass is tested first, so a bypassed generator does not touch the lock. Either way out
    // leaves the incoming MIDI as it was.
    if (g.bypass.load (std::memory_order_relaxed) || ! g.lock.tryEnter ())
        return;
    if (g.instance != nullptr && g.lent == 0 && numSamples > 0 && numSamples <= g.blockSize)
    {
        // The view borrows the scratch memory and starts silent. Whatever audio the generator
        // writes there is dropped; its result is what it leaves in the MIDI buffer, which it reads
        // and changes in place.
        juce::AudioBuffer<float> view (g.scratch.getArrayOfWritePointers (), 2, numSamples);
        view.clear ();
        g.instance->setPlayHead (playHead);
        g.instance->processBlock (view, midi);
        g.lastProcessedMs = juce::Time::getMillisecondCounter ();
    }
    g.lock.exit ();
}

} // namespace quirkstave
