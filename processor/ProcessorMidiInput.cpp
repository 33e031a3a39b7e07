#include "processor/QuirkstaveAudioProcessor.h"

#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

//============================================================================== hardware input (device threads)
void QuirkstaveAudioProcessor::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (source != nullptr && source->getIdentifier ().isNotEmpty ())
    {
        const auto now = juce::Time::getMillisecondCounter ();
        lastAnyInputMs = now;
        const int count = inputActivityCount.load ();
        for (int i = 0; i < count; ++i)
            if (inputActivity[(size_t) i].identifier == source->getIdentifier ())
            {
                inputActivity[(size_t) i].lastMessage = now;
                const auto status = message.getRawData ()[0];
                if (status >= 0x80 && status <= 0xef)
                    inputActivity[(size_t) i].lastChannelMessage = now;
            }
    }
    if (! anyInputOpen.load ())
        return;
    switch (message.getRawData ()[0])
    {
        case 0xfe:
        case 0xf8:
        case 0xfa:
        case 0xfb:
        case 0xfc:
        case 0xf0:
        case 0xf2:
            return;
        default:
            break;
    }
    queueHardwareMessage (message, std::numeric_limits<float>::quiet_NaN ());
}

bool QuirkstaveAudioProcessor::queueHardwareMessage (const juce::MidiMessage& m, float exactValue)
{
    if (m.getRawDataSize () > 8)
        return false;
    const juce::SpinLock::ScopedLockType producers (hardwareInputProducers);
    if (hardwareInput.push (m, exactValue))
        return true;
    ++droppedInputMessages;
    return false;
}

bool QuirkstaveAudioProcessor::setMidiInputEnabled (const juce::String& identifier, bool enable)
{
    if (identifier.isEmpty ())
        return true;
    if (enable)
    {
        if (enabledMidiInputs.contains (identifier))
            return true;
        bool found = false;
        for (const auto& d : juce::MidiInput::getAvailableDevices ())
            found = found || d.identifier == identifier;
        if (! found)
            return false;
        auto device = juce::MidiInput::openDevice (identifier, this);
        if (device == nullptr)
            return false;
        // A device opened again keeps its slot, so reopening never runs out of them.
        const int count = inputActivityCount.load ();
        int slot = 0;
        while (slot < count && inputActivity[(size_t) slot].identifier != identifier)
            ++slot;
        if (slot == count && slot < (int) inputActivity.size ())
        {
            inputActivity[(size_t) slot].identifier = identifier;
            inputActivityCount = slot + 1;
        }
        device->start ();
        openMidiInputs.add (device.release ());
        enabledMidiInputs.add (identifier);
        anyInputOpen = true;
        return true;
    }
    for (int i = openMidiInputs.size (); --i >= 0;)
        if (openMidiInputs[i]->getIdentifier () == identifier)
        {
            openMidiInputs[i]->stop ();
            openMidiInputs.remove (i);
        }
    enabledMidiInputs.removeString (identifier);
    anyInputOpen = ! openMidiInputs.isEmpty ();
    return true;
}

void QuirkstaveAudioProcessor::setEnabledMidiInputIds (const juce::StringArray& ids)
{
    enabledMidiInputs = ids;
}

int QuirkstaveAudioProcessor::millisecondsSinceMidiInput (const juce::String& identifier,
                                                          bool channelMessagesOnly) const
{
    const int count = inputActivityCount.load ();
    for (int i = 0; i < count; ++i)
        if (inputActivity[(size_t) i].identifier == identifier)
        {
            const auto t = channelMessagesOnly ? inputActivity[(size_t) i].lastChannelMessage.load ()
                                               : inputActivity[(size_t) i].lastMessage.load ();
            return t == 0 ? -1 : (int) (juce::Time::getMillisecondCounter () - t);
        }
    return -1;
}

//============================================================================== expression echo log (audio thread)
void QuirkstaveAudioProcessor::logSentExpression (const juce::MidiMessage& message, float exactValue) noexcept
{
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

} // namespace quirkstave
