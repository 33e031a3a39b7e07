/*
 * Queues the note menu on the message loop, so it opens after the press is handled; the
 * SafePointer covers a deleted roll.
 */
#include "roll/pointer/RollMenus.h"

#include "roll/PianoRollEditor.h"

namespace quirkstave
{

void RollMenus::postNoteMenuLongPress ()
{
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* r = safe.getComponent ())
                r->menus.showNoteContextMenu ();
        });
}

} // namespace quirkstave
