#pragma once

#include "gui/paint/PassState.h"

namespace quirkstave
{

class ShortcutRegistry;

/** The shortcuts overlay's 94 rows, its 23 rebindable actions and its two mouse modifiers, with
    the key texts the registry's bindings give now. Message thread (the registry's). */
std::vector<ShortcutRow> buildShortcutRows (const ShortcutRegistry& registry);
std::vector<ShortcutKeyRow> buildShortcutKeyRows (const ShortcutRegistry& registry);
std::vector<ShortcutModifierRow> buildShortcutModifierRows (const ShortcutRegistry& registry);

} // namespace quirkstave
