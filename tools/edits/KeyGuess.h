#pragma once

#include "model/NoteData.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{

struct KeyGuess
{
    bool guessed = false; // false: no sounding note to guess from
    int root = 0;         // 0 = C
    int scaleIndex = 0;   // 0 major, 1 natural minor
    double correlation = 0.0;
    bool prefersFlats = false;
};

/** One scale of the roll's key: its name, three-letter short name and 12-bit membership mask
    (bit k: k semitones above the root). */
struct ScaleDefinition
{
    const char* name;
    const char* shortName;
    std::uint16_t mask;
};

/** The twelve scales in their fixed order (0 major, 1 natural minor, ...). */
const std::array<ScaleDefinition, 12>& scaleTable () noexcept;

/** The key whose major or minor profile correlates best with the time each pitch class sounds
    (ghost notes left out). Ties keep the lower tonic, and major before minor. Any thread. */
KeyGuess predictKey (const std::vector<NoteData>& notes);

/** Pearson correlation of twelve bins, rotated so that bin tonic comes first, with a profile
    (0 when the bins do not vary); minor selects the minor profile. Any thread. */
double keyProfileCorrelation (const std::array<double, 12>& bins, int tonic, bool minor) noexcept;

} // namespace quirkstave
