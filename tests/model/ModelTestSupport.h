#pragma once

#include "model/NoteData.h"

#include <cmath>
#include <initializer_list>

namespace quirkstave::test
{

inline PitchPoint pp (double t, double p, double hix = 0, double hiy = 0, double hox = 0, double hoy = 0)
{
    PitchPoint pt;
    pt.t = t;
    pt.p = p;
    pt.hix = hix;
    pt.hiy = hiy;
    pt.hox = hox;
    pt.hoy = hoy;
    return pt;
}

inline AutomationPoint ap (double t, double v, double hix = 0, double hiy = 0, double hox = 0, double hoy = 0)
{
    AutomationPoint pt;
    pt.t = t;
    pt.v = v;
    pt.hix = hix;
    pt.hiy = hiy;
    pt.hox = hox;
    pt.hoy = hoy;
    return pt;
}

/** A curve of n points over 0..1 with curved segments (non-zero handles everywhere). */
inline AutomationCurve curvedAutomation (int n)
{
    AutomationCurve c;
    const double step = n > 1 ? 1.0 / (n - 1) : 1.0;

    for (int i = 0; i < n; ++i)
        c.push_back (ap (i * step, 0.5 + 0.4 * ((i % 3) - 1) * 0.5, -step * 0.3, 0.05, step * 0.4, -0.07));

    return c;
}

inline PitchCurve curvedPitch (int n)
{
    PitchCurve c;
    const double step = n > 1 ? 1.0 / (n - 1) : 1.0;

    for (int i = 0; i < n; ++i)
        c.push_back (pp (i * step, (i % 5) - 2.0, -step * 0.3, 0.4, step * 0.4, -0.6));

    return c;
}

/** One sine cycle as n straight-lined points over 0..1, starting and ending at 0. */
inline AutomationCurve sineShape (int n)
{
    AutomationCurve c;

    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / (n - 1);
        c.push_back (ap (t, i == n - 1 ? 0.0 : std::sin (2.0 * 3.141592653589793 * t)));
    }

    return c;
}

/** A sine-like vibrato shape: one cycle over 0..1, values -1..1, with handles. */
inline AutomationCurve sineShape ()
{
    return {ap (0.0, 0.0, 0, 0, 0.1, 0.3), ap (0.25, 1.0, -0.1, 0, 0.1, 0), ap (0.5, 0.0, -0.1, 0.3, 0.1, -0.3),
            ap (0.75, -1.0, -0.1, 0, 0.1, 0), ap (1.0, 0.0, -0.1, -0.3, 0, 0)};
}

} // namespace quirkstave::test
