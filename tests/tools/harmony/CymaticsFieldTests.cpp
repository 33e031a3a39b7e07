/*
 * Checks a vibrating plate on a 160 by 160 grid, whose modes push grains of sand that are then
 * drawn into images. Each mode fills its own pattern, mixModes blends the patterns into one mix
 * with gradients, step moves the grains, and render draws them. The tests run these stages by
 * hand, so mixModes has to be called after the modes change and before the mix is read.
 */
#include "tools/harmony/CymaticsField.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// Current and target weight are both 1, so the mode starts fully sounding with nothing left to
// ease. The pattern is filled last because it depends on m and n.
CymaticsMode mode (int m, int n, double beat = 0.0)
{
    CymaticsMode md;
    md.m = m;
    md.n = n;
    md.beat = beat;
    md.current = md.target = 1.0f;
    md.fillPattern ();
    return md;
}
} // namespace

TEST (CymaticsField, ModesEaseMixAndFadeOut)
{
    CymaticsField field;
    field.modes = {mode (1, 2), mode (2, 3, 0.5)};
    field.mixModes (0.0);
    // Column 37, row 101: off the diagonal, where the pattern would be zero for every mode.
    const size_t cell = 37 + 160 * 101;
    const float a = field.modes[0].value[cell], b = field.modes[1].value[cell];
    EXPECT_NEAR (field.mix[cell], (a + b) / 2.0f, 1e-5f);
    // The stored gradient is the mix times its slope, which is the slope of half the squared mix.
    // It therefore vanishes wherever the mix is zero.
    EXPECT_NEAR (field.mixGradX[cell],
                 field.mix[cell] * (field.modes[0].gradX[cell] + field.modes[1].gradX[cell]) / 2.0f, 1e-4f);
    field.mixModes (1.0); // the beating mode at a tenth of its weight
    // The sum is divided by the total weight of 1.1, not by the number of modes.
    EXPECT_NEAR (field.mix[cell], (a + 0.1f * b) / 1.1f, 1e-5f);
    EXPECT_FALSE (field.mixDirty);

    // The pattern is antisymmetric in x and y, and zero on the diagonal.
    EXPECT_NEAR (field.modes[0].value[5 + 160 * 5], 0.0f, 1e-6f);
    EXPECT_NEAR (field.modes[0].value[5 + 160 * 90], -field.modes[0].value[90 + 160 * 5], 1e-6f);

    // A mode is removed only after its weight has eased down towards the target of 0, which twenty
    // rounds are enough for. The mix is then dirty until mixModes runs again.
    field.modes[1].target = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        field.easeModes ();
        field.dropSilentModes ();
    }
    ASSERT_EQ (field.modes.size (), 1u);
    EXPECT_EQ (field.modes[0].m, 1);
    EXPECT_TRUE (field.mixDirty);

    // Without modes the total weight is zero, and the mix must come out as 0 rather than as the
    // result of a division by zero.
    field.modes.clear ();
    field.mixModes (0.0);
    EXPECT_EQ (field.mix[cell], 0.0f);
}

TEST (CymaticsField, GrainsStayOnThePlate)
{
    CymaticsField field;
    // Grains lie flat as x, y pairs, so 1600 floats are 800 grains. The amount of sand is held
    // between 800 and 8000 grains: 100 is raised, 20000 is cut, and 1000 gives 2000 floats.
    field.sand = 100;
    field.ensureParticles ();
    EXPECT_EQ (field.grains.size (), 1600u);
    field.sand = 20000;
    field.ensureParticles ();
    EXPECT_EQ (field.grains.size (), 16000u);
    const float first = field.grains[0];
    field.sand = 1000;
    field.ensureParticles ();
    EXPECT_EQ (field.grains.size (), 2000u);
    EXPECT_EQ (field.grains[0], first) << "the first grains stay";

    // Without modes nothing moves a grain but the dissonance and the kick; the edges reflect.
    field.mixModes (0.0);
    // Two grains placed just outside the plate. An edge mirrors the overshoot: 1.002 becomes 2 -
    // 1.002 = 0.998, and -0.01 becomes 0.01.
    field.grains = {1.002f, 0.5f, -0.01f, 0.25f};
    field.step ();
    EXPECT_NEAR (field.grains[0], 0.998f, 1e-6f);
    EXPECT_NEAR (field.grains[1], 0.5f, 1e-6f);
    EXPECT_NEAR (field.grains[2], 0.01f, 1e-6f);
    field.dissonance = 2;
    field.step ();
    EXPECT_NE (field.grains[1], 0.5f);

    // Shaken on a mode, the sand gathers where the plate stands still.
    CymaticsField plate;
    plate.modes = {mode (1, 4)};
    plate.settle = 0.9f;
    plate.sand = 4000;
    plate.ensureParticles ();
    plate.mixModes (0.0);
    // Averages the strength of the mix under each grain; lower means the sand lies nearer the
    // still lines.
    auto meanAmplitude = [&plate]
    {
        double sum = 0.0;
        for (size_t i = 0; i < plate.grains.size (); i += 2)
        {
            // A coordinate of exactly 1.0 would give cell 160, one past the last, hence the clamp.
            const int c = std::clamp ((int) (plate.grains[i] * 160), 0, 159);
            const int r = std::clamp ((int) (plate.grains[i + 1] * 160), 0, 159);
            sum += std::abs (plate.mix[(size_t) (c + 160 * r)]);
        }
        return sum / (double) (plate.grains.size () / 2);
    };
    const double before = meanAmplitude ();
    for (int i = 0; i < 400; ++i)
        plate.step ();
    EXPECT_LT (meanAmplitude (), before * 0.6);
    for (const float v : plate.grains)
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
}

TEST (CymaticsField, RenderingSizesDotsAndGlow)
{
    CymaticsField field;
    field.grains = {0.5f, 0.5f};
    juce::Image sandImage, glowImage;
    field.glow = 0.01f;
    // A size of 5 is raised to 8 pixels, a dot size of 0 still draws one pixel, and a glow of 0.01
    // is too faint to get an image.
    field.render (sandImage, glowImage, 5, 0, juce::Colours::white);
    EXPECT_EQ (sandImage.getWidth (), 8);
    EXPECT_FALSE (glowImage.isValid ());
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            lit += sandImage.getPixelAt (x, y).getAlpha () > 0 ? 1 : 0;
    EXPECT_EQ (lit, 1);
    // Size 9 is cut to 4, so the single central grain covers 4 x 4 = 16 pixels, none of them lost
    // at the border.
    field.render (sandImage, glowImage, 5, 9, juce::Colour (0x80FF0000));
    lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            lit += sandImage.getPixelAt (x, y).getAlpha () > 0 ? 1 : 0;
    EXPECT_EQ (lit, 16) << "dots at most 4 pixels";
    field.glow = 0.5f;
    field.render (sandImage, glowImage, 600, 2, juce::Colours::white);
    // The glow is drawn at a quarter of the size, 600 / 4 = 150, which puts the grain at pixel 75.
    EXPECT_EQ (glowImage.getWidth (), 150);
    EXPECT_GT (glowImage.getPixelAt (75, 75).getAlpha (), 0);
    EXPECT_EQ (glowImage.getPixelAt (5, 5).getAlpha (), 0);
}
