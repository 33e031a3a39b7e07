/*
 * Builds the curve editor from a control description and translates between its points and the
 * JSON list of the control's value. The constructor fixes the range and grid, loads the initial
 * value and only then attaches the canvas callback that forwards to onChange. setValue cleans
 * whatever it is given before the canvas gets it, and getValue reads the canvas's own points back,
 * so the field keeps no second copy of the curve.
 */
#include "gui/extensions/panels/CurveField.h"

#include "gui/extensions/panels/PanelControls.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

juce::String CurveField::Canvas::getTooltip ()
{
    if (auto* field = dynamic_cast<CurveField*> (getParentComponent ()))
        return field->getTooltip ();
    return {};
}

CurveField::CurveField (const juce::var& control)
{
    minimum = controlNumber (control, "min", 0.0);
    // The 1e-6 keeps the range from being empty or reversed: min 5 with max 2 becomes 5 to
    // 5.000001.
    maximum = std::max (controlNumber (control, "max", 1.0), minimum + 1e-6);
    canvas.minValue = minimum;
    canvas.maxValue = maximum;
    canvas.tiedEndpoints = false;
    canvas.showTieButton = false;
    canvas.gridColumns = controlInt (control, "xDivisions", 8, 1, 64);
    const double step = controlNumber (control, "step", 0.0);
    auto flag = [&control] (bool fallback) { return controlFlag (control, "snap", fallback); };
    if (step > 0.0)
    {
        canvas.valueStep = step;
        canvas.snapByDefault = flag (true);
        // One grid row per step, from 2 to 48 rows: 0 to 12 by 1 gives 12, while 0 to 1 by 0.01
        // would give 100 and falls back to 8.
        const double n = std::round ((maximum - minimum) / step);
        canvas.gridRows = n >= 2.0 && n <= 48.0 ? (int) n : 8;
    }
    else
    {
        canvas.gridRows = 4;
        canvas.snapByDefault = flag (false);
    }
    canvas.topLabel = control.isObject () && control.hasProperty ("topLabel") ? controlText (control, "topLabel")
                                                                              : controlText (control, "yLabel");
    canvas.bottomLabel = controlText (control, "bottomLabel");
    setValue (control.isObject () ? control["value"] : juce::var ());
    canvas.onChange = [this]
    {
        if (onChange)
            onChange ();
    };
    addAndMakeVisible (canvas);
}

void CurveField::setValue (const juce::var& points)
{
    std::vector<AutomationPoint> list;
    if (const auto* array = points.getArray ())
        for (const auto& element : *array)
        {
            AutomationPoint p;
            p.t = juce::jlimit (0.0, 1.0, controlNumber (element, "t", 0.0));
            p.v = juce::jlimit (minimum, maximum, controlNumber (element, "v", minimum));
            p.hix = controlNumber (element, "inX", 0.0);
            p.hiy = controlNumber (element, "inY", 0.0);
            p.hox = controlNumber (element, "outX", 0.0);
            p.hoy = controlNumber (element, "outY", 0.0);
            // jlimit brings infinities into range but lets NaN through, so such a point is dropped
            // here.
            if (! std::isfinite (p.t) || ! std::isfinite (p.v))
                continue;
            list.push_back (p);
        }
    // Points sharing a t keep their given order, so a vertical jump survives the sort. The cut to
    // 64 comes after it and so drops the latest points in time, not the last listed.
    std::stable_sort (list.begin (), list.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
    if (list.size () > 64)
        list.resize (64);
    if (list.size () < 2)
    {
        list.clear ();
        AutomationPoint a, b;
        a.t = 0.0;
        a.v = minimum;
        b.t = 1.0;
        b.v = maximum;
        list = {a, b};
    }
    list.front ().t = 0.0;
    list.back ().t = 1.0;
    canvas.setPoints (std::move (list));
}

juce::var CurveField::getValue () const
{
    juce::Array<juce::var> out;
    for (const auto& p : canvas.points)
    {
        auto* object = new juce::DynamicObject ();
        object->setProperty ("t", p.t);
        object->setProperty ("v", p.v);
        // Absent handles read back as 0 in setValue, so leaving out four zeros loses nothing.
        if (p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0)
        {
            object->setProperty ("inX", p.hix);
            object->setProperty ("inY", p.hiy);
            object->setProperty ("outX", p.hox);
            object->setProperty ("outY", p.hoy);
        }
        out.add (juce::var (object));
    }
    return juce::var (out);
}

void CurveField::resized ()
{
    canvas.setBounds (getLocalBounds ());
}

} // namespace quirkstave
