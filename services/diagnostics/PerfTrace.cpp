/*
 * Turns measured timings into the trace, overlay and report texts, and writes trace text to disk.
 * Paint records go through computeFrameStats first; its FrameStats then travels inside
 * SecondContext to secondSummary, which prints it beside the second's audio counters. The overlay
 * and the report both start from LiveValues plus the history lines, and share the budget
 * calculation. The functions keep no changing state between calls, so each result depends only on
 * the arguments, or for the two writers also on the file.
 */
#include "services/diagnostics/PerfTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace quirkstave::perftrace
{

juce::String fixed (double x, int decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision (decimals) << x;
    return out.str ();
}

juce::String perfOverlayLine (const juce::String& label, float milliseconds, const juce::String& suffix)
{
    // snprintf's fixed conversion: a point, at least one digit before it, never an exponent.
    char number[64];
    // The largest float needs 39 digits, a point, two decimals and perhaps a sign, 43 characters
    // at most, so the buffer cannot truncate.
    std::snprintf (number, sizeof (number), "%.2f", (double) milliseconds);
    return label + " " + juce::String (number) + " ms" + suffix + "\n";
}

// Relies on the stream's default format: 44100 stays "44100" and 59.94006 becomes "59.9401", while
// a value of a million or more with a fraction may switch to an exponent.
juce::String general (double x)
{
    std::ostringstream out;
    out << x;
    return out.str ();
}

// Halves round away from zero, so 0.125 gives "13". The caller adds the percent sign.
juce::String percent (double fraction)
{
    return juce::String ((juce::int64) std::llround (fraction * 100.0));
}

// Expects the records in order of start time, since each is compared only with the one before it
// and with the newest frame. An empty list leaves every figure at zero.
FrameStats computeFrameStats (const std::vector<PaintRecord>& records)
{
    struct Frame
    {
        double start;
        float fraction, duration;
    };
    std::vector<Frame> frames;
    FrameStats s;
    double prevEnd = -1.0e9;
    const PaintRecord* slowest = nullptr;
    for (const auto& r : records)
    {
        // Paints at 0 ms (2 ms long), 2.5 ms (1 ms long) and 16 ms make two frames: the second
        // starts 0.5 ms after the first ends, the third 12.5 ms after the second ends and 16 ms
        // after the frame began. A chain of close paints can stretch one frame well past 6 ms.
        if (! frames.empty () && (r.startMs - prevEnd < 1.0 || r.startMs - frames.back ().start < 6.0))
        {
            auto& f = frames.back ();
            // Paints of one frame may overlap, so their summed share of the roll is capped at the
            // whole; the durations are real time spent and add up uncapped.
            f.fraction = std::min (f.fraction + r.fraction, 1.0f);
            f.duration += r.durationMs;
        }
        else
            frames.push_back ({r.startMs, r.fraction, r.durationMs});
        prevEnd = r.startMs + r.durationMs;
        // The strict comparison keeps the earliest of equally slow paints. This is a single call's
        // time, unlike worstFrameMs, which sums a frame's calls.
        if (slowest == nullptr || r.durationMs > slowest->durationMs)
            slowest = &r;
    }
    if (slowest != nullptr)
    {
        s.slowestPaintMs = slowest->durationMs;
        s.slowestFraction = slowest->fraction;
    }
    s.paintCalls = (int) records.size ();
    s.frames = (int) frames.size ();
    std::vector<double> intervals;
    for (size_t i = 1; i < frames.size (); ++i)
        intervals.push_back (frames[i].start - frames[i - 1].start);
    std::sort (intervals.begin (), intervals.end ());
    if (const int n = (int) intervals.size (); n > 0)
    {
        // Picks an existing interval by rounding the index down, without interpolating. With ten
        // sorted intervals p50 takes index 4 and p95 index 8. The limits are valid only because n
        // is above zero here.
        const auto at = [&] (double q)
        { return intervals[(size_t) juce::jlimit (0, n - 1, (int) std::floor ((n - 1) * q))]; };
        s.p50 = at (0.5);
        s.p95 = at (0.95);
        s.maxInterval = intervals.back ();
        s.over20 = (int) std::count_if (intervals.begin (), intervals.end (), [] (double v) { return v > 20.0; });
    }
    double fractions = 0.0;
    for (const auto& f : frames)
    {
        if (f.fraction > 0.9f)
            ++s.full;
        s.worstFrameMs = std::max (s.worstFrameMs, f.duration);
        fractions += f.fraction;
    }
    s.redrawAvg = frames.empty () ? 0.0 : fractions / (double) frames.size ();
    // Counts the gaps between frames, not the frames: starts at 0, 16 and 32 ms give 2 * 1000 / 32
    // = 62.5 fps. One frame has no gap and leaves fps at 0; the 1 ms floor keeps the divisor above
    // zero.
    if (frames.size () >= 2)
        s.fps = (double) (frames.size () - 1) * 1000.0 / std::max (frames.back ().start - frames.front ().start, 1.0);
    return s;
}

juce::String secondSummary (const SecondCounters& c, const SecondContext& x, bool* flaggedOut)
{
    // INT_MAX is the counter's starting value and means that no block size was recorded, so budget
    // and minimum print as 0. Otherwise the smallest block sets the budget, the tightest of the
    // second: 256 samples at 48000 Hz allow 5.33 ms.
    const bool none = c.minBlockSamples == INT_MAX;
    const double budget = none || x.sampleRate <= 0.0 ? 0.0 : c.minBlockSamples / x.sampleRate * 1000.0;
    const int minShown = none ? 0 : c.minBlockSamples;
    // One miss or click is enough, but a tick gap must exceed 100 ms; exactly 100 does not flag.
    const bool flagged = c.misses > 0 || c.clicks > 0 || x.maxTickGapMs > 100.0;
    if (flaggedOut != nullptr)
        *flaggedOut = flagged;
    juce::String t;
    t << x.clock << (x.playing ? " PLAY" : " stop") << " | blk " << fixed (c.worstBlockMs, 2) << "/"
      << fixed (budget, 2) << " ms (" << c.blocks << " blocks, min " << minShown << ") miss " << c.misses
      << " | rebuild " << c.rebuilds << " max " << fixed (c.rebuildMaxMs, 2) << " ms | clicks " << c.clicks << " peak "
      << fixed (c.peak, 2) << " || gap " << general (x.maxTickGapMs) << " ms, timer " << fixed (c.timerMaxMs, 1)
      << " ms, paint " << fixed (c.paintMaxMs, 1) << " ms | publishes " << (juce::int64) x.publishes;
    if (flagged)
        t << "  <<<";
    const auto& s = x.frames;
    t << "\n      vblank " << x.vblanks << " Hz | wheel/pinch events " << x.wheelPinch << " | frames " << s.frames
      << " (" << general (s.fps) << " fps) | interval p50 " << fixed (s.p50, 1) << " p95 " << fixed (s.p95, 1)
      << " max " << fixed (s.maxInterval, 1) << " ms, " << s.over20 << " over 20 ms | redraw avg "
      << percent (s.redrawAvg) << "% of roll, " << s.full << " full | frame worst " << fixed (s.worstFrameMs, 1)
      << " ms, " << s.paintCalls << " paint calls, slowest " << fixed (s.slowestPaintMs, 1) << " ms at "
      << percent (s.slowestFraction) << "% of roll | passes notes " << fixed (x.passNotes, 1) << " grid "
      << fixed (x.passGrid, 1) << " prep " << fixed (x.passPrep, 1) << " lfo " << fixed (x.passLfo, 1) << " ctrl "
      << fixed (x.passControl, 1) << " head " << fixed (x.passHeadnav, 1) << " | " << x.renderingEngine << " | editor "
      << x.editorWidth << "x" << x.editorHeight << " @" << fixed (x.displayScale, 1) << "x";
    // Sorted as a copy because the context is const and its steps arrive unsorted; only the eight
    // longest are printed.
    auto steps = x.steps;
    std::sort (steps.begin (), steps.end (), [] (const auto& a, const auto& b) { return a.second > b.second; });
    t << "\n      slowest steps:";
    for (size_t i = 0; i < steps.size () && i < 8; ++i)
        t << " " << steps[i].first << " " << fixed (steps[i].second, 1);
    return t;
}

juce::String clickLine (const ClickInfo& click)
{
    static const char* const names[] = {"?", "noteOn", "noteOff", "bend", "press", "cc", "other"};
    juce::String t;
    t << "      click at sample " << click.sampleIndex << " of a " << click.blockSamples << "-sample block"
      << (click.playing ? " (playing)" : " (stopped)") << ": samples";
    for (const float v : click.samples)
        t << " " << fixed (v, 4);
    t << " | preview msgs:";
    if (click.previews.empty ())
        t << " none";
    // The kind is clamped before it indexes the table, so a negative one prints "?" and 9 prints
    // "other". The message {1, 60, 100} reads "noteOn:60/100".
    for (const auto& m : click.previews)
        t << " " << names[juce::jlimit (0, 6, m[0] < 0 ? 0 : m[0])] << ":" << m[1] << "/" << m[2];
    return t << "\n";
}

// This legend explains the abbreviations secondSummary prints, so a label changed there needs
// changing here too. It ends in a line feed, so a summary can follow directly.
juce::String traceHeader (const HeaderInfo& info)
{
    juce::String t;
    t << "Quirkstave perf trace - v0.9.10.6 " << info.wrapper << " in " << info.host << ", " << info.os << ", "
      << general (info.sampleRate) << " Hz, declared block " << info.declaredBlock << "\n"
      << "Each line = one second. blk = worst audio block / its budget; miss = blocks over budget;\n"
      << "rebuild = engine note-list rebuilds; clicks = steps in Quirkstave's own output; gap = longest\n"
      << "time between UI TIMER ticks; publishes = note-list changes. <<< marks a second worth a look.\n"
      << "frames = roll frames actually drawn (fps, frame-interval p50/p95/max, how much of the roll each\n"
      << "redrew, slowest roll paint, decaying-max pass times).\n";
    return t;
}

juce::String withCrLf (const juce::String& text)
{
    // Existing CR LF pairs are first reduced to LF; otherwise the second replacement would turn
    // them into CR CR LF. Running it twice therefore changes nothing more.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool replaceTraceFile (const juce::File& file, const juce::String& text)
{
    // The null line-ending argument makes JUCE leave the line ends as withCrLf made them; the two
    // false flags select UTF-8 without a byte order mark.
    return file.replaceWithText (withCrLf (text), false, false, nullptr);
}

bool appendTraceFile (const juce::File& file, const juce::String& text)
{
    // JUCE opens an existing file positioned at its end, which is what makes this an append.
    juce::FileOutputStream out (file);
    if (! out.openedOk ())
        return false;
    out.writeText (withCrLf (text), false, false, nullptr);
    // Flushed before the status is read, so that a failure to write buffered text also returns
    // false.
    out.flush ();
    return ! out.getStatus ().failed ();
}

namespace
{
juce::String row (const char* label, float ms)
{
    return perfOverlayLine (label, ms, {});
}

// Milliseconds of sound in one block: 512 samples at 48000 Hz give 10.67. An unknown sample rate
// gives 0, which loadOf has to rule out before dividing.
double budgetOf (const LiveValues& v)
{
    return v.sampleRate > 0.0 ? v.blockSamples / v.sampleRate * 1000.0 : 0.0;
}

// A block taking 4 ms of a 10.67 ms budget is a load of 37.5. It can pass 100 when the block
// overruns.
float loadOf (const LiveValues& v)
{
    const double budget = budgetOf (v);
    return v.sampleRate > 0.0 && budget > 0.0 ? (float) (v.blockMs / budget * 100.0) : 0.0f;
}
} // namespace

juce::String overlayText (const LiveValues& v, const juce::StringArray& history, float& load)
{
    // Set before any text is built, because the first line prints it; overlayBorderColour takes
    // the same figure.
    load = loadOf (v);
    juce::String t;
    t << "AUDIO " << fixed (v.blockMs, 2) << " ms  (" << fixed (load, 1) << "% of " << v.blockSamples << "smp @ "
      << fixed (v.sampleRate / 1000.0, 1) << "k)\n";
    t << row ("  synth ", v.synthMs) << row ("  fx    ", v.fxMs) << row ("  engine", v.engineMs)
      << row ("  expand", v.expandMs);
    t << "  overruns " << v.overruns << (v.overrunLevel > 0.5f ? "  (ACTIVE)" : "") << "\n";
    t << row ("PAINT  ", v.paintMs);
    // The labels pair with LiveValues::passes by index alone, so both must keep the same order and
    // length. perfReportText has a second table bound by the same rule.
    static const char* const labels[11] = {"  prep  ", "  grid  ", "  ghosts", "  spectr", "  image ", "  headnv",
                                           "  notes ", "  lfo   ", "  ctrl  ", "  expr  ", "  dialog"};
    for (size_t i = 0; i < 11; ++i)
        t << row (labels[i], v.passes[i]);
    t << row ("UITICK ", v.uiTickMs);
    t << "FPS    " << fixed (v.overlayFps, 1) << "\n";
    t << "voices " << v.voices << "  notes " << v.notes << "\n";
    // A negative total counts as 0. The fx share is whatever the synth does not account for: 512
    // in total with 384 for the synth leaves 128.
    const int total = juce::jmax (0, v.latencyTotal);
    t << "PDC    " << total << "smp (" << (v.sampleRate > 0.0 ? fixed (total * 1000.0 / v.sampleRate, 1) : "?")
      << "ms)\n";
    t << "  synth " << v.latencySynth << "  fx " << (total - v.latencySynth) << "\n";
    t << "trace: perf-trace.txt (" << history.size () << " s)\n";
    if (! history.isEmpty ())
    {
        // Cuts the clock and play state off a summary by skipping past its first bar, so the line
        // starts at "blk", and keeps 60 characters at most. An entry without a bar gives a blank
        // line.
        const auto& newest = history[history.size () - 1];
        const int bar = newest.indexOf ("| ");
        t << (bar >= 0 ? newest.substring (bar + 2) : juce::String ()).substring (0, 60) << "\n";
    }
    t << "F10 close   C copy report";
    return t;
}

// Both limits are exclusive: a load of exactly 90 is amber and exactly 50 is green. The overrun
// test matches the one that prints "(ACTIVE)" in the overlay.
juce::uint32 overlayBorderColour (const LiveValues& v, float load) noexcept
{
    if (v.overrunLevel > 0.5f || load > 90.0f)
        return 0xffef4444;
    return load > 50.0f ? 0xfff59e0b : 0xff22c55e;
}

juce::String perfReportText (const LiveValues& v, const juce::StringArray& history, const juce::File& traceFile)
{
    juce::String t;
    t << "=== Quirkstave perf report ===\n";
    t << "version 0.9.10.6  wrapper " << v.wrapper << "\n";
    t << "buffer " << v.blockSamples << " smp @ " << general (v.sampleRate) << " Hz  (budget "
      << fixed (budgetOf (v), 2) << " ms)\n";
    // Adds no blank between label and number, unlike row, so the labels carry their own padding.
    const auto line = [&t] (const char* label, float ms) { t << label << fixed (ms, 3) << " ms\n"; };
    line ("audio.block   ", v.blockMs);
    line ("audio.synth   ", v.synthMs);
    line ("audio.fx      ", v.fxMs);
    line ("audio.engine  ", v.engineMs);
    line ("audio.expand  ", v.expandMs);
    t << "audio.overruns " << v.overruns << "\n";
    line ("paint.total   ", v.paintMs);
    static const char* const labels[11] = {"paint.prep    ", "paint.grid    ", "paint.ghosts  ", "paint.spectro ",
                                           "paint.image   ", "paint.headnav ", "paint.notes   ", "paint.lfo     ",
                                           "paint.control ", "paint.expr    ", "paint.dialogs "};
    for (size_t i = 0; i < 11; ++i)
        line (labels[i], v.passes[i]);
    line ("ui.tick       ", v.uiTickMs);
    t << "session: notes " << v.notes << "  voices " << v.voices << "  editor " << v.editorWidth << "x"
      << v.editorHeight << "\n";
    t << "synth: " << v.synthName << "\n";
    t << "\nTRACE (last 120 s, newest last; full file: " << traceFile.getFullPathName () << ")\n";
    // With 300 entries this starts at index 180; with fewer than 120 the floor of 0 prints them
    // all.
    for (int i = juce::jmax (0, history.size () - 120); i < history.size (); ++i)
        t << history[i] << "\n";
    return t;
}

} // namespace quirkstave::perftrace
