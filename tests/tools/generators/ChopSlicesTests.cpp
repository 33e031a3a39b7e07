/*
 * Exercises ChopSliceSettings, which turns a slice count with a speed curve, or a rhythm with a
 * rate, into cut positions between 0 and 1. One test carries a MIDI rhythm all the way through
 * these settings into expandChoppedNotes, to see that no hit is lost on the way. The last test
 * covers the slice counts of the division chips and the readout text.
 */
#include "model/ChopExpansion.h"
#include "tools/generators/ChopRhythms.h"
#include "tools/generators/ChopSlices.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
// Each hit starts on a half beat and lasts 0.4 beat, and the four together fill a rhythm of four
// beats.
ChopRhythm offBeat ()
{
    ChopRhythm r;
    r.name = "Off-Beat";
    r.lengthBeats = 4.0;
    for (int i = 0; i < 4; ++i)
        r.hits.emplace_back (0.5 + i, 0.9 + i);
    return r;
}
} // namespace

TEST (ChopSlices, SlicesFollowTheSpeed)
{
    ChopSliceSettings s;
    const auto even = s.sliceBoundaries ();
    ASSERT_EQ (even.size (), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (even[i], 0.25 * (double) i, 1e-9);
    s.speedCurve = {AutomationPoint{0.0, 0.0}, AutomationPoint{1.0, 0.0}};
    EXPECT_NEAR (s.sliceBoundaries ()[2], 0.5, 1e-9) << "a speed of 0 is clamped and still even";
    // The points at 0.5 and 0.5001 make a near-vertical drop while their times still increase.
    s.speedCurve = {AutomationPoint{0.0, 4.0}, AutomationPoint{0.5, 4.0}, AutomationPoint{0.5001, 1.0},
                    AutomationPoint{1.0, 1.0}};
    EXPECT_LT (s.sliceBoundaries ()[2], 0.5) << "fast at the start: short slices there";
    // A single slice has no cut inside the range, and the list comes back empty without even the
    // two ends.
    s.slices = 1;
    EXPECT_TRUE (s.sliceBoundaries ().empty ());
}

TEST (ChopSlices, RhythmsAreLaidOverTheRange)
{
    ChopSliceSettings s;
    s.mode = 1;
    s.rhythms = {offBeat ()};
    auto hits = s.rhythmSlices ();
    ASSERT_EQ (hits.size (), 4u);
    // Beats are divided by the rhythm's length: 0.5 / 4 = 0.125 and 0.9 / 4 = 0.225.
    EXPECT_NEAR (hits[0].first, 0.125, 1e-6);
    EXPECT_NEAR (hits[0].second, 0.225, 1e-6);
    EXPECT_NEAR (hits[3].second, 0.975, 1e-6);
    const auto bounds = s.sliceBoundaries ();
    // Four hits have eight edges, and the ends 0 and 1 make ten.
    EXPECT_EQ (bounds.size (), 10u);
    EXPECT_EQ (bounds.front (), 0.0);
    EXPECT_EQ (bounds.back (), 1.0);

    s.rate = 2.0;
    hits = s.rhythmSlices ();
    ASSERT_EQ (hits.size (), 8u);
    EXPECT_NEAR (hits[0].second - hits[0].first, 0.05, 1e-6);
    // At rate 1.5 the range holds six beats, so the second pass is cut after two of its hits. Its
    // first hit starts at 4.5 / 6 = 0.75 and its second ends at 5.9 / 6 = 0.9833.
    s.rate = 1.5;
    hits = s.rhythmSlices ();
    ASSERT_EQ (hits.size (), 6u);
    EXPECT_NEAR (hits[4].first, 0.75, 1e-4);
    EXPECT_NEAR (hits[4].second, 0.8167, 1e-4);
    EXPECT_NEAR (hits[5].second, 0.9833, 1e-4);

    // Eight passes of 72 hits: the eighth does not start once 504 hits were handled.
    ChopRhythm dense;
    dense.lengthBeats = 72.0;
    for (int i = 0; i < 72; ++i)
        dense.hits.emplace_back (i, i + 0.9);
    ChopSliceSettings many;
    many.mode = 1;
    many.rate = 8.0;
    many.rhythms = {dense};
    EXPECT_EQ (many.rhythmSlices ().size (), 504u) << "no new pass after 500 hits";
    // The list holds one rhythm, so index 3 is out of range and both results are empty.
    s.rhythmIndex = 3;
    EXPECT_TRUE (s.rhythmSlices ().empty ());
    EXPECT_TRUE (s.sliceBoundaries ().empty ());
    s.mode = 0;
    EXPECT_TRUE (s.rhythmSlices ().empty ());
}

TEST (ChopSlices, EveryHitOfAFastRhythmPlays)
{
    // A user rhythm from a MIDI file: four bars of sixteenths (64 hits), laid at rate 8.
    juce::MidiMessageSequence track;
    for (int i = 0; i < 64; ++i)
    {
        // 240 ticks are a sixteenth at 960 per quarter, and each note leaves a gap of 40 ticks
        // before the next.
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i * 240.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), i * 240.0 + 200.0);
    }
    track.updateMatchedPairs ();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);

    ChopSliceSettings s;
    s.mode = 1;
    s.rhythms = {rhythmFromMidiFile (file)};
    s.rhythmIndex = 0;
    // Eight passes ask for 512 hits. The eighth starts with 448 handled, still below the limit of
    // 500, so it is laid in full.
    s.rate = 8.0;

    // What the Chop window's apply writes into the note.
    ChopSettings chop;
    chop.mode = 1;
    chop.gap = 0.0;
    chop.CSlice = s.sliceBoundaries ();
    for (const auto& hit : s.rhythmSlices ())
        chop.CRG.push_back ({hit.first, hit.second});
    ASSERT_GT (chop.CRG.size (), 256u);

    NoteData note;
    note.id = 1;
    // The slices are fractions of the note, so its 64 beats scale them. The last hit begins at
    // 127.75 / 128 of the range, which is beat 63.875.
    note.len = 64.0;
    note.hasChop = true;
    note.Chop = chop;
    const auto pieces = expandChoppedNotes ({note});
    EXPECT_EQ (pieces.size (), chop.CRG.size ()) << "one slice per hit";
    ASSERT_FALSE (pieces.empty ());
    EXPECT_NEAR (pieces.back ().start, chop.CRG.back ().s * 64.0, 1e-6) << "the last hit sounds";
}

TEST (ChopSlices, ChipsAndTheReadout)
{
    ChopSliceSettings s;
    // Feel 1 has one and a half times the counts of feel 0. Feel 2 has two thirds of them,
    // rounded: 8 gives 5.33 and so 5, 16 gives 10.67 and so 11.
    for (const auto& [feel, counts] :
         {std::pair{0, std::vector<std::int64_t>{4, 8, 16, 32}}, {1, {6, 12, 24, 48}}, {2, {3, 5, 11, 21}}})
    {
        s.divisionFeel = feel;
        for (int chip = 0; chip < 4; ++chip)
            EXPECT_EQ (s.sliceCountForDivision (chip), counts[(size_t) chip]) << feel << " " << chip;
    }
    s.divisionFeel = 0;
    // An eighth of the length gives an eighth of the count: chip 3 falls from 32 to 4, while chip
    // 0 stops at 1 and does not reach 0.
    s.noteLengthBeats = 0.5;
    EXPECT_EQ (s.sliceCountForDivision (0), 1);
    EXPECT_EQ (s.sliceCountForDivision (1), 1);
    EXPECT_EQ (s.sliceCountForDivision (3), 4);
    s.noteLengthBeats = 4.0;
    // At 120 BPM a beat lasts 60000 / 120 = 500 ms, and each of the four slices is one beat long.
    EXPECT_EQ (s.readoutText (), "4.00 beats  |  4 slices  |  1.000 beats each  |  500.0 ms at 120.0 BPM");
}
