/*
 * Builds and edits the song's patterns, tracks and clips, and maps a song position back to a
 * position inside a pattern. Adding, placing, removing and clearing set songDirty, and the id
 * counters move past each id that is added. How far a pattern's notes reach is cached against its
 * sequence's version, so clip lengths and position lookups may take that sequence's mutex to
 * refresh it. Clearing moves patterns to a bounded retired list, while removing one destroys it at
 * once.
 */
#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// A damaged file may give any number: a length that is no number at all takes the default.
double validPatternLength (double length) noexcept
{
    // The finite test comes first because std::max would let an infinity through. A length of -3
    // becomes 0.25, while infinity and NaN both become 4.0.
    return std::isfinite (length) ? std::max (length, 0.25) : ArrangementPattern::defaultLength;
}
} // namespace

// Members are initialised in declaration order, so ownSequence must stay declared before sequence,
// which takes its pointer.
ArrangementPattern::ArrangementPattern (int patternId, juce::String patternName, double length)
    : id (patternId), name (std::move (patternName)), len (validPatternLength (length)),
      ownSequence (std::make_unique<NoteSequence> ()), sequence (ownSequence.get ())
{
}

void ArrangementPattern::bindSequence (NoteSequence& mainSequence)
{
    // The pattern only borrows this sequence, which must outlive it. The pointer moves over before
    // the old sequence is destroyed, so it never dangles.
    sequence = &mainSequence;
    ownSequence.reset ();
    // The new sequence may happen to have the cached version number, and the old ends would then
    // pass for its own.
    cacheValid = false;
}

void ArrangementPattern::refreshContentEnd ()
{
    if (cacheValid && sequence->getVersion () == cachedVersion)
        return;

    // The caller must not already hold this sequence's mutex, since CheckedMutex throws on a
    // second lock by the same thread.
    NoteSequence::ScopedEdit edit (*sequence);
    double end = 0.0;
    double latest = 0.0;

    for (int i = 0; i < edit.getNoteCount (); ++i)
    {
        const auto& note = edit.getNote (i);
        end = std::max (end, note.endBeat ());
        latest = std::max (latest, note.start);
    }

    contentEnd = end;
    latestStart = latest;
    // Read while the edit is still open, so the version belongs to the notes just scanned.
    cachedVersion = sequence->getVersion ();
    cacheValid = true;
}

void ArrangementTrack::sortClips ()
{
    std::stable_sort (clips.begin (), clips.end (),
                      [] (const ArrangementClip& a, const ArrangementClip& b) { return a.start < b.start; });
}

//==============================================================================
ArrangementPattern& Arrangement::addPattern (const juce::String& name, double length)
{
    const int id = nextPat++;
    patterns.push_back (
        std::make_unique<ArrangementPattern> (id, name.isEmpty () ? "Pattern " + juce::String (id) : name, length));
    songDirty = true;
    return *patterns.back ();
}

// The id must be unused, since findPattern stops at the first match. Adding id 7 while the counter
// is at 3 moves it to 8.
ArrangementPattern& Arrangement::addPatternWithId (int id, const juce::String& name, double length)
{
    patterns.push_back (std::make_unique<ArrangementPattern> (id, name, length));
    nextPat = std::max (nextPat, id + 1);
    songDirty = true;
    return *patterns.back ();
}

ArrangementPattern* Arrangement::findPattern (int id) const noexcept
{
    for (const auto& p : patterns)
        if (p->id == id)
            return p.get ();

    return nullptr;
}

ArrangementPattern* Arrangement::findLivePattern () const noexcept
{
    for (const auto& p : patterns)
        if (p->isLive ())
            return p.get ();

    return nullptr;
}

ArrangementTrack& Arrangement::addTrack (const juce::String& name)
{
    return addTrackWithId (nextTrack, name);
}

ArrangementTrack& Arrangement::addTrackWithId (int id, const juce::String& name)
{
    ArrangementTrack track;
    track.id = id;
    track.name = name.isEmpty () ? "Track " + juce::String (id) : name;
    trackList.push_back (std::move (track));
    nextTrack = std::max (nextTrack, id + 1);
    songDirty = true;
    // The reference points into trackList, so adding another track may invalidate it. Patterns are
    // held by pointer and do not move.
    return trackList.back ();
}

// Appends without sorting, because the clip still has its default start of 0. Once the caller has
// set the start, sortClips puts it in order.
ArrangementClip& Arrangement::addClip (ArrangementTrack& track, int clipId, int patternId)
{
    ArrangementClip clip;
    clip.id = clipId;
    clip.pat = patternId;
    track.clips.push_back (std::move (clip));
    nextClip = std::max (nextClip, clipId + 1);
    songDirty = true;
    return track.clips.back ();
}

double ArrangementPattern::lengthRoundedTo (double step)
{
    refreshContentEnd ();
    // Notes that merely ring past the end do not lengthen the pattern; one must start there. With
    // length 4 and step 1, a note from 3.5 to 6 gives 4, but one from 4 to 5.5 gives 6.
    if (latestStart < len - 1e-9)
        return len;
    const double s = std::max (step, 0.25);
    // The small slack keeps rounding noise just above a whole step from adding another step.
    const double n = std::ceil (contentEnd / s - 1e-9);
    return std::max (n * s, len);
}

double ArrangementPattern::clipLength (const ArrangementClip& clip)
{
    double base = len;
    // Only a clip that plays once lets its last notes ring out: length 4 with content to 5 gives
    // 5. Other loop counts keep 4, so repeats stay in time.
    if (clip.loop == 1)
    {
        refreshContentEnd ();
        base = std::max (contentEnd, len);
    }
    // The floor keeps the result positive even when the offset passes the end; patternPositionAt
    // divides by it.
    return std::max (base - clip.patOff, 0.0625);
}

ArrangementClip& Arrangement::placeClip (ArrangementTrack& track, int patternId, double start, double length)
{
    ArrangementClip clip;
    clip.id = nextClip++;
    clip.pat = patternId;
    clip.start = std::max (start, 0.0);
    // Written as a comparison so that NaN also becomes 0.25; std::max (length, 0.25) would return
    // the NaN.
    clip.len = length > 0.25 ? length : 0.25;
    if (const auto* p = findPattern (patternId))
    {
        clip.name = p->name;
        clip.kind = p->trig ? 1 : 0;
    }
    const int id = clip.id;
    track.clips.push_back (std::move (clip));
    track.sortClips ();
    songDirty = true;
    // Sorting moves clips about, so the new one is found again by its id.
    for (auto& c : track.clips)
        if (c.id == id)
            return c;
    return track.clips.back (); // not reached: the clip was just added
}

void Arrangement::purgeRetiredPatterns ()
{
    retiredPatterns.clear ();
}

bool Arrangement::removePattern (int id)
{
    const auto it = std::find_if (patterns.begin (), patterns.end (), [id] (const auto& p) { return p->id == id; });
    if (it == patterns.end ())
        return false;
    patterns.erase (it);
    if (armed == id)
        armed = 0;
    songDirty = true;
    return true;
}

std::optional<double> patternPositionAt (double songBeat, bool valid, int patternId, const Arrangement& arrangement)
{
    if (! valid)
        return std::nullopt;
    for (const auto& track : arrangement.tracks ())
    {
        if (track.mute)
            continue;
        for (const auto& clip : track.clips)
        {
            if (clip.pat != patternId || clip.muted || songBeat < clip.start || songBeat >= clip.start + clip.len)
                continue;
            // A clip longer than its pattern plays it again every repeat length, as many times as
            // its loop count allows, as the song is built: each repetition starts at the pattern's
            // start, and a clip whose repetitions are used up is silent.
            auto* pattern = arrangement.findPattern (patternId);
            if (pattern == nullptr)
                return std::nullopt;
            const double period = pattern->clipLength (clip);
            const double into = songBeat - clip.start;
            const double repeat = std::floor (into / period);
            // The first matching clip decides: once its repeats are used up, later clips are not
            // tried.
            if ((clip.loop > 0 && repeat >= clip.loop) || repeat >= maxClipRepetitions)
                return std::nullopt;
            // For a clip at 8 with offset 1, loop 0 and pattern length 4, the period is 3. Beat
            // 12.5 is 4.5 into the clip, so repeat is 1 and the result is 1 + 1.5 = 2.5.
            return clip.patOff + (into - repeat * period);
        }
    }
    return std::nullopt;
}

void Arrangement::retirePatterns ()
{
    for (auto& p : patterns)
        retiredPatterns.push_back (std::move (p));

    // Only null pointers are left here after the moves.
    patterns.clear ();

    // The oldest are at the front and go first: with 70 retired patterns, the first 6 are
    // destroyed.
    if (retiredPatterns.size () > keptRetiredPatterns)
        retiredPatterns.erase (retiredPatterns.begin (), retiredPatterns.end () - (std::ptrdiff_t) keptRetiredPatterns);
}

void Arrangement::clear ()
{
    retirePatterns ();
    trackList.clear ();
    markerList.clear ();
    // Retired patterns may share ids with new ones from here on. findPattern does not search the
    // retired list, so they cannot be confused.
    nextPat = 1;
    nextClip = 1;
    nextTrack = 1;
    armed = 0;
    songDirty = true;
}

void Arrangement::raiseNextIds (int pattern, int clip, int track) noexcept
{
    nextPat = std::max (nextPat, pattern);
    nextClip = std::max (nextClip, clip);
    nextTrack = std::max (nextTrack, track);
}

void Arrangement::resetToDefault (double length)
{
    clear ();
    addPattern ("Pattern 1", std::max (length, 4.0));
    addTrack ("MAIN");
    songDirty = true;
}

} // namespace quirkstave
