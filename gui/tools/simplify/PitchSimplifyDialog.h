#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "tools/simplify/PitchSimplify.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

/** The "SIMPLIFY PITCH" panel: one PitchSimplifySettings edited with pills, chips and sliders, the
    counts and error of the roll's current preview, and the callbacks for each change, Apply and
    Cancel. It never touches notes. Message thread. */
class PitchSimplifyDialog : public ToolDialog
{
public:
    PitchSimplifyDialog ();
    ~PitchSimplifyDialog () override;

    PitchSimplifySettings settings;
    int timeSnapIndex = 0;
    double reachFraction = 0.5;
    int noteCount = 0, pointsBefore = 0, pointsAfter = 0;
    double maxErrorCents = 0.0, rmsErrorCents = 0.0;
    double edoStepSize = 1.0;
    bool edoSteps = false;
    /** Called after each change (onApply and onCancel are the tool window's). */
    std::function<void ()> onChange;

    /** Whether ADVANCED is open; it outlives the panel, so the next one opens the same way. */
    static bool advancedOpen;

    /** 308 s with ADVANCED open, else 216 s, rounded up. */
    static int preferredHeight ();
    static constexpr double snapGrids[6] = {0.25, 0.125, 0.25, 0.5, 1.0, 2.0};

    void applySnapChoice ();
    /** The time-snap pill and reach from remembered settings. */
    void syncSnapControls ();
    /** The quantize pill of the step: 0 off, -1 when no pill has it. */
    int quantizeIndex () const;
    juce::String stepLabel (int index) const;
    int quantizePillCount () const { return edoSteps ? 3 : 5; }
    double quantizeStepOf (int index) const;
    void notifyChanged ();
    /** "Quantize semi (levels) · Time snap 1/16, reach 0.125" */
    juce::String advancedSummary () const;
    /** "2.5¢ tolerance" */
    juce::String toleranceText () const;

    // Hit rectangles, laid out for the current width, scale and ADVANCED state.
    juce::Rectangle<float> closeRect, applyRect, cancelRect, curveFitRect, levelsRect, advancedRect, strengthRect,
        reachRect;
    std::vector<juce::Rectangle<float>> modePills, presetPills, quantizePills, snapPills;
    void layout ();

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void valueFromX (float x);
    int dragMode = 0;
    bool panelDragging = false;
    juce::Point<int> pressScreen, panelAtPress;
};

} // namespace quirkstave
