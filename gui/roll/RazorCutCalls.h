#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace quirkstave
{

/** What the Cut tool asks of the roll beyond its narrow context: the note design's source, the
    pitch caches of a cut piece, the delete pops and the Expression panel's shape chip. Each
    forwards to the roll. Message thread. */
class RazorCutCalls
{
public:
    virtual ~RazorCutCalls () = default;

    /** The note design's source note, when it is from, becomes to. */
    virtual void moveDesignSource (int from, int to) = 0;
    /** A piece's pitch caches and its expression LFOs follow its new curve. */
    virtual void refreshCutPiece (int id) = 0;
    /** The fading copies of notes about to be deleted. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
    /** Offers the shape chip of cut expression layers at a roll point. */
    virtual void showCutShapeChip (const std::vector<std::pair<int, int>>& pieces, juce::Point<float> at) = 0;
};

} // namespace quirkstave
