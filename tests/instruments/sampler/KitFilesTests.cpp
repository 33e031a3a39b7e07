/*
 * Takes drum kits through reading, saving, moving, packing and unpacking with real files. Each
 * test gets a fresh kit and scratch folder; sounds come from sox, and archives with unusual
 * contents from Python. loadKitOrPackage reports by message, where an empty string means success,
 * and the failure tests also check that the kit kept its old name. Packages unpack into
 * getKitsFolder (), in a folder named after the package file, so tests that look there depend on
 * that name.
 */
#include "instruments/BuiltInKit.h"
#include "instruments/BuiltInSampler.h"
#include "instruments/KitFiles.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/NamedPipe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace quirkstave;

namespace
{
struct KitFiles : ::testing::Test
{
    test::ScratchFolder scratch;
    BuiltInKit kit;

    // Creates the parent folders as needed, so tests can name nested paths directly. The default
    // 0.05 s at 44100 Hz is 2205 samples, which leaves room for a region start of 100.
    juce::File sound (const juce::String& relative, double seconds = 0.05)
    {
        const auto f = scratch.file (relative);
        f.getParentDirectory ().createDirectory ();
        return test::soxSound (f.getParentDirectory (), f.getFileName (), 44100.0, 1,
                               {juce::String (seconds), "sine", "440"});
    }

    // Builds a zip with python, so the test can hold names and links our writer never makes.
    juce::File craftZip (const juce::String& name, const juce::String& entriesPython)
    {
        const auto zip = scratch.file (name);
        // The snippet runs with z as the open archive and sys.argv[1] as its path. A snippet may
        // close z itself to patch the finished bytes; the closing call added here then does
        // nothing, because a ZipFile that is already closed ignores it.
        const auto script =
            "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + entriesPython + "\nz.close()\n";
        // An ASSERT would not compile in a function that returns a value, so a failing script is
        // recorded and the path is returned all the same.
        EXPECT_EQ (test::runTool ({QUIRKSTAVE_SYSTEM_PYTHON, "-c", script, zip.getFullPathName ()}), 0);
        return zip;
    }
};

/** A kit element whose pad i names files[i] as its "file". */
std::unique_ptr<juce::XmlElement> kitNaming (const juce::StringArray& files)
{
    // No "relPath" is written, so finding a sound rests on "file" alone. The same path may appear
    // for several pads.
    auto kit = std::make_unique<juce::XmlElement> ("QVKit");
    for (int i = 0; i < files.size (); ++i)
    {
        auto* pad = kit->createNewChildElement ("Pad");
        pad->setAttribute ("i", i);
        pad->setAttribute ("file", files[i]);
    }
    return kit;
}

/** Lets the audio side start two blocks, so that replaced sounds are freed at the next publication. */
void settle (BuiltInKit& kit)
{
    juce::AudioBuffer<float> block (2, 64);
    kit.renderBlock (block, {});
    kit.renderBlock (block, {});
    kit.publishPads ();
}

// A Python statement for craftZip that puts a kit file at the root of the archive. The sound it
// names is not packed with it, which does not make the load fail: the kit still loads and is
// called "Packed".
const char* kitXml = "z.writestr('Drums.qvkit', '<?xml version=\"1.0\"?><QVKit name=\"Packed\"><Pad i=\"0\" "
                     "file=\"kick.wav\" relPath=\"Sounds/kick.wav\"/></QVKit>')";
} // namespace

TEST_F (KitFiles, ReadingClampsAndSkipsWhatIsOutOfRange)
{
    // The root tag is in lower case on purpose: it is accepted as well as "QVKit".
    const auto xml = juce::parseXML (R"(<qvkit level="40">
        <Pad i="0" note="200" play="5" choke="-2"><R s="9" t="-3" d="3"/></Pad>
        <pad i="16" name="never"/><Pad i="-1" name="never"/><Pad name="no index"/>
        <Pad i="4" press="1"><R s="1" t="3"/></Pad>
        <Pad i="5" press="2"/>
        <Pad i="6"><R/><R/><R/><R/><R/><R/><R/><R/><R/></Pad>
        <Pad i="7" colour="ff12zz34" keys="1" mute="yes" solo="0"/>
    </qvkit>)");
    ASSERT_NE (xml, nullptr);
    kit.readKitXml (*xml);
    // Without a name attribute the kit is called "Kit", which differs from the "New kit" of an
    // untouched one.
    EXPECT_EQ (kit.getKitName (), "Kit");
    // Numbers out of range move to the nearest limit: level 40 becomes 12, note 200 becomes 127,
    // play 5 becomes 2 and choke -2 becomes 0. In the route, s 9, t -3 and d 3 become 3, 0 and 1.
    EXPECT_EQ (kit.getMasterLevel (), 12.0f);
    EXPECT_EQ (kit.pad (0).note, 127);
    EXPECT_EQ (kit.pad (0).playMode, 2);
    EXPECT_EQ (kit.pad (0).chokeGroup, 0);
    ASSERT_EQ (kit.pad (0).routes.size (), 1u);
    EXPECT_EQ (kit.pad (0).routes[0].source, 3);
    EXPECT_EQ (kit.pad (0).routes[0].target, 0);
    EXPECT_EQ (kit.pad (0).routes[0].depth, 1.0f);
    EXPECT_EQ (kit.pad (4).routes.size (), 1u) << "press beside an R adds nothing";
    // With no R element, press alone makes one route, aimed at the cutoff.
    ASSERT_EQ (kit.pad (5).routes.size (), 1u);
    EXPECT_EQ (kit.pad (5).routes[0].target, KitRoute::cutoffTarget);
    EXPECT_EQ (kit.pad (5).chokeGroup, 0) << "absent choke is 0 even for the hats";
    // Nine routes are given and the ninth is dropped.
    EXPECT_EQ (kit.pad (6).routes.size (), 8u);
    // The two letters that are not hex digits are skipped, so "ff12zz34" reads as ff1234.
    EXPECT_EQ (kit.pad (7).colour, 0xff1234u);
    EXPECT_TRUE (kit.pad (7).mute);
    EXPECT_EQ (kit.pad (7).keyMode, 1);
    // The last pad keeps its built-in name, which shows that index 16 was skipped and not clamped
    // down to 15.
    EXPECT_EQ (kit.pad (15).name, "Perc 4");
}

TEST_F (KitFiles, SavedKitsLoadAgainAfterTheyMove)
{
    const auto kick = sound ("A/Sounds/kick.wav");
    ASSERT_TRUE (kit.loadPadSound (0, kick.getFullPathName ()));
    kit.pad (0).regionStart = 100;
    kit.pad (0).regionEnd = 1;
    // The start wins: it stays at 100, and the end of 1 becomes 100 + 1.
    kit.sanitiseRegion (0);
    EXPECT_EQ (kit.pad (0).regionEnd, 101) << "an end before the start moves past it";
    kit.pad (3).tune = -7.0f;
    kit.pad (3).missingSoundPath = "C:\\Samples\\gone.wav";
    ASSERT_TRUE (kit.setRoute (3, 1, 4, -0.25f, true));
    const auto file = scratch.file ("A/Groove.qvkit");
    ASSERT_TRUE (saveKitFile (kit, file));
    // Saving renames the kit after its file.
    EXPECT_EQ (kit.getKitName (), "Groove");
    const auto text = file.loadFileAsString ();
    EXPECT_TRUE (text.contains ("relPath=\"Sounds/kick.wav\""));
    EXPECT_TRUE (text.contains ("\r\n"));
    // The path of a missing sound is written back unchanged, backslashes included, so saving does
    // not lose it.
    EXPECT_TRUE (text.contains ("file=\"C:\\Samples\\gone.wav\""));

    // Moving the folder makes the absolute path in the file stale, so the kick can only be found
    // from the kit's new place.
    ASSERT_TRUE (scratch.file ("A").moveFileTo (scratch.file ("B")));
    BuiltInKit other;
    EXPECT_EQ (loadKitOrPackage (other, scratch.file ("B/Groove.qvkit").getFullPathName ()), "");
    EXPECT_EQ (other.getKitName (), "Groove");
    EXPECT_TRUE (other.pad (0).hasSound ());
    EXPECT_EQ (other.pad (0).soundFile, scratch.file ("B/Sounds/kick.wav").getFullPathName ());
    EXPECT_EQ (other.pad (0).regionStart, 100);
    EXPECT_EQ (other.pad (3).tune, -7.0f);
    EXPECT_EQ (other.pad (3).routes.size (), 1u);
    // Only pad 3 is missing its sound: its Windows path leads nowhere, but its tuning and route
    // were still read.
    EXPECT_EQ (other.countMissingSounds (), 1);
    EXPECT_EQ (other.getKitFile (), scratch.file ("B/Groove.qvkit").getFullPathName ());

    // With only "file" kept, a Windows path falls through to the kit's own folder and its Sounds.
    const auto bare = juce::parseXML ("<QVKit><Pad i=\"2\" file=\"D:\\Kits\\kick.wav\"/></QVKit>");
    other.readKitXml (*bare, scratch.file ("B"));
    EXPECT_TRUE (other.pad (2).hasSound ());
    other.readKitXml (*bare);
    EXPECT_FALSE (other.pad (2).hasSound ()) << "no base folder: only existing absolute paths";
    EXPECT_EQ (other.pad (2).missingSoundPath, "D:\\Kits\\kick.wav");

    // Locating: one found file finds its neighbours one folder down, not two.
    const auto snare = sound ("C/one/snare.wav");
    sound ("C/one/two/hat.wav");
    const auto missing = juce::parseXML (
        "<QVKit><Pad i=\"0\" file=\"/gone/snare.wav\" start=\"10\"/><Pad i=\"1\" file=\"/gone/hat.wav\"/></QVKit>");
    other.readKitXml (*missing);
    // The search starts in C. The snare in C/one is one folder down and is found; the hat in
    // C/one/two is two down and stays missing, hence 1.
    EXPECT_EQ (other.relinkMissingSounds (scratch.file ("C")), 1);
    EXPECT_EQ (other.pad (0).soundFile, snare.getFullPathName ());
    // The start of 10 was read while the sound was missing and has to survive until the file turns
    // up.
    EXPECT_EQ (other.pad (0).regionStart, 10) << "the region stays";
    EXPECT_EQ (other.countMissingSounds (), 1);
}

TEST_F (KitFiles, SoundsBesideTheKitsFolderAreFoundAfterTheyMoveTogether)
{
    const auto snare = sound ("Library/Samples/snare.wav");
    ASSERT_TRUE (kit.loadPadSound (1, snare.getFullPathName ()));
    const auto file = scratch.file ("Library/Kits/Beside.qvkit");
    ASSERT_TRUE (file.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (saveKitFile (kit, file));
    // From Library/Kits the sound lies one folder up and across, so a relative path may climb out
    // of the kit's folder as long as both move together.
    EXPECT_TRUE (file.loadFileAsString ().contains ("relPath=\"../Samples/snare.wav\""));

    ASSERT_TRUE (scratch.file ("Library").moveFileTo (scratch.file ("Moved")));
    BuiltInKit other;
    EXPECT_EQ (loadKitOrPackage (other, scratch.file ("Moved/Kits/Beside.qvkit").getFullPathName ()), "");
    EXPECT_TRUE (other.pad (1).hasSound ());
    EXPECT_EQ (other.pad (1).soundFile, scratch.file ("Moved/Samples/snare.wav").getFullPathName ());
    EXPECT_EQ (other.countMissingSounds (), 0);
}

TEST_F (KitFiles, PackagesRoundTripAndPythonReadsThem)
{
    // Two different files share the name kick.wav, and the snare goes on two pads below: names
    // must be kept apart while one file is stored once.
    const auto kickA = sound ("a/kick.wav"), kickB = sound ("b/kick.wav"), snare = sound ("a/snare.wav");
    ASSERT_TRUE (kit.loadPadSound (0, kickA.getFullPathName ()));
    ASSERT_TRUE (kit.loadPadSound (1, kickB.getFullPathName ()));
    ASSERT_TRUE (kit.loadPadSound (2, snare.getFullPathName ()));
    ASSERT_TRUE (kit.loadPadSound (3, snare.getFullPathName ()));
    // A linked sound goes in as its target's bytes.
    const auto link = scratch.file ("a/linked.wav");
    ASSERT_TRUE (snare.createSymbolicLink (link, true));
    ASSERT_TRUE (kit.loadPadSound (4, link.getFullPathName ()));
    kit.pad (5).missingSoundPath = "/gone/clap.wav";
    kit.setKitName ("My: Kit?");

    const auto package = scratch.file ("out/Drums");
    package.getParentDirectory ().createDirectory ();
    // Five pads hold sounds but they name four files, since pads 2 and 3 share the snare. The
    // missing clap on pad 5 is not counted, and the extension is added to the bare name "Drums".
    EXPECT_EQ (exportKitWithSounds (kit, package), "Exported Drums.qvkitz with 4 sounds");

    juce::String listing;
    // The upper 16 bits of external_attr hold the Unix mode, and shifting by 28 leaves its file
    // type, so an entry stored as a link would show up in the listing.
    const char* lister = "import zipfile, sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                         "print(i.filename, i.file_size, i.external_attr >> 28)";
    ASSERT_EQ (test::runTool (
                   {QUIRKSTAVE_SYSTEM_PYTHON, "-c", lister, package.withFileExtension (".qvkitz").getFullPathName ()},
                   &listing),
               0)
        << listing;
    const auto lines = juce::StringArray::fromLines (listing.trim ());
    // Four sounds and the kit file, which is written last.
    ASSERT_EQ (lines.size (), 5) << listing;
    EXPECT_TRUE (lines[0].startsWith ("Sounds/kick.wav "));
    // The second kick.wav gets a number, so it does not overwrite the first when unpacked.
    EXPECT_TRUE (lines[1].startsWith ("Sounds/kick 2.wav "));
    EXPECT_TRUE (lines[2].startsWith ("Sounds/snare.wav "));
    EXPECT_TRUE (lines[3].startsWith ("Sounds/linked.wav " + juce::String (snare.getSize ())))
        << "the link's target bytes";
    // The colon and the question mark are left out of the file name only; the kit loaded below
    // still has its full name.
    EXPECT_TRUE (lines[4].startsWith ("My Kit.qvkit "));

    BuiltInKit loaded;
    const auto shouting = scratch.file ("out/Drums.QVKITZ");
    ASSERT_TRUE (package.withFileExtension (".qvkitz").copyFileTo (shouting));
    EXPECT_EQ (loadKitOrPackage (loaded, shouting.getFullPathName ()), "")
        << "the extension is matched without regard to case";
    for (int p = 0; p < 5; ++p)
        EXPECT_TRUE (loaded.pad (p).hasSound ()) << p;
    EXPECT_EQ (loaded.getKitName (), "My: Kit?");
    EXPECT_EQ (loaded.countMissingSounds (), 0) << "a missing sound is not carried into a package";
    EXPECT_TRUE (loaded.getKitFile ().startsWith (getKitsFolder ().getChildFile ("Drums").getFullPathName ()));

    BuiltInKit again;
    EXPECT_EQ (loadKitOrPackage (again, package.withFileExtension (".qvkitz").getFullPathName ()), "");
    // "Drums" was taken by the load before, so this one gets a folder of its own and the earlier
    // kit keeps its files.
    EXPECT_TRUE (getKitsFolder ().getChildFile ("Drums2").isDirectory ());

    // A second export over the first replaces it whole.
    kit.clearPadSound (0);
    // Pad 0 was the only one using the first kick, so three files remain: the other kick, the
    // snare and the linked sound.
    EXPECT_EQ (exportKitWithSounds (kit, package), "Exported Drums.qvkitz with 3 sounds");
}

TEST_F (KitFiles, PackagesThatReachOutsideTheirFolderAreRefused)
{
    const auto outside = scratch.file ("outside");
    outside.createDirectory ();
    struct Case
    {
        const char* name;
        juce::String entries;
    };
    // Three ways out of the folder: a name that climbs with "..", an absolute name, and an entry
    // that makes Sounds a link to the outside folder, followed by a file that would be written
    // through it.
    const Case cases[] = {
        {"dots.qvkitz", juce::String (kitXml) + "\nz.writestr('../escaped.wav', 'x')"},
        {"absolute.qvkitz",
         juce::String (kitXml) + "\nz.writestr('" + outside.getChildFile ("abs.wav").getFullPathName () + "', 'x')"},
        {"linked.qvkitz", "i = zipfile.ZipInfo('Sounds')\ni.external_attr = 0xA1FF << 16\nz.writestr(i, '"
                              + outside.getFullPathName () + "')\nz.writestr('Sounds/evil.wav', 'x')\n" + kitXml},
    };
    for (const auto& c : cases)
    {
        const auto zip = craftZip (c.name, c.entries);
        EXPECT_EQ (loadKitOrPackage (kit, zip.getFullPathName ()), "Couldn't unpack the kit.") << c.name;
        const auto folder =
            getKitsFolder ().getChildFile (juce::String (c.name).upToLastOccurrenceOf (".", false, false));
        // A refused unpack may leave its folder behind, so everything in it is searched for links.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            EXPECT_FALSE (f.isSymbolicLink ()) << c.name << ": the refused unpack kept a link " << f.getFullPathName ();
    }
    // One step up from the unpack folder is the kits folder itself, so that is where
    // "../escaped.wav" would have landed.
    EXPECT_FALSE (getKitsFolder ().getChildFile ("escaped.wav").exists ());
    // An empty folder covers both the absolute name and the file sent through the link.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (kit.getKitName (), "New kit") << "the kit is unchanged";
}

TEST_F (KitFiles, PackageProblemsHaveTheirMessages)
{
    const auto notZip = scratch.file ("broken.qvkitz");
    ASSERT_TRUE (notZip.replaceWithText ("PK but not really"));
    EXPECT_EQ (loadKitOrPackage (kit, notZip.getFullPathName ()), "That kit package is empty or damaged.");
    // Only a kit file at the root of the package counts, not one in a folder inside it.
    const auto deep = craftZip ("Kit 9.qvkitz", "z.writestr('inner/Drums.qvkit', '<QVKit/>')");
    EXPECT_EQ (loadKitOrPackage (kit, deep.getFullPathName ()), "No kit inside that package.");
    EXPECT_EQ (loadKitOrPackage (kit, deep.getFullPathName ()), "No kit inside that package.");
    EXPECT_TRUE (getKitsFolder ().getChildFile ("Kit 9").isDirectory ());
    // The failed loads keep their folders. A name that ends in a digit gets "_2", because "Kit 92"
    // would look like another kit, whereas "Drums" above got a plain "2".
    EXPECT_TRUE (getKitsFolder ().getChildFile ("Kit 9_2").isDirectory ());
    const auto wrongRoot = scratch.file ("other.qvkit");
    ASSERT_TRUE (wrongRoot.replaceWithText ("<Quirkstave/>"));
    EXPECT_EQ (loadKitOrPackage (kit, wrongRoot.getFullPathName ()), "That isn't a Quirkstave kit file.");
    // JUCE's reader goes round forever on a processing instruction before text.
    const auto looping = scratch.file ("looping.qvkit");
    ASSERT_TRUE (looping.replaceWithText ("<QVKit><?\?>r"));
    EXPECT_EQ (loadKitOrPackage (kit, looping.getFullPathName ()), "That isn't a Quirkstave kit file.");
    // The same trap inside a package, since an unpacked kit file needs the same check as one
    // opened directly.
    const auto packed = craftZip ("Looping.qvkitz", "z.writestr('Drums.qvkit', '<QVKit> <?p?> x</QVKit>')");
    EXPECT_EQ (loadKitOrPackage (kit, packed.getFullPathName ()), "That isn't a Quirkstave kit file.");
    const auto nested = scratch.file ("nested.qvkit");
    // JUCE's parser calls itself for each nested element, so 100000 levels could exhaust the
    // stack; such a file has to be turned away.
    ASSERT_TRUE (nested.replaceWithText ("<QVKit>" + juce::String::repeatedString ("<a>", 100000) + "</QVKit>"));
    EXPECT_EQ (loadKitOrPackage (kit, nested.getFullPathName ()), "That isn't a Quirkstave kit file.");
    // A file that does not exist gets the same message as one with the wrong root.
    EXPECT_EQ (loadKitOrPackage (kit, scratch.file ("missing.qvkit").getFullPathName ()),
               "That isn't a Quirkstave kit file.");
    EXPECT_EQ (kit.getKitName (), "New kit");

    // A folder full of things where the package should go stays, and the export says it failed.
    const auto blocked = scratch.file ("Blocked.qvkitz");
    blocked.createDirectory ();
    blocked.getChildFile ("keep.txt").replaceWithText ("keep");
    EXPECT_EQ (exportKitWithSounds (kit, blocked), "Couldn't export the kit");
    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile ());

    // A named pipe there stays a pipe; a link is followed to the package it names, and stays.
    const auto pipe = scratch.file ("Piped.qvkitz");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName ().toRawUTF8 (), 0600), 0);
    EXPECT_EQ (exportKitWithSounds (kit, pipe), "Couldn't export the kit");
    struct stat info
    {
    };
    // lstat looks at the entry itself and does not open it, so the check cannot wait on the pipe.
    EXPECT_TRUE (::lstat (pipe.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISFIFO (info.st_mode));
    const auto real = scratch.file ("kits/Real.qvkitz"), linked = scratch.file ("Linked.qvkitz");
    real.getParentDirectory ().createDirectory ();
    // The link is made before the package it names exists, so the export has to create the file at
    // the far end.
    ASSERT_TRUE (real.createSymbolicLink (linked, true));
    // The message uses the link's name, not its target's, and a kit without sounds can still be
    // exported.
    EXPECT_EQ (exportKitWithSounds (kit, linked), "Exported Linked.qvkitz with 0 sounds");
    EXPECT_TRUE (linked.isSymbolicLink ());
    EXPECT_TRUE (real.existsAsFile ());
    // Neither the failed exports nor the successful one may leave a temporary file directly in the
    // scratch folder.
    EXPECT_EQ (scratch.path ().findChildFiles (juce::File::findFiles, false, "*.tmp-*").size (), 0);
}

// A 129 kB kit whose sixteen pads name one long sound once took a decoded copy per pad (4 GiB).
TEST_F (KitFiles, PadsNamingOneFileShareItsSoundAndTheKitKeepsToItsBudget)
{
    kit.prepareToPlay (48000.0, 64);
    const auto silence = test::longSilence (scratch.file ("silence.flac"));
    juce::StringArray sixteen;
    for (int i = 0; i < BuiltInKit::numPads; ++i)
        sixteen.add (silence.getFullPathName ());
    kit.readKitXml (*kitNaming (sixteen));
    ASSERT_EQ (kit.countLoadedSounds (), 16);
    // Comparing addresses and not contents shows that the file was decoded once and the result
    // shared.
    const auto* shared = kit.pad (0).sound->audio.get ();
    for (int i = 1; i < BuiltInKit::numPads; ++i)
        EXPECT_EQ (kit.pad (i).sound->audio.get (), shared) << "pad " << i << " decoded its own copy";
    EXPECT_EQ (decodedBytesOf (*kit.pad (0).sound), test::longSilenceBytes);
    EXPECT_EQ (kit.getLoadNotice (), "");
    settle (kit);

    // Copies are other files: two fit the budget, the third is left out with a notice and kept
    // as a missing sound by every pad that names it, so a save writes it back.
    ASSERT_LE (2 * test::longSilenceBytes, BuiltInKit::maxDecodedBytes);
    ASSERT_GT (3 * test::longSilenceBytes, BuiltInKit::maxDecodedBytes);
    const auto second = scratch.file ("second.flac"), third = scratch.file ("third.flac");
    ASSERT_TRUE (silence.copyFileTo (second) && silence.copyFileTo (third));
    // Five pads name three files. The first is shared by pads 0 and 3 and counts once, the second
    // fits beside it, and the third is refused for pads 2 and 4.
    kit.readKitXml (*kitNaming ({silence.getFullPathName (), second.getFullPathName (), third.getFullPathName (),
                                 silence.getFullPathName (), third.getFullPathName ()}));
    EXPECT_TRUE (kit.pad (0).hasSound () && kit.pad (1).hasSound () && kit.pad (3).hasSound ());
    EXPECT_FALSE (kit.pad (2).hasSound () || kit.pad (4).hasSound ());
    EXPECT_EQ (kit.pad (2).missingSoundPath, third.getFullPathName ());
    // Pads are counted here, not files: one refused file gives two missing sounds, while the
    // notice names it once.
    EXPECT_EQ (kit.countMissingSounds (), 2);
    EXPECT_EQ (kit.getLoadNotice (), "\"third.flac\" was not loaded: a kit's sounds may take at most 512 MB.");
    EXPECT_EQ (kit.writeKitXml ()->getChildElement (2)->getStringAttribute ("file"), third.getFullPathName ());
    settle (kit);

    // A pad's own load keeps to the same budget, counting what the pad gives up.
    EXPECT_FALSE (kit.loadPadSound (2, third.getFullPathName ()));
    EXPECT_EQ (kit.getLoadNotice (), "\"third.flac\" was not loaded: a kit's sounds may take at most 512 MB.");
    // Pad 1 gives up the second file, which nothing else uses, so the total stays at two. The
    // success also clears the notice.
    EXPECT_TRUE (kit.loadPadSound (1, third.getFullPathName ()));
    EXPECT_EQ (kit.getLoadNotice (), "");
    // The count includes the sound that is named, so 3 reads as one name "and 2 more".
    EXPECT_EQ (kitBudgetNotice ("/k/snare.wav", 3),
               "\"snare.wav\" and 2 more sounds were not loaded: a kit's sounds may take at most 512 MB.");
}

// A state can name a named pipe as a sound, a kit file or a package: opening one would wait for
// a writer that never comes.
TEST_F (KitFiles, NamedPipesAreNoSoundsNorKitsAndNeverWait)
{
    ASSERT_TRUE (scratch.file ("Sounds").createDirectory ());
    const test::NamedPipe again (scratch.file ("Sounds/pipe.wav"));
    ASSERT_TRUE (again.exists ());
    const auto kick = sound ("kick.wav");
    // A limit far longer than the work needs, so that a call stuck on a pipe fails the test and
    // does not hang it.
    const auto within = std::chrono::seconds (10);

    EXPECT_TRUE (again.runWithin (within,
                                  [&] {
                                      kit.readKitXml (*kitNaming ({again.path (), kick.getFullPathName ()}));
                                  }))
        << "reading the kit waited on the pipe";
    EXPECT_FALSE (kit.pad (0).hasSound ());
    EXPECT_EQ (kit.pad (0).missingSoundPath, again.path ());
    // One unusable entry does not stop the pads after it from loading.
    EXPECT_TRUE (kit.pad (1).hasSound ());

    // Both results start at values the checks below reject, so a call that never finished cannot
    // pass.
    bool loaded = true;
    int relinked = -1;
    EXPECT_TRUE (again.runWithin (within, [&] { loaded = kit.loadPadSound (2, again.path ()); }));
    EXPECT_FALSE (loaded);
    // The pipe lies in Sounds, one folder below the one searched, which is where a regular file of
    // that name would be found.
    EXPECT_TRUE (again.runWithin (within, [&] { relinked = kit.relinkMissingSounds (scratch.path ()); }));
    EXPECT_EQ (relinked, 0) << "a pipe beside the kit is not the missing sound";

    const test::NamedPipe kitPipe (scratch.file ("Drums.qvkit")), packagePipe (scratch.file ("Drums.qvkitz"));
    juce::String kitMessage, packageMessage;
    EXPECT_TRUE (kitPipe.runWithin (within, [&] { kitMessage = loadKitOrPackage (kit, kitPipe.path ()); }));
    EXPECT_TRUE (packagePipe.runWithin (within, [&] { packageMessage = loadKitOrPackage (kit, packagePipe.path ()); }));
    // The two messages differ by extension, the same ones that a damaged kit file and a damaged
    // package give.
    EXPECT_EQ (kitMessage, "That isn't a Quirkstave kit file.");
    EXPECT_EQ (packageMessage, "That kit package is empty or damaged.");
}

// A host saves from its own thread while the message thread reads a kit: the save asks the kit
// how many sounds it has, and must not wait for the sounds to decode.
TEST_F (KitFiles, ASaveDoesNotWaitForTheKitsSoundsToDecode)
{
    const auto silence = test::longSilence (scratch.file ("silence.flac"));
    const auto xml = kitNaming ({silence.getFullPathName ()});
    // Written by the reader thread and read by this one, so it has to be atomic.
    std::atomic<bool> read{false};
    std::thread reader (
        [&]
        {
            kit.readKitXml (*xml);
            read = true;
        });
    // Gives the reader time to get into the decode; the check on stillReading below tells whether
    // it was still there.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const int loaded = kit.countLoadedSounds ();
    const auto saved = kit.writeKitXml ();
    // Taken after both calls and before the join: once the reader has been joined the flag is true
    // in any case.
    const bool stillReading = ! read.load ();
    // The join comes before the ASSERT, which returns on failure: destroying a thread that was not
    // joined ends the process.
    reader.join ();
    ASSERT_TRUE (stillReading) << "decoding 700 s took under 100 ms: the test shows nothing";
    EXPECT_EQ (loaded, 0) << "the count waited for the decode";
    EXPECT_EQ (kit.countLoadedSounds (), 1);
}

TEST_F (KitFiles, PadParametersFollowTheirScales)
{
    struct Case
    {
        int parameter;
        float v;
        // A pointer to a member lets one loop set a parameter by number and check the field it
        // belongs to.
        float KitPad::*field;
        float expected;
    };
    // The values show the scales. Tune and fine land on whole numbers, -11 and -33. Decay and
    // release at 0 stop at 0.005 and 0.002, not at zero. Cutoff at 0.5 gives 632.456, the square
    // root of 20 * 20000, which is the middle of a logarithmic scale between those two.
    const Case cases[] = {
        {0, 0.5f, &KitPad::level, -24.0f},        {1, 1.0f, &KitPad::pan, 1.0f},
        {2, 0.27f, &KitPad::tune, -11.0f},        {3, 0.333f, &KitPad::fine, -33.0f},
        {4, 0.4f, &KitPad::velocityAmount, 0.4f}, {5, 0.5f, &KitPad::attack, 0.25f},
        {6, 1.0f, &KitPad::hold, 2.0f},           {7, 0.0f, &KitPad::decay, 0.005f},
        {8, 0.7f, &KitPad::sustain, 0.7f},        {9, 0.0f, &KitPad::release, 0.002f},
        {10, 0.5f, &KitPad::cutoff, 632.456f},    {11, 0.3f, &KitPad::resonance, 0.3f},
    };
    for (const auto& c : cases)
    {
        setPadParameter (kit, 2, c.parameter, c.v);
        EXPECT_NEAR (kit.pad (2).*c.field, c.expected, 1e-3f) << "parameter " << c.parameter;
    }
    EXPECT_TRUE (kit.pad (2).filterOn) << "the cutoff knob turns the filter on";
    // Pads run from 0 to 15, so index 16 is ignored; had it been clamped, the last pad's level
    // would have moved.
    setPadParameter (kit, 16, 0, 1.0f);
    EXPECT_EQ (kit.pad (15).level, 0.0f);
}

// An entry that fails stops the unpack with its message, and what was unpacked before it stays in
// its folder, a kit file the user can still open from there.
TEST_F (KitFiles, AFailedUnpackKeepsWhatItUnpackedBeforeTheFailure)
{
    // The order matters: the kit file comes first and is already on disk when the second entry is
    // refused.
    const auto zip = craftZip ("Kept.qvkitz", juce::String (kitXml) + "\nz.writestr('../escaped.wav', 'x')");
    EXPECT_EQ (loadKitOrPackage (kit, zip.getFullPathName ()), "Couldn't unpack the kit.");
    EXPECT_TRUE (getKitsFolder ().getChildFile ("Kept").getChildFile ("Drums.qvkit").existsAsFile ())
        << "the kit file unpacked before the failing entry stays";
    EXPECT_FALSE (getKitsFolder ().getChildFile ("escaped.wav").exists ());
}

// Without a home folder to keep the kit in, no folder for it can be made: the load says so in the
// words it gives a folder it cannot create.
TEST_F (KitFiles, APackageWithNoFolderToGoToSaysItCouldNotCreateOne)
{
    // The package itself is sound, so the folder is the only thing that can fail.
    const auto zip = craftZip ("Homeless.qvkitz", kitXml);
    getKitsFolder (); // the process's one-time folder moves run under the usable home
    // Copied into a string before HOME changes, because the pointer from getenv may not survive a
    // setenv.
    const juce::String home (std::getenv ("HOME"));
    ::setenv ("HOME", "", 1);
    // HOME is empty for this one call and is put back before the checks, since the environment
    // belongs to the whole process.
    const auto message = loadKitOrPackage (kit, zip.getFullPathName ());
    ::setenv ("HOME", home.toRawUTF8 (), 1);
    EXPECT_EQ (message, "Couldn't create a folder for the kit.");
    EXPECT_EQ (kit.getKitName (), "New kit") << "the kit is unchanged";
}

// Entry names are the archive's bytes; a name that is not UTF-8 (a lead byte at its end, a stray
// continuation byte) unpacks under its readable form, U+FFFD for each damaged byte.
TEST_F (KitFiles, NamesThatAreNotUtf8UnpackUnderTheirReadableForm)
{
    const auto zip =
        craftZip ("Damaged.qvkitz", juce::String (kitXml)
                                        + "\nz.writestr('Sounds/kickZ', 'x')\nz.writestr('Ysnare/a.wav', 'x')"
                                          "\nz.close()\n"
                                          "d = open(sys.argv[1], 'rb').read()\n"
                                          "d = d.replace(b'kickZ', b'kick\\xf0').replace(b'Ysnare', b'\\x80snare')\n"
                                          "open(sys.argv[1], 'wb').write(d)");
    EXPECT_EQ (loadKitOrPackage (kit, zip.getFullPathName ()), "");
    const auto folder = getKitsFolder ().getChildFile ("Damaged");
    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_TRUE (folder.getChildFile ("Sounds/kick" + replacement).existsAsFile ());
    EXPECT_TRUE (folder.getChildFile (replacement + "snare/a.wav").existsAsFile ());
    // Damaged names on other entries do not keep the kit itself from loading.
    EXPECT_EQ (kit.getKitName (), "Packed");
}

// A package whose entries claim more than the unpack cap takes its folder away: nothing it
// unpacked before the refusal is left behind.
TEST_F (KitFiles, APackagePastTheUnpackCapLeavesNothingBehind)
{
    // The last central directory record belongs to huge.wav, and bytes 24 to 27 of it are the
    // uncompressed size. Set to ff they claim 4294967295 bytes, while the entry really holds one,
    // so the refusal must come from the claim.
    const auto zip = craftZip ("Huge.qvkitz", juce::String (kitXml)
                                                  + "\nz.writestr('huge.wav', 'x')\nz.close()\n"
                                                    "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                                                    "at = d.rfind(b'PK\\x01\\x02')\n"
                                                    "d[at + 24:at + 28] = b'\\xff\\xff\\xff\\xff'\n"
                                                    "open(sys.argv[1], 'wb').write(d)");
    EXPECT_EQ (loadKitOrPackage (kit, zip.getFullPathName ()), "Couldn't unpack the kit.");
    // Unlike an entry with a refused name, which leaves earlier files in place, going past the cap
    // removes the whole folder, the kit file included.
    EXPECT_FALSE (getKitsFolder ().getChildFile ("Huge").exists ());
    EXPECT_EQ (kit.getKitName (), "New kit") << "the kit is unchanged";
}
