#pragma once

#include "model/Arrangement.h"
#include "model/NoteData.h"
#include "model/NoteSequence.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quirkstave
{

/** Stable ids for the notes of the flattened song: one per (clip id, repetition, source note id),
    handed out from a counter that only grows, so the engine recognises a note across rebuilds.

    Keys that no build used are forgotten once there are more of them than `staleLimit`, so a long
    session of edits cannot grow the map without bound; a forgotten key that comes back gets a new
    id. Message thread. */
class SongIdMap
{
public:
    static constexpr std::size_t staleLimit = 262144;

    /** The id for the key, a new one when the key is new. Marks the key as used by this build. */
    int idFor (int clipId, int repetition, int noteId);

    /** Called once per build before the first idFor: starts a new round of use marks. */
    void beginBuild () noexcept;
    /** Drops keys not used since beginBuild when there are more than staleLimit of them. */
    void endBuild ();

    std::size_t size () const noexcept { return entries.size (); }
    int getCounter () const noexcept { return counter; }

private:
    struct Key
    {
        int clip = 0, repetition = 0, note = 0;
        bool operator== (const Key& o) const noexcept
        {
            return clip == o.clip && repetition == o.repetition && note == o.note;
        }
    };
    struct KeyHash
    {
        std::size_t operator() (const Key& k) const noexcept;
    };
    struct Entry
    {
        int id = 0;
        std::uint32_t build = 0;
    };

    std::unordered_map<Key, Entry, KeyHash> entries;
    std::size_t usedThisBuild = 0;
    std::uint32_t build = 0;
    int counter = 1;
};

/** How many notes one song build may still produce; what did not fit is counted, not kept. */
struct SongNoteBudget
{
    static constexpr std::int64_t defaultLimit = 1000000;

    std::int64_t remaining = defaultLimit;
    std::int64_t dropped = 0;
};

/** What a song build reads of the arrangement, copied out of it so that the build itself can run
    on any thread: the tracks with their clips, and the notes of every pattern an unmuted clip
    names (the first pattern of each id, as the arrangement resolves them). */
struct SongSource
{
    struct Pattern
    {
        int id = 0;
        double len = 4.0, contentEnd = 0.0;
        std::vector<NoteData> notes;
    };

    std::vector<ArrangementTrack> tracks;
    std::vector<Pattern> patterns;

    /** Message thread, under the arrangement's lock; each pattern's notes are copied under its own
        mutex. */
    static SongSource capture (Arrangement& arrangement);
    /** Any thread. */
    const Pattern* find (int patternId) const noexcept;
};

/** Turning an arrangement into plain note lists. The Arrangement forms run on the message thread
    (each pattern's notes and lanes are copied under that pattern's own mutex); the SongSource
    form on any thread. */
namespace song
{
static constexpr int maxRepetitions = maxClipRepetitions;
static constexpr double minimumStep = 0.0625;

/** True when the arrangement plays exactly like the live pattern on its own: no unmuted clip,
    or a single plain clip at 0 that holds the live pattern from its start over at least its
    whole length. */
bool isTrivial (Arrangement& arrangement);

/** The notes of the clips whose kind matches (trigger clips, or the others), each clip repeated
    over its length, with ids from the map. Stops adding once the budget is used up. */
std::vector<NoteData> flattenClips (SongIdMap& ids, Arrangement& arrangement, bool triggerClips,
                                    SongNoteBudget& budget);
/** The same from a captured source; stops early (with what it has) once cancel is raised. */
std::vector<NoteData> flattenClips (SongIdMap& ids, const SongSource& source, bool triggerClips, SongNoteBudget& budget,
                                    const std::atomic<bool>* cancel = nullptr);

/** The CC lanes a flattened song plays: those of the first track's first clip's pattern, none
    when the first track is empty or that pattern does not exist. */
std::vector<CCAutomationLane> songLanes (Arrangement& arrangement);
} // namespace song

} // namespace quirkstave
