#include "model/ModelHooks.h"
#include "model/LayerRendering.h"

#include <atomic>

namespace quirkstave
{

namespace
{
// Constant initialisation: set before any dynamic initialiser (and so before any load) runs.
std::atomic<LayerRegenerator> regenerator{&regenerateExpressionLayer};
std::atomic<NotePositionsFunction> positions{nullptr};
} // namespace

void setLayerRegenerator (LayerRegenerator function) noexcept
{
    regenerator.store (function, std::memory_order_release);
}

LayerRegenerator layerRegenerator () noexcept
{
    return regenerator.load (std::memory_order_acquire);
}

void setNotePositionsFunction (NotePositionsFunction function) noexcept
{
    positions.store (function, std::memory_order_release);
}

NotePositionsFunction notePositionsFunction () noexcept
{
    return positions.load (std::memory_order_acquire);
}

} // namespace quirkstave
