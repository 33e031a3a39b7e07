/*
 * Replaces several notes by one whose pitch curve follows them in time. joinSelectedNotes picks
 * and sorts the notes, lets assignJoinVoices split them into voices when smart joining is on, and
 * hands each voice of two or more notes to joinNoteList. That function merges the layers first,
 * then builds the pitch curve, lanes and LFOs in the joined note's 0 to 1 time, and last swaps the
 * notes in the sequence. Random glide lengths come only from the seed and the event index, so the
 * same input gives the same curve.
 */
#include "tools/edits/JoinNotes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

std::uint32_t joinHash (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    return x & 0xFFFFu;
}

namespace
{
// One step of the sweep in composePitchCurve. Time is in beats and pitch is relative to the first
// note; note indexes the sorted list, and point indexes that note's PP, staying -1 for starts and
// ends.
struct JoinEvent
{
    double time = 0.0;
    double pitch = 0.0;
    int kind = 0; // 0 note start, 1 note end, 2 pitch point
    int note = 0;
    int point = -1;
};

// The origin decides which of two nearly coinciding points survives the thinning at the end of
// composePitchCurve.
struct JoinPoint
{
    PitchPoint point;
    bool fromSource = false;
};

double exactPitch (const NoteData& n) noexcept
{
    return n.nn + n.mp;
}

double firstOffset (const NoteData& n) noexcept
{
    return n.PP.empty () ? 0.0 : n.PP.front ().p;
}

double lastOffset (const NoteData& n) noexcept
{
    return n.PP.empty () ? 0.0 : n.PP.back ().p;
}

void sortByStartThenPitch (std::vector<NoteData>& notes)
{
    std::stable_sort (notes.begin (), notes.end (),
                      [] (const NoteData& a, const NoteData& b)
                      { return a.start != b.start ? a.start < b.start : a.nn < b.nn; });
}

double transitionLength (const JoinSettings& settings, std::uint32_t seed, int eventIndex) noexcept
{
    if (! settings.joinRand)
        return settings.joinLen;

    const auto h = joinHash (seed ^ ((std::uint32_t) eventIndex * 0x9E3779B1u));
    return settings.joinRMin + (settings.joinRMax - settings.joinRMin) * h / 65535.0;
}

// Sweeps over starts, ends and pitch points in time order with a stack of held notes, the newest
// on top being the one that sounds. Needs at least one note and a positive joined length. Pitches
// are relative to the first note's exact pitch.
PitchCurve composePitchCurve (const std::vector<NoteData>& sorted, const JoinSettings& settings, std::uint32_t seed,
                              double joinedStart, double joinedLength)
{
    const double basePitch = exactPitch (sorted.front ());
    auto rel = [&] (int k) { return exactPitch (sorted[(std::size_t) k]) - basePitch; };
    auto norm = [&] (double beat) { return (beat - joinedStart) / joinedLength; };
    auto clampInner = [] (double t) { return std::clamp (t, 0.001, 0.999); };

    std::vector<JoinEvent> events;

    for (int k = 0; k < (int) sorted.size (); ++k)
    {
        const auto& n = sorted[(std::size_t) k];
        events.push_back ({n.start, rel (k), 0, k, -1});
        events.push_back ({n.start + n.len, rel (k), 1, k, -1});

        for (int j = 0; j < (int) n.PP.size (); ++j)
            events.push_back ({n.start + n.len * n.PP[(std::size_t) j].t, rel (k) + n.PP[(std::size_t) j].p, 2, k, j});
    }

    std::stable_sort (events.begin (), events.end (),
                      [] (const JoinEvent& a, const JoinEvent& b)
                      {
                          if (std::abs (a.time - b.time) > 0.001)
                              return a.time < b.time;
                          // At a tie starts come first, so a note is on the stack before its own
                          // point at t 0 arrives, and a new note takes over without a glide back
                          // to an older held one in between.
                          return a.kind < b.kind;
                      });

    // Looks at the pitch points of all the notes, sounding or not, so that made glide points do
    // not crowd drawn ones.
    auto pointEventNear = [&] (double beat, double distance)
    {
        return std::any_of (events.begin (), events.end (),
                            [&] (const JoinEvent& e) { return e.kind == 2 && std::abs (e.time - beat) < distance; });
    };

    std::vector<JoinPoint> points;
    auto addMade = [&] (double t, double p)
    {
        PitchPoint pt;
        pt.t = t;
        pt.p = p;
        points.push_back ({pt, false});
    };

    std::vector<int> stack;
    // u is the relative pitch reached so far, a the beat of the last transition; together they
    // bound where the next glide may begin.
    double u = firstOffset (sorted.front ());
    double a = joinedStart;
    bool first = true;

    for (int i = 0; i < (int) events.size (); ++i)
    {
        const auto& e = events[(std::size_t) i];
        const double T = e.time;
        const auto& n = sorted[(std::size_t) e.note];

        if (e.kind == 0)
        {
            const double Q = u;
            stack.push_back (e.note);

            if (first)
            {
                // A first note with its own points needs no made point here, since those points
                // supply its pitch.
                if (n.PP.empty ())
                {
                    addMade (norm (T), rel (e.note));
                    u = rel (e.note);
                }

                first = false;
            }
            else if (std::abs (rel (e.note) - Q) > 0.01)
            {
                const double L = transitionLength (settings, seed, i);
                // The glide starts L before the new note, but after the previous transition and
                // never after T. With T 2, L 0.25 and a 0 it starts at 1.75; with a 1.9 it is cut
                // short and starts at 1.901.
                const double U = std::min (std::max ({T - L, a + 0.001, joinedStart}), T);

                if (norm (U) > 0.001 && norm (U) < 0.999 && ! pointEventNear (U, std::max (0.5 * L, 0.005)))
                    addMade (clampInner (norm (U)), Q);

                // The arrival point is left out when the note's own first point lies within 0.05
                // beat of its start, as that point sets the pitch.
                if (n.PP.empty () || std::abs (n.start + n.len * n.PP.front ().t - T) >= 0.05)
                    addMade (clampInner (norm (T)), rel (e.note));

                a = T;
                u = rel (e.note);
            }
        }
        else if (e.kind == 1)
        {
            // A note may end while newer ones still sound, so it is removed from wherever it
            // stands in the stack.
            const auto found = std::find (stack.begin (), stack.end (), e.note);

            if (found != stack.end ())
                stack.erase (found);

            // In a gap nothing is held: the curve stays at u until the next start.
            if (stack.empty ())
                continue;

            // The newest note still held takes over again. If pitch 60 lasts from 0 to 4 and 64
            // from 1 to 2, then at beat 2 u is 4 and v is 0, and the curve glides back down.
            const double v = rel (stack.back ());

            if (std::abs (v - u) > 0.01)
            {
                const double L = transitionLength (settings, seed, i);
                const double U = std::min (std::max ({T - L, a + 0.001, joinedStart}), T);

                if (! pointEventNear (U, 0.05))
                    addMade (clampInner (norm (U)), u);

                if (! pointEventNear (T, 0.05))
                    addMade (clampInner (norm (T)), v);

                a = T;
                u = v;
            }
        }
        else if (! stack.empty () && stack.back () == e.note && e.point >= 0 && e.point < (int) n.PP.size ())
        {
            auto pt = n.PP[(std::size_t) e.point];
            // The handles scale with time: those of a 1 beat note in a 4 beat join shrink to a
            // quarter.
            const double scale = n.len / joinedLength;
            pt.t = std::clamp (norm (T), 0.0, 1.0);
            pt.p = rel (e.note) + pt.p;
            pt.hix *= scale;
            pt.hox *= scale;
            points.push_back ({pt, true});
            u = pt.p;
        }
    }

    // Holds the last pitch up to the end of the joined note.
    addMade (1.0, u);

    std::stable_sort (points.begin (), points.end (),
                      [] (const JoinPoint& x, const JoinPoint& y) { return x.point.t < y.point.t; });

    std::vector<JoinPoint> kept;

    for (const auto& p : points)
    {
        // Within 0.001 of the joined length a made point gives way to whatever follows it, and a
        // made point following a source point is dropped. Two source points both stay, so drawn
        // steps survive.
        if (! kept.empty () && p.point.t - kept.back ().point.t < 0.001)
        {
            if (! kept.back ().fromSource)
            {
                kept.back () = p;
                continue;
            }

            if (! p.fromSource)
                continue;
        }

        kept.push_back (p);
    }

    PitchCurve curve;
    curve.reserve (kept.size ());

    for (const auto& p : kept)
        curve.push_back (p.point);

    return curve;
}

// Converts a point from its note's 0 to 1 time to that of the joined note. For a note at beat 2 of
// length 2 in a join from 0 to 8, t 0.5 becomes 3 / 8 = 0.375 and the handles are multiplied by
// 0.25.
template <typename Point>
Point mapIntoJoined (Point p, const NoteData& n, double joinedStart, double joinedLength)
{
    const double scale = n.len / joinedLength;
    p.t = std::clamp ((n.start + n.len * p.t - joinedStart) / joinedLength, 0.0, 1.0);
    p.hix *= scale;
    p.hox *= scale;
    return p;
}

std::vector<PitchLfo> joinedPitchLfos (const std::vector<NoteData>& sorted, double joinedStart, double joinedLength)
{
    std::vector<PitchLfo> lfos;
    const double basePitch = exactPitch (sorted.front ());

    for (const auto& n : sorted)
    {
        if (! (n.len > 0.0))
            continue;

        const double offset = exactPitch (n) - basePitch;

        for (auto lfo : n.LFO)
        {
            lfo.t0 = std::clamp ((n.start + n.len * lfo.t0 - joinedStart) / joinedLength, 0.0, 1.0);
            lfo.t1 = std::clamp ((n.start + n.len * lfo.t1 - joinedStart) / joinedLength, 0.0, 1.0);
            lfo.p0 += offset;
            lfo.p1 += offset;
            // These index points of the source note's PP, as bridge uses them. The joined curve is
            // built anew, so the old indices would hit unrelated points.
            lfo.ai0 = lfo.ai1 = -1;

            for (auto& p : lfo.GP)
            {
                p = mapIntoJoined (p, n, joinedStart, joinedLength);
                p.p += offset;
            }

            lfos.push_back (std::move (lfo));
        }
    }

    return lfos;
}
} // namespace

AutomationCurve joinedLanePoints (const std::vector<NoteData>& sorted, int lane, double joinedStart,
                                  double joinedLength)
{
    AutomationCurve points;
    bool anyEdited = false;

    for (const auto& n : sorted)
    {
        const bool edited = lane == 0 ? n.prEd : (lane == 1 ? n.slEd : n.paEd);
        const auto& source = lane == 0 ? n.PressP : (lane == 1 ? n.SlideP : n.PanP);

        if (! edited)
            continue;

        anyEdited = true;

        for (const auto& p : source)
            points.push_back (mapIntoJoined (p, n, joinedStart, joinedLength));
    }

    if (! anyEdited || points.empty ())
        return {};

    // Notes may overlap in time, so their points can interleave after mapping.
    sortPointsByTime (points);

    // When the edited notes do not reach the ends, the nearest value is held: a first point at
    // 0.25 with value 0.7 gets a partner at 0 with 0.7.
    if (points.front ().t > 0.001)
        points.insert (points.begin (), AutomationPoint{0.0, points.front ().v});

    if (points.back ().t < 0.999)
        points.push_back (AutomationPoint{1.0, points.back ().v});

    return points;
}

// Works on its own copies because mergeJoinLayers writes into them. The earliest note gives pitch,
// velocity and display, the one that starts last gives the release velocity.
JoinOutcome joinNoteList (NoteSequence& sequence, std::vector<NoteData> notes, const JoinSettings& settings,
                          std::uint32_t seed)
{
    JoinOutcome outcome;
    // Being stable, the sort keeps the caller's order at equal starts, and that order decides
    // which note becomes the base.
    std::stable_sort (notes.begin (), notes.end (),
                      [] (const NoteData& a, const NoteData& b) { return a.start < b.start; });

    if (notes.size () < 2)
        return outcome;

    double joinedStart = notes.front ().start, joinedEnd = notes.front ().endBeat ();

    // The last note to start need not be the last to end: 0 to 4 and 1 to 2 span 0 to 4.
    for (const auto& n : notes)
    {
        joinedStart = std::min (joinedStart, n.start);
        joinedEnd = std::max (joinedEnd, n.endBeat ());
    }

    const double joinedLength = joinedEnd - joinedStart;

    if (! (joinedLength > 0.0))
        return outcome;

    // Must run before joinedLanePoints, which reads the lane points and edited flags that baking
    // sets here.
    auto layers = mergeJoinLayers (notes, joinedLength, outcome.baked);
    const auto& base = notes.front ();

    NoteData joined;
    joined.nn = base.nn;
    joined.mp = std::clamp (base.mp, -0.5, 0.5);
    joined.start = joinedStart;
    joined.len = joinedLength;
    joined.PP = composePitchCurve (notes, settings, seed, joinedStart, joinedLength);

    // Both arrays use the lane numbers of joinedLanePoints: 0 pressure, 1 slide, 2 pan.
    AutomationCurve* lanes[] = {&joined.PressP, &joined.SlideP, &joined.PanP};
    bool* edited[] = {&joined.prEd, &joined.slEd, &joined.paEd};

    for (int lane = 0; lane < 3; ++lane)
    {
        auto points = joinedLanePoints (notes, lane, joinedStart, joinedLength);

        if (! points.empty ())
        {
            *lanes[lane] = std::move (points);
            *edited[lane] = true;
        }
    }

    joined.vel = base.vel;
    joined.relVel = notes.back ().relVel;
    joined.copyDisplayFrom (base);

    if (! layers.empty ())
    {
        joined.ExprLayer = std::move (layers);
        joined.applyVelocityLayer ();
    }

    joined.LFO = joinedPitchLfos (notes, joinedStart, joinedLength);
    outcome.hasLfos = ! joined.LFO.empty ();

    std::set<int> sourceIds;

    for (const auto& n : notes)
        sourceIds.insert (n.id);

    // Removal and addition share one edit and one publish.
    NoteSequence::ScopedEdit edit (sequence);
    edit.removeNotes (sourceIds);
    outcome.newId = edit.addNote (std::move (joined));
    edit.publish ();
    return outcome;
}

// Takes the notes chord by chord and matches each chord with the free voices at the lowest total
// cost. Both sides are sorted by pitch and matched in order, so within a chord the continued
// voices do not cross. The input must be sorted by start, as the chord scan only looks ahead.
std::vector<std::vector<NoteData>> assignJoinVoices (const std::vector<NoteData>& sorted)
{
    // The end values describe the last note added, which is what the next chord is compared with.
    struct Voice
    {
        std::vector<NoteData> notes;
        double endBeat = 0.0, endPitch = 0.0, lastLength = 0.0;
    };

    std::vector<Voice> voices;
    auto startPitch = [] (const NoteData& n) { return exactPitch (n) + firstOffset (n); };

    for (std::size_t first = 0; first < sorted.size ();)
    {
        std::size_t last = first + 1;

        // Measured from the chord's first note, not from the previous one: starts at 0, 0.015 and
        // 0.03 give a chord of two and a new chord.
        while (last < sorted.size () && sorted[last].start - sorted[first].start <= 0.02)
            ++last;

        std::vector<const NoteData*> chord;

        for (auto i = first; i < last; ++i)
            chord.push_back (&sorted[i]);

        std::stable_sort (chord.begin (), chord.end (),
                          [&] (const NoteData* a, const NoteData* b) { return startPitch (*a) < startPitch (*b); });

        const double chordStart = sorted[first].start;
        std::vector<int> candidates;

        for (int v = 0; v < (int) voices.size (); ++v)
        {
            const auto& voice = voices[(std::size_t) v];

            // A voice is free even if its last note overlaps the chord a little: by a fifth of
            // that note's length, kept within 0.02 and 0.25 beat. A note of length 0.5 may overlap
            // by 0.1, one of length 4 by 0.25.
            if (voice.endBeat <= chordStart + std::clamp (0.2 * voice.lastLength, 0.02, 0.25))
                candidates.push_back (v);
        }

        std::stable_sort (candidates.begin (), candidates.end (),
                          [&] (int x, int y)
                          { return voices[(std::size_t) x].endPitch < voices[(std::size_t) y].endPitch; });

        const std::size_t n = chord.size (), m = candidates.size ();
        enum Choice
        {
            none,
            skip,
            open,
            carry
        };
        // cost[k][l] is the cheapest way to place the lowest k notes using only the lowest l
        // candidates. Row 0 stays at zero because leaving a voice unused costs nothing.
        std::vector<std::vector<double>> cost (n + 1, std::vector<double> (m + 1, 0.0));
        std::vector<std::vector<Choice>> choice (n + 1, std::vector<Choice> (m + 1, none));

        for (std::size_t k = 1; k <= n; ++k)
        {
            for (std::size_t l = 0; l <= m; ++l)
            {
                // Without candidates there is none to skip; the huge value makes opening a voice
                // win.
                double best = l == 0 ? 1e300 : cost[k][l - 1];
                Choice chosen = l == 0 ? none : skip;

                // A new voice costs 14, as much as a leap of 14 semitones. With a voice ending at
                // 60 and a gap of 1 beat, a note at 67 costs 7 + 1 = 8 and continues it, while one
                // at 76 costs 17 and opens a new voice.
                if (cost[k - 1][l] + 14.0 < best)
                {
                    best = cost[k - 1][l] + 14.0;
                    chosen = open;
                }

                if (l >= 1)
                {
                    const auto& note = *chord[k - 1];
                    const auto& voice = voices[(std::size_t) candidates[l - 1]];
                    const double c = std::abs (startPitch (note) - voice.endPitch)
                                     + std::max (0.0, note.start - voice.endBeat) + cost[k - 1][l - 1];

                    if (c < best)
                    {
                        best = c;
                        chosen = carry;
                    }
                }

                cost[k][l] = best;
                choice[k][l] = chosen;
            }
        }

        std::vector<int> assigned (n, -1);

        // Walks back from the full table along the stored choices. Notes that were not carried
        // keep -1 and get a new voice below.
        for (std::size_t k = n, l = m; k > 0 || l > 0;)
        {
            const Choice c = k == 0 ? skip : choice[k][l];

            if (c == carry)
            {
                assigned[k - 1] = candidates[l - 1];
                --k;
                --l;
            }
            else if (c == open)
            {
                --k;
            }
            else if (l > 0)
            {
                --l;
            }
            else
            {
                --k;
            }
        }

        for (std::size_t k = 0; k < n; ++k)
        {
            if (assigned[k] < 0)
            {
                assigned[k] = (int) voices.size ();
                voices.emplace_back ();
            }

            // Taken only after a possible emplace_back, which may move the voices in memory.
            auto& voice = voices[(std::size_t) assigned[k]];
            const auto& note = *chord[k];
            voice.notes.push_back (note);
            voice.endBeat = note.start + note.len;
            voice.endPitch = exactPitch (note) + lastOffset (note);
            voice.lastLength = note.len;
        }

        first = last;
    }

    std::vector<std::vector<NoteData>> result;

    for (auto& v : voices)
        result.push_back (std::move (v.notes));

    return result;
}

JoinSelectionOutcome joinSelectedNotes (NoteSequence& sequence, const std::set<int>& selected,
                                        const JoinSettings& settings, std::uint32_t seed)
{
    JoinSelectionOutcome outcome;
    std::vector<NoteData> picked;

    // Selected ids that the sequence does not hold drop out here, so tooFew counts existing notes.
    for (const auto& n : sequence.getNotesCopy ())
        if (selected.count (n.id) != 0)
            picked.push_back (n);

    sortByStartThenPitch (picked);

    if (picked.size () < 2)
    {
        outcome.tooFew = true;
        return outcome;
    }

    // Collects the ids before the voice is moved away. A join that yields no new note adds nothing
    // to the result lists.
    auto joinOne = [&] (std::vector<NoteData> voice, std::uint32_t voiceSeed)
    {
        std::vector<int> ids;

        for (const auto& n : voice)
            ids.push_back (n.id);

        const auto joined = joinNoteList (sequence, std::move (voice), settings, voiceSeed);
        outcome.baked = outcome.baked || joined.baked;

        if (joined.newId < 0)
            return;

        outcome.resultIds.push_back (joined.newId);
        outcome.sourceIds.insert (outcome.sourceIds.end (), ids.begin (), ids.end ());
        for (const int id : ids)
            outcome.joinedInto[id] = joined.newId;

        if (joined.hasLfos)
            outcome.withLfos.push_back (joined.newId);
    };

    if (! settings.joinSmart)
    {
        joinOne (std::move (picked), seed);
        return outcome;
    }

    auto voices = assignJoinVoices (picked);

    for (std::size_t v = 0; v < voices.size (); ++v)
    {
        // Each voice gets its own seed, so equal event indices in different voices do not share
        // one random glide length.
        if (voices[v].size () >= 2)
            joinOne (std::move (voices[v]), (std::uint32_t) ((v + 1) * 0x9E3779B9u) ^ seed);
        else if (voices[v].size () == 1)
            outcome.resultIds.push_back (voices[v].front ().id);
    }

    return outcome;
}

} // namespace quirkstave
