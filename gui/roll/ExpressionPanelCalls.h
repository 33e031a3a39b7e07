#pragma once

namespace quirkstave
{

/** The roll's entry points the Expression panel ends in, so that the roll's own forwards stay
    the one way in: closing the panel and folding the lane panel under the grid. Each forwards
    to the roll. Message thread. */
class ExpressionPanelCalls
{
public:
    virtual ~ExpressionPanelCalls () = default;

    /** The panel goes; its session and chips with it. */
    virtual void closeExpressionPanel () = 0;
    /** The lane panel under the grid opens, or closes when open. */
    virtual void toggleExpressionPanel () = 0;
};

} // namespace quirkstave
