/*
 * Simulates sand on a vibrating plate and draws it. Each mode holds a standing-wave pattern with
 * its gradients; the modes are mixed by weight into shared grids, which then drive the grains'
 * random shaking and their drift towards still lines. Patterns must be filled before mixing, and
 * mixing and grain creation must come before stepping. Grains are stored as x, y pairs in 0..1,
 * and rendering turns them into a dot image and an optional blurred glow.
 */
#include "tools/harmony/CymaticsField.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Juce ARGB images store colours already multiplied by alpha. Opaque colours pass through
// unchanged because the shift divides by 256, not 255, and would turn 255 into 254.
juce::uint32 premultiplied (juce::Colour colour) noexcept
{
    const juce::uint32 a = colour.getAlpha ();
    juce::uint32 r = colour.getRed (), g = colour.getGreen (), b = colour.getBlue ();
    if (a == 0)
        r = g = b = 0;
    else if (a < 255)
    {
        r = (r * a + 127) >> 8;
        g = (g * a + 127) >> 8;
        b = (b * a + 127) >> 8;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Writes a whole 32-bit pixel without a bounds check, so the image must be ARGB and the caller
// must limit x and y.
void setPixel (juce::Image::BitmapData& data, int x, int y, juce::uint32 argb) noexcept
{
    *reinterpret_cast<juce::uint32*> (data.getPixelPointer (x, y)) = argb;
}

// Folds a position back at the plate's edges: 1.02 becomes 0.98 and -0.01 becomes 0.01. The clamp
// catches anything still outside after one fold.
float reflect (float v) noexcept
{
    if (v < 0.0f)
        v = -v;
    if (v > 1.0f)
        v = 2.0f - v;
    return std::clamp (v, 0.0f, 1.0f);
}
} // namespace

void CymaticsMode::fillPattern ()
{
    value.assign ((size_t) gridSize * gridSize, 0.0f);
    gradX = gradY = value;
    for (int row = 0; row < gridSize; ++row)
        for (int column = 0; column < gridSize; ++column)
        {
            // Sampling at cell centres; the two gradients are the exact derivatives of the value
            // in x and y. Where n equals m the two products cancel and the pattern is zero
            // everywhere.
            const double x = (column + 0.5) / gridSize, y = (row + 0.5) / gridSize;
            const double cnx = std::cos (n * pi * x), cmy = std::cos (m * pi * y);
            const double cmx = std::cos (m * pi * x), cny = std::cos (n * pi * y);
            const size_t cell = (size_t) (column + gridSize * row);
            value[cell] = (float) (cnx * cmy - cmx * cny);
            gradX[cell] = (float) (-n * pi * std::sin (n * pi * x) * cmy + m * pi * std::sin (m * pi * x) * cny);
            gradY[cell] = (float) (-m * pi * cnx * std::sin (m * pi * y) + n * pi * cmx * std::sin (n * pi * y));
        }
}

float CymaticsField::nextRandom ()
{
    return std::min (random.nextFloat (), 0.9999999f);
}

void CymaticsField::easeModes ()
{
    for (auto& mode : modes)
    {
        // The change is per call, not per second: at the lowest rate a rise from 0 to 1 takes 13
        // calls. Stopping exactly at the target lets mixDirty stay clear afterwards.
        const float step = std::max (0.7f, mode.rate) / 9.0f;
        if (mode.target > mode.current)
        {
            mode.current = std::min (mode.current + step, mode.target);
            mixDirty = true;
        }
        else if (mode.target < mode.current)
        {
            mode.current = std::max (mode.current - step, mode.target);
            mixDirty = true;
        }
    }
}

// A mode with target 0 stays until its level has faded, so it does not vanish abruptly.
void CymaticsField::dropSilentModes ()
{
    modes.erase (std::remove_if (modes.begin (), modes.end (),
                                 [] (const CymaticsMode& mode)
                                 { return mode.target == 0.0f && mode.current <= 0.001f; }),
                 modes.end ());
}

void CymaticsField::mixModes (double t)
{
    mixDirty = false;
    for (auto* grid : {&mix, &mixGradX, &mixGradY, &sumGradX, &sumGradY})
        grid->assign ((size_t) gridCells, 0.0f);
    double total = 0.0;
    for (const auto& mode : modes)
    {
        // The beat swings the weight between 1 and 0.1 times the level; beat 2 at t 0.25 gives the
        // low point. A beat of 0 holds it steady.
        const float w = (float) ((1.0 - (1.0 - std::cos (2.0 * pi * mode.beat * t)) * 0.45) * mode.current);
        if (! (w > 0.0f) || mode.value.size () < (size_t) gridCells || mode.gradX.size () < (size_t) gridCells
            || mode.gradY.size () < (size_t) gridCells)
            continue;
        for (int i = 0; i < gridCells; ++i)
        {
            mix[(size_t) i] += w * mode.value[(size_t) i];
            sumGradX[(size_t) i] += w * mode.gradX[(size_t) i];
            sumGradY[(size_t) i] += w * mode.gradY[(size_t) i];
        }
        total += w;
    }
    // With nothing sounding the grids stay zero but keep their size, so stepping still runs,
    // without pattern shaking or drift.
    if (total <= 1e-9)
        return;
    const float c = (float) (1.0 / total);
    for (int i = 0; i < gridCells; ++i)
    {
        mix[(size_t) i] *= c;
        // Mean value times mean gradient is half the gradient of the squared mix. Moving against
        // it leads to where the mix is zero, whichever sign the pattern has.
        mixGradX[(size_t) i] = sumGradX[(size_t) i] * mix[(size_t) i] * c;
        mixGradY[(size_t) i] = sumGradY[(size_t) i] * mix[(size_t) i] * c;
    }
}

void CymaticsField::blurDensity (int n)
{
    if (n < 1 || density.size () < (size_t) n * (size_t) n)
        return;
    blurTemp.assign ((size_t) n * (size_t) n, 0.0f);
    // Reads beyond an edge repeat the edge cell, so the borders do not darken.
    auto at = [n] (int x, int y) { return (size_t) (std::clamp (x, 0, n - 1) + n * std::clamp (y, 0, n - 1)); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float sum = 0.0f;
            for (int k = -2; k <= 2; ++k)
                sum += 0.2f * density[at (x + k, y)];
            blurTemp[at (x, y)] = sum;
        }
    // The vertical pass needs the finished horizontal one, hence the second buffer. Together they
    // spread one inner cell over 5 by 5 cells at 0.04 each.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float sum = 0.0f;
            for (int k = -2; k <= 2; ++k)
                sum += 0.2f * blurTemp[at (x, y + k)];
            density[at (x, y)] = sum;
        }
}

void CymaticsField::ensureParticles ()
{
    const size_t wanted = (size_t) std::clamp (sand, 800, 8000) * 2;
    if (grains.size () == wanted)
        return;
    const size_t had = grains.size ();
    grains.resize (wanted);
    // Growing adds random grains and keeps the existing ones; shrinking cuts the tail. The size is
    // even, so pairs stay whole.
    for (size_t i = had; i < wanted; i += 2)
    {
        grains[i] = nextRandom ();
        grains[i + 1] = nextRandom ();
    }
}

void CymaticsField::respawnParticles (float probability)
{
    for (size_t i = 0; i + 1 < grains.size (); i += 2)
        if (probability >= 1.0f || probability > nextRandom ())
        {
            grains[i] = nextRandom ();
            grains[i + 1] = nextRandom ();
        }
}

void CymaticsField::step ()
{
    if (mix.size () < (size_t) gridCells)
        return;
    const float s = std::clamp (settle, 0.0f, 1.0f);
    // Higher settle means less shaking and more drift: this runs from 0.0345 at 0 down to 0.0045
    // at 1.
    const float jitterScale = (1.15f - s) * 0.03f;
    const float dissonanceJitter = (float) std::min (dissonance, 3) * 0.0035f;
    const float drift = -(s * 0.00024f + 0.00004f);
    const float levelGain = std::clamp (level, 0.0f, 1.0f) * 1.3f + 0.35f;
    const float kickGain = kick * 0.2f;
    for (size_t i = 0; i + 1 < grains.size (); i += 2)
    {
        const float x = grains[i], y = grains[i + 1];
        // A grain at exactly 1 would index one past the last cell without the clamp.
        const int column = std::clamp ((int) (x * gridSize), 0, gridSize - 1);
        const int row = std::clamp ((int) (y * gridSize), 0, gridSize - 1);
        const size_t cell = (size_t) (column + gridSize * row);
        const float a = std::abs (mix[cell]);
        const float r1 = nextRandom ();
        const float dx = std::clamp (drift * mixGradX[cell], -0.004f, 0.004f);
        const float r2 = nextRandom ();
        const float dy = std::clamp (drift * mixGradY[cell], -0.004f, 0.004f);
        // On a still line a is 0, so just dissonance and the kick's constant part still move a
        // grain. The random factor makes the shift at most half this amount either way.
        const float amount = a * jitterScale * levelGain + dissonanceJitter + (a * 0.25f + 0.03f) * kickGain;
        grains[i] = reflect (x + (r1 - 0.5f) * amount + dx);
        grains[i + 1] = reflect (y + (r2 - 0.5f) * amount + dy);
    }
}

void CymaticsField::render (juce::Image& sandImage, juce::Image& glowImage, int size, int dotSize, juce::Colour colour)
{
    const int d = std::max (size, 8);
    const int dot = std::clamp (dotSize, 1, 4);
    if (! sandImage.isValid () || sandImage.getWidth () != d || sandImage.getFormat () != juce::Image::ARGB)
        sandImage = juce::Image (juce::Image::ARGB, d, d, true);
    else
        sandImage.clear (sandImage.getBounds ());
    const auto pixel = premultiplied (colour);
    {
        juce::Image::BitmapData data (sandImage, juce::Image::BitmapData::writeOnly);
        for (size_t i = 0; i + 1 < grains.size (); i += 2)
        {
            // Limiting to d - dot keeps the whole dot inside the image.
            const int column = std::clamp ((int) ((d - 1) * grains[i]), 0, d - dot);
            const int row = std::clamp ((int) ((d - 1) * grains[i + 1]), 0, d - dot);
            for (int y = 0; y < dot; ++y)
                for (int x = 0; x < dot; ++x)
                    setPixel (data, column + x, row + y, pixel);
        }
    }
    if (glow <= 0.01f)
    {
        glowImage = {};
        return;
    }
    // The glow is coarser than the sand, a 400 pixel plate giving 100 cells a side. A reused image
    // needs no clearing since every pixel is written below.
    const int n = std::clamp (d / 4, 32, 200);
    if (! glowImage.isValid () || glowImage.getWidth () != n || glowImage.getFormat () != juce::Image::ARGB)
        glowImage = juce::Image (juce::Image::ARGB, n, n, true);
    density.assign ((size_t) n * (size_t) n, 0.0f);
    for (size_t i = 0; i + 1 < grains.size (); i += 2)
    {
        const int x = std::clamp ((int) (n * grains[i]), 0, n - 1);
        const int y = std::clamp ((int) (n * grains[i + 1]), 0, n - 1);
        density[(size_t) (x + n * y)] += 1.0f;
    }
    // Two box blurs give a softer falloff than one.
    blurDensity (n);
    blurDensity (n);
    const auto count = (double) std::max<size_t> (grains.size () / 2, 1);
    // Scales by the average grains per cell, so brightness does not depend on sand count or image
    // size: an average cell has exponent 0.15, giving alpha 27 at glow 1.
    const double k = (double) n * n * 0.9 / (count < 2 ? 1.0 : count) / 6.0;
    juce::Image::BitmapData data (glowImage, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const double v = (1.0 - std::exp (-k * density[(size_t) (x + n * y)])) * glow * 0.75;
            const int alpha = v <= 0.0 ? 0 : v >= 1.0 ? 255 : (int) std::round (v * 255.0);
            setPixel (data, x, y, premultiplied (colour.withAlpha ((juce::uint8) alpha)));
        }
}

} // namespace quirkstave
