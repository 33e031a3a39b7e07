#pragma once

#include "gui/voice/VoicePanelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

/** The voice panel's transfer-curve editor: points joined by bendable segments mapping 0..1 to
    0..1. It owns its points, draws them with live markers it asks its callbacks for, and publishes
    the curve as 33 samples after every change. Drag a point, drag a segment's diamond to bend it,
    double-click to add a point (or put one on the diagonal), right-click to delete one or straighten
    a segment. Message thread. */
class CurvePad : public juce::Component, private juce::Timer
{
public:
    CurvePad ();

    std::function<void (const float* values, int count)> onCurveChanged;
    std::function<float ()> inputLevel;
    std::function<bool ()> isHolding;
    std::function<float ()> heldValue;
    std::function<float (int marker)> gateLevel;
    std::function<void (int marker, float level)> setGateLevel;
    bool snapToGrid = true, showAxes = false;

    void setPoints (const std::array<float, 5>& xs, const std::array<float, 5>& ys);
    /** Takes the stored points (or fills an empty store with the pad's own). */
    void bindStorage (std::vector<CurvePoint>* storage);
    const std::vector<CurvePoint>& getPoints () const noexcept { return points; }
    float evaluate (float x) const noexcept;
    float inverse (float level) const noexcept;
    void publish ();
    static float bendShape (float t, float bend) noexcept;

    /** The plot area and the pixel of a curve point in it. */
    juce::Rectangle<float> plotArea () const noexcept;
    juce::Point<float> pixelOf (float x, float y) const noexcept;
    juce::Point<float> bendHandle (int segment) const noexcept;
    juce::Rectangle<float> snapBox () const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void timerCallback () override;
    juce::Point<float> curveOf (juce::Point<float> pixel) const noexcept;
    int nearestPoint (juce::Point<float> p, float radius) const noexcept;
    int nearestHandle (juce::Point<float> p, float radius) const noexcept;
    void moveDragged (juce::Point<float> p);

    std::vector<CurvePoint> points;
    std::vector<CurvePoint>* boundPoints = nullptr;
    int draggedPoint = -1, draggedBend = -1, draggedMarker = -1;
    float bendAtDragStart = 0.0f, yAtDragStart = 0.0f, peakLevel = 0.0f;
    std::array<juce::Rectangle<float>, 2> markerHitBoxes;
};

} // namespace quirkstave
