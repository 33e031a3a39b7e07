#pragma once

#include "model/PlaybackModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class BuiltInSynthShell;
class EditorTick;
class HostedPluginEditor;
class ParamMappingStrip;
class PianoRollEditor;
class QuirkstaveAudioProcessor;
class QuirkstaveAudioProcessorEditor;

/** The window's hosted-synth loads: a plug-in file loading in the synth view until the host
    answers, the unloads (back to the built-in synth, to the roll, to the browser, after a crash),
    the browser's per-synth column choice, the MPE verdict on the mapping strip and the
    once-per-instance Vital offer. It keeps the pending load's name. The window reaches it through getSynthLoads() and
   its own named forwards. Message thread. */
class EditorSynthLoads
{
public:
    EditorSynthLoads (QuirkstaveAudioProcessorEditor& window, QuirkstaveAudioProcessor& processor,
                      HostedPluginEditor& hostedView, ParamMappingStrip& mappingStrip, BuiltInSynthShell& synthShell,
                      EditorTick& tick, PianoRollEditor& roll);

    /** Loads a plug-in file as the hosted synth: the synth view shows it loading (its name is
        the file's without the extension) until the host's answer, while the instrument that
        played before plays on; a finished load hands the sound over to the plug-in, a failure is
        explained. */
    void loadPluginFile (const juce::File& file);
    /** The host's answer to the load. */
    void finishPluginLoad (int result, const juce::String& message);
    bool isLoading () const noexcept { return loading; }
    const juce::String& getLoadingName () const noexcept { return loadingName; }

    /** The loaded plug-in's name, MPE verdict and guide text on the mapping strip, from the plug-in
        guide tables; nothing without a loaded plug-in. */
    void updateSynthMpeVerdict ();
    /** Called by the tick: once for each hosted Vital loaded while the output is MPE, offers the
        steps that set it up for MPE (a host cannot switch them from outside). */
    void checkVitalSetup ();

    void unloadHostedSynth ();
    /** The synth view's way back: the hosted synth unloaded, the built-in synth's page shown. */
    void returnToBuiltInSynth ();
    /** The synth tab's "Unload Synth": the hosted synth unloaded and the roll shown. */
    void unloadFromSynthTab ();

    /** The hosted plug-in crashed while processing and was unloaded (message thread, after the
        host's report): the built-in synth plays on, its page replaces the synth view's, a toast
        says so. */
    void handlePluginCrash (const juce::String& pluginName);
    /** The "Switch Synth?" question; Switch leaves no instrument and shows the synth browser. */
    void confirmSwitchSynth ();

    /** A synth's right-click menu in the browser: "Move to MPE COMPATIBLE" (1), "Move to BASIC
        MIDI ONLY" (2), "Use the database's rating" (3). The choice is kept per lower-case name in
        the settings and the scanner; the browser is rebuilt in every case. */
    static juce::PopupMenu synthColumnMenu ();
    void showSynthColumnMenu (const juce::String& pluginName);
    void applySynthColumnChoice (const juce::String& pluginName, int item);

private:
    QuirkstaveAudioProcessorEditor& window;
    QuirkstaveAudioProcessor& processor;
    HostedPluginEditor& hostedView;
    ParamMappingStrip& mappingStrip;
    BuiltInSynthShell& synthShell;
    EditorTick& tick;
    PianoRollEditor& roll;

    bool loading = false;
    juce::String loadingName;
    juce::uint32 vitalCheckedGeneration = 0;
};

} // namespace quirkstave
