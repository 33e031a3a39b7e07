#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace quirkstave
{

/** How a slider's or knob's number reads as text and back. A value type. */
struct ValueLook
{
    juce::String unit;   // at most 12 characters
    juce::String format; // "note", "signed", "percent", "int" or plain
    int decimals = -1;   // -1: none given, else 0..3
    double step = 0.0;
    std::map<juce::String, juce::String> labels; // value key -> word, at most 64

    /** The decimal places shown: the given ones, else from the format and the step. */
    int effectiveDecimals () const noexcept;
};

/** The look keys of a control description. Any thread. */
ValueLook readValueLook (const juce::var& control);

/** The value as the control shows it. Any thread. */
juce::String formatControlValue (const ValueLook& look, double value);

/** The value typed text stands for, or the fallback when it stands for none; not clamped. Any
    thread. */
double parseControlValueText (const ValueLook& look, const juce::String& text, double fallback);

/** "#rrggbb" (leading '#' optional, six hex digits) as an opaque colour; false leaves `out`. Any
    thread. */
bool parseHexColour (const juce::var& value, juce::Colour& out);

/** A panel colour name (accent, a named tone or "#rrggbb", softened) or the fallback. Message
    thread (reads the skin's accent). */
juce::Colour panelAccentColour (const juce::var& value, juce::Colour fallback);

/** The softening of a given colour: saturation at most 0.85, brightness at least 0.62. Any thread. */
juce::Colour softenedPanelColour (juce::Colour colour);

} // namespace quirkstave
