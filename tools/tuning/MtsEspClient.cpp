/*
 * Loads a tuning library at run time, registers with it and turns its table of key frequencies
 * into semitone offsets from equal temperament at A 440. The constructor either resolves all five
 * functions and registers, or leaves library null, and the other methods test that pointer before
 * they call into the library.
 */
#include "tools/tuning/MtsEspClient.h"

#include <cmath>

#include <dlfcn.h>

namespace quirkstave
{

MtsEspClient::MtsEspClient (const juce::String& libraryPath)
{
    library = dlopen (libraryPath.toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    registerClient = reinterpret_cast<void (*) ()> (dlsym (library, "MTS_RegisterClient"));
    deregisterClient = reinterpret_cast<void (*) ()> (dlsym (library, "MTS_DeregisterClient"));
    masterRuns = reinterpret_cast<bool (*) ()> (dlsym (library, "MTS_HasMaster"));
    scaleName = reinterpret_cast<const char* (*) ()> (dlsym (library, "MTS_GetScaleName"));
    tuningTable = reinterpret_cast<const double* (*) ()> (dlsym (library, "MTS_GetTuningTable"));
    // One missing symbol drops the whole library, so a non-null library means that all five
    // pointers can be called.
    if (registerClient == nullptr || deregisterClient == nullptr || masterRuns == nullptr || scaleName == nullptr
        || tuningTable == nullptr)
    {
        dlclose (library);
        library = nullptr;
        return;
    }
    registerClient ();
}

MtsEspClient::~MtsEspClient ()
{
    if (library == nullptr)
        return;
    // Deregistering comes first because dlclose may unmap the function's code.
    deregisterClient ();
    dlclose (library);
}

bool MtsEspClient::hasMaster () const
{
    return library != nullptr && masterRuns ();
}

juce::String MtsEspClient::getScaleName () const
{
    if (! hasMaster ())
        return {};
    const char* name = scaleName ();
    return name != nullptr ? juce::String::fromUTF8 (name).substring (0, 256) : juce::String ();
}

double MtsEspClient::retuningSemitones (int key) const
{
    if (! hasMaster () || key < 0 || key > 127)
        return 0.0;
    const double* table = tuningTable ();
    if (table == nullptr)
        return 0.0;
    const double hz = table[key];
    if (! std::isfinite (hz) || hz <= 0.0)
        return 0.0;
    const double plain = 440.0 * std::pow (2.0, (key - 69) / 12.0);
    return 12.0 * std::log2 (hz / plain);
}

double computeMtsSignature (const MtsEspClient* client)
{
    if (client == nullptr || ! client->hasMaster ())
        return 0.0;
    double s = 0.0;
    // The weight n + 1 makes the sum depend on which key is retuned: a lone 0.5 on key 0 gives
    // about 0.5, on key 1 about 1.0.
    for (int n = 0; n < 128; ++n)
        s = (n + 1) * client->retuningSemitones (n) + 1.000001 * s;
    return s;
}

} // namespace quirkstave
