/*
 * Runs the scanner over a home folder that holds two working bundles and one that crashes when
 * opened, and checks the lists, the cache files and the handling of damaged input. The fixture
 * installs the bundles and removes them with the caches; its cases set the scan program, start a
 * scan, wait for it and then look entries up by name in the list taken from the scanner. The other
 * cases need no installed bundles: one feeds broken files to the cache and guide readers, the
 * other runs the MPE check on our instrument.
 */
#include "hosting/PluginLoadBreadcrumbs.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "tests/support/PluginTestHost.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::File homeFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

// The build passes in the path of the module itself. A VST3 module lies at
// Name.vst3/Contents/architecture/module, so three steps up is the bundle folder.
juce::File crashingBundle ()
{
    return juce::File (QUIRKSTAVE_CRASHING_PLUGIN).getParentDirectory ().getParentDirectory ().getParentDirectory ();
}

// Waits at most 6000 times 10 ms, one minute, and does not run the message loop, so a scan has to
// finish without it. A failed ASSERT returns from this helper only; the calling test carries on.
void waitForScan (PluginScanner& scanner)
{
    for (int i = 0; i < 6000 && scanner.isScanning (); ++i)
        juce::Thread::sleep (10);
    ASSERT_FALSE (scanner.isScanning ());
}

// The pointer leads into the vector given, so it is good only as long as that vector lives. Null
// when no entry has the name.
const PluginScanner::PluginEntry* entryNamed (const std::vector<PluginScanner::PluginEntry>& entries,
                                              const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

/** Our two bundles and the crasher, installed in ~/.vst3 as a user would have them. */
class InstalledPlugins : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // One bundle goes into a subfolder, so finding three files also shows that the scan goes
        // down into folders. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE (vst3.getChildFile ("Vendor").createDirectory ());
        ASSERT_TRUE (test::builtInstrumentBundle ().createSymbolicLink (vst3.getChildFile ("Quirkstave.vst3"), true));
        ASSERT_TRUE (test::builtMidiEffectBundle ().createSymbolicLink (
            vst3.getChildFile ("Vendor").getChildFile ("Quirkstave MIDI FX.vst3"), true));
        ASSERT_TRUE (crashingBundle ().createSymbolicLink (vst3.getChildFile ("Crasher.vst3"), true));
    }
    // The caches lie outside the plug-in folder and would otherwise carry one case's results into
    // the next.
    void TearDown () override
    {
        vst3.deleteRecursively ();
        for (const auto& f :
             {PluginScanner::quickCacheFile (), PluginScanner::resultsCacheFile (), PluginScanner::effectsCacheFile ()})
            f.deleteFile ();
    }
    juce::File vst3 = homeFolder (".vst3");
};
} // namespace

TEST_F (InstalledPlugins, ADeepScanProbesEachFileInAChildSoTheCrasherIsMarkedAndTheScanGoesOn)
{
    {
        PluginScanner scanner;
        // Set before the scan starts: this is the program run for each file, and it is the process
        // that dies when the crasher is opened.
        scanner.setScanProgram (juce::File (QUIRKSTAVE_SCAN_PROGRAM));
        ASSERT_TRUE (scanner.startDeepScan (PluginScanner::scanFolders ({})));
        // Asked while the deep scan has only just begun; a second scan is refused, not queued.
        EXPECT_FALSE (scanner.startQuickScan ({})) << "one scan at a time";
        waitForScan (scanner);
        // The file that crashed counts as done too, or progress would stop at two of three.
        EXPECT_EQ (scanner.getFilesDone (), 3);

        const auto entries = scanner.getEntries ();
        ASSERT_EQ (entries.size (), 3u);
        const auto* own = entryNamed (entries, "Quirkstave");
        ASSERT_NE (own, nullptr);
        EXPECT_EQ (own->tier, PluginScanner::mpeCompatible) << "by the built-in guide table";
        EXPECT_TRUE (own->description.isInstrument);
        EXPECT_EQ (own->description.manufacturerName, "Corvantis");
        EXPECT_EQ (own->format, "VST3");
        const auto* fx = entryNamed (entries, "Quirkstave MIDI FX");
        ASSERT_NE (fx, nullptr);
        EXPECT_EQ (fx->tier, PluginScanner::effect);
        const auto* crasher = entryNamed (entries, "Crasher");
        ASSERT_NE (crasher, nullptr);
        EXPECT_TRUE (crasher->failedScan);
        EXPECT_EQ (crasher->tier, PluginScanner::unknown);
        EXPECT_EQ (crasher->note, "Crashed while it was scanned");
        // The sentinel is this file's own crash marker, and it is gone once the crash has been
        // written into the entry.
        EXPECT_FALSE (PluginScanner::sentinelFor (crasher->file).exists ());

        EXPECT_TRUE (PluginScanner::effectsCacheFile ().loadFileAsString ().contains ("Quirkstave MIDI FX.vst3"));
        EXPECT_TRUE (pluginLoadBreadcrumbFile ().loadFileAsString ().contains ("[scan] crashed while it was scanned"));
    }

    // After a restart: the cache brings the same list back, the user's column choice included.
    PluginScanner later;
    // A new scanner starts empty; the cache is read only when asked for.
    EXPECT_FALSE (later.hasEntries ());
    ASSERT_TRUE (later.loadResults ());
    const auto reloaded = later.getEntries ();
    ASSERT_EQ (reloaded.size (), 3u);
    EXPECT_EQ (entryNamed (reloaded, "Quirkstave")->description.manufacturerName, "Corvantis");
    EXPECT_TRUE (entryNamed (reloaded, "Crasher")->failedScan);
    {
        // The overrides are shared state, so they are changed and applied under the scanner's
        // mutex. The braces release it before getEntries() is called.
        const std::lock_guard<std::mutex> lock (later.getMutex ());
        // The key is the name in lower case, and 1 stands for the basicMidiOnly column, as the
        // check below shows.
        later.tierOverrides["quirkstave"] = 1;
        later.applyColumnOverrides ();
    }
    EXPECT_EQ (entryNamed (later.getEntries (), "Quirkstave")->tier, PluginScanner::basicMidiOnly);
    {
        const std::lock_guard<std::mutex> lock (later.getMutex ());
        later.tierOverrides.clear ();
        later.applyColumnOverrides ();
    }
    // The original tier comes back once the overrides are cleared, so applying one must not lose
    // the value it covers.
    EXPECT_EQ (entryNamed (later.getEntries (), "Quirkstave")->tier, PluginScanner::mpeCompatible);
}

TEST_F (InstalledPlugins, AQuickScanListsTheFilesWithoutOpeningAny)
{
    PluginScanner scanner;
    // There is no such program, so a scan that tried to probe a file could not give the clean
    // entries expected below.
    scanner.setScanProgram (juce::File ("/nonexistent/scan"));
    int changes = 0;
    scanner.setOnListChanged ([&changes] { ++changes; });
    ASSERT_TRUE (scanner.startQuickScan (PluginScanner::scanFolders ({})));
    waitForScan (scanner);
    // The callback refers to a local counter, so it is taken out before that counter goes.
    scanner.setOnListChanged (nullptr);
    EXPECT_EQ (changes, 1);
    const auto entries = scanner.getEntries ();
    ASSERT_EQ (entries.size (), 3u);
    // With nothing opened, the tier can come only from the name; a name the guide table does not
    // know stays unknown.
    EXPECT_EQ (entryNamed (entries, "Quirkstave")->tier, PluginScanner::mpeCompatible);
    EXPECT_EQ (entryNamed (entries, "Crasher")->tier, PluginScanner::unknown);
    EXPECT_FALSE (entryNamed (entries, "Crasher")->failedScan) << "nothing was opened";
    EXPECT_TRUE (PluginScanner::quickCacheFile ().existsAsFile ());
}

TEST_F (InstalledPlugins, AProbeThatDoesNotAnswerIsStoppedAndMarked)
{
    const auto hanging = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("hanging-scan");
    // This script takes the place of the scan program and sleeps far longer than a probe may last.
    ASSERT_TRUE (hanging.replaceWithText ("#!/bin/sh\nsleep 30\n", false, false, "\n"));
    ASSERT_TRUE (hanging.setExecutePermission (true));
    PluginScanner scanner;
    scanner.setScanProgram (hanging);
    scanner.setProbeTimeoutMs (300);
    const auto start = juce::Time::getMillisecondCounter ();
    ASSERT_TRUE (scanner.startDeepScan ({vst3}));
    waitForScan (scanner);
    // Three probes stopped after 300 ms take about 0.9 s even one after another, while three full
    // sleeps would take 90 s. The unsigned difference stays right when the millisecond counter
    // wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter () - start, 5000u);
    const auto entries = scanner.getEntries ();
    ASSERT_EQ (entries.size (), 3u);
    for (const auto& e : entries)
    {
        EXPECT_TRUE (e.failedScan) << e.name;
        EXPECT_EQ (e.note, "Did not answer when it was scanned");
    }
    hanging.deleteFile ();
}

TEST (PluginScanCaches, DamagedOrOversizedCachesAndGuideTablesLoadNothing)
{
    PluginScanner scanner;
    const auto cache = PluginScanner::resultsCacheFile ();
    ASSERT_TRUE (cache.getParentDirectory ().createDirectory ());
    const auto remote = cache.getSiblingFile ("synth_guides_remote.json");
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // The oversized text is otherwise well formed and has a proper, empty list of entries, so
    // nothing but its 9 MiB gives a reason to refuse it.
    const Case cases[] = {
        {"nested past the limit", juce::String::repeatedString ("[", 100000)},
        {"not JSON", "{\"entries\": [ {\"name\": "},
        {"entries not a list", "{\"entries\": 7}"},
        {"oversized", "{\"entries\": [], \"pad\": \"" + juce::String::repeatedString ("x", 9 * 1024 * 1024) + "\"}"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (cache.replaceWithText (c.text));
        EXPECT_FALSE (scanner.loadResults ()) << c.what;
        EXPECT_FALSE (scanner.hasEntries ()) << c.what;
        ASSERT_TRUE (remote.replaceWithText (c.text));
        // Either answer will do: the load is refused, or it is accepted and leaves the table
        // empty. What must not happen is that guides come out of such a file.
        EXPECT_FALSE (scanner.loadRemoteGuides (remote) && ! scanner.getRemoteGuides ().empty ()) << c.what;
    }
    cache.deleteFile ();

    ASSERT_TRUE (remote.replaceWithText (R"({"Some Synth": {"tier": 0, "setup": "Turn on MPE, Set bend to 48"}})"));
    ASSERT_TRUE (scanner.loadRemoteGuides (remote));
    // The lookup ignores case and surrounding spaces, so this finds "Some Synth".
    EXPECT_EQ (scanner.guideFor ("  some synth ").setup, "Turn on MPE, Set bend to 48");
    // Loading a remote table adds to the built-in guides and does not replace them.
    EXPECT_EQ (scanner.guideFor ("Quirkstave").tier, PluginScanner::mpeCompatible);
    EXPECT_TRUE (scanner.guideFor ("Nobody Knows").setup.isEmpty ());
    remote.deleteFile ();
}

TEST (PluginMpeCheck, OnOurInstrumentABendOnChannelTwoMovesOnlyThatNote)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SynthHost host; // for its formats
    juce::OwnedArray<juce::PluginDescription> found;
    // A format that does not know the file adds nothing, so exactly one description is expected
    // from all of them together.
    for (auto* format : host.getFormatManager ().getFormats ())
        format->findAllTypesForFile (found, test::builtInstrumentBundle ().getFullPathName ());
    ASSERT_EQ (found.size (), 1);

    PluginScanner scanner;
    bool called = false;
    PluginScanner::MpeCheck verdict;
    scanner.runMpeCheck (host.getFormatManager (), *found[0],
                         [&] (const PluginScanner::MpeCheck& v)
                         {
                             EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread ());
                             called = true;
                             verdict = v;
                         });
    // The verdict is delivered through the message loop, so this thread has to run it; 3000 turns
    // of 10 ms give the check 30 s.
    for (int i = 0; i < 3000 && ! called; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_TRUE (called);
    EXPECT_TRUE (verdict.ran) << verdict.message;
    EXPECT_EQ (verdict.tier, PluginScanner::mpeCompatible) << verdict.message;
    // The scanner was declared before the variables its callback writes to and is therefore
    // destroyed after them, so it is shut down here while they still exist.
    scanner.shutdown ();
}
