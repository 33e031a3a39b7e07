#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace quirkstave
{

struct RollPointerContext;

/** The Perform tool's hover marks: the highlighted row and the pointer its pitch tag follows,
    none (INT_MIN) while the pointer is off the grid, and whether the last move ended on bare grid,
    where nothing but the marks follows the pointer. Kept in the roll's gesture state. Message
    thread. */
struct PerformHoverMarks
{
    static constexpr int none = std::numeric_limits<int>::min ();
    int row = none;
    juce::Point<int> label{none, none};
    bool onBareGrid = false;
};

/** The strip of a row, from the keys column to the roll's right edge, 2 px above and 3 px below it. */
juce::Rectangle<int> performRowArea (const RollPointerContext& ctx, int row);
/** The box around a pitch tag drawn beside the pointer at label. */
juce::Rectangle<int> performLabelArea (juce::Point<int> label) noexcept;
/** A move: the marks follow the pointer; the strips and tags it leaves and reaches are repainted. */
void trackPerformHover (const RollPointerContext& ctx, PerformHoverMarks& marks, juce::Point<float> position);
/** The pointer left the roll: the marks' strip and tag are repainted and the marks cleared. */
void clearPerformHover (const RollPointerContext& ctx, PerformHoverMarks& marks);

} // namespace quirkstave
