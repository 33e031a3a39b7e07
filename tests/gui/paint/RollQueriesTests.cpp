/*
 * Checks the roll's queries and its point label texts as plain functions, with notes and facts
 * built by hand and no painter or window involved. Many tests run a table of inputs through one
 * function; others change their notes or facts step by step, so an expectation there depends on
 * the lines before it and the order matters. The expected numbers are worked out from the inputs,
 * so changing a note's start, length or pitch shifts the results further down the same test.
 */
#include "gui/paint/PointLabelTexts.h"
#include "gui/paint/RollQueries.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Leaves every other field at its default, so a test sets bends, micro-offsets or ghosting itself
// afterwards.
NoteData makeNote (int id, int pitch, double start, double length)
{
    NoteData n;
    n.id = id;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    return n;
}

const juce::String cent = juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
} // namespace

// A name's value is 12 times its octave plus the step within it: A4 is 48 + 9 = 57 and C-1 is -12.
// Without an octave, 5 is taken, so C is 60 and Cb 59. Trailing cents are added as hundredths, as
// in D#4 -25, which is 51 - 0.25 = 50.75; text that is no number after the plus adds nothing. H4
// and blank text give -1.
TEST (RollQueries, NoteNames)
{
    struct
    {
        const char* text;
        double note;
    } cases[] = {
        {"d#4", 51.0},           {"D#4", 51.0},    {"  D#4  ", 51.0}, {"EB4", 51.0},
        {"Eb4", 51.0},           {"Bb4", 71.0},    {"H4", -1.0},      {"C", 60.0},
        {"C-1", -12.0},          {"A4", 57.0},     {"C5", 60.0},      {"", -1.0},
        {"   ", -1.0},           {"Cb", 59.0},     {"Eb", 63.0},      {"Eb+50", 63.5},
        {"Ebx", 64.0},           {"G9", 115.0},    {"C#-1", -11.0},   {"D#4 -25", 50.75},
        {"C5+50\xc2\xa2", 60.5}, {"C5+abc", 60.0}, {"c12", 12.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseNoteName (juce::String::fromUTF8 (c.text)), c.note) << c.text;
}

// An empty selection gives zeros. Note 3 is never selected, yet it is the lowest, earliest and
// latest-ending of the three, so it would show in the bounds if unselected notes were counted.
TEST (RollQueries, SelectionBoundsTakeTheCurvesIn)
{
    std::vector<NoteData> notes{makeNote (1, 60, 2.0, 1.0), makeNote (2, 64, 0.5, 4.0), makeNote (3, 40, 0.0, 9.0)};
    EXPECT_EQ (selectionBounds (notes, {}).maxPitch, 0.0);
    EXPECT_EQ (selectionBounds (notes, {}).minStart, 0.0);

    auto b = selectionBounds (notes, {1});
    EXPECT_DOUBLE_EQ (b.minStart, 2.0);
    EXPECT_DOUBLE_EQ (b.maxEnd, 3.0);
    EXPECT_DOUBLE_EQ (b.minPitch, 60.0);
    EXPECT_DOUBLE_EQ (b.maxPitch, 60.0);

    // Note 1 now bends up to 60 + 12 = 72, while note 2 stays at 64.25, inside that range. Note 2
    // sets both time limits instead: it starts at 0.5 and ends at 0.5 + 4.0 = 4.5.
    notes[0].PP = {{0.0, 0.0}, {1.0, 12.0}};
    notes[1].mp = 0.25;
    b = selectionBounds (notes, {1, 2});
    EXPECT_DOUBLE_EQ (b.minStart, 0.5);
    EXPECT_DOUBLE_EQ (b.maxEnd, 4.5);
    EXPECT_DOUBLE_EQ (b.minPitch, 60.0);
    EXPECT_DOUBLE_EQ (b.maxPitch, 72.0);

    // A bend that overshoots between its points counts too.
    notes[0].PP = {{0.0, 0.0}, {0.5, 0.0, 0.0, 0.0, 0.2, 9.0}, {1.0, 0.0}};
    // All three points sit at offset 0, so looking at the points alone would give 60; a maximum
    // above 61 can only come from following the curve between them.
    EXPECT_GT (selectionBounds (notes, {1}).maxPitch, 61.0);
}

// Each kind of range depends on its own facts: 0 needs none of those varied here, 1 a loop start
// before the timeline's end, 2 a selected range with some length, 3 a playing song arrangement.
TEST (RollQueries, ExportRanges)
{
    ExportRangeFacts facts;
    facts.timelineLengthBeats = 16.0;
    EXPECT_TRUE (hasExportRange (0, facts));
    EXPECT_TRUE (hasExportRange (1, facts));
    EXPECT_FALSE (hasExportRange (2, facts));
    EXPECT_FALSE (hasExportRange (3, facts));
    // A loop starting at 16.0 on a 16-beat timeline leaves nothing to export.
    facts.loopStartBeat = 16.0;
    EXPECT_FALSE (hasExportRange (1, facts));
    facts.loopStartBeat = 0.0;
    // A length of 999999 is refused for kind 1 even with the loop start back at 0.
    facts.timelineLengthBeats = 999999.0;
    EXPECT_FALSE (hasExportRange (1, facts));
    facts.selectedRange = std::make_pair (2.0, 2.0);
    EXPECT_FALSE (hasExportRange (2, facts));
    facts.selectedRange = std::make_pair (2.0, 3.0);
    EXPECT_TRUE (hasExportRange (2, facts));
    facts.songArrangementPlays = true;
    EXPECT_TRUE (hasExportRange (3, facts));
    EXPECT_TRUE (hasExportRange (7, facts));

    std::vector<NoteData> notes{makeNote (1, 60, 0.0, 1.0)};
    // With only a ghosted note, kind 0 has nothing audible whatever the last argument says, while
    // kind 3 goes by that argument. One note that isn't ghosted is then enough for kind 0.
    notes[0].ghosted = true;
    EXPECT_FALSE (hasAudibleNotes (notes, 0, true));
    EXPECT_TRUE (hasAudibleNotes (notes, 3, true));
    EXPECT_FALSE (hasAudibleNotes (notes, 3, false));
    notes.push_back (makeNote (2, 62, 0.0, 1.0));
    EXPECT_TRUE (hasAudibleNotes (notes, 0, false));
}

// Three points make a group for tools 0 and 1, but not for tool 2. With exactly two points the
// tools differ: tool 0 goes by the group flag and is not helped by noSegments, whereas noSegments
// is enough for tool 1. Fewer than two points fail even with both flags set.
TEST (RollQueries, PointGroups)
{
    struct
    {
        int tool;
        size_t points;
        bool group, noSegments, expected;
    } cases[] = {
        {0, 3, false, false, true},  {1, 3, false, false, true}, {2, 3, true, true, false},
        {0, 2, false, true, false},  {0, 2, true, false, true},  {1, 2, false, true, true},
        {1, 2, false, false, false}, {1, 1, true, true, false},  {0, 0, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (hasPointGroupSelection (c.tool, c.points, c.group, c.noSegments), c.expected)
            << c.tool << " " << c.points;
}

// The extent is the larger of the timeline and the last audible note's end plus 4 beats: 70 + 2 +
// 4 = 76 beats 64, but not 128. The ghosted note would have made it 106.
TEST (RollQueries, ScrollExtentReachesPastTheLastAudibleNote)
{
    std::vector<NoteData> notes;
    EXPECT_EQ (scrollExtentBeats (64, notes), 64.0f);
    notes.push_back (makeNote (1, 60, 70.0, 2.0));
    EXPECT_EQ (scrollExtentBeats (64, notes), 76.0f);
    notes.push_back (makeNote (2, 60, 100.0, 2.0));
    notes.back ().ghosted = true;
    EXPECT_EQ (scrollExtentBeats (64, notes), 76.0f);
    EXPECT_EQ (scrollExtentBeats (128, notes), 128.0f);
}

// A clip's local time is the beat minus its start plus its offset, so beat 9.0 gives 9 - 8 + 1 =
// 2.0. Before the start, or for an inactive slot, there is no value.
TEST (RollQueries, ClipTimeWrapsAndRestsAtTheClipEnd)
{
    SongClipSlot slot;
    slot.active = true;
    slot.start = 8.0;
    slot.offset = 1.0;
    slot.loopLength = 4.0;
    slot.loopStart = 1.0; // loops over 3 beats after the first pass
    EXPECT_FALSE (clipLocalBeat (slot, 7.9, true).has_value ());
    EXPECT_DOUBLE_EQ (*clipLocalBeat (slot, 9.0, true), 2.0);
    EXPECT_FALSE (clipLocalBeat (slot, 12.5, false).has_value ());               // past its length, no clip loop
    // Beat 12.05 is only 0.05 past the wrap, so the result is held just short of the clip's end,
    // at 4.9999. By 12.5 the time has moved on: 0.5 past the wrap, plus loop start 1.0 and offset
    // 1.0, is 2.5. The next wrap comes 3 beats after the first, at 15.0.
    EXPECT_NEAR (*clipLocalBeat (slot, 12.05, true), 1.0 + 4.0 - 0.0001, 1e-12); // resting
    EXPECT_NEAR (*clipLocalBeat (slot, 12.5, true), 1.0 + 1.0 + 0.5, 1e-12);
    EXPECT_NEAR (*clipLocalBeat (slot, 15.05, true), 1.0 + 4.0 - 0.0001, 1e-12); // second wrap rests too
    // A loop length of 0 means no end, so the clip runs on without looping: 100 - 8 + 1 = 93.
    slot.loopLength = 0.0;
    EXPECT_DOUBLE_EQ (*clipLocalBeat (slot, 100.0, false), 93.0);
    slot.active = false;
    EXPECT_FALSE (clipLocalBeat (slot, 9.0, true).has_value ());
    // Indexes wrap over 8 entries in both directions. A plain C++ remainder would leave -1
    // negative.
    EXPECT_EQ (paletteIndex (9), 1);
    EXPECT_EQ (paletteIndex (-1), 7);
    EXPECT_EQ (paletteIndex (-8), 0);
}

// Each pair holds a note's own pitch and its bend at that moment. Beat 2.5 is halfway through note
// 2, whose bend rises from 0 to 2, hence 1.0. The same vector is passed each time, and the later
// sizes hold only if a call replaces its contents.
TEST (RollQueries, SoundingPitchesAndTheirDigest)
{
    std::vector<NoteData> notes{makeNote (1, 60, 0.0, 4.0), makeNote (2, 67, 2.0, 1.0), makeNote (3, 50, 5.0, 1.0)};
    notes[1].PP = {{0.0, 0.0}, {1.0, 2.0}};
    std::vector<SoundingPair> pitches;
    collectSoundingPitches (notes, false, 2.5, {}, pitches);
    EXPECT_TRUE (pitches.empty ());
    collectSoundingPitches (notes, true, 2.5, {}, pitches);
    ASSERT_EQ (pitches.size (), 2u);
    EXPECT_DOUBLE_EQ (pitches[1].first, 67.0);
    EXPECT_NEAR (pitches[1].second, 1.0, 1e-9);

    // In song mode the notes are read at each playing clip's own time.
    SongPlayback song;
    song.on = true;
    // The clip starts at 16.0 with an offset of 5.0, so beat 16.5 reads the notes at 5.5, where
    // only the one at pitch 50 sounds.
    song.slots[0] = {true, 16.0, 5.0, 0.0, 0.0, 0};
    collectSoundingPitches (notes, true, 16.5, song, pitches);
    ASSERT_EQ (pitches.size (), 1u);
    EXPECT_DOUBLE_EQ (pitches[0].first, 50.0);
    // Just after a loop wrap the keys hear the loop's start, while the cursor still rests on the
    // clip's end.
    song.clipLoop = true;
    // The keys read 0.05 + 1.0 + 1.0 = 2.05, inside the note at 70. The resting cursor time,
    // 4.9999, would have found the note at 72 instead.
    song.slots[0] = {true, 8.0, 1.0, 4.0, 1.0, 0};
    std::vector<NoteData> looped{makeNote (4, 70, 2.0, 0.5), makeNote (5, 72, 4.5, 1.0)};
    collectSoundingPitches (looped, true, 12.05, song, pitches);
    ASSERT_EQ (pitches.size (), 1u);
    EXPECT_DOUBLE_EQ (pitches[0].first, 70.0);
    EXPECT_NEAR (*clipLocalBeat (song.slots[0], 12.05, true), 4.9999, 1e-12);

    const std::uint64_t empty = soundingPitchesHash ({});
    // The digest takes the sum of each pair, coarsely rounded: 60.009 and 63.991 count as 60 and
    // 64, but 60.011 does not. Order and number of pitches matter too, and NaN counts as 0.
    const std::uint64_t a = soundingPitchesHash ({{60.0, 0.0}, {64.0, 0.0}});
    EXPECT_NE (a, empty);
    EXPECT_EQ (a, soundingPitchesHash ({{60.0, 0.009}, {63.5, 0.491}}));
    EXPECT_NE (a, soundingPitchesHash ({{60.0, 0.011}, {64.0, 0.0}}));
    EXPECT_NE (a, soundingPitchesHash ({{64.0, 0.0}, {60.0, 0.0}}));
    EXPECT_NE (a, soundingPitchesHash ({{60.0, 0.0}}));
    EXPECT_EQ (soundingPitchesHash ({{std::numeric_limits<double>::quiet_NaN (), 0.0}}),
               soundingPitchesHash ({{0.0, 0.0}}));
}

// Two notes on one pitch are one pitch of the chord; the cap of 8 counts distinct pitches.
TEST (RollQueries, ChordPitchesAreDistinctAscendingAndAtMostEight)
{
    struct Case
    {
        std::vector<double> in, out;
    };
    // Pitches 0.00005 apart merge and the lower stays, while 0.0002 apart they remain two. In the
    // fifth row, cutting to eight before merging would lose pitches, since 60 comes three times.
    // In the last, nine distinct pitches lose the highest.
    const Case cases[] = {
        {{}, {}},
        {{67.0, 60.0, 60.0}, {60.0, 67.0}},
        {{60.00005, 60.0, 64.0}, {60.0, 64.0}},
        {{60.0, 60.0002, 64.0}, {60.0, 60.0002, 64.0}},
        {{72, 71, 70, 69, 68, 67, 66, 60, 60, 60}, {60, 66, 67, 68, 69, 70, 71, 72}},
        {{69, 68, 67, 66, 65, 64, 63, 62, 61}, {61, 62, 63, 64, 65, 66, 67, 68}},
    };
    for (const auto& c : cases)
    {
        const auto got = distinctChordPitches (c.in);
        ASSERT_EQ (got.size (), c.out.size ()) << c.in.size () << " pitches in";
        for (size_t i = 0; i < got.size (); ++i)
            EXPECT_DOUBLE_EQ (got[i], c.out[i]) << i;
    }
}

// Nine notes sound at once, from 70 down to 62. The result is ascending and capped at eight, so 70
// is the one left out.
TEST (RollQueries, PitchesAtThePlayhead)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 9; ++i)
        notes.push_back (makeNote (i + 1, 70 - i, 0.0, 2.0));
    auto sounding = soundingPitchesAtPlayhead (notes, true, 1.0, nullptr, {}, -1);
    ASSERT_EQ (sounding.size (), 8u);
    EXPECT_DOUBLE_EQ (sounding.front ().pitch, 62.0);
    EXPECT_DOUBLE_EQ (sounding.back ().pitch, 69.0);

    // Held input sounds whether or not the transport runs; stopped, it hides the selection.
    HeldInputPitches held;
    // Bits 0 and 15 are set, so only those two entries of pitches are read. Held pitches belong to
    // no note and carry the id -1.
    held.mask = 0x8001;
    held.pitches[0] = 40.5f;
    held.pitches[15] = 90.0f;
    sounding = soundingPitchesAtPlayhead (notes, false, 1.0, &held, {3}, -1);
    ASSERT_EQ (sounding.size (), 2u);
    EXPECT_EQ (sounding[0].noteId, -1);
    EXPECT_DOUBLE_EQ (sounding[0].pitch, 40.5);

    // Stopped and with nothing held, the selection comes before the fallback id in the last
    // argument, which is used only once the selection is empty; -1 means no fallback. The beat is
    // 2.0, the selected note's end, not the playhead's 1.0.
    sounding = soundingPitchesAtPlayhead (notes, false, 1.0, nullptr, {3}, 5);
    ASSERT_EQ (sounding.size (), 1u);
    EXPECT_EQ (sounding[0].noteId, 3);
    EXPECT_TRUE (sounding[0].fromSelection);
    EXPECT_DOUBLE_EQ (sounding[0].beat, 2.0);
    sounding = soundingPitchesAtPlayhead (notes, false, 1.0, nullptr, {}, 5);
    ASSERT_EQ (sounding.size (), 1u);
    EXPECT_EQ (sounding[0].noteId, 5);
    EXPECT_TRUE (soundingPitchesAtPlayhead (notes, false, 1.0, nullptr, {}, -1).empty ());
}

// The marker is empty when it is switched off, when the beat lies outside the timeline, and for a
// timeline of no beats, which would otherwise divide by zero. Beat 32 of 64 gives 459 + 64 = 523,
// and taking off 2 centres the 5-pixel marker there.
TEST (RollQueries, NavigationMarker)
{
    EXPECT_TRUE (navBarPlayheadMarkerBounds (4.0, false, 64, 1000, 46, 40, 22).isEmpty ());
    EXPECT_TRUE (navBarPlayheadMarkerBounds (65.0, true, 64, 1000, 46, 40, 22).isEmpty ());
    EXPECT_TRUE (navBarPlayheadMarkerBounds (-0.1, true, 64, 1000, 46, 40, 22).isEmpty ());
    EXPECT_TRUE (navBarPlayheadMarkerBounds (0.0, true, 0, 1000, 46, 40, 22).isEmpty ());
    // x = trunc (0.5 x 918 + 64) - 2
    EXPECT_EQ (navBarPlayheadMarkerBounds (32.0, true, 64, 1000, 46, 40, 22), juce::Rectangle<int> (521, 40, 5, 22));
}

// The sign follows the rounded value, so -0.004 becomes a bare 0.00. Halves round away from zero
// on both sides.
TEST (PointLabelTexts, SignedCents)
{
    struct
    {
        double cents;
        const char* text;
    } cases[] = {
        {12.345, "+12.35"}, {-0.004, "0.00"},  {0.0, "0.00"},  {-25.0, "-25.00"},       {12.5, "+12.50"},
        {0.005, "+0.01"},   {-0.005, "-0.01"}, {-0.0, "0.00"}, {1234.5678, "+1234.57"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatSignedCents (c.cents), c.text + cent) << c.cents;
}

TEST (PointLabelTexts, TextsByStyleAndGrid)
{
    PointLabelNaming naming;
    // The two stubs use different letters, so a result shows which naming was asked and with what
    // pitch. With 19 divisions that pitch includes the micro-offset: 60 + 0.1 + 1.0 gives E61.10.
    naming.rowLabel = [] (int n) { return "R" + juce::String (n); };
    naming.edoNoteName = [] (double p) { return "E" + juce::String (p, 2); };
    auto note = makeNote (1, 60, 0.0, 1.0);
    note.mp = 0.1;

    struct
    {
        bool cents;
        int division;
        double value;
        const char* name;
        const char* offset;
        const char* detail;
    } cases[] = {
        // Semitone style: the name ignores the micro-offset.
        {false, 12, 0.0, "R60", "+0.0st", ""},
        {false, 12, 2.0, "R62", "+2.0st", ""},
        {false, 12, -0.5, "R60", "-0.5st", ""}, // 59.5 rounds away from zero
        {false, 19, 1.0, "E61.10", "+1.0st", ""},
        // Cents style on the 12-tone grid: steps from the note's own pitch, then the cents.
        {true, 12, -0.1, "R60", "0st", ""},
        {true, 12, 1.9, "R62", "+2st", ""},
        {true, 12, -3.1, "R57", "-3st", ""},
        {true, 12, 0.15, "R60", "0st", "+25.00"},
        {true, 12, 0.45, "R61", "+1st", "-45.00"},
        {true, 0, 0.15, "R60", "0st", "+25.00"},
    };
    // In cents style the micro-offset counts: 60 + 0.1 + 0.45 = 60.55 is nearest to 61, leaving
    // -45 cents. A division of 0 is handled like 12.
    for (const auto& c : cases)
    {
        naming.cents = c.cents;
        naming.pitchDivision = c.division;
        const auto t = pitchPointLabelTexts (note, 0, c.value, naming);
        EXPECT_EQ (t.name, c.name) << c.value;
        EXPECT_EQ (t.offset, c.offset) << c.value;
        EXPECT_EQ (t.detail, juce::String (c.detail).isEmpty () ? juce::String () : c.detail + cent) << c.value;
    }

    // An equal division names the step, its degree from the root and the division.
    naming.cents = true;
    naming.pitchDivision = 31;
    // Clears the micro-offset so that the value alone decides the step: 5 * 12 / 31 above 60 is
    // exactly degree 5.
    note.mp = 0.0;
    auto t = pitchPointLabelTexts (note, 0, 5 * 12.0 / 31.0, naming);
    EXPECT_EQ (t.name, "E" + juce::String (60.0 + 5 * 12.0 / 31.0, 2) + "  5\\31");
    EXPECT_EQ (t.offset, "");
    // Degrees are counted from the root and wrap into 0 to 30: 5 - 7 = -2 becomes 29. One semitone
    // below 60 is nearest to step -3, and -3 - 7 = -10 becomes 21.
    naming.edoRootDegree = 7;
    t = pitchPointLabelTexts (note, 0, 5 * 12.0 / 31.0 + 0.1, naming);
    EXPECT_EQ (t.name, "E" + juce::String (60.0 + 5 * 12.0 / 31.0, 2) + "  29\\31");
    EXPECT_EQ (t.offset, "+10.00" + cent);
    t = pitchPointLabelTexts (note, 0, -1.0, naming); // below 60: degrees still count up from the root
    EXPECT_EQ (t.name.fromLastOccurrenceOf ("  ", false, false), "21\\31");

    // A ratio joins the cents, or stands alone.
    naming.pitchDivision = 12;
    // The stub answers 3/2 for any pitch, so only the joining is checked: at exactly 67 the cents
    // are dropped, and at 67.02 they come first.
    naming.twelveToneRatio = [] (const NoteData&, int, double) { return juce::String ("3/2"); };
    EXPECT_EQ (pitchPointLabelTexts (note, 0, 7.0, naming).detail, "3/2");
    EXPECT_EQ (pitchPointLabelTexts (note, 0, 7.02, naming).detail,
               "+2.00" + cent + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "3/2");
}
