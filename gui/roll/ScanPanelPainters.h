#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace quirkstave
{

/** Where the Scan panel's painters draw next: the column (left x and width), the cursor y (and,
    for the layer buttons, the cursor x and the row's centre), the row step of the group of rows
    and the UI scale u that every size is multiplied by. Message thread. */
struct ScanPaintCursor
{
    juce::Graphics& g;
    float u = 1.0f;
    float x = 0.0f, width = 0.0f, y = 0.0f, rowStep = 24.0f;
    float layerX = 0.0f, rowCentreY = 0.0f;
    juce::Colour accent;
};

/** The larger of the height of the font set on g and minimum * u. Message thread. */
float scanRowHeight (const juce::Graphics& g, float minimum, float u);

/** Each row painter draws one control at the cursor, returns what a click may hit and moves the
    cursor on by the row step. Message thread. */
juce::Rectangle<float> drawScanValueRow (ScanPaintCursor& c, const juce::String& label, const juce::String& value,
                                         float boxWidth);
std::vector<juce::Rectangle<float>> drawScanChoiceRow (ScanPaintCursor& c, const juce::String& label,
                                                       const juce::StringArray& options, int selected);
void drawScanTab (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected,
                  juce::Colour accent, float u);
juce::Rectangle<float> drawScanSwitchRow (ScanPaintCursor& c, const juce::String& label, bool on);
juce::Rectangle<float> drawScanSliderRow (ScanPaintCursor& c, const juce::String& label, float value,
                                          const juce::String& valueText, float alpha = 1.0f);
/** The "-" and the "+" button. */
std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
drawScanStepperRow (ScanPaintCursor& c, const juce::String& label, const juce::String& valueText, float valueWidth);
/** Empty when disabled: nothing to click. */
juce::Rectangle<float> drawScanActionButton (ScanPaintCursor& c, const juce::String& text, bool enabled,
                                             bool accentStyle);
juce::Rectangle<float> drawScanLayerButton (ScanPaintCursor& c, const juce::String& text, float widthUnits,
                                            bool active);

/** "bar:beat" of a beat position in a time signature (5.5 in 4/4 gives "2:2.5"). Any thread. */
juce::String formatBarBeat (double beats, int numerator, int denominator);

/** The accent brightened (255 - (255 - c) / (1 + by)) or darkened (c / (1 + by)). Any thread. */
juce::Colour scanBrightened (juce::Colour c, float by);
juce::Colour scanDarkened (juce::Colour c, float by);

} // namespace quirkstave
