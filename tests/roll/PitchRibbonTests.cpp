/*
 * Compares two ways of drawing bent notes, the AVX2 code and the SSE2 code, and demands the same
 * picture from both. A fixed set of 240 notes is painted twice at several scales and zooms, with
 * the flag wideEnvelopes choosing the code. That flag belongs to the class and not to one roll, so
 * the test has to put it back.
 */
#include "appearance/Theme.h"
#include "roll/PianoRollEditor.h"
#include "tests/roll/RollPainting.h"
#include "tests/roll/RollPattern.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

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
            // Positions run from 0 to 1 over the note, both ends included: five points lie at 0,
            // 0.25, 0.5, 0.75 and 1. The i inside the sine gives neighbouring notes different
            // bends.
            PitchPoint pt { p / (points - 1.0), 1.4 * std::sin (p * 0.41 + i), 0, 0, 0, 0, false, false };
            if (i % 4 == 1 && p > 0)
                pt.hix = -0.3 / points, pt.hiy = 0.6;
            pitch.push_back (pt);
        }
        // Starts run from -2.0 to 21.4 beats and lengths from 0.4 to 5.8, so some notes begin left
        // of beat 0, where the view starts.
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
} // namespace

TEST (RibbonEnvelopes, TheWideDiscCodeDrawsEveryPixelAsTheSse2Code)
{
    if (! PianoRollEditor::wideEnvelopes.load ())
        GTEST_SKIP () << "this processor has no AVX2: the SSE2 code is the only one";
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    sequence.setNotes (bentRibbons ());
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1200, 700);
    roll.noteSpritesEnabled = false;
    struct Case
    {
        float scale, zoomX, zoomY;
    };
    for (const auto& c : { Case { 1.0f, 2.0f, 5.12f }, Case { 2.0f, 2.0f, 5.12f }, Case { 1.0f, 3.5f, 5.12f }, Case { 1.0f, 6.0f, 5.12f } })
    {
        auto fresh = [&] (bool wide) {
            // Another view first, so the notes layer is drawn afresh.
            roll.setView (0.0f, 40.0f, c.zoomX * 1.3f, c.zoomY);
            test::paintRoll (roll, c.scale);
            // Set between the two paints, so the picture returned is the one drawn with the chosen
            // code. The first paint, at 1.3 times the zoom, serves just to make the view change.
            PianoRollEditor::wideEnvelopes = wide;
            roll.setView (0.0f, 40.0f, c.zoomX, c.zoomY);
            return test::paintRoll (roll, c.scale);
        };
        const auto wide = fresh (true), narrow = fresh (false);
        int differing = 0, drawn = 0;
        const auto background = narrow.getPixelAt (narrow.getWidth () - 3, narrow.getHeight () / 2);
        for (int y = 0; y < wide.getHeight (); ++y)
            for (int x = 0; x < wide.getWidth (); ++x)
            {
                const auto p = wide.getPixelAt (x, y), q = narrow.getPixelAt (x, y);
                differing += p.getARGB () != q.getARGB ();
                drawn += q.getARGB () != background.getARGB ();
            }
        EXPECT_EQ (differing, 0) << "scale " << c.scale << ", zoom " << c.zoomX << " x " << c.zoomY;
        // Two blank pictures would also agree, so more than a twentieth of the pixels must differ
        // from the background sample: over 42,000 in a picture of 1200 x 700.
        EXPECT_GT (drawn, wide.getWidth () * wide.getHeight () / 20) << "scale " << c.scale << ", zoom " << c.zoomX;
    }
    PianoRollEditor::wideEnvelopes = true;
}
