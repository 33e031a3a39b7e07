#pragma once

#include "plugin/clap/ClapMessageLoop.h"
#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/ClapPlayHead.h"
#include "processor/ClapCapabilities.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin.h>
#include <clap/stream.h>

#include <atomic>
#include <memory>

namespace quirkstave::clap
{
/** One CLAP plug-in instance: the processor that the plug-in factory makes, seen through CLAP.

    CLAP names the thread of each call: the lifecycle, the extensions' queries, state and GUI
    arrive on the host's main thread (JUCE's message thread here), process() on the audio thread,
    and the thread-safe calls (request_*) may come from anywhere. Each member function says which.
    A call that would break the plug-in out of its turn (a second init, an activate while active,
    a main-thread call on a thread the host's own thread check says is another) is refused with
    the call's "no", and the instance stays as it was.
    */
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    ClapPlugin (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPlugin () override;

    /** The plug-in as the host holds it. Any thread. */
    const clap_plugin_t* clapPlugin () const noexcept { return &plugin; }
    /** The instance behind a plug-in the host hands back, or null for a null plug-in or one that
        is not an instance of ours. Any thread. */
    static ClapPlugin* from (const clap_plugin_t* p) noexcept
    {
        auto* self = p != nullptr ? static_cast<ClapPlugin*> (p->plugin_data) : nullptr;
        return self != nullptr && self->clapPlugin () == p ? self : nullptr;
    }
    /** Whether a host gives every call the plug-in makes of it. Any thread. */
    static bool isUsableHost (const clap_host_t& host) noexcept;

    // main thread
    bool init ();
    /** Whether the instance may be deleted now: false when the host's thread check says this is
        not the main thread and JUCE was set up, as deleting JUCE's components elsewhere is not
        safe; the instance is then left to the process. */
    bool destroy ();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate ();
    const void* getExtension (const char* id);
    void onMainThread ();

    // audio thread
    bool startProcessing ();
    void stopProcessing ();
    void reset ();
    clap_process_status process (const clap_process_t& p);

    /** The wrapped processor; null before init. Main thread. */
    juce::AudioProcessor* getProcessor () const noexcept { return processor.get (); }

private:
    friend struct ClapExtensions;

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    /** Adds a slice's events from the host's list, starting at index next: returns the index of the
        first event of a later slice. Audio thread. */
    uint32_t applyInputEvents (const clap_input_events_t* in, juce::MidiBuffer& midi, uint32_t sliceStart,
                               uint32_t frames, bool lastSlice, uint32_t next);

    void writeOutputEvents (const clap_output_events_t* out, const juce::MidiBuffer& midi, int offset);
    /** params.flush: the host's parameter events, and the plug-in's own changes out. The audio
        thread while active, the main thread otherwise. */
    void flushParameters (const clap_input_events_t* in, const clap_output_events_t* out);
    /** The host's own answer, or true for a host that offers no thread check. Any thread. */
    bool isMainThread () const noexcept;

    // ports
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
    uint32_t notePortCount (bool isInput) const;
    bool notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t* info) const;

    // state
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    // latency and tail
    uint32_t latency () const;
    uint32_t tail () const;

    // gui (main thread)
    bool guiCreate (const char* api, bool floating);
    void guiDestroy ();
    bool guiSetScale (double scale);
    bool guiGetSize (uint32_t* width, uint32_t* height);
    bool guiCanResize ();
    bool guiAdjustSize (uint32_t* width, uint32_t* height);
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (unsigned long window);
    bool guiShow (bool visible);

    clap_plugin_t plugin{};
    const clap_host_t& host;
    const clap_plugin_descriptor_t& descriptor;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<HostMessageLoop> messageLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    clap_juce_extensions::clap_juce_audio_processor_capabilities* capabilities = nullptr;
    std::unique_ptr<ParameterTable> parameters;
    ClapPlayHead playHead;

    // Sized in activate(), so that process() never allocates.
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    uint32_t maxFrames = 0; // the longest slice: the host's maximum, at most largestPreparedBlock
    double rate = 44100.0;
    bool initialised = false; // main thread
    // Set on the main thread; process() looks at it, and deactivate() waits for a block in flight.
    std::atomic<bool> active{false}, inProcess{false};
    std::atomic<bool> abandoned{false}; // destroyed where it could not go (see destroy ())

    std::atomic<bool> latencyChanged{false}, restartWanted{false}, dirtyWanted{false};
    std::atomic<uint32_t> reportedLatency{0}; // read by latency changes from any thread

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double guiScale = 1.0;
};
} // namespace quirkstave::clap
