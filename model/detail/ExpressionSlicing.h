#pragma once

#include "model/NoteData.h"

#include <cstddef>

namespace quirkstave::detail
{

struct SlicedCounts
{
    std::size_t layers = 0, lfos = 0;
};

/** The work of NoteData::sliceExpressionLayers, writing over target's layers from layerIndex and
    its expression LFOs from lfoIndex (reusing those elements and their storage, appending past
    the end) and returning the indices one past the last written. source must not be target.
    Allocates nothing once target's elements and the scratch lists have room. */
SlicedCounts writeSlicedExpression (const NoteData& source, double a, double b, NoteData& target,
                                    std::size_t layerIndex, std::size_t lfoIndex, std::vector<PitchPoint>& pitchScratch,
                                    std::vector<AutomationPoint>& automationScratch);

/** Back to the defaults, keeping the storage of every list. */
void resetKeepingStorage (ExpressionLayer& layer) noexcept;

} // namespace quirkstave::detail
