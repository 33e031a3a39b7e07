#pragma once

#include "gui/editor/HeaderLayout.h"
#include "gui/editor/StatusBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;
namespace test
{
struct PrivateAccess;
}

/** The window's small parts: the resize grip, the output-mode pill, the pill callout's hit area
    and the hover-hint bar. The window owns them and decides what their reports do. Message
    thread. */

/** The bottom-right resize grip (kind 0), always on top. It takes only the lower-right triangle
    below its diagonal; its drag resizes the window through the window's WindowDragFlush. */
class WindowGrip : public juce::Component
{
public:
    WindowGrip (QuirkstaveAudioProcessorEditor& e, int gripKind);
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    const int kind;

private:
    QuirkstaveAudioProcessorEditor& editor;
};

/** The header pill of the MIDI output mode. */
class OutputModePill : public juce::Component
{
public:
    OutputModePill ()
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setInterceptsMouseClicks (true, false);
    }
    void paint (juce::Graphics&) override;
    /** Every press reports a click. */
    void mouseDown (const juce::MouseEvent&) override;
    /** The label drawn as pieces side by side, each with its share of the text alpha (a master
        range is dimmer); shortLabel keeps only the per-note range. */
    struct Piece
    {
        juce::String text;
        float alpha = 1.0f;
    };
    static std::vector<Piece> pieces (const OutputPillState& state, bool shortLabel);
    OutputPillState state;
    bool compact = false;
    std::function<void ()> onClick;
};

/** Covers the pill callout's bubble; the close area is in its own coordinates. */
class PillCalloutHit : public juce::Component
{
public:
    explicit PillCalloutHit (std::function<void ()> dismissCallout) : dismiss (std::move (dismissCallout)) {}
    void mouseMove (const juce::MouseEvent&) override;
    /** A click within 3 px of the close box dismisses the callout for good. */
    void mouseDown (const juce::MouseEvent&) override;
    juce::Rectangle<float> closeArea;

private:
    std::function<void ()> dismiss;
};

/** The grip drag of the window: it remembers the window's size and the pointer at the press and
    resizes by the pointer's offset, within the window's constrainer. While a docked plug-in editor
    shows, it resizes at most once per 25 ms (a plug-in's own relayout is slow) and its timer applies
    the size left pending. Message thread. */
class WindowDragFlush : public juce::Timer
{
public:
    explicit WindowDragFlush (QuirkstaveAudioProcessorEditor& e) : editor (e) {}
    ~WindowDragFlush () override { stopTimer (); }
    void timerCallback () override;

    /** The press: stops the timer, drops a pending size, remembers the bounds and the pointer. */
    void begin (juce::Point<int> screenPointer);
    /** A drag by the pointer's screen offset from the press; nothing while not dragging or while
        fullscreen. */
    void resizeBy (juce::Point<int> offset);
    /** The release: applies the pending size and ends the drag. */
    void end ();
    /** Applies a pending size at the window's position. */
    void flush ();
    bool isDragging () const noexcept { return dragging; }
    /** The pointer's screen position at the press. */
    juce::Point<int> pressedAt () const noexcept { return startPointer; }
    bool hasPendingSize () const noexcept { return pending.has_value (); }
    /** Whether resizes are spaced out now; the window's own rule, replaceable for tests. */
    std::function<bool ()> throttles;

    static constexpr double minimumSpacingMs = 25.0;

private:
    friend struct test::PrivateAccess; // reads when the last resize was
    QuirkstaveAudioProcessorEditor& editor;
    bool dragging = false;
    juce::Rectangle<int> startBounds;
    juce::Point<int> startPointer;
    std::optional<juce::Point<int>> pending;
    double lastResizeMs = -1.0e9;
};

} // namespace quirkstave
