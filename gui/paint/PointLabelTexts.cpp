/*
 * Builds the name, offset and detail of a pitch-point label in one of three forms: plain
 * semitones, the 12-tone grid with cents, or an equal division with a degree. The cents setting is
 * tested first, then the grid. An unset namer leaves its text blank.
 */
#include "gui/paint/PointLabelTexts.h"

#include <cmath>

namespace quirkstave
{

static const juce::String centSign = juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));

juce::String formatSignedCents (double cents)
{
    if (! std::isfinite (cents))
        return "0.00" + centSign;
    const double hundredths = std::round (cents * 100.0);
    const juce::String sign = hundredths > 0.0 ? "+" : hundredths < 0.0 ? "-" : "";
    return sign + juce::String (std::abs (hundredths) / 100.0, 2) + centSign;
}

static juce::String centsDetail (double c)
{
    // Below 0.005 the value would print as 0.00, so the text is left empty instead.
    return std::abs (c) >= 0.005 ? formatSignedCents (c) : juce::String ();
}

static juce::String joined (const juce::String& text, const juce::String& ratio)
{
    if (ratio.isEmpty ())
        return text;
    return text.isEmpty () ? ratio : text + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + ratio;
}

PointLabelTexts pitchPointLabelTexts (const NoteData& note, int pointIndex, double v, const PointLabelNaming& naming)
{
    PointLabelTexts t;
    if (! naming.cents)
    {
        if (naming.twelveTone ())
        {
            if (naming.rowLabel)
                t.name = naming.rowLabel (juce::jlimit (0, 127, (int) std::round (note.nn + v)));
        }
        else if (naming.edoNoteName)
            t.name = naming.edoNoteName (note.exactPitch () + v);
        if (v == 0.0)
            v = 0.0; // no "-0.0"
        t.offset = (v >= 0.0 ? "+" : "") + juce::String (v, 1) + "st";
        return t;
    }

    const double p = note.exactPitch () + v;
    if (naming.twelveTone ())
    {
        const int n = juce::jlimit (0, 127, (int) std::round (p));
        if (naming.rowLabel)
            t.name = naming.rowLabel (n);
        // Whole steps go to the offset and the rest to the detail: nn 60 with p 61.3 gives "+1st"
        // and "+30.00¢".
        const int steps = n - note.nn;
        t.offset = (steps > 0 ? "+" : "") + juce::String (steps) + "st";
        t.detail = centsDetail ((p - n) * 100.0);
        if (naming.twelveToneRatio)
            t.detail = joined (t.detail, naming.twelveToneRatio (note, pointIndex, p));
        return t;
    }

    const int d = naming.pitchDivision;
    const double step = 12.0 / d;
    const int g = (int) std::round ((p - 60.0) / step);
    const double gridPitch = 60.0 + g * step;
    // Adding d before the second modulo keeps the degree in 0 to d - 1 below the root. With d 19,
    // root 0 and p 59, g is -2 and the degree 17, with an offset of +26.32¢.
    const int degree = ((g - naming.edoRootDegree) % d + d) % d;
    if (naming.edoNoteName)
        t.name = naming.edoNoteName (gridPitch);
    t.name << "  " << degree << "\\" << d;
    t.offset = centsDetail ((p - gridPitch) * 100.0);
    if (naming.edoRatio)
        t.offset = joined (t.offset, naming.edoRatio (note, pointIndex, p));
    return t;
}

} // namespace quirkstave
