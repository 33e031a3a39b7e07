#include "plugin/clap/ClapPlugin.h"

#include "processor/ClapCapabilities.h"
#include "processor/HostLimits.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>

#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ();

namespace quirkstave::clap
{
namespace
{
void copyName (const char* text, char* dest, size_t size)
{
    std::strncpy (dest, text, size - 1);
    dest[size - 1] = 0;
}
} // namespace

ClapPlugin::ClapPlugin (const clap_host_t& h, const clap_plugin_descriptor_t& d) : host (h), descriptor (d)
{
    // Each call finds its instance through from (), which answers null for a plug-in that is none.
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p)
    {
        auto* self = from (p);
        return self != nullptr && self->init ();
    };
    plugin.destroy = [] (const clap_plugin_t* p)
    {
        if (auto* self = from (p); self != nullptr && self->destroy ())
            delete self;
    };
    plugin.activate = [] (const clap_plugin_t* p, double sr, uint32_t minF, uint32_t maxF)
    {
        auto* self = from (p);
        return self != nullptr && self->activate (sr, minF, maxF);
    };
    plugin.deactivate = [] (const clap_plugin_t* p)
    {
        if (auto* self = from (p))
            self->deactivate ();
    };
    plugin.start_processing = [] (const clap_plugin_t* p)
    {
        auto* self = from (p);
        return self != nullptr && self->startProcessing ();
    };
    plugin.stop_processing = [] (const clap_plugin_t* p)
    {
        if (auto* self = from (p))
            self->stopProcessing ();
    };
    plugin.reset = [] (const clap_plugin_t* p)
    {
        if (auto* self = from (p))
            self->reset ();
    };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* pr)
    {
        auto* self = from (p);
        return self != nullptr && pr != nullptr ? self->process (*pr) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    {
        auto* self = from (p);
        return self != nullptr ? self->getExtension (id) : nullptr;
    };
    plugin.on_main_thread = [] (const clap_plugin_t* p)
    {
        if (auto* self = from (p))
            self->onMainThread ();
    };
}

ClapPlugin::~ClapPlugin ()
{
    deactivate ();
    guiDestroy ();
    if (processor != nullptr)
        processor->removeListener (this);
    parameters.reset ();
    processor.reset ();
    messageLoop.reset ();
    juceInit.reset ();
}

bool ClapPlugin::isUsableHost (const clap_host_t& h) noexcept
{
    return h.get_extension != nullptr && h.request_restart != nullptr && h.request_process != nullptr
           && h.request_callback != nullptr;
}

bool ClapPlugin::isMainThread () const noexcept
{
    return threadCheck == nullptr || threadCheck->is_main_thread (&host);
}

bool ClapPlugin::init ()
{
    // A second init would make a second processor under the listeners of the first.
    if (initialised)
        return false;
    threadCheck = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));
    if (threadCheck != nullptr && threadCheck->is_main_thread == nullptr)
        threadCheck = nullptr;
    // JUCE's message thread is the thread of the first init: another thread would take it over.
    if (! isMainThread ())
        return false;
    initialised = true;
    hostLatency = static_cast<const clap_host_latency_t*> (host.get_extension (&host, CLAP_EXT_LATENCY));
    if (hostLatency != nullptr && hostLatency->changed == nullptr)
        hostLatency = nullptr;
    hostParams = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));
    hostState = static_cast<const clap_host_state_t*> (host.get_extension (&host, CLAP_EXT_STATE));
    if (hostState != nullptr && hostState->mark_dirty == nullptr)
        hostState = nullptr;

    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
    // CLAP's main thread is JUCE's message thread for as long as instances live.
    juce::MessageManager::getInstance ()->setCurrentThreadAsMessageThread ();
    messageLoop = std::make_unique<HostMessageLoop> (host, plugin);

    // A CLAP build reports the undefined wrapper type: nothing here sets one.
    processor.reset (createPluginFilter ());
    if (processor == nullptr)
        return false;
    capabilities = dynamic_cast<clap_juce_extensions::clap_juce_audio_processor_capabilities*> (processor.get ());
    if (capabilities != nullptr && host.name != nullptr)
        capabilities->setClapHostName (host.name);

    // The main output enabled, and the sidechain input too: a CLAP host connects ports, not buses.
    auto layout = processor->getBusesLayout ();
    for (int i = 0; i < layout.inputBuses.size (); ++i)
        if (auto* bus = processor->getBus (true, i))
            layout.inputBuses.getReference (i) = bus->getDefaultLayout ();
    processor->setBusesLayout (layout);

    parameters = std::make_unique<ParameterTable> (*processor);
    processor->setPlayHead (&playHead);
    processor->addListener (this);
    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples ());
    return true;
}

bool ClapPlugin::destroy ()
{
    // An instance that never got as far as JUCE may go from any thread.
    if ((juceInit == nullptr && processor == nullptr) || isMainThread ())
        return true;
    // Left to the process rather than taken apart off JUCE's message thread: it never calls the
    // host again, which takes it for gone.
    abandoned = true;
    if (messageLoop != nullptr)
        messageLoop->forgetHost ();
    return false;
}

bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maxFramesCount)
{
    // CLAP allows this on the main thread only; elsewhere it would race the blocks and the editor.
    if (! isMainThread () || active.load ())
        return false;
    if (processor == nullptr || ! hostlimits::isUsableSampleRate (sampleRate) || maxFramesCount == 0)
        return false;
    rate = sampleRate;
    // Longer blocks than this run in slices (see process ()).
    maxFrames = juce::jmin (maxFramesCount, (uint32_t) hostlimits::largestPreparedBlock);
    const int channels = juce::jmax (processor->getTotalNumInputChannels (), processor->getTotalNumOutputChannels ());
    scratch.setSize (channels, (int) maxFrames, false, true, false);
    midi.ensureSize (65536);
    processor->setRateAndBufferSizeDetails (rate, (int) maxFrames);
    processor->prepareToPlay (rate, (int) maxFrames);
    active = true;
    if (latencyChanged.exchange (false) && hostLatency != nullptr)
        hostLatency->changed (&host);
    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples ());
    return true;
}

void ClapPlugin::deactivate ()
{
    if (! isMainThread () || ! active.exchange (false))
        return;
    // A block the host is still running on its audio thread ends before the buffers go.
    while (inProcess.load ())
        std::this_thread::yield ();
    processor->releaseResources ();
}

bool ClapPlugin::startProcessing ()
{
    return active.load ();
}

void ClapPlugin::stopProcessing () {}

void ClapPlugin::reset ()
{
    if (processor != nullptr)
        processor->reset ();
}

void ClapPlugin::onMainThread ()
{
    // Elsewhere the wishes wait for the host's next call on its main thread.
    if (! isMainThread ())
        return;
    if (restartWanted.exchange (false))
        host.request_restart (&host);
    if (dirtyWanted.exchange (false) && hostState != nullptr)
        hostState->mark_dirty (&host);
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details)
{
    // Any thread. The host hears of a changed state, and is asked to restart the plug-in for a
    // changed latency, on the main thread.
    if (abandoned.load ())
        return;
    if (details.nonParameterStateChanged && hostState != nullptr)
    {
        if (isMainThread ())
            hostState->mark_dirty (&host);
        else
        {
            dirtyWanted = true;
            host.request_callback (&host);
        }
    }
    if (! details.latencyChanged || p == nullptr)
        return;
    if ((uint32_t) juce::jmax (0, p->getLatencySamples ()) == reportedLatency)
        return;
    latencyChanged = true;
    restartWanted = true;
    host.request_callback (&host);
}

uint32_t ClapPlugin::latency () const
{
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples ()) : 0;
}

uint32_t ClapPlugin::tail () const
{
    if (processor == nullptr)
        return 0;
    const double seconds = processor->getTailLengthSeconds ();
    if (! std::isfinite (seconds))
        return std::numeric_limits<uint32_t>::max ();
    return (uint32_t) juce::jlimit (0.0, 4.0e9, seconds * rate);
}

// ---------------------------------------------------------------------------------------------
// Ports

uint32_t ClapPlugin::audioPortCount (bool isInput) const
{
    return processor != nullptr ? (uint32_t) processor->getBusCount (isInput) : 0;
}

bool ClapPlugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    auto* bus = processor != nullptr ? processor->getBus (isInput, (int) index) : nullptr;
    if (bus == nullptr || info == nullptr)
        return false;
    std::memset (info, 0, sizeof (*info));
    info->id = (isInput ? 0x100u : 0u) + index;
    copyName (bus->getName ().toRawUTF8 (), info->name, sizeof (info->name));
    info->flags = (! isInput && index == 0) ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info->channel_count = (uint32_t) bus->getDefaultLayout ().size ();
    info->port_type =
        info->channel_count == 2 ? CLAP_PORT_STEREO : (info->channel_count == 1 ? CLAP_PORT_MONO : nullptr);
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t ClapPlugin::notePortCount (bool) const
{
    return 1;
}

bool ClapPlugin::notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t* info) const
{
    if (index != 0 || info == nullptr)
        return false;
    std::memset (info, 0, sizeof (*info));
    info->id = isInput ? 0x200u : 0x300u;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    if (isInput)
        info->supported_dialects |= CLAP_NOTE_DIALECT_CLAP;
    if (capabilities != nullptr && capabilities->supportsNoteDialectClap (isInput))
        info->supported_dialects |= CLAP_NOTE_DIALECT_CLAP;
    if (capabilities != nullptr && capabilities->prefersNoteDialectClap (isInput))
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyName (isInput ? "Notes In" : "Notes Out", info->name, sizeof (info->name));
    return true;
}

// ---------------------------------------------------------------------------------------------
// State

bool ClapPlugin::saveState (const clap_ostream_t* stream)
{
    if (! isMainThread ())
        return false; // CLAP's state calls are the main thread's
    if (processor == nullptr || stream == nullptr || stream->write == nullptr)
        return false;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    auto* data = static_cast<const char*> (block.getData ());
    uint64_t done = 0;
    while (done < block.getSize ())
    {
        const int64_t n = stream->write (stream, data + done, block.getSize () - done);
        if (n <= 0)
            return false; // the host's stream failed; nothing claims a whole state
        done += (uint64_t) n;
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream_t* stream)
{
    // A restore off the main thread (the audio thread, say) would race the message-thread steps
    // it posts; it is refused, and the instance stays as it was.
    if (! isMainThread ())
        return false;
    if (processor == nullptr || stream == nullptr || stream->read == nullptr)
        return false;
    // Far above any sketch the processor accepts; only bounds what a broken host stream can make
    // us hold.
    constexpr uint64_t maxStateBytes = 256ull << 20;
    juce::MemoryBlock block;
    std::vector<char> chunk (1 << 16);
    for (;;)
    {
        const int64_t n = stream->read (stream, chunk.data (), chunk.size ());
        if (n == 0)
            break;
        if (n < 0 || (uint64_t) n > chunk.size () || block.getSize () + (uint64_t) n > maxStateBytes)
            return false; // a failed or endless stream leaves the instance as it was
        block.append (chunk.data (), (size_t) n);
    }
    if (block.getSize () == 0 || block.getSize () > (size_t) std::numeric_limits<int>::max ())
        return false;
    // A state the processor refuses is a failed load: the host must not take the old sketch for its own.
    if (capabilities != nullptr)
        return capabilities->restoreHostState (block.getData (), (int) block.getSize ());
    processor->setStateInformation (block.getData (), (int) block.getSize ());
    return true;
}
} // namespace quirkstave::clap
