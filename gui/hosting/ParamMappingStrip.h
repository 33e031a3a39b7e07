#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace juce
{
class AudioProcessor;
}

namespace quirkstave
{
class QuirkstaveAudioProcessor;

/** The strip above the synth view: the instrument's name, its MPE verdict as a coloured badge
    (clicked, the full advice), and the controls for the instrument: Automation, New Synth, Check
    MPE, MIDI Out, Reset Size and Detach / Re-dock. With no name the controls are hidden.

    It also owns the four synth side controls that map the 128 host parameters ("Param 1".."Param
    128") onto the synth's or an effect's parameters: the slot chooser, Learn, remove ("X") and the
    automation help ("?"); they show in the automation side panel or the mixer. Learn takes the
    chosen slot, or the first free one when the chosen one is mapped, and binds it to the first
    parameter of the hosted synth or an effect that moves within ten seconds. Message thread. */
class ParamMappingStrip : public juce::Component, private juce::Timer
{
public:
    /** The verdict's levels: 0 ready, 1 needs setting up, 2 no MPE, 3 unknown. */
    static juce::Colour levelColour (int level) noexcept;

    ParamMappingStrip ();
    ~ParamMappingStrip () override;

    void setProcessor (QuirkstaveAudioProcessor* p);
    /** Reads the 128 slot labels again: "Param N", or "Param N: target" while mapped. */
    void refreshParameters ();
    int getRefreshCount () const noexcept { return refreshCount; }
    void stopPulse () { stopLearn ({}); }

    static constexpr int numSlots = 128;
    static constexpr int learnSeconds = 10;
    /** The slot the chooser shows (0..127). */
    int getSelectedSlot () const noexcept { return selectedSlot; }
    void selectSlot (int slot);
    /** Arms Learn (see above); false with a status when there is no free slot or nothing to learn from. */
    bool startLearn ();
    bool isLearning () const noexcept { return learnSlot >= 0; }
    int getLearnSlot () const noexcept { return learnSlot; }
    /** One look for a moved parameter (the strip's timer does it ten times a second). */
    void pollLearn (juce::uint32 nowMs);
    /** Removes the chosen slot's mapping. */
    void clearSelectedMapping ();
    /** "Bound: <name>", "Learning...", and so on; empty when there is nothing to say. */
    const juce::String& getStatus () const noexcept { return status; }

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
    /** The strip's automation switch: the automation side panel shows while it is on. Its button
        reports the change through onViewChanged (1 on, 0 off). */
    bool automationOn = false;
    void setAutomationOn (bool on);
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

    juce::TextButton automationButton{"Automation"}, newSynthButton{"New Synth"}, checkMpeButton{"Check MPE"},
        midiButton{"MIDI Out"}, fitButton{"Reset Size"}, detachButton{"Detach"};
    /** The four synth side controls, in their order. */
    juce::ComboBox slotBox;
    juce::TextButton learnButton{"Learn"}, clearButton{"X"}, learnHelpButton{"?"};

private:
    /** What Learn watches: the hosted synth (slot -1) or an effect slot's plug-in, with the values
        its parameters had when Learn started. */
    struct LearnSource
    {
        int fxSlot = -1;
        juce::AudioProcessor* plugin = nullptr;
        std::vector<float> values;
    };
    void timerCallback () override;
    std::array<juce::TextButton*, 6> buttons () noexcept;
    std::vector<LearnSource> currentSources () const;
    void stopLearn (const juce::String& why);
    void setStatus (const juce::String& text);

    QuirkstaveAudioProcessor* processor = nullptr;
    int refreshCount = 0, controlMoves = 0;
    int selectedSlot = 0, learnSlot = -1;
    juce::uint32 learnUntil = 0;
    std::vector<LearnSource> learnSources;
    juce::String status;
    juce::String synthName, verdictText;
    int verdictLevel = 3;
    bool floating = false;
    juce::Rectangle<int> badge, statusBox;
};

} // namespace quirkstave
