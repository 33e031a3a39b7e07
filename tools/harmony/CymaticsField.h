#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** One excited mode of the square plate, with its pattern sampled on a 160 x 160 grid. */
struct CymaticsMode
{
    static constexpr int gridSize = 160;

    int m = 1, n = 2;
    double beat = 0.0; // the weight swings with cos (2 pi beat t)
    float rate = 1.0f, current = 0.0f, target = 1.0f;
    std::vector<float> value, gradX, gradY; // row-major, cell = column + 160 row

    /** value (x, y) = cos (n pi x) cos (m pi y) - cos (m pi x) cos (n pi y) and its derivatives, at
        the cell centres. */
    void fillPattern ();
};

/** The sand on the vibrating plate of the Oscilloscope's Cymatics view: modes, their weighted mix,
    the grains and the two pictures drawn from them. The Oscilloscope drives it once a frame; message
    thread. */
struct CymaticsField
{
    static constexpr int gridSize = CymaticsMode::gridSize;
    static constexpr int gridCells = gridSize * gridSize;

    int detail = 2;
    float settle = 0.5f, tolerance = 15.0f;
    int sand = 3000;
    float glow = 0.5f, level = 0.5f;
    std::vector<CymaticsMode> modes;
    bool hasNotes = false, freshSettle = false, modesChanged = false;
    int dissonance = 0;
    std::vector<float> mix, mixGradX, mixGradY, sumGradX, sumGradY;
    bool mixDirty = true;
    std::vector<float> density, blurTemp;
    float kick = 0.0f;
    std::vector<float> grains; // x, y pairs in 0..1
    juce::Random random;

    void easeModes ();
    void dropSilentModes ();
    void mixModes (double t);
    void blurDensity (int n);
    void ensureParticles ();
    void respawnParticles (float probability);
    void step ();
    void render (juce::Image& sandImage, juce::Image& glowImage, int size, int dotSize, juce::Colour colour);

private:
    float nextRandom ();
};

} // namespace quirkstave
