/*
 * Turns a TuningPreset into pitches: given a key and root, how far the key sounds from 12-TET, or,
 * given a fractional pitch, which tuned pitch lies nearest. Both questions go through the preset's
 * kinds in one order, key table, then scale, then offset table, so a preset that holds several is
 * read by the first. The shift from the reference frequency or a keyboard map is kept apart from
 * the scale: it is taken off a target before a search and added back afterwards. A second group of
 * functions scans notes for the lowest one sounding at a beat, which gives a root-dependent tuning
 * its root. The make functions at the end build presets in the units those readers expect, and the
 * built-in list is assembled from them.
 */
#include "tools/tuning/TuningPreset.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// The % operator keeps the sign of x, so -1 % 12 is -1 and has to be lifted to 11. n must be above
// 0.
int positiveModulo (int x, int n) noexcept
{
    const int r = x % n;
    return r < 0 ? r + n : r;
}

// A reference within 0.01 Hz of 440 counts as no shift, and one of 0 or below gives 0 instead of
// reaching the logarithm. 442 Hz gives about 7.85 cents.
double referenceCents (double refHz) noexcept
{
    return std::abs (refHz - 440.0) > 0.01 && refHz > 0.0 ? 1200.0 * std::log2 (refHz / 440.0) : 0.0;
}

// A file may say 0 intervals: the table's own length is then the count, so nothing divides by 0.
int intervalsOf (const TuningPreset& p) noexcept
{
    // Still 0 when the table is empty too: centsOffset has returned before that case, and
    // nearestTunedOffset tests for n < 1.
    return p.numIntervals >= 1 ? p.numIntervals : (int) p.centOffsets.size ();
}

// The note with ownId sounds at both of its ends. The others lose one end, so that two notes that
// touch do not both count: with notes over beats 0 to 1 and 1 to 2, beat 1 finds the second, or
// the first when endInclusive is set. The 1e-9 absorbs rounding in beat sums.
bool sounds (const NoteData& n, double t, int ownId, bool endInclusive) noexcept
{
    if (n.id == ownId)
        return n.start <= t && t <= n.start + n.len;
    if (! endInclusive)
        return n.start - 1e-9 <= t && t < n.start + n.len - 1e-9;
    return n.start + 1e-9 < t && t <= n.start + n.len + 1e-9;
}

bool curveMoves (const NoteData& n) noexcept
{
    if (n.PP.empty ())
        return false;
    for (const auto& p : n.PP)
        if (std::abs (p.p - n.PP.front ().p) > 1e-6)
            return true;
    return false;
}
} // namespace

double TuningPreset::referenceOffsetSemitones (double refHz) const noexcept
{
    // A key table holds final pitches, so a reference shift would be counted twice. Under a
    // keyboard map, the map's own shift replaces refHz.
    if (hasKeyTable ())
        return 0.0;
    if (kbmMiddleNote >= 0)
        return kbmShiftCents / 100.0;
    return referenceCents (refHz) / 100.0;
}

int TuningPreset::anchorNote (int root) const noexcept
{
    if (kbmMiddleNote >= 0)
        return kbmMiddleNote;
    return rootDependent ? 60 + positiveModulo (root, 12) : 60;
}

// Stored degrees cover one period, so the periods below and above x are tried too. With degrees 0,
// 231, 474, 717, 955 and x = 1190, the nearest is 1200, degree 0 of the next period, not 955.
double TuningPreset::nearestScaleCents (double x) const noexcept
{
    if (scaleCents.empty ())
        return x;
    const double period = periodCents > 1.0 ? periodCents : 1200.0;
    const double k = std::floor (x / period);
    double best = x, bestDistance = 1e18;
    for (double o = k - 1.0; o <= k + 1.0; o += 1.0)
        for (const double s : scaleCents)
        {
            const double candidate = o * period + s;
            const double distance = std::abs (candidate - x);
            // The margin makes a tie keep the candidate found first, which comes from the lower
            // period, and rounding noise cannot flip the choice.
            if (distance < bestDistance - 1e-9)
            {
                best = candidate;
                bestDistance = distance;
            }
        }
    return best;
}

double TuningPreset::centsOffset (int pitch, int root, double refHz) const noexcept
{
    if (hasKeyTable ())
    {
        // Keys outside 0..127 take the deviation of the nearest end key.
        const int k = juce::jlimit (0, 127, pitch);
        return (keyPitches[(size_t) k] - k) * 100.0;
    }
    if (! scaleCents.empty ())
    {
        // Key 62 with the anchor at 60 gives x = 200; a scale holding 231 near it returns +31
        // cents, plus the shift.
        const double x = (pitch - anchorNote (root)) * 100.0;
        return nearestScaleCents (x) - x + 100.0 * referenceOffsetSemitones (refHz);
    }
    if (centOffsets.empty ())
        return 0.0;

    const int n = intervalsOf (*this);
    const double refCents = referenceCents (refHz);
    int d;
    if (rootDependent)
        d = positiveModulo (pitch - root, n);
    else
    {
        d = positiveModulo (pitch, 12);
        if (n != 12)
        {
            // An equal division has no step for each key, so the key's pitch class is rounded to
            // the nearest step. With n = 19 a step is 63.16 cents: C# at 100 rounds to step 2,
            // 126.3, and the offset is +26.3.
            const double s = 1200.0 / n;
            return std::round (100.0 * d / s) * s - 100.0 * d + refCents;
        }
    }
    return d < (int) centOffsets.size () ? centOffsets[(size_t) d] + refCents : 0.0;
}

std::vector<double> TuningPreset::degreeCents (int n) const
{
    if (n < 2 || hasKeyTable ())
        return {};
    // A grid repeats at the octave, so a scale with another period does not fit even when its
    // degree count does.
    if (! scaleCents.empty ())
        return n == (int) scaleCents.size () && std::abs (periodCents - 1200.0) <= 0.01 ? scaleCents
                                                                                        : std::vector<double>{};
    if (n != numIntervals || n != (int) centOffsets.size ())
        return {};
    std::vector<double> cents ((size_t) n);
    // Twelve offsets are measured from their own keys and can be added back. For other counts the
    // offset is from whichever key lies nearest, so the step is computed from its index.
    for (int i = 0; i < n; ++i)
        cents[(size_t) i] = n == 12 ? i * 100.0 + centOffsets[(size_t) i] : i * 1200.0 / n;
    return cents;
}

// The search runs without the reference shift d, which each branch puts back once.
double TuningPreset::nearestTunedOffset (int key, double x, int root, double refHz) const noexcept
{
    const double d = referenceOffsetSemitones (refHz);
    const double y = x - d;

    if (hasKeyTable ())
    {
        // d is 0 here, because a key table reports no reference shift.
        double best = keyPitches.front ();
        for (const double p : keyPitches)
            if (std::abs (p - y) < std::abs (best - y))
                best = p;
        return best - key;
    }
    if (! scaleCents.empty ())
    {
        const int a = anchorNote (root);
        return nearestScaleCents ((y - a) * 100.0) / 100.0 + a - key + d;
    }

    const int n = intervalsOf (*this);
    if (n == 12 || rootDependent || n < 1)
    {
        // The target is rounded to a key first and that key's offset is then applied; centsOffset
        // already includes the reference, so d is not added. In 5-Limit Major on root 0 at 440 Hz,
        // key 60 and target 64.2 give k = 64 and 4 - 0.137 = 3.863.
        const int k = (int) std::round (y);
        return centsOffset (k, root, refHz) / 100.0 + (k - key);
    }

    const double c = 100.0 * y;
    double o = std::floor (c / 1200.0);
    double h = c - 1200.0 * o;
    // The division can round up to a whole octave, leaving h a hair below 0.
    if (h < 0.0)
    {
        h += 1200.0;
        o -= 1.0;
    }
    const double m = 1200.0 / n;
    int bestIndex = 0;
    double bestDistance = std::numeric_limits<double>::max (), bestWrap = 0.0;
    // The wraps let a target near an octave's edge reach the neighbouring octave: for n = 19 and h
    // = 1190, step 0 at 1200 is 10 cents away, step 18 at 1136.8 is 53.
    for (int i = 0; i < n; ++i)
        for (const double w : {0.0, 1200.0, -1200.0})
        {
            const double distance = std::abs (h - (i * m + w));
            if (distance < bestDistance)
            {
                bestDistance = distance;
                bestIndex = i;
                bestWrap = w;
            }
        }
    return (bestIndex * m + bestWrap) / 100.0 + 12.0 * o - key + d;
}

juce::String sharpPitchClassName (int pitchClass)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[positiveModulo (pitchClass, 12)];
}

juce::String sharpNoteNameWithOctave (int key)
{
    return sharpPitchClassName (key) + juce::String (key / 12);
}

int soundingKey (const NoteData& note, double r) noexcept
{
    if (! note.PP.empty ())
    {
        const double v = note.PP.front ().p;
        // A first point under half a semitone, or within half a semitone of r, is detuning or the
        // reference shift and leaves the key alone. With nn = 60, v = 2.1 and r = 0.1 the result
        // is 62.
        if (std::abs (v) >= 0.5 && std::abs (v - r) >= 0.5)
            return (int) std::round (note.nn + v - r);
    }
    return note.nn;
}

int soundingPitchAt (const std::vector<NoteData>& notes, double t, int ownId, double r, bool endInclusive) noexcept
{
    double lowest = 1e9;
    int key = 0;
    for (const auto& n : notes)
    {
        if (! sounds (n, t, ownId, endInclusive))
            continue;
        const double f = n.pitchOffsetAtBeat (t);
        const double first = n.PP.empty () ? 0.0 : n.PP.front ().p;
        double l;
        int k;
        // A steady note is ranked by its whole key, so slight detuning does not decide which is
        // lowest. A moving one is ranked by its actual pitch at t, with the reference shift
        // removed.
        if (! curveMoves (n) && std::abs (f - first) <= 1e-9)
        {
            k = soundingKey (n, r);
            l = k;
        }
        else
        {
            l = n.nn + f - r;
            k = (int) std::round (l);
        }
        // Of equally low notes the first in the list wins. With nothing sounding, key stays 0.
        if (l < lowest)
        {
            lowest = l;
            key = k;
        }
    }
    return positiveModulo (key, 12);
}

bool otherNoteSoundsAt (const std::vector<NoteData>& notes, double t, const NoteData& note) noexcept
{
    // At the note's own end the test switches sides: a neighbour ending there counts, one starting
    // there does not.
    const bool endInclusive = note.len > 0.0 && t >= note.start + note.len - 1e-9;
    for (const auto& n : notes)
        if (n.id != note.id && sounds (n, t, std::numeric_limits<int>::min (), endInclusive))
            return true;
    return false;
}

bool tuningFitsGrid (const TuningPreset& preset, int n)
{
    // degreeCents gives n values or an empty list, so its size tells whether the preset fits.
    return (int) preset.degreeCents (n).size () == n;
}

double ratioTextCents (const juce::String& ratio) noexcept
{
    const auto slash = ratio.indexOfChar ('/');
    // Text that does not start with a number reads as 0 and so ends as 0 cents. "3/2" gives
    // 701.955; without a slash the divisor is 1.
    const double num = (slash < 0 ? ratio : ratio.substring (0, slash)).getDoubleValue ();
    const double den = slash < 0 ? 1.0 : ratio.substring (slash + 1).getDoubleValue ();
    const double cents = num > 0.0 && den > 0.0 ? 1200.0 * std::log2 (num / den) : 0.0;
    return std::isfinite (cents) ? cents : 0.0;
}

TuningPreset makeRatioPreset (const juce::String& name, const juce::String& category, const juce::StringArray& ratios)
{
    TuningPreset p;
    p.name = name;
    p.category = category;
    for (int i = 0; i < ratios.size (); ++i)
    {
        // Offsets are stored against the i-th key, so 3/2 at index 7 becomes 701.955 - 700 =
        // 1.955. numIntervals keeps its default of 12, hence the list should hold twelve ratios.
        p.centOffsets.push_back (ratioTextCents (ratios[i]) - 100.0 * i);
        p.intervalLabels.add (ratios[i]);
    }
    return p;
}

TuningPreset makeCentsPreset (const juce::String& name, const juce::String& category, const std::vector<double>& cents,
                              const juce::StringArray& labels)
{
    TuningPreset p;
    p.name = name;
    p.category = category;
    for (size_t i = 0; i < cents.size (); ++i)
        p.centOffsets.push_back (cents[i] - 100.0 * (double) i);
    p.intervalLabels = labels;
    return p;
}

TuningPreset makeScalePreset (const juce::String& name, const juce::String& category, std::vector<double> cents,
                              double periodCents, bool rootDependent)
{
    TuningPreset p;
    p.name = name;
    p.category = category;
    // Degree 0 must be at 0 cents, so {204, 702} becomes {0, 204, 702}. The count is taken after
    // this, from p.scaleCents, since cents has been moved from.
    if (cents.empty () || std::abs (cents.front ()) > 1e-9)
        cents.insert (cents.begin (), 0.0);
    p.scaleCents = std::move (cents);
    p.numIntervals = (int) p.scaleCents.size ();
    p.periodCents = periodCents > 1.0 ? periodCents : 1200.0;
    p.rootDependent = rootDependent;
    return p;
}

TuningPreset makeEdoPreset (int n)
{
    TuningPreset p;
    p.name = juce::String (n) + "-EDO";
    p.category = "EDO";
    p.rootDependent = false;
    p.numIntervals = n;
    for (int i = 0; i < n; ++i)
    {
        // In 19 steps, step 1 at 63.16 cents lies nearest to key 1 and is stored as -36.84.
        const double s = 1200.0 * i / n;
        p.centOffsets.push_back (s - 100.0 * std::round (s / 100.0));
    }
    return p;
}

std::vector<TuningPreset> builtInTuningPresets ()
{
    auto ratios = [] (const char* text) { return juce::StringArray::fromTokens (text, " ", ""); };
    std::vector<TuningPreset> p;
    p.push_back (makeRatioPreset ("5-Limit Major", "Just Intonation",
                                  ratios ("1/1 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 16/9 15/8")));
    p.push_back (makeRatioPreset ("5-Limit Minor", "Just Intonation",
                                  ratios ("1/1 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 9/5 15/8")));
    p.push_back (
        makeRatioPreset ("7-Limit", "Just Intonation", ratios ("1/1 16/15 9/8 6/5 5/4 4/3 7/5 3/2 8/5 5/3 7/4 15/8")));
    p.push_back (makeRatioPreset ("11-Limit", "Just Intonation",
                                  ratios ("1/1 16/15 9/8 6/5 5/4 4/3 11/8 3/2 8/5 5/3 7/4 15/8")));
    p.push_back (makeRatioPreset ("13-Limit", "Just Intonation",
                                  ratios ("1/1 16/15 9/8 6/5 5/4 4/3 11/8 3/2 13/8 5/3 7/4 15/8")));
    for (int n : {12, 17, 19, 22, 24, 31, 53})
        p.push_back (makeEdoPreset (n));
    p.push_back (makeRatioPreset ("Pythagorean", "Historical",
                                  ratios ("1/1 256/243 9/8 32/27 81/64 4/3 729/512 3/2 128/81 27/16 16/9 243/128")));

    // Quarter-comma meantone: a chain of pure-thirds fifths from three flats to eight sharps.
    {
        TuningPreset m;
        m.name = "Meantone (1/4 comma)";
        m.category = "Historical";
        // Four of these fifths, 696.578 cents each, make 5/1, which is a pure 5/4 two octaves up.
        const double fifth = 1200.0 * std::log2 (std::pow (5.0, 0.25));
        std::vector<double> cents (12, 0.0);
        // Twelve consecutive multiples of 7 hit each pitch class once. Adding 12000 keeps fmod's
        // input positive: i = -3 lands on class 3 at 310.26 cents.
        for (int i = -3; i <= 8; ++i)
            cents[(size_t) positiveModulo (7 * i, 12)] = std::fmod (i * fifth + 12000.0, 1200.0);
        for (int k = 0; k < 12; ++k)
        {
            m.centOffsets.push_back (cents[(size_t) k] - 100.0 * k);
            m.intervalLabels.add (k == 0 ? "1/1" : k == 4 && std::abs (cents[4] - 386.3137) < 0.01 ? "5/4" : "");
        }
        p.push_back (m);
    }

    auto labels = [] (std::initializer_list<const char*> l)
    {
        juce::StringArray a;
        // "-" marks a degree without a ratio, so that the labels after it keep their positions.
        for (const char* s : l)
            a.add (juce::String (s) == "-" ? juce::String () : juce::String (s));
        return a;
    };
    p.push_back (makeCentsPreset (
        "Werckmeister III", "Historical",
        {0, 90.225, 192.18, 294.135, 390.225, 498.045, 588.27, 696.09, 792.18, 888.27, 996.09, 1092.18},
        labels ({"1/1", "256/243", "-", "32/27", "-", "4/3", "1024/729", "-", "128/81", "-", "16/9", "-"})));
    p.push_back (makeCentsPreset (
        "Kirnberger III", "Historical",
        {0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.18, 889.735, 996.09, 1088.269},
        labels ({"1/1", "256/243", "-", "32/27", "5/4", "4/3", "45/32", "-", "128/81", "-", "16/9", "15/8"})));
    p.push_back (makeScalePreset ("Slendro (Gamelan)", "World", {0, 231, 474, 717, 955}, 1200.0, false));
    p.push_back (makeScalePreset ("Pelog (Gamelan)", "World", {0, 120, 270, 540, 670, 800, 950}, 1200.0, false));
    p.push_back (makeCentsPreset ("Maqam Rast", "World", {0, 100, 204, 300, 351, 498, 600, 702, 800, 906, 1000, 1050},
                                  labels ({"1/1", "-", "9/8", "-", "-", "4/3", "-", "3/2", "-", "27/16", "-", "-"})));
    p.push_back (makeEdoPreset (7));
    p.push_back (makeRatioPreset ("Harmonic Series", "Special",
                                  ratios ("1/1 17/16 9/8 19/16 5/4 21/16 23/16 3/2 25/16 27/16 7/4 15/8")));
    p.push_back (makeRatioPreset ("Carlos Harmonic", "Special",
                                  ratios ("1/1 17/16 9/8 19/16 5/4 21/16 11/8 3/2 13/8 27/16 7/4 15/8")));
    {
        std::vector<double> shruti;
        for (const auto& r : ratios ("1/1 256/243 16/15 10/9 9/8 32/27 6/5 5/4 81/64 4/3 27/20 45/32 729/512 3/2 "
                                     "128/81 8/5 5/3 27/16 16/9 9/5 15/8 243/128"))
            shruti.push_back (ratioTextCents (r));
        // Twenty-two degrees cannot sit one per key, so they form a scale and each key snaps to
        // the nearest: with root 0, key 64 takes 81/64, +7.8 cents, over 5/4.
        p.push_back (makeScalePreset ("22 Shruti (Indian)", "World", shruti, 1200.0, true));
    }
    return p;
}

} // namespace quirkstave
