#include "roll/paint/Occlusion.h"

#include <algorithm>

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
    entries.assign ((size_t) juce::jmax (0, entryCount), HiddenRows{});
    entrySpans.assign (entries.size (), 0);
    spans.clear ();
}

void OcclusionMap::addOpaque (int X, int from, int to)
{
    if (X >= clip.getX () && X < clip.getRight () && to > from)
        pending.push_back ({ X, from, to });
}

void OcclusionMap::addReach (juce::Rectangle<int> area)
{
    area = area.getIntersection (clip);
    if (! area.isEmpty ())
        reach = reach.isEmpty () ? area : reach.getUnion (area);
}

void OcclusionMap::cover (int X, int from, int to)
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
    if (entry >= 0 && (size_t) entry < entries.size () && ! reach.isEmpty ())
    {
        auto& hidden = entries[(size_t) entry];
        hidden.first = reach.getX ();
        hidden.count = reach.getWidth ();
        const size_t offset = spans.size ();
        spans.resize (offset + (size_t) hidden.count * HiddenRows::perColumn);
        bool any = false;
        for (int X = reach.getX (); X < reach.getRight (); ++X)
        {
            const size_t column = (size_t) (X - clip.getX ());
            const Run* r = runs.data () + column * runsPerColumn;
            const int n = runCount[column];
            auto* out = spans.data () + offset + (size_t) (X - reach.getX ()) * HiddenRows::perColumn;
            // The runs that reach into the area, the longest there if there are too many.
            int kept = 0;
            for (int k = 0; k < n; ++k)
            {
                const int a = juce::jmax (r[k].from, reach.getY ()), b = juce::jmin (r[k].to, reach.getBottom ());
                if (b <= a)
                    continue;
                if (kept < HiddenRows::perColumn)
                {
                    out[kept++] = { r[k].from, r[k].to };
                    continue;
                }
                int shortest = 0;
                auto inside = [&] (const HiddenRows::Span& s) {
                    return juce::jmin (s.to, reach.getBottom ()) - juce::jmax (s.from, reach.getY ());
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
            for (int k = kept; k < HiddenRows::perColumn; ++k)
                out[k] = {};
        }
        if (! any)
        {
            spans.resize (offset);
            hidden = {};
        }
        else
            entrySpans[(size_t) entry] = offset;
    }
    for (const auto& p : pending)
        cover (p.X, p.from, p.to);
    pending.clear ();
    reach = {};
}

HiddenRows OcclusionMap::hiddenFor (int entry) const noexcept
{
    if (entry < 0 || (size_t) entry >= entries.size () || entries[(size_t) entry].count == 0)
        return {};
    // The spans array only settles once the survey has ended, so the pointer is taken now.
    auto hidden = entries[(size_t) entry];
    hidden.spans = spans.data () + entrySpans[(size_t) entry];
    return hidden;
}

} // namespace quirkstave
