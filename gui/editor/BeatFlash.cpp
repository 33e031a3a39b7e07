/*
 * Runs the timed polling behind the beat display. pollBeatFlash drains the metronome's tick queue
 * up to the present and passes the newest heard beat to the button and the tempo display, while
 * pollDeviceLatency now and then turns the device's output latency into milliseconds for the
 * beats' timing. The caller keeps the latency counter between calls.
 */
#include "gui/editor/BeatFlash.h"
#include "gui/editor/HeaderWidgets.h"
#include "processor/DeviceLatency.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace quirkstave
{

bool pollBeatFlash (QuirkstaveAudioProcessor& processor, MetronomeButton& button, BpmDisplay& tempo)
{
    const bool playing =
        processor.getParts ().getRollHost ().isHostPlaying () || processor.getTransportAndPreview ().isPlaying ();
    const double now = juce::Time::getMillisecondCounterHiRes ();
    auto& ticks = processor.getParts ().getMetronomeTicks ();
    MetronomeTick due;
    bool any = false;
    // The ring is in time order: take every beat already heard, stop at the first still ahead.
    for (MetronomeTick t; ticks.peek (t) && t.timeMs <= now;)
    {
        ticks.pop (due);
        any = true;
    }
    bool shown = false;
    // Beats that fell due while stopped have been popped but are not shown, so they cannot flash
    // at the next start.
    if (any && playing)
    {
        button.lastBeatMs = due.timeMs;
        button.downbeat = due.beatInBar == 0;
        tempo.beatIndex = due.beatInBar;
        tempo.beatsPerBar = due.beatsPerBar;
        tempo.repaint ();
        shown = true;
    }
    else if (! playing && tempo.beatIndex != -1)
    {
        tempo.beatIndex = -1;
        tempo.repaint ();
        shown = true;
    }
    // A beat at 1000 ms keeps the button repainting until just before 1220 ms.
    if (button.on && now - button.lastBeatMs < 220.0)
    {
        button.repaint ();
        return true;
    }
    return shown;
}

void pollDeviceLatency (juce::AudioDeviceManager* devices, int& ticks)
{
    if (++ticks < 60)
        return;
    ticks = 0;
    double latency = 0.0;
    // No device, or a rate of zero, leaves the latency at 0. For example, 480 samples at 48000 Hz
    // give 10 ms.
    if (auto* device = devices != nullptr ? devices->getCurrentAudioDevice () : nullptr)
        if (const auto rate = device->getCurrentSampleRate (); rate > 0.0)
            latency = device->getOutputLatencyInSamples () * 1000.0 / rate;
    setDeviceOutputLatencyMs (latency);
}

} // namespace quirkstave
