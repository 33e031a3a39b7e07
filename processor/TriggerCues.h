#pragma once

#include "model/SnapshotExchange.h"
#include "processor/TriggerModRoute.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** The trigger cues as the audio thread reads them: immutable once published, fixed size. */
struct PublishedTriggerCues
{
    static constexpr int maxCues = 16;

    /** A cue without its name; unused entries keep these defaults. */
    struct Entry
    {
        int note = 60;
        double beat = 0.0;
        double endBeat = -1.0;
        bool allOctaves = false;
        bool anyKey = false;
        bool enabled = true;
        int colorIndex = 0;
        double loopDur = -1.0;
        double loopBack = -1.0;
        int sync = 0;
    };

    std::uint64_t version = 0;
    std::array<Entry, maxCues> entries{};
    int count = 0;
};

/** The trigger modulation routes as the audio thread reads them: copies, immutable once published. */
struct PublishedTriggerModRoutes
{
    std::uint64_t version = 0;
    std::vector<TriggerModRoute> routes;
};

/** The hand-off of both snapshots: each has its own counter, current snapshot, retire list,
    published pointer and in-use pointer. */
struct TriggerSnapshots
{
    quirkstave::SnapshotExchange<PublishedTriggerCues> cues;
    quirkstave::SnapshotExchange<PublishedTriggerModRoutes> routes;
    std::uint64_t cueCounter = 0, routeCounter = 0;
};

/** The live input that trigger modulation sources read, in source-kind order (pitch bend,
    channel pressure, CC 74, channel-1 pitch bend, every controller, velocity), then the current
    cue and the channel of the last trigger key (-1 for none). The block's trigger phase writes
    them from the keys and controllers it captures. */
struct TriggerSourceValues
{
    std::atomic<int> pitchBend{8192};
    std::atomic<int> pressure{0};
    std::atomic<int> slide{64};
    std::atomic<int> channelOneBend{8192};
    std::array<std::atomic<int>, 128> controllers{};
    std::atomic<int> velocity{100};
    std::atomic<int> currentCue{-1};
    std::atomic<int> lastTriggerChannel{-1};
};

} // namespace quirkstave
