#pragma once

#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The pill over selected notes while the Expression panel is open: "Add ..." or "Move ..." them
    into the shape of the panel's lane. Acts on mouse-down. Message thread. */
class ExprAddChip : public juce::Component
{
public:
    ExprAddChip (const juce::String& label, juce::Colour colour);
    ~ExprAddChip () override;

    std::function<void ()> onClick;
    juce::String label;
    juce::Colour colour;
    bool hovered = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

/** The strip after a cut through shaped notes: each piece keeps its slice of the shape ("Split")
    or takes the whole shape ("Whole each"). It leaves by itself 7 s after it shows, 4 s after
    the last choice. Message thread. */
class ExprCutChip : public juce::Component, private juce::Timer
{
public:
    explicit ExprCutChip (int mode);
    ~ExprCutChip () override;

    int mode = 0;
    bool hoveredTick = false;
    std::function<void (int)> onModeChosen;
    std::function<void ()> onDismiss;

    juce::Rectangle<float> labelArea () const;
    juce::Rectangle<float> tickBox () const;
    juce::Rectangle<float> buttonArea (int index) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback () override;
};

/** One entry of the group menu: the group's name, lane and size beside a preview of its shape. */
class GroupMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    GroupMenuItem (const juce::String& title, PitchCurve shapePoints, juce::Colour colour, bool replaceMode);
    ~GroupMenuItem () override;

    juce::String title;
    PitchCurve shapePoints;
    juce::Colour colour;
    bool replaceMode = false;

    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
};

} // namespace quirkstave
