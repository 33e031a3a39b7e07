#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"
#include "tools/generators/Ramp.h"

#include <array>
#include <cstdint>

namespace quirkstave
{

/** The "Ramp Generator" window: a shape drawn or picked, depth, time, Start or End, Extend MIDI
    and random depth. Every change calls onPreview with the ramp placed into the preview note;
    the roll re-applies getSettings to its copies of the notes. Its own history
    records a step at most every 100 ms, never while a button is held. Message thread. */
class RampDialog : public ToolDialog, private juce::Timer
{
public:
    RampDialog ();
    ~RampDialog () override;

    // This window's preview carries the placed ramp; it hides the tool protocol's nullary one.
    std::function<void (std::vector<PitchPoint>)> onPreview;
    void detachFromOwner () override;
    double previewLength = 4.0; // beats
    double previewOffset = 0.0; // semitones
    double tempoBpm = 120.0;
    double time = 0.25; // beats

    int shapeIndex = 0;
    bool freeTime = false, extend = false, atEnd = false, randomDepth = false;
    std::uint32_t seed = 0;

    struct HistSnap
    {
        std::vector<AutomationPoint> points;
        double depth = 7.0, time = 0.25;
        bool freeTime = false, extend = false, atEnd = false, randomDepth = false;
        std::uint32_t seed = 0;
        int shapeIndex = -1;
        bool operator== (const HistSnap&) const noexcept;
    };
    std::vector<HistSnap> undoStack, redoStack;

    WaveformCanvas canvas;
    std::array<WaveformIconButton, 5> shapeButtons;
    juce::Label depthLabel, depthReadout, timeLabel, timeReadout;
    juce::Slider depthSlider, timeSlider;
    GlowButton applyButton, cancelButton;

    RampSettings getSettings () const;
    /** The ramp placed into the preview note, handed to onPreview (nothing when it is unset). */
    void updatePreview ();
    void updateTimeReadout ();
    /** One step from one stack onto the other; false when there is none. */
    bool stepHistory (std::vector<HistSnap>& from, std::vector<HistSnap>& to);
    bool stepHistory (bool redo) override;
    /** Records a pending change (the 100 ms timer does it). */
    void recordHistory ();
    /** Whether any mouse button is held; tests replace it. */
    std::function<bool ()> anyMouseButtonDown = []
    { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };

    static std::vector<AutomationPoint> shapeCurve (int index);
    static constexpr double chipBeats[7] = {-1.0, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0}; // FREE first

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    // Layout, as resized leaves it.
    struct HeaderLayout
    {
        juce::String quickText;
        juce::Rectangle<float> titleRect, quickRect, hintRect;
        float contentTop = 0.0f, dragHeight = 40.0f;
    };
    static HeaderLayout layoutHeader (int width, float s);
    std::array<juce::Rectangle<float>, 7> chipRects;
    juce::Rectangle<float> extendRow, randomRow, reseedRect, startSegment, endSegment;
    int separatorY = 0;
    float dragHeight = 40.0f;

private:
    void timerCallback () override;
    void chooseShape (int index);
    void depthChanged ();
    void typedDepth ();
    void refreshShapeIcons ();
    void restoreSnapshot (const HistSnap&);
    HistSnap makeSnapshot () const;
    void timeControlsChanged ();

    HistSnap baseline;
    bool baselineValid = false, historyPending = false;
    PitchPointSliderLookAndFeel sliderLookAndFeel;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

} // namespace quirkstave
