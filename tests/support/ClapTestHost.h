#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <thread>
#include <vector>

namespace quirkstave::test
{
/** A small CLAP host for tests: it opens a built .clap, walks its entry and factory, and drives
    one plug-in instance as a host would. It offers thread-check, timer-support and posix-fd-support
    (driven by pump()), and records what the plug-in asks of it.

    Main thread: the thread that constructs it. process() may run on another thread. */
class ClapTestHost
{
public:
    explicit ClapTestHost (std::string hostName = "Quirkstave test host");
    ~ClapTestHost ();

    /** Whether the host offers clap.thread-check (CLAP lets a host offer none). Before create. */
    void offerThreadCheck (bool offered) noexcept { threadCheckOffered = offered; }

    bool open (const std::string& path, std::string& error);
    uint32_t descriptorCount () const;
    const clap_plugin_descriptor_t* descriptor (uint32_t index) const;

    /** Creates an instance and (unless told not to) initialises it. */
    bool create (const char* pluginId, std::string& error, bool initialise = true);
    void destroy ();
    /** Lets go of the instance without a call to it (one the test destroyed itself). */
    void forget () noexcept { instance = nullptr, active = processing = false; }
    const clap_plugin_t* plugin () const noexcept { return instance; }
    const clap_plugin_entry_t* entryPoint () const noexcept { return entry; }
    const clap_plugin_factory_t* pluginFactory () const noexcept { return factory; }
    /** The host as the plug-in sees it, for tests that hand on a damaged copy. */
    const clap_host_t& hostStruct () const noexcept { return host; }

    template <typename T>
    const T* extension (const char* id) const
    {
        return instance != nullptr ? static_cast<const T*> (instance->get_extension (instance, id)) : nullptr;
    }

    /** Activates with the given maximum; the host's own buffers hold bufferFrames (maxFrames when
        0), and grow for a longer block. */
    bool activate (double sampleRate, uint32_t maxFrames, uint32_t bufferFrames = 0);
    void deactivate ();

    /** One event the plug-in pushed, as bytes. */
    struct Event
    {
        std::vector<uint8_t> bytes;
        const clap_event_header_t& header () const
        {
            return *reinterpret_cast<const clap_event_header_t*> (bytes.data ());
        }
        template <typename T>
        const T& as () const
        {
            return *reinterpret_cast<const T*> (bytes.data ());
        }
    };

    struct Block
    {
        std::vector<Event> events;
        juce::AudioBuffer<float> audio;
    };

    /** Runs one process call. Input events are copied as given (their headers name their size). */
    Block process (uint32_t frames, const std::vector<Event>& in = {},
                   const clap_event_transport_t* transport = nullptr);

    /** A process call that keeps no output: returns how many events the plug-in pushed. Reuses
        its buffers, so a benchmark sees the plug-in's cost and not the host's. */
    int processCounting (uint32_t frames, const std::vector<Event>& in = {});

    /** Main thread: runs due timers, ready descriptors and a requested callback. */
    void pump ();

    bool save (std::vector<char>& out);
    /** Loads bytes through a stream that hands out at most chunk bytes per read and, when
        failAfter is set, fails once that many bytes were read. */
    bool load (const std::vector<char>& bytes, size_t chunk = 4096, long long failAfter = -1);

    static Event paramValue (clap_id id, double value, uint32_t time = 0);
    static Event transportAt (double bpm, bool playing);

    bool isMainThread () const noexcept { return std::this_thread::get_id () == mainThread; }
    int restartRequests () const noexcept { return restarts; }
    /** How often the plug-in told the host that its state changed (clap_host_state.mark_dirty),
        on the main thread and elsewhere (which CLAP forbids). */
    int dirtyMarkCount () const noexcept { return dirtyMarks; }
    int dirtyMarksOffMainThread () const noexcept { return dirtyMarksOffMain; }
    size_t registeredFds () const noexcept { return fds.size (); }

private:
    static const void* getExtension (const clap_host_t*, const char*);
    void growBuffers (uint32_t frames);

    std::string name;
    clap_host_t host{};
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    const clap_plugin_t* instance = nullptr;
    std::thread::id mainThread;
    bool active = false, processing = false, threadCheckOffered = true;
    uint32_t maxFrames = 0;
    std::vector<std::vector<float>> channels;
    std::vector<int> fds;
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<Timer> timers;
    clap_id nextTimer = 1;
    bool callbackWanted = false;
    int restarts = 0;
    int dirtyMarks = 0, dirtyMarksOffMain = 0;
};
/** A CLAP bundle of this build tree by its product name ("Quirkstave", "Quirkstave MIDI FX"). */
std::string builtClapBundle (const std::string& productName);
} // namespace quirkstave::test
