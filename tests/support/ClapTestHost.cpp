/*
 * Loads a CLAP bundle with dlopen, creates a plug-in instance from its factory and drives it
 * through the C function tables of the CLAP API. The usual order is open, create, activate,
 * process, deactivate, destroy; the destructor does whatever teardown is left. The plug-in's
 * requests arrive through callbacks that find their ClapTestHost by host_data and record timers,
 * descriptors, counts and flags, which a later pump() turns into calls on the plug-in. Events and
 * state cross as raw bytes, through small context structs that live on the stack for one call.
 */
#include "tests/support/ClapTestHost.h"

#include "plugin/clap/ClapExtensionIds.h"

#include <clap/ext/latency.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

namespace quirkstave::test
{
namespace
{
ClapTestHost& self (const clap_host_t* h)
{
    return *static_cast<ClapTestHost*> (h->host_data);
}

struct InputList
{
    const std::vector<ClapTestHost::Event>* events;
};

struct OutputList
{
    std::vector<ClapTestHost::Event>* events;
};

// The ctx of one state transfer: load() sets in, save() sets out, and the other stays null.
// position counts the bytes that reads have handed out.
struct Stream
{
    const std::vector<char>* in = nullptr;
    std::vector<char>* out = nullptr;
    size_t position = 0, chunk = 4096;
    long long failAfter = -1;
};
} // namespace

std::string builtClapBundle (const std::string& productName)
{
    return std::string (QUIRKSTAVE_ARTEFACTS_DIR) + "/CLAP/" + productName + ".clap";
}

ClapTestHost::ClapTestHost (std::string hostName)
    : name (std::move (hostName)), mainThread (std::this_thread::get_id ())
{
    host.clap_version = CLAP_VERSION;
    // host_data and name point into this object, so it has to stay at one address for as long as a
    // plug-in holds the host struct.
    host.host_data = this;
    host.name = name.c_str ();
    host.vendor = "Quirkstave tests";
    host.url = "";
    host.version = "1";
    host.get_extension = &ClapTestHost::getExtension;
    // A restart is only counted and a process request ignored; a callback request waits for
    // pump().
    host.request_restart = [] (const clap_host_t* h) { ++self (h).restarts; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { self (h).callbackWanted = true; };
}

// The order matters: the code of the instance and the entry lives in the library, so both must be
// finished before dlclose. entry is null when open() could not initialise it, so deinit() runs
// only after a successful init().
ClapTestHost::~ClapTestHost ()
{
    destroy ();
    if (entry != nullptr)
        entry->deinit ();
    if (library != nullptr)
        dlclose (library);
}

// The tables are static and their lambdas capture nothing, so one set serves every ClapTestHost.
// An id that matches none gives null, the CLAP answer for an extension the host lacks.
const void* ClapTestHost::getExtension (const clap_host_t* asking, const char* extensionId)
{
    static const clap_host_thread_check_t threadCheck{[] (const clap_host_t* h) { return self (h).isMainThread (); },
                                                      [] (const clap_host_t* h) { return ! self (h).isMainThread (); }};
    static const clap_host_timer_support_t timerSupport{
        [] (const clap_host_t* h, uint32_t period, clap_id* id)
        {
            auto& s = self (h);
            if (! s.isMainThread () || id == nullptr)
                return false;
            *id = s.nextTimer++;
            s.timers.push_back ({*id, period});
            return true;
        },
        [] (const clap_host_t* h, clap_id id)
        {
            auto& t = self (h).timers;
            const auto before = t.size ();
            t.erase (std::remove_if (t.begin (), t.end (), [id] (const Timer& x) { return x.id == id; }), t.end ());
            return t.size () != before;
        }};
    static const clap_host_posix_fd_support_t fdSupport{
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
        {
            // A descriptor that is already registered is refused, so pump() polls it once per
            // round. The flags are not kept; pump() watches for input.
            auto& s = self (h);
            if (! s.isMainThread () || std::find (s.fds.begin (), s.fds.end (), fd) != s.fds.end ())
                return false;
            s.fds.push_back (fd);
            return true;
        },
        [] (const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
        [] (const clap_host_t* h, int fd)
        {
            auto& f = self (h).fds;
            const auto before = f.size ();
            f.erase (std::remove (f.begin (), f.end (), fd), f.end ());
            return f.size () != before;
        }};
    static const clap_host_latency_t latency{[] (const clap_host_t*) {}};
    static const clap_host_state_t state{[] (const clap_host_t* h)
                                         {
                                             auto& s = self (h);
                                             // The conditional picks the counter that the
                                             // increment changes, so a mark from another thread is
                                             // recorded apart instead of being lost.
                                             ++(s.isMainThread () ? s.dirtyMarks : s.dirtyMarksOffMain);
                                         }};
    if (std::strcmp (extensionId, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (extensionId, CLAP_EXT_THREAD_CHECK) == 0)
        return self (asking).threadCheckOffered ? &threadCheck : nullptr;
    if (std::strcmp (extensionId, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    if (std::strcmp (extensionId, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &fdSupport;
    if (std::strcmp (extensionId, CLAP_EXT_LATENCY) == 0)
        return &latency;
    return nullptr;
}

bool ClapTestHost::open (const std::string& path, std::string& error)
{
    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load and not a later
    // call. RTLD_LOCAL keeps the bundle's symbols out of libraries loaded afterwards.
    library = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = dlerror ();
        return false;
    }
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (library, "clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str ()))
    {
        error = "no usable clap_entry";
        // Cleared so that the destructor does not call deinit() on an entry whose init() did not
        // succeed.
        entry = nullptr;
        return false;
    }
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory";
    return factory != nullptr;
}

uint32_t ClapTestHost::descriptorCount () const
{
    return factory != nullptr ? factory->get_plugin_count (factory) : 0;
}

const clap_plugin_descriptor_t* ClapTestHost::descriptor (uint32_t index) const
{
    return factory != nullptr ? factory->get_plugin_descriptor (factory, index) : nullptr;
}

bool ClapTestHost::create (const char* pluginId, std::string& error, bool initialise)
{
    instance = factory != nullptr ? factory->create_plugin (factory, &host, pluginId) : nullptr;
    if (instance == nullptr)
    {
        error = "create_plugin failed";
        return false;
    }
    if (initialise && ! instance->init (instance))
    {
        // A plug-in whose init fails must still be destroyed; clearing the pointer keeps destroy()
        // from doing it twice.
        instance->destroy (instance);
        instance = nullptr;
        error = "init failed";
        return false;
    }
    return true;
}

void ClapTestHost::destroy ()
{
    if (instance == nullptr)
        return;
    // CLAP allows destroy only on a deactivated plug-in.
    deactivate ();
    instance->destroy (instance);
    instance = nullptr;
}

bool ClapTestHost::activate (double sampleRate, uint32_t frames, uint32_t bufferFrames)
{
    if (instance == nullptr || ! instance->activate (instance, sampleRate, 1, frames))
        return false;
    // Set before start_processing is tried: if that refuses, deactivate() still undoes the
    // activation but skips stop_processing.
    active = true;
    maxFrames = frames;
    // Channels 0 and 1 take the output, 2 and 3 are the input. With frames 512 and bufferFrames
    // 64, each starts with 64 silent samples, and growBuffers() enlarges it at the first longer
    // block.
    channels.assign (4, std::vector<float> (bufferFrames > 0 ? bufferFrames : frames, 0.0f));
    processing = instance->start_processing (instance);
    return processing;
}

// Undoes activate() in reverse, since CLAP wants processing stopped before deactivation. The two
// flags make a second call do nothing.
void ClapTestHost::deactivate ()
{
    if (processing)
        instance->stop_processing (instance);
    processing = false;
    if (active)
        instance->deactivate (instance);
    active = false;
}

ClapTestHost::Block ClapTestHost::process (uint32_t frames, const std::vector<Event>& in,
                                           const clap_event_transport_t* transport)
{
    Block block;
    InputList inList{&in};
    const clap_input_events_t inEvents{&inList,
                                       [] (const clap_input_events_t* l)
                                       { return (uint32_t) static_cast<InputList*> (l->ctx)->events->size (); },
                                       [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                                       {
                                           auto& e = *static_cast<InputList*> (l->ctx)->events;
                                           return i < e.size () ? &e[i].header () : nullptr;
                                       }};
    OutputList outList{&block.events};
    const clap_output_events_t outEvents{&outList, [] (const clap_output_events_t* l, const clap_event_header_t* h)
                                         {
                                             Event e;
                                             // The header's size covers the whole event, payload
                                             // included. The bytes are copied because the plug-in
                                             // may reuse its storage once the push returns.
                                             e.bytes.assign (reinterpret_cast<const uint8_t*> (h),
                                                             reinterpret_cast<const uint8_t*> (h) + h->size);
                                             static_cast<OutputList*> (l->ctx)->events->push_back (std::move (e));
                                             return true;
                                         }};

    // Has to come before the pointers below are taken, since a resize may move the samples.
    growBuffers (frames);
    float* outPtrs[2] = {channels[0].data (), channels[1].data ()};
    float* inPtrs[2] = {channels[2].data (), channels[3].data ()};
    clap_audio_buffer_t outBuffer{outPtrs, nullptr, 2, 0, 0};
    clap_audio_buffer_t inBuffer{inPtrs, nullptr, 2, 0, 0};
    clap_process_t p{};
    // -1 tells the plug-in that no steady sample clock is available; a null transport means a
    // free-running host.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_inputs = &inBuffer;
    p.audio_outputs = &outBuffer;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = &inEvents;
    p.out_events = &outEvents;
    instance->process (instance, &p);
    block.audio.setSize (2, (int) frames);
    for (int ch = 0; ch < 2; ++ch)
        block.audio.copyFrom (ch, 0, channels[(size_t) ch].data (), (int) frames);
    return block;
}

int ClapTestHost::processCounting (uint32_t frames, const std::vector<Event>& in)
{
    InputList inList{&in};
    const clap_input_events_t inEvents{&inList,
                                       [] (const clap_input_events_t* l)
                                       { return (uint32_t) static_cast<InputList*> (l->ctx)->events->size (); },
                                       [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                                       {
                                           auto& e = *static_cast<InputList*> (l->ctx)->events;
                                           return i < e.size () ? &e[i].header () : nullptr;
                                       }};
    int pushed = 0;
    const clap_output_events_t outEvents{&pushed, [] (const clap_output_events_t* l, const clap_event_header_t*)
                                         {
                                             ++*static_cast<int*> (l->ctx);
                                             return true;
                                         }};
    // Allocates only when a buffer is shorter than frames, so repeated blocks of one size reuse
    // the same memory.
    growBuffers (frames);
    float* outPtrs[2] = {channels[0].data (), channels[1].data ()};
    float* inPtrs[2] = {channels[2].data (), channels[3].data ()};
    clap_audio_buffer_t outBuffer{outPtrs, nullptr, 2, 0, 0};
    clap_audio_buffer_t inBuffer{inPtrs, nullptr, 2, 0, 0};
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = &inBuffer;
    p.audio_outputs = &outBuffer;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = &inEvents;
    p.out_events = &outEvents;
    instance->process (instance, &p);
    return pushed;
}

// Creates the four channels if activate() has not, so the pointers taken afterwards exist. Growth
// keeps the old samples and zeroes the added ones; a shorter block leaves the sizes alone.
void ClapTestHost::growBuffers (uint32_t frames)
{
    if (channels.size () < 4)
        channels.resize (4);
    for (auto& c : channels)
        if (c.size () < frames)
            c.resize (frames, 0.0f);
}

void ClapTestHost::pump ()
{
    if (instance == nullptr)
        return;
    // Loops over a copy, because on_fd may register or unregister descriptors and so change fds
    // during the loop.
    if (auto* fd = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT))
        for (int d : std::vector<int> (fds))
        {
            pollfd p{d, POLLIN, 0};
            if (::poll (&p, 1, 0) > 0)
                fd->on_fd (instance, d, CLAP_POSIX_FD_READ);
        }
    // A copy again, as on_timer may change the list. Each registered timer fires once per pump,
    // whatever its period, so the test sets the pace by how often it calls pump().
    if (auto* t = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT))
        for (const auto& timer : std::vector<Timer> (timers))
            t->on_timer (instance, timer.id);
    if (callbackWanted)
    {
        // Cleared before the call, so that a request made inside on_main_thread survives for the
        // next pump.
        callbackWanted = false;
        instance->on_main_thread (instance);
    }
}

bool ClapTestHost::save (std::vector<char>& out)
{
    auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    out.clear ();
    Stream s;
    s.out = &out;
    const clap_ostream_t stream{&s,
                                [] (const clap_ostream_t* st, const void* data, uint64_t size) -> int64_t
                                {
                                    auto& str = *static_cast<Stream*> (st->ctx);
                                    // Short writes, as a host's pipe or file may give.
                                    const auto n = std::min<uint64_t> (size, 1000);
                                    str.out->insert (str.out->end (), (const char*) data, (const char*) data + n);
                                    // A plug-in that hands over 2,500 bytes has 1,000 accepted and
                                    // must offer the other 1,500 again, so one that ignores the
                                    // returned count leaves a truncated state.
                                    return (int64_t) n;
                                }};
    return state->save (instance, &stream);
}

bool ClapTestHost::load (const std::vector<char>& bytes, size_t chunk, long long failAfter)
{
    auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    Stream s;
    s.in = &bytes;
    s.chunk = chunk;
    s.failAfter = failAfter;
    const clap_istream_t stream{&s,
                                [] (const clap_istream_t* st, void* data, uint64_t size) -> int64_t
                                {
                                    auto& str = *static_cast<Stream*> (st->ctx);
                                    // Tested before the read, on the position reached: with chunk
                                    // 4 and failAfter 10, full reads return 4, 4 and 4 bytes, then
                                    // the next finds position 12 and returns -1.
                                    if (str.failAfter >= 0 && (long long) str.position >= str.failAfter)
                                        return -1;
                                    // The smallest of the request, the chunk and what is left.
                                    // Once the bytes run out this is 0, which CLAP takes as the
                                    // end of the stream.
                                    const auto n = std::min<uint64_t> (
                                        {size, (uint64_t) str.chunk, (uint64_t) (str.in->size () - str.position)});
                                    std::memcpy (data, str.in->data () + str.position, n);
                                    str.position += n;
                                    return (int64_t) n;
                                }};
    return state->load (instance, &stream);
}

ClapTestHost::Event ClapTestHost::paramValue (clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t e{};
    e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // -1 is the CLAP wildcard, so the value applies to the parameter as a whole and not to one
    // note, port, channel or key.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    Event out;
    out.bytes.assign (reinterpret_cast<const uint8_t*> (&e), reinterpret_cast<const uint8_t*> (&e) + sizeof (e));
    return out;
}

ClapTestHost::Event ClapTestHost::transportAt (double bpm, bool playing)
{
    clap_event_transport_t t{};
    t.header = {sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    // The flags say which fields hold valid data: tempo, time signature and beats, but not the
    // seconds timeline. Positions stay zero from the initialisation, so the transport stands at
    // beat 0.
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
              | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
    t.tempo = bpm;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    Event out;
    out.bytes.assign (reinterpret_cast<const uint8_t*> (&t), reinterpret_cast<const uint8_t*> (&t) + sizeof (t));
    return out;
}
} // namespace quirkstave::test
