#pragma once

#include "hosting/views/AutomationSidePanel.h"
#include "hosting/views/FxMixerPanel.h"
#include "hosting/views/HostedPluginEditor.h"
#include "hosting/views/ParamMappingStrip.h"
#include "hosting/views/SynthListBox.h"
#include "instruments/panels/BuiltInKitPanel.h"
#include "instruments/panels/BuiltInSamplerPanel.h"
#include "instruments/panels/BuiltInSynthPanel.h"
#include "instruments/panels/InstrumentPanelHelpers.h"
#include "roll/GamepadInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
class AudioDeviceManager;
}

namespace quirkstave
{
class QuirkstaveAudioProcessor;

/** The standalone application's holder, one per process: its audio device manager. Null in
    plug-ins, and until the standalone application hands it over. Message thread. */
struct StandaloneHolder
{
    juce::AudioDeviceManager* deviceManager = nullptr;
    /** The standalone window's properties file and its mute-input switch (empty: none). */
    juce::PropertySet* properties = nullptr;
    std::function<bool ()> shouldMuteInput;
    /** The holder set here, else the one the standalone application's provider finds (null in
        plug-ins). */
    static StandaloneHolder* get () noexcept;
    static void set (StandaloneHolder* holder) noexcept;
    /** The standalone application installs this once, before any window opens: it finds the
        holder of the running application's window. */
    using Provider = StandaloneHolder* (*) () noexcept;
    static void setProvider (Provider provider) noexcept;
};

// The views below that are stand-ins keep the members the window uses of them, paint a quiet
// placeholder and do nothing else. Message thread.

/** Stand-in: the SoundFont panel waits for its real panel (the synth's, the sampler's and the
    kit's are built). The shell below shows one of the four. */
class BuiltInInstrumentPanel : public juce::Component, public InstrumentPanelCallbacks
{
public:
    explicit BuiltInInstrumentPanel (juce::String title) : name (std::move (title)) {}
    void paint (juce::Graphics&) override;
    void attach (void* engineToEdit) noexcept { engine = engineToEdit; }
    bool isAttached () const noexcept { return engine != nullptr; }

private:
    juce::String name;
    void* engine = nullptr;
};
struct BuiltInSoundFontPanel : BuiltInInstrumentPanel
{
    BuiltInSoundFontPanel () : BuiltInInstrumentPanel ("SoundFont") {}
};

/** Holds the four built-in instrument panels as tabs (0 synth, 1 sampler, 2 SoundFont, 3 kit) and
    shows exactly one. Message thread. */
class BuiltInSynthShell : public juce::Component
{
public:
    BuiltInSynthShell (BuiltInSynthPanel&, BuiltInSamplerPanel&, BuiltInSoundFontPanel&, BuiltInKitPanel&);
    void resized () override;
    void showTab (int index);
    void showSynthTab () { showTab (0); }
    void showSamplerTab () { showTab (1); }
    void showSoundFontTab () { showTab (2); }
    void showKitTab () { showTab (3); }
    int getCurrentTab () const noexcept { return currentTab; }
    std::array<InstrumentPanelCallbacks*, 4> getPanels () const noexcept { return callbacks; }
    juce::Component* getCurrentPanel () const noexcept { return panels[(size_t) currentTab]; }
    /** True lets go of the four panels (the current one shows in a floating window; a tab chosen
        meanwhile goes to onFloatingPanelChanged); false takes them back. */
    void setFloating (bool shouldFloat);
    bool isFloating () const noexcept { return floating; }
    std::function<void (juce::Component& panel, int tab)> onFloatingPanelChanged;
    std::function<void ()> onDetach, onRedock, onChanged, onBrowse;

private:
    std::array<juce::Component*, 4> panels;
    std::array<InstrumentPanelCallbacks*, 4> callbacks;
    int currentTab = 0;
    bool floating = false;
};

} // namespace quirkstave
