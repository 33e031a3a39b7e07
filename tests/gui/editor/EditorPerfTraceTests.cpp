/*
 * Drives processors and editors by hand: the tests call processBlock, perfTraceTick and the
 * editor's tick themselves, so they decide what has happened before a result is read. The trace
 * tests follow F10 from the switch through summaries, file and overlay to the report on the
 * clipboard. The beat tests let audio blocks or direct pushes queue timed metronome beats, which
 * an editor tick or poll then takes out and shows. The rest compare the lines of the system and
 * window reports. Clipboard, trace file, settings and device latency are shared state, so the
 * order of clearing, acting and reading matters, and two of these tests must not run at the same
 * time.
 */
#include "engine/MidiEngine.h"
#include "gui/editor/BeatFlash.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/WindowReport.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/BlockObservation.h"
#include "processor/DeviceLatency.h"
#include "processor/EditorHandOver.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RingSample.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <tuple>

using namespace quirkstave;

// Takes a trace through its whole life: on, one summary after a second, copied, off, and on again
// from a clean start.
TEST (EditorPerfTrace, F10StartsATraceEachSecondAddsASummaryAndCCopiesTheReport)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    const auto file = perfTraceFile ();
    // With an older file gone, the existence check below shows that this key press wrote the file.
    file.deleteFile ();
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    EXPECT_TRUE (editor.getPerfTrace ().isOn ());
    EXPECT_TRUE (processor.getParts ().getObservation ().performanceTrace.load ());
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (file.loadFileAsString ().startsWith ("Quirkstave perf trace - v0.9.10.6 "));

    editor.perfTraceTick (); // starts the second
    EXPECT_TRUE (editor.getPerfTrace ().getHistory ().isEmpty ());
    // The 10 ms above a full second are a margin, so the next tick finds the second completed and
    // adds its summary.
    juce::Thread::sleep (1010);
    editor.perfTraceTick ();
    ASSERT_EQ (editor.getPerfTrace ().getHistory ().size (), 1);
    // Kept because the same text is looked for in three places: the file, the copied report, and
    // the file again after the trace has ended.
    const auto summary = editor.getPerfTrace ().getHistory ()[0];
    EXPECT_TRUE (summary.contains (" | blk ")) << summary;
    EXPECT_TRUE (summary.contains ("| editor 1200x800 @")) << summary;
    // The file ends its lines with a carriage return and line feed while the history has plain
    // line feeds, so the summary is converted before the search.
    EXPECT_TRUE (file.loadFileAsString ().contains (summary.replace ("\n", "\r\n") + "\r\n"));

    // The overlay shows while the trace runs.
    juce::Image image (juce::Image::ARGB, 1200, 800, true);
    {
        juce::Graphics g (image);
        // Paints into an image, so no window is needed; the overlay's bounds are read after this
        // paint.
        editor.paintEntireComponent (g, false);
    }
    EXPECT_FALSE (editor.getPerfTrace ().getOverlayBounds ().isEmpty ());

    // Starting from an empty clipboard separates a real copy from text that an earlier test or
    // another program left there.
    juce::SystemClipboard::copyTextToClipboard ("");
    for (const auto& upper :
         {juce::KeyPress ('c', juce::ModifierKeys::shiftModifier, 'C'), juce::KeyPress ('c', {}, 'C')})
    {
        editor.keyPressed (upper); // Shift+C, or c with Caps Lock: a "C"
        EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard ().isEmpty ()) << "only a lower-case c copies";
    }
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('c', {}, 'c')));
    const auto report = juce::SystemClipboard::getTextFromClipboard ();
    EXPECT_TRUE (report.startsWith ("=== Quirkstave perf report ===\n")) << report;
    EXPECT_TRUE (report.contains (summary + "\n"));

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    EXPECT_FALSE (editor.getPerfTrace ().isOn ());
    EXPECT_FALSE (processor.getParts ().getObservation ().performanceTrace.load ());
    const auto kept = file.loadFileAsString ();
    EXPECT_TRUE (kept.contains (summary.replace ("\n", "\r\n"))) << "the file keeps what was written";
    // False means the key was not used up, so c stays available to other handlers while no trace
    // runs.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('c', {}, 'c'))) << "the report only while tracing";

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    EXPECT_TRUE (editor.getPerfTrace ().getHistory ().isEmpty ()) << "a fresh trace";
    // A summary contains " | blk ", so its absence shows that the file was begun again and not
    // continued.
    EXPECT_FALSE (file.loadFileAsString ().contains (" | blk ")) << "a fresh header";
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    file.deleteFile ();
}

// A second's summary shows that second's longest block and loudest sample, not the overlay's
// decaying peaks nor the last block, and counts the wheel and pinch events the roll received.
TEST (EditorPerfTrace, ASecondReportsItsOwnWorstBlockPeakAndWheelEvents)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // Gives the editor a native window. Without one getPeer returns null and the wheel and pinch
    // events below could not be delivered.
    editor.addToDesktop (0);
    editor.setVisible (true);
    const auto file = perfTraceFile ();
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    editor.perfTraceTick (); // starts the second

    auto& probe = processor.getParts ().getObservation ().blockProbe;
    // No processBlock call runs in this test, so the flag is copied by hand before the blocks are
    // measured.
    probe.enabled = processor.getParts ().getObservation ().performanceTrace.load (); // as each block takes it
    std::atomic<bool> own{false}, host{false};
    // The loudest level stands in the middle: reporting the first block would give 0.20 and the
    // last 0.40, so a peak of 0.90 can only be the second's maximum.
    for (const float level : {0.2f, 0.9f, 0.4f})
    {
        juce::AudioBuffer<float> block (1, 64);
        for (int i = 0; i < 64; ++i)
            block.setSample (0, i, level);
        const BlockLoadProbe measured (probe, block, 48000.0, own, host);
    }
    probe.peakMs = 50.0f; // the overlay's decaying maximum, from blocks of an earlier second
    processor.getParts ().getMidiEngine ().noteListRebuilds += 3;
    processor.getParts ().getMidiEngine ().longestRebuildMs = 1.5f;

    auto& roll = editor.getPianoRoll ();
    auto* peer = editor.getPeer ();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions relative to the editor, so the roll's centre is converted from the
    // roll's own coordinates first. That makes the events land on the roll, which counts them.
    const auto inRoll = editor.getLocalPoint (&roll, roll.getLocalBounds ().getCentre ()).toFloat ();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    // Two wheel turns and one pinch, stamped one millisecond apart, add up to the 3 events
    // expected in the summary.
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inRoll, juce::Time::currentTimeMillis (),
                            wheel);
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inRoll,
                            juce::Time::currentTimeMillis () + 1, wheel);
    peer->handleMagnifyGesture (juce::MouseInputSource::InputSourceType::mouse, inRoll,
                                juce::Time::currentTimeMillis () + 2, 1.1f);

    juce::Thread::sleep (1010);
    editor.perfTraceTick ();
    ASSERT_EQ (editor.getPerfTrace ().getHistory ().size (), 1);
    const auto summary = editor.getPerfTrace ().getHistory ()[0];
    EXPECT_TRUE (summary.contains ("| clicks ")) << summary;
    EXPECT_TRUE (summary.contains (" peak 0.90 ||")) << summary;
    EXPECT_FALSE (summary.contains ("| blk 50.00/")) << summary;
    // The exact duration depends on the machine, so the check goes no further than the leading
    // "0.", which the planted 50 ms would not match.
    EXPECT_TRUE (summary.contains ("| blk 0.")) << summary;
    EXPECT_TRUE (summary.contains ("wheel/pinch events 3 |")) << summary;
    EXPECT_TRUE (summary.contains ("| rebuild 3 max 1.50 ms |")) << summary;

    // The next second starts from nothing.
    juce::Thread::sleep (1010);
    editor.perfTraceTick ();
    ASSERT_EQ (editor.getPerfTrace ().getHistory ().size (), 2);
    // Nothing was fed in between the two ticks, so all four figures must read zero. The block time
    // must do so although the overlay's peak was set to 50 ms.
    const auto next = editor.getPerfTrace ().getHistory ()[1];
    EXPECT_TRUE (next.contains (" peak 0.00 ||")) << next;
    EXPECT_TRUE (next.contains ("| blk 0.00/")) << next;
    EXPECT_TRUE (next.contains ("wheel/pinch events 0 |")) << next;
    EXPECT_TRUE (next.contains ("| rebuild 0 max 0.00 ms |")) << next;
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    editor.removeFromDesktop ();
    file.deleteFile ();
}

// The overlay's UI tick peak is kept with the trace off too, so the first second after F10 has it.
TEST (EditorPerfTrace, TheTickPeakIsKeptWhileTheTraceIsOff)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    ASSERT_FALSE (editor.getPerfTrace ().isOn ());
    auto& tick = editor.getTick ();
    // These ticks run with the trace off and give the peak a value to keep.
    for (int i = 0; i < 3; ++i)
        tick.run ();
    const auto peak = tick.getTickMs ();
    EXPECT_GT (peak, 0.0f);
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    // Exact equality is right here, because the test runs no tick between the two readings.
    EXPECT_EQ (tick.getTickMs (), peak) << "switching the trace on keeps it";
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    perfTraceFile ().deleteFile ();
}

// Starts two notes together, renders a little audio and expects the report to give exactly those
// two as sounding voices.
TEST (EditorPerfTrace, TheReportCountsTheVoicesThatSound)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& sequence = processor.getParts ().getMainSequence ();
    sequence.addNote (test::NoteBuilder (60, 0.0, 4.0));
    sequence.addNote (test::NoteBuilder (64, 0.0, 4.0));
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 256);
    // Eight blocks of 256 are 2048 samples, about 43 ms at 48000 Hz. Both notes last four beats,
    // so they still sound when the report is copied.
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer midi;
        // The buffer is used again for each block, so it is cleared to keep the last block's
        // output from coming back as input.
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    juce::SystemClipboard::copyTextToClipboard ("");
    for (const auto& upper :
         {juce::KeyPress ('c', juce::ModifierKeys::shiftModifier, 'C'), juce::KeyPress ('c', {}, 'C')})
    {
        editor.keyPressed (upper); // Shift+C, or c with Caps Lock: a "C"
        EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard ().isEmpty ()) << "only a lower-case c copies";
    }
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('c', {}, 'c')));
    const auto report = juce::SystemClipboard::getTextFromClipboard ();
    EXPECT_TRUE (report.contains ("voices 2")) << report;
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    perfTraceFile ().deleteFile ();
    processor.releaseResources ();
}

// Follows the buffer line of the report through three states: no block yet, a block long enough to
// be timed, and one that is too short.
TEST (EditorPerfTrace, TheReportShowsTheLastTimedBlockNotTheDeclaredSize)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256); // as a host declares them
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    const auto report = [&]
    {
        // Cleared before each copy, so a copy that did not happen yields an empty text and not the
        // report before it. The trace has to be running, or the key is refused.
        juce::SystemClipboard::copyTextToClipboard ("");
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('c', {}, 'c')));
        return juce::SystemClipboard::getTextFromClipboard ();
    };
    const auto run = [&] (int samples)
    {
        juce::AudioBuffer<float> audio (2, samples);
        audio.clear ();
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
    };
    EXPECT_TRUE (report ().contains ("\nbuffer 256 smp @ 48000 Hz")) << "before any block: the declared size";
    // A size other than the declared 256 shows which of the two the report takes.
    run (100);
    EXPECT_TRUE (report ().contains ("\nbuffer 100 smp @ 48000 Hz")) << report ();
    run (8); // too short to be timed
    // The 8 sample block must leave no mark: the line stays at 100 and falls back neither to 256
    // nor to 8.
    EXPECT_TRUE (report ().contains ("\nbuffer 100 smp @ 48000 Hz")) << report ();
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    perfTraceFile ().deleteFile ();
    processor.releaseResources ();
}

// Each switch-on starts a fresh trace: the overruns counted by an earlier trace are not shown again.
TEST (EditorPerfTrace, ASwitchOnStartsTheOverrunsFromZero)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    const auto report = [&]
    {
        // Emptied first, so that the text returned is known to come from this key press.
        juce::SystemClipboard::copyTextToClipboard ("");
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('c', {}, 'c')));
        return juce::SystemClipboard::getTextFromClipboard ();
    };
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    auto& probe = processor.getParts ().getObservation ().blockProbe;
    probe.overruns += 5; // as the audio thread counts late blocks while the trace runs
    EXPECT_TRUE (report ().contains ("\naudio.overruns 5\n")) << report ();
    // The first press ends the running trace and the second starts a new one, which has to bring
    // the counter from 5 back to 0.
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
    const auto fresh = report ();
    EXPECT_TRUE (fresh.contains ("\naudio.overruns 0\n")) << fresh;
    editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key));
    perfTraceFile ().deleteFile ();
}

// Lets nine beats pile up without an editor tick. A single tick must then empty the queue and show
// the last beat, not replay the old ones.
TEST (EditorBeatFlash, AnEditorThatFellBehindShowsTheNewestBeat)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& button = editor.getHeader ().metronomeButton;
    // Beats are scheduled with this latency, so a value left by another test would move the times
    // at which they fall due.
    setDeviceOutputLatencyMs (0.0);
    // Beats already waiting would blur the final count, so the queue starts empty.
    processor.getParts ().getMetronomeTicks ().discardAll ();
    processor.getTransportAndPreview ().start (0.0);
    // Nine beats (0 to 8 at 120 bpm) while the editor does not tick; the ninth starts a bar.
    juce::AudioBuffer<float> audio (2, 512);
    // At 44100 Hz and 120 bpm a beat lasts 22050 samples, so beat 8 starts at 176400. The loop
    // runs until 178400 samples are covered, which is past beat 8 and well before beat 9 at
    // 198450. In 4/4 beat 8 opens the third bar, hence the downbeat expected below.
    for (int done = 0; done < 8 * 22050 + 2000; done += 512)
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    const double afterBlocks = juce::Time::getMillisecondCounterHiRes ();
    juce::Thread::sleep (40); // every beat is due
    // A time far in the past and a cleared downbeat are values the newest beat cannot produce, so
    // the checks below show that the tick wrote both.
    button.lastBeatMs = -1.0e9;
    button.downbeat = false;
    editor.getTick ().run ();
    EXPECT_TRUE (button.downbeat) << "the newest beat, the bar's first";
    // Measured against the clock after rendering; one second of slack is generous for the beat but
    // still excludes the planted -1.0e9.
    EXPECT_GT (button.lastBeatMs, afterBlocks - 1000.0);
    int waiting = 0;
    // Counts what is left in the queue: the eight older beats must be gone too, although they were
    // never shown.
    processor.getParts ().getMetronomeTicks ().forEachWaiting ([&] (const auto&) { ++waiting; });
    EXPECT_EQ (waiting, 0);
    processor.getTransportAndPreview ().stop ();
    processor.releaseResources ();
}

// Compares the display's own pixels before, during and after playing, along with the beat index
// and bar length it was given.
TEST (EditorBeatFlash, TheTempoDisplaysDotsCountTheBarWhilePlayingAndGoWhenItStops)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tempo = editor.getHeader ().bpmDisplay;
    ASSERT_GT (tempo.getWidth (), 40);
    setDeviceOutputLatencyMs (0.0);
    processor.getParts ().getMetronomeTicks ().discardAll ();
    // The unlit dots of the bar: none while no beat counts.
    const auto unlitDots = [&tempo]
    {
        // Paints the tempo display alone at one pixel per unit, so the count does not depend on
        // where the header places it.
        const auto image = tempo.createComponentSnapshot (tempo.getLocalBounds (), false, 1.0f);
        int count = 0;
        // Scans the lower half only. A pixel counts when its red, green and blue distances from
        // 2a3446 add up to less than 12, so a pixel that is off by 3 in each channel (9) still
        // counts and one off by 4 (12) does not.
        for (int y = image.getHeight () / 2; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count +=
                    std::abs (c.getRed () - 0x2a) + std::abs (c.getGreen () - 0x34) + std::abs (c.getBlue () - 0x46)
                            < 12
                        ? 1
                        : 0;
            }
        return count;
    };
    editor.getTick ().run ();
    // Pixels of the display that happen to have the dots' colour are in this count as well, so it
    // serves as the base for the two comparisons below.
    const int stopped = unlitDots ();

    // Beats 0 to 2 at 120 bpm: the third beat of a 4/4 bar sounds.
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 512);
    // Beats 0, 1 and 2 start at samples 0, 22050 and 44100. Rendering ends soon after sample
    // 46100, well before beat 3 at 66150, so index 2 is the newest beat.
    for (int done = 0; done < 2 * 22050 + 2000; done += 512)
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    juce::Thread::sleep (40); // every beat is due
    editor.getTick ().run ();
    EXPECT_EQ (tempo.beatIndex, 2);
    EXPECT_EQ (tempo.beatsPerBar, 4);
    EXPECT_GT (unlitDots (), stopped + 4) << "the bar's last beat is still to come";

    processor.getTransportAndPreview ().stop ();
    // The display changes on the tick after the stop, not in stop itself; an index of -1 then
    // means that no beat counts.
    editor.getTick ().run ();
    EXPECT_EQ (tempo.beatIndex, -1);
    EXPECT_EQ (unlitDots (), stopped);
    processor.releaseResources ();
}

// Feeds the beat queue by hand with chosen due times, so no audio is rendered. It then checks the
// polling of the device latency and the reading of a ring buffer.
TEST (EditorBeatFlash, DueBeatsLightTheMetronomeOnlyWhilePlayingAndFutureOnesWait)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& button = editor.getHeader ().metronomeButton;
    auto& ticks = processor.getParts ().getMetronomeTicks ();
    ticks.discardAll ();
    const double now = juce::Time::getMillisecondCounterHiRes ();
    button.on = true;
    button.lastBeatMs = -1.0e9;

    // Stopped: due beats are taken but shown nowhere.
    ticks.push ({now - 5.0, 1, 4});
    // The flash is refused while the transport is stopped, even though a beat was due 5 ms ago,
    // and the button keeps its planted time.
    EXPECT_FALSE (pollBeatFlash (processor, button, editor.getHeader ().bpmDisplay));
    EXPECT_EQ (button.lastBeatMs, -1.0e9);

    processor.getTransportAndPreview ().start (0.0);
    // The beats are timed from here, and the one ahead lies far enough ahead that a busy machine
    // does not reach it before the first look.
    const double playing = juce::Time::getMillisecondCounterHiRes ();
    // An entry holds the due time in milliseconds, the beat's index in the bar and the beats per
    // bar. The first two are already due, so one poll must take both and show the later one, whose
    // index 0 makes it the downbeat.
    ticks.push ({playing - 30.0, 3, 4});
    ticks.push ({playing - 2.0, 0, 4});
    ticks.push ({playing + 150.0, 1, 4});
    EXPECT_TRUE (pollBeatFlash (processor, button, editor.getHeader ().bpmDisplay)) << "the flash repaints";
    EXPECT_EQ (button.lastBeatMs, playing - 2.0) << "the newest due beat";
    EXPECT_TRUE (button.downbeat);
    int waiting = 0;
    ticks.forEachWaiting ([&] (const auto&) { ++waiting; });
    EXPECT_EQ (waiting, 1) << "a beat still ahead is not shown early";
    // Passes the third beat, due 150 ms after the start; its index 1 must clear the downbeat mark.
    juce::Thread::sleep (160);
    pollBeatFlash (processor, button, editor.getHeader ().bpmDisplay);
    EXPECT_EQ (button.lastBeatMs, playing + 150.0);
    EXPECT_FALSE (button.downbeat);
    // At least 160 + 230 ms have now gone by since the start, so the last beat lies 240 ms or more
    // back and its flash has ended.
    juce::Thread::sleep (230);
    EXPECT_FALSE (pollBeatFlash (processor, button, editor.getHeader ().bpmDisplay))
        << "no repaint once the flash is over";

    // The beats are scheduled with the device's output latency, read every 60 ticks; without a
    // standalone device it is 0.
    setDeviceOutputLatencyMs (123.0);
    // The counter belongs to the caller and lives between calls: 59 calls only advance it, and the
    // 60th reads the latency and sets it back to 0.
    int latencyTicks = 0;
    // Never initialised, so it has no current device and the latency read from it is 0.
    juce::AudioDeviceManager noDevice;
    for (int i = 0; i < 59; ++i)
        pollDeviceLatency (&noDevice, latencyTicks);
    EXPECT_EQ (deviceOutputLatencyMs (), 123.0) << "read only every 60 ticks";
    pollDeviceLatency (&noDevice, latencyTicks);
    EXPECT_EQ (deviceOutputLatencyMs (), 0.0);
    EXPECT_EQ (latencyTicks, 0);
    // Set again so that the 0 expected next must come from polling with a null manager and not
    // from the loop above.
    setDeviceOutputLatencyMs (123.0);
    for (int i = 0; i < 60; ++i)
        pollDeviceLatency (nullptr, latencyTicks);
    EXPECT_EQ (deviceOutputLatencyMs (), 0.0) << "a plug-in has no device of its own";

    // The third argument is the slot to be written next and the fourth counts further back from
    // the newest sample. The slot read is position - 1 - back, wrapped to the ring: position 0
    // gives -1, which is slot 3, and position 1 with 3 back gives -3, which is slot 1.
    const float ring[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    EXPECT_EQ (ringSampleBefore (ring, 4, 0, 0), 3.0f);
    EXPECT_EQ (ringSampleBefore (ring, 4, 2, 0), 1.0f);
    EXPECT_EQ (ringSampleBefore (ring, 4, 1, 3), 1.0f) << "four writes back is the slot itself";
}

// Checks the text of three reports that share the process's settings, and that asking for a report
// on an editor that no longer exists gives no lines.
TEST (EditorReports, TheUiScaleLineSystemLinesAndWindowReport)
{
    auto& settings = AppSettings::instance ();
    // make_tuple copies the six values, and std::tie below writes them back. Both lists must name
    // the settings in the same order, or values would end up in the wrong ones.
    const auto saved = std::make_tuple (settings.uiScale, settings.uiScaleChosen, settings.uiScalePlugin,
                                        settings.pluginContext, settings.uiScaleFit, settings.uiScaleDefault);
    settings.uiScale = 100;
    settings.uiScaleChosen = false;
    settings.uiScalePlugin = -1;
    settings.pluginContext = true;
    settings.uiScaleFit = 150;
    settings.uiScaleDefault = 125;
    // With no scale chosen and -1 for the plug-in's own, the scale in effect inside a plug-in is
    // the default 125, neither the plain 100 nor the fitted 150.
    EXPECT_EQ (settings.uiScaleReport (),
               "ui_scale 125 | plugin_context 1 | uiScale 100 chosen 0 | uiScalePlugin -1 | fit 150 "
               "default 125");
    std::tie (settings.uiScale, settings.uiScaleChosen, settings.uiScalePlugin, settings.pluginContext,
              settings.uiScaleFit, settings.uiScaleDefault) = saved;
    EXPECT_EQ (formatRect ({0, 0, 1280, 720}), "0,0 1280x720");

    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    juce::StringArray lines;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        lines = buildSystemReport (&editor);
        // An assertion and not an expectation, because the lines are read by index up to 3
        // afterwards.
        ASSERT_GE (lines.size (), 4);
        EXPECT_TRUE (lines[0].startsWith ("app Quirkstave 0.9.10.6 | exe ")) << lines[0];
        EXPECT_TRUE (lines[0].contains (" | os Linux")) << lines[0];
        EXPECT_EQ (lines[2],
                   "processor sample_rate 48000.0 | block 512 | plugin_latency_samples 0 (processing latency only)");
        EXPECT_EQ (lines[3], "audio_device unknown (plugin: the host owns the device and its output latency)");

        // Seven ancestors: the nearest six are listed; a top level under 50 wide shows no visible area.
        std::vector<std::unique_ptr<juce::Component>> chain;
        // Each new component takes the previous one as its child, so chain[0] is the innermost and
        // chain[6] the top level. With the editor placed in chain[0] its ancestors number from
        // parent[0] to parent[6], and the report must stop after parent[5].
        for (int i = 0; i < 7; ++i)
        {
            chain.push_back (std::make_unique<juce::Component> ());
            chain.back ()->setSize (40, 40);
            if (i > 0)
                chain.back ()->addAndMakeVisible (*chain[(size_t) i - 1]);
        }
        chain.front ()->addAndMakeVisible (editor);
        const auto report = buildWindowReport (editor);
        EXPECT_TRUE (report.startsWith ("== Quirkstave window report ==\nhost "));
        EXPECT_TRUE (report.contains ("\nparent[5] juce::Component bounds "));
        EXPECT_FALSE (report.contains ("parent[6]"));
        EXPECT_TRUE (report.contains ("\nhost_visible_area unknown (editor coords)"));
        EXPECT_FALSE (report.endsWithChar ('\n'));
        // Parents do not own children added this way, so the links are undone by hand before the
        // chain and the editor are destroyed.
        chain.front ()->removeChildComponent (&editor);
        for (size_t i = 1; i < chain.size (); ++i)
            chain[i]->removeChildComponent (chain[i - 1].get ());
    }
    // Never assigned, so it converts to a null editor, just as a pointer to a deleted editor
    // would.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> gone;
    EXPECT_TRUE (buildSystemReport (gone).isEmpty ());
}

// File, Help, "Copy Window Report": the report alone on the clipboard, and the roll says so.
TEST (EditorReports, TheFileMenuCopiesTheWindowReport)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    juce::SystemClipboard::copyTextToClipboard ("");
    // Calls the handler with the item's result id, so no popup menu has to open during the test.
    editor.getMenus ().handleFileMenuResult (46);
    const auto copied = juce::SystemClipboard::getTextFromClipboard ();
    EXPECT_TRUE (copied.startsWith ("== Quirkstave window report ==\nhost ")) << copied;
    EXPECT_FALSE (copied.contains ("host_fit")) << "the report alone";
    // The notice is read from the roll, so the test also covers the path from the menu handler to
    // the roll's toast.
    EXPECT_EQ (editor.getPianoRoll ().notices.toastText (), "Window report copied - paste it to us (Discord or email)");
}
