#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave::windowpaint
{

// The painting the generator windows share: their frame, title band, grip, separators and
// segmented controls. s is the UI scale. Message thread.

/** The rounded dark frame with its border and top highlight. */
void drawFrame (juce::Graphics&, int width, int height);
/** The bold title at the top left; returns its text width. */
float drawTitle (juce::Graphics&, const juce::String& title, int width, float s);
/** "Quick Apply: K   Settings: Ctrl+K" after the title, for the shortcut action's key. */
void drawShortcutReminder (juce::Graphics&, float titleWidth, int width, float s, const juce::String& keyText);
/** Six grip dots at the top right. */
void drawGrip (juce::Graphics&, int width);
/** The canvas hint line under the title, in the accent. */
void drawCanvasHint (juce::Graphics&, const juce::String& hint, int width, float s);
/** Two accent hairlines at y and y + 2. */
void drawSeparator (juce::Graphics&, int y, int width);

/** A row of segments drawn as one control; selected -1 for none. */
void drawSegments (juce::Graphics&, const std::vector<juce::Rectangle<int>>& segments, const juce::StringArray& labels,
                   int selected, float fontHeight, float labelShadowAlpha);
/** The segment rectangles of n equal cells of a row. */
std::vector<juce::Rectangle<int>> equalCells (juce::Rectangle<int> row, int n);
/** The index of the segment holding the point, or -1. */
int segmentAt (const std::vector<juce::Rectangle<int>>& segments, juce::Point<int> at);

/** A span of beats at a tempo as the readouts write it: "63ms", "1.5s", "12.0s" (0 BPM reads as 1). */
juce::String durationText (double bpm, double beats);

/** The key of a shortcut action, upper-cased; empty when unbound. */
juce::String shortcutKeyText (int actionId);

} // namespace quirkstave::windowpaint
