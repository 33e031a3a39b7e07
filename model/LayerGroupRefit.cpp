/*
 * Brings layers that depend on their note's pitch, length, velocity or group back in line with the
 * notes when a sequence is published. refitLayerGroups drives it: velocity layers are bound or
 * dropped first, then pitch-placed groups get new places, then phrase groups are laid out, and a
 * last sweep regenerates stale curves. The passes share the note list and name layers by note and
 * layer index, so erasing must come before any indices are collected. Curves are made through the
 * layer-regenerator hook, and without it nothing runs.
 */
#include "model/LayerGroupRefit.h"
#include "model/CurveMath.h"
#include "model/LayerGroupRefitSteps.h"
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

using refit::assign;
using refit::isPhraseLayer;
using refit::Member;
using Groups = std::map<int, std::vector<Member>>;

template <typename Predicate>
Groups collectGroups (const SharedNotes& notes, Predicate&& wanted)
{
    Groups groups;

    // Indices are stored rather than references because a later edit of a shared note can give it
    // new storage. Layers with g of 0 or less belong to no group.
    for (size_t n = 0; n < notes.size (); ++n)
        for (size_t l = 0; l < notes[n]->ExprLayer.size (); ++l)
            if (const auto& layer = notes[n]->ExprLayer[l]; layer.g > 0 && wanted (layer))
                groups[layer.g].push_back ({n, l});

    return groups;
}

void regenerate (SharedNote& shared, size_t layerIndex, LayerRegenerator regenerator)
{
    auto& note = shared.edit ();
    auto& layer = note.ExprLayer[layerIndex];
    regenerator (layer, note.len);

    // The curve of a velocity layer sets the note's velocity. Storing the same value in
    // boundVelocity keeps the next bindVelocityLayers from taking it for a hand-set one.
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
        // The test reads through the const view, so a note with nothing to bind or remove is not
        // edited and stays shared.
        const bool needed =
            std::any_of (layers.begin (), layers.end (),
                         [&] (const ExpressionLayer& l)
                         { return l.ln == 3 && (l.boundVelocity < 1 || l.boundVelocity != shared->vel); });

        if (! needed)
            continue;

        auto& note = shared.edit ();
        auto& list = note.ExprLayer;

        // Going backwards keeps the indices still to be visited valid after an erase.
        for (size_t i = list.size (); i-- > 0;)
        {
            if (list[i].ln != 3)
                continue;

            // A boundVelocity below 1 means not bound yet, so the layer adopts the current
            // velocity instead of being removed.
            if (list[i].boundVelocity < 1)
                list[i].boundVelocity = note.vel;
            else if (list[i].boundVelocity != note.vel)
                list.erase (list.begin () + (std::ptrdiff_t) i);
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
        // A kp below -500 counts as not recorded. It takes the present pitch, which makes this
        // member's shift 0.
        if (layerOf (m).kp < -500.0)
            assign (notes[m.note], m.layer, &ExpressionLayer::kp, notes[m.note]->exactPitch ());

        shifts.push_back (notes[m.note]->exactPitch () - layerOf (m).kp);
    }

    const bool anyShift = std::any_of (shifts.begin (), shifts.end (), [] (double s) { return std::abs (s) > 1e-9; });

    if (! anyShift)
        return;

    // Places depend on pitch relations within the group, so an equal shift leaves them as they
    // are. Shifts of 2, 2, 2 just update kp, while 0, 1, 0 leads to new places.
    const bool transposedWhole =
        std::all_of (shifts.begin (), shifts.end (), [&] (double s) { return std::abs (s - shifts.front ()) <= 1e-9; });

    if (transposedWhole)
    {
        for (const auto& m : members)
            assign (notes[m.note], m.layer, &ExpressionLayer::kp, notes[m.note]->exactPitch ());

        return;
    }

    std::vector<NoteData> copies;

    for (const auto& m : members)
    {
        const auto& n = notes[m.note].get ();
        NoteData c;
        c.id = n.id;
        c.start = n.start;
        c.len = n.len;
        c.nn = n.nn;
        c.mp = n.mp;
        c.curveOriginBeat = n.curveOriginBeat;
        copies.push_back (std::move (c));
    }

    // The first member's vo and pc decide for the whole group. They are read before the loop below
    // starts editing notes.
    const auto& first = layerOf (members.front ());
    const auto places = positions (copies, first.vo == 1, first.pc == 1);

    for (const auto& m : members)
    {
        auto& shared = notes[m.note];
        assign (shared, m.layer, &ExpressionLayer::kp, shared->exactPitch ());
        const auto found = places.find (shared->id);

        if (found == places.end () || std::abs (found->second - layerOf (m).u0) < 1e-9)
            continue;

        auto& layer = shared.edit ().ExprLayer[m.layer];
        // Both ends get the same value because a layer with sp 2 is rendered as one constant, read
        // at u0.
        layer.u0 = found->second;
        layer.u1 = found->second;
        regenerate (shared, m.layer, regenerator);
    }
}

} // namespace

int velocityFromLayer (const ExpressionLayer& layer)
{
    // An ov below 1 stands for a base of 100, which gives 100 / 127, about 0.787. An empty curve
    // contributes 0.
    const double base = (layer.ov < 1 ? 100.0 : (double) layer.ov) / 127.0;
    const double x = layer.XG.empty () ? 0.0 : evaluatePitchCurve (layer.XG, 0.0);
    return unitToVelocity (combineModulation (layer.cb, base, x));
}

void NoteSequence::refitLayerGroups ()
{
    const auto regenerator = layerRegenerator ();

    if (! resolveOnPublish || regenerator == nullptr)
        return;

    // Everything below is about layers, which most sketches have none of: one look per note
    // rather than four passes over thousands.
    if (std::none_of (notes.begin (), notes.end (), [] (const SharedNote& n) { return ! n->ExprLayer.empty (); }))
        return;

    // This can erase layers and so shift layer indices, hence it precedes both collectGroups
    // calls.
    bindVelocityLayers (notes);

    if (const auto positions = notePositionsFunction ())
        for (const auto& [g, members] : collectGroups (notes, [] (const ExpressionLayer& l) { return l.sp == 2; }))
            refitPitchPlaceGroup (notes, members, positions, regenerator);

    std::set<std::pair<size_t, size_t>> changed;

    for (const auto& [g, members] :
         collectGroups (notes, [] (const ExpressionLayer& l) { return ! l.lk && l.sp != 2 && isPhraseLayer (l); }))
        refit::refitPhraseGroup (notes, members, changed);

    for (size_t n = 0; n < notes.size (); ++n)
    {
        for (size_t l = 0; l < notes[n]->ExprLayer.size (); ++l)
        {
            // Both references are taken afresh for each layer, since regenerate edits the note and
            // may move its data.
            const auto& note = notes[n].get ();
            const auto& layer = note.ExprLayer[l];
            // Three things make a curve stale: a time-fitted layer whose note length changed, a
            // phrase layer whose part was changed above, or a missing curve although the shape has
            // the two points needed to render one.
            const bool stale = (layer.ft == 1 && std::abs (layer.generatedLength - note.len) > 1e-9)
                               || (changed.count ({n, l}) != 0 && isPhraseLayer (layer))
                               || (layer.XG.empty () && layer.XS.size () >= 2);

            if (stale)
                regenerate (notes[n], l, regenerator);
        }
    }
}

} // namespace quirkstave
