/*
 * Turns sets and counts of pitch classes into chord names, key candidates and readout text. A set
 * travels as a 12-bit mask, and chordName tries each member as the root against a weighted table
 * of interval patterns. keyOf instead scores 24 scales by the share of the counts they contain.
 * Both spell through pitchClassName, which reads one registered spelling shared by the whole
 * process, so changing it alters later results of every namer here. The two readout functions sit
 * on top: one starts from plain pitches, the other gathers its mask and counts from notes at a
 * beat.
 */
#include "tools/ChordNaming.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The remainder of a negative int is negative in C++, so 12 is added and the remainder taken
// again: -1 gives -1, then 11.
int pitchClassOf (int value) noexcept
{
    return ((value % 12) + 12) % 12;
}

// Held without ownership: the spelling must outlive its registration, or be replaced by null
// first.
const KeySpelling* registeredSpelling = nullptr;

// Intervals are semitones above the root, which is itself left out. A ninth is written as 14 and
// folds to 2 when matched.
struct ChordPattern
{
    const char* suffix;
    std::vector<int> intervals;
    int weight;
};

const std::vector<ChordPattern>& chordPatterns ()
{
    // Row order matters on ties: with both 3 and 7 and 4 above one root, "maj" beats "min" because
    // it comes first.
    static const std::vector<ChordPattern> table{
        {"maj", {4, 7}, 10},          {"min", {3, 7}, 10},          {"dim", {3, 6}, 8},
        {"aug", {4, 8}, 8},           {"sus2", {2, 7}, 7},          {"sus4", {5, 7}, 7},
        {"maj7", {4, 7, 11}, 12},     {"7", {4, 7, 10}, 12},        {"min7", {3, 7, 10}, 12},
        {"dim7", {3, 6, 9}, 11},      {"m7b5", {3, 6, 10}, 11},     {"minMaj7", {3, 7, 11}, 11},
        {"aug7", {4, 8, 10}, 11},     {"maj9", {4, 7, 11, 14}, 14}, {"9", {4, 7, 10, 14}, 14},
        {"min9", {3, 7, 10, 14}, 14}, {"add9", {4, 7, 14}, 13},     {"madd9", {3, 7, 14}, 13},
        {"6", {4, 7, 9}, 11},         {"min6", {3, 7, 9}, 11},      {"5", {7}, 3},
    };
    return table;
}

int bitCount (std::uint16_t mask) noexcept
{
    int n = 0;
    for (int k = 0; k < 12; ++k)
        n += (mask >> k) & 1;
    return n;
}
} // namespace

juce::String spellPitchClassWithSpelling (const KeySpelling& spelling, int value)
{
    static const char* const letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    const int c = pitchClassOf (value);
    const int letter = spelling.letters[(size_t) c];

    // A letter outside 0..6 marks a pitch class without its own spelling, which falls through to
    // the tables below.
    if (letter >= 0 && letter <= 6)
    {
        static const char* const accidentals[] = {"bb", "b", "", "#", "x"};
        // The limit keeps acc + 2 within the five entries: -2 reads "bb", 0 reads nothing, 2 reads
        // "x".
        const int acc = juce::jlimit (-2, 2, spelling.accidentals[(size_t) c]);
        return juce::String (letters[letter]) + accidentals[acc + 2];
    }

    static const char* const flats[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static const char* const sharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return spelling.prefersFlats ? flats[c] : sharps[c];
}

void setNamingKeySpelling (const KeySpelling* spelling) noexcept
{
    registeredSpelling = spelling;
}

const KeySpelling* namingKeySpelling () noexcept
{
    return registeredSpelling;
}

juce::String pitchClassName (int value)
{
    if (registeredSpelling != nullptr)
        return spellPitchClassWithSpelling (*registeredSpelling, value);

    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[pitchClassOf (value)];
}

juce::String chordName (std::uint16_t pitchClasses, int* root)
{
    pitchClasses &= 0xFFF;
    if (root != nullptr)
        *root = -1;

    const int size = bitCount (pitchClasses);
    if (size == 0)
        return {};
    // A lone pitch class is returned as a bare name while root stays -1, so callers can tell it
    // from a chord.
    if (size == 1)
        for (int k = 0; k < 12; ++k)
            if ((pitchClasses >> k) & 1)
                return pitchClassName (k);

    int bestWeight = -1, bestScore = -1;
    juce::String best;

    for (int r = 0; r < 12; ++r)
    {
        if (((pitchClasses >> r) & 1) == 0)
            continue;

        std::uint16_t intervals = 0; // the other members above r
        // Distances wrap upwards within one octave: from r = 9 to q = 0 is (0 - 9 + 12) % 12 = 3.
        for (int q = 0; q < 12; ++q)
            if (q != r && ((pitchClasses >> q) & 1))
                intervals |= (std::uint16_t) (1u << ((q - r + 12) % 12));
        const int others = size - 1;

        for (const auto& pattern : chordPatterns ())
        {
            // The pattern need only be contained in the set; additional members lower the score
            // below but don't prevent a match.
            const bool matches = std::all_of (pattern.intervals.begin (), pattern.intervals.end (),
                                              [intervals] (int i) { return ((intervals >> (i % 12)) & 1) != 0; });
            if (! matches)
                continue;

            const int m = (int) pattern.intervals.size ();
            const int score = 3 * m - (others - m);
            // Weight decides before score. C E G A matches "6" on C with weight 11, then "min7" on
            // A with weight 12, so the result is Amin7. Strict comparisons keep the first find on
            // a full tie: C E G# is augmented from three roots and is named from C.
            if (pattern.weight > bestWeight || (pattern.weight == bestWeight && score > bestScore))
            {
                best = pitchClassName (r) + pattern.suffix;
                bestWeight = pattern.weight;
                bestScore = score;
                if (root != nullptr)
                    *root = r;
            }
        }
    }

    // Without a match, as for C with C#, the members are listed and root remains -1.
    if (bestWeight >= 0)
        return best;

    juce::StringArray names;
    for (int k = 0; k < 12; ++k)
        if ((pitchClasses >> k) & 1)
            names.add (pitchClassName (k));
    return names.joinIntoString (" ");
}

std::vector<KeyCandidate> keyOf (const std::array<int, 12>& counts, int resultCount)
{
    double sum = 0.0;
    for (int c : counts)
        sum += (double) c;
    // Also guards the division by sum below.
    if (sum == 0.0 || resultCount <= 0)
        return {};

    static constexpr int scales[2][7] = {{0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}};
    std::vector<KeyCandidate> all;
    all.reserve (24);

    for (int r = 0; r < 12; ++r)
        for (int mode = 0; mode < 2; ++mode)
        {
            double inScale = 0.0;
            for (int step : scales[mode])
                inScale += (double) counts[(size_t) ((r + step) % 12)];
            KeyCandidate k;
            k.root = r;
            k.mode = mode;
            k.score = (float) (inScale / sum) * 100.0f;
            k.name = pitchClassName (r) + (mode == 0 ? " maj" : " min");
            all.push_back (std::move (k));
        }

    // Scores within 0.01 count as equal: then the root that sounds more, then major.
    std::stable_sort (all.begin (), all.end (),
                      [&counts] (const KeyCandidate& a, const KeyCandidate& b)
                      {
                          if (a.score > b.score + 0.01f)
                              return true;
                          if (b.score > a.score + 0.01f)
                              return false;
                          // For one C, one E and one G, six keys score 100. Those rooted on a
                          // counted pitch class lead, and major goes before minor: C maj, G maj, E
                          // min. Whatever is still equal keeps its ascending root order through
                          // the stable sort.
                          const int ca = counts[(size_t) a.root], cb = counts[(size_t) b.root];
                          if (ca != cb)
                              return ca > cb;
                          return a.mode < b.mode;
                      });

    all.resize ((size_t) juce::jmin (resultCount, (int) all.size ()));
    return all;
}

juce::String chordReadoutText (const std::vector<int>& pitches, const std::function<juce::String (int)>& noteName)
{
    if (pitches.empty ())
        return {};

    std::uint16_t set = 0;
    // Octaves collapse here: 60 and 72 set the same bit.
    for (int p : pitches)
        set |= (std::uint16_t) (1u << pitchClassOf (p));

    int root = -1;
    auto chord = chordName (set, &root);
    const int lowest = pitchClassOf (*std::min_element (pitches.begin (), pitches.end ()));
    // Pitches 64, 67, 72 give root 0 and lowest 4, hence "Cmaj/E". Two pitch classes never get a
    // slash.
    if (root >= 0 && bitCount (set) > 2 && lowest != root)
        chord << "/" << pitchClassName (lowest);

    juce::StringArray names;
    for (int p : pitches)
        names.add (noteName ? noteName (p) : juce::String (p));

    if (pitches.size () == 1)
        return "Note: " + names[0];

    juce::String text;
    // With no root, the chord text would only repeat the note names, so it is dropped.
    if (root >= 0)
        text << "Chord: " << chord << "  |  ";
    return text + "Notes: " + names.joinIntoString (" ");
}

juce::String keyReadoutText (const std::vector<NoteData>& notes, double beat)
{
    std::uint16_t sounding = 0;
    std::array<int, 12> counts{};

    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;

        // A positive cut end replaces the natural one. The end is exclusive, so a note stopping
        // exactly at the beat doesn't mix with one starting there.
        const double end = n.cutEndBeat > 0.0 ? n.cutEndBeat : n.start + n.len;
        if (n.start <= beat && beat < end)
        {
            // The bend is rounded to the nearest semitone. The finite check and the limit must
            // precede the cast, since converting an unrepresentable double to int is undefined.
            const double p = std::round ((double) n.nn + n.pitchOffsetAtBeat (beat));
            if (std::isfinite (p))
                sounding |= (std::uint16_t) (1u << pitchClassOf ((int) juce::jlimit (-1.0e6, 1.0e6, p)));
        }

        // Key counts cover the notes begun before the beat, including finished ones, but skip
        // those ending at or before beat 0.
        if (n.start + n.len > 0.0 && n.start < beat)
        {
            if (n.PP.empty ())
                ++counts[(size_t) pitchClassOf (n.nn)];
            else
                for (const auto& point : n.PP)
                    if (! (beat < n.start + point.t * n.len))
                    {
                        const double p = std::round ((double) n.nn + point.p);
                        if (std::isfinite (p))
                            ++counts[(size_t) pitchClassOf ((int) juce::jlimit (-1.0e6, 1.0e6, p))];
                    }
        }
    }

    juce::String text;
    const auto chord = chordName (sounding);
    if (chord.isNotEmpty ())
        text << "Chord: " << chord;

    bool first = true;
    for (const auto& k : keyOf (counts, 3))
    {
        if (k.score < 20.0f)
            continue;
        if (first)
        {
            if (text.isNotEmpty ())
                text << "  |  ";
            text << "Key: ";
            first = false;
        }
        else
            text << "  ";
        // The cast truncates, so 66.67 shows as 66%.
        text << k.name << " " << juce::String ((int) k.score) << "%";
    }
    return text;
}

} // namespace quirkstave
