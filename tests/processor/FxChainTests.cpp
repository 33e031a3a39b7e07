/*
 * Checks the effect chain: loading plug-ins into slots and the generator, gains, parameter learn,
 * and the trip through XML. Loads that find no plug-in answer through their callback before the
 * call returns, while a load that succeeds may need the message loop to run. Slots whose plug-in
 * cannot be loaded stay as placeholders, so that saving a sketch loses none of their settings. A
 * small in-process format and fake effects stand in for real plug-ins where a load has to succeed.
 */
#include "processor/FxChain.h"
#include "tests/support/FakePluginInstance.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (FxChainTest, LoadFailuresAnswerAtOnce)
{
    FxChain chain;
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format.
    formats.addFormat (new juce::VST3PluginFormat ());
    std::vector<juce::String> errors;
    const auto collect = [&] (bool ok, const juce::String& e)
    {
        EXPECT_FALSE (ok);
        errors.push_back (e);
    };
    // Slot numbers start at 0, so 4 is past the last slot and is refused before the file matters.
    chain.loadSlotPlugin (4, "/x/Any.vst3", formats, collect);
    chain.loadSlotPlugin (1, "/usr/lib/vst3/Nothing.txt", formats, collect);
    chain.loadGeneratorPlugin ("/usr/local/lib/vst3/Gen.vst3", formats, collect);
    // The message must carry just the file name for a path with backslashes too.
    chain.loadSlotPlugin (1, "C:\\Plugins\\Nothing.txt", formats, collect);
    chain.loadGeneratorPlugin ("/nowhere/Gen.vst3", formats, collect);
    // No message loop has run up to here, so all five callbacks must have come from inside the
    // load calls, in call order.
    ASSERT_EQ (errors.size (), 5u);
    EXPECT_EQ (errors[0], "bad slot");
    EXPECT_EQ (errors[1], "No plugin found in Nothing.txt");
    EXPECT_EQ (errors[2], "No plugin found in Gen.vst3");
    // The user's choices are looked into wherever they lie.
    EXPECT_EQ (errors[3], "No plugin found in Nothing.txt");
    EXPECT_EQ (errors[4], "No plugin found in Gen.vst3");
}

TEST (FxChainTest, GainsApplyEvenWhenTheSlotsAreSkipped)
{
    FxChain chain;
    chain.prepareToPlay (48000.0, 64);
    chain.generatorGain = 0.5f;
    chain.masterGain = 0.5f;
    juce::AudioBuffer<float> longer (2, 128); // beyond the prepared size: slots are skipped
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (longer.getWritePointer (c), 1.0f, 128);
    chain.processBlock (longer, nullptr, nullptr);
    // 1.0 * 0.5 * 0.5 = 0.25. The first and last samples are read on different channels to show
    // that the gains cover the whole block and not just the prepared 64 samples.
    EXPECT_FLOAT_EQ (longer.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (longer.getSample (1, 127), 0.25f);
}

TEST (FxChainTest, TheFirstLearnGestureWins)
{
    FxChain chain;
    // The listeners all report to the chain's single target, which is why a later gesture could
    // overwrite an earlier one.
    for (auto& l : chain.learnListeners)
        l.target = &chain.learnTarget;
    chain.learnListeners[2].audioProcessorParameterChangeGestureBegin (nullptr, 15);
    chain.learnListeners[0].audioProcessorParameterChangeGestureBegin (nullptr, 3);
    // The target is the slot number times 100000 plus the parameter index: 2 * 100000 + 15. Had
    // the second gesture won, it would be 3.
    EXPECT_EQ (chain.learnTarget.load (), 200015);
}

TEST (FxChainTest, SanitisedSketchValues)
{
    struct Case
    {
        double in;
        float gain;
        float mix;
    };
    // The two treat bad input differently. A negative gain falls back to 1, while a mix is clamped
    // to 0..1, so -2 becomes 0 and 20 becomes 1. Values that are not a number give 1 for both.
    const Case cases[] = {
        {1.0, 1.0f, 1.0f},    {1e300, 1.0f, 1.0f}, // no float holds it: the default
        {-2.0, 1.0f, 0.0f},   {std::numeric_limits<double>::quiet_NaN (), 1.0f, 1.0f},
        {0.25, 0.25f, 0.25f}, {20.0, 20.0f, 1.0f}, // louder than the mixer offers, kept
        {0.0, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FxChain::sanitiseGain (c.in), c.gain) << c.in;
        EXPECT_EQ (FxChain::sanitiseMix (c.in), c.mix) << c.in;
    }
}

TEST (FxChainTest, GeneratorElementAlwaysCarriesBypass)
{
    FxChain chain;
    chain.generator.bypass = true;
    auto e = chain.writeGeneratorXml ();
    EXPECT_EQ (e->getTagName (), "MidiGenerator");
    EXPECT_EQ (e->getStringAttribute ("bypass"), "1");
    // Without a plug-in there is no file to name, yet the bypass state must survive a save.
    EXPECT_FALSE (e->hasAttribute ("file"));
    auto fx = chain.writeXml ();
    EXPECT_EQ (fx->getStringAttribute ("masterGain"), "1.0");
    // Empty slots write no element.
    EXPECT_EQ (fx->getNumChildElements (), 0);
}

// A sketch's effect whose file, in a plug-in folder, holds no plug-in keeps its slot: a save
// writes it back as it came.
TEST (FxChainTest, AFileThatHoldsNoPluginStaysInItsSlot)
{
    const quirkstave::test::TempHome home;
    const auto broken = home.path ().getChildFile (".vst3/Broken.vst3");
    // The folder has to exist before the file can be written into it.
    ASSERT_TRUE (broken.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (broken.replaceWithText ("not a plug-in"));
    FxChain chain;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat ());
    juce::XmlElement e ("FxChain");
    auto* slot = e.createNewChildElement ("Slot");
    slot->setAttribute ("index", 2);
    slot->setAttribute ("file", broken.getFullPathName ());
    slot->setAttribute ("name", "Broken");
    slot->setAttribute ("bypass", "1");
    slot->setAttribute ("mix", 0.5);
    slot->setAttribute ("state", "4.BBBBBB");
    juce::String missing;
    // Set before readXml, because the report of a missing plug-in arrives during that call.
    chain.onMissingPlugin = [&] (int index, const juce::String& name) { missing = juce::String (index) + ":" + name; };
    chain.readXml (e, formats, {});

    // The slot is marked missing but keeps its attributes, which is what writeXml draws on below.
    EXPECT_TRUE (chain.slots[2].missing);
    EXPECT_EQ (chain.slots[2].notice, "No plugin found in Broken.vst3");
    EXPECT_EQ (missing, "2:Broken");
    const auto saved = chain.writeXml ();
    const auto* written = saved->getChildByName ("Slot");
    ASSERT_NE (written, nullptr) << "the slot was dropped";
    EXPECT_EQ (written->getIntAttribute ("index"), 2);
    EXPECT_EQ (written->getStringAttribute ("file"), broken.getFullPathName ());
    // The state must come back character for character, since no plug-in was there to take it in
    // and produce a new one.
    EXPECT_EQ (written->getStringAttribute ("state"), "4.BBBBBB");
    EXPECT_EQ (written->getStringAttribute ("bypass"), "1");
    EXPECT_EQ (written->getDoubleAttribute ("mix"), 0.5);
}

// The mixer's own loads take the file the user chose, wherever it lies: a file outside the
// plug-in folders is looked into like any other.
TEST (FxChainTest, AFileTheUserChoosesIsLookedIntoWhereverItLies)
{
    const quirkstave::test::TempHome home;
    const auto chosen = home.path ().getChildFile ("Downloads/Chosen.vst3");
    ASSERT_TRUE (chosen.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (chosen.replaceWithText ("not a plug-in"));
    FxChain chain;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat ());
    std::vector<juce::String> errors;
    const auto collect = [&] (bool ok, const juce::String& e)
    {
        EXPECT_FALSE (ok);
        errors.push_back (e);
    };
    // The slot and the generator have separate load calls, so both are tried with the same file.
    chain.loadSlotPlugin (0, chosen.getFullPathName (), formats, collect);
    chain.loadGeneratorPlugin (chosen.getFullPathName (), formats, collect);
    ASSERT_EQ (errors.size (), 2u);
    EXPECT_EQ (errors[0], juce::String ("No plugin found in Chosen.vst3"));
    EXPECT_EQ (errors[1], juce::String ("No plugin found in Chosen.vst3"));
}

namespace
{
// A format whose every ".fake" file holds one effect, made at once.
struct OneEffectFormat final : juce::AudioPluginFormat
{
    juce::String getName () const override { return "OneEffect"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& out, const juce::String& file) override
    {
        // The OwnedArray owns the description and deletes it.
        auto* d = out.add (new juce::PluginDescription ());
        d->name = "Replacement";
        // JUCE finds the format that creates an instance by this name, so it has to equal getName.
        d->pluginFormatName = getName ();
        d->fileOrIdentifier = file;
    }
    bool fileMightContainThisPluginType (const juce::String& file) override { return file.endsWith (".fake"); }
    juce::String getNameOfPluginFromIdentifier (const juce::String& file) override { return file; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins () const override { return false; }
    bool isTrivialToScan () const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch () override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }
    void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback done) override
    {
        // Calls back on the spot with the new instance and an empty error text.
        done (std::make_unique<quirkstave::test::FakePluginInstance> (4, "Replacement"), {});
    }
};

// An effect that, as it goes, still tells whoever listens that a knob was touched.
struct TouchedAsItGoes final : quirkstave::test::FakePluginInstance
{
    TouchedAsItGoes () : FakePluginInstance (4, "Old") {}
    // The body runs before the base class is torn down, so the parameters are still alive here.
    // Any listener still attached hears the gesture, and begin and end are paired as JUCE expects.
    ~TouchedAsItGoes () override
    {
        getParameters ()[1]->beginChangeGesture ();
        getParameters ()[1]->endChangeGesture ();
    }
};
} // namespace

// Learn armed, and the user loads another effect into a slot: the effect it replaces is deleted,
// and nothing of the chain may stay attached to it (the chain's own teardown would reach into it).
TEST (FxChainTest, AnEffectReplacedWhileLearnIsArmedLeavesNoListenerBehind)
{
    FxChain chain;
    // Put in place directly, so that there is an effect for armLearn to attach to and for the load
    // to replace.
    chain.slots[0].instance = std::make_unique<TouchedAsItGoes> ();
    chain.armLearn ();
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new OneEffectFormat ());
    bool landed = false;
    chain.loadSlotPlugin (0, "/home/user/Other.fake", formats, [&] (bool ok, const juce::String&) { landed = ok; });
    // The load may finish through the message loop, so it is pumped in steps of 10 ms, for about
    // one second at most.
    for (int i = 0; i < 100 && ! landed; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_TRUE (landed);
    // The old effect touches parameter 1 as it is deleted. A listener left on slot 0 would have
    // stored 0 * 100000 + 1 = 1 here in place of -1.
    EXPECT_EQ (chain.learnTarget.load (), -1) << "the learn listener was still attached to the deleted effect";
    // Learn is still armed after the swap, so disarming has to work with the new effect in the
    // slot.
    chain.disarmLearn ();
}

// Levels louder than the mixer offers are the sketch's own: read, saved and played as stored.
TEST (FxChainTest, AStoredLevelAboveSixteenComesBackAsStored)
{
    FxChain chain;
    juce::AudioPluginFormatManager formats;
    juce::XmlElement e ("FxChain");
    e.setAttribute ("masterGain", 20.0);
    e.setAttribute ("generatorGain", 32.0);
    auto* slot = e.createNewChildElement ("Slot");
    slot->setAttribute ("index", 2);
    // There is no such file, so the slot becomes a placeholder, and its gain must be kept without
    // a plug-in to apply it to.
    slot->setAttribute ("file", "/nowhere/Loud.vst3");
    slot->setAttribute ("gain", 24.0);
    chain.readXml (e, formats, {});
    EXPECT_FLOAT_EQ (chain.masterGain.load (), 20.0f);
    EXPECT_FLOAT_EQ (chain.generatorGain.load (), 32.0f);
    EXPECT_FLOAT_EQ (chain.slots[2].gain.load (), 24.0f) << "a placeholder keeps its stored level";

    const auto saved = chain.writeXml ();
    EXPECT_EQ (saved->getDoubleAttribute ("masterGain"), 20.0);
    EXPECT_EQ (saved->getDoubleAttribute ("generatorGain"), 32.0);
    ASSERT_NE (saved->getChildByName ("Slot"), nullptr);
    EXPECT_EQ (saved->getChildByName ("Slot")->getDoubleAttribute ("gain"), 24.0);

    // The block matches the prepared 64 samples, so unlike in the gain test above its length is no
    // reason to skip the slots.
    chain.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear ();
    block.setSample (0, 3, 0.5f);
    chain.processBlock (block, nullptr, nullptr);
    // The result is 320. The placeholder's own gain of 24 plays no part, or the sample would be
    // 7680.
    EXPECT_FLOAT_EQ (block.getSample (0, 3), 0.5f * 32.0f * 20.0f) << "the block gets both levels in full";
    // The other channel was silent and must stay so.
    EXPECT_EQ (block.getSample (1, 3), 0.0f);
}
