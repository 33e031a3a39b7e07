#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** One sync step (or a step that did not sync) as the trace keeps it. */
struct SyncTraceRecord
{
    static constexpr int notIssued = 2147483647;

    double tickEntry = 0, beatRead = 0, syncCall = 0;
    double beat = 0, bpm = 0, target = 0, enginePos = 0;
    double drift = 0, driftTol = 0, discResidual = 0, discTol = 0, cooldownLeft = 0;
    double seekTo = 0;
    double framesRendered = 0, framesDropped = 0, jitter = 0, frameDelay = 0;
    double statAge = -1;
    float queryCostMs = 0;
    int hrSeek = notIssued, hrPlay = notIssued, hrPause = notIssued;
    int statResult = notIssued, statVariantType = -1;
    int readyState = -1;
    std::array<std::uint16_t, 10> eventCounts{};
    std::uint8_t state = 0, origin = 0, reason = 0, edge = 0, clock = 0;
    std::uint8_t playing = 0, enginePlaying = 0, paused = 0, ended = 0, seeking = 0, cmdSeek = 0, cmdPlay = 0,
                 cmdPause = 0, discontinuity = 0;
};

/** The video sync recorder: a ring of 8192 records filled while on, written out as CSV by a
    thread of its own. Recording allocates nothing once on. Message thread. */
struct SyncTrace
{
    static constexpr int capacity = 8192;

    bool on = false;
    double tickEntry = 0, beatRead = 0;
    double framesRendered = std::nan (""), framesDropped = std::nan (""), jitter = std::nan (""),
           frameDelay = std::nan ("");
    int statResult = SyncTraceRecord::notIssued, statVariantType = -1;
    double statTime = -1;
    std::array<int, 9> seekCounts{};
    double lastDrift = 0;
    std::vector<SyncTraceRecord> ring;
    int head = 0, count = 0;

    /** Switching on clears the ring and the counters; switching off keeps them for an export. */
    void reset (bool on);
    /** The record at head, reset to its defaults; head moves on. */
    SyncTraceRecord& newRecord ();
    /** The valid records, oldest first. */
    std::vector<SyncTraceRecord> inOrder () const;
    /** Starts writing the records with header to a new file in folder; returns the file at once.
        The writing job, on the process's helpers, holds job (the caller's count of background
        jobs) until it ends. */
    juce::File writeCsvAsync (const juce::StringArray& header, const juce::File& folder,
                              std::shared_ptr<void> job = {}) const;
};

/** Writes the CSV (header lines, legend, columns, one row per record); false when the file cannot
    be opened. Any thread. */
bool writeSyncTraceCsv (const std::vector<SyncTraceRecord>& records, const juce::StringArray& header,
                        const juce::File& file);
/** One CSV row of record (no line end). */
juce::String syncTraceRow (const SyncTraceRecord& record);
extern const char* const syncTraceColumns;

} // namespace quirkstave
