#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** "-" and the first 24 letters and digits of QUIRKSTAVE_ISOLATE, or empty; read once per process.
    Any thread. */
juce::String isolationSuffix ();

/** The same rule for a given value. */
juce::String isolationSuffixFor (const juce::String& value);

/** The folder of "settings.json", which other subsystems also use for their own files: the
    application-data folder in use, or its sibling named with the isolation suffix. Empty when
    there is no usable home folder. Any thread. */
juce::File settingsFolder ();

/** settingsFolder of a given application-data folder and suffix. */
juce::File settingsFolderFor (const juce::File& appDataFolderInUse, const juce::String& suffix);

/** settingsFolder/"Autosaves", where autosaves go unless they sit next to their sketch; not
    created here. Empty without a settings folder. Any thread. */
juce::File autosaveFolder ();

/** settingsFolder/"settings.json", creating the folder first (failure ignored). */
juce::File settingsFilePath ();

} // namespace quirkstave
