#pragma once

#include "scan/SpectralAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quirkstave::scan
{

struct GradientStop
{
    float position = 0.0f;
    juce::uint32 argb = 0xff000000;
};

/** How a layer's levels are coloured; a copy travels with every image job. */
struct SpectralLook
{
    bool useCurve = false;
    std::vector<juce::Point<float>> curvePoints; // sorted by x, both 0..1
    float threshold = -74.0f;                    // dB
    float brightness = 4.0f;
    float lineWidth = 0.0f;
    float fadeRange = 0.5f;
    float noiseSuppression = 0.2f;
    int pitchOffsetOctaves = 0;
    bool wholeLayerReference = false;
    int ridgeSmoothing = 1;
    int colourMap = 0; // 0..4 built in, -1 the gradient table
    std::vector<GradientStop> gradientStops;
    std::vector<juce::uint32> colourTable; // 1024 entries for colourMap -1
    juce::uint32 accentColour = 0;
    int lookSerial = 0;
};

/** The threshold, fade-in and brightness mapping of a level (0 is -90 dB, 1 is 0 dB); 0 means
    transparent. Any thread. */
float spectralLevelCurve (float level, float threshold, float fadeRange, float brightness) noexcept;

/** A level curve of points, evaluated piecewise-linearly. Any thread. */
struct SpectralCurve
{
    bool useCurve = false;
    std::vector<juce::Point<float>> points;

    static SpectralCurve fromLook (float threshold, float fadeRange, float brightness);
    void normalise ();
    float evaluate (float x) const noexcept;
};

/** The level mapping of a look (curve or parameters); 0 means transparent. Any thread. */
float spectralMappedLevel (const SpectralLook& look, float level) noexcept;

/** The colour of a level in one of the five built-in maps (opaque). Any thread. */
juce::uint32 spectralColour (int map, float level, juce::uint32 accent) noexcept;
/** The same colour with the given alpha; an accent of alpha 0 is the skin's accent (see
    SpectralAnalyzer::setAccentSource). Any thread. */
juce::uint32 spectralColourWithAlpha (int map, float level, juce::uint8 alpha, juce::uint32 accent) noexcept;

/** A 1024-entry colour table interpolated between gradient stops (none: black). Any thread. */
std::vector<juce::uint32> spectralGradientTable (std::vector<GradientStop> stops);

/** The whole layer as a picture, one pixel per column and bin, high pitches at the top; a null
    image when the snapshot holds nothing or cancel became true. Any thread. */
juce::Image renderColourImage (const SpectralAnalysisSnapshot& snapshot, const SpectralLook& look,
                               const std::atomic<bool>& cancel);

} // namespace quirkstave::scan
