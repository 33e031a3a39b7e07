/*
 * Builds fixed curves as short point lists, each function returning a new list with its points in
 * ascending t. A point made with two values is a plain corner; the other values are its incoming
 * and outgoing handles, given as offsets from the point, so moving a point carries its handles
 * along.
 */
#include "tools/generators/CurveShapes.h"
#include "model/AutomationPointMaker.h"

namespace quirkstave
{

std::vector<AutomationPoint> sineShapePoints ()
{
    // The crest sits at 0.25, the trough at 0.75, with level handles at both.
    return {automationPoint (0, 0, 0, 0, 0.087899, 0.552285), automationPoint (0.25, 1, -0.087899, 0, 0.087899, 0),
            automationPoint (0.5, 0, -0.087899, 0.552285, 0.087899, -0.552285),
            automationPoint (0.75, -1, -0.087899, 0, 0.087899, 0), automationPoint (1, 0, -0.087899, -0.552285, 0, 0)};
}

std::vector<AutomationPoint> sawShapePoints ()
{
    // Starting and ending at 0 lets repeats join; the drop from 1 to -1 takes 0.04 of the span.
    return {automationPoint (0, 0), automationPoint (0.48, 1), automationPoint (0.52, -1), automationPoint (1, 0)};
}

std::vector<AutomationPoint> squareShapePoints ()
{
    // Edges have a small width, 0.495 to 0.505, so no two points share a time.
    return {automationPoint (0, 1), automationPoint (0.495, 1), automationPoint (0.505, -1),
            automationPoint (0.995, -1), automationPoint (1, 1)};
}

std::vector<AutomationPoint> pluckShapePoints ()
{
    return {automationPoint (0, -1, 0, 0, 0.005, 0), automationPoint (0.02, 1, 0, 0, 0.25, -1.8),
            automationPoint (1, -1, -0.3, 0, 0, 0)};
}

std::vector<AutomationPoint> dipShapePoints ()
{
    return {automationPoint (0, 1), automationPoint (0.01, -1, 0, 0, 0.1, 1.5),
            automationPoint (0.5, 1, -0.22, 0, 0, 0), automationPoint (1, 1)};
}

std::vector<AutomationPoint> pulseShapePoints ()
{
    return {automationPoint (0, 1), automationPoint (0.245, 1), automationPoint (0.255, -1),
            automationPoint (0.995, -1), automationPoint (1, 1)};
}

std::vector<AutomationPoint> domeShapePoints ()
{
    // The outermost handles reach beyond 0..1, at t -0.25 and 1.25.
    return {automationPoint (0, 0, -0.25, 0, 0.25, 0), automationPoint (0.5, 1, -0.25, 0, 0.25, 0),
            automationPoint (1, 0, -0.25, 0, 0.25, 0)};
}

std::vector<AutomationPoint> bumpShapePoints ()
{
    return {automationPoint (0, 0, 0, 0, 0.18, 0.55), automationPoint (0.5, 1, -0.18, 0, 0.18, 0),
            automationPoint (1, 0, -0.18, 0.55, 0, 0)};
}

std::vector<AutomationPoint> triangleShapePoints ()
{
    return {automationPoint (0, 0), automationPoint (0.5, 1), automationPoint (1, 0)};
}

std::vector<AutomationPoint> softFadeInShapePoints ()
{
    return {automationPoint (0, 0, 0, 0, 0.45, 0.08), automationPoint (1, 1, -0.22, -0.6, 0, 0)};
}

std::vector<AutomationPoint> unityShapePoints ()
{
    return {automationPoint (0, 1), automationPoint (1, 1)};
}

} // namespace quirkstave
