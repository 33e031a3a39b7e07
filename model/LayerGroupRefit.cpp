#include "model/LayerGroupRefit.h"
#include "model/CurveMath.h"
#include "model/ModelHooks.h"
#include "model/NoteQueries.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
// Static initialisation registers the position function (this file is linked whenever anything
// publishes); every processor constructor registers it again.
const bool positionsRegistered = []
{
    setNotePositionsFunction (&notePositionsInSelection);
    return true;
}();

struct Member
{
    size_t note;
    size_t layer;
};

using Groups = std::map<int, std::vector<Member>>;

double curveOrigin (const NoteData& n) noexcept
{
    return n.curveOriginBeat >= 0.0 ? n.curveOriginBeat : n.start;
}

bool isPhraseLayer (const ExpressionLayer& l) noexcept
{
    return l.sp == 1 || l.ds == 2 || l.ss == 2;
}

void assign (SharedNote& shared, size_t layer, double ExpressionLayer::*field, double value)
{
    if (shared->ExprLayer[layer].*field != value)
        shared.edit().ExprLayer[layer].*field = value;
}

template <typename Predicate>
Groups collectGroups (const SharedNotes& notes, Predicate&& wanted)
{
    Groups groups;

    for (size_t n = 0; n < notes.size(); ++n)
        for (size_t l = 0; l < notes[n]->ExprLayer.size(); ++l)
            if (const auto& layer = notes[n]->ExprLayer[l]; layer.g > 0 && wanted (layer))
                groups[layer.g].push_back ({ n, l });

    return groups;
}

void regenerate (SharedNote& shared, size_t layerIndex, LayerRegenerator regenerator)
{
    auto& note = shared.edit();
    auto& layer = note.ExprLayer[layerIndex];
    regenerator (layer, note.len);

    if (layer.ln == 3)
    {
        note.vel = velocityFromLayer (layer);
        layer.boundVelocity = note.vel;
    }
}

// A velocity layer belongs to the velocity it was made for: a hand-set velocity removes it.
void bindVelocityLayers (SharedNotes& notes)
{
    for (auto& shared : notes)
    {
        const auto& layers = shared->ExprLayer;
        const bool needed = std::any_of (layers.begin(), layers.end(), [&] (const ExpressionLayer& l)
                                         { return l.ln == 3 && (l.boundVelocity < 1 || l.boundVelocity != shared->vel); });

        if (! needed)
            continue;

        auto& note = shared.edit();
        auto& list = note.ExprLayer;

        for (size_t i = list.size(); i-- > 0;)
        {
            if (list[i].ln != 3)
                continue;

            if (list[i].boundVelocity < 1)
                list[i].boundVelocity = note.vel;
            else if (list[i].boundVelocity != note.vel)
                list.erase (list.begin() + (std::ptrdiff_t) i);
        }
    }
}

void refitPitchPlaceGroup (SharedNotes& notes, const std::vector<Member>& members, NotePositionsFunction positions,
                           LayerRegenerator regenerator)
{
    auto layerOf = [&] (const Member& m) -> const ExpressionLayer& { return notes[m.note]->ExprLayer[m.layer]; };
    std::vector<double> shifts;

    for (const auto& m : members)
    {
        if (layerOf (m).kp < -500.0)
            assign (notes[m.note], m.layer, &ExpressionLayer::kp, notes[m.note]->exactPitch());

        shifts.push_back (notes[m.note]->exactPitch() - layerOf (m).kp);
    }

    const bool anyShift = std::any_of (shifts.begin(), shifts.end(), [] (double s) { return std::abs (s) > 1e-9; });

    if (! anyShift)
        return;

    const bool transposedWhole = std::all_of (shifts.begin(), shifts.end(),
                                              [&] (double s) { return std::abs (s - shifts.front()) <= 1e-9; });

    if (transposedWhole)
    {
        for (const auto& m : members)
            assign (notes[m.note], m.layer, &ExpressionLayer::kp, notes[m.note]->exactPitch());

        return;
    }

    std::vector<NoteData> copies;

    for (const auto& m : members)
    {
        const auto& n = notes[m.note].get();
        NoteData c;
        c.id = n.id;
        c.start = n.start;
        c.len = n.len;
        c.nn = n.nn;
        c.mp = n.mp;
        c.curveOriginBeat = n.curveOriginBeat;
        copies.push_back (std::move (c));
    }

    const auto& first = layerOf (members.front());
    const auto places = positions (copies, first.vo == 1, first.pc == 1);

    for (const auto& m : members)
    {
        auto& shared = notes[m.note];
        assign (shared, m.layer, &ExpressionLayer::kp, shared->exactPitch());
        const auto found = places.find (shared->id);

        if (found == places.end() || std::abs (found->second - layerOf (m).u0) < 1e-9)
            continue;

        auto& layer = shared.edit().ExprLayer[m.layer];
        layer.u0 = found->second;
        layer.u1 = found->second;
        regenerate (shared, m.layer, regenerator);
    }
}

// Lays a phrase group out again: finds the mapping from phrase positions to beats that the notes
// still follow (moved along with them when they all moved together), then re-derives the part of
// every note that left it.
void refitPhraseGroup (SharedNotes& notes, const std::vector<Member>& members, std::set<std::pair<size_t, size_t>>& changed)
{
    auto layerOf = [&] (const Member& m) -> const ExpressionLayer& { return notes[m.note]->ExprLayer[m.layer]; };
    auto originOf = [&] (const Member& m) { return curveOrigin (notes[m.note].get()); };
    auto lengthOf = [&] (const Member& m) { return notes[m.note]->len; };

    for (const auto& m : members)
    {
        if (layerOf (m).h0 < -1e8)
        {
            auto& layer = notes[m.note].edit().ExprLayer[m.layer];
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

    for (size_t i = 0; ! found && i < members.size(); ++i)
    {
        const auto& layer = layerOf (members[i]);

        if (layer.h1 - layer.h0 > 1e-9)
        {
            e = lengthOf (members[i]) / (layer.h1 - layer.h0);
            d = originOf (members[i]) - layer.h0 * e;
            found = true;
        }
    }

    if (! found)
    {
        d = originOf (members.front());
        double end = originOf (members.front()) + lengthOf (members.front());

        for (const auto& m : members)
        {
            d = std::min (d, originOf (m));
            end = std::max (end, originOf (m) + lengthOf (m));
        }

        e = std::max (end - d, 1e-6);
    }

    auto mappedStart = [&] (const Member& m) { return e * layerOf (m).h0 + d; };
    auto span = [&] (const Member& m) { return layerOf (m).h1 - layerOf (m).h0; };

    size_t lo = 0, hi = 0;

    for (size_t i = 1; i < members.size(); ++i)
    {
        if (mappedStart (members[i]) < mappedStart (members[lo]))
            lo = i;
        if (mappedStart (members[i]) > mappedStart (members[hi]))
            hi = i;
    }

    const auto& low = members[lo];
    const double spread = mappedStart (members[hi]) - mappedStart (low);
    double scale = 1.0;

    if (spread > 1e-6)
        scale = (originOf (members[hi]) - originOf (low)) / spread;
    else if (span (low) * e > 1e-6)
        scale = lengthOf (low) / (span (low) * e);

    const double offset = originOf (low) - scale * mappedStart (low);
    const bool uniform = scale > 1e-6 && std::all_of (members.begin(), members.end(), [&] (const Member& m)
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

    for (const auto& m : members)
    {
        auto& shared = notes[m.note];
        assign (shared, m.layer, &ExpressionLayer::pa, d);
        assign (shared, m.layer, &ExpressionLayer::pl, e);

        const auto& layer = layerOf (m);
        const bool fits = std::abs (originOf (m) - (e * layer.h0 + d)) < 1e-5
                          && std::abs (lengthOf (m) - span (m) * e) < 1e-5;
        const double a = fits ? layer.h0 : (originOf (m) - d) / e;
        const double b = fits ? layer.h1 : (originOf (m) + lengthOf (m) - d) / e;

        if (std::abs (a - layer.u0) > 1e-9 || std::abs (b - layer.u1) > 1e-9)
        {
            auto& edited = shared.edit().ExprLayer[m.layer];
            edited.u0 = a;
            edited.u1 = b;
            changed.insert ({ m.note, m.layer });
        }
    }
}
} // namespace

int velocityFromLayer (const ExpressionLayer& layer)
{
    const double base = (layer.ov < 1 ? 100.0 : (double) layer.ov) / 127.0;
    const double x = layer.XG.empty() ? 0.0 : evaluatePitchCurve (layer.XG, 0.0);
    return unitToVelocity (combineModulation (layer.cb, base, x));
}

void NoteSequence::refitLayerGroupsLocked()
{
    const auto regenerator = layerRegenerator();

    if (! resolveOnPublish || regenerator == nullptr)
        return;

    bindVelocityLayers (notes);

    if (const auto positions = notePositionsFunction())
        for (const auto& [g, members] : collectGroups (notes, [] (const ExpressionLayer& l) { return l.sp == 2; }))
            refitPitchPlaceGroup (notes, members, positions, regenerator);

    std::set<std::pair<size_t, size_t>> changed;

    for (const auto& [g, members] : collectGroups (notes, [] (const ExpressionLayer& l)
                                                   { return ! l.lk && l.sp != 2 && isPhraseLayer (l); }))
        refitPhraseGroup (notes, members, changed);

    for (size_t n = 0; n < notes.size(); ++n)
    {
        for (size_t l = 0; l < notes[n]->ExprLayer.size(); ++l)
        {
            const auto& note = notes[n].get();
            const auto& layer = note.ExprLayer[l];
            const bool stale = (layer.ft == 1 && std::abs (layer.generatedLength - note.len) > 1e-9)
                               || (changed.count ({ n, l }) != 0 && isPhraseLayer (layer))
                               || (layer.XG.empty() && layer.XS.size() >= 2);

            if (stale)
                regenerate (notes[n], l, regenerator);
        }
    }
}

} // namespace quirkstave
