#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class PluginScanner;

/** How well a hosted synth plays MPE, in one text and a colour level. */
struct MpeVerdict
{
    juce::String text;
    int level = 3; // 0 ready, 1 some setup, 2 none, 3 unknown
};

/** The level a verdict text earns by its words: "no mpe", "not supported" or "basic midi only" 2;
    else "ready", "out of the box" or "mpe presets" 0; else "may or may not" 3; else 1. Any thread. */
int mpeVerdictLevel (const juce::String& text);

/** The verdict for a plug-in name: the note of the scanned entry of that name (any case), else of
    the longest entry name inside it, else the remote and then the built-in guide, else a text that
    points to the synth's documentation. A scanner without entries loads its cached results first.
    Message thread. */
MpeVerdict findMpeVerdict (PluginScanner& scanner, const juce::String& pluginName);

} // namespace quirkstave
