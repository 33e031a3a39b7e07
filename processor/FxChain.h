#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** Up to four effect plug-ins in series after the instrument, plus the MIDI-generator slot that
    rewrites incoming MIDI. The message thread loads and edits; the audio thread only try-locks.

    No thread waits on another while holding a slot lock: plug-in calls that may need the message
    thread (prepare, release, state) run outside the lock on instances lent out under it, and a
    plug-in that arrives while its slot lock is busy or its instances are lent out lands later,
    from the message thread. */
class FxChain
{
public:
    static constexpr int numSlots = 4;

    /** The message thread changes name, file, missing, pending and savedState under the chain's
        lock, so a save on a host's thread reads them whole. */
    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String name, file;
        std::atomic<bool> bypass{false}, recvMidi{false};
        std::atomic<float> mix{1.0f}, gain{1.0f};
        bool missing = false;
        // A sketch's slot whose plug-in is still on its way: until it lands, the sketch's own
        // description (file, name, savedState, settings) stands for it and is saved unchanged.
        bool pending = false;
        juce::String savedState;
        juce::String notice; // why a placeholder holds no plug-in, empty for a missing file; message thread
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
        // A generator the sketch names but that may not be loaded (refused), or whose plug-in is
        // still on its way (pending): written back as it was read. Changed under lock.
        bool refused = false, pending = false;
        juce::String savedState, notice;
        // A load lands only while it is the newest; an unload voids it too.
        std::atomic<juce::uint64> loadGeneration{0};
        // Under lock: callers using the instance outside it, instances taken out meanwhile, and
        // the prepare count that tells a landing plug-in whether its own prepare is stale.
        int lent = 0;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> retired;
        juce::uint64 prepareCount = 0;
    };

    using LoadCallback = std::function<void (bool ok, const juce::String& error)>;

    FxChain ();
    ~FxChain ();

    // message thread (the readers may also run on a host's thread; their loads land on the message thread)
    /** Arms parameter learn: learnTarget back to -1 and a gesture listener on every loaded effect,
        so the first knob touched on any of them is recorded. Message thread. */
    void armLearn ();
    /** Detaches the listeners and ends learning; learnTarget keeps what it recorded. Message thread. */
    void disarmLearn ();
    void loadSlotPlugin (int slot, const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback);
    void loadGeneratorPlugin (const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback);
    void unloadSlot (int slot);
    void unloadGenerator ();
    // any thread but the audio thread; never waits for a load that is under way
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources ();
    void prepareGenerator (double sampleRate, int blockSize);
    void releaseGenerator ();
    int computeLatency (bool waitForLock, int fallback); // message thread

    // audio thread
    void processBlock (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead, const juce::MidiBuffer* midi);
    void processGenerator (juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, int numSamples);

    bool anySlotWantsMidi () const noexcept; // any thread

    // Any thread (a host saves on its own): the slots are read under the chain's lock.
    std::unique_ptr<juce::XmlElement> writeXml ();
    std::unique_ptr<juce::XmlElement> writeGeneratorXml ();
    // Message thread: they load and unload plug-ins.
    void readXml (const juce::XmlElement&, juce::AudioPluginFormatManager&, std::function<void ()> onRestored);
    void readGeneratorXml (const juce::XmlElement&, juce::AudioPluginFormatManager&, std::function<void ()> onRestored);

    /** Decodes a plug-in state stored as "size.base64"; false (and an empty block) when the size
        prefix does not fit the text, so a damaged sketch cannot make us reserve memory. */
    static bool decodeStoredState (const juce::String& text, juce::MemoryBlock& block);
    /** A stored level as it is stored; the default 1 for a negative one or one no float holds. Any thread. */
    static float sanitiseGain (double value) noexcept;
    /** A stored mix clamped to 0..1; the default 1 when not finite. Any thread. */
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

    /** How deep the instance owning this chain sits inside other instances of this program (0 at
        the top). Set by the owner before any load. Message thread. */
    int nestingDepth = 0;
    /** The user's scanned plug-ins; a sketch's plug-in outside the allowed folders loads only
        through a match here. Message thread. */
    juce::Array<juce::PluginDescription> scannedPlugins;

    /** Placeholder texts; the mixer shows them beside the slot. */
    static const char* const notInPluginFolder;
    static const char* const nestedTooDeep;

    double getSampleRate () const noexcept { return sampleRate; }
    int getBlockSize () const noexcept { return blockSize; }
    bool isPrepared () const noexcept { return prepared; }

private:
    struct Landing;
    struct GeneratorLanding;
    /** A slot (or the generator) as a sketch describes it. */
    struct StoredSlot
    {
        juce::String file, name, state;
        bool bypass = false, recvMidi = false;
        float mix = 1.0f, gain = 1.0f;

        static StoredSlot from (const juce::XmlElement&);
    };
    using Creation = std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String&)>;

    static void enter (juce::SpinLock&);
    static bool findDescription (const juce::String& file, juce::AudioPluginFormatManager&, juce::PluginDescription&);
    /** Why a file may not be loaded here (empty when it may); the file to load goes into loadable. */
    juce::String refusalFor (const juce::String& file, const juce::String& name, juce::AudioPluginFormatManager&,
                             juce::String& loadable);
    void createInstance (const juce::PluginDescription&, juce::AudioPluginFormatManager&, double rate, int block,
                         Creation);
    /** A load that, given a sketch's description, puts its state and settings into the plug-in
        before anyone can see it. */
    void loadSlot (int slot, const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback,
                   std::shared_ptr<const StoredSlot> restore);
    void loadGenerator (const juce::String& file, juce::AudioPluginFormatManager&, LoadCallback,
                        std::shared_ptr<const StoredSlot> restore);
    void land (std::shared_ptr<Landing>);
    void landGenerator (std::shared_ptr<GeneratorLanding>);
    void emptySlot (int slot);
    void retireLater ();
    /** A learn listener on a slot's instance comes off it; nothing when none is on. Message thread. */
    void detachLearn (int slot);
    void collectRetired ();
    /** The slot as the sketch describes it: a placeholder, or a slot whose plug-in is on its way. */
    void describeSlot (int slot, const StoredSlot&, bool placeholder, const juce::String& notice);
    void makePlaceholder (int slot, const StoredSlot&, const juce::String& notice);
    /** Puts a stored state into an instance nobody else sees yet. */
    static void restoreState (juce::AudioPluginInstance&, const StoredSlot&);
    void keepGenerator (const StoredSlot&, bool refusedHere, const juce::String& notice);
    template <typename Call>
    void lendSlots (Call&& call)
    {
        lendSlotsWith ([] {}, std::forward<Call> (call));
    }
    /** As lendSlots, taking what `take` reads under the same lock as the instances. */
    template <typename Take, typename Call>
    void lendSlotsWith (Take&&, Call&&);
    template <typename Call>
    void lendGenerator (Call&& call)
    {
        lendGeneratorWith ([] {}, std::forward<Call> (call));
    }
    template <typename Take, typename Call>
    void lendGeneratorWith (Take&&, Call&&);

    juce::AudioBuffer<float> dry;
    juce::MidiBuffer scratchMidi;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;
    // Under lock, as the generator's: see GeneratorSlot.
    int lent = 0;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> retired;
    juce::uint64 prepareCount = 0;
};

// Plug-in calls that may wait for another thread run on instances lent out of the lock: the lock
// is held only to count the loan, and instances taken out meanwhile are deleted once it ends.
template <typename Take, typename Call>
inline void FxChain::lendSlotsWith (Take&& take, Call&& call)
{
    std::array<juce::AudioPluginInstance*, numSlots> out{};
    enter (lock);
    ++lent;
    for (size_t i = 0; i < out.size (); ++i)
        out[i] = slots[i].instance.get ();
    take ();
    lock.exit ();
    call (out);
    enter (lock);
    const bool collect = --lent == 0 && ! retired.empty ();
    lock.exit ();
    if (collect)
        retireLater ();
}

template <typename Take, typename Call>
inline void FxChain::lendGeneratorWith (Take&& take, Call&& call)
{
    auto& g = generator;
    enter (g.lock);
    ++g.lent;
    auto* instance = g.instance.get ();
    take ();
    g.lock.exit ();
    call (instance);
    enter (g.lock);
    const bool collect = --g.lent == 0 && ! g.retired.empty ();
    g.lock.exit ();
    if (collect)
        retireLater ();
}

} // namespace quirkstave
