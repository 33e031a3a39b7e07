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

} // namespace quirkstave
