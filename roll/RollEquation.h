#pragma once

#include "tools/equation/EquationGen.h"

#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** The equation tool from the roll: the panel opened with sensible starting settings, a preview
    regenerated on every change, placing the notes as one undo step and closing. The settings are
    remembered between openings. Message thread. */
namespace equationtool
{
/** Opens the panel, or brings the open one to the front. */
bool showEquationDialog (PianoRollEditor& roll);
/** The new ids; empty when nothing was placed (a toast says why and the panel stays). */
std::vector<int> placeEquationNotes (PianoRollEditor& roll);
void closeEquationDialog (PianoRollEditor& roll);
void refreshEquationPreview (PianoRollEditor& roll);
void positionEquationDialog (PianoRollEditor& roll);
EquationGen::Settings makeEquationSettings (PianoRollEditor& roll);
/** Scale / grid snap: the pitch division's step, else the highlighted scale's nearest key. */
double equationSnapPitch (const PianoRollEditor& roll, double pitch);
/** The settings the next panel starts from, and whether a panel was used before. */
EquationGen::Settings& lastEquationSettings (PianoRollEditor& roll);
bool& equationUsed (PianoRollEditor& roll);
} // namespace equationtool

} // namespace quirkstave
