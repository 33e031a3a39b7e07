/*
 * Turns a panel control's number into display text and back, and reads panel colours from loosely
 * typed values. A ValueLook is filled once from the control description, with lengths, counts and
 * decimals capped. Formatting and parsing both take it and mirror each other: labels are tried
 * first, then notes, then plain or percent numbers. The colour helpers are separate: a hex string
 * is parsed, then softened, while named tones and the skin's accent are returned as they are.
 */
#include "gui/extensions/panels/ValueLook.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelControls.h"

#include <cmath>
#include <sstream>

namespace quirkstave
{

namespace
{
juce::String roundedInteger (double value)
{
    return juce::String ((juce::int64) std::round (value));
}

juce::String generalNotation (double value)
{
    // A default stream shows up to six significant digits and drops trailing zeros, so 12.0 reads
    // "12" and 12.5 reads "12.5".
    std::ostringstream stream;
    stream << value;
    return stream.str ();
}
} // namespace

int ValueLook::effectiveDecimals () const noexcept
{
    // The order is the priority: a given count wins over the format, and the format wins over the
    // step.
    if (decimals >= 0)
        return decimals;
    if (format == "int" || format == "note")
        return 0;
    if (step >= 0.999999999)
        return 0;
    if (step <= 0.0)
        return 2;
    // Counts how often the step must be multiplied by ten to become whole, up to three times. A
    // step of 0.25 goes to 2.5 and then 25, giving 2. The tolerance absorbs binary rounding,
    // without which a step such as 0.1 might never count as whole.
    double x = step;
    int n = 0;
    while (std::abs (x - std::round (x)) > 1e-6 && n < 3)
    {
        x *= 10.0;
        ++n;
    }
    return n;
}

ValueLook readValueLook (const juce::var& control)
{
    ValueLook look;
    look.unit = controlText (control, "unit").substring (0, 12);
    look.format = controlText (control, "format");
    look.step = controlNumber (control, "step", 0.0);
    // Read only when the key is there, so that a missing one leaves -1 and effectiveDecimals
    // derives the count instead.
    if (control.isObject () && control.hasProperty ("decimals"))
        look.decimals = controlInt (control, "decimals", 0, 0, 3);
    if (auto* labels = control["labels"].getDynamicObject ())
        for (const auto& property : labels->getProperties ())
        {
            if (look.labels.size () >= 64)
                break;
            look.labels[property.name.toString ()] = property.value.toString ().substring (0, 24);
        }
    return look;
}

juce::String formatControlValue (const ValueLook& look, double value)
{
    // A label replaces the number whatever the format is. The digit test keeps a key without a
    // number, which converts to 0, from matching the value 0.
    for (const auto& [key, label] : look.labels)
        if (key.containsAnyOf ("0123456789") && std::abs (key.getDoubleValue () - value) < 1e-9)
            return label;

    if (look.format == "note")
    {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        // Bounded before the conversion: a value past what an int holds has no note of its own.
        const double rounded = std::round (value);
        // A value that is not a number fails both comparisons and becomes 0. Within the range, 60
        // gives 60 % 12 = 0 and 60 / 12 = 5, so "C5".
        const int n = rounded >= 127.0 ? 127 : rounded > 0.0 ? (int) rounded : 0;
        return juce::String (names[n % 12]) + juce::String (n / 12);
    }
    const int d = look.effectiveDecimals ();
    if (look.format == "percent")
    {
        // Multiplying by 100 uses up two of the decimals. With a step of 0.001, d is 3 and one
        // place is left, so 0.125 reads "12.5%".
        const int places = std::max (0, d - 2);
        return (places > 0 ? juce::String (value * 100.0, places) : generalNotation (value * 100.0)) + "%";
    }
    auto text = d == 0 ? roundedInteger (value) : juce::String (value, d);
    if (look.format == "signed" && value > 1e-12)
        text = "+" + text;
    // The hyphen becomes a true minus sign (U+2212), which parseControlValueText turns back before
    // it reads the text.
    if (text.startsWithChar ('-'))
        text = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + text.substring (1);
    if (look.unit == "%")
        text += "%";
    else if (look.unit.isNotEmpty ())
        text += " " + look.unit;
    return text;
}

double parseControlValueText (const ValueLook& look, const juce::String& typed, double fallback)
{
    const auto text = typed.trim ().replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-");
    for (const auto& [key, label] : look.labels)
        if (label.equalsIgnoreCase (text))
            return key.getDoubleValue ();

    if (look.format == "note" && text.isNotEmpty ())
    {
        const auto first = juce::CharacterFunctions::toUpperCase (text[0]);
        const int bases[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
        if (first >= 'A' && first <= 'G')
        {
            // "Bb3" starts at 11, the flat makes it 10, and octave 3 adds 36, giving 46.
            // formatControlValue shows that as "A#3", the same note under its sharp name.
            int note = bases[first - 'A'];
            int nameLength = 1;
            if (text.length () > 1)
            {
                if (text[1] == '#')
                {
                    ++note;
                    nameLength = 2;
                }
                else if (text[1] == 'b')
                {
                    --note;
                    nameLength = 2;
                }
            }
            auto rest = text.substring (nameLength);
            int sign = 1, index = 0;
            if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
            {
                sign = rest[0] == '-' ? -1 : 1;
                index = 1;
            }
            // The loop stops taking digits once the octave reaches 100000, so a long run of digits
            // cannot overflow. Without digits the octave stays 0, and "D" alone gives 2.
            juce::int64 octave = 0;
            for (; index < rest.length () && juce::CharacterFunctions::isDigit (rest[index]) && octave < 100000;
                 ++index)
                octave = octave * 10 + (rest[index] - '0');
            return note + 12.0 * (double) (sign * octave);
        }
    }
    if (text.containsAnyOf ("0123456789"))
    {
        // Dropping the other characters removes units and spaces: "12.5 %" becomes 12.5, and 0.125
        // in the percent format.
        const auto number = text.retainCharacters ("0123456789.-+").getDoubleValue ();
        return look.format == "percent" ? number / 100.0 : number;
    }
    return fallback;
}

bool parseHexColour (const juce::var& value, juce::Colour& out)
{
    // Whole numbers are accepted too, since a colour made of digits alone, such as 112233, may
    // arrive as a number.
    auto text = value.isString () || value.isDouble () || value.isInt () ? value.toString ().trim () : juce::String ();
    while (text.startsWithChar ('#'))
        text = text.substring (1);
    if (text.length () != 6 || ! text.containsOnly ("0123456789abcdefABCDEF"))
        return false;
    out = juce::Colour (0xff000000u | (juce::uint32) text.getHexValue32 ());
    return true;
}

juce::Colour softenedPanelColour (juce::Colour colour)
{
    const float r = colour.getFloatRed (), g = colour.getFloatGreen (), b = colour.getFloatBlue ();
    const float hi = std::max ({r, g, b}), lo = std::min ({r, g, b});
    const float brightness = hi;
    // Black has no brightness to divide by, so its saturation is set to 0 and it comes out as a
    // grey of brightness 0.62.
    const float saturation = hi > 0.0f ? (hi - lo) / hi : 0.0f;
    float hue = 0.0f;
    if (hi > lo)
    {
        // The strongest channel picks a third of the colour wheel and the other two give the
        // offset in it, counted in sixths. Pure blue gives 4 / 6 = 0.667. Reds leaning to blue
        // come out negative and are wrapped by adding 1.
        const float span = hi - lo;
        if (hi == r)
            hue = (g - b) / span;
        else if (hi == g)
            hue = 2.0f + (b - r) / span;
        else
            hue = 4.0f + (r - g) / span;
        hue /= 6.0f;
        if (hue < 0.0f)
            hue += 1.0f;
    }
    return juce::Colour (hue, std::min (saturation, 0.85f), std::max (brightness, 0.62f), 1.0f);
}

juce::Colour panelAccentColour (const juce::var& value, juce::Colour fallback)
{
    const auto raw = value.isString () ? value.toString () : juce::String ();
    const auto name = raw.trim ().toLowerCase ();
    if (name.isEmpty ())
        return fallback;
    static const std::pair<const char*, juce::uint32> named[] = {
        {"blue", 0xff60a5fa}, {"amber", 0xfff59e0b}, {"red", 0xfff87171}, {"green", 0xff22c55e}, {"purple", 0xffa78bfa},
        {"teal", 0xff2dd4bf}, {"pink", 0xfff472b6},  {"ink", 0xffe2e8f0}, {"muted", 0xff94a3b8}};
    if (name == "accent")
        return Theme::get ().accent ();
    for (const auto& [key, argb] : named)
        if (name == key)
            return juce::Colour (argb);
    juce::Colour parsed;
    if (parseHexColour (value, parsed))
        return softenedPanelColour (parsed);
    return fallback;
}

} // namespace quirkstave
