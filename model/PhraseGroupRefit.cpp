/*
 * Keeps one linear mapping, beat = e * position + d, for all members of a phrase group. The
 * mapping comes from the first source that yields a usable one: stored in a member, derived from
 * one member's length, or spanning the whole group. It is then compared with where the notes are
 * now and adjusted if they were moved or stretched together, or if a majority shifted alike. Last,
 * it is stored in every member, and notes that do not fit it get a new part.
 */
#include "model/LayerGroupRefitSteps.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quirkstave::refit
{

// Lays a phrase group out again: finds the mapping from phrase positions to beats that the notes
// still follow (moved along with them when they all moved together), then re-derives the part of
// every note that left it.
void refitPhraseGroup (SharedNotes& notes, const std::vector<Member>& members,
                       std::set<std::pair<std::size_t, std::size_t>>& changed)
{
    auto layerOf = [&] (const Member& m) -> const ExpressionLayer& { return notes[m.note]->ExprLayer[m.layer]; };
    auto originOf = [&] (const Member& m) { return notes[m.note]->curveOrigin (); };
    auto lengthOf = [&] (const Member& m) { return notes[m.note]->len; };

    // h0..h1 is the part a note is meant to hold and u0..u1 the part it holds now. A member
    // without the former takes its current part; from here on h0 and h1 are only read.
    for (const auto& m : members)
    {
        if (layerOf (m).h0 < -1e8)
        {
            auto& layer = notes[m.note].edit ().ExprLayer[m.layer];
            layer.h0 = layer.u0;
            layer.h1 = layer.u1;
        }
    }

    double e = 0.0, d = 0.0;
    bool found = false;

    for (const auto& m : members)
    {
        if (layerOf (m).pl > 1e-9)
        {
            e = layerOf (m).pl;
            d = layerOf (m).pa;
            found = true;
            break;
        }
    }

    // A member without length says nothing about the scale (it would make e 0 and every part
    // infinite), so it is passed over; a scale that still comes out degenerate falls back to the
    // group's extent.
    for (size_t i = 0; ! found && i < members.size (); ++i)
    {
        const auto& layer = layerOf (members[i]);

        if (layer.h1 - layer.h0 > 1e-9 && lengthOf (members[i]) > 1e-9)
        {
            e = lengthOf (members[i]) / (layer.h1 - layer.h0);
            d = originOf (members[i]) - layer.h0 * e;
            found = true;
        }
    }

    if (found && ! (e > 1e-9 && std::isfinite (e) && std::isfinite (d)))
        found = false;

    // Positions 0..1 then cover the group from its earliest start to its latest end. members must
    // not be empty, here and below.
    if (! found)
    {
        d = originOf (members.front ());
        double end = originOf (members.front ()) + lengthOf (members.front ());

        for (const auto& m : members)
        {
            d = std::min (d, originOf (m));
            end = std::max (end, originOf (m) + lengthOf (m));
        }

        e = std::max (end - d, 1e-6);
    }

    auto mappedStart = [&] (const Member& m) { return e * layerOf (m).h0 + d; };
    auto span = [&] (const Member& m) { return layerOf (m).h1 - layerOf (m).h0; };

    // The two outermost starts show how far the group was stretched. With e = 4, d = 0 and h0 at 0
    // and 0.5 the mapped starts are 0 and 2; notes now at 8 and 12 give scale 2 and offset 8, so e
    // and d both become 8, and 0.5 * 8 + 8 = 12.
    size_t lo = 0, hi = 0;

    for (size_t i = 1; i < members.size (); ++i)
    {
        if (mappedStart (members[i]) < mappedStart (members[lo]))
            lo = i;
        if (mappedStart (members[i]) > mappedStart (members[hi]))
            hi = i;
    }

    const auto& low = members[lo];
    const double spread = mappedStart (members[hi]) - mappedStart (low);
    double scale = 1.0;

    // With a single member, or with all starts together, there is no distance to compare, so the
    // length of the lowest member gives the scale.
    if (spread > 1e-6)
        scale = (originOf (members[hi]) - originOf (low)) / spread;
    else if (span (low) * e > 1e-6)
        scale = lengthOf (low) / (span (low) * e);

    const double offset = originOf (low) - scale * mappedStart (low);
    const bool uniform = scale > 1e-6
                         && std::all_of (members.begin (), members.end (),
                                         [&] (const Member& m)
                                         {
                                             return std::abs (mappedStart (m) * scale + offset - originOf (m)) < 1e-5
                                                    && std::abs (span (m) * e * scale - lengthOf (m)) < 1e-5;
                                         });

    if (uniform)
    {
        e *= scale;
        d = d * scale + offset;
    }
    else
    {
        // Follow the notes that moved together when they outnumber those that stayed.
        std::map<long long, int> counts;

        // Shifts are counted in whole millionths of a beat, so that rounding noise does not
        // separate notes that moved alike. If three notes moved by 0.5 and one stayed, key 500000
        // has 3 against 1 and d grows by 0.5. When two shifts share the highest count, d stays.
        for (const auto& m : members)
            ++counts[std::llround ((originOf (m) - mappedStart (m)) * 1e6)];

        const int stayed = counts.count (0) != 0 ? counts[0] : 0;
        long long bestOffset = 0;
        int bestCount = 0;
        bool tied = false;

        for (const auto& [off, count] : counts)
        {
            if (off == 0)
                continue;

            if (count > bestCount)
            {
                bestOffset = off;
                bestCount = count;
                tied = false;
            }
            else if (count == bestCount)
            {
                tied = true;
            }
        }

        if (bestCount > stayed && ! tied)
            d += (double) bestOffset / 1e6;
    }

    if (! (std::isfinite (e) && std::isfinite (d) && e > 0.0))
        return;

    for (const auto& m : members)
    {
        auto& shared = notes[m.note];
        assign (shared, m.layer, &ExpressionLayer::pa, d);
        assign (shared, m.layer, &ExpressionLayer::pl, e);

        const auto& layer = layerOf (m);
        // A note back in its place gets its exact h0..h1 again instead of a recomputed value that
        // could drift. Any other gets the part it covers now: with e = 8 and d = 8, a note at 10
        // of length 2 gets 0.25..0.5.
        const bool fits =
            std::abs (originOf (m) - (e * layer.h0 + d)) < 1e-5 && std::abs (lengthOf (m) - span (m) * e) < 1e-5;
        const double a = fits ? layer.h0 : (originOf (m) - d) / e;
        const double b = fits ? layer.h1 : (originOf (m) + lengthOf (m) - d) / e;

        if (! (std::isfinite (a) && std::isfinite (b)))
            continue;

        // changed receives only members whose part differs, not those where just pa or pl was
        // rewritten.
        if (std::abs (a - layer.u0) > 1e-9 || std::abs (b - layer.u1) > 1e-9)
        {
            auto& edited = shared.edit ().ExprLayer[m.layer];
            edited.u0 = a;
            edited.u1 = b;
            changed.insert ({m.note, m.layer});
        }
    }
}

} // namespace quirkstave::refit
