/*
 * Checks what an instance sets up when it is created and what it must take down when it is
 * destroyed. Construction enters the processor in a process-wide registry, through which other
 * instances see its name, colour and notes; destruction has to clear links and listeners there.
 * The plug-in scanner follows the same pattern, with a shared callback state that outlives it and
 * refuses late results. The last test covers the trigger snapshots, which are held through handles
 * while newer versions are published.
 */
#include "hosting/PluginScanner.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorParts.h"
#include "processor/TriggerPlayer.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Waits.h"

#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
// Takes the digits after the last space, so "Quirkstave 12" gives 12; the prefix itself is not
// checked here.
int serialOf (const juce::String& name)
{
    return name.fromLastOccurrenceOf (" ", false, false).getIntValue ();
}

// A colour that is not in the palette gives the index one past its last entry, which is why the
// caller bounds the result before calculating with it.
int paletteIndexOf (juce::uint32 colour)
{
    const auto& p = InstanceRegistry::palette;
    return (int) (std::find (p.begin (), p.end (), colour) - p.begin ());
}
} // namespace

TEST (ProcessorLifecycle, InstancesRegisterInTheProcessRegistry)
{
    auto& registry = instanceRegistry ();
    QuirkstaveAudioProcessor a, b;

    // The serial counts every registration of the process, so only the step between them is known.
    ASSERT_TRUE (registry.contains (&a));
    ASSERT_TRUE (registry.contains (&b));
    EXPECT_TRUE (registry.nameOf (&a).startsWith ("Quirkstave "));
    EXPECT_EQ (serialOf (registry.nameOf (&b)), serialOf (registry.nameOf (&a)) + 1);
    const int ia = paletteIndexOf (registry.getInstanceColour (&a));
    ASSERT_LT (ia, 8);
    // Neighbouring registrations take neighbouring colours and wrap round: if a has index 7, b
    // must have index 0.
    EXPECT_EQ (paletteIndexOf (registry.getInstanceColour (&b)), (ia + 1) % 8);
    EXPECT_TRUE (registry.hasRemovalListener (&a));

    // Other instances see the own notes, refreshed when the main sequence's version moves.
    EXPECT_TRUE (registry.getInstanceNotes (&a).empty ());
    a.getParts ().getMainSequence ().addNoteAt (67, 1.0, 2.0);
    const auto listed = registry.getInstanceNotes (&a);
    ASSERT_EQ (listed.size (), 1u);
    EXPECT_EQ (listed[0].nn, 67);
    EXPECT_EQ (a.getOwnNotes ().size (), 1u);
}

TEST (ProcessorLifecycle, DestroyingAnInstanceUnlinksTheOthersAndLeavesNoCallback)
{
    auto& registry = instanceRegistry ();
    auto a = std::make_unique<QuirkstaveAudioProcessor> ();
    auto b = std::make_unique<QuirkstaveAudioProcessor> ();
    QuirkstaveAudioProcessor c;
    a->startNoteLink (b.get ()); // a edits b's notes
    c.startNoteLink (a.get ());  // c edits a's notes and plays b's synth
    ASSERT_TRUE (c.borrowSynth (b.get ()));
    ASSERT_EQ (a->getNoteLinkedInstance (), b.get ());
    ASSERT_EQ (c.getNoteLinkedInstance (), a.get ());
    ASSERT_EQ (c.getSynthLinkedInstance (), b.get ());

    // The address is kept as a lookup key for the registry checks below and must not be
    // dereferenced after the reset.
    auto* gone = b.get ();
    b.reset ();
    EXPECT_EQ (a->getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (c.getSynthLinkedInstance (), nullptr);
    EXPECT_EQ (c.getNoteLinkedInstance (), a.get ()) << "a link to an instance that stays is kept";
    EXPECT_FALSE (registry.contains (gone));
    EXPECT_FALSE (registry.hasRemovalListener (gone));

    // Removing a now calls only c's listener; one left behind by b would run on a dead object.
    a.reset ();
    EXPECT_EQ (c.getNoteLinkedInstance (), nullptr);
    EXPECT_TRUE (registry.contains (&c));
}

TEST (ProcessorLifecycle, ThePluginScannerIsCreatedOnFirstUseAndShutDownWithItsInstance)
{
    auto p = std::make_unique<QuirkstaveAudioProcessor> ();
    auto& scanner = p->getPluginScanner ();
    EXPECT_EQ (&p->getPluginScanner (), &scanner);
    // This handle is read again after the instance is gone, so the state has to outlive the
    // scanner. Its scanner pointer, cleared at shutdown, is how a late result finds out that there
    // is no receiver.
    const auto state = scanner.getAsyncCallbackState ();

    ASSERT_TRUE (PluginScanner::postResult (state, "Synth.vst3"));
    // The result may reach the list after postResult has returned, so the test waits for it before
    // comparing.
    test::waitUntil ([&] { return ! scanner.getResults ().isEmpty (); });
    EXPECT_EQ (scanner.getResults (), juce::StringArray ("Synth.vst3"));

    p.reset ();
    EXPECT_EQ (state->scanner, nullptr);
    EXPECT_FALSE (PluginScanner::postResult (state, "Late.vst3")) << "a result after shutdown finds no scanner";
    EXPECT_TRUE (state->posted.empty ());
}

TEST (ProcessorLifecycle, TheScannerStartsWithTheUsersColumnsAndTheDownloadedGuides)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process, so the user's overrides are put back at
    // the end and the guide file is deleted, or later tests would start with them.
    const auto kept = settings.synthTierOverrides;
    settings.synthTierOverrides = {{"Dexed", 0}};
    const auto guides = currentAppDataFolder ().getChildFile ("synth_guides_remote.json");
    ASSERT_TRUE (guides.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (guides.replaceWithText (R"({"Odd Synth": {"tier": 1, "setup": "Basic MIDI only"}})"));

    QuirkstaveAudioProcessor p;
    auto& scanner = p.getPluginScanner ();
    {
        // The overrides are read under the scanner's own mutex, and the braces release it before
        // the next scanner calls. The key is expected in lower case although the setting was
        // written as "Dexed".
        const std::lock_guard<std::mutex> lock (scanner.getMutex ());
        EXPECT_EQ (scanner.tierOverrides, (std::map<juce::String, int>{{"dexed", 0}}));
    }
    EXPECT_EQ (scanner.guideFor ("Odd Synth").setup, "Basic MIDI only");
    // The entry says "Dexed" while the stored key is "dexed", so the lookup must ignore case for
    // the override of 0 to come out as mpeCompatible.
    scanner.setEntries ({{"Dexed", ""}});
    EXPECT_EQ (scanner.getEntries ()[0].tier, PluginScanner::mpeCompatible) << "the user's column over the table's";

    settings.synthTierOverrides = kept;
    guides.deleteFile ();
}

TEST (ProcessorLifecycle, AScannerShutsDownOnceAndRefusesResultsFromThenOn)
{
    PluginScanner scanner;
    const auto state = scanner.getAsyncCallbackState ();
    EXPECT_EQ (state->scanner, &scanner);
    scanner.shutdown ();
    EXPECT_TRUE (scanner.isShutDown ());
    EXPECT_EQ (state->scanner, nullptr);
    scanner.shutdown (); // and again from the destructor
    EXPECT_FALSE (PluginScanner::postResult (state, "x"));
    // A null state is refused in the same way as one whose scanner is gone.
    EXPECT_FALSE (PluginScanner::postResult (nullptr, "x"));
}

TEST (ProcessorLifecycle, FirstTriggerSnapshotsAreEmptyAndLiveInputStartsCentred)
{
    QuirkstaveAudioProcessor p;
    {
        quirkstave::test::AllocationScope scope;
        auto cues = p.acquireTriggerCues ();
        auto routes = p.acquireTriggerModRoutes ();
        // The count is read straight after the two acquisitions, before anything else in the block
        // can add to it.
        EXPECT_EQ (scope.count (), 0u);
        ASSERT_TRUE (cues);
        ASSERT_TRUE (routes);
        // Version 1 is there before the test publishes anything, so a reader gets a usable empty
        // snapshot from the start.
        EXPECT_EQ (cues.version (), 1u);
        EXPECT_EQ (routes.version (), 1u);
        EXPECT_EQ (cues.get ()->count, 0);
        for (const auto& e : cues.get ()->entries)
        {
            EXPECT_EQ (e.note, 60);
            EXPECT_TRUE (e.enabled);
            EXPECT_EQ (e.endBeat, -1.0);
            EXPECT_EQ (e.loopDur, -1.0);
            EXPECT_EQ (e.loopBack, -1.0);
        }

        // A publication while the audio side reads leaves the held snapshot intact.
        p.publishTriggerCues ();
        EXPECT_EQ (cues.version (), 1u);
        EXPECT_EQ (cues.get ()->count, 0);
    }
    // Both handles have gone out of scope by now, so the test no longer holds version 1 when the
    // retired snapshots are purged.
    p.purgeRetiredTriggerCues ();
    p.purgeRetiredTriggerModRoutes ();
    EXPECT_EQ (p.acquireTriggerCues ().version (), 2u);
    // The test published cues once and routes not at all, yet both stand at 2: publishing the cues
    // has to renew the routes as well.
    EXPECT_EQ (p.acquireTriggerModRoutes ().version (), 2u);

    const auto& player = p.getParts ().getTriggerPlayer ();
    const auto& live = player.captures ();
    // 8192 is the middle of the 14-bit MIDI pitch bend range of 0 to 16383, and 64 the middle of a
    // 7-bit controller, so an untouched input bends nothing.
    EXPECT_EQ (live.bend, 8192);
    EXPECT_EQ (live.pressure, 0);
    EXPECT_EQ (live.cc74, 64);
    EXPECT_EQ (live.channelOneBend, 8192);
    for (const auto cc : live.controllers)
        EXPECT_EQ (cc, 0);
    EXPECT_EQ (live.velocity, 100);
    // -1 stands for no cue and no channel, since 0 could be a real cue index.
    EXPECT_EQ (player.getCurrentCue (), -1);
    EXPECT_EQ (player.getLastTriggerChannel (), -1);
}
