#pragma once

#include "roll/paint/RibbonRaster.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** Which rows of each device column the notes drawn after a given one write opaquely. The notes
    are surveyed topmost first: each entry (one note as drawn, all its slices) gathers the rows its
    opaque fills cover and the area its drawing reaches; closing the entry keeps the rows that
    later entries cover in that area, then adds its own. A pixel under an opaque one drawn later
    never shows, so leaving it out changes nothing in the picture. What does not fit (more runs in
    a column than are kept) is left out of the cover, which only hides less. Reusing one map
    allocates nothing once its arrays have grown. Message thread. */
class OcclusionMap
{
public:
    /** Forgets everything: the device clip the notes are drawn in and the number of entries. */
    void reset (juce::Rectangle<int> clip, int entries);

    /** Rows from..to of device column X are written opaquely by the entry being surveyed. */
    void addOpaque (int X, int from, int to);
    /** The entry's drawing reaches this device area. */
    void addReach (juce::Rectangle<int> area);
    /** Closes the entry being surveyed as number entry (entries are closed from the last down). */
    void closeEntry (int entry);

    /** The rows later entries cover in entry's reach; empty when none. Valid until the next
        reset or survey. */
    HiddenRows hiddenFor (int entry) const noexcept;

private:
    struct Run
    {
        int from, to;
    };
    static constexpr int runsPerColumn = 24;
    void cover (int X, int from, int to);

    juce::Rectangle<int> clip;
    std::vector<Run> runs; // runsPerColumn per clip column, sorted and apart
    std::vector<std::uint8_t> runCount;
    struct Pending
    {
        int X, from, to;
    };
    std::vector<Pending> pending;
    juce::Rectangle<int> reach;
    std::vector<HiddenRows> entries;
    std::vector<size_t> entrySpans;
    std::vector<HiddenRows::Span> spans;
};

} // namespace quirkstave
