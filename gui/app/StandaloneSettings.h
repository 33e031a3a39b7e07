#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quirkstave
{

/** Where the standalone window keeps its audio setup, position and saved state:
    "Quirkstave" + the isolation suffix + ".settings" in the application-data folder in use (the
    folder itself takes no suffix). Asking for it runs the one-time folder move when it is due.
    Message thread. */
juce::PropertiesFile::Options standaloneSettingsOptions ();

/** The file those options name. Any thread. */
juce::File standaloneSettingsFile (const juce::PropertiesFile::Options& options);

/** Copies the settings file that earlier versions kept at oldFile (~/.config/Quirkstave.settings)
    to newFile, once: only while newFile does not exist. False when nothing was copied.
    Message thread. */
bool adoptOldStandaloneSettings (const juce::File& oldFile, const juce::File& newFile);

} // namespace quirkstave
