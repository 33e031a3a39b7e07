/*
 * Connects the plug-in to a CLAP host through plain C tables. The host finds clap_entry, calls its
 * init, asks it for the factory and has that create a ClapPlugin; getExtension then hands out the
 * tables of ClapExtensions, whose functions look up the instance behind the C pointer and forward
 * to it. The tables, the descriptor and the factory are static constants without state of their
 * own. What the module shares is the count of inits, which decides when its threads are ended.
 */
#include "model/ModuleThreads.h"
#include "plugin/clap/ClapPlugin.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>

#ifndef QUIRKSTAVE_MIDI_FX_EDITION
#    error "the edition switch is set by the build"
#endif

namespace quirkstave::clap
{
// The C tables the host calls through; each forwards to the instance, and answers "no" (false,
// 0, nothing) for a plug-in that is none of ours or has no processor yet (a call before init).
struct ClapExtensions
{
    static ClapPlugin* of (const clap_plugin_t* p)
    {
        // The processor test covers the time before init, so the functions below may use the
        // instance's parts without asking again.
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->processor != nullptr ? self : nullptr;
    }
    /** The instance, for a [main-thread] call that touches what only that thread may. */
    static ClapPlugin* onMain (const clap_plugin_t* p)
    {
        // A call from the wrong thread gets the same refusal as one for an unknown plug-in,
        // instead of touching the interface or the message loop.
        auto* self = of (p);
        return self != nullptr && self->isMainThread () ? self : nullptr;
    }

    // Lambdas without captures turn into the C function pointers of the struct. They are matched
    // by position only, so their order has to follow the fields of the CLAP header, here and in
    // the tables below.
    static constexpr clap_plugin_audio_ports_t audioPorts{
        [] (const clap_plugin_t* p, bool in)
        {
            auto* self = of (p);
            return self != nullptr ? self->audioPortCount (in) : 0u;
        },
        [] (const clap_plugin_t* p, uint32_t i, bool in, clap_audio_port_info_t* info)
        {
            auto* self = of (p);
            return self != nullptr && self->audioPortInfo (i, in, info);
        }};

    static constexpr clap_plugin_note_ports_t notePorts{
        [] (const clap_plugin_t* p, bool in)
        {
            auto* self = of (p);
            return self != nullptr ? self->notePortCount (in) : 0u;
        },
        [] (const clap_plugin_t* p, uint32_t i, bool in, clap_note_port_info_t* info)
        {
            auto* self = of (p);
            return self != nullptr && self->notePortInfo (i, in, info);
        }};

    static constexpr clap_plugin_params_t params{
        [] (const clap_plugin_t* p)
        {
            auto* self = of (p);
            return self != nullptr ? self->parameters->count () : 0u;
        },
        [] (const clap_plugin_t* p, uint32_t i, clap_param_info_t* info)
        {
            auto* self = of (p);
            // Output pointers are tested here because the calls take references; a null one makes
            // the answer false.
            return self != nullptr && info != nullptr && self->parameters->info (i, *info);
        },
        [] (const clap_plugin_t* p, clap_id id, double* v)
        {
            auto* self = of (p);
            return self != nullptr && v != nullptr && self->parameters->value (id, *v);
        },
        [] (const clap_plugin_t* p, clap_id id, double v, char* text, uint32_t size)
        {
            auto* self = of (p);
            return self != nullptr && self->parameters->valueToText (id, v, text, size);
        },
        [] (const clap_plugin_t* p, clap_id id, const char* text, double* v)
        {
            auto* self = of (p);
            return self != nullptr && v != nullptr && self->parameters->textToValue (id, text, *v);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            // Uses of and not onMain: CLAP lets the host flush on the audio thread while the
            // plug-in is active, and on the main thread otherwise.
            if (auto* self = of (p))
                self->flushParameters (in, out);
        }};

    static constexpr clap_plugin_state_t state{[] (const clap_plugin_t* p, const clap_ostream_t* s)
                                               {
                                                   // The result tells the host whether the state was
                                                   // written, so a missing instance has to answer false
                                                   // and not pass for an empty state.
                                                   auto* self = of (p);
                                                   return self != nullptr && self->saveState (s);
                                               },
                                               [] (const clap_plugin_t* p, const clap_istream_t* s)
                                               {
                                                   auto* self = of (p);
                                                   return self != nullptr && self->loadState (s);
                                               }};

    static constexpr clap_plugin_latency_t latency{[] (const clap_plugin_t* p)
                                                   {
                                                       auto* self = of (p);
                                                       return self != nullptr ? self->latency () : 0u;
                                                   }};

    static constexpr clap_plugin_tail_t tail{[] (const clap_plugin_t* p)
                                             {
                                                 // No main-thread check here, as CLAP allows this
                                                 // question from the audio thread as well.
                                                 auto* self = of (p);
                                                 return self != nullptr ? self->tail () : 0u;
                                             }};

    // JUCE's messages are dispatched on its message thread only.
    static constexpr clap_plugin_timer_support_t timer{[] (const clap_plugin_t* p, clap_id id)
                                                       {
                                                           // messageLoop is tested too, since an instance can
                                                           // be there without one; the tick is then dropped.
                                                           if (auto* self = onMain (p); self && self->messageLoop)
                                                               self->messageLoop->onTimer (id);
                                                       }};

    static constexpr clap_plugin_posix_fd_support_t fd{
        [] (const clap_plugin_t* p, int descriptor, clap_posix_fd_flags_t)
        {
            // The flags saying whether the descriptor is readable or writable are not passed on;
            // onFd gets the descriptor alone.
            if (auto* self = onMain (p); self && self->messageLoop)
                self->messageLoop->onFd (descriptor);
        }};

    // The first two functions answer without an instance, because support for embedded X11 windows
    // does not depend on one. The others act on the interface and go through onMain.
    static constexpr clap_plugin_gui_t gui{
        [] (const clap_plugin_t*, const char* api, bool floating)
        { return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! floating; },
        [] (const clap_plugin_t*, const char** api, bool* floating)
        {
            // Both outputs are tested before either is written, so a refused call changes nothing.
            if (api == nullptr || floating == nullptr)
                return false;
            *api = CLAP_WINDOW_API_X11;
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating)
        {
            // Creating comes first in CLAP's order of calls; scale, size, parent and showing all
            // follow it.
            auto* self = onMain (p);
            return self != nullptr && self->guiCreate (api, floating);
        },
        [] (const clap_plugin_t* p)
        {
            // Returns nothing, so a call from another thread is ignored without the host being
            // told.
            if (auto* self = onMain (p))
                self->guiDestroy ();
        },
        [] (const clap_plugin_t* p, double scale)
        {
            auto* self = onMain (p);
            return self != nullptr && self->guiSetScale (scale);
        },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h)
        {
            auto* self = onMain (p);
            return self != nullptr && self->guiGetSize (w, h);
        },
        [] (const clap_plugin_t* p)
        {
            auto* self = onMain (p);
            return self != nullptr && self->guiCanResize ();
        },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
        {
            auto* self = onMain (p);
            // A fixed-size interface gives no hints at all. Otherwise both directions may be
            // resized freely; the aspect ratio is not kept, so its two numbers are left at 0.
            if (self == nullptr || hints == nullptr || ! self->guiCanResize ())
                return false;
            *hints = {true, true, false, 0, 0};
            return true;
        },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h)
        {
            // Lets the instance change the proposed width and height in place before the host asks
            // for that size through the next function.
            auto* self = onMain (p);
            return self != nullptr && self->guiAdjustSize (w, h);
        },
        [] (const clap_plugin_t* p, uint32_t w, uint32_t h)
        {
            auto* self = onMain (p);
            return self != nullptr && self->guiSetSize (w, h);
        },
        [] (const clap_plugin_t* p, const clap_window_t* window)
        {
            // The window handle is a union, so x11 may be read only after the api string has
            // confirmed that this member is the one in use.
            auto* self = onMain (p);
            return self != nullptr && window != nullptr && window->api != nullptr
                   && std::strcmp (window->api, CLAP_WINDOW_API_X11) == 0 && self->guiSetParent (window->x11);
        },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // embedded only
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p)
        {
            // Show and hide share guiShow and differ only in its argument.
            auto* self = onMain (p);
            return self != nullptr && self->guiShow (true);
        },
        [] (const clap_plugin_t* p)
        {
            auto* self = onMain (p);
            return self != nullptr && self->guiShow (false);
        }};
};

// Finds a table by the name the host asks for. The pointers lead to static data, so they stay
// valid for as long as the module is loaded and are the same for all instances.
const void* ClapPlugin::getExtension (const char* id)
{
    if (id == nullptr)
        return nullptr;
    struct Named
    {
        const char* name;
        const void* table;
    };
    // A new extension needs both its table above and a row here; without the row the host never
    // learns of it.
    static const Named all[] = {
        {CLAP_EXT_AUDIO_PORTS, &ClapExtensions::audioPorts},
        {CLAP_EXT_NOTE_PORTS, &ClapExtensions::notePorts},
        {CLAP_EXT_PARAMS, &ClapExtensions::params},
        {CLAP_EXT_STATE, &ClapExtensions::state},
        {CLAP_EXT_LATENCY, &ClapExtensions::latency},
        {CLAP_EXT_TAIL, &ClapExtensions::tail},
        {CLAP_EXT_TIMER_SUPPORT, &ClapExtensions::timer},
        {CLAP_EXT_POSIX_FD_SUPPORT, &ClapExtensions::fd},
        {CLAP_EXT_GUI, &ClapExtensions::gui},
    };
    for (const auto& e : all)
        if (std::strcmp (e.name, id) == 0)
            return e.table;
    // In CLAP a null pointer means that the extension is not supported, so unknown names need no
    // further handling.
    return nullptr;
}

namespace
{
#if QUIRKSTAVE_MIDI_FX_EDITION
// The list ends with a null pointer, which is how the host finds its length.
const char* const features[] = {CLAP_PLUGIN_FEATURE_NOTE_EFFECT, "midi", nullptr};
#else
const char* const features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, "midi", CLAP_PLUGIN_FEATURE_NOTE_EFFECT,
                                CLAP_PLUGIN_FEATURE_GLITCH, nullptr};
#endif

// Static because hosts and instances keep referring to it after the factory call has returned. The
// edition switch selects the feature list and the description; id, name and version come from
// macros.
const clap_plugin_descriptor_t descriptor{
    CLAP_VERSION_INIT,
    QUIRKSTAVE_CLAP_ID,
    QUIRKSTAVE_CLAP_NAME,
    "Corvantis",
    "",
    "",
    "",
    QUIRKSTAVE_VERSION_STRING,
    QUIRKSTAVE_MIDI_FX_EDITION ? "Expressive notes as MIDI, as a note effect" : "Expressive notes as MIDI and sound",
    const_cast<const char**> (features),
};

// Offers a single plug-in: the count is 1 and only index 0 has a descriptor.
const clap_plugin_factory_t factory{
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        // The null tests come first because the later conditions read through both pointers. An
        // unknown id, an incompatible CLAP version or a host that isUsableHost turns down gives
        // null, and no instance is made.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version) || ! ClapPlugin::isUsableHost (*host))
            return nullptr;
        // The host receives the C struct of the new instance. No pointer is kept here, so the
        // object's life ends through that struct and not through the factory.
        return (new ClapPlugin (*host, descriptor))->clapPlugin ();
    },
};

// The host's inits not yet ended by a deinit.
std::atomic<int> inits{0};

bool entryInit (const char* path)
{
    // The module stays mapped after the host unloads it: the script engine, set up at most once a
    // process and never shut down, may hold callbacks into it. Its threads end at deinit all the same.
    Dl_info self{};
    // Looks up the file this very function was loaded from. The path given by the host is only the
    // fallback if that lookup fails.
    const char* own = dladdr (reinterpret_cast<const void*> (&entryInit), &self) != 0 ? self.dli_fname : path;
    // RTLD_NOLOAD loads no second copy and only finds the module already in memory; RTLD_NODELETE
    // then marks it to stay. The handle is not needed afterwards, and a failure does not stop the
    // init.
    if (own != nullptr)
        dlopen (own, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    ++inits;
    return true;
}

void entryDeinit ()
{
    // The host is done with the module: no thread of ours runs on once it lets go (a later init
    // starts them again as they are needed). A deinit with no init before it ends nothing.
    int before = inits.load ();
    // Lowers the count only while it is above zero. If another thread changed it in between, the
    // exchange fails, puts the current value into before, and the loop tests again.
    while (before > 0 && ! inits.compare_exchange_weak (before, before - 1))
    {
    }
    // before holds the count as it was ahead of this call. After two inits the first deinit sees 2
    // and ends nothing, the second sees 1 and ends the threads; with a count of 0 nothing happens.
    // Only one of several deinits racing each other can see the 1.
    if (before == 1)
        modulethreads::endAll ();
}

const void* entryFactory (const char* id)
{
    // The plug-in factory is the only kind offered; for any other id the host gets null.
    return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace
} // namespace quirkstave::clap

// The host looks this symbol up by its exact name, so it needs C linkage and has to stay visible
// even when the build hides symbols by default.
extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry{
    CLAP_VERSION_INIT,
    quirkstave::clap::entryInit,
    quirkstave::clap::entryDeinit,
    quirkstave::clap::entryFactory,
};
