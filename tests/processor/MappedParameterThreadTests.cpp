#include "hosting/SynthHost.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quirkstave;
using namespace quirkstave::test;

// A host thread automates and reads names while the message thread remaps and swaps the hosted
// instrument: no push may reach a freed instance, and no name read may see a string being replaced.
TEST (MappedParameterThreads, PushesAndNameReadsRaceRemappingAndUnloading)
{
    QuirkstaveAudioProcessor p;
    auto* parameter = p.getMappableParameter (6);
    std::atomic<bool> done{false};
    std::atomic<int> names{0};
    std::thread host (
        [&]
        {
            float v = 0.0f;
            while (! done.load ())
            {
                v = v > 0.99f ? 0.0f : v + 0.01f;
                parameter->setValueNotifyingHost (v);
                names += parameter->getName (100).isNotEmpty () ? 1 : 0;
            }
        });

    // The race needs the host thread running: on a busy machine the rounds could end first.
    const auto deadline = juce::Time::getMillisecondCounter () + 5000;
    while (names.load () == 0 && juce::Time::getMillisecondCounter () < deadline)
        std::this_thread::yield ();
    for (int round = 0; round < 300; ++round)
    {
        p.getParts ().getSynthHost ().adoptInstance (std::make_unique<FakePluginInstance> (8));
        p.setParamMapping (6, round % 8, "Target " + juce::String (round), -1);
        std::this_thread::yield ();
        p.getParts ().getSynthHost ().unloadPlugin ();
        p.clearParamMapping (6);
    }
    done = true;
    host.join ();
    EXPECT_GT (names.load (), 0);
    EXPECT_FALSE (p.getParts ().getSynthHost ().isPluginLoaded ());
}
