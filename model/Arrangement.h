#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quirkstave
{

struct ArrangementClip;

/** A pattern of the song: its own note sequence, or the processor's main one for the live pattern. */
class ArrangementPattern
{
public:
    /** A length that is not a finite number becomes defaultLength; others are at least 0.25. */
    ArrangementPattern (int patternId, juce::String patternName, double length);

    static constexpr double defaultLength = 4.0;

    int id = 0;
    juce::String name;
    std::int32_t col = 0;       // ARGB, 0 = no colour of its own
    double len = defaultLength; // beats, at least 0.25
    bool trig = false;

    NoteSequence& getSequence () const noexcept { return *sequence; }
    NoteSequence* getOwnSequence () const noexcept { return ownSequence.get (); }
    bool isLive () const noexcept { return ownSequence == nullptr; }
    /** True when the pattern holds notes of its own rather than showing the live ones. Any thread. */
    bool hasOwnSequence () const noexcept { return ownSequence != nullptr; }

    /** Drops the pattern's own sequence and plays the given one (the main sequence) instead: the
        pattern becomes the live pattern. Message thread. */
    void bindSequence (NoteSequence& mainSequence);

    /** Recomputes the content end and latest start from the notes, unless the sequence's version
        is the one of the last refresh. Message thread; takes the sequence's mutex. */
    void refreshContentEnd ();

    /** The length, or, when a note starts at or after it, the content end rounded up to whole
        steps (at least 0.25), never below the length. Message thread. */
    double lengthRoundedTo (double step);
    /** How long one pass of the pattern lasts inside a clip: for a clip that plays it once, the
        longer of the content end and the length, else the length; less the clip's pattern offset,
        at least 0.0625. Message thread. */
    double clipLength (const ArrangementClip& clip);

    double getContentEnd () const noexcept { return contentEnd; }
    double getLatestStart () const noexcept { return latestStart; }
    std::uint64_t getCachedVersion () const noexcept { return cachedVersion; }
    bool isContentCacheValid () const noexcept { return cacheValid; }

private:
    std::unique_ptr<NoteSequence> ownSequence;
    NoteSequence* sequence = nullptr;
    double contentEnd = 0.0;
    double latestStart = 0.0;
    std::uint64_t cachedVersion = 0;
    bool cacheValid = false;
};

struct ClipCue
{
    int idx = 0;
    double arm = 0.0;
    double rel = 0.0;
    int nn = -1;
    int ch = -1;
    int vel = 0;
};

struct ArrangementClip
{
    int id = 0;
    juce::String name;
    std::int32_t col = 0;
    int kind = 0; // 1 = trigger clip
    bool take = false;
    std::vector<ClipCue> cues;
    int srcPat = 0;
    double takeLen = 4.0;
    double start = 0.0;
    double len = 4.0;
    int pat = 0;
    double patOff = 0.0;
    int loop = 1;
    bool muted = false;
};

struct ArrangementTrack
{
    int id = 0;
    juce::String name;
    std::int32_t col = 0;
    std::vector<ArrangementClip> clips;
    bool mute = false;
    bool solo = false;

    /** Stable: clips with equal starts keep their order. */
    void sortClips ();
};

struct ArrangementMarker
{
    double beat = 0.0;
    juce::String name;
    int tsn = 4;
    int tsd = 4;
};

/** The song level of a sketch: patterns, the tracks that place them as clips, and markers.
    Message thread. */
class Arrangement
{
public:
    Arrangement () = default;
    Arrangement (const Arrangement&) = delete;
    Arrangement& operator= (const Arrangement&) = delete;

    ArrangementPattern& addPattern (const juce::String& name, double length);
    ArrangementPattern& addPatternWithId (int id, const juce::String& name, double length);
    ArrangementPattern* findPattern (int id) const noexcept;
    ArrangementPattern* findLivePattern () const noexcept;
    const std::vector<std::unique_ptr<ArrangementPattern>>& getPatterns () const noexcept { return patterns; }
    std::size_t getRetiredPatternCount () const noexcept { return retiredPatterns.size (); }
    const std::vector<std::unique_ptr<ArrangementPattern>>& getRetiredPatterns () const noexcept
    {
        return retiredPatterns;
    }

    std::vector<ArrangementTrack>& tracks () noexcept { return trackList; }
    const std::vector<ArrangementTrack>& tracks () const noexcept { return trackList; }
    ArrangementTrack& addTrack (const juce::String& name);
    ArrangementTrack& addTrackWithId (int id, const juce::String& name);
    ArrangementClip& addClip (ArrangementTrack& track, int clipId, int patternId);

    std::vector<ArrangementMarker>& markers () noexcept { return markerList; }

    int nextPatternId () const noexcept { return nextPat; }
    int nextClipId () const noexcept { return nextClip; }
    int nextTrackId () const noexcept { return nextTrack; }

    /** Raises the id counters to at least the given values, never lowering them below the ids
        the adds have handed out. */
    void raiseNextIds (int pattern, int clip, int track) noexcept;

    /** A new clip of a pattern on a track: at start (not before 0), at least 0.25 long, named
        after its pattern (a trigger clip for a trigger pattern), the track sorted after. Returns
        the clip where it landed. Message thread. */
    ArrangementClip& placeClip (ArrangementTrack& track, int patternId, double start, double length);
    /** Destroys the retired patterns with their sequences. Message thread. */
    void purgeRetiredPatterns ();
    /** Destroys one pattern with its sequence (the armed id goes to 0 when it was the armed one);
        false when there is none of that id. Only for a pattern that nothing plays or shows.
        Message thread. */
    bool removePattern (int id);

    /** Moves every pattern to the retired list, where the newest 64 stay alive (with their
        sequences and the snapshots the audio thread may still be reading). */
    void retirePatterns ();
    void clear ();
    void resetToDefault (double length);

    int armed = 0;
    bool songDirty = false;

    static constexpr std::size_t keptRetiredPatterns = 64;

private:
    std::vector<std::unique_ptr<ArrangementPattern>> patterns;
    std::vector<std::unique_ptr<ArrangementPattern>> retiredPatterns;
    std::vector<ArrangementTrack> trackList;
    std::vector<ArrangementMarker> markerList;
    int nextPat = 1;
    int nextClip = 1;
    int nextTrack = 1;
};

/** The most times a clip plays its pattern in the song. */
constexpr int maxClipRepetitions = 512;

/** Where a song position falls inside a pattern: through the first unmuted clip, on an unmuted
    track, that plays the pattern at that position (start inclusive, end exclusive). A clip longer
    than its pattern plays it again from its start each repeat, as the song is built; none once its
    loop count (or maxClipRepetitions) is used up. Message thread. */
std::optional<double> patternPositionAt (double songBeat, bool valid, int patternId, const Arrangement& arrangement);

} // namespace quirkstave
