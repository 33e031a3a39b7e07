#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

/** One row label of the Scan Audio dialog at (x, y): the label 13.5 high, and the hint below it
    when there is one. s is the dialog's scale. Message thread. */
void drawScanRowLabel (juce::Graphics& g, float x, float y, float s, const juce::String& label,
                       const juce::String& hint);

/** Moves a floating panel inside the roll's floating-panel area; one larger than the area (a
    large interface scale in a small window) is drawn smaller until it fits, so its buttons stay
    on the screen, and keeps its own layout. Message thread. */
void fitInsideFloatingArea (juce::Component& panel, juce::Rectangle<int> area);

/** "m:ss" of a duration, rounded to whole seconds. Any thread. */
juce::String formatMinutesSeconds (double seconds);

/** The rows of the record panel's columns, drawn one under another: each call draws at y and
    moves y to where the next row starts. Message thread. */
struct RecordRows
{
    juce::Graphics& g;
    float x = 0.0f, width = 0.0f, y = 0.0f, s = 1.0f;
    juce::Point<float> mouse;
    juce::Colour accent;

    void drawRecordHeading (const juce::String& text);
    /** A check row rowHeight high (plus its hint); returns the row's rectangle. */
    juce::Rectangle<float> drawRecordCheckRow (bool on, const juce::String& label, const juce::String& hint,
                                               float rowHeight);
    /** A slider of value 0..1 right of its label; returns the slider's 16 s high strip. */
    juce::Rectangle<float> drawRecordSliderRow (const juce::String& label, float value, const juce::String& hint);
    /** Segments of one choice (or several lit ones when lit is given); their rectangles go into
        rects. */
    void drawRecordSegments (const juce::StringArray& labels, int chosen, std::vector<juce::Rectangle<float>>& rects,
                             const std::vector<bool>* lit = nullptr);
};

} // namespace quirkstave
