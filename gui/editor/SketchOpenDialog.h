#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The in-window question after a sketch file was read for opening: which parts to load
    (everything, the notes only, the synth only) and whether to add the notes to the roll and keep
    the current look. A dimmed backdrop over the whole editor with a centred panel; it delivers
    exactly one choice and swallows every key while it shows. Message thread. */
class SketchOpenDialog : public juce::Component
{
public:
    enum class Choice
    {
        Cancel = 0,
        Everything = 1,
        MidiOnly = 2,
        SynthOnly = 3
    };

    explicit SketchOpenDialog (const juce::String& name);
    ~SketchOpenDialog () override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged () override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::function<void (Choice)> onResult;
    bool addToRoll = false, keepLook = false;
    const juce::String sketchName;
    int hoverIndex = -1; // 0..2 a card, 3 Cancel, 4 and 5 the toggles
    bool decided = false;

    /** What the partial load gets for a choice other than Cancel. */
    struct LoadParts
    {
        bool includeNotes = true, includeSynth = true, addToRoll = false, keepLook = false;
    };
    LoadParts loadPartsFor (Choice choice) const noexcept;

    // Geometry in component coordinates at the current interface scale.
    juce::Rectangle<float> panelBounds () const;
    juce::Rectangle<float> choiceBounds (int card) const;
    juce::Rectangle<float> toggleBounds (int toggle) const;
    juce::Rectangle<float> cancelBounds () const;

private:
    void deliver (Choice choice);
    int hitIndex (juce::Point<float> p) const;

    JUCE_DECLARE_NON_COPYABLE (SketchOpenDialog)
};

} // namespace quirkstave
