#include "sketch/XmlValues.h"

#include "sketch/XmlNames.h"

#include <charconv>

namespace quirkstave::sketchxml
{
namespace
{
/** JUCE's reduceLengthOfFloatString on a char range, step for step: drops trailing zeros of the
    fraction (keeping one), a "+" and leading zeros of the exponent, and an exponent of zero. */
std::size_t reduceLength (const char* start, const char* end, char* out) noexcept
{
    auto trimStart = end, trimEnd = trimStart;
    auto exponentTrimStart = end, exponentTrimEnd = exponentTrimStart;
    char currentChar = 0;

    for (auto c = end - 1; c > start; --c)
    {
        currentChar = *c;

        if (currentChar == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (currentChar == '.')
        {
            if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                ++trimStart;

            break;
        }
        else if (currentChar == 'e' || currentChar == 'E')
        {
            auto cNext = c + 1;

            if (cNext != end)
            {
                if (*cNext == '-')
                    ++cNext;

                exponentTrimStart = cNext;

                if (cNext != end && *cNext == '+')
                    ++cNext;

                exponentTrimEnd = cNext;
            }

            while (cNext != end && *cNext++ == '0')
                exponentTrimEnd = cNext;

            if (exponentTrimEnd == end)
                exponentTrimStart = c;

            trimStart = c;
            trimEnd = trimStart;
        }
    }

    auto* o = out;
    const auto copy = [&o] (const char* a, const char* b)
    {
        while (a < b)
            *o++ = *a++;
    };

    if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
    {
        if (trimStart == trimEnd)
        {
            copy (start, exponentTrimStart);
            copy (exponentTrimEnd, end);
        }
        else if (exponentTrimStart == exponentTrimEnd)
        {
            copy (start, trimStart);
            copy (trimEnd, end);
        }
        else if (trimEnd == exponentTrimStart)
        {
            copy (start, trimStart);
            copy (exponentTrimEnd, end);
        }
        else
        {
            copy (start, trimStart);
            copy (trimEnd, exponentTrimStart);
            copy (exponentTrimEnd, end);
        }
    }
    else
    {
        copy (start, end);
    }

    return static_cast<std::size_t> (o - out);
}

int decimalPlacesFor (double magnitude) noexcept
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-3)
            return magnitude >= 1.0e-1 ? 16 : (magnitude >= 1.0e-2 ? 17 : 18);

        return magnitude >= 1.0e-4 ? 19 : 20;
    }

    if (magnitude < 1.0e3)
        return magnitude < 1.0e1 ? 15 : (magnitude < 1.0e2 ? 14 : 13);

    if (magnitude < 1.0e4)
        return 12;

    return magnitude < 1.0e5 ? 11 : 10;
}
} // namespace

juce::String formatReal (double value)
{
    jassert (std::isfinite (value));

    if (! std::isfinite (value))
        return "0.0";

    // Same decisions as the XML writer's serialiseDouble; to_chars prints exactly what its
    // stream does (both round correctly), without the stream and the temporaries.
    char printed[400], reduced[400];
    const double magnitude = std::abs (value);
    const bool exponentForm = magnitude >= 1.0e6 || magnitude <= 1.0e-5;
    const bool whole = ! exponentForm && static_cast<double> (static_cast<int> (value)) == value;

    const auto result =
        exponentForm ? std::to_chars (printed, printed + sizeof (printed), value, std::chars_format::scientific, 15)
                     : std::to_chars (printed, printed + sizeof (printed), value, std::chars_format::fixed,
                                      whole ? 1 : decimalPlacesFor (magnitude));
    jassert (result.ec == std::errc());

    if (whole)
        return juce::String (printed, static_cast<std::size_t> (result.ptr - printed)); // "60.0" as it stands

    const auto length = reduceLength (printed, result.ptr, reduced);
    return juce::String (reduced, length);
}

const XmlNames& names()
{
    static const XmlNames pooled;
    return pooled;
}

void setReal (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, formatReal (value));
}

//==============================================================================
juce::XmlElement& ChildListBuilder::add (std::unique_ptr<juce::XmlElement> child)
{
    jassert (child != nullptr);
    pending.push_back (std::move (child));
    return *pending.back();
}

juce::XmlElement& ChildListBuilder::create (const juce::Identifier& tag)
{
    return add (std::make_unique<juce::XmlElement> (tag));
}

void ChildListBuilder::finish() noexcept
{
    if (pending.empty())
        return;

    if (parent.getFirstChildElement() == nullptr)
    {
        for (auto it = pending.rbegin(); it != pending.rend(); ++it)
            parent.prependChildElement (it->release());
    }
    else
    {
        for (auto& child : pending)
            parent.addChildElement (child.release());
    }

    pending.clear();
}

//==============================================================================
template <typename Point>
void writePointAttributes (juce::XmlElement& element, const juce::Identifier& valueName, double value,
                           const Point& point, bool withBroken, double valueDefault)
{
    const auto& n = names();
    const double hix = finiteOr (point.hix, 0.0), hiy = finiteOr (point.hiy, 0.0);
    const double hox = finiteOr (point.hox, 0.0), hoy = finiteOr (point.hoy, 0.0);

    setReal (element, n.t, finiteOr (point.t, 0.0));
    setReal (element, valueName, finiteOr (value, valueDefault));

    if (hix != 0.0 || hiy != 0.0 || hox != 0.0 || hoy != 0.0)
    {
        setReal (element, n.hix, hix);
        setReal (element, n.hiy, hiy);
        setReal (element, n.hox, hox);
        setReal (element, n.hoy, hoy);

        if (withBroken && point.broken)
            setFlag (element, n.broken);
    }
}

template void writePointAttributes<PitchPoint> (juce::XmlElement&, const juce::Identifier&, double, const PitchPoint&,
                                                bool, double);
template void writePointAttributes<AutomationPoint> (juce::XmlElement&, const juce::Identifier&, double,
                                                     const AutomationPoint&, bool, double);

AutomationPoint readAutomationPoint (const juce::XmlElement& element, juce::StringRef valueName, double valueDefault,
                                     bool readBroken)
{
    const auto& n = names();
    AutomationPoint point;
    point.t = readReal (element, n.t, 0.0);
    point.v = readReal (element, valueName, valueDefault);
    point.hix = readReal (element, n.hix, 0.0);
    point.hiy = readReal (element, n.hiy, 0.0);
    point.hox = readReal (element, n.hox, 0.0);
    point.hoy = readReal (element, n.hoy, 0.0);
    point.broken = readBroken && readFlag (element, n.broken, false);
    return point;
}

} // namespace quirkstave::sketchxml
