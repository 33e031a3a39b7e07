#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** Stand-in: saved themes wait for the theme files. A theme the user saved (".qvztheme"): only
    its name is kept. */
struct SavedTheme
{
    juce::String name;
};

/** The process-wide list of the user's saved themes. Message thread. */
std::vector<SavedTheme>& savedThemeList ();

/** Stand-in: reading saved themes waits for the theme files; this only empties the list. Message thread. */
void loadSavedThemes (std::vector<SavedTheme>& list);

} // namespace quirkstave
