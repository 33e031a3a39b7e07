/*
 * Checks two parts of the roll's note painting. The LFO base lines are built twice through
 * RollPaintAccess, by the roll's own code and by the plain formulas, and must match point for
 * point. The star-shaped handle ends are checked in pixels, by painting the same selected point
 * with its handle and then without.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPaintAccess.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace quirkstave;

// The LFO base lines of notes long and short, bent steeply and not at all, over clips that take
// all, part or none of them, at several zooms: the points and edges of the plain formulas, to the bit.
TEST (LfoBaseLines, AreThoseOfThePlainFormulas)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The fixed seed repeats the same notes on every run of one build. C++ leaves the order of
    // evaluating arguments open, so another compiler may draw the numbers into different places.
    std::mt19937 random (5);
    auto uniform = [&] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); };
    std::vector<NoteData> notes;
    for (int i = 0; i < 60; ++i)
    {
        auto note = test::noteOf (50 + (int) uniform (0.0, 20.0), uniform (0.0, 30.0), uniform (0.05, 6.0))
                        .withId (i + 1)
                        .build ();
        // Every fifth note gets no points and stays flat; the others get 2 to 41, spread evenly
        // from 0 to 1 along the note. Every third note has its range widened fourfold, from 3 to
        // 12 either way.
        const int points = i % 5 == 0 ? 0 : 2 + (int) uniform (0.0, 40.0);
        for (int p = 0; p < points; ++p)
            note.PP.push_back ({p / (double) juce::jmax (1, points - 1), uniform (-3.0, 3.0) * (i % 3 == 0 ? 4.0 : 1.0),
                                0, 0, 0, 0, false, false});
        note.LFO.push_back (
            rollpattern::vibrato (uniform (0.0, 0.5), uniform (0.6, 1.0), uniform (1.0, 8.0), uniform (0.1, 0.8)));
        // A second LFO on every fourth note makes the loop below reach line index 1 as well.
        if (i % 4 == 0)
            note.LFO.push_back (rollpattern::vibrato (0.0, 0.3, 2.0, 0.2));
        notes.push_back (note);
    }
    NoteSequence sequence;
    sequence.setNotes (notes);
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 900, 520);
    test::paintRoll (roll, 1.0f); // the roll takes the notes as it paints
    ASSERT_EQ (roll.getNotes ().size (), notes.size ());
    // The whole roll, a part starting between two pixels, and a 9 px strip near the right edge
    // that many notes miss.
    const juce::Rectangle<float> clips[] = {
        {0.0f, 0.0f, 900.0f, 520.0f}, {123.5f, 0.0f, 211.0f, 520.0f}, {880.0f, 0.0f, 9.0f, 520.0f}};
    int lines = 0;
    size_t points = 0;
    for (const float zoomX : {0.7f, 2.0f, 9.3f})
    {
        roll.setView (0.0f, 52.0f, zoomX, 5.12f);
        for (const auto& note : roll.getNotes ())
            for (size_t k = 0; k < note.LFO.size (); ++k)
                for (const auto& clip : clips)
                {
                    std::vector<float> xs, tops, bottoms, xsWanted, topsWanted, bottomsWanted;
                    const bool built = RollPaintAccess::lfoBaseShape (roll, note, k, clip, xs, tops, bottoms);
                    // Both ways must also agree that there is nothing to draw, so this is compared
                    // before such cases are skipped.
                    ASSERT_EQ (built, RollPaintAccess::lfoBaseShapeByFormula (roll, note, k, clip, xsWanted, topsWanted,
                                                                              bottomsWanted))
                        << "note " << note.id << " line " << k;
                    if (! built)
                        continue;
                    ASSERT_EQ (xs.size (), xsWanted.size ());
                    ASSERT_EQ (tops.size (), xs.size ());
                    ASSERT_EQ (bottoms.size (), xs.size ());
                    for (size_t i = 0; i < xs.size (); ++i)
                    {
                        // Exact equality, with no tolerance: a change that merely reorders the
                        // float arithmetic in the roll's own code can fail here.
                        ASSERT_EQ (xs[i], xsWanted[i]) << "note " << note.id << " point " << i;
                        ASSERT_EQ (tops[i], topsWanted[i]) << "note " << note.id << " point " << i;
                        ASSERT_EQ (bottoms[i], bottomsWanted[i]) << "note " << note.id << " point " << i;
                    }
                    ++lines;
                    points += xs.size ();
                }
    }
    // Clips that yield no line are skipped above, so without these totals the test would pass even
    // if nothing had been built.
    EXPECT_GT (lines, 200);
    EXPECT_GT (points, 3000u);
}

// A selected point's handle ends carry the four-pointed star: its upward spike is lit where a disc
// of the same radius would also be, but the star leaves the diagonal between its spikes bare.
namespace
{
struct HandleEnds : test::RollFixture
{
};
} // namespace

TEST_F (HandleEnds, OfASelectedPointAreStars)
{
    roll.setView (0.0f, 50.0f, 2.0f, 2.0f);
    const int id = sequence.addNote (
        test::noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0, 0.0, 0.0, 0.25, 0.0, false, false}, {1.0, 0.0}}));
    roll.syncFromModel ();
    roll.setTool (0, 0);
    roll.rollView.selectedPoints.insert ({id, 0});
    const auto withHandle = paintOnce ();

    // With the offsets at zero the handle is gone while the point stays, so this second picture
    // shows what lies behind the star.
    sequence.setPitchPointHandles (id, 0, 0.0, 0.0, 0.0, 0.0);
    roll.syncFromModel ();
    const auto without = paintOnce ();

    const auto& g = roll.getGeometry ();
    // The handle reaches a quarter of the note's length from the point at its start: 2.0 + 0.25 *
    // 4.0 is beat 3. It has no pitch offset, so its end lies on the centre line of row 60.
    const float x = g.beatToX (2.0 + 0.25 * 4.0);
    const float y = g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f;
    const auto spike = withHandle.getPixelAt ((int) std::floor (x), (int) std::floor (y - 3.6f));
    EXPECT_GT (spike.getRed (), 200) << spike.toDisplayString (true);
    EXPECT_LT (spike.getBlue (), 120) << spike.toDisplayString (true);
    // These points lie about 5.5 px from the centre. Comparing the two pictures, rather than
    // testing for a colour, lets the note body and grid be there without counting as part of the
    // star.
    for (const auto& [dx, dy] : {std::pair{3.9f, 3.9f}, {-3.9f, 3.9f}, {3.9f, -3.9f}, {-3.9f, -3.9f}})
    {
        const int px = (int) std::floor (x + dx), py = (int) std::floor (y + dy);
        EXPECT_EQ (withHandle.getPixelAt (px, py), without.getPixelAt (px, py)) << dx << ", " << dy;
    }
}
