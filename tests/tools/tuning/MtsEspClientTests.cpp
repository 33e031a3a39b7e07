/*
 * Drives MtsEspClient against a small shared library that plays the master. The test opens that
 * library itself to reach its control functions, and the client opens it again by the same path.
 * Loading one path twice in a process yields one copy, so a table set through FakeMaster is the
 * table the client reads. A second test gives a path that does not exist and expects neutral
 * answers.
 */
#include "tools/tuning/MtsEspClient.h"

#include <gtest/gtest.h>

#include <cmath>

#include <dlfcn.h>

using namespace quirkstave;

namespace
{
// The stand-in master's own controls, reached through the same loaded library.
struct FakeMaster
{
    FakeMaster () : handle (dlopen (FAKE_MTS_MASTER, RTLD_NOW | RTLD_LOCAL))
    {
        set = reinterpret_cast<void (*) (bool, const double*, const char*)> (dlsym (handle, "FakeMts_Set"));
        clients = reinterpret_cast<int (*) ()> (dlsym (handle, "FakeMts_Clients"));
    }
    ~FakeMaster () { dlclose (handle); }
    void* handle;
    void (*set) (bool, const double*, const char*) = nullptr;
    int (*clients) () = nullptr;
};
} // namespace

TEST (MtsEspClient, NoLibraryMeansNoMaster)
{
    MtsEspClient client ("/nonexistent/libMTS.so");
    EXPECT_FALSE (client.isLoaded ());
    EXPECT_FALSE (client.hasMaster ());
    EXPECT_EQ (client.getScaleName (), "");
    EXPECT_EQ (client.retuningSemitones (60), 0.0);
    EXPECT_EQ (computeMtsSignature (&client), 0.0);
    EXPECT_EQ (computeMtsSignature (nullptr), 0.0);
}

TEST (MtsEspClient, AMastersTableRetunesKeysAndChangesTheSignature)
{
    FakeMaster fake;
    ASSERT_NE (fake.set, nullptr);
    fake.set (false, nullptr, "");
    MtsEspClient client (FAKE_MTS_MASTER);
    ASSERT_TRUE (client.isLoaded ());
    // Building the client has called MTS_RegisterClient once.
    EXPECT_EQ (fake.clients (), 1);
    EXPECT_EQ (computeMtsSignature (&client), 0.0) << "no master runs";

    // 19 equal steps from A4.
    double hz[128];
    for (int k = 0; k < 128; ++k)
        hz[k] = 440.0 * std::pow (2.0, (k - 69) / 19.0);
    hz[0] = std::nan ("");
    hz[1] = -5.0;
    fake.set (true, hz, "19-EDO");
    EXPECT_TRUE (client.hasMaster ());
    EXPECT_EQ (client.getScaleName (), "19-EDO");
    // Key 70 is one step of 19 above A4: 12/19 = 0.632 semitones where the plain key has 1, so it
    // is lowered by about 0.368.
    EXPECT_NEAR (client.retuningSemitones (70), 12.0 / 19.0 - 1.0, 1e-9);
    EXPECT_EQ (client.retuningSemitones (0), 0.0) << "not a number retunes by nothing";
    EXPECT_EQ (client.retuningSemitones (1), 0.0);
    const double first = computeMtsSignature (&client);
    EXPECT_NE (first, 0.0);
    // One key raised by one percent is enough to give another signature.
    hz[80] *= 1.01;
    fake.set (true, hz, "19-EDO");
    EXPECT_NE (computeMtsSignature (&client), first);
}
