/*
 * Finds notes that sound the same as another note over the same time, and chooses which to hide or
 * remove. A sweep in start order supplies the overlapping pairs, and pitch is compared at sampled
 * beats. findDuplicateSets sorts notes into hidden and covering ids; duplicateNotesToRemove builds
 * on its hidden set but demands nearly equal starts and lengths before it removes anything.
 */
#include "tools/edits/DuplicateNotes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{
namespace
{
// The slack is in beats, the tolerance in semitones.
constexpr double slack = 1.0 / 32.0, pitchTolerance = 0.35;

double pitchAtBeat (const NoteData& n, double beat) noexcept
{
    // A beat in the slack beyond an edge reads the pitch at that edge. std::clamp requires its
    // bounds in order, so len must not be negative.
    const double b = std::clamp (beat, n.start, n.start + n.len);
    return n.exactPitch () + n.pitchOffsetAtBeat (b);
}

// Compares at seven evenly spaced beats of d, both ends included. The argument order matters,
// since n is sampled along d's span.
bool soundsAlike (const NoteData& d, const NoteData& n) noexcept
{
    for (int k = 0; k < 7; ++k)
    {
        const double beat = d.start + d.len * k / 6.0;
        if (std::abs (pitchAtBeat (d, beat) - pitchAtBeat (n, beat)) > pitchTolerance)
            return false;
    }
    return true;
}

// Visits once every pair of notes of which the later-starting one begins before the other ends
// (with the slack): the notes are swept in start order keeping those still sounding.
template <typename Visit>
void forEachOverlappingPair (const std::vector<NoteData>& notes, Visit&& visit)
{
    std::vector<size_t> order (notes.size ());
    std::iota (order.begin (), order.end (), size_t{0});
    std::sort (order.begin (), order.end (), [&] (size_t a, size_t b) { return notes[a].start < notes[b].start; });
    std::vector<size_t> sounding;
    for (size_t i = 0; i < order.size (); ++i)
    {
        const auto& d = notes[order[i]];
        // Those that ended before d began (less the slack) cannot cover d or any later note.
        sounding.erase (std::remove_if (sounding.begin (), sounding.end (),
                                        [&] (size_t k) { return notes[k].start + notes[k].len < d.start - slack; }),
                        sounding.end ());
        // Every stored note came earlier in the order, so a pair is met once, with the later
        // starter as first argument.
        for (const size_t k : sounding)
            visit (order[i], k);
        sounding.push_back (order[i]);
    }
}
} // namespace

// True when n covers d, not the reverse: d from 1 to 4.02 is covered by n from 0 to 4, because the
// slack is 0.03125.
bool duplicatesNote (const NoteData& d, const NoteData& n) noexcept
{
    return n.start <= d.start + slack && n.start + n.len >= d.start + d.len - slack && soundsAlike (d, n);
}

DuplicateSets findDuplicateSets (const std::vector<NoteData>& notes, const std::set<int>& selected)
{
    DuplicateSets sets;
    std::vector<char> underneath (notes.size (), 0), won (notes.size (), 0);
    auto mark = [&] (size_t d, size_t n)
    {
        const auto &a = notes[d], &b = notes[n];
        const bool aSelected = selected.count (a.id) > 0, bSelected = selected.count (b.id) > 0;
        bool dUnder;
        // Selection decides first and puts the unselected note underneath. Next the earlier start
        // goes under, then the longer note at equal pitch or the lower pitch otherwise. Full
        // equality falls back to list position, so two identical notes can't both be hidden by
        // each other.
        if (aSelected != bSelected)
            dUnder = bSelected;
        else if (a.start != b.start)
            dUnder = a.start < b.start;
        else if (a.nn == b.nn)
            dUnder = a.len != b.len ? a.len > b.len : d < n;
        else
            dUnder = a.nn < b.nn;
        // Only the covered note can lose here: winning over a note that covers it hides nothing.
        (dUnder ? underneath : won)[d] = 1;
    };
    forEachOverlappingPair (notes,
                            [&] (size_t a, size_t b)
                            {
                                if (duplicatesNote (notes[a], notes[b]))
                                    mark (a, b);
                                if (duplicatesNote (notes[b], notes[a]))
                                    mark (b, a);
                            });
    // Being underneath takes precedence: a note that loses to one partner and wins over another is
    // listed as hidden only.
    for (size_t i = 0; i < notes.size (); ++i)
        if (underneath[i])
            sets.hidden.insert (notes[i].id);
        else if (won[i])
            sets.covering.insert (notes[i].id);
    return sets;
}

std::vector<int> duplicateNotesToRemove (const std::vector<NoteData>& notes, const std::set<int>& selected,
                                         const std::set<int>& restriction)
{
    const auto sets = findDuplicateSets (notes, selected);
    std::vector<std::vector<size_t>> twins (notes.size ());
    forEachOverlappingPair (notes,
                            [&] (size_t a, size_t b)
                            {
                                const auto &x = notes[a], &y = notes[b];
                                // Covering is not enough for removal: a short note inside a long
                                // one may be hidden, but the two are no twins.
                                if (std::abs (x.start - y.start) > slack || std::abs (x.len - y.len) > slack)
                                    return;
                                // Each note's pitch is compared along its own span.
                                if (soundsAlike (x, y))
                                    twins[a].push_back (b);
                                if (soundsAlike (y, x))
                                    twins[b].push_back (a);
                            });
    // A hidden note goes with its first partner in the list, not the first one the sweep met.
    for (auto& partners : twins)
        std::sort (partners.begin (), partners.end ());
    std::vector<char> marked (notes.size (), 0);
    std::vector<int> removed;
    for (size_t i = 0; i < notes.size (); ++i)
    {
        const auto& d = notes[i];
        // An empty restriction means that all notes are eligible.
        if (marked[i] || sets.hidden.count (d.id) == 0 || (! restriction.empty () && restriction.count (d.id) == 0))
            continue;
        for (const size_t k : twins[i])
        {
            // A partner already marked can't justify another removal, so the last of a group
            // survives. Of three identical notes, the first goes because of the second, the second
            // because of the third, and the third stays.
            if (marked[k])
                continue;
            // A ghosted partner is given up in place of a note that isn't ghosted, even though d
            // is the hidden one.
            const size_t victim = notes[k].ghosted && ! d.ghosted ? k : i;
            marked[victim] = 1;
            removed.push_back (notes[victim].id);
            break;
        }
    }
    return removed;
}

} // namespace quirkstave
