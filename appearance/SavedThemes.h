#pragma once

#include "appearance/Theme.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** A theme the user saved: the colours of a skin, its file (".qvztheme") and when it was saved. */
struct SavedTheme : Skin
{
    juce::String file;
    juce::String createdDate; // ISO 8601 with dividers; may be empty
};

/** The process-wide list of saved themes, in folder order after each load. Message thread. */
std::vector<SavedTheme>& savedThemeList ();

/** "Themes" in the application-data folder in use; an empty file when there is no usable home
    folder, so that nothing is ever written under "/". Any thread. */
juce::File themesFolder ();

/** Empties the list, creates the themes folder when it is missing and refills the list from it.
    Message thread. */
void loadSavedThemes (std::vector<SavedTheme>& list);

/** Appends every readable "*.qvztheme" file directly in the folder (not in subfolders) whose
    theme has a name. Any thread. */
void readThemeFolder (std::vector<SavedTheme>& list, const juce::File& folder);

/** A theme read from a file: defaults for what is missing or of the wrong type, an empty name for
    a file that is not JSON (so the folder reader drops it). Any thread. */
SavedTheme readThemeFile (const juce::File& file);

/** A colour key of a theme file: a hexadecimal string (non-digits skipped, low 32 bits) or an
    integer; anything else gives the default. Any thread. */
juce::uint32 readThemeColour (const juce::var& object, const juce::Identifier& key, juce::uint32 fallback);

/** The theme file's one line of JSON. Any thread. */
juce::String themeJsonText (const SavedTheme& theme);

/** Writes the theme's file at its path, replacing an older file only once the new one is whole.
    Any thread. */
juce::Result writeThemeJson (const SavedTheme& theme);

/** The base of a theme's file name: the name with path and wildcard characters as "_", then only
    letters, digits, "_" and "-"; "theme" when nothing is left. Any thread. */
juce::String themeFileBaseName (const juce::String& name);

/** Saves the current skin under the name in a new file of the themes folder (My_Theme.qvztheme,
    then My_Theme_2.qvztheme, ...) and appends it to the list once it is written. A failed write
    lists nothing and says why. Message thread. */
juce::Result saveThemeFile (std::vector<SavedTheme>& list, const juce::String& name);

/** Copies a saved theme into the Custom skin (with its effective gradients), names Custom after it
    and makes Custom current. Message thread. */
void applySavedTheme (const SavedTheme& theme);

/** Deletes the theme's file and its list entry; false when the file could not be removed (the
    entry then stays). Message thread. */
bool deleteSavedTheme (std::vector<SavedTheme>& list, size_t index);

/** True when the two carry the same colours, flags, span and stops (names and opacities aside). */
bool sameThemeColours (const Skin& a, const Skin& b) noexcept;

/** The first theme of the list whose colours equal the Custom skin's while Custom is current;
    -1 otherwise. Message thread. */
int matchingSavedTheme (const std::vector<SavedTheme>& list);

/** The saved theme the current theme is: the one the Custom skin was last taken from or saved
    as, while its colours still match, else matchingSavedTheme. Message thread. */
int currentSavedTheme (const std::vector<SavedTheme>& list);

} // namespace quirkstave
