#include "tests/support/PluginTestHost.h"
#include "voice/bus/VoiceBus.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

using namespace quirkstave;

namespace
{
juce::File audioSendBundle ()
{
    return test::builtInstrumentBundle ().getParentDirectory ().getChildFile ("Quirkstave Audio Send.vst3");
}
} // namespace

TEST (AudioSendBundle, AHostLoadsItAndItsBlocksReachTheBus)
{
    test::PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (audioSendBundle (), 48000.0, 128, error)) << error;
    const auto& d = host.description ();
    EXPECT_EQ (d.name, "Quirkstave Audio Send");
    EXPECT_EQ (d.manufacturerName, "Corvantis");
    EXPECT_EQ (d.version, "0.9.106");
    EXPECT_FALSE (d.isInstrument);

    // The bundle holds its own copy of the bus code, under the program's own bus names: this test
    // listens there, on the last bus, which a restored state selects.
    auto* plugin = host.instance ();
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    juce::XmlElement xml ("QuirkstaveFX");
    xml.setAttribute ("bus", 7);
    juce::MemoryBlock ownState;
    juce::AudioProcessor::copyXmlToBinary (xml, ownState);
    const auto restored = test::PluginTestHost::withProcessorState (hostState, ownState);
    ASSERT_GT (restored.getSize (), 0u);
    plugin->setStateInformation (restored.getData (), (int) restored.getSize ());

    struct ProgramNames
    {
        ProgramNames () { VoiceBus::useNamePrefix ("QuirkstaveVoiceBus_"); }
        ~ProgramNames () { VoiceBus::useNamePrefix ("QuirkstaveTestBus" + std::to_string (getpid ()) + "_"); }
    } names;
    VoiceBus reader;
    ASSERT_TRUE (reader.open (7));
    reader.resync ();
    const auto before = reader.senderCounter ();
    host.process ({});
    host.process ({});
    EXPECT_EQ (reader.senderCounter (), before + 2);
    EXPECT_EQ (reader.available (), 256);
    EXPECT_EQ (reader.getHeader ()->sampleRate (), 48000.0);
}
