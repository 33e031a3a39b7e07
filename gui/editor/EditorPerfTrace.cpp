/*
 * Collects timings from the audio side's block probe, the roll's paint profile and the editor's
 * tick, and turns them into a trace file, an on-screen overlay and a text report. toggle clears
 * the counters and takes baselines before it raises performanceTrace; tick then closes an interval
 * of about a second at a time, taking its maxima and adding a summary to the file and the history.
 * liveValues reads the current figures without clearing them, so painting the overlay or asking
 * for a report does not disturb the interval being measured.
 */
#include "gui/editor/EditorPerfTrace.h"
#include "engine/MidiEngine.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "services/diagnostics/PerfTrace.h"
#include "settings/FolderLookup.h"
#include "settings/SettingsLocation.h"
#include "settings/UiScale.h"

#include <climits>

namespace quirkstave
{

WheelPinchCounter::WheelPinchCounter (juce::Component& roll) : target (&roll)
{
    // The second argument also delivers the events of the roll's nested children.
    roll.addMouseListener (this, true);
}

WheelPinchCounter::~WheelPinchCounter ()
{
    // The roll may be gone before the counter, and then there is nothing to unregister from.
    if (auto* roll = target.getComponent ())
        roll->removeMouseListener (this);
}

juce::File perfTraceFile ()
{
    return checkedChild (settingsFolder (), "perf-trace.txt");
}

namespace
{
// Falls back to 1.0 when no display is found for the component's screen bounds.
double editorDisplayScale (const juce::Component& c)
{
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (c.getScreenBounds ());
    return display != nullptr ? display->scale : 1.0;
}

// Gives "?" both for a component without a native window and for an engine index outside the list.
juce::String renderingEngineName (const juce::Component& c)
{
    auto* peer = c.getTopLevelComponent () != nullptr ? c.getTopLevelComponent ()->getPeer () : nullptr;
    if (peer == nullptr)
        return "?";
    const auto engines = peer->getAvailableRenderingEngines ();
    const int current = peer->getCurrentRenderingEngine ();
    return current >= 0 && current < engines.size () ? engines[current] : juce::String ("?");
}
} // namespace

EditorPerfTrace::EditorPerfTrace (juce::Component& w, QuirkstaveAudioProcessor& p, PianoRollEditor& r,
                                  const EditorTick& t)
    : window (w), processor (p), roll (r), editorTick (t)
{
}

// Starting wipes the previous trace's figures, history and file; stopping keeps the history and
// the file until the next start.
void EditorPerfTrace::toggle ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = processor;
    auto& t = state;
    t.on = ! t.on;
    if (! t.on)
    {
        // Deleting the attachment ends the vblank callbacks; the next trace's first tick makes a
        // new one.
        t.vblank.reset ();
        t.wheelPinch.reset ();
        p.getParts ().getObservation ().performanceTrace = false;
        window.repaint ();
        return;
    }
    auto& probe = p.getParts ().getObservation ().blockProbe;
    probe.peakMs = 0.0f;
    probe.load = 0.0f;
    for (auto& section : p.getParts ().getObservation ().sectionPeakMs)
        section = 0.0f;
    roll.profile.totalMs = 0.0f;
    roll.profile.worstMs = 0.0f;
    roll.profile.groupMs.fill (0.0f);
    roll.profile.frameLog.clear ();
    roll.profile.stepTimes.clear ();
    // The running counts start the first second here; the processor's click slots start empty.
    t.blocksSeen = probe.blocks.load ();
    t.clicksSeen = probe.clicks.load ();
    // A fresh trace counts its own overruns (the audio thread counts none while the trace is off).
    probe.overruns = 0;
    t.overrunsSeen = 0;
    t.rebuildsSeen = p.getParts ().getMidiEngine ().noteListRebuilds.load ();
    p.getParts ().getMidiEngine ().longestRebuildMs = 0.0f;
    // Zero stands for no block measured yet; tick translates it.
    probe.minBlockLength = 0;
    probe.secondWorstMs = 0.0f;
    probe.secondPeak = 0.0f;
    probe.recordCount = 0;
    // Zero means not started for these times: the first tick then measures no gap and merely opens
    // the first interval.
    t.secondStartMs = t.maxTickGapMs = t.lastTickMs = 0.0;
    // A zero lastPublishCount makes the first tick take the sequence's version as its baseline
    // instead of counting it as publishes.
    t.lastPublishCount = t.publishesThisSecond = 0;
    t.timerMaxMs = 0.0f;
    t.vblankCount = 0;
    t.wheelPinch = std::make_unique<WheelPinchCounter> (roll);
    t.history.clear ();
    writePerfTraceHeader ();
    // Raised last, so recording begins on cleared counters and with the header already in the
    // file.
    p.getParts ().getObservation ().performanceTrace = true;
    window.repaint ();
}

// Replaces the whole file, so it has to run before the first summary is appended.
void EditorPerfTrace::writePerfTraceHeader ()
{
    perftrace::HeaderInfo info;
    info.wrapper = juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
    info.host = juce::PluginHostType ().getHostDescription ();
    info.os = juce::SystemStats::getOperatingSystemName ();
    info.sampleRate = processor.getSampleRate ();
    info.declaredBlock = processor.getBlockSize ();
    perftrace::replaceTraceFile (perfTraceFile (), perftrace::traceHeader (info));
}

// Most calls just update the running gap, publish and vblank figures; the call that finds a second
// has passed gathers the rest, writes the summary and starts the next interval.
void EditorPerfTrace::tick ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& t = state;
    if (t.vblank == nullptr)
        t.vblank = std::make_unique<juce::VBlankAttachment> (&window, [this] { ++state.vblankCount; });
    const double now = juce::Time::getMillisecondCounterHiRes ();
    if (t.lastTickMs > 0.0)
        t.maxTickGapMs = juce::jmax (t.maxTickGapMs, now - t.lastTickMs);
    t.lastTickMs = now;
    const auto version = roll.getSequence ().getVersion ();
    // Adds the growth since the last tick: from version 40 to 43 is 3 publishes. A version that
    // went down adds nothing and becomes the new baseline.
    if (t.lastPublishCount != 0 && version > t.lastPublishCount)
        t.publishesThisSecond += version - t.lastPublishCount;
    t.lastPublishCount = version;
    if (t.secondStartMs <= 0.0)
    {
        t.secondStartMs = now;
        return;
    }
    // The interval ends at the first tick at or past 1000 ms. With ticks at 990 and 1015 ms it
    // lasts 1015 ms, and the next one is counted from there, so late ticks do not pile up.
    if (now - t.secondStartMs < 1000.0)
        return;
    t.secondStartMs = now;

    auto& p = processor;
    auto& probe = p.getParts ().getObservation ().blockProbe;
    perftrace::SecondCounters c;
    // The processor keeps running counts: the second's counts are their growth; its maxima are taken.
    c.worstBlockMs = probe.secondWorstMs.exchange (0.0f);
    c.peak = probe.secondPeak.exchange (0.0f);
    c.paintMaxMs = std::exchange (roll.profile.worstMs, 0.0f);
    c.timerMaxMs = std::exchange (t.timerMaxMs, 0.0f);
    // Each counter is read once into a local, so the difference and the new baseline come from the
    // same reading. With blocksSeen at 1200 and 1294 blocks now, the interval has 94 and the
    // baseline becomes 1294.
    const auto blocks = probe.blocks.load (), clicks = probe.clicks.load (), overruns = probe.overruns.load ();
    c.blocks = (int) (blocks - std::exchange (t.blocksSeen, blocks));
    c.clicks = (int) (clicks - std::exchange (t.clicksSeen, clicks));
    c.misses = (int) (overruns - std::exchange (t.overrunsSeen, overruns));
    auto& engine = p.getParts ().getMidiEngine ();
    const auto rebuilds = engine.noteListRebuilds.load ();
    c.rebuilds = (int) (rebuilds - std::exchange (t.rebuildsSeen, rebuilds));
    c.rebuildMaxMs = engine.longestRebuildMs.exchange (0.0f);
    const int minBlock = probe.minBlockLength.exchange (0);
    // INT_MAX stands for no block in this interval, so that zero is not taken for the shortest
    // length.
    c.minBlockSamples = minBlock > 0 ? minBlock : INT_MAX;

    perftrace::SecondContext x;
    x.clock = juce::Time::getCurrentTime ().formatted ("%H:%M:%S");
    x.playing = p.getParts ().getRollHost ().isHostPlaying () || p.getTransportAndPreview ().isPlaying ();
    x.sampleRate = p.getSampleRate ();
    x.maxTickGapMs = t.maxTickGapMs;
    x.publishes = t.publishesThisSecond;
    x.vblanks = t.vblankCount;
    // Taking the count also restarts it for the next interval.
    x.wheelPinch = t.wheelPinch != nullptr ? std::exchange (t.wheelPinch->count, 0) : 0;
    std::vector<perftrace::PaintRecord> records;
    records.reserve (roll.profile.frameLog.size ());
    for (const auto& e : roll.profile.frameLog)
        records.push_back ({e.startMs, e.durationMs, e.redrawFraction});
    x.frames = perftrace::computeFrameStats (records);
    const auto& groups = roll.profile.groupMs;
    // These pass times are read as they stand and, unlike the worst paint time, are not cleared
    // here.
    x.passNotes = groups[PaintProfile::notes];
    x.passGrid = groups[PaintProfile::grid];
    x.passPrep = groups[PaintProfile::prep];
    x.passLfo = groups[PaintProfile::lfo];
    x.passControl = groups[PaintProfile::control];
    x.passHeadnav = groups[PaintProfile::headnav];
    x.renderingEngine = renderingEngineName (window);
    x.editorWidth = window.getWidth ();
    x.editorHeight = window.getHeight ();
    x.displayScale = editorDisplayScale (window);
    for (const auto& step : roll.profile.stepTimes)
        x.steps.push_back ({juce::String (step.label), step.maxMs});
    // Emptied once the statistics are made, so a frame or step is reported in one interval and the
    // logs do not grow for the length of the trace.
    roll.profile.frameLog.clear ();
    roll.profile.stepTimes.clear ();
    t.vblankCount = 0;

    const auto summary = perftrace::secondSummary (c, x);
    juce::String clickLines;
    // The count is limited to the number of slots, which keeps the index inside the array whatever
    // the count says.
    const int n = juce::jmin (probe.recordCount.load (std::memory_order_acquire), (int) probe.records.size ());
    for (int i = 0; i < n; ++i)
    {
        const auto& r = probe.records[(size_t) i];
        perftrace::ClickInfo click;
        click.blockSamples = r.blockLength;
        click.sampleIndex = r.index;
        click.playing = r.ownPlaying || r.hostPlaying;
        click.samples = r.around;
        // The same limit holds for the messages stored in a slot.
        for (int m = 0; m < juce::jmin (r.messageCount, (int) r.messages.size ()); ++m)
            click.previews.push_back (
                {r.messages[(size_t) m].kind, r.messages[(size_t) m].data, r.messages[(size_t) m].value});
        clickLines << perftrace::clickLine (click);
    }
    // Reset after the slots have been read, since the count tells which of them are filled.
    probe.recordCount = 0;

    t.history.add (summary);
    // Drops the oldest summaries from the front, so the history keeps the latest maxHistory
    // seconds.
    if (t.history.size () > perftrace::maxHistory)
        t.history.removeRange (0, t.history.size () - perftrace::maxHistory);
    // Click lines follow the summary of their second in the file; the history gets the summary
    // alone.
    perftrace::appendTraceFile (perfTraceFile (), summary + "\n" + clickLines);
    t.maxTickGapMs = 0.0;
    t.publishesThisSecond = 0;
}

// Gathers the figures as they are now. Peaks are loaded, not exchanged, because paintOverlay calls
// this twice per paint and both calls should find them.
perftrace::LiveValues EditorPerfTrace::liveValues ()
{
    perftrace::LiveValues v;
    auto& p = processor;
    v.blockMs = p.getParts ().getObservation ().blockProbe.peakMs.load ();
    v.synthMs = p.getParts ().getObservation ().sectionPeakMs[0].load ();
    v.fxMs = p.getParts ().getObservation ().sectionPeakMs[1].load ();
    v.engineMs = p.getParts ().getObservation ().sectionPeakMs[2].load ();
    v.expandMs = p.getParts ().getObservation ().sectionPeakMs[3].load ();
    // Counted since the trace was switched on, as toggle sets the counter to zero.
    v.overruns = (int) p.getParts ().getObservation ().blockProbe.overruns.load ();
    v.overrunLevel = p.getParts ().getObservation ().blockProbe.load.load ();
    // The block last timed; before the first one the size the host declared.
    const int timed = p.getParts ().getObservation ().blockProbe.perfLastBlockSamples.load ();
    v.blockSamples = timed > 0 ? timed : p.getBlockSize ();
    v.sampleRate = p.getSampleRate ();
    v.paintMs = roll.profile.totalMs;
    // Copied by index, so passes and groupMs have to keep the same order of groups.
    for (size_t i = 0; i < v.passes.size (); ++i)
        v.passes[i] = roll.profile.groupMs[i];
    v.uiTickMs = editorTick.getTickMs ();
    v.overlayFps = overlayFps;
    v.voices = p.getParts ().getMidiEngine ().getActiveVoiceCount (); // published by the audio thread each block
    v.notes = roll.getSequence ().getNoteCount ();
    v.latencyTotal = p.getLatencySamples ();
    v.latencySynth = p.getParts ().getSynthHost ().getHostedLatency ();
    v.synthName = p.getParts ().getSynthHost ().getPluginName ();
    v.wrapper = juce::AudioProcessor::getWrapperTypeDescription (p.wrapperType);
    v.editorWidth = window.getWidth ();
    v.editorHeight = window.getHeight ();
    return v;
}

juce::String EditorPerfTrace::reportText ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return perftrace::perfReportText (liveValues (), state.history, perfTraceFile ());
}

// Draws the live text in a box at the roll's lower right and measures its own paint rate on the
// way.
void EditorPerfTrace::paintOverlay (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const double now = juce::Time::getMillisecondCounterHiRes ();
    if (overlayWindowStartMs <= 0.0)
        overlayWindowStartMs = now, overlayPaintCount = 0;
    ++overlayPaintCount;
    if (now - overlayWindowStartMs >= 500.0)
    {
        // Divides by the time really elapsed, not by a fixed 500 ms: 30 paints in 500 ms give 60,
        // and in 600 ms they give 50. The value stands until the next window closes.
        overlayFps = (float) (overlayPaintCount * 1000.0 / (now - overlayWindowStartMs));
        overlayWindowStartMs = now;
        overlayPaintCount = 0;
    }

    float load = 0.0f;
    // load is filled in by this call and used for the border colour below, so the text has to be
    // made first.
    const auto text = perftrace::overlayText (liveValues (), state.history, load);
    const float s = currentUiScale ();
    const auto font = appFont (11.0f);
    // One more line than there are line breaks: 11 breaks make 12 lines.
    const int lines = 1 + text.retainCharacters ("\n").length ();
    const float lineHeight = font.getHeight ();
    const int width = (int) (260.0f * s);
    const int height = (int) ((float) lines * lineHeight + 16.0f * s);
    const auto r = roll.getBounds ();
    const int x = r.getRight () - (int) (10.0f * s) - width;
    // Sits above the roll's bottom edge but not higher than 44 scaled pixels from the window's
    // top. At scale 1 with a height of 200, a roll ending at 700 gives 448; one ending at 250
    // would give -2 and is held at 44.
    const int y = juce::jmax ((int) (44.0f * s), r.getBottom () - (int) (52.0f * s) - height);
    overlayBounds = {x, y, width, height};

    g.setColour (juce::Colour (0xe8060a12));
    g.fillRoundedRectangle (overlayBounds.toFloat (), 4.0f);
    g.setColour (juce::Colour (perftrace::overlayBorderColour (liveValues (), load)));
    // The half-pixel offset puts the one-pixel stroke on pixel centres, so it stays sharp and
    // inside the filled box.
    g.drawRoundedRectangle (
        {(float) x + 0.5f, (float) y + 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0)},
        4.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // The y position is the first line's baseline, hence the added ascent.
    g.drawMultiLineText (text, x + (int) (8.0f * s), y + (int) (8.0f * s) + (int) font.getAscent (),
                         width - (int) (16.0f * s));
}

} // namespace quirkstave
