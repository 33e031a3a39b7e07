#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** JUCE's JSON parser recurses once per bracket without a limit, so deeply nested text from a
    file could overflow the stack. These check the nesting first. */

/** True when no bracket in the text nests deeper than maxDepth. Strings are skipped the way
    JUCE's parser reads them (double or single quotes, backslash escapes). */
bool jsonNestingWithin (const juce::String& text, int maxDepth);

/** True when the integer part of every number in the text fits a signed 64-bit integer: JUCE's
    parser adds up its digits there without a check, and a longer one overflows. */
bool jsonIntegersFit (const juce::String& text);

/** Parses text that came from outside. Fails, with an English message, on text nested deeper
    than maxDepth, with an integer that does not fit (jsonIntegersFit) or not valid JSON. Any
    thread. */
juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth = 256);

/** JUCE's JSON text of the value, except that every control character in a string is written as
    \u00XX: JUCE writes U+0007 as "\a", which JSON does not have and other readers refuse. Any
    thread. */
juce::String toJsonText (const juce::var& value, bool allOnOneLine = false, int maximumDecimalPlaces = 15);

/** Reads and parses a JSON file of at most maxBytes. Any thread. */
juce::Result readJsonFile (const juce::File& file, juce::var& result, juce::int64 maxBytes = 8 * 1024 * 1024,
                           int maxDepth = 256);

} // namespace quirkstave
