/*
 * Turns loosely typed JSON values into plain C++ and JUCE types, giving the caller's fallback
 * where a value has no usable form. Doubles and text reach the numeric conversions through
 * numberOf, and the integer ones then pass through saturate before any cast.
 */
#include "settings/SettingsValues.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace settings_values
{
namespace
{
// The number a var holds, or its text read as a number.
double numberOf (const juce::var& value)
{
    // Text that does not start with a number reads as 0, so "abc" gives 0 and not the fallback.
    if (value.isString ())
        return value.toString ().trim ().getDoubleValue ();

    return (double) value;
}

template <typename Int>
Int saturate (double number, Int fallback)
{
    if (std::isnan (number))
        return fallback;

    constexpr auto lo = (double) std::numeric_limits<Int>::min ();
    constexpr auto hi = (double) std::numeric_limits<Int>::max ();

    if (number <= lo)
        return std::numeric_limits<Int>::min ();

    // As a double the int64 maximum rounds up to 2^63, one more than the type holds, so equality
    // must saturate too or the cast below would be undefined.
    if (number >= hi)
        return std::numeric_limits<Int>::max ();

    return (Int) number;
}
} // namespace

bool toBool (const juce::var& value, bool fallback)
{
    return value.isVoid () || value.isUndefined () ? fallback : (bool) value;
}

int toInt (const juce::var& value, int fallback)
{
    if (value.isVoid () || value.isUndefined ())
        return fallback;

    if (value.isInt () || value.isBool ())
        return (int) value;

    // Limited while still 64 bits wide: 3000000000 gives 2147483647 instead of wrapping to a
    // negative int.
    if (value.isInt64 ())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min (),
                                   (juce::int64) std::numeric_limits<int>::max (), (juce::int64) value);

    if (value.isDouble () || value.isString ())
        return saturate<int> (numberOf (value), fallback);

    return fallback;
}

juce::int64 toInt64 (const juce::var& value, juce::int64 fallback)
{
    if (value.isVoid () || value.isUndefined ())
        return fallback;

    if (value.isInt () || value.isInt64 () || value.isBool ())
        return (juce::int64) value;

    if (value.isDouble () || value.isString ())
        return saturate<juce::int64> (numberOf (value), fallback);

    return fallback;
}

double toDouble (const juce::var& value, double fallback, double lo, double hi)
{
    if (value.isVoid () || value.isUndefined () || value.isObject () || value.isArray ())
        return fallback;

    const auto number = numberOf (value);
    // The default bounds, both 0, mean no clamp. With lo < hi, infinity is accepted and becomes
    // the nearer bound.
    const bool clamped = lo < hi;

    if (std::isnan (number) || (std::isinf (number) && ! clamped))
        return fallback;

    return clamped ? juce::jlimit (lo, hi, number) : number;
}

juce::String toText (const juce::var& value, const juce::String& fallback)
{
    if (value.isVoid () || value.isUndefined () || value.isObject () || value.isArray ())
        return fallback;

    return value.toString ();
}

juce::File toFolder (const juce::var& value, const juce::File& fallback)
{
    const auto text = toText (value, {});
    return text.startsWithChar ('/') ? juce::File (text) : fallback;
}
} // namespace settings_values

} // namespace quirkstave
