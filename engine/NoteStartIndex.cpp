/*
 * Sorts a view's note starts into equal-width beat buckets, so that a range query reads a few
 * buckets instead of the whole view. refresh fills the arrays and select walks them, and both
 * place a beat through the same bucketOf. refresh has to return true for the current view before
 * the other results describe it.
 */
#include "engine/NoteStartIndex.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

void NoteStartIndex::reserve (std::size_t maxNotes)
{
    starts.reserve (maxNotes);
    ends.reserve (maxNotes);
    order.reserve (maxNotes);
    // The empty view still gets one bucket, hence two entries: that is why n + 2 is asked for and
    // not n + 1.
    bucketBegin.reserve (maxNotes + 2);
}

std::size_t NoteStartIndex::bucketOf (double beat) const noexcept
{
    const double b = std::floor ((beat - origin) / bucketBeats);

    // Written as a negation so that NaN lands in bucket 0 too, along with beats before the origin.
    if (! (b > 0.0))
        return 0;

    // The cap comes before the cast, because converting an infinite double to an integer is
    // undefined.
    return std::min ((std::size_t) std::min (b, 1e15), bucketCount - 1);
}

bool NoteStartIndex::refresh (NoteView notes) noexcept
{
    if (notes.generation () == 0)
        return valid = false;

    if (valid && notes.generation () == generation && notes.size () == size && notes.storage () == storage)
        return true;

    // Stays false through the early return below, so a refused view can't be answered from the
    // previous view's arrays.
    valid = false;
    const std::size_t n = notes.size ();

    if (n > starts.capacity () || n > ends.capacity () || n > order.capacity () || n + 2 > bucketBegin.capacity ())
        return false;

    ++buildCount;
    starts.resize (n);
    ends.resize (n);
    double lowest = 0.0, highest = 0.0;
    std::size_t finite = 0;

    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& note = notes[i];
        starts[i] = note.start;
        ends[i] = playednotes::endOf (note);

        if (std::isfinite (note.start))
        {
            lowest = finite == 0 ? note.start : std::min (lowest, note.start);
            highest = finite == 0 ? note.start : std::max (highest, note.start);
            ++finite;
        }
    }

    // No more buckets than notes: the index stays linear in size whatever the sketch's length.
    const std::size_t maxBuckets = std::max<std::size_t> (1, std::min (n, bucketBegin.capacity () - 2));
    const double range = highest - lowest;
    origin = lowest;

    if (std::isfinite (range))
    {
        // Starts 0, 1 and 4 give three buckets of 4/3 beats; the start at 4 would fall past the
        // end, and bucketOf clamps it into the last.
        bucketBeats = std::max (minBucketBeats, range / (double) maxBuckets);
        bucketCount = std::min (maxBuckets, (std::size_t) std::floor (range / bucketBeats) + 1);
    }
    else
    {
        bucketBeats = 1.0;
        bucketCount = 1;
    }

    // Counting sort of the note indices by bucket; within a bucket they keep view order.
    bucketBegin.assign (bucketCount + 1, 0);

    // Counts are stored one slot up: bucket sizes 2, 0, 1 give 0, 2, 0, 1, and the running sum
    // turns them into the begins 0, 2, 2, 3.
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite (starts[i]))
            ++bucketBegin[bucketOf (starts[i]) + 1];

    for (std::size_t b = 1; b <= bucketCount; ++b)
        bucketBegin[b] += bucketBegin[b - 1];

    order.resize (finite);

    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite (starts[i]))
            order[bucketBegin[bucketOf (starts[i])]++] = (uint32_t) i;

    // Each entry now holds the end of its bucket; move them back to the starts.
    for (std::size_t b = bucketCount; b > 0; --b)
        bucketBegin[b] = bucketBegin[b - 1];

    bucketBegin[0] = 0;
    generation = notes.generation ();
    storage = notes.storage ();
    size = n;
    return valid = true;
}

bool NoteStartIndex::select (double from, double to, Selection& out) const noexcept
{
    out.count = 0;

    if (! valid || ! (to > from) || order.empty ())
        return valid;

    const std::size_t first = bucketOf (from), last = bucketOf (to);

    for (std::size_t b = first; b <= last; ++b)
    {
        for (uint32_t k = bucketBegin[b]; k < bucketBegin[b + 1]; ++k)
        {
            const uint32_t i = order[k];

            // The first and last bucket can also hold starts outside the range, so each one is
            // tested.
            if (starts[i] >= from && starts[i] < to)
            {
                if (out.count == Selection::capacity)
                    return false;

                out.indices[(size_t) out.count++] = i;
            }
        }
    }

    // Buckets hold ascending runs; put the few selected notes back in view order.
    std::sort (out.indices.begin (), out.indices.begin () + out.count);
    return true;
}

} // namespace quirkstave
