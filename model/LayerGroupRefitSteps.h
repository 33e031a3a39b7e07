#pragma once

// The steps of the layer-group refit that runs at publication (LayerGroupRefit.cpp).

#include "model/SharedNotes.h"

#include <set>
#include <utility>
#include <vector>

namespace quirkstave::refit
{

/** One layer of a group: note index and layer index. */
struct Member
{
    std::size_t note;
    std::size_t layer;
};

/** A layer laid out across its group as one phrase. */
inline bool isPhraseLayer (const ExpressionLayer& l) noexcept
{
    return l.sp == 1 || l.ds == 2 || l.ss == 2;
}

/** Writes a layer field only when it changes, so that an unchanged note stays shared. */
inline void assign (SharedNote& shared, std::size_t layer, double ExpressionLayer::*field, double value)
{
    if (shared->ExprLayer[layer].*field != value)
        shared.edit ().ExprLayer[layer].*field = value;
}

/** Lays a phrase group out again; adds the layers whose part changed to `changed`. */
void refitPhraseGroup (SharedNotes& notes, const std::vector<Member>& members,
                       std::set<std::pair<std::size_t, std::size_t>>& changed);

} // namespace quirkstave::refit
