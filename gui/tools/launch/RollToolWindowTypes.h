#pragma once

// Every class the tool-window slots of RollToolWindows hold, for the files that open, close or
// compare them.
#include "gui/kit/ConfirmDialog.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/equation/EquationDialog.h"
#include "gui/tools/generators/ArpDialog.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/RhythmDialog.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/generators/UnisonDialog.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/simplify/PitchSimplifyDialog.h"
#include "gui/tools/simplify/SimplifyDialog.h"
#include "gui/tools/timing/GrooveDialog.h"
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "gui/tools/timing/QuantizeDialog.h"
#include "gui/tools/tuning/JiRatioDialog.h"
#include "gui/tools/tuning/TuneDialog.h"
