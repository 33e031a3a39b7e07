/*
 * Runs the arpeggio, unison, ramp and chop engines beside a Python implementation and compares the
 * numbers. Each test collects its cases in a JSON array, sends them to the script in one process
 * and reads back an array of results. Results are matched to cases by position alone, so cases
 * must be compared in the order in which they were added. The small helpers build the JSON values
 * and the curves used on both sides.
 */
#include "model/CurveMath.h"
#include "settings/SafeJson.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/ChopSlices.h"
#include "tools/generators/Ramp.h"
#include "tools/generators/Unison.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// The engines against independent numpy evaluations (tests/tools/generators/scripts/engine_reference.py).
juce::var runReference (const juce::Array<juce::var>& cases)
{
    // The object is handed to a juce::var in the write call below, which then owns it.
    auto* job = new juce::DynamicObject ();
    job->setProperty ("cases", cases);
    // The file is deleted when this function returns, so the script has to finish before then.
    const juce::TemporaryFile input (".json");
    // Fifteen decimals keep rounding in the text far below the tolerances of the tests. If the
    // file cannot be written, the empty result is caught by the caller's isArray check.
    if (! input.getFile ().replaceWithText (toJsonText (juce::var (job), true, 15)))
        return {};
    const auto script =
        juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/tools/generators/scripts/engine_reference.py");
    juce::ChildProcess python;
    if (! python.start (
            juce::StringArray{"/usr/bin/python3", script.getFullPathName (), input.getFile ().getFullPathName ()}))
        return {};
    // Output is collected before the wait, since a long answer could fill the pipe and hold the
    // script up. It also serves as the failure text when the script reports an error.
    const auto output = python.readAllProcessOutput ();
    python.waitForProcessToFinish (30000);
    juce::var result;
    // The output is parsed only after a clean exit. ADD_FAILURE records the problem but does not
    // leave the function, so the caller still has to check what it gets.
    if (python.getExitCode () != 0 || parseJsonSafely (output, result).failed ())
        ADD_FAILURE () << output;
    return result;
}

// The nested braces in the tests become nested JSON objects through this helper. The keys have to
// match the names the script looks up.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject ();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o);
}

// Each pair becomes an inner array of two numbers, so {{0.5, 0.9}} is sent as [[0.5, 0.9]].
juce::var pairs (std::initializer_list<std::pair<double, double>> list)
{
    juce::Array<juce::var> out;
    for (const auto& [a, b] : list)
        out.add (juce::Array<juce::var>{a, b});
    return out;
}

// Only time and value are set. The other fields keep their defaults, which is why a pair of
// numbers is enough to describe a point to the script.
std::vector<AutomationPoint> curve (std::initializer_list<std::pair<double, double>> list)
{
    std::vector<AutomationPoint> out;
    for (const auto& [t, v] : list)
    {
        AutomationPoint p;
        p.t = t, p.v = v;
        out.push_back (p);
    }
    return out;
}

juce::Array<juce::var> sampleTimes ()
{
    // 41 times from 0 to 1 in steps of 0.025.
    juce::Array<juce::var> times;
    for (int i = 0; i <= 40; ++i)
        times.add (i / 40.0);
    return times;
}

NoteData noteAt (int pitch, double start, double length, int velocity)
{
    NoteData n;
    n.nn = pitch, n.start = start, n.len = length, n.vel = velocity;
    return n;
}
} // namespace

TEST (EngineReference, ArpeggiosAgreeWithNumpyIncludingTheSeededRandomPattern)
{
    // The held chord changes on the way: 64 joins at beat 1 and leaves at 3, nothing sounds from 4
    // to 6, then 72 sounds alone. The notes are also out of pitch order and have different
    // velocities.
    const std::vector<NoteData> notes{noteAt (67, 0, 4, 90), noteAt (60, 0, 4, 70), noteAt (64, 1, 2, 110),
                                      noteAt (72, 6, 1.5, 50)};
    struct Case
    {
        int pattern, octaves, noteType, velocityMode, seed;
        double step, gate, swing;
    };
    // The columns follow the struct: pattern, octaves, noteType, velocityMode, seed, step, gate,
    // swing. Patterns 0 to 5 all occur. Pattern 5 is the random one and runs with two seeds, so
    // the script has to reproduce the same random sequence. The swing of 0.9 lies above the
    // engine's cap of 0.66.
    const Case cases[] = {{0, 1, 0, 0, 42, 0.25, 0.8, 0.0},   {1, 2, 2, 1, 42, 0.25, 0.5, 0.3},
                          {2, 3, 1, 2, 42, 0.125, 1.0, 0.5},  {3, 1, 0, 0, 42, 0.5, 0.05, 0.9},
                          {4, 2, 0, 2, 42, 0.25, 0.8, 0.2},   {5, 1, 0, 0, 42, 0.25, 0.8, 0.0},
                          {5, 4, 2, 2, 42, 0.0625, 0.7, 0.4}, {5, 2, 0, 0, 7, 0.25, 0.8, 0.0}};
    juce::Array<juce::var> jobs;
    for (const auto& c : cases)
    {
        juce::Array<juce::var> input;
        for (const auto& n : notes)
            input.add (object ({{"pitch", n.nn}, {"start", n.start}, {"length", n.len}, {"velocity", n.vel}}));
        // A field added to the settings has to be added here and in the assignments below, or the
        // two sides compute different cases.
        jobs.add (object ({{"engine", "arp"},
                           {"notes", input},
                           {"settings", object ({{"stepBeats", c.step},
                                                 {"noteType", c.noteType},
                                                 {"gate", c.gate},
                                                 {"pattern", c.pattern},
                                                 {"octaves", c.octaves},
                                                 {"velocityMode", c.velocityMode},
                                                 {"swing", c.swing},
                                                 {"seed", c.seed}})}}));
    }
    const auto reference = runReference (jobs);
    ASSERT_TRUE (reference.isArray ());
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        ArpSettings s;
        s.stepBeats = c.step, s.noteType = c.noteType, s.gate = c.gate, s.pattern = c.pattern;
        s.octaves = c.octaves, s.velocityMode = c.velocityMode, s.swing = c.swing, s.seed = c.seed;
        const auto built = buildArpeggio (notes, s);
        const auto* expected = reference[i].getArray ();
        ASSERT_NE (expected, nullptr);
        // The counts must agree before the loop, because it indexes the built notes by the
        // script's length.
        ASSERT_EQ ((int) built.size (), expected->size ()) << "case " << i;
        for (int k = 0; k < expected->size (); ++k)
        {
            const auto& e = (*expected)[k];
            // Pitch and velocity are whole numbers and must match exactly. Start and length may
            // differ by rounding.
            EXPECT_EQ (built[(size_t) k].nn, (int) e["pitch"]) << "case " << i << " step " << k;
            EXPECT_NEAR (built[(size_t) k].start, (double) e["start"], 1e-9) << "case " << i << " step " << k;
            EXPECT_NEAR (built[(size_t) k].len, (double) e["length"], 1e-9) << "case " << i << " step " << k;
            EXPECT_EQ (built[(size_t) k].vel, (int) e["velocity"]) << "case " << i << " step " << k;
        }
    }
}

TEST (EngineReference, UnisonRampAndChopAgreeWithNumpy)
{
    const auto times = sampleTimes ();
    struct UnisonCase
    {
        int voices;
        double detune;
        std::vector<AutomationPoint> depth;
    };
    // The first two cases have no depth curve, the others have one that changes along the note.
    const UnisonCase unisons[] = {{3, 2.0, {}},
                                  {4, 0.5, {}},
                                  {9, 1.0, curve ({{0, 0}, {1, 1}})},
                                  {5, 3.0, curve ({{0, 1}, {0.3, 0.2}, {1, 1.5}})}};
    struct RampCase
    {
        double time, length, depth, factor;
        bool atEnd;
        std::vector<AutomationPoint> shape;
    };
    // The third ramp is longer than its note, 3.0 against 2.0, and the last has a factor of 0.
    // Both ends of the note and both empty and drawn shapes are covered.
    const RampCase ramps[] = {{1.0, 4.0, 12.0, 1.0, false, {}},
                              {0.5, 2.0, 7.0, 0.5, true, {}},
                              {3.0, 2.0, 24.0, 1.0, false, curve ({{0, -1}, {0.5, 0.5}, {1, 0}})},
                              {0.25, 4.0, 12.0, 0.0, true, curve ({{0, 1}, {1, 0}})}};
    struct ChopCase
    {
        int mode, slices;
        double rate;
        std::vector<AutomationPoint> speed;
    };
    const ChopRhythm offBeat{"Off-Beat", 4.0, {{0.5, 0.9}, {1.5, 1.9}, {2.5, 2.9}, {3.5, 3.9}}};
    // The first three cases cut by slice count and speed, one of them with a speed starting at 0.
    // The other four lay the rhythm at rates from 1 to 8, where 8 passes of 4 hits stay far below
    // the limit on hits.
    const ChopCase chops[] = {{0, 4, 1.0, curve ({{0, 1}, {1, 1}})},
                              {0, 7, 1.0, curve ({{0, 0}, {1, 1}})},
                              {0, 12, 1.0, curve ({{0, 4}, {0.5, 0.2}, {1, 2}})},
                              {1, 4, 1.0, curve ({{0, 1}, {1, 1}})},
                              {1, 4, 1.5, curve ({{0, 1}, {1, 1}})},
                              {1, 4, 2.0, curve ({{0, 0.2}, {1, 1.8}})},
                              {1, 4, 8.0, curve ({{0, 0}, {1, 0}})}};

    // Turns points back into the [t, v] pairs the script reads. Handles are not sent, so the
    // curves in these cases should leave them at their defaults.
    auto asVar = [] (const std::vector<AutomationPoint>& points)
    {
        juce::Array<juce::var> out;
        for (const auto& p : points)
            out.add (juce::Array<juce::var>{p.t, p.v});
        return juce::var (out);
    };
    // Unison, ramp and chop jobs share one array, so a single Python run answers them all.
    juce::Array<juce::var> jobs;
    for (const auto& c : unisons)
        jobs.add (object ({{"engine", "unison"},
                           {"voices", c.voices},
                           {"detune", c.detune},
                           {"depth", asVar (c.depth)},
                           {"times", times}}));
    for (const auto& c : ramps)
        jobs.add (object (
            {{"engine", "ramp"},
             {"length", c.length},
             {"factor", c.factor},
             {"times", times},
             {"settings",
              object ({{"time", c.time}, {"depth", c.depth}, {"atEnd", c.atEnd}, {"shape", asVar (c.shape)}})}}));
    // The hits are written out again here, so they have to stay equal to those of offBeat above.
    for (const auto& c : chops)
        jobs.add (object ({{"engine", "chop"},
                           {"mode", c.mode},
                           {"slices", c.slices},
                           {"rate", c.rate},
                           {"speed", asVar (c.speed)},
                           {"lengthBeats", offBeat.lengthBeats},
                           {"hits", pairs ({{0.5, 0.9}, {1.5, 1.9}, {2.5, 2.9}, {3.5, 3.9}})}}));
    const auto reference = runReference (jobs);
    ASSERT_TRUE (reference.isArray ());
    // One counter runs through all three loops, which must keep the order of the jobs: results 0
    // to 3 are unisons, 4 to 7 ramps and 8 to 14 chops.
    int index = 0;

    for (const auto& c : unisons)
    {
        const auto& expected = reference[index++];
        // The source note has no curve of its own, so what the voices carry is the detune shaped
        // by the depth.
        const auto voices = buildUnisonVoices (noteAt (60, 0, 4, 100), c.voices, c.detune, c.depth);
        const auto offsets = unisonDetuneOffsets (c.voices, c.detune);
        // The number of voices is taken from the script's answer and not from the number asked
        // for. Both sizes are asserted because the loop indexes both lists.
        ASSERT_EQ ((int) offsets.size (), expected["offsets"].size ());
        ASSERT_EQ (voices.size (), offsets.size ());
        for (size_t v = 0; v < offsets.size (); ++v)
        {
            EXPECT_NEAR (offsets[v], (double) expected["offsets"][(int) v], 1e-12) << c.voices << " voices";
            for (int k = 0; k < times.size (); ++k)
                EXPECT_NEAR (evaluatePitchCurve (voices[v].PP, (double) times[k]),
                             (double) expected["curves"][(int) v][k], 1e-9)
                    << c.voices << " voices, voice " << v << " at " << (double) times[k];
        }
    }

    for (const auto& c : ramps)
    {
        const auto& expected = reference[index++];
        RampSettings s;
        s.time = c.time, s.depth = c.depth, s.atEnd = c.atEnd, s.shape = c.shape;
        // The input span has a length but no points, so the output curve holds the ramp alone.
        PitchCurveSpan in;
        in.length = c.length;
        const auto out = applyRampToPitchCurve (in, s, c.factor);
        for (int k = 0; k < times.size (); ++k)
            EXPECT_NEAR (evaluatePitchCurve (out.points, (double) times[k]), (double) expected["values"][k], 1e-9)
                << "ramp of " << c.time << " at " << (double) times[k];
    }

    for (const auto& c : chops)
    {
        const auto& expected = reference[index++];
        ChopSliceSettings s;
        s.mode = c.mode, s.slices = c.slices, s.rate = c.rate, s.speedCurve = c.speed;
        s.rhythms = {offBeat};
        // Only one result fits each mode: mode 0 is compared by its boundaries, the rhythm mode by
        // the start and end of each hit.
        if (c.mode == 0)
        {
            const auto boundaries = s.sliceBoundaries ();
            ASSERT_EQ ((int) boundaries.size (), expected["boundaries"].size ()) << c.slices << " slices";
            for (size_t k = 0; k < boundaries.size (); ++k)
                EXPECT_NEAR (boundaries[k], (double) expected["boundaries"][(int) k], 1e-9) << c.slices << " slices";
        }
        else
        {
            const auto slices = s.rhythmSlices ();
            ASSERT_EQ ((int) slices.size (), expected["pairs"].size ()) << "rate " << c.rate;
            for (size_t k = 0; k < slices.size (); ++k)
            {
                EXPECT_NEAR (slices[k].first, (double) expected["pairs"][(int) k][0], 1e-9) << "rate " << c.rate;
                EXPECT_NEAR (slices[k].second, (double) expected["pairs"][(int) k][1], 1e-9) << "rate " << c.rate;
            }
        }
    }
}

} // namespace quirkstave
