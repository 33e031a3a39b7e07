#pragma once

#include "tests/support/ClapTestHost.h"
#include "tests/support/Vst3ModuleHost.h"

#include <functional>
#include <string>
#include <vector>

namespace quirkstave::test::misuse
{
/** How far a row's instance has come before the row runs. */
enum class Stage
{
    created,     // made by the factory, not initialised
    initialised, // init returned true
    active       // activated at 48 kHz with blocks of up to 256 frames, processing started
};

/** One CLAP instance, as a row gets it. The test's main thread is the host's main thread. */
struct ClapCase
{
    ClapTestHost& host;
    bool sounds; // the instrument plays the host's notes on its own synth
    /** Set by a row that destroyed or gave up the instance: nothing is checked of it afterwards. */
    bool gone = false;

    const clap_plugin_t* p () const { return host.plugin (); }
    template <typename T>
    const T* ext (const char* id) const
    {
        return host.extension<T> (id);
    }
};

struct ClapRow
{
    const char* call;   // as the API names it: "clap_plugin.activate", "clap_plugin_params.flush"
    const char* misuse; // what the host does wrong
    Stage stage;
    std::function<void (ClapCase&)> run; // makes the call and checks its answer
    bool needsDisplay = false;
};

std::vector<ClapRow> clapRows ();
/** Runs each row against each CLAP edition, then checks that the instance still works. */
void runClapRows (const std::vector<ClapRow>& rows);

/** One VST3 instance (component and controller, initialised and connected), as a row gets it. */
struct Vst3Case
{
    Vst3Module& module;
    Vst3Instance& instance;
    bool sounds;
    bool gone = false;
};

struct Vst3Row
{
    const char* call; // "IAudioProcessor::setupProcessing"
    const char* misuse;
    bool prepared; // set up for 48 kHz, 256 frames, active and processing before the row
    std::function<void (Vst3Case&)> run;
    bool needsDisplay = false;
};

std::vector<Vst3Row> vst3Rows ();
void runVst3Rows (const std::vector<Vst3Row>& rows);

/** Runs f on a thread of its own and waits for it. */
void onAnotherThread (const std::function<void ()>& f);
} // namespace quirkstave::test::misuse
