// quirkstave-extract: one probe or extract call, one JSON reply on standard output, one exit code.

#include "extract/ExtractCommand.h"
#include "extract/Utf8Text.h"

#include <csignal>

int main (int argc, char* argv[])
{
    // A caller that stops reading must not turn a finished run into a death by signal.
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray arguments;

    // Arguments arrive as bytes; damaged UTF-8 is repaired so that the reply stays valid JSON.
    for (int i = 1; i < argc; ++i)
        arguments.add (quirkstave::textFromUtf8 (argv[i]));

    return quirkstave::runExtractCommand (arguments);
}
