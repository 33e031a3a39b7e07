#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace quirkstave
{

class RazorCutCalls;
struct RollPointerContext;

/** The Cut tool's stroke from one roll point to another: every note it crosses is split there
    (each piece keeps its sound: a right piece whose curve starts bent is moved to that pitch), the
    selection and the roll's references follow the pieces, and mode 1 deletes the left pieces, 2 the
    right ones. The caller has taken the undo step. When anything was split the shape chip of cut
    expression layers is offered. Returns the (left, right) ids of the splits. Message thread. */
std::vector<std::pair<int, int>> applyRazorCut (const RollPointerContext& roll, RazorCutCalls& calls,
                                                juce::Point<float> from, juce::Point<float> to, int mode);

} // namespace quirkstave
