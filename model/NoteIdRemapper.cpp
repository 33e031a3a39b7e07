/*
 * Renumbers the links of a copied note with ids drawn from the target sequence. Live previews are
 * undone first, then just-intonation keys are mapped, then layer groups. The maps live in the
 * remapper, so one object has to serve a whole batch: a second one would give the same old id
 * another number.
 */
#include "model/NoteIdRemapper.h"
#include "model/CurveMath.h"
#include "model/LayerGroupRefitSteps.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
bool nearlyEqual (double a, double b) noexcept
{
    // Relative tolerance above magnitude 1, absolute 1e-9 below it, so values near zero can still
    // match.
    return std::abs (a - b) <= 1e-9 * std::max ({std::abs (a), std::abs (b), 1.0});
}

bool layersEqual (const ExpressionLayer& a, const ExpressionLayer& b) noexcept
{
    // XG, u0, u1, p0 and p1 are not compared: they belong to one note and may differ within a
    // group.
    return a.g == b.g && a.ln == b.ln && a.sp == b.sp && a.cb == b.cb && a.ft == b.ft && a.lp == b.lp && a.ae == b.ae
           && a.an == b.an && a.dr == b.dr && a.vo == b.vo && a.pc == b.pc && a.ds == b.ds && a.ss == b.ss
           && nearlyEqual (a.dp, b.dp) && nearlyEqual (a.cy, b.cy) && nearlyEqual (a.lb, b.lb)
           && curvesEqual (a.XS, b.XS) && curvesEqual (a.XD, b.XD) && curvesEqual (a.XV, b.XV);
}

// Phrase and pitch-place layers are laid out across their group, so a copy always starts a group
// of its own; the others may join an identical layer's group.
bool alwaysNewGroup (const ExpressionLayer& l) noexcept
{
    return refit::isPhraseLayer (l) || (l.sp == 2 && l.pc == 0);
}
} // namespace

bool NoteIdRemapper::sequenceHasIdenticalLayer (const ExpressionLayer& layer) const
{
    NoteSequence::ScopedEdit edit (sequence);

    for (int i = 0; i < edit.getNoteCount (); ++i)
        for (const auto& other : edit.getNote (i).ExprLayer)
            if (layersEqual (layer, other))
                return true;

    return false;
}

void NoteIdRemapper::apply (NoteData& note)
{
    // Must run before the mapping: the lookup needs the note's original id, and it replaces the
    // whole layer list, which would discard new group ids.
    if (restorePreviews)
    {
        // In place: a paste of many notes should not copy each one twice more.
        const NoteSequence::ScopedEdit edit (sequence);
        edit.restorePreviewedLayers (note);
    }

    if (remapJustIntonation)
    {
        // Both fields share one map, so a jif that equals another note's jik still does after
        // mapping.
        for (int* key : {&note.jik, &note.jif})
        {
            if (*key <= 0)
                continue;

            auto found = justIntonationKeyMap.find (*key);

            if (found == justIntonationKeyMap.end ())
                found = justIntonationKeyMap.emplace (*key, sequence.allocateJustIntonationKey ()).first;

            *key = found->second;
        }
    }

    for (auto& layer : note.ExprLayer)
    {
        if (layer.g <= 0)
            continue;

        if (! alwaysNewGroup (layer))
        {
            // Decided once per old group by the first layer met, so later copies get the same
            // answer even if the sequence has changed meanwhile.
            auto decision = keepGroupDecisions.find (layer.g);

            if (decision == keepGroupDecisions.end ())
                decision = keepGroupDecisions.emplace (layer.g, sequenceHasIdenticalLayer (layer)).first;

            if (decision->second)
                continue;
        }

        auto mapped = layerGroupMap.find (layer.g);

        if (mapped == layerGroupMap.end ())
            mapped = layerGroupMap.emplace (layer.g, sequence.allocateLayerGroupId ()).first;

        layer.g = mapped->second;
    }
}

} // namespace quirkstave
