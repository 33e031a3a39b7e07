#pragma once

#include "tools/tuning/RatioTuning.h"

#include <set>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** The roll's side of ratio tuning: the "Tune from..." window over the selected notes (and the
    roots they are linked to), its Apply as one undo step with a notice and a toast, and Remove
    Ratio Tuning. Message thread. */
namespace ratiotuning
{
void showJiRatioDialog (PianoRollEditor& roll, std::set<int> ids);
void applyRatioTuning (PianoRollEditor& roll, const std::set<int>& keptLinks, std::vector<jilink::Edit> edits);
void clearRatioTuning (PianoRollEditor& roll, const std::set<int>& ids);
/** Hides the window and deletes it on the message loop (it may be closing from its own callback). */
void closeJiRatioDialog (PianoRollEditor& roll);
/** The name a listed note shows: its row name, with the cents off it on the 12-note grid. */
juce::String ratioNoteLabel (PianoRollEditor& roll, double pitch);
} // namespace ratiotuning

} // namespace quirkstave
