#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace quirkstave
{

/** The exit codes of quirkstave-extract. */
enum ExtractExitCode
{
    exitOk = 0,
    exitBadRequest = 1,
    exitRefused = 2,
    exitSourceChanged = 3,
    exitUnknownPatternOrState = 4,
    exitOutputExists = 5
};

/** One whole run: the command ("probe" or "extract"), the sketch path and the options, in that
    order. Prints exactly one JSON reply and a line feed to out and returns the exit code.
    The run's only thread. */
int runExtractCommand (const juce::StringArray& arguments, std::FILE* out = stdout);

/** Prints {"ok": false, "code": code, "error": error} and returns exitCode. */
int printErrorReply (int exitCode, const juce::String& code, const juce::String& error, std::FILE* out = stdout);

/** 1 to 9 characters, each a decimal digit. Any thread. */
bool isDecimalId (const juce::String& text);

/** Exactly 64 hexadecimal digits, either case. Any thread. */
bool isSha256Hex (const juce::String& text);

} // namespace quirkstave
