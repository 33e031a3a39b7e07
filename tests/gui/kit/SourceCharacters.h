#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave::test
{

/** A character outside ASCII that a source file hands to the program as text, and where. */
struct SourceCharacter
{
    juce::juce_wchar character = 0;
    int line = 0;
};

/** Every character outside ASCII in the C++ text's string and character literals (written as is, as
    UTF-8 byte escapes, octal escapes or \\u / \\U escapes; raw strings too) and every code point it
    writes as a number for a character: cast to juce_wchar, handed to String::charToString, or in the
    braced list of a juce_wchar declaration. Comments do not count; invisible format characters
    (byte order mark, zero-width and direction marks) draw nothing and are left out. A literal whose
    bytes are not UTF-8 gives the replacement character U+FFFD at its line. */
std::vector<SourceCharacter> sourceCharacters (const juce::String& cppText);

/** The C++ files of the program's own sources under the folder: every .cpp and .h, without the
    tests, benchmarks, fuzz programs, scripts and build folders. */
juce::Array<juce::File> programSourceFiles (const juce::File& sourceRoot);

} // namespace quirkstave::test
