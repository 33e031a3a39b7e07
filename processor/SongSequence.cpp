/*
 * Flattens the arrangement into plain note lists whose ids survive rebuilds. SongSource::capture
 * copies the tracks and the patterns they need, and flattenClips then walks that copy, repeating
 * each clip's pattern notes, shifting them to song time and asking SongIdMap for their ids. The
 * calls of one build belong between beginBuild and endBuild and share one SongNoteBudget, so notes
 * taken by the first call leave less room for the next. isTrivial and songLanes read the
 * arrangement itself.
 */
#include "processor/SongSequence.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{

//==============================================================================
std::size_t SongIdMap::KeyHash::operator() (const Key& k) const noexcept
{
    // The cast through 32 bits keeps a negative clip id, such as the -1 used for a bound pattern,
    // from filling the upper half with sign bits.
    auto h = (std::uint64_t) (std::uint32_t) k.clip * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t) (std::uint32_t) k.repetition + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= (std::uint64_t) (std::uint32_t) k.note * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    // Folds the high bits into the low ones, which matter most when the hash is cut down to a
    // bucket index.
    return (std::size_t) (h ^ (h >> 29));
}

void SongIdMap::beginBuild () noexcept
{
    ++build;
    usedThisBuild = 0;
}

int SongIdMap::idFor (int clipId, int repetition, int noteId)
{
    // Checked before the increment below, so counter++ cannot overflow and the maximum itself is
    // never handed out.
    if (counter == std::numeric_limits<int>::max ())
    {
        // Ids are ints; after two thousand million of them every note starts over once.
        entries.clear ();
        counter = 1;
    }
    auto [it, added] = entries.try_emplace (Key{clipId, repetition, noteId});
    if (added)
        it->second.id = counter++;
    // Counts a key once per build, however often it is asked for. A new entry carries build 0, so
    // it is normally counted here too.
    if (it->second.build != build)
    {
        it->second.build = build;
        ++usedThisBuild;
    }
    return it->second.id;
}

void SongIdMap::endBuild ()
{
    // Unused keys are tolerated up to the limit, so a clip that is muted and later unmuted can get
    // its old ids back. With 300000 entries, 50000 used leaves 250000 stale and all stay; 30000
    // used leaves 270000 and every stale one goes.
    if (entries.size () - usedThisBuild <= staleLimit)
        return;
    for (auto it = entries.begin (); it != entries.end ();)
        it = it->second.build == build ? std::next (it) : entries.erase (it);
}

//==============================================================================
SongSource SongSource::capture (Arrangement& arrangement)
{
    SongSource source;
    source.tracks = arrangement.tracks ();
    for (const auto& track : source.tracks)
    {
        if (track.mute)
            continue;
        for (const auto& clip : track.clips)
        {
            // Clips sharing a pattern copy it once. An id that no pattern has adds nothing, and
            // flattenClips later skips its clips.
            if (clip.muted || source.find (clip.pat) != nullptr)
                continue;
            for (const auto& p : arrangement.getPatterns ())
                if (p->id == clip.pat)
                {
                    // The content end must be current before it is copied, since it sets the
                    // period of clips with loop 1.
                    p->refreshContentEnd ();
                    source.patterns.push_back ({p->id, p->len, p->getContentEnd (), p->getSequence ().getNotesCopy ()});
                    break;
                }
        }
    }
    return source;
}

// The pointer leads into the patterns vector and holds only while that vector is left unchanged.
const SongSource::Pattern* SongSource::find (int patternId) const noexcept
{
    for (const auto& p : patterns)
        if (p.id == patternId)
            return &p;
    return nullptr;
}

//==============================================================================
namespace song
{
namespace
{
constexpr double eps = 1.0e-9;

bool countsAsClip (const ArrangementClip& clip, bool triggerClips) noexcept
{
    return ! clip.muted && (clip.kind == 1) == triggerClips;
}

ArrangementPattern* firstPatternWithId (Arrangement& arrangement, int id) noexcept
{
    for (const auto& p : arrangement.getPatterns ())
        if (p->id == id)
            return p.get ();
    return nullptr;
}

/** Notes of one repetition of length t that sound: they start before its end and end after
    the offset. */
bool sounds (const NoteData& n, double patOff, double t) noexcept
{
    // With patOff 1, a note at 0.5 of length 1 has d = -0.5 and ends at 0.5, so it sounds; with
    // length 0.5 it ends at 0 and does not.
    const double d = n.start - patOff;
    return d < t - eps && d + n.len > eps;
}

void flattenClip (const ArrangementClip& clip, const SongSource::Pattern& pattern, SongIdMap& ids,
                  SongNoteBudget& budget, std::vector<NoteData>& out, const std::atomic<bool>* cancel)
{
    // Only loop 1 plays on to the end of the content. With len 4 and content up to 6, loop 1 has a
    // period of 6, while other values repeat every 4.
    double period = pattern.len;
    if (clip.loop == 1)
        period = std::max (pattern.contentEnd, pattern.len);
    // The offset is skipped in every repetition, so len 4 with patOff 1 steps by 3. The floor
    // keeps the step positive when the offset reaches the period.
    const double h = std::max (period - clip.patOff, minimumStep);
    const auto& notes = pattern.notes;
    const double clipEnd = clip.start + clip.len;

    // Once the budget is gone the rest is only counted; every full repetition sounds the
    // same notes, so that count is taken once.
    std::int64_t fullCount = -1;

    // An upper bound for the notes to come, multiplied in 64 bits. A loop of 0 or less repeats
    // until the clip ends, so it counts as maxRepetitions.
    const auto wanted =
        (std::int64_t) notes.size () * (clip.loop > 0 ? std::min (clip.loop, maxRepetitions) : maxRepetitions);
    const auto needed = out.size () + (std::size_t) std::max<std::int64_t> (0, std::min (wanted, budget.remaining));
    // At least doubling keeps a song of many small clips from reallocating at each one.
    if (needed > out.capacity ())
        out.reserve (std::max (needed, out.capacity () * 2));

    for (int i = 0; i < maxRepetitions; ++i)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return;
        // Computed from i rather than summed, so rounding errors do not build up. A clip at 0 of
        // length 10 with step 4 repeats at 0, 4 and 8, the last cut to 2.
        const double o = clip.start + i * h;
        if (o >= clipEnd - eps)
            break;
        const double r = std::min (clipEnd, o + h);
        const double t = r - o;
        if (t <= eps)
            break;
        if (clip.loop > 0 && i >= clip.loop)
            break;

        if (budget.remaining <= 0)
        {
            const bool full = r < clipEnd;
            if (full && fullCount >= 0)
            {
                budget.dropped += fullCount;
                continue;
            }
            const auto n = (std::int64_t) std::count_if (
                notes.begin (), notes.end (), [&] (const NoteData& x) { return sounds (x, clip.patOff, t); });
            if (full)
                fullCount = n;
            budget.dropped += n;
            continue;
        }

        for (const auto& n : notes)
        {
            if (! sounds (n, clip.patOff, t))
                continue;
            // The budget can run out within a repetition; its remaining notes are still counted,
            // which keeps dropped exact.
            if (budget.remaining <= 0)
            {
                ++budget.dropped;
                continue;
            }
            const double d = n.start - clip.patOff;
            NoteData copy (n);
            // A note begun before the offset starts with the repetition, but its curves keep their
            // true origin: with o = 8 and d = -0.5 it starts at 8 and curveOriginBeat is 7.5.
            if (d < -eps)
            {
                copy.start = o;
                copy.curveOriginBeat = o + d;
            }
            else
            {
                copy.start = o + d;
            }
            // The length stays as it was and only the cut is noted. If that note is 2 long, it
            // ends at 9.5, before 8 + 2, so cutEndBeat becomes 9.5.
            const double e = std::min (r, o + d + n.len);
            if (copy.start + copy.len > e + eps)
                copy.cutEndBeat = e;
            // The repetition is part of the key, so each repeat of a source note has an id of its
            // own.
            copy.id = ids.idFor (clip.id, i, n.id);
            out.push_back (std::move (copy));
            --budget.remaining;
        }
    }
}
} // namespace

bool isTrivial (Arrangement& arrangement)
{
    auto& tracks = arrangement.tracks ();
    if (tracks.empty ())
        return true;

    const ArrangementClip* only = nullptr;
    int count = 0;
    for (const auto& track : tracks)
        if (! track.mute)
            for (const auto& clip : track.clips)
            {
                only = &clip;
                if (++count > 1)
                    return false;
            }
    if (count == 0)
        return true;

    const auto& clip = *only;
    if (clip.muted || clip.kind == 1 || clip.start != 0.0 || clip.patOff != 0.0 || clip.loop != 1)
        return false;

    // Only the live pattern plays as it is; another pattern, or a clip that stops before the
    // live pattern's end, sounds different.
    auto* pattern = firstPatternWithId (arrangement, clip.pat);
    if (pattern == nullptr || ! pattern->isLive ())
        return false;
    pattern->refreshContentEnd ();
    // With len 4 and content up to 6, a clip of 4 would cut the tail and is not trivial; one of 6
    // is.
    return clip.len >= std::max (pattern->len, pattern->getContentEnd ()) - eps;
}

std::vector<NoteData> flattenClips (SongIdMap& ids, Arrangement& arrangement, bool triggerClips, SongNoteBudget& budget)
{
    // Captures on each call, so the caller must hold the arrangement's lock.
    return flattenClips (ids, SongSource::capture (arrangement), triggerClips, budget);
}

// Notes come out by track, clip and repetition, not sorted by start. After a cancel the list is
// incomplete, so the caller has to check the flag before using it.
std::vector<NoteData> flattenClips (SongIdMap& ids, const SongSource& source, bool triggerClips, SongNoteBudget& budget,
                                    const std::atomic<bool>* cancel)
{
    std::vector<NoteData> out;
    out.reserve (256);
    for (const auto& track : source.tracks)
    {
        if (track.mute)
            continue;
        for (const auto& clip : track.clips)
        {
            if (! countsAsClip (clip, triggerClips))
                continue;
            if (const auto* pattern = source.find (clip.pat))
                flattenClip (clip, *pattern, ids, budget, out, cancel);
        }
    }
    return out;
}

std::vector<CCAutomationLane> songLanes (Arrangement& arrangement)
{
    auto& tracks = arrangement.tracks ();
    // Mute flags play no part here: a muted first clip still supplies its lanes.
    if (tracks.empty () || tracks.front ().clips.empty ())
        return {};
    if (auto* pattern = firstPatternWithId (arrangement, tracks.front ().clips.front ().pat))
        return pattern->getSequence ().getCCLanesCopy ();
    return {};
}
} // namespace song

} // namespace quirkstave
