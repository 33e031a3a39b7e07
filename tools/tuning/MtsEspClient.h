#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quirkstave
{

/** A registration with an MTS-ESP master, through the master's library loaded at run time. The
    library, when present, exports five C functions without arguments: MTS_RegisterClient,
    MTS_DeregisterClient, MTS_HasMaster, MTS_GetScaleName and MTS_GetTuningTable (128 key
    frequencies in Hz). No library, or a symbol missing, means no master: every question then
    answers that none runs. Message thread. */
class MtsEspClient
{
public:
    /** Where the master's library is looked for unless a test says otherwise. */
    static constexpr const char* defaultLibraryPath = "/usr/local/lib/libMTS.so";

    explicit MtsEspClient (const juce::String& libraryPath = defaultLibraryPath);
    ~MtsEspClient ();
    MtsEspClient (const MtsEspClient&) = delete;
    MtsEspClient& operator= (const MtsEspClient&) = delete;

    bool isLoaded () const noexcept { return library != nullptr; }
    bool hasMaster () const;
    /** The master's scale name; empty when none runs or it names none. */
    juce::String getScaleName () const;
    /** The master's retuning of a key in semitones (0 for a frequency that is not finite and
        positive, or when no master runs). */
    double retuningSemitones (int key) const;

private:
    void* library = nullptr;
    void (*registerClient) () = nullptr;
    void (*deregisterClient) () = nullptr;
    bool (*masterRuns) () = nullptr;
    const char* (*scaleName) () = nullptr;
    const double* (*tuningTable) () = nullptr;
};

/** A number that changes when the master's tuning changes; 0 with no client or no master. */
double computeMtsSignature (const MtsEspClient* client);

} // namespace quirkstave
