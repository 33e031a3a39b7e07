/*
 * Builds the shortcut tables from a registry, changes a binding and builds them again, since the
 * rows hold the state at the time they were built.
 */
#include "gui/paint/RollPainter.h"
#include "gui/roll/ShortcutTable.h"
#include "settings/ShortcutRegistry.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (ShortcutTable, NinetyFourRowsWhoseKeysFollowTheBindings)
{
    ShortcutRegistry registry;
    auto rows = buildShortcutRows (registry);
    ASSERT_EQ (rows.size (), 94u);
    EXPECT_EQ (rows[1].key, registry.bindingKeyText (ShortcutAction::toolPoint));
    EXPECT_EQ (rows[93].action, "Set loop end marker");
    int kept = 0;
    for (const auto& row : rows)
    {
        // No row of category 1 passes filter 1 with this text, whereas filter 0 keeps more than 15
        // rows.
        EXPECT_FALSE (row.category == 1 && shortcutRowPasses (row, 1, "ctrl")) << row.action;
        kept += shortcutRowPasses (row, 0, "ctrl") ? 1 : 0;
    }
    EXPECT_GT (kept, 15);
    // A cleared key shows an empty text, and the change at once.
    registry.assignKey (ShortcutAction::toolPoint, 0);
    EXPECT_EQ (buildShortcutRows (registry)[1].key, "");
    const auto keyRows = buildShortcutKeyRows (registry);
    ASSERT_EQ (keyRows.size (), 23u);
    EXPECT_EQ (keyRows[1].key, "");
    EXPECT_FALSE (keyRows[1].isDefault);
    const auto modifiers = buildShortcutModifierRows (registry);
    ASSERT_EQ (modifiers.size (), 2u);
    EXPECT_FALSE (modifiers[0].conflict);
    // Both modifier bindings now share one modifier, and the conflict shows on row 0 although
    // binding 1 was changed.
    registry.setModifier (1, registry.modifierBinding (0).modifier);
    EXPECT_TRUE (buildShortcutModifierRows (registry)[0].conflict);
}
