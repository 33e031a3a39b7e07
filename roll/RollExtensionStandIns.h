#pragma once

#include "base/StandIn.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quirkstave::rollstandin
{

QUIRKSTAVE_STAND_IN ("Stand-in: the extension registry, runtime and script preview wait for the runtime library");

/** One command or tool an extension declares. */
struct ExtensionEntry
{
    juce::String id, title;
    bool isTool = false, noteMenu = false;
    juce::var controls, panel;
};

struct Extension
{
    juce::String id, name;
    juce::File folder;
    std::vector<ExtensionEntry> entries;
};

/** Reads each folder of the documents "Extensions" folder whose manifest.json names an id and a
    "tools" list of {id, title, controls, panel, noteMenu, command}; nothing runs. Message
    thread. */
class ExtensionRegistry
{
public:
    std::vector<Extension> loaded;
    std::vector<std::pair<juce::String, juce::String>> loadErrors; // folder name, message
    std::vector<juce::String> pendingReview;

    void scan (const juce::File& folder);
};

} // namespace quirkstave::rollstandin
