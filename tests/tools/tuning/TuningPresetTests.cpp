/*
 * Checks the presets themselves and the grid arithmetic built on them. A preset answers how many
 * cents a key is moved, given a root and a reference frequency, and lists its degrees for a grid
 * of matching size. The built-in list is compared by order, and its ratio presets against cents
 * that python3 works out from their labels. The last tests find the bass under a note and place
 * keys on the rows of an EdoGrid, where a row is one step of the equal division.
 */
#include "tools/tuning/EdoGridSteps.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// The list is static because a reference into it is returned. An unknown name throws, which fails
// the test that asked.
const TuningPreset& builtIn (const char* name)
{
    static const auto all = builtInTuningPresets ();
    for (const auto& p : all)
        if (p.name == name)
            return p;
    throw std::runtime_error (name);
}

NoteData noteAt (int key, double start = 0.0, double length = 1.0, int id = 1)
{
    NoteData n;
    n.nn = key;
    n.start = start;
    n.len = length;
    n.id = id;
    return n;
}
} // namespace

TEST (TuningPreset, CentsOffsetsAsATable)
{
    TuningPreset keyTable;
    // The two end keys get offsets of their own, so a key outside the table shows which entry it
    // was given.
    for (int k = 0; k < 128; ++k)
        keyTable.keyPitches.push_back (k + (k == 0 ? 0.25 : k == 127 ? -0.5 : 0.0));
    TuningPreset zeroIntervals = builtIn ("5-Limit Major");
    zeroIntervals.numIntervals = 0; // a file may say so: the table's own length counts

    struct Case
    {
        const char* what;
        // A reference is enough even for the unnamed TuningPreset () below: brace initialisation
        // keeps that temporary alive as long as the table.
        const TuningPreset& preset;
        int key, root;
        double refHz, cents;
    };
    // F# over D is degree 4, 386.314 cents against 400; a 442 Hz reference adds 7.851. On 19-EDO
    // the E at 400 cents is nearest to step 6, at 378.947. In slendro the D at 200 is nearer to
    // 231 than to 0, and the B at 1100 is nearer to the next period at 1200 than to 955.
    const Case cases[] = {
        {"plain 12-TET ignores the reference", TuningPreset (), 61, 0, 442.0, 0.0},
        {"5-limit major, F# over D", builtIn ("5-Limit Major"), 66, 2, 440.0, 386.3137 - 400.0},
        {"and at 442 Hz", builtIn ("5-Limit Major"), 66, 2, 442.0, 386.3137 - 400.0 + 7.8514},
        {"19-EDO E, any root", builtIn ("19-EDO"), 64, 7, 440.0, 1200.0 / 19.0 * 6.0 - 400.0},
        {"slendro D pulled to 231", builtIn ("Slendro (Gamelan)"), 62, 0, 440.0, 31.0},
        {"slendro B to the next period", builtIn ("Slendro (Gamelan)"), 71, 0, 440.0, 100.0},
        {"key 200 reads entry 127", keyTable, 200, 0, 440.0, -50.0},
        {"key -5 reads entry 0", keyTable, -5, 0, 440.0, 25.0},
        {"no interval count", zeroIntervals, 66, 2, 440.0, 386.3137 - 400.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.preset.centsOffset (c.key, c.root, c.refHz), c.cents, 1e-3) << c.what;
    EXPECT_NEAR (TuningPreset ().referenceOffsetSemitones (442.0), 0.0785, 1e-4);
}

TEST (TuningPreset, DegreesFitOnlyTheirOwnGrid)
{
    EXPECT_EQ (builtIn ("Werckmeister III").degreeCents (12),
               (std::vector<double>{0, 90.225, 192.18, 294.135, 390.225, 498.045, 588.27, 696.09, 792.18, 888.27,
                                    996.09, 1092.18}));
    const auto edo = builtIn ("19-EDO").degreeCents (19);
    ASSERT_EQ (edo.size (), 19u);
    EXPECT_NEAR (edo[1], 63.158, 1e-3);
    EXPECT_EQ (builtIn ("Slendro (Gamelan)").degreeCents (5), (std::vector<double>{0, 231, 474, 717, 955}));
    // A scale of five degrees gives nothing for a grid of twelve.
    EXPECT_TRUE (builtIn ("Slendro (Gamelan)").degreeCents (12).empty ());
    EXPECT_TRUE (builtIn ("5-Limit Major").degreeCents (1).empty ());
    EXPECT_TRUE (tuningFitsGrid (builtIn ("31-EDO"), 31));
    EXPECT_FALSE (tuningFitsGrid (builtIn ("31-EDO"), 19));
}

TEST (TuningPreset, NearestTunedPitchCrossesTheOctaveUpward)
{
    // 1195 cents above C on 31-EDO: the next octave's C, five cents above, not the C below.
    const auto& edo31 = builtIn ("31-EDO");
    // The highest degree below the octave is 30 x 38.71 = 1161.3 cents, 33.7 away, while the
    // octave is 5 away. The answer is counted in semitones from key 60.
    EXPECT_NEAR (edo31.nearestTunedOffset (60, 60 + 11.95, 0, 440.0), 12.0, 1e-9);
    // A 12-degree preset moves to the nearest key's tuned pitch.
    EXPECT_NEAR (builtIn ("5-Limit Major").nearestTunedOffset (60, 64.1, 0, 440.0), 4.0 - 0.13686, 1e-5);
}

TEST (TuningPreset, BuiltInsComeInTheirOrderWithPythonsCents)
{
    const auto all = builtInTuningPresets ();
    // The order matters to code that picks a preset by position, as other tests do with entry 0.
    ASSERT_EQ (all.size (), 23u);
    const char* names[] = {"5-Limit Major",
                           "5-Limit Minor",
                           "7-Limit",
                           "11-Limit",
                           "13-Limit",
                           "12-EDO",
                           "17-EDO",
                           "19-EDO",
                           "22-EDO",
                           "24-EDO",
                           "31-EDO",
                           "53-EDO",
                           "Pythagorean",
                           "Meantone (1/4 comma)",
                           "Werckmeister III",
                           "Kirnberger III",
                           "Slendro (Gamelan)",
                           "Pelog (Gamelan)",
                           "Maqam Rast",
                           "7-EDO",
                           "Harmonic Series",
                           "Carlos Harmonic",
                           "22 Shruti (Indian)"};
    for (size_t i = 0; i < all.size (); ++i)
        EXPECT_EQ (all[i].name, names[i]);

    // Every ratio preset's degree cents, worked out by python3 from its labels.
    juce::String input;
    std::vector<const TuningPreset*> ratioPresets;
    // Takes the presets whose twelve degrees all have a ratio as label and which hold no scale
    // table.
    for (const auto& p : all)
        if (p.intervalLabels.size () == 12 && ! p.intervalLabels.contains ("") && p.scaleCents.empty ())
        {
            // The pointers stay valid because the list is constant and outlives them.
            ratioPresets.push_back (&p);
            input << p.intervalLabels.joinIntoString (" ") << "\n";
        }
    ASSERT_EQ (ratioPresets.size (), 8u);
    const auto inputFile = juce::File::createTempFile (".txt");
    inputFile.replaceWithText (input);
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{
        "/usr/bin/python3", "-c",
        "import math,fractions,sys\nfor line in open(sys.argv[1]):\n"
        "    print(' '.join('%.12f' % (1200*math.log2(fractions.Fraction(r))) for r in line.split()))",
        inputFile.getFullPathName ()}));
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    // The script opens the file by name, so it may go only after all output has been read.
    inputFile.deleteFile ();
    ASSERT_EQ ((size_t) lines.size (), ratioPresets.size ());
    for (size_t i = 0; i < ratioPresets.size (); ++i)
    {
        const auto cents = juce::StringArray::fromTokens (lines[(int) i], " ", "");
        // centOffsets holds the distance from the equal key, so 100 cents per degree are added to
        // compare with the full interval: -13.686 + 400 = 386.314.
        for (int d = 0; d < 12; ++d)
            EXPECT_NEAR (ratioPresets[i]->centOffsets[(size_t) d] + 100.0 * d, cents[d].getDoubleValue (), 1e-9)
                << ratioPresets[i]->name << " degree " << d;
    }

    const auto& meantone = builtIn ("Meantone (1/4 comma)");
    EXPECT_NEAR (meantone.centOffsets[4] + 400.0, 386.3137, 1e-4);
    EXPECT_EQ (meantone.intervalLabels[4], "5/4");
    // The fifth is a quarter of the syntonic comma narrower than 3/2: 701.955 - 21.506 / 4 =
    // 696.578.
    EXPECT_NEAR (meantone.centOffsets[7] + 700.0, 696.5784, 1e-4);
    EXPECT_TRUE (builtIn ("22 Shruti (Indian)").rootDependent);
    EXPECT_EQ (builtIn ("22 Shruti (Indian)").numIntervals, 22);
}

TEST (TuningPreset, TheBassIsTheLowestSoundingNote)
{
    std::vector<NoteData> chord{noteAt (55, 0.0, 1.0, 1), noteAt (48, 0.0, 1.0, 2), noteAt (52, 0.5, 1.0, 3)};
    // The result is a pitch class: key 48 is the lowest at 0.25 and gives 0.
    EXPECT_EQ (soundingPitchAt (chord, 0.25, -1, 0.0, false), 0);
    EXPECT_EQ (soundingPitchAt (chord, 5.0, -1, 0.0, false), 0) << "nothing sounds: C";
    // The C now ends before 0.75, which leaves keys 55 and 52; 52 is pitch class 4.
    chord[1].len = 0.4;
    EXPECT_EQ (soundingPitchAt (chord, 0.75, -1, 0.0, false), 4) << "the E is lowest then";
    // A flat curve a whole tone up sounds at its bent key.
    auto bent = noteAt (50, 0.0, 1.0, 4);
    bent.PP = {PitchPoint{0.0, 2.0}, PitchPoint{1.0, 2.0}};
    EXPECT_EQ (soundingKey (bent, 0.0), 52);
    EXPECT_TRUE (otherNoteSoundsAt (chord, 0.75, chord[0]));
    // The note itself does not count as another one.
    EXPECT_FALSE (otherNoteSoundsAt ({chord[0]}, 0.75, chord[0]));
}

TEST (EdoGrid, RowsStepsAndDegrees)
{
    const EdoGrid g19{19, 60.0};
    // Pitch class 4 is 400 cents, and 400 / 63.158 = 6.33 rounds to step 6.
    EXPECT_EQ (g19.nearestDegree (4), 6);
    EXPECT_EQ (g19.nearestDegree (0), 0);
    const EdoGrid g24{24, 60.0};
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ (g24.nearestDegree (pc), 2 * pc);

    const auto degrees = builtIn ("19-EDO").degreeCents (19);
    // Rows run on past the octave in both directions: -1 is one step below the base at 60, and 19
    // is a full octave above it.
    EXPECT_NEAR (gridRowPitch (degrees, g19, -1, 0, 0.0), 60.0 - 1200.0 / 19.0 / 100.0, 1e-9);
    EXPECT_NEAR (gridRowPitch (degrees, g19, 19, 0, 0.0), 72.0, 1e-9);

    const auto e = noteAt (64);
    EXPECT_EQ (gridStep (e, {}, g19, TuningPreset (), 0.0), 6);
    // Step 6 lies 3.789 semitones above 60 and the key 4, so the note snaps down by 0.211.
    EXPECT_NEAR (gridSnapOffset (e, g19, 0.0, nullptr), 6.0 * 12.0 / 19.0 + 60.0 - 64.0, 1e-9);
    auto raised = noteAt (64);
    raised.PP = {PitchPoint{0.0, 0.3}, PitchPoint{1.0, 0.3}};
    // The bend counts: 4.3 semitones in steps of 0.5 is 8.6, which rounds to 9; the bare key would
    // give 8.
    EXPECT_EQ (gridStep (raised, {}, g24, TuningPreset (), 0.0), 9);

    const auto& limit = builtIn ("5-Limit Major");
    // A given root D is 200 cents, or 3.17 steps, so row 3.
    EXPECT_EQ (rootDegreeAt (0.0, limit, 2, g19, {}, e, 0.0), 3);
    // Root -1 asks for the sounding bass, and the note being placed is not taken as its own.
    EXPECT_EQ (rootDegreeAt (0.0, limit, -1, g19, {e}, e, 0.0), -1) << "nothing else sounds";
    // Under the same conditions the equal division answers 0 instead of -1.
    EXPECT_EQ (rootDegreeAt (0.0, builtIn ("19-EDO"), -1, g19, {e}, e, 0.0), 0);
    EXPECT_EQ (edoGridHint (19), "19-EDO grid: load a 19-note scale to tune its rows");
}
