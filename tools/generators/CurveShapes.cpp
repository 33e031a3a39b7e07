#include "tools/generators/CurveShapes.h"

namespace quirkstave
{

namespace
{
AutomationPoint pt (double t, double v, double hix = 0, double hiy = 0, double hox = 0, double hoy = 0)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    p.hix = hix;
    p.hiy = hiy;
    p.hox = hox;
    p.hoy = hoy;
    return p;
}
} // namespace

std::vector<AutomationPoint> sineShapePoints ()
{
    return {pt (0, 0, 0, 0, 0.087899, 0.552285), pt (0.25, 1, -0.087899, 0, 0.087899, 0),
            pt (0.5, 0, -0.087899, 0.552285, 0.087899, -0.552285), pt (0.75, -1, -0.087899, 0, 0.087899, 0),
            pt (1, 0, -0.087899, -0.552285, 0, 0)};
}

std::vector<AutomationPoint> sawShapePoints ()
{
    return {pt (0, 0), pt (0.48, 1), pt (0.52, -1), pt (1, 0)};
}

std::vector<AutomationPoint> squareShapePoints ()
{
    return {pt (0, 1), pt (0.495, 1), pt (0.505, -1), pt (0.995, -1), pt (1, 1)};
}

std::vector<AutomationPoint> pluckShapePoints ()
{
    return {pt (0, -1, 0, 0, 0.005, 0), pt (0.02, 1, 0, 0, 0.25, -1.8), pt (1, -1, -0.3, 0, 0, 0)};
}

std::vector<AutomationPoint> dipShapePoints ()
{
    return {pt (0, 1), pt (0.01, -1, 0, 0, 0.1, 1.5), pt (0.5, 1, -0.22, 0, 0, 0), pt (1, 1)};
}

std::vector<AutomationPoint> pulseShapePoints ()
{
    return {pt (0, 1), pt (0.245, 1), pt (0.255, -1), pt (0.995, -1), pt (1, 1)};
}

std::vector<AutomationPoint> domeShapePoints ()
{
    return {pt (0, 0, -0.25, 0, 0.25, 0), pt (0.5, 1, -0.25, 0, 0.25, 0), pt (1, 0, -0.25, 0, 0.25, 0)};
}

std::vector<AutomationPoint> bumpShapePoints ()
{
    return {pt (0, 0, 0, 0, 0.18, 0.55), pt (0.5, 1, -0.18, 0, 0.18, 0), pt (1, 0, -0.18, 0.55, 0, 0)};
}

std::vector<AutomationPoint> triangleShapePoints ()
{
    return {pt (0, 0), pt (0.5, 1), pt (1, 0)};
}

std::vector<AutomationPoint> triangleWaveShapePoints ()
{
    return {pt (0, 0), pt (0.25, 1), pt (0.75, -1), pt (1, 0)};
}

std::vector<AutomationPoint> softFadeInShapePoints ()
{
    return {pt (0, 0, 0, 0, 0.45, 0.08), pt (1, 1, -0.22, -0.6, 0, 0)};
}

std::vector<AutomationPoint> unityShapePoints ()
{
    return {pt (0, 1), pt (1, 1)};
}

} // namespace quirkstave
