#pragma once

#include "gui/paint/RibbonRaster.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** Which rows of each device column the notes drawn after a given one write opaquely. The notes
    are surveyed topmost first: each entry (one note as drawn, all its slices) gathers the rows its
    opaque fills cover and the area its drawing reaches. Once every entry is closed, the map is
    resolved: walking the entries topmost first, each keeps the rows that later entries cover in
    its area, then adds its own. A pixel under an opaque one drawn later never shows, so leaving it
    out changes nothing in the picture. What does not fit (more runs in a column than are kept) is
    left out of the cover, which only hides less. Columns do not affect each other, so bands of
    columns may be resolved by different threads at once, with the same result as one pass.
    Reusing one map allocates nothing once its arrays have grown. Gathering and hiddenFor: message
    thread; resolveBand: painting threads, as said there. */
class OcclusionMap
{
public:
    /** Rows from..to of device column X written opaquely. Kept in 16 bits (a frame hands the
        map hundreds of thousands): a map whose clip lies past what they hold hides nothing. */
    struct Opaque
    {
        std::int16_t X, from, to;
        Opaque () = default;
        constexpr Opaque (int column, int fromRow, int toRow) noexcept
            : X ((std::int16_t) column), from ((std::int16_t) fromRow), to ((std::int16_t) toRow)
        {
        }
    };

    /** Forgets everything: the device clip the notes are drawn in and the number of entries. */
    void reset (juce::Rectangle<int> clip, int entries);

    /** Rows from..to of device column X are written opaquely by the entry being surveyed. */
    void addOpaque (int X, int from, int to);
    /** Many of those at once, in rising X (as RibbonRaster::forWholeRows visits them), every X
        within left..right - 1. The runs are used where they are, so they must stay unchanged
        until the map is resolved. */
    void addOpaqueRuns (const Opaque* runs, size_t count, int left, int right);
    /** The entry's drawing reaches this device area. */
    void addReach (juce::Rectangle<int> area);
    /** Closes the entry being surveyed as number entry (entries are closed from the last down). */
    void closeEntry (int entry);

    /** Once every entry is closed: makes room for what each hides and cuts the clip's columns
        into at most bands bands; returns how many. The room is a span for each column of every
        entry's reach: past spanBudget of them (many long notes over each other), or in a clip
        whose rows a span cannot hold, nothing is hidden, 0 is returned, and the notes are drawn whole. Message thread.
     */
    int prepareBands (int bands);
    /** At most this many hidden-row spans (4 bytes each) are kept. Message thread. */
    size_t spanBudget = (size_t) 4 << 20;
    /** Works out what the entries hide in the columns of band (below what prepareBands returned).
        Any thread; different bands at once, while nothing else uses the map. */
    void resolveBand (int band) noexcept;
    /** After every band is resolved. Message thread. */
    void finishBands ();
    /** prepareBands (1), resolveBand (0) and finishBands (): all on the calling thread. */
    void resolve ();

    /** The rows later entries cover in entry's reach; empty when none. Valid once the map is
        resolved, until the next reset. Message thread (painting threads while it does not change). */
    HiddenRows hiddenFor (int entry) const noexcept;

    /** Rows from..to of a column, covered; laid out as a HiddenRows::Span. */
    struct Run
    {
        std::int16_t from, to;
        Run () = default;
        constexpr Run (int fromRow, int toRow) noexcept : from ((std::int16_t) fromRow), to ((std::int16_t) toRow) {}
    };

private:
    static constexpr int runsPerColumn = 24;
    static constexpr int shiftedAtOnce = 8;
    // The runs, then eight that start nowhere (room too for moving shiftedAtOnce past the last
    // that may move): two cache lines, so a column's first eight runs share one.
    static constexpr int slotsPerColumn = runsPerColumn + 8;
    static void insertRun (Run* r, int n, int at, Run run) noexcept;
    void cover (int X, int from, int to) noexcept;
    // A column's runs r (n of them): rows from..to (inside the clip, not empty) join them;
    // returns the count.
    static int coverColumn (Run* r, int n, int from, int to) noexcept;
    [[gnu::noinline]] static int coverManyRuns (Run* r, int n, int from, int to) noexcept;
    // What is hidden of rows top..bottom in a column, then rows from..to of it (inside the clip,
    // perhaps empty) covered; returns the count.
    static int hideThenCoverColumn (Run* r, int n, int top, int bottom, HiddenRows::Span* out, bool& any, int from,
                                    int to) noexcept;
    // Out of the way of the common case: many runs to move, or a full column. Returns the count.
    [[gnu::noinline]] static int coverSlowly (Run* r, int n, int k, int end, int from, int to) noexcept;
    // What is hidden of rows top..bottom in a column.
    static void hideInColumn (const Run* r, int n, int top, int bottom, HiddenRows::Span* out, bool& any) noexcept;
    // The same where more than eight runs lie; whether any row is hidden.
    [[gnu::noinline]] static bool hideAmongMany (const Run* r, int n, int top, int bottom,
                                                 HiddenRows::Span* out) noexcept;
    // Out of the way of the common case: more than perColumn runs reach into the area.
    [[gnu::noinline]] static void keepLongest (const Run* r, int n, int k, int top, int bottom,
                                               HiddenRows::Span* out) noexcept;
    void coverRuns (const Opaque* runs, size_t count, bool sorted, int firstX, int left, int right) noexcept;
    // The first of runs (in rising X, none left of firstX) at or right of column left.
    static size_t firstRunFrom (const Opaque* runs, size_t count, int firstX, int left) noexcept;

    juce::Rectangle<int> clip;
    std::vector<Run> runs; // slotsPerColumn per clip column: the runs sorted and apart, then noRun
    std::vector<std::uint8_t> runCount;
    Run* columnRuns = nullptr; // where the clip's columns start in runs and runCount
    std::uint8_t* columnCounts = nullptr;
    std::vector<Opaque> pending; // the gathered runs of every entry, entry after entry
    juce::Rectangle<int> reach;
    size_t entryFirst = 0;             // where the entry being surveyed starts in pending
    const Opaque* entryRuns = nullptr; // or its runs, where they lie
    size_t entryRunCount = 0;
    bool entrySorted = true;
    int entryLeft = 0, entryRight = 0;
    struct Entry
    {
        juce::Rectangle<int> reach;
        const Opaque* runs = nullptr; // when not in pending
        size_t from = 0, count = 0;   // in pending, or at runs
        int left = 0, right = 0;      // the columns its runs lie in
        bool sorted = true;           // X never falls
        bool closed = false;
    };
    std::vector<Entry> entryData;
    std::vector<HiddenRows> entries;
    std::vector<size_t> entrySpans;
    std::unique_ptr<HiddenRows::Span[]> spans; // spanRoom of them
    size_t spanRoom = 0;
    std::vector<int> bandEdges;                    // column of each band's left side, and the right of the last
    std::vector<std::pair<int, int>> entryColumns; // the columns each entry reaches or covers
    // Whether any row of each entry is hidden: set by the bands that find one.
    std::vector<std::atomic<std::uint8_t>> entryFound;
    std::vector<std::int32_t> columnWork;
};

} // namespace quirkstave
