#pragma once

#include "hosting/views/FxMixerPanel.h"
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

/** The synth view: the synth browser (the scanned plug-ins by column; a click loads one) while no
    plug-in editor shows, else the hosted plug-in's editor docked in its middle. Stand-in: floating
    a hosted plug-in's editor (detachEditor) and the fit step wait for the synth view's editor half. */
class HostedPluginEditor : public juce::Component
{
public:
    HostedPluginEditor ();
    ~HostedPluginEditor () override;
    void paint (juce::Graphics&) override;
    void resized () override;
    /** A drag on the view's own background moves the window (onDragStart/Move/End). */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The synth browser's two buttons: the synth menu and the scan settings menu. */
    juce::TextButton browseButton{"Browse..."}, scanSettingsButton{"Scan Settings"}, quickStartButton{"?"},
        fitButton{"Fit window"};
    /** Room kept around the plug-in editor; the layout keeps it at the scaled chrome size. */
    int chromeWidth = 28, chromeHeight = 28;
    juce::String pendingText; // copied from the processor by the window
    bool hasPluginEditor = false;
    /** Docks a plug-in's editor in the view (the browser hides) and remembers its name. */
    void setPluginEditor (std::unique_ptr<juce::Component> editor, const juce::String& name);
    /** Removes and deletes the plug-in's editor (before its instance goes) and shows the browser. */
    void clearPluginEditor ();
    juce::Component* getPluginEditor () const noexcept { return pluginEditor.get (); }
    /** The plug-in editor's own size when it was docked (the view may show it smaller). */
    juce::Point<int> getPluginEditorSize () const noexcept { return pluginEditorSize; }
    const juce::String& getPluginEditorName () const noexcept { return pluginEditorName; }

    /** The plug-in's editor floating in a window of its own. The floating window is sent behind the main window while
       the pointer is over it, and raised again when the pointer leaves. */
    void openFloatingWindow (std::unique_ptr<juce::Component> window);
    juce::Component* getFloatingWindow () const noexcept { return floatingWindow.get (); }
    bool isFloating () const noexcept { return floatingWindow != nullptr; }
    void destroyFloatingWindow ();
    void hideFloatingWindow ();
    void restoreFloatingWindow ();
    /** Puts the floating window directly behind the given window, without activating it. */
    void sendFloatingWindowBehind (juce::Component& mainWindow);
    /** Raises the floating window above the main window again. */
    void raiseFloatingWindow (juce::Component& mainWindow);
    bool floatingSentBack = false, floatingPinned = false, floatingHidden = false;

    /** The synth browser reads the scanner's list again (through browserEntries). */
    void rebuildBrowserList ();
    std::function<std::vector<PluginScanner::PluginEntry> ()> browserEntries;
    /** While it answers true the view says a scan runs. */
    std::function<bool ()> scanRunning;
    SynthBrowser browser;
    int getBrowserRebuilds () const noexcept { return browserRebuilds; }
    int viewValue = 0; // the mapping strip's view choice

    // What the view reports; its controls come with the real view.
    std::function<void ()> onShowSynthMenu, onScanMenu, onUnload, onUnloadForward, onQuickStart, onFitWindow;
    std::function<void ()> onDragStart, onDragEnd, onSwitchSynth, onMpeGuide, onCheckMpe, onMappingChanged;
    std::function<void (int dx, int dy)> onDragMove;
    std::function<void (const juce::File&)> onLoadFile;
    /** A right click on a synth in the browser (its name). */
    std::function<void (const juce::String&)> onSynthColumnMenu;
    std::function<std::unique_ptr<juce::Component> ()> onCreateEditor;
    std::function<void (int parameter, float value)> onMappingValue;

private:
    void restackFloatingWindow (juce::Component& mainWindow, bool behind);
    std::unique_ptr<juce::Component> floatingWindow, pluginEditor;
    juce::String pluginEditorName;
    juce::Point<int> pluginEditorSize;
    bool draggingWindow = false;
    int browserRebuilds = 0;
};

/** Stand-in: the automation side panel waits for the mapping strip. */
class AutomationSidePanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    std::function<float ()> pulseLevel;
    std::array<juce::Component*, 4> synthSideControls{};
    std::function<void ()> onLayoutRequest;
};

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
