/*
 * Guesses a key from how long each pitch class sounds. predictKey adds up note lengths in twelve
 * bins and scores all 24 major and minor keys through keyProfileCorrelation, keeping the best. The
 * winner's scaleIndex is then looked up in scaleTable, whose mask helps choose between sharp and
 * flat spelling.
 */
#include "tools/edits/KeyGuess.h"
#include "model/KeySpelling.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Weights by semitones above the tonic: index 0 is the tonic, index 7 the fifth. Bins must be
// rotated to the same origin before they are compared with either profile.
constexpr std::array<double, 12> majorProfile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> minorProfile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

double mean (const std::array<double, 12>& values) noexcept
{
    double sum = 0.0;

    for (const double v : values)
        sum += v;

    return sum / 12.0;
}
} // namespace

const std::array<ScaleDefinition, 12>& scaleTable () noexcept
{
    auto maskOf = [] (std::initializer_list<int> steps)
    {
        std::uint16_t mask = 0;

        for (const int k : steps)
            mask = (std::uint16_t) (mask | (1u << k));

        return mask;
    };

    // Entries 0 and 1 must stay major and natural minor, because predictKey stores those numbers
    // as its scaleIndex.
    static const std::array<ScaleDefinition, 12> table{{
        {"Major (Ionian)", "Maj", maskOf ({0, 2, 4, 5, 7, 9, 11})},
        {"Natural Minor", "Min", maskOf ({0, 2, 3, 5, 7, 8, 10})},
        {"Dorian", "Dor", maskOf ({0, 2, 3, 5, 7, 9, 10})},
        {"Phrygian", "Phr", maskOf ({0, 1, 3, 5, 7, 8, 10})},
        {"Lydian", "Lyd", maskOf ({0, 2, 4, 6, 7, 9, 11})},
        {"Mixolydian", "Mix", maskOf ({0, 2, 4, 5, 7, 9, 10})},
        {"Locrian", "Loc", maskOf ({0, 1, 3, 5, 6, 8, 10})},
        {"Harmonic Minor", "HMi", maskOf ({0, 2, 3, 5, 7, 8, 11})},
        {"Melodic Minor", "MMi", maskOf ({0, 2, 3, 5, 7, 9, 11})},
        {"Pentatonic Maj", "PMj", maskOf ({0, 2, 4, 7, 9})},
        {"Pentatonic Min", "PMn", maskOf ({0, 3, 5, 7, 10})},
        {"Blues", "Blu", maskOf ({0, 3, 5, 6, 7, 10})},
    }};
    return table;
}

double keyProfileCorrelation (const std::array<double, 12>& bins, int tonic, bool minor) noexcept
{
    const auto& profile = minor ? minorProfile : majorProfile;
    std::array<double, 12> rotated{};

    // With tonic 9, slot 0 takes bin 9 and slot 3 takes bin 0.
    for (int i = 0; i < 12; ++i)
        rotated[(std::size_t) i] = bins[(std::size_t) ((tonic + i) % 12)];

    const double binMean = mean (rotated), profileMean = mean (profile);
    double cross = 0.0, binSquares = 0.0, profileSquares = 0.0;

    for (std::size_t i = 0; i < 12; ++i)
    {
        const double x = rotated[i] - binMean, y = profile[i] - profileMean;
        cross += x * y;
        binSquares += x * x;
        profileSquares += y * y;
    }

    // Equal bins have no variance, and dividing would give NaN, which fails each comparison in
    // predictKey.
    if (binSquares <= 0.0)
        return 0.0;

    return cross / std::sqrt (binSquares * profileSquares);
}

KeyGuess predictKey (const std::vector<NoteData>& notes)
{
    std::array<double, 12> bins{};
    bool counted = false;

    for (const auto& n : notes)
    {
        if (n.ghosted || ! (n.len > 0.0))
            continue;

        // The second modulo keeps negative note numbers in range: -1 gives 11.
        bins[(std::size_t) (((n.nn % 12) + 12) % 12)] += n.len;
        counted = true;
    }

    KeyGuess guess;

    if (! counted)
        return guess;

    guess.guessed = true;
    // Lies below the lowest correlation, -1, so the first major key is taken even when it scores
    // 0.
    double best = -2.0;

    for (int tonic = 0; tonic < 12; ++tonic)
    {
        const double major = keyProfileCorrelation (bins, tonic, false);
        const double minor = keyProfileCorrelation (bins, tonic, true);

        if (major > best + 1e-12)
        {
            best = major;
            guess.root = tonic;
            guess.scaleIndex = 0;
        }

        // Compared with major as well as best, since major may lie within the tolerance above best
        // without having replaced it.
        if (minor > std::max (best, major) + 1e-12)
        {
            best = minor;
            guess.root = tonic;
            guess.scaleIndex = 1;
        }
    }

    guess.correlation = best;
    guess.prefersFlats = prefersFlatSpelling (guess.root, scaleTable ()[(std::size_t) guess.scaleIndex].mask);
    return guess;
}

} // namespace quirkstave
