#pragma once

#include "editor/HeaderLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's small parts: the resize grip, the output-mode pill, the pill callout's hit area
    and the hover-hint bar. The window owns them and decides what their reports do. Message
    thread. */

/** The bottom-right resize grip (kind 0), always on top. */
class WindowGrip : public juce::Component
{
public:
    WindowGrip (QuirkstaveAudioProcessorEditor& e, int gripKind);
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    const int kind;

private:
    QuirkstaveAudioProcessorEditor& editor;
    juce::Rectangle<int> startBounds;
};

/** The header pill of the MIDI output mode. */
class OutputModePill : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    OutputPillState state;
    bool compact = false;
    std::function<void ()> onClick;
};

/** Covers the pill callout's bubble; the close area is in its own coordinates. */
class PillCalloutHit : public juce::Component
{
public:
    explicit PillCalloutHit (QuirkstaveAudioProcessorEditor& e) : editor (e) {}
    void mouseMove (const juce::MouseEvent&) override;
    /** A click within 3 px of the close box dismisses the callout for good. */
    void mouseDown (const juce::MouseEvent&) override;
    juce::Rectangle<float> closeArea;

private:
    QuirkstaveAudioProcessorEditor& editor;
};

/** The hover-hint bar. */
class StatusBar : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void set (const juce::String& title, const juce::String& text, juce::juce_wchar icon);
    void clear ();
    juce::String title, text;
    juce::juce_wchar icon = 0;
    float textCentreOffset = 0.0f;
};

/** Stand-in: the window drag waits for the window handling, so this never runs. It flushes the
    window size while the window is dragged. */
class WindowDragFlush : public juce::Timer
{
public:
    explicit WindowDragFlush (QuirkstaveAudioProcessorEditor& e) : editor (e) {}
    ~WindowDragFlush () override { stopTimer (); }
    void timerCallback () override {}

private:
    [[maybe_unused]] QuirkstaveAudioProcessorEditor& editor;
};

} // namespace quirkstave
