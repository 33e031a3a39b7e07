/*
 * Turns stored numbers and points into modulation data, and fills in a layer's generated curve.
 */
#include "sketch/NoteXml.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

#include "model/ModelHooks.h"

#include <algorithm>
#include <limits>

namespace quirkstave::sketchxml
{
// Casting a double beyond float's range is undefined, so 1e39 becomes infinity first; NaN fails
// both tests and stays NaN.
float toFloat (double value) noexcept
{
    constexpr double largest = std::numeric_limits<float>::max ();

    if (value > largest)
        return std::numeric_limits<float>::infinity ();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity ();

    return static_cast<float> (value);
}

PitchPoint toPitchPoint (const AutomationPoint& a) noexcept
{
    PitchPoint point;
    point.t = a.t;
    point.p = a.v;
    point.hix = a.hix;
    point.hiy = a.hiy;
    point.hox = a.hox;
    point.hoy = a.hoy;
    point.broken = a.broken;
    return point;
}

// A stored XG is kept, and a single XS point generates nothing.
void generateMissingLayerCurve (ExpressionLayer& layer, double noteLength)
{
    if (layer.XG.empty () && layer.XS.size () > 1)
        if (auto generator = layerRegenerator ())
            generator (layer, noteLength);
}

} // namespace quirkstave::sketchxml
