#pragma once

#include "scan/SpectralAnalysis.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quirkstave::test
{

/** A WAV file of the given channels (one vector each) at rate, written with JUCE's writer. */
juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                     int bits = 24);
/** Runs a program with arguments, true when it exits with 0; its output goes to output. */
bool runTool (const juce::StringArray& arguments, juce::String* output = nullptr);
/** Waits up to seconds for done to hold, pumping nothing (the scan's jobs run on the pool). */
bool waitFor (const std::function<bool ()>& done, double seconds = 20.0);
std::vector<float> sine (double hz, double rate, int count, float amplitude = 0.5f);
/** The pitch of a column's strongest peak (0 when it has none). */
float strongestPeakPitch (const std::vector<scan::SpectralPeak>& peaks, const std::vector<int>& offsets, int column);

} // namespace quirkstave::test
