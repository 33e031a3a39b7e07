/*
 * Runs the routing dialog that lies over the editor window and carries its choices to the
 * processor. The dialog is built on the first show and filled from the sketch settings and the
 * current port lists, then given up on close, so the next show builds a new one. Port choices,
 * passthrough, thinning, playback offset and the per-note switch take effect as soon as they are
 * made, while the values copied in by copyValuesIn stay in the dialog until apply writes them
 * back. A refresh may run at any time in between, because it leaves those pending values alone.
 */
#include "gui/editor/EditorMidiSettings.h"
#include "engine/MidiEngine.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/MidiBridgeOut.h"

#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace quirkstave
{
namespace
{
constexpr float noticeSeconds = 0.0f; // the notice's own passing hold

// Turns the name shown in the dialog back into the identifier the device calls need. If two
// devices share a name, the first in the list wins; a name that is no longer listed gives an empty
// string, which callers treat as a failed open.
juce::String identifierOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    for (const auto& d : devices)
        if (d.name == name)
            return d.identifier;
    return {};
}

// The reverse lookup. An identifier that matches no listed device gives an empty string, so the
// dialog then shows no output as selected.
juce::String nameOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& d : devices)
        if (d.identifier == identifier)
            return d.name;
    return {};
}

// Keeps the order and any duplicates of the device list, so index i in the names is device i.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& d : devices)
        names.add (d.name);
    return names;
}
} // namespace

// A dialog still open here is a child of the window but owned by this object, so it is detached
// before its owner frees it. The window must therefore still be alive at this point.
EditorMidiSettings::~EditorMidiSettings ()
{
    if (dialog != nullptr)
        window.removeChildComponent (dialog.get ());
}

// Can be called while the dialog is already open: the same dialog is then refilled, which replaces
// edits not yet applied with the stored values, and brought to the front.
void EditorMidiSettings::show (int page)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    // A negative page means "where the user last was". Others are clamped to 0..2, so 7 opens page
    // 2.
    if (page >= 0)
        rememberedPage = juce::jlimit (0, 2, page);
    window.getSynthView ().hideFloatingWindow ();

    // These handlers are set once for each dialog built; they capture this object and look the
    // processor up again at each call.
    if (dialog == nullptr)
    {
        dialog = std::make_unique<RoutingDialog> ();
        auto& d = *dialog;
        d.onInputToggled = [this] (const juce::String& name, bool enable) { toggleInput (name, enable); };
        d.onOutputChosen = [this] (const juce::String& name) { chooseOutput (name); };
        d.onPassthroughChanged = [this] (bool on)
        {
            window.getProcessor ().getParts ().getMidiBridge ().getThrottle ().setPassthrough (on);
            if (on)
                window.getPianoRoll ().showNotice (
                    "Passthrough on - watch for loops",
                    "Incoming MIDI now leaves via the port too. If your DAW also listens on "
                    "it, that is a feedback loop.",
                    noticeSeconds);
        };
        d.onThinRateChanged = [this] (int rate)
        { window.getProcessor ().getParts ().getMidiBridge ().setMaxRate (rate); };
        d.onPlaybackOffsetChanged = [this] (int ms)
        {
            // The offset is limited to 250 ms either way, so 400 is stored as 250. The roll is
            // repainted and the host is told that the state has changed, since this value does not
            // wait for apply.
            auto& proc = window.getProcessor ();
            proc.getParts ().getSketchSettings ().playOffsetMs = juce::jlimit (-250, 250, ms);
            window.getPianoRoll ().repaint ();
            proc.tellHostStateChanged ();
        };
        d.onHostInputToggled = [this]
        {
            // The callback carries no value: the new state is read from the dialog's own field, so
            // the dialog has to update that field before it calls.
            if (dialog != nullptr)
                window.getProcessor ().getParts ().getSketchSettings ().midiInIgnoreHost = dialog->midiInIgnoreHost;
        };
        d.onApply = [this] { apply (); };
        d.onClose = [this] { close (); };
        d.playOffsetMs = p.getParts ().getSketchSettings ().playOffsetMs.load ();
    }

    auto& d = *dialog;
    // Fills the port lists and live states first; copyValuesIn then adds the editable values. The
    // two write different fields, so neither undoes the other.
    refreshMidiSettingsDialog ();
    d.onRefresh = [this] { window.refreshMidiPortLists (); };
    copyValuesIn ();
    d.hideWhereNotesGo = p.isMidiEffect ();
    // wrapperType_Undefined is what JUCE reports for a wrapper it has no name for, so a VST3 or
    // standalone instance keeps this section hidden even when the host is Bitwig.
    d.showBitwigSection = p.wrapperType == juce::AudioProcessor::wrapperType_Undefined && p.isBitwigHost ();
    // The project's own mode (a restored sketch keeps it); the setting only seeds new instances.
    d.bitwigPerNote = p.getBitwigPerNote ();
    d.onBitwigPerNoteChanged = [this] (bool on) { changeBitwigPerNote (on); };
    d.currentPage = rememberedPage;
    d.onPageChanged = [this] (int shown) { rememberedPage = shown; };
    window.addAndMakeVisible (d);
    d.setBounds (window.getLocalBounds ());
    d.toFront (true);
    d.grabKeyboardFocus ();
}

// Must list the same fields as apply. A field missing here would make apply write the dialog's
// default over the sketch's value.
void EditorMidiSettings::copyValuesIn ()
{
    auto& s = window.getProcessor ().getParts ().getSketchSettings ();
    auto& d = *dialog;
    d.midiOutputEnabled = s.midiOutputEnabled.load ();
    d.internalAudioEnabled = s.internalAudioEnabled.load ();
    d.mpePitchBendRange = s.mpePitchBendRange.load ();
    d.mpeManagerBendRange = s.mpeManagerBendRange.load ();
    d.mpeWheelEnabled = s.mpeWheelEnabled.load ();
    d.midiOutputMode = s.midiOutputMode.load ();
    d.monoBendRange = s.monoBendRange.load ();
    d.multiChannelOut = s.multiChannelOut.load ();
    d.multiChLo = s.multiChLo.load ();
    d.multiChHi = s.multiChHi.load ();
}

void EditorMidiSettings::apply ()
{
    if (dialog == nullptr)
        return;
    auto& s = window.getProcessor ().getParts ().getSketchSettings ();
    const auto& d = *dialog;
    s.midiOutputEnabled = d.midiOutputEnabled;
    s.internalAudioEnabled = d.internalAudioEnabled;
    s.mpePitchBendRange = d.mpePitchBendRange;
    s.mpeManagerBendRange = d.mpeManagerBendRange;
    s.mpeWheelEnabled = d.mpeWheelEnabled;
    s.midiOutputMode = d.midiOutputMode;
    s.monoBendRange = d.monoBendRange;
    s.multiChannelOut = d.multiChannelOut;
    s.multiChLo = d.multiChLo;
    s.multiChHi = d.multiChHi;
    // The next block sees the new mode: the engine starts its channels over and a hosted synth
    // hears its new member count. The header shows the mode.
    window.repaint ();
}

// Brings the dialog up to date with the ports and the bridge. It does nothing without a dialog,
// and it must not touch the fields that copyValuesIn fills, or a refresh would discard the user's
// unapplied edits.
void EditorMidiSettings::refreshMidiSettingsDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    auto& p = window.getProcessor ();
    auto& d = *dialog;
    const auto inputs = juce::MidiInput::getAvailableDevices ();
    const auto names = namesOf (inputs);
    // The names are handed over, with the time, when the list differs from the one shown; an
    // unchanged list is left as it is.
    if (names != d.inputNames)
        d.takeInputNames (names, juce::Time::getMillisecondCounter ());

    const auto outputs = juce::MidiOutput::getAvailableDevices ();
    d.outputNames = namesOf (outputs);
    auto& bridge = p.getParts ().getMidiBridge ();
    d.selectedOutput = nameOf (outputs, bridge.currentOutputId ());
    d.playOffsetMs = p.getParts ().getSketchSettings ().playOffsetMs.load ();
    d.midiOutRate = bridge.getMaxRate ();
    d.passthroughOn = bridge.getThrottle ().getPassthrough ();
    const int echoes = bridge.getThrottle ().getEchoBlockedCount ();
    // The flag goes on when the count of blocked echoes has moved since the last refresh and holds
    // while the count stays above zero. With a last count of 0, a count of 3 sets it and another 3
    // keeps it; after a drop to 0, the second refresh that reads 0 clears it.
    d.echoBlocked = echoes != lastEchoBlockedCount || (d.echoBlocked && echoes > 0);
    lastEchoBlockedCount = echoes;

    // The standalone's device manager opens the inputs and the sketch keeps their names; a plug-in
    // opens its own, by identifier.
    juce::StringArray open;
    // Tells the loop below what the open list holds: names from the device manager, or identifiers
    // from the processor. Comparing the wrong kind would show open ports as closed.
    bool byName = false;
    // The holder is null in a plug-in, so both a plug-in and a standalone without a device manager
    // take the else branch.
    if (auto* holder = window.isStandaloneWrapper () ? StandaloneHolder::get () : nullptr;
        holder != nullptr && holder->deviceManager != nullptr)
    {
        for (const auto& in : inputs)
            if (holder->deviceManager->isMidiInputDeviceEnabled (in.identifier))
                open.add (in.name);
        p.setEnabledMidiInputIds (open);
        byName = true;
    }
    else
    {
        open = p.getOpenMidiInputs ();
    }
    // The lists are rebuilt by appending, so they are emptied first. The two age lists get one
    // entry per device, open or not, in device order, and so line up by index with the input
    // names.
    d.enabledInputs.clear ();
    d.channelMessageAgeMs.clearQuick ();
    d.anyMessageAgeMs.clearQuick ();
    for (const auto& in : inputs)
    {
        if (open.contains (byName ? in.name : in.identifier))
            d.enabledInputs.add (in.name);
        d.channelMessageAgeMs.add (p.millisecondsSinceMidiInput (in.identifier, true));
        d.anyMessageAgeMs.add (p.millisecondsSinceMidiInput (in.identifier, false));
    }
    d.hostSuspended = p.isHardwareInputStalled ();
    d.midiInIgnoreHost = p.getParts ().getSketchSettings ().midiInIgnoreHost.load ();
    d.isPlugin = ! window.isStandaloneWrapper ();
}

// Opens or closes one input port, then refreshes the dialog so that it shows the state actually
// reached, not the one asked for.
void EditorMidiSettings::toggleInput (const juce::String& name, bool enable)
{
    auto& d = *dialog;
    auto& p = window.getProcessor ();
    auto& roll = window.getPianoRoll ();
    // Refused before anything is saved or opened, so the port's state stays as it was.
    if (enable && name == d.selectedOutput)
    {
        roll.showNotice ("That port is our MIDI OUTPUT",
                         "Enabling it as an input too would loop our own MIDI back into itself forever. Pick a "
                         "different port, or change the output.",
                         noticeSeconds);
        return;
    }
    const auto identifier = identifierOf (juce::MidiInput::getAvailableDevices (), name);
    auto& settings = AppSettings::instance ();
    // Recorded before the attempt, so a port that fails to open still counts as the user having
    // chosen.
    settings.midiInputsChosen = true;
    settings.save ();

    bool ok;
    if (auto* holder = window.isStandaloneWrapper () ? StandaloneHolder::get () : nullptr;
        holder != nullptr && holder->deviceManager != nullptr)
    {
        if (identifier.isNotEmpty ())
            holder->deviceManager->setMidiInputDeviceEnabled (identifier, enable);
        // setMidiInputDeviceEnabled returns nothing, so success is found by asking the manager
        // whether the port is now enabled. Turning a port off counts as done, even if the device
        // has gone.
        ok = ! enable || (identifier.isNotEmpty () && holder->deviceManager->isMidiInputDeviceEnabled (identifier));
        if (! ok)
            roll.showNotice ("Could not open " + name,
                             "Another program holds that port - often a DAW or another standalone instrument. Close it "
                             "there, then enable this port again.",
                             noticeSeconds);
    }
    else
    {
        ok = identifier.isNotEmpty () && p.setMidiInputEnabled (identifier, enable);
        if (! ok && enable)
            roll.showNotice ("Could not open " + name,
                             "Another program holds that port - usually your DAW. Free it there, then enable it here "
                             "again.",
                             noticeSeconds);
    }
    // A success clears the port's failure mark and a failed enable sets it once. A failed disable,
    // possible in the plug-in branch, leaves the mark as it is.
    if (ok)
        d.failedInputs.removeString (name);
    else if (enable)
        d.failedInputs.addIfNotAlreadyThere (name);
    refreshMidiSettingsDialog ();
}

// Switches the output port; an empty name means no output. The old port is closed before the new
// one is tried, so after a failed open nothing is selected.
void EditorMidiSettings::chooseOutput (const juce::String& name)
{
    auto& d = *dialog;
    auto& roll = window.getPianoRoll ();
    // The mirror of the check in toggleInput. It comes before closeOutput, so a refused choice
    // keeps the current output running.
    if (name.isNotEmpty () && d.enabledInputs.contains (name))
    {
        roll.showNotice ("That port is already a MIDI INPUT",
                         "Sending to a port we also listen on would loop our own MIDI back into itself. Turn it off as "
                         "an input first.",
                         noticeSeconds);
        return;
    }
    auto& bridge = window.getProcessor ().getParts ().getMidiBridge ();
    bridge.closeOutput ();
    // A new receiver knows nothing yet: the next block sends the bend ranges and restarts the notes.
    window.getProcessor ().getParts ().getMidiEngine ().requestFullReset ();
    d.outputOpenFailed = false;
    d.selectedOutput.clear ();
    if (name.isEmpty ())
        return;
    const auto identifier = identifierOf (juce::MidiOutput::getAvailableDevices (), name);
    if (identifier.isNotEmpty () && bridge.openOutput (identifier))
    {
        d.selectedOutput = name;
        roll.showNotice (
            "MIDI out: " + name,
            "MPE goes straight to the port, around the host. Thin it below if the receiver chokes on dense "
            "data.",
            noticeSeconds);
    }
    else
    {
        d.outputOpenFailed = true;
        roll.showNotice ("Could not open " + name, "Another program may hold that port. Free it and try again.",
                         noticeSeconds);
    }
}

void EditorMidiSettings::changeBitwigPerNote (bool on)
{
    auto& p = window.getProcessor ();
    auto& settings = AppSettings::instance ();
    settings.clapNoteExpressions = on;
    settings.save ();
    // Applying the mode can also switch internal audio, so the value is read before and after to
    // see whether it did. That change decides which notice appears: the plain on or off notices
    // are for when the audio setting stayed the same.
    const bool audioBefore = p.getParts ().getSketchSettings ().internalAudioEnabled.load ();
    p.applyBitwigPerNoteSetting (on);
    auto& roll = window.getPianoRoll ();
    const bool audioNow = p.getParts ().getSketchSettings ().internalAudioEnabled.load ();
    if (audioNow != audioBefore)
    {
        // The sound moved between the program's own synth and the host: what it held stops.
        p.getParts ().getRollHost ().requestAllNotesOff ();
        if (dialog != nullptr)
        {
            // The dialog holds its own copy of this value. Left stale, it would be written back by
            // the next apply and undo the switch just made.
            dialog->internalAudioEnabled = audioNow;
            dialog->repaint ();
        }
        if (! audioNow)
            roll.showNotice ("Quirkstave's own synth is off",
                             "The Bitwig device after it plays your notes (Internal Audio, above).", noticeSeconds);
        else
            roll.showNotice ("Quirkstave's own synth is back on", "Internal Audio is on again.", noticeSeconds);
    }
    else if (on)
    {
        roll.showNotice ("Per-note bends on for this Quirkstave",
                         "Bitwig devices and CLAP synths (Phase Plant) bend each note. A VST3 MPE synth after it "
                         "(Pigments) needs Use MPE on in Bitwig.",
                         6.0f);
    }
    else
    {
        roll.showNotice ("Per-note bends off for this Quirkstave",
                         "Plain MPE MIDI out - for VST3 MPE synths like Pigments. Saved with this project.", 6.0f);
    }
    window.repaint ();
}

void EditorMidiSettings::close ()
{
    if (dialog == nullptr)
        return;
    // Detached from the window first, while the pointer is still held. The release below then
    // leaves the member null, so refresh and apply do nothing until show builds a new dialog; the
    // remembered page stays here and survives.
    window.removeChildComponent (dialog.get ());
    // The dialog is inside its own handler: it goes once the handler has returned.
    juce::MessageManager::callAsync ([gone = std::shared_ptr<RoutingDialog> (dialog.release ())] {});
    // Over the roll the plug-in's window waits until the synth view is shown again.
    if (window.getActiveTab () == QuirkstaveAudioProcessorEditor::synthView)
        window.getSynthView ().restoreFloatingWindow ();
}

} // namespace quirkstave
