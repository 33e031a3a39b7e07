#pragma once

#include "sketch/SketchDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

/** The editing rules of the trigger setup window's modulation matrix on its route list:
    headless. Message thread (pure functions of their arguments). */
namespace triggerroutes
{

constexpr int maxRoutes = 16;

/** The output range a route takes when its target is chosen: Pitch -12..12, Pressure, Slide, CC
    and Velocity 0..127, anything else 0..1. */
void resetOutputRange (TriggerRouteRecord& route) noexcept;
/** A new route: velocity of the trigger key onto nothing yet, the straight curve, -12..12. */
TriggerRouteRecord newRoute ();
/** Gives a route without curve points the straight curve. */
void ensureCurve (TriggerRouteRecord& route);

/** The source button's text: a binding mark and the source's name. */
juce::String sourceLabel (const TriggerRouteRecord& route);
/** The target button's name: "None", "Pitch", ..., "CC" and its number. */
juce::String targetName (const TriggerRouteRecord& route);
/** A controller's name from the program's table, else "CC " and the number. */
juce::String controllerName (int cc);

/** The source menu; "Learn..." shows disabled where no source can be learned. */
juce::PopupMenu sourceMenu (const TriggerRouteRecord& route, const std::vector<TriggerCueRecord>& cues, bool learnArmed,
                            bool canLearn);
juce::PopupMenu targetMenu (const TriggerRouteRecord& route);
/** A source menu result (1, the learn, is the caller's); false when nothing changed. */
bool applySourceChoice (TriggerRouteRecord& route, int id);
bool applyTargetChoice (TriggerRouteRecord& route, int id);

/** The anchor at a pointer x over a slider, snapped to 0, 0.5 or 1 with Shift; negative when the
    slider has no size. */
double anchorAt (float x, juce::Rectangle<float> slider, bool snap);

/** The route curve's value at an input 0..1 (straight lines between the points). */
double curveValue (const TriggerRouteRecord& route, double input);

} // namespace triggerroutes
} // namespace quirkstave
