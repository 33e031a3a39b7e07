#pragma once

// What the fuzz programs share: the input as a file of its own, and a verdict that stops the run.

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quirkstave::fuzz
{

/** Ends the run as a crash when the promise is broken, saying which. */
inline void require (bool promise, const char* what)
{
    if (! promise)
    {
        std::fprintf (stderr, "broken: %s\n", what);
        std::abort ();
    }
}

/** A folder of this process's own under the system's temporary folder, made on first use. */
inline juce::File scratchFolder ()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("quirkstave-fuzz-" + juce::String ((int) ::getpid ()));
        f.createDirectory ();
        return f;
    }();
    return folder;
}

/** The input written whole to a file of the given name in the scratch folder. */
inline juce::File inputFile (const std::uint8_t* data, std::size_t size, const char* name)
{
    const auto file = scratchFolder ().getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

} // namespace quirkstave::fuzz
