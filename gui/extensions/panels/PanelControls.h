#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Reading a tool's declared control list. Controls are JSON objects; what is not understood is
    left out silently, and only the two row warnings are reported. Message thread (pure: any). */

/** The most entries a flattened control list holds. */
constexpr int maxPanelControls = 200;
/** The most controls that stand side by side in one row group. */
constexpr int maxRowGroupSize = 8;

/** Flattens the "row" controls into a plain list: row members get "_row", "_rowShowIf" and, on the
    first group, "_rowLabel"; members that need the full width leave the row with a warning. A
    value that is not an array gives an empty array. */
juce::var parsePanelControls (const juce::var& controls, juce::StringArray* warnings = nullptr);

/** The value of every value control before the user touched it, by id. */
juce::var defaultControlValues (const juce::var& controls);

/** One condition value against a control's current value: booleans as booleans, a string
    exactly, numbers within 1e-9. */
bool showIfValueMatches (const juce::var& expected, const juce::var& actual);

/** A whole showIf object against the panel's values; anything but an object holds. */
bool showIfHolds (const juce::var& condition, const juce::var& values);

/** Reads a number the way the control description does: only a JSON number counts; text, a
    boolean or anything else is the fallback. Any thread. */
double controlNumber (const juce::var& object, const juce::Identifier& key, double fallback);
/** Reads a flag of the description: only a JSON boolean counts; anything else is the fallback.
    Any thread. */
bool controlFlag (const juce::var& object, const juce::Identifier& key, bool fallback);
/** A whole-number setting within lo..hi, fractions cut: the value is bounded before it becomes an
    int, so a description's 1e400 is hi rather than an out-of-range conversion, and one that
    reads as no number at all is the fallback. */
int controlInt (const juce::var& object, const juce::Identifier& key, int fallback, int lo, int hi);
/** A value read as an option index or a press count: numbers, booleans and numeric text, fractions
    cut, bounded to a billion either way (so a count can still be raised); anything else is 0. */
int controlIndex (const juce::var& value);
/** The property as text; void reads as empty. */
juce::String controlText (const juce::var& object, const juce::Identifier& key);
/** The property only where it is a string: a key read as a name or a flag of presence (a colour's
    name, a hint, an icon, a unit) reads any other JSON type as absent. */
juce::String controlString (const juce::var& object, const juce::Identifier& key);

} // namespace quirkstave
