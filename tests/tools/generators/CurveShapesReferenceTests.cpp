/*
 * Writes the points of the built-in shapes and a list of sample times to a JSON file, has a Python
 * script evaluate them, and compares its values with AutomationCurve. The shape names are the keys
 * in both directions, so the C++ side finds each result by name.
 */
#include "settings/SafeJson.h"
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

namespace quirkstave
{

// Every built-in shape, sampled by the model's curve evaluation, against a numpy evaluation of the
// same bezier points (tests/tools/generators/scripts/bezier_reference.py).
TEST (CurveShapes, TheBuiltInsAgreeWithANumpyBezierEvaluation)
{
    const std::pair<const char*, std::vector<AutomationPoint>> shapes[] = {
        {"sine", sineShapePoints ()},         {"saw", sawShapePoints ()},
        {"square", squareShapePoints ()},     {"pulse", pulseShapePoints ()},
        {"pluck", pluckShapePoints ()},       {"dip", dipShapePoints ()},
        {"dome", domeShapePoints ()},         {"bump", bumpShapePoints ()},
        {"triangle", triangleShapePoints ()}, {"softFadeIn", softFadeInShapePoints ()},
        {"unity", unityShapePoints ()}};
    // The object belongs to the juce::var that wraps it below, which counts references, so it must
    // not be deleted by hand.
    auto* curves = new juce::DynamicObject ();
    juce::Array<juce::var> times;

    // Steps of 0.005 from 0 to 1, both ends included, give 201 times.
    for (int i = 0; i <= 200; ++i)
        times.add (i / 200.0);

    for (const auto& [name, points] : shapes)
        curves->setProperty (name, curvePointsToJson (points));

    auto* doc = new juce::DynamicObject ();
    doc->setProperty ("curves", juce::var (curves));
    doc->setProperty ("times", times);
    const juce::TemporaryFile input (".json");
    // Fifteen decimals keep the points Python reads practically equal to those evaluated here.
    ASSERT_TRUE (input.getFile ().replaceWithText (toJsonText (juce::var (doc), true, 15)));

    const auto script =
        juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/tools/generators/scripts/bezier_reference.py");
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (
        juce::StringArray{"/usr/bin/python3", script.getFullPathName (), input.getFile ().getFullPathName ()}));
    // The output is read to its end before the wait, because a script with this much to print
    // could otherwise stall on a full pipe.
    const auto output = python.readAllProcessOutput ();
    python.waitForProcessToFinish (30000);
    ASSERT_EQ (python.getExitCode (), 0u) << output;
    juce::var reference;
    ASSERT_TRUE (parseJsonSafely (output, reference).wasOk ()) << output;

    for (const auto& [name, points] : shapes)
    {
        const AutomationCurve curve (points);
        // The pointer is null if the script gave no array under this name. It points into
        // reference, which has to outlive it.
        const auto* values = reference.getProperty (name, {}).getArray ();
        ASSERT_NE (values, nullptr) << name;
        ASSERT_EQ (values->size (), times.size ()) << name;

        // Both lists have the same length by now, so index i means the same time on both sides. A
        // difference of up to 0.002 passes.
        for (int i = 0; i < times.size (); ++i)
            EXPECT_NEAR (curve.curveValueAt ((double) times[i]), (double) (*values)[i], 2e-3)
                << name << " at t " << (double) times[i];
    }
}

} // namespace quirkstave
