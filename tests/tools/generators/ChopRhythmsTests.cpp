/*
 * Checks where chop rhythms come from: the user's folder, MIDI files and the built-in list. MIDI
 * input is built both in memory and by a Python script, and each rhythm comes back as hits in
 * beats plus a length. The folder test also adds two unusable files that the reader has to skip.
 */
#include "tests/support/TempHome.h"
#include "tools/generators/ChopRhythms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace quirkstave
{

// A relative or empty HOME must not make "/Rhythms" the rhythm folder.
TEST (ChopRhythms, NoUsableHomeGivesNoRhythmsFolder)
{
    test::TempHome home;
    EXPECT_TRUE (rhythmsFolder ().isAChildOf (home.path ()));
    // The folder is looked up again after each change of HOME. An empty path is the result that
    // means no folder.
    for (const char* value : {"", "relative/home", "/"})
    {
        ::setenv ("HOME", value, 1);
        EXPECT_EQ (rhythmsFolder ().getFullPathName (), "") << value;
    }
}

TEST (ChopRhythms, MidiFilesReadAtTheirOwnTempoOverWholeBars)
{
    struct Case
    {
        const char* what;
        double tempoBpm;                              // 0: no tempo event, below 0: a tempo of 0
        std::vector<std::pair<double, double>> notes; // in quarter notes
        double length;
        size_t hits;
    } cases[] = {
        {"ends at 4", 0, {{0, 1}, {3, 4}}, 4, 2},
        {"ends past 4", 0, {{0, 1}, {3, 4.01}}, 8, 2},
        {"90 BPM", 90, {{0, 0.5}, {1, 1.5}}, 4, 2},
        {"tempo 0 is skipped", -1, {{0, 1}}, 4, 1},
    };
    for (const auto& k : cases)
    {
        juce::MidiMessageSequence track;
        // A tempo event holds microseconds per quarter note, so 90 BPM is written as 666666.
        if (k.tempoBpm > 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / k.tempoBpm)), 0);
        if (k.tempoBpm < 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (0), 0);
        for (const auto& [s, e] : k.notes)
        {
            // Quarter notes become ticks with the same 960 that the file declares below. The two
            // numbers have to change together.
            track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), s * 960);
            track.addEvent (juce::MidiMessage::noteOff (1, 60), e * 960);
        }
        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);
        file.addTrack (track);
        const auto rhythm = rhythmFromMidiFile (file);
        // The length is rounded up to whole bars of four beats: a last note ending at 4 keeps one
        // bar, one ending at 4.01 needs a second and gives 8.
        EXPECT_EQ (rhythm.lengthBeats, k.length) << k.what;
        ASSERT_EQ (rhythm.hits.size (), k.hits) << k.what;
        // A division by a zero tempo would show up here as an infinite or NaN beat.
        for (const auto& [s, e] : rhythm.hits)
            EXPECT_TRUE (std::isfinite (s) && std::isfinite (e)) << k.what;
        if (k.tempoBpm == 90)
        {
            // One quarter at 90 BPM lasts 0.667 seconds. Converting that back at 120 BPM would
            // give 1.333 beats and not 1.
            EXPECT_NEAR (rhythm.hits[1].first - rhythm.hits[0].first, 1.0, 1e-9) << k.what;
        }
    }
}

// Files made by python3-mido, read as the Chop window's list reads a folder.
TEST (ChopRhythms, MidoMadeFilesInAFolder)
{
    // The temporary file only lends its unique name, and a folder is created under it.
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile ();
    ASSERT_TRUE (folder.createDirectory ());
    const auto script =
        juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/tools/generators/scripts/make_rhythms.py");
    juce::ChildProcess python;
    ASSERT_TRUE (
        python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName (), folder.getFullPathName ()}));
    python.waitForProcessToFinish (30000);
    // The script has to succeed before the folder is read, otherwise the counts below would say
    // nothing about the reader.
    ASSERT_EQ (python.getExitCode (), 0u) << python.readAllProcessOutput ();
    // Two megabytes of text under a .mid name test the reader with a large file, and the next line
    // does so with a small one that is no MIDI either.
    folder.getChildFile ("huge.mid").replaceWithText (juce::String::repeatedString ("x", 2 * 1024 * 1024));
    folder.getChildFile ("junk.midi").replaceWithText ("not a MIDI file");

    const auto rhythms = readUserRhythms (folder);
    // The size is asserted first because the checks below index the list. They also fix its order,
    // which is alphabetical by name.
    ASSERT_EQ (rhythms.size (), 3u) << "the huge and the junk file are skipped";
    EXPECT_EQ (rhythms[0].name, "ninety");
    ASSERT_EQ (rhythms[0].hits.size (), 3u);
    EXPECT_NEAR (rhythms[0].hits[1].first, 1.0, 1e-9) << "quarters one beat apart at the file's 90 BPM";
    EXPECT_NEAR (rhythms[0].hits[1].second, 1.5, 1e-9);
    EXPECT_EQ (rhythms[1].name, "overlap");
    ASSERT_EQ (rhythms[1].hits.size (), 2u) << "the second note-on closes the first";
    EXPECT_NEAR (rhythms[1].hits[0].second, 1.0, 1e-9);
    EXPECT_EQ (rhythms[2].name, "tempo-zero");
    for (const auto& [s, e] : rhythms[2].hits)
        EXPECT_TRUE (std::isfinite (s) && std::isfinite (e));
    // The folder has contents, so it must be removed recursively. Deleting it as a single file
    // would fail.
    folder.deleteRecursively ();
}

TEST (ChopRhythms, TheNineBuiltInsInListOrder)
{
    const auto list = builtInChopRhythms ();
    const char* const names[] = {"Dotted 8th", "Swing", "Off-Beat",  "Tresillo",    "Clave",
                                 "Trap",       "Waltz", "Euclidean", "VarnelRhythm"};
    // The spot checks after the names pick rhythms by position, so moving an entry breaks them
    // too.
    ASSERT_EQ (list.size (), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (list[i].name, names[i]);
    ASSERT_EQ (list[0].hits.size (), 8u);
    EXPECT_NEAR (list[0].hits[1].second, 0.9625, 1e-12);
    // The waltz is three beats long, so code that uses these rhythms cannot assume bars of four.
    EXPECT_EQ (list[6].lengthBeats, 3.0);
    EXPECT_NEAR (list[7].hits[4].first, 3.0, 1e-12);
    EXPECT_NEAR (list[8].hits[7].first, 3.3125, 1e-9);
    EXPECT_EQ (list[8].lengthBeats, 4.0);
}

} // namespace quirkstave
