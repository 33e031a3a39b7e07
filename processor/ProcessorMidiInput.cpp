/*
 * Moves MIDI from the GUI and the devices towards the audio block, and keeps a log that pairs raw
 * expression values with their exact floats. GUI and injected messages wait in two separate rings,
 * device messages in the hardware input object. The log belongs to the audio thread alone and
 * takes no lock: logSentExpression appends, lookupExactValue searches and uses up entries, and
 * pumpHardwareInput empties it.
 */
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/HardwareMidiInput.h"
#include "processor/ProcessorCore.h"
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
    // Kind stays -1 for other messages, which are not logged. A wheel value joins two 7 bit
    // halves: bytes 0 and 64 give 64 * 128 + 0 = 8192, the centre.
    int kind = -1, value = 0;
    if (message.isPitchWheel ())
        kind = 0, value = d[2] * 128 + d[1];
    else if (message.isChannelPressure ())
        kind = 1, value = d[1];
    else if (message.isControllerOfType (74))
        kind = 2, value = d[2];
    else if (message.isControllerOfType (10))
        kind = 3, value = d[2];
    // A full log drops further values, so the count never passes the array's size.
    if (kind < 0 || core->expressionLog.count >= (int) core->expressionLog.entries.size ())
        return;
    auto& e = core->expressionLog.entries[(size_t) core->expressionLog.count++];
    e.kind = kind;
    e.channel = d[0] < 0xf0 ? (d[0] & 0x0f) + 1 : 0;
    e.value = value;
    e.exact = exactValue;
}

// Takes the oldest unused entry of this kind and channel whose raw value lies within the
// tolerance: with tolerance 1, raw 65 matches a logged 64. NaN means that nothing matched, so
// callers must test for it before using the result.
float QuirkstaveAudioProcessor::lookupExactValue (int kind, int channel, int raw, int tolerance) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    for (int i = 0; i < core->expressionLog.count; ++i)
    {
        auto& e = core->expressionLog.entries[(size_t) i];
        if (e.kind == kind && e.channel == channel && std::abs (e.value - raw) <= tolerance)
        {
            // An entry serves once: no logged kind is -1, so a second equal message finds the next
            // entry instead of this one.
            e.kind = -1;
            return e.exact;
        }
    }
    return std::numeric_limits<float>::quiet_NaN ();
}

// Hands a message to the next block as incoming MIDI at sample 0, like the host's or a device's; a full ring drops
// it, never a note-off. Message thread.
void QuirkstaveAudioProcessor::pushInjectedMidiMessage (const juce::MidiMessage& m) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->injectedRing.push (m);
}

// Queues a message for runInterfaceRings, which adds it to the next block at sample 0.
void QuirkstaveAudioProcessor::pushGuiMidiMessage (const juce::MidiMessage& m) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->guiRing.push (m);
}

// Message thread (the editor tick): sends releases still owed from a full ring.
void QuirkstaveAudioProcessor::flushGuiMidi () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->guiRing.flushOwed ();
}

// JUCE calls this on the device's thread, hence no message thread assertion here.
void QuirkstaveAudioProcessor::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    core->hardwareInput->receive (source, message);
}

void QuirkstaveAudioProcessor::setEnabledMidiInputIds (const juce::StringArray& names)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->hardwareInput->setEnabledIds (names);
}

juce::StringArray QuirkstaveAudioProcessor::getOpenMidiInputs () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->hardwareInput->getEnabledIds ();
}

int QuirkstaveAudioProcessor::millisecondsSinceMidiInput (const juce::String& identifier,
                                                          bool channelMessagesOnly) const
{
    return core->hardwareInput->millisecondsSince (identifier, channelMessagesOnly);
}

// Input side: messages wait while no block has run for more than 250 ms (no audio running). Any thread.
bool QuirkstaveAudioProcessor::isHardwareInputStalled () const noexcept
{
    return core->hardwareInput->getWaitingCount () > 0
           && juce::Time::getMillisecondCounter () - core->observation->lastBlockMs.load () > 250;
}

bool QuirkstaveAudioProcessor::prefersNoteDialectClap (bool isInput) const noexcept
{
    return ! isInput && isBitwigHost () && core->bitwigPerNoteActive.load ();
}

bool QuirkstaveAudioProcessor::supportsOutboundEvents () const noexcept
{
    return core->clapConverting.load () || core->bitwigPerNoteActive.load ();
}

// Read by auditionForwarding: 1 forwards previews, 2 keeps them in, 0 decides by wrapper and
// recording state. Other numbers are clamped into 0..2.
void QuirkstaveAudioProcessor::setPreviewsToMidiOut (int mode) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->previewsToMidiOut = juce::jlimit (0, 2, mode);
}

} // namespace quirkstave
