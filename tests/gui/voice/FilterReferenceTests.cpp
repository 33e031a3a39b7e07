/*
 * Checks butterworthMagnitude, in decibels, against the response that a generated Python script
 * gets from scipy. The script prints one line for each filter case with one value for each
 * frequency, and the comparison reads them back by the same two indices. Without scipy the test is
 * skipped.
 */
#include "gui/voice/PanelMath.h"

#include <gtest/gtest.h>

namespace quirkstave::voicepanel
{
namespace
{

// The spectrum view's filter curve against scipy's second-order Butterworth design.
TEST (VoicePanelFilterCurve, MatchesScipysButterworthDesign)
{
    struct Case
    {
        double cutoff, rate;
        bool highPass;
    };
    const Case cases[] = {{80.0, 44100.0, true},
                          {200.0, 48000.0, true},
                          {12000.0, 48000.0, false},
                          {3000.0, 44100.0, false},
                          {1000.0, 96000.0, false}};
    const double frequencies[] = {40.0, 80.0, 120.0, 500.0, 1000.0, 2500.0, 8000.0, 15000.0};
    juce::String script = "import numpy as np\nfrom scipy import signal\n";
    for (const auto& c : cases)
    {
        script << "b, a = signal.butter (2, " << c.cutoff << ", btype='" << (c.highPass ? "highpass" : "lowpass")
               << "', fs=" << c.rate << ")\n";
        script << "w, h = signal.freqz (b, a, worN=[";
        for (double f : frequencies)
            script << f << ",";
        script << "], fs=" << c.rate << ")\n";
        // The floor of 1e-12, or -240 dB, keeps log10 away from 0; our side below uses the same
        // floor.
        script << "print (' '.join ('%.6f' % (20 * np.log10 (max (abs (x), 1e-12))) for x in h))\n";
    }
    const auto file = juce::File::createTempFile (".py");
    file.replaceWithText (script);
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", file.getFullPathName ()}));
    const auto output = python.readAllProcessOutput ();
    file.deleteFile ();
    // Trimmed first, as the newline after the last print would count as one more, empty line.
    const auto lines = juce::StringArray::fromLines (output.trim ());
    // Comes before the line count check: ChildProcess captures the error stream too by default, so
    // a missing module arrives here as a traceback and would fail that check.
    if (output.contains ("No module named"))
        GTEST_SKIP () << "python3-scipy is not installed (scripts/install-deps.sh installs it)";
    ASSERT_EQ (lines.size (), (int) std::size (cases)) << output;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto values = juce::StringArray::fromTokens (lines[(int) i], " ", "");
        ASSERT_EQ (values.size (), (int) std::size (frequencies));
        for (size_t k = 0; k < std::size (frequencies); ++k)
        {
            const double ours =
                20.0
                * std::log10 (std::max (
                    butterworthMagnitude (frequencies[k], cases[i].cutoff, cases[i].rate, cases[i].highPass), 1e-12));
            EXPECT_NEAR (ours, values[(int) k].getDoubleValue (), 0.05)
                << cases[i].cutoff << " Hz at " << frequencies[k] << " Hz";
        }
    }
    // With both filters switched off the gain is exactly 1, although cutoffs are still passed in.
    EXPECT_DOUBLE_EQ (filterChainMagnitude (1000.0, false, 80.0, false, 12000.0, 48000.0), 1.0);
}

} // namespace
} // namespace quirkstave::voicepanel
