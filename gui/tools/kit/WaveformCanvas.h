#pragma once

#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quirkstave
{

/** The curve editor: one curve of bezier points over t 0..1 within a value range. Click adds a
    point, right-click deletes an inner one, middle- or Alt-click pulls out or removes handles,
    holding a handle for 400 ms breaks or joins it, double-click toggles linear and smooth, Shift
    snaps and locks a handle's axis. Owners read `points` and hear of every edit, each drag step
    included, through onChange. Message thread. */
class WaveformCanvas : public juce::Component, private juce::Timer
{
public:
    WaveformCanvas ();
    ~WaveformCanvas () override;

    std::vector<AutomationPoint> points; // ascending t
    double minValue = -1.0, maxValue = 1.0;
    juce::String topLabel, bottomLabel;
    juce::Colour curveColour;
    bool tiedEndpoints = false;
    bool showTieButton = true;
    bool snapByDefault = false;
    double valueStep = 0.0; // 0: the grid rows
    int gridColumns = 8, gridRows = 8;
    float marginX = 0.0f, marginY = 0.0f;
    bool panEnabled = false;
    std::function<void ()> onChange;
    std::function<void (int index, double t, double v)> onPointDrag;
    int selectedIndex = -1;

    /** The clock holds and their ring run on, in milliseconds; tests replace it. */
    std::function<std::uint32_t ()> clock = [] { return juce::Time::getMillisecondCounter (); };

    /** Takes the curve as it is (no sorting or clamping) and reports it. */
    void setPoints (std::vector<AutomationPoint> newPoints);
    /** Negates values and handle heights, then clamps the values into the range. */
    void invertValues ();
    /** Mirrors the curve in time. */
    void reverseTime ();
    /** Rotates a cyclic curve later by the fraction of a cycle (its ends merge at that time). */
    void shiftPhase (double cycles);
    /** Scrolls the view back to t 0..1 over the whole range. */
    void resetView ();

    /** The value snapped to the step or to the grid rows, inside the range. */
    double snapValue (double v) const noexcept;

    // Geometry of the current view, in component pixels.
    float xForTime (double t) const noexcept;
    float yForValue (double v) const noexcept;
    double timeAtX (float x) const noexcept;
    double valueAtY (float y) const noexcept;
    juce::Point<float> pointPosition (int index) const noexcept;
    juce::Point<float> handlePosition (int index, bool outHandle) const noexcept;
    double getViewX () const noexcept { return viewX; }
    double getViewY () const noexcept { return viewY; }
    /** The link button as the last paint laid it out; empty when hidden. */
    juce::Rectangle<float> getLinkButtonBounds () const noexcept { return linkBounds; }
    bool isHoldRunning () const noexcept { return holdMode != 0; }
    /** Runs the hold's time check (the timer does it every 16 ms). */
    void checkHold ();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** The hint shown while the selected point has handles. */
    static const char* handleHint () noexcept;

private:
    void timerCallback () override;
    void changed ();
    void startHold (int mode, int handle, juce::Point<float> at);
    void cancelHold ();
    void clampView () noexcept;
    bool snapOn (const juce::ModifierKeys&) const noexcept;
    double snapTime (double t) const noexcept;
    bool validSelection () const noexcept { return selectedIndex >= 0 && selectedIndex < (int) points.size (); }
    void dragHandle (const juce::MouseEvent&, juce::Point<float> pointer);
    void dragPoint (const juce::MouseEvent&, juce::Point<float> pointer);
    void paintPoints (juce::Graphics&, float s);
    void paintHoldRing (juce::Graphics&, float s);
    void paintLabels (juce::Graphics&, float s, float bottomTextWidth);

    double spanX () const noexcept { return 1.0 + 2.0 * marginX; }
    double range () const noexcept { return maxValue - minValue; }
    double spanV () const noexcept { return range () * (1.0 + 2.0 * marginY); }

    double viewX = 0.0, viewY = 0.0;
    bool dragging = false;
    int grabbedPart = 0;        // 0 the point, +1 out handle, -1 in handle
    int pressGrabbedHandle = 0; // the handle the last press took, for a double-click after its release
    bool handlesCreated = false, moved = false;
    juce::Point<float> pressPosition;
    bool axisDecided = false, axisHorizontal = false;
    int lockGuide = 0; // 0 none, 1 horizontal, 2 vertical
    juce::Rectangle<float> linkBounds;
    int holdMode = 0; // 0 none, 1 handle, 2 point
    bool holdFired = false;
    int holdHandle = 0;
    std::uint32_t holdStart = 0;
    juce::Point<float> holdPosition;
    bool symmetricPull = false;
    bool panning = false;
    juce::Point<float> panStart;
    double panStartX = 0.0, panStartY = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformCanvas)
};

} // namespace quirkstave
