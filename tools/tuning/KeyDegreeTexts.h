#pragma once

#include "tools/tuning/TuningPreset.h"

#include <array>
#include <vector>

namespace quirkstave
{

/** What the keys column writes beside degree m of a tuning with a table of cent offsets: the
    tuning's own name for the degree when it names every degree, else the just ratio (within 3
    cents) of the degree's interval; empty for a tuning without the table. Any thread. */
juce::String keyDegreeText (const TuningPreset& tuning, int degree);

/** The degree texts of all 128 keys counted from a root, kept per degree so that a frame only
    copies them; worked out again when the tuning's table or names change. Message thread. */
class KeyDegreeTexts
{
public:
    void fill (const TuningPreset& tuning, int rootPitchClass, std::array<juce::String, 128>& texts);

private:
    int intervals = -1;
    std::vector<double> offsets;
    juce::StringArray names;
    std::vector<juce::String> perDegree;
};

} // namespace quirkstave
