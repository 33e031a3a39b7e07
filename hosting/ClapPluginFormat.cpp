/*
 * Loads CLAP plug-ins from shared libraries and presents each one as a JUCE plug-in instance.
 * Scanning opens a module, copies its descriptors into JUCE descriptions and lets the module go;
 * creation opens it again, finds the descriptor by the hash of its id, and builds a host context,
 * then the plug-in, then the instance that owns both. Parameter changes from the host wait in a
 * locked queue until the next audio block, which turns them and the MIDI into CLAP events, runs
 * the plug-in on a copy of the input and gathers its output events. Calls from the plug-in come
 * back through a table of host functions that finds the instance by way of the context. Teardown
 * runs in the opposite order: timers, processing, plug-in, and then the instance's hold on the
 * library.
 */
#include "hosting/ClapPluginFormat.h"
#include "hosting/PluginLocations.h"
#include "settings/RegularFile.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include <dlfcn.h>

namespace quirkstave
{

namespace
{
/** One opened .clap file: its entry is initialised once and deinitialised when the last user goes. */
class ClapModule : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ClapModule>;

    // Returns the module already open for this path or loads a new one, and gives null with error
    // set when loading fails. The registry lock is held through the load, so two callers asking
    // for the same new path cannot both load it.
    static Ptr open (const juce::String& path, juce::String& error)
    {
        // Declared outside the guarded block so that a module that failed is released only after
        // the guard is gone. The mutex is not recursive, and releasing the module under it would
        // deadlock in the destructor.
        Ptr failed;
        {
            const std::lock_guard<std::mutex> guard (registryMutex ());
            auto& open = registry ();
            // One that is going (its count reached 0) is not taken back; a fresh one is opened.
            if (const auto it = open.find (path); it != open.end () && it->second->getReferenceCount () > 0)
                return Ptr (it->second);
            Ptr module (new ClapModule (path, error));
            if (module->factory != nullptr)
            {
                // The registry holds a plain pointer and no reference, so it does not keep a
                // module loaded. This may replace the entry of a module that is just going.
                open[path] = module.get ();
                return module;
            }
            failed = std::move (module);
        }
        // Its destructor takes the registry's lock.
        return nullptr;
    }

    ~ClapModule () override
    {
        {
            const std::lock_guard<std::mutex> guard (registryMutex ());
            // The comparison with this matters when a fresh module has taken over the path: the
            // old one must not remove the new one's entry.
            if (const auto it = registry ().find (path); it != registry ().end () && it->second == this)
                registry ().erase (it);
        }
        // Only an entry whose init succeeded may be deinitialised, and that must come before
        // dlclose, since deinit is code inside the library.
        if (entry != nullptr && initialised)
            entry->deinit ();
        if (library != nullptr)
            dlclose (library);
    }

    // Null unless every step of the constructor succeeded; open uses it as the test for success.
    const clap_plugin_factory_t* factory = nullptr;

private:
    // Works through the steps in order and stops at the first that fails, with error set and
    // factory still null. Whatever was reached by then stays in library, entry and initialised,
    // from which the destructor knows what to undo.
    ClapModule (const juce::String& file, juce::String& error) : path (file)
    {
        // dlopen would wait on a named pipe's writer; the plug-in must see its own path, so the
        // look comes first rather than an opened descriptor.
        library = isRegularFile (juce::File (path)) ? dlopen (path.toRawUTF8 (), RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (library == nullptr)
        {
            error = "The CLAP file could not be opened";
            return;
        }
        // clap_entry is an exported struct rather than a function, so the symbol's address is the
        // entry itself. Its version is checked before any of its functions is called.
        entry = static_cast<const clap_plugin_entry_t*> (dlsym (library, "clap_entry"));
        if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || entry->init == nullptr)
        {
            error = "The file has no usable CLAP entry";
            return;
        }
        initialised = entry->init (path.toRawUTF8 ());
        if (! initialised)
        {
            error = "The CLAP entry refused to start";
            return;
        }
        // Factories may be asked for only after init has succeeded.
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr)
            error = "The CLAP file has no plug-in factory";
    }

    static std::mutex& registryMutex ()
    {
        static std::mutex m;
        return m;
    }
    static std::map<juce::String, ClapModule*>& registry ()
    {
        static std::map<juce::String, ClapModule*> r;
        return r;
    }

    juce::String path;
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    bool initialised = false;
};

// The feature list is an array of strings that ends with a null pointer; a plug-in without a list
// has no features.
bool hasFeature (const clap_plugin_descriptor_t& d, const char* feature)
{
    if (d.features != nullptr)
        for (auto* f = d.features; *f != nullptr; ++f)
            if (std::strcmp (*f, feature) == 0)
                return true;
    return false;
}

// Copies the plug-in's UTF-8 text into a JUCE string, with null becoming empty. The copy matters:
// the descriptor's memory belongs to the library, which may be unloaded while the description
// lives on.
juce::String text (const char* s)
{
    return s != nullptr ? juce::String (juce::CharPointer_UTF8 (s)) : juce::String ();
}

// Fills a description from the descriptor alone, without making the plug-in. The channel counts
// are therefore assumptions, 0 or 2 in and 2 out, which ClapInstance replaces with the totals of
// its real buses.
void describe (const clap_plugin_descriptor_t& d, const juce::String& file, juce::PluginDescription& out)
{
    out.name = text (d.name);
    out.descriptiveName = text (d.description).isNotEmpty () ? text (d.description) : out.name;
    out.pluginFormatName = ClapPluginFormat::formatName;
    out.isInstrument = hasFeature (d, CLAP_PLUGIN_FEATURE_INSTRUMENT);
    out.category = out.isInstrument                                  ? "Instrument"
                   : hasFeature (d, CLAP_PLUGIN_FEATURE_NOTE_EFFECT) ? "Note Effect"
                                                                     : "Effect";
    out.manufacturerName = text (d.vendor);
    out.version = text (d.version);
    out.fileOrIdentifier = file;
    // createPluginInstance finds the plug-in again by this number, so it must come from the same
    // hash on both sides.
    out.uniqueId = out.deprecatedUid = ClapPluginFormat::idHash (text (d.id));
    out.numInputChannels = out.isInstrument ? 0 : 2;
    out.numOutputChannels = 2;
    // pluginNeedsRescanning compares the file's time with this one.
    out.lastFileModTime = juce::File (file).getLastModificationTime ();
}

/** Everything the plug-in may ask of its host; made before the plug-in, so it can reach it from
    create_plugin on. */
struct HostContext
{
    clap_host_t host{};
    class ClapInstance* instance = nullptr; // set once the instance exists; message thread
    // Shared rather than owned, because a posted callback keeps its own copy and reads it after
    // the context may have been destroyed.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    // True while a main-thread callback is posted and has not yet run.
    std::atomic<bool> callbackWanted{false};
    std::atomic<bool> restartWanted{false};
};

// host_data is set before the plug-in is created, so this works from the plug-in's first call on.
HostContext& contextOf (const clap_host_t* h)
{
    return *static_cast<HostContext*> (h->host_data);
}

// Counts other than 1 and 2 become discrete channels with no speaker meaning: 6 gives six discrete
// channels, not 5.1. The limit of 32 matches the pointer arrays in processBlock.
juce::AudioChannelSet channelsFor (uint32_t count)
{
    return count == 1   ? juce::AudioChannelSet::mono ()
           : count == 2 ? juce::AudioChannelSet::stereo ()
                        : juce::AudioChannelSet::discreteChannels ((int) juce::jlimit (1u, 32u, count));
}
/** One event of any kind this host hands in, in fixed storage. */
union InputEvent
{
    // Every other member begins with this same header, so it can be read whichever event was
    // written, and its address serves as the event's address for the plug-in.
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
};

class ClapParameter;

// Wraps one initialised CLAP plug-in as a JUCE processor and owns it until the destructor. The
// lifecycle calls must stay paired: activate with deactivate, start_processing with
// stop_processing. The flags activated and processing record how far it has got.
class ClapInstance final : public juce::AudioPluginInstance, private juce::MultiTimer
{
public:
    // Expects a plug-in whose init has already succeeded, since extensions may not be queried
    // before that. The buses are read in the base class initialiser, from the argument, because
    // the members do not exist yet.
    ClapInstance (std::unique_ptr<HostContext> hostContext, ClapModule::Ptr owner, const clap_plugin_t* instance,
                  const juce::PluginDescription& described)
        : AudioPluginInstance (busesOf (instance)), plugin (instance), context (std::move (hostContext)),
          module (std::move (owner)), description (described)
    {
        context->instance = this;
        description.numInputChannels = getTotalNumInputChannels ();
        description.numOutputChannels = getTotalNumOutputChannels ();
        paramsExt = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        stateExt = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        guiExt = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        latencyExt = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
        timerExt = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        if (auto* notes = extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS))
        {
            // Only the first note input port decides the dialect. If it takes MIDI or MPE,
            // processBlock hands over raw bytes; otherwise it translates notes into CLAP note
            // events.
            clap_note_port_info_t info{};
            if (notes->count (plugin, true) > 0 && notes->get (plugin, 0, true, &info))
            {
                takesMidi = true;
                midiDialect = (info.supported_dialects & (CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_MIDI_MPE)) != 0;
            }
            if (notes->count (plugin, false) > 0)
                givesMidi = true;
        }
        makeParameters ();
        // Sized here because pushInput runs on the audio thread and must not grow the vector.
        inputEvents.resize (2048);
        outputMidi.ensureSize (8192);
    }

    ~ClapInstance () override
    {
        // Timers stop and alive goes false before the plug-in is destroyed, so neither a timer nor
        // a callback still in the message queue calls into it afterwards.
        for (const auto& [id, _] : timers)
            stopTimer ((int) id);
        *context->alive = false;
        releaseResources ();
        plugin->destroy (plugin);
    }

    /** The main audio ports the plug-in declares, as buses. */
    static BusesProperties busesOf (const clap_plugin_t* instance)
    {
        BusesProperties buses;
        if (const auto* ports = static_cast<const clap_plugin_audio_ports_t*> (
                instance->get_extension (instance, CLAP_EXT_AUDIO_PORTS)))
            for (const bool input : {true, false})
                if (ports->count (instance, input) > 0)
                {
                    // Only port 0 of each direction becomes a bus. A port that cannot be read or
                    // has no channels adds none, so an instrument without audio input ends up
                    // without an input bus.
                    clap_audio_port_info_t info{};
                    if (ports->get (instance, 0, input, &info) && info.channel_count > 0)
                        buses.addBus (input, input ? "Input" : "Output", channelsFor (info.channel_count), true);
                }
        return buses;
    }

    // The cast is unchecked: T must be the struct that belongs to the given id. The result is null
    // when the plug-in lacks the extension.
    template <typename T>
    const T* extension (const char* id) const
    {
        return static_cast<const T*> (plugin->get_extension (plugin, id));
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    const juce::String getName () const override { return description.name; }
    double getTailLengthSeconds () const override { return 0.0; }
    bool acceptsMidi () const override { return takesMidi; }
    bool producesMidi () const override { return givesMidi; }
    bool hasEditor () const override
    {
        // The last argument asks for an embedded window rather than a floating one, as ClapEditor
        // places the plug-in inside its own.
        return guiExt != nullptr && guiExt->is_api_supported (plugin, CLAP_WINDOW_API_X11, false);
    }
    juce::AudioProcessorEditor* createEditor () override;
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void prepareToPlay (double sampleRate, int maximumBlock) override
    {
        // A plug-in that is already active has to be deactivated before it can be activated with a
        // new rate or block size.
        releaseResources ();
        blockCapacity = juce::jmax (1, maximumBlock);
        inputScratch.setSize (juce::jmax (1, getTotalNumInputChannels ()), blockCapacity);
        // Promises the plug-in blocks of 1 to blockCapacity frames; processBlock keeps that upper
        // limit by refusing longer ones.
        activated = plugin->activate (plugin, sampleRate, 1, (uint32_t) blockCapacity);
        // The latency may depend on the rate and is read only once activation has succeeded.
        if (activated && latencyExt != nullptr)
            setLatencySamples ((int) latencyExt->get (plugin));
        rate = sampleRate;
    }

    void releaseResources () override
    {
        // Makes repeated calls harmless, which prepareToPlay and the destructor rely on.
        // Processing is stopped before deactivation, the order CLAP demands.
        if (! activated)
            return;
        if (processing)
            plugin->stop_processing (plugin);
        processing = false;
        plugin->deactivate (plugin);
        activated = false;
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void getStateInformation (juce::MemoryBlock& out) override
    {
        out.reset ();
        if (stateExt == nullptr)
            return;
        const clap_ostream_t stream{&out,
                                    [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                                    {
                                        // Each write is appended in full and reported as such, so
                                        // the plug-in may save its state in as many pieces as it
                                        // likes.
                                        static_cast<juce::MemoryBlock*> (s->ctx)->append (data, (size_t) size);
                                        return (int64_t) size;
                                    }};
        // A failed save may have written part of the state; that part is thrown away so the host
        // receives nothing rather than a fragment.
        if (! stateExt->save (plugin, &stream))
            out.reset ();
    }

    void setStateInformation (const void* data, int size) override
    {
        if (stateExt == nullptr || size <= 0)
            return;
        struct Reader
        {
            const char* data;
            size_t size, position;
        } reader{static_cast<const char*> (data), (size_t) size, 0};
        const clap_istream_t stream{&reader,
                                    [] (const clap_istream_t* s, void* out, uint64_t wanted) -> int64_t
                                    {
                                        auto& r = *static_cast<Reader*> (s->ctx);
                                        // Hands out no more than is left, and 0 at the end tells
                                        // the plug-in the stream is finished. With 10 bytes of
                                        // state and 8 read, a request for 4 gets 2 and the next
                                        // gets 0.
                                        const auto n = (size_t) juce::jmin ((uint64_t) (r.size - r.position), wanted);
                                        std::memcpy (out, r.data + r.position, n);
                                        r.position += n;
                                        return (int64_t) n;
                                    }};
        {
            // Values the host set before the state came are stale now.
            const juce::SpinLock::ScopedLockType sl (pendingLock);
            pendingCount = 0;
        }
        stateExt->load (plugin, &stream);
        // The loaded state changes values inside the plug-in, so they are read back for the host's
        // parameters without being queued as changes.
        refreshParameterValues ();
    }

    /** A value set by the host, for the next block (any thread; a full queue drops it). */
    void queueParameter (clap_id id, double value) noexcept
    {
        // Two changes to one parameter are both kept, in order, so the later one has the last
        // word.
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        if (pendingCount < (int) pending.size ())
            pending[(size_t) pendingCount++] = {id, value};
    }

    // Host calls, all from the plug-in, on the thread it is on.
    void requestCallback ()
    {
        // Further requests while one is posted are folded into it.
        if (context->callbackWanted.exchange (true))
            return;
        // A copy of the shared flag travels with the callback, which tests it before touching
        // this.
        auto alive = context->alive;
        juce::MessageManager::callAsync (
            [this, alive]
            {
                if (! alive->load ())
                    return;
                // Cleared before the call, so a request the plug-in makes from within
                // on_main_thread posts a new callback instead of being lost.
                context->callbackWanted = false;
                plugin->on_main_thread (plugin);
            });
    }
    bool registerTimer (uint32_t period, clap_id* id)
    {
        if (timerExt == nullptr || id == nullptr)
            return false;
        *id = nextTimer++;
        // The CLAP timer id doubles as the MultiTimer id, which lets timerCallback pass it
        // straight back. Ids count up from 1 and are not reused after unregisterTimer, and a
        // period of 0 becomes 1 ms.
        timers[*id] = period;
        startTimer ((int) *id, (int) juce::jmax (1u, period));
        return true;
    }
    bool unregisterTimer (clap_id id)
    {
        // An id that was never given out or is already gone is reported as a failure.
        if (timers.erase (id) == 0)
            return false;
        stopTimer ((int) id);
        return true;
    }
    void latencyChanged ()
    {
        if (latencyExt != nullptr)
            setLatencySamples ((int) latencyExt->get (plugin));
    }
    void resizeRequested (uint32_t width, uint32_t height);
    // ClapEditor sets this when it opens and clears it when it closes; resizeRequested needs it to
    // find the window.
    juce::Component* openEditor = nullptr; // message thread

    const clap_plugin_t* const plugin;
    const clap_plugin_gui_t* guiExt = nullptr;

private:
    void timerCallback (int id) override
    {
        if (timerExt != nullptr)
            timerExt->on_timer (plugin, (clap_id) id);
    }
    void makeParameters ();
    void refreshParameterValues ();
    // Drops the event when the vector is full. The parameter queue holds 1024 at most, so at least
    // 1024 of the 2048 places remain for MIDI.
    void pushInput (const InputEvent& e) noexcept
    {
        if (inputCount < (int) inputEvents.size ())
            inputEvents[(size_t) inputCount++] = e;
    }
    void takeOutput (const clap_event_header_t& h) noexcept;

    // Members go in reverse order once the destructor body has destroyed the plug-in: module is
    // released first, so a deinit that follows still runs while the host struct in context exists.
    std::unique_ptr<HostContext> context;
    ClapModule::Ptr module;
    juce::PluginDescription description;
    const clap_plugin_params_t* paramsExt = nullptr;
    const clap_plugin_state_t* stateExt = nullptr;
    const clap_plugin_latency_t* latencyExt = nullptr;
    const clap_plugin_timer_support_t* timerExt = nullptr;
    bool takesMidi = false, givesMidi = false, midiDialect = false;
    bool activated = false, processing = false;
    double rate = 44100.0;
    int blockCapacity = 0;
    juce::AudioBuffer<float> inputScratch;
    std::vector<InputEvent> inputEvents; // sized once; audio thread
    int inputCount = 0;
    juce::MidiBuffer outputMidi; // audio thread
    int64_t steadyTime = 0;
    // For lookup only; the processor owns the parameters. It is filled during construction and not
    // changed afterwards, so the audio thread can search it without a lock.
    std::map<clap_id, ClapParameter*> parameterById;
    // Guards pending and pendingCount.
    juce::SpinLock pendingLock;
    std::array<std::pair<clap_id, double>, 1024> pending{};
    int pendingCount = 0;
    std::map<clap_id, uint32_t> timers;
    clap_id nextTimer = 1;
};

// Translates between JUCE's 0 to 1 values and the plug-in's own range. Changes from the host go
// through setValue and are queued for the plug-in, while changes from the plug-in go through
// takeFromPlugin and are only stored, so a value does not bounce back and forth.
class ClapParameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    ClapParameter (ClapInstance& owner, const clap_param_info_t& info)
        : instance (owner), id (info.id), minimum (info.min_value), maximum (info.max_value),
          defaultNormal (normalise (info.default_value)), label (text (info.name)),
          stepped ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
    {
        value = defaultNormal;
    }

    // For a range of -12 to 12, a plain 6 gives 18 / 24 = 0.75, and plain turns 0.75 back into 6.
    // Values outside the range are clamped, and an empty range gives 0 instead of a division by
    // zero.
    float normalise (double plain) const noexcept
    {
        return maximum > minimum ? (float) juce::jlimit (0.0, 1.0, (plain - minimum) / (maximum - minimum)) : 0.0f;
    }
    double plain (float normal) const noexcept { return minimum + (double) normal * (maximum - minimum); }

    float getValue () const override { return value.load (); }
    void setValue (float v) override
    {
        value = v;
        instance.queueParameter (id, plain (v));
    }
    /** A value the plug-in reported: kept, not sent back. */
    void takeFromPlugin (double plainValue) noexcept { value = normalise (plainValue); }
    float getDefaultValue () const override { return defaultNormal; }
    juce::String getName (int maximumLength) const override { return label.substring (0, maximumLength); }
    juce::String getLabel () const override { return {}; }
    // The text is read as a plain value, the same scale getText prints.
    float getValueForText (const juce::String& t) const override { return normalise (t.getDoubleValue ()); }
    juce::String getText (float v, int) const override { return juce::String (plain (v), 3); }
    bool isDiscrete () const override { return stepped; }
    // Goes through an unsigned type so that ids above the signed range do not print as negative.
    juce::String getParameterID () const override { return juce::String ((juce::uint32) id); }

    ClapInstance& instance;
    const clap_id id;

private:
    // Declared before defaultNormal on purpose: members are initialised in this order, and
    // normalise needs both limits to compute the default.
    const double minimum, maximum;
    const float defaultNormal;
    const juce::String label;
    const bool stepped;
    // Normalised, and atomic because processBlock can store a reported value while another thread
    // reads or sets it.
    std::atomic<float> value{0.0f};
};

void ClapInstance::makeParameters ()
{
    if (paramsExt == nullptr)
        return;
    const auto count = paramsExt->count (plugin);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info{};
        // A parameter that gives no information is left out, so the JUCE index can fall behind the
        // CLAP index; lookups therefore go by id.
        if (! paramsExt->get_info (plugin, i, &info))
            continue;
        auto p = std::make_unique<ClapParameter> (*this, info);
        parameterById[info.id] = p.get ();
        addHostedParameter (std::move (p));
    }
    // The parameters start at their defaults; this replaces those with what the plug-in holds now.
    refreshParameterValues ();
}

void ClapInstance::refreshParameterValues ()
{
    if (paramsExt == nullptr)
        return;
    for (auto& [id, p] : parameterById)
    {
        double v = 0.0;
        if (paramsExt->get_value (plugin, id, &v))
            p->takeFromPlugin (v);
    }
}

// Receives one output event during process. MIDI and notes go into outputMidi, parameter values
// into the matching ClapParameter, and other kinds are ignored.
void ClapInstance::takeOutput (const clap_event_header_t& h) noexcept
{
    // Type numbers have meaning only within their own space, so an event from another space must
    // not reach the switch.
    if (h.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    const int time = (int) h.time;
    switch (h.type)
    {
        case CLAP_EVENT_MIDI:
        {
            const auto& m = reinterpret_cast<const clap_event_midi_t&> (h);
            const int size = juce::MidiMessage::getMessageLengthFromFirstByte (m.data[0]);
            // The event holds exactly three bytes, so the length is limited to them whatever the
            // first byte suggests.
            outputMidi.addEvent (m.data, juce::jlimit (1, 3, size), time);
            break;
        }
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        {
            const auto& n = reinterpret_cast<const clap_event_note_t&> (h);
            // CLAP uses -1 as a wildcard for key and channel, which has no counterpart in a MIDI
            // note message.
            if (n.key < 0 || n.key > 127 || n.channel < 0 || n.channel > 15)
                break;
            // CLAP velocities run from 0 to 1: 0.5 gives 63.5, which rounds to 64. A note-on is
            // raised to at least 1 further down, because MIDI reads a note-on with velocity 0 as a
            // note-off.
            const auto velocity = (juce::uint8) juce::jlimit (0, 127, (int) std::lround (n.velocity * 127.0));
            const juce::uint8 bytes[3]{
                (juce::uint8) ((h.type == CLAP_EVENT_NOTE_ON ? 0x90 : 0x80) | n.channel), (juce::uint8) n.key,
                h.type == CLAP_EVENT_NOTE_ON ? juce::jmax ((juce::uint8) 1, velocity) : velocity};
            outputMidi.addEvent (bytes, 3, time);
            break;
        }
        case CLAP_EVENT_PARAM_VALUE:
        {
            const auto& p = reinterpret_cast<const clap_event_param_value_t&> (h);
            if (const auto it = parameterById.find (p.param_id); it != parameterById.end ())
                it->second->takeFromPlugin (p.value);
            break;
        }
        default:
            break;
    }
}

// Runs one block: queued parameters and MIDI become input events, the audio input is copied, the
// plug-in processes into buffer, and its own events replace the MIDI. Nothing passes through when
// the plug-in is inactive or the block exceeds the size promised at activation; the result is then
// silence and no MIDI.
void ClapInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int frames = buffer.getNumSamples ();
    if (! activated || frames > blockCapacity)
    {
        buffer.clear ();
        midi.clear ();
        return;
    }
    // Started here rather than in prepareToPlay because CLAP wants start_processing called on the
    // audio thread.
    if (! processing)
        processing = plugin->start_processing (plugin);

    inputCount = 0;
    {
        // Only tries the lock, so the audio thread does not wait for a thread that is queueing a
        // value. When the lock is taken, the changes stay queued for a later block.
        const juce::SpinLock::ScopedTryLockType sl (pendingLock);
        if (sl.isLocked ())
        {
            for (int i = 0; i < pendingCount; ++i)
            {
                InputEvent e{};
                // The assignment makes param the union's active member and clears the fields not
                // set below, among them the cookie; the plug-in then finds the parameter by its
                // id.
                e.param = {};
                // Time 0 together with being pushed before the MIDI keeps the list sorted by time,
                // which CLAP requires.
                e.param.header = {sizeof (clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID,
                                  CLAP_EVENT_PARAM_VALUE, 0};
                e.param.param_id = pending[(size_t) i].first;
                e.param.note_id = -1;
                // -1 everywhere means the change applies to the whole parameter and not to a
                // single note.
                e.param.port_index = e.param.channel = e.param.key = -1;
                e.param.value = pending[(size_t) i].second;
                pushInput (e);
            }
            pendingCount = 0;
        }
    }
    for (const auto m : midi)
    {
        // CLAP's MIDI event has room for three bytes, so longer messages such as SysEx are
        // skipped.
        if (m.numBytes < 1 || m.numBytes > 3)
            continue;
        // Keeps each event inside the block: in a block of 64 frames, a position of 70 becomes 63.
        const auto time = (uint32_t) juce::jlimit (0, frames - 1, m.samplePosition);
        const int status = m.data[0] & 0xf0;
        InputEvent e{};
        if (midiDialect)
        {
            e.midi = {};
            e.midi.header = {sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            std::memcpy (e.midi.data, m.data, (size_t) m.numBytes);
            pushInput (e);
        }
        else if ((status == 0x90 || status == 0x80) && m.numBytes == 3)
        {
            // A note-on with velocity 0 is a note-off in MIDI. The bytes 0x93, 60, 0 become a
            // note-off for key 60 on channel 3, counted from 0.
            const bool on = status == 0x90 && m.data[2] > 0;
            e.note = {};
            e.note.header = {sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID,
                             (uint16_t) (on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
            e.note.note_id = -1;
            e.note.port_index = 0;
            e.note.channel = (int16_t) (m.data[0] & 0x0f);
            e.note.key = (int16_t) m.data[1];
            e.note.velocity = m.data[2] / 127.0;
            pushInput (e);
        }
    }
    // Everything needed has been copied into inputEvents, so the incoming MIDI is not passed on.
    midi.clear ();
    outputMidi.clear ();

    // The channel count is the smallest of what the buses declare, what the scratch buffer holds
    // and what the caller passed, so no copy reaches past any of them.
    const int ins = juce::jmin (getTotalNumInputChannels (), inputScratch.getNumChannels (), buffer.getNumChannels ());
    const int outs = juce::jmin (getTotalNumOutputChannels (), buffer.getNumChannels ());
    // JUCE uses one buffer for input and output. The copy gives the plug-in separate memory for
    // each, so writing its output cannot overwrite input it has yet to read.
    for (int ch = 0; ch < ins; ++ch)
        inputScratch.copyFrom (ch, 0, buffer, ch, 0, frames);
    std::array<float*, 32> inPointers{}, outPointers{};
    for (int ch = 0; ch < ins && ch < 32; ++ch)
        inPointers[(size_t) ch] = inputScratch.getWritePointer (ch);
    for (int ch = 0; ch < outs && ch < 32; ++ch)
        outPointers[(size_t) ch] = buffer.getWritePointer (ch);
    clap_audio_buffer_t inBuffer{inPointers.data (), nullptr, (uint32_t) ins, 0, 0};
    clap_audio_buffer_t outBuffer{outPointers.data (), nullptr, (uint32_t) outs, 0, 0};

    clap_event_transport_t transport{};
    bool haveTransport = false;
    if (auto* head = getPlayHead ())
        if (const auto position = head->getPosition ())
        {
            haveTransport = true;
            transport.header = {sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
            if (const auto bpm = position->getBpm ())
                transport.flags |= CLAP_TRANSPORT_HAS_TEMPO, transport.tempo = *bpm;
            // CLAP positions are fixed-point integers: 2.5 beats are stored as 2.5 times
            // CLAP_BEATTIME_FACTOR. Each field counts only if its flag is set, so what the play
            // head does not know is simply left unflagged.
            if (const auto beats = position->getPpqPosition ())
                transport.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE,
                    transport.song_pos_beats = (clap_beattime) std::llround (*beats * (double) CLAP_BEATTIME_FACTOR);
            if (const auto seconds = position->getTimeInSeconds ())
                transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE,
                    transport.song_pos_seconds = (clap_sectime) std::llround (*seconds * (double) CLAP_SECTIME_FACTOR);
            if (const auto signature = position->getTimeSignature ())
                transport.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
                    transport.tsig_num = (uint16_t) signature->numerator,
                    transport.tsig_denom = (uint16_t) signature->denominator;
            if (position->getIsPlaying ())
                transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
        }

    // The event list is a pair of functions over inputEvents, with this as their context. It lives
    // on the stack and is valid only during the process call.
    const clap_input_events_t inEvents{
        this, [] (const clap_input_events_t* l) { return (uint32_t) static_cast<ClapInstance*> (l->ctx)->inputCount; },
        [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            auto& self = *static_cast<ClapInstance*> (l->ctx);
            return i < (uint32_t) self.inputCount ? &self.inputEvents[i].header : nullptr;
        }};
    const clap_output_events_t outEvents{this, [] (const clap_output_events_t* l, const clap_event_header_t* h)
                                         {
                                             // Events are handled at once, as the pointer need not
                                             // stay valid after this returns.
                                             if (h != nullptr)
                                                 static_cast<ClapInstance*> (l->ctx)->takeOutput (*h);
                                             return true;
                                         }};
    clap_process_t p{};
    p.steady_time = steadyTime;
    p.frames_count = (uint32_t) frames;
    // A null transport tells the plug-in that the host has no timeline to offer.
    p.transport = haveTransport ? &transport : nullptr;
    p.audio_inputs = ins > 0 ? &inBuffer : nullptr;
    p.audio_inputs_count = ins > 0 ? 1 : 0;
    p.audio_outputs = outs > 0 ? &outBuffer : nullptr;
    p.audio_outputs_count = outs > 0 ? 1 : 0;
    p.in_events = &inEvents;
    p.out_events = &outEvents;
    // After an error the output is undefined by CLAP's rules, so it is replaced with silence.
    if (plugin->process (plugin, &p) == CLAP_PROCESS_ERROR)
        buffer.clear ();
    // Counts the frames handed to process since construction; prepareToPlay does not set it back.
    steadyTime += frames;
    // These channels still hold the caller's input, as the plug-in did not write them. With 4
    // channels in the buffer and 2 outputs, channels 2 and 3 are cleared.
    for (int ch = outs; ch < buffer.getNumChannels (); ++ch)
        buffer.clear (ch, 0, frames);
    midi.swapWith (outputMidi);
}

/** The plug-in's X11 window inside ours. */
class ClapEditor final : public juce::AudioProcessorEditor
{
public:
    // Follows the order CLAP sets for embedding: create, ask for the size, set the parent, show.
    // guiExt must not be null, which createEditor checks through hasEditor. If create fails, the
    // editor keeps a default size and isCreated reports false.
    explicit ClapEditor (ClapInstance& owner) : AudioProcessorEditor (owner), instance (owner)
    {
        addAndMakeVisible (embed);
        auto* gui = instance.guiExt;
        created = gui->create (instance.plugin, CLAP_WINDOW_API_X11, false);
        uint32_t w = 400, h = 300;
        if (created)
        {
            gui->get_size (instance.plugin, &w, &h);
            clap_window_t window{};
            window.api = CLAP_WINDOW_API_X11;
            // The plug-in puts its window inside the X11 window owned by embed.
            window.x11 = (clap_xwnd) embed.getHostWindowID ();
            gui->set_parent (instance.plugin, &window);
            gui->show (instance.plugin);
        }
        setSize ((int) juce::jlimit (50u, 8000u, w), (int) juce::jlimit (50u, 8000u, h));
        instance.openEditor = this;
    }

    ~ClapEditor () override
    {
        // Cleared first, so a resize the plug-in asks for while it is being hidden or destroyed
        // does not reach an editor that is going away.
        instance.openEditor = nullptr;
        if (created)
        {
            instance.guiExt->hide (instance.plugin);
            // Runs before embed is destroyed as a member, so the plug-in's window goes before its
            // parent.
            instance.guiExt->destroy (instance.plugin);
        }
    }

    void resized () override { embed.setBounds (getLocalBounds ()); }

    bool isCreated () const noexcept { return created; }

private:
    ClapInstance& instance;
    // Takes keyboard focus, but the plug-in's window may not resize the component by itself; its
    // size requests come through resizeRequested.
    juce::XEmbedComponent embed{true, false};
    bool created = false;
};

juce::AudioProcessorEditor* ClapInstance::createEditor ()
{
    if (! hasEditor ())
        return nullptr;
    auto editor = std::make_unique<ClapEditor> (*this);
    // When the plug-in made no window, the unique_ptr deletes the editor and the caller gets null.
    return editor->isCreated () ? editor.release () : nullptr;
}

// The same limits as in the ClapEditor constructor keep an extreme request from making an unusable
// window or overflowing int.
void ClapInstance::resizeRequested (uint32_t width, uint32_t height)
{
    if (openEditor != nullptr)
        openEditor->setSize ((int) juce::jlimit (50u, 8000u, width), (int) juce::jlimit (50u, 8000u, height));
}

// Answers the plug-in's query for a host extension by its id, with null for those not offered. The
// tables are static because the plug-in may keep the pointers for as long as it lives.
const void* hostExtension (const clap_host_t*, const char* id)
{
    // Every thread other than the message thread is reported as an audio thread.
    static const clap_host_thread_check_t threadCheck{
        [] (const clap_host_t*) { return juce::MessageManager::existsAndIsCurrentThread (); },
        [] (const clap_host_t*) { return ! juce::MessageManager::existsAndIsCurrentThread (); }};
    // Registering is refused away from the message thread, where JUCE timers belong, and while the
    // instance does not exist yet.
    static const clap_host_timer_support_t timerSupport{[] (const clap_host_t* h, uint32_t period, clap_id* timer)
                                                        {
                                                            auto* instance = contextOf (h).instance;
                                                            return juce::MessageManager::existsAndIsCurrentThread ()
                                                                   && instance != nullptr
                                                                   && instance->registerTimer (period, timer);
                                                        },
                                                        [] (const clap_host_t* h, clap_id timer)
                                                        {
                                                            auto* instance = contextOf (h).instance;
                                                            return instance != nullptr
                                                                   && instance->unregisterTimer (timer);
                                                        }};
    static const clap_host_latency_t latency{[] (const clap_host_t* h)
                                             {
                                                 if (auto* instance = contextOf (h).instance)
                                                     instance->latencyChanged ();
                                             }};
    static const clap_host_params_t params{[] (const clap_host_t*, clap_param_rescan_flags) {},
                                           [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
                                           [] (const clap_host_t*) {}};
    static const clap_host_state_t state{[] (const clap_host_t*) {}};
    static const clap_host_gui_t gui{[] (const clap_host_t*) {},
                                     [] (const clap_host_t* h, uint32_t width, uint32_t height)
                                     {
                                         auto* instance = contextOf (h).instance;
                                         if (instance == nullptr || ! juce::MessageManager::existsAndIsCurrentThread ())
                                             return false;
                                         instance->resizeRequested (width, height);
                                         return true;
                                     },
                                     [] (const clap_host_t*) { return false; },
                                     [] (const clap_host_t*) { return false; }, [] (const clap_host_t*, bool) {}};
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    return nullptr;
}

} // namespace

// Depends on the text alone, so scanning and creating reach the same number. With another hash,
// descriptions made earlier would no longer match in createPluginInstance.
int ClapPluginFormat::idHash (const juce::String& clapId)
{
    return clapId.hashCode ();
}

bool ClapPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    const auto f = juce::File::createFileWithoutCheckingPath (fileOrIdentifier);
    // The name is tested first, so only files ending in .clap are looked at on disk.
    return f.hasFileExtension (".clap") && isRegularFile (f);
}

juce::String ClapPluginFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    return juce::File::createFileWithoutCheckingPath (fileOrIdentifier).getFileNameWithoutExtension ();
}

bool ClapPluginFormat::pluginNeedsRescanning (const juce::PluginDescription& d)
{
    // Any difference counts, so putting an older file back also leads to a new scan.
    return juce::File (d.fileOrIdentifier).getLastModificationTime () != d.lastFileModTime;
}

bool ClapPluginFormat::doesPluginStillExist (const juce::PluginDescription& d)
{
    return juce::File (d.fileOrIdentifier).existsAsFile ();
}

// Goes by file name only; whether a file can really be loaded is decided in findAllTypesForFile.
juce::StringArray ClapPluginFormat::searchPathsForPlugins (const juce::FileSearchPath& paths, bool recursive, bool)
{
    juce::StringArray found;
    for (int i = 0; i < paths.getNumPaths (); ++i)
        for (const auto& f : paths[i].findChildFiles (juce::File::findFiles, recursive, "*.clap"))
            found.add (f.getFullPathName ());
    return found;
}

juce::FileSearchPath ClapPluginFormat::getDefaultLocationsToSearch ()
{
    juce::FileSearchPath path;
    for (const auto& f : pluginlocations::standardClapFolders ())
        path.add (f);
    return path;
}

void ClapPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    // Checked first because opening a module already runs code from the file.
    if (! fileMightContainThisPluginType (fileOrIdentifier))
        return;
    juce::String error;
    // This reference may be the only one, in which case the library is unloaded on return;
    // describe has copied all the text by then.
    const auto module = ClapModule::open (fileOrIdentifier, error);
    if (module == nullptr)
        return;
    const auto count = module->factory->get_plugin_count (module->factory);
    // At most 256 descriptors are taken from one file. One without an id is passed over, as its
    // uniqueId would have nothing to stand on.
    for (uint32_t i = 0; i < count && i < 256; ++i)
        if (const auto* d = module->factory->get_plugin_descriptor (module->factory, i);
            d != nullptr && d->id != nullptr)
            describe (*d, fileOrIdentifier, *results.add (new juce::PluginDescription ()));
}

// Makes the plug-in and hands it over through callback, which is called exactly once on each path
// before this returns: with the instance, or with null and a message.
void ClapPluginFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                             int initialBufferSize, PluginCreationCallback callback)
{
    juce::String error;
    const auto module = ClapModule::open (description.fileOrIdentifier, error);
    if (module == nullptr)
    {
        callback (nullptr, error);
        return;
    }
    const clap_plugin_descriptor_t* chosen = nullptr;
    const auto count = module->factory->get_plugin_count (module->factory);
    // Stops at the first descriptor whose hashed id equals the stored uniqueId. The name plays no
    // part, so a renamed plug-in is still found.
    for (uint32_t i = 0; i < count && chosen == nullptr; ++i)
        if (const auto* d = module->factory->get_plugin_descriptor (module->factory, i);
            d != nullptr && d->id != nullptr && idHash (text (d->id)) == description.uniqueId)
            chosen = d;
    if (chosen == nullptr)
    {
        callback (nullptr, "The CLAP file does not hold " + description.name);
        return;
    }

    auto context = std::make_unique<HostContext> ();
    auto& host = context->host;
    host.clap_version = CLAP_VERSION;
    // The context lives on the heap, so this pointer and the address of host stay valid when its
    // unique_ptr moves into the instance.
    host.host_data = context.get ();
    host.name = "Quirkstave";
    host.vendor = "Corvantis";
    host.url = "";
    host.version = "1";
    host.get_extension = &hostExtension;
    host.request_restart = [] (const clap_host_t* h) { contextOf (h).restartWanted = true; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h)
    {
        if (auto* instance = contextOf (h).instance)
            instance->requestCallback ();
    };

    const auto* plugin = module->factory->create_plugin (module->factory, &host, chosen->id);
    if (plugin == nullptr || ! plugin->init (plugin))
    {
        // A plug-in that was created but failed to initialise must still be destroyed, and that
        // happens while context and module are alive.
        if (plugin != nullptr)
            plugin->destroy (plugin);
        callback (nullptr, "The CLAP plug-in " + description.name + " could not be made");
        return;
    }

    juce::PluginDescription described;
    describe (*chosen, description.fileOrIdentifier, described);
    // From here the instance owns the context and the plug-in and holds its own reference to the
    // module, so the library stays loaded after the local one goes.
    auto instance = std::make_unique<ClapInstance> (std::move (context), module, plugin, described);
    // Only records the rate and block size; the plug-in is activated later, in prepareToPlay.
    instance->setRateAndBufferSizeDetails (initialSampleRate, initialBufferSize);
    callback (std::move (instance), {});
}

} // namespace quirkstave
