// quirkstave-plugin-scan FILE: opens one plug-in file and prints what it holds, one
// "PLUGIN {json}" line per plug-in, then "DONE". The scanner runs it in a child process, so a
// plug-in that crashes or hangs while it is opened takes only this process down.

#include "hosting/HostedFormats.h"
#include "settings/SafeJson.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: quirkstave-plugin-scan PLUGIN-FILE\n", stderr);
        return 2;
    }
    // The plug-in's own printing goes to the error stream: the results alone reach the scanner.
    const int results = ::dup (STDOUT_FILENO);
    if (results < 0 || ::dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
        return 3;
    FILE* out = ::fdopen (results, "w");
    if (out == nullptr)
        return 3;

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::String path = juce::CharPointer_UTF8 (argv[1]);
    juce::OwnedArray<juce::PluginDescription> found;
    juce::AudioPluginFormatManager formats;
    quirkstave::addHostedFormats (formats);
    for (auto* format : formats.getFormats ())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (found, path);

    for (const auto* d : found)
    {
        const auto line = "PLUGIN " + quirkstave::toJsonText (quirkstave::descriptionToVar (*d), true) + "\n";
        std::fputs (line.toRawUTF8 (), out);
    }
    std::fputs ("DONE\n", out);
    std::fflush (out);
    // Some plug-ins crash while they are unloaded; what they held is already printed.
    ::_exit (0);
}
