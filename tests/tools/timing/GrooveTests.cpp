/*
 * Checks groove timing at three levels: the mapping of a single beat and its inverse, the offset
 * of a single step, and the change made to a list of notes. The beat mapping is compared with the
 * same formula run in python, then with values worked out by hand. Settings come from swing () and
 * are altered where a test needs an accent, a tail or a template. Notes are changed in place, so
 * the second, inverting call works on the result of the first.
 */
#include "tools/timing/Groove.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// Switches the groove on and leaves the fields not named here at their defaults; a test changes
// amount, accent, tail or template afterwards when it needs another value.
GrooveSettings swing (float amount, int division = 4, float tighten = 0.0f)
{
    GrooveSettings g;
    g.on = true;
    g.swing = amount;
    g.division = division;
    g.tighten = tighten;
    return g;
}

NoteData noteAt (double start, double length, int velocity = 100)
{
    NoteData n;
    n.start = start;
    n.len = length;
    n.vel = velocity;
    return n;
}
} // namespace

TEST (Groove, InactiveGroovesChangeNothing)
{
    GrooveSettings off = swing (1.0f);
    off.on = false;
    GrooveSettings noAmount = swing (1.0f);
    // A tiny amount instead of zero shows that isActive () has a dead zone; the swing below gets
    // the same value.
    noAmount.amount = 0.00005f;
    GrooveSettings nothing = swing (0.00005f);
    for (const auto& g : {off, noAmount, nothing})
    {
        EXPECT_FALSE (g.isActive ());
        // Compared exactly, because an inactive groove has to hand the beat back untouched and not
        // recompute it with a rounding error.
        EXPECT_EQ (grooveWarpBeat (0.25, g), 0.25);
        EXPECT_EQ (grooveUnwarpBeat (0.3, g), 0.3);
        std::vector<NoteData> notes{noteAt (0.25, 1.0)};
        applyGrooveToNotes (notes, g, false);
        EXPECT_EQ (notes[0].start, 0.25);
    }
    GrooveSettings accentOnly = swing (0.0f);
    accentOnly.accent = 0.5f;
    EXPECT_TRUE (accentOnly.isActive ()) << "an accent-only groove is active though it moves nothing";
    GrooveSettings templated = swing (0.0f);
    templated.templateOffsets = {0.0, 0.2};
    EXPECT_TRUE (templated.isActive ());
}

TEST (Groove, WarpMatchesAPythonTranscriptionAndUnwarpsBack)
{
    struct Case
    {
        float swing, tighten;
        int division;
    };
    // Division 0 is among the cases because both sides must treat it as 1; python does so with
    // max(int(dv),1).
    const Case grooves[] = {{1.0f, 0.0f, 4}, {-1.0f, 0.0f, 4}, {0.6f, 1.0f, 2}, {1.5f, 0.35f, 4}, {0.3f, 0.0f, 0}};
    // The negative beats need floor, not truncation: -0.1 at division 4 is -0.4 steps, which is
    // step -1 with fraction 0.6.
    const double beats[] = {0.0, 0.1, 0.25, 0.375, 0.5, 0.61, 1.0, 1.3, -0.1, -0.37, 7.77};
    juce::String input;
    for (const auto& c : grooves)
        for (const double b : beats)
            input << c.swing << " " << c.tighten << " " << c.division << " " << juce::String (b, 17) << "\n";
    const auto file = juce::File::createTempFile (".txt");
    file.replaceWithText (input);
    juce::ChildProcess python;
    // A step boundary moves by its own offset, and a beat between two boundaries by a blend of
    // both. With swing 1, division 4 and no tighten, beat 0.1 is step 0 with fraction 0.4; the
    // next offset is 1/3, so the result is (0.4 + 0.4 / 3) * 0.25 = 0.1333.
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c",
                                                 "import math,sys\n"
                                                 "def T(f,t):\n"
                                                 "    if t<=0.0001: return f\n"
                                                 "    c=1+2.4*min(max(t,0),1); d=math.tanh(c/2)\n"
                                                 "    return f if d<1e-9 else 0.5+math.tanh((f-0.5)*c)/(2*d)\n"
                                                 "for line in open(sys.argv[1]):\n"
                                                 "    sw,ti,dv,x=map(float,line.split()); q=1/max(int(dv),1)\n"
                                                 "    off=lambda i: sw/3 if i%2 else 0.0\n"
                                                 "    s=math.floor(x/q); f=x/q-s\n"
                                                 "    print('%.15f' % ((s+f+off(s)+T(f,ti)*(off(s+1)-off(s)))*q))",
                                                 file.getFullPathName ()}));
    // Waits for python to finish, so the input file can be deleted right afterwards.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    file.deleteFile ();
    // Has to hold before the loop: out of range, a StringArray gives an empty string, which would
    // read as 0 and disguise a failed python run as wrong timing.
    ASSERT_EQ (lines.size (), (int) (std::size (grooves) * std::size (beats)));
    int line = 0;
    // Same nesting as when the input was written, since the running line number is the only link
    // between an output and its case.
    for (const auto& c : grooves)
    {
        const auto g = swing (c.swing, c.division, c.tighten);
        // The float fields as the record holds them, like python's parse of the same text.
        for (const double b : beats)
        {
            const double warped = grooveWarpBeat (b, g);
            EXPECT_NEAR (warped, lines[line++].getDoubleValue (), 1e-6) << c.swing << " " << b;
            // The allowance scales with the step: two parts in 2^24 of it, about 3e-8 beat at
            // division 4.
            EXPECT_NEAR (grooveUnwarpBeat (warped, g), b, g.stepLength () / (1 << 24) * 2) << c.swing << " " << b;
        }
    }
}

TEST (Groove, StepsAndTheTensionCurve)
{
    const auto g = swing (1.0f);
    EXPECT_NEAR (grooveWarpBeat (0.25, g), 1.0 / 3.0, 1e-12);
    EXPECT_EQ (grooveWarpBeat (0.5, g), 0.5);
    EXPECT_NEAR (grooveWarpBeat (0.375, g), 0.375 + 0.25 / 6.0, 1e-12) << "half-way between the boundaries";
    EXPECT_NEAR (grooveWarpBeat (0.25, swing (-1.0f)), 0.25 - 0.25 / 3.0, 1e-12) << "negative swing is early";
    // In C++ -1 % 2 is -1, so a parity test against 1 would miss this step.
    EXPECT_NEAR (grooveStepOffset (-1, g), 1.0 / 3.0, 1e-12) << "-1 is odd";
    EXPECT_NEAR (grooveTensionCurve (0.25, 1.0f), 0.13, 0.01) << "about 13 % at a quarter with tighten 1";
    EXPECT_EQ (grooveTensionCurve (0.25, 0.0f), 0.25);
    EXPECT_EQ (swing (1.0f, 0).stepLength (), 1.0);
    EXPECT_EQ (swing (1.0f, -3).stepLength (), 1.0);

    // Swing 0.3, amount 1, division 2: the step start moves by a tenth of a half beat.
    const auto light = swing (0.3f, 2);
    EXPECT_NEAR (grooveWarpBeat (0.5, light), 0.55, 1e-7);
    // Half-way through step 0, half of step 1's offset applies: 0.5 * 0.1 step * 0.5 beat = 0.025
    // beat.
    EXPECT_NEAR (grooveWarpBeat (0.25, light), 0.275, 1e-7);
    EXPECT_EQ (grooveWarpBeat (1.0, light), 1.0);

    // A template cycles over its entries, and the step count over the cycle.
    GrooveSettings t = swing (0.0f, 4);
    t.templateOffsets = {0.0, 0.1, -0.2};
    t.amount = 0.5f;
    t.cycleBeats = 1.0; // four steps
    EXPECT_NEAR (grooveStepOffset (1, t), 0.05, 1e-12);
    EXPECT_NEAR (grooveStepOffset (2, t), -0.1, 1e-12);
    EXPECT_NEAR (grooveStepOffset (3, t), 0.0, 1e-12) << "template[3 mod 3]";
    // The cycle is taken first: 5 mod 4 is 1, giving 0.1 * 0.5. Without it, 5 mod 3 would pick the
    // third entry and give -0.1.
    EXPECT_NEAR (grooveStepOffset (5, t), 0.05, 1e-12) << "step 5 is step 1 of the next cycle";
    EXPECT_NEAR (grooveStepOffset (-3, t), 0.05, 1e-12);
}

TEST (Groove, NotesTakeTheGrooveAndGiveItBack)
{
    auto g = swing (1.0f);
    g.accent = 1.0f;
    std::vector<NoteData> notes{noteAt (0.25, 0.25, 120), noteAt (0.5, 1.0, 100), noteAt (0.75, 0.001, 90)};
    g.tail = 0.0f;
    applyGrooveToNotes (notes, g, false);
    EXPECT_NEAR (notes[0].start, 1.0 / 3.0, 1e-12);
    EXPECT_EQ (notes[0].vel, 127);
    EXPECT_NEAR (notes[0].len, 0.25 - 1.0 / 12.0, 1e-12) << "with tail 0 the end stays";
    EXPECT_EQ (notes[1].vel, 100) << "even steps are never accented";
    EXPECT_EQ (notes[1].start, 0.5);
    // Step 3 is odd and starts 1/12 beat later; with the end held, 0.001 beat would turn negative.
    EXPECT_EQ (notes[2].len, 0.001) << "a length that would vanish stays";
    applyGrooveToNotes (notes, g, true);
    EXPECT_NEAR (notes[0].start, 0.25, 1e-7);
    // Undoing starts from the stored 127, so the original 120 cannot come back.
    EXPECT_EQ (notes[0].vel, 99) << "the clamp is not undone";
    EXPECT_NEAR (notes[0].len, 0.25, 1e-7);

    std::vector<NoteData> early{noteAt (0.05, 1.0)};
    GrooveSettings t = swing (0.0f);
    // A single entry applies to even and odd steps alike: -0.5 step is -0.125 beat, which would
    // put 0.05 at -0.075.
    t.templateOffsets = {-0.5};
    applyGrooveToNotes (early, t, false);
    EXPECT_EQ (early[0].start, 0.0) << "a grooved start before beat 0 is clamped";
}
