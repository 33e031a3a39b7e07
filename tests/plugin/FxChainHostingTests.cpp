/*
 * Restores sketches whose effect slots and MIDI generator name plug-in files, and checks what
 * loads, what stays a placeholder and what a save writes back. Sketches are built as XML, turned
 * into the processor's binary state and restored; the loads of the project's own plug-in then land
 * while the test pumps the message loop. Tests therefore poll for the instances with a deadline
 * instead of expecting them right after the restore. A temporary home supplies the plug-in folder,
 * and a watchdog ends the process if a test with threads or slow loads hangs.
 */
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

using namespace quirkstave;
using quirkstave::test::PluginTestHost;

namespace
{
/** A fresh HOME whose ~/.vst3 holds our built instrument bundle (a link to it), as a user's
    install would. */
struct BundleInHome
{
    // Initialised before the constructor body runs, so the link below is made inside the temporary
    // home.
    quirkstave::test::TempHome home;
    juce::File bundle;

    BundleInHome ()
    {
        const auto folder = home.path ().getChildFile (".vst3");
        folder.createDirectory ();
        bundle = folder.getChildFile ("Quirkstave.vst3");
        quirkstave::test::builtInstrumentBundle ().createSymbolicLink (bundle, true);
    }
};

// The processor's saved state as XML, or null when the bytes are not JUCE's binary XML form.
// binaryOf goes the other way.
std::unique_ptr<juce::XmlElement> sketchOf (QuirkstaveAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return juce::AudioProcessor::getXmlFromBinary (b.getData (), (int) b.getSize ());
}

juce::MemoryBlock binaryOf (const juce::XmlElement& sketch)
{
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (sketch, b);
    return b;
}

/** A plain sketch of a fresh processor, its effect chain replaced by the given slots. */
std::unique_ptr<juce::XmlElement> sketchWithSlots (const juce::String& file, int count, const juce::String& state = {})
{
    // A real processor supplies the rest of the sketch, such as the MidiGenerator element that
    // several tests edit, so just the effect chain is made by hand.
    QuirkstaveAudioProcessor fresh;
    auto sketch = sketchOf (fresh);
    if (sketch == nullptr)
        return {};
    if (auto* old = sketch->getChildByName ("FxChain"))
        sketch->removeChildElement (old, true);
    // The element is created even for a count of 0, which gives a sketch with an empty chain.
    auto* chain = sketch->createNewChildElement ("FxChain");
    for (int i = 0; i < count; ++i)
    {
        auto* slot = chain->createNewChildElement ("Slot");
        slot->setAttribute ("index", i);
        slot->setAttribute ("file", file);
        slot->setAttribute ("name", "Quirkstave");
        slot->setAttribute ("state", state);
    }
    return sketch;
}

/** Our processor's sketch inside a VST3 host's state of it. */
std::unique_ptr<juce::XmlElement> sketchInHostState (const juce::String& hostStateText)
{
    // Unpacks the nesting step by step: base64 text to the host's XML, its IComponent child,
    // base64 again, then the processor's own XML. A step that does not find its form ends in null,
    // so callers can use it to ask whether a sketch is there yet.
    juce::MemoryBlock hostBlock;
    if (! hostBlock.fromBase64Encoding (hostStateText))
        return {};
    auto host = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData (), (int) hostBlock.getSize ());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    juce::MemoryBlock inner;
    inner.fromBase64Encoding (component->getAllSubText ());
    return juce::AudioProcessor::getXmlFromBinary (inner.getData (), (int) inner.getSize ());
}

// Finds the slot by its index attribute and not by its place among the children, as a saved chain
// may leave out empty slots. A null sketch is accepted, so calls can be chained on the result of
// sketchInHostState.
juce::String slotState (const juce::XmlElement* sketch, int index)
{
    if (sketch != nullptr)
        if (auto* chain = sketch->getChildByName ("FxChain"))
            for (auto* slot : chain->getChildWithTagNameIterator ("Slot"))
                if (slot->getIntAttribute ("index", -1) == index)
                    return slot->getStringAttribute ("state");
    return {};
}

// Must be called on the message thread. Work posted to that thread, such as a plug-in load, goes
// forward while this runs.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

/** Fails the whole run when a test hangs: a deadlock cannot be unwound, only reported. */
class Watchdog
{
public:
    // Looks at the flag ten times a second, so a test that ends normally waits about 0.1 s at most
    // for the thread to finish.
    explicit Watchdog (int seconds)
        : thread (
            [this, seconds]
            {
                for (int i = 0; i < seconds * 10 && ! disarmed.load (); ++i)
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                if (! disarmed.load ())
                {
                    std::fprintf (stderr, "deadlock: the test did not finish in %d s\n", seconds);
                    // Leaves without running destructors, because those could block on the very
                    // locks that are stuck.
                    std::_Exit (1);
                }
            })
    {
    }

    ~Watchdog ()
    {
        // The flag has to be set before the join; otherwise the join would last until the timeout
        // and the thread would end the process.
        disarmed = true;
        thread.join ();
    }

private:
    // Declared before the thread, and so initialised before it: the thread reads the flag as soon
    // as it starts.
    std::atomic<bool> disarmed{false};
    std::thread thread;
};
} // namespace

// A host restores a chain of loaded slots and prepares at once from its own thread, again and
// again as hosts do while the loads land on the message thread.
TEST (FxChainHosting, RestoringAndPreparingAtOnceNeverDeadlocks)
{
    // Makes this thread the message thread. It is declared first and so outlives the processors
    // and the installed bundle.
    const juce::ScopedJuceInitialiser_GUI juce;
    const BundleInHome installed;
    // Covers both slot counts with their 20 runs each, not a single run.
    const Watchdog dog (240);

    for (const int count : {2, 4})
    {
        const auto sketch = sketchWithSlots (installed.bundle.getFullPathName (), count);
        ASSERT_NE (sketch, nullptr);
        // The MIDI generator lands and prepares by the same rules, behind its own lock.
        if (auto* generator = sketch->getChildByName ("MidiGenerator"))
            generator->setAttribute ("file", installed.bundle.getFullPathName ());
        const auto state = binaryOf (*sketch);

        for (int run = 0; run < 20; ++run)
        {
            // A new processor for each run makes the loads start over and meet the preparing
            // thread at another moment.
            QuirkstaveAudioProcessor p;
            p.setRateAndBufferSizeDetails (48000.0, 256);
            p.setStateInformation (state.getData (), (int) state.getSize ());

            std::atomic<bool> landed{false}, stop{false};
            std::thread host (
                [&]
                {
                    // The rate changes with each turn, 48000 then 44100, so no prepare repeats the
                    // one before it.
                    for (int i = 0; ! stop.load (); ++i)
                        p.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
                    // The loop may stop after either rate. This last call settles on 48000, which
                    // the checks at the end compare against.
                    p.prepareToPlay (48000.0, 256);
                });

            const auto deadline = juce::Time::getMillisecondCounter () + 30000;
            while (! landed.load () && juce::Time::getMillisecondCounter () < deadline)
            {
                // Short turns keep the loads landing in between the other thread's prepares, and
                // the instances are looked at on the thread where they land.
                pumpMessages (2);
                bool all = p.getParts ().getFxChain ().generator.instance != nullptr;
                for (int i = 0; i < count; ++i)
                    all = all && p.getParts ().getFxChain ().slots[(size_t) i].instance != nullptr;
                landed = all;
            }
            // Reached after a timeout as well. The host thread has to be stopped and joined before
            // an ASSERT can leave the test, since destroying a thread that is still joinable ends
            // the program.
            stop = true;
            // The host's last prepare may still need the message thread: keep it turning.
            std::atomic<bool> joined{false};
            // The join waits on a thread of its own, so this one stays free to pump messages and
            // just watches the flag.
            std::thread joiner (
                [&]
                {
                    host.join ();
                    joined = true;
                });
            while (! joined.load ())
                pumpMessages (2);
            joiner.join ();

            // Also guards the loop below, which uses the instances without a null check: landed is
            // true when the generator and the wanted slots each had one.
            ASSERT_TRUE (landed.load ()) << count << " slots, run " << run;
            for (int i = 0; i < count; ++i)
                EXPECT_EQ (p.getParts ().getFxChain ().slots[(size_t) i].instance->getSampleRate (), 48000.0)
                    << "slot " << i << " is prepared for the last rate";
            EXPECT_EQ (p.getParts ().getFxChain ().generator.instance->getSampleRate (), 48000.0);
            p.releaseResources ();
        }
    }
}

// Our own plug-in inside its own effect chain goes one level deep: a three-level sketch loads the
// second level and keeps the third as a placeholder, written back as it came.
TEST (FxChainHosting, OurOwnPluginNestsOneLevelDeep)
{
    const BundleInHome installed;
    const Watchdog dog (120);
    PluginTestHost top;
    juce::String error;
    // The outermost instance comes straight from the build, while the nested levels name the link
    // in the temporary home, a path inside a plug-in folder.
    ASSERT_TRUE (top.load (quirkstave::test::builtInstrumentBundle (), 48000.0, 256, error)) << error;
    juce::MemoryBlock topState;
    // Serves as the wrapper for the state of each level built below.
    top.instance ()->getStateInformation (topState);
    const auto file = installed.bundle.getFullPathName ();

    // Each level's sketch carries a marker that any instance loading it drops when it saves.
    const auto hostStateOf = [&] (juce::XmlElement& sketch)
    { return PluginTestHost::withProcessorState (topState, binaryOf (sketch)).toBase64Encoding (); };
    // Built from the inside out, because each level's state is stored as text in the slot of the
    // level around it. The fourth has no slots and ends the nesting.
    auto fourth = sketchWithSlots ({}, 0);
    fourth->setAttribute ("probeLevel", "4");
    auto third = sketchWithSlots (file, 1, hostStateOf (*fourth));
    third->setAttribute ("probeLevel", "3");
    auto second = sketchWithSlots (file, 1, hostStateOf (*third));
    second->setAttribute ("probeLevel", "2");
    // The first level needs no marker: the top instance loads it directly, and the questions are
    // about the levels below.
    auto first = sketchWithSlots (file, 1, hostStateOf (*second));
    const auto restored = PluginTestHost::withProcessorState (topState, binaryOf (*first));
    top.instance ()->setStateInformation (restored.getData (), (int) restored.getSize ());

    std::unique_ptr<juce::XmlElement> secondSaved;
    const auto deadline = juce::Time::getMillisecondCounter () + 20000;
    while (juce::Time::getMillisecondCounter () < deadline)
    {
        pumpMessages (20);
        juce::MemoryBlock now;
        top.instance ()->getStateInformation (now);
        const auto topSketch = sketchInHostState (now.toBase64Encoding ());
        // Until the second level has loaded, its slot holds the stored text and the marker is
        // still in it. Once the instance writes its own state the marker is gone, which ends the
        // loop; after 20 s without that, the check below fails.
        secondSaved = sketchInHostState (slotState (topSketch.get (), 0));
        if (secondSaved != nullptr && ! secondSaved->hasAttribute ("probeLevel"))
            break; // the second level loaded and saved itself
    }
    pumpMessages (500); // time for a third level to land, were it allowed to

    // Saved again after the wait, since the state read in the loop may be older than a third level
    // that landed since.
    juce::MemoryBlock now;
    top.instance ()->getStateInformation (now);
    secondSaved = sketchInHostState (slotState (sketchInHostState (now.toBase64Encoding ()).get (), 0));
    ASSERT_NE (secondSaved, nullptr);
    EXPECT_FALSE (secondSaved->hasAttribute ("probeLevel")) << "the second level is a loaded instance";
    const auto thirdSaved = sketchInHostState (slotState (secondSaved.get (), 0));
    ASSERT_NE (thirdSaved, nullptr) << "the third level's place and state are kept";
    // The opposite sign from the second level: here the marker survives, so the text was passed
    // through and not saved by an instance.
    EXPECT_EQ (thirdSaved->getStringAttribute ("probeLevel"), "3") << "the third level was not loaded";
    EXPECT_EQ (slotState (secondSaved.get (), 0), hostStateOf (*third)) << "its state is written back unchanged";
}

namespace
{
/** The probe module in a VST3 bundle layout below the given folder. */
juce::File probeBundleIn (const juce::File& folder)
{
    // The layout a Linux VST3 host expects, with the binary named after the bundle.
    const auto bundle = folder.getChildFile ("Probe.vst3");
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/Probe.so");
    binary.getParentDirectory ().createDirectory ();
    juce::File (QUIRKSTAVE_PROBE_MODULE).copyFileTo (binary);
    return bundle;
}
} // namespace

// A sketch naming native code outside the plug-in folders neither loads it nor loses it.
TEST (FxChainHosting, ASketchCannotLoadCodeFromOutsideThePluginFolders)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const quirkstave::test::TempHome home;
    // The probe leaves this file behind when its code runs, which shows a load even if the
    // processor drops the instance afterwards. The variable naming it is set before the first
    // restore.
    const auto marker = home.path ().getChildFile ("probe-ran");
    ::setenv ("QUIRKSTAVE_PROBE_MARKER", marker.getFullPathName ().toRawUTF8 (), 1);

    const auto outside = probeBundleIn (home.path ().getChildFile ("Downloads"));
    // The slot and the generator get different state strings, so a save that mixed them up would
    // be seen. The strings are just compared, never loaded.
    auto sketch = sketchWithSlots (outside.getFullPathName (), 1, "3.AAAA");
    ASSERT_NE (sketch, nullptr);
    auto* generator = sketch->getChildByName ("MidiGenerator");
    ASSERT_NE (generator, nullptr);
    // The generator is given the same outside path, as it names a plug-in file just like a slot
    // does.
    generator->setAttribute ("file", outside.getFullPathName ());
    generator->setAttribute ("name", "Probe");
    generator->setAttribute ("state", "3.BBBB");

    {
        QuirkstaveAudioProcessor p;
        juce::String missingName;
        // Set before the restore, so a report made during it is not lost.
        p.getParts ().getFxChain ().onMissingPlugin = [&] (int, const juce::String& name) { missingName = name; };
        const auto state = binaryOf (*sketch);
        p.setStateInformation (state.getData (), (int) state.getSize ());
        // Gives a load that was put off to the message loop the chance to happen before the marker
        // is looked for.
        pumpMessages (200);

        EXPECT_FALSE (marker.exists ()) << "the probe's code ran";
        const auto& slot = p.getParts ().getFxChain ().slots[0];
        EXPECT_EQ (slot.instance, nullptr);
        EXPECT_TRUE (slot.missing);
        EXPECT_EQ (slot.notice, FxChain::notInPluginFolder);
        // The name reported is the one stored in the sketch, not one taken from the file, which is
        // called Probe.
        EXPECT_EQ (missingName, "Quirkstave");

        // Refusing the file must not cost the user anything: its path and state are written back
        // for both the slot and the generator.
        const auto saved = sketchOf (p);
        ASSERT_NE (saved, nullptr);
        const auto* savedSlot = saved->getChildByName ("FxChain")->getChildByName ("Slot");
        ASSERT_NE (savedSlot, nullptr);
        EXPECT_EQ (savedSlot->getStringAttribute ("file"), outside.getFullPathName ());
        EXPECT_EQ (savedSlot->getStringAttribute ("state"), "3.AAAA");
        const auto* savedGenerator = saved->getChildByName ("MidiGenerator");
        ASSERT_NE (savedGenerator, nullptr);
        EXPECT_EQ (savedGenerator->getStringAttribute ("file"), outside.getFullPathName ());
        EXPECT_EQ (savedGenerator->getStringAttribute ("state"), "3.BBBB");
    }

    // The probe does run when it sits in a plug-in folder: the check above could see a load.
    const auto inside = probeBundleIn (home.path ().getChildFile (".vst3"));
    {
        QuirkstaveAudioProcessor p;
        // The same bundle under .vst3. Its slot has no stored state, as just the marker matters
        // here.
        auto allowed = sketchWithSlots (inside.getFullPathName (), 1);
        const auto state = binaryOf (*allowed);
        p.setStateInformation (state.getData (), (int) state.getSize ());
        pumpMessages (200);
    }
    EXPECT_TRUE (marker.exists ());
    ::unsetenv ("QUIRKSTAVE_PROBE_MARKER");
}

// A host saves soon after it restores, while the effects are still on their way: each slot and the
// generator are written as the sketch had them, and once they land, from the plug-ins themselves
// with the sketch's settings. A file that turns out to be no plug-in keeps its slot.
TEST (FxChainHosting, ASaveWhileTheEffectsLoadKeepsEverySlot)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const BundleInHome installed;
    const Watchdog dog (120);
    // Sits in a plug-in folder under a plug-in's name, so the folder rule lets it pass and it
    // fails on its contents.
    const auto broken = installed.home.path ().getChildFile (".vst3/Broken.vst3");
    ASSERT_TRUE (broken.replaceWithText ("not a plug-in"));

    auto sketch = sketchWithSlots (installed.bundle.getFullPathName (), 2, "3.AAAA");
    ASSERT_NE (sketch, nullptr);
    auto* chain = sketch->getChildByName ("FxChain");
    // Slot 0 gets a bypass and slot 1 a mix and gain, so settings that moved to the wrong slot
    // would show.
    chain->getChildElement (0)->setAttribute ("bypass", "1");
    chain->getChildElement (1)->setAttribute ("mix", 0.25);
    chain->getChildElement (1)->setAttribute ("gain", 0.5);
    auto* notPlugin = chain->createNewChildElement ("Slot");
    // Index 3 leaves slot 2 empty. The save must keep the gap, so slots are compared by index
    // further down.
    notPlugin->setAttribute ("index", 3);
    notPlugin->setAttribute ("file", broken.getFullPathName ());
    notPlugin->setAttribute ("name", "Broken");
    notPlugin->setAttribute ("mix", 0.75);
    notPlugin->setAttribute ("state", "4.BBBBBB");
    auto* generator = sketch->getChildByName ("MidiGenerator");
    ASSERT_NE (generator, nullptr);
    generator->setAttribute ("bypass", "1");
    generator->setAttribute ("file", installed.bundle.getFullPathName ());
    generator->setAttribute ("name", "Quirkstave");
    generator->setAttribute ("state", "3.CCCC");

    QuirkstaveAudioProcessor p;
    const auto state = binaryOf (*sketch);
    p.setStateInformation (state.getData (), (int) state.getSize ());
    // A reference to the live chain, so the polling below sees the instances as they arrive.
    const auto& fx = p.getParts ().getFxChain ();
    // Nothing has pumped messages since the restore, so the save that follows surely happens
    // before the loads.
    ASSERT_EQ (fx.slots[0].instance, nullptr) << "our own plug-in lands from the message loop";

    // Maps each index to its element. The pointers lead into the given XML, which therefore has to
    // outlive the map; early and late both stay in scope to the end of the test.
    const auto slotsOf = [] (const juce::XmlElement& saved)
    {
        std::map<int, const juce::XmlElement*> out;
        for (auto* slot : saved.getChildByName ("FxChain")->getChildWithTagNameIterator ("Slot"))
            out[slot->getIntAttribute ("index", -1)] = slot;
        return out;
    };
    const auto early = sketchOf (p);
    ASSERT_NE (early, nullptr);
    auto slots = slotsOf (*early);
    ASSERT_EQ (slots.size (), 3u) << early->getChildByName ("FxChain")->toString ();
    for (const int i : {0, 1})
    {
        EXPECT_EQ (slots[i]->getStringAttribute ("file"), installed.bundle.getFullPathName ()) << i;
        EXPECT_EQ (slots[i]->getStringAttribute ("name"), "Quirkstave") << i;
        // With no instance to ask, the save has to repeat the stored state text.
        EXPECT_EQ (slots[i]->getStringAttribute ("state"), "3.AAAA") << i;
    }
    EXPECT_EQ (slots[0]->getStringAttribute ("bypass"), "1");
    EXPECT_EQ (slots[1]->getDoubleAttribute ("mix"), 0.25);
    EXPECT_EQ (slots[1]->getDoubleAttribute ("gain"), 0.5);
    EXPECT_EQ (slots[3]->getStringAttribute ("state"), "4.BBBBBB");
    EXPECT_EQ (slots[3]->getDoubleAttribute ("mix"), 0.75);
    const auto* earlyGenerator = early->getChildByName ("MidiGenerator");
    EXPECT_EQ (earlyGenerator->getStringAttribute ("file"), installed.bundle.getFullPathName ());
    EXPECT_EQ (earlyGenerator->getStringAttribute ("state"), "3.CCCC");
    // Already decided without a message pump, unlike the slots with the project's own plug-in.
    EXPECT_TRUE (fx.slots[3].missing) << "no plug-in in the file: a placeholder";
    EXPECT_EQ (fx.slots[3].notice, "No plugin found in Broken.vst3");

    // Waits for two slots and the generator. Slot 3 is left out, as it stays a placeholder.
    const auto deadline = juce::Time::getMillisecondCounter () + 60000;
    while ((fx.slots[0].instance == nullptr || fx.slots[1].instance == nullptr || fx.generator.instance == nullptr)
           && juce::Time::getMillisecondCounter () < deadline)
        pumpMessages (10);
    ASSERT_NE (fx.slots[0].instance, nullptr);
    ASSERT_NE (fx.slots[1].instance, nullptr);
    ASSERT_NE (fx.generator.instance, nullptr);

    const auto late = sketchOf (p);
    ASSERT_NE (late, nullptr);
    slots = slotsOf (*late);
    ASSERT_EQ (slots.size (), 3u);
    // A changed text shows that the save now asks the instance, while bypass, mix and gain still
    // come from the sketch.
    EXPECT_NE (slots[0]->getStringAttribute ("state"), "3.AAAA") << "the plug-in's own state now";
    EXPECT_EQ (slots[0]->getStringAttribute ("bypass"), "1");
    EXPECT_EQ (slots[1]->getDoubleAttribute ("mix"), 0.25);
    EXPECT_EQ (slots[1]->getDoubleAttribute ("gain"), 0.5);
    // The placeholder's state is the same after the others have landed.
    EXPECT_EQ (slots[3]->getStringAttribute ("state"), "4.BBBBBB");
    EXPECT_EQ (late->getChildByName ("MidiGenerator")->getStringAttribute ("bypass"), "1");
    // Checks the live flag as well: the saved attribute could be right while the loaded generator
    // ran without its bypass.
    EXPECT_TRUE (fx.generator.bypass.load ());
}
