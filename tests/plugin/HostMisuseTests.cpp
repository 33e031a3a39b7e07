// The host-misuse table: every call a host makes of our CLAP plug-in (its entry, its factory, the
// plug-in and each extension it offers) and of the VST3 interfaces its wrapper implements, made out
// of turn, with hostile arguments and on a thread the API does not allow, against both editions of
// the built bundles. Each row says what the call must answer; after it the instance must still do
// its work (activate, take a note and hand it on, sound where it sounds, save its state).

#include "tests/plugin/HostMisuseRows.h"

#include <gtest/gtest.h>

using namespace quirkstave::test::misuse;

TEST (HostMisuse, EveryClapCallOfBothEditions)
{
    runClapRows (clapRows ());
}

TEST (HostMisuse, EveryVst3CallOfBothEditions)
{
    runVst3Rows (vst3Rows ());
}
