/*
 * Puts pitches into words: spelled note names, scale degrees, steps of an equal division,
 * frequencies and cents. The plain note names go through one cached key spelling, which is checked
 * against the grid's settings on each request and rebuilt when they differ. Row labels build on
 * the note names, with a row's own name coming first, while names in an equal division are found
 * by a search for the cheapest spelling and need no cache.
 */
#include "gui/paint/NoteNaming.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
const char* const letterNames[] = {"C", "D", "E", "F", "G", "A", "B"};

// The % operator keeps the sign of v; this gives 0..m-1 instead, so -1 modulo 12 is 11.
int positiveMod (int v, int m) noexcept
{
    return ((v % m) + m) % m;
}
} // namespace

const KeySpelling& RollNaming::noteNaming ()
{
    const int key = packedSpellingInputs (grid.scaleRoot, grid.scaleMode, grid.scaleFlats, grid.scaleHighlight);

    if (key != keySpellingKey)
    {
        // The key and the spelling are both stored before the callback runs, so a callback that
        // calls noteNaming() gets the new spelling and starts no second rebuild.
        keySpellingKey = key;
        SpellingKey spellingKey;
        spellingKey.root = grid.scaleRoot;
        spellingKey.preferFlats = grid.scaleFlats;
        spellingKey.scaleMask = grid.currentScaleMask ();
        spellingKey.scaleActive = grid.scaleHighlight;
        keySpelling = makeKeySpelling (spellingKey);
        if (onSpellingRebuilt)
            onSpellingRebuilt (keySpelling, key);
    }

    return keySpelling;
}

juce::String RollNaming::noteName (int n)
{
    return spellNoteName (noteNaming (), n, 0);
}

juce::String RollNaming::scaleDegreeLabel (int n) const
{
    const auto mask = grid.currentScaleMask ();
    std::array<int, 12> degree{};
    int count = 0;

    for (int k = 0; k < 12; ++k)
        if ((mask >> k) & 1)
            degree[(size_t) k] = ++count;

    // Semitones above the root, which is how the mask's bits are counted. The added 24 keeps the
    // sum positive for negative n.
    const int r = ((n % 12) - grid.scaleRoot + 12 + 12) % 12;
    auto at = [&degree] (int k) { return degree[(size_t) positiveMod (k, 12)]; };

    if (at (r) > 0)
        return juce::String (at (r));

    // Outside the scale a flat of a degree one or two semitones above is tried first, then a sharp
    // of one below. In a major scale, 3 semitones above the root reads as flat 3.
    for (int d : {1, 2})
        if (at (r + d) > 0)
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xad")) + juce::String (at (r + d));

    for (int d : {1, 2})
        if (at (r - d) > 0)
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xaf")) + juce::String (at (r - d));

    return juce::String (r + 1);
}

juce::String RollNaming::rowLabel (int n)
{
    const auto found = rowInfo.find (n);

    if (found != rowInfo.end () && found->second.name.isNotEmpty ())
        return found->second.name;

    if (nameRowsByDegree)
        return scaleDegreeLabel (n) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + noteName (n);

    return noteName (n);
}

juce::String RollNaming::edoNoteName (double pitch) const
{
    const int d = grid.pitchDivision;

    if (d <= 0 || ! std::isfinite (pitch))
        return {};

    const double step = grid.pitchDivisionStep ();
    const auto k = (long) std::lround ((pitch - 60.0) / step);
    const int e = (int) (((k % d) + d) % d);

    // The fifth is the step count nearest to 3:2, and a sharp is seven fifths less four octaves.
    // In 12 divisions the fifth is 7 and a sharp 49 - 48 = 1 step.
    const int fifth = (int) std::lround (std::log2 (1.5) * d);
    const int apotome = 7 * fifth - 4 * d;
    const double weight = apotome > 1 ? 1.0 : 2.5;
    const int reach = juce::jmax (3, apotome / 2 + 1);
    static constexpr int fifthsFromC[] = {0, 2, 4, -1, 1, 3, 5};

    double best = std::numeric_limits<double>::max ();
    int bestLetter = 0, bestJ = 0, bestO = 0;

    for (int i = 0; i < 7; ++i)
    {
        const int natural = positiveMod (fifth * fifthsFromC[i], d);

        for (int j = -2; j <= 2; ++j)
        {
            if (j != 0 && apotome <= 0)
                continue;

            for (int o = -reach; o <= reach; ++o)
            {
                if (positiveMod (natural + j * apotome + o, d) != e)
                    continue;

                // The cheapest spelling wins; the tiny terms settle ties towards sharps, then
                // earlier letters. In 12 divisions, pitch 61 costs 1.2 as C#, 1.2101 as Db and 2.5
                // as ^C.
                const double cost = std::abs (o) * weight + std::abs (j) * 1.2 + (j < 0 ? 0.01 : 0.0) + i * 0.0001;

                if (cost < best)
                    best = cost, bestLetter = i, bestJ = j, bestO = o;
            }
        }
    }

    auto text = edoStepName (bestLetter, bestJ, bestO);
    // The octave number is taken from the bare letter, without accidental or ups, so an altered
    // note keeps the octave of its letter.
    const double naturalPitch = (double) (k - (bestJ * apotome + bestO)) * step + 60.0;
    text << juce::String ((int) std::floor (naturalPitch / 12.0 + 0.000001));
    return text;
}

juce::String edoStepName (int letter, int accidental, int ups)
{
    juce::String text;
    if (ups > 0)
        text << juce::String::repeatedString ("^", juce::jmin (ups, 64));
    else if (ups < 0)
        text << juce::String::repeatedString ("v", juce::jmin (-ups, 64));
    text << letterNames[juce::jlimit (0, 6, letter)] << writtenAccidental (juce::jlimit (-2, 2, accidental));
    return text;
}

juce::String frequencyLabel (double pitch, double a4Hz)
{
    const double f = std::pow (2.0, (pitch - 69.0) / 12.0) * a4Hz;
    // juce::String (f, 0) keeps every digit; the label wants the nearest whole hertz.
    if (f < 100.0 || ! std::isfinite (f) || f > 1.0e15)
        return juce::String (f, 1) + " Hz";
    return juce::String ((long long) std::llround (f)) + " Hz";
}

juce::String RollNaming::pitchLabel (double pitch)
{
    if (pitchInHz)
        return frequencyLabel (pitch, tuneSnapHz);

    const double rounded = std::floor (pitch + 0.5);
    // Clamped while still a double, so that the cast to int is defined. Pitch 60.25 then gives n =
    // 60 and a suffix of +25c.
    const int n = std::isfinite (rounded) ? (int) juce::jlimit (-1.0e6, 1.0e6, rounded) : 60;
    juce::String text = spellNoteName (noteNaming (), juce::jlimit (0, 127, n), 0);
    const double c = std::isfinite (pitch) ? (pitch - n) * 100.0 : 0.0;

    if (std::abs (c) >= 0.5)
        text << (c > 0 ? " +" : " ") << juce::String ((long long) std::floor (c + 0.5)) << "c";

    return text;
}

bool RollNaming::isBlackKey (int n) noexcept
{
    if (n < 0)
        return false;

    switch (n % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

} // namespace quirkstave
