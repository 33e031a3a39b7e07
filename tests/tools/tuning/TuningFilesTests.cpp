/*
 * Checks tunings on their way to and from disk, and the reading of Scala scale and keyboard map
 * texts. Presets are written as JSON files into a folder and read back from it sorted by file
 * name. Scala texts become presets through parseScalaScale, and a parsed keyboard map is laid over
 * a preset by applyKeyboardMap. Tests that touch the disk work in a Folder of their own, so what
 * one writes is not seen by another. One test compares scales supplied by other programs and is
 * skipped where those are not installed.
 */
#include "tools/tuning/TuningFiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace quirkstave;

namespace
{
// Makes a folder with a random name, so runs at the same time do not meet, and deletes it with its
// contents at the end.
struct Folder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("quirkstave-tunings-" + juce::Uuid ().toString ());
    Folder () { dir.createDirectory (); }
    ~Folder ()
    {
        // Entries cannot be removed from a folder without write permission, so that is restored
        // before deleting.
        chmod (dir.getFullPathName ().toRawUTF8 (), 0755);
        dir.deleteRecursively ();
    }
};

double cents (double ratio)
{
    return 1200.0 * std::log2 (ratio);
}
} // namespace

TEST (TuningFiles, WriteNamesReplacesAndKeepsADifferentTuningOfTheSameName)
{
    Folder f;
    TuningPreset p = makeScalePreset ("My: scale/2", "Custom", {0, 204, 386}, 1200.0, true);
    juce::File written;
    ASSERT_TRUE (writeTuningFile (p, &written, f.dir).wasOk ());
    // The colon, the space and the slash each become an underscore, hence the two in a row after
    // My.
    EXPECT_EQ (written.getFileName (), "My__scale_2.qvtune");
    ASSERT_TRUE (writeTuningFile (p, &written, f.dir).wasOk ());
    EXPECT_EQ (written.getFileName (), "My__scale_2.qvtune") << "the same tuning replaces its file";

    // The name stays and the content differs, so the file gets a number instead of replacing the
    // first.
    p.scaleCents = {0, 200, 400};
    ASSERT_TRUE (writeTuningFile (p, &written, f.dir).wasOk ());
    EXPECT_EQ (written.getFileName (), "My__scale_2_2.qvtune") << "another tuning of that name is kept";
    EXPECT_EQ (f.dir.getNumberOfChildFiles (juce::File::findFiles), 2);

    // The text is one JSON object on one line, as python3 reads it.
    const auto text = written.loadFileAsString ();
    EXPECT_FALSE (text.containsChar ('\n'));
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c",
                                                 "import json,sys; d=json.load(open(sys.argv[1])); "
                                                 "print(list(d.keys()), d['scaleCents'], d['periodCents'])",
                                                 written.getFullPathName ()}));
    // python3 keeps the keys in the order of the text, so this also checks their order. The preset
    // has no keyboard map or source path, and no keys are written for them.
    EXPECT_EQ (python.readAllProcessOutput ().trim (),
               "['name', 'category', 'rootDependent', 'numIntervals', 'centOffsets', 'scaleCents', 'periodCents'] "
               "[0.0, 200.0, 400.0] 1200.0");
}

TEST (TuningFiles, AFailedWriteIsReported)
{
    Folder f;
    // A plain file stands where the parent folder should be, so the folder below it cannot be
    // made. This fails for every user, while a permission bit would not stop root.
    const auto notAFolder = f.dir.getChildFile ("file");
    notAFolder.replaceWithText ("x");
    juce::File written;
    EXPECT_TRUE (writeTuningFile (makeEdoPreset (19), &written, notAFolder.getChildFile ("tunings")).failed ());
    // After a failure the output argument is still an empty File.
    EXPECT_EQ (written, juce::File ());
}

TEST (TuningFiles, ReadingTakesDefaultsAndItsOwnRules)
{
    Folder f;
    f.dir.getChildFile ("b.qvtune")
        .replaceWithText (R"({"name":"World one","category":"World","kbmMiddleNote":62,)"
                          R"("rootDependent":true,"kbmShiftCents":-3.5,"kbmName":"map"})");
    // The scale lacks its starting 0 and claims 9 intervals. Reading puts the 0 in front and
    // counts the table itself, which gives 3.
    f.dir.getChildFile ("a.qvtune").replaceWithText (R"({"name":"Two","scaleCents":[204,386],"numIntervals":9})");
    f.dir.getChildFile ("c.qvtune").replaceWithText ("not json");
    f.dir.getChildFile ("d.qvtune").replaceWithText ("[1,2]");
    f.dir.getChildFile ("e.txt").replaceWithText ("{}");
    const auto presets = readTuningFile (f.dir);
    // a, b and d give a preset each. c is not JSON and e.txt has another extension, so both are
    // passed over; d is valid JSON without fields and comes out with the defaults.
    ASSERT_EQ (presets.size (), 3u);
    EXPECT_EQ (presets[0].name, "Two") << "sorted by file name";
    EXPECT_EQ (presets[0].scaleCents, (std::vector<double>{0, 204, 386}));
    EXPECT_EQ (presets[0].numIntervals, 3);
    EXPECT_EQ (presets[0].periodCents, 1200.0);
    EXPECT_FALSE (presets[0].builtIn);
    EXPECT_EQ (presets[0].filePath, f.dir.getChildFile ("a.qvtune").getFullPathName ());
    // The category World in the file is not taken over.
    EXPECT_EQ (presets[1].category, "Custom");
    EXPECT_FALSE (presets[1].rootDependent) << "a keyboard map makes it not root dependent";
    EXPECT_EQ (presets[1].kbmMiddleNote, 62);
    EXPECT_EQ (presets[1].kbmShiftCents, -3.5);
    EXPECT_EQ (presets[2].name, "Custom") << "an array is not a tuning";

    // What is written is read back.
    auto p = applyKeyboardMap (makeEdoPreset (12), parseKeyboardMap ("12\n0\n127\n60\n69\n432.0\n12\n"), "m");
    p.sourcePath = "/x/y.scl";
    // A second folder, so the files made above are not read along with this one.
    Folder saved;
    juce::File written;
    ASSERT_TRUE (writeTuningFile (p, &written, saved.dir).wasOk ());
    const auto read = readTuningFile (saved.dir);
    ASSERT_EQ (read.size (), 1u);
    const auto& back = read[0];
    EXPECT_EQ (back.filePath, written.getFullPathName ());
    EXPECT_EQ (back.name, p.name);
    EXPECT_EQ (back.scaleCents, p.scaleCents);
    EXPECT_NEAR (back.kbmShiftCents, p.kbmShiftCents, 1e-12);
    EXPECT_EQ (back.sourcePath, "/x/y.scl");
}

TEST (ScalaFiles, ScalesAsATable)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<double> scale;
        double period;
    };
    // The last pitch of a text is the period and not a degree, and 0 is put in front, so three
    // pitches give three degrees. A number without a point is a ratio: in the second case 3 means
    // 3/1, or 1901.955 cents, and is a degree because 2/1 follows it. In the fourth case both
    // 1.0e999 and the quotient 1e300/1e-300 overflow to infinity and are left out.
    const Case cases[] = {
        {"ratios, a comment after a space",
         "! c\nDescription\n 3\n9/8\n5/4 major third\n2/1\n",
         {0, cents (9.0 / 8.0), cents (5.0 / 4.0)},
         1200.0},
        {"bad lines are skipped, not counted", "d\n3\nabc\n0/4\n701.955\n3\n2/1\n", {0, 701.955, cents (3.0)}, 1200.0},
        {"CRLF and CR-only lines", "d\r\n2\r\n!x\r\n3/2\r2/1\r\n", {0, cents (1.5)}, 1200.0},
        {"cents that are not finite are skipped", "d\n2\n1.0e999\n1e300/1e-300\n100.0\n3/1\n", {0, 100.0}, cents (3.0)},
        {"a tab before a comment", "d\n1\n1200.0\t! octave\n", {0}, 1200.0},
    };
    for (const auto& c : cases)
    {
        const auto p = parseScalaScale (c.text, "fallback", "/path/s.scl");
        // Stops here on a wrong size, since the loop below indexes both lists by the expected one.
        ASSERT_EQ (p.scaleCents.size (), c.scale.size ()) << c.what;
        for (size_t i = 0; i < c.scale.size (); ++i)
            EXPECT_NEAR (p.scaleCents[i], c.scale[i], 1e-9) << c.what << " " << i;
        EXPECT_NEAR (p.periodCents, c.period, 1e-9) << c.what;
        EXPECT_EQ (p.numIntervals, (int) c.scale.size ()) << c.what;
        EXPECT_EQ (p.category, "Custom");
        EXPECT_EQ (p.sourcePath, "/path/s.scl");
    }
    // A count of 0, or one that is not a number, gives no intervals even though a pitch follows.
    EXPECT_EQ (parseScalaScale ("d\n0\n9/8\n", "f", "").numIntervals, 0);
    EXPECT_EQ (parseScalaScale ("d\nx\n9/8\n", "f", "").numIntervals, 0);
    // An empty description line still takes up its place, and the fallback becomes the name.
    EXPECT_EQ (parseScalaScale ("\n3\n9/8\n", "fallback", "").name, "fallback");
    EXPECT_EQ (parseScalaScale ("Desc\n3\n9/8\n", "fallback", "").name, "Desc");

    // A count far beyond the pitches the text holds reads just those.
    juce::MemoryOutputStream hugeText;
    // Reserving storage by this count would ask for a billion entries where 100000 pitches follow.
    hugeText << "d\n1000000000\n";
    for (int i = 0; i < 100000; ++i)
        hugeText << "100.0\n";
    const auto huge = hugeText.toString ();
    EXPECT_EQ (parseScalaScale (huge, "f", "").numIntervals, 100000);
}

TEST (ScalaFiles, KeyboardMapsShiftTheReferenceKey)
{
    // After the comment come the map size, the first and last key, the middle note, the reference
    // key and its frequency.
    const auto map = parseKeyboardMap ("! kbm\n12\n0\n127\n60\n69\n432.0\n12\n0\n1\n");
    ASSERT_TRUE (map.valid);
    EXPECT_EQ (map.mapSize, 12);
    EXPECT_EQ (map.middleNote, 60);
    EXPECT_EQ (map.referenceNote, 69);
    const auto p = applyKeyboardMap (makeEdoPreset (12), map, "A432");
    EXPECT_NEAR (p.kbmShiftCents, 1200.0 * std::log2 (432.0 / 440.0), 1e-9);
    EXPECT_NEAR (p.kbmShiftCents, -31.767, 1e-3);
    EXPECT_EQ (p.name, "12-EDO @ A432");
    EXPECT_FALSE (p.rootDependent);
    EXPECT_EQ (p.kbmMiddleNote, 60);
    // A preset with a map answers with the map's shift; the 445 Hz passed in has no effect.
    EXPECT_NEAR (p.referenceOffsetSemitones (445.0), -0.31767, 1e-5) << "the map, not the roll's reference";

    EXPECT_FALSE (parseKeyboardMap ("12\n0\n127\n60\n69\n").valid) << "five values";
    EXPECT_FALSE (parseKeyboardMap ("12\n0\n127\n200\n69\n440\n").valid) << "middle note 200";
    // An infinite frequency would make the shift infinite as well.
    EXPECT_FALSE (parseKeyboardMap ("12\n0\n127\n60\n69\ninf\n").valid);
}

TEST (ScalaFiles, OtherProgramsScalesReadAsTheyMean)
{
    const juce::File fmit (juce::String (QUIRKSTAVE_SOURCE_DIR) + "/.fixtures/fmit/usr/share/fmit/scales");
    // The skip returns from the whole test, so without this folder the keyboard map checks at the
    // end do not run either.
    if (! fmit.isDirectory ())
        GTEST_SKIP () << "fmit's scales were not downloaded by the set-up script";
    for (const int n : {15, 16, 17, 19, 22})
    {
        const auto file = fmit.getChildFile (juce::String (n) + "-edo.scl");
        const auto read = loadScalaFile (file).degreeCents (n), edo = makeEdoPreset (n).degreeCents (n);
        // degreeCents gives an empty list when the scale does not have n degrees, so the sizes are
        // settled before indexing.
        ASSERT_EQ (read.size (), (size_t) n) << file.getFileName () << " (CRLF lines)";
        ASSERT_EQ (edo.size (), (size_t) n);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (read[(size_t) k], edo[(size_t) k], 5e-6) << n << "-edo degree " << k;
    }
    TuningPreset meantone;
    for (const auto& p : builtInTuningPresets ())
        if (p.name == "Meantone (1/4 comma)")
            meantone = p;
    const auto quarter = loadScalaFile (fmit.getChildFile ("meanquar.scl"));
    for (int key = 60; key < 72; ++key)
        EXPECT_NEAR (quarter.centsOffset (key, 0, 440.0), meantone.centsOffset (key, 0, 440.0), 1e-4) << key;
    // This scale repeats at the fifth, 701.955 cents, and not at the octave.
    EXPECT_NEAR (loadScalaFile (fmit.getChildFile ("Carlos Beta.scl")).periodCents, cents (1.5), 1e-9);

    const juce::File yoshimi ("/usr/share/yoshimi/examples");
    if (! yoshimi.isDirectory ())
        GTEST_SKIP () << "yoshimi-data is not installed";
    const auto demo = loadScalaFile (yoshimi.getChildFile ("Microtonal Tuning Demo.scl"));
    EXPECT_EQ (demo.numIntervals, 12);
    const auto map = parseKeyboardMap (yoshimi.getChildFile ("Microtonal Keymap Demo.kbm").loadFileAsString ());
    ASSERT_TRUE (map.valid);
    const auto shifted = applyKeyboardMap (makeEdoPreset (12), map, "Demo");
    // The same shift as from 440 down to 432 Hz.
    EXPECT_NEAR (shifted.kbmShiftCents, -31.767, 1e-3);
}

TEST (TuningFiles, AKeyboardMapsMiddleNoteIsReadAsStored)
{
    Folder f;
    f.dir.getChildFile ("m.qvtune").replaceWithText (R"({"name":"M","kbmMiddleNote":200})");
    const auto read = readTuningFile (f.dir);
    ASSERT_EQ (read.size (), 1u);
    // Reading a tuning file does not limit the value to the 128 keys, while parseKeyboardMap
    // refuses a middle note of 200. The stored note is then the anchor, whatever root is asked
    // for.
    EXPECT_EQ (read[0].kbmMiddleNote, 200);
    EXPECT_EQ (read[0].anchorNote (0), 200);
}

TEST (ScalaFiles, AScaleOfManyPitchesKeepsEveryPitchAndItsPeriod)
{
    juce::String text ("Many\n 5000\n");
    // Three decimals keep a point in each line, so 1.000 is read as one cent and not as the ratio
    // 1/1. The 4999 lines and the closing 2/1 make up the 5000 announced.
    for (int i = 1; i < 5000; ++i)
        text << juce::String (i * 0.2, 3) << "\n";
    text << "2/1\n";
    const auto p = parseScalaScale (text, "many", {});
    EXPECT_EQ (p.numIntervals, 5000);
    EXPECT_NEAR (p.periodCents, 1200.0, 1e-9);
}
