// quirkstave-extract: one probe or extract call, one JSON reply on standard output, one exit code.

#include "extract/ExtractCommand.h"
#include "extract/Utf8Text.h"
#include "model/ModelHooks.h"

#include <csignal>

int main (int argc, char* argv[])
{
    // A caller that stops reading must not turn a finished run into a death by signal.
    std::signal (SIGPIPE, SIG_IGN);

    // The model registers its layer-curve generator by default; the tool generates none (a clip
    // stores no generated curve), so it takes the slot away.
    quirkstave::setLayerRegenerator (nullptr);

    juce::StringArray arguments;

    // Arguments arrive as bytes; damaged UTF-8 is repaired so that the reply stays valid JSON.
    for (int i = 1; i < argc; ++i)
        arguments.add (quirkstave::textFromUtf8 (argv[i]));

    return quirkstave::runExtractCommand (arguments);
}
