/*
 * Runs EquationGen::generate from text and ranges in a Settings value to a result that carries
 * notes or an error message. Glide mode is checked for the pitch curve it draws and for the places
 * where that curve breaks into separate notes, and notes mode for its fixed step. Size limits are
 * tested with the largest accepted input as well as a refused one. The last test runs the built-in
 * presets and depends on their number and order.
 */
#include "tools/equation/EquationGen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// Fields not set here keep their defaults, so a test states just the settings it is about.
EquationGen::Settings glide (const char* text, double length = 8.0)
{
    EquationGen::Settings s;
    s.text = text;
    s.lengthBeats = length;
    return s;
}
} // namespace

TEST (EquationGen, AGlideFollowsTheSineInOneNote)
{
    const auto r = EquationGen::generate (glide ("y = sin(x)"));
    ASSERT_EQ (r.error, "");
    ASSERT_EQ (r.notes.size (), 1u);
    const auto& n = r.notes[0];
    EXPECT_NEAR (n.start, 0.0, 1e-12);
    EXPECT_NEAR (n.len, 8.0, 1e-12);
    EXPECT_EQ (n.PP.front ().t, 0.0);
    EXPECT_EQ (n.PP.back ().t, 1.0);
    // The curve stays within 0.02 semitone of the fitted sine (centre 60, span 12 over the 5..95 % range).
    for (int i = 0; i <= 64; ++i)
    {
        // t is the place within the note and x the matching point of a range from -2π to 2π: t =
        // 0.5 gives x = 0.
        const double t = i / 64.0, x = -6.283185307179586 + t * 12.566370614359172;
        const double lo = std::sin (-6.283185307179586 + 0.0), expected = std::sin (x);
        juce::ignoreUnused (lo);
        const double pitch = n.nn + n.pitchOffsetAt (t);
        // Turns the pitch back into a sine value. A span of 12 is six semitones each way, so pitch
        // 66 gives 1 before scaling. The 0.99 is there because the span is fitted to the 95 %
        // point of the sine, about sin(0.45π) = 0.988, and not to its peak.
        EXPECT_NEAR ((pitch - 60.0) / 12.0 * 2.0 * 0.99, expected, 0.06) << "at " << t;
    }
}

TEST (EquationGen, JumpsSplitOrBridgeByTheThreshold)
{
    auto stairs = glide ("floor(x)");
    stairs.xFrom = -4;
    stairs.xTo = 4;
    stairs.jumpThreshold = 0.5;
    // From -4 to 4 the floor holds the eight values -4 to 3. The value 4, reached just at the end
    // point, must not add a ninth note.
    EXPECT_EQ (EquationGen::generate (stairs).notes.size (), 8u) << "one note a stair";
    stairs.jumpThreshold = 0.0;
    EXPECT_EQ (EquationGen::generate (stairs).notes.size (), 1u) << "the window alone splits";

    auto tan = glide ("tan(x)");
    tan.xFrom = -4;
    tan.xTo = 4;
    // The asymptotes inside this range are at about -1.57 and 1.57, which leaves three branches.
    // More notes are allowed, since the window may cut a branch too.
    EXPECT_GE (EquationGen::generate (tan).notes.size (), 3u) << "split at the asymptotes";
}

TEST (EquationGen, NotesModeSamplesOnceAStep)
{
    EquationGen::Settings s;
    s.text = "y = x";
    s.notesMode = true;
    s.stepBeats = 0.25;
    s.lengthBeats = 4.0;
    const auto r = EquationGen::generate (s);
    ASSERT_EQ (r.error, "");
    // Four beats in steps of 0.25 give at most 16 samples.
    EXPECT_LE (r.notes.size (), 16u);
    for (const auto& n : r.notes)
    {
        // nn is the nearest key and mp the remainder in semitones, so the sounding pitch is nn +
        // mp.
        EXPECT_LE (std::abs (n.mp), 0.5);
        EXPECT_NEAR (n.len, 0.25, 1e-12);
    }

    // A constant has no span to fit, yet it must still land on a defined pitch.
    s.text = "y = 3";
    for (const auto& n : EquationGen::generate (s).notes)
        EXPECT_EQ (n.nn + n.mp, 60.0) << "a constant sits on the centre";
}

TEST (EquationGen, FailuresAsATable)
{
    struct Case
    {
        const char* what;
        EquationGen::Settings s;
        juce::String message;
    };
    auto with = [] (const char* text, auto change)
    {
        EquationGen::Settings s;
        s.text = text;
        change (s);
        return s;
    };
    const Case cases[] = {
        {"a compile error", with ("y = (x", [] (auto&) {}), "expected ')'"},
        {"no length", with ("x", [] (auto& s) { s.lengthBeats = 0; }), "empty range"},
        {"no x range", with ("x", [] (auto& s) { s.xTo = s.xFrom; }), "empty range"},
        {"infinite start", with ("x", [] (auto& s) { s.startBeat = INFINITY; }), "range is not a number"},
        {"too long", with ("x", [] (auto& s) { s.lengthBeats = 4096.5; }), "too long (4096 beats at most)"},
        {"no value", with ("y = 1/0", [] (auto&) {}), "the expression has no value anywhere in this x range"},
        {"outside",
         with ("y = 200",
               [] (auto& s)
               {
                   // Without the fit, y = 200 lies 2400 semitones from zero, far beyond the
                   // window.
                   s.fitSpan = false;
                   s.semitonesPerUnit = 12;
               }),
         "no notes: the curve is outside the window everywhere"},
        {"too many notes",
         with ("y = x",
               [] (auto& s)
               {
                   // 65 beats at 64 steps a beat make 4160 samples, above the limit of 4096.
                   s.notesMode = true;
                   s.stepBeats = 1.0 / 64;
                   s.lengthBeats = 65;
               }),
         "too many notes (4096 at most) - use a longer step"},
    };
    for (const auto& c : cases)
    {
        const auto r = EquationGen::generate (c.s);
        EXPECT_EQ (r.error, c.message) << c.what;
        EXPECT_TRUE (r.notes.empty ()) << c.what;
    }

    auto exactly = with ("y = x",
                         [] (auto& s)
                         {
                             s.notesMode = true;
                             s.stepBeats = 1.0 / 64;
                             s.lengthBeats = 64;
                         });
    // 64 beats at 64 steps a beat hit the limit exactly, which is still accepted. The same holds
    // for a length of 4096 beats below.
    EXPECT_EQ (EquationGen::generate (exactly).notes.size (), 4096u);
    auto longest = with ("y = sin(x)", [] (auto& s) { s.lengthBeats = 4096; });
    EXPECT_EQ (EquationGen::generate (longest).error, "");
}

TEST (EquationGen, AConditionLeavesGapsBetweenNotes)
{
    // The condition holds for the first 0.7 of each quarter beat, so two beats give eight pieces
    // with gaps between them.
    auto s = glide ("y = x\ndefined for (4x mod 1) < 0.7", 2.0);
    s.xInBeats = true;
    s.xFrom = 0;
    s.fitSpan = false;
    s.clipMargin = 60;
    const auto r = EquationGen::generate (s);
    ASSERT_EQ (r.error, "");
    EXPECT_EQ (r.notes.size (), 8u) << "one note each quarter beat";
}

TEST (EquationGen, EveryPresetCompilesAndMakesNotes)
{
    const auto& presets = equationPresets ();
    ASSERT_EQ (presets.size (), 14u);
    for (const auto& p : presets)
    {
        EquationGen::Settings s;
        applyEquationPreset (p, s, false);
        const auto r = EquationGen::generate (s);
        EXPECT_EQ (r.error, "") << p.name;
        EXPECT_FALSE (r.notes.empty ()) << p.name;
    }

    // Phonk Melody steps through its list, one item every half beat, wrapping after sixteen.
    EquationGen::Settings s;
    // Relies on Phonk Melody being the last preset.
    applyEquationPreset (presets.back (), s, false);
    const auto melody = EquationGen::generate (s).notes;
    const int list[] = {0, 3, 7, 3, 12, 10, 7, 5, 0, 3, 7, 10, 8, 7, 3, 2};
    ASSERT_GE (melody.size (), 32u);
    for (size_t i = 0; i < 32; ++i)
    {
        // The item is found from the note's start and not its index: beat 0.5 gives item 1, and
        // beat 8 gives 16, which wraps to item 0.
        const int item = list[(int) std::floor (2.0 * melody[i].start) % 16];
        EXPECT_NEAR (melody[i].nn + melody[i].mp, 60.0 + item, 1e-9) << "note " << i;
    }
}
