#pragma once

#include "gui/tools/kit/GeneratorWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** "Custom Pitch Division": the number of equal steps per octave, typed, with a live readout and
    a hint that turns red outside 2..128. It covers its parent, consumes every key and hands the
    number back once (-1 for Cancel, Escape or a press outside the panel). Message thread. */
class PitchDivisionDialog : public juce::Component
{
public:
    explicit PitchDivisionDialog (int currentDivision);
    ~PitchDivisionDialog () override;

    std::function<void (int)> onResult;
    juce::TextEditor field;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    void focusEditor ();
    /** The field read as a leading integer, 0 when empty. */
    int currentValue () const;
    /** Closes once: removed from the parent now, deleted on the message loop by its owner. */
    void finish (int result);
    bool isFinished () const noexcept { return finished; }

    /** The panel and its rows for the current size and scale. */
    struct Layout
    {
        juce::Rectangle<float> panel, title, prompt, labelRow, fieldRow, hint, buttons;
        float buttonWidth = 0, buttonHeight = 0, fieldHeight = 0;
    };
    Layout computeLayout () const;

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged () override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized () override;
    void parentSizeChanged () override;

private:
    bool finished = false;
};

} // namespace quirkstave
