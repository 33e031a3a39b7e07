#pragma once

#include "gui/kit/VoiceStyle.h"
#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "tools/timing/Quantize.h"

#include <array>

namespace quirkstave
{

/** The "Quantize" panel: grids, tuplets, anchor and two strength knobs. It quantizes nothing
    itself: every change calls onChange and the roll previews its copy of the selected
    notes; Apply (also Return, and Q through the roll) and Cancel (also Escape and the close glyph)
    go through onApply and onCancel. Message thread. */
class QuantizeDialog : public ToolDialog, public juce::TooltipClient
{
public:
    QuantizeDialog ();
    ~QuantizeDialog () override;

    QuantizeSettings settings;
    /** The divisions the last preview used; the roll writes them, a ring shows them under "Auto". */
    int shownStartDivision = 4, shownEndDivision = 4;
    std::function<void (const QuantizeSettings&)> onChange;

    ToolWindowHistory<QuantizeSettings> history;

    /** Every edit of a pill or knob: a history step pending, the preview, a repaint. */
    void settingsChanged ();

    static const juce::StringArray gridLabels, tupletLabels, anchorLabels;
    /** The lit pill of a grid row (the chosen division, or "Auto") and the ringed one (what Auto
        picked, or -1). */
    static int selectedGridPill (bool infer, int division) noexcept;
    static int ringedGridPill (bool infer, int picked) noexcept;
    int selectedAnchorPill () const noexcept;

    // The layout in logical units (the size divided by the scale), as layOut leaves it.
    juce::Rectangle<float> closeRect, cancelRect, applyRect, startKnob, endKnob;
    std::vector<juce::Rectangle<float>> startPills, endPills, tupletPills, anchorPills;
    float tupletX = 0.0f;
    void layOut ();

    bool stepHistory (bool redo) override;
    juce::String getTooltip () override;
    juce::String tooltipAt (juce::Point<float> logical) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    juce::Point<float> logical (juce::Point<int> pixels) const;

    int draggedKnob = 0; // 0 none, 1 START, 2 END
    float dragStartY = 0.0f, dragStartValue = 0.0f;
    bool movingWindow = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Point<float> pointer{-1.0f, -1.0f};
    VoiceStyle::TipLnF tipLook;
    juce::TooltipWindow tooltipWindow{this, 450};
};

} // namespace quirkstave
