#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace juce
{
class AudioProcessor;
}

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class HostedPluginEditor;

/** The effects mixer floating over the window: the four effect slots after the instrument and
    the MIDI generator slot before it, each with its plug-in's name, its editor, Load…, remove and
    bypass, and for the effects their mix and gain; the master level; and a place for the synth
    side controls. It edits the processor's effect chain, whose loads finish on the message
    thread; a plug-in's editor window closes before the chain lets go of its plug-in. Its poll
    rests while it is hidden and its next paint starts it. Message thread. */
class FxMixerPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int numRows = 5; // four effects, then the generator

    explicit FxMixerPanel (QuirkstaveAudioProcessor& p);
    ~FxMixerPanel () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Effect rows shown: up to the last loaded slot and one empty one after it (all four once the
        fourth is loaded; 1 with none). */
    static int visibleSlotRows (const std::array<bool, 4>& loaded) noexcept;
    int visibleSlotRows () const;
    /** (44 x rows + 247) x the UI scale, plus 30 per extra row. */
    int preferredHeight () const;
    int extraRows = 0;
    void setSynthView (HostedPluginEditor* v) noexcept { synthView = v; }
    std::function<float ()> pulseLevel;
    std::array<juce::Component*, 4> synthSideControls{};
    /** Lets go of the synth side controls it holds (slots emptied, children removed). */
    void releaseSynthControls ();

    /** Loads a plug-in file into effect slot 0..3, or the generator (4); a generator that loads
        opens its editor. */
    void loadIntoRow (int row, const juce::File& file);
    void unloadRow (int row);
    void toggleBypass (int row);
    /** Opens the row's plug-in editor in a window of its own (raised when it is open already);
        false, with a status, when the row is empty or its plug-in has no editor. */
    bool openSlotEditor (int row);
    bool openMidiGenEditor () { return openSlotEditor (numRows - 1); }
    void closeSlotEditor (int row);
    bool isSlotEditorOpen (int row) const noexcept;
    juce::Component* getSlotEditorWindow (int row) const noexcept;
    /** The name a row shows: its plug-in's, or "Empty". */
    juce::String rowName (int row) const;
    bool isRowBypassed (int row) const;
    const juce::String& getStatus () const noexcept { return status; }
    /** Sets the status line, shown for statusShowMs from now (its status time). */
    void showStatus (const juce::String& text);
    juce::uint32 getStatusTime () const noexcept { return statusTime; }
    static constexpr juce::uint32 statusShowMs = 4000;
    /** The latest status time of any mixer in the process. Message thread. */
    static juce::uint32 latestStatusTime () noexcept;
    /** The latest status time after a status set at now: now, unless now lies within the 1000 ms
        before latest (a clock read a little earlier does not move it back). */
    static juce::uint32 nextLatestStatusTime (juce::uint32 latest, juce::uint32 now) noexcept;

    std::function<void ()> onClose, onShowSynth;
    std::function<void (int x, int y)> onMoved, onMoveEnded;
    std::function<void (int parameter, const juce::String& name)> onMapToLane;
    /** An effect row's menu (right click): "Automate Mix in Expression Lane", "Open Editor",
        "Enable", "Bypass", "Move Up", "Move Down", "Replace...", "Remove". */
    juce::PopupMenu slotMenu (int slot) const;
    void applySlotMenuChoice (int slot, int item);
    /** The mappable parameter that automates a slot's mix (mapping it to the first free one
        first); -1 when none is free. Its lane opens through onMapToLane. */
    int automateSlotMix (int slot);
    /** Replaces the asynchronous menus in tests: given the menu and what to do with its result. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuLauncher;
    /** When set, Load… asks here instead of opening a file dialog (row, then the handler). */
    std::function<void (int, std::function<void (const juce::File&)>)> chooserOverride;

    struct Row
    {
        juce::TextButton load{juce::String::fromUTF8 ("Load\xe2\x80\xa6")}, remove{"x"}, bypass{"Byp"}, editor{"Edit"};
        /** Effects only: the wet share (0..1) and the level after the effect (linear, 0..2). */
        juce::Slider mix{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox},
            gain{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    };
    std::array<Row, numRows> rows;
    juce::TextButton closeButton{"x"};
    juce::Slider master{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};

private:
    void timerCallback () override;
    juce::Rectangle<int> rowArea (int row) const;
    void chooseFileFor (int row);
    void followSlotValues ();
    juce::AudioProcessor* rowPlugin (int row) const;

    QuirkstaveAudioProcessor* processor;
    HostedPluginEditor* synthView = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String status;
    juce::uint32 statusTime = 0;
    juce::Point<int> dragStart, dragStartScreen;
    bool draggingPanel = false;
    int shownVersion = -1;
    std::array<std::unique_ptr<juce::Component>, numRows> editorWindows;
};

} // namespace quirkstave
