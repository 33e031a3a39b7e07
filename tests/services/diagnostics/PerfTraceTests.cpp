/*
 * Checks the figures and the text of the performance trace: number formats, paints grouped into
 * frames, the summary of each second, click lines, the trace file, and the overlay with its
 * report. The tests fill plain structs by hand and compare the text that comes out, often
 * character by character, so a change of wording, rounding or line order shows up here. A block's
 * time budget, used in several places, is its samples divided by the sample rate.
 */
#include "services/diagnostics/PerfTrace.h"

#include <gtest/gtest.h>

namespace quirkstave
{
using namespace perftrace;

TEST (PerfTraceNumbers, FixedGeneralAndPercent)
{
    // 1.005 has no exact binary form and is stored slightly below, so it rounds down. -0.25 is
    // exact, and the tie goes to the even digit.
    EXPECT_EQ (fixed (1.005, 2), "1.00");
    EXPECT_EQ (fixed (-0.25, 1), "-0.2");
    EXPECT_EQ (fixed (0.0, 4), "0.0000");
    EXPECT_EQ (general (44100.0), "44100");
    // At most six significant digits are kept, and trailing zeros are dropped.
    EXPECT_EQ (general (33.33333), "33.3333");
    EXPECT_EQ (general (100.0), "100");
    // Takes a fraction and gives whole percent without the sign.
    EXPECT_EQ (percent (0.555), "56");
}

TEST (PerfTraceFrames, PaintsGroupIntoFramesAsTheRulesSay)
{
    // A record holds start time and duration in milliseconds and the fraction redrawn. Sixty
    // frames have 59 intervals, so the rate is 59 over their span, about 59.9.
    std::vector<PaintRecord> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back ({1000.0 + i * 16.7, 3.0f, 0.5f});
    auto s = computeFrameStats (sixty);
    EXPECT_EQ (s.frames, 60);
    EXPECT_EQ (s.paintCalls, 60);
    EXPECT_NEAR (s.fps, 59.0 * 1000.0 / (59 * 16.7), 1e-9);
    EXPECT_NEAR (s.p50, 16.7, 1e-9);
    EXPECT_EQ (s.over20, 0);
    EXPECT_NEAR (s.redrawAvg, 0.5, 1e-9);

    // Two paints 4 ms apart form one frame; their fractions add up to at most 1.
    s = computeFrameStats ({{0.0, 1.0f, 0.7f}, {4.0, 2.0f, 0.6f}, {30.0, 5.0f, 0.95f}, {30.5, 1.0f, 0.1f}});
    // The paints at 0 and 4 take 1 + 2 = 3 ms, those at 30 and 30.5 take 5 + 1 = 6 ms. The
    // fractions 1.3 and 1.05 are both cut to 1, so both frames count as full. The interval runs
    // from start to start, 30 ms, and is the one above 20.
    EXPECT_EQ (s.frames, 2);
    EXPECT_EQ (s.full, 2);
    EXPECT_FLOAT_EQ (s.worstFrameMs, 6.0f);
    EXPECT_FLOAT_EQ (s.slowestPaintMs, 5.0f);
    EXPECT_FLOAT_EQ (s.slowestFraction, 0.95f);
    EXPECT_DOUBLE_EQ (s.maxInterval, 30.0);
    EXPECT_EQ (s.over20, 1);
    EXPECT_DOUBLE_EQ (s.fps, 1000.0 / 30.0);

    // No paints must give zeros, not a division by an empty span.
    s = computeFrameStats ({});
    EXPECT_EQ (s.frames, 0);
    EXPECT_EQ (s.fps, 0.0);
    EXPECT_EQ (s.p95, 0.0);
}

TEST (PerfTraceSummary, TheMarkFollowsMissesClicksAndTheTickGap)
{
    // One miss or click is enough for the mark, while a tick gap has to exceed 100 ms: exactly 100
    // does not count.
    struct Case
    {
        int misses, clicks;
        double gap;
        bool flagged;
    } cases[] = {{1, 0, 80.0, true}, {0, 0, 100.0, false}, {0, 0, 100.5, true}, {0, 2, 0.0, true}};
    for (const auto& c : cases)
    {
        SecondCounters counters;
        counters.misses = c.misses;
        counters.clicks = c.clicks;
        SecondContext context;
        context.maxTickGapMs = c.gap;
        bool flagged = false;
        const auto text = secondSummary (counters, context, &flagged);
        EXPECT_EQ (flagged, c.flagged);
        EXPECT_EQ (text.upToFirstOccurrenceOf ("\n", false, false).endsWith ("  <<<"), c.flagged);
    }

    SecondCounters c;
    c.worstBlockMs = 2.5f;
    c.blocks = 375;
    c.minBlockSamples = 128;
    c.peak = 0.5f;
    c.timerMaxMs = 4.25f;
    SecondContext x;
    x.clock = "12:00:01";
    x.playing = true;
    x.sampleRate = 48000.0;
    x.maxTickGapMs = 33.5;
    x.publishes = 3;
    x.renderingEngine = "Software Renderer";
    x.editorWidth = 1200;
    x.editorHeight = 800;
    // Nine steps go in, slowest last. The summary has to sort them in descending order and keep
    // eight, so step0 drops out.
    for (int i = 0; i < 9; ++i)
        x.steps.push_back ({"step" + juce::String (i), (float) i});
    juce::StringArray lines;
    lines.addLines (secondSummary (c, x));
    ASSERT_EQ (lines.size (), 3);
    // The budget of 2.67 ms is the smallest block, 128 samples, at 48 kHz. The timer's 4.25 prints
    // as 4.2 because the tie goes to the even digit.
    EXPECT_EQ (lines[0],
               "12:00:01 PLAY | blk 2.50/2.67 ms (375 blocks, min 128) miss 0 | rebuild 0 max 0.00 ms | clicks 0 "
               "peak 0.50 || gap 33.5 ms, timer 4.2 ms, paint 0.0 ms | publishes 3");
    EXPECT_TRUE (lines[1].startsWith ("      vblank 0 Hz | wheel/pinch events 0 | frames 0 (0 fps)"));
    EXPECT_TRUE (lines[1].endsWith ("| Software Renderer | editor 1200x800 @1.0x"));
    EXPECT_EQ (lines[2],
               "      slowest steps: step8 8.0 step7 7.0 step6 6.0 step5 5.0 step4 4.0 step3 3.0 step2 2.0 step1 1.0")
        << "the eight slowest";

    // Without blocks the budget prints as 0.00 instead of failing on missing figures.
    SecondCounters none;
    EXPECT_TRUE (secondSummary (none, {}).contains ("blk 0.00/0.00 ms (0 blocks, min 0)"));
}

TEST (PerfTraceSummary, ClickLinesNameThePreviewMessages)
{
    ClickInfo click;
    click.blockSamples = 512;
    click.sampleIndex = 17;
    click.samples = {0.0f, 0.1f, 0.2f, 0.3f, 0.9f, -0.5f, 0.0f, 1.0f};
    EXPECT_EQ (clickLine (click),
               "      click at sample 17 of a 512-sample block (stopped): samples 0.0000 0.1000 0.2000 "
               "0.3000 0.9000 -0.5000 0.0000 1.0000 | preview msgs: none\n");
    click.playing = true;
    // The first number picks the name: 1 is noteOn, 9 falls under other and 0 prints as a question
    // mark. The other two are printed as they are.
    click.previews = {{1, 60, 100}, {9, 1, 2}, {0, 3, 4}};
    EXPECT_TRUE (
        clickLine (click).endsWith ("(playing): samples 0.0000 0.1000 0.2000 0.3000 0.9000 -0.5000 0.0000 1.0000 "
                                    "| preview msgs: noteOn:60/100 other:1/2 ?:3/4\n"));
}

TEST (PerfTraceFile, HeaderReplacesAndSecondsAppendWithCrLf)
{
    const auto file = juce::File::createTempFile ("trace.txt");
    HeaderInfo info;
    info.wrapper = "Standalone";
    info.host = "Unknown";
    info.os = "Linux";
    info.sampleRate = 44100.0;
    info.declaredBlock = 512;
    ASSERT_TRUE (replaceTraceFile (file, traceHeader (info)));
    const auto header = file.loadFileAsString ();
    EXPECT_TRUE (
        header.startsWith ("Quirkstave perf trace - v0.9.10.6 Standalone in Unknown, Linux, 44100 Hz, declared "
                           "block 512\r\nEach line = one second."));
    EXPECT_EQ (header.retainCharacters ("\n").length (), 6);
    // A lone line feed gains a carriage return, and a pair that is already complete is not
    // doubled. The new text follows the header, which ends in a line break of its own.
    ASSERT_TRUE (appendTraceFile (file, "a\nb\r\n"));
    EXPECT_TRUE (file.loadFileAsString ().endsWith ("\r\na\r\nb\r\n"));
    ASSERT_TRUE (replaceTraceFile (file, "fresh\n"));
    EXPECT_EQ (file.loadFileAsString (), "fresh\r\n");
    file.deleteFile ();
    // The folder does not exist, so the write fails and is reported through the result.
    EXPECT_FALSE (appendTraceFile (juce::File ("/nonexistent-folder/x/perf-trace.txt"), "x"));
}

TEST (PerfOverlay, TextBorderAndReport)
{
    // 480 samples at 48 kHz give a budget of 10 ms, so block times in milliseconds times ten are
    // the load in percent.
    LiveValues v;
    v.blockSamples = 480;
    v.sampleRate = 48000.0;
    // Green holds up to and including 50 %, amber up to and including 90 %, red above that. An
    // overrun level of 0.6 turns the border red even at a load of 10 %.
    struct Case
    {
        float blockMs;
        float level;
        juce::uint32 colour;
    } cases[] = {{9.0f, 0.0f, 0xfff59e0b},
                 {9.001f, 0.0f, 0xffef4444},
                 {5.0f, 0.0f, 0xff22c55e},
                 {5.001f, 0.0f, 0xfff59e0b},
                 {1.0f, 0.6f, 0xffef4444}};
    for (const auto& c : cases)
    {
        v.blockMs = c.blockMs;
        v.overrunLevel = c.level;
        float load = 0.0f;
        // Has to run first, as it fills in the load that overlayBorderColour takes.
        overlayText (v, {}, load);
        EXPECT_EQ (overlayBorderColour (v, load), c.colour) << c.blockMs;
    }
    v.blockMs = 1.0f;
    v.overruns = 3;
    v.overrunLevel = 0.6f;
    v.voices = 4;
    v.notes = 12;
    v.latencyTotal = 96;
    v.latencySynth = 32;
    juce::StringArray history{"12:00:00 stop | blk 1.00/10.00 ms", "no bar here"};
    float load = 0.0f;
    juce::StringArray lines;
    lines.addLines (overlayText (v, history, load));
    EXPECT_FLOAT_EQ (load, 10.0f);
    // Lines are looked up by position, so a line added to the overlay shifts the indices below it.
    EXPECT_EQ (lines[0], "AUDIO 1.00 ms  (10.0% of 480smp @ 48.0k)");
    EXPECT_EQ (lines[4], "  expand 0.00 ms");
    EXPECT_EQ (lines[5], "  overruns 3  (ACTIVE)");
    EXPECT_EQ (lines[20], "voices 4  notes 12");
    // 96 samples at 48 kHz are 2.0 ms. The fx share on the next line is the rest: 96 - 32 = 64.
    EXPECT_EQ (lines[21], "PDC    96smp (2.0ms)");
    EXPECT_EQ (lines[22], "  synth 32  fx 64");
    // The 2 s is the number of history entries, one for each second.
    EXPECT_EQ (lines[23], "trace: perf-trace.txt (2 s)");
    EXPECT_EQ (lines[24], "") << "the newest entry has no bar";
    EXPECT_EQ (lines[25], "F10 close   C copy report");
    history.add ("12:00:02 PLAY | " + juce::String::repeatedString ("x", 80));
    // addLines appends, so without this the indices would still point at the old text.
    lines.clear ();
    lines.addLines (overlayText (v, history, load));
    // Only the part after the bar is shown, cut from 80 to 60 characters.
    EXPECT_EQ (lines[24], juce::String::repeatedString ("x", 60));
    v.sampleRate = 0.0;
    // With no sample rate there is no budget: the time becomes a question mark and the load 0.
    EXPECT_TRUE (overlayText (v, {}, load).contains ("PDC    96smp (?ms)"));
    EXPECT_EQ (load, 0.0f);

    // One entry more than the 120 the report keeps, so the oldest, second 0, must be missing.
    juce::StringArray longHistory;
    for (int i = 0; i < 121; ++i)
        longHistory.add ("second " + juce::String (i));
    // Sets a usable rate again after the 0 above: 480 / 44,100 s is the 10.88 ms expected below.
    // Block time and overruns carry over from the overlay checks.
    v.sampleRate = 44100.0;
    v.synthName = "Surge XT";
    const auto report = perfReportText (v, longHistory, juce::File ("/tmp/perf-trace.txt"));
    EXPECT_TRUE (
        report.startsWith ("=== Quirkstave perf report ===\nversion 0.9.10.6  wrapper \nbuffer 480 smp @ 44100 Hz  "
                           "(budget 10.88 ms)\naudio.block   1.000 ms\n"));
    EXPECT_TRUE (report.contains ("audio.overruns 3\npaint.total   0.000 ms\n"));
    EXPECT_TRUE (report.contains ("synth: Surge XT\n\nTRACE (last 120 s, newest last; full file: /tmp/perf-trace.txt)\n"
                                  "second 1\n"));
    EXPECT_FALSE (report.contains ("second 0\n"));
    EXPECT_TRUE (report.endsWith ("second 120\n"));
}

} // namespace quirkstave
