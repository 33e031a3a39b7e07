// A master library as the client sees it, with two extra functions through which a test sets
// whether a master runs and what its table holds.
#include <cmath>

namespace
{
bool running = false;
double table[128];
int clients = 0;
const char* name = "";
} // namespace

extern "C"
{
    __attribute__ ((visibility ("default"))) void MTS_RegisterClient ()
    {
        ++clients;
    }
    __attribute__ ((visibility ("default"))) void MTS_DeregisterClient ()
    {
        --clients;
    }
    __attribute__ ((visibility ("default"))) bool MTS_HasMaster ()
    {
        return running;
    }
    __attribute__ ((visibility ("default"))) const char* MTS_GetScaleName ()
    {
        return name;
    }
    __attribute__ ((visibility ("default"))) const double* MTS_GetTuningTable ()
    {
        return table;
    }

    __attribute__ ((visibility ("default"))) void FakeMts_Set (bool masterRuns, const double* hz, const char* scale)
    {
        running = masterRuns;
        for (int k = 0; k < 128; ++k)
            table[k] = hz != nullptr ? hz[k] : 440.0 * std::pow (2.0, (k - 69) / 12.0);
        name = scale;
    }
    __attribute__ ((visibility ("default"))) int FakeMts_Clients ()
    {
        return clients;
    }
}
