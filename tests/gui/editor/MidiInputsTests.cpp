/*
 * Runs the switching-on of MIDI inputs and the device log against a fake set of ports, so no MIDI
 * hardware is touched. enableMidiInputs gets the ports, the saved list and whether a choice was
 * made before; it switches ports on through the access interface and returns the enabled names
 * with a notice. The tests compare that result with the state the fake ports are left in.
 */
#include "gui/editor/MidiInputs.h"

#include <gtest/gtest.h>

#include <map>

using namespace quirkstave;

namespace
{
/** Connected ports; a held one cannot be switched on. */
struct FakeInputs : MidiInputAccess
{
    // The members are filled by position in the tables below: name, identifier, held, on.
    struct Port
    {
        juce::String name, id;
        bool held = false, on = false;
    };
    std::vector<Port> ports;
    juce::Array<juce::MidiDeviceInfo> availableInputs () override
    {
        juce::Array<juce::MidiDeviceInfo> a;
        for (const auto& p : ports)
            a.add ({p.name, p.id});
        return a;
    }
    bool isEnabled (const juce::String& id) override
    {
        for (const auto& p : ports)
            if (p.id == id)
                return p.on;
        return false;
    }
    // A held port is left off without any error, so a caller learns of the refusal only by asking
    // isEnabled afterwards.
    void enable (const juce::String& id) override
    {
        for (auto& p : ports)
            if (p.id == id && ! p.held)
                p.on = true;
    }
    juce::String output;
    juce::String defaultOutputName () override { return output; }
};
} // namespace

TEST (MidiInputs, TheFirstRunSwitchesEveryControllerOnAndSaysSo)
{
    struct Case
    {
        std::vector<FakeInputs::Port> ports;
        juce::StringArray saved;
        bool chosen;
        juce::StringArray wantEnabled; // names
        juce::String wantTitle, detailStart;
    };
    const juce::String firstRun = "First run - your controllers are switched on.";
    // Saved entries match by name or by identifier, but the result lists names: "p1" gives "Pads".
    // "Gone" is not connected and drops out. A saved list is enough to prevent the first-run
    // notice, even with chosen false.
    const std::vector<Case> table{
        {{{"Keys", "k1"}, {"Pads", "p1"}}, {}, false, {"Keys", "Pads"}, "2 MIDI inputs enabled", firstRun},
        {{{"Keys", "k1"}}, {}, false, {"Keys"}, "MIDI input enabled: Keys", firstRun},
        {{{"Keys", "k1", true}},
         {},
         false,
         {},
         "MIDI ports are in use by another program",
         "1 port(s) found but none could be opened - close the DAW or standalone holding them, then enable them in "
         "MIDI Settings."},
        {{}, {}, false, {}, {}, {}},                                                   // nothing connected: no notice
        {{{"Keys", "k1"}}, {}, true, {}, {}, {}},                                      // chosen before: left alone
        {{{"Keys", "k1"}, {"Pads", "p1"}}, {"Pads", "Gone"}, false, {"Pads"}, {}, {}}, // saved: silently
        {{{"Keys", "k1"}, {"Pads", "p1"}}, {"p1"}, true, {"Pads"}, {}, {}},            // an older sketch's identifier
        {{{"Keys", "k2"}}, {"Keys"}, true, {"Keys"}, {}, {}},                          // plugged in again: a new id
    };
    for (const auto& c : table)
    {
        FakeInputs inputs;
        inputs.ports = c.ports;
        const auto r = enableMidiInputs (inputs, c.saved, c.chosen);
        EXPECT_EQ (r.enabled, c.wantEnabled) << c.wantTitle;
        EXPECT_EQ (r.title, c.wantTitle);
        EXPECT_TRUE (r.detail.startsWith (c.detailStart)) << r.detail;
        // Looks at each port itself, so one that was switched on but not reported, or reported but
        // still off, fails here.
        for (const auto& p : inputs.ports)
            EXPECT_EQ (p.on, c.wantEnabled.contains (p.name)) << p.name;
    }
}

TEST (MidiInputs, TheEngineLogListsEachInputsStateAndTheOutput)
{
    FakeInputs inputs;
    // The states are set directly, without enable, so the log has to read them through isEnabled.
    inputs.ports = {{"Keys", "k1", false, true}, {"Pads", "p1", false, false}};
    // "ON " carries a blank to be as wide as "off", which keeps the names aligned.
    EXPECT_EQ (midiDeviceLogLines (inputs),
               juce::StringArray ({"MIDI-IN [ON ] Keys", "MIDI-IN [off] Pads", "MIDI-OUT (none)"}));
    EXPECT_EQ (enabledMidiInputs (inputs), juce::StringArray ({"Keys"}));
    inputs.ports.clear ();
    inputs.output = "Synth Out";
    EXPECT_EQ (midiDeviceLogLines (inputs), juce::StringArray ({"MIDI-OUT Synth Out"}));
    EXPECT_TRUE (enabledMidiInputs (inputs).isEmpty ());
}

TEST (MidiInputs, TheFirstRunKeepsTheNamesOfTheInputsItOpened)
{
    // The sketch's list names the devices; the device manager is asked by identifier.
    FakeInputs inputs;
    // Names and identifiers differ, so a result holding k1 and p1 would fail.
    inputs.ports = {{"Keys", "k1"}, {"Pads", "p1"}};
    const auto r = enableMidiInputs (inputs, {}, false);
    EXPECT_EQ (r.enabled, juce::StringArray ({"Keys", "Pads"}));
}
