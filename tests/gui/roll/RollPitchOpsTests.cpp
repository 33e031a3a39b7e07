/*
 * Drives the pitch commands of the roll's note menu on real notes and checks the model, the toast
 * text and the depth of the undo history. A test adds notes with a pitch curve, may set the
 * selection, then sends a menu number through runMenu or calls the operations object itself, and
 * reads the note back from the sequence. Curve points hold a time as a fraction of the note's
 * length and a pitch in semitones relative to the note number. Commands act on the clicked note,
 * the selection or both, so most tests set up both with care.
 */
#include "gui/roll/PianoRollEditor.h"
#include "model/VibratoCapture.h"
#include "tests/gui/roll/RollNotesFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
struct PitchOpsFixture : test::RollNotesFixture
{
    // A reference into the roll, so state such as copiedPitch stays visible here after a menu
    // command has changed it.
    RollPitchOps& ops = roll.pitchOps;

    // Goes through the menu's own command entry, so the choice between the clicked note and the
    // selection is tested along with the operation. The clicked id need not be selected.
    void runMenu (int clicked, int item)
    {
        NoteMenuContext context;
        context.noteId = clicked;
        context.roll = &roll;
        roll.noteMenu.runNoteMenuCommand (context, item);
    }
};

// Each pair is {time, pitch}: {0.5, 2.0} on note 60 means pitch 62 halfway through the note. Two
// pairs with the same time make a jump, and the order given is kept.
PitchCurve curve (std::initializer_list<std::pair<double, double>> points)
{
    PitchCurve out;
    for (const auto& [t, p] : points)
        out.push_back ({t, p});
    return out;
}
} // namespace

TEST_F (PitchOpsFixture, CopyPitchTakesTheFirstPointAndPasteFlattensAtIt)
{
    // Only the first point counts for the copy: 60 + 2.0 = 62, whatever the curve does later.
    const int source = add (60, 0.0, 1.0, curve ({{0.0, 2.0}, {1.0, 3.0}}));
    const int plain = add (64, 2.0, 1.0);
    const int bent = add (57, 4.0, 1.0, curve ({{0.0, 0.0}, {0.5, 1.0}, {1.0, -1.0}}));
    const int bare = add (70, 6.0, 1.0);

    runMenu (bare, 40);
    EXPECT_DOUBLE_EQ (ops.copiedPitch, 70.0); // no points: the note number

    runMenu (source, 40); // Copy Pitch
    EXPECT_DOUBLE_EQ (ops.copiedPitch, 62.0);

    // The clicked note is in the selection as well, and must be neither pasted twice nor given an
    // undo step of its own.
    roll.rollView.selectedNoteIds = {plain, bent};
    const auto depth = undoDepth ();
    runMenu (bent, 15); // Paste Pitch onto the selection and the clicked note
    EXPECT_EQ (undoDepth (), depth + 1);

    // A note without points takes the copied pitch as its note number. One with points keeps its
    // number and gets level points instead: 62 - 57 = 5.0 for each of the three.
    EXPECT_EQ (note (plain).nn, 62);
    EXPECT_EQ (note (plain).start, 2.0);
    const auto flat = note (bent);
    EXPECT_EQ (flat.nn, 57);
    ASSERT_EQ (flat.PP.size (), 3u);
    for (const auto& p : flat.PP)
        EXPECT_DOUBLE_EQ (p.p, 5.0);
    // Paste changes the points' pitches only; the middle one keeps its time.
    EXPECT_DOUBLE_EQ (flat.PP[1].t, 0.5);
}

TEST_F (PitchOpsFixture, StandardMidiSplitsTheCurveIntoRunsOfEqualPitch)
{
    // A jump from 0 to +2 at the middle (two points at one time).
    const int id = add (60, 1.0, 1.0, curve ({{0.0, 0.0}, {0.5, 0.0}, {0.5, 2.0}, {1.0, 2.0}}));
    // Selected along with the bent note but without a curve, so the conversion must neither
    // replace it nor keep it selected.
    const int untouched = add (50, 4.0, 1.0);
    // The velocity is set after the note was added, so the roll is synced before the command runs.
    // Both pieces should then carry 90.
    sequence.setNoteVelocity (id, 90);
    roll.syncFromModel ();

    roll.rollView.selectedNoteIds = {id, untouched};
    runMenu (id, 26);

    std::vector<std::tuple<int, double, double, int>> made;
    for (const auto& n : sequence.getNotesCopy ())
        if (n.id != untouched)
            made.emplace_back (n.nn, n.start, n.len, n.vel);
    // The model's order is not relied on: the pieces are sorted by start time before they are
    // compared by index.
    std::sort (made.begin (), made.end (),
               [] (const auto& a, const auto& b) { return std::get<1> (a) < std::get<1> (b); });
    // The note spans beats 1.0 to 2.0 and jumps at its middle, which gives 60 from 1.0 and 62 from
    // 1.5, each 0.5 long.
    ASSERT_EQ (made.size (), 2u);
    EXPECT_EQ (std::get<0> (made[0]), 60);
    EXPECT_NEAR (std::get<1> (made[0]), 1.0, 1e-9);
    EXPECT_NEAR (std::get<2> (made[0]), 0.5, 1e-9);
    EXPECT_EQ (std::get<0> (made[1]), 62);
    EXPECT_NEAR (std::get<2> (made[1]), 0.5, 1e-9);
    EXPECT_EQ (std::get<3> (made[1]), 90);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 2u); // the new notes; the plain note left unselected
    EXPECT_EQ (roll.rollView.selectedNoteIds.count (untouched), 0u);
    EXPECT_GE (roll.primaryNoteId (), 0);

    // Three notes stand here, two pieces and the plain one. A single undo must bring back the
    // source and remove both pieces, which leaves two.
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 2);
}

// Both note menus convert through one operation: the note menu (the clicked note and the
// selection) and the selection menu give the same notes, with the source's channel and colours.
TEST_F (PitchOpsFixture, StandardMidiFromEitherMenuKeepsTheChannelTheLookAndTheWholeLength)
{
    struct Case
    {
        const char* name;
        PitchCurve points;
        std::vector<std::tuple<int, double, double>> made; // pitch, start, length
    };
    const Case cases[] = {
        {"a jump at the middle",
         curve ({{0.0, 0.0}, {0.5, 0.0}, {0.5, 2.0}, {1.0, 2.0}}),
         {{60, 1.0, 0.5}, {62, 1.5, 0.5}}},
        // The closing sample differs, but a run that reaches the end is never cut short of it.
        {"a bend in the last sample", curve ({{0.0, 0.0}, {0.98, 0.0}, {1.0, 2.0}}), {{60, 1.0, 1.0}}},
    };
    for (const bool selectionMenu : {false, true})
        for (const auto& c : cases)
        {
            const auto label = juce::String (c.name) + (selectionMenu ? " (selection menu)" : " (note menu)");
            // Each round starts from an empty sequence, so that every note found after the command
            // was made by it.
            for (const auto& n : sequence.getNotesCopy ())
                sequence.removeNote (n.id);
            NoteData source;
            source.nn = 60;
            source.start = 1.0;
            source.len = 1.0;
            // Velocity 0 on purpose: the converted notes are expected at 1, the lowest velocity a
            // note-on can have without reading as a note-off in MIDI.
            source.vel = 0;
            source.PP = c.points;
            source.och = 5;
            source.hasCustomColours = true;
            source.desDef = true;
            source.colA = 0xFF123456u;
            source.colB = 0xFF654321u;
            source.colStops = {{0.5f, 0xFFABCDEFu}};
            const int id = sequence.addNote (source);
            roll.syncFromModel ();
            // The source is both clicked and selected, so the two menus have the same single note
            // to work on.
            roll.rollView.selectedNoteIds = {id};

            // The same operation has the number 27 in the selection menu and 26 in the note menu;
            // the two numberings must not be mixed up.
            if (selectionMenu)
                roll.menus.handleNoteMenuResult (27, id);
            else
                runMenu (id, 26);

            auto notes = sequence.getNotesCopy ();
            std::sort (notes.begin (), notes.end (), [] (const auto& a, const auto& b) { return a.start < b.start; });
            // The loop below indexes the expected list by the position of the made note, so the
            // counts have to match first.
            ASSERT_EQ (notes.size (), c.made.size ()) << label;
            for (size_t i = 0; i < notes.size (); ++i)
            {
                const auto& n = notes[i];
                EXPECT_EQ (n.nn, std::get<0> (c.made[i])) << label;
                EXPECT_NEAR (n.start, std::get<1> (c.made[i]), 1e-9) << label;
                EXPECT_NEAR (n.len, std::get<2> (c.made[i]), 1e-9) << label;
                EXPECT_TRUE (n.PP.empty ()) << label;
                EXPECT_EQ (n.vel, 1) << label;
                EXPECT_EQ (n.och, 5) << label << ": the note still plays on its channel";
                EXPECT_TRUE (n.hasCustomColours) << label;
                EXPECT_EQ (n.desDef, selectionMenu)
                    << label << ": only the selection menu keeps the design's follow flag";
                EXPECT_EQ (n.colA, 0xFF123456u) << label;
                EXPECT_EQ (n.colB, 0xFF654321u) << label;
                ASSERT_EQ (n.colStops.size (), 1u) << label;
                EXPECT_EQ (n.colStops[0].colour, 0xFFABCDEFu) << label;
                EXPECT_EQ (roll.rollView.selectedNoteIds.count (n.id), 1u) << label;
            }
            // The primary note after a conversion is the earliest piece, not the last one added.
            EXPECT_EQ (roll.primaryNoteId (), notes.front ().id) << label;
        }
}

TEST_F (PitchOpsFixture, FlattenAndDeleteLfosTellWhatTheyDidAndSkipTheUndoStepWhenNothing)
{
    // A note with neither points nor LFOs: both commands must answer with a toast and leave the
    // undo depth as it was, so that an undo never appears to do nothing.
    const int plain = add (60, 0.0, 1.0);
    const auto depth = undoDepth ();
    runMenu (plain, 55);
    EXPECT_EQ (roll.notices.toastText (), "No pitch points to remove");
    EXPECT_EQ (undoDepth (), depth);

    ops.deleteLfosOfNotes ({plain});
    EXPECT_EQ (roll.notices.toastText (), "No LFOs on these notes");
    EXPECT_EQ (undoDepth (), depth);

    const int a = add (62, 2.0, 1.0, curve ({{0.0, 0.0}, {1.0, 1.0}}));
    const int b = add (64, 4.0, 1.0, curve ({{0.0, 1.0}, {1.0, 0.0}}));
    // Three ids go in but the toast says two, because only notes that had points are counted. The
    // whole batch is one undo step.
    ops.flattenNotes ({a, b, plain});
    EXPECT_EQ (roll.notices.toastText (), "Flattened 2 notes");
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_TRUE (note (a).PP.empty ());
    EXPECT_TRUE (note (b).PP.empty ());
}

TEST_F (PitchOpsFixture, SmoothSetsHandlesFromTheNeighboursAndSharpClearsThem)
{
    struct Case
    {
        PitchCurve points;
        double hix, hiy, hox, hoy;
    };
    // In the first case the neighbours lie 1.0 apart in time and 3.0 apart in pitch, and each
    // handle is a sixth of that: 1/6 and 0.5, negative on the incoming side. In the second the
    // neighbours are level, so the peak gets horizontal handles.
    for (const auto& c : {Case{curve ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 3.0}}), -1.0 / 6.0, -0.5, 1.0 / 6.0, 0.5},
                          Case{curve ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}}), -1.0 / 6.0, 0.0, 1.0 / 6.0, 0.0}})
    {
        const int id = add (60, 0.0, 1.0, c.points);
        EXPECT_FALSE (ops.pointHasHandles (id, 1));
        const auto depth = undoDepth ();
        ops.smoothPointHandles ({{id, 1}, {id, 7}}, false); // an index out of range is skipped
        EXPECT_EQ (undoDepth (), depth + 1);
        const auto p = note (id).PP[1];
        EXPECT_NEAR (p.hix, c.hix, 1e-12);
        EXPECT_NEAR (p.hiy, c.hiy, 1e-12);
        EXPECT_NEAR (p.hox, c.hox, 1e-12);
        EXPECT_NEAR (p.hoy, c.hoy, 1e-12);
        EXPECT_TRUE (ops.pointHasHandles (id, 1));

        // The flag true asks for a sharp point, which removes both handles again.
        ops.smoothPointHandles ({{id, 1}}, true);
        EXPECT_FALSE (ops.pointHasHandles (id, 1));
        sequence.removeNote (id);
    }
}

// Smoothing takes its one undo step before it looks at the points: also when no listed point is left.
TEST_F (PitchOpsFixture, SmoothingTakesItsUndoStepWhateverPointsAreLeft)
{
    const int id = add (60, 0.0, 1.0, curve ({{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}}));
    auto depth = undoDepth ();
    // One entry names a note that does not exist, the other a point past the end of a three-point
    // curve. Neither may be touched or stop the call.
    ops.smoothPointHandles ({{id + 1000, 0}, {id, 9}}, false);
    EXPECT_EQ (undoDepth (), depth + 1) << "a gone note and a gone point still take the one step";
    EXPECT_FALSE (ops.pointHasHandles (id, 1));

    depth = undoDepth ();
    ops.smoothPointHandles ({{id + 1000, 0}, {id, 1}}, false);
    EXPECT_EQ (undoDepth (), depth + 1) << "one point left is one step";
    EXPECT_TRUE (ops.pointHasHandles (id, 1));
}

TEST_F (PitchOpsFixture, PolishCountsTheNotesItPolished)
{
    // Two flat curves count as polished; two points that are not flat cannot be.
    const int a = add (60, 0.0, 1.0, curve ({{0.0, 0.0}, {1.0, 0.01}}));
    const int b = add (62, 2.0, 1.0, curve ({{0.0, 0.0}, {1.0, 0.0}}));
    // Two points two semitones apart: this is the note that keeps the count at 2 of 3, while the
    // drift of 0.01 in the first note still passes as flat.
    const int c = add (64, 4.0, 1.0, curve ({{0.0, 0.0}, {1.0, 2.0}}));
    const auto depth = undoDepth ();

    roll.rollView.selectedNoteIds = {a, b, c};
    runMenu (a, 49);
    EXPECT_EQ (roll.notices.toastText (), "Polished 2 of 3 notes: clean levels, easy glides");
    EXPECT_EQ (undoDepth (), depth + 1);

    // The clicked note that is not selected is polished alone.
    const int d = add (65, 6.0, 1.0, curve ({{0.0, 0.0}, {1.0, 2.0}}));
    // The three earlier notes are still selected, yet the toast speaks of one note, since a click
    // outside the selection leaves the selection out.
    runMenu (d, 49);
    EXPECT_EQ (roll.notices.toastText (), "Nothing to polish on this note");
    EXPECT_EQ (undoDepth (), depth + 2); // always one step
}

TEST_F (PitchOpsFixture, VibratoCaptureExplainsAMissWithTheClickedNotesSearch)
{
    // A straight rise of half a semitone has no turning point, hence the 0 swings in the toast.
    const int id = add (60, 0.0, 1.0, curve ({{0.0, 0.0}, {1.0, 0.5}}));
    runMenu (id, 48);
    EXPECT_EQ (roll.notices.toastText (), "No capture: only 0 swings detected");

    // With two notes looked at, the toast gives a general reason instead of the swing count of a
    // single note.
    const int other = add (62, 2.0, 1.0);
    roll.rollView.selectedNoteIds = {id, other};
    runMenu (id, 48);
    EXPECT_EQ (roll.notices.toastText (), "No capture: no steady vibrato found on the selected notes");
}

TEST_F (PitchOpsFixture, VibratoOfSteadySwingsBecomesAnLfoAndAnEditRerendersIt)
{
    // Twenty steady swings of +-0.5 semitones over four beats.
    PitchCurve wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back ({i / 40.0, (i % 2 == 0 ? 0.5 : -0.5)});
    const int id = add (60, 0.0, 4.0, wave);
    runMenu (id, 48);
    const auto captured = note (id);
    // Guards the reads of LFO[0] below, and prints the toast because it holds the reason for a
    // miss.
    ASSERT_FALSE (captured.LFO.empty ()) << roll.notices.toastText ();
    EXPECT_TRUE (roll.notices.toastText ().endsWith ("captured"));

    // Raising the curve under the LFO moves the wave's ends with it once the note is refreshed.
    const double before = captured.LFO[0].p0;
    auto raised = captured.PP;
    for (auto& p : raised)
        p.p += 1.0;
    // Writing the points alone is not the whole edit: refreshNoteAfterEdit has to follow, and the
    // LFO's level is compared only after it.
    sequence.setPitchPoints (id, raised);
    ops.refreshNoteAfterEdit (id);
    EXPECT_NEAR (note (id).LFO[0].p0, before + 1.0, 1e-6);
}

TEST_F (PitchOpsFixture, AlignMovesWholeSemitonesIntoTheNoteNumber)
{
    // The first point's 2.0 moves into the number, 60 + 2 = 62, and the point drops to 0.0, so the
    // note still starts at the same sounding pitch.
    const int id = add (60, 0.0, 1.0, curve ({{0.0, 2.0}, {1.0, 3.0}}));
    runMenu (id, 25);
    const auto aligned = note (id);
    EXPECT_EQ (aligned.nn, 62);
    EXPECT_NEAR (aligned.PP.front ().p, 0.0, 1e-9);
}

// A fit that misses tells its error and the allowance in cents as they are, to six figures.
TEST_F (PitchOpsFixture, AVibratoFitThatMissesTellsItsCentsToSixFigures)
{
    PitchCurve wave;
    for (int i = 0; i <= 400; ++i)
        wave.push_back ({i / 400.0, 1.5 * std::sin (juce::MathConstants<double>::twoPi * 19.81 * i / 400.0)});
    const int id = add (60, 0.0, 4.0, wave);
    // Detection runs on a copy with the standard settings, so the expected figures are known while
    // the note in the model is still as it was added.
    auto copy = note (id);
    LFODetect::Report report;
    ASSERT_EQ (LFODetect::run (copy, LFODetect::Settings::standard (), &report), 0);
    ASSERT_GT (report.bestFitError, 0.0);
    // An error of whole cents would print the same with or without decimals, and the test would
    // prove nothing about the format.
    ASSERT_NE (report.bestFitError * 100.0, std::round (report.bestFitError * 100.0)) << "a fit off by whole cents";
    // %g keeps six significant digits and drops trailing zeros: 12.3456789 becomes 12.3457 and
    // 25.0 becomes 25.
    const auto general = [] (double v)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%g", v);
        return juce::String (text);
    };

    runMenu (id, 48);
    EXPECT_EQ (roll.notices.toastText (), "No capture: fit off by " + general (report.bestFitError * 100.0)
                                              + " cents (allowed " + general (report.allowedError * 100.0) + ")");
}

// The count of notes follows the toast only when more than one note was looked at: a selected id
// that is gone is not one of them.
TEST_F (PitchOpsFixture, AVibratoCaptureOnOneNoteLeftOfTheSelectionNamesNoNoteCount)
{
    PitchCurve wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back ({i / 40.0, (i % 2 == 0 ? 0.5 : -0.5)});
    const int id = add (60, 0.0, 4.0, wave);
    // Two ids are selected but only one note exists, so a count taken from the selection's size
    // would be wrong.
    roll.rollView.selectedNoteIds = {id, id + 1000};
    runMenu (id, 48);
    const auto text = roll.notices.toastText ();
    ASSERT_TRUE (text.contains ("captured")) << text;
    // Ending on this very word shows that no note count was appended.
    EXPECT_TRUE (text.endsWith ("captured")) << text;
}
