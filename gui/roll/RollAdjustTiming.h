#pragma once

#include "tools/timing/AdjustTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class AdjustTimingPanel;
class RollPitchOps;
class RollTick;
class RollViewCalls;
struct RollPointerContext;

/** Adjust Timing on the roll: opens the panel for the selected notes or points, previews every
    change in the model without an undo step, applies as one undo step or puts the notes back.
    Message thread. */
class RollAdjustTiming
{
public:
    RollAdjustTiming (const RollPointerContext& c, RollPitchOps& p, RollTick& t, RollViewCalls& vc) noexcept;
    ~RollAdjustTiming ();

    /** Opens for the selected notes (and the focused note) or the selected pitch points and curve
        segments; a toast and nothing else when nothing is concerned. */
    void showAdjustTimingPanel (AdjustTimingTarget target);
    /** Opens for points of one expression lane (1 pressure, 2 slide, 3 pan) of one note. */
    void showForExpressionPoints (int noteId, const std::set<int>& pointIndices, int lane);
    void previewAdjustTiming ();
    /** Apply (a refusal keeps the panel open with its message) or Cancel. */
    void closeAdjustTimingPanel (bool apply);
    void step (int direction);
    /** Closes the panel without writing a note (the pattern it worked on is going away). */
    void dismiss ();
    /** The "Repeat Timing Adjust" command; true when something was applied. */
    bool repeatAdjustTiming ();

    bool isOpen () const noexcept { return panel != nullptr; }
    AdjustTimingPanel* getPanel () const noexcept { return panel.get (); }

    AdjustTimingContext context () const;
    void loadAdjustTimingSettings ();
    void saveAdjustTimingSettings () const;

    AdjustTimingSettings adjustTimingSettings;
    AdjustTimingSelection selection;
    juce::String adjustTimingError, adjustTimingInfo;

private:
    void open ();
    void writeBack (const std::vector<NoteData>& notes);

    const RollPointerContext& ctx;
    RollPitchOps& pitchOps;
    RollTick& tick;
    RollViewCalls& viewCalls;
    std::unique_ptr<AdjustTimingPanel> panel;
    juce::Point<float> adjustTimingPanelOffset;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (RollAdjustTiming)
};

} // namespace quirkstave
