#pragma once

#include "gui/kit/VoiceStyle.h"
#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "tools/timing/Groove.h"

namespace quirkstave
{

/** Title, a blank line, "Lowest:  " + lowest, "Highest:  " + highest, a blank line and the extra
    text: the knob tooltips of the Groove panel. Pure. */
juce::String composeGrooveTooltip (const juce::String& title, const juce::String& lowest, const juce::String& highest,
                                   const juce::String& extra);

/** The "Groove" panel: SWING, TIGHTEN, ACCENT and TAIL knobs, the step pairs and the scope. It
    grooves nothing itself: every change calls onChange and the roll previews; Keep live
    (onApply, also Return), Bake (onBake) and Cancel (onCancel, also Escape and the close glyph)
    end the edit. Message thread. */
class GrooveDialog : public ToolDialog, public juce::TooltipClient
{
public:
    GrooveDialog ();
    ~GrooveDialog () override;

    GrooveSettings settings;
    bool hasNotes = true, hasSelection = false, hasChops = false, applyToSelection = false;
    juce::String selectionLabel;
    std::function<void (bool)> onScopeChange;
    std::function<void (const GrooveSettings&)> onChange;
    /** "Bake" (onApply is "Keep live", or "Apply" on a selection). */
    std::function<void ()> onBake;

    ToolWindowHistory<GrooveSettings> history;

    enum Knob
    {
        none = -1,
        swingKnob,
        tightenKnob,
        accentKnob,
        tailKnob
    };

    /** A history step pending (unless the history is putting a value back), the preview, a repaint. */
    void settingsChanged ();

    /** The knob's value, its 0..1 position on the dial and the dial's reference position. */
    float knobValue (int knob) const noexcept;
    static float knobPosition (int knob, float value) noexcept;
    static float knobReference (int knob) noexcept;
    /** A drag of d logical units upwards from a value: the step, clamp and detent of each knob. */
    static float draggedValue (int knob, float startValue, float d) noexcept;
    /** "+25%", "-40%", "0%" (TIGHTEN never shows a sign). */
    static juce::String valueText (int knob, float value);
    /** "≈ MPC 66.7", or "straight" near zero. */
    static juce::String mpcText (float swing);

    // The layout in logical units, as layOut leaves it.
    juce::Rectangle<float> closeRect, cancelRect, bakeRect, primaryRect, scopePill, pairsPill;
    juce::Rectangle<float> knobRects[4];
    void layOut ();
    /** Bake is drawn and clickable (not when applying to a selection). */
    bool bakeShown () const noexcept { return ! (hasSelection && applyToSelection); }
    int knobAt (juce::Point<float> logical) const noexcept;

    bool stepHistory (bool redo) override;
    juce::String getTooltip () override;
    juce::String tooltipAt (juce::Point<float> logical) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    juce::Point<float> logical (juce::Point<int> pixels) const;
    void setKnobValue (int knob, float value) noexcept;

    int draggedKnob = none;
    float dragStartY = 0.0f, dragStartValue = 0.0f;
    bool movingWindow = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Point<float> pointer{-1.0f, -1.0f};
    VoiceStyle::TipLnF tipLook;
    juce::TooltipWindow tooltipWindow{this, 450};
};

} // namespace quirkstave
