/*
 * Tests the built Audio Send bundle from outside, once through a plug-in host and once through its
 * bare module entry points. The first test restores a state that selects a bus, sends two blocks
 * and reads the counters on that bus from this process. The second opens the shared library by
 * hand, initialises it, asks the factory what it offers, and takes everything down in reverse
 * order.
 */
#include "tests/support/PluginTestHost.h"
#include "voice/bus/VoiceBus.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

#include <dlfcn.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
juce::File audioSendBundle ()
{
    // The send is expected in the same directory as the instrument's bundle.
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
    // The host's state wraps the processor's own, so the current wrapper is fetched and only the
    // inner part is exchanged for the XML below.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    juce::XmlElement xml ("QuirkstaveFX");
    // Buses count from 0, so 7 is the eighth.
    xml.setAttribute ("bus", 7);
    juce::MemoryBlock ownState;
    juce::AudioProcessor::copyXmlToBinary (xml, ownState);
    const auto restored = test::PluginTestHost::withProcessorState (hostState, ownState);
    ASSERT_GT (restored.getSize (), 0u);
    plugin->setStateInformation (restored.getData (), (int) restored.getSize ());

    // Switches this process to the bundle's bus names for the rest of the test. The member own is
    // initialised before the constructor body runs, so it still sees the earlier prefix; it is the
    // name of bus 0 without its last character, the one-digit index. The destructor puts it back,
    // also when an ASSERT leaves the test early, and the reader, declared later, is gone by then.
    struct ProgramNames
    {
        ProgramNames () { VoiceBus::useNamePrefix ("QuirkstaveVoiceBus_"); }
        ~ProgramNames () { VoiceBus::useNamePrefix (own); }
        const std::string own = VoiceBus::nameOf (0).substr (0, VoiceBus::nameOf (0).size () - 1);
    } names;
    VoiceBus reader;
    ASSERT_TRUE (reader.open (7));
    // Starting from the current write position keeps older samples out of the count below.
    reader.resync ();
    const auto before = reader.senderCounter ();
    host.process ({});
    host.process ({});
    EXPECT_EQ (reader.senderCounter (), before + 2);
    // Two blocks of 128 samples each; the sender counter rises once per block.
    EXPECT_EQ (reader.available (), 256);
    EXPECT_EQ (reader.getHeader ()->sampleRate (), 48000.0);
}

// What a VST3 host reads from the module before it makes anything: the factory and its classes.
TEST (AudioSendBundle, ItsFactoryNamesTheMakerItsWebSiteAndBothClasses)
{
    const auto library = audioSendBundle ().getChildFile ("Contents/x86_64-linux/Quirkstave Audio Send.so");
    // RTLD_NOW resolves the symbols at load time, so an unresolved one fails here with a message
    // from dlerror and not in the middle of a later call.
    void* module = ::dlopen (library.getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror ();
    const auto entry = reinterpret_cast<bool (*) (void*)> (::dlsym (module, "ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*) ()> (::dlsym (module, "ModuleExit"));
    const auto factoryOf = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (::dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && factoryOf != nullptr);
    // The module must be initialised with its own handle before the factory is requested.
    ASSERT_TRUE (entry (module));
    auto* factory = factoryOf ();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Corvantis");
    EXPECT_STREQ (info.url, "https://corvantis.com");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ (factory->countClasses (), 2);
    std::vector<std::string> categories;

    for (Steinberg::int32 i = 0; i < factory->countClasses (); ++i)
    {
        Steinberg::PClassInfo c;
        ASSERT_EQ (factory->getClassInfo (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.name, "Quirkstave Audio Send");
        EXPECT_EQ (c.cardinality, Steinberg::PClassInfo::kManyInstances);
        categories.emplace_back (c.category);
    }

    EXPECT_EQ (categories, (std::vector<std::string>{"Audio Module Class", "Component Controller Class"}));

    // What a host reads of each class beyond its name: sub-categories, version, flags.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface adds a reference, so factory2 needs a release of its own besides
    // the one for factory.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    for (Steinberg::int32 i = 0; i < factory2->countClasses (); ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.subCategories, "Fx") << i;
        EXPECT_STREQ (c.version, "0.9.106") << i;
        EXPECT_STREQ (c.vendor, "Corvantis") << i;
        EXPECT_EQ (c.classFlags, 0u) << i;
        // rfind with start 0 can only match at the very beginning, so a result of 0 means the text
        // starts with this prefix.
        EXPECT_EQ (std::string (c.sdkVersion).rfind ("VST 3.", 0), 0u) << c.sdkVersion; // the SDK built against
    }
    // References go first, then ModuleExit, then dlclose: after that the code behind these
    // pointers may be unmapped.
    factory2->release ();
    factory->release ();
    EXPECT_TRUE (exit ());
    ::dlclose (module);
}
