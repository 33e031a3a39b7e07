// A host loads our bundle, uses it and unloads it, again and again: once it has destroyed every
// instance and let the module go (CLAP's deinit, VST3's ModuleExit), no thread of ours is left,
// whatever the instances started, and the next load works as the first.

#include "tests/support/ClapTestHost.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Vst3ModuleHost.h"

#include <clap/ext/gui.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

using quirkstave::test::ClapTestHost;

namespace
{
constexpr int rounds = 8;

/** A host's own top-level X window, for the editor to embed into; none without a display. */
struct HostWindow
{
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;

    HostWindow ()
    {
        if (display == nullptr)
            return;
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~HostWindow ()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
};

/** The threads alive now that were not at the start. */
std::vector<long> added (const std::vector<long>& before)
{
    std::vector<long> now = quirkstave::test::processThreadIds (), more;
    std::set_difference (now.begin (), now.end (), before.begin (), before.end (), std::back_inserter (more));
    return more;
}

void pumpFor (ClapTestHost& host, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now () < end)
    {
        host.pump ();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

std::vector<char> bytesOf (const juce::MemoryBlock& b)
{
    return {(const char*) b.getData (), (const char*) b.getData () + b.getSize ()};
}
} // namespace

// Each round opens the CLAP module, makes an instance of each edition, restores a project's state,
// plays notes, opens the editor in a host window, and tears it all down as a host does.
TEST (ModuleLifetime, NoThreadOutlivesTheClapModule)
{
    HostWindow parent;
    const auto before = quirkstave::test::processThreadIds ();
    const auto state = bytesOf (quirkstave::test::manyNotesState (40));
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        for (const auto& [file, id] : {std::pair ("Quirkstave", "com.corvantis.quirkstave"),
                                       std::pair ("Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx")})
        {
            ClapTestHost host;
            std::string error;
            ASSERT_TRUE (host.open (quirkstave::test::builtClapBundle (file), error)) << error;
            ASSERT_TRUE (host.create (id, error)) << error;
            ASSERT_TRUE (host.load (state));
            ASSERT_TRUE (host.activate (48000.0, 256));
            clap_event_midi_t on{};
            on.header = {sizeof (on), 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            on.data[0] = 0x90;
            on.data[1] = 60;
            on.data[2] = 100;
            ClapTestHost::Event note;
            note.bytes.assign ((const uint8_t*) &on, (const uint8_t*) &on + sizeof (on));
            for (int b = 0; b < 20; ++b)
                host.process (256,
                              b == 0 ? std::vector<ClapTestHost::Event>{note} : std::vector<ClapTestHost::Event>{});
            auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
            if (parent.display != nullptr && gui != nullptr && gui->create (host.plugin (), CLAP_WINDOW_API_X11, false))
            {
                clap_window_t window{CLAP_WINDOW_API_X11, {}};
                window.x11 = parent.window;
                gui->set_parent (host.plugin (), &window);
                gui->show (host.plugin ());
                pumpFor (host, 300);
                gui->hide (host.plugin ());
                gui->destroy (host.plugin ());
            }
            pumpFor (host, 50);
            EXPECT_NE (quirkstave::test::threadNames (added (before)).find ("quirkstave pool"), std::string::npos)
                << "the instance's work ran on the process pool's helpers";
            host.destroy ();
        } // the host calls the entry's deinit and closes the library
        const auto left = added (before);
        EXPECT_TRUE (left.empty ()) << quirkstave::test::threadNames (left);
    }
}

// The same through VST3's module entry and exit, with a component and a controller of each bundle.
TEST (ModuleLifetime, NoThreadOutlivesTheVst3Module)
{
    using quirkstave::test::Vst3Instance;
    const auto before = quirkstave::test::processThreadIds ();
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        for (const auto& bundle :
             {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
        {
            quirkstave::test::Vst3Module module;
            std::string error;
            ASSERT_TRUE (module.open (bundle, error)) << error;
            {
                Vst3Instance instance (module);
                ASSERT_TRUE (instance.create (error)) << error;
                EXPECT_EQ (instance.prepare (48000.0, 256), Steinberg::kResultTrue);
                size_t notes = 0;
                for (int b = 0; b < 20; ++b)
                    notes +=
                        instance
                            .process (256, b == 0 ? std::vector<Steinberg::Vst::Event>{Vst3Instance::noteOn (60, 10)}
                                                  : std::vector<Steinberg::Vst::Event>{})
                            .events.size ();
                EXPECT_GT (notes, 0u) << "the host's note goes on";
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                EXPECT_FALSE (added (before).empty ()) << "the instance runs threads of its own";
            }
            module.close ();
        }
        const auto left = added (before);
        EXPECT_TRUE (left.empty ()) << quirkstave::test::threadNames (left);
    }
}
