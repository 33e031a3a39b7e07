/*
 * Converts automation curves to and from JSON, both as bare arrays and as waveform files that wrap
 * the array in an object. Reading is lenient about structure and does not check the numbers;
 * finiteCurvePoints is a separate step for that, which the readers here do not call.
 */
#include "tools/generators/CurveJson.h"

#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

juce::var curvePointsToJson (const std::vector<AutomationPoint>& points)
{
    juce::Array<juce::var> list;
    for (const auto& p : points)
    {
        auto* o = new juce::DynamicObject ();
        o->setProperty ("t", p.t);
        o->setProperty ("v", p.v);
        o->setProperty ("hix", p.hix);
        o->setProperty ("hiy", p.hiy);
        o->setProperty ("hox", p.hox);
        o->setProperty ("hoy", p.hoy);
        o->setProperty ("hb", p.broken);
        // The var takes shared ownership of the new object, so nothing has to delete it.
        list.add (juce::var (o));
    }
    return list;
}

std::vector<AutomationPoint> curvePointsFromJson (const juce::var& json)
{
    std::vector<AutomationPoint> points;
    const auto* list = json.getArray ();
    if (list == nullptr)
        return points;
    for (const auto& element : *list)
    {
        AutomationPoint p;
        // An element that is not an object still adds a default point, so the result has as many
        // points as the array has elements.
        if (element.isObject ())
        {
            p.t = element.getProperty ("t", 0.0);
            p.v = element.getProperty ("v", 0.0);
            p.hix = element.getProperty ("hix", 0.0);
            p.hiy = element.getProperty ("hiy", 0.0);
            p.hox = element.getProperty ("hox", 0.0);
            p.hoy = element.getProperty ("hoy", 0.0);
            p.broken = element.getProperty ("hb", false);
        }
        points.push_back (p);
    }
    return points;
}

// Bad points go before the cut, so they use up none of the limit: four points with one bad and a
// limit of 3 keep all three good ones. A single non-finite handle coordinate is enough to drop a
// point.
std::vector<AutomationPoint> finiteCurvePoints (std::vector<AutomationPoint> points, size_t maxPoints)
{
    points.erase (std::remove_if (points.begin (), points.end (),
                                  [] (const AutomationPoint& p)
                                  {
                                      return ! (std::isfinite (p.t) && std::isfinite (p.v) && std::isfinite (p.hix)
                                                && std::isfinite (p.hiy) && std::isfinite (p.hox)
                                                && std::isfinite (p.hoy));
                                  }),
                  points.end ());
    if (points.size () > maxPoints)
        points.resize (maxPoints);
    return points;
}

juce::Result writeWaveformFile (const juce::File& file, const std::vector<AutomationPoint>& points)
{
    auto* root = new juce::DynamicObject ();
    root->setProperty ("points", curvePointsToJson (points));
    // readWaveformFile does not look at this number.
    root->setProperty ("version", 1);
    return writeCrlfTextAtomically (file, toJsonText (juce::var (root), false, 15));
}

std::vector<AutomationPoint> readWaveformFile (const juce::File& file)
{
    juce::var root;
    // A missing file, a failed read and a root of the wrong kind all give an empty list, which the
    // caller cannot tell from a file without points.
    if (! file.existsAsFile () || readJsonFile (file, root, 4 * 1024 * 1024).failed () || ! root.isObject ())
        return {};
    return curvePointsFromJson (root.getProperty ("points", {}));
}

} // namespace quirkstave
