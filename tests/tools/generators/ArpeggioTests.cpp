/*
 * Feeds small sets of held notes to buildArpeggio and checks the steps that come out. The helpers
 * build source notes and settings and reduce a result to its pitches. The tests cover note order,
 * then timing and velocity, then the exprMode values that carry a source's bend into the steps or
 * join the steps into one gliding note.
 */
#include "tools/generators/Arpeggio.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData noteAt (int pitch, double start, double length, int velocity = 90)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    n.vel = velocity;
    // The source gets an id of its own so that the -1 expected on a generated step cannot simply
    // be a copy.
    n.id = pitch;
    return n;
}

std::vector<NoteData> cMajorBar ()
{
    // The chord is listed out of pitch order, so an ascending result shows that the engine sorts
    // the held notes itself.
    return {noteAt (67, 0, 4), noteAt (60, 0, 4), noteAt (64, 0, 4)};
}

std::vector<int> pitches (const std::vector<NoteData>& notes)
{
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back (n.nn);
    return out;
}

ArpSettings pattern (int p, int octaves = 1)
{
    ArpSettings s;
    s.pattern = p;
    s.octaves = octaves;
    return s;
}
} // namespace

TEST (Arpeggio, PatternsWalkTheHeldNotes)
{
    EXPECT_TRUE (buildArpeggio ({}, ArpSettings{}).empty ());
    ArpSettings zero;
    zero.stepBeats = 0.0;
    EXPECT_TRUE (buildArpeggio (cMajorBar (), zero).empty ());

    // Four beats in steps of 0.25 make 16 notes, so the three-note cycle runs five times and
    // starts a sixth. Each note lasts 0.2, which is 0.8 of its step.
    const auto up = buildArpeggio (cMajorBar (), pattern (0));
    ASSERT_EQ (up.size (), 16u);
    EXPECT_EQ (pitches (up), (std::vector<int>{60, 64, 67, 60, 64, 67, 60, 64, 67, 60, 64, 67, 60, 64, 67, 60}));
    EXPECT_DOUBLE_EQ (up[1].start, 0.25);
    EXPECT_DOUBLE_EQ (up[1].len, 0.2);
    EXPECT_EQ (up[0].id, -1);
    const auto first = [] (const std::vector<NoteData>& notes, size_t n)
    {
        auto all = pitches (notes);
        // Taking the smaller size keeps resize from padding a short result with zeros, which would
        // look like pitches.
        all.resize (std::min (n, all.size ()));
        return all;
    };
    // On the way down neither end is repeated, so three notes make a cycle of four steps.
    EXPECT_EQ (first (buildArpeggio (cMajorBar (), pattern (2)), 8),
               (std::vector<int>{60, 64, 67, 64, 60, 64, 67, 64}));
    // This pattern takes the lowest note, then the highest, then the one between.
    EXPECT_EQ (first (buildArpeggio (cMajorBar (), pattern (4)), 6), (std::vector<int>{60, 67, 64, 60, 67, 64}));
    EXPECT_EQ (first (buildArpeggio (cMajorBar (), pattern (1)), 3), (std::vector<int>{67, 64, 60}));
    // The whole chord is repeated an octave higher before the cycle starts again.
    EXPECT_EQ (first (buildArpeggio (cMajorBar (), pattern (0, 2)), 7), (std::vector<int>{60, 64, 67, 72, 76, 79, 60}));
    EXPECT_EQ (pitches (buildArpeggio (cMajorBar (), pattern (5))), pitches (buildArpeggio (cMajorBar (), pattern (5))))
        << "a fixed seed, the same order";
    // The second octave of 126 would be 138, above the MIDI limit of 127.
    EXPECT_EQ (pitches (buildArpeggio ({noteAt (126, 0, 1)}, pattern (0, 2)))[1], 127) << "clamped, not wrapped";
}

TEST (Arpeggio, GapsSwingAccentAndTheLastStep)
{
    // Two notes with a gap between them: the pattern carries on after it.
    const auto gap = buildArpeggio ({noteAt (60, 0, 0.5), noteAt (62, 0, 0.5), noteAt (64, 1, 0.5)}, pattern (0));
    ASSERT_EQ (gap.size (), 4u);
    EXPECT_EQ (gap[2].start, 1.0);

    ArpSettings swung = pattern (0);
    swung.swing = 0.5;
    auto notes = buildArpeggio ({noteAt (60, 0, 1)}, swung);
    // Swing delays the second step by 0.5 * 0.125 = 0.0625 and takes the same amount off its
    // length, so its end does not move.
    EXPECT_DOUBLE_EQ (notes[1].start, 0.3125);
    EXPECT_DOUBLE_EQ (notes[1].len, 0.2 - 0.0625);
    swung.swing = 0.9;
    // Swing is capped at 0.66, so 0.9 gives a start of 0.3325.
    EXPECT_DOUBLE_EQ (buildArpeggio ({noteAt (60, 0, 1)}, swung)[1].start, 0.25 + 0.66 * 0.125);

    ArpSettings accent = pattern (0);
    accent.velocityMode = 2;
    for (const auto& n : buildArpeggio ({noteAt (60, 0, 1, 110)}, accent))
        EXPECT_EQ (n.vel, 127) << "one held note: every step starts its cycle";
    accent.velocityMode = 1;
    // With this mode the step has velocity 100, whatever the 110 of the source.
    EXPECT_EQ (buildArpeggio ({noteAt (60, 0, 1, 110)}, accent)[0].vel, 100);

    ArpSettings longGate = pattern (0);
    longGate.gate = 1.0;
    // Steps start at 0, 0.25 and 0.5. The full gate asks for 0.25, but only 0.1 is left for the
    // third.
    const auto tail = buildArpeggio ({noteAt (60, 0, 0.6)}, longGate);
    ASSERT_EQ (tail.size (), 3u);
    EXPECT_NEAR (tail.back ().len, 0.1, 1e-12) << "the last step ends at the span's end";
}

TEST (Arpeggio, SliceHoldAndGlide)
{
    auto bent = noteAt (60, 0, 1);
    bent.PP = {{0.0, 0.0}, {1.0, 2.0}};
    bent.prEd = true;
    ArpSettings slice = pattern (0);
    slice.exprMode = 1;
    const auto sliced = buildArpeggio ({bent}, slice);
    ASSERT_EQ (sliced.size (), 4u);
    EXPECT_EQ (sliced[1].PP.size (), 9u);
    // Step 1 begins a quarter of the way through a bend from 0 to 2, hence 0.5.
    EXPECT_NEAR (sliced[1].PP[0].p, 0.5, 1e-9) << "the part of the bend under the step";
    EXPECT_EQ (sliced[1].PressP.size (), 9u);
    EXPECT_TRUE (sliced[1].prEd);
    EXPECT_FALSE (sliced[1].slEd);
    const auto flat = buildArpeggio ({noteAt (60, 0, 1)}, slice);
    EXPECT_TRUE (flat[0].PP.empty ()) << "a flat source yields a flat note";

    slice.exprMode = 2;
    const auto held = buildArpeggio ({bent}, slice);
    // Slicing would end this step at 0.7 of the source with a bend of about 1.4. Here it reaches
    // the full 2.0.
    EXPECT_NEAR (held[2].PP.back ().p, 2.0, 1e-9) << "the whole source squeezed into each step";

    ArpSettings glide = pattern (0);
    glide.exprMode = 3;
    const auto line = buildArpeggio (cMajorBar (), glide);
    ASSERT_EQ (line.size (), 1u);
    // The integer division drops the half from 63.5, so the curve has to start at 60 - 63 = -3.
    EXPECT_EQ (line[0].nn, 63) << "(60 + 67) / 2";
    EXPECT_EQ (line[0].start, 0.0);
    EXPECT_EQ (line[0].len, 4.0);
    EXPECT_EQ (line[0].PP.front ().t, 0.0);
    EXPECT_EQ (line[0].PP.back ().t, 1.0);
    EXPECT_NEAR (line[0].PP.front ().p, -3.0, 1e-9);
    for (size_t i = 1; i < line[0].PP.size (); ++i)
        EXPECT_GT (line[0].PP[i].t, line[0].PP[i - 1].t);
    const auto single = buildArpeggio ({noteAt (60, 0, 0.25)}, glide);
    ASSERT_EQ (single.size (), 1u);
    EXPECT_LE (single[0].PP.size (), 3u);
    for (const auto& pt : single[0].PP)
        EXPECT_EQ (pt.p, 0.0) << "one pitch, no bends: the curve stays at 0";
}
