#include "roll/paint/Occlusion.h"

#include <algorithm>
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
    runs.resize (columns * runsPerColumn);
    runCount.assign (columns, 0);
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
    pending.push_back ({ X, from, to });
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

void OcclusionMap::cover (int X, int from, int to) noexcept
{
    const size_t column = (size_t) (X - clip.getX ());
    Run* r = runs.data () + column * runsPerColumn;
    int n = runCount[column];
    // Runs that touch the new one merge with it.
    int k = 0;
    while (k < n && r[k].to < from)
        ++k;
    int end = k;
    while (end < n && r[end].from <= to)
    {
        from = juce::jmin (from, r[end].from);
        to = juce::jmax (to, r[end].to);
        ++end;
    }
    if (end > k)
    {
        r[k] = { from, to };
        std::copy (r + end, r + n, r + k + 1);
        runCount[column] = (std::uint8_t) (n - (end - k - 1));
        return;
    }
    if (n == runsPerColumn)
    {
        // Full: the shortest run (perhaps the new one) is left out.
        int shortest = 0;
        for (int i = 1; i < n; ++i)
            if (r[i].to - r[i].from < r[shortest].to - r[shortest].from)
                shortest = i;
        if (r[shortest].to - r[shortest].from >= to - from)
            return;
        std::copy (r + shortest + 1, r + n, r + shortest);
        --n;
        if (shortest < k)
            --k;
    }
    std::copy_backward (r + k, r + n, r + n + 1);
    r[k] = { from, to };
    runCount[column] = (std::uint8_t) (n + 1);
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
    if (offset > spanBudget)
    {
        bandEdges.clear ();
        bandFound.clear ();
        return 0;
    }
    if (spans.size () < offset)
        spans.resize (offset);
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
    bandFound.assign ((size_t) bands * entryData.size (), 0);
    return bands;
}

void OcclusionMap::hideColumn (int X, juce::Rectangle<int> area, HiddenRows::Span* out, bool& any) const noexcept
{
    const size_t column = (size_t) (X - clip.getX ());
    const Run* r = runs.data () + column * runsPerColumn;
    const int n = runCount[column];
    // The runs that reach into the area, the longest there if there are too many. They are
    // sorted and apart, so those ending above it are stepped over and the first starting below
    // it ends the search.
    int kept = 0;
    const int top = area.getY (), bottom = area.getBottom ();
    int k = 0;
    for (int span = n; span > 0;)
    {
        const int half = span / 2;
        if (r[k + half].to <= top)
            k += half + 1, span -= half + 1;
        else
            span = half;
    }
    for (; k < n && r[k].from < bottom; ++k)
    {
        const int a = juce::jmax (r[k].from, top), b = juce::jmin (r[k].to, bottom);
        if (b <= a)
            continue;
        if (kept < HiddenRows::perColumn)
        {
            out[kept++] = { r[k].from, r[k].to };
            continue;
        }
        int shortest = 0;
        auto inside = [&] (const HiddenRows::Span& s) {
            return juce::jmin (s.to, area.getBottom ()) - juce::jmax (s.from, area.getY ());
        };
        for (int i = 1; i < kept; ++i)
            if (inside (out[i]) < inside (out[shortest]))
                shortest = i;
        if (inside (out[shortest]) < b - a)
        {
            std::copy (out + shortest + 1, out + kept, out + shortest);
            out[kept - 1] = { r[k].from, r[k].to };
        }
    }
    any = any || kept > 0;
    for (int j = kept; j < HiddenRows::perColumn; ++j)
        out[j] = {};
}

void OcclusionMap::coverRuns (const Opaque* given, size_t count, bool sorted, int left, int right) noexcept
{
    if (! sorted)
    {
        for (size_t k = 0; k < count; ++k)
            if (given[k].X >= left && given[k].X < right && given[k].to > given[k].from)
                cover (given[k].X, given[k].from, given[k].to);
        return;
    }
    // The first run at or right of left: the runs are mostly one per column, so it lies near
    // where that would put it, and a few steps from there find it without a search through
    // memory another thread wrote.
    size_t k = left > given[0].X ? juce::jmin (count, (size_t) ((std::int64_t) left - given[0].X)) : 0;
    while (k > 0 && given[k - 1].X >= left)
        --k;
    while (k < count && given[k].X < left)
        ++k;
    for (; k < count && given[k].X < right; ++k)
        if (given[k].to > given[k].from)
            cover (given[k].X, given[k].from, given[k].to);
}

void OcclusionMap::resolveBand (int band) noexcept
{
    if (band < 0 || (size_t) band + 1 >= bandEdges.size ())
        return;
    const int left = bandEdges[(size_t) band], right = bandEdges[(size_t) band + 1];
    auto* found = bandFound.data () + (size_t) band * entryData.size ();
    for (size_t e = entryData.size (); e-- > 0;)
    {
        const auto& d = entryData[e];
        if (! d.closed)
            continue;
        // What the entries above cover in its reach, then its own cover for those below.
        const int from = juce::jmax (left, d.reach.getX ()), to = juce::jmin (right, d.reach.getRight ());
        if (! d.reach.isEmpty () && to > from)
        {
            bool any = false;
            auto* out = spans.data () + entrySpans[e];
            for (int X = from; X < to; ++X)
                hideColumn (X, d.reach, out + (size_t) (X - d.reach.getX ()) * HiddenRows::perColumn, any);
            found[e] = any ? 1 : 0;
        }
        // Runs wholly outside the band are not read at all: they are scattered in memory.
        if (d.count > 0 && d.left < right && d.right > left)
            coverRuns (d.runs != nullptr ? d.runs : pending.data () + d.from, d.count, d.sorted, left, right);
    }
}

void OcclusionMap::finishBands ()
{
    const size_t count = entryData.size (), bands = bandEdges.empty () ? 0 : bandEdges.size () - 1;
    // Each band's findings lie together (a band's thread writes only its own).
    for (size_t b = 1; b < bands; ++b)
        for (size_t e = 0; e < count; ++e)
            bandFound[e] |= bandFound[b * count + e];
    for (size_t e = 0; e < count; ++e)
    {
        const auto area = entryData[e].reach;
        entries[e] = bands > 0 && bandFound[e] != 0 ? HiddenRows { area.getX (), area.getWidth (), nullptr } : HiddenRows{};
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
    hidden.spans = spans.data () + entrySpans[(size_t) entry];
    return hidden;
}

} // namespace quirkstave
