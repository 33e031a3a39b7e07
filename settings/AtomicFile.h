#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** How writeFileAtomically names its temporary file and replaces the target. */
struct AtomicWriteOptions
{
    /** A target that already holds exactly these bytes is left untouched. */
    bool skipIfUnchanged = true;

    /** Name the temporary "." + stem + "_temp" + hex + extension instead of
        target name + ".tmp-" + 32 hex digits. */
    bool hiddenTemporary = false;

    /** Tries of the final rename, retryDelayMs apart. */
    int replaceAttempts = 1;
    int retryDelayMs = 100;
};

/** Writes the bytes to a sibling temporary file, checks every write, the flush and the size on
    disk, and only then renames it over the target, so that a full disk or a read-only folder
    never leaves a partly written file in its place. On failure the temporary file is removed,
    the old target stays, and the result carries an English message. A target that is a symbolic
    link stays one: the file it leads to is replaced, through a temporary beside that file.
    Temporaries that an earlier write left behind in the same folder (a process killed midway) are
    removed first; one that a live writer holds is never touched. Any thread. */
juce::Result writeFileAtomically (const juce::File& target, const void* data, size_t numBytes,
                                  const AtomicWriteOptions& options = {});

/** UTF-8 text, without byte-order mark. */
juce::Result writeFileAtomically (const juce::File& target, const juce::String& text,
                                  const AtomicWriteOptions& options = {});

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data,
                                  const AtomicWriteOptions& options = {});

/** UTF-8 text with every line ending in CRLF: a "\n" alone becomes "\r\n", a "\r\n" or a "\r"
    alone stays. The line ends are converted as the text is copied, in one pass (the way
    juce::File::replaceWithText does it), then written as writeFileAtomically does. Any thread. */
juce::Result writeCrlfTextAtomically (const juce::File& target, const juce::String& text,
                                      const AtomicWriteOptions& options = {});

/** The rest of a stream, copied the same way; a stream that knows its length must give all of
    it. skipIfUnchanged does not apply. */
juce::Result writeFileAtomically (const juce::File& target, juce::InputStream& source,
                                  const AtomicWriteOptions& options = {});

/** A finished file (a render) copied to the target the same way: only a regular file is a source,
    the target's folder is made when missing, the copy reaches the disk before the rename, and
    every call writes, whatever the target holds. It touches only the source and the target: no
    other file's temporaries are swept. */
juce::Result writeFileAtomically (const juce::File& target, const juce::File& finishedSource);

/** Takes an exclusive advisory lock (flock) on a descriptor just opened, trying every millisecond
    until timeoutMs has passed: the descriptor, now locked, or -1 once another holder kept it that
    long or the wait failed (the descriptor is then closed). A negative descriptor gives -1. Any thread. */
int lockedWithin (int opened, int timeoutMs);

/** An advisory lock on a file beside the target (its name + ".lock", made when missing), held from
    construction until destruction, so that a read-modify-write of the target by two processes (or
    two holders in one) never loses either's change. The wait is bounded: after timeoutMs without
    the lock, isHeld() is false and nothing is held. Any thread. */
class TargetLock
{
public:
    TargetLock (const juce::File& target, int timeoutMs);
    ~TargetLock ();
    TargetLock (const TargetLock&) = delete;
    TargetLock& operator= (const TargetLock&) = delete;

    bool isHeld () const { return fd >= 0; }

private:
    int fd = -1;
};

namespace atomic_file_detail
{
/** The sibling a write goes through: target name + ".tmp-" + the 32 hex digits of a new random
    UUID, or with hidden set "." + stem + "_temp" + random hex + extension. */
juce::File temporaryFileFor (const juce::File& target, bool hidden);

/** Whether a file name is one that temporaryFileFor gives for the target, in either style. */
bool isTemporaryNameFor (const juce::String& name, const juce::File& target);

/** The file a write to the target replaces: the target, or where its chain of symbolic links
    ends (the end need not exist yet). Fails on a loop or a link that cannot be read. */
juce::Result resolveLinks (const juce::File& target, juce::File& resolved);

/** Whether a file name is one that temporaryFileFor gives in the plain style, for any target:
    a name, ".tmp-" and 32 lowercase hex digits. */
bool isPlainTemporaryName (const juce::String& name);

/** Removes the temporaries that no writer holds beside the target: regular files of this user with
    the target's temporary name in either style, or any target's in the plain style (a save killed
    midway whose file is never written again), untouched for at least minimumAgeSeconds (the moment
    between a writer's making its file and taking its lock), whose lock can be taken. Returns how
    many went. */
int sweepStaleTemporaries (const juce::File& target, int minimumAgeSeconds = 60);
} // namespace atomic_file_detail

} // namespace quirkstave
