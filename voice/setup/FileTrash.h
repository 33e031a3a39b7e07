#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The user's freedesktop Trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. */
juce::File userTrashFolder ();

/** Moves a file into the user's Trash with its ".trashinfo", so a file manager can put it back;
    false, with the file left where it was, when that could not be done (it is never deleted
    instead). Message thread. */
bool moveFileToTrash (const juce::File& file);

} // namespace quirkstave
