/*
 * Gives each note a place from 0 to 1 by its pitch, keyed by note id. Notes are sorted by time and
 * cut into chunks, either one for the whole selection or one per chord. Within a chunk the lowest
 * pitch gets 0 and the highest 1.
 */
#include "model/LayerGroupRefit.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

std::map<int, double> notePositionsInSelection (const std::vector<NoteData>& notes, bool byOrder, bool chordsSeparately)
{
    // Pointers are sorted, not notes, because copying a note copies its curves too.
    std::vector<const NoteData*> sorted;
    sorted.reserve (notes.size ());

    for (const auto& n : notes)
        sorted.push_back (&n);

    std::stable_sort (sorted.begin (), sorted.end (),
                      [] (const NoteData* a, const NoteData* b)
                      {
                          if (a->curveOrigin () != b->curveOrigin ())
                              return a->curveOrigin () < b->curveOrigin ();
                          return a->exactPitch () < b->exactPitch ();
                      });

    std::map<int, double> result;
    size_t chunkStart = 0;

    while (chunkStart < sorted.size ())
    {
        size_t chunkEnd = sorted.size ();

        if (chordsSeparately)
        {
            // The window is measured from the chord's first note, not from its neighbour: origins
            // 0, 0.01 and 0.02 give two chunks, as 0.02 is past 1/64.
            const double first = sorted[chunkStart]->curveOrigin ();
            chunkEnd = chunkStart + 1;

            while (chunkEnd < sorted.size () && sorted[chunkEnd]->curveOrigin () - first < 1.0 / 64.0)
                ++chunkEnd;
        }

        std::vector<double> pitches;

        for (size_t i = chunkStart; i < chunkEnd; ++i)
            pitches.push_back (sorted[i]->exactPitch ());

        std::sort (pitches.begin (), pitches.end ());
        std::vector<double> distinct;

        // Doubled pitches count once, so they share a rank and add no step.
        for (const double p : pitches)
            if (distinct.empty () || std::abs (p - distinct.back ()) > 1e-9)
                distinct.push_back (p);

        for (size_t i = chunkStart; i < chunkEnd; ++i)
        {
            const auto& n = *sorted[i];
            // Kept when the chunk has a single pitch, where both formulas would divide by zero.
            double place = 0.5;

            if (distinct.size () >= 2)
            {
                if (byOrder)
                {
                    const auto rank = std::find_if (distinct.begin (), distinct.end (),
                                                    [&] (double p) { return p >= n.exactPitch () - 1e-9; })
                                      - distinct.begin ();
                    // With pitches 60, 64 and 72, the 64 has rank 1 of 2 and lands at 0.5; by
                    // distance it lands at 4 / 12, about 0.33.
                    place = (double) rank / (double) (distinct.size () - 1);
                }
                else
                {
                    place = (n.exactPitch () - distinct.front ()) / (distinct.back () - distinct.front ());
                }
            }

            result[n.id] = place;
        }

        chunkStart = chunkEnd;
    }

    return result;
}

} // namespace quirkstave
