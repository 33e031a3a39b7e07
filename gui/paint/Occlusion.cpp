#include "gui/paint/Occlusion.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif
#include <utility>

namespace quirkstave
{

bool HiddenRows::covers (int left, int top, int right, int bottom) const noexcept
{
    if (right <= left || bottom <= top)
        return true;
    for (int X = left; X < right; ++X)
    {
        const auto* s = at (X);
        if (s == nullptr)
            return false;
        int y = top;
        for (int k = 0; k < perColumn && y < bottom; ++k)
            if (s[k].from <= y && s[k].to > y)
                y = s[k].to;
        if (y < bottom)
            return false;
    }
    return true;
}

void OcclusionMap::reset (juce::Rectangle<int> deviceClip, int entryCount)
{
    clip = deviceClip;
    const auto columns = (size_t) juce::jmax (0, clip.getWidth ());
    // Each band empties its own columns before it covers any.
    // From a cache line's start, so bands of whole blocks of columns share no line of them.
    constexpr size_t line = 64;
    if (runs.size () < columns * slotsPerColumn + line / sizeof (Run))
        runs.resize (columns * slotsPerColumn + line / sizeof (Run));
    if (runCount.size () < columns + line)
        runCount.resize (columns + line);
    columnRuns = runs.data () + (line - (reinterpret_cast<std::uintptr_t> (runs.data ()) % line)) % line / sizeof (Run);
    columnCounts = runCount.data () + (line - (reinterpret_cast<std::uintptr_t> (runCount.data ()) % line)) % line;
    pending.clear ();
    reach = {};
    entryFirst = 0;
    entryRuns = nullptr;
    entryRunCount = 0;
    entrySorted = true;
    entryLeft = entryRight = 0;
    const auto count = (size_t) juce::jmax (0, entryCount);
    entryData.assign (count, Entry{});
    entries.assign (count, HiddenRows{});
    entrySpans.assign (count, 0);
    bandEdges.clear ();
}

void OcclusionMap::addOpaque (int X, int from, int to)
{
    // Only the clip's rows are ever covered, and those a run holds.
    from = juce::jmax (from, clip.getY ());
    to = juce::jmin (to, clip.getBottom ());
    if (X < clip.getX () || X >= clip.getRight () || to <= from)
        return;
    if (entryRuns != nullptr)
    {
        // Runs referred to where they lie are joined by more: they all go where the map keeps its own.
        const auto* outside = std::exchange (entryRuns, nullptr);
        pending.insert (pending.end (), outside, outside + std::exchange (entryRunCount, 0));
    }
    if (pending.size () > entryFirst)
    {
        entrySorted = entrySorted && pending.back ().X <= X;
        entryLeft = juce::jmin (entryLeft, X);
        entryRight = juce::jmax (entryRight, X + 1);
    }
    else
        entryLeft = X, entryRight = X + 1;
    pending.push_back ({X, from, to});
}

void OcclusionMap::addOpaqueRuns (const Opaque* given, size_t count, int left, int right)
{
    if (count == 0)
        return;
    if (pending.size () > entryFirst || entryRuns != nullptr)
    {
        for (size_t k = 0; k < count; ++k)
            addOpaque (given[k].X, given[k].from, given[k].to);
        return;
    }
    // Not read here: they were written by another thread, and reading them on this one would
    // take their cache lines for nothing.
    entryRuns = given;
    entryRunCount = count;
    entryLeft = left;
    entryRight = right;
    entrySorted = true;
}

void OcclusionMap::addReach (juce::Rectangle<int> area)
{
    area = area.getIntersection (clip);
    if (! area.isEmpty ())
        reach = reach.isEmpty () ? area : reach.getUnion (area);
}

namespace
{
// Where runs that are none start and end: past every row the map holds.
constexpr int nowhere = std::numeric_limits<std::int16_t>::max ();
constexpr OcclusionMap::Run noRun{nowhere, nowhere};

// How many of a column's first n runs start (Field 0) or end (Field 1) before limit. The runs are
// sorted and apart, and followed by at least four that start and end nowhere: four at a time,
// until four in a row are not all before it.
template <int Field>
int runsBefore (const OcclusionMap::Run* r, int n, int limit) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    // The other half of each run is compared with a row below every row, so it never counts.
    const auto low = (std::uint32_t) (std::uint16_t) (Field == 0 ? limit : std::numeric_limits<std::int16_t>::min ());
    const auto high = (std::uint32_t) (std::uint16_t) (Field == 1 ? limit : std::numeric_limits<std::int16_t>::min ());
    const auto bound = _mm_set1_epi32 ((int) ((high << 16) | low));
    // A run's start is bytes 0 and 1 of its four, its end bytes 2 and 3; past the fourth, a stop.
    constexpr unsigned bits = Field == 0 ? 0x1111u : 0x4444u, stop = Field == 0 ? 1u << 16 : 1u << 18;
    for (int i = 0; i < n; i += 4)
    {
        const auto m = ~(unsigned) _mm_movemask_epi8 (
            _mm_cmpgt_epi16 (bound, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (r + i))));
        const int before = __builtin_ctz ((m & bits) | stop) >> 2;
        k += before;
        if (before < 4)
            break;
    }
#else
    for (int i = 0; i < n; ++i)
        k += (Field == 0 ? r[i].from : r[i].to) < limit ? 1 : 0;
#endif
    return k;
}

// Eight runs (shiftedAtOnce) from from to to, which may overlap them: all are read before
// between () and the writes.
template <typename Between>
inline void moveRuns (const OcclusionMap::Run* from, OcclusionMap::Run* to, Between&& between) noexcept
{
    static_assert (sizeof (OcclusionMap::Run) == 4);
#if defined(__SSE2__)
    const auto* in = reinterpret_cast<const __m128i*> (from);
    const auto a = _mm_loadu_si128 (in), b = _mm_loadu_si128 (in + 1);
    between ();
    auto* out = reinterpret_cast<__m128i*> (to);
    _mm_storeu_si128 (out, a), _mm_storeu_si128 (out + 1, b);
#else
    OcclusionMap::Run moved[8];
    std::copy_n (from, 8, moved);
    between ();
    std::copy_n (moved, 8, to);
#endif
}

// The eight runs that start nowhere, after a column's runs.
inline void endRuns (OcclusionMap::Run* past) noexcept
{
#if defined(__SSE2__)
    const auto none = _mm_set1_epi16 (nowhere);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (past), none);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (past + 4), none);
#else
    std::fill_n (past, 8, noRun);
#endif
}

// A column's first eight runs (those past its runs start nowhere), read once for every count a
// step asks of them: most columns hold no more, so one set of loads answers the query and the
// cover of a column, and the counts need no loop.
struct FirstEight
{
#if defined(__SSE2__)
    // Each 32-bit lane a run, its start in the low half and its end in the high.
    __m128i low, high;

    explicit FirstEight (const OcclusionMap::Run* r) noexcept
        : low (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (r))),
          high (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (r + 4)))
    {
    }
    /** How many end before endLimit, and how many start before startLimit: both from one mask.
        The runs are sorted and apart, so those that start (or end) before a row come first: a
        count is where the first other one is in the mask. */
    std::pair<int, int> endingAndStarting (int endLimit, int startLimit) const noexcept
    {
        const auto bound =
            _mm_set1_epi32 ((int) (((std::uint32_t) (std::uint16_t) endLimit << 16) | (std::uint16_t) startLimit));
        // Bit 2i: run i starts before startLimit; bit 2i + 1: it ends before endLimit.
        const auto m = ~(unsigned) _mm_movemask_epi8 (
            _mm_packs_epi16 (_mm_cmpgt_epi16 (bound, low), _mm_cmpgt_epi16 (bound, high)));
        return {__builtin_ctz ((m & 0xAAAAu) | 0x20000u) >> 1, __builtin_ctz ((m & 0x5555u) | 0x10000u) >> 1};
    }
#else
    const OcclusionMap::Run* r;
    explicit FirstEight (const OcclusionMap::Run* runs) noexcept : r (runs) {}
    int startingBefore (int limit) const noexcept
    {
        int k = 0;
        for (int i = 0; i < 8; ++i)
            k += r[i].from < limit ? 1 : 0;
        return k;
    }
    int endingBefore (int limit) const noexcept
    {
        int k = 0;
        for (int i = 0; i < 8; ++i)
            k += r[i].to < limit ? 1 : 0;
        return k;
    }
    std::pair<int, int> endingAndStarting (int endLimit, int startLimit) const noexcept
    {
        return {endingBefore (endLimit), startingBefore (startLimit)};
    }
#endif
};

// The spans go out of this thread's way: a band writes each once and reads none of them, and
// the strips read them well after, on other threads. The rows are the clip's, which fit a span.
inline void keepSpan (HiddenRows::Span* out, OcclusionMap::Run run) noexcept
{
#if defined(__SSE2__)
    static_assert (sizeof (HiddenRows::Span) == 4 && sizeof (OcclusionMap::Run) == 4);
    const auto word = ((std::uint32_t) (std::uint16_t) run.to << 16) | (std::uint16_t) run.from;
    _mm_stream_si32 (reinterpret_cast<int*> (out), (int) word);
#else
    *out = {run.from, run.to};
#endif
}

#if defined(__SSE2__)
// A column's three spans, from the low three 32-bit lanes, as keepSpan writes them.
inline void keepSpanWords (HiddenRows::Span* out, __m128i spans) noexcept
{
    static_assert (sizeof (HiddenRows::Span) == 4);
    // Streamed like the others: plain stores would first fetch lines that other threads read last.
    auto* words = reinterpret_cast<int*> (out);
    _mm_stream_si32 (words, _mm_cvtsi128_si32 (spans));
    _mm_stream_si32 (words + 1, _mm_cvtsi128_si32 (_mm_srli_si128 (spans, 4)));
    _mm_stream_si32 (words + 2, _mm_cvtsi128_si32 (_mm_srli_si128 (spans, 8)));
}
#endif

// Runs k..end - 1 touch rows from..to and merge with them into one. Without a branch on how
// they merge: the runs after them move, a few at once, to follow the merged one (those past the
// runs start nowhere, and are copied too). At most shiftedAtOnce may follow. Returns the count.
inline int mergeRun (OcclusionMap::Run* r, int n, int k, int end, int from, int to) noexcept
{
    // Half the rows a column is given are covered already: nothing moves, nothing is written.
    if (end == k + 1 && r[k].from <= from && r[k].to >= to)
        return n;
    const int tail = n - end;
    const OcclusionMap::Run before = r[end > 0 ? end - 1 : 0];
    const OcclusionMap::Run merged{juce::jmin (from, (int) r[k].from), end > k ? juce::jmax (to, (int) before.to) : to};
    moveRuns (r + end, r + k + 1, [&] { r[k] = merged; });
    n = k + 1 + tail;
    endRuns (r + n);
    return n;
}

// Runs k..end - 1 of a column reach into an area: at most three, kept as hideColumn keeps them.
inline void keepSpans (const OcclusionMap::Run* r, int k, int end, HiddenRows::Span* out, bool& any) noexcept
{
    static_assert (HiddenRows::perColumn == 3, "the quick case keeps three spans");
#if defined(__SSE2__)
    // Three runs from k as spans (a run is laid out as one), those from end on emptied, with no
    // branch on how many there are (which changes from column to column).
    alignas (16) static constexpr std::int32_t firstOf[4][4] = {
        {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
    const int used = juce::jlimit (0, 3, end - k);
    const auto runs = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (r + k));
    keepSpanWords (out, _mm_and_si128 (runs, _mm_load_si128 (reinterpret_cast<const __m128i*> (firstOf[used]))));
    any = any || used > 0;
#else
    keepSpan (out, k < end ? r[k] : OcclusionMap::Run{});
    keepSpan (out + 1, k + 1 < end ? r[k + 1] : OcclusionMap::Run{});
    keepSpan (out + 2, k + 2 < end ? r[k + 2] : OcclusionMap::Run{});
    any = any || k < end;
#endif
}
} // namespace

void OcclusionMap::cover (int X, int from, int to) noexcept
{
    const size_t column = (size_t) (X - clip.getX ());
    // The rows are within the clip (so never where runs that are none start).
    from = juce::jmax (from, clip.getY ());
    to = juce::jmin (to, clip.getBottom ());
    if (to > from)
        columnCounts[column] =
            (std::uint8_t) coverColumn (columnRuns + column * slotsPerColumn, columnCounts[column], from, to);
}

inline int OcclusionMap::coverColumn (Run* r, int n, int from, int to) noexcept
{
    static_assert (shiftedAtOnce == 8, "moveRuns moves eight, as many as FirstEight reads");
    if (n > shiftedAtOnce)
        return coverManyRuns (r, n, from, to);
    const FirstEight first (r);
    const auto [k, end] = first.endingAndStarting (from, to + 1);
    return mergeRun (r, n, k, end, from, to);
}

int OcclusionMap::coverManyRuns (Run* r, int n, int from, int to) noexcept
{
    // Runs k..end - 1 touch the new one and merge with it into one.
    const int k = runsBefore<1> (r, n, from);
    const int end = runsBefore<0> (r, n, to + 1);
    const int tail = n - end;
    if (tail > shiftedAtOnce || (end == k && n == runsPerColumn))
        return coverSlowly (r, n, k, end, from, to);
    return mergeRun (r, n, k, end, from, to);
}

inline int OcclusionMap::hideThenCoverColumn (Run* r, int n, int top, int bottom, HiddenRows::Span* out, bool& any,
                                              int from, int to) noexcept
{
    if (n > shiftedAtOnce)
    {
        hideInColumn (r, n, top, bottom, out, any);
        return to > from ? coverManyRuns (r, n, from, to) : n;
    }
    // One reading of the column answers both.
    const FirstEight first (r);
    // The runs that reach into the area: they are sorted and apart, so those from the first that
    // ends below its top to the last that starts above its bottom.
    const auto [k, end] = first.endingAndStarting (top + 1, bottom);
    if (end - k <= HiddenRows::perColumn)
        keepSpans (r, k, end, out, any);
    else
    {
        keepLongest (r, n, k, top, bottom, out);
        any = true;
    }
    if (to <= from)
        return n;
    const auto [merged, past] = first.endingAndStarting (from, to + 1);
    return mergeRun (r, n, merged, past, from, to);
}

int OcclusionMap::coverSlowly (Run* r, int n, int k, int end, int from, int to) noexcept
{
    if (end > k)
    {
        r[k] = {juce::jmin (from, (int) r[k].from), juce::jmax (to, (int) r[end - 1].to)};
        int i = k + 1;
        for (int j = end; j < n; ++i, ++j)
            r[i] = r[j];
        n = i;
    }
    else
    {
        if (n == runsPerColumn)
        {
            // Full: the shortest run (perhaps the new one) is left out.
            int shortest = 0;
            for (int i = 1; i < n; ++i)
                if (r[i].to - r[i].from < r[shortest].to - r[shortest].from)
                    shortest = i;
            if (r[shortest].to - r[shortest].from >= to - from)
                return n;
            std::copy (r + shortest + 1, r + n, r + shortest);
            --n;
            insertRun (r, n, shortest < k ? k - 1 : k, {from, to});
        }
        else
            insertRun (r, n, k, {from, to});
        ++n;
    }
    endRuns (r + n);
    return n;
}

void OcclusionMap::insertRun (Run* r, int n, int at, Run run) noexcept
{
    for (int i = n; i > at; --i)
        r[i] = r[i - 1];
    r[at] = run;
}

void OcclusionMap::closeEntry (int entry)
{
    if (entry >= 0 && (size_t) entry < entryData.size ())
    {
        auto& e = entryData[(size_t) entry];
        e.reach = reach;
        e.runs = entryRuns;
        e.from = entryRuns != nullptr ? 0 : entryFirst;
        e.count = entryRuns != nullptr ? entryRunCount : pending.size () - entryFirst;
        e.left = entryLeft;
        e.right = entryRight;
        e.sorted = entrySorted;
        e.closed = true;
    }
    else
        pending.resize (entryFirst); // nobody asks what it hides, and it is drawn by nobody
    entryFirst = pending.size ();
    entryRuns = nullptr;
    entryRunCount = 0;
    entrySorted = true;
    entryLeft = entryRight = 0;
    reach = {};
}

int OcclusionMap::prepareBands (int bands)
{
    // Room for every column of every entry's reach; the bands write all of it, so it is only
    // made bigger, never cleared.
    size_t offset = 0;
    for (size_t e = 0; e < entryData.size (); ++e)
    {
        entrySpans[e] = offset;
        if (entryData[e].closed && ! entryData[e].reach.isEmpty ())
            offset += (size_t) entryData[e].reach.getWidth () * HiddenRows::perColumn;
    }
    // Columns and rows past what a span and a run hold are never hidden: the notes there are
    // drawn whole.
    const int most = HiddenRows::rowLimit (); // a row past the last is where runs that are none start
    const bool fits =
        clip.getX () >= -most && clip.getRight () <= most && clip.getY () >= -most && clip.getBottom () <= most;
    if (offset > spanBudget || ! fits)
    {
        bandEdges.clear ();
        return 0;
    }
    if (spanRoom < offset)
    {
        // With room for more, so the next frames of a zoom do not make it again (the bands
        // write every span that is read, so it is never cleared).
        spanRoom = juce::jmin (spanBudget, offset + offset / 2);
        spans.reset (new HiddenRows::Span[spanRoom]);
    }
    const int width = clip.getWidth ();
    bands = juce::jlimit (1, juce::jmax (1, width), bands);
    // The work of a column is about one step per entry whose reach crosses it, and one per run
    // its entries cover there: the bands share that out.
    columnWork.assign ((size_t) width + 1, 0);
    std::int64_t total = 0;
    for (const auto& e : entryData)
        if (e.closed)
        {
            const auto area = e.reach.getIntersection (clip);
            if (! area.isEmpty ())
            {
                columnWork[(size_t) (area.getX () - clip.getX ())] += 1;
                columnWork[(size_t) (area.getRight () - clip.getX ())] -= 1;
            }
        }
    std::int64_t level = 0;
    for (int x = 0; x < width; ++x)
    {
        level += columnWork[(size_t) x];
        columnWork[(size_t) x] = (std::int32_t) (level + 1);
        total += level + 1;
    }
    // Bands start at whole blocks of columns, so threads do not share the cache lines of the
    // run counts they change.
    constexpr int block = 64;
    bandEdges.clear ();
    bandEdges.push_back (clip.getX ());
    std::int64_t done = 0;
    for (int x = 0; x < width && (int) bandEdges.size () < bands; ++x)
    {
        done += columnWork[(size_t) x];
        if ((x + 1) % block == 0 && done * bands >= total * (std::int64_t) bandEdges.size ())
            bandEdges.push_back (clip.getX () + x + 1);
    }
    if (bandEdges.back () != clip.getRight ())
        bandEdges.push_back (clip.getRight ());
    bands = (int) bandEdges.size () - 1;
    // The columns each entry reaches or covers, side by side, so a band passes over those it
    // has nothing to do with cheaply.
    entryColumns.resize (entryData.size ());
    if (entryFound.size () < entryData.size ())
        entryFound = std::vector<std::atomic<std::uint8_t>> (entryData.size ());
    for (size_t e = 0; e < entryData.size (); ++e)
    {
        const auto& d = entryData[e];
        int lo = std::numeric_limits<int>::max (), hi = std::numeric_limits<int>::min ();
        if (! d.reach.isEmpty ())
            lo = d.reach.getX (), hi = d.reach.getRight ();
        if (d.count > 0)
            lo = juce::jmin (lo, d.left), hi = juce::jmax (hi, d.right);
        entryColumns[e] = d.closed && hi > lo ? std::pair<int, int> (lo, hi)
                                              : std::pair<int, int> (std::numeric_limits<int>::max (),
                                                                     std::numeric_limits<int>::min ());
        entryFound[e].store (0, std::memory_order_relaxed);
    }
    return bands;
}

inline void OcclusionMap::hideInColumn (const Run* r, int n, int top, int bottom, HiddenRows::Span* out,
                                        bool& any) noexcept
{
    if (n <= shiftedAtOnce)
    {
        const FirstEight first (r);
        const auto [k, end] = first.endingAndStarting (top + 1, bottom);
        if (end - k <= HiddenRows::perColumn)
            return keepSpans (r, k, end, out, any);
        keepLongest (r, n, k, top, bottom, out);
        any = true;
        return;
    }
    // Told by what it returns, so any may stay in a register of the caller's.
    if (hideAmongMany (r, n, top, bottom, out))
        any = true;
}

bool OcclusionMap::hideAmongMany (const Run* r, int n, int top, int bottom, HiddenRows::Span* out) noexcept
{
    // The runs that reach into the area: they are sorted and apart, so the first is the first
    // that ends below the area's top, and those after it that start above its bottom follow.
    // Past the runs lie ones that start nowhere.
    int k = runsBefore<1> (r, n, top + 1);
    if (r[k + 3].from >= bottom)
    {
        const bool a = r[k].from < bottom, b = r[k + 1].from < bottom, c = r[k + 2].from < bottom;
        keepSpan (out, a ? r[k] : Run{});
        keepSpan (out + 1, b ? r[k + 1] : Run{});
        keepSpan (out + 2, c ? r[k + 2] : Run{});
        return a;
    }
    keepLongest (r, n, k, top, bottom, out);
    return true;
}

void OcclusionMap::keepLongest (const Run* r, int n, int k, int top, int bottom, HiddenRows::Span* out) noexcept
{
    // More than are kept: the longest there.
    int kept = 0;
    for (; k < n && r[k].from < bottom; ++k)
    {
        const int a = juce::jmax ((int) r[k].from, top), b = juce::jmin ((int) r[k].to, bottom);
        if (kept < HiddenRows::perColumn)
        {
            out[kept++] = {r[k].from, r[k].to};
            continue;
        }
        int shortest = 0;
        auto inside = [&] (const HiddenRows::Span& s)
        { return juce::jmin ((int) s.to, bottom) - juce::jmax ((int) s.from, top); };
        for (int i = 1; i < kept; ++i)
            if (inside (out[i]) < inside (out[shortest]))
                shortest = i;
        if (inside (out[shortest]) < b - a)
        {
            std::copy (out + shortest + 1, out + kept, out + shortest);
            out[kept - 1] = {r[k].from, r[k].to};
        }
    }
}

size_t OcclusionMap::firstRunFrom (const Opaque* given, size_t count, int firstX, int left) noexcept
{
    // The runs are mostly one per column, so the first at or right of left lies near where that
    // would put it, and a few steps from there find it without a search through memory another
    // thread wrote (nor a look at the first run, a cache line of its own).
    size_t k = left > firstX ? juce::jmin (count, (size_t) ((std::int64_t) left - firstX)) : 0;
    while (k > 0 && given[k - 1].X >= left)
        --k;
    while (k < count && given[k].X < left)
        ++k;
    return k;
}

void OcclusionMap::coverRuns (const Opaque* given, size_t count, bool sorted, int firstX, int left, int right) noexcept
{
    if (! sorted)
    {
        for (size_t k = 0; k < count; ++k)
            if (given[k].X >= left && given[k].X < right && given[k].to > given[k].from)
                cover (given[k].X, given[k].from, given[k].to);
        return;
    }
    for (size_t k = firstRunFrom (given, count, firstX, left); k < count && given[k].X < right; ++k)
        if (given[k].to > given[k].from)
            cover (given[k].X, given[k].from, given[k].to);
}

void OcclusionMap::resolveBand (int band) noexcept
{
    if (band < 0 || (size_t) band + 1 >= bandEdges.size ())
        return;
    const int left = bandEdges[(size_t) band], right = bandEdges[(size_t) band + 1];
    // Held in locals: the counts are bytes, and a byte written may be anything the compiler
    // would otherwise read again.
    Run* const runsBase = columnRuns;
    std::uint8_t* const counts = columnCounts;
    const int clipX = clip.getX (), clipTop = clip.getY (), clipBottom = clip.getBottom ();
    for (int X = left; X < right; ++X)
    {
        const size_t column = (size_t) (X - clipX);
        counts[column] = 0;
        endRuns (runsBase + column * slotsPerColumn);
    }
    auto coverAt = [=] (int X, int from, int to)
    {
        from = juce::jmax (from, clipTop);
        to = juce::jmin (to, clipBottom);
        const size_t column = (size_t) (X - clipX);
        if (to > from)
            counts[column] = (std::uint8_t) coverColumn (runsBase + column * slotsPerColumn, counts[column], from, to);
    };
    // The runs of the entries a few ahead are fetched meanwhile: other threads wrote them, and
    // where the band's part of them starts follows from where they start, unread.
    auto inBand = [&] (size_t e) { return entryColumns[e].first < right && entryColumns[e].second > left; };
    size_t unfetched = entryData.size ();
    auto fetchNext = [&]
    {
        while (unfetched > 0)
        {
            const auto& d = entryData[--unfetched];
            if (! inBand (unfetched))
                continue;
            if (d.count > 0 && d.left < right && d.right > left)
            {
                const auto* given = d.runs != nullptr ? d.runs : pending.data () + d.from;
                const auto* at = given + juce::jmin (d.count - 1, (size_t) juce::jmax (0, left - d.left));
                __builtin_prefetch (at);
                __builtin_prefetch (reinterpret_cast<const char*> (at) + 64);
            }
            return;
        }
    };
    for (int k = 0; k < 3; ++k)
        fetchNext ();
    for (size_t e = entryData.size (); e-- > 0;)
    {
        if (! inBand (e))
            continue;
        fetchNext ();
        const auto& d = entryData[e];
        // What the entries above cover in its reach, then its own cover for those below.
        const int from = juce::jmax (left, d.reach.getX ()), to = juce::jmin (right, d.reach.getRight ());
        const bool reaches = ! d.reach.isEmpty () && to > from;
        // Runs wholly outside the band are not read at all: they are scattered in memory.
        const bool covers = d.count > 0 && d.left < right && d.right > left;
        const auto* given = covers ? (d.runs != nullptr ? d.runs : pending.data () + d.from) : nullptr;
        if (! reaches)
        {
            if (covers)
                coverRuns (given, d.count, d.sorted, d.left, left, right);
            continue;
        }
        bool any = false;
        auto* out = spans.get () + entrySpans[e];
        const int first = d.reach.getX (), top = d.reach.getY (), bottom = d.reach.getBottom ();
        if (! covers || ! d.sorted)
        {
            for (int X = from; X < to; ++X)
            {
                const size_t column = (size_t) (X - clipX);
                hideInColumn (runsBase + column * slotsPerColumn, counts[column], top, bottom,
                              out + (size_t) (X - first) * HiddenRows::perColumn, any);
            }
            if (covers)
                coverRuns (given, d.count, d.sorted, d.left, left, right);
        }
        else
        {
            // Column by column, each told what is hidden there before the entry's own runs join
            // the cover: the same as all columns first, as columns do not affect each other,
            // but each column's runs are still at hand.
            const size_t count = d.count;
            size_t k = firstRunFrom (given, count, d.left, left);
            for (; k < count && given[k].X < from; ++k)
                coverAt (given[k].X, given[k].from, given[k].to);
            for (int X = from; X < to; ++X)
            {
                auto* spansOut = out + (size_t) (X - first) * HiddenRows::perColumn;
                const size_t column = (size_t) (X - clipX);
                Run* r = runsBase + column * slotsPerColumn;
                const int n = counts[column];
                if (k >= count || given[k].X != X)
                {
                    hideInColumn (r, n, top, bottom, spansOut, any);
                    continue;
                }
                int now =
                    hideThenCoverColumn (r, n, top, bottom, spansOut, any, juce::jmax ((int) given[k].from, clipTop),
                                         juce::jmin ((int) given[k].to, clipBottom));
                // A ribbon has at most one run a column; runs added one by one may have more.
                for (++k; __builtin_expect (k < count && given[k].X == X, 0); ++k)
                {
                    const int f = juce::jmax ((int) given[k].from, clipTop),
                              t = juce::jmin ((int) given[k].to, clipBottom);
                    if (t > f)
                        now = coverColumn (r, now, f, t);
                }
                counts[column] = (std::uint8_t) now;
            }
            for (; k < count && given[k].X < right; ++k)
                coverAt (given[k].X, given[k].from, given[k].to);
        }
        if (any)
            entryFound[e].store (1, std::memory_order_relaxed);
    }
#if defined(__SSE2__)
    _mm_sfence (); // the spans written past the caches are seen by all once the band is done
#endif
}

void OcclusionMap::finishBands ()
{
    const bool banded = ! bandEdges.empty ();
    for (size_t e = 0; e < entryData.size (); ++e)
    {
        const auto area = entryData[e].reach;
        entries[e] = banded && entryFound[e].load (std::memory_order_relaxed) != 0
                         ? HiddenRows{area.getX (), area.getWidth (), nullptr}
                         : HiddenRows{};
    }
}

void OcclusionMap::resolve ()
{
    prepareBands (1);
    resolveBand (0);
    finishBands ();
}

HiddenRows OcclusionMap::hiddenFor (int entry) const noexcept
{
    if (entry < 0 || (size_t) entry >= entries.size () || entries[(size_t) entry].count == 0)
        return {};
    auto hidden = entries[(size_t) entry];
    hidden.spans = spans.get () + entrySpans[(size_t) entry];
    return hidden;
}

} // namespace quirkstave
