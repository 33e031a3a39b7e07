#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The "Simplify Pitch Points" panel: how many points a lane or automation curve keeps. The roll
    reduces the curve in onChange and writes it live; the panel holds no curve. Message thread. */
class SimplifyDialog : public ToolDialog
{
public:
    SimplifyDialog ();
    ~SimplifyDialog () override;

    int targetPoints = 8;
    int maxPoints = 64;
    int noteCount = 0, totalPoints = 0;
    bool removeBeziers = false, roundToSemitone = false;
    /** Called with targetPoints after every change, a toggle's too. */
    std::function<void (int)> onChange;

    /** The target a pointer at x sets; reports and repaints when it moves. */
    void setTargetFromX (float x);
    /** The summary line: "12 points across 3 notes" or "5 points on 1 note". */
    juce::String summaryText () const;

    // Hit rectangles, laid out for the current width and scale.
    juce::Rectangle<float> closeRect, sliderRect, beziersRect, semitoneRect, applyRect, cancelRect;
    void layout ();

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    bool sliderDragging = false, panelDragging = false;
    juce::Point<int> pressScreen, panelAtPress;
};

} // namespace quirkstave
