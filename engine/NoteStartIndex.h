#pragma once

#include "engine/NoteView.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** Where the notes of one view start and end, and which of them start in a range of beats,
    without reading every note in every block.

    Built in one linear pass (a counting sort of the starts into buckets) when the view's
    storage, size or generation changes, into memory reserved beforehand; a view without a generation, or one
    larger than the reservation, is not indexed and the caller reads it note by note. */
class NoteStartIndex
{
public:
    /** Note indices in ascending order, as many as fit. */
    struct Selection
    {
        static constexpr int capacity = 512;
        std::array<uint32_t, capacity> indices{};
        int count = 0;
    };

    // control thread
    void reserve (std::size_t maxNotes);

    /** Audio thread: makes the index describe notes; false when it cannot (see above). */
    bool refresh (NoteView notes) noexcept;

    /** How often the index was made again so far. Audio thread. */
    std::uint64_t builds () const noexcept { return buildCount; }

    double startOf (std::size_t i) const noexcept { return starts[i]; }
    double endOf (std::size_t i) const noexcept { return ends[i]; }

    /** The notes with from <= start < to, in view order. False when more than a selection holds;
        the caller then scans. */
    bool select (double from, double to, Selection& out) const noexcept;

private:
    static constexpr double minBucketBeats = 0.25;

    std::vector<double> starts, ends;
    std::vector<uint32_t> order;       // note indices grouped by bucket, ascending within each
    std::vector<uint32_t> bucketBegin; // first entry of each bucket in order, plus the end
    // What the index was built from: a view matches only with the same storage, size and generation.
    std::uint64_t generation = 0;
    const void* storage = nullptr;
    std::size_t size = 0;
    bool valid = false;
    std::uint64_t buildCount = 0;
    double origin = 0.0, bucketBeats = minBucketBeats;
    std::size_t bucketCount = 0;

    std::size_t bucketOf (double beat) const noexcept;
};

} // namespace quirkstave
