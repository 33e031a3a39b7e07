#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{
class QuirkstaveAudioProcessor;

/** The strip above the synth view: the instrument's name, its MPE verdict as a coloured badge
    (clicked, the full advice), and the controls for the instrument: New Synth, Check MPE, MIDI
    Out, Reset Size and Detach / Re-dock. With no name the controls are hidden. Message thread. */
class ParamMappingStrip : public juce::Component, private juce::Timer
{
public:
    /** The verdict's levels: 0 ready, 1 needs setting up, 2 no MPE, 3 unknown. */
    static juce::Colour levelColour (int level) noexcept;

    ParamMappingStrip ();
    ~ParamMappingStrip () override;

    void setProcessor (QuirkstaveAudioProcessor* p) { processor = p, refreshParameters (); }
    /** Stand-in: the 128 parameter slots wait for the mapping strip's slots; this counts the asks. */
    void refreshParameters () { ++refreshCount; }
    int getRefreshCount () const noexcept { return refreshCount; }
    void stopPulse () { stopTimer (); }

    /** The header: name, verdict text and its level (clamped to 0..3). */
    void setSynthInfo (const juce::String& name, const juce::String& verdict, int level);
    const juce::String& getSynthName () const noexcept { return synthName; }
    const juce::String& getVerdict () const noexcept { return verdictText; }
    int getVerdictLevel () const noexcept { return verdictLevel; }
    /** Whether the instrument floats in its own window: the Detach button then reads "Re-dock". */
    void setFloating (bool isFloating);
    bool isFloating () const noexcept { return floating; }

    /** The four synth side controls, which live in the automation panel or the mixer. */
    std::array<juce::Component*, 4> getSideControls () noexcept;
    /** The strip's automation switch: the automation side panel shows while it is on. */
    bool automationOn = false;
    /** The side controls moved: the strip lays itself out again. */
    void markControlsMoved () { ++controlMoves, resized (); }
    int getControlMoves () const noexcept { return controlMoves; }

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Where the verdict badge was laid out (for clicks and tests). */
    juce::Rectangle<int> getBadgeBounds () const noexcept { return badge; }

    std::function<void (const juce::String& title, const juce::String& text)> onGuide;
    std::function<void ()> onMidiSettings, onSwitchSynth, onCheckMpe, onMixer, onAutomationHelp, onDetach, onFit;
    std::function<void (int value)> onViewChanged;

    juce::TextButton newSynthButton{"New Synth"}, checkMpeButton{"Check MPE"}, midiButton{"MIDI Out"},
        fitButton{"Reset Size"}, detachButton{"Detach"};

private:
    void timerCallback () override {}
    std::array<juce::TextButton*, 5> buttons () noexcept;

    QuirkstaveAudioProcessor* processor = nullptr;
    int refreshCount = 0, controlMoves = 0;
    std::array<juce::Component, 4> sideControls;
    juce::String synthName, verdictText;
    int verdictLevel = 3;
    bool floating = false;
    juce::Rectangle<int> badge;
};

} // namespace quirkstave
