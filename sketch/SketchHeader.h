#pragma once

#include "model/Arrangement.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quirkstave
{

//==============================================================================
// Packed time signature: numerator in the high 16 bits, denominator in the low 16 (4/4 is
// 0x00040004); 0 stands for none. Any thread.

struct TimeSignature
{
    int numerator = 4;
    int denominator = 4;
};

constexpr int packTimeSignature (int numerator, int denominator) noexcept
{
    return static_cast<int> ((static_cast<std::uint32_t> (numerator) << 16)
                             | (static_cast<std::uint32_t> (denominator) & 0xffffu));
}

constexpr TimeSignature unpackTimeSignature (int packed) noexcept
{
    return {static_cast<int> (static_cast<std::uint32_t> (packed) >> 16),
            static_cast<int> (static_cast<std::uint32_t> (packed) & 0xffffu)};
}

/** Numerator 1..32, denominator 1, 2, 4, 8, 16 or 32. */
constexpr bool isValidTimeSignature (int numerator, int denominator) noexcept
{
    const bool powerOfTwo = denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8
                            || denominator == 16 || denominator == 32;
    return numerator >= 1 && numerator <= 32 && powerOfTwo;
}

/** In quarter-note beats: 7/8 gives 3.5. A denominator below 1 counts as 4. */
constexpr double timeSignatureBeatsPerBar (int numerator, int denominator) noexcept
{
    return numerator * 4.0 / (denominator >= 1 ? denominator : 4);
}

/** The counted beat in quarter-note beats: 4 / denominator (below 1 counts as 4), whatever the
    numerator. */
constexpr double timeSignatureBeatLength ([[maybe_unused]] int numerator, int denominator) noexcept
{
    return 4.0 / (denominator >= 1 ? denominator : 4);
}

//==============================================================================
/** "tempoBpm" when it is above 0, limited to 20..999; nothing otherwise. Any thread. */
std::optional<double> readTempoBpm (const juce::XmlElement& sketch);

/** The identity texts of a sketch document. */
struct SketchIdentity
{
    juce::String sketchId;
    juce::String revisionId;
    juce::String parentRevisionId;
    juce::String revisionKind;
    juce::String createdAt;
    juce::String reserved; // carried, never filled here
};

/** The read identity when it has a sketch id; otherwise a new one with a random dashed UUID as
    sketch id and everything else empty. Any thread. */
SketchIdentity resolveSketchIdentity (const std::optional<SketchIdentity>& readIdentity);

/** Moves the old sketch-wide "assignWidthSrc" (1..3) into the notes as "wSrc" 4..6, for every
    "Note" directly inside a "Notes" element that has no "wSrc" of its own, anywhere in the tree.
    The root loses the attribute in every case. Message thread (edits the element). */
void migrateAssignWidthSource (juce::XmlElement& sketchRoot);

} // namespace quirkstave
