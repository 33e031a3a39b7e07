/*
 * Puts SynthHost through loading, playing, saving and restoring, with the real bundles for the
 * paths that open files and with a fake instance where a fault or the exact MIDI bytes matter.
 * Loads started by path finish through the message loop, so those cases pump it; restoreStateXml()
 * is finished when it returns. Several cases install links in ~/.vst3, because a restore opens
 * files only from the plug-in folders. The host's dead-man file outlives a process, and the crash
 * case depends on that.
 */
#include "hosting/SynthHost.h"
#include "tests/hosting/HostLoading.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakePluginInstance.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace quirkstave;
using quirkstave::test::FakePluginInstance;
using quirkstave::test::loadAndWait;
using quirkstave::test::pump;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Gives the program's exit code, or -1 if it could not be started.
int run (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return -1;
    // Output is read to its end before the wait. The other way round, a program that fills the
    // pipe would block on writing while this side waited for it to exit.
    const auto text = p.readAllProcessOutput ();
    p.waitForProcessToFinish (60000);
    if (output != nullptr)
        *output = text;
    return (int) p.getExitCode ();
}

// Measures the frequency of the strongest partial, which is the note's pitch only if the
// fundamental is the loudest. A Hann window and padding to 4194304 points put the bins 0.0114 Hz
// apart, so 440 Hz falls near bin 38448, and a parabola through the logs of three bins refines the
// peak. The script has 48000 written into it, so it must change together with rate. A failed run
// gives -1, which no expected pitch comes near.
double numpyF0 (const std::vector<float>& x)
{
    const auto raw = juce::File::createTempFile (".f32");
    raw.replaceWithData (x.data (), x.size () * sizeof (float));
    const char* script = R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
x -= x.mean()
n = 1 << 22
s = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
k = int(np.argmax(s[1:])) + 1
a, b, c = np.log(s[k - 1:k + 2] + 1e-30)
print(repr((k + 0.5 * (a - c) / (a - 2 * b + c)) * 48000.0 / n))
)PY";
    juce::String out;
    const int code = run ({"/usr/bin/python3", "-c", script, raw.getFullPathName ()}, &out);
    raw.deleteFile ();
    return code == 0 ? out.trim ().getDoubleValue () : -1.0;
}

/** Plays a note on channel 2 through the host for the given seconds; the left channel. */
std::vector<float> playNote (SynthHost& host, int note, double seconds)
{
    std::vector<float> left;
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // Part blocks are dropped: 1.5 s is 72000 samples or 281.25 blocks, so 281 are played and
    // 71936 samples come back. The note is never released.
    const int blocks = (int) (seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear ();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 100), 0);
        // The buffer goes in as input as well, so the last block's sound is cleared out before the
        // next call.
        audio.clear ();
        host.processBlock (audio, midi);
        left.insert (left.end (), audio.getReadPointer (0), audio.getReadPointer (0) + block);
    }
    return left;
}

juce::File homeVst3 ()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

// Three steps up from the module file, past the architecture and Contents folders, is the bundle
// that gets linked.
juce::File crashingBundle ()
{
    return juce::File (QUIRKSTAVE_CRASHING_PLUGIN).getParentDirectory ().getParentDirectory ().getParentDirectory ();
}

// Builds the smallest element a restore accepts: a description with name, format and path, but no
// plug-in state, no filePath and no recent list. addChildElement takes ownership of the child,
// hence the release().
std::unique_ptr<juce::XmlElement> elementFor (const juce::String& path, const juce::String& name)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = path;
    auto element = std::make_unique<juce::XmlElement> ("HostedPlugin");
    element->addChildElement (d.createXml ().release ());
    return element;
}
} // namespace

class SynthHostLoad : public ::testing::Test
{
protected:
    // Destroyed after the test body, so the message manager is still there when a test's hosts go.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (SynthHostLoad, LoadsOurBundleOffTheMessageThreadAndPlaysANoteAtItsPitch)
{
    SynthHost host;
    host.prepareToPlay (rate, block);
    // The callback keeps its own share of this record, so a completion that comes after the test
    // has given up still writes to live memory. The load is started by hand, not through
    // loadAndWait(), because the state between call and completion is checked too.
    auto done = std::make_shared<test::LoadCompletion> ();
    host.loadPluginFromFile (test::builtInstrumentBundle ().getFullPathName (),
                             [done] (int result, const juce::String& message)
                             {
                                 done->called = true;
                                 done->result = result;
                                 done->message = message;
                             });
    // The message loop has not run since the call, so the completion cannot have arrived yet and
    // these two checks do not depend on how fast the load is.
    EXPECT_TRUE (host.loading.load ()) << "the call returns before the plug-in is there";
    EXPECT_FALSE (host.isPluginLoaded ());
    for (int i = 0; i < 3000 && ! done->called; ++i)
        pump (10);
    ASSERT_TRUE (done->called);
    ASSERT_EQ (done->result, SynthHost::loaded) << done->message;
    EXPECT_FALSE (host.loading.load ());
    EXPECT_EQ (host.getPluginName (), "Quirkstave");
    EXPECT_FALSE (SynthHost::deadManFile ().exists ()) << "a finished load leaves no dead-man line";

    const auto out = playNote (host, 69, 1.5);
    // The attack is left out: from 0.3 s to 1.3 s is samples 14400 to 62400, one second, well
    // inside the 71936 that playNote() returns.
    const std::vector<float> steady (out.begin () + (int) (0.3 * rate), out.begin () + (int) (1.3 * rate));
    double energy = 0.0;
    for (auto v : steady)
        energy += (double) v * v;
    // Checked first because a pitch measured on silence would mean nothing.
    ASSERT_GT (energy, 1e-3) << "the hosted instrument sounds";
    // Note 69 is A at 440 Hz; 2 Hz either way is about 8 cents.
    EXPECT_NEAR (numpyF0 (steady), 440.0, 2.0);

    // Our side of the block is held to no allocations with a plug-in that makes none (below); here
    // the figure for JUCE's VST3 hosting of our bundle is recorded.
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    test::AllocationScope scope;
    for (int b = 0; b < 20; ++b)
        host.processBlock (audio, midi);
    // Written into the test report only. No limit is set, since the count includes JUCE's own
    // hosting code.
    RecordProperty ("allocationsPer20HostedVst3Blocks", (int) scope.count ());
    host.unloadPlugin ();
}

TEST_F (SynthHostLoad, StateRoundTripsAndAMovedBundleIsFoundInTheStandardFolder)
{
    // The bundle installed where a user would have it, then moved into a subfolder.
    const auto installed = homeVst3 ().getChildFile ("Quirkstave.vst3");
    ASSERT_TRUE (homeVst3 ().createDirectory ());
    // Only the link is installed, so the move further down renames the link and leaves the built
    // bundle alone.
    ASSERT_TRUE (test::builtInstrumentBundle ().createSymbolicLink (installed, true));
    const auto midiFx = test::builtMidiEffectBundle ().getFullPathName ();

    std::unique_ptr<juce::XmlElement> saved;
    {
        SynthHost host;
        host.prepareToPlay (rate, block);
        // Another plug-in in between: the user's list names the latest first, each file once.
        for (const auto& path : {installed.getFullPathName (), midiFx, installed.getFullPathName ()})
        {
            // Each load replaces the one before it, and the file path must follow at once.
            const auto done = loadAndWait (host, path);
            ASSERT_EQ (done.result, SynthHost::loaded) << done.message;
            EXPECT_EQ (host.getFilePath (), path);
        }
        // Taken back once first: a restore replaces the instrument's notes, so only from then on is
        // its unsaved mark ("dirty") the same in every state it saves.
        host.restoreStateXml (*host.getStateXml ());
        ASSERT_TRUE (host.isPluginLoaded ()) << host.getLastRestoreProblem ();
        // Saved while the plug-in is still loaded; the unload on the next line drops the state and
        // clears the path.
        saved = host.getStateXml ();
        host.unloadPlugin ();
        EXPECT_TRUE (host.getFilePath ().isEmpty ());
    }
    ASSERT_NE (saved->getChildByName ("PLUGIN"), nullptr);
    ASSERT_NE (saved->getChildByName ("PluginState"), nullptr);
    EXPECT_EQ (saved->getStringAttribute ("filePath"), installed.getFullPathName ());
    const auto* recent = saved->getChildByName ("RecentPaths");
    ASSERT_NE (recent, nullptr);
    juce::StringArray listed;
    for (const auto* path : recent->getChildWithTagNameIterator ("Path"))
        listed.add (path->getAllSubText ());
    // Three loads leave two entries: the instrument was loaded first and last, so its repeat moves
    // it to the front and does not add a line.
    EXPECT_EQ (listed, juce::StringArray (installed.getFullPathName (), midiFx));

    // The file name stays the same and only the folder changes, because the search for a lost
    // plug-in goes by name.
    const auto moved = homeVst3 ().getChildFile ("Corvantis").getChildFile ("Quirkstave.vst3");
    ASSERT_TRUE (moved.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (installed.moveFileTo (moved));

    SynthHost again;
    again.prepareToPlay (rate, block);
    // Both paths in the saved XML are now out of date, so this works only if the standard folders
    // are searched, subfolders included.
    again.restoreStateXml (*saved);
    ASSERT_TRUE (again.isPluginLoaded ()) << again.getLastRestoreProblem ();
    EXPECT_EQ (again.getPluginName (), "Quirkstave");
    auto resaved = again.getStateXml ();
    // The false makes the order of attributes count as well, so the two state elements must match
    // exactly.
    EXPECT_TRUE (resaved->getChildByName ("PluginState")->isEquivalentTo (saved->getChildByName ("PluginState"), false))
        << "the plug-in took its state back";
    juce::PluginDescription d;
    ASSERT_TRUE (d.loadFromXml (*resaved->getChildByName ("PLUGIN")));
    // The description is rewritten to the place where the bundle was found, so the next save does
    // not depend on the search.
    EXPECT_EQ (d.fileOrIdentifier, moved.getFullPathName ());
    EXPECT_EQ (resaved->getStringAttribute ("filePath"), moved.getFullPathName ()) << "where it was found";
    EXPECT_EQ (again.getRecentPaths (), listed) << "the user's list comes back as it was";
    again.unloadPlugin ();

    // A description naming a file that is gone: the file the plug-in was loaded from is tried.
    d.fileOrIdentifier = "/nonexistent/Renamed.vst3";
    juce::XmlElement renamed ("HostedPlugin");
    renamed.addChildElement (d.createXml ().release ());
    // The new element owns its children, so it gets a copy and saved keeps its own.
    renamed.addChildElement (new juce::XmlElement (*saved->getChildByName ("PluginState")));
    renamed.setAttribute ("filePath", moved.getFullPathName ());
    again.restoreStateXml (renamed);
    EXPECT_TRUE (again.isPluginLoaded ()) << again.getLastRestoreProblem ();
    // The description's path leads nowhere and its file name fits no bundle, so filePath is what
    // brought the plug-in back.
    EXPECT_EQ (again.getFilePath (), moved.getFullPathName ());
    again.unloadPlugin ();

    // A file outside the plug-in folders is not opened for being named there: the bundle of that
    // name in the plug-in folders is.
    renamed.setAttribute ("filePath", test::builtInstrumentBundle ().getFullPathName ());
    // The path given now names a bundle that exists and would load, so ending up at the moved one
    // shows that the folder rule decided.
    again.restoreStateXml (renamed);
    EXPECT_EQ (again.getFilePath (), moved.getFullPathName ());
    again.unloadPlugin ();
    moved.getParentDirectory ().deleteRecursively ();
}

TEST_F (SynthHostLoad, ASketchsRecentPathsAreTakenAsBoundedTextOnly)
{
    // The plug-in does not exist, so the restore fails, but the list of recent paths has to be
    // taken over all the same.
    auto element = elementFor ("/nonexistent/Gone.vst3", "Gone Synth");
    auto* recent = element->createNewChildElement ("RecentPaths");
    recent->createNewChildElement ("Path")->addTextElement ("/a/One.vst3");
    recent->createNewChildElement ("Path")->addTextElement ("/a/One.vst3");
    // One text node with two paths in it: a line break makes the whole entry unfit, and it is not
    // split in two.
    recent->createNewChildElement ("Path")->addTextElement ("/a/Two.vst3\n/a/Three.vst3");
    recent->createNewChildElement ("Path")->addTextElement (juce::String::repeatedString ("x", 5000));
    recent->createNewChildElement ("Path");
    // Fifty valid paths are more than the list holds, which brings the upper limit into play.
    for (int i = 0; i < 50; ++i)
        recent->createNewChildElement ("Path")->addTextElement ("/b/" + juce::String (i) + ".clap");
    SynthHost host;
    host.restoreStateXml (*element);
    EXPECT_FALSE (host.isPluginLoaded ());
    const auto list = host.getRecentPaths ();
    // Of the first five entries only /a/One.vst3 survives: the second repeats it, the third has a
    // line break, the fourth is 5000 characters long and the fifth is empty. So /b/0.clap comes
    // next, and the rest are cut off at maxRecentPaths.
    ASSERT_EQ (list.size (), SynthHost::maxRecentPaths);
    EXPECT_EQ (list[0], "/a/One.vst3");
    EXPECT_EQ (list[1], "/b/0.clap") << "repeats, empty and overlong paths and line breaks are dropped";
    EXPECT_TRUE (host.getStateXml ()->isEquivalentTo (element.get (), false)) << "a save keeps what it could not load";
}

TEST_F (SynthHostLoad, ASketchCannotLoadAFileOutsideThePluginFoldersAndKeepsItsElement)
{
    SynthHost host;
    // The bundle exists and can be loaded, but it lies in the build folder, and its made-up name
    // matches nothing that could be found instead.
    const auto element = elementFor (test::builtInstrumentBundle ().getFullPathName (), "Nowhere Synth");
    host.restoreStateXml (*element);
    EXPECT_FALSE (host.isPluginLoaded ());
    EXPECT_TRUE (host.getLastRestoreProblem ().contains ("not found")) << host.getLastRestoreProblem ();
    EXPECT_TRUE (host.getStateXml ()->isEquivalentTo (element.get (), false)) << "a save keeps what it could not load";
    host.unloadPlugin ();
    // The failed element is kept for saving until an explicit unload; after that the state has no
    // children left.
    EXPECT_EQ (host.getStateXml ()->getNumChildElements (), 0) << "an unload the user asked for drops it";
}

TEST_F (SynthHostLoad, APluginThatCrashedTheProcessIsRefusedWhenASketchNamesItAgain)
{
    ASSERT_TRUE (homeVst3 ().createDirectory ());
    const auto installed = homeVst3 ().getChildFile ("Crasher.vst3");
    ASSERT_TRUE (crashingBundle ().createSymbolicLink (installed, true));
    const auto element = elementFor (installed.getFullPathName (), "Crasher");

    GTEST_FLAG_SET (death_test_style, "fast");
    // The statement runs in a forked child, so the crash ends only that process. Nothing from the
    // child's memory comes back; the marker it left on disk is what the checks below find.
    EXPECT_DEATH (
        {
            SynthHost doomed;
            doomed.restoreStateXml (*element);
        },
        "");
    EXPECT_TRUE (SynthHost::crashedAtLastLoad (installed.getFullPathName ()));

    SynthHost host;
    // The same restore in this process: if the marker were not looked at before the file is
    // opened, the whole test program would go down here.
    host.restoreStateXml (*element);
    EXPECT_FALSE (host.isPluginLoaded ());
    EXPECT_TRUE (host.getLastRestoreProblem ().contains ("crashed")) << host.getLastRestoreProblem ();
    EXPECT_TRUE (SynthHost::crashedAtLastLoad (installed.getFullPathName ())) << "the marker stays";

    // The user asking for it again is let through (and here it fails plainly, without a crash:
    // a load of a file that is not there).
    SynthHost::deadManFile ().deleteFile ();
    installed.deleteFile ();
}

TEST_F (SynthHostLoad, AFaultInsideTheRenderUnloadsTheInstanceClosesItsEditorFirstAndKeepsItAlive)
{
    SynthHost host;
    host.prepareToPlay (rate, block);
    auto fake = std::make_unique<FakePluginInstance> (4, "Faulty");
    // Kept because the host owns the instance after the move, while the test still has to switch
    // the fault on.
    auto* raw = fake.get ();
    ASSERT_TRUE (host.adoptInstance (std::move (fake)));

    std::vector<juce::String> heard;
    host.setWindowCallbacks (
        [&heard]
        {
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread ());
            heard.push_back ("close");
        },
        [&heard] (const juce::String& name)
        {
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread ());
            heard.push_back ("crashed " + name);
        });

    raw->throwOnProcess = true;
    juce::AudioBuffer<float> audio (2, block);
    audio.applyGain (0.0f);
    // A sample is set to full level, so the silence checked below shows that the block that caught
    // the fault cleared its output and did not leave the input in place.
    audio.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    // Processing runs on a thread of its own, as in a real host. A callback made directly from
    // processBlock() would then fail the thread checks above.
    std::thread audioThread ([&] { host.processBlock (audio, midi); });
    audioThread.join ();
    EXPECT_FALSE (host.isPluginLoaded ()) << "unpublished by the block that caught it";
    EXPECT_EQ (audio.getMagnitude (0, block), 0.0f);
    EXPECT_TRUE (heard.empty ()) << "nothing runs on the audio thread";

    // The two callbacks wait in the message queue and run only when this thread pumps it.
    test::pumpUntil ([&] { return heard.size () >= 2; });
    ASSERT_EQ (heard.size (), 2u);
    EXPECT_EQ (heard[0], "close") << "the editor goes before the instance";
    EXPECT_EQ (heard[1], "crashed Faulty");
    // The faulty instance is taken out of use but not deleted: the host holds on to one.
    EXPECT_EQ (host.keptAliveCount (), 1);
    // The callbacks write to heard, which is destroyed before the host because it was declared
    // after it.
    host.setWindowCallbacks (nullptr, nullptr);
}

TEST_F (SynthHostLoad, NoticesFromOtherThreadsArePostedToTheMessageThreadAndDroppedOnceTheHostIsGone)
{
    int crashes = 0;
    {
        SynthHost host;
        host.setWindowCallbacks (nullptr,
                                 [&crashes] (const juce::String&)
                                 {
                                     EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread ());
                                     ++crashes;
                                 });
        // The notifying thread has ended before the count is checked, so the 0 that follows means
        // the notice was queued, not that it is still on its way.
        std::thread ([&host] { host.notifyPluginCrashed ("A"); }).join ();
        EXPECT_EQ (crashes, 0);
        pump (50);
        EXPECT_EQ (crashes, 1);
        // No pump follows inside the braces, so this notice is still in the queue when the host is
        // destroyed.
        std::thread ([&host] { host.notifyPluginCrashed ("B"); }).join ();
    }
    pump (50);
    EXPECT_EQ (crashes, 1) << "a notice posted before the host went finds no callback";
}

TEST_F (SynthHostLoad, TheHostedInstrumentIsToldItsMemberChannelsOnceAndAgainWhenTheOutputModeChanges)
{
    std::atomic<int> outputMode{0};
    std::atomic<bool> multiChannel{false};
    SynthHost host;
    // The host is given pointers, not values, so both atomics are declared before it and outlive
    // it. Changing one takes effect at the next block.
    host.setOutputPointers (&outputMode, &multiChannel);
    host.prepareToPlay (rate, block);
    auto fake = std::make_unique<FakePluginInstance> (1);
    auto* raw = fake.get ();
    ASSERT_TRUE (host.adoptInstance (std::move (fake)));

    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // Sends one note through the host and returns the bytes of each event the fake instance
    // received in that block, so anything the host put in front of the note shows up.
    const auto block0 = [&]
    {
        midi.clear ();
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 10);
        host.processBlock (audio, midi);
        std::vector<std::vector<int>> seen;
        for (int i = 0; i < raw->lastBlockMidiCount; ++i)
        {
            const auto& e = raw->lastBlockMidi[(size_t) i];
            seen.push_back ({e.bytes[0], e.bytes[1], e.bytes[2]});
        }
        return seen;
    };
    // Controllers 101 and 100 on channel 1 select registered parameter 6, the MPE configuration
    // message, and controller 6 gives the number of member channels, 15. The note on channel 2
    // (0x91) has to come after them.
    const std::vector<std::vector<int>> mpe{{0xB0, 101, 0}, {0xB0, 100, 6}, {0xB0, 6, 15}, {0x91, 60, 90}};
    EXPECT_EQ (block0 (), mpe);
    EXPECT_EQ (block0 (), (std::vector<std::vector<int>>{{0x91, 60, 90}})) << "told once";
    outputMode = 1;
    // The same message with 0 member channels, which switches the zone off.
    const std::vector<std::vector<int>> mono{{0xB0, 101, 0}, {0xB0, 100, 6}, {0xB0, 6, 0}, {0x91, 60, 90}};
    EXPECT_EQ (block0 (), mono);
    EXPECT_EQ (host.getAnnouncedMemberChannels (), 0);
    // MPE again, but spread over several channels: no zone of members either.
    outputMode = 0;
    EXPECT_EQ (block0 (), mpe);
    multiChannel = true;
    // Either setting is enough to end the zone: the output mode is back at 0 here and only the
    // spread over several channels differs.
    EXPECT_EQ (block0 (), mono);
    multiChannel = false;
    EXPECT_EQ (block0 (), mpe);

    test::AllocationScope scope;
    // Neither setting has changed since the last block, so no announcement is due and these are
    // ordinary steady blocks.
    for (int b = 0; b < 10; ++b)
        host.processBlock (audio, midi);
    EXPECT_EQ (scope.count (), 0u) << "the hosted block allocates nothing";
}

TEST_F (SynthHostLoad, AnUnloadOrASecondLoadOvertakesALoadInFlight)
{
    SynthHost host;
    host.prepareToPlay (rate, block);
    std::vector<int> results;
    host.loadPluginFromFile (test::builtInstrumentBundle ().getFullPathName (),
                             [&results] (int r, const juce::String&) { results.push_back (r); });
    // Called before the message loop has run, so the load's completion cannot have been delivered
    // yet.
    host.unloadPlugin ();
    EXPECT_FALSE (host.loading.load ());
    for (int i = 0; i < 3000 && results.empty (); ++i)
        pump (10);
    // The overtaken load still calls back, once, with cancelled; a caller waiting for its
    // completion is not left hanging.
    ASSERT_EQ (results, std::vector<int>{SynthHost::cancelled});
    EXPECT_FALSE (host.isPluginLoaded ());

    // An ordinary load after the cancelled one shows that the host is ready again: it reports its
    // own failure, with a message, and loading is cleared.
    const auto done = loadAndWait (host, "/nonexistent/Missing.vst3");
    EXPECT_EQ (done.result, SynthHost::failed);
    EXPECT_TRUE (done.message.isNotEmpty ());
    EXPECT_FALSE (host.loading.load ());
}

TEST_F (SynthHostLoad, OurOwnInstrumentIsHostedOnlyOneLevelDeep)
{
    ASSERT_TRUE (homeVst3 ().createDirectory ());
    const auto installed = homeVst3 ().getChildFile ("Quirkstave.vst3");
    ASSERT_TRUE (test::builtInstrumentBundle ().createSymbolicLink (installed, true));

    SynthHost nested;
    // Must be set before the load. At the default depth the same bundle loads in the cases above,
    // so the refusal comes from the depth alone.
    nested.nestingDepth = 1; // this instance is itself hosted by one of ours
    nested.prepareToPlay (rate, block);
    const auto done = loadAndWait (nested, installed.getFullPathName ());
    EXPECT_EQ (done.result, SynthHost::failed);
    EXPECT_EQ (done.message, SynthHost::nestedTooDeep);
    EXPECT_FALSE (nested.isPluginLoaded ());

    // The second way in: a saved element that names our instrument by name and maker. The file
    // lies in a plug-in folder, so the folder rule does not refuse it first.
    juce::PluginDescription own;
    own.name = "Quirkstave";
    own.manufacturerName = "Corvantis";
    own.pluginFormatName = "VST3";
    own.fileOrIdentifier = installed.getFullPathName ();
    juce::XmlElement element ("HostedPlugin");
    element.addChildElement (own.createXml ().release ());
    nested.restoreStateXml (element);
    EXPECT_FALSE (nested.isPluginLoaded ());
    // Both ways give the same text, one through the completion and the other through the restore
    // problem.
    EXPECT_EQ (nested.getLastRestoreProblem (), SynthHost::nestedTooDeep);
    installed.deleteFile ();
}
