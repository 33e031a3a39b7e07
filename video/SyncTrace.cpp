/*
 * Keeps the latest video sync steps in a fixed ring and exports them as CSV. reset must have
 * switched the trace on before newRecord is first called, as that is what gives the ring its
 * slots. For an export, inOrder copies the records on the calling thread, and a background job
 * formats the copy row by row, so recording can go on meanwhile.
 */
#include "video/SyncTrace.h"

#include "model/WorkerPool.h"

#include <chrono>
#include <cmath>

namespace quirkstave
{
namespace
{

// Infinities are written as NaN too, so a reader has one special value to handle.
juce::String fixed (double v, int decimals)
{
    if (! std::isfinite (v))
        return "NaN";
    return juce::String (v, decimals, false);
}

juce::String general (double v)
{
    if (! std::isfinite (v))
        return "NaN";
    // Six significant digits without trailing zeros: 1500 stays 1500, while 1234567 becomes
    // 1.23457e+06.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", v);
    return text;
}

} // namespace

// The order must match the order in which syncTraceRow adds its values; nothing ties the two lists
// together, so change both at once. The ten ev_ columns follow VideoPlayerWin::eventIndex.
const char* const syncTraceColumns =
    "tick_entry,beat_read,sync_call,state,origin,clock,beat,bpm,playing,target,engine_pos,engine_playing,paused,ended,"
    "seeking,ready_state,drift,drift_tol,disc_residual,disc_tol,discontinuity,cooldown_left,reason,edge,cmd_seek,"
    "seek_to,hr_seek,cmd_play,hr_play,cmd_pause,hr_pause,query_cost_ms,ev_metadata,ev_canplay,ev_playing,ev_waiting,"
    "ev_seeking,ev_seeked,ev_error,ev_ratechange,ev_stalled,ev_ended,stat_age,stat_hr,stat_vt,frames_rendered,"
    "frames_dropped,jitter,frame_delay";

void SyncTrace::reset (bool shouldBeOn)
{
    if (shouldBeOn)
    {
        // The ring gets its full size here, and newRecord relies on that when it indexes with
        // head.
        ring.assign (capacity, SyncTraceRecord{});
        head = count = 0;
        seekCounts.fill (0);
        statTime = -1;
    }
    on = shouldBeOn;
}

SyncTraceRecord& SyncTrace::newRecord ()
{
    // The slot counts as valid at once, so the caller must fill it before an export. The reference
    // holds until the ring comes round again or reset assigns it anew.
    auto& r = ring[(size_t) head];
    r = SyncTraceRecord{};
    head = (head + 1) % capacity;
    count = std::min (count + 1, capacity);
    return r;
}

std::vector<SyncTraceRecord> SyncTrace::inOrder () const
{
    std::vector<SyncTraceRecord> copy;
    copy.reserve ((size_t) count);
    // Once the ring is full, head points at the oldest record, the next to be overwritten. After
    // 8200 records head is 8, and the copy starts with the ninth one.
    const int start = count == capacity ? head : 0;
    for (int i = 0; i < count; ++i)
        copy.push_back (ring[(size_t) ((start + i) % capacity)]);
    return copy;
}

juce::File SyncTrace::writeCsvAsync (const juce::StringArray& header, const juce::File& folder,
                                     std::shared_ptr<void> job) const
{
    if (folder == juce::File ())
        return {}; // no home folder: nothing can be written
    folder.createDirectory ();
    const auto stamp = juce::Time::getCurrentTime ().formatted ("%Y%m%d_%H%M%S");
    const auto file = folder.getNonexistentChildFile ("video_sync_trace_" + stamp, ".csv", false);
    // Claim the name now, so that a second export within the same second picks another.
    file.create ();
    // The job owns copies of all it needs and can outlive this trace. The file is returned before
    // its rows are written, so its name is no sign that the export succeeded.
    runInBackground ([records = inOrder (), header, file, job = std::move (job)]
                     { writeSyncTraceCsv (records, header, file); });
    return file;
}

juce::String syncTraceRow (const SyncTraceRecord& r)
{
    juce::StringArray v;
    // Passing through int makes the 8-bit states and flags come out as numbers.
    auto i = [&v] (int x) { v.add (juce::String (x)); };
    v.add (fixed (r.tickEntry, 6));
    v.add (fixed (r.beatRead, 6));
    v.add (fixed (r.syncCall, 6));
    i (r.state);
    i (r.origin);
    i (r.clock);
    v.add (fixed (r.beat, 6));
    v.add (fixed (r.bpm, 3));
    i (r.playing);
    v.add (fixed (r.target, 6));
    v.add (fixed (r.enginePos, 6));
    i (r.enginePlaying);
    i (r.paused);
    i (r.ended);
    i (r.seeking);
    i (r.readyState);
    v.add (fixed (r.drift, 6));
    v.add (fixed (r.driftTol, 6));
    v.add (fixed (r.discResidual, 6));
    v.add (fixed (r.discTol, 6));
    i (r.discontinuity);
    v.add (fixed (r.cooldownLeft, 4));
    i (r.reason);
    i (r.edge);
    i (r.cmdSeek);
    v.add (fixed (r.seekTo, 6));
    i (r.hrSeek);
    i (r.cmdPlay);
    i (r.hrPlay);
    i (r.cmdPause);
    i (r.hrPause);
    v.add (fixed (r.queryCostMs, 3));
    // Adds ten values, one for each ev_ column; changing the array's size shifts the columns after
    // them.
    for (const auto e : r.eventCounts)
        i (e);
    v.add (fixed (r.statAge, 3));
    i (r.statResult);
    i (r.statVariantType);
    v.add (general (r.framesRendered));
    v.add (general (r.framesDropped));
    v.add (fixed (r.jitter, 6));
    v.add (fixed (r.frameDelay, 6));
    return v.joinIntoString (",");
}

bool writeSyncTraceCsv (const std::vector<SyncTraceRecord>& records, const juce::StringArray& header,
                        const juce::File& file)
{
    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk ())
        return false;
    // JUCE opens an existing file for appending, and writeCsvAsync has already created this one.
    // Going to 0 and truncating there replaces any old content.
    out.setPosition (0);
    out.truncate ();
    for (const auto& line : header)
        out << "# " << line << "\n";
    // The legend starts with # like the header lines, so a reader that skips such lines meets the
    // column names first.
    out << "# state: 0 step, 1 not_loaded, 2 failed, 3 not_ready, 4 hold, 5 external_seek | origin: 0 policy, 1 fit\n"
        << "# reason: 0 none, 1 start, 2 scrub, 3 discontinuity, 4 drift, 5 boundary | edge: 0 inside, 1 "
           "before_start, 2 past_end\n"
        << "# clock: 0 roll/local, 1 playlist, 2 daw cursor, 3 roll marker, 4 other | hr: 2147483647 = not issued | "
           "stat NaN = unsupported\n"
        << "# ev_*: cumulative Media Foundation event counts (16-bit, wraps); overlapping seeks cannot be matched to "
           "one request\n";
    out << syncTraceColumns << "\n";
    for (const auto& r : records)
        out << syncTraceRow (r) << "\n";
    // Rows may still sit in the stream's buffer; flushing first lets the status include the last
    // write. A failed write thus gives false as well.
    out.flush ();
    return out.getStatus ().wasOk ();
}

} // namespace quirkstave
