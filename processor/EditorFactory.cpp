/*
 * Keeps one process-wide factory pointer in an atomic, null until a caller registers its own
 * editor builder.
 */
#include "processor/EditorFactory.h"

#include <atomic>

namespace quirkstave
{
namespace
{
std::atomic<EditorFactory> registeredFactory{nullptr};
}

void setEditorFactory (EditorFactory factory) noexcept
{
    registeredFactory.store (factory);
}

EditorFactory getEditorFactory () noexcept
{
    return registeredFactory.load ();
}
} // namespace quirkstave
