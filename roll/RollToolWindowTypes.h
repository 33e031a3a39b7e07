#pragma once

// Every class the tool-window slots of RollToolWindows hold, for the files that open, close or
// compare them.
#include "tools/dialogs/KeyboardMidiDialog.h"
#include "tools/equation/windows/EquationDialog.h"
#include "tools/generators/windows/ArpDialog.h"
#include "tools/generators/windows/ChopDialog.h"
#include "tools/generators/windows/LFODialog.h"
#include "tools/generators/windows/RampDialog.h"
#include "tools/generators/windows/RhythmDialog.h"
#include "tools/generators/windows/StrumDialog.h"
#include "tools/generators/windows/UnisonDialog.h"
#include "tools/harmony/windows/ScaleHighlightDialog.h"
#include "tools/simplify/windows/PitchSimplifyDialog.h"
#include "tools/simplify/windows/SimplifyDialog.h"
#include "tools/timing/windows/GrooveDialog.h"
#include "tools/timing/windows/JoinSettingsDialog.h"
#include "tools/timing/windows/QuantizeDialog.h"
#include "tools/tuning/windows/JiRatioDialog.h"
#include "tools/tuning/windows/TuneDialog.h"
#include "ui/ConfirmDialog.h"
