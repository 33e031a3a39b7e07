/*
 * Tests the CLAP format against the two built bundles and against files that are not plug-ins.
 * Most cases call ClapPluginFormat directly; built() finds a bundle, and make() takes it through
 * scan, creation and prepareToPlay() to a usable instance. One case goes through SynthHost
 * instead: it links a bundle into the home folder, plays it, saves it, moves the link and restores
 * from the saved XML. The steps most likely to hang, an outside scanner and the scan of broken
 * files, run in child processes with a time limit, so a hang ends as a failure.
 */
#include "hosting/ClapPluginFormat.h"
#include "hosting/SynthHost.h"
#include "tests/hosting/HostLoading.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quirkstave;

namespace
{
// The test buffers have the same length the instances are prepared with; 256 samples at 48 kHz is
// about 5.3 ms a block.
constexpr double rate = 48000.0;
constexpr int block = 256;

juce::File built (const char* product)
{
    return juce::File (test::builtClapBundle (product));
}

// Returns null when the file does not describe exactly one plug-in or the instance cannot be
// created, so callers assert on the pointer first. The instance comes back prepared and may
// process at once; the caller owns it and pairs the prepareToPlay() done here with
// releaseResources().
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
    // As a fixture member it is built before the test body and destroyed after it, so hosts and
    // instances local to a test are gone before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
};

// Another host's scanner, run the way it runs: one "CLAP:path" line each on its input, one line of
// "|"-separated fields back (kind, name, audio ins:outs, MIDI ins:outs, parameters, flags, file).
TEST_F (ClapFormat, QtractorsScannerListsBothEditions)
{
    const juce::File scanner ("/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan");
    // A machine without this program reports a skip, not a failure.
    if (! scanner.existsAsFile ())
        GTEST_SKIP () << "qtractor is not installed (scripts/install-deps.sh installs it)";
    const auto input = juce::File::createTempFile (".txt");
    ASSERT_TRUE (input.replaceWithText ("CLAP:" + built ("Quirkstave").getFullPathName ()
                                        + "\nCLAP:" + built ("Quirkstave MIDI FX").getFullPathName () + "\n"));
    const auto output = juce::File::createTempFile (".txt");
    // The scanner reads standard input; the shell only joins the two files to it, the paths are arguments.
    juce::ChildProcess p;
    // The shell hands the words after the script to it as $0, $1 and $2: scanner, input and
    // output. The quotes keep a path with a space in one piece, and the offscreen Qt platform lets
    // the program start without a display.
    ASSERT_TRUE (
        p.start (juce::StringArray{"/bin/sh", "-c", "QT_QPA_PLATFORM=offscreen \"$0\" < \"$1\" > \"$2\"",
                                   scanner.getFullPathName (), input.getFullPathName (), output.getFullPathName ()}));
    // The exit code and the output file mean something only once the process has ended, so a
    // timeout stops the case here.
    ASSERT_TRUE (p.waitForProcessToFinish (60000));
    EXPECT_EQ (p.getExitCode (), 0u);
    juce::StringArray lines;
    lines.addLines (output.loadFileAsString ());
    lines.removeEmptyStrings ();
    input.deleteFile ();
    output.deleteFile ();
    ASSERT_EQ (lines.size (), 2) << lines.joinIntoString ("\n");
    for (int i = 0; i < 2; ++i)
    {
        const char* product = i == 0 ? "Quirkstave" : "Quirkstave MIDI FX";
        // The empty third argument means no quote characters, so a quotation mark inside a field
        // is plain text. Field 6 is the last one read below, hence the check for at least seven.
        const auto fields = juce::StringArray::fromTokens (lines[i], "|", "");
        ASSERT_GE (fields.size (), 7) << lines[i];
        EXPECT_EQ (fields[0], "CLAP");
        EXPECT_EQ (fields[1], product);
        EXPECT_EQ (fields[2], "0:2") << "no audio in, a stereo pair out";
        EXPECT_EQ (fields[3], "1:1") << "one note port each way";
        // Text that is not a number reads as 0, so a malformed count fails here just as a missing
        // one does.
        EXPECT_GT (fields[4].upToFirstOccurrenceOf (":", false, false).getIntValue (), 0) << "its parameters";
        EXPECT_TRUE (fields[5].contains ("GUI"));
        EXPECT_EQ (fields[6], built (product).getFullPathName ());
    }
}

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
        // This first look must accept the path before the file itself is opened for its
        // descriptor.
        ASSERT_TRUE (format.fileMightContainThisPluginType (built (c.product).getFullPathName ())) << c.product;
        format.findAllTypesForFile (found, built (c.product).getFullPathName ());
        ASSERT_EQ (found.size (), 1) << c.product;
        EXPECT_EQ (found[0]->name, c.product);
        EXPECT_EQ (found[0]->pluginFormatName, "CLAP");
        EXPECT_EQ (found[0]->manufacturerName, "Corvantis");
        EXPECT_EQ (found[0]->isInstrument, c.instrument);
        EXPECT_EQ (found[0]->category, c.category);
    }
    // The ending alone is not enough, since nothing exists at this path. A file that does exist
    // passes this look even when its contents are no plug-in, which the next case relies on.
    EXPECT_FALSE (format.fileMightContainThisPluginType ("/nonexistent/x.clap"));
}

// A file named .clap that does not open as one must be refused, not hang the scan. The look runs
// in a child process, so a hang fails the case instead of the whole program.
TEST_F (ClapFormat, AFileThatIsNoClapPlugInIsRefusedAtOnce)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("clap");
    ASSERT_TRUE (folder.createDirectory ());
    // Two different ways to fail: the text cannot be opened as a library at all, while the maths
    // library opens normally but offers no plug-in.
    const auto text = folder.getChildFile ("text.clap");
    ASSERT_TRUE (text.replaceWithText ("not a library"));
    const auto library = folder.getChildFile ("library.clap");
    ASSERT_TRUE (juce::File ("/lib/x86_64-linux-gnu/libm.so.6").copyFileTo (library)) << "a library with no CLAP entry";

    for (const auto& file : {text, library})
    {
        ClapPluginFormat format;
        ASSERT_TRUE (format.fileMightContainThisPluginType (file.getFullPathName ())) << file.getFileName ();
        // The child gets its own copy of the format and the path, so whatever the scan does to its
        // process leaves the test program untouched.
        const pid_t child = ::fork ();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            // The number of plug-ins found becomes the exit status, so 0 means refused. _exit
            // leaves without running the exit handlers or flushing the buffered output copied from
            // the test program.
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, file.getFullPathName ());
            ::_exit (found.size ());
        }
        int status = 0;
        pid_t ended = 0;
        const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (30);
        // With WNOHANG, waitpid gives 0 while the child still runs and its process id once it has
        // ended. The loop therefore stops at the answer or after 30 s, looking every 10 ms.
        while ((ended = ::waitpid (child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now () < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // The second waitpid collects the killed child so that it does not stay behind as a
        // zombie. Its result is not stored: ended remains 0, and the check below still reports the
        // hang.
        if (ended == 0)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
        }
        EXPECT_EQ (ended, child) << file.getFileName () << ": the scan hung";
        // A child ended by a signal has not exited in the sense of WIFEXITED, so a crash during
        // the scan fails here too.
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << file.getFileName () << ": found a plug-in";
    }
}

TEST_F (ClapFormat, OurInstrumentLoadsInTheHostPlaysAndKeepsItsStateThroughAMove)
{
    const auto clapFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".clap");
    ASSERT_TRUE (clapFolder.createDirectory ());
    const auto installed = clapFolder.getChildFile ("Quirkstave.clap");
    // A link stands in for an installed copy, so the later move and clean-up act on the link and
    // the built bundle stays where it is.
    ASSERT_TRUE (built ("Quirkstave").createSymbolicLink (installed, true));

    std::unique_ptr<juce::XmlElement> saved;
    {
        // This host lives only inside the braces. It is gone before the file moves, and the saved
        // XML is all that is carried over to the second host.
        SynthHost host;
        host.prepareToPlay (rate, block);
        const auto done = test::loadAndWait (host, installed.getFullPathName ());
        ASSERT_EQ (done.result, SynthHost::loaded) << done.message;
        EXPECT_EQ (host.getPluginName (), "Quirkstave");

        juce::AudioBuffer<float> audio (2, block);
        audio.clear ();
        juce::MidiBuffer midi;
        // Room is reserved ahead, so that events written to the buffer need not make it grow while
        // allocations are counted.
        midi.ensureSize (4096);
        float loudest = 0.0f;
        // The note starts in the first block and is held. Forty blocks are 10240 samples, about
        // 213 ms, and the loudest block counts, so a slow attack does not fail the case.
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
        // Counting starts after the forty blocks above, so first-use work is behind it, and the
        // count is read before the state is saved, which does allocate.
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
    // The XML still names the old path, while the link now sits one folder deeper. The restore is
    // complete when the call returns: the next line checks it without running the message loop.
    again.restoreStateXml (*saved);
    ASSERT_TRUE (again.isPluginLoaded ()) << again.getLastRestoreProblem ();
    EXPECT_EQ (test::pluginStateWithoutDirtyMark (*again.getStateXml ()), test::pluginStateWithoutDirtyMark (*saved))
        << "the plug-in took its state back";
    again.unloadPlugin ();
    // deleteRecursively does not follow symbolic links by default, so the link goes and the bundle
    // it points to remains.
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

    // The buffer needs a channel for each output the plug-in reports, and has two even if it
    // reports fewer.
    juce::AudioBuffer<float> audio (juce::jmax (2, fx->getTotalNumOutputChannels ()), block);
    audio.clear ();
    juce::MidiBuffer midi;
    int passed = 0;
    for (int b = 0; b < 10; ++b)
    {
        // What the plug-in leaves in the buffer is its output. Without this clear it would go in
        // again as input to the next block, and the one note could be counted more than once.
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
    // The block delivered 0.75 and the state was saved with it; the host's copy then went to 0.25.
    // Reading 0.75 now shows both that the plug-in had received the value and that the restore
    // refreshed the copy: 0.25 would mean the copy was left alone.
    EXPECT_NEAR (fx->getParameters ()[0]->getValue (), 0.75f, 1e-3f);
    auto other = make (format, built ("Quirkstave MIDI FX"));
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData (), (int) state.getSize ());
    other->releaseResources ();
    fx->releaseResources ();
}
