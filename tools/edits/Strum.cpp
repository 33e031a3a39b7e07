/*
 * Groups the selected notes into chords by their start times and delays the notes within each
 * chord by up to amount. The grouping threshold adapts to the median gap between starts. Offsets
 * follow pitch order, optionally shaped by a curve, or come from a seeded generator, and are
 * written to the sequence inside one batch.
 */
#include "tools/edits/Strum.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace quirkstave
{

void applyStrum (NoteSequence& sequence, const std::vector<NoteData>& notes, const std::set<int>& selection,
                 double amount, int direction, bool keepEnd, const PitchCurve& curve, int seed)
{
    struct Entry
    {
        int id;
        int nn;
        double start, length;
    };

    if (selection.empty () || amount < 0.001)
        return;

    std::vector<Entry> entries;

    for (const auto& n : notes)
        if (selection.count (n.id) != 0)
            entries.push_back ({n.id, n.nn, n.start, n.len});

    if (entries.size () < 2)
        return;

    std::stable_sort (entries.begin (), entries.end (),
                      [] (const Entry& a, const Entry& b) { return a.start < b.start; });

    std::vector<double> gaps;

    for (std::size_t i = 1; i < entries.size (); ++i)
        gaps.push_back (entries[i].start - entries[i - 1].start);

    std::sort (gaps.begin (), gaps.end ());
    // Starts 0, 0.01, 0.02 and 2 give gaps 0.01, 0.01 and 1.98; index 1 picks 0.01, so the
    // threshold is 0.035 and the last note stands apart. A near-zero median uses 0.18.
    const double m = gaps[(entries.size () - 1) / 2];
    double threshold = m > 1e-6 ? std::min (3.5 * m, 0.18) : 0.18;
    threshold = std::max (threshold, 0.02);

    std::vector<std::vector<Entry>> chords;

    for (std::size_t i = 0; i < entries.size (); ++i)
    {
        // Measured from the previous note, not the chord's first, so a chord may span more than
        // the threshold.
        if (i == 0 || entries[i].start - entries[i - 1].start > threshold)
            chords.emplace_back ();

        chords.back ().push_back (entries[i]);
    }

    // One publication for the whole strum, not one per note.
    sequence.beginBatch ();

    for (auto& chord : chords)
    {
        const auto k = chord.size ();

        if (k < 2)
            continue;

        if (direction == 0)
            std::stable_sort (chord.begin (), chord.end (),
                              [] (const Entry& a, const Entry& b) { return a.nn < b.nn; });
        else if (direction == 1)
            std::stable_sort (chord.begin (), chord.end (),
                              [] (const Entry& a, const Entry& b) { return a.nn > b.nn; });

        // The chord is still in start order when direction is 2, so the same seed and first start
        // repeat the same random offsets.
        const auto chordSeed =
            (std::uint32_t) seed + (std::uint32_t) (std::int64_t) std::trunc (chord.front ().start * 1000.0);
        std::mt19937 twister (chordSeed);

        for (std::size_t i = 0; i < k; ++i)
        {
            double offset;

            if (direction == 2)
            {
                const std::uint64_t a = twister ();
                const std::uint64_t b = twister ();
                // Joins 32 and 21 random bits into a 53-bit fraction from 0 up to, but excluding,
                // 1.
                const double u = (double) ((b << 21) + (a >> 11)) * 0x1.0p-53;
                offset = u * amount;
            }
            else
            {
                double t = (double) i / (double) (k - 1);

                // The curve is read as -1 to 0 and shifted to 0 to 1: a value of -0.25 gives 0.75
                // of amount.
                if (! curve.empty ())
                    t = std::clamp (evaluatePitchCurve (curve, t) + 1.0, 0.0, 1.0);

                offset = t * amount;
            }

            const auto& e = chord[i];
            // Shortening by the offset holds the end in place until the 1/32 beat minimum takes
            // over; then the end moves later.
            const double length = keepEnd ? std::max (e.length - offset, 0.03125) : e.length;
            sequence.setNoteSpan (e.id, e.start + offset, length);
        }
    }

    sequence.endBatch ();
}

} // namespace quirkstave
