#pragma once

#include "gui/kit/VoiceKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

class VoiceSendProcessor;

/** The look of the Audio Send's bus selector and send button: cards in the shared kit's style.
    Message thread. */
class FxLnF : public juce::LookAndFeel_V4
{
public:
    FxLnF ();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
};

/** The Audio Send's window: bus, send switch, trim, a meter of what is sent and one status line
    telling whether an instance listens on the bus. Every control writes straight into the
    processor. Message thread. */
class VoiceSendEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VoiceSendEditor (VoiceSendProcessor&);
    ~VoiceSendEditor () override;

    void paint (juce::Graphics&) override;
    void resized () override;

    /** One 50 ms step: the reader and conflict watches, the status, a repaint. */
    void timerCallback () override;

    const juce::String& getStatusText () const noexcept { return statusText; }
    juce::Colour getStatusColour () const noexcept { return statusColour; }
    juce::Rectangle<float> getMeterBounds () const noexcept { return meterBounds; }
    juce::Rectangle<int> getReadoutBounds () const noexcept { return readoutBounds; }
    juce::ComboBox& getBusSelector () noexcept { return busSelector; }
    juce::TextButton& getSendButton () noexcept { return sendButton; }
    VoiceKnob& getTrimKnob () noexcept { return trimKnob; }

    /** The meter's level in dB for a peak: -100 for silence. Any thread. */
    static float levelDb (float peak) noexcept;

private:
    void onBusChanged ();
    void onSendClicked ();
    void onTrimChanged ();

    VoiceSendProcessor& sendProcessor;
    juce::uint32 lastConflictCount = 0;
    FxLnF fxLookAndFeel;
    juce::ComboBox busSelector;
    juce::TextButton sendButton;
    VoiceKnob trimKnob{"SEND"};
    juce::Rectangle<float> meterBounds;
    juce::Rectangle<int> readoutBounds;
    std::uint64_t lastReaderCounter = 0;
    int readerStaleTicks = 0;
    bool readerHeard = false, watchedMismatch = false;
    const void* watchedHeader = nullptr;
    int watchedBus = -1;
    juce::String statusText{"Starting..."};
    juce::Colour statusColour{0xff555568};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceSendEditor)
};

} // namespace quirkstave
