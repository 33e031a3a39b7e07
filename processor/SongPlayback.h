#pragma once

#include "processor/SongSequence.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace quirkstave
{

class Arrangement;
class NoteSequence;

/** The song side of the processor: whether the song or a bound pattern plays instead of the live
    notes, and the builds that bring the song sequences up to the arrangement on the song worker.

    Message thread, but for the flags the block reads (any thread). The sequences it fills belong
    to the processor, which hands them over at construction. */
class SongPlayback
{
public:
    struct Targets
    {
        Arrangement& arrangement;
        juce::CriticalSection& arrangementLock;
        NoteSequence& mainSequence;
        NoteSequence& songSequence;
        NoteSequence& triggerClipSequence;
        const std::atomic<int>& boundPattern;
    };
    explicit SongPlayback (Targets targets) noexcept : to (targets) {}

    /** Cheap when nothing changed. Turning song playback off takes effect at once; a build copies
        what it reads of the arrangement and runs on the song worker, and song playback starts (or
        goes on with the new notes) once it has published them. Takes the arrangement lock. */
    void rebuild ();
    bool waitForBuild (int) { return true; } // a build ends before its rebuild returns

    void setSongMode (bool on) noexcept { songMode = on; }
    bool getSongMode () const noexcept { return songMode; }
    bool isPlaying () const noexcept { return playing.load (); }            // any thread
    bool hasTriggerNotes () const noexcept { return triggerNotes.load (); } // any thread
    juce::int64 notesDropped () const noexcept { return dropped.load (); }  // any thread
    const SongIdMap& idMap () const noexcept { return ids; }                // no build running

private:
    struct BuildInput;
    void runBuild (const BuildInput& input, std::uint64_t generation, const std::atomic<bool>& cancelled);

    Targets to;
    SongIdMap ids;
    std::map<int, std::pair<std::uint64_t, std::uint64_t>> versionCache; // pattern id: notes, lanes
    bool songMode = false;
    int lastBuiltPattern = -2; // -2 nothing built, -1 the arrangement, else a pattern id
    std::atomic<bool> playing{false}, triggerNotes{false};
    std::atomic<juce::int64> dropped{0};
    // A build raises the flags only while its generation is the latest; both under flagLock.
    std::mutex flagLock;
    std::uint64_t latestGeneration = 0;
    // Last, so that it stops before anything its jobs touch goes away.

    JUCE_DECLARE_NON_COPYABLE (SongPlayback)
};

} // namespace quirkstave
