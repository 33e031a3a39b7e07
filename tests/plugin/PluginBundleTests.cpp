/*
 * Checks the built plug-in bundles, the standalone's folder and an installation of them from the
 * outside, as files and as loadable modules. A parameterised test loads each row of a case table
 * into a PluginTestHost, compares identity and buses, then sends one note through one block. The
 * later tests work on folders: they open the video decoder as a dynamic library, read the
 * binaries' dynamic sections with readelf, and run CMake's install step into a temporary prefix to
 * compare the result with the build. The bundles, the standalone and the decoder must be built
 * beforehand, since no test here builds them.
 */
#include "tests/support/PluginTestHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quirkstave;

using quirkstave::test::PluginTestHost;

namespace
{
struct BundleCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* label;
    // A function rather than a juce::File, so that the path is worked out when the test runs and
    // not while the static table is initialised.
    juce::File (*bundle) ();
    const char* name;
    const char* category;
    // Also decides whether the test expects sound from the note it sends.
    bool isInstrument;
};

const BundleCase bundleCases[] = {
    {"instrument", quirkstave::test::builtInstrumentBundle, "Quirkstave", "Instrument|Synth", true},
    {"midiEffect", quirkstave::test::builtMidiEffectBundle, "Quirkstave MIDI FX", "Fx", false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BundleCase's namespace;
// without it a failure would print the row as raw bytes.
void PrintTo (const BundleCase& c, std::ostream* os)
{
    *os << c.label;
}

class PluginBundle : public ::testing::TestWithParam<BundleCase>
{
};
} // namespace

TEST_P (PluginBundle, LoadsWithItsIdentityBusesAndProcessesABlock)
{
    const auto& c = GetParam ();
    PluginTestHost host;
    juce::String error;
    // Stops the test on failure, because everything below goes through the loaded instance.
    ASSERT_TRUE (host.load (c.bundle (), 48000.0, 256, error)) << error;

    const auto& d = host.description ();
    EXPECT_EQ (d.name, c.name);
    EXPECT_EQ (d.manufacturerName, "Corvantis");
    EXPECT_EQ (d.category, c.category);
    EXPECT_EQ (d.isInstrument, c.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.version, "0.9.10.6");

    auto* plugin = host.instance ();
    EXPECT_TRUE (plugin->acceptsMidi ());
    EXPECT_TRUE (plugin->producesMidi ());

    // The count is asserted before bus 0 is touched: getBus gives a null pointer for an index that
    // does not exist.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName (), "Output");
    EXPECT_TRUE (plugin->getBus (false, 0)->isEnabled ());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout (), juce::AudioChannelSet::stereo ());

    ASSERT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName (), "Voice Sidechain");
    // The sidechain is declared but starts disabled; a host has to switch it on.
    EXPECT_FALSE (plugin->getBus (true, 0)->isEnabled ());

    // A new instance plays the host's note on the built-in synth; the MIDI effect makes no sound.
    juce::MidiBuffer in;
    // At sample 10 of 256, the note leaves 246 samples of this same block in which the synth must
    // become audible.
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    auto out = host.process (in);
    EXPECT_EQ (out.audio.getNumSamples (), 256);
    for (int ch = 0; ch < out.audio.getNumChannels (); ++ch)
        EXPECT_EQ (out.audio.getMagnitude (ch, 0, 256) > 0.0f, c.isInstrument) << ch;
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginBundle, ::testing::ValuesIn (bundleCases),
                          [] (const ::testing::TestParamInfo<BundleCase>& p) { return std::string (p.param.label); });

// The video decoder lies beside each module that has the editor and loads there; the modules
// themselves do not need FFmpeg to load.
TEST (PluginVideoModule, LiesBesideEachEditorsModuleWhichLoadsWithoutFfmpeg)
{
    const auto standalone = quirkstave::test::builtStandaloneApp ();
    const juce::File folders[] = {quirkstave::test::builtInstrumentBundle ().getChildFile ("Contents/x86_64-linux"),
                                  quirkstave::test::builtMidiEffectBundle ().getChildFile ("Contents/x86_64-linux"),
                                  standalone.getParentDirectory ()};
    for (const auto& folder : folders)
    {
        const auto module = folder.getChildFile ("libquirkstave_video_ffmpeg.so");
        ASSERT_TRUE (module.existsAsFile ()) << module.getFullPathName ();
        juce::DynamicLibrary library;
        // Opening by full path proves that this very copy loads, its own dependencies included,
        // and not another one on the search path.
        ASSERT_TRUE (library.open (module.getFullPathName ())) << module.getFullPathName ();
        EXPECT_NE (library.getFunction ("quirkstaveVideoModule"), nullptr);
    }
    const juce::File binaries[] = {
        quirkstave::test::builtInstrumentBundle ().getChildFile ("Contents/x86_64-linux/Quirkstave.so"), standalone};
    for (const auto& binary : binaries)
    {
        juce::ChildProcess readelf;
        ASSERT_TRUE (readelf.start (juce::StringArray{"readelf", "-d", binary.getFullPathName ()}));
        const auto dynamic = readelf.readAllProcessOutput ();
        // Guards the next check: if readelf printed an error or nothing, "libavformat" would be
        // missing from the text as well and the test would pass without having looked.
        EXPECT_TRUE (dynamic.contains ("NEEDED")) << binary.getFullPathName ();
        EXPECT_FALSE (dynamic.contains ("libavformat")) << binary.getFullPathName ();
    }
}

namespace
{
bool executable (const juce::File& file)
{
    // The file check comes first because X_OK on a directory means it may be searched, so access
    // alone would accept a folder.
    return file.existsAsFile () && access (file.getFullPathName ().toRawUTF8 (), X_OK) == 0;
}
} // namespace

// The install puts every deliverable where its hosts look, the faces' licences with them, and the
// video decoder beside each module that has the editor, identical to the built one and loadable there.
TEST (PluginInstall, EachEditorsModuleGetsTheVideoDecoderBesideIt)
{
    struct Prefix
    {
        // createTempFile only picks an unused name and creates nothing, hence the createDirectory
        // below.
        juce::File folder = juce::File::createTempFile ("install");
        // Runs on an early return from a failed ASSERT too, so a broken install leaves no folder
        // behind.
        ~Prefix () { folder.deleteRecursively (); }
    } prefix;
    ASSERT_TRUE (prefix.folder.createDirectory ());
    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray{QUIRKSTAVE_CMAKE_COMMAND, "--install", QUIRKSTAVE_BUILD_DIR,
                                                  "--prefix", prefix.folder.getFullPathName ()}));
    // Read before waiting: this drains the pipe until the installer closes it. Waiting first could
    // hang once a long log filled the pipe. The two minutes below count from the end of the
    // output.
    const auto log = install.readAllProcessOutput ();
    ASSERT_TRUE (install.waitForProcessToFinish (120000));
    ASSERT_EQ (install.getExitCode (), 0u) << log;

    const auto root = prefix.folder;
    for (const auto* file :
         {"bin/Quirkstave", "bin/quirkstave-extract", "lib/clap/Quirkstave.clap", "lib/clap/Quirkstave MIDI FX.clap",
          "lib/vst3/Quirkstave Audio Send.vst3/Contents/x86_64-linux/Quirkstave Audio Send.so"})
        EXPECT_TRUE (root.getChildFile (file).existsAsFile ()) << file;
    EXPECT_TRUE (executable (root.getChildFile ("bin/Quirkstave")));
    // The embedded faces' licences, the fallback face's among them.
    for (const auto* licence : {"Jura-OFL.txt", "SairaSemiCondensed-OFL.txt", "DejaVu-LICENSE.txt"})
        EXPECT_TRUE (root.getChildFile ("share/doc/quirkstave/fonts")
                         .getChildFile (licence)
                         .hasIdenticalContentTo (
                             juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("gui/kit/fonts").getChildFile (licence)))
            << licence;

    // The copies the build puts beside its own artefacts are the module as it was built last.
    const juce::File built (QUIRKSTAVE_VIDEO_MODULE_FILE);
    for (const auto& folder : {quirkstave::test::builtStandaloneApp ().getParentDirectory (),
                               quirkstave::test::builtInstrumentBundle ().getChildFile ("Contents/x86_64-linux"),
                               quirkstave::test::builtMidiEffectBundle ().getChildFile ("Contents/x86_64-linux")})
        EXPECT_TRUE (folder.getChildFile ("libquirkstave_video_ffmpeg.so").hasIdenticalContentTo (built))
            << folder.getFullPathName ();
    for (const auto* folder : {"bin", "lib/clap", "lib/vst3/Quirkstave.vst3/Contents/x86_64-linux",
                               "lib/vst3/Quirkstave MIDI FX.vst3/Contents/x86_64-linux"})
    {
        const auto module = root.getChildFile (folder).getChildFile ("libquirkstave_video_ffmpeg.so");
        ASSERT_TRUE (module.existsAsFile ()) << folder;
        EXPECT_TRUE (executable (root.getChildFile (folder).getChildFile ("quirkstave-plugin-scan"))) << folder;
        // Local to the iteration, so each copy is unloaded before the next folder's is opened and
        // before the prefix is deleted.
        juce::DynamicLibrary library;
        ASSERT_TRUE (library.open (module.getFullPathName ())) << folder;
        using Entry = const void* (*) ();
        // The cast is unchecked, so Entry must match the signature the module exports. Calling it
        // goes further than finding the symbol: the installed copy has to run and hand something
        // back.
        auto entry = reinterpret_cast<Entry> (library.getFunction ("quirkstaveVideoModule"));
        ASSERT_NE (entry, nullptr) << folder;
        EXPECT_NE (entry (), nullptr) << folder;
        EXPECT_TRUE (module.hasIdenticalContentTo (built)) << folder;
    }
}
