#include "appearance/Theme.h"
#include "base/InstructionSet.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;

namespace
{
// Bent ribbons thin and thick (their discs span a few columns or dozens), short and long, some
// with curved segments, some running off the view's ends, with vibratos over part of them.
std::vector<NoteData> bentRibbons ()
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 240; ++i)
    {
        PitchCurve pitch;
        const int points = 5 + i % 46;
        for (int p = 0; p < points; ++p)
        {
            PitchPoint pt{p / (points - 1.0), 1.4 * std::sin (p * 0.41 + i), 0, 0, 0, 0, false, false};
            if (i % 4 == 1 && p > 0)
                pt.hix = -0.3 / points, pt.hiy = 0.6;
            pitch.push_back (pt);
        }
        auto b = test::noteOf (50 + i % 30, (double) (i % 40) * 0.6 - 2.0, 0.4 + (double) (i % 7) * 0.9).withId (i + 1);
        b.withPitch (std::move (pitch));
        if (i % 3 != 0)
            b.withLfo (rollpattern::vibrato (0.2 + 0.1 * (i % 3), 1.0, 3.0 + i % 5, 0.2 + 0.1 * (i % 4)));
        auto note = b.build ();
        note.lineW = i % 5 == 0 ? 0.9f : i % 5 == 1 ? 0.08f : -1.0f;
        notes.push_back (note);
    }
    return notes;
}

// As these tests draw a roll: 1200 x 700, without the notes' pictures, so every frame paints
// its ribbons.
void showRibbons (PianoRollEditor& roll)
{
    roll.setBounds (0, 0, 1200, 700);
    roll.painter.noteSpritesEnabled = false;
    // The navigation strip follows edits up to 250 ms late: it is not what these tests compare.
    roll.getGeometry ().navBarShown = false;
    roll.getGeometry ().updateHeaderLayout ();
}
} // namespace

TEST (RibbonEnvelopes, EveryDiscCodeDrawsEveryPixelAsTakingTheColumnsOneByOne)
{
    // The envelope's discs taken four or eight columns at a time must reach what the columns
    // taken one by one reach, down to the few columns at a note's ends.
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    sequence.setNotes (bentRibbons ());
    PianoRollEditor roll (sequence);
    showRibbons (roll);
    const bool machineHasWide = machineRuns (InstructionSet::avx2);
    const ScopedInstructionSet restoreSet (instructionSet ());
    struct Restore
    {
        ~Restore () { NoteShapes::discsOneByOne = false; }
    } restore;
    enum class Form
    {
        oneByOne,
        sse2,
        avx2
    };
    struct Case
    {
        float scale, zoomX, zoomY;
    };
    for (const auto& c :
         {Case{1.0f, 2.0f, 5.12f}, Case{2.0f, 2.0f, 5.12f}, Case{1.0f, 3.5f, 5.12f}, Case{1.0f, 6.0f, 5.12f}})
    {
        auto fresh = [&] (Form form)
        {
            // Another view first, so the notes layer is drawn afresh.
            roll.setView (0.0f, 40.0f, c.zoomX * 1.3f, c.zoomY);
            test::paintRoll (roll, c.scale);
            NoteShapes::discsOneByOne = form == Form::oneByOne;
            forceInstructionSet (form == Form::avx2 ? InstructionSet::avx2 : InstructionSet::sse2);
            roll.setView (0.0f, 40.0f, c.zoomX, c.zoomY);
            return test::paintRoll (roll, c.scale);
        };
        const auto reference = fresh (Form::oneByOne);
        const auto background = reference.getPixelAt (reference.getWidth () - 3, reference.getHeight () / 2);
        int drawn = 0;
        for (int y = 0; y < reference.getHeight (); ++y)
            for (int x = 0; x < reference.getWidth (); ++x)
                drawn += reference.getPixelAt (x, y).getARGB () != background.getARGB ();
        EXPECT_GT (drawn, reference.getWidth () * reference.getHeight () / 20)
            << "scale " << c.scale << ", zoom " << c.zoomX;
        for (const auto form : {Form::sse2, Form::avx2})
        {
            if (form == Form::avx2 && ! machineHasWide)
                continue;
            const auto picture = fresh (form);
            const int differing = test::differingPixels (picture, reference);
            EXPECT_EQ (differing, 0) << (form == Form::sse2 ? "SSE2" : "AVX2") << ", scale " << c.scale << ", zoom "
                                     << c.zoomX << " x " << c.zoomY;
        }
    }
}

TEST (RibbonEnvelopes, ANoteWhoseCurveChangesIsDrawnFromItsNewCurve)
{
    // The ribbons read their curves through tables kept between frames: an edit that keeps a
    // curve's size (every note's, or one point of one note) must still be drawn as a roll that
    // never saw the old curves draws it.
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    auto freshFrame = [] (PianoRollEditor& roll)
    {
        roll.setView (0.0f, 40.0f, 2.6f, 5.12f);
        test::paintRoll (roll);
        roll.setView (0.0f, 40.0f, 2.0f, 5.12f);
        return test::paintRoll (roll);
    };
    auto differing = test::differingPixels;
    auto bentAgain = [] (std::vector<NoteData> notes)
    {
        for (auto& n : notes)
        {
            for (auto& pt : n.PP)
                pt.p = 0.3 - 0.7 * pt.p;
            for (auto& lfo : n.LFO)
                for (auto& pt : lfo.GP)
                    pt.p *= -1.5;
        }
        return notes;
    };
    NoteSequence sequence;
    sequence.setNotes (bentRibbons ());
    PianoRollEditor roll (sequence);
    showRibbons (roll);
    auto unseenFrame = [&] (const NoteSequence& from)
    {
        NoteSequence same;
        same.setNotes (from.getNotesCopy ());
        PianoRollEditor unseen (same);
        showRibbons (unseen);
        return freshFrame (unseen);
    };
    const auto before = freshFrame (roll);

    // Every note's curves at once, each keeping its size.
    sequence.setNotes (bentAgain (sequence.getNotesCopy ()));
    const auto bent = freshFrame (roll);
    EXPECT_GT (differing (before, bent), 1000) << "the edits should show";
    EXPECT_EQ (differing (bent, unseenFrame (sequence)), 0);

    // Then one point of one note among notes left as they were (a long note near the view's
    // left, drawn over most others), and its undo.
    const auto notesNow = sequence.getNotesCopy ();
    const auto edited =
        std::find_if (notesNow.begin (), notesNow.end (), [] (const NoteData& n) { return n.id == 206; });
    ASSERT_NE (edited, notesNow.end ());
    auto moved = edited->PP;
    moved[moved.size () / 2].p += 2.5;
    sequence.pushUndoSnapshot ();
    sequence.setPitchPoints (edited->id, moved);
    const auto after = freshFrame (roll);
    EXPECT_GT (differing (bent, after), 0) << "the one-point edit should show";
    EXPECT_EQ (differing (after, unseenFrame (sequence)), 0);
    sequence.undo ();
    const auto undone = freshFrame (roll);
    EXPECT_EQ (differing (undone, unseenFrame (sequence)), 0);
    EXPECT_EQ (differing (undone, bent), 0) << "the undo should put the note back";
}

TEST (RibbonEnvelopes, CurveTablesDrawWhatThePointsDraw)
{
    // The same fresh frames, and the same LFO band tops, from the curves' tables as from their
    // points, at both scales.
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    sequence.setNotes (bentRibbons ());
    PianoRollEditor roll (sequence);
    showRibbons (roll);
    struct Restore
    {
        ~Restore () { NoteShapes::curveTablesRead = true; }
    } restore;
    for (const float scale : {1.0f, 2.0f})
    {
        auto fresh = [&] (bool tables)
        {
            roll.setView (0.0f, 40.0f, 2.6f, 5.12f);
            test::paintRoll (roll, scale);
            NoteShapes::curveTablesRead = tables;
            roll.setView (0.0f, 40.0f, 2.0f, 5.12f);
            roll.painter.lfoBandTops.clear ();
            auto picture = test::paintRoll (roll, scale);
            NoteShapes::curveTablesRead = true;
            return std::make_pair (picture, roll.painter.lfoBandTops);
        };
        const auto [fromPoints, pointTops] = fresh (false);
        const auto [fromTables, tableTops] = fresh (true);
        const int differing = test::differingPixels (fromPoints, fromTables);
        EXPECT_EQ (differing, 0) << "scale " << scale;
        ASSERT_GT (pointTops.size (), 50u);
        EXPECT_EQ (pointTops, tableTops) << "scale " << scale;
    }
}
