#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** A theme the user saved (".qvztheme"). Only its name is kept so far: no theme file is read yet. */
struct SavedTheme
{
    juce::String name;
};

/** The process-wide list of the user's saved themes. Message thread. */
std::vector<SavedTheme>& savedThemeList ();

/** Fills the list from the user's saved themes; none are read yet, so it only empties it. Message thread. */
void loadSavedThemes (std::vector<SavedTheme>& list);

} // namespace quirkstave
