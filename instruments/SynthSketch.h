#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** A user table's source frames as the sketch keeps them: signed 16-bit little-endian samples
    in JUCE's base-64 text ("262144." then the characters). */
juce::String encodeWavetableData (const std::vector<float>& samples);

/** Decodes that text. The byte count before the dot is checked before anything is allocated: at
    most 256 frames of 2048 samples and no more than the characters after it can carry. False,
    with `samples` empty, for damaged text. Any thread. */
bool decodeWavetableData (const juce::String& text, std::vector<float>& samples);

/** Curve text: points joined by ";", each "t,v,hix,hiy,hox,hoy,broken" with 5 decimals. */
juce::String curveToText (const std::vector<PitchPoint>& points);
juce::String curveToText (const std::vector<AutomationPoint>& points);
std::vector<PitchPoint> pitchCurveFromText (const juce::String& text);
std::vector<AutomationPoint> automationCurveFromText (const juce::String& text);

/** How many points the text may hold at most (its parts), counted without parsing them. */
int curveTextParts (const juce::String& text) noexcept;

} // namespace quirkstave
