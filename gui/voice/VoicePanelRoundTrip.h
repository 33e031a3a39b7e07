#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The round-trip latency test: its button and label, its states and clock values, stepped by
    the tick. Message thread only. */
class VoicePanelRoundTrip
{
public:
    explicit VoicePanelRoundTrip (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    // The round-trip test.
    juce::TextButton roundTripButton{"Measure round-trip (beep)"};
    juce::Label roundTripLabel;
    int roundTripState = 0;
    double systemLoopMs = -1.0;
    bool sensitivitySaved = false;
    float savedSensitivity = 0.0f;
    void startRoundTrip ();
    void measureRoundTrip ();
    void finishRoundTrip (const juce::String& title, const juce::String& detail);
    /** Clock values of the test, in high-resolution ticks (tests move them). */
    std::int64_t roundTripWaitStart = 0, roundTripEmitTime = 0;

    JUCE_DECLARE_NON_COPYABLE (VoicePanelRoundTrip)
};

} // namespace quirkstave
