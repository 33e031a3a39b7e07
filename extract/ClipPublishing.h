#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quirkstave
{

/** The outcome of putting a clip at its target. */
struct PublishResult
{
    enum class Failure
    {
        none,
        exists, // the target exists and may not be replaced
        io      // a folder, the temporary file or the move failed
    };

    bool ok = false;
    bool existed = false;  // the target existed when publishing began, or turned up at the move
    bool repaired = false; // a cache file with other bytes was replaced
    bool cached = false;   // a cache file with these bytes already stood there: nothing written
    Failure failure = Failure::none;
    juce::String error;
};

/** The outcome of moveIntoPlace: ok, the target exists (a no-replace move), or another failure
    with the system's text. */
struct MoveResult
{
    bool ok = false;
    bool exists = false;
    juce::String error; // "exists" or "move failed (<errno text>)"
};

/** Moves the temporary file to the target in one step: rename() when replacing; otherwise
    renameat2 with RENAME_NOREPLACE, or link() and unlink() where the file system lacks it, so a
    target that appeared meanwhile is never replaced. Any thread. */
MoveResult moveIntoPlace (const juce::File& temporary, const juce::File& target, bool replace);

/** Writes the clip's bytes (its UTF-8 text) whole to a fresh temporary sibling of the target (every write
    and the close checked, then synced) and moves it into place, so a reader sees the old file or
    the complete clip, never part of one. A cache target (fromCache) already holding these bytes
    is left alone (cached); one with other bytes is replaced (repaired). Any other existing target,
    and one that turns up during the move, is replaced only with overwrite. A symbolic link at the
    target is followed to the file it names, which is what gets replaced (the link stays); a target
    to replace that is a named pipe, a device or a socket is refused. No temporary file is left
    behind on any failure. Any thread. */
PublishResult publishClip (const juce::File& target, const void* clipBytes, std::size_t clipSize, bool fromCache,
                           bool overwrite);

} // namespace quirkstave
