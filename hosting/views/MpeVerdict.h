#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class PluginScanner;

/** What the mapping strip says of a hosted instrument's MPE support. */
struct MpeVerdict
{
    juce::String text;
    int level = 3; // 0 ready, 1 needs setting up, 2 no MPE, 3 unknown
};

/** The level a verdict text earns by its words. Any thread. */
int mpeVerdictLevel (const juce::String& text);

/** The verdict for a plug-in name: the scanned entry of that name, else the longest scanned name
    inside it that has a note, else the remote and then the built-in guide, else a plain "may or
    may not". Loads the scanner's caches first when it knows nothing. Message thread. */
MpeVerdict findMpeVerdict (PluginScanner& scanner, const juce::String& pluginName);

} // namespace quirkstave
