/*
 * Opens MIDI inputs once per editor tick object in the standalone program and tells the user about
 * a first-time choice. followMidiInputs waits until the device manager exists, hands the saved
 * list and the chosen flag to enableMidiInputs, then stores what was opened and shows the notice.
 * enableMidiInputs reaches devices only through MidiInputAccess, so its decisions don't depend on
 * a real device manager.
 */
#include "editor/MidiInputs.h"
#include "editor/EditorTick.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
namespace
{
// Keeps a reference, so the device manager must outlive this object.
class DeviceManagerInputs : public MidiInputAccess
{
public:
    explicit DeviceManagerInputs (juce::AudioDeviceManager& d) : devices (d) {}
    juce::Array<juce::MidiDeviceInfo> availableInputs () override { return juce::MidiInput::getAvailableDevices (); }
    bool isEnabled (const juce::String& id) override { return devices.isMidiInputDeviceEnabled (id); }
    void enable (const juce::String& id) override { devices.setMidiInputDeviceEnabled (id, true); }

private:
    juce::AudioDeviceManager& devices;
};
} // namespace

std::unique_ptr<MidiInputAccess> MidiInputAccess::of (juce::AudioDeviceManager& devices)
{
    return std::make_unique<DeviceManagerInputs> (devices);
}

// Three cases: a saved list opens only its matches, an empty list after an earlier choice opens
// nothing, and an empty list with no choice tries every input. Only the last can fill in a title.
MidiFirstRun enableMidiInputs (MidiInputAccess& inputs, const juce::StringArray& saved, bool chosenBefore)
{
    MidiFirstRun r;
    const auto available = inputs.availableInputs ();
    if (! saved.isEmpty ())
    {
        for (const auto& d : available)
            if (saved.contains (d.identifier) || saved.contains (d.name))
            {
                // Enabling returns no result and a port may fail to open, so isEnabled is asked
                // before the port is counted. A match by name is still recorded by identifier.
                inputs.enable (d.identifier);
                if (inputs.isEnabled (d.identifier))
                    r.enabled.add (d.identifier);
            }
        return r;
    }
    // An empty list is respected here as a choice, so inputs that were all switched off stay off.
    if (chosenBefore)
        return r;
    juce::StringArray names;
    for (const auto& d : available)
    {
        inputs.enable (d.identifier);
        if (inputs.isEnabled (d.identifier))
        {
            r.enabled.add (d.identifier);
            names.add (d.name);
        }
    }
    if (! r.enabled.isEmpty ())
    {
        // One opened port is named in the title; with two it reads "2 MIDI inputs enabled".
        r.title = names.size () == 1 ? "MIDI input enabled: " + names[0]
                                     : juce::String (names.size ()) + " MIDI inputs enabled";
        r.detail = "First run - your controllers are switched on. Change this any time in MIDI Settings.";
    }
    else if (! available.isEmpty ())
    {
        r.title = "MIDI ports are in use by another program";
        r.detail = juce::String (available.size ())
                   + " port(s) found but none could be opened - close the DAW or standalone holding them, then "
                     "enable them in MIDI Settings.";
    }
    return r;
}

void EditorTick::followMidiInputs ()
{
    auto& w = window;
    if (midiFirstRunDone || w.isMidiEffectEdition () || ! w.isStandaloneWrapper ())
        return;
    if (midiInputs == nullptr)
    {
        auto* devices = w.getStandaloneDevices ();
        // Returns before midiFirstRunDone is set, so a later tick tries again.
        if (devices == nullptr)
            return;
        midiInputs = MidiInputAccess::of (*devices);
    }
    // Set before the work, so later ticks return early even if no port opened.
    midiFirstRunDone = true;
    auto& p = w.getProcessor ();
    auto& settings = AppSettings::instance ();
    const auto saved = p.getOpenMidiInputs ();
    const bool chosen = settings.midiInputsChosen;
    const auto result = enableMidiInputs (*midiInputs, saved, chosen);
    // The flag is saved whatever the outcome, but the identifiers are stored only if at least one
    // port opened.
    if (saved.isEmpty () && ! chosen)
    {
        settings.midiInputsChosen = true;
        settings.save ();
        if (! result.enabled.isEmpty ())
            p.setEnabledMidiInputIds (result.enabled);
    }
    if (result.title.isNotEmpty ())
        w.getRoll ().showNotice (result.title, result.detail, 0.0f);
}

} // namespace quirkstave
