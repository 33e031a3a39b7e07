/*
 * Finds, switches on and reports the MIDI inputs of the standalone application. The free functions
 * work on a MidiInputAccess, while the EditorTick methods poll and share one access object that
 * standaloneMidiInputs () creates on demand. followMidiInputs () does the start-up work once: it
 * hands the saved inputs to enableMidiInputs, then stores the outcome and shows its notice. The
 * other two methods are limited by time: one writes the device list to the engine log, the other
 * reports the enabled inputs to the processor while the MPE record window is open.
 */
#include "gui/editor/MidiInputs.h"
#include "engine/EngineDebugLog.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
namespace
{
class DeviceManagerInputs : public MidiInputAccess
{
public:
    // Keeps only a reference, so the device manager must outlive this object.
    explicit DeviceManagerInputs (juce::AudioDeviceManager& d) : devices (d) {}
    juce::Array<juce::MidiDeviceInfo> availableInputs () override { return juce::MidiInput::getAvailableDevices (); }
    bool isEnabled (const juce::String& id) override { return devices.isMidiInputDeviceEnabled (id); }
    void enable (const juce::String& id) override { devices.setMidiInputDeviceEnabled (id, true); }
    juce::String defaultOutputName () override
    {
        // The manager knows the default output by identifier, so its name is looked up among the
        // connected devices. An output that is no longer connected gives an empty name.
        for (const auto& d : juce::MidiOutput::getAvailableDevices ())
            if (d.identifier == devices.getDefaultMidiOutputIdentifier ())
                return d.name;
        return {};
    }

private:
    juce::AudioDeviceManager& devices;
};
} // namespace

std::unique_ptr<MidiInputAccess> MidiInputAccess::of (juce::AudioDeviceManager& devices)
{
    return std::make_unique<DeviceManagerInputs> (devices);
}

juce::StringArray midiDeviceLogLines (MidiInputAccess& inputs)
{
    juce::StringArray lines;
    for (const auto& d : inputs.availableInputs ())
        lines.add ("MIDI-IN " + juce::String (inputs.isEnabled (d.identifier) ? "[ON ] " : "[off] ") + d.name);
    const auto out = inputs.defaultOutputName ();
    lines.add ("MIDI-OUT " + (out.isNotEmpty () ? out : juce::String ("(none)")));
    return lines;
}

juce::StringArray enabledMidiInputs (MidiInputAccess& inputs)
{
    juce::StringArray on;
    for (const auto& d : inputs.availableInputs ())
        if (inputs.isEnabled (d.identifier))
            on.add (d.name);
    return on;
}

MidiFirstRun enableMidiInputs (MidiInputAccess& inputs, const juce::StringArray& saved, bool chosenBefore)
{
    MidiFirstRun r;
    const auto available = inputs.availableInputs ();
    if (! saved.isEmpty ())
    {
        // A saved entry may match by identifier or by name, so two devices with the same name are
        // both switched on. Saved devices that are not connected are passed over.
        for (const auto& d : available)
            if (saved.contains (d.identifier) || saved.contains (d.name))
            {
                inputs.enable (d.identifier);
                // enable () returns nothing, so the state is read back: a port that could not be
                // opened must not be listed as enabled.
                if (inputs.isEnabled (d.identifier))
                    r.enabled.add (d.name);
            }
        return r;
    }
    // An empty list after an earlier choice is respected, so inputs are not switched on again.
    if (chosenBefore)
        return r;
    for (const auto& d : available)
    {
        inputs.enable (d.identifier);
        if (inputs.isEnabled (d.identifier))
            r.enabled.add (d.name);
    }
    if (! r.enabled.isEmpty ())
    {
        r.title = r.enabled.size () == 1 ? "MIDI input enabled: " + r.enabled[0]
                                         : juce::String (r.enabled.size ()) + " MIDI inputs enabled";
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

// Null for the MIDI effect edition and outside the standalone wrapper. It is also null while there
// is no device manager yet; later calls then try again, and once created the object is kept.
MidiInputAccess* EditorTick::standaloneMidiInputs ()
{
    auto& w = window;
    if (w.isMidiEffectEdition () || ! w.isStandaloneWrapper ())
        return nullptr;
    if (midiInputs == nullptr)
        if (auto* devices = w.getStandaloneDevices ())
            midiInputs = MidiInputAccess::of (*devices);
    return midiInputs.get ();
}

void EditorTick::followMidiDevices (juce::uint32 nowMs)
{
    // Zero means "never run", which is why at least 1 is stored below. The unsigned difference
    // survives the counter's wrap: from 0xFFFFFF00 to 0x2E8 it is still 1000.
    if (lastMidiLogMs == 0 || nowMs - lastMidiLogMs >= 1000)
    {
        lastMidiLogMs = juce::jmax ((juce::uint32) 1, nowMs);
        auto& log = engineDebugLogStream ();
        const bool on = log.isEnabled ();
        // The devices are listed only when logging has gone from off to on since the last check,
        // not every second.
        if (on && ! midiLogWasOn)
            if (auto* inputs = standaloneMidiInputs ())
                for (const auto& line : midiDeviceLogLines (*inputs))
                    if (log.isEnabled ())
                        log.log (line);
        midiLogWasOn = on;
    }
}

void EditorTick::watchMpeRecordInputs (juce::uint32 nowMs)
{
    auto& w = window;
    // While the MPE record window asks for a controller, the inputs switched on meanwhile count.
    if (w.getPianoRoll ().panels.mpeRecordModalOpen && nowMs - lastMpeWatchMs > 1000)
    {
        lastMpeWatchMs = nowMs;
        if (auto* inputs = standaloneMidiInputs ())
            w.getProcessor ().setEnabledMidiInputIds (enabledMidiInputs (*inputs));
        w.getPianoRoll ().repaint ();
    }
}

void EditorTick::followMidiInputs ()
{
    auto& w = window;
    if (midiFirstRunDone)
        return;
    // Returns before the flag is set, so the start-up work waits for a device manager instead of
    // being lost.
    if (standaloneMidiInputs () == nullptr)
        return;
    midiFirstRunDone = true;
    auto& p = w.getProcessor ();
    auto& settings = AppSettings::instance ();
    const auto saved = p.getOpenMidiInputs ();
    const bool chosen = settings.midiInputsChosen;
    const auto result = enableMidiInputs (*midiInputs, saved, chosen);
    // The first run is recorded even if no port could be opened, so it happens only once. The
    // processor's list is replaced only when something was enabled.
    if (saved.isEmpty () && ! chosen)
    {
        settings.midiInputsChosen = true;
        settings.save ();
        if (! result.enabled.isEmpty ())
            p.setEnabledMidiInputIds (result.enabled);
    }
    if (result.title.isNotEmpty ())
        w.getPianoRoll ().showNotice (result.title, result.detail, 0.0f);
}

} // namespace quirkstave
