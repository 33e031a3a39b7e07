#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/HardwareMidiInput.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

//============================================================================== expression echo log (audio thread)
void QuirkstaveAudioProcessor::logSentExpression (const juce::MidiMessage& message, float exactValue) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    const auto* d = message.getRawData ();
    int kind = -1, value = 0;
    if (message.isPitchWheel ())
        kind = 0, value = d[2] * 128 + d[1];
    else if (message.isChannelPressure ())
        kind = 1, value = d[1];
    else if (message.isControllerOfType (74))
        kind = 2, value = d[2];
    else if (message.isControllerOfType (10))
        kind = 3, value = d[2];
    if (kind < 0 || expressionLog.count >= (int) expressionLog.entries.size ())
        return;
    auto& e = expressionLog.entries[(size_t) expressionLog.count++];
    e.kind = kind;
    e.channel = d[0] < 0xf0 ? (d[0] & 0x0f) + 1 : 0;
    e.value = value;
    e.exact = exactValue;
}

float QuirkstaveAudioProcessor::lookupExactValue (int kind, int channel, int raw, int tolerance) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    for (int i = 0; i < expressionLog.count; ++i)
    {
        auto& e = expressionLog.entries[(size_t) i];
        if (e.kind == kind && e.channel == channel && std::abs (e.value - raw) <= tolerance)
        {
            e.kind = -1;
            return e.exact;
        }
    }
    return std::numeric_limits<float>::quiet_NaN ();
}

void QuirkstaveAudioProcessor::pushInjectedMidiMessage (const juce::MidiMessage& m) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    injectedRing.push (m);
}

void QuirkstaveAudioProcessor::pushGuiMidiMessage (const juce::MidiMessage& m) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    guiRing.push (m);
}

void QuirkstaveAudioProcessor::flushGuiMidi () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    guiRing.flushOwed ();
}

void QuirkstaveAudioProcessor::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    hardwareInput->receive (source, message);
}

void QuirkstaveAudioProcessor::setEnabledMidiInputIds (const juce::StringArray& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    hardwareInput->setEnabledIds (ids);
}

juce::StringArray QuirkstaveAudioProcessor::getOpenMidiInputs () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return hardwareInput->getEnabledIds ();
}

int QuirkstaveAudioProcessor::millisecondsSinceMidiInput (const juce::String& identifier,
                                                          bool channelMessagesOnly) const
{
    return hardwareInput->millisecondsSince (identifier, channelMessagesOnly);
}

bool QuirkstaveAudioProcessor::isHardwareInputStalled () const noexcept
{
    return hardwareInput->getWaitingCount () > 0
           && juce::Time::getMillisecondCounter () - observation->lastBlockMs.load () > 250;
}

bool QuirkstaveAudioProcessor::prefersNoteDialectClap (bool isInput) const noexcept
{
    return ! isInput && isBitwigHost () && bitwigPerNoteActive.load ();
}

bool QuirkstaveAudioProcessor::supportsOutboundEvents () const noexcept
{
    return clapConverting.load () || bitwigPerNoteActive.load ();
}

void QuirkstaveAudioProcessor::setPreviewsToMidiOut (int mode) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    previewsToMidiOut = juce::jlimit (0, 2, mode);
}

} // namespace quirkstave
