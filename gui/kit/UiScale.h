#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The interface scale worked out from the displays. The ranges, the clamp and the reading of the
    scale are in settings/UiScale.h; this is the part that needs a display. */

/** The UI scale suggested for the main display: 100, 125, 150, 175 or 200, from its physical size
    (millimetres per logical pixel and an assumed viewing distance), stepped down until the
    window's minimum fits its user area. Message thread. */
int recommendedUiScalePercent ();
/** The rule itself, for a display of the given physical size (0 when unknown) and areas. Any thread. */
int recommendedUiScaleFor (double widthMm, double heightMm, juce::Rectangle<int> totalArea,
                           juce::Rectangle<int> userArea) noexcept;
/** The largest scale step (200 down to 100, else 75) at which the window fits a display's user
    area of this size; 100 for a size too small to tell. Any thread. */
int uiScaleFitForDisplay (int width, int height) noexcept;
/** The display that contains the mouse pointer, else the main display, else none. Message thread. */
const juce::Displays::Display* displayUnderMouse ();

/** The start-up a new instance runs (registered with setUiScaleStartUp): inside a plug-in it
    stores the scale that fits the display under the pointer and the default (the recommended
    scale, at most what fits); in the standalone the recommended scale, held to 100..200, unless
    the user chose one. Message thread. */
void startUiScaleFromDisplay (bool inPlugin);

} // namespace quirkstave
