/*
 * Drives a synth's settings through XML and back, and checks what the reader does with missing,
 * out-of-range, damaged or oversized input. Most checks set up a synth or a bare element, call
 * readParamsXml, then look at the getters or at the text a synth writes afterwards. The bisWave
 * attribute is the entry condition: without it a read returns false, so even the smallest test
 * element carries one. Wavetable and curve texts are also tested directly through their own
 * encode, decode and count functions.
 */
#include "instruments/BuiltInSynth.h"
#include "instruments/SynthSketch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// A positive handle bends one side of each point in x and the other in y, with opposite signs, and
// marks the point broken. Reading back a swapped or lost handle then changes the written text.
std::vector<PitchPoint> curve (std::initializer_list<std::pair<double, double>> points, double handle = 0.0)
{
    std::vector<PitchPoint> out;
    for (auto [t, p] : points)
    {
        PitchPoint pt;
        pt.t = t;
        pt.p = p;
        pt.hox = handle;
        pt.hiy = -handle;
        pt.broken = handle > 0.0;
        out.push_back (pt);
    }
    return out;
}

// Two synths are compared through this text, so the comparison covers exactly what writeParamsXml
// puts out.
juce::String written (const BuiltInSynth& synth)
{
    juce::XmlElement root ("SKETCH");
    synth.writeParamsXml (root);
    return root.toString ();
}

// Gives the settings values that are easy to tell apart, with the two oscillators set differently,
// so that a value stored under the wrong name or index shows up. Many are binary fractions such as
// 0.0625, which short decimal text holds exactly.
void makeUnusualPatch (BuiltInSynth& s)
{
    s.setWaveform (3, 0);
    s.setOctave (-2);
    s.setSemitone (5);
    s.setUnison (7, 0);
    s.setDetune (33.5, 0);
    s.setLevel (-3.25f);
    s.setAttack (0.125);
    s.setHold (0.0625);
    s.setDecay (1.5);
    s.setSustain (0.375);
    s.setRelease (0.875);
    s.setFilterEnabled (true);
    s.setFilterType (6);
    s.setFilterCutoff (1234.5);
    s.setFilterResonance (0.625);
    s.setFilterDrive (0.25);
    s.setPhase (0.125);
    s.setPhaseRandom (0.5);
    s.setTuning (432.0);
    s.setWidth (0.375, 0);
    s.setBlend (0.125, 0);
    s.setPressureToCutoff (0.75);
    s.setSlideToCutoff (0.25);
    s.setFilterMix (0.875);
    s.setGlide (0.25);
    s.setPan (-0.5);
    s.setFilterEnvAmount (-2.5);
    s.setFilterEnvAttack (0.5);
    s.setFilterEnvDecay (0.75);
    s.setFilterEnvSustain (0.25);
    s.setFilterEnvRelease (1.25);
    s.setVelocityAmount (0.5);
    s.setVelocityToCutoff (2.5);
    s.setPressureCurve (2.0);
    s.setSlideCurve (0.5);
    s.setVelocityCurve (3.0);
    s.setReleaseCurve (2.5);
    // Routes are addressed in the order they were added, so both must exist before index 1 gets
    // its curve and index 0 is switched off.
    s.addModRoute (8, 0, 0.5, true);
    s.addModRoute (5, 120, -0.75, false);
    s.setModRouteCurve (1, curve ({{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}}, 0.1));
    s.setModRouteEnabled (0, false);
    s.addEffect (0, 0);
    s.addEffect (1, 4);
    // Five decimals on purpose: the text keeps four, so this comes back as 0.3333.
    s.effectSlot (1, 0)->params[3] = 0.33333f;
    s.effectSlot (1, 0)->preset = 3;
    s.effectSlot (0, 0)->enabled = false;
    // Called once, after the last direct write to the slots.
    s.publishEffects ();
    s.setMacro (2, 0.625);
    s.setMacroName (1, "Brightness");
    s.loadFactoryWavetable (11, 0);
    s.setWavetablePosition (0.375, 0);
    s.setUnisonMode (2, 0);
    s.setUnisonStack (6, 0);
    for (int i = 0; i < 4; ++i)
    {
        s.setLfoShape (i + 1, i);
        s.setLfoSync (i % 2 == 0, i);
        s.setLfoRate (0.5 + i, i);
        s.setLfoDivision (i + 2, i);
        s.setLfoRetrigger (i % 2 == 1, i);
        s.setLfoPhase (0.125 * i, i);
        s.setLfoMode (i % 2, i);
        s.setLfoSmooth (0.25 * i, i);
        // For i = 3 the middle point lands on t = 1.0, the same time as the last point, so the
        // round trip also covers two points at one time.
        s.setLfoShapePoints (curve ({{0.0, -0.5}, {0.25 * (i + 1), 0.75}, {1.0, 0.0}}), i);
    }
    s.setExpressionCurve (1, curve ({{0.0, 0.1}, {1.0, 0.9}}));
    s.setOscillatorEnabled (true, 1);
    s.setOscillatorLevel (0.625, 1);
    s.setOscillatorPan (0.25, 0);
    s.setOscillatorTuning (1, -1, 7, 12.5);
    s.loadFactoryWavetable (4, 1);
    s.setWavetablePosition (0.75, 1);
    s.setUnison (3, 1);
    s.setDetune (12.0, 1);
    s.setBlend (0.5, 1);
    s.setWidth (0.25, 1);
    s.setOscillatorFalloff (0.5, 1);
    s.setOscillatorPhase (0.25, 0);
    s.setOscillatorPhaseRandom (0.75, 1);
    s.setShapeMode (5, 0);
    s.setShapeAmount (0.5, 0);
    s.setCrossMode (1, 1);
    s.setCrossAmount (0.25, 1);
    s.setUnisonMode (3, 1);
    s.setUnisonStack (8, 1);
    s.setSub (true, 2, -2, 0.75);
    s.setNoise (true, 2, 0.125);
    s.setFilterRoute (5);
    s.setSubPan (0.5);
    s.setNoisePan (-0.25);
    s.setWavetableSpread (0.5, 0);
    s.setWavetableSpread (0.25, 1);
    s.setFilterKeyTrack (0.75);
}

// Attributes that are not listed are absent from the element, which lets a test see how the reader
// treats a missing one.
std::unique_ptr<juce::XmlElement> rootWith (std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto root = std::make_unique<juce::XmlElement> ("SKETCH");
    for (auto [name, value] : attributes)
        root->setAttribute (name, value);
    return root;
}
} // namespace

// Equal text alone would not reveal a setting dropped by both writes, so the checks after it read
// some values from the copy itself.
TEST (SynthSketch, WritingThenReadingReproducesEverySetting)
{
    BuiltInSynth source;
    makeUnusualPatch (source);
    const auto first = written (source);

    // Parsing the text again, instead of handing over the element, brings escaping and number
    // formatting into the test.
    auto xml = juce::parseXML (first);
    ASSERT_NE (xml, nullptr);
    BuiltInSynth copy;
    ASSERT_TRUE (copy.readParamsXml (*xml));
    EXPECT_EQ (written (copy), first);

    EXPECT_EQ (copy.modRoutes ().size (), 2u);
    EXPECT_FALSE (copy.modRoutes ()[0].enabled);
    EXPECT_TRUE (copy.modRoutes ()[1].hasCurve);
    // The tolerance is finer than the 0.00003 between 0.33333 and 0.3333, so a fifth decimal would
    // fail here too.
    EXPECT_NEAR (copy.effectChains ()[1][0].params[3], 0.3333f, 1e-6) << "effect parameters keep 4 decimals";
    EXPECT_EQ (copy.effectChains ()[1][0].preset, 3);
    EXPECT_EQ (copy.macroName (1), "Brightness");
    // The loaded table names the oscillator, although setWaveform chose a basic shape for it
    // earlier.
    EXPECT_EQ (copy.waveName (0), "Drawbars");
    EXPECT_EQ (copy.waveName (1), "FM Bell");
}

TEST (SynthSketch, MissingWaveChangesNothing)
{
    BuiltInSynth synth;
    makeUnusualPatch (synth);
    const auto before = written (synth);
    juce::XmlElement root ("SKETCH");
    synth.writeParamsXml (root);
    // The other attributes, the routes and the effects are still there, so a reader that applied
    // them before noticing the gap would be caught.
    root.removeAttribute ("bisWave");
    BuiltInSynth fresh;
    EXPECT_FALSE (fresh.readParamsXml (root));
    EXPECT_EQ (written (fresh), written (BuiltInSynth ()));
    // Writing a second time must give the same text, so saving does not alter the synth.
    EXPECT_EQ (written (synth), before);
}

// The element holds nothing but the wave. The route added beforehand survives, while the effect
// chain comes out empty.
TEST (SynthSketch, RoutesStayWithoutTheirElementButEffectsAreAlwaysReplaced)
{
    BuiltInSynth synth;
    synth.addModRoute (4, 3, 0.5, false);
    synth.addEffect (1, 4);
    auto root = rootWith ({{"bisWave", "1"}});
    ASSERT_TRUE (synth.readParamsXml (*root));
    EXPECT_EQ (synth.modRoutes ().size (), 1u);
    EXPECT_TRUE (synth.effectChains ()[1].empty ());
}

TEST (SynthSketch, ReadValuesAreClampedAndNonNumbersGiveDefaults)
{
    // Out-of-range numbers move to the nearest limit: filter type -3 becomes 0 and 12 becomes 9.
    // Infinity is not clamped but takes the default, as nan does, hence 440 for both. In the names
    // the first LFO has no number, so bisL3Div belongs to index 2.
    const struct
    {
        const char* name;
        // Null leaves the attribute out altogether, which is a different case from an empty text.
        const char* value;
        // Returning double lets integer and floating-point settings share one table.
        std::function<double (const BuiltInSynth&)> read;
        double expected;
    } cases[] = {
        {"bisTune", "", [] (const BuiltInSynth& s) { return s.tuning (); }, 400.0},
        {"bisTune", "nan", [] (const BuiltInSynth& s) { return s.tuning (); }, 440.0},
        {"bisTune", "inf", [] (const BuiltInSynth& s) { return s.tuning (); }, 440.0},
        {"bisFiltType", "-3", [] (const BuiltInSynth& s) { return s.getSettings ().filterType.load (); }, 0.0},
        {"bisFiltType", "12", [] (const BuiltInSynth& s) { return s.getSettings ().filterType.load (); }, 9.0},
        {"bisLfoMode", "2", [] (const BuiltInSynth& s) { return s.lfoSettings (0).mode; }, 1.0},
        {"bisL3Div", "15", [] (const BuiltInSynth& s) { return s.lfoSettings (2).division; }, 10.0},
        {"bisDetune", "nan", [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].detuneCents.load (); }, 25.0},
        {"bisSubOct", "-5", [] (const BuiltInSynth& s) { return s.subOctave (); }, -4.0},
        {"bisUnison", "40", [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].unisonCount.load (); }, 16.0},
        {"bisPressCut", nullptr, [] (const BuiltInSynth& s) { return s.getSettings ().pressureToCutoff.load (); }, 1.0},
        {"bisAPhaseRand", nullptr, [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].phaseRandom.load (); },
         0.0},
        {"bisLfoShape", nullptr, [] (const BuiltInSynth& s) { return s.lfoSettings (0).shape; }, 0.0},
    };
    for (const auto& c : cases)
    {
        // A fresh element and synth for each case, so no case can inherit a value from the one
        // before.
        auto root = rootWith ({{"bisWave", "0"}});
        if (c.value != nullptr)
            root->setAttribute (c.name, c.value);
        BuiltInSynth synth;
        ASSERT_TRUE (synth.readParamsXml (*root));
        EXPECT_EQ (c.read (synth), c.expected) << c.name << " = " << (c.value != nullptr ? c.value : "(missing)");
    }

    auto root = rootWith ({{"bisWave", "0"}, {"bisMacroName2", "   a name of thirty characters!!   "}});
    BuiltInSynth synth;
    synth.readParamsXml (*root);
    // The spaces are trimmed first and the name is then cut to 24 characters. In the other order
    // the leading spaces would use up three of them.
    EXPECT_EQ (synth.macroName (2), "a name of thirty charact");
}

TEST (SynthSketch, UserTableOf64FramesTravelsAsSixteenBitText)
{
    std::vector<float> frames (64 * 2048);
    // Frame f holds a sine of harmonic 1 + f % 5: frame 0 has one cycle, frame 4 has five, frame 5
    // has one again. Neighbouring frames differ, so a shifted frame would be noticed.
    for (size_t n = 0; n < frames.size (); ++n)
        frames[n] = (float) std::sin (2.0 * M_PI * (double) (n % 2048) / 2048.0 * (1 + (int) (n / 2048) % 5));
    BuiltInSynth synth;
    synth.setUserWavetable (frames, "Mine", 0);
    juce::XmlElement root ("SKETCH");
    synth.writeParamsXml (root);
    // The number before the dot is the size in bytes: 64 * 2048 = 131072 samples at 2 bytes each
    // make 262144.
    EXPECT_TRUE (root.getStringAttribute ("bisWtData").startsWith ("262144."));
    EXPECT_EQ (root.getStringAttribute ("bisWtName"), "Mine");

    BuiltInSynth copy;
    ASSERT_TRUE (copy.readParamsXml (root));
    const auto& a = synth.userWavetableFrames (0);
    const auto& b = copy.userWavetableFrames (0);
    // Must stop the test on a mismatch, because the loop below indexes both tables by the size of
    // the first.
    ASSERT_EQ (a.size (), b.size ());
    ASSERT_EQ (copy.installedWavetable (0)->numFrames (), 64);
    double worst = 0.0;
    for (size_t i = 0; i < a.size (); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    // Allows an error of two 16-bit steps, about 0.00006.
    EXPECT_LT (worst, 2.0 / 32767.0);
    EXPECT_EQ (copy.waveName (0), "Mine");
}

TEST (SynthSketch, DamagedTableTextIsRefusedBeforeAnyAllocation)
{
    // The sizes include negative ones, 2^31 - 1, and 2^32, which would wrap to 0 in 32 bits.
    // Others promise more than follows, as 4096 does with four characters behind it, or are not
    // numbers at all.
    const char* const damaged[] = {"2147483647.", "-1.", "4294967296.AAAA", "99999999999999.", "4096.ABCD", "12x4.AAAA",
                                   ".AAAA",       "",    "8.====="};
    for (const char* text : damaged)
    {
        std::vector<float> samples;
        EXPECT_FALSE (decodeWavetableData (text, samples)) << text;
        EXPECT_TRUE (samples.empty ());

        auto root = rootWith ({{"bisWave", "2"}, {"bisWtKind", "2"}, {"bisWtData", text}});
        BuiltInSynth synth;
        // A refused table does not fail the whole read; the rest of the patch still loads.
        ASSERT_TRUE (synth.readParamsXml (*root));
        EXPECT_EQ (synth.waveName (0), "Triangle") << "oscillator A stays on its basic shape";
    }
    // A valid text of fewer than 2048 samples is ignored too.
    auto root = rootWith ({{"bisWave", "1"}, {"bisWtKind", "2"}});
    root->setAttribute ("bisWtData", encodeWavetableData (std::vector<float> (1000, 0.5f)));
    BuiltInSynth synth;
    synth.readParamsXml (*root);
    EXPECT_EQ (synth.waveName (0), "Saw");
}

TEST (SynthSketch, CurveTextKeepsFiveDecimalsAndSkipsShortParts)
{
    // Parts are split at semicolons and need at least two fields, so "junk" is dropped and three
    // points remain. The last part has four fields: its time and value count, and the 1 and 2 are
    // written back as zeros.
    const auto points = pitchCurveFromText ("0.1,0.2;junk;0.5,0.25,0.01,0.02,0.03,0.04,1;0.9,-0.5,1,2");
    ASSERT_EQ (points.size (), 3u);
    EXPECT_EQ (points[1].hox, 0.03);
    EXPECT_TRUE (points[1].broken);
    EXPECT_EQ (points[2].hix, 0.0) << "fewer than seven fields give no handles";
    EXPECT_EQ (curveToText (points),
               "0.10000,0.20000,0.00000,0.00000,0.00000,0.00000,0;0.50000,0.25000,0.01000,0.02000,0.03000,0.04000,1;"
               "0.90000,-0.50000,0.00000,0.00000,0.00000,0.00000,0");
}

// A patch's curves hold at most as many points as the synth keeps: a longer one is counted, not
// parsed, refused with a notice, and what the synth writes at the cap reads back.
TEST (SynthSketch, CurvesPastThePointCapAreRefusedWithANotice)
{
    // Spreads the points evenly over 0 to 1 and needs at least two of them, since it divides by
    // points - 1. At 4096 points the step is about 0.00024, so five decimals still keep neighbours
    // apart.
    const auto curveOf = [] (int points)
    {
        juce::StringArray parts;
        for (int i = 0; i < points; ++i)
            parts.add (juce::String (i / (double) (points - 1), 5) + ",0.5");
        return parts.joinIntoString (";");
    };
    const int cap = BuiltInSynth::maxCurvePoints;
    BuiltInSynth synth;
    // The route and the effect make the writer produce the child elements whose curves are
    // replaced below.
    synth.addModRoute (4, 3, 0.5, false);
    synth.addEffect (0, 0);
    juce::XmlElement root ("SKETCH");
    synth.writeParamsXml (root);
    // One curve exactly at the cap and one a single point over it, for the LFO shapes and the
    // expression curves alike, pin the limit from both sides.
    root.setAttribute ("bisLfoPts", curveOf (cap));
    root.setAttribute ("bisL2Pts", curveOf (cap + 1));
    root.setAttribute ("bisExpr0", curveOf (cap));
    root.setAttribute ("bisExpr1", curveOf (cap + 1));
    root.getChildByName ("BisModRoutes")->getChildElement (0)->setAttribute ("c", curveOf (cap + 1));
    root.getChildByName ("BisFx")->getChildElement (0)->setAttribute ("c", curveOf (cap + 1));

    struct Collecting : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } log;
    // The logger is a local object that JUCE does not own. It is unset right after the read and
    // before any ASSERT, which could leave the function with a dangling logger installed.
    juce::Logger::setCurrentLogger (&log);
    BuiltInSynth read;
    const bool readIt = read.readParamsXml (root);
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_TRUE (readIt);
    EXPECT_EQ (read.lfoSettings (0).points.size (), (size_t) cap);
    EXPECT_EQ (read.lfoSettings (1).points.size (), BuiltInSynth ().lfoSettings (1).points.size ())
        << "a refused shape leaves the drawn one";
    EXPECT_EQ (read.expressionCurve (0).size (), (size_t) cap);
    EXPECT_TRUE (read.expressionCurve (1).empty ()) << "a refused curve is as good as absent";
    EXPECT_TRUE (read.modRouteCurve (0).empty ());
    EXPECT_EQ (read.effectChains ()[0][0].curve.size (), 5u) << "a refused shaper curve leaves the default";
    // All refusals share one line. It counts from 1, so LFO index 1 appears as LFO 2.
    EXPECT_EQ (log.lines, juce::StringArray ("Synth patch: Not loaded, for holding more than 4096 points: the curve "
                                             "of route 1, the curve of voice effect 1, the shape of LFO 2, the "
                                             "pressure curve."));

    juce::XmlElement again ("SKETCH");
    read.writeParamsXml (again);
    BuiltInSynth back;
    juce::Logger::setCurrentLogger (&log);
    const bool readBack = back.readParamsXml (again);
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_TRUE (readBack);
    // The log still holds the line from the first read, so a size of 1 means the second read added
    // none.
    EXPECT_EQ (log.lines.size (), 1) << "nothing refused, nothing logged";
    EXPECT_EQ (back.lfoSettings (0).points.size (), (size_t) cap);
    EXPECT_EQ (back.expressionCurve (0).size (), (size_t) cap);

    // The setters apply the same cap as the reader. Route 0 exists in this synth, so the refusal
    // comes from the point count and not from the index.
    EXPECT_FALSE (back.setLfoShapePoints (std::vector<PitchPoint> ((size_t) cap + 1), 2));
    EXPECT_FALSE (back.setExpressionCurve (2, std::vector<PitchPoint> ((size_t) cap + 1)));
    EXPECT_FALSE (back.setModRouteCurve (0, std::vector<PitchPoint> ((size_t) cap + 1)));
    EXPECT_EQ (curveTextParts (""), 0);
    // Empty parts count as well, so the count can be taken from the separators without parsing a
    // point.
    EXPECT_EQ (curveTextParts ("0,1;;1,0"), 3);
}
