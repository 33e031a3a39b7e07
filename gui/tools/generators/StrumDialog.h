#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"

#include <array>

namespace quirkstave
{

/** The "Strum Generator" window: direction, amount, end mode, seed and a timing curve. It strums
    nothing itself: every change calls onPreview and the roll strums its copies of the notes with
    these settings. Message thread. */
class StrumDialog : public ToolDialog
{
public:
    StrumDialog ();
    ~StrumDialog () override;

    int direction = 0; // 0 Up, 1 Down, 2 Random
    int endMode = 0;   // 0 Maintain, 1 Extend
    double amountBeats = 0.125;
    bool amountFromSlider = false;
    double tempoBpm = 120.0;
    int seed = 42;
    int curvePreset = 0;

    struct HistSnap
    {
        int direction = 0, endMode = 0;
        double amountBeats = 0.125;
        bool amountFromSlider = false;
        int seed = 42;
        std::vector<AutomationPoint> curve;
        int curvePreset = 0;
    };
    ToolWindowHistory<HistSnap> history;

    WaveformCanvas curveCanvas;
    std::array<WaveformIconButton, 3> curveButtons;
    juce::Label amountLabel, amountReadout;
    juce::Slider amountSlider;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    /** The amount in milliseconds (or seconds) at tempoBpm. */
    void updateAmountReadout ();
    void selectCurvePreset (int preset);
    /** The timing curve as the strum reads it. */
    PitchCurve curveAsPitchPoints () const;
    /** The preset's curve (0 even, 1 slow start, 2 fast start). */
    static std::vector<AutomationPoint> presetCurve (int preset);

    bool stepHistory (bool redo) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    // The layout as resized left it, for paint and the presses.
    std::vector<juce::Rectangle<int>> directionSegments, chipCells, endModePills;
    juce::Rectangle<int> chipRow, endModeLabel, directionLabel;
    int separatorY[3] = {0, 0, 0};

    static constexpr double chipBeats[6] = {0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0};

private:
    void changedSetting ();
    void restore (const HistSnap&);

    PitchPointSliderLookAndFeel sliderLookAndFeel;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

} // namespace quirkstave
