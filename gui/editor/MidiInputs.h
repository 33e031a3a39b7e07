#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace quirkstave
{

/** The standalone application's MIDI inputs as the window sees them: which exist, which are on,
    and switching one on. The device manager's by default; tests hand in their own list. Message
    thread. */
class MidiInputAccess
{
public:
    virtual ~MidiInputAccess () = default;
    virtual juce::Array<juce::MidiDeviceInfo> availableInputs () = 0;
    virtual bool isEnabled (const juce::String& identifier) = 0;
    virtual void enable (const juce::String& identifier) = 0;
    /** The default MIDI output's name (empty: none). */
    virtual juce::String defaultOutputName () { return {}; }

    /** The access through a device manager. */
    static std::unique_ptr<MidiInputAccess> of (juce::AudioDeviceManager& devices);
};

/** What the first run did: the inputs it switched on (names, as the sketch keeps them) and the
    notice to show (empty title: none). */
struct MidiFirstRun
{
    juce::StringArray enabled;
    juce::String title, detail;
};

/** With no saved inputs and none ever chosen, switches every input on and says what happened;
    with saved inputs, switches on those that are connected (by name, or by the identifier an
    older sketch kept), silently.
    Message thread. */
MidiFirstRun enableMidiInputs (MidiInputAccess& inputs, const juce::StringArray& saved, bool chosenBefore);

/** The engine log's device lines: "MIDI-IN [ON ] name" or "MIDI-IN [off] name" per input, then
    "MIDI-OUT name" or "MIDI-OUT (none)". Message thread. */
juce::StringArray midiDeviceLogLines (MidiInputAccess& inputs);

/** The names of the inputs that are on. Message thread. */
juce::StringArray enabledMidiInputs (MidiInputAccess& inputs);

} // namespace quirkstave
