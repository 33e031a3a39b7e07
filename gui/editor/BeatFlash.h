#pragma once

namespace juce
{
class AudioDeviceManager;
}

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class BpmDisplay;
struct MetronomeButton;

/** The tick's beat step: the beats the audio thread scheduled are taken once they are due (the
    flash comes when the click is heard), the newest due one lights the metronome button and the
    tempo display's beat dots while the transport plays, and the button repaints only during its
    flash. Stopped, the dots go once. True when it repainted. Message thread. */
bool pollBeatFlash (QuirkstaveAudioProcessor& processor, MetronomeButton& button, BpmDisplay& tempo);

/** Every 60th call (two seconds of ticks) reads the output latency of the standalone program's
    device (none in the plug-ins: 0) into the beats' schedule. Message thread. */
void pollDeviceLatency (juce::AudioDeviceManager* devices, int& ticks);

} // namespace quirkstave
