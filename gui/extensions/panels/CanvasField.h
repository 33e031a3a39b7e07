#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The "canvas" control: the script paints it with a draw list of shapes and hears its presses
    and drags as pointer events, drags coalesced to the newest per message pass. Shapes with a
    "when" beat range light up while the play position lies inside it; a 33 ms timer runs only
    while such shapes or a playhead exist. Message thread. */
class CanvasField : public juce::Component,
                    public juce::SettableTooltipClient,
                    private juce::AsyncUpdater,
                    private juce::Timer
{
public:
    static constexpr int maxShapes = 4000, maxPathPoints = 2000, maxTextLength = 120;

    CanvasField ();
    ~CanvasField () override;

    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    std::function<void (juce::var)> onPointer;
    std::function<double ()> playPosition;

    /** Replaces the whole drawing (at most 4,000 shapes). */
    void setDrawList (const juce::var& list);
    const juce::var& getDrawList () const noexcept { return drawList; }
    juce::String litShapeKey (double position) const;
    juce::var makePointerEvent (const juce::String& phase, const juce::MouseEvent&) const;
    void flushPendingDrag ();
    bool isTicking () const { return isTimerRunning (); }
    /** One tick of the play-position check; true when it repainted. */
    bool checkPlayPosition ();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void handleAsyncUpdate () override;
    void timerCallback () override;
    double currentPlayPosition () const;
    void drawShapes (juce::Graphics&, const juce::var& shape) const;
    juce::Point<float> toPixels (double x, double y) const noexcept;

    juce::var drawList, pendingDrag;
    bool hasTimedShapes = false, hasPlayhead = false;
    double lastPlayPosition = -1.0;
    juce::String litKey;
};

/** A canvas colour: a name of the canvas vocabulary or "#rrggbb" / "#rrggbbaa"; false leaves
    `out`. Message thread (reads the skin's accent). */
bool canvasColour (const juce::var& value, juce::Colour& out);
/** Lit at the position: p >= 0 and when[0] <= p < when[1]. Any thread. */
bool isShapeLit (const juce::var& shape, double position);

} // namespace quirkstave
