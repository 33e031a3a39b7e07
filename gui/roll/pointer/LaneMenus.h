#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class RollAdjustTiming;
class RollLaneLfos;
class RollMenus;

/** The point menus of the value lanes: the expression lanes (pressure, slide, pan) of one note,
    the CC lanes, and the one "Add LFO..." item of a lane range. The caller hands over the points
    chosen at the press; the menu opens at the pointer and its handler works on that copy, later,
    while the roll exists. Message thread. */
class LaneMenus
{
public:
    LaneMenus (const RollPointerContext& c, RollAdjustTiming& adjustTiming_, RollLaneLfos& laneLfos_,
               RollMenus& menus_) noexcept
        : ctx (c), adjustTiming (adjustTiming_), laneLfos (laneLfos_), menus (menus_)
    {
    }

    /** Points of one note's expression lane (1 pressure, 2 slide, 3 pan). */
    struct ExpressionPoints
    {
        int noteId = -1, lane = 1;
        std::set<int> indexes;
    };
    /** Points of one CC lane. */
    struct CcPoints
    {
        int laneId = -1;
        std::set<int> indexes;
    };

    /** The value the expression menu copied (0..1); below 0 while nothing is copied. */
    double copiedValue = -1.0;
    /** Told after a delete emptied the expression panel's point selection (its note becomes
        none), and after Adjust Timing took the menu's points as the panel's. */
    std::function<void ()> onExpressionSelectionCleared;
    std::function<void (const ExpressionPoints&)> onExpressionSelectionTaken;
    /** Told after a delete emptied the CC lane point selection (the selected lane becomes none). */
    std::function<void ()> onCcSelectionCleared;

    juce::PopupMenu buildExpressionPointMenu (const ExpressionPoints& points) const;
    void showExpressionPointMenu (const ExpressionPoints& points);
    void handleExpressionPointMenuResult (int result, const ExpressionPoints& points);

    juce::PopupMenu buildCcPointMenu (const CcPoints& points) const;
    void showCcPointMenu (const CcPoints& points);
    void handleCcPointMenuResult (int result, const CcPoints& points);

    /** The single "Add LFO..." item of a lane range, first to last point index. */
    void showExpressionLfoMenu (const ExpressionPoints& range);
    void showCcLfoMenu (const CcPoints& range);
    void handleLaneLfoMenuResult (int result, const ExpressionPoints& range);
    void handleLaneLfoMenuResult (int result, const CcPoints& range);

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollAdjustTiming& adjustTiming;
    RollLaneLfos& laneLfos;
    RollMenus& menus;

    /** The LFO window over the lowest to the highest index: lane 0 is the CC lane id. */
    void requestLfo (int id, int lane, const std::set<int>& indexes);

    JUCE_DECLARE_NON_COPYABLE (LaneMenus)
};

} // namespace quirkstave
