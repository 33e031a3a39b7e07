#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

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
    static StandaloneHolder* get () noexcept;
    static void set (StandaloneHolder* holder) noexcept;
};

/** The views of the window that later work fills in. Each keeps the members the window uses of
    it, paints a quiet placeholder and does nothing else. Message thread. */

/** The update banner: hidden; no update check runs yet. */
struct UpdateBanner : juce::Component {};

/** Starts the update check once per process. No update service exists yet: it only remembers
    that it was asked. Message thread. */
void startUpdateCheckOnce ();
bool updateCheckStarted () noexcept;

/** Game-controller input, one per process. No controller is read yet: it keeps its callback
    and whether it was started. Message thread. */
class GamepadManager
{
public:
    static GamepadManager& instance ();
    std::function<void (int control, float value)> callback;
    void start () { running = true; }
    void stop () { running = false; }
    bool isRunning () const noexcept { return running; }

private:
    bool running = false;
};

/** The synth view (hosted plug-in editor and synth browser). */
class HostedPluginEditor : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    /** Room kept around the plug-in editor; the layout keeps it at the scaled chrome size. */
    int chromeWidth = 28, chromeHeight = 28;
    juce::String pendingText; // copied from the processor by the window
    void destroyFloatingWindow () { floatingWindowOpen = false; }
    void clearPluginEditor () { hasPluginEditor = false; }
    void hideFloatingWindow () {}
    void restoreFloatingWindow () {}
    bool floatingWindowOpen = false, hasPluginEditor = false;
    std::function<void ()> onShowSynthMenu;
    std::function<void (const juce::File&)> onLoadFile;
};

/** The effects mixer panel, floating over the window. */
class FxMixerPanel : public juce::Component
{
public:
    explicit FxMixerPanel (QuirkstaveAudioProcessor& p) : processor (&p) {}
    void paint (juce::Graphics&) override;
    int getPreferredHeight () const noexcept { return 260; }
    void setSynthView (HostedPluginEditor* v) noexcept { synthView = v; }
    std::function<float ()> pulseLevel;
    std::array<juce::Component*, 4> synthSideControls{};
    /** Lets go of the synth side controls it holds (slots emptied, children removed). */
    void dropSideControls ();
    // What the panel reports; its controls come with the real mixer.
    std::function<void ()> onClose, onShowSynth;
    std::function<void (int x, int y)> onMoved, onMoveEnded;

private:
    QuirkstaveAudioProcessor* processor;
    HostedPluginEditor* synthView = nullptr;
};

class AutomationSidePanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    std::function<float ()> pulseLevel;
    std::array<juce::Component*, 4> synthSideControls{};
    std::function<void ()> onLayoutRequest;
};

/** The parameter-mapping strip above the synth view. */
class ParamMappingStrip : public juce::Component, private juce::Timer
{
public:
    ParamMappingStrip ();
    ~ParamMappingStrip () override { stopTimer (); }
    void setProcessor (QuirkstaveAudioProcessor* p) { processor = p, refreshParameters (); }
    void refreshParameters () { ++refreshCount; }
    int getRefreshCount () const noexcept { return refreshCount; }
    void stopPulse () { stopTimer (); }
    /** The four synth side controls, which live in the automation panel or the mixer. */
    std::array<juce::Component*, 4> getSideControls () noexcept;
    /** The strip's automation switch: the automation side panel shows while it is on. */
    bool automationOn = false;
    /** The side controls moved: the strip lays itself out again. */
    void markControlsMoved () { ++controlMoves, resized (); }
    int getControlMoves () const noexcept { return controlMoves; }

private:
    void timerCallback () override {}
    QuirkstaveAudioProcessor* processor = nullptr;
    int refreshCount = 0, controlMoves = 0;
    std::array<juce::Component, 4> sideControls;
};

/** The four built-in instrument panels and the shell that shows one of them. */
class BuiltInInstrumentPanel : public juce::Component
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
struct BuiltInSynthPanel : BuiltInInstrumentPanel { BuiltInSynthPanel () : BuiltInInstrumentPanel ("Synth") {} };
struct BuiltInSamplerPanel : BuiltInInstrumentPanel { BuiltInSamplerPanel () : BuiltInInstrumentPanel ("Sampler") {} };
struct BuiltInSoundFontPanel : BuiltInInstrumentPanel { BuiltInSoundFontPanel () : BuiltInInstrumentPanel ("SoundFont") {} };
struct BuiltInKitPanel : BuiltInInstrumentPanel { BuiltInKitPanel () : BuiltInInstrumentPanel ("Kit") {} };

class BuiltInSynthShell : public juce::Component
{
public:
    BuiltInSynthShell (BuiltInSynthPanel&, BuiltInSamplerPanel&, BuiltInSoundFontPanel&, BuiltInKitPanel&);
    void resized () override;
    void showTab (int index);
    int getCurrentTab () const noexcept { return currentTab; }

private:
    std::array<BuiltInInstrumentPanel*, 4> panels;
    int currentTab = 0;
};

} // namespace quirkstave
