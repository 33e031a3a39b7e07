#pragma once

#include "gui/voice/PanelMath.h"
#include "gui/voice/VoicePanelHost.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The tick's live readouts: level, clip, bus and device flags, scope and spectrum, the rate
    check and key detection, with what each keeps between ticks. Painting reads them. Message
    thread only. */
class VoicePanelReadouts
{
public:
    explicit VoicePanelReadouts (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    // Live values of the tick.
    float inputPeak = 0.0f, heldPeak = 0.0f;
    int peakHoldTicks = 0, clipHoldTicks = 0, clipAdviceTicks = 0;
    float suggestedCutDb = 0.0f;
    bool sideChainActive = false, busInputActive = false, senderAlive = false, dawInputConnected = false,
         busMismatchShown = false, readerConflictChanged = false, senderRateMismatch = false;
    double senderSampleRate = 0.0;
    bool deviceButtonLive = false, tuneBindLit = false;
    std::array<float, 28> spectrumBands{};
    /** The oscilloscope's longest window; the scratch buffer holds it (the waveform's is shorter). */
    static constexpr int scopeMaxSamples = 60000;
    static_assert (scopeMaxSamples <= InputRecorder::recentRingSize);
    int scopeColumns = 1, scopeSampleCount = 0;
    std::array<float, 1600> scopeMin{}, scopeMax{};
    // Key detection.
    bool detecting = false, detectStartedInput = false;
    std::array<double, 12> keyHistogram{};
    int keyFramesCounted = 0, keyNotesCounted = 0, keyNoteSeen = -1, keyNoteTicks = 0, keyFirstClass = -1,
        keyLastClass = -1;
    std::array<voicepanel::KeyCandidate, 3> keyCandidates{};
    int keyCandidateCount = 0;
    void detectKey ();
    juce::String keyCandidateName (int index) const;
    void applyKeyCandidate (int index);
    void toggleDetect ();
    void tickLatency ();
    void tickDeviceButton (const VoicePanelLiveStatus&);
    void tickBusFlags (const VoicePanelLiveStatus&);
    void tickMeter ();
    void tickKeyHistogram ();
    void tickScope ();
    void tickSpectrum ();
    juce::dsp::FFT fft{10};
    // Tick state.
    double rateWindowStartMs = 0.0, measuredRateRatio = 0.0, lastTooltipMs = -1.0e9;
    std::int64_t rateWindowStartCount = 0, spectrumStamp = 0;
    std::uint64_t senderCounterSeen = 0, blockCounterSeen = 0;
    int senderStillTicks = 3;
    std::uint32_t readerConflictSeen = 0;
    juce::String rateWarnings;
    std::vector<float> scratch;
    std::array<float, 2048> fftBuffer{};
    std::array<float, 40> freqViewBands{};

    JUCE_DECLARE_NON_COPYABLE (VoicePanelReadouts)
};

} // namespace quirkstave
