/*
 * Opens MIDI devices on the message thread and carries their messages from the device threads to
 * the audio thread. receive notes the time of a message in the device's activity slot, filters it
 * and hands it to queue, where a spin lock lets one producer push at a time. Activity slots are
 * published by raising activityCount after the identifier is written, so other threads can search
 * them without a lock.
 */
#include "processor/HardwareMidiInput.h"

#include "model/ThreadContract.h"

namespace quirkstave
{

HardwareMidiInput::~HardwareMidiInput ()
{
    for (auto* in : devices)
        in->stop ();
}

void HardwareMidiInput::receive (juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (source != nullptr && source->getIdentifier ().isNotEmpty ())
    {
        const auto now = juce::Time::getMillisecondCounter ();
        lastAnyMessage = now;
        const int count = activityCount.load ();
        for (int i = 0; i < count; ++i)
            if (activity[(size_t) i].identifier == source->getIdentifier ())
            {
                activity[(size_t) i].lastMessage = now;
                const auto status = message.getRawData ()[0];
                // Channel messages have a status from 0x80 to 0xef: a note-on at 0x90 counts, a
                // clock tick at 0xf8 updates lastMessage alone.
                if (status >= 0x80 && status <= 0xef)
                    activity[(size_t) i].lastChannelMessage = now;
            }
    }
    if (! anyOpen.load ())
        return;
    // Dropped before the queue, so that a steady clock (0xf8) or active sensing (0xfe) cannot fill
    // it and crowd out notes.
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
    queue (message, std::numeric_limits<float>::quiet_NaN ());
}

bool HardwareMidiInput::queue (const juce::MidiMessage& m, float exactValue)
{
    if (m.getRawDataSize () > 8)
        return false;
    const juce::SpinLock::ScopedLockType lock (producers);
    if (waiting.push (m, exactValue))
        return true;
    ++dropped;
    return false;
}

bool HardwareMidiInput::isPresent (const juce::String& identifier)
{
    for (const auto& d : juce::MidiInput::getAvailableDevices ())
        if (d.identifier == identifier)
            return true;
    return false;
}

// Identifiers are tried over the whole list before names, so a device whose name equals another's
// identifier does not win. Of two devices with the same name, the first listed is taken.
juce::String HardwareMidiInput::presentIdentifier (const juce::String& nameOrIdentifier)
{
    const auto devices = juce::MidiInput::getAvailableDevices ();
    for (const auto& d : devices)
        if (d.identifier == nameOrIdentifier)
            return d.identifier;
    for (const auto& d : devices)
        if (d.name == nameOrIdentifier)
            return d.identifier;
    return {};
}

bool HardwareMidiInput::setEnabled (const juce::String& identifier, bool enable, juce::MidiInputCallback& callback)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (identifier.isEmpty ())
        return true;
    if (enable)
    {
        if (enabled.contains (identifier))
            return true;
        if (! isPresent (identifier))
            return false;
        auto device = juce::MidiInput::openDevice (identifier, &callback);
        if (device == nullptr)
            return false;
        // A device opened again keeps its slot, so reopening never runs out of them.
        const int count = activityCount.load ();
        int slot = 0;
        while (slot < count && activity[(size_t) slot].identifier != identifier)
            ++slot;
        // Slots are not given back, so the array covers 16 different devices. A 17th still opens
        // and delivers, but has no activity and millisecondsSince answers -1 for it.
        if (slot == count && slot < (int) activity.size ())
        {
            activity[(size_t) slot].identifier = identifier;
            activityCount = slot + 1;
        }
        // Started once its slot is published, so that the first message already finds it.
        device->start ();
        devices.add (device.release ());
        enabled.add (identifier);
        anyOpen = true;
        return true;
    }
    // Runs backwards because remove shifts the later entries down.
    for (int i = devices.size (); --i >= 0;)
        if (devices[i]->getIdentifier () == identifier)
        {
            devices[i]->stop ();
            devices.remove (i);
        }
    enabled.removeString (identifier);
    anyOpen = ! devices.isEmpty ();
    return true;
}

void HardwareMidiInput::setEnabledIds (const juce::StringArray& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    enabled = ids;
}

void HardwareMidiInput::closeAll ()
{
    for (auto* in : devices)
        in->stop ();
    devices.clear ();
    anyOpen = false;
}

int HardwareMidiInput::millisecondsSince (const juce::String& identifier, bool channelMessagesOnly) const
{
    const int count = activityCount.load ();
    for (int i = 0; i < count; ++i)
        if (activity[(size_t) i].identifier == identifier)
        {
            const auto t = channelMessagesOnly ? activity[(size_t) i].lastChannelMessage.load ()
                                               : activity[(size_t) i].lastMessage.load ();
            // Zero means nothing heard yet. The unsigned subtraction survives the counter's wrap:
            // with t at 4294967290 and the counter at 10, the result is 16.
            return t == 0 ? -1 : (int) (juce::Time::getMillisecondCounter () - t);
        }
    return -1;
}

} // namespace quirkstave
