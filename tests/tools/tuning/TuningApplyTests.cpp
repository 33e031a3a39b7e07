/*
 * Checks how a preset is written into notes as pitch curves. A note's key stays as it is; its
 * tuning goes into the points of PP, in semitones above that key. applyTuningToNotes handles a
 * list of notes, and retuneNoteToPreset one note or chosen points of it. The root is either given
 * or found from the lowest note sounding at the time, which is why some tests build chords. Curve
 * points also carry LFO anchors by index, so inserting a point has to renumber them.
 */
#include "tools/tuning/TuningApply.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Entry 0 of the built-in list, so these tests depend on that list's order.
const TuningPreset& fiveLimit ()
{
    static const auto p = builtInTuningPresets ()[0];
    return p;
}

int add (NoteSequence& s, int key, double start = 0.0, double length = 1.0, PitchCurve curve = {})
{
    NoteData n;
    n.nn = key;
    n.start = start;
    n.len = length;
    n.PP = std::move (curve);
    return s.addNote (n);
}

NoteData get (const NoteSequence& s, int id)
{
    NoteData n;
    EXPECT_TRUE (s.getNote (id, n));
    return n;
}
} // namespace

TEST (TuningApply, WholeNotesGetFlatCurvesAtTheirKeysOffsets)
{
    NoteSequence s;
    const int plain = add (s, 64);
    applyTuningToNotes (s, {plain}, makeEdoPreset (12), false, 0, 440.0);
    EXPECT_TRUE (get (s, plain).PP.empty ()) << "12-TET changes nothing";

    applyTuningToNotes (s, {plain}, fiveLimit (), true, 0, 440.0);
    const auto e = get (s, plain);
    ASSERT_EQ (e.PP.size (), 2u);
    EXPECT_EQ (e.PP[0].t, 0.0);
    EXPECT_EQ (e.PP[1].t, 1.0);
    // The just third is 386.314 cents where the key has 400: 13.686 cents flat, or -0.13686
    // semitones. Two equal points hold it over the whole note.
    EXPECT_NEAR (e.PP[0].p, -0.13686, 1e-5);
    EXPECT_NEAR (e.PP[1].p, -0.13686, 1e-5);
    EXPECT_EQ (e.nn, 64) << "the key itself never changes";
}

TEST (TuningApply, AChordIsTunedFromItsBassAndALoneNoteFromItself)
{
    NoteSequence s;
    const int c = add (s, 48), eNote = add (s, 52), g = add (s, 55), lone = add (s, 67, 4.0);
    const auto before = s.getVersion ();
    // With false the given root 0 is not used. The chord takes its bass, key 48, and the lone G
    // takes itself; measured from C that G would have become 0.01955 sharp.
    applyTuningToNotes (s, {c, eNote, g, lone}, fiveLimit (), false, 0, 440.0);
    EXPECT_EQ (s.getVersion (), before + 1) << "one publication";
    EXPECT_TRUE (get (s, c).PP.empty ()) << "the root itself is in tune";
    EXPECT_NEAR (get (s, eNote).PP.at (0).p, -0.13686, 1e-5);
    EXPECT_NEAR (get (s, g).PP.at (0).p, 0.01955, 1e-5);
    EXPECT_TRUE (get (s, lone).PP.empty ()) << "its own root";
}

TEST (TuningApply, EveryPointOfAGlideMovesToItsKeysTunedPitch)
{
    NoteSequence s;
    // The middle point lies near key 61, so it lands on that key's tuned pitch, 1.11731, and its
    // stray 0.02 is dropped.
    const int glide = add (s, 60, 0.0, 1.0, {PitchPoint{0.0, 0.0}, PitchPoint{0.5, 1.02}, PitchPoint{1.0, 2.0}});
    applyTuningToNotes (s, {glide}, fiveLimit (), true, 0, 440.0);
    const auto n = get (s, glide);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_NEAR (n.PP[0].p, 0.0, 1e-9);
    EXPECT_NEAR (n.PP[1].p, 1.0 + fiveLimit ().centOffsets[1] / 100.0, 1e-9);
    EXPECT_NEAR (n.PP[2].p, 2.0 + fiveLimit ().centOffsets[2] / 100.0, 1e-9);
}

TEST (TuningApply, InsertedPointsKeepAnchorsOnTheirPoints)
{
    NoteSequence s;
    const int id = add (s, 60, 0.0, 1.0, {PitchPoint{0.0, 0.0}, PitchPoint{0.5, 1.0}, PitchPoint{1.0, 0.0}});
    {
        NoteSequence::ScopedEdit edit (s);
        auto* n = edit.findNoteForEdit (id);
        PitchLfo lfo;
        // The anchors are indices into PP: this LFO runs from the second point to the third.
        lfo.ai0 = 1;
        lfo.ai1 = 2;
        n->LFO.push_back (lfo);
        edit.publish ();
    }
    EXPECT_EQ (s.insertPitchPointAt (id, 0.5, 3.0), 1) << "before the point at the same time";
    const auto n = get (s, id);
    ASSERT_EQ (n.PP.size (), 4u);
    EXPECT_EQ (n.PP[1].p, 3.0);
    EXPECT_EQ (n.PP[2].p, 1.0);
    // The new point took index 1, so the points at 1 and 2 moved to 2 and 3 and the anchors moved
    // with them.
    EXPECT_EQ (n.LFO.at (0).ai0, 2);
    EXPECT_EQ (n.LFO.at (0).ai1, 3);
    // An unknown id gives -1.
    EXPECT_EQ (s.insertPitchPointAt (9999, 0.5, 1.0), -1);
}

TEST (TuningApply, ARetuneOfSelectedPointsLeavesTheOthers)
{
    NoteSequence s;
    const int id = add (s, 60, 0.0, 1.0, {PitchPoint{0.0, 0.1}, PitchPoint{0.5, 2.1}, PitchPoint{1.0, 4.1}});
    const auto bass = s.getNotesCopy ();
    // An empty list means no point is chosen and nothing changes; leaving the argument out, as
    // further down, retunes the whole note.
    EXPECT_FALSE (retuneNoteToPreset (s, id, fiveLimit (), bass, 440.0, 0, std::vector<int>{}));
    EXPECT_TRUE (retuneNoteToPreset (s, id, fiveLimit (), bass, 440.0, 0, std::vector<int>{2}));
    const auto n = get (s, id);
    EXPECT_EQ (n.PP[0].p, 0.1);
    EXPECT_EQ (n.PP[1].p, 2.1);
    // 4.1 above key 60 is nearest to key 64, whose tuned pitch is 4 - 0.13686.
    EXPECT_NEAR (n.PP[2].p, 4.0 - 0.13686, 1e-5);

    // A whole note without points, auto root: its own key is the root, so only the reference
    // shift is taken.
    const int lone = add (s, 64, 4.0);
    EXPECT_FALSE (retuneNoteToPreset (s, lone, fiveLimit (), s.getNotesCopy (), 440.0, -1));
    EXPECT_TRUE (retuneNoteToPreset (s, lone, fiveLimit (), s.getNotesCopy (), 442.0, -1));
    // 442 against 440 Hz is about 0.0785 semitones, or 7.85 cents.
    EXPECT_NEAR (get (s, lone).PP.at (0).p, 12.0 * std::log2 (442.0 / 440.0), 1e-9);
}

TEST (TuningApply, DirectionTextTellsTheChange)
{
    NoteData e;
    e.nn = 64;
    EXPECT_EQ (retuneDirectionText (e, fiveLimit (), 0, 440.0),
               juce::String (juce::CharPointer_UTF8 ("E5   -13.7\xc2\xa2  (flatter)")));
    // The last argument is the key the note would move to; without it the text is about the note's
    // own key, 64. Key 60 is written as C5.
    EXPECT_EQ (retuneDirectionText (e, fiveLimit (), 0, 440.0, 60), "C5   no change");
    EXPECT_EQ (retuneDirectionText (e, fiveLimit (), 0, 440.0, 67),
               juce::String (juce::CharPointer_UTF8 ("G5   +2.0\xc2\xa2  (sharper)")));
}
