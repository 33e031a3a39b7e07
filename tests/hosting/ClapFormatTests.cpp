#include "hosting/ClapPluginFormat.h"
#include "hosting/SynthHost.h"
#include "tests/hosting/HostLoading.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

juce::File built (const char* product)
{
    return juce::File (test::builtClapBundle (product));
}

std::unique_ptr<juce::AudioPluginInstance> make (ClapPluginFormat& format, const juce::File& file)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, file.getFullPathName ());
    if (found.size () != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance != nullptr)
        instance->prepareToPlay (rate, block);
    return instance;
}
} // namespace

class ClapFormat : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (ClapFormat, DescribesBothEditionsFromTheirDescriptors)
{
    ClapPluginFormat format;
    struct Case
    {
        const char* product;
        bool instrument;
        const char* category;
    };
    for (const auto& c : {Case{"Quirkstave", true, "Instrument"}, Case{"Quirkstave MIDI FX", false, "Note Effect"}})
    {
        juce::OwnedArray<juce::PluginDescription> found;
        ASSERT_TRUE (format.fileMightContainThisPluginType (built (c.product).getFullPathName ())) << c.product;
        format.findAllTypesForFile (found, built (c.product).getFullPathName ());
        ASSERT_EQ (found.size (), 1) << c.product;
        EXPECT_EQ (found[0]->name, c.product);
        EXPECT_EQ (found[0]->pluginFormatName, "CLAP");
        EXPECT_EQ (found[0]->manufacturerName, "Corvantis");
        EXPECT_EQ (found[0]->isInstrument, c.instrument);
        EXPECT_EQ (found[0]->category, c.category);
    }
    EXPECT_FALSE (format.fileMightContainThisPluginType ("/nonexistent/x.clap"));
}

TEST_F (ClapFormat, OurInstrumentLoadsInTheHostPlaysAndKeepsItsStateThroughAMove)
{
    const auto clapFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".clap");
    ASSERT_TRUE (clapFolder.createDirectory ());
    const auto installed = clapFolder.getChildFile ("Quirkstave.clap");
    ASSERT_TRUE (built ("Quirkstave").createSymbolicLink (installed, true));

    std::unique_ptr<juce::XmlElement> saved;
    {
        SynthHost host;
        host.prepareToPlay (rate, block);
        const auto done = test::loadAndWait (host, installed.getFullPathName ());
        ASSERT_EQ (done.result, SynthHost::loaded) << done.message;
        EXPECT_EQ (host.getPluginName (), "Quirkstave");

        juce::AudioBuffer<float> audio (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        float loudest = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            midi.clear ();
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
            host.processBlock (audio, midi);
            loudest = juce::jmax (loudest, audio.getMagnitude (0, 0, block));
        }
        EXPECT_GT (loudest, 0.01f) << "the CLAP instrument sounds through the host";

        // Steady blocks through the format and the host allocate nothing (our CLAP makes none either).
        midi.clear ();
        test::AllocationScope scope;
        for (int b = 0; b < 20; ++b)
            host.processBlock (audio, midi);
        EXPECT_EQ (scope.count (), 0u);
        saved = host.getStateXml ();
        host.unloadPlugin ();
    }
    ASSERT_NE (saved->getChildByName ("PluginState"), nullptr);

    const auto moved = clapFolder.getChildFile ("Corvantis").getChildFile ("Quirkstave.clap");
    ASSERT_TRUE (moved.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (installed.moveFileTo (moved));
    SynthHost again;
    again.prepareToPlay (rate, block);
    again.restoreStateXml (*saved);
    ASSERT_TRUE (again.isPluginLoaded ()) << again.getLastRestoreProblem ();
    EXPECT_TRUE (again.getStateXml ()
                     ->getChildByName ("PluginState")
                     ->isEquivalentTo (saved->getChildByName ("PluginState"), false));
    again.unloadPlugin ();
    clapFolder.deleteRecursively ();
}

TEST_F (ClapFormat, OurMidiEffectWorksAsAGeneratorPassingTheNoteOnAndParametersReachThePlugin)
{
    ClapPluginFormat format;
    auto fx = make (format, built ("Quirkstave MIDI FX"));
    ASSERT_NE (fx, nullptr);
    EXPECT_TRUE (fx->acceptsMidi ());
    EXPECT_TRUE (fx->producesMidi ());
    ASSERT_GE (fx->getParameters ().size (), 128);
    EXPECT_EQ (fx->getParameters ()[0]->getName (100), "Param 1");

    juce::AudioBuffer<float> audio (juce::jmax (2, fx->getTotalNumOutputChannels ()), block);
    juce::MidiBuffer midi;
    int passed = 0;
    for (int b = 0; b < 10; ++b)
    {
        midi.clear ();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
        fx->processBlock (audio, midi);
        for (const auto m : midi)
            if (m.getMessage ().isNoteOn () && m.getMessage ().getNoteNumber () == 64)
                ++passed;
    }
    EXPECT_EQ (passed, 1);

    // A value set by the host reaches the plug-in with the next block: read back from the plug-in
    // itself after a state round trip refreshes the host's copies.
    fx->getParameters ()[0]->setValue (0.75f);
    fx->processBlock (audio, midi);
    juce::MemoryBlock state;
    fx->getStateInformation (state);
    ASSERT_GT (state.getSize (), 0u);
    fx->getParameters ()[0]->setValue (0.25f); // the host's copy only: no block carries it
    fx->setStateInformation (state.getData (), (int) state.getSize ());
    EXPECT_NEAR (fx->getParameters ()[0]->getValue (), 0.75f, 1e-3f);
    auto other = make (format, built ("Quirkstave MIDI FX"));
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData (), (int) state.getSize ());
    other->releaseResources ();
    fx->releaseResources ();
}
