#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The checked folder lookup: every folder and file derived from the user roots of Folders.h or
    from a per-user special location is built with these, so that an unusable home folder gives
    an empty file, never a path under "/". Any thread. */

/** The folder or file at relativePath below base ("a/b" names two levels), or an empty file when
    base is empty: JUCE puts a child of an empty file under "/". */
juce::File checkedChild (const juce::File& base, const juce::String& relativePath);

/** A per-user special location (the home, documents, desktop, music...), or an empty file when
    the home folder is unusable or the location resolves to "/" or a relative path. */
juce::File userFolder (juce::File::SpecialLocationType type);

/** The user's own Videos folder, where the desktop's user-dirs file puts it (else "Videos" in
    the home folder), or an empty file when that folder does not exist. */
juce::File userVideosFolder ();

} // namespace quirkstave
