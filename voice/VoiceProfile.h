#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace quirkstave
{

/** One user's voice and room as the guided calibration measured them: levels and the gates and
    gain derived from them, the comfortable range, and per vowel its formants and spectral shapes
    in a low and a high register. A value; the message thread. */
struct VoiceProfile
{
    static constexpr int numVowels = 5; // OO, OH, AH, EH, EE

    struct Shape
    {
        std::array<float, 16> v{};
        float f0 = 0.0f;
        int reps = 0; // 0: empty
    };
    struct Vowel
    {
        std::array<Shape, 2> shapes{}; // low and high register
        float f1 = 0.0f, f2 = 0.0f, f1Spread = 0.0f, f2Spread = 0.0f;
        float brightness = 0.0f, reso = 0.0f, f0 = 0.0f;
        int reps = 0; // 0: not measured
    };

    std::array<Vowel, numVowels> vowels{};
    juce::String name;
    float noiseFloorDb = -100.0f;
    float quietPeakDb = 0.0f, loudPeakDb = 0.0f;
    bool haveLevels = false;
    float gateOnDb = 0.0f, gateOffDb = 0.0f, loudFloorDb = 0.0f;
    float inputGainDb = 999.0f; // 900 or more: no gain was measured
    bool haveChain = false;
    float pitchLoNote = 0.0f, pitchHiNote = 0.0f;

    /** Takes every number of source and swaps the names: source keeps the previous name. */
    void moveAssign (VoiceProfile& source);
    std::unique_ptr<juce::XmlElement> toXml () const;
    /** Reads a "VoiceProfile" element; vowels, registers and shape values it does not mention keep
        the values they had, the root attributes take the file's value or their default. */
    void fromXml (const juce::XmlElement& element);
    bool hasAllVowels () const noexcept;
};

/** "OO", "OH", "AH", "EH", "EE"; an index out of range gives the nearest. */
const char* vowelName (int index) noexcept;
/** "as in b-OO-t" .. "as in b-EE-t"; an index out of range gives the nearest. */
const char* vowelExampleText (int index) noexcept;
/** Where value lies between low and high on a log scale, 0..1. */
float logPosition (float value, float low, float high) noexcept;

} // namespace quirkstave
