#pragma once

#include "tools/tuning/RatioTuning.h"

#include <set>
#include <vector>

namespace quirkstave
{

class RollToolWindows;
struct RollPointerContext;
struct RollView;

/** The roll's side of ratio tuning: the "Tune from..." window over the selected notes (and the
    roots they are linked to), its Apply as one undo step with a notice and a toast, and Remove
    Ratio Tuning. Message thread. */
namespace ratiotuning
{
void showJiRatioDialog (RollPointerContext& roll, RollToolWindows& toolWindows, std::set<int> ids);
void applyRatioTuning (RollPointerContext& roll, RollToolWindows& toolWindows, const std::set<int>& keptLinks,
                       std::vector<jilink::Edit> edits);
void clearRatioTuning (RollPointerContext& roll, const std::set<int>& ids);
/** Hides the window and deletes it on the message loop (it may be closing from its own callback). */
void closeJiRatioDialog (RollToolWindows& toolWindows);
/** The name a listed note shows: its row name, with the cents off it on the 12-note grid. */
juce::String ratioNoteLabel (const RollView& view, double pitch);
} // namespace ratiotuning

} // namespace quirkstave
