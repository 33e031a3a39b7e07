/*
 * Picks letters and accidentals for the notes of a key and decides whether the key reads with
 * sharps or flats. makeKeySpelling names the root first, then walks the scale upwards with one
 * letter per degree, keeps the notes that are in the key's own mask, and weighs sharps against
 * flats. prefersFlatSpelling runs the same walk from both names of a black key and compares the
 * cost. A letter of -1 marks a pitch class without a name.
 */
#include "model/KeySpelling.h"

namespace quirkstave
{

namespace
{
constexpr int naturalPitchClass[7] = {0, 2, 4, 5, 7, 9, 11};

// Letter of each pitch class when spelled with sharps / flats (white keys alike in both).
constexpr int sharpLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int flatLetter[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr bool isBlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

int mod12 (int value) noexcept
{
    // The remainder takes the sign of value, so -1 must be lifted to 11 before it can index the
    // twelve-entry tables.
    const int m = value % 12;
    return m < 0 ? m + 12 : m;
}

int countBits (std::uint16_t mask) noexcept
{
    int n = 0;
    for (int i = 0; i < 12; ++i)
        n += (mask >> i) & 1;
    return n;
}

// A seven-note mask as it is, otherwise major when it holds the major third, else natural minor.
std::uint16_t referenceScale (std::uint16_t mask) noexcept
{
    if (countBits (mask) == 7)
        return mask;
    // The walk gives each degree its own letter and so needs seven notes. A major pentatonic holds
    // bit 4 and borrows the letters of the major scale.
    return (mask & (1u << 4)) != 0 ? ScaleMasks::major : ScaleMasks::naturalMinor;
}
} // namespace

std::uint16_t pitchClassMask (const std::array<bool, 12>& toggles) noexcept
{
    std::uint16_t mask = 0;
    for (int i = 0; i < 12; ++i)
        if (toggles[(std::size_t) i])
            mask = (std::uint16_t) (mask | (1u << i));
    return mask;
}

int spellPitchClass (int pitchClass, bool preferFlats, int& accidental) noexcept
{
    const int pc = mod12 (pitchClass);

    if (! isBlackKey[pc])
    {
        accidental = 0;
        return sharpLetter[pc];
    }

    accidental = preferFlats ? -1 : 1;
    return preferFlats ? flatLetter[pc] : sharpLetter[pc];
}

int spellScaleDegrees (int root, int rootLetter, std::uint16_t mask, std::array<int, 12>& letters,
                       std::array<int, 12>& accidentals) noexcept
{
    if (countBits (mask) != 7)
        return -1;

    int total = 0;
    int degree = 0;

    for (int i = 0; i < 12; ++i)
    {
        if (((mask >> i) & 1) == 0)
            continue;

        // Each note of the mask takes the next letter, whatever its distance. In G major (root 7,
        // letter 4) the note at bit 11 is pitch class 6 and gets letter 3; F is 5, so the
        // accidental is +1.
        const int letter = ((rootLetter + degree) % 7 + 7) % 7;
        const int pc = mod12 (root + i);
        const int diff = mod12 (pc - naturalPitchClass[letter]);
        // Folds 0..11 to the nearer side: pitch class 11 on letter C gives 11, which becomes -1, a
        // C flat.
        const int accidental = diff <= 6 ? diff : diff - 12;
        ++degree;

        if (accidental < -2 || accidental > 2)
            return -1;

        letters[(std::size_t) pc] = letter;
        accidentals[(std::size_t) pc] = accidental;
        total += accidental < 0 ? -accidental : accidental;
    }

    return total;
}

bool compareAccidentals (const std::array<int, 12>& letters, const std::array<int, 12>& accidentals,
                         bool& prefersFlats) noexcept
{
    int sharps = 0;
    int flats = 0;

    for (std::size_t pc = 0; pc < 12; ++pc)
    {
        if (letters[pc] < 0)
            continue;

        // Sizes are added, not notes, so a double sharp weighs as much as two sharps.
        if (accidentals[pc] > 0)
            sharps += accidentals[pc];
        else
            flats -= accidentals[pc];
    }

    if (sharps == flats)
        return false;

    prefersFlats = flats > sharps;
    return true;
}

KeySpelling makeKeySpelling (const SpellingKey& key) noexcept
{
    KeySpelling result;
    result.root = mod12 (key.root);
    result.scaleActive = key.scaleActive;
    result.scaleMask = key.scaleActive ? key.scaleMask : 0;
    result.rootLetter = spellPitchClass (result.root, key.preferFlats, result.rootAccidental);

    // Without a scale only the root is named; the letters stay -1 and prefersFlats stays false.
    if (result.scaleMask == 0)
        return result;

    // Scratch arrays, because a walk that fails halfway leaves entries behind that must not reach
    // the result.
    std::array<int, 12> letters;
    std::array<int, 12> accidentals{};
    letters.fill (-1);

    if (spellScaleDegrees (result.root, result.rootLetter, referenceScale (result.scaleMask), letters, accidentals)
        >= 0)
    {
        for (int i = 0; i < 12; ++i)
        {
            // Notes borrowed from the reference scale stay unnamed, and a note of the mask that
            // the reference lacks keeps letter -1.
            if (((result.scaleMask >> i) & 1) == 0)
                continue;

            const auto pc = (std::size_t) mod12 (result.root + i);
            result.letters[pc] = letters[pc];
            result.accidentals[pc] = accidentals[pc];
        }
    }

    if (compareAccidentals (result.letters, result.accidentals, result.prefersFlats))
        return result;

    // Undecided (for instance no accidentals at all): ask the plain major or minor of the root.
    const auto plain = (result.scaleMask & (1u << 4)) != 0 ? ScaleMasks::major : ScaleMasks::naturalMinor;
    letters.fill (-1);
    accidentals.fill (0);

    // F major pentatonic has no accidentals of its own, but plain F major has B flat, so it reads
    // with flats. If this scale is undecided too, the root's own accidental settles it.
    if (spellScaleDegrees (result.root, result.rootLetter, plain, letters, accidentals) < 0
        || ! compareAccidentals (letters, accidentals, result.prefersFlats))
        result.prefersFlats = result.rootAccidental < 0;

    return result;
}

bool prefersFlatSpelling (int pitchClass, std::uint16_t mask) noexcept
{
    const int pc = mod12 (pitchClass);

    if (! isBlackKey[pc])
        return false;

    const auto scale = referenceScale (mask == 0 ? ScaleMasks::major : mask);

    std::array<int, 12> letters;
    std::array<int, 12> accidentals;
    letters.fill (-1);
    accidentals.fill (0);
    const int sharpCost = spellScaleDegrees (pc, sharpLetter[pc], scale, letters, accidentals);
    letters.fill (-1);
    accidentals.fill (0);
    const int flatCost = spellScaleDegrees (pc, flatLetter[pc], scale, letters, accidentals);

    if (sharpCost < 0)
        return flatCost >= 0;

    // In major, pitch class 1 costs 5 as D flat and 7 as C sharp, so flats win; pitch class 6
    // costs 6 either way, and a tie stays with sharps.
    return flatCost >= 0 && flatCost < sharpCost;
}

} // namespace quirkstave
