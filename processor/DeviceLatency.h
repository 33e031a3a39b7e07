#pragma once

namespace quirkstave
{

/** The output latency of the standalone program's audio device in milliseconds: the metronome's
    beat times carry it, so that the beat shows when its click is heard. The editor's tick refreshes
    it every two seconds; it stays 0 in the plug-ins, where the host owns the device. Any thread. */
void setDeviceOutputLatencyMs (double ms) noexcept;
double deviceOutputLatencyMs () noexcept;

} // namespace quirkstave
