#pragma once

#include "tools/equation/EquationGen.h"

#include <vector>

namespace quirkstave
{

class RollPainter;
class RollToolWindows;
struct RollPointerContext;
struct RollView;

/** The equation tool from the roll: the panel opened with sensible starting settings, a preview
    regenerated on every change, placing the notes as one undo step and closing. The settings are
    remembered between openings. Message thread. */
namespace equationtool
{
/** Opens the panel, or brings the open one to the front. */
bool showEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter);
/** The new ids; empty when nothing was placed (a toast says why and the panel stays). */
std::vector<int> placeEquationNotes (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter);
void closeEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter);
void refreshEquationPreview (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter);
void positionEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows);
EquationGen::Settings makeEquationSettings (RollPointerContext& roll);
/** Scale / grid snap: the pitch division's step, else the highlighted scale's nearest key. */
double equationSnapPitch (const RollView& view, double pitch);
/** The settings the next panel starts from, and whether a panel was used before, kept with the
    roll's component. */
EquationGen::Settings& lastEquationSettings (juce::Component& surface);
bool& equationUsed (juce::Component& surface);
} // namespace equationtool

} // namespace quirkstave
