/*
 * Tests drawing and maths helpers for instrument panels. The filter response in dB is checked
 * first at a few points that can be worked out by hand, then over a grid of 360 settings against a
 * numpy script run as a child process, so that test needs /usr/bin/python3 with numpy. The font
 * helper is tried under several interface scales, and the segmented selector is painted into an
 * image whose pixels are read back.
 */
#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quirkstave
{
namespace
{
TEST (FilterResponse, KnownPointsOfThePrototypes)
{
    struct Case
    {
        int type;
        double cutoff, resonance, frequency, expected;
    } cases[] = {
        {0, 1000.0, 0.0, 1000.0, -6.0206},                                    // LP 12 at its cutoff: |H| = 1/k = 0.5
        {7, 1000.0, 0.0, 1000.0, 12.0},                                       // Peak at its cutoff, any resonance
        {7, 1000.0, 1.0, 1000.0, 12.0},    {1, 1000.0, 0.0, 24000.0, -120.0}, // at half the sample rate
        {2, 1000.0, 0.0, 30000.0, -120.0},
    };
    // The peak rows follow from 1 + 2.98 * k * s / D: at the cutoff k * s / D is 1, and 20 * log10
    // (3.98) is 12.0. The last two rows lie at and above half the 48000 Hz sample rate, where -120
    // is expected even of type 2, which otherwise lets high frequencies through.
    for (const auto& c : cases)
        EXPECT_NEAR (filterResponseDb (c.type, c.cutoff, c.resonance, c.frequency, 48000.0), c.expected, 0.01)
            << "type " << c.type << " at " << c.frequency;

    // A cutoff below 20 Hz is treated as 20 Hz.
    EXPECT_DOUBLE_EQ (filterResponseDb (0, 5.0, 0.3, 300.0, 48000.0), filterResponseDb (0, 20.0, 0.3, 300.0, 48000.0));
}

// The prototypes transcribed independently with numpy's complex arithmetic.
TEST (FilterResponse, MatchesANumpyEvaluation)
{
    juce::StringArray lines;
    std::vector<double> ours;
    for (int type = 0; type <= 9; ++type)
        for (double cutoff : {80.0, 1200.0, 15000.0})
            for (double res : {0.0, 0.45, 1.0})
                for (double f : {30.0, 440.0, 2500.0, 11000.0})
                {
                    // Line i of the input and ours[i] describe the same point, so the script must
                    // print one value per line in this order.
                    lines.add (juce::String (type) + " " + juce::String (cutoff) + " " + juce::String (res) + " "
                               + juce::String (f));
                    ours.push_back (filterResponseDb (type, cutoff, res, f, 48000.0));
                }
    const auto folder = juce::File::createTempFile ("filter-ref");
    folder.createDirectory ();
    const auto input = folder.getChildFile ("in.txt");
    input.replaceWithText (lines.joinIntoString ("\n"));
    const auto script = folder.getChildFile ("ref.py");
    // Type 4 is not in the table and takes the default (1 + s * s) / D. The 1e-9 floor is reached:
    // type 5 at cutoff 15000 and frequency 30 has a gain of about 3e-12, so both sides must stop
    // at -180 dB.
    script.replaceWithText (R"(import sys, numpy as np
fs = 48000.0
out = []
for line in open(sys.argv[1]):
    t, fc, r, f = line.split(); t = int(t); fc = float(fc); r = float(r); f = float(f)
    fc = max(min(fc, 0.49 * fs, 20000.0), 20.0)
    w = np.tan(np.pi * f / fs) / np.tan(np.pi * fc / fs)
    r = min(max(r, 0.0), 1.0); k = 2.0 / 10 ** (1.8 * r)
    s = 1j * w; D = s * s + k * s + 1; P = (1 + s) ** 2
    g = 0.25 + 0.71 * r; e = np.exp(-2j * np.pi * f / fc)
    H = {0: 1 / D, 1: 1 / (D * P), 2: s * s / D, 3: k * s / D, 5: (s * s / D) * (s * s / P), 6: (k * s / D) ** 2,
         7: 1 + 2.98 * k * s / D, 8: (1 - g) / (1 - g * e), 9: (1 - g) / (1 + g * e)}.get(t, (1 + s * s) / D)
    out.append(20 * np.log10(max(abs(H), 1e-9)))
print("\n".join("%.9f" % v for v in out))
)");
    juce::ChildProcess python;
    ASSERT_TRUE (
        python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName (), input.getFullPathName ()}));
    // Reading blocks until the script has ended, so its files are no longer needed after this.
    const auto output = python.readAllProcessOutput ();
    folder.deleteRecursively ();
    auto reference = juce::StringArray::fromLines (output.trim ());
    // A Python error changes the number of lines; stopping here shows its text and keeps the loop
    // below from pairing wrong values.
    ASSERT_EQ (reference.size (), (int) ours.size ()) << output;
    for (int i = 0; i < reference.size (); ++i)
        EXPECT_NEAR (ours[(size_t) i], reference[i].getDoubleValue (), 1.0e-6) << lines[i];
}

TEST (ScaledUiFont, UndoesTheInterfaceScale)
{
    struct Case
    {
        int percent;
        float expected; // of a 16.5-high font
    } cases[] = {{150, 11.0f}, {100, 16.5f}, {75, 22.0f}};
    for (const auto& c : cases)
    {
        test::ScopedUiScale scope (c.percent);
        EXPECT_NEAR (scaledUiFont (juce::Font (16.5f)).getHeight (), c.expected, 0.01f) << c.percent;
        // A kit font comes back to its nominal height, whatever the scale.
        EXPECT_NEAR (scaledUiFont (appFont (10.0f)).getHeight (), 10.0f, 0.01f) << c.percent;
    }
}

TEST (SegmentedSelector, ThreeSegmentsAndOnlyTheChosenOneLit)
{
    // 3 is one past the last segment, so no segment may be lit then.
    for (int selected : {0, 1, 3})
    {
        juce::Image image (juce::Image::ARGB, 240, 30, true);
        juce::Graphics g (image);
        std::array<juce::Rectangle<float>, 3> rects;
        drawSegmentedSelector (g, 10.0f, 3.0f, selected, juce::Font (11.0f), &rects);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ (rects[(size_t) c], juce::Rectangle<float> (10.0f + 72.0f * (float) c, 3.0f, 72.0f, 24.0f));
            // A point inside the segment, clear of its label: green tint only on the chosen one.
            const auto px = image.getPixelAt ((int) rects[(size_t) c].getX () + 4, 12);
            EXPECT_EQ (px.getGreen () > px.getRed () + 10, c == selected) << "segment " << c << " of " << selected;
        }
        // Nothing is drawn where a fourth (KIT) segment would be.
        EXPECT_EQ (image.getPixelAt (10 + 3 * 72 + 10, 12).getAlpha (), 0);
    }
}
} // namespace
} // namespace quirkstave
