#pragma once

#include "tools/timing/AdjustTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

/** The panel's number field: Up and Down step the value; everything else is the text editor's.
    Message thread. */
class AdjField : public juce::TextEditor
{
public:
    AdjField ();
    ~AdjField () override;

    std::function<void (int)> onStep;

    bool keyPressed (const juce::KeyPress&) override;
};

/** The ADJUST TIMING panel over the roll: it covers the whole roll (dimmed), so every click and
    key while it is open reaches it and nothing behind reacts. It edits the settings it is given
    and asks for a preview after every change; Apply, Cancel and the steps go through the
    callbacks, whose owner computes, previews and closes. Message thread. */
class AdjustTimingPanel : public juce::Component
{
public:
    AdjustTimingPanel (AdjustTimingSettings& edited, std::function<AdjustTimingContext ()> readContext);
    ~AdjustTimingPanel () override;

    AdjustTimingSettings& settings;
    std::function<AdjustTimingContext ()> context;
    AdjustTimingTarget target = AdjustTimingTarget::notes;
    /** Notes (notes target) or points worked on. */
    int count = 0;
    /** The red and the amber message lines. */
    juce::String error, info;
    /** The earliest start and the latest end of the notes worked on, for the Move-to default. */
    double earliestStart = 0.0, latestEnd = 0.0;
    /** The drag offset from the default place; kept by the owner between openings. */
    juce::Point<float> offset;

    std::function<void ()> onPreview;
    std::function<void (bool)> onClose; // true: apply
    std::function<void (int)> onStep;
    /** Every move, handed to what lies under the panel; true when that took it (the cursor it
        gives is set). */
    std::function<bool (juce::Point<float>)> onMoveBeside;

    AdjField adjustTimingField;

    /** The field's input rules and text from the settings, without a change notification. */
    void refreshAdjustTimingField ();
    /** The Move-to default: the earliest start, or with End only on notes the latest end. */
    juce::String defaultPositionText () const;
    /** "= -10 ms  /  -19.2 ticks  at 120 BPM.  Negative = earlier." */
    juce::String conversionLine () const;

    /** A click at a point of the roll (this component's coordinates); true: consumed (always). */
    bool handleAdjustTimingClick (juce::Point<float> at);

    // The layout of the last paint (or layOut), in pixels; rows not shown are empty.
    juce::Rectangle<float> panel, dragArea, closeBox, minusBox, plusBox, fieldBox, cancelButton, applyButton;
    std::vector<juce::Rectangle<float>> modePills, unitPills, movesPills, formatPills;
    void layOut ();

    /** The panel's whole picture over the dimmed roll. */
    void drawAdjustTimingPanel (juce::Graphics&);

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void changed ();
    void focusFieldSoon ();

    bool dragging = false;
    juce::Point<float> pressAt, offsetAtPress, pointer{-1.0f, -1.0f};
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace quirkstave
