/*
 * Checks the built-in curve shapes at known positions and the JSON code that stores and reads
 * curves. Shapes go through evaluateCurve or have their point times inspected, and one of them
 * makes a round trip through a waveform file. The remaining checks feed malformed JSON to the
 * reader and then to the filter for finite points.
 */
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include "model/CurveMath.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (CurveShapes, TheyDrawWhatTheirNamesSay)
{
    const auto sine = sineShapePoints ();
    EXPECT_NEAR (evaluateCurve (sine, 0.0), 0.0, 1e-9);
    EXPECT_NEAR (evaluateCurve (sine, 0.25), 1.0, 1e-6);
    EXPECT_NEAR (evaluateCurve (sine, 0.5), 0.0, 1e-6);
    EXPECT_NEAR (evaluateCurve (sine, 0.75), -1.0, 1e-6);
    EXPECT_NEAR (evaluateCurve (sine, 1.0), 0.0, 1e-9);
    // Ten additions of 0.1 end just below 1.0 in binary, so the loop still samples the end of the
    // curve.
    for (double t = 0.0; t <= 1.0; t += 0.1)
        EXPECT_NEAR (evaluateCurve (unityShapePoints (), t), 1.0, 1e-12);
    EXPECT_NEAR (evaluateCurve (triangleShapePoints (), 0.25), 0.5, 1e-12);
    for (const auto& shape : {sawShapePoints (), squareShapePoints (), pluckShapePoints (), dipShapePoints (),
                              pulseShapePoints (), domeShapePoints (), bumpShapePoints (), softFadeInShapePoints ()})
    {
        EXPECT_EQ (shape.front ().t, 0.0);
        EXPECT_EQ (shape.back ().t, 1.0);
        // The comparison is strict, so two points at the same time fail: a steep edge needs two
        // slightly different times.
        for (size_t i = 1; i < shape.size (); ++i)
            EXPECT_LT (shape[i - 1].t, shape[i].t);
    }
    auto a = sineShapePoints ();
    // Changing this copy must not reach a later call, as it would if the shapes shared one stored
    // list.
    a[1].v = 5.0;
    EXPECT_EQ (sineShapePoints ()[1].v, 1.0) << "every call a fresh list";
}

TEST (CurveJson, WaveformFilesRoundTripAndHostileCurvesAreMadeFit)
{
    const auto file = juce::File::createTempFile (".qvwav");
    auto points = pluckShapePoints ();
    // A missing flag reads as false, so a true one is needed to show that it was really written.
    points[1].broken = true;
    ASSERT_TRUE (writeWaveformFile (file, points).wasOk ());
    EXPECT_TRUE (file.loadFileAsString ().contains ("\r\n"));
    const auto back = readWaveformFile (file);
    ASSERT_EQ (back.size (), points.size ());
    for (size_t i = 0; i < back.size (); ++i)
    {
        EXPECT_DOUBLE_EQ (back[i].t, points[i].t);
        EXPECT_DOUBLE_EQ (back[i].hoy, points[i].hoy);
        EXPECT_EQ (back[i].broken, points[i].broken);
    }
    file.deleteFile ();

    const auto three = curvePointsFromJson (juce::JSON::parse ("[1, 2, 3]"));
    ASSERT_EQ (three.size (), 3u);
    // Entries that are not objects still become points, with default values, so the count is kept.
    EXPECT_EQ (three[2].t, 0.0);
    EXPECT_FALSE (curvePointsFromJson (juce::JSON::parse (R"([{"t":0.5}])"))[0].broken);
    EXPECT_TRUE (curvePointsFromJson (juce::JSON::parse ("{}")).empty ());

    // A file's curve kept as written: only what is not a finite number goes, nothing is clamped or sorted.
    const auto hostile = finiteCurvePoints (curvePointsFromJson (
        juce::JSON::parse (R"([{"t":0.9,"v":5},{"t":1e999,"v":0},{"t":-2,"v":-3},{"t":0.9,"v":0.1}])")));
    // 1e999 overflows to infinity, and that point alone is dropped. The value of 5, the time of -2
    // and the second point at 0.9 remain in their written order.
    ASSERT_EQ (hostile.size (), 3u);
    EXPECT_EQ (hostile[0].v, 5.0);
    EXPECT_EQ (hostile[1].t, -2.0);
    EXPECT_EQ (hostile[2].v, 0.1);
    // The second argument limits the number of points, here from ten to four.
    EXPECT_EQ (finiteCurvePoints (std::vector<AutomationPoint> (10), 4).size (), 4u);
}
