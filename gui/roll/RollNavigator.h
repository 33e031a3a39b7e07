#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollViewCalls;
struct RollChrome;
struct RollPointerContext;

/** The navigator's pointer handling: the docked strip in the header and the floating
    "Navigation" window both show the whole timeline with a rectangle for the visible part.
    Clicks and drags on it scroll, its edges zoom, the window moves and resizes, and the strip's
    keys-column end floats it. The roll's handlers ask it first and stop when it took the event.
    It hit-tests the rectangles the navigator's painters recorded. Message thread. */
class RollNavigator
{
public:
    RollNavigator (const RollPointerContext& c, RollChrome& ch, RollViewCalls& vc) noexcept
        : ctx (c), chrome (ch), viewCalls (vc)
    {
    }

    bool mouseDown (const juce::MouseEvent& e);
    /** Whether a press at p would be the navigator's (what mouseDown would take). */
    bool holds (juce::Point<float> p) const noexcept;
    bool mouseMove (const juce::MouseEvent& e);
    bool mouseDrag (const juce::MouseEvent& e);
    /** True when a navigator drag was running; every drag ends. */
    bool mouseUp ();

    /** The edge kinds of an edge drag of the view rectangle. */
    enum Edge
    {
        none = 0,
        left = 1,
        right = 2,
        top = 3,
        bottom = 4,
        topLeft = 5,
        topRight = 6,
        bottomLeft = 7,
        bottomRight = 8
    };

    bool viewDrag = false, windowMove = false, windowResize = false;
    int edgeDrag = none;
    juce::Point<float> dragStart;
    float startScrollX = 0.0f, startScrollY = 0.0f;
    juce::Point<float> grabOffset;
    juce::Rectangle<float> startWindow;

    static constexpr float minWindowWidth = 200.0f, maxWindowWidth = 800.0f;
    static constexpr float minWindowHeight = 120.0f, maxWindowHeight = 500.0f;

private:
    const RollPointerContext& ctx;
    RollChrome& chrome;
    RollViewCalls& viewCalls;
    bool followingPlayback () const noexcept;
    bool docked () const noexcept;
    bool floating () const noexcept;
    float timelineBeats ();
    float clampScrollX (float beats);
    void scrollMapTo (juce::Point<float> p, juce::Rectangle<float> map);
    float mapRowAt (float y, juce::Rectangle<float> map) const;
    JUCE_DECLARE_NON_COPYABLE (RollNavigator)
};

} // namespace quirkstave
